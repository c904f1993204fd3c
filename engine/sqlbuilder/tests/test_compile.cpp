// The building pass over the corpora: every statement whose nodes exist builds, prints to a text
// that builds an equal tree and prints the same again; the others are refused naming what is
// missing, never half-built.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "cmake/ProgramPaths.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlstmt/nxsqlDDLAliases.h"
#include "engine/sqlstmt/nxsqlDDLTables.h"
#include "rtl/CodePage.h"

using namespace korvi;

namespace {

struct TCompileEntry {
  std::string File;
  int Line = 0;
  std::string Text;
};

// The entries of a corpus file: texts separated by "----" lines; the file's opening comment and
// the expected-refusal lines ("!! ", "!~ ") are left out.
std::vector<TCompileEntry> CompileCorpusFile(const std::string& aPath) {
  std::vector<TCompileEntry> out;
  std::ifstream in(aPath);
  std::string line;
  TCompileEntry cur{aPath, 1, ""};
  int n = 0;
  bool first = true;
  auto flush = [&](int aNext) {
    if (!first && cur.Text.find_first_not_of(" \n") != std::string::npos) out.push_back(cur);
    first = false;
    cur.Text.clear();
    cur.Line = aNext;
  };
  while (std::getline(in, line)) {
    ++n;
    if (line == "----") {
      flush(n + 1);
      continue;
    }
    if (line.rfind("!! ", 0) == 0 || line.rfind("!~ ", 0) == 0) continue;
    cur.Text += line + "\n";
  }
  flush(n + 1);
  return out;
}

std::string CorpusDir() { return std::string(KORVI_TEST_DATA) + "/../../../sqlparse/tests/data"; }

std::vector<TCompileEntry> ScriptCorpus() {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(CorpusDir() + "/accepted")) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  files.push_back(std::string(KORVI_TEST_DATA) + "/built.sql");
  std::vector<TCompileEntry> all;
  for (const std::string& f : files)
    for (TCompileEntry& e : CompileCorpusFile(f)) all.push_back(std::move(e));
  return all;
}

std::string Where(const TCompileEntry& e) {
  return std::filesystem::path(e.File).filename().string() + ":" + std::to_string(e.Line);
}

// Builds, prints, builds the print and compares; "" when all agree, else what differs.
std::string RoundTripFault(TnxSqlBlock* aTree, const std::function<std::unique_ptr<TnxSqlBlock>(const std::string&)>& aBuild) {
  std::string first;
  try {
    first = aTree->ToString();
  } catch (const std::exception& e) {
    return "the tree does not print: " + std::string(e.what());
  }
  std::unique_ptr<TnxSqlBlock> again;
  try {
    again = aBuild(first);
  } catch (const std::exception& e) {
    return "the printed text does not build: " + std::string(e.what()) + "\n" + first;
  }
  if (!aTree->Equals(again.get())) return "the printed text builds another tree:\n" + first;
  const std::string second = again->ToString();
  if (second != first) return "prints differently the second time:\n" + first + "\n" + second;
  return "";
}

}  // namespace

class CompileCorpus : public ::testing::Test {
protected:
  void SetUp() override { nxSqlInstallBuilder(); }
};

TEST_F(CompileCorpus, StatementsWithNodesRoundTripThroughTheirText) {
  std::map<std::string, int> refused;
  int built = 0;
  for (const TCompileEntry& e : ScriptCorpus()) {
    std::unique_ptr<TnxSqlBlock> tree;
    try {
      tree = nxSqlCompile(e.Text);
    } catch (const EnxBaseException& x) {
      // Only parts whose nodes do not exist yet may be refused.
      const std::string m = x.ErrorString();
      EXPECT_EQ(x.ErrorCode(), DBIERR_NOTSUPPORTED) << Where(e) << ": " << m;
      EXPECT_NE(m.find("is not supported yet at line "), std::string::npos) << Where(e) << ": " << m;
      ++refused[m.substr(0, m.find(" at line "))];
      continue;
    } catch (const std::exception& x) {
      ADD_FAILURE() << Where(e) << ": " << x.what();
      continue;
    }
    ++built;
    // SET PASSWORDS, ALTER SYSTEMPASSWORD and the key of an encrypted table print as '***' on
    // purpose (the text goes to logs): their own tests check it.
    bool passwords = false;
    for (TnxSqlRootNode* st : tree->StatementList()) {
      auto* table = dynamic_cast<TnxSqlCREATETABLE*>(st);
      passwords = passwords || dynamic_cast<TnxSqlSetPasswords*>(st) || dynamic_cast<TnxSqlAlterSystemPassword*>(st) ||
                  (table && !table->FEncryptionKey.Empty());
    }
    if (passwords) continue;
    const std::string fault = RoundTripFault(tree.get(), [](const std::string& t) { return nxSqlCompile(t); });
    EXPECT_EQ(fault, "") << Where(e) << "\n" << e.Text;
  }
  // Every entry of the file of buildable statements builds.
  for (const TCompileEntry& e : CompileCorpusFile(std::string(KORVI_TEST_DATA) + "/built.sql"))
    EXPECT_NO_THROW(nxSqlCompile(e.Text)) << Where(e);
  std::string summary;
  for (const auto& [what, count] : refused) summary += "  " + what + ": " + std::to_string(count) + "\n";
  std::printf("built %d, refused:\n%s", built, summary.c_str());
}

TEST_F(CompileCorpus, ConditionsRoundTripThroughTheirText) {
  for (const TCompileEntry& e : CompileCorpusFile(CorpusDir() + "/conditions.sql")) {
    std::unique_ptr<TnxSqlBlock> tree;
    try {
      tree = nxSqlCompileCondition(e.Text);
    } catch (const EnxBaseException& x) {
      EXPECT_EQ(x.ErrorCode(), DBIERR_NOTSUPPORTED) << Where(e) << ": " << x.ErrorString();
      continue;
    }
    ASSERT_NE(nxSqlConditionOf(tree.get()), nullptr) << Where(e);
    // The printed condition is wrapped again as a filter would be.
    const std::string fault = RoundTripFault(tree.get(), [](const std::string& t) {
      std::string cond = Utf16ToUtf8(Utf8ToUtf16(t));
      const std::size_t w = cond.find(" WHERE");
      return nxSqlCompileCondition(cond.substr(w + 6, cond.rfind(';') - w - 6));
    });
    EXPECT_EQ(fault, "") << Where(e) << "\n" << e.Text;
  }
}

// The round trip means something only if different texts build different trees.
TEST_F(CompileCorpus, TextsThatDifferBuildTreesThatDiffer) {
  const char* pairs[][2] = {
      {"SELECT TOP 2 a FROM t", "SELECT TOP 3 a FROM t"},
      {"SELECT TOP 2, 1 a FROM t", "SELECT TOP 2 a FROM t"},
      {"SELECT TOP 2 PERCENT a FROM t", "SELECT TOP 2 a FROM t"},
      {"SELECT a + b * c FROM t", "SELECT (a + b) * c FROM t"},
      {"SELECT a - b - c FROM t", "SELECT a - (b - c) FROM t"},
      {"SELECT a FROM t WHERE NOT a = 1 AND b = 2", "SELECT a FROM t WHERE NOT (a = 1 AND b = 2)"},
      {"SELECT a FROM t WHERE a = 1 OR b = 2 AND c = 3", "SELECT a FROM t WHERE (a = 1 OR b = 2) AND c = 3"},
      {"SELECT a FROM t WHERE a LIKE 'x'", "SELECT a FROM t WHERE a NOT LIKE 'x'"},
      {"SELECT a FROM t WHERE a IN (1, 2)", "SELECT a FROM t WHERE a NOT IN (1, 2)"},
      {"SELECT a FROM t WHERE a IS NULL", "SELECT a FROM t WHERE a IS NOT NULL"},
      {"SELECT DISTINCT a FROM t", "SELECT a FROM t"},
      {"SELECT COUNT(DISTINCT a) FROM t", "SELECT COUNT(a) FROM t"},
      {"SELECT a FROM t ORDER BY a DESC", "SELECT a FROM t ORDER BY a"},
      {"SELECT a FROM t ORDER BY a NULLS LAST", "SELECT a FROM t ORDER BY a"},
      {"SELECT a FROM t UNION SELECT a FROM u", "SELECT a FROM t UNION ALL SELECT a FROM u"},
      {"SELECT a FROM t UNION SELECT a FROM u", "SELECT a FROM t EXCEPT SELECT a FROM u"},
      {"SELECT a FROM t LEFT JOIN u ON 1 = 1", "SELECT a FROM t RIGHT JOIN u ON 1 = 1"},
      {"SELECT a FROM t NATURAL JOIN u", "SELECT a FROM t JOIN u"},
      {"SELECT a FROM t x", "SELECT a FROM t"},
      {"SELECT a FROM d.t", "SELECT a FROM t"},
      {"SELECT 'a' FROM t", "SELECT N'a' FROM t"},
      {"SELECT CAST(a AS VARCHAR(5)) FROM t", "SELECT CAST(a AS VARCHAR(6)) FROM t"},
      {"SELECT SUBSTRING(a FROM 1 FOR 2) FROM t", "SELECT SUBSTRING(a FROM 1 TO 2) FROM t"},
      {"SELECT INTERVAL '1' DAY FROM t", "SELECT INTERVAL - '1' DAY FROM t"},
      {"SELECT -a FROM t", "SELECT a FROM t"},
  };
  for (const auto& p : pairs) {
    std::unique_ptr<TnxSqlBlock> a = nxSqlCompile(std::string(p[0])), b = nxSqlCompile(std::string(p[1]));
    EXPECT_FALSE(a->Equals(b.get())) << p[0] << " | " << p[1];
    EXPECT_TRUE(a->Equals(nxSqlCompile(std::string(p[0])).get())) << p[0];
  }
}
