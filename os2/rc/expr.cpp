/*
 * Evaluates constant expressions straight from the tokens, without building a tree. Binary climbs
 * through the operators by precedence and gets its operands from Unary, which calls back into
 * Binary for parentheses. A name goes to Defines::Number, which runs a fresh evaluation over the
 * tokens of the define, so a define is worked out at each use and may refer to one set later.
 * Number and Text share the evaluating_ set, which holds the names in progress and stops circular
 * defines.
 */
#include "expr.h"

namespace os2rc {
namespace {

struct Op {
  const char* text;
  int prec;
};
// Binary operators by precedence, loosest first, as in C.
constexpr Op kOps[] = {{"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4},  {"&", 5},  {"==", 6},
                       {"!=", 6}, {"<", 7},  {">", 7}, {"<=", 7}, {">=", 7}, {"<<", 8},
                       {">>", 8}, {"+", 9},  {"-", 9}, {"*", 10}, {"/", 10}, {"%", 10}};

// 0 means "not a binary operator" and ends the loop in Binary, so real precedences must start at
// 1.
int Precedence(const Token& t) {
  if (t.kind != TokenKind::Punct) return 0;
  for (const Op& op : kOps)
    if (t.text == op.text) return op.prec;
  return 0;
}

// Reads one expression and leaves the cursor on the first token that does not belong to it;
// callers decide whether leftovers are an error.
class Evaluator {
 public:
  Evaluator(TokenStream& in, const Defines& defines, bool preprocessor)
      : in_(in), defines_(defines), preprocessor_(preprocessor) {}

  // The right side is read with prec + 1, which makes equal operators group to the left. In 10 - 4
  // - 3 the right side stops at the second minus, giving 6 and then 3. In 2 + 3 * 4 it takes the
  // tighter 3 * 4 first, giving 14.
  Value Binary(int minPrec) {
    Value left = Unary();
    while (true) {
      const Token& op = in_.Peek();
      int prec = Precedence(op);
      if (prec == 0 || prec < minPrec) return left;
      std::string text = op.text;
      SourcePos pos = op.pos;
      in_.Next();
      Value right = Binary(prec + 1);
      left = Apply(text, left, right, pos);
    }
  }

 private:
  // Wrapping 64-bit arithmetic: flag words are 32 bits, so nothing a script
  // means overflows, and a script that does gets a value, not undefined behaviour.
  Value Apply(const std::string& op, Value a, Value b, const SourcePos& pos) {
    Value r;
    r.isLong = a.isLong || b.isLong;
    int64_t x = a.v, y = b.v;
    uint64_t ux = uint64_t(x), uy = uint64_t(y);
    // Both checks must precede the arithmetic, as C++ leaves division by zero and a shift of a
    // 64-bit value by 64 or more undefined.
    if ((op == "/" || op == "%") && y == 0) throw CompileError(pos, "division by zero");
    if ((op == "<<" || op == ">>") && (y < 0 || y > 63)) throw CompileError(pos, "bad shift");
    if (op == "||")
      r.v = x || y;
    else if (op == "&&")
      r.v = x && y;
    else if (op == "|")
      r.v = x | y;
    else if (op == "^")
      r.v = x ^ y;
    else if (op == "&")
      r.v = x & y;
    else if (op == "==")
      r.v = x == y;
    else if (op == "!=")
      r.v = x != y;
    else if (op == "<")
      r.v = x < y;
    else if (op == ">")
      r.v = x > y;
    else if (op == "<=")
      r.v = x <= y;
    else if (op == ">=")
      r.v = x >= y;
    else if (op == "<<")
      r.v = int64_t(ux << y);
    else if (op == ">>")
      r.v = x >> y;
    else if (op == "+")
      r.v = int64_t(ux + uy);
    else if (op == "-")
      r.v = int64_t(ux - uy);
    else if (op == "*")
      r.v = int64_t(ux * uy);
    else if (op == "/")
      r.v = y == -1 ? int64_t(0 - ux) : x / y;  // INT64_MIN / -1 wraps
    else
      r.v = y == -1 ? 0 : x % y;
    return r;
  }

  // Looks ahead without consuming; the caller has already seen "(" at position 0. With no define
  // ULONG, "(ULONG)5" is a cast, but if FLAG is a define, "(FLAG)-1" is a subtraction.
  bool IsCast() const {
    // "(NAME)" followed by something that starts a value, with NAME no define.
    const Token& name = in_.Peek(1);
    if (name.kind != TokenKind::Ident || !in_.Peek(2).IsPunct(")")) return false;
    if (defines_.Find(name.text) != nullptr) return false;
    const Token& after = in_.Peek(3);
    return after.kind == TokenKind::Number || after.kind == TokenKind::Ident ||
           after.IsPunct("(") || after.IsPunct("-") || after.IsPunct("~");
  }

  Value Unary() {
    const Token& t = in_.Peek();
    // Counts the Unary calls now active; the destructor lowers the count on each way out,
    // including a throw. The limit keeps long runs of parentheses or signs from exhausting the
    // stack.
    struct Depth {
      int& d;
      explicit Depth(int& depth) : d(++depth) {}
      ~Depth() { --d; }
    } depth(depth_);
    if (depth_ > kMaxNesting) throw CompileError(t.pos, "expression nested too deeply");
    // The operator applies to the next operand only, so -2 + 3 is 1. ~1 gives 4294967294 and not
    // -2, which leaves the upper 32 bits clear.
    if (t.IsPunct("-") || t.IsPunct("~") || t.IsPunct("!") || t.IsPunct("+")) {
      std::string op = t.text;
      in_.Next();
      Value v = Unary();
      if (op == "-")
        v.v = -v.v;
      else if (op == "~")
        v.v = int64_t(~uint32_t(v.v));  // flags are 32-bit words
      else if (op == "!")
        v.v = !v.v;
      return v;
    }
    if (t.IsPunct("(")) {
      if (IsCast()) {
        // Skips "(", the type name and ")". The cast binds to the next operand alone and does not
        // change its value.
        in_.Next();
        in_.Next();
        in_.Next();
        return Unary();
      }
      in_.Next();
      Value v = Binary(1);
      in_.ExpectPunct(")");
      return v;
    }
    if (t.kind == TokenKind::Number) {
      in_.Next();
      return Value{int64_t(t.number), t.isLong};
    }
    if (t.kind == TokenKind::Ident) {
      SourcePos pos = t.pos;
      std::string name = t.text;
      in_.Next();
      // Handled before any lookup because the name is only tested, not evaluated: a define with an
      // empty value still counts as 1.
      if (preprocessor_ && name == "defined") {
        bool paren = in_.TakePunct("(");
        const Token& n = in_.Next();
        if (n.kind != TokenKind::Ident) throw CompileError(n.pos, "defined needs a name");
        if (paren) in_.ExpectPunct(")");
        return Value{defines_.Find(n.text) != nullptr ? 1 : 0, false};
      }
      // Only names missing from the table become 0; a name defined without a value still reaches
      // Number and is an error there.
      if (preprocessor_ && defines_.Find(name) == nullptr) return Value{};
      Value v;
      v.v = defines_.Number(name, pos, &v.isLong);
      return v;
    }
    if (t.kind == TokenKind::End) throw CompileError(t.pos, "expression expected at end of input");
    if (t.kind == TokenKind::String)
      throw CompileError(t.pos, "number expected, found string \"" + t.text + "\"");
    throw CompileError(t.pos, "number expected, found '" + t.text + "'");
  }

  static constexpr int kMaxNesting = 200;
  TokenStream& in_;
  const Defines& defines_;
  bool preprocessor_;
  int depth_ = 0;
};

}  // namespace

void TokenStream::ExpectPunct(const char* p) {
  const Token& t = Peek();
  if (!t.IsPunct(p)) {
    std::string found = t.kind == TokenKind::End ? "end of input" : "'" + t.text + "'";
    throw CompileError(t.pos, std::string("'") + p + "' expected, found " + found);
  }
  Next();
}

int64_t Defines::Number(const std::string& name, const SourcePos& use, bool* isLong) const {
  const Define* d = Find(name);
  if (d == nullptr) throw CompileError(use, "undefined name '" + name + "'");
  if (d->value.empty()) throw CompileError(use, "'" + name + "' is defined without a value");
  if (!evaluating_.insert(name).second) throw CompileError(use, "'" + name + "' refers to itself");
  // Takes the name out again on every exit. If a throw left it in the set, a later use would be
  // reported as referring to itself.
  struct Done {
    std::set<std::string>& s;
    const std::string& n;
    ~Done() { s.erase(n); }
  } done{evaluating_, name};
  TokenStream in(d->value);
  Value v;
  // Rethrown at the place of use, with the define's own position in the message. Through a chain
  // of defines, each level adds its "in" part.
  try {
    v = Evaluate(in, *this);
  } catch (const CompileError& e) {
    throw CompileError(use,
                       "in '" + name + "' (defined at " + d->pos.Describe() + "): " + e.message());
  }
  // Evaluation stops at the first token that cannot continue the expression, so a value such as "1
  // 2" ends up here.
  if (!in.AtEnd())
    throw CompileError(use,
                       "'" + name + "' (defined at " + d->pos.Describe() + ") is not a number");
  if (isLong) *isLong = v.isLong;
  return v.v;
}

bool Defines::Text(const std::string& name, std::string& text) const {
  const Define* d = Find(name);
  // An unknown or circular name is simply not a text, so this returns false where Number throws.
  // The caller's string is written only on success.
  if (d == nullptr || !evaluating_.insert(name).second) return false;
  // A copy, since the peeling below erases tokens.
  std::vector<Token> t = d->value;
  bool ok = false;
  // Peel "(" ... ")" pairs and "(TYPE)" casts until a string remains.
  while (!t.empty()) {
    if (t.size() >= 3 && t[0].IsPunct("(") && t[1].kind == TokenKind::Ident && t[2].IsPunct(")") &&
        Find(t[1].text) == nullptr) {
      t.erase(t.begin(), t.begin() + 3);
    } else if (t.size() >= 2 && t.front().IsPunct("(") && t.back().IsPunct(")")) {
      t.erase(t.begin());
      t.pop_back();
    } else {
      break;
    }
  }
  if (!t.empty()) {
    ok = true;
    std::string joined;
    // Adjacent literals are joined as in C: "ab" "cd" gives abcd. One token of another kind rules
    // the whole value out.
    for (const Token& tok : t) {
      if (tok.kind != TokenKind::String) ok = false;
      joined += tok.text;
    }
    // A define that is just another name is followed to that define, while this name stays in the
    // set to stop a loop.
    if (!ok && t.size() == 1 && t[0].kind == TokenKind::Ident) ok = Text(t[0].text, joined);
    if (ok) text = joined;
  }
  evaluating_.erase(name);
  return ok;
}

Value Evaluate(TokenStream& in, const Defines& defines, bool preprocessor) {
  return Evaluator(in, defines, preprocessor).Binary(1);
}

Value EvaluateFlagTerm(TokenStream& in, const Defines& defines) {
  // Level 4 leaves out "|", "&&" and "||": from A ^ B | C it reads A ^ B and stops at the "|".
  return Evaluator(in, defines, false).Binary(4);  // binds tighter than '|'
}

}  // namespace os2rc
