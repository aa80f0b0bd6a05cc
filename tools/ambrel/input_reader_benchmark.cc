// Time of ambrel's CSV reader and type inference on the CSV export of the benchmark database as the number of
// records grows. Run by hand.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "testing/bench_database.h"
#include "jfile/interchange/csv_export.h"
#include "tools/ambrel/input_reader.h"

namespace jf {
namespace {

void BM_ReadCsvText(benchmark::State& state) {
  TJFILE db;
  bench::FillBenchDatabase(db, static_cast<int>(state.range(0)));
  const std::string csv = CsvExportBytes(db, bench::AllFields(db));
  const ReaderOptions options;
  for (auto _ : state) {
    AmbrelTables tables;
    ReadCsvText(csv, "BENCH.CSV", options, tables, [](const std::string&) {});
    InferTypes(tables);
    benchmark::DoNotOptimize(tables.field_count);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(csv.size()));
}
BENCHMARK(BM_ReadCsvText)->Arg(4096)->Arg(16384)->Arg(65534)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace jf

BENCHMARK_MAIN();
