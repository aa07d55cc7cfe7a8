// Results dragged out of the list: the selected rows as files.
#pragma once

#include <os2.h>

// Starts a drag of the selected rows of the visible result list hwndList:
// each row's file, for an archive member the copy extracted from it.
// Returns the window they were dropped on, NULLHANDLE when cancelled.
HWND DragSelectedResults(HWND hwndList);
