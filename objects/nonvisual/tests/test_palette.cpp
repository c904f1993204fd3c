// The colour palette: payloads of every data version, the XML form, look-ups and edits, the
// configuration storage and the information text.

#include <gtest/gtest.h>

#include "base/T_CfgStorage.h"
#include "mapview/MapCanvasVcl.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/tests/NVTestKit.h"

using namespace korvi;
using namespace korvi::nvtest;

TEST(Palette, CurrentPayloadIsTheGoldenVector) {
  Ref<TObjPalette> p(new TObjPalette());
  p->ColorAdd(0xFFFF0000u, "Čer");
  p->ColorAdd(0x8000FF00u, "");
  p->SetColumnCount(4);
  const std::vector<std::uint8_t> golden = {
      2, 2, 0,
      0x00, 0x00, 0xFF, 0xFF, 3, 0, 0, 0, 0x0C, 0x01, 'e', 0, 'r', 0,
      0x00, 0xFF, 0x00, 0x80, 0, 0, 0, 0,
      4, 0, 0, 0};
  EXPECT_EQ(SavedPayload(Ref<IMapObject>(p)), golden);
  Ref<TObjPalette> back = LoadRowOk<TObjPalette>(PayloadRow(130, Ver(1, 4), golden));
  EXPECT_EQ(back->GetColorName(0), "Čer");
  EXPECT_EQ(back->GetColor(1), 0x8000FF00u);
  EXPECT_EQ(back->ColumnCount(), 4);
}

TEST(Palette, OlderDataVersions) {
  TB v0;
  v0.u16(1).u32(0xFF112233u).ansi8("Modrá");
  for (bool withByte : {true, false}) {
    TB p;
    if (withByte) p.u8(0);
    p.add(v0);
    Ref<TObjPalette> pal(new TObjPalette());
    pal->SetColumnCount(3);
    std::string log;
    ASSERT_TRUE(pal->LoadFromData(PayloadRow(130, withByte ? Ver(1, 0) : Ver(0, 0), p.V), log)) << log;
    EXPECT_EQ(pal->ColumnCount(), 8);  // version 0 has none: 8 whatever it was
    EXPECT_EQ(pal->GetColorName(0), "Modrá");
    EXPECT_EQ(pal->GetColor(0), 0xFF112233u);
  }
  TB v1;
  v1.u8(1).u16(1).u32(5).ansi8("x").i32(-2);
  Ref<TObjPalette> p1 = LoadRowOk<TObjPalette>(PayloadRow(130, Ver(1, 4), v1.V));
  EXPECT_EQ(p1->ColumnCount(), -2);  // taken as stored
  bool ok = true;
  std::string log;
  LoadRow<TObjPalette>(PayloadRow(130, Ver(1, 4), {3, 0, 0}), ok, log);
  EXPECT_EQ(log, "chyba čtení: neznámá verze dat (3)");
}

TEST(Palette, RoundTripsInEveryForm) {
  Ref<TObjPalette> p(new TObjPalette());
  p->LoadDefault();
  p->SetColorName(3, "Zelená trávníku");
  p->SetColumnCount(12);
  for (const Ref<TObjPalette>& back : {ThroughRow(p), ThroughStream(p), ThroughXml(p)}) {
    ASSERT_EQ(back->ColorCount(), p->ColorCount());
    for (int i = 0; i < p->ColorCount(); ++i) {
      EXPECT_EQ(back->GetColor(i), p->GetColor(i));
      EXPECT_EQ(back->GetColorName(i), p->GetColorName(i));
    }
    EXPECT_EQ(back->ColumnCount(), 12);
  }
  Ref<IXmlNode> colors = p->SaveToXML()->Find("colors", 0);
  Ref<IXmlNode> first = colors->Find("color", 0)->Find("color", 0);
  EXPECT_EQ(first->Description(), "$" + Format("%.6X", static_cast<int>(p->GetColor(0) & 0xFFFFFF)));
  EXPECT_EQ(colors->Find("color", 1)->Caption(), "barva č. 2");
}

TEST(Palette, XmlDefaultsAndRefusals) {
  auto load = [](const std::string& Body, Ref<TObjPalette>& P) {
    Ref<IXmlDocument> doc = TXmlDocument::CreateFromXml(
        "<?xml version=\"1.0\"?>\r\n<nv-object><version>1.4</version>" + Body + "</nv-object>");
    P = new TObjPalette();
    return P->LoadFromXML(doc->DocumentElement());
  };
  Ref<TObjPalette> p;
  ASSERT_TRUE(load("", p));
  EXPECT_EQ(p->ColorCount(), 0);
  EXPECT_EQ(p->ColumnCount(), 8);
  ASSERT_TRUE(load("<colors><count>2</count><color><name>a</name></color><color><color>4294901760</color></color></colors>", p));
  EXPECT_EQ(p->GetColor(0), 0xFF000000u);
  EXPECT_EQ(p->GetColor(1), 0xFFFF0000u);
  EXPECT_EQ(p->ColumnCount(), 8);
  // A count beyond the children would leave entries that were never described: refused whole.
  EXPECT_FALSE(load("<colors><count>3</count><color/></colors>", p));
  EXPECT_EQ(p->ColorCount(), 0);
}

TEST(Palette, LookUpsAndEdits) {
  Ref<TObjPalette> p(new TObjPalette());
  EXPECT_EQ(p->ColorCount(), 0);
  EXPECT_EQ(p->ColumnCount(), 8);
  EXPECT_EQ(p->GetColor(0), 0xFF000000u);
  EXPECT_EQ(p->GetColorName(0), "");
  EXPECT_FALSE(p->ExistNVData());

  p->SetColorCount(2);
  p->SetColor(0, 0xFFFF0000u);
  p->SetColorCount(4);
  EXPECT_EQ(p->GetColor(0), 0xFFFF0000u);
  EXPECT_EQ(p->GetColor(3), 0xFF000000u);
  EXPECT_EQ(p->GetColorName(2), "$000000");
  EXPECT_EQ(p->ColorIndex(0x00FF0000u), 0);  // alpha is not compared

  Ref<TObjPalette> big(new TObjPalette());
  big->SetColorCount(300);
  big->SetColor(260, 0xFF123456u);
  EXPECT_EQ(big->ColorIndex(0x123456u), 260);
  EXPECT_EQ(big->ColorIndexMax255(0x123456u), -1);
  EXPECT_TRUE(big->ColorExists(0x00123456u));

  p->SetColumnCount(0);
  p->SetColumnCount(-3);
  EXPECT_EQ(p->ColumnCount(), 8);

  testlog::TLogMark mark;
  p->SetColor(4, 1);
  p->SetColorName(-1, "x");
  EXPECT_EQ(mark.Lines(), 2);
  EXPECT_NE(mark.Text().find("TObjPalette: Color index out of range!"), std::string::npos);

  p->ColorInsert(0xFF0000FFu, "modrá", 1);
  EXPECT_EQ(p->GetColorName(1), "modrá");
  EXPECT_EQ(p->ColorCount(), 5);
  p->ColorChange(0, 1);
  EXPECT_EQ(p->GetColor(0), 0xFF0000FFu);
  p->ColorRemove(0);
  EXPECT_EQ(p->GetColor(0), 0xFFFF0000u);

  Ref<TObjPalette> def16(new TObjPalette());
  def16->LoadDefault16();
  Ref<TObjPalette> def(new TObjPalette());
  def->LoadDefault();
  ASSERT_EQ(def16->ColorCount(), 16);
  EXPECT_EQ(def->ColorCount(), 120);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(def16->GetColor(i), def->GetColor(i));
}

TEST(Palette, NoMoreThanSixteenBitsOfEntries) {
  Ref<TObjPalette> p(new TObjPalette());
  p->SetColorCount(65535);
  EXPECT_THROW(p->ColorAdd(1, "navíc"), EGrfDataError);
  EXPECT_THROW(p->ColorInsert(1, "navíc", 0), EGrfDataError);
  EXPECT_THROW(p->SetColorCount(65536), EGrfDataError);
  EXPECT_EQ(p->ColorCount(), 65535);
  EXPECT_EQ(ThroughRow(p)->ColorCount(), 65535);
}

TEST(Palette, ConfigurationStorage) {
  Ref<TObjPalette> p(new TObjPalette());
  p->ColorAdd(0xFF010203u, "první");
  p->ColorAdd(0x7F0A0B0Cu, "druhá");
  Ref<ICfgStorage> cfg(new TCfgStorage());
  p->SaveToStorage("Paleta", cfg);
  EXPECT_EQ(cfg->ReadWord("Paleta", "ColorCount", 0), 2);
  EXPECT_EQ(cfg->ReadString("Paleta", "Colors.1.Name", ""), "druhá");
  Ref<TObjPalette> back(new TObjPalette());
  back->LoadFromStorage("Paleta", cfg);
  ASSERT_EQ(back->ColorCount(), 2);
  EXPECT_EQ(back->GetColor(1), 0x7F0A0B0Cu);
  testlog::TLogMark mark;
  back->SaveToStorage("x", nullptr);
  EXPECT_NE(mark.Text().find("TObjPalette: Unassigned storage!"), std::string::npos);
}

TEST(Palette, InformationTextBreaksRowsByColumns) {
  Ref<TObjPalette> p(new TObjPalette());
  for (int i = 0; i < 20; ++i) p->ColorAdd(0xFF000000u + static_cast<TARGB>(i), "b" + std::to_string(i + 1));
  TStringList lines;
  p->InfoNVData(lines);
  EXPECT_EQ(lines[0], "Paleta: ");
  EXPECT_EQ(lines[1], "   Počet barev: 20");
  EXPECT_EQ(lines[3], "  " + std::string(25, '-'));
  EXPECT_EQ(lines[4], "    1. $FF000000 - b1");
  // Entries 1-8, an empty line, 9-16, an empty line, 17-20.
  EXPECT_EQ(lines.Count(), 4 + 20 + 2);
  EXPECT_EQ(lines[12], "");
  EXPECT_EQ(lines[13], "    9. $FF000008 - b9");
  EXPECT_EQ(lines[21], "");
  p->SetColumnCount(1);
  p->SetPalette(TPalette{{1, "a"}, {2, "b"}});
  TStringList two;
  p->InfoNVData(two);
  EXPECT_EQ(two.Count(), 4 + 2 + 1);
}
