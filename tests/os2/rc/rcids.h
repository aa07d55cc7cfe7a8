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

typedef struct _UNUSED_BY_SCRIPTS {
  int a;
} UNUSED_BY_SCRIPTS;
