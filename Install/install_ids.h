// Resource and control ids of the install program: the wizard (dialog 503)
// and its message box (dialog 180).
#pragma once

#define DLG_WIZARD 503
#define IDT_HEADING 101
#define IDT_PHASE 105
#define IDI_SPLASH 103
#define IDS_SPLASHPICTURE 102  // bitmap 24 on page 0
#define IDL_LANGUAGE 110
#define IDE_TODIR 109
#define IDB_BROWSE 518
#define IDC_OVERWRITE 451
#define IDT_STATUS 301
#define IDC_LANG_EN 111
#define IDC_LANG_NL 112
#define IDC_LANG_FR 113
#define IDC_LANG_DE 114
#define IDC_LANG_IT 115
#define IDC_LANG_SV 119
#define IDT_LINE2 106
#define IDT_COUNTDOWN 120
#define IDB_BACK 58
#define IDB_REBOOT 108

#define PTR_FRAME 1
#define PTR_BROWSE 100
#define PTR_SPLASH 104
#define BMP_SPLASH 24

#define DLG_MSGBOX 180
#define IDB_BOX_FIRST 181
#define IDT_BOX_TITLE 190
#define IDT_BOX_TEXT 27
#define IDI_BOX_QUERY 191
#define IDI_BOX_WARNING 192
#define IDI_BOX_INFO 193
#define IDI_BOX_ERROR 194
