#include "dbaccess/T_DbfFilter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "rtl/CodePage.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

struct TExprValue {
  enum Kind { Null, Bool, Num, Str, Date } K = Null;
  bool B = false;
  double N = 0;
  std::string S;
};

std::string TrimRightBlanksDbfFilter(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return std::string(s.substr(0, n));
}

TExprValue FromVariant(const TVariant& v) {
  TExprValue r;
  if (v.IsNull() || v.IsEmpty()) return r;
  switch (v.VarType()) {
    case varBoolean: r.K = TExprValue::Bool; r.B = v.AsBoolean(); break;
    case varDate: r.K = TExprValue::Date; r.N = v.AsDateTime(); break;
    case varString: r.K = TExprValue::Str; r.S = v.AsString(); break;
    case varBytes: r.K = TExprValue::Str; r.S = v.AsString(); break;
    default:
      if (v.IsNumeric()) {
        r.K = TExprValue::Num;
        r.N = v.AsDouble();
      }
      break;
  }
  return r;
}

// A date from "YYYYMMDD", "YYYY-MM-DD" or the Czech "d.m.yyyy".
bool TextToDate(const std::string& s, double& d) {
  const std::string t = Trim(s);
  int y, m, dd;
  if (t.size() == 8 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    y = std::stoi(t.substr(0, 4));
    m = std::stoi(t.substr(4, 2));
    dd = std::stoi(t.substr(6, 2));
  } else if (t.size() == 10 && t[4] == '-' && t[7] == '-') {
    if (!TryStrToInt(t.substr(0, 4), y) || !TryStrToInt(t.substr(5, 2), m) ||
        !TryStrToInt(t.substr(8, 2), dd))
      return false;
  } else {
    return TryStrToDate(t, d);
  }
  return TryEncodeDate(y, m, dd, d);
}

bool Truth(const TExprValue& v) {
  return (v.K == TExprValue::Bool && v.B) || (v.K == TExprValue::Num && v.N != 0);
}

std::string Mirror(const std::string& op) {
  if (op == "<") return ">";
  if (op == ">") return "<";
  if (op == "<=") return ">=";
  if (op == ">=") return "<=";
  return op;
}

bool Test(const std::string& op, int c) {
  if (op == "=" || op == "==") return c == 0;
  if (op == "<>" || op == "!=" || op == "#") return c != 0;
  if (op == "<") return c < 0;
  if (op == ">") return c > 0;
  if (op == "<=") return c <= 0;
  if (op == ">=") return c >= 0;
  return false;
}

// A comparison of two values. The operator is a local copy: turning the operands round for
// mixed kinds must not change the expression for the next record.
bool Compare(std::string op, TExprValue a, TExprValue b, bool caseInsensitive) {
  if (a.K == TExprValue::Null || b.K == TExprValue::Null) return false;
  // Bring mixed kinds together: texts are read as numbers or dates against those.
  if (a.K == TExprValue::Str && b.K == TExprValue::Date) std::swap(a, b), op = Mirror(op);
  if (a.K == TExprValue::Date && b.K == TExprValue::Str) {
    double d;
    if (!TextToDate(b.S, d)) return false;
    b.K = TExprValue::Date;
    b.N = d;
  }
  if (a.K == TExprValue::Str && b.K == TExprValue::Num) std::swap(a, b), op = Mirror(op);
  if (a.K == TExprValue::Num && b.K == TExprValue::Str) {
    double d;
    if (!TryStrToFloat(StringReplaceAll(Trim(b.S), ",", "."), d, InvariantFormatSettings())) return false;
    b.K = TExprValue::Num;
    b.N = d;
  }
  if (a.K == TExprValue::Str && b.K == TExprValue::Str) {
    std::string x = TrimRightBlanksDbfFilter(a.S), y = TrimRightBlanksDbfFilter(b.S);
    if (caseInsensitive) {
      x = AnsiLowerCase(x);
      y = AnsiLowerCase(y);
    }
    if (op == "$") return y.find(x) != std::string::npos;
    if ((op == "=" || op == "<>") && !y.empty() && y.back() == '*') {
      // Partial compare: the text begins with what stands before the star.
      const bool eq = x.compare(0, y.size() - 1, y, 0, y.size() - 1) == 0;
      return op == "=" ? eq : !eq;
    }
    const int c = caseInsensitive ? AnsiCompareText(x, y) : AnsiCompareStr(x, y);
    return Test(op, c);
  }
  if (a.K == TExprValue::Bool && b.K == TExprValue::Bool) return Test(op, int(a.B) - int(b.B));
  if ((a.K == TExprValue::Num || a.K == TExprValue::Date) && (b.K == TExprValue::Num || b.K == TExprValue::Date)) {
    const double d = a.N - b.N;
    const double tol = a.K == TExprValue::Date ? 0.5 / 86400.0 : 1e-9 * std::max(1.0, std::fabs(a.N));
    return Test(op, std::fabs(d) <= tol ? 0 : (d < 0 ? -1 : 1));
  }
  return false;
}

TExprValue Arith(char op, const TExprValue& a, const TExprValue& b) {
  TExprValue r;
  if (op == '+' && a.K == TExprValue::Str && b.K == TExprValue::Str) {
    r.K = TExprValue::Str;
    r.S = a.S + b.S;
    return r;
  }
  if (a.K == TExprValue::Date && b.K == TExprValue::Num && (op == '+' || op == '-')) {
    r.K = TExprValue::Date;
    r.N = op == '+' ? a.N + b.N : a.N - b.N;
    return r;
  }
  if (a.K != TExprValue::Num || b.K != TExprValue::Num) return r;
  r.K = TExprValue::Num;
  if (op == '+') r.N = a.N + b.N;
  else if (op == '-') r.N = a.N - b.N;
  else if (op == '*') r.N = a.N * b.N;
  else if (b.N == 0) r.K = TExprValue::Null;
  else r.N = a.N / b.N;
  return r;
}

// A whole number of a function argument held to [lo, hi]; NaN gives lo.
std::size_t Clamped(double v, std::size_t lo, std::size_t hi) {
  if (!(v >= static_cast<double>(lo))) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<std::size_t>(std::round(v));
}

TExprValue CallFunction(const std::string& name, const std::vector<TExprValue>& v) {
  TExprValue r;
  auto str = [&](std::string s) { r.K = TExprValue::Str; r.S = std::move(s); return r; };
  auto num = [&](double n) { r.K = TExprValue::Num; r.N = n; return r; };
  if (name == "EMPTY") {
    r.K = TExprValue::Bool;
    const TExprValue& a = v[0];
    r.B = a.K == TExprValue::Null || (a.K == TExprValue::Str && Trim(a.S).empty()) ||
          (a.K == TExprValue::Num && a.N == 0) || (a.K == TExprValue::Bool && !a.B) ||
          (a.K == TExprValue::Date && a.N == 0);
    return r;
  }
  if (v[0].K == TExprValue::Null) return r;
  if (name == "UPPER" && v[0].K == TExprValue::Str) return str(AnsiUpperCase(v[0].S));
  if (name == "LOWER" && v[0].K == TExprValue::Str) return str(AnsiLowerCase(v[0].S));
  if ((name == "TRIM" || name == "RTRIM") && v[0].K == TExprValue::Str) return str(TrimRight(v[0].S));
  if (name == "LTRIM" && v[0].K == TExprValue::Str) return str(TrimLeft(v[0].S));
  if (name == "ALLTRIM" && v[0].K == TExprValue::Str) return str(Trim(v[0].S));
  if (name == "LEN" && v[0].K == TExprValue::Str) return num(static_cast<double>(Utf8Length(v[0].S)));
  if (name == "SUBSTR" && v[0].K == TExprValue::Str && v.size() >= 2 && v[1].K == TExprValue::Num) {
    std::vector<std::size_t> starts;  // where each character begins
    std::size_t pos = 0;
    while (pos < v[0].S.size()) {
      starts.push_back(pos);
      Utf8Next(v[0].S, pos);
    }
    const std::size_t chars = starts.size();
    // Positions count from 1; whatever lies outside the text gives the part inside it.
    const std::size_t from = Clamped(v[1].N, 1, chars + 1);
    const std::size_t count =
        v.size() >= 3 && v[2].K == TExprValue::Num ? Clamped(v[2].N, 0, chars) : chars;
    const std::size_t first = from - 1, last = std::min(chars, first + count);
    if (first >= last) return str({});
    const std::size_t end = last < chars ? starts[last] : v[0].S.size();
    return str(v[0].S.substr(starts[first], end - starts[first]));
  }
  if (name == "VAL" && v[0].K == TExprValue::Str) {
    double d = 0;
    TryStrToFloat(StringReplaceAll(Trim(v[0].S), ",", "."), d, InvariantFormatSettings());
    return num(d);
  }
  if (name == "STR" && v[0].K == TExprValue::Num) return str(FloatToStr(v[0].N, InvariantFormatSettings()));
  if (name == "DTOS" && v[0].K == TExprValue::Date) return str(FormatDateTime("yyyymmdd", v[0].N));
  if (name == "CTOD" && v[0].K == TExprValue::Str) {
    double d;
    if (!TextToDate(v[0].S, d)) return r;
    r.K = TExprValue::Date;
    r.N = d;
    return r;
  }
  if ((name == "YEAR" || name == "MONTH" || name == "DAY") && v[0].K == TExprValue::Date) {
    int y, m, d;
    DecodeDate(v[0].N, y, m, d);
    return num(name == "YEAR" ? y : name == "MONTH" ? m : d);
  }
  return r;
}

}  // namespace

// One part of an expression. Chains of the same operator level (a OR b OR c, a + b - c) are one
// node with many operands, so a long chain adds no depth.
struct TDbfFilterNode {
  enum TKind { nkConst, nkField, nkNot, nkNeg, nkAnd, nkOr, nkArith, nkCompare, nkFunc };
  TKind Kind = nkConst;
  TExprValue Value;                   // nkConst
  int Field = -1;                     // nkField
  std::string Name;                   // nkCompare: the operator; nkFunc: the function
  std::string Ops;                    // nkArith: the operator before each operand but the first
  std::vector<PDbfFilterNode> Args;   // the operands
  bool CaseInsensitive = true;        // nkCompare

  TExprValue Eval(IDbfFilterFields& Fields, const std::uint8_t* Rec) const {
    TExprValue r;
    switch (Kind) {
      case nkConst: return Value;
      case nkField: return FromVariant(Fields.FilterFieldValue(Field, Rec));
      case nkNot: {
        const TExprValue v = Args[0]->Eval(Fields, Rec);
        if (v.K == TExprValue::Null) return r;
        r.K = TExprValue::Bool;
        r.B = !(v.K == TExprValue::Bool ? v.B : v.N != 0);
        return r;
      }
      case nkNeg: {
        TExprValue v = Args[0]->Eval(Fields, Rec);
        if (v.K == TExprValue::Num) v.N = -v.N;
        else v = TExprValue();
        return v;
      }
      case nkAnd:
      case nkOr: {
        const bool all = Kind == nkAnd;
        r.K = TExprValue::Bool;
        r.B = all;
        for (const auto& a : Args)
          if (Truth(a->Eval(Fields, Rec)) != all) {
            r.B = !all;
            break;
          }
        return r;
      }
      case nkArith: {
        r = Args[0]->Eval(Fields, Rec);
        for (std::size_t i = 1; i < Args.size(); ++i) r = Arith(Ops[i - 1], r, Args[i]->Eval(Fields, Rec));
        return r;
      }
      case nkCompare:
        r.K = TExprValue::Bool;
        r.B = Compare(Name, Args[0]->Eval(Fields, Rec), Args[1]->Eval(Fields, Rec), CaseInsensitive);
        return r;
      case nkFunc: {
        std::vector<TExprValue> v;
        v.reserve(Args.size());
        for (const auto& a : Args) v.push_back(a->Eval(Fields, Rec));
        return CallFunction(Name, v);
      }
    }
    return r;
  }
};

void TDbfFilterNodeFree::operator()(TDbfFilterNode* Node) const {
  // The operands are taken out before a node goes, so no destructor reaches into a subtree.
  std::vector<TDbfFilterNode*> pending{Node};
  while (!pending.empty()) {
    TDbfFilterNode* n = pending.back();
    pending.pop_back();
    if (!n) continue;
    for (auto& a : n->Args) pending.push_back(a.release());
    delete n;
  }
}

namespace {

PDbfFilterNode NewNode(TDbfFilterNode::TKind kind) {
  PDbfFilterNode n(new TDbfFilterNode);
  n->Kind = kind;
  return n;
}

struct TToken {
  enum Kind { End, Ident, Number, String, Op, LParen, RParen, Comma } K = End;
  std::string Text;
};

class TExprParser {
public:
  TExprParser(const std::string& text, IDbfFilterFields& fields, bool ci) : FText(text), FFields(fields), FCi(ci) {
    Advance();
  }

  PDbfFilterNode Parse() {
    PDbfFilterNode e = ParseOr();
    if (FTok.K != TToken::End) Error("neočekávaný text");
    return e;
  }

private:
  // One more level of nesting for the lifetime of the guard; refused past the bound.
  class TNesting {
  public:
    explicit TNesting(TExprParser& p) : P(p) {
      if (P.FDepth >= DbfFilterMaxDepth)
        P.Error(Format("výraz je vnořený hlouběji než %d úrovní", DbfFilterMaxDepth));
      ++P.FDepth;
    }
    ~TNesting() { --P.FDepth; }
    TNesting(const TNesting&) = delete;
    TNesting& operator=(const TNesting&) = delete;

  private:
    TExprParser& P;
  };

  [[noreturn]] void Error(const std::string& what) const {
    // The text is shown as far as a reader can take it in.
    constexpr std::size_t kShown = 200;
    std::string shown = FText;
    if (shown.size() > kShown) {
      std::size_t n = kShown;
      while (n > 0 && (static_cast<unsigned char>(shown[n]) & 0xC0) == 0x80) --n;
      shown = shown.substr(0, n) + "…";
    }
    throw EDbfError(Format("Chybný filtr \"%s\": %s (pozice %d)", shown, what, static_cast<int>(FPos)));
  }

  void Advance() {
    while (FPos < FText.size() && std::isspace(static_cast<unsigned char>(FText[FPos]))) ++FPos;
    FTok = TToken();
    if (FPos >= FText.size()) return;
    const char c = FText[FPos];
    if (c == '\'' || c == '"') {
      const std::size_t end = FText.find(c, FPos + 1);
      if (end == std::string::npos) Error("neukončený text");
      FTok.K = TToken::String;
      FTok.Text = FText.substr(FPos + 1, end - FPos - 1);
      FPos = end + 1;
      return;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && FPos + 1 < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos + 1])))) {
      const std::size_t start = FPos;
      while (FPos < FText.size() && (std::isdigit(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '.')) ++FPos;
      FTok.K = TToken::Number;
      FTok.Text = FText.substr(start, FPos - start);
      return;
    }
    if (c == '.') {
      // .AND. .OR. .NOT. .T. .F.
      const std::size_t end = FText.find('.', FPos + 1);
      if (end != std::string::npos && end - FPos <= 4) {
        const std::string word = UpperCase(FText.substr(FPos + 1, end - FPos - 1));
        if (word == "AND" || word == "OR" || word == "NOT" || word == "T" || word == "F" || word == "Y" ||
            word == "N") {
          FTok.K = TToken::Ident;
          FTok.Text = word == "T" || word == "Y" ? "TRUE" : word == "F" || word == "N" ? "FALSE" : word;
          FPos = end + 1;
          return;
        }
      }
      Error("neznámý znak");
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
      const std::size_t start = FPos;
      while (FPos < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[FPos])) ||
                                     FText[FPos] == '_' || static_cast<unsigned char>(FText[FPos]) >= 0x80))
        ++FPos;
      FTok.K = TToken::Ident;
      FTok.Text = FText.substr(start, FPos - start);
      return;
    }
    if (c == '(') { FTok.K = TToken::LParen; ++FPos; return; }
    if (c == ')') { FTok.K = TToken::RParen; ++FPos; return; }
    if (c == ',') { FTok.K = TToken::Comma; ++FPos; return; }
    static const char* ops[] = {"<>", "<=", ">=", "!=", "==", "=", "<", ">", "#", "$", "+", "-", "*", "/"};
    for (const char* op : ops) {
      const std::size_t n = std::strlen(op);
      if (FText.compare(FPos, n, op) == 0) {
        FTok.K = TToken::Op;
        FTok.Text = op;
        FPos += n;
        return;
      }
    }
    Error("neznámý znak");
  }

  bool IsWord(const char* w) const { return FTok.K == TToken::Ident && SameText(FTok.Text, w); }
  bool IsArith(const char* ops) const {
    return FTok.K == TToken::Op && FTok.Text.size() == 1 && std::strchr(ops, FTok.Text[0]) != nullptr;
  }

  // A chain of AND or OR: one node with all its operands.
  PDbfFilterNode Chain(TDbfFilterNode::TKind kind, const char* word, PDbfFilterNode (TExprParser::*next)()) {
    PDbfFilterNode a = (this->*next)();
    if (!IsWord(word)) return a;
    PDbfFilterNode n = NewNode(kind);
    n->Args.push_back(std::move(a));
    while (IsWord(word)) {
      Advance();
      n->Args.push_back((this->*next)());
    }
    return n;
  }

  PDbfFilterNode ParseOr() {
    TNesting nesting(*this);
    return Chain(TDbfFilterNode::nkOr, "OR", &TExprParser::ParseAnd);
  }
  PDbfFilterNode ParseAnd() { return Chain(TDbfFilterNode::nkAnd, "AND", &TExprParser::ParseNot); }
  PDbfFilterNode ParseNot() {
    if (IsWord("NOT")) {
      TNesting nesting(*this);
      Advance();
      PDbfFilterNode n = NewNode(TDbfFilterNode::nkNot);
      n->Args.push_back(ParseNot());
      return n;
    }
    return ParseCompare();
  }
  PDbfFilterNode ParseCompare() {
    PDbfFilterNode a = ParseArith("+-", &TExprParser::ParseMul);
    if (FTok.K == TToken::Op && !IsArith("+-*/")) {
      PDbfFilterNode n = NewNode(TDbfFilterNode::nkCompare);
      n->Name = FTok.Text;
      n->CaseInsensitive = FCi;
      Advance();
      n->Args.push_back(std::move(a));
      n->Args.push_back(ParseArith("+-", &TExprParser::ParseMul));
      return n;
    }
    return a;
  }
  PDbfFilterNode ParseMul() { return ParseArith("*/", &TExprParser::ParseFactor); }
  // A chain of operators of one level, worked out from the left.
  PDbfFilterNode ParseArith(const char* ops, PDbfFilterNode (TExprParser::*next)()) {
    PDbfFilterNode a = (this->*next)();
    if (!IsArith(ops)) return a;
    PDbfFilterNode n = NewNode(TDbfFilterNode::nkArith);
    n->Args.push_back(std::move(a));
    while (IsArith(ops)) {
      n->Ops += FTok.Text[0];
      Advance();
      n->Args.push_back((this->*next)());
    }
    return n;
  }
  PDbfFilterNode ParseFactor() {
    if (FTok.K == TToken::Op && FTok.Text == "-") {
      TNesting nesting(*this);
      Advance();
      PDbfFilterNode n = NewNode(TDbfFilterNode::nkNeg);
      n->Args.push_back(ParseFactor());
      return n;
    }
    if (FTok.K == TToken::LParen) {
      Advance();
      PDbfFilterNode e = ParseOr();
      if (FTok.K != TToken::RParen) Error("chybí \")\"");
      Advance();
      return e;
    }
    if (FTok.K == TToken::Number) {
      PDbfFilterNode n = NewNode(TDbfFilterNode::nkConst);
      n->Value.K = TExprValue::Num;
      if (!TryStrToFloat(FTok.Text, n->Value.N, InvariantFormatSettings())) Error("chybné číslo");
      Advance();
      return n;
    }
    if (FTok.K == TToken::String) {
      PDbfFilterNode n = NewNode(TDbfFilterNode::nkConst);
      n->Value.K = TExprValue::Str;
      n->Value.S = FTok.Text;
      Advance();
      return n;
    }
    if (FTok.K == TToken::Ident) {
      const std::string name = FTok.Text;
      Advance();
      if (SameText(name, "TRUE") || SameText(name, "FALSE")) {
        PDbfFilterNode n = NewNode(TDbfFilterNode::nkConst);
        n->Value.K = TExprValue::Bool;
        n->Value.B = SameText(name, "TRUE");
        return n;
      }
      if (FTok.K == TToken::LParen) {
        static const char* funcs[] = {"UPPER", "LOWER", "TRIM", "RTRIM", "LTRIM", "ALLTRIM", "LEN", "SUBSTR",
                                      "VAL",   "STR",   "DTOS", "CTOD",  "YEAR",  "MONTH",   "DAY", "EMPTY"};
        const std::string fn = UpperCase(name);
        if (std::none_of(std::begin(funcs), std::end(funcs), [&](const char* f) { return fn == f; }))
          Error("neznámá funkce " + name);
        Advance();
        PDbfFilterNode n = NewNode(TDbfFilterNode::nkFunc);
        n->Name = fn;
        if (FTok.K != TToken::RParen) {
          n->Args.push_back(ParseOr());
          while (FTok.K == TToken::Comma) {
            Advance();
            n->Args.push_back(ParseOr());
          }
        }
        if (FTok.K != TToken::RParen) Error("chybí \")\"");
        Advance();
        if (n->Args.empty()) Error("funkce " + name + " bez argumentu");
        return n;
      }
      const int f = FFields.FilterFieldIndex(name);
      if (f < 0) Error("neznámé pole " + name);
      PDbfFilterNode n = NewNode(TDbfFilterNode::nkField);
      n->Field = f;
      return n;
    }
    Error("očekávána hodnota");
  }

  const std::string& FText;
  IDbfFilterFields& FFields;
  bool FCi;
  std::size_t FPos = 0;
  int FDepth = 0;
  TToken FTok;
};

}  // namespace

TDbfExpression::TDbfExpression(const std::string& Text, IDbfFilterFields& Fields, bool CaseInsensitive)
    : FText(Text), FFields(Fields), FRoot(TExprParser(FText, Fields, CaseInsensitive).Parse()) {}

TDbfExpression::~TDbfExpression() = default;

bool TDbfExpression::Matches(const std::uint8_t* Record) { return Truth(FRoot->Eval(FFields, Record)); }

}  // namespace korvi
