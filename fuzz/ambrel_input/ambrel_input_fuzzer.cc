// Ambrel's lenient reader: the input up to the first byte 0x1E is a CSV file, the rest (if any) its DEF file.
// The CSV file is read whole on one core and in two halves on both, which must give the same lines and notes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/errors.h"
#include "common/settings.h"
#include "fuzz/fuzz_support.h"
#include "tools/ambrel/input_reader.h"

namespace {

// Everything a read gives, as one list of texts: notes, values of every line, the error.
std::vector<std::string> Read(const std::string& csv, const jf::ReaderOptions& options, jf::AmbrelTables& tables,
                              bool* is_csv) {
  std::vector<std::string> outcome;
  const jf::NoteSink keep = [&outcome](const std::string& note) { outcome.push_back("note " + note); };
  *is_csv = false;
  try {
    *is_csv = jf::ReadCsvText(csv, "in.csv", options, tables, keep);
  } catch (const jf::EError& error) {
    outcome.push_back(std::string("error ") + error.what());
    return outcome;
  }
  outcome.push_back("fields " + std::to_string(tables.field_count));
  for (int line = 1; line <= tables.lines.Count(); ++line) {
    outcome.push_back("line");
    for (int i = 1; i <= tables.lines.ValueCount(line); ++i) outcome.emplace_back(tables.lines.Value(line, i));
    outcome.push_back(tables.lines.ViewSlots(line, tables.field_count).empty() ? "copies" : "views");
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes = jf::fuzz::Text(data, size);
  size_t split = bytes.find('\x1E');
  std::string csv = bytes.substr(0, split);
  std::string def = split == std::string::npos ? std::string() : bytes.substr(split + 1);
  // A short length limit and a filter on "a", stripped or not as the last CSV byte says.
  const jf::ReaderOptions filtering{40, std::string(1, 'a'), !csv.empty() && (csv.back() & 1) != 0};
  for (bool filtered : {false, true}) {
    jf::ReaderOptions options = filtered ? filtering : jf::ReaderOptions{};
    options.two_cores_from = 0;
    jf::AmbrelTables halves;
    bool is_csv = false;
    const std::vector<std::string> in_halves = Read(csv, options, halves, &is_csv);
    options.two_cores_from = SIZE_MAX;
    jf::AmbrelTables whole;
    if (Read(csv, options, whole, &is_csv) != in_halves) std::abort();
    if (!is_csv) continue;
    try {
      auto ignore = [](const std::string&) {};
      jf::InferTypes(whole);
      if (!def.empty()) jf::ReadDefDocument(jf::ProfileDocument(def), "in.def", whole, ignore);
    } catch (const jf::EError&) {
    }
  }
  return 0;
}
