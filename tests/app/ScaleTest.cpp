// SPDX-License-Identifier: MIT
// The windows on screens of device pixel ratio 1, 1.5 and 2: the face and
// its size, every caption whole, the layout's size kept, and the glyphs
// drawn at the screen's density. The suite runs once per ratio
// (QT_SCALE_FACTOR, set by the test command).
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <cmath>

#include "app/ProgramFont.h"
#include "tests/app/FormFixture.h"

namespace vorn::testing {
namespace {

TEST(ScaleFont, BitmapFaceAtOneScalableFaceAbove) {
  const struct {
    qreal Ratio;
    const char* Family;
    int PixelSize;
  } cases[] = {
      {1.0, "MS Sans Serif", 13}, {1.5, "Liberation Sans", 11}, {2.0, "Liberation Sans", 11}};
  for (const auto& each : cases) {
    const QFont font = ProgramFontFor(each.Ratio);
    const QFontInfo drawn(font);
    EXPECT_EQ(drawn.family().toStdString(), each.Family) << each.Ratio;
    EXPECT_EQ(drawn.pixelSize(), each.PixelSize) << each.Ratio;
    EXPECT_EQ(font.pointSize(), 8) << each.Ratio;
  }
}

class ScaleWindow : public FormTest {
 protected:
  void SetUp() override {
    WriteDefaultGrades();
    QApplication::setFont(ProgramFont());
  }
  void TearDown() override { QApplication::setFont(previous_); }
  const QFont previous_ = QApplication::font();
};

TEST_F(ScaleWindow, TheFaceIsTheOneForTheScreensRatio) {
  const qreal ratio = qApp->devicePixelRatio();
  EXPECT_EQ(ProgramFont(), ProgramFontFor(ratio));
  EXPECT_EQ(Form().font(), ProgramFont());
  EXPECT_EQ(QFontInfo(Form().font()).family().toStdString(),
            ratio > 1 ? "Liberation Sans" : "MS Sans Serif");
}

// Captions whole, labels clear of the control beside them, and the window
// the size the layout gives it in device-independent pixels.
TEST_F(ScaleWindow, EveryCaptionIsWholeAndTheLayoutKeepsItsSize) {
  EXPECT_EQ(Form().size(), QSize(219, 391));
  for (QLabel* label : Form().findChildren<QLabel*>()) {
    const QFontMetricsF metrics(label->font());
    const std::string name = label->objectName().toStdString();
    EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width()) << name;
    EXPECT_LE(metrics.height(), label->height() + 2) << name;
    for (QWidget* sibling :
         label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (sibling == label || qobject_cast<QLabel*>(sibling) != nullptr) continue;
      EXPECT_FALSE(label->geometry().intersects(sibling->geometry()))
          << name << " over " << sibling->objectName().toStdString();
    }
  }
  for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4"}) {
    QToolButton* button = Button(name);
    EXPECT_LE(QFontMetricsF(button->font()).horizontalAdvance(button->text()) + 4, button->width())
        << name;
  }
  for (QGroupBox* group : Form().findChildren<QGroupBox*>())
    EXPECT_LE(QFontMetricsF(group->font()).horizontalAdvance(group->title()) + 16, group->width());
}

// The glyphs are as tall as the screen's density makes the face: a bitmap
// strike drawn at 2x would keep its 1x height.
TEST_F(ScaleWindow, GlyphsAreDrawnAtTheScreensDensity) {
  const qreal ratio = qApp->devicePixelRatio();
  auto* label = Find<QLabel>("Label1");
  const QImage shot = label->grab().toImage();
  ASSERT_EQ(shot.height(), static_cast<int>(std::lround(label->height() * ratio)));
  const QRgb background = shot.pixel(shot.width() - 1, shot.height() - 1);
  int top = shot.height();
  int bottom = -1;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      if (qGray(shot.pixel(x, y)) < qGray(background) - 96) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  ASSERT_GE(bottom, top);
  // "Марка стали": capitals and the descender-free letters, from the top of
  // "М" to the base line.
  const qreal cap_height = QFontMetricsF(label->font()).capHeight();
  EXPECT_GE(bottom - top + 1, 0.85 * cap_height * ratio) << "ratio " << ratio;
}

}  // namespace
}  // namespace vorn::testing
