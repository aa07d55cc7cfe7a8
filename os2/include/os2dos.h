// The control program: files, directories, extended attributes, devices,
// system values, threads, semaphores, modules and programs.
#pragma once

#include "os2def.h"
#include "os2err.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------
// File attributes, find masks and information levels

#define FILE_NORMAL 0x0000
#define FILE_READONLY 0x0001
#define FILE_HIDDEN 0x0002
#define FILE_SYSTEM 0x0004
#define FILE_DIRECTORY 0x0010
#define FILE_ARCHIVED 0x0020

// Must-have bits of a find mask: an entry is listed only when it has them.
#define MUST_HAVE_READONLY (FILE_READONLY << 8)
#define MUST_HAVE_HIDDEN (FILE_HIDDEN << 8)
#define MUST_HAVE_SYSTEM (FILE_SYSTEM << 8)
#define MUST_HAVE_DIRECTORY (FILE_DIRECTORY << 8)
#define MUST_HAVE_ARCHIVED (FILE_ARCHIVED << 8)

// This layer's own find flag, beyond the bits OS/2 defines: the name mask
// applies to files only, and every directory the attribute mask admits is
// listed whatever its name. A walk then learns a directory's matching files
// and its subdirectories from one listing.
#define FIND_EVERY_DIRECTORY 0x00010000
// This layer's own find flag too: regular files are listed by name alone,
// without reading their status or stored attributes, for a caller that uses
// nothing but their names (no attribute, size or date test, no row that
// shows them). Their sizes and times are 0 and their attributes are what
// the name shows (a leading full stop hides). Directories, links and
// entries of unknown type keep every fact: what they are must be sure.
#define FIND_NAMES_ONLY 0x00020000

#define FIL_STANDARD 1
#define FIL_QUERYEASIZE 2
#define FIL_QUERYEASFROMLIST 3
#define FIL_QUERYFULLNAME 5
#define FIL_STANDARDL 11
#define FIL_QUERYEASIZEL 12

#define HDIR_SYSTEM ((HDIR)1)
#define HDIR_CREATE ((HDIR)0xFFFFFFFF)

#pragma pack(push, 1)

typedef struct _FILESTATUS3 {
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
} FILESTATUS3, *PFILESTATUS3;

typedef struct _FILESTATUS4 {
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
  ULONG cbList;
} FILESTATUS4, *PFILESTATUS4;

typedef struct _FILESTATUS3L {
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  LONGLONG cbFile;
  LONGLONG cbFileAlloc;
  ULONG attrFile;
} FILESTATUS3L, *PFILESTATUS3L;

typedef struct _FILESTATUS4L {
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  LONGLONG cbFile;
  LONGLONG cbFileAlloc;
  ULONG attrFile;
  ULONG cbList;
} FILESTATUS4L, *PFILESTATUS4L;

// Find records. Several records may follow each other in one buffer;
// oNextEntryOffset is 0 in the last one.
typedef struct _FILEFINDBUF3 {
  ULONG oNextEntryOffset;
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
  UCHAR cchName;
  CHAR achName[CCHMAXPATHCOMP];
} FILEFINDBUF3, *PFILEFINDBUF3;

typedef struct _FILEFINDBUF4 {
  ULONG oNextEntryOffset;
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
  ULONG cbList;
  UCHAR cchName;
  CHAR achName[CCHMAXPATHCOMP];
} FILEFINDBUF4, *PFILEFINDBUF4;

typedef struct _FILEFINDBUF3L {
  ULONG oNextEntryOffset;
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  LONGLONG cbFile;
  LONGLONG cbFileAlloc;
  ULONG attrFile;
  UCHAR cchName;
  CHAR achName[CCHMAXPATHCOMP];
} FILEFINDBUF3L, *PFILEFINDBUF3L;

typedef struct _FILEFINDBUF4L {
  ULONG oNextEntryOffset;
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  LONGLONG cbFile;
  LONGLONG cbFileAlloc;
  ULONG attrFile;
  ULONG cbList;
  UCHAR cchName;
  CHAR achName[CCHMAXPATHCOMP];
} FILEFINDBUF4L, *PFILEFINDBUF4L;

// Extended attributes. A full EA record (FEA2) carries name and value; a
// get record (GEA2) only the name. Lists start with their total length.
typedef struct _FEA2 {
  ULONG oNextEntryOffset;
  BYTE fEA;
  BYTE cbName;
  USHORT cbValue;
  CHAR szName[1];  // name, NUL, then cbValue value bytes
} FEA2, *PFEA2;

typedef struct _FEA2LIST {
  ULONG cbList;
  FEA2 list[1];
} FEA2LIST, *PFEA2LIST;

typedef struct _GEA2 {
  ULONG oNextEntryOffset;
  BYTE cbName;
  CHAR szName[1];
} GEA2, *PGEA2;

typedef struct _GEA2LIST {
  ULONG cbList;
  GEA2 list[1];
} GEA2LIST, *PGEA2LIST;

typedef struct _EAOP2 {
  PGEA2LIST fpGEA2List;
  PFEA2LIST fpFEA2List;
  ULONG oError;
} EAOP2, *PEAOP2;

typedef FEA2 DENA2;
typedef PFEA2 PDENA2;

#pragma pack(pop)

#define FEA_NEEDEA 0x80

// DosEnumAttribute
#define ENUMEA_REFTYPE_FHANDLE 0
#define ENUMEA_REFTYPE_PATH 1
#define ENUMEA_LEVEL_NO_VALUE 1

// DosSetPathInfo
#define DSPI_WRTTHRU 0x10

// ---------------------------------------------------------------------------
// Opening files

#define OPEN_ACTION_FAIL_IF_NEW 0x0000
#define OPEN_ACTION_CREATE_IF_NEW 0x0010
#define OPEN_ACTION_FAIL_IF_EXISTS 0x0000
#define OPEN_ACTION_OPEN_IF_EXISTS 0x0001
#define OPEN_ACTION_REPLACE_IF_EXISTS 0x0002

#define OPEN_ACCESS_READONLY 0x0000
#define OPEN_ACCESS_WRITEONLY 0x0001
#define OPEN_ACCESS_READWRITE 0x0002
#define OPEN_SHARE_DENYREADWRITE 0x0010
#define OPEN_SHARE_DENYWRITE 0x0020
#define OPEN_SHARE_DENYREAD 0x0030
#define OPEN_SHARE_DENYNONE 0x0040
#define OPEN_FLAGS_NOINHERIT 0x0080
#define OPEN_FLAGS_NO_LOCALITY 0x0000
#define OPEN_FLAGS_SEQUENTIAL 0x0100
#define OPEN_FLAGS_RANDOM 0x0200
#define OPEN_FLAGS_NO_CACHE 0x1000
#define OPEN_FLAGS_FAIL_ON_ERROR 0x2000
#define OPEN_FLAGS_WRITE_THROUGH 0x4000
#define OPEN_FLAGS_DASD 0x8000

// Actions reported by DosOpen
#define FILE_EXISTED 1
#define FILE_CREATED 2
#define FILE_TRUNCATED 3

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// DosCopy
#define DCPY_EXISTING 0x0001
#define DCPY_APPEND 0x0002
#define DCPY_FAILEAS 0x0004

APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2);
APIRET DosOpenL(PCSZ pszFileName, PHFILE phf, PULONG pulAction, LONGLONG cbFile, ULONG ulAttribute,
                ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2);
APIRET DosClose(HFILE hFile);
APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
APIRET DosWrite(HFILE hFile, PCVOID pBuffer, ULONG cbWrite, PULONG pcbActual);
APIRET DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual);
APIRET DosSetFilePtrL(HFILE hFile, LONGLONG ib, ULONG method, PLONGLONG ibActual);
APIRET DosSetFileSize(HFILE hFile, ULONG cbSize);
APIRET DosSetFileSizeL(HFILE hFile, LONGLONG cbSize);
APIRET DosResetBuffer(HFILE hFile);
// What a handle refers to: HANDTYPE_FILE for a regular file, HANDTYPE_DEVICE
// for a character or block device, HANDTYPE_PIPE for a pipe or FIFO. For a
// device the attribute word tells a terminal (HANDATTR_CONSOLE) and the null
// device (HANDATTR_NUL); it is 0 otherwise.
#define HANDTYPE_FILE 0x0000
#define HANDTYPE_DEVICE 0x0001
#define HANDTYPE_PIPE 0x0002
#define HANDATTR_CONSOLE 0x0003
#define HANDATTR_NUL 0x0004
APIRET DosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr);
// This layer's own call: the size of a regular file as its open found it,
// without asking the host again (a reader that reads this many bytes need
// not read once more to learn of the end). 0 for anything else.
APIRET DosQueryOpenSize(HFILE hFile, PLONGLONG pcbFile);
APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf);
APIRET DosSetFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);
APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);
APIRET DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf,
                      ULONG flOptions);
APIRET DosEnumAttribute(ULONG ulRefType, PVOID pvFile, ULONG ulEntry, PVOID pvBuf, ULONG cbBuf,
                        PULONG pulCount, ULONG ulInfoLevel);

// ---------------------------------------------------------------------------
// Directories and names

APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG ulInfoLevel);
APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames);
APIRET DosFindClose(HDIR hDir);
APIRET DosCopy(PCSZ pszSource, PCSZ pszTarget, ULONG ulOption);
APIRET DosMove(PCSZ pszOld, PCSZ pszNew);
APIRET DosDelete(PCSZ pszFile);
APIRET DosForceDelete(PCSZ pszFile);
APIRET DosCreateDir(PCSZ pszDirName, PEAOP2 peaop2);
APIRET DosDeleteDir(PCSZ pszDir);
APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical);
APIRET DosSetDefaultDisk(ULONG disknum);
APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf);
APIRET DosSetCurrentDir(PCSZ pszDir);
// The layer's translation between an OS/2 path and the host path it names,
// for tools that show host paths. DosQueryHostPath looks every component up
// (case-insensitively) and fails as a file lookup would; DosQueryOs2Path takes
// the drive whose root holds the path. Both answer ERROR_BUFFER_OVERFLOW when
// the result does not fit the buffer.
APIRET DosQueryHostPath(PCSZ pszOs2Path, PSZ pszHostPath, ULONG cbHostPath);
APIRET DosQueryOs2Path(PCSZ pszHostPath, PSZ pszOs2Path, ULONG cbOs2Path);

// ---------------------------------------------------------------------------
// File systems and devices

#define FSAIL_QUERYNAME 1
#define FSAIL_DEVNUMBER 2
#define FSAIL_DRVNUMBER 3

#define FSAT_CHARDEV 1
#define FSAT_PSEUDODEV 2
#define FSAT_LOCALDRV 3
#define FSAT_REMOTEDRV 4

#define FSIL_ALLOC 1
#define FSIL_VOLSER 2

#pragma pack(push, 1)
// Attached file system: the drive name, then the driver name, then its data,
// each NUL-terminated, follow the fixed part.
typedef struct _FSQBUFFER2 {
  USHORT iType;
  USHORT cbName;
  USHORT cbFSDName;
  USHORT cbFSAData;
  UCHAR szName[1];
  UCHAR szFSDName[1];
  UCHAR rgFSAData[1];
} FSQBUFFER2, *PFSQBUFFER2;

typedef struct _FSALLOCATE {
  ULONG idFileSystem;
  ULONG cSectorUnit;
  ULONG cUnit;
  ULONG cUnitAvail;
  USHORT cbSector;
} FSALLOCATE, *PFSALLOCATE;

typedef struct _VOLUMELABEL {
  BYTE cch;
  CHAR szVolLabel[12];
} VOLUMELABEL, *PVOLUMELABEL;

typedef struct _FSINFO {
  FDATE fdateCreation;
  FTIME ftimeCreation;
  VOLUMELABEL vol;
} FSINFO, *PFSINFO;
#pragma pack(pop)

APIRET DosQueryFSAttach(PCSZ pszDeviceName, ULONG ulOrdinal, ULONG ulFSAInfoLevel,
                        PFSQBUFFER2 pfsqb, PULONG pcbBuffLength);
APIRET DosQueryFSInfo(ULONG disknum, ULONG infolevel, PVOID pBuf, ULONG cbBuf);

// Device control categories and functions the program asks for.
#define IOCTL_DISK 0x08
#define DSK_BLOCKREMOVABLE 0x20
#define DSK_GETDEVICEPARAMS 0x63
#define IOCTL_CDROMDISK 0x80
#define CDROMDISK_DEVICESTATUS 0x60
#define IOCTL_CDROMDISK2 0x82
#define CDROMDISK2_DRIVELETTERS 0x60

// Device attribute bits of the disk parameter answer (word at offset 34).
#define DEVATTR_NONREMOVABLE 0x0001
#define DEVATTR_CHANGELINE 0x0002
#define DEVATTR_PARTITIONALREMOVABLE 0x0008

// CD-ROM device status bits.
#define CDSTATUS_DOOR_OPEN 0x0001
#define CDSTATUS_NO_DISC 0x0800

APIRET DosDevIOCtl(HFILE hDevice, ULONG category, ULONG function, PVOID pParams, ULONG cbParmLenMax,
                   PULONG pcbParmLen, PVOID pData, ULONG cbDataLenMax, PULONG pcbDataLen);

#define DEVINFO_PRINTER 0
#define DEVINFO_RS232 1
#define DEVINFO_FLOPPY 2
#define DEVINFO_COPROCESSOR 3
#define DEVINFO_SUBMODEL 4
#define DEVINFO_MODEL 5
#define DEVINFO_ADAPTER 6

APIRET DosDevConfig(PVOID pdevinfo, ULONG item);

// ---------------------------------------------------------------------------
// System values, environment, time, sound

#define QSV_MAX_PATH_LENGTH 1
#define QSV_MAX_TEXT_SESSIONS 2
#define QSV_MAX_PM_SESSIONS 3
#define QSV_MAX_VDM_SESSIONS 4
#define QSV_BOOT_DRIVE 5
#define QSV_DYN_PRI_VARIATION 6
#define QSV_MAX_WAIT 7
#define QSV_MIN_SLICE 8
#define QSV_MAX_SLICE 9
#define QSV_PAGE_SIZE 10
#define QSV_VERSION_MAJOR 11
#define QSV_VERSION_MINOR 12
#define QSV_VERSION_REVISION 13
#define QSV_MS_COUNT 14
#define QSV_TIME_LOW 15
#define QSV_TIME_HIGH 16
#define QSV_TOTPHYSMEM 17
#define QSV_TOTRESMEM 18
#define QSV_TOTAVAILMEM 19
#define QSV_MAXPRMEM 20
#define QSV_MAXSHMEM 21
#define QSV_TIMER_INTERVAL 22
#define QSV_MAX_COMP_LENGTH 23
#define QSV_FOREGROUND_FS_SESSION 24
#define QSV_FOREGROUND_PROCESS 25
#define QSV_NUMPROCESSORS 26
#define QSV_MAX 31

APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf);
APIRET DosScanEnv(PCSZ pszName, PCSZ* ppszValue);

// Thread and process information blocks. pib_pchenv is the environment as
// the program sees it: "NAME=value" strings, each ended by a NUL, the block
// ended by an empty string; pib_pchcmd is the program path and the command
// tail, each ended by a NUL.
typedef struct _TIB2 {
  ULONG tib2_ultid;
  ULONG tib2_ulpri;
  ULONG tib2_version;
  USHORT tib2_usMCCount;
  USHORT tib2_fMCForceFlag;
} TIB2, *PTIB2;

typedef struct _TIB {
  PVOID tib_pexchain;
  PVOID tib_pstack;
  PVOID tib_pstacklimit;
  PTIB2 tib_ptib2;
  ULONG tib_version;
  ULONG tib_ordinal;
} TIB, *PTIB;

typedef struct _PIB {
  ULONG pib_ulpid;
  ULONG pib_ulppid;
  ULONG pib_hmte;
  PCHAR pib_pchcmd;
  PCHAR pib_pchenv;
  ULONG pib_flstatus;
  ULONG pib_ultype;
} PIB, *PPIB;

APIRET DosGetInfoBlocks(PTIB* pptib, PPIB* pppib);

#define SEARCH_PATH 0x0000
#define SEARCH_IGNORENETERRS 0x0001
#define SEARCH_CUR_DIRECTORY 0x0002
#define SEARCH_ENVIRONMENT 0x0004

APIRET DosSearchPath(ULONG flag, PCSZ pszPathOrName, PCSZ pszFilename, PBYTE pBuf, ULONG cbBuf);

typedef struct _DATETIME {
  UCHAR hours;
  UCHAR minutes;
  UCHAR seconds;
  UCHAR hundredths;
  UCHAR day;
  UCHAR month;
  USHORT year;
  SHORT timezone;
  UCHAR weekday;
} DATETIME, *PDATETIME;

APIRET DosGetDateTime(PDATETIME pdt);
APIRET DosSleep(ULONG msec);
APIRET DosBeep(ULONG frequency, ULONG duration);

// ---------------------------------------------------------------------------
// Threads

typedef void (*PTHREADSTART)(void*);

// Starts a thread running start(arg) with at least stack_size bytes of stack;
// the stack argument is ignored (the layer allocates it). Returns the thread
// id, or -1 when the thread could not be started.
int _beginthread(PTHREADSTART start, void* stack, unsigned stack_size, void* arg);

#define PRTYS_PROCESS 0
#define PRTYS_PROCESSTREE 1
#define PRTYS_THREAD 2

#define PRTYC_NOCHANGE 0
#define PRTYC_IDLETIME 1
#define PRTYC_REGULAR 2
#define PRTYC_TIMECRITICAL 3
#define PRTYC_FOREGROUNDSERVER 4

#define DCWW_WAIT 0
#define DCWW_NOWAIT 1

#define EXIT_THREAD 0
#define EXIT_PROCESS 1

APIRET DosKillThread(TID tid);
APIRET DosSuspendThread(TID tid);
APIRET DosResumeThread(TID tid);
APIRET DosSetPriority(ULONG scope, ULONG ulClass, LONG delta, ULONG PorTid);
APIRET DosWaitThread(PTID ptid, ULONG option);
void DosExit(ULONG action, ULONG result);

// ---------------------------------------------------------------------------
// Semaphores

#define DC_SEM_SHARED 0x01
#define SEM_INDEFINITE_WAIT ((ULONG)0xFFFFFFFF)
#define SEM_IMMEDIATE_RETURN ((ULONG)0)

APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL fState);
APIRET DosOpenEventSem(PCSZ pszName, PHEV phev);
APIRET DosCloseEventSem(HEV hev);
APIRET DosPostEventSem(HEV hev);
APIRET DosResetEventSem(HEV hev, PULONG pulPostCt);
APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout);
APIRET DosQueryEventSem(HEV hev, PULONG pulPostCt);

APIRET DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL fState);
APIRET DosOpenMutexSem(PCSZ pszName, PHMTX phmtx);
APIRET DosCloseMutexSem(HMTX hmtx);
APIRET DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout);
APIRET DosReleaseMutexSem(HMTX hmtx);
APIRET DosQueryMutexSem(HMTX hmtx, PPID ppid, PTID ptid, PULONG pulCount);

// ---------------------------------------------------------------------------
// Modules

typedef void (*PFN)(void);

APIRET DosLoadModule(PSZ pszName, ULONG cbName, PCSZ pszModname, PHMODULE phmod);
APIRET DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PFN* ppfn);
APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch);
APIRET DosQueryModuleHandle(PCSZ pszModname, PHMODULE phmod);
APIRET DosFreeModule(HMODULE hmod);

// ---------------------------------------------------------------------------
// Resources compiled into a module (or, for module handle 0, into the program)

#define RT_POINTER 1
#define RT_BITMAP 2
#define RT_MENU 3
#define RT_DIALOG 4
#define RT_STRING 5
#define RT_ACCELTABLE 8
#define RT_RCDATA 9
#define RT_MESSAGE 10
#define RT_HELPTABLE 18
#define RT_HELPSUBTABLE 19

// The resource's data stay valid until the module is freed; they are read-only.
// Errors: 6 for an unknown module handle, 87 for a null output pointer or a
// resource the module does not hold.
APIRET DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PPVOID ppb);
APIRET DosFreeResource(PVOID pb);
APIRET DosQueryResourceSize(HMODULE hmod, ULONG idType, ULONG idName, PULONG pulSize);

// ---------------------------------------------------------------------------
// Programs

#define EXEC_SYNC 0
#define EXEC_ASYNC 1
#define EXEC_ASYNCRESULT 2
#define EXEC_TRACE 3
#define EXEC_BACKGROUND 4

#define DCWA_PROCESS 0
#define DCWA_PROCESSTREE 1

#define DKP_PROCESSTREE 0
#define DKP_PROCESS 1

// How a program ended (codeTerminate).
#define TC_EXIT 0
#define TC_HARDERROR 1
#define TC_TRAP 2
#define TC_KILLPROCESS 3
#define TC_EXCEPTION 4

typedef struct _RESULTCODES {
  ULONG codeTerminate;  // TC_*; for EXEC_ASYNC the process id
  ULONG codeResult;     // the program's exit code
} RESULTCODES, *PRESULTCODES;

// The argument block is "program" NUL "command tail" NUL NUL; the environment
// block is a sequence of "NAME=value" NUL ending with an empty string.
APIRET DosExecPgm(PCHAR pObjname, LONG cbObjname, ULONG execFlag, PCSZ pArg, PCSZ pEnv,
                  PRESULTCODES pRes, PCSZ pName);
APIRET DosWaitChild(ULONG action, ULONG option, PRESULTCODES pres, PPID ppid, PID pid);
APIRET DosKillProcess(ULONG action, PID pid);

// ---------------------------------------------------------------------------
// Sessions: a program in a window of its own. A text-mode session runs in the
// desktop's terminal emulator; a PM session is started directly.

#define SSF_RELATED_INDEPENDENT 0
#define SSF_RELATED_CHILD 1
#define SSF_FGBG_FORE 0
#define SSF_FGBG_BACK 1
#define SSF_TRACEOPT_NONE 0
#define SSF_INHERTOPT_SHELL 0
#define SSF_INHERTOPT_PARENT 1
#define SSF_TYPE_DEFAULT 0
#define SSF_TYPE_FULLSCREEN 1
#define SSF_TYPE_WINDOWABLEVIO 2
#define SSF_TYPE_PM 3
#define SSF_CONTROL_VISIBLE 0x0000
#define SSF_CONTROL_INVISIBLE 0x0001
#define SSF_CONTROL_MAXIMIZE 0x0002
#define SSF_CONTROL_MINIMIZE 0x0004
#define SSF_CONTROL_NOAUTOCLOSE 0x0008
#define SSF_CONTROL_SETPOS 0x8000

// The terminal could not be started, or it ended at once with a failure.
#define ERROR_SMG_START_FAILED 466

// Length is not checked: the record's layout is this header's. Position and
// size (pixels, origin bottom left) apply only with SSF_CONTROL_SETPOS.
typedef struct _STARTDATA {
  USHORT Length;
  USHORT Related;
  USHORT FgBg;
  USHORT TraceOpt;
  PSZ PgmTitle;
  PSZ PgmName;      // null: the command processor
  PBYTE PgmInputs;  // the command tail
  PBYTE TermQ;
  PBYTE Environment;  // "NAME=value" NUL ... NUL, added to the program's own
  USHORT InheritOpt;
  USHORT SessionType;
  PSZ IconFile;
  ULONG PgmHandle;
  USHORT PgmControl;
  USHORT InitXPos;
  USHORT InitYPos;
  USHORT InitXSize;
  USHORT InitYSize;
  USHORT Reserved;
  PSZ ObjectBuffer;
  ULONG ObjectBuffLen;
} STARTDATA, *PSTARTDATA;

APIRET DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid);

#ifdef __cplusplus
}
#endif
