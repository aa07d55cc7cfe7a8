// os2rc: compiles resource scripts into a C++ source that holds their byte
// image, for a resource module or for a program's own resources.
//
//   os2rc [-I dir]... [--program] -o out.cpp [-d out.d] script.rc [script.rc...]
//
// All scripts form one module: a text written STRINGID(n) in a dialog or menu
// takes string n of any of them. Errors go to stderr as "file:line: message"
// and the exit code is 1 (2 for a bad command line).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "compilation.h"

namespace {

int Usage() {
  std::cerr << "usage: os2rc [-I dir]... [--program] -o out.cpp [-d out.d] script.rc...\n";
  return 2;
}

std::string EscapeForDepfile(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

// Writes to a temporary name first so that a failed run leaves no half file
// that the build would take as up to date.
bool WriteFile(const std::string& path, const std::string& content) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f << content;
    if (!f.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> includeDirs, scripts;
  std::string output, depfile;
  bool program = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (a.size() > 2) {
        into = a.substr(2);
        return true;
      }
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (a.rfind("-I", 0) == 0) {
      std::string d;
      if (!value(d)) return Usage();
      includeDirs.push_back(d);
    } else if (a.rfind("-o", 0) == 0) {
      if (!value(output)) return Usage();
    } else if (a.rfind("-d", 0) == 0) {
      if (!value(depfile)) return Usage();
    } else if (a == "--program") {
      program = true;
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else {
      scripts.push_back(a);
    }
  }
  if (output.empty() || scripts.empty()) return Usage();

  std::vector<unsigned char> image;
  std::vector<std::string> files;
  std::string error;
  if (!os2rc::CompileScripts(scripts, includeDirs, image, &files, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  if (!WriteFile(output, os2rc::EmitSource(image, program, scripts))) {
    std::cerr << output << ": cannot write\n";
    return 1;
  }
  if (!depfile.empty()) {
    std::string deps = EscapeForDepfile(std::filesystem::absolute(output).string()) + ":";
    for (const std::string& f : files)
      deps += " \\\n  " + EscapeForDepfile(std::filesystem::absolute(f).string());
    deps += "\n";
    if (!WriteFile(depfile, deps)) {
      std::cerr << depfile << ": cannot write\n";
      return 1;
    }
  }
  return 0;
}
