#include "layers/grf/R_GrfCfgText.h"

#include <array>

#include "base/R_Cipher.h"
#include "base/R_Hash.h"
#include "base/R_Log.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr std::array<char, 4> FontStyleSigns = {'B', 'I', 'U', 'S'};

}  // namespace

std::string MapFontStylesToCfgText(TMapFontStyles Styles) {
  std::string text;
  for (std::size_t i = 0; i < FontStyleSigns.size(); ++i) {
    if (!(Styles & FontStyleBit(static_cast<TMapFontStyle>(i)))) continue;
    if (!text.empty()) text += ", ";
    text += FontStyleSigns[i];
  }
  return text;
}

TMapFontStyles CfgTextToMapFontStyles(const std::string& Text) {
  TMapFontStyles styles = 0;
  std::size_t start = 0;
  while (start <= Text.size()) {
    std::size_t end = Text.find(',', start);
    if (end == std::string::npos) end = Text.size();
    const std::string item = Trim(std::string_view(Text).substr(start, end - start));
    if (item.size() == 1) {
      const char c = static_cast<char>(item[0] >= 'a' && item[0] <= 'z' ? item[0] - 'a' + 'A' : item[0]);
      for (std::size_t i = 0; i < FontStyleSigns.size(); ++i)
        if (FontStyleSigns[i] == c) styles |= FontStyleBit(static_cast<TMapFontStyle>(i));
    }
    start = end + 1;
  }
  return styles;
}

TPaletteColor ReadPaletteColorKey(ICfgReadOnlyStorage& Cfg, const std::string& Section, const std::string& Ident,
                                  TPaletteColor Default) {
  // Read wider than the field: a value beyond it is a damaged key, not another colour.
  const std::int64_t v = Cfg.ReadInt64(Section, Ident, Default);
  return v >= 0 && v <= 0xFFFF ? static_cast<TPaletteColor>(v) : Default;
}

TOpacity ReadOpacityKey(ICfgReadOnlyStorage& Cfg, const std::string& Section, const std::string& Ident,
                        TOpacity Default) {
  const std::int64_t v = Cfg.ReadInt64(Section, Ident, Default);
  return v >= 0 && v <= 0xFF ? static_cast<TOpacity>(v) : Default;
}

TPaletteColor ReadPaletteColorValue(ICfgStorage& Cfg, const std::string& Section, const std::string& Ident,
                                    TPaletteColor Default) {
  const std::int64_t v = static_cast<std::int64_t>(Cfg.ReadColor(Section, Ident, static_cast<TColor>(Default)));
  return v >= 0 && v <= 0xFFFF ? static_cast<TPaletteColor>(v) : Default;
}

TIntegerDynArray EffectiveFileOrder(const TIntegerDynArray& Stored, const std::vector<bool>& Use) {
  const std::int64_t count = static_cast<std::int64_t>(Use.size());
  std::vector<bool> taken(Use.size(), false);
  TIntegerDynArray result;
  for (const std::int32_t i : Stored) {
    if (i < 0 || i >= count) continue;
    const auto u = static_cast<std::size_t>(i);
    if (!Use[u] || taken[u]) continue;
    taken[u] = true;
    result.push_back(i);
  }
  for (std::size_t u = 0; u < Use.size(); ++u)
    if (Use[u] && !taken[u]) result.push_back(static_cast<std::int32_t>(u));
  return result;
}

TIntegerDynArray FileOrderWithout(const TIntegerDynArray& Stored, std::int32_t Index) {
  TIntegerDynArray result;
  result.reserve(Stored.size());
  for (const std::int32_t i : Stored) {
    if (i == Index) continue;
    result.push_back(i > Index ? i - 1 : i);
  }
  return result;
}

bool SameGrfTableName(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < A.size(); ++i)
    if (low(A[i]) != low(B[i])) return false;
  return true;
}

std::string FilePasswordKey(const std::string& Constant, const std::string& TableName, const std::string& UserName) {
  return StrToMD5(Constant + TableName + UserName);
}

std::string EncryptFilePassword(const std::string& Key, const std::string& Password) {
  return EncryptText(Key, Password);
}

std::string DecryptFilePassword(const std::string& Key, const std::string& Text, const std::string& TableName) {
  try {
    return DecryptText(Key, Text);
  } catch (const Exception&) {
    // The stored text may be anything a hand or another program left; the text itself stays
    // out of the log, as every password does.
    WriteLogFmt(mtErr, "Uložené heslo souboru %s nelze přečíst", TableName);
    return {};
  }
}

}  // namespace korvi
