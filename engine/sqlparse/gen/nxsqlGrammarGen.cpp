// The grammar generator: reads a grammar description (docs/sql-grammar.md describes the notation)
// and writes one C++ class with the two passes of a backtracking parser for it:
//
//   P_<Rule>  the recogniser: tries the rule with marks and writes its decision codes;
//   W_<Rule>  the walk: replays the codes, passes the tokens and tells a visitor what it meets;
//   B_<Rule>  the builder (with @build): replays the codes like the walk and runs the rule's
//             actions, so that its nodes come from exactly the decisions the recogniser took.
//
// All three are written from the same rule, so the codes they write and read agree by
// construction. The generator refuses grammars whose recogniser could not end: repetitions of
// something that may match nothing, left recursion, and recursion that holds no mark (the mark
// stack is what bounds the depth of a recognition, and through it of the walk and the build).
//
// A grammar whose actions create classes the recogniser's library must not know names a builder
// class of its own (@builder): the recogniser is then written without builders, and a second run
// with --builder writes only the builders, into a class derived from the recogniser (through the
// base named by @builderbase), so that both replay the same decision codes.
//
//   nxsqlGrammarGen <grammar> <out.h> <out.cpp>
//   nxsqlGrammarGen --builder <grammar> <out.h> <out.cpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TokenDef {
  int Number;
  const char* Text;
};

const TokenDef kTokens[] = {
#define NXSQL_TOKEN(Number, Name, Text) {Number, Text},
#include "engine/sqlparse/nxsqlTokenTable.inc"
#undef NXSQL_TOKEN
};

std::string gFile;

[[noreturn]] void Fail(int aLine, const std::string& aMessage) {
  std::fprintf(stderr, "%s:%d: %s\n", gFile.c_str(), aLine, aMessage.c_str());
  std::exit(1);
}

int TokenNumber(const std::string& aText, int aLine) {
  for (const TokenDef& t : kTokens)
    if (aText == t.Text) return t.Number;
  Fail(aLine, "no token \"" + aText + "\" in the token table");
}

// ---- Grammar model ------------------------------------------------------------------------------

struct Node {
  enum Kind { Token, Range, Ref, Seq, Choice, Option, Repeat, Action } K = Seq;
  int Tok = 0, Lo = 0, Hi = 0;
  std::string Name;  // Ref: the rule; Action: the code
  std::string Args;  // Ref: the builder's arguments
  std::vector<Node> Kids;
  int Line = 0;
  int Decision = -1;  // Choice, Option, Repeat
  int Helper = -1;    // number of the recogniser's helper function
};

struct Rule {
  std::string Name;
  std::string Params;
  Node Body;
  int Line = 0;
  int Index = 0;
  int Memo = -1;
  bool Shape = false;
};

struct Grammar {
  std::string ClassName = "TGeneratedParser";
  std::string BaseName = "TBaseParser";
  std::string Header;
  std::vector<std::string> Includes;
  std::vector<std::string> Starts;
  std::vector<std::string> Memos;
  std::vector<std::string> Shapes;
  bool Build = false;
  // The builders written apart (--builder): their class, its base (derived from the recogniser's
  // class) with the header declaring it, and how the generated source includes its own header.
  std::string BuilderClass;
  std::string BuilderBase;
  std::string BuilderBaseHeader;
  std::string BuilderHeader;
  std::vector<std::string> BuilderIncludes;
  std::vector<Rule> Rules;
  std::map<std::string, int> ByName;
};

// ---- Reading the description --------------------------------------------------------------------

class Reader {
public:
  explicit Reader(std::string aText) : S(std::move(aText)) {}

  Grammar Read() {
    Grammar g;
    for (;;) {
      Skip();
      if (P >= S.size()) break;
      if (S[P] == '@') {
        ++P;
        const std::string d = Ident();
        if (d == "class") {
          g.ClassName = Ident();
        } else if (d == "base") {
          g.BaseName = Ident();
        } else if (d == "header") {
          g.Header = Str();
        } else if (d == "include") {
          g.Includes.push_back(Str());
        } else if (d == "start") {
          while (IdentOnLine()) g.Starts.push_back(Ident());
        } else if (d == "memo") {
          while (IdentOnLine()) g.Memos.push_back(Ident());
        } else if (d == "shapes") {
          while (IdentOnLine()) g.Shapes.push_back(Ident());
        } else if (d == "build") {
          g.Build = true;
        } else if (d == "builder") {
          g.BuilderClass = Ident();
        } else if (d == "builderbase") {
          g.BuilderBase = Ident();
          g.BuilderBaseHeader = Str();
        } else if (d == "builderheader") {
          g.BuilderHeader = Str();
        } else if (d == "builderinclude") {
          g.BuilderIncludes.push_back(Str());
        } else {
          Fail(Line, "unknown directive @" + d);
        }
        continue;
      }
      Rule r;
      r.Line = Line;
      r.Name = Ident();
      Skip();
      if (Peek('<')) r.Params = Angle();
      Expect('=');
      r.Body = Expr();
      Expect(';');
      if (g.ByName.count(r.Name)) Fail(r.Line, "rule " + r.Name + " defined twice");
      r.Index = static_cast<int>(g.Rules.size());
      g.ByName[r.Name] = r.Index;
      g.Rules.push_back(std::move(r));
    }
    return g;
  }

private:
  void Skip() {
    while (P < S.size()) {
      if (S[P] == '\n') {
        ++Line;
        ++P;
      } else if (std::isspace(static_cast<unsigned char>(S[P]))) {
        ++P;
      } else if (S.compare(P, 2, "//") == 0) {
        while (P < S.size() && S[P] != '\n') ++P;
      } else if (S.compare(P, 2, "/*") == 0) {
        const std::size_t e = S.find("*/", P + 2);
        if (e == std::string::npos) Fail(Line, "unterminated comment");
        for (std::size_t i = P; i < e; ++i)
          if (S[i] == '\n') ++Line;
        P = e + 2;
      } else {
        break;
      }
    }
  }
  bool Peek(char c) {
    Skip();
    return P < S.size() && S[P] == c;
  }
  bool PeekStr(const char* s) {
    Skip();
    return S.compare(P, std::char_traits<char>::length(s), s) == 0;
  }
  // A directive's list of names ends with its line.
  bool IdentOnLine() {
    while (P < S.size() && (S[P] == ' ' || S[P] == '\t')) ++P;
    return P < S.size() && (std::isalpha(static_cast<unsigned char>(S[P])) || S[P] == '_');
  }
  bool PeekIdent() {
    Skip();
    return P < S.size() && (std::isalpha(static_cast<unsigned char>(S[P])) || S[P] == '_');
  }
  void Expect(char c) {
    if (!Peek(c)) Fail(Line, std::string("'") + c + "' expected");
    ++P;
  }
  std::string Ident() {
    if (!PeekIdent()) Fail(Line, "a name expected");
    const std::size_t b = P;
    while (P < S.size() && (std::isalnum(static_cast<unsigned char>(S[P])) || S[P] == '_')) ++P;
    return S.substr(b, P - b);
  }
  std::string Str() {
    Expect('"');
    const std::size_t b = P;
    while (P < S.size() && S[P] != '"' && S[P] != '\n') ++P;
    if (P >= S.size() || S[P] != '"') Fail(Line, "unterminated string");
    return S.substr(b, P++ - b);
  }
  // "<" ... ">" with nested angle brackets, as written.
  std::string Angle() {
    Expect('<');
    int depth = 1;
    const std::size_t b = P;
    while (P < S.size() && depth > 0) {
      if (S[P] == '<') ++depth;
      if (S[P] == '>') --depth;
      if (S[P] == '\n') ++Line;
      ++P;
    }
    if (depth) Fail(Line, "unterminated <...>");
    return S.substr(b, P - 1 - b);
  }
  Node Expr() {
    Node c;
    c.K = Node::Choice;
    c.Line = Line;
    c.Kids.push_back(Sequence());
    while (Peek('|')) {
      ++P;
      c.Kids.push_back(Sequence());
    }
    if (c.Kids.size() == 1) return std::move(c.Kids[0]);
    return c;
  }
  Node Sequence() {
    Node s;
    s.K = Node::Seq;
    s.Line = Line;
    for (;;) {
      Skip();
      if (P >= S.size()) break;
      const char c = S[P];
      if (c == '|' || c == ')' || c == ']' || c == '}' || c == ';') break;
      if (PeekStr(".)")) break;
      s.Kids.push_back(Element());
    }
    bool onlyActions = true;
    for (const Node& k : s.Kids) onlyActions = onlyActions && k.K == Node::Action;
    if (onlyActions) Fail(s.Line, "an empty alternative: write the part as optional instead");
    if (s.Kids.size() == 1) return std::move(s.Kids[0]);
    return s;
  }
  Node Element() {
    Node n;
    n.Line = Line;
    if (PeekStr("(.")) {
      P += 2;
      const std::size_t e = S.find(".)", P);
      if (e == std::string::npos) Fail(Line, "unterminated action");
      n.K = Node::Action;
      n.Name = S.substr(P, e - P);
      for (char ch : n.Name)
        if (ch == '\n') ++Line;
      P = e + 2;
      return n;
    }
    const char c = S[P];
    if (c == '"') {
      const std::string a = Str();
      n.Tok = TokenNumber(a, n.Line);
      n.K = Node::Token;
      if (PeekStr("..")) {
        P += 2;
        const std::string b = Str();
        n.K = Node::Range;
        n.Lo = n.Tok;
        n.Hi = TokenNumber(b, n.Line);
        if (n.Hi < n.Lo) Fail(n.Line, "an empty range");
      }
      return n;
    }
    if (c == '(' || c == '[' || c == '{') {
      ++P;
      Node inner = Expr();
      Expect(c == '(' ? ')' : c == '[' ? ']' : '}');
      if (c == '(') return inner;
      n.K = c == '[' ? Node::Option : Node::Repeat;
      n.Kids.push_back(std::move(inner));
      return n;
    }
    if (PeekIdent()) {
      n.K = Node::Ref;
      n.Name = Ident();
      if (P < S.size() && S[P] == '<') n.Args = Angle();
      return n;
    }
    Fail(Line, std::string("unexpected '") + c + "'");
  }

  std::string S;
  std::size_t P = 0;
  int Line = 1;
};

// ---- Analysis -----------------------------------------------------------------------------------

bool HasAction(const Node& n) {
  if (n.K == Node::Action) return true;
  for (const Node& k : n.Kids)
    if (HasAction(k)) return true;
  return false;
}

// A terminal set: one token, a range, or a choice between such, without actions. The recogniser
// tests it in one step and writes no code; the walk and the build see the token itself.
bool IsTerm(const Node& n) {
  switch (n.K) {
    case Node::Token:
    case Node::Range:
      return true;
    case Node::Choice:
      for (const Node& k : n.Kids)
        if (!IsTerm(k)) return false;
      return true;
    default:
      return false;
  }
}

void TermMembers(const Node& n, std::set<int>& aBits, std::vector<int>& aExpected) {
  if (n.K == Node::Token) {
    aBits.insert(n.Tok);
    if (std::find(aExpected.begin(), aExpected.end(), n.Tok) == aExpected.end()) aExpected.push_back(n.Tok);
  } else if (n.K == Node::Range) {
    for (int t = n.Lo; t <= n.Hi; ++t) aBits.insert(t);  // a range records nothing as expected
  } else {
    for (const Node& k : n.Kids) TermMembers(k, aBits, aExpected);
  }
}

std::string TermCond(const Node& n, const char* v) {
  if (n.K == Node::Token) return std::string(v) + " == " + std::to_string(n.Tok);
  if (n.K == Node::Range)
    return "(" + std::string(v) + " >= " + std::to_string(n.Lo) + " && " + v + " <= " + std::to_string(n.Hi) + ")";
  std::string s;
  for (const Node& k : n.Kids) s += (s.empty() ? "" : " || ") + TermCond(k, v);
  return "(" + s + ")";
}

class Analysis {
public:
  explicit Analysis(Grammar& g) : G(g) {}

  void Run() {
    if (G.Build && !G.BuilderClass.empty()) Fail(1, "@build and @builder exclude each other");
    if (!G.BuilderClass.empty() && (G.BuilderBase.empty() || G.BuilderHeader.empty()))
      Fail(1, "@builder needs @builderbase and @builderheader");
    for (Rule& r : G.Rules) Resolve(r.Body, r);
    for (const std::string& s : G.Starts)
      if (!G.ByName.count(s)) Fail(1, "start rule " + s + " is not defined");
    if (G.Starts.empty()) Fail(1, "no @start rule");
    for (std::size_t i = 0; i < G.Memos.size(); ++i) {
      auto it = G.ByName.find(G.Memos[i]);
      if (it == G.ByName.end()) Fail(1, "@memo rule " + G.Memos[i] + " is not defined");
      G.Rules[static_cast<std::size_t>(it->second)].Memo = static_cast<int>(i);
    }
    for (const std::string& name : G.Shapes) {
      auto it = G.ByName.find(name);
      if (it == G.ByName.end()) Fail(1, "@shapes rule " + name + " is not defined");
      Rule& r = G.Rules[static_cast<std::size_t>(it->second)];
      if (r.Memo >= 0) Fail(1, "rule " + name + " is both @memo and @shapes");
      r.Shape = true;
    }
    // Which rules may match nothing, to a fixed point.
    Nullable.assign(G.Rules.size(), false);
    for (bool changed = true; changed;) {
      changed = false;
      for (Rule& r : G.Rules)
        if (!Nullable[static_cast<std::size_t>(r.Index)] && IsNullable(r.Body)) {
          Nullable[static_cast<std::size_t>(r.Index)] = true;
          changed = true;
        }
    }
    for (Rule& r : G.Rules) CheckRepeats(r.Body);
    // Left recursion, and recursion that holds no mark.
    Left.assign(G.Rules.size(), {});
    Bare.assign(G.Rules.size(), {});
    for (Rule& r : G.Rules) {
      LeftCalls(r.Body, Left[static_cast<std::size_t>(r.Index)]);
      BareCalls(r.Body, Bare[static_cast<std::size_t>(r.Index)]);
    }
    FindCycle(Left, "left recursion: the recogniser would call itself without reading a token");
    FindCycle(Bare, "recursion through no choice, option or repetition: its depth would hold no mark");
    // Every rule must be reachable from a start rule.
    std::vector<bool> seen(G.Rules.size(), false);
    std::function<void(const Node&)> visit = [&](const Node& n) {
      if (n.K == Node::Ref) {
        const auto i = static_cast<std::size_t>(G.ByName[n.Name]);
        if (!seen[i]) {
          seen[i] = true;
          visit(G.Rules[i].Body);
        }
      }
      for (const Node& k : n.Kids) visit(k);
    };
    for (const std::string& s : G.Starts) {
      const auto i = static_cast<std::size_t>(G.ByName[s]);
      seen[i] = true;
      visit(G.Rules[i].Body);
    }
    for (const Rule& r : G.Rules)
      if (!seen[static_cast<std::size_t>(r.Index)]) Fail(r.Line, "rule " + r.Name + " is never used");
  }

  std::vector<bool> Nullable;

private:
  void Resolve(const Node& n, const Rule& r) {
    if (n.K == Node::Ref && !G.ByName.count(n.Name)) Fail(n.Line, "rule " + n.Name + " is not defined");
    if (!G.Build && G.BuilderClass.empty() && !n.Args.empty()) Fail(n.Line, "arguments without @build or @builder");
    for (const Node& k : n.Kids) Resolve(k, r);
  }
  bool IsNullable(const Node& n) const {
    switch (n.K) {
      case Node::Token:
      case Node::Range:
        return false;
      case Node::Ref:
        return Nullable[static_cast<std::size_t>(G.ByName.at(n.Name))];
      case Node::Seq:
        for (const Node& k : n.Kids)
          if (!IsNullable(k)) return false;
        return true;
      case Node::Choice:
        for (const Node& k : n.Kids)
          if (IsNullable(k)) return true;
        return false;
      default:
        return true;
    }
  }
  void CheckRepeats(const Node& n) const {
    if (n.K == Node::Repeat && IsNullable(n.Kids[0]))
      Fail(n.Line, "a repetition of something that may match nothing would never end");
    for (const Node& k : n.Kids) CheckRepeats(k);
  }
  // Rules called before any token must have been read; returns whether n may match nothing.
  bool LeftCalls(const Node& n, std::set<int>& out) const {
    switch (n.K) {
      case Node::Ref:
        out.insert(G.ByName.at(n.Name));
        return IsNullable(n);
      case Node::Seq:
        for (const Node& k : n.Kids)
          if (!LeftCalls(k, out)) return false;
        return true;
      case Node::Choice: {
        bool any = false;
        for (const Node& k : n.Kids) any = LeftCalls(k, out) || any;
        return any;
      }
      case Node::Option:
      case Node::Repeat:
        LeftCalls(n.Kids[0], out);
        return true;
      default:
        return IsNullable(n);
    }
  }
  // Rules called outside every construct that holds a mark while it runs.
  void BareCalls(const Node& n, std::set<int>& out) const {
    if (n.K == Node::Ref) out.insert(G.ByName.at(n.Name));
    if (n.K == Node::Choice || n.K == Node::Option || n.K == Node::Repeat) return;
    for (const Node& k : n.Kids) BareCalls(k, out);
  }
  void FindCycle(const std::vector<std::set<int>>& edges, const std::string& what) const {
    std::vector<int> state(edges.size(), 0);
    std::vector<int> path;
    std::function<void(int)> dfs = [&](int v) {
      state[static_cast<std::size_t>(v)] = 1;
      path.push_back(v);
      for (int w : edges[static_cast<std::size_t>(v)]) {
        if (state[static_cast<std::size_t>(w)] == 1) {
          std::string cycle;
          auto it = std::find(path.begin(), path.end(), w);
          for (; it != path.end(); ++it) cycle += G.Rules[static_cast<std::size_t>(*it)].Name + " -> ";
          Fail(G.Rules[static_cast<std::size_t>(w)].Line, what + ": " + cycle + G.Rules[static_cast<std::size_t>(w)].Name);
        }
        if (state[static_cast<std::size_t>(w)] == 0) dfs(w);
      }
      path.pop_back();
      state[static_cast<std::size_t>(v)] = 2;
    };
    for (std::size_t i = 0; i < edges.size(); ++i)
      if (state[i] == 0) dfs(static_cast<int>(i));
  }

  Grammar& G;
  std::vector<std::set<int>> Left, Bare;
};

// ---- Writing the parser -------------------------------------------------------------------------

std::string Escape(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '"' || c == '\\') o += '\\';
    o += c;
  }
  return o;
}

// The grammar text of a node, for reports of decisions.
std::string Text(const Node& n, bool aTop = true) {
  switch (n.K) {
    case Node::Token:
      return std::string("\"") + kTokens[n.Tok].Text + "\"";
    case Node::Range:
      return std::string("\"") + kTokens[n.Lo].Text + "\" .. \"" + kTokens[n.Hi].Text + "\"";
    case Node::Ref:
      return n.Name;
    case Node::Action:
      return "";
    case Node::Seq: {
      std::string s;
      for (const Node& k : n.Kids) {
        const std::string t = Text(k, false);
        if (!t.empty()) s += (s.empty() ? "" : " ") + t;
      }
      return s;
    }
    case Node::Choice: {
      std::string s;
      for (const Node& k : n.Kids) s += (s.empty() ? "" : " | ") + Text(k, false);
      return aTop ? s : "(" + s + ")";
    }
    case Node::Option:
      return "[" + Text(n.Kids[0]) + "]";
    case Node::Repeat:
      return "{" + Text(n.Kids[0]) + "}";
  }
  return "";
}

class Writer {
public:
  explicit Writer(Grammar& g) : G(g) {}

  void Number() {
    for (Rule& r : G.Rules) Number(r.Body, r);
  }

  std::string HeaderText() const {
    std::ostringstream o;
    o << "#pragma once\n// Generated by the grammar generator from " << gFile << "; do not edit.\n\n"
      << "#include <cstdint>\n\n#include \"engine/sqlparse/nxsqlGrammarSupport.h\"\n";
    for (const std::string& i : G.Includes) o << "#include \"" << i << "\"\n";
    o << "\nnamespace korvi {\n\nclass " << G.ClassName << " : public " << G.BaseName << " {\npublic:\n";
    o << "  enum TRule : int {\n";
    for (const Rule& r : G.Rules) o << "    r" << r.Name << " = " << r.Index << ",\n";
    o << "  };\n";
    o << "  static constexpr int RuleCount = " << G.Rules.size() << ";\n";
    o << "  static constexpr int DecisionCount = " << Decisions.size() << ";\n";
    o << "  static constexpr int MemoCount = " << G.Memos.size() << ";\n";
    o << "  static const char* RuleName(int aRule);\n";
    o << "  static const TGrammarDecision& Decision(int aDecision);\n\n";
    o << "  using " << G.BaseName << "::" << G.BaseName << ";\n\n";
    o << "protected:\n";
    o << "  // Recognisers.\n";
    for (const Rule& r : G.Rules) {
      o << "  bool P_" << r.Name << "();\n";
      if (r.Memo >= 0 || r.Shape) o << "  bool R_" << r.Name << "();\n";
    }
    for (const std::string& h : HelperDecls) o << "  " << h << ";\n";
    o << "  // The walk.\n";
    for (const Rule& r : G.Rules) o << "  void W_" << r.Name << "(TnxGrammarVisitor& V);\n";
    if (G.Build) {
      o << "  // Builders.\n";
      for (const Rule& r : G.Rules) o << "  void B_" << r.Name << "(" << r.Params << ");\n";
    }
    o << "};\n\n}  // namespace korvi\n";
    return o.str();
  }

  std::string SourceText() {
    std::ostringstream o;
    o << "// Generated by the grammar generator from " << gFile << "; do not edit.\n";
    o << "#include \"" << G.Header << "\"\n\nnamespace korvi {\n\nnamespace {\n\n";
    // Token sets.
    for (std::size_t i = 0; i < Sets.size(); ++i) {
      std::uint64_t bits[6] = {};
      for (int t : Sets[i].first) bits[t >> 6] |= std::uint64_t{1} << (t & 63);
      o << "const TTokenSet kSet" << i << " = {{";
      for (int w = 0; w < 6; ++w) o << (w ? ", " : "") << "0x" << std::hex << bits[w] << std::dec << "ull";
      o << "}};\n";
      o << "const std::int16_t kExpected" << i << "[] = {";
      for (std::size_t k = 0; k < Sets[i].second.size(); ++k) o << (k ? ", " : "") << Sets[i].second[k];
      if (Sets[i].second.empty()) o << "0";
      o << "};\n";
    }
    // Decisions.
    for (std::size_t d = 0; d < Decisions.size(); ++d) {
      o << "const char* const kDecisionTexts" << d << "[] = {";
      for (std::size_t k = 0; k < Decisions[d].Texts.size(); ++k)
        o << (k ? ", " : "") << "\"" << Escape(Decisions[d].Texts[k]) << "\"";
      o << "};\n";
    }
    o << "const TGrammarDecision kDecisions[] = {\n";
    for (std::size_t d = 0; d < Decisions.size(); ++d)
      o << "    {" << Decisions[d].Rule << ", '" << Decisions[d].Kind << "', " << Decisions[d].Texts.size()
        << ", kDecisionTexts" << d << ", " << Decisions[d].Line << "},\n";
    if (Decisions.empty()) o << "    {0, '|', 0, nullptr, 0},\n";
    o << "};\n\nconst char* const kRuleNames[] = {\n";
    for (const Rule& r : G.Rules) o << "    \"" << r.Name << "\",\n";
    o << "};\n\n}  // namespace\n\n";
    o << "const char* " << G.ClassName << "::RuleName(int aRule) {\n"
      << "  return aRule >= 0 && aRule < RuleCount ? kRuleNames[aRule] : \"\";\n}\n\n";
    o << "const TGrammarDecision& " << G.ClassName << "::Decision(int aDecision) { return kDecisions[aDecision]; }\n\n";
    o << Functions.str();
    o << "}  // namespace korvi\n";
    return o.str();
  }

  // The builders alone, in the class named by @builder (the --builder run).
  std::string BuilderHeaderText() const {
    std::ostringstream o;
    o << "#pragma once\n// Generated by the grammar generator from " << gFile << "; do not edit.\n\n"
      << "#include \"" << G.BuilderBaseHeader << "\"\n";
    for (const std::string& i : G.BuilderIncludes) o << "#include \"" << i << "\"\n";
    o << "\nnamespace korvi {\n\nclass " << G.BuilderClass << " : public " << G.BuilderBase << " {\npublic:\n"
      << "  using " << G.BuilderBase << "::" << G.BuilderBase << ";\n\nprotected:\n";
    for (const Rule& r : G.Rules) o << "  void B_" << r.Name << "(" << r.Params << ");\n";
    o << "};\n\n}  // namespace korvi\n";
    return o.str();
  }

  std::string BuilderSourceText() {
    for (const Rule& r : G.Rules) {
      CurRule = &r;
      Fn() << "void " << G.BuilderClass << "::B_" << r.Name << "(" << r.Params << ") {\n";
      Replay(r.Body, 1, true);
      Fn() << "}\n\n";
    }
    std::ostringstream o;
    o << "// Generated by the grammar generator from " << gFile << "; do not edit.\n";
    o << "#include \"" << G.BuilderHeader << "\"\n\nnamespace korvi {\n\n" << Functions.str()
      << "}  // namespace korvi\n";
    return o.str();
  }

  void WriteFunctions() {
    for (const Rule& r : G.Rules) {
      CurRule = &r;
      // Recogniser.
      if (r.Memo >= 0) {
        Fn() << "bool " << G.ClassName << "::P_" << r.Name << "() {\n"
             << "  const std::int32_t m_ = MemoState(" << r.Memo << ");\n"
             << "  if (m_ != 0) return MemoReplay(m_);\n"
             << "  const std::int32_t t_ = TokenPtr, c_ = CodePtr;\n"
             << "  const bool ok_ = R_" << r.Name << "();\n"
             << "  MemoStore(" << r.Memo << ", t_, c_, ok_);\n"
             << "  return ok_;\n}\n\n";
        Fn() << "bool " << G.ClassName << "::R_" << r.Name << "() { return " << Rec(r.Body) << "; }\n\n";
      } else if (r.Shape) {
        Fn() << "bool " << G.ClassName << "::P_" << r.Name << "() {\n"
             << "  const std::int32_t t_ = TokenPtr, c_ = CodePtr;\n"
             << "  if (ShapeReplay(t_)) return true;\n"
             << "  const bool ok_ = R_" << r.Name << "();\n"
             << "  if (ok_) ShapeStore(t_, c_);\n"
             << "  return ok_;\n}\n\n";
        Fn() << "bool " << G.ClassName << "::R_" << r.Name << "() { return " << Rec(r.Body) << "; }\n\n";
      } else {
        Fn() << "bool " << G.ClassName << "::P_" << r.Name << "() { return " << Rec(r.Body) << "; }\n\n";
      }
      // Walk.
      Fn() << "void " << G.ClassName << "::W_" << r.Name << "(TnxGrammarVisitor& V) {\n"
           << "  V.EnterRule(r" << r.Name << ", TokenPtr);\n";
      Replay(r.Body, 1, false);
      Fn() << "  V.LeaveRule(r" << r.Name << ", TokenPtr);\n}\n\n";
      // Builder.
      if (G.Build) {
        Fn() << "void " << G.ClassName << "::B_" << r.Name << "(" << r.Params << ") {\n";
        Replay(r.Body, 1, true);
        Fn() << "}\n\n";
      }
    }
    Functions << Helpers.str();
  }

private:
  struct DecisionInfo {
    int Rule;
    char Kind;
    std::vector<std::string> Texts;
    int Line;
  };

  std::ostringstream& Fn() { return Functions; }

  void Number(Node& n, const Rule& r) {
    if (n.K == Node::Choice || n.K == Node::Option || n.K == Node::Repeat) {
      n.Decision = static_cast<int>(Decisions.size());
      DecisionInfo d{r.Index, n.K == Node::Choice ? '|' : n.K == Node::Option ? '[' : '{', {}, n.Line};
      if (n.K == Node::Choice) {
        for (const Node& k : n.Kids) d.Texts.push_back(Text(k));
      } else {
        const std::string t = Text(n.Kids[0]);
        d.Texts.push_back(n.K == Node::Option ? "absent: " + t : "no more: " + t);
        d.Texts.push_back(n.K == Node::Option ? "present: " + t : "once more: " + t);
      }
      Decisions.push_back(std::move(d));
    }
    for (Node& k : n.Kids) Number(k, r);
  }

  int SetOf(const Node& n) {
    std::set<int> bits;
    std::vector<int> expected;
    TermMembers(n, bits, expected);
    for (std::size_t i = 0; i < Sets.size(); ++i)
      if (Sets[i].first == bits && Sets[i].second == expected) return static_cast<int>(i);
    Sets.emplace_back(bits, expected);
    return static_cast<int>(Sets.size()) - 1;
  }

  // The recogniser of a node as a Boolean expression.
  std::string Rec(const Node& n) {
    switch (n.K) {
      case Node::Token:
        return "Expect(" + std::to_string(n.Tok) + ")";
      case Node::Range:
        return "ExpectRange(" + std::to_string(n.Lo) + ", " + std::to_string(n.Hi) + ")";
      case Node::Ref:
        return "P_" + n.Name + "()";
      case Node::Action:
        return "true";
      case Node::Seq: {
        std::string s;
        for (const Node& k : n.Kids) {
          if (k.K == Node::Action) continue;
          s += (s.empty() ? "" : " && ") + Rec(k);
        }
        return s.empty() ? "true" : "(" + s + ")";
      }
      case Node::Choice: {
        if (IsTerm(n)) {
          const int s = SetOf(n);
          return "ExpectSet(kSet" + std::to_string(s) + ", kExpected" + std::to_string(s) + ", " +
                 std::to_string(Sets[static_cast<std::size_t>(s)].second.size()) + ")";
        }
        // The parser records the alternative taken in one byte.
        if (n.Kids.size() > 256) Fail(n.Line, "a choice of more than 256 alternatives");
        const std::string name = Helper(n, "choice");
        // The alternatives first: their own helpers are written before this one.
        std::vector<std::string> alts;
        for (const Node& k : n.Kids) alts.push_back(Rec(k));
        std::ostringstream h;
        h << "bool " << G.ClassName << "::" << name << "() {\n  Push0();\n";
        for (std::size_t k = 0; k < alts.size(); ++k) {
          if (k > 0) h << "  RestoreN(" << k << ");\n";
          h << "  if (" << alts[k] << ") {\n    Drop();\n    return true;\n  }\n";
        }
        h << "  PopRestore();\n  return false;\n}\n\n";
        Helpers << h.str();
        return name + "()";
      }
      case Node::Option: {
        const Node& b = n.Kids[0];
        if (IsTerm(b)) return "((void)" + Rec(b) + ", true)";
        const std::string name = Helper(n, "option");
        const std::string body = Rec(b);
        Helpers << "bool " << G.ClassName << "::" << name << "() {\n  Push1();\n  if (" << body
                << ")\n    Drop();\n  else\n    PopRestore0();\n  return true;\n}\n\n";
        return name + "()";
      }
      case Node::Repeat: {
        const Node& b = n.Kids[0];
        const std::string name = Helper(n, "repeat");
        const std::string body = Rec(b);
        if (IsTerm(b)) {
          Helpers << "bool " << G.ClassName << "::" << name << "() {\n  while (" << body << ") {\n  }\n  return true;\n}\n\n";
        } else {
          Helpers << "bool " << G.ClassName << "::" << name << "() {\n  for (;;) {\n    Push1();\n    if (!" << body
                  << ") {\n      PopRestore0();\n      return true;\n    }\n    Drop();\n  }\n}\n\n";
        }
        return name + "()";
      }
    }
    return "false";
  }

  std::string Helper(const Node& n, const char* kind) {
    const std::string name = "P_" + CurRule->Name + "_" + kind + std::to_string(n.Decision);
    HelperDecls.push_back("bool " + name + "()");
    return name;
  }

  void Ind(int d) {
    for (int i = 0; i < d; ++i) Functions << "  ";
  }

  // The walk (aBuild false) or the build (aBuild true) of a node: replays the codes.
  void Replay(const Node& n, int d, bool aBuild) {
    switch (n.K) {
      case Node::Token:
      case Node::Range:
        Ind(d);
        Functions << (aBuild ? "++TokenPtr;\n" : "V.Token(TokenPtr++);\n");
        return;
      case Node::Ref:
        Ind(d);
        if (aBuild)
          Functions << "B_" << n.Name << "(" << n.Args << ");\n";
        else
          Functions << "W_" << n.Name << "(V);\n";
        return;
      case Node::Action:
        if (aBuild) {
          Ind(d);
          Functions << n.Name << "\n";
        }
        return;
      case Node::Seq:
        for (const Node& k : n.Kids) Replay(k, d, aBuild);
        return;
      case Node::Choice:
        if (IsTerm(n)) {
          if (!aBuild) {
            Ind(d);
            Functions << "{\n";
            Ind(d + 1);
            Functions << "const int t_ = CurType();\n";
            for (std::size_t k = 0; k < n.Kids.size(); ++k) {
              Ind(d + 1);
              Functions << (k ? "else if (" : "if (") << TermCond(n.Kids[k], "t_") << ") V.Decision(" << n.Decision
                        << ", " << k << ");\n";
            }
            Ind(d + 1);
            Functions << "V.Token(TokenPtr++);\n";
            Ind(d);
            Functions << "}\n";
          } else {
            Ind(d);
            Functions << "++TokenPtr;\n";
          }
          return;
        }
        Ind(d);
        Functions << "switch (NextCode()) {\n";
        for (std::size_t k = 0; k < n.Kids.size(); ++k) {
          Ind(d + 1);
          Functions << "case " << k << ": {\n";
          if (!aBuild) {
            Ind(d + 2);
            Functions << "V.Decision(" << n.Decision << ", " << k << ");\n";
          }
          Replay(n.Kids[k], d + 2, aBuild);
          Ind(d + 2);
          Functions << "break;\n";
          Ind(d + 1);
          Functions << "}\n";
        }
        Ind(d + 1);
        Functions << "default:\n";
        Ind(d + 2);
        Functions << "RaiseCodeMismatch();\n";
        Ind(d);
        Functions << "}\n";
        return;
      case Node::Option:
      case Node::Repeat: {
        const Node& b = n.Kids[0];
        const bool term = IsTerm(b);
        const std::string cond = term ? TermCond(b, "CurType()") : "NextCode() != 0";
        Ind(d);
        Functions << (n.K == Node::Option ? "if (" : "while (") << cond << ") {\n";
        if (!aBuild) {
          Ind(d + 1);
          Functions << "V.Decision(" << n.Decision << ", 1);\n";
        }
        Replay(b, d + 1, aBuild);
        Ind(d);
        Functions << "}\n";
        if (!aBuild) {
          Ind(d);
          Functions << (n.K == Node::Option ? "else\n" : "");
          Ind(d + (n.K == Node::Option ? 1 : 0));
          Functions << "V.Decision(" << n.Decision << ", 0);\n";
        }
        return;
      }
    }
  }

  Grammar& G;
  const Rule* CurRule = nullptr;
  std::vector<DecisionInfo> Decisions;
  std::vector<std::pair<std::set<int>, std::vector<int>>> Sets;
  std::vector<std::string> HelperDecls;
  std::ostringstream Functions, Helpers;
};

void WriteIfChanged(const std::string& aPath, const std::string& aText) {
  {
    std::ifstream in(aPath, std::ios::binary);
    if (in) {
      std::stringstream ss;
      ss << in.rdbuf();
      if (ss.str() == aText) return;  // keeps the time stamp: nothing recompiles
    }
  }
  std::ofstream out(aPath, std::ios::binary);
  out << aText;
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", aPath.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool builder = false;
  if (argc == 5 && std::string(argv[1]) == "--builder") {
    builder = true;
    ++argv;
    --argc;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s [--builder] <grammar> <out.h> <out.cpp>\n", argv[0]);
    return 2;
  }
  gFile = argv[1];
  std::ifstream in(gFile, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  // Only the file's name goes into the generated text, so that it is the same in every checkout.
  const std::size_t slash = gFile.find_last_of('/');
  const std::string shortName = slash == std::string::npos ? gFile : gFile.substr(slash + 1);
  Grammar g = Reader(ss.str()).Read();
  if (g.Header.empty()) Fail(1, "no @header");
  Analysis(g).Run();
  gFile = shortName;
  Writer w(g);
  if (builder) {
    if (g.BuilderClass.empty()) Fail(1, "--builder needs @builder");
    const std::string source = w.BuilderSourceText();
    WriteIfChanged(argv[2], w.BuilderHeaderText());
    WriteIfChanged(argv[3], source);
    return 0;
  }
  w.Number();
  w.WriteFunctions();
  WriteIfChanged(argv[2], w.HeaderText());
  WriteIfChanged(argv[3], w.SourceText());
  return 0;
}
