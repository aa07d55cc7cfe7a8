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

extern "C" void OnInterrupt(int) { RequestStop(); }

void FillSearchValues(const DvxOptions& opt, SearchCriteria& crit) {
  crit = SearchCriteria{};
  crit.flags = (opt.haveDate ? SCF_DATE : 0) | (opt.haveSize ? SCF_SIZE : 0) |
               (opt.ignoreCase ? SCF_IGNORECASE : 0) | (opt.zip ? SCF_ZIP : 0) |
               (opt.onlyZip ? SCF_ONLYZIP : 0) | (opt.subdirs ? SCF_SUBDIRS : 0);
  crit.BeginDay = opt.bday, crit.BeginMonth = opt.bmonth, crit.BeginYear = opt.byear;
  crit.EndDay = opt.eday, crit.EndMonth = opt.emonth, crit.EndYear = opt.eyear;
  crit.BeginHour = opt.bhour, crit.BeginMinute = opt.bmin;
  crit.EndHour = opt.ehour, crit.EndMinute = opt.emin;
  crit.MinSize = opt.minSize;
  crit.MaxSize = opt.maxSize;
  Enables = crit.flags;
  TriReadOnly = opt.triReadOnly;
  TriHidden = opt.triHidden;
  TriSystem = opt.triSystem;
  TriArchive = opt.triArchive;
  TriEA = opt.triEA;
  std::snprintf(SearchText, sizeof SearchText, "%s", opt.text.c_str());  // length checked
  std::snprintf(EAName, sizeof EAName, "%s", opt.eaName.c_str());        // length checked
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
  static char outBuffer[1 << 16];
  std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);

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
  if (!BuildRequest(opt.pattern, req, error)) {
    std::fprintf(stderr, "dvxfind: %s\n", error.c_str());
    return kUsage;
  }
  SearchCriteria crit;
  FillSearchValues(opt, crit);

  // Both stop the search the same way, so that the temporary directory is
  // removed below before the tool ends.
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  DvxFormat format = opt.longFormat ? DvxFormat::Long
                     : opt.host     ? DvxFormat::HostPath
                                    : DvxFormat::Os2Path;
  LONG hits = RunSearch(hab, req, &crit, format);
  if (hits < 0) std::fprintf(stderr, "dvxfind: cannot create the receiver window\n");
  std::fflush(stdout);
  std::fflush(stderr);
  ReleaseInstanceTempDir();
  // The search threads may still be in their closing sleep (or abandoned
  // after Ctrl-C): end the process without tearing down what they use.
  // After an error hits may be missing: never reported as success.
  std::_Exit(hits < 0 || SearchFailed() ? kUsage : hits > 0 ? kFound : kNothing);
}
