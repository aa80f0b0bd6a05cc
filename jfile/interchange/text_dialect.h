// The two forms the interchange files (CSV, DEF, HTML) are written and read in.
#pragma once

namespace jf {

enum class TextDialect {
  // The files' own form: the database's Windows-1252 bytes as they stand; in CSV every value in double quotes,
  // a quote inside a value not escaped, a line feed written as the byte 0xCF.
  kWindows1252,
  // Text for today's spreadsheets and scripts: UTF-8 (the CSV file with a byte-order mark, the DEF and HTML files
  // without); in CSV every value in double quotes, a quote inside a value written twice, line feeds kept inside
  // the quotes, records ended by CR LF.
  kUtf8,
};

// Takes the option /UTF8 out of the command line (see SwitchFlag): kUtf8 when it is given, kWindows1252 otherwise.
TextDialect TakeDialectOption();

}  // namespace jf
