// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;

namespace vorn {

// The program's help: Russian HTML compiled into the resources, shown in a
// browser beside its contents (one entry per topic) and its index (key words
// leading to topics, narrowed by typing).
class THelpWindow : public QWidget {
 public:
  explicit THelpWindow(QWidget* parent = nullptr);

  // Shows the topic with this anchor name.
  void ShowTopic(const QString& anchor);

  QTextBrowser* Browser() const { return browser_; }
  QTreeWidget* Contents() const { return contents_; }
  QListWidget* Index() const { return index_; }
  QLineEdit* IndexFilter() const { return index_filter_; }

 private:
  void FillContents(const QString& html);
  void FillIndex();
  void FilterIndex(const QString& text);

  QTabWidget* tabs_ = nullptr;
  QTreeWidget* contents_ = nullptr;
  QLineEdit* index_filter_ = nullptr;
  QListWidget* index_ = nullptr;
  QTextBrowser* browser_ = nullptr;
};

}  // namespace vorn
