// Style and label themes: the list of themes, its orders, the payload of both data versions and
// the XML form; theme numbers beyond 16 bits are refused.

#include <gtest/gtest.h>

#include "objects/nonvisual/T_ObjThemes.h"
#include "objects/nonvisual/tests/NVTestKit.h"

using namespace korvi;
using namespace korvi::nvtest;

TEST(Themes, ClearedListHoldsThemeZero) {
  for (Ref<TObjStyleThemes> t : {Ref<TObjStyleThemes>(new TObjStyleThemes()), Ref<TObjStyleThemes>(new TObjLabelThemes())}) {
    ASSERT_EQ(t->ThemeCount(), 1);
    EXPECT_EQ(t->GetTheme(0), (TGrfThemeRec{0, "bez tématu"}));
    // A cleared object stores its one theme.
    EXPECT_EQ(SavedPayload(Ref<IMapObject>(t)),
              (std::vector<std::uint8_t>{1, 1, 0, 0, 0, 0, 0, 10, 0, 0, 0, 'b', 0, 'e', 0, 'z', 0, ' ', 0,
                                         't', 0, 0xE9, 0, 'm', 0, 'a', 0, 't', 0, 'u', 0}));
    t->ThemesClear();
    EXPECT_EQ(t->ThemeCount(), 0);
    EXPECT_EQ(SavedData(Ref<IMapObject>(t)), std::vector<std::uint8_t>{254});
  }
  EXPECT_EQ(Ref<TObjStyleThemes>(new TObjLabelThemes())->Kind(), 141);
  EXPECT_TRUE(QueryInterface<IObjLabelThemes>(Ref<IMapObject>(new TObjLabelThemes())));
}

TEST(Themes, AddingKeepsNumbersAscendingAndNamesUnique) {
  Ref<TObjStyleThemes> t(new TObjStyleThemes());
  EXPECT_TRUE(t->ThemeAdd(5, "Pět"));
  EXPECT_TRUE(t->ThemeAdd(2, "Dva"));
  EXPECT_TRUE(t->ThemeAdd(9, "Devět"));
  EXPECT_EQ(t->ThemeNumbers(), (std::vector<std::int32_t>{0, 2, 5, 9}));
  EXPECT_FALSE(t->ThemeAdd(7, "DVA"));
  EXPECT_FALSE(t->ThemeAdd(5, "Jiné"));
  EXPECT_FALSE(t->ThemeAdd(65536, "Velké"));
  EXPECT_FALSE(t->ThemeAdd(-1, "Záporné"));
  EXPECT_TRUE(t->ThemeAdd(65535, "Největší"));
  EXPECT_EQ(t->ThemeCount(), 5);
  t->SetThemeName(9, "Dva");  // renaming does not check
  EXPECT_EQ(t->ThemeName(9), "Dva");
  EXPECT_EQ(t->ThemeName(4), "");
  EXPECT_EQ(t->ThemeName(4, "výchozí"), "výchozí");
  EXPECT_TRUE(t->ThemeDelete(2));
  EXPECT_FALSE(t->ThemeDelete(2));
  EXPECT_EQ(t->ThemeIndex(9), 2);

  Ref<TObjStyleThemes> back = ThroughRow(t);
  EXPECT_EQ(back->ThemeName(65535), "Největší");
}

TEST(Themes, OrdersOfTheStringList) {
  Ref<TObjStyleThemes> t(new TObjStyleThemes());
  t->ThemesClear();
  Ref<IXmlDocument> doc = TXmlDocument::CreateFromXml(
      "<?xml version=\"1.0\"?>\r\n<nv-object><version>1.4</version><themes>"
      "<theme><number>10</number><name>b</name></theme><theme><number>9</number><name>C</name></theme>"
      "<theme><number>100</number><name>a</name></theme></themes></nv-object>");
  ASSERT_TRUE(t->LoadFromXML(doc->DocumentElement()));
  EXPECT_EQ(t->ThemeNumbers(), (std::vector<std::int32_t>{10, 9, 100}));  // as stored
  EXPECT_EQ(t->ThemesCommaText(0), "9=C,10=b,100=a");
  EXPECT_EQ(t->ThemesCommaText(1), "100=a,10=b,9=C");
  EXPECT_EQ(t->ThemesCommaText(2), "10=b,9=C,100=a");
}

TEST(Themes, PayloadVersionsAndXml) {
  TB v0;
  v0.u8(0).i32(2).u16(3).ansi32("Léto").u16(65535).ansi32("Zima");
  Ref<TObjStyleThemes> t0 = LoadRowOk<TObjStyleThemes>(PayloadRow(140, Ver(1, 4), v0.V));
  EXPECT_EQ(t0->ThemeNumbers(), (std::vector<std::int32_t>{3, 65535}));
  EXPECT_EQ(t0->ThemeName(3), "Léto");
  // An object of 0.0 has no version byte: its payload is read as version 0.
  std::vector<std::uint8_t> noByte(v0.V.begin() + 1, v0.V.end());
  Ref<TObjLabelThemes> t1 = LoadRowOk<TObjLabelThemes>(PayloadRow(141, Ver(0, 0), noByte));
  EXPECT_EQ(t1->ThemeName(65535), "Zima");
  bool ok = true;
  std::string log;
  LoadRow<TObjStyleThemes>(PayloadRow(140, Ver(1, 4), {2}), ok, log);
  EXPECT_EQ(log, "chyba čtení: neznámá verze dat (2)");

  Ref<TObjStyleThemes> t(new TObjStyleThemes());
  t->ThemeAdd(4, "Čtyři");
  for (const Ref<TObjStyleThemes>& back : {ThroughRow(t), ThroughStream(t), ThroughXml(t)})
    EXPECT_EQ(back->ThemeNumbers(), (std::vector<std::int32_t>{0, 4}));
  EXPECT_EQ(t->SaveToXML()->Find("themes", 0)->Find("theme", 1)->Caption(), "téma č. 4");
  // XML without "themes" keeps the cleared list; a number that 16 bits cannot hold is not stored.
  Ref<IXmlDocument> none = TXmlDocument::CreateFromXml("<?xml version=\"1.0\"?>\r\n<nv-object><version>1.4</version></nv-object>");
  ASSERT_TRUE(t->LoadFromXML(none->DocumentElement()));
  EXPECT_EQ(t->ThemeNumbers(), (std::vector<std::int32_t>{0}));
  Ref<IXmlDocument> big = TXmlDocument::CreateFromXml(
      "<?xml version=\"1.0\"?>\r\n<nv-object><version>1.4</version><themes><theme><number>70000</number></theme>"
      "</themes></nv-object>");
  ASSERT_TRUE(t->LoadFromXML(big->DocumentElement()));
  TGrfFileRec rec;
  testlog::TLogMark mark;
  EXPECT_FALSE(t->SaveToData(rec));
  EXPECT_NE(mark.Text().find("70000"), std::string::npos);
}

TEST(Themes, InformationText) {
  Ref<TObjStyleThemes> t(new TObjStyleThemes());
  t->ThemeAdd(12, "Léto");
  TStringList l;
  t->InfoNVData(l);
  ASSERT_EQ(l.Count(), 6);
  EXPECT_EQ(l[1], "   Počet: 2");
  EXPECT_EQ(l[5], "    2.     12   Léto");
}
