// Numbers of the language texts and dialogs the file actions use.
#pragma once

#include <os2.h>

constexpr ULONG kMsgExecuteFailed = 1010;   // "%s = %i" with the result code
constexpr ULONG kMsgDeleteFailed = 1045;    // format: path, error text
constexpr ULONG kMsgReadInfoFailed = 1049;  // time stamp: reading
constexpr ULONG kMsgNoDestination = 1051;
constexpr ULONG kMsgCreateDirQuestion = 1052;  // format: absolute path
constexpr ULONG kMsgCreateDirFailed = 1053;
constexpr ULONG kMsgWriteInfoFailed = 1057;  // time stamp: writing
constexpr ULONG kMsgDriveNotReady = 1067;    // format: "X:"
constexpr ULONG kMsgOperationError = 1069;
constexpr ULONG kMsgReadOnlyNotRemoved = 1081;
constexpr ULONG kMsgSameAsSource = 1101;
constexpr ULONG kMsgCopyStepFirst = 1250;  // + step code
constexpr ULONG kMsgTrashRefused = 1270;   // format: path; delete for good?
constexpr ULONG kMsgPathTooLong = 1271;    // the row is left alone
constexpr ULONG kMsgMemberNotHere = 1272;  // archive members are not moved or deleted here
