#include <gtest/gtest.h>

#include "base/R_Log.h"
#include "objects/R_GrfObjectOf.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjDimension.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"
#include "objects/tests/TestKinds.h"
#include "ui/R_Msg.h"

using namespace korvi;
using namespace korvi::testkinds;

namespace {
Ref<TTestLine> NewLine() { return Ref<TTestLine>(new TTestLine()); }

struct TSilent {
  TSilent() { SetSilentMode(true); }
  ~TSilent() { SetSilentMode(false); }
};
}  // namespace

TEST(GrfObject, ClearedState) {
  Ref<TTestLine> l = NewLine();
  EXPECT_EQ(l->Kind(), 2);
  EXPECT_EQ(l->ExpireTime(), 401768.0);
  EXPECT_TRUE(l->BodyDraw());
  EXPECT_TRUE(l->LabelDraw());
  EXPECT_EQ(l->Definition(), gdObject);
  EXPECT_EQ(l->Gid(), 0);
  EXPECT_EQ(l->Version().Major, 1);
  EXPECT_EQ(l->Version().Minor, 4);
  const TTextCfg ld = l->LabelDisplay();
  EXPECT_EQ(ld.FontName, "Arial");
  EXPECT_EQ(ld.Height.Units, muDynamic);
  EXPECT_EQ(ld.Justification.Horz, jhCenter);
  EXPECT_EQ(ld.Rotation, srNonZeroAngle);
  EXPECT_EQ(ld.MoveX, 1.0);
  const TCrossOut c = l->CrossOut();
  EXPECT_EQ(c.Kind, ckNone);
  EXPECT_EQ(c.LineWidth.Units, muPixel);
  EXPECT_EQ(c.LineOpacity, 255);
}

TEST(GrfObject, LabelsStaySortedByTheme) {
  Ref<TTestLine> l = NewLine();
  l->SetLabelText(5, "A");
  l->SetLabelText(2, "B");
  l->SetLabelText(9, "C");
  l->SetLabelRotation(2, 0.5f);
  const TGrfLabels labels = l->Labels();
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0].Theme, 2);
  EXPECT_EQ(labels[0].Text, "B");
  EXPECT_EQ(labels[0].Rotation, 0.5f);
  EXPECT_EQ(labels[1].Theme, 5);
  EXPECT_EQ(l->GetLabelText(7), "");
  EXPECT_TRUE(l->GetLabelShow(7));
  l->LabelsClearTheme(5);
  EXPECT_EQ(l->Labels().size(), 2u);
  EXPECT_EQ(l->Labels()[1].Theme, 9);
}

TEST(GrfObject, LabelPositionsFollowTheOrigin) {
  Ref<TTestLine> l = NewLine();
  l->E = TLines{TDynCoordFArray{TMapCoordF{1010, 2020}, TMapCoordF{1030, 2060}}};
  EXPECT_EQ(l->Origin(), (TMapCoordF{1020, 2040}));
  l->SetLabelPosition(0, TMapCoordF{1025, 2045});
  EXPECT_EQ(l->GetLabelPosition(0), (TMapCoordF{1025, 2045}));
  EXPECT_EQ(l->GetLabelMove(0), (TMapCoordF{5, 5}));
  TTransformation t;
  t.Move(100, 200);
  l->Transformation(t);
  EXPECT_EQ(l->GetLabelPosition(0), (TMapCoordF{1125, 2245}));
}

TEST(GrfObject, LabelsTurnWithTheObjectOnlyWhenTheyAreTurned) {
  Ref<TTestPoint> p(new TTestPoint());
  p->O = TMapCoordF{1000, 2000};
  p->SetLabelMove(0, TMapCoordF{1, 0});
  p->SetLabelMove(1, TMapCoordF{1, 0});
  p->SetLabelRotation(1, 0.5f);
  TTransformation t;
  t.Rotation(TMapCoordF{1000, 2000}, Pi / 2);
  p->Transformation(t);
  const TMapCoordF m = p->GetLabelMove(0);
  EXPECT_NEAR(m.Y, 0, 1e-9);
  EXPECT_NEAR(m.X, -1, 1e-9);
  EXPECT_EQ(p->GetLabelRotation(0), 0.0f);
  EXPECT_NEAR(p->GetLabelRotation(1), 0.5 + Pi / 2, 1e-6);
}

TEST(GrfObject, StylesOnePerTheme) {
  Ref<TTestLine> l = NewLine();
  l->SetStyle(3, "");
  EXPECT_EQ(l->StylesCount(), 0);
  l->SetStyle(7, "B");
  l->SetStyle(3, "A");
  ASSERT_EQ(l->StylesCount(), 2);
  EXPECT_EQ(l->Styles()[0].Theme, 3);
  l->SetStyle(7, "C");
  EXPECT_EQ(l->GetStyle(7), "C");
  l->SetStyle(3, "");
  EXPECT_FALSE(l->StyleExists(3));
  EXPECT_EQ(l->GetStyle(3), "");
}

TEST(GrfObject, ApplicationDataNames) {
  TSilent silent;
  Ref<TTestLine> l = NewLine();
  l->SetAppData("Barva", "1");
  EXPECT_EQ(l->GetAppDataFromIndex(0), "Barva=1");
  l->SetAppData("barva", "2");
  EXPECT_EQ(l->AppDataCount(), 1);
  EXPECT_EQ(l->GetAppData("BARVA"), "2");
  l->SetAppData("Barva", "");
  EXPECT_EQ(l->AppDataCount(), 0);
  const int errors = LogCounter(mtErr);
  l->SetAppData("1Barva", "x");
  l->SetAppData("Barva hneda", "x");
  EXPECT_EQ(l->AppDataCount(), 0);
  EXPECT_EQ(l->GetAppData("1Barva"), "");
  EXPECT_GE(LogCounter(mtErr) - errors, 2);
  l->SetAppData("a.1", "x");
  l->SetAppData("Cesta\\Jmeno", "y");
  EXPECT_EQ(l->AppDataCount(), 2);
  EXPECT_TRUE(TGrfObject::ValidVariableName(""));
  EXPECT_FALSE(TGrfObject::ValidVariableName(".a"));
  EXPECT_TRUE(TGrfObject::ValidVariableName("_9"));
}

TEST(GrfObject, ChangedIdentificationGetsANewGlobalIdentifier) {
  Ref<TTestLine> l = NewLine();
  l->SetNumber(5);
  const std::int64_t g = l->Gid();
  EXPECT_NE(g, 0);
  l->SetNumber(5);
  EXPECT_EQ(l->Gid(), g);
  l->SetNumber(6);
  EXPECT_NE(l->Gid(), g);
  const std::int64_t h = l->Gid();
  l->SetIdt(l->Idt());
  EXPECT_EQ(l->Gid(), h);
  l->SetLevel(3);
  EXPECT_NE(l->Gid(), h);
}

TEST(GrfObject, IdentificationHistoryWithoutDuplicates) {
  Ref<TTestLine> l = NewLine();
  l->AddIdtHistory(TGrfIdts{MakeGrfIdt(2, 1, 1, 1), MakeGrfIdt(2, 1, 1, 2), MakeGrfIdt(2, 1, 1, 1)});
  EXPECT_EQ(l->IdtHistory().size(), 2u);
  EXPECT_TRUE(SameGrfIdt(l->LastIdt(), MakeGrfIdt(2, 1, 1, 2)));
  l->IdtHistoryClear();
  EXPECT_TRUE(l->LastIdt().IsNull());
}

TEST(GrfObject, ExternalDatabaseLinksOutsideTheArray) {
  Ref<TTestLine> l = NewLine();
  l->TableExtDbAdd("a");
  const int errors = LogCounter(mtErr);
  EXPECT_EQ(l->GetTableExtDbLink(3), "");
  l->SetTableExtDbLink(-1, "x");
  EXPECT_EQ(LogCounter(mtErr) - errors, 2);
  l->SetTableExtDbCount(3);
  l->SetTableExtDbLink(2, "c");
  EXPECT_EQ(l->GetTableExtDbLink(2), "c");
  EXPECT_EQ(l->GetTableExtDbLink(1), "");
}

TEST(GrfObject, AttributesOfTheBase) {
  Ref<TTestLine> l = NewLine();
  l->SetAttributeByKind(akCrossOutLineWidth, TVariant("2.5 px"));
  EXPECT_EQ(+l->CrossOut().LineWidth.Size, 2.5);
  EXPECT_EQ(l->CrossOut().LineWidth.Units, muPixel);
  l->SetAttributeByKind(akCrossOutLineWidth, TVariant("2.5"));
  EXPECT_EQ(+l->CrossOut().LineWidth.Size, 0);
  EXPECT_EQ(l->CrossOut().LineWidth.Units, muMeter);
  l->SetAttributeByKind(akLabelText, TVariant("Popis"));
  l->SetAttributeByKind(akLabeldY, TVariant(3.5));
  l->SetAttributeByKind(akLabeldX, TVariant("-1,25"));
  l->SetAttributeByKind(akLabelFontStyles, TVariant("B U"));
  l->SetAttributeByKind(akStyle, TVariant("Styl"));
  EXPECT_EQ(l->GetLabelText(0), "Popis");
  EXPECT_EQ(l->GetLabelMove(0), (TMapCoordF{3.5, -1.25}));
  EXPECT_EQ(l->LabelDisplay().FontStyles, FontStyleBit(fsBold) | FontStyleBit(fsUnderline));
  EXPECT_EQ(AttrToText(l->GetAttributeByKind(akLabelFontStyles)), "B U");
  EXPECT_EQ(AttrToText(l->GetAttributeByKind(akStyle)), "Styl");
  EXPECT_EQ(AttrToText(l->GetAttributeByKind(akCrossOutLineWidth)), "0 m");
  EXPECT_TRUE(l->GetAttributeByKind(akPictureGamma).IsEmpty());
  const TGrfAttrs all = l->GetAttributes();
  EXPECT_EQ(static_cast<int>(all.size()), l->AttributeCount());
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].Kind, all[i].Kind);
  Ref<TTestLine> m = NewLine();
  m->SetAttributes(all);
  EXPECT_EQ(m->GetLabelText(0), "Popis");
  EXPECT_EQ(m->LabelDisplay().FontStyles, l->LabelDisplay().FontStyles);
}

TEST(GrfObject, ChangePaletteMapsColoursByNearestColour) {
  Ref<TTestLine> l = NewLine();
  l->D.Color = 9;  // beyond the old palette: opaque black
  TCrossOut c = l->CrossOut();
  c.LineColor = 1;
  l->SetCrossOut(c);
  const TPalette oldP{{0xFF000000, ""}, {0xFFFF0000, ""}, {0xFF00FF00, ""}, {0xFF0000FF, ""}};
  const TPalette newP{{0xFFFFFFFF, ""}, {0xFFF00000, ""}, {0xFF000000, ""}};
  l->ChangePalette(oldP, newP);
  EXPECT_EQ(l->D.Color, 2);
  EXPECT_EQ(l->CrossOut().LineColor, 1);
}

TEST(GrfObject, CopiesCarryEverythingButTheStyleSwitch) {
  Ref<TTestLine> l = NewLine();
  l->E = TLines{TDynCoordFArray{TMapCoordF{1000, 2000}, TMapCoordF{1001, 2001}}};
  l->SetNumber(4);
  l->SetStore1(8);
  l->SetLabelText(1, "t");
  l->SetStyle(2, "s");
  l->SetAppData("A", "b");
  l->TableExtDbAdd("x");
  l->AddIdtHistory(MakeGrfIdt(2, 0, 0, 1));
  l->SetBodyDraw(false);
  l->SetDefinition(gdLineDef);
  l->SetAttributeApplyStyle(true);
  l->SetExpireTime(5000);
  Ref<IGrfObject> d = l->DuplicateGrf();
  EXPECT_TRUE(d->SameObject(Ref<IMapObject>(l)));
  EXPECT_FALSE(d->BodyDraw());
  EXPECT_EQ(d->Definition(), gdLineDef);
  EXPECT_TRUE(d->AttributeApplyStyle());
  Ref<TTestLine> a = NewLine();
  a->Assign(Ref<IMapObject>(l));
  EXPECT_FALSE(a->AttributeApplyStyle());
  EXPECT_EQ(a->Gid(), l->Gid());
  EXPECT_EQ(a->GetTableExtDbLink(0), "x");
  EXPECT_TRUE(a->SameObject(Ref<IMapObject>(l)));
  a->SetStore2(1);
  EXPECT_FALSE(a->SameObject(Ref<IMapObject>(l)));
}

TEST(GrfObject, SameObjectIgnoresRectanglesAndDefaultLabels) {
  Ref<TTestLine> a = NewLine(), b = NewLine();
  b->SetLabelText(3, "");
  EXPECT_TRUE(a->SameObject(Ref<IMapObject>(b)));
  // Comparing changes neither object.
  EXPECT_EQ(b->Labels().size(), 1u);
  THistoryRec h;
  h.CreationTime = std::nan("");
  a->SetHistory(h);
  b->SetHistory(h);
  EXPECT_FALSE(a->SameObject(Ref<IMapObject>(b)));
}

TEST(GrfObject, InformationLines) {
  Ref<TTestLine> l = NewLine();
  l->SetLabelText(2, "Popiska");
  l->SetLabelText(0, "");
  l->SetStyle(1, "Tráva");
  l->SetAppData("K", "v");
  l->SetGid(42);
  l->AddIdtHistory(MakeGrfIdt(2, 1, 2, 3));
  l->AddIdtHistory(MakeGrfIdt(2, 1, 2, 4));
  TCrossOut c = l->CrossOut();
  c.Kind = ckCross;
  l->SetCrossOut(c);
  TStringList lines;
  l->Info(lines, true);
  const std::string text = lines.Text();
  EXPECT_NE(text.find("Druh: Linie"), std::string::npos);
  EXPECT_NE(text.find("Verze: 1.4"), std::string::npos);
  EXPECT_EQ(text.find("Vypršení platnosti"), std::string::npos);
  EXPECT_NE(text.find("Založil uživatel č.: 0"), std::string::npos);
  EXPECT_NE(text.find("<b>Styly</b>\r\n1: Tráva"), std::string::npos);
  EXPECT_NE(text.find("2: Text: Popiska"), std::string::npos);
  EXPECT_NE(text.find("1. K=v"), std::string::npos);
  EXPECT_NE(text.find("<b>Grafický identifikátor</b>\r\n42"), std::string::npos);
  EXPECT_NE(text.find("Linie 1/2/3, Linie 1/2/4"), std::string::npos);
  EXPECT_NE(text.find("  Druh: Křížem"), std::string::npos);
  // Measuring the dynamic part does not drop the default label.
  EXPECT_EQ(l->Labels().size(), 2u);
  l->SetExpireTime(401767.5);
  TStringList more;
  l->Info(more, true);
  EXPECT_NE(more.Text().find("Vypršení platnosti"), std::string::npos);
}

TEST(ObjectFactory, ByKindNameAndXml) {
  RegisterTestKinds();
  Ref<IMapObject> d = CreateMapObjectByKind(6);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Kind(), 6);
  EXPECT_EQ(d->ClassName(), "TObjDimension");
  const int errors = LogCounter(mtErr);
  EXPECT_FALSE(CreateMapObjectByKind(131));
  EXPECT_EQ(LogCounter(mtErr) - errors, 1);
  EXPECT_FALSE(CreateMapObjectByKind(0));
  EXPECT_EQ(LogCounter(mtErr) - errors, 1);
  ASSERT_TRUE(CreateMapObjectByClassName("tobjpoint"));
  EXPECT_EQ(CreateMapObjectByClassName("tobjpoint")->Kind(), 1);
  EXPECT_EQ(CreateMapObjectByClassName("TObjArea")->Kind(), 3);
  EXPECT_FALSE(CreateMapObjectByClassName("TObjNothing"));
  EXPECT_FALSE(CreateMapObjectByClassName(""));
  // Classes in the table that have not registered give nothing.
  EXPECT_FALSE(CreateMapObjectByClassName("TObjHatchDef"));
  EXPECT_EQ(MapObjectClassName(136), "TObjHatchdef");
  EXPECT_THROW(RegisterMapObjectClass(131, nullptr), Exception);
  Ref<IXmlNode> node(new TXmlNode("grf-object"));
  EXPECT_FALSE(CreateMapObjectFromXML(node));
  Ref<IXmlNode> saved = d->SaveToXML();
  ASSERT_TRUE(saved);
  Ref<IMapObject> back = CreateMapObjectFromXML(saved);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Kind(), 6);
  // The contract's factory creates through the table.
  Ref<IGrfObjectFactory> f = RegisteredGrfObjectFactory();
  ASSERT_TRUE(f->CreateLine());
  EXPECT_EQ(f->CreateLine()->Kind(), 2);
  ASSERT_TRUE(f->CreateEllipse());
  EXPECT_EQ(f->CreateEllipse()->Kind(), 5);
  ASSERT_TRUE(f->CreateArc());
  EXPECT_EQ(f->CreateArc()->Kind(), 9);
  ASSERT_TRUE(f->CreateText());
  ASSERT_TRUE(f->CreatePicture());
  EXPECT_EQ(f->CreatePicture()->Kind(), 7);
}

namespace {
// A map object without the graphic interface (as the non-visual objects are).
class TPlainMapObject : public TMapObject {
public:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TPlainMapObject()); }
  std::string ClassName() override { return "TPlainMapObject"; }
  void LoadFromDataDyn(TGrfReader&) override {}
  void SaveToDataDyn(TGrfWriter&) override {}
  void LoadFromXMLDyn(const Ref<IXmlNode>&) override {}
  void SaveToXMLDyn(const Ref<IXmlNode>&) override {}
  bool LoadFromData(const TGrfFileRec&, std::string&) override { return false; }
  bool SaveToData(TGrfFileRec&) override { return false; }
  bool LoadFromXML(const Ref<IXmlNode>&) override { return false; }
  Ref<IXmlNode> SaveToXML() override { return nullptr; }
  bool LoadFromStream(const Ref<IStream>&, std::string&) override { return false; }
  bool SaveToStream(const Ref<IStream>&) override { return false; }
  bool LoadFromStreamData(TGrfReader&, std::string&) override { return false; }
  bool SaveToStreamData(TGrfWriter&) override { return false; }
  void Info(TStringList&, bool) override {}
};
}  // namespace

// The graphic interface found by its distance answers as the interface cast does, for the first
// object of a class and for later ones at other addresses, with classes interleaved (the model's
// kinds, the tests' kinds deriving further, a map object without it) and with none.
TEST(GrfObjectOf, AnswersAsTheInterfaceCastForEveryClassAndObject) {
  const auto make = [](int aClass) -> Ref<IMapObject> {
    switch (aClass) {
      case 0: return Ref<IMapObject>(new TObjLine());
      case 1: return Ref<IMapObject>(new tObjArea());
      case 2: return Ref<IMapObject>(new TObjPoint());
      case 3: return Ref<IMapObject>(new TObjText());
      case 4: return Ref<IMapObject>(new TObjDimension());
      case 5: return Ref<IMapObject>(new tObjGroup());
      case 6: return Ref<IMapObject>(new TTestLine());
      default: return Ref<IMapObject>(new TPlainMapObject());
    }
  };
  std::vector<Ref<IMapObject>> kept;
  for (int round = 0; round < 3; ++round)
    for (int k : {0, 7, 1, 6, 2, 5, 3, 4, 0, 6, 7}) {
      SCOPED_TRACE("class " + std::to_string(k) + ", round " + std::to_string(round));
      const Ref<IMapObject> m = make(k);
      kept.push_back(m);  // later objects of the class lie elsewhere
      IGrfObject* cast = dynamic_cast<IGrfObject*>(m.get());
      EXPECT_EQ(cast == nullptr, k == 7);
      EXPECT_EQ(GrfObjectOf(m.get()), cast);
      const Ref<IGrfObject> g = GrfObjectOf(m);
      EXPECT_EQ(g.get(), cast);
      if (g) {
        g->SetNumber(100 + k);
        EXPECT_EQ(m->Number(), 100 + k) << "the same object through either interface";
      }
    }
  EXPECT_EQ(GrfObjectOf(Ref<IMapObject>()).get(), nullptr);
  EXPECT_EQ(GrfObjectOf(static_cast<IMapObject*>(nullptr)), nullptr);
}
