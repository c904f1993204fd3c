// Feeds bytes to the whole SQL front end as statement text: tokenized, recognised and built, as a
// script and as a wrapped condition. A text builds or is refused with a syntax error or a
// "not supported yet" refusal (whatever was built is freed); a built tree prints to a text that
// builds an equal tree printing the same again, and copies to an equal tree. Nothing crashes,
// leaks, overflows the stack or takes more than the time limit, however deep the nesting.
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

#include "engine/base/nxllErrors.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "rtl/CodePage.h"

using namespace korvi;

namespace {

std::string gCompileDictPath;

void RemoveCompileDict() {
  if (!gCompileDictPath.empty()) ::unlink(gCompileDictPath.c_str());
}

std::string QuotedDictEntry(const std::string& s) {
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

void WriteCompileDict() {
  char path[] = "/tmp/korvi-sql-compile-dict-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return;
  std::string text;
  for (int t = 12; t < nxSqlTokenCount; ++t) text += QuotedDictEntry(TokenNameTable[t]) + "\n";
  for (const char* s : {"'", "''", "\"", "\"<", ">\"", "[", "]", "--", "/*", "*/", "\n", "1.5e-3", "N'", "X'", "U&'",
                        "0AFF", "SELECT * FROM t WHERE ", " FROM t", "(SELECT a FROM t)"})
    text += QuotedDictEntry(s) + "\n";
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (ok) {
    gCompileDictPath = path;
    std::atexit(RemoveCompileDict);
  }
}

void CheckCompile(bool aCondition, const char* aWhat, const std::string& aText) {
  if (!aCondition) {
    std::fprintf(stderr, "check failed: %s\n", aWhat);
    std::fwrite(aText.data(), 1, aText.size(), stderr);
    std::fprintf(stderr, "\n");
    std::abort();
  }
}

// SET PASSWORDS prints its passwords as '***', and so do ALTER SYSTEMPASSWORD and the key of an
// encrypted table wherever they stand (also in a routine's body): their texts cannot build their
// trees again, on purpose.
bool HasPasswords(TnxSqlBlock* aTree, const std::string& aPrinted) {
  for (TnxSqlRootNode* s : aTree->StatementList())
    if (dynamic_cast<TnxSqlSetPasswords*>(s)) return true;
  return aPrinted.find("SYSTEMPASSWORD TO '***'") != std::string::npos ||
         aPrinted.find("ENCRYPT WITH '***'") != std::string::npos;
}

void CompileOne(const std::u16string& aText, bool aCondition) {
  std::unique_ptr<TnxSqlBlock> tree;
  try {
    tree = aCondition ? nxSqlCompiler()->CompileCondition(aText, TnxSqlErrorForm::Full)
                      : nxSqlCompiler()->CompileScript(aText);
  } catch (const EnxBaseException& e) {
    const std::string m = e.ErrorString();
    // The grammar's and the builder's own refusals of what parses but cannot stand: a comparison
    // with the literal NULL, nested aggregates, a temporary table's name without the prefix of its
    // kind, a column list after something that takes none.
    const bool builds = m.rfind("Comparing against literal NULL is not allowed (", 0) == 0 ||
                        m == "Aggregate functions may not be nested" ||
                        m.find(" temporary table must start with ") != std::string::npos ||
                        m == "A column list belongs to a FROM item or a view";
    CheckCompile(m.rfind("Invalid token: ", 0) == 0 || m.rfind("Syntax error at line ", 0) == 0 ||
                     (e.ErrorCode() == DBIERR_NOTSUPPORTED && m.find(" is not supported yet at line ") != std::string::npos) ||
                     m.rfind("Number out of range", 0) == 0 || builds,
                 "a refusal is a token, syntax, range, not-supported or build error", m);
    return;
  }
  // Printing may convert literals (a BLOB's digits): a literal the evaluation refuses is refused
  // by the printer too, which is an answer, not a fault.
  std::string first;
  try {
    first = tree->ToString();
  } catch (const EnxBaseException&) {
    return;
  }
  std::unique_ptr<TnxSqlNode> copy(tree->Clone(nullptr));
  CheckCompile(copy->Equals(tree.get()), "a copy equals its tree", first);
  if (aCondition || HasPasswords(tree.get(), first)) return;
  std::unique_ptr<TnxSqlBlock> again;
  try {
    again = nxSqlCompile(Utf8ToUtf16(first));
  } catch (const std::exception& e) {
    CheckCompile(false, e.what(), first);
  }
  CheckCompile(tree->Equals(again.get()), "the printed text builds an equal tree", first);
  CheckCompile(again->ToString() == first, "the tree of the printed text prints the same", first);
}

}  // namespace

// Freed memory stays with the process (see fuzz_sql_parse: giving pages back stalled in madvise).
extern "C" const char* __asan_default_options() { return "allocator_release_to_os_interval_ms=-1"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  nxSqlInstallBuilder();
  for (int i = 1; i < *argc; ++i)
    if (std::strncmp((*argv)[i], "-dict=", 6) == 0) return 0;
  WriteCompileDict();
  if (gCompileDictPath.empty()) return 0;
  static std::vector<char*> args;
  static std::string dictArg = "-dict=" + gCompileDictPath;
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + 1, dictArg.data());
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 20000) return 0;
  const std::u16string text = Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data), size));
  CompileOne(text, false);
  CompileOne(text, true);
  return 0;
}
