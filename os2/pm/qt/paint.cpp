// Presentation spaces and drawing: every window with a backing picture can
// be drawn on from any thread, inside WM_PAINT or outside it; the widget
// shows the picture, and the drawing stays until the window repaints.
#include <os2layer.h>
#include <templates.h>
#include <thread_state.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <map>

#include "pm_widget.h"
#include "qt_backend.h"

namespace pmqt {

namespace {

// The state behind one HPS. It shares ownership of the backing picture, so drawing stays valid
// when the window detaches its picture in the meantime.
struct PresSpace {
  HWND hwnd = 0;
  std::shared_ptr<Backing> backing;
  QColor color = Qt::black;
  QColor backColor = Qt::white;
  LONG mix = FM_OVERPAINT;
  LONG backMix = BM_LEAVEALONE;
  bool rgbMode = false;
  POINTL pos{0, 0};
  QFont font;
  bool paint = false;  // from WinBeginPaint
  QRect clip;          // the update area during WM_PAINT
};

// One mutex guards the three maps and both counters. It is not recursive: code that holds it must
// not call Ps, BackingOf or other functions here that lock it again.
struct Registry {
  std::mutex m;
  std::map<HWND, std::shared_ptr<Backing>> backings;
  std::map<HPS, std::shared_ptr<PresSpace>> spaces;
  HPS nextPs = 0x40001;
  std::map<HBITMAP, std::shared_ptr<QImage>> bitmaps;
  HBITMAP nextBitmap = 0x50001;
};

Registry& Reg() {
  // Allocated once and not deleted, so the registry remains usable while static objects are being
  // destroyed.
  static Registry* r = new Registry;
  return *r;
}

// Hands out a shared reference rather than a pointer into the map: a space released by another
// thread lives on until the caller is done. An unknown handle gives null.
std::shared_ptr<PresSpace> Ps(HPS hps) {
  std::lock_guard lock(Reg().m);
  auto it = Reg().spaces.find(hps);
  return it == Reg().spaces.end() ? nullptr : it->second;
}

// Turns a PM color value into a real color. In RGB mode only values from 0 up are read as RGB;
// negative ones still go through the CLR_DEFAULT test and the index lookup.
QColor Resolve(const PresSpace& ps, LONG c, bool background) {
  if (ps.rgbMode && c >= 0) return ColorFromRgb(c);
  if (c == CLR_DEFAULT) return background ? ps.backColor : ps.color;
  return ColorFromIndex(c, background);
}

// Drawing outside a paint shows only where it drew: a picture that moves on
// a dialog (the search animation) must not repaint the dialog's controls.
void Finish(const PresSpace& ps, const QRect& touched) {
  // During a paint nothing is scheduled here, since WinEndPaint asks for one update of the whole
  // widget.
  if (!ps.paint && !touched.isEmpty()) ScheduleUpdate(ps.hwnd, touched);
}

// Runs a drawing operation on the window's picture with the PS's settings.
// The operation returns the part of the picture it may have changed.
template <class F>
bool Draw(HPS hps, F&& f) {
  // The registry's lock is already free again when the backing's lock is taken, so a long drawing
  // operation holds up only users of the same picture.
  auto ps = Ps(hps);
  if (!ps || !ps->backing) return false;
  QRect touched;
  {
    std::lock_guard lock(ps->backing->m);
    QImage& img = ps->backing->image;
    // A picture without pixels counts as success: there is nothing to draw on, but the handle is
    // good.
    if (img.isNull()) return true;
    QPainter p(&img);
    if (ps->paint && !ps->clip.isNull()) p.setClipRect(ps->clip);
    if (ps->mix == FM_INVERT || ps->mix == FM_XOR) {
      p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    }
    p.setFont(ps->font);
    if (ps->mix != FM_LEAVEALONE) {
      // Two pixels around it for pens and the overhang of glyphs.
      constexpr int kMargin = 2;
      // The operation gets the picture's height to flip PM's upward y into picture rows. A
      // returned area spanning columns 10 to 20 is widened to 8 to 22, then cut to the picture.
      QRect r = f(p, *ps, img.height()).adjusted(-kMargin, -kMargin, kMargin, kMargin);
      touched = r & img.rect();
    }
  }
  // Comes after the block above, so the painter has ended and the picture's lock is released
  // before the update is scheduled.
  Finish(*ps, touched);
  return true;
}

// Creates a space for a window that has a backing picture, or returns 0. Font and foreground color
// are read from the window once, here; a later change to the window's settings does not reach a
// space already handed out.
HPS NewPs(HWND hwnd, bool paint) {
  auto backing = BackingOf(hwnd);
  if (!backing) return 0;
  auto ps = std::make_shared<PresSpace>();
  ps->hwnd = hwnd;
  ps->backing = backing;
  ps->paint = paint;
  ps->font = FontFor(hwnd);
  QColor fg;
  if (ColorFor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, fg)) ps->color = fg;
  // Locked only now because BackingOf above takes the same mutex.
  std::lock_guard lock(Reg().m);
  HPS h = Reg().nextPs++;
  Reg().spaces[h] = ps;
  return h;
}

}  // namespace

std::shared_ptr<Backing> BackingOf(HWND hwnd) {
  std::lock_guard lock(Reg().m);
  auto it = Reg().backings.find(hwnd);
  return it == Reg().backings.end() ? nullptr : it->second;
}

// Replaces any picture registered for the window. Spaces created earlier keep drawing on the
// picture they were given.
void AttachBacking(HWND hwnd, std::shared_ptr<Backing> backing) {
  std::lock_guard lock(Reg().m);
  Reg().backings[hwnd] = std::move(backing);
}

void DetachBacking(HWND hwnd) {
  std::lock_guard lock(Reg().m);
  Reg().backings.erase(hwnd);
}

void ScheduleUpdate(HWND hwnd, std::optional<QRect> part) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  // Queued to the application's thread, because widgets may be touched only there while drawing
  // may come from any thread. The handle travels instead of a widget pointer and is looked up on
  // arrival, so a window gone by then is simply skipped.
  QMetaObject::invokeMethod(
      app,
      [hwnd, part] {
        QWidget* w = WidgetOf(hwnd);
        if (!w) return;
        // Only a window's own picture has the widget's coordinates; a
        // control with a picture of its own (a list's rows) shows it whole.
        if (part && dynamic_cast<PmWidget*>(w))
          w->update(*part);
        else
          w->update();
      },
      Qt::QueuedConnection);
}

// Stores the image in one fixed format under a fresh handle; a null image gets no handle and
// returns 0.
HBITMAP AddBitmap(QImage image) {
  if (image.isNull()) return 0;
  std::lock_guard lock(Reg().m);
  HBITMAP h = Reg().nextBitmap++;
  Reg().bitmaps[h] = std::make_shared<QImage>(image.convertToFormat(QImage::Format_ARGB32));
  return h;
}

// The returned reference keeps the image alive for a drawing in progress even if GpiDeleteBitmap
// removes the handle meanwhile.
std::shared_ptr<QImage> BitmapImage(HBITMAP hbm) {
  std::lock_guard lock(Reg().m);
  auto it = Reg().bitmaps.find(hbm);
  return it == Reg().bitmaps.end() ? nullptr : it->second;
}

}  // namespace pmqt

using namespace pmqt;

extern "C" {

HPS WinGetPS(HWND hwnd) {
  os2layer::CheckPoint();
  return NewPs(hwnd, false);
}

BOOL WinReleasePS(HPS hps) {
  // Declared outside the locked block so that, if this is the last reference, the space is
  // destroyed after the registry's mutex is released.
  std::shared_ptr<PresSpace> ps;
  {
    std::lock_guard lock(Reg().m);
    auto it = Reg().spaces.find(hps);
    if (it == Reg().spaces.end()) return FALSE;
    ps = it->second;
    Reg().spaces.erase(it);
  }
  return TRUE;
}

// Uses the caller's space or makes a new one; either way it is marked as painting, which holds
// back the partial updates of Finish. The rectangle reported is the whole window, so the program
// is asked to redraw all of it.
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint) {
  HPS h = hps ? hps : NewPs(hwnd, true);
  auto ps = Ps(h);
  if (!ps) return 0;
  RECTL all{};
  WinQueryWindowRect(hwnd, &all);
  if (prclPaint) *prclPaint = all;
  if (hps) ps->paint = true;
  return h;
}

BOOL WinEndPaint(HPS hps) {
  auto ps = Ps(hps);
  if (!ps) return FALSE;
  HWND hwnd = ps->hwnd;
  // Shows everything drawn since WinBeginPaint in one update, making up for those Finish withheld.
  ScheduleUpdate(hwnd);
  return WinReleasePS(hps);
}

BOOL GpiSetColor(HPS hps, LONG lColor) {
  auto ps = Ps(hps);
  if (!ps) return FALSE;
  // Resolved at once and stored as a color, so a later switch between index and RGB mode does not
  // change it.
  ps->color = Resolve(*ps, lColor, false);
  return TRUE;
}

LONG GpiQueryColor(HPS hps) {
  auto ps = Ps(hps);
  // Reports the resolved RGB value, not the index that was set: pure red comes back as 0xFF0000.
  // The mask drops the alpha byte.
  return ps ? static_cast<LONG>(ps->color.rgb() & 0xFFFFFF) : GPI_ALTERROR;
}

BOOL GpiSetBackColor(HPS hps, LONG lColor) {
  auto ps = Ps(hps);
  if (!ps) return FALSE;
  ps->backColor = Resolve(*ps, lColor, true);
  return TRUE;
}

BOOL GpiSetMix(HPS hps, LONG lMixMode) {
  auto ps = Ps(hps);
  if (!ps) return FALSE;
  // The default is stored as the mode it stands for, so that drawing code compares concrete modes
  // only.
  ps->mix = lMixMode == FM_DEFAULT ? FM_OVERPAINT : lMixMode;
  return TRUE;
}

BOOL GpiSetBackMix(HPS hps, LONG lMixMode) {
  auto ps = Ps(hps);
  if (!ps) return FALSE;
  ps->backMix = lMixMode;
  return TRUE;
}

BOOL GpiCreateLogColorTable(HPS hps, ULONG, LONG lFormat, LONG, LONG, PLONG) {
  auto ps = Ps(hps);
  if (!ps) return FALSE;
  // Of the table's parameters only the format counts: LCOLF_RGB makes later color values plain
  // RGB, any other format returns to indexes.
  ps->rgbMode = lFormat == LCOLF_RGB;
  return TRUE;
}

BOOL GpiMove(HPS hps, const POINTL* pptl) {
  auto ps = Ps(hps);
  if (!ps || !pptl) return FALSE;
  ps->pos = *pptl;
  return TRUE;
}

LONG GpiLine(HPS hps, const POINTL* pptl) {
  if (!pptl) return GPI_ERROR;
  bool ok = Draw(hps, [&](QPainter& p, PresSpace& ps, int h) {
    // Inverting is done as XOR with white, which flips each color bit: 0x123456 becomes 0xEDCBA9.
    QColor c = ps.mix == FM_INVERT ? QColor(Qt::white) : ps.color;
    p.setPen(QPen(c, 1));
    QPoint from = ToQt(ps.pos, h), to = ToQt(*pptl, h);
    p.drawLine(from, to);
    ps.pos = *pptl;
    return QRect(from, to).normalized();
  });
  return ok ? GPI_OK : GPI_ERROR;
}

// The box spans the current position and the given corner, both included.
LONG GpiBox(HPS hps, LONG lControl, const POINTL* pptl, LONG lHRound, LONG lVRound) {
  if (!pptl) return GPI_ERROR;
  bool ok = Draw(hps, [&](QPainter& p, PresSpace& ps, int h) {
    LONG x0 = std::min(ps.pos.x, pptl->x), x1 = std::max(ps.pos.x, pptl->x);
    LONG y0 = std::min(ps.pos.y, pptl->y), y1 = std::max(ps.pos.y, pptl->y);
    // PM's upper edge y1 becomes the top row. With height 100, position (10,20) and corner (30,50)
    // this gives x 10, y 49, 21 wide and 31 high: rows 49 to 79, both corners included.
    QRect r(x0, h - 1 - y1, x1 - x0 + 1, y1 - y0 + 1);
    QColor c = ps.mix == FM_INVERT ? QColor(Qt::white) : ps.color;
    p.setRenderHint(QPainter::Antialiasing, false);
    if (lControl & DRO_FILL) {
      if (lHRound || lVRound) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // PM passes the full axes of the corner ellipse, while the toolkit wants radii: a rounding
        // of 10 becomes 5.
        p.drawRoundedRect(r, lHRound / 2.0, lVRound / 2.0);
      } else {
        p.fillRect(r, c);
      }
    }
    if (lControl & DRO_OUTLINE) {
      p.setPen(QPen(c, 1));
      p.setBrush(Qt::NoBrush);
      // A one-pixel pen covers one column and one row more than the rectangle it follows. A box of
      // 21 by 31 is therefore outlined as 20 by 30, which keeps the line inside the filled area.
      QRect o = r.adjusted(0, 0, -1, -1);
      if (lHRound || lVRound)
        p.drawRoundedRect(o, lHRound / 2.0, lVRound / 2.0);
      else
        p.drawRect(o);
    }
    ps.pos = *pptl;
    return r;
  });
  return ok ? GPI_OK : GPI_ERROR;
}

LONG GpiCharStringAt(HPS hps, const POINTL* pptl, LONG lCount, PCCH pchString) {
  if (!pptl || !pchString || lCount < 0) return GPI_ERROR;
  bool ok = Draw(hps, [&](QPainter& p, PresSpace& ps, int h) {
    QString text = QString::fromUtf8(pchString, lCount);
    QFontMetrics fm(ps.font);
    QPoint at = ToQt(*pptl, h);
    // The given point lies on the baseline, so the box starts one ascent above it. With a baseline
    // at row 40, ascent 12 and height 15 it covers rows 28 to 42.
    QRect box(at.x(), at.y() - fm.ascent(), fm.horizontalAdvance(text), fm.height());
    if (ps.backMix == BM_OVERPAINT) p.fillRect(box, ps.backColor);
    p.setPen(ps.color);
    p.drawText(at, text);
    // Moves the current position to the end of the text, ready for a string that continues the
    // line.
    ps.pos = {pptl->x + fm.horizontalAdvance(text), pptl->y};
    // Glyphs can reach beyond their advance box, so the area to update includes their real bounds,
    // moved from the text origin to the drawing point.
    return box.united(fm.boundingRect(text).translated(at));
  });
  return ok ? GPI_OK : GPI_ERROR;
}

BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor) {
  if (!prcl) return FALSE;
  return Draw(hps, [&](QPainter& p, PresSpace& ps, int h) {
    // Undoes the XOR mode Draw may have set, so the rectangle gets the color itself.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QRect r = ToQt(*prcl, h);
    p.fillRect(r, Resolve(ps, lColor, true));
    return r;
  });
}

BOOL WinDrawBorder(HPS hps, const RECTL* prcl, LONG cx, LONG cy, LONG clrFore, LONG clrBack,
                   ULONG) {
  if (!prcl) return FALSE;
  return Draw(hps, [&](QPainter& p, PresSpace& ps, int h) {
    QRect r = ToQt(*prcl, h);
    QColor fg = Resolve(ps, clrFore, false);
    (void)clrBack;
    p.fillRect(QRect(r.left(), r.top(), r.width(), cy), fg);
    // The toolkit's bottom() is the last row inside the rectangle, hence the +1: with bottom 79
    // and cy 2 the strip starts at row 78 and fills 78 and 79. The right edge works the same way.
    p.fillRect(QRect(r.left(), r.bottom() - cy + 1, r.width(), cy), fg);
    p.fillRect(QRect(r.left(), r.top(), cx, r.height()), fg);
    p.fillRect(QRect(r.right() - cx + 1, r.top(), cx, r.height()), fg);
    return r;
  });
}

// One line of text in the rectangle. With DT_WORDBREAK only the words that
// fit on the line are drawn and their count of bytes is returned, so that a
// caller can draw the rest below; otherwise the whole text (clipped).
LONG WinDrawText(HPS hps, LONG cchText, PCCH lpchText, PRECTL prcl, LONG clrFore, LONG clrBack,
                 ULONG flCmd) {
  if (!lpchText || !prcl) return 0;
  // A negative count means that the text ends at its zero byte.
  std::string all = cchText < 0 ? std::string(lpchText) : std::string(lpchText, cchText);
  auto ps = Ps(hps);
  if (!ps) return 0;
  QFontMetrics fm(ps->font);
  int width = prcl->xRight - prcl->xLeft;
  size_t used = all.size();
  if (flCmd & DT_WORDBREAK) {
    // Longest prefix ending at a blank that fits, or the first word alone.
    size_t best = 0;
    // The end of the text counts as a blank. For "one two three" in a width that holds only "one
    // two", best goes 3, 7, and the test at 13 stops the loop.
    for (size_t i = 0; i <= all.size(); ++i) {
      if (i < all.size() && all[i] != ' ') continue;
      // The check on best lets a first word through even when it is too wide; otherwise a caller
      // drawing line after line would never advance.
      if (fm.horizontalAdvance(QString::fromUtf8(all.substr(0, i).c_str())) > width && best) break;
      best = i;
    }
    // Counts the blank at the break as used, so the next call starts on a word: "one two" takes 7
    // bytes but 8 are returned.
    used = best < all.size() ? best + 1 : all.size();
    if (best == 0) used = all.find(' ') == std::string::npos ? all.size() : all.find(' ') + 1;
  }
  std::string line = all.substr(0, used);
  while (!line.empty() && line.back() == ' ' && (flCmd & DT_WORDBREAK)) line.pop_back();
  QString text = QString::fromUtf8(line.c_str());
  if (flCmd & DT_MNEMONIC) text = MnemonicText(line);
  int align = (flCmd & DT_CENTER)  ? Qt::AlignHCenter
              : (flCmd & DT_RIGHT) ? Qt::AlignRight
                                   : Qt::AlignLeft;
  align |= (flCmd & DT_VCENTER)  ? Qt::AlignVCenter
           : (flCmd & DT_BOTTOM) ? Qt::AlignBottom
                                 : Qt::AlignTop;
  if (flCmd & DT_MNEMONIC) align |= Qt::TextShowMnemonic;
  if (flCmd & DT_QUERYEXTENT) {
    // Measures without drawing and writes the result back with y upward. For xLeft 10, yBottom 20,
    // yTop 50 and text bounds 40 by 15 at the top left, the rectangle becomes x 10 to 50, y 35 to
    // 50.
    QRect bounds = fm.boundingRect(QRect(0, 0, width, prcl->yTop - prcl->yBottom), align, text);
    LONG h = prcl->yTop - prcl->yBottom;
    RECTL out{prcl->xLeft + bounds.left(), prcl->yBottom + (h - bounds.bottom() - 1),
              prcl->xLeft + bounds.right() + 1, prcl->yBottom + (h - bounds.top())};
    *prcl = out;
    return static_cast<LONG>(used);
  }
  RECTL rc = *prcl;
  Draw(hps, [&](QPainter& p, PresSpace& s, int h) {
    QRect r = ToQt(rc, h);
    if (flCmd & DT_ERASERECT) p.fillRect(r, Resolve(s, clrBack, true));
    p.setPen(Resolve(s, clrFore, false));
    p.setClipRect(r, Qt::IntersectClip);
    p.drawText(r, align, text);
    return r;
  });
  return static_cast<LONG>(used);
}

BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics) {
  auto ps = Ps(hps);
  if (!ps || !pfmMetrics || lMetricsLength <= 0) return FALSE;
  QFontMetrics fm(ps->font);
  FONTMETRICS m{};
  QByteArray family = ps->font.family().toUtf8();
  // Copies at most one byte less than the field; the structure starts zeroed, so a long name is
  // cut but still terminated.
  std::strncpy(m.szFamilyname, family.constData(), sizeof m.szFamilyname - 1);
  std::strncpy(m.szFacename, family.constData(), sizeof m.szFacename - 1);
  m.lMaxAscender = fm.ascent();
  m.lMaxDescender = fm.descent();
  m.lMaxBaselineExt = fm.height();
  m.lEmHeight = fm.ascent();
  m.lXHeight = fm.xHeight();
  m.lLowerCaseAscent = fm.xHeight();
  m.lLowerCaseDescent = fm.descent();
  m.lInternalLeading = std::max(0, fm.height() - fm.ascent());
  m.lExternalLeading = fm.leading();
  m.lAveCharWidth = fm.averageCharWidth();
  m.lMaxCharInc = fm.maxWidth();
  m.lEmInc = fm.horizontalAdvance('M');
  // Nominal sizes are in tenths of a point: 10 points are stored as 100.
  m.sNominalPointSize = static_cast<SHORT>(ps->font.pointSize() * 10);
  m.sMinimumPointSize = m.sMaximumPointSize = m.sNominalPointSize;
  // A caller may pass a shorter structure; it gets only the leading bytes it has room for.
  std::memcpy(pfmMetrics, &m, std::min<size_t>(lMetricsLength, sizeof m));
  return TRUE;
}

BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCCH pchString, LONG lCount2, PPOINTL aptlPoints) {
  auto ps = Ps(hps);
  if (!ps || !pchString || !aptlPoints || lCount1 < 0) return FALSE;
  QFontMetrics fm(ps->font);
  LONG w = fm.horizontalAdvance(QString::fromUtf8(pchString, lCount1));
  // Corners relative to the start of the baseline: top left, bottom left, top right, bottom right,
  // then the point where following text would begin. The caller's count limits how many are
  // written.
  POINTL box[TXTBOX_COUNT] = {
      {0, fm.ascent()}, {0, -fm.descent()}, {w, fm.ascent()}, {w, -fm.descent()}, {w, 0}};
  for (LONG i = 0; i < lCount2 && i < TXTBOX_COUNT; ++i) aptlPoints[i] = box[i];
  return TRUE;
}

HBITMAP GpiLoadBitmap(HPS, HMODULE hmod, ULONG idBitmap, LONG lWidth, LONG lHeight) {
  os2layer::CheckPoint();
  std::vector<BYTE> data;
  if (!os2res::LoadBitmapData(hmod, idBitmap, data)) return 0;
  QImage image;
  if (!image.loadFromData(data.data(), static_cast<int>(data.size()))) return 0;
  // Scales only when both sizes are given; otherwise the bitmap keeps its own.
  if (lWidth > 0 && lHeight > 0) image = image.scaled(lWidth, lHeight);
  return AddBitmap(image);
}

BOOL GpiDeleteBitmap(HBITMAP hbm) {
  std::lock_guard lock(Reg().m);
  return Reg().bitmaps.erase(hbm) ? TRUE : FALSE;
}

// With DBM_STRETCH pptlDst is a RECTL that the bitmap (or its part pwrcSrc)
// fills; otherwise a POINTL for its bottom left corner.
BOOL WinDrawBitmap(HPS hpsDst, HBITMAP hbm, const RECTL* pwrcSrc, const POINTL* pptlDst,
                   LONG clrFore, LONG clrBack, ULONG fl) {
  auto image = BitmapImage(hbm);
  if (!image || !pptlDst) return FALSE;
  (void)clrFore;
  (void)clrBack;
  return Draw(hpsDst, [&](QPainter& p, PresSpace&, int h) {
    QRect src = image->rect();
    // The source part is measured from the bitmap's own bottom, so it is flipped with the bitmap's
    // height and not the window's.
    if (pwrcSrc) src = ToQt(*pwrcSrc, image->height());
    QRect dst;
    if (fl & DBM_STRETCH) {
      dst = ToQt(*reinterpret_cast<const RECTL*>(pptlDst), h);
    } else {
      // Places the bitmap's bottom row on the given y. With picture height 100, y 10 and a bitmap
      // 20 high, the top is 70 and the last row 89, which is PM's y 10.
      dst = QRect(pptlDst->x, h - pptlDst->y - src.height(), src.width(), src.height());
    }
    // Writes the inverted source pixels and replaces the mix mode that Draw selected.
    if (fl & DBM_INVERT) p.setCompositionMode(QPainter::RasterOp_NotSource);
    p.drawImage(dst, *image, src);
    return dst;
  });
}

}  // extern "C"
