// SPDX-License-Identifier: MIT
// Large blocks, runs spread over the worker threads, and whole-file images:
// what the loading of big tables stands on.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileImage.h"
#include "platform/LargeBlock.h"
#include "platform/Parallel.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/ScratchDir.h"

namespace {

constexpr std::size_t kLarge = 6u << 20;

TEST(LargeBlock, AZeroFilledBlockIsZeroEvenWhereAFreedOneIsReused) {
  const std::int64_t before = plat::LargeBytesInUse();
  auto* dirty = static_cast<std::uint8_t*>(plat::AllocateLarge(kLarge, plat::TBlockFill::Any));
  EXPECT_GE(plat::LargeBytesInUse() - before, static_cast<std::int64_t>(kLarge));
  std::memset(dirty, 0xAB, kLarge);
  plat::FreeLarge(dirty, kLarge);
  EXPECT_EQ(plat::LargeBytesInUse(), before);
  EXPECT_GE(plat::LargeBytesKept(), static_cast<std::int64_t>(kLarge));

  // The same size again takes the kept block, and zero-fills it.
  auto* zero = static_cast<std::uint8_t*>(plat::AllocateLarge(kLarge));
  EXPECT_EQ(zero, dirty);
  EXPECT_TRUE(std::all_of(zero, zero + kLarge, [](std::uint8_t b) { return b == 0; }));
  plat::FreeLarge(zero, kLarge);

  // Small blocks come from the heap, zero-filled when asked.
  auto* small = static_cast<std::uint8_t*>(plat::AllocateLarge(1000));
  EXPECT_TRUE(std::all_of(small, small + 1000, [](std::uint8_t b) { return b == 0; }));
  plat::FreeLarge(small, 1000);
  EXPECT_EQ(plat::LargeBytesInUse(), before);
}

TEST(LargeBlock, AVectorOverLargeBlocksKeepsItsElements) {
  std::vector<int, plat::TLargeAllocator<int>> values;
  for (int i = 0; i < 3000000; ++i) values.push_back(i);
  values.resize(values.size() + 10);
  for (int i = 0; i < 3000000; ++i) ASSERT_EQ(values[static_cast<std::size_t>(i)], i);
}

TEST(RunParallel, RunsEveryWorkerOnceAndRaisesTheFirstFailureAfterAllEnded) {
  std::vector<std::atomic<int>> runs(6);
  plat::RunParallel(6, [&](int worker) { ++runs[static_cast<std::size_t>(worker)]; });
  for (const auto& count : runs) EXPECT_EQ(count.load(), 1);

  std::atomic<int> ended{0};
  EXPECT_EQ(testsupport::ErrorOf([&] {
              plat::RunParallel(4, [&](int worker) {
                ++ended;
                if (worker == 2) throw std::runtime_error("worker 2 failed");
              });
            }),
            "worker 2 failed");
  EXPECT_EQ(ended.load(), 4);
}

TEST(RunParallel, ARunInsideARunOrBesideOneStillRunsEveryWorker) {
  std::atomic<int> inner{0};
  std::atomic<int> outer{0};
  plat::RunParallel(3, [&](int) {
    ++outer;
    // The pool is taken: these run one after the other on this thread.
    plat::RunParallel(4, [&](int) { ++inner; });
  });
  EXPECT_EQ(outer.load(), 3);
  EXPECT_EQ(inner.load(), 12);

  // Two threads running at once, each many times.
  std::atomic<int> total{0};
  auto many = [&] {
    for (int i = 0; i < 50; ++i) plat::RunParallel(4, [&](int) { ++total; });
  };
  std::thread other(many);
  many();
  other.join();
  EXPECT_EQ(total.load(), 400);
}

TEST(FileImage, HoldsTheWholeFileSmallOrLarge) {
  testsupport::TScratchDir scratch;
  std::mt19937 random(5);
  // The large one is read by several threads, each its own part.
  for (std::size_t size : {std::size_t{0}, std::size_t{1000}, std::size_t{9u << 20} + 17}) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    const std::string path = scratch.File("image-" + std::to_string(size));
    testsupport::WriteFileBytes(path, bytes);
    plat::TFileImage image(path);
    ASSERT_EQ(image.Size(), static_cast<std::int64_t>(size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.Memory()), size), bytes);
    if (size == 0) continue;
    // A stream over it reads from its position and stops at its end.
    image.SetPosition(static_cast<std::int64_t>(size) - 3);
    char tail[8] = {};
    EXPECT_EQ(image.Read(tail, 8), 3);
    EXPECT_EQ(std::string(tail, 3), bytes.substr(size - 3));
  }
}

TEST(FileImage, RefusesAMissingFileAndAnyWrite) {
  testsupport::TScratchDir scratch;
  const std::string missing = scratch.File("missing.d");
  EXPECT_EQ(testsupport::ErrorOf([&] { plat::TFileImage image(missing); }),
            "Cannot open file \"" + missing + "\". No such file or directory");
  const std::string path = scratch.File("table.d");
  testsupport::WriteFileBytes(path, "abc");
  plat::TFileImage image(path);
  EXPECT_EQ(testsupport::ErrorOf([&] { image.Write("x", 1); }), "Stream write error");
  EXPECT_EQ(testsupport::ErrorOf([&] { image.SetSize(0); }), "Stream write error");
}

}  // namespace
