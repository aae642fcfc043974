// SPDX-License-Identifier: MIT
#include "platform/LargeBlock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Fault.h"

namespace plat {

namespace {

// Below this a block comes from the heap, which reuses small blocks well; a
// mapping of its own costs system calls. From here on the heap would hand
// a freed block back to the system at once, and the next one of that size
// would be cleared and mapped again page by page.
constexpr std::size_t kLargeBlock = 1u << 20;
constexpr std::size_t kHugePage = 2u << 20;
// Freed blocks kept for reuse: a few, no more in all than the most bytes the
// process has had in use (so that a table closed and opened again finds all
// its blocks) or this floor, whichever is more, and for a few seconds only,
// after which they go back to the system.
constexpr std::size_t kKeptBlocks = 16;
constexpr std::int64_t kKeptBytesFloor = std::int64_t{64} << 20;
constexpr auto kKeepTime = std::chrono::seconds(5);

using TClock = std::chrono::steady_clock;

struct TMapped {
  void* Block;
  std::size_t Length;
  TClock::time_point Freed;
  TBlockUse Use;  // the pages it was mapped in
};

struct TLargeBlocks {
  std::mutex Lock;
  std::condition_variable Wake;  // a block was kept
  bool Keeper = false;           // the thread that hands kept blocks back runs
  std::vector<TMapped> InUse;
  std::vector<TMapped> Kept;  // oldest first
  std::int64_t InUseBytes = 0;
  std::int64_t MostInUseBytes = 0;
  std::int64_t KeptBytes = 0;
};

TLargeBlocks& Blocks() {
  // Never destroyed: blocks may be freed by static destructors.
  static auto* blocks = new TLargeBlocks;
  return *blocks;
}

// Whole small pages; a scratch block also starts on a huge page boundary, so
// that only its last part, short of a huge page, is held in small pages.
std::size_t MappedLength(std::size_t bytes) {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) & ~(page - 1);
}

void* MapBlock(std::size_t length, TBlockUse use) {
  if (use == TBlockUse::Table) {
    void* mapped =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    return mapped;
  }
  // Mapped one huge page longer, then trimmed, so that the block starts on a
  // huge page boundary.
  void* mapped = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) ::munmap(mapped, aligned - start);
  const std::uintptr_t end = start + length + kHugePage;
  if (end > aligned + length) {
    ::munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
  }
  auto* block = reinterpret_cast<void*>(aligned);
  // Only a hint: without huge pages the block works the same, page by page.
  ::madvise(block, length, MADV_HUGEPAGE);
  return block;
}

}  // namespace

// Only the last page is looked at: a range the system has just mapped (a
// block of its own, or one the heap maps new, as it does in a fresh
// process) has none of its pages, memory given again (the heap's, a kept
// block) has them, and asking again for pages already there costs a tenth
// of a fresh one each.
void GivePages(void* at, std::size_t bytes) noexcept {
#if defined(MADV_POPULATE_WRITE)
  const std::size_t page = MappedLength(1);
  const auto start = reinterpret_cast<std::uintptr_t>(at);
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t end = (start + bytes) & ~(page - 1);
  if (end <= first) return;
  unsigned char there = 0;
  if (::mincore(reinterpret_cast<void*>(end - page), page, &there) != 0 || (there & 1) != 0) {
    return;
  }
  ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)at;
  (void)bytes;
#endif
}

void* AllocateLarge(std::size_t bytes, TBlockFill fill, TBlockUse use) {
  if (FaultDue(TFault::Allocation)) throw std::bad_alloc();
  if (bytes < kLargeBlock) {
    void* block = fill == TBlockFill::Zero ? std::calloc(bytes == 0 ? 1 : bytes, 1)
                                           : std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  const std::size_t length = MappedLength(bytes);
  TLargeBlocks& blocks = Blocks();
  TMapped found{nullptr, 0, {}, use};
  {
    const std::lock_guard<std::mutex> guard(blocks.Lock);
    // The smallest kept block of the same pages that fits and wastes at
    // most a quarter of itself: a sort's scratch in small pages would cost
    // its searches more than fresh huge pages cost it.
    std::size_t best = blocks.Kept.size();
    for (std::size_t i = 0; i < blocks.Kept.size(); ++i) {
      const std::size_t kept = blocks.Kept[i].Length;
      if (blocks.Kept[i].Use == use && kept >= length && kept - length <= kept / 4 &&
          (best == blocks.Kept.size() || kept < blocks.Kept[best].Length)) {
        best = i;
      }
    }
    if (best < blocks.Kept.size()) {
      found = blocks.Kept[best];
      blocks.Kept.erase(blocks.Kept.begin() + static_cast<std::ptrdiff_t>(best));
      blocks.KeptBytes -= static_cast<std::int64_t>(found.Length);
    }
  }
  if (found.Block == nullptr) {
    found = {MapBlock(length, use), length, {}, use};
  } else if (fill == TBlockFill::Zero) {
    std::memset(found.Block, 0, bytes);
  }
  const std::lock_guard<std::mutex> guard(blocks.Lock);
  try {
    blocks.InUse.push_back(found);
  } catch (...) {
    ::munmap(found.Block, found.Length);
    throw;
  }
  blocks.InUseBytes += static_cast<std::int64_t>(found.Length);
  blocks.MostInUseBytes = std::max(blocks.MostInUseBytes, blocks.InUseBytes);
  return found.Block;
}

namespace {

// Hands each kept block back to the system once it has been kept for
// kKeepTime. Runs for the life of the process, asleep while nothing is kept.
void HandBackKeptBlocks() {
  TLargeBlocks& blocks = Blocks();
  std::unique_lock<std::mutex> lock(blocks.Lock);
  for (;;) {
    if (blocks.Kept.empty()) {
      blocks.Wake.wait(lock);
      continue;
    }
    const TClock::time_point due = blocks.Kept.front().Freed + kKeepTime;
    if (TClock::now() < due) {
      blocks.Wake.wait_until(lock, due);
      continue;
    }
    const TMapped expired = blocks.Kept.front();
    blocks.Kept.erase(blocks.Kept.begin());
    blocks.KeptBytes -= static_cast<std::int64_t>(expired.Length);
    lock.unlock();
    ::munmap(expired.Block, expired.Length);
    lock.lock();
  }
}

}  // namespace

void FreeLarge(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (bytes < kLargeBlock) {
    std::free(block);
    return;
  }
  TLargeBlocks& blocks = Blocks();
  // What goes back to the system now: the block itself when it cannot be
  // kept, and the oldest kept ones beyond the limits.
  TMapped unmap[kKeptBlocks + 2];
  std::size_t unmap_count = 0;
  {
    const std::lock_guard<std::mutex> guard(blocks.Lock);
    auto it = std::find_if(blocks.InUse.begin(), blocks.InUse.end(),
                           [block](const TMapped& mapped) { return mapped.Block == block; });
    if (it == blocks.InUse.end()) return;
    TMapped freed = *it;
    blocks.InUse.erase(it);
    blocks.InUseBytes -= static_cast<std::int64_t>(freed.Length);
    freed.Freed = TClock::now();
    bool kept = false;
    try {
      if (!blocks.Keeper) {
        std::thread(HandBackKeptBlocks).detach();
        blocks.Keeper = true;
      }
      blocks.Kept.push_back(freed);
      blocks.KeptBytes += static_cast<std::int64_t>(freed.Length);
      kept = true;
    } catch (...) {
      // No thread or no room to keep it: it goes back at once.
    }
    if (!kept) unmap[unmap_count++] = freed;
    while (!blocks.Kept.empty() && unmap_count < std::size(unmap) &&
           (blocks.Kept.size() > kKeptBlocks ||
            blocks.KeptBytes > std::max(kKeptBytesFloor, blocks.MostInUseBytes))) {
      unmap[unmap_count++] = blocks.Kept.front();
      blocks.KeptBytes -= static_cast<std::int64_t>(blocks.Kept.front().Length);
      blocks.Kept.erase(blocks.Kept.begin());
    }
    if (kept) blocks.Wake.notify_one();
  }
  for (std::size_t i = 0; i < unmap_count; ++i) ::munmap(unmap[i].Block, unmap[i].Length);
}

std::int64_t LargeBytesInUse() noexcept {
  TLargeBlocks& blocks = Blocks();
  const std::lock_guard<std::mutex> guard(blocks.Lock);
  return blocks.InUseBytes;
}

std::int64_t LargeBytesKept() noexcept {
  TLargeBlocks& blocks = Blocks();
  const std::lock_guard<std::mutex> guard(blocks.Lock);
  return blocks.KeptBytes;
}

void StreamCopy(void* target, const void* source, std::size_t bytes) noexcept {
  auto* to = static_cast<std::uint8_t*>(target);
  const auto* from = static_cast<const std::uint8_t*>(source);
#if defined(__SSE2__)
  const std::size_t head = (16 - (reinterpret_cast<std::uintptr_t>(to) & 15)) & 15;
  if (bytes >= head + 64) {
    std::memcpy(to, from, head);
    to += head;
    from += head;
    bytes -= head;
    for (; bytes >= 16; bytes -= 16, to += 16, from += 16) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(to),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    }
  }
#endif
  std::memcpy(to, from, bytes);
}

void StreamFence() noexcept {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace plat
