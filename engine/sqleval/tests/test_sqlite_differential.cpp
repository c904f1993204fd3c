// Differential test against SQLite: a generator with fixed seeds writes expressions, conditions and
// aggregates as node trees and as SQLite text over the same table (NULLs, Czech names, integers
// near 2^53, dates); every value on every row is compared, conditions also with SQLite's indices
// switched off, and every tree must read back equal from its stored form. SQLite compares texts
// under an ICU Czech collation the test registers. The dialect's intended differences (see
// engine/sqleval/dialect-differences.md) are not generated here; they have their own test with expected values.

#include <cmath>
#include <random>

#include "engine/sqleval/tests/EvalTestKit.h"
#include "engine/sqleval/tests/SqliteKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// ---- Generator -------------------------------------------------------------------------------------

enum TKind { kInt, kDbl, kStr, kBool };

struct TGen {
  TnxSqlSimpleExpression* E = nullptr;  // value expressions
  TnxSqlCondExp* C = nullptr;           // conditions
  std::string Sql;
  bool Czech = false;  // a text that carries the column's Czech locale
};

const char* const kSqliteDiffWords[] = {"Lípa", "lípa", "Javor", "javor mléč", "Čárka", "chata", "hrad", "Hrušeň", "Buk",
                              "", " Dub ", "ŽLUŤOUČKÝ", "a_b%c", "50% off", "Lípa srdčitá", "ch", "Cukr", "čáp"};

class TSqliteDiffGenerator {
public:
  explicit TSqliteDiffGenerator(std::uint32_t seed) : R(seed) {}

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(R); }

  static std::string Quote(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("''") : std::string(1, c);
    return r + "'";
  }

  TGen Int(int depth) {
    int n = depth <= 0 ? 4 : 15;
    switch (Pick(n)) {
      case 0: return {Col("Id"), nullptr, "Id"};
      case 1: return {Col("Big"), nullptr, "Big"};
      case 2: {
        long long v = Pick(21) - 10;
        return {test::Int(v), nullptr, std::to_string(v)};
      }
      case 3: {
        long long v = 9007199254740992LL + Pick(5) - 2;
        return {test::Int(v), nullptr, std::to_string(v)};
      }
      case 4: case 5: {
        TGen a = Int(depth - 1), b = Int(depth - 1);
        bool plus = Pick(2);
        return {Add(a.E, plus ? aoPlus : aoMinus, b.E), nullptr, "(" + a.Sql + (plus ? " + " : " - ") + b.Sql + ")"};
      }
      case 6: {
        TGen a = Int(depth - 1);
        long long k = Pick(7) - 3;
        return {Mul(a.E, moMul, test::Int(k)), nullptr, "(" + a.Sql + " * " + std::to_string(k) + ")"};
      }
      case 7: {
        TGen a = Int(depth - 1);
        long long k = Pick(2) ? Pick(5) + 1 : -(Pick(5) + 1);
        return {Mul(a.E, moDiv, test::Int(k)), nullptr, "(" + a.Sql + " / " + std::to_string(k) + ")"};
      }
      case 8: {
        TGen a = Int(depth - 1);
        return {Neg(a.E), nullptr, "(- " + a.Sql + ")"};
      }
      case 9: {
        TGen s = Str(depth - 1);
        auto* f = new TnxSqlsfCharLen(nullptr);
        f->FArg1 = s.E;
        s.E->SetParent(f);
        return {Func(f), nullptr, "length(" + s.Sql + ")"};
      }
      case 10: {
        TGen a = Str(depth - 1), b = Str(depth - 1);
        auto* f = new TnxSqlsfPosition(nullptr);
        f->FArg1 = a.E;
        f->FArg2 = b.E;
        a.E->SetParent(f);
        b.E->SetParent(f);
        // POSITION of anything in NULL is 0.
        return {Func(f), nullptr, "coalesce(instr(" + b.Sql + ", " + a.Sql + "), 0)"};
      }
      case 11: {
        auto* f = new TnxSqlExtractExpression(nullptr);
        int part = Pick(3);
        f->FXDef = part == 0 ? edYear : part == 1 ? edMonth : edDay;
        f->FArg1 = Col("Planted");
        f->FArg1->SetParent(f);
        const char* fmt = part == 0 ? "%Y" : part == 1 ? "%m" : "%d";
        return {Func(f), nullptr, std::string("CAST(strftime('") + fmt + "', Planted) AS INTEGER)"};
      }
      case 12: return Case(kInt, depth);
      case 13: return Coalesce(kInt, depth);
      default: {
        TGen d = Dbl(0);
        auto* f = new TnxSqlCastExpression(nullptr);
        f->FArg1 = d.E;
        d.E->SetParent(f);
        f->FTargetType = nxtInt64;
        return {Func(f), nullptr, "CAST(" + d.Sql + " AS INTEGER)"};
      }
    }
  }

  TGen Dbl(int depth) {
    int n = depth <= 0 ? 3 : 8;
    switch (Pick(n)) {
      case 0: return {Col("Height"), nullptr, "Height"};
      case 1: {
        static const char* const lits[] = {"0.5", "1.25", "-3.75", "100.0", "0.1"};
        const char* l = lits[Pick(5)];
        return {Flt(l), nullptr, l};
      }
      case 2: {
        auto* f = new TnxSqlCastExpression(nullptr);
        f->FArg1 = Col("Id");
        f->FArg1->SetParent(f);
        f->FTargetType = nxtDouble;
        return {Func(f), nullptr, "CAST(Id AS REAL)"};
      }
      case 3: case 4: {
        TGen a = Dbl(depth - 1);
        TGen b = Pick(2) ? Dbl(depth - 1) : Int(0);
        int op = Pick(3);
        if (op == 2) return {Mul(a.E, moMul, b.E), nullptr, "(" + a.Sql + " * " + b.Sql + ")"};
        return {Add(a.E, op ? aoPlus : aoMinus, b.E), nullptr, "(" + a.Sql + (op ? " + " : " - ") + b.Sql + ")"};
      }
      case 5: {
        TGen a = Dbl(depth - 1);
        static const char* const div[] = {"2.0", "0.5", "-4.0"};
        const char* d = div[Pick(3)];
        return {Mul(a.E, moDiv, Flt(d)), nullptr, "(" + a.Sql + " / " + d + ")"};
      }
      case 6: return Case(kDbl, depth);
      default: return Coalesce(kDbl, depth);
    }
  }

  TGen Str(int depth) {
    int n = depth <= 0 ? 2 : 10;
    switch (Pick(n)) {
      case 0: return {Col("Name"), nullptr, "Name", true};
      case 1: {
        std::string w = kSqliteDiffWords[Pick(static_cast<int>(std::size(kSqliteDiffWords)))];
        return {test::Str(w), nullptr, Quote(w)};
      }
      case 2: {
        TGen a = Str(depth - 1), b = Str(depth - 1);
        return {Add(a.E, aoConcat, b.E), nullptr, "(" + a.Sql + " || " + b.Sql + ")", a.Czech};
      }
      case 3: {
        TGen a = Str(depth - 1);
        long long from = Pick(4) + 1, len = Pick(4);
        auto* f = new TnxSqlsfSubString(nullptr);
        f->FArg1 = a.E;
        f->FArg2 = test::Int(from);
        f->FArg3 = test::Int(len);
        for (auto* x : {f->FArg1, f->FArg2, f->FArg3}) x->SetParent(f);
        return {Func(f), nullptr, "substr(" + a.Sql + ", " + std::to_string(from) + ", " + std::to_string(len) + ")",
                a.Czech};
      }
      case 4: case 5: {
        TGen a = Str(depth - 1);
        bool up = Pick(2);
        auto* f = new TnxSqlsfUpperLower(nullptr);
        f->FArg1 = a.E;
        f->FUpper = up;
        a.E->SetParent(f);
        return {Func(f), nullptr, std::string(up ? "cz_upper(" : "cz_lower(") + a.Sql + ")", a.Czech};
      }
      case 6: {
        TGen a = Str(depth - 1);
        auto* f = new TnxSqlsfTrim(nullptr);
        f->FArg1 = a.E;
        a.E->SetParent(f);
        return {Func(f), nullptr, "trim(" + a.Sql + ", ' ')", a.Czech};
      }
      case 7: return Case(kStr, depth);
      case 8: {
        auto* f = new TnxSqlCastExpression(nullptr);
        f->FArg1 = Col("Big");
        f->FArg1->SetParent(f);
        f->FTargetType = nxtNullString;
        f->FSize = 30;
        return {Func(f), nullptr, "CAST(Big AS TEXT)"};
      }
      default: {
        TGen a = Str(depth - 1), b = Str(depth - 1);
        auto* f = new TnxSqlNullIfExpression(nullptr);
        f->FArg1 = a.E;
        f->FArg2 = b.E;
        a.E->SetParent(f);
        b.E->SetParent(f);
        bool cz = a.Czech || b.Czech;
        return {Func(f), nullptr, std::string(cz ? "cz_nullif(" : "nullif(") + a.Sql + ", " + b.Sql + ")", a.Czech};
      }
    }
  }

  TGen Case(TKind k, int depth) {
    TGen c = Cond(depth - 1);
    TGen a = Of(k, depth - 1), b = Of(k, depth - 1);
    auto* f = new TnxSqlCaseExpression(nullptr);
    auto* w = new TnxSqlCaseWhen(nullptr);
    w->FWhenCond = c.C;
    w->FThen = a.E;
    c.C->SetParent(w);
    a.E->SetParent(w);
    f->AddWhen(w);
    f->FElse = b.E;
    b.E->SetParent(f);
    return {Func(f), nullptr, "(CASE WHEN " + c.Sql + " THEN " + a.Sql + " ELSE " + b.Sql + " END)",
            a.Czech || (k == kStr && b.Czech)};
  }

  TGen Coalesce(TKind k, int depth) {
    TGen a = Of(k, depth - 1), b = Of(k, depth - 1);
    auto* f = new TnxSqlCoalesceExpression(nullptr);
    f->List()->Add(a.E);
    f->List()->Add(b.E);
    return {Func(f), nullptr, "coalesce(" + a.Sql + ", " + b.Sql + ")", a.Czech || b.Czech};
  }

  TGen Of(TKind k, int depth) { return k == kInt ? Int(depth) : k == kDbl ? Dbl(depth) : Str(depth); }

  static const char* OpText(TnxSqlRelOp op) { return nxSqlRelOpText(op); }

  TGen Cond(int depth) {
    static const TnxSqlRelOp ops[] = {roEQ, roNE, roL, roLE, roG, roGE};
    int n = depth <= 0 ? 6 : 11;
    switch (Pick(n)) {
      case 0: case 1: {
        TKind k = Pick(2) ? kInt : kDbl;
        TGen a = Of(k, depth), b = Of(Pick(2) ? kInt : kDbl, depth);
        TnxSqlRelOp op = ops[Pick(6)];
        return {nullptr, Cmp(a.E, op, b.E), "(" + a.Sql + " " + OpText(op) + " " + b.Sql + ")"};
      }
      case 2: {
        TGen a = Str(depth), b = Str(depth);
        TnxSqlRelOp op = ops[Pick(6)];
        bool cz = a.Czech || b.Czech;
        return {nullptr, Cmp(a.E, op, b.E),
                cz ? "(cz_cmp(" + a.Sql + ", " + b.Sql + ") " + OpText(op) + " 0)"
                   : "(" + a.Sql + " " + OpText(op) + " " + b.Sql + ")"};
      }
      case 3: {
        TKind k = static_cast<TKind>(Pick(3));
        TGen a = Of(k, depth);
        bool neg = Pick(2);
        auto* p = new TnxSqlCPIs(nullptr);
        p->SetSimpleExp(a.E);
        p->FUnaryNot = neg;
        return {nullptr, Pred(p), "(" + a.Sql + (neg ? " IS NOT NULL)" : " IS NULL)")};
      }
      case 4: {
        TGen a = Int(depth);
        long long lo = Pick(20) - 5, hi = lo + Pick(10);
        bool neg = Pick(3) == 0;
        auto* p = new TnxSqlCPBetween(nullptr);
        p->SetOperands(a.E, test::Int(lo), test::Int(hi));
        p->FNegated = neg;
        return {nullptr, Pred(p),
                "(" + a.Sql + (neg ? " NOT" : "") + " BETWEEN " + std::to_string(lo) + " AND " + std::to_string(hi) +
                    ")"};
      }
      case 5: {
        static const char* const patterns[] = {"L%", "%a",  "%á%",   "_a%",  "Lípa%", "%",     "%%",  "ch%",
                                               "%o_", "J_vor", "a!_b%", "%!%%", "50!% off", "", "__%"};
        const char* pat = patterns[Pick(static_cast<int>(std::size(patterns)))];
        bool hasEscape = std::string(pat).find('!') != std::string::npos;
        bool ic = Pick(4) == 0, neg = Pick(3) == 0;
        TGen a = Pick(3) ? TGen{Col("Name"), nullptr, "Name", true} : Str(depth);
        auto* p = new TnxSqlCPLike(nullptr);
        p->SetOperands(a.E, test::Str(pat), hasEscape ? test::Str("!") : nullptr);
        p->FIgnoreCase = ic;
        p->FNegated = neg;
        std::string lhs = ic ? "cz_upper(" + a.Sql + ")" : a.Sql;
        std::string rhs = ic ? "cz_upper(" + Quote(pat) + ")" : Quote(pat);
        return {nullptr, Pred(p),
                "(" + lhs + (neg ? " NOT" : "") + " LIKE " + rhs + (hasEscape ? " ESCAPE '!'" : "") + ")"};
      }
      case 6: case 7: {
        TGen a = Cond(depth - 1), b = Cond(depth - 1);
        bool both = Pick(2);
        // The dialect's AND is its first operand that is not true, its OR true when an operand is
        // true and else the last operand's value; SQLite's Kleene logic is spelled out to match.
        return {nullptr, both ? And(a.C, b.C) : Or(a.C, b.C),
                both ? "(CASE WHEN " + a.Sql + " THEN " + b.Sql + " ELSE " + a.Sql + " END)"
                     : "(CASE WHEN " + a.Sql + " THEN 1 ELSE " + b.Sql + " END)"};
      }
      case 8: {
        TGen a = Cond(depth - 1);
        return {nullptr, Not(a.C), "(NOT " + a.Sql + ")"};
      }
      case 9: {
        TGen a = Int(depth);
        auto* in = new TnxSqlInSimple(nullptr);
        std::string list;
        int items = Pick(12) + 1;
        for (int i = 0; i < items; ++i) {
          long long v = Pick(30) - 5;
          in->List()->Add(test::Int(v));
          list += (i ? ", " : "") + std::to_string(v);
        }
        in->FNegated = Pick(3) == 0;
        auto* p = new TnxSqlCPIn(nullptr);
        p->SetOperands(a.E, in);
        return {nullptr, Pred(p), "(" + a.Sql + (in->FNegated ? " NOT" : "") + " IN (" + list + "))"};
      }
      default: {
        // Day arithmetic on dates (months clamp differently in SQLite; see the intended differences).
        int days = Pick(61) - 30;
        auto* lit = new TnxSqlTimestampLiteral(nullptr);
        lit->SetValueStr("'2020-03-01 00:00:00'");
        TnxSqlSimpleExpression* shifted =
            Add(Col("Planted"), days < 0 ? aoMinus : aoPlus, Interval("'" + std::to_string(std::abs(days)) + "'", iDay));
        auto* cast = new TnxSqlCastExpression(nullptr);
        cast->FArg1 = test::Lit(lit);
        cast->FArg1->SetParent(cast);
        cast->FTargetType = nxtDate;
        TnxSqlRelOp op = ops[Pick(6)];
        return {nullptr, Cmp(shifted, op, Func(cast)),
                "(date(Planted, '" + std::string(days < 0 ? "-" : "+") + std::to_string(std::abs(days)) + " days') " +
                    OpText(op) + " '2020-03-01')"};
      }
    }
  }

  std::mt19937 R;
};

bool SameValue(const TVariant& ours, const TVariant& theirs, std::string& why) {
  if (ours.IsNull() || theirs.IsNull()) {
    if (ours.IsNull() == theirs.IsNull()) return true;
    why = "one side is NULL";
    return false;
  }
  if (theirs.VarType() == varString) {
    bool same = VarToStr(ours) == theirs.AsString() || nxSqlArgText(ours) == theirs.AsString();
    if (!same) why = "texts differ";
    return same;
  }
  if (theirs.VarType() == varInt64 && nxSqlIsIntegerKind(ours)) {
    if (ours.AsInt64() == theirs.AsInt64()) return true;
    why = "integers differ";
    return false;
  }
  double a = ours.VarType() == varDecimal ? std::stod(ours.AsDecimal().Text()) : ours.AsDouble();
  double b = theirs.AsDouble();
  if (a == b || std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b))) return true;
  why = "numbers differ";
  return false;
}

}  // namespace

class SqlEvalDifferential : public EvalFixture {
protected:
  void SetUp() override {
    EvalFixture::SetUp();
    std::mt19937 r(20260520);
    std::vector<TRow> rows;
    for (int i = 1; i <= 24; ++i) {
      auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(r); };
      const char* name = pick(6) == 0 ? nullptr : kSqliteDiffWords[pick(static_cast<int>(std::size(kSqliteDiffWords)))];
      TVariant height = pick(5) == 0 ? TVariant() : TVariant((pick(400) - 100) / 8.0);
      TVariant big = pick(5) == 0 ? TVariant() : pick(2) ? TVariant(9007199254740992LL + pick(9) - 4)
                                                         : TVariant(static_cast<long long>(pick(40) - 20));
      TVariant planted = pick(5) == 0 ? TVariant() : TVariant::FromDate(EncodeDate(2019 + pick(3), 1 + pick(12), 1 + pick(28)));
      rows.push_back({i, name, height, big, TVariant(), planted, TVariant()});
      Rows.push_back(rows.back());
    }
    MakeTrees(rows);
    Lite.Exec("CREATE TABLE Trees (Id INTEGER, Name TEXT, Height REAL, Big INTEGER, Planted TEXT)");
    for (const TRow& row : rows) {
      auto sql = [](const TVariant& v) {
        if (v.IsEmpty() || v.IsNull()) return std::string("NULL");
        if (v.VarType() == varDate) return "'" + FormatDateTime("yyyy-mm-dd", v.AsDateTime()) + "'";
        if (v.VarType() == varDouble) return nxSqlArgText(v);
        return VarToStr(v);
      };
      Lite.Exec("INSERT INTO Trees VALUES (" + std::to_string(row.Id) + ", " +
                (row.Name ? TSqliteDiffGenerator::Quote(row.Name) : std::string("NULL")) + ", " + sql(row.Height) + ", " +
                sql(row.Big) + ", " + sql(row.Planted) + ")");
    }
    Lite.Exec("CREATE INDEX TreesName ON Trees (Name)");
    Lite.Exec("CREATE INDEX TreesBig ON Trees (Big)");
  }
  std::vector<TRow> Rows;
  TSqlite Lite;
};

TEST_F(SqlEvalDifferential, TheNameColumnComparesInCzech) {
  TnxSqlFieldProxy* f = Table->FieldByName("Name");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->GetLocaleDesc(), nullptr);
  EXPECT_EQ(f->GetLocaleDesc()->Locale(), 1029u);
}

TEST_F(SqlEvalDifferential, ExpressionsConditionsAndAggregatesAgreeWithSQLite) {
  int compared = 0, mismatches = 0, statements = 0;
  std::string firstMismatch;
  TnxSqlContext ctx(Proxy, 0, nullptr);
  for (std::uint32_t seed = 1; statements < 20000; ++seed) {
    TSqliteDiffGenerator g(seed);
    int what = g.Pick(10);
    SCOPED_TRACE("seed " + std::to_string(seed) + " kind " + std::to_string(what));
    if (what < 4) {
      // A value expression on every row.
      TKind k = static_cast<TKind>(g.Pick(3));
      TGen e = g.Of(k, 3);
      Adopt(e.E);
      std::vector<TVariant> ours;
      std::string err = ErrorOf([&] { ours = Values(e.E); });
      ASSERT_EQ(err, "") << e.E->ToString() << " | " << e.Sql;
      auto theirs = Lite.Column("SELECT " + e.Sql + " FROM Trees ORDER BY Id");
      ++statements;
      for (std::size_t i = 0; i < ours.size(); ++i) {
        std::string why;
        ++compared;
        if (!SameValue(ours[i], theirs[i], why)) {
          if (mismatches++ < 12)
            firstMismatch += "\n" + e.E->ToString() + " | " + e.Sql + " row " + std::to_string(i + 1) + ": " +
                            VarToStr(ours[i]) + " vs " + VarToStr(theirs[i]) + " (" + why + ")";
        }
      }
      auto back = RoundTrip(e.E, Scope);
      ASSERT_TRUE(back && back->Equals(e.E)) << e.E->ToString();
    } else if (what < 9) {
      // A WHERE condition: the rows it selects, with and without SQLite's indices.
      TGen c = g.Cond(3);
      Adopt(c.C);
      std::vector<TnxSqlTriStateBool> truths;
      std::string err = ErrorOf([&] { truths = Truths(c.C); });
      ASSERT_EQ(err, "") << c.C->ToString() << " | " << c.Sql;
      std::string ours;
      for (std::size_t i = 0; i < truths.size(); ++i)
        if (truths[i] == tsbTrue) ours += std::to_string(Rows[i].Id) + ",";
      for (const char* from : {"Trees", "Trees NOT INDEXED"}) {
        std::string theirs;
        for (auto& v : Lite.Column(std::string("SELECT Id FROM ") + from + " WHERE " + c.Sql + " ORDER BY Id"))
          theirs += VarToStr(v) + ",";
        ++statements;
        ++compared;
        if (ours != theirs && mismatches++ < 12)
          firstMismatch += std::string("\n") + c.C->ToString() + " | " + c.Sql + ": " + ours + " vs " + theirs;
      }
      // The simplified condition selects the same rows.
      int guard = 0;
      while (c.C->Simplify(&ctx) && ++guard < 50) {
      }
      std::string simplified;
      auto t2 = Truths(c.C);
      for (std::size_t i = 0; i < t2.size(); ++i)
        if (t2[i] == tsbTrue) simplified += std::to_string(Rows[i].Id) + ",";
      EXPECT_EQ(simplified, ours) << c.Sql;
      auto back = RoundTrip(c.C, Scope);
      ASSERT_TRUE(back && back->Equals(c.C)) << c.C->ToString();
    } else {
      // An aggregate with DISTINCT or not over the rows a condition selects.
      static const TnxSQLAggFunction fs[] = {agCount, agSum, agMin, agMax, agAvg};
      static const char* const names[] = {"COUNT", "SUM", "MIN", "MAX", "AVG"};
      int f = g.Pick(5);
      bool distinct = g.Pick(2);
      TKind k = f == 4 ? kDbl : static_cast<TKind>(g.Pick(f >= 2 && f <= 3 ? 3 : 2));
      TGen arg = g.Of(k, 1);
      TGen c = g.Cond(1);
      auto* a = new TnxSqlAggregate(nullptr);
      a->FAgFunction = fs[f];
      a->FDistinct = distinct;
      a->SetSimpleExpression(arg.E);
      Adopt(a);
      Adopt(c.C);
      TnxSqlContext actx(Proxy, 0, nullptr);
      a->CreateCounter(a->SimpleExpression(), &actx);
      a->ResetCounters();
      for (bool ok = Table->First(); ok; ok = Table->Next()) {
        ++actx.RecordsRead;
        if (c.C->AsBoolean(&actx) == tsbTrue) a->Update(&actx);
      }
      TVariant ours = a->GetAggregateValue();
      std::string argSql = arg.Sql + (arg.Czech && f >= 2 && f <= 3 ? " COLLATE CZ" : "");
      auto theirs = Lite.Column(std::string("SELECT ") + names[f] + "(" + (distinct ? "DISTINCT " : "") + argSql +
                                ") FROM Trees WHERE " + c.Sql);
      ++statements;
      ++compared;
      std::string why;
      if (!SameValue(ours, theirs[0], why) && mismatches++ < 12)
        firstMismatch += std::string("\n") + a->ToString() + " WHERE" + c.C->ToString() + " | " + names[f] + "(" + argSql + ") WHERE " +
                        c.Sql + ": " + VarToStr(ours) + " vs " + VarToStr(theirs[0]);
    }
    if (Owned.size() > 200) Owned.clear();
  }
  EXPECT_EQ(mismatches, 0) << firstMismatch;
  std::printf("[ differential ] %d statements, %d values compared, %d mismatches\n", statements, compared, mismatches);
}
