// The library's strict CSV reader, into a new database and into one that already has fields.
#include <cstddef>
#include <cstdint>

#include "base/errors.h"
#include "fuzz/fuzz_support.h"
#include "jfile/interchange/csv_import.h"
#include "jfile/model/jfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string csv = jf::fuzz::WriteScratchFile("in.csv", jf::fuzz::Text(data, size));
  for (int fields : {0, 3}) {
    try {
      jf::TJFILE db;  // a new, empty database, as CreateNew makes it
      db.SetFieldCount(fields);
      jf::ImportCSV(db, csv);
      for (int r = 1; r <= db.RecordCount(); ++r) {
        for (int f = 1; f <= db.GetFieldCount(); ++f) db.GetFieldValue(f, r);
      }
    } catch (const jf::EError&) {
    }
  }
  return 0;
}
