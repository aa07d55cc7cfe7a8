// Finding a file by name in a host directory the way OS/2 names work: the
// name is compared with the directory's entries without regard to case.
#pragma once

#include <string>
#include <string_view>

namespace os2dos {

// Host path of the regular file in hostDir whose name equals name without
// regard to case (an exact match wins); empty when there is none. With
// executable set, only files the process may execute count.
std::string FindFileCaseBlind(const std::string& hostDir, std::string_view name,
                              bool executable = false);

// True when the last component of an OS/2 or host name has an extension.
bool HasExtension(std::string_view name);

}  // namespace os2dos
