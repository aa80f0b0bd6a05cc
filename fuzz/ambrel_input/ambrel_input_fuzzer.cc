// Ambrel's lenient reader: the input up to the first byte 0x1E is a CSV file, the rest (if any) its DEF file.
#include <cstddef>
#include <cstdint>

#include "base/errors.h"
#include "common/settings.h"
#include "fuzz/fuzz_support.h"
#include "tools/ambrel/input_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes = jf::fuzz::Text(data, size);
  size_t split = bytes.find('\x1E');
  std::string csv = bytes.substr(0, split);
  std::string def = split == std::string::npos ? std::string() : bytes.substr(split + 1);
  // A short length limit and a filter on "a", stripped or not as the last CSV byte says.
  const jf::ReaderOptions options{40, std::string(1, 'a'), !csv.empty() && (csv.back() & 1) != 0};
  for (bool filtered : {false, true}) {
    try {
      jf::AmbrelTables tables;
      auto ignore = [](const std::string&) {};
      if (!jf::ReadCsvText(csv, "in.csv", filtered ? options : jf::ReaderOptions{}, tables, ignore)) continue;
      jf::InferTypes(tables);
      if (!def.empty()) jf::ReadDefDocument(jf::ProfileDocument(def), "in.def", tables, ignore);
    } catch (const jf::EError&) {
    }
  }
  return 0;
}
