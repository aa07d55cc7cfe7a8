// The MD5 message digest of RFC 1321 through its three calls: start a
// context, feed it bytes in any number of pieces, take the 16-byte digest.
#pragma once

#include <os2.h>

#define MD5_DIGEST_SIZE 16

typedef struct _MD5CONTEXT {
  ULONG state[4];  // the chaining values A, B, C, D
  ULONG bitsLow;   // message length in bits, modulo 2^64
  ULONG bitsHigh;
  UCHAR buffer[64];  // a block not yet complete
  ULONG buffered;    // bytes waiting in buffer
} MD5CONTEXT, *PMD5CONTEXT;

void MD5Init(PMD5CONTEXT context);
void MD5Update(PMD5CONTEXT context, const UCHAR* data, ULONG length);
// Pads the message, writes the digest and clears the context.
void MD5Final(UCHAR digest[MD5_DIGEST_SIZE], PMD5CONTEXT context);
