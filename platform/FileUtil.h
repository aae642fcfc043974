#pragma once

#include <cstddef>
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

// The part after the last "/" and before it.
std::string ExtractFileName(const std::string& path);
std::string ExtractFilePath(const std::string& path);  // with the trailing "/"
// The path with its extension (from the last "." of the file name) replaced.
std::string ChangeFileExt(const std::string& path, const std::string& ext);
// The path with a "/" at the end unless it is empty or has one.
std::string IncludeTrailingPathDelimiter(const std::string& path);

}  // namespace plat
