// The JFile loader of both library generations, then every getter over what it loaded and a save of it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/errors.h"
#include "fuzz/fuzz_support.h"
#include "jfile/model/jfile.h"
#include "platform/stream.h"

namespace {

void LoadAndWalk(const std::string& bytes, jf::LibraryGeneration generation) {
  try {
    jf::TJFILE db(generation);
    db.OpenStream(std::make_unique<jf::MemoryStream>(bytes));
    for (int f = 1; f <= db.GetFieldCount(); ++f) {
      db.GetFieldName(f);
      db.GetFieldType(f);
      db.GetFieldWidth(f);
      for (int p = 1; p <= db.PopupCount(f); ++p) db.GetPopupValue(p, f);
      for (int r = 1; r <= db.RecordCount(); ++r) db.GetFieldValue(f, r);
    }
    db.GetCategory();
    db.GetReadOnly();
    jf::MemoryStream saved;
    db.SaveToStream(saved);
  } catch (const jf::EError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes = jf::fuzz::Text(data, size);
  LoadAndWalk(bytes, jf::LibraryGeneration::kCurrent);
  LoadAndWalk(bytes, jf::LibraryGeneration::kEarlier);
  return 0;
}
