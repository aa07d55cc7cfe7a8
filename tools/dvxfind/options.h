// The command line of dvxfind.
#pragma once

#include <os2.h>

#include <string>

#include "search/search_types.h"

struct DvxOptions {
  std::string pattern;   // as typed into the name field, or a host path pattern
  std::string startDir;  // the optional directory argument
  bool haveStartDir = false;
  std::string text;
  bool ignoreCase = true;
  BYTE triEA = TRI_ANY;
  std::string eaName;
  BYTE triReadOnly = TRI_ANY, triHidden = TRI_ANY, triSystem = TRI_ANY, triArchive = TRI_ANY;
  bool haveDate = false;
  LONG bday = 1, bmonth = 1, byear = 0, bhour = 0, bmin = 0;        // 1980-01-01 00:00
  LONG eday = 31, emonth = 12, eyear = 127, ehour = 23, emin = 59;  // 2107-12-31 23:59
  bool haveSize = false;
  LONGLONG minSize = SIZE_NO_BOUND, maxSize = SIZE_NO_BOUND;
  bool zip = false, onlyZip = false, subdirs = true;
  bool host = false, os2 = false, longFormat = false, print0 = false;
  bool hidden = false;  // also enter hidden and dot directories
  bool help = false, version = false;
};

extern const char kDvxfindHelp[];
extern const char kDvxfindVersion[];

// Fills opt from the arguments; false with a message in error on a usage error.
bool ParseOptions(int argc, char** argv, DvxOptions& opt, std::string& error);

// Parsers of single values, false when the text is not valid.
bool ParseDate(const std::string& text, bool end, LONG& day, LONG& month, LONG& year, LONG& hour,
               LONG& minute);
bool ParseSize(const std::string& text, LONGLONG& size);
bool ParseAttributes(const std::string& letters, DvxOptions& opt);
