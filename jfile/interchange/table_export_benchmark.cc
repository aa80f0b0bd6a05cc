// Time of the HTML and text table exports for databases of 50 fields and a growing number of records: the time
// per record should stay the same up to the largest database (65,535 records). Run by hand.
#include <benchmark/benchmark.h>

#include "common/strings.h"
#include "jfile/interchange/table_export.h"

namespace jf {
namespace {

struct Table {
  TJFILE db;
  std::vector<int32_t> selection;
};

// A database of 50 fields and records records, each value a short text with a " - " in it.
void Fill(Table& table, int records) {
  table.db.SetFieldCount(kMaxFields);
  for (int i = 1; i <= kMaxFields; ++i) {
    table.db.SetFieldName("Field" + IntegerText(i), i);
    table.selection.push_back(i);
  }
  table.db.SetRecordCount(static_cast<uint16_t>(records));
  for (int r = 1; r <= records; ++r) {
    for (int i = 1; i <= kMaxFields; ++i) table.db.SetFieldValue("v - " + IntegerText(r), i, r);
  }
}

using ExportBytes = std::string (*)(const TJFILE&, const std::vector<int32_t>&);

std::string HtmlBytes(const TJFILE& db, const std::vector<int32_t>& selection) {
  return HtmlExportBytes(db, selection);
}
std::string Utf8HtmlBytes(const TJFILE& db, const std::vector<int32_t>& selection) {
  return HtmlExportBytes(db, selection, TextDialect::kUtf8);
}

template <ExportBytes Export>
void BM_Export(benchmark::State& state) {
  Table table;
  Fill(table, static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Export(table.db, table.selection));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_TEMPLATE(BM_Export, HtmlBytes)->Arg(4096)->Arg(16384)->Arg(65535)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Export, Utf8HtmlBytes)->Arg(65535)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Export, TextExportBytes)->Arg(4096)->Arg(16384)->Arg(65535)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace jf

BENCHMARK_MAIN();
