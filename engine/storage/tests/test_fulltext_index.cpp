// A table with a bit-array full-text index kept up to date on insert, modify and delete: the
// token trees and bit arrays checked against a model of the records' words after every
// transaction, rollback undoing the index changes, reopening finding them; the bit-array format;
// damaged bit arrays and missing words refused with key violations.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/storage/tests/BlobKit.h"
#include "engine/storage/tests/FullTextKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// Fields Loc (Word32, the location), Text and Title; indices 0 sequential, 1 ByLoc (unique). The
// full-text index "Words" reads Text (extractor 0) and Title (extractor 1), cuts at separators,
// lower-cases, and keeps two bit-array token indices in the Czech locale: "Tokens" over all words
// of a record with forward and reverse trees and segment indexing, and "PerField" per extractor.
void FulltextLayout(TnxDataDictionary& aDict) {
  aDict.AddLocaleDescriptor(nullptr)->SetLocale(1029);
  TnxFieldsDescriptor& f = *aDict.FieldsDescriptor();
  f.AddField("Loc", "", nxtWord32, 0, 0, false);
  f.AddField("Text", "", nxtNullString, 120, 0, false);
  f.AddField("Title", "", nxtNullString, 60, 0, false);
  dynamic_cast<TnxCompKeyDescriptor*>(aDict.IndicesDescriptor()->AddIndex("ByLoc", 0, idNone, "")->KeyDescriptor())
      ->Add("Loc");
  TnxFulltextIndexDescriptor* fi = nxEnsureFulltextDescriptor(&aDict)->AddFulltextIndex("Words", nullptr, 1);
  fi->AddFieldTokenExtractor(1);
  fi->AddFieldTokenExtractor(2);
  fi->AddTokenFilter("Split", &TnxCategorySeparatorTokenFilterDescriptor::ItemClass());
  fi->AddTokenFilter("Lower", &TnxLowercaseLocaleMappingTokenFilterDescriptor::ItemClass());
  auto* ti = dynamic_cast<TnxBitArrayTokenIndexDescriptor*>(fi->AddTokenIndex("Tokens"));
  ti->SetSegmentIndex(true);
  ti->AddIndex(0);
  ti->AddReverseIndex(0);
  auto* pf = dynamic_cast<TnxBitArrayTokenIndexDescriptor*>(fi->AddTokenIndex("PerField"));
  pf->SetPerFieldIndex(true);
  pf->SetPerLocationIndex(false);
  pf->AddIndex(0);
  aDict.CheckValid(false);
}


using TWordsByLocation = std::map<std::string, std::set<std::uint32_t>>;
using TWordsByField = std::map<std::pair<std::int16_t, std::string>, std::set<std::uint32_t>>;

struct TFtTable {
  TTempFolder Folder;
  std::unique_ptr<TTestDatabase> Db;
  std::unique_ptr<TIndexTable> T;
  std::unique_ptr<TnxBaseFulltextTableEngine> Ft;
  std::unique_ptr<TnxBaseFulltextCursorEngine> Cursor;
  // The model: location -> the record's lower-case words per extractor (Text, Title).
  std::map<std::uint32_t, std::array<std::set<std::string>, 2>> Model;
  std::map<std::uint32_t, std::int64_t> RefOf;

  TFtTable() {
    nxSetThreadTimeout(0, true);
    Db = std::make_unique<TTestDatabase>(Folder.Path);
    T = std::make_unique<TIndexTable>(*Db, "ft.nx1", 0, [](TnxDataDictionary& d) { FulltextLayout(d); });
    T->Create();
    auto t = Db->Begin(false);
    Ft = TnxBaseFulltextTableEngine::CreateFor(&T->Dict, T->Files(), t.get(), T->Indices.get());
    t->Commit();
    Cursor = TnxBaseFulltextCursorEngine::CreateFor(Ft.get(), nullptr);
  }
  ~TFtTable() { CloseEngines(); }
  void CloseEngines() {
    Cursor.reset();
    Ft.reset();
  }
  void Reopen() {
    CloseEngines();
    T->Close();
    T->Open();
    Ft = TnxBaseFulltextTableEngine::CreateFor(&T->Dict, T->Files(), nullptr, T->Indices.get());
    Cursor = TnxBaseFulltextCursorEngine::CreateFor(Ft.get(), nullptr);
  }
  TnxFulltextTableEngine& Table() { return dynamic_cast<TnxFulltextTableEngine&>(*Ft); }
  TnxBitArrayTokenIndexTableEngine& TokenIndex(std::int32_t aIndex = 0) {
    return dynamic_cast<TnxBitArrayTokenIndexTableEngine&>(*Table().FulltextIndex(0)->fiteGetTokenIndex(aIndex));
  }

  std::vector<std::uint8_t> Record(std::optional<std::uint32_t> aLoc, const std::string& aText,
                                   const std::string& aTitle = {}) {
    TnxFieldsDescriptor& f = *T->Dict.FieldsDescriptor();
    std::vector<std::uint8_t> r(T->RecLen);
    f.InitRecord(r.data());
    f.fsdSetFieldByIndexAsVariant(r.data(), 0, aLoc ? TVariant(static_cast<std::int64_t>(*aLoc)) : TVariant());
    f.fsdSetFieldByIndexAsVariant(r.data(), 1, aText.empty() ? TVariant() : TVariant(aText));
    f.fsdSetFieldByIndexAsVariant(r.data(), 2, aTitle.empty() ? TVariant() : TVariant(aTitle));
    return r;
  }
  std::vector<std::uint8_t> Read(TnxBaseTransaction* aTrans, std::int64_t aRef) {
    std::vector<std::uint8_t> r(T->RecLen);
    T->Records->ReadRecord(aTrans, aRef, r.data());
    return r;
  }

  // As the server's cursor: the record and its keys, then the full-text index.
  std::int64_t InsertRecord(TnxBaseTransaction* aTrans, const std::vector<std::uint8_t>& aRecord) {
    std::int64_t ref = 0;
    T->Records->AddRecord(aTrans, ref, aRecord.data());
    EXPECT_EQ(T->Indices->InsertKeys(aTrans, aRecord.data(), ref, nullptr), 0u);
    EXPECT_EQ(Cursor->UpdateIndex(aTrans, nullptr, 0, aRecord.data(), ref), 0u);
    return ref;
  }
  void ModifyRecord(TnxBaseTransaction* aTrans, std::int64_t aRef, const std::vector<std::uint8_t>& aRecord) {
    std::vector<std::uint8_t> old = Read(aTrans, aRef);
    EXPECT_EQ(T->Indices->UpdateKeys(aTrans, old.data(), aRecord.data(), aRef, aRef, nullptr), 0u);
    T->Records->UpdateRecord(aTrans, aRef, aRecord.data(), nullptr);
    EXPECT_EQ(Cursor->UpdateIndex(aTrans, old.data(), aRef, aRecord.data(), aRef), 0u);
  }
  void Insert(TnxBaseTransaction* aTrans, std::uint32_t aLoc, const std::string& aText, const std::string& aTitle = {}) {
    RefOf[aLoc] = InsertRecord(aTrans, Record(aLoc, aText, aTitle));
  }
  void Modify(TnxBaseTransaction* aTrans, std::uint32_t aLoc, const std::string& aText, const std::string& aTitle = {}) {
    ModifyRecord(aTrans, RefOf.at(aLoc), Record(aLoc, aText, aTitle));
  }
  void Delete(TnxBaseTransaction* aTrans, std::uint32_t aLoc) {
    std::int64_t ref = RefOf.at(aLoc);
    std::vector<std::uint8_t> old = Read(aTrans, ref);
    EXPECT_EQ(T->Indices->DeleteKeys(aTrans, old.data(), ref, nullptr), 0u);
    T->Records->DeleteRecord(aTrans, ref);
    EXPECT_EQ(Cursor->UpdateIndex(aTrans, old.data(), ref, nullptr, 0), 0u);
    RefOf.erase(aLoc);
  }

  // Word -> locations as the "Tokens" index says, through the forward tree; the reverse tree and
  // the segment arrays must agree with it.
  TWordsByLocation Search(TnxBaseTransaction* aTrans) {
    TnxBaseBlobEngine& blobs = *Table().BlobEngine();
    std::map<std::string, std::set<std::uint32_t>> words, segments;
    std::map<std::pair<std::uint16_t, std::string>, std::int64_t> blobOf;
    for (const TTokenEntry& e : TokenEntries(TokenIndex().IndexEngine(), aTrans)) {
      std::set<std::uint32_t> bits = BitsOf(blobs, aTrans, e.BlobNr);
      EXPECT_FALSE(bits.empty()) << e.Word;
      if (e.Segment == nxSegmentIndexSegment) {
        segments[e.Word] = bits;
        continue;
      }
      blobOf[{e.Segment, e.Word}] = e.BlobNr;
      for (std::uint32_t b : bits) words[e.Word].insert((static_cast<std::uint32_t>(e.Segment) << 19) | b);
    }
    std::size_t reverse = 0;
    for (const TTokenEntry& e : TokenEntries(TokenIndex().ReverseIndexEngine(), aTrans)) {
      if (e.Segment == nxSegmentIndexSegment) continue;
      ++reverse;
      TnxWideString rw = nxWide(e.Word);
      std::reverse(rw.begin(), rw.end());
      auto it = blobOf.find({e.Segment, nxUtf8(rw)});
      EXPECT_TRUE(it != blobOf.end() && it->second == e.BlobNr) << "reverse entry " << nxUtf8(rw);
    }
    EXPECT_EQ(reverse, blobOf.size());
    for (const auto& [w, locs] : words) {
      std::set<std::uint32_t> segs;
      for (std::uint32_t l : locs) segs.insert(l >> 19);
      EXPECT_EQ(segments[w], segs) << "segments of " << w;
    }
    EXPECT_EQ(segments.size(), words.size());
    return words;
  }
  // (extractor, word) -> locations as the "PerField" index says.
  TWordsByField SearchPerField(TnxBaseTransaction* aTrans) {
    TWordsByField out;
    for (const TTokenEntry& e : TokenEntries(TokenIndex(1).IndexEngine(), aTrans))
      for (std::uint32_t b : BitsOf(*Table().BlobEngine(), aTrans, e.BlobNr))
        out[{e.Field, e.Word}].insert((static_cast<std::uint32_t>(e.Segment) << 19) | b);
    return out;
  }
  TWordsByLocation Expected() const {
    TWordsByLocation out;
    for (const auto& [loc, ws] : Model)
      for (const auto& field : ws)
        for (const std::string& w : field) out[w].insert(loc);
    return out;
  }
  TWordsByField ExpectedPerField() const {
    TWordsByField out;
    for (const auto& [loc, ws] : Model)
      for (std::int16_t f = 0; f < 2; ++f)
        for (const std::string& w : ws[static_cast<std::size_t>(f)]) out[{f, w}].insert(loc);
    return out;
  }
  // Every BLOB the token trees point at.
  std::vector<std::int64_t> LiveBlobs(TnxBaseTransaction* aTrans) {
    std::vector<std::int64_t> out;
    for (std::int32_t i = 0; i < 2; ++i)
      for (const TTokenEntry& e : TokenEntries(TokenIndex(i).IndexEngine(), aTrans)) out.push_back(e.BlobNr);
    return out;
  }
  // The file checked block by block: records, both indices engines and the bit arrays account
  // for every block, and no BLOB segment is left that no token points at.
  TStructureReport CheckStructure() {
    auto r = Db->Begin(false);
    std::vector<std::int64_t> blobs = LiveBlobs(r.get());
    r->Rollback();
    std::vector<std::uint16_t> mainLengths = NodeKeyLengths(*T), ftLengths;
    TnxBaseIndicesEngine* ix = Table().IndicesEngine();
    for (std::int32_t i = 0; i < ix->IndexCount(); ++i)
      ftLengths.push_back(dynamic_cast<TnxStaticKeyBstarTreeIndexEngine&>(*ix->Index(i)).NodeKeyLength());
    CloseEngines();
    T->Close();
    TStructureOwners mainOwners = IndexOwners(mainLengths), ftOwners = IndexOwners(ftLengths, "Fulltext$Indices", "-"),
                     blobOwners = SegmentedBlobOwners(blobs, "Fulltext$Blob");
    TStructureReport rep = CheckTableStructure(T->Path(), {}, [&](const TStructureWalk& w) {
      mainOwners(w);
      ftOwners(w);
      blobOwners(w);
    });
    T->Open();
    Ft = TnxBaseFulltextTableEngine::CreateFor(&T->Dict, T->Files(), nullptr, T->Indices.get());
    Cursor = TnxBaseFulltextCursorEngine::CreateFor(Ft.get(), nullptr);
    return rep;
  }
};

// Czech words with an upper-case form each; a record's text mixes forms and separators.
const std::pair<const char*, const char*> kVocabulary[] = {
    {"lípa", "LÍPA"},   {"dub", "Dub"},       {"chata", "CHATA"}, {"hrad", "Hrad"},     {"ihned", "IHNED"},
    {"čáp", "ČÁP"},     {"žížala", "Žížala"}, {"řeka", "ŘEKA"},   {"ďábel", "Ďábel"},   {"šťovík", "ŠŤOVÍK"},
    {"úl", "ÚL"},       {"kůň", "KŮŇ"},       {"strom", "Strom"}, {"chrám", "CHRÁM"}};

}  // namespace

TEST(FulltextIndex, RandomChangesKeepTheIndexEqualToTheModel) {
  TFtTable f;
  std::mt19937 rng(20261213);
  const char* seps[] = {" ", ", ", "; ", " (", ") ", "\t"};
  auto makeText = [&](std::set<std::string>& aWords) {
    std::string text;
    int n = static_cast<int>(rng() % 5);
    for (int i = 0; i < n; ++i) {
      const auto& v = kVocabulary[rng() % std::size(kVocabulary)];
      text += (rng() % 2 ? v.first : v.second);
      text += seps[rng() % std::size(seps)];
      aWords.insert(v.first);
    }
    return text;
  };
  // Locations in two segments, so that segment indexing has more than one bit to keep.
  std::vector<std::uint32_t> locations;
  for (std::uint32_t i = 1; i <= 20; ++i) locations.push_back(i % 3 == 0 ? (1u << 19) + i : i);
  auto check = [&](TnxBaseTransaction* aTrans, const std::string& aWhen) {
    EXPECT_EQ(f.Search(aTrans), f.Expected()) << aWhen;
    EXPECT_EQ(f.SearchPerField(aTrans), f.ExpectedPerField()) << aWhen;
  };
  for (int round = 0; round < 25; ++round) {
    auto t = f.Db->Begin(false);
    auto model = f.Model;
    auto refs = f.RefOf;
    for (int op = 0; op < 8; ++op) {
      std::uint32_t loc = locations[rng() % locations.size()];
      std::array<std::set<std::string>, 2> words;
      if (!f.Model.count(loc)) {
        std::string text = makeText(words[0]), title = makeText(words[1]);
        f.Insert(t.get(), loc, text, title);
        f.Model[loc] = words;
      } else if (rng() % 3 == 0) {
        f.Delete(t.get(), loc);
        f.Model.erase(loc);
      } else {
        std::string text = makeText(words[0]), title = makeText(words[1]);
        f.Modify(t.get(), loc, text, title);
        f.Model[loc] = words;
      }
      if (::testing::Test::HasFailure()) return;
    }
    if (round % 4 == 3) {
      t->Rollback();
      f.Table().BlobEngine()->Rollback(t.get());
      f.Model = model;
      f.RefOf = refs;
    } else {
      check(t.get(), Format("in round %d", round));
      t->Commit();
    }
    auto r = f.Db->Begin(false);
    check(r.get(), Format("after round %d", round));
    r->Rollback();
    if (::testing::Test::HasFailure()) return;
  }
  TStructureReport rep = f.CheckStructure();
  EXPECT_TRUE(rep.Ok()) << rep.Text();
  f.Reopen();
  auto r = f.Db->Begin(false);
  check(r.get(), "after reopening");
  r->Rollback();
}

TEST(FulltextIndex, RecordsWithoutLocationTakeNoPart) {
  TFtTable f;
  auto t = f.Db->Begin(false);
  f.Insert(t.get(), 2, "javor");
  std::int64_t ref = f.InsertRecord(t.get(), f.Record(std::nullopt, "dub javor"));
  EXPECT_EQ(f.Search(t.get()), (TWordsByLocation{{"javor", {2}}}));
  // Given a location, all its words arrive; losing it again takes them all away.
  f.ModifyRecord(t.get(), ref, f.Record(5, "dub javor"));
  EXPECT_EQ(f.Search(t.get()), (TWordsByLocation{{"dub", {5}}, {"javor", {2, 5}}}));
  f.ModifyRecord(t.get(), ref, f.Record(std::nullopt, "dub javor"));
  EXPECT_EQ(f.Search(t.get()), (TWordsByLocation{{"javor", {2}}}));
  t->Commit();
}

TEST(FulltextIndex, ModifyChangesOnlyTheChangedWordAndKeysFollowCzechOrder) {
  TFtTable f;
  auto t = f.Db->Begin(false);
  f.Insert(t.get(), 7, "Hrad chata ihned hrad HRAD");
  f.Insert(t.get(), 8, "chata");
  std::map<std::string, std::int64_t> before;
  for (const TTokenEntry& e : TokenEntries(f.TokenIndex().IndexEngine(), t.get()))
    if (e.Segment == 0) before[e.Word] = e.BlobNr;
  // Czech order: "ch" comes after "h" and before "i".
  std::vector<std::string> order;
  for (const TTokenEntry& e : TokenEntries(f.TokenIndex().IndexEngine(), t.get()))
    if (e.Segment == 0) order.push_back(e.Word);
  EXPECT_EQ(order, (std::vector<std::string>{"hrad", "chata", "ihned"}));

  f.Modify(t.get(), 7, "hrad chata lípa");
  std::map<std::string, std::int64_t> after;
  for (const TTokenEntry& e : TokenEntries(f.TokenIndex().IndexEngine(), t.get()))
    if (e.Segment == 0) after[e.Word] = e.BlobNr;
  EXPECT_EQ(after.count("ihned"), 0u);
  ASSERT_EQ(after.count("lípa"), 1u);
  // Unchanged words keep their arrays.
  EXPECT_EQ(after["hrad"], before["hrad"]);
  EXPECT_EQ(after["chata"], before["chata"]);
  EXPECT_EQ(BitsOf(*f.Table().BlobEngine(), t.get(), after["chata"]), (std::set<std::uint32_t>{7, 8}));
  t->Commit();
}

TEST(FulltextIndex, BitArrayFormat) {
  TFtTable f;
  auto& h = dynamic_cast<TnxSimpleBitArrayStorageHandlerTableEngine&>(*f.TokenIndex().StorageHandler());
  TnxBaseBlobEngine& blobs = *f.Table().BlobEngine();
  auto t = f.Db->Begin(false);
  auto bytes = [&](std::int64_t aBlob) {
    std::uint32_t len = 0;
    EXPECT_EQ(blobs.GetBlobLength(t.get(), aBlob, nullptr, len), 0u);
    TnxMemoryStream s;
    blobs.Read(t.get(), aBlob, 0, len, nullptr, s);
    return std::vector<std::uint8_t>(s.Memory(), s.Memory() + s.Size());
  };
  std::int64_t b0 = h.CreateNew(t.get(), 0), b8 = h.CreateNew(t.get(), 8);
  EXPECT_EQ(bytes(b0), (std::vector<std::uint8_t>{1, 0, 0, 0, 1}));
  EXPECT_EQ(bytes(b8), (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 1}));
  // A far bit grows the bitmap with zero bytes.
  h.SetBit(t.get(), 100, b0);
  std::vector<std::uint8_t> grown = bytes(b0);
  ASSERT_EQ(grown.size(), 4u + 100 / 8 + 1);
  EXPECT_EQ(grown[0], 2);
  EXPECT_EQ(grown[4 + 100 / 8], 1 << (100 % 8));
  // Setting a set bit, clearing a clear one or one beyond the bitmap: key violations.
  struct TCase {
    const char* Why;
    std::function<void()> Act;
  };
  const TCase bad[] = {
      {"set twice", [&] { h.SetBit(t.get(), 100, b0); }},
      {"clear a clear bit", [&] { h.ClearBit(t.get(), 3, b0); }},
      {"clear beyond", [&] { h.ClearBit(t.get(), 5000, b0); }},
      {"beyond a segment", [&] { h.SetBit(t.get(), 0x80000, b0); }},
  };
  for (const TCase& c : bad) EXPECT_EQ(ErrorCodeOf(c.Act), 9729u) << c.Why;
  EXPECT_FALSE(h.ClearBit(t.get(), 0, b0));
  EXPECT_EQ(bytes(b0).size(), grown.size());
  EXPECT_TRUE(h.ClearBit(t.get(), 100, b0));
  TnxErrorCode gone = ErrorCodeOf([&] {
    std::uint32_t len = 0;
    if (TnxErrorCode c = blobs.GetBlobLength(t.get(), b0, nullptr, len)) throw EnxBaseException(c);
  });
  EXPECT_NE(gone, 0u) << "the empty array is deleted";
  t->Commit();
}

TEST(FulltextIndex, DamagedArraysAndMissingWordsAreKeyViolations) {
  struct TCase {
    const char* Why;
    // Damages the stored index of the word "dub" of location 3.
    std::function<void(TFtTable&, TnxBaseTransaction*, std::int64_t)> Damage;
  };
  const TCase cases[] = {
      {"bit cleared behind the index's back",
       [](TFtTable& f, TnxBaseTransaction* t, std::int64_t blob) {
         std::uint8_t zero = 0;
         f.Table().BlobEngine()->Write(t, blob, 4, 1, &zero);
       }},
      {"array cut short",
       [](TFtTable& f, TnxBaseTransaction* t, std::int64_t blob) { f.Table().BlobEngine()->Truncate(t, blob, 2); }},
      {"array deleted", [](TFtTable& f, TnxBaseTransaction* t,
                           std::int64_t blob) { f.Table().BlobEngine()->DeleteBlob(t, blob); }},
      {"word missing from the tree",
       [](TFtTable& f, TnxBaseTransaction* t, std::int64_t blob) {
         TnxBaseIndexEngine* ix = f.TokenIndex().IndexEngine();
         std::unique_ptr<TnxBaseIndexPath> p = ix->CreateIndexPath();
         p->SetToBof();
         while (ix->NextKey(t, p.get(), nullptr))
           if (p->RefNr == blob) {
             std::vector<std::uint8_t> key(p->Key, p->Key + ix->KeyEngine()->KeyLength());
             ASSERT_TRUE(ix->DeleteKey(t, key.data(), p.get(), blob));
             return;
           }
         FAIL() << "no entry";
       }},
  };
  for (const TCase& c : cases) {
    TFtTable f;
    auto t = f.Db->Begin(false);
    f.Insert(t.get(), 3, "dub lípa");
    f.Insert(t.get(), 4, "lípa");
    std::int64_t blob = 0;
    for (const TTokenEntry& e : TokenEntries(f.TokenIndex().IndexEngine(), t.get()))
      if (e.Segment == 0 && e.Word == "dub") blob = e.BlobNr;
    ASSERT_NE(blob, 0);
    c.Damage(f, t.get(), blob);
    std::vector<std::uint8_t> old = f.Read(t.get(), f.RefOf[3]);
    TnxErrorCode code = ErrorCodeOf([&] { f.Cursor->UpdateIndex(t.get(), old.data(), f.RefOf[3], nullptr, 0); });
    EXPECT_EQ(code, 9729u) << c.Why;
    t->Rollback();
    f.Table().BlobEngine()->Rollback(t.get());
  }
}
