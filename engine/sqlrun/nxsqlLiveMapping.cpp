// The mapping handler of live result sets.

#include "engine/sqlrun/nxsqlLiveMapping.h"

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/sqlrun/nxsqlNodes.h"

namespace korvi {

TnxSqlLiveCursorMappingHandler::~TnxSqlLiveCursorMappingHandler() {
  if (bmhMappingCursor) {
    // Freed by the mapping cursor: its base cursor is gone already and the mapping cursor is on
    // its way, so neither proxy may touch its cursor again.
    if (InternalCursorProxyPtr) InternalCursorProxyPtr->ReleaseCursor();
    if (ExternalCursorProxyPtr) ExternalCursorProxyPtr->ReleaseCursor();
  }
  if (InternalCursorProxyPtr) InternalCursorProxyPtr->SetOwner(nullptr);
  if (ExternalCursorProxyPtr) ExternalCursorProxyPtr->SetOwner(nullptr);
  ExternalCursorProxyPtr.reset();
  InternalCursorProxyPtr.reset();
  fExprEvaluator.clear();
}

void TnxSqlLiveCursorMappingHandler::SetUp(std::unique_ptr<TnxSqlTableProxy> aInternal,
                                           std::vector<TnxSqlLiveColumn> aColumns) {
  InternalCursorProxyPtr = std::move(aInternal);
  TnxSqlTableProxy* base = InternalCursorProxyPtr.get();
  TnxFieldsDescriptor* baseFields = base->FieldsDescriptor();
  TnxFieldsDescriptor* fields = bmhDictionary->FieldsDescriptor();
  bool blobs = false;
  auto copyBase = [&](TnxFieldDescriptor* bf, bool aHidden) {
    TnxFieldDescriptor* f = fields->AddField(bf->Name(), bf->Desc(), bf->FieldType(), bf->Units(), bf->DecPl(), bf->Required());
    if (TnxLocaleDescriptor* l = bf->UsedLocaleDescriptor()) f->AddLocaleDescriptor(nullptr)->Assign(l);
    f->SetNoClientAccess(aHidden);
    if (nxIsBlobFieldType(bf->FieldType())) blobs = true;
  };
  for (TnxSqlLiveColumn& c : aColumns) {
    if (c.Calculator) {
      fields->AddField(nxSqlMakeIdentifier(c.Name), "", c.Type, c.Size, c.Decimals, false);
      fExprEvaluator.push_back(std::move(c.Calculator));
      continue;
    }
    std::int32_t b = baseFields->GetFieldFromName(c.Name);
    if (b < 0) throw EnxInternalSQLException("Unknown column:" + c.Name);
    copyBase(baseFields->FieldDescriptor(b), false);
    fExprEvaluator.push_back(nullptr);
  }
  // The keys of the current index must reach the client's rows, even when the SELECT leaves them out.
  if (base->CurrentIndexName() != nxSqlUnknownIndexName) {
    TnxIndexDescriptor* idx = base->Cursor()->TableDescriptor()->IndicesDescriptor()
                                  ? base->Cursor()->TableDescriptor()->IndicesDescriptor()->GetDescriptorFromName(base->CurrentIndexName())
                                  : nullptr;
    auto* key = idx ? dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor()) : nullptr;
    for (std::int32_t k = 0; key && k < key->KeyFieldCount(); ++k) {
      TnxFieldDescriptor* bf = baseFields->FieldDescriptor(key->ckdGetKeyField(k)->FieldNumber());
      if (fields->GetFieldFromName(bf->Name()) >= 0) continue;
      copyBase(bf, true);
      fExprEvaluator.push_back(nullptr);
    }
  }
  if (blobs && !bmhDictionary->BlobDescriptor()) bmhDictionary->AddBlobDescriptor();
  InternalToExternalMap.assign(static_cast<std::size_t>(baseFields->FieldCount()), -1);
  ExternalToInternalMap.assign(static_cast<std::size_t>(fields->FieldCount()), -1);
  for (std::int32_t i = 0; i < baseFields->FieldCount(); ++i)
    InternalToExternalMap[static_cast<std::size_t>(i)] = fields->GetFieldFromName(baseFields->FieldDescriptor(i)->Name());
  for (std::int32_t j = 0; j < fields->FieldCount(); ++j)
    if (!fExprEvaluator[static_cast<std::size_t>(j)])
      ExternalToInternalMap[static_cast<std::size_t>(j)] = baseFields->GetFieldFromName(fields->FieldDescriptor(j)->Name());
}

void TnxSqlLiveCursorMappingHandler::SetExternal(std::unique_ptr<TnxSqlTableProxy> aExternal) {
  ExternalCursorProxyPtr = std::move(aExternal);
}

namespace {
// Swaps two proxies' record buffers for the length of a mapping and puts them back in every case.
struct TSwap {
  TnxSqlTableProxy* A;
  TnxSqlTableProxy* B;
  std::uint8_t* OldA;
  std::uint8_t* OldB;
  TSwap(TnxSqlTableProxy* a, std::uint8_t* bufA, TnxSqlTableProxy* b, std::uint8_t* bufB)
      : A(a), B(b), OldA(a->SwapRecordBuffer(bufA)), OldB(b->SwapRecordBuffer(bufB)) {}
  ~TSwap() {
    A->SwapRecordBuffer(OldA);
    B->SwapRecordBuffer(OldB);
  }
};
}  // namespace

TnxErrorCode TnxSqlLiveCursorMappingHandler::MapRecordIn(const std::uint8_t* aSource, std::uint8_t* aTarget) {
  TnxSqlTableProxy* in = InternalCursorProxyPtr.get();
  TnxSqlTableProxy* ex = ExternalCursorProxyPtr.get();
  // The mapped record is only read through the external proxy.
  TSwap swap(in, aTarget, ex, const_cast<std::uint8_t*>(aSource));
  for (std::size_t i = 0; i < ExternalToInternalMap.size(); ++i) {
    std::int32_t b = ExternalToInternalMap[i];
    if (b == -1) continue;  // a computed column never reaches the base record
    TnxSqlFieldProxy* bf = in->FieldNC(b);
    TnxSqlFieldProxy* mf = ex->FieldNC(static_cast<std::int32_t>(i));
    if (bf->IsBlob()) bf->SetBLOBNo(mf->GetBLOBNo());
    else bf->SetValue(mf->GetValue(false, nxtBoolean, true), false, true);
  }
  return 0;
}

TnxErrorCode TnxSqlLiveCursorMappingHandler::MapRecordOut(const std::uint8_t* aSource, std::uint8_t* aTarget) {
  TnxSqlTableProxy* in = InternalCursorProxyPtr.get();
  TnxSqlTableProxy* ex = ExternalCursorProxyPtr.get();
  try {
    // The base record is only read through the internal proxy.
    TSwap swap(in, const_cast<std::uint8_t*>(aSource), ex, aTarget);
    for (std::size_t i = 0; i < InternalToExternalMap.size(); ++i) {
      std::int32_t m = InternalToExternalMap[i];
      if (m == -1) continue;
      TnxSqlFieldProxy* bf = in->FieldNC(static_cast<std::int32_t>(i));
      TnxSqlFieldProxy* mf = ex->FieldNC(m);
      if (mf->IsBlob()) mf->SetBLOBNo(bf->GetBLOBNo());
      else mf->SetValue(bf->GetValue(false, nxtBoolean, true), false, true);
    }
    for (std::size_t j = 0; j < fExprEvaluator.size(); ++j)
      if (fExprEvaluator[j])
        ex->FieldNC(static_cast<std::int32_t>(j))->SetValue(fExprEvaluator[j]->GetValue(aSource), true, true);
  } catch (const Exception& e) {
    return nxConvertException(e);
  }
  return 0;
}

TnxSqlAbstractCursor* nxSqlMakeLiveMappingCursor(TnxSqlTableProxy* aTable, std::vector<TnxSqlLiveColumn> aColumns,
                                                 const std::string& aIndexName) {
  TnxSqlAbstractCursor* base = aTable->Cursor();
  auto* server = dynamic_cast<TnxServerBaseCursor*>(base);
  if (!server) throw EnxInternalSQLException("A live result needs a cursor of the server");
  TnxSqlDatabaseProxy* db = aTable->Database();
  const std::int32_t lcid = db ? db->LCID() : 0;
  // The proxies live with the mapping cursor, which may outlive the statement and its database
  // proxy: each holds a database proxy of its own.
  std::unique_ptr<TnxSqlTableProxy> internal(new TnxSqlTableProxy(
      nullptr, nxSqlDatabaseProxyForCursor(base, lcid, dmDisabled), base, aTable->Name(), "", somWriteShared, true));
  internal->SetLeaveCursorOpen(true);
  if (!aIndexName.empty()) internal->SetIndex(aIndexName);
  else if (internal->HasDefaultIndex()) internal->SetIndex(internal->DefaultIndex());
  auto handler = std::make_unique<TnxSqlLiveCursorMappingHandler>();
  handler->SetUp(std::move(internal), std::move(aColumns));
  TnxSqlLiveCursorMappingHandler* h = handler.get();
  // From here the mapping cursor owns the base cursor and the handler.
  aTable->ReleaseCursor();
  auto* mapped = nxCreateServerObject<TnxServerMappingCursor>(server, handler.release());
  try {
    std::unique_ptr<TnxSqlTableProxy> external(new TnxSqlTableProxy(
        nullptr, nxSqlDatabaseProxyForCursor(mapped, lcid, dmDisabled), mapped, aTable->Name(), "", somWriteShared, true));
    external->SetLeaveCursorOpen(true);
    h->SetExternal(std::move(external));
  } catch (...) {
    TnxAbstractServerObject::Free(mapped);
    throw;
  }
  return mapped;
}

}  // namespace korvi
