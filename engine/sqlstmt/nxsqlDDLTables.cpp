// Column definitions, table constraints, LIKE clauses, ALTER TABLE, CREATE TABLE, CREATE INDEX,
// DROP INDEX and DROP TABLE: copies, comparisons, texts and stored forms.

#include "engine/sqlstmt/nxsqlDDLTables.h"
#include "engine/sqlstmt/nxsqlDDLForeignKeys.h"
#include "engine/sqlstmt/nxsqlPSMRoutines.h"

#include "engine/base/nxllUtils.h"
#include "engine/server/nxsrServerObjects.h"
#include "rtl/Format.h"

namespace korvi {

TnxFieldType nxSqlReadFieldType(TnxSqlPSMReader& Stream) {
  return static_cast<TnxFieldType>(nxSqlReadEnum(Stream, nxtLastFieldType, "field type"));
}

bool nxSqlCompareFlagsEmpty(TnxSqlCompareFlags* aFlags) {
  return !aFlags || (!aFlags->FIgnoreSymbols && !aFlags->FIgnoreNonSpace && !aFlags->FIgnoreWidth &&
                     !aFlags->FIgnoreKanaType && !aFlags->FUseStringSort);
}

bool nxSqlSameCompareFlags(TnxSqlCompareFlags* A, TnxSqlCompareFlags* B) {
  if (nxSqlCompareFlagsEmpty(A) || nxSqlCompareFlagsEmpty(B)) return nxSqlCompareFlagsEmpty(A) && nxSqlCompareFlagsEmpty(B);
  return A->Equals(B);
}

namespace {

// A locale or code page given as a number, else the one its name stands for (-1 for an unknown
// name), without refusing: what comparisons of definitions look at.
std::int32_t TablesLocaleOf(std::int64_t aValue, const std::string& aName) {
  if (aValue != 0 || aName.empty()) return static_cast<std::int32_t>(aValue);
  return nxLocaleFromName(aName);
}
std::int32_t TablesCodePageOf(std::int32_t aValue, const std::string& aName) {
  if (aValue != 0 || aName.empty()) return aValue;
  return nxCodePageFromName(aName);
}

const char* TablesActionText(TnxSqlReferenceAction a) {
  switch (a) {
    case raCascade: return "CASCADE";
    case raRestrict: return "RESTRICT";
    case raSetNull: return "SET NULL";
    case raSetDefault: return "SET DEFAULT";
  }
  return "";
}

TnxSqlReferenceAction TablesReadAction(TnxSqlPSMReader& Stream) {
  return static_cast<TnxSqlReferenceAction>(nxSqlReadEnum(Stream, raSetDefault, "reference action"));
}

TnxSqlDefaultType TablesReadDefaultType(TnxSqlPSMReader& Stream) {
  return static_cast<TnxSqlDefaultType>(nxSqlReadEnum(Stream, dtCurrentUser, "default kind"));
}

std::string TablesNodeText(TnxSqlNode* aNode) { return aNode ? aNode->ToString() : std::string(); }

std::string TablesConstraintName(const std::string& aName) {
  return aName.empty() ? std::string() : " CONSTRAINT " + nxSqlQuotedName(aName);
}

std::string TablesDefaultText(TnxSqlDefaultType aType, TnxSqlLiteral* aValue) {
  switch (aType) {
    case dtNull: return " NULL";
    case dtLiteral: return aValue ? aValue->ToString() : std::string(" NULL");
    case dtEmpty: return " EMPTY";
    case dtDate: return " CURRENT_DATE";
    case dtTime: return " CURRENT_TIME";
    case dtDateTime: return " CURRENT_TIMESTAMP";
    case dtNewGuid: return " NEWGUID";
    case dtCurrentUser: return " CURRENT_USER";
  }
  return " NULL";
}

}  // namespace

// ---- Column definition ------------------------------------------------------------------------------

TnxSqlTableElement::~TnxSqlTableElement() {
  delete FCheck;
  delete FCol;
  delete FDefaultValue;
  delete FForeignKeyColumn;
  delete FCompareFlags;
}

std::uint32_t TnxSqlTableElement::Locale() {
  if (FLocale == 0 && !FCollationName.Empty()) {
    std::int32_t l = nxLocaleFromName(CollationNameStr());
    if (l < 0) throw EnxInternalSQLException(Format("Invalid collation name:%s", CollationNameStr()));
    FLocale = static_cast<std::uint32_t>(l);
  }
  return FLocale;
}

std::int32_t TnxSqlTableElement::Codepage() {
  if (FCodepage == 0 && !FCharacterSet.Empty()) {
    std::int32_t c = nxCodePageFromName(CharacterSetStr());
    if (c < 0) throw EnxInternalSQLException(Format("Invalid character set:%s", CharacterSetStr()));
    FCodepage = c;
  }
  return FCodepage;
}

TVariant TnxSqlTableElement::GetActualDefaultValue(TnxSqlContext* Context) {
  return FDefaultValue ? FDefaultValue->GetValue(Context) : TVariant::Null();
}

void TnxSqlTableElement::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlTableElement*>(Source);
  if (!s) RaiseNotCompatible(Source);
  SetCheck(nxSqlCloneOf(s->FCheck, this));
  SetCol(nxSqlCloneOf(s->FCol, this));
  SetCompareFlags(nxSqlCloneOf(s->FCompareFlags, this));
  SetDefaultValue(nxSqlCloneOf(s->FDefaultValue, this));
  SetForeignKeyColumn(nxSqlCloneOf(s->FForeignKeyColumn, this));
  FDataType = s->FDataType;
  FSize = s->FSize;
  FDecimalPlaces = s->FDecimalPlaces;
  FDefaultType = s->FDefaultType;
  FRequired = s->FRequired;
  FLocale = s->Locale();
  FCollationName.Load(s->CollationNameStr());
  FCodepage = s->Codepage();
  FCharacterSet.Load(s->CharacterSetStr());
  FPrimaryKey = s->FPrimaryKey;
  FUniqueKey = s->FUniqueKey;
  FForeignKey = s->FForeignKey;
  FForeignKeyTable.Load(s->ForeignKeyTableStr());
  FDescription.Load(s->DescriptionStr());
  FUpdateAction = s->FUpdateAction;
  FDeleteAction = s->FDeleteAction;
  FConstraintNamePrimary.Load(s->ConstraintNamePrimaryStr());
  FConstraintNameUnique.Load(s->ConstraintNameUniqueStr());
  FConstraintNameCheck.Load(s->ConstraintNameCheckStr());
  FForeignConstraintName.Load(s->ForeignConstraintNameStr());
  FIncStart = s->FIncStart;
  FIncStep = s->FIncStep;
}

TnxSqlNode* TnxSqlTableElement::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlTableElement(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlTableElement::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlTableElement*>(ANode);
  return NodesIdentical(FCheck, s->FCheck) && nxSqlSameCompareFlags(FCompareFlags, s->FCompareFlags) &&
         NodesIdentical(FCol, s->FCol) &&
         (FDefaultType != dtLiteral || NodesIdentical(FDefaultValue, s->FDefaultValue)) &&
         FDataType == s->FDataType && FSize == s->FSize && FDecimalPlaces == s->FDecimalPlaces &&
         FDefaultType == s->FDefaultType && FRequired == s->FRequired && FPrimaryKey == s->FPrimaryKey &&
         FUniqueKey == s->FUniqueKey && FForeignKey == s->FForeignKey && DescriptionStr() == s->DescriptionStr() &&
         ForeignKeyTableStr() == s->ForeignKeyTableStr() && NodesIdentical(FForeignKeyColumn, s->FForeignKeyColumn) &&
         ConstraintNamePrimaryStr() == s->ConstraintNamePrimaryStr() &&
         ConstraintNameUniqueStr() == s->ConstraintNameUniqueStr() &&
         ConstraintNameCheckStr() == s->ConstraintNameCheckStr() &&
         ForeignConstraintNameStr() == s->ForeignConstraintNameStr() &&
         TablesLocaleOf(FLocale, CollationNameStr()) == TablesLocaleOf(s->FLocale, s->CollationNameStr()) &&
         CollationNameStr() == s->CollationNameStr() &&
         TablesCodePageOf(FCodepage, CharacterSetStr()) == TablesCodePageOf(s->FCodepage, s->CharacterSetStr()) &&
         CharacterSetStr() == s->CharacterSetStr() && FUpdateAction == s->FUpdateAction &&
         FDeleteAction == s->FDeleteAction &&
         (FDataType != nxtAutoInc || (FIncStart == s->FIncStart && FIncStep == s->FIncStep));
}

std::string TnxSqlTableElement::ToString() {
  // Printed in the dialect's own order, so that the text builds the same definition again.
  std::string s = TablesNodeText(FCol) + nxSqlColumnTypeText(FDataType, FSize, FDecimalPlaces, FIncStart, FIncStep);
  // A character set, then a collation with its compare flags, belong to the type.
  if (!FCharacterSet.Empty()) s += " CHARACTER SET '" + CharacterSetStr() + "'";
  else if (FCodepage != 0) s += Format(" CODEPAGE %d", FCodepage);
  if (!FCollationName.Empty()) s += " COLLATE '" + CollationNameStr() + "'";
  else if (FLocale != 0) s += Format(" LOCALE %d", static_cast<std::int64_t>(FLocale));
  if (FCompareFlags && (!FCollationName.Empty() || FLocale != 0)) s += FCompareFlags->ToString();
  if (FDefaultType != dtNull || FDefaultValue) s += " DEFAULT" + TablesDefaultText(FDefaultType, FDefaultValue);
  if (FRequired) s += " NOT NULL";
  if (FPrimaryKey) s += TablesConstraintName(ConstraintNamePrimaryStr()) + " PRIMARY KEY";
  if (FUniqueKey) s += TablesConstraintName(ConstraintNameUniqueStr()) + " UNIQUE";
  if (FCheck) s += TablesConstraintName(ConstraintNameCheckStr()) + " CHECK (" + FCheck->ToString() + " )";
  if (FForeignKey) {
    s += TablesConstraintName(ForeignConstraintNameStr()) + " REFERENCES " + nxSqlQuotedName(ForeignKeyTableStr());
    if (FForeignKeyColumn) s += " (" + FForeignKeyColumn->ToString() + " )";
    s += std::string(" ON UPDATE ") + TablesActionText(FUpdateAction);
    s += std::string(" ON DELETE ") + TablesActionText(FDeleteAction);
  }
  if (!DescriptionStr().empty()) s += " DESCRIPTION " + nxSqlQuotedString(DescriptionStr());
  return s;
}

void TnxSqlTableElement::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FCol) FCol->Traverse(Callback, UserData, IncludeNested);
  if (FDefaultValue) FDefaultValue->Traverse(Callback, UserData, IncludeNested);
  if (FCheck) FCheck->Traverse(Callback, UserData, IncludeNested);
  if (FCompareFlags) FCompareFlags->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlTableElement::SaveToStream(TnxSqlPSMWriter& Stream) {
  // Resolved first: a definition with an unknown collation or character set is not stored.
  std::uint32_t locale = Locale();
  std::int32_t codepage = Codepage();
  Stream.WriteNode(FCol);
  nxSqlWriteOptNode(Stream, FCheck);
  nxSqlWriteOptNode(Stream, FCompareFlags);
  Stream.WriteInt(FDataType);
  Stream.WriteInt(FSize);
  Stream.WriteInt(FDecimalPlaces);
  Stream.WriteInt(FDefaultType);
  if (FDefaultType == dtLiteral) {
    if (!FDefaultValue) throw EnxInternalSQLException("Literal default without a value");
    Stream.WriteNode(FDefaultValue);
  }
  Stream.WriteWString(DescriptionStr());
  Stream.WriteBool(FRequired);
  Stream.WriteInt(static_cast<std::int32_t>(locale));
  Stream.WriteLString(CollationNameStr());
  Stream.WriteInt(codepage);
  Stream.WriteLString(CharacterSetStr());
  Stream.WriteBool(FPrimaryKey);
  Stream.WriteBool(FUniqueKey);
  Stream.WriteBool(FForeignKey);
  Stream.WriteLString(ForeignKeyTableStr());
  nxSqlWriteOptNode(Stream, FForeignKeyColumn);
  Stream.WriteInt(FUpdateAction);
  Stream.WriteInt(FDeleteAction);
  Stream.WriteLString(ConstraintNamePrimaryStr());
  Stream.WriteLString(ConstraintNameUniqueStr());
  Stream.WriteLString(ConstraintNameCheckStr());
  Stream.WriteLString(ForeignConstraintNameStr());
  if (FDataType == nxtAutoInc) {
    Stream.WriteInt(FIncStart);
    Stream.WriteInt(FIncStep);
  }
}

void TnxSqlTableElement::LoadFromStream(TnxSqlPSMReader& Stream) {
  SetCol(nxSqlReadNodeOf<TnxSqlColumn>(Stream, this));
  SetCheck(nxSqlReadOptNodeOf<TnxSqlCondExp>(Stream, this));
  SetCompareFlags(nxSqlReadOptNodeOf<TnxSqlCompareFlags>(Stream, this));
  FDataType = nxSqlReadFieldType(Stream);
  FSize = Stream.ReadInt();
  FDecimalPlaces = Stream.ReadInt();
  FDefaultType = TablesReadDefaultType(Stream);
  SetDefaultValue(FDefaultType == dtLiteral ? nxSqlReadNodeOf<TnxSqlLiteral>(Stream, this) : nullptr);
  FDescription.Load(Stream.ReadWString());
  FRequired = Stream.ReadBool();
  FLocale = static_cast<std::uint32_t>(Stream.ReadInt());
  FCollationName.Load(Stream.ReadLString());
  FCodepage = Stream.ReadInt();
  FCharacterSet.Load(Stream.ReadLString());
  FPrimaryKey = Stream.ReadBool();
  FUniqueKey = Stream.ReadBool();
  FForeignKey = Stream.ReadBool();
  FForeignKeyTable.Load(Stream.ReadLString());
  SetForeignKeyColumn(nxSqlReadOptNodeOf<TnxSqlColumn>(Stream, this));
  FUpdateAction = TablesReadAction(Stream);
  FDeleteAction = TablesReadAction(Stream);
  FConstraintNamePrimary.Load(Stream.ReadLString());
  FConstraintNameUnique.Load(Stream.ReadLString());
  FConstraintNameCheck.Load(Stream.ReadLString());
  FForeignConstraintName.Load(Stream.ReadLString());
  if (FDataType == nxtAutoInc) {
    FIncStart = Stream.ReadInt();
    FIncStep = Stream.ReadInt();
  }
  // A stored definition whose names do not resolve is refused now, not when it is used.
  Locale();
  Codepage();
}

// ---- Table constraint -----------------------------------------------------------------------------------

void TnxSqlTableConstraint::Clear() {
  nxSqlReplace(FCheck, static_cast<TnxSqlCondExp*>(nullptr));
  nxSqlFreeNodes(ColumnList);
  nxSqlFreeNodes(ForeignColumnList);
}

void TnxSqlTableConstraint::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlTableConstraint*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  FCheck = nxSqlCloneOf(s->FCheck, this);
  nxSqlCloneNodes(s->ColumnList, this, ColumnList);
  FPrimaryKey = s->FPrimaryKey;
  FUnique = s->FUnique;
  FForeignKeyTable.Load(s->ForeignKeyTableStr());
  nxSqlCloneNodes(s->ForeignColumnList, this, ForeignColumnList);
  FUpdateAction = s->FUpdateAction;
  FDeleteAction = s->FDeleteAction;
  FName.Load(s->NameStr());
}

TnxSqlNode* TnxSqlTableConstraint::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlTableConstraint(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlTableConstraint::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlTableConstraint*>(ANode);
  return NodesIdentical(FCheck, s->FCheck) && nxSqlNodesEqual(ColumnList, s->ColumnList) &&
         nxSqlNodesEqual(ForeignColumnList, s->ForeignColumnList) && FPrimaryKey == s->FPrimaryKey &&
         FUnique == s->FUnique && ForeignKeyTableStr() == s->ForeignKeyTableStr() &&
         FUpdateAction == s->FUpdateAction && FDeleteAction == s->FDeleteAction &&
         nxSqlSameText(NameStr(), s->NameStr());
}

std::string TnxSqlTableConstraint::ToString() {
  std::string s = TablesConstraintName(NameStr());
  if (FCheck) return s + " CHECK (" + FCheck->ToString() + " )";
  s += FPrimaryKey ? " PRIMARY KEY (" : FUnique ? " UNIQUE (" : " FOREIGN KEY (";
  s += nxSqlJoinTexts(ColumnList, ",") + " )";
  if (!FPrimaryKey && !FUnique) {
    s += " REFERENCES " + nxSqlQuotedName(ForeignKeyTableStr());
    if (!ForeignColumnList.empty()) s += " (" + nxSqlJoinTexts(ForeignColumnList, ",") + " )";
    s += std::string(" ON UPDATE ") + TablesActionText(FUpdateAction);
    s += std::string(" ON DELETE ") + TablesActionText(FDeleteAction);
  }
  return s;
}

void TnxSqlTableConstraint::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FCheck) FCheck->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlTableConstraint::SaveToStream(TnxSqlPSMWriter& Stream) {
  nxSqlWriteOptNode(Stream, FCheck);
  Stream.WriteLString(NameStr());
  nxSqlWriteNodes(Stream, ColumnList);
  Stream.WriteBool(FPrimaryKey);
  Stream.WriteBool(FUnique);
  Stream.WriteLString(ForeignKeyTableStr());
  nxSqlWriteNodes(Stream, ForeignColumnList);
  Stream.WriteInt(FDeleteAction);
  Stream.WriteInt(FUpdateAction);
}

void TnxSqlTableConstraint::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  FCheck = nxSqlReadOptNodeOf<TnxSqlCondExp>(Stream, this);
  FName.Load(Stream.ReadLString());
  nxSqlReadNodes(Stream, this, ColumnList);
  FPrimaryKey = Stream.ReadBool();
  FUnique = Stream.ReadBool();
  FForeignKeyTable.Load(Stream.ReadLString());
  // The first layout knew no master columns and no actions: they are the defaults then.
  FDeleteAction = raRestrict;
  FUpdateAction = raRestrict;
  if (Stream.Version() > 1) {
    nxSqlReadNodes(Stream, this, ForeignColumnList);
    FDeleteAction = TablesReadAction(Stream);
    FUpdateAction = TablesReadAction(Stream);
  }
}

// ---- LIKE clause --------------------------------------------------------------------------------------------

void TnxSqlCloneName::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCloneName*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FTableName = nullptr;
  FSchemaName = nullptr;
  FTableNameStr = s->TableNameStr();
  FSchemaNameStr = s->SchemaNameStr();
  FIndex = s->FIndex;
}

TnxSqlNode* TnxSqlCloneName::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCloneName(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlCloneName::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlCloneName*>(ANode);
  return nxSqlSameText(TableNameStr(), s->TableNameStr()) && nxSqlSameText(SchemaNameStr(), s->SchemaNameStr()) &&
         FIndex == s->FIndex;
}

std::string TnxSqlCloneName::ToString() {
  return "LIKE " + nxSqlQualifiedName(SchemaNameStr(), TableNameStr());
}

void TnxSqlCloneName::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteLString(SchemaNameStr());
  Stream.WriteLString(TableNameStr());
  Stream.WriteInt(FIndex);
}

void TnxSqlCloneName::LoadFromStream(TnxSqlPSMReader& Stream) {
  FSchemaName = nullptr;
  FTableName = nullptr;
  FSchemaNameStr = Stream.ReadLString();
  FTableNameStr = Stream.ReadLString();
  FIndex = Stream.ReadInt();
  if (FIndex < 0) throw EnxInternalSQLException("Stored-routine stream: invalid LIKE position");
}

// ---- ALTER TABLE ------------------------------------------------------------------------------------------

void TnxSqlALTERTABLE::Clear() {
  nxSqlReplace(FCol, static_cast<TnxSqlColumn*>(nullptr));
  nxSqlReplace(FDefaultValue, static_cast<TnxSqlLiteral*>(nullptr));
  nxSqlReplace(FElementToAdd, static_cast<TnxSqlTableElement*>(nullptr));
  nxSqlReplace(FConstraintToAdd, static_cast<TnxSqlTableConstraint*>(nullptr));
  nxSqlReplace(FCompareFlags, static_cast<TnxSqlCompareFlags*>(nullptr));
  FConstraintToDrop.Clear();
}

std::string TnxSqlALTERTABLE::AlterCollationText() {
  // As a column definition prints them: the character set, then the collation with its flags.
  std::string s;
  if (!FCharacterSet.Empty()) s += " CHARACTER SET " + nxSqlQuotedString(FCharacterSet.Get());
  else if (FCodepage != 0) s += Format(" CODEPAGE %d", FCodepage);
  if (!FCollationName.Empty()) s += " COLLATE " + nxSqlQuotedString(FCollationName.Get());
  else if (FLocale != 0) s += Format(" LOCALE %d", FLocale);
  if (FCompareFlags && (!FCollationName.Empty() || FLocale != 0)) s += FCompareFlags->ToString();
  return s;
}

std::int32_t TnxSqlALTERTABLE::NewLocale() {
  if (FLocale == 0 && !FCollationName.Empty()) FLocale = nxLocaleFromName(FCollationName.Get());
  return FLocale;
}

std::int32_t TnxSqlALTERTABLE::NewCodePage() {
  if (FCodepage == 0 && !FCharacterSet.Empty()) FCodepage = nxCodePageFromName(FCharacterSet.Get());
  return FCodepage;
}

void TnxSqlALTERTABLE::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlALTERTABLE*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  FAlteration = s->FAlteration;
  FCheckExists = s->FCheckExists;
  FDefaultType = s->FDefaultType;
  FCol = nxSqlCloneOf(s->FCol, this);
  FDefaultValue = nxSqlCloneOf(s->FDefaultValue, this);
  FDropDefault = s->FDropDefault;
  FElementToAdd = nxSqlCloneOf(s->FElementToAdd, this);
  FTableName.Load(s->TableNameStr());
  FDatabaseName.Load(s->FDatabaseName.Get());
  FTableDescription.Load(s->FTableDescription.Get());
  FAddRequired = s->FAddRequired;
  FDropRequired = s->FDropRequired;
  FConstraintToAdd = nxSqlCloneOf(s->FConstraintToAdd, this);
  FConstraintToDrop.Load(s->FConstraintToDrop.Get());
  FColumnDescription.Load(s->FColumnDescription.Get());
  FConstraintName.Load(s->FConstraintName.Get());
  AccessQualifier = s->AccessQualifier;
  FChangeType = s->FChangeType;
  FChangeName = s->FChangeName;
  FNewName.Load(s->FNewName.Get());
  FDataType = s->FDataType;
  FDecimalPlaces = s->FDecimalPlaces;
  FSize = s->FSize;
  FCharacterSet.Load(s->FCharacterSet.Get());
  FCodepage = s->FCodepage;
  FCollationName.Load(s->FCollationName.Get());
  FLocale = s->FLocale;
  FCompareFlags = nxSqlCloneOf(s->FCompareFlags, this);
  BestFit = s->BestFit;
}

TnxSqlNode* TnxSqlALTERTABLE::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlALTERTABLE(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlALTERTABLE::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlALTERTABLE*>(ANode);
  bool same = FAlteration == s->FAlteration && FCheckExists == s->FCheckExists && FDefaultType == s->FDefaultType &&
              NodesIdentical(FCol, s->FCol) && NodesIdentical(FDefaultValue, s->FDefaultValue) &&
              FDropDefault == s->FDropDefault && FAddRequired == s->FAddRequired &&
              FDropRequired == s->FDropRequired && NodesIdentical(FElementToAdd, s->FElementToAdd) &&
              nxSqlSameText(TableNameStr(), s->TableNameStr()) &&
              nxSqlSameText(DatabaseNameStr(), s->DatabaseNameStr()) &&
              FTableDescription.Get() == s->FTableDescription.Get() &&
              FColumnDescription.Get() == s->FColumnDescription.Get() &&
              NodesIdentical(FConstraintToAdd, s->FConstraintToAdd) &&
              nxSqlSameText(FConstraintToDrop.Get(), s->FConstraintToDrop.Get()) &&
              nxSqlSameText(FConstraintName.Get(), s->FConstraintName.Get()) && AccessQualifier == s->AccessQualifier &&
              FChangeType == s->FChangeType && FChangeName == s->FChangeName &&
              FNewName.Get() == s->FNewName.Get();
  if (!same || !FChangeType) return same;
  return FDataType == s->FDataType && FDecimalPlaces == s->FDecimalPlaces && FSize == s->FSize &&
         FCharacterSet.Get() == s->FCharacterSet.Get() && FCollationName.Get() == s->FCollationName.Get() &&
         TablesCodePageOf(FCodepage, FCharacterSet.Get()) == TablesCodePageOf(s->FCodepage, s->FCharacterSet.Get()) &&
         TablesLocaleOf(FLocale, FCollationName.Get()) == TablesLocaleOf(s->FLocale, s->FCollationName.Get()) &&
         nxSqlSameCompareFlags(FCompareFlags, s->FCompareFlags);
}

std::string TnxSqlALTERTABLE::ToString() {
  std::string s = "ALTER TABLE " + nxSqlQualifiedName(FDatabaseName.Get(), TableNameStr());
  const std::string rename = nxSqlQuotedName(FNewName.Get()) + (AccessQualifier == aqIgnore ? " IGNORE" : " RESTRICT");
  switch (FAlteration) {
    case saAdd: s += " ADD COLUMN" + TablesNodeText(FElementToAdd); break;
    case saAddConstraint: s += " ADD" + TablesNodeText(FConstraintToAdd); break;
    case saAlter:
      s += " ALTER COLUMN" + TablesNodeText(FCol);
      if (FDropDefault) s += " DROP DEFAULT";
      else if (FDropRequired) s += " DROP CONSTRAINT NOT NULL";
      else if (FAddRequired) s += " ADD CONSTRAINT NOT NULL";
      else if (FChangeType)
        s += " CAST AS" + nxSqlColumnTypeText(FDataType, FSize, FDecimalPlaces, 1, 1) + AlterCollationText() +
             (AccessQualifier == aqIgnore ? " IGNORE" : " RESTRICT") + (BestFit ? " WITH BESTFIT" : "");
      else if (FChangeName) s += " RENAME TO " + rename;
      else s += " SET DEFAULT" + TablesDefaultText(FDefaultType, FDefaultValue);
      break;
    case saSetColumnDescription:
      s += " ALTER COLUMN" + TablesNodeText(FCol) + " SET DESCRIPTION " + nxSqlQuotedString(FColumnDescription.Get());
      break;
    case saDrop: s += std::string(" DROP COLUMN ") + (FCheckExists ? "IF EXISTS" : "") + TablesNodeText(FCol); break;
    case saDropConstraint:
      s += std::string(" DROP CONSTRAINT ") + (FCheckExists ? "IF EXISTS " : "") + nxSqlQuotedName(FConstraintToDrop.Get());
      break;
    case saSetTableDescription: s += " SET DESCRIPTION " + nxSqlQuotedString(FTableDescription.Get()); break;
    case saRenameTable: s += " RENAME TO " + rename; break;
  }
  return s;
}

void TnxSqlALTERTABLE::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FCol) FCol->Traverse(Callback, UserData, IncludeNested);
  if (FDefaultValue) FDefaultValue->Traverse(Callback, UserData, IncludeNested);
  if (FElementToAdd) FElementToAdd->Traverse(Callback, UserData, IncludeNested);
  if (FConstraintToAdd) FConstraintToAdd->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlALTERTABLE::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteInt(FAlteration);
  Stream.WriteBool(FCheckExists);
  nxSqlWriteOptNode(Stream, FCol);
  Stream.WriteInt(FDefaultType);
  nxSqlWriteOptNode(Stream, FDefaultValue);
  Stream.WriteBool(FDropDefault);
  Stream.WriteBool(FAddRequired);
  Stream.WriteBool(FDropRequired);
  nxSqlWriteOptNode(Stream, FElementToAdd);
  Stream.WriteLString(TableNameStr());
  Stream.WriteLString(DatabaseNameStr());
  Stream.WriteWString(FTableDescription.Get());
  Stream.WriteWString(FColumnDescription.Get());
  nxSqlWriteOptNode(Stream, FConstraintToAdd);
  Stream.WriteLString(FConstraintToDrop.Get());
  Stream.WriteLString(FConstraintName.Get());
  Stream.WriteInt(AccessQualifier);
  Stream.WriteBool(FChangeType);
  Stream.WriteBool(FChangeName);
  Stream.WriteLString(FNewName.Get());
  if (FChangeType) {
    Stream.WriteInt(FDataType);
    Stream.WriteInt(FDecimalPlaces);
    Stream.WriteInt(FSize);
    Stream.WriteLString(FCharacterSet.Get());
    Stream.WriteInt(NewCodePage());
    Stream.WriteLString(FCollationName.Get());
    Stream.WriteInt(NewLocale());
    // The layout holds a compare-flags node in this place: a cast without flags writes an empty
    // one, which reads back as none.
    if (FCompareFlags) {
      Stream.WriteNode(FCompareFlags);
    } else {
      TnxSqlCompareFlags empty(nullptr);
      Stream.WriteNode(&empty);
    }
  }
}

void TnxSqlALTERTABLE::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  FAlteration = static_cast<TnxSqlAlteration>(nxSqlReadEnum(Stream, saRenameTable, "alteration"));
  FCheckExists = Stream.ReadBool();
  FCol = nxSqlReadOptNodeOf<TnxSqlColumn>(Stream, this);
  FDefaultType = TablesReadDefaultType(Stream);
  FDefaultValue = nxSqlReadOptNodeOf<TnxSqlLiteral>(Stream, this);
  FDropDefault = Stream.ReadBool();
  FAddRequired = Stream.ReadBool();
  FDropRequired = Stream.ReadBool();
  FElementToAdd = nxSqlReadOptNodeOf<TnxSqlTableElement>(Stream, this);
  FTableName.Load(Stream.ReadLString());
  FDatabaseName.Load(Stream.ReadLString());
  FTableDescription.Load(Stream.ReadWString());
  FColumnDescription.Load(Stream.ReadWString());
  FConstraintToAdd = nxSqlReadOptNodeOf<TnxSqlTableConstraint>(Stream, this);
  FConstraintToDrop.Load(Stream.ReadLString());
  FConstraintName.Load(Stream.ReadLString());
  AccessQualifier = aqNopref;
  FChangeType = FChangeName = false;
  FNewName.Clear();
  if (Stream.Version() > 1) {
    AccessQualifier = static_cast<TnxSqlAccessQualifier>(nxSqlReadEnum(Stream, aqRestrict, "access qualifier"));
    FChangeType = Stream.ReadBool();
    FChangeName = Stream.ReadBool();
    FNewName.Load(Stream.ReadLString());
    if (FChangeType) {
      FDataType = nxSqlReadFieldType(Stream);
      FDecimalPlaces = Stream.ReadInt();
      FSize = Stream.ReadInt();
      FCharacterSet.Load(Stream.ReadLString());
      FCodepage = Stream.ReadInt();
      FCollationName.Load(Stream.ReadLString());
      FLocale = Stream.ReadInt();
      FCompareFlags = nxSqlReadNodeOf<TnxSqlCompareFlags>(Stream, this);
      if (nxSqlCompareFlagsEmpty(FCompareFlags)) nxSqlReplace(FCompareFlags, static_cast<TnxSqlCompareFlags*>(nullptr));
    }
  }
}

// ---- CREATE TABLE -----------------------------------------------------------------------------------------

void TnxSqlCREATETABLE::Clear() {
  nxSqlFreeNodes(ElementList);
  nxSqlFreeNodes(Constraints);
  nxSqlFreeNodes(CloneNames);
  nxSqlReplace(FSubQuery, static_cast<TnxSqlSELECT*>(nullptr));
  nxSqlReplace(FSubQueryColumnList, static_cast<TnxSqlNodeList*>(nullptr));
  nxSqlReplace(FDefaultCompareFlags, static_cast<TnxSqlCompareFlags*>(nullptr));
  Bound = false;
}

TnxSqlCloneName* TnxSqlCREATETABLE::AddCloneName(PTokenRecord CloneSchemaName, PTokenRecord CloneTableName) {
  auto* c = new TnxSqlCloneName(this);
  c->FSchemaName = CloneSchemaName;
  c->FTableName = CloneTableName;
  c->FIndex = ElementCount();
  CloneNames.push_back(c);
  return c;
}

std::int32_t TnxSqlCREATETABLE::ColumnIndex(const std::string& Column) const {
  for (std::size_t i = 0; i < ElementList.size(); ++i)
    if (ElementList[i]->FCol && nxSqlSameText(ElementList[i]->FCol->ColumnName(), Column))
      return static_cast<std::int32_t>(i);
  return -1;
}

std::uint32_t TnxSqlCREATETABLE::DefaultLocale() {
  if (FDefaultLocale == 0 && !FDefaultCollationName.Empty()) {
    std::int32_t l = nxLocaleFromName(FDefaultCollationName.Get());
    if (l < 0) {
      if (FDefaultCollationName.Token())
        throw EnxInternalSQLException(
            Format("Invalid collation name:%s %s", FDefaultCollationName.Get(), FDefaultCollationName.Location()));
      throw EnxInternalSQLException(Format("Invalid collation name:%s", FDefaultCollationName.Get()));
    }
    FDefaultLocale = static_cast<std::uint32_t>(l);
  }
  return FDefaultLocale;
}

std::int32_t TnxSqlCREATETABLE::DefaultCodepage() {
  if (FDefaultCodepage == 0 && !FDefaultCharacterSet.Empty()) {
    std::int32_t c = nxCodePageFromName(FDefaultCharacterSet.Get());
    if (c < 0) throw EnxInternalSQLException(Format("Invalid character set:%s", FDefaultCharacterSet.Get()));
    FDefaultCodepage = c;
  }
  return FDefaultCodepage;
}

void TnxSqlCREATETABLE::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCREATETABLE*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  FTableName.Load(s->TableNameStr());
  FDatabaseName.Load(s->FDatabaseName.Get());
  FBlockSize = s->FBlockSize;
  FDefaultCharacterSet.Load(s->FDefaultCharacterSet.Get());
  // Copied as written: a name is resolved (and an unknown one refused) when the table is made,
  // so that a statement naming an unknown collation can still be copied.
  FDefaultCodepage = s->FDefaultCodepage;
  FDefaultLocale = s->FDefaultLocale;
  FDefaultCollationName.Load(s->FDefaultCollationName.Get());
  FDefaultCompareFlags = nxSqlCloneOf(s->FDefaultCompareFlags, this);
  FStorageEngine.Load(s->FStorageEngine.Get());
  FEncryptionEngine.Load(s->FEncryptionEngine.Get());
  FEncryptionKey.Load(s->FEncryptionKey.Get());
  FGrowSize = s->FGrowSize;
  FInitialSize = s->FInitialSize;
  FTableDescription.Load(s->FTableDescription.Get());
  FSubQuery = nxSqlCloneOf(s->FSubQuery, this);
  FSubQueryColumnList = nxSqlCloneOf(s->FSubQueryColumnList, this);
  FEmptySubQuery = s->FEmptySubQuery;
  nxSqlCloneNodes(s->ElementList, this, ElementList);
  nxSqlCloneNodes(s->Constraints, this, Constraints);
  nxSqlCloneNodes(s->CloneNames, this, CloneNames);
}

TnxSqlNode* TnxSqlCREATETABLE::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCREATETABLE(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlCREATETABLE::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlCREATETABLE*>(ANode);
  return TableNameStr() == s->TableNameStr() && FBlockSize == s->FBlockSize &&
         FDefaultCharacterSet.Get() == s->FDefaultCharacterSet.Get() &&
         TablesCodePageOf(FDefaultCodepage, FDefaultCharacterSet.Get()) ==
             TablesCodePageOf(s->FDefaultCodepage, s->FDefaultCharacterSet.Get()) &&
         FDefaultCollationName.Get() == s->FDefaultCollationName.Get() &&
         TablesLocaleOf(FDefaultLocale, FDefaultCollationName.Get()) ==
             TablesLocaleOf(s->FDefaultLocale, s->FDefaultCollationName.Get()) &&
         nxSqlSameCompareFlags(FDefaultCompareFlags, s->FDefaultCompareFlags) &&
         FEncryptionEngine.Get() == s->FEncryptionEngine.Get() && FEncryptionKey.Get() == s->FEncryptionKey.Get() &&
         FStorageEngine.Get() == s->FStorageEngine.Get() && FEmptySubQuery == s->FEmptySubQuery &&
         FGrowSize == s->FGrowSize && FInitialSize == s->FInitialSize && NodesIdentical(FSubQuery, s->FSubQuery) &&
         NodesIdentical(FSubQueryColumnList, s->FSubQueryColumnList) &&
         FTableDescription.Get() == s->FTableDescription.Get() && nxSqlNodesEqual(ElementList, s->ElementList) &&
         nxSqlNodesEqual(Constraints, s->Constraints) && nxSqlNodesEqual(CloneNames, s->CloneNames);
}

std::string TnxSqlCREATETABLE::ToString() {
  std::string s = "CREATE TABLE " + nxSqlQualifiedName(FDatabaseName.Get(), TableNameStr());
  // The query form has no table options and no column definitions of its own.
  if (FSubQuery && ElementList.empty() && Constraints.empty() && CloneNames.empty()) return s + QueryFormText();
  if (!FTableDescription.Get().empty()) s += " DESCRIPTION " + nxSqlQuotedString(FTableDescription.Get());
  if (FBlockSize != 4) s += Format(" BLOCKSIZE %d", FBlockSize);
  if (FInitialSize != 4) s += Format(" INITIALSIZE %d", FInitialSize);
  if (FGrowSize != 1) s += Format(" GROWSIZE %d", FGrowSize);
  if (!FStorageEngine.Empty()) s += " STORAGE ENGINE " + nxSqlQuotedString(FStorageEngine.Get());
  if (!FEncryptionEngine.Empty()) {
    s += " ENCRYPTION ENGINE " + nxSqlQuotedString(FEncryptionEngine.Get());
    // The key is the table's password: the text goes to logs and messages, so it never shows.
    if (!FEncryptionKey.Empty()) s += " ENCRYPT WITH '***'";
  }
  if (!FDefaultCharacterSet.Empty()) s += " DEFAULT CHARACTER SET " + nxSqlQuotedString(FDefaultCharacterSet.Get());
  else if (FDefaultCodepage != 0) s += Format(" DEFAULT CODEPAGE %d", FDefaultCodepage);
  if (!FDefaultCollationName.Empty() || FDefaultLocale != 0) {
    if (!FDefaultCollationName.Empty()) s += " DEFAULT COLLATION " + nxSqlQuotedString(FDefaultCollationName.Get());
    else s += Format(" DEFAULT LOCALE %d", static_cast<std::int64_t>(FDefaultLocale));
    if (FDefaultCompareFlags) s += FDefaultCompareFlags->ToString();
  }
  std::vector<std::string> items;
  // A LIKE clause stands before the column definition it was written before.
  auto likesAt = [&](std::int32_t aIndex) {
    for (TnxSqlCloneName* c : CloneNames)
      if (c->Index() == aIndex) items.push_back(" " + c->ToString());
  };
  for (std::size_t i = 0; i < ElementList.size(); ++i) {
    likesAt(static_cast<std::int32_t>(i));
    items.push_back(ElementList[i]->ToString());
  }
  likesAt(ElementCount());
  for (TnxSqlTableConstraint* c : Constraints) items.push_back(c->ToString());
  s += " (";
  for (std::size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + items[i];
  return s + " )";
}

void TnxSqlCREATETABLE::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FSubQuery) FSubQuery->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlCREATETABLE::SaveToStream(TnxSqlPSMWriter& Stream) {
  std::int32_t codepage = DefaultCodepage();
  std::uint32_t locale = DefaultLocale();
  Stream.WriteLString(TableNameStr());
  Stream.WriteInt(FBlockSize);
  Stream.WriteInt(FGrowSize);
  Stream.WriteInt(FInitialSize);
  Stream.WriteWString(FTableDescription.Get());
  Stream.WriteLString(FStorageEngine.Get());
  Stream.WriteLString(FEncryptionEngine.Get());
  Stream.WriteLString(FEncryptionKey.Get());
  Stream.WriteLString(FDefaultCharacterSet.Get());
  Stream.WriteInt(codepage);
  Stream.WriteLString(FDefaultCollationName.Get());
  Stream.WriteInt(static_cast<std::int32_t>(locale));
  nxSqlWriteOptNode(Stream, FSubQuery);
  nxSqlWriteOptNode(Stream, FSubQueryColumnList);
  Stream.WriteBool(FEmptySubQuery);
  nxSqlWriteNodes(Stream, ElementList);
  nxSqlWriteNodes(Stream, Constraints);
  nxSqlWriteNodes(Stream, CloneNames);
}

void TnxSqlCREATETABLE::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  FTableName.Load(Stream.ReadLString());
  FBlockSize = Stream.ReadInt();
  FGrowSize = Stream.ReadInt();
  FInitialSize = Stream.ReadInt();
  FTableDescription.Load(Stream.ReadWString());
  FStorageEngine.Load(Stream.ReadLString());
  FEncryptionEngine.Load(Stream.ReadLString());
  FEncryptionKey.Load(Stream.ReadLString());
  FDefaultCharacterSet.Load(Stream.ReadLString());
  FDefaultCodepage = Stream.ReadInt();
  FDefaultCollationName.Load(Stream.ReadLString());
  FDefaultLocale = static_cast<std::uint32_t>(Stream.ReadInt());
  FSubQuery = nxSqlReadOptNodeOf<TnxSqlSELECT>(Stream, this);
  FSubQueryColumnList = nxSqlReadOptNodeOf<TnxSqlNodeList>(Stream, this);
  FEmptySubQuery = Stream.ReadBool();
  nxSqlReadNodes(Stream, this, ElementList);
  nxSqlReadNodes(Stream, this, Constraints);
  nxSqlReadNodes(Stream, this, CloneNames);
  DefaultCodepage();
  DefaultLocale();
}

void TnxSqlCREATETABLE::Bind(bool Prebinding, TnxSqlContext* Context) {
  if (!FSubQuery || Bound) return;
  // A table function runs when the statement runs, not when it is prepared.
  if (Context && Context->Preparing && nxSqlReadsTableFunction(FSubQuery)) return;
  try {
    FSubQuery->Bind(Prebinding, Context);
    Bound = true;
  } catch (const Exception& e) {
    FSubQuery->Unbind();
    // An ambiguous name stays wrong; anything else may bind when the statement runs.
    if (e.Message().find("Ambiguous") != std::string::npos) throw;
  }
}

void TnxSqlCREATETABLE::Unbind() {
  if (FSubQuery) FSubQuery->Unbind();
  Bound = false;
}

// ---- Index column ------------------------------------------------------------------------------------------

TnxSqlIndexElement::~TnxSqlIndexElement() {
  delete FCompareFlags;
  delete FCol;
}

std::int32_t TnxSqlIndexElement::Locale() {
  if (FLocaleInt == 0 && !FCollationName.Empty()) {
    FLocaleInt = nxLocaleFromName(FCollationName.Get());
    if (FLocaleInt < 0) throw EnxInternalSQLException(Format("Unknown collation:%s", FCollationName.Get()));
  }
  return FLocaleInt;
}

void TnxSqlIndexElement::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlIndexElement*>(Source);
  if (!s) RaiseNotCompatible(Source);
  SetCol(nxSqlCloneOf(s->FCol, this));
  FDescending = s->FDescending;
  FIgnoreCase = s->FIgnoreCase;
  SetCompareFlags(nxSqlCloneOf(s->FCompareFlags, this));
  FLocaleInt = s->FLocaleInt;
  FCollationName.Load(s->FCollationName.Get());
  FNullBehaviour = s->FNullBehaviour;
}

TnxSqlNode* TnxSqlIndexElement::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlIndexElement(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlIndexElement::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlIndexElement*>(ANode);
  return NodesIdentical(FCol, s->FCol) && FDescending == s->FDescending && FIgnoreCase == s->FIgnoreCase &&
         nxSqlSameCompareFlags(FCompareFlags, s->FCompareFlags) &&
         TablesLocaleOf(FLocaleInt, FCollationName.Get()) == TablesLocaleOf(s->FLocaleInt, s->FCollationName.Get()) &&
         FNullBehaviour == s->FNullBehaviour;
}

std::string TnxSqlIndexElement::ToString() {
  std::string s = TablesNodeText(FCol);
  if (FLocaleInt != 0) s += Format(" LOCALE %d", FLocaleInt);
  else if (!FCollationName.Empty()) s += " COLLATE " + nxSqlQuotedString(FCollationName.Get());
  // Compare flags are read only after a locale or collation.
  if (FCompareFlags && (FLocaleInt != 0 || !FCollationName.Empty())) s += FCompareFlags->ToString();
  if (FIgnoreCase) s += " IGNORE CASE";
  if (FDescending) s += " DESC";
  switch (FNullBehaviour) {
    case nbTop: break;
    case nbBottom: s += " NULLS LAST"; break;
    case nbAsAscend: s += " NULLS AS ASCEND"; break;
    case nbFilterNull: s += " NO NULLS"; break;
    case nbFilterNonNull: s += " NULLS ONLY"; break;
  }
  return s;
}

void TnxSqlIndexElement::SaveToStream(TnxSqlPSMWriter& Stream) {
  // The collation's name is not stored: its locale is.
  std::int32_t locale = Locale();
  Stream.WriteNode(FCol);
  Stream.WriteBool(FDescending);
  Stream.WriteBool(FIgnoreCase);
  nxSqlWriteOptNode(Stream, FCompareFlags);
  Stream.WriteInt(locale);
  Stream.WriteInt(FNullBehaviour);
}

void TnxSqlIndexElement::LoadFromStream(TnxSqlPSMReader& Stream) {
  SetCol(nxSqlReadNodeOf<TnxSqlColumn>(Stream, this));
  FDescending = Stream.ReadBool();
  FIgnoreCase = Stream.ReadBool();
  SetCompareFlags(nxSqlReadOptNodeOf<TnxSqlCompareFlags>(Stream, this));
  FLocaleInt = Stream.ReadInt();
  FCollationName.Clear();
  FNullBehaviour = static_cast<TnxNullBehaviour>(nxSqlReadEnum(Stream, nbFilterNonNull, "null behaviour"));
}

// ---- CREATE INDEX -------------------------------------------------------------------------------------------

void TnxSqlCREATEINDEX::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCREATEINDEX*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FIndexName.Load(s->IndexNameStr());
  FTableName.Load(s->TableNameStr());
  FDatabaseName.Load(s->FDatabaseName.Get());
  FUnique = s->FUnique;
  FPrimary = s->FPrimary;
  nxSqlCloneNodes(s->ElementList, this, ElementList);
}

TnxSqlNode* TnxSqlCREATEINDEX::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCREATEINDEX(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlCREATEINDEX::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlCREATEINDEX*>(ANode);
  return nxSqlSameText(IndexNameStr(), s->IndexNameStr()) && nxSqlSameText(TableNameStr(), s->TableNameStr()) &&
         nxSqlSameText(DatabaseNameStr(), s->DatabaseNameStr()) && FUnique == s->FUnique &&
         FPrimary == s->FPrimary && nxSqlNodesEqual(ElementList, s->ElementList);
}

std::string TnxSqlCREATEINDEX::ToString() {
  return std::string("CREATE") + (FUnique ? " UNIQUE" : FPrimary ? " PRIMARY" : "") + " INDEX " + nxSqlQuotedName(IndexNameStr()) + " ON " +
         nxSqlQualifiedName(FDatabaseName.Get(), TableNameStr()) + " (" + nxSqlJoinTexts(ElementList, ",") + " )";
}

void TnxSqlCREATEINDEX::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteBool(FUnique);
  Stream.WriteBool(FPrimary);
  Stream.WriteLString(IndexNameStr());
  Stream.WriteLString(TableNameStr());
  Stream.WriteLString(DatabaseNameStr());
  nxSqlWriteNodes(Stream, ElementList);
}

void TnxSqlCREATEINDEX::LoadFromStream(TnxSqlPSMReader& Stream) {
  nxSqlFreeNodes(ElementList);
  FUnique = Stream.ReadBool();
  FPrimary = Stream.ReadBool();
  FIndexName.Load(Stream.ReadLString());
  FTableName.Load(Stream.ReadLString());
  FDatabaseName.Load(Stream.ReadLString());
  nxSqlReadNodes(Stream, this, ElementList);
}

// ---- DROP INDEX -----------------------------------------------------------------------------------------------

void TnxSqlDROPINDEX::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlDROPINDEX*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FDatabaseName.Load(s->FDatabaseName.Get());
  FTableName.Load(s->TableNameStr());
  FIndexName.Load(s->IndexNameStr());
  FCheckExists = s->FCheckExists;
}

TnxSqlNode* TnxSqlDROPINDEX::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlDROPINDEX(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlDROPINDEX::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlDROPINDEX*>(ANode);
  return nxSqlSameText(DatabaseNameStr(), s->DatabaseNameStr()) && nxSqlSameText(TableNameStr(), s->TableNameStr()) &&
         nxSqlSameText(IndexNameStr(), s->IndexNameStr()) && FCheckExists == s->FCheckExists;
}

std::string TnxSqlDROPINDEX::ToString() {
  std::string s = "DROP INDEX ";
  if (FCheckExists) s += "IF EXISTS ";
  return s + nxSqlQualifiedName(FDatabaseName.Get(), TableNameStr()) + "." + nxSqlQuotedName(IndexNameStr());
}

void TnxSqlDROPINDEX::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteLString(DatabaseNameStr());
  Stream.WriteLString(IndexNameStr());
  Stream.WriteLString(TableNameStr());
  Stream.WriteBool(FCheckExists);
}

void TnxSqlDROPINDEX::LoadFromStream(TnxSqlPSMReader& Stream) {
  FDatabaseName.Load(Stream.ReadLString());
  FIndexName.Load(Stream.ReadLString());
  FTableName.Load(Stream.ReadLString());
  FCheckExists = Stream.ReadBool();
}

// ---- DROP TABLE ------------------------------------------------------------------------------------------------

void TnxSqlDROPTABLE::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlDROPTABLE*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FCheckExists = s->FCheckExists;
  FTableName.Load(s->TableNameStr());
  FDatabaseName.Load(s->FDatabaseName.Get());
}

TnxSqlNode* TnxSqlDROPTABLE::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlDROPTABLE(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlDROPTABLE::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlDROPTABLE*>(ANode);
  return nxSqlSameText(TableNameStr(), s->TableNameStr()) && FCheckExists == s->FCheckExists;
}

std::string TnxSqlDROPTABLE::ToString() {
  // Names print quoted where they need it, as in every other statement: a name with blanks or
  // signs printed bare would read back as other words.
  return std::string("DROP TABLE ") + (FCheckExists ? "IF EXISTS " : "") + nxSqlQualifiedName(FDatabaseName.Get(), TableNameStr());
}

TnxErrorCode TnxSqlDROPTABLE::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                      std::int32_t& RowsAffected) {
  CheckNotInAtomicBlock();
  RowsAffected = 0;
  TnxSqlDatabaseProxy* db = Database() ? Database() : BindingDatabase();
  if (!db && Context) db = Context->DatabaseProxy();
  if (!db) throw EnxInternalSQLException("No database for the statement");
  // A table of another database is never dropped in this one by mistake.
  const std::string other = FDatabaseName.Get();
  if (!other.empty() && !nxSqlSameText(other, db->AliasName()))
    throw EnxInternalSQLException(DBIERR_NOTSUPPORTED,
                                  Format("DROP TABLE of a table in another database (%s) is not supported", other));
  const std::string name = TableNameStr();
  if (!db->TableExists(name, "")) {
    if (FCheckExists) return 0;
    // The place of the name, where the statement kept one, follows after a blank.
    throw EnxInternalSQLException(DBIERR_NOSUCHTABLE, Format("Can't DROP table. No such table:\"%s\"%s", name, LocationStr()));
  }
  // A view reading the table would be left without it; a temporary table is read by no view.
  if (name.rfind('#', 0) != 0) {
    const std::string view = nxSqlViewReferringTo(db, name);
    if (!view.empty())
      throw EnxInternalSQLException(
          Format("The table \"%s\" cannot be dropped. It is referred to from the view \"%s\"", name, view));
  }
  if (TnxSqlAbstractDatabase* server = db->ServerDatabase()) {
    const std::string referrer = nxSqlTableReferringTo(server, name);
    if (!referrer.empty())
      throw EnxInternalSQLException(
          Format("The table \"%s\" cannot be dropped. It is referred to from the table \"%s\"", name, referrer));
    // Its own foreign keys leave the tables they refer to, so that those can be dropped later.
    nxSqlDetachForeignKeys(db, name);
  }
  db->DeleteTable(name);
  nxSqlDropTableTriggers(db, name);
  return 0;
}

void TnxSqlDROPTABLE::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteLString(TableNameStr());
  Stream.WriteBool(FCheckExists);
}

void TnxSqlDROPTABLE::LoadFromStream(TnxSqlPSMReader& Stream) {
  FTableName.Load(Stream.ReadLString());
  FCheckExists = Stream.ReadBool();
}

}  // namespace korvi
