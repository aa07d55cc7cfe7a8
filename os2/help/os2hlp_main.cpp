// os2hlp: compiles help sources into a help file.
//   os2hlp -o OUT.hlp SOURCE...
// Errors go to standard error as "file:line: error: message"; the output is
// written only when every source compiled, and replaced atomically.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "helpsource.h"

namespace {

int Usage() {
  std::cerr << "usage: os2hlp -o OUTPUT.hlp SOURCE...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  std::vector<os2help::SourceText> sources;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-o") {
      if (++i >= argc) return Usage();
      output = argv[i];
      continue;
    }
    std::ifstream in(arg, std::ios::binary);
    if (!in) {
      std::cerr << arg << ": error: cannot open the source\n";
      return 1;
    }
    sources.push_back(
        {arg, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())});
  }
  if (output.empty() || sources.empty()) return Usage();

  os2help::HelpDocument doc;
  std::vector<os2help::Diagnostic> diags;
  if (!os2help::CompileHelp(sources, doc, diags)) {
    for (const auto& d : diags) std::cerr << d.Format() << '\n';
    return 1;
  }
  std::string bytes = os2help::Serialize(doc);
  std::string temp = output + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.good()) {
      std::cerr << output << ": error: cannot write the help file\n";
      std::remove(temp.c_str());
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, output, ec);
  if (ec) {
    std::cerr << output << ": error: " << ec.message() << '\n';
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}
