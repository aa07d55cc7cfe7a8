// #define table and the evaluation of constant expressions over it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tokens.h"

namespace os2rc {

struct Define {
  std::vector<Token> value;  // tokens after the name; evaluated when used
  SourcePos pos;
};

class Defines {
 public:
  void Set(const std::string& name, Define d) { table_[name] = std::move(d); }
  void Remove(const std::string& name) { table_.erase(name); }
  const Define* Find(const std::string& name) const {
    auto it = table_.find(name);
    return it == table_.end() ? nullptr : &it->second;
  }

  // The number a define stands for; throws with the use's position when the
  // name is unknown or its value is not a constant expression.
  int64_t Number(const std::string& name, const SourcePos& use, bool* isLong = nullptr) const;

  // The text of a define whose value is a string literal (casts and
  // parentheses around it are allowed); false when it is not a string.
  bool Text(const std::string& name, std::string& text) const;

 private:
  std::map<std::string, Define> table_;
  mutable std::set<std::string> evaluating_;  // guards against self-referring defines
};

// A cursor over tokens; the end yields an End token placed at the last one.
class TokenStream {
 public:
  explicit TokenStream(const std::vector<Token>& tokens) : tokens_(tokens) {
    end_.pos = tokens.empty() ? SourcePos{} : tokens.back().pos;
  }
  const Token& Peek(size_t ahead = 0) const {
    return pos_ + ahead < tokens_.size() ? tokens_[pos_ + ahead] : end_;
  }
  const Token& Next() {
    const Token& t = Peek();
    if (pos_ < tokens_.size()) ++pos_;
    return t;
  }
  bool AtEnd() const { return pos_ >= tokens_.size(); }
  bool TakePunct(const char* p) {
    if (!Peek().IsPunct(p)) return false;
    Next();
    return true;
  }
  bool TakeIdent(const char* p) {
    if (!Peek().IsIdent(p)) return false;
    Next();
    return true;
  }
  void ExpectPunct(const char* p);

 private:
  const std::vector<Token>& tokens_;
  size_t pos_ = 0;
  Token end_;
};

struct Value {
  int64_t v = 0;
  bool isLong = false;  // an L-suffixed literal took part
};

// Evaluates one expression: numbers, names, unary - ~ ! and the binary
// operators of C from * down to ||, with parentheses and C-style casts
// "(TYPE)" in front of a value. In preprocessor mode "defined NAME" and
// "defined(NAME)" work and unknown names count as 0.
Value Evaluate(TokenStream& in, const Defines& defines, bool preprocessor = false);

// Evaluates an expression that stops before the first top-level '|'
// (used where '|' separates style flags that may carry NOT).
Value EvaluateFlagTerm(TokenStream& in, const Defines& defines);

}  // namespace os2rc
