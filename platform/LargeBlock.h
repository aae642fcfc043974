// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace plat {

// Memory for arrays of a megabyte or more: the records, handles and lists of
// a large table, the keys and entries of a sort. Large blocks are mapped on
// their own; small ones come from the heap. A freed large block is kept for
// a few seconds for the next block of about its size, as a heap keeps what
// is freed, so that opening a table again or sorting it again writes into
// memory that is already there; a thread of its own then hands it back to
// the system. The blocks kept stay within the most the process has had in
// use (and a floor), so a large table closed and opened again, or sorted
// again, finds its blocks, and a small one holds little. Raises
// std::bad_alloc.
//
// The page size follows what a block is for. A table's own blocks are
// filled once, at an open, mostly in a fresh process: in small pages, whose
// first write costs the least when the system has just taken its memory
// back (a huge page then waits for the system to gather 2 MB). A sort's
// scratch is made again at every sort and reused from the kept blocks: in
// huge pages where the system gives them, one fault per 2 MB and fewer
// misses of the address cache while it is read at random.
enum class TBlockUse : std::uint8_t { Table, Scratch };
enum class TBlockFill : std::uint8_t { Zero, Any };
// Zero-filled with TBlockFill::Zero; with Any the caller writes every byte
// it reads.
void* AllocateLarge(std::size_t bytes, TBlockFill fill = TBlockFill::Zero,
                    TBlockUse use = TBlockUse::Scratch);
// `bytes` is the count the block was allocated with.
void FreeLarge(void* block, std::size_t bytes) noexcept;
// Asks for the new pages of [at, at + bytes), a part of a block that one
// thread is about to write whole, in one request instead of a fault a page
// as they are written (cheaper by a fifth to a third a page). Pages already
// there are left as they are. Only a hint.
void GivePages(void* at, std::size_t bytes) noexcept;
// Bytes of large blocks in use right now, for memory figures; blocks from
// the heap are counted by the heap, and freed blocks kept for reuse are not
// counted.
std::int64_t LargeBytesInUse() noexcept;
// Bytes of freed large blocks kept for reuse.
std::int64_t LargeBytesKept() noexcept;

// Copies `bytes` to memory that will not be read again soon (a large block
// being filled), past the caches where the processor can: a plain store
// first reads each line it writes. StreamFence makes such copies visible
// to other threads; call it before the block is handed over.
void StreamCopy(void* target, const void* source, std::size_t bytes) noexcept;
void StreamFence() noexcept;

// An allocator over AllocateLarge whose elements are left uninitialised by a
// resize, for arrays whose every element is written before it is read.
template <typename T, TBlockUse Use = TBlockUse::Scratch>
struct TLargeAllocator {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = TLargeAllocator<U, Use>;
  };
  TLargeAllocator() = default;
  template <typename U>
  TLargeAllocator(const TLargeAllocator<U, Use>&) noexcept {}
  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(AllocateLarge(count * sizeof(T), TBlockFill::Any, Use));
  }
  void deallocate(T* block, std::size_t count) noexcept { FreeLarge(block, count * sizeof(T)); }
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const TLargeAllocator<U, Use>&) const noexcept {
    return true;
  }
};

}  // namespace plat
