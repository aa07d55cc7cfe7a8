/*
 * Takes a command line from text to result: percent expansion first, then parsing, then one
 * pipeline after another through RunPipeline. The prompt loop sends its lines down the same path.
 * lastCode carries each result to the && or || that follows, and exiting ends both the chain and
 * the prompt loop. Output is written directly to descriptors 1 and 2 without a buffer, so a
 * redirection takes effect at once.
 */
#include "cmd_session.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cmd_run.h"
#include "program_support.h"

namespace cmd {

namespace {

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a closed pipe or a full disk: the text is dropped
    text.remove_prefix(static_cast<size_t>(n));
  }
}

bool LookupVariable(std::string_view name, std::string& value, void*) {
  if (os2layer::Os2EnvValue(name, value)) return true;
  // The name as written wins; upper case is the second try, so %path% finds PATH.
  return os2layer::Os2EnvValue(os2layer::UpperCase(name), value);
}

}  // namespace

void Out(std::string_view text) { WriteAll(1, text); }
void Err(std::string_view text) { WriteAll(2, text); }
void OutLine(std::string_view text) {
  Out(text);
  Out("\r\n");
}
void ErrLine(std::string_view text) {
  Err(text);
  Err("\r\n");
}

std::string CurrentDirectory() {
  ULONG disk = 0, map = 0;
  if (DosQueryCurrentDisk(&disk, &map) != NO_ERROR || disk < 1 || disk > 26) return "C:\\";
  char dir[CCHMAXPATH] = "";
  ULONG size = sizeof dir;
  if (DosQueryCurrentDir(0, reinterpret_cast<PBYTE>(dir), &size) != NO_ERROR) dir[0] = '\0';
  // Drives count from 1: disk 3 gives 'A' + 3 - 1 = 'C'.
  return std::string(1, static_cast<char>('A' + disk - 1)) + ":\\" + dir;
}

int Session::RunLine(std::string_view line, const BatchFrame* batch) {
  cmdsyntax::ExpansionContext context;
  context.batch = batch != nullptr;
  context.batchArgs = batch ? &batch->args : nullptr;
  context.lookup = LookupVariable;
  std::string expanded = cmdsyntax::ExpandPercents(line, context);
  cmdsyntax::CommandLine parsed;
  std::string error;
  if (!cmdsyntax::ParseCommandLine(expanded, parsed, error)) {
    ErrLine(error);
    lastCode = kSyntaxError;
    return lastCode;
  }
  return RunCommandLine(parsed);
}

int Session::RunCommandLine(const cmdsyntax::CommandLine& line) {
  for (const auto& chained : line.pipelines) {
    if (exiting) break;
    // A skipped pipeline leaves lastCode alone: in "a && b || c" with a failing, b is skipped and
    // c still sees the failure of a.
    if (chained.condition == cmdsyntax::Condition::IfSucceeded && lastCode != 0) continue;
    if (chained.condition == cmdsyntax::Condition::IfFailed && lastCode == 0) continue;
    // Exec never returns, so it is allowed only when no other pipeline shares the line.
    lastCode = RunPipeline(*this, chained.pipeline, execLastCommand && line.pipelines.size() == 1);
  }
  return lastCode;
}

int Session::Interactive() {
  // One read can bring several lines or part of one; what follows the first line feed waits here
  // for the next round.
  std::string pending;
  char buf[4096];
  while (!exiting) {
    Out("[" + CurrentDirectory() + "]");
    std::string line;
    bool ended = false;
    while (true) {
      size_t nl = pending.find('\n');
      if (nl != std::string::npos) {
        line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        break;
      }
      ssize_t n = read(0, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Input that ends without a line feed still gives a last line, which runs before the loop
        // stops.
        line = std::move(pending);
        pending.clear();
        ended = true;
        break;
      }
      pending.append(buf, static_cast<size_t>(n));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) RunLine(line, nullptr);
    if (ended) {
      Out("\r\n");
      break;
    }
  }
  return exiting ? exitCode : lastCode;
}

}  // namespace cmd
