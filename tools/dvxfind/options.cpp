#include "options.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

const char kDvxfindHelp[] =
    "Usage: dvxfind [options] PATTERN\n"
    "  PATTERN              as typed into the name field: ';'-separated patterns; may begin with\n"
    "                       drive letters and a colon and carry a start directory "
    "(C:\\DATA\\*.txt,\n"
    "                       cd:*.ini, *c:*.txt); exactly \"*.*\" means all names; "
    "%VAR%[\\pattern]\n"
    "                       searches an environment path list\n"
    "  -t, --text TEXT      the file must contain TEXT\n"
    "  -i, --ignore-case    compare TEXT without regard to case (the default)\n"
    "  -s, --case-sensitive compare TEXT with regard to case\n"
    "  --ea NAME            the file must carry the extended attribute NAME (empty NAME: any)\n"
    "  --no-ea NAME         the file must not carry it (empty NAME: no extended attribute at all)\n"
    "  --attr LETTERS          letters h s r a each followed by + (must be set) or - (must be "
    "clear)\n"
    "  --after 'YYYY-MM-DD[ HH:MM]'   --before 'YYYY-MM-DD[ HH:MM]'   last write, inclusive\n"
    "  --min SIZE  --max SIZE        bytes, or a number with a unit letter B K M G T\n"
    "                                (K 1024, M 1024000, G 1024000000, T 1024000000000)\n"
    "  --zip                also look into ZIP archives\n"
    "  --only-zip           only archive members\n"
    "  --no-subdirs         do not descend into subdirectories\n"
    "  --host               print host paths\n"
    "  --long               print date, time, exact size and path as the export writes them\n"
    "  --help               print this text\n"
    "Exit code: 0 when something was found, 1 when nothing, 2 on a usage or start error\n"
    "or when an error kept something from being searched.\n";

namespace {

bool ReadNumber(std::string_view& s, size_t digits, LONG& value) {
  if (s.size() < digits) return false;
  value = 0;
  for (size_t i = 0; i < digits; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    value = value * 10 + (s[i] - '0');
  }
  s.remove_prefix(digits);
  return true;
}

bool Expect(std::string_view& s, char c) {
  if (s.empty() || s[0] != c) return false;
  s.remove_prefix(1);
  return true;
}

bool ValidDay(LONG year, LONG month, LONG day) {
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= (month == 2 && !leap ? 28 : kDays[month - 1]);
}

}  // namespace

bool ParseDate(const std::string& text, bool end, LONG& day, LONG& month, LONG& year, LONG& hour,
               LONG& minute) {
  std::string_view s(text);
  LONG y, mo, d;
  if (!ReadNumber(s, 4, y) || !Expect(s, '-') || !ReadNumber(s, 2, mo) || !Expect(s, '-') ||
      !ReadNumber(s, 2, d))
    return false;
  LONG h = end ? 23 : 0, mi = end ? 59 : 0;
  if (!s.empty()) {
    if (!Expect(s, ' ') || !ReadNumber(s, 2, h) || !Expect(s, ':') || !ReadNumber(s, 2, mi) ||
        !s.empty())
      return false;
    if (h > 23 || mi > 59) return false;
  }
  // Packed dates hold the years 1980 to 2107.
  if (y < 1980 || y > 2107 || !ValidDay(y, mo, d)) return false;
  day = d, month = mo, year = y - 1980, hour = h, minute = mi;
  return true;
}

bool ParseSize(const std::string& text, LONGLONG& size) {
  size_t i = 0;
  LONGLONG value = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    if (value > (LONGLONG{1} << 50)) return false;  // far beyond any file
    value = value * 10 + (text[i++] - '0');
  }
  if (i == 0) return false;
  LONGLONG factor = 1;
  if (i < text.size()) {
    if (i + 1 != text.size()) return false;
    switch (text[i]) {
      case 'B':
      case 'b':
        factor = 1;
        break;
      case 'K':
      case 'k':
        factor = 1024;
        break;
      case 'M':
      case 'm':
        factor = 1024000;
        break;
      case 'G':
      case 'g':
        factor = 1024000000;
        break;
      case 'T':
      case 't':
        factor = 1024000000000;
        break;
      default:
        return false;
    }
  }
  if (value > (LONGLONG{1} << 62) / factor) return false;
  size = value * factor;
  return true;
}

bool ParseAttributes(const std::string& letters, DvxOptions& opt) {
  if (letters.empty() || letters.size() % 2) return false;
  for (size_t i = 0; i < letters.size(); i += 2) {
    BYTE* tri;
    switch (std::tolower(static_cast<unsigned char>(letters[i]))) {
      case 'h':
        tri = &opt.triHidden;
        break;
      case 's':
        tri = &opt.triSystem;
        break;
      case 'r':
        tri = &opt.triReadOnly;
        break;
      case 'a':
        tri = &opt.triArchive;
        break;
      default:
        return false;
    }
    if (letters[i + 1] == '+')
      *tri = TRI_SET;
    else if (letters[i + 1] == '-')
      *tri = TRI_CLEAR;
    else
      return false;
  }
  return true;
}

bool ParseOptions(int argc, char** argv, DvxOptions& opt, std::string& error) {
  bool patternSeen = false, endOfOptions = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = "option " + a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (endOfOptions || a.empty() || a[0] != '-' || a == "-") {
      if (patternSeen) {
        error = "only one PATTERN may be given";
        return false;
      }
      opt.pattern = a;
      patternSeen = true;
    } else if (a == "--") {
      endOfOptions = true;
    } else if (a == "--help" || a == "-h") {
      opt.help = true;
      return true;
    } else if (a == "-t" || a == "--text") {
      if (!value(opt.text)) return false;
      if (opt.text.size() >= SEARCHTEXT_SIZE) {
        error = "the search text holds at most 59 bytes";
        return false;
      }
    } else if (a == "-i" || a == "--ignore-case") {
      opt.ignoreCase = true;
    } else if (a == "-s" || a == "--case-sensitive") {
      opt.ignoreCase = false;
    } else if (a == "--ea" || a == "--no-ea") {
      if (!value(opt.eaName)) return false;
      if (opt.eaName.size() >= EANAME_SIZE) {
        error = "an extended attribute name holds at most 127 bytes";
        return false;
      }
      opt.triEA = a == "--ea" ? TRI_SET : TRI_CLEAR;
    } else if (a == "--attr") {
      if (!value(v)) return false;
      if (!ParseAttributes(v, opt)) {
        error = "--attr wants letters h s r a each followed by + or -, not '" + v + "'";
        return false;
      }
    } else if (a == "--after" || a == "--before") {
      if (!value(v)) return false;
      bool ok = a == "--after"
                    ? ParseDate(v, false, opt.bday, opt.bmonth, opt.byear, opt.bhour, opt.bmin)
                    : ParseDate(v, true, opt.eday, opt.emonth, opt.eyear, opt.ehour, opt.emin);
      if (!ok) {
        error = a + " wants 'YYYY-MM-DD[ HH:MM]' between 1980 and 2107, not '" + v + "'";
        return false;
      }
      opt.haveDate = true;
    } else if (a == "--min" || a == "--max") {
      if (!value(v)) return false;
      if (!ParseSize(v, a == "--min" ? opt.minSize : opt.maxSize)) {
        error = a + " wants a number of bytes, optionally with a unit letter B K M G T, not '" + v +
                "'";
        return false;
      }
      opt.haveSize = true;
    } else if (a == "--zip") {
      opt.zip = true;
    } else if (a == "--only-zip") {
      opt.zip = opt.onlyZip = true;
    } else if (a == "--no-subdirs") {
      opt.subdirs = false;
    } else if (a == "--host") {
      opt.host = true;
    } else if (a == "--long") {
      opt.longFormat = true;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  if (!patternSeen) {
    error = "a PATTERN is needed";
    return false;
  }
  return true;
}
