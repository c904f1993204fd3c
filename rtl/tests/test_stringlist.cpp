#include "rtl/StringList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include <unistd.h>

#include "rtl/Stream.h"
#include "rtl/SysUtils.h"

namespace korvi {
namespace {

std::vector<std::string> Items(const TStringList& list) {
  std::vector<std::string> result;
  for (int i = 0; i < list.Count(); ++i) result.push_back(list.Strings(i));
  return result;
}

void Fill(TStringList& list, const std::vector<std::string>& items) {
  list.Clear();
  for (const auto& s : items) list.Add(s);
}

std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EStringListError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(StringList, SortedListDuplicatesRules) {
  struct TCase {
    TDuplicates dup;
    std::vector<std::string> expected;
    int secondAIndex;  // what the second Add("a") returns; -1 when it raises
  };
  const TCase cases[] = {
      {dupIgnore, {"a", "b", "c"}, 0},
      {dupAccept, {"a", "a", "b", "c"}, 0},
      {dupError, {"a", "b", "c"}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.dup));
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(c.dup);
    EXPECT_EQ(list.Add("b"), 0);
    EXPECT_EQ(list.Add("a"), 0);
    EXPECT_EQ(list.Add("c"), 2);
    if (c.secondAIndex >= 0) {
      EXPECT_EQ(list.Add("A"), c.secondAIndex);  // case-insensitive by default
    } else {
      EXPECT_EQ(MessageOf([&] { list.Add("A"); }), "Seznam nepovoluje duplicity");
    }
    std::vector<std::string> got = Items(list);
    for (auto& s : got) s = LowerCase(s);
    EXPECT_EQ(got, c.expected);
  }
}

TEST(StringList, SortedListRefusesPlacingByIndex) {
  TStringList list;
  Fill(list, {"c", "a", "b"});
  list.SetSorted(true);
  ASSERT_EQ(Items(list), (std::vector<std::string>{"a", "b", "c"}));
  const std::string sortedError = "Operaci nelze provést na seřazeném seznamu";
  EXPECT_EQ(MessageOf([&] { list.Insert(0, "z"); }), sortedError);
  EXPECT_EQ(MessageOf([&] { list.SetStrings(0, "z"); }), sortedError);
  EXPECT_EQ(MessageOf([&] { list.Exchange(0, 2); }), sortedError);
  EXPECT_EQ(MessageOf([&] { list.Move(0, 2); }), sortedError);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b", "c"})) << "a refusal loses nothing";
  // Objects and deletion are fine.
  int tag = 0;
  list.SetObjects(1, &tag);
  EXPECT_EQ(list.Objects(1), &tag);
  list.Delete(0);
  EXPECT_EQ(list.IndexOfObject(&tag), 0);
  // Unsorting keeps the order; placing by index works again.
  list.SetSorted(false);
  list.Insert(0, "z");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"z", "b", "c"}));
}

TEST(StringList, IndexErrorsNameTheIndex) {
  TStringList list;
  Fill(list, {"a", "b"});
  const struct {
    const char* what;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"Strings", [&] { (void)list.Strings(2); }, "Index seznamu mimo rozsah (2)"},
      {"Strings neg", [&] { (void)list.Strings(-1); }, "Index seznamu mimo rozsah (-1)"},
      {"SetStrings", [&] { list.SetStrings(5, "x"); }, "Index seznamu mimo rozsah (5)"},
      {"Objects", [&] { (void)list.Objects(2); }, "Index seznamu mimo rozsah (2)"},
      {"SetObjects", [&] { list.SetObjects(-3, nullptr); }, "Index seznamu mimo rozsah (-3)"},
      {"Insert", [&] { list.Insert(3, "x"); }, "Index seznamu mimo rozsah (3)"},
      {"Delete", [&] { list.Delete(2); }, "Index seznamu mimo rozsah (2)"},
      {"Exchange", [&] { list.Exchange(0, 2); }, "Index seznamu mimo rozsah (2)"},
      {"Move to", [&] { list.Move(0, 2); }, "Index seznamu mimo rozsah (2)"},
      {"Move from", [&] { list.Move(7, 0); }, "Index seznamu mimo rozsah (7)"},
      {"Names", [&] { (void)list.Names(2); }, "Index seznamu mimo rozsah (2)"},
      {"ValueFromIndex", [&] { (void)list.ValueFromIndex(9); }, "Index seznamu mimo rozsah (9)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MessageOf(c.call), c.message) << c.what;
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b"})) << c.what;
  }
  list.Insert(2, "c");  // at Count is an append
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(StringList, FindGivesTheInsertionIndex) {
  TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(dupAccept);
  for (const char* s : {"f", "b", "d", "d", "d", "h"}) list.Add(s);
  ASSERT_EQ(Items(list), (std::vector<std::string>{"b", "d", "d", "d", "f", "h"}));
  const struct {
    const char* s;
    bool found;
    int index;
  } cases[] = {{"a", false, 0}, {"b", true, 0}, {"c", false, 1}, {"d", true, 1}, {"D", true, 1},
               {"e", false, 4}, {"h", true, 5}, {"z", false, 6}};
  for (const auto& c : cases) {
    int index = -1;
    EXPECT_EQ(list.Find(c.s, index), c.found) << c.s;
    EXPECT_EQ(index, c.index) << c.s;
  }
  EXPECT_EQ(list.IndexOf("e"), -1);
  EXPECT_EQ(list.IndexOf("d"), 1);
  // A new duplicate goes before its equals.
  int tag = 0;
  EXPECT_EQ(list.AddObject("D", &tag), 1);
  EXPECT_EQ(list.Objects(1), &tag);

  // Unsorted: a plain search; absent gives Count (where Add would put it).
  TStringList plain;
  Fill(plain, {"x", "a", "m"});
  int index = -1;
  EXPECT_TRUE(plain.Find("A", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(plain.Find("b", index));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(plain.IndexOf("M"), 2);
}

TEST(StringList, CaseSensitivity) {
  TStringList list;
  Fill(list, {"c", "B", "a", "čaj"});
  EXPECT_EQ(list.IndexOf("b"), 1);
  EXPECT_EQ(list.IndexOf("ČAJ"), 3) << "Latin letters fold beyond ASCII";
  list.SetSorted(true);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "B", "c", "čaj"}));
  // Sensitive: the list sorts again by code point, capitals first.
  list.SetCaseSensitive(true);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"B", "a", "c", "čaj"}));
  EXPECT_EQ(list.IndexOf("b"), -1);
  EXPECT_EQ(list.Add("b"), 2);
  list.SetDuplicates(dupError);
  EXPECT_THROW(list.Add("B"), EStringListError);
  EXPECT_EQ(list.Add("C"), 1);
}

int ReverseCompare(std::string_view a, std::string_view b, bool) { return -a.compare(b); }

TEST(StringList, ComparesThroughTheLocaleHook) {
  SetLocaleCompareHook(&ReverseCompare);
  TStringList list;
  Fill(list, {"a", "c", "b"});
  list.Sort();
  const auto withHook = Items(list);
  SetLocaleCompareHook(nullptr);
  EXPECT_EQ(withHook, (std::vector<std::string>{"c", "b", "a"}));
}

TEST(StringList, SortIsStableAndCustomSortSeesOriginalIndexes) {
  TStringList list;
  Fill(list, {"bb", "a", "ccc", "dd", "e", "fff"});
  for (int i = 0; i < list.Count(); ++i) list.SetObjects(i, reinterpret_cast<void*>(std::intptr_t(i + 1)));
  list.CustomSort([](TStringList& l, int i, int j) {
    return static_cast<int>(l.Strings(i).size()) - static_cast<int>(l.Strings(j).size());
  });
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "e", "bb", "dd", "ccc", "fff"}));
  EXPECT_EQ(list.Objects(0), reinterpret_cast<void*>(std::intptr_t(2)));  // objects travel along
  EXPECT_EQ(list.Objects(5), reinterpret_cast<void*>(std::intptr_t(6)));

  // A compare that answers at random yields some order of the same items, nothing lost.
  std::mt19937 rng(42);
  TStringList big;
  for (int i = 0; i < 500; ++i) big.Add(std::to_string(i));
  big.CustomSort([&](TStringList&, int, int) { return static_cast<int>(rng() % 3) - 1; });
  std::vector<std::string> got = Items(big);
  std::sort(got.begin(), got.end());
  std::vector<std::string> want;
  for (int i = 0; i < 500; ++i) want.push_back(std::to_string(i));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
}

TEST(StringList, NamesAndValues) {
  TStringList list;
  Fill(list, {"a=1", "Beta=2", "plain", "=x", "d=e=f", "empty="});
  const struct {
    int index;
    const char* name;
    const char* value;
  } lines[] = {{0, "a", "1"}, {1, "Beta", "2"}, {2, "", ""},
               {3, "", "x"},  {4, "d", "e=f"},  {5, "empty", ""}};
  for (const auto& l : lines) {
    EXPECT_EQ(list.Names(l.index), l.name) << l.index;
    EXPECT_EQ(list.ValueFromIndex(l.index), l.value) << l.index;
  }
  EXPECT_EQ(list.ValueFromIndex(-1), "");
  EXPECT_EQ(list.Values("BETA"), "2");
  EXPECT_EQ(list.Values("d"), "e=f");
  EXPECT_EQ(list.Values("plain"), "") << "a line without separator has no name";
  EXPECT_EQ(list.IndexOfName("plain"), -1);
  EXPECT_EQ(list.IndexOfName(""), 3);
  EXPECT_EQ(list.IndexOfName("EMPTY"), 5);

  list.SetValues("a", "9");
  EXPECT_EQ(list.Strings(0), "a=9");
  list.SetValues("beta", "3");  // the given name replaces the stored one, as in Pascal
  EXPECT_EQ(list.Strings(1), "beta=3");
  list.SetValues("new", "v");
  EXPECT_EQ(list.Strings(list.Count() - 1), "new=v");
  list.SetValues("a", "");  // an empty value deletes the line
  EXPECT_EQ(list.IndexOfName("a"), -1);
  list.SetValues("missing", "");
  list.SetValueFromIndex(0, "7");
  EXPECT_EQ(list.Strings(0), "beta=7");
  list.SetValueFromIndex(0, "");
  EXPECT_EQ(list.IndexOfName("beta"), -1);

  TStringList colon;
  colon.SetNameValueSeparator(':');
  Fill(colon, {"host:example", "port:80"});
  EXPECT_EQ(colon.Values("port"), "80");
  colon.SetValues("port", "8080");
  EXPECT_EQ(colon.Strings(1), "port:8080");
}

TEST(StringList, ValuesOfASortedListKeepOrderAndObjects) {
  TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(dupError);
  int tag = 0;
  list.Add("b=2");
  list.AddObject("m=5", &tag);
  list.Add("z=3");
  list.SetValues("m", "0");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"b=2", "m=0", "z=3"}));
  EXPECT_EQ(list.Objects(1), &tag);
  list.SetValues("m", "0");  // the same line again is no duplicate of itself
  EXPECT_EQ(list.Count(), 3);
  list.SetValues("a", "1");
  list.SetValueFromIndex(0, "9");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a=9", "b=2", "m=0", "z=3"}));
  list.SetValues("z", "");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a=9", "b=2", "m=0"}));

  // With duplicates ignored, a line that exists already leaves just one copy.
  TStringList ign;
  ign.SetSorted(true);
  Fill(ign, {"k=1", "k=2"});
  ign.SetValues("k", "2");
  EXPECT_EQ(Items(ign), (std::vector<std::string>{"k=2"}));
}

TEST(StringList, TextWithMixedLineEnds) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"\n", {""}},
      {"\r\r\n", {"", ""}},
      {"a\r\nb\nc\rd\r\n\r\ne", {"a", "b", "c", "d", "", "e"}},
      {"x\n\ny\n", {"x", "", "y"}},
      {"\n\r", {"", ""}},  // LF then CR: two line ends
      {std::string("n\0ul\nz", 6), {std::string("n\0ul", 4), "z"}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(Items(list), c.lines) << c.text;
  }
  TStringList list;
  Fill(list, {"a", "", "č"});
  EXPECT_EQ(list.Text(), "a\r\n\r\nč\r\n");
  TStringList empty;
  EXPECT_EQ(empty.Text(), "");
}

TEST(StringList, CommaTextOfItems) {
  const struct {
    std::vector<std::string> items;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"", ""}, ","},
      {{"a", "b"}, "a,b"},
      {{"a", ""}, "a,"},
      {{"b c", "d\"e", "x,y", " ", "tab\there"}, "\"b c\",\"d\"\"e\",\"x,y\",\" \",\"tab\there\""},
      {{"a", "", "b"}, "a,,b"},
      {{"žluťoučký", "kůň"}, "žluťoučký,kůň"},
  };
  for (const auto& c : cases) {
    TStringList list;
    Fill(list, c.items);
    EXPECT_EQ(list.CommaText(), c.text);
    TStringList back;
    back.SetCommaText(c.text);
    EXPECT_EQ(Items(back), c.items) << c.text;
  }
}

TEST(StringList, CommaTextParsing) {
  const struct {
    std::string text;
    std::vector<std::string> items;
  } cases[] = {
      {"  a , b ,c ", {"a", "b", "c"}},
      {"a b", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a , ,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"a, ", {"a"}},  // blanks after the last comma: no empty item (Pascal)
      {",", {"", ""}},
      {"\"a b\"c,d", {"a b", "c", "d"}},
      {"\"unterminated, text", {"unterminated, text"}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"\"\",\"\"", {"", ""}},
      {"  \"q\"  ", {"q"}},
      {"x\ty\nz", {"x", "y", "z"}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetCommaText(c.text);
    EXPECT_EQ(Items(list), c.items) << "[" << c.text << "]";
  }
}

TEST(StringList, DelimitedTextWithOwnDelimiterAndStrictness) {
  TStringList list;
  list.SetDelimiter(';');
  list.SetQuoteChar('\'');
  list.SetStrictDelimiter(true);
  list.SetDelimitedText("a b; c;");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a b", " c", ""}));
  list.SetDelimitedText("'x;y';'it''s'");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"x;y", "it's"}));
  Fill(list, {"a b", "c;d", "e'f", "g,h"});
  EXPECT_EQ(list.DelimitedText(), "a b;'c;d';'e''f';g,h");
  // CommaText keeps to its own rules whatever the list's delimiter settings are.
  EXPECT_EQ(list.CommaText(), "\"a b\",c;d,e'f,\"g,h\"");

  list.SetStrictDelimiter(false);
  EXPECT_EQ(list.DelimitedText(), "'a b';'c;d';'e''f';g,h");
  list.SetDelimitedText("one two;three");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"one", "two", "three"}));

  // Sorted lists take delimited items through Add, with their rules.
  TStringList sorted;
  sorted.SetSorted(true);
  sorted.SetCommaText("c,a,b,a");
  EXPECT_EQ(Items(sorted), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(StringList, ChangeEventsAndUpdates) {
  TStringList list;
  std::vector<std::string> log;
  list.OnChanging = [&](TStringList& l) { log.push_back("changing " + std::to_string(l.Count())); };
  list.OnChange = [&](TStringList& l) { log.push_back("change " + std::to_string(l.Count())); };
  list.Add("a");
  EXPECT_EQ(log, (std::vector<std::string>{"changing 0", "change 1"}));
  log.clear();
  list.Clear();
  list.Clear();  // nothing to clear: no events
  EXPECT_EQ(log, (std::vector<std::string>{"changing 1", "change 0"}));
  log.clear();
  list.BeginUpdate();
  list.BeginUpdate();
  list.Add("x");
  list.Add("y");
  list.EndUpdate();
  EXPECT_EQ(log, (std::vector<std::string>{"changing 0"}));
  list.EndUpdate();
  EXPECT_EQ(log, (std::vector<std::string>{"changing 0", "change 2"}));
  EXPECT_EQ(list.UpdateCount(), 0);
  log.clear();
  list.SetText("1\n2\n3");
  EXPECT_EQ(log, (std::vector<std::string>{"changing 2", "change 3"}));
  log.clear();
  // A failing compound change still ends its update.
  list.SetSorted(true);
  list.SetDuplicates(dupError);
  log.clear();
  EXPECT_THROW(list.SetCommaText("a,b,a"), EStringListError);
  EXPECT_EQ(list.UpdateCount(), 0);
  EXPECT_EQ(log.back(), "change 2");
  list.EndUpdate();  // an unmatched EndUpdate is ignored
  EXPECT_EQ(list.UpdateCount(), 0);
}

TEST(StringList, MoveExchangeAddStringsAssign) {
  TStringList list;
  int o[4];
  const char* names[] = {"a", "b", "c", "d"};
  for (int i = 0; i < 4; ++i) list.AddObject(names[i], &o[i]);
  list.Move(0, 2);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"b", "c", "a", "d"}));
  EXPECT_EQ(list.Objects(2), &o[0]);
  list.Move(3, 0);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"d", "b", "c", "a"}));
  list.Exchange(0, 3);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(list.Objects(0), &o[0]);
  EXPECT_EQ(list.Objects(3), &o[3]);

  list.AddStrings(list);  // its own items once
  EXPECT_EQ(list.Count(), 8);
  EXPECT_EQ(list.Objects(4), &o[0]);

  TStringList copy;
  copy.Add("old");
  copy.SetSorted(true);
  list.SetNameValueSeparator(':');
  copy.Assign(list);
  // The copy keeps its own order rules: sorted, duplicates ignored.
  EXPECT_EQ(Items(copy), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(copy.NameValueSeparator(), ':');
  EXPECT_FALSE(copy.Equals(list));
  TStringList same;
  same.Assign(list);
  EXPECT_TRUE(same.Equals(list));
  same.SetObjects(0, nullptr);
  EXPECT_TRUE(same.Equals(list)) << "objects are not compared";
}

class StringListFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    FPath = (std::filesystem::temp_directory_path() /
             ("korvi_stringlist_" + std::to_string(::getpid()) + ".txt"))
                .string();
  }
  void TearDown() override { std::filesystem::remove(FPath); }
  std::string FPath;
};

TEST_F(StringListFileTest, SaveAndLoadUtf8Text) {
  TStringList list;
  Fill(list, {"Dobrý den", "", "řeřicha=5"});
  list.SaveToFile(FPath);
  {
    std::ifstream in(FPath, std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(raw, "Dobrý den\r\n\r\nřeřicha=5\r\n");
  }
  TStringList back;
  back.LoadFromFile(FPath);
  EXPECT_TRUE(back.Equals(list));
  EXPECT_EQ(back.Values("ŘEŘICHA"), "5");

  // A byte-order mark is not part of the first line.
  std::ofstream(FPath, std::ios::binary) << "\xEF\xBB\xBFprvní\ndruhý";
  back.LoadFromFile(FPath);
  EXPECT_EQ(Items(back), (std::vector<std::string>{"první", "druhý"}));

  EXPECT_THROW(back.LoadFromFile(FPath + ".missing"), EFOpenError);
}

TEST(StringList, LoadFromStreamReadsFromThePosition) {
  TStringStream s("skip|one\r\ntwo");
  s.SetPosition(5);
  TStringList list;
  list.LoadFromStream(s);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"one", "two"}));
  TStringStream out;
  list.SaveToStream(out);
  EXPECT_EQ(out.DataString(), "one\r\ntwo\r\n");
}

}  // namespace
}  // namespace korvi
