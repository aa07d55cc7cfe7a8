/*
 * Compiles resource scripts into one binary image. Each script is preprocessed into tokens, and
 * the parser works on them with the Compilation at hand to receive the results. Dialogs and menus
 * stay trees until BuildImage, so their texts can refer to strings that a later script defines.
 * Errors travel as CompileError up to CompileScripts, which turns them into a message. Two
 * separate checks examine bitmap and pointer files and return an empty text when they find nothing
 * to object to.
 */
#include "compilation.h"

#include <os2dos.h>

#include "parser.h"

namespace os2rc {
namespace {

constexpr size_t kMaxText = 65535;  // texts carry a 16-bit length in the image

std::string TypeName(uint32_t type) {
  switch (type) {
    case RT_POINTER:
      return "pointer";
    case RT_BITMAP:
      return "bitmap";
    case RT_MENU:
      return "menu";
    case RT_DIALOG:
      return "dialog";
    case RT_STRING:
      return "string";
    case RT_ACCELTABLE:
      return "accelerator table";
    case RT_RCDATA:
      return "RCDATA";
    case RT_MESSAGE:
      return "message";
    case RT_HELPTABLE:
      return "help table";
    case RT_HELPSUBTABLE:
      return "help subtable";
    default:
      return "resource type " + std::to_string(type);
  }
}

}  // namespace

void Compilation::AddScript(const std::string& path) {
  std::vector<Token> tokens;
  preprocessor_.Run(path, tokens);
  ScriptParser(tokens, *this).ParseAll();
}

// Type and id form the key together, so menu 1 and dialog 1 can coexist. emplace leaves an
// existing entry alone, so it->second is still the first definition's position for the message.
void Compilation::Claim(uint32_t type, uint32_t id, const SourcePos& pos) {
  auto [it, fresh] = claimed_.emplace(std::make_pair(type, id), pos);
  if (!fresh)
    throw CompileError(pos, TypeName(type) + " " + std::to_string(id) +
                                " defined twice (first at " + it->second.Describe() + ")");
}

// The stored form ends in a NUL, which is why the text may not contain one: "ab" becomes three
// bytes. Claim runs before strings_ is written, so a duplicate id cannot replace the string that
// Resolve would find.
void Compilation::AddText(uint32_t type, uint32_t id, std::string text, const SourcePos& pos) {
  if (text.size() > kMaxText) throw CompileError(pos, "text longer than 65535 bytes");
  if (text.find('\0') != std::string::npos)
    throw CompileError(pos, "a " + TypeName(type) + " cannot hold a NUL character");
  Claim(type, id, pos);
  if (type == RT_STRING) strings_[id] = text;
  std::vector<unsigned char> data(text.begin(), text.end());
  data.push_back(0);
  AddData(type, id, std::move(data));
}

// Only literals are measured here; strings reached by id already passed the same limit in AddText.
std::string Compilation::Resolve(const TextValue& text) const {
  if (!text.isRef) {
    if (text.literal.size() > kMaxText)
      throw CompileError(text.pos, "text longer than 65535 bytes");
    return text.literal;
  }
  auto it = strings_.find(text.stringId);
  if (it == strings_.end())
    throw CompileError(
        text.pos, "STRINGID(" + std::to_string(text.stringId) + "): no such string in this module");
  return it->second;
}

void Compilation::EncodeControl(const ControlNode& c, resimage::Writer& w) const {
  if (c.className.size() > kMaxText) throw CompileError(c.text.pos, "class name too long");
  // These sizes are written as 16-bit counts below, so a larger one would be cut off and make the
  // reader lose its place.
  if (c.presParams.size() > 0xFFFF || c.ctlData.size() > 0xFFFF || c.children.size() > 0xFFFF)
    throw CompileError(c.text.pos, "window data too large");
  w.Str(c.className);
  w.Str(Resolve(c.text));
  w.U32(c.style);
  w.U16(c.id);
  // The casts keep the low 16 bits, so a coordinate of -10 is written as 0xFFF6.
  w.U16(uint16_t(c.x));
  w.U16(uint16_t(c.y));
  w.U16(uint16_t(c.cx));
  w.U16(uint16_t(c.cy));
  w.U32(c.frameFlags);
  w.U16(uint16_t(c.presParams.size()));
  for (const auto& [id, value] : c.presParams) {
    if (value.size() > 0xFFFF) throw CompileError(c.text.pos, "presentation parameter too large");
    w.U32(id);
    w.U16(uint16_t(value.size()));
    w.Bytes(value.data(), value.size());
  }
  w.U16(uint16_t(c.ctlData.size()));
  w.Bytes(c.ctlData.data(), c.ctlData.size());
  w.U16(uint16_t(c.children.size()));
  // Children follow their parent depth first, each in this same layout; a control without children
  // ends the recursion with its count of 0.
  for (const ControlNode& child : c.children) EncodeControl(child, w);
}

// Writes the count, then each item directly followed by its own submenu. An item with two plain
// entries gives 1, item, 2, entry, 0, entry, 0, so the zero counts must stay.
void Compilation::EncodeMenu(const std::vector<MenuNode>& items, resimage::Writer& w) const {
  w.U16(uint16_t(items.size()));
  for (const MenuNode& m : items) {
    w.U16(uint16_t(m.id));
    w.U16(m.style);
    w.U16(m.attribute);
    w.Str(Resolve(m.text));
    EncodeMenu(m.submenu, w);
  }
}

std::vector<unsigned char> Compilation::BuildImage() const {
  // Works on a copy, so data_ keeps only what was added to it and the encoded trees do not pile up
  // there.
  std::vector<resimage::Resource> all = data_;
  for (const auto& [id, frame] : dialogs_) {
    resimage::Writer w;
    EncodeControl(frame, w);
    all.push_back({RT_DIALOG, id, std::move(w.bytes())});
  }
  for (const auto& [id, items] : menus_) {
    resimage::Writer w;
    EncodeMenu(items, w);
    all.push_back({RT_MENU, id, std::move(w.bytes())});
  }
  // The sum is checked before the image is built, and includes each resource's directory entry as
  // well as its data.
  size_t total = 0;
  for (const auto& r : all) total += r.data.size() + 4 + resimage::kEntrySize;
  if (total > 0x7FFFFFFF) throw CompileError("the resources exceed 2 GiB");
  return resimage::BuildImage(std::move(all));
}

// The first CompileError stops the run. image and files are assigned only after success and keep
// their old contents otherwise; exceptions of other types pass through to the caller.
bool CompileScripts(const std::vector<std::string>& scripts,
                    const std::vector<std::string>& includeDirs, std::vector<unsigned char>& image,
                    std::vector<std::string>* files, std::string& error) {
  Compilation c(includeDirs);
  try {
    for (const std::string& s : scripts) c.AddScript(s);
    image = c.BuildImage();
  } catch (const CompileError& e) {
    error = e.what();
    return false;
  }
  if (files != nullptr) *files = c.Files();
  return true;
}

std::string CheckBitmapFile(const std::vector<unsigned char>& b) {
  if (b.size() < 2 || !((b[0] == 'B' && b[1] == 'M') || (b[0] == 'B' && b[1] == 'A')))
    return "not a BMP file (no BM or BA signature)";
  if (b[1] == 'A') return b.size() >= 14 ? "" : "truncated bitmap array";
  // The file header takes 14 bytes and the smallest info header 12, so the size field at offset 14
  // can be read after this.
  if (b.size() < 14 + 12) return "truncated BMP header";
  uint32_t headerSize = resimage::Get32(&b[14]);
  // 12: OS/2 1.x and Windows core header; 16..64: OS/2 2.x; 40, 52, 56, 108,
  // 124: the Windows info headers.
  bool known = headerSize == 12 || (headerSize >= 16 && headerSize <= 64) || headerSize == 108 ||
               headerSize == 124;
  if (!known) return "unknown BMP header size " + std::to_string(headerSize);
  // This must follow the check of known sizes: headerSize is at most 124 by now, so the 32-bit sum
  // cannot wrap.
  if (b.size() < 14 + headerSize) return "truncated BMP header";
  uint32_t bitsOffset = resimage::Get32(&b[10]);
  if (bitsOffset > b.size()) return "BMP pixel data lie beyond the end of the file";
  return "";
}

// Accepts Windows icons (type 1) and cursors (type 2) with at least one image: 00 00 01 00 03 00
// announces three. For the OS/2 forms only the two-letter signature and a length of 14 bytes are
// checked.
std::string CheckPointerFile(const std::vector<unsigned char>& b) {
  if (b.size() >= 6 && b[0] == 0 && b[1] == 0 && (b[2] == 1 || b[2] == 2) && b[3] == 0)
    return resimage::Get16(&b[4]) > 0 ? "" : "icon file without images";
  static const char* const kOs2[] = {"CI", "IC", "PT", "CP", "BA"};
  if (b.size() >= 14)
    for (const char* m : kOs2)
      if (b[0] == m[0] && b[1] == m[1]) return "";
  return "not an icon or pointer file";
}

}  // namespace os2rc
