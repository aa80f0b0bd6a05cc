// The merge of two large databases: every record of <New> paired with one of <Master> (values filled), and
// half of <New> added beside its popup group. Run by hand: build/bin/tovaly_benchmark. Both grow close to
// linearly with the record count: compare the times at 8,000 and 65,535 records.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/stream.h"
#include "tools/tovaly/merger.h"

namespace jf {
namespace {

constexpr int kGroups = 20;

// A database of a popup group field, a name and a phone field; records first to first + count - 1, with the
// phone filled when with_phone.
std::string Database(int first, int count, bool with_phone) {
  TJFILE db;
  db.SetFieldCount(3);
  db.SetFieldName("Group", 1);
  db.SetFieldType(field_type::kList, 1);
  for (int g = 1; g <= kGroups; ++g) db.SetPopupValue("G" + std::to_string(g), g, 1);
  db.SetFieldName("Name", 2);
  db.SetFieldName("Phone", 3);
  db.SetRecordCount(static_cast<uint16_t>(count));
  for (int r = 1; r <= count; ++r) {
    const int n = first + r - 1;
    db.SetFieldValue("G" + std::to_string(n % kGroups + 1), 1, r);
    db.SetFieldValue("Person " + std::to_string(n), 2, r);
    if (with_phone) db.SetFieldValue(std::to_string(5550000 + n), 3, r);
  }
  MemoryStream out;
  db.SaveToStream(out);
  return out.bytes();
}

void RunMerge(benchmark::State& state, const std::string& master_bytes, const std::string& update_bytes) {
  for (auto _ : state) {
    state.PauseTiming();
    MergeDatabase master;
    master.OpenStream(std::make_unique<MemoryStream>(master_bytes));
    MergeDatabase update;
    update.OpenStream(std::make_unique<MemoryStream>(update_bytes));
    state.ResumeTiming();
    MergeDatabases(master, update, {"Master", "New"}, {}, [](const std::string&) {});
  }
  state.SetComplexityN(state.range(0));
}

// Every record pairs up and has its phone filled.
void BM_MergePairing(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  RunMerge(state, Database(1, n, false), Database(1, n, true));
}

// Half of <New> pairs up, the other half is placed beside its group.
void BM_MergeInserting(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  RunMerge(state, Database(1, n / 2, false), Database(1, n, true));
}

BENCHMARK(BM_MergePairing)->Arg(8000)->Arg(65535)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MergeInserting)->Arg(8000)->Arg(65534)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace jf

BENCHMARK_MAIN();
