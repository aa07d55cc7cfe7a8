// Services of the control-program half that the layer's other parts (the
// presentation manager, the layer's programs, tests) build on. Program code
// never includes this header: it sees OS/2 paths and return codes only.
#pragma once

#include <os2.h>

#include <string>
#include <string_view>
#include <vector>

namespace os2layer {

// ---------------------------------------------------------------------------
// Errors: the one table from host errno values to return codes.
APIRET ApiRetFromErrno(int err);

// ---------------------------------------------------------------------------
// System prefix and drives

enum class DriveKind { Local, Network, Removable, FixedRemovable, CdRom, Diskette, Unreadable };

struct DriveInfo {
  char letter = 0;       // 'A'..'Z'
  std::string hostRoot;  // absolute host directory, no trailing slash ("/" for the host root)
  DriveKind kind = DriveKind::Local;
  bool media = true;   // a medium is present
  std::string label;   // volume label (may be empty)
  std::string fsType;  // host file system type when known ("ext4", "nfs", ...)
  bool boot = false;
};

// Reads DELVIX_PREFIX and DELVIX_DRIVES again and rebuilds the drive table
// (tests change them between cases). Creates the prefix on first use.
void ReloadConfiguration();

std::string PrefixDir();                     // host path of the system prefix
const std::vector<DriveInfo>& DriveTable();  // ordered by letter
const DriveInfo* FindDrive(char letter);     // upper or lower case; nullptr when absent
char BootDrive();                            // letter of the boot drive

// Parses a drive table in the DELVIX_DRIVES format. Returns false with a
// message in error on a malformed entry.
bool ParseDriveSpec(std::string_view spec, std::vector<DriveInfo>& drives, std::string& error);

// ---------------------------------------------------------------------------
// Paths

// Upper-case letters, backslashes, "X:\..." absolute form. Relative paths are
// taken against the current drive and its current directory; "." and ".."
// are folded. Fails with 206 when the result exceeds CCHMAXPATH - 1 bytes or
// a component exceeds CCHMAXPATHCOMP - 1 bytes, 15 for an unknown drive.
APIRET AbsoluteOs2Path(std::string_view os2path, std::string& absolute);

enum class Lookup {
  Existing,  // every component must exist (found case-insensitively)
  Parent,    // every component but the last must exist; the last is kept as given
             // unless an entry of that name exists in another case
};

// Translates an OS/2 path to the host path it names. Besides the errors of
// AbsoluteOs2Path: 21 when the drive has no medium, 26 when its medium is not
// readable, 2 or 3 when a component is missing (Existing: 2 for the last
// component, 3 for a directory on the way).
APIRET HostPathFromOs2(std::string_view os2path, Lookup lookup, std::string& host);
// The host path the OS/2 path names when every component is spelled in the
// host's case, without looking whether it exists (the same errors as above
// for the path and the drive). A caller that opens the result and finds
// nothing falls back to HostPathFromOs2.
APIRET ExactHostPathFromOs2(std::string_view os2path, std::string& host);

// Translates a host path to the OS/2 path of the drive whose root holds it
// (the deepest such root). Fails with 206 when too long, 123 when a component
// cannot be expressed (contains '\' or control characters).
APIRET Os2PathFromHost(std::string_view host, std::string& os2path);

// True when a host name can appear in an OS/2 listing.
bool IsExpressibleName(std::string_view name);

// Directory of the running program as an OS/2 path with a trailing backslash,
// and the program's own OS/2 path.
std::string ProgramOs2Path();
std::string ProgramHostDir();

// Directory holding the layer's own programs (cmd.exe, unzip.exe, ...).
std::string LayerProgramDir();

// ---------------------------------------------------------------------------
// Environment and CONFIG.SYS

// LIBPATH directories from the prefix's CONFIG.SYS, as OS/2 paths.
std::vector<std::string> ConfigLibPath();

// The OS/2 view of one environment variable (path lists with ';' and OS/2
// paths); false when it is not set.
bool Os2EnvValue(std::string_view name, std::string& value);

// ---------------------------------------------------------------------------
// Threads: cooperation between the layer's waits and the presentation manager

// Thread id of the calling thread in the layer's numbering (1 = main thread).
TID CurrentTid();

// Every layer entry point calls this first: a killed thread ends here, a
// suspended one parks here until it is resumed.
void CheckPoint();

// True once DosKillThread was called for the thread (it may still be inside an
// abandoned host call).
bool IsThreadKilled(TID tid);

// True once the calling thread was killed: it is ending by an exception (or,
// on a thread the layer did not start, by forced unwinding) thrown from
// CheckPoint, and a catch (...) that meets it should rethrow.
bool IsThreadEnding();

// False when the process may run on one processor only (taskset, a
// container's limit): a thread that spins for a wake-up there only keeps the
// waker from running, and a helper thread only takes turns with the thread it
// would help. Spinning waits and helper pools of the layer ask first.
bool SeveralProcessors();
// The number of processors the process may run on now (at least 1), asked
// of the host each time: for sizing pools, not for every wait.
unsigned UsableProcessors();

// The presentation manager registers a function that handles the messages
// sent to the calling thread's windows. Blocking waits in the layer (DosSleep,
// semaphore waits) call it whenever AlertThread was called for their thread,
// so that a worker that sends to a window never deadlocks against a thread
// that waits for it.
using SentMessageServer = void (*)();
void SetSentMessageServer(SentMessageServer server);
void AlertThread(TID tid);

// ---------------------------------------------------------------------------
// Modules

// The host's handle (dlopen) of a module loaded with DosLoadModule; nullptr
// for an unknown handle. Module handle 0 is the program itself.
void* ModuleNativeHandle(HMODULE hmod);

// ---------------------------------------------------------------------------
// Programs

// Resolves a program name as DosExecPgm does: the layer's own programs first,
// then the OS/2 PATH; ".exe" may be left out. Returns the host path.
APIRET ResolveProgram(std::string_view name, std::string& hostPath, bool& isLayerProgram);

// Replaces the calling process by the program, started as DosExecPgm starts
// it (a layer program gets the raw tail, a host program an argument vector
// with host paths; the current directory, signal defaults and environment
// alike), keeping the process id and group. Returns only on failure.
APIRET ExecProgramInPlace(std::string_view name, const std::string& argv0, const std::string& tail);

// A layer program started by DosExecPgm receives the raw command tail. It calls
// this with main's arguments to get its argument vector as the OS/2 C runtime
// parses it (argv[0] first), and CommandTail for the unparsed tail.
std::vector<std::string> ProgramArguments(int argc, char** argv);
std::string CommandTail(int argc, char** argv);

// Splits a command tail by the C runtime's rules: blanks separate, double
// quotes group, \" is a literal quote, 2n backslashes before a quote are n.
std::vector<std::string> SplitCommandTail(std::string_view tail);

// ---------------------------------------------------------------------------
// Text (UTF-8 is the platform's code page)

// Case-blind comparison: ASCII letters fold, valid UTF-8 sequences fold by
// Unicode simple case folding, invalid bytes compare exactly.
int CompareCaseBlind(std::string_view a, std::string_view b);
bool EqualCaseBlind(std::string_view a, std::string_view b);
std::string UpperCase(std::string_view text);
// The upper case of one code point (itself when it has no one-character capital).
char32_t UpperCaseCodePoint(char32_t cp);

// ---------------------------------------------------------------------------
// Independent host programs (terminal sessions, the desktop's file manager)

// Starts a host program (argv[0] is looked for along the host PATH) in a
// session of its own, with the NAME=value entries of extraEnv added to the
// environment, and does not wait for it. A program that ends within graceMs
// with a failure counts as a failed start (ERROR_SMG_START_FAILED); one that
// cannot be run gives 2. DELVIX_START_GRACE_MS replaces graceMs (slow
// machines, tests). The process id goes to *pid when given.
APIRET StartDetachedProgram(const std::vector<std::string>& argv,
                            const std::vector<std::string>& extraEnv, int graceMs,
                            int* pid = nullptr);

}  // namespace os2layer
