// The request that dialog 214 serves: a new name to ask for, or a
// directory whose deletion it shows while the delete thread runs.
#pragma once

#include <os2.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "browse.h"

// Shared by the delete thread and dialog 214; either may let go first.
struct DeleteJob {
  HWND hwndDlg = 0;
  CHAR chDrive = 'C';
  std::string dir;  // relative to the drive's root, no leading backslash
  int tid = -1;
  std::mutex lock;
  std::string current;           // the path shown in the dialog
  bool fProgressPosted = false;  // a UM_DELETEPROGRESS waits in the queue
  // What could not be deleted, with the system's answer. The thread asks the
  // host for no texts: those are made on the PM thread when reported.
  std::vector<std::pair<std::string, APIRET>> failed;
};

struct DirRequest {
  CHAR chMode = 'I';                  // 'I' create, 'D' delete
  CHAR szText[kBrowsePathSize] = "";  // the new name, or the directory to delete
  std::shared_ptr<DeleteJob> job;     // while a delete runs
};

// Centres a dialog over its owner.
void CentreOverOwner(HWND hwnd);
// Starts the deletion of request's directory on its own thread, reporting to
// dialog hwnd; FALSE when the path names a drive or cannot be split.
BOOL StartDelete(HWND hwnd, DirRequest* pReq);
// Shows the path the delete thread has reached in static 216.
void ShowDeleteProgress(HWND hwnd, DirRequest* pReq);
// Stops the delete thread, if any; what was deleted stays deleted.
void StopDelete(DirRequest* pReq);
// Deletes dir (relative to the root of chDrive) with everything below it,
// each path shown through job; what cannot be deleted is noted in job. An
// empty dir (the root) is refused. dir is cut back to its parent.
ULONG deltree(HWND hwndDlg, CHAR chDrive, PCSZ pszPattern, std::string& dir, ULONG depth,
              DeleteJob* job);
