// The builders' routines for table and index definitions: a column's name, type and its own keys
// and CHECK, the columns of a table constraint and of an index.

#include "engine/sqlbuilder/nxsqlBuilderBase.h"

#include "rtl/CodePage.h"
#include "rtl/Format.h"

namespace korvi {

void TnxSqlBuilderBase::SetElementColumn(TnxSqlTableElement* aElement, const std::string& aName) {
  auto* c = new TnxSqlColumn(aElement);
  c->SetColumnName(aName);
  aElement->SetCol(c);
}

void TnxSqlBuilderBase::ApplyElementType(TnxSqlTableElement* aElement, const TnxSqlTypeSpec& aSpec, int) const {
  // A column's own character set and collation go to its field (names are resolved when it runs).
  if (!aSpec.CharacterSet.empty()) aElement->SetCharacterSetStr(aSpec.CharacterSet);
  aElement->SetCodepage(aSpec.Codepage);
  if (!aSpec.Collation.empty()) aElement->SetCollationNameStr(aSpec.Collation);
  aElement->SetLocale(static_cast<std::uint32_t>(aSpec.Locale));
  if (aSpec.HasCompareFlags) aElement->SetCompareFlags(NewCompareFlags(aElement, aSpec));
  aElement->FDataType = aSpec.Type;
  aElement->FSize = aSpec.Size;
  aElement->FDecimalPlaces = aSpec.Decimals;
  aElement->FIncStart = aSpec.IncStart;
  aElement->FIncStep = aSpec.IncStep;
}

void TnxSqlBuilderBase::ElementKey(TnxSqlTableElement* aElement, bool aPrimary, const std::string& aConstraintName,
                                   int aAt) const {
  bool& key = aPrimary ? aElement->FPrimaryKey : aElement->FUniqueKey;
  if (key) SyntaxError(aPrimary ? "PRIMARY KEY twice for one column" : "UNIQUE twice for one column", aAt);
  key = true;
  (aPrimary ? aElement->FConstraintNamePrimary : aElement->FConstraintNameUnique).Set(aConstraintName);
}

void TnxSqlBuilderBase::ElementCheck(TnxSqlTableElement* aElement, TCondPtr& aCheck,
                                     const std::string& aConstraintName, int aAt) const {
  // A column holds one condition; more are written as one with AND or as table constraints.
  if (aElement->Check()) NotSupported("A second CHECK of one column", aAt);
  aElement->SetCheck(aCheck.release());
  aElement->FConstraintNameCheck.Set(aConstraintName);
}

void TnxSqlBuilderBase::AddConstraintColumn(TnxSqlTableConstraint* aKey, const std::string& aName) {
  if (!aKey) return;
  auto* c = new TnxSqlColumn(aKey);
  c->SetColumnName(aName);
  aKey->AddColumn(c);
}

void TnxSqlBuilderBase::AddIndexElement(TnxSqlCREATEINDEX* aIndex, const std::string& aName, TnxSqlOrderItem* aOrder) {
  auto* e = new TnxSqlIndexElement(aIndex);
  aIndex->AddElement(e);
  auto* c = new TnxSqlColumn(e);
  c->SetColumnName(aName);
  e->SetCol(c);
  e->FDescending = aOrder->FDescending;
  e->FIgnoreCase = aOrder->FIgnoreCase;
  e->FNullBehaviour = aOrder->FNullBehaviour;
  // The collation written for the column goes with it (the index decides whether it can keep it).
  const TnxSqlItemCollation& coll = aOrder->FCollation;
  if (coll.Given) {
    e->FLocaleInt = coll.Locale;
    if (!coll.CollationName.empty()) e->FCollationName.Set(coll.CollationName);
    if (coll.Flags != 0) {
      auto* f = new TnxSqlCompareFlags(e);
      f->FIgnoreKanaType = (coll.Flags & 0x10000) != 0;
      f->FIgnoreNonSpace = (coll.Flags & 0x2) != 0;
      f->FIgnoreSymbols = (coll.Flags & 0x4) != 0;
      f->FIgnoreWidth = (coll.Flags & 0x20000) != 0;
      f->FUseStringSort = (coll.Flags & 0x1000) != 0;
      e->SetCompareFlags(f);
    }
  }
}

void TnxSqlBuilderBase::SetAlteredColumn(TnxSqlALTERTABLE* aAlter, const std::string& aName) {
  auto* c = new TnxSqlColumn(aAlter);
  c->SetColumnName(aName);
  aAlter->SetCol(c);
}

void TnxSqlBuilderBase::ApplyAlterType(TnxSqlALTERTABLE* aAlter, const TnxSqlTypeSpec& aSpec, int aAt) const {
  if (aSpec.Type == nxtAutoInc) NotSupported("A change to AUTOINC", aAt);
  if (!aSpec.CharacterSet.empty()) aAlter->FCharacterSet.Set(aSpec.CharacterSet);
  aAlter->FCodepage = aSpec.Codepage;
  if (!aSpec.Collation.empty()) aAlter->FCollationName.Set(aSpec.Collation);
  aAlter->FLocale = aSpec.Locale;
  if (aSpec.HasCompareFlags) aAlter->SetNewCompareFlags(NewCompareFlags(aAlter, aSpec));
  aAlter->FChangeType = true;
  aAlter->FDataType = aSpec.Type;
  aAlter->FSize = aSpec.Size;
  aAlter->FDecimalPlaces = aSpec.Decimals;
}

void TnxSqlBuilderBase::TakeRename(TnxSqlALTERTABLE* aAlter) {
  aAlter->AccessQualifier = PrevType() == tkIGNORE ? aqIgnore : aqRestrict;
  const int at = TokenPtr - 2;
  const int t = TypeAt(at);
  std::string s = Utf16ToUtf8(TokenRecordText(FTokens->TokenPtr(at)));
  if ((t == tkQuotedName || t == tkQuotedTempName) && s.size() >= 2) s = s.substr(1, s.size() - 2);
  aAlter->FNewName.Set(s);
}

}  // namespace korvi
