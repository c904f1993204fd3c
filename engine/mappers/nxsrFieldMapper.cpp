#include "engine/mappers/nxsrFieldMapper.h"

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxllWideString.h"
#include "engine/base/nxsdFieldDescriptors.h"

namespace korvi {

namespace {

bool IsBlobOrText(TnxFieldType t) {
  switch (t) {
    case nxtBlob: case nxtBlobMemo: case nxtBlobGraphic: case nxtBlobWideMemo: case nxtShortString:
    case nxtNullString: case nxtWideString:
      return true;
    default:
      return false;
  }
}

template <class Cls>
std::unique_ptr<TnxBaseFieldMapper> TryCreateBlob(TnxFieldDescriptor* aSourceField, InxMapperCursor* aSourceCursor,
                                                  TnxFieldDescriptor* aTargetField, InxMapperCursor* aTargetCursor,
                                                  TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper) {
  aMapper.Clear();
  if (!IsBlobOrText(aSourceField->FieldType()) || !IsBlobOrText(aTargetField->FieldType())) return nullptr;
  return std::make_unique<Cls>(aSourceField, aSourceCursor, aTargetField, aTargetCursor, aMapperDesc, aMapper);
}

std::int64_t GetBlobNr(const std::uint8_t* p) { return nxGetField<std::int64_t>(p); }
void SetBlobNr(std::uint8_t* p, std::int64_t aNr) { nxPutField<std::int64_t>(p, aNr); }

}  // namespace

#define KORVI_NX_BLOB_CLASS(Cls)                                                                              \
  const TnxFieldMapperClass& Cls::Class() {                                                                   \
    static const TnxFieldMapperClass c{&StaticClass(), &Cls::TryCreateMapper};                                \
    return c;                                                                                                 \
  }                                                                                                           \
  std::unique_ptr<TnxBaseFieldMapper> Cls::TryCreateMapper(                                                   \
      TnxFieldDescriptor* aSourceField, InxMapperCursor* aSourceCursor, TnxFieldDescriptor* aTargetField,     \
      InxMapperCursor* aTargetCursor, TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper) {     \
    return TryCreateBlob<Cls>(aSourceField, aSourceCursor, aTargetField, aTargetCursor, aMapperDesc, aMapper); \
  }

KORVI_NX_BLOB_CLASS(TnxBlobMapper)
KORVI_NX_BLOB_CLASS(TnxBlobMemoToBlobMemoMapper)
KORVI_NX_BLOB_CLASS(TnxBlobMemoToBlobWideMemoMapper)
KORVI_NX_BLOB_CLASS(TnxBlobWideMemoToBlobMemoMapper)
KORVI_NX_BLOB_CLASS(TnxNullStringToBlobMapper)
KORVI_NX_BLOB_CLASS(TnxShortStringToBlobMapper)
KORVI_NX_BLOB_CLASS(TnxWideStringToBlobMapper)
KORVI_NX_BLOB_CLASS(TnxBlobToNullStringMapper)
KORVI_NX_BLOB_CLASS(TnxBlobToShortStringMapper)
KORVI_NX_BLOB_CLASS(TnxBlobToWideStringMapper)
KORVI_NX_BLOB_CLASS(TnxBlobWideMemoToAnsiStringMapper)
KORVI_NX_BLOB_CLASS(TnxBlobWideMemoToWideStringMapper)

// ---- TnxBlobMapper ------------------------------------------------------------------------------

TnxBlobMapper::TnxBlobMapper(TnxFieldDescriptor* aSourceField, InxMapperCursor* aSourceCursor,
                             TnxFieldDescriptor* aTargetField, InxMapperCursor* aTargetCursor,
                             TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper)
    : bmSourceCursor(aSourceCursor), bmTargetCursor(aTargetCursor), bmSourceField(aSourceField),
      bmTargetField(aTargetField), bmNullError(nxIsBestFit(aMapperDesc) ? nxMapUseDefault : DBIERR_INVALIDXLATION) {
  SetRoutine<TnxBlobMapper>(aMapper, "BlobCopy", &TnxBlobMapper::PlainCopy);
  aMapper.Class = &StaticClass();
}

TnxErrorCode TnxBlobMapper::PlainCopy(const std::uint8_t* aSource, std::uint8_t* aTarget) const {
  std::int64_t nr = GetBlobNr(aSource);
  SetBlobNr(aTarget, 0);
  if (nr == 0) return bmNullError;
  std::int64_t newNr = 0;
  TnxErrorCode r = bmTargetCursor->sbcBlobCopyPrim(bmSourceCursor, bmSourceField->Number(), nr, bmTargetField->Number(),
                                                   newNr, 0xFFFFFFFFu);
  SetBlobNr(aTarget, r == 0 ? newNr : 0);
  return r;
}

TnxErrorCode TnxBlobMapper::ReadSource(const std::uint8_t* aSource, std::string& aBytes, std::uint32_t aMaxLength) const {
  aBytes.clear();
  std::int64_t nr = GetBlobNr(aSource);
  if (nr == 0) return bmNullError;
  std::uint32_t length = 0;
  TnxErrorCode r = bmSourceCursor->sbcBlobGetLength(bmSourceField->Number(), nr, length, false);
  if (r) return r;
  if (length == 0) return bmNullError;
  if (length > aMaxLength) length = aMaxLength;
  TnxMemoryStream stream;
  r = bmSourceCursor->sbcBlobRead(bmSourceField->Number(), nr, 0, length, stream, false);
  if (r) return r;
  aBytes.resize(static_cast<std::size_t>(stream.Size()));
  stream.SetPosition(0);
  if (!aBytes.empty()) stream.ReadBuffer(aBytes.data(), static_cast<std::int64_t>(aBytes.size()));
  return 0;
}

TnxErrorCode TnxBlobMapper::WriteTarget(const void* aBytes, std::size_t aCount, std::uint8_t* aTarget) const {
  SetBlobNr(aTarget, 0);
  if (aCount == 0) return bmNullError;
  std::int64_t nr = 0;
  TnxErrorCode r = bmTargetCursor->sbcBlobCreate(bmTargetField->Number(), nr);
  if (r) return r;
  r = bmTargetCursor->sbcBlobWrite(bmTargetField->Number(), nr, 0, static_cast<std::uint32_t>(aCount), aBytes);
  if (r) {
    bmTargetCursor->sbcBlobDelete(bmTargetField->Number(), nr);
    // Never an answer that the engine would take as "use the default".
    return (r == nxMapUseDefault || r == DBIERR_INVALIDXLATION) ? DBIERR_BLOBERROR : r;
  }
  SetBlobNr(aTarget, nr);
  return 0;
}

// ---- BLOB to BLOB -------------------------------------------------------------------------------

TnxBlobMemoToBlobMemoMapper::TnxBlobMemoToBlobMemoMapper(TnxFieldDescriptor* aSourceField,
                                                         InxMapperCursor* aSourceCursor,
                                                         TnxFieldDescriptor* aTargetField,
                                                         InxMapperCursor* aTargetCursor,
                                                         TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper)
    : TnxBlobMapper(aSourceField, aSourceCursor, aTargetField, aTargetCursor, aMapperDesc, aMapper),
      mtmSourceCodepage(nxFieldCodePage(aSourceField)), mtmTargetCodepage(nxFieldCodePage(aTargetField)) {
  aMapper.Class = &StaticClass();
  if (mtmSourceCodepage == 0 || mtmTargetCodepage == 0 || mtmSourceCodepage == mtmTargetCodepage) return;
  nxAssignRoutine(aMapper, StaticClass(), this, "BlobRecode", [this](const std::uint8_t* s, std::uint8_t* t) {
    SetBlobNr(t, 0);
    std::string bytes;
    if (TnxErrorCode r = ReadSource(s, bytes)) return r;
    WideString w;
    nxStringToWideString(bytes, mtmSourceCodepage, w);
    AnsiString out;
    nxWideStringToString(w, mtmTargetCodepage, out);
    return WriteTarget(out.data(), out.size(), t);
  });
}

TnxBlobMemoToBlobWideMemoMapper::TnxBlobMemoToBlobWideMemoMapper(TnxFieldDescriptor* aSourceField,
                                                                 InxMapperCursor* aSourceCursor,
                                                                 TnxFieldDescriptor* aTargetField,
                                                                 InxMapperCursor* aTargetCursor,
                                                                 TnxFieldMapperDescriptor* aMapperDesc,
                                                                 TnxMappingMethod& aMapper)
    : TnxBlobMapper(aSourceField, aSourceCursor, aTargetField, aTargetCursor, aMapperDesc, aMapper),
      mtwSourceCodepage(nxFieldCodePage(aSourceField)) {
  nxAssignRoutine(aMapper, StaticClass(), this, "BlobToWide", [this](const std::uint8_t* s, std::uint8_t* t) {
    SetBlobNr(t, 0);
    std::string bytes;
    if (TnxErrorCode r = ReadSource(s, bytes)) return r;
    WideString w;
    nxStringToWideString(bytes, mtwSourceCodepage, w);
    return WriteTarget(w.data(), w.size() * 2, t);
  });
}

TnxBlobWideMemoToBlobMemoMapper::TnxBlobWideMemoToBlobMemoMapper(TnxFieldDescriptor* aSourceField,
                                                                 InxMapperCursor* aSourceCursor,
                                                                 TnxFieldDescriptor* aTargetField,
                                                                 InxMapperCursor* aTargetCursor,
                                                                 TnxFieldMapperDescriptor* aMapperDesc,
                                                                 TnxMappingMethod& aMapper)
    : TnxBlobMapper(aSourceField, aSourceCursor, aTargetField, aTargetCursor, aMapperDesc, aMapper),
      wtmTargetCodepage(nxFieldCodePage(aTargetField)) {
  nxAssignRoutine(aMapper, StaticClass(), this, "WideToBlob", [this](const std::uint8_t* s, std::uint8_t* t) {
    SetBlobNr(t, 0);
    std::string bytes;
    if (TnxErrorCode r = ReadSource(s, bytes)) return r;
    std::u16string w(bytes.size() / 2, u'\0');
    std::memcpy(w.data(), bytes.data(), w.size() * 2);
    TnxBytes out;
    nxWideStringBufferToBytes(w.data(), static_cast<std::int32_t>(w.size()), wtmTargetCodepage, out);
    return WriteTarget(out.data(), out.size(), t);
  });
}

// ---- Text to BLOB -------------------------------------------------------------------------------

TnxTextToBlobMapper::TnxTextToBlobMapper(TnxFieldDescriptor* aSourceField, InxMapperCursor* aSourceCursor,
                                         TnxFieldDescriptor* aTargetField, InxMapperCursor* aTargetCursor,
                                         TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper)
    : TnxBlobMapper(aSourceField, aSourceCursor, aTargetField, aTargetCursor, aMapperDesc, aMapper),
      FSourceCodepage(nxFieldCodePage(aSourceField)), FTargetCodepage(nxFieldCodePage(aTargetField)) {}

namespace {

// The characters of an 8-bit text field, never beyond the field.
std::string AnsiFieldText(const std::uint8_t* s, TnxFieldType aType, std::int32_t aLength) {
  const std::size_t cap = static_cast<std::size_t>(aLength > 0 ? aLength - 1 : 0);
  if (aType == nxtShortString) return std::string(reinterpret_cast<const char*>(s + 1), std::min<std::size_t>(s[0], cap));
  std::size_t n = 0;
  while (n < cap && s[n]) ++n;
  return std::string(reinterpret_cast<const char*>(s), n);
}

}  // namespace

#define KORVI_NX_ANSI_TO_BLOB(Cls)                                                                             \
  Cls::Cls(TnxFieldDescriptor* aSourceField, InxMapperCursor* aSourceCursor, TnxFieldDescriptor* aTargetField, \
           InxMapperCursor* aTargetCursor, TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper)   \
      : TnxTextToBlobMapper(aSourceField, aSourceCursor, aTargetField, aTargetCursor, aMapperDesc, aMapper) {  \
    const TnxFieldType st = aSourceField->FieldType(), tt = aTargetField->FieldType();                         \
    const std::int32_t len = aSourceField->Length();                                                           \
    const bool differing = FSourceCodepage && FTargetCodepage && FSourceCodepage != FTargetCodepage;           \
    nxAssignRoutine(aMapper, StaticClass(), this, "TextToBlob",                                                \
                    [this, st, tt, len, differing](const std::uint8_t* s, std::uint8_t* t) {                   \
                      std::string text = AnsiFieldText(s, st, len);                                            \
                      if (text.empty()) {                                                                      \
                        SetBlobNr(t, 0);                                                                       \
                        return bmNullError;                                                                    \
                      }                                                                                        \
                      if (tt == nxtBlobWideMemo) {                                                             \
                        WideString w;                                                                          \
                        nxStringToWideString(text, FSourceCodepage, w);                                        \
                        return WriteTarget(w.data(), w.size() * 2, t);                                         \
                      }                                                                                        \
                      if (tt == nxtBlobMemo && differing) {                                                    \
                        WideString w;                                                                          \
                        nxStringToWideString(text, FSourceCodepage, w);                                        \
                        AnsiString out;                                                                        \
                        nxWideStringToString(w, FTargetCodepage, out);                                         \
                        return WriteTarget(out.data(), out.size(), t);                                         \
                      }                                                                                        \
                      return WriteTarget(text.data(), text.size(), t);                                         \
                    });                                                                                        \
  }

KORVI_NX_ANSI_TO_BLOB(TnxNullStringToBlobMapper)
KORVI_NX_ANSI_TO_BLOB(TnxShortStringToBlobMapper)

TnxWideStringToBlobMapper::TnxWideStringToBlobMapper(TnxFieldDescriptor* aSourceField, InxMapperCursor* aSourceCursor,
                                                     TnxFieldDescriptor* aTargetField, InxMapperCursor* aTargetCursor,
                                                     TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper)
    : TnxTextToBlobMapper(aSourceField, aSourceCursor, aTargetField, aTargetCursor, aMapperDesc, aMapper) {
  const TnxFieldType tt = aTargetField->FieldType();
  const std::size_t cap = static_cast<std::size_t>(std::max(aSourceField->Length() / 2 - 1, 0));
  nxAssignRoutine(aMapper, StaticClass(), this, "TextToBlob", [this, tt, cap](const std::uint8_t* s, std::uint8_t* t) {
    std::u16string w;
    for (std::size_t i = 0; i < cap; ++i) {
      char16_t u = nxGetField<char16_t>(s + 2 * i);
      if (!u) break;
      w.push_back(u);
    }
    SetBlobNr(t, 0);
    if (w.empty()) return bmNullError;
    if (tt == nxtBlobMemo) {
      AnsiString out;
      nxWideStringToString(w, FTargetCodepage, out);
      return WriteTarget(out.data(), out.size(), t);
    }
    return WriteTarget(w.data(), w.size() * 2, t);
  });
}

// ---- BLOB to text -------------------------------------------------------------------------------

TnxBlobToTextMapper::TnxBlobToTextMapper(TnxFieldDescriptor* aSourceField, InxMapperCursor* aSourceCursor,
                                         TnxFieldDescriptor* aTargetField, InxMapperCursor* aTargetCursor,
                                         TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper)
    : TnxBlobMapper(aSourceField, aSourceCursor, aTargetField, aTargetCursor, aMapperDesc, aMapper) {}

namespace {

// Hands the text to the inner routine; an empty text leaves the target as it is.
TnxErrorCode PassText(const TnxMappingMethod& aInner, const std::string& aBuffer, std::uint8_t* aTarget) {
  if (!aInner.Assigned()) return DBIERR_INVALIDXLATION;
  return aInner(reinterpret_cast<const std::uint8_t*>(aBuffer.data()), aTarget);
}

}  // namespace

TnxBlobToNullStringMapper::TnxBlobToNullStringMapper(TnxFieldDescriptor* aSourceField, InxMapperCursor* aSourceCursor,
                                                     TnxFieldDescriptor* aTargetField, InxMapperCursor* aTargetCursor,
                                                     TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper)
    : TnxBlobToTextMapper(aSourceField, aSourceCursor, aTargetField, aTargetCursor, aMapperDesc, aMapper) {
  FInnerMapper = std::make_unique<TnxNullStringToNullStringMapper>(aSourceField, aTargetField, aMapperDesc,
                                                                   FInnerMethod, true);
  nxAssignRoutine(aMapper, StaticClass(), this, "BlobToNullString", [this](const std::uint8_t* s, std::uint8_t* t) {
    std::string bytes;
    if (TnxErrorCode r = ReadSource(s, bytes)) return r;
    bytes.resize(std::strlen(bytes.c_str()));  // the text ends at its first zero byte
    if (bytes.empty()) return TnxErrorCode(0);
    bytes.push_back('\0');
    return PassText(FInnerMethod, bytes, t);
  });
}

TnxBlobToShortStringMapper::TnxBlobToShortStringMapper(TnxFieldDescriptor* aSourceField, InxMapperCursor* aSourceCursor,
                                                       TnxFieldDescriptor* aTargetField, InxMapperCursor* aTargetCursor,
                                                       TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper)
    : TnxBlobToTextMapper(aSourceField, aSourceCursor, aTargetField, aTargetCursor, aMapperDesc, aMapper) {
  FInnerMapper = std::make_unique<TnxShortStringToShortStringMapper>(aSourceField, aTargetField, aMapperDesc,
                                                                     FInnerMethod, true);
  const bool bestFit = nxIsBestFit(aMapperDesc);
  nxAssignRoutine(aMapper, StaticClass(), this, "BlobToShortString", [this, bestFit](const std::uint8_t* s, std::uint8_t* t) {
    std::string bytes;
    // One byte more than a short string holds tells a text that would be cut.
    if (TnxErrorCode r = ReadSource(s, bytes, 256)) return r;
    if (bytes.empty()) return TnxErrorCode(0);
    if (bytes.size() > 255) {
      if (!bestFit) return DBIERR_INVALIDXLATION;
      bytes.resize(255);
    }
    std::string buffer(1, static_cast<char>(bytes.size()));
    buffer += bytes;
    return PassText(FInnerMethod, buffer, t);
  });
}

TnxBlobToWideStringMapper::TnxBlobToWideStringMapper(TnxFieldDescriptor* aSourceField, InxMapperCursor* aSourceCursor,
                                                     TnxFieldDescriptor* aTargetField, InxMapperCursor* aTargetCursor,
                                                     TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper)
    : TnxBlobToTextMapper(aSourceField, aSourceCursor, aTargetField, aTargetCursor, aMapperDesc, aMapper),
      btwSourceCodepage(nxFieldCodePage(aSourceField)) {
  FInnerMapper = std::make_unique<TnxWideStringToWideStringMapper>(aSourceField, aTargetField, aMapperDesc,
                                                                   FInnerMethod, true);
  nxAssignRoutine(aMapper, StaticClass(), this, "BlobToWideString", [this](const std::uint8_t* s, std::uint8_t* t) {
    std::string bytes;
    if (TnxErrorCode r = ReadSource(s, bytes)) return r;
    WideString w;
    nxStringToWideString(bytes, btwSourceCodepage, w);
    if (w.empty()) return TnxErrorCode(0);
    std::string buffer(reinterpret_cast<const char*>(w.data()), w.size() * 2);
    buffer.append(2, '\0');
    return PassText(FInnerMethod, buffer, t);
  });
}

#define KORVI_NX_WIDE_MEMO_TO_TEXT(Cls, Inner, Name)                                                             \
  Cls::Cls(TnxFieldDescriptor* aSourceField, InxMapperCursor* aSourceCursor, TnxFieldDescriptor* aTargetField,   \
           InxMapperCursor* aTargetCursor, TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper)     \
      : TnxBlobToTextMapper(aSourceField, aSourceCursor, aTargetField, aTargetCursor, aMapperDesc, aMapper) {    \
    FInnerMapper = std::make_unique<Inner>(aSourceField, aTargetField, aMapperDesc, FInnerMethod, true);         \
    nxAssignRoutine(aMapper, StaticClass(), this, Name, [this](const std::uint8_t* s, std::uint8_t* t) {         \
      std::string bytes;                                                                                         \
      if (TnxErrorCode r = ReadSource(s, bytes)) return r;                                                       \
      bytes.resize(bytes.size() & ~std::size_t{1});                                                              \
      if (bytes.empty()) return TnxErrorCode(0);                                                                 \
      bytes.append(2, '\0');                                                                                     \
      return PassText(FInnerMethod, bytes, t);                                                                   \
    });                                                                                                          \
  }

KORVI_NX_WIDE_MEMO_TO_TEXT(TnxBlobWideMemoToAnsiStringMapper, TnxWideStringToAnsiStringMapper, "WideMemoToAnsiString")
KORVI_NX_WIDE_MEMO_TO_TEXT(TnxBlobWideMemoToWideStringMapper, TnxWideStringToWideStringMapper, "WideMemoToWideString")

// ---- Registration -------------------------------------------------------------------------------

void nxRegisterBlobFieldMappers() {
  const TnxFieldType blobs[] = {nxtBlob, nxtBlobMemo, nxtBlobWideMemo, nxtBlobGraphic};
  for (TnxFieldType s : {nxtBlob, nxtBlobGraphic})
    for (TnxFieldType t : blobs) nxRegisterFieldMapper(TnxBlobMapper::Class(), s, t);
  nxRegisterFieldMapper(TnxBlobMapper::Class(), nxtBlobMemo, nxtBlob);
  nxRegisterFieldMapper(TnxBlobMapper::Class(), nxtBlobMemo, nxtBlobGraphic);
  nxRegisterFieldMapper(TnxBlobMemoToBlobMemoMapper::Class(), nxtBlobMemo, nxtBlobMemo);
  nxRegisterFieldMapper(TnxBlobMemoToBlobWideMemoMapper::Class(), nxtBlobMemo, nxtBlobWideMemo);
  for (TnxFieldType t : {nxtBlob, nxtBlobWideMemo, nxtBlobGraphic})
    nxRegisterFieldMapper(TnxBlobMapper::Class(), nxtBlobWideMemo, t);
  nxRegisterFieldMapper(TnxBlobWideMemoToBlobMemoMapper::Class(), nxtBlobWideMemo, nxtBlobMemo);
  for (TnxFieldType t : blobs) {
    nxRegisterFieldMapper(TnxNullStringToBlobMapper::Class(), nxtNullString, t);
    nxRegisterFieldMapper(TnxShortStringToBlobMapper::Class(), nxtShortString, t);
    nxRegisterFieldMapper(TnxWideStringToBlobMapper::Class(), nxtWideString, t);
  }
  for (TnxFieldType s : {nxtBlob, nxtBlobGraphic, nxtBlobMemo}) {
    nxRegisterFieldMapper(TnxBlobToNullStringMapper::Class(), s, nxtNullString);
    nxRegisterFieldMapper(TnxBlobToShortStringMapper::Class(), s, nxtShortString);
    nxRegisterFieldMapper(TnxBlobToWideStringMapper::Class(), s, nxtWideString);
  }
  nxRegisterFieldMapper(TnxBlobWideMemoToAnsiStringMapper::Class(), nxtBlobWideMemo, nxtNullString);
  nxRegisterFieldMapper(TnxBlobWideMemoToAnsiStringMapper::Class(), nxtBlobWideMemo, nxtShortString);
  nxRegisterFieldMapper(TnxBlobWideMemoToWideStringMapper::Class(), nxtBlobWideMemo, nxtWideString);
}

}  // namespace korvi
