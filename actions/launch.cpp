// The command template language and the launcher (command 80).
#include "actions/launch.h"

#include <cstring>
#include <string>

#include "actions/actions.h"
#include "actions/selected_rows.h"
#include "results/results.h"
#include "search/zipcommand.h"
#include "settings/lang_text.h"

const char launchName[] = "assocrun.exe";

namespace {

constexpr ULONG kLauncherFailedText = 1068;
constexpr ULONG kErrorStyle = 0x40;

// Drive ("C:"), directory ("\DATA\"), name and extension (".TXT") of a path;
// the extension starts at the last "." of the last component.
struct PathParts {
  std::string drive, dir, name, ext;
};

PathParts SplitPath(const std::string& path) {
  PathParts p;
  size_t rest = 0;
  if (path.size() >= 2 && path[1] == ':') {
    p.drive = path.substr(0, 2);
    rest = 2;
  }
  size_t slash = path.find_last_of('\\');
  size_t nameAt = rest;
  if (slash != std::string::npos && slash >= rest) {
    p.dir = path.substr(rest, slash + 1 - rest);
    nameAt = slash + 1;
  }
  std::string file = path.substr(nameAt);
  size_t dot = file.find_last_of('.');
  if (dot == std::string::npos) {
    p.name = file;
  } else {
    p.name = file.substr(0, dot);
    p.ext = file.substr(dot);
  }
  return p;
}

}  // namespace

BOOL Translate(PCSZ pszPath, PCSZ pszSecond, PCSZ pszTemplate, PSZ pszOut, ULONG cbOut,
               BOOL fBatch) {
  if (!pszOut || cbOut == 0) return FALSE;
  std::memset(pszOut, 0, cbOut);
  PathParts parts = SplitPath(pszPath ? pszPath : "");
  if (!parts.dir.empty()) parts.dir.pop_back();
  if (!parts.ext.empty()) parts.ext.erase(0, 1);
  std::string out;
  for (PCSZ t = pszTemplate ? pszTemplate : ""; *t; ++t) {
    if (*t != '%') {
      out += *t;
      continue;
    }
    char c = *++t;
    if (!c) break;  // a "%" at the end ends the output
    switch (c) {
      case 'Q':
        out += pszPath ? pszPath : "";
        break;
      case 'D':
        if (!parts.drive.empty()) out += parts.drive[0];
        break;
      case 'P':
        out += parts.dir;
        break;
      case 'F':
        out += parts.name;
        break;
      case 'X':
        out += parts.ext;
        break;
      case 'T':
        out += pszSecond ? pszSecond : "";
        break;
      case ';':
        out += fBatch ? '\n' : ';';
        break;
      default:  // "%%" and any other character: that character alone
        out += c;
        break;
    }
  }
  if (out.size() > cbOut - 1) return FALSE;
  std::memcpy(pszOut, out.data(), out.size());
  return TRUE;
}

void OpenSelectedRows(HWND hwndDialog, BOOL fSearchRunning) {
  ForEachSelectedRow(hwndDialog, fSearchRunning, [](PCSZ path, PCSZ extracted) {
    PCSZ target = extracted[0] ? extracted : path;
    // Argument block: the program's name, NUL, the path, NUL NUL. The path
    // is quoted: the launcher reads it back exactly, quotes in a name too.
    std::string args = std::string(launchName) + '\0' + CmdQuote(target) + '\0' + '\0';
    CHAR failedModule[260] = "";
    RESULTCODES codes{};
    APIRET rc = DosExecPgm(failedModule, sizeof failedModule, EXEC_ASYNC, args.c_str(), nullptr,
                           &codes, launchName);
    if (rc == NO_ERROR) return true;
    ActionMessageBox(HWND_DESKTOP, HWND_DESKTOP, GetMsgString(kLauncherFailedText), "", 0,
                     kErrorStyle);
    return false;  // the next row would fail the same way
  });
}
