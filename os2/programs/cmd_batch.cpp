// Batch files (.cmd): run line by line in the calling session, with %0..%9
// taken from the calling line as written. A line starting with ':' is a
// label and does nothing. Calling another batch file runs it and comes back.
#include <fstream>
#include <sstream>

#include "cmd_session.h"

namespace cmd {

namespace {
constexpr int kMaxBatchDepth = 16;  // a batch file that calls itself ends here
}

int Session::RunBatch(const std::string& hostPath, std::vector<std::string> args) {
  if (batchDepth_ >= kMaxBatchDepth) {
    ErrLine("Batch files are nested too deeply.");
    return kCommandFailed;
  }
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) {
    ErrLine("SYS0002: The system cannot find the file specified. " + hostPath);
    return kCommandFailed;
  }
  std::stringstream content;
  content << in.rdbuf();
  BatchFrame frame{std::move(args)};
  ++batchDepth_;
  bool echoBefore = echo;  // "@echo off" lasts as long as the batch file
  lastCode = 0;
  std::string line;
  std::istringstream lines(content.str());
  while (!exiting && std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == ':') continue;
    if (echo && line[first] != '@') OutLine("[" + CurrentDirectory() + "]" + line);
    RunLine(line, &frame);
  }
  --batchDepth_;
  echo = echoBefore;
  return lastCode;
}

}  // namespace cmd
