// Program objects as freedesktop launchers: a .desktop file in the
// applications directory ($XDG_DATA_HOME/applications) and a copy in the
// desktop folder. The object's identity (its OBJECTID, else its title) names
// the files, so creating an object of the same identity replaces them.
#pragma once

#include <string>
#include <vector>

namespace os2wp {

struct ProgramObject {
  std::string identity;  // OBJECTID ("<DELVIX>") or the title
  std::string title;
  std::string executable;  // host path
  std::vector<std::string> arguments;
  std::string workingDir;  // host path, may be empty
  std::string icon;        // host path or icon name, may be empty
  bool terminal = false;   // a text-mode program runs in a terminal
};

// File name of the launcher for an identity: "os2wp-" and the identity's
// letters, digits, '-' and '_' (others become '_'), then ".desktop".
std::string LauncherFileName(const std::string& identity);

// The text of the .desktop file.
std::string DesktopEntryText(const ProgramObject& program);

// The Exec value for an argument vector, quoted and escaped as the Desktop
// Entry standard asks (reserved characters quoted, '%' doubled,
// backslashes of the string value doubled).
std::string ExecValue(const std::vector<std::string>& argv);

// Writes both launchers (each replaced atomically). failIfExists refuses an
// identity that already has a launcher. Returns 0 or an errno value.
int WriteLaunchers(const ProgramObject& program, bool failIfExists,
                   std::vector<std::string>* written = nullptr);

}  // namespace os2wp
