// SPDX-License-Identifier: MIT
// Loading and saving tables of 250,000 to 1,000,000 steel-grade records, to
// show that both cost time in proportion to the records.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "engine/TIlvarCursor.h"
#include "platform/Stream.h"

namespace {

void Append32(std::string& bytes, std::int32_t value) {
  bytes.append(reinterpret_cast<const char*>(&value), 4);
}

// A grade name, a density and a comment text on most records.
const std::string& TableBytes(std::int64_t records) {
  static std::map<std::int64_t, std::string> cache;
  std::string& bytes = cache[records];
  if (!bytes.empty()) return bytes;
  const std::string description = std::string("XXX.MS K\x12XXX.KOEF f\x12XXX.NOTE s200\x12\x14");
  Append32(bytes, 0);
  bytes += 'S';
  Append32(bytes, static_cast<std::int32_t>(records));
  Append32(bytes, 3);
  Append32(bytes, static_cast<std::int32_t>(description.size()));
  bytes += description;
  for (std::int64_t i = 0; i < records; ++i) {
    const std::string name = "grade " + std::to_string(i);
    const double density = 7850.0 + static_cast<double>(i % 100);
    const bool noted = i % 4 != 0;
    bytes += static_cast<char>(name.size());
    bytes += '\x08';
    bytes += noted ? '\x04' : '\x00';
    bytes += name;
    bytes.append(reinterpret_cast<const char*>(&density), 8);
    if (noted) {
      const std::string note = "seamless, hot-rolled";
      Append32(bytes, static_cast<std::int32_t>(note.size()));
      bytes += note;
    }
  }
  const std::int32_t total = static_cast<std::int32_t>(bytes.size());
  std::memcpy(bytes.data(), &total, 4);
  return bytes;
}

void BM_LoadTable(benchmark::State& state) {
  const std::string& bytes = TableBytes(state.range(0));
  plat::TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  for (auto _ : state) {
    stream.SetPosition(0);
    ilvar::TIlvarCursor store;
    std::string message;
    if (!store.LoadFromStream(stream, message)) state.SkipWithError(message.c_str());
    benchmark::DoNotOptimize(store.HandleCount());
    state.PauseTiming();
    store.Clear();  // freeing the table is not part of the load
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_SaveTable(benchmark::State& state) {
  const std::string& bytes = TableBytes(state.range(0));
  plat::TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  ilvar::TIlvarCursor store;
  std::string message;
  if (!store.LoadFromStream(stream, message)) state.SkipWithError(message.c_str());
  // One output stream serves every iteration, so that the time is the
  // writing and not the system handing out fresh pages.
  plat::TMemoryStream out;
  for (auto _ : state) {
    out.SetPosition(0);
    benchmark::DoNotOptimize(store.WriteToStream(out, message));
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

BENCHMARK(BM_LoadTable)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_SaveTable)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
