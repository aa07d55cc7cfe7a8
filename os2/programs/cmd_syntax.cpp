/*
 * Turns a command line into pipelines in two passes: Tokenize cuts the text into words and
 * operators, and ParseCommandLine groups these into commands, pipelines and chains. ExpandPercents
 * is meant to run before them on the raw text, so it follows quotes and carets itself but leaves
 * them in place for ReadWord to remove. Each word keeps both its unquoted value and its raw
 * spelling, since programs may need the text as written. SplitArguments reuses ReadWord for a
 * command tail, without operators.
 */
#include "cmd_syntax.h"

#include <cctype>

namespace cmdsyntax {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsOperatorChar(char c) { return c == '&' || c == '|' || c == '<' || c == '>'; }

enum class TokenKind { Word, And, AndAnd, Pipe, OrOr, Less, Greater, GreaterGreater };

struct Token {
  TokenKind kind = TokenKind::Word;
  std::string value;    // Word: unquoted text
  std::string raw;      // Word: text as written
  bool quoted = false;  // Word: contained a quote or an escape
  int fd = -1;          // redirections: an explicit descriptor ("2>")
  int duplicate = -1;   // '>&N': the descriptor copied
};

// Reads one word starting at pos (which is not a blank). When operators is
// true, an unquoted & | < > ends the word.
Token ReadWord(std::string_view text, size_t& pos, bool operators) {
  Token t;
  size_t start = pos;
  bool inQuotes = false;
  while (pos < text.size()) {
    char c = text[pos];
    if (inQuotes) {
      if (c == '"') {
        // Inside quotes a doubled quote gives one literal quote and the section stays open: "a""b"
        // yields a"b.
        if (pos + 1 < text.size() && text[pos + 1] == '"') {
          t.value += '"';
          pos += 2;
          continue;
        }
        // The closing quote doesn't end the word, so "a b"c is the single argument a bc.
        inQuotes = false;
        ++pos;
        continue;
      }
      t.value += c;
      ++pos;
      continue;
    }
    if (IsBlank(c) || (operators && IsOperatorChar(c))) break;
    if (c == '"') {
      inQuotes = true;
      t.quoted = true;
      ++pos;
      continue;
    }
    if (c == '^') {
      // The caret itself is dropped from value and the next character is taken unseen, so a^&b
      // yields a&b. Marking the word as quoted also keeps ^2>x from being read as descriptor 2.
      t.quoted = true;
      if (pos + 1 < text.size()) t.value += text[pos + 1];
      pos += 2;
      continue;
    }
    t.value += c;
    ++pos;
  }
  // A caret as the last character moves pos one past the end; it adds nothing to value but remains
  // in raw.
  if (pos > text.size()) pos = text.size();
  t.raw = std::string(text.substr(start, pos - start));
  return t;
}

bool Tokenize(std::string_view text, std::vector<Token>& tokens) {
  size_t pos = 0;
  while (pos < text.size()) {
    char c = text[pos];
    if (IsBlank(c)) {
      ++pos;
      continue;
    }
    if (!IsOperatorChar(c)) {
      tokens.push_back(ReadWord(text, pos, true));
      continue;
    }
    Token op;
    char next = pos + 1 < text.size() ? text[pos + 1] : '\0';
    // A lone digit just before a redirection names the descriptor ("2>").
    if ((c == '<' || c == '>') && !tokens.empty() && tokens.back().kind == TokenKind::Word &&
        !tokens.back().quoted && tokens.back().raw.size() == 1 &&
        std::isdigit(static_cast<unsigned char>(tokens.back().raw[0])) && pos > 0 &&
        !IsBlank(text[pos - 1])) {
      // In "prog 2>err" the word 2 has already been stored, so it is taken back and becomes the
      // descriptor. In "prog 2 >err" the blank keeps it an argument, and in "prog12>err" the word
      // is longer than one character and stays whole.
      op.fd = tokens.back().raw[0] - '0';
      tokens.pop_back();
    }
    if (c == '&') {
      op.kind = next == '&' ? TokenKind::AndAnd : TokenKind::And;
      pos += next == '&' ? 2 : 1;
    } else if (c == '|') {
      op.kind = next == '|' ? TokenKind::OrOr : TokenKind::Pipe;
      pos += next == '|' ? 2 : 1;
    } else if (c == '<') {
      op.kind = TokenKind::Less;
      pos += 1;
    } else {
      op.kind = next == '>' ? TokenKind::GreaterGreater : TokenKind::Greater;
      pos += next == '>' ? 2 : 1;
    }
    // '>&N' copies descriptor N.
    if ((op.kind == TokenKind::Greater || op.kind == TokenKind::Less) && pos + 1 < text.size() &&
        text[pos] == '&' && std::isdigit(static_cast<unsigned char>(text[pos + 1])) &&
        (pos + 2 >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos + 2])))) {
      // Only a single digit counts. With ">&12" the & remains in the text and becomes an operator,
      // which the parser then rejects because the redirection has no file name.
      op.duplicate = text[pos + 1] - '0';
      pos += 2;
    }
    tokens.push_back(std::move(op));
  }
  return true;
}

bool IsRedirection(TokenKind k) {
  return k == TokenKind::Less || k == TokenKind::Greater || k == TokenKind::GreaterGreater;
}

}  // namespace

std::string QuoteArgument(std::string_view text) {
  std::string out = "\"";
  // Doubling each inner quote mirrors what ReadWord undoes: a"b becomes "a""b". Empty text becomes
  // "", which still reads back as one empty argument.
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

bool ParseCommandLine(std::string_view line, CommandLine& out, std::string& error) {
  out.pipelines.clear();
  std::vector<Token> tokens;
  Tokenize(line, tokens);

  ChainedPipeline current;
  SimpleCommand command;
  bool pendingOperator = false;  // an operator was seen and needs a command after it
  // A command may consist of redirections alone, so "> file" counts as a command although it has
  // no arguments.
  auto commandEmpty = [&] { return command.args.empty() && command.redirections.empty(); };

  for (size_t i = 0; i < tokens.size(); ++i) {
    Token& t = tokens[i];
    if (t.kind == TokenKind::Word) {
      // The test uses raw, so a quoted "@x" keeps its @ as part of the name. Only the first @ of a
      // command is removed: @@x runs quietly as @x.
      if (command.args.empty() && !command.quiet && !t.raw.empty() && t.raw[0] == '@') {
        command.quiet = true;
        t.raw.erase(0, 1);
        t.value.erase(0, 1);
        // A lone @, as in "@ dir", leaves the command name to the next word. pendingOperator stays
        // set, so "a && @" is still an error.
        if (t.raw.empty()) continue;
      }
      command.args.push_back(std::move(t.value));
      command.rawArgs.push_back(std::move(t.raw));
      pendingOperator = false;
      continue;
    }
    if (IsRedirection(t.kind)) {
      Redirection r;
      // Without an explicit descriptor, < applies to 0 and both > and >> apply to 1.
      r.fd = t.fd >= 0 ? t.fd : (t.kind == TokenKind::Less ? 0 : 1);
      if (t.duplicate >= 0) {
        r.kind = Redirection::Kind::Duplicate;
        r.sourceFd = t.duplicate;
      } else {
        if (i + 1 >= tokens.size() || tokens[i + 1].kind != TokenKind::Word) {
          error = "The syntax of the command is incorrect: a redirection needs a file name.";
          return false;
        }
        r.kind = t.kind == TokenKind::Less             ? Redirection::Kind::Input
                 : t.kind == TokenKind::GreaterGreater ? Redirection::Kind::Append
                                                       : Redirection::Kind::Output;
        // The file name is consumed here, so it never reaches the arguments: "sort <in /r" has the
        // arguments sort and /r.
        r.target = std::move(tokens[++i].value);
      }
      command.redirections.push_back(std::move(r));
      pendingOperator = false;
      continue;
    }
    // A command separator or a pipe.
    if (commandEmpty()) {
      error = "The syntax of the command is incorrect: an operator has no command before it.";
      return false;
    }
    // The pipe and the separators both close the command; a pipe keeps collecting stages in the
    // same pipeline, while the others finish it below.
    current.pipeline.stages.push_back(std::move(command));
    command = SimpleCommand{};
    if (t.kind == TokenKind::Pipe) {
      pendingOperator = true;
      continue;
    }
    out.pipelines.push_back(std::move(current));
    current = ChainedPipeline{};
    // The operator's condition belongs to the pipeline after it: in "a && b", b gets IfSucceeded
    // and a keeps Always.
    current.condition = t.kind == TokenKind::AndAnd ? Condition::IfSucceeded
                        : t.kind == TokenKind::OrOr ? Condition::IfFailed
                                                    : Condition::Always;
    // "a &" at the end of a line is allowed; "a &&" and "a ||" are not.
    pendingOperator = t.kind != TokenKind::And;
  }
  // The last command has no operator after it to close it, so it is stored here. An empty line
  // passes both tests and succeeds with no pipelines.
  if (!commandEmpty()) {
    current.pipeline.stages.push_back(std::move(command));
  } else if (pendingOperator) {
    error = "The syntax of the command is incorrect: an operator has no command after it.";
    return false;
  }
  if (!current.pipeline.stages.empty()) out.pipelines.push_back(std::move(current));
  return true;
}

std::vector<std::string> SplitArguments(std::string_view tail) {
  std::vector<std::string> args;
  size_t pos = 0;
  while (pos < tail.size()) {
    if (IsBlank(tail[pos])) {
      ++pos;
      continue;
    }
    // ReadWord starts on a character that is not a blank and so always advances, which guarantees
    // that this loop ends. The argument "" comes back as an empty string and is kept.
    args.push_back(ReadWord(tail, pos, false).value);
  }
  return args;
}

std::string ExpandPercents(std::string_view line, const ExpansionContext& context) {
  std::string out;
  out.reserve(line.size());
  bool inQuotes = false;
  size_t pos = 0;
  while (pos < line.size()) {
    char c = line[pos];
    if (c == '"') {
      inQuotes = !inQuotes;  // "" inside quotes toggles twice and stays inside
      out += c;
      ++pos;
      continue;
    }
    if (inQuotes || c != '%') {
      if (!inQuotes && c == '^' && pos + 1 < line.size()) {
        // The caret and its character are copied together, so ^% doesn't start an expansion and ^"
        // doesn't open a quoted section. ReadWord removes the caret later.
        out += line.substr(pos, 2);
        pos += 2;
        continue;
      }
      out += c;
      ++pos;
      continue;
    }
    char next = pos + 1 < line.size() ? line[pos + 1] : '\0';
    if (context.batch && next == '%') {
      out += '%';
      pos += 2;
      continue;
    }
    if (context.batch && next >= '0' && next <= '9') {
      size_t n = static_cast<size_t>(next - '0');
      // An argument that was not given expands to nothing.
      if (context.batchArgs && n < context.batchArgs->size()) out += (*context.batchArgs)[n];
      pos += 2;
      continue;
    }
    if (context.batch && next == '*') {
      if (context.batchArgs) {
        // Starts at 1 because %0 is the batch file's own name as called.
        for (size_t i = 1; i < context.batchArgs->size(); ++i) {
          if (i > 1) out += ' ';
          out += (*context.batchArgs)[i];
        }
      }
      pos += 2;
      continue;
    }
    size_t close = line.find('%', pos + 1);
    std::string_view name = close == std::string_view::npos ? std::string_view()
                                                            : line.substr(pos + 1, close - pos - 1);
    // A name with a blank or quote in it, or no closing percent sign, means the sign is plain
    // text. In "50% of 20%" the candidate " of 20" has blanks, so the first % is copied alone and
    // scanning goes on just behind it.
    bool plausible = !name.empty() && name.find_first_of(" \t\r\n\"") == std::string_view::npos;
    if (!plausible) {
      out += c;
      ++pos;
      continue;
    }
    std::string value;
    if (context.lookup && context.lookup(name, value, context.lookupData)) {
      out += value;
    } else if (!context.batch) {
      out += line.substr(pos, close - pos + 1);
    }
    // Continues after the closing sign, so the value just inserted is never scanned again.
    pos = close + 1;
  }
  return out;
}

}  // namespace cmdsyntax
