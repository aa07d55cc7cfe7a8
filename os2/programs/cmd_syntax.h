// The command processor's syntax: how a command line becomes argument vectors,
// redirections and the operators between commands. Pure text processing with
// no calls into the layer, so that it can be checked as a table.
//
// Quoting rule (the program quotes every path it places in a command line with
// QuoteArgument):
//   - Outside double quotes, blanks and tabs separate arguments; CR and LF count
//     as blanks; & | < > are operators; ^ makes the next character ordinary.
//   - A double quote opens a quoted section. Inside it every character is
//     ordinary (including & | < > ^ % and line feeds) except the double quote:
//     two double quotes ("") stand for one literal quote, a single one closes the
//     section. A quoted section may adjoin other text of the same argument.
//   - An unterminated quoted section ends at the end of the line.
//   - Percent expansion (%1, %VAR%) happens outside quotes only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cmdsyntax {

// Wraps text in double quotes with every quote doubled, so that it comes back
// as exactly one argument whatever it contains.
std::string QuoteArgument(std::string_view text);

struct Redirection {
  enum class Kind { Input, Output, Append, Duplicate };
  int fd = 1;  // the descriptor of the command that is redirected
  Kind kind = Kind::Output;
  std::string target;  // file name (unquoted), empty for Duplicate
  int sourceFd = -1;   // Duplicate: the descriptor copied onto fd (2>&1)
  bool operator==(const Redirection&) const = default;
};

struct SimpleCommand {
  std::vector<std::string> args;     // unquoted argument vector, args[0] the command name
  std::vector<std::string> rawArgs;  // the same arguments as they were written
  std::vector<Redirection> redirections;
  bool quiet = false;  // started with '@': not echoed in a batch file
};

// Commands joined by '|'.
struct Pipeline {
  std::vector<SimpleCommand> stages;
};

// How a pipeline depends on the one before it.
enum class Condition { Always, IfSucceeded, IfFailed };  // '&', '&&', '||'

struct ChainedPipeline {
  Condition condition = Condition::Always;  // the first one is always Always
  Pipeline pipeline;
};

struct CommandLine {
  std::vector<ChainedPipeline> pipelines;
};

// Parses one (already expanded) line. Returns false with a message in error on
// a syntax error: an operator without a command, a redirection without a file.
bool ParseCommandLine(std::string_view line, CommandLine& out, std::string& error);

// Splits a command tail into arguments by the same word rules (quotes, "",
// ^), with operators taken as ordinary characters: the layer's own programs
// read their tails this way.
std::vector<std::string> SplitArguments(std::string_view tail);

// Values that percent expansion needs.
struct ExpansionContext {
  bool batch = false;                                   // inside a batch file
  const std::vector<std::string>* batchArgs = nullptr;  // %0 .. %9 as written
  // Looks up an environment variable; false when it is not set.
  bool (*lookup)(std::string_view name, std::string& value, void* data) = nullptr;
  void* lookupData = nullptr;
};

// Replaces %0..%9, %* (batch files), %% (batch files) and %NAME% outside
// double quotes. An unset %NAME% disappears in a batch file and stays as
// written on a command line, as cmd has it. Substituted text is not expanded
// again.
std::string ExpandPercents(std::string_view line, const ExpansionContext& context);

}  // namespace cmdsyntax
