// A main-index token index: one entry per word and record in one of the table's own indices,
// with the record's location in the key; a filtered index holds only records that pass; words
// compare without regard to case; long words are cut to the key's token size.

#include <gtest/gtest.h>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/storage/tests/FullTextKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// Fields Loc (Word32), Text, Public (Int32); indices 0 sequential, 1 ByLoc (unique), 2 Tokens
// (token keys with location, 8 units, only records whose Public is set and not 0).
void MainIndexLayout(TnxDataDictionary& aDict) {
  aDict.AddLocaleDescriptor(nullptr)->SetLocale(1029);
  TnxFieldsDescriptor& f = *aDict.FieldsDescriptor();
  f.AddField("Loc", "", nxtWord32, 0, 0, false);
  f.AddField("Text", "", nxtNullString, 120, 0, false);
  f.AddField("Public", "", nxtInt32, 0, 0, false);
  TnxMainIndicesDescriptor& ix = *aDict.IndicesDescriptor();
  dynamic_cast<TnxCompKeyDescriptor*>(ix.AddIndex("ByLoc", 0, idNone, "")->KeyDescriptor())->Add("Loc");
  TnxIndexDescriptor* tokens = ix.AddIndex("Tokens", 0, idAll, "", &TnxMainIndexTokenKeyDescriptor::ItemClass());
  auto* key = dynamic_cast<TnxMainIndexTokenKeyDescriptor*>(tokens->KeyDescriptor());
  key->SetIncludeLocation(true);
  key->SetMaxTokenSize(8);
  TnxFieldsDescriptor* fields = &f;
  key->SetFilter(std::make_unique<TnxCallbackFilterDescriptor>(nullptr, [fields](void*, const std::uint8_t* aRecord) {
    TVariant v = fields->fsdGetFieldByIndexAsVariant(aRecord, 2);
    return !v.IsNull() && v.AsInteger() != 0;
  }));
  TnxFulltextIndexDescriptor* fi = nxEnsureFulltextDescriptor(&aDict)->AddFulltextIndex("Words", nullptr, 1);
  fi->AddFieldTokenExtractor(1);
  fi->AddTokenFilter("Split", &TnxCategorySeparatorTokenFilterDescriptor::ItemClass());
  auto* ti = dynamic_cast<TnxMainIndexTokenIndexDescriptor*>(
      fi->AddTokenIndex("Main", &TnxMainIndexTokenIndexDescriptor::ItemClass()));
  ti->SetMainIndexNumber(2);
  aDict.CheckValid(false);
}

struct TEntry {
  std::string Word;  // lower-case
  std::uint32_t Location = 0;
  std::int64_t RefNr = 0;
  auto operator<=>(const TEntry&) const = default;
};

std::string Lower(const std::string& aWord) {
  TnxWideString w;
  TnxWideStringLocaleMappingTransformer(1029, LCMAP_LOWERCASE).Transform(nxWide(aWord), w);
  return nxUtf8(w);
}

struct TMainTable {
  TTempFolder Folder;
  std::unique_ptr<TTestDatabase> Db;
  std::unique_ptr<TIndexTable> T;
  std::unique_ptr<TnxBaseFulltextTableEngine> Ft;
  std::unique_ptr<TnxBaseFulltextCursorEngine> Cursor;

  TMainTable() {
    nxSetThreadTimeout(0, true);
    Db = std::make_unique<TTestDatabase>(Folder.Path);
    T = std::make_unique<TIndexTable>(*Db, "mi.nx1", 0, [](TnxDataDictionary& d) { MainIndexLayout(d); });
    T->Create();
    Ft = TnxBaseFulltextTableEngine::CreateFor(&T->Dict, T->Files(), nullptr, T->Indices.get());
    Cursor = TnxBaseFulltextCursorEngine::CreateFor(Ft.get(), nullptr);
  }
  ~TMainTable() {
    Cursor.reset();
    Ft.reset();
  }
  std::vector<std::uint8_t> Record(std::uint32_t aLoc, const std::string& aText, bool aPublic) {
    TnxFieldsDescriptor& f = *T->Dict.FieldsDescriptor();
    std::vector<std::uint8_t> r(T->RecLen);
    f.InitRecord(r.data());
    f.fsdSetFieldByIndexAsVariant(r.data(), 0, TVariant(static_cast<std::int64_t>(aLoc)));
    f.fsdSetFieldByIndexAsVariant(r.data(), 1, TVariant(aText));
    f.fsdSetFieldByIndexAsVariant(r.data(), 2, TVariant(aPublic ? 1 : 0));
    return r;
  }
  std::int64_t Insert(TnxBaseTransaction* aTrans, std::uint32_t aLoc, const std::string& aText, bool aPublic) {
    std::vector<std::uint8_t> r = Record(aLoc, aText, aPublic);
    std::int64_t ref = 0;
    T->Records->AddRecord(aTrans, ref, r.data());
    EXPECT_EQ(T->Indices->InsertKeys(aTrans, r.data(), ref, nullptr), 0u);
    EXPECT_EQ(Cursor->UpdateIndex(aTrans, nullptr, 0, r.data(), ref), 0u);
    return ref;
  }
  void Modify(TnxBaseTransaction* aTrans, std::int64_t aRef, std::uint32_t aLoc, const std::string& aText, bool aPublic) {
    std::vector<std::uint8_t> old(T->RecLen), r = Record(aLoc, aText, aPublic);
    T->Records->ReadRecord(aTrans, aRef, old.data());
    EXPECT_EQ(T->Indices->UpdateKeys(aTrans, old.data(), r.data(), aRef, aRef, nullptr), 0u);
    T->Records->UpdateRecord(aTrans, aRef, r.data(), nullptr);
    EXPECT_EQ(Cursor->UpdateIndex(aTrans, old.data(), aRef, r.data(), aRef), 0u);
  }
  void Delete(TnxBaseTransaction* aTrans, std::int64_t aRef) {
    std::vector<std::uint8_t> old(T->RecLen);
    T->Records->ReadRecord(aTrans, aRef, old.data());
    EXPECT_EQ(T->Indices->DeleteKeys(aTrans, old.data(), aRef, nullptr), 0u);
    T->Records->DeleteRecord(aTrans, aRef);
    EXPECT_EQ(Cursor->UpdateIndex(aTrans, old.data(), aRef, nullptr, 0), 0u);
  }
  std::set<TEntry> Entries(TnxBaseTransaction* aTrans) {
    std::set<TEntry> out;
    TnxBaseIndexEngine* ix = T->Indices->Index(2);
    std::unique_ptr<TnxBaseIndexPath> p = ix->CreateIndexPath();
    p->SetToBof();
    while (ix->NextKey(aTrans, p.get(), nullptr)) {
      TEntry e{Lower(ix->KeyEngine()->KeyAsVariant(p->Key, 0).AsString()),
               static_cast<std::uint32_t>(ix->KeyEngine()->KeyAsVariant(p->Key, 1).AsInt64()), p->RefNr};
      EXPECT_TRUE(out.insert(e).second) << "entry twice: " << e.Word;
    }
    return out;
  }
};

}  // namespace

TEST(FulltextMainIndex, EntriesFollowTheRecordsThatPassTheFilter) {
  TMainTable m;
  auto t = m.Db->Begin(false);
  std::int64_t a = m.Insert(t.get(), 10, "Lípa lípa LÍPA dub", true);
  std::int64_t b = m.Insert(t.get(), 11, "dub jasan", false);
  // Case is ignored: the three forms of one word are one entry; the hidden record has none.
  EXPECT_EQ(m.Entries(t.get()), (std::set<TEntry>{{"lípa", 10, a}, {"dub", 10, a}}));

  // Made public, the record gets all its words.
  m.Modify(t.get(), b, 11, "dub jasan", true);
  EXPECT_EQ(m.Entries(t.get()), (std::set<TEntry>{{"lípa", 10, a}, {"dub", 10, a}, {"dub", 11, b}, {"jasan", 11, b}}));
  // One word changed: exactly that entry moves.
  m.Modify(t.get(), a, 10, "lípa javor", true);
  EXPECT_EQ(m.Entries(t.get()),
            (std::set<TEntry>{{"lípa", 10, a}, {"javor", 10, a}, {"dub", 11, b}, {"jasan", 11, b}}));
  // A new location moves every word of the record.
  m.Modify(t.get(), a, 12, "lípa javor", true);
  EXPECT_EQ(m.Entries(t.get()),
            (std::set<TEntry>{{"lípa", 12, a}, {"javor", 12, a}, {"dub", 11, b}, {"jasan", 11, b}}));
  // Hidden again: its words go.
  m.Modify(t.get(), b, 11, "dub jasan", false);
  EXPECT_EQ(m.Entries(t.get()), (std::set<TEntry>{{"lípa", 12, a}, {"javor", 12, a}}));
  t->Commit();

  auto u = m.Db->Begin(false);
  m.Delete(u.get(), a);
  EXPECT_TRUE(m.Entries(u.get()).empty());
  u->Rollback();
  auto r = m.Db->Begin(false);
  EXPECT_EQ(m.Entries(r.get()), (std::set<TEntry>{{"lípa", 12, a}, {"javor", 12, a}}));
  r->Rollback();
}

TEST(FulltextMainIndex, LongWordsAreCutAndMissingWordsRefused) {
  TMainTable m;
  auto t = m.Db->Begin(false);
  // The key holds 8 units: both words are "zahradní" once cut.
  std::int64_t a = m.Insert(t.get(), 1, "zahradnictví zahradnice", true);
  EXPECT_EQ(m.Entries(t.get()), (std::set<TEntry>{{"zahradni", 1, a}}));
  // Removing words that are not stored is a key violation.
  std::vector<std::uint8_t> ghost = m.Record(1, "topol", true);
  TnxErrorCode c = ErrorCodeOf([&] { m.Cursor->UpdateIndex(t.get(), ghost.data(), a, nullptr, 0); });
  EXPECT_EQ(c, 9729u);
  t->Rollback();
}
