// Ids shared by the language modules' layout and the program code that
// drives those dialogs and menus. Only #define lines: the resource compiler
// reads this header as well.
#ifndef DELVIX_LANG_IDS_H
#define DELVIX_LANG_IDS_H

// Message box (dialog 180; 184 adds the check box).
#define DLG_MSGBOX 180
#define DLG_MSGBOX_CHECK 184
#define IDT_MSG_TITLE 27
#define IDT_MSG_TEXT 190
#define IDI_MSG_QUESTION 191
#define IDI_MSG_WARNING 192
#define IDI_MSG_INFORMATION 193
#define IDI_MSG_ERROR 194
#define IDB_MSG_LEFT 181
#define IDB_MSG_MIDDLE 182
#define IDB_MSG_RIGHT 183
#define IDC_MSG_APPLYALL 528

// Text notice (302), About box (130), closing notice (300), export file
// exists (107).
#define DLG_NOTICE 302
#define DLG_ABOUT 130
#define DLG_CLOSING 300
#define DLG_EXPORTEXISTS 107
#define IDT_NOTICE_TEXT 301
#define IDB_EXPORT_APPEND 66
#define IDB_EXPORT_REPLACE 451

// The program's own retry dialog for a language module that will not load.
#define DLG_LANGRETRY 26
#define IDT_LANGRETRY_TEXT 29
#define IDB_LANGRETRY_RETRY 28

// Main menu (menu 1), accelerator table 1.
#define MENU_MAIN 1
#define ACCEL_MAIN 1
#define IDM_FILE 100
#define IDM_SELECTED 101
#define IDM_DELETE 102
#define IDM_MOVE 103
#define IDM_COPY 104
#define IDM_EXECUTE 105
#define IDM_REFRESH 106
#define IDM_EXPORT 107
#define IDM_EXIT 108
#define IDM_OPTIONS 109
#define IDM_LANGUAGE 110
#define IDM_LANG_EN 111
#define IDM_LANG_NL 112
#define IDM_LANG_FR 113
#define IDM_LANG_DE 114
#define IDM_LANG_IT 115
#define IDM_LANG_RU 116
#define IDM_LANG_TW 117
#define IDM_LANG_ES 118
#define IDM_LANG_SV 119
#define IDM_AUTOLANG 120
#define IDM_SETTINGS 121
#define IDM_IGNORECASE 122
#define IDM_CLASSIC 123
#define IDM_ANIMATION 124
#define IDM_SUBDIRS 125
#define IDM_HELP 126
#define IDM_HELP_GENERAL 127
#define IDM_HELP_CONTENTS 128
#define IDM_HELP_INDEX 129
#define IDM_ABOUT 130

// Pop-up menus.
#define MENU_RESULTS 2
#define MENU_COLUMNS 3
#define MENU_TEXTHISTORY 4
#define MENU_NAMEBOX 5
#define MENU_TEXTBOX 7
#define IDM_R_OPEN 80
#define IDM_R_EDIT 81
#define IDM_R_FILEOPS 82
#define IDM_R_DELETE 83
#define IDM_R_MOVE 84
#define IDM_R_RENAME 85
#define IDM_R_COPY 86
#define IDM_R_EXECUTE 87
#define IDM_R_FOLDER 88
#define IDM_R_FOLDER_ICON 89
#define IDM_R_FOLDER_DETAILS 90
#define IDM_R_FOLDER_TREE 91
#define IDM_R_SHELL 92
#define IDM_R_CLIPBOARD 93
#define IDM_COL_DATE 950
#define IDM_COL_TIME 951
#define IDM_COL_SIZE 952
#define IDM_COL_NAME 953
#define IDM_H_REMOVE 53
#define IDM_H_REMOVEALL 54
#define IDM_E_SUBDIRS 70
#define IDM_E_PASTE 71
#define IDM_E_COPY 72
#define IDM_E_COPYALL 73
#define IDM_E_CUT 74

// Texts that only the layout uses (the program loads none of them).
#define STR_NOTICE_TITLE 3001
#define STR_ABOUT_TITLE 3010
#define STR_ABOUT_NAME 3011
#define STR_ABOUT_PURPOSE 3012
#define STR_ABOUT_LANGUAGE 3013
#define STR_ABOUT_OK 3014
#define STR_CLOSING_TITLE 3015
#define STR_EXPORT_TITLE 3020
#define STR_EXPORT_TEXT 3021
#define STR_EXPORT_APPEND 3022
#define STR_EXPORT_REPLACE 3023
#define STR_EXPORT_CANCEL 3024
#define STR_MSG_APPLYALL 3030
// The date dialog (504) and the size dialog (515).
#define STR_DATE_TITLE 3111
#define STR_DATE_BEGIN 3112
#define STR_DATE_END 3113
#define STR_DATE_HINT 3114
#define STR_SIZE_TITLE 3115
#define STR_SIZE_MIN 3116
#define STR_SIZE_MAX 3117
#define STR_CRIT_DONE 3118

// Labels of the search dialog and the drive panel that the layout shows and
// a language switch sets again: the attribute names and the mark of drives
// given in the name field.
#define STR_ATTR_HIDDEN 3040
#define STR_ATTR_SYSTEM 3041
#define STR_ATTR_READONLY 3042
#define STR_ATTR_ARCHIVE 3043
#define STR_ATTR_EA 3044
#define STR_DRIVES_GIVEN 3045

#endif
