// dvxfind: finds files from the command line with Delvix's search engine.
#include <os2.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drives/drives.h"
#include "options.h"
#include "receiver.h"
#include "request.h"
#include "search/instance_tempdir.h"
#include "search/largefile.h"
#include "search/search_state.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/settings_store.h"

namespace {

constexpr int kFound = 0, kNothing = 1, kUsage = 2;

// The signal that stopped the search; the exit code is 128 plus it, as a
// shell reports a program ended by it (130 after Ctrl-C).
volatile std::sig_atomic_t Interrupted = 0;

extern "C" void OnInterrupt(int sig) {
  Interrupted = sig;
  RequestStop();
}

// (year, month, day, hour, minute) of a bound as one comparable number.
LONGLONG DateKey(LONG year, LONG month, LONG day, LONG hour, LONG minute) {
  return ((((LONGLONG{year} * 13 + month) * 32 + day) * 24 + hour) * 60) + minute;
}

// The bounds must leave something to find.
bool CheckRanges(const DvxOptions& opt, std::string& error) {
  if (opt.minSize >= 0 && opt.maxSize >= 0 && opt.minSize > opt.maxSize) {
    error = "--min is above --max";
    return false;
  }
  if (opt.haveDate && DateKey(opt.byear, opt.bmonth, opt.bday, opt.bhour, opt.bmin) >
                          DateKey(opt.eyear, opt.emonth, opt.eday, opt.ehour, opt.emin)) {
    error = "--after is later than --before";
    return false;
  }
  return true;
}

// Hits show up as they are found on a terminal; elsewhere they are written
// in large blocks.
void SetUpOutput() {
  static char outBuffer[1 << 16];
  ULONG type = HANDTYPE_FILE, attr = 0;
  bool terminal = DosQueryHType(1, &type, &attr) == NO_ERROR && type == HANDTYPE_DEVICE &&
                  (attr & HANDATTR_CONSOLE) == HANDATTR_CONSOLE;
  std::setvbuf(stdout, outBuffer, terminal ? _IOLBF : _IOFBF, sizeof outBuffer);
}

// The criteria and tests of the options, into the request that the engine
// is given as one record.
void FillSearchValues(const DvxOptions& opt, SearchRequest& req) {
  const UCHAR flags = (opt.haveDate ? SCF_DATE : 0) | (opt.haveSize ? SCF_SIZE : 0) |
                      (opt.ignoreCase ? SCF_IGNORECASE : 0) | (opt.zip ? SCF_ZIP : 0) |
                      (opt.onlyZip ? SCF_ONLYZIP : 0) | (opt.subdirs ? SCF_SUBDIRS : 0);
  const DateBound begin{1980 + opt.byear, opt.bmonth, opt.bday, opt.bhour, opt.bmin};
  const DateBound end{1980 + opt.eyear, opt.emonth, opt.eday, opt.ehour, opt.emin};
  req.criteria = MakeSearchCriteria(flags, begin, end, opt.minSize, opt.maxSize);
  req.triReadOnly = opt.triReadOnly;
  req.triHidden = opt.triHidden;
  req.triSystem = opt.triSystem;
  req.triArchive = opt.triArchive;
  req.triEA = opt.triEA;
  req.text = opt.text;      // length checked by the options
  req.eaName = opt.eaName;  // length checked by the options
  req.enterHiddenDirs = opt.hidden ? 1 : 0;
  req.hitFacts = opt.longFormat;  // a path line shows no fact of its file
  ApplySearchRequest(req);
}

// Archive listings and extracted members go to the tool's own temporary
// directory (DvxfndTmp\I<process id>), which it removes when it ends.
// Directories of programs that no longer run are removed unless they hold
// an archive under edit, which Delvix's own start-up moves home.
void SetUpTemporaryDirectory() {
  CHAR self[CCHMAXPATH];
  if (DosQueryModuleName(0, sizeof self, self) != NO_ERROR) return;
  PSZ slash = std::strrchr(self, '\\');
  if (!slash) return;
  slash[1] = '\0';
  std::snprintf(ProgramLocationPath, sizeof ProgramLocationPath, "%s", self);
  // Without a directory of its own NameTempDir stays unset: archives then
  // report that their listing cannot be opened.
  NameTempDir[0] = '\0';
  if (ClaimInstanceTempDir(nullptr) == NO_ERROR)
    std::snprintf(NameTempDir, sizeof NameTempDir, "%s", InstanceTempDir());  // < CCHMAXPATH
}

// Texts come from the language module named by the first two letters of
// LANG when it is there, else from the English module beside the program. Without either the tool
// cannot report anything, so it refuses to start.
bool LoadTexts() {
  PCSZ lang = nullptr;
  CHAR code[3] = "EN";
  if (DosScanEnv("LANG", &lang) == NO_ERROR && std::strlen(lang) >= 2) {
    if (std::isalpha(static_cast<unsigned char>(lang[0])) &&
        std::isalpha(static_cast<unsigned char>(lang[1]))) {
      code[0] = lang[0];
      code[1] = lang[1];
    }
  }
  for (PCSZ candidate : {static_cast<PCSZ>(code), "EN"}) {
    std::snprintf(LangFileName, sizeof LangFileName, "Dvxfnd%c%c",
                  std::toupper(static_cast<unsigned char>(candidate[0])),
                  std::toupper(static_cast<unsigned char>(candidate[1])));
    if (DosLoadModule(nullptr, 0, LangFileName, &langhmod) == NO_ERROR) {
      CurrentLang[0] = static_cast<CHAR>(std::tolower(static_cast<unsigned char>(candidate[0])));
      CurrentLang[1] = static_cast<CHAR>(std::tolower(static_cast<unsigned char>(candidate[1])));
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  DvxOptions opt;
  std::string error;
  if (!ParseOptions(argc, argv, opt, error)) {
    std::fprintf(stderr, "dvxfind: %s\nTry 'dvxfind --help'.\n", error.c_str());
    return kUsage;
  }
  if (opt.help) {
    std::fputs(kDvxfindHelp, stdout);
    return kFound;
  }
  if (opt.version) {
    std::fputs(kDvxfindVersion, stdout);
    return kFound;
  }
  if (!CheckRanges(opt, error)) {
    std::fprintf(stderr, "dvxfind: %s\n", error.c_str());
    return kUsage;
  }
  SetUpOutput();

  if (!LoadTexts()) {
    std::fprintf(stderr, "dvxfind: the language module DvxfndEN.dll is missing\n");
    return kUsage;
  }
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  if (!hmq || CreateSearchSemaphores() != NO_ERROR) {
    std::fprintf(stderr, "dvxfind: cannot set up the message queue and semaphores\n");
    return kUsage;
  }
  ULONG step = 0;
  APIRET rc = BindLargeFileLibrary("Lfaccess", &step);
  if (rc != NO_ERROR) {
    CHAR codeText[kMsgStringSize];
    ErrorCodeAsText(codeText, rc);
    std::fprintf(stderr, "dvxfind: %s (%u) '%s'\n", GetMsgString(step == 1 ? 1041 : 1042),
                 static_cast<unsigned>(rc), codeText);
  }

  MapDrives();
  MapDrivesToTypes();
  SetUpTemporaryDirectory();
  DvxRequest req;
  if (!BuildRequest(opt.pattern, opt.startDir, opt.haveStartDir, req, error)) {
    std::fprintf(stderr, "dvxfind: %s\n", error.c_str());
    return kUsage;
  }
  FillSearchValues(opt, req.search);

  if (opt.host && req.form == PathForm::Os2) req.form = PathForm::HostAbsolute;
  if (opt.os2) req.form = PathForm::Os2;

  // Both stop the search the same way, so that the temporary directory is
  // removed below before the tool ends.
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  DvxFormat format = opt.longFormat ? DvxFormat::Long : DvxFormat::Path;
  DvxOutcome out = RunSearch(hab, req, format, opt.print0);
  if (out.setUpFailed) std::fprintf(stderr, "dvxfind: cannot create the receiver window\n");
  if (std::fflush(stdout) != 0) out.writeFailed = true;
  if (out.writeFailed) std::fprintf(stderr, "dvxfind: the output could not be written\n");
  std::fflush(stderr);
  ReleaseInstanceTempDir();
  int code = out.hits > 0 ? kFound : kNothing;
  if (out.writeFailed) code = kNothing;
  // After an error hits may be missing: never reported as success.
  if (out.setUpFailed || out.internalError || SearchFailed()) code = kUsage;
  if (Interrupted) code = 128 + Interrupted;
  // The search threads may still be in their closing sleep (or abandoned
  // after Ctrl-C): end the process without tearing down what they use.
  std::_Exit(code);
}
