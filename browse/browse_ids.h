// Ids of the directory browser's dialogs (206, 214, 218) and pop-up menu 6,
// and the texts of the language modules that only the browser uses. Only
// #define lines: the resource compiler reads this header as well.
#ifndef DELVIX_BROWSE_IDS_H
#define DELVIX_BROWSE_IDS_H

#define DLG_BROWSE 206
#define IDL_TREE 207
#define IDL_TREESCRATCH 208
#define IDL_FILES 209
#define IDE_PATTERN 210
#define IDT_FILETYPE 211
#define IDT_PATHBAR 250
#define IDB_TREEFIRST 221

#define MENU_BROWSE 6
#define IDM_DELETEDIR 212
#define IDM_CREATEDIR 213
#define IDM_SHOWDOTS 219

#define DLG_DIRREQUEST 214
#define IDE_NEWNAME 215
#define IDT_DIRPATH 216
#define IDT_DIRFRAME 217
#define DLG_DELCONFIRM 218
#define IDT_DELWARNING 27

// Texts of the browser in the language modules.
#define STR_BROWSE_CREATEERROR 3100
#define STR_BROWSE_NOTDELETED 3101
#define STR_BROWSE_SHOWDOTS 3102
#define STR_BROWSE_FILETYPE 3103
#define STR_BROWSE_TITLE 3104
#define STR_BROWSE_TOOLONG 3105

#endif
