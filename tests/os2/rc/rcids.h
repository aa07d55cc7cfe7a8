// Ids shared by the test scripts and the tests. The scripts read only the
// #define lines; the rest is C and is skipped by the resource compiler.
#pragma once

#include <os2wincon.h>

#define DLG_SEARCH 503
#define MENU_MAIN 1
#define ACCEL_MAIN 1
#define HELP_MAIN 7000
#define HELP_SEARCH 7001
#define BMP_SPLASH 24
#define PTR_FRAME 1
#define RC_BLOB 5

#define STR_TITLE 1020
#define STR_FIND 1028
#define STR_LABEL 1030
#define STR_EURO 1031
#define STR_VERSION 999
#define MSG_FIRST 9001

#define ID_FIND 562
#define ID_OVERWRITE 451
#define ID_TARGET 109
#define ID_LANGUAGES 110
#define ID_PICTURE 103
#define PTR_PICTURE 104
#define ID_CUSTOM 600
#define ID_FILE_MENU 100
#define ID_OPEN 101
#define ID_EXIT 102
#define ID_HELP_ITEM 103

// Window constants this test needs that the constant header does not
// define (yet); the header's own values win when it has them.
#ifndef ES_LEFT
#define ES_LEFT 0x0000
#endif
#ifndef CBS_SIMPLE
#define CBS_SIMPLE 0x0001
#endif
#ifndef MIS_TEXT
#define MIS_TEXT 0x0001
#define MIS_SUBMENU 0x0010
#define MIS_SEPARATOR 0x0004
#endif
#ifndef MIA_CHECKED
#define MIA_CHECKED 0x2000
#define MIA_DISABLED 0x4000
#endif
#ifndef AF_CHAR
#define AF_CHAR 0x0001
#define AF_VIRTUALKEY 0x0002
#define AF_SCANCODE 0x0004
#define AF_SHIFT 0x0008
#define AF_CONTROL 0x0010
#define AF_ALT 0x0020
#define AF_LONEKEY 0x0040
#define AF_SYSCOMMAND 0x0100
#define AF_HELP 0x0200
#endif

typedef struct _UNUSED_BY_SCRIPTS {
  int a;
} UNUSED_BY_SCRIPTS;
