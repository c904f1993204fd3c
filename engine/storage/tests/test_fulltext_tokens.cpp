// Full-text token sources: field extractors, the extractor hub's numbering, separator,
// case-mapping and string-replace filters, applied to Czech text as the descriptors say; and the
// engine lookup of the table and cursor engines; searching a record by the words an index makes of it.

#include <gtest/gtest.h>

#include "engine/base/nxllWideString.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "engine/storage/nxseFullTextSearch.h"
#include "engine/storage/tests/FullTextKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// A table of notes: Loc (Word32), Title (8-bit text), Note (wide text), Body (memo), Count.
struct TNotes {
  TnxDataDictionary Dict;
  TnxFulltextIndexDescriptor* Index = nullptr;
  std::unique_ptr<TnxBaseFulltextTableEngine> Table;
  std::unique_ptr<TnxBaseFulltextCursorEngine> Cursor;

  TNotes() {
    nxSetThreadTimeout(0, true);
    Dict.AddLocaleDescriptor(nullptr)->SetLocale(1029);
    TnxFieldsDescriptor& f = *Dict.FieldsDescriptor();
    f.AddField("Loc", "", nxtWord32, 0, 0, false);
    f.AddField("Title", "", nxtNullString, 60, 0, false);
    f.AddField("Note", "", nxtWideString, 40, 0, false);
    f.AddField("Count", "", nxtInt32, 0, 0, false);
    auto* ix = Dict.IndicesDescriptor();
    dynamic_cast<TnxCompKeyDescriptor*>(ix->AddIndex("ByLoc", 0, idNone, "")->KeyDescriptor())->Add("Loc");
    Index = nxEnsureFulltextDescriptor(&Dict)->AddFulltextIndex("Words", nullptr, 1);
  }
  // Builds the engines once the descriptors are complete.
  TnxFulltextIndexCursorEngine& Open() {
    Table = TnxBaseFulltextTableEngine::CreateFor(&Dict, TnxBlockAccessList{}, nullptr, nullptr);
    Cursor = TnxBaseFulltextCursorEngine::CreateFor(Table.get(), nullptr);
    return *dynamic_cast<TnxFulltextCursorEngine&>(*Cursor).FulltextIndex(0);
  }
  std::vector<std::uint8_t> Record(const std::string& aTitle, const std::string& aNote = {}) {
    TnxFieldsDescriptor& f = *Dict.FieldsDescriptor();
    std::vector<std::uint8_t> r(static_cast<std::size_t>(f.RecordLength()));
    f.InitRecord(r.data());
    f.fsdSetFieldByIndexAsVariant(r.data(), 0, TVariant(1));
    f.fsdSetFieldByIndexAsVariant(r.data(), 1, aTitle.empty() ? TVariant() : TVariant(aTitle));
    f.fsdSetFieldByIndexAsVariant(r.data(), 2, aNote.empty() ? TVariant() : TVariant(aNote));
    return r;
  }
  // The tokens of the index's filter chain for a record as the new side sees it.
  static std::vector<TTok> Tokens(TnxFulltextIndexCursorEngine& aIndex, const std::vector<std::uint8_t>& aRecord) {
    aIndex.ficeGetTokenExtractorNew(-1)->Initialize(aRecord.data(), false, 1);
    return ReadTokens(aIndex.ficeGetTokenFilterNew(-1));
  }
};

std::vector<std::string> Words(const std::vector<TTok>& aTokens) {
  std::vector<std::string> w;
  for (const TTok& t : aTokens) w.push_back(t.Word);
  return w;
}

}  // namespace

TEST(FulltextTokens, CzechTextIsCutAtSeparatorsAndLowerCased) {
  TNotes n;
  n.Index->AddFieldTokenExtractor(1);
  n.Index->AddTokenFilter("Split", &TnxCategorySeparatorTokenFilterDescriptor::ItemClass());
  n.Index->AddTokenFilter("Lower", &TnxLowercaseLocaleMappingTokenFilterDescriptor::ItemClass());
  TnxFulltextIndexCursorEngine& e = n.Open();
  // The 8-bit field holds Windows-1250 bytes; the words come back with their diacritics, lower
  // case, and "ch" stays one word with its letters.
  std::vector<TTok> t = TNotes::Tokens(e, n.Record("Žluťoučký KŮŇ (úpěl): CHATA, chrám; Šťovík"));
  std::vector<TTok> expected = {{"žluťoučký", 0, 0}, {"kůň", 1, 0},   {"úpěl", 1, 0},
                                {"chata", 1, 0},     {"chrám", 1, 0}, {"šťovík", 1, 0}};
  EXPECT_EQ(t, expected);
  // A null field gives no token at all.
  EXPECT_TRUE(TNotes::Tokens(e, n.Record("")).empty());
}

TEST(FulltextTokens, TransformerFiltersMapCaseAndComposition) {
  struct TCase {
    const TnxItemClass* Filter;
    const char* Text;
    const char* Expected;
  };
  // "c" with a combining caron, and "č" composed.
  const TCase cases[] = {
      {&TnxPreComposeFoldStringTokenFilterDescriptor::ItemClass(), "c\u030Cáp", "čáp"},
      {&TnxDecomposeFoldStringTokenFilterDescriptor::ItemClass(), "čáp", "c\u030Ca\u0301p"},
      {&TnxUppercaseLocaleMappingTokenFilterDescriptor::ItemClass(), "žluťoučký", "ŽLUŤOUČKÝ"},
      {&TnxLowercaseLocaleMappingTokenFilterDescriptor::ItemClass(), "ŘEŘICHA", "řeřicha"},
  };
  for (const TCase& c : cases) {
    TNotes n;
    n.Index->AddFieldTokenExtractor(2);
    n.Index->AddTokenFilter("Map", c.Filter);
    TnxFulltextIndexCursorEngine& e = n.Open();
    std::vector<TTok> t = TNotes::Tokens(e, n.Record("x", c.Text));
    ASSERT_EQ(t.size(), 1u) << c.Text;
    EXPECT_EQ(t[0], (TTok{c.Expected, 0, 0})) << c.Text;
  }
}

TEST(FulltextTokens, WideCharSeparatorDistances) {
  struct TCase {
    const char* Text;
    std::int32_t SeparatorDistance;
    std::vector<TTok> Expected;
  };
  const TCase cases[] = {
      {"alpha beta", 0, {{"alpha", 0, 0}, {"beta", 1, 0}}},
      {"alpha beta", 3, {{"alpha", 0, 0}, {"beta", 3, 0}}},
      {" alpha", 3, {{"alpha", 3, 0}}},
      {"alpha  beta  ", 1, {{"alpha", 0, 0}, {"beta", 1, 0}}},
      {"čáp", 1, {{"čáp", 0, 0}}},
      {"   ", 1, {}},
  };
  for (const TCase& c : cases) {
    TNotes n;
    n.Index->AddFieldTokenExtractor(2);
    auto* sep = dynamic_cast<TnxWideCharSeparatorTokenFilterDescriptor*>(
        n.Index->AddTokenFilter("Split", &TnxWideCharSeparatorTokenFilterDescriptor::ItemClass()));
    sep->SetSeparatorDistance(c.SeparatorDistance);
    TnxFulltextIndexCursorEngine& e = n.Open();
    EXPECT_EQ(TNotes::Tokens(e, n.Record("x", c.Text)), c.Expected) << c.Text;
  }
}

TEST(FulltextTokens, TokenWithoutSeparatorPassesAsTheSameObject) {
  TNotes n;
  n.Index->AddFieldTokenExtractor(2);
  n.Index->AddTokenFilter("Split", &TnxWideCharSeparatorTokenFilterDescriptor::ItemClass());
  TnxFulltextIndexCursorEngine& e = n.Open();
  std::vector<std::uint8_t> r = n.Record("x", "lípa");
  e.ficeGetTokenExtractorNew(-1)->Initialize(r.data(), false, 1);
  TnxBaseTokenExtractorCursorEngine* field = e.ficeGetTokenExtractorNew(0);
  field->Reset();
  Ref<InxToken> raw = field->NextToken();
  ASSERT_TRUE(raw);
  // The separator reads from a source that gives this very token object.
  struct TOne : TnxBaseTokenSourceCursorEngine {
    Ref<InxToken> T;
    bool Given = false;
    using TnxBaseTokenSourceCursorEngine::TnxBaseTokenSourceCursorEngine;
    void Reset() override { Given = false; }
    Ref<InxToken> NextToken() override {
      if (Given) return nullptr;
      Given = true;
      return T;
    }
  } one(&e);
  one.T = raw;
  auto& table = dynamic_cast<TnxFulltextTableEngine&>(*n.Table);
  TnxWideCharSeparatorTokenFilterCursorEngine sep(&e, nullptr, table.FulltextIndex(0)->fiteGetTokenFilter(0), &one);
  sep.Reset();
  Ref<InxToken> out = sep.NextToken();
  EXPECT_EQ(out.get(), raw.get());
  EXPECT_FALSE(sep.NextToken());
}

TEST(FulltextTokens, ExtractorHubNumbersTokensByTopLevelExtractor) {
  TNotes n;
  TnxTokenExtractorHubDescriptor* nested = n.Index->AddTokenExtractorHub("Nested");
  nested->AddFieldTokenExtractor(3, "Other");  // an integer field: no token
  nested->AddFieldTokenExtractor(2);           // number 1 inside the nested hub
  n.Index->AddFieldTokenExtractor(1);
  n.Index->AddTokenFilter("Split", &TnxWideCharSeparatorTokenFilterDescriptor::ItemClass());
  TnxFulltextIndexCursorEngine& e = n.Open();
  std::vector<TTok> t = TNotes::Tokens(e, n.Record("lipová alej", "dub buk"));
  // The nested hub is extractor 0 of the index, the title extractor 1.
  std::vector<TTok> expected = {{"dub", 0, 0}, {"buk", 1, 0}, {"lipová", 0, 1}, {"alej", 1, 1}};
  EXPECT_EQ(t, expected);
  // The old side with no record (an insert) gives nothing.
  e.ficeGetTokenExtractorOld(-1)->Initialize(nullptr, true, 0);
  EXPECT_TRUE(ReadTokens(e.ficeGetTokenFilterOld(-1)).empty());
}

TEST(FulltextTokens, ExtractorWithOwnFiltersAndWithout) {
  TNotes n;
  TnxBaseTokenExtractorDescriptor* title = n.Index->AddFieldTokenExtractor(1);
  n.Index->AddFieldTokenExtractor(2);
  title->AddTokenFilter("Up", &TnxUppercaseLocaleMappingTokenFilterDescriptor::ItemClass());
  n.Index->AddTokenFilter("Split", &TnxWideCharSeparatorTokenFilterDescriptor::ItemClass());
  TnxFulltextIndexCursorEngine& e = n.Open();
  EXPECT_EQ(Words(TNotes::Tokens(e, n.Record("řeka ohře", "řeka ohře"))),
            (std::vector<std::string>{"ŘEKA", "OHŘE", "řeka", "ohře"}));
  EXPECT_NE(e.ficeGetTokenExtractorNew(0)->bteceGetTokenFilter(-1), nullptr);
  EXPECT_EQ(e.ficeGetTokenExtractorNew(1)->bteceGetTokenFilter(-1), nullptr);
  auto& table = dynamic_cast<TnxFulltextTableEngine&>(*n.Table);
  EXPECT_EQ(table.FulltextIndex(0)->fiteGetTokenExtractor(1)->bteteGetTokenFilter(-1), nullptr);
  EXPECT_EQ(table.FulltextIndex(0)->fiteGetTokenExtractor(0)->TokenFilterCount(), 1);
}

TEST(FulltextTokens, StringReplaceItems) {
  struct TCase {
    TnxStringReplaceKind Kind;
    bool IgnoreCase;
    const char* Old;
    const char* New;
    std::vector<std::string> Expected;
  };
  // Words: "strom", "Stromy", "kostroma".
  const TCase cases[] = {
      {srkWhole, false, "strom", "dřevina", {"dřevina", "Stromy", "kostroma"}},
      {srkWhole, true, "STROM", "dřevina", {"dřevina", "Stromy", "kostroma"}},
      {srkOne, false, "o", "ó", {"stróm", "Strómy", "kóstroma"}},
      {srkAll, false, "o", "ó", {"stróm", "Strómy", "kóstróma"}},
      {srkAll, true, "STROM", "", {"", "y", "koa"}},
      {srkOne, false, "Strom", "Keř", {"strom", "Keřy", "kostroma"}},
  };
  for (const TCase& c : cases) {
    TNotes n;
    n.Index->AddFieldTokenExtractor(2);
    n.Index->AddTokenFilter("Split", &TnxWideCharSeparatorTokenFilterDescriptor::ItemClass());
    auto* rep = dynamic_cast<TnxStringReplaceTokenFilterDescriptor*>(
        n.Index->AddTokenFilter("Rep", &TnxStringReplaceTokenFilterDescriptor::ItemClass()));
    rep->AddItem(c.Old, c.New, c.Kind, c.IgnoreCase);
    TnxFulltextIndexCursorEngine& e = n.Open();
    EXPECT_EQ(Words(TNotes::Tokens(e, n.Record("x", "strom Stromy kostroma"))), c.Expected) << c.Old << c.Kind;
  }
}

namespace {
// A descriptor class of its own: no table engine is registered for it.
class TnxOddTokenFilterDescriptor : public TnxWideCharSeparatorTokenFilterDescriptor {
  KORVI_NX_ITEM(TnxOddTokenFilterDescriptor, TnxWideCharSeparatorTokenFilterDescriptor,
                new TnxOddTokenFilterDescriptor(a.Parent))
public:
  using TnxWideCharSeparatorTokenFilterDescriptor::TnxWideCharSeparatorTokenFilterDescriptor;
};
}  // namespace

TEST(FulltextTokens, UnknownEnginesAreRefused) {
  TNotes n;
  n.Index->AddFieldTokenExtractor(1);
  n.Index->AddTokenFilter("Odd", &TnxOddTokenFilterDescriptor::ItemClass());
  try {
    n.Open();
    FAIL() << "an unknown filter engine was accepted";
  } catch (const EnxBaseException& e) {
    EXPECT_EQ(e.ErrorCode(), 15503u);
    EXPECT_NE(std::string(e.what()).find("Unknown TokenFilter engine: \"TnxOddTokenFilterTableEngine\""),
              std::string::npos)
        << e.what();
  }
  // A table without a full-text descriptor gets no engines.
  TnxDataDictionary plain;
  EXPECT_EQ(TnxBaseFulltextTableEngine::CreateFor(&plain, TnxBlockAccessList{}, nullptr, nullptr), nullptr);
  EXPECT_EQ(TnxBaseFulltextCursorEngine::CreateFor(nullptr, nullptr), nullptr);
}

namespace {

// BLOBs served from memory, with their contents before the current change kept apart: the
// cursor double of the field extractor.
class TBlobCursor : public InxMapperCursor {
public:
  std::map<std::int64_t, std::string> Current, Original;
  std::set<std::int64_t> Broken;
  TnxBaseTableDescriptor* TableDescriptor() override { return nullptr; }
  std::string FullName() override { return "notes"; }
  TnxErrorCode sbcBlobGetLength(std::int32_t, std::int64_t aBlobNr, std::uint32_t& aLength, bool aReadOrg) override {
    if (Broken.count(aBlobNr)) throw EnxBaseException(DBIERR_BLOBERROR);
    const auto& m = aReadOrg ? Original : Current;
    auto it = m.find(aBlobNr);
    if (it == m.end()) return DBIERR_INVALIDBLOBHANDLE;
    aLength = static_cast<std::uint32_t>(it->second.size());
    return 0;
  }
  TnxErrorCode sbcBlobRead(std::int32_t, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                           TStream& aStream, bool aReadOrg) override {
    const std::string& s = (aReadOrg ? Original : Current).at(aBlobNr);
    std::string part = s.substr(aOffset, aLen);
    aStream.WriteBuffer(part.data(), static_cast<std::int64_t>(part.size()));
    return 0;
  }
};

}  // namespace

TEST(FulltextTokens, MemoFieldsAreReadThroughTheCursor) {
  TnxDataDictionary d;
  d.AddLocaleDescriptor(nullptr)->SetLocale(1029);
  TnxFieldsDescriptor& f = *d.FieldsDescriptor();
  f.AddField("Loc", "", nxtWord32, 0, 0, false);
  f.AddField("Body", "", nxtBlobMemo, 0, 0, false);
  f.AddField("WideBody", "", nxtBlobWideMemo, 0, 0, false);
  dynamic_cast<TnxCompKeyDescriptor*>(d.IndicesDescriptor()->AddIndex("ByLoc", 0, idNone, "")->KeyDescriptor())->Add("Loc");
  TnxFulltextIndexDescriptor* fi = nxEnsureFulltextDescriptor(&d)->AddFulltextIndex("Words", nullptr, 1);
  fi->AddFieldTokenExtractor(1);
  fi->AddFieldTokenExtractor(2);
  TBlobCursor blobs;
  // The memo holds Windows-1250 bytes; the wide memo UTF-16LE.
  AnsiString memo;
  nxWideStringToString(std::string("Štěpán"), 0, memo);
  blobs.Current[5] = memo;
  blobs.Original[5] = "old";
  std::string wide;
  for (char16_t c : nxWide("Řepík")) wide += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  blobs.Current[6] = wide;
  auto table = TnxBaseFulltextTableEngine::CreateFor(&d, TnxBlockAccessList{}, nullptr, nullptr);
  auto cursor = TnxBaseFulltextCursorEngine::CreateFor(table.get(), &blobs);
  TnxFulltextIndexCursorEngine& e = *dynamic_cast<TnxFulltextCursorEngine&>(*cursor).FulltextIndex(0);

  std::vector<std::uint8_t> r(static_cast<std::size_t>(f.RecordLength()));
  f.InitRecord(r.data());
  auto setBlob = [&](std::int32_t aField, std::int64_t aBlob) {
    f.SetRecordField(aField, r.data(), &aBlob);
  };
  struct TCase {
    std::int64_t Body, WideBody;
    bool ReadOrg;
    std::vector<TTok> Expected;
  };
  const TCase cases[] = {
      {5, 6, false, {{"Štěpán", 0, 0}, {"Řepík", 0, 1}}},
      {5, 0, true, {{"old", 0, 0}}},  // the memo as it stood before the change
      {7, 6, false, {{"Řepík", 0, 1}}},  // a BLOB the cursor does not know gives no token
      {8, 6, false, {{"Řepík", 0, 1}}},  // a BLOB that fails to read gives no token
  };
  blobs.Broken.insert(8);
  for (const TCase& c : cases) {
    f.InitRecord(r.data());
    setBlob(0, 1);
    if (c.Body) setBlob(1, c.Body);
    if (c.WideBody) setBlob(2, c.WideBody);
    TnxTokenExtractorHubCursorEngine* hub = dynamic_cast<TnxTokenExtractorHubCursorEngine*>(e.ficeGetTokenExtractorNew(-1));
    hub->Initialize(r.data(), c.ReadOrg, 1);
    std::vector<TTok> got = ReadTokens(hub);
    EXPECT_EQ(got, c.Expected) << c.Body << "/" << c.WideBody;
  }
}

TEST(FulltextTokens, UpdateHelpersLiveForOneUpdate) {
  TNotes n;
  n.Index->AddFieldTokenExtractor(1);
  n.Open();
  auto& c = dynamic_cast<TnxFulltextCursorEngine&>(*n.Cursor);
  c.ftceSetTempUpdateHelper("a", std::make_unique<TnxObject>());
  TnxObject* first = c.ftceGetTempUpdateHelper("a");
  ASSERT_NE(first, nullptr);
  c.ftceSetTempUpdateHelper("a", std::make_unique<TnxObject>());
  EXPECT_EQ(c.TempUpdateHelperCount(), 1);
  c.ftceSetTempUpdateHelper("b", std::make_unique<TnxObject>());
  c.ftceSetTempUpdateHelper("a", nullptr);
  EXPECT_EQ(c.ftceGetTempUpdateHelper("a"), nullptr);
  EXPECT_EQ(c.TempUpdateHelperCount(), 1);
  std::vector<std::uint8_t> r = n.Record("x");
  EXPECT_EQ(c.UpdateIndex(nullptr, nullptr, 0, r.data(), 1), 0u);
  EXPECT_EQ(c.TempUpdateHelperCount(), 0) << "an update frees the helpers";
}

// ---- Searching a record by the index's words ---------------------------------------------------------

namespace {

// Loc (Word32, the location), Note (8-bit text), Body (memo); the index "Words" splits Note and
// lower-cases it.
struct TSearchNotes {
  TnxDataDictionary Dict;
  TSearchNotes() {
    nxSetThreadTimeout(0, true);
    Dict.AddLocaleDescriptor(nullptr)->SetLocale(1029);
    TnxFieldsDescriptor& f = *Dict.FieldsDescriptor();
    f.AddField("Loc", "", nxtWord32, 0, 0, false);
    f.AddField("Note", "", nxtNullString, 60, 0, false);
    f.AddField("Body", "", nxtBlobMemo, 0, 0, false);
    auto* ix = Dict.IndicesDescriptor();
    dynamic_cast<TnxCompKeyDescriptor*>(ix->AddIndex("ByLoc", 0, idNone, "")->KeyDescriptor())->Add("Loc");
    TnxFulltextIndexDescriptor* fi = nxEnsureFulltextDescriptor(&Dict)->AddFulltextIndex("Words", nullptr, 1);
    fi->AddFieldTokenExtractor(1);
    fi->AddTokenFilter("Split", &TnxCategorySeparatorTokenFilterDescriptor::ItemClass());
    fi->AddTokenFilter("Lower", &TnxLowercaseLocaleMappingTokenFilterDescriptor::ItemClass());
    dynamic_cast<TnxBitArrayTokenIndexDescriptor*>(fi->AddTokenIndex("Tokens"))->AddIndex(0);
  }
  std::vector<std::uint8_t> Record(const std::string& aNote) {
    TnxFieldsDescriptor& f = *Dict.FieldsDescriptor();
    std::vector<std::uint8_t> r(static_cast<std::size_t>(f.RecordLength()));
    f.InitRecord(r.data());
    f.fsdSetFieldByIndexAsVariant(r.data(), 0, TVariant(1));
    f.fsdSetFieldByIndexAsVariant(r.data(), 1, aNote.empty() ? TVariant() : TVariant(aNote));
    return r;
  }
};

TnxWideString SearchWord(const std::string& aUtf8) {
  TnxWideString w;
  nxUnicodeStringToWideArray(aUtf8, w);
  return w;
}

}  // namespace

TEST(FulltextSearch, RecordWordsMatchWholeWordsAndPrefixes) {
  TSearchNotes n;
  auto reader = TnxFulltextRecordWords::Open(&n.Dict, "WORDS");
  ASSERT_TRUE(reader);
  EXPECT_FALSE(reader->ReadsBlobFields());
  EXPECT_FALSE(reader->HasTokenIndexFilters());
  const std::vector<TnxWideString> words = reader->Words(n.Record("Lípa srdčitá, LÍPA velkolistá; jírovec").data());
  // Unique, lower-cased by the index's filter.
  EXPECT_EQ(words.size(), 4u);
  struct TCase {
    const char* Word;
    bool Prefix;
    bool Expected;
  };
  const TCase cases[] = {
      {"lípa", false, true},       {"srdčitá", false, true}, {"jírovec", false, true},
      {"lipa", false, false},      // the diacritics count
      {"líp", false, false},       {"líp", true, true},      {"jír", true, true},
      {"velkolistá", true, true},  {"velkolistáx", true, false},
      {"srdčitá,", false, false},  {"dub", false, false},    {"", false, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(reader->Holds(words, SearchWord(c.Word), c.Prefix), c.Expected) << c.Word << (c.Prefix ? " (prefix)" : "");
  // A null field has no words at all.
  EXPECT_TRUE(reader->Words(n.Record("").data()).empty());
}

TEST(FulltextSearch, OnlyNamedIndicesOpenAndBlobExtractionIsReported) {
  TSearchNotes n;
  EXPECT_FALSE(TnxFulltextRecordWords::Open(&n.Dict, "Other"));
  TnxDataDictionary plain;
  plain.FieldsDescriptor()->AddField("A", "", nxtInt32, 0, 0, false);
  EXPECT_FALSE(TnxFulltextRecordWords::Open(&plain, "Words"));
  EXPECT_FALSE(TnxFulltextRecordWords::Open(nullptr, "Words"));

  nxFindFulltextDescriptor(&n.Dict)->AddFulltextIndex("Bodies", nullptr, 1)->AddFieldTokenExtractor(2);
  auto reader = TnxFulltextRecordWords::Open(&n.Dict, "bodies");
  ASSERT_TRUE(reader);
  EXPECT_TRUE(reader->ReadsBlobFields());
  // The copy the reader works on leaves the table's own dictionary alone.
  EXPECT_EQ(nxFindFulltextDescriptor(&n.Dict)->FulltextIndexCount(), 2);
  EXPECT_EQ(nxFindFulltextDescriptor(&n.Dict)->FulltextIndex(0)->TokenIndexCount(), 1);
}
