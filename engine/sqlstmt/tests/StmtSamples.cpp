// The filled-in sample of every statement class.

#include "engine/sqlstmt/tests/StmtSamples.h"

namespace korvi::test {

namespace {

TnxSqlNode* SampleTableElement() {
  auto* e = new TnxSqlTableElement(nullptr);
  e->SetCol(ColumnNode("Vyska"));
  e->FDataType = nxtAutoInc;
  e->FSize = 4;
  e->FDecimalPlaces = 1;
  e->FIncStart = 100;
  e->FIncStep = 5;
  e->FRequired = true;
  e->FPrimaryKey = true;
  e->FUniqueKey = true;
  e->FForeignKey = true;
  e->FDefaultType = dtLiteral;
  e->SetDefaultValue(IntLiteral(7));
  e->SetDescriptionStr("Výška stromu");
  e->SetForeignKeyTableStr("Druhy");
  e->SetForeignKeyColumn(ColumnNode("DruhId"));
  e->FUpdateAction = raCascade;
  e->FDeleteAction = raSetNull;
  e->FConstraintNamePrimary.Set("pk_vyska");
  e->FConstraintNameUnique.Set("uq_vyska");
  e->FConstraintNameCheck.Set("ck_vyska");
  e->FForeignConstraintName.Set("fk_druh");
  e->SetCheck(Cmp(Col("Vyska"), roGE, Int(0)));
  e->SetCompareFlags(Flags(true, false));
  e->SetLocale(1029);
  e->SetCollationNameStr("");
  e->SetCodepage(1250);
  return e;
}

TnxSqlTableConstraint* SampleConstraint() {
  auto* c = new TnxSqlTableConstraint(nullptr);
  c->SetNameStr("fk_stromy_druhy");
  c->AddColumn(ColumnNode("DruhId"));
  c->AddColumn(ColumnNode("Odruda"));
  c->SetForeignKeyTableStr("Druhy");
  c->AddForeignColumn(ColumnNode("Id"));
  c->AddForeignColumn(ColumnNode("Odruda"));
  c->FUpdateAction = raCascade;
  c->FDeleteAction = raSetDefault;
  return c;
}

TnxSqlNode* SampleCreateTable() {
  auto* t = new TnxSqlCREATETABLE(nullptr);
  t->SetTableNameStr("Stromy");
  t->FBlockSize = 8;
  t->FGrowSize = 3;
  t->FInitialSize = 16;
  t->FTableDescription.Set("Stromy v ulicích");
  t->FStorageEngine.Set("Variable");
  t->FEncryptionEngine.Set("nx1xBlowfish");
  t->FEncryptionKey.Set("klic");
  t->FDefaultCodepage = 1250;
  t->FDefaultLocale = 1029;
  t->FEmptySubQuery = true;
  t->AddElement(static_cast<TnxSqlTableElement*>(SampleTableElement()));
  auto* name = new TnxSqlTableElement(nullptr);
  name->SetCol(ColumnNode("Nazev"));
  name->FDataType = nxtNullString;
  name->FSize = 40;
  t->AddElement(name);
  t->AddConstraint(SampleConstraint());
  auto* like = new TnxSqlCloneName(nullptr);
  like->SetTableNameStr("Kere");
  like->SetSchemaNameStr("Archiv");
  like->SetIndex(2);
  t->AddCloneName(like);
  t->SetSubQuery(SampleSelect());
  t->SetSubQueryColumnList(InsertColumns({"A", "B"}));
  return t;
}

TnxSqlNode* SampleAlterTable() {
  auto* a = new TnxSqlALTERTABLE(nullptr);
  a->FAlteration = saAlter;
  a->FCheckExists = true;
  a->SetCol(ColumnNode("Vyska"));
  a->FDefaultType = dtLiteral;
  a->SetDefaultValue(IntLiteral(3));
  a->FDropDefault = true;
  a->FAddRequired = true;
  a->FDropRequired = true;
  a->SetElementToAdd(static_cast<TnxSqlTableElement*>(SampleTableElement()));
  a->SetTableNameStr("Stromy");
  a->SetDatabaseNameStr("Zelen");
  a->FTableDescription.Set("Popis tabulky");
  a->FColumnDescription.Set("Popis sloupce");
  a->SetConstraintToAdd(SampleConstraint());
  a->FConstraintToDrop.Set("uq_stare");
  a->FConstraintName.Set("ck_nove");
  a->AccessQualifier = aqRestrict;
  a->FChangeType = true;
  a->FChangeName = true;
  a->FNewName.Set("VyskaM");
  a->FDataType = nxtFmtBCD;
  a->FDecimalPlaces = 2;
  a->FSize = 17;
  a->FCodepage = 1250;
  a->FLocale = 1029;
  a->SetNewCompareFlags(Flags(false, true));
  return a;
}

TnxSqlIndexElement* SampleIndexElement() {
  auto* e = new TnxSqlIndexElement(nullptr);
  e->SetCol(ColumnNode("Nazev"));
  e->FDescending = true;
  e->FIgnoreCase = true;
  e->SetCompareFlags(Flags(true, true));
  e->FLocaleInt = 1029;
  e->FNullBehaviour = nbFilterNull;
  return e;
}

TnxSqlNode* SampleCreateIndex() {
  auto* i = new TnxSqlCREATEINDEX(nullptr);
  i->FUnique = true;
  i->FPrimary = true;
  i->SetIndexNameStr("ixNazev");
  i->SetTableNameStr("Stromy");
  i->SetDatabaseNameStr("Zelen");
  i->AddElement(SampleIndexElement());
  auto* second = new TnxSqlIndexElement(nullptr);
  second->SetCol(ColumnNode("Id"));
  i->AddElement(second);
  return i;
}

TnxSqlValueListList* SampleValues() {
  auto* rows = new TnxSqlValueListList(nullptr);
  auto* r1 = new TnxSqlValueList(rows);
  auto* v1 = new TnxSqlValueItem(rows);
  v1->SetSimplex(Int(1));
  r1->Add(v1);
  auto* v2 = new TnxSqlValueItem(rows);
  v2->FDefault = true;
  r1->Add(v2);
  rows->Add(r1);
  auto* r2 = new TnxSqlValueList(rows);
  auto* v3 = new TnxSqlValueItem(rows);
  v3->SetSimplex(Str("lípa"));
  r2->Add(v3);
  r2->Add(new TnxSqlValueItem(rows));
  rows->Add(r2);
  return rows;
}

TnxSqlNode* SampleInsert() {
  auto* i = new TnxSqlINSERT(nullptr);
  i->SetDatabaseNameStr("Zelen");
  i->SetTableNameStr("Stromy");
  i->SetInsertColumnList(InsertColumns({"Id", "Nazev"}));
  i->SetValueListList(SampleValues());
  i->SetTableExp(SampleQuery());
  return i;
}

TnxSqlUpdateList* SampleUpdateList() {
  auto* l = new TnxSqlUpdateList(nullptr);
  auto* a = new TnxSqlUpdateItem(l);
  a->SetColumnNameStr("Vyska");
  a->SetSimplex(Add(Col("Vyska"), aoPlus, Int(1)));
  l->Add(a);
  auto* b = new TnxSqlUpdateItem(l);
  b->SetColumnNameStr("Nazev");
  b->SetDefault(true);
  l->Add(b);
  return l;
}

TnxSqlNode* SampleUpdate() {
  auto* u = new TnxSqlUPDATE(nullptr);
  u->SetTableRef(TargetRef("Stromy", "s"));
  u->SetUpdateList(SampleUpdateList());
  u->SetCondExpWhere(Cmp(Col("Id"), roL, Int(5)));
  return u;
}

TnxSqlNode* SampleDelete() {
  auto* d = new TnxSqlDELETE(nullptr);
  d->SetTableRef(TargetRef("Stromy"));
  d->SetCondExpWhere(Cmp(Col("Nazev"), roEQ, Str("dub")));
  return d;
}

TnxSqlNode* SampleDeclare() {
  auto* d = new TnxSqlDECLAREStatement(nullptr);
  d->AddLocals({"a", "b"}, nxtNullString, 0, 20, "", 1250, "", 1029, dtLiteral, IntLiteral(5));
  return d;
}

TnxSqlNode* SampleIf() {
  auto* i = new TnxSqlIfStatement(nullptr);
  i->SetCondition(Cmp(Col("x"), roEQ, Int(1)));
  i->SetBlock1(BlockOf({LogOf("jedna")}));
  i->AddElseIfBlock(Cmp(Col("x"), roEQ, Int(2)), BlockOf({LogOf("dvě")}));
  i->SetBlock2(BlockOf({LogOf("jiné")}));
  return i;
}

TnxSqlNode* SampleWhile() {
  auto* w = new TnxSqlWHILE(nullptr);
  w->SetCond(Cmp(Col("i"), roL, Int(10)));
  w->SetBlock(BlockOf({SetVar("i", Value(Add(Col("i"), aoPlus, Int(1)))), new TnxSqlBreakStatement(nullptr)}));
  return w;
}

TnxSqlNode* SampleRepeat() {
  auto* r = new TnxSqlREPEAT(nullptr);
  r->SetCond(Cmp(Col("i"), roGE, Int(3)));
  r->SetBlock(BlockOf({SetVar("i", Value(Add(Col("i"), aoPlus, Int(1)))), new TnxSqlContinueStatement(nullptr)}));
  return r;
}

TnxSqlNode* SampleSet() {
  auto* s = new TnxSqlSETStatement(nullptr);
  s->SetTargetStr("Vyska");
  s->SetTargetAliasStr("NEW");
  s->FIsNew = true;
  s->FValueSourceType = vstExpression;
  s->SetSource(Value(Int(12)));
  return s;
}

TnxSqlNode* SampleReturn() {
  auto* r = new TnxSqlRETURN(nullptr);
  r->SetCondExp(Value(Mul(Col("a"), moMul, Int(2))));
  return r;
}

TnxSqlNode* SampleFunction() {
  auto* f = new TnxSqlCREATEFUNC(nullptr);
  f->SetFuncNameStr("Dvojnasobek");
  f->SetDescriptionStr("Dvojnásobek čísla");
  f->AddParam("a", nxtInt32, 0, 4, "", 0, "", 0, dtNull, nullptr);
  f->AddParam("b", nxtNullString, 0, 10, "WIN1250", 1250, "Czech", 1029, dtNull, nullptr);
  f->SetReturnType(nxtInt64, 0, 8, "", 0, "", 0);
  f->SetBlock(BlockOf({static_cast<TnxSqlRootNode*>(SampleReturn())}));
  f->FSource = "CREATE FUNCTION Dvojnasobek(a INT, b VARCHAR(10)) RETURNS BIGINT BEGIN RETURN a * 2; END";
  f->FCharacteristics.NullBehavior = nbNullOnNull;
  f->FCharacteristics.SqlAccess = saReadsData;
  f->FCharacteristics.IsDeterministic = true;
  return f;
}

TnxSqlNode* SampleProcedure() {
  auto* p = new TnxSqlCREATEPROC(nullptr);
  p->SetProcNameStr("Prorezat");
  p->SetDescriptionStr("Prořezání stromu");
  p->AddParam("Id", nxtInt32, 0, 4, "", 0, "", 0, pmIn, dtNull, nullptr);
  p->AddParam("Pocet", nxtInt32, 0, 4, "", 0, "", 0, pmInOut, dtNull, nullptr);
  p->AddParam("Zprava", nxtNullString, 0, 50, "", 1250, "", 1029, pmOut, dtNull, nullptr);
  p->SetBlock(BlockOf({static_cast<TnxSqlRootNode*>(SampleUpdate()), LogOf("hotovo")}));
  p->FSource = "CREATE PROCEDURE Prorezat(...)";
  p->FCharacteristics.NullBehavior = nbCalledWithNulls;
  p->FCharacteristics.SqlAccess = saModifiesData;
  p->FDefaultStringLocale = 1029;
  return p;
}

TnxSqlNode* SampleTrigger() {
  auto* t = new TnxSqlCREATETRIGGER(nullptr);
  t->SetTriggerNameStr("StromyZmena");
  t->SetDatabaseNameStr("Zelen");
  t->SetTargetTableStr("Stromy");
  t->SetDescriptionStr("Zápis změn");
  t->FTriggerIntercept = tiInsert | tiDelete;
  t->FTriggerType = ttAfter;
  t->SetBlock(BlockOf({LogOf("změna")}));
  t->FSource = "CREATE TRIGGER StromyZmena ...";
  t->SetUpdateColumnList(InsertColumns({"Vyska"}));
  t->SetOldAliasStr("Stary");
  t->SetNewAliasStr("Novy");
  t->SetTriggerCond(Cmp(Col("Vyska", "Novy"), roG, Int(30)));
  t->FDefaultStringLocale = 1029;
  return t;
}

TnxSqlNode* SampleTry() {
  auto* t = new TnxSqlTRY(nullptr);
  auto* thr = new TnxSqlTHROW(nullptr);
  thr->SetExceptionTextExp(Str("chyba"));
  t->SetProtectedBlock(BlockOf({thr}));
  auto* c = new TnxSqlCatchBlock(t);
  c->SetCatchPhrase(Cmp(Col("ERROR_CODE"), roEQ, Int(15507)));
  c->SetHandler(BlockOf({LogOf("chyceno")}));
  t->AddCatchBlock(c);
  auto* c2 = new TnxSqlCatchBlock(t);
  c2->SetCatchPhrase(Value(Bool(true)));
  t->AddCatchBlock(c2);
  return t;
}

std::map<std::string, TSampleFactory> MakeSamples() {
  std::map<std::string, TSampleFactory> m;
  m["TnxSqlBeginTransaction"] = [] {
    auto* b = new TnxSqlBeginTransaction(nullptr);
    b->SetSnapshot(true);
    return b;
  };
  m["TnxSqlCommitTransaction"] = [] { return new TnxSqlCommitTransaction(nullptr); };
  m["TnxSqlRollbackTransaction"] = [] { return new TnxSqlRollbackTransaction(nullptr); };
  m["TnxSqlAssertion"] = [] {
    auto* a = new TnxSqlAssertion(nullptr);
    a->SetTableName1Str("Stromy");
    a->SetTableName2Str("StromyKopie");
    a->SetIgnoreOrder(true);
    return a;
  };
  m["TnxSqlCatchBlock"] = [] {
    auto* c = new TnxSqlCatchBlock(nullptr);
    c->SetCatchPhrase(Value(Bool(true)));
    c->SetHandler(BlockOf({LogOf("x")}));
    return c;
  };
  m["TnxSqlTRY"] = SampleTry;
  m["TnxSqlTHROW"] = [] {
    auto* t = new TnxSqlTHROW(nullptr);
    t->SetExceptionTextExp(Add(Str("Strom "), aoConcat, Col("Nazev")));
    return t;
  };
  m["TnxSqlTableElement"] = SampleTableElement;
  m["TnxSqlTableConstraint"] = [] { return SampleConstraint(); };
  m["TnxSqlCloneName"] = [] {
    auto* c = new TnxSqlCloneName(nullptr);
    c->SetTableNameStr("Kere");
    c->SetSchemaNameStr("Archiv");
    c->SetIndex(3);
    return c;
  };
  m["TnxSqlALTERTABLE"] = SampleAlterTable;
  m["TnxSqlCREATETABLE"] = SampleCreateTable;
  m["TnxSqlIndexElement"] = [] { return SampleIndexElement(); };
  m["TnxSqlCREATEINDEX"] = SampleCreateIndex;
  m["TnxSqlDROPINDEX"] = [] {
    auto* d = new TnxSqlDROPINDEX(nullptr);
    d->FCheckExists = true;
    d->SetIndexNameStr("ixNazev");
    d->SetTableNameStr("Stromy");
    d->SetDatabaseNameStr("Zelen");
    return d;
  };
  m["TnxSqlDROPTABLE"] = [] {
    auto* d = new TnxSqlDROPTABLE(nullptr);
    d->FCheckExists = true;
    d->SetTableNameStr("Stromy");
    return d;
  };
  m["TnxSqlValueItem"] = [] {
    auto* v = new TnxSqlValueItem(nullptr);
    v->SetSimplex(Int(42));
    return v;
  };
  m["TnxSqlValueList"] = [] {
    auto* l = new TnxSqlValueList(nullptr);
    auto* v = new TnxSqlValueItem(l);
    v->FDefault = true;
    l->Add(v);
    return l;
  };
  m["TnxSqlValueListList"] = [] { return SampleValues(); };
  m["TnxSqlINSERT"] = SampleInsert;
  m["TnxSqlUpdateItem"] = [] {
    auto* i = new TnxSqlUpdateItem(nullptr);
    i->SetColumnNameStr("Nazev");
    i->SetSimplex(Str("buk"));
    return i;
  };
  m["TnxSqlUpdateList"] = [] { return SampleUpdateList(); };
  m["TnxSqlDELETE"] = SampleDelete;
  m["TnxSqlUPDATE"] = SampleUpdate;
  m["TnxPSMSqlStatementBlock"] = [] { return BlockOf({LogOf("a"), LogOf("b")}); };
  m["TnxSqlWHILE"] = SampleWhile;
  m["TnxSqlREPEAT"] = SampleRepeat;
  m["TnxSqlElseIfBlock"] = [] {
    auto* e = new TnxSqlElseIfBlock(nullptr);
    e->SetCondition(Value(Bool(false)));
    e->SetBlock(BlockOf({LogOf("e")}));
    return e;
  };
  m["TnxSqlIfStatement"] = SampleIf;
  m["TnxSqlDECLAREStatement"] = SampleDeclare;
  m["TnxSqlSETStatement"] = SampleSet;
  m["TnxSqlBreakStatement"] = [] { return new TnxSqlBreakStatement(nullptr); };
  m["TnxSqlContinueStatement"] = [] { return new TnxSqlContinueStatement(nullptr); };
  m["TnxSqlRETURN"] = SampleReturn;
  m["TnxSqlCREATEFUNC"] = SampleFunction;
  m["TnxSqlCREATEPROC"] = SampleProcedure;
  m["TnxSqlCREATETRIGGER"] = SampleTrigger;
  m["TnxSqlDROPROUTINE"] = [] {
    auto* d = new TnxSqlDROPROUTINE(nullptr);
    d->SetRoutineNameStr("Dvojnasobek");
    d->SetDatabaseNameStr("Zelen");
    d->FCheckExists = true;
    d->FRestrict = false;
    d->FRoutineType = rtFunction;
    return d;
  };
  m["TnxSqlDROPTRIGGER"] = [] {
    auto* d = new TnxSqlDROPTRIGGER(nullptr);
    d->SetTriggerNameStr("StromyZmena");
    d->SetDatabaseNameStr("Zelen");
    d->FCheckExists = true;
    return d;
  };
  m["TnxSqlExecStatement"] = [] {
    auto* e = new TnxSqlExecStatement(nullptr);
    e->SetProcNameStr("Prorezat");
    e->SetDatabaseNameStr("Zelen");
    e->AddParm(Int(7));
    e->AddParm(Col("pocet"));
    e->SetFunctionCall(true);
    return e;
  };
  m["TnxSqlLogStatement"] = [] {
    auto* l = LogOf("zpráva");
    l->AddParm(Col("Id"));
    return l;
  };
  m["TnxSqlCREATEALIAS"] = [] {
    auto* a = new TnxSqlCREATEALIAS(nullptr);
    a->SetAliasNameStr("Zelen");
    a->SetAliasPathStr("/srv/zelen");
    a->FEnforce = true;
    return a;
  };
  m["TnxSqlDROPALIAS"] = [] {
    auto* a = new TnxSqlDROPALIAS(nullptr);
    a->SetAliasNameStr("Zelen");
    return a;
  };
  m["TnxSqlALTERALIAS"] = [] {
    auto* a = new TnxSqlALTERALIAS(nullptr);
    a->SetAliasNameStr("Zelen");
    a->SetAliasNewNameStr("Zelen2");
    a->SetAliasPathStr("/srv/zelen2");
    a->FEnforce = true;
    return a;
  };
  m["TnxSqlUseAlias"] = [] {
    auto* u = new TnxSqlUseAlias(nullptr);
    u->SetAliasNameStr("Zelen");
    return u;
  };
  m["TnxSqlAlterSystemPassword"] = [] { return new TnxSqlAlterSystemPassword(nullptr); };
  m["TnxSqlCREATEVIEW"] = [] {
    auto* v = new TnxSqlCREATEVIEW(nullptr);
    v->SetViewNameStr("VysokeStromy");
    v->SetDatabaseNameStr("Zelen");
    v->SetColumnList(InsertColumns({"Id", "Nazev"}));
    v->SetTableExp(SampleQuery());
    v->SetDescriptionStr("Stromy nad 10 m");
    return v;
  };
  m["TnxSqlDROPVIEW"] = [] {
    auto* v = new TnxSqlDROPVIEW(nullptr);
    v->SetViewNameStr("VysokeStromy");
    v->SetDatabaseNameStr("Zelen");
    v->FCheckExists = true;
    return v;
  };
  m["TnxsqlCREATEASSEMBLY"] = [] {
    auto* a = new TnxsqlCREATEASSEMBLY(nullptr);
    a->fAssemblyType = "SCRIPT";
    a->SetAssemblyNameStr("Knihovna");
    a->SetAssemblyPathStr("/opt/knihovna");
    return a;
  };
  m["TnxsqlDROPASSEMBLY"] = [] {
    auto* a = new TnxsqlDROPASSEMBLY(nullptr);
    a->SetAssemblyNameStr("Knihovna");
    return a;
  };
  m["TnxSqlExecuteStatement"] = [] {
    auto* e = new TnxSqlExecuteStatement(nullptr);
    e->SetSimplex(Add(Str("DELETE FROM "), aoConcat, Col("tabulka")));
    return e;
  };
  m["TnxSqlOpenStatement"] = [] {
    auto* o = new TnxSqlOpenStatement(nullptr);
    o->SetCursorNameStr("c1");
    o->SetSourceLine(12);
    return o;
  };
  m["TnxSqlCloseStatement"] = [] {
    auto* c = new TnxSqlCloseStatement(nullptr);
    c->SetCursorNameStr("c1");
    return c;
  };
  m["TnxSqlFetchStatement"] = [] {
    auto* f = new TnxSqlFetchStatement(nullptr);
    f->SetCursorNameStr("c1");
    f->FPosition = fpRelative;
    f->SetPosExpr(Neg(Int(2)));
    f->FTargets = {"a", "b"};
    return f;
  };
  return m;
}

}  // namespace

TnxSqlNode* SampleDeclareCursor() {
  auto* d = new TnxSqlDECLAREStatement(nullptr);
  d->SetCursorSelect(SampleSelect());
  d->AddLocals({"c"}, nxtBoolean, 0, 0, "", 0, "", 0, dtNull, nullptr);
  return d;
}

const std::map<std::string, TSampleFactory>& StatementSamples() {
  static const std::map<std::string, TSampleFactory> samples = MakeSamples();
  return samples;
}

}  // namespace korvi::test
