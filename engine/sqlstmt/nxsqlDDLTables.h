#pragma once
// Tables and indices: column definitions, table constraints and LIKE clauses, ALTER TABLE,
// CREATE TABLE (definition and query forms), CREATE INDEX with its index columns, DROP INDEX and
// DROP TABLE.

#include "engine/sqlstmt/nxsqlDDLBase.h"

namespace korvi {

// A field type read from a stored form, refused outside the engine's types.
TnxFieldType nxSqlReadFieldType(TnxSqlPSMReader& Stream);
// A compare-flags node with no flag set says no more than none.
bool nxSqlCompareFlagsEmpty(TnxSqlCompareFlags* aFlags);
bool nxSqlSameCompareFlags(TnxSqlCompareFlags* A, TnxSqlCompareFlags* B);
// Texts of definitions that read back as they were: a quoted string, a name with its database,
// a column type with its size, scale or AUTOINC start and step.
std::string nxSqlQuotedString(const std::string& aText);
std::string nxSqlQualifiedName(const std::string& aDatabase, const std::string& aName);
// The database a definition works in (its own, the binding's or the context's); a name of another
// database is refused, so that nothing is made or removed there by mistake.
TnxSqlDatabaseProxy* nxSqlDefinitionDatabase(TnxSqlRootNode* aNode, TnxSqlContext* aContext, const std::string& aOther,
                                             const char* aStatement);
std::string nxSqlColumnTypeText(TnxFieldType aType, std::int32_t aSize, std::int32_t aDecimals, std::int32_t aIncStart,
                                std::int32_t aIncStep);

// ---- Column definition ------------------------------------------------------------------------------

class TnxSqlTableElement : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlTableElement, TnxSqlNode)
public:
  using TnxSqlNode::TnxSqlNode;
  ~TnxSqlTableElement() override;
  KORVI_NX_SQL_NODE_FORMS()

  // The locale, resolved from the collation name when none was given ("Invalid collation name:").
  std::uint32_t Locale();
  void SetLocale(std::uint32_t v) { FLocale = v; }
  // The code page, resolved from the character set name ("Invalid character set:").
  std::int32_t Codepage();
  void SetCodepage(std::int32_t v) { FCodepage = v; }
  TVariant GetActualDefaultValue(TnxSqlContext* Context);
  std::int32_t Units() const { return FSize; }

  TnxSqlColumn* Col() const { return FCol; }
  void SetCol(TnxSqlColumn* v) { nxSqlAdopt(this, FCol, v); }
  TnxSqlLiteral* DefaultValue() const { return FDefaultValue; }
  void SetDefaultValue(TnxSqlLiteral* v) { nxSqlAdopt(this, FDefaultValue, v); }
  TnxSqlCondExp* Check() const { return FCheck; }
  void SetCheck(TnxSqlCondExp* v) { nxSqlAdopt(this, FCheck, v); }
  TnxSqlColumn* ForeignKeyColumn() const { return FForeignKeyColumn; }
  void SetForeignKeyColumn(TnxSqlColumn* v) { nxSqlAdopt(this, FForeignKeyColumn, v); }
  TnxSqlCompareFlags* CompareFlags() const { return FCompareFlags; }
  void SetCompareFlags(TnxSqlCompareFlags* v) { nxSqlAdopt(this, FCompareFlags, v); }
  std::string CharacterSetStr() const { return FCharacterSet.Get(); }
  void SetCharacterSetStr(const std::string& v) { FCharacterSet.Set(v); }
  std::string DescriptionStr() const { return FDescription.Get(); }
  void SetDescriptionStr(const std::string& v) { FDescription.Set(v); }
  std::string ForeignKeyTableStr() const { return FForeignKeyTable.Get(); }
  void SetForeignKeyTableStr(const std::string& v) { FForeignKeyTable.Set(v); }
  std::string CollationNameStr() const { return FCollationName.Get(); }
  void SetCollationNameStr(const std::string& v) { FCollationName.Set(v); }
  std::string ConstraintNamePrimaryStr() const { return FConstraintNamePrimary.Get(); }
  std::string ConstraintNameUniqueStr() const { return FConstraintNameUnique.Get(); }
  std::string ConstraintNameCheckStr() const { return FConstraintNameCheck.Get(); }
  std::string ForeignConstraintNameStr() const { return FForeignConstraintName.Get(); }

  std::int32_t FCodepage = 0;
  TnxSqlNamedItem FCharacterSet;
  TnxSqlColumn* FCol = nullptr;
  TnxFieldType FDataType = nxtBoolean;
  std::int32_t FSize = 0;
  bool FRequired = false;
  bool FForeignKey = false;
  bool FPrimaryKey = false;
  bool FUniqueKey = false;
  std::int32_t FDecimalPlaces = 0;
  TnxSqlDefaultType FDefaultType = dtNull;
  TnxSqlLiteral* FDefaultValue = nullptr;
  TnxSqlNamedItem FDescription;  // wide text
  TnxSqlNamedItem FForeignKeyTable;
  std::uint32_t FLocale = 0;
  TnxSqlNamedItem FCollationName;
  TnxSqlColumn* FForeignKeyColumn = nullptr;
  TnxSqlReferenceAction FUpdateAction = raRestrict;
  TnxSqlReferenceAction FDeleteAction = raRestrict;
  TnxSqlNamedItem FConstraintNamePrimary;
  TnxSqlNamedItem FConstraintNameUnique;
  TnxSqlNamedItem FConstraintNameCheck;
  TnxSqlNamedItem FForeignConstraintName;
  TnxSqlCondExp* FCheck = nullptr;
  std::int32_t FIncStart = 1;
  std::int32_t FIncStep = 1;
  TnxSqlCompareFlags* FCompareFlags = nullptr;
};

// ---- Table constraint -----------------------------------------------------------------------------------

class TnxSqlTableConstraint : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlTableConstraint, TnxSqlNode)
public:
  using TnxSqlNode::TnxSqlNode;
  ~TnxSqlTableConstraint() override { Clear(); }
  std::int32_t StreamVersion() override { return 2; }
  KORVI_NX_SQL_NODE_FORMS()
  void Clear();

  void AddColumn(TnxSqlColumn* aColumn) { ColumnList.push_back(aColumn); }
  void AddForeignColumn(TnxSqlColumn* aColumn) { ForeignColumnList.push_back(aColumn); }
  std::int32_t ColCount() const { return static_cast<std::int32_t>(ColumnList.size()); }
  TnxSqlColumn* GetCol(std::int32_t i) const { return ColumnList.at(static_cast<std::size_t>(i)); }
  std::int32_t ForeignColCount() const { return static_cast<std::int32_t>(ForeignColumnList.size()); }
  TnxSqlColumn* GetForeignCol(std::int32_t i) const { return ForeignColumnList.at(static_cast<std::size_t>(i)); }
  TnxSqlCondExp* Check() const { return FCheck; }
  void SetCheck(TnxSqlCondExp* v) { nxSqlAdopt(this, FCheck, v); }
  std::string ForeignKeyTableStr() const { return FForeignKeyTable.Get(); }
  void SetForeignKeyTableStr(const std::string& v) { FForeignKeyTable.Set(v); }
  std::string NameStr() const { return FName.Get(); }
  void SetNameStr(const std::string& v) { FName.Set(v); }

  TnxSqlCondExp* FCheck = nullptr;
  TnxSqlNamedItem FForeignKeyTable;
  bool FPrimaryKey = false;
  bool FUnique = false;
  std::vector<TnxSqlColumn*> ColumnList;
  std::vector<TnxSqlColumn*> ForeignColumnList;
  TnxSqlReferenceAction FUpdateAction = raRestrict;
  TnxSqlReferenceAction FDeleteAction = raRestrict;
  TnxSqlNamedItem FName;
};

// ---- LIKE clause --------------------------------------------------------------------------------------------

class TnxSqlCloneName : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlCloneName, TnxSqlNode)
public:
  using TnxSqlNode::TnxSqlNode;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override { Callback(this, UserData); }
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;

  // A LIKE clause prefers a text set later to the token.
  std::string TableNameStr() const { return FTableNameStr.empty() ? nxSqlTokenText(FTableName) : FTableNameStr; }
  void SetTableNameStr(const std::string& v) { FTableNameStr = v; }
  std::string SchemaNameStr() const { return FSchemaNameStr.empty() ? nxSqlTokenText(FSchemaName) : FSchemaNameStr; }
  void SetSchemaNameStr(const std::string& v) { FSchemaNameStr = v; }
  std::int32_t Index() const { return FIndex; }
  void SetIndex(std::int32_t v) { FIndex = v; }

  PTokenRecord FTableName = nullptr;
  std::string FTableNameStr;
  PTokenRecord FSchemaName = nullptr;
  std::string FSchemaNameStr;
  std::int32_t FIndex = 0;
};

// ---- ALTER TABLE ------------------------------------------------------------------------------------------

enum TnxSqlAlteration : std::uint8_t {
  saAdd, saAlter, saDrop, saAddConstraint, saDropConstraint, saSetColumnDescription, saSetTableDescription,
  saRenameTable
};
enum TnxSqlAccessQualifier : std::uint8_t { aqNopref, aqIgnore, aqRestrict };

class TnxSqlALTERTABLE : public TnxSqlALTER {
  KORVI_NX_CLASS(TnxSqlALTERTABLE, TnxSqlALTER)
public:
  using TnxSqlALTER::TnxSqlALTER;
  ~TnxSqlALTERTABLE() override { Clear(); }
  std::int32_t StreamVersion() override { return 2; }
  KORVI_NX_SQL_NODE_FORMS()
  bool NeedsUnbinding() override { return true; }
  // Changes the table through the server's restructure (a rename through its rename); checks
  // what it can before, and a change the rows cannot take leaves the table as it was.
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  void Clear();

  std::string TableNameStr() const { return FTableName.Get(); }
  void SetTableNameStr(const std::string& v) { FTableName.Set(v); }
  std::string DatabaseNameStr() { return nxSqlDatabaseNameOf(FDatabaseName, this); }
  void SetDatabaseNameStr(const std::string& v) { FDatabaseName.Set(v); }
  std::string TableNameLocation() const { return FTableName.Location(); }
  // The new collation and character set (an unknown name gives -1; the cast decides).
  std::int32_t NewLocale();
  std::int32_t NewCodePage();
  // " CHARACTER SET 'x' COLLATE 'y' IGNORE ..." of a CAST as written ("" without).
  std::string AlterCollationText();
  TnxSqlColumn* Col() const { return FCol; }
  void SetCol(TnxSqlColumn* v) { nxSqlAdopt(this, FCol, v); }
  void SetDefaultValue(TnxSqlLiteral* v) { nxSqlAdopt(this, FDefaultValue, v); }
  void SetElementToAdd(TnxSqlTableElement* v) { nxSqlAdopt(this, FElementToAdd, v); }
  void SetConstraintToAdd(TnxSqlTableConstraint* v) { nxSqlAdopt(this, FConstraintToAdd, v); }
  void SetNewCompareFlags(TnxSqlCompareFlags* v) { nxSqlAdopt(this, FCompareFlags, v); }

  bool FAddRequired = false;
  bool FDropRequired = false;
  TnxSqlAlteration FAlteration = saAdd;
  bool FCheckExists = false;
  TnxSqlColumn* FCol = nullptr;
  TnxSqlNamedItem FColumnDescription;  // wide text
  TnxSqlTableConstraint* FConstraintToAdd = nullptr;
  TnxSqlNamedItem FConstraintToDrop;
  TnxSqlDefaultType FDefaultType = dtNull;
  TnxSqlLiteral* FDefaultValue = nullptr;
  bool FDropDefault = false;
  TnxSqlTableElement* FElementToAdd = nullptr;
  TnxSqlNamedItem FTableDescription;  // wide text
  TnxSqlNamedItem FTableName;
  TnxSqlNamedItem FDatabaseName;
  TnxSqlNamedItem FConstraintName;
  bool FChangeType = false;
  bool FChangeName = false;
  std::int32_t FCodepage = 0;
  TnxSqlNamedItem FCharacterSet;
  TnxSqlNamedItem FCollationName;
  std::int32_t FLocale = 0;
  TnxFieldType FDataType = nxtBoolean;
  std::int32_t FDecimalPlaces = 0;
  std::int32_t FSize = 0;
  TnxSqlCompareFlags* FCompareFlags = nullptr;
  TnxSqlNamedItem FNewName;
  TnxSqlAccessQualifier AccessQualifier = aqNopref;
  bool BestFit = false;
};

// The locale descriptor of a column's own collation and character set: the locale (by number or
// name) with its compare flags, and the code page (by number or name) its text is stored in, the
// rest taken from aBase (the table's, or the field's before the change); nil when the column names
// none of them. An unknown name or number, or either on a column that holds no text, is refused.
std::unique_ptr<TnxLocaleDescriptor> nxSqlColumnLocale(const std::string& aColumn, TnxFieldType aType,
                                                       std::int32_t aLocale, const std::string& aCollation,
                                                       std::int32_t aCodepage, const std::string& aCharacterSet,
                                                       TnxSqlCompareFlags* aFlags, const TnxLocaleDescriptor* aBase);

// ---- CREATE TABLE -----------------------------------------------------------------------------------------

class TnxSqlCREATETABLE : public TnxSqlCREATE {
  KORVI_NX_CLASS(TnxSqlCREATETABLE, TnxSqlCREATE)
public:
  using TnxSqlCREATE::TnxSqlCREATE;
  ~TnxSqlCREATETABLE() override { Clear(); }
  KORVI_NX_SQL_NODE_FORMS()
  void Bind(bool Prebinding, TnxSqlContext* Context) override;
  void Unbind() override;
  // Builds the table with its keys and CHECK constraints; a refused definition makes nothing.
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  void Clear();

  TnxSqlTableElement* AddElement(TnxSqlTableElement* Element) {
    if (Element) Element->SetParent(this);
    ElementList.push_back(Element);
    return Element;
  }
  TnxSqlTableConstraint* AddConstraint(TnxSqlTableConstraint* AConstraint) {
    if (AConstraint) AConstraint->SetParent(this);
    Constraints.push_back(AConstraint);
    return AConstraint;
  }
  TnxSqlCloneName* AddCloneName(PTokenRecord CloneSchemaName, PTokenRecord CloneTableName);
  TnxSqlCloneName* AddCloneName(TnxSqlCloneName* aCloneName) {
    if (aCloneName) aCloneName->SetParent(this);
    CloneNames.push_back(aCloneName);
    return aCloneName;
  }
  std::int32_t ElementCount() const { return static_cast<std::int32_t>(ElementList.size()); }
  TnxSqlTableElement* GetElement(std::int32_t i) const { return ElementList.at(static_cast<std::size_t>(i)); }
  std::int32_t ConstraintCount() const { return static_cast<std::int32_t>(Constraints.size()); }
  TnxSqlTableConstraint* GetConstraint(std::int32_t i) const { return Constraints.at(static_cast<std::size_t>(i)); }
  std::int32_t ColumnIndex(const std::string& Column) const;
  std::uint32_t DefaultLocale();
  std::int32_t DefaultCodepage();
  std::string TableNameStr() const { return FTableName.Get(); }
  void SetTableNameStr(const std::string& v) { FTableName.Set(v); }
  std::string DatabaseNameStr() { return nxSqlDatabaseNameOf(FDatabaseName, this); }
  void SetDatabaseNameStr(const std::string& v) { FDatabaseName.Set(v); }
  std::string TableNameLocation() const { return FTableName.Location(); }
  void SetSubQuery(TnxSqlSELECT* v) { nxSqlAdopt(this, FSubQuery, v); }
  void SetSubQueryColumnList(TnxSqlNodeList* v) { nxSqlAdopt(this, FSubQueryColumnList, v); }
  void SetDefaultCompareFlags(TnxSqlCompareFlags* v) { nxSqlAdopt(this, FDefaultCompareFlags, v); }
  // The text of the query form: the column names, the query and WITH [NO] DATA.
  std::string QueryFormText();

  std::uint32_t FDefaultLocale = 0;
  std::int32_t FDefaultCodepage = 0;
  TnxSqlNamedItem FDefaultCollationName;
  TnxSqlNamedItem FDefaultCharacterSet;
  TnxSqlCompareFlags* FDefaultCompareFlags = nullptr;
  TnxSqlNamedItem FTableName;
  TnxSqlNamedItem FDatabaseName;
  std::int32_t FBlockSize = 4;
  bool FEmptySubQuery = false;
  std::int32_t FInitialSize = 4;
  std::int32_t FGrowSize = 1;
  TnxSqlNamedItem FTableDescription;  // wide text
  std::vector<TnxSqlTableElement*> ElementList;
  std::vector<TnxSqlTableConstraint*> Constraints;
  std::vector<TnxSqlCloneName*> CloneNames;
  TnxSqlNamedItem FEncryptionEngine;
  TnxSqlNamedItem FEncryptionKey;
  TnxSqlNamedItem FStorageEngine;
  TnxSqlNodeList* FSubQueryColumnList = nullptr;
  TnxSqlSELECT* FSubQuery = nullptr;
  bool Bound = false;

private:
  // The query form: the result of the query copied under the table's name (nxsqlDDLTablesCopy.cpp).
  TnxErrorCode ExecuteQueryForm(TnxSqlDatabaseProxy* aDb, TnxSqlContext* Context);
  // The columns of the LIKE clauses, each clause's before the column definition it precedes.
  void InsertLikeColumns(TnxSqlDatabaseProxy* aDb, TnxSqlFieldDefList& aDefs);
};

// ---- Indices and DROP TABLE --------------------------------------------------------------------------------

class TnxSqlIndexElement : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlIndexElement, TnxSqlNode)
public:
  using TnxSqlNode::TnxSqlNode;
  ~TnxSqlIndexElement() override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override { Callback(this, UserData); }
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  // The locale, resolved from the collation name when none was given ("Unknown collation:").
  std::int32_t Locale();
  TnxSqlColumn* Col() const { return FCol; }
  void SetCol(TnxSqlColumn* v) { nxSqlAdopt(this, FCol, v); }
  void SetCompareFlags(TnxSqlCompareFlags* v) { nxSqlAdopt(this, FCompareFlags, v); }

  bool FIgnoreCase = false;
  TnxSqlCompareFlags* FCompareFlags = nullptr;
  TnxNullBehaviour FNullBehaviour = nbTop;
  TnxSqlNamedItem FCollationName;
  TnxSqlColumn* FCol = nullptr;
  bool FDescending = false;
  std::int32_t FLocaleInt = 0;
};

class TnxSqlCREATEINDEX : public TnxSqlCREATE {
  KORVI_NX_CLASS(TnxSqlCREATEINDEX, TnxSqlCREATE)
public:
  using TnxSqlCREATE::TnxSqlCREATE;
  ~TnxSqlCREATEINDEX() override { nxSqlFreeNodes(ElementList); }
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override { Callback(this, UserData); }
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  // Adds the index through the server; a unique index over repeated keys is not made.
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  bool NeedsUnbinding() override { return true; }

  TnxSqlIndexElement* AddElement(TnxSqlIndexElement* aElement) {
    if (aElement) aElement->SetParent(this);
    ElementList.push_back(aElement);
    return aElement;
  }
  std::int32_t ElementCount() const { return static_cast<std::int32_t>(ElementList.size()); }
  TnxSqlIndexElement* GetElement(std::int32_t i) const { return ElementList.at(static_cast<std::size_t>(i)); }
  std::string IndexNameStr() const { return FIndexName.Get(); }
  void SetIndexNameStr(const std::string& v) { FIndexName.Set(v); }
  std::string TableNameStr() const { return FTableName.Get(); }
  void SetTableNameStr(const std::string& v) { FTableName.Set(v); }
  std::string DatabaseNameStr() { return nxSqlDatabaseNameOf(FDatabaseName, this); }
  void SetDatabaseNameStr(const std::string& v) { FDatabaseName.Set(v); }

  bool FPrimary = false;
  TnxSqlNamedItem FIndexName;
  TnxSqlNamedItem FTableName;
  TnxSqlNamedItem FDatabaseName;
  bool FUnique = false;
  std::vector<TnxSqlIndexElement*> ElementList;
};

class TnxSqlDROPINDEX : public TnxSqlDROP {
  KORVI_NX_CLASS(TnxSqlDROPINDEX, TnxSqlDROP)
public:
  using TnxSqlDROP::TnxSqlDROP;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override { Callback(this, UserData); }
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  std::string IndexNameStr() const { return FIndexName.Get(); }
  void SetIndexNameStr(const std::string& v) { FIndexName.Set(v); }
  std::string TableNameStr() const { return FTableName.Get(); }
  void SetTableNameStr(const std::string& v) { FTableName.Set(v); }
  std::string DatabaseNameStr() { return nxSqlDatabaseNameOf(FDatabaseName, this); }
  void SetDatabaseNameStr(const std::string& v) { FDatabaseName.Set(v); }

  bool FCheckExists = false;
  TnxSqlNamedItem FIndexName;
  TnxSqlNamedItem FTableName;
  TnxSqlNamedItem FDatabaseName;
};

class TnxSqlDROPTABLE : public TnxSqlDROP {
  KORVI_NX_CLASS(TnxSqlDROPTABLE, TnxSqlDROP)
public:
  using TnxSqlDROP::TnxSqlDROP;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override { Callback(this, UserData); }
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  // Deletes the table; statements that keep it open are asked to let it go. A table that is
  // still open elsewhere stays as it was and the statement fails.
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  bool NeedsUnbinding() override { return true; }
  std::string TableNameStr() const { return FTableName.Get(); }
  void SetTableNameStr(const std::string& v) { FTableName.Set(v); }
  std::string DatabaseNameStr() { return nxSqlDatabaseNameOf(FDatabaseName, this); }
  void SetDatabaseNameStr(const std::string& v) { FDatabaseName.Set(v); }
  std::string LocationStr() const { return FTableName.Location(); }

  bool FCheckExists = false;
  TnxSqlNamedItem FTableName;
  TnxSqlNamedItem FDatabaseName;
};

// The first stored view other than aName whose query reads the table or view aName; "" when none
// does (or the database keeps no views).
std::string nxSqlViewReferringTo(TnxSqlDatabaseProxy* aDb, const std::string& aName);

}  // namespace korvi
