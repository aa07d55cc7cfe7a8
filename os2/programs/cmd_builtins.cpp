// Built-ins that change or show the session: echo, set, cd, the drive
// switch, exit, rem, call. The file built-ins live in cmd_files.cpp.
#include "cmd_builtins.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>

#include "cmd_run.h"
#include "program_support.h"

// Looks up a command name and returns the handler that runs inside the processor itself, so
// changes to the environment, the current directory and the session's fields outlast the command.
// A stage passes through UnglueCommandName first and FindBuiltin second; without that order "cd.."
// would match no entry of the table. Handlers take the parsed words from args and the text as
// written from rawArgs, print their own messages and return the result code. Failed system calls
// become message text through ErrorText, which the file commands share.
extern char** environ;

namespace cmd {

namespace {

using cmdsyntax::SimpleCommand;

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: tolower is undefined for negative values, which bytes above
  // 127 would be where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The arguments as written, joined by single blanks (echo and set show
// their text as it was written, quotes included).
std::string RawRest(const SimpleCommand& c, size_t from = 1) {
  std::string text;
  for (size_t i = from; i < c.rawArgs.size(); ++i) {
    if (i > from) text += ' ';
    text += c.rawArgs[i];
  }
  return text;
}

int Echo(Session& s, const SimpleCommand& c) {
  std::string text = RawRest(c);
  std::string word = Lower(text);
  // The comparison uses the raw text, so a quoted "on" keeps its quotes, does not match and is
  // printed like other text.
  if (c.args.size() == 2 && (word == "on" || word == "off")) {
    s.echo = word == "on";
    return 0;
  }
  if (c.args.size() == 1) {
    OutLine(s.echo ? "ECHO is on." : "ECHO is off.");
    return 0;
  }
  OutLine(text);
  return 0;
}

// "echo." and "echo:" print their rest, an empty line for nothing.
int EchoGlued(Session&, const SimpleCommand& c) {
  OutLine(RawRest(c));
  return 0;
}

// The words are ignored, but redirections of the stage have already been applied by RunPipeline
// when this runs.
int Rem(Session&, const SimpleCommand&) { return 0; }

int Set(Session&, const SimpleCommand& c) {
  std::string text = RawRest(c);
  // Only the first '=' separates: "A=B=C" sets A to "B=C".
  size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) {
    // Lists the variables whose names begin with the text (all without one).
    std::string prefix = os2layer::UpperCase(text);
    // The map puts the listing in name order, as environ has no order of its own.
    std::map<std::string, std::string> sorted;
    for (char** e = environ; e && *e; ++e) {
      std::string entry = *e;
      size_t at = entry.find('=');
      if (at == std::string::npos || at == 0) continue;
      std::string name = entry.substr(0, at);
      // Both sides are in upper case, so "set pa" also lists PATH. An empty prefix matches every
      // name.
      if (os2layer::UpperCase(name).compare(0, prefix.size(), prefix) != 0) continue;
      std::string value;
      // The value comes from the layer's own lookup where that succeeds; the host's text is only
      // the fallback.
      if (!os2layer::Os2EnvValue(name, value)) value = entry.substr(at + 1);
      sorted[name] = value;
    }
    if (sorted.empty() && !prefix.empty()) {
      ErrLine("Environment variable " + text + " not defined");
      return kCommandFailed;
    }
    for (const auto& [name, value] : sorted) OutLine(name + "=" + value);
    return 0;
  }
  std::string name = text.substr(0, eq), value = text.substr(eq + 1);
  // "set NAME=" with nothing after the sign removes the variable instead of storing an empty one.
  int rc = value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
  if (rc != 0) {
    ErrLine("The environment variable cannot be set: " + name);
    return kCommandFailed;
  }
  return 0;
}

bool IsDriveOnly(const std::string& text) {
  return text.size() == 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]));
}

int ChangeDrive(Session&, const SimpleCommand& c) {
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c.args[0][0])));
  // Drives are numbered from 1 for A, so "c:" gives 'C' - 'A' + 1 = 3. FindBuiltin hands out this
  // handler only for a letter and a colon, which makes args[0][0] a valid letter here.
  APIRET rc = DosSetDefaultDisk(static_cast<ULONG>(letter - 'A' + 1));
  if (rc != NO_ERROR) {
    ErrLine(ErrorText(rc));
    return kCommandFailed;
  }
  return 0;
}

int ChangeDir(Session&, const SimpleCommand& c) {
  // cd takes the rest of the line: a path with blanks need not be quoted.
  std::string path;
  for (size_t i = 1; i < c.args.size(); ++i) {
    if (i > 1) path += ' ';
    path += c.args[i];
  }
  if (path.empty()) {
    OutLine(CurrentDirectory());
    return 0;
  }
  if (IsDriveOnly(path)) {
    // The current directory of that drive; it does not become current.
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    char dir[CCHMAXPATH] = "";
    ULONG size = sizeof dir;
    APIRET rc = DosQueryCurrentDir(static_cast<ULONG>(letter - 'A' + 1),
                                   reinterpret_cast<PBYTE>(dir), &size);
    if (rc != NO_ERROR) {
      ErrLine(ErrorText(rc));
      return kCommandFailed;
    }
    // DosQueryCurrentDir returns the path without drive and leading backslash, so both are added
    // here; at the root dir is empty and the result is "C:\".
    OutLine(std::string(1, letter) + ":\\" + dir);
    return 0;
  }
  APIRET rc = DosSetCurrentDir(path.c_str());
  if (rc != NO_ERROR) {
    ErrLine(ErrorText(rc) + " " + path);
    return kCommandFailed;
  }
  return 0;
}

int Exit(Session& s, const SimpleCommand& c) {
  // Only sets the flag: the loop in RunBatch sees it and stops, at every nesting depth, and main
  // then returns exitCode.
  s.exiting = true;
  // A given code is cut to one byte: "exit 256" ends with 0 and "exit -1" with 255. Text that is
  // no number counts as 0. Without an argument the last command's code is passed on.
  s.exitCode = c.args.size() > 1 ? std::atoi(c.args[1].c_str()) & 0xFF : s.lastCode;
  return s.exitCode;
}

int Call(Session& s, const SimpleCommand& c) {
  if (c.args.size() < 2) return 0;
  cmdsyntax::Pipeline p;
  SimpleCommand inner;
  // Both lists drop their first word together, because the handlers and the unglue step rely on
  // args and rawArgs having the same positions. Redirections are not copied: they belong to the
  // outer stage and are already in force.
  inner.args.assign(c.args.begin() + 1, c.args.end());
  inner.rawArgs.assign(c.rawArgs.begin() + 1, c.rawArgs.end());
  p.stages.push_back(std::move(inner));
  return RunPipeline(s, p);
}

// Keys must be in lower case, since FindBuiltin lowers the name before it searches.
const std::map<std::string, Builtin>& Table() {
  static const std::map<std::string, Builtin> table = {
      {"echo", Echo},    {"echo.", EchoGlued}, {"echo:", EchoGlued}, {"rem", Rem},
      {"set", Set},      {"cd", ChangeDir},    {"chdir", ChangeDir}, {"exit", Exit},
      {"call", Call},    {"copy", Copy},       {"del", Delete},      {"erase", Delete},
      {"ren", Rename},   {"rename", Rename},   {"md", MakeDir},      {"mkdir", MakeDir},
      {"rd", RemoveDir}, {"rmdir", RemoveDir}, {"type", Type},       {"dir", Dir},
  };
  return table;
}

}  // namespace

Builtin FindBuiltin(std::string_view name) {
  // Tested before the table, which has no entries for drive letters.
  if (IsDriveOnly(std::string(name))) return ChangeDrive;
  auto it = Table().find(Lower(name));
  return it == Table().end() ? nullptr : it->second;
}

void UnglueCommandName(SimpleCommand& c) {
  if (c.args.empty()) return;
  std::string& name = c.args[0];
  std::string lower = Lower(name);
  auto split = [&](size_t at) {
    std::string rest = name.substr(at);
    // The raw word may be longer than the parsed one because of quotes, so the rest is counted
    // from its end. If the raw word is shorter than the rest, the parsed text is used for both.
    std::string rawRest = c.rawArgs[0].size() >= rest.size()
                              ? c.rawArgs[0].substr(c.rawArgs[0].size() - rest.size())
                              : rest;
    name.erase(at);
    c.rawArgs[0] = name;
    c.args.insert(c.args.begin() + 1, rest);
    c.rawArgs.insert(c.rawArgs.begin() + 1, rawRest);
  };
  // "echo.hello" is cut at 5 into "echo." and "hello". A bare "echo." has length 5 and stays
  // whole, as the table knows it by that name.
  if ((lower.rfind("echo.", 0) == 0 || lower.rfind("echo:", 0) == 0) && lower.size() > 5) {
    split(5);
  } else if (lower.rfind("cd", 0) == 0 && lower.size() > 2 &&
             (lower[2] == '.' || lower[2] == '\\')) {
    split(2);
  }
}

std::string ErrorText(unsigned long rc) {
  static const std::map<unsigned long, const char*> texts = {
      {2, "The system cannot find the file specified."},
      {3, "The system cannot find the path specified."},
      {4, "The system cannot open the file."},
      {5, "Access is denied."},
      {8, "There is not enough memory available to process this command."},
      {15, "The system cannot find the drive specified."},
      {16, "The directory cannot be removed."},
      {17, "The system cannot move the file to a different disk drive."},
      {18, "There are no more files."},
      {19, "The media is write protected."},
      {21, "The drive is not ready."},
      {32, "The process cannot access the file because it is being used by another process."},
      {80, "The file exists."},
      {87, "The parameter is incorrect."},
      {112, "There is not enough space on the disk."},
      {123, "The file name, directory name, or volume label syntax is incorrect."},
      {145, "The directory is not empty."},
      {206, "The file name or extension is too long."},
  };
  char code[16];
  // The remainder keeps the number to four digits, so 5 prints as "SYS0005: " and the buffer
  // cannot overflow.
  std::snprintf(code, sizeof code, "SYS%04lu: ", rc % 10000);
  auto it = texts.find(rc);
  return std::string(code) + (it == texts.end() ? "The command failed." : it->second);
}

}  // namespace cmd
