/*
 * Compiles help source text into a HelpDocument, line by line. Line sorts each source line into
 * directive, preformatted text or block text; text gathers in one open block until FlushBlock
 * parses its inline markup and appends it to the current panel. Errors are collected and compiling
 * goes on, so one run can report several. Links may point forward or into another source, so their
 * targets are checked and their missing texts filled in only after the last source is read.
 */
#include "helpsource.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <sstream>

namespace os2help {

std::string Diagnostic::Format() const {
  return file + ":" + std::to_string(line) + ": error: " + message;
}

namespace {

// Where a link was written, kept so that Finish can report an undefined target at its own line.
struct PendingLink {
  std::string file;
  int line;
  uint16_t target;
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Splits off the first blank-separated word.
std::string_view NextWord(std::string_view& rest) {
  // Word and rest are both left trimmed, so what remains after the last word taken can serve as a
  // title as it stands. With no word left, the result is empty.
  rest = Trim(rest);
  size_t end = rest.find_first_of(" \t");
  std::string_view word = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : Trim(rest.substr(end));
  return word;
}

// The whole word must be the number: "12x" stops before the end and is refused, and so is a number
// too large for long. value may be changed even when the result is false.
bool ParseNumber(std::string_view word, long min, long max, long& value) {
  if (word.empty()) return false;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  return ec == std::errc{} && end == word.data() + word.size() && value >= min && value <= max;
}

class Compiler {
 public:
  Compiler(HelpDocument& doc, std::vector<Diagnostic>& diags) : doc_(doc), diags_(diags) {}

  void Source(const SourceText& src) {
    file_ = src.name;
    std::istringstream in(src.text);
    std::string raw;
    line_ = 0;
    // Panel ids and the last contents level, by contrast, carry over from one source to the next.
    inPanel_ = false;  // each source starts its own panels
    while (std::getline(in, raw)) {
      ++line_;
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      Line(raw);
    }
    // Reported at the last line, with the opening line in the text. The block is still flushed
    // below, and inPre_ is cleared so that the next source is not read as preformatted.
    if (inPre_) Error("@pre without @end (opened at line " + std::to_string(preLine_) + ")");
    inPre_ = false;
    FlushBlock();
  }

  void Finish() {
    if (doc_.panels.empty() && diags_.empty()) {
      diags_.push_back({file_, line_, "no panels defined"});
      return;
    }
    for (const PendingLink& link : links_)
      if (!doc_.FindPanel(link.target))
        diags_.push_back(
            {link.file, link.line,
             "link to panel " + std::to_string(link.target) + ", which is not defined"});
    // Stable, so terms that differ only in case keep their source order.
    std::stable_sort(
        doc_.index.begin(), doc_.index.end(), [](const IndexEntry& a, const IndexEntry& b) {
          return std::lexicographical_compare(a.term.begin(), a.term.end(), b.term.begin(),
                                              b.term.end(), [](char x, char y) {
                                                return std::tolower(static_cast<unsigned char>(x)) <
                                                       std::tolower(static_cast<unsigned char>(y));
                                              });
        });
  }

  // Links written without a text show the target's title.
  void FillLinkTexts() {
    // Needs the full list of panels. A link whose target is undefined keeps its empty text; Finish
    // has reported it.
    for (Panel& p : doc_.panels)
      for (Block& b : p.blocks)
        for (Span& s : b.spans)
          if (s.kind == SpanKind::Link && s.text.empty())
            if (const Panel* t = doc_.FindPanel(s.target)) s.text = t->title;
  }

 private:
  void Error(std::string message) { diags_.push_back({file_, line_, std::move(message)}); }

  // Null before the first panel of a source and after a refused @panel, so text that follows is
  // not added to the panel before. The pointer lasts only until the next panel is added.
  Panel* Current() { return doc_.panels.empty() || !inPanel_ ? nullptr : &doc_.panels.back(); }

  void Line(const std::string& raw) {
    std::string_view line(raw);
    // Tested first, so that lines starting with # or @ and blank lines stay literal inside @pre;
    // only @end gets out.
    if (inPre_) {
      if (Trim(line) == "@end") {
        inPre_ = false;
        FlushBlock();
        return;
      }
      // The break goes between lines, not after the last: "a" and "b" give "a\nb". A first line
      // that is empty still creates the span, so its break is kept.
      if (!block_.spans.empty())
        block_.spans.back().text += '\n';
      else
        block_.spans.push_back({SpanKind::Text, "", 0});
      block_.spans.back().text += raw;
      return;
    }
    // Only in the first column, and without a flush: a comment line inside a paragraph does not
    // split it.
    if (!line.empty() && line.front() == '#') return;
    std::string_view trimmed = Trim(line);
    if (trimmed.empty()) {
      FlushBlock();
      return;
    }
    if (trimmed.front() == '@') {
      Directive(trimmed);
      return;
    }
    if (!Current()) {
      Error("text outside a panel");
      return;
    }
    bool indented = line.front() == ' ' || line.front() == '\t';
    if (trimmed.starts_with("== ") || trimmed == "==") {
      StartBlock(BlockKind::Subheading, trimmed.substr(2));
      // Headings are one line long; flushing at once keeps the next line from being joined to
      // them.
      FlushBlock();
    } else if (trimmed.starts_with("= ") || trimmed == "=") {
      StartBlock(BlockKind::Heading, trimmed.substr(1));
      FlushBlock();
    } else if (trimmed.starts_with("* ")) {
      StartBlock(BlockKind::Bullet, trimmed.substr(2));
    } else if (size_t dot = NumberedPrefix(trimmed); dot != 0) {
      StartBlock(BlockKind::Numbered, trimmed.substr(dot));
    } else if (open_ && (indented || block_.kind == BlockKind::Paragraph)) {
      // Continues the open block. Bullets and numbered items take only indented lines, a paragraph
      // takes both. The offset is noted after the blank: "one" and "two" become "one two", with
      // the second line starting at 4.
      pendingText_ += ' ';
      lineStarts_.emplace_back(pendingText_.size(), line_);
      pendingText_ += trimmed;
    } else {
      StartBlock(BlockKind::Paragraph, trimmed);
    }
  }

  // Length of a "12. " prefix, 0 when the line has none.
  static size_t NumberedPrefix(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    // "12. x" gives i = 2 and a prefix of 4; "3.5" and a bare "12." are ordinary text.
    if (i == 0 || i + 1 >= s.size() || s[i] != '.' || s[i + 1] != ' ') return 0;
    return i + 2;
  }

  void Directive(std::string_view text) {
    std::string_view rest = text.substr(1);
    std::string_view name = NextWord(rest);
    if (name == "title") {
      FlushBlock();
      if (!doc_.panels.empty())
        Error("@title must come before the first panel");
      else if (rest.empty())
        Error("@title needs a text");
      else
        doc_.title = std::string(rest);
    } else if (name == "panel") {
      // The open block has to reach the old panel before PanelDirective clears inPanel_; otherwise
      // it would be dropped.
      FlushBlock();
      PanelDirective(rest);
    } else if (name == "index") {
      // No flush here, so an @index line may stand in the middle of a paragraph without breaking
      // it.
      if (!Current())
        Error("@index outside a panel");
      else if (rest.empty())
        Error("@index needs a term");
      else
        doc_.index.push_back({std::string(rest), Current()->id});
    } else if (name == "pre") {
      FlushBlock();
      if (!Current()) {
        Error("@pre outside a panel");
        return;
      }
      inPre_ = true;
      preLine_ = line_;
      // Set up without StartBlock, as the lines go straight into a span and are never parsed for
      // markup.
      block_ = Block{BlockKind::Preformatted, {}};
      open_ = true;
      pendingText_.clear();
    } else if (name == "end") {
      Error("@end without @pre");
    } else {
      Error("unknown directive @" + std::string(name));
    }
  }

  void PanelDirective(std::string_view rest) {
    std::string_view idWord = NextWord(rest);
    std::string_view levelWord = NextWord(rest);
    long id = 0, level = 0;
    // Cleared up front, so each refusal below leaves no current panel.
    inPanel_ = false;
    if (!ParseNumber(idWord, 1, 65535, id)) {
      Error("panel id must be a number from 1 to 65535, found '" + std::string(idWord) + "'");
      return;
    }
    if (!ParseNumber(levelWord, 0, kMaxLevel, level)) {
      Error("panel level must be a number from 0 to " + std::to_string(kMaxLevel) + ", found '" +
            std::string(levelWord) + "'");
      return;
    }
    if (rest.empty()) {
      Error("panel " + std::to_string(id) + " has no title");
      return;
    }
    if (auto it = defined_.find(static_cast<uint16_t>(id)); it != defined_.end()) {
      Error("panel " + std::to_string(id) + " is already defined at " + it->second);
      return;
    }
    // The contents may go only one level deeper at a time: after level 1 a 2 is fine and a 3 is
    // refused, and the first panel can be 0 or 1. Level 0 leaves lastLevel_ alone, so such panels
    // can stand anywhere.
    if (level > lastLevel_ + 1) {
      Error("panel " + std::to_string(id) + " has level " + std::to_string(level) +
            " but the contents are only at level " + std::to_string(lastLevel_));
      return;
    }
    if (level > 0) lastLevel_ = static_cast<int>(level);
    defined_[static_cast<uint16_t>(id)] = file_ + ":" + std::to_string(line_);
    doc_.panels.push_back(
        {static_cast<uint16_t>(id), static_cast<uint8_t>(level), std::string(rest), {}});
    inPanel_ = true;
  }

  void StartBlock(BlockKind kind, std::string_view text) {
    FlushBlock();
    block_ = Block{kind, {}};
    pendingText_ = std::string(Trim(text));
    open_ = true;
    lineStarts_.assign(1, {0, line_});
  }

  void FlushBlock() {
    // With nothing open this does nothing, so callers need not check first.
    if (!open_) return;
    open_ = false;
    // Must run while lineStarts_ is still filled, since Inline finds its error lines through it.
    if (block_.kind != BlockKind::Preformatted) block_.spans = Inline(pendingText_);
    if (Panel* p = Current()) p->blocks.push_back(std::move(block_));
    block_ = Block{};
    pendingText_.clear();
    lineStarts_.clear();
  }

  // The source line of a position in the joined text of a block.
  int LineAt(size_t pos) const {
    int line = line_;
    for (const auto& [offset, l] : lineStarts_)
      if (offset <= pos) line = l;
    return line;
  }

  // Inline markup of one block's text; errors name the line they are on.
  std::vector<Span> Inline(const std::string& text) {
    std::vector<Span> spans;
    std::string cur;
    bool bold = false;
    // Ends the current run in its present style, so it has to be called before bold changes. Empty
    // runs give no span.
    auto flush = [&] {
      if (!cur.empty()) spans.push_back({bold ? SpanKind::Bold : SpanKind::Text, cur, 0});
      cur.clear();
    };
    // Error reports line_, so the scan moves it to the line of each character; the real reading
    // position is put back at the end.
    int savedLine = line_;
    size_t boldAt = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      line_ = LineAt(i);
      char c = text[i];
      // A backslash makes the next character literal; one at the very end of the text stands for
      // itself.
      if (c == '\\' && i + 1 < text.size()) {
        cur += text[++i];
      } else if (c == '*' && i + 1 < text.size() && text[i + 1] == '*') {
        flush();
        bold = !bold;
        boldAt = i;
        ++i;
      } else if (c == '[' && i + 1 < text.size() && text[i + 1] == '[') {
        size_t close = text.find("]]", i + 2);
        // The rest, brackets included, is kept as plain text and the scan stops there.
        if (close == std::string::npos) {
          Error("link without closing ]]");
          cur += text.substr(i);
          break;
        }
        std::string_view body(text.data() + i + 2, close - i - 2);
        // Without a bar, npos makes substr take the whole body as the id, and the label stays
        // empty for FillLinkTexts.
        size_t bar = body.find('|');
        long target = 0;
        std::string_view idWord = Trim(body.substr(0, bar));
        if (!ParseNumber(idWord, 1, 65535, target)) {
          Error("link target must be a panel id, found '" + std::string(idWord) + "'");
        } else {
          flush();
          std::string label = bar == std::string_view::npos
                                  ? std::string()
                                  : std::string(Trim(body.substr(bar + 1)));
          spans.push_back({SpanKind::Link, label, static_cast<uint16_t>(target)});
          links_.push_back({file_, line_, static_cast<uint16_t>(target)});
        }
        // Lands on the second bracket and the loop steps past it. For "[[12|Setup]]" at 0, close
        // is 10, i becomes 11 and the scan goes on at 12.
        i = close + 1;
      } else {
        cur += c;
      }
    }
    // The last ** seen is then the unmatched one, so boldAt names its line. The text after it is
    // still kept as bold.
    if (bold) {
      line_ = LineAt(boldAt);
      Error("** without its closing **");
    }
    flush();
    line_ = savedLine;
    return spans;
  }

 private:
  HelpDocument& doc_;
  std::vector<Diagnostic>& diags_;
  std::string file_;
  int line_ = 0;
  bool inPanel_ = false;
  int lastLevel_ = 0;
  bool inPre_ = false;
  int preLine_ = 0;
  bool open_ = false;
  std::vector<std::pair<size_t, int>> lineStarts_;  // joined text offset -> source line
  Block block_;
  std::string pendingText_;
  std::map<uint16_t, std::string> defined_;
  std::vector<PendingLink> links_;
};

}  // namespace

bool CompileHelp(const std::vector<SourceText>& sources, HelpDocument& doc,
                 std::vector<Diagnostic>& diagnostics) {
  doc = HelpDocument{};
  // The caller's list may already hold entries; success means that this call added none. On
  // failure doc still holds whatever was compiled.
  size_t before = diagnostics.size();
  Compiler compiler(doc, diagnostics);
  for (const SourceText& src : sources) compiler.Source(src);
  compiler.Finish();
  compiler.FillLinkTexts();
  return diagnostics.size() == before;
}

}  // namespace os2help
