#pragma once
// TStringList in the Pascal manner: a list of UTF-8 texts, each with an object slot that the
// list never owns. Comparisons go through CompareStrings (AnsiCompareStr / AnsiCompareText),
// so the collation installed with SetLocaleCompareHook applies to sorting and searching.
// Errors raise EStringListError with a Czech message.

#include <functional>
#include <string>
#include <vector>

#include "rtl/Exceptions.h"

namespace korvi {

class TStream;
class TStringList;

enum TDuplicates { dupIgnore, dupAccept, dupError };

// Compares the items at two indexes: < 0, 0 or > 0.
using TStringListSortCompare = std::function<int(TStringList& list, int index1, int index2)>;
using TStringListNotifyEvent = std::function<void(TStringList& sender)>;

class TStringList {
public:
  TStringList() = default;
  TStringList(const TStringList&) = delete;
  TStringList& operator=(const TStringList&) = delete;
  virtual ~TStringList() = default;

  int Count() const { return static_cast<int>(FItems.size()); }
  // Index errors raise EStringListError "Index seznamu mimo rozsah (i)".
  const std::string& Strings(int index) const;
  const std::string& operator[](int index) const { return Strings(index); }
  // Not allowed on a sorted list (the item would lose its place).
  void SetStrings(int index, const std::string& value);
  void* Objects(int index) const;
  void SetObjects(int index, void* object);

  // On a sorted list the text goes to its place; dupIgnore returns the index of the text
  // already there, dupError raises "Seznam nepovoluje duplicity".
  virtual int Add(const std::string& s);
  virtual int AddObject(const std::string& s, void* object);
  // Not allowed on a sorted list; index may equal Count.
  virtual void Insert(int index, const std::string& s);
  virtual void InsertObject(int index, const std::string& s, void* object);
  virtual void Delete(int index);
  virtual void Clear();
  // Both not allowed on a sorted list. Move checks everything before it changes anything.
  virtual void Exchange(int index1, int index2);
  void Move(int curIndex, int newIndex);
  void AddStrings(const TStringList& strings);
  // Replaces the items by those of `source`, with its separators and quote character.
  void Assign(const TStringList& source);
  // Same count and the same texts (ordinal), objects not compared.
  bool Equals(const TStringList& other) const;

  // IndexOf searches binary on a sorted list, linearly otherwise; -1 when absent.
  virtual int IndexOf(const std::string& s) const;
  int IndexOfName(const std::string& name) const;
  int IndexOfObject(const void* object) const;
  // On a sorted list: binary search; `index` gets the first match or the insertion index (for
  // dupAccept the first of equal texts). On an unsorted list: the first match, or Count.
  virtual bool Find(const std::string& s, int& index) const;

  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates value) { FDuplicates = value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  // A sorted list sorts again under the new rule.
  void SetCaseSensitive(bool value);
  // Sorts an unsorted list (a sorted one is in order already).
  virtual void Sort();
  // Stable merge sort; a compare function that is not a consistent order gives some order,
  // never a crash. Does nothing on a sorted list, as in Pascal.
  virtual void CustomSort(const TStringListSortCompare& compare);

  // name=value lines. Names(i) is "" when the line has no separator.
  std::string Names(int index) const;
  std::string Values(const std::string& name) const;
  // An empty value deletes the entry; a sorted list keeps its order.
  void SetValues(const std::string& name, const std::string& value);
  std::string ValueFromIndex(int index) const;
  void SetValueFromIndex(int index, const std::string& value);
  char NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(char value) { FNameValueSeparator = value; }

  // Every line followed by CR LF.
  std::string Text() const;
  // Splits at CR, LF or CR LF; a last line without a line end counts, an empty text is no line.
  void SetText(const std::string& value);
  // DelimitedText with ',' and '"', blanks also splitting.
  std::string CommaText() const;
  void SetCommaText(const std::string& value);
  std::string DelimitedText() const;
  void SetDelimitedText(const std::string& value);
  char Delimiter() const { return FDelimiter; }
  void SetDelimiter(char value) { FDelimiter = value; }
  char QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char value) { FQuoteChar = value; }
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool value) { FStrictDelimiter = value; }

  // UTF-8 text; a byte-order mark is skipped on loading, none is written.
  // Loading reads from the stream's position to its end.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

  // OnChanging before and OnChange after each change; between BeginUpdate and EndUpdate only
  // once (OnChanging at the first BeginUpdate, OnChange at the last EndUpdate).
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }
  TStringListNotifyEvent OnChange;
  TStringListNotifyEvent OnChanging;

  // The comparison of every search and sort: AnsiCompareStr or AnsiCompareText.
  virtual int CompareStrings(const std::string& s1, const std::string& s2) const;

protected:
  virtual void Changed();
  virtual void Changing();
  void InsertItem(int index, const std::string& s, void* object);
  [[noreturn]] static void Error(const std::string& message);
  [[noreturn]] static void IndexError(int index);
  void CheckIndex(int index) const;

private:
  struct TStringItem {
    std::string FString;
    void* FObject = nullptr;
  };
  std::vector<TStringItem> FItems;
  bool FSorted = false;
  TDuplicates FDuplicates = dupIgnore;
  bool FCaseSensitive = false;
  char FNameValueSeparator = '=';
  char FDelimiter = ',';
  char FQuoteChar = '"';
  bool FStrictDelimiter = false;
  int FUpdateCount = 0;

  void DoSort(const TStringListSortCompare& compare);
  // Puts `line` in place of the item at `index`, keeping its object and a sorted list's order.
  void ReplaceLine(int index, const std::string& line);
  std::size_t SeparatorPos(const std::string& s) const;
};

}  // namespace korvi
