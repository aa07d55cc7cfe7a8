// A help file in memory: panels with numeric ids and titles, their text as
// blocks of styled spans with links to other panels, an index of terms and
// the contents tree (the panels' levels in file order). The same model is
// written by the compiler and read by the help manager.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace os2help {

enum class SpanKind : uint8_t { Text = 0, Bold = 1, Link = 2 };

struct Span {
  SpanKind kind = SpanKind::Text;
  std::string text;
  uint16_t target = 0;  // panel id of a link
};

enum class BlockKind : uint8_t {
  Paragraph = 0,
  Heading = 1,
  Subheading = 2,
  Bullet = 3,
  Numbered = 4,
  Preformatted = 5,
};

struct Block {
  BlockKind kind = BlockKind::Paragraph;
  std::vector<Span> spans;
};

// Levels 1 to kMaxLevel place a panel in the contents tree; 0 keeps it out
// (a panel reached through links or the index only).
inline constexpr int kMaxLevel = 6;

struct Panel {
  uint16_t id = 0;
  uint8_t level = 0;
  std::string title;
  std::vector<Block> blocks;
};

struct IndexEntry {
  std::string term;
  uint16_t panel = 0;
};

struct ContentsNode {
  uint16_t panel = 0;
  std::vector<ContentsNode> children;
};

struct HelpDocument {
  std::string title;
  std::vector<Panel> panels;      // in file order
  std::vector<IndexEntry> index;  // sorted by term without regard to case

  const Panel* FindPanel(uint16_t id) const;
  // The panels of level 1 and their descendants, in file order.
  std::vector<ContentsNode> Contents() const;
  // Panels whose title contains the text, without regard to ASCII case.
  std::vector<uint16_t> SearchTitles(std::string_view text) const;
};

// The file format: a magic, then length-prefixed records (little endian).
std::string Serialize(const HelpDocument& doc);
// Refuses anything malformed (truncated, wrong magic, lengths beyond the
// data) with a message; never reads outside the bytes given.
bool Deserialize(std::string_view bytes, HelpDocument& doc, std::string& error);
bool LoadHelpFile(const std::string& hostPath, HelpDocument& doc, std::string& error);

// Plain text of a block's spans (links give their text).
std::string PlainText(const Block& block);

}  // namespace os2help
