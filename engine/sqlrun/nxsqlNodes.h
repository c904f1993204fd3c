#pragma once
// The base of every node of a compiled SQL statement tree: parents, owners and the nearest SELECT,
// column binding up the tree, the lock container shared by the nodes of one SELECT, the statement
// base with its parameters, the generic node list, the column definers of INSERT and the column
// lists of statements that produce columns; with the small routines all node classes use.

#include <atomic>
#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/nxllSync.h"
#include "engine/sqlrun/nxsqlExceptions.h"
#include "engine/sqlrun/nxsqlProxies.h"
#include "engine/sqlrun/nxsqlPSMStream.h"
#include "rtl/Variant.h"

namespace korvi {

class TnxSqlNode;
class TnxSqlRootNode;
class TnxSqlColumnListOwner;
class TnxSqlBlock;
class TnxSqlContext;
class TnxSqlFieldRef;

std::string nxSqlQuotedName(const std::string& S);

enum TnxSqlTriStateBool : std::uint8_t { tsbUnknown, tsbFalse, tsbTrue };
enum TnxSqlBindingStyle : std::uint8_t { bsNormal, bsCorrelation, bsEmbedded };

// Called for each node visited by Traverse.
using TnxSqlCallback = std::function<void(TnxSqlNode* Node, void* UserData)>;

// Nodes that name a column and may take a table name (the field references of the evaluation).
class TnxSqlColumnQualifiable {
public:
  virtual ~TnxSqlColumnQualifiable() = default;
  virtual void QualifyIfUnqualified(const std::string& aTableName) = 0;
};

// ---- Lock container -------------------------------------------------------------------------------

// Records which thread uses a statement tree and how deeply, so that its owner can tell whether it
// may be freed while another thread executes it.
class InxSqlLockContainer : public virtual IInterface {
public:
  virtual void BeginUse() = 0;
  virtual void EndUse() = 0;
  virtual void Lock() = 0;
  virtual void UnLock() = 0;
  virtual std::int32_t UseCount() = 0;
  virtual bool CanOwnerBeFreed() = 0;
};

class TnxSqlLockContainer : public virtual InxSqlLockContainer {
public:
  ~TnxSqlLockContainer() override;
  void BeginUse() override;
  void EndUse() override;
  void Lock() override;
  void UnLock() override;
  std::int32_t UseCount() override { return slcInUse.load(); }
  bool CanOwnerBeFreed() override;

private:
  TnxPadlock* Padlock();
  std::atomic<TnxPadlock*> slcPadlock{nullptr};
  std::atomic<std::int32_t> slcInUse{0};
  std::atomic<std::uint64_t> slcInUseBy{0};
};

// The class new containers are made of (replaceable by the evaluation).
using TnxSqlLockContainerFactory = std::function<Ref<InxSqlLockContainer>()>;
void nxSqlSetLockContainerFactory(TnxSqlLockContainerFactory aFactory);
Ref<InxSqlLockContainer> nxSqlNewLockContainer();

// ---- Node base ------------------------------------------------------------------------------------

// Declares, in a node class, the overrides every node with fields of its own writes: copying
// (Assign, Clone), comparing, printing, walking its children and its stored form.
#define KORVI_NX_SQL_NODE_FORMS()                                                    \
  void Assign(TnxSqlNode* Source) override;                                          \
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;                                   \
  bool Equals(TnxSqlNode* ANode) override;                                           \
  std::string ToString() override;                                                   \
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override; \
  void SaveToStream(TnxSqlPSMWriter& Stream) override;                               \
  void LoadFromStream(TnxSqlPSMReader& Stream) override;

class TnxSqlNode : public TnxObject {
  KORVI_NX_CLASS(TnxSqlNode, TnxObject)
public:
  explicit TnxSqlNode(TnxSqlNode* AParent);
  ~TnxSqlNode() override = default;
  TnxSqlNode(const TnxSqlNode&) = delete;
  TnxSqlNode& operator=(const TnxSqlNode&) = delete;

  virtual std::int32_t StreamVersion() { return 1; }
  virtual bool IsBindingBoundary() { return false; }
  virtual void PrepareDestroy() {}
  virtual void Assign(TnxSqlNode* Source);
  virtual TnxSqlFieldProxy* BindColumn(TnxSqlContext* Context, bool aInAggregate, const std::string& DatabaseName,
                                       const std::string& TableName, const std::string& ColumnName,
                                       const std::string& SourceLoc, TnxSqlNode* BindingNode,
                                       TnxSqlBindingStyle BindingStyle, bool& aIsOuterReference, bool MustSucceed);
  virtual TnxSqlNode* Clone(TnxSqlNode* AParent);
  virtual bool Equals(TnxSqlNode* ANode);
  virtual std::int32_t GetDecimals(TnxSqlContext* Context) { return 0; }
  virtual std::int32_t GetSize(TnxSqlContext* Context) { return 0; }
  virtual TnxFieldType GetType(TnxSqlContext* Context) { return nxtBoolean; }
  virtual void LoadFromStream(TnxSqlPSMReader& Stream);
  virtual void SaveToStream(TnxSqlPSMWriter& Stream);
  virtual std::string ToString();
  virtual void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested);
  virtual void LogNormal(const std::string& S);
  virtual void LogVerbose(const std::string& S);
  virtual bool GetLogging();
  virtual bool GetVerboseLogging();
  virtual void Indent();
  virtual void Outdent();
  // Whether the node is a SELECT (the evaluation's SELECT answers true) or a table expression.
  virtual bool IsSelectNode() { return false; }
  virtual bool IsTableExpNode() { return false; }
  // The lock container of a node that has one (lock nodes).
  virtual Ref<InxSqlLockContainer> NodeLockContainer() { return nullptr; }

  static bool NodesIdentical(TnxSqlNode* N1, TnxSqlNode* N2);
  bool IsParentTo(TnxSqlNode* aChildNode);
  TnxSqlNode* OwnerSelect();
  TnxSqlNode* ContextParent() { return IsBindingBoundary() ? nullptr : FParent; }
  TnxSqlNode* Parent() const { return FParent; }
  void SetParent(TnxSqlNode* v) { FParent = v; }
  TnxSqlRootNode* Owner() const { return FOwner; }
  // Moves this node and every node below it that aFrom owns to aTo (a subtree taken out of a
  // root that is then freed must not keep pointing at it).
  void MoveOwnership(TnxSqlRootNode* aFrom, TnxSqlRootNode* aTo);
  std::int32_t SourceLine() const { return FSourceLine; }
  void SetSourceLine(std::int32_t v) { FSourceLine = v; }

  // The error routines of the nodes (all raise EnxInternalSQLException).
  [[noreturn]] void RaiseUnknownColumn(const std::string& aName);
  [[noreturn]] void RaiseUnknownQualifiedColumn(const std::string& aTable, const std::string& aColumn);
  [[noreturn]] void RaiseUnresolvedIdentifier(const std::string& aTable, const std::string& aColumn,
                                              const std::string& aLocation);
  [[noreturn]] void RaiseUnableToOpenTable(const std::string& aName, const std::string& aReason);
  [[noreturn]] void RaiseInvalidColumnReference(const std::string& aDetail);
  [[noreturn]] void RaiseTypeMismatch(const std::string& aDetail);
  [[noreturn]] void RaiseNotImplemented(const std::string& aName);
  [[noreturn]] void RaiseNotCompatible(TnxSqlNode* Source);
  [[noreturn]] void RaiseAbstract(const char* aOperation);

protected:
  TnxSqlNode* FParent;
  TnxSqlRootNode* FOwner = nullptr;
  TnxSqlNode* FOwnerSelect = nullptr;
  bool FOwnerSelectKnown = false;
  std::int32_t FSourceLine = 0;
  // Set by the root node's constructor: a child finds its owner without a cast (a script of many
  // statements creates millions of nodes).
  bool FIsRoot = false;
};

// "Error in statement: %s".
[[noreturn]] void nxSqlRaiseStatementError(const std::string& aText);

// ---- Lock node and root node ------------------------------------------------------------------------

class TnxSqlLockNode : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlLockNode, TnxSqlNode)
public:
  explicit TnxSqlLockNode(TnxSqlNode* AParent);
  void Assign(TnxSqlNode* Source) override;
  Ref<InxSqlLockContainer> NodeLockContainer() override { return snLockContainer; }
  const Ref<InxSqlLockContainer>& LockContainer() const { return snLockContainer; }
  void SetLockContainer(const Ref<InxSqlLockContainer>& v) { snLockContainer = v; }
  void snBeginUse() { snLockContainer->BeginUse(); }
  void snEndUse() { snLockContainer->EndUse(); }

protected:
  Ref<InxSqlLockContainer> snLockContainer;
};

class TnxSqlRootNode : public TnxSqlLockNode {
  KORVI_NX_CLASS(TnxSqlRootNode, TnxSqlLockNode)
public:
  explicit TnxSqlRootNode(TnxSqlNode* AParent);
  ~TnxSqlRootNode() override;

  virtual std::int32_t FetchParameters();
  virtual void ParametersChanged() {}
  virtual void Bind(bool Prebinding, TnxSqlContext* Context);
  virtual bool WhereIsValidFilterStatement() { return false; }
  virtual void BindWhere(TnxSqlContext* aContext) {}
  virtual TnxSqlTriStateBool EvaluateWhere(TnxSqlContext* Context) { return tsbFalse; }
  virtual TVariant EvaluateFirst(TnxSqlContext* Context) { return TVariant::Null(); }
  virtual TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                               std::int32_t& RecordsRead, std::int32_t& RowsAffected);
  virtual bool IsDDLStatement() { return false; }
  virtual bool NeedsUnbinding() { return false; }
  virtual bool RefersTo(const std::string& aTableName);
  virtual bool RefersTo2(const std::string& aTableName, const std::string& aColumnName);
  virtual bool RefersToContextVars(TnxSqlContext* Context) { return false; }
  virtual bool Simplify(TnxSqlContext* Context);
  virtual void Unbind();
  // Database writes pass on to every nested root node.
  virtual void SetDatabase(TnxSqlDatabaseProxy* aValue);

  std::int32_t Parameters() { return FetchParameters(); }
  TnxSqlBlock* ParentBlock();
  TVariant* GetParmPtr(std::int32_t Index);
  TnxLocaleDescriptor* GetParameterLocale(std::int32_t Index);
  TnxFieldType GetParameterFieldType(std::int32_t Index);
  void IncParmCount();
  // Gives every field reference of the tree without a table name this one.
  void QualifyColumns(const std::string& aTableName);
  // Walking up: the database proxy of the first block of an SQL statement that has one.
  TnxSqlDatabaseProxy* BindingDatabase();

  bool UseIndexes() const { return FUseIndexes; }
  void SetUseIndexes(bool v);
  bool AllowSimplification() const { return FAllowSimplification; }
  void SetAllowSimplification(bool v) { FAllowSimplification = v; }
  bool CopyBlobs() const { return FCopyBlobs; }
  void SetCopyBlobs(bool v);
  TnxSqlDatabaseProxy* Database() const { return FDatabase; }
  const std::vector<TnxSqlRootNode*>& Roots() const { return FRoots; }

  bool IsCreate = false;
  bool IsAlter = false;

protected:
  bool FUseIndexes = true;
  bool FAllowSimplification = true;
  bool FCopyBlobs = false;
  TnxSqlBlock* FParentBlock = nullptr;
  bool FParentBlockKnown = false;
  std::vector<TnxSqlRootNode*> FRoots;
  friend class TnxSqlNode;
  TnxSqlDatabaseProxy* FDatabase = nullptr;
};

// ---- Node list ----------------------------------------------------------------------------------------

class TnxSqlNodeList : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlNodeList, TnxSqlNode)
public:
  explicit TnxSqlNodeList(TnxSqlNode* AOwner);
  ~TnxSqlNodeList() override;
  virtual TnxSqlNode* Add(TnxSqlNode* Item);
  void Insert(std::int32_t Index, TnxSqlNode* Item);
  std::int32_t IndexOf(TnxSqlNode* Item) const;
  TnxSqlNode* GetItem(std::int32_t Index) const { return FList[static_cast<std::size_t>(Index)]; }
  std::int32_t Count() const { return static_cast<std::int32_t>(FList.size()); }
  void Clear();
  bool OwnsItems() const { return FOwnsItems; }
  void SetOwnsItems(bool v) { FOwnsItems = v; }
  TnxSqlNode* ListOwner() const { return FListOwner; }

  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  static bool Identical(TnxSqlNodeList* List1, TnxSqlNodeList* List2);
  std::string ToString() override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;

private:
  std::vector<TnxSqlNode*> FList;
  TnxSqlNode* FListOwner;
  bool FOwnsItems = true;
};

// ---- Columns ------------------------------------------------------------------------------------------

// One column of a statement's column list: a name (or its token) and the node that describes it.
class TnxColumn {
public:
  TnxColumn(const std::string& aName, TnxSqlNode* aInfo) : FName(aName), FInfo(aInfo) {}
  std::string Name() const { return FName; }
  std::string Location() const { return FLocation; }
  bool HasLocation() const { return !FLocation.empty(); }
  TnxSqlNode* Info() const { return FInfo; }
  bool Hidden() const { return FHidden; }

  std::string FName;
  std::string FLocation;
  TnxSqlNode* FInfo;
  bool FHidden = false;
};

class TnxColumnList {
public:
  TnxColumnList() = default;
  ~TnxColumnList() { Clear(); }
  TnxColumnList(const TnxColumnList&) = delete;
  TnxColumnList& operator=(const TnxColumnList&) = delete;
  void AddColumn(const std::string& aName, TnxSqlNode* aInfo);
  // A hidden column owns its information node.
  void AddColumn(const std::string& aName, TnxSqlNode* aInfo, bool Hidden);
  void Clear();
  std::int32_t IndexOf(const std::string& Search) const;
  bool Exists(const std::string& Search) const { return IndexOf(Search) >= 0; }
  TnxColumn* GetColumn(std::int32_t Index) const { return FColumns[static_cast<std::size_t>(Index)].get(); }
  std::int32_t Count() const { return static_cast<std::int32_t>(FColumns.size()); }

private:
  std::vector<std::unique_ptr<TnxColumn>> FColumns;
};

// The base of statements that produce columns.
class TnxSqlColumnListOwner : public TnxSqlRootNode {
  KORVI_NX_CLASS(TnxSqlColumnListOwner, TnxSqlRootNode)
public:
  explicit TnxSqlColumnListOwner(TnxSqlNode* AParent) : TnxSqlRootNode(AParent) {}
  TnxColumnList& Columns() { return FColumnList; }
  TnxSqlTableProxy* T() const { return FT; }
  void SetT(TnxSqlTableProxy* v) { FT = v; }

protected:
  TnxSqlTableProxy* FT = nullptr;
  TnxColumnList FColumnList;
};

class TnxSqlColumnDefiner : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlColumnDefiner, TnxSqlNode)
public:
  using TnxSqlNode::TnxSqlNode;
  virtual void AddColumnDef(TnxSqlColumnListOwner* Target) = 0;
};

// A column named in an INSERT column list.
class TnxSqlInsertItem : public TnxSqlColumnDefiner {
  KORVI_NX_CLASS(TnxSqlInsertItem, TnxSqlColumnDefiner)
public:
  using TnxSqlColumnDefiner::TnxSqlColumnDefiner;
  void AddColumnDef(TnxSqlColumnListOwner* Target) override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override { return nxSqlQuotedName(FColumnNameStr); }
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override {
    Callback(this, UserData);
  }
  void SaveToStream(TnxSqlPSMWriter& Stream) override { Stream.WriteLString(FColumnNameStr); }
  void LoadFromStream(TnxSqlPSMReader& Stream) override { FColumnNameStr = Stream.ReadLString(); }
  const std::string& ColumnNameStr() const { return FColumnNameStr; }
  void SetColumnNameStr(const std::string& v) { FColumnNameStr = v; }

private:
  std::string FColumnNameStr;
};

// A column name (ALTER TABLE, index and key lists).
class TnxSqlColumn : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlColumn, TnxSqlNode)
public:
  using TnxSqlNode::TnxSqlNode;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override {
    Callback(this, UserData);
  }
  void SaveToStream(TnxSqlPSMWriter& Stream) override { Stream.WriteLString(FColumnName); }
  void LoadFromStream(TnxSqlPSMReader& Stream) override { FColumnName = Stream.ReadLString(); }
  const std::string& ColumnName() const { return FColumnName; }
  void SetColumnName(const std::string& v) { FColumnName = v; }

private:
  std::string FColumnName;
};

// A table-qualified column name.
class TnxSqlBaseColumn : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlBaseColumn, TnxSqlNode)
public:
  using TnxSqlNode::TnxSqlNode;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override {
    return FTableName.empty() ? nxSqlQuotedName(FFieldName) : nxSqlQuotedName(FTableName) + "." + nxSqlQuotedName(FFieldName);
  }
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override {
    Callback(this, UserData);
  }
  void SaveToStream(TnxSqlPSMWriter& Stream) override {
    Stream.WriteLString(FTableName);
    Stream.WriteLString(FFieldName);
  }
  void LoadFromStream(TnxSqlPSMReader& Stream) override {
    FTableName = Stream.ReadLString();
    FFieldName = Stream.ReadLString();
  }
  std::string FTableName;
  std::string FFieldName;
};

// ---- Free routines ------------------------------------------------------------------------------------

TnxSqlTriStateBool nxSqlBoolStateOf(const TVariant& V);
void nxSqlBoolStateToVariant(TnxSqlTriStateBool S, TVariant& V);
std::string nxSqlMakeIdentifier(const std::string& S);
std::string nxSqlFieldTypeText(TnxFieldType aType, std::int32_t aDecimals, std::int32_t aSize);
std::int32_t nxCharPos(char C, const std::string& S);
void nxSplitAtChar(char C, const std::string& S, std::string& Left, std::string& Right);
std::string nxSqlUnquote(const std::string& S);
bool nxSqlNeedsQuoting(const std::string& S);
// A name as a printed statement writes it: in double quotes when it needs them or is a reserved word.
std::string nxSqlQuotedName(const std::string& S);
void nxSqlCheckGlobalTempTableName(const std::string& aName);
void nxSqlCheckLocalTempTableName(const std::string& aName);

// The node as a T, or nullptr: asked of the class record, which answers in a few steps up the
// chain where a failing dynamic_cast searches the whole hierarchy. T must declare its own class
// record (KORVI_NX_CLASS) and be reached from the node without a virtual base.
template <class T>
T* nxSqlNodeAs(TnxSqlNode* aNode) {
  T* r = aNode && aNode->ClassType().InheritsFrom(T::StaticClass()) ? static_cast<T*>(aNode) : nullptr;
  assert(r == dynamic_cast<T*>(aNode));
  return r;
}

}  // namespace korvi
