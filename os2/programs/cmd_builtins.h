// The command processor's built-in commands.
#pragma once

#include <string_view>

#include "cmd_session.h"
#include "cmd_syntax.h"

namespace cmd {

using Builtin = int (*)(Session& session, const cmdsyntax::SimpleCommand& command);

// The built-in of that name (any case), or nullptr. "X:" is the drive switch.
Builtin FindBuiltin(std::string_view name);

// Splits names glued to their first argument as cmd allows them ("cd..",
// "cd\dir", "echo.", "echo:") into name and argument.
void UnglueCommandName(cmdsyntax::SimpleCommand& command);

// File built-ins (cmd_files.cpp).
int Copy(Session& session, const cmdsyntax::SimpleCommand& command);
int Delete(Session& session, const cmdsyntax::SimpleCommand& command);
int Rename(Session& session, const cmdsyntax::SimpleCommand& command);
int MakeDir(Session& session, const cmdsyntax::SimpleCommand& command);
int RemoveDir(Session& session, const cmdsyntax::SimpleCommand& command);
int Type(Session& session, const cmdsyntax::SimpleCommand& command);
int Dir(Session& session, const cmdsyntax::SimpleCommand& command);

// The text of an OS/2 return code for messages ("SYS0002: The system cannot
// find the file specified.").
std::string ErrorText(unsigned long rc);

}  // namespace cmd
