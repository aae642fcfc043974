// SPDX-License-Identifier: MIT
// Saving the record store to a table file, with its backup copy and the
// sort on save.

#include <algorithm>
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

bool TIlvarCursor::SaveToFile(const std::string& file_name, TIlvarSaveOptions options,
                              bool case_insensitive, const std::string& key_field_names,
                              std::string& message) {
  message.clear();
  if (options.Contains(savAutoBackup) && plat::FileExists(file_name)) {
    // A backup that cannot be made does not stop the save.
    std::string ignored;
    plat::CopyFileOver(file_name, plat::ChangeFileExt(file_name, file::kBackupExtension), ignored);
  }
  if (options.Contains(savSortOnIndex)) SortRecords(key_field_names, case_insensitive);
  if (!CheckWritable(message)) return false;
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
      return file.Commit(message);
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
  return plat::WriteFileAtomically(file_name, image.Data(), image.Size(), message);
}

}  // namespace ilvar
