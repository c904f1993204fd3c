#pragma once
// A filled-in node of every statement class, as the parser's builders make them (every field the
// stored form carries has a value other than its default), and the stored-form helpers of the
// tests.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/base/nxllMemoryStream.h"
#include "engine/sqleval/tests/EvalBuilders.h"
#include "engine/sqlstmt/nxsqlStatements.h"

namespace korvi::test {

// ---- Stored forms ---------------------------------------------------------------------------------------

inline std::string StoredForm(TnxSqlNode* aNode) {
  TnxMemoryStream out;
  TnxSqlPSMWriter w(out);
  w.WriteNode(aNode);
  std::string bytes(static_cast<std::size_t>(out.Size()), '\0');
  out.SetPosition(0);
  out.Read(bytes.data(), out.Size());
  return bytes;
}

inline std::unique_ptr<TnxSqlNode> ReadStored(const std::string& aBytes, TnxSqlNode* aParent = nullptr) {
  TnxMemoryStream in;
  in.Write(aBytes.data(), static_cast<std::int64_t>(aBytes.size()));
  in.SetPosition(0);
  TnxSqlPSMReader r(in);
  std::unique_ptr<TnxSqlNode> n(r.ReadNode(aParent));
  if (in.Position() != in.Size()) throw EnxInternalSQLException("stored form not read to its end");
  return n;
}

// A stored form written by hand: the node record of a class and version, then the payload that
// aPayload writes with the writer's primitives.
inline std::string HandMade(const std::string& aClass, std::int32_t aVersion,
                            const std::function<void(TnxSqlPSMWriter&)>& aPayload) {
  TnxMemoryStream out;
  TnxSqlPSMWriter w(out);
  w.WriteByte(255);
  w.WriteInt(aVersion);
  w.WritePString(aClass);
  aPayload(w);
  std::string bytes(static_cast<std::size_t>(out.Size()), '\0');
  out.SetPosition(0);
  out.Read(bytes.data(), out.Size());
  return bytes;
}

// ---- Small builders --------------------------------------------------------------------------------------

inline TnxSqlColumn* ColumnNode(const std::string& aName) {
  auto* c = new TnxSqlColumn(nullptr);
  c->SetColumnName(aName);
  return c;
}
inline TnxSqlLiteral* IntLiteral(long long v) {
  auto* l = new TnxSqlIntegerLiteral(nullptr);
  l->FValue = v;
  return l;
}
inline TnxSqlCompareFlags* Flags(bool aIgnoreWidth, bool aUseStringSort) {
  auto* f = new TnxSqlCompareFlags(nullptr);
  f->FIgnoreWidth = aIgnoreWidth;
  f->FUseStringSort = aUseStringSort;
  return f;
}
inline TnxSqlNodeList* InsertColumns(const std::vector<std::string>& aNames) {
  auto* l = new TnxSqlNodeList(nullptr);
  for (const std::string& n : aNames) {
    auto* i = new TnxSqlInsertItem(l);
    i->SetColumnNameStr(n);
    l->Add(i);
  }
  return l;
}
inline TnxSqlTableRef* TargetRef(const std::string& aName, const std::string& aAlias = "") {
  auto* r = new TnxSqlTableRef(nullptr);
  r->FTableNameStr = aName;
  r->FAliasStr = aAlias;
  return r;
}
// SELECT Id, Name FROM Stromy WHERE Vyska > 10.
inline TnxSqlSELECT* SampleSelect() {
  auto* s = new TnxSqlSELECT(nullptr);
  auto* list = new TnxSqlSelectionList(nullptr);
  for (const char* c : {"Id", "Name"}) {
    auto* sel = new TnxSqlSelection(list);
    sel->SetSimpleExpression(Col(c));
    list->Add(sel);
  }
  s->SetSelectionList(list);
  auto* from = new TnxSqlTableRefList(nullptr);
  from->Add(TargetRef("Stromy"));
  s->SetTableRefList(from);
  s->SetCondExpWhere(Cmp(Col("Vyska"), roG, Int(10)));
  return s;
}
inline TnxSqlTableExp* SampleQuery() {
  auto* te = new TnxSqlTableExp(nullptr);
  te->SetOperand(SampleSelect());
  return te;
}
// A block of statements (a PSM block when aPsm).
inline TnxSqlStatementBlock* BlockOf(std::initializer_list<TnxSqlRootNode*> aStatements, bool aPsm = true) {
  TnxSqlStatementBlock* b = aPsm ? new TnxPSMSqlStatementBlock(nullptr) : new TnxSqlStatementBlock(nullptr);
  for (TnxSqlRootNode* s : aStatements) {
    s->SetParent(b);
    b->AddStatement(s);
  }
  return b;
}
inline TnxSqlLogStatement* LogOf(const std::string& aText) {
  auto* l = new TnxSqlLogStatement(nullptr);
  l->AddParm(Str(aText));
  return l;
}
inline TnxSqlSETStatement* SetVar(const std::string& aName, TnxSqlCondExp* aValue) {
  auto* s = new TnxSqlSETStatement(nullptr);
  s->SetTargetStr(aName);
  s->FValueSourceType = vstExpression;
  s->SetSource(aValue);
  return s;
}

// ---- One filled-in node per class --------------------------------------------------------------------------

using TSampleFactory = std::function<TnxSqlNode*()>;
// Every registered statement class with its sample.
const std::map<std::string, TSampleFactory>& StatementSamples();
// DECLARE c CURSOR FOR SELECT ...
TnxSqlNode* SampleDeclareCursor();

}  // namespace korvi::test
