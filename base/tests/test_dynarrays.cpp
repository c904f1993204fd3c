#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/R_DynArrays.h"
#include "rtl/Exceptions.h"

using namespace korvi;

TEST(DynArrays, SetOperations) {
  TWordDynArray r;
  DynArrayUnion(TWordDynArray{1, 2}, TWordDynArray{2, 3, 3}, r);
  EXPECT_EQ(r, (TWordDynArray{1, 2, 3, 3}));
  DynArrayUnion(TWordDynArray{}, TWordDynArray{}, r);
  EXPECT_TRUE(r.empty());
  TByteDynArray b;
  ArrayIntersection(TByteDynArray{1, 2, 2, 5}, TByteDynArray{2, 5, 9}, b);
  EXPECT_EQ(b, (TByteDynArray{2, 2, 5}));
  TIntegerDynArray d;
  ArrayDifference(TIntegerDynArray{1, 2, 3, 2}, TIntegerDynArray{2}, d);
  EXPECT_EQ(d, (TIntegerDynArray{1, 3}));
  TCardinalDynArray u;
  ArrayUnion(TCardinalDynArray{4000000000u}, TCardinalDynArray{1, 4000000000u}, u);
  EXPECT_EQ(u, (TCardinalDynArray{4000000000u, 1}));
}

TEST(DynArrays, SearchIncludeExcludeToggle) {
  TStringDynArray s = MakeStringArray({"abc", "Def"});
  EXPECT_EQ(ArrayIndexOf(s, "ABC"), 0);  // strings compare over ASCII case
  EXPECT_EQ(ArrayIndexOf(s, "ŘEKA"), -1);
  EXPECT_EQ(ArrayInclude(s, "def"), 1);
  EXPECT_EQ(ArrayInclude(s, "ghi"), 2);
  ArrayExclude(s, "ABC");
  EXPECT_EQ(s, (TStringDynArray{"Def", "ghi"}));
  TIntegerDynArray i{5, 7};
  ArrayToggle(i, 5);
  ArrayToggle(i, 9);
  EXPECT_EQ(i, (TIntegerDynArray{7, 9}));
  ArrayExclude(i, 100);
  EXPECT_EQ(i.size(), 2u);
  TInt64DynArray big{1LL << 40};
  EXPECT_TRUE(ArrayExists(big, 1LL << 40));
  EXPECT_FALSE(ArrayExists(big, 1));
  EXPECT_EQ(DynArrayGetItem(i, 1).AsInteger(), 9);
  DynArraySetItem(i, 0, TVariant("12"));
  EXPECT_EQ(i[0], 12);
  EXPECT_THROW(DynArraySetItem(i, 0, TVariant("x")), Exception);
  DynArraySetCount(i, 4);
  EXPECT_EQ(i, (TIntegerDynArray{12, 9, 0, 0}));
  EXPECT_EQ(DynArrayCount(i), 4);
}

TEST(DynArrays, SortReverseAndSortedSearch) {
  TIntegerDynArray v{2, 3, 1};
  ArraySort(v, true);
  EXPECT_EQ(v, (TIntegerDynArray{3, 2, 1}));
  ArraySort(v);
  EXPECT_EQ(v, (TIntegerDynArray{1, 2, 3}));
  EXPECT_EQ(ArraySortedIndexOf(v, 3), 2);
  EXPECT_EQ(ArraySortedIndexOf(v, 4), -1);
  TStringDynArray s{"chléb", "hrad", "cukr", "Čaj"};
  ArraySort(s);
  EXPECT_EQ(s, (TStringDynArray{"cukr", "Čaj", "hrad", "chléb"}));
  TWordDynArray w{1, 2, 3};
  ArrayReverse(w);
  EXPECT_EQ(w, (TWordDynArray{3, 2, 1}));
  TBooleanDynArray flags{false, true, false};
  DynArraySort(flags);
  EXPECT_EQ(flags, (TBooleanDynArray{true, false, false}));  // True is -1 as a variant
}

TEST(DynArrays, TextForms) {
  EXPECT_EQ(ArrayToText(TDoubleDynArray{1.5, 2}, ";"), "1,5;2");
  EXPECT_EQ(ArrayToText(TIntegerDynArray{}, ";"), "");
  EXPECT_EQ(ArrayToText(TSmallIntDynArray{-3, 4}, ", "), "-3, 4");
  EXPECT_EQ(DynArrayToText(TBooleanDynArray{true, false}, ";"), "True;False");
  TIntegerDynArray i;
  TextToArray("1; 2 ;3", i, ";");
  EXPECT_EQ(i, (TIntegerDynArray{1, 2, 3}));
  EXPECT_THROW(TextToArray("1;2;", i, ";"), Exception);
  EXPECT_EQ(i, (TIntegerDynArray{1, 2, 3}));  // a failed read leaves the array as it was
  TextToArray("", i, ";");
  EXPECT_TRUE(i.empty());
  TByteDynArray b;
  EXPECT_THROW(TextToArray("1;256", b, ";"), Exception);
  TextToArray("255", b, ";");
  EXPECT_EQ(b, (TByteDynArray{255}));
  TSmallIntDynArray si;
  EXPECT_THROW(TextToArray("40000", si, ";"), Exception);
  TDoubleDynArray d;
  TextToArray("1,25;-2", d, ";");
  EXPECT_EQ(d, (TDoubleDynArray{1.25, -2}));
  TStringDynArray s;
  TextToArray(" a ;b;", s, ";");
  EXPECT_EQ(s, (TStringDynArray{"a", "b", ""}));
  TCardinalDynArray c;
  TextToArray("4294967295", c, ";");
  EXPECT_EQ(c, (TCardinalDynArray{4294967295u}));
  EXPECT_THROW(TextToArray("-1", c, ";"), Exception);
}
