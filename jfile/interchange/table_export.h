// The export of a JFile database as a table for reading: an HTML table fragment (one TABLE element: a title row,
// a heading row of field names and a row per record) and a plain text table with space-padded columns. Both show
// display values (BOOLEAN values as TrueText/FalseText) and write texts byte for byte, without any escaping:
// markup that users put in their values reaches the page as markup.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jfile/interchange/text_dialect.h"
#include "jfile/model/jfile.h"
#include "platform/stream.h"

namespace jf {

// The most columns a text table holds.
inline constexpr int kMaxTextTableColumns = kMaxFields;

// Writes the HTML table of the fields in selection (1-based field numbers, in column order; an entry 0 is
// skipped) to file_name, which gets the extension HTM when it has none and is not expanded. The file is replaced
// whole or not at all; a failure raises EInOutError (EFCreateError when the file cannot be made) and leaves an
// existing file as it was. Reports nothing. With TextDialect::kUtf8 the same fragment is written in UTF-8 (no
// byte-order mark: the fragment is pasted into pages).
void ExportHTML(const TJFILE& db, const std::vector<int32_t>& selection, const std::string& file_name,
                TextDialect dialect = TextDialect::kWindows1252);

// The HTML file's bytes, lines ended by CR LF: the table line, the title row (the database name across every
// column), the heading row, a row per record in database order, the closing line. A cell shows "&nbsp;" for an
// empty value, "<BR>" for each line feed and "&nbsp;-&nbsp;" for each " - ".
std::string HtmlExportBytes(const TJFILE& db, const std::vector<int32_t>& selection,
                            TextDialect dialect = TextDialect::kWindows1252);
// Writes the HTML file's bytes into sink as they are made, in large blocks; raises what the sink raises.
void WriteHtmlExport(const TJFILE& db, const std::vector<int32_t>& selection, ByteSink& sink,
                     TextDialect dialect = TextDialect::kWindows1252);

// Writes the text table of the fields in selection (entries 0 skipped) to file_name, which gets the extension
// TXT when it has none and is not expanded; replaced whole or not at all, failures as for ExportHTML. Raises
// ERangeError when the selection names more than kMaxTextTableColumns fields. Reports nothing.
void ExportText(const TJFILE& db, const std::vector<int32_t>& selection, const std::string& file_name);

// The text file's bytes, lines ended by CR LF. Each column is as wide as its longest name or value plus one
// blank. The heading line's last name is not padded when it stands at the selection's final position; record
// lines hold values with line feeds shown as the line-feed substitute byte, and end in no blanks.
std::string TextExportBytes(const TJFILE& db, const std::vector<int32_t>& selection);
// Writes the text file's bytes into sink in large blocks (after a first pass that measures the columns); raises
// ERangeError as ExportText, and what the sink raises.
void WriteTextExport(const TJFILE& db, const std::vector<int32_t>& selection, ByteSink& sink);

// The file names the two exports write: name with the extension HTM (TXT) added when it has none.
std::string ExportHtmlName(const std::string& name);
std::string ExportTextName(const std::string& name);

}  // namespace jf
