// Link tables of linked files, external databases and document stores: look-ups by name, the
// own database for an empty one, every data version of the payload, and a password that stays
// in the binary payload only.

#include <gtest/gtest.h>

#include <algorithm>

#include "objects/R_ObjFactory.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/nonvisual/tests/NVTestKit.h"

using namespace korvi;
using namespace korvi::nvtest;

namespace {

Ref<tObjLinkTable> Three() {
  Ref<tObjLinkTable> t(new tObjLinkTable());
  t->SetTable(TJivFullName{"D", "Grafika", ""});
  t->LinkAdd("Defs", "", "tajne", "Definice");
  t->LinkAdd("Ext", "Jiná", "", "Stromy");
  t->LinkAdd("Doc", TJivFullName{"Archiv", "Dokumenty", "heslo2"});
  return t;
}

std::vector<std::string> LinkNames(const Ref<tObjLinkTable>& T) {
  std::vector<std::string> n;
  for (int i = 0; i < T->LinkCount(); ++i) n.push_back(T->GetLinkName(i));
  return n;
}

}  // namespace

TEST(LinkTable, NamesIgnoreCaseAndAnEmptyDatabaseIsTheOwnOne) {
  Ref<tObjLinkTable> t = Three();
  EXPECT_FALSE(t->LinkAdd("DEFS", "x", "", "y"));
  EXPECT_EQ(t->LinkCount(), 3);
  EXPECT_EQ(t->LinkTableName("defs"), "Definice");

  EXPECT_EQ(t->Link("Defs").DatabaseName, "D");
  EXPECT_EQ(t->LinkDatabaseName("Defs"), "D");
  EXPECT_EQ(t->GetLinkDatabaseName(0), "");
  EXPECT_EQ(t->GetLinks(0).Table.DatabaseName, "D");
  EXPECT_EQ(t->FindLink("d", "DEFINICE"), "Defs");
  EXPECT_EQ(t->FindLink("Jiná", "Definice"), "");
  EXPECT_EQ(t->LinkPassword("Defs"), "tajne");
  EXPECT_EQ(t->LinkIndex("ext"), 1);
  EXPECT_EQ(t->LinkIndex("žádné"), -1);
  EXPECT_EQ(t->LinkDatabaseName("žádné"), "");
  EXPECT_EQ(t->Link("žádné").TableName, "");

  t->LinkUpdate("EXT", "Nová", "p", "Keře");
  EXPECT_EQ(t->LinkTableName("Ext"), "Keře");
  t->LinkUpdate("nic", "Nová", "p", "Keře");
  EXPECT_EQ(t->LinkCount(), 3);

  EXPECT_TRUE(t->LinkDelete("ext"));
  EXPECT_EQ(LinkNames(t), (std::vector<std::string>{"Defs", "Doc"}));
  EXPECT_FALSE(t->LinkDelete("ext"));

  // The copy takes the own database into the rows that had none.
  Ref<tObjLinkTable> copy(new tObjLinkTable());
  copy->Assign(Ref<IMapObject>(t));
  EXPECT_EQ(copy->GetLinkDatabaseName(0), "D");
}

TEST(LinkTable, UnknownLinkIsLoggedWithoutThePassword) {
  Ref<tObjLinkTable> t = Three();
  t->SetTable(TJivFullName{"D", "Grafika", "tajne-heslo-souboru"});
  testlog::TLogMark mark;
  const TJivFullName none = t->LinkTable("Chybí");
  EXPECT_EQ(none.TableName, "");
  EXPECT_EQ(mark.Lines(), 1);
  EXPECT_NE(mark.Text().find("tObjLinkTable.LinkTable: Unknown link \"Chybí\" in linktable D->Grafika"), std::string::npos)
      << mark.Text();
  EXPECT_EQ(mark.Text().find("tajne"), std::string::npos);
  EXPECT_EQ(Ref<IObjLinkTable>(t)->LinkTable("defs").Password, "tajne");
  // The information text lists the rows without their passwords.
  const std::string info = InfoText(Ref<IMapObject>(t));
  EXPECT_NE(info.find("   Počet připojených souborů: 3"), std::string::npos);
  EXPECT_NE(info.find("    1.        Defs                       Definice"), std::string::npos) << info;
  EXPECT_EQ(info.find("tajne"), std::string::npos);
  EXPECT_EQ(info.find("heslo2"), std::string::npos);
}

TEST(LinkTable, PayloadOfEveryDataVersion) {
  Ref<tObjLinkTable> t(new tObjLinkTable());
  t->LinkAdd("L", "", "p", "T");
  const std::vector<std::uint8_t> golden = {2, 1, 0,
                                            1, 0, 0, 0, 'L', 0,
                                            0, 0, 0, 0,
                                            1, 0, 0, 0, 'T', 0,
                                            1, 0, 0, 0, 'p', 0};
  EXPECT_EQ(SavedPayload(Ref<IMapObject>(t)), golden);
  Ref<tObjLinkTable> back = LoadRowOk<tObjLinkTable>(PayloadRow(133, Ver(1, 4), golden));
  EXPECT_EQ(back->GetLinkPassword(0), "p");

  TB v0;
  v0.u16(2).ansi8("A").ansi8("Db").ansi8("Tab").u32(0xDEADBEEF).ansi8("B").ansi8("").ansi8("U").u32(7);
  for (bool withByte : {true, false}) {
    TB p;
    if (withByte) p.u8(0);
    p.add(v0);
    Ref<tObjLinkTable> l0 = LoadRowOk<tObjLinkTable>(PayloadRow(133, withByte ? Ver(1, 4) : Ver(0, 0), p.V));
    ASSERT_EQ(l0->LinkCount(), 2);
    EXPECT_EQ(l0->GetLinkTableName(0), "Tab");
    EXPECT_EQ(l0->GetLinkPassword(0), "");
    EXPECT_EQ(l0->GetLinkName(1), "B");
  }
  TB v1;
  v1.u8(1).u16(1).ansi32("Č").ansi32("D").ansi32("T").ansi32("heslo");
  Ref<tObjLinkTable> l1 = LoadRowOk<TObjLinkDbTable>(PayloadRow(137, Ver(1, 4), v1.V));
  EXPECT_EQ(l1->GetLinkName(0), "Č");
  EXPECT_EQ(l1->GetLinkPassword(0), "heslo");
  bool ok = true;
  std::string log;
  LoadRow<tObjLinkTable>(PayloadRow(133, Ver(1, 4), {3, 0, 0}), ok, log);
  EXPECT_EQ(log, "chyba čtení: neznámá verze dat (3)");
}

TEST(LinkTable, ThreeKindsRoundTripAndXmlCarriesNoPassword) {
  struct TCase {
    Ref<tObjLinkTable> T;
    int Kind;
    const char* Class;
  };
  for (const TCase& c : {TCase{new tObjLinkTable(), 133, "tObjLinkTable"},
                         TCase{new TObjLinkDbTable(), 137, "TObjLinkDbTable"},
                         TCase{new TObjLinkDocSite(), 142, "TObjLinkDocSite"}}) {
    EXPECT_EQ(c.T->Kind(), c.Kind);
    c.T->LinkAdd("Defs", "", "tajne", "Definice");
    c.T->LinkAdd("Bez", "Db", "", "T");
    TGrfFileRec rec;
    ASSERT_TRUE(c.T->SaveToData(rec));
    Ref<IMapObject> viaFactory = CreateMapObjectByKind(static_cast<TGrfKind>(c.Kind));
    ASSERT_TRUE(viaFactory);
    EXPECT_EQ(viaFactory->ClassName(), c.Class);
    std::string log;
    ASSERT_TRUE(viaFactory->LoadFromData(rec, log)) << log;
    EXPECT_EQ(QueryInterface<INVLinkTable>(viaFactory)->LinkPassword("Defs"), "tajne");

    const std::string xml = XmlText(Ref<IMapObject>(c.T));
    EXPECT_EQ(xml.find("tajne"), std::string::npos) << xml;
    Ref<IXmlNode> links = c.T->SaveToXML()->Find("links", 0);
    EXPECT_EQ(links->Find("link", 0)->Find("h-password", 0)->Description(), "******");
    EXPECT_EQ(links->Find("link", 1)->Find("h-password", 0)->Description(), "-");
    EXPECT_EQ(links->Find("link", 1)->Caption(), "připojení č. 2");
    Ref<IMapObject> x = CreateMapObjectFromXML(TXmlDocument::CreateFromXml(xml)->DocumentElement());
    ASSERT_TRUE(x);
    EXPECT_EQ(x->Kind(), c.Kind);
    Ref<INVLinkTable> xl = QueryInterface<INVLinkTable>(x);
    ASSERT_EQ(xl->LinkCount(), 2);
    EXPECT_EQ(xl->GetLinkTableName(0), "Definice");
    EXPECT_EQ(xl->GetLinkPassword(0), "");
  }
}

TEST(LinkTable, XmlReaderTakesEitherPasswordChildAndAbsentIsEmpty) {
  Ref<IXmlDocument> doc = TXmlDocument::CreateFromXml(
      "<?xml version=\"1.0\"?>\r\n<nv-object><version>1.4</version><links><Count>3</Count>"
      "<link><name>a</name><h-password>x1</h-password></link>"
      "<link><name>b</name><password>x2</password></link>"
      "<link><name>c</name></link></links></nv-object>");
  Ref<tObjLinkTable> t(new tObjLinkTable());
  ASSERT_TRUE(t->LoadFromXML(doc->DocumentElement()));
  EXPECT_EQ(t->GetLinkPassword(0), "x1");
  EXPECT_EQ(t->GetLinkPassword(1), "x2");
  EXPECT_EQ(t->GetLinkPassword(2), "");
  Ref<IXmlDocument> more = TXmlDocument::CreateFromXml(
      "<?xml version=\"1.0\"?>\r\n<nv-object><version>1.4</version><links><Count>2</Count>"
      "<link><name>a</name></link></links></nv-object>");
  EXPECT_FALSE(t->LoadFromXML(more->DocumentElement()));
  EXPECT_EQ(t->LinkCount(), 0);
}

TEST(LinkTable, NoMoreRowsThanSixteenBitsCount) {
  Ref<tObjLinkTable> t(new tObjLinkTable());
  t->SetLinkCount(65535);
  for (int i = 0; i < 65535; ++i) t->SetLinkName(i, "L" + std::to_string(i));
  EXPECT_FALSE(t->LinkAdd("navíc", "", "", "T"));
  EXPECT_EQ(t->LinkCount(), 65535);
  EXPECT_THROW(t->SetLinkCount(65536), EGrfDataError);
  EXPECT_EQ(ThroughRow(t)->LinkCount(), 65535);
}

TEST(LinkTable, StreamFormAndObjectListsCarryNoPassword) {
  Ref<tObjLinkTable> t = Three();
  std::vector<std::uint8_t> bytes;
  TGrfWriter w(bytes);
  ASSERT_TRUE(t->SaveToStreamData(w));
  const std::string secret = Utf8ToUtf16LE("tajne");
  EXPECT_EQ(std::search(bytes.begin(), bytes.end(), secret.begin(), secret.end()), bytes.end());
  Ref<tObjLinkTable> back = ThroughStream(t);
  ASSERT_EQ(back->LinkCount(), 3);
  EXPECT_EQ(back->GetLinkTableName(0), "Definice");
  EXPECT_EQ(back->GetLinkPassword(0), "");
  // The row of the file keeps it, also after a stream was written.
  EXPECT_EQ(ThroughRow(t)->GetLinkPassword(0), "tajne");
  Ref<TMapObjects> list(new TMapObjects());
  list->Add(Ref<IMapObject>(t));
  Ref<IStreamAdapter> s = NewMemoryIStream();
  ASSERT_TRUE(list->SaveToStream(Ref<IStream>(s)));
  std::vector<std::uint8_t> buffer;
  std::int64_t start = 0;
  TGrfReader r = IStreamBytes(Ref<IStream>(s), buffer, true, start);
  const std::vector<std::uint8_t> listBytes(r.Data(), r.Data() + r.Size());
  EXPECT_EQ(std::search(listBytes.begin(), listBytes.end(), secret.begin(), secret.end()), listBytes.end());
}
