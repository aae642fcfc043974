// SPDX-License-Identifier: MIT
// Saving the record store to a table file, with its backup copy and the
// sort on save.

#include <algorithm>
#include <filesystem>
#include <limits>
#include <vector>

#include "engine/IlvarConst.h"
#include "engine/IlvarFormat.h"
#include "engine/TIlvarCompare.h"
#include "engine/TIlvarCursor.h"
#include "engine/TIlvarImage.h"
#include "engine/TIlvarSortKeys.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"

namespace ilvar {

void TIlvarCursor::SortRecords(const std::string& key_field_names, bool case_insensitive) {
  TIlvarSortContext context;
  GetKeyDescriptors(*this, context.KeyFields, key_field_names);
  if (context.KeyFields.empty()) return;
  MarkChanged();
  context.CaseInsensitive = case_insensitive;
  // Deleted and purged records are not written and stay where they are;
  // only the live ones are ordered among their own places. Keeping them out
  // of the comparison also keeps it a consistent order, and the stable sort
  // stays within its range even where NaN values compare equal to all.
  std::vector<std::size_t> places;
  std::vector<TIlvarRecordHandle*> live;
  places.reserve(records_.size());
  live.reserve(records_.size());
  for (std::size_t i = 0; i < records_.size(); ++i) {
    TIlvarRecordHandle* handle = records_[i];
    if (handle->State == rsDeleted || handle->State == rsPurged) continue;
    places.push_back(i);
    live.push_back(handle);
  }
  SortHandles(live.data(), live.size(), context, nullptr);
  for (std::size_t i = 0; i < places.size(); ++i) {
    records_.Set(places[i], live[i]);
    live[i]->Place = static_cast<std::int32_t>(places[i]);
  }
}

namespace {

// The path a file name stands for, for telling whether two names are one
// file: absolute, with the links of its directories resolved.
std::string FullPath(const std::string& file_name) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::weakly_canonical(file_name, error);
  return error ? std::filesystem::absolute(file_name, error).lexically_normal().string()
               : full.string();
}

}  // namespace

void TIlvarCursor::SetLoadedFile(const std::string& path, const plat::TFileIdentity& identity) {
  loaded_file_ = path.empty() ? std::string() : FullPath(path);
  loaded_identity_ = identity;
}

bool TIlvarCursor::SaveToFile(const std::string& file_name, TIlvarSaveOptions options,
                              bool case_insensitive, const std::string& key_field_names,
                              std::string& message, bool overwrite_changed) {
  message.clear();
  save_found_file_changed_ = false;
  const bool onto_loaded = !loaded_file_.empty() && FullPath(file_name) == loaded_file_;
  const bool check_identity = onto_loaded && !overwrite_changed;
  // Told before anything is made, the backup copy included; the commit looks
  // again at the last moment.
  // A file removed since is no change to keep: nothing is lost by making it
  // anew.
  const plat::TFileIdentity now =
      check_identity ? plat::FileIdentityOf(file_name) : plat::TFileIdentity();
  if (check_identity && now.Exists() && !(now == loaded_identity_)) {
    save_found_file_changed_ = true;
    message = plat::Format("File \"%s\" has changed on disk since it was read", file_name.c_str());
    return false;
  }
  if (options.Contains(savAutoBackup) && plat::FileExists(file_name)) {
    // A backup that cannot be made does not stop the save.
    std::string ignored;
    plat::CopyFileOver(file_name, plat::ChangeFileExt(file_name, file::kBackupExtension), ignored);
  }
  if (options.Contains(savSortOnIndex)) SortRecords(key_field_names, case_insensitive);
  if (!CheckWritable(message)) return false;
  const auto committed = [&](plat::TReplacementFile& file) {
    if (check_identity) file.ExpectIdentity(loaded_identity_, true);
    const bool ok = file.Commit(message);
    save_found_file_changed_ = file.ChangedOnDisk();
    // A directory that could not be synced still has the new file in it.
    if (onto_loaded && file.Identity().Exists()) loaded_identity_ = file.Identity();
    return ok;
  };
  {
    // The image goes to a temporary file in pieces as it is made; the
    // temporary replaces the old file whole, or is removed.
    plat::TReplacementFile file;
    std::string open_message;
    if (file.Open(file_name, open_message)) {
      TIlvarImage image(file, Parallel.WriteBytes);
      AppendImage(image);
      if (image.Size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        message = plat::Format(kMsgTableTooLarge, static_cast<long long>(image.Size()));
        return false;
      }
      image.FinishFile();
      return committed(file);
    }
  }
  // A temporary that cannot be made now: the image is built whole first, as
  // a table too large for the file is refused before the file is touched.
  TIlvarImage image(ImageCapacity(EstimateSize(), DescriptorCount(), RecordSize()));
  AppendImage(image);
  if (image.Size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    message = plat::Format(kMsgTableTooLarge, static_cast<long long>(image.Size()));
    return false;
  }
  // The whole image is built before the file is touched, and it replaces the
  // old file whole or not at all.
  plat::TReplacementFile file;
  if (!file.Open(file_name, message)) return false;
  file.Write(image.Data(), image.Size());
  return committed(file);
}

}  // namespace ilvar
