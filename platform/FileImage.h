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
// "Cannot read file \"%s\". %s" with the reason. Writing raises EWriteError
// "Stream write error".
//
// A mapped file that another program makes shorter while it is mapped, or
// a page the device cannot read, does not end the process: the bytes lost
// read as zeros, Intact() then says the image is no longer the file, and
// LostReason() gives the read error to raise for it.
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

  // False once a page of the mapping could not be read from the file.
  bool Intact() const noexcept;
  // "Cannot read file \"%s\". %s": the file made shorter while it was
  // read, or the device's input/output error.
  std::string LostReason() const;
  // "Cannot read file \"%s\". %s" with this reason.
  std::string ReadFailure(const std::string& reason) const;

 private:
  std::string path_;
  std::uint8_t* data_ = nullptr;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
  int guard_ = -1;  // the mapping's place among those guarded; -1 read whole
};

}  // namespace plat
