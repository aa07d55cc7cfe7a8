// Extended attributes of the layer: an OS/2 EA NAME is the host extended
// attribute user.NAME, its value bytes stored exactly as the program gives
// them. user.DOSATTRIB belongs to the attribute bits and is not an EA.
#pragma once

#include <os2.h>

#include <string>
#include <vector>

namespace os2dos {

// Where EAs are read or written: an open descriptor when fd >= 0, else a
// host path (a final symbolic link is followed, like listings do).
struct EaTarget {
  int fd = -1;
  std::string host;
};

struct Ea {
  std::string name;   // without "user."
  std::string value;  // value bytes as stored
};

// Bytes an FEA2 record of this name and value takes in a list, aligned so
// that the next record starts on a 4-byte boundary.
ULONG Fea2RecordSize(size_t nameLength, size_t valueLength);
// Bytes a DENA2 record (no value) of this name takes, aligned likewise.
ULONG Dena2RecordSize(size_t nameLength);

// The entry's EA names in host order. A file system without user xattrs has
// none. Names an FEA2 record cannot carry (longer than 255 bytes) are left out.
APIRET ListEaNames(const EaTarget& target, std::vector<std::string>& names);
// Names with value sizes only (values are not read).
APIRET ListEaSizes(const EaTarget& target, std::vector<Ea>& eas);
// One EA's value; found is false when the entry has no such EA.
APIRET ReadEa(const EaTarget& target, const std::string& name, std::string& value, bool& found);

// Size of the FEA2LIST that holds all EAs of the entry (4 when it has none):
// the cbList of the information levels 2 and 12.
ULONG Fea2ListSize(const EaTarget& target);

// Writes every record of an FEA2LIST; a record without value removes that EA.
// On failure *oError (when given) is the offset of the offending record.
// A file system without user xattrs answers ERROR_EAS_NOT_SUPPORTED.
APIRET WriteFea2List(const EaTarget& target, const FEA2LIST* list, ULONG* oError);

// Level 3: fills eaop->fpFEA2List (its cbList on entry is the buffer size)
// with the EAs named in eaop->fpGEA2List; a missing EA gets an empty value.
APIRET QueryEasFromList(const EaTarget& target, EAOP2* eaop);

// Copies every user xattr (user.DOSATTRIB included) from one descriptor to
// another. eaMissed is set when an EA could not be written to the target.
APIRET CopyAllXattrs(int from, int to, bool& eaMissed);

}  // namespace os2dos
