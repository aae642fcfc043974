// SPDX-License-Identifier: MIT
#include "dbwidgets/TDBNavigator.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

#include "dataset/TDataSet.h"
#include "dataset/TDataSource.h"
#include "dbwidgets/Contrast.h"
#include "dbwidgets/Guard.h"
#include "platform/Messages.h"

namespace dbw {

// The navigator's view of its data source.
class TNavigatorDataLink : public ds::TDataLink {
 public:
  // The reference outlives the link, because the navigator owns the link through link_. The
  // constructor only stores it: the navigator is still being built at that point and has no
  // buttons yet.
  explicit TNavigatorDataLink(TDBNavigator& navigator) : navigator_(navigator) {}

 protected:
  // The three notifications share one full recomputation, so no button state is carried from one
  // event to the next and their order does not matter.
  void ActiveChanged() override { navigator_.UpdateButtons(); }
  void DataSetChanged() override { navigator_.UpdateButtons(); }
  void EditingChanged() override { navigator_.UpdateButtons(); }

 private:
  TDBNavigator& navigator_;
};

namespace {

// The texts of one button, found by using its TNavigateBtn value as the index.
struct TButtonInfo {
  const char* Name;
  const char* Hint;
  // What a screen reader says for the button, in the program's language.
  const char* Spoken;
};

// The rows must stand in the order of TNavigateBtn: nbDelete has the value 5 and reads
// kButtons[5]. Name is also the object name and the file name of the picture in the resources, so
// changing it changes both lookups.
constexpr TButtonInfo kButtons[kNavButtonCount] = {
    {"nbFirst", "First record", "Первая запись"},
    {"nbPrior", "Prior record", "Предыдущая запись"},
    {"nbNext", "Next record", "Следующая запись"},
    {"nbLast", "Last record", "Последняя запись"},
    {"nbInsert", "Insert record", "Вставить запись"},
    {"nbDelete", "Delete record", "Удалить запись"},
    {"nbEdit", "Edit record", "Изменить запись"},
    {"nbPost", "Post edit", "Сохранить изменения"},
    {"nbCancel", "Cancel edit", "Отменить изменения"},
    {"nbRefresh", "Refresh data", "Обновить данные"},
};

// The pictures are drawn on a grid of 12 units: shown at a whole multiple of
// that they stay sharp, and the vector form keeps them sharp on any screen.
constexpr int kGlyphGrid = 12;

// One button: its picture from the resources, a raised edge (or, when flat,
// an edge only under the mouse), sunk while pressed, and the picture
// embossed in grey when disabled.
class TNavButton : public QAbstractButton {
 public:
  TNavButton(TNavigateBtn kind, QWidget* parent)
      : QAbstractButton(parent),
        renderer_(QString(":/dbwidgets/%1.svg").arg(QLatin1String(kButtons[kind].Name))) {
    setObjectName(QLatin1String(kButtons[kind].Name));
    // The spoken names hold Cyrillic letters and need the UTF-8 conversion; the Latin-1 one used
    // for names and hints would garble them.
    setAccessibleName(QString::fromUtf8(kButtons[kind].Spoken));
    // Without focus, a click leaves the keyboard in the control where the user is working, such as
    // a grid with an open editor.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    // Holding one of these two down emits clicked again and again, and each signal runs a full
    // BtnClick.
    if (kind == nbPrior || kind == nbNext) setAutoRepeat(true);
  }

  void SetFlat(bool value) {
    flat_ = value;
    update();
  }

 protected:
  // Paints from back to front: face, edge, then picture. A flat button skips the face, so its
  // parent's background shows through.
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    const QPalette& pal = palette();
    const QRect box = rect();
    const bool sunken = isDown();
    if (!flat_) painter.fillRect(box, pal.color(QPalette::Button));
    if (sunken || !flat_ || (underMouse() && isEnabled())) {
      // Pressing swaps the light and dark sides, which makes the edge look sunk.
      const QColor top_left = pal.color(sunken ? QPalette::Dark : QPalette::Light);
      const QColor bottom_right = pal.color(sunken ? QPalette::Light : QPalette::Dark);
      painter.setPen(top_left);
      painter.drawLine(box.left(), box.top(), box.right() - 1, box.top());
      painter.drawLine(box.left(), box.top(), box.left(), box.bottom() - 1);
      // A raised button that is not flat gets a two-step lower right edge: Shadow outside here,
      // Dark one pixel further in below. Flat and sunken buttons have a single line.
      painter.setPen(flat_ || sunken ? bottom_right : pal.color(QPalette::Shadow));
      painter.drawLine(box.right(), box.top(), box.right(), box.bottom());
      painter.drawLine(box.left(), box.bottom(), box.right(), box.bottom());
      if (!flat_ && !sunken) {
        painter.setPen(pal.color(QPalette::Dark));
        painter.drawLine(box.right() - 1, box.top() + 1, box.right() - 1, box.bottom() - 1);
        painter.drawLine(box.left() + 1, box.bottom() - 1, box.right() - 1, box.bottom() - 1);
      }
    }

    // Keeps space for the edges. A button of 24 by 25 leaves min(20, 19) = 19, which the step
    // below rounds down to a picture of 12 placed at (6, 6). Under 12 the picture takes the room
    // as it is, and under 4 it is left out.
    const int room = std::min(box.width() - 4, box.height() - 6);
    if (room < 4) return;
    const int side = room >= kGlyphGrid ? room / kGlyphGrid * kGlyphGrid : room;
    QPoint origin((box.width() - side) / 2, (box.height() - side) / 2);
    if (sunken) origin += QPoint(1, 1);
    const QImage glyph = Glyph(side);
    if (isEnabled()) {
      // The pictures are drawn for light faces: on a dark one they are made
      // light enough to be seen.
      const QColor face = pal.color(flat_ ? QPalette::Window : QPalette::Button);
      painter.drawImage(QRect(origin, QSize(side, side)), VisibleOn(glyph, face));
    } else {
      // The classic disabled look: a light copy a pixel down and right
      // under a grey one.
      painter.drawImage(QRect(origin + QPoint(1, 1), QSize(side, side)),
                        Tinted(glyph, pal.color(QPalette::Light)));
      // The grey copy has to come second, so that the light one shows only as a rim at its lower
      // right.
      painter.drawImage(QRect(origin, QSize(side, side)), Tinted(glyph, pal.color(QPalette::Dark)));
    }
  }
  void enterEvent(QEnterEvent* event) override {
    QAbstractButton::enterEvent(event);
    update();
  }
  void leaveEvent(QEvent* event) override {
    QAbstractButton::leaveEvent(event);
    update();
  }

 private:
  // Renders the picture at the screen's real pixels and keeps it until that size changes: side 12
  // at a ratio of 1.5 gives 18 pixels. The empty cache has width 0, so the first call renders.
  QImage Glyph(int side) const {
    const qreal ratio = devicePixelRatioF();
    const int pixels = static_cast<int>(std::lround(side * ratio));
    if (cache_.width() != pixels) {
      cache_ = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
      // A new QImage has undefined contents, and the renderer paints only the shapes of the
      // picture.
      cache_.fill(Qt::transparent);
      QPainter painter(&cache_);
      renderer_.render(&painter, QRectF(0, 0, pixels, pixels));
      painter.end();
      // Set after painting on purpose: with the ratio already in place, the painter would scale
      // its coordinates and the 0 to pixels rectangle would overshoot the image.
      cache_.setDevicePixelRatio(ratio);
    }
    return cache_;
  }
  // Recolours pixel by pixel and keeps the result, as this runs at every repaint of an enabled
  // button. A new face colour or a newly rendered glyph, which has another cacheKey, makes it work
  // again.
  QImage VisibleOn(const QImage& glyph, const QColor& face) const {
    if (face == shown_face_ && glyph.cacheKey() == shown_from_) return shown_;
    // Without premultiplied alpha, a half-transparent edge pixel holds its true colour, so it can
    // be compared with the face and written back directly.
    QImage shown = glyph.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < shown.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
      for (int x = 0; x < shown.width(); ++x) {
        const QRgb pixel = line[x];
        if (qAlpha(pixel) == 0) continue;
        const QColor ink = ReadableOn(face, QColor::fromRgb(pixel), kGraphicContrast);
        // The old alpha is kept, so the smoothed edges of the picture stay smooth.
        line[x] = qRgba(ink.red(), ink.green(), ink.blue(), qAlpha(pixel));
      }
    }
    shown.setDevicePixelRatio(glyph.devicePixelRatio());
    shown_face_ = face;
    shown_from_ = glyph.cacheKey();
    shown_ = shown;
    return shown_;
  }
  // SourceIn puts the colour where the picture has ink, weighted by its alpha. Painting detaches
  // the copy, so the cached glyph keeps its own colours.
  static QImage Tinted(const QImage& glyph, const QColor& color) {
    QImage tinted = glyph;
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), glyph.size()), color);
    return tinted;
  }

  // Mutable, like the caches below, because the const drawing helpers render and fill them on
  // demand.
  mutable QSvgRenderer renderer_;
  mutable QImage cache_;
  // The picture as last shown on a face of the palette.
  mutable QImage shown_;
  // Starts as an invalid colour, so it matches no valid face before the first picture is made.
  mutable QColor shown_face_;
  mutable qint64 shown_from_ = 0;
  bool flat_ = false;
};

}  // namespace

// Relies on the enumerators running without gaps from 0 to nbRefresh.
TNavButtonSet TDBNavigator::AllButtons() {
  TNavButtonSet all;
  for (int i = 0; i < kNavButtonCount; ++i) all.Include(static_cast<TNavigateBtn>(i));
  return all;
}

// The loop must fill buttons_ before the three calls at the end, since they walk the whole array
// without checking for null. The buttons are children of the navigator, which deletes them.
TDBNavigator::TDBNavigator(QWidget* parent)
    : QWidget(parent), link_(std::make_unique<TNavigatorDataLink>(*this)), visible_(AllButtons()) {
  for (int i = 0; i < kNavButtonCount; ++i) {
    const auto kind = static_cast<TNavigateBtn>(i);
    auto* button = new TNavButton(kind, this);
    buttons_[static_cast<std::size_t>(i)] = button;
    connect(button, &QAbstractButton::clicked, this, [this, kind] { BtnClick(kind); });
  }
  UpdateHints();
  LayoutButtons();
  UpdateButtons();
}

// Detached in the destructor body, while link_ and the buttons still exist, so that a notification
// caused by detaching can still run UpdateButtons.
TDBNavigator::~TDBNavigator() { link_->SetDataSource(nullptr); }

ds::TDataSource* TDBNavigator::DataSource() const { return link_->DataSource(); }

void TDBNavigator::SetDataSource(ds::TDataSource* source) {
  link_->SetDataSource(source);
  // Called directly, so the buttons are right whether or not the change of source raised an event.
  UpdateButtons();
}

void TDBNavigator::SetVisibleButtons(TNavButtonSet buttons) {
  visible_ = buttons;
  LayoutButtons();
}

void TDBNavigator::SetFlat(bool value) {
  flat_ = value;
  // The cast holds because the constructor stores nothing but TNavButton objects in the array.
  for (QAbstractButton* button : buttons_) static_cast<TNavButton*>(button)->SetFlat(value);
}

void TDBNavigator::SetShowHint(bool value) {
  show_hint_ = value;
  UpdateHints();
}

QAbstractButton* TDBNavigator::Button(TNavigateBtn button) const {
  return buttons_[static_cast<std::size_t>(button)];
}

// Allows 24 pixels a button: ten visible ones ask for 240 by 25. With none visible, the width of
// one is still asked for.
QSize TDBNavigator::sizeHint() const {
  int count = 0;
  for (int i = 0; i < kNavButtonCount; ++i)
    count += visible_.Contains(static_cast<TNavigateBtn>(i));
  return {std::max(1, count) * 24, 25};
}

void TDBNavigator::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutButtons();
}

// Divides the width among the visible buttons without a gap at the right. With 245 pixels and ten
// buttons, width is 24 and extra is 5: five buttons of 25 and five of 24 fill 245. A hidden button
// does not advance x. With no visible buttons, the division is skipped.
void TDBNavigator::LayoutButtons() {
  int count = 0;
  for (int i = 0; i < kNavButtonCount; ++i)
    count += visible_.Contains(static_cast<TNavigateBtn>(i));
  const int width = count > 0 ? this->width() / count : 0;
  // The pixels that do not divide evenly go one each to the first buttons.
  int extra = count > 0 ? this->width() - width * count : 0;
  int x = 0;
  for (int i = 0; i < kNavButtonCount; ++i) {
    QAbstractButton* button = buttons_[static_cast<std::size_t>(i)];
    if (!visible_.Contains(static_cast<TNavigateBtn>(i))) {
      button->hide();
      continue;
    }
    const int w = width + (extra > 0 ? 1 : 0);
    if (extra > 0) --extra;
    button->setGeometry(x, 0, w, height());
    button->show();
    x += w;
  }
}

// An empty tooltip shows nothing, so this is also how hints are switched off. The accessible names
// stay.
void TDBNavigator::UpdateHints() {
  for (int i = 0; i < kNavButtonCount; ++i)
    buttons_[static_cast<std::size_t>(i)]->setToolTip(
        show_hint_ ? QString::fromLatin1(kButtons[i].Hint) : QString());
}

void TDBNavigator::UpdateButtons() {
  ds::TDataSet* dataset = link_->DataSet();
  // Starts all false, so without an active dataset every button ends up disabled.
  std::array<bool, kNavButtonCount> enabled{};
  if (link_->Active() && dataset) {
    const bool editing = link_->Editing();
    const bool can_modify = dataset->CanModify() && !link_->ReadOnly();
    const bool empty = dataset->IsEmpty();
    // An empty dataset counts as standing at both ends, which disables all four moves.
    bool at_first = dataset->Bof() || empty;
    bool at_last = dataset->Eof() || empty;
    // The dataset learns that it stands at an end only when a move fails;
    // its record number tells it at once.
    try {
      // If either call throws, the answers from Bof and Eof stand.
      const int rec_no = dataset->RecNo();
      const int count = dataset->RecordCount();
      // A record number below 1 or a negative count tells nothing and is ignored. Otherwise record
      // 1 of 5 disables First and Prior, and record 5 of 5 disables Next and Last, even while Bof
      // and Eof are still false.
      if (rec_no >= 1 && count >= 0) {
        at_first = at_first || rec_no == 1;
        at_last = at_last || rec_no == count;
      }
    } catch (...) {
    }
    enabled[nbFirst] = enabled[nbPrior] = !at_first;
    enabled[nbNext] = enabled[nbLast] = !at_last;
    // Insert and refresh post (or give up) a pending edit first, as moving
    // does: they can run in every state.
    enabled[nbInsert] = can_modify;
    enabled[nbEdit] = can_modify && !editing;
    enabled[nbDelete] = can_modify && !empty;
    enabled[nbPost] = enabled[nbCancel] = editing;
    enabled[nbRefresh] = true;
  }
  for (int i = 0; i < kNavButtonCount; ++i)
    buttons_[static_cast<std::size_t>(i)]->setEnabled(enabled[static_cast<std::size_t>(i)]);
}

void TDBNavigator::BtnClick(TNavigateBtn button) {
  Guarded([&] {
    ds::TDataSet* dataset = link_->DataSet();
    // Checked again here because this method is public and can be called while the button is
    // disabled.
    if (!link_->Active() || !dataset) return;
    switch (button) {
      case nbFirst:
        dataset->First();
        break;
      case nbPrior:
        dataset->Prior();
        break;
      case nbNext:
        dataset->Next();
        break;
      case nbLast:
        dataset->Last();
        break;
      case nbInsert:
        dataset->Insert();
        break;
      case nbDelete:
        // Any answer but OK leaves the dataset alone. The return leaves only the lambda, so
        // UpdateButtons still runs.
        if (confirm_delete_ && plat::MessageDlg("Delete record?", plat::TMsgDlgType::Confirmation,
                                                plat::mbOK | plat::mbCancel) != plat::mbOK)
          return;
        dataset->Delete();
        break;
      case nbEdit:
        dataset->Edit();
        break;
      case nbPost:
        dataset->Post();
        break;
      case nbCancel:
        dataset->Cancel();
        break;
      case nbRefresh:
        dataset->Refresh();
        break;
    }
  });
  // A refused action may leave the dataset where no event tells of it.
  UpdateButtons();
}

}  // namespace dbw
