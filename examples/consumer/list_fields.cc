// Opens a JFile database, lists its fields and exports it as a CSV file and a DEF file.
#include <cstdio>

#include "base/errors.h"
#include "jfile/interchange/csv_export.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: list_fields <database.pdb> <output name>\n");
    return 2;
  }
  try {
    jf::TJFILE db;
    db.OpenFile(argv[1]);
    std::vector<int32_t> fields;
    for (int i = 1; i <= db.GetFieldCount(); ++i) {
      std::printf("%d %s %s\n", i, db.GetFieldName(i).c_str(), db.GetFieldTypeName(i).c_str());
      fields.push_back(i);
    }
    jf::ExportCSV(db, fields, argv[2]);
  } catch (const jf::EError& e) {
    std::fprintf(stderr, "list_fields: %s\n", e.what());
    return 1;
  }
}
