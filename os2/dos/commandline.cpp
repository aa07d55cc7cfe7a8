// Command tails: how the C runtime splits them, and how a layer program gets
// the raw tail that DosExecPgm was given.
//
// Convention: DosExecPgm starts a layer program with exactly two arguments,
// the program name as the caller gave it and the raw command tail, and puts
// the same tail into the environment variable DELVIX_COMMAND_TAIL. A program
// whose argv has that shape and whose tail equals the variable takes argv[1]
// as its raw tail. Anything else (a layer program started from a host shell,
// or a variable inherited by accident) is an ordinary argv and is used as it
// is; its tail is rebuilt with the quoting that SplitCommandTail undoes.
#include "commandline.h"

#include <os2layer.h>

#include <cstdlib>
#include <cstring>

namespace os2dos {

bool HasRawTail(int argc, char** argv) {
  const char* marker = getenv(kCommandTailVariable);
  return marker && argc == 2 && argv && argv[1] && std::strcmp(argv[1], marker) == 0;
}

std::string QuoteArgument(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string_view::npos) return std::string(arg);
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, the quote itself escaped.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');  // they stand before the closing quote
  out += '"';
  return out;
}

}  // namespace os2dos

namespace os2layer {

std::vector<std::string> SplitCommandTail(std::string_view tail) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (size_t i = 0; i < tail.size();) {
    char c = tail[i];
    if ((c == ' ' || c == '\t') && !quoted) {
      if (inArgument) args.push_back(std::move(current));
      current.clear();
      inArgument = false;
      ++i;
      continue;
    }
    inArgument = true;
    if (c == '\\') {
      size_t run = tail.find_first_not_of('\\', i);
      if (run == std::string_view::npos) run = tail.size();
      size_t count = run - i;
      if (run < tail.size() && tail[run] == '"') {
        // 2n backslashes and a quote: n backslashes, the quote groups;
        // 2n+1: n backslashes and a literal quote.
        current.append(count / 2, '\\');
        if (count % 2 == 1) {
          current += '"';
          i = run + 1;
        } else {
          i = run;
        }
      } else {
        current.append(count, '\\');
        i = run;
      }
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
    } else {
      current += c;
    }
    ++i;
  }
  if (inArgument) args.push_back(std::move(current));
  return args;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> args;
  if (argc > 0 && argv && argv[0]) args.emplace_back(argv[0]);
  if (os2dos::HasRawTail(argc, argv)) {
    for (auto& arg : SplitCommandTail(argv[1])) args.push_back(std::move(arg));
    return args;
  }
  for (int i = 1; i < argc; ++i)
    if (argv[i]) args.emplace_back(argv[i]);
  return args;
}

std::string CommandTail(int argc, char** argv) {
  if (os2dos::HasRawTail(argc, argv)) return argv[1];
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    if (!tail.empty()) tail += ' ';
    tail += os2dos::QuoteArgument(argv[i]);
  }
  return tail;
}

}  // namespace os2layer
