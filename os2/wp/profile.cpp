// Saved window positions in the system profile: the text file
// profile/windowpos.ini of the prefix, one line per application and key
// ("app<TAB>key<TAB>x y cx cy maximized"), rewritten atomically on each store.
#include <os2.h>
#include <os2layer.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

namespace {

struct StoredPos {
  LONG x = 0, y = 0, cx = 0, cy = 0;
  bool maximized = false;
};

using Key = std::pair<std::string, std::string>;

// Part of a restored window stays on screen at least this wide and high.
constexpr LONG kVisibleMargin = 40;

std::mutex& ProfileLock() {
  static std::mutex m;
  return m;
}

std::string ProfilePath() { return os2layer::PrefixDir() + "/profile/windowpos.ini"; }

// Names keep to one field: tab, newline and backslash are escaped.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      out += n == 't' ? '\t' : n == 'n' ? '\n' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::map<Key, StoredPos> ReadProfile() {
  std::map<Key, StoredPos> entries;
  std::ifstream in(ProfilePath());
  std::string line;
  while (std::getline(in, line)) {
    size_t t1 = line.find('\t');
    size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string::npos) continue;  // a damaged line is skipped
    std::istringstream values(line.substr(t2 + 1));
    StoredPos pos;
    int maximized = 0;
    if (!(values >> pos.x >> pos.y >> pos.cx >> pos.cy >> maximized)) continue;
    pos.maximized = maximized != 0;
    entries[{Unescape(line.substr(0, t1)), Unescape(line.substr(t1 + 1, t2 - t1 - 1))}] = pos;
  }
  return entries;
}

bool WriteProfile(const std::map<Key, StoredPos>& entries) {
  std::string path = ProfilePath();
  std::string temp = path + "." + std::to_string(getpid()) + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    for (const auto& [key, pos] : entries)
      out << Escape(key.first) << '\t' << Escape(key.second) << '\t' << pos.x << ' ' << pos.y << ' '
          << pos.cx << ' ' << pos.cy << ' ' << (pos.maximized ? 1 : 0) << '\n';
    if (!out.good()) {
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool ValidNames(PCSZ app, PCSZ key) { return app && *app && key && *key; }

LONG Clamp(LONG v, LONG lo, LONG hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

extern "C" {

BOOL WinStoreWindowPos(PCSZ app, PCSZ key, HWND hwnd) {
  os2layer::CheckPoint();
  if (!ValidNames(app, key)) return FALSE;
  try {
    SWP swp;
    if (!WinQueryWindowPos(hwnd, &swp)) return FALSE;
    std::lock_guard lock(ProfileLock());
    auto entries = ReadProfile();
    entries[{app, key}] = {swp.x, swp.y, swp.cx, swp.cy, (swp.fl & SWP_MAXIMIZE) != 0};
    return WriteProfile(entries) ? TRUE : FALSE;
  } catch (...) {
    if (os2layer::IsThreadEnding()) throw;  // a killed thread unwinds through here
    return FALSE;
  }
}

BOOL WinRestoreWindowPos(PCSZ app, PCSZ key, HWND hwnd) {
  os2layer::CheckPoint();
  if (!ValidNames(app, key) || !WinIsWindow(0, hwnd)) return FALSE;
  try {
    StoredPos pos;
    {
      std::lock_guard lock(ProfileLock());
      auto entries = ReadProfile();
      auto it = entries.find({app, key});
      if (it == entries.end()) return FALSE;
      pos = it->second;
    }
    if (pos.cx <= 0 || pos.cy <= 0) return FALSE;
    // A position stored on a larger screen is pulled back into view.
    LONG screenX = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    LONG screenY = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    if (screenX > kVisibleMargin && screenY > kVisibleMargin) {
      pos.x = Clamp(pos.x, kVisibleMargin - pos.cx, screenX - kVisibleMargin);
      pos.y = Clamp(pos.y, kVisibleMargin - pos.cy, screenY - kVisibleMargin);
    }
    if (!WinSetWindowPos(hwnd, 0, pos.x, pos.y, pos.cx, pos.cy, SWP_MOVE | SWP_SIZE)) return FALSE;
    if (pos.maximized) WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_MAXIMIZE);
    return TRUE;
  } catch (...) {
    if (os2layer::IsThreadEnding()) throw;  // a killed thread unwinds through here
    return FALSE;
  }
}

}  // extern "C"
