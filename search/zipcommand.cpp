/*
 * Runs command lines through cmd.exe and keeps a list, guarded by RunningLock, of the process ids
 * still being waited for. RunCmdUntilCancel starts its command with RunCmd, enters the id, polls
 * for the end and takes the id out again on each return after that. EndRunningCommands kills
 * whatever the list holds at that moment; a synchronous RunCmd is not entered.
 */
#include "search/zipcommand.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "search/search_state.h"

namespace {

// Most runs end within a few milliseconds: the first polls follow closely,
// later ones still notice a cancel within 100 ms.
constexpr ULONG kFirstPolls = 20;
constexpr ULONG kFirstPollMs = 1;
constexpr ULONG kQuickPolls = 30;
constexpr ULONG kQuickPollMs = 10;
constexpr ULONG kPollMs = 100;

std::mutex RunningLock;
std::vector<PID> Running;  // commands of RunCmdUntilCancel not yet ended

void Remember(PID pid) {
  std::lock_guard lock(RunningLock);
  Running.push_back(pid);
}

// An id must go once its process has been waited for: the system may reuse it, and
// EndRunningCommands would then kill an unrelated process.
void Forget(PID pid) {
  std::lock_guard lock(RunningLock);
  Running.erase(std::remove(Running.begin(), Running.end(), pid), Running.end());
}

}  // namespace

std::string CmdQuote(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  quoted += '"';
  return quoted;
}

APIRET RunCmd(const std::string& tail, ULONG execFlag, PRESULTCODES res) {
  static const char kProgram[] = "cmd.exe";
  std::string block;
  try {
    block = kProgram;
    // The NULs are appended one by one, because a C string literal holding them would be cut at
    // the first.
    block += '\0';
    block += " /C ";
    block += tail;
    block += '\0';
    block += '\0';
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  CHAR failing[CCHMAXPATH] = "";
  return DosExecPgm(failing, sizeof failing, execFlag, block.c_str(), nullptr, res, kProgram);
}

BOOL RunCmdUntilCancel(const std::string& tail, APIRET* startRc, ULONG* code) {
  RESULTCODES res{};
  *code = 0;
  try {
    std::lock_guard lock(RunningLock);
    Running.reserve(Running.size() + 1);  // so that remembering cannot fail
  } catch (const std::bad_alloc&) {
    *startRc = ERROR_NOT_ENOUGH_MEMORY;
    return FALSE;
  }
  *startRc = RunCmd(tail, EXEC_ASYNCRESULT, &res);
  if (*startRc != NO_ERROR) return FALSE;
  const PID pid = static_cast<PID>(res.codeTerminate);
  Remember(pid);
  for (ULONG polls = 0;; ++polls) {
    PID ended = 0;
    APIRET rc = DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, &res, &ended, pid);
    if (rc == NO_ERROR) {
      *code = res.codeTerminate == TC_EXIT ? res.codeResult : 128 + res.codeResult;
      Forget(pid);
      return TRUE;
    }
    if (rc != ERROR_CHILD_NOT_COMPLETE) {
      *code = rc;
      Forget(pid);
      return TRUE;
    }
    if (CancelFlag) {
      DosKillProcess(DKP_PROCESSTREE, pid);
      // Waits for the whole tree to end, so that its files are released before the caller deletes
      // them.
      DosWaitChild(DCWA_PROCESSTREE, DCWW_WAIT, &res, &ended, pid);
      Forget(pid);
      return FALSE;
    }
    // Polls 0 to 19 sleep 1 ms and polls 20 to 29 sleep 10 ms, 120 ms in all; kQuickPolls counts
    // from the start.
    DosSleep(polls < kFirstPolls ? kFirstPollMs : polls < kQuickPolls ? kQuickPollMs : kPollMs);
  }
}

void EndRunningCommands() {
  // Killing does not wait, so it may happen under the lock.
  std::lock_guard lock(RunningLock);
  for (PID pid : Running) DosKillProcess(DKP_PROCESSTREE, pid);
}
