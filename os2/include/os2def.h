// Basic types of the OS/2 programming surface, as the program code sees them.
// Widths follow the 32-bit OS/2 ABI (ULONG is 32 bits even on LP64 hosts).
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef uint8_t UCHAR;
typedef uint8_t BYTE;
typedef char CHAR;
typedef int INT;
typedef unsigned int UINT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef ULONG BOOL;
typedef ULONG APIRET;

typedef void VOID;
typedef void* PVOID;
typedef const void* PCVOID;
typedef CHAR* PCHAR;
typedef CHAR* PSZ;
typedef const CHAR* PCSZ;
typedef BYTE* PBYTE;
typedef UCHAR* PUCHAR;
typedef ULONG* PULONG;
typedef LONG* PLONG;
typedef USHORT* PUSHORT;
typedef SHORT* PSHORT;
typedef LONGLONG* PLONGLONG;
typedef BOOL* PBOOL;
typedef PVOID* PPVOID;

typedef ULONG LHANDLE;
typedef LHANDLE HFILE;
typedef HFILE* PHFILE;
typedef LHANDLE HDIR;
typedef HDIR* PHDIR;
typedef LHANDLE HMODULE;
typedef HMODULE* PHMODULE;
typedef ULONG TID;
typedef TID* PTID;
typedef ULONG PID;
typedef PID* PPID;
typedef LHANDLE HEV;
typedef HEV* PHEV;
typedef LHANDLE HMTX;
typedef HMTX* PHMTX;
typedef ULONG HSEM;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULLHANDLE
#define NULLHANDLE ((LHANDLE)0)
#endif

#define APIENTRY
#define EXPENTRY

// Path limits of the file system: a full path holds at most 259 characters and
// its terminator, one name component at most 255 and its terminator.
#define CCHMAXPATH 260
#define CCHMAXPATHCOMP 256

// Packed dates and times as stored by the file system: day in bits 0-4, month
// in 5-8, years since 1980 in 9-15; two-second units in 0-4, minutes in 5-10,
// hours in 11-15.
typedef struct _FDATE {
  USHORT day : 5;
  USHORT month : 4;
  USHORT year : 7;
} FDATE, *PFDATE;

typedef struct _FTIME {
  USHORT twosecs : 5;
  USHORT minutes : 6;
  USHORT hours : 5;
} FTIME, *PFTIME;

static_assert(sizeof(FDATE) == 2 && sizeof(FTIME) == 2, "packed date and time are 16 bits");
