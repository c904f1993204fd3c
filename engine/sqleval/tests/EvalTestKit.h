#pragma once
// Test kit of the SQL evaluation: a table of trees over the runtime's proxies (Czech names, NULLs,
// integers near 2^53, dates, currency), a scope node that binds column names to it the way a
// SELECT will, builders of expression and condition trees, and helpers that evaluate a tree row by
// row and round-trip it through the stored form.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllMemoryStream.h"
#include "engine/sqleval/nxsqlCondExp.h"
#include "engine/sqleval/tests/EvalBuilders.h"
#include "engine/sqlrun/tests/SqlTestKit.h"

namespace korvi::test {

// Binds names to the columns of one table (what a SELECT does for its FROM items).
class TEvalScope : public TnxSqlNode {
public:
  explicit TEvalScope(TnxSqlNode* aParent) : TnxSqlNode(aParent) {}
  TnxSqlFieldProxy* BindColumn(TnxSqlContext*, bool, const std::string&, const std::string& TableName,
                               const std::string& ColumnName, const std::string&, TnxSqlNode*, TnxSqlBindingStyle,
                               bool&, bool) override {
    if (!Table) return nullptr;
    if (!TableName.empty() && !nxSqlSameText(TableName, Table->Alias()) && !nxSqlSameText(TableName, TableNameStr))
      return nullptr;
    return Table->FieldByName(ColumnName);
  }
  TnxSqlTableProxy* Table = nullptr;
  std::string TableNameStr;
};

// The bare message of the error a call raises ("" when none).
inline std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EnxBaseException& e) {
    return e.ErrorString();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

// ---- Evaluation and round trips ------------------------------------------------------------------------

// The stored form of a node read back.
inline std::unique_ptr<TnxSqlNode> RoundTrip(TnxSqlNode* aNode, TnxSqlNode* aParent) {
  TnxMemoryStream out;
  TnxSqlPSMWriter w(out);
  w.WriteNode(aNode);
  out.SetPosition(0);
  TnxSqlPSMReader r(out);
  return std::unique_ptr<TnxSqlNode>(r.ReadNode(aParent));
}

// A database with the trees table: Id INT, Name NULLSTRING(40), Height DOUBLE, Big LARGEINT,
// Price MONEY, Planted DATE, Healthy BOOL (all but Id may be Null).
class EvalFixture : public SqlFixture {
protected:
  struct TRow {
    int Id;
    const char* Name;  // nullptr: Null
    TVariant Height, Big, Price, Planted, Healthy;
  };
  void SetUp() override {
    // The runtime's fixture, with a session time-out long enough for the differential runs.
    TSqlTestCursor::InstallSql();
    Session = E.Session(600000, "zahradnik");
    Db = E.Database(Session, Folder.Path, nullptr, omReadWrite, smShared, 600000);
    Proxy = nxSqlDatabaseProxyFor(Db, 1029, dmDisabled);
    nxSqlRegisterCondExpNodes();
    Block = std::make_unique<TnxSqlBlock>(nullptr);
    Block->BindDatabase(Proxy, nullptr);
    // A statement of the block owns the trees, as a statement of a compiled text does.
    Statement = std::make_unique<TnxSqlRootNode>(Block.get());
    ScopeOwner = std::make_unique<TEvalScope>(Statement.get());
    Scope = ScopeOwner.get();
  }
  void TearDown() override {
    Owned.clear();
    ScopeOwner.reset();
    Statement.reset();
    Block.reset();
    Table.reset();
    SqlFixture::TearDown();
  }
  void MakeTrees(const std::vector<TRow>& aRows) {
    TnxSqlFieldDefList defs;
    defs.AddField("Id", "", nxtInt32, 0, 0, 1, 1, true, dtNull, TVariant(), false, nullptr, nullptr);
    // Names compare in Czech (the locale of the system's texts).
    TnxLocaleDescriptor czech(nullptr);
    czech.SetLocale(1029);
    defs.AddField("Name", "", nxtNullString, 40, 0, 1, 1, false, dtNull, TVariant(), false, &czech, nullptr);
    defs.AddField("Height", "", nxtDouble, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
    defs.AddField("Big", "", nxtInt64, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
    defs.AddField("Price", "", nxtCurrency, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
    defs.AddField("Planted", "", nxtDate, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
    defs.AddField("Healthy", "", nxtBoolean, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
    std::vector<std::int32_t> keys = {-1};
    Proxy->CreateTable(nullptr, "Trees", defs, keys, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent,
                       false, false, false, false, false);
    Table = Open("Trees");
    Start();
    for (const TRow& r : aRows) {
      Table->Insert();
      Table->FieldC(0)->SetValue(TVariant(r.Id), false, false);
      if (r.Name) Table->FieldC(1)->SetValue(TVariant(std::string(r.Name)), false, false);
      const TVariant* vals[] = {&r.Height, &r.Big, &r.Price, &r.Planted, &r.Healthy};
      for (int i = 0; i < 5; ++i)
        if (!vals[i]->IsEmpty() && !vals[i]->IsNull()) Table->FieldC(2 + i)->SetValue(*vals[i], false, false);
      ASSERT_EQ(Table->Post(false), 0u) << LastMessage();
    }
    Commit();
    Scope->Table = Table.get();
    Scope->TableNameStr = "Trees";
  }
  // Hangs a tree under the scope (the scope frees it with the fixture).
  template <class T>
  T* Adopt(T* aNode) {
    aNode->SetParent(Scope);
    Owned.emplace_back(aNode);
    return aNode;
  }
  // The value of an expression on each row in the stored order.
  std::vector<TVariant> Values(TnxSqlExprNode* aNode) {
    std::vector<TVariant> r;
    TnxSqlContext c(Proxy, 45000.5, nullptr);
    for (bool ok = Table->First(); ok; ok = Table->Next()) {
      ++c.RecordsRead;
      r.push_back(aNode->GetValue(&c));
    }
    return r;
  }
  std::vector<TnxSqlTriStateBool> Truths(TnxSqlCondExp* aCond) {
    std::vector<TnxSqlTriStateBool> r;
    TnxSqlContext c(Proxy, 45000.5, nullptr);
    for (bool ok = Table->First(); ok; ok = Table->Next()) {
      ++c.RecordsRead;
      r.push_back(aCond->AsBoolean(&c));
    }
    return r;
  }

  std::unique_ptr<TnxSqlBlock> Block;
  std::unique_ptr<TnxSqlRootNode> Statement;
  std::unique_ptr<TEvalScope> ScopeOwner;
  TEvalScope* Scope = nullptr;
  std::unique_ptr<TnxSqlTableProxy> Table;
  std::vector<std::unique_ptr<TnxSqlNode>> Owned;
};

}  // namespace korvi::test
