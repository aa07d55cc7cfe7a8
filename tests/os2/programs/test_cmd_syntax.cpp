// Command lines as the program writes them, and what the command processor
// must make of them: argument vectors, redirections, operators.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cmd_syntax.h"

using cmdsyntax::CommandLine;
using cmdsyntax::Condition;
using cmdsyntax::ParseCommandLine;
using cmdsyntax::QuoteArgument;
using Kind = cmdsyntax::Redirection::Kind;
using Args = std::vector<std::string>;

namespace {

// Feeds command lines to the parser, the quoting helper, the percent expander and the argument
// splitter, and compares the structures and strings that come back. Most tests go through one
// helper that records a failure together with the parser's error text and still returns what was
// filled in, so indexing its result is valid only once the sizes are known. In the round trip of
// quoted names the line is built, expanded and then parsed, in that order, because expansion works
// on raw text that the parser has not yet split.
CommandLine Parse(const std::string& line) {
  CommandLine out;
  std::string error;
  EXPECT_TRUE(ParseCommandLine(line, out, error)) << line << ": " << error;
  return out;
}

// Empty args mean that the line must parse to no pipeline at all, not to a command without words;
// redirs is not looked at then.
struct LineCase {
  std::string line;
  Args args;                                   // of the only command
  std::vector<cmdsyntax::Redirection> redirs;  // of the only command
};

TEST(CmdSyntax, LinesGiveArgumentVectorsAndRedirections) {
  // A redirection reads as handle, kind, target, duplicated handle, with -1 where nothing is
  // duplicated, so "2>&1" gives {2, Duplicate, "", 1}. A digit is a handle only when it touches
  // the operator: "2>err.txt" redirects handle 2, while "echo 2 >f" keeps 2 as an argument and
  // redirects handle 1.
  const LineCase cases[] = {
      {R"(unzip.exe -Z -l "C:\A B\x.zip">C:\P\DvxfndTmp\TTmp0A)",
       {"unzip.exe", "-Z", "-l", R"(C:\A B\x.zip)"},
       {{1, Kind::Output, R"(C:\P\DvxfndTmp\TTmp0A)", -1}}},
      {R"(EAUTIL "C:\d\a.txt"  C:\T\ATTRIB.EA /P /S)",
       {"EAUTIL", R"(C:\d\a.txt)", R"(C:\T\ATTRIB.EA)", "/P", "/S"},
       {}},
      // The restart command ends in a stray quote.
      {R"(SETBOOT /IBD:C")", {"SETBOOT", "/IBD:C"}, {}},
      {R"(zip.exe -f "C:\T\a.zip" "docs\read me.txt")",
       {"zip.exe", "-f", R"(C:\T\a.zip)", R"(docs\read me.txt)"},
       {}},
      {"prog >>out.txt 2>&1 <in.txt",
       {"prog"},
       {{1, Kind::Append, "out.txt", -1},
        {2, Kind::Duplicate, "", 1},
        {0, Kind::Input, "in.txt", -1}}},
      {"prog 2>err.txt", {"prog"}, {{2, Kind::Output, "err.txt", -1}}},
      {"echo 2 >f", {"echo", "2"}, {{1, Kind::Output, "f", -1}}},
      {R"(prog > "C:\a b>c.txt")", {"prog"}, {{1, Kind::Output, "C:\\a b>c.txt", -1}}},
      {"echo a^&b ^| c^>d ^^", {"echo", "a&b", "|", "c>d", "^"}, {}},
      {R"(say "a"b"c" x"y z")", {"say", "abc", "xy z"}, {}},
      {R"(say "" """" "a""b")", {"say", "", "\"", "a\"b"}, {}},
      {"say\ta\r\nb", {"say", "a", "b"}, {}},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    CommandLine parsed = Parse(c.line);
    if (c.args.empty()) {
      EXPECT_TRUE(parsed.pipelines.empty()) << c.line;
      continue;
    }
    // ASSERT rather than EXPECT, because the index below would run off an empty vector.
    ASSERT_EQ(parsed.pipelines.size(), 1u) << c.line;
    ASSERT_EQ(parsed.pipelines[0].pipeline.stages.size(), 1u) << c.line;
    const auto& cmd = parsed.pipelines[0].pipeline.stages[0];
    EXPECT_EQ(cmd.args, c.args) << c.line;
    EXPECT_EQ(cmd.redirections, c.redirs) << c.line;
  }
}

// Every character a Linux file name can hold survives QuoteArgument as one
// argument and never becomes an operator, a redirection or an expansion.
TEST(CmdSyntax, QuotedHostileNamesStayOneArgument) {
  // A trailing backslash must not swallow the closing quote, an empty name must still give an
  // argument, and "%PATH%" or "%1%2" must come through expansion unchanged.
  const std::string names[] = {"plain",      "with blank", "a\"b",      "\"",           "\"\"",
                               "end\"",      "a&b&&c",     "x|y||z",    "<in>out>>app", "2>&1",
                               "^caret^",    "50%",        "%PATH%",    "%1%2",         "$HOME",
                               "`id`",       "$(id)",      "new\nline", "cr\rhere",     "tab\there",
                               "semi;colon", "(paren)",    "C:\\dir\\", "\\\\\"",       "@at",
                               "",           "ümlaut",     "*?[x]",     "-rf"};
  // Names are tried in pairs because a quote left open in the first would swallow the blank and
  // run into the second.
  for (const auto& a : names) {
    for (const auto& b : names) {
      std::string line =
          "copy " + QuoteArgument(a) + " " + QuoteArgument(b) + ">" + QuoteArgument(a + ".out");
      // Batch mode is the harder setting for a name with percent signs: it also shortens %% to %
      // and replaces %1, which a typed line leaves alone.
      cmdsyntax::ExpansionContext batch;
      batch.batch = true;
      std::string expanded = cmdsyntax::ExpandPercents(line, batch);
      CommandLine parsed = Parse(expanded);
      ASSERT_EQ(parsed.pipelines.size(), 1u) << line;
      ASSERT_EQ(parsed.pipelines[0].pipeline.stages.size(), 1u) << line;
      const auto& cmd = parsed.pipelines[0].pipeline.stages[0];
      EXPECT_EQ(cmd.args, (Args{"copy", a, b})) << line;
      ASSERT_EQ(cmd.redirections.size(), 1u) << line;
      EXPECT_EQ(cmd.redirections[0].target, a + ".out") << line;
      // An at sign makes a command quiet only in front of it; the name "@at" as an argument must
      // not.
      EXPECT_FALSE(cmd.quiet);
      // The layer's programs read their tails by the same rule.
      EXPECT_EQ(cmdsyntax::SplitArguments(QuoteArgument(a) + " " + QuoteArgument(b)), (Args{a, b}));
    }
  }
}

TEST(CmdSyntax, OperatorsChainAndPipe) {
  // The pipe binds tighter than the other operators, so "d | e | f" is one pipeline of three
  // stages and the line holds four pipelines. Each condition belongs to the pipeline after its
  // operator, the first one is Always, and the trailing & adds no empty command.
  CommandLine parsed = Parse("a 1 & b && c || d | e | f &");
  ASSERT_EQ(parsed.pipelines.size(), 4u);
  EXPECT_EQ(parsed.pipelines[0].condition, Condition::Always);
  EXPECT_EQ(parsed.pipelines[1].condition, Condition::Always);
  EXPECT_EQ(parsed.pipelines[2].condition, Condition::IfSucceeded);
  EXPECT_EQ(parsed.pipelines[3].condition, Condition::IfFailed);
  EXPECT_EQ(parsed.pipelines[0].pipeline.stages[0].args, (Args{"a", "1"}));
  const auto& last = parsed.pipelines[3].pipeline.stages;
  ASSERT_EQ(last.size(), 3u);
  EXPECT_EQ(last[0].args, Args{"d"});
  EXPECT_EQ(last[2].args, Args{"f"});

  // The at sign is taken off the word, so the command is "echo" and not "@echo".
  CommandLine quiet = Parse("@echo off");
  EXPECT_TRUE(quiet.pipelines[0].pipeline.stages[0].quiet);
  EXPECT_EQ(quiet.pipelines[0].pipeline.stages[0].args, (Args{"echo", "off"}));

  // The raw spelling is kept for batch arguments and layer program tails.
  CommandLine raw = Parse(R"(cd "\My Dir" x^&y)");
  EXPECT_EQ(raw.pipelines[0].pipeline.stages[0].rawArgs, (Args{"cd", R"("\My Dir")", "x^&y"}));
}

TEST(CmdSyntax, SyntaxErrorsAreRefused) {
  // A trailing & is accepted in the test above, but a pipe, && or || still needs a command after
  // it, and a redirection needs its target before the next operator.
  for (const char* line : {"| a", "a |", "a && ", "a ||", "a >", "a > | b", "& a", "a < "}) {
    CommandLine out;
    std::string error;
    EXPECT_FALSE(ParseCommandLine(line, out, error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

// The false return lets the expander tell an undefined variable from an empty one: in a batch file
// %UNSET% vanishes, on a typed line it stays as written. The data pointer is untyped, so the
// context must carry a map of exactly this type.
bool Lookup(std::string_view name, std::string& value, void* data) {
  auto* env = static_cast<std::map<std::string, std::string>*>(data);
  auto it = env->find(std::string(name));
  if (it == env->end()) return false;
  value = it->second;
  return true;
}

TEST(CmdSyntax, PercentExpansion) {
  std::map<std::string, std::string> env{{"HOME", "C:\\HOME"}, {"A", "x%B%y"}};
  // Element 0 answers %0, and numbers past the end give nothing, so "echo %0 %3 %9." becomes "echo
  // SPCHDIR.CMD  .". The last element keeps its quotes, which therefore reappear in the result of
  // %2 and %*.
  Args batchArgs{"SPCHDIR.CMD", "C:", "\"\\My Dir\""};
  cmdsyntax::ExpansionContext batch{true, &batchArgs, Lookup, &env};
  cmdsyntax::ExpansionContext line{false, nullptr, Lookup, &env};
  // Quoted text is not expanded, and a doubled quote closes and reopens it: in "a""%1" %1 the
  // first %1 is still inside quotes and stays, while the second becomes C:. A caret in front also
  // protects the percent sign.
  struct Case {
    const cmdsyntax::ExpansionContext* context;
    std::string in, out;
  } cases[] = {
      {&batch, "%1", "C:"},
      {&batch, "cd %2", "cd \"\\My Dir\""},
      {&batch, "echo %0 %3 %9.", "echo SPCHDIR.CMD  ."},
      {&batch, "echo %*", "echo C: \"\\My Dir\""},
      {&batch, "echo 50%% %HOME% %UNSET%!", "echo 50% C:\\HOME !"},
      {&batch, "copy \"a%1b%HOME%\" x", "copy \"a%1b%HOME%\" x"},
      {&batch, "copy \"a\"\"%1\" %1", "copy \"a\"\"%1\" C:"},
      {&batch, "echo ^%1 100%", "echo ^%1 100%"},
      {&line, "echo %HOME% %UNSET% %% %1", "echo C:\\HOME %UNSET% %% %1"},
      {&line, "echo %A%", "echo x%B%y"},  // no second pass
      {&line, "echo \"%HOME%\"", "echo \"%HOME%\""},
  };
  for (const auto& c : cases) EXPECT_EQ(cmdsyntax::ExpandPercents(c.in, *c.context), c.out) << c.in;
}

TEST(CmdSyntax, ProgramTailsKeepOperatorsAsText) {
  EXPECT_EQ(cmdsyntax::SplitArguments(R"( "C:\a""b.txt"  C:\T\ATTRIB.EA /P /S )"),
            (Args{"C:\\a\"b.txt", "C:\\T\\ATTRIB.EA", "/P", "/S"}));
  // The unmatched quote at the end is dropped, just as the full parser drops it from the restart
  // command.
  EXPECT_EQ(cmdsyntax::SplitArguments("a&b c>d /IBD:C\""), (Args{"a&b", "c>d", "/IBD:C"}));
  EXPECT_TRUE(cmdsyntax::SplitArguments("  \t ").empty());
}

}  // namespace
