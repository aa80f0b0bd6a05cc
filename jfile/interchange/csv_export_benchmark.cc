// Time of the CSV export (value quoting, line-feed substitution, date conversion) for the benchmark database as
// the number of records grows, and of the date conversion alone. Run by hand.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "testing/bench_database.h"
#include "jfile/interchange/csv_export.h"

namespace jf {
namespace {

void BM_CsvExportBytes(benchmark::State& state) {
  TJFILE db;
  bench::FillBenchDatabase(db, static_cast<int>(state.range(0)));
  const std::vector<int32_t> selection = bench::AllFields(db);
  for (auto _ : state) benchmark::DoNotOptimize(CsvExportBytes(db, selection));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CsvExportBytes)->Arg(4096)->Arg(16384)->Arg(65534)->Unit(benchmark::kMillisecond);

// Dates as the records hold them, and texts that only look like the start of one.
void BM_ExportDateText(benchmark::State& state) {
  bench::Random random(7);
  std::vector<std::string> values;
  for (int i = 0; i < 1000; ++i) values.push_back(bench::Value(field_type::kDate, 5, random));
  values.push_back("3/7/");
  values.push_back("no date at all");
  for (auto _ : state) {
    for (const std::string& value : values) benchmark::DoNotOptimize(ExportDateText(value));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_ExportDateText);

}  // namespace
}  // namespace jf

// BENCHMARK_MAIN is in table_export_benchmark.cc: the folder's benchmarks make one program.
