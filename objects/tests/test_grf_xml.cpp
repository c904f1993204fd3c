#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "cmake/ProgramPaths.h"
#include "base/T_CfgStorage.h"
#include "objects/T_ObjArc.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjDimension.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPicture.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"
#include "objects/tests/TestKinds.h"
#include "objects/tests/TestLog.h"

using namespace korvi;
using namespace korvi::testkinds;

namespace {

// Validates the XML text against the schema of the object lists; "skip" when xmllint is missing.
std::string Validate(const std::string& Xml) {
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) return "skip";
  const std::string file = "/tmp/objects_xml_" + std::to_string(::getpid()) + ".xml";
  {
    std::ofstream out(file, std::ios::binary);
    out << Xml;
  }
  const std::string cmd = std::string("xmllint --noout --relaxng ") + KORVI_TEST_DATA + "/map-objects.rng " + file + " 2>&1";
  std::string result;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) result += buf;
    const int rc = ::pclose(p);
    if (rc == 0) result = "ok";
  }
  std::remove(file.c_str());
  return result;
}

Ref<TTestLine> FullLine() {
  Ref<TTestLine> l(new TTestLine());
  l->E = TLines{TDynCoordFArray{TMapCoordF{1000.5, 2000.25}, TMapCoordF{1010, 2003}}};
  l->SetIdt(MakeGrfIdt(2, 12, 5, 17));
  l->SetLayerType(ltGrf);
  l->SetSharingName("Sdílený");
  l->SetTable(TJivFullName{"Zelen", "Stromy", "tajne"});
  THistoryRec h;
  h.CreationTime = 45000.5;
  h.CreationUser = 3;
  h.UpdateTime = 45100.25;
  h.UpdateUser = 4;
  l->SetHistory(h);
  l->SetExpireTime(46000.75);
  l->SetStore1(-1);
  l->SetStore2(2);
  l->SetStyle(1, "Tráva <hustá>");
  l->SetStyle(3, "Keř & strom");
  l->SetLabelText(0, "Lípa \"srdčitá\"");
  l->SetLabelMove(0, TMapCoordF{-3.5, 12.25});
  l->SetLabelRotation(0, 0.5f);
  l->SetLabelShow(4, false);
  l->SetAppData("Barva", "zelená");
  l->SetAppData("Cesta\\Jmeno", "C:\\data");
  l->AppDataAdd("řádek bez rovnítka");
  l->AppDataAdd("1x=číslo napřed");
  l->AppDataAdd("app-data-item=5");
  l->SetGid(1234567890123ll);
  l->AddIdtHistory(MakeGrfIdt(2, 1, 2, 3));
  TCrossOut c = l->CrossOut();
  c.Kind = ckDoubleCross;
  c.LineWidth = TMapSize{2.5, muPoint};
  c.LineColor = 7;
  c.LineOpacity = 100;
  l->SetCrossOut(c);
  l->TableExtDbAdd("nejde do XML");
  TTextCfg ld = l->LabelDisplay();
  ld.FontName = "Tahoma";
  l->SetLabelDisplay(ld);
  l->D.Color = 9;
  l->D.Width = TMapSize{0.75, muPoint};
  return l;
}

}  // namespace

TEST(GrfXml, RoundTripOfEveryPart) {
  RegisterTestKinds();
  Ref<TTestLine> l = FullLine();
  Ref<IXmlNode> node = l->SaveToXML();
  ASSERT_TRUE(node);
  EXPECT_EQ(VarToStr(node->GetAttributes("implementing-class")), "TObjLine");
  EXPECT_EQ(VarToStr(node->GetAttributes("layer-type")), "GRF");
  EXPECT_EQ(VarToStr(node->GetAttributes("xml-version")), "1.4");
  EXPECT_TRUE(node->GetAttributes("password").IsNull());
  // Through the text of a document, as files and the clipboard carry it.
  Ref<IXmlDocument> doc(new TXmlDocument());
  doc->SetDocumentElement(node);
  const std::string text = doc->Text();
  const std::string bytes = dynamic_cast<TXmlDocument*>(doc.get())->Bytes();
  EXPECT_EQ(bytes.find("tajne"), std::string::npos);
  Ref<IXmlDocument> read = TXmlDocument::CreateFromXml(text);
  Ref<TTestLine> r(new TTestLine());
  ASSERT_TRUE(r->LoadFromXML(read->DocumentElement()));
  EXPECT_TRUE(SameGrfIdt(r->Idt(), l->Idt()));
  EXPECT_EQ(r->LayerType(), ltGrf);
  EXPECT_EQ(r->SharingName(), "Sdílený");
  EXPECT_EQ(r->Table().TableName, "Stromy");
  EXPECT_EQ(r->Table().Password, "");
  EXPECT_NEAR(r->History().CreationTime, 45000.5, 1.0 / 86400);
  EXPECT_NEAR(r->History().UpdateTime, 45100.25, 1.0 / 86400);
  EXPECT_EQ(r->History().UpdateUser, 4u);
  EXPECT_NEAR(r->ExpireTime(), 46000.75, 1.0 / 86400);
  EXPECT_EQ(r->Store1(), -1);
  EXPECT_EQ(r->Styles(), l->Styles());
  ASSERT_EQ(r->Labels().size(), 2u);
  EXPECT_EQ(r->GetLabelText(0), "Lípa \"srdčitá\"");
  EXPECT_NEAR(r->GetLabelMove(0).Y, -3.5, 0.001);
  EXPECT_NEAR(r->GetLabelRotation(0), 0.5, 0.001);
  EXPECT_FALSE(r->GetLabelShow(4));
  ASSERT_EQ(r->AppDataCount(), l->AppDataCount());
  for (int i = 0; i < l->AppDataCount(); ++i) EXPECT_EQ(r->GetAppDataFromIndex(i), l->GetAppDataFromIndex(i));
  EXPECT_EQ(r->GetAppData("Cesta\\Jmeno"), "C:\\data");
  EXPECT_EQ(r->Gid(), 1234567890123ll);
  EXPECT_EQ(r->IdtHistory().size(), 1u);
  EXPECT_EQ(r->CrossOut().Kind, ckDoubleCross);
  EXPECT_EQ(r->CrossOut().LineWidth.Units, muPoint);
  EXPECT_EQ(r->CrossOut().LineOpacity, 100);
  // The display went through the attribute nodes.
  EXPECT_EQ(r->D.Color, 9);
  EXPECT_EQ(+r->D.Width.Size, 0.75);
  // External links and the label display have no XML form.
  EXPECT_EQ(r->TableExtDbCount(), 0);
  EXPECT_EQ(r->LabelDisplay().FontName, "Arial");
  EXPECT_EQ(Validate(bytes), "ok");
  // The schema does hold the form: a document without its version child fails.
  std::string broken = bytes;
  broken.replace(broken.find("<version"), 8, "<verze");
  broken.replace(broken.find("</version>"), 10, "</verze>");
  const std::string v = Validate(broken);
  if (v != "skip") {
    EXPECT_NE(v, "ok");
  }
}

TEST(GrfXml, ListsOfMixedKindsPassTheSchema) {
  RegisterTestKinds();
  Ref<TMapObjects> list(new TMapObjects());
  list->Add(Ref<IMapObject>(FullLine()));
  Ref<TObjDimension> d(new TObjDimension());
  d->SetPointA(TMapCoordF{1000, 2000});
  d->SetPointB(TMapCoordF{1010, 2000});
  d->SetPointC(TMapCoordF{1005, 2010});
  d->SetSkew(true);
  d->SetLeaderDistance(-2.5f);
  TDimensionDisplay dd = d->Display();
  dd.ArrowColor = 5;
  dd.FontName = "Verdana";
  d->SetDisplay(dd);
  TCrossOut c = d->CrossOut();
  c.Kind = ckSimpleUp;
  d->SetCrossOut(c);
  list->Add(Ref<IMapObject>(d));
  list->Add(Ref<IMapObject>(new TObjDimension()));
  Ref<IXmlDocument> doc = list->SaveToXML();
  ASSERT_TRUE(doc);
  const std::string text = doc->Text();
  const std::string v = Validate(dynamic_cast<TXmlDocument*>(doc.get())->Bytes());
  if (v == "skip") GTEST_SKIP() << "xmllint missing";
  EXPECT_EQ(v, "ok") << text;
  Ref<TMapObjects> back(new TMapObjects(text));
  ASSERT_EQ(back->Count(), 3);
  Ref<IObjDimension> r = QueryInterface<IObjDimension>(back->GetObject(1));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->PointC(), (TMapCoordF{1005, 2010}));
  EXPECT_TRUE(r->Skew());
  EXPECT_FLOAT_EQ(r->LeaderDistance(), -2.5f);
  EXPECT_EQ(r->Display().ArrowColor, 5);
  EXPECT_EQ(r->Display().FontName, "Verdana");
  EXPECT_EQ(r->CrossOut().Kind, ckSimpleUp);
  // The dimension's description without skew carries no point C.
  Ref<IXmlNode> plain = back->GetObject(2)->SaveToXML();
  EXPECT_FALSE(plain->Find("description", 0));
  Ref<TObjDimension> straight(new TObjDimension());
  straight->SetPointA(TMapCoordF{1000, 2000});
  straight->SetPointC(TMapCoordF{1005, 2010});
  Ref<IXmlNode> sn = straight->SaveToXML();
  ASSERT_TRUE(sn->Find("description", 0));
  EXPECT_FALSE(sn->Find("description", 0)->Find("point-c", 0));
}

TEST(GrfXml, HeaderCases) {
  auto node = [](const std::string& Body, const std::string& Version = "1.4", const std::string& Layer = "XXX") {
    const std::string text = "<?xml version=\"1.0\"?>\r\n<grf-object implementing-class=\"TObjLine\" layer-type=\"" + Layer +
                             "\" sharing-name=\"S\" database-name=\"D\" table-name=\"T\" xml-version=\"" + Version +
                             "\">\r\n<version>1.4</version>\r\n" + Body + "</grf-object>\r\n";
    return TXmlDocument::CreateFromXml(text)->DocumentElement();
  };
  Ref<TTestLine> l(new TTestLine());
  ASSERT_TRUE(l->LoadFromXML(node("")));
  EXPECT_EQ(l->ExpireTime(), 401768.0);
  ASSERT_TRUE(l->LoadFromXML(node("<expire-time></expire-time>\r\n")));
  EXPECT_EQ(l->ExpireTime(), 0.0);
  l->SetStore1(5);
  // Another form of the description is refused, not taken for an empty object.
  EXPECT_FALSE(l->LoadFromXML(node("<store-1>9</store-1>\r\n", "2.0", "grf")));
  EXPECT_EQ(l->Store1(), 0);
  EXPECT_EQ(l->LayerType(), ltGrf);
  EXPECT_EQ(l->Table().DatabaseName, "D");
  ASSERT_TRUE(l->LoadFromXML(node("", "1.4", "NIC")));
  EXPECT_EQ(l->LayerType(), ltNone);
  ASSERT_TRUE(l->LoadFromXML(node(
      "<cross-out><kind>3</kind><line-width>2</line-width><line-color>4</line-color></cross-out>\r\n")));
  EXPECT_EQ(l->CrossOut().Kind, ckCross);
  EXPECT_EQ(+l->CrossOut().LineWidth.Size, 1.0);
  EXPECT_EQ(l->CrossOut().LineWidth.Units, muPixel);
  EXPECT_EQ(l->CrossOut().LineOpacity, 255);
  ASSERT_TRUE(l->LoadFromXML(node("<cross-out><kind>1</kind><line-width>2.5 pt</line-width></cross-out>\r\n")));
  EXPECT_EQ(+l->CrossOut().LineWidth.Size, 2.5);
  EXPECT_EQ(l->CrossOut().LineWidth.Units, muPoint);
  // Another kind in "idt" is refused, not taken over.
  const korvi::testlog::TLogMark mark;
  EXPECT_FALSE(l->LoadFromXML(node("<idt><kind>3</kind><number>5</number></idt>\r\n")));
  EXPECT_EQ(l->Kind(), 2);
  EXPECT_EQ(l->Number(), 0);
  EXPECT_NE(mark.Text().find("TObjLine: Error in LoadFromXML (druh: Linie"), std::string::npos);
  Ref<IXmlNode> wrong(new TXmlNode("jiny"));
  EXPECT_FALSE(l->LoadFromXML(wrong));
  EXPECT_NE(mark.Text().find("uncorrect node name"), std::string::npos);
}

// A description of an XML form other than ours is refused, not loaded empty; counts beyond what
// the stored form holds (65 535) are refused as the stored form refuses them; and the most it
// holds reads back whole (each look-up of a child by its number would pass over every child
// before it, which at this size would take minutes: bench_objects measures the read).
TEST(GrfXml, OtherFormsAndCountsBeyondTheStoredFormAreRefused) {
  Ref<TObjLine> src(new TObjLine());
  src->SetElements(TLines{{TMapCoordF{1000, 2000}, TMapCoordF{1010, 2005}}, {TMapCoordF{1020, 2000}, TMapCoordF{1030, 2001}}});
  src->SetStore1(7);
  const korvi::testlog::TLogMark mark;
  for (const auto& [version, known] : {std::pair{"1.4", true}, std::pair{"1.0", true}, std::pair{"1.9", true},
                                       std::pair{"2.0", false}, std::pair{"0.9", false}, std::pair{"", false}}) {
    SCOPED_TRACE(version);
    Ref<IXmlNode> n = src->SaveToXML();
    ASSERT_TRUE(n);
    n->SetAttributes("xml-version", TVariant(std::string(version)));
    Ref<TObjLine> r(new TObjLine());
    EXPECT_EQ(r->LoadFromXML(n), known);
    EXPECT_EQ(r->Elements(), known ? src->Elements() : TLines{});
    EXPECT_EQ(r->Store1(), known ? 7 : 0);
  }
  EXPECT_NE(mark.Text().find("neznámá verze XML popisu \"2.0\""), std::string::npos) << mark.Text();

  // Counts one beyond the stored form's, each where it is read.
  auto refused = [](const Ref<IGrfObject>& Object, const std::function<void(const Ref<IXmlNode>&)>& Change) {
    Ref<IXmlNode> n = Object->SaveToXML();
    Change(n);
    // A copy: LoadFromXML clears it first.
    Ref<IGrfObject> r = QueryInterface<IGrfObject>(QueryInterface<IMapObject>(Object)->Duplicate());
    return !r->LoadFromXML(n);
  };
  auto desc = [](const Ref<IXmlNode>& n) { return n->Find("description", 0); };
  EXPECT_TRUE(refused(src, [&](const Ref<IXmlNode>& n) { desc(n)->Find("element-count", 0)->SetValue(TVariant(65536)); }));
  EXPECT_TRUE(refused(src, [&](const Ref<IXmlNode>& n) {
    desc(n)->Find("element", 1)->Find("coord-count", 0)->SetValue(TVariant(70000));
  }));
  Ref<tObjGroup> g(new tObjGroup());
  g->ObjectAdd(Ref<IGrfObjectCore>(src->DuplicateGrf()));
  EXPECT_TRUE(refused(g, [&](const Ref<IXmlNode>& n) { desc(n)->Find("object-count", 0)->SetValue(TVariant(65536)); }));
  EXPECT_TRUE(refused(src, [](const Ref<IXmlNode>& n) {
    for (int i = 0; i < 65536; ++i) n->Write("label", TVariant::Null());
  }));
  // At the stored form's counts, and with a count beyond the children, they read.
  EXPECT_FALSE(refused(g, [&](const Ref<IXmlNode>& n) { desc(n)->Find("object-count", 0)->SetValue(TVariant(65535)); }));
  EXPECT_FALSE(refused(src, [](const Ref<IXmlNode>& n) {
    for (int i = 0; i < 65535; ++i) n->Write("label", TVariant::Null());
  }));

  TDynCoordFArray many(65535);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = TMapCoordF{1000.0 + static_cast<double>(i) * 0.001, 2000};
  Ref<TObjLine> big(new TObjLine());
  big->SetElements(TLines{many});
  Ref<IXmlNode> n = big->SaveToXML();
  ASSERT_TRUE(n);
  Ref<TObjLine> back(new TObjLine());
  ASSERT_TRUE(back->LoadFromXML(n));
  EXPECT_EQ(back->Elements(), big->Elements());
}

TEST(GrfXml, AttributeSetsInXmlAndInTheConfiguration) {
  Ref<TObjDimension> d(new TObjDimension());
  TDimensionDisplay dd = d->Display();
  dd.LeaderColor = 11;
  dd.ArrowSize = TMapSize{2.5, muPoint};
  dd.FontStyles = FontStyleBit(fsItalic);
  d->SetDisplay(dd);
  d->SetLeaderDistance(-3);
  TCrossOut c = d->CrossOut();
  c.Kind = ckSimpleDown;
  d->SetCrossOut(c);
  d->SetStyle(0, "Kóty");
  Ref<IXmlNode> n(new TXmlNode("attributes"));
  d->SaveAttributesXML(n);
  Ref<IXmlNode> display = n->Find("display", 0);
  ASSERT_TRUE(display);
  // The cross-out follows the font in kind order and goes with it under "display".
  ASSERT_TRUE(display->Find("CrossOut", 0));
  EXPECT_EQ(display->Find("CrossOut", 0)->ReadStr("CrossKind", 0, ""), "2");
  EXPECT_EQ(display->Find("DimensionLeader", 0)->ReadStr("LeaderColor", 0, ""), "11");
  EXPECT_EQ(display->ReadStr("Style", 0, ""), "Kóty");
  EXPECT_EQ(n->Find("description", 0)->Find("DimensionLeader", 0)->ReadStr("LeaderDistance", 0, ""), "-3");
  Ref<TObjDimension> r(new TObjDimension());
  r->LoadAttributesXML(TXmlDocument::CreateFromXml(TXmlDocument().Text())->DocumentElement());
  r->LoadAttributesXML(n);
  EXPECT_EQ(r->Display().LeaderColor, 11);
  EXPECT_EQ(r->Display().ArrowSize.Units, muPoint);
  EXPECT_EQ(r->Display().FontStyles, FontStyleBit(fsItalic));
  EXPECT_FLOAT_EQ(r->LeaderDistance(), -3);
  EXPECT_EQ(r->CrossOut().Kind, ckSimpleDown);

  Ref<ICfgStorage> cfg(new TCfgStorage());
  d->SaveAttributes(cfg, "Styles\\Kota");
  EXPECT_EQ(cfg->ReadString("Styles\\Kota", "ArrowSize", ""), "2.5 pt");
  Ref<TObjDimension> s(new TObjDimension());
  TGrfAttrFamilies display2;
  display2.set(afDisplay);
  s->LoadAttributes(cfg, "Styles\\Kota", display2);
  EXPECT_EQ(s->Display().LeaderColor, 11);
  EXPECT_FLOAT_EQ(s->LeaderDistance(), 0);  // a description attribute: not of the families asked
  EXPECT_EQ(s->CrossOut().Kind, ckNone);
  TGrfAttrFamilies all;
  all.set();
  s->LoadAttributes(cfg, "Styles\\Kota", all);
  EXPECT_FLOAT_EQ(s->LeaderDistance(), -3);
  EXPECT_EQ(s->CrossOut().Kind, ckSimpleDown);
}

namespace {
// One object of every drawable kind with its display and description changed from the defaults.
std::vector<Ref<IGrfObject>> EveryKind() {
  std::vector<Ref<IGrfObject>> r;
  Ref<TObjPoint> p(new TObjPoint());
  p->SetOrigin(TMapCoordF{1000.125, 2000.5});
  p->SetDefNumber(3);
  p->SetRotation(0.123456f);
  p->SetParameter("výška", "#originY");
  p->SetParameter("a b", "1");
  r.push_back(Ref<IGrfObject>(p));
  Ref<TObjLine> l(new TObjLine());
  l->SetElements(TLines{{TMapCoordF{1000, 2000}, TMapCoordF{1010, 2005}}, {TMapCoordF{1020, 2000}, TMapCoordF{1030, 2001}}});
  l->SetTrafficDirection(tdBackward);
  l->SetStationing(TStationing{true, 1.25f, 99.5f});
  TLineDisplayRec ld = LineDisplayDefault();
  ld.LineMode = dmCustom;
  ld.CustomDefLink = "Čáry";
  ld.CustomZoomWidth = 0.3f;
  ld.LineStartCap = lcFillArrow;
  l->SetDisplayRec(ld);
  r.push_back(Ref<IGrfObject>(l));
  Ref<tObjArea> a(new tObjArea());
  a->SetElements(TLines{{TMapCoordF{1000, 2000}, TMapCoordF{1010, 2000}, TMapCoordF{1010, 2010}}});
  TAreaDisplayRec ad = DefaultAreaDisplay();
  ad.FillingMode = dmStandard;
  ad.FillingHatchStyle = hsBrick;
  ad.FillingHatchAngle = 0.7f;
  ad.CustomFillingMoveY = 0.1f;
  ad.CustomFillingOwnAttribs.UseFillingColor = true;
  ad.CustomFillingOwnAttribs.FillingColor = 7;
  a->SetAreaDisplay(ad);
  r.push_back(Ref<IGrfObject>(a));
  Ref<TObjText> t(new TObjText());
  t->SetOrigin(TMapCoordF{1000, 2000});
  t->SetText("Lípa <č. 5> & \"dub\"");
  t->SetRotation(1.1f);
  TTextDisplay td = TextDisplayDefault();
  td.Proportion = 0.85f;
  td.FontStyles = 3;
  t->SetTextDisplay(td);
  r.push_back(Ref<IGrfObject>(t));
  Ref<tObjEllipse> e(new tObjEllipse());
  e->SetOrigin(TMapCoordF{1000, 2000});
  e->SetLockAxes(false);
  e->SetAxisB(5.25);
  e->SetAxisA(2);
  e->SetRotation(0.333);
  e->SetEndAngle(2.5);
  r.push_back(Ref<IGrfObject>(e));
  Ref<TObjPicture> pic(new TObjPicture());
  QImage img(3, 2, QImage::Format_ARGB32);
  img.fill(0xFF00FF00u);
  pic->Holder()->LoadFromBitmap(img);
  TPictureDescriptionRec pd;
  pd.Origin = TMapCoordF{1000, 2000};
  pd.Width = 3.5f;
  pd.Height = 2;
  pd.Rotation = 0.2f;
  pic->SetDescription(pd);
  TPictureDisplay pdd;
  pdd.Gamma = 1.7f;
  pic->SetPictureDisplay(pdd);
  r.push_back(Ref<IGrfObject>(pic));
  Ref<tObjGroup> g(new tObjGroup());
  g->ObjectAdd(Ref<IGrfObjectCore>(l->DuplicateGrf()));
  g->ObjectAdd(Ref<IGrfObjectCore>(p->DuplicateGrf()));
  Ref<tObjGroup> inner(new tObjGroup());
  inner->ObjectAdd(Ref<IGrfObjectCore>(a->DuplicateGrf()));
  g->ObjectAdd(Ref<IGrfObjectCore>(inner));
  r.push_back(Ref<IGrfObject>(g));
  Ref<tObjArc> arc(new tObjArc());
  arc->SetOrigin(TMapCoordF{1000, 2000});
  arc->SetAxisB(4);
  arc->SetStartAngle(0.25);
  arc->SetEndAngle(1.75);
  arc->SetDensity(90);
  r.push_back(Ref<IGrfObject>(arc));
  return r;
}
}  // namespace

TEST(GrfXml, EveryKindPassesTheSchemaAndReadsBackEqual) {
  Ref<TMapObjects> list(new TMapObjects());
  for (const auto& o : EveryKind()) list->Add(Ref<IMapObject>(o));
  Ref<IXmlDocument> doc = list->SaveToXML();
  ASSERT_TRUE(doc);
  const std::string text = doc->Text();
  Ref<TMapObjects> back(new TMapObjects(text));
  ASSERT_EQ(back->Count(), list->Count());
  for (int i = 0; i < list->Count(); ++i) {
    EXPECT_EQ(back->GetObject(i)->Kind(), list->GetObject(i)->Kind());
    EXPECT_TRUE(list->GetObject(i)->SameObject(back->GetObject(i))) << static_cast<int>(list->GetObject(i)->Kind());
  }
  // The stream and clipboard form of the same list.
  std::vector<std::uint8_t> bytes;
  TGrfWriter w(bytes);
  ASSERT_TRUE(list->SaveToStreamData(w));
  Ref<TMapObjects> fromStream(new TMapObjects());
  TGrfReader r(bytes.data(), bytes.size());
  std::string log;
  ASSERT_TRUE(fromStream->LoadFromStreamData(r, log)) << log;
  for (int i = 0; i < list->Count(); ++i) EXPECT_TRUE(list->GetObject(i)->SameObject(fromStream->GetObject(i)));
  const std::string v = Validate(dynamic_cast<TXmlDocument*>(doc.get())->Bytes());
  if (v == "skip") GTEST_SKIP() << "xmllint missing";
  EXPECT_EQ(v, "ok") << text;
}
