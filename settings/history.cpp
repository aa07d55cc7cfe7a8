/*
 * Keeps two bounded histories in the settings store and mirrors insertions in the sorted drop-down
 * lists. A History holds references to the store's arrays and counts, so the temporaries that
 * Names and Texts return change the stored data directly. Slot order is age, which the sorted list
 * cannot show.
 */
#include "settings/history.h"

#include <cstring>
#include <string_view>

#include "settings/settings_store.h"
#include "settings/settings_window.h"

namespace {

// One history: slots [first, count) hold the entries, oldest first.
template <ULONG SlotSize>
struct History {
  CHAR (&slots)[kHistorySlots][SlotSize];
  ULONG& count;
  ULONG first;  // slots below are fixed
  ULONG idBox;

  std::string_view Slot(ULONG i) const { return {slots[i], strnlen(slots[i], SlotSize)}; }

  // Slot index of the text, or -1.
  LONG Find(std::string_view text) const {
    for (ULONG i = first; i < count && i < kHistorySlots; ++i)
      if (Slot(i) == text) return static_cast<LONG>(i);
    return -1;
  }

  void RemoveSlot(ULONG at) {
    if (at >= count || at >= kHistorySlots) return;
    // With 16 slots, removing slot 13 moves slots 14 and 15 down by one, and slot 15 is then
    // cleared.
    std::memmove(slots[at], slots[at + 1], (kHistorySlots - at - 1) * SlotSize);
    std::memset(slots[kHistorySlots - 1], 0, SlotSize);
    --count;
  }

  void Remove(std::string_view text) {
    LONG at = Find(text);
    if (at >= 0) RemoveSlot(static_cast<ULONG>(at));
  }

  // Does nothing without a dialog or the HistoryList functions, so the slots can be changed with
  // no window present.
  void DeleteFromList(LHANDLE hwndDlg, PCSZ text) const {
    if (hwndDlg == 0 || HistoryList.search == nullptr || HistoryList.deleteItem == nullptr) return;
    LONG index = HistoryList.search(hwndDlg, idBox, text);
    if (index >= 0) HistoryList.deleteItem(hwndDlg, idBox, index);
  }

  LONG Insert(LHANDLE hwndDlg, PCSZ text) {
    // The box's text limit: a longer text is cut on purpose.
    CHAR entry[SlotSize];
    const size_t length = strnlen(text, SlotSize - 1);
    std::memcpy(entry, text, length);
    entry[length] = 0;

    // The cut text is what gets compared, so texts that differ only beyond the limit are one
    // entry. Removing the old copy first also frees its slot, so re-entering a text in a full
    // history pushes nothing out.
    DeleteFromList(hwndDlg, entry);
    Remove(entry);
    if (count >= kHistorySlots) {
      // The list entry goes first, because RemoveSlot overwrites the text it is searched by.
      DeleteFromList(hwndDlg, slots[first]);
      RemoveSlot(first);
    }
    const ULONG slot = count;
    std::memcpy(slots[slot], entry, length + 1);
    ++count;
    if (hwndDlg != 0 && HistoryList.insertSorted != nullptr)
      return HistoryList.insertSorted(hwndDlg, idBox, entry);
    return static_cast<LONG>(slot);
  }
};

History<kFileNameSlotSize> Names() {
  return {FileNameHistory, FileNameHistoryCount, 0, kIdFileNameBox};
}
// Starting at 1 keeps slot 0 out of searching and eviction, so a full history loses slot 1.
History<kFileTextSlotSize> Texts() {
  return {FileTextHistory, FileTextHistoryCount, 1, kIdFileTextBox};
}

}  // namespace

ULONG OnlySpaces(PCSZ text) {
  for (; *text != 0; ++text)
    if (*text != ' ') return 0;
  return 1;
}

LONG InsertFilename(LHANDLE hwndDlg, PCSZ text) {
  if (OnlySpaces(text)) return -1;
  return Names().Insert(hwndDlg, text);
}

LONG InsertFiletext(LHANDLE hwndDlg, PCSZ text) {
  if (OnlySpaces(text)) return 0;
  return Texts().Insert(hwndDlg, text);
}

// Both single removals change the slots only; the drop-down list is left to the caller.
void RemoveFilename(PCSZ text) { Names().Remove(text); }
void RemoveFileText(PCSZ text) { Texts().Remove(text); }

void RemoveAllFilenames() {
  std::memset(FileNameHistory, 0, sizeof FileNameHistory);
  FileNameHistoryCount = 0;
}

void RemoveAllFileText() {
  // Clearing starts at the second slot, and the count of 1 keeps the fixed entry.
  std::memset(FileTextHistory[1], 0, sizeof FileTextHistory - sizeof FileTextHistory[0]);
  FileTextHistoryCount = 1;
}
