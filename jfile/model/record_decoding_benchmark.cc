// Time of reading and writing a whole database of 50 fields (the benchmark database) as the number of records
// grows: the time per record should stay the same up to the largest database. Run by hand.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "testing/bench_database.h"
#include "platform/stream.h"

namespace jf {
namespace {

// The file image of a benchmark database of records records.
std::string Image(int records) {
  TJFILE db;
  bench::FillBenchDatabase(db, records);
  MemoryStream stream;
  db.SaveToStream(stream);
  return stream.bytes();
}

void BM_ReadDatabase(benchmark::State& state) {
  const std::string image = Image(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TJFILE db;
    db.OpenStream(std::make_unique<MemoryStream>(image));
    benchmark::DoNotOptimize(db.RecordCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image.size()));
}
BENCHMARK(BM_ReadDatabase)->Arg(4096)->Arg(16384)->Arg(65534)->Unit(benchmark::kMillisecond);

void BM_WriteDatabase(benchmark::State& state) {
  TJFILE db;
  db.OpenStream(std::make_unique<MemoryStream>(Image(static_cast<int>(state.range(0)))));
  for (auto _ : state) {
    MemoryStream stream;
    db.SaveToStream(stream);
    benchmark::DoNotOptimize(stream.bytes().size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteDatabase)->Arg(4096)->Arg(16384)->Arg(65534)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace jf

BENCHMARK_MAIN();
