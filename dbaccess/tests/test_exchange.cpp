// The exchange forms: record XML (document and text), record stream, table identity text,
// definition and side-stream forms, comment values and the query XML.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/R_Conv.h"
#include "base/R_Log.h"
#include "dbaccess/JIV.h"
#include "dbaccess/tests/MemBackEnd.h"
#include "rtl/CodePage.h"
#include "rtl/DateTime.h"

using namespace korvi;
using namespace korvi::memtest;

namespace {

std::string Bytes(const Ref<IStream>& s) {
  TIStreamAdapter a(s);
  a.SetPosition(0);
  std::string out(static_cast<std::size_t>(a.Size()), '\0');
  if (!out.empty()) a.ReadBuffer(out.data(), static_cast<std::int64_t>(out.size()));
  return out;
}

Ref<IStream> StreamOf(const std::string& bytes) {
  Ref<IStreamAdapter> s = NewMemoryIStream();
  if (!bytes.empty()) s->GetStream()->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s->SetPosition(0);
  return s;
}

class ExchangeTest : public ::testing::Test {
protected:
  void SetUp() override {
    Session = Ref<IjivSession>(new TMemSession("mem", stVizer4));
    Db = Session->DatabaseOpen("data");
    const TjivFields fields = MakeJivFields({
        TjivField::Make("Nazev", "Jmeno", jivUniString, 30, fmData, "Název"),
        TjivField::Make("Pocet", "", jivInt32, 0, fmData, "Počet"),
        TjivField::Make("Cena", "", jivDouble, 0, fmData, "Cena"),
        TjivField::Make("Platny", "", jivBoolean, 0, fmData, "Platný"),
        TjivField::Make("Poznamka", "", jivUniText, 0, fmData, "Poznámka"),
        TjivField::Make("Ansi", "", jivAnsiText, 0, fmData, ""),
        TjivField::Make("Foto", "", jivPicture, 0, fmData, ""),
        TjivField::Make("Kod", "", jivByteArray, 3, fmData, ""),
        TjivField::Make("Vypocet", "", jivInt32, 0, fmCalculated, ""),
    });
    TjivTableInfo info;
    info.FileType = ftCodeBook;
    info.Version.Make(1, 4);
    ASSERT_TRUE(Db->TableCreate("T", "", fields, {}, info, true, ""));
    T = Db->TableOpen("T", "", {}, {}, EmptyJivTableInfo, {}, nullptr, nullptr);
    Rec.assign(static_cast<std::size_t>(T->GetRecordSize()), 0);
    Back.assign(Rec.size(), 0);
  }
  void TearDown() override {
    T->RecordNull(Rec.data());
    T->RecordNull(Back.data());
    T = nullptr;
    Db = nullptr;
    Session->Close();
  }
  void Fill() {
    T->SetValue(Rec.data(), "Nazev", TjivValue("Čáp & syn <s.r.o.>"));
    T->SetValue(Rec.data(), "Pocet", TjivValue(12));
    T->SetValue(Rec.data(), "Cena", TjivValue(1234.5));
    T->SetValue(Rec.data(), "Platny", TjivValue(true));
    T->SetValue(Rec.data(), "Poznamka", TjivValue("řádek\r\ndruhý"));
    T->SetValue(Rec.data(), "Ansi", TjivValue("žluť"));
    T->SetValue(Rec.data(), "Foto", TjivValue(StreamOf("\x89PNG")));
    T->SetValue(Rec.data(), "Kod", TjivValue(TBytes{7, 8, 9}));
  }

  Ref<IjivSession> Session;
  Ref<IjivDatabase> Db;
  Ref<IjivTable> T;
  std::vector<std::uint8_t> Rec, Back;
};

}  // namespace

TEST_F(ExchangeTest, RecordXmlDocumentRoundTrip) {
  Fill();
  Ref<IXmlDocument> noBlobs = T->RecordToXML(Rec.data(), false, false);
  Ref<IXmlNode> root = noBlobs->DocumentElement();
  EXPECT_EQ(root->Name(), "record");
  EXPECT_FALSE(root->Find("poznamka"));
  EXPECT_FALSE(root->Find("foto"));
  EXPECT_TRUE(root->Find("kod"));  // a byte array is no BLOB
  EXPECT_FALSE(root->Find("vypocet"));
  EXPECT_EQ(VarToStr(root->Find("cena")->Value()), "1234.5");
  EXPECT_EQ(VarToStr(root->Find("platny")->Value()), "True");

  Ref<IXmlDocument> doc = T->RecordToXML(Rec.data(), true, false);
  Ref<IXmlNode> memo = doc->DocumentElement()->Find("poznamka");
  ASSERT_TRUE(memo);
  EXPECT_EQ(VarToStr(memo->GetAttributes("code")), "3to4");
  EXPECT_EQ(DecodeTextToUniStr(VarToStr(memo->Value())), "řádek\r\ndruhý");
  EXPECT_EQ(VarToStr(doc->DocumentElement()->Find("ansi")->GetAttributes("code")), "3to4");

  // Through the text of the document and back into an empty buffer.
  Ref<IXmlDocument> again = TXmlDocument::CreateFromXml(doc->Text());
  T->RecordFromXML(Back.data(), again);
  EXPECT_EQ(T->RecordCompare(Rec.data(), Back.data(), true), 0);
  EXPECT_EQ(T->GetValue(Back.data(), "Poznamka").AsString(), "řádek\r\ndruhý");
  EXPECT_EQ(T->GetValue(Back.data(), "Ansi").AsString(), "žluť");
  EXPECT_EQ(Bytes(T->GetValue(Back.data(), "Foto").Stream()), "\x89PNG");
}

TEST_F(ExchangeTest, RecordXmlCaptionsAndOldNames) {
  Fill();
  T->SetValue(Rec.data(), "Nazev", TjivValue("Velmi dlouhý název firmy nad třicet znaků"));
  Ref<IXmlDocument> doc = T->RecordToXML(Rec.data(), false, true);
  Ref<IXmlNode> root = doc->DocumentElement();
  EXPECT_EQ(VarToStr(root->GetAttributes("caption")), "Číselník");
  EXPECT_EQ(VarToStr(root->GetAttributes("version")), "1.4");
  Ref<IXmlNode> cena = root->Find("cena");
  EXPECT_EQ(VarToStr(cena->GetAttributes("caption")), "Cena");
  EXPECT_EQ(VarToStr(cena->GetAttributes("desc")), "1 234,5");  // differs from the value text
  EXPECT_TRUE(root->Find("pocet")->GetAttributes("desc").IsNull());  // "12" equals the value
  EXPECT_EQ(VarToStr(root->Find("nazev")->GetAttributes("desc")), "");  // same text, no desc
  EXPECT_EQ(VarToStr(root->Find("platny")->GetAttributes("desc")), "ano");

  // A record stored under the field's former name is read through OldName.
  // The text form of a document takes each byte of its UTF-8 as one character of the ANSI page.
  Ref<IXmlDocument> old = TXmlDocument::CreateFromXml(
      Cp1250ToUtf8("<?xml version=\"1.0\"?><record><jmeno>Stará</jmeno><pocet>5</pocet></record>"));
  T->RecordFromXML(Back.data(), old);
  EXPECT_EQ(T->GetValue(Back.data(), "Nazev").AsString(), "Stará");
  EXPECT_EQ(T->GetValue(Back.data(), "Pocet").AsInteger(), 5);
  EXPECT_DOUBLE_EQ(T->GetValue(Back.data(), "Cena").AsDouble(), 0);  // missing element empties
}

TEST_F(ExchangeTest, WrongRootIsRefusedAndLogged) {
  const std::string log = ::testing::TempDir() + "jiv_exchange.log";
  std::remove(log.c_str());
  SetLogFileName(log);
  T->SetValue(Back.data(), "Pocet", TjivValue(3));
  T->RecordFromXML(Back.data(), TXmlDocument::CreateFromXml(
                                    "<?xml version=\"1.0\"?><Record><pocet>5</pocet></Record>"));
  SetLogFileName("");
  EXPECT_EQ(T->GetValue(Back.data(), "Pocet").AsInteger(), 3);
  std::ifstream in(log);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("TjivDataSource.RecordFromXML: unexcepted document element name"), std::string::npos);
}

TEST_F(ExchangeTest, RecordXmlText) {
  T->SetValue(Rec.data(), "Nazev", TjivValue("A&B"));
  T->SetValue(Rec.data(), "Pocet", TjivValue(2));
  T->SetValue(Rec.data(), "Cena", TjivValue(0.5));
  EXPECT_EQ(T->RecordToXMLText(Rec.data(), false, false),
            "<?xml version=\"1.0\"?><record><nazev>A&amp;B</nazev><pocet>2</pocet><cena>0.5</cena>"
            "<platny>False</platny><kod code=\"3to4\">AAAA</kod></record>");
  T->SetValue(Rec.data(), "Nazev", TjivValue("č"));
  const std::string text = T->RecordToXMLText(Rec.data(), false, true);
  // Written in the ANSI code page, the text is the UTF-8 of the record.
  const std::string bytes = Utf8ToCp1250(text);
  EXPECT_NE(bytes.find("<nazev caption=\"N\xC3\xA1zev\">\xC4\x8D</nazev>"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("<record caption=\"\xC4\x8C\xC3\xADseln\xC3\xADk\" version=\"1.4\">"), std::string::npos);
  EXPECT_NE(bytes.find("<cena caption=\"Cena\" desc=\"0,5\">0.5</cena>"), std::string::npos);
}

TEST_F(ExchangeTest, RecordStreamRoundTrip) {
  Fill();
  T->SetValue(Rec.data(), "Poznamka", TjivValue("abc"));
  Ref<IStream> full = T->RecordToStream(Rec.data(), true);
  Ref<IStream> lean = T->RecordToStream(Rec.data(), false);
  const std::string fullBytes = Bytes(full), leanBytes = Bytes(lean);
  // Without BLOBs the text weighs 4 zero bytes (its count), the picture 8 (its length).
  EXPECT_EQ(fullBytes.size() - leanBytes.size(), 6u /*abc*/ + 4u /*žluť*/ + 4u /*png*/);

  TIStreamAdapter(full).SetPosition(0);
  ASSERT_TRUE(T->RecordFromStream(Back.data(), full));
  EXPECT_EQ(T->RecordCompare(Rec.data(), Back.data(), true), 0);
  T->RecordNull(Back.data());
  TIStreamAdapter(lean).SetPosition(0);
  ASSERT_TRUE(T->RecordFromStream(Back.data(), lean));
  EXPECT_EQ(T->GetValue(Back.data(), "Poznamka").AsString(), "");
  EXPECT_TRUE(T->GetValue(Back.data(), "Foto").IsNull());
  EXPECT_EQ(T->GetValue(Back.data(), "Nazev").AsString(), "Čáp & syn <s.r.o.>");

  // A cut stream fails with the BLOB reading error and keeps what was read.
  T->RecordNull(Back.data());
  Ref<IStream> cut = StreamOf(fullBytes.substr(0, 50));  // name (40 bytes), count (4), half a price
  EXPECT_FALSE(T->RecordFromStream(Back.data(), cut));
  EXPECT_EQ(T->LastError().Number, jivTblCannotReadBlob);
  EXPECT_EQ(T->GetValue(Back.data(), "Nazev").AsString(), "Čáp & syn <s.r.o.>");
  EXPECT_EQ(T->GetValue(Back.data(), "Pocet").AsInteger(), 12);
  // A length beyond the stream is refused rather than allocated.
  Ref<IStream> huge = StreamOf(std::string("\xFF\xFF\xFF\x7F", 4));
  EXPECT_FALSE(T->RecordFromStream(Back.data(), huge));
}

TEST_F(ExchangeTest, StreamFormOfStringsAndUnicode) {
  T->SetValue(Rec.data(), "Nazev", TjivValue("ř"));
  const std::string b = Bytes(T->RecordToStream(Rec.data(), false));
  // A wide string: count 1, then the UTF-16 unit of ř (U+0159).
  EXPECT_EQ(b.substr(0, 6), std::string("\x01\x00\x00\x00\x59\x01", 6));
}

TEST(JivIdentity, TextRoundTrip) {
  TjivTableInfo info;
  info.FileType = ftGrf;
  info.Version.Make(3, 1);
  info.Owner = 7;
  info.AppName = "ABC";
  info.RecordSize = 99;
  const std::string text = JivTableInfoToText(info);
  EXPECT_EQ(text, "file-type=1,version=3.1,owner-public-id=7,app-name=ABC,created=,comment=");
  TjivTableInfo back;
  back.RecordSize = 55;
  JivTextToTableInfo(text, back);
  EXPECT_EQ(back.FileType, ftGrf);
  EXPECT_EQ(back.Version, info.Version);
  EXPECT_EQ(back.Owner, 7u);
  EXPECT_EQ(back.AppName, "ABC");
  EXPECT_EQ(back.Comment, "");
  EXPECT_EQ(back.RecordSize, 55);  // not part of the text

  info.Comment = "a=1\r\nb=2, c";
  info.AppName = "Můj \"program\"";
  info.Created = EncodeDateTime(2020, 1, 2, 3, 4, 5, 0);
  JivTextToTableInfo(JivTableInfoToText(info), back);
  EXPECT_EQ(back.Comment, info.Comment);
  EXPECT_EQ(back.AppName, info.AppName);
  EXPECT_NEAR(back.Created, info.Created, 1e-6);

  JivTextToTableInfo("", back);
  EXPECT_EQ(back, EmptyJivTableInfo);
}

TEST(JivDefinitionStreams, WrittenAndRead) {
  const TjivFields fields = MakeJivFields({TjivField::Make("Nazev", "Old", jivAnsiString, 40, fmData, "Název"),
                                           TjivField::Make("Calc", "", jivInt32, 0, fmCalculated, "")});
  Ref<IStreamAdapter> s = NewMemoryIStream();
  WriteJivFields(Ref<IStream>(s), fields);
  s->SetPosition(0);
  TjivFields back;
  ASSERT_TRUE(ReadJivFields(Ref<IStream>(s), back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].Name, "Nazev");
  EXPECT_EQ(back[0].Caption, "Název");
  EXPECT_EQ(back[0].DataType, jivAnsiString);
  EXPECT_EQ(back[0].DataSize, 40);
  EXPECT_EQ(back[0].OldName, "");     // not part of the form
  EXPECT_EQ(back[1].Mode, fmData);    // every field read is a data field

  const TjivIndices ix = MakeJivIndices({TjivIndex::Make("K", "A;B", "Klíč", true, false, true, false)});
  Ref<IStreamAdapter> si = NewMemoryIStream();
  WriteJivIndices(Ref<IStream>(si), ix);
  si->SetPosition(0);
  TjivIndices ixBack;
  ASSERT_TRUE(ReadJivIndices(Ref<IStream>(si), ixBack));
  EXPECT_EQ(ixBack, ix);

  TjivTableInfo info;
  info.FileType = ftLock;
  info.Version.Make(2, 3);
  info.Owner = 0xDEADBEEF;
  info.AppName = "KORVI";
  info.Created = 45000.25;
  info.Comment = "x=1";
  info.RecordSize = 66;
  Ref<IStreamAdapter> st = NewMemoryIStream();
  WriteJivTableInfo(Ref<IStream>(st), info);
  EXPECT_EQ(st->GetSize(), 1 + 2 + 4 + 4 + 4 + 4 + 5 + 8 + 4 + 3 + 4);
  st->SetPosition(0);
  TjivTableInfo infoBack;
  ASSERT_TRUE(ReadJivTableInfo(Ref<IStream>(st), infoBack));
  EXPECT_EQ(infoBack, info);

  // A truncated stream is refused.
  Ref<IStream> cut = StreamOf(std::string("\x05\x00\x00\x00\x03\x00\x00\x00Na", 10));
  EXPECT_FALSE(ReadJivFields(cut, back));
}

TEST(JivDefinitionStreams, SideStreamsOfATable) {
  Ref<IjivSession> s(new TMemSession("mem", stVizer4));
  Ref<IjivDatabase> db = s->DatabaseOpen("d");
  ASSERT_TRUE(db->TableCreate("T", "", MakeJivFields({TjivField::Make("A", "", jivInt32, 0, fmData, "")}), {},
                              EmptyJivTableInfo, true, ""));
  Ref<IjivTable> t = db->TableOpen("T", "", {}, {}, EmptyJivTableInfo, {}, nullptr, nullptr);
  t->TableStreamWrite("A", StreamOf("xyz"));
  t->TableStreamWrite("B", StreamOf(""));
  const std::string all = Bytes(t->TableStreamsToStream());
  EXPECT_EQ(all, std::string("\x02\x00"
                             "\x01\x00\x00\x00"
                             "A"
                             "\x03\x00\x00\x00\x00\x00\x00\x00"
                             "xyz"
                             "\x01\x00\x00\x00"
                             "B"
                             "\x00\x00\x00\x00\x00\x00\x00\x00",
                             2 + 4 + 1 + 8 + 3 + 4 + 1 + 8));
  TJivStreams read;
  ASSERT_TRUE(ReadJivStreams(StreamOf(all), read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(Bytes(read[0].Data), "xyz");
  EXPECT_FALSE(read[1].Data);

  t->TableStreamClear();
  TStringList names;
  t->TableStreamList(names);
  EXPECT_EQ(names.Count(), 0);
  t->TableStreamsFromStream(StreamOf(all));
  t->TableStreamList(names);
  EXPECT_EQ(names.Text(), "A\r\nB\r\n");
  Ref<IStreamAdapter> b = NewMemoryIStream();
  ASSERT_TRUE(t->TableStreamRead("A", Ref<IStream>(b)));
  EXPECT_EQ(Bytes(Ref<IStream>(b)), "xyz");

  // Comment values: name=value lines, CR LF after each.
  t->SetCommentValue("X", "1");
  EXPECT_EQ(t->GetComment(), "X=1\r\n");
  EXPECT_EQ(t->GetCommentValue("x"), "1");
  t->SetCommentValue("Y", "2");
  t->SetCommentValue("x", "3");
  EXPECT_EQ(t->GetComment(), "x=3\r\nY=2\r\n");
  t->SetCommentValue("X", "");
  EXPECT_EQ(t->GetComment(), "Y=2\r\n");
  EXPECT_EQ(t->GetCommentValue("X"), "");
  t->Close();
  s->Close();
}

TEST(JivQueryXml, CountsFieldsAndRows) {
  Ref<IjivSession> s(new TMemSession("mem", stVizer4));
  Ref<IjivDatabase> db = s->DatabaseOpen("d");
  const TjivFields fields = MakeJivFields({TjivField::Make("Nazev", "", jivUniString, 40, fmData, ""),
                                           TjivField::Make("Pocet", "", jivInt16, 0, fmData, "")});
  ASSERT_TRUE(db->TableCreate("A", "", fields, {}, EmptyJivTableInfo, true, ""));
  ASSERT_TRUE(db->TableCreate("B", "", fields, {}, EmptyJivTableInfo, true, ""));
  {
    Ref<IjivTable> a = db->TableOpen("A", "", {}, {}, EmptyJivTableInfo, {}, nullptr, nullptr);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(a->GetRecordSize()), 0);
    for (int i = 0; i < 3; ++i) {
      a->SetValue(rec.data(), 0, TjivValue("r" + std::to_string(i)));
      a->SetValue(rec.data(), 1, TjivValue(i + 1));
      a->RecordAdd(rec.data());
    }
    a->RecordNull(rec.data());
    a->Close();
  }
  // A statement that changed rows and read none.
  Ref<IjivQuery> ins = db->ExecQuery("", "INSERT INTO \"B\" SELECT * FROM \"A\";", 1000);
  ASSERT_TRUE(ins) << db->LastErrorStr();
  Ref<IXmlNode> records = ins->XML("answer", false, false)->DocumentElement()->Find("records");
  ASSERT_TRUE(records);
  EXPECT_EQ(VarToStr(records->GetAttributes("readed")), "0");
  EXPECT_EQ(VarToStr(records->GetAttributes("affected")), "3");
  EXPECT_EQ(records->ChildCount(), 0);
  EXPECT_TRUE(records->Value().IsNull());
  ins->Close();

  Ref<IjivQuery> sel = db->ExecQuery("", "SELECT * FROM \"B\"", 1000);
  ASSERT_TRUE(sel);
  EXPECT_EQ(sel->GetName().rfind("TjivQuery(", 0), 0u);
  Ref<IjivQuery> sel2 = db->ExecQuery("", "SELECT * FROM \"A\"", 1000);
  EXPECT_NE(sel->GetName(), sel2->GetName());  // live queries differ by name
  sel2->Close();

  Ref<IXmlNode> root = sel->XML("answer", true, false)->DocumentElement();
  EXPECT_EQ(root->Name(), "answer");
  EXPECT_EQ(VarToStr(root->Find("query-text")->Value()), "SELECT * FROM \"B\"");
  Ref<IXmlNode> field0 = root->Find("fields")->ChildNodes(0);
  EXPECT_EQ(VarToStr(field0->Find("name")->Value()), "nazev");
  EXPECT_EQ(VarToStr(field0->Find("data-type")->Value()), "unistring");
  EXPECT_EQ(VarToStr(field0->Find("data-type")->GetAttributes("size")), "40");
  EXPECT_TRUE(root->Find("fields")->ChildNodes(1)->Find("data-type")->GetAttributes("size").IsNull());
  Ref<IXmlNode> rows = root->Find("records");
  EXPECT_EQ(VarToStr(rows->GetAttributes("readed")), "3");
  ASSERT_EQ(rows->ChildCount(), 3);
  EXPECT_EQ(rows->ChildNodes(2)->Name(), "record");
  EXPECT_EQ(VarToStr(rows->ChildNodes(2)->Find("nazev")->Value()), "r2");

  // The binary form: record buffers one after another; text references travel as zeros.
  Ref<IXmlNode> bin = sel->XML("answer", false, true)->DocumentElement()->Find("records");
  const TBytes raw = DecodeTextToBytes(VarToStr(bin->Value()));
  ASSERT_EQ(raw.size(), 3u * 6u);
  EXPECT_EQ(raw[4], 1);
  EXPECT_EQ(raw[6 + 4], 2);
  EXPECT_EQ(raw[0] | raw[1] | raw[2] | raw[3], 0);
  sel->Close();
  s->Close();
}
