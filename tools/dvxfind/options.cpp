/*
 * Turns the argument vector into a DvxOptions, stopping at the first usage error with a message.
 * ParseOptions looks up each option in kOptions, which says whether it takes a value, and hands
 * the long name and value to Apply. Apply writes the field, sending dates, sizes and attribute
 * letters through the value parsers first. Short options are mapped to their long names, so both
 * spellings share one path. Options are applied from left to right, so a later one overrides an
 * earlier one that writes the same field.
 */
#include "options.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

// Unit factors, length limits and option names are repeated here as plain text, so a change in
// ParseSize, Apply or kOptions has to be made here as well.
const char kDvxfindHelp[] =
    "Usage: dvxfind [options] PATTERN [DIRECTORY]\n"
    "PATTERN is one or more ';'-separated name patterns ('*' any run, '?' one character).\n"
    "Where it searches:\n"
    "  *.conf  src/*.cpp   below the current directory, or below DIRECTORY when given\n"
    "  /etc/*.conf         below a host directory\n"
    "  C:\\DATA\\*.txt        an OS/2 path: drive letters and a colon, a start directory\n"
    "                      (cd:*.ini = drives C and D, *c:*.txt = every drive but C)\n"
    "  %VAR%[\\pattern]      the directories of an environment path list (%LIBPATH% too)\n"
    "Exactly \"*.*\" means all names. Hidden and dot directories are not entered unless -H.\n"
    "Options:\n"
    "  -t, --text TEXT      the file must contain TEXT (at most 59 bytes)\n"
    "  -i, --ignore-case    compare TEXT without regard to case (the default)\n"
    "  -s, --case-sensitive compare TEXT with regard to case\n"
    "  --ea NAME            the file must carry the extended attribute NAME (empty NAME: any)\n"
    "  --no-ea NAME         the file must not carry it (empty NAME: no extended attribute at all)\n"
    "  --attr LETTERS       letters h s r a each followed by + (must be set) or - (must be clear)\n"
    "  --after 'YYYY-MM-DD[ HH:MM]'   --before 'YYYY-MM-DD[ HH:MM]'   last write, inclusive\n"
    "  --min SIZE  --max SIZE        bytes, or a number with a unit letter B K M G T\n"
    "                                (K 1024, M 1024000, G 1024000000, T 1024000000000)\n"
    "  --zip                also look into ZIP archives\n"
    "  --only-zip           only archive members\n"
    "  --no-subdirs         do not descend into subdirectories\n"
    "  -H, --hidden         also enter hidden and dot directories\n"
    "  --host, --os2        print host paths, or OS/2 paths (default: the form the start was\n"
    "                       written in; relative starts print paths relative to the current\n"
    "                       directory). An archive member prints as ARCHIVE//MEMBER in host form.\n"
    "  --long               print date, time, exact size and path as the export writes them\n"
    "  -0, --print0         end each path with a NUL character instead of a line end\n"
    "  -h, --help           print this text\n"
    "  --version            print the version\n"
    "Options take their value as the next argument or after '=' (--text=WORD); short options\n"
    "combine (-st WORD). Exit code: 0 when something was found, 1 when nothing (or the output\n"
    "could not be written), 2 on a usage or start error or when an error kept something from\n"
    "being searched, 130 after Ctrl-C, 143 after SIGTERM.\n";

const char kDvxfindVersion[] = "dvxfind (Delvix) 1.5\n";

namespace {

// Takes exactly digits characters off the front of s. On failure s is unchanged, but value may
// already hold part of the number, so callers read into locals.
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

// The month is tested first because it indexes kDays. The table gives February 29 days and the
// return line cuts that to 28 outside leap years: 2000-02-29 passes, 2100-02-29 does not.
bool ValidDay(LONG year, LONG month, LONG day) {
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= (month == 2 && !leap ? 28 : kDays[month - 1]);
}

}  // namespace

// Works on locals and stores the results only when the whole text is valid, so a refused date
// leaves the caller's defaults alone.
bool ParseDate(const std::string& text, bool end, LONG& day, LONG& month, LONG& year, LONG& hour,
               LONG& minute) {
  std::string_view s(text);
  LONG y, mo, d;
  if (!ReadNumber(s, 4, y) || !Expect(s, '-') || !ReadNumber(s, 2, mo) || !Expect(s, '-') ||
      !ReadNumber(s, 2, d))
    return false;
  // A date without a time covers the whole day: as a lower bound it starts at 00:00, as an upper
  // bound it ends at 23:59, which keeps both bounds inclusive.
  LONG h = end ? 23 : 0, mi = end ? 59 : 0;
  // Once anything follows the day, it must be exactly a space and HH:MM; a lone trailing space or
  // added seconds are refused.
  if (!s.empty()) {
    if (!Expect(s, ' ') || !ReadNumber(s, 2, h) || !Expect(s, ':') || !ReadNumber(s, 2, mi) ||
        !s.empty())
      return false;
    if (h > 23 || mi > 59) return false;
  }
  // Packed dates hold the years 1980 to 2107.
  if (y < 1980 || y > 2107 || !ValidDay(y, mo, d)) return false;
  // The year is stored as an offset from 1980, so 2107 becomes 127, the same form as the defaults
  // in DvxOptions.
  day = d, month = mo, year = y - 1980, hour = h, minute = mi;
  return true;
}

bool ParseSize(const std::string& text, LONGLONG& size) {
  size_t i = 0;
  LONGLONG value = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    // Tested before each multiplication: a value of at most 2^50 times ten plus a digit still fits
    // easily in 64 bits, so the loop cannot overflow however many digits follow.
    if (value > (LONGLONG{1} << 50)) return false;  // far beyond any file
    value = value * 10 + (text[i++] - '0');
  }
  // At least one digit is required, which also refuses an empty text, a sign and a unit letter
  // alone.
  if (i == 0) return false;
  LONGLONG factor = 1;
  if (i < text.size()) {
    // The unit must be the last character, so "10K" passes and "10KB" does not.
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
        // From M upwards each step is 1000, not 1024: "2M" means 2048000 bytes.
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
  // Dividing the limit avoids overflowing in the test itself. With T the quotient is 4503599, so
  // 4503599T is accepted and 4503600T refused.
  if (value > (LONGLONG{1} << 62) / factor) return false;
  size = value * factor;
  return true;
}

// Letters are read in pairs, so "h+s-" wants hidden set and system clear. Attributes not named
// keep their value, and a repeated letter takes its last sign. Pairs before a bad one have already
// been written when false is returned.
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

namespace {

enum class Takes { Nothing, Value };

struct OptionSpec {
  char shortName;  // 0: long form only
  const char* longName;
  Takes takes;
};

// Each long name here needs a branch in Apply, and the Takes value decides whether ParseOptions
// consumes a value for it.
constexpr OptionSpec kOptions[] = {
    {'t', "text", Takes::Value},
    {'i', "ignore-case", Takes::Nothing},
    {'s', "case-sensitive", Takes::Nothing},
    {0, "ea", Takes::Value},
    {0, "no-ea", Takes::Value},
    {0, "attr", Takes::Value},
    {0, "after", Takes::Value},
    {0, "before", Takes::Value},
    {0, "min", Takes::Value},
    {0, "max", Takes::Value},
    {0, "zip", Takes::Nothing},
    {0, "only-zip", Takes::Nothing},
    {0, "no-subdirs", Takes::Nothing},
    {'H', "hidden", Takes::Nothing},
    {0, "host", Takes::Nothing},
    {0, "os2", Takes::Nothing},
    {0, "long", Takes::Nothing},
    {'0', "print0", Takes::Nothing},
    {'h', "help", Takes::Nothing},
    {0, "version", Takes::Nothing},
};

// Applies one option by its long name; false with a message on a bad value.
bool Apply(const std::string& name, const std::string& v, DvxOptions& opt, std::string& error) {
  const std::string shown = "--" + name;
  if (name == "text") {
    // The message spells the limit out as a number, so it has to change together with
    // SEARCHTEXT_SIZE.
    if (v.size() >= SEARCHTEXT_SIZE) {
      error = "the search text holds at most 59 bytes";
      return false;
    }
    opt.text = v;
  } else if (name == "ignore-case") {
    opt.ignoreCase = true;
  } else if (name == "case-sensitive") {
    opt.ignoreCase = false;
  } else if (name == "ea" || name == "no-ea") {
    if (v.size() >= EANAME_SIZE) {
      error = "an extended attribute name holds at most 127 bytes";
      return false;
    }
    opt.eaName = v;
    // Both options share eaName and triEA, so only the last of them counts. An empty name is kept
    // as it is and, by the help text, stands for any attribute.
    opt.triEA = name == "ea" ? TRI_SET : TRI_CLEAR;
  } else if (name == "attr") {
    if (!ParseAttributes(v, opt)) {
      error = "--attr wants letters h s r a each followed by + or -, not '" + v + "'";
      return false;
    }
  } else if (name == "after" || name == "before") {
    bool ok = name == "after"
                  ? ParseDate(v, false, opt.bday, opt.bmonth, opt.byear, opt.bhour, opt.bmin)
                  : ParseDate(v, true, opt.eday, opt.emonth, opt.eyear, opt.ehour, opt.emin);
    if (!ok) {
      error = shown + " wants 'YYYY-MM-DD[ HH:MM]' between 1980 and 2107, not '" + v + "'";
      return false;
    }
    // One flag serves both bounds. With only --after given, the upper bound stays at its default
    // of 2107-12-31 23:59.
    opt.haveDate = true;
  } else if (name == "min" || name == "max") {
    if (!ParseSize(v, name == "min" ? opt.minSize : opt.maxSize)) {
      error = shown + " wants a number of bytes, optionally with a unit letter B K M G T, not '" +
              v + "'";
      return false;
    }
    // A bound that was not given stays at SIZE_NO_BOUND.
    opt.haveSize = true;
  } else if (name == "zip") {
    opt.zip = true;
  } else if (name == "only-zip") {
    // Archive members can only be found when archives are opened, so this switches zip on too.
    opt.zip = opt.onlyZip = true;
  } else if (name == "no-subdirs") {
    opt.subdirs = false;
  } else if (name == "hidden") {
    opt.hidden = true;
  } else if (name == "host") {
    // The two path forms exclude each other; each clears the other, and the last one given wins.
    opt.host = true, opt.os2 = false;
  } else if (name == "os2") {
    opt.os2 = true, opt.host = false;
  } else if (name == "long") {
    opt.longFormat = true;
  } else if (name == "print0") {
    opt.print0 = true;
  } else if (name == "help") {
    opt.help = true;
  } else if (name == "version") {
    opt.version = true;
  }
  // A name without a branch above also ends here and counts as applied, so a new row in kOptions
  // without its branch would be accepted and do nothing.
  return true;
}

const OptionSpec* FindLong(std::string_view name) {
  for (const auto& o : kOptions)
    if (name == o.longName) return &o;
  return nullptr;
}

const OptionSpec* FindShort(char c) {
  // Rows without a short form hold 0, which must not match a character.
  for (const auto& o : kOptions)
    if (o.shortName && o.shortName == c) return &o;
  return nullptr;
}

// The first positional argument is the pattern, the second the directory, wherever they stand
// among the options. haveStartDir tells an empty directory argument from none at all.
bool Positional(const std::string& a, DvxOptions& opt, size_t& count, std::string& error) {
  if (count == 0) {
    opt.pattern = a;
  } else if (count == 1) {
    opt.startDir = a;
    opt.haveStartDir = true;
  } else {
    error = "only one PATTERN and one DIRECTORY may be given";
    return false;
  }
  ++count;
  return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, DvxOptions& opt, std::string& error) {
  size_t positional = 0;
  bool endOfOptions = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An empty argument and a lone "-" are positional, as is everything after "--", which lets a
    // pattern begin with a dash.
    if (endOfOptions || a.size() < 2 || a[0] != '-') {
      if (!Positional(a, opt, positional, error)) return false;
      continue;
    }
    if (a == "--") {
      endOfOptions = true;
      continue;
    }
    if (a[1] == '-') {  // --name, --name=value, --name value
      size_t eq = a.find('=');
      // For "--min=10" the '=' is at 5, so the name is the 3 characters from position 2. Only the
      // first '=' splits: "--text=a=b" searches for "a=b".
      std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      const OptionSpec* o = FindLong(name);
      if (!o) {
        error = "unknown option --" + name;
        return false;
      }
      std::string v;
      if (o->takes == Takes::Value) {
        // "--text=" gives an empty value and leaves the next argument alone.
        if (eq != std::string::npos) {
          v = a.substr(eq + 1);
        } else if (i + 1 < argc) {
          // The next argument is taken as the value even when it begins with a dash; advancing i
          // keeps the outer loop from reading it again.
          v = argv[++i];
        } else {
          error = "option --" + name + " needs a value";
          return false;
        }
      } else if (eq != std::string::npos) {
        error = "option --" + name + " takes no value";
        return false;
      }
      if (!Apply(name, v, opt, error)) return false;
      continue;
    }
    // A cluster of short options: "-st WORD", "-tWORD", "-iH".
    for (size_t k = 1; k < a.size(); ++k) {
      const OptionSpec* o = FindShort(a[k]);
      if (!o) {
        error = std::string("unknown option -") + a[k];
        return false;
      }
      std::string v;
      if (o->takes == Takes::Value) {
        if (k + 1 < a.size()) {
          v = a.substr(k + 1);
        } else if (i + 1 < argc) {
          v = argv[++i];
        } else {
          error = std::string("option -") + a[k] + " needs a value";
          return false;
        }
        if (!Apply(o->longName, v, opt, error)) return false;
        // The rest of the cluster was the value, so its letters must not be read as options.
        break;
      }
      if (!Apply(o->longName, v, opt, error)) return false;
    }
  }
  // Help and version need no pattern, but a usage error anywhere on the line has already returned
  // false.
  if (opt.help || opt.version) return true;
  if (positional == 0) {
    error = "a PATTERN is needed";
    return false;
  }
  return true;
}
