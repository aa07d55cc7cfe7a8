/*
 * Keeps one state per list box window and runs LM_* messages and clicks on it. ListBoxProc gets
 * the state from ListBoxOf, offers the message to ListBoxMessage and leaves what that declines to
 * the default procedure. Changes go to the store first, then to the view if one is attached;
 * selections are then reported to the owner by WM_CONTROL. The table of states is shared between
 * threads under a lock, which does not cover the states themselves. WM_DESTROY has to reach
 * ForgetListBox, or a later window with the same handle would find the old items.
 */
#include "listbox.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "window.h"

namespace pm {

namespace {

struct ListBoxes {
  // Guards the table; the counter below is atomic because ListBoxOf compares it without this lock.
  std::mutex m;
  // Every message to a list box looks its state up here: hashed.
  std::unordered_map<HWND, std::shared_ptr<ListBoxState>> lists;
  // States forgotten so far: a state kept by a thread holds while it stays.
  std::atomic<uint64_t> forgotten{0};
};

ListBoxes& Lists() {
  // Allocated once and not deleted, so calls made while the program shuts down still find it.
  static ListBoxes* l = new ListBoxes;
  return *l;
}

ULONG StyleOf(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }

// 0 stands for single selection, which the callers test for.
ULONG SelectStyle(HWND hwnd, const ListBoxState& st) {
  return st.singleOnly ? 0 : StyleOf(hwnd) & (LS_MULTIPLESEL | LS_EXTENDEDSEL);
}

// The owner is called synchronously and may send messages back to the list, so callers bring the
// state up to date first.
void Notify(HWND hwnd, USHORT code) {
  HWND owner = WinQueryWindow(hwnd, QW_OWNER);
  if (!owner) return;
  USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
  WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, code), MPFROMHWND(hwnd));
}

// The rows from `first` on changed.
void ItemsChanged(ListBoxState& st, size_t first = 0) {
  const size_t top = st.top;
  // A top index past the end falls back to the last item: top 9 with 5 items left becomes 4, and
  // an empty list gives 0. The comparison with the old value tells the view whether that happened.
  if (st.top >= st.store.size()) st.top = st.store.size() ? st.store.size() - 1 : 0;
  if (st.view) st.view->ItemsChanged(first, st.top != top);
}

void SelectionChanged(ListBoxState& st) {
  if (st.view) st.view->SelectionChanged();
}

// Results carry the index as a signed 16-bit number, because the negative values serve as LIT_*
// codes.
MRESULT Index(size_t i) { return MRFROMSHORT(static_cast<SHORT>(i)); }

}  // namespace

std::shared_ptr<ListBoxState> ListBoxOf(HWND hwnd) {
  // The states of the last few lists are kept per thread (a search stores
  // into seven lists per hit): while no state was forgotten since, a kept
  // one needs no lock.
  struct Kept {
    HWND hwnd = 0;
    uint64_t forgotten = 0;
    std::shared_ptr<ListBoxState> state;
  };
  thread_local Kept kept[8];
  // Handles that agree in their low three bits share a place, such as 0x11 and 0x19. They displace
  // each other, which costs a locked lookup but does not give a wrong state.
  Kept& k = kept[hwnd & 7];
  ListBoxes& all = Lists();
  // The counter is common to all lists, so forgetting one sends each kept entry through the table
  // once more. The acquire pairs with the release in ForgetListBox.
  if (k.state && k.hwnd == hwnd && k.forgotten == all.forgotten.load(std::memory_order_acquire))
    return k.state;
  std::lock_guard lock(all.m);
  auto& p = all.lists[hwnd];
  if (!p) p = std::make_shared<ListBoxState>();
  // Relaxed is enough here, since the counter is raised under the same lock.
  k = Kept{hwnd, all.forgotten.load(std::memory_order_relaxed), p};
  return p;
}

void ForgetListBox(HWND hwnd) {
  std::lock_guard lock(Lists().m);
  // Drops only the table's reference. A message still running, or a thread's kept entry, holds the
  // state until it lets go.
  Lists().lists.erase(hwnd);
  Lists().forgotten.fetch_add(1, std::memory_order_release);
}

bool ListBoxMessage(HWND hwnd, ListBoxState& st, ULONG msg, MPARAM mp1, MPARAM mp2,
                    MRESULT& result) {
  ListBoxStore& s = st.store;
  SHORT index = static_cast<SHORT>(SHORT1FROMMP(mp1));
  // Checked once for the messages that take an item index; the LIT_* codes are negative and thus
  // not valid, so cases that accept them test for them separately.
  bool valid = index >= 0 && static_cast<size_t>(index) < s.size();
  result = nullptr;
  switch (msg) {
    case LM_QUERYITEMCOUNT:
      result = Index(s.size());
      return true;
    case LM_INSERTITEM: {
      if (s.size() >= ListBoxStore::kMaxItems) {
        result = MRFROMSHORT(LIT_MEMERROR);  // refused: the list is full
        return true;
      }
      const char* text = static_cast<const char*>(mp2);
      std::string t = text ? text : "";
      size_t at;
      if (index == LIT_SORTASCENDING || index == LIT_SORTDESCENDING) {
        at = s.InsertSorted(ListItem{std::move(t), 0, false}, index == LIT_SORTDESCENDING);
      } else if (index == LIT_END || (index >= 0 && static_cast<size_t>(index) <= s.size())) {
        size_t wanted = index == LIT_END ? s.size() : static_cast<size_t>(index);
        at = s.Insert(wanted, ListItem{std::move(t), 0, false});
      } else {
        result = MRFROMSHORT(LIT_ERROR);
        return true;
      }
      ItemsChanged(st, at);
      result = Index(at);
      return true;
    }
    case LM_DELETEITEM:
      if (valid) {
        s.Erase(static_cast<size_t>(index));
        // The cursor and the anchor stay with their items when one before them goes: deleting item
        // 2 turns a cursor of 5 into 4, while a cursor of 1 stays.
        if (st.cursor > static_cast<size_t>(index) && st.cursor) --st.cursor;
        if (st.anchor > static_cast<size_t>(index) && st.anchor) --st.anchor;
        ItemsChanged(st, static_cast<size_t>(index));
      }
      // The answer is the number of items left, also when the index was invalid and nothing was
      // deleted.
      result = Index(s.size());
      return true;
    case LM_DELETEALL:
      s.Clear();
      st.top = st.cursor = st.anchor = 0;
      ItemsChanged(st);
      result = MRFROMLONG(TRUE);
      return true;
    case LM_SETITEMTEXT:
      if (valid) {
        const char* text = static_cast<const char*>(mp2);
        s.SetText(static_cast<size_t>(index), text ? text : "");
        ItemsChanged(st);
      }
      result = MRFROMLONG(valid);
      return true;
    case LM_QUERYITEMTEXTLENGTH:
      result = valid ? Index(s.at(static_cast<size_t>(index)).text.size()) : MRFROMSHORT(LIT_ERROR);
      return true;
    case LM_QUERYITEMTEXT: {
      LONG cch = SHORT2FROMMP(mp1);
      auto* buf = static_cast<PCHAR>(mp2);
      if (!valid) {
        if (buf && cch > 0) *buf = '\0';
        return true;
      }
      // A text longer than the buffer is cut at a character boundary.
      result = MRFROMSHORT(CopyTextOut(s.at(static_cast<size_t>(index)).text, cch, buf));
      return true;
    }
    case LM_SETITEMHANDLE:
      if (valid) s.at(static_cast<size_t>(index)).handle = reinterpret_cast<uintptr_t>(mp2);
      result = MRFROMLONG(valid);
      return true;
    case LM_QUERYITEMHANDLE:
      result = valid ? reinterpret_cast<MRESULT>(s.at(static_cast<size_t>(index)).handle) : nullptr;
      return true;
    case LM_SELECTITEM: {
      bool select = LONGFROMMP(mp2) != 0;
      // Has to come before the test of valid, which the negative LIT_NONE would fail. It clears
      // the selection and leaves the cursor where it is.
      if (index == LIT_NONE) {
        s.ClearSelection();
      } else if (!valid) {
        return true;
      } else {
        // In a single-selection list the old selection goes first, so that at most one item is
        // selected.
        if (select && !SelectStyle(hwnd, st)) s.ClearSelection();
        s.SetSelected(static_cast<size_t>(index), select);
        st.cursor = st.anchor = static_cast<size_t>(index);
      }
      SelectionChanged(st);
      Notify(hwnd, st.selectCode);
      result = MRFROMLONG(TRUE);
      return true;
    }
    case LM_QUERYSELECTION: {
      size_t from = 0;
      if (index == LIT_CURSOR) {
        result = s.size() ? Index(st.cursor) : MRFROMSHORT(LIT_NONE);
        return true;
      }
      // A single-selection list has one answer whatever the index.
      if (index >= 0 && SelectStyle(hwnd, st)) from = static_cast<size_t>(index) + 1;
      // The search begins after the given item, so feeding each answer back in walks the
      // selection: with 2 and 5 selected, LIT_FIRST gives 2, then 2 gives 5, then 5 gives
      // LIT_NONE.
      auto next = s.NextSelected(from);
      result = next ? Index(*next) : MRFROMSHORT(LIT_NONE);
      return true;
    }
    case LM_SETTOPINDEX:
      if (s.size()) {
        // An index outside the list is brought to its nearest end: 50 in a list of 10 gives 9.
        st.top = index < 0 ? 0 : std::min<size_t>(static_cast<size_t>(index), s.size() - 1);
        SelectionChanged(st);
      }
      result = MRFROMLONG(TRUE);
      return true;
    case LM_QUERYTOPINDEX:
      result = s.size() ? Index(st.top) : MRFROMSHORT(LIT_NONE);
      return true;
    case LM_SEARCHSTRING: {
      USHORT cmd = SHORT1FROMMP(mp1);
      SHORT start = static_cast<SHORT>(SHORT2FROMMP(mp1));
      const char* text = static_cast<const char*>(mp2);
      if (!text || (start != LIT_FIRST && (start < 0 || static_cast<size_t>(start) >= s.size()))) {
        result = MRFROMSHORT(s.size() ? LIT_ERROR : LIT_NONE);
        return true;
      }
      ListSearch how{(cmd & LSS_CASESENSITIVE) != 0, (cmd & LSS_PREFIX) != 0,
                     (cmd & LSS_SUBSTRING) != 0};
      // The search begins after the given item and wraps round.
      size_t from = start == LIT_FIRST ? 0 : static_cast<size_t>(start) + 1;
      // Starting at the last of 4 items makes from 4, which Search reduces modulo the size to 0.
      // The starting item itself is thus compared last.
      auto hit = s.Search(text, how, from);
      result = hit ? Index(*hit) : MRFROMSHORT(LIT_NONE);
      return true;
    }
    case LM_SETITEMHEIGHT:
      st.itemHeight = static_cast<LONG>(LONGFROMMP(mp1));
      ItemsChanged(st);
      result = MRFROMLONG(TRUE);
      return true;
    case LM_QUERYITEMHEIGHT:
      result = MRFROMLONG(st.itemHeight);
      return true;
    case LM_SETITEMWIDTH:
      st.itemWidth = static_cast<LONG>(LONGFROMMP(mp1));
      ItemsChanged(st);
      result = MRFROMLONG(TRUE);
      return true;
    default:
      return false;
  }
}

void ListBoxClick(HWND hwnd, ListBoxState& st, size_t index, bool shift, bool ctrl) {
  ListBoxStore& s = st.store;
  // A click below the last item changes nothing and sends no notification.
  if (index >= s.size()) return;
  ULONG style = SelectStyle(hwnd, st);
  if (style & LS_EXTENDEDSEL) {
    if (shift) {
      // The range runs from the anchor, which stays, to the item.
      size_t anchor = std::min(st.anchor, s.size() - 1);
      // The range works in both directions: anchor 6 and a click on 3 select 3 to 6. With the
      // control key, items selected outside the range stay so. Only the cursor moves, so the next
      // shift click starts from the same anchor.
      size_t a = std::min(anchor, index), b = std::max(anchor, index);
      if (!ctrl) s.ClearSelection();
      for (size_t i = a; i <= b; ++i) s.SetSelected(i, true);
      st.cursor = index;
    } else if (ctrl) {
      s.SetSelected(index, !s.at(index).selected);
      st.cursor = st.anchor = index;
    } else {
      s.ClearSelection();
      s.SetSelected(index, true);
      st.cursor = st.anchor = index;
    }
  } else if (style & LS_MULTIPLESEL) {
    s.SetSelected(index, !s.at(index).selected);
    st.cursor = st.anchor = index;
  } else {
    s.ClearSelection();
    s.SetSelected(index, true);
    st.cursor = st.anchor = index;
  }
  SelectionChanged(st);
  Notify(hwnd, st.selectCode);
}

MRESULT ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Comes before ListBoxOf, which would make a new state for a window that is going away.
  if (msg == WM_DESTROY) {
    ForgetListBox(hwnd);
    return nullptr;
  }
  if (msg == WM_QUERYDLGCODE) return MRFROMLONG(0);
  // This reference keeps the state alive through the message, even if the owner destroys the list
  // while it is being notified.
  auto st = ListBoxOf(hwnd);
  MRESULT r;
  if (ListBoxMessage(hwnd, *st, msg, mp1, mp2, r)) return r;
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace pm
