// The list box's logic without a toolkit: the LM_* messages on the item
// store, selection rules, notifications to the owner. The backend's list
// box procedure hands these messages here and shows the state it keeps.
#pragma once

#include <os2.h>

#include <memory>

#include "listbox_store.h"

namespace pm {

// What a visible list needs to hear of; the backend implements it.
class ListBoxView {
 public:
  virtual ~ListBoxView() = default;
  // Items were added, removed or retexted; the rows before `first` are as
  // they were (0: any row may have changed). topMoved: the top index moved
  // with them.
  virtual void ItemsChanged(size_t first, bool topMoved) = 0;
  virtual void SelectionChanged() = 0;  // selection or top index
};

struct ListBoxState {
  ListBoxStore store;
  size_t top = 0;
  size_t cursor = 0;
  size_t anchor = 0;    // where an extended selection by Shift starts
  LONG itemHeight = 0;  // 0: not set, the view measures
  LONG itemWidth = 0;   // extent for horizontal scrolling, 0: the view's width
  ListBoxView* view = nullptr;
  USHORT selectCode = LN_SELECT;
  // A combo box's list: its style bits are no LS_* bits, and it tells its
  // owner CBN_LBSELECT.
  bool singleOnly = false;
};

// The state of a list box (or of a combo box's list), made on first use.
std::shared_ptr<ListBoxState> ListBoxOf(HWND hwnd);
void ForgetListBox(HWND hwnd);

// Handles an LM_* message on the state; false for other messages.
bool ListBoxMessage(HWND hwnd, ListBoxState& st, ULONG msg, MPARAM mp1, MPARAM mp2,
                    MRESULT& result);

// Selects an item as a click would: by the list's selection style (single,
// multiple, extended with the shift and control keys), then LN_SELECT.
void ListBoxClick(HWND hwnd, ListBoxState& st, size_t index, bool shift, bool ctrl);

// The core's list box procedure (headless lists and the backend's default).
MRESULT ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace pm
