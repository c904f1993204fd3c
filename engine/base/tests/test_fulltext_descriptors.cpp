// Full-text descriptors of a table: full-text indices and their location index, the hubs of
// token extractors, filters and token indices, the token index B*-trees and storage handlers,
// the token keys, and all of it in the dictionary stream.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdFullTextTokenIndices.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/base/tests/test_dict_helpers.h"

using namespace korvi;
using namespace korvi::dicttest;

namespace {

TnxIndexDescriptor* AddKeyedIndex(TnxBaseIndicesDescriptor* aIndices, const std::string& aName, TnxIndexDups aDups,
                                  std::initializer_list<std::int32_t> aFields) {
  TnxIndexDescriptor* idx = aIndices->AddIndex(aName, 1, aDups, "");
  auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
  for (std::int32_t f : aFields) key->Add(f);
  return idx;
}

// A table of trees: the unique index on the name cannot locate records, the one on the id can.
struct TTreeTable {
  TnxDataDictionary d;
  TTreeTable() {
    d.FilesDescriptor()->AddFile("ix1", nxbs8k, "Indices");
    TnxFieldsDescriptor& f = *d.FieldsDescriptor();
    f.AddField("Id", "", nxtAutoInc, 0, 0, false);        // 0
    f.AddField("Name", "", nxtNullString, 30, 0, false);  // 1
    f.AddField("Code", "", nxtWord32, 0, 0, false);       // 2
    f.AddField("Title", "", nxtWideString, 40, 0, false); // 3
    f.AddField("Body", "", nxtBlobMemo, 0, 0, false);     // 4
    TnxMainIndicesDescriptor* ix = d.EnsureIndicesDescriptor();
    ix->RemoveIndex(0);  // the sequential access index
    AddKeyedIndex(ix, "ByName", idNone, {1});  // 0, the default index
    AddKeyedIndex(ix, "ById", idNone, {0});    // 1
  }
  TnxFulltextDescriptor* Fulltext() { return nxEnsureFulltextDescriptor(&d); }
};

// A full-text index over the title and the body with filters and a bit-array token index.
TnxFulltextIndexDescriptor* AddWordsIndex(TnxFulltextDescriptor* aFulltext) {
  TnxFulltextIndexDescriptor* fi = aFulltext->AddFulltextIndex("Words");
  fi->AddFieldTokenExtractor(3);
  fi->AddFieldTokenExtractor(4, "Text");
  fi->AddTokenFilter("Split", &TnxCategorySeparatorTokenFilterDescriptor::ItemClass());
  fi->AddTokenFilter("Lower", &TnxLowercaseLocaleMappingTokenFilterDescriptor::ItemClass());
  auto* ba = dynamic_cast<TnxBitArrayTokenIndexDescriptor*>(fi->AddTokenIndex(""));
  ba->AddIndex(1);
  return fi;
}

}  // namespace

TEST(FulltextIndex, LocationIndexIsAUniqueKeyOnOneWord32OrAutoIncField) {
  struct TCase {
    const char* Why;
    TnxFieldType Type;
    TnxIndexDups Dups;
    int KeyFields;
    bool Valid;
  };
  const TCase cases[] = {
      {"autoinc, unique", nxtAutoInc, idNone, 1, true},
      {"word32, unique", nxtWord32, idNone, 1, true},
      {"word32, unique but nulls repeat", nxtWord32, idNull, 1, true},
      {"autoinc with duplicates", nxtAutoInc, idAll, 1, false},
      {"int32", nxtInt32, idNone, 1, false},
      {"two key fields", nxtAutoInc, idNone, 2, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    TnxDataDictionary d;
    d.FieldsDescriptor()->AddField("K", "", c.Type, 0, 0, false);
    d.FieldsDescriptor()->AddField("L", "", nxtInt32, 0, 0, false);
    TnxMainIndicesDescriptor* ix = d.EnsureIndicesDescriptor();
    ix->RemoveIndex(0);  // the sequential access index
    TnxIndexDescriptor* idx = ix->AddIndex("ByK", 0, c.Dups, "");
    auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
    key->Add(0);
    if (c.KeyFields == 2) key->Add(1);
    EXPECT_EQ(TnxFulltextIndexDescriptor::IsValidLocationIndex(ix, 0), c.Valid);
    std::string msg;
    TnxErrorCode code = ErrorOf([&] { nxEnsureFulltextDescriptor(&d)->AddFulltextIndex("Words"); }, &msg);
    if (c.Valid) {
      EXPECT_EQ(code, 0u);
      EXPECT_EQ(nxFindFulltextDescriptor(&d)->FulltextIndex(0)->LocationIndexNumber(), 0);
    } else {
      EXPECT_EQ(code, 10004u);
      EXPECT_EQ(msg, "Invalid location index (-1)");
      EXPECT_EQ(nxFindFulltextDescriptor(&d)->FulltextIndexCount(), 0);
    }
  }
}

TEST(FulltextIndex, DefaultLocationIndexAndExplicitNumbers) {
  TTreeTable t;
  TnxFulltextDescriptor* ft = t.Fulltext();
  // The default index is keyed by a string: the first valid index is taken.
  EXPECT_EQ(t.d.IndicesDescriptor()->DefaultIndex(), 0);
  EXPECT_EQ(ft->AddFulltextIndex("A")->LocationIndexNumber(), 1);
  // A valid default index is preferred to an earlier valid one.
  AddKeyedIndex(t.d.IndicesDescriptor(), "ByCode", idNone, {2});
  t.d.IndicesDescriptor()->SetDefaultIndex(2);
  TnxFulltextIndexDescriptor* b = ft->AddFulltextIndex("B");
  EXPECT_EQ(b->LocationIndexNumber(), 2);
  EXPECT_EQ(b->LocationIndex()->Name(), "ByCode");
  // Explicit numbers are checked.
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { ft->AddFulltextIndex("C", nullptr, 0); }, &msg), 10004u);
  EXPECT_EQ(msg, "Invalid location index (0)");
  EXPECT_EQ(ErrorOf([&] { b->SetLocationIndexNumber(7); }, &msg), 10004u);
  EXPECT_EQ(msg, "Invalid location index (7)");
  EXPECT_EQ(b->LocationIndexNumber(), 2);
  b->SetLocationIndexNumber(1);
  EXPECT_EQ(b->LocationIndexNumber(), 1);
  b->SetLocationIndexNumber(-1);
  EXPECT_EQ(b->LocationIndexNumber(), 2);
  // A full-text descriptor that is not below a table cannot validate any number.
  TnxFulltextDescriptor alone(nullptr, "Fulltext");
  EXPECT_EQ(ErrorOf([&] { alone.AddFulltextIndex("X", nullptr, 0); }, &msg), 10004u);
  EXPECT_EQ(msg, "Invalid location index (0)");
}

TEST(FulltextIndex, NamesAreUniqueIgnoringCaseAndChecked) {
  TTreeTable t;
  TnxFulltextDescriptor* ft = t.Fulltext();
  ft->AddFulltextIndex("Words");
  EXPECT_EQ(ErrorOf([&] { ft->AddFulltextIndex("WORDS"); }), 10009u);
  EXPECT_EQ(ft->AddFulltextIndex("")->Name(), "Default");
  EXPECT_EQ(ErrorOf([&] { ft->AddFulltextIndex("default"); }), 10009u);
  EXPECT_EQ(ErrorOf([&] { ft->AddFulltextIndex(" Words2"); }), 10068u);
  EXPECT_EQ(ft->FulltextIndexCount(), 2);
  ft->RemoveFulltextIndex("DEFAULT");
  ft->RemoveFulltextIndex(5);
  ft->RemoveFulltextIndex("none");
  ASSERT_EQ(ft->FulltextIndexCount(), 1);
  EXPECT_EQ(ft->FulltextIndex(0)->Name(), "Words");
}

TEST(FulltextIndex, FollowsItsLocationIndexAndRefusesItsRemoval) {
  TTreeTable t;
  TnxMainIndicesDescriptor* ix = t.d.IndicesDescriptor();
  TnxFulltextIndexDescriptor* fi = t.Fulltext()->AddFulltextIndex("Words");
  ASSERT_EQ(fi->LocationIndexNumber(), 1);

  std::string msg;
  EXPECT_EQ(ErrorOf([&] { ix->RemoveIndex("ById"); }, &msg), 15502u);
  EXPECT_EQ(msg, "Cannot remove index ById because it is still referenced by a fulltext index");
  EXPECT_EQ(ix->IndexCount(), 2);

  ix->InsertIndexAt(0, "First", 1, idAll, "");
  EXPECT_EQ(fi->LocationIndexNumber(), 2);
  ix->RemoveIndex("ByName");
  EXPECT_EQ(fi->LocationIndexNumber(), 1);
  ix->RemoveIndex("First");
  EXPECT_EQ(fi->LocationIndexNumber(), 0);
  AddKeyedIndex(ix, "Later", idAll, {1});
  ix->MoveIndex(0, 1);
  EXPECT_EQ(fi->LocationIndexNumber(), 1);
  EXPECT_EQ(fi->LocationIndex()->Name(), "ById");
  // Once the full-text index is gone, the index may go.
  t.Fulltext()->RemoveFulltextIndex(fi);
  ix->RemoveIndex("ById");
  EXPECT_EQ(ix->IndexCount(), 1);
}

TEST(FulltextExtractors, FieldExtractorsTakeTheFieldNameAndFollowTheField) {
  TTreeTable t;
  TnxFulltextIndexDescriptor* fi = t.Fulltext()->AddFulltextIndex("Words");
  TnxFieldTokenExtractorDescriptor* title = fi->AddFieldTokenExtractor(3, "  ");
  EXPECT_EQ(title->Name(), "Title");
  EXPECT_EQ(title->Field()->Name(), "Title");
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { fi->AddFieldTokenExtractor(99); }, &msg), 9999u);
  EXPECT_EQ(msg, "Invalid field number: 99");
  // A named extractor over a field that does not exist is taken out again.
  EXPECT_EQ(ErrorOf([&] { fi->AddFieldTokenExtractor(99, "Ghost"); }, &msg), 9999u);
  EXPECT_EQ(fi->TokenExtractorCount(), 1);
  EXPECT_EQ(ErrorOf([&] { fi->AddFieldTokenExtractor(4, "title"); }), 10009u);
  EXPECT_EQ(ErrorOf([&] { fi->AddTokenExtractor(""); }), 10068u);

  TnxFieldsDescriptor* f = t.d.FieldsDescriptor();
  EXPECT_EQ(ErrorOf([&] { f->RemoveField(3); }, &msg), 15502u);
  EXPECT_EQ(msg, "Cannot remove field Title because it is still referenced by an index");
  f->RemoveField(2);
  EXPECT_EQ(title->FieldNumber(), 2);
  f->InsertFieldAt(0, "Extra", "", nxtInt32, 0, 0, false);
  EXPECT_EQ(title->FieldNumber(), 3);
  EXPECT_EQ(title->Field()->Name(), "Title");
  // An extractor without a field ignores field changes but is not valid.
  auto* none = dynamic_cast<TnxFieldTokenExtractorDescriptor*>(fi->AddTokenExtractor("None"));
  EXPECT_EQ(none->FieldNumber(), -1);
  f->RemoveField(0);
  EXPECT_EQ(none->FieldNumber(), -1);
  EXPECT_EQ(ErrorOf([&] { fi->CheckValid(false); }, &msg), 9999u);
  EXPECT_EQ(msg, "Invalid field number: -1");
  EXPECT_EQ(ErrorOf([&] { none->SetFieldNumber(-5); }), 9999u);
  none->SetFieldNumber(0);
  fi->CheckValid(false);
}

TEST(FulltextHubs, MembersAreNumberedByPositionAndStreamTheirNumber) {
  TTreeTable t;
  TnxFulltextIndexDescriptor* fi = t.Fulltext()->AddFulltextIndex("Words");
  TnxTokenExtractorHubDescriptor* hub = fi->TokenExtractorHub();
  fi->AddFieldTokenExtractor(1);
  TnxBaseTokenExtractorDescriptor* b = fi->AddFieldTokenExtractor(3);
  TnxTokenExtractorHubDescriptor* nested = fi->AddTokenExtractorHub("Nested");
  nested->AddFieldTokenExtractor(4);
  EXPECT_EQ(fi->fidGetTokenExtractor(-1), hub);
  EXPECT_EQ(fi->fidGetTokenExtractorName(2), "Nested");
  EXPECT_EQ(nested->tehdGetTokenExtractor(0)->Name(), "Body");

  fi->RemoveTokenExtractor(0);
  EXPECT_EQ(hub->TokenExtractorCount(), 2);
  EXPECT_EQ(b->Number(), 0);
  EXPECT_EQ(nested->Number(), 1);
  EXPECT_EQ(b->Name(), "Title");
  // The hub's own filter hub is held by no hub: it has no name.
  EXPECT_EQ(hub->TokenFilterHub()->Name(), "");

  // The renumbered members read back from the stream (which checks every number).
  TTreeTable other;
  TnxFulltextIndexDescriptor* copy = other.Fulltext()->AddFulltextIndex("Words");
  ReadBytes(Written([&](TnxWriter& w) { fi->SaveToWriter(w, nxEngineVersion); }),
            [&](TnxReader& r) { copy->LoadFromReader(r); });
  EXPECT_TRUE(copy->IsEqual(fi));
  EXPECT_EQ(copy->fidGetTokenExtractor(1)->Number(), 1);
  EXPECT_EQ(copy->fidGetTokenExtractorName(1), "Nested");

  // A member whose stream names another position is refused.
  fi->AddTokenFilter("A");
  fi->AddTokenFilter("B");
  fi->AddTokenFilter("C")->nfidiSetNumber(3);
  TTreeTable third;
  TnxFulltextIndexDescriptor* bad = third.Fulltext()->AddFulltextIndex("Words");
  EXPECT_EQ(ErrorOf([&] {
              ReadBytes(Written([&](TnxWriter& w) { fi->TokenFilterHub()->SaveToWriter(w, nxEngineVersion); }),
                        [&](TnxReader& r) { bad->TokenFilterHub()->LoadFromReader(r); });
            }),
            15498u);
  // What was read before the damage stays.
  EXPECT_EQ(bad->TokenFilterCount(), 3);
}

TEST(FulltextHubs, FilterNamesEqualityAndRemoval) {
  TTreeTable t;
  TnxFulltextIndexDescriptor* fi = t.Fulltext()->AddFulltextIndex("Words");
  TnxBaseTokenFilterDescriptor* first = fi->AddTokenFilter("");
  EXPECT_EQ(first->Name(), "Default");
  EXPECT_NE(dynamic_cast<TnxWideCharSeparatorTokenFilterDescriptor*>(first), nullptr);
  EXPECT_EQ(ErrorOf([&] { fi->AddTokenFilter(""); }), 10009u);
  EXPECT_EQ(ErrorOf([&] { fi->AddTokenFilter("Trailing "); }), 10068u);
  // A class of another family is refused.
  EXPECT_EQ(ErrorOf([&] { fi->AddTokenFilter("X", &TnxFieldTokenExtractorDescriptor::ItemClass()); }), 9986u);

  // Two hubs with the same members under other names are equal; the members decide.
  TnxTokenFilterHubDescriptor h1(nullptr), h2(nullptr);
  auto fill = [](TnxTokenFilterHubDescriptor& h, const char* n1, const char* n2, char16_t sep) {
    dynamic_cast<TnxWideCharSeparatorTokenFilterDescriptor*>(h.AddTokenFilter(n1))->SetSeparatorChar(sep);
    h.AddTokenFilter(n2, &TnxUppercaseLocaleMappingTokenFilterDescriptor::ItemClass());
  };
  fill(h1, "Space", "Upper", u' ');
  fill(h2, "Blank", "Caps", u' ');
  EXPECT_TRUE(h1.IsEqual(&h2));
  dynamic_cast<TnxWideCharSeparatorTokenFilterDescriptor*>(h2.tfhdGetTokenFilter(0))->SetSeparatorChar(u',');
  EXPECT_FALSE(h1.IsEqual(&h2));
  h2.RemoveTokenFilter("blank");
  EXPECT_FALSE(h1.IsEqual(&h2));
  EXPECT_EQ(h2.tfhdGetTokenFilter(0)->Number(), 0);
  h2.RemoveTokenFilter(h2.tfhdGetTokenFilter(0));
  EXPECT_EQ(h2.TokenFilterCount(), 0);
}

TEST(FulltextFilters, StringReplaceItems) {
  TnxStringReplaceTokenFilterDescriptor f(nullptr);
  f.AddItem("A", "a", srkWhole, false);
  f.AddItem("B", "b", srkOne, true);
  EXPECT_EQ(f.AddItem("C", "c", srkAll, false), 2);
  f.MoveItem(0, 2);
  EXPECT_EQ(f.srtfdGetOldPattern(0), "C");
  EXPECT_EQ(f.srtfdGetOldPattern(1), "B");
  EXPECT_EQ(f.srtfdGetOldPattern(2), "A");
  EXPECT_EQ(f.srtfdGetReplaceKind(0), srkAll);
  f.srtfdSetNewPattern(1, "bé");
  f.srtfdSetIgnoreCase(1, false);
  f.RemoveItem(0);
  EXPECT_EQ(f.ItemCount(), 2);
  EXPECT_EQ(f.srtfdGetNewPattern(0), "bé");
  EXPECT_FALSE(f.srtfdGetIgnoreCase(0));
  for (std::int32_t bad : {-1, 2}) {
    std::string msg;
    EXPECT_NE(ErrorOf([&] { f.srtfdGetOldPattern(bad); }, &msg), 0u);
    EXPECT_EQ(msg, Format("Index out of bounds: %d", bad));
    EXPECT_NE(ErrorOf([&] { f.MoveItem(0, bad); }), 0u);
    EXPECT_NE(ErrorOf([&] { f.RemoveItem(bad); }), 0u);
  }
  EXPECT_EQ(f.ItemCount(), 2);

  // The items round-trip through the stream, the number of them first.
  TnxStringReplaceTokenFilterDescriptor back(nullptr);
  back.AddItem("left", "over", srkOne, true);
  ReadBytes(Written([&](TnxWriter& w) { f.SaveToWriter(w, nxEngineVersion); }),
            [&](TnxReader& r) { back.LoadFromReader(r); });
  EXPECT_EQ(back.Items(), f.Items());
  EXPECT_TRUE(back.IsEqual(&f));
}

TEST(FulltextFilters, DefaultSeparatorCategoriesAreStoredAsSevenBytes) {
  TnxCategorySeparatorTokenFilterDescriptor f(nullptr);
  EXPECT_EQ(f.SeparatorCategories(), nxDefaultSeparatorCategories);
  TnxBytes bytes = Written([&](TnxWriter& w) { f.SaveToWriter(w, nxEngineVersion); });
  const TnxBytes expected = {0x00, 0x0E, 0xE0, 0x03, 0x00, 0x30, 0x20};
  ASSERT_GE(bytes.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.end() - 7));

  TnxCategorySeparatorTokenFilterDescriptor back(nullptr);
  back.SetSeparatorCategories(nxCategory(ccLetterLowercase));
  back.SetSeparatorDistance(3);
  ReadBytes(bytes, [&](TnxReader& r) { back.LoadFromReader(r); });
  EXPECT_EQ(back.SeparatorCategories(), nxDefaultSeparatorCategories);
  EXPECT_EQ(back.SeparatorDistance(), 1);
  EXPECT_TRUE(back.IsEqual(&f));
}

// Every layout version of a filter's stream (the dictionary item header aside) refuses a version
// it does not know.
TEST(FulltextStream, EveryClassLevelRefusesAnUnknownVersion) {
  TnxWideCharSeparatorTokenFilterDescriptor f(nullptr);
  f.SetSeparatorDistance(5);
  f.SetSeparatorChar(u'-');
  TnxBytes bytes = Written([&](TnxWriter& w) { f.SaveToWriter(w, nxEngineVersion); });
  int levels = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != vaInt8 || bytes[i + 1] != 1) continue;
    ++levels;
    TnxBytes damaged = bytes;
    damaged[i + 1] = 7;
    TnxWideCharSeparatorTokenFilterDescriptor back(nullptr);
    SCOPED_TRACE(i);
    EXPECT_EQ(ErrorOf([&] { ReadBytes(damaged, [&](TnxReader& r) { back.LoadFromReader(r); }); }), 15498u);
  }
  // Full-text item, index item, numbered item, token source, filter, separator, wide character.
  EXPECT_EQ(levels, 7);
  // The wide character is one UTF-16 unit.
  TnxBytes wide = bytes;
  const std::uint8_t dash[] = {vaInt8, '-'};
  auto it = std::search(wide.begin(), wide.end(), std::begin(dash), std::end(dash));
  ASSERT_NE(it, wide.end());
  *it = vaInt32;
  it[1] = 0;
  wide.insert(it + 2, {0, 1, 0});  // 0x10000
  TnxWideCharSeparatorTokenFilterDescriptor back(nullptr);
  EXPECT_EQ(ErrorOf([&] { ReadBytes(wide, [&](TnxReader& r) { back.LoadFromReader(r); }); }), 15498u);
}

TEST(FulltextTokenIndices, MaxTokenSizeIsKeptBetweenOneAnd1024) {
  TnxBitArrayTokenIndexDescriptor ti(nullptr);
  EXPECT_EQ(ti.MaxTokenSize(), 20);
  const std::pair<std::int32_t, std::int32_t> cases[] = {{5000, 1024}, {0, 1}, {-7, 1}, {1024, 1024}, {1, 1}, {33, 33}};
  for (auto [in, out] : cases) {
    ti.SetMaxTokenSize(in);
    EXPECT_EQ(ti.MaxTokenSize(), out) << in;
  }
}

TEST(FulltextTokenKeys, KeyLengthsFollowTheTokenSize) {
  TnxBitArrayTokenKeyDescriptor ba(nullptr);
  TnxMainIndexTokenKeyDescriptor mi(nullptr);
  EXPECT_EQ(ba.KeyLen(), 44u);
  ba.SetPerFieldIndex(true);
  EXPECT_EQ(ba.KeyLen(), 46u);
  EXPECT_EQ(mi.KeyLen(), 42u);
  mi.SetIncludeLocation(true);
  EXPECT_EQ(mi.KeyLen(), 46u);
  EXPECT_FALSE(ba.CanContainNulls());
  EXPECT_FALSE(mi.CanContainNulls());
  // The setters store what they are given; no key holds a size below 1 or a key over 64 KiB.
  ba.SetMaxTokenSize(5000);
  EXPECT_EQ(ba.KeyLen(), 10006u);
  for (std::int32_t bad : {0, -1, -3, 40000}) {
    ba.SetMaxTokenSize(bad);
    mi.SetMaxTokenSize(bad);
    EXPECT_EQ(ba.KeyLen(), 0u) << bad;
    EXPECT_EQ(mi.KeyLen(), 0u) << bad;
  }
}

TEST(FulltextTokenKeys, MainIndexKeyStreamVersions) {
  TnxMainIndexTokenKeyDescriptor mi(nullptr);
  mi.SetMaxTokenSize(5000);  // stored and read back as given
  mi.SetLocale(1029);
  mi.SetFlags(0x80000001u);
  auto roundTrip = [&](std::uint32_t aClient) {
    TnxMainIndexTokenKeyDescriptor back(nullptr);
    back.SetIncludeLocation(!mi.IncludeLocation());
    ReadBytes(Written([&](TnxWriter& w) { mi.SaveToWriter(w, aClient); }), [&](TnxReader& r) { back.LoadFromReader(r); });
    EXPECT_TRUE(back.IsEqual(&mi));
    EXPECT_EQ(back.MaxTokenSize(), 5000);
    EXPECT_EQ(back.Flags(), 0x80000001u);
  };
  roundTrip(20000);
  mi.SetIncludeLocation(true);
  roundTrip(20700);
  roundTrip(nxEngineVersion);
  // A peer below 20700 cannot read the location.
  try {
    Written([&](TnxWriter& w) { mi.SaveToWriter(w, 20699); });
    ADD_FAILURE() << "written for 20699";
  } catch (const EnxFilesDescriptorException& e) {
    EXPECT_EQ(e.ErrorCode(), 12039u);
  }
  // The version follows the location: 2 with it, 1 without; others are refused.
  TnxBytes with = Written([&](TnxWriter& w) { mi.SaveToWriter(w, nxEngineVersion); });
  mi.SetIncludeLocation(false);
  TnxBytes without = Written([&](TnxWriter& w) { mi.SaveToWriter(w, nxEngineVersion); });
  ASSERT_EQ(with.size(), without.size() + 1);  // one Boolean more
  std::size_t at = without.size() - 1;
  while (at > 0 && with[at] == without[at]) --at;
  // The first difference from the end is the version.
  EXPECT_EQ(without[at], 1);
  EXPECT_EQ(with[at], 2);
  TnxBytes three = with;
  three[at] = 3;
  TnxMainIndexTokenKeyDescriptor back(nullptr);
  EXPECT_EQ(ErrorOf([&] { ReadBytes(three, [&](TnxReader& r) { back.LoadFromReader(r); }); }), 15498u);
}

TEST(FulltextTokenIndices, BitArrayTreesLiveInTheFulltextIndices) {
  TTreeTable t;
  TnxFulltextDescriptor* ft = t.Fulltext();
  TnxFulltextIndexDescriptor* fi = ft->AddFulltextIndex("Body");
  auto* ti = dynamic_cast<TnxBitArrayTokenIndexDescriptor*>(fi->AddTokenIndex(""));
  ASSERT_NE(ti, nullptr);
  EXPECT_EQ(ti->Name(), "Default");
  ti->SetPerFieldIndex(true);
  ti->SetMaxTokenSize(30);
  ti->AddLocaleDescriptor(nullptr)->SetLocale(1029);
  ti->LocaleDescriptor()->SetIgnoreNonSpace(true);
  EXPECT_EQ(ft->IndicesDescriptor(), nullptr);
  EXPECT_EQ(ti->IndexDescriptor(), nullptr);

  TnxIndexDescriptor* idx = ti->AddIndex(1);
  ASSERT_NE(ft->IndicesDescriptor(), nullptr);
  EXPECT_EQ(ft->IndicesDescriptor()->HeaderSection(), "Fulltext$Indices");
  EXPECT_EQ(idx->Name(), "Body$Default");
  EXPECT_EQ(idx->Dups(), idNone);
  EXPECT_EQ(ti->IndexDescriptor(), idx);
  auto* key = dynamic_cast<TnxBitArrayTokenKeyDescriptor*>(idx->KeyDescriptor());
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(key->PerFieldIndex());
  EXPECT_EQ(key->MaxTokenSize(), 30);
  EXPECT_FALSE(key->Reverse());
  EXPECT_EQ(key->Locale(), 1029u);
  EXPECT_EQ(key->Flags(), 2u);
  EXPECT_EQ(key->KeyLen(), 66u);

  TnxIndexDescriptor* rev = ti->AddReverseIndex(1);
  EXPECT_EQ(rev->Name(), "Body$Default$Reverse");
  EXPECT_TRUE(dynamic_cast<TnxBitArrayTokenKeyDescriptor*>(rev->KeyDescriptor())->Reverse());
  EXPECT_EQ(ft->IndicesDescriptor()->IndexCount(), 2);
  // A key of another class is refused and its index taken out again.
  EXPECT_EQ(ErrorOf([&] { ti->AddReverseIndex(1, &TnxCompKeyDescriptor::ItemClass()); }), 10004u);
  EXPECT_EQ(ti->ReverseIndexDescriptor(), nullptr);
  EXPECT_EQ(ft->IndicesDescriptor()->IndexCount(), 1);
  ti->AddReverseIndex(1);

  // The check adds a storage handler, and through it the BLOB descriptor of the bit arrays.
  EXPECT_EQ(ti->BitArrayStorageHandler(), nullptr);
  EXPECT_EQ(ft->BlobDescriptor(), nullptr);
  t.d.CheckValid(false);
  EXPECT_NE(dynamic_cast<TnxSimpleBitArrayStorageHandlerDescriptor*>(ti->BitArrayStorageHandler()), nullptr);
  ASSERT_NE(dynamic_cast<TnxHeapBlobDescriptor*>(ft->BlobDescriptor()), nullptr);
  EXPECT_EQ(ft->BlobDescriptor()->HeaderSection(), "Fulltext$Blob");

  // The keys follow the token index at the next check.
  ti->LocaleDescriptor()->SetLocale(1031);
  ti->SetMaxTokenSize(12);
  ti->SetPerFieldIndex(false);
  t.d.CheckValid(false);
  for (TnxIndexDescriptor* i : {ti->IndexDescriptor(), ti->ReverseIndexDescriptor()}) {
    auto* k = dynamic_cast<TnxBitArrayTokenKeyDescriptor*>(i->KeyDescriptor());
    EXPECT_EQ(k->Locale(), 1031u);
    EXPECT_EQ(k->MaxTokenSize(), 12);
    EXPECT_FALSE(k->PerFieldIndex());
  }
  EXPECT_TRUE(dynamic_cast<TnxBitArrayTokenKeyDescriptor*>(ti->ReverseIndexDescriptor()->KeyDescriptor())->Reverse());
  // Without a locale of its own the token index takes the table's.
  ti->RemoveLocaleDescriptor();
  t.d.CheckValid(false);
  EXPECT_EQ(key = dynamic_cast<TnxBitArrayTokenKeyDescriptor*>(ti->IndexDescriptor()->KeyDescriptor()), key);
  EXPECT_EQ(key->Locale(), 0u);
  t.d.AddLocaleDescriptor(nullptr)->SetLocale(1029);
  t.d.CheckValid(false);
  EXPECT_EQ(key->Locale(), 1029u);

  // The storage handler is not written: the check makes it again.
  TTreeTable other;
  TnxFulltextIndexDescriptor* copy = other.Fulltext()->AddFulltextIndex("Body");
  ReadBytes(Written([&](TnxWriter& w) { fi->SaveToWriter(w, nxEngineVersion); }),
            [&](TnxReader& r) { copy->LoadFromReader(r); });
  auto* copied = dynamic_cast<TnxBitArrayTokenIndexDescriptor*>(copy->fidGetTokenIndex(0));
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->BitArrayStorageHandler(), nullptr);
  EXPECT_FALSE(copy->IsEqual(fi));
  copied->AddIndex(1);
  other.d.CheckValid(false);
  EXPECT_NE(copied->BitArrayStorageHandler(), nullptr);

  // The token index takes its B*-trees with it.
  fi->RemoveTokenIndex("default");
  EXPECT_EQ(ft->IndicesDescriptor()->IndexCount(), 0);
}

TEST(FulltextTokenIndices, MainIndexTokenIndex) {
  TTreeTable t;
  TnxMainIndicesDescriptor* ix = t.d.IndicesDescriptor();
  TnxIndexDescriptor* words = ix->AddIndex("Words", 1, idAll, "", &TnxMainIndexTokenKeyDescriptor::ItemClass());
  ASSERT_EQ(words->Number(), 2);
  TnxFulltextIndexDescriptor* fi = t.Fulltext()->AddFulltextIndex("Words");
  auto* mi = dynamic_cast<TnxMainIndexTokenIndexDescriptor*>(
      fi->AddTokenIndex("Main", &TnxMainIndexTokenIndexDescriptor::ItemClass()));
  ASSERT_NE(mi, nullptr);
  EXPECT_EQ(mi->MainIndexNumber(), -1);
  EXPECT_EQ(ErrorOf([&] { t.d.CheckValid(false); }), 9997u);
  EXPECT_EQ(ErrorOf([&] { mi->SetMainIndexNumber(3); }), 9997u);
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { mi->SetMainIndexNumber(1); }, &msg), 10004u);
  EXPECT_EQ(msg, "Index must use a TnxMainIndexTokenIndexKeyDescriptor");
  mi->SetMainIndexNumber(2);
  EXPECT_EQ(mi->MainIndex(), words);

  // Equal token indices follow the same index; whether they ignore case is not compared.
  auto* twin = dynamic_cast<TnxMainIndexTokenIndexDescriptor*>(
      t.Fulltext()->AddFulltextIndex("Twin")->AddTokenIndex("Main", &TnxMainIndexTokenIndexDescriptor::ItemClass()));
  twin->SetIgnoreCase(false);
  EXPECT_FALSE(twin->IsEqual(mi));
  twin->SetMainIndexNumber(2);
  EXPECT_TRUE(twin->IsEqual(mi));
  t.Fulltext()->RemoveFulltextIndex("Twin");

  // The key takes the locale and its flags, plus ignore case.
  auto* key = dynamic_cast<TnxMainIndexTokenKeyDescriptor*>(words->KeyDescriptor());
  t.d.CheckValid(false);
  EXPECT_EQ(key->Locale(), 0u);
  EXPECT_EQ(key->Flags(), 1u);
  TnxLocaleDescriptor* l = mi->AddLocaleDescriptor(nullptr);
  l->SetLocale(1029);
  l->SetIgnoreSymbols(true);
  mi->SetIgnoreCase(false);
  t.d.CheckValid(false);
  EXPECT_EQ(key->Locale(), 1029u);
  EXPECT_EQ(key->Flags(), 4u);

  EXPECT_EQ(ErrorOf([&] { ix->RemoveIndex("Words"); }, &msg), 15502u);
  EXPECT_EQ(msg, "Cannot remove index Words because it is still referenced by a fulltext index");
  ix->RemoveIndex("ByName");
  EXPECT_EQ(mi->MainIndexNumber(), 1);
  EXPECT_EQ(fi->LocationIndexNumber(), 0);
}

TEST(FulltextDescriptor, BlobAndIndicesDescriptors) {
  TTreeTable t;
  TnxFulltextDescriptor* ft = t.Fulltext();
  EXPECT_EQ(ft->Name(), "Fulltext");
  EXPECT_EQ(nxFindFulltextDescriptor(&t.d), ft);
  TnxDictionaryItem* found = nullptr;
  // Items below the full-text descriptor find its BLOB and indices descriptors, also when absent.
  TnxFulltextIndexDescriptor* fi = ft->AddFulltextIndex("Words");
  EXPECT_TRUE(fi->FindRelatedDescriptorOfType(TnxBaseBlobDescriptor::StaticClass(), found, nullptr));
  EXPECT_EQ(found, nullptr);
  t.d.AddBlobDescriptor(nullptr);
  TnxBaseBlobDescriptor* blob = ft->AddBlobDescriptor(nullptr);
  EXPECT_EQ(fi->Related<TnxBaseBlobDescriptor>(), blob);
  EXPECT_EQ(fi->Related<TnxTokenIndicesDescriptor>(), nullptr);
  TnxTokenIndicesDescriptor* tix = ft->ForceIndicesDescriptor();
  EXPECT_EQ(ft->ForceIndicesDescriptor(), tix);
  EXPECT_EQ(fi->Related<TnxTokenIndicesDescriptor>(), tix);
  EXPECT_EQ(fi->Related<TnxMainIndicesDescriptor>(), t.d.IndicesDescriptor());
  ft->RemoveBlobDescriptor();
  ft->RemoveIndicesDescriptor();
  EXPECT_EQ(ft->BlobDescriptor(), nullptr);
  EXPECT_EQ(ft->IndicesDescriptor(), nullptr);

  // A custom descriptor "Fulltext" of another class is not a full-text descriptor.
  TTreeTable other;
  other.d.CustomDescsDescriptor()->AddCustom("Fulltext");
  EXPECT_THROW(nxFindFulltextDescriptor(&other.d), EConvertError);
  TnxDataDictionary none;
  EXPECT_EQ(nxFindFulltextDescriptor(&none), nullptr);
}

TEST(FulltextDescriptor, AReadOnlyDictionaryRefusesChanges) {
  TTreeTable t;
  TnxFulltextIndexDescriptor* fi = AddWordsIndex(t.Fulltext());
  t.d.CheckValid(false);
  t.d.MakeReadOnly();
  TnxFulltextDescriptor* ft = t.Fulltext();
  auto* ti = dynamic_cast<TnxBitArrayTokenIndexDescriptor*>(fi->fidGetTokenIndex(0));
  auto* ex = dynamic_cast<TnxFieldTokenExtractorDescriptor*>(fi->fidGetTokenExtractor(0));
  const std::function<void()> changes[] = {
      [&] { ft->AddBlobDescriptor(nullptr); },
      [&] { ft->RemoveIndicesDescriptor(); },
      [&] { ft->AddFulltextIndex("More"); },
      [&] { fi->AddTokenFilter("More"); },
      [&] { fi->RemoveTokenExtractor(0); },
      [&] { fi->ClearTokenIndex(); },
      [&] { fi->SetLocationIndexNumber(1); },
      [&] { ex->SetFieldNumber(1); },
      [&] { ex->AddTokenFilter("More"); },
      [&] { ti->SetMaxTokenSize(5); },
      [&] { ti->AddReverseIndex(1); },
      [&] { ti->RemoveBitArrayStorageHandler(); },
  };
  for (const auto& change : changes) EXPECT_EQ(ErrorOf(change), 15500u);
  EXPECT_EQ(fi->TokenExtractorCount(), 2);
  EXPECT_EQ(ft->IndicesDescriptor()->IndexCount(), 1);
  EXPECT_NE(ti->BitArrayStorageHandler(), nullptr);
}

// ---- The dictionary stream ------------------------------------------------------------------------

namespace {

// A table with every full-text class.
void AddEveryFulltextClass(TnxDataDictionary& d) {
  TnxIndexDescriptor* words =
      d.IndicesDescriptor()->AddIndex("Words", 1, idAll, "", &TnxMainIndexTokenKeyDescriptor::ItemClass());
  TnxFulltextDescriptor* ft = nxEnsureFulltextDescriptor(&d);
  TnxFulltextIndexDescriptor* fi = AddWordsIndex(ft);
  fi->AddLocaleDescriptor(nullptr)->SetLocale(1029);
  TnxTokenExtractorHubDescriptor* nested = fi->AddTokenExtractorHub("Nested");
  nested->AddFieldTokenExtractor(1)->AddTokenFilter("Dash")->CustomStrings() = {"pomlčka"};
  dynamic_cast<TnxWideCharSeparatorTokenFilterDescriptor*>(nested->tehdGetTokenExtractor(0)->btedGetTokenFilter(0))
      ->SetSeparatorChar(u'–');
  TnxTokenFilterHubDescriptor* group = dynamic_cast<TnxTokenFilterHubDescriptor*>(
      fi->AddTokenFilter("Group", &TnxTokenFilterHubDescriptor::ItemClass()));
  group->AddTokenFilter("Upper", &TnxUppercaseLocaleMappingTokenFilterDescriptor::ItemClass());
  dynamic_cast<TnxCustomLocaleMappingTokenFilterDescriptor*>(
      group->AddTokenFilter("CustomMap", &TnxCustomLocaleMappingTokenFilterDescriptor::ItemClass()))
      ->SetFlags(0x100 | 0x400000);
  group->AddTokenFilter("Pre", &TnxPreComposeFoldStringTokenFilterDescriptor::ItemClass());
  group->AddTokenFilter("De", &TnxDecomposeFoldStringTokenFilterDescriptor::ItemClass());
  dynamic_cast<TnxCustomFoldStringTokenFilterDescriptor*>(
      group->AddTokenFilter("CustomFold", &TnxCustomFoldStringTokenFilterDescriptor::ItemClass()))
      ->SetFlags(0x80);
  auto* replace = dynamic_cast<TnxStringReplaceTokenFilterDescriptor*>(
      group->AddTokenFilter("Replace", &TnxStringReplaceTokenFilterDescriptor::ItemClass()));
  replace->AddItem("ch", "h", srkAll, true);
  replace->AddItem("ů", "ú", srkOne, false);
  auto* split = dynamic_cast<TnxCategorySeparatorTokenFilterDescriptor*>(fi->fidGetTokenFilter(0));
  split->SetSeparatorCategories(nxDefaultSeparatorCategories | nxCategory(ccPunctuationDash));
  split->SetSeparatorDistance(2);
  auto* ba = dynamic_cast<TnxBitArrayTokenIndexDescriptor*>(fi->fidGetTokenIndex(0));
  ba->SetSegmentIndex(true);
  ba->SetPerLocationIndex(false);
  ba->AddReverseIndex(1);
  ba->AddTokenFilter("Short", &TnxStringReplaceTokenFilterDescriptor::ItemClass());
  auto* mi = dynamic_cast<TnxMainIndexTokenIndexDescriptor*>(
      fi->AddTokenIndex("Main", &TnxMainIndexTokenIndexDescriptor::ItemClass()));
  mi->SetMainIndexNumber(words->Number());
  mi->SetIgnoreCase(false);
  ft->AddFulltextIndex("Empty");
  d.CheckValid(false);
}

}  // namespace

TEST(FulltextStream, RoundTripForEveryClientVersion) {
  TTreeTable t;
  AddEveryFulltextClass(t.d);
  TnxFulltextDescriptor* ft = t.Fulltext();
  ASSERT_NE(ft->BlobDescriptor(), nullptr);
  for (std::uint32_t client : {nxEngineVersion, 30900u, 30000u, 20700u, 20400u, 20000u}) {
    SCOPED_TRACE(client);
    TnxBytes bytes = DictBytes(t.d, client);
    auto back = DictFromBytes(bytes);
    EXPECT_TRUE(back->IsEqual(&t.d));
    EXPECT_TRUE(t.d.IsEqual(back.get()));
    TnxFulltextDescriptor* bft = nxFindFulltextDescriptor(back.get());
    ASSERT_NE(bft, nullptr);
    ASSERT_EQ(bft->FulltextIndexCount(), 2);
    TnxFulltextIndexDescriptor* fi = bft->FulltextIndex(0);
    EXPECT_EQ(fi->Name(), "Words");
    EXPECT_EQ(fi->LocationIndexNumber(), 1);
    // The item's own locale survives the stream.
    ASSERT_NE(fi->LocaleDescriptor(), nullptr);
    EXPECT_EQ(fi->LocaleDescriptor()->Locale(), 1029u);
    auto* nested = dynamic_cast<TnxTokenExtractorHubDescriptor*>(fi->fidGetTokenExtractor(2));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->tehdGetTokenExtractor(0)->btedGetTokenFilter(0)->CustomStrings(),
              std::vector<std::string>{"pomlčka"});
    auto* ba = dynamic_cast<TnxBitArrayTokenIndexDescriptor*>(fi->fidGetTokenIndex(0));
    ASSERT_NE(ba, nullptr);
    EXPECT_EQ(ba->IndexDescriptor()->Name(), "Words$Default");
    EXPECT_NE(ba->ReverseIndexDescriptor(), nullptr);
    // The storage handler is not streamed; the check after reading makes it again.
    EXPECT_NE(ba->BitArrayStorageHandler(), nullptr);
    // Written again and read once more, nothing changed.
    EXPECT_TRUE(DictFromBytes(DictBytes(*back, client))->IsEqual(&t.d));
  }
  // A main-index token key with the location cannot go to a peer below 20700.
  dynamic_cast<TnxMainIndexTokenKeyDescriptor*>(t.d.IndicesDescriptor()->IndexDescriptor(2)->KeyDescriptor())
      ->SetIncludeLocation(true);
  EXPECT_EQ(ErrorOf([&] { DictBytes(t.d, 20699); }), 12039u);
  EXPECT_TRUE(DictFromBytes(DictBytes(t.d, 20700))->IsEqual(&t.d));
}

TEST(FulltextStream, ADescriptorWithoutBlobOrIndicesWritesTwoFalseFlags) {
  TTreeTable t;
  TnxFulltextDescriptor* ft = t.Fulltext();
  t.d.CheckValid(false);
  TnxBytes bytes = Written([&](TnxWriter& w) { ft->SaveToWriter(w, nxEngineVersion); });
  ASSERT_GE(bytes.size(), 4u);
  // The empty list of full-text indices, then the two flags.
  EXPECT_EQ(TnxBytes(bytes.end() - 4, bytes.end()), (TnxBytes{vaList, vaNull, vaFalse, vaFalse}));
  TnxFulltextDescriptor back(nullptr, "Fulltext");
  ReadBytes(bytes, [&](TnxReader& r) { back.LoadFromReader(r); });
  EXPECT_TRUE(back.IsEqual(ft));
  EXPECT_TRUE(DictFromBytes(DictBytes(t.d, nxEngineVersion))->IsEqual(&t.d));
}

TEST(FulltextStream, UnknownClassesAreRefused) {
  TTreeTable t;
  AddWordsIndex(t.Fulltext());
  t.d.CheckValid(false);
  TnxBytes good = DictBytes(t.d, nxEngineVersion);
  auto patched = [&](const std::string& aFrom, const std::string& aTo) {
    EXPECT_EQ(aFrom.size(), aTo.size());
    TnxBytes b = good;
    auto it = std::search(b.begin(), b.end(), aFrom.begin(), aFrom.end());
    EXPECT_NE(it, b.end()) << aFrom;
    if (it != b.end()) std::copy(aTo.begin(), aTo.end(), it);
    return b;
  };
  struct TCase {
    const char* From;
    const char* To;
    const char* Message;
  };
  const TCase cases[] = {
      {"TnxFulltextIndexDescriptor", "TnxFulltextIndexDescriptoX",
       "FulltextIndexDescriptor class is not supported: TnxFulltextIndexDescriptoX"},
      {"TnxFieldTokenExtractorDescriptor", "TnxFieldTokenExtractorDescriptoX",
       "TokenExtractorDescriptor class is not supported: Title"},
      {"TnxLowercaseLocaleMappingTokenFilterDescriptor", "TnxLowercaseLocaleMappingTokenFilterDescriptoX",
       "TokenFilterDescriptor class is not supported: Lower"},
      {"TnxBitArrayTokenIndexDescriptor", "TnxBitArrayTokenIndexDescriptoX",
       "TokenIndexDescriptor class is not supported: Default"},
      {"TnxTokenIndicesDescriptor", "TnxTokenIndicesDescriptoX",
       "IndicesDescriptor class is not supported: TnxTokenIndicesDescriptoX"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.From);
    std::string msg;
    EXPECT_EQ(ErrorOf([&] { DictFromBytes(patched(c.From, c.To)); }, &msg), 15499u);
    EXPECT_EQ(msg, c.Message);
  }
  // A key descriptor of the token indices that no family knows is refused as well.
  EXPECT_EQ(ErrorOf([&] { DictFromBytes(patched("TnxBitArrayTokenKeyDescriptor", "TnxBitArrayTokenKeyDescriptoX")); }),
            15499u);
}

TEST(FulltextStream, AnIndexAddedWhileReadingStaysWhenItsStreamFails) {
  TTreeTable t;
  TnxFulltextIndexDescriptor* fi = AddWordsIndex(t.Fulltext());
  TnxBytes bytes = Written([&](TnxWriter& w) { t.Fulltext()->SaveToWriter(w, nxEngineVersion); });
  // Cut the stream inside the full-text index's own stream.
  bytes.resize(bytes.size() / 2);
  TTreeTable other;
  TnxFulltextDescriptor* ft = other.Fulltext();
  EXPECT_THROW(ReadBytes(bytes, [&](TnxReader& r) { ft->LoadFromReader(r); }), Exception);
  ASSERT_EQ(ft->FulltextIndexCount(), 1);
  EXPECT_EQ(ft->FulltextIndex(0)->Name(), fi->Name());
}

TEST(FulltextStream, DeeplyNestedHubsAreRefused) {
  TTreeTable t;
  TnxFulltextIndexDescriptor* fi = t.Fulltext()->AddFulltextIndex("Words");
  TnxTokenExtractorHubDescriptor* hub = fi->TokenExtractorHub();
  for (int i = 0; i < 40; ++i) hub = hub->AddTokenExtractorHub("H");
  TnxBytes deep = Written([&](TnxWriter& w) { fi->SaveToWriter(w, nxEngineVersion); });
  TTreeTable other;
  TnxFulltextIndexDescriptor* copy = other.Fulltext()->AddFulltextIndex("Words");
  // Forty levels read; eighty are more than a stream may nest.
  ReadBytes(deep, [&](TnxReader& r) { copy->LoadFromReader(r); });
  EXPECT_TRUE(copy->IsEqual(fi));
  for (int i = 0; i < 40; ++i) hub = hub->AddTokenExtractorHub("H");
  deep = Written([&](TnxWriter& w) { fi->SaveToWriter(w, nxEngineVersion); });
  EXPECT_EQ(ErrorOf([&] { ReadBytes(deep, [&](TnxReader& r) { copy->LoadFromReader(r); }); }), 15498u);
}
