// The file in which EAUTIL keeps a file's extended attributes between a split
// and a join. Binary-safe, little-endian:
//
//   "DVXEA\x1a" 0x01 0x00     magic and format version 1
//   u32 count
//   count times: u32 name length, name bytes, u32 value length, value bytes
//
// Names are the OS/2 names (the host attribute "user.NAME" without "user.").
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace eafile {

using Attribute = std::pair<std::string, std::string>;  // name, value

// The extended attributes of a host file (the user namespace, without the
// layer's own DOS attribute record). False with a message on a host error.
bool ReadAttributes(const std::string& hostPath, std::vector<Attribute>& out, std::string& error);

// Sets every attribute on a host file. With overwrite false, a name the file
// already carries is refused before anything changes.
bool WriteAttributes(const std::string& hostPath, const std::vector<Attribute>& attributes,
                     bool overwrite, std::string& error);

// Removes the given attributes from a host file.
bool RemoveAttributes(const std::string& hostPath, const std::vector<Attribute>& attributes,
                      std::string& error);

std::string Encode(const std::vector<Attribute>& attributes);
bool Decode(const std::string& data, std::vector<Attribute>& out, std::string& error);

// Writes a whole file through a temporary name, so that a failed write never
// leaves half a file in place.
bool SaveFile(const std::string& hostPath, const std::string& data, std::string& error);
bool LoadFile(const std::string& hostPath, std::string& data, std::string& error);

}  // namespace eafile
