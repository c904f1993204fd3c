// Levels and level groups: the payload of every data version, the XML form, and the operations
// the level editor and the application interface use.

#include <gtest/gtest.h>

#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/tests/NVTestKit.h"

using namespace korvi;
using namespace korvi::nvtest;

namespace {

Ref<TObjLevels> LevelsSample() {
  Ref<TObjLevels> l(new TObjLevels());
  l->SectionAdd("Zeleň");
  l->AddLevel(12, "Stromy\\Listnaté\\Duby");
  l->AddLevel(3, "Keře");
  return l;
}

}  // namespace

TEST(Levels, CurrentPayloadIsTheGoldenVector) {
  Ref<TObjLevels> l(new TObjLevels());
  l->SectionAdd("Ab");
  l->AddLevel(7, "A\\B");
  // version 3; one section "Ab"; one level 7 "A\B"; one group 1 "A" (derived)
  const std::vector<std::uint8_t> golden = {
      3,
      1, 0, 0, 0, 2, 0, 0, 0, 'A', 0, 'b', 0,
      1, 0, 0, 0, 7, 0, 3, 0, 0, 0, 'A', 0, '\\', 0, 'B', 0,
      1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 'A', 0};
  EXPECT_EQ(SavedPayload(Ref<IMapObject>(l)), golden);
  Ref<TObjLevels> back = LoadRowOk<TObjLevels>(PayloadRow(128, Ver(1, 4), golden));
  EXPECT_EQ(back->DynVersion(), 3);
  EXPECT_EQ(back->GetSection(0), "Ab");
  EXPECT_EQ(back->GetLevelName(7), "A\\B");
  ASSERT_EQ(back->GroupCount(), 1);
  EXPECT_EQ(back->GetGroupRec(0).Name, "A");
}

TEST(Levels, OlderDataVersionsAreConverted) {
  // Version 0 (also without its byte in an object of version 0.0): levels with short ANSI names,
  // unsorted; they come sorted, with the groups of their names.
  TB v0;
  v0.u16(2).u16(9).ansi8("P\\R").u16(4).ansi8("P\\Q");
  for (bool withByte : {true, false}) {
    TB p;
    if (withByte) p.u8(0);
    p.add(v0);
    Ref<TObjLevels> l = LoadRowOk<TObjLevels>(PayloadRow(128, withByte ? Ver(1, 4) : Ver(0, 0), p.V));
    EXPECT_EQ(l->DynVersion(), 0);
    EXPECT_EQ(l->AllLevels(), (TWordArray{4, 9}));
    EXPECT_EQ(l->SectionCount(), 0);
    ASSERT_EQ(l->GroupCount(), 1);
    EXPECT_EQ(l->GetGroupRec(0).Number, 1);
    EXPECT_EQ(l->GetGroupRec(0).Name, "P");
  }
  // Version 1: sections and levels in long ANSI (sorted afterwards), no groups stored.
  TB v1;
  v1.u8(1).i32(2).ansi32("Zeleň").ansi32("Cesty").i32(2).u16(5).ansi32("Trávník\\Parter").u16(1).ansi32("Živý plot");
  Ref<TObjLevels> l1 = LoadRowOk<TObjLevels>(PayloadRow(128, Ver(1, 4), v1.V));
  EXPECT_EQ(l1->DynVersion(), 1);
  EXPECT_EQ(l1->GetSection(0), "Cesty");
  EXPECT_EQ(l1->GetSection(1), "Zeleň");
  EXPECT_EQ(l1->AllLevels(), (TWordArray{1, 5}));
  EXPECT_EQ(l1->GetLevelName(1), "Živý plot");
  EXPECT_EQ(l1->GetGroupNumber("trávník"), 1);
  // Version 2: as version 3 in long ANSI; taken as stored (a zero byte inside a text becomes CR).
  TB v2;
  v2.u8(2).i32(1).ansi32("B").i32(1).u16(3).raw(std::string("\x04\x00\x00\x00" "a\0b\0", 8)).i32(1).u16(8).ansi32("G");
  Ref<TObjLevels> l2 = LoadRowOk<TObjLevels>(PayloadRow(128, Ver(1, 4), v2.V));
  EXPECT_EQ(l2->DynVersion(), 2);
  EXPECT_EQ(l2->GetLevelName(3), std::string("a\rb\0", 4));
  ASSERT_EQ(l2->GroupCount(), 1);
  EXPECT_EQ(l2->GetGroupRec(0).Number, 8);
  // Unknown version, and a count beyond the data.
  bool ok = true;
  std::string log;
  LoadRow<TObjLevels>(PayloadRow(128, Ver(1, 4), {4}), ok, log);
  EXPECT_FALSE(ok);
  EXPECT_EQ(log, "chyba čtení: neznámá verze dat (4)");
  Ref<TObjLevels> kept = LevelsSample();
  EXPECT_FALSE(kept->LoadFromData(PayloadRow(128, Ver(1, 4), {3, 0, 0, 0, 0, 9, 0, 0, 0, 1, 0}), log));
  EXPECT_EQ(kept->LevelCount(), 2);  // nothing half filled
}

TEST(Levels, RoundTripsInEveryForm) {
  Ref<TObjLevels> l = LevelsSample();
  l->SectionAdd("Cesty");
  l->AddGroup(40, "Samostatná");
  for (const Ref<TObjLevels>& back : {ThroughRow(l), ThroughStream(l), ThroughXml(l)}) {
    EXPECT_EQ(back->AllLevels(), l->AllLevels());
    EXPECT_EQ(back->GetLevelName(12), "Stromy\\Listnaté\\Duby");
    ASSERT_EQ(back->GroupCount(), l->GroupCount());
    for (int i = 0; i < l->GroupCount(); ++i) EXPECT_EQ(back->GetGroupRec(i), l->GetGroupRec(i));
    ASSERT_EQ(back->SectionCount(), 2);
  }
  // The XML reader sorts the sections.
  EXPECT_EQ(ThroughXml(l)->GetSection(0), "Cesty");
  EXPECT_EQ(ThroughRow(l)->GetSection(0), "Zeleň");
  Ref<IXmlNode> levels = l->SaveToXML()->Find("levels", 0);
  EXPECT_EQ(levels->Caption(), "vrstvy");
  EXPECT_EQ(levels->Find("level", 0)->Caption(), "vrstva č. 0");
  EXPECT_EQ(levels->Find("group", 2)->Caption(), "skupina č. 2");
  EXPECT_EQ(levels->Find("section", 1)->Caption(), "oddíl");
}

TEST(Levels, XmlWithThreeSectionsSortsThem) {
  Ref<IXmlDocument> doc = TXmlDocument::CreateFromXml(
      "<?xml version=\"1.0\"?>\r\n<nv-object><version>1.4</version><kind>128</kind><levels>"
      "<section>c</section><section>a</section><section>b</section>"
      "<level><number>9</number><name>N</name></level><level><number>2</number></level>"
      "</levels></nv-object>");
  Ref<TObjLevels> l(new TObjLevels());
  ASSERT_TRUE(l->LoadFromXML(doc->DocumentElement()));
  ASSERT_EQ(l->SectionCount(), 3);
  EXPECT_EQ(l->GetSection(0), "a");
  EXPECT_EQ(l->GetSection(2), "c");
  EXPECT_EQ(l->AllLevels(), (TWordArray{2, 9}));
  // A number that 16 bits cannot hold is refused, not wrapped.
  Ref<IXmlDocument> bad = TXmlDocument::CreateFromXml(
      "<?xml version=\"1.0\"?>\r\n<nv-object><version>1.4</version><levels>"
      "<level><number>65536</number></level></levels></nv-object>");
  EXPECT_FALSE(l->LoadFromXML(bad->DocumentElement()));
  EXPECT_EQ(l->LevelCount(), 0);
}

TEST(Levels, AddingLevelsNamesThemAndDerivesGroups) {
  Ref<TObjLevels> l(new TObjLevels());
  EXPECT_EQ(l->LevelFreeNumber(), 1);
  ASSERT_TRUE(l->AddLevel(5, "  "));
  EXPECT_EQ(l->GetLevelName(5), "Vrstva č. 5");
  EXPECT_EQ(l->GroupCount(), 0);
  EXPECT_EQ(l->LevelFreeNumber(), 6);
  EXPECT_FALSE(l->AddLevel(5, "jiná"));

  ASSERT_TRUE(l->AddLevel(3, "A\\B\\C"));
  ASSERT_EQ(l->GroupCount(), 2);
  EXPECT_EQ(l->GetGroupRec(0), (tGrfLevelRec{1, "A"}));
  EXPECT_EQ(l->GetGroupRec(1), (tGrfLevelRec{2, "A\\B"}));
  ASSERT_TRUE(l->AddLevel(4, "a\\b\\D"));
  EXPECT_EQ(l->GroupCount(), 2);

  ASSERT_TRUE(l->AddLevel(8, "X"));
  EXPECT_FALSE(l->AddLevel(7, "x"));
  EXPECT_EQ(l->FindLevelName("x"), 8);

  Ref<TObjLevels> o(new TObjLevels());
  for (std::uint16_t n : {9, 2, 5}) o->AddLevel(n, "L" + std::to_string(n));
  EXPECT_EQ(o->AllLevels(), (TWordArray{2, 5, 9}));
  EXPECT_EQ(o->GetLevelIndex(5), 1);
  EXPECT_EQ(o->GetLevelIndex(6), -1);
  EXPECT_TRUE(o->RemoveLevel(5));
  EXPECT_FALSE(o->RemoveLevel(5));
  EXPECT_EQ(o->AllLevels(), (TWordArray{2, 9}));

  // Renaming derives the groups of the new name and removes none.
  l->SetLevelName(5, "Nová\\Pět");
  EXPECT_GE(l->GetGroupFind("NOVÁ"), 0);
  EXPECT_EQ(l->GroupCount(), 3);

  // The highest number has no free number above it.
  Ref<TObjLevels> top(new TObjLevels());
  top->AddLevel(65535, "max");
  EXPECT_THROW(top->LevelFreeNumber(), EGrfDataError);
}

TEST(Levels, LongAndShortNames) {
  Ref<TObjLevels> l(new TObjLevels());
  l->AddLevel(12, "A\\B");
  EXPECT_EQ(l->GetLevelShortName(12, "?", true), "12 B");
  EXPECT_EQ(l->GetLevelLongName(12, "?", "/", true), "12 A/B");
  EXPECT_EQ(l->GetLevelLongName(12, "?", "\\", false), "A\\B");
  EXPECT_EQ(l->GetLevelShortName(13, "chybí", false), "chybí");
  // Through the object model's contract.
  Ref<IObjLevels> contract(l);
  EXPECT_EQ(contract->GetLevelShortName(12, "?"), "B");
}

TEST(Levels, SectionsAreComparedExactly) {
  Ref<TObjLevels> l(new TObjLevels());
  l->SectionAdd("Zeleň");
  l->SectionAdd("zeleň");
  l->SectionAdd("Zeleň");
  EXPECT_EQ(l->SectionCount(), 2);
  EXPECT_FALSE(l->SectionExists("ZELEŇ"));
  l->SectionDelete("Zeleň");
  ASSERT_EQ(l->SectionCount(), 1);
  EXPECT_EQ(l->GetSection(0), "zeleň");
}

TEST(Levels, Orders) {
  Ref<TObjLevels> l(new TObjLevels());
  l->AddGroup(1, "Z");
  l->AddGroup(2, "A");
  l->AddLevel(10, "A\\b");
  l->AddLevel(20, "Z\\a");
  l->AddLevel(30, "c");
  l->AddLevel(40, "Z\\D");
  EXPECT_EQ(l->LevelOrder(lsNumber), (TWordArray{10, 20, 30, 40}));
  EXPECT_EQ(l->LevelOrder(lsName), (TWordArray{20, 10, 30, 40}));
  // Names without a group first; then by the numbers of the groups (Z is 1, A is 2), then numbers.
  EXPECT_EQ(l->LevelOrder(lsGroupeNumber), (TWordArray{30, 20, 40, 10}));
  EXPECT_EQ(l->LevelOrder(lsGroupeName), (TWordArray{10, 30, 20, 40}));
  EXPECT_EQ(l->LevelOrder(static_cast<TGrfLevelSorting>(9)), (TWordArray{10, 20, 30, 40}));

  Ref<TObjLevels> same(new TObjLevels());
  same->SetLevelName(1, "x");
  same->AddLevel(1, "P\\Q");
  same->AddLevel(2, "Q");
  same->SetLevelName(2, "P\\Q");  // two levels of one name
  TWordArray o = same->LevelOrder(lsGroupeName);
  std::sort(o.begin(), o.end());
  EXPECT_EQ(o, (TWordArray{1, 2}));
}

TEST(Levels, InformationText) {
  Ref<TObjLevels> l = LevelsSample();
  TStringList lines;
  l->InfoNVData(lines);
  ASSERT_EQ(lines.Count(), 7);
  EXPECT_EQ(lines[0], "Vrstvy: ");
  EXPECT_EQ(lines[1], "   Oddíly: Zeleň");
  EXPECT_EQ(lines[2], "   Počet vrstev: 2");
  EXPECT_EQ(lines[4], "  " + std::string(103, '-'));
  EXPECT_EQ(lines[5], "    1.      3   Keře");
  EXPECT_EQ(lines[6], "    2.     12   Stromy\\Listnaté\\Duby");
}
