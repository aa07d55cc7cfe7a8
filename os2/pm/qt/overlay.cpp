/*
 * Lays a mouse-transparent child widget over a control and paints a shared picture there. The same
 * picture is registered under the control's handle, so drawing calls from other threads reach it,
 * and both sides take the backing's mutex.
 */
#include "overlay.h"

#include <QEvent>
#include <QPainter>

namespace pmqt {

namespace {

class Overlay : public QWidget {
 public:
  Overlay(std::shared_ptr<Backing> backing, QWidget* control)
      : QWidget(control), backing_(std::move(backing)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    control->installEventFilter(this);
    Fit();
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize) Fit();
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    std::lock_guard lock(backing_->m);
    p.drawImage(0, 0, backing_->image);
  }

 private:
  // Runs at construction and on each resize of the control. A new size discards what was drawn; an
  // empty control still gets a 1x1 picture, because Draw skips its operation on a null image.
  void Fit() {
    QWidget* control = parentWidget();
    setGeometry(control->rect());
    raise();
    std::lock_guard lock(backing_->m);
    QSize size = control->size().expandedTo(QSize(1, 1));
    if (backing_->image.size() == size) return;
    backing_->image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    backing_->image.fill(Qt::transparent);
  }

  std::shared_ptr<Backing> backing_;
};

}  // namespace

void AddOverlay(HWND hwnd, QWidget* control) {
  auto backing = std::make_shared<Backing>();
  backing->background = Qt::transparent;
  AttachBacking(hwnd, backing);
  new Overlay(backing, control);
}

void ClearOverlay(HWND hwnd) {
  auto backing = BackingOf(hwnd);
  if (!backing) return;
  std::lock_guard lock(backing->m);
  backing->image.fill(Qt::transparent);
}

}  // namespace pmqt
