// SPDX-License-Identifier: MIT
// Large blocks, runs spread over the worker threads, and whole-file images:
// what the loading of big tables stands on.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(RunBeside, TheCallerWaitsForEachWorkerOnAThreadOfItsOwnAndABusyPoolRefuses) {
  // Each worker waits for the lead's turn to come to it, which only works
  // when every worker runs at once beside the caller.
  constexpr int kWorkers = 4;
  std::atomic<int> turn{0};
  std::vector<int> order;
  std::atomic<int> ran{0};
  const bool run = plat::RunBeside(
      kWorkers,
      [&](int worker) {
        while (turn.load() != worker) std::this_thread::yield();
        ++ran;
        turn = -worker;
      },
      [&] {
        for (int worker = 1; worker < kWorkers; ++worker) {
          turn = worker;
          while (turn.load() != -worker) std::this_thread::yield();
          order.push_back(worker);
        }
      });
  ASSERT_TRUE(run);
  EXPECT_EQ(ran.load(), kWorkers - 1);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

  // Inside a run the pool is taken: nothing runs and the caller is told.
  bool inner = true;
  std::atomic<int> inner_ran{0};
  plat::RunParallel(2, [&](int worker) {
    if (worker == 0) inner = plat::RunBeside(2, [&](int) { ++inner_ran; }, [] {});
  });
  EXPECT_FALSE(inner);
  EXPECT_EQ(inner_ran.load(), 0);

  // A failure of a worker or of the lead comes back once all have ended.
  EXPECT_EQ(testsupport::ErrorOf([&] {
              plat::RunBeside(
                  3, [](int worker) { if (worker == 2) throw std::runtime_error("worker 2"); },
                  [] {});
            }),
            "worker 2");
  EXPECT_EQ(testsupport::ErrorOf([&] {
              plat::RunBeside(3, [](int) {}, [] { throw std::runtime_error("lead"); });
            }),
            "lead");
}

// A child made by fork has none of the pool's threads: a run beside its
// caller there still runs every worker (it hung, waiting for threads that
// stayed in the parent).
TEST(RunBeside, RunsEveryWorkerInAChildMadeByFork) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer starts no thread in a child of a process with threads";
#endif
  std::atomic<int> ran{0};
  const auto run = [&] {
    ran = 0;
    return plat::RunBeside(
        3, [&](int) { ++ran; },
        [&] {
          while (ran.load() != 2) std::this_thread::yield();
        });
  };
  ASSERT_TRUE(run());  // the parent's threads are started
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(10);
    const bool ok = run();
    ::_exit(ok && ran.load() == 2 ? 0 : 3);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child hung or crashed";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ParallelWorkers, CountsTheProcessorsThisProcessMayRunOn) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(plat::ParallelWorkers(), std::min(CPU_COUNT(&allowed), 8));
  // On one processor only: one worker.
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const int workers = plat::ParallelWorkers();
  ::sched_setaffinity(0, sizeof allowed, &allowed);
  EXPECT_EQ(workers, 1);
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

TEST(FileImage, ReleasedBytesReadAgainAndAFileCutShortUnderItReadsAsZerosAndSaysSo) {
  testsupport::TScratchDir scratch;
  const std::string path = scratch.File("cut.d");
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::string bytes(4 * page, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(1 + i % 251);
  testsupport::WriteFileBytes(path, bytes);
  plat::TFileImage image(path);
  ASSERT_EQ(image.Size(), static_cast<std::int64_t>(bytes.size()));
  image.Release(1, static_cast<std::int64_t>(3 * page));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.Memory()), bytes.size()), bytes);
  EXPECT_TRUE(image.Intact());

  // Another program cuts the file to one page while it is mapped.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(page)), 0);
  image.Release(0, image.Size());
  const std::uint8_t* memory = image.Memory();
  EXPECT_EQ(memory[0], 1);
  EXPECT_EQ(memory[2 * page + 5], 0);
  EXPECT_EQ(memory[4 * page - 1], 0);
  EXPECT_FALSE(image.Intact());
  // Another image of the file is whole again.
  plat::TFileImage again(path);
  EXPECT_EQ(again.Size(), static_cast<std::int64_t>(page));
  EXPECT_TRUE(again.Intact());
}

}  // namespace
