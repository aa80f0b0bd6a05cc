// The library's strict DEF reader, applied to a JFile 5 and a JFile 6 database of three fields.
#include <cstddef>
#include <cstdint>

#include "base/errors.h"
#include "fuzz/fuzz_support.h"
#include "jfile/interchange/def_import.h"
#include "jfile/model/field_types.h"
#include "jfile/model/jfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string def = jf::fuzz::WriteScratchFile("in.def", jf::fuzz::Text(data, size));
  for (jf::DataBaseMode mode : {jf::DataBaseMode::JF5, jf::DataBaseMode::JF6}) {
    try {
      jf::TJFILE db;  // a new, empty database, as CreateNew makes it
      db.SetDataBaseMode(mode);
      db.SetFieldCount(3);
      db.SetFieldType(jf::field_type::kList, 2);
      db.SetFieldType(jf::field_type::kDate, 3);
      jf::ApplyDefFile(db, def);
      jf::MemoryStream saved;
      db.SaveToStream(saved);
    } catch (const jf::EError&) {
    }
  }
  return 0;
}
