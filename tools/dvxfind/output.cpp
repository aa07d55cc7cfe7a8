#include "output.h"

#include <os2layer.h>

#include <cctype>
#include <cstdio>
#include <cstring>

std::string WithThousands(LONGLONG value) {
  bool negative = value < 0;
  unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value)
                                  : static_cast<unsigned long long>(value);
  std::string digits = std::to_string(v);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

std::string FormatHit(const HitRecord& rec, const char* line, DvxFormat format) {
  const char* tab = std::strchr(line, '\t');
  std::string path(line, tab ? static_cast<size_t>(tab - line) : std::strlen(line));
  switch (format) {
    case DvxFormat::Os2Path:
      return path;
    case DvxFormat::HostPath: {
      // An archive member prints as the archive's host path, "/", the member.
      std::string member;
      if (tab && std::strncmp(tab, "\tz", 2) == 0) {
        std::string lower = path;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t at = lower.find(".zip\\");
        if (at != std::string::npos) {
          member = path.substr(at + 5);
          for (char& c : member)
            if (c == '\\') c = '/';
          path.erase(at + 4);
        }
      }
      std::string host;
      if (os2layer::HostPathFromOs2(path, os2layer::Lookup::Existing, host) != NO_ERROR)
        host = path;
      return member.empty() ? host : host + "/" + member;
    }
    case DvxFormat::Long: {
      char head[64];
      std::snprintf(
          head, sizeof head, "%02i/%02i/%4i\t%02i:%02i\t%16s\t",
          static_cast<int>(rec.fdateLastWrite.day), static_cast<int>(rec.fdateLastWrite.month),
          1980 + static_cast<int>(rec.fdateLastWrite.year),
          static_cast<int>(rec.ftimeLastWrite.hours), static_cast<int>(rec.ftimeLastWrite.minutes),
          WithThousands(rec.cbFile).c_str());
      return head + std::string(line);
    }
  }
  return path;
}
