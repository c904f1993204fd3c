// The field mappers of one-character sources: an 8-bit character in its field's code page and a
// UTF-16 code unit. Read as a number, a character is a decimal digit; read as a truth value, a
// digit or (8-bit) one of the letters F, N, T, Y.

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/mappers/nxsdFieldMapper.h"

namespace korvi {

namespace {

int DigitValue(char16_t c) { return c >= u'0' && c <= u'9' ? c - u'0' : 0; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

using TReadChar = char16_t (*)(const std::uint8_t*);
char16_t ReadAnsiChar(const std::uint8_t* s) { return s[0]; }
char16_t ReadWideChar(const std::uint8_t* s) { return nxGetField<char16_t>(s); }

// The numeric targets of both character classes: best fit stores the digit value (0 for a
// character that is no digit), the checking routine refuses a character that is no digit.
bool NumericTarget(const TnxClass& aClass, TnxFieldType tt, bool aBestFit, TReadChar aRead, TnxMappingMethod& aMapper) {
  switch (tt) {
    case nxtByte: case nxtInt8: case nxtWord16: case nxtInt16: case nxtWord32: case nxtAutoInc: case nxtRecRev:
    case nxtInt32: case nxtInt64: case nxtSingle: case nxtDouble: case nxtExtended: case nxtCurrency: case nxtBCD:
      break;
    default:
      return false;
  }
  auto store = [tt](std::uint8_t* t, int v) {
    switch (tt) {
      case nxtSingle: nxPutField<float>(t, static_cast<float>(v)); break;
      case nxtDouble: nxPutField<double>(t, v); break;
      case nxtExtended: nxPutExtended(t, v); break;
      case nxtCurrency: case nxtBCD: nxPutField<std::int64_t>(t, static_cast<std::int64_t>(v) * 10000); break;
      default: nxPutInteger(t, tt, v); break;
    }
  };
  if (aBestFit)
    nxAssignRoutine(aMapper, aClass, nullptr, nxRoutineName(tt, false), [store, aRead](const std::uint8_t* s, std::uint8_t* t) {
      store(t, DigitValue(aRead(s)));
      return TnxErrorCode(0);
    });
  else
    nxAssignRoutine(aMapper, aClass, nullptr, nxRoutineName(tt, true), [store, aRead](const std::uint8_t* s, std::uint8_t* t) {
      char16_t c = aRead(s);
      if (!IsDigit(c)) return DBIERR_INVALIDXLATION;
      store(t, DigitValue(c));
      return TnxErrorCode(0);
    });
  return true;
}

void WriteAnsiFieldMapperChar(std::uint8_t* t, TnxFieldType aType, const std::uint8_t* aBytes, std::size_t n) {
  if (aType == nxtShortString) {
    t[0] = static_cast<std::uint8_t>(n);
    std::memcpy(t + 1, aBytes, n);
  } else {
    std::memcpy(t, aBytes, n);
    t[n] = 0;
  }
}

}  // namespace

// ---- TnxCharMapper ------------------------------------------------------------------------------

const TnxFieldMapperClass& TnxCharMapper::Class() {
  static const TnxFieldMapperClass c{&StaticClass(), &TnxCharMapper::TryCreateMapper};
  return c;
}

std::unique_ptr<TnxBaseFieldMapper> TnxCharMapper::TryCreateMapper(TnxFieldDescriptor* aSourceField, InxMapperCursor*,
                                                                   TnxFieldDescriptor* aTargetField, InxMapperCursor*,
                                                                   TnxFieldMapperDescriptor* aMapperDesc,
                                                                   TnxMappingMethod& aMapper) {
  aMapper.Clear();
  if (aSourceField->FieldType() != nxtChar) return nullptr;
  const TnxFieldType tt = aTargetField->FieldType();
  const bool bestFit = nxIsBestFit(aMapperDesc);
  switch (tt) {
    case nxtBlob: case nxtBlobMemo: case nxtBlobGraphic: case nxtGuid: case nxtBlobWideMemo:
      return nullptr;
    case nxtChar: case nxtWideChar: case nxtShortString: case nxtNullString: case nxtWideString:
      if (aTargetField->Length() <= 0) return nullptr;
      return std::make_unique<TnxCharMapper>(aSourceField, aTargetField, aMapperDesc, aMapper);
    case nxtBoolean:
      if (bestFit)
        nxSetClassRoutine(aMapper, StaticClass(), "ToBoolean", [](const std::uint8_t* s, std::uint8_t* t) {
          t[0] = (s[0] == '0' || s[0] == 'F' || s[0] == 'N') ? 0 : 255;
          return TnxErrorCode(0);
        });
      else
        nxSetClassRoutine(aMapper, StaticClass(), "ToBooleanCheck", [](const std::uint8_t* s, std::uint8_t* t) {
          switch (s[0]) {
            case '0': case 'F': case 'N': t[0] = 0; return TnxErrorCode(0);
            case '1': case 'T': case 'Y': t[0] = 255; return TnxErrorCode(0);
            default: return DBIERR_INVALIDXLATION;
          }
        });
      return nullptr;
    case nxtByteArray:
      nxSetClassRoutine(aMapper, StaticClass(), "ToByteArray", [](const std::uint8_t* s, std::uint8_t* t) {
        t[0] = s[0];
        return TnxErrorCode(0);
      });
      return nullptr;
    default:
      NumericTarget(StaticClass(), tt, bestFit, &ReadAnsiChar, aMapper);
      return nullptr;
  }
}

TnxCharMapper::TnxCharMapper(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField,
                             TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper)
    : ccTargetLength(aTargetField->Length()), ccSourceCodepage(nxFieldCodePage(aSourceField)),
      ccTargetCodepage(nxFieldCodePage(aTargetField)) {
  const TnxFieldType tt = aTargetField->FieldType();
  const bool bestFit = nxIsBestFit(aMapperDesc);
  const std::uint16_t scp = ccSourceCodepage, tcp = ccTargetCodepage;
  const bool differing = scp != 0 && tcp != 0 && scp != tcp;
  const char* cls = StaticClass().Name;

  // Widening one byte; a zero byte is the empty value.
  auto widen = [scp](std::uint8_t c, char16_t& u) {
    std::size_t n;
    return nxMultiByteToWide(scp, &c, 1, &u, 1, n) == TnxConvResult::Ok && n == 1;
  };

  if (tt == nxtWideChar || tt == nxtWideString) {
    const bool wideString = tt == nxtWideString;
    const char* name = wideString ? (bestFit ? "ToWideStringConvert" : "ToWideStringConvertCheck")
                                  : (bestFit ? "ToWideCharConvert" : "ToWideCharConvertCheck");
    nxAssignRoutine(aMapper, StaticClass(), this, name,
                    [widen, wideString, bestFit, cls, name](const std::uint8_t* s, std::uint8_t* t) {
                      char16_t u = 0;
                      if (s[0] && !widen(s[0], u)) {
                        if (!bestFit) nxRaiseMapperOSError(cls, name, "MultiByteToWideChar");
                        return TnxErrorCode(0);  // the target stays as it was
                      }
                      nxPutField<char16_t>(t, u);
                      if (wideString) nxPutField<char16_t>(t + 2, u'\0');
                      return TnxErrorCode(0);
                    });
    return;
  }

  if (differing) {
    if (tt == nxtChar) {
      nxAssignRoutine(aMapper, StaticClass(), this, "ToAnsiCharConvert", [widen, tcp](const std::uint8_t* s, std::uint8_t* t) {
        if (!s[0]) {
          t[0] = 0;
          return TnxErrorCode(0);
        }
        char16_t u;
        std::uint8_t b[4];
        std::size_t n = 0;
        if (!widen(s[0], u) || nxWideToMultiByte(tcp, &u, 1, b, 1, n) != TnxConvResult::Ok || n != 1)
          return DBIERR_INVALIDXLATION;
        t[0] = b[0];
        return TnxErrorCode(0);
      });
      return;
    }
    const std::size_t cap = static_cast<std::size_t>(ccTargetLength - 1);
    const char* name = tt == nxtShortString ? (bestFit ? "ToShortStringConvert" : "ToShortStringConvertCheck")
                                            : (bestFit ? "ToNullStringConvert" : "ToNullStringConvertCheck");
    nxAssignRoutine(aMapper, StaticClass(), this, name,
                    [widen, tcp, tt, cap, bestFit, cls, name](const std::uint8_t* s, std::uint8_t* t) {
                      std::uint8_t b[8];
                      std::size_t n = 0;
                      if (s[0]) {
                        char16_t u;
                        if (!widen(s[0], u)) {
                          if (!bestFit) nxRaiseMapperOSError(cls, name, "MultiByteToWideChar");
                        } else {
                          TnxConvResult r = nxWideToMultiByte(tcp, &u, 1, b, std::min<std::size_t>(cap, sizeof b), n);
                          if (r == TnxConvResult::Failed && !bestFit) nxRaiseMapperOSError(cls, name, "WideCharToMultiByte");
                          if (r == TnxConvResult::TooSmall && !bestFit) return DBIERR_INVALIDXLATION;
                          if (r != TnxConvResult::Ok) n = 0;
                        }
                      }
                      WriteAnsiFieldMapperChar(t, tt, b, n);
                      return TnxErrorCode(0);
                    });
    return;
  }

  // The same code page (or an unset one): the byte as it is, the class's routines.
  switch (tt) {
    case nxtChar:
      nxSetClassRoutine(aMapper, StaticClass(), "ToChar", [](const std::uint8_t* s, std::uint8_t* t) {
        t[0] = s[0];
        return TnxErrorCode(0);
      });
      break;
    case nxtShortString:
      nxSetClassRoutine(aMapper, StaticClass(), "ToShortString", [](const std::uint8_t* s, std::uint8_t* t) {
        t[0] = 1;
        t[1] = s[0];
        return TnxErrorCode(0);
      });
      break;
    default:
      nxSetClassRoutine(aMapper, StaticClass(), "ToNullString", [](const std::uint8_t* s, std::uint8_t* t) {
        t[0] = s[0];
        t[1] = 0;
        return TnxErrorCode(0);
      });
      break;
  }
}

// ---- TnxWideCharMapper --------------------------------------------------------------------------

const TnxFieldMapperClass& TnxWideCharMapper::Class() {
  static const TnxFieldMapperClass c{&StaticClass(), &TnxWideCharMapper::TryCreateMapper};
  return c;
}

std::unique_ptr<TnxBaseFieldMapper> TnxWideCharMapper::TryCreateMapper(TnxFieldDescriptor* aSourceField,
                                                                       InxMapperCursor*,
                                                                       TnxFieldDescriptor* aTargetField,
                                                                       InxMapperCursor*,
                                                                       TnxFieldMapperDescriptor* aMapperDesc,
                                                                       TnxMappingMethod& aMapper) {
  aMapper.Clear();
  if (aSourceField->FieldType() != nxtWideChar) return nullptr;
  const TnxFieldType tt = aTargetField->FieldType();
  const bool bestFit = nxIsBestFit(aMapperDesc);
  switch (tt) {
    case nxtBlob: case nxtBlobMemo: case nxtBlobGraphic: case nxtGuid: case nxtBlobWideMemo:
      return nullptr;
    case nxtChar: case nxtWideChar: case nxtShortString: case nxtNullString: case nxtWideString:
      return std::make_unique<TnxWideCharMapper>(aSourceField, aTargetField, aMapperDesc, aMapper);
    case nxtBoolean:
      if (bestFit)
        nxSetClassRoutine(aMapper, StaticClass(), "ToBoolean", [](const std::uint8_t* s, std::uint8_t* t) {
          t[0] = DigitValue(nxGetField<char16_t>(s)) != 0 ? 255 : 0;
          return TnxErrorCode(0);
        });
      else
        nxSetClassRoutine(aMapper, StaticClass(), "ToBooleanCheck", [](const std::uint8_t* s, std::uint8_t* t) {
          char16_t u = nxGetField<char16_t>(s);
          if (u != u'0' && u != u'1') return DBIERR_INVALIDXLATION;
          t[0] = u == u'1' ? 255 : 0;
          return TnxErrorCode(0);
        });
      return nullptr;
    case nxtByteArray: {
      // Both bytes of the unit, or as many as the array holds.
      const std::size_t n = std::min<std::size_t>(2, static_cast<std::size_t>(std::max(aTargetField->Length(), 0)));
      nxAssignRoutine(aMapper, StaticClass(), nullptr, "ToByteArray", [n](const std::uint8_t* s, std::uint8_t* t) {
        std::memcpy(t, s, n);
        return TnxErrorCode(0);
      });
      return nullptr;
    }
    default:
      NumericTarget(StaticClass(), tt, bestFit, &ReadWideChar, aMapper);
      return nullptr;
  }
}

TnxWideCharMapper::TnxWideCharMapper(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField,
                                     TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper)
    : wccTargetLength(aTargetField->Length()), wccSourceCodepage(nxFieldCodePage(aSourceField)),
      wccTargetCodepage(nxFieldCodePage(aTargetField)) {
  const TnxFieldType tt = aTargetField->FieldType();
  const bool bestFit = nxIsBestFit(aMapperDesc);
  const std::uint16_t tcp = wccTargetCodepage;
  const char* cls = StaticClass().Name;
  switch (tt) {
    case nxtChar:
      nxAssignRoutine(aMapper, StaticClass(), this, "ToAnsiCharConvert", [tcp](const std::uint8_t* s, std::uint8_t* t) {
        char16_t u = nxGetField<char16_t>(s);
        std::uint8_t b[8] = {0};
        std::size_t n = 0;
        if (u) nxWideToMultiByte(tcp, &u, 1, b, sizeof b, n);
        t[0] = n ? b[0] : 0;
        return TnxErrorCode(0);
      });
      break;
    case nxtWideChar:
      nxSetClassRoutine(aMapper, StaticClass(), "ToWideChar", [](const std::uint8_t* s, std::uint8_t* t) {
        std::memcpy(t, s, 2);
        return TnxErrorCode(0);
      });
      break;
    case nxtWideString:
      nxSetClassRoutine(aMapper, StaticClass(), "ToWideString", [](const std::uint8_t* s, std::uint8_t* t) {
        std::memcpy(t, s, 2);
        nxPutField<char16_t>(t + 2, u'\0');
        return TnxErrorCode(0);
      });
      break;
    default: {
      const std::size_t cap = static_cast<std::size_t>(wccTargetLength - 1);
      const char* name = tt == nxtShortString ? (bestFit ? "ToShortStringConvert" : "ToShortStringConvertCheck")
                                              : (bestFit ? "ToNullStringConvert" : "ToNullStringConvertCheck");
      nxAssignRoutine(aMapper, StaticClass(), this, name,
                      [tcp, tt, cap, bestFit, cls, name](const std::uint8_t* s, std::uint8_t* t) {
                        char16_t u = nxGetField<char16_t>(s);
                        std::uint8_t b[8];
                        std::size_t n = 0;
                        if (u) {
                          TnxConvResult r = nxWideToMultiByte(tcp, &u, 1, b, std::min<std::size_t>(cap, sizeof b), n);
                          if (r == TnxConvResult::TooSmall && !bestFit) return DBIERR_INVALIDXLATION;
                          if (r == TnxConvResult::Failed && !bestFit) nxRaiseMapperOSError(cls, name, "WideCharToMultiByte");
                          if (r != TnxConvResult::Ok) n = 0;
                        }
                        WriteAnsiFieldMapperChar(t, tt, b, n);
                        return TnxErrorCode(0);
                      });
      break;
    }
  }
}

}  // namespace korvi
