/*
 * Starts the window hooks as null, so Writeini uses stored values.
 */
#include "settings/settings_window.h"

HistoryListOps HistoryList = {nullptr, nullptr, nullptr};
SettingsWindowOps SettingsWindow = {nullptr, nullptr};
