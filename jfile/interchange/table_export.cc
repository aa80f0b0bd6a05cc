#include "jfile/interchange/table_export.h"

#include <algorithm>
#include <string_view>

#include "base/errors.h"
#include "common/file_names.h"
#include "common/strings.h"
#include "jfile/interchange/def_format.h"
#include "jfile/interchange/field_selection.h"
#include "platform/file_io.h"

namespace jf {
namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kHtmlExtension[] = "HTM";
constexpr char kTextExtension[] = "TXT";
constexpr char kEmptyCell[] = "&nbsp;";
constexpr char kLineBreak[] = "<BR>";
constexpr char kSpacedHyphen[] = " - ";
constexpr char kSpacedHyphenCell[] = "&nbsp;-&nbsp;";

void AppendLine(std::string& out, const std::string& line) {
  out += line;
  out += kLineEnd;
}

void AppendCell(std::string& out, const std::string& text) {
  out += "  <TD>";
  out += text;
  out += "</TD>";
  out += kLineEnd;
}

// A value as its HTML cell shows it. Line feeds and " - " share no character, so one pass over the value gives
// what replacing the one and then the other would.
std::string HtmlCellText(const std::string& value) {
  if (value.empty()) return kEmptyCell;
  const std::string_view spaced_hyphen = kSpacedHyphen;
  std::string text;
  text.reserve(value.size());
  for (size_t i = 0; i < value.size();) {
    if (std::string_view(value).substr(i, spaced_hyphen.size()) == spaced_hyphen) {
      text += kSpacedHyphenCell;
      i += spaced_hyphen.size();
    } else {
      if (value[i] == '\n') {
        text += kLineBreak;
      } else {
        text += value[i];
      }
      ++i;
    }
  }
  return text;
}

// text padded with blanks to width characters.
void AppendPadded(std::string& out, const std::string& text, size_t width) {
  out += text;
  if (text.size() < width) out.append(width - text.size(), ' ');
}

}  // namespace

std::string ExportHtmlName(const std::string& name) { return DefaultExtension(name, kHtmlExtension); }
std::string ExportTextName(const std::string& name) { return DefaultExtension(name, kTextExtension); }

std::string HtmlExportBytes(const TJFILE& db, const std::vector<int32_t>& selection) {
  const std::vector<int32_t> columns = SelectedFields(selection);
  // Room for the rows at once (a cell adds its tags and line end, a row its own; the header is the slack), so
  // that building a large table never holds two copies of it while the text grows.
  constexpr size_t kCellMarkup = 16;
  constexpr size_t kRowMarkup = 16;
  size_t size = 0;
  for (int r = 1; r <= db.RecordCount(); ++r) {
    size += kRowMarkup;
    for (int32_t f : columns) size += db.FieldValueView(f, r).size() + kCellMarkup;
  }
  std::string out;
  out.reserve(size + 1024);
  AppendLine(out, "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>");
  AppendLine(out, "<TR>");
  AppendLine(out, "  <TD COLSPAN=" + IntegerText(static_cast<int32_t>(columns.size())) +
                      " ALIGN=CENTER><CENTER><H1>" + db.Header().name + "</H1></CENTER></TD>");
  AppendLine(out, "</TR>");
  AppendLine(out, "<TR>");
  for (int32_t f : columns) AppendCell(out, db.GetFieldName(f));
  AppendLine(out, "</TR>");
  for (int r = 1; r <= db.RecordCount(); ++r) {
    AppendLine(out, "<TR>");
    for (int32_t f : columns) AppendCell(out, HtmlCellText(db.GetDisplayValue(f, r)));
    AppendLine(out, "</TR>");
  }
  AppendLine(out, "</TABLE>");
  return out;
}

void ExportHTML(const TJFILE& db, const std::vector<int32_t>& selection, const std::string& file_name) {
  WriteFileAtomically(ExportHtmlName(file_name), HtmlExportBytes(db, selection));
}

std::string TextExportBytes(const TJFILE& db, const std::vector<int32_t>& selection) {
  const std::vector<int32_t> columns = SelectedFields(selection);
  if (columns.size() > static_cast<size_t>(kMaxTextTableColumns)) {
    throw ERangeError("ExportText: Too many columns: " + IntegerText(static_cast<int32_t>(columns.size())) +
                      " (at most " + IntegerText(kMaxTextTableColumns) + ")");
  }
  std::vector<size_t> widths;
  for (int32_t f : columns) {
    size_t width = db.GetFieldName(f).size();
    for (int r = 1; r <= db.RecordCount(); ++r) width = std::max(width, db.GetDisplayValue(f, r).size());
    widths.push_back(width);
  }

  std::string out;
  // The last name goes unpadded only when its field stands at the selection's final position.
  const bool final_entry_named = !selection.empty() && selection.back() != 0;
  for (size_t k = 0; k < columns.size(); ++k) {
    const std::string name = db.GetFieldName(columns[k]);
    const bool unpadded = final_entry_named && k + 1 == columns.size();
    AppendPadded(out, name, unpadded ? 0 : widths[k] + 1);
  }
  out += kLineEnd;

  std::string line;
  for (int r = 1; r <= db.RecordCount(); ++r) {
    line.clear();
    for (size_t k = 0; k < columns.size(); ++k) {
      const std::string value = SubstituteLineFeeds(db.GetDisplayValue(columns[k], r));
      AppendPadded(line, value, k + 1 == columns.size() ? 0 : widths[k] + 1);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += kLineEnd;
  }
  return out;
}

void ExportText(const TJFILE& db, const std::vector<int32_t>& selection, const std::string& file_name) {
  WriteFileAtomically(ExportTextName(file_name), TextExportBytes(db, selection));
}

}  // namespace jf
