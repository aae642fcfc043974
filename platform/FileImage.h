// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "platform/Stream.h"

namespace plat {

// A whole file as a read-only stream over its bytes in memory. The file is
// mapped, so its bytes are the page cache's own and nothing is copied or
// cleared for them; where the system cannot map it, it is read whole into a
// large block. Opening raises EFOpenError as a file stream does; a file
// that cannot be read to the size it had when opened raises EReadError
// "Stream read error". Writing raises EWriteError "Stream write error".
//
// A mapped file that another program makes shorter while it is mapped does
// not end the process: the bytes past its new end read as zeros, and
// Intact() then says the image is no longer the file.
class TFileImage : public TStream {
 public:
  explicit TFileImage(const std::string& path);
  ~TFileImage() override;
  TFileImage(const TFileImage&) = delete;
  TFileImage& operator=(const TFileImage&) = delete;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return size_; }
  void SetSize(std::int64_t size) override;

  const std::uint8_t* Memory() const { return data_; }

  // The bytes from `offset` on, `count` of them, are read no more for now:
  // the memory of the whole pages among them is given back (they are read
  // again from the file if touched), so a reader that goes through the file
  // once never holds all of it.
  void Release(std::int64_t offset, std::int64_t count) noexcept;

  // False once the file has been found shorter than when it was mapped.
  bool Intact() const noexcept;

 private:
  std::uint8_t* data_ = nullptr;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
  int guard_ = -1;  // the mapping's place among those guarded; -1 read whole
};

}  // namespace plat
