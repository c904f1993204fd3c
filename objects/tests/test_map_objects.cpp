#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "objects/T_ObjDimension.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/tests/TestBytes.h"
#include "objects/tests/TestKinds.h"
#include "objects/tests/TestLog.h"

using namespace korvi;
using namespace korvi::testkinds;
using korvi::testbytes::TB;
using korvi::testlog::TLogMark;

namespace {

Ref<IMapObject> LineMapObjects(std::int32_t Number, double Y = 1000, double X = 2000) {
  Ref<TObjLine> l(new TObjLine());
  l->SetNumber(Number);
  l->SetElements(TLines{TDynCoordFArray{TMapCoordF{Y, X}, TMapCoordF{Y + 10, X + 5}}});
  l->SetLabelText(1, "č. " + std::to_string(Number));
  return Ref<IMapObject>(l);
}

Ref<IMapObject> Dimension(std::int32_t Number) {
  Ref<TObjDimension> d(new TObjDimension());
  d->SetNumber(Number);
  d->SetPointA(TMapCoordF{1000, 2000});
  d->SetPointB(TMapCoordF{1010, 2000});
  d->SetLeaderDistance(2);
  d->SetAppData("Poznamka", "kóta");
  return Ref<IMapObject>(d);
}

// A list of mixed kinds.
Ref<TMapObjects> MixedMapObjects() {
  RegisterTestKinds();
  Ref<TMapObjects> list(new TMapObjects());
  list->Add(LineMapObjects(1));
  list->Add(Dimension(2));
  Ref<TObjPoint> p(new TObjPoint());
  p->SetNumber(3);
  p->SetOrigin(TMapCoordF{1005, 2005});
  p->SetParameter("Číslo", "7");
  list->Add(Ref<IMapObject>(p));
  list->Add(LineMapObjects(4, 1100, 2100));
  return list;
}

void ExpectSameLists(const Ref<IMapObjects>& A, const Ref<IMapObjects>& B) {
  ASSERT_EQ(A->Count(), B->Count());
  for (int i = 0; i < A->Count(); ++i) {
    EXPECT_EQ(A->GetObject(i)->Kind(), B->GetObject(i)->Kind()) << i;
    EXPECT_TRUE(A->GetObject(i)->SameObject(B->GetObject(i))) << i;
  }
}

}  // namespace

TEST(MapObjects, BufferGrowsAndPlacesAreReleased) {
  Ref<TMapObjects> list(new TMapObjects());
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(list->Add(nullptr), -1);
  EXPECT_EQ(list->Add(LineMapObjects(1)), 0);
  EXPECT_EQ(list->Capacity(), 16);
  for (int i = 2; i <= 16; ++i) list->Add(LineMapObjects(i));
  EXPECT_EQ(list->Capacity(), 16);
  list->Add(LineMapObjects(17));
  EXPECT_EQ(list->Capacity(), 32);

  Ref<TMapObjects> small(new TMapObjects());
  for (int i = 0; i < 3; ++i) small->Add(LineMapObjects(i));
  Ref<IMapObject> extra = LineMapObjects(9);
  small->Insert(100, extra);
  EXPECT_EQ(small->IndexOf(extra), 3);
  EXPECT_EQ(small->IndexOf(MakeGrfIdt(2, 0, 0, 9)), 3);
  Ref<IMapObject> first = small->GetObject(0);
  small->Insert(0, LineMapObjects(7));
  EXPECT_EQ(small->IndexOf(first), 1);
  // The deleted element goes to the caller; the vacated place holds nothing.
  const int refs = extra->RefCount();
  Ref<IMapObject> removed = small->Delete(small->Count() - 1);
  EXPECT_EQ(removed.get(), extra.get());
  EXPECT_EQ(extra->RefCount(), refs);
  removed.reset();
  EXPECT_EQ(extra->RefCount(), refs - 1);
  const TLogMark mark;
  EXPECT_FALSE(small->GetObject(small->Count()));
  EXPECT_NE(mark.Text().find("TMapObjects.GetObject: List index out of bounds (4)"), std::string::npos);
  const TLogMark mark2;
  small->Exchange(0, small->Count());
  EXPECT_NE(mark2.Text().find("TMapObjects.GetObject: List index out of bounds (4)"), std::string::npos);
  EXPECT_EQ(small->IndexOf(first), 1);
  const TLogMark mark3;
  EXPECT_FALSE(small->Delete(-1));
  small->SetObject(9, LineMapObjects(1));
  EXPECT_NE(mark3.Text().find("TMapObjects.Delete: List index out of bounds (-1)"), std::string::npos);
  EXPECT_NE(mark3.Text().find("TMapObjects.SetObject: List index out of bounds (9)"), std::string::npos);
  EXPECT_EQ(small->Remove(first), 1);
  EXPECT_EQ(small->Remove(first), -1);
}

TEST(MapObjects, SortByIdentification) {
  Ref<TMapObjects> list(new TMapObjects());
  Ref<TTestLine> a(new TTestLine());
  a->SetIdt(MakeGrfIdt(2, 1, 5, 1));
  Ref<TTestPoint> b(new TTestPoint());
  b->SetIdt(MakeGrfIdt(1, 7, 0, 0));
  list->Add(Ref<IMapObject>(a));
  list->Add(Ref<IMapObject>(b));
  list->Sort();
  EXPECT_EQ(list->GetObject(0)->Kind(), 1);
}

TEST(MapObjects, StreamRoundTripOfMixedKinds) {
  Ref<TMapObjects> list = MixedMapObjects();
  Ref<IStreamAdapter> s = NewMemoryIStream();
  ASSERT_TRUE(list->SaveToStream(Ref<IStream>(s)));
  s->SetPosition(0);
  Ref<TMapObjects> back(new TMapObjects());
  std::string log;
  ASSERT_TRUE(back->LoadFromStream(Ref<IStream>(s), log)) << log;
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(s->GetPosition(), s->GetSize());
  ExpectSameLists(Ref<IMapObjects>(list), Ref<IMapObjects>(back));
}

TEST(MapObjects, StreamsThatFailLeaveTheListEmpty) {
  Ref<TMapObjects> list = MixedMapObjects();
  std::vector<std::uint8_t> bytes;
  TGrfWriter w(bytes);
  ASSERT_TRUE(list->SaveToStreamData(w));
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* log;
  };
  std::vector<std::uint8_t> oneShort(bytes);
  oneShort.resize(oneShort.size() - 3);
  std::vector<std::uint8_t> moreCounted(bytes);
  moreCounted[0] = 5;
  std::vector<std::uint8_t> unknownKind(bytes);
  unknownKind[4] = 131;
  const Case cases[] = {
      {"cut", oneShort, "Chyba čtení objektu: neznámá chyba při čtení sekce"},
      {"count above the elements", moreCounted, "Chyba čtení objektů: "},
      {"kind without class", unknownKind, "Chyba čtení objektů: neznámý druh objektu (131)"},
      {"count beyond the data", TB().i32(0x7FFFFFFF).V, "Chyba čtení objektů: počet objektů"},
      {"negative count", TB().i32(-1).V, "Chyba čtení objektů: počet objektů"},
      {"no count", TB{1, 2}.V, "Chyba čtení objektů: počet objektů"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<TMapObjects> back = MixedMapObjects();
    TGrfReader r(c.bytes.data(), c.bytes.size());
    std::string log;
    EXPECT_FALSE(back->LoadFromStreamData(r, log));
    EXPECT_EQ(log.rfind(c.log, 0), 0u) << log;
    EXPECT_EQ(back->Count(), 0);
    EXPECT_EQ(back->Capacity(), 0);
  }
}

TEST(MapObjects, ClipboardUnderThePrivateFormat) {
  Ref<TMapObjects> list = MixedMapObjects();
  ASSERT_TRUE(list->CopyToClipBoard());
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(mime);
  EXPECT_TRUE(mime->hasFormat("Qeld graphic object 1.3"));
  Ref<TMapObjects> back(new TMapObjects());
  std::string log;
  ASSERT_TRUE(back->PasteFromClipBoard(log)) << log;
  ExpectSameLists(Ref<IMapObjects>(list), Ref<IMapObjects>(back));

  QGuiApplication::clipboard()->setText("jen text");
  Ref<TMapObjects> keep = MixedMapObjects();
  EXPECT_TRUE(keep->PasteFromClipBoard(log));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(keep->Count(), 4);
}

TEST(MapObjects, XmlForms) {
  Ref<TMapObjects> list = MixedMapObjects();
  Ref<IXmlDocument> doc = list->SaveToXML();
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->DocumentElement()->Name(), "map-objects");
  Ref<TMapObjects> fromText(new TMapObjects(doc->Text()));
  ASSERT_EQ(fromText->Count(), 4);
  EXPECT_EQ(fromText->GetObject(1)->Kind(), 6);
  Ref<TMapObjects> appended = MixedMapObjects();
  EXPECT_TRUE(appended->LoadFromXML(doc));
  EXPECT_EQ(appended->Count(), 8);

  Ref<IXmlDocument> other(new TXmlDocument("jine"));
  try {
    TMapObjects bad(other);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Invalid XML structure");
  }
  const TLogMark mark;
  EXPECT_FALSE(appended->LoadFromXML(other));
  EXPECT_NE(mark.Text().find("TMapObjects.LoadFromXML: Invalid XML structure"), std::string::npos);
  EXPECT_EQ(appended->Count(), 8);

  Ref<IXmlDocument> unknown(new TXmlDocument("map-objects"));
  Ref<IXmlNode> n = unknown->DocumentElement()->Write("grf-object", TVariant::Null());
  n->SetAttributes("implementing-class", TVariant("TObjNic"));
  try {
    TMapObjects bad(unknown);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TMapObjects.Create: unknown object class");
  }
  EXPECT_FALSE(appended->LoadFromXML(unknown));
  EXPECT_EQ(appended->Count(), 8);
}

TEST(MapObjects, AssignMakesADeepCopyAndForObjectsVisitsAll) {
  Ref<TMapObjects> list = MixedMapObjects();
  Ref<TMapObjects> copy(new TMapObjects());
  copy->Assign(Ref<IMapObjects>(list));
  ExpectSameLists(Ref<IMapObjects>(list), Ref<IMapObjects>(copy));
  for (int i = 0; i < list->Count(); ++i) EXPECT_NE(list->GetObject(i).get(), copy->GetObject(i).get());
  int visited = 0;
  EXPECT_EQ(copy->ForObjects(pmNone, "Test", [&](const Ref<IMapObject>&) { ++visited; }), lrOK);
  EXPECT_EQ(visited, 4);
  Ref<TObjectsGrf> grf(new TObjectsGrf());
  grf->AddGrf(QueryInterface<IGrfObject>(list->GetObject(0)));
  EXPECT_EQ(grf->GetGrfObject(0)->Kind(), 2);
  EXPECT_EQ(grf->IndexOfGrf(grf->GetGrfObject(0)), 0);
}
