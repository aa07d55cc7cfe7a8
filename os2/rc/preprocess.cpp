/*
 * Turns a script and the files it includes into one token list, filling the shared Defines and the
 * list of files read on the way. ProcessFile strips the comments from the whole file, joins
 * continued lines, then either carries out a directive or tokenizes the line. An #include calls it
 * again with the same output, so included tokens land where the directive stood. Files with a
 * header extension, and whatever they include, contribute directives alone. Names are not replaced
 * by their values here: they stay identifiers, to be looked up in Defines later.
 */
#include "preprocess.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace os2rc {
namespace {

constexpr int kMaxIncludeDepth = 32;

bool ReadWholeFile(const std::string& path, std::string& content) {
  // Binary mode keeps the bytes of bitmaps and pointers unchanged. It also keeps carriage returns
  // in scripts, which Trim and the line joining allow for.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool IsHeader(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  return ext == ".h" || ext == ".hpp" || ext == ".hh";
}

// Replaces comments by blanks, keeping newlines so that line numbers hold.
// Quotes are respected, so "//" inside a text stays.
std::string StripComments(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  char quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote != 0) {
      out += c;
      // An escaped character is copied together with its backslash, so \" does not end the
      // literal. A backslash before a newline is left alone, since ProcessFile treats it as a line
      // continuation.
      if (c == '\\' && i + 1 < s.size() && s[i + 1] != '\n') {
        out += s[++i];
      } else if (c == quote || c == '\n') {
        quote = 0;  // a newline ends an unterminated literal; the tokenizer reports it
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
      out += c;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
      if (i < s.size()) out += '\n';
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      i += 2;
      while (i < s.size() && !(s[i] == '*' && i + 1 < s.size() && s[i + 1] == '/')) {
        if (s[i] == '\n') out += '\n';
        ++i;
      }
      ++i;
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// State of one open #if. An #if inside a skipped branch is pushed as well, with parentActive
// false, so that its #else and #endif pair with it and none of its branches becomes active.
struct Conditional {
  bool parentActive;
  bool active;
  bool taken;  // some branch of this #if was taken
  bool sawElse;
  SourcePos pos;
};

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::string Preprocessor::Resolve(const std::string& name, const std::string& fromFile,
                                  const SourcePos& pos) {
  namespace fs = std::filesystem;
  std::vector<fs::path> candidates;
  if (fs::path(name).is_absolute()) {
    candidates.push_back(name);
  } else {
    // The directory of the naming file comes first, then the include directories in their given
    // order; the first regular file found wins. Quoted and angled names are searched alike.
    candidates.push_back(fs::path(fromFile).parent_path() / name);
    for (const std::string& dir : includeDirs_) candidates.push_back(fs::path(dir) / name);
  }
  std::error_code ec;
  for (const fs::path& p : candidates) {
    // The overload with an error code returns false for a path that cannot be examined, so the
    // search goes on instead of throwing.
    if (fs::is_regular_file(p, ec)) return p.lexically_normal().string();
  }
  throw CompileError(pos, "cannot find '" + name + "'");
}

std::vector<unsigned char> Preprocessor::ReadDataFile(const std::string& name,
                                                      const SourcePos& pos) {
  std::string path = Resolve(name, pos.file ? *pos.file : std::string(), pos);
  std::string content;
  if (!ReadWholeFile(path, content)) throw CompileError(pos, "cannot read '" + path + "'");
  files_.push_back(path);
  return std::vector<unsigned char>(content.begin(), content.end());
}

void Preprocessor::Run(const std::string& path, std::vector<Token>& tokens) {
  ProcessFile(path, !IsHeader(path), 0, tokens);
}

void Preprocessor::ProcessFile(const std::string& path, bool script, int depth,
                               std::vector<Token>& out) {
  std::string raw;
  if (!ReadWholeFile(path, raw)) throw CompileError(path + ": cannot read the file");
  files_.push_back(path);
  // Left in place, the mark would hide a '#' on the first line or be refused by the tokenizer.
  if (raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);  // UTF-8 byte order mark
  // The name is shared by the positions made from it, so it outlives this call along with the
  // tokens.
  auto file = std::make_shared<const std::string>(path);
  std::istringstream lines(StripComments(raw));
  // Local to the call, so an #if must be closed in the file that opened it.
  std::vector<Conditional> conds;
  std::string physical;
  int lineNo = 0;
  while (std::getline(lines, physical)) {
    ++lineNo;
    SourcePos pos{file, lineNo};
    std::string line = physical;
    // A backslash at the end joins the next line; the logical line keeps
    // the number of its first physical line.
    while (!line.empty() && (line.back() == '\\' || (line.back() == '\r' && line.size() > 1 &&
                                                     line[line.size() - 2] == '\\'))) {
      // Cuts from the final backslash on, which also drops a carriage return behind it.
      line.erase(line.find_last_of('\\'));
      if (!std::getline(lines, physical)) break;
      ++lineNo;
      line += physical;
    }
    bool active = conds.empty() || conds.back().active;
    std::string trimmed = Trim(line);
    if (!trimmed.empty() && trimmed[0] == '#') {
      std::vector<Token> toks;
      std::string body = Trim(trimmed.substr(1));
      size_t nameEnd = 0;
      while (nameEnd < body.size() && std::isalpha(static_cast<unsigned char>(body[nameEnd])))
        ++nameEnd;
      std::string directive = body.substr(0, nameEnd);
      std::string rest = body.substr(nameEnd);
      // Tokenizing waits until a directive asks for it, so text in a skipped branch may hold
      // characters the tokenizer refuses.
      auto tokensOfRest = [&]() {
        std::vector<Token> t;
        TokenizeLine(rest, pos, t);
        return t;
      };
      if (directive == "ifdef" || directive == "ifndef" || directive == "if") {
        bool value = false;
        if (active) {
          std::vector<Token> t = tokensOfRest();
          if (directive == "if") {
            TokenStream in(t);
            if (in.AtEnd()) throw CompileError(pos, "#if needs an expression");
            value = Evaluate(in, defines_, true).v != 0;
            if (!in.AtEnd()) throw CompileError(pos, "junk after #if expression");
          } else {
            if (t.empty() || t[0].kind != TokenKind::Ident)
              throw CompileError(pos, "#" + directive + " needs a name");
            // Compares "is defined" with "is #ifdef": an unknown name under #ifndef gives false ==
            // false, hence true.
            value = (defines_.Find(t[0].text) != nullptr) == (directive == "ifdef");
          }
        }
        conds.push_back({active, active && value, active && value, false, pos});
      } else if (directive == "elif") {
        if (conds.empty()) throw CompileError(pos, "#elif without #if");
        Conditional& c = conds.back();
        if (c.sawElse) throw CompileError(pos, "#elif after #else");
        bool value = false;
        // The expression is evaluated only while no earlier branch was taken. After "#if 1", an
        // "#elif 1" is therefore skipped, and so is the #else behind it.
        if (c.parentActive && !c.taken) {
          std::vector<Token> t = tokensOfRest();
          TokenStream in(t);
          value = Evaluate(in, defines_, true).v != 0;
        }
        c.active = c.parentActive && !c.taken && value;
        c.taken = c.taken || c.active;
      } else if (directive == "else") {
        if (conds.empty()) throw CompileError(pos, "#else without #if");
        Conditional& c = conds.back();
        if (c.sawElse) throw CompileError(pos, "second #else");
        c.sawElse = true;
        c.active = c.parentActive && !c.taken;
        c.taken = true;
      } else if (directive == "endif") {
        if (conds.empty()) throw CompileError(pos, "#endif without #if");
        conds.pop_back();
      } else if (!active) {
        // Skipped branch: other directives are not even read.
      } else if (directive == "define") {
        std::vector<Token> t;
        try {
          t = tokensOfRest();
        } catch (const CompileError&) {
          if (script) throw;
          // A C header may define things a script cannot spell; such a
          // define only fails when a script uses it.
          std::string name = Trim(rest).substr(0, Trim(rest).find_first_of(" \t("));
          if (name.empty()) continue;
          // The tokenizer never produces "?", so this value cannot be mistaken for a real one,
          // while the name still counts as defined for #ifdef.
          Token bad;
          bad.kind = TokenKind::Punct;
          bad.text = "?";
          bad.pos = pos;
          defines_.Set(name, Define{{bad}, pos});
          continue;
        }
        if (t.empty() || t[0].kind != TokenKind::Ident)
          throw CompileError(pos, "#define needs a name");
        // A function-like macro ("NAME(" without a blank) is a C helper of
        // a header; scripts cannot use it, so it is not recorded.
        size_t nameAt = rest.find(t[0].text);
        size_t after = nameAt + t[0].text.size();
        // For " F(x)" the name ends at index 2, where '(' stands, and the macro is dropped; "F
        // (1)" is recorded with the three tokens of (1).
        if (after < rest.size() && rest[after] == '(') continue;
        // A name without a value is stored with an empty token list, which is enough for #ifdef.
        defines_.Set(t[0].text, Define{std::vector<Token>(t.begin() + 1, t.end()), pos});
      } else if (directive == "undef") {
        std::vector<Token> t = tokensOfRest();
        if (t.empty() || t[0].kind != TokenKind::Ident)
          throw CompileError(pos, "#undef needs a name");
        defines_.Remove(t[0].text);
      } else if (directive == "include") {
        std::string operand = Trim(rest);
        std::string name;
        if (operand.size() >= 2 && operand.front() == '"' &&
            operand.find('"', 1) != std::string::npos) {
          name = operand.substr(1, operand.find('"', 1) - 1);
        } else if (operand.size() >= 2 && operand.front() == '<' &&
                   operand.find('>') != std::string::npos) {
          name = operand.substr(1, operand.find('>') - 1);
        } else {
          throw CompileError(pos, "#include needs \"file\" or <file>");
        }
        if (depth + 1 >= kMaxIncludeDepth) throw CompileError(pos, "#include nested too deeply");
        std::string target = Resolve(name, path, pos);
        // Once inside a header, script stays false for everything below it, even for an included
        // file that has no header extension.
        ProcessFile(target, script && !IsHeader(target), depth + 1, out);
      } else if (directive == "pragma" || !script) {
        // #pragma once and the like; headers may hold directives of C only.
      } else {
        throw CompileError(pos, "unknown directive '#" + directive + "'");
      }
      continue;
    }
    if (!active || !script) continue;
    TokenizeLine(line, pos, out);
  }
  // Reports the innermost #if still open, at the line where it began.
  if (!conds.empty()) throw CompileError(conds.back().pos, "#if without #endif");
}

}  // namespace os2rc
