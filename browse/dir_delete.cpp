// Deleting the selected directory with everything below it: two
// confirmations, then deltree on a thread of its own that shows each path in
// dialog 214, and afterwards the list of what could not be deleted.
#include <os2.h>

#include <cstdio>
#include <string>
#include <vector>

#include "browse_host.h"
#include "browse_int.h"
#include "dir_request.h"

namespace {

constexpr size_t kFailuresShown = 10;

// One notice in the queue at a time: the walk is faster than the dialog,
// and a full queue would lose the notice that the walk is done.
void Progress(DeleteJob* job, const std::string& path) {
  bool post = false;
  {
    std::lock_guard guard(job->lock);
    job->current = path;
    post = !job->fProgressPosted;
    job->fProgressPosted = true;
  }
  if (post && !WinPostMsg(job->hwndDlg, UM_DELETEPROGRESS, 0, 0)) {
    std::lock_guard guard(job->lock);
    job->fProgressPosted = false;
  }
}

void Failed(DeleteJob* job, const std::string& path, APIRET rc) {
  DosBeep(100, 200);
  std::lock_guard guard(job->lock);
  job->failed.emplace_back(path, rc);
}

// Clears the attributes of the entry itself. Only called for an entry that
// refused its deletion: a link is deleted as a link and never gets here, so
// the file it points to keeps its attributes.
void ClearAttributes(const std::string& path) {
  FILESTATUS3 fs{};
  if (DosQueryPathInfo(path.c_str(), FIL_STANDARD, &fs, sizeof fs) != NO_ERROR) return;
  fs = FILESTATUS3{};
  fs.attrFile = FILE_NORMAL;
  DosSetPathInfo(path.c_str(), FIL_STANDARD, &fs, sizeof fs, DSPI_WRTTHRU);
}

struct Entry {
  std::string name;
  ULONG attr;
};

std::vector<Entry> List(const std::string& listing, ULONG attributes) {
  std::vector<Entry> entries;
  ForEachEntry(listing, attributes, [&](const FILEFINDBUF3& ffb) {
    entries.push_back({ffb.achName, ffb.attrFile});
    return true;
  });
  return entries;
}

void DeleteThread(void* arg) {
  std::unique_ptr<std::shared_ptr<DeleteJob>> holder(static_cast<std::shared_ptr<DeleteJob>*>(arg));
  DeleteJob* job = holder->get();
  deltree(job->hwndDlg, job->chDrive, "*.*", job->dir, 0, job);
  // The dialog waits for this notice: it is posted until the queue takes it.
  while (!WinPostMsg(job->hwndDlg, UM_DELETEDONE, 0, 0) && WinIsWindow(0, job->hwndDlg))
    DosSleep(10);
}

}  // namespace

ULONG deltree(HWND hwndDlg, CHAR chDrive, PCSZ pszPattern, std::string& dir, ULONG depth,
              DeleteJob* job) {
  (void)hwndDlg;
  // A drive is never deleted: the root of it is no directory to remove.
  size_t lead = dir.find_first_not_of('\\');
  if (lead == std::string::npos) return ERROR_ACCESS_DENIED;
  if (lead > 0) dir.erase(0, lead);
  std::string self = std::string(1, chDrive) + ":\\" + dir;
  std::string listing = self + "\\" + pszPattern;
  if (listing.size() >= kBrowsePathSize) {
    // Never act on a cut path: the whole subtree stays.
    Failed(job, self, ERROR_FILENAME_EXCED_RANGE);
    return ERROR_FILENAME_EXCED_RANGE;
  }
  for (const Entry& e : List(listing, FILE_DIRECTORY | FILE_SYSTEM | FILE_HIDDEN)) {
    if (e.attr & FILE_DIRECTORY) continue;
    std::string full = self + "\\" + e.name;
    if (full.size() >= kBrowsePathSize) {
      Failed(job, full, ERROR_FILENAME_EXCED_RANGE);
      continue;
    }
    Progress(job, full);
    APIRET rc = DosForceDelete(full.c_str());
    if (rc == ERROR_ACCESS_DENIED && (e.attr & FILE_READONLY)) {
      ClearAttributes(full);
      rc = DosForceDelete(full.c_str());
    }
    if (rc != NO_ERROR) Failed(job, full, rc);
  }
  for (const Entry& e :
       List(self + "\\*.*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY | FILE_SYSTEM | FILE_HIDDEN)) {
    if (e.name == "." || e.name == "..") continue;
    std::string sub = dir + "\\" + e.name;
    deltree(hwndDlg, chDrive, pszPattern, sub, depth + 1, job);
  }
  Progress(job, self);
  APIRET rc = DosDeleteDir(self.c_str());
  if (rc == ERROR_ACCESS_DENIED) {
    FILESTATUS3 fs{};
    if (DosQueryPathInfo(self.c_str(), FIL_STANDARD, &fs, sizeof fs) == NO_ERROR &&
        (fs.attrFile & FILE_READONLY)) {
      ClearAttributes(self);
      rc = DosDeleteDir(self.c_str());
    }
  }
  if (rc != NO_ERROR) Failed(job, self, rc);
  size_t cut = dir.rfind('\\');
  dir.erase(cut == std::string::npos ? 0 : cut);
  return NO_ERROR;
}

BOOL StartDelete(HWND hwnd, DirRequest* pReq) {
  std::string target = pReq->szText;
  if (target.size() < 4 || target[1] != ':' || target[2] != '\\') return FALSE;
  auto job = std::make_shared<DeleteJob>();
  job->hwndDlg = hwnd;
  job->chDrive = target[0];
  job->dir = target.substr(3);
  if (job->dir.find_first_not_of('\\') == std::string::npos) return FALSE;
  pReq->job = job;
  auto* holder = new std::shared_ptr<DeleteJob>(job);
  job->tid = _beginthread(DeleteThread, nullptr, 40384, holder);
  if (job->tid == -1) {
    delete holder;
    pReq->job.reset();
    return FALSE;
  }
  return TRUE;
}

void ShowDeleteProgress(HWND hwnd, DirRequest* pReq) {
  if (!pReq->job) return;
  std::string path;
  {
    std::lock_guard guard(pReq->job->lock);
    path = pReq->job->current;
    pReq->job->fProgressPosted = false;
  }
  WinSetDlgItemText(hwnd, IDT_DIRPATH, path.c_str());
}

void StopDelete(DirRequest* pReq) {
  if (pReq->job && pReq->job->tid != -1) DosKillThread(static_cast<TID>(pReq->job->tid));
}

ULONG DoDeleteDir(HWND hwndDlg) {
  HWND hwndList = WinWindowFromID(hwndDlg, IDL_TREE);
  TreeLine line;
  if (!ReadTreeLine(hwndList, WinQueryLboxSelectedItem(hwndList), &line) || line.level == 0)
    return 0;
  std::string fallback = GetFullNameSelectedItemMinOne(hwndList);
  DirRequest req;
  req.chMode = 'D';
  std::snprintf(req.szText, sizeof req.szText, "%s", line.path.c_str());
  ULONG rc = WinDlgBox(HWND_DESKTOP, hwndDlg, SimpleDlgProc, hmodBrowse, DLG_DIRREQUEST, &req);
  if (req.job) {
    std::vector<std::pair<std::string, APIRET>> failed;
    {
      std::lock_guard guard(req.job->lock);
      failed = req.job->failed;
    }
    if (!failed.empty()) {
      CHAR szWhat[kBrowsePathSize];
      BrowseHostText(BTX_NOTDELETED, sizeof szWhat, szWhat);
      std::string text = szWhat;
      for (size_t i = 0; i < failed.size() && i < kFailuresShown; ++i) {
        CHAR szError[256];
        BrowseHostErrorText(szError, sizeof szError, failed[i].second);
        text += "\r\n" + failed[i].first + " (" + szError + ")";
      }
      if (failed.size() > kFailuresShown) text += "\r\n...";
      BrowseHostMessage(hwndDlg, text.c_str(), MB_OK | MB_WARNING);
    }
  }
  if (rc == 1) {
    RefreshDrives(fallback.c_str());
    WinPostMsg(hwndDlg, UM_RESELECT, 0, 0);
  }
  return rc;
}

MRESULT SimpleDlgProc1(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      auto* req = static_cast<DirRequest*>(mp2);
      CentreOverOwner(hwnd);
      CHAR sz[kBrowsePathSize];
      BrowseHostText(BTX_DELETEWARNING, sizeof sz, sz);
      WinSetDlgItemText(hwnd, IDT_DELWARNING, sz);
      BrowseHostText(BTX_DELETETITLE, sizeof sz, sz);
      WinSetWindowText(hwnd, sz);
      WinSetDlgItemText(hwnd, IDT_DIRPATH, req->szText);
      WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, DID_CANCEL));
      return MRFROMLONG(TRUE);
    }
    case WM_COMMAND:
      WinDismissDlg(hwnd, SHORT1FROMMP(mp1) == DID_OK ? 1 : 3);
      return nullptr;
    default:
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
