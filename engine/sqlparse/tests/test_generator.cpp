// The grammar generator's passes on a small arithmetic grammar with actions: the builders must
// read exactly the decisions the recogniser wrote, whatever it had to try and undo on the way.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include "cmake/ProgramPaths.h"
#include "engine/sqlparse/CalcGrammar.h"
#include "engine/sqlparse/nxsqlParser.h"
#include "rtl/CodePage.h"

namespace korvi {
namespace {

class TCalcParser : public TCalcGrammar {
public:
  using TCalcGrammar::TCalcGrammar;
  bool Parse() override {
    BeginParse(MemoCount);
    try {
      return EndParse(P_Calc());
    } catch (const EParseStackOverflow&) {
      AbortParse(true);
      return false;
    }
  }
  std::int64_t Compile() {
    BeginReplay();
    std::int64_t v = 0;
    B_Calc(v);
    if (CodePtr != FCodeEnd || TokenPtr != FTokens->TokenCount()) RaiseCodeMismatch();
    return v;
  }
  int Calls() const { return FCalls; }
};

struct TCalcResult {
  bool Ok;
  std::int64_t Value;
  int Calls;
  std::string Error;
};

TCalcResult Calc(const std::string& aText) {
  const std::u16string text = Utf8ToUtf16(aText);
  auto tokens = nxSqlTokenize(text);
  TCalcParser p(tokens.get());
  if (!p.Parse()) return {false, 0, 0, p.ExpectedTokensString()};
  const std::int64_t v = p.Compile();
  return {true, v, p.Calls(), ""};
}

TEST(GrammarGenerator, BuildersFollowTheRecognisersDecisions) {
  struct Case {
    const char* Text;
    std::int64_t Value;
    int Calls;
  } cases[] = {
      {"1", 1, 0},
      {"2 + 3 * 4", 14, 0},
      {"2 * 3 + 4", 10, 0},
      {"(2 + 3) * 4", 20, 0},
      {"10 - 4 - 3", 3, 0},
      {"+7", 7, 0},
      {"- - 5", 5, 0},
      {"(250) %", 50, 0},                    // the first alternative after a remembered Sum
      {"(250)", 250, 0},                     // the second alternative replays the remembered Sum
      {"((7 + 1) % * 2) % + 1", 17, 0},      // remembered rules inside remembered rules
      {"MAX(1, 9, 3)", 9, 1},
      {"MIN(4, (2) %, 8) + MAX(1)", 3, 2},
      {"ABSOLUTE ABSOLUTE (2 - 3 * 3)", 7, 0},  // a repetition of one token writes no codes
      {"100 / 7 / 2;", 7, 0},
      {"MAX((1), (2) %, ((3)))", 3, 1},
  };
  for (const Case& c : cases) {
    const TCalcResult r = Calc(c.Text);
    ASSERT_TRUE(r.Ok) << c.Text << ": " << r.Error;
    EXPECT_EQ(r.Value, c.Value) << c.Text;
    EXPECT_EQ(r.Calls, c.Calls) << c.Text;
  }
}

TEST(GrammarGenerator, FailuresNameWhatWasExpected) {
  const TCalcResult a = Calc("1 +");
  EXPECT_FALSE(a.Ok);
  EXPECT_NE(a.Error.find("<unsigned_integer_literal>"), std::string::npos) << a.Error;
  EXPECT_NE(a.Error.find("'('"), std::string::npos) << a.Error;
  const TCalcResult b = Calc("MAX(1 2)");
  EXPECT_FALSE(b.Ok);
  EXPECT_NE(b.Error.find("')'"), std::string::npos) << b.Error;
  EXPECT_NE(b.Error.find("','"), std::string::npos) << b.Error;
}

// Random expressions against a direct evaluation of the same text.
struct TRandomExpr {
  std::mt19937 Rng{12345};
  std::string Text;
  std::int64_t Gen(int aDepth) {
    const int kind = aDepth > 4 ? 0 : static_cast<int>(Rng() % 6);
    switch (kind) {
      case 1: {
        Text += "(";
        const std::int64_t v = Sum(aDepth + 1);
        Text += ")";
        if (Rng() % 2) {
          Text += " %";
          return v % 100;
        }
        return v;
      }
      case 2: {
        Text += "- ";
        return -Gen(aDepth + 1);
      }
      case 3: {
        const bool isMax = Rng() % 2;
        Text += isMax ? "MAX(" : "MIN(";
        std::int64_t v = Sum(aDepth + 1);
        const int n = static_cast<int>(Rng() % 3);
        for (int i = 0; i < n; ++i) {
          Text += ", ";
          const std::int64_t r = Sum(aDepth + 1);
          v = isMax ? std::max(v, r) : std::min(v, r);
        }
        Text += ")";
        return v;
      }
      default: {
        const std::int64_t v = static_cast<std::int64_t>(Rng() % 50);
        Text += std::to_string(v);
        return v;
      }
    }
  }
  std::int64_t Product(int aDepth) {
    std::int64_t v = Gen(aDepth);
    const int n = static_cast<int>(Rng() % 3);
    for (int i = 0; i < n; ++i) {
      const bool div = Rng() % 2;
      Text += div ? " / " : " * ";
      const std::int64_t r = Gen(aDepth + 1);
      v = div ? (r != 0 ? v / r : 0) : v * r;
    }
    return v;
  }
  std::int64_t Sum(int aDepth) {
    std::int64_t v = Product(aDepth);
    const int n = static_cast<int>(Rng() % 3);
    for (int i = 0; i < n; ++i) {
      const bool minus = Rng() % 2;
      Text += minus ? " - " : " + ";
      const std::int64_t r = Product(aDepth + 1);
      v = minus ? v - r : v + r;
    }
    return v;
  }
};

TEST(GrammarGenerator, RandomExpressionsBuildTheirValue) {
  TRandomExpr g;
  for (int i = 0; i < 2000; ++i) {
    g.Text.clear();
    const std::int64_t expected = g.Sum(0);
    const TCalcResult r = Calc(g.Text);
    ASSERT_TRUE(r.Ok) << g.Text << ": " << r.Error;
    ASSERT_EQ(r.Value, expected) << g.Text;
  }
}

// The generator refuses grammars whose recogniser could not end or could not be written.
TEST(GrammarGenerator, RefusesGrammarsItCannotTurnIntoAParser) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("korvi-grammar-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string head = "@class TG\n@header \"g.h\"\n@start A\n";
  struct Case {
    const char* Body;
    const char* Message;  // empty: accepted
  } cases[] = {
      {"A = \"+\" B ;", "rule B is not defined"},
      {"A = \"FOO\" ;", "no token \"FOO\" in the token table"},
      {"A = { [ \"+\" ] } \"<eof>\" ;", "a repetition of something that may match nothing would never end"},
      {"A = { B } \"<eof>\" ; B = [ \"+\" ] ;", "a repetition of something that may match nothing would never end"},
      {"A = B \"+\" | \"-\" ; B = [ \"*\" ] A ;", "left recursion"},
      {"A = \"(\" A \")\" ;", "recursion through no choice, option or repetition"},
      {"A = \"+\" ; B = \"-\" ;", "rule B is never used"},
      {"A = \"+\" | ;", "an empty alternative"},
      {"A = \"+\" ; A = \"-\" ;", "rule A defined twice"},
      {"A = \"(\" [ A ] \")\" | \"X\" .. \"#B\" ;", "an empty range"},
      {"A = \"(\" [ A ] \")\" | \"#B\" .. \"X\" ;", ""},
      // Builders written apart name their class, its base and their header; never both kinds.
      {"@builder TB\nA<int x> = \"+\" ;", "@builder needs @builderbase and @builderheader"},
      {"@build\n@builder TB\n@builderbase TBB \"b.h\"\n@builderheader \"tb.h\"\nA = \"+\" ;",
       "@build and @builder exclude each other"},
      {"A = B<1> ; B = \"+\" ;", "arguments without @build or @builder"},
      {"@builder TB\n@builderbase TBB \"b.h\"\n@builderheader \"tb.h\"\nA<int x> = \"+\" (. x = 1; .) ;", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::filesystem::path g = dir / ("g" + std::to_string(n++) + ".grm");
    std::ofstream(g) << head << c.Body << "\n";
    const std::string cmd = std::string(KORVI_SQL_GRAMMAR_GEN) + " " + g.string() + " " + (dir / "g.h").string() + " " +
                            (dir / "g.cpp").string() + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    const int status = ::pclose(p);
    if (*c.Message) {
      EXPECT_NE(status, 0) << c.Body;
      EXPECT_NE(out.find(c.Message), std::string::npos) << c.Body << "\n" << out;
    } else {
      EXPECT_EQ(status, 0) << c.Body << "\n" << out;
      EXPECT_TRUE(std::filesystem::exists(dir / "g.cpp"));
    }
  }
  std::filesystem::remove_all(dir);
}

// With @builder the recogniser's class has no builders, and --builder writes them alone into the
// builder class over the named base, actions and arguments included.
TEST(GrammarGenerator, WritesBuildersApartForABuilderClass) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("korvi-builder-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path g = dir / "g.grm";
  std::ofstream(g) << "@class TG\n@header \"g.h\"\n@builder TB\n@builderbase TBB \"tbb.h\"\n@builderheader \"tb.h\"\n"
                      "@start A\nA = (. int n = 0; .) B<n> { \"+\" B<n> } \"<eof>\" ;\nB<int& aN> = \"<identifier>\" (. ++aN; .) ;\n";
  auto run = [&](const std::string& aMode, const std::string& aName) {
    const std::string cmd = std::string(KORVI_SQL_GRAMMAR_GEN) + aMode + " " + g.string() + " " + (dir / (aName + ".h")).string() +
                            " " + (dir / (aName + ".cpp")).string() + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream h(dir / (aName + ".h")), c(dir / (aName + ".cpp"));
    std::stringstream text;
    text << h.rdbuf() << c.rdbuf();
    return text.str();
  };
  const std::string recogniser = run("", "g");
  EXPECT_NE(recogniser.find("bool P_A()"), std::string::npos);
  EXPECT_EQ(recogniser.find("B_A"), std::string::npos);
  EXPECT_EQ(recogniser.find("++aN"), std::string::npos);
  const std::string builders = run(" --builder", "tb");
  EXPECT_NE(builders.find("#include \"tbb.h\""), std::string::npos);
  EXPECT_NE(builders.find("class TB : public TBB"), std::string::npos);
  EXPECT_NE(builders.find("void TB::B_B(int& aN)"), std::string::npos);
  EXPECT_NE(builders.find("B_B(n);"), std::string::npos);
  EXPECT_NE(builders.find("++aN;"), std::string::npos);
  EXPECT_NE(builders.find("#include \"tb.h\""), std::string::npos);
  EXPECT_EQ(builders.find("P_A"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace korvi
