// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

bool FileExists(const std::string& path);

// Copies source over target (replacing it); false with the reason in
// `message` when it cannot.
bool CopyFileOver(const std::string& source, const std::string& target, std::string& message);

// Writes `size` bytes to `path` so that the old file is never half replaced:
// the bytes go to a temporary file beside it, are flushed, and the temporary
// is renamed over the target, which keeps the target's permissions. False
// with the reason in `message`.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                         std::string& message);

// A file written in pieces that replaces `path` whole or not at all, as
// WriteFileAtomically does: the pieces go to a temporary beside the target,
// and Commit flushes the temporary, renames it over the target (which keeps
// the target's permissions) and syncs the directory. Without a commit the
// temporary is removed and the target is left as it was. A failed write is
// kept and reported by Commit, so a writer need not check each piece; later
// writes are then dropped.
class TReplacementFile {
 public:
  TReplacementFile() = default;
  ~TReplacementFile() { Discard(); }
  TReplacementFile(const TReplacementFile&) = delete;
  TReplacementFile& operator=(const TReplacementFile&) = delete;

  // Makes the temporary. False with "Cannot create file \"%s\". %s" (the
  // reason of the system) when it cannot. A new target gets
  // `new_file_mode` as its permissions (0: the umask decides); one that
  // exists keeps its own.
  bool Open(const std::string& path, std::string& message, unsigned new_file_mode = 0);
  // Appends the bytes. With `start_writeback` the system is asked to start
  // putting them on the disk now, so that the flush at the commit has less
  // left to wait for.
  void Write(const void* data, std::size_t size, bool start_writeback = false);
  // Writes over bytes already written, at `offset` from the start.
  void WriteAt(std::int64_t offset, const void* data, std::size_t size);
  // False once a write has failed.
  bool Good() const { return error_ == 0; }
  // Flushes, renames over the target and syncs the directory. False with
  // "Cannot write file \"%s\". %s" when a write or the flush failed and
  // "Cannot create file \"%s\". %s" when the rename did; the target is then
  // left as it was.
  bool Commit(std::string& message);
  // Removes the temporary; the target stays as it was.
  void Discard();

 private:
  std::string path_;
  std::string target_;
  std::string temp_path_;
  int fd_ = -1;
  int error_ = 0;
  std::int64_t written_ = 0;
};

// The part after the last "/" and before it.
std::string ExtractFileName(const std::string& path);
std::string ExtractFilePath(const std::string& path);  // with the trailing "/"
// The path with its extension (from the last "." of the file name) replaced.
std::string ChangeFileExt(const std::string& path, const std::string& ext);
// The path with a "/" at the end unless it is empty or has one.
std::string IncludeTrailingPathDelimiter(const std::string& path);

}  // namespace plat
