// Directory listings of DosFindFirst/DosFindNext, shared with the calls that
// change directories.
#pragma once

#include <string_view>

namespace os2dos {

// Every call of the layer that adds, removes or renames directory entries
// reports it here, so that a cached listing of this process is never served
// after such a change.
void NoteNamespaceChange();

// OS/2 wildcard match of a file name: "*" any run of characters, "?" one
// character, case-blind (UTF-8 aware); a mask ending in ".*" also matches a
// name without extension, so "*.*" matches every name.
bool MatchMask(std::string_view mask, std::string_view name);

// True when the last component of a path holds "*" or "?": such a name can
// be listed and opened, but the layer creates none (ERROR_INVALID_NAME).
bool LastComponentHasWildcards(std::string_view path);

}  // namespace os2dos
