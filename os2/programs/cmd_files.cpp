// File built-ins with OS/2 paths and wildcards as cmd has them ("*" and "?"
// in the last component, matched by DosFindFirst): copy, del, ren, md, rd,
// type, dir. Nothing asks for confirmation: the processor also runs without
// a terminal.
#include <os2.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cmd_builtins.h"

namespace cmd {

namespace {

using cmdsyntax::SimpleCommand;

// Turns a path or wildcard argument into a list of directory entries and then carries out one
// system call or listing line per entry. Matches builds the complete list and closes its search
// handle before a command changes anything, so new or vanished files do not disturb the search.
// FilePattern decides beforehand whether a directory name means its contents, and ApplyMask
// derives new names for copy and rename. A failure on one entry is reported and the loop goes on;
// the command then returns kCommandFailed at its end.
struct Found {
  std::string path;  // OS/2 path
  std::string name;
  ULONG attributes = 0;
  LONGLONG size = 0;
  FDATE date{};
  FTIME time{};
};

bool HasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// The directory part of a path including its separator ("C:\A\" of
// "C:\A\*.TXT", "C:" of "C:X.TXT", "" of "X.TXT").
std::string DirectoryPart(const std::string& path) {
  // The colon counts as a separator too, so a drive without a backslash stays with the directory
  // part.
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string NamePart(const std::string& path) { return path.substr(DirectoryPart(path).size()); }

std::string Join(std::string dir, const std::string& name) {
  // No backslash is put after a colon: "C:" and "X" give "C:X", relative to that drive's current
  // directory, whereas "C:\X" would mean the root.
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
  return dir + name;
}

bool IsDirectory(const std::string& path) {
  FILESTATUS3L info{};
  // A failed query also gives false, so a path that does not exist is treated as a file name or
  // pattern.
  return DosQueryPathInfo(path.c_str(), FIL_STANDARDL, &info, sizeof info) == NO_ERROR &&
         (info.attrFile & FILE_DIRECTORY);
}

// Every entry that matches the pattern; rc tells why there is none.
std::vector<Found> Matches(const std::string& pattern, ULONG mask, APIRET& rc) {
  std::vector<Found> found;
  // HDIR_CREATE asks for a new search handle. If the value is still there after the search, none
  // was opened and there is nothing to close.
  HDIR handle = HDIR_CREATE;
  FILEFINDBUF3L buf{};
  ULONG count = 1;
  rc = DosFindFirst(pattern.c_str(), &handle, mask, &buf, sizeof buf, &count, FIL_STANDARDL);
  std::string dir = DirectoryPart(pattern);
  while (rc == NO_ERROR && count > 0) {
    // The search returns bare names, so the pattern's directory part is put in front below to get
    // a usable path.
    std::string name(buf.achName, buf.cchName);
    if (name != "." && name != "..")
      found.push_back(
          {dir + name, name, buf.attrFile, buf.cbFile, buf.fdateLastWrite, buf.ftimeLastWrite});
    // DosFindNext overwrites count with the number of entries it returned, so it is set again
    // before each call; the buffer takes one entry.
    count = 1;
    rc = DosFindNext(handle, &buf, sizeof buf, &count);
  }
  if (handle != HDIR_CREATE) DosFindClose(handle);
  // Running out of entries is the normal end of the loop. It counts as success when something was
  // found, and otherwise becomes "file not found", which reads better to the user than "no more
  // files".
  if (rc == ERROR_NO_MORE_FILES && !found.empty()) rc = NO_ERROR;
  if (rc == ERROR_NO_MORE_FILES) rc = ERROR_FILE_NOT_FOUND;
  return found;
}

// Hidden and system files and directories are returned only if the mask asks for them, so copy and
// del with this mask pass over them.
constexpr ULONG kFiles = FILE_READONLY | FILE_ARCHIVED;
constexpr ULONG kEverything =
    FILE_READONLY | FILE_ARCHIVED | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;

// A pattern that names a directory stands for every file in it.
std::string FilePattern(const std::string& arg) {
  if (!HasWildcards(arg) && IsDirectory(arg)) return Join(arg, "*");
  return arg;
}

// The name a rename or copy mask gives a file: "*" takes the rest of the
// corresponding part of the name, "?" its character at that place, other
// characters stand for themselves (name and extension apart).
std::string ApplyMask(const std::string& name, const std::string& mask) {
  auto splitExt = [](const std::string& s, std::string& base, std::string& ext) {
    // The last dot separates: "A.B.TXT" has the base "A.B" and the extension "TXT". The result
    // tells whether there was a dot at all.
    size_t dot = s.rfind('.');
    base = dot == std::string::npos ? s : s.substr(0, dot);
    ext = dot == std::string::npos ? "" : s.substr(dot + 1);
    return dot != std::string::npos;
  };
  auto applyPart = [](const std::string& src, const std::string& m) {
    std::string out;
    size_t i = 0;
    for (char c : m) {
      if (c == '*') {
        if (i < src.size()) out += src.substr(i);
        // Nothing is left after a star, so a later "*" or "?" adds nothing.
        i = src.size();
      } else if (c == '?') {
        if (i < src.size()) out += src[i];
        ++i;
      } else {
        out += c;
        ++i;
      }
    }
    return out;
  };
  std::string base, ext, mbase, mext;
  splitExt(name, base, ext);
  bool maskHasExt = splitExt(mask, mbase, mext);
  std::string out = applyPart(base, mbase);
  // A mask without a dot gives a name without an extension: "A.TXT" under "B" becomes "B". An
  // empty extension leaves no trailing dot, so "A" under "*.*" stays "A".
  if (maskHasExt) {
    std::string e = applyPart(ext, mext);
    if (!e.empty()) out += "." + e;
  }
  return out;
}

void Report(APIRET rc, const std::string& path) { ErrLine(ErrorText(rc) + " " + path); }

std::string Date(FDATE d, FTIME t) {
  char buf[32];
  // FDATE counts years from 1980: 2024 is stored as 44, and (44 + 80) % 100 prints 24.
  std::snprintf(buf, sizeof buf, "%02u-%02u-%02u  %02u:%02u", static_cast<unsigned>(d.month),
                static_cast<unsigned>(d.day), (static_cast<unsigned>(d.year) + 80) % 100,
                static_cast<unsigned>(t.hours), static_cast<unsigned>(t.minutes));
  return buf;
}

}  // namespace

int Copy(Session&, const SimpleCommand& c) {
  std::vector<std::string> names;
  for (size_t i = 1; i < c.args.size(); ++i)
    if (c.args[i].size() != 2 || c.args[i][0] != '/') names.push_back(c.args[i]);  // /V, /B ...
  if (names.empty() || names.size() > 2) {
    ErrLine("The syntax of the command is incorrect.");
    return kSyntaxError;
  }
  APIRET rc;
  // The sources are listed before the first copy, so files created in the same directory are not
  // picked up as further sources.
  std::vector<Found> sources = Matches(FilePattern(names[0]), kFiles, rc);
  if (sources.empty()) {
    Report(rc, names[0]);
    return kCommandFailed;
  }
  std::string target = names.size() > 1 ? names[1] : CurrentDirectory();
  // A trailing backslash or colon means a directory even when the query does not confirm it;
  // DosCopy then reports a missing one.
  bool intoDirectory = IsDirectory(target) || target.back() == '\\' || target.back() == ':';
  // Without wildcards in the target name each source would get the same name, and each copy would
  // replace the one before.
  if (!intoDirectory && sources.size() > 1 && !HasWildcards(NamePart(target))) {
    ErrLine("Several files cannot be copied onto the one file " + target + ".");
    return kCommandFailed;
  }
  int copied = 0, failed = 0;
  for (const auto& s : sources) {
    // With the target "C:\B\*.BAK" the source "X.TXT" goes to "C:\B\X.BAK".
    std::string to = intoDirectory ? Join(target, s.name)
                                   : DirectoryPart(target) + ApplyMask(s.name, NamePart(target));
    // DCPY_EXISTING replaces a target file that already exists.
    APIRET r = DosCopy(s.path.c_str(), to.c_str(), DCPY_EXISTING);
    if (r != NO_ERROR) {
      Report(r, s.path);
      ++failed;
    } else {
      ++copied;
    }
  }
  char line[64];
  std::snprintf(line, sizeof line, "%8d file(s) copied.", copied);
  OutLine(line);
  return failed ? kCommandFailed : 0;
}

int Delete(Session&, const SimpleCommand& c) {
  int failed = 0, named = 0;
  for (size_t i = 1; i < c.args.size(); ++i) {
    if (c.args[i].size() == 2 && c.args[i][0] == '/') continue;  // /P, /N: never asked here
    // Counts operands apart from failures, so that a line with switches only is a syntax error.
    ++named;
    APIRET rc;
    // A directory name deletes the files in it, but not the directory itself.
    std::vector<Found> files = Matches(FilePattern(c.args[i]), kFiles, rc);
    if (files.empty()) {
      Report(rc, c.args[i]);
      ++failed;
    }
    for (const auto& f : files) {
      APIRET r = DosDelete(f.path.c_str());
      if (r != NO_ERROR) Report(r, f.path), ++failed;
    }
  }
  if (!named) {
    ErrLine("The syntax of the command is incorrect.");
    return kSyntaxError;
  }
  return failed ? kCommandFailed : 0;
}

int Rename(Session&, const SimpleCommand& c) {
  // The new name may hold no separator or colon, because the entry stays in its own directory.
  if (c.args.size() != 3 || NamePart(c.args[2]) != c.args[2]) {
    ErrLine("The syntax of the command is incorrect.");
    return kSyntaxError;
  }
  APIRET rc;
  // The argument does not go through FilePattern: a directory's name renames the directory, not
  // its contents.
  std::vector<Found> files = Matches(c.args[1], kEverything, rc);
  if (files.empty()) {
    Report(rc, c.args[1]);
    return kCommandFailed;
  }
  int failed = 0;
  for (const auto& f : files) {
    std::string to = DirectoryPart(f.path) + ApplyMask(f.name, c.args[2]);
    APIRET r = DosMove(f.path.c_str(), to.c_str());
    if (r != NO_ERROR) Report(r, f.path), ++failed;
  }
  return failed ? kCommandFailed : 0;
}

int MakeDir(Session&, const SimpleCommand& c) {
  if (c.args.size() < 2) {
    ErrLine("The syntax of the command is incorrect.");
    return kSyntaxError;
  }
  int failed = 0;
  for (size_t i = 1; i < c.args.size(); ++i) {
    // Creates only the last component; the parent must exist. The null pointer means no extended
    // attributes.
    APIRET r = DosCreateDir(c.args[i].c_str(), nullptr);
    if (r != NO_ERROR) Report(r, c.args[i]), ++failed;
  }
  return failed ? kCommandFailed : 0;
}

int RemoveDir(Session&, const SimpleCommand& c) {
  if (c.args.size() < 2) {
    ErrLine("The syntax of the command is incorrect.");
    return kSyntaxError;
  }
  int failed = 0;
  for (size_t i = 1; i < c.args.size(); ++i) {
    // Only an empty directory can be removed, and the argument is passed on without wildcard
    // expansion.
    APIRET r = DosDeleteDir(c.args[i].c_str());
    if (r != NO_ERROR) Report(r, c.args[i]), ++failed;
  }
  return failed ? kCommandFailed : 0;
}

int Type(Session&, const SimpleCommand& c) {
  int failed = 0;
  for (size_t i = 1; i < c.args.size(); ++i) {
    APIRET rc;
    // The mask lacks the directory bit, so naming a directory finds nothing and is reported as an
    // error.
    std::vector<Found> files = Matches(c.args[i], kFiles | FILE_HIDDEN | FILE_SYSTEM, rc);
    if (files.empty()) Report(rc, c.args[i]), ++failed;
    for (const auto& f : files) {
      HFILE h = 0;
      ULONG action = 0;
      // Opens existing files only, and denies other processes nothing while reading.
      APIRET r = DosOpen(f.path.c_str(), &h, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                         OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr);
      if (r != NO_ERROR) {
        Report(r, f.path);
        ++failed;
        continue;
      }
      char buf[16384];
      ULONG got = 0;
      // End of file is NO_ERROR with zero bytes, so any other code left in r after the loop is a
      // read error. What was read before it has already been written out.
      while ((r = DosRead(h, buf, sizeof buf, &got)) == NO_ERROR && got > 0)
        Out(std::string_view(buf, got));
      DosClose(h);
      if (r != NO_ERROR) Report(r, f.path), ++failed;
    }
  }
  return failed ? kCommandFailed : 0;
}

int Dir(Session&, const SimpleCommand& c) {
  bool bare = false;
  std::vector<std::string> patterns;
  for (size_t i = 1; i < c.args.size(); ++i) {
    if (c.args[i].size() == 2 && c.args[i][0] == '/') {
      if (c.args[i][1] == 'b' || c.args[i][1] == 'B') bare = true;
      continue;
    }
    patterns.push_back(c.args[i]);
  }
  if (patterns.empty()) patterns.push_back(CurrentDirectory());
  int failed = 0;
  for (const auto& arg : patterns) {
    // A directory lists its contents, while a single file or a missing name is searched for as it
    // stands.
    std::string pattern = HasWildcards(arg) || !IsDirectory(arg) ? arg : Join(arg, "*");
    APIRET rc;
    std::vector<Found> entries = Matches(pattern, kEverything, rc);
    if (!bare) OutLine("\r\n Directory of " + DirectoryPart(pattern) + "\r\n");
    if (entries.empty()) {
      ErrLine("File not found");
      ++failed;
      continue;
    }
    int files = 0;
    LONGLONG bytes = 0;
    for (const auto& e : entries) {
      if (bare) {
        OutLine(e.name);
        continue;
      }
      char line[64];
      if (e.attributes & FILE_DIRECTORY) {
        // "<DIR>" is padded to the same 14 columns as a size, so the names line up.
        std::snprintf(line, sizeof line, "%s  %14s  ", Date(e.date, e.time).c_str(), "<DIR>");
      } else {
        std::snprintf(line, sizeof line, "%s  %14lld  ", Date(e.date, e.time).c_str(),
                      static_cast<long long>(e.size));
        ++files;
        bytes += e.size;
      }
      OutLine(line + e.name);
    }
    if (!bare) {
      char line[80];
      // Directories are listed but enter neither the count nor the byte total.
      std::snprintf(line, sizeof line, "%8d file(s) %14lld bytes", files,
                    static_cast<long long>(bytes));
      OutLine(line);
    }
  }
  return failed ? kCommandFailed : 0;
}

}  // namespace cmd
