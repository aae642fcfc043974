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

// What tells one version of a file from another: replacing the file, or
// writing to it, changes at least one of these.
struct TFileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::int64_t Size = -1;  // -1: no file
  std::int64_t ModifiedNs = 0;

  bool Exists() const { return Size >= 0; }
  bool operator==(const TFileIdentity& other) const {
    return Device == other.Device && Inode == other.Inode && Size == other.Size &&
           ModifiedNs == other.ModifiedNs;
  }
  bool operator!=(const TFileIdentity& other) const { return !(*this == other); }
};

// The identity of the file at `path`, a symbolic link followed; one with
// Exists() false when there is no such regular file (or it cannot be looked
// at).
TFileIdentity FileIdentityOf(const std::string& path);

// Bytes to write, one of several given to one call.
struct TFilePiece {
  const void* Data = nullptr;
  std::size_t Size = 0;
};

// A file written in pieces that replaces `path` whole or not at all, as
// WriteFileAtomically does. The pieces go to a temporary beside the target:
// one without a name where the file system allows it, so that a process
// that dies leaves nothing behind; otherwise a hidden one whose name carries
// the process number and which is locked while it is written, so that the
// next replacement in that directory removes it once its process is gone.
// Commit flushes the temporary, renames it over the target and syncs the
// directory. Without a commit the temporary is removed and the target is
// left as it was. A failed write is kept and reported by Commit, so a writer
// need not check each piece; later writes are then dropped.
//
// The new file keeps what was set on the old one: its permissions, its
// owner and group (as far as this process may set them), and a symbolic link
// stays a link whose target gets the new contents (a dangling link has its
// target created). Other hard links to the old file keep the old contents:
// writing through them in place would give up the replacement whole. The
// replaced file is let go of by a thread of its own when it is large: the
// system then frees its pages and blocks while the caller goes on.
class TReplacementFile {
 public:
  TReplacementFile() = default;
  ~TReplacementFile() { Discard(); }
  TReplacementFile(const TReplacementFile&) = delete;
  TReplacementFile& operator=(const TReplacementFile&) = delete;

  // Makes the temporary. False with "Cannot create file \"%s\". %s" (the
  // reason of the system) when it cannot, and so for a file this user may
  // not write ("Permission denied"), even where the directory would allow
  // the replacement; "Not a regular file" for a device, a pipe or a socket,
  // which are never replaced. A new target gets `new_file_mode` as its permissions
  // (0: the umask decides); one that exists keeps its own.
  bool Open(const std::string& path, std::string& message, unsigned new_file_mode = 0);
  // Called after Open: the commit replaces the target only while it is
  // still the file of this identity (no file at all when it does not exist),
  // or, with `or_missing`, while there is no file: a file changed since it
  // was read is not overwritten.
  void ExpectIdentity(const TFileIdentity& identity, bool or_missing = false);
  // Appends the bytes. With `start_writeback` the system is asked to start
  // putting them on the disk now, so that the flush at the commit has less
  // left to wait for.
  void Write(const void* data, std::size_t size, bool start_writeback = false);
  // Appends the pieces in their order, as one write where the system takes
  // them so.
  void WritePieces(const TFilePiece* pieces, std::size_t count, bool start_writeback = false);
  // Writes over bytes already written, at `offset` from the start.
  void WriteAt(std::int64_t offset, const void* data, std::size_t size);
  // False once a write has failed.
  bool Good() const { return error_ == 0; }
  // Flushes, renames over the target and syncs the directory. False with
  // "Cannot write file \"%s\". %s" when a write or the flush failed,
  // "Cannot rename the new file over \"%s\". %s" when the rename did, and
  // "File \"%s\" has changed on disk since it was read" when the target is
  // no longer the expected file (ChangedOnDisk() then tells so); the target
  // is left as it was. After the rename, a directory that cannot be synced
  // gives "Cannot sync the directory of \"%s\". %s" (except on a file system
  // that cannot sync directories): the target is replaced, but not yet
  // known to be kept on the disk.
  bool Commit(std::string& message);
  // Removes the temporary; the target stays as it was.
  void Discard();

  // The last commit failed because the target changed since it was read.
  bool ChangedOnDisk() const { return changed_on_disk_; }
  // After a commit that renamed: the identity of the new file.
  const TFileIdentity& Identity() const { return identity_; }

 private:
  bool LinkUnnamed(std::string& message);

  std::string path_;
  std::string target_;
  std::string temp_path_;  // empty while the temporary has no name
  int fd_ = -1;
  int error_ = 0;
  int slot_ = -1;  // of the temporary's name in the list removed on signals
  std::int64_t written_ = 0;
  bool unnamed_ = false;
  bool expect_identity_ = false;
  bool or_missing_ = false;
  bool changed_on_disk_ = false;
  TFileIdentity expected_;
  TFileIdentity identity_;
};

// Makes the command-line tools remove a named temporary of a replacement in
// progress when SIGINT, SIGTERM or SIGHUP ends them; a signal this process
// ignores stays ignored.
void RemoveTemporariesOnSignals();

// For tests: the system calls of a replacement that can be made to fail.
enum class TFileCall : std::uint8_t { UnnamedTemporary, Rename, DirectorySync };
// Every later call of that kind fails with `error` (0 lets them run again).
void SetFileCallFault(TFileCall call, int error);

// The part after the last "/" and before it.
std::string ExtractFileName(const std::string& path);
std::string ExtractFilePath(const std::string& path);  // with the trailing "/"
// The path with its extension (from the last "." of the file name) replaced.
std::string ChangeFileExt(const std::string& path, const std::string& ext);
// The path with a "/" at the end unless it is empty or has one.
std::string IncludeTrailingPathDelimiter(const std::string& path);

}  // namespace plat
