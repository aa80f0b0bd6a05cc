// The JFile loader of both library generations, then every getter over what it loaded and a save of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/errors.h"
#include "fuzz/fuzz_support.h"
#include "jfile/model/jfile.h"
#include "platform/stream.h"

namespace {

// What a save wrote must load again with the same values, except those longer than any layout's write limit.
void ExpectSameValues(const jf::TJFILE& db, const std::string& saved, jf::LibraryGeneration generation) {
  constexpr size_t kSmallestWriteLimit = 4000;
  jf::TJFILE back(generation);
  try {
    back.OpenStream(std::make_unique<jf::MemoryStream>(saved));
  } catch (const jf::EError&) {
    std::abort();  // a file this library wrote must load
  }
  if (back.RecordCount() != db.RecordCount() || back.GetFieldCount() != db.GetFieldCount()) std::abort();
  for (int r = 1; r <= db.RecordCount(); ++r) {
    for (int f = 1; f <= db.GetFieldCount(); ++f) {
      const std::string value = db.GetFieldValue(f, r);
      if (value.size() <= kSmallestWriteLimit && back.GetFieldValue(f, r) != value) std::abort();
    }
  }
}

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
    ExpectSameValues(db, saved.bytes(), generation);
    // A change in the middle of the first record, then the same round trip.
    if (db.RecordCount() > 0 && db.GetFieldCount() > 0) {
      const int middle = (db.GetFieldCount() + 1) / 2;
      db.SetFieldValue(db.GetFieldValue(middle, 1) + "x", middle, 1);
      jf::MemoryStream changed;
      db.SaveToStream(changed);
      ExpectSameValues(db, changed.bytes(), generation);
    }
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
