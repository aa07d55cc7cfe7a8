// Ids of the settings notebook (dialog 398) and its three pages, shared by
// the language modules' layout and the code that drives them. Only #define
// lines: the resource compiler reads this header as well.
#ifndef DELVIX_NOTEBOOK_IDS_H
#define DELVIX_NOTEBOOK_IDS_H

#define DLG_NOTEBOOK 398
#define DLG_PAGE_OPTIONS 399
#define DLG_PAGE_DRIVES 400
#define DLG_PAGE_PROGRAMS 401
#define IDN_NOTEBOOK 931
#define IDB_NOTEBOOK_HELP 3

// Page 1: radio button of drive i (0 = A:) and thread j (0-3) is
// IDR_DRIVEMAP + 4 * i + j; icon and row label of drive i.
#define IDR_DRIVEMAP 800
#define IDI_DRIVEICON 640
#define IDT_DRIVEROW 700
#define IDC_SPREAD 904
#define IDC_AUTOMAP 905
#define IDC_PROBEFLOPPY 906

// Page 2.
#define IDE_ZIP 910
#define IDE_UNZIP 911
#define IDE_TEMPDIR 912
#define IDE_EDITOR 913
#define IDB_BROWSE_ZIP 917
#define IDB_BROWSE_UNZIP 918
#define IDB_BROWSE_TEMPDIR 919
#define IDB_BROWSE_EDITOR 920
#define IDT_PAGESTATUS 180

// Page 3.
#define IDS_MAXRECS 914
#define IDC_NOUNZIPWARN 915
#define IDC_NOUNZIPERR 916
#define IDB_MAXRECS 921
#define IDC_MEDIATIMER 922
#define IDS_MEDIASECONDS 923
#define IDT_MEDIASECONDS 924

// Drive icons of the program's own resources, by drive type letter.
#define BMP_DRIVE_UNREADABLE 45
#define BMP_DRIVE_FLOPPY 46
#define BMP_DRIVE_HARD 47
#define BMP_DRIVE_NETWORK 48
#define BMP_DRIVE_CDROM 49
#define BMP_DRIVE_OTHER 50
#define BMP_DRIVE_REMOVABLEHARD 52

// Texts of the notebook's pages.
#define STR_NB_THREADS 3200
#define STR_NB_SPREAD 3201
#define STR_NB_AUTOMAP 3202
#define STR_NB_PROBEFLOPPY 3203
#define STR_NB_ZIP 3204
#define STR_NB_UNZIP 3205
#define STR_NB_TEMPDIR 3206
#define STR_NB_EDITOR 3207
#define STR_NB_BROWSE 3208
#define STR_NB_MAXRECS 3209
#define STR_NB_MAX 3210
#define STR_NB_MEDIATIMER 3211
#define STR_NB_SECONDS 3212
#define STR_NB_NOUNZIPWARN 3213
#define STR_NB_NOUNZIPERR 3214
#define STR_NB_BADNAME 3215
#define STR_NB_NOVARIABLE 3216
#define STR_NB_BADDIR 3217
#define STR_NB_TIDYUP 3218
#define STR_NB_HELP 3219
#define STR_NB_BADNUMBER 3220

#endif
