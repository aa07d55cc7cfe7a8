// The help source compiler, the help file format and the os2hlp tool.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "helpdoc.h"
#include "helpsource.h"
#include "render.h"

using namespace os2help;

namespace {

// A file that can't be opened gives an empty string, so a missing sample shows up as a compile
// failure.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Any diagnostic fails the test, even when CompileHelp returns true. These checks don't stop the
// test, so the document comes back in any case.
HelpDocument CompileOk(const std::string& text) {
  HelpDocument doc;
  std::vector<Diagnostic> diags;
  EXPECT_TRUE(CompileHelp({{"t.hsrc", text}}, doc, diags));
  for (const auto& d : diags) ADD_FAILURE() << d.Format();
  return doc;
}

HelpDocument Sample() { return CompileOk(ReadText(std::string(SOURCE_DIR) + "/sample.hsrc")); }

// Covers one level of the tree only; children need a call of their own.
std::vector<uint16_t> Ids(const std::vector<ContentsNode>& nodes) {
  std::vector<uint16_t> ids;
  for (const auto& n : nodes) ids.push_back(n.panel);
  return ids;
}

}  // namespace

TEST(HelpCompiler, SampleBuildsPanelsContentsIndexAndLinks) {
  HelpDocument doc = Sample();
  EXPECT_EQ(doc.title, "Sample Help");
  ASSERT_EQ(doc.panels.size(), 5u);

  auto contents = doc.Contents();
  EXPECT_EQ(Ids(contents), (std::vector<uint16_t>{100, 200}));
  EXPECT_EQ(Ids(contents[0].children), (std::vector<uint16_t>{110, 120}));
  EXPECT_TRUE(contents[1].children.empty());

  std::vector<std::string> terms;
  // Only the terms are compared, in order: the expected list is alphabetical, so the index has to
  // come out sorted.
  for (const auto& e : doc.index) terms.push_back(e.term);
  EXPECT_EQ(terms, (std::vector<std::string>{"finder", "options", "patterns", "searching",
                                             "settings", "starting a search"}));

  const Panel* intro = doc.FindPanel(100);
  ASSERT_NE(intro, nullptr);
  ASSERT_EQ(intro->blocks.size(), 3u);
  EXPECT_EQ(intro->blocks[0].kind, BlockKind::Heading);
  const auto& spans = intro->blocks[2].spans;
  // An assertion, because spans[3] is read below and a shorter list would be read out of bounds.
  ASSERT_GE(spans.size(), 4u);
  EXPECT_EQ(spans[1].kind, SpanKind::Link);
  EXPECT_EQ(spans[1].target, 110);
  EXPECT_EQ(spans[1].text, "Searching for files");  // a link without text shows the title
  EXPECT_EQ(spans[3].text, "the options");
  EXPECT_EQ(PlainText(intro->blocks[1]),
            "The finder looks for files by name, date, size and contents.");

  const Panel* search = doc.FindPanel(110);
  ASSERT_NE(search, nullptr);
  std::vector<BlockKind> kinds;
  for (const auto& b : search->blocks) kinds.push_back(b.kind);
  EXPECT_EQ(kinds, (std::vector<BlockKind>{BlockKind::Paragraph, BlockKind::Bullet,
                                           BlockKind::Bullet, BlockKind::Paragraph,
                                           BlockKind::Numbered, BlockKind::Numbered}));

  const Panel* options = doc.FindPanel(120);
  ASSERT_NE(options, nullptr);
  // Preformatted text keeps its leading spaces, inner runs of spaces and line break, where a
  // paragraph would be joined into one line.
  EXPECT_EQ(PlainText(options->blocks.back()), "  from 2024-01-01\n  to   2024-12-31");

  // The search ignores case and matches part of a title: "SEARCH" finds panel 110, "Searching for
  // files".
  EXPECT_EQ(doc.SearchTitles("SEARCH"), (std::vector<uint16_t>{110, 120}));
  EXPECT_TRUE(doc.SearchTitles("nothing like it").empty());
}

TEST(HelpCompiler, ErrorsNameFileAndLine) {
  struct Case {
    const char* source;
    const char* expected;
  } cases[] = {
      {"@panel 1 1 A\n@panel 1 1 B\n", "t.hsrc:2: error: panel 1 is already defined at t.hsrc:1"},
      {"@panel 0 1 A\n", "t.hsrc:1: error: panel id must be a number from 1 to 65535"},
      {"@panel 70000 1 A\n", "t.hsrc:1: error: panel id must be a number from 1 to 65535"},
      {"@panel 5 7 A\n", "t.hsrc:1: error: panel level must be a number from 0 to 6"},
      {"@panel 5 2 A\n",
       "t.hsrc:1: error: panel 5 has level 2 but the contents are only at level 0"},
      {"@panel 5 1\n", "t.hsrc:1: error: panel 5 has no title"},
      {"\nstray text\n", "t.hsrc:2: error: text outside a panel"},
      {"@panel 1 1 A\nfirst line\nsecond [[9]]\n",
       "t.hsrc:3: error: link to panel 9, which is not defined"},
      {"@panel 1 1 A\n[[x|y]]\n", "t.hsrc:2: error: link target must be a panel id, found 'x'"},
      {"@panel 1 1 A\nsee [[1\n", "t.hsrc:2: error: link without closing ]]"},
      {"@panel 1 1 A\n\none\nline **bold\n", "t.hsrc:4: error: ** without its closing **"},
      {"@panel 1 1 A\n@pre\nx\n", "t.hsrc:3: error: @pre without @end (opened at line 2)"},
      {"@panel 1 1 A\n@end\n", "t.hsrc:2: error: @end without @pre"},
      {"@index lost\n", "t.hsrc:1: error: @index outside a panel"},
      {"@panel 1 1 A\n@title late\n", "t.hsrc:2: error: @title must come before the first panel"},
      {"@panel 1 1 A\n@frobnicate\n", "t.hsrc:2: error: unknown directive @frobnicate"},
      {"# only a comment\n", "t.hsrc:1: error: no panels defined"},
  };
  for (const auto& c : cases) {
    HelpDocument doc;
    std::vector<Diagnostic> diags;
    EXPECT_FALSE(CompileHelp({{"t.hsrc", c.source}}, doc, diags)) << c.source;
    ASSERT_FALSE(diags.empty()) << c.source;
    // Only the first diagnostic counts, and only its beginning: it is cut to the length of the
    // expected text, so wording may follow without breaking the test.
    EXPECT_EQ(diags[0].Format().substr(0, std::string(c.expected).size()), c.expected)
        << "source:\n"
        << c.source;
  }
}

TEST(HelpCompiler, SourcesFormOneFileAndKeepTheirNames) {
  HelpDocument doc;
  std::vector<Diagnostic> diags;
  // The first source links to panel 2, which only the second one defines. Exactly one diagnostic,
  // the duplicate, shows that links are resolved across all sources. Line numbers start again with
  // each source, so the duplicate is at b.hsrc:3, while the message still names a.hsrc for the
  // first definition.
  EXPECT_FALSE(CompileHelp(
      {{"a.hsrc", "@panel 1 1 A\nSee [[2]].\n"}, {"b.hsrc", "@panel 2 2 B\n\n@panel 1 1 Again\n"}},
      doc, diags));
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags[0].Format(), "b.hsrc:3: error: panel 1 is already defined at a.hsrc:1");

  // A second source starts outside any panel, and the contents continue.
  diags.clear();
  // The list was emptied first, so the count of 1 covers this call alone.
  EXPECT_FALSE(CompileHelp({{"a.hsrc", "@panel 1 1 A\n"}, {"b.hsrc", "text\n"}}, doc, diags));
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags[0].Format(), "b.hsrc:1: error: text outside a panel");
  diags.clear();
  EXPECT_TRUE(
      CompileHelp({{"a.hsrc", "@panel 1 1 A\n"}, {"b.hsrc", "@panel 2 2 B\n"}}, doc, diags));
  // Panel 2 has level 2 in its own source, yet it becomes a child of panel 1 from the source
  // before it.
  EXPECT_EQ(Ids(doc.Contents()[0].children), (std::vector<uint16_t>{2}));
}

TEST(HelpFileFormat, RoundTripsAndRefusesDamage) {
  HelpDocument doc = Sample();
  std::string bytes = Serialize(doc);
  HelpDocument back;
  std::string error;
  ASSERT_TRUE(Deserialize(bytes, back, error)) << error;
  // Comparing the bytes of a second serialization covers all that the format stores, without a
  // comparison for each type.
  EXPECT_EQ(Serialize(back), bytes);

  // Every truncation is refused, and so is a count far beyond the data.
  for (size_t n = 0; n < bytes.size(); ++n)
    EXPECT_FALSE(Deserialize(std::string_view(bytes).substr(0, n), back, error)) << n;
  std::string huge = bytes;
  // The panel count's position depends on the title: "Sample Help" has 11 characters, so it is 8 +
  // 4 + 4 + 11 = 27, and the next line overwrites byte 30. If the fields before the count change,
  // this sum has to follow, or the test damages something else.
  size_t panelCount = 8 + 4 + 4 + doc.title.size();
  huge[panelCount + 3] = '\x7f';
  EXPECT_FALSE(Deserialize(huge, back, error));
  // A single byte after the end is refused too, so the data has to be used up exactly.
  EXPECT_FALSE(Deserialize(bytes + "x", back, error));
  EXPECT_FALSE(Deserialize("PK\x03\x04 not help", back, error));
  // Checks the message of the call just above; each refusal writes to the same string, so the two
  // lines belong together.
  EXPECT_EQ(error, "not a help file");
}

TEST(HelpRender, PanelHtmlEscapesAndLinks) {
  // Covers escaping in a title, a link inside a list item, and a bullet list followed directly by
  // a numbered one.
  HelpDocument doc = CompileOk(
      "@panel 1 1 A <b> & c\n* one\n* two [[2|next]]\n\n1. first\n\n@panel 2 1 B\ntext\n");
  std::string html = PanelHtml(*doc.FindPanel(1), true);
  EXPECT_NE(html.find("<h1>A &lt;b&gt; &amp; c <small>(1)</small></h1>"), std::string::npos);
  // Both bullets share one list, which is closed before the numbered list opens. The link's own
  // text "next" is shown in place of the title of panel 2.
  EXPECT_NE(html.find("<ul>\n<li>one</li>\n<li>two <a href=\"panel:2\">next</a></li>\n</ul>\n<ol>"),
            std::string::npos)
      << html;
  EXPECT_EQ(PanelFromLink("panel:2"), 2);
  // 0 is not a valid panel id, so it serves as the answer for "no panel". An id with anything
  // after it, as in "2x", is refused as a whole and not read as 2.
  EXPECT_EQ(PanelFromLink("panel:0"), 0);
  EXPECT_EQ(PanelFromLink("panel:2x"), 0);
  EXPECT_EQ(PanelFromLink("https://example.invalid/"), 0);
}

TEST(HelpTool, CompilesOrReportsAndWritesNothing) {
  namespace fs = std::filesystem;
  std::string dir = std::string(DELVIX_TEST_SCRATCH) + "/os2hlp." + std::to_string(getpid());
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Runs the real tool as a child process with its error output sent to a file, and returns the
  // exit code, or -1 when the child did not exit normally.
  auto run = [&](const std::string& source, const std::string& out, std::string& err) {
    std::string errFile = dir + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> args{OS2HLP_PATH, "-o", out, source};
    // Holds pointers into the strings of args, so args must be complete before this loop and stay
    // unchanged until the spawn. The null pointer ends the list, as posix_spawn requires.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    EXPECT_EQ(posix_spawn(&pid, OS2HLP_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    // Read only after waitpid, when the child has written everything.
    err = ReadText(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // The temporary stream is closed at the end of the statement, so the source is fully on disk
  // before the tool starts.
  std::ofstream(dir + "/bad.hsrc") << "@panel 1 1 A\nsee [[2]]\n";
  std::ofstream(dir + "/good.hsrc") << "@panel 1 1 A\ntext\n";
  std::string err;
  EXPECT_EQ(run(dir + "/bad.hsrc", dir + "/bad.hlp", err), 1);
  // Searched for and not compared whole, because the tool was given a full path and the directory
  // may stand before the file name.
  EXPECT_NE(err.find("bad.hsrc:2: error: link to panel 2, which is not defined"), std::string::npos)
      << err;
  // A failed compile must not leave an output file that could be taken for a good one.
  EXPECT_FALSE(fs::exists(dir + "/bad.hlp"));

  EXPECT_EQ(run(dir + "/good.hsrc", dir + "/good.hlp", err), 0) << err;
  HelpDocument doc;
  std::string error;
  // Loading the file shows that what the tool wrote is readable, which an exit code of 0 alone
  // wouldn't prove.
  EXPECT_TRUE(LoadHelpFile(dir + "/good.hlp", doc, error)) << error;
  EXPECT_NE(doc.FindPanel(1), nullptr);
  fs::remove_all(dir);
}
