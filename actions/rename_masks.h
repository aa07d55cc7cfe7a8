// The rename patterns of the action dialog: a wildcard pattern applied to
// the old name, then a remove mask and an insert mask by columns.
#pragma once

#include <os2.h>

// Marks a fixed column of a mask (the directory part of the path).
constexpr CHAR kMaskFixed = static_cast<CHAR>(0xFE);
// Text limit of a mask, terminator excluded.
constexpr ULONG kMaskLength = 259;

// out (cbOut bytes) := directory, then the pattern from the directory's
// length on applied to name: "?" copies one name character, "*" (and the
// run of "*" and "?" after it) copies up to the next pattern character, any
// other character is taken from the pattern and uses up one name character.
// FALSE when the result does not fit (out is then empty).
BOOL DoWildCards(PSZ out, ULONG cbOut, PCSZ directory, PCSZ name, PCSZ pattern);
// Drops each character of text whose column in the mask holds "-".
void DoRemoveColumns(PSZ text, PCSZ mask);
// Builds the text column by column from the mask: a blank or a fixed column
// takes the next character of the text, anything else is inserted. FALSE
// when the result does not fit cbText (text is then unchanged).
BOOL DoInsertColumns(PSZ text, ULONG cbText, PCSZ mask);
// A fresh mask: one fixed column per character of the directory part, then
// blanks up to kMaskLength characters.
void FillMask(PSZ mask, ULONG cbMask, ULONG fixedColumns);
