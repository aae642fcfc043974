// SPDX-License-Identifier: MIT
// The bars and edits under the default style and under a style of larger
// metrics: the layout's heights where they are enough, the style's where
// it needs more.
#include <QMenuBar>
#include <QProxyStyle>
#include <QStatusBar>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QToolBar>

#include "tests/app/FormFixture.h"

namespace vorn::testing {
namespace {

// Fusion with the larger frames and bars some desktop styles have.
class TLargeStyle : public QProxyStyle {
 public:
  TLargeStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    switch (metric) {
      case PM_DefaultFrameWidth:
        return 4;
      case PM_MenuBarVMargin:
        return 6;
      case PM_ToolBarItemMargin:
        return 5;
      default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuBarItem || type == CT_ToolButton) result.rheight() += 8;
    return result;
  }
};

int ContentsHeight(QLineEdit* edit) {
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.rect = edit->rect();
  option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
  return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).height();
}

using Styles = FormTest;

TEST_F(Styles, TheDefaultStyleKeepsTheLayoutsHeights) {
  WriteDefaultGrades();
  EXPECT_EQ(Form().menuBar()->height(), 20);
  EXPECT_EQ(Find("ToolBar1")->height(), 29);
  EXPECT_EQ(Find("StatusBar1")->height(), 19);
  for (QLineEdit* edit : Form().findChildren<QLineEdit*>()) {
    if (edit->objectName().startsWith("Edit")) {
      EXPECT_EQ(edit->height(), 19);
    }
  }
  EXPECT_EQ(Form().size(), QSize(219, 391));
}

TEST_F(Styles, ALargerStyleGetsTheHeightsItNeeds) {
  WriteDefaultGrades();
  QApplication::setStyle(new TLargeStyle);
  Form();
  const int menu = Form().menuBar()->sizeHint().height();
  auto* bar = Find<QToolBar>("ToolBar1");
  const int tools = bar->widgetForAction(bar->actions().first())->sizeHint().height() +
                    2 * bar->style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, bar);
  const int status = Find("StatusBar1")->sizeHint().height();
  ASSERT_GT(menu, 20);
  ASSERT_GT(tools, 29);
  EXPECT_EQ(Form().menuBar()->height(), menu);
  EXPECT_EQ(Find("ToolBar1")->height(), tools);
  EXPECT_EQ(Find("StatusBar1")->height(), std::max(19, status));
  // The window grows by what the bars took, and the working panel keeps
  // the room its controls need.
  EXPECT_EQ(Form().height(), 391 + (menu - 20) + (tools - 29) + (std::max(19, status) - 19));
  EXPECT_GE(Find("Panel4")->height(), 288 + 22);
  for (QLineEdit* edit : Form().findChildren<QLineEdit*>()) {
    if (!edit->objectName().startsWith("Edit")) continue;
    EXPECT_GT(edit->height(), 19) << edit->objectName().toStdString();
    EXPECT_GE(ContentsHeight(edit), edit->fontMetrics().height() + 2)
        << edit->objectName().toStdString();
  }
  form_.reset();
  QApplication::setStyle(QStyleFactory::create("Fusion"));
}

}  // namespace
}  // namespace vorn::testing
