// The help source language, compiled into a HelpDocument.
//
//   # a comment (at the start of a line)
//   @title Delvix Help                 title of the help file (before the first panel)
//   @panel 100 1 Searching for files   panel id (1-65535), contents level (0-6), title
//   @index searching                   an index term for the current panel
//   = Heading                          a heading; "== Sub" a subheading
//   Text lines form a paragraph up to the next blank line.
//   * a bullet item, 1. a numbered item (indented lines continue the item)
//   @pre ... @end                      preformatted lines, kept as they are
//
// Inline: **bold**, [[200]] (a link showing the target's title) and
// [[200|text]]; a backslash takes the next character literally.
// A panel's level may be at most one deeper than the level before it.
#pragma once

#include <string>
#include <vector>

#include "helpdoc.h"

namespace os2help {

struct SourceText {
  std::string name;  // shown in diagnostics
  std::string text;
};

struct Diagnostic {
  std::string file;
  int line = 0;
  std::string message;
  std::string Format() const;  // "file:line: error: message"
};

// Compiles the sources in order into one document. Returns false when any
// diagnostic was produced; every error found is reported, not just the first.
bool CompileHelp(const std::vector<SourceText>& sources, HelpDocument& doc,
                 std::vector<Diagnostic>& diagnostics);

}  // namespace os2help
