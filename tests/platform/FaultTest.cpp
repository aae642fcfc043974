// SPDX-License-Identifier: MIT
// Made faults: the chosen call of the chosen kind fails, on the chosen
// threads, through the real allocation and write paths, and nothing fails
// once the injection has gone.

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>
#include <thread>

#include "platform/Fault.h"
#include "platform/FileUtil.h"
#include "platform/LargeBlock.h"
#include "tests/support/ScratchDir.h"

namespace {

constexpr std::size_t kLarge = 2u << 20;

// Whether a large block (or a small one, which comes from the heap) can be
// had now.
bool Allocates(std::size_t bytes) {
  try {
    plat::FreeLarge(plat::AllocateLarge(bytes), bytes);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

TEST(Fault, OnlyTheChosenAllocationFailsAndOnlyWhileInjected) {
  EXPECT_FALSE(plat::FaultDue(plat::TFault::Allocation));
  const std::int64_t in_use = plat::LargeBytesInUse();
  {
    plat::TFaultInjection third(plat::TFault::Allocation, 3);
    // Writes are not allocations: they are not counted.
    EXPECT_FALSE(plat::FaultDue(plat::TFault::Write));
    EXPECT_TRUE(Allocates(kLarge));
    EXPECT_TRUE(Allocates(100));
    EXPECT_FALSE(third.Fired());
    EXPECT_FALSE(Allocates(kLarge));
    EXPECT_TRUE(third.Fired());
    EXPECT_TRUE(Allocates(kLarge));
    EXPECT_EQ(third.Calls(), 4);
  }
  // The failed block took nothing.
  EXPECT_EQ(plat::LargeBytesInUse(), in_use);
  EXPECT_TRUE(Allocates(kLarge));
  EXPECT_FALSE(plat::FaultDue(plat::TFault::Allocation));
}

TEST(Fault, CountsTheCallsOfTheChosenThreads) {
  struct TCase {
    plat::TFaultThreads Threads;
    bool MakerFails;
    bool OtherFails;
  };
  const TCase cases[] = {
      {plat::TFaultThreads::Maker, true, false},
      {plat::TFaultThreads::Others, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Threads));
    plat::TFaultInjection first(plat::TFault::Allocation, 1, c.Threads);
    // The other thread asks first, then the maker: only the thread counted
    // gets the first counted call.
    bool other_allocated = false;
    std::thread([&] { other_allocated = Allocates(kLarge); }).join();
    EXPECT_EQ(!other_allocated, c.OtherFails);
    EXPECT_EQ(!Allocates(kLarge), c.MakerFails);
    EXPECT_EQ(first.Calls(), 1);
  }
}

TEST(Fault, AChosenWriteFailsAsAFullDiskAndTheTargetStays) {
  testsupport::TScratchDir dir;
  const std::string path = dir.File("t.bin");
  testsupport::WriteFileBytes(path, "old");
  // The pieces and the write over them at the end are each a write.
  for (int nth = 1; nth <= 3; ++nth) {
    SCOPED_TRACE(nth);
    plat::TFaultInjection write(plat::TFault::Write, nth);
    plat::TReplacementFile file;
    std::string message;
    ASSERT_TRUE(file.Open(path, message));
    file.Write("new ", 4);
    file.Write("bytes", 5);
    file.WriteAt(0, "N", 1);
    EXPECT_TRUE(write.Fired());
    EXPECT_FALSE(file.Good());
    EXPECT_FALSE(file.Commit(message));
    EXPECT_EQ(message, "Cannot write file \"" + path + "\". No space left on device");
    EXPECT_EQ(testsupport::ReadFileBytes(path), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  }
  // A write past the last one made fails nothing.
  plat::TFaultInjection none(plat::TFault::Write, 3);
  std::string message;
  ASSERT_TRUE(plat::WriteFileAtomically(path, "whole", 5, message)) << message;
  EXPECT_EQ(none.Calls(), 1);
  EXPECT_EQ(testsupport::ReadFileBytes(path), "whole");
}

}  // namespace
