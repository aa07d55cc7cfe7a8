// The walk over the selected rows of the visible result list that the
// direct commands (open, edit, folder views) share.
#pragma once

#include <os2.h>

#include <functional>

// Calls act with the path and the extracted copy (empty unless an archive
// member) of each selected row whose path resolves, in list order, until act
// returns false. While a search runs only the first selected row is taken:
// the search threads are suspended around that one command.
void ForEachSelectedRow(HWND hwndDialog, BOOL fSearchRunning,
                        const std::function<bool(PCSZ pszPath, PCSZ pszExtracted)>& act);
