// Tokens of a resource script and the error every compiler stage reports.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace os2rc {

struct SourcePos {
  std::shared_ptr<const std::string> file;  // shared by every token of one file
  int line = 0;
  std::string Describe() const {
    return (file ? *file : std::string("<input>")) + ":" + std::to_string(line);
  }
};

// A compile failure: "file:line: message" once formatted.
class CompileError : public std::runtime_error {
 public:
  CompileError(const SourcePos& pos, const std::string& message)
      : std::runtime_error(pos.Describe() + ": " + message), message_(message) {}
  explicit CompileError(const std::string& message)
      : std::runtime_error(message), message_(message) {}
  const std::string& message() const { return message_; }  // without the position

 private:
  std::string message_;
};

enum class TokenKind { Ident, Number, String, Punct, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;     // identifier, punctuation, or the decoded bytes of a string
  uint64_t number = 0;  // value of a number literal
  bool isLong = false;  // number literal with an L suffix (32-bit in data lists)
  SourcePos pos;

  bool Is(TokenKind k, const char* t) const { return kind == k && text == t; }
  bool IsPunct(const char* t) const { return Is(TokenKind::Punct, t); }
  bool IsIdent(const char* t) const { return Is(TokenKind::Ident, t); }
};

// Splits one logical line into tokens. Comments are already removed.
// Throws CompileError for a malformed literal or a stray character.
void TokenizeLine(const std::string& line, const SourcePos& pos, std::vector<Token>& out);

}  // namespace os2rc
