// Writes the speed benchmark's JFile 6 database (see testing/bench_database.h) for scripts/bench.
//
//   make_bench_database [--mixed] <file.pdb> <records> [<variant>]
// --mixed gives the text fields line feeds, commas, double quotes and Windows-1252 letters.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "testing/bench_database.h"

int main(int argc, char** argv) {
  const bool mixed = argc > 1 && std::strcmp(argv[1], "--mixed") == 0;
  if (mixed) {
    --argc;
    ++argv;
  }
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: make_bench_database [--mixed] <file.pdb> <records> [<variant>]\n");
    return 2;
  }
  const int records = std::atoi(argv[2]);
  if (records < 1 || records > 65535) {
    std::fprintf(stderr, "records must be 1..65535\n");
    return 2;
  }
  try {
    jf::TJFILE db;
    db.CreateNew(argv[1]);
    jf::bench::FillBenchDatabase(db, records, argc == 4 ? std::atoi(argv[3]) : 0, mixed);
    db.SaveAs("Bench");
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
