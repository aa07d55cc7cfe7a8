// MD5 as RFC 1321 defines it: 64-byte blocks, four rounds of sixteen steps,
// little-endian words, the length in bits appended after the padding.
#include "search/md5.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// The sine table: T[i] is the integer part of 2^32 * |sin(i + 1)|. A double
// holds these 32 bits exactly, so computing them gives the published table.
const std::array<ULONG, 64>& SineTable() {
  // Built on the first call and shared by all later ones; initialisation of a function's static
  // runs once even when threads arrive together.
  static const std::array<ULONG, 64> table = [] {
    std::array<ULONG, 64> t{};
    for (int i = 0; i < 64; ++i)
      t[i] = static_cast<ULONG>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
    return t;
  }();
  return table;
}

// One row per round; the four amounts in a row repeat every four steps.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must stay between 1 and 31, because a shift by the full 32 bits is undefined; the amounts in
// kShift run from 4 to 23.
ULONG RotateLeft(ULONG x, int n) { return (x << n) | (x >> (32 - n)); }

// Assembling the word byte by byte makes the result independent of the machine's byte order and of
// p's alignment.
ULONG LoadLittle(const UCHAR* p) {
  return static_cast<ULONG>(p[0]) | static_cast<ULONG>(p[1]) << 8 | static_cast<ULONG>(p[2]) << 16 |
         static_cast<ULONG>(p[3]) << 24;
}

void StoreLittle(UCHAR* p, ULONG v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<UCHAR>(v >> (8 * i));
}

// Folds one full block into the chaining values. Each round reads all sixteen words of the block
// once, in its own order: in round 1, step 16 takes word 1 and step 17 word 6, from (5 * i + 1) %
// 16.
void Transform(ULONG state[4], const UCHAR block[64]) {
  const std::array<ULONG, 64>& T = SineTable();
  ULONG X[16];
  for (int i = 0; i < 16; ++i) X[i] = LoadLittle(block + 4 * i);
  ULONG a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    ULONG f;
    int k;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        k = i;
        break;
      case 1:
        f = (b & d) | (c & ~d);
        k = (5 * i + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        k = (3 * i + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        k = (7 * i) % 16;
        break;
    }
    const ULONG rotated = RotateLeft(a + f + X[k] + T[i], kShift[round][i % 4]);
    // The four words change roles each step. The assignments must run in this order, since each
    // one copies a value that the next line overwrites.
    a = d;
    d = c;
    c = b;
    b = b + rotated;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void MD5Init(PMD5CONTEXT context) {
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
  context->bitsLow = context->bitsHigh = 0;
  context->buffered = 0;
}

void MD5Update(PMD5CONTEXT context, const UCHAR* data, ULONG length) {
  // The shift drops the top three bits of length; the line with length >> 29 adds them to
  // bitsHigh. A piece of 2^29 bytes thus adds 0 here and 1 there.
  const ULONG low = context->bitsLow + (length << 3);
  // An unsigned sum smaller than one of its terms has wrapped, so a carry is due.
  if (low < context->bitsLow) ++context->bitsHigh;
  context->bitsLow = low;
  context->bitsHigh += length >> 29;
  while (length > 0) {
    const ULONG take = std::min<ULONG>(length, 64 - context->buffered);
    std::memcpy(context->buffer + context->buffered, data, take);
    context->buffered += take;
    data += take;
    length -= take;
    if (context->buffered == 64) {
      Transform(context->state, context->buffer);
      context->buffered = 0;
    }
  }
}

void MD5Final(UCHAR digest[MD5_DIGEST_SIZE], PMD5CONTEXT context) {
  UCHAR lengthBytes[8];
  // The length is saved before padding, because MD5Update counts the padding bytes too.
  StoreLittle(lengthBytes, context->bitsLow);
  StoreLittle(lengthBytes + 4, context->bitsHigh);
  // A 1 bit, then zeros up to 56 bytes modulo 64, then the 8 length bytes.
  static const UCHAR kPadding[64] = {0x80};
  // At 55 buffered bytes one padding byte is enough; at 56 the length no longer fits this block,
  // so 64 bytes run on into the next.
  const ULONG padLength = context->buffered < 56 ? 56 - context->buffered : 120 - context->buffered;
  MD5Update(context, kPadding, padLength);
  // These 8 bytes fill the block exactly, which runs the last Transform before the state is read.
  MD5Update(context, lengthBytes, 8);
  for (int i = 0; i < 4; ++i) StoreLittle(digest + 4 * i, context->state[i]);
  std::memset(context, 0, sizeof *context);
}
