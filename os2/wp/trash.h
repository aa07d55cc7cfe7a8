// The user's trash as freedesktop.org defines it (the Trash standard): a trashed file
// goes to files/ of a trash directory with its info/NAME.trashinfo (original
// path, percent-encoded, and deletion date), so that it can be restored.
//
// A file on the filesystem of $XDG_DATA_HOME goes to the home trash
// ($XDG_DATA_HOME/Trash); a file on another filesystem goes to that
// filesystem's $topdir/.Trash/$uid (only when .Trash is a sticky directory
// and no link) or $topdir/.Trash-$uid, with a path relative to $topdir. When
// neither can be used, it is copied into the home trash and then removed.
#pragma once

#include <string>

namespace os2wp {

std::string HomeTrashDir();

// True when the home trash exists and can be written, or can be created.
bool HomeTrashUsable();

struct TrashOutcome {
  int error = 0;            // 0 when trashed, else an errno value
  std::string trashedFile;  // host path below files/
  std::string infoFile;     // host path of the .trashinfo
};

// Moves a host path (a file, a link or a whole directory) into the trash.
// On failure the path is left as it was, except when the copy into the home
// trash succeeded and removing the original failed part way: then the copy
// stays in the trash (nothing is lost) and the error is reported.
TrashOutcome MoveToTrash(const std::string& hostPath);

// The Path= value of a .trashinfo: percent-encoded bytes, '/' kept.
std::string EncodeTrashPath(const std::string& path);
std::string DecodeTrashPath(const std::string& encoded);

}  // namespace os2wp
