#include "search/zipcommand.h"

#include <new>

std::string CmdQuote(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  quoted += '"';
  return quoted;
}

APIRET RunCmd(const std::string& tail, ULONG execFlag, PRESULTCODES res) {
  static const char kProgram[] = "cmd.exe";
  std::string block;
  try {
    block = kProgram;
    block += '\0';
    block += " /C ";
    block += tail;
    block += '\0';
    block += '\0';
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  CHAR failing[CCHMAXPATH] = "";
  return DosExecPgm(failing, sizeof failing, execFlag, block.c_str(), nullptr, res, kProgram);
}
