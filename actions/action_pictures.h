// The pictures of the action dialogs, from the program's own resources:
// item 142 shows what the dialog does, item 148 (rename) the masks.
#pragma once

#include <os2.h>

// The window class of the picture items ("DelvixActionPicture"); register
// it before a dialog that holds one is loaded.
void RegisterActionPictureClass(HAB hab);

// The bitmap the item shows in the dialog of this mode: for 142 the trash
// can (140) for 'd', the crossed-out file (145) for 'D', rename (141) for
// 'R', run a command (147) for 'X', else act on a file (142); for 148 the
// masks (148). 0 for any other item.
ULONG ActionBitmapFor(CHAR mode, ULONG item);

// Points the dialog's picture items at the mode's bitmaps.
void ShowActionPictures(HWND hwndDlg, CHAR mode);
