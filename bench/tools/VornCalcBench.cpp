// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>

#include <string>

#include "tools/TVornCalc.h"

namespace {

// 100,000 rows of the kinds a list of pipes holds: counts, lengths, weights
// in both units, a few toggles and the odd bad row.
std::string PipeList(int rows) {
  std::string input =
      "Diameter\tWall\tPieceLength\tGivenWeight\tGivenWeightUnit\tGivenLength\tGivenCount\t"
      "TotalWeightUnit\tDensity\tOp\n";
  const char* const kinds[] = {
      "219\t6\t11500\t\t\t\t4\tтн.\t7850\t\n",
      "57\t3,5\t6000\t\t\t\t10\tкг.\t7850\tcalc\n",
      "57\t3,5\t\t\t\t1000\t\tтн.\t7850\t\n",
      "57\t3,5\t6000\t1,50\tтн.\t\t\tкг.\t7850\tcalc+toggle_total\n",
      "108\t4,5\t9000\t500\tкг.\t\t\tтн.\t7850\t\n",
      "57\t28,6\t\t\t\t\t\t\t7850\t\n",
      "325\t8\t12000\t\t\t250,5\t\tкг.\t7850,5\tcalc+toggle_total+toggle_total\n",
      "76\t3\t\t\t\t\t\tkg\t7850\t\n",
  };
  constexpr int kKinds = sizeof kinds / sizeof kinds[0];
  for (int i = 0; i < rows; ++i) input += kinds[i % kKinds];
  return input;
}

void BM_VornCalcRows(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::string input = PipeList(rows);
  std::string out;
  std::string error;
  for (auto _ : state) {
    out.clear();
    if (!vorn::RunVornCalc(input, out, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * rows);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(BM_VornCalcRows)->Arg(100000)->Unit(benchmark::kMillisecond);

// A table whose rows end in CR alone reaches the program as one line of
// several megabytes, in the pieces a pipe delivers; taking a piece must not
// look again at all the bytes before it.
void BM_VornCalcLineWithoutEndInPieces(benchmark::State& state) {
  const std::size_t piece = static_cast<std::size_t>(state.range(0));
  std::string input = PipeList(100000);
  for (char& c : input) {
    if (c == '\n') c = '\r';
  }
  std::string out;
  std::string error;
  for (auto _ : state) {
    vorn::TVornCalc calc;
    out.clear();
    for (std::size_t at = 0; at < input.size(); at += piece) {
      calc.Feed(std::string_view(input).substr(at, piece), out, error);
    }
    calc.Finish(out, error);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(BM_VornCalcLineWithoutEndInPieces)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
