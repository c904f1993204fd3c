// Style files: the order of styles, their capacity, applying them to objects and records, every
// data version of the payload and the XML form.

#include <gtest/gtest.h>

#include "objects/R_ObjFactory.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "mapview/T_MapCanvasGdi.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjStyles.h"
#include "objects/nonvisual/tests/NVTestKit.h"
#include "objects/tests/ObjTestKit.h"
#include "ui/R_Msg.h"

using namespace korvi;
using namespace korvi::nvtest;

namespace {

Ref<IGrfObject> Line(int Colour, double Width = 0.5) {
  Ref<IGrfObject> l = QueryInterface<IGrfObject>(CreateMapObjectByKind(2));
  l->SetAttributeByKind(akLineColor, TVariant(Colour));
  l->SetAttributeByKind(akLineWidth, TVariant(std::to_string(Width) + " m"));
  return l;
}
Ref<IGrfObject> Area(int Colour) {
  Ref<IGrfObject> a = QueryInterface<IGrfObject>(CreateMapObjectByKind(3));
  a->SetAttributeByKind(akFillingFgColor, TVariant(Colour));
  return a;
}

std::vector<std::string> StyleNames(const Ref<tObjStyles>& S) {
  std::vector<std::string> n;
  for (int i = 0; i < S->StyleCount(); ++i)
    n.push_back(S->GetStyleRec(i).Name + "/" + std::to_string(S->GetStyleRec(i).StyleObj->Kind()));
  return n;
}

// The sample's display part and label display as the graphic object writes them.
std::vector<std::uint8_t> DisplayBytes(const Ref<IGrfObject>& O, bool Label) {
  std::vector<std::uint8_t> b;
  TGrfWriter w(b);
  O->SaveDisplay(w);
  if (Label) O->SaveLabelDisplay(w);
  return b;
}

bool SameDisplay(const Ref<IGrfObject>& A, const Ref<IGrfObject>& B) {
  return DisplayBytes(A, true) == DisplayBytes(B, true);
}

}  // namespace

TEST(Styles, KeptInOrderOfNameAndKind) {
  Ref<tObjStyles> s(new tObjStyles());
  s->StyleWrite("b", "", Line(1));
  s->StyleWrite("A", "", Area(2));
  s->StyleWrite("a", "", Line(3));
  EXPECT_EQ(StyleNames(s), (std::vector<std::string>{"a/2", "A/3", "b/2"}));
  EXPECT_TRUE(s->StyleExists("B", 2));
  EXPECT_FALSE(s->StyleExists("B", 3));

  // The same name and kind again: one entry, its description and sample replaced, its name kept.
  Ref<IGrfObject> other = Line(9);
  s->StyleWrite("B", "nový", other);
  EXPECT_EQ(s->StyleCount(), 3);
  const TStyleRec r = s->StyleFind("b", 2);
  EXPECT_EQ(r.Name, "b");
  EXPECT_EQ(r.Description, "nový");
  EXPECT_EQ(r.StyleObj.get(), other.get());
  EXPECT_EQ(other->Definition(), gdStyle);

  s->StyleDelete("A", 3);
  EXPECT_EQ(StyleNames(s), (std::vector<std::string>{"a/2", "b/2"}));
  EXPECT_FALSE(s->StyleFind("A", 3).StyleObj);
}

TEST(Styles, CapacityDoublesAndInfoCountsOnlyStylesInUse) {
  Ref<tObjStyles> s(new tObjStyles());
  s->StyleWrite("s0", "", Line(0));
  EXPECT_EQ(s->Capacity(), 10);
  for (int i = 1; i < 10; ++i) s->StyleWrite("s" + std::to_string(i), "", Line(i));
  EXPECT_EQ(s->Capacity(), 10);
  s->StyleWrite("s10", "", Line(10));
  EXPECT_EQ(s->Capacity(), 20);
  const std::string info = InfoText(Ref<IMapObject>(s));
  EXPECT_EQ(info.rfind("Počet stylů: 11", 0), 0u);
  int styles = 0;
  for (std::size_t p = info.find("Styl: "); p != std::string::npos; p = info.find("Styl: ", p + 1)) ++styles;
  EXPECT_EQ(styles, 11);
  EXPECT_NE(info.find("Styl: s10 -  (Linie)"), std::string::npos);
}

TEST(Styles, ApplyingToObjectsAndRecords) {
  Ref<tObjStyles> s(new tObjStyles());
  Ref<IGrfObject> sample = Line(7, 2.0);
  TTextCfg label = DefaultLabelDisplay();
  label.FontName = "Verdana";
  sample->SetLabelDisplay(label);
  TCrossOut cross = DefaultCrossOut();
  cross.LineColor = 5;
  sample->SetCrossOut(cross);
  s->StyleWrite("Cesta", "", sample);

  Ref<IGrfObject> obj = Line(1, 0.1);
  EXPECT_TRUE(s->StyleApply("", obj));
  EXPECT_EQ(AttrToInt(obj->GetAttributeByKind(akLineColor)), 1);
  EXPECT_TRUE(s->StyleApply("cesta", obj));
  EXPECT_EQ(AttrToInt(obj->GetAttributeByKind(akLineColor)), 7);
  EXPECT_EQ(obj->LabelDisplay().FontName, "Verdana");

  // No style of the object's kind: display and label display cleared, false.
  Ref<IGrfObject> fresh = QueryInterface<IGrfObject>(CreateMapObjectByKind(2));
  Ref<IGrfObject> painted = Line(4, 3.0);
  painted->SetLabelDisplay(label);
  EXPECT_FALSE(s->StyleApply("Jiná", painted));
  EXPECT_EQ(DisplayAttrs(painted).size(), DisplayAttrs(fresh).size());
  EXPECT_TRUE(SameDisplay(painted, fresh));

  TGrfAttrs disp;
  EXPECT_TRUE(s->StyleApplyDisp("Cesta", 2, disp));
  EXPECT_EQ(disp.size(), DisplayAttrs(sample).size());
  EXPECT_FALSE(s->StyleApplyDisp("Cesta", 3, disp));  // the area's default display
  EXPECT_EQ(disp.size(), DisplayAttrs(QueryInterface<IGrfObject>(CreateMapObjectByKind(3))).size());
  s->StyleWrite("Skup", "", QueryInterface<IGrfObject>(CreateMapObjectByKind(8)));
  TGrfAttrs kept = {TGrfAttr{akLineColor, TVariant(3)}};
  EXPECT_TRUE(s->StyleApplyDisp("Skup", 8, kept));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(AttrToInt(kept[0].Value), 3);

  TCrossOut c;
  EXPECT_TRUE(s->StyleApplyCrossOut("Cesta", 2, c));
  EXPECT_EQ(c.LineColor, 5);
  EXPECT_FALSE(s->StyleApplyCrossOut("Cesta", 3, c));
  EXPECT_EQ(c.LineColor, DefaultCrossOut().LineColor);
  TTextCfg t;
  EXPECT_TRUE(s->StyleApplyLabelDisp("Cesta", 2, t));
  EXPECT_EQ(t.FontName, "Verdana");
  EXPECT_FALSE(s->StyleApplyLabelDisp("x", 2, t));
  EXPECT_TRUE(SameTextCfg(t, DefaultLabelDisplay()));

  // Through the object model's contract: the attributes the style gives for the kind.
  TGrfAttrs attrs;
  EXPECT_TRUE(Ref<IObjStyles>(s)->StyleAttrs("Cesta", 2, attrs));
  EXPECT_FALSE(Ref<IObjStyles>(s)->StyleAttrs("Cesta", 9, attrs));

  TSilentModeScope silent;
  testlog::TLogMark mark;
  s->StyleWrite("nic", "", nullptr);
  EXPECT_EQ(s->StyleCount(), 2);
  EXPECT_NE(mark.Text().find("StyleWrite: Object is nil"), std::string::npos);
}

TEST(Styles, CurrentPayloadAndOlderVersions) {
  Ref<tObjStyles> s(new tObjStyles());
  Ref<IGrfObject> sample = Line(7, 2.0);
  s->StyleWrite("a", "d", sample);
  TB golden;
  golden.u8(2).i32(1).i32(1).u16('a').i32(1).u16('d').u8(2);
  for (std::uint8_t b : DisplayBytes(sample, true)) golden.u8(b);
  EXPECT_EQ(SavedPayload(Ref<IMapObject>(s)), golden.V);

  Ref<tObjStyles> back = LoadRowOk<tObjStyles>(PayloadRow(132, Ver(1, 4), golden.V));
  ASSERT_EQ(back->StyleCount(), 1);
  EXPECT_TRUE(SameDisplay(back->GetStyleRec(0).StyleObj, sample));
  EXPECT_EQ(back->GetStyleRec(0).StyleObj->Definition(), gdStyle);

  // Version 1: long ANSI texts; version 0: 16-bit count, short ANSI, no label display (the
  // default one).
  TTextCfg label = DefaultLabelDisplay();
  label.FontName = "Tahoma";
  sample->SetLabelDisplay(label);
  TB v1;
  v1.u8(1).i32(1).ansi32("Živý").ansi32("").u8(2);
  for (std::uint8_t b : DisplayBytes(sample, true)) v1.u8(b);
  Ref<tObjStyles> s1 = LoadRowOk<tObjStyles>(PayloadRow(132, Ver(1, 4), v1.V));
  ASSERT_EQ(s1->StyleCount(), 1);
  EXPECT_EQ(s1->GetStyleRec(0).Name, "Živý");
  EXPECT_EQ(s1->GetStyleRec(0).StyleObj->LabelDisplay().FontName, "Tahoma");
  TB v0;
  v0.u8(0).u16(1).ansi8("x").ansi8("y").u8(2);
  for (std::uint8_t b : DisplayBytes(sample, false)) v0.u8(b);
  Ref<tObjStyles> s0 = LoadRowOk<tObjStyles>(PayloadRow(132, Ver(1, 4), v0.V));
  ASSERT_EQ(s0->StyleCount(), 1);
  EXPECT_EQ(AttrToInt(s0->GetStyleRec(0).StyleObj->GetAttributeByKind(akLineColor)), 7);
  EXPECT_TRUE(SameTextCfg(s0->GetStyleRec(0).StyleObj->LabelDisplay(), DefaultLabelDisplay()));

  bool ok = true;
  std::string log;
  LoadRow<tObjStyles>(PayloadRow(132, Ver(1, 4), {3}), ok, log);
  EXPECT_EQ(log, "chyba čtení: neznámá verze dat (3)");
}

TEST(Styles, AStyleThatCannotBeReadEndsTheLoad) {
  // Two styles, the second of a kind without an object: the load fails and no style is dropped
  // or half kept; the styles read before stay.
  Ref<IGrfObject> sample = Line(7, 2.0);
  TB p;
  p.u8(2).i32(2).i32(1).u16('a').i32(0).u8(2);
  for (std::uint8_t b : DisplayBytes(sample, true)) p.u8(b);
  p.i32(1).u16('b').i32(0).u8(0);
  for (std::uint8_t b : DisplayBytes(sample, true)) p.u8(b);
  Ref<tObjStyles> s(new tObjStyles());
  s->StyleWrite("stará", "", Line(1));
  std::string log;
  EXPECT_FALSE(s->LoadFromData(PayloadRow(132, Ver(1, 4), p.V), log));
  EXPECT_NE(log.find("styl druhu 0 nelze vytvořit"), std::string::npos) << log;
  ASSERT_EQ(s->StyleCount(), 1);
  EXPECT_EQ(s->GetStyleRec(0).Name, "stará");
}

TEST(Styles, RoundTripsInEveryFormAndTheThemeIsTheSpecif) {
  Ref<tObjStyles> s(new tObjStyles());
  s->SetTheme(3);
  EXPECT_EQ(s->Specif(), 3);
  Ref<IGrfObject> sample = Line(7, 2.0);
  s->StyleWrite("Cesta", "popis", sample);
  s->StyleWrite("Plocha", "", Area(4));
  for (const Ref<tObjStyles>& back : {ThroughRow(s), ThroughStream(s)}) {
    ASSERT_EQ(back->StyleCount(), 2);
    EXPECT_EQ(back->Theme(), 3);
    EXPECT_TRUE(SameDisplay(back->StyleFind("Cesta", 2).StyleObj, sample));
    EXPECT_EQ(back->StyleFind("Cesta", 2).Description, "popis");
  }
  // XML keeps the display but not the label display.
  Ref<tObjStyles> x = ThroughXml(s);
  ASSERT_EQ(x->StyleCount(), 2);
  EXPECT_EQ(x->Theme(), 0);  // Specif is not part of the XML form
  EXPECT_EQ(DisplayBytes(x->StyleFind("Cesta", 2).StyleObj, false), DisplayBytes(sample, false));
  EXPECT_EQ(AttrToInt(x->StyleFind("Plocha", 3).StyleObj->GetAttributeByKind(akFillingFgColor)), 4);
  Ref<IXmlNode> styles = s->SaveToXML()->Find("styles", 0);
  EXPECT_EQ(styles->ReadInteger("Count", 0, -1), 2);
  EXPECT_EQ(styles->Find("style", 1)->Caption(), "styl č. 2");
  EXPECT_EQ(styles->Find("style", 0)->Find("kind", 0)->Description(), "Linie");
}

TEST(Styles, XmlStyleOfKindZeroIsRefused) {
  Ref<IXmlDocument> doc = TXmlDocument::CreateFromXml(
      "<?xml version=\"1.0\"?>\r\n<nv-object><version>1.4</version><styles><Count>1</Count>"
      "<style><name>x</name><kind>0</kind></style></styles></nv-object>");
  Ref<tObjStyles> s(new tObjStyles());
  EXPECT_FALSE(s->LoadFromXML(doc->DocumentElement()));
  EXPECT_EQ(s->StyleCount(), 0);
  Ref<IXmlDocument> none = TXmlDocument::CreateFromXml(
      "<?xml version=\"1.0\"?>\r\n<nv-object><version>1.4</version></nv-object>");
  EXPECT_TRUE(s->LoadFromXML(none->DocumentElement()));
  EXPECT_EQ(s->StyleCount(), 0);
}

// A styled drawing reads a style's attributes once and keeps them from one object to the next;
// whatever changes the style list or its palette shows in the very next drawing: a sample changed
// and written back, a new sample, the style deleted, the list read anew or assigned, a colour of
// the styles' palette changed.
TEST(Styles, TheNextDrawingShowsAStyleOrPaletteChangedSinceTheLast) {
  objtestkit::TRegistry reg;
  Ref<tObjStyles> s(new tObjStyles());
  Ref<IGrfObject> sample = Line(4, 3.0);
  s->StyleWrite("116", "", sample);
  Ref<TObjPalette> stylesPalette(new TObjPalette());
  stylesPalette->LoadDefault();
  TGrfDrawCfg cfg = objtestkit::PaletteDrawCfg();
  cfg.Styles = Ref<IObjStyles>(s);
  cfg.StylesPalette = Ref<IObjPalette>(stylesPalette);
  Ref<TObjLine> obj(new TObjLine());
  obj->SetElements(TLines{{objtestkit::At(20, 100), objtestkit::At(180, 100)}});
  obj->SetAttributeByKind(akLineColor, TVariant(1));
  obj->SetAttributeByKind(akLineWidth, TVariant("3 m"));
  obj->SetStyle(cfg.StyleTheme, "116");
  const auto drawn = [&] {
    QImage img = objtestkit::NewImage();
    Ref<TMapCanvasGdi> mc(new TMapCanvasGdi(img));
    objtestkit::SetMetreProjection(mc->Projection().get());
    obj->Draw(mc.get(), cfg, dmNormal);
    return img.pixel(100, 100) & 0xFFFFFFu;
  };
  const auto colour = [&](int Index) { return stylesPalette->GetColor(Index) & 0xFFFFFFu; };
  for (int a : {1, 2, 4, 6, 9})
    for (int b : {1, 2, 4, 6, 9}) ASSERT_TRUE(a == b || colour(a) != colour(b)) << a << " " << b;

  EXPECT_EQ(drawn(), colour(4));
  EXPECT_EQ(drawn(), colour(4));
  // The style editor's way: the sample changed in place, then written under its name.
  sample->SetAttributeByKind(akLineColor, TVariant(9));
  s->StyleWrite("116", "", sample);
  EXPECT_EQ(drawn(), colour(9));
  stylesPalette->SetColor(9, 0xFF123456u);
  EXPECT_EQ(drawn(), 0x123456u);
  s->StyleWrite("116", "", Line(2, 3.0));
  EXPECT_EQ(drawn(), colour(2));
  // The style's file read anew, and another list assigned.
  Ref<tObjStyles> other(new tObjStyles());
  other->StyleWrite("116", "", Line(6, 3.0));
  TGrfFileRec rec;
  ASSERT_TRUE(other->SaveToData(rec));
  std::string log;
  ASSERT_TRUE(s->LoadFromData(rec, log)) << log;
  EXPECT_EQ(drawn(), colour(6));
  other->StyleWrite("116", "", Line(4, 3.0));
  s->Assign(Ref<IMapObject>(other));
  EXPECT_EQ(drawn(), colour(4));
  // Deleted: the object's own colour (of the styles' palette, as the object names a style).
  s->StyleDelete("116", 2);
  EXPECT_EQ(drawn(), colour(1));
}

// A lookup remembers its last answer (a drawing asks for one name object after object); every
// change of the list is seen by the next lookup of the same name and kind, found or not found
// before: a style added in front of it (its place moves), written anew, deleted, the list
// cleared, assigned or read anew; a name that differs only in case is the same style.
TEST(Styles, ALookupAfterAChangeOfTheListFindsWhatTheListHoldsNow) {
  Ref<tObjStyles> s(new tObjStyles());
  const auto place = [&](const std::string& Name, TGrfKind Kind) {
    // Twice: the second answer comes from what the first remembered.
    const TStyleRec first = s->StyleFind(Name, Kind);
    const TStyleRec second = s->StyleFind(Name, Kind);
    EXPECT_EQ(first.StyleObj.get(), second.StyleObj.get()) << Name;
    return first.StyleObj ? first.StyleObj->Kind() * 1000 + first.StyleObj->GetAttributeByKind(akLineColor).AsInteger()
                          : -1;
  };
  s->StyleWrite("116", "", Line(1));
  EXPECT_EQ(place("116", 2), 2001);
  EXPECT_EQ(place("140", 2), -1);
  s->StyleWrite("140", "", Line(2));
  EXPECT_EQ(place("140", 2), 2002);
  // Added in front of both: their places move by one.
  s->StyleWrite("100", "", Line(3));
  EXPECT_EQ(place("116", 2), 2001);
  EXPECT_EQ(place("140", 2), 2002);
  EXPECT_EQ(place("100", 2), 2003);
  s->StyleWrite("116", "", Line(4));
  EXPECT_EQ(place("116", 2), 2004);
  EXPECT_EQ(place("116", 3), -1);
  s->StyleDelete("100", 2);
  EXPECT_EQ(place("100", 2), -1);
  EXPECT_EQ(place("116", 2), 2004);
  EXPECT_EQ(place("140", 2), 2002);
  // Letters in another case name the same style.
  s->StyleWrite("Plot", "", Line(5));
  EXPECT_EQ(place("plot", 2), 2005);
  EXPECT_EQ(place("PLOT", 2), 2005);

  Ref<tObjStyles> other(new tObjStyles());
  other->StyleWrite("116", "", Line(6));
  other->StyleWrite("100", "", Line(7));
  s->Assign(Ref<IMapObject>(other));
  EXPECT_EQ(place("116", 2), 2006);
  EXPECT_EQ(place("100", 2), 2007);
  EXPECT_EQ(place("140", 2), -1);
  other->StyleWrite("140", "", Line(8));
  TGrfFileRec rec;
  ASSERT_TRUE(other->SaveToData(rec));
  std::string log;
  ASSERT_TRUE(s->LoadFromData(rec, log)) << log;
  EXPECT_EQ(place("140", 2), 2008);
  EXPECT_EQ(place("116", 2), 2006);
  s->Clear();
  EXPECT_EQ(place("116", 2), -1);
}
