/*
 * Turns a help document into bytes and back, and answers lookups on the panels in memory.
 * Serialize appends the fields through the Put helpers, and Deserialize reads them in the same
 * order through a Reader, giving up at the first read that fails, so a change to one side needs
 * the matching change on the other. LoadHelpFile only fetches the bytes and hands them on. The
 * lookups scan the panels in file order and keep no cache.
 */
#include "helpdoc.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace os2help {
namespace {

// Eight bytes: the 0x1a counts, the terminating zero does not.
constexpr std::string_view kMagic{"DVXHELP\x1a", 8};
constexpr uint32_t kVersion = 1;

// A hostile or damaged file must not make the reader allocate without bound:
// every count is checked against the bytes that remain.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}

  bool U8(uint8_t& v) {
    // pos_ never passes the end, so this subtraction cannot wrap. Str likewise compares its length
    // with what remains, because adding it to pos_ first could overflow where size_t is narrow.
    if (data_.size() - pos_ < 1) return Fail();
    v = static_cast<uint8_t>(data_[pos_++]);
    return true;
  }
  bool U16(uint16_t& v) {
    uint8_t a, b;
    if (!U8(a) || !U8(b)) return false;
    // Low byte first: the bytes 34 12 (hex) give 0x1234. A read that fails halfway has already
    // moved pos_, so callers must give up, not retry.
    v = static_cast<uint16_t>(a | (b << 8));
    return true;
  }
  bool U32(uint32_t& v) {
    uint16_t a, b;
    if (!U16(a) || !U16(b)) return false;
    // Without the cast the high half would be promoted to int, and a value from 0x8000 up would be
    // shifted into the sign bit.
    v = a | (static_cast<uint32_t>(b) << 16);
    return true;
  }
  // minRecord is the size of a record whose strings and lists are empty; it must not be 0. With
  // 100 bytes left and 11 per record, a count of 9 passes and 10 is refused, before the caller
  // resizes a vector to it.
  bool Count(uint32_t& n, size_t minRecord) {
    if (!U32(n)) return false;
    if (n > (data_.size() - pos_) / minRecord) return Fail();
    return true;
  }
  bool Str(std::string& s) {
    uint32_t n;
    if (!U32(n)) return false;
    if (n > data_.size() - pos_) return Fail();
    s.assign(data_.substr(pos_, n));
    pos_ += n;
    return true;
  }
  bool AtEnd() const { return pos_ == data_.size(); }

 private:
  bool Fail() { return false; }
  std::string_view data_;
  size_t pos_ = 0;
};

void PutU8(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }
void PutU16(std::string& out, uint16_t v) {
  PutU8(out, v & 0xFF);
  PutU8(out, v >> 8);
}
void PutU32(std::string& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}
void PutStr(std::string& out, std::string_view s) {
  PutU32(out, static_cast<uint32_t>(s.size()));
  out.append(s);
}

char FoldAscii(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

const Panel* HelpDocument::FindPanel(uint16_t id) const {
  // With duplicate ids the first panel wins. The pointer goes into panels and dies when that
  // vector reallocates.
  for (const Panel& p : panels)
    if (p.id == id) return &p;
  return nullptr;
}

std::vector<ContentsNode> HelpDocument::Contents() const {
  std::vector<ContentsNode> roots;
  // path[k] is the node of level k + 1 that later deeper panels hang below.
  std::vector<ContentsNode*> path;
  for (const Panel& p : panels) {
    if (p.level == 0) continue;
    // A skipped level hangs below the deepest open node: after a level 1 panel, one of level 3
    // gets min(2, 1) = 1 and becomes its child.
    size_t depth = std::min<size_t>(p.level - 1, path.size());
    // Must come before the push_back below: that may move the siblings, and the pointers dropped
    // here are the ones to a sibling or its descendants. Those kept point to ancestors, which stay
    // in place.
    path.resize(depth);
    std::vector<ContentsNode>& siblings = depth == 0 ? roots : path.back()->children;
    siblings.push_back({p.id, {}});
    path.push_back(&siblings.back());
  }
  return roots;
}

std::vector<uint16_t> HelpDocument::SearchTitles(std::string_view text) const {
  std::string needle(text);
  std::transform(needle.begin(), needle.end(), needle.begin(), FoldAscii);
  std::vector<uint16_t> hits;
  for (const Panel& p : panels) {
    std::string title = p.title;
    std::transform(title.begin(), title.end(), title.begin(), FoldAscii);
    // An empty text is found in every title, so it lists all panels.
    if (title.find(needle) != std::string::npos) hits.push_back(p.id);
  }
  return hits;
}

std::string PlainText(const Block& block) {
  std::string text;
  for (const Span& s : block.spans) text += s.text;
  return text;
}

std::string Serialize(const HelpDocument& doc) {
  std::string out(kMagic);
  PutU32(out, kVersion);
  PutStr(out, doc.title);
  PutU32(out, static_cast<uint32_t>(doc.panels.size()));
  for (const Panel& p : doc.panels) {
    PutU16(out, p.id);
    PutU8(out, p.level);
    PutStr(out, p.title);
    PutU32(out, static_cast<uint32_t>(p.blocks.size()));
    for (const Block& b : p.blocks) {
      PutU8(out, static_cast<uint8_t>(b.kind));
      PutU32(out, static_cast<uint32_t>(b.spans.size()));
      for (const Span& s : b.spans) {
        PutU8(out, static_cast<uint8_t>(s.kind));
        PutU16(out, s.target);
        PutStr(out, s.text);
      }
    }
  }
  PutU32(out, static_cast<uint32_t>(doc.index.size()));
  for (const IndexEntry& e : doc.index) {
    PutU16(out, e.panel);
    PutStr(out, e.term);
  }
  return out;
}

bool Deserialize(std::string_view bytes, HelpDocument& doc, std::string& error) {
  doc = HelpDocument{};
  // substr gives a shorter view for input under eight bytes, which then fails the comparison.
  if (bytes.substr(0, kMagic.size()) != kMagic) {
    error = "not a help file";
    return false;
  }
  Reader r(bytes.substr(kMagic.size()));
  uint32_t version = 0;
  if (!r.U32(version) || version != kVersion) {
    error = "unsupported help file version";
    return false;
  }
  // Empties the document again, so a failed read never leaves half of it to the caller.
  auto damaged = [&] {
    error = "damaged help file";
    doc = HelpDocument{};
    return false;
  };
  uint32_t panels;
  // 11 = id 2, level 1, title length 4, block count 4. The minimums below are built alike: block 5
  // = 1 + 4, span 7 = 1 + 2 + 4, index entry 6 = 2 + 4.
  if (!r.Str(doc.title) || !r.Count(panels, 11)) return damaged();
  doc.panels.resize(panels);
  for (Panel& p : doc.panels) {
    uint32_t blocks;
    if (!r.U16(p.id) || !r.U8(p.level) || !r.Str(p.title) || !r.Count(blocks, 5)) return damaged();
    if (p.level > kMaxLevel) return damaged();
    p.blocks.resize(blocks);
    for (Block& b : p.blocks) {
      uint8_t kind;
      uint32_t spans;
      // The range is checked on the raw byte, before the cast makes it an enum value.
      if (!r.U8(kind) || kind > static_cast<uint8_t>(BlockKind::Preformatted) || !r.Count(spans, 7))
        return damaged();
      b.kind = static_cast<BlockKind>(kind);
      b.spans.resize(spans);
      for (Span& s : b.spans) {
        uint8_t sk;
        if (!r.U8(sk) || sk > static_cast<uint8_t>(SpanKind::Link) || !r.U16(s.target) ||
            !r.Str(s.text))
          return damaged();
        s.kind = static_cast<SpanKind>(sk);
      }
    }
  }
  uint32_t entries;
  if (!r.Count(entries, 6)) return damaged();
  doc.index.resize(entries);
  for (IndexEntry& e : doc.index)
    if (!r.U16(e.panel) || !r.Str(e.term)) return damaged();
  // Bytes left over after the index count as damage too.
  if (!r.AtEnd()) return damaged();
  return true;
}

bool LoadHelpFile(const std::string& hostPath, HelpDocument& doc, std::string& error) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) {
    error = "cannot open " + hostPath;
    return false;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read " + hostPath;
    return false;
  }
  return Deserialize(bytes, doc, error);
}

}  // namespace os2help
