/*
 * Turns the bytes of compiled dialogs, menus, accelerator tables and help tables into structures.
 * Each decoder clears its output, reads fields through a resimage::Reader in the fixed order of
 * the format, and passes the outcome to Finish, which accepts it or empties the output again.
 * Dialog items and menus nest, so their readers recurse with a depth count. CopyText stands apart
 * and cuts a text to fit a caller's buffer.
 */
#include "decode.h"

#include <cstring>

#include "resimage.h"

namespace os2res {
namespace {

// Nesting beyond this is refused, so damaged data cannot recurse deeply.
constexpr int kMaxDepth = resimage::kMaxNesting;

bool ReadItem(resimage::Reader& r, DlgItem& item, int depth) {
  if (depth > kMaxDepth) return false;
  item.className = r.Str();
  item.text = r.Str();
  item.style = r.U32();
  item.id = r.U16();
  item.x = SHORT(r.U16());
  item.y = SHORT(r.U16());
  item.cx = SHORT(r.U16());
  item.cy = SHORT(r.U16());
  item.frameFlags = r.U32();
  size_t presCount = r.U16();
  // Testing r.ok() on each pass stops a damaged count from running on after the reader has failed.
  for (size_t i = 0; i < presCount && r.ok(); ++i) {
    PresParam p;
    p.id = r.U32();
    p.value = r.Bytes(r.U16());
    item.presParams.push_back(std::move(p));
  }
  item.ctlData = r.Bytes(r.U16());
  size_t childCount = r.U16();
  for (size_t i = 0; i < childCount && r.ok(); ++i) {
    item.children.emplace_back();
    if (!ReadItem(r, item.children.back(), depth + 1)) return false;
  }
  return r.ok();
}

// A submenu list follows each item, and a count of 0 ends the recursion for an item without one.
bool ReadMenu(resimage::Reader& r, std::vector<MenuItem>& items, int depth) {
  if (depth > kMaxDepth) return false;
  size_t count = r.U16();
  for (size_t i = 0; i < count && r.ok(); ++i) {
    MenuItem m;
    m.id = SHORT(r.U16());
    m.style = r.U16();
    m.attribute = r.U16();
    m.text = r.Str();
    if (!ReadMenu(r, m.submenu, depth + 1)) return false;
    items.push_back(std::move(m));
  }
  return r.ok();
}

// Bytes left over after the resource count as damage too. Emptying out here lets the readers leave
// partial results behind when they fail.
template <typename T>
bool Finish(bool ok, const resimage::Reader& r, T& out) {
  if (ok && r.ok() && r.AtEnd()) return true;
  out = T{};
  return false;
}

}  // namespace

bool DecodeDialog(const BYTE* data, size_t size, DlgTemplate& out) {
  out = DlgTemplate{};
  resimage::Reader r(data, size);
  return Finish(ReadItem(r, out.frame, 0), r, out);
}

bool DecodeMenu(const BYTE* data, size_t size, std::vector<MenuItem>& out) {
  out.clear();
  resimage::Reader r(data, size);
  return Finish(ReadMenu(r, out, 0), r, out);
}

bool DecodeAccelTable(const BYTE* data, size_t size, std::vector<AccelEntry>& out) {
  out.clear();
  resimage::Reader r(data, size);
  size_t count = r.U16();
  for (size_t i = 0; i < count && r.ok(); ++i) {
    AccelEntry e;
    e.fs = r.U16();
    e.key = r.U16();
    e.cmd = r.U16();
    out.push_back(e);
  }
  return Finish(true, r, out);
}

bool DecodeHelpTable(const BYTE* data, size_t size, std::vector<HelpTableEntry>& out) {
  out.clear();
  resimage::Reader r(data, size);
  size_t count = r.U16();
  for (size_t i = 0; i < count && r.ok(); ++i) {
    HelpTableEntry e;
    e.windowId = r.U16();
    e.subtableId = r.U16();
    e.extendedHelpId = r.U16();
    out.push_back(e);
  }
  return Finish(true, r, out);
}

bool DecodeHelpSubTable(const BYTE* data, size_t size, std::vector<HelpSubItem>& out) {
  out.clear();
  resimage::Reader r(data, size);
  size_t words = r.U16();
  size_t count = r.U16();
  // words is the size of one entry and includes the two ids, so less than 2 is refused. An entry
  // of 5 words has 3 extra ones.
  bool ok = words >= 2;
  for (size_t i = 0; ok && i < count && r.ok(); ++i) {
    HelpSubItem item;
    item.childId = r.U16();
    item.helpId = r.U16();
    for (size_t w = 2; w < words; ++w) item.extra.push_back(r.U16());
    out.push_back(std::move(item));
  }
  return Finish(ok, r, out);
}

LONG CopyText(const char* text, size_t length, LONG cchMax, PSZ buffer) {
  if (cchMax < 1 || buffer == nullptr) return 0;
  size_t n = length < size_t(cchMax - 1) ? length : size_t(cchMax - 1);
  // Cut on purpose before a character that would not fit whole.
  if (n < length) {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return LONG(n);
}

}  // namespace os2res
