// Each running program (Delvix.exe, dvxfind) owns one temporary directory of
// its own, DvxfndTmp\I<process id>, held by a lock file beside it
// (DvxfndTmp\I<process id>.LCK, open and denying all sharing for the life
// of the process). Archive listings, extraction directories and the
// directory-change script go there, so two running programs never see or
// empty each other's files. DvxfndTmp lies beside the program, or below
// %TMP% when the program's directory cannot be written.
//
// At start, each instance directory whose lock nobody holds belongs to a
// program that no longer runs: it is given to the caller's recovery (an
// archive under edit goes home), then removed. A directory whose lock is
// held is never touched.
#pragma once

#include <os2.h>

constexpr PCSZ kTempDirName = "DvxfndTmp";
constexpr PCSZ kZipMarkerName = "$ZIPNAME";

// Empties a stale instance directory, the directory itself staying; FALSE
// leaves it in place (an archive under edit could not go home).
typedef BOOL (*StaleTempDirRecovery)(PCSZ pszDir);

// Claims this process's directory: picks DvxfndTmp, recovers and removes
// stale directories (with recover, or, when it is null, only those holding
// no archive under edit), creates the own directory and takes its lock.
// Returns NO_ERROR, or the code of the failure to create the directory
// (then InstanceTempDir() names what could not be created). A second call
// returns at once.
APIRET ClaimInstanceTempDir(StaleTempDirRecovery recover);

// The claimed directory ("X:\...\DvxfndTmp\I123", no trailing backslash);
// empty before ClaimInstanceTempDir.
PCSZ InstanceTempDir();

// Removes the own directory with everything in it unless it holds an
// archive under edit, and gives up the lock. For the end of the process.
void ReleaseInstanceTempDir();

// Deletes everything below pszDir and then pszDir itself; FALSE when
// something stayed. An archive-edit marker anywhere below keeps the whole
// tree (nothing is deleted) and gives FALSE.
BOOL RemoveTempTree(PCSZ pszDir);
// Deletes a file of a temporary tree for good (no recovery copy), clearing
// its read-only attribute first when attrFile, as its listing gave it, has it.
APIRET DeleteTempFile(PCSZ pszPath, ULONG attrFile);
