// Dialogs built from templates: the core's entry that WinLoadDlg uses and
// that tests and the layer call with a template made in code.
#pragma once

#include <os2.h>

namespace os2res {
struct DlgTemplate;
}

namespace pm {

// Creates the dialog window and its controls (dialog units, origin at the
// bottom left of the parent), sends WM_INITDLG with the creation parameters,
// sets the focus and shows the dialog when its template says WS_VISIBLE.
HWND CreateDialogFromTemplate(HWND parent, HWND owner, PFNWP dlgProc,
                              const os2res::DlgTemplate& tmpl, PVOID createParams);

// The module whose dialog template WinLoadDlg is turning into windows on this
// thread, else 0: controls that show a picture by resource id ("#104" in an
// icon static or a mini-icon button) load it from there.
HMODULE TemplateModule();

}  // namespace pm
