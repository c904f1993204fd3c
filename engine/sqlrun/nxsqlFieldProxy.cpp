// Field proxies (one column of a table proxy's current record: conversions, truncation, BLOBs)
// and the record copiers that move rows between table proxies.

#include <algorithm>
#include <cstring>
#include <mutex>
#include <typeinfo>

#include "engine/base/nxllUtils.h"
#include "engine/base/nxllWideString.h"
#include "engine/base/nxsdFieldConvert.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/mappers/nxsdFieldMapper.h"
#include "engine/mappers/nxsdTableMapperDescriptor.h"
#include "engine/sqlrun/nxsqlContext.h"
#include "engine/sqlrun/nxsqlProxies.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"

namespace korvi {

// ---- Factory --------------------------------------------------------------------------------------

namespace {
std::mutex& FactoryLock() {
  static std::mutex m;
  return m;
}
TnxSqlFieldProxyFactory& Factory() {
  static TnxSqlFieldProxyFactory f;
  return f;
}
}  // namespace

TnxSqlFieldProxy* nxSqlCreateFieldProxy(TnxSqlTableProxy* aOwnerTable, std::int32_t aIndex) {
  TnxSqlFieldProxyFactory f;
  {
    std::lock_guard<std::mutex> g(FactoryLock());
    f = Factory();
  }
  return f ? f(aOwnerTable, aIndex) : new TnxSqlFieldProxy(aOwnerTable, aIndex);
}

TnxSqlFieldProxyFactory nxSqlFieldProxyFactory() {
  std::lock_guard<std::mutex> g(FactoryLock());
  return Factory();
}

void nxSqlSetFieldProxyFactory(TnxSqlFieldProxyFactory aFactory) {
  std::lock_guard<std::mutex> g(FactoryLock());
  Factory() = std::move(aFactory);
}

// ---- Field proxy ----------------------------------------------------------------------------------

TnxSqlFieldProxy::TnxSqlFieldProxy(TnxSqlTableProxy* aOwnerTable, std::int32_t aIndex)
    : FIndex(aIndex), FOwnerTable(aOwnerTable) {
  Rebind();
  if (FDescriptor) fName = FDescriptor->Name();
}

TnxSqlFieldProxy::TnxSqlFieldProxy(TnxSqlTableProxy* aOwnerTable, std::int32_t aIndex, TnxFieldType aType,
                                   std::int32_t aSize, const std::string& aName)
    : fName(aName), FCalculatedField(true), fFieldBufferLength(aSize), FIndex(aIndex), FOwnerTable(aOwnerTable),
      FType(aType), FRealType(aType), sfpUnits(aSize) {
  FIsBlob = nxIsBlobFieldType(aType);
}

void TnxSqlFieldProxy::Rebind() {
  // A cursor handed over from another proxy may bring another layout: the record place is found again.
  FPlaceState = psUnknown;
  FCursor = FOwnerTable ? FOwnerTable->MadeCursor() : nullptr;
  FFieldsDescriptor = FOwnerTable ? FOwnerTable->FieldsDescriptor() : nullptr;
  FDescriptor = FFieldsDescriptor ? FFieldsDescriptor->FieldDescriptor(FIndex) : nullptr;
  if (!FDescriptor) return;
  FRealType = FDescriptor->FieldType();
  FType = (FRealType == nxtAutoInc || FRealType == nxtRecRev) ? nxtWord32 : FRealType;
  FIsBlob = nxIsBlobFieldType(FRealType);
  fFieldBufferOffset = FDescriptor->Offset();
  fFieldBufferLength = FDescriptor->Length();
  sfpUnits = FDescriptor->Units();
  sfpDecPl = FDescriptor->DecPl();
  TnxLocaleDescriptor* l = FDescriptor->UsedLocaleDescriptor();
  sfpCodepage = l ? l->StorageCodepage() : 0;
  FFormatSettings = FOwnerTable->Database() ? &FOwnerTable->Database()->FormatSettings() : nullptr;
}

std::string TnxSqlFieldProxy::Name() { return FDescriptor ? FDescriptor->Name() : fName; }
std::string TnxSqlFieldProxy::Description() { return FDescriptor ? FDescriptor->Desc() : std::string(); }

bool TnxSqlFieldProxy::IsNull() {
  return FFieldsDescriptor->IsRecordFieldNull(FIndex, FOwnerTable->RecordBuffer());
}

std::int32_t TnxSqlFieldProxy::GetSize() { return sfpUnits; }
std::int32_t TnxSqlFieldProxy::GetPhysicalSize() { return fFieldBufferLength; }
std::int32_t TnxSqlFieldProxy::GetDecimals() { return sfpDecPl; }

std::int32_t TnxSqlFieldProxy::GetHashBufferSize() {
  switch (FType) {
    case nxtBlobMemo: case nxtShortString: case nxtNullString: case nxtWideString: case nxtBlobWideMemo:
      return fFieldBufferLength * 8;
    case nxtGuid:
      return 320;
    default:
      return fFieldBufferLength * 4;
  }
}

std::uint8_t* TnxSqlFieldProxy::GetFieldBuffer() { return FOwnerTable->RecordBuffer() + fFieldBufferOffset; }

bool TnxSqlFieldProxy::RecordPlace(TRecordPlace& aPlace) {
  // A subclass may answer IsNull or the value otherwise than from the record's bytes.
  if (typeid(*this) != typeid(TnxSqlFieldProxy)) return false;
  if (FIsBlob || FCalculatedField || !FOwnerTable || FOwnerTable->IsMetaTable() || !FFieldsDescriptor || FIndex < 0 ||
      FIndex >= FFieldsDescriptor->FieldCount())
    return false;
  aPlace.Record = FOwnerTable->RecordBufferSlot();
  aPlace.NullByte = FFieldsDescriptor->NullFlagByte(FIndex);
  aPlace.NullMask = TnxFieldsDescriptor::NullFlagMask(FIndex);
  aPlace.Offset = fFieldBufferOffset;
  aPlace.Length = fFieldBufferLength;
  return true;
}

namespace {
// A wide text of ASCII units as UTF-8 (each unit its own byte), padded with blanks to aPadTo
// characters as the general conversion pads, made in aText's room; false for a unit beyond ASCII
// (the general conversion goes through UTF-16) or a text longer than the room.
template <std::size_t N>
bool AsciiWideText(const std::uint8_t* aBytes, std::size_t aUnits, std::int32_t aPadTo, char (&aText)[N],
                   std::size_t& aLength) {
  std::size_t n = 0;
  // Four units at a time while all four are ASCII and none ends the text: below 0x80 a unit plus
  // 0x7F carries into its bit 7 unless it is zero.
  for (; n + 4 <= aUnits && n + 4 <= N; n += 4) {
    std::uint64_t x;
    std::memcpy(&x, aBytes + 2 * n, 8);
    if ((x & 0xFF80FF80FF80FF80ull) != 0 ||
        ((x + 0x007F007F007F007Full) & 0x0080008000800080ull) != 0x0080008000800080ull)
      break;
    const std::uint64_t y = x | (x >> 8);
    const auto four = static_cast<std::uint32_t>((y & 0xFFFFu) | ((y >> 16) & 0xFFFF0000u));
    std::memcpy(aText + n, &four, 4);
  }
  for (; n < aUnits; ++n) {
    const std::uint16_t u = static_cast<std::uint16_t>(aBytes[2 * n] | (aBytes[2 * n + 1] << 8));
    if (u == 0) break;
    if (u >= 0x80 || n == N) return false;
    aText[n] = static_cast<char>(u);
  }
  aLength = n;
  if (aPadTo > 0 && n < static_cast<std::size_t>(aPadTo)) {
    if (static_cast<std::size_t>(aPadTo) > N) return false;
    std::memset(aText + n, ' ', static_cast<std::size_t>(aPadTo) - n);
    aLength = static_cast<std::size_t>(aPadTo);
  }
  return true;
}
}  // namespace

TVariant TnxSqlFieldProxy::GetValue(bool aCast, TnxFieldType asType, bool aPad) {
  if (const TRecordPlace* p = Place(); p && (!aCast || asType == FType)) {
    // A column read from its record's bytes: the reader of a result asks every value of every row,
    // and the general conversion (its checks, a text padded by copy, the value assigned through
    // the variant) cost more than the value. Only the commonest types; the others go on below.
    const std::uint8_t* rec = *p->Record;
    if (!rec || (rec[p->NullByte] & p->NullMask) != 0) return TVariant::Null();
    const std::uint8_t* b = rec + p->Offset;
    switch (FType) {
      case nxtWideString:
        if (p->Length >= 2) {
          // Made on the stack and built once in the variant: moving a string in cost as much again.
          char text[256];
          std::size_t n = 0;
          if (AsciiWideText(b, static_cast<std::size_t>(p->Length) / 2, aPad ? sfpDecPl : 0, text, n))
            return TVariant(std::string_view(text, n));
        }
        break;
      case nxtWord32:
        if (p->Length >= 4) {
          std::uint32_t v;
          std::memcpy(&v, b, 4);
          return v < 2147483648u ? TVariant(static_cast<int>(v)) : TVariant(static_cast<double>(v));
        }
        break;
      case nxtInt32:
        if (p->Length >= 4) {
          std::int32_t v;
          std::memcpy(&v, b, 4);
          return TVariant(static_cast<int>(v));
        }
        break;
      case nxtBoolean:
        if (p->Length >= 1) return TVariant(b[0] != 0);
        break;
      default: break;
    }
  }
  if (IsNull()) return TVariant::Null();
  if (FIsBlob) return ReadBlob();
  TnxFieldType t = aCast ? asType : FType;
  std::int32_t dec = sfpDecPl;
  // Unpadded texts drop the fixed length (decimals of a string column say it is padded).
  if (!aPad && (t == nxtShortString || t == nxtNullString || t == nxtWideString)) dec = 0;
  const std::uint32_t cp = sfpCodepage == 0 ? nxDefaultCodePage : sfpCodepage;
  if (t == nxtNullString && FType == nxtNullString && fFieldBufferLength >= 1 && cp == 1250) {
    // The engine's own code page straight to UTF-8: the general conversion goes through UTF-16 and
    // back, which cost a result read back row by row more than the rest of reading its texts.
    const std::uint8_t* b = GetFieldBuffer();
    const void* end = std::memchr(b, 0, static_cast<std::size_t>(fFieldBufferLength));
    const std::size_t n = end ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - b)
                              : static_cast<std::size_t>(fFieldBufferLength);
    std::string text = Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(b), n));
    if (dec > 0) {
      const std::size_t chars = Utf8Length(text);
      if (chars < static_cast<std::size_t>(dec)) text.append(static_cast<std::size_t>(dec) - chars, ' ');
    }
    return TVariant(std::move(text));
  }
  TVariant v;
  nxFieldBufferToVariant(t, sfpCodepage, sfpUnits, dec, GetFieldBuffer(), fFieldBufferLength, v);
  return v;
}

TVariant TnxSqlFieldProxy::GetValue(TnxSqlContext* aContext, bool aCast, TnxFieldType asType, bool aPad) {
  if (!aContext) return GetValue(aCast, asType, aPad);
  if (auto* key = static_cast<TnxSqlIteratorKeyData*>(aContext->fIteratorData)) {
    std::string name = Name();
    for (std::size_t k = 0; k < key->FieldNumbers.size(); ++k) {
      TnxFieldDescriptor* f = key->Fields->FieldDescriptor(key->FieldNumbers[k]);
      if (!nxSqlSameText(f->Name(), name)) continue;
      if (key->Nulls[k]) return TVariant::Null();
      TVariant v;
      const TnxBytes& b = key->Values[k];
      nxFieldBufferToVariant(FType, sfpCodepage, sfpUnits, sfpDecPl, b.data(), fFieldBufferLength, v);
      return v;
    }
    throw EnxInternalSQLException(Format("Referenced field \"%s\" must be in the grouping list.", name));
  }
  return GetValue(aCast, asType, aPad && aContext->PadValues);
}

std::int64_t TnxSqlFieldProxy::GetBLOBNo() {
  if (IsNull()) return 0;
  std::int64_t n = 0;
  std::memcpy(&n, GetFieldBuffer(), sizeof n);
  return n;
}

void TnxSqlFieldProxy::SetBLOBNo(std::int64_t aValue) {
  if (aValue == 0) {
    SetFieldToNull();
    return;
  }
  std::memcpy(GetFieldBuffer(), &aValue, sizeof aValue);
  FFieldsDescriptor->SetRecordFieldNull(FIndex, FOwnerTable->RecordBuffer(), false);
}

bool TnxSqlFieldProxy::IsBlobRef() {
  std::string table;
  std::int64_t nr = 0;
  std::int64_t blob = GetBLOBNo();
  return blob != 0 && FCursor && FCursor->sbcBlobIsLink(FIndex, blob, table, nr);
}

TVariant TnxSqlFieldProxy::ReadBlob() {
  std::int64_t blob = GetBLOBNo();
  if (blob == 0 || !FCursor) return TVariant::Null();
  std::uint32_t len = 0;
  TnxErrorCode r = FCursor->sbcBlobGetLength(FIndex, blob, len, FOwnerTable->IsOld());
  if (r != 0) throw EnxSqlFieldProxyException(r, nxOriginalMessageMarker());
  if (len == 0) return TVariant::Null();
  TnxMemoryStream s;
  r = FCursor->sbcBlobRead(FIndex, blob, 0, len, s, FOwnerTable->IsOld());
  if (r != 0) throw EnxSqlFieldProxyException(r, nxOriginalMessageMarker());
  std::string bytes(reinterpret_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
  if (FRealType == nxtBlobWideMemo) return TVariant(Utf16LEToUtf8(bytes));
  if (FRealType == nxtBlobMemo) {
    WideString w;
    nxStringToWideString(bytes, sfpCodepage, w);
    return TVariant(Utf16ToUtf8(w));
  }
  return TVariant(TBytes(bytes.begin(), bytes.end()));
}

void TnxSqlFieldProxy::WriteBlob(const TVariant& aValue) {
  std::string bytes;
  if (aValue.VarType() == varBytes) {
    TBytes b = aValue.AsBytes();
    bytes.assign(b.begin(), b.end());
  } else {
    std::string text = aValue.AsString();
    if (FRealType == nxtBlobMemo) {
      TnxBytes b;
      nxWideStringToString(text, sfpCodepage, b);
      bytes.assign(b.begin(), b.end());
    } else if (FRealType == nxtBlobWideMemo || aValue.IsString()) {
      bytes = Utf8ToUtf16LE(text);
    } else {
      bytes = text;
    }
  }
  // A BLOB is written into the table's own BLOB file: a table made on demand is made now (which
  // rebinds this field to its cursor).
  if (!FCursor && FOwnerTable && !FOwnerTable->TableMade()) FOwnerTable->CursorAsIs();
  if (!FCursor) throw EnxSqlFieldProxyException(DBIERR_NOTSUPPORTED, "The cursor of the table is gone");
  std::int64_t blob = GetBLOBNo();
  std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
  TnxErrorCode r = 0;
  if (blob == 0) {
    if (bytes.empty()) {
      SetFieldToNull();
      return;
    }
    // A BLOB that cannot be made or written fails the statement: the record must not claim a
    // value it does not hold.
    r = FCursor->BlobCreate(FIndex, blob);
    if (r != 0) throw EnxSqlFieldProxyException(r, nxOriginalMessageMarker());
    r = FCursor->sbcBlobWrite(FIndex, blob, 0, size, bytes.data());
    if (r != 0) throw EnxSqlFieldProxyException(r, nxOriginalMessageMarker());
    SetBLOBNo(blob);
    return;
  }
  if (bytes.empty()) {
    r = FCursor->sbcBlobDelete(FIndex, blob);
    if (r != 0) throw EnxSqlFieldProxyException(r, nxOriginalMessageMarker());
    SetFieldToNull();
    return;
  }
  std::uint32_t len = 0;
  r = FCursor->sbcBlobGetLength(FIndex, blob, len, false);
  if (r != 0) throw EnxSqlFieldProxyException(r, nxOriginalMessageMarker());
  if (size < len) {
    r = FCursor->sbcBlobTruncate(FIndex, blob, size);
    if (r != 0) throw EnxSqlFieldProxyException(r, nxOriginalMessageMarker());
  }
  r = FCursor->sbcBlobWrite(FIndex, blob, 0, size, bytes.data());
  if (r != 0) throw EnxSqlFieldProxyException(r, nxOriginalMessageMarker());
}

bool TnxSqlFieldProxy::SetValue(const TVariant& Value, bool Truncate, bool TrimBlanks) {
  if (FOwnerTable->IsReadOnly() && !FOwnerTable->InSetRange() &&
      FOwnerTable->RecordBuffer() == FOwnerTable->OwnRecordBuffer())
    throw EnxInternalSQLException(
        Format("The value of column %s.%s cannot be modified in this context", FOwnerTable->Name(), Name()));
  if (Value.IsEmpty() || Value.IsNull()) {
    if (FIsBlob) {
      std::int64_t blob = GetBLOBNo();
      if (blob != 0 && FCursor) {
        TnxErrorCode r = FCursor->sbcBlobDelete(FIndex, blob);
        if (r != 0) throw EnxSqlFieldProxyException(r, nxOriginalMessageMarker());
      }
    }
    SetFieldToNull();
    return false;
  }
  if (FIsBlob) {
    WriteBlob(Value);
    return true;
  }
  std::uint8_t* buf = GetFieldBuffer();
  std::int32_t dec = (TrimBlanks || !nxIsTextFieldType(FType)) ? sfpDecPl : 0;
  try {
    nxVariantToFieldBufferFmt(FFormatSettings ? *FFormatSettings : DefaultFormatSettings(), FType, sfpCodepage,
                              sfpUnits, dec, Value, buf, fFieldBufferLength, Truncate);
  } catch (const std::exception& e) {
    throw EnxInternalSQLException(std::string(e.what()) + " [Field: " + Name() + "]");
  }
  FFieldsDescriptor->SetRecordFieldNull(FIndex, FOwnerTable->RecordBuffer(), false);
  return true;
}

void TnxSqlFieldProxy::SetFieldToNull() {
  FFieldsDescriptor->SetRecordFieldNull(FIndex, FOwnerTable->RecordBuffer(), true);
}

bool TnxSqlFieldProxy::IsHidden() { return FDescriptor && FDescriptor->NoClientAccess(); }

TnxLocaleDescriptor* TnxSqlFieldProxy::GetLocaleDesc() {
  return FDescriptor ? FDescriptor->UsedLocaleDescriptor() : nullptr;
}

std::uint32_t TnxSqlFieldProxy::GetLocale() {
  TnxLocaleDescriptor* l = GetLocaleDesc();
  return l ? l->Locale() : 0;
}

std::uint32_t TnxSqlFieldProxy::GetLocaleFlags() {
  TnxLocaleDescriptor* l = GetLocaleDesc();
  return l ? l->Flags() : 0;
}

// ---- Field copiers --------------------------------------------------------------------------------

namespace {

TnxSqlCopyType CopyTypeOf(TnxFieldType t) {
  switch (t) {
    case nxtBoolean: case nxtChar: case nxtByte: case nxtInt8:
      return ct1;
    case nxtWideChar: case nxtWord16: case nxtInt16:
      return ct2;
    case nxtDouble: case nxtCurrency: case nxtDateTime:
      return ct8;
    case nxtExtended:
      return ct10;
    default:
      break;
  }
  if (t == nxtInt64 || (t >= nxtInterval && t <= nxtWideString) || t >= nxtGuid) return ctOther;
  return ct4;
}

// Copies fixed-size columns without conversion.
class TnxSqlBlitFieldCopier : public TnxSqlAbstractFieldCopier {
  KORVI_NX_CLASS(TnxSqlBlitFieldCopier, TnxSqlAbstractFieldCopier)
public:
  TnxSqlBlitFieldCopier(TnxSqlFieldProxy* aSource, TnxSqlFieldProxy* aTarget)
      : FSIx(aSource->Index()), FTIx(aTarget->Index()), FSourceTable(aSource->OwnerTable()),
        FTarget(aTarget->OwnerTable()), FSOffset(aSource->FieldBufferOffset()),
        FTOffset(aTarget->FieldBufferOffset()), FMoveSize(aSource->FieldBufferLength()),
        FCopyType(CopyTypeOf(aSource->GetRealType())) {}
  void Execute() override {
    // The null flags' places are taken from the descriptors once: a join copies every column of
    // every row it makes.
    if (!FPlaced) Place();
    const std::uint8_t* src = FSourceTable->RecordBuffer();
    std::uint8_t* dst = FTarget->RecordBuffer();
    if (!src || (src[FSNullByte] & FSNullMask) != 0) {
      dst[FTNullByte] = static_cast<std::uint8_t>(dst[FTNullByte] | FTNullMask);
      std::memset(dst + FTOffset, 0, FTLength);
      return;
    }
    dst[FTNullByte] = static_cast<std::uint8_t>(dst[FTNullByte] & ~FTNullMask);
    std::memcpy(dst + FTOffset, src + FSOffset, FSize);
  }
  TnxSqlCopyType CopyType() const { return FCopyType; }

private:
  void Place() {
    TnxFieldsDescriptor* sfd = FSourceTable->FieldsDescriptor();
    TnxFieldsDescriptor* tfd = FTarget->FieldsDescriptor();
    // The checks the descriptors' own accessors make: a field of their layout.
    if (FSIx < 0 || FSIx >= sfd->FieldCount() || FTIx < 0 || FTIx >= tfd->FieldCount())
      throw ERangeError("Field Index out of range");
    FSNullByte = sfd->NullFlagByte(FSIx);
    FSNullMask = TnxFieldsDescriptor::NullFlagMask(FSIx);
    FTNullByte = tfd->NullFlagByte(FTIx);
    FTNullMask = TnxFieldsDescriptor::NullFlagMask(FTIx);
    FTLength = static_cast<std::size_t>(tfd->FieldDescriptor(FTIx)->Length());
    switch (FCopyType) {
      case ct1: FSize = 1; break;
      case ct2: FSize = 2; break;
      case ct4: FSize = 4; break;
      case ct8: FSize = 8; break;
      case ct10: FSize = 10; break;
      case ctOther: FSize = static_cast<std::size_t>(FMoveSize); break;
    }
    FPlaced = true;
  }

  std::int32_t FSIx, FTIx;
  TnxSqlTableProxy* FSourceTable;
  TnxSqlTableProxy* FTarget;
  std::int32_t FSOffset, FTOffset, FMoveSize;
  TnxSqlCopyType FCopyType;
  bool FPlaced = false;
  std::int32_t FSNullByte = 0, FTNullByte = 0;
  std::uint8_t FSNullMask = 0, FTNullMask = 0;
  std::size_t FSize = 4, FTLength = 0;
};

// Converts a column through the engine's field mapper.
class TnxSqlMapFieldCopier : public TnxSqlAbstractFieldCopier {
  KORVI_NX_CLASS(TnxSqlMapFieldCopier, TnxSqlAbstractFieldCopier)
public:
  TnxSqlMapFieldCopier(TnxSqlFieldProxy* aSource, TnxSqlFieldProxy* aTarget)
      : FSource(aSource), FTarget(aTarget) {
    FMapperDesc = std::make_unique<TnxFieldMapperDescriptor>(aSource->Name(), aTarget->Name(), dlaFail);
    FBaseFieldMapper = TnxBaseFieldMapper::CreateMapper(
        aSource->Descriptor(), dynamic_cast<InxMapperCursor*>(aSource->OwnerTable()->Cursor()), aTarget->Descriptor(),
        dynamic_cast<InxMapperCursor*>(aTarget->OwnerTable()->Cursor()), FMapperDesc.get(), FMapper);
    if (!FMapper.Assigned())
      throw Exception("No valid FieldMapper found to map values of type " +
                      std::string(nxFieldTypeNames[aSource->GetRealType()]) + " to " +
                      std::string(nxFieldTypeNames[aTarget->GetRealType()]));
  }
  void Execute() override {
    TnxSqlTableProxy* st = FSource->OwnerTable();
    TnxSqlTableProxy* tt = FTarget->OwnerTable();
    if (FSource->IsNull()) {
      FTarget->SetFieldToNull();
      return;
    }
    tt->FieldsDescriptor()->SetRecordFieldNull(FTarget->Index(), tt->RecordBuffer(), false);
    TnxErrorCode r = FMapper(st->RecordBuffer() + FSource->FieldBufferOffset(),
                             tt->RecordBuffer() + FTarget->FieldBufferOffset());
    if (r == 1) FTarget->SetFieldToNull();
    else if (r != 0) throw EnxSqlMapFieldCopierException(r, nxOriginalMessageMarker());
  }

private:
  TnxSqlFieldProxy* FSource;
  TnxSqlFieldProxy* FTarget;
  std::unique_ptr<TnxFieldMapperDescriptor> FMapperDesc;
  std::unique_ptr<TnxBaseFieldMapper> FBaseFieldMapper;
  TnxMappingMethod FMapper;
};

// Reads a BLOB column and writes its contents into the target.
class TnxSqlBLOBFieldCopier : public TnxSqlAbstractFieldCopier {
  KORVI_NX_CLASS(TnxSqlBLOBFieldCopier, TnxSqlAbstractFieldCopier)
public:
  TnxSqlBLOBFieldCopier(TnxSqlFieldProxy* aSource, TnxSqlFieldProxy* aTarget) : FSourceField(aSource), FTargetField(aTarget) {}
  void Execute() override {
    if (FSourceField->IsNull()) {
      FTargetField->SetFieldToNull();
      return;
    }
    // The target slot is a fresh copy of this row: it has no BLOB of its own yet.
    FTargetField->SetBLOBNo(0);
    FTargetField->SetValue(FSourceField->ReadBlob(), false, true);
  }

private:
  TnxSqlFieldProxy* FSourceField;
  TnxSqlFieldProxy* FTargetField;
};

// Links the target to the source's BLOB where a link is allowed, else copies the contents.
class TnxSqlBLOBFieldRefCopier : public TnxSqlAbstractFieldCopier {
  KORVI_NX_CLASS(TnxSqlBLOBFieldRefCopier, TnxSqlAbstractFieldCopier)
public:
  TnxSqlBLOBFieldRefCopier(TnxSqlFieldProxy* aSource, TnxSqlFieldProxy* aTarget) : FSourceField(aSource), FTargetField(aTarget) {}
  void Execute() override {
    if (FSourceField->IsNull()) {
      FTargetField->SetFieldToNull();
      return;
    }
    TnxSqlTableProxy* st = FSourceField->OwnerTable();
    TnxSqlTableProxy* tt = FTargetField->OwnerTable();
    TnxSqlAbstractCursor* sc = st->Cursor();
    TnxSqlAbstractCursor* tc = tt->Cursor();
    std::int64_t blob = FSourceField->GetBLOBNo();
    if (tt->IsTemp() && sc && tc) {
      std::string linkTable;
      std::int64_t linkNr = 0;
      std::string table;
      std::int64_t nr = 0;
      if (sc->sbcBlobIsLink(FSourceField->Index(), blob, linkTable, linkNr)) {
        table = linkTable;
        nr = linkNr;
      } else if (!sc->IsUnnamed && st->Database() == tt->Database()) {
        table = sc->acGetFullName();
        nr = blob;
      }
      if (!table.empty()) {
        std::int64_t newBlob = 0;
        TnxErrorCode r = tc->sbcBlobCreateLink(FTargetField->Index(), table, nr, newBlob);
        if (r != 0) throw EnxSqlFieldProxyException(r, nxOriginalMessageMarker());
        FTargetField->SetBLOBNo(newBlob);
        return;
      }
    }
    FTargetField->SetBLOBNo(0);
    FTargetField->SetValue(FSourceField->ReadBlob(), false, true);
  }

private:
  TnxSqlFieldProxy* FSourceField;
  TnxSqlFieldProxy* FTargetField;
};

// Converts through the values (system tables, calculated columns).
class TnxSqlCalcFieldCopier : public TnxSqlAbstractFieldCopier {
  KORVI_NX_CLASS(TnxSqlCalcFieldCopier, TnxSqlAbstractFieldCopier)
public:
  TnxSqlCalcFieldCopier(TnxSqlFieldProxy* aSource, TnxSqlFieldProxy* aTarget) : FSourceField(aSource), FTargetField(aTarget) {}
  void Execute() override { FTargetField->SetValue(FSourceField->GetValue(false, nxtBoolean, true), false, true); }

private:
  TnxSqlFieldProxy* FSourceField;
  TnxSqlFieldProxy* FTargetField;
};

}  // namespace

// ---- Record copier --------------------------------------------------------------------------------

TnxSqlRecordCopier::~TnxSqlRecordCopier() = default;

void TnxSqlRecordCopier::Add(TnxSqlFieldProxy* SourceField, TnxSqlFieldProxy* TargetField) {
  TnxSqlTableProxy* st = SourceField->OwnerTable();
  TnxSqlTableProxy* tt = TargetField->OwnerTable();
  if (!FirstSource) {
    FirstSource = st;
    FirstTarget = tt;
  } else if (FirstSource != st || FirstTarget != tt) {
    CantBlit = true;
  }
  TnxFieldType sType = SourceField->GetType(), tType = TargetField->GetType();
  if (st->IsMetaTable() || tt->IsMetaTable()) {
    CantBlit = true;
    bool sameLayout = sType == tType && SourceField->GetPhysicalSize() == TargetField->GetPhysicalSize() &&
                      !SourceField->CalculatedField() && !TargetField->CalculatedField();
    if (sameLayout) {
      if ((sType == nxtBlob || sType == nxtBlobGraphic) && !FCopyBlobs)
        FFieldCopierList.push_back(std::make_unique<TnxSqlBLOBFieldRefCopier>(SourceField, TargetField));
      else if (nxIsBlobFieldType(sType))
        FFieldCopierList.push_back(std::make_unique<TnxSqlBLOBFieldCopier>(SourceField, TargetField));
      else
        FFieldCopierList.push_back(std::make_unique<TnxSqlBlitFieldCopier>(SourceField, TargetField));
    } else {
      FFieldCopierList.push_back(std::make_unique<TnxSqlCalcFieldCopier>(SourceField, TargetField));
    }
    if (nxIsBlobFieldType(sType) || nxIsBlobFieldType(tType)) FContainsBLOBFields = true;
    return;
  }
  if (!FCopyBlobs && st->HasMetaTableBase()) FCopyBlobs = true;
  TnxFieldType sReal = SourceField->GetRealType(), tReal = TargetField->GetRealType();
  bool sBlob = nxIsBlobFieldType(sReal), tBlob = nxIsBlobFieldType(tReal);
  if (!FCopyBlobs && st->Database() == tt->Database() && sBlob && sReal == tReal &&
      (!st->IsTemp() || SourceField->IsBlobRef())) {
    CantBlit = true;
    FContainsBLOBFields = true;
    FFieldCopierList.push_back(std::make_unique<TnxSqlBLOBFieldRefCopier>(SourceField, TargetField));
    return;
  }
  if (sBlob || tBlob) FContainsBLOBFields = true;
  if (!sBlob || !tBlob) {
    if (sBlob || tBlob)
      FFieldCopierList.push_back(std::make_unique<TnxSqlCalcFieldCopier>(SourceField, TargetField));
    else if (sReal == tReal && SourceField->GetPhysicalSize() == TargetField->GetPhysicalSize())
      FFieldCopierList.push_back(std::make_unique<TnxSqlBlitFieldCopier>(SourceField, TargetField));
    else
      FFieldCopierList.push_back(std::make_unique<TnxSqlMapFieldCopier>(SourceField, TargetField));
  } else {
    FFieldCopierList.push_back(std::make_unique<TnxSqlBLOBFieldCopier>(SourceField, TargetField));
  }
  if (!sBlob && SourceField->Index() == LastIndex && TargetField->Index() == LastIndex && sReal == tReal &&
      SourceField->GetPhysicalSize() == TargetField->GetPhysicalSize())
    ++LastIndex;
  else
    CantBlit = true;
}

void TnxSqlRecordCopier::Execute() {
  if (!FInitialized) {
    FInitialized = true;
    CanBlit = !FFieldCopierList.empty() && !CantBlit && FirstSource && FirstTarget &&
              FirstSource->RecordLen() == FirstTarget->RecordLen() && LastIndex == FirstSource->FieldCount() &&
              FirstSource->FieldsDescriptor()->HasSameFields(*FirstTarget->FieldsDescriptor(), nullptr);
    RecLen = FirstSource ? FirstSource->RecordLen() : 0;
  }
  if (CanBlit) {
    std::memcpy(FirstTarget->RecordBuffer(), FirstSource->RecordBuffer(), static_cast<std::size_t>(RecLen));
    return;
  }
  for (auto& c : FFieldCopierList) c->Execute();
}

}  // namespace korvi
