/*
 * Turns one hit into the text that is printed for it, without the line end. FormatHit cuts the
 * marker off the result line and either prepends date, time and size, returns the OS/2 path, or
 * goes through HostForm and HostPath for a host path. HostPath keeps the last directory translated
 * between calls, so it must stay on one thread.
 */
#include "output.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

std::string WithThousands(LONGLONG value) {
  bool negative = value < 0;
  // Subtracting in unsigned arithmetic gives the magnitude even of the lowest 64-bit value, which
  // a signed negation could not hold.
  unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value)
                                  : static_cast<unsigned long long>(value);
  std::string digits = std::to_string(v);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // Counts the digits still to come: 1234567 gets its commas before the digits at 1 and 4,
    // giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

namespace {

// The host path of an OS/2 path; the OS/2 path itself when it has none.
// Hits come directory by directory, and a listing hands out names as the
// host spells them: the host directory of the last path serves every
// following path in the same directory, without a lookup of its own.
std::string HostPath(const std::string& os2) {
  static std::string lastDir, lastHostDir;  // only the receiver's thread formats
  static bool known = false;
  const size_t sep = os2.rfind('\\');
  if (sep == std::string::npos) known = false;
  std::string_view dir(os2.data(), sep == std::string::npos ? 0 : sep);
  std::string_view name(os2.data() + (sep == std::string::npos ? 0 : sep + 1));
  if (known && dir == lastDir) return lastHostDir + '/' + std::string(name);
  CHAR host[4096];
  if (DosQueryHostPath(os2.c_str(), host, sizeof host) != NO_ERROR) return os2;
  std::string_view found(host);
  // The directory is remembered only when the host path ends in "/" and exactly this name. If the
  // host spells the name differently, the next path gets its own lookup.
  known = sep != std::string::npos && found.size() > name.size() &&
          found.substr(found.size() - name.size()) == name &&
          found[found.size() - name.size() - 1] == '/';
  if (known) {
    lastDir.assign(dir);
    lastHostDir.assign(found.substr(0, found.size() - name.size() - 1));
  }
  return host;
}

std::string HostForm(std::string path, bool member, PathForm form, const std::string& base) {
  std::string inside;
  if (member) {
    std::string lower = path;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The search runs on a lowercase copy of equal length, so positions fit path.
    // "C:\A.ZIP\d\f.txt" leaves "C:\A.ZIP" to translate and "d/f.txt" as the member.
    size_t at = lower.find(".zip\\");
    if (at != std::string::npos) {
      inside = path.substr(at + 5);
      for (char& c : inside)
        if (c == '\\') c = '/';
      path.erase(at + 4);
    }
  }
  std::string host = HostPath(path);
  // The base ends with a slash, so "/srv/a/" is not cut from "/srv/ab/x". A path outside the base
  // stays absolute.
  if (form == PathForm::HostRelative && host.size() > base.size() &&
      host.compare(0, base.size(), base) == 0)
    host.erase(0, base.size());
  return inside.empty() ? host : host + "//" + inside;
}

}  // namespace

std::string FormatHit(const HitRecord& rec, const char* line, DvxFormat format, PathForm form,
                      const std::string& relativeBase) {
  const char* tab = std::strchr(line, '\t');
  std::string path(line, tab ? static_cast<size_t>(tab - line) : std::strlen(line));
  if (format == DvxFormat::Long) {
    char head[64];
    std::snprintf(head, sizeof head, "%02i/%02i/%4i\t%02i:%02i\t%16s\t",
                  static_cast<int>(rec.fdateLastWrite.day),
                  static_cast<int>(rec.fdateLastWrite.month),
                  1980 + static_cast<int>(rec.fdateLastWrite.year),
                  static_cast<int>(rec.ftimeLastWrite.hours),
                  static_cast<int>(rec.ftimeLastWrite.minutes), WithThousands(rec.cbFile).c_str());
    // The long format appends the whole line, marker included, and ignores form.
    return head + std::string(line);
  }
  if (form == PathForm::Os2) return path;
  // Only a line marked "\tz" is split at ".zip\"; an ordinary file below a directory with such a
  // name keeps its plain path.
  return HostForm(path, tab && std::strncmp(tab, "\tz", 2) == 0, form, relativeBase);
}
