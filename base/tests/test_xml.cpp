#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/R_Common.h"
#include "base/R_Conv.h"
#include "base/R_Log.h"
#include "base/T_Xml.h"
#include "base/tests/BaseTestKit.h"
#include "rtl/CodePage.h"
#include "rtl/DateTime.h"
#include "rtl/Stream.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

using testkit::LogCapture;
using testkit::TempDir;
inline std::string FileText(const fs::path& p) { return testkit::FileBytes(p); }

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

std::string DocBytes(IXmlDocument& doc) { return dynamic_cast<TXmlDocument&>(doc).Bytes(); }

Ref<TXmlDocument> Load(const std::string& bytes, bool* ok = nullptr) {
  Ref<TXmlDocument> doc(new TXmlDocument(""));
  const bool r = doc->LoadFromBytes(bytes);
  if (ok) *ok = r;
  return doc;
}

// The program that tells whether a document is well-formed, when it is installed.
std::string FindTool(const char* name) {
  const char* path = std::getenv("PATH");
  std::stringstream ss(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(ss, dir, ':');) {
    const fs::path p = fs::path(dir) / name;
    if (::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TEST(XmlText, EncodesEntitiesAndControlCodes) {
  EXPECT_EQ(XmlEncodeText("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c'");
  EXPECT_EQ(XmlEncodeText("x\r\ny\tz\x01"), "x&#13;&#10;y&#9;z&#1;");
  EXPECT_EQ(XmlEncodeText("a b"), "a b");
  EXPECT_EQ(XmlEncodeText("a b", true), "a&nbsp;b");
  EXPECT_EQ(XmlEncodeText("Žluťoučký kůň 😀"), "Žluťoučký kůň 😀");
}

TEST(XmlText, DecodesTheFiveEntitiesAndNumericReferences) {
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {
      {"plain text", "plain text"},
      {"&lt;&gt;&amp;&quot;&nbsp;", "<>&\" "},
      {"&#65;&#x42;&#X43;", "ABC"},
      {"&#65601;", "A"},  // the code taken modulo 65536
      {"&#abc;", std::string(1, '\0')},
      {"&NBSP; &LT; &foo; &apos;", "&NBSP; &LT; &foo; &apos;"},
      {"a & b", "a & b"},             // no semicolon later: the ampersand stays
      {"&a b;c", "&a b;c"},           // an unknown entity is copied whole
      {"&#55357;&#56832;", "😀"},     // a surrogate pair given as two references
      {"&#55357;x", "\xEF\xBF\xBDx"}, // a lone surrogate becomes U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(XmlDecodeText(c.in), c.out) << c.in;
}

TEST(XmlWriter, NewDocumentAndIndentedChildren) {
  Ref<TXmlDocument> doc(new TXmlDocument("map-objects"));
  EXPECT_EQ(DocBytes(*doc), "<?xml version=\"1.0\"?>\r\n<map-objects/>\r\n");
  doc->DocumentElement()->Write("text", TVariant("a<b"));
  EXPECT_EQ(DocBytes(*doc),
            "<?xml version=\"1.0\"?>\r\n<map-objects>\r\n  <text>a&lt;b</text>\r\n</map-objects>\r\n");
}

TEST(XmlWriter, ValuesCaptionsAttributesAndEmptyStrings) {
  Ref<TXmlNode> root(new TXmlNode("r"));
  Ref<IXmlNode> a = root->Write("a", TVariant(""), "Popis", "");
  a->SetAttributes("id", TVariant(7));
  a->SetAttributes("ID", TVariant("8"));  // names compare over ASCII case: replaced
  root->Write("b", TVariant::Null(), "", "jen popis");
  Ref<IXmlNode> c = root->Write("c", TVariant("ignored"));
  c->Write("d", TVariant("x y"));
  EXPECT_EQ(root->XmlText(),
            "<r>\r\n"
            "  <a caption=\"Popis\" id=\"8\"></a>\r\n"
            "  <b desc=\"jen popis\"/>\r\n"
            "  <c>\r\n"
            "    <d>x y</d>\r\n"
            "  </c>\r\n"
            "</r>\r\n");
  EXPECT_EQ(root->DataLength(), static_cast<std::int64_t>(root->XmlText().size()));
}

TEST(XmlWriter, NamesTheReaderCannotReadAreNotWritten) {
  LogCapture log;
  Ref<TXmlNode> root(new TXmlNode("r"));
  root->Write("", TVariant("x"));
  root->Write("1bad", TVariant("x"));
  root->Write("a b", TVariant("x"));
  Ref<IXmlNode> ok = root->Write("ok", TVariant("y"));
  ok->SetAttributes("bad name", TVariant("1"));
  ok->SetAttributes("good", TVariant("2"));
  EXPECT_EQ(root->XmlText(), "<r>\r\n  <ok good=\"2\">y</ok>\r\n</r>\r\n");
  EXPECT_TRUE(log.Has("TXmlNode.WriteData: uncorrect tag name"));
  Ref<TXmlNode> empty(new TXmlNode(""));
  EXPECT_EQ(empty->XmlText(), "");
}

TEST(XmlWriter, BackslashNamesAreRefused) {
  LogCapture log;
  Ref<TXmlNode> root(new TXmlNode("r"));
  EXPECT_FALSE(root->Write("a\\b", TVariant("x")));
  EXPECT_FALSE(root->Find("a\\b", 0));
  EXPECT_FALSE(root->GetNode("a\\b", 0));
  EXPECT_EQ(root->ChildCount(), 0);
  EXPECT_TRUE(log.Has("TXmlNode.Write: Unsupported GUS in XmlNode name"));
  EXPECT_TRUE(log.Has("TXmlNode.Find: Unsupported GUS in XmlNode name"));
}

TEST(XmlReader, ReadsBackWhatItWrites) {
  Ref<TXmlDocument> doc(new TXmlDocument("root"));
  Ref<IXmlNode> root = doc->DocumentElement();
  root->SetCaption("Kořen \"1\"");
  root->SetAttributes("verze", TVariant(3));
  root->Write("crlf", TVariant("a\r\nb\tc"));
  root->Write("empty", TVariant(""));
  root->Write("null", TVariant::Null());
  root->Write("czech", TVariant("Příliš žluťoučký kůň & <spol.>"), "", "popis");
  Ref<IXmlNode> sub = root->Write("sub", TVariant::Null());
  sub->Write("x", TVariant(1.5));
  bool ok = false;
  Ref<TXmlDocument> back = Load(doc->Bytes(), &ok);
  ASSERT_TRUE(ok);
  Ref<IXmlNode> r = back->DocumentElement();
  EXPECT_EQ(r->Name(), "root");
  EXPECT_EQ(r->Caption(), "Kořen \"1\"");
  EXPECT_EQ(VarToStr(r->GetAttributes("VERZE")), "3");
  EXPECT_EQ(r->ReadStr("crlf", 0, "-"), "a\r\nb\tc");
  EXPECT_TRUE(r->Find("empty")->Value().IsString());
  EXPECT_EQ(r->ReadStr("empty", 0, "-"), "");
  EXPECT_TRUE(r->Find("null")->Value().IsNull());
  EXPECT_EQ(r->ReadStr("null", 0, "-"), "-");
  EXPECT_EQ(r->ReadStr("CZECH", 0, ""), "Příliš žluťoučký kůň & <spol.>");
  EXPECT_EQ(r->Find("czech")->Description(), "popis");
  EXPECT_EQ(r->Find("sub")->ReadStr("x", 0, ""), "1,5");  // the variant's Czech text
  EXPECT_EQ(r->AttributeCount(), 1);  // caption is not an attribute
}

TEST(XmlReader, ElementWithChildrenKeepsOnlyItsIndentationAsValue) {
  Ref<TXmlNode> n(new TXmlNode("p"));
  n->SetValue(TVariant("not written"));
  n->Write("c", TVariant("1"));
  const std::string text = n->XmlText(1);
  EXPECT_EQ(text.find("not written"), std::string::npos);
  Ref<TXmlNode> back(new TXmlNode());
  Ref<IStreamAdapter> s = NewMemoryIStream();
  TIStreamAdapter(Ref<IStream>(s)).WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  s->SetPosition(0);
  ASSERT_TRUE(back->ReadData(Ref<IStream>(s)));
  EXPECT_EQ(VarToStr(back->Value()), "    ");  // the two-level indentation of the child
}

TEST(XmlReader, ToleratesWhatTheRulesAllowAndReadsLineEndsAsXmlDoes) {
  struct Case {
    const char* body;
    const char* value;
  } cases[] = {
      {"<a x=\"1\"\r\ny=\"2\" >v</a >", "v"},  // CR LF between attributes, blank before ">"
      {"<a>v</ a\r\n>", "v"},                  // blanks after the slash of the closing tag
      {"<a>&#65;&#13;&#10;</a>", "A\r\n"},
      {"<a>x\r\ny\rz\n</a>", "x\ny\nz\n"},        // raw line ends as XML reads them
      {"<a>say \"hi\" &gt; 2</a>", "say \"hi\" > 2"},  // a raw quote in text is text
      {"<a>\xEF\xBB\xBF\xC3(</a>", "\xEF\xBB\xBF\xEF\xBF\xBD("},  // bad UTF-8 becomes U+FFFD
  };
  for (const auto& c : cases) {
    bool ok = false;
    Ref<TXmlDocument> doc = Load(std::string("<?xml version=\"1.0\"?>") + c.body, &ok);
    EXPECT_TRUE(ok) << c.body;
    EXPECT_EQ(VarToStr(doc->DocumentElement()->Value()), c.value) << c.body;
  }
  bool ok = false;
  Ref<TXmlDocument> doc = Load("\xEF\xBB\xBF<?XML version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(VarToStr(doc->GetAttributes("encoding")), "UTF-8");
}

TEST(XmlReader, MalformedTextsFailWithTheirReason) {
  struct Case {
    std::string text;
    std::string reason;
  } cases[] = {
      {"<a/>", "except \"?\""},  // no declaration
      {"<?xml version=\"1.0\"?>", "except \"<\""},
      {"x<?xml?><a/>", "except \"<\""},
      {"<!xml?><a/>", "except \"?\""},
      {"<?xmm?><a/>", "except tag xml"},
      {"<?xml version=\"1.0\" ?<a/>", "tag unterminated"},
      {"<?xml?><1a/>", "except tag name"},
      {"<?xml?><a x=\"1\"\ty=\"2\"/>", "tag unterminated"},  // a tab is no white space
      {"<?xml?><a x \"1\"/>", "except \"=\" in attribute definition"},
      {"<?xml?><a x=1/>", "except \" to begin value"},
      {"<?xml?><a x=\"1/>", "attribute unterminated"},
      {"<?xml?><a/ >", "tag unterminated"},
      {"<?xml?><a>v</A>", "tag a uncorrectly terminated"},  // case matters
      {"<?xml?><a>v</a x>", "except \">\""},
      {"<?xml?><a><b/>text</a>", "except \"<\""},
      {"<?xml?><a><b></a>", "tag b uncorrectly terminated"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    bool ok = true;
    Load(c.text, &ok);
    EXPECT_FALSE(ok) << c.text;
    EXPECT_TRUE(log.Has("TXmlNode.ReadData: " + c.reason + "<br><plaintext>")) << c.text << "\n" << log.Text();
  }
  Ref<TXmlDocument> doc(new TXmlDocument("x"));
  EXPECT_FALSE(doc->LoadFromBytes(""));
}

TEST(XmlReader, ErrorContextShowsWhereReadingStopped) {
  LogCapture log;
  Load("<?xml version=\"1.0\"?>\r\n<root><a>1</a><b>2</c></root>");
  EXPECT_TRUE(log.Has("tag b uncorrectly terminated<br><plaintext>"));
  EXPECT_TRUE(log.Has("<b>2</c ^></root></plaintext>")) << log.Text();
}

TEST(XmlReader, DeepNestingIsRefusedNotACrash) {
  std::string text = "<?xml?>";
  for (int i = 0; i < 100000; ++i) text += "<a>";
  LogCapture log;
  bool ok = true;
  Load(text, &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(log.Has("tags nested too deep"));
  std::string fine = "<?xml?>";
  for (int i = 0; i < 500; ++i) fine += "<a>";
  for (int i = 0; i < 500; ++i) fine += "</a>";
  Load(fine, &ok);
  EXPECT_TRUE(ok);
}

TEST(XmlReader, ReadDataLeavesTheStreamAfterTheElement) {
  const std::string text = "<a x=\"1\"/>\r\n<b>2</b>tail";
  Ref<IStreamAdapter> s = NewMemoryIStream();
  TIStreamAdapter(Ref<IStream>(s)).WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  s->SetPosition(0);
  Ref<TXmlNode> a(new TXmlNode), b(new TXmlNode);
  ASSERT_TRUE(a->ReadData(Ref<IStream>(s)));
  EXPECT_EQ(s->GetPosition(), 10);
  ASSERT_TRUE(b->ReadData(Ref<IStream>(s)));
  EXPECT_EQ(s->GetPosition(), static_cast<std::int64_t>(text.size()) - 4);
  EXPECT_EQ(a->Name(), "a");
  EXPECT_EQ(VarToStr(b->Value()), "2");
}

TEST(XmlNode, FindDeleteGetNodeAndNameCount) {
  Ref<TXmlNode> n(new TXmlNode("n"));
  n->Write("x", TVariant("1"));
  n->Write("y", TVariant("2"));
  n->Write("X", TVariant("3"));
  EXPECT_EQ(VarToStr(n->Find("x", 1)->Value()), "3");
  EXPECT_EQ(VarToStr(n->GetChildValues("X", 0)), "1");
  EXPECT_TRUE(n->GetChildValues("x", 2).IsNull());
  EXPECT_EQ(n->NameCount("x"), 2);
  EXPECT_TRUE(n->Delete("x", 1));
  EXPECT_FALSE(n->Delete("x", 1));
  ASSERT_EQ(n->ChildCount(), 2);
  EXPECT_EQ(n->GetChildNodes(0)->Name(), "x");
  EXPECT_EQ(n->GetChildNodes(1)->Name(), "y");
  EXPECT_FALSE(n->GetChildNodes(2));
  // Czech case folding for look-ups by name.
  n->Write("Řeka", TVariant("v"));
  EXPECT_TRUE(n->Find("řEKA"));
  Ref<TXmlNode> e(new TXmlNode("e"));
  Ref<IXmlNode> third = e->GetNode("item", 2);
  EXPECT_EQ(e->ChildCount(), 3);
  EXPECT_EQ(e->GetChildNodes(2), third);
  EXPECT_FALSE(e->GetNode("item", -1));
  e->SetChildValues("item", 1, TVariant("b"));
  e->SetChildValues("other", 5, TVariant("c"));  // missing: one new child, whatever the index
  EXPECT_EQ(e->ChildCount(), 4);
  EXPECT_EQ(VarToStr(e->GetChildValues("item", 1)), "b");
  EXPECT_EQ(VarToStr(e->GetChildValues("other", 0)), "c");
  e->ChildClear();
  EXPECT_EQ(e->ChildCount(), 0);
}

TEST(XmlNode, TypedReadersAndTheirDefaults) {
  Ref<TXmlNode> n(new TXmlNode("n"));
  n->WriteInteger("i", -42);
  n->WriteFloat("f", 1.23456);
  n->WriteBoolean("b", true);
  n->Write("minus1", TVariant("-1"));
  n->Write("junk", TVariant("12a"));
  n->Write("comma", TVariant("2,5"));
  const TDateTime when = EncodeDateTime(2024, 2, 29, 13, 45, 30, 500);
  n->WriteDateTime("dt", when);
  n->WriteDate("d", when);
  EXPECT_EQ(n->ReadInteger("i", 0, 0), -42);
  EXPECT_EQ(n->ReadInteger("junk", 0, 7), 7);
  EXPECT_EQ(n->ReadInteger("missing", 0, 9), 9);
  EXPECT_DOUBLE_EQ(n->ReadFloat("f", 0, 0), 1.235);
  EXPECT_DOUBLE_EQ(n->ReadFloat("comma", 0, 0), 2.5);
  EXPECT_DOUBLE_EQ(n->ReadFloat("missing", 0, 2.71828), 2.718);  // the default's text form
  EXPECT_DOUBLE_EQ(n->ReadFloat("junk", 0, 4), 4);
  EXPECT_TRUE(n->ReadBoolean("b", 0, false));
  EXPECT_TRUE(n->ReadBoolean("minus1", 0, false));
  EXPECT_FALSE(n->ReadBoolean("junk", 0, false));
  EXPECT_TRUE(n->ReadBoolean("missing", 0, true));
  EXPECT_DOUBLE_EQ(n->ReadDate("d", 0, 0), EncodeDate(2024, 2, 29));
  EXPECT_NEAR(n->ReadDateTime("dt", 0, 0), EncodeDateTime(2024, 2, 29, 13, 45, 30, 0), 1e-9);
  EXPECT_DOUBLE_EQ(n->ReadDate("missing", 0, when), EncodeDate(2024, 2, 29));
  EXPECT_NEAR(n->ReadDateTime("missing", 0, when), EncodeDateTime(2024, 2, 29, 13, 45, 30, 0), 1e-9);
  EXPECT_EQ(VarToStr(n->Read("junk", 0, TVariant("d"))), "12a");
  EXPECT_EQ(VarToStr(n->Read("missing", 0, TVariant("d"))), "d");
  n->WriteAttribute("k", TVariant("v"));
  EXPECT_EQ(VarToStr(n->ReadAttribute("K", TVariant("x"))), "v");
  EXPECT_EQ(VarToStr(n->ReadAttribute("none", TVariant("x"))), "x");
  EXPECT_EQ(VarToStr(n->GetAttributesDef("none", TVariant("y"))), "y");
}

TEST(XmlNode, Base64CodedStrings) {
  LogCapture log;
  Ref<TXmlNode> n(new TXmlNode("n"));
  Ref<IXmlNode> a = n->WriteStr("a", "Žluťoučký <kůň>", "", "", xc3to4);
  EXPECT_EQ(VarToStr(a->GetAttributes("code")), "3to4");
  EXPECT_EQ(VarToStr(a->Value()), EncodeStrToText("Žluťoučký <kůň>"));
  n->WriteUniStr("u", "€ ∑ 日本 😀", "", "", xc3to4);
  n->WriteStr("plain", "Žluť", "", "", xcNone);
  bool ok = false;
  Ref<TXmlDocument> doc(new TXmlDocument("x"));
  doc->SetDocumentElement(Ref<IXmlNode>(n));
  Ref<TXmlDocument> back = Load(doc->Bytes(), &ok);
  ASSERT_TRUE(ok);
  Ref<IXmlNode> r = back->DocumentElement();
  EXPECT_EQ(r->ReadStr("a", 0, ""), "Žluťoučký <kůň>");
  EXPECT_EQ(r->ReadUniStr("u", 0, ""), "€ ∑ 日本 😀");
  EXPECT_EQ(r->ReadStr("plain", 0, ""), "Žluť");
  r->Find("a")->SetValue(TVariant("not base64 !"));
  EXPECT_EQ(r->ReadStr("a", 0, "def"), "def");
  EXPECT_TRUE(log.Has("TXmlNode.ReadStr: "));
}

TEST(XmlNode, DuplicateIsADeepCopyWithTextValues) {
  Ref<TXmlNode> n(new TXmlNode("n"));
  n->SetCaption("c");
  n->SetAttributes("a", TVariant(5));
  n->Write("k", TVariant(12));
  Ref<IXmlNode> copy = n->Duplicate();
  EXPECT_EQ(copy->Name(), "n");
  EXPECT_EQ(copy->Caption(), "c");
  EXPECT_TRUE(copy->GetAttributes("a").IsString());
  EXPECT_EQ(VarToStr(copy->GetAttributes("a")), "5");
  EXPECT_TRUE(copy->Find("k")->Value().IsString());
  copy->Find("k")->SetValue(TVariant("changed"));
  EXPECT_EQ(VarToStr(n->Find("k")->Value()), "12");
}

TEST(XmlDocument, TextAndBinTextKeepTheBytes) {
  Ref<TXmlDocument> doc(new TXmlDocument("r"));
  doc->DocumentElement()->Write("t", TVariant("řeka"));
  const std::string bytes = doc->Bytes();
  EXPECT_NE(bytes.find("\xC5\x99" "eka"), std::string::npos);  // the body is UTF-8
  const std::string text = doc->Text();
  EXPECT_EQ(text, Cp1250ToUtf8(bytes));  // each byte seen as a Windows-1250 character
  std::string saved;
  doc->SaveToXml(saved);
  EXPECT_EQ(saved, text);
  Ref<IXmlDocument> back = TXmlDocument::CreateFromXml(text);
  EXPECT_EQ(back->DocumentElement()->ReadStr("t", 0, ""), "řeka");
  Ref<TXmlDocument> bin(new TXmlDocument(""));
  bin->SetBinText(doc->BinText());
  EXPECT_EQ(bin->Bytes(), bytes);
  LogCapture log;
  Ref<TXmlDocument> bad(new TXmlDocument("keep"));
  bad->SetBinText("@@@");
  EXPECT_EQ(bad->DocumentElement()->Name(), "keep");
  EXPECT_TRUE(log.Has("TXmlDocument.BinText: "));
}

TEST(XmlDocument, LoadingAppendsToWhatIsThere) {
  Ref<TXmlDocument> doc(new TXmlDocument("old"));
  doc->DocumentElement()->Write("first", TVariant("1"));
  doc->DocumentElement()->SetCaption("kept");
  ASSERT_TRUE(doc->LoadFromBytes("<?xml version=\"1.0\" standalone=\"yes\"?><new a=\"b\"><second/></new>"));
  Ref<IXmlNode> r = doc->DocumentElement();
  EXPECT_EQ(r->Name(), "new");
  EXPECT_EQ(r->Caption(), "kept");
  EXPECT_EQ(r->ChildCount(), 2);
  EXPECT_EQ(VarToStr(doc->GetAttributes("standalone")), "yes");
  EXPECT_EQ(VarToStr(doc->GetAttributes("VERSION")), "1.0");
}

TEST(XmlDocument, DeclarationHoldsOnlyWhatXmlAllows) {
  LogCapture log;
  Ref<TXmlDocument> doc(new TXmlDocument("r"));
  doc->SetAttributes("encoding", TVariant("windows-1250"));  // the body is UTF-8 whatever it says
  doc->SetAttributes("author", TVariant("x\"y"));
  doc->SetAttributes("standalone", TVariant("no"));
  EXPECT_EQ(doc->Bytes(), "<?xml version=\"1.0\" standalone=\"no\"?>\r\n<r/>\r\n");
  EXPECT_TRUE(log.Has("declaration attribute encoding left out"));
  doc->SetAttributes("encoding", TVariant("UTF-8"));
  doc->SetAttributes("version", TVariant("1.1"));
  EXPECT_EQ(doc->Bytes(), "<?xml version=\"1.1\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n<r/>\r\n");
}

TEST(XmlDocument, FilesAreReplacedWholeOrNotAtAll) {
  TempDir dir;
  const fs::path file = dir / "doc.xml";
  Ref<TXmlDocument> doc(new TXmlDocument("r"));
  doc->DocumentElement()->Write("v", TVariant("1"));
  ASSERT_TRUE(doc->SaveToFile(file.string()));
  ::chmod(file.c_str(), 0640);
  doc->DocumentElement()->Write("v", TVariant("2"));
  ASSERT_TRUE(doc->SaveToFile(file.string()));
  EXPECT_EQ(FileText(file), doc->Bytes());
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the old file's permissions are kept
  int files = 0;
  for (auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1) << "no temporary file is left behind";

  Ref<TXmlDocument> back(new TXmlDocument(""));
  ASSERT_TRUE(back->LoadFromFile(file.string()));
  EXPECT_EQ(back->DocumentElement()->NameCount("v"), 2);

  // A document without a writable root does not replace the file.
  LogCapture log;
  Ref<TXmlDocument> empty(new TXmlDocument(""));
  EXPECT_FALSE(empty->SaveToFile(file.string()));
  EXPECT_EQ(FileText(file), doc->Bytes());
  EXPECT_FALSE(doc->SaveToFile((dir / "missing" / "x.xml").string()));

  EXPECT_FALSE(back->LoadFromFile((dir / "none.xml").string()));
  WriteFile(dir / "bad.xml", "<?xml?><a>");
  EXPECT_FALSE(Ref<TXmlDocument>(new TXmlDocument(""))->LoadFromFile((dir / "bad.xml").string()));
}

// ---------------------------------------------------------------------------------------------
// The outside truth: xmllint.

namespace {

struct TreeMaker {
  std::mt19937 rnd;
  bool portable;  // only what XML 1.0 can carry through any standard tool

  explicit TreeMaker(unsigned seed, bool portableOnly) : rnd(seed), portable(portableOnly) {}

  int Pick(int n) { return static_cast<int>(rnd() % static_cast<unsigned>(n)); }

  std::string Name() {
    static const char* const first = "_abcXYZ";
    static const char* const rest = "_abcXYZ019.-";
    std::string s(1, first[Pick(7)]);
    for (int i = Pick(6); i > 0; --i) s += rest[Pick(12)];
    return s;
  }

  std::string Text() {
    static const std::vector<std::string> pieces = {
        "a", " ", "  lead", "trail  ", "<", ">", "&", "\"", "'", "&amp;", "]]>", "\t", "\r\n",
        "\n", "\r", "ř", "€", "日本", "😀", "\xC2\x85", "&#65;", "x;y", "ü"};
    static const std::vector<std::string> hostile = {
        std::string(1, '\0'), "\x01", "\x1E", "\x1F", "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xC3(", "\xFF"};
    std::string s;
    for (int i = Pick(6); i > 0; --i) {
      if (!portable && Pick(4) == 0)
        s += hostile[static_cast<std::size_t>(Pick(static_cast<int>(hostile.size())))];
      else
        s += pieces[static_cast<std::size_t>(Pick(static_cast<int>(pieces.size())))];
    }
    return s;
  }

  void Fill(IXmlNode& node, int depth) {
    if (Pick(3) == 0) node.SetCaption(Text());
    if (Pick(3) == 0) node.SetDescription(Text());
    for (int i = Pick(3); i > 0; --i) {
      std::string name = Name();
      if (name == "caption" || name == "desc") name += "_";
      node.SetAttributes(name, TVariant(Text()));
    }
    const int children = depth < 4 ? Pick(4) : 0;
    if (children == 0) {
      const int kind = Pick(4);
      if (kind == 0)
        node.SetValue(TVariant::Null());
      else
        node.SetValue(TVariant(Text()));
      return;
    }
    for (int i = 0; i < children; ++i) {
      Ref<IXmlNode> child = node.Write(Name(), TVariant::Null());
      Fill(*child, depth + 1);
    }
  }
};

// Same tree as XML sees it: a Null value and an empty text are the same empty element, and the
// value of an element with children is only indentation.
void ExpectSameTree(IXmlNode& a, IXmlNode& b, const std::string& path) {
  ASSERT_EQ(a.Name(), b.Name()) << path;
  EXPECT_EQ(a.Caption(), b.Caption()) << path;
  EXPECT_EQ(a.Description(), b.Description()) << path;
  ASSERT_EQ(a.AttributeCount(), b.AttributeCount()) << path;
  for (int i = 0; i < a.AttributeCount(); ++i) {
    EXPECT_EQ(a.GetAttributeItem(i).Name, b.GetAttributeItem(i).Name) << path;
    EXPECT_EQ(VarToStr(a.GetAttributeItem(i).Value), VarToStr(b.GetAttributeItem(i).Value)) << path;
  }
  ASSERT_EQ(a.ChildCount(), b.ChildCount()) << path;
  if (a.ChildCount() == 0) {
    EXPECT_EQ(VarToStr(a.Value()), VarToStr(b.Value())) << path;
  }
  for (int i = 0; i < a.ChildCount(); ++i)
    ExpectSameTree(*a.GetChildNodes(i), *b.GetChildNodes(i), path + "/" + a.GetChildNodes(i)->Name());
}

}  // namespace

TEST(XmlOutsideCheck, EveryDocumentWeWriteIsWellFormedForXmllint) {
  const std::string xmllint = FindTool("xmllint");
  ASSERT_FALSE(xmllint.empty()) << "xmllint (libxml2-utils, installed by tools/install-deps) is missing";
  TempDir dir;
  std::string command = xmllint + " --noout";
  for (int i = 0; i < 150; ++i) {
    TreeMaker maker(static_cast<unsigned>(1000 + i), /*portableOnly=*/false);
    Ref<TXmlDocument> doc(new TXmlDocument(maker.Name()));
    maker.Fill(*doc->DocumentElement(), 0);
    if (i % 5 == 0) doc->SetAttributes("encoding", TVariant("UTF-8"));
    if (i % 7 == 0) doc->SetAttributes("junk", TVariant("?>"));
    const fs::path file = dir / ("doc" + std::to_string(i) + ".xml");
    ASSERT_TRUE(doc->SaveToFile(file.string()));
    command += " " + file.string();
  }
  const fs::path errors = dir / "errors.txt";
  command += " 2> " + errors.string();
  const int rc = std::system(command.c_str());
  EXPECT_EQ(rc, 0) << FileText(errors);
}

TEST(XmlOutsideCheck, DocumentsRewrittenByXmllintReadBackToTheSameTree) {
  const std::string xmllint = FindTool("xmllint");
  ASSERT_FALSE(xmllint.empty()) << "xmllint (libxml2-utils, installed by tools/install-deps) is missing";
  TempDir dir;
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    TreeMaker maker(static_cast<unsigned>(5000 + i), /*portableOnly=*/true);
    Ref<TXmlDocument> doc(new TXmlDocument(maker.Name()));
    maker.Fill(*doc->DocumentElement(), 0);
    const fs::path in = dir / "in.xml";
    const fs::path out = dir / "out.xml";
    const fs::path errors = dir / "errors.txt";
    ASSERT_TRUE(doc->SaveToFile(in.string()));
    const std::string command = xmllint + " --encode UTF-8 --output " + out.string() + " " +
                                in.string() + " 2> " + errors.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << FileText(errors);
    Ref<TXmlDocument> back(new TXmlDocument(""));
    ASSERT_TRUE(back->LoadFromFile(out.string())) << FileText(out);
    ExpectSameTree(*doc->DocumentElement(), *back->DocumentElement(), "");
    if (HasFatalFailure()) {
      ADD_FAILURE() << "ours:\n" << doc->Bytes() << "\nxmllint:\n" << FileText(out);
      return;
    }
  }
}

TEST(XmlOutsideCheck, HostileCharactersComeBackThroughOurReader) {
  // What XML 1.0 cannot carry (control characters, U+FFFE) is written so that standard parsers
  // accept the document and our reader restores the character.
  Ref<TXmlNode> n(new TXmlNode("n"));
  std::string all;
  for (int c = 0; c < 32; ++c) all += static_cast<char>(c);
  all += "\xEF\xBF\xBE\xEF\xBF\xBF";
  n->Write("v", TVariant(all));
  n->SetAttributes("a", TVariant(all));
  Ref<TXmlDocument> doc(new TXmlDocument(""));
  doc->SetDocumentElement(Ref<IXmlNode>(n));
  bool ok = false;
  Ref<TXmlDocument> back = Load(doc->Bytes(), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(back->DocumentElement()->ReadStr("v", 0, ""), all);
  EXPECT_EQ(VarToStr(back->DocumentElement()->GetAttributes("a")), all);
}
