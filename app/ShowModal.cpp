// SPDX-License-Identifier: MIT
#include "app/ShowModal.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

namespace vorn {

namespace {

// Ends the loop when the window it watches is hidden or destroyed.
class THideWatcher : public QObject {
 public:
  explicit THideWatcher(QEventLoop& loop) : loop_(loop) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The event is only observed: it goes on to the base filter, which lets the window handle it
    // as usual.
    if (event->type() == QEvent::Hide) loop_.quit();
    return QObject::eventFilter(watched, event);
  }

 private:
  QEventLoop& loop_;
};

QAccessibleInterface* ModalWindowAccessible(const QString& class_name, QObject* object) {
  // For any other class the null lets Qt go on to its other factories.
  if (class_name != QLatin1String("vorn::TForm2") && class_name != QLatin1String("vorn::TForm3"))
    return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
}

}  // namespace

void UseDialogRoleForModalWindows() {
  static const bool installed = [] {
    QAccessible::installFactory(&ModalWindowAccessible);
    return true;
  }();
  (void)installed;
}

void ShowModal(QWidget* window) {
  if (window == nullptr) return;
  if (auto* dialog = qobject_cast<QDialog*>(window)) {
    dialog->exec();
    return;
  }
  const Qt::WindowModality previous = window->windowModality();
  // Set before show(), since Qt does not apply a new modality to a window already visible.
  window->setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  THideWatcher watcher(loop);
  // The window may be deleted while the loop runs; the pointer then turns null and the clean-up
  // below is skipped.
  QPointer<QWidget> guarded(window);
  window->installEventFilter(&watcher);
  QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
  window->show();
  // A quit() before exec() has no effect, so a window already hidden again during show() would
  // leave the loop waiting forever.
  if (window->isVisible()) loop.exec(QEventLoop::DialogExec);
  if (guarded) {
    guarded->removeEventFilter(&watcher);
    guarded->setWindowModality(previous);
  }
}

}  // namespace vorn
