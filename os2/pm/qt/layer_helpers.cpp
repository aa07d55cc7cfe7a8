// Window pictures and bitmaps for the layer's tools and tests.
#include <os2pm.h>
#include <thread_state.h>

#include <QApplication>
#include <QPixmap>

#include "qt_backend.h"

namespace {

// Fails when the window is unknown or has no native widget. The lambda fills `out` and `ok` by
// reference, so the call must not return before it has run.
bool Grab(HWND hwnd, QImage& out) {
  pm::WindowPtr w = pm::FindWindow(hwnd);
  if (!w || !w->native) return false;
  bool ok = false;
  pm::RunOnWindowThread(w, [&] {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Looked up only after the events have run, since a handler among them may have destroyed the
    // widget.
    if (QWidget* widget = pmqt::WidgetOf(hwnd)) {
      out = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
      ok = !out.isNull();
    }
  });
  return ok;
}

}  // namespace

namespace os2layer {

bool SaveWindowPng(HWND hwnd, const std::string& hostPath) {
  QImage image;
  return Grab(hwnd, image) && image.save(QString::fromStdString(hostPath), "PNG");
}

// On failure the outputs stay untouched. Pixels are 0xAARRGGBB, not premultiplied, top row first.
bool GrabWindowPixels(HWND hwnd, int& width, int& height, std::vector<uint32_t>& argb) {
  QImage image;
  if (!Grab(hwnd, image)) return false;
  width = image.width();
  height = image.height();
  argb.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    // Row y starts at y * width: at width 640, row 2 starts at element 1280.
    std::copy(row, row + width, argb.begin() + static_cast<ptrdiff_t>(y) * width);
  }
  return true;
}

// `argb` must hold width * height pixels, top row first, without padding between rows.
HBITMAP CreateBitmapFromPixels(int width, int height, const uint32_t* argb) {
  if (width <= 0 || height <= 0 || !argb) return 0;
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    std::copy(argb + static_cast<ptrdiff_t>(y) * width,
              argb + static_cast<ptrdiff_t>(y + 1) * width,
              reinterpret_cast<uint32_t*>(image.scanLine(y)));
  }
  return pmqt::AddBitmap(image);
}

void ProcessPendingEvents() {
  if (!QCoreApplication::instance()) return;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

}  // namespace os2layer
