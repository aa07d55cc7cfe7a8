// Ids of the demo resources: a dialog with one control of each kind, a
// pop-up menu, a frame's menu bar and accelerator tables.
#define DLG_DEMO 100
#define ID_LABEL 101
#define ID_ENTRY 102
#define ID_COMBO 103
#define ID_LIST 104
#define ID_CHECK 105
#define ID_RADIO1 106
#define ID_RADIO2 107
#define ID_TRISTATE 108
#define ID_SPIN 109
#define ID_SCROLL 110
#define ID_GROUP 111
#define ID_BOOK 112
#define ID_RECT 113
#define ID_FRAMED 114

#define MENU_POPUP 200
#define ID_OPEN 201
#define ID_SENDTO 202
#define ID_EDITOR 203
#define ID_VIEWER 204
#define ID_CASE 205

#define RES_MAIN 400
#define ID_FILE 401
#define ID_NEW 402
#define ID_QUIT 403
#define ACCEL_OTHER 410
#define ID_OTHER 411

#define DLG_PICTURES 500
#define PTR_DEMO 501
#define BMP_DEMO 502
#define ID_ICON 503
#define ID_BITMAP 504
#define ID_MINIICON 505
#define ID_NOICON 506
