// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat {

enum TSeekOrigin : std::uint8_t { soBeginning, soCurrent, soEnd };

// A sequence of bytes with a position. Read and Write move as many bytes as
// they can and return the count; a read past the end returns fewer bytes than
// asked (never reads out of bounds), so a reader can detect a short buffer.
class TStream {
 public:
  virtual ~TStream() = default;

  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // Returns the new position.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

  std::int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t position) { Seek(position, soBeginning); }
  virtual std::int64_t Size();
  virtual void SetSize(std::int64_t size) = 0;

  // Read or write exactly count bytes; a short transfer raises EReadError
  // "Stream read error" or EWriteError "Stream write error".
  void ReadBuffer(void* buffer, std::int64_t count);
  void WriteBuffer(const void* buffer, std::int64_t count);

  // Copies count bytes from source's position; count 0 copies the whole source
  // from its start. Returns the count copied.
  std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

// A growable block of bytes in memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override = default;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
  // Growing fills with zero bytes; the position is kept unless it passes the end.
  void SetSize(std::int64_t size) override;

  // Reserve capacity without changing the size.
  void Reserve(std::int64_t capacity);
  void Clear();
  std::uint8_t* Memory() { return data_.data(); }
  const std::uint8_t* Memory() const { return data_.data(); }

  // Whole-file transfers; failures raise EFOpenError / EFCreateError.
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path);
  void LoadFromStream(TStream& source);
  void SaveToStream(TStream& target);

 private:
  std::vector<std::uint8_t> data_;
  std::int64_t position_ = 0;
};

enum TFileMode : std::uint8_t { fmOpenRead, fmOpenWrite, fmOpenReadWrite, fmCreate };

// A file on disk. Opening fails with EFOpenError "Cannot open file \"%s\". %s"
// and creating with EFCreateError "Cannot create file \"%s\". %s", the second
// %s being the system's reason.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& path, TFileMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t size) override;
  // Flushes the file's data to the disk (fsync); false when that fails.
  bool Flush();
  const std::string& FileName() const { return path_; }
  // The open file's descriptor, for reads at given offsets.
  int Handle() const { return fd_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace plat
