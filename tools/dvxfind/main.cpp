// dvxfind: finds files from the command line with Delvix's search engine.
#include <os2.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "drives/drives.h"
#include "options.h"
#include "receiver.h"
#include "request.h"
#include "search/largefile.h"
#include "search/search_state.h"
#include "search/texts.h"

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

  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  if (!hmq || CreateSearchSemaphores() != NO_ERROR) {
    std::fprintf(stderr, "dvxfind: cannot set up the message queue and semaphores\n");
    return kUsage;
  }
  ULONG step = 0;
  APIRET rc = BindLargeFileLibrary("Lfaccess", &step);
  if (rc != NO_ERROR)
    std::fprintf(stderr, "dvxfind: %s (%u) '%s'\n", GetMsgString(step == 1 ? 1041 : 1042),
                 static_cast<unsigned>(rc), ErrorCodeAsText(rc));

  MapDrives();
  MapDrivesToTypes();
  DvxRequest req;
  if (!BuildRequest(opt.pattern, req, error)) {
    std::fprintf(stderr, "dvxfind: %s\n", error.c_str());
    return kUsage;
  }
  SearchCriteria crit;
  FillSearchValues(opt, crit);

  std::signal(SIGINT, OnInterrupt);
  DvxFormat format = opt.longFormat ? DvxFormat::Long
                     : opt.host     ? DvxFormat::HostPath
                                    : DvxFormat::Os2Path;
  LONG hits = RunSearch(hab, req, &crit, format);
  if (hits < 0) std::fprintf(stderr, "dvxfind: cannot create the receiver window\n");
  std::fflush(stdout);
  std::fflush(stderr);
  // The search threads may still be in their closing sleep (or abandoned
  // after Ctrl-C): end the process without tearing down what they use.
  std::_Exit(hits < 0 ? kUsage : hits > 0 ? kFound : kNothing);
}
