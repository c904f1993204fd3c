#include "engine/base/nxllWideStrings.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <cstring>

#include "engine/base/nxllUtils.h"
#include "rtl/CodePage.h"

namespace korvi {

TnxWideString nxWide(const std::string& aUtf8) {
  std::u16string w = Utf8ToUtf16(aUtf8);
  return TnxWideString(w.begin(), w.end());
}

std::string nxUtf8(const TnxWideString& aWide) {
  return Utf16ToUtf8(std::u16string_view(aWide.data(), aWide.size()));
}

namespace {
const UChar* ToUChars(const char16_t* p) { return reinterpret_cast<const UChar*>(p); }
UChar* ToUChars(char16_t* p) { return reinterpret_cast<UChar*>(p); }

[[noreturn]] void ListError(const char* aMessage, std::int32_t aValue) {
  throw EStringListError(Format(aMessage, aValue));
}

std::u16string Normalize(const UNormalizer2* aNorm, const std::u16string& aText, const char* aAction) {
  if (!aNorm) nxRaiseLastOSError(aAction, 0);
  std::u16string out(aText.size() * 4 + 8, u'\0');
  UErrorCode e = U_ZERO_ERROR;
  int32_t n = unorm2_normalize(aNorm, ToUChars(aText.data()), static_cast<int32_t>(aText.size()), ToUChars(out.data()),
                               static_cast<int32_t>(out.size()), &e);
  if (U_FAILURE(e)) nxRaiseLastOSError(aAction, 0);
  out.resize(static_cast<std::size_t>(n));
  return out;
}
}  // namespace

// ---- Comparers ----------------------------------------------------------------------------------

int TnxWideStringByteComparer::Compare(const TnxWideString& s1, const TnxWideString& s2) {
  std::size_t n = std::min(s1.size(), s2.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t a[2] = {static_cast<std::uint8_t>(s1[i] & 0xFF), static_cast<std::uint8_t>(s1[i] >> 8)};
    std::uint8_t b[2] = {static_cast<std::uint8_t>(s2[i] & 0xFF), static_cast<std::uint8_t>(s2[i] >> 8)};
    for (int k = 0; k < 2; ++k)
      if (a[k] != b[k]) return a[k] < b[k] ? -1 : 1;
  }
  return s1.size() < s2.size() ? -1 : (s1.size() > s2.size() ? 1 : 0);
}

TnxWideStringCompareStringWComparer::TnxWideStringCompareStringWComparer(std::uint32_t aLocale, std::uint32_t aFlags)
    : TnxBaseWideStringCompareStringComparer(aLocale, aFlags) {
  std::string icu = nxLocaleToIcu(static_cast<std::int32_t>(aLocale));
  UErrorCode e = U_ZERO_ERROR;
  UCollator* c = ucol_open(icu.c_str(), &e);
  if (!c || U_FAILURE(e)) {
    if (c) ucol_close(c);
    return;  // comparisons then fail as a failing system call does: -2
  }
  if (aFlags & NORM_IGNORENONSPACE)
    ucol_setStrength(c, UCOL_PRIMARY);
  else if (aFlags & NORM_IGNORECASE)
    ucol_setStrength(c, UCOL_SECONDARY);
  if ((aFlags & NORM_IGNORENONSPACE) && !(aFlags & NORM_IGNORECASE)) ucol_setAttribute(c, UCOL_CASE_LEVEL, UCOL_ON, &e);
  if (aFlags & NORM_IGNORESYMBOLS) ucol_setAttribute(c, UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, &e);
  FCollator = c;
}

TnxWideStringCompareStringWComparer::~TnxWideStringCompareStringWComparer() {
  if (FCollator) ucol_close(static_cast<UCollator*>(FCollator));
}

int TnxWideStringCompareStringWComparer::Compare(const TnxWideString& s1, const TnxWideString& s2) {
  if (s1.empty() || s2.empty()) return s1.size() < s2.size() ? -1 : (s1.size() > s2.size() ? 1 : 0);
  if (!FCollator) return -2;
  UCollationResult r = ucol_strcoll(static_cast<UCollator*>(FCollator), ToUChars(s1.data()), static_cast<int32_t>(s1.size()),
                                    ToUChars(s2.data()), static_cast<int32_t>(s2.size()));
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// ---- Transformers -------------------------------------------------------------------------------

void TnxWideStringFoldStringTransformer::Transform(const TnxWideString& aSource, TnxWideString& aTarget) {
  if (aSource.empty()) {
    aTarget.clear();
    return;
  }
  const char* action = "TnxWideStringFoldStringTransformer.Transform/FoldStringW/1";
  std::u16string s(aSource.begin(), aSource.end());
  UErrorCode e = U_ZERO_ERROR;
  if (wsfstFlags & (MAP_FOLDCZONE | MAP_EXPAND_LIGATURES)) {
    // Compatibility characters and ligatures take their compatibility decomposition.
    const UNormalizer2* nfkc = unorm2_getNFKCInstance(&e);
    std::u16string r;
    for (char16_t c : s) {
      bool czone = (wsfstFlags & MAP_FOLDCZONE) && c >= 0xF900;
      bool ligature = (wsfstFlags & MAP_EXPAND_LIGATURES) && ((c >= 0xFB00 && c <= 0xFB4F) || c == 0xC6 ||
                                                             c == 0xE6 || c == 0x152 || c == 0x153 || c == 0xDF);
      if (czone || ligature) {
        if (c == 0xC6) r += u"AE";
        else if (c == 0xE6) r += u"ae";
        else if (c == 0x152) r += u"OE";
        else if (c == 0x153) r += u"oe";
        else if (c == 0xDF) r += u"ss";
        else r += Normalize(nfkc, std::u16string(1, c), action);
      } else {
        r += c;
      }
    }
    s = r;
  }
  if (wsfstFlags & MAP_FOLDDIGITS)
    for (auto& c : s)
      if (u_charType(c) == U_DECIMAL_DIGIT_NUMBER) c = static_cast<char16_t>(u'0' + u_charDigitValue(c));
  if (wsfstFlags & MAP_PRECOMPOSED) s = Normalize(unorm2_getNFCInstance(&e), s, action);
  if (wsfstFlags & MAP_COMPOSITE) s = Normalize(unorm2_getNFDInstance(&e), s, action);
  aTarget.assign(s.begin(), s.end());
}

TnxWideStringLocaleMappingTransformer::TnxWideStringLocaleMappingTransformer(std::uint32_t aLocale, std::uint32_t aFlags)
    : wslmtLocale(aLocale), wslmtFlags(aFlags) {
  if (aFlags & LCMAP_SORTKEY)
    throw EnxWideStringLocaleMappingTransformerException(
        DBIERR_NOTSUPPORTED, "LCMAP_SORTKEY is not supported by TnxWideStringLocaleMappingTransformer");
}

void TnxWideStringLocaleMappingTransformer::Transform(const TnxWideString& aSource, TnxWideString& aTarget) {
  if (aSource.empty()) {
    aTarget.clear();
    return;
  }
  WideString out;
  nxDelphiWideLCMapString(WideString(aSource.begin(), aSource.end()), static_cast<std::int32_t>(wslmtLocale),
                          wslmtFlags, out);
  aTarget.assign(out.begin(), out.end());
}

void TnxWideStringTruncateTransformer::Transform(const TnxWideString& aSource, TnxWideString& aTarget) {
  aTarget = aSource;
  if (wsttMaxLength >= 0 && aSource.size() > static_cast<std::size_t>(wsttMaxLength)) {
    std::size_t n = static_cast<std::size_t>(wsttMaxLength);
    if (n > 0 && aSource[n - 1] >= 0xD800 && aSource[n - 1] <= 0xDBFF) --n;
    aTarget.resize(n);
  }
}

void TnxWideStringTransformerHub::Transform(const TnxWideString& aSource, TnxWideString& aTarget) {
  TnxWideString cur = aSource;
  for (auto& t : wsthTransformers) {
    TnxWideString next;
    t->Transform(cur, next);
    cur = std::move(next);
  }
  aTarget = std::move(cur);
}

// ---- TnxWideStrings -----------------------------------------------------------------------------

TnxWideStrings::TnxWideStrings(Ref<InxWideStringComparer> aComparer, Ref<InxWideStringTransformer> aTransformer)
    : wsComparer(aComparer ? aComparer : Ref<InxWideStringComparer>(new TnxWideStringByteComparer)),
      wsTransformer(aTransformer ? aTransformer : Ref<InxWideStringTransformer>(new TnxWideStringNullTransformer)) {}

void TnxWideStrings::BeginUpdate() {
  if (wsUpdateCount++ == 0) SetUpdateState(true);
}

void TnxWideStrings::EndUpdate() {
  if (wsUpdateCount > 0 && --wsUpdateCount == 0) SetUpdateState(false);
}

int TnxWideStrings::CompareStrings(const TnxWideString& s1, const TnxWideString& s2) const {
  return wsComparer->Compare(s1, s2);
}

void TnxWideStrings::TransformString(const TnxWideString& s, TnxWideString& aResult) const {
  wsTransformer->Transform(s, aResult);
}

std::int32_t TnxWideStrings::AddObject(const TnxWideString& s, void* aObject) {
  std::int32_t i = Add(s);
  wsPutObject(i, aObject);
  return i;
}

void TnxWideStrings::InsertObject(std::int32_t aIndex, const TnxWideString& s, void* aObject) {
  Insert(aIndex, s);
  wsPutObject(aIndex, aObject);
}

std::int32_t TnxWideStrings::Add(const AnsiString& s, std::uint16_t aCodePage) {
  TnxWideString w;
  nxStringToWideString(s, aCodePage == nxDefaultAnsiCodePage ? 0 : aCodePage, w);
  return Add(w);
}

void TnxWideStrings::AddStrings(const TStringList& aStrings, std::uint16_t) {
  // The platform's strings are UTF-8 text already; the code page matters only for 8-bit lists.
  BeginUpdate();
  struct End {
    TnxWideStrings& L;
    ~End() { L.EndUpdate(); }
  } end{*this};
  for (int i = 0; i < aStrings.Count(); ++i) AddObject(nxWide(aStrings[i]), aStrings.Objects(i));
}

void TnxWideStrings::AddStrings(const TnxWideStrings& aStrings) {
  BeginUpdate();
  struct End {
    TnxWideStrings& L;
    ~End() { L.EndUpdate(); }
  } end{*this};
  for (std::int32_t i = 0; i < aStrings.Count(); ++i) AddObject(aStrings.Strings(i), aStrings.Objects(i));
}

void TnxWideStrings::Exchange(std::int32_t aIndex1, std::int32_t aIndex2) {
  TnxWideString s1 = wsGetString(aIndex1), s2 = wsGetString(aIndex2);
  void* o1 = wsGetObject(aIndex1);
  void* o2 = wsGetObject(aIndex2);
  wsPutString(aIndex1, s2);
  wsPutObject(aIndex1, o2);
  wsPutString(aIndex2, s1);
  wsPutObject(aIndex2, o1);
}

void TnxWideStrings::Move(std::int32_t aCurIndex, std::int32_t aNewIndex) {
  if (aCurIndex == aNewIndex) return;
  TnxWideString s = wsGetString(aCurIndex);
  void* o = wsGetObject(aCurIndex);
  Delete(aCurIndex);
  InsertObject(aNewIndex, s, o);
}

TnxWideString TnxWideStrings::GetSeparatedText(const TnxWideString& aSeparators) const {
  TnxWideString r;
  for (std::int32_t i = 0; i < Count(); ++i) {
    if (i > 0) r.insert(r.end(), aSeparators.begin(), aSeparators.end());
    TnxWideString s = wsGetString(i);
    r.insert(r.end(), s.begin(), s.end());
  }
  return r;
}

TnxWideString TnxWideStrings::FetchText() const { return GetSeparatedText(TnxWideString{u'\u2028'}); }

void TnxWideStrings::PutText(const TnxWideString& aValue) {
  BeginUpdate();
  struct End {
    TnxWideStrings& L;
    ~End() { L.EndUpdate(); }
  } end{*this};
  Clear();
  TnxWideString line;
  bool pending = false;
  for (std::size_t i = 0; i < aValue.size(); ++i) {
    char16_t c = aValue[i];
    if (c == 0 || (c >= 10 && c <= 13) || c == 0x2028 || c == 0x2029) {
      Add(line);
      line.clear();
      pending = false;
      if (c == 13 && i + 1 < aValue.size() && aValue[i + 1] == 10) ++i;
    } else {
      line.push_back(c);
      pending = true;
    }
  }
  if (pending) Add(line);
}

std::int32_t TnxWideStrings::IndexOf(const TnxWideString& s) const {
  TnxWideString key;
  TransformString(s, key);
  for (std::int32_t i = 0; i < Count(); ++i)
    if (CompareStrings(wsGetString(i), key) == 0) return i;
  return -1;
}

bool TnxWideStrings::Equals(const TnxWideStrings& aStrings) const {
  if (Count() != aStrings.Count()) return false;
  for (std::int32_t i = 0; i < Count(); ++i)
    if (CompareStrings(wsGetString(i), aStrings.Strings(i)) != 0) return false;
  return true;
}

TnxWideString TnxWideStrings::wsGetName(std::int32_t aIndex) const {
  TnxWideString s = wsGetString(aIndex);
  auto eq = std::find(s.begin(), s.end(), u'=');
  return eq == s.end() ? TnxWideString() : TnxWideString(s.begin(), eq);
}

std::int32_t TnxWideStrings::IndexOfName(const TnxWideString& aName) const {
  TnxWideString key;
  TransformString(aName, key);
  for (std::int32_t i = 0; i < Count(); ++i) {
    TnxWideString s = wsGetString(i);
    auto eq = std::find(s.begin(), s.end(), u'=');
    if (eq != s.end() && CompareStrings(TnxWideString(s.begin(), eq), key) == 0) return i;
  }
  return -1;
}

std::int32_t TnxWideStrings::IndexOfObject(void* aObject) const {
  for (std::int32_t i = 0; i < Count(); ++i)
    if (wsGetObject(i) == aObject) return i;
  return -1;
}

TnxWideString TnxWideStrings::wsGetValue(const TnxWideString& aName) const {
  std::int32_t i = IndexOfName(aName);
  if (i < 0) return {};
  TnxWideString s = wsGetString(i);
  auto eq = std::find(s.begin(), s.end(), u'=');
  return TnxWideString(eq + 1, s.end());
}

void TnxWideStrings::wsSetValue(const TnxWideString& aName, const TnxWideString& aValue) {
  std::int32_t i = IndexOfName(aName);
  if (aValue.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  TnxWideString line = aName;
  line.push_back(u'=');
  line.insert(line.end(), aValue.begin(), aValue.end());
  if (i < 0)
    Add(line);
  else
    wsPutString(i, line);
}

void TnxWideStrings::Assign(const TnxWideStrings& aSource) {
  if (&aSource == this) return;
  BeginUpdate();
  struct End {
    TnxWideStrings& L;
    ~End() { L.EndUpdate(); }
  } end{*this};
  Clear();
  AddStrings(aSource);
}

void TnxWideStrings::Assign(const TStringList& aSource) {
  BeginUpdate();
  struct End {
    TnxWideStrings& L;
    ~End() { L.EndUpdate(); }
  } end{*this};
  Clear();
  AddStrings(aSource, nxDefaultAnsiCodePage);
}

void TnxWideStrings::AssignTo(TStringList& aDest) const {
  aDest.BeginUpdate();
  aDest.Clear();
  for (std::int32_t i = 0; i < Count(); ++i) aDest.AddObject(nxUtf8(wsGetString(i)), wsGetObject(i));
  aDest.EndUpdate();
}

void TnxWideStrings::LoadFromStream(TStream& aStream, bool aForceUnicode, std::uint16_t aCodePage) {
  std::int64_t size = aStream.Size() - aStream.Position();
  std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(0, size)), '\0');
  bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, aStream.Read(bytes.data(), size))));
  TnxWideString text;
  auto fromUtf16 = [&](std::size_t start, bool bigEndian) {
    std::size_t n = (bytes.size() - start) / 2;
    text.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      std::uint8_t lo = static_cast<std::uint8_t>(bytes[start + 2 * i]), hi = static_cast<std::uint8_t>(bytes[start + 2 * i + 1]);
      text[i] = bigEndian ? static_cast<char16_t>((lo << 8) | hi) : static_cast<char16_t>((hi << 8) | lo);
    }
  };
  if (bytes.size() >= 2 && static_cast<std::uint8_t>(bytes[0]) == 0xFF && static_cast<std::uint8_t>(bytes[1]) == 0xFE)
    fromUtf16(2, false);
  else if (bytes.size() >= 2 && static_cast<std::uint8_t>(bytes[0]) == 0xFE && static_cast<std::uint8_t>(bytes[1]) == 0xFF)
    fromUtf16(2, true);
  else if (aForceUnicode)
    fromUtf16(0, false);
  else
    nxStringToWideString(bytes, aCodePage == nxDefaultAnsiCodePage ? 0 : aCodePage, text);
  PutText(text);
}

void TnxWideStrings::SaveToStream(TStream& aStream, bool aUnicode, bool aWithBOM, std::uint16_t aCodePage) const {
  TnxWideString text = FetchText();
  if (aUnicode) {
    std::string bytes;
    if (aWithBOM) bytes += "\xFF\xFE";
    for (char16_t c : text) {
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>(c >> 8);
    }
    aStream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  } else {
    AnsiString bytes;
    nxWideStringToString(WideString(text.begin(), text.end()), aCodePage == nxDefaultAnsiCodePage ? 0 : aCodePage,
                         bytes);
    aStream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  }
}

void TnxWideStrings::LoadFromFile(const std::string& aFileName, bool aForceUnicode, std::uint16_t aCodePage) {
  TFileStream f(aFileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f, aForceUnicode, aCodePage);
}

void TnxWideStrings::SaveToFile(const std::string& aFileName, bool aUnicode, bool aWithBOM,
                                std::uint16_t aCodePage) const {
  TFileStream f(aFileName, fmCreate);
  SaveToStream(f, aUnicode, aWithBOM, aCodePage);
}

void TnxWideStrings::WriteData(TnxWriter& aWriter) const {
  TnxWideString t = FetchText();
  aWriter.WriteWideString(WideString(t.begin(), t.end()));
}

void TnxWideStrings::ReadData(TnxReader& aReader) { PutText(nxWide(aReader.ReadString())); }

// ---- TnxWideStringList --------------------------------------------------------------------------

TnxWideStringList::~TnxWideStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
}

void TnxWideStringList::CheckIndex(std::int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= wslCount) ListError("List index out of bounds (%d)", aIndex);
}

void TnxWideStringList::Changed() {
  if (wsUpdateCount == 0 && OnChange) OnChange(*this);
}

void TnxWideStringList::Changing() {
  if (wsUpdateCount == 0 && OnChanging) OnChanging(*this);
}

void TnxWideStringList::SetUpdateState(bool aUpdating) {
  if (aUpdating) {
    if (OnChanging) OnChanging(*this);
  } else if (OnChange) {
    OnChange(*this);
  }
}

void TnxWideStringList::PutCapacity(std::int32_t aValue) {
  if (aValue < wslCount) ListError("List capacity out of bounds (%d)", aValue);
  wslList.resize(static_cast<std::size_t>(aValue));
}

TnxWideString TnxWideStringList::wsGetString(std::int32_t aIndex) const {
  CheckIndex(aIndex);
  return wslList[static_cast<std::size_t>(aIndex)].wsiString;
}

void TnxWideStringList::wsPutString(std::int32_t aIndex, const TnxWideString& s) {
  if (wslSorted) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(aIndex);
  Changing();
  TransformString(s, wslList[static_cast<std::size_t>(aIndex)].wsiString);
  Changed();
}

void* TnxWideStringList::wsGetObject(std::int32_t aIndex) const {
  CheckIndex(aIndex);
  return wslList[static_cast<std::size_t>(aIndex)].wsiObject;
}

void TnxWideStringList::wsPutObject(std::int32_t aIndex, void* aObject) {
  CheckIndex(aIndex);
  Changing();
  wslList[static_cast<std::size_t>(aIndex)].wsiObject = aObject;
  Changed();
}

void TnxWideStringList::Clear() {
  if (wslCount == 0 && wslList.empty()) return;
  Changing();
  wslList.clear();
  wslCount = 0;
  Changed();
}

void TnxWideStringList::InsertItem(std::int32_t aIndex, const TnxWideString& aTransformed, void* aObject) {
  Changing();
  if (static_cast<std::size_t>(wslCount) == wslList.size()) {
    std::size_t cap = wslList.size();
    std::size_t delta = cap > 64 ? cap / 4 : (cap > 8 ? 16 : 4);
    wslList.resize(cap + delta);
  }
  std::move_backward(wslList.begin() + aIndex, wslList.begin() + wslCount, wslList.begin() + wslCount + 1);
  wslList[static_cast<std::size_t>(aIndex)] = {aTransformed, aObject};
  ++wslCount;
  Changed();
}

bool TnxWideStringList::Find(const TnxWideString& s, std::int32_t& aIndex) const {
  TnxWideString key;
  TransformString(s, key);
  std::int32_t lo = 0, hi = wslCount - 1;
  while (lo <= hi) {
    std::int32_t mid = (lo + hi) >> 1;
    int c = CompareStrings(wslList[static_cast<std::size_t>(mid)].wsiString, key);
    if (c < 0)
      lo = mid + 1;
    else if (c > 0)
      hi = mid - 1;
    else {
      aIndex = mid;
      return true;
    }
  }
  aIndex = lo;
  return false;
}

std::int32_t TnxWideStringList::Add(const TnxWideString& s) { return AddObject(s, nullptr); }

std::int32_t TnxWideStringList::AddObject(const TnxWideString& s, void* aObject) {
  TnxWideString t;
  TransformString(s, t);
  std::int32_t i = wslCount;
  if (wslSorted) {
    if (Find(s, i)) {
      if (wslDuplicates == dupIgnore) return i;
      if (wslDuplicates == dupError) throw EStringListError("String list does not allow duplicates");
    }
  }
  InsertItem(i, t, aObject);
  return i;
}

void TnxWideStringList::Insert(std::int32_t aIndex, const TnxWideString& s) {
  if (wslSorted) throw EStringListError("Operation not allowed on sorted list");
  if (aIndex < 0 || aIndex > wslCount) ListError("List index out of bounds (%d)", aIndex);
  TnxWideString t;
  TransformString(s, t);
  InsertItem(aIndex, t, nullptr);
}

void TnxWideStringList::Delete(std::int32_t aIndex) {
  CheckIndex(aIndex);
  Changing();
  wslList.erase(wslList.begin() + aIndex);
  --wslCount;
  Changed();
}

void TnxWideStringList::Exchange(std::int32_t aIndex1, std::int32_t aIndex2) {
  CheckIndex(aIndex1);
  CheckIndex(aIndex2);
  Changing();
  std::swap(wslList[static_cast<std::size_t>(aIndex1)], wslList[static_cast<std::size_t>(aIndex2)]);
  Changed();
}

std::int32_t TnxWideStringList::IndexOf(const TnxWideString& s) const {
  if (!wslSorted) return TnxWideStrings::IndexOf(s);
  std::int32_t i;
  return Find(s, i) ? i : -1;
}

void TnxWideStringList::QuickSort(std::int32_t L, std::int32_t R) {
  while (L < R) {
    std::int32_t I = L, J = R;
    TnxWideString pivot = wslList[static_cast<std::size_t>((L + R) >> 1)].wsiString;
    do {
      while (CompareStrings(wslList[static_cast<std::size_t>(I)].wsiString, pivot) < 0) ++I;
      while (CompareStrings(wslList[static_cast<std::size_t>(J)].wsiString, pivot) > 0) --J;
      if (I <= J) {
        std::swap(wslList[static_cast<std::size_t>(I)], wslList[static_cast<std::size_t>(J)]);
        ++I;
        --J;
      }
    } while (I <= J);
    if (L < J) QuickSort(L, J);
    L = I;
  }
}

void TnxWideStringList::Sort() {
  if (wslSorted || wslCount < 2) return;
  Changing();
  QuickSort(0, wslCount - 1);
  Changed();
}

void TnxWideStringList::SetSorted(bool aValue) {
  if (aValue == wslSorted) return;
  if (aValue) Sort();
  wslSorted = aValue;
}

}  // namespace korvi
