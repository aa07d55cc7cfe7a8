/*
 * Turns one help panel into an HTML page and reads panel numbers back out of the links in such a
 * page. PanelHtml walks the blocks in order and tracks which list is open; Spans writes the inline
 * runs of a block, and Escape writes the characters of each run. The link prefix in Spans and the
 * one in PanelFromLink must stay the same, or links stop resolving.
 */
#include "render.h"

#include <charconv>

namespace os2help {
namespace {

// Appends in a single pass, so the ampersand of a replacement is never escaped again.
void Escape(std::string& out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

void Spans(std::string& out, const Block& block) {
  for (const Span& s : block.spans) {
    switch (s.kind) {
      case SpanKind::Text:
        Escape(out, s.text);
        break;
      case SpanKind::Bold:
        out += "<b>";
        Escape(out, s.text);
        out += "</b>";
        break;
      case SpanKind::Link:
        out += "<a href=\"panel:" + std::to_string(s.target) + "\">";
        Escape(out, s.text);
        out += "</a>";
        break;
    }
  }
}

}  // namespace

std::string PanelHtml(const Panel& panel, bool showPanelId) {
  std::string out = "<html><body><h1>";
  Escape(out, panel.title);
  if (showPanelId) out += " <small>(" + std::to_string(panel.id) + ")</small>";
  out += "</h1>\n";
  // Consecutive items of one kind form one list.
  const char* openList = nullptr;
  for (const Block& b : panel.blocks) {
    // The test below compares addresses, not characters, so each list name must come from this one
    // expression.
    const char* list = b.kind == BlockKind::Bullet     ? "ul"
                       : b.kind == BlockKind::Numbered ? "ol"
                                                       : nullptr;
    // Bullet, bullet, numbered: the third block closes the first list here, then opens its own
    // below.
    if (openList && list != openList) {
      out += std::string("</") + openList + ">\n";
      openList = nullptr;
    }
    if (list && !openList) {
      out += std::string("<") + list + ">\n";
      openList = list;
    }
    switch (b.kind) {
      case BlockKind::Paragraph:
        out += "<p>";
        Spans(out, b);
        out += "</p>\n";
        break;
      case BlockKind::Heading:
        out += "<h2>";
        Spans(out, b);
        out += "</h2>\n";
        break;
      case BlockKind::Subheading:
        out += "<h3>";
        Spans(out, b);
        out += "</h3>\n";
        break;
      case BlockKind::Bullet:
      case BlockKind::Numbered:
        out += "<li>";
        Spans(out, b);
        out += "</li>\n";
        break;
      case BlockKind::Preformatted:
        out += "<pre>";
        Spans(out, b);
        out += "</pre>\n";
        break;
    }
  }
  // A list that ends the panel has no later block to close it.
  if (openList) out += std::string("</") + openList + ">\n";
  out += "</body></html>\n";
  return out;
}

uint16_t PanelFromLink(const std::string& url) {
  constexpr std::string_view kScheme = "panel:";
  if (url.compare(0, kScheme.size(), kScheme) != 0) return 0;
  unsigned value = 0;
  const char* first = url.data() + kScheme.size();
  const char* last = url.data() + url.size();
  auto [end, ec] = std::from_chars(first, last, value);
  // The number must fill the rest of the link: "panel:12" gives 12, while "panel:12x", "panel:"
  // and "panel:70000" give 0.
  if (ec != std::errc{} || end != last || value == 0 || value > 65535) return 0;
  return static_cast<uint16_t>(value);
}

}  // namespace os2help
