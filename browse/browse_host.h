// What the directory browser asks of the program it is built into: its
// texts, its message box, its error texts, its font metrics and which drives
// exist. Each program links one implementation of these functions.
#pragma once

#include <os2.h>

// The texts the browser shows, by role; the host maps them to its own ids.
enum BrowseTextId : ULONG {
  BTX_DRIVE,          // "Drive", the word before a drive letter in the tree
  BTX_DISCONNECTED,   // label of a drive that is not available
  BTX_CREATEERROR,    // "The directory could not be created:"
  BTX_NAMEEXISTS,     // a file or directory of that name exists
  BTX_DELETETITLE,    // title of the delete dialogs
  BTX_CREATETITLE,    // title of the create dialog
  BTX_DELETEWARNING,  // the second confirmation of a delete
  BTX_NOTDELETED,     // "These could not be deleted:"
  BTX_SHOWDOTS,       // pop-up menu item that shows directories named ".*"
  BTX_PATHTOOLONG,    // a name that does not fit a path buffer
};

// All of them are called on the PM thread only.

// Text of a role into pszBuffer (cbBuffer bytes, cut to fit).
void BrowseHostText(ULONG idText, ULONG cbBuffer, PSZ pszBuffer);
// The host's message box with its own title; flStyle as the system box.
ULONG BrowseHostMessage(HWND hwndOwner, PCSZ pszText, ULONG flStyle);
// The text of a system return code into pszBuffer (cbBuffer bytes).
void BrowseHostErrorText(PSZ pszBuffer, ULONG cbBuffer, APIRET rc);
// Average character width and line height of the host's font; 0 when the
// host has not measured them (the browser then uses its own font's).
void BrowseHostFont(LONG* pcxChar, LONG* pcyChar);
// Which drives exist, 1 or 0 per letter A to Z. The browser copies these
// into a table of its own and never writes the host's.
void BrowseHostDrives(BYTE abPresent[26]);
