// The directory browser behind the action dialog's Browse button: it opens
// where the destination field points and picks a directory; in the execute
// mode it picks a file for the command template.
#include "actions/action_dialog.h"
#include "actions/execute_mode.h"
#include "browse/browse.h"
#include "browse/browse_ids.h"
#include "mainwin/mainwin.h"
#include "settings/lang_state.h"
#include "settings/settings_store.h"

namespace {

ULONG BrowseActionDestination(PCSZ initialPath, PSZ result) {
  static_assert(kBrowseResultSize >= kBrowsePathSize, "the browser fills up to its path size");
  BrowseParams params{};
  params.pszResult = result;
  params.pszInitialPath = initialPath;
  params.pszFilePattern = "";  // directories only
  params.fFloppies = DriveMap[kDriveMapProbeFloppy] != 0;
  return Browse(DLG_BROWSE, &params, langhmod) == 1 ? 1 : 0;
}

// Any file, starting from the drives.
ULONG BrowseCommandFile(PCSZ initialPath, PSZ result) {
  BrowseParams params{};
  params.pszResult = result;
  params.pszInitialPath = initialPath;
  params.pszFilePattern = "*.*";
  params.fFloppies = DriveMap[kDriveMapProbeFloppy] != 0;
  return Browse(DLG_BROWSE, &params, langhmod) == 1 ? 1 : 0;
}

}  // namespace

void ConnectActionBrowser() {
  BrowseForDirectory = BrowseActionDestination;
  BrowseForCommandFile = BrowseCommandFile;
}
