// Extraction of single archive members into the temporary directory, and the
// names of the per-archive directories and listing files: "Tmp" and the 32
// upper-case hexadecimal digits of the MD5 digest of the archive's full path.
#pragma once

#include <os2.h>

#define TMPDIRNAME_SIZE 36  // "Tmp", 32 digits and the terminator

// Replaces the text (an archive's full path) by its directory name. The
// buffer must hold TMPDIRNAME_SIZE bytes.
void CreateTmpDirName(PSZ text);

// Extracts one member (its path inside the archive, "\" or "/" between
// directories) to NameTempDir\<directory name>\, keeping its sub-path. The
// directory name is written to dirName (TMPDIRNAME_SIZE bytes). unzip's result
// is not looked at (a member that did not come out fails its open later);
// returns the code of starting the command processor, 0 when it ran.
APIRET ExtractZipFile(PCSZ archivePath, PCSZ memberPath, PSZ dirName);

// ExtractZipFile for the search threads: a cancel ends unzip at once
// (FALSE). Otherwise TRUE with unzip's result in *unzipCode, or the code of
// starting the command processor in *startRc (then *unzipCode is 0).
BOOL ExtractZipMember(PCSZ archivePath, PCSZ memberPath, PSZ dirName, APIRET* startRc,
                      ULONG* unzipCode);

// The OS/2 path of an extracted member: NameTempDir\dirName\ and the member
// path without the parts that could lead elsewhere (empty, "." and ".."
// components and a drive or root prefix), the parts joined with "\". This is
// where unzip.exe puts the member, and never outside the extraction
// directory. FALSE when nothing of the member path is left or the path would
// not fit out (CCHMAXPATH bytes).
BOOL ExtractedMemberPath(PCSZ dirName, PCSZ memberPath, PSZ out);

// Replaces every occurrence of one character by another, in place.
void strchrrep(PSZ text, CHAR oldChar, CHAR newChar);
