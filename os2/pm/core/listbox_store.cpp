#include "listbox_store.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <tuple>

namespace pm {

namespace {

unsigned char Fold(unsigned char c) {
  // ASCII letters inline (the common case, and sorted insertion compares a
  // lot); other bytes as the C library folds them.
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
  return static_cast<unsigned char>(std::tolower(c));
}

bool Matches(std::string_view item, std::string_view text, ListSearch how) {
  auto eq = [&](char a, char b) {
    return how.caseSensitive
               ? a == b
               : Fold(static_cast<unsigned char>(a)) == Fold(static_cast<unsigned char>(b));
  };
  if (how.substring) {
    return std::search(item.begin(), item.end(), text.begin(), text.end(), eq) != item.end();
  }
  if (how.prefix) {
    return item.size() >= text.size() && std::equal(text.begin(), text.end(), item.begin(), eq);
  }
  return item.size() == text.size() && std::equal(text.begin(), text.end(), item.begin(), eq);
}

}  // namespace

int ListBoxStore::Compare(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  // Keys of sorted lists share long prefixes (zero-padded sizes, dates):
  // equal bytes are skipped eight at a time before folding begins.
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) break;
  }
  for (; i < n; ++i) {
    if (a[i] == b[i]) continue;  // equal bytes fold equal: only differences are folded
    unsigned char x = Fold(static_cast<unsigned char>(a[i]));
    unsigned char y = Fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

namespace {

// Eight bytes folded as Fold folds them, all below 0x80: the bytes from 'A'
// to 'Z' get 0x20 added, eight at a time (no sum carries into the next
// byte, as every byte and every constant stays below 0x80).
uint64_t FoldAsciiWord(uint64_t w) {
  constexpr uint64_t kEach = 0x0101010101010101ull;
  const uint64_t fromA = w + kEach * (0x80 - 'A');      // high bit: byte >= 'A'
  const uint64_t pastZ = w + kEach * (0x80 - 'Z' - 1);  // high bit: byte > 'Z'
  const uint64_t upper = fromA & ~pastZ & (kEach * 0x80);
  return w | (upper >> 2);
}

// Eight bytes in memory order as a number whose first byte weighs most.
uint64_t BigEndianWord(const unsigned char* bytes) {
  uint64_t v;
  std::memcpy(&v, bytes, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

}  // namespace

ListBoxStore::TextHead ListBoxStore::HeadOf(std::string_view text) {
  unsigned char bytes[16] = {};
  const size_t n = std::min<size_t>(text.size(), sizeof bytes);
  std::memcpy(bytes, text.data(), n);
  uint64_t first, second;
  std::memcpy(&first, bytes, 8);
  std::memcpy(&second, bytes + 8, 8);
  bool whole = false;
  if (((first | second) & 0x8080808080808080ull) == 0) {
    // ASCII (keys, names, paths: nearly every text) folds eight bytes at a
    // time; the folded bytes go back in their places, then are read as
    // big-endian numbers below.
    const uint64_t foldedFirst = FoldAsciiWord(first);
    const uint64_t foldedSecond = FoldAsciiWord(second);
    whole = text.size() <= sizeof bytes && foldedFirst == first && foldedSecond == second;
    std::memcpy(bytes, &foldedFirst, 8);
    std::memcpy(bytes + 8, &foldedSecond, 8);
  } else {
    for (size_t i = 0; i < n; ++i) bytes[i] = Fold(bytes[i]);
  }
  // Read as big-endian numbers, the first byte weighs most.
  return TextHead{BigEndianWord(bytes), BigEndianWord(bytes + 8), whole};
}

std::pair<size_t, size_t> ListBoxStore::Locate(size_t index) const {
  if (index >= size_) return {blocks_.size(), 0};
  if (last_.valid && last_.index == index) return {last_.block, last_.offset};
  auto after = std::upper_bound(starts_.begin(), starts_.end(), index);
  size_t b = static_cast<size_t>(after - starts_.begin()) - 1;
  return {b, index - starts_[b]};
}

void ListBoxStore::ShiftStarts(size_t b, bool up) {
  // One plain loop per direction: the compiler runs it over several starts
  // at a time.
  if (up) {
    for (size_t i = b; i < starts_.size(); ++i) ++starts_[i];
  } else {
    for (size_t i = b; i < starts_.size(); ++i) --starts_[i];
  }
}

ListItem& ListBoxStore::at(size_t index) {
  auto [b, o] = Locate(index);
  return Item(blocks_[b], o);
}

const ListItem& ListBoxStore::at(size_t index) const {
  auto [b, o] = Locate(index);
  return Item(blocks_[b], o);
}

void ListBoxStore::SetText(size_t index, std::string text) {
  if (index >= size_) return;
  auto [b, o] = Locate(index);
  Block& block = blocks_[b];
  block.heads[o] = HeadOf(text);
  block.lastHead = block.heads.back();
  Item(block, o).text = std::move(text);
}

size_t ListBoxStore::Insert(size_t index, ListItem item) {
  index = std::min(index, size_);
  size_t b = 0, o = 0;
  if (blocks_.empty()) {
    // The first block comes with the first item.
  } else if (index == size_) {
    b = blocks_.size() - 1;
    o = blocks_[b].slots.size();
  } else {
    std::tie(b, o) = Locate(index);
  }
  TextHead head = HeadOf(item.text);
  auto [block, offset] = InsertAt(b, o, std::move(item), head);
  last_ = LastInsert{index, block, offset, true};
  return index;
}

size_t ListBoxStore::InsertSorted(ListItem item, bool descending) {
  TextHead head = HeadOf(item.text);
  Place at = SortedPlace(item.text, head, descending);
  auto [block, offset] = InsertAt(at.block, at.offset, std::move(item), head);
  last_ = LastInsert{at.index, block, offset, true};
  return at.index;
}

std::pair<size_t, size_t> ListBoxStore::InsertAt(size_t b, size_t o, ListItem item,
                                                 const TextHead& head) {
  bool selected = item.selected;
  uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    items_[slot] = std::move(item);
    freeSlots_.pop_back();
  } else {
    slot = static_cast<uint32_t>(items_.size());
    items_.push_back(std::move(item));
  }
  if (blocks_.empty()) {
    blocks_.emplace_back();
    starts_.assign(1, 0);
    b = o = 0;
  }
  if (b + 1 == blocks_.size() && o == blocks_[b].slots.size() && o >= 2 * kBlock) {
    // After the last item of a full last block (a list filled in order, a
    // key larger than all before) a block of its own begins: nothing moves.
    Block next;
    next.slots.reserve(2 * kBlock + 1);
    next.heads.reserve(2 * kBlock + 1);
    next.slots.push_back(slot);
    next.heads.push_back(head);
    next.lastHead = head;
    if (selected) {
      next.selected = 1;
      ++selected_;
    }
    blocks_.push_back(std::move(next));
    starts_.push_back(static_cast<uint32_t>(size_));
    ++size_;
    return {b + 1, 0};
  }
  Block& block = blocks_[b];
  block.slots.insert(block.slots.begin() + static_cast<ptrdiff_t>(o), slot);
  block.heads.insert(block.heads.begin() + static_cast<ptrdiff_t>(o), head);
  block.lastHead = block.heads.back();
  if (selected) {
    ++block.selected;
    ++selected_;
  }
  ++size_;
  ShiftStarts(b + 1, true);
  if (block.slots.size() > 2 * kBlock) {
    // Split the full block in halves.
    Block tail;
    tail.slots.assign(block.slots.begin() + kBlock, block.slots.end());
    tail.heads.assign(block.heads.begin() + kBlock, block.heads.end());
    block.slots.resize(kBlock);
    block.heads.resize(kBlock);
    block.lastHead = block.heads.back();
    tail.lastHead = tail.heads.back();
    // Counting reads every moved item: only a block with selected items
    // needs it (the lists a search fills have none).
    if (block.selected)
      for (uint32_t s : tail.slots) tail.selected += items_[s].selected;
    block.selected -= tail.selected;
    blocks_.insert(blocks_.begin() + static_cast<ptrdiff_t>(b) + 1, std::move(tail));
    starts_.insert(starts_.begin() + static_cast<ptrdiff_t>(b) + 1,
                   starts_[b] + static_cast<uint32_t>(kBlock));
    if (o >= kBlock) return {b + 1, o - kBlock};
  }
  return {b, o};
}

size_t ListBoxStore::SortedPosition(std::string_view text, bool descending) const {
  return SortedPlace(text, HeadOf(text), descending).index;
}

ListBoxStore::Place ListBoxStore::SortedPlace(std::string_view text, const TextHead& head,
                                              bool descending) const {
  if (blocks_.empty()) return Place{0, 0, 0};
  // "Goes before" the item at offset o of block b: strictly smaller (larger
  // when descending). Differing heads decide without the item's text, and
  // so do equal heads that are both whole texts.
  auto before = [&](const Block& b, size_t o) {
    const TextHead& h = b.heads[o];
    int c = head != h               ? (head < h ? -1 : 1)
            : head.whole && h.whole ? 0
                                    : Compare(text, Item(b, o).text);
    return descending ? c > 0 : c < 0;
  };
  // A list filled by sorted insertion is sorted, so are the last items of its
  // blocks: the block is found by halving too, not by walking every block
  // (blocks are never empty; Erase drops a block that becomes empty).
  auto block = std::partition_point(blocks_.begin(), blocks_.end(), [&](const Block& b) {
    // The block's last head lies in the block array itself.
    if (head != b.lastHead) return descending ? head <= b.lastHead : head >= b.lastHead;
    return !before(b, b.slots.size() - 1);
  });
  if (block == blocks_.end()) return Place{blocks_.size() - 1, blocks_.back().slots.size(), size_};
  size_t lo = 0, n = block->slots.size();
  while (n > 0) {
    size_t half = n / 2;
    if (!before(*block, lo + half)) {
      lo += half + 1;
      n -= half + 1;
    } else {
      n = half;
    }
  }
  size_t b = static_cast<size_t>(block - blocks_.begin());
  return Place{b, lo, starts_[b] + lo};
}

void ListBoxStore::Erase(size_t index) {
  if (index >= size_) return;
  auto [b, o] = Locate(index);
  last_.valid = false;
  Block& block = blocks_[b];
  uint32_t slot = block.slots[o];
  if (items_[slot].selected) {
    --block.selected;
    --selected_;
  }
  items_[slot] = ListItem{};  // its text's memory goes now
  freeSlots_.push_back(slot);
  block.slots.erase(block.slots.begin() + static_cast<ptrdiff_t>(o));
  block.heads.erase(block.heads.begin() + static_cast<ptrdiff_t>(o));
  if (!block.heads.empty()) block.lastHead = block.heads.back();
  --size_;
  ShiftStarts(b + 1, false);
  if (block.slots.empty()) {
    blocks_.erase(blocks_.begin() + static_cast<ptrdiff_t>(b));
    starts_.erase(starts_.begin() + static_cast<ptrdiff_t>(b));
  }
  if (size_ == 0) {
    // An emptied list gives its items' memory back.
    items_.clear();
    freeSlots_.clear();
  }
}

void ListBoxStore::Clear() {
  last_.valid = false;
  blocks_.clear();
  starts_.clear();
  items_.clear();
  freeSlots_.clear();
  size_ = 0;
  selected_ = 0;
}

void ListBoxStore::SetSelected(size_t index, bool selected) {
  if (index >= size_) return;
  auto [b, o] = Locate(index);
  ListItem& item = Item(blocks_[b], o);
  if (item.selected == selected) return;
  item.selected = selected;
  if (selected) {
    ++blocks_[b].selected;
    ++selected_;
  } else {
    --blocks_[b].selected;
    --selected_;
  }
}

void ListBoxStore::ClearSelection() {
  if (!selected_) return;
  for (Block& block : blocks_) {
    if (!block.selected) continue;
    for (uint32_t s : block.slots) items_[s].selected = false;
    block.selected = 0;
  }
  selected_ = 0;
}

std::optional<size_t> ListBoxStore::NextSelected(size_t from) const {
  size_t base = 0;
  for (const Block& block : blocks_) {
    size_t n = block.slots.size();
    if (block.selected && from < base + n) {
      for (size_t o = from > base ? from - base : 0; o < n; ++o) {
        if (Item(block, o).selected) return base + o;
      }
    }
    base += n;
  }
  return std::nullopt;
}

std::optional<size_t> ListBoxStore::Search(std::string_view text, ListSearch how,
                                           size_t start) const {
  if (size_ == 0) return std::nullopt;
  start %= size_;
  size_t base = 0;
  // Two passes over the blocks: from start to the end, then from 0 to start.
  for (int pass = 0; pass < 2; ++pass) {
    base = 0;
    for (const Block& block : blocks_) {
      size_t n = block.slots.size();
      for (size_t o = 0; o < n; ++o) {
        size_t i = base + o;
        if ((pass == 0 && i < start) || (pass == 1 && i >= start)) continue;
        if (Matches(Item(block, o).text, text, how)) return i;
      }
      base += n;
    }
  }
  return std::nullopt;
}

}  // namespace pm
