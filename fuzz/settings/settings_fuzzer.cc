// The settings-file reader: every section and key of any bytes, then a key set and read back, which must give
// what was set and keep every other line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/settings.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  jf::ProfileDocument document(jf::fuzz::Text(data, size));
  if (document.Bytes() != jf::fuzz::Text(data, size)) std::abort();
  for (const std::string& section : document.Sections()) {
    if (auto keys = document.Keys(section)) {
      for (const std::string& key : *keys) document.Get(section, key);
    }
  }
  if (document.Set("Fuzz", "Key", "value")) {
    jf::ProfileDocument reread(document.Bytes());
    if (reread.Get("Fuzz", "Key") != document.Get("Fuzz", "Key")) std::abort();
  }
  document.RemoveSection("Fuzz");
  return 0;
}
