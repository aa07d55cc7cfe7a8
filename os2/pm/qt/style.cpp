// Presentation parameters as the toolkit sees them: fonts named like
// "9.WarpSans" and colours given as RGB values or colour indices.
#include <window.h>

#include <QFontDatabase>
#include <cstring>

#include "qt_backend.h"

namespace pmqt {

namespace {

// Colours are written 0xRRGGBB without alpha; QColor::fromRgb ignores alpha and makes them opaque.
struct Rgb {
  LONG index;
  QRgb rgb;
};

// Our palette for the colour indices.
constexpr Rgb kPalette[] = {
    {CLR_WHITE, 0xFFFFFF},
    {CLR_BLACK, 0x000000},
    {CLR_BACKGROUND, 0xFFFFFF},
    {CLR_BLUE, 0x0000FF},
    {CLR_RED, 0xFF0000},
    {CLR_PINK, 0xFF00FF},
    {CLR_GREEN, 0x00FF00},
    {CLR_CYAN, 0x00FFFF},
    {CLR_YELLOW, 0xFFFF00},
    {CLR_NEUTRAL, 0x000000},
    {CLR_DARKGRAY, 0x808080},
    {CLR_DARKBLUE, 0x000080},
    {CLR_DARKRED, 0x800000},
    {CLR_DARKPINK, 0x800080},
    {CLR_DARKGREEN, 0x008000},
    {CLR_DARKCYAN, 0x008080},
    {CLR_BROWN, 0x808000},
    {CLR_PALEGRAY, 0xCCCCCC},
    {SYSCLR_WINDOW, 0xFFFFFF},
    {SYSCLR_WINDOWTEXT, 0x000000},
    {SYSCLR_DIALOGBACKGROUND, 0xCCCCCC},
    {SYSCLR_BUTTONMIDDLE, 0xCCCCCC},
    {SYSCLR_BUTTONLIGHT, 0xFFFFFF},
    {SYSCLR_BUTTONDARK, 0x808080},
    {SYSCLR_HILITEBACKGROUND, 0x000080},
    {SYSCLR_HILITEFOREGROUND, 0xFFFFFF},
    {SYSCLR_WINDOWSTATICTEXT, 0x000080},
    {SYSCLR_MENU, 0xCCCCCC},
    {SYSCLR_MENUTEXT, 0x000000},
};

// Matches on parts of the name after lowering case and removing spaces, so "Tms Rmn" becomes
// "tmsrmn" and gives Serif. The fixed-pitch test comes first and wins when a name fits both.
QString FamilyFor(const QString& name) {
  QString n = name.toLower().remove(' ');
  if (n.contains("courier") || n.contains("mono") || n.contains("vio")) {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
  }
  if (n.contains("tms") || n.contains("times") || n.contains("roman")) return "Serif";
  return "Sans Serif";  // WarpSans, Helv, Helvetica, System Proportional, ...
}

}  // namespace

QColor ColorFromRgb(LONG rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb) & 0xFFFFFF); }

// An index not in the palette gets the same colour as CLR_DEFAULT: white for a background, else
// black.
QColor ColorFromIndex(LONG index, bool background) {
  if (index == CLR_DEFAULT) return background ? QColor(Qt::white) : QColor(Qt::black);
  for (const Rgb& e : kPalette) {
    if (e.index == index) return QColor::fromRgb(e.rgb);
  }
  return background ? QColor(Qt::white) : QColor(Qt::black);
}

// "10.Helv.Bold" splits into size 10, face Helv and the attribute Bold. Without a positive whole
// size and a face, the result is Qt's default font. Attributes may come in any order or case, and
// unknown ones are skipped.
QFont ParseFontName(const std::string& nameSize) {
  QString s = QString::fromUtf8(nameSize.c_str());
  QStringList parts = s.split('.');
  QFont font;
  bool ok = false;
  int points = parts.value(0).toInt(&ok);
  if (!ok || points <= 0 || parts.size() < 2) return font;
  font.setFamily(FamilyFor(parts[1]));
  font.setPointSize(points);
  for (int i = 2; i < parts.size(); ++i) {
    QString attr = parts[i].toLower();
    if (attr == "bold") font.setBold(true);
    if (attr == "italic") font.setItalic(true);
    if (attr == "underscore") font.setUnderline(true);
    if (attr == "strikeout") font.setStrikeOut(true);
  }
  return font;
}

QFont FontFor(HWND hwnd) {
  char name[128] = {};
  // Passing one byte less than the buffer keeps a NUL at its end.
  ULONG n = WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, nullptr, sizeof name - 1, name, 0);
  if (n == 0) {
    QFont f("Sans Serif");
    f.setPointSize(9);
    return f;
  }
  return ParseFontName(std::string(name, strnlen(name, n)));
}

bool ColorFor(HWND hwnd, ULONG rgbId, ULONG indexId, QColor& color) {
  LONG value = 0;
  ULONG found = 0;
  // A value of another size counts as not found, and color is left untouched, so callers can
  // preset a default.
  if (WinQueryPresParam(hwnd, rgbId, indexId, &found, sizeof value, &value, 0) != sizeof value)
    return false;
  // The query accepts either id and reports in found which one it met; that decides whether value
  // is an RGB value or an index.
  color = found == rgbId ? ColorFromRgb(value) : ColorFromIndex(value);
  return true;
}

// The top edge yTop becomes the Qt y. In a window 100 high, yBottom 10 and yTop 30 give y 70 and
// height 20.
QRect ToQt(const RECTL& r, int height) {
  return QRect(r.xLeft, height - r.yTop, r.xRight - r.xLeft, r.yTop - r.yBottom);
}

// A point names a pixel, not an edge, hence the extra 1: in a window 100 high, y 0 is Qt row 99.
QPoint ToQt(const POINTL& p, int height) { return QPoint(p.x, height - 1 - p.y); }

}  // namespace pmqt
