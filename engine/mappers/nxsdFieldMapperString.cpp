// The field mappers between the three text types: 8-bit text in its field's code page (a length
// byte first, or a zero byte after it) and UTF-16 text (a zero unit after it).

#include <algorithm>
#include <climits>
#include <vector>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/mappers/nxsdFieldMapper.h"

namespace korvi {

// ---- Shared -------------------------------------------------------------------------------------

TnxTextToTextMapper::TnxTextToTextMapper(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField,
                                         bool aSourceUnbounded)
    : FSourceLength(aSourceUnbounded ? INT32_MAX : aSourceField->Length()), FTargetLength(aTargetField->Length()),
      FSourceCodepage(nxFieldCodePage(aSourceField)), FTargetCodepage(nxFieldCodePage(aTargetField)),
      FSourceType(aSourceField->FieldType()), FTargetType(aTargetField->FieldType()),
      FTrim(aTargetField->DecPl() > 0 && aSourceField->DecPl() == 0) {}

namespace {

// The characters of an 8-bit source: after a short string's length byte, or before a null
// string's zero byte; never beyond the field.
std::string AnsiText(const std::uint8_t* s, TnxFieldType aType, std::int32_t aBound) {
  if (aType == nxtShortString) {
    std::size_t n = std::min<std::size_t>(s[0], static_cast<std::size_t>(aBound > 0 ? aBound - 1 : 0));
    return std::string(reinterpret_cast<const char*>(s + 1), n);
  }
  std::size_t limit = aBound == INT32_MAX ? SIZE_MAX : static_cast<std::size_t>(aBound > 0 ? aBound - 1 : 0);
  std::size_t n = 0;
  while (n < limit && s[n]) ++n;
  return std::string(reinterpret_cast<const char*>(s), n);
}

// The code units of a wide source before its zero unit; never beyond the field.
std::u16string WideText(const std::uint8_t* s, std::int32_t aBound) {
  std::size_t limit = aBound == INT32_MAX ? SIZE_MAX : static_cast<std::size_t>(aBound > 1 ? aBound / 2 - 1 : 0);
  std::u16string r;
  for (std::size_t i = 0; i < limit; ++i) {
    char16_t u = nxGetField<char16_t>(s + 2 * i);
    if (!u) break;
    r.push_back(u);
  }
  return r;
}

template <class S>
void TrimRightBlanks(S& aText) {
  while (!aText.empty() && aText.back() == 0x20) aText.pop_back();
}

// Writes 8-bit text into a short-string or null-string target.
void WriteAnsiFieldMapperString(std::uint8_t* t, TnxFieldType aType, const char* aBytes, std::size_t n) {
  if (aType == nxtShortString) {
    t[0] = static_cast<std::uint8_t>(n);
    std::memcpy(t + 1, aBytes, n);
  } else {
    std::memcpy(t, aBytes, n);
    t[n] = 0;
  }
}

void WriteWideFieldMapperString(std::uint8_t* t, const char16_t* aUnits, std::size_t n) {
  std::memcpy(t, aUnits, n * 2);
  t[2 * n] = 0;
  t[2 * n + 1] = 0;
}

// Decodes 8-bit text; an unknown code page raises with the routine's action.
std::u16string Decode(std::uint32_t aCodePage, const std::string& aText, const char* aClass, const char* aRoutine) {
  std::u16string w(aText.size(), u'\0');
  std::size_t n;
  if (nxMultiByteToWide(aCodePage, reinterpret_cast<const std::uint8_t*>(aText.data()), aText.size(), w.data(), w.size(),
                        n) != TnxConvResult::Ok)
    nxRaiseMapperOSError(aClass, aRoutine, "MultiByteToWideChar");
  w.resize(n);
  return w;
}

// The cutting narrowing: k units (at most the capacity), trimmed when asked, then fewer units
// until the bytes fit; never splits a character.
void NarrowCutting(std::uint8_t* t, TnxFieldType aTargetType, std::uint32_t aCodePage, std::u16string w,
                   std::size_t aCapacity, bool aTrim, const char* aClass, const char* aRoutine) {
  std::size_t k = std::min(w.size(), aCapacity);
  w.resize(k);
  if (aTrim) TrimRightBlanks(w);
  k = w.size();
  std::vector<std::uint8_t> out(aCapacity + 1);
  while (k > 0) {
    std::size_t n;
    TnxConvResult r = nxWideToMultiByte(aCodePage, w.data(), k, out.data(), aCapacity, n);
    if (r == TnxConvResult::Ok) {
      WriteAnsiFieldMapperString(t, aTargetType, reinterpret_cast<const char*>(out.data()), n);
      return;
    }
    if (r == TnxConvResult::Failed) nxRaiseMapperOSError(aClass, aRoutine, "WideCharToMultiByte");
    --k;
  }
  WriteAnsiFieldMapperString(t, aTargetType, "", 0);
}

// The refusing narrowing: every unit (trimmed when asked) or an empty text and 10002.
TnxErrorCode NarrowChecking(std::uint8_t* t, TnxFieldType aTargetType, std::uint32_t aCodePage, std::u16string w,
                            std::size_t aCapacity, bool aTrim, const char* aClass, const char* aRoutine) {
  if (aTrim) TrimRightBlanks(w);
  std::vector<std::uint8_t> out(aCapacity + 1);
  std::size_t n = 0;
  TnxConvResult r = w.empty() ? TnxConvResult::Ok : nxWideToMultiByte(aCodePage, w.data(), w.size(), out.data(), aCapacity, n);
  if (r == TnxConvResult::Failed) nxRaiseMapperOSError(aClass, aRoutine, "WideCharToMultiByte");
  if (r == TnxConvResult::TooSmall) {
    WriteAnsiFieldMapperString(t, aTargetType, "", 0);
    return DBIERR_INVALIDXLATION;
  }
  WriteAnsiFieldMapperString(t, aTargetType, reinterpret_cast<const char*>(out.data()), n);
  return 0;
}

const char* CopyName(TnxFieldType aTarget, bool aCheck, bool aTrim) {
  static const char* const names[2][2][2] = {
      {{"ToShortString", "ToShortStringTrim"}, {"ToShortStringCheck", "ToShortStringCheckTrim"}},
      {{"ToNullString", "ToNullStringTrim"}, {"ToNullStringCheck", "ToNullStringCheckTrim"}}};
  return names[aTarget == nxtShortString ? 0 : 1][aCheck ? 1 : 0][aTrim ? 1 : 0];
}

const char* ConvertName(TnxFieldType aTarget, bool aCheck, bool aTrim) {
  static const char* const names[2][2][2] = {
      {{"ToShortStringConvert", "ToShortStringConvertTrim"}, {"ToShortStringConvertCheck", "ToShortStringConvertCheckTrim"}},
      {{"ToNullStringConvert", "ToNullStringConvertTrim"}, {"ToNullStringConvertCheck", "ToNullStringConvertCheckTrim"}}};
  return names[aTarget == nxtShortString ? 0 : 1][aCheck ? 1 : 0][aTrim ? 1 : 0];
}

// The routine of an 8-bit to 8-bit mapper (the four classes share it).
void ChooseAnsiToAnsi(TnxTextToTextMapper& aSelf, const TnxClass& aClass, TnxFieldType aSourceType,
                      TnxFieldType aTargetType, std::int32_t aSourceLength, std::int32_t aTargetLength,
                      std::uint16_t aSourceCp, std::uint16_t aTargetCp, bool aTrim, bool aBestFit,
                      TnxMappingMethod& aMapper) {
  const bool multiByteTarget = aTargetCp != 0 && nxCodePageMaxCharSize(aTargetCp) > 1;
  const bool convert =
      aSourceCp != 0 && aTargetCp != 0 && (aSourceCp != aTargetCp || (multiByteTarget && aSourceLength > aTargetLength));
  const std::size_t cap = static_cast<std::size_t>(aTargetLength - 1);
  const char* cls = aClass.Name;
  if (convert) {
    const char* name = ConvertName(aTargetType, !aBestFit, aTrim);
    if (aBestFit)
      nxAssignRoutine(aMapper, aClass, &aSelf, name,
                      [=](const std::uint8_t* s, std::uint8_t* t) {
                        std::string text = AnsiText(s, aSourceType, aSourceLength);
                        if (text.empty()) {
                          WriteAnsiFieldMapperString(t, aTargetType, "", 0);
                          return TnxErrorCode(0);
                        }
                        NarrowCutting(t, aTargetType, aTargetCp, Decode(aSourceCp, text, cls, name), cap, aTrim, cls, name);
                        return TnxErrorCode(0);
                      });
    else
      nxAssignRoutine(aMapper, aClass, &aSelf, name, [=](const std::uint8_t* s, std::uint8_t* t) {
        std::string text = AnsiText(s, aSourceType, aSourceLength);
        if (text.empty()) {
          WriteAnsiFieldMapperString(t, aTargetType, "", 0);
          return TnxErrorCode(0);
        }
        return NarrowChecking(t, aTargetType, aTargetCp, Decode(aSourceCp, text, cls, name), cap, aTrim, cls, name);
      });
    return;
  }
  bool cutting;
  if (aSourceType == nxtShortString && aTargetType == nxtShortString)
    cutting = aSourceLength <= aTargetLength || aBestFit;
  else
    cutting = aTargetLength >= aSourceLength || aBestFit;
  const char* name = CopyName(aTargetType, !cutting, aTrim);
  if (cutting)
    nxAssignRoutine(aMapper, aClass, &aSelf, name, [=](const std::uint8_t* s, std::uint8_t* t) {
      std::string text = AnsiText(s, aSourceType, aSourceLength);
      if (text.size() > cap) text.resize(cap);
      if (aTrim) TrimRightBlanks(text);
      WriteAnsiFieldMapperString(t, aTargetType, text.data(), text.size());
      return TnxErrorCode(0);
    });
  else
    nxAssignRoutine(aMapper, aClass, &aSelf, name, [=](const std::uint8_t* s, std::uint8_t* t) {
      std::string text = AnsiText(s, aSourceType, aSourceLength);
      if (aTrim) TrimRightBlanks(text);
      if (text.size() > cap) return DBIERR_INVALIDXLATION;
      WriteAnsiFieldMapperString(t, aTargetType, text.data(), text.size());
      return TnxErrorCode(0);
    });
}

template <class Cls>
std::unique_ptr<TnxBaseFieldMapper> TryCreatePair(TnxFieldType aSource, std::initializer_list<TnxFieldType> aTargets,
                                                  TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField,
                                                  TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper) {
  aMapper.Clear();
  if (aSourceField->FieldType() != aSource) return nullptr;
  if (std::find(aTargets.begin(), aTargets.end(), aTargetField->FieldType()) == aTargets.end()) return nullptr;
  return std::make_unique<Cls>(aSourceField, aTargetField, aMapperDesc, aMapper);
}

}  // namespace

#define KORVI_NX_TEXT_MAPPER_CLASS(Cls)                                       \
  const TnxFieldMapperClass& Cls::Class() {                                   \
    static const TnxFieldMapperClass c{&StaticClass(), &Cls::TryCreateMapper}; \
    return c;                                                                 \
  }

KORVI_NX_TEXT_MAPPER_CLASS(TnxShortStringToShortStringMapper)
KORVI_NX_TEXT_MAPPER_CLASS(TnxShortStringToNullStringMapper)
KORVI_NX_TEXT_MAPPER_CLASS(TnxNullStringToNullStringMapper)
KORVI_NX_TEXT_MAPPER_CLASS(TnxNullStringToShortStringMapper)
KORVI_NX_TEXT_MAPPER_CLASS(TnxWideStringToAnsiStringMapper)
KORVI_NX_TEXT_MAPPER_CLASS(TnxAnsiStringToWideStringMapper)
KORVI_NX_TEXT_MAPPER_CLASS(TnxWideStringToWideStringMapper)

// ---- 8-bit to 8-bit -----------------------------------------------------------------------------

#define KORVI_NX_ANSI_PAIR(Cls, Source, Target)                                                                   \
  std::unique_ptr<TnxBaseFieldMapper> Cls::TryCreateMapper(TnxFieldDescriptor* aSourceField, InxMapperCursor*,     \
                                                           TnxFieldDescriptor* aTargetField, InxMapperCursor*,     \
                                                           TnxFieldMapperDescriptor* aMapperDesc,                 \
                                                           TnxMappingMethod& aMapper) {                           \
    return TryCreatePair<Cls>(Source, {Target}, aSourceField, aTargetField, aMapperDesc, aMapper);               \
  }                                                                                                               \
  Cls::Cls(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField, TnxFieldMapperDescriptor* aMapperDesc, \
           TnxMappingMethod& aMapper, bool aSourceUnbounded)                                                      \
      : TnxTextToTextMapper(aSourceField, aTargetField, aSourceUnbounded) {                                       \
    ChooseAnsiToAnsi(*this, StaticClass(), Source, Target, FSourceLength, FTargetLength, FSourceCodepage,        \
                     FTargetCodepage, FTrim, nxIsBestFit(aMapperDesc), aMapper);                                  \
  }

KORVI_NX_ANSI_PAIR(TnxShortStringToShortStringMapper, nxtShortString, nxtShortString)
KORVI_NX_ANSI_PAIR(TnxShortStringToNullStringMapper, nxtShortString, nxtNullString)
KORVI_NX_ANSI_PAIR(TnxNullStringToNullStringMapper, nxtNullString, nxtNullString)
KORVI_NX_ANSI_PAIR(TnxNullStringToShortStringMapper, nxtNullString, nxtShortString)

// ---- Wide to 8-bit ------------------------------------------------------------------------------

std::unique_ptr<TnxBaseFieldMapper> TnxWideStringToAnsiStringMapper::TryCreateMapper(
    TnxFieldDescriptor* aSourceField, InxMapperCursor*, TnxFieldDescriptor* aTargetField, InxMapperCursor*,
    TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper) {
  return TryCreatePair<TnxWideStringToAnsiStringMapper>(nxtWideString, {nxtShortString, nxtNullString}, aSourceField,
                                                        aTargetField, aMapperDesc, aMapper);
}

TnxWideStringToAnsiStringMapper::TnxWideStringToAnsiStringMapper(TnxFieldDescriptor* aSourceField,
                                                                 TnxFieldDescriptor* aTargetField,
                                                                 TnxFieldMapperDescriptor* aMapperDesc,
                                                                 TnxMappingMethod& aMapper, bool aSourceUnbounded)
    : TnxTextToTextMapper(aSourceField, aTargetField, aSourceUnbounded) {
  if (FTargetType != nxtShortString && FTargetType != nxtNullString) return;
  const bool bestFit = nxIsBestFit(aMapperDesc);
  const TnxFieldType tt = FTargetType;
  const std::uint16_t cp = FTargetCodepage;
  const std::int32_t bound = FSourceLength;
  const std::size_t cap = static_cast<std::size_t>(FTargetLength - 1);
  const bool trim = FTrim;
  const char* cls = StaticClass().Name;
  const char* name = ConvertName(tt, !bestFit, trim);
  if (bestFit)
    nxAssignRoutine(aMapper, StaticClass(), this, name, [=](const std::uint8_t* s, std::uint8_t* t) {
      NarrowCutting(t, tt, cp, WideText(s, bound), cap, trim, cls, name);
      return TnxErrorCode(0);
    });
  else
    nxAssignRoutine(aMapper, StaticClass(), this, name, [=](const std::uint8_t* s, std::uint8_t* t) {
      return NarrowChecking(t, tt, cp, WideText(s, bound), cap, trim, cls, name);
    });
}

// ---- 8-bit to wide ------------------------------------------------------------------------------

std::unique_ptr<TnxBaseFieldMapper> TnxAnsiStringToWideStringMapper::TryCreateMapper(
    TnxFieldDescriptor* aSourceField, InxMapperCursor*, TnxFieldDescriptor* aTargetField, InxMapperCursor*,
    TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper) {
  aMapper.Clear();
  TnxFieldType st = aSourceField->FieldType();
  if ((st != nxtShortString && st != nxtNullString) || aTargetField->FieldType() != nxtWideString) return nullptr;
  return std::make_unique<TnxAnsiStringToWideStringMapper>(aSourceField, aTargetField, aMapperDesc, aMapper);
}

TnxAnsiStringToWideStringMapper::TnxAnsiStringToWideStringMapper(TnxFieldDescriptor* aSourceField,
                                                                 TnxFieldDescriptor* aTargetField,
                                                                 TnxFieldMapperDescriptor* aMapperDesc,
                                                                 TnxMappingMethod& aMapper, bool aSourceUnbounded)
    : TnxTextToTextMapper(aSourceField, aTargetField, aSourceUnbounded) {
  // A BLOB memo reads as a null-terminated text.
  const TnxFieldType st = FSourceType == nxtShortString ? nxtShortString : nxtNullString;
  const bool bestFit = nxIsBestFit(aMapperDesc);
  const std::uint16_t cp = FSourceCodepage;
  const std::int32_t bound = FSourceLength;
  const std::size_t cap = static_cast<std::size_t>(FTargetLength / 2 - 1);
  const bool trim = FTrim;
  const char* cls = StaticClass().Name;
  static const char* const names[2][2][2] = {
      {{"FromShortStringConvert", "FromShortStringConvertTrim"},
       {"FromShortStringConvertCheck", "FromShortStringConvertCheckTrim"}},
      {{"FromNullStringConvert", "FromNullStringConvertTrim"},
       {"FromNullStringConvertCheck", "FromNullStringConvertCheckTrim"}}};
  const char* name = names[st == nxtShortString ? 0 : 1][bestFit ? 0 : 1][trim ? 1 : 0];
  nxAssignRoutine(aMapper, StaticClass(), this, name, [=](const std::uint8_t* s, std::uint8_t* t) {
    std::string text = AnsiText(s, st, bound);
    if (trim) TrimRightBlanks(text);
    std::u16string w = Decode(cp, text, cls, name);
    if (w.size() > cap) {
      if (!bestFit) {
        WriteWideFieldMapperString(t, u"", 0);
        return DBIERR_INVALIDXLATION;
      }
      w.resize(cap);
    }
    WriteWideFieldMapperString(t, w.data(), w.size());
    return TnxErrorCode(0);
  });
}

// ---- Wide to wide -------------------------------------------------------------------------------

namespace {

TnxMappingMethod::TCode WideCopy(std::int32_t aBound, std::size_t aCap, bool aCheck, bool aTrim) {
  return [=](const std::uint8_t* s, std::uint8_t* t) {
    std::u16string w = WideText(s, aBound);
    if (aCheck) {
      if (aTrim) TrimRightBlanks(w);
      if (w.size() > aCap) return DBIERR_INVALIDXLATION;
    } else {
      if (w.size() > aCap) w.resize(aCap);
      if (aTrim) TrimRightBlanks(w);
    }
    WriteWideFieldMapperString(t, w.data(), w.size());
    return TnxErrorCode(0);
  };
}

}  // namespace

std::unique_ptr<TnxBaseFieldMapper> TnxWideStringToWideStringMapper::TryCreateMapper(
    TnxFieldDescriptor* aSourceField, InxMapperCursor*, TnxFieldDescriptor* aTargetField, InxMapperCursor*,
    TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper) {
  aMapper.Clear();
  if (aSourceField->FieldType() != nxtWideString || aTargetField->FieldType() != nxtWideString) return nullptr;
  if (aTargetField->Length() >= aSourceField->Length()) {
    // Every source text fits: the class's plain copy, no instance.
    const bool trim = aTargetField->DecPl() > 0 && aSourceField->DecPl() == 0;
    nxAssignRoutine(aMapper, StaticClass(), nullptr, trim ? "ToWideStringTrim" : "ToWideString",
                    WideCopy(aSourceField->Length(), static_cast<std::size_t>(aTargetField->Units()), false, trim));
    return nullptr;
  }
  return std::make_unique<TnxWideStringToWideStringMapper>(aSourceField, aTargetField, aMapperDesc, aMapper);
}

TnxWideStringToWideStringMapper::TnxWideStringToWideStringMapper(TnxFieldDescriptor* aSourceField,
                                                                 TnxFieldDescriptor* aTargetField,
                                                                 TnxFieldMapperDescriptor* aMapperDesc,
                                                                 TnxMappingMethod& aMapper, bool aSourceUnbounded)
    : TnxTextToTextMapper(aSourceField, aTargetField, aSourceUnbounded), FTargetUnits(aTargetField->Units()) {
  const bool bestFit = nxIsBestFit(aMapperDesc);
  const char* names[2][2] = {{"ToWideStringCheck", "ToWideStringCheckTrim"}, {"ToWideString", "ToWideStringTrim"}};
  nxAssignRoutine(aMapper, StaticClass(), this, names[bestFit ? 1 : 0][FTrim ? 1 : 0],
                  WideCopy(FSourceLength, static_cast<std::size_t>(FTargetUnits), !bestFit, FTrim));
}

}  // namespace korvi
