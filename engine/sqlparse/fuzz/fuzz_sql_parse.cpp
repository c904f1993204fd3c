// Feeds bytes to the SQL scanner and parser as statement text: every text is either tokenized or
// refused with its place, and recognised or refused with a syntax error; a recognised text replays
// to exactly its tokens and codes. Nothing crashes, overflows the stack or takes more than linear
// or quadratic time, however deep the nesting.
//
// The token texts of the dialect are the fuzzer's dictionary: it is written at start and added to
// the command line unless one is given.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/sqlparse/nxsqlParser.h"
#include "rtl/CodePage.h"

using namespace korvi;

namespace {

std::string gDictPath;

void RemoveDict() {
  if (!gDictPath.empty()) ::unlink(gDictPath.c_str());
}

std::string Quoted(const std::string& s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += static_cast<char>(c);
    } else if (c < 32 || c > 126) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      o += buf;
    } else {
      o += static_cast<char>(c);
    }
  }
  return o + "\"";
}

void WriteDict() {
  char path[] = "/tmp/korvi-sql-dict-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return;
  std::string text;
  for (int t = 12; t < nxSqlTokenCount; ++t) text += Quoted(TokenNameTable[t]) + "\n";
  // Pieces of the token classes: quotes, comments, numbers, brackets, the prefixes of literals.
  for (const char* s : {"'", "''", "\"", "\"<", ">\"", "[", "]", "--", "//", "/*", "*/", "\r\n", "\n", "1.5e-3",
                        "N'", "X'", "U&'", "#", "##", "###", "0AFF"})
    text += Quoted(s) + "\n";
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (ok) {
    gDictPath = path;
    std::atexit(RemoveDict);
  }
}

class TCount : public TnxGrammarVisitor {
public:
  int Tokens = 0;
  void Token(int) override { ++Tokens; }
};

void Check(bool aCondition, const char* aWhat) {
  if (!aCondition) {
    std::fprintf(stderr, "check failed: %s\n", aWhat);
    std::abort();
  }
}

void Recognise(const std::u16string& aText, TnxSqlStartRule aStart) {
  std::unique_ptr<TTokenList> tokens;
  try {
    tokens = nxSqlTokenize(aText);
  } catch (const EnxInternalSQLException&) {
    return;
  }
  TnxSQLParser p(tokens.get(), aStart);
  if (p.Parse()) {
    TCount c;
    p.Walk(c);
    Check(c.Tokens == tokens->TokenCount(), "the walk passes every token once");
  } else {
    const std::string msg = nxSqlSyntaxErrorText(p, TnxSqlErrorForm::Full);
    Check(msg.rfind("Syntax error at line ", 0) == 0, "a refusal is a syntax error");
  }
}

}  // namespace

// Freed memory stays with the process: each input frees many small blocks, and giving pages back
// to the system every few seconds stalled in madvise for longer than the time limit of a unit on a
// busy machine (twice in twenty minutes, both times outside our code).
extern "C" const char* __asan_default_options() { return "allocator_release_to_os_interval_ms=-1"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i)
    if (std::strncmp((*argv)[i], "-dict=", 6) == 0) return 0;
  WriteDict();
  if (gDictPath.empty()) return 0;
  static std::vector<char*> args;
  static std::string dictArg = "-dict=" + gDictPath;
  args.assign(*argv, *argv + *argc);
  // Options go before the corpus folders.
  args.insert(args.begin() + 1, dictArg.data());
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 20000) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = Utf8ToUtf16(bytes);

  // With comments and white space kept, the tokens give the text back up to the first character
  // that starts no token.
  TnxSQLTokenizer tk;
  TTokenList* raw = nullptr;
  const bool ok = tk.Tokenize(text.data(), text.size(), true, true, raw);
  std::unique_ptr<TTokenList> all(raw);
  std::u16string joined;
  for (int i = 0; i < all->TokenCount(); ++i) joined += all->TokenStr(i);
  // A character 0 where a token would start ends the text (inside a literal it is a character).
  Check(text.compare(0, joined.size(), joined) == 0, "the tokens give the text back in order");
  if (ok)
    Check(joined.size() == text.size() || text[joined.size()] == u'\0', "the tokens give the whole text back");
  else
    Check(joined.size() < text.size() && text[joined.size()] != u'\0', "a bad character follows the tokens");
  if (all->TokenCount() > 0) {
    const int last = all->TokenCount() - 1;
    Check(all->TokenIndexFromLineAndPos(all->TokenStartLine(last), all->TokenStartPos(last)) == last ||
              all->TokenType(last) == tkEof,
          "the last token is found at its place");
  }

  Recognise(text, TnxSqlStartRule::Script);
  Recognise(nxSqlWrapCondition(text), TnxSqlStartRule::WrappedCondition);
  return 0;
}
