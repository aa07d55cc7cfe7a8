// Item ids of the search dialog (503), the drive-group panel (505) and the
// criteria panel (521). Only #define lines: the resource compiler reads this
// header as well as the program code that drives these windows.
#ifndef DELVIX_SEARCH_IDS_H
#define DELVIX_SEARCH_IDS_H

#define DLG_SEARCH 503
#define DLG_DRIVEGROUPS 505
#define DLG_CRITERIA 521

// Filter entry boxes and their labels.
#define IDC_FILENAME 500
#define IDC_FILETEXT 501
#define IDC_EANAME 502
#define IDC_ENVNAME 529
#define IDT_FILENAME 2101
#define IDT_FILETEXT 2102
#define IDT_DATE 2103
#define IDT_ATTRIBUTES 2104
#define IDT_SIZE 2105
#define IDT_DRIVES2 2106
#define IDT_FOUND 2107
#define IDT_DRIVESEL 2108

// Date choices of the classic layout, size switch, archive switches.
#define IDC_DATERANGE 507
#define IDC_ANYDATE 508
#define IDC_LASTHOUR 509
#define IDC_LASTDAY 510
#define IDC_LASTWEEK 511
#define IDC_LASTMONTH 512
#define IDC_SIZESET 560
#define IDC_SIZECLEAR 561
#define IDT_SIZEGROUP 525
#define IDC_PLACEMARK 590
#define IDC_FILES 563
#define IDC_ARCHIVES 564

// Tri-state attribute buttons (even ids) and their labels (odd ids).
#define IDB_HIDDEN 308
#define IDT_HIDDEN 309
#define IDB_SYSTEM 310
#define IDT_SYSTEM 311
#define IDB_READONLY 312
#define IDT_READONLY 313
#define IDB_ARCHIVE 314
#define IDT_ARCHIVE 315
#define IDB_EA 316
#define IDT_EA 317

// Search button, count and elapsed time.
#define IDB_SEARCH 562
#define IDT_COUNT 506
#define IDT_TIME 555

// Drives: buttons 600 (A:) to 625 (Z:), "local" and "all", labels.
#define IDB_DRIVE_A 600
#define IDB_DRIVE_Z 625
#define IDB_DRIVES_LOCAL 626
#define IDB_DRIVES_ALL 627
#define IDT_DRIVES 636
#define IDT_DRIVEHINT 637

// Drive-group panel.
#define IDC_GRP_DISKETTE 628
#define IDC_GRP_CDROM 629
#define IDC_GRP_NETWORK 630
#define IDC_GRP_REMOVABLE 631
#define IDC_GRP_LOCAL 632
#define IDC_GRP_ALL 633
#define IDC_GRP_GIVEN 634

// Criteria panel: begin date and minimum size.
#define IDC_PANEL_DATE 522
#define IDC_PANEL_SIZE 523
#define IDT_PANEL_DATE 526
#define IDT_PANEL_SIZE 527
#define IDC_BDAY 281
#define IDC_BMONTH 282
#define IDC_BYEAR 283
#define IDC_MINSIZE 516
#define IDC_MINUNIT 519
#define IDT_PANEL_FROM 75
#define IDT_PANEL_TO 76
#define IDT_PANEL_TIME 78

// Result banks: 4200-4206 and 4210-4216; the sort buttons 4102-4105 are
// created at run time.
#define IDL_BANK0 4200
#define IDL_BANK1 4210

#endif
