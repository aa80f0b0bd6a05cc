#include "jfile/interchange/table_export.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/byte_words.h"
#include "base/errors.h"
#include "common/block_writer.h"
#include "common/chunk_buffer.h"
#include "common/chunked_output.h"
#include "common/file_names.h"
#include "common/strings.h"
#include "common/utf8_text.h"
#include "jfile/interchange/def_format.h"
#include "jfile/interchange/field_selection.h"
#include "jfile/model/field_types.h"

namespace jf {
namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kHtmlExtension[] = "HTM";
constexpr char kTextExtension[] = "TXT";
constexpr char kEmptyCell[] = "&nbsp;";
constexpr char kLineBreak[] = "<BR>";
constexpr char kSpacedHyphenCell[] = "&nbsp;-&nbsp;";
constexpr std::string_view kBetweenCells = "</TD>\r\n  <TD>";
constexpr std::string_view kAfterLastCell = "</TD>\r\n";

void PutLine(BlockWriter& out, std::string_view line) {
  out.Put(line);
  out.Put(kLineEnd);
}

// Skips from at over bytes that are neither line feeds nor hyphens, eight at a time, the last fewer than eight at
// once: where it stops, short of the end, such a byte may stand in the next eight.
size_t SkipCellPlain(std::string_view value, size_t at) {
  for (; at + sizeof(uint64_t) <= value.size(); at += sizeof(uint64_t)) {
    const uint64_t word = LoadWord(value.data() + at);
    if (WordHoldsByte(word, '\n') || WordHoldsByte(word, '-')) return at;
  }
  if (at == value.size()) return at;
  if (value.size() >= sizeof(uint64_t)) {
    // The last eight bytes, which cover those from at on; one before at that is neither only stops the skip.
    const uint64_t word = LoadWord(value.data() + value.size() - sizeof(uint64_t));
    return WordHoldsByte(word, '\n') || WordHoldsByte(word, '-') ? at : value.size();
  }
  for (size_t k = at; k < value.size(); ++k) {
    if (value[k] == '\n' || value[k] == '-') return at;
  }
  return value.size();
}

// A value as its HTML cell shows it, written at to, which has room for HtmlCellRoom(value) bytes; returns the end
// of what was written. Line feeds and " - " share no character, so one pass over the value gives what replacing the
// one and then the other would. A spaced hyphen is found by its hyphen, which is rarer than its blanks; one whose
// blank before was taken by the previous replacement does not count.
char* CopyHtmlCellText(char* to, std::string_view value) {
  const auto put = [&to](std::string_view text) { to = CopyShortBytes(to, text.data(), text.size()); };
  if (value.empty()) {
    put(kEmptyCell);
    return to;
  }
  size_t plain = 0;  // start of the run of bytes that pass unchanged
  for (size_t at = 0; at < value.size(); ++at) {
    // Bytes that are neither line feeds nor hyphens pass unchanged.
    at = SkipCellPlain(value, at);
    if (at == value.size()) break;
    const char c = value[at];
    if (c == '\n') {
      put(value.substr(plain, at - plain));
      put(kLineBreak);
      plain = at + 1;
    } else if (c == '-' && at > plain && at + 1 < value.size() && value[at - 1] == ' ' && value[at + 1] == ' ') {
      put(value.substr(plain, at - 1 - plain));
      put(kSpacedHyphenCell);
      plain = at + 2;
      ++at;
    }
  }
  put(value.substr(plain));
  return to;
}

// The most bytes a value's cell text takes: a line feed becomes four bytes, " - " thirteen, nothing six.
size_t HtmlCellRoom(std::string_view value) { return 5 * value.size() + sizeof kEmptyCell; }

void PutCell(BlockWriter& out, std::string_view text) {
  out.Put("  <TD>");
  out.Put(text);
  out.Put("</TD>");
  out.Put(kLineEnd);
}

// The fields of selection, checked against what a text table holds.
std::vector<int32_t> TextColumns(const std::vector<int32_t>& selection) {
  std::vector<int32_t> columns = SelectedFields(selection);
  if (columns.size() > static_cast<size_t>(kMaxTextTableColumns)) {
    throw ERangeError("ExportText: Too many columns: " + IntegerText(static_cast<int32_t>(columns.size())) +
                      " (at most " + IntegerText(kMaxTextTableColumns) + ")");
  }
  return columns;
}

}  // namespace

std::string ExportHtmlName(const std::string& name) { return DefaultExtension(name, kHtmlExtension); }
std::string ExportTextName(const std::string& name) { return DefaultExtension(name, kTextExtension); }

void WriteHtmlExport(const TJFILE& db, const std::vector<int32_t>& selection, ByteSink& sink, TextDialect dialect) {
  if (dialect == TextDialect::kUtf8) {
    // The markup is ASCII, so converting every byte converts the texts alone.
    Utf8ConvertingSink utf8(sink);
    WriteHtmlExport(db, selection, utf8, TextDialect::kWindows1252);
    return;
  }
  const std::vector<int32_t> columns = SelectedFields(selection);
  BlockWriter out(sink);
  PutLine(out, "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>");
  PutLine(out, "<TR>");
  PutLine(out, "  <TD COLSPAN=" + IntegerText(static_cast<int32_t>(columns.size())) +
                   " ALIGN=CENTER><CENTER><H1>" + db.Header().name + "</H1></CENTER></TD>");
  PutLine(out, "</TR>");
  PutLine(out, "<TR>");
  for (int32_t f : columns) PutCell(out, db.GetFieldName(f));
  PutLine(out, "</TR>");
  // A record's row: the markup between two cells goes out in one piece.
  std::vector<uint8_t> is_boolean;  // bytes, not bits: read for every value
  for (int32_t f : columns) is_boolean.push_back(db.GetFieldType(f) == field_type::kBoolean ? 1 : 0);
  // Rows depend on nothing but their record, so they are made in chunks on both cores, straight into the memory
  // each chunk is handed on in.
  PutChunksMadeInto(1, db.RecordCount() + 1, kRecordsPerChunk, [&](int from, int to, std::string& bytes) {
    ChunkBuffer rows(bytes);
    std::vector<std::string_view> record;
    for (int r = from; r < to; ++r) {
      db.RecordValueViews(r, record);
      rows.Put(columns.empty() ? "<TR>\r\n" : "<TR>\r\n  <TD>");
      for (size_t k = 0; k < columns.size(); ++k) {
        std::string_view value = ValueOf(record, columns[k]);
        if (is_boolean[k]) value = db.DisplayText(columns[k], value);
        char* at = CopyHtmlCellText(rows.Room(HtmlCellRoom(value) + kBetweenCells.size()), value);
        // Each markup after a cell has a fixed size, so that its copy needs no call.
        if (k + 1 < columns.size()) {
          std::memcpy(at, kBetweenCells.data(), kBetweenCells.size());
          rows.Used(at + kBetweenCells.size());
        } else {
          std::memcpy(at, kAfterLastCell.data(), kAfterLastCell.size());
          rows.Used(at + kAfterLastCell.size());
        }
      }
      rows.Put("</TR>\r\n");
    }
    return rows.Size();
  }, out);
  PutLine(out, "</TABLE>");
  out.Flush();
}

std::string HtmlExportBytes(const TJFILE& db, const std::vector<int32_t>& selection, TextDialect dialect) {
  return BytesWrittenBy([&](ByteSink& sink) { WriteHtmlExport(db, selection, sink, dialect); });
}

void ExportHTML(const TJFILE& db, const std::vector<int32_t>& selection, const std::string& file_name,
                TextDialect dialect) {
  ReplaceFileWith(ExportHtmlName(file_name), [&](ByteSink& sink) { WriteHtmlExport(db, selection, sink, dialect); });
}

void WriteTextExport(const TJFILE& db, const std::vector<int32_t>& selection, ByteSink& sink) {
  const std::vector<int32_t> columns = TextColumns(selection);
  std::vector<size_t> widths;
  for (int32_t f : columns) widths.push_back(db.GetFieldName(f).size());
  // Record by record, so that each record's bytes are gone through once, in order.
  for (int r = 1; r <= db.RecordCount(); ++r) {
    for (size_t k = 0; k < columns.size(); ++k) {
      widths[k] = std::max(widths[k], db.DisplayValueView(columns[k], r).size());
    }
  }

  BlockWriter out(sink);
  // The last name goes unpadded only when its field stands at the selection's final position.
  const bool final_entry_named = !selection.empty() && selection.back() != 0;
  for (size_t k = 0; k < columns.size(); ++k) {
    const std::string name = db.GetFieldName(columns[k]);
    const bool unpadded = final_entry_named && k + 1 == columns.size();
    out.Put(name);
    if (!unpadded && name.size() < widths[k] + 1) out.PutRepeated(' ', widths[k] + 1 - name.size());
  }
  out.Put(kLineEnd);

  for (int r = 1; r <= db.RecordCount(); ++r) {
    // Blanks held back until a later value shows that they do not end the line, which keeps none.
    size_t pending_blanks = 0;
    for (size_t k = 0; k < columns.size(); ++k) {
      const std::string_view value = db.DisplayValueView(columns[k], r);
      const size_t width = k + 1 == columns.size() ? 0 : widths[k] + 1;
      const size_t text_end = value.find_last_not_of(' ') + 1;  // 0 for a value of blanks only
      if (text_end > 0) {
        out.PutRepeated(' ', pending_blanks);
        pending_blanks = 0;
        out.PutReplacing(value.substr(0, text_end), '\n', kLineFeedSubstitute);
      }
      pending_blanks += value.size() - text_end;
      if (value.size() < width) pending_blanks += width - value.size();
    }
    out.Put(kLineEnd);
  }
  out.Flush();
}

std::string TextExportBytes(const TJFILE& db, const std::vector<int32_t>& selection) {
  return BytesWrittenBy([&](ByteSink& sink) { WriteTextExport(db, selection, sink); });
}

void ExportText(const TJFILE& db, const std::vector<int32_t>& selection, const std::string& file_name) {
  // A selection too wide for a text table is refused before any file is made.
  TextColumns(selection);
  ReplaceFileWith(ExportTextName(file_name), [&](ByteSink& sink) { WriteTextExport(db, selection, sink); });
}

}  // namespace jf
