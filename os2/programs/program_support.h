// What the layer's programs share: reading their command tail and turning the
// OS/2 paths in it into host paths.
#pragma once

#include <os2layer.h>

#include <string>
#include <string_view>
#include <vector>

namespace programs {

// The command tail the program was started with, and its arguments read by
// the command processor's word rules (double quotes, "" for a quote).
std::string TailText(int argc, char** argv);
std::vector<std::string> TailArguments(int argc, char** argv);

// A tail that names one path: the single argument when the tail is one word
// (quoted or not), else the whole tail without its outer blanks, so that an
// unquoted path with blanks still arrives whole.
std::string TailAsOnePath(int argc, char** argv);

// True for "X:", "X:\..." and "X:/..." where X is a drive of the table.
bool IsDrivePath(std::string_view text);

// Host path of an OS/2 path for a file that may not exist yet: directories on
// the way that do not exist are kept as written (the program creates them).
APIRET HostPathForOutput(std::string_view os2path, std::string& host);

// Host path of an existing file or directory.
APIRET HostPathExisting(std::string_view os2path, std::string& host);

// An argument for a host program: a drive path becomes its host path; a
// relative OS/2 path keeps its place but gets '/' separators when asked.
std::string HostArgument(std::string_view arg, bool relativeSlashes);

// Writes "PROGRAM: message" to standard error, unless quiet.
void Complain(std::string_view program, std::string_view message);
// Quiet: Complain writes nothing (a program's code running inside another
// process, whose standard error is not its own).
void SetQuiet(bool quiet);

}  // namespace programs
