/*
 * Sets up and takes down the simulated system around each language test. SetUp swaps the program's
 * message box function for a recorder and empties the recorded texts; TearDown frees a module the
 * test left loaded and puts WinMessageBox back.
 */
#include "lang_fixture.h"

#include <cstdio>

#include "settings/lang_state.h"

namespace {

ULONG RecordBox(HWND, HWND, PCSZ pszText, PCSZ, ULONG, ULONG) {
  std::string text = pszText != nullptr ? pszText : "";
  std::fprintf(stderr, "box: %s\n", text.c_str());  // death tests match this
  RecordedBoxes().push_back(text);
  return MBID_OK;
}

}  // namespace

std::vector<std::string>& RecordedBoxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

void LangFixture::SetUp() {
  LayerFixture::SetUp();
  UseDrives(std::string("C={root}/c,boot;D={root}/d;E=") + STALE_LANG_DIR +
            ";F=" + DELVIX_DIST_DIR);
  WriteConfigSys(false);
  RecordedBoxes().clear();
  LangMessageBox = RecordBox;
  langhmod = 0;
}

void LangFixture::TearDown() {
  if (langhmod != 0) DosFreeModule(langhmod);
  langhmod = 0;
  LangMessageBox = WinMessageBox;
  LayerFixture::TearDown();
}

void LangFixture::WriteConfigSys(bool staleFirst, const std::string& extraLines) {
  // With staleFirst the path reads E:\;F:\; so the stale module is found before the built one.
  MakeFile("c/CONFIG.SYS",
           std::string("LIBPATH=") + (staleFirst ? "E:\\;" : "") + "F:\\;\r\n" + extraLines);
}
