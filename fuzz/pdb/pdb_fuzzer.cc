// The Palm database container: header, record list and every record's bytes, from any bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "base/errors.h"
#include "fuzz/fuzz_support.h"
#include "jfile/container/pdb_file.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes = jf::fuzz::Text(data, size);
  jf::IsPalmDatabaseImage(bytes);
  try {
    jf::TPalmPilotDB db;
    db.OpenStream(std::make_unique<jf::MemoryStream>(bytes));
    // Through a const view: the writable RecordList() marks the list changed, which would re-sort it per record.
    const int entries = static_cast<int>(std::as_const(db).RecordList().size());
    for (int i = 1; i <= entries; ++i) db.ReadRecordData(i);
  } catch (const jf::EError&) {
  }
  return 0;
}
