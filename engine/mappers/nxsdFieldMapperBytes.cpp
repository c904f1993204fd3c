// The field mappers of byte arrays, and between formatted BCD and the numeric types.

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/mappers/nxsdFieldMapper.h"
#include "rtl/SysUtils.h"

namespace korvi {

// ---- TnxByteArrayMapper -------------------------------------------------------------------------

const TnxFieldMapperClass& TnxByteArrayMapper::Class() {
  static const TnxFieldMapperClass c{&StaticClass(), &TnxByteArrayMapper::TryCreateMapper};
  return c;
}

std::unique_ptr<TnxBaseFieldMapper> TnxByteArrayMapper::TryCreateMapper(TnxFieldDescriptor* aSourceField,
                                                                        InxMapperCursor*,
                                                                        TnxFieldDescriptor* aTargetField,
                                                                        InxMapperCursor*,
                                                                        TnxFieldMapperDescriptor* aMapperDesc,
                                                                        TnxMappingMethod& aMapper) {
  aMapper.Clear();
  if (aSourceField->FieldType() != nxtByteArray) return nullptr;
  switch (aTargetField->FieldType()) {
    case nxtByteArray: case nxtShortString: case nxtNullString: case nxtWideString: case nxtGuid:
      return std::make_unique<TnxByteArrayMapper>(aSourceField, aTargetField, aMapperDesc, aMapper);
    default:
      return nullptr;
  }
}

namespace {

// An empty text may come without bytes (aBytes nil): nothing is copied then.
void WriteAnsi(std::uint8_t* t, TnxFieldType aType, const std::uint8_t* aBytes, std::size_t n) {
  if (aType == nxtShortString) {
    t[0] = static_cast<std::uint8_t>(n);
    if (n) std::memcpy(t + 1, aBytes, n);
  } else {
    if (n) std::memcpy(t, aBytes, n);
    t[n] = 0;
  }
}

void WriteWide(std::uint8_t* t, const char16_t* aUnits, std::size_t n) {
  if (n) std::memcpy(t, aUnits, n * 2);
  t[2 * n] = 0;
  t[2 * n + 1] = 0;
}

std::u16string DecodeBytes(std::uint32_t aCodePage, const std::uint8_t* s, std::size_t n, const char* aRoutine) {
  std::u16string w(n, u'\0');
  std::size_t written = 0;
  if (n && nxMultiByteToWide(aCodePage, s, n, w.data(), w.size(), written) != TnxConvResult::Ok)
    nxRaiseMapperOSError("TnxByteArrayMapper", aRoutine, "MultiByteToWideChar");
  w.resize(written);
  return w;
}

}  // namespace

TnxByteArrayMapper::TnxByteArrayMapper(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField,
                                       TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper)
    : bamSourceLength(aSourceField->Length()), bamTargetLength(aTargetField->Length()),
      bamSourceCodepage(nxFieldCodePage(aSourceField)), bamTargetCodepage(nxFieldCodePage(aTargetField)) {
  const bool bestFit = nxIsBestFit(aMapperDesc);
  const TnxFieldType tt = aTargetField->FieldType();
  const std::size_t src = static_cast<std::size_t>(bamSourceLength), L = static_cast<std::size_t>(bamTargetLength);
  const std::uint16_t scp = bamSourceCodepage, tcp = bamTargetCodepage;
  const bool convert = scp != 0 && tcp != 0 &&
                       (scp != tcp || (nxCodePageMaxCharSize(tcp) > 1 && bamTargetLength < bamSourceLength));
  const TnxClass& cls = StaticClass();

  auto rawCopy = [src, L](const std::uint8_t* s, std::uint8_t* t) {
    std::memcpy(t, s, std::min(src, L));
    return TnxErrorCode(0);
  };
  switch (tt) {
    case nxtByteArray:
      if (bestFit || L >= src) nxAssignRoutine(aMapper, cls, this, "ToByteArray", rawCopy);
      return;
    case nxtGuid:
      if (bestFit || src >= 16) nxAssignRoutine(aMapper, cls, this, "ToGuid", rawCopy);
      return;
    default:
      break;
  }

  if (tt == nxtWideString) {
    const std::size_t cap = L / 2 - 1;
    if (!bestFit && !(src < L / 2)) return;  // the text could be cut: only best fit maps it
    const char* name = bestFit ? "ToWideString" : "ToWideStringCheck";
    nxAssignRoutine(aMapper, cls, this, name, [src, cap, scp, bestFit, name](const std::uint8_t* s, std::uint8_t* t) {
      if (s[0] == 0) {
        WriteWide(t, u"", 0);
        return TnxErrorCode(0);
      }
      std::u16string w = DecodeBytes(scp, s, src, name);
      if (w.size() > cap) {
        if (!bestFit) {
          WriteWide(t, u"", 0);
          return DBIERR_INVALIDXLATION;
        }
        // The text up to its first zero byte, cut to the target.
        std::size_t n = 0;
        while (n < src && s[n]) ++n;
        w = DecodeBytes(scp, s, n, name);
        if (w.size() > cap) w.resize(cap);
      }
      WriteWide(t, w.data(), w.size());
      return TnxErrorCode(0);
    });
    return;
  }

  // Short and null strings.
  const std::size_t cap = L - 1;
  if (convert) {
    const char* name = tt == nxtShortString ? (bestFit ? "ToShortStringConvert" : "ToShortStringConvertCheck")
                                            : (bestFit ? "ToNullStringConvert" : "ToNullStringConvertCheck");
    nxAssignRoutine(aMapper, cls, this, name, [=](const std::uint8_t* s, std::uint8_t* t) {
      if (s[0] == 0) {
        WriteAnsi(t, tt, nullptr, 0);
        return TnxErrorCode(0);
      }
      std::u16string w = DecodeBytes(scp, s, src, name);
      std::vector<std::uint8_t> out(cap + 1);
      std::size_t k = bestFit ? std::min(w.size(), cap) : w.size();
      while (true) {
        std::size_t n = 0;
        TnxConvResult r = k ? nxWideToMultiByte(tcp, w.data(), k, out.data(), cap, n) : TnxConvResult::Ok;
        if (r == TnxConvResult::Failed) nxRaiseMapperOSError("TnxByteArrayMapper", name, "WideCharToMultiByte");
        if (r == TnxConvResult::Ok) {
          WriteAnsi(t, tt, out.data(), n);
          return TnxErrorCode(0);
        }
        if (!bestFit) {
          WriteAnsi(t, tt, nullptr, 0);
          return DBIERR_INVALIDXLATION;
        }
        --k;  // drops whole characters from the end until the bytes fit
      }
    });
    return;
  }
  if (!bestFit && !(src < L)) return;
  nxAssignRoutine(aMapper, cls, this, tt == nxtShortString ? "ToShortString" : "ToNullString",
                  [src, cap, tt](const std::uint8_t* s, std::uint8_t* t) {
                    WriteAnsi(t, tt, s, std::min(src, cap));
                    return TnxErrorCode(0);
                  });
}

// ---- TnxFmtBCDMapper ----------------------------------------------------------------------------

namespace {

bool IsFmtBcdPartner(TnxFieldType t) {
  return nxIsIntegerType(t) || t == nxtSingle || t == nxtDouble || t == nxtExtended || t == nxtCurrency ||
         t == nxtBCD;
}

// The stored prefix of a formatted BCD in a zeroed record; false for bytes that are no BCD.
bool ReadFmtBcd(const std::uint8_t* s, std::int32_t aLength, TnxFmtBcd& aBcd) {
  aBcd = TnxFmtBcd{};
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(aLength), 34);
  if (n < 2) return false;
  aBcd.Precision = s[0];
  aBcd.SignSpecialPlaces = s[1];
  std::memcpy(aBcd.Fraction, s + 2, n - 2);
  if (aBcd.Precision < 1 || aBcd.Precision > 64 || aBcd.Scale() > aBcd.Precision) return false;
  if (static_cast<std::size_t>((aBcd.Precision + 1) / 2) > n - 2) return false;
  for (int i = 0; i < aBcd.Precision; ++i)
    if (aBcd.Digit(i) > 9) return false;
  return true;
}

void WriteFmtBcd(const TnxFmtBcd& aBcd, std::uint8_t* t, std::int32_t aLength) {
  std::uint8_t record[34];
  record[0] = aBcd.Precision;
  record[1] = aBcd.SignSpecialPlaces;
  std::memcpy(record + 2, aBcd.Fraction, 32);
  std::memcpy(t, record, std::min<std::size_t>(static_cast<std::size_t>(aLength), 34));
}

// A float with the significant digits its type holds (7, 15 or 19), as decimal digits 0.d×10^e.
TnxFmtBcd FloatToBcd(long double x, int aDigits) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.*Le", aDigits - 1, std::fabs(x));
  std::string m(buf);
  std::size_t e = m.find('e');
  int exponent = std::atoi(m.c_str() + e + 1);
  std::string digits = m.substr(0, 1) + (e > 2 ? m.substr(2, e - 2) : std::string());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (digits == "0") return nxBcdZero();
  return nxFloatRecToBcd(digits, exponent + 1, x < 0);
}

}  // namespace

const TnxFieldMapperClass& TnxFmtBCDMapper::Class() {
  static const TnxFieldMapperClass c{&StaticClass(), &TnxFmtBCDMapper::TryCreateMapper};
  return c;
}

std::unique_ptr<TnxBaseFieldMapper> TnxFmtBCDMapper::TryCreateMapper(TnxFieldDescriptor* aSourceField,
                                                                     InxMapperCursor*,
                                                                     TnxFieldDescriptor* aTargetField,
                                                                     InxMapperCursor*,
                                                                     TnxFieldMapperDescriptor* aMapperDesc,
                                                                     TnxMappingMethod& aMapper) {
  aMapper.Clear();
  const TnxFieldType st = aSourceField->FieldType(), tt = aTargetField->FieldType();
  const bool fromBcd = st == nxtFmtBCD && (IsFmtBcdPartner(tt) || tt == nxtFmtBCD);
  const bool toBcd = tt == nxtFmtBCD && IsFmtBcdPartner(st);
  if (!fromBcd && !toBcd) return nullptr;
  return std::make_unique<TnxFmtBCDMapper>(aSourceField, aTargetField, aMapperDesc, aMapper);
}

TnxFmtBCDMapper::TnxFmtBCDMapper(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField,
                                 TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper)
    : fbmSourceType(aSourceField->FieldType()), fbmSourceLength(aSourceField->Length()),
      fbmSourceUnits(aSourceField->Units()), fbmSourceDecPl(aSourceField->DecPl()),
      fbmTargetType(aTargetField->FieldType()), fbmTargetLength(aTargetField->Length()),
      fbmTargetUnits(aTargetField->Units()), fbmTargetDecPl(aTargetField->DecPl()) {
  const bool bestFit = nxIsBestFit(aMapperDesc);
  const TnxFieldType st = fbmSourceType, tt = fbmTargetType;
  const std::int32_t srcLen = fbmSourceLength, tgtLen = fbmTargetLength, tu = fbmTargetUnits, td = fbmTargetDecPl;
  const TnxClass& cls = StaticClass();
  const char* checkName = nxRoutineName(tt, !bestFit);

  if (tt == nxtFmtBCD) {
    // Into a formatted BCD: build the value, rescale it to the target, store the target's bytes.
    auto finish = [tu, td, tgtLen, bestFit](const TnxFmtBcd& aValue, std::uint8_t* t) {
      TnxFmtBcd r;
      std::uint8_t flags = bestFit ? nxBcdRescaleBestFit(aValue, r, tu, td) : nxBcdRescale(aValue, r, tu, td);
      if (!bestFit && flags) return DBIERR_INVALIDXLATION;
      WriteFmtBcd(r, t, tgtLen);
      return TnxErrorCode(0);
    };
    if (nxIsIntegerType(st)) {
      nxAssignRoutine(aMapper, cls, this, checkName, [st, finish](const std::uint8_t* s, std::uint8_t* t) {
        return finish(nxAnsiStrToBcd(nxInt64ToAnsiStr(nxGetInteger(s, st))), t);
      });
    } else if (st == nxtSingle || st == nxtDouble || st == nxtExtended) {
      const int digits = st == nxtSingle ? 7 : st == nxtDouble ? 15 : 19;
      nxAssignRoutine(aMapper, cls, this, checkName,
                      [st, digits, finish, bestFit, tu, td, tgtLen](const std::uint8_t* s, std::uint8_t* t) {
                        long double x = st == nxtSingle   ? nxGetField<float>(s)
                                        : st == nxtDouble ? nxGetField<double>(s)
                                                          : nxGetExtended(s);
                        if (!std::isfinite(x)) {
                          if (!bestFit) return DBIERR_INVALIDXLATION;
                          WriteFmtBcd(nxBcdMaxValue(tu, td, std::isnan(x) || x < 0), t, tgtLen);
                          return TnxErrorCode(0);
                        }
                        TnxFmtBcd v;
                        try {
                          v = FloatToBcd(x, digits);
                        } catch (const EnxBcdOverflow&) {
                          // Beyond 64 digits: too large for any target, or too small for its scale.
                          if (!bestFit) return DBIERR_INVALIDXLATION;
                          v = std::fabs(x) < 1 ? nxBcdZero() : nxBcdMaxValue(tu, td, x < 0);
                        }
                        return finish(v, t);
                      });
    } else if (st == nxtCurrency || st == nxtBCD) {
      nxAssignRoutine(aMapper, cls, this, checkName, [finish](const std::uint8_t* s, std::uint8_t* t) {
        TnxFmtBcd v;
        nxCurrencyToBcd(v, 32, 4, nxGetField<std::int64_t>(s));
        return finish(v, t);
      });
    } else if (srcLen == tgtLen && fbmSourceUnits == tu && fbmSourceDecPl == td) {
      nxAssignRoutine(aMapper, cls, this, "ToFmtBcd", [tgtLen](const std::uint8_t* s, std::uint8_t* t) {
        std::memcpy(t, s, static_cast<std::size_t>(tgtLen));
        return TnxErrorCode(0);
      });
    } else {
      nxAssignRoutine(aMapper, cls, this, checkName, [srcLen, finish](const std::uint8_t* s, std::uint8_t* t) {
        TnxFmtBcd v;
        if (!ReadFmtBcd(s, srcLen, v)) return DBIERR_INVALIDXLATION;
        return finish(v, t);
      });
    }
    return;
  }

  // Out of a formatted BCD: through its text with "." as the decimal point. A source that is no
  // BCD gives 10002 under every action.
  auto readText = [srcLen](const std::uint8_t* s, std::string& aText, TnxFmtBcd& aBcd) {
    if (!ReadFmtBcd(s, srcLen, aBcd)) return false;
    aText = nxBcdToText(aBcd, '.');
    return true;
  };

  if (nxIsIntegerType(tt)) {
    nxIntegerRange(tt, fbmTargetMinInt, fbmTargetMaxInt);
    const std::int64_t lo = fbmTargetMinInt, hi = fbmTargetMaxInt;
    nxAssignRoutine(aMapper, cls, this, checkName, [=](const std::uint8_t* s, std::uint8_t* t) {
      std::string text;
      TnxFmtBcd bcd;
      if (!readText(s, text, bcd)) return DBIERR_INVALIDXLATION;
      std::size_t dot = text.find('.');
      if (dot != std::string::npos) {
        if (!bestFit) return DBIERR_INVALIDXLATION;
        text.resize(dot);  // the fraction is dropped
      }
      std::int64_t v;
      if (!TryStrToInt64(text, v)) {
        if (!bestFit) return DBIERR_INVALIDXLATION;
        v = bcd.Negative() ? INT64_MIN : INT64_MAX;  // beyond 64 bits: held at the bounds
      }
      if (v < lo || v > hi) {
        if (!bestFit) return DBIERR_INVALIDXLATION;
        v = v < lo ? lo : hi;
      }
      nxPutInteger(t, tt, v);
      return TnxErrorCode(0);
    });
    return;
  }

  if (tt == nxtSingle || tt == nxtDouble || tt == nxtExtended) {
    nxAssignRoutine(aMapper, cls, this, checkName, [=](const std::uint8_t* s, std::uint8_t* t) {
      std::string text;
      TnxFmtBcd bcd;
      if (!readText(s, text, bcd)) return DBIERR_INVALIDXLATION;
      long double x = std::strtold(text.c_str(), nullptr);
      const long double fmax = tt == nxtSingle ? FLT_MAX : tt == nxtDouble ? DBL_MAX : LDBL_MAX;
      if (std::fabs(x) > fmax) {
        if (!bestFit) return DBIERR_INVALIDXLATION;
        x = x < 0 ? -fmax : fmax;
      }
      if (tt == nxtSingle) {
        float f = static_cast<float>(x);
        nxPutField<float>(t, f);
        if (!bestFit && std::fabs(x - f) > 1e-7L) return DBIERR_INVALIDXLATION;
      } else if (tt == nxtDouble) {
        double d = static_cast<double>(x);
        nxPutField<double>(t, d);
        if (!bestFit && std::fabs(x - d) > 1e-15L) return DBIERR_INVALIDXLATION;
      } else {
        nxPutExtended(t, x);
      }
      return TnxErrorCode(0);
    });
    return;
  }

  if (tt == nxtCurrency || tt == nxtBCD) {
    const bool bcdTarget = tt == nxtBCD;
    nxAssignRoutine(aMapper, cls, this, checkName, [=](const std::uint8_t* s, std::uint8_t* t) {
      TnxFmtBcd bcd;
      if (!ReadFmtBcd(s, srcLen, bcd)) return DBIERR_INVALIDXLATION;
      TnxFmtBcd value = bcd;
      if (bcdTarget) {
        // A BCD field holds the digits its precision and scale admit.
        std::uint8_t flags = bestFit ? nxBcdRescaleBestFit(bcd, value, tu, td) : nxBcdRescale(bcd, value, tu, td);
        if (!bestFit && flags) return DBIERR_INVALIDXLATION;
      } else if (!bestFit) {
        std::string text = nxBcdToText(bcd, '.');
        std::size_t dot = text.find('.');
        if (dot != std::string::npos && text.size() - dot - 1 > 4) return DBIERR_INVALIDXLATION;
      }
      std::int64_t c;
      // Rounded to four decimals; the range is checked before the value is stored.
      if (!nxBcdToCurrencyChecked(value, bestFit, c)) return DBIERR_INVALIDXLATION;
      nxPutField<std::int64_t>(t, c);
      return TnxErrorCode(0);
    });
  }
}

}  // namespace korvi
