// The speed benchmark's database: 50 fields (a fifth of them dates, three popup, integer and boolean fields
// each, the rest text), values of 5 to 40 characters, the same values on every run for the same arguments. With a
// variant other than 0, a tenth of variant 0's records differ: every twentieth is left out, and the one ten records
// before it has its last 25 fields empty, so a merge of variant 0 into it both adds and fills records. With mixed,
// the text fields hold MixedText. Shared by the fixture generator and the Google Benchmark cases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/strings.h"
#include "jfile/model/field_types.h"
#include "jfile/model/jfile.h"

namespace jf::bench {

constexpr int kPopupValues = 12;

// A small deterministic generator (64-bit LCG, high bits), so the fixture never depends on the library.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 2862933555777941757ULL + 3037000493ULL) {}
  uint32_t Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state_ >> 33);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint64_t state_;
};

inline uint16_t TypeOf(int field) {
  if (field % 5 == 0) return field_type::kDate;  // 10 of 50
  if (field == 2 || field == 17 || field == 33) return field_type::kList;
  if (field == 3 || field == 18 || field == 34) return field_type::kInteger;
  if (field == 4 || field == 19 || field == 36) return field_type::kBoolean;
  return field_type::kString;
}

inline std::string Text(Random& random) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789,.-";
  const int length = 5 + random.Below(36);
  std::string text;
  for (int i = 0; i < length; ++i) text += kLetters[random.Below(sizeof kLetters - 1)];
  return text;
}

// Text with about every eighth byte a line feed, a comma, a double quote or a Windows-1252 letter: the bytes that
// CSV quoting, HTML cells and character conversion have to work on.
inline std::string MixedText(Random& random) {
  static const char kSpecial[] = "\n,\"\xE9\xE8\xFC\xF6\xE4\xDF\xC9\x80\x8A\x9C";
  std::string text = Text(random);
  for (char& c : text) {
    if (random.Below(8) == 0) c = kSpecial[random.Below(sizeof kSpecial - 1)];
  }
  return text;
}

inline std::string Value(uint16_t type, int field, Random& random) {
  switch (type) {
    case field_type::kDate:
      return IntegerText(1 + random.Below(28)) + "/" + IntegerText(1 + random.Below(12)) + "/" +
             IntegerText(1980 + random.Below(45));
    case field_type::kList:
      return "Choice " + IntegerText(field) + "-" + IntegerText(1 + random.Below(kPopupValues));
    case field_type::kInteger:
      return IntegerText(10000 + random.Below(90000));
    case field_type::kBoolean:
      return random.Below(2) ? "1" : "0";
    default:
      return Text(random);
  }
}

// Gives db the benchmark's fields, popup lists and records (db is expected empty).
inline void FillBenchDatabase(TJFILE& db, int records, int variant = 0, bool mixed = false) {
  db.SetFieldCount(kMaxFields);
  for (int i = 1; i <= kMaxFields; ++i) {
    const uint16_t type = TypeOf(i);
    db.SetFieldName("Field " + IntegerText(i), i);
    db.SetFieldType(type, i);
    db.SetFieldWidth(40 + i, i);
    if (type == field_type::kList) {
      for (int j = 1; j <= kPopupValues; ++j) db.SetPopupValue("Choice " + IntegerText(i) + "-" + IntegerText(j), j, i);
    }
  }
  const int kept = variant != 0 ? records - records / 20 : records;
  db.SetRecordCount(static_cast<uint16_t>(kept));
  int stored = 0;
  for (int r = 1; r <= records; ++r) {
    if (variant != 0 && r % 20 == 0) continue;
    // Each record has its own stream, so a variant keeps the values of the records it keeps.
    Random random(static_cast<uint64_t>(r) * 1000003);
    const int filled = variant != 0 && r % 20 == 10 ? kMaxFields / 2 : kMaxFields;
    ++stored;
    for (int i = 1; i <= kMaxFields; ++i) {
      const uint16_t type = TypeOf(i);
      const std::string value = mixed && type == field_type::kString ? MixedText(random) : Value(type, i, random);
      if (i <= filled) db.SetFieldValue(value, i, stored);
    }
  }
}

// The numbers of all of db's fields, for an export of the whole database.
inline std::vector<int32_t> AllFields(const TJFILE& db) {
  std::vector<int32_t> fields;
  for (int i = 1; i <= db.GetFieldCount(); ++i) fields.push_back(i);
  return fields;
}

}  // namespace jf::bench
