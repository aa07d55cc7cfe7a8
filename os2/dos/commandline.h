// The convention by which DosExecPgm hands a layer program its raw command
// tail (see commandline.cpp).
#pragma once

#include <string>
#include <string_view>

namespace os2dos {

inline constexpr const char* kCommandTailVariable = "DELVIX_COMMAND_TAIL";

// True when main's arguments carry a raw tail from DosExecPgm in argv[1].
bool HasRawTail(int argc, char** argv);

// One argument quoted so that SplitCommandTail gives it back unchanged.
std::string QuoteArgument(std::string_view arg);

}  // namespace os2dos
