/*
 * Splits one logical line into tokens and appends them to the caller's list. TokenizeLine picks
 * the kind from the first character and leaves quoted text to ReadQuoted, which decodes it and
 * moves the shared index past the closing quote. Comments must have been removed before. Malformed
 * input is thrown as a CompileError carrying the line's position.
 */
#include <cctype>

#include "tokens.h"

namespace os2rc {
namespace {

// The cast matters for bytes of 0x80 and above: a negative char must not be passed to the cctype
// functions.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted literal starting at line[i] (the quote). Both C escapes and
// the script convention of a doubled quote ("") stand for a quote character.
std::string ReadQuoted(const std::string& line, size_t& i, const SourcePos& pos) {
  char quote = line[i++];
  std::string text;
  while (true) {
    if (i >= line.size()) throw CompileError(pos, "unterminated string");
    char c = line[i++];
    if (c == quote) {
      // Doubling works for the double quote only: "a""b" reads as a"b, while '' is an empty
      // literal.
      if (quote == '"' && i < line.size() && line[i] == '"') {
        text += '"';
        ++i;
        continue;
      }
      return text;
    }
    if (c != '\\') {
      text += c;
      continue;
    }
    if (i >= line.size()) throw CompileError(pos, "unterminated string");
    char e = line[i++];
    switch (e) {
      case 'n':
        text += '\n';
        break;
      case 'r':
        text += '\r';
        break;
      case 't':
        text += '\t';
        break;
      case 'a':
        text += '\a';
        break;
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7': {
        int v = e - '0';
        // Takes up to two more digits after the first. For \101 the value runs 1, 8, 65, which is
        // 'A'; \400 would be 256 and is refused.
        for (int k = 0; k < 2 && i < line.size() && line[i] >= '0' && line[i] <= '7'; ++k)
          v = v * 8 + (line[i++] - '0');
        if (v > 255) throw CompileError(pos, "octal escape out of range");
        text += static_cast<char>(v);
        break;
      }
      case 'x': {
        int v = 0, digits = 0;
        // At most two digits belong to the escape, so \x41B is 'A' followed by a plain B.
        while (digits < 2 && i < line.size() && HexDigit(line[i]) >= 0) {
          v = v * 16 + HexDigit(line[i++]);
          ++digits;
        }
        if (digits == 0) throw CompileError(pos, "\\x needs hex digits");
        text += static_cast<char>(v);
        break;
      }
      default:
        text += e;
        break;  // \\ \" \' and any other character stand for themselves
    }
  }
}

}  // namespace

void TokenizeLine(const std::string& line, const SourcePos& pos, std::vector<Token>& out) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    Token t;
    t.pos = pos;
    if (IsIdentStart(c)) {
      size_t start = i;
      while (i < line.size() && IsIdentChar(line[i])) ++i;
      t.kind = TokenKind::Ident;
      t.text = line.substr(start, i - start);
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t start = i;
      uint64_t v = 0;
      if (c == '0' && i + 1 < line.size() && (line[i + 1] == 'x' || line[i + 1] == 'X')) {
        i += 2;
        if (i >= line.size() || HexDigit(line[i]) < 0) throw CompileError(pos, "bad hex number");
        while (i < line.size() && HexDigit(line[i]) >= 0) {
          v = v * 16 + HexDigit(line[i++]);
          // Testing after each digit keeps v below 2^36, so the 64-bit value cannot wrap on a long
          // number.
          if (v > 0xFFFFFFFFull) throw CompileError(pos, "number out of range");
        }
      } else {
        // A leading zero does not mean octal here: 010 is ten.
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
          v = v * 10 + (line[i++] - '0');
          if (v > 0xFFFFFFFFull) throw CompileError(pos, "number out of range");
        }
      }
      while (i < line.size() &&
             (line[i] == 'L' || line[i] == 'l' || line[i] == 'U' || line[i] == 'u')) {
        // U is accepted and has no effect; L marks the number as long, which makes DataList write
        // four bytes instead of two.
        if (line[i] == 'L' || line[i] == 'l') t.isLong = true;
        ++i;
      }
      // A number must not run into a name: 12ab is refused with the message naming 12a.
      if (i < line.size() && IsIdentChar(line[i]))
        throw CompileError(pos, "bad number '" + line.substr(start, i + 1 - start) + "'");
      t.kind = TokenKind::Number;
      t.number = v;
      t.text = line.substr(start, i - start);
    } else if (c == '"') {
      t.kind = TokenKind::String;
      t.text = ReadQuoted(line, i, pos);
    } else if (c == '\'') {
      std::string chars = ReadQuoted(line, i, pos);
      // Bytes are counted, not characters, so a non-ASCII character in UTF-8 is refused.
      if (chars.size() != 1) throw CompileError(pos, "a character literal holds one byte");
      t.kind = TokenKind::Number;
      t.number = static_cast<unsigned char>(chars[0]);
      t.text = "'" + chars + "'";
    } else {
      static const char* const kTwo[] = {"<<", ">>", "<=", ">=", "==", "!=", "&&", "||"};
      t.kind = TokenKind::Punct;
      // Two-character operators are tried first; otherwise "<<" would come out as two "<" tokens.
      for (const char* two : kTwo) {
        if (line.compare(i, 2, two) == 0) t.text = two;
      }
      if (t.text.empty()) {
        if (std::string_view(",()|&^~!+-*/%<>{}").find(c) == std::string_view::npos)
          throw CompileError(pos, std::string("unexpected character '") + c + "'");
        t.text = std::string(1, c);
      }
      // The text of a punctuation token is its exact spelling, so its length is the distance to
      // advance.
      i += t.text.size();
    }
    out.push_back(std::move(t));
  }
}

}  // namespace os2rc
