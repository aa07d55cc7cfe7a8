// The items of a list box: texts, handles and selection flags in insertion
// order. The items themselves never move; the order is kept in blocks of
// item numbers, so that inserting into a list of tens of thousands of items
// moves a few hundred bytes. Next to each number lies the head of its text
// (its first sixteen bytes folded), so that sorted insertion mostly compares
// numbers in a small array instead of following every text. No toolkit type
// appears here: hidden list boxes that serve as data stores never get a
// widget.
#pragma once

#include <os2.h>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

struct ListItem {
  std::string text;
  uintptr_t handle = 0;
  bool selected = false;
};

// How LM_SEARCHSTRING compares (LSS_* bits).
struct ListSearch {
  bool caseSensitive = false;
  bool prefix = false;
  bool substring = false;
};

class ListBoxStore {
 public:
  // The most items a list box holds: indexes travel in 16-bit message halves.
  static constexpr size_t kMaxItems = 32767;

  size_t size() const { return size_; }
  // An item, for its handle and for reading; its text changes through
  // SetText only (the blocks keep the heads of the texts).
  ListItem& at(size_t index);
  const ListItem& at(size_t index) const;
  void SetText(size_t index, std::string text);

  // index <= size(). Returns the index the item got.
  size_t Insert(size_t index, ListItem item);
  // The index a text takes in sorted order: after every item that sorts
  // equal, so items with equal texts keep their order of arrival.
  size_t SortedPosition(std::string_view text, bool descending) const;
  // Inserts at the sorted position of its text; returns the index it got.
  size_t InsertSorted(ListItem item, bool descending);
  void Erase(size_t index);
  void Clear();

  void SetSelected(size_t index, bool selected);
  void ClearSelection();
  size_t SelectedCount() const { return selected_; }
  // The first selected index at or after `from`.
  std::optional<size_t> NextSelected(size_t from) const;

  // The first item, starting at `start` and wrapping round once, that matches.
  std::optional<size_t> Search(std::string_view text, ListSearch how, size_t start) const;

  // Order of sorted insertion: case folded (ASCII and Latin letters), then bytes.
  static int Compare(std::string_view a, std::string_view b);

 private:
  static constexpr size_t kBlock = 64;
  // The first sixteen bytes of a text, folded as Compare folds them, as two
  // numbers whose order is theirs (shorter texts padded with zero bytes,
  // which no text contains). Texts whose heads differ compare as their
  // heads do; equal heads leave the decision to the texts. Sixteen bytes
  // hold the whole of a date, a time and a zero-padded size key.
  //
  // `whole` says that the head is the whole text, unchanged by folding (at
  // most sixteen bytes, ASCII without capitals); it takes no part in the
  // order. Two whole heads that are equal are equal texts, so sorted
  // insertion among equal keys (many files share a date, a time or a size)
  // need not read the texts.
  struct TextHead {
    uint64_t high = 0, low = 0;
    bool whole = false;
    bool operator==(const TextHead& o) const { return high == o.high && low == o.low; }
    std::strong_ordering operator<=>(const TextHead& o) const {
      if (high != o.high) return high <=> o.high;
      return low <=> o.low;
    }
  };
  static TextHead HeadOf(std::string_view text);
  // Where an item goes: its block, its offset there and its index.
  struct Place {
    size_t block, offset, index;
  };
  Place SortedPlace(std::string_view text, const TextHead& head, bool descending) const;
  // Block b must exist, unless the store is empty; o <= its size. Returns
  // where the item ended up (a full block splits).
  std::pair<size_t, size_t> InsertAt(size_t b, size_t o, ListItem item, const TextHead& head);
  struct Block {
    std::vector<uint32_t> slots;  // item numbers in list order
    std::vector<TextHead> heads;  // the head of each one's text
    TextHead lastHead;            // heads.back(), next to the other blocks
    size_t selected = 0;
  };
  // Block and offset of an index < size().
  std::pair<size_t, size_t> Locate(size_t index) const;
  // The place of the item inserted last, while nothing else changed the
  // order: a sorted insertion is followed by the setting of its handle.
  struct LastInsert {
    size_t index = 0, block = 0, offset = 0;
    bool valid = false;
  };
  LastInsert last_;
  // The items of block b and of all blocks after it moved by one.
  void ShiftStarts(size_t b, bool up);
  const ListItem& Item(const Block& block, size_t offset) const {
    return items_[block.slots[offset]];
  }
  ListItem& Item(Block& block, size_t offset) { return items_[block.slots[offset]]; }

  // Every item, by number; a deque, so that items stay where they are as
  // the list grows. Numbers of erased items are taken again first.
  std::deque<ListItem> items_;
  std::vector<uint32_t> freeSlots_;
  std::vector<Block> blocks_;
  // The index of each block's first item: finding an index halves this
  // small array instead of walking the blocks. Every insertion moves the
  // starts after it: 32-bit starts (kMaxItems fits) move eight at a time.
  std::vector<uint32_t> starts_;
  size_t size_ = 0;
  size_t selected_ = 0;
};

}  // namespace pm
