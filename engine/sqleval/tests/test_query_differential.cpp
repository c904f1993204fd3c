// Queries against SQLite on the same data: a generator with fixed seeds writes SELECTs with comma
// joins and join expressions (inner, cross, left, right, full; ON, USING, NATURAL), derived
// tables, WHERE, GROUP BY with HAVING, DISTINCT, ORDER BY with TOP and start, and UNION, EXCEPT
// and INTERSECT with and without ALL, once as a tree and once as SQLite text. Every query runs on
// tables with indices, on the same tables without, with the hash or the merge join switched off,
// and with three or more sources ordered by their record counts; all plans must give SQLite's
// rows, in order where ORDER BY decides it, as multisets otherwise.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include "cmake/ProgramPaths.h"
#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqleval/tests/SqliteKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// ---- The generator's own small query language --------------------------------------------------------

struct QExpr {
  enum Kind { Column, Int, Str, Aggregate } K = Column;
  std::string Table, Name;  // column (Table "" = unqualified)
  long long I = 0;
  std::string S;
  TnxSQLAggFunction Fn = agCount;
  bool Distinct = false;
  std::shared_ptr<QExpr> Arg;  // none for COUNT(*)
  bool Text = false;           // the value is a text
};
using PExpr = std::shared_ptr<QExpr>;

struct QCond {
  enum Kind { Compare, IsNull, And, Or, Not } K = Compare;
  PExpr A, B;
  TnxSqlRelOp Op = roEQ;
  bool Negated = false;  // IS NOT NULL
  std::shared_ptr<QCond> L, R;
};
using PCond = std::shared_ptr<QCond>;

struct QSelect;
struct QFrom {
  enum Kind { Table, Derived, JoinExp } K = Table;
  std::string Name, Alias;
  std::shared_ptr<QSelect> Sub;  // derived table
  TnxSqlJoinType Type = jtInner;
  std::shared_ptr<QFrom> Left, Right;
  PCond On;
  std::vector<std::string> Using;
  bool Natural = false;
};
using PFrom = std::shared_ptr<QFrom>;

struct QOrder {
  std::int32_t Pos;
  bool Desc, NullsLast;
  bool Text = false;  // SQLite gives a merged join column no collation: the order names it
};

struct QSelect {
  bool Distinct = false;
  bool Star = false;
  std::vector<PExpr> Items;
  std::vector<PFrom> From;
  PCond Where, Having;
  std::vector<PExpr> Group;
  std::vector<QOrder> Order;
  std::int32_t Top = -1, Start = -1;
};
using PSelect = std::shared_ptr<QSelect>;

struct QQuery {
  PSelect First;
  struct Term {
    TnxSqlSetOperator Op;
    bool All;
    PSelect Sel;
  };
  std::vector<Term> Terms;
  std::vector<QOrder> Order;
};

// ---- SQLite text ---------------------------------------------------------------------------------------

const char* OpText(TnxSqlRelOp op) {
  switch (op) {
    case roEQ: return "=";
    case roNE: return "<>";
    case roL: return "<";
    case roLE: return "<=";
    case roG: return ">";
    default: return ">=";
  }
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

std::string SqlOf(const PExpr& e) {
  switch (e->K) {
    case QExpr::Column: return e->Table.empty() ? e->Name : e->Table + "." + e->Name;
    case QExpr::Int: return std::to_string(e->I);
    case QExpr::Str: return Quote(e->S);
    case QExpr::Aggregate: {
      static const char* names[] = {"COUNT", "MIN", "MAX", "SUM", "AVG"};
      std::string a = e->Arg ? (e->Distinct ? "DISTINCT " : "") + SqlOf(e->Arg) : "*";
      std::string s = std::string(names[e->Fn]) + "(" + a + ")";
      // The evaluation's average of integers is an integer truncated toward zero, 0 over no rows.
      if (e->Fn == agAvg) s = "COALESCE(CAST(" + s + " AS INTEGER), 0)";
      // A text aggregate keeps the column's collation for ORDER BY.
      return e->Text ? s + " COLLATE CZ" : s;
    }
  }
  return "";
}

std::string SqlOf(const PCond& c) {
  switch (c->K) {
    case QCond::Compare: return SqlOf(c->A) + " " + OpText(c->Op) + " " + SqlOf(c->B);
    case QCond::IsNull: return SqlOf(c->A) + (c->Negated ? " IS NOT NULL" : " IS NULL");
    // The dialect's AND is its first operand that is not true, its OR true when an operand is true
    // and else the last operand's value: spelled out for SQLite, whose logic is Kleene's.
    case QCond::And: return "(CASE WHEN " + SqlOf(c->L) + " THEN " + SqlOf(c->R) + " ELSE " + SqlOf(c->L) + " END)";
    case QCond::Or: return "(CASE WHEN " + SqlOf(c->L) + " THEN 1 ELSE " + SqlOf(c->R) + " END)";
    case QCond::Not: return "NOT (" + SqlOf(c->L) + ")";
  }
  return "";
}

std::string SqlOf(const PSelect& s, const std::string& aPrefix);

std::string SqlOf(const PFrom& f, const std::string& aPrefix) {
  switch (f->K) {
    case QFrom::Table: return aPrefix + f->Name + " " + f->Alias;
    case QFrom::Derived: return "(" + SqlOf(f->Sub, aPrefix) + ") " + f->Alias;
    case QFrom::JoinExp: {
      static const char* kinds[] = {" JOIN ", " CROSS JOIN ", " LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN "};
      std::string s = SqlOf(f->Left, aPrefix) + (f->Natural ? " NATURAL" : "") + kinds[f->Type] + SqlOf(f->Right, aPrefix);
      if (f->On) s += " ON " + SqlOf(f->On);
      if (!f->Using.empty()) {
        s += " USING (";
        for (std::size_t i = 0; i < f->Using.size(); ++i) s += (i ? ", " : "") + f->Using[i];
        s += ")";
      }
      return "(" + s + ")";
    }
  }
  return "";
}

std::string OrderSql(const std::vector<QOrder>& o) {
  std::string s;
  for (std::size_t i = 0; i < o.size(); ++i)
    s += std::string(i ? ", " : " ORDER BY ") + std::to_string(o[i].Pos) + (o[i].Text ? " COLLATE CZ" : "") +
         (o[i].Desc ? " DESC" : "") +
         (o[i].NullsLast ? " NULLS LAST" : " NULLS FIRST");
  return s;
}

std::string SqlOf(const PSelect& s, const std::string& aPrefix) {
  std::string t = std::string("SELECT ") + (s->Distinct ? "DISTINCT " : "");
  if (s->Star) t += "*";
  for (std::size_t i = 0; i < s->Items.size(); ++i) t += (i ? ", " : "") + SqlOf(s->Items[i]);
  t += " FROM ";
  for (std::size_t i = 0; i < s->From.size(); ++i) t += (i ? ", " : "") + SqlOf(s->From[i], aPrefix);
  if (s->Where) t += " WHERE " + SqlOf(s->Where);
  for (std::size_t i = 0; i < s->Group.size(); ++i) t += (i ? ", " : " GROUP BY ") + SqlOf(s->Group[i]);
  if (s->Having) t += " HAVING " + SqlOf(s->Having);
  t += OrderSql(s->Order);
  if (s->Top >= 0) {
    t += " LIMIT " + std::to_string(s->Top);
    if (s->Start >= 1) t += " OFFSET " + std::to_string(s->Start - 1);
  }
  return t;
}

// ---- Trees ----------------------------------------------------------------------------------------------

TnxSqlSimpleExpression* TreeOf(const PExpr& e) {
  switch (e->K) {
    case QExpr::Column: return Col(e->Name, e->Table);
    case QExpr::Int: return Int(e->I);
    case QExpr::Str: return Str(e->S);
    case QExpr::Aggregate: return Agg(e->Fn, e->Arg ? TreeOf(e->Arg) : nullptr, e->Distinct);
  }
  return nullptr;
}

TnxSqlCondExp* TreeOf(const PCond& c) {
  switch (c->K) {
    case QCond::Compare: return Cmp(TreeOf(c->A), c->Op, TreeOf(c->B));
    case QCond::IsNull: {
      auto* p = new TnxSqlCPIs(nullptr);
      p->FIsOp = ioNull;
      p->FUnaryNot = c->Negated;
      p->SetSimpleExp(TreeOf(c->A));
      return Pred(p);
    }
    case QCond::And: return And(TreeOf(c->L), TreeOf(c->R));
    case QCond::Or: return Or(TreeOf(c->L), TreeOf(c->R));
    case QCond::Not: return Not(TreeOf(c->L));
  }
  return nullptr;
}

TnxSqlSELECT* TreeOf(const PSelect& s, const std::string& aPrefix);

TnxSqlTableRef* TreeOf(const PFrom& f, const std::string& aPrefix) {
  switch (f->K) {
    case QFrom::Table: return TableRef(aPrefix + f->Name, f->Alias);
    case QFrom::Derived: return DerivedRef(TreeOf(f->Sub, aPrefix), f->Alias);
    case QFrom::JoinExp:
      return JoinRef(Join(TreeOf(f->Left, aPrefix), f->Type, TreeOf(f->Right, aPrefix), f->On ? TreeOf(f->On) : nullptr,
                          f->Using, f->Natural));
  }
  return nullptr;
}

TnxSqlOrderList* OrderTree(const std::vector<QOrder>& o) {
  std::vector<TnxSqlOrderItem*> items;
  for (const QOrder& i : o) items.push_back(OrderPos(i.Pos, i.Desc, i.NullsLast ? nbBottom : nbTop));
  return OrderBy(items);
}

TnxSqlSELECT* TreeOf(const PSelect& s, const std::string& aPrefix) {
  std::vector<TSelectItem> items;
  if (s->Star) items.push_back({Star(), ""});
  for (const PExpr& e : s->Items) items.push_back({TreeOf(e), ""});
  std::vector<TnxSqlTableRef*> from;
  for (const PFrom& f : s->From) from.push_back(TreeOf(f, aPrefix));
  TnxSqlSELECT* sel = Select(items, from, s->Where ? TreeOf(s->Where) : nullptr);
  sel->FDistinct = s->Distinct;
  if (!s->Group.empty()) {
    std::vector<TnxSqlSimpleExpression*> g;
    for (const PExpr& e : s->Group) g.push_back(TreeOf(e));
    sel->SetGroupColumnList(GroupBy(g));
  }
  if (s->Having) sel->SetCondExpHaving(TreeOf(s->Having));
  if (!s->Order.empty()) sel->SetOrderList(OrderTree(s->Order));
  sel->FFixedLimitInt = s->Top;
  sel->FFixedLimitStart = s->Start;
  return sel;
}

// ---- The generator ---------------------------------------------------------------------------------------

// The tables: every one has Id, K and S; T1 has G, T2 V and T3 W besides.
const char* const kTables[] = {"T1", "T2", "T3"};
const char* const kOwnColumn[] = {"G", "V", "W"};
const char* const kWords[] = {"buk", "Buk", "dub", "jasan", "čekanka", "lípa", "Lípa", "habr"};

class TGenerator {
public:
  // aKeyedOnly: every join and every comma-listed item is tied by an equality of Id or K (large
  // tables, where an untied product would be billions of rows).
  explicit TGenerator(std::uint32_t aSeed, bool aKeyedOnly = false) : R(aSeed), KeyedOnly(aKeyedOnly) {}

  int Rand(int n) { return static_cast<int>(R() % static_cast<std::uint32_t>(n)); }
  bool Chance(int percent) { return Rand(100) < percent; }

  struct TScopeTable {
    std::string Alias;
    int Table;
  };
  // The columns a FROM item shows: (qualifier, name, text).
  struct TVisible {
    std::string Q, N;
    bool Text;
  };

  PExpr Column(const TVisible& v) {
    auto e = std::make_shared<QExpr>();
    e->Table = v.Q;
    e->Name = v.N;
    e->Text = v.Text;
    return e;
  }
  PExpr IntLit(long long i) {
    auto e = std::make_shared<QExpr>();
    e->K = QExpr::Int;
    e->I = i;
    return e;
  }
  PExpr StrLit() {
    auto e = std::make_shared<QExpr>();
    e->K = QExpr::Str;
    e->S = kWords[Rand(8)];
    e->Text = true;
    return e;
  }

  std::vector<TVisible> ColumnsOf(const std::string& aAlias, int aTable) {
    return {{aAlias, "Id", false}, {aAlias, "K", false}, {aAlias, kOwnColumn[aTable], false}, {aAlias, "S", true}};
  }

  PCond Atom(const std::vector<TVisible>& cols) {
    auto c = std::make_shared<QCond>();
    const TVisible& a = cols[static_cast<std::size_t>(Rand(static_cast<int>(cols.size())))];
    int kind = Rand(10);
    if (kind < 2) {
      c->K = QCond::IsNull;
      c->A = Column(a);
      c->Negated = Chance(50);
      return c;
    }
    static const TnxSqlRelOp ops[] = {roEQ, roNE, roL, roLE, roG, roGE};
    c->Op = ops[Rand(6)];
    c->A = Column(a);
    if (kind < 5) {
      // Column against column of the same kind.
      std::vector<TVisible> same;
      for (const TVisible& v : cols)
        if (v.Text == a.Text) same.push_back(v);
      c->B = Column(same[static_cast<std::size_t>(Rand(static_cast<int>(same.size())))]);
    } else {
      c->B = a.Text ? StrLit() : IntLit(Rand(12) - 1);
    }
    return c;
  }

  PCond Condition(const std::vector<TVisible>& cols, int depth = 0) {
    int k = depth >= 2 ? 0 : Rand(10);
    if (k < 5) return Atom(cols);
    auto c = std::make_shared<QCond>();
    c->K = k < 8 ? QCond::And : k < 9 ? QCond::Or : QCond::Not;
    c->L = Condition(cols, depth + 1);
    if (c->K != QCond::Not) c->R = Condition(cols, depth + 1);
    return c;
  }

  PCond Equal(const TVisible& a, const TVisible& b) {
    auto c = std::make_shared<QCond>();
    c->A = Column(a);
    c->B = Column(b);
    return c;
  }
  PCond AndOf(PCond a, PCond b) {
    if (!a) return b;
    auto c = std::make_shared<QCond>();
    c->K = QCond::And;
    c->L = a;
    c->R = b;
    return c;
  }

  // A FROM item: a table, a derived table or a join of two or three tables; the columns it shows.
  PFrom FromItem(std::vector<TVisible>& aShown, std::vector<TVisible>& aStar, bool aAllowMerge = true) {
    int kind = Rand(10);
    if (kind < 4) {
      auto f = std::make_shared<QFrom>();
      int t = Rand(3);
      f->Name = kTables[t];
      f->Alias = NewAlias();
      for (const TVisible& v : ColumnsOf(f->Alias, t)) {
        aShown.push_back(v);
        aStar.push_back(v);
      }
      return f;
    }
    if (kind < 5) {
      // A derived table: a filtered table under an alias.
      auto f = std::make_shared<QFrom>();
      f->K = QFrom::Derived;
      int t = Rand(3);
      auto sub = std::make_shared<QSelect>();
      auto inner = std::make_shared<QFrom>();
      inner->Name = kTables[t];
      inner->Alias = NewAlias();
      sub->From.push_back(inner);
      for (const TVisible& v : ColumnsOf(inner->Alias, t)) sub->Items.push_back(Column(v));
      sub->Where = Atom(ColumnsOf(inner->Alias, t));
      f->Sub = sub;
      f->Alias = NewAlias();
      for (const TVisible& v : ColumnsOf(f->Alias, t)) {
        aShown.push_back(v);
        aStar.push_back(v);
      }
      return f;
    }
    // A left-deep join of two or three tables.
    joined = true;
    int n = Chance(70) ? 2 : 3;
    PFrom acc;
    std::vector<TVisible> accShown, accStar;
    bool mergedK = false;
    for (int i = 0; i < n; ++i) {
      auto t = std::make_shared<QFrom>();
      int ti = Rand(3);
      t->Name = kTables[ti];
      t->Alias = NewAlias();
      std::vector<TVisible> cols = ColumnsOf(t->Alias, ti);
      if (!acc) {
        acc = t;
        accShown = cols;
        accStar = cols;
        continue;
      }
      auto j = std::make_shared<QFrom>();
      j->K = QFrom::JoinExp;
      static const TnxSqlJoinType types[] = {jtInner, jtInner, jtLeftOuter, jtLeftOuter, jtRightOuter, jtFullOuter, jtCross};
      j->Type = types[Rand(i == 1 && !KeyedOnly ? 7 : 6)];
      j->Left = acc;
      j->Right = t;
      int how = Rand(10);
      bool firstJoin = i == 1;
      if (j->Type != jtCross && aAllowMerge && (firstJoin || mergedK) && how < 3) {
        // USING (K): the left side shows one K (a table's, or the merged one of the join below).
        j->Using = {"K"};
        // The merged K stands where the left side's K stood.
        std::vector<TVisible> ordered;
        bool placed = false;
        for (const TVisible& v : accStar) {
          if (v.N == "K") {
            if (!placed) ordered.push_back({"", "K", false});
            placed = true;
          } else {
            ordered.push_back(v);
          }
        }
        for (const TVisible& v : cols)
          if (v.N != "K") ordered.push_back(v);
        accStar = ordered;
        mergedK = true;
      } else if (j->Type != jtCross && aAllowMerge && firstJoin && how < 4) {
        // NATURAL: Id, K and S are common.
        j->Natural = true;
        std::vector<TVisible> ordered;
        for (const TVisible& v : accStar) ordered.push_back(v.N == "G" || v.N == "V" || v.N == "W" ? v : TVisible{"", v.N, v.Text});
        for (const TVisible& v : cols)
          if (v.N != "Id" && v.N != "K" && v.N != "S") ordered.push_back(v);
        accStar = ordered;
        mergedK = false;
        accShown.insert(accShown.end(), cols.begin(), cols.end());
        acc = j;
        // NATURAL hides the unqualified names of the common columns from further joins' USING.
        natural = true;
        continue;
      } else {
        if (j->Type != jtCross) {
          const TVisible& l = accShown[static_cast<std::size_t>(Rand(static_cast<int>(accShown.size())))];
          TVisible r = cols[l.Text ? 3 : static_cast<std::size_t>(Rand(3))];
          if (KeyedOnly || Chance(70)) {
            // Mostly on the keys, sometimes with one more condition on the right table.
            const TVisible* lk = nullptr;
            for (const TVisible& v : accShown)
              if (v.N == "K" && (!lk || Chance(50))) lk = &v;
            j->On = Equal(*lk, cols[1]);
            if (Chance(30)) j->On = AndOf(j->On, Atom(cols));
          } else {
            j->On = Equal(l, r);
          }
        }
        for (const TVisible& v : cols) accStar.push_back(v);
        mergedK = false;
      }
      accShown.insert(accShown.end(), cols.begin(), cols.end());
      acc = j;
    }
    aShown.insert(aShown.end(), accShown.begin(), accShown.end());
    aStar.insert(aStar.end(), accStar.begin(), accStar.end());
    return acc;
  }

  std::string NewAlias() { return "a" + std::to_string(++aliases); }

  // A SELECT; aShape (when given) fixes the kinds of its output columns.
  PSelect MakeSelect(const std::vector<bool>* aShape, bool aAllowTop, std::vector<bool>& aKinds) {
    auto s = std::make_shared<QSelect>();
    std::vector<TVisible> shown, star;
    natural = false;
    joined = false;
    int items = Chance(75) ? 1 : Chance(70) ? 2 : 3;
    // Two items of the same name are ambiguous unqualified: NATURAL joins stay alone.
    struct TItem {
      PFrom F;
      std::vector<TVisible> Shown, Star;
      bool Join;
    };
    std::vector<TItem> made;
    for (int i = 0; i < items; ++i) {
      TItem it;
      bool anyJoin = false;
      for (const TItem& m : made) anyJoin = anyJoin || m.Join;
      it.F = FromItem(it.Shown, it.Star, !anyJoin);
      it.Join = it.F->K == QFrom::JoinExp;
      made.push_back(it);
      // Keep the products small: a join expression or a NATURAL join stands with one item more at most.
      if (natural || (joined && i >= 1)) break;
    }
    // SQLite lists the merged column of a parenthesised join that follows another item first; the
    // rule here puts it where the left table's column stands. Join expressions go first in the
    // list, where both agree.
    std::stable_partition(made.begin(), made.end(), [](const TItem& it) { return it.Join; });
    for (TItem& it : made) {
      s->From.push_back(it.F);
      shown.insert(shown.end(), it.Shown.begin(), it.Shown.end());
      star.insert(star.end(), it.Star.begin(), it.Star.end());
    }
    bool comma = s->From.size() > 1;
    // Qualified names only (merged columns need none): drop the merged ones from what may be named.
    std::vector<TVisible> named;
    for (const TVisible& v : shown)
      if (!v.Q.empty()) named.push_back(v);
    if (comma) {
      std::vector<std::vector<TVisible>> shownPerItem;
      for (const TItem& it : made) {
        std::vector<TVisible> q;
        for (const TVisible& v : it.Shown)
          if (!v.Q.empty()) q.push_back(v);
        shownPerItem.push_back(q);
      }
      // Tie the comma-listed items by their keys mostly.
      PCond w;
      for (std::size_t i = 1; i < s->From.size(); ++i)
        if (KeyedOnly || Chance(80)) {
          TVisible a = named[static_cast<std::size_t>(Rand(static_cast<int>(named.size())))];
          TVisible b = named[static_cast<std::size_t>(Rand(static_cast<int>(named.size())))];
          if (KeyedOnly) {
            // The new item's key against a key of the items before it.
            std::vector<TVisible> before, mine;
            for (const TVisible& v : shownPerItem[i]) if (v.N == "Id" || v.N == "K") mine.push_back(v);
            for (std::size_t k = 0; k < i; ++k)
              for (const TVisible& v : shownPerItem[k]) if (v.N == "Id" || v.N == "K") before.push_back(v);
            a = before[static_cast<std::size_t>(Rand(static_cast<int>(before.size())))];
            b = mine[static_cast<std::size_t>(Rand(static_cast<int>(mine.size())))];
          }
          if (a.Text != b.Text) b = a;
          w = AndOf(w, Equal(a, b));
        }
      s->Where = w;
    }
    if (Chance(60)) s->Where = AndOf(s->Where, Condition(named));
    bool grouped = Chance(30);
    aKinds.clear();
    if (grouped) {
      int g = aShape ? 0 : Rand(3);
      std::vector<TVisible> keys;
      for (int i = 0; i < g; ++i) keys.push_back(named[static_cast<std::size_t>(Rand(static_cast<int>(named.size())))]);
      // A grouping column named twice is refused by the dialect: each goes into GROUP BY once.
      for (const TVisible& k : keys) {
        PExpr c = Column(k);
        bool twice = false;
        for (const PExpr& e : s->Group) twice = twice || SqlOf(e) == SqlOf(c);
        if (!twice) s->Group.push_back(c);
      }
      std::size_t outputs = aShape ? aShape->size() : keys.size() + 1 + static_cast<std::size_t>(Rand(2));
      for (std::size_t i = 0; i < outputs; ++i) {
        if (!aShape && i < keys.size()) {
          s->Items.push_back(Column(keys[i]));
          aKinds.push_back(keys[i].Text);
          continue;
        }
        bool wantText = aShape ? (*aShape)[i] : Chance(25);
        auto a = std::make_shared<QExpr>();
        a->K = QExpr::Aggregate;
        std::vector<TVisible> pool;
        for (const TVisible& v : named)
          if (v.Text == wantText) pool.push_back(v);
        const TVisible& arg = pool[static_cast<std::size_t>(Rand(static_cast<int>(pool.size())))];
        if (wantText) {
          a->Fn = Chance(50) ? agMin : agMax;
          a->Arg = Column(arg);
          a->Text = true;
        } else {
          static const TnxSQLAggFunction fns[] = {agCount, agCount, agSum, agMin, agMax, agAvg};
          a->Fn = fns[Rand(6)];
          if (a->Fn != agCount || Chance(60)) a->Arg = Column(arg);
          a->Distinct = a->Arg && a->Fn == agCount && Chance(30);
        }
        s->Items.push_back(a);
        aKinds.push_back(wantText);
      }
      if (Chance(40)) {
        auto h = std::make_shared<QCond>();
        auto cnt = std::make_shared<QExpr>();
        cnt->K = QExpr::Aggregate;
        h->A = cnt;
        h->Op = Chance(50) ? roG : roLE;
        h->B = IntLit(Rand(4));
        s->Having = h;
      }
    } else if (!aShape && Chance(15)) {
      s->Star = true;
      for (const TVisible& v : star) aKinds.push_back(v.Text);
    } else {
      std::size_t outputs = aShape ? aShape->size() : static_cast<std::size_t>(1 + Rand(3));
      for (std::size_t i = 0; i < outputs; ++i) {
        std::vector<TVisible> pool;
        for (const TVisible& v : named)
          if (!aShape || v.Text == (*aShape)[i]) pool.push_back(v);
        const TVisible& v = pool[static_cast<std::size_t>(Rand(static_cast<int>(pool.size())))];
        s->Items.push_back(Column(v));
        aKinds.push_back(v.Text);
      }
    }
    s->Distinct = Chance(25);
    if (aAllowTop && Chance(50)) {
      // An order of every output column decides the order completely (equal rows look alike).
      std::vector<std::int32_t> pos;
      for (std::size_t i = 0; i < aKinds.size(); ++i) pos.push_back(static_cast<std::int32_t>(i + 1));
      std::shuffle(pos.begin(), pos.end(), R);
      for (std::int32_t p : pos) s->Order.push_back({p, Chance(40), Chance(50), aKinds[static_cast<std::size_t>(p - 1)]});
      if (Chance(60)) {
        s->Top = Rand(6);
        if (Chance(40)) s->Start = 1 + Rand(4);
      }
    }
    return s;
  }

  QQuery MakeQuery() {
    QQuery q;
    aliases = 0;
    std::vector<bool> kinds;
    bool setOp = Chance(25);
    q.First = MakeSelect(nullptr, !setOp, kinds);
    if (setOp) {
      if (q.First->Star) {
        q.First->Star = false;
        q.First->Items.clear();
        kinds.clear();
        q.First = MakeSelect(nullptr, false, kinds);
        if (q.First->Star) q.First = MakeSimple(kinds);
      }
      int terms = Chance(70) ? 1 : 2;
      for (int i = 0; i < terms; ++i) {
        std::vector<bool> k2;
        static const TnxSqlSetOperator ops[] = {soUnion, soExcept, soIntersect};
        q.Terms.push_back({ops[Rand(3)], Chance(50), MakeSelect(&kinds, false, k2)});
      }
      bool anyAllOfExceptOrIntersect = false;
      // EXCEPT without ALL keeps the left operand's duplicates in the dialect: combined here as well.
      for (auto& t : q.Terms)
        anyAllOfExceptOrIntersect = anyAllOfExceptOrIntersect || (t.All && t.Op != soUnion) || t.Op == soExcept;
      if (!anyAllOfExceptOrIntersect && Chance(50)) {
        std::vector<std::int32_t> pos;
        for (std::size_t i = 0; i < kinds.size(); ++i) pos.push_back(static_cast<std::int32_t>(i + 1));
        std::shuffle(pos.begin(), pos.end(), R);
        // No collation named here: the operands' columns carry theirs, and SQLite merges a compound
        // whose ORDER BY names one as if UNION ALL were UNION (it drops the duplicates).
        for (std::int32_t p : pos) q.Order.push_back({p, Chance(40), Chance(50)});
      }
    }
    return q;
  }

  PSelect MakeSimple(std::vector<bool>& aKinds) {
    auto s = std::make_shared<QSelect>();
    auto f = std::make_shared<QFrom>();
    f->Name = "T1";
    f->Alias = NewAlias();
    s->From.push_back(f);
    s->Items.push_back(Column({f->Alias, "K", false}));
    aKinds = {false};
    return s;
  }

  std::mt19937 R;
  bool KeyedOnly = false;
  int aliases = 0;
  bool natural = false;
  bool joined = false;
};

// ---- The test ---------------------------------------------------------------------------------------------

// SQLite's answers that took it more than a second, kept in a file of the tests' data: a few
// generated joins of the 1 000-row tables that no index can serve (conditions of CASE over two
// tables) are nested loops on its side, two of them about 165 s of the debug build's run, while
// the evaluation answers them in under a second. An answer is found by a digest of SQLite's
// version, the data's script and the query's text, so a changed generator, data set or SQLite asks
// SQLite again; KORVI_QUERY_DIFFERENTIAL_RECORD=1 appends each slow answer it had to ask for.
class TSlowAnswers {
public:
  // Starts the digest of a new data set; only large sets are looked up and recorded.
  void NewData(bool aLarge) {
    Large = aLarge;
    Data = Mix(kFnvBasis, sqlite3_libversion());
  }
  // Adds a table's inserts to the data set's digest.
  void AddData(const std::string& aScript) { Data = Mix(Data, aScript); }
  // SQLite's rows for the query, from the record or from aAsk.
  template <class TAsk>
  std::vector<std::string> Get(const std::string& aText, bool aCombined, TAsk aAsk) {
    if (!Large) return aAsk();
    const std::uint64_t key = Mix(Mix(Data, aCombined ? "combined" : "direct"), aText);
    auto& known = Recorded();
    if (auto it = known.find(key); it != known.end()) return it->second;
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::string> rows = aAsk();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const char* rec = std::getenv("KORVI_QUERY_DIFFERENTIAL_RECORD");
    if (s > 1.0 && rec && std::string(rec) == "1") {
      std::ofstream out(Path(), std::ios::app);
      out << std::hex << key << std::dec << " " << rows.size() << "\n";
      for (const auto& r : rows) out << r << "\n";
      known[key] = rows;
    }
    return rows;
  }

private:
  static constexpr std::uint64_t kFnvBasis = 14695981039346656037ull;
  static std::uint64_t Mix(std::uint64_t aHash, const std::string& aText) {
    for (unsigned char c : aText) aHash = (aHash ^ c) * 1099511628211ull;
    return (aHash ^ 0xFF) * 1099511628211ull;  // a separator no text holds
  }
  static std::string Path() { return std::string(KORVI_TEST_DATA) + "/sqlite_slow_answers.txt"; }
  static std::map<std::uint64_t, std::vector<std::string>>& Recorded() {
    static std::map<std::uint64_t, std::vector<std::string>> known = [] {
      std::map<std::uint64_t, std::vector<std::string>> m;
      std::ifstream in(Path());
      std::string line;
      while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream head(line);
        std::uint64_t key = 0;
        std::size_t n = 0;
        head >> std::hex >> key >> std::dec >> n;
        std::vector<std::string> rows(n);
        for (auto& r : rows) std::getline(in, r);
        m[key] = std::move(rows);
      }
      return m;
    }();
    return known;
  }
  std::uint64_t Data = kFnvBasis;
  bool Large = false;
};

class QueryDifferential : public QueryFixture {
protected:
  // The same data twice: "X" tables with a unique key on Id and an index on K, "Y" tables without.
  void MakeData(std::uint32_t aSeed, int aRows) {
    std::mt19937 r(aSeed);
    auto pick = [&](int n) { return static_cast<int>(r() % static_cast<std::uint32_t>(n)); };
    Lite.Exec("DROP TABLE IF EXISTS T1; DROP TABLE IF EXISTS T2; DROP TABLE IF EXISTS T3;");
    Answers.NewData(aRows >= 1000);
    for (int t = 0; t < 3; ++t) {
      std::vector<TColumnDef> cols = {{"Id", nxtInt32}, {"K", nxtInt32}, {kOwnColumn[t], nxtInt32}, {"S", nxtNullString, 12}};
      MakeTable(std::string("X") + kTables[t], cols, {{0}, {1}}, true);
      MakeTable(std::string("Y") + kTables[t], cols);
      Lite.Exec(std::string("CREATE TABLE ") + kTables[t] + " (Id INTEGER, K INTEGER, " + kOwnColumn[t] +
                " INTEGER, S TEXT COLLATE CZ)");
      int n = aRows / 2 + pick(aRows);
      int keys = std::max(2, n / 3);
      std::vector<std::vector<TVariant>> rows;
      std::string sql;
      for (int i = 1; i <= n; ++i) {
        TVariant k = pick(100) < 15 ? TVariant::Null() : TVariant(pick(keys));
        TVariant g = pick(100) < 10 ? TVariant::Null() : TVariant(pick(5));
        TVariant s = pick(100) < 15 ? TVariant::Null() : TVariant(std::string(kWords[pick(8)]));
        rows.push_back({TVariant(i), k, g, s});
        auto lit = [](const TVariant& v) { return v.IsNull() ? std::string("NULL") : v.IsString() ? Quote(v.AsString()) : std::to_string(v.AsInt64()); };
        sql += std::string("INSERT INTO ") + kTables[t] + " VALUES (" + std::to_string(i) + ", " + lit(k) + ", " + lit(g) +
               ", " + lit(s) + ");";
      }
      Fill(std::string("X") + kTables[t], rows);
      Fill(std::string("Y") + kTables[t], rows);
      Lite.Exec("BEGIN;" + sql + "COMMIT;");
      Answers.AddData(sql);
      // SQLite joins large tables without indices by nested loops wherever it builds no automatic
      // index (the 100 000-row set then takes hours on its side): it gets the keys' indices too.
      // Its rows are the reference whatever its plan.
      if (aRows >= 1000)
        for (const char* c : {"Id", "K"})
          Lite.Exec(std::string("CREATE INDEX ") + kTables[t] + c + " ON " + kTables[t] + " (" + c + ")");
    }
  }

  std::vector<std::string> LiteRows(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(Lite.Db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string(sqlite3_errmsg(Lite.Db)) + " in " + sql);
    std::vector<std::string> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string r;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        std::string v;
        switch (sqlite3_column_type(st, i)) {
          case SQLITE_NULL: v = "∅"; break;
          case SQLITE_INTEGER: v = std::to_string(sqlite3_column_int64(st, i)); break;
          case SQLITE_FLOAT: v = CellText(TVariant(sqlite3_column_double(st, i))); break;
          default: v = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        }
        r += (i ? "|" : "") + v;
      }
      rows.push_back(r);
    }
    sqlite3_finalize(st);
    return rows;
  }

  // SQLite has no EXCEPT ALL and INTERSECT ALL, and its EXCEPT drops the left duplicates that the
  // dialect keeps: the operands' rows are combined here, as multisets.
  std::vector<std::string> Combine(const QQuery& q) {
    std::vector<std::string> acc = LiteRows(SqlOf(q.First, ""));
    for (const auto& t : q.Terms) {
      std::vector<std::string> right = LiteRows(SqlOf(t.Sel, ""));
      std::map<std::string, int> counts;
      for (const std::string& r : right) ++counts[r];
      std::vector<std::string> out;
      std::map<std::string, bool> seen;
      if (t.Op == soUnion) {
        out = acc;
        out.insert(out.end(), right.begin(), right.end());
        if (!t.All) {
          std::vector<std::string> d;
          for (const std::string& r : out)
            if (!seen[r]) {
              seen[r] = true;
              d.push_back(r);
            }
          out = d;
        }
      } else {
        for (const std::string& r : acc) {
          // INTERSECT without ALL gives each row once; EXCEPT without ALL keeps every left row
          // that no right row matches, duplicates included.
          if (!t.All && t.Op == soIntersect && seen[r]) continue;
          seen[r] = true;
          bool paired = counts[r] > 0;
          if (paired && t.All) --counts[r];
          if ((t.Op == soIntersect) == paired) out.push_back(r);
        }
      }
      acc = out;
    }
    return acc;
  }

  std::string SqliteText(const QQuery& q) {
    std::string s = SqlOf(q.First, "");
    for (const auto& t : q.Terms)
      s += std::string(t.Op == soUnion ? " UNION" : t.Op == soExcept ? " EXCEPT" : " INTERSECT") + (t.All ? " ALL " : " ") +
           SqlOf(t.Sel, "");
    return s + OrderSql(q.Order);
  }

  TnxSqlTableExp* Tree(const QQuery& q, const std::string& aPrefix) {
    auto* te = new TnxSqlTableExp(Block.get());
    te->SetOperand(TreeOf(q.First, aPrefix));
    for (const auto& t : q.Terms) te->AddTerm(t.Op, t.All, TreeOf(t.Sel, aPrefix));
    if (!q.Order.empty()) te->SetOrderList(OrderTree(q.Order));
    return te;
  }

  // Runs the generated queries; the number of mismatches (each reported).
  int Run(std::uint32_t aSeed, int aQueries, int& aCompared, bool aKeyedOnly) {
    TGenerator gen(aSeed, aKeyedOnly);
    TnxSqlContext noHash(Proxy, 45000.5, nullptr);
    noHash.DefineLocals({});
    noHash.SetValue("$SQL$NO_HASH_JOIN", TVariant(1), nullptr);
    TnxSqlContext noMerge(Proxy, 45000.5, nullptr);
    noMerge.DefineLocals({});
    noMerge.SetValue("$SQL$NO_MERGE_JOIN", TVariant(1), nullptr);
    // Three or more sources ordered by the tables' record counts instead of the levels' estimates.
    TnxSqlParmDefInternal byCountsDef;
    TnxSqlContext byCounts(Proxy, 45000.5, nullptr);
    byCounts.DefineLocals({{"$SQL$NO_ESTIMATED_ORDER", &byCountsDef}});
    byCounts.SetValue("$SQL$NO_ESTIMATED_ORDER", TVariant(1), nullptr);
    int mismatches = 0;
    for (int qi = 0; qi < aQueries; ++qi) {
      QQuery q = gen.MakeQuery();
      bool ordered = !q.Order.empty() || (q.Terms.empty() && !q.First->Order.empty());
      bool combineHere = false;
      for (const auto& t : q.Terms) combineHere = combineHere || (t.All && t.Op != soUnion) || t.Op == soExcept;
      std::vector<std::string> want;
      std::string text = SqliteText(q);
      try {
        want = Answers.Get(text, combineHere, [&] { return combineHere ? Combine(q) : LiteRows(text); });
      } catch (const std::exception&) {
        continue;  // a query SQLite refuses is no comparison
      }
      if (!ordered) std::sort(want.begin(), want.end());
      struct TPlan {
        const char* Name;
        const char* Prefix;
        TnxSqlContext* Ctx;
      } plans[] = {{"indices", "X", Context.get()}, {"no indices", "Y", Context.get()}, {"no hash join", "X", &noHash},
                     {"no merge join", "X", &noMerge}, {"order by record counts", "X", &byCounts}};
      for (const TPlan& p : plans) {
        std::vector<std::string> got;
        std::string error;
        try {
          std::unique_ptr<TnxSqlTableExp> te(Tree(q, p.Prefix));
          ++p.Ctx->ContextID;
          got = TableRows(te->GetResultTable(p.Ctx, true));
        } catch (const EnxBaseException& e) {
          error = e.ErrorString();
        } catch (const Exception& e) {
          error = e.Message();
        }
        if (!ordered) std::sort(got.begin(), got.end());
        ++aCompared;
        if (got != want || !error.empty()) {
          if (++mismatches <= 8) {
            std::ostringstream m;
            m << "query " << qi << " (" << p.Name << "): " << text << "\n";
            if (!error.empty()) m << "  error: " << error << "\n";
            m << "  SQLite " << want.size() << " rows, evaluation " << got.size() << " rows\n";
            for (std::size_t i = 0; i < std::max(want.size(), got.size()) && i < 12; ++i)
              m << "  " << (i < want.size() ? want[i] : "-") << "   " << (i < got.size() ? got[i] : "-") << "\n";
            ADD_FAILURE() << m.str();
          }
        }
      }
    }
    return mismatches;
  }

  // The plans each query runs in (Run).
  static constexpr int kPlans = 5;
  TSqlite Lite;
  TSlowAnswers Answers;
  // Several data sets, each with its own queries.
  // Large tables take only queries whose joins are tied by keys: from a thousand rows on (tables
  // of 500 to 1 500), an untied product of three of them is a billion rows on both sides.
  void RunSeeds(const std::vector<std::uint32_t>& aSeeds, int aRows, int aQueries) {
    int compared = 0, mismatches = 0;
    for (std::uint32_t seed : aSeeds) {
      MakeData(seed, aRows);
      mismatches += Run(seed * 7919u, aQueries, compared, aRows >= 1000);
      for (int t = 0; t < 3; ++t) {
        Proxy->DeleteTable(std::string("X") + kTables[t]);
        Proxy->DeleteTable(std::string("Y") + kTables[t]);
      }
    }
    EXPECT_EQ(mismatches, 0);
    // SQLite refuses only a few generated texts: nearly every query is compared in every plan.
    EXPECT_GT(compared, static_cast<int>(aSeeds.size()) * aQueries * kPlans * 9 / 10);
    RecordProperty("compared", compared);
    std::printf("query differential: %d queries compared in %d plans each (%d runs), %d mismatches\n", compared / kPlans,
                kPlans, compared, mismatches);
  }
};

// The full count (over 20 000 queries) is asked for with KORVI_QUERY_DIFFERENTIAL=full; the heavy
// label's default run takes about a third of it.
int DifferentialQueries(int aDefault, int aFull) {
  const char* v = std::getenv("KORVI_QUERY_DIFFERENTIAL");
  return v && std::string(v) == "full" ? aFull : aDefault;
}

TEST_F(QueryDifferential, SmallTablesAllPlans) { RunSeeds({11u}, 12, 100); }

// Labelled heavy: thousands of queries on several data sets, and larger tables.
TEST_F(QueryDifferential, HeavyManySeeds) {
  RunSeeds({21u, 22u, 23u, 24u, 25u, 26u, 27u, 28u}, 12, DifferentialQueries(800, 2300));
}
// Tables of about 10 rows up to 100 000 rows (each table has from half to one and a half times
// the size named), with and without indices.
// Its default counts take about a minute of one core in the debug build (KORVI_QUERY_DIFFERENTIAL
// set to "full" runs the full count).
TEST_F(QueryDifferential, HeavyLargerTables) {
  RunSeeds({31u, 32u}, 40, DifferentialQueries(150, 500));
  RunSeeds({33u}, 8, DifferentialQueries(150, 500));
  RunSeeds({34u}, 1000, DifferentialQueries(40, 200));
}
TEST_F(QueryDifferential, HeavyLargeTables) { RunSeeds({35u}, 100000, DifferentialQueries(4, 20)); }



}  // namespace
