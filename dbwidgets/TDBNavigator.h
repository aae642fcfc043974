// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "platform/SmallSet.h"

class QAbstractButton;

namespace ds {
class TDataSource;
}

namespace dbw {

class TNavigatorDataLink;

enum TNavigateBtn : std::uint8_t {
  nbFirst,
  nbPrior,
  nbNext,
  nbLast,
  nbInsert,
  nbDelete,
  nbEdit,
  nbPost,
  nbCancel,
  nbRefresh,
};
using TNavButtonSet = plat::TSmallSet<TNavigateBtn>;
constexpr int kNavButtonCount = nbRefresh + 1;

// A row of buttons that move through a data source's dataset and edit it:
// first, prior, next, last, insert, delete, edit, post, cancel, refresh. The
// visible ones share the width evenly. Each is enabled exactly when its
// action can run in the dataset's state and position; delete asks "Delete
// record?" (OK, Cancel) first. Errors go to the application's error report.
// Each button's object name is its enumerator's ("nbInsert").
class TDBNavigator : public QWidget {
  Q_OBJECT

 public:
  explicit TDBNavigator(QWidget* parent = nullptr);
  ~TDBNavigator() override;

  ds::TDataSource* DataSource() const;
  void SetDataSource(ds::TDataSource* source);

  TNavButtonSet VisibleButtons() const { return visible_; }
  void SetVisibleButtons(TNavButtonSet buttons);
  // Flat buttons show their edge only under the mouse.
  bool Flat() const { return flat_; }
  void SetFlat(bool value);
  // Tooltips naming each button's action.
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool value);
  bool ConfirmDelete() const { return confirm_delete_; }
  void SetConfirmDelete(bool value) { confirm_delete_ = value; }

  QAbstractButton* Button(TNavigateBtn button) const;
  // Runs a button's action as a click does (errors reported, not raised).
  void BtnClick(TNavigateBtn button);

  // Every button of the set.
  static TNavButtonSet AllButtons();

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TNavigatorDataLink;

  void UpdateButtons();
  void LayoutButtons();
  void UpdateHints();

  std::unique_ptr<TNavigatorDataLink> link_;
  std::array<QAbstractButton*, kNavButtonCount> buttons_{};
  TNavButtonSet visible_;
  bool flat_ = false;
  bool show_hint_ = true;
  bool confirm_delete_ = true;
};

}  // namespace dbw
