// What ambrel's end-to-end tests check a written database with: the independent Palm::PDB reader, record by
// record, against the values expected or those the library reads.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "common/coding.h"
#include "jfile/model/jfile.h"
#include "testing/test_util.h"

namespace jf::testing {

using StringList = std::vector<std::string>;
using Records = std::vector<StringList>;

// The values of a record as the file stores them: NUL-terminated texts, after a table of 16-bit lengths in every
// layout but 3.x.
inline StringList DecodeRecord(const std::string& bytes, bool length_table, int fields) {
  StringList values;
  size_t pos = length_table ? static_cast<size_t>(2 * fields) : 0;
  for (int i = 0; i < fields; ++i) {
    const size_t nul = bytes.find('\0', pos);
    if (nul == std::string::npos) {
      ADD_FAILURE() << "record ends early";
      break;
    }
    if (length_table) {
      EXPECT_EQ(GetBig16(reinterpret_cast<const uint8_t*>(bytes.data()) + 2 * i), nul - pos + 1);
    }
    values.push_back(bytes.substr(pos, nul - pos));
    pos = nul + 1;
  }
  EXPECT_EQ(pos, bytes.size());
  return values;
}

// Checks the file with the independent reader: name, type and creator, and every record's values.
inline void ExpectPalmFile(const std::string& path, const std::string& name, const std::string& type_creator,
                    const Records& records) {
  SCOPED_TRACE(path);
  if (!PalmPdbAvailable()) {
    std::cout << "Palm::PDB is not installed; skipping the independent check\n";
    return;
  }
  const PalmPdbView view = ReadWithPalmPdb(path);
  ASSERT_TRUE(view.ok) << view.error;
  EXPECT_EQ(view.name, name);
  EXPECT_EQ(view.type + view.creator, type_creator);
  ASSERT_EQ(view.records.size(), records.size());
  const bool length_table = type_creator != "JfDbJBas";
  for (size_t r = 0; r < records.size(); ++r) {
    EXPECT_EQ(view.record_attributes[r], 64);
    EXPECT_EQ(DecodeRecord(view.records[r], length_table, static_cast<int>(records[r].size())), records[r])
        << "record " << r + 1;
  }
}

inline Records LoadedRecords(const TJFILE& db) {
  Records records;
  for (int r = 1; r <= db.RecordCount(); ++r) {
    StringList values;
    for (int i = 1; i <= db.GetFieldCount(); ++i) values.push_back(db.GetFieldValue(i, r));
    records.push_back(values);
  }
  return records;
}

// The independent reader sees the same name, ids and records as the library.
inline void ExpectPalmFileAgrees(const std::string& path, const TJFILE& db) {
  ExpectPalmFile(path, db.Header().name, IdText(db.Header().type) + IdText(db.Header().creator), LoadedRecords(db));
}

}  // namespace jf::testing
