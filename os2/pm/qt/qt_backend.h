// The Qt6 backend: shared declarations of its parts.
#pragma once

#include <backend.h>
#include <window.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace pmqt {

// The picture of a window that drawing outside WM_PAINT (also from other
// threads) goes into; the widget shows it until the window next repaints.
struct Backing {
  std::mutex m;
  QImage image;
  QColor background;
};

std::shared_ptr<Backing> BackingOf(HWND hwnd);  // nullptr for windows without one
void AttachBacking(HWND hwnd, std::shared_ptr<Backing> backing);
void DetachBacking(HWND hwnd);

// Asks the PM thread to show the backing of the window again (any thread):
// the part given, or all of it.
void ScheduleUpdate(HWND hwnd, std::optional<QRect> part = std::nullopt);

QWidget* WidgetOf(HWND hwnd);  // PM thread only
HWND HwndOf(const QWidget* widget);

// Geometry: PM rectangles (origin bottom left) to Qt rectangles (origin top
// left) in a window of the given height.
QRect ToQt(const RECTL& r, int height);
QPoint ToQt(const POINTL& p, int height);

// Presentation parameters as the toolkit sees them; the nearest window
// (itself, then its parents) that has one decides.
QFont FontFor(HWND hwnd);
bool ColorFor(HWND hwnd, ULONG rgbId, ULONG indexId, QColor& color);
QFont ParseFontName(const std::string& nameSize);  // "9.WarpSans", "10.Helv.Bold"
QColor ColorFromIndex(LONG index, bool background = false);
QColor ColorFromRgb(LONG rgb);

// A control class of the backend: its window procedure and a factory of
// its widget. The controls of later work register themselves the same way.
using ControlFactory = std::function<QWidget*(pm::Window& w, QWidget* parent, PVOID ctlData)>;
void RegisterControl(const std::string& className, PFNWP proc, ULONG cbWindowData,
                     ControlFactory factory);
const ControlFactory* FindControlFactory(const std::string& className);
void RegisterBuiltinControls();

// Top-level windows kept on screen. FitOnScreen: the client rectangle moved
// so that it and its frame lie in the screen's available area, the top left
// first where it is larger; a resizable one larger than the area takes its
// size. KeepOnScreen fits a
// window's client rectangle on the screen meant for it; false when it fits
// already. SettleOnScreen applies that to a window shown and tells the core.
QRect FitOnScreen(const QRect& client, const QMargins& frame, const QRect& avail,
                  bool resizable);
bool KeepOnScreen(HWND hwnd, QRect& client);
void SettleOnScreen(HWND hwnd);

// Shows the record's text on a control's widget.
void ApplyControlText(pm::Window& w, QWidget* widget);

// OS/2 mnemonic "~" to Qt's "&".
QString MnemonicText(const std::string& text);

// Creates the PM window's widget (generic or a control) under its parent's.
QWidget* CreateWidget(pm::Window& w, PVOID ctlData);
void PlaceWidget(HWND hwnd);  // applies the record's geometry to the widget

// A control widget whose text the record sets (entry fields, combo boxes,
// spin buttons): ApplyControlText hands the record's text to it.
class TextApplier {
 public:
  virtual ~TextApplier() = default;
  virtual void ApplyText(const std::string& text) = 0;
};

// Sends WM_CONTROL with a notification code to the control's owner.
void NotifyOwner(HWND control, USHORT code, MPARAM mp2 = nullptr);

// The control families, registered by RegisterBuiltinControls.
void RegisterListBox();
void RegisterEntryField();
void RegisterComboBox();
void RegisterSpinButton();
void RegisterScrollBar();
void RegisterNotebook();
void RegisterMenus();
void RegisterFileDialog();

// For tests and benchmarks: the rows a list box painted so far (owner-drawn
// rows through WM_DRAWITEM, others by the list itself).
uint64_t ListBoxRowsPainted(HWND listbox);
// The pop-up menu that WinPopupMenu shows for a menu window, nullptr when
// it is not showing.
QWidget* PopupMenuShown(HWND menu);

void StartApplication();
// F1 anywhere becomes a help request (help_key.cpp).
void InstallHelpKey();
// Alt+character and F10 in the program's windows reach them as keys.
void InstallKeyFilter();

// The picture of a pointer (for frame icons).
QPixmap PointerPixmap(HPOINTER hptr);

// Bitmaps: handles for images.
HBITMAP AddBitmap(QImage image);
std::shared_ptr<QImage> BitmapImage(HBITMAP hbm);

}  // namespace pmqt
