// SPDX-License-Identifier: MIT
#include "app/THelpWindow.h"

#include <QFile>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dbwidgets/Contrast.h"

namespace vorn {

namespace {

// Builds the help window from two embedded resources: an HTML page for the browser and a
// tab-separated word list for the index. The contents tree is parsed out of the same HTML the
// browser shows, so the two agree as long as the headings keep the form the parser expects. Tree
// and index items both carry a topic anchor under Qt::UserRole, and picking one hands that anchor
// to ShowTopic, which moves the browser. Both lists are filled once, in the constructor; typing in
// the filter afterwards only hides or shows index rows.
constexpr const char* kHelpPage = "qrc:/vorn/help/vorn.html";
constexpr const char* kIndexFile = ":/vorn/help/index.txt";

// A resource that cannot be opened reads as an empty string, which leaves the list built from it
// empty and raises no error.
QString ReadResource(const QString& name) {
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

}  // namespace

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("HelpWindow");
  setWindowTitle(QString::fromUtf8("VORN калькулятор — помощь"));
  resize(760, 520);

  tabs_ = new QTabWidget;
  contents_ = new QTreeWidget;
  contents_->setObjectName("HelpContents");
  contents_->setHeaderHidden(true);
  contents_->setRootIsDecorated(false);
  tabs_->addTab(contents_, QString::fromUtf8("Содержание"));

  auto* index_page = new QWidget;
  auto* index_layout = new QVBoxLayout(index_page);
  index_layout->setContentsMargins(4, 4, 4, 4);
  index_filter_ = new QLineEdit;
  index_filter_->setObjectName("HelpIndexFilter");
  index_filter_->setPlaceholderText(QString::fromUtf8("Слово для поиска"));
  index_ = new QListWidget;
  index_->setObjectName("HelpIndex");
  index_layout->addWidget(index_filter_);
  index_layout->addWidget(index_);
  tabs_->addTab(index_page, QString::fromUtf8("Указатель"));

  browser_ = new QTextBrowser;
  browser_->setObjectName("HelpBrowser");
  browser_->setOpenLinks(true);
  // The windows' bitmap face has no large sizes for the headings: the help
  // reads in a scalable one.
  browser_->setFont(QFont("Liberation Sans", 10));
  // The headings' blue, or one that reads on a dark theme's page.
  const QColor heading =
      dbw::ReadableOn(browser_->palette().color(QPalette::Base), QColor(0x1f, 0x44, 0x70));
  // Must come before setSource: a default style sheet affects only HTML loaded after it is set.
  browser_->document()->setDefaultStyleSheet(
      QString("h1, h2 { color: %1; } pre { margin-left: 16px; }").arg(heading.name()));
  browser_->setSource(QUrl(kHelpPage));

  auto* splitter = new QSplitter;
  splitter->addWidget(tabs_);
  splitter->addWidget(browser_);
  // Only the browser has a stretch factor, so it takes the extra width when the window grows.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({220, 540});
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(splitter);

  FillContents(ReadResource(":/vorn/help/vorn.html"));
  FillIndex();

  // Activation covers the keyboard, the click signal a single mouse click. Where one click raises
  // both, ShowTopic runs twice with the same anchor and ends on the same topic.
  connect(contents_, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { ShowTopic(item->data(0, Qt::UserRole).toString()); });
  connect(contents_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { ShowTopic(item->data(0, Qt::UserRole).toString()); });
  connect(index_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { ShowTopic(item->data(Qt::UserRole).toString()); });
  connect(index_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { ShowTopic(item->data(Qt::UserRole).toString()); });
  connect(index_filter_, &QLineEdit::textChanged, this, &THelpWindow::FilterIndex);
  connect(index_filter_, &QLineEdit::returnPressed, this, [this] {
    // Enter opens the first row the filter left visible; when every row is hidden, nothing
    // happens.
    for (int i = 0; i < index_->count(); ++i) {
      if (!index_->item(i)->isHidden()) {
        index_->setCurrentRow(i);
        ShowTopic(index_->item(i)->data(Qt::UserRole).toString());
        return;
      }
    }
  });
}

void THelpWindow::ShowTopic(const QString& anchor) {
  browser_->setSource(QUrl(QString::fromUtf8(kHelpPage) + "#" + anchor));
  browser_->scrollToAnchor(anchor);
}

// The contents are the page's topic headings, <h2 id="...">, in page order.
void THelpWindow::FillContents(const QString& html) {
  // The dot does not match a line break, so a heading split over two lines gets no entry. The lazy
  // group stops at the nearest closing tag: `<h2 id="a">One</h2>` gives the entry "One" with
  // anchor "a". Markup or entities inside a heading would show as written.
  static const QRegularExpression heading(R"re(<h2 id="([^"]+)">(.*?)</h2>)re");
  for (auto match = heading.globalMatch(html); match.hasNext();) {
    const QRegularExpressionMatch found = match.next();
    auto* item = new QTreeWidgetItem(contents_);
    item->setText(0, found.captured(2));
    item->setData(0, Qt::UserRole, found.captured(1));
  }
}

// One line per key word: the word, a tab, the anchor of its topic.
void THelpWindow::FillIndex() {
  const QStringList lines = ReadResource(kIndexFile).split('\n', Qt::SkipEmptyParts);
  for (const QString& line : lines) {
    const QStringList parts = line.split('\t');
    // Exactly one tab is required: "word, tab, anchor" gives two parts and is kept, while a line
    // with no tab or with two is skipped. Trimming the parts also drops a carriage return left by
    // splitting at the line feed.
    if (parts.size() != 2) continue;
    auto* item = new QListWidgetItem(parts[0].trimmed(), index_);
    item->setData(Qt::UserRole, parts[1].trimmed());
  }
  index_->sortItems();
}

void THelpWindow::FilterIndex(const QString& text) {
  for (int i = 0; i < index_->count(); ++i) {
    QListWidgetItem* item = index_->item(i);
    // Matches from the start of the word, ignoring case. Empty or blank text trims to nothing,
    // which every word starts with, so clearing the filter brings all rows back.
    item->setHidden(!item->text().startsWith(text.trimmed(), Qt::CaseInsensitive));
  }
}

}  // namespace vorn
