/*
 * Builds the settings file's full path for both Readini and Writeini.
 */
#pragma once

#include <string>

#include "settings/settings_store.h"

// ProgramLocationPath + "Delvix.ini".
inline std::string SettingsFilePath() {
  return std::string(ProgramLocationPath, strnlen(ProgramLocationPath, CCHMAXPATH)) + "Delvix.ini";
}
