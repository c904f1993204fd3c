// The engine back end's table records: moving, key search, reading one record or a batch,
// writing records with their BLOBs, bookmarks, ranges and filters.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/R_Common.h"
#include "base/R_DynArrays.h"
#include "dbaccess/JIV_DataSet.h"
#include "dbaccess/JIV_Vizer4Engine.h"
#include "dbaccess/JIV_Vizer4Kit.h"
#include "engine/base/nxllException.h"
#include "engine/base/nxsdSqlFilter.h"
#include "engine/remote/client/nxrcRemoteServer.h"
#include "engine/remote/transport/nxtrTransport.h"
#include "rtl/CastByClass.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

// BLOB contents through an engine cursor, shared by tables and query results.

namespace {
// The bytes of X where its Size contents lie whole in memory (a memory stream behind the
// adapter), else null. Its kinds are told by its class: a cast through the streams' virtual
// bases costs some 550 instructions, met for every BLOB of a batch of adds.
const std::uint8_t* WholeInMemory(const Ref<IStream>& X, std::int64_t Size) {
  if (auto* adapter = CastByClass<IStreamAdapter>(X.get()))
    if (auto* mem = CastByClass<TMemoryStream>(adapter->GetStream()))
      if (mem->Size() == Size) return mem->Memory();
  return nullptr;
}
}  // namespace

// Reads one BLOB whole into S (left at its start). The engine's code: a file BLOB whose
// external file cannot be opened is an error, never an empty BLOB (a read reports it as its
// length would). Most BLOBs are short texts: a first piece is read without asking the length,
// which over a connection is one round trip instead of two. The piece is below the smallest
// reply a server may be limited to (64 KiB less its frame), so an answer shorter than asked is
// the BLOB's end and never a server's cut; only a BLOB that fills it is measured and read on.
TnxErrorCode TjivVizerRecordKit::BlobReadStream(TnxAbstractCursor* C, std::int32_t Field, std::int64_t BlobNr, TStream& S) {
  constexpr std::uint32_t kFirstPiece = 61440;
  const std::int64_t start = S.Position();
  std::int64_t before = start;
  TnxErrorCode r = C->BlobRead(Field, BlobNr, 0, kFirstPiece, S, false);
  if (r == 8711) r = 0;
  std::int64_t got = S.Position() - before;
  if (r == 0 && got >= static_cast<std::int64_t>(kFirstPiece)) {
    std::uint32_t length = 0;
    r = C->BlobGetLength(Field, BlobNr, length, false);
    // A memory stream takes the rest in room made once, instead of doubling and copying the
    // BLOB read so far at every few pieces (a 512 KiB BLOB was copied about twice over). Room
    // that cannot be had is no error: the stream then grows as the pieces come.
    if (auto* mem = dynamic_cast<TMemoryStream*>(&S); mem && r == 0) {
      try {
        mem->Reserve(start + length);
      } catch (const EStreamError&) {
      }
    }
    for (std::uint32_t offset = static_cast<std::uint32_t>(got); r == 0 && offset < length;) {
      const std::uint32_t n = std::min(kBlobBlock, length - offset);
      before = S.Position();
      r = C->BlobRead(Field, BlobNr, offset, n, S, false);
      if (r == 8711) r = 0;
      got = S.Position() - before;
      if (r == 0 && got <= 0) break;
      offset += static_cast<std::uint32_t>(got);
    }
  }
  S.SetPosition(0);
  return r;
}

// The BLOB streams of the current record in the cursor's record buffer Rec; only the fields
// named in Names when given.
void TjivVizerRecordKit::ReadBlobStreams(TnxAbstractCursor* C, TnxFieldsDescriptor* Fields, const TjivFieldsInfo& Infos,
                            const std::uint8_t* Rec, TVizerBlobStreams& Blobs,
                            const std::vector<std::string>* Names) {
  Blobs.assign(static_cast<std::size_t>(Fields->FieldCount()), nullptr);
  for (const TjivFieldInfo& f : Infos) {
    if (f.Ignore || f.Def.Mode != fmData || f.PhyIndex < 0 || !JivIsBlobType(f.Def.DataType)) continue;
    if (Names && !ArrayExists(*Names, f.Def.Name)) continue;
    if (Fields->IsRecordFieldNull(f.PhyIndex, Rec)) continue;
    std::int64_t nr = 0;
    std::memcpy(&nr, Rec + Fields->FieldDescriptor(f.PhyIndex)->Offset(), 8);
    if (nr == 0) continue;
    Ref<IStreamAdapter> s = NewMemoryIStream();
    const TnxErrorCode r = BlobReadStream(C, f.PhyIndex, nr, *s->GetStream());
    if (r != 0) VizerRaiseError(jivTblCannotReadBlob, r);
    Blobs[static_cast<std::size_t>(f.PhyIndex)] = s;
  }
}

std::int64_t TjivVizerRecordKit::BlobNrOf(TnxFieldsDescriptor* Fields, std::int32_t Field, const std::uint8_t* Rec) {
  if (Fields->IsRecordFieldNull(Field, Rec)) return 0;
  std::int64_t nr = 0;
  std::memcpy(&nr, Rec + Fields->FieldDescriptor(Field)->Offset(), 8);
  return nr;
}

void TjivVizerRecordKit::BlobCreateForStream(TnxAbstractCursor* C, TnxFieldsDescriptor* Fields, std::int32_t Field,
                                const Ref<IStream>& X, std::uint8_t* Rec) {
  std::int64_t nr = 0;
  TnxErrorCode r;
  if (auto* link = CastByClass<IFileLinkStream>(X.get())) r = C->BlobCreateFile(Field, link->GetFileName(), nr);
  else r = C->BlobCreate(Field, nr);
  if (r != 0) VizerRaiseError(jivTblCannotWriteBlob, r);
  Fields->SetRecordField(Field, Rec, &nr);
}

void TjivVizerRecordKit::BlobStoreStream(TnxAbstractCursor* C, TnxFieldsDescriptor* Fields, std::int32_t Field,
                            const Ref<IStream>& X, const std::uint8_t* Rec, bool Fresh, bool TakenBack) {
  if (CastByClass<IFileLinkStream>(X.get())) return;  // a file link has no contents of ours
  const std::int64_t nr = BlobNrOf(Fields, Field, Rec);
  TIStreamAdapter in(X);
  const std::int64_t size = in.Size();
  const std::uint32_t piece = size >= 0 && size < static_cast<std::int64_t>(kBlobBlock)
                                   ? static_cast<std::uint32_t>(std::max<std::int64_t>(size, 1))
                                   : kBlobBlock;
  // Contents that lie whole in memory (a memory stream behind the adapter) are written in their
  // pieces from where they lie: copied through a buffer, every byte of a BLOB was copied once
  // more than the engine's own copy into its blocks (a document's part of 512 KiB, an object's
  // shape). Any other stream is read piece by piece into the buffer.
  const std::uint8_t* whole = WholeInMemory(X, size);
  // The buffer as large as the contents, at most one piece of kBlobBlock, and not cleared: most
  // BLOBs are a few bytes (an object's shape), and a whole piece zeroed for each of them was
  // work for nothing.
  const std::unique_ptr<std::uint8_t[]> buf(whole ? nullptr : new std::uint8_t[piece]);
  std::uint32_t offset = 0;
  const auto write = [&] {
    in.SetPosition(0);
    TnxErrorCode w = 0;
    offset = 0;
    while (w == 0) {
      const std::int64_t n = whole ? std::min<std::int64_t>(piece, size - offset) : in.Read(buf.get(), piece);
      if (n <= 0) break;
      const std::uint8_t* bytes = whole ? whole + offset : buf.get();
      w = TakenBack ? C->BlobWriteOver(Field, nr, offset, static_cast<std::uint32_t>(n), bytes)
                    : C->BlobWrite(Field, nr, offset, static_cast<std::uint32_t>(n), bytes);
      offset += static_cast<std::uint32_t>(n);
      if (n < static_cast<std::int64_t>(piece)) break;
    }
    return w;
  };
  // A BLOB just created is empty and is not cut (over a connection every call is a round trip).
  // One of the contents' length is written over where it stands: cut first, it was given back to
  // its block's heap and placed anew, so contents written again as they were moved in their block
  // (or compacted it), and the block was coded and written as changed. A BLOB of another length
  // is cut first, and so is one that cannot be written over (a file or a link refuses before it
  // writes; the refused write takes back only its own level).
  TnxErrorCode r = 0;
  std::uint32_t held = 0;
  const bool over = !Fresh && size > 0 && size <= static_cast<std::int64_t>(0xFFFFFFFFu) &&
                    C->BlobGetLength(Field, nr, held, false) == 0 && held == static_cast<std::uint64_t>(size);
  if (!over || write() != 0) {
    r = Fresh ? 0 : C->BlobTruncate(Field, nr, 0);
    if (r == 0) r = write();
  } else if (offset < held) {
    // The stream gave less than its size: the BLOB ends where its contents did.
    r = C->BlobTruncate(Field, nr, offset);
  }
  in.SetPosition(0);
  if (r != 0) VizerRaiseError(jivTblCannotWriteBlob, r);
}

bool TjivVizerRecordKit::BlobCreateWithStream(TnxAbstractCursor* C, TnxFieldsDescriptor* Fields, std::int32_t Field,
                                              const Ref<IStream>& X, std::uint8_t* Rec) {
  if (CastByClass<IFileLinkStream>(X.get())) return false;
  TIStreamAdapter in(X);
  const std::int64_t size = in.Size();
  if (size < 0 || size >= static_cast<std::int64_t>(kBlobBlock)) return false;
  // As BlobStoreStream: contents that lie whole in memory from where they lie, any other stream
  // read once into a buffer (what it gives is what the BLOB holds).
  const std::uint8_t* bytes = WholeInMemory(X, size);
  std::unique_ptr<std::uint8_t[]> buf;
  std::int64_t n = size;
  if (!bytes && size > 0) {
    buf.reset(new std::uint8_t[static_cast<std::size_t>(size)]);
    in.SetPosition(0);
    n = std::max<std::int64_t>(in.Read(buf.get(), size), 0);
    bytes = buf.get();
  }
  std::int64_t nr = 0;
  const TnxErrorCode r = C->BlobCreateWith(Field, static_cast<std::uint32_t>(n), bytes, nr);
  in.SetPosition(0);
  if (r != 0) VizerRaiseError(jivTblCannotWriteBlob, r);
  Fields->SetRecordField(Field, Rec, &nr);
  return true;
}

void TjivVizerRecordKit::BlobFreeField(TnxAbstractCursor* C, TnxFieldsDescriptor* Fields, std::int32_t Field, std::uint8_t* Rec) {
  // Deleted, not only let go: the engine's BlobFree ends the cursor's hold of a BLOB and leaves
  // it in the table, so a BLOB emptied or replaced by a file link stayed in the file, held by no
  // record, until the table was packed. The delete takes effect with the changed record.
  const TnxErrorCode r = C->BlobDelete(Field, BlobNrOf(Fields, Field, Rec));
  if (r != 0) VizerRaiseError(jivTblCannotWriteBlob, r);
  Fields->SetRecordField(Field, Rec, nullptr);
}

// A batch read into the caller's buffers (tables and query results alike).
TVizerBatch TjivVizerRecordKit::ReadBatch(TnxAbstractCursor* C, const TjivFieldsInfo& Infos, bool WithBlobs, bool Forward,
                             int RecCount, bool Remote, void* Recs, int RecordSize, TnxMemoryStream& ms,
                             const TVizerFieldPlan* Plan) {
  std::int32_t limit = Remote ? 1048576 : 10485760;
  // The engine makes room for the whole limit at once: a batch of a known number of records
  // asks only for what those records take (and a little for their BLOBs; a batch that reaches
  // the limit early holds fewer records, which the caller reads on with the next batch).
  if (RecCount > 0) {
    const std::int64_t need = 8 + static_cast<std::int64_t>(RecCount) * (4 + C->FieldsDescriptor()->RecordLength()) +
                              (WithBlobs ? 2097152 : 0);
    limit = static_cast<std::int32_t>(std::min<std::int64_t>(limit, need));
  }
  const TnxRecordGetBatchExOptions options = static_cast<TnxRecordGetBatchExOptions>(WithBlobs ? gboBlobs : 0);
  VizerCheckResult(C->RecordGetBatch(limit, options, ms, RecCount > 0 ? RecCount : 0, Forward));
  return VizerReadBatch(C->FieldsDescriptor(), Infos, ms.Memory(), ms.Size(), WithBlobs, Recs, RecordSize,
                       RecCount > 0 ? RecCount : 0, Plan);
}


namespace {

// A text of a key value: the kinds SetKeyFields takes.
TjivValue KeyValue(const TjivValue& V) {
  if (V.IsStream()) throw Exception("TjivVizerTable.SetKeyFields: field type not supported");
  switch (V.VarType()) {
    case varEmpty: case varNull: case varSmallint: case varInteger: case varSingle: case varDouble:
    case varCurrency: case varDate: case varBoolean: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varUInt64: case varString:
      return V;
    default:
      throw Exception("TjivVizerTable.SetKeyFields: field type not supported");
  }
}

}  // namespace

TnxMemoryStream& TjivVizerTable::BatchStream() {
  if (!FBatch) FBatch = std::make_unique<TnxMemoryStream>();
  return *FBatch;
}

const TVizerFieldPlan* TjivVizerTable::FieldPlan() {
  if (!FPlan && FDict) FPlan = VizerFieldPlan(FDict->FieldsDescriptor(), FFields);
  return FPlan.get();
}

const TVizerFieldPlan* TjivVizerTable::KeyPlan() {
  const TVizerFieldPlan* whole = FieldPlan();
  const TjivIndexInfo* index = whole && !FActiveIndex.empty() ? FindIndexInfo(FActiveIndex) : nullptr;
  if (!index) return whole;
  // The index's fields by their engine numbers, compared with the kept plan's at every call, so
  // that another active index, or the same name over other fields after a restructure, never
  // converts the fields of the one before. Under the same whole plan the field list is the one
  // the kept places were found in (a new list drops the plan), so equal numbers give equal places
  // and the list is not walked again for every key.
  std::vector<int>& phys = FKeyScratch;
  phys.clear();
  for (const TjivFieldInfo& k : index->Fields) phys.push_back(k.PhyIndex);
  if (FKeyPlan && FKeyOf == FPlan && FKeyPhys == phys) return FKeyPlan.get();
  // The index's fields by their places in the field list, as the plan names them.
  std::vector<int> fields;
  for (const TjivFieldInfo& k : index->Fields)
    for (std::size_t at = 0; at < FFields.size(); ++at)
      if (FFields[at].PhyIndex == k.PhyIndex && FFields[at].PhyIndex >= 0) fields.push_back(static_cast<int>(at));
  if (!FKeyPlan || FKeyOf != FPlan || FKeyFields != fields) {
    FKeyPlan = VizerFieldPlanOf(*whole, fields);
    FKeyOf = FPlan;
    FKeyFields = std::move(fields);
  }
  FKeyPhys = phys;
  return FKeyPlan.get();
}

void TjivVizerTable::Adjust() {
  if (FStatusPos.Adjusted || !FCursor) return;
  if (FStatusPos.Direction == rdForward) FCursor->RecordGetNext(nxltNoLock, nullptr);
  else FCursor->RecordGetPrior(nxltNoLock, nullptr);
  FStatusPos.Adjusted = true;
}

void TjivVizerTable::First() {
  FLastError = EmptyJivError;
  if (!FCursor) {
    FLastError = jivTblUnknown;
    return;
  }
  const TnxErrorCode r = FCursor->SetToBegin();
  FStatusPos.Adjusted = false;
  FStatusPos.Direction = rdForward;
  FReadRecsStop = false;
  if (r != 0) FLastError = TJivError::Make(jivTblEmpty, r, nxErrorCodeToText(r));
  else CursorMoved();
}

void TjivVizerTable::Last() {
  FLastError = EmptyJivError;
  if (!FCursor) {
    FLastError = jivTblUnknown;
    return;
  }
  const TnxErrorCode r = FCursor->SetToEnd();
  FStatusPos.Adjusted = false;
  FStatusPos.Direction = rdBackward;
  FReadRecsStop = false;
  if (r != 0) FLastError = TJivError::Make(jivTblEmpty, r, nxErrorCodeToText(r));
  else CursorMoved();
}

bool TjivVizerTable::Next() {
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    Adjust();
    const TnxErrorCode r = FCursor->RecordGetNext(nxltNoLock, nullptr);
    // The end is reported as the error it has always been, but not thrown on the way: a reader of
    // many short ranges steps past the end of every one.
    if (r != 0) FLastError = TJivError::Make(jivTblEof, static_cast<std::int32_t>(r), nxErrorCodeToText(r));
    else CursorMoved();
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::Prior() {
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    Adjust();
    const TnxErrorCode r = FCursor->RecordGetPrior(nxltNoLock, nullptr);
    if (r != 0) FLastError = TJivError::Make(jivTblBof, static_cast<std::int32_t>(r), nxErrorCodeToText(r));
    else CursorMoved();
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::Move(int Count) {
  if (!FCursor) return false;
  Adjust();
  bool all = true;
  for (int i = 0; i < std::abs(Count); ++i) {
    const TnxErrorCode r = Count > 0 ? FCursor->RecordGetNext(nxltNoLock, nullptr)
                                     : FCursor->RecordGetPrior(nxltNoLock, nullptr);
    if (r != 0) {
      all = false;
      break;
    }
  }
  CursorMoved();
  return all;
}

bool TjivVizerTable::Seek(const void* Rec, bool SearchEqual, int FieldCount, TjivTableReadingDirection Direction) {
  if (FActiveIndex.empty()) throw Exception("TjivVizerTable.Seek: no active index");
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    FReadRecsStop = false;
    TnxFieldsDescriptor* fields = FDict->FieldsDescriptor();
    fields->InitRecord(FRecBuf.data());
    VizerLogicalToPhysical(fields, FFields, Rec, FRecBuf.data(), nullptr, KeyPlan());
    const TnxSearchKeyAction action = Direction == rdForward ? (SearchEqual ? skaEqualFirst : skaGreaterEqual)
                                                             : (SearchEqual ? skaEqualLast : skaSmallerEqual);
    // A key not found is an answer that writers asking before they add get for nearly every
    // record: it is told as the same error without throwing (a throw cost more than the seek).
    const TnxErrorCode k = FCursor->SetToKey(action, FieldCount, 0, false, FRecBuf.data());
    if (k == 8710) return NoRecord(k);
    VizerCheckResult(k);
    std::vector<std::uint8_t> found(FRecBuf.size());
    const TnxErrorCode r = Direction == rdForward ? FCursor->RecordGetNext(nxltNoLock, found.data())
                                                  : FCursor->RecordGetPrior(nxltNoLock, found.data());
    if (r != 0) return NoRecord(r);
    FStatusPos.Adjusted = true;
    CursorMoved();
    if (SearchEqual) {
      // The engine stands on the nearest key when none is equal (or the equal one is filtered
      // out): an equal search finds only an equal key.
      int cmp = 0;
      VizerCheckResult(FCursor->CompareKeys(FieldCount, 0, false, FRecBuf.data(), false, found.data(), cmp));
      if (cmp != 0) return NoRecord(8710);
    }
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

std::vector<std::uint8_t> TjivVizerTable::KeyRecord(const TjivValues& Values) {
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(GetRecordSize()), 0);
  const TjivIndexInfo* index = FindIndexInfo(FActiveIndex);
  if (!index) throw Exception("TjivVizerTable.SetKeyFields: no active index");
  if (Values.size() > index->Fields.size()) throw EjivException(jivTblInvalidIndexDef, 0, "příliš mnoho hodnot klíče");
  for (std::size_t i = 0; i < Values.size(); ++i) SetValue(rec.data(), index->Fields[i].Index, KeyValue(Values[i]));
  return rec;
}

TjivVizerTable::TKeptKeyRecord::TKeptKeyRecord(TjivVizerTable& Table, const TjivValues& Values) : FTable(Table) {
  const std::size_t size = static_cast<std::size_t>(Table.GetRecordSize());
  // A search asked while the kept record is in use (from a handler called inside one) makes its own.
  std::vector<std::uint8_t>& rec = Table.FKeyRecInUse ? FOwn : Table.FKeyRec;
  if (!Table.FKeyRecInUse) {
    FKept = true;
    Table.FKeyRecInUse = true;
  }
  // Every byte of the kept record is zero between searches: only the key's fields are set, and
  // they are emptied again after each.
  if (rec.size() != size) rec.assign(size, 0);
  FRec = &rec;
  try {
    const TjivIndexInfo* index = Table.FindIndexInfo(Table.FActiveIndex);
    if (!index) throw Exception("TjivVizerTable.SetKeyFields: no active index");
    if (Values.size() > index->Fields.size()) throw EjivException(jivTblInvalidIndexDef, 0, "příliš mnoho hodnot klíče");
    for (std::size_t i = 0; i < Values.size(); ++i) Table.SetValue(rec.data(), index->Fields[i].Index, KeyValue(Values[i]));
  } catch (...) {
    Release();
    throw;
  }
}

void TjivVizerTable::TKeptKeyRecord::Release() {
  if (!FRec) return;
  FTable.NullKeyRecord(*FRec);
  if (FKept) FTable.FKeyRecInUse = false;
  FRec = nullptr;
}

void TjivVizerTable::NullKeyRecord(std::vector<std::uint8_t>& Rec) {
  const TjivIndexInfo* index = FindIndexInfo(FActiveIndex);
  if (!index) {
    RecordNull(Rec.data());
    return;
  }
  for (const TjivFieldInfo& f : index->Fields) JivBufferNullField(Rec.data(), f);
}

bool TjivVizerTable::SeekF(const TjivValues& Values, bool SearchEqual) {
  if (FActiveIndex.empty()) throw Exception("TjivVizerTable.Seek: no active index");
  std::vector<std::uint8_t> rec = KeyRecord(Values);
  const bool ok = Seek(rec.data(), SearchEqual, static_cast<int>(Values.size()), rdForward);
  NullKeyRecord(rec);
  return ok;
}

bool TjivVizerTable::RecordFind(void* Rec, bool WithBlobs, int FieldCount) {
  FLastError = EmptyJivError;
  try {
    if (FActiveIndex.empty()) throw Exception("TjivVizerTable.RecordFind: no active index");
    NeedCursor();
    TnxFieldsDescriptor* fields = FDict->FieldsDescriptor();
    fields->InitRecord(FRecBuf.data());
    VizerLogicalToPhysical(fields, FFields, Rec, FRecBuf.data(), nullptr, KeyPlan());
  } catch (...) {
    return Caught(std::current_exception());
  }
  if (!FindForKey(Rec, WithBlobs, FieldCount, nullptr) && FLastError.Number == jivTblNoRecord) return false;
  return OperationResult();
}

bool TjivVizerTable::FindForKey(void* Rec, bool WithBlobs, int FieldCount, const std::vector<int>* Fields) {
  try {
    TnxFieldsDescriptor* fields = FDict->FieldsDescriptor();
    // The key stays apart from the record the engine writes: kept, as a search is made for
    // thousands of records in turn.
    FFindKey = FRecBuf;
    const TnxErrorCode r = FCursor->RecordGetForKey(FieldCount, 0, false, FFindKey.data(), FRecBuf.data(), true, true);
    if (r != 0) {
      // A missing record is an answer, not a failure: no exception even when asked for them.
      FLastError = jivTblNoRecord;
      return false;
    }
    FStatusPos.Adjusted = true;
    CursorMoved();
    const TVizerFieldPlan* plan = FieldPlan();
    bool blobsAsked = true;
    if (Fields && plan) {
      // The plan of the fields asked is kept while they and the whole plan stay.
      if (!FFindPlan || FFindOf != FPlan || FFindFields != *Fields) {
        FFindPlan = VizerFieldPlanOf(*plan, *Fields);
        FFindOf = FPlan;
        FFindFields = *Fields;
      }
      plan = FFindPlan.get();
      blobsAsked = std::any_of(Fields->begin(), Fields->end(), [&](int f) {
        return f >= 0 && f < static_cast<int>(FFields.size()) && JivIsBlobType(FFields[f].Def.DataType);
      });
    }
    TVizerBlobStreams blobs;
    const bool withBlobs = FHasBlobs && WithBlobs && blobsAsked;
    if (withBlobs) TjivVizerRecordKit::ReadBlobStreams(FCursor, fields, FFields, FRecBuf.data(), blobs, nullptr);
    if (const std::atomic<std::int64_t>* sent = SentRequests()) {
      FFoundRec = FRecBuf;
      FFoundCursor = FCursor;
      FFoundAfter = sent->load();
    }
    VizerPhysicalToLogical(fields, FFields, FRecBuf.data(), Rec, withBlobs ? &blobs : nullptr, plan);
  } catch (...) {
    NoteCaught(std::current_exception());
    return false;
  }
  return true;
}

template <class TRec>
std::vector<const std::uint8_t*> TjivVizerTable::PhysicalRecords(const std::vector<TRec>& Recs,
                                                                 std::vector<std::uint8_t>& Keys) {
  TnxFieldsDescriptor* fields = FDict->FieldsDescriptor();
  const std::size_t recLen = FRecBuf.size();
  Keys.assign(recLen * Recs.size(), 0);
  std::vector<const std::uint8_t*> keyOf(Recs.size());
  std::vector<const void*> of(Recs.size());
  for (std::size_t i = 0; i < Recs.size(); ++i) {
    std::uint8_t* k = Keys.data() + i * recLen;
    fields->InitRecord(k);
    keyOf[i] = k;
    of[i] = Recs[i];
  }
  // The fields are resolved and the reference table taken once for the whole request.
  VizerLogicalToPhysicalEach(fields, FFields, of.data(), of.size(), Keys.data(), static_cast<std::int64_t>(recLen),
                             FieldPlan());
  return keyOf;
}

bool TjivVizerTable::RecordsFind(const std::vector<void*>& Recs, bool WithBlobs, int FieldCount,
                                 std::vector<bool>& Found) {
  Found.assign(Recs.size(), false);
  auto* remote = CastByClass<TnxRemoteCursor>(FCursor);
  if (!remote || Recs.empty()) {
    // In process every search is a call: each record on its own, as RecordFind has it.
    for (std::size_t i = 0; i < Recs.size(); ++i) {
      Found[i] = RecordFind(Recs[i], WithBlobs, FieldCount);
      if (!Found[i] && FLastError.Number != jivTblNoRecord) return false;
    }
    FLastError = EmptyJivError;
    return true;
  }
  FLastError = EmptyJivError;
  try {
    if (FActiveIndex.empty()) throw Exception("TjivVizerTable.RecordsFind: no active index");
    NeedCursor();
    TnxFieldsDescriptor* fields = FDict->FieldsDescriptor();
    std::vector<std::uint8_t> keys;
    const std::vector<const std::uint8_t*> keyOf = PhysicalRecords(Recs, keys);
    // The BLOB fields of the caller's records, as ReadBlobStreams reads them.
    std::vector<std::int32_t> blobFields;
    if (FHasBlobs && WithBlobs)
      for (const TjivFieldInfo& f : FFields)
        if (!f.Ignore && f.Def.Mode == fmData && f.PhyIndex >= 0 && JivIsBlobType(f.Def.DataType))
          blobFields.push_back(f.PhyIndex);
    std::vector<TnxRemoteCursor::TFoundRecord> found;
    VizerCheckResult(remote->RecordsGetForKeys(FieldCount, keyOf, blobFields, found));
    if (found.size() != Recs.size()) VizerRaiseError(jivError, DBIERR_NX_INCOMPATIBLESTREAM);
    bool any = false;
    for (std::size_t i = 0; i < Recs.size(); ++i) {
      const TnxRemoteCursor::TFoundRecord& f = found[i];
      // A missing record is an answer, as with RecordFind.
      if (f.Status != 0 || f.Record.size() > FRecBuf.size()) continue;
      TVizerBlobStreams blobs;
      if (!blobFields.empty()) {
        blobs.assign(static_cast<std::size_t>(fields->FieldCount()), nullptr);
        for (const auto& [field, data] : f.Blobs) {
          if (field < 0 || field >= fields->FieldCount()) continue;
          Ref<IStreamAdapter> st = NewMemoryIStream();
          if (!data.empty()) st->GetStream()->WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
          st->GetStream()->SetPosition(0);
          blobs[static_cast<std::size_t>(field)] = st;
        }
      }
      std::copy(f.Record.begin(), f.Record.end(), FRecBuf.begin());
      VizerPhysicalToLogical(fields, FFields, FRecBuf.data(), Recs[i], blobFields.empty() ? nullptr : &blobs,
                             FieldPlan());
      Found[i] = true;
      any = true;
    }
    // The cursor stands on the last record the server found, as after a search.
    if (any) {
      FStatusPos.Adjusted = true;
      CursorMoved();
    }
  } catch (...) {
    Found.assign(Recs.size(), false);
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::RecordsDeleteIf(const std::vector<const void*>& Recs, int FieldCount,
                                     const std::vector<TDeleteCondition>& Conditions,
                                     std::vector<TDeleteResult>& Results) {
  Results.clear();
  auto* remote = CastByClass<TnxRemoteCursor>(FCursor);
  if (!remote) {
    FLastError = TJivError::Make(jivNotImplemented, 0, "TjivVizerTable.RecordsDeleteIf: no connection");
    return false;
  }
  FLastError = EmptyJivError;
  if (Recs.empty()) return true;
  try {
    if (FActiveIndex.empty()) throw Exception("TjivVizerTable.RecordsDeleteIf: no active index");
    NeedCursor();
    std::vector<TnxRemoteCursor::TDeleteCondition> conds;
    for (const TDeleteCondition& c : Conditions) {
      const auto f = std::find_if(FFields.begin(), FFields.end(), [&](const TjivFieldInfo& I) {
        return !I.Ignore && I.PhyIndex >= 0 && SameText(I.Def.Name, c.Name);
      });
      if (f == FFields.end()) throw Exception("TjivVizerTable.RecordsDeleteIf: no field " + c.Name);
      conds.push_back({f->PhyIndex, c.Greater ? kdGreater : kdEqual});
    }
    std::vector<std::uint8_t> keys;
    const std::vector<const std::uint8_t*> keyOf = PhysicalRecords(Recs, keys);
    std::vector<TnxRemoteCursor::TDeleteAnswer> answers;
    const TnxErrorCode r = remote->RecordsDeleteForKeys(FieldCount, keyOf, conds, answers);
    // The cursor stands where the last search or delete left it.
    FStatusPos.Adjusted = false;
    FStatusPos.Direction = rdForward;
    for (std::size_t i = 0; i < answers.size() && i < Recs.size(); ++i)
      Results.push_back(answers[i].Result == TnxRemoteCursor::TDeleteAnswer::Deleted      ? drDeleted
                        : answers[i].Result == TnxRemoteCursor::TDeleteAnswer::NotMatched ? drNotMatched
                                                                                          : drFailed);
    VizerCheckResult(r);
    if (Results.size() != Recs.size()) VizerRaiseError(jivError, DBIERR_NX_INCOMPATIBLESTREAM);
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::RecordsAddEach(const std::vector<const void*>& Recs, std::vector<bool>& Added) {
  Added.clear();
  auto* remote = CastByClass<TnxRemoteCursor>(FCursor);
  // A BLOB of a record is made before its insert, apart from it: such records go one by one.
  if (!remote || FHasBlobs) {
    FLastError = TJivError::Make(jivNotImplemented, 0, "TjivVizerTable.RecordsAddEach: no connection");
    return false;
  }
  FLastError = EmptyJivError;
  if (Recs.empty()) return true;
  try {
    NeedCursor();
    std::vector<std::uint8_t> recs;
    const std::vector<const std::uint8_t*> of = PhysicalRecords(Recs, recs);
    std::vector<TnxErrorCode> codes;
    const TnxErrorCode r = remote->RecordsInsertEach(of, codes);
    // The cursor stands where the last insert left it.
    FStatusPos.Adjusted = true;
    for (std::size_t i = 0; i < codes.size() && i < Recs.size(); ++i) Added.push_back(codes[i] == 0);
    VizerCheckResult(r);
    if (Added.size() != Recs.size()) VizerRaiseError(jivError, DBIERR_NX_INCOMPATIBLESTREAM);
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::RecordsModifyForKeys(const std::vector<const void*>& Recs, bool WithBlobs, int FieldCount,
                                          std::vector<TJivError>& Errors) {
  Errors.clear();
  auto* remote = CastByClass<TnxRemoteCursor>(FCursor);
  // A lock the caller took stays through a change, which needs the question per record.
  if (!remote || FMayHoldRecordLock || FActiveIndex.empty()) {
    FLastError = TJivError::Make(jivNotImplemented, 0, "TjivVizerTable.RecordsModifyForKeys: no connection");
    return false;
  }
  FLastError = EmptyJivError;
  if (Recs.empty()) return true;
  try {
    NeedCursor();
    FFoundAfter = -1;
    TnxFieldsDescriptor* fields = FDict->FieldsDescriptor();
    const auto len = static_cast<std::size_t>(fields->RecordLength());
    const bool withBlobs = WithBlobs && FHasBlobs;
    constexpr std::int64_t kCarried = 8 * TjivVizerRecordKit::kBlobBlock;
    // A record converted twice, over zeros and over ones: the bits equal in both are those the
    // change sets, which the server lays over the record it finds (RecordModify converts over the
    // record found, so the other bits stay as stored). A conversion writes each field's whole room
    // and its null flag whatever the value (and no BLOB's reference), so these bits are the same
    // for every record of the request: the first record gives them to all.
    std::vector<std::uint8_t> recs(2 * len * Recs.size() + 4), ones(len + 4);
    std::vector<std::vector<std::uint8_t>> contents;
    std::vector<TnxRemoteCursor::TKeyChange> changes;
    changes.reserve(Recs.size());
    const TVizerFieldPlan* plan = FieldPlan();
    for (std::size_t i = 0; i < Recs.size(); ++i) {
      std::uint8_t* rec = recs.data() + 2 * len * i;
      std::uint8_t* written = rec + len;
      TVizerBlobStreams blobs;
      VizerLogicalToPhysical(fields, FFields, Recs[i], rec, withBlobs ? &blobs : nullptr, plan);
      if (i == 0) {
        std::fill(ones.begin(), ones.end(), std::uint8_t{0xFF});
        VizerLogicalToPhysical(fields, FFields, Recs[i], ones.data(), nullptr, plan);
        std::size_t b = 0;
        for (; b + 8 <= len; b += 8) {
          std::uint64_t x, y;
          std::memcpy(&x, rec + b, 8);
          std::memcpy(&y, ones.data() + b, 8);
          const std::uint64_t m = ~(x ^ y);
          std::memcpy(written + b, &m, 8);
        }
        for (; b < len; ++b) written[b] = static_cast<std::uint8_t>(~(rec[b] ^ ones[b]));
      } else {
        std::memcpy(written, recs.data() + len, len);
      }
      TnxRemoteCursor::TKeyChange change{rec, written, {}};
      bool apart = false;
      std::int64_t total = 0;
      for (const TjivFieldInfo& f : FFields) {
        if (!withBlobs) break;
        if (f.Ignore || f.Def.Mode != fmData || f.PhyIndex < 0 || !JivIsBlobType(f.Def.DataType)) continue;
        const Ref<IStream>& x = blobs[static_cast<std::size_t>(f.PhyIndex)];
        TnxRemoteCursor::TKeyChangeBlob b{f.PhyIndex, x != nullptr, nullptr, 0};
        if (x) {
          // As ModifyCarryingBlobs: a file link and contents past a megabyte go step by step.
          if (CastByClass<IFileLinkStream>(x.get())) {
            apart = true;
            break;
          }
          TIStreamAdapter in(x);
          const std::int64_t size = in.Size();
          if (size < 0 || total + size > kCarried) {
            apart = true;
            break;
          }
          total += size;
          std::vector<std::uint8_t>& data = contents.emplace_back(static_cast<std::size_t>(size));
          in.SetPosition(0);
          if (size) in.ReadBuffer(data.data(), size);
          in.SetPosition(0);
          b.Data = data.data();
          b.Len = static_cast<std::uint32_t>(size);
        }
        change.Blobs.push_back(b);
      }
      // The caller changes such a record itself, and asks again for the rest after it.
      if (apart) break;
      changes.push_back(std::move(change));
    }
    std::vector<TnxRemoteCursor::TKeyChangeAnswer> answers;
    const TnxErrorCode r =
        changes.empty() ? 0 : remote->RecordsModifyForKeys(FieldCount, true, changes, answers);
    // The cursor stands on the record of the last search.
    if (!answers.empty()) {
      FStatusPos.Adjusted = true;
      CursorMoved();
    }
    for (const TnxRemoteCursor::TKeyChangeAnswer& a : answers) {
      if (a.Result == TnxRemoteCursor::TKeyChangeAnswer::NotCarried) break;
      if (a.Result == TnxRemoteCursor::TKeyChangeAnswer::NotFound) Errors.push_back(jivTblNoRecord);
      else if (a.Code != 0)
        Errors.push_back(
            TJivError::Make(jivTblCannotWriteRecord, static_cast<std::int32_t>(a.Code), nxErrorCodeToText(a.Code)));
      else Errors.push_back(EmptyJivError);
    }
    VizerCheckResult(r);
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

const std::atomic<std::int64_t>* TjivVizerTable::SentRequests() const {
  auto* remote = CastByClass<TnxRemoteCursor>(FCursor);
  if (!remote || !remote->RemoteSession() || !remote->RemoteSession()->RemoteEngine()) return nullptr;
  TnxClientTransport* transport = remote->RemoteSession()->RemoteEngine()->Transport();
  return transport ? &transport->Stats.MessagesSent : nullptr;
}

bool TjivVizerTable::RecordFindF(const TjivValues& Values, void* Rec, bool WithBlobs) {
  return FindByValues(Values, Rec, WithBlobs, nullptr);
}

bool TjivVizerTable::RecordFindFFields(const TjivValues& Values, void* Rec, bool WithBlobs,
                                       const std::vector<int>& Fields) {
  return FindByValues(Values, Rec, WithBlobs, Fields.empty() ? nullptr : &Fields);
}

bool TjivVizerTable::FindByValues(const TjivValues& Values, void* Rec, bool WithBlobs, const std::vector<int>* Fields) {
  if (FActiveIndex.empty()) {
    FLastError = TJivError::Make(jivError, 0, "TjivVizerTable.RecordFind: no active index");
    return OperationResult();
  }
  FLastError = EmptyJivError;
  bool found = false;
  bool converted = false;
  {
    // The key is made in the table's own key record and converted from there: the caller's
    // record is written only by what is found, every field of it (or every field asked and the
    // others emptied), so it is not emptied first. A key that cannot be made throws, as ever.
    TKeptKeyRecord key(*this, Values);
    try {
      NeedCursor();
      TnxFieldsDescriptor* fields = FDict->FieldsDescriptor();
      fields->InitRecord(FRecBuf.data());
      VizerLogicalToPhysical(fields, FFields, key.Data(), FRecBuf.data(), nullptr, KeyPlan());
      converted = true;
    } catch (...) {
      NoteCaught(std::current_exception());
    }
  }
  if (converted) found = FindForKey(Rec, WithBlobs, static_cast<int>(Values.size()), Fields);
  if (found) return true;
  // Not found (or failed): the record is the key as it was given, as a search always left it.
  const TJivError error = FLastError;
  RecordNull(Rec);
  const std::vector<std::uint8_t> key = KeyRecord(Values);  // made above: it does not throw here
  std::memcpy(Rec, key.data(), key.size());                 // the key's references move to Rec
  FLastError = error;
  // A missing record is an answer, not a failure: no exception even when asked for them.
  if (FLastError.Number == jivTblNoRecord) return false;
  return OperationResult();
}

bool TjivVizerTable::RecordRead(void* Rec, bool WithBlobs) {
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    Adjust();
    const TnxErrorCode r = FCursor->RecordGet(nxltNoLock, FRecBuf.data());
    if (r != 0) VizerRaiseError(jivTblNoRecord, r);
    TnxFieldsDescriptor* fields = FDict->FieldsDescriptor();
    TVizerBlobStreams blobs;
    const bool withBlobs = FHasBlobs && WithBlobs;
    if (withBlobs) TjivVizerRecordKit::ReadBlobStreams(FCursor, fields, FFields, FRecBuf.data(), blobs, nullptr);
    VizerPhysicalToLogical(fields, FFields, FRecBuf.data(), Rec, withBlobs ? &blobs : nullptr, FieldPlan());
    if (FCursorChanged && FOnCursorChange) {
      FCursorChanged = false;
      FOnCursorChange(Rec);
    }
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::RecordReadBlobs(void* Rec, const std::vector<std::string>& BlobFields) {
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    Adjust();
    const TnxErrorCode r = FCursor->RecordGet(nxltNoLock, FRecBuf.data());
    if (r != 0) VizerRaiseError(jivTblNoRecord, r);
    TnxFieldsDescriptor* fields = FDict->FieldsDescriptor();
    TVizerBlobStreams blobs;
    const bool withBlobs = FHasBlobs && !BlobFields.empty();
    if (withBlobs) TjivVizerRecordKit::ReadBlobStreams(FCursor, fields, FFields, FRecBuf.data(), blobs, &BlobFields);
    VizerPhysicalToLogical(fields, FFields, FRecBuf.data(), Rec, withBlobs ? &blobs : nullptr, FieldPlan());
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::RecordsRead(void* Recs, int RecCount, int& RecRead, bool WithBlobs,
                                 TjivTableReadingDirection Direction) {
  return ReadRecords(Recs, RecCount, RecRead, WithBlobs, Direction, nullptr);
}

bool TjivVizerTable::RecordsReadFields(void* Recs, int RecCount, int& RecRead, bool WithBlobs,
                                       TjivTableReadingDirection Direction, const std::vector<int>& Fields) {
  if (Fields.empty()) return ReadRecords(Recs, RecCount, RecRead, WithBlobs, Direction, nullptr);
  const TVizerFieldPlan* whole = nullptr;
  try {
    NeedCursor();
    whole = FieldPlan();
  } catch (...) {
    RecRead = 0;
    return Caught(std::current_exception());
  }
  // The plan of the fields asked is kept while they and the whole plan stay.
  if (!whole) return ReadRecords(Recs, RecCount, RecRead, WithBlobs, Direction, nullptr);
  if (!FSubsetPlan || FSubsetOf != FPlan || FSubsetFields != Fields) {
    FSubsetPlan = VizerFieldPlanOf(*whole, Fields);
    FSubsetOf = FPlan;
    FSubsetFields = Fields;
  }
  return ReadRecords(Recs, RecCount, RecRead, WithBlobs, Direction, FSubsetPlan.get());
}

bool TjivVizerTable::ReadRecords(void* Recs, int RecCount, int& RecRead, bool WithBlobs,
                                 TjivTableReadingDirection Direction, const TVizerFieldPlan* Plan) {
  RecRead = 0;
  FLastError = EmptyJivError;
  if (FReadRecsStop) return false;
  TJivError end;
  try {
    NeedCursor();
    if (FStatusPos.Adjusted) {
      // The batch begins with the current record: one step back first.
      if (Direction == rdForward) FCursor->RecordGetPrior(nxltNoLock, nullptr);
      else FCursor->RecordGetNext(nxltNoLock, nullptr);
      FStatusPos.Adjusted = false;
    }
    if (!Plan) Plan = FieldPlan();
    TVizerBatch batch =
        TjivVizerRecordKit::ReadBatch(FCursor, FFields, FHasBlobs && WithBlobs, Direction == rdForward, RecCount,
                                      Remote(), Recs, GetRecordSize(), BatchStream(), Plan);
    RecRead = batch.Count;
    // A batch that reached the engine's size limit (large BLOBs, the smaller limit of a remote
    // reply) holds fewer records: the next ones follow until the caller's count is read.
    while (batch.Status == 0 && batch.Count > 0 && RecCount > 0 && RecRead < RecCount) {
      batch = TjivVizerRecordKit::ReadBatch(FCursor, FFields, FHasBlobs && WithBlobs, Direction == rdForward,
                                            RecCount - RecRead, Remote(),
                                            static_cast<std::uint8_t*>(Recs) +
                                                static_cast<std::size_t>(RecRead) * GetRecordSize(),
                                            GetRecordSize(), BatchStream(), Plan);
      RecRead += batch.Count;
    }
    batch.Count = RecRead;
    if (batch.Status == 8705 || batch.Status == 8706) {
      if (batch.Count > 0) FReadRecsStop = true;
      else end = VizerEndOfRecords(batch.Status);
    } else if (batch.Status != 0) {
      VizerRaiseError(jivError, batch.Status);
    }
    // The engine cursor stands on the batch's last record; the table's position is the record
    // after it (in the batch's direction), which the next step reaches.
    if (end.Number == jivNone) {
      FStatusPos.Direction = Direction;
      if (batch.Count > 0) CursorMoved();
    }
  } catch (...) {
    return Caught(std::current_exception());
  }
  // The end of the records is reported as the error it has always been, never raised on the way:
  // a reader of many short ranges meets it at every range.
  if (end.Number != jivNone) FLastError = std::move(end);
  return OperationResult();
}

bool TjivVizerTable::RecordsReadWriteEverySlot() {
  // The batch read writes or empties every field of its plan, null ones and those a reader of
  // some fields leaves out; only a field the engine's table lacks keeps what its slot held.
  return std::all_of(FFields.begin(), FFields.end(), [](const TjivFieldInfo& F) {
    return F.LogOffset < 0 || !JivIsRefType(F.Def.DataType) || (!F.Ignore && F.PhyIndex >= 0);
  });
}

bool TjivVizerTable::GetBookmark(TBytes& Bookmark) {
  FLastError = EmptyJivError;
  Bookmark.clear();
  const int size = GetBookmarkSize();
  if (size < 1) return false;
  try {
    NeedCursor();
    Adjust();
    Bookmark.assign(static_cast<std::size_t>(size), 0);
    VizerCheckResult(FCursor->GetBookmark(Bookmark.data(), static_cast<std::uint32_t>(size)));
  } catch (...) {
    Bookmark.clear();
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::SetToBookmark(const TBytes& Bookmark) {
  FLastError = EmptyJivError;
  if (!FCursor || Bookmark.empty()) return false;
  if (FCursor->SetToBookmark(Bookmark.data(), static_cast<std::uint32_t>(Bookmark.size())) != 0) return false;
  if (FCursor->RecordGet(nxltNoLock, FRecBuf.data()) != 0) return false;
  // The table stands on the bookmarked record: the next read reads it, the next move leaves it.
  FStatusPos.Adjusted = true;
  FReadRecsStop = false;
  CursorMoved();
  return true;
}

bool TjivVizerTable::ApplyRange(const void* Rec1, const void* Rec2, int FieldCount1, int FieldCount2) {
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    if (!Rec1 && !Rec2) {
      FCursor->RangeReset();
      FActiveRange = false;
      return true;
    }
    TnxFieldsDescriptor* fields = FDict->FieldsDescriptor();
    // Each end is made anew in its kept buffer (InitRecord clears it whole): a range set for every
    // row of a batch (its next order) allocated and cleared two records each time.
    std::vector<std::uint8_t>& low = FRangeLow;
    std::vector<std::uint8_t>& high = FRangeHigh;
    low.resize(FRecBuf.size());
    high.resize(FRecBuf.size());
    if (Rec1) {
      fields->InitRecord(low.data());
      VizerLogicalToPhysical(fields, FFields, Rec1, low.data(), nullptr, KeyPlan());
    }
    if (Rec2) {
      fields->InitRecord(high.data());
      VizerLogicalToPhysical(fields, FFields, Rec2, high.data(), nullptr, KeyPlan());
    }
    const TnxErrorCode r = FCursor->RangeSet(Rec1 ? FieldCount1 : 0, 0, false, Rec1 ? low.data() : nullptr, true,
                                             Rec2 ? FieldCount2 : 0, 0, false, Rec2 ? high.data() : nullptr, true);
    if (r != 0) VizerRaiseError(jivError, r);
    FActiveRange = true;
    FStatusPos.Adjusted = false;
    FStatusPos.Direction = rdForward;
    FReadRecsStop = false;
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::RangeApply(const void* Rec1, const void* Rec2, int FieldCount1, int FieldCount2) {
  if (FActiveIndex.empty()) throw Exception("TjivVizerTable.RangeApply: no active index");
  return ApplyRange(Rec1, Rec2, FieldCount1, FieldCount2);
}

bool TjivVizerTable::RangeApplyF(const TjivValues& Values1, const TjivValues& Values2) {
  if (FActiveIndex.empty()) throw Exception("TjivVizerTable.RangeApplyF: no active index");
  std::vector<std::uint8_t> r1, r2;
  if (!Values1.empty()) r1 = KeyRecord(Values1);
  if (!Values2.empty()) r2 = KeyRecord(Values2);
  const bool ok = ApplyRange(r1.empty() ? nullptr : r1.data(), r2.empty() ? nullptr : r2.data(),
                             static_cast<int>(Values1.size()), static_cast<int>(Values2.size()));
  if (!r1.empty()) NullKeyRecord(r1);
  if (!r2.empty()) NullKeyRecord(r2);
  return ok;
}

void TjivVizerTable::RangeClear() {
  FLastError = EmptyJivError;
  if (FCursor) FCursor->RangeReset();
  FActiveRange = false;
  FStatusPos.Adjusted = false;
  FStatusPos.Direction = rdForward;
}

void TjivVizerTable::DropKeptBounds(bool Engine) {
  if (Engine && FCursor && FKeptBounds.Cursor == FCursor && FKeptBounds.Id != 0) {
    // Off or on, it goes from the cursor: a filter left behind would pass records nobody asked.
    FCursor->FilterDeactivate(FKeptBounds.Id);
    FCursor->FilterRemove(FKeptBounds.Id);
  }
  FKeptBounds.Cursor = nullptr;
  FKeptBounds.Name.clear();
  FKeptBounds.Bounds.clear();
  FKeptBounds.Id = 0;
  FKeptBounds.On = false;
}

void TjivVizerTable::RemoveNamedFilter(const TjivFilterInfo& Old, const std::string& Name) {
  if (FKeptBounds.On && FKeptBounds.Cursor == FCursor && FKeptBounds.Id == Old.FilterID) {
    FilterInfoRemove(Name);
    DropKeptBounds(true);
    return;
  }
  const TnxErrorCode r = FCursor->FilterRemove(Old.FilterID);
  if (r != 0) VizerRaiseError(jivError, r);
  FilterInfoRemove(Name);
}

bool TjivVizerTable::FilterApply(const std::string& Name, const std::string& Definition) {
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    if (const TjivFilterInfo* old = FindFilterInfo(Name)) RemoveNamedFilter(*old, Name);
    if (Definition.empty()) return true;
    const TnxFilterID id = VizerFilterAdd(FCursor, Definition);
    FilterInfoAdd(TjivFilterInfo{Name, static_cast<std::uint32_t>(id), Definition});
    FStatusPos.Adjusted = false;
    FStatusPos.Direction = rdForward;
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::FilterApplyBounds(const std::string& Name, const TjivFieldBoundsList& Bounds) {
  FLastError = EmptyJivError;
  const std::string condition = JivBoundsCondition(Bounds);
  try {
    NeedCursor();
    if (FKeptBounds.Cursor != FCursor) DropKeptBounds(false);
    const bool same = FKeptBounds.Id != 0 && FKeptBounds.Name == Name && FKeptBounds.Bounds == Bounds;
    const TjivFilterInfo* old = FindFilterInfo(Name);
    if (same && FKeptBounds.On && old && old->FilterID == FKeptBounds.Id) {
      // The filter stands as asked: only the position starts anew, as after a new filter.
      FStatusPos.Adjusted = false;
      FStatusPos.Direction = rdForward;
      return true;
    }
    if (same && !FKeptBounds.On && !old) {
      VizerCheckResult(FCursor->FilterActivate(FKeptBounds.Id));
      FKeptBounds.On = true;
      FilterInfoAdd(TjivFilterInfo{Name, FKeptBounds.Id, condition});
      FStatusPos.Adjusted = false;
      FStatusPos.Direction = rdForward;
      return true;
    }
    if (old) RemoveNamedFilter(*old, Name);
    // Other bounds: the filter kept off goes, one is kept at most.
    if (FKeptBounds.Id != 0 && !FKeptBounds.On) DropKeptBounds(true);
    // Whether the cursor is of a remote server is asked once per cursor.
    if (FBoundsCursor != FCursor) {
      FBoundsLocal = !dynamic_cast<TnxRemoteCursor*>(FCursor);
      FBoundsCursor = FCursor;
      FBoundFields = TVizerBoundFields{};
    }
    TnxFilterID id = 0;
    if (!FBoundsLocal || !VizerFilterAddBounds(FCursor, Bounds, FBoundFields, id)) return FilterApply(Name, condition);
    // Kept with the condition it stands for, so that the filters a caller lists read the same.
    FilterInfoAdd(TjivFilterInfo{Name, static_cast<std::uint32_t>(id), condition});
    if (FKeptBounds.Id == 0) {
      FKeptBounds.Cursor = FCursor;
      FKeptBounds.Name = Name;
      FKeptBounds.Bounds = Bounds;
      FKeptBounds.Id = static_cast<std::uint32_t>(id);
      FKeptBounds.On = true;
    }
    FStatusPos.Adjusted = false;
    FStatusPos.Direction = rdForward;
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::FilterRemove(const std::string& Name) {
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    if (FKeptBounds.Cursor != FCursor) DropKeptBounds(false);
    if (Name == "*") {
      // Every filter of the cursor goes, the one kept off too.
      if (!FFilters.empty() || FKeptBounds.Id != 0) {
        VizerCheckResult(FCursor->FilterDeactivate(0));
        VizerCheckResult(FCursor->FilterRemove(0));
      }
      DropKeptBounds(false);
      FilterInfoRemove("*");
    } else {
      const TjivFilterInfo* f = FindFilterInfo(Name);
      if (!f) return true;
      VizerCheckResult(FCursor->FilterDeactivate(f->FilterID));
      if (FKeptBounds.On && f->FilterID == FKeptBounds.Id) {
        // Switched off only: the same bounds again switch it on.
        FKeptBounds.On = false;
      } else {
        VizerCheckResult(FCursor->FilterRemove(f->FilterID));
      }
      FilterInfoRemove(Name);
    }
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::InLocalTransaction() {
  if (!FCursor || CastByClass<TnxRemoteCursor>(FCursor)) return false;
  TnxAbstractDatabase* db = VizerDb()->GetEngineDatabase();
  std::int32_t level = -1;
  return db && db->TransactionGetLevel(level) == 0 && level >= 0;
}

bool TjivVizerTable::RecordAdd(const void* Rec) {
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    TnxFieldsDescriptor* fields = FDict->FieldsDescriptor();
    fields->InitRecord(FRecBuf.data());
    TVizerBlobStreams blobs;
    VizerLogicalToPhysical(fields, FFields, Rec, FRecBuf.data(), FHasBlobs ? &blobs : nullptr, FieldPlan());
    bool anyBlob = false;
    for (const auto& b : blobs) anyBlob = anyBlob || b;
    std::vector<std::int32_t> made;  // the fields whose BLOB this add has created
    bool takenBack = false;          // a refusal deletes them (at the caller's level)
    auto insert = [&] {
      for (const TjivFieldInfo& f : FFields) {
        if (f.Ignore || f.Def.Mode != fmData || f.PhyIndex < 0 || !JivIsBlobType(f.Def.DataType)) continue;
        const Ref<IStream>& x = blobs[static_cast<std::size_t>(f.PhyIndex)];
        if (!x) continue;
        if (takenBack && TjivVizerRecordKit::BlobCreateWithStream(FCursor, fields, f.PhyIndex, x, FRecBuf.data())) {
          made.push_back(f.PhyIndex);
          continue;
        }
        TjivVizerRecordKit::BlobCreateForStream(FCursor, fields, f.PhyIndex, x, FRecBuf.data());
        made.push_back(f.PhyIndex);
        TjivVizerRecordKit::BlobStoreStream(FCursor, fields, f.PhyIndex, x, FRecBuf.data(), true, takenBack);
      }
      const TnxErrorCode r = FCursor->RecordInsert(nxltNoLock, FRecBuf.data());
      if (r != 0) VizerRaiseError(jivTblCannotWriteRecord, r);
    };
    if (!anyBlob) {
      insert();
    } else if (!InLocalTransaction()) {
      TjivVizerRecordKit::InTransaction(VizerDb()->GetEngineDatabase(), insert);
    } else {
      // Inside the caller's transaction of the engine in this process the record and its BLOBs
      // are written at the caller's level: a level of the record's own copied every block the
      // add touched (the record's, each index's leaf, the BLOB's) and merged them back at its
      // commit, most of the work of a batch of adds. A refused add deletes the BLOBs it made,
      // as the level's rollback did, so that the caller's commit keeps none that no record holds
      // (their space stays free in the heap); the caller's rollback takes every add back. The
      // add's own failure is the one reported: a BLOB whose delete fails too stays until a pack.
      // Since a refusal takes the whole BLOB back, a BLOB of one piece is made with its contents
      // in one step of the engine without a level of its own, and longer contents are written
      // without one too (a refused write may leave part of them, in a BLOB that goes).
      takenBack = true;
      try {
        insert();
      } catch (...) {
        for (const std::int32_t field : made)
          if (const std::int64_t nr = TjivVizerRecordKit::BlobNrOf(fields, field, FRecBuf.data()))
            FCursor->BlobDelete(field, nr);
        throw;
      }
    }
    FStatusPos.Adjusted = true;
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::RecordsAdd(const void* Recs, int RecCount) {
  FLastError = EmptyJivError;
  if (RecCount <= 0) return true;
  try {
    NeedCursor();
    TnxFieldsDescriptor* fields = FDict->FieldsDescriptor();
    const std::int64_t recLen = fields->RecordLength();
    const int recSize = GetRecordSize();
    if (FHasBlobs) {
      // A file link has no contents to carry in a batch: such records go one by one, all of
      // them in one transaction.
      bool links = false;
      for (int i = 0; i < RecCount && !links; ++i)
        for (const TjivFieldInfo& f : FFields)
          if (!f.Ignore && f.LogOffset >= 0 && JivIsStreamType(f.Def.DataType) &&
              dynamic_cast<IFileLinkStream*>(
                  JivSlotStream(static_cast<const std::uint8_t*>(Recs) + static_cast<std::size_t>(i) * recSize + f.LogOffset)
                      .get()))
            links = true;
      if (links) {
        TjivVizerRecordKit::InTransaction(VizerDb()->GetEngineDatabase(), [&] {
          for (int i = 0; i < RecCount; ++i)
            if (!RecordAdd(static_cast<const std::uint8_t*>(Recs) + static_cast<std::size_t>(i) * recSize))
              CheckJivError(FLastError);
        });
        return OperationResult();
      }
    }
    // The batch stream of the table, kept from call to call (its memory is mapped once).
    TnxMemoryStream& ms = BatchStream();
    // A batch without BLOBs is sized from the last one's size, not from empty: grown from empty,
    // every byte was cleared here and then again by the records' set-up below.
    if (FHasBlobs) ms.SetSize(0);
    ms.SetPosition(0);
    ms.SetCapacity(524288);
    const std::uint32_t count = static_cast<std::uint32_t>(RecCount);
    const std::int64_t block = 4 + recLen;
    const auto* in = static_cast<const std::uint8_t*>(Recs);
    if (!FHasBlobs) {
      // Every block is a length and a record of the same size: the records are converted in
      // place, all of them in one pass.
      ms.SetSize(8 + block * RecCount);
      std::uint8_t* base = ms.Memory();
      std::memset(base, 0, 4);
      std::memcpy(base + 4, &count, 4);
      const std::uint32_t len = static_cast<std::uint32_t>(recLen);
      for (int i = 0; i < RecCount; ++i) {
        std::memcpy(base + 8 + block * i, &len, 4);
        fields->InitRecord(base + 8 + block * i + 4);
      }
      VizerLogicalToPhysicalBatch(fields, FFields, in, RecCount, recSize, base + 12, block, nullptr,
                                  FieldPlan());
      ms.SetPosition(ms.Size());
    } else {
      // A block holds its record and then its BLOBs' contents, so that the engine finds every
      // BLOB of a record inside that record's block.
      std::vector<std::uint8_t> recs(static_cast<std::size_t>(recLen) * static_cast<std::size_t>(RecCount));
      std::vector<TVizerBlobStreams> blobs(static_cast<std::size_t>(RecCount));
      std::vector<TVizerBlobStreams*> blobPtrs(static_cast<std::size_t>(RecCount));
      for (int i = 0; i < RecCount; ++i) {
        fields->InitRecord(recs.data() + static_cast<std::size_t>(i) * recLen);
        blobPtrs[static_cast<std::size_t>(i)] = &blobs[static_cast<std::size_t>(i)];
      }
      VizerLogicalToPhysicalBatch(fields, FFields, in, RecCount, recSize, recs.data(), recLen, blobPtrs.data(),
                                  FieldPlan());
      ms.SetSize(8);
      std::memset(ms.Memory(), 0, 4);
      std::memcpy(ms.Memory() + 4, &count, 4);
      ms.SetPosition(8);
      for (int i = 0; i < RecCount; ++i) {
        std::uint8_t* rec = recs.data() + static_cast<std::size_t>(i) * recLen;
        const std::int64_t lenPos = ms.Position();
        const std::int64_t start = lenPos + 4;
        ms.SetSize(start + recLen);
        std::int64_t end = start + recLen;
        for (const TjivFieldInfo& f : FFields) {
          if (f.Ignore || f.Def.Mode != fmData || f.PhyIndex < 0 || !JivIsBlobType(f.Def.DataType)) continue;
          const Ref<IStream>& x = blobs[static_cast<std::size_t>(i)][static_cast<std::size_t>(f.PhyIndex)];
          if (!x) continue;
          TIStreamAdapter src(x);
          const std::int64_t size = src.Size();
          if (size <= 0) continue;
          ms.SetSize(end + 4 + size);
          const std::uint32_t n = static_cast<std::uint32_t>(size);
          std::memcpy(ms.Memory() + end, &n, 4);
          src.SetPosition(0);
          src.ReadBuffer(ms.Memory() + end + 4, size);
          src.SetPosition(0);
          fields->SetRecordField(f.PhyIndex, rec, &end);
          end += 4 + size;
        }
        std::memcpy(ms.Memory() + start, rec, static_cast<std::size_t>(recLen));
        const std::uint32_t len = static_cast<std::uint32_t>(end - start);
        std::memcpy(ms.Memory() + lenPos, &len, 4);
        ms.SetPosition(end);
      }
    }
    ms.SetPosition(0);
    // Over a connection the server brackets the batch itself: one round trip instead of three.
    auto* remote = CastByClass<TnxRemoteCursor>(FCursor);
    if (remote) {
      const TnxErrorCode r = remote->RecordInsertBatchInTransaction(ms);
      if (r != 0) VizerRaiseError(jivTblCannotWriteRecord, r);
    } else {
      TjivVizerRecordKit::InTransaction(VizerDb()->GetEngineDatabase(), [&] {
        const TnxErrorCode r = FCursor->RecordInsertBatch(ms);
        if (r != 0) VizerRaiseError(jivTblCannotWriteRecord, r);
      });
    }
    FStatusPos.Adjusted = true;
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::RecordModify(const void* Rec, bool WithBlobs) {
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    Adjust();
    TnxFieldsDescriptor* fields = FDict->FieldsDescriptor();
    // The record just found needs no second read: no request has left the connection since the
    // search, so the cursor stands where it stood and the server's record is what the search
    // gave (a change by another client meanwhile is the server's to refuse, as it was between a
    // read here and the change).
    const std::atomic<std::int64_t>* sent = SentRequests();
    const bool found = sent && FFoundCursor == FCursor && FFoundAfter >= 0 && sent->load() == FFoundAfter &&
                       FFoundRec.size() == FRecBuf.size();
    FFoundAfter = -1;
    if (found) {
      std::memcpy(FRecBuf.data(), FFoundRec.data(), FRecBuf.size());
    } else {
      const TnxErrorCode r = FCursor->RecordGet(nxltNoLock, FRecBuf.data());
      if (r != 0) VizerRaiseError(jivTblNoRecord, r);
    }
    const bool withBlobs = WithBlobs && FHasBlobs;
    TVizerBlobStreams blobs;
    VizerLogicalToPhysical(fields, FFields, Rec, FRecBuf.data(), withBlobs ? &blobs : nullptr, FieldPlan());
    if (withBlobs && ModifyCarryingBlobs(blobs)) return OperationResult();
    auto modify = [&] {
      if (withBlobs) {
        for (const TjivFieldInfo& f : FFields) {
          if (f.Ignore || f.Def.Mode != fmData || f.PhyIndex < 0 || !JivIsBlobType(f.Def.DataType)) continue;
          const Ref<IStream>& x = blobs[static_cast<std::size_t>(f.PhyIndex)];
          const bool held = TjivVizerRecordKit::BlobNrOf(fields, f.PhyIndex, FRecBuf.data()) != 0;
          if (!held && x) {
            TjivVizerRecordKit::BlobCreateForStream(FCursor, fields, f.PhyIndex, x, FRecBuf.data());
            TjivVizerRecordKit::BlobStoreStream(FCursor, fields, f.PhyIndex, x, FRecBuf.data(), true);
          } else if (held && !x) {
            TjivVizerRecordKit::BlobFreeField(FCursor, fields, f.PhyIndex, FRecBuf.data());
          } else if (held && x) {
            if (dynamic_cast<IFileLinkStream*>(x.get())) {
              TjivVizerRecordKit::BlobFreeField(FCursor, fields, f.PhyIndex, FRecBuf.data());
              TjivVizerRecordKit::BlobCreateForStream(FCursor, fields, f.PhyIndex, x, FRecBuf.data());
            }
            TjivVizerRecordKit::BlobStoreStream(FCursor, fields, f.PhyIndex, x, FRecBuf.data(), false);
          }
        }
      }
      // A lock the caller took stays; without one the engine is not asked to keep any, since a
      // kept lock needs the changed record to stay inside the range and filters.
      TnxLockPresent locked = lpNotAtAll;
      if (FMayHoldRecordLock && FCursor->RecordIsLocked(nxltWriteLock, locked) != 0) locked = lpNotAtAll;
      const TnxErrorCode m = FCursor->RecordModify(FRecBuf.data(), locked != lpYesByUs);
      if (m != 0) VizerRaiseError(jivTblCannotWriteRecord, m);
    };
    if (withBlobs) TjivVizerRecordKit::InTransaction(VizerDb()->GetEngineDatabase(), modify);
    else modify();
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::ModifyCarryingBlobs(const TVizerBlobStreams& Blobs) {
  // Over a connection a change that only rewrites BLOBs the record holds already goes as one
  // request carrying their contents: the start, each BLOB's truncate and write, the change and the
  // commit were a round trip each. A BLOB made or freed by the change (its number goes into the
  // record), a file link and contents past a megabyte take the steps one by one.
  auto* remote = CastByClass<TnxRemoteCursor>(FCursor);
  if (!remote) return false;
  constexpr std::int64_t kCarried = 8 * TjivVizerRecordKit::kBlobBlock;
  TnxFieldsDescriptor* fields = FDict->FieldsDescriptor();
  std::vector<std::vector<std::uint8_t>> contents;
  std::vector<TnxRemoteCursor::TBlobContents> carried;
  std::int64_t total = 0;
  for (const TjivFieldInfo& f : FFields) {
    if (f.Ignore || f.Def.Mode != fmData || f.PhyIndex < 0 || !JivIsBlobType(f.Def.DataType)) continue;
    const Ref<IStream>& x = Blobs[static_cast<std::size_t>(f.PhyIndex)];
    const std::int64_t nr = TjivVizerRecordKit::BlobNrOf(fields, f.PhyIndex, FRecBuf.data());
    if (nr == 0 && !x) continue;
    if (nr == 0 || !x || CastByClass<IFileLinkStream>(x.get())) return false;
    TIStreamAdapter in(x);
    const std::int64_t size = in.Size();
    if (size < 0 || total + size > kCarried) return false;
    total += size;
    std::vector<std::uint8_t>& data = contents.emplace_back(static_cast<std::size_t>(size));
    in.SetPosition(0);
    if (size) in.ReadBuffer(data.data(), size);
    in.SetPosition(0);
    carried.push_back({f.PhyIndex, nr, nullptr, static_cast<std::uint32_t>(size)});
  }
  for (std::size_t k = 0; k < carried.size(); ++k) carried[k].Data = contents[k].data();
  TnxLockPresent locked = lpNotAtAll;
  if (FMayHoldRecordLock && FCursor->RecordIsLocked(nxltWriteLock, locked) != 0) locked = lpNotAtAll;
  const TnxErrorCode m = remote->RecordModifyWithBlobs(FRecBuf.data(), locked != lpYesByUs, carried);
  if (m != 0) VizerRaiseError(jivTblCannotWriteRecord, m);
  return true;
}

bool TjivVizerTable::RecordDelete() {
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    Adjust();
    const TnxErrorCode r = FCursor->RecordDelete(nullptr);
    if (r != 0) VizerRaiseError(jivError, r);
    // The engine cursor stands in the gap the record left: the table stands on the record that
    // followed it, which the next read or step reaches.
    FStatusPos.Adjusted = false;
    FStatusPos.Direction = rdForward;
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::Clear() {
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    const std::uint32_t old = FCursor->Timeout();
    FCursor->PutTimeout(60000);
    const TnxErrorCode r = FCursor->DeleteRecords();
    FCursor->PutTimeout(old);
    if (r == 0) FStatusPos.Adjusted = false;
    VizerCheckResult(r);
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::AutoIncSet(std::uint32_t Value) {
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    VizerCheckResult(FCursor->AutoIncSet(Value));
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::Locate(const std::vector<std::string>& Fields, const TjivValues& Values, bool CaseSensitive) {
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    if (Fields.size() != Values.size()) throw EjivException(jivError, 0, "počet polí a hodnot se liší");
    std::vector<int> idx;
    for (const std::string& n : Fields) {
      const int i = FieldIndex(n);
      if (i < 0) throw EjivException(jivError, 0, "neznámé pole " + n);
      idx.push_back(i);
    }
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(GetRecordSize()), 0);
    Adjust();
    TnxErrorCode r = FCursor->RecordGet(nxltNoLock, nullptr);
    if (r != 0) r = FCursor->RecordGetNext(nxltNoLock, nullptr);
    while (r == 0) {
      if (FCursor->RecordGet(nxltNoLock, FRecBuf.data()) == 0) {
        VizerPhysicalToLogical(FDict->FieldsDescriptor(), FFields, FRecBuf.data(), rec.data(), nullptr);
        bool all = true;
        for (std::size_t k = 0; all && k < idx.size(); ++k) {
          const TjivValue v = GetTrueValue(rec.data(), idx[k]);
          if (v.IsString() || Values[k].IsString())
            all = CaseSensitive ? v.AsString() == Values[k].AsString() : AnsiSameText(v.AsString(), Values[k].AsString());
          else
            all = !v.IsNull() && !Values[k].IsNull() && v.AsDouble() == Values[k].AsDouble();
        }
        if (all) {
          RecordNull(rec.data());
          FStatusPos.Adjusted = true;
          CursorMoved();
          return true;
        }
      }
      r = FCursor->RecordGetNext(nxltNoLock, nullptr);
    }
    RecordNull(rec.data());
    FLastError = jivTblNoRecord;
    return false;
  } catch (...) {
    return Caught(std::current_exception());
  }
}

}  // namespace korvi
