// The user's desktop directories as the freedesktop conventions name them,
// read from the environment each time (tests point them at temporary trees).
#pragma once

#include <string>

namespace os2wp {

std::string HomeDir();     // $HOME, else the password database
std::string DataHome();    // $XDG_DATA_HOME, else ~/.local/share
std::string ConfigHome();  // $XDG_CONFIG_HOME, else ~/.config
// $XDG_DESKTOP_DIR, else XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop.
std::string DesktopDir();
std::string ApplicationsDir();  // DataHome()/applications

// Creates a directory and its missing parents with the given mode.
bool MakeDirs(const std::string& path, unsigned mode);

}  // namespace os2wp
