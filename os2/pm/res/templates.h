// Compiled resources of a module, decoded for the presentation manager:
// dialog templates, menus, accelerator tables, help tables and bitmap data.
// Module handle 0 names the program's own resources. Every loader returns
// false when the module or the resource is missing or its data is damaged;
// out is then left empty.
#pragma once

#include <os2.h>

#include <string>
#include <vector>

namespace os2res {

struct PresParam {
  ULONG id;
  std::vector<BYTE> value;  // numbers as 4 little-endian bytes, texts with their NUL
};

struct DlgItem {
  std::string className;  // "#1", "#3", ... as the WC_* defines spell them
  std::string text;       // UTF-8; string references are resolved by the compiler;
                          // an ICON statement's static holds "#<pointer id>"
  ULONG style = 0;
  USHORT id = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;  // dialog units, origin bottom left
  ULONG frameFlags = 0;                // FCF_* of a frame; 0 for controls
  std::vector<PresParam> presParams;
  std::vector<BYTE> ctlData;
  std::vector<DlgItem> children;
};

struct DlgTemplate {
  DlgItem frame;  // the dialog window; its controls are frame.children
};

bool LoadDialogTemplate(HMODULE hmod, ULONG id, DlgTemplate& out);  // 0 = the program's own

struct MenuItem {
  std::string text;
  SHORT id;
  USHORT style;      // MIS_*
  USHORT attribute;  // MIA_*
  std::vector<MenuItem> submenu;
};

bool LoadMenuTemplate(HMODULE, ULONG id, std::vector<MenuItem>& out);

struct AccelEntry {
  USHORT fs;  // AF_*
  USHORT key;
  USHORT cmd;
};

bool LoadAccelTable(HMODULE, ULONG id, std::vector<AccelEntry>& out);

// Help table: which window (by id) has which help subtable.
struct HelpTableEntry {
  USHORT windowId;
  USHORT subtableId;
  USHORT extendedHelpId;
};

bool LoadHelpTable(HMODULE, ULONG id, std::vector<HelpTableEntry>& out);

// Help subtable: a child window id, its help panel id and any further words.
struct HelpSubItem {
  USHORT childId;
  USHORT helpId;
  std::vector<USHORT> extra;
};

bool LoadHelpSubTable(HMODULE, ULONG id, std::vector<HelpSubItem>& out);

// The bytes of a bitmap file (OS/2 or Windows BMP) as the script named it.
bool LoadBitmapData(HMODULE, ULONG id, std::vector<BYTE>& out);

// The bytes of a pointer or icon file (.ptr, .ico).
bool LoadPointerData(HMODULE, ULONG id, std::vector<BYTE>& out);

// Raw bytes of any resource (RCDATA and the like).
bool LoadResourceData(HMODULE, ULONG type, ULONG id, std::vector<BYTE>& out);

}  // namespace os2res
