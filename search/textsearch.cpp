// The file is read in large blocks (64 KiB rather than 512 bytes: far fewer
// calls for the same bytes) into buffers each thread keeps from file to file.
// The last n-1 bytes of each block stay in front of the next one, so a text
// that straddles a block border is found, and every start position is tried
// (a correct substring search, unlike a scan that forgets a partial match
// after a mismatch). Without regard to case both the sought text and the
// file's bytes are folded to upper case first, the bytes into a second
// buffer; a UTF-8 sequence cut by a block border waits for the rest of its
// bytes in front of the next block.
#include "search/textsearch.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "search/casefold.h"
#include "search/fileopen.h"
#include "search/search_state.h"

namespace {

constexpr size_t kBlockSize = 64 * 1024;
// Room in front of a block: the kept end of the one before (less than a
// folded text, at most twice SearchText's bytes) or the unfinished sequence.
constexpr size_t kFrontRoom = 2 * sizeof SearchText;

struct ScanBuffers {
  // new[] leaves the bytes as they are: nothing is cleared for a file.
  std::unique_ptr<char[]> raw{new char[kFrontRoom + kBlockSize]};
  std::unique_ptr<char[]> folded{new char[kFrontRoom + 2 * (kFrontRoom + kBlockSize)]};
};

ScanBuffers& ThreadBuffers() {
  thread_local ScanBuffers buffers;
  return buffers;
}

// Moves the last keep bytes of buf[0, len) to its front; returns how many.
size_t KeepTail(char* buf, size_t len, size_t keep) {
  if (len <= keep) return len;
  std::memmove(buf, buf + len - keep, keep);
  return keep;
}

}  // namespace

LONG TextInFile(PCSZ path, LONG ignoreCase) {
  HFILE hf = SearchFileOpen(path);
  if (hf == 0) return 0;
  // Only regular files are read: a FIFO, a device or a link to one would
  // block the search or never end (/dev/zero).
  ULONG type = HANDTYPE_DEVICE, attr = 0;
  if (DosQueryHType(hf, &type, &attr) != NO_ERROR || type != HANDTYPE_FILE) {
    LFileClose(hf);
    return 0;
  }

  char foldedText[2 * sizeof SearchText];
  std::string_view needle(SearchText);
  if (ignoreCase) {
    size_t n = 0;
    FoldUpper(reinterpret_cast<const UCHAR*>(needle.data()), needle.size(), true, foldedText, n);
    needle = std::string_view(foldedText, n);
  }
  const size_t keep = needle.empty() ? 0 : needle.size() - 1;

  ScanBuffers& b = ThreadBuffers();
  char* const raw = b.raw.get();
  char* const folded = b.folded.get();
  size_t front = 0;  // bytes in front of the next block: kept end or unfinished sequence
  size_t kept = 0;   // folded bytes kept from the block before
  LONG found = 0;
  // The file is read as far as its open found it: a read that delivers
  // those bytes, or less than asked, is the last, with no extra read just to
  // learn of the end. A size of 0 (an empty file, or one the host sizes so,
  // as under /proc) is read to its end.
  LONGLONG left = 0;
  if (DosQueryOpenSize(hf, &left) != NO_ERROR) left = 0;
  const bool sized = left > 0;
  bool last = false;
  while (!last && !CancelFlag) {
    ULONG ask = kBlockSize;
    if (sized && left < static_cast<LONGLONG>(ask)) ask = static_cast<ULONG>(left);
    ULONG got = 0;
    if (DosRead(hf, raw + front, ask, &got) != NO_ERROR) break;
    left -= got;
    last = got < ask || (sized && left <= 0);
    std::string_view hay;
    if (ignoreCase) {
      const size_t avail = front + got;
      size_t n = 0;
      const size_t used =
          FoldUpper(reinterpret_cast<const UCHAR*>(raw), avail, last, folded + kept, n);
      hay = std::string_view(folded, kept + n);
      front = avail - used;
      std::memmove(raw, raw + used, front);
    } else {
      hay = std::string_view(raw, front + got);
    }
    if (!hay.empty() && hay.find(needle) != std::string_view::npos) {
      found = 1;
      break;
    }
    if (ignoreCase)
      kept = KeepTail(folded, hay.size(), keep);
    else
      front = KeepTail(raw, hay.size(), keep);
  }
  LFileClose(hf);
  return found;
}
