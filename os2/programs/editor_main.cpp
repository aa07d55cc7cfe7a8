// e.exe PATH: edits a file and returns when the user has finished, with the
// editor's exit code as the result.
//
// The editor is $VISUAL, else $EDITOR (a program name with optional
// arguments, split at blanks; never given to a shell). It runs in this
// terminal when there is one or no desktop at all, else in the desktop's
// terminal ($TERMINAL, x-terminal-emulator or xterm, with -e). Without either
// variable the desktop's text editor is started in a mode that waits.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host_spawn.h"
#include "program_support.h"

namespace {

constexpr const char* kProgram = "e";

std::vector<std::string> SplitBlanks(const std::string& text) {
  std::vector<std::string> words;
  size_t pos = 0;
  while ((pos = text.find_first_not_of(" \t", pos)) != std::string::npos) {
    size_t end = text.find_first_of(" \t", pos);
    words.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    pos = end;
  }
  return words;
}

bool HaveDesktop() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The command that edits host and waits; empty when nothing fits.
std::vector<std::string> EditorCommand(const std::string& host) {
  std::vector<std::string> editor = SplitBlanks(Env("VISUAL"));
  if (editor.empty()) editor = SplitBlanks(Env("EDITOR"));
  if (!editor.empty()) {
    editor.push_back(host);
    if (isatty(0) || !HaveDesktop()) return editor;
    for (std::string terminal :
         {Env("TERMINAL"), std::string("x-terminal-emulator"), std::string("xterm")}) {
      if (terminal.empty() || hostspawn::FindOnPath(terminal).empty()) continue;
      std::vector<std::string> command{terminal, "-e"};
      command.insert(command.end(), editor.begin(), editor.end());
      return command;
    }
    return editor;
  }
  // Desktop text editors and the switch that makes each wait for its window.
  const std::vector<std::vector<std::string>> desktopEditors = {
      {"gedit", "--wait"}, {"kate", "--block"}, {"mousepad", "--disable-server"}};
  for (const auto& candidate : desktopEditors) {
    if (hostspawn::FindOnPath(candidate[0]).empty()) continue;
    std::vector<std::string> command = candidate;
    command.push_back(host);
    return command;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string path = programs::TailAsOnePath(argc, argv);
    if (path.empty()) {
      programs::Complain(kProgram, "usage: e PATH");
      return 1;
    }
    std::string host;
    if (programs::HostPathForOutput(path, host) != NO_ERROR) {
      programs::Complain(kProgram, "cannot use the path " + path);
      return 1;
    }
    std::vector<std::string> command = EditorCommand(host);
    if (command.empty()) {
      programs::Complain(kProgram, "no editor found: set VISUAL or EDITOR");
      return 1;
    }
    pid_t pid = hostspawn::Spawn(command, {});
    if (pid < 0) {
      programs::Complain(kProgram, "cannot start " + command[0]);
      return 1;
    }
    return hostspawn::Wait(pid);
  } catch (...) {
    programs::Complain(kProgram, "out of memory");
    return 1;
  }
}
