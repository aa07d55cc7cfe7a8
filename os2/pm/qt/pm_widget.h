// The widget of a window of a program's class (frames, clients, dialogs):
// it shows the window's backing picture and turns toolkit events into PM
// messages.
#pragma once

#include <QWidget>
#include <chrono>

#include "qt_backend.h"

namespace pmqt {

class PmWidget : public QWidget {
 public:
  PmWidget(HWND hwnd, QWidget* parent);

  HWND hwnd() const { return hwnd_; }
  const std::shared_ptr<Backing>& backing() const { return backing_; }
  void Invalidate() {
    needsPaint_ = true;
    update();
  }
  bool inPaint() const { return inPaint_; }
  // Gives the backing picture the size, keeping its content anchored at
  // the bottom left as PM coordinates are.
  void ResizeBacking(QSize size);
  // While the backend applies the record's geometry, resizes are not news.
  bool applying = false;
  bool flagsApplied = false;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void MouseMessage(QMouseEvent* e, ULONG base);
  void KeyMessage(QKeyEvent* e, bool up);

  HWND hwnd_;
  std::shared_ptr<Backing> backing_;
  bool needsPaint_ = true;
  bool inPaint_ = false;
  // Until then a window just shown is fitted on screen again as the window
  // manager frames it.
  std::chrono::steady_clock::time_point settleUntil_{};
};

// The WM_CHAR parameters of a key event; false when the key has no PM form.
bool KeyToChar(const QKeyEvent* e, bool up, MPARAM& mp1, MPARAM& mp2);
USHORT KeyboardFlags(Qt::KeyboardModifiers mods);

}  // namespace pmqt
