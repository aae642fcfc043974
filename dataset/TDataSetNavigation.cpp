// SPDX-License-Identifier: MIT
// The window of record buffers and the moves through it.
#include <algorithm>

#include "dataset/TDataSet.h"
#include "dataset/TDataSource.h"

namespace ds {

TRecordBuffer TDataSet::ActiveBuffer() const {
  return buffers_.empty() ? nullptr : buffers_[static_cast<std::size_t>(active_record_)];
}

TRecordBuffer TDataSet::TempBuffer() const {
  return buffers_.empty() ? nullptr : buffers_[static_cast<std::size_t>(window_count_)];
}

void TDataSet::SetBufListSize(int count) {
  const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) + 1 : 0;
  buffers_.reserve(wanted);
  while (buffers_.size() < wanted) buffers_.push_back(AllocRecordBuffer());
  while (buffers_.size() > wanted) {
    FreeRecordBuffer(buffers_.back());
    buffers_.pop_back();
  }
}

void TDataSet::NotifyLinksOfBufferShift(int delta) {
  if (delta == 0) return;
  for (TDataSource* source : data_sources_) {
    for (TDataLink* link : source->links_) {
      if (link->active_) link->first_record_ = std::max(0, link->first_record_ + delta);
    }
  }
}

void TDataSet::SetBufferCount(int count) {
  if (buffer_count_ == count) return;
  if (buffer_count_ > count && window_count_ > 0) {
    // Keep the slots from the first one a link shows, so that the active
    // record stays in the smaller window.
    int delta = active_record_;
    for (TDataSource* source : data_sources_) {
      for (TDataLink* link : source->links_) {
        if (link->active_ && link->first_record_ < delta) delta = link->first_record_;
      }
    }
    delta = std::max(delta, active_record_ - count + 1);
    std::rotate(buffers_.begin(), buffers_.begin() + delta, buffers_.end());
    active_record_ -= delta;
    if (current_record_ >= 0) current_record_ -= delta;
    window_count_ = std::min(window_count_ - delta, count);
    if (current_record_ < 0 || current_record_ >= window_count_) current_record_ = -1;
    NotifyLinksOfBufferShift(-delta);
  }
  SetBufListSize(count);
  buffer_count_ = count;
  if (current_record_ >= count) current_record_ = -1;
  GetNextRecords();
  if (window_count_ < buffer_count_) NotifyLinksOfBufferShift(GetPriorRecords());
  // A link that kept its offset in a window that shrank to its own size
  // would show a row fewer than it could; one whose rows change is told.
  // By index: a handler may attach or detach a link.
  for (std::size_t s = 0; s < data_sources_.size(); ++s) {
    const std::vector<TDataLink*>& links = data_sources_[s]->links_;
    for (std::size_t i = 0; i < links.size(); ++i) {
      TDataLink* link = links[i];
      if (!link->active_) continue;
      const int first = link->first_record_;
      link->UpdateRange();
      if (link->first_record_ != first && disable_count_ == 0) link->DataSetChanged();
    }
  }
}

void TDataSet::UpdateBufferCount() {
  if (!cursor_open_) return;
  int wanted = 1;
  for (TDataSource* source : data_sources_) {
    for (TDataLink* link : source->links_) wanted = std::max(wanted, link->buffer_count_);
  }
  SetBufferCount(wanted);
}

void TDataSet::ClearBuffers() {
  window_count_ = 0;
  active_record_ = 0;
  current_record_ = -1;
  bof_ = true;
  eof_ = true;
}

void TDataSet::ActivateBuffers() {
  window_count_ = 1;
  active_record_ = 0;
  current_record_ = 0;
  bof_ = false;
  eof_ = false;
}

void TDataSet::MoveBuffer(int from, int to) {
  if (from == to) return;
  auto first = buffers_.begin();
  if (from < to)
    std::rotate(first + from, first + from + 1, first + to + 1);
  else
    std::rotate(first + to, first + from, first + from + 1);
}

void TDataSet::SetCurrentRecord(int index) {
  if (current_record_ == index) return;
  TRecordBuffer buffer = buffers_[static_cast<std::size_t>(index)];
  switch (GetBookmarkFlag(buffer)) {
    case bfCurrent:
    case bfInserted:
      InternalSetToRecord(buffer);
      break;
    case bfBOF:
      InternalFirst();
      break;
    case bfEOF:
      InternalLast();
      break;
  }
  current_record_ = index;
}

void TDataSet::UpdateCursorPos() {
  if (window_count_ > 0) SetCurrentRecord(active_record_);
}

bool TDataSet::GetNextRecord() {
  TGetMode mode = gmNext;
  if (window_count_ > 0) {
    SetCurrentRecord(window_count_ - 1);
    // A new record in the last slot put the cursor on the record it stands
    // before, which is the next one to show, not the one after it.
    if (state_ == dsInsert && current_record_ == active_record_) {
      const TBookmarkFlag flag = GetBookmarkFlag(ActiveBuffer());
      if (flag == bfCurrent || flag == bfInserted) mode = gmCurrent;
    }
  }
  TGetResult result;
  try {
    result = GetRecord(buffers_[static_cast<std::size_t>(window_count_)], mode, true);
  } catch (...) {
    CursorPosChanged();
    throw;
  }
  if (result != grOK) {
    CursorPosChanged();
    return false;
  }
  if (window_count_ == 0)
    ActivateBuffers();
  else if (window_count_ < buffer_count_)
    ++window_count_;
  else
    MoveBuffer(0, window_count_);
  current_record_ = window_count_ - 1;
  return true;
}

bool TDataSet::GetPriorRecord() {
  if (window_count_ > 0) SetCurrentRecord(0);
  TGetResult result;
  try {
    result = GetRecord(buffers_[static_cast<std::size_t>(window_count_)], gmPrior, true);
  } catch (...) {
    CursorPosChanged();
    throw;
  }
  if (result != grOK) {
    CursorPosChanged();
    return false;
  }
  if (window_count_ == 0) {
    ActivateBuffers();
  } else {
    MoveBuffer(window_count_, 0);
    if (window_count_ < buffer_count_) {
      ++window_count_;
      ++active_record_;
    }
  }
  current_record_ = 0;
  return true;
}

int TDataSet::GetNextRecords() {
  int count = 0;
  while (window_count_ < buffer_count_ && GetNextRecord()) ++count;
  return count;
}

int TDataSet::GetPriorRecords() {
  int count = 0;
  while (window_count_ < buffer_count_ && GetPriorRecord()) ++count;
  return count;
}

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalFirst();
    GetNextRecords();
  } catch (...) {
    bof_ = true;
    DataEvent(deDataSetChange);
    throw;
  }
  bof_ = true;
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalLast();
    GetPriorRecords();
  } catch (...) {
    eof_ = true;
    DataEvent(deDataSetChange);
    throw;
  }
  eof_ = true;
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int moved = 0;
  DoBeforeScroll();
  if (!((distance > 0 && !eof_) || (distance < 0 && !bof_))) return 0;
  bof_ = false;
  eof_ = false;
  const int old_count = window_count_;
  // How far the records moved in the slots: -1 each time the window drops
  // its first record to read one at its end.
  int shift = 0;
  auto notify = [&] {
    if (window_count_ != old_count)
      DataEvent(deDataSetChange);
    else
      DataEvent(deDataSetScroll, shift);
  };
  try {
    while (distance > 0) {
      if (active_record_ < window_count_ - 1) {
        ++active_record_;
      } else {
        const int before = window_count_;
        if (!GetNextRecord()) {
          eof_ = true;
          break;
        }
        if (before == 0) {
          // The first record read: ActivateBuffers made it the active one.
        } else if (window_count_ > before) {
          ++active_record_;
        } else {
          --shift;
        }
      }
      --distance;
      ++moved;
    }
    while (distance < 0) {
      if (active_record_ > 0) {
        --active_record_;
      } else {
        const int before = window_count_;
        if (!GetPriorRecord()) {
          bof_ = true;
          break;
        }
        if (before == 0) {
        } else if (window_count_ > before) {
          // GetPriorRecord kept the active index on the old record.
          --active_record_;
        } else {
          ++shift;
        }
      }
      ++distance;
      --moved;
    }
  } catch (...) {
    notify();
    throw;
  }
  notify();
  DoAfterScroll();
  return moved;
}

void TDataSet::Resync(TResyncMode mode) {
  if (buffers_.empty()) return;
  TRecordBuffer spare = buffers_[static_cast<std::size_t>(window_count_)];
  if (mode.Contains(rmExact)) {
    CursorPosChanged();
    if (GetRecord(spare, gmCurrent, true) != grOK) DatabaseError("Record not found");
  } else if (GetRecord(spare, gmCurrent, false) != grOK &&
             GetRecord(spare, gmNext, false) != grOK && GetRecord(spare, gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange);
    return;
  }
  int count = mode.Contains(rmCenter) ? (buffer_count_ - 1) / 2 : active_record_;
  MoveBuffer(window_count_, 0);
  ActivateBuffers();
  try {
    while (count > 0 && GetPriorRecord()) --count;
    GetNextRecords();
    GetPriorRecords();
  } catch (...) {
    DataEvent(deDataSetChange);
    throw;
  }
  DataEvent(deDataSetChange);
}

// ---- Bookmarks

bool TDataSet::BookmarkAvailable() const {
  return (state_ == dsBrowse || state_ == dsEdit || state_ == dsInsert) && !IsEmpty() &&
         const_cast<TDataSet*>(this)->GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() const {
  if (!BookmarkAvailable()) return {};
  TBookmark bookmark(static_cast<std::size_t>(bookmark_size_));
  const_cast<TDataSet*>(this)->GetBookmarkData(ActiveBuffer(), bookmark.data());
  return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (bookmark.empty()) return;
  CheckBrowseMode();
  // A bookmark of another size would make the hooks read past its end.
  if (bookmark.size() != static_cast<std::size_t>(bookmark_size_))
    DatabaseError("Record not found");
  DoBeforeScroll();
  // A bookmark the dataset cannot find leaves its cursor where it stands,
  // and the re-read then shows that record: it must be the current one.
  UpdateCursorPos();
  InternalGotoBookmark(bookmark.data());
  Resync({rmExact, rmCenter});
  DoAfterScroll();
}

bool TDataSet::BookmarkValid(const TBookmark& /*bookmark*/) { return false; }

int TDataSet::CompareBookmarks(const TBookmark& /*b1*/, const TBookmark& /*b2*/) { return 0; }

}  // namespace ds
