#include "rtl/StringList.h"

#include <algorithm>
#include <utility>

#include "rtl/Stream.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

const char* const SSortedListError = "Operaci nelze provést na seřazeném seznamu";
const char* const SDuplicateString = "Seznam nepovoluje duplicity";

// Pascal's delimited-text blanks: every character up to ' ' (the end of text included).
bool IsItemBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Holds BeginUpdate/EndUpdate around a compound change, also when it fails half-way.
class TUpdateGuard {
public:
  explicit TUpdateGuard(TStringList& list) : FList(list) { FList.BeginUpdate(); }
  ~TUpdateGuard() { FList.EndUpdate(); }
  TUpdateGuard(const TUpdateGuard&) = delete;
  TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
  TStringList& FList;
};

std::string DelimitedTextOf(const TStringList& list, char delimiter, char quote, bool strict) {
  const int count = list.Count();
  // A single empty item must not read back as an empty list.
  if (count == 1 && list.Strings(0).empty()) return std::string(2, quote);
  std::string result;
  for (int i = 0; i < count; ++i) {
    const std::string& s = list.Strings(i);
    bool quoted = false;
    for (char c : s) {
      if (c == '\0' || c == quote || c == delimiter || (!strict && IsItemBlank(c))) {
        quoted = true;
        break;
      }
    }
    if (quoted) {
      result += quote;
      for (char c : s) {
        result += c;
        if (c == quote) result += quote;
      }
      result += quote;
    } else {
      result += s;
    }
    if (i + 1 < count) result += delimiter;
  }
  return result;
}

// A quoted item starting at value[pos] (the quote): doubled quotes stand for one, the item ends
// after the closing quote or, when there is none, at the end of the text.
std::string ExtractQuoted(const std::string& value, std::size_t& pos, char quote) {
  std::string result;
  const std::size_t n = value.size();
  ++pos;
  while (pos < n) {
    if (value[pos] == quote) {
      if (pos + 1 < n && value[pos + 1] == quote) {
        result += quote;
        pos += 2;
        continue;
      }
      ++pos;
      break;
    }
    result += value[pos++];
  }
  return result;
}

void SetDelimitedTextOf(TStringList& list, const std::string& value, char delimiter, char quote,
                        bool strict) {
  TUpdateGuard guard(list);
  list.Clear();
  const std::size_t n = value.size();
  std::size_t p = 0;
  auto skipBlanks = [&] {
    if (!strict) {
      while (p < n && IsItemBlank(value[p])) ++p;
    }
  };
  skipBlanks();
  while (p < n) {
    std::string item;
    if (value[p] == quote) {
      item = ExtractQuoted(value, p, quote);
    } else {
      const std::size_t start = p;
      while (p < n && (strict || !IsItemBlank(value[p])) && value[p] != delimiter) ++p;
      item = value.substr(start, p - start);
    }
    list.Add(item);
    skipBlanks();
    if (p < n && value[p] == delimiter) {
      // A delimiter ending the text stands before one more, empty item.
      if (p + 1 == n) list.Add(std::string());
      ++p;
      skipBlanks();
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void TStringList::Error(const std::string& message) { throw EStringListError(message); }

void TStringList::IndexError(int index) {
  throw EStringListError("Index seznamu mimo rozsah (" + std::to_string(index) + ")");
}

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) IndexError(index);
}

void TStringList::Changed() {
  if (FUpdateCount == 0 && OnChange) OnChange(*this);
}

void TStringList::Changing() {
  if (FUpdateCount == 0 && OnChanging) OnChanging(*this);
}

void TStringList::BeginUpdate() {
  if (FUpdateCount == 0) Changing();
  ++FUpdateCount;
}

void TStringList::EndUpdate() {
  if (FUpdateCount == 0) return;
  --FUpdateCount;
  if (FUpdateCount == 0) Changed();
}

int TStringList::CompareStrings(const std::string& s1, const std::string& s2) const {
  return FCaseSensitive ? AnsiCompareStr(s1, s2) : AnsiCompareText(s1, s2);
}

const std::string& TStringList::Strings(int index) const {
  CheckIndex(index);
  return FItems[static_cast<std::size_t>(index)].FString;
}

void TStringList::SetStrings(int index, const std::string& value) {
  if (FSorted) Error(SSortedListError);
  CheckIndex(index);
  Changing();
  FItems[static_cast<std::size_t>(index)].FString = value;
  Changed();
}

void* TStringList::Objects(int index) const {
  CheckIndex(index);
  return FItems[static_cast<std::size_t>(index)].FObject;
}

void TStringList::SetObjects(int index, void* object) {
  CheckIndex(index);
  Changing();
  FItems[static_cast<std::size_t>(index)].FObject = object;
  Changed();
}

int TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const std::string& s, void* object) {
  int index = Count();
  if (FSorted && Find(s, index)) {
    if (FDuplicates == dupIgnore) return index;
    if (FDuplicates == dupError) Error(SDuplicateString);
  }
  InsertItem(index, s, object);
  return index;
}

void TStringList::Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const std::string& s, void* object) {
  if (FSorted) Error(SSortedListError);
  if (index < 0 || index > Count()) IndexError(index);
  InsertItem(index, s, object);
}

void TStringList::InsertItem(int index, const std::string& s, void* object) {
  Changing();
  // The item is copied before the vector may move: `s` can be one of our own strings.
  TStringItem item{s, object};
  FItems.insert(FItems.begin() + index, std::move(item));
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  Changing();
  FItems.erase(FItems.begin() + index);
  Changed();
}

void TStringList::Clear() {
  if (FItems.empty()) return;
  Changing();
  FItems.clear();
  Changed();
}

void TStringList::Exchange(int index1, int index2) {
  // Exchanging would break the order every search of a sorted list relies on.
  if (FSorted) Error(SSortedListError);
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  std::swap(FItems[static_cast<std::size_t>(index1)], FItems[static_cast<std::size_t>(index2)]);
  Changed();
}

void TStringList::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  // Checked before the item leaves its place, so a refused move loses nothing.
  if (FSorted) Error(SSortedListError);
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  TUpdateGuard guard(*this);
  const std::string s = FItems[static_cast<std::size_t>(curIndex)].FString;
  void* const object = FItems[static_cast<std::size_t>(curIndex)].FObject;
  Delete(curIndex);
  InsertObject(newIndex, s, object);
}

void TStringList::AddStrings(const TStringList& strings) {
  TUpdateGuard guard(*this);
  const int count = strings.Count();  // adding a list to itself adds its items once
  for (int i = 0; i < count; ++i) {
    const std::string s = strings.FItems[static_cast<std::size_t>(i)].FString;
    AddObject(s, strings.FItems[static_cast<std::size_t>(i)].FObject);
  }
}

void TStringList::Assign(const TStringList& source) {
  if (&source == this) return;
  TUpdateGuard guard(*this);
  Clear();
  FNameValueSeparator = source.FNameValueSeparator;
  FDelimiter = source.FDelimiter;
  FQuoteChar = source.FQuoteChar;
  FStrictDelimiter = source.FStrictDelimiter;
  AddStrings(source);
}

bool TStringList::Equals(const TStringList& other) const {
  if (Count() != other.Count()) return false;
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    if (FItems[i].FString != other.FItems[i].FString) return false;
  }
  return true;
}

int TStringList::IndexOf(const std::string& s) const {
  if (FSorted) {
    int index;
    return Find(s, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i) {
    if (CompareStrings(FItems[static_cast<std::size_t>(i)].FString, s) == 0) return i;
  }
  return -1;
}

int TStringList::IndexOfName(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = FItems[static_cast<std::size_t>(i)].FString;
    const std::size_t p = SeparatorPos(s);
    if (p != std::string::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
  }
  return -1;
}

int TStringList::IndexOfObject(const void* object) const {
  for (int i = 0; i < Count(); ++i) {
    if (FItems[static_cast<std::size_t>(i)].FObject == object) return i;
  }
  return -1;
}

bool TStringList::Find(const std::string& s, int& index) const {
  if (!FSorted) {
    // A binary search of an unsorted list would answer at random. (Not through IndexOf: a
    // descendant may build its IndexOf on Find.)
    for (int i = 0; i < Count(); ++i) {
      if (CompareStrings(FItems[static_cast<std::size_t>(i)].FString, s) == 0) {
        index = i;
        return true;
      }
    }
    index = Count();
    return false;
  }
  bool result = false;
  int l = 0;
  int h = Count() - 1;
  while (l <= h) {
    const int i = l + (h - l) / 2;
    const int c = CompareStrings(FItems[static_cast<std::size_t>(i)].FString, s);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      if (c == 0) {
        result = true;
        if (FDuplicates != dupAccept) l = i;
      }
    }
  }
  index = l;
  return result;
}

void TStringList::SetSorted(bool value) {
  if (FSorted == value) return;
  if (value) Sort();
  FSorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (FCaseSensitive == value) return;
  FCaseSensitive = value;
  if (FSorted) {
    FSorted = false;
    SetSorted(true);
  }
}

void TStringList::Sort() {
  CustomSort([](TStringList& list, int a, int b) {
    return list.CompareStrings(list.FItems[static_cast<std::size_t>(a)].FString,
                               list.FItems[static_cast<std::size_t>(b)].FString);
  });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
  if (FSorted || Count() < 2) return;
  Changing();
  DoSort(compare);
  Changed();
}

void TStringList::DoSort(const TStringListSortCompare& compare) {
  // Sorts a permutation while the items stay in place, so the compare function sees every item
  // at its original index; bottom-up merge sort is stable and safe with any answer it gives.
  const std::size_t n = FItems.size();
  std::vector<int> perm(n);
  for (std::size_t i = 0; i < n; ++i) perm[i] = static_cast<int>(i);
  std::vector<int> tmp(n);
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(lo + width, n);
      const std::size_t hi = std::min(lo + 2 * width, n);
      std::size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi) {
        if (compare(*this, perm[a], perm[b]) <= 0)
          tmp[out++] = perm[a++];
        else
          tmp[out++] = perm[b++];
      }
      while (a < mid) tmp[out++] = perm[a++];
      while (b < hi) tmp[out++] = perm[b++];
    }
    perm.swap(tmp);
  }
  std::vector<TStringItem> sorted;
  sorted.reserve(n);
  for (int i : perm) sorted.push_back(std::move(FItems[static_cast<std::size_t>(i)]));
  FItems.swap(sorted);
}

std::size_t TStringList::SeparatorPos(const std::string& s) const {
  return s.find(FNameValueSeparator);
}

std::string TStringList::Names(int index) const {
  const std::string& s = Strings(index);
  const std::size_t p = SeparatorPos(s);
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStringList::Values(const std::string& name) const {
  const int i = IndexOfName(name);
  if (i < 0) return {};
  // Cut at the found line's own separator: a case-insensitive match may differ in length.
  const std::string& s = FItems[static_cast<std::size_t>(i)].FString;
  return s.substr(SeparatorPos(s) + 1);
}

std::string TStringList::ValueFromIndex(int index) const {
  if (index < 0) return {};
  const std::string& s = Strings(index);
  const std::size_t p = SeparatorPos(s);
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

void TStringList::SetValues(const std::string& name, const std::string& value) {
  const int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
  } else if (i < 0) {
    Add(name + FNameValueSeparator + value);
  } else {
    ReplaceLine(i, name + FNameValueSeparator + value);
  }
}

void TStringList::SetValueFromIndex(int index, const std::string& value) {
  if (value.empty()) {
    if (index >= 0) Delete(index);
  } else if (index < 0) {
    Add(std::string(1, FNameValueSeparator) + value);
  } else {
    ReplaceLine(index, Names(index) + FNameValueSeparator + value);
  }
}

void TStringList::ReplaceLine(int index, const std::string& line) {
  CheckIndex(index);
  if (!FSorted || CompareStrings(FItems[static_cast<std::size_t>(index)].FString, line) == 0) {
    // In place; on a sorted list only when the line keeps its rank.
    Changing();
    FItems[static_cast<std::size_t>(index)].FString = line;
    Changed();
    return;
  }
  // A sorted list: the new line goes to its place before the old one leaves (so a refused
  // duplicate loses nothing) and keeps the old line's object.
  TUpdateGuard guard(*this);
  void* const object = FItems[static_cast<std::size_t>(index)].FObject;
  const int before = Count();
  const int j = AddObject(line, object);
  // Without an insertion (dupIgnore) the same line stood elsewhere already.
  Delete(Count() > before && j <= index ? index + 1 : index);
}

std::string TStringList::Text() const {
  std::string result;
  for (const auto& item : FItems) {
    result += item.FString;
    result += "\r\n";
  }
  return result;
}

void TStringList::SetText(const std::string& value) {
  TUpdateGuard guard(*this);
  Clear();
  const std::size_t n = value.size();
  std::size_t p = 0;
  while (p < n) {
    const std::size_t start = p;
    while (p < n && value[p] != '\r' && value[p] != '\n') ++p;
    Add(value.substr(start, p - start));
    if (p < n && value[p] == '\r') ++p;
    if (p < n && value[p] == '\n') ++p;
  }
}

std::string TStringList::CommaText() const { return DelimitedTextOf(*this, ',', '"', false); }

void TStringList::SetCommaText(const std::string& value) {
  SetDelimitedTextOf(*this, value, ',', '"', false);
}

std::string TStringList::DelimitedText() const {
  return DelimitedTextOf(*this, FDelimiter, FQuoteChar, FStrictDelimiter);
}

void TStringList::SetDelimitedText(const std::string& value) {
  SetDelimitedTextOf(*this, value, FDelimiter, FQuoteChar, FStrictDelimiter);
}

void TStringList::LoadFromStream(TStream& stream) {
  const std::int64_t size = stream.Size() - stream.Position();
  std::string text;
  if (size > 0) {
    text.resize(static_cast<std::size_t>(size));
    stream.ReadBuffer(text.data(), size);
  }
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  SetText(text);
}

void TStringList::SaveToStream(TStream& stream) const {
  const std::string text = Text();
  stream.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

void TStringList::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TStringList::SaveToFile(const std::string& fileName) const {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

}  // namespace korvi
