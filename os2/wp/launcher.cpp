/*
 * Turns a program object into desktop entry text and installs it in the menu and on the desktop.
 * WriteLaunchers drives the work: the identity gives one file name for both places, the text is
 * built once, and each copy goes through a temporary file and a rename. Failures travel up as
 * errno values, with 0 for success.
 */
#include "launcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "desktop_dirs.h"

namespace os2wp {
namespace {

// Characters that force an Exec argument into double quotes.
constexpr const char* kReserved = " \t\n\"'\\><~|&;$*?#()`";

// A string value: backslash and control characters escaped.
std::string StringValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The temporary file sits beside the target, so the rename stays within one file system and
// readers see either the old file or the complete new one. The first error is kept and returned,
// and the temporary file is then removed.
int WriteFileAtomically(const std::string& path, const std::string& text, mode_t mode) {
  std::string temp = path + ".tmp";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  size_t done = 0;
  int err = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes need not set errno, and an err of 0 would pass for success.
      err = errno ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0 && !err) err = errno;
  // The mode again: the umask may have taken the execute bits that desktops
  // want on a launcher they are to trust.
  if (!err && chmod(temp.c_str(), mode) != 0) err = errno;
  if (!err && rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err) unlink(temp.c_str());
  return err;
}

}  // namespace

// "<DELVIX>" gives "os2wp-DELVIX.desktop" and "My App" gives "os2wp-My_App.desktop". No slash
// survives, so the name stays one path component.
std::string LauncherFileName(const std::string& identity) {
  std::string name = "os2wp-";
  for (unsigned char c : identity) {
    if (c == '<' || c == '>') continue;
    name += std::isalnum(c) || c == '-' || c == '_' ? static_cast<char>(c) : '_';
  }
  return name + ".desktop";
}

// Escaping happens in two layers: the argument a$b is first quoted as "a\$b", then StringValue
// doubles the backslash, giving "a\\$b" in the file.
std::string ExecValue(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& arg : argv) {
    if (!line.empty()) line += ' ';
    std::string quoted;
    // An empty argument is written as "" so that it keeps its place in the vector.
    bool needsQuotes = arg.empty() || arg.find_first_of(kReserved) != std::string::npos;
    for (char c : arg) {
      if (c == '%') {
        quoted += "%%";
        continue;
      }
      if (needsQuotes && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
      quoted += c;
    }
    line += needsQuotes ? "\"" + quoted + "\"" : quoted;
  }
  return StringValue(line);
}

std::string DesktopEntryText(const ProgramObject& p) {
  std::vector<std::string> argv{p.executable};
  argv.insert(argv.end(), p.arguments.begin(), p.arguments.end());
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += "Name=" + StringValue(p.title) + "\n";
  text += "Exec=" + ExecValue(argv) + "\n";
  if (!p.workingDir.empty()) text += "Path=" + StringValue(p.workingDir) + "\n";
  text += "Icon=" + StringValue(p.icon.empty() ? "application-x-executable" : p.icon) + "\n";
  text += std::string("Terminal=") + (p.terminal ? "true" : "false") + "\n";
  text += "Categories=Utility;\n";
  text += "X-OS2-ObjectId=" + StringValue(p.identity) + "\n";
  return text;
}

int WriteLaunchers(const ProgramObject& program, bool failIfExists,
                   std::vector<std::string>* written) {
  std::string name = LauncherFileName(program.identity);
  std::string text = DesktopEntryText(program);
  std::string menu = ApplicationsDir() + "/" + name;
  std::string desktop = DesktopDir() + "/" + name;
  struct stat st;
  // lstat also finds a dangling symbolic link, which stat would report as absent.
  if (failIfExists && (lstat(menu.c_str(), &st) == 0 || lstat(desktop.c_str(), &st) == 0))
    return EEXIST;
  // The menu copy comes first: CreateProgram takes written.front() for its handle, and LauncherOf
  // looks up that same path. If the desktop copy then fails, the menu copy stays and is already
  // listed in written.
  for (const std::string& path : {menu, desktop}) {
    std::string dir = path.substr(0, path.rfind('/'));
    if (!MakeDirs(dir, 0755)) return errno ? errno : EACCES;
    if (int err = WriteFileAtomically(path, text, 0755)) return err;
    if (written) written->push_back(path);
  }
  return 0;
}

}  // namespace os2wp
