// Token keys of the full-text indices on Czech words: how a token is cut and laid out in the
// key, how keys sort with and without the Czech collation, and what the filters' descriptors
// ask of the text services (separators, case mapping, folding).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/nxllWideStrings.h"
#include "engine/base/nxsdKeyEngine.h"
#include "engine/base/tests/test_dict_helpers.h"

using namespace korvi;
using namespace korvi::dicttest;

namespace {

TnxWideString W(const std::u16string& s) { return TnxWideString(s.begin(), s.end()); }

std::u16string Units(const std::uint8_t* p, int n) {
  std::u16string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8)));
  return s;
}

int Word(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

struct TBitArrayKeys {
  TnxBitArrayTokenKeyDescriptor Descriptor{nullptr};
  std::unique_ptr<TnxBitArrayTokenKeyEngine> Engine;
  TBitArrayKeys(std::int32_t aMax, bool aPerField, bool aReverse, std::uint32_t aLocale, std::uint32_t aFlags) {
    Descriptor.SetMaxTokenSize(aMax);
    Descriptor.SetPerFieldIndex(aPerField);
    Descriptor.SetReverse(aReverse);
    Descriptor.SetLocale(aLocale);
    Descriptor.SetFlags(aFlags);
    auto e = TnxBaseKeyEngine::CreateFor(&Descriptor);
    Engine.reset(dynamic_cast<TnxBitArrayTokenKeyEngine*>(e.release()));
  }
  std::vector<std::uint8_t> Key(std::uint16_t aSegment, const std::u16string& aToken, std::int16_t aField = 0) {
    std::vector<std::uint8_t> k(Engine->KeyLength(), 0xCC);
    Engine->InternalBuildKey(aSegment, W(aToken), k.data(), aField);
    return k;
  }
  int Compare(std::uint16_t s1, const std::u16string& t1, std::uint16_t s2, const std::u16string& t2,
              std::int16_t f1 = 0, std::int16_t f2 = 0) {
    return Engine->CompareKey(Key(s1, t1, f1).data(), Key(s2, t2, f2).data());
  }
};

struct TMainIndexKeys {
  TnxMainIndexTokenKeyDescriptor Descriptor{nullptr};
  std::unique_ptr<TnxMainIndexTokenKeyEngine> Engine;
  TMainIndexKeys(std::int32_t aMax, bool aLocation, std::uint32_t aLocale, std::uint32_t aFlags) {
    Descriptor.SetMaxTokenSize(aMax);
    Descriptor.SetIncludeLocation(aLocation);
    Descriptor.SetLocale(aLocale);
    Descriptor.SetFlags(aFlags);
    auto e = TnxBaseKeyEngine::CreateFor(&Descriptor);
    Engine.reset(dynamic_cast<TnxMainIndexTokenKeyEngine*>(e.release()));
  }
  std::vector<std::uint8_t> Key(const std::u16string& aToken, std::uint32_t aLocation = 0) {
    std::vector<std::uint8_t> k(Engine->KeyLength(), 0xCC);
    Engine->InternalBuildKey(W(aToken), aLocation, k.data());
    return k;
  }
};

// The order CompareKey gives a list of words.
template <class Keys>
std::vector<std::u16string> Sorted(Keys& aKeys, std::vector<std::u16string> aWords) {
  std::stable_sort(aWords.begin(), aWords.end(), [&](const std::u16string& a, const std::u16string& b) {
    return aKeys.Engine->CompareKey(aKeys.Key(1, a).data(), aKeys.Key(1, b).data()) < 0;
  });
  return aWords;
}

}  // namespace

TEST(FulltextTokenKeys, EnginesAreFoundFromTheirDescriptors) {
  TnxBitArrayTokenKeyDescriptor ba(nullptr);
  TnxMainIndexTokenKeyDescriptor mi(nullptr);
  auto e1 = TnxBaseKeyEngine::CreateFor(&ba);
  auto e2 = TnxBaseKeyEngine::CreateFor(&mi);
  EXPECT_NE(dynamic_cast<TnxBitArrayTokenKeyEngine*>(e1.get()), nullptr);
  EXPECT_NE(dynamic_cast<TnxMainIndexTokenKeyEngine*>(e2.get()), nullptr);
  EXPECT_EQ(e1->KeyLength(), 44);
  EXPECT_EQ(e2->KeyLength(), 42);
  EXPECT_TRUE(e1->SupportsReindex());
  EXPECT_FALSE(e2->SupportsReindex());
  // No key holds a token size below 1.
  ba.SetMaxTokenSize(0);
  mi.SetMaxTokenSize(-4);
  EXPECT_EQ(ErrorOf([&] { TnxBaseKeyEngine::CreateFor(&ba); }), 10004u);
  EXPECT_EQ(ErrorOf([&] { TnxBaseKeyEngine::CreateFor(&mi); }), 10004u);
}

TEST(FulltextTokenKeys, BitArrayKeyLayout) {
  TBitArrayKeys keys(20, true, false, 0, 0);
  std::vector<std::uint8_t> k = keys.Key(0x0103, u"lípa", -2);
  ASSERT_EQ(k.size(), 46u);
  EXPECT_EQ(Word(&k[0]), 0x0103);
  EXPECT_EQ(Word(&k[2]), 4);
  EXPECT_EQ(Units(&k[4], 4), u"lípa");
  EXPECT_EQ(k[6], 0xED);  // í, little-endian
  EXPECT_EQ(k[7], 0x00);
  // The units past the token are 0, whatever the buffer held.
  EXPECT_TRUE(std::all_of(k.begin() + 12, k.begin() + 44, [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(static_cast<std::int16_t>(Word(&k[44])), -2);

  // BuildKey is for records, which never have such keys.
  std::vector<std::uint8_t> rec(8);
  EXPECT_EQ(keys.Engine->BuildKey(rec.data(), k.data(), false, 1), 12289u);
  TnxErrorCode code = 0;
  std::string msg;
  EnxBaseException::GetLastConvertedException(code, msg);
  EXPECT_EQ(code, 12289u);
  EXPECT_EQ(msg, "BuildKey is not supported by TnxBitArrayTokenKeyEngine");
  keys.Engine->ClearKey(k.data());
  EXPECT_TRUE(std::all_of(k.begin(), k.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(FulltextTokenKeys, LongTokensAreCutWithoutSplittingASurrogatePair) {
  const std::u16string tree = u"\U0001F333";  // a surrogate pair
  struct TCase {
    std::u16string Token;
    int Max;
    std::u16string Kept;
  };
  const TCase cases[] = {
      {u"lípa", 20, u"lípa"},
      {u"dlouhé slovo", 5, u"dlouh"},
      {u"abc" + tree, 4, u"abc"},
      {u"abc" + tree, 5, u"abc" + tree},
      {u"ab" + tree, 4, u"ab" + tree},
      {tree, 1, u""},
      {u"", 3, u""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Max);
    TBitArrayKeys ba(c.Max, false, false, 0, 0);
    std::vector<std::uint8_t> k = ba.Key(1, c.Token);
    EXPECT_EQ(Word(&k[2]), static_cast<int>(c.Kept.size()));
    EXPECT_EQ(Units(&k[4], static_cast<int>(c.Kept.size())), c.Kept);
    TMainIndexKeys mi(c.Max, false, 0, 0);
    std::vector<std::uint8_t> m = mi.Key(c.Token);
    EXPECT_EQ(Word(&m[0]), static_cast<int>(c.Kept.size()));
    EXPECT_EQ(Units(&m[2], static_cast<int>(c.Kept.size())), c.Kept);
  }
}

TEST(FulltextTokenKeys, ReverseKeysKeepSurrogatePairsInOrder) {
  TBitArrayKeys keys(10, false, true, 0, 0);
  std::vector<std::uint8_t> k = keys.Key(1, u"ab\U0001F333");
  EXPECT_EQ(Units(&k[4], 4), u"\U0001F333ba");
  k = keys.Key(1, u"lípa");
  EXPECT_EQ(Units(&k[4], 4), u"apíl");
}

TEST(FulltextTokenKeys, BitArrayKeysSortBySegmentTokenAndField) {
  TBitArrayKeys bytes(20, true, false, 0, 0);
  // Segment first.
  EXPECT_LT(bytes.Compare(1, u"zahrada", 2, u"alej"), 0);
  // An empty token sorts first; two empty tokens are equal.
  EXPECT_LT(bytes.Compare(1, u"", 1, u"a"), 0);
  EXPECT_GT(bytes.Compare(1, u"a", 1, u""), 0);
  EXPECT_EQ(bytes.Compare(1, u"", 1, u""), 0);
  // Without a locale: the stored bytes, then the shorter token first.
  EXPECT_LT(bytes.Compare(1, u"B", 1, u"a"), 0);
  EXPECT_LT(bytes.Compare(1, u"strom", 1, u"stromy"), 0);
  EXPECT_LT(bytes.Compare(1, u"\u0100", 1, u"\u00FF"), 0);  // 00 01 before FF 00
  // Equal tokens: the field number, signed.
  EXPECT_LT(bytes.Compare(1, u"lípa", 1, u"lípa", -1, 1), 0);
  EXPECT_EQ(bytes.Compare(1, u"lípa", 1, u"lípa", 3, 3), 0);
  // Not per field, the field number is neither stored nor compared.
  TBitArrayKeys plain(20, false, false, 0, 0);
  EXPECT_EQ(plain.Compare(1, u"lípa", 1, u"lípa", -1, 1), 0);
}

TEST(FulltextTokenKeys, CzechCollation) {
  const std::vector<std::u16string> words = {u"žába", u"chata", u"hora", u"čáp", u"cesta", u"Řeka", u"ráj", u"uzel", u"ústa"};
  TBitArrayKeys czech(20, false, false, 1029, 0);
  EXPECT_EQ(Sorted(czech, words), (std::vector<std::u16string>{u"cesta", u"čáp", u"hora", u"chata", u"ráj", u"Řeka",
                                                               u"ústa", u"uzel", u"žába"}));
  // By bytes the words sort by the little-endian bytes of their code units: č is 0D 01, ú FA 00.
  TBitArrayKeys bytes(20, false, false, 0, 0);
  EXPECT_EQ(Sorted(bytes, words), (std::vector<std::u16string>{u"čáp", u"Řeka", u"cesta", u"chata", u"hora", u"ráj",
                                                               u"uzel", u"žába", u"ústa"}));

  struct TCase {
    std::uint32_t Flags;
    std::u16string A, B;
    int Expected;
  };
  const TCase cases[] = {
      {0, u"Šípek", u"šípek", 1},
      {NORM_IGNORECASE, u"Šípek", u"šípek", 0},
      {0, u"růže", u"ruze", 1},
      {NORM_IGNORENONSPACE, u"růže", u"ruže", 0},
      {NORM_IGNORENONSPACE, u"růže", u"ruze", 1},  // ž is a letter of its own
      {NORM_IGNORECASE, u"hrad", u"chrám", -1},
      {NORM_IGNORECASE, u"chrám", u"ihned", -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Flags);
    TBitArrayKeys ba(20, false, false, 1029, c.Flags);
    EXPECT_EQ(ba.Compare(1, c.A, 1, c.B), c.Expected);
    TMainIndexKeys mi(20, false, 1029, c.Flags);
    EXPECT_EQ(mi.Engine->CompareKey(mi.Key(c.A).data(), mi.Key(c.B).data()), c.Expected);
  }
}

TEST(FulltextTokenKeys, BitArrayKeyValues) {
  TBitArrayKeys keys(20, true, false, 0, 0);
  std::vector<std::uint8_t> k = keys.Key(3, u"lípa", -2);
  EXPECT_EQ(keys.Engine->KeyAsVariant(k.data(), 0).AsInteger(), 3);
  EXPECT_EQ(keys.Engine->KeyAsVariant(k.data(), 1).AsString(), "lípa");
  EXPECT_EQ(keys.Engine->KeyAsVariant(k.data(), 2).AsInteger(), -2);
  EXPECT_EQ(ErrorOf([&] { keys.Engine->KeyAsVariant(k.data(), 3); }), 9999u);
  EXPECT_EQ(keys.Engine->KeyAsString(k.data()), "3, 'lípa', -2");
  EXPECT_EQ(keys.Engine->KeyAsString(keys.Key(0, u"").data()), "0, NULL, 0");
  TBitArrayKeys plain(20, false, false, 0, 0);
  EXPECT_EQ(ErrorOf([&] { plain.Engine->KeyAsVariant(k.data(), 2); }), 9999u);
  EXPECT_EQ(plain.Engine->KeyAsString(plain.Key(7, u"O'Neil").data()), "7, 'O''Neil'");
}

TEST(FulltextTokenKeys, MainIndexKeys) {
  TMainIndexKeys keys(20, true, 0, 0);
  std::vector<std::uint8_t> k = keys.Key(u"strom", 0xA1B2C3D4u);
  ASSERT_EQ(k.size(), 46u);
  EXPECT_EQ(Word(&k[0]), 5);
  EXPECT_EQ(Units(&k[2], 5), u"strom");
  EXPECT_EQ((std::vector<std::uint8_t>(k.end() - 4, k.end())), (std::vector<std::uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}));
  TnxBaseKeyEngine& e = *keys.Engine;
  std::vector<std::uint8_t> rec(8);
  EXPECT_EQ(e.BuildKey(rec.data(), k.data(), false, 1), 1u);

  // The location is never compared; a partial length compares prefixes.
  EXPECT_EQ(e.CompareKey(keys.Key(u"strom", 1).data(), keys.Key(u"strom", 2).data()), 0);
  EXPECT_LT(e.CompareKey(keys.Key(u"strom").data(), keys.Key(u"stromy").data()), 0);
  EXPECT_EQ(e.CompareKey(keys.Key(u"strom").data(), keys.Key(u"stromy").data(), 0, 5), 0);
  EXPECT_LT(e.CompareKey(keys.Key(u"strom").data(), keys.Key(u"stromy").data(), 0, 6), 0);
  EXPECT_LT(e.CompareKey(keys.Key(u"").data(), keys.Key(u"a").data(), 0, 3), 0);

  EXPECT_EQ(e.KeyAsVariant(k.data(), -1).AsString(), "strom");
  EXPECT_EQ(e.KeyAsVariant(k.data(), 1).AsInt64(), 0xA1B2C3D4LL);
  EXPECT_TRUE(e.KeyAsVariant(keys.Key(u"").data(), 0).IsNull());
  for (int bad : {-2, 2}) EXPECT_EQ(ErrorOf([&] { e.KeyAsVariant(k.data(), bad); }), 9999u);
  TMainIndexKeys noLocation(20, false, 0, 0);
  EXPECT_EQ(ErrorOf([&] { noLocation.Engine->KeyAsVariant(k.data(), 1); }), 9999u);
  EXPECT_EQ(noLocation.Engine->GetFieldFromName("location"), -1);
}

TEST(FulltextTokenKeys, MainIndexKeysAsAFieldsSource) {
  TMainIndexKeys keys(20, true, 1029, NORM_IGNORECASE);
  TnxMainIndexTokenKeyEngine& e = *keys.Engine;
  std::vector<std::uint8_t> k = keys.Key(u"jírovec", 77);
  EXPECT_EQ(e.MaxFieldCount(), 2);
  EXPECT_EQ(e.GetFieldFromName("TOKEN"), 0);
  EXPECT_EQ(e.GetFieldFromName("Location"), 1);
  std::uint16_t type = 0, size = 0, cp = 9;
  bool isNull = true;
  const std::uint8_t* value = nullptr;
  ASSERT_TRUE(e.GetFieldForFilter(-1, "token", k.data(), type, size, isNull, value, cp));
  EXPECT_EQ(type, nxtWideString);
  EXPECT_EQ(size, 7);
  EXPECT_FALSE(isNull);
  EXPECT_EQ(value, k.data() + 2);
  EXPECT_EQ(cp, 0);
  ASSERT_TRUE(e.GetFieldForFilter(0, "", nullptr, type, size, isNull, value, cp));
  EXPECT_TRUE(isNull);
  EXPECT_EQ(size, 20);
  ASSERT_TRUE(e.GetFieldForFilter(1, "", k.data(), type, size, isNull, value, cp));
  EXPECT_EQ(type, nxtAutoInc);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(value, k.data() + k.size() - 4);
  EXPECT_FALSE(e.GetFieldForFilter(2, "", k.data(), type, size, isNull, value, cp));
  EXPECT_FALSE(e.GetFieldForFilter(0, "Other", k.data(), type, size, isNull, value, cp));
  std::vector<std::uint8_t> empty = keys.Key(u"");
  ASSERT_TRUE(e.GetFieldForFilter(0, "", empty.data(), type, size, isNull, value, cp));
  EXPECT_TRUE(isNull);

  ASSERT_NE(e.GetFieldDescriptor(0), nullptr);
  EXPECT_EQ(e.GetFieldDescriptor(0)->GetName(), "Token");
  EXPECT_EQ(e.GetFieldDescriptor(0)->GetUnits(), 20);
  ASSERT_NE(e.GetFieldDescriptor(0)->GetUsedLocaleDescriptor(), nullptr);
  EXPECT_EQ(e.GetFieldDescriptor(0)->GetUsedLocaleDescriptor()->Locale(), 1029u);
  EXPECT_EQ(e.GetFieldDescriptor(1)->GetName(), "Location");
  EXPECT_EQ(e.GetFieldDescriptor(1)->GetFieldType(), nxtAutoInc);
  EXPECT_EQ(e.GetFieldDescriptor(2), nullptr);
  EXPECT_EQ(e.KeyAsString(k.data()), "'jírovec', 77");
}

TEST(FulltextTokenKeys, DamagedKeysNeverReadPastTheirTokens) {
  TMainIndexKeys mi(4, false, 0, 0);
  std::vector<std::uint8_t> a = mi.Key(u"abcd"), b = mi.Key(u"abcd");
  a[0] = b[0] = 0xFF;  // a stored length far beyond the key
  EXPECT_EQ(mi.Engine->CompareKey(a.data(), b.data()), 0);
  EXPECT_EQ(mi.Engine->KeyAsVariant(a.data(), 0).AsString(), "abcd");
  TBitArrayKeys ba(4, true, false, 1029, 0);
  std::vector<std::uint8_t> c = ba.Key(1, u"abcd", 5), d = ba.Key(1, u"abce", 5);
  c[2] = d[2] = 0xFF;
  EXPECT_LT(ba.Engine->CompareKey(c.data(), d.data()), 0);
}

// ---- What the filters ask of the text services ----------------------------------------------------

namespace {

// Cuts a text at the characters of the separator categories.
std::vector<std::u16string> SplitAt(const std::u16string& aText, TnxCharacterCategories aSeparators) {
  std::vector<std::u16string> tokens;
  std::u16string token;
  for (char16_t c : aText) {
    if (nxCharInCategories(c, aSeparators)) {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token.push_back(c);
    }
  }
  if (!token.empty()) tokens.push_back(token);
  return tokens;
}

}  // namespace

TEST(FulltextCzechText, DefaultSeparatorsCutAtBlanksAndPunctuationNotAtLettersOrDashes) {
  TnxCategorySeparatorTokenFilterDescriptor f(nullptr);
  EXPECT_EQ(SplitAt(u"Lípa srdčitá (Tilia cordata), „stará“ 120\u00A0let; Žižkov–Břevnov. Úžasné!",
                    f.SeparatorCategories()),
            (std::vector<std::u16string>{u"Lípa", u"srdčitá", u"Tilia", u"cordata", u"stará", u"120", u"let",
                                         u"Žižkov–Břevnov", u"Úžasné"}));
  // With dashes among the separators the two places part.
  f.SetSeparatorCategories(f.SeparatorCategories() | nxCategory(ccPunctuationDash));
  EXPECT_EQ(SplitAt(u"Žižkov–Břevnov", f.SeparatorCategories()), (std::vector<std::u16string>{u"Žižkov", u"Břevnov"}));
}

TEST(FulltextCzechText, CaseMappingAndFoldingFlags) {
  TnxLowercaseLocaleMappingTokenFilterDescriptor lower(nullptr);
  TnxUppercaseLocaleMappingTokenFilterDescriptor upper(nullptr);
  WideString out;
  nxDelphiWideLCMapString(u"ŽLUŤOUČKÝ KŮŇ ÚPĚL ĎÁBELSKÉ ÓDY", 1029, lower.Flags(), out);
  EXPECT_EQ(out, u"žluťoučký kůň úpěl ďábelské ódy");
  nxDelphiWideLCMapString(u"příliš žluťoučký", 1029, upper.Flags(), out);
  EXPECT_EQ(out, u"PŘÍLIŠ ŽLUŤOUČKÝ");

  TnxDecomposeFoldStringTokenFilterDescriptor decompose(nullptr);
  TnxPreComposeFoldStringTokenFilterDescriptor precompose(nullptr);
  TnxWideString folded, back;
  TnxWideStringFoldStringTransformer(decompose.Flags()).Transform(W(u"čáp"), folded);
  EXPECT_EQ(folded, W(u"c\u030Ca\u0301p"));
  TnxWideStringFoldStringTransformer(precompose.Flags()).Transform(folded, back);
  EXPECT_EQ(back, W(u"čáp"));
}
