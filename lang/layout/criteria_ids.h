// Item ids of the date dialog (504) and the size dialog (515). The begin
// date fields 281-283 and the minimum spin buttons 516/519 are shared with
// the criteria panel (search_ids.h). Only #define lines: the resource
// compiler reads this header too.
#ifndef DELVIX_CRITERIA_IDS_H
#define DELVIX_CRITERIA_IDS_H

#include "search_ids.h"

#define DLG_DATERANGE 504
#define DLG_SIZERANGE 515

// Date dialog: begin and end date, begin and end time.
#define IDC_EDAY 284
#define IDC_EMONTH 285
#define IDC_EYEAR 286
#define IDC_BHOUR 670
#define IDC_BMIN 671
#define IDC_EHOUR 672
#define IDC_EMIN 673
#define IDT_DATE_BEGIN 674
#define IDT_DATE_END 675
#define IDT_DATE_HINT 676

// Size dialog: maximum value and unit, labels.
#define IDC_MAXSIZE 517
#define IDC_MAXUNIT 520
#define IDT_SIZE_MIN 513
#define IDT_SIZE_MAX 514

// Done, in both dialogs.
#define IDB_CRIT_DONE 559

#endif
