// The seam between the help manager and the help window. The manager keeps
// the instances and decides what is shown; a viewer shows it. Without a
// display the manager only records the view (headless runs and tests).
#pragma once

#include <os2.h>

#include <cstdint>
#include <memory>
#include <string>

#include "helpdoc.h"

namespace os2help {

enum class ViewKind { Panel, Contents, Index };

struct HelpView {
  ViewKind kind = ViewKind::Contents;
  uint16_t panel = 0;  // for ViewKind::Panel
};

struct ViewerRequest {
  HWND instance = 0;
  std::shared_ptr<const HelpDocument> doc;
  std::string windowTitle;
  bool showPanelIds = false;
  HelpView view;
};

class Viewer {
 public:
  virtual ~Viewer() = default;
  // Opens or updates the help window of an instance; called on the thread
  // that created the instance. False when no window could be shown.
  virtual bool Show(const ViewerRequest& request) = 0;
  virtual void Close(HWND instance) = 0;
};

// Replaces the viewer (nullptr: choose again on the next request). Without
// one set, the Qt help window is loaded when the presentation manager runs
// with a display backend; otherwise views are only recorded.
void SetViewer(Viewer* viewer);

// The view an instance shows now; false for an unknown instance or one that
// has shown nothing yet (or was dismissed).
bool CurrentView(HWND instance, HelpView& view);

// Name of the entry point that the Qt help window module exports:
// extern "C" void* DelvixHelpWindowViewer(), an os2help::Viewer*.
inline constexpr const char* kQtViewerEntry = "DelvixHelpWindowViewer";
inline constexpr const char* kQtViewerModule = "libpmhelpqt.so";

}  // namespace os2help
