// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "platform/Stream.h"

namespace plat {

// A whole file read into memory once, as a read-only stream over it. Large
// files are read by several threads at once, each its own part, into a
// large block. Opening raises EFOpenError as a file stream does; a file that
// ends before the size it had when opened raises EReadError "Stream read
// error". Writing raises EWriteError "Stream write error".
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

 private:
  std::uint8_t* data_ = nullptr;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
};

}  // namespace plat
