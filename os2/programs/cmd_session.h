// One run of the command processor: its echo state, the result of the last
// command, and the execution of lines, batch files and the prompt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cmd_syntax.h"

namespace cmd {

// Result codes the processor produces itself. 255 is never one of them: the
// program reads 255 from a child as "try again".
constexpr int kSyntaxError = 1;
constexpr int kCommandFailed = 1;
constexpr int kNotFound = 127;  // no such command, program or batch file

struct BatchFrame {
  std::vector<std::string> args;  // %0 .. %9 as written on the calling line
};

class Session {
 public:
  // Expands, parses and runs one line; returns the result of its last command.
  int RunLine(std::string_view line, const BatchFrame* batch);

  // Runs a batch file line by line in this session (a batch file's cd and
  // drive switch stay in effect afterwards, as the prompt after /K needs).
  int RunBatch(const std::string& hostPath, std::vector<std::string> args);

  // Reads commands from standard input with a prompt until exit or the end.
  int Interactive();

  bool echo = true;  // batch files echo their lines while this is on
  int lastCode = 0;
  bool exiting = false;  // "exit" was run
  int exitCode = 0;
  // The line is the processor's last work (/C): a line of one program with
  // only redirections becomes that program in place of the processor.
  bool execLastCommand = false;

 private:
  int RunCommandLine(const cmdsyntax::CommandLine& line);
  int batchDepth_ = 0;
};

// Output of the built-ins goes to the current descriptor 1 (which may be
// redirected), errors to descriptor 2. Lines end in CR LF.
void Out(std::string_view text);
void Err(std::string_view text);
void OutLine(std::string_view text);
void ErrLine(std::string_view text);

// The current drive and directory as "X:\DIR".
std::string CurrentDirectory();

}  // namespace cmd
