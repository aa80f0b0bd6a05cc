// Databases the karvel tests split, made with the library itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jfile/model/field_types.h"
#include "jfile/model/jfile.h"

namespace jf {

struct FieldSpec {
  std::string name;
  uint16_t type;
  int width;
  std::vector<std::string> popups;
};

// A database of the fields (with their popup lists) and records, in the JFile 5 layout.
inline void MakeDatabase(const std::string& path, const std::string& db_name, const std::vector<FieldSpec>& fields,
                         const std::vector<std::vector<std::string>>& records, int category = 5,
                         bool read_only = false) {
  TJFILE db(LibraryGeneration::kEarlier);
  db.CreateNew(path);
  db.SetFieldCount(static_cast<int>(fields.size()));
  for (size_t i = 0; i < fields.size(); ++i) {
    const int n = static_cast<int>(i + 1);
    db.SetFieldName(fields[i].name, n);
    db.SetFieldType(fields[i].type, n);
    db.SetFieldWidth(fields[i].width, n);
    for (size_t p = 0; p < fields[i].popups.size(); ++p) {
      db.SetPopupValue(fields[i].popups[p], static_cast<int>(p + 1), n);
    }
  }
  db.SetRecordCount(static_cast<uint16_t>(records.size()));
  for (size_t r = 0; r < records.size(); ++r) {
    for (size_t i = 0; i < records[r].size(); ++i) {
      db.SetFieldValue(records[r][i], static_cast<int>(i + 1), static_cast<int>(r + 1));
    }
  }
  db.SetCategory(category);
  db.SetReadOnly(read_only);
  db.SaveAs(db_name);
}

// STOCK.PDB's field menu on an 80-column screen.
inline const std::string kStockMenu = "1: City" + std::string(16, ' ') + "2: Kind" + std::string(16, ' ');
inline const std::string kZurich = "Z\xFC" "rich";       // Windows-1252, as the database holds it
inline const std::string kZurichOem = "Z\x81" "rich";    // code page 850, as the console (C locale) shows it
inline const std::string kZurichUtf8 = "Z\xC3\xBC" "rich";  // UTF-8, as file names and remembered names hold it

// STOCK.PDB: popup fields City (field 2) and Kind (field 4). "Nowhere" is carried by no record, "Chicago" is
// listed twice, one record has an empty city and one a city the list does not hold.
inline void MakeStock(const std::string& path) {
  MakeDatabase(path, "Stock",
               {{"Item", field_type::kString, 80, {}},
                {"City", field_type::kList, 60, {"Chicago", "St. Louis", "Boston", kZurich, "Nowhere", "Chicago"}},
                {"Qty", field_type::kInteger, 40, {}},
                {"Kind", field_type::kList, 50, {"Tool", "Food"}}},
               {{"Hammer", "Chicago", "5", "Tool"},
                {"Apple", "St. Louis", "10", "Food"},
                {"Saw", "Chicago", "2", "Tool"},
                {"Pear", "", "3", "Food"},
                {"Nail", "Boston", "100", "Tool"},
                {"Cheese", kZurich, "7", "Food"},
                {"Bolt", "Madrid", "1", "Tool"}});
}

// FIVE.PDB: five popup fields and a text field, one record.
inline void MakeFive(const std::string& path) {
  std::vector<FieldSpec> fields;
  for (int i = 1; i <= 5; ++i) fields.push_back({"Field " + std::to_string(i), field_type::kList, 40, {"v"}});
  fields.push_back({"Text", field_type::kString, 40, {}});
  MakeDatabase(path, "Five", fields, {{"v", "v", "v", "v", "v", "t"}});
}

}  // namespace jf
