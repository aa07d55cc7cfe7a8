// Ids of the action dialogs (delete 200, copy 201, move 203, execute 204,
// rename 205) and of the overwrite questions (334, 335 for a read-only
// target), shared by the layout and the program. Only #define lines: the resource compiler
// reads this header as well.
#ifndef DELVIX_ACTION_IDS_H
#define DELVIX_ACTION_IDS_H

#define DLG_ACT_DELETE 200
#define DLG_ACT_COPY 201
#define DLG_ACT_MOVE 203
#define DLG_ACT_EXECUTE 204
#define DLG_ACT_RENAME 205
#define DLG_OVERWRITE 334
#define DLG_OVERWRITE_RO 335

#define IDB_ACT_DO 55
#define IDB_ACT_ALL 56
#define IDB_ACT_SKIP 57
#define IDB_ACT_BROWSE 518
#define IDE_ACT_PATH 500
#define IDE_ACT_DEST 513
#define IDE_ACT_PREVIEW 540
#define IDE_ACT_PATTERN 541
#define IDE_ACT_REMOVEMASK 236
#define IDE_ACT_INSERTMASK 237
#define IDC_ACT_KEEPDATE 458
#define IDC_ACT_REPLACE 61
#define IDS_ACT_DATABAR 62
#define IDS_ACT_EABAR 63
#define IDT_ACT_EALABEL 60
#define IDT_ACT_DATALABEL 59
#define IDC_EXE_BATCH 462
#define IDT_EXE_BATCHNOTE 463
#define IDC_EXE_CLOSE 459
#define IDS_ACT_HSCROLL 3333
#define IDI_ACT_PICTURE 142
#define IDI_ACT_MASKPICTURE 148

#define IDC_OVW_APPLYALL 29
#define IDB_OVW_SKIP 450
#define IDB_OVW_OVERWRITE 451
#define IDT_OVW_PATH 332

// Texts that only these layouts use.
#define STR_ACT_FILE 3400
#define STR_ACT_DEST 3401
#define STR_ACT_BROWSE 3402
#define STR_ACT_KEEPDATE 3403
#define STR_ACT_REPLACE 3404
#define STR_ACT_DATA 3405
#define STR_ACT_EAS 3406
#define STR_ACT_COPY 3407
#define STR_ACT_MOVE 3408
#define STR_ACT_DELETE 3409
#define STR_ACT_RENAME 3410
#define STR_ACT_SKIP 3411
#define STR_ACT_CANCEL 3412
#define STR_ACT_PATTERN 3413
#define STR_ACT_REMOVEMASK 3414
#define STR_ACT_INSERTMASK 3415
#define STR_ACT_PREVIEW 3416
#define STR_OVW_EXISTS 3417
#define STR_OVW_OVERWRITE 3418
#define STR_OVW_SKIP 3419
#define STR_OVW_READONLY 3420
#define STR_OVW_APPLYALL 3421
#define STR_OVW_TITLE 3422
#define STR_ACT_ALL 3423
// The execute dialog's own texts.
#define STR_EXE_TEMPLATE 3620
#define STR_EXE_PREVIEW 3621
#define STR_EXE_BATCH 3622
#define STR_EXE_BATCHNOTE 3623
#define STR_EXE_CLOSE 3624
#define STR_EXE_ADDFILE 3625

#endif
