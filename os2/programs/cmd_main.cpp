// cmd.exe: the layer's command processor.
//
//   cmd.exe /C COMMAND   runs the command and ends with its result code
//   cmd.exe /K COMMAND   runs the command, then prompts for more
//   cmd.exe              prompts for commands
//
// Started by DosExecPgm it reads its raw command tail; started from a host
// shell the words after /C or /K are joined by blanks and read the same way.
#include <cctype>
#include <string>
#include <vector>

#include "cmd_run.h"
#include "cmd_session.h"
#include "program_support.h"

namespace {

enum class Mode { Run, RunAndPrompt, Prompt };

bool IsSwitch(std::string_view word, char letter) {
  return word.size() == 2 && word[0] == '/' &&
         std::toupper(static_cast<unsigned char>(word[1])) == letter;
}

// Finds /C or /K among the leading switches of a raw tail.
Mode ReadTail(const std::string& tail, std::string& command) {
  size_t pos = 0;
  while (true) {
    pos = tail.find_first_not_of(" \t", pos);
    if (pos == std::string::npos || tail[pos] != '/' || pos + 1 >= tail.size()) break;
    std::string_view word(tail.data() + pos, 2);
    bool ends = pos + 2 >= tail.size() || tail[pos + 2] == ' ' || tail[pos + 2] == '\t' ||
                tail[pos + 2] == '"';
    if (ends && (IsSwitch(word, 'C') || IsSwitch(word, 'K'))) {
      command = tail.substr(pos + 2);
      return IsSwitch(word, 'C') ? Mode::Run : Mode::RunAndPrompt;
    }
    size_t end = tail.find_first_of(" \t", pos);
    if (end == std::string::npos) break;
    pos = end;  // another switch (/Q, ...): ignored
  }
  command = pos == std::string::npos ? std::string() : tail.substr(pos);
  return command.empty() ? Mode::Prompt : Mode::Run;
}

Mode ReadArgv(int argc, char** argv, std::string& command) {
  for (int i = 1; i < argc; ++i) {
    if (IsSwitch(argv[i], 'C') || IsSwitch(argv[i], 'K')) {
      for (int j = i + 1; j < argc; ++j) {
        if (j > i + 1) command += ' ';
        command += argv[j];
      }
      return IsSwitch(argv[i], 'C') ? Mode::Run : Mode::RunAndPrompt;
    }
  }
  return Mode::Prompt;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    cmd::InstallSignalForwarding();
    std::string command;
    // A raw tail from DosExecPgm arrives as the single argument it is.
    bool rawTail = argc == 2 && os2layer::CommandTail(argc, argv) == argv[1];
    Mode mode = rawTail ? ReadTail(argv[1], command) : ReadArgv(argc, argv, command);
    cmd::Session session;
    session.execLastCommand = mode == Mode::Run;
    if (mode != Mode::Prompt) session.RunLine(command, nullptr);
    if (session.exiting) return session.exitCode;
    if (mode == Mode::Run) return session.lastCode;
    return session.Interactive();
  } catch (...) {
    cmd::ErrLine("cmd: out of memory");
    return cmd::kCommandFailed;
  }
}
