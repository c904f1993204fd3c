// Binding and running INSERT, UPDATE and DELETE on the table cursors: every statement changes its
// target inside a transaction of its own, nested in any that runs, and either completes for all
// rows or leaves the table as it was.

#include "engine/sqlstmt/nxsqlDML.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdDefaultValueDescriptors.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/sqleval/nxsqlRecordInts.h"
#include "engine/sqleval/nxsqlTableExp.h"
#include "engine/sqlrun/nxsqlFieldRef.h"
#include "engine/sqlrun/nxsqlFunctions.h"

#include "engine/sqlstmt/nxsqlPSMRoutines.h"

#include "engine/server/nxsrServerTableCursor.h"

#include "engine/storage/nxsrIndexEngineBase.h"
#include "engine/storage/nxsrTypes.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

constexpr TnxErrorCode DMLColumnMismatchCode = 9985;

bool DMLIsNumeric(TnxFieldType t) {
  return (t >= nxtByte && t <= nxtCurrency) || t == nxtRecRev || t == nxtBCD || t == nxtFmtBCD;
}
bool DMLIsBinary(TnxFieldType t) { return t == nxtBlob || t == nxtBlobGraphic || t == nxtByteArray; }
bool DMLIsCharacter(TnxFieldType t) {
  return t == nxtChar || t == nxtWideChar || t == nxtBlobMemo || t == nxtShortString || t == nxtNullString ||
         t == nxtWideString || t == nxtBlobWideMemo;
}

// The assignment rules: strict ones (the same family of types) and lenient ones (any value that
// converts, except binary and memo values into columns that cannot hold them).
bool DMLAssignable(TnxFieldType aTarget, TnxFieldType aValue, bool aParameter, bool aNonStrict) {
  if (aNonStrict) {
    if (DMLIsBinary(aValue))
      return aTarget == nxtChar || aTarget == nxtWideChar || (aTarget >= nxtBlob && aTarget <= nxtWideString);
    if (aValue == nxtBlobMemo || aValue == nxtBlobWideMemo) return DMLIsCharacter(aTarget);
    return true;
  }
  if (aTarget == aValue) return true;
  if (DMLIsNumeric(aTarget)) return DMLIsNumeric(aValue);
  if (DMLIsBinary(aTarget)) return DMLIsBinary(aValue);
  if (DMLIsCharacter(aTarget)) return DMLIsCharacter(aValue);
  if (aParameter) {
    if ((aTarget == nxtDate || aTarget == nxtTime || aTarget == nxtDateTime) && aValue == nxtDateTime) return true;
    if (aTarget == nxtGuid && DMLIsCharacter(aValue)) return true;
  }
  return false;
}

std::string DMLTypeName(TnxFieldType aType, std::int32_t aDecimals, std::int32_t aSize) {
  return nxSqlTrimControl(nxSqlFieldTypeText(aType, aDecimals, aSize));
}

// Refuses a value (an expression or a lone literal) a column cannot take; aParameter says whether
// it is a statement parameter, whose value is not null here.
void DMLCheckValueType(TnxSqlContext* Context, TnxSqlNode* aValue, bool aParameter, TnxSqlFieldProxy* aField,
                       bool aNonStrict) {
  TnxFieldType valueType = aValue->GetType(Context);
  if (DMLAssignable(aField->GetType(), valueType, aParameter, aNonStrict)) return;
  throw EnxInternalSQLException(
      Format("Type mismatch: The source value type (%s) and the target site type (column: %s, [%s]) are not "
             "assignment compatible",
             DMLTypeName(valueType, aValue->GetDecimals(Context), aValue->GetSize(Context)), aField->Name(),
             DMLTypeName(aField->GetType(), aField->GetDecimals(), aField->GetSize())));
}

// Refuses an expression a column cannot take; a parameter whose value is null is always taken.
// aValue is no NULL literal (the callers have looked already).
void DMLCheckNonNullAssignment(TnxSqlContext* Context, TnxSqlSimpleExpression* aValue, TnxSqlFieldProxy* aField,
                               bool aNonStrict) {
  bool parameter = aValue->IsParameter();
  if (parameter && aValue->IsNull(Context)) return;
  DMLCheckValueType(Context, aValue, parameter, aField, aNonStrict);
}

void DMLCheckAssignment(TnxSqlContext* Context, TnxSqlSimpleExpression* aValue, TnxSqlFieldProxy* aField,
                        bool aNonStrict) {
  if (!aValue || aValue->IsNullLiteral()) return;
  DMLCheckNonNullAssignment(Context, aValue, aField, aNonStrict);
}

TnxSqlDatabaseProxy* DMLDatabase(TnxSqlRootNode* aNode, TnxSqlContext* Context) {
  if (aNode->Database()) return aNode->Database();
  if (TnxSqlDatabaseProxy* db = aNode->BindingDatabase()) return db;
  if (Context && Context->DatabaseProxy()) return Context->DatabaseProxy();
  throw EnxInternalSQLException("No database for the statement");
}

// Ends the statement's transaction: commits on success, rolls back on a failure code or an
// exception (which passes on).
struct TDMLTransaction {
  TnxSqlDatabaseProxy* Db;
  bool Open = true;
  void Finish(TnxErrorCode aResult, std::int32_t& RowsAffected) {
    Open = false;
    if (aResult != 0) {
      Db->AbortTransaction();
      RowsAffected = 0;
    } else {
      Db->Commit();
    }
  }
  ~TDMLTransaction() {
    if (Open) {
      try {
        Db->AbortTransaction();
      } catch (...) {
        // The statement's own failure is the one reported.
      }
    }
  }
};

// Marks a statement in use for the life of the guard.
struct TDMLUse {
  explicit TDMLUse(TnxSqlLockNode* aNode) : Node(aNode) { Node->snBeginUse(); }
  ~TDMLUse() { Node->snEndUse(); }
  TnxSqlLockNode* Node;
};

// A run of changes through one table (TnxSqlTableProxy::ChangeRun) for the life of the guard, or
// until End, which the statement calls before it commits or rolls back.
struct TDMLChangeRun {
  TDMLChangeRun(TnxSqlTableProxy* aTable, bool aOn) : Table(aOn ? aTable : nullptr) {
    if (Table) Table->ChangeRun(true);
  }
  ~TDMLChangeRun() { End(); }
  void End() {
    if (Table) Table->ChangeRun(false);
    Table = nullptr;
  }
  TnxSqlTableProxy* Table;
};

// Whether the rows of a query can go into the table aTarget while the query reads them: it reads
// named tables only, none of them of the target's name, and has no sub-query, view or stored
// function that could read the target (a row inserted would otherwise be read again). A join
// reads only its two sides, and each side is looked at as a table of its own.
bool DMLQueryStandsApart(TnxSqlSELECT* aSelect, const std::string& aTarget) {
  bool apart = true;
  aSelect->Traverse(
      [&](TnxSqlNode* n, void*) {
        if (n == aSelect || !apart) return;
        if (auto* ref = dynamic_cast<TnxSqlTableRef*>(n)) {
          const bool join = ref->JoinTableExp() && !ref->TableExp() && !ref->IsFunctionItem();
          if (!join && (ref->IsFunctionItem() || !ref->IsNamedTable() ||
                        nxSqlSameText(nxSqlUnquote(ref->FTableNameStr), aTarget)))
            apart = false;
        } else if (dynamic_cast<TnxSqlJoinTableExp*>(n)) {
          // Its sides and its condition follow in the traversal.
        } else if (dynamic_cast<TnxSqlSELECT*>(n) || dynamic_cast<TnxSqlTableExp*>(n)) {
          apart = false;
        } else if (auto* f = dynamic_cast<TnxSqlFieldRef*>(n)) {
          // A column (an unqualified name not yet resolved could still name a stored function),
          // a variable or a built-in function.
          if (TnxSqlAbstractFunc* fn = f->FunctionRef())
            apart = dynamic_cast<TnxSqlBuiltinFunc*>(fn) != nullptr;
          else
            apart = f->IsLocal() || f->TypeKnown() || !f->TableNameStr().empty();
        }
      },
      nullptr, true);
  return apart;
}

// Whether a source column's stored bytes are what the target column would store for its value:
// the same integer, logical or binary floating type, size and length, neither calculated. A float
// read as a value is widened to a double and narrowed back exactly, and a double passes as it is.
bool DMLSameStoredNumber(TnxSqlFieldProxy* aSource, TnxSqlFieldProxy* aTarget) {
  const TnxFieldType t = aSource->GetRealType();
  const bool number = t == nxtBoolean || t == nxtByte || t == nxtWord16 || t == nxtWord32 || t == nxtInt8 ||
                      t == nxtInt16 || t == nxtInt32 || t == nxtInt64 || t == nxtSingle || t == nxtDouble;
  return number && aSource->GetType() == t && aTarget->GetType() == t && aTarget->GetRealType() == t &&
         aSource->FieldBufferLength() == aTarget->FieldBufferLength() &&
         aSource->GetDecimals() == aTarget->GetDecimals() && aSource->GetSize() == aTarget->GetSize() &&
         !aSource->CalculatedField() && !aTarget->CalculatedField() && aTarget->OwnerTable()->FieldsDescriptor();
}

// Writes an integer the column holds (nxSqlRecordIntFits) into the field's bytes in the record,
// and marks the field not null: what setting the value stores, without a value made of it. The
// column is an integer column of its own type, laid out by its table's fields descriptor.
void DMLStoreInteger(TnxSqlFieldProxy* aField, std::int64_t aValue) {
  nxSqlStoreRecordInt(aField->GetType(), aValue, aField->GetFieldBuffer());
  TnxSqlTableProxy* owner = aField->OwnerTable();
  owner->FieldsDescriptor()->SetRecordFieldNull(aField->Index(), owner->RecordBuffer(), false);
}

// Writes a text into a narrow text column's bytes in the record, and marks the field not null, when
// the text is ASCII, fits the column and ends in no blank: the bytes are then the text itself in
// the column's code page (which keeps ASCII as it is), and setting the value would store exactly
// these, without making a value of the literal and converting it twice. False, with nothing
// written, for any other text: it goes the general way.
bool DMLStoreAsciiText(TnxSqlFieldProxy* aField, const std::string& aText) {
  const std::int32_t length = aField->FieldBufferLength();
  if (static_cast<std::int64_t>(aText.size()) > length - 1 || (!aText.empty() && aText.back() == ' ')) return false;
  for (const char c : aText)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  std::uint8_t* b = aField->GetFieldBuffer();
  std::memcpy(b, aText.data(), aText.size());
  std::memset(b + aText.size(), 0, static_cast<std::size_t>(length) - aText.size());
  TnxSqlTableProxy* owner = aField->OwnerTable();
  owner->FieldsDescriptor()->SetRecordFieldNull(aField->Index(), owner->RecordBuffer(), false);
  return true;
}

// Whether the records of an INSERT can go to the table's cursor in batches and come out as they
// would one by one through PostNoDefaults: a table cursor of this engine (the batch is sent with
// the single insert's options, so defaults are not set again over a NULL the query gave), over a
// table whose BLOB columns (if any) are none of aTargets and have no default: they stay null in
// every record, and the cursor reads no BLOB of the batch for them. An automatic number is drawn by the cursor for each record of a
// batch as for a single one, in the same order, and given back for a refused record; the last
// one drawn is noted after the batch (TDMLInsertBatch), as each single insert notes it. Nothing
// of the statement reads the numbers back from the rows in between: a statement with triggers
// does not batch.
bool DMLBatchable(TnxSqlTableProxy* aTable, const std::vector<TnxSqlFieldProxy*>& aTargets) {
  auto* c = dynamic_cast<TnxServerTableCursor*>(aTable->Cursor());
  TnxFieldsDescriptor* fields = c ? c->FieldsDescriptor() : nullptr;
  TnxFieldsDescriptor* own = aTable->FieldsDescriptor();
  if (!fields || !own || fields->RecordLength() != aTable->RecordLen() || own->FieldCount() != fields->FieldCount())
    return false;
  for (std::int32_t i = 0; i < fields->FieldCount(); ++i) {
    if (!nxIsBlobFieldType(fields->FieldDescriptor(i)->FieldType())) continue;
    if (!nxIsBlobFieldType(own->FieldDescriptor(i)->FieldType()) || own->FieldDescriptor(i)->DefaultValue() ||
        fields->FieldDescriptor(i)->DefaultValue())
      return false;
    for (TnxSqlFieldProxy* f : aTargets)
      if (f->Index() == i) return false;
  }
  return true;
}

// Whether the table draws automatic numbers for its records.
bool DMLDrawsNumbers(TnxSqlTableProxy* aTable) {
  TnxFieldsDescriptor* fields = aTable->FieldsDescriptor();
  for (std::int32_t i = 0; fields && i < fields->FieldCount(); ++i)
    if (fields->FieldDescriptor(i)->FieldType() == nxtAutoInc) return true;
  return false;
}

// Whether the record a row of an INSERT starts from (Insert, then SetDefaults) is the same for
// every row once the row's columns (aTargets) are written: each column of the table with a default
// either takes a value from the row or has a constant default; the current date, user or a new GUID
// would differ from row to row.
bool DMLSameStartForEveryRow(TnxSqlTableProxy* aTable, const std::vector<TnxSqlFieldProxy*>& aTargets) {
  TnxFieldsDescriptor* fields = aTable->FieldsDescriptor();
  if (!fields) return false;
  std::vector<char> given(static_cast<std::size_t>(fields->FieldCount()), 0);
  for (TnxSqlFieldProxy* f : aTargets)
    if (f->Index() >= 0 && f->Index() < fields->FieldCount()) given[static_cast<std::size_t>(f->Index())] = 1;
  for (std::int32_t i = 0; i < fields->FieldCount(); ++i) {
    TnxBaseDefaultValueDescriptor* d = fields->FieldDescriptor(i)->DefaultValue();
    if (d && !given[static_cast<std::size_t>(i)] && !dynamic_cast<TnxConstDefaultValueDescriptor*>(d) &&
        !dynamic_cast<TnxEmptyDefaultValueDescriptor*>(d))
      return false;
  }
  return true;
}

// Records of an INSERT sent to the table's cursor a batch at a time: the cursor takes its locks,
// checks and run of changes once for the batch, where a record alone takes them for itself. A
// refused record ends the batch with its code, as it would have ended the statement.
class TDMLInsertBatch {
public:
  // aNumbered: the table whose automatic numbers the batch draws, noted as the last drawn after
  // each batch; nil for a table without them.
  TDMLInsertBatch(TnxSqlAbstractCursor* aCursor, std::int32_t aRecordLen, TnxSqlTableProxy* aNumbered = nullptr)
      : FCursor(aCursor), FOwn(dynamic_cast<TnxServerTableCursor*>(aCursor)), FNumbered(aNumbered),
        FRecordLen(aRecordLen), FStream(aRecordLen * kRecords + 2056) {
    // The stream holds a whole batch from the start (zeroed, so the header's count is 0): records
    // are laid into its memory in place, without a write call or a growth check per record. The
    // cursor reads the count and that many records; the room beyond is not part of the batch.
    FStream.SetSize(8 + static_cast<std::int64_t>(kRecords) * (4 + aRecordLen));
    for (int i = 0; i < 4; ++i) FLength[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(FRecordLen) >> (8 * i));
  }
  // Adds a record; sends the batch when it is full.
  TnxErrorCode Add(const std::uint8_t* aRecord) {
    Append(aRecord);
    return Added();
  }
  // A new record of the batch made of aImage, for the caller to write its columns into; it counts
  // once Added is called.
  std::uint8_t* Append(const std::uint8_t* aImage) {
    std::uint8_t* at = FStream.Memory() + FEnd;
    std::memcpy(at, FLength, 4);
    std::memcpy(at + 4, aImage, static_cast<std::size_t>(FRecordLen));
    return at + 4;
  }
  TnxErrorCode Added() {
    FEnd += 4 + FRecordLen;
    return ++FCount >= kRecords ? Send() : 0;
  }
  // Where the next records go when the caller lays them in itself: the first one's bytes, each
  // Stride() apart and after its length field (which the caller writes with WriteLength); room for
  // Free() of them. They count once AddedRun is called.
  std::uint8_t* Next() { return FStream.Memory() + FEnd + 4; }
  std::int32_t Free() const { return kRecords - FCount; }
  std::size_t Stride() const { return 4 + static_cast<std::size_t>(FRecordLen); }
  void WriteLength(std::uint8_t* aRecord) const { std::memcpy(aRecord - 4, FLength, 4); }
  TnxErrorCode AddedRun(std::int32_t aCount) {
    FEnd += static_cast<std::int64_t>(aCount) * (4 + FRecordLen);
    FCount += aCount;
    return FCount >= kRecords ? Send() : 0;
  }
  // One BLOB of a record added with AddWithBlobs: the field and its stored bytes (not empty).
  struct TBlob {
    std::int32_t Field;
    const std::uint8_t* Bytes;
    std::uint32_t Size;
  };
  // Adds a record with the contents of its BLOB fields after it, as the cursor reads them: each
  // such field holds the place in the stream of its contents' length, and the cursor stores them
  // as new BLOBs of the target. The record's other BLOB fields are null. The batch is sent when
  // it is full or holds kBlobBytes of contents.
  TnxErrorCode AddWithBlobs(const std::uint8_t* aRecord, TnxFieldsDescriptor* aFields, const std::vector<TBlob>& aBlobs) {
    std::int64_t extra = 0;
    for (const TBlob& b : aBlobs) extra += 4 + static_cast<std::int64_t>(b.Size);
    const std::int64_t need = FEnd + 4 + FRecordLen + extra;
    if (need > FStream.Size()) FStream.SetSize(std::max(need, FStream.Size() + FStream.Size() / 2));
    std::uint8_t* at = FStream.Memory() + FEnd;
    const auto length = static_cast<std::uint32_t>(FRecordLen + extra);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(length >> (8 * i));
    std::memcpy(at + 4, aRecord, static_cast<std::size_t>(FRecordLen));
    std::int64_t place = FEnd + 4 + FRecordLen;
    for (const TBlob& b : aBlobs) {
      std::uint8_t* to = FStream.Memory() + place;
      for (int i = 0; i < 4; ++i) to[i] = static_cast<std::uint8_t>(b.Size >> (8 * i));
      std::memcpy(to + 4, b.Bytes, b.Size);
      aFields->SetRecordField(b.Field, at + 4, &place);
      aFields->SetRecordFieldNull(b.Field, at + 4, false);
      place += 4 + static_cast<std::int64_t>(b.Size);
    }
    FEnd = place;
    FBlobBytes += extra;
    return ++FCount >= kRecords || FBlobBytes >= kBlobBytes ? Send() : 0;
  }
  TnxErrorCode Send() {
    if (FCount == 0) return 0;
    std::uint8_t* mem = FStream.Memory();
    for (int i = 0; i < 4; ++i) mem[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(FCount) >> (8 * i));
    FStream.SetPosition(0);
    // The records go in with the options a single insert of the statement takes (PostNoDefaults):
    // the defaults were set as each row was made, and are not set again over a NULL it holds.
    struct TOptions {
      TnxServerTableCursor* Cursor;
      TnxInsertOptions Kept;
      ~TOptions() {
        if (Cursor) Cursor->stcSetInsertOptions(Kept);
      }
    } options{FOwn, FOwn ? FOwn->InsertOptions() : TnxInsertOptions()};
    if (FOwn) FOwn->stcSetInsertOptions(ioSetAutoInc | ioValidate);
    // The counter moves only by the numbers drawn (a refused record's is given back): where it
    // moved, the last record drawing one took the number it stands at, refused or not after it.
    const std::uint32_t before = FNumbered ? FCursor->sbcAutoIncGet() : 0;
    const TnxErrorCode r = FCursor->sbcRecordInsertBatch(FStream);
    if (FNumbered) {
      const std::uint32_t after = FCursor->sbcAutoIncGet();
      if (after != before) FNumbered->NoteLastAutoInc(after);
    }
    // What lies beyond the count is left over from the batch before and is not sent again.
    FCount = 0;
    FEnd = 8;
    FBlobBytes = 0;
    return r;
  }

  // The BLOB contents a batch gathers before it is sent; a record whose BLOBs hold more than
  // kAloneBytes goes in alone (the stream's lengths are 32-bit, and a batch is held in memory).
  static constexpr std::int64_t kBlobBytes = 8 << 20;
  static constexpr std::int64_t kAloneBytes = 4 << 20;

private:
  static constexpr std::int32_t kRecords = 512;
  TnxSqlAbstractCursor* FCursor;
  TnxServerTableCursor* FOwn;
  TnxSqlTableProxy* FNumbered;
  std::int32_t FRecordLen;
  TnxMemoryStream FStream;
  std::uint8_t FLength[4] = {};
  std::int64_t FEnd = 8;
  std::int32_t FCount = 0;
  std::int64_t FBlobBytes = 0;
};

// One column copied by its stored bytes from a source record to a target record: a null source
// makes the target null (zero bytes, as SetFieldToNull leaves them), any other value is copied as
// stored and clears the target's null flag.
struct TDMLColumnCopy {
  std::int32_t From = 0, To = 0, Length = 0, FromNullByte = 0, ToNullByte = 0;
  std::uint8_t FromNullMask = 0, ToNullMask = 0;
  // The copy of aFrom's bytes into aTo's, each in the record layout of its own fields.
  static TDMLColumnCopy Between(TnxSqlFieldProxy* aFrom, TnxFieldsDescriptor* aFromFields, TnxSqlFieldProxy* aTo,
                                TnxFieldsDescriptor* aToFields) {
    TDMLColumnCopy c;
    c.From = aFrom->FieldBufferOffset();
    c.To = aTo->FieldBufferOffset();
    c.Length = aFrom->FieldBufferLength();
    c.FromNullByte = aFromFields->NullFlagByte(aFrom->Index());
    c.FromNullMask = TnxFieldsDescriptor::NullFlagMask(aFrom->Index());
    c.ToNullByte = aToFields->NullFlagByte(aTo->Index());
    c.ToNullMask = TnxFieldsDescriptor::NullFlagMask(aTo->Index());
    return c;
  }
  // Copies into a target record the statement goes on to post: a null source is set null through
  // aTarget (which clears the column as the field does), else the bytes go in with the flag off.
  void IntoPosted(const std::uint8_t* aFrom, std::uint8_t* aTo, TnxSqlFieldProxy* aTarget) const {
    if ((aFrom[FromNullByte] & FromNullMask) != 0) {
      aTarget->SetFieldToNull();
      return;
    }
    std::memcpy(aTo + To, aFrom + From, static_cast<std::size_t>(Length));
    aTo[ToNullByte] = static_cast<std::uint8_t>(aTo[ToNullByte] & ~ToNullMask);
  }
  void Apply(const std::uint8_t* aFrom, std::uint8_t* aTo) const {
    if ((aFrom[FromNullByte] & FromNullMask) != 0) {
      aTo[ToNullByte] = static_cast<std::uint8_t>(aTo[ToNullByte] | ToNullMask);
      std::memset(aTo + To, 0, static_cast<std::size_t>(Length));
      return;
    }
    // Integer columns are 1, 2, 4 or 8 bytes: copies of a known size need no call.
    switch (Length) {
      case 4: std::memcpy(aTo + To, aFrom + From, 4); break;
      case 8: std::memcpy(aTo + To, aFrom + From, 8); break;
      case 2: std::memcpy(aTo + To, aFrom + From, 2); break;
      case 1: aTo[To] = aFrom[From]; break;
      default: std::memcpy(aTo + To, aFrom + From, static_cast<std::size_t>(Length));
    }
    aTo[ToNullByte] = static_cast<std::uint8_t>(aTo[ToNullByte] & ~ToNullMask);
  }
};

// Copies the records of a stored table, read whole in the order they are stored, into the batch:
// each target column takes the stored bytes of its source column (aFrom[i] into aTo[i], the same
// integer form), a null source leaves it null as SetFieldToNull does, and the other columns keep
// aImage's. The rows added count into aRows; a batch the cursor refuses stops the copy with its code
// in aResult. False, with nothing read, when the table's cursor cannot read its records in runs.
bool DMLCopyStoredRecords(TnxSqlContext* Context, TnxSqlTableProxy* aSource, const std::vector<TnxSqlFieldProxy*>& aFrom,
                          const std::vector<TnxSqlFieldProxy*>& aTo, TDMLInsertBatch& aBatch,
                          const std::vector<std::uint8_t>& aImage, std::int32_t& aRows, TnxErrorCode& aResult) {
  using TCopy = TDMLColumnCopy;
  std::vector<TCopy> copies;
  for (std::size_t i = 0; i < aFrom.size(); ++i) {
    const TnxSqlFieldProxy::TRecordPlace* p = aFrom[i]->Place();
    TnxFieldsDescriptor* to = aTo[i]->OwnerTable()->FieldsDescriptor();
    if (!p || !to || p->Length != aTo[i]->FieldBufferLength()) return false;
    copies.push_back({p->Offset, aTo[i]->FieldBufferOffset(), p->Length, p->NullByte, to->NullFlagByte(aTo[i]->Index()),
                      p->NullMask, TnxFieldsDescriptor::NullFlagMask(aTo[i]->Index())});
  }
  // Where both tables lay out the same columns at the same places, each record is read straight
  // into its place in the batch and only made what the copy column by column would give: a null
  // column's bytes zero, the bytes outside the columns as an empty record has them.
  TnxFieldsDescriptor* sourceFields = aSource->FieldsDescriptor();
  TnxFieldsDescriptor* targetFields = aTo.empty() ? nullptr : aTo[0]->OwnerTable()->FieldsDescriptor();
  bool alike = sourceFields && targetFields && sourceFields->FieldCount() == targetFields->FieldCount() &&
               aFrom.size() == static_cast<std::size_t>(targetFields->FieldCount()) &&
               sourceFields->RecordLength() == targetFields->RecordLength() &&
               aSource->RecordLen() == targetFields->RecordLength() &&
               aTo[0]->OwnerTable()->RecordLen() == targetFields->RecordLength() &&
               sourceFields->LogRecLen() == targetFields->LogRecLen() &&
               sourceFields->LogicalRecordLength() == targetFields->LogicalRecordLength() &&
               aImage.size() == static_cast<std::size_t>(targetFields->RecordLength());
  for (std::size_t i = 0; alike && i < copies.size(); ++i)
    alike = aFrom[i]->Index() == static_cast<std::int32_t>(i) && aTo[i]->Index() == static_cast<std::int32_t>(i) &&
            copies[i].From == copies[i].To && copies[i].FromNullByte == copies[i].ToNullByte &&
            copies[i].FromNullMask == copies[i].ToNullMask;
  if (alike) {
    const std::size_t dataEnd = static_cast<std::size_t>(targetFields->LogRecLen());
    const std::size_t flags = static_cast<std::size_t>(targetFields->LogicalRecordLength());
    const std::size_t recLen = static_cast<std::size_t>(targetFields->RecordLength());
    // The null flags lie in whole words after the columns (and any padding before them).
    alike = flags >= dataEnd && (recLen - flags) % 4 == 0;
    const std::size_t words = alike ? (recLen - flags) / 4 : 0;
    // Per word of flags: the bits that belong to columns, and what the empty record holds in the
    // others; the empty record's bytes before the flags are zero.
    std::vector<std::uint32_t> columnBits(words, 0), emptyBits(words, 0);
    for (std::size_t i = 0; i < copies.size(); ++i) {
      const std::size_t at = static_cast<std::size_t>(copies[i].ToNullByte) - flags;
      columnBits[at / 4] |= static_cast<std::uint32_t>(copies[i].ToNullMask) << (8 * (at % 4));
    }
    // Every column is written, so only the bytes outside them keep the start record's: the
    // columns lie side by side from the record's start, padding and other flag bits after them.
    std::vector<std::pair<std::int32_t, std::int32_t>> spans;
    for (const TCopy& c : copies) spans.emplace_back(c.To, c.Length);
    std::sort(spans.begin(), spans.end());
    std::size_t end = 0;
    for (const auto& span : spans) {
      alike = alike && static_cast<std::size_t>(span.first) == end;
      end += static_cast<std::size_t>(span.second);
    }
    alike = alike && end == dataEnd;
    for (std::size_t b = dataEnd; alike && b < flags; ++b) alike = aImage[b] == 0;
    for (std::size_t w = 0; alike && w < words; ++w) {
      std::uint32_t v;
      std::memcpy(&v, aImage.data() + flags + 4 * w, 4);
      emptyBits[w] = v & ~columnBits[w];
    }
    if (alike) {
      std::vector<std::int64_t> refs(static_cast<std::size_t>(aBatch.Free()));
      std::int64_t after = 0;
      for (bool first = true;; first = false) {
        const std::int32_t room = aBatch.Free();
        std::uint8_t* at = aBatch.Next();
        if (refs.size() < static_cast<std::size_t>(room)) refs.resize(static_cast<std::size_t>(room));
        const std::int32_t n = aSource->ReadStoredRun(after, refs.data(), at, aBatch.Stride(), room);
        if (n < 0) {
          if (first) return false;
          throw EnxInternalSQLException("The table's records could no longer be read in runs");
        }
        Context->RecordsRead += n;
        nxCheckThreadTimeout();
        for (std::int32_t i = 0; i < n; ++i, at += aBatch.Stride()) {
          aBatch.WriteLength(at);
          if (dataEnd < flags) std::memset(at + dataEnd, 0, flags - dataEnd);
          for (std::size_t w = 0; w < words; ++w) {
            std::uint32_t v;
            std::memcpy(&v, at + flags + 4 * w, 4);
            if ((v & columnBits[w]) != 0)
              for (const TCopy& c : copies)
                if (static_cast<std::size_t>(c.ToNullByte) - flags - 4 * w < 4 && (at[c.ToNullByte] & c.ToNullMask) != 0)
                  std::memset(at + c.To, 0, static_cast<std::size_t>(c.Length));
            v = (v & columnBits[w]) | emptyBits[w];
            std::memcpy(at + flags + 4 * w, &v, 4);
          }
        }
        aRows += n;
        aResult = aBatch.AddedRun(n);
        if (aResult != 0 || n < room) return true;
        after = refs[static_cast<std::size_t>(n) - 1];
      }
    }
  }
  // Runs of at most 64 KiB, as the collection of DELETE and UPDATE reads them.
  const std::size_t length = static_cast<std::size_t>(std::max<std::int32_t>(aSource->RecordLen(), 1));
  const std::int32_t most = static_cast<std::int32_t>(std::clamp<std::size_t>(65536 / length, 1, 1024));
  return aSource->ForEachStoredRun(most, [&](const std::int64_t*, const std::uint8_t* aRecords, std::int32_t n) {
    Context->RecordsRead += n;
    nxCheckThreadTimeout();
    const std::uint8_t* from = aRecords;
    for (std::int32_t i = 0; i < n; ++i, from += length) {
      std::uint8_t* to = aBatch.Append(aImage.data());
      for (const TCopy& c : copies) c.Apply(from, to);
      ++aRows;
      aResult = aBatch.Added();
      if (aResult != 0) return false;
    }
    return true;
  });
}

// The stored bytes of BLOB aBlob of aField's table appended to aInto, read as the field's own
// value reading reads them; aLength 0 for an empty BLOB.
void DMLReadBlobBytes(TnxSqlFieldProxy* aField, std::int64_t aBlob, TnxMemoryStream& aInto, std::uint32_t& aLength) {
  aLength = 0;
  TnxSqlTableProxy* owner = aField->OwnerTable();
  TnxSqlAbstractCursor* cursor = owner ? owner->MadeCursor() : nullptr;
  if (!cursor) throw EnxInternalSQLException("The BLOB's table has no cursor");
  TnxErrorCode r = cursor->sbcBlobGetLength(aField->Index(), aBlob, aLength, owner->IsOld());
  if (r != 0) throw EnxSqlFieldProxyException(r, nxOriginalMessageMarker());
  if (aLength == 0) return;
  const std::int64_t before = aInto.Size();
  aInto.SetPosition(before);
  r = cursor->sbcBlobRead(aField->Index(), aBlob, 0, aLength, aInto, owner->IsOld());
  if (r != 0) throw EnxSqlFieldProxyException(r, nxOriginalMessageMarker());
  if (aInto.Size() - before != static_cast<std::int64_t>(aLength))
    throw EnxInternalSQLException("The BLOB was not read whole");
}

// An INSERT of a query whose result has BLOB columns, each of them a stored BLOB column of the
// query's table (TnxSqlSELECT::StreamRecordsCarryingBlobs): the rows are made straight and go to the
// cursor in batches with their BLOBs' bytes beside them, from which the cursor makes new BLOBs of
// the target. A BLOB is never shared by the source's record and the copy, as the value path keeps
// them apart. A null or empty BLOB gives a null column, as the value path gives. A query that
// does not read the target (aTargetName) has its rows go in as they are read; else all rows are
// made first (with their BLOBs' numbers: nothing of the statement changes a BLOB of the source).
// False, with nothing read or written, where the query, its columns or the target do not allow
// it; the statement then takes the value path.
bool DMLInsertCarryingBlobs(TnxSqlContext* Context, TnxSqlSELECT* aSelect, TnxSqlTableProxy* aSource,
                            TnxSqlTableProxy* aTable, const std::vector<TnxSqlFieldProxy*>& aTargets,
                            const std::string& aTargetName, std::int32_t& RowsAffected, TnxErrorCode& aResult) {
  std::vector<TnxSqlFieldProxy*> visible;
  bool anyBlob = false;
  for (std::int32_t i = 0; i < aSource->FieldCount(); ++i) {
    TnxSqlFieldProxy* f = aSource->FieldNC(i);
    const TnxFieldType t = f->GetType();
    if (t == nxtAutoInc || t == nxtRecRev) return false;
    if (f->IsHidden()) {
      if (f->IsBlob()) return false;
      continue;
    }
    visible.push_back(f);
    anyBlob = anyBlob || f->IsBlob();
  }
  TnxFieldsDescriptor* sourceFields = aSource->FieldsDescriptor();
  TnxFieldsDescriptor* targetFields = aTable->FieldsDescriptor();
  auto* cursor = dynamic_cast<TnxServerTableCursor*>(aTable->Cursor());
  TnxFieldsDescriptor* cursorFields = cursor ? cursor->FieldsDescriptor() : nullptr;
  if (!anyBlob || visible.size() != aTargets.size() || !sourceFields || !targetFields || !cursorFields ||
      cursorFields->RecordLength() != aTable->RecordLen() || targetFields->RecordLength() != aTable->RecordLen() ||
      !DMLSameStartForEveryRow(aTable, aTargets))
    return false;
  // Which target column each BLOB goes to; a BLOB column of the target that no BLOB comes to must
  // stay null through Insert and SetDefaults (no default would write a BLOB of its own).
  std::vector<char> carriedTo(static_cast<std::size_t>(targetFields->FieldCount()), 0);
  std::vector<std::size_t> carried;
  std::vector<char> same(visible.size(), 0);
  for (std::size_t i = 0; i < visible.size(); ++i) {
    TnxSqlFieldProxy* to = aTargets[i];
    if (to->Index() < 0 || to->Index() >= targetFields->FieldCount()) return false;
    if (visible[i]->IsBlob() != to->IsBlob()) return false;
    if (visible[i]->IsBlob()) {
      if (!nxSqlSameBlobForm(visible[i], to) || carriedTo[static_cast<std::size_t>(to->Index())]) return false;
      carriedTo[static_cast<std::size_t>(to->Index())] = 1;
      carried.push_back(i);
      continue;
    }
    same[i] = DMLSameStoredNumber(visible[i], to);
  }
  for (std::int32_t i = 0; i < targetFields->FieldCount(); ++i)
    if (nxIsBlobFieldType(targetFields->FieldDescriptor(i)->FieldType()) &&
        targetFields->FieldDescriptor(i)->DefaultValue())
      return false;
  for (std::int32_t i = 0; i < cursorFields->FieldCount(); ++i)
    if (nxIsBlobFieldType(cursorFields->FieldDescriptor(i)->FieldType()) &&
        (i >= targetFields->FieldCount() || !nxIsBlobFieldType(targetFields->FieldDescriptor(i)->FieldType())))
      return false;
  std::vector<TDMLColumnCopy> copies(visible.size());
  for (std::size_t i = 0; i < visible.size(); ++i)
    if (same[i]) copies[i] = TDMLColumnCopy::Between(visible[i], sourceFields, aTargets[i], targetFields);
  const bool streaming = DMLQueryStandsApart(aSelect, aTargetName);
  TDMLInsertBatch batch(aTable->Cursor(), aTable->RecordLen(), DMLDrawsNumbers(aTable) ? aTable : nullptr);
  // The BLOB numbers of a row, one per carried column (0: none), and their bytes once read.
  std::vector<std::int64_t> numbers(carried.size(), 0);
  std::vector<TnxMemoryStream> bytes(carried.size());
  std::vector<TDMLInsertBatch::TBlob> blobs;
  std::vector<TnxSqlFieldProxy*> sources;
  bool first = true;
  const std::size_t recLen = static_cast<std::size_t>(aSource->RecordLen());
  // One row of the result (in aSource's record buffer) into the batch, with the BLOBs of numbers.
  auto insertOne = [&]() -> TnxErrorCode {
    if (first) {
      first = false;
      for (std::size_t i = 0; i < visible.size(); ++i) {
        if (visible[i]->IsBlob() || visible[i]->IsNull()) continue;
        if (!DMLAssignable(aTargets[i]->GetType(), visible[i]->GetType(), false, false))
          nxSqlRaiseStatementError(Format(
              "The type for source column %d (column name \"%s\") is incompatible with the type for  target column "
              "%d (column name \"%s\")",
              static_cast<std::int32_t>(i), visible[i]->Name(), static_cast<std::int32_t>(i), aTargets[i]->Name()));
      }
    }
    aTable->Insert();
    aTable->SetDefaults();
    const std::uint8_t* from = aSource->RecordBuffer();
    std::uint8_t* to = aTable->RecordBuffer();
    for (std::size_t i = 0; i < visible.size(); ++i) {
      if (visible[i]->IsBlob()) continue;
      if (same[i]) {
        copies[i].IntoPosted(from, to, aTargets[i]);
        continue;
      }
      TVariant v = visible[i]->GetValue();
      if (v.IsEmpty()) continue;
      if (v.IsNull()) aTargets[i]->SetFieldToNull();
      else aTargets[i]->SetValue(v, false, true);
    }
    blobs.clear();
    std::int64_t total = 0;
    for (std::size_t k = 0; k < carried.size(); ++k) {
      bytes[k].SetSize(0);
      if (numbers[k] == 0) continue;
      std::uint32_t length = 0;
      DMLReadBlobBytes(sources[visible[carried[k]]->Index()], numbers[k], bytes[k], length);
      if (length == 0) continue;
      blobs.push_back({aTargets[carried[k]]->Index(), bytes[k].Memory(), length});
      total += length;
    }
    ++RowsAffected;
    if (total <= TDMLInsertBatch::kAloneBytes) return batch.AddWithBlobs(to, targetFields, blobs);
    // A record with large BLOBs goes in alone, after the records before it, its BLOBs written
    // into the target's BLOB file as a single insert writes them.
    if (const TnxErrorCode sent = batch.Send(); sent != 0) return sent;
    TnxSqlAbstractCursor* own = aTable->Cursor();
    for (const TDMLInsertBatch::TBlob& b : blobs) {
      std::int64_t blob = 0;
      TnxErrorCode r = own->BlobCreate(b.Field, blob);
      if (r == 0) r = own->sbcBlobWrite(b.Field, blob, 0, b.Size, b.Bytes);
      if (r != 0) throw EnxSqlFieldProxyException(r, nxOriginalMessageMarker());
      targetFields->SetRecordField(b.Field, to, &blob);
      targetFields->SetRecordFieldNull(b.Field, to, false);
    }
    return aTable->PostNoDefaults();
  };
  auto noteNumbers = [&]() {
    for (std::size_t k = 0; k < carried.size(); ++k)
      numbers[k] = sources[visible[carried[k]]->Index()]->GetBLOBNo();
  };
  // The records before a failing row go in first, as they would have one by one: a refusal among
  // them is what the statement meets first.
  auto sendBeforeThrow = [&]() { return batch.Send(); };
  std::vector<std::uint8_t> held;
  std::vector<std::int64_t> heldNumbers;
  std::size_t heldCount = 0, next = 0;
  if (streaming) {
    TDMLChangeRun run(aTable, true);
    bool streamed = false;
    try {
      streamed = aSelect->StreamRecordsCarryingBlobs(
          Context, aSource,
          [&](const std::uint8_t*) {
            if ((next & 1023) == 1023) nxCheckThreadTimeout();
            ++next;
            noteNumbers();
            aResult = insertOne();
            return aResult == 0;
          },
          sources);
    } catch (...) {
      if (const TnxErrorCode sent = sendBeforeThrow(); sent != 0) {
        aResult = sent;
        return true;
      }
      throw;
    }
    if (!streamed) return false;
    if (aResult == 0) aResult = batch.Send();
    return true;
  }
  if (!aSelect->StreamRecordsCarryingBlobs(
          Context, aSource,
          [&](const std::uint8_t* aRec) {
            if ((heldCount & 1023) == 1023) nxCheckThreadTimeout();
            held.insert(held.end(), aRec, aRec + recLen);
            noteNumbers();
            heldNumbers.insert(heldNumbers.end(), numbers.begin(), numbers.end());
            ++heldCount;
            return true;
          },
          sources))
    return false;
  // From the first insert on, nothing reads the target any more.
  TDMLChangeRun run(aTable, true);
  try {
    for (next = 0; next < heldCount; ++next) {
      if ((next & 1023) == 1023) nxCheckThreadTimeout();
      aSource->Insert();
      std::memcpy(aSource->RecordBuffer(), held.data() + next * recLen, recLen);
      std::copy_n(heldNumbers.begin() + static_cast<std::ptrdiff_t>(next * carried.size()), carried.size(),
                  numbers.begin());
      aResult = insertOne();
      if (aResult != 0) return true;
    }
  } catch (...) {
    if (const TnxErrorCode sent = sendBeforeThrow(); sent != 0) {
      aResult = sent;
      return true;
    }
    throw;
  }
  aResult = batch.Send();
  return true;
}

// Whether evaluating a statement's expressions can change rows: a stored function or procedure
// may write, and so may whatever a sub-query reads (a view or a table function calling one). A
// column, a variable and a built-in function only read.
bool DMLMayWrite(TnxSqlNode* aStatement) {
  bool writes = false;
  aStatement->Traverse(
      [&](TnxSqlNode* n, void*) {
        if (n == aStatement || writes) return;
        if (auto* ref = dynamic_cast<TnxSqlTableRef*>(n)) {
          if (ref->IsFunctionItem()) writes = true;
        } else if (dynamic_cast<TnxSqlSELECT*>(n) || dynamic_cast<TnxSqlTableExp*>(n) ||
                   dynamic_cast<TnxSqlJoinTableExp*>(n)) {
          writes = true;
        } else if (auto* f = dynamic_cast<TnxSqlFieldRef*>(n)) {
          if (TnxSqlAbstractFunc* fn = f->FunctionRef())
            writes = dynamic_cast<TnxSqlBuiltinFunc*>(fn) == nullptr;
          else
            writes = !(f->IsLocal() || f->TypeKnown() || !f->TableNameStr().empty());
        }
      },
      nullptr, true);
  return writes;
}

std::string DMLLocationText(const std::string& aLocation) {
  // The location text begins with a blank, which the message puts itself.
  return aLocation.empty() ? std::string() : aLocation.substr(1);
}

}  // namespace

Ref<InxRequestCloseHandlerEvent> nxSqlStatementCloseHandler(TnxSqlRootNode* aStatement) {
  return nxCreateRequestCloseHandler([aStatement](TnxAbstractCursor*) {
    Ref<InxSqlLockContainer> c = aStatement->NodeLockContainer();
    if (!c) return;
    c->Lock();
    try {
      if (c->UseCount() == 0) aStatement->Unbind();
    } catch (...) {
      c->UnLock();
      throw;
    }
    c->UnLock();
  });
}

// ---- INSERT -------------------------------------------------------------------------------------------

void TnxSqlINSERT::Bind(bool Prebinding, TnxSqlContext* Context) {
  if (Prebinding) return;
  TDMLUse use(this);
  if (Binding) {
    Binding = false;
    return;
  }
  Binding = true;
  try {
    FColumnList.Clear();
    FTargetFields.clear();
    FT = nullptr;
    FOwnTable.reset();
    TnxSqlDatabaseProxy* db = DMLDatabase(this, Context);
    FOwnTable.reset(db->TableByName(this, DatabaseNameStr(), TableNameStr(), "", somWriteShared, false, ""));
    if (!FOwnTable) RaiseUnableToOpenTable(TableNameStr(), DMLLocationText(FTableName.Location()));
    FT = FOwnTable.get();
    if (!siRequestClose) siRequestClose = nxSqlStatementCloseHandler(this);
    FT->SetCloseNotification(siRequestClose);
    if (FInsertColumnList) {
      for (std::int32_t i = 0; i < FInsertColumnList->Count(); ++i) {
        auto* item = dynamic_cast<TnxSqlInsertItem*>(FInsertColumnList->GetItem(i));
        if (!item) throw EnxInternalSQLException("Invalid column list of INSERT");
        TnxSqlFieldProxy* f = FT->FieldByName(item->ColumnNameStr());
        if (!f) RaiseUnknownQualifiedColumn(TableNameStr(), item->ColumnNameStr());
        FColumnList.AddColumn(item->ColumnNameStr(), nullptr);
        FTargetFields.push_back(f);
      }
    } else {
      for (std::int32_t i = 0; i < FT->FieldCount(); ++i) {
        FColumnList.AddColumn(FT->FieldNC(i)->Name(), nullptr);
        FTargetFields.push_back(FT->FieldNC(i));
      }
    }
    Bound = true;
  } catch (...) {
    Binding = false;
    throw;
  }
  Binding = false;
}

TnxErrorCode TnxSqlINSERT::InsertValueRows(TnxSqlContext* Context, std::int32_t aFrom, std::int32_t aTo,
                                           std::int32_t& RowsAffected) {
  const std::int32_t columns = static_cast<std::int32_t>(FTargetFields.size());
  TnxErrorCode r = 0;
  {
    // The rows go in one after another with nothing between them that writes, unless a trigger
    // fires or a value calls something that may. Rows of literals and parameters call nothing, and
    // looking through a long script's merged rows for calls would cost as much as inserting them.
    TDMLChangeRun run(FT, !FTriggers && (FValueListList->IsDeterministic() || !DMLMayWrite(this)));
    bool nonStrict = FT->UseNonStrictAssignment();
    // 32- and 64-bit integer columns take a whole-number literal in their range as the value
    // conversion would store it, without making a value of it first (a long script of inserts
    // spends a tenth of its rows there).
    // Narrow text columns in a code page that keeps ASCII as it is take an ASCII text literal that
    // fits as its bytes (DMLStoreAsciiText).
    std::vector<char> straightInt(FTargetFields.size(), 0), straightText(FTargetFields.size(), 0);
    for (std::size_t i = 0; i < FTargetFields.size(); ++i) {
      TnxSqlFieldProxy* f = FTargetFields[i];
      const TnxFieldType t = f->GetType();
      straightInt[i] = (t == nxtInt32 || t == nxtInt64) && f->GetRealType() == t && !f->CalculatedField() &&
                       f->FieldBufferLength() == nxSqlRecordIntSize(t) && f->OwnerTable()->FieldsDescriptor();
      const std::uint32_t cp = f->CodePage() == 0 ? nxDefaultCodePage : f->CodePage();
      straightText[i] = t == nxtNullString && f->GetRealType() == t && !f->CalculatedField() && !f->IsBlob() &&
                        f->FieldBufferLength() >= 1 && (cp == 1250 || cp == 65001) &&
                        f->OwnerTable()->FieldsDescriptor();
    }
    for (std::int32_t at = aFrom; at < aTo; ++at) {
      FRowAt = at;
      TnxSqlValueList* row = FValueListList->FRows[static_cast<std::size_t>(at)];
      FT->Insert();
      FT->SetDefaults();
      if (row->Count() > columns)
        throw EnxSqlException(DMLColumnMismatchCode,
                              Format("Column number mismatch. Source has more columns than target (%d vs %d)",
                                     row->Count(), columns));
      if (!FInsertColumnList && row->Count() != FT->FieldCount())
        throw EnxSqlException(DMLColumnMismatchCode,
                              "Error in INSERT statement:Source table expression's column count does not match "
                              "target table");
      for (std::int32_t i = 0; i < row->Count(); ++i) {
        TnxSqlValueItem* item = row->GetItem(i);
        TnxSqlFieldProxy* f = FTargetFields[static_cast<std::size_t>(i)];
        if (item->FDefault) continue;
        if (item->IsNull()) {
          f->SetFieldToNull();
          continue;
        }
        TVariant v;
        if (TnxSqlLiteral* lit = item->FLiteral) {
          DMLCheckValueType(Context, lit, false, f, nonStrict);
          if (straightInt[static_cast<std::size_t>(i)] &&
              &lit->ClassType() == &TnxSqlIntegerLiteral::StaticClass()) {
            const std::int64_t n = static_cast<TnxSqlIntegerLiteral*>(lit)->FValue;
            if (nxSqlRecordIntFits(f->GetType(), n)) {
              DMLStoreInteger(f, n);
              continue;
            }
          }
          if (straightText[static_cast<std::size_t>(i)] &&
              &lit->ClassType() == &TnxSQLStringLiteral::StaticClass() &&
              !static_cast<TnxSQLStringLiteral*>(lit)->FIsUnicode &&
              DMLStoreAsciiText(f, static_cast<TnxSQLStringLiteral*>(lit)->Value()))
            continue;
          v = lit->GetValue(Context);
        } else {
          DMLCheckNonNullAssignment(Context, item->FSimplex, f, nonStrict);
          v = item->FSimplex->GetValue(Context);
        }
        if (v.IsNull()) f->SetFieldToNull();
        else f->SetValue(v, false, true);
      }
      if (FTriggers) FTriggers->FireBefore(Context);
      r = FT->PostNoDefaults();
      if (r != 0) return r;
      if (FTriggers) FTriggers->FireAfter(Context);
      ++RowsAffected;
    }
    return r;
  }
}

TnxErrorCode TnxSqlINSERT::InsertRows(TnxSqlContext* Context, std::int32_t& RowsAffected) {
  TnxErrorCode r = 0;
  if (FDefaultValues) {
    FT->Insert();
    FT->SetDefaults();
    if (FTriggers) FTriggers->FireBefore(Context);
    r = FT->PostNoDefaults();
    if (r == 0) {
      RowsAffected = 1;
      if (FTriggers) FTriggers->FireAfter(Context);
    }
    return r;
  }
  if (FValueListList) return InsertValueRows(Context, 0, FValueListList->Count(), RowsAffected);
  const std::int32_t columns = static_cast<std::int32_t>(FTargetFields.size());
  if (!FTableExp) return 0;
  // A lone SELECT gives its rows without writing them into its result table and reading them back;
  // each value still passes through the result table's record, so that it has the type and size
  // of its result column. When the query could read the target, all its rows are made before the
  // first is inserted.
  TnxSqlSELECT* select = FTableExp->IsSingleOperand() ? dynamic_cast<TnxSqlSELECT*>(FTableExp->Operand()) : nullptr;
  // A query of stored BLOB columns copies their bytes beside its straight rows.
  if (select && select->FTargetTableStr.empty() && !FTriggers)
    if (TnxSqlTableProxy* result = FTableExp->GetResultTable(Context, false);
        result && DMLInsertCarryingBlobs(Context, select, result, FT, FTargetFields, TableNameStr(), RowsAffected, r))
      return r;
  TnxSqlTableProxy* source = nullptr;
  if (select && select->FTargetTableStr.empty()) {
    source = FTableExp->GetResultTable(Context, false);
    for (std::int32_t i = 0; source && i < source->FieldCount(); ++i) {
      TnxFieldType t = source->FieldNC(i)->GetType();
      if (nxIsBlobFieldType(t) || t == nxtAutoInc || t == nxtRecRev) source = nullptr;
    }
  }
  TnxSqlRows rows;
  const bool fromRows = source != nullptr;
  // Rows of a query that does not read the target go in as they are read, without being kept.
  const bool streaming = fromRows && DMLQueryStandsApart(select, TableNameStr());
  // A query that reads the target keeps its rows as the records of its result, made straight
  // (each column's bytes as the result would hold them), where it can make them so: all of them
  // before the first goes in, as its rows of values would be, without a value per column.
  std::vector<std::uint8_t> held;
  std::size_t heldLength = 0, heldCount = 0;
  bool fromHeld = false;
  if (fromRows && !streaming) {
    heldLength = static_cast<std::size_t>(source->RecordLen());
    fromHeld = heldLength > 0 && select->StreamRecords(Context, source, [&](const std::uint8_t* aRec) {
      if ((heldCount & 1023) == 1023) nxCheckThreadTimeout();
      held.insert(held.end(), aRec, aRec + heldLength);
      ++heldCount;
      return true;
    });
    if (!fromHeld) {
      held.clear();
      heldCount = 0;
      rows = select->GetRows(Context);
    }
  } else if (!fromRows) {
    source = FTableExp->GetResultTable(Context, true);
  }
  if (!source) return 0;
  std::vector<TnxSqlFieldProxy*> visible;
  for (std::int32_t i = 0; i < source->FieldCount(); ++i)
    if (!source->FieldNC(i)->IsHidden()) visible.push_back(source->FieldNC(i));
  if (static_cast<std::int32_t>(visible.size()) != columns)
    throw EnxSqlException(DMLColumnMismatchCode,
                          "Error in INSERT statement:Source table expression's column count does not match target "
                          "table");
  std::size_t next = 0;
  // A row of values goes through the result table's record, for its columns' types and sizes.
  auto takeRow = [&](const TnxSqlRow& r) {
    if ((next & 1023) == 1023) nxCheckThreadTimeout();
    ++next;
    source->Insert();
    const std::int32_t n = std::min(source->FieldCount(), static_cast<std::int32_t>(r.size()));
    for (std::int32_t i = 0; i < n; ++i) {
      const TVariant& v = r[static_cast<std::size_t>(i)];
      if (v.IsNull() || v.IsEmpty()) source->FieldNC(i)->SetFieldToNull();
      else source->FieldNC(i)->SetValue(v, true, false);
    }
  };
  auto nextRow = [&](bool aFirst) {
    if (!fromRows) return aFirst ? source->First() : source->Next();
    if (fromHeld) {
      if (next >= heldCount) return false;
      if ((next & 1023) == 1023) nxCheckThreadTimeout();
      source->Insert();
      std::memcpy(source->RecordBuffer(), held.data() + next * heldLength, heldLength);
      ++next;
      return true;
    }
    if (next >= rows.size()) return false;
    takeRow(rows[next]);
    return true;
  };
  bool first = true;
  // Number and logical columns of the same shape on both sides are copied as they are stored:
  // the round trip through a value gives the same bytes, at a cost that dominates a large copy.
  std::vector<char> same(visible.size(), 0);
  for (std::size_t i = 0; i < visible.size(); ++i) same[i] = DMLSameStoredNumber(visible[i], FTargetFields[i]);
  // Where both records are laid out by a fields descriptor, those bytes and null flags are
  // copied by their places, worked out once for the statement.
  using TCopy = TDMLColumnCopy;
  std::vector<TCopy> copies(visible.size());
  TnxFieldsDescriptor* sourceFields = source->FieldsDescriptor();
  TnxFieldsDescriptor* targetFields = FT->FieldsDescriptor();
  const bool byPlace = sourceFields && targetFields;
  for (std::size_t i = 0; byPlace && i < visible.size(); ++i)
    if (same[i]) copies[i] = TCopy::Between(visible[i], sourceFields, FTargetFields[i], targetFields);
  // The straight rows of a query go to the cursor in batches where they come out the same; so do
  // the rows of a query that reads the target, once all of them are made (held or kept): from the
  // first insert on, nothing reads the target any more.
  std::unique_ptr<TDMLInsertBatch> batch;
  if ((streaming || (fromRows && !streaming)) && !FTriggers && DMLBatchable(FT, FTargetFields))
    batch = std::make_unique<TDMLInsertBatch>(FT->Cursor(), FT->RecordLen(), DMLDrawsNumbers(FT) ? FT : nullptr);
  // Where every column is copied by its place, a batched row is made straight in the batch: the
  // table has no default that differs from row to row (an automatic number is drawn by the cursor,
  // not in the record), so the record a row starts from is the same for every row and is made
  // once. A column a NULL comes to takes its null flag and zero bytes, as SetFieldToNull gives it.
  bool direct = batch && byPlace && DMLSameStartForEveryRow(FT, FTargetFields);
  for (std::size_t i = 0; direct && i < visible.size(); ++i) direct = same[i] != 0;
  std::vector<std::uint8_t> image;
  if (direct) {
    FT->Insert();
    FT->SetDefaults();
    image.assign(FT->RecordBuffer(), FT->RecordBuffer() + FT->RecordLen());
  }
  auto insertOne = [&]() -> TnxErrorCode {
    if (first) {
      first = false;
      for (std::size_t i = 0; i < visible.size(); ++i) {
        if (visible[i]->IsNull()) continue;
        if (!DMLAssignable(FTargetFields[i]->GetType(), visible[i]->GetType(), false, false))
          nxSqlRaiseStatementError(Format(
              "The type for source column %d (column name \"%s\") is incompatible with the type for  target column "
              "%d (column name \"%s\")",
              static_cast<std::int32_t>(i), visible[i]->Name(), static_cast<std::int32_t>(i),
              FTargetFields[i]->Name()));
      }
    }
    if (direct) {
      std::uint8_t* to = batch->Append(image.data());
      const std::uint8_t* from = source->RecordBuffer();
      for (const TCopy& c : copies) c.Apply(from, to);
      ++RowsAffected;
      return batch->Added();
    }
    FT->Insert();
    FT->SetDefaults();
    const std::uint8_t* from = byPlace ? source->RecordBuffer() : nullptr;
    std::uint8_t* to = byPlace ? FT->RecordBuffer() : nullptr;
    for (std::size_t i = 0; i < visible.size(); ++i) {
      if (same[i] && from && to) {
        copies[i].IntoPosted(from, to, FTargetFields[i]);
        continue;
      }
      if (same[i]) {
        if (visible[i]->IsNull()) {
          FTargetFields[i]->SetFieldToNull();
        } else {
          std::memcpy(FTargetFields[i]->GetFieldBuffer(), visible[i]->GetFieldBuffer(),
                      static_cast<std::size_t>(visible[i]->FieldBufferLength()));
          TnxSqlTableProxy* owner = FTargetFields[i]->OwnerTable();
          owner->FieldsDescriptor()->SetRecordFieldNull(FTargetFields[i]->Index(), owner->RecordBuffer(), false);
        }
        continue;
      }
      TVariant v = visible[i]->GetValue();
      if (v.IsEmpty()) continue;
      if (v.IsNull()) FTargetFields[i]->SetFieldToNull();
      else FTargetFields[i]->SetValue(v, false, true);
    }
    if (batch) {
      ++RowsAffected;
      return batch->Add(FT->RecordBuffer());
    }
    if (FTriggers) FTriggers->FireBefore(Context);
    TnxErrorCode posted = FT->PostNoDefaults();
    if (posted != 0) return posted;
    if (FTriggers) FTriggers->FireAfter(Context);
    ++RowsAffected;
    return 0;
  };
  // A streamed query reads named tables only and calls nothing that writes (see
  // DMLQueryStandsApart): between its rows only the inserts write.
  TDMLChangeRun run(FT, fromRows && !FTriggers);
  // A whole stored table copied column for column: its records are read a run at a time and each
  // batched row made straight from its record, without the query's row in between.
  if (direct && streaming) {
    std::vector<TnxSqlFieldProxy*> stored;
    if (TnxSqlTableProxy* from = select->StoredCopySource(Context, stored)) {
      bool read = false;
      try {
        read = DMLCopyStoredRecords(Context, from, stored, FTargetFields, *batch, image, RowsAffected, r);
      } catch (...) {
        const TnxErrorCode sent = batch->Send();
        if (sent != 0) return sent;
        throw;
      }
      if (read) return r != 0 ? r : batch->Send();
    }
  }
  // The rows made straight into the result table's records: each column's bytes as the query's
  // own result would hold them, without a value per column in between.
  bool straight = false;
  try {
    straight = streaming && select->StreamRecords(Context, source, [&](const std::uint8_t*) {
      if ((next & 1023) == 1023) nxCheckThreadTimeout();
      ++next;
      r = insertOne();
      return r == 0;
    });
  } catch (...) {
    // The records before the failing row go in first, as they would have one by one: a refusal
    // among them is what the statement meets first.
    const TnxErrorCode sent = batch ? batch->Send() : 0;
    if (sent != 0) return sent;
    throw;
  }
  if (straight) return r != 0 || !batch ? r : batch->Send();
  if (!streaming && batch) {
    // The rows made before the first insert, batched.
    try {
      for (bool ok = nextRow(true); ok; ok = nextRow(false)) {
        r = insertOne();
        if (r != 0) return r;
      }
    } catch (...) {
      // As above: the rows batched before the failing one go in first.
      const TnxErrorCode sent = batch->Send();
      if (sent != 0) return sent;
      throw;
    }
    return batch->Send();
  }
  batch.reset();
  direct = false;
  if (streaming && select->StreamRows(Context, [&](const TnxSqlRow& aRow) {
        takeRow(aRow);
        r = insertOne();
        return r == 0;
      }))
    return r;
  if (streaming) rows = select->GetRows(Context);
  for (bool ok = nextRow(true); ok; ok = nextRow(false)) {
    r = insertOne();
    if (r != 0) return r;
  }
  return r;
}

TnxErrorCode TnxSqlINSERT::InsertInTransaction(TnxSqlContext* Context, TnxSqlDatabaseProxy* aDb,
                                               std::int32_t aFrom, std::int32_t aTo, std::int32_t& RowsAffected) {
  TnxErrorCode r = aDb->StartTransaction({FT}, true, true, false, false);
  if (r != 0) return r;
  TDMLTransaction transaction{aDb};
  RowsAffected = 0;
  try {
    TnxSqlTableTriggers triggers(this, aDb, FT, TableNameStr(), tiInsert);
    FTriggers = triggers.Empty() ? nullptr : &triggers;
    struct TForget {
      TnxSqlINSERT* I;
      ~TForget() { I->FTriggers = nullptr; }
    } forget{this};
    r = aTo < 0 ? InsertRows(Context, RowsAffected) : InsertValueRows(Context, aFrom, aTo, RowsAffected);
  } catch (...) {
    RowsAffected = 0;
    if (FTableExp) FTableExp->Unbind();
    throw;
  }
  transaction.Finish(r, RowsAffected);
  if (FTableExp) FTableExp->Unbind();
  return r;
}

// A script's consecutive inserts merged into this one run as one transaction while they succeed.
// When one fails, the statements before it still stand, as they would have run one by one: the
// whole run is taken back and the rows of those statements go in again in a transaction of their
// own (their values are literals, so they are the same rows). The failing statement's rows do not,
// and the failure is the statement's result.
TnxErrorCode TnxSqlINSERT::ExecuteMerged(TnxSqlContext* Context, TnxSqlDatabaseProxy* aDb,
                                         std::int32_t& RowsAffected) {
  const std::vector<std::int32_t>& starts = FValueListList->FStatementStarts;
  const std::int32_t count = FValueListList->Count();
  // The first row of the statement the failing row belongs to.
  auto failedStatementStart = [&] {
    auto after = std::upper_bound(starts.begin(), starts.end(), FRowAt);
    return after == starts.begin() ? 0 : *(after - 1);
  };
  // The rows of the statements before the failing one, in again.
  auto keepBefore = [&]() -> TnxErrorCode {
    RowsAffected = 0;
    const std::int32_t keep = failedStatementStart();
    std::int32_t kept = 0;
    return keep > 0 ? InsertInTransaction(Context, aDb, 0, keep, kept) : 0;
  };
  FRowAt = 0;
  TnxErrorCode r = 0;
  try {
    r = InsertInTransaction(Context, aDb, 0, count, RowsAffected);
  } catch (...) {
    if (keepBefore() != 0) throw EnxInternalSQLException("The inserts before the failing one could not be kept");
    throw;
  }
  if (r != 0) {
    const TnxErrorCode again = keepBefore();
    return again != 0 ? again : r;
  }
  // The script reports the rows of its last statement.
  RowsAffected = count - starts.back();
  return 0;
}

TnxErrorCode TnxSqlINSERT::Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                                   std::int32_t& RecordsRead, std::int32_t& RowsAffected) {
  nxSqlCheckNoProcessing("INSERT INTO");
  TDMLUse use(this);
  if (!Bound) Bind(false, Context);
  if (FT->IsReadOnly()) return DBIERR_TABLEREADONLY;
  TnxSqlDatabaseProxy* db = FT->Database() ? FT->Database() : DMLDatabase(this, Context);
  if (!FDefaultValues && FValueListList && !FValueListList->FStatementStarts.empty())
    return ExecuteMerged(Context, db, RowsAffected);
  return InsertInTransaction(Context, db, 0, -1, RowsAffected);
}

// ---- UPDATE items -------------------------------------------------------------------------------------

void TnxSqlUpdateItem::CheckTypes(TnxSqlContext* Context, bool aNonStrict) {
  if (!FSimplex || !F) return;
  DMLCheckAssignment(Context, FSimplex, F, aNonStrict);
}

bool TnxSqlUpdateItem::TypedInteger(TnxSqlContext* Context) {
  if (FTyped < 0) {
    const TnxFieldType t = F ? F->GetType() : nxtBoolean;
    TnxSqlTableProxy* owner = F ? F->OwnerTable() : nullptr;
    const std::int32_t size = nxSqlRecordIntSize(t);
    FTyped = F && FSimplex && size > 0 && F->GetRealType() == t && !F->CalculatedField() && !F->IsBlob() &&
             F->GetDecimals() == 0 && F->FieldBufferLength() >= size && owner && owner->FieldsDescriptor() &&
             FSimplex->HasNumberPath(Context);
  }
  return FTyped > 0;
}

bool TnxSqlUpdateItem::LayOutStep(TnxSqlContext* Context) {
  if (!TypedInteger(Context) || (Context && Context->fIteratorData)) return false;
  const std::int32_t terms = FSimplex->TermCount();
  if (terms < 1 || terms > 2) return false;
  for (std::int32_t t = 0; t < terms; ++t)
    if (FSimplex->Term(t)->FactorCount() != 1) return false;
  // Only the exact classes: a descendant may read its number otherwise.
  TnxSqlFac* first = FSimplex->Term(0)->Factor(0);
  if (typeid(*first) != typeid(TnxSqlFacColumn) || first->FUnaryMinus) return false;
  TnxSqlFieldRef* r = static_cast<TnxSqlFacColumn*>(first)->FieldRef();
  if (!r || !r->TypeKnown() || r->IsLocal() || r->FunctionRef() || r->ExternalIndex() != -1) return false;
  TnxSqlFieldProxy* source = r->GetField(Context, false);
  if (!source || source->OwnerTable() != F->OwnerTable()) return false;
  // The integer types whose every value the number path reads as an integer.
  const TnxFieldType t = source->GetType();
  if (t == nxtWord32 || nxSqlRecordIntSize(t) == 0) return false;
  const TnxSqlFieldProxy::TRecordPlace* place = source->Place();
  if (!place || place->Length < nxSqlRecordIntSize(t)) return false;
  std::int64_t add = 0;
  if (terms == 2) {
    TnxSqlTerm* second = FSimplex->Term(1);
    TnxSqlFac* f = second->Factor(0);
    if (typeid(*f) != typeid(TnxSqlFacLit) || (second->FAddOp != aoPlus && second->FAddOp != aoMinus)) return false;
    const TnxSqlNumber& n = static_cast<TnxSqlFacLit*>(f)->LiteralNumber();
    if (n.Kind != TnxSqlNumber::nkInt) return false;
    if (second->FAddOp == aoPlus) add = n.Int;
    else if (n.Int == INT64_MIN) return false;
    else add = -n.Int;
  }
  FStepRecord = place->Record;
  FStepOffset = place->Offset;
  FStepNullByte = place->NullByte;
  FStepNullMask = place->NullMask;
  FStepType = t;
  FStepAdd = add;
  return true;
}

bool TnxSqlUpdateItem::StepValue(TnxSqlContext* Context) {
  if (FStep < 0) {
    try {
      FStep = LayOutStep(Context) ? 1 : 0;
    } catch (const std::exception&) {
      FStep = 0;
    }
  }
  if (FStep == 0) return false;
  const std::uint8_t* rec = *FStepRecord;
  if (!rec) return false;
  if ((rec[FStepNullByte] & FStepNullMask) != 0) {
    FNewNumber.Kind = TnxSqlNumber::nkNull;
    return true;
  }
  std::int64_t v = 0;
  // An overflow or a value the column cannot hold: the general path gives its error.
  if (__builtin_add_overflow(nxSqlRecordInt(FStepType, rec + FStepOffset), FStepAdd, &v) ||
      !nxSqlRecordIntFits(F->GetType(), v))
    return false;
  FNewNumber.Kind = TnxSqlNumber::nkInt;
  FNewNumber.Int = v;
  FNewNumber.Dbl = 0;
  return true;
}

void TnxSqlUpdateItem::CalcNewValue(TnxSqlContext* Context) {
  // SET k = k + 1 on an integer column: the number path gives the value the value path would,
  // without variants; a value that is no integer (or none the path can give) takes the value path.
  FNewIsNumber = false;
  if (StepValue(Context)) {
    FNewIsNumber = true;
    return;
  }
  if (TypedInteger(Context) && FSimplex->NumberValue(Context, FNewNumber) &&
      (FNewNumber.Kind == TnxSqlNumber::nkNull ||
       (FNewNumber.Kind == TnxSqlNumber::nkInt && nxSqlRecordIntFits(F->GetType(), FNewNumber.Int)))) {
    FNewIsNumber = true;
    return;
  }
  FNewValue = FSimplex ? FSimplex->GetValue(Context) : TVariant::Null();
}

void TnxSqlUpdateItem::AssignNewValue() {
  if (FNewIsNumber) {
    FNewIsNumber = false;
    if (FNewNumber.Kind == TnxSqlNumber::nkNull) {
      F->SetFieldToNull();
      return;
    }
    DMLStoreInteger(F, FNewNumber.Int);
    return;
  }
  if (FNewValue.IsNull() || FNewValue.IsEmpty()) F->SetFieldToNull();
  else F->SetValue(FNewValue, false, true);
}

void TnxSqlUpdateList::CheckTypes(TnxSqlContext* Context, bool aNonStrict) {
  for (std::int32_t i = 0; i < Count(); ++i) Item(i)->CheckTypes(Context, aNonStrict);
}

namespace {
// The values the table's defaults give the SET ... = DEFAULT items: a scratch record takes the
// defaults, and each such item reads its column there.
void DMLComputeDefaults(TnxSqlTableProxy* aTable, TnxSqlUpdateList* aList) {
  bool any = false;
  for (std::int32_t i = 0; i < aList->Count(); ++i)
    if (aList->Item(i)->FDefault) any = true;
  if (!any) return;
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(aTable->RecordLen()) + 1);
  std::uint8_t* saved = aTable->SwapRecordBuffer(scratch.data());
  try {
    aTable->Insert();
    aTable->SetDefaults();
    for (std::int32_t i = 0; i < aList->Count(); ++i)
      if (TnxSqlUpdateItem* item = aList->Item(i); item->FDefault) item->FNewValue = item->F->GetValue();
  } catch (...) {
    aTable->SwapRecordBuffer(saved);
    throw;
  }
  aTable->SwapRecordBuffer(saved);
}
}  // namespace

void TnxSqlUpdateList::Update(TnxSqlContext* Context) {
  for (std::int32_t i = 0; i < Count(); ++i)
    if (!Item(i)->FDefault) Item(i)->CalcNewValue(Context);
  for (std::int32_t i = 0; i < Count(); ++i) Item(i)->AssignNewValue();
}

// ---- DELETE and UPDATE -----------------------------------------------------------------------------------

TnxSqlFieldProxy* TnxSqlSearchedStatement::BindColumn(TnxSqlContext* Context, bool aInAggregate,
                                                      const std::string& DatabaseName, const std::string& TableName,
                                                      const std::string& ColumnName, const std::string& SourceLoc,
                                                      TnxSqlNode* BindingNode, TnxSqlBindingStyle BindingStyle,
                                                      bool& aIsOuterReference, bool MustSucceed) {
  bool ours = FT && (TableName.empty() || (FTableRef && (nxSqlSameText(TableName, FTableRef->FTableNameStr) ||
                                                         nxSqlSameText(TableName, FTableRef->FAliasStr))));
  if (ours)
    if (TnxSqlFieldProxy* f = FT->FieldByName(ColumnName)) return f;
  if (ContextParent())
    return TnxSqlColumnListOwner::BindColumn(Context, aInAggregate, DatabaseName, TableName, ColumnName, SourceLoc,
                                             BindingNode, BindingStyle, aIsOuterReference, MustSucceed);
  if (!MustSucceed) return nullptr;
  RaiseUnknownColumn(ColumnName + SourceLoc);
}

void TnxSqlSearchedStatement::BindTarget(TnxSqlContext* Context) {
  FColumnList.Clear();
  FT = nullptr;
  FOwnTable.reset();
  RowBuilder.reset();
  if (FTableRef && FTableRef->IsFunctionItem())
    throw EnxInternalSQLException(Format("UPDATE and DELETE cannot change the rows of the table function %s",
                                         nxSqlUnquote(FTableRef->FFuncNameStr)));
  if (!FTableRef || FTableRef->FTableNameStr.empty()) RaiseUnableToOpenTable(FTableRef ? FTableRef->ToString() : "", "");
  TnxSqlDatabaseProxy* db = DMLDatabase(this, Context);
  FOwnTable.reset(db->TableByName(this, FTableRef->FDatabaseNameStr, nxSqlUnquote(FTableRef->FTableNameStr),
                                  nxSqlUnquote(FTableRef->FAliasStr), somWriteShared, false, ""));
  if (!FOwnTable) RaiseUnableToOpenTable(FTableRef->FTableNameStr, "");
  FT = FOwnTable.get();
  if (!sdRequestClose) sdRequestClose = nxSqlStatementCloseHandler(this);
  FT->SetCloseNotification(sdRequestClose);
  if (FCondExpWhere) FCondExpWhere->MatchType(Context, nxtBoolean);
}

TnxSqlRowNumbers TnxSqlSearchedStatement::CollectRows(TnxSqlContext* Context, std::int32_t& RecordsRead,
                                                      bool aAnyOrder) {
  if (!RowBuilder) {
    RowBuilder = std::make_unique<TnxSqlRowBuilder>(this, FCondExpWhere);
    RowBuilder->AddSource(FT);
  }
  // Read in the order of the records' blocks, the scan fetches each block once for all its
  // records; through the record-number index every record cost a look-up of its leaf and of its
  // block. The numbers it hands over are the records' own, the ones a change by number takes.
  RowBuilder->RecordOrderScans = aAnyOrder;
  // A run in record order left the table without its index; rows for triggers come in its order.
  if (!aAnyOrder && FT->CurrentIndexName().empty())
    if (const std::string d = FT->DefaultIndex(); !d.empty()) FT->SetIndex(d);
  TnxSqlRowNumbers ids;
  RowBuilder->CollectRecordNumbers(Context, UseIndexes(), ids);
  RecordsRead += static_cast<std::int32_t>(RowBuilder->RecordsVisited);
  return ids;
}

namespace {
// Reads a collected record with a write lock: 0, the engine's code, or 8708 for a record that is
// gone since it was collected.
TnxErrorCode DMLReadForChange(TnxSqlTableProxy* aTable, std::int64_t aID) { return aTable->GetRecordForChange(aID); }
}  // namespace

void TnxSqlDELETE::Bind(bool Prebinding, TnxSqlContext* Context) {
  if (Prebinding) return;
  TDMLUse use(this);
  if (Binding) {
    Binding = false;
    return;
  }
  Binding = true;
  try {
    BindTarget(Context);
    Bound = true;
  } catch (...) {
    Binding = false;
    throw;
  }
  Binding = false;
}

TnxErrorCode TnxSqlDELETE::Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                                   std::int32_t& RecordsRead, std::int32_t& RowsAffected) {
  nxSqlCheckNoProcessing("DELETE FROM");
  TDMLUse use(this);
  if (!Bound) Bind(false, Context);
  if (FT->IsReadOnly()) return DBIERR_TABLEREADONLY;
  TnxSqlDatabaseProxy* db = FT->Database() ? FT->Database() : DMLDatabase(this, Context);
  TnxErrorCode r = db->StartTransaction({FT}, true, true, false, false);
  if (r != 0) return r;
  TDMLTransaction transaction{db};
  RowsAffected = 0;
  std::int32_t deleted = 0;
  try {
    TnxSqlTableTriggers triggers(this, db, FT, FTableRef->FTableNameStr, tiDelete);
    // Every row without triggers: the table may empty itself whole instead of row by row.
    bool whole = false;
    if (!FCondExpWhere && triggers.Empty()) {
      r = FT->DeleteAll(deleted, whole);
      if (whole) RecordsRead += deleted;
    }
    const TnxSqlRowNumbers ids =
        whole || r != 0 ? TnxSqlRowNumbers() : CollectRows(Context, RecordsRead, triggers.Empty());
    // Without triggers the row need not be read first: the delete reads and locks it itself.
    const bool readFirst = !triggers.Empty();
    TDMLChangeRun run(FT, !readFirst);
    // Without triggers nothing runs between the deletes: the numbers go to the table a run at a time.
    for (std::size_t k = 0; !readFirst && r == 0 && k < ids.RunCount(); ++k)
      r = FT->DeleteRun(ids.RunData(k), ids.RunLength(k), deleted);
    for (std::size_t i = 0; readFirst && i < ids.Count(); ++i) {
      const std::int64_t id = ids[i];
      if (deleted % 100 == 1) nxCheckThreadTimeout();
      r = DMLReadForChange(FT, id);
      // A row deleted since it was collected is no longer there to delete: it is skipped.
      if (r == DBIERR_KEYORRECDELETED) {
        r = 0;
        continue;
      }
      if (r != 0) break;
      triggers.KeepOldRow();
      triggers.FireBefore(Context);
      r = FT->DeleteAt(id);
      if (r != 0) break;
      triggers.FireAfter(Context);
      ++deleted;
    }
  } catch (...) {
    RowsAffected = 0;
    throw;
  }
  RowsAffected = deleted;
  transaction.Finish(r, RowsAffected);
  return r;
}

void TnxSqlUPDATE::Bind(bool Prebinding, TnxSqlContext* Context) {
  if (Prebinding) return;
  TDMLUse use(this);
  if (Binding) {
    Binding = false;
    return;
  }
  Binding = true;
  try {
    if (FUpdateList) FUpdateList->Unbind();
    BindTarget(Context);
    if (FUpdateList) {
      for (std::int32_t i = 0; i < FUpdateList->Count(); ++i) {
        TnxSqlUpdateItem* item = FUpdateList->Item(i);
        item->AddColumnDef(this);
        item->F = FT->FieldByName(item->ColumnNameStr());
        if (!item->F) RaiseUnknownQualifiedColumn(FTableRef->FTableNameStr, item->ColumnNameStr());
        if (item->FSimplex) item->FSimplex->MatchType(Context, item->F->GetType());
      }
    }
    Bound = true;
  } catch (...) {
    Binding = false;
    throw;
  }
  Binding = false;
}

TnxErrorCode TnxSqlUPDATE::Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                                   std::int32_t& RecordsRead, std::int32_t& RowsAffected) {
  nxSqlCheckNoProcessing("UPDATE");
  TDMLUse use(this);
  if (!Bound) Bind(false, Context);
  if (FT->IsReadOnly()) return DBIERR_TABLEREADONLY;
  TnxSqlDatabaseProxy* db = FT->Database() ? FT->Database() : DMLDatabase(this, Context);
  TnxErrorCode r = db->StartTransaction({FT}, true, true, false, false);
  if (r != 0) return r;
  TDMLTransaction transaction{db};
  RowsAffected = 0;
  FRowsAffected = 0;
  try {
    if (FUpdateList) {
      FUpdateList->CheckTypes(Context, db->EffectiveOption("NONSTRICTASSIGNMENT") == "1");
      // SET column = DEFAULT gives the column its default, not NULL.
      DMLComputeDefaults(FT, FUpdateList);
    }
    TnxSqlTableTriggers triggers(this, db, FT, FTableRef->FTableNameStr, tiUpdate);
    const TnxSqlRowNumbers ids = CollectRows(Context, RecordsRead, triggers.Empty());
    // Between reading a row for change and writing it only the SET values and the BEFORE
    // triggers run, while the row stays under our write lock. Unless a trigger or something
    // that can write (a stored routine, a sub-query) runs there, the row written over is the one
    // read: the table reads, changes and writes it in one step, under one lock.
    const bool inOneStep = triggers.Empty() && !DMLMayWrite(this);
    TDMLChangeRun run(FT, inOneStep);
    const std::function<void()> change = [&] {
      if (Context) ++Context->RecordsRead;
      if (FUpdateList) FUpdateList->Update(Context);
    };
    for (std::size_t i = 0; i < ids.Count(); ++i) {
      if (i % 128 == 0) nxCheckThreadTimeout();
      if (inOneStep) {
        bool read = false;
        r = FT->ChangeAt(ids[i], change, read);
        // A row deleted since it was collected is no longer there to change: it is skipped.
        if (!read && r == DBIERR_KEYORRECDELETED) {
          r = 0;
          continue;
        }
        if (r != 0) break;
        ++FRowsAffected;
        continue;
      }
      r = DMLReadForChange(FT, ids[i]);
      if (r == DBIERR_KEYORRECDELETED) {
        r = 0;
        continue;
      }
      if (r != 0) break;
      if (Context) ++Context->RecordsRead;
      triggers.KeepOldRow();
      if (FUpdateList) FUpdateList->Update(Context);
      triggers.FireBefore(Context);
      r = FT->UpdateAt(ids[i]);
      if (r != 0) break;
      triggers.FireAfter(Context);
      ++FRowsAffected;
    }
    run.End();
    if (r == DBIERR_KEYVIOL) {
      // A key is unique when the statement ends, not after every row: "SET k = k + 1" over 5 and 6
      // meets the old 6 on the way. The statement starts again with every row in a nested
      // transaction of its own; a row that meets a repeated key is undone and tried again after
      // the others, until all are done or a whole round makes no progress.
      db->AbortTransaction();
      transaction.Open = false;
      FRowsAffected = 0;
      r = db->StartTransaction({FT}, true, false, true, false);
      if (r != 0) return r;
      transaction.Open = true;
      std::int32_t ignored = 0;
      std::vector<std::int64_t> pending(ids.Count());
      for (std::size_t i = 0; i < pending.size(); ++i) pending[i] = ids[i];
      while (r == 0 && !pending.empty()) {
        std::vector<std::int64_t> refused;
        for (std::size_t i = 0; i < pending.size() && r == 0; ++i) {
          if (i % 128 == 0) nxCheckThreadTimeout();
          r = db->StartTransaction({FT}, true, false, true, false);
          if (r != 0) break;
          TDMLTransaction row{db};
          r = DMLReadForChange(FT, pending[i]);
          if (r == DBIERR_KEYORRECDELETED) {
            row.Finish(0, ignored);
            r = 0;
            continue;
          }
          if (r == 0) {
            triggers.KeepOldRow();
            if (FUpdateList) FUpdateList->Update(Context);
            triggers.FireBefore(Context);
            r = FT->UpdateAt(pending[i]);
          }
          if (r == DBIERR_KEYVIOL) {
            row.Finish(r, ignored);
            refused.push_back(pending[i]);
            r = 0;
            continue;
          }
          if (r == 0) triggers.FireAfter(Context);
          row.Finish(r, ignored);
          if (r == 0) ++FRowsAffected;
        }
        if (r == 0 && refused.size() == pending.size()) r = DBIERR_KEYVIOL;
        pending = std::move(refused);
      }
    }
  } catch (...) {
    RowsAffected = 0;
    throw;
  }
  transaction.Finish(r, RowsAffected);
  if (r == 0) RowsAffected = FRowsAffected;
  return r;
}

}  // namespace korvi
