// Private window messages of Delvix. The numbers are fixed; a number may mean
// different things to different receivers, so the receiver named beside each
// one is part of its meaning.
#pragma once

// Search dialog
#define UM_SEARCHDONE 9002   // mp2 slot: a search slot has finished
#define UM_ERRORTEXT 9010    // mp2 text: OK/Cancel box, then post TrigErr (main window: text 1095)
#define UM_WARNINGTEXT 9011  // mp2 text: warning with do-not-show-again, then post TrigErr
#define UM_SETFOCUS 9020     // mp2 window: give it the focus
#define UM_DELETEPROGRESS 9022  // directory-delete dialog
#define UM_INIT 9024            // deferred initialisation after creation
#define UM_ANIMSTART 9025       // animation window
#define UM_ANIMSTOP 9026        // animation window
#define UM_DELETEDONE 9026      // directory-delete dialog
#define UM_ANIMDRAW 9027        // animation window, mp1 picture selector
#define UM_TEXTTYPED 9027       // search-text box
#define UM_ANIMCLEAR 9028       // animation window
#define UM_MAXIMIZED 9029
#define UM_RESTORED 9030
#define UM_MINIMIZED 9031
#define UM_COLUMNSCHANGED 9032
#define UM_CLEARDONE 9033
#define UM_FOCUSFIELD 9034     // criteria dialogs
#define UM_POPUPMENU 9037      // browse windows
#define UM_RESELECT 9038       // browse windows
#define UM_RELABEL 9039        // criteria dialogs
#define UM_RESULTLINE 9101     // mp1 HitRecord, mp2 ResultLine: one hit
#define UM_RESULTBATCH 9102    // mp1 ResultBatch: one slot's hits, in order
#define UM_ROWDRAWN 9103       // result list
#define UM_PAINTED 9103        // main window
#define UM_DRAWPATHFRAME 9103  // browse dialog
#define UM_FATALCODE 9105      // mp1 internal error code
#define UM_MEDIACHANGED 9106
#define UM_CHECKMEDIA 9107  // media-watch window, mp2 1 after a search
#define UM_SELECTLINE 9111  // browse windows
#define UM_MEDIAGONE 9112   // mp1 drive mask
#define UM_COPYDONE 9114
#define UM_KILLCOPY 9115
#define UM_COPYEXISTS 9116
#define UM_COPYRETRY 9117
#define UM_COPYREADONLY 9118
#define UM_RELAYOUT 9119
#define UM_MASKSTART 9120    // rename mask boxes
#define UM_SWITCHBOX 9121    // name boxes
#define UM_PLACECURSOR 9122  // name boxes
#define UM_ENDMODELESS 9123  // action dialog: the modeless one destroys itself
#define UM_FOCUSITEM 9999    // settings notebook pages

// The search dialog's timers.
#define TID_CLEARWAIT 6
#define TID_FORCESTOP 11
#define TID_WATCHDOG 14
#define TID_MEDIACHECK 15
