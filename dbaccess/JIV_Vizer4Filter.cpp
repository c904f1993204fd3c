// Filters of the engine back end: an SQL condition over the fields of one record. The conditions
// the layer's callers write (comparisons of a field with a literal or another field, IS [NOT]
// NULL, LIKE with a leading or trailing "%", AND, OR, NOT and parentheses; a LIKE may end in
// IGNORE CASE) are turned into the engine's own expression filter, with the rules of SQL: a
// comparison with a null is never true, and NOT of it is never true either. A condition that
// computes (arithmetic, function calls) is handed to the SQL engine's filters. Anything else is
// refused with a clear error, never taken for "no filter".

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbaccess/JIV_Vizer4Engine.h"
#include "engine/base/nxsdFilterEngine.h"
#include "engine/base/nxsdSimpleExpressionFilter.h"
#include "engine/base/nxsdSqlFilter.h"
#include "rtl/CodePage.h"
#include "rtl/DateTime.h"
#include "rtl/Locale.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

[[noreturn]] void Refuse(const std::string& Why) {
  throw EjivException(jivError, 0, "Filtr nelze použít: " + Why);
}

enum class TTok { End, Name, Number, Text, Op, LParen, RParen, Word, Comma };

struct TToken {
  TTok Kind = TTok::End;
  std::string Text;  // names as written, words in upper case
};

class TLexer {
public:
  explicit TLexer(const std::string& S) : FS(S) { Next(); }
  const TToken& Peek() const { return FTok; }
  TToken Take() {
    TToken t = FTok;
    Next();
    return t;
  }
  bool TakeWord(const char* W) {
    if (FTok.Kind == TTok::Word && FTok.Text == W) {
      Next();
      return true;
    }
    return false;
  }

private:
  void Next() {
    while (FPos < FS.size() && std::isspace(static_cast<unsigned char>(FS[FPos]))) ++FPos;
    FTok = TToken();
    if (FPos >= FS.size()) return;
    const char c = FS[FPos];
    if (c == ',') {
      FTok.Kind = TTok::Comma;
      FTok.Text = ",";
      ++FPos;
    } else if (c == '(' || c == ')') {
      FTok.Kind = c == '(' ? TTok::LParen : TTok::RParen;
      ++FPos;
    } else if (c == '\'') {
      FTok.Kind = TTok::Text;
      ++FPos;
      for (;;) {
        if (FPos >= FS.size()) Refuse("neukončený text");
        if (FS[FPos] == '\'') {
          if (FPos + 1 < FS.size() && FS[FPos + 1] == '\'') {
            FTok.Text += '\'';
            FPos += 2;
            continue;
          }
          ++FPos;
          break;
        }
        FTok.Text += FS[FPos++];
      }
    } else if (c == '"') {
      FTok.Kind = TTok::Name;
      ++FPos;
      for (;;) {
        if (FPos >= FS.size()) Refuse("neukončené jméno pole");
        if (FS[FPos] == '"') {
          if (FPos + 1 < FS.size() && FS[FPos + 1] == '"') {
            FTok.Text += '"';
            FPos += 2;
            continue;
          }
          ++FPos;
          break;
        }
        FTok.Text += FS[FPos++];
      }
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' ||
               ((c == '-' || c == '+') && FPos + 1 < FS.size() &&
                (std::isdigit(static_cast<unsigned char>(FS[FPos + 1])) || FS[FPos + 1] == '.'))) {
      FTok.Kind = TTok::Number;
      std::size_t p = FPos + 1;
      while (p < FS.size() && (std::isdigit(static_cast<unsigned char>(FS[p])) || FS[p] == '.' || FS[p] == 'e' ||
                               FS[p] == 'E' || ((FS[p] == '-' || FS[p] == '+') && (FS[p - 1] == 'e' || FS[p - 1] == 'E'))))
        ++p;
      FTok.Text = FS.substr(FPos, p - FPos);
      FPos = p;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
      std::size_t p = FPos;
      while (p < FS.size() && (std::isalnum(static_cast<unsigned char>(FS[p])) || FS[p] == '_' ||
                               static_cast<unsigned char>(FS[p]) >= 0x80))
        ++p;
      const std::string word = FS.substr(FPos, p - FPos);
      FPos = p;
      FTok.Kind = TTok::Name;
      // A field's name is never upper-cased for nothing: only a word as long as one of the
      // condition's own words can be one.
      static const std::string_view kWords[] = {"AND",  "OR",        "NOT",  "IS", "NULL", "LIKE", "TRUE",
                                                "FALSE", "DATE", "TIMESTAMP", "TIME", "IN"};
      bool maybeWord = false;
      for (const std::string_view w : kWords) maybeWord = maybeWord || w.size() == word.size();
      const std::string upper = maybeWord ? UpperCase(word) : std::string();
      FTok.Text = word;
      if (maybeWord)
        for (const std::string_view w : kWords)
          if (upper == w) {
            FTok.Kind = TTok::Word;
            FTok.Text = upper;
          }
    } else {
      static const std::string_view kOps[] = {"<>", "!=", "<=", ">=", "=", "<", ">"};
      for (const std::string_view o : kOps) {
        if (std::string_view(FS).substr(FPos, o.size()) == o) {
          FTok.Kind = TTok::Op;
          FTok.Text = o == "!=" ? std::string("<>") : std::string(o);
          FPos += o.size();
          return;
        }
      }
      Refuse(Format("neznámý znak '%s'", std::string(1, c)));
    }
  }

  const std::string& FS;
  std::size_t FPos = 0;
  TToken FTok;
};

struct TLiteral {
  enum TKind { None, Number, Text, Bool, Date, Timestamp, Time, Null } Kind = None;
  std::string Str;
  double Value = 0;
  bool IsInteger = false;
  std::int64_t Int = 0;
};

struct TNode {
  enum TKind { And, Or, Not, Compare, IsNull, Like } Kind = Compare;
  std::unique_ptr<TNode> L, R;
  int Field = -1;       // left field
  int Field2 = -1;      // right field of a comparison of two fields
  std::string Op;       // = <> < > <= >=
  TLiteral Lit;
  bool IgnoreCase = false;  // LIKE ... IGNORE CASE
};

// Whether a number as written is a whole one the literal takes as it stands (IsInteger below),
// and its value.
bool WholeNumberToken(const std::string& Text, std::int64_t& Value) {
  std::size_t i = Text.empty() || (Text[0] != '-' && Text[0] != '+') ? 0 : 1;
  if (i >= Text.size()) return false;
  for (std::size_t j = i; j < Text.size(); ++j)
    if (!std::isdigit(static_cast<unsigned char>(Text[j]))) return false;
  // Up to 18 digits the number is below 9.2e18 whatever they are, and exact.
  if (Text.size() - i <= 18) {
    std::int64_t v = 0;
    for (std::size_t j = i; j < Text.size(); ++j) v = 10 * v + (Text[j] - '0');
    Value = Text[0] == '-' ? -v : v;
    return true;
  }
  double v = 0;
  if (!TryStrToFloat(Text, v, InvariantFormatSettings()) || !(std::fabs(v) < 9.2e18)) return false;
  Value = std::stoll(Text);
  return true;
}

class TParser {
public:
  // Wholes, when given, replace the whole numbers of the condition in their order.
  TParser(const std::string& S, TnxFieldsDescriptor* Fields, const std::vector<std::int64_t>* Wholes = nullptr)
      : FLex(S), FWholes(Wholes), FFields(Fields) {}
  std::unique_ptr<TNode> Parse() {
    auto n = Or();
    if (FLex.Peek().Kind != TTok::End) Refuse("nečekaný konec podmínky: " + FLex.Peek().Text);
    return n;
  }

private:
  std::unique_ptr<TNode> Or() {
    auto l = And();
    while (FLex.TakeWord("OR")) {
      auto n = std::make_unique<TNode>();
      n->Kind = TNode::Or;
      n->L = std::move(l);
      n->R = And();
      l = std::move(n);
    }
    return l;
  }
  std::unique_ptr<TNode> And() {
    auto l = Factor();
    while (FLex.TakeWord("AND")) {
      auto n = std::make_unique<TNode>();
      n->Kind = TNode::And;
      n->L = std::move(l);
      n->R = Factor();
      l = std::move(n);
    }
    return l;
  }
  std::unique_ptr<TNode> Factor() {
    if (++FDepth > 200) Refuse("příliš hluboká podmínka");
    std::unique_ptr<TNode> result;
    if (FLex.TakeWord("NOT")) {
      result = std::make_unique<TNode>();
      result->Kind = TNode::Not;
      result->L = Factor();
    } else if (FLex.Peek().Kind == TTok::LParen) {
      FLex.Take();
      result = Or();
      if (FLex.Take().Kind != TTok::RParen) Refuse("chybí ')'");
    } else {
      result = Atom();
    }
    --FDepth;
    return result;
  }
  int FieldOf(const TToken& T) {
    const std::int32_t f = FFields->GetFieldFromName(T.Text);
    if (f < 0) Refuse("neznámé pole " + T.Text);
    return f;
  }
  TLiteral Literal() {
    TToken t = FLex.Take();
    TLiteral lit;
    std::int64_t whole = 0;
    if (t.Kind == TTok::Number && FWholes && WholeNumberToken(t.Text, whole)) {
      if (FWhole >= FWholes->size()) Refuse("chybné číslo " + t.Text);
      lit.Kind = TLiteral::Number;
      lit.Int = (*FWholes)[FWhole++];
      lit.Value = static_cast<double>(lit.Int);
      lit.IsInteger = true;
    } else if (t.Kind == TTok::Number) {
      lit.Kind = TLiteral::Number;
      if (!TryStrToFloat(t.Text, lit.Value, InvariantFormatSettings())) Refuse("chybné číslo " + t.Text);
      lit.IsInteger = t.Text.find_first_of(".eE") == std::string::npos && std::fabs(lit.Value) < 9.2e18;
      if (lit.IsInteger) lit.Int = std::stoll(t.Text);
    } else if (t.Kind == TTok::Text) {
      lit.Kind = TLiteral::Text;
      lit.Str = t.Text;
    } else if (t.Kind == TTok::Word && (t.Text == "TRUE" || t.Text == "FALSE")) {
      lit.Kind = TLiteral::Bool;
      lit.Int = t.Text == "TRUE";
    } else if (t.Kind == TTok::Word && t.Text == "NULL") {
      lit.Kind = TLiteral::Null;
    } else if (t.Kind == TTok::Word && t.Text == "TIME") {
      // A time of day: 'HH:NN:SS', the day's fraction.
      TToken s = FLex.Take();
      if (s.Kind != TTok::Text) Refuse("za TIME patří text");
      int h = 0, mi = 0, se = 0;
      TDateTime time = 0;
      const std::string& x = s.Text;
      if (x.size() != 8 || x[2] != ':' || x[5] != ':' || !TryStrToInt(x.substr(0, 2), h) ||
          !TryStrToInt(x.substr(3, 2), mi) || !TryStrToInt(x.substr(6, 2), se) || !TryEncodeTime(h, mi, se, 0, time))
        Refuse("chybný čas " + x);
      lit.Kind = TLiteral::Time;
      lit.Value = time;
    } else if (t.Kind == TTok::Word && (t.Text == "DATE" || t.Text == "TIMESTAMP")) {
      TToken s = FLex.Take();
      if (s.Kind != TTok::Text) Refuse("za DATE a TIMESTAMP patří text");
      lit.Kind = t.Text == "DATE" ? TLiteral::Date : TLiteral::Timestamp;
      int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
      TDateTime date = 0, time = 0;
      const std::string& x = s.Text;
      if (x.size() < 10 || !TryStrToInt(x.substr(0, 4), y) || !TryStrToInt(x.substr(5, 2), mo) ||
          !TryStrToInt(x.substr(8, 2), d) || !TryEncodeDate(y, mo, d, date))
        Refuse("chybné datum " + x);
      if (x.size() >= 19 && (!TryStrToInt(x.substr(11, 2), h) || !TryStrToInt(x.substr(14, 2), mi) ||
                             !TryStrToInt(x.substr(17, 2), se) || !TryEncodeTime(h, mi, se, 0, time)))
        Refuse("chybný čas " + x);
      lit.Value = date + time;
    } else {
      Refuse("čekala se hodnota místo " + t.Text);
    }
    return lit;
  }
  std::unique_ptr<TNode> Atom() {
    TToken t = FLex.Take();
    if (t.Kind != TTok::Name) Refuse("čekalo se jméno pole místo " + t.Text);
    auto n = std::make_unique<TNode>();
    n->Field = FieldOf(t);
    const TToken& next = FLex.Peek();
    if (next.Kind == TTok::End || next.Kind == TTok::RParen ||
        (next.Kind == TTok::Word && (next.Text == "AND" || next.Text == "OR"))) {
      // A Boolean field alone: the field is true.
      n->Kind = TNode::Compare;
      n->Op = "=";
      n->Lit.Kind = TLiteral::Bool;
      n->Lit.Int = 1;
      return n;
    }
    if (FLex.TakeWord("IN")) {
      // field IN (a, b, ...): the equalities joined by OR.
      if (FLex.Take().Kind != TTok::LParen) Refuse("za IN patří '('");
      std::unique_ptr<TNode> any;
      for (;;) {
        auto eq = std::make_unique<TNode>();
        eq->Kind = TNode::Compare;
        eq->Field = n->Field;
        eq->Op = "=";
        eq->Lit = Literal();
        if (eq->Lit.Kind == TLiteral::Null) Refuse("NULL v seznamu IN není nikdy rovno");
        if (any) {
          auto o = std::make_unique<TNode>();
          o->Kind = TNode::Or;
          o->L = std::move(any);
          o->R = std::move(eq);
          any = std::move(o);
        } else {
          any = std::move(eq);
        }
        const TToken sep = FLex.Take();
        if (sep.Kind == TTok::RParen) break;
        if (sep.Kind != TTok::Comma) Refuse("v seznamu IN se hodnoty oddělují čárkou");
      }
      return any;
    }
    if (FLex.TakeWord("IS")) {
      const bool negated = FLex.TakeWord("NOT");
      if (!FLex.TakeWord("NULL")) Refuse("za IS patří NULL");
      n->Kind = TNode::IsNull;
      if (!negated) return n;
      auto no = std::make_unique<TNode>();
      no->Kind = TNode::Not;
      no->L = std::move(n);
      return no;
    }
    bool notLike = false;
    if (FLex.Peek().Kind == TTok::Word && FLex.Peek().Text == "NOT") {
      FLex.Take();
      notLike = true;
      if (FLex.Peek().Kind != TTok::Word || FLex.Peek().Text != "LIKE") Refuse("za NOT patří LIKE");
    }
    if (FLex.TakeWord("LIKE")) {
      n->Kind = TNode::Like;
      n->Lit = Literal();
      if (n->Lit.Kind != TLiteral::Text) Refuse("LIKE porovnává s textem");
      if (FLex.Peek().Kind == TTok::Name && UpperCase(FLex.Peek().Text) == "IGNORE") {
        FLex.Take();
        const TToken c = FLex.Take();
        if (c.Kind != TTok::Name || UpperCase(c.Text) != "CASE") Refuse("za IGNORE patří CASE");
        n->IgnoreCase = true;
      }
      if (!notLike) return n;
      auto no = std::make_unique<TNode>();
      no->Kind = TNode::Not;
      no->L = std::move(n);
      return no;
    }
    if (FLex.Peek().Kind != TTok::Op) Refuse("čekal se operátor porovnání");
    n->Kind = TNode::Compare;
    n->Op = FLex.Take().Text;
    if (FLex.Peek().Kind == TTok::Name) {
      n->Field2 = FieldOf(FLex.Take());
    } else {
      n->Lit = Literal();
      if (n->Lit.Kind == TLiteral::Null) Refuse("porovnání s NULL není nikdy pravdivé; použijte IS NULL");
    }
    return n;
  }

  TLexer FLex;
  const std::vector<std::int64_t>* FWholes = nullptr;
  std::size_t FWhole = 0;
  TnxFieldsDescriptor* FFields;
  int FDepth = 0;
};

enum class TFieldKind { Int, Float, Text, Bool, Date, Time, DateTime, Other };

TFieldKind KindOf(TnxFieldType T) {
  switch (T) {
    case nxtByte: case nxtWord16: case nxtWord32: case nxtInt8: case nxtInt16: case nxtInt32: case nxtInt64:
    case nxtAutoInc:
      return TFieldKind::Int;
    case nxtSingle: case nxtDouble: case nxtExtended: case nxtCurrency: return TFieldKind::Float;
    case nxtChar: case nxtWideChar: case nxtShortString: case nxtNullString: case nxtWideString: return TFieldKind::Text;
    case nxtBoolean: return TFieldKind::Bool;
    case nxtDate: return TFieldKind::Date;
    case nxtTime: return TFieldKind::Time;
    case nxtDateTime: return TFieldKind::DateTime;
    default: return TFieldKind::Other;
  }
}

std::string Negate(const std::string& Op) {
  if (Op == "=") return "<>";
  if (Op == "<>") return "=";
  if (Op == "<") return ">=";
  if (Op == ">=") return "<";
  if (Op == ">") return "<=";
  return ">";  // "<="
}

TnxCANOperator OpOf(const std::string& Op) {
  if (Op == "=") return nxcoEq;
  if (Op == "<>") return nxcoNe;
  if (Op == "<") return nxcoLt;
  if (Op == ">") return nxcoGt;
  if (Op == "<=") return nxcoLe;
  return nxcoGe;
}

class TEmitter {
public:
  explicit TEmitter(TnxFieldsDescriptor* Fields) : FFields(Fields) {}
  TnxCANExpr Build(const TNode& Root) { return B.Build(Emit(Root, false)); }

private:
  std::uint16_t FieldNode(int F) {
    return B.Field(static_cast<std::uint16_t>(F + 1), FFields->FieldDescriptor(F)->Name());
  }
  std::uint16_t NotNull(int F) { return B.Unary(nxcoNotBlank, FieldNode(F)); }
  std::uint16_t Always(bool Value) {
    // A condition that is constant: "field is null" and "field is not null" of the first field.
    const std::uint16_t a = B.Unary(nxcoIsBlank, FieldNode(0));
    const std::uint16_t b = B.Unary(nxcoNotBlank, FieldNode(0));
    return Value ? B.Binary(nxcoOr, a, b) : B.Binary(nxcoAnd, a, b);
  }
  std::uint16_t Emit(const TNode& N, bool Neg) {
    switch (N.Kind) {
      case TNode::And:
      case TNode::Or: {
        const bool isAnd = (N.Kind == TNode::And) != Neg;
        const std::uint16_t l = Emit(*N.L, Neg), r = Emit(*N.R, Neg);
        return B.Binary(isAnd ? nxcoAnd : nxcoOr, l, r);
      }
      case TNode::Not: return Emit(*N.L, !Neg);
      case TNode::IsNull: return B.Unary(Neg ? nxcoNotBlank : nxcoIsBlank, FieldNode(N.Field));
      case TNode::Like: return Like(N, Neg);
      case TNode::Compare: return Compare(N, Neg ? Negate(N.Op) : N.Op);
    }
    return Always(false);
  }
  std::uint16_t Guarded(int F, std::uint16_t Cond) { return B.Binary(nxcoAnd, NotNull(F), Cond); }

  std::uint16_t Like(const TNode& N, bool Neg) {
    if (KindOf(FFields->FieldDescriptor(N.Field)->FieldType()) != TFieldKind::Text) Refuse("LIKE jen pro texty");
    std::string p = N.Lit.Str;
    const bool lead = !p.empty() && p.front() == '%';
    if (lead) p.erase(0, 1);
    const bool trail = !p.empty() && p.back() == '%';
    if (trail) p.pop_back();
    if (p.find_first_of("%_") != std::string::npos) Refuse("vzor LIKE smí mít '%' jen na začátku a na konci");
    std::uint16_t cond;
    if (p.empty()) {
      cond = NotNull(N.Field);
      return Neg ? Always(false) : cond;
    }
    if (lead && trail) {
      cond = B.Compare(nxcoLike, N.IgnoreCase, 0, FieldNode(N.Field), B.ConstWide(p));
    } else if (trail) {
      cond = B.Compare(nxcoEq, N.IgnoreCase, static_cast<std::uint16_t>(Utf8ToUtf16(p).size()), FieldNode(N.Field),
                       B.ConstWide(p));
    } else if (!lead) {
      cond = B.Compare(nxcoEq, N.IgnoreCase, 0, FieldNode(N.Field), B.ConstWide(p));
    } else {
      Refuse("vzor LIKE '%...' bez '%' na konci není podporován");
    }
    return Guarded(N.Field, Neg ? B.Unary(nxcoNot, cond) : cond);
  }

  std::uint16_t Compare(const TNode& N, const std::string& Op) {
    const TFieldKind kind = KindOf(FFields->FieldDescriptor(N.Field)->FieldType());
    if (kind == TFieldKind::Other) Refuse("pole " + FFields->FieldDescriptor(N.Field)->Name() + " nelze porovnávat");
    if (N.Field2 >= 0) {
      // The engine compares fields of one kind only.
      if (KindOf(FFields->FieldDescriptor(N.Field2)->FieldType()) != kind)
        Refuse("pole " + FFields->FieldDescriptor(N.Field)->Name() + " a " + FFields->FieldDescriptor(N.Field2)->Name() +
               " jsou různého druhu");
      const std::uint16_t c = B.Compare(OpOf(Op), false, 0, FieldNode(N.Field), FieldNode(N.Field2));
      return B.Binary(nxcoAnd, NotNull(N.Field), Guarded(N.Field2, c));
    }
    const TLiteral& lit = N.Lit;
    std::uint16_t constant = 0;
    std::string op = Op;
    switch (kind) {
      case TFieldKind::Int: {
        if (lit.Kind != TLiteral::Number) Refuse("celé číslo se porovnává s číslem");
        std::int64_t v = lit.Int;
        if (!lit.IsInteger) {
          // A whole-number field against a fraction: the nearest whole bound says the same.
          const double x = lit.Value;
          if (x == std::floor(x)) {
            v = static_cast<std::int64_t>(x);
          } else if (op == "=") {
            return Always(false);
          } else if (op == "<>") {
            return NotNull(N.Field);
          } else if (op == "<" || op == "<=") {
            v = static_cast<std::int64_t>(std::floor(x));
            op = "<=";
          } else {
            v = static_cast<std::int64_t>(std::ceil(x));
            op = ">=";
          }
        }
        constant = B.Const(nxccInt64, &v, 8);
        break;
      }
      case TFieldKind::Float: {
        if (lit.Kind != TLiteral::Number) Refuse("číslo se porovnává s číslem");
        constant = B.ConstDouble(lit.Value);
        break;
      }
      case TFieldKind::Text:
        if (lit.Kind != TLiteral::Text) Refuse("text se porovnává s textem");
        constant = B.ConstWide(lit.Str);
        break;
      case TFieldKind::Bool: {
        if (lit.Kind != TLiteral::Bool && !(lit.Kind == TLiteral::Number && lit.IsInteger)) Refuse("logická hodnota");
        const std::uint16_t v = lit.Int != 0 ? 1 : 0;
        constant = B.Const(nxccBoolean, &v, 2);
        break;
      }
      case TFieldKind::Date: case TFieldKind::DateTime: {
        if (lit.Kind != TLiteral::Date && lit.Kind != TLiteral::Timestamp) Refuse("datum se porovnává s DATE nebo TIMESTAMP");
        const double ms = (lit.Value + 693594.0) * 86400000.0;
        constant = B.Const(nxccDateTime, &ms, 8);
        break;
      }
      case TFieldKind::Time: {
        if (lit.Kind != TLiteral::Time) Refuse("čas se porovnává s TIME");
        const auto ms = static_cast<std::int32_t>(std::llround(lit.Value * 86400000.0));
        constant = B.Const(nxccTime, &ms, 4);
        break;
      }
      default:
        Refuse("pole " + FFields->FieldDescriptor(N.Field)->Name() + " nelze porovnávat");
    }
    return Guarded(N.Field, B.Compare(OpOf(op), false, 0, FieldNode(N.Field), constant));
  }

  TnxFieldsDescriptor* FFields;
  TnxCANExprBuilder B;
};

}  // namespace

namespace {

TnxCANExpr ConvertCondition(const std::string& Condition, TnxFieldsDescriptor* Fields,
                            const std::vector<std::int64_t>* Wholes) {
  TParser parser(Condition, Fields, Wholes);
  std::unique_ptr<TNode> root = parser.Parse();
  TEmitter emitter(Fields);
  return emitter.Build(*root);
}

// The form of a condition apart from its whole numbers: every token as written but those, which
// stand as one mark, and the numbers in their order. False when the text does not lex (the
// conversion then refuses it with its own message).
bool ConditionShape(const std::string& Condition, std::string& Shape, std::vector<std::int64_t>& Wholes) {
  try {
    TLexer lex(Condition);
    for (;;) {
      const TToken t = lex.Take();
      if (t.Kind == TTok::End) return true;
      std::int64_t v = 0;
      if (t.Kind == TTok::Number && WholeNumberToken(t.Text, v)) {
        Wholes.push_back(v);
        Shape += '#';
        continue;
      }
      Shape += static_cast<char>('A' + static_cast<int>(t.Kind));
      Shape += std::to_string(t.Text.size());
      Shape += ':';
      Shape += t.Text;
    }
  } catch (const EjivException&) {
    return false;
  }
}

// What the conversion depends on besides the text: the fields' names and types.
std::string FieldsShape(TnxFieldsDescriptor* Fields) {
  std::string out;
  for (int i = 0; i < Fields->FieldCount(); ++i) {
    const TnxFieldDescriptor* f = Fields->FieldDescriptor(i);
    out += f->Name();
    out += '\0';
    const auto type = static_cast<std::uint32_t>(f->FieldType());
    out.append(reinterpret_cast<const char*>(&type), sizeof type);
  }
  return out;
}

// A converted condition whose whole numbers sit, each as its 8 bytes, at known places: another
// text of the same shape over the same fields converts to the same bytes with its numbers there.
struct TConditionForm {
  std::string Fields, Shape;
  TnxCANExpr Expr;
  // Per number of the shape, the places of its 8 bytes.
  std::vector<std::vector<std::size_t>> Places;
};

void PutWhole(TnxCANExpr& E, std::size_t At, std::int64_t V) {
  for (int b = 0; b < 8; ++b) E[At + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(V) >> (8 * b));
}

// Finds where the conversion put each number: the text converted once more with every number
// replaced by a probe of eight equal bytes, none of them a byte of the number itself and each
// number's byte another. A number stands where its 8 bytes are in the one expression and its
// probe in the other; every byte that differs must be one of those places, and every number must
// have one (a number the conversion changed, as a Boolean or a fraction's bound, has none, and
// such a shape is converted anew each time).
bool FindPlaces(const std::string& Condition, TnxFieldsDescriptor* Fields, const std::vector<std::int64_t>& Wholes,
                const TnxCANExpr& Expr, std::vector<std::vector<std::size_t>>& Places) {
  if (Wholes.empty() || Wholes.size() > 64) return false;
  std::vector<std::uint8_t> probeByte(Wholes.size());
  std::vector<bool> used(128, false);
  std::vector<std::int64_t> probes(Wholes.size());
  for (std::size_t i = 0; i < Wholes.size(); ++i) {
    std::vector<bool> taken = used;
    for (int b = 0; b < 8; ++b) {
      const auto x = static_cast<std::uint8_t>(static_cast<std::uint64_t>(Wholes[i]) >> (8 * b));
      if (x < 128) taken[x] = true;
    }
    std::uint8_t c = 1;
    while (c < 128 && taken[c]) ++c;
    if (c >= 128) return false;
    used[c] = true;
    probeByte[i] = c;
    probes[i] = static_cast<std::int64_t>(0x0101010101010101ull * c);
  }
  TnxCANExpr probe;
  try {
    probe = ConvertCondition(Condition, Fields, &probes);
  } catch (const EjivException&) {
    return false;
  }
  if (probe.size() != Expr.size()) return false;
  std::vector<bool> covered(Expr.size(), false);
  Places.assign(Wholes.size(), {});
  for (std::size_t i = 0; i < Wholes.size(); ++i) {
    TnxCANExpr want(8);
    PutWhole(want, 0, Wholes[i]);
    for (std::size_t at = 0; at + 8 <= Expr.size(); ++at) {
      bool here = true;
      for (std::size_t b = 0; b < 8 && here; ++b) here = probe[at + b] == probeByte[i] && Expr[at + b] == want[b];
      if (!here) continue;
      Places[i].push_back(at);
      for (std::size_t b = 0; b < 8; ++b) covered[at + b] = true;
    }
    if (Places[i].empty()) return false;
  }
  for (std::size_t at = 0; at < Expr.size(); ++at)
    if (probe[at] != Expr[at] && !covered[at]) return false;
  return true;
}

// The last forms converted on this thread. A map read filters its rectangle with a condition of
// one shape and new numbers at every read; its conversion is then a copy with the numbers put in.
// A form depends on nothing but the text's shape and the fields it is keyed by, so it never goes
// stale.
constexpr std::size_t KeptForms = 16;
thread_local std::vector<TConditionForm> Forms;

}  // namespace

TnxCANExpr VizerConditionToExpression(const std::string& Condition, TnxFieldsDescriptor* Fields) {
  if (!Fields || Fields->FieldCount() == 0) Refuse("tabulka nemá pole");
  std::string shape;
  std::vector<std::int64_t> wholes;
  if (!ConditionShape(Condition, shape, wholes) || wholes.empty()) return ConvertCondition(Condition, Fields, nullptr);
  const std::string fields = FieldsShape(Fields);
  for (std::size_t i = 0; i < Forms.size(); ++i) {
    TConditionForm& f = Forms[i];
    if (f.Shape != shape || f.Fields != fields || f.Places.size() != wholes.size()) continue;
    TnxCANExpr e = f.Expr;
    for (std::size_t n = 0; n < wholes.size(); ++n)
      for (const std::size_t at : f.Places[n]) PutWhole(e, at, wholes[n]);
    if (i > 0) std::rotate(Forms.begin(), Forms.begin() + static_cast<std::ptrdiff_t>(i), Forms.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    return e;
  }
  TnxCANExpr e = ConvertCondition(Condition, Fields, nullptr);
  TConditionForm form;
  if (FindPlaces(Condition, Fields, wholes, e, form.Places)) {
    form.Fields = fields;
    form.Shape = std::move(shape);
    form.Expr = e;
    if (Forms.size() >= KeptForms) Forms.pop_back();
    Forms.insert(Forms.begin(), std::move(form));
  }
  return e;
}

void VizerForgetConditionForms() { Forms.clear(); }

namespace {

// Whether a condition computes (arithmetic, a function call), which the expression filter cannot:
// such a condition goes to the SQL engine's filters. Texts and quoted names are skipped; a word
// before "(" is a call unless it is one of the condition's own words.
bool VizerConditionComputes(const std::string& Condition) {
  for (std::size_t i = 0; i < Condition.size(); ++i) {
    const char c = Condition[i];
    if (c == '\'' || c == '"') {
      // To the closing quote; a doubled quote stays inside.
      std::size_t j = i + 1;
      while (j < Condition.size()) {
        if (Condition[j] == c) {
          if (j + 1 < Condition.size() && Condition[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      i = j;
      continue;
    }
    if (c == '+' || c == '*' || c == '/' || c == '%' || c == '|') return true;
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t end = i;
      while (end < Condition.size() &&
             (std::isalnum(static_cast<unsigned char>(Condition[end])) || Condition[end] == '_'))
        ++end;
      const std::string word = UpperCase(Condition.substr(i, end - i));
      std::size_t next = end;
      while (next < Condition.size() && std::isspace(static_cast<unsigned char>(Condition[next]))) ++next;
      if (next < Condition.size() && Condition[next] == '(' && word != "IN" && word != "NOT" && word != "AND" &&
          word != "OR")
        return true;
      i = end - 1;
    }
  }
  return false;
}

}  // namespace

TnxFilterID VizerFilterAdd(TnxAbstractCursor* Cursor, const std::string& Condition) {
  TnxFilterID id = 0;
  // The condition goes through our own translation into the engine's expression filter, which the
  // comparison with SQLite covers; only a condition that computes (a set bit is "mod(x/8, 2) = 1")
  // goes to the SQL engine's filters, which refuse unknown names as the translation does.
  std::unique_ptr<TnxBaseFilterDescriptor> filter;
  if (VizerConditionComputes(Condition))
    filter = std::make_unique<TnxSqlFilterDescriptor>(Utf8ToUtf16(Condition));
  else
    filter = std::make_unique<TnxSimpleExpressionFilterDescriptor>(
        VizerConditionToExpression(Condition, Cursor->FieldsDescriptor()), 1250, Condition);
  VizerCheckResult(Cursor->FilterAddCustom(filter.get(), id));
  const TnxErrorCode r = Cursor->FilterActivate(id);
  if (r != 0) {
    Cursor->FilterRemove(id);
    VizerCheckResult(r);
  }
  return id;
}

namespace {

// One bounded field where the records hold it.
struct TBoundPlace {
  std::int32_t Offset = 0, NullByte = 0;
  std::uint8_t NullMask = 0;
  TnxFieldType Type = nxtInt32;
  std::int64_t Min = 0, Max = 0;
};

template <class T>
std::int64_t ReadWhole(const std::uint8_t* P) {
  T v;
  std::memcpy(&v, P, sizeof v);
  return static_cast<std::int64_t>(v);
}

bool IsWholeType(TnxFieldType T) {
  switch (T) {
    case nxtByte: case nxtWord16: case nxtWord32: case nxtInt8: case nxtInt16: case nxtInt32: case nxtInt64:
    case nxtAutoInc:
      return true;
    default:
      return false;
  }
}

std::int64_t WholeAt(const TBoundPlace& B, const std::uint8_t* Record) {
  const std::uint8_t* p = Record + B.Offset;
  switch (B.Type) {
    case nxtByte: return ReadWhole<std::uint8_t>(p);
    case nxtWord16: return ReadWhole<std::uint16_t>(p);
    case nxtWord32: case nxtAutoInc: return ReadWhole<std::uint32_t>(p);
    case nxtInt8: return ReadWhole<std::int8_t>(p);
    case nxtInt16: return ReadWhole<std::int16_t>(p);
    case nxtInt32: return ReadWhole<std::int32_t>(p);
    default: return ReadWhole<std::int64_t>(p);
  }
}

// The layout's number of a field, the name matched regardless of case; a name of plain
// letters, as fields have, is folded here without a copy of the text.
std::int32_t FieldNumber(TnxFieldsDescriptor& Layout, const std::string& Name) {
  char lower[64];
  if (Name.size() >= sizeof lower) return Layout.GetFieldFromName(Name);
  for (std::size_t i = 0; i < Name.size(); ++i) {
    const auto c = static_cast<unsigned char>(Name[i]);
    if (c >= 0x80) return Layout.GetFieldFromName(Name);
    lower[i] = static_cast<char>(std::tolower(c));
  }
  return Layout.GetFieldFromNameFast(std::string(lower, Name.size()));
}

}  // namespace

bool VizerFilterAddBounds(TnxAbstractCursor* Cursor, const TjivFieldBoundsList& Bounds, TVizerBoundFields& Fields,
                          TnxFilterID& Id) {
  Id = 0;
  if (!Cursor || Bounds.empty()) return false;
  TnxFieldsDescriptor* layout = Cursor->FilterRecordLayout();
  if (!layout || layout != Cursor->FieldsDescriptor()) return false;
  if (Fields.Layout != layout) {
    Fields.Layout = layout;
    Fields.Numbers.clear();
  }
  // The places are plain numbers, not the layout: a copy of the filter on a duplicate of the
  // cursor reads the duplicate's records of the same table just as well.
  std::vector<TBoundPlace> places;
  for (const TjivFieldBounds& b : Bounds) {
    const auto known = std::find_if(Fields.Numbers.begin(), Fields.Numbers.end(),
                                    [&](const auto& N) { return N.first == b.Field; });
    const std::int32_t f = known != Fields.Numbers.end() ? known->second : FieldNumber(*layout, b.Field);
    if (known == Fields.Numbers.end() && f >= 0) Fields.Numbers.emplace_back(b.Field, f);
    if (f < 0) Refuse("neznámé pole " + b.Field);
    const TnxFieldDescriptor& d = *layout->FieldDescriptor(f);
    if (!IsWholeType(d.FieldType())) return false;
    places.push_back(TBoundPlace{d.Offset(), layout->NullFlagByte(f), TnxFieldsDescriptor::NullFlagMask(f),
                                 d.FieldType(), b.Min, b.Max});
  }
  // A null field fails, as a comparison with a null is never true.
  TnxCallbackFilterDescriptor filter(nullptr, [places = std::move(places)](void*, const std::uint8_t* Record) {
    for (const TBoundPlace& b : places) {
      if ((Record[b.NullByte] & b.NullMask) != 0) return false;
      const std::int64_t v = WholeAt(b, Record);
      if (v < b.Min || v > b.Max) return false;
    }
    return true;
  });
  VizerCheckResult(Cursor->FilterAddCustom(&filter, Id));
  const TnxErrorCode r = Cursor->FilterActivate(Id);
  if (r != 0) {
    Cursor->FilterRemove(Id);
    VizerCheckResult(r);
  }
  return true;
}

}  // namespace korvi
