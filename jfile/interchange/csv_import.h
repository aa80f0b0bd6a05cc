// The library's strict CSV reader: fills a database from a CSV file of the exported form (every field name and
// value in double quotes, a value ending at its first closing quote) and then applies the DEF file beside it.
#pragma once

#include <string>

#include "jfile/interchange/text_dialect.h"
#include "jfile/model/jfile.h"

namespace jf {

// Most lines a CSV file may hold, the field-name line counted, when the database holds no records yet.
inline constexpr int kMaxImportLines = 65536;

// Fills db from the CSV file file_name (the extension CSV added when it has none; a name without a folder is in
// the current folder): the fields and their names from the first line, one record per further line, then the
// DEF file of the same name with the extension DEF (ApplyDefFile), then the popup list of every LIST field from
// the distinct non-empty values of its records, in order of first appearance, ahead of the list's earlier values.
// The records replace those db held. Reports "Reading %s" with the CSV name, an empty format once it is read, and
// "Reading %s" with the DEF name.
//
// Raises EFOpenError when the CSV file cannot be read; ERangeError "ImportCSV: Too many records!" when the
// records db holds plus the lines read pass 65,535; EFormatError with a message beginning "ImportCSV: " for a
// malformed field-name line, more names than the layout holds, a database with fewer fields than the file
// (but some), or a record line whose values do not match; whatever the DEF file raises; and EInOutError
// "<name> was changed by another program while it was read" when the CSV file changed under the import. The
// first error stops the import: the fields, their names, the DEF settings and the records before the failing one
// stay set.
//
// With TextDialect::kUtf8 the CSV and DEF files are read as UTF-8 (a byte-order mark skipped) and converted to
// Windows-1252; names and values may also stand without quotes (a value then runs to the next comma), a quote
// inside a quoted value is written twice, and line feeds inside quotes are kept. A record with more non-empty
// values than there are fields, a character Windows-1252 cannot hold, bytes that are not UTF-8, a quote not
// closed at the end of the file or text after a closing quote raise EFormatError ("ImportCSV: line <n>, field
// <k>: ..." where a character is to blame) before anything is set.
void ImportCSV(TJFILE& db, const std::string& file_name, TextDialect dialect = TextDialect::kWindows1252);

}  // namespace jf
