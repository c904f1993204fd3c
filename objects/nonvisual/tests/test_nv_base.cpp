// The envelope every non-visual object shares (row, stream, XML element, information text) and
// the identity lock of used numbers, the kind the graphic-file table allocates numbers with.

#include <gtest/gtest.h>

#include "objects/I_ObjServices.h"
#include "objects/R_ObjFactory.h"
#include "rtl/DateTime.h"
#include "objects/nonvisual/T_ObjHatchDef.h"
#include "objects/nonvisual/T_ObjIdtLock.h"
#include "objects/nonvisual/T_ObjLineDef.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "objects/nonvisual/tests/NVTestKit.h"

using namespace korvi;
using namespace korvi::nvtest;

namespace {

Ref<TObjIdtLock> ThreeEntryLock() {
  Ref<TObjIdtLock> l(new TObjIdtLock());
  l->SetLastUsedNumber(2, 7, 0, 15);
  l->SetLastUsedNumber(1, 7, -3, 4);
  l->SetLastUsedNumber(3, 65535, 100000, 2000000000);
  return l;
}

std::vector<std::uint8_t> ThreeEntryPayload() {
  // data version, count, then kind, level, specif, number of each entry, packed.
  return {0x00, 0x03, 0x00, 0x00, 0x00,
          0x02, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00,
          0x01, 0x07, 0x00, 0xFD, 0xFF, 0xFF, 0xFF, 0x04, 0x00, 0x00, 0x00,
          0x03, 0xFF, 0xFF, 0xA0, 0x86, 0x01, 0x00, 0x00, 0x94, 0x35, 0x77};
}

}  // namespace

TEST(NVObjectRow, EmptyPayloadStoresOnlyTheEndMarkAndReadsBackEmpty) {
  Ref<TObjIdtLock> l(new TObjIdtLock());
  EXPECT_EQ(l->Idt().Kind, 129);
  TGrfFileRec rec;
  ASSERT_TRUE(l->SaveToData(rec));
  EXPECT_EQ(DataBytes(rec), std::vector<std::uint8_t>{254});
  Ref<TObjIdtLock> back = LoadRowOk<TObjIdtLock>(rec);
  EXPECT_TRUE(back->FetchUsedGrfIdts().empty());
}

// A definition of no extent, name or objects stores no payload; it must read back as such, not
// with the extents a new definition starts with (a copy and paste made a 5 x 5 symbol of it).
TEST(NVObjectRow, ADefinitionStoredWithoutPayloadReadsBackWithoutExtents) {
  Ref<tObjPointDef> point(new tObjPointDef());
  point->SetLeft(0);
  point->SetRight(0);
  point->SetTop(0);
  point->SetBottom(0);
  Ref<TObjLineDef> line(new TObjLineDef());
  line->SetWidth(0);
  line->SetLength(0);
  Ref<TObjHatchDef> hatch(new TObjHatchDef());
  hatch->SetWidth(0);
  hatch->SetHeight(0);
  ASSERT_FALSE(point->ExistNVData());
  ASSERT_FALSE(line->ExistNVData());
  ASSERT_FALSE(hatch->ExistNVData());
  for (const Ref<tObjPointDef>& back : {ThroughRow(point), ThroughStream(point)}) {
    EXPECT_EQ(back->GetLeft(), 0.0f);
    EXPECT_EQ(back->GetRight(), 0.0f);
    EXPECT_EQ(back->GetTop(), 0.0f);
    EXPECT_EQ(back->GetBottom(), 0.0f);
    EXPECT_EQ(SavedData(Ref<IMapObject>(back)), SavedData(Ref<IMapObject>(point)));
  }
  for (const Ref<TObjLineDef>& back : {ThroughRow(line), ThroughStream(line)}) {
    EXPECT_EQ(back->GetWidth(), 0.0f);
    EXPECT_EQ(back->GetLength(), 0.0f);
    EXPECT_EQ(SavedData(Ref<IMapObject>(back)), SavedData(Ref<IMapObject>(line)));
  }
  for (const Ref<TObjHatchDef>& back : {ThroughRow(hatch), ThroughStream(hatch)}) {
    EXPECT_EQ(back->GetWidth(), 0.0f);
    EXPECT_EQ(back->GetHeight(), 0.0f);
    EXPECT_EQ(SavedData(Ref<IMapObject>(back)), SavedData(Ref<IMapObject>(hatch)));
  }
  // Read into a definition that had a payload: what it had goes.
  Ref<tObjPointDef> held(new tObjPointDef());
  held->PutName("Strom");
  TGrfFileRec rec;
  ASSERT_TRUE(point->SaveToData(rec));
  std::string log;
  ASSERT_TRUE(held->LoadFromData(rec, log)) << log;
  EXPECT_EQ(held->FetchName(), "");
  EXPECT_EQ(held->GetLeft(), 0.0f);
}

TEST(NVObjectRow, RowHeaderCarriesTheCurrentVersionAndNoExtent) {
  Ref<TObjIdtLock> l = ThreeEntryLock();
  l->SetNumber(0);
  l->SetVersion(Ver(0, 7));
  THistoryRec h;
  h.CreationTime = 45000.5;
  h.CreationUser = 3;
  h.UpdateTime = 45001.25;
  h.UpdateUser = 9;
  l->SetHistory(h);
  TGrfFileRec rec;
  rec.ExpireTime = 17;
  rec.Store1 = 5;
  ASSERT_TRUE(l->SaveToData(rec));
  EXPECT_EQ(rec.Version, Ver(1, 4));
  EXPECT_EQ(rec.ExpireTime, 0);
  EXPECT_EQ(rec.Store1, 0);
  EXPECT_EQ(rec.Store2, 0);
  EXPECT_EQ(rec.Rect.P1.Y, 0u);
  EXPECT_EQ(rec.Rect.P2.X, 0u);
  EXPECT_EQ(rec.History.UpdateUser, 9u);
  EXPECT_EQ(rec.Idt.Kind, 129);
}

TEST(NVObjectRow, IdentityLockPayloadIsTheGoldenVector) {
  Ref<TObjIdtLock> l = ThreeEntryLock();
  const std::vector<std::uint8_t> payload = SavedPayload(Ref<IMapObject>(l));
  EXPECT_EQ(payload.size(), 1u + 4u + 33u);
  EXPECT_EQ(payload, ThreeEntryPayload());
  // Read back from the hand-written bytes: the same entries in the same order, also from a row
  // of the format version 0.0, whose lock payload still begins with its data version.
  for (TVersion v : {Ver(1, 4), Ver(0, 0), Ver(0, 7)}) {
    Ref<TObjIdtLock> back = LoadRowOk<TObjIdtLock>(PayloadRow(129, v, ThreeEntryPayload()));
    const TGrfIdts idts = back->FetchUsedGrfIdts();
    ASSERT_EQ(idts.size(), 3u);
    EXPECT_EQ(idts[0].Number, 15);
    EXPECT_EQ(idts[1].Specif, -3);
    EXPECT_EQ(idts[2].Level, 65535);
    EXPECT_EQ(idts[2].Number, 2000000000);
    EXPECT_EQ(back->Version(), v);
  }
}

TEST(NVObjectRow, RefusalsNameTheirReason) {
  struct TCase {
    const char* Name;
    TGrfFileRec Rec;
    std::string Text;
  };
  TGrfFileRec noData = PayloadRow(129, Ver(1, 4), {});
  noData.Data = nullptr;
  const std::vector<TCase> cases = {
      {"other kind", PayloadRow(128, Ver(1, 4), ThreeEntryPayload()), "druh záznamu neodpová načítanému objektu"},
      {"major 2", PayloadRow(129, Ver(2, 0), ThreeEntryPayload()), "neznámá verze objektu (2.0)"},
      {"no data", noData, "dynamická část záznamu nenalezena"},
      {"only the payload tag", Row(129, Ver(1, 4), {246}), "chyba čtení: koncová značka nenalezena"},
      {"no end mark", Row(129, Ver(1, 4), {}), "chyba čtení: koncová značka nenalezena"},
      {"unknown tag", Row(129, Ver(1, 4), {240, 254}), "chyba čtení: neznámý druh ToC"},
      {"unknown data version", PayloadRow(129, Ver(1, 4), {1, 0, 0, 0, 0}), "chyba čtení: neznámá verze dat (1)"},
  };
  for (const TCase& c : cases) {
    bool ok = true;
    std::string log;
    LoadRow<TObjIdtLock>(c.Rec, ok, log);
    EXPECT_FALSE(ok) << c.Name;
    EXPECT_EQ(log, c.Text) << c.Name;
  }
}

TEST(NVObjectRow, CountBeyondTheDataFailsAndLeavesTheEntriesAsTheyWere) {
  Ref<TObjIdtLock> l = ThreeEntryLock();
  std::vector<std::uint8_t> p = ThreeEntryPayload();
  p[1] = 4;  // four entries announced, three present
  std::string log;
  EXPECT_FALSE(l->LoadFromData(PayloadRow(129, Ver(1, 4), p), log));
  EXPECT_NE(log.find("chyba čtení: "), std::string::npos);
  EXPECT_EQ(l->FetchUsedGrfIdts().size(), 3u);
  p[1] = 0xFF;
  p[4] = 0x7F;  // a count of two milliards is refused before anything is allocated
  EXPECT_FALSE(l->LoadFromData(PayloadRow(129, Ver(1, 4), p), log));
}

TEST(NVObjectStream, GoldenStreamFormAndVersionChecks) {
  Ref<TObjIdtLock> l(new TObjIdtLock());
  l->SetLastUsedNumber(2, 1, 0, 5);
  l->SetNumber(0);
  std::vector<std::uint8_t> bytes;
  TGrfWriter w(bytes);
  ASSERT_TRUE(l->SaveToStreamData(w));
  TB expected;
  expected.idt(129, 0, 0, 0).f64(0).u32(0).f64(0).u32(0).u8(4).u8(1);  // identity, history, version 1.4
  expected.u8(246).u8(0).i32(1).idt(2, 1, 0, 5).u8(254);
  EXPECT_EQ(bytes, expected.V);

  struct TCase {
    int Major, Minor;
    bool Ok;
    std::string Text;
  };
  const std::vector<TCase> cases = {
      {0, 7, false, "příliš stará verze objektu (0.7)"},
      {1, 5, false, "neznámá verze objektu (1.5)"},
      {2, 0, false, "neznámá verze objektu (2.0)"},
      {1, 0, true, ""},
      {1, 4, true, ""},
  };
  for (const TCase& c : cases) {
    std::vector<std::uint8_t> b = expected.V;
    b[35] = static_cast<std::uint8_t>(c.Minor);
    b[36] = static_cast<std::uint8_t>(c.Major);
    b[7] = 42;  // Number
    Ref<TObjIdtLock> back(new TObjIdtLock());
    TGrfReader r(b.data(), b.size());
    std::string log;
    EXPECT_EQ(back->LoadFromStreamData(r, log), c.Ok) << c.Major << "." << c.Minor;
    EXPECT_EQ(log, c.Text);
    // What was read of the head stays, even when the load fails.
    EXPECT_EQ(back->Number(), 42);
    EXPECT_EQ(back->Version(), Ver(c.Major, c.Minor));
    if (c.Ok) {
      EXPECT_EQ(back->GetLastUsedNumber(2, 1, 0), 5);
    }
  }
  std::vector<std::uint8_t> other = expected.V;
  other[0] = 128;
  TGrfReader r(other.data(), other.size());
  std::string log;
  EXPECT_FALSE(Ref<TObjIdtLock>(new TObjIdtLock())->LoadFromStreamData(r, log));
  EXPECT_EQ(log, "druh záznamu neodpová načítanému objektu");
  std::vector<std::uint8_t> broken = expected.V;
  broken.pop_back();
  TGrfReader rb(broken.data(), broken.size());
  EXPECT_FALSE(Ref<TObjIdtLock>(new TObjIdtLock())->LoadFromStreamData(rb, log));
  EXPECT_EQ(log, "Chyba čtení objektu: koncová značka nenalezena");
}

TEST(NVObjectStream, RoundTripThroughAStreamAndTheObjectList) {
  Ref<TObjIdtLock> l = ThreeEntryLock();
  EXPECT_EQ(ThroughStream(l)->FetchUsedGrfIdts().size(), 3u);
  // In a list the factory creates the lock by its kind.
  Ref<TMapObjects> list(new TMapObjects());
  list->Add(Ref<IMapObject>(l));
  Ref<IStreamAdapter> s = NewMemoryIStream();
  ASSERT_TRUE(list->SaveToStream(Ref<IStream>(s)));
  s->SetPosition(0);
  Ref<TMapObjects> back(new TMapObjects());
  std::string log;
  ASSERT_TRUE(back->LoadFromStream(Ref<IStream>(s), log)) << log;
  ASSERT_EQ(back->Count(), 1);
  Ref<IObjIdtLock> lock = QueryInterface<IObjIdtLock>(back->GetObject(0));
  ASSERT_TRUE(lock);
  EXPECT_EQ(lock->GetLastUsedNumber(3, 65535, 100000), 2000000000);

  // A list of short non-visual objects (an empty lock is its head and the end mark, 38 bytes, less
  // than a graphic object's head) reads back whole.
  Ref<TMapObjects> shorts(new TMapObjects());
  for (int i = 0; i < 3; ++i) shorts->Add(Ref<IMapObject>(new TObjIdtLock()));
  std::vector<std::uint8_t> bytes;
  TGrfWriter w(bytes);
  ASSERT_TRUE(shorts->SaveToStreamData(w));
  ASSERT_EQ(bytes.size(), 4u + 3 * 38);
  Ref<TMapObjects> shortsBack(new TMapObjects());
  TGrfReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(shortsBack->LoadFromStreamData(r, log)) << log;
  EXPECT_EQ(shortsBack->Count(), 3);
}

TEST(NVObjectXml, ElementCarriesTheHeadButNeitherLevelNorPassword) {
  Ref<TObjIdtLock> l = ThreeEntryLock();
  l->SetIdt(TGrfIdt{129, 3, 4, 77});
  l->SetLayerType(ltGrf);
  l->SetSharingName("sdílený");
  l->SetTable(TJivFullName{"DB", "Zelen", "tajne-heslo"});
  THistoryRec h;
  h.CreationTime = EncodeDateTime(2024, 3, 5, 10, 20, 30, 0);
  h.CreationUser = 12;
  h.UpdateTime = EncodeDateTime(2025, 1, 2, 3, 4, 5, 0);
  h.UpdateUser = 13;
  l->SetHistory(h);
  Ref<IXmlNode> node = l->SaveToXML();
  ASSERT_TRUE(node);
  EXPECT_EQ(node->Name(), "nv-object");
  EXPECT_EQ(VarToStr(node->GetAttributes("implementing-class")), "TObjIdtLock");
  EXPECT_EQ(VarToStr(node->GetAttributes("layer-type")), "GRF");
  EXPECT_EQ(VarToStr(node->GetAttributes("caption")), "Použité identifikátory");
  EXPECT_EQ(VarToStr(node->GetAttributes("xml-version")), "1.4");
  EXPECT_EQ(node->ReadStr("version", 0, ""), "1.4");
  EXPECT_EQ(node->Find("kind", 0)->Description(), "Použité identifikátory");
  EXPECT_EQ(node->ReadInteger("number", 0, 0), 77);
  EXPECT_FALSE(node->Find("level", 0));
  EXPECT_EQ(XmlText(Ref<IMapObject>(l)).find("tajne-heslo"), std::string::npos);
  // The lock has no XML payload: the element ends with the history.
  EXPECT_EQ(node->ChildCount(), 4);

  Ref<TObjIdtLock> back = ThroughXml(l);
  EXPECT_EQ(back->Number(), 77);
  EXPECT_EQ(back->Level(), 0);
  EXPECT_EQ(back->LayerType(), ltGrf);
  EXPECT_EQ(back->SharingName(), "sdílený");
  EXPECT_EQ(back->Table().TableName, "Zelen");
  EXPECT_EQ(back->Table().Password, "");
  EXPECT_EQ(back->History().CreationUser, 12u);
  EXPECT_NEAR(back->History().UpdateTime, h.UpdateTime, 1.0 / 86400);
  EXPECT_TRUE(back->FetchUsedGrfIdts().empty());
}

TEST(NVObjectXml, OtherElementsAndOtherMajorVersionsAreRefused) {
  struct TCase {
    const char* Xml;
    bool Ok;
    TLayerType Layer;
    const char* Logged;
  };
  const std::vector<TCase> cases = {
      {"<nv-object layer-type=\"grf\"><version>1.4</version><number>5</number></nv-object>", true, ltGrf, nullptr},
      {"<nv-object layer-type=\"qqq\"><version>1.0</version><number>5</number></nv-object>", true, ltNone, nullptr},
      {"<nv-object layer-type=\"GRF\"><version>2.0</version><number>5</number></nv-object>", false, ltGrf,
       "neznámá verze XML popisu (2.0)"},
      {"<nv-object layer-type=\"GRF\"><number>5</number></nv-object>", false, ltGrf, "neznámá verze XML popisu (0.0)"},
      {"<grf-object layer-type=\"GRF\"><version>1.4</version><number>5</number></grf-object>", false, ltNone,
       "uncorrect node name"},
      {"<nv-object><version>1.4</version><kind>128</kind></nv-object>", false, ltNone, "druh 128 neodpovídá"},
  };
  for (const TCase& c : cases) {
    Ref<TObjIdtLock> l = ThreeEntryLock();
    l->SetNumber(9);
    testlog::TLogMark mark;
    Ref<IXmlDocument> doc = TXmlDocument::CreateFromXml(std::string("<?xml version=\"1.0\"?>\r\n") + c.Xml);
    EXPECT_EQ(l->LoadFromXML(doc->DocumentElement()), c.Ok) << c.Xml;
    EXPECT_EQ(l->LayerType(), c.Layer) << c.Xml;
    EXPECT_TRUE(l->FetchUsedGrfIdts().empty()) << c.Xml;  // cleared first in every case
    EXPECT_EQ(l->Number(), c.Ok ? 5 : 0) << c.Xml;
    if (c.Logged) {
      EXPECT_NE(mark.Text().find(c.Logged), std::string::npos) << mark.Text();
      EXPECT_NE(mark.Text().find("TObjIdtLock: Error in LoadFromXML"), std::string::npos);
    } else {
      EXPECT_EQ(mark.Lines(), 0) << mark.Text();
    }
  }
}

TEST(NVObjectInfo, HeadLinesAndPayloadLines) {
  Ref<TObjIdtLock> l(new TObjIdtLock());
  l->SetNumber(3);
  l->SetLastUsedNumber(2, 1, 0, 5);
  THistoryRec h;
  h.CreationUser = 4;
  h.UpdateUser = 6;
  l->SetHistory(h);
  TStringList lines;
  l->Info(lines, true);
  ASSERT_GE(lines.Count(), 11);
  EXPECT_EQ(lines[0], "Druh: Použité identifikátory");
  EXPECT_EQ(lines[1], "Číslo: 3");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[4], "Vytvořeno uživatelem č.: 4");  // no user administration: the number
  EXPECT_EQ(lines[6], "Aktualizováno uživatelem č.: 6");
  // 246, version, count, one entry of 11 bytes, 254
  EXPECT_EQ(lines[7], "Velikost proměnné části: 18 B");
  EXPECT_EQ(lines[8], "");
  EXPECT_EQ(lines[9], "Poslední použité identifikátory:");
  EXPECT_EQ(lines[10].substr(0, 2), "  ");
  TStringList bare;
  Ref<TObjIdtLock>(new TObjIdtLock())->Info(bare, false);
  EXPECT_EQ(bare.Count(), 0);
}

TEST(IdtLock, LastUsedNumbersPerKindLevelAndSpecif) {
  Ref<TObjIdtLock> l(new TObjIdtLock());
  EXPECT_EQ(l->GetLastUsedNumber(2, 1, 0), 0);
  l->SetLastUsedNumber(2, 1, 0, 10);
  l->SetLastUsedNumber(2, 1, 0, 11);
  EXPECT_EQ(l->FetchUsedGrfIdts().size(), 1u);
  EXPECT_EQ(l->GetLastUsedNumber(2, 1, 0), 11);
  l->SetLastUsedNumber(2, 1, 1, 3);
  ASSERT_EQ(l->FetchUsedGrfIdts().size(), 2u);
  EXPECT_EQ(l->FetchUsedGrfIdts()[1].Specif, 1);
  EXPECT_EQ(l->GetLastUsedNumber(2, 2, 0), 0);
  EXPECT_EQ(l->GetLastUsedNumber(3, 1, 0), 0);

  Ref<TObjIdtLock> copy(new TObjIdtLock());
  copy->Assign(Ref<IMapObject>(l));
  EXPECT_EQ(copy->GetLastUsedNumber(2, 1, 1), 3);
  EXPECT_TRUE(Ref<IMapObject>(l)->SameObject(Ref<IMapObject>(copy)));
}

TEST(NVFactory, KindsCreateTheirClasses) {
  Ref<IMapObject> o = CreateMapObjectByKind(129);
  ASSERT_TRUE(o);
  EXPECT_TRUE(QueryInterface<IObjIdtLock>(o));
  EXPECT_EQ(o->Kind(), 129);
  EXPECT_TRUE(CreateMapObjectByClassName("TObjIdtLock"));
}

namespace {
class TAdminDouble : public virtual ISysAdminMgr, public virtual TInterfacedObject {
public:
  std::uint32_t ActiveUser() override { return 21; }
  std::string GetUserName(std::uint32_t User) override { return "Uživatel " + std::to_string(User); }
};
}  // namespace

TEST(NVObjectXml, UserNamesAndDefaultsComeFromTheUserAdministration) {
  Ref<TObjServicesSlots> services = MakeRef<TObjServicesSlots>();
  services->SetSysAdmin(Ref<ISysAdminMgr>(new TAdminDouble()));
  SetMapInterface(Ref<IMapInterface>(services));
  struct TUnregister {
    ~TUnregister() { SetMapInterface(nullptr); }
  } unregister;
  Ref<TObjIdtLock> l(new TObjIdtLock());
  THistoryRec h;
  h.CreationUser = 4;
  h.UpdateUser = 6;
  l->SetHistory(h);
  Ref<IXmlNode> node = l->SaveToXML();
  EXPECT_EQ(node->Find("history", 0)->Find("create-user", 0)->Description(), "Uživatel 4");
  TStringList lines;
  l->Info(lines, true);
  EXPECT_EQ(lines[4], "Vytvořeno uživatelem č.: Uživatel 4");
  EXPECT_EQ(lines[6], "Aktualizováno uživatelem č.: Uživatel 6");
  // A history without its children: the active user and the present time.
  Ref<IXmlDocument> doc = TXmlDocument::CreateFromXml(
      "<?xml version=\"1.0\"?>\r\n<nv-object><version>1.4</version><history/></nv-object>");
  const TDateTime before = Now();
  ASSERT_TRUE(l->LoadFromXML(doc->DocumentElement()));
  EXPECT_EQ(l->History().CreationUser, 21u);
  EXPECT_EQ(l->History().UpdateUser, 21u);
  EXPECT_GE(l->History().CreationTime, before - 1.0 / 86400);
  EXPECT_LE(l->History().UpdateTime, Now() + 1.0 / 86400);
}
