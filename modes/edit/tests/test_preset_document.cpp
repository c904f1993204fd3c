// The creation preset document: the text form checked against its schema with xmllint, the
// element order of every item type, round trips through a file and through the clipboard, the
// defaults of missing elements, the refusal of another root and of a newer version, the
// selection document that repeats a node copied with its group, and the reader's limits.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/R_Conv.h"
#include "cmake/ProgramPaths.h"
#include "modes/edit/T_PresetCreate.h"
#include "modes/edit/tests/LevelTestKit.h"
#include "objects/R_ObjFactory.h"

namespace korvi {
namespace {

namespace fs = std::filesystem;

Ref<IGdiPicture> PngPicture(int W, int H) {
  QImage image(W, H, QImage::Format_ARGB32);
  image.fill(QColor(10, 120, 40));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  auto p = MakeRef<TGdiPicture>();
  EXPECT_TRUE(p->LoadFromData(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
  return p;
}

Ref<IGrfObject> Object(int Kind, std::uint16_t Level) {
  Ref<IGrfObject> o = QueryInterface<IGrfObject>(CreateMapObjectByKind(static_cast<TGrfKind>(Kind)));
  EXPECT_TRUE(o) << Kind;
  if (o) o->SetLevel(Level);
  return o;
}

std::unique_ptr<TPresetCreateNode> Item(std::uint8_t Type, const std::string& Caption, std::uint8_t Create = 0) {
  auto n = std::make_unique<TPresetCreateNode>();
  n->ItemType = Type;
  n->Caption = Caption;
  n->CreateType = Create;
  return n;
}

std::unique_ptr<TPresetCreateNode> Mode(const std::string& Caption, int Kind, std::uint16_t Level,
                                        std::uint8_t Create = 0) {
  auto n = Item(pitMode, Caption, Create);
  n->GrfObject = Object(Kind, Level);
  return n;
}

// A tree with every item type: a group with an icon holding a point mode with a turned symbol
// and an empty nested group; a separator; an area mode along streets with an icon; a text mode
// whose caption needs escaping.
TPresetNodes SampleTree() {
  TPresetNodes t;
  auto g = Item(pitGroup, "Stromy");
  g->Glyph = PngPicture(16, 16);
  auto p = Mode("Lípa", 1, 12);
  p->GrfObject->SetAttributeByKind(akPointRotation, TVariant(0.75));
  g->AddChild(std::move(p));
  g->AddChild(Item(pitGroup, "Prázdná"));
  t.push_back(std::move(g));
  t.push_back(Item(pitSeparator, "", 0));
  auto a = Mode("Trávník", 3, 7, pctByStn);
  a->Glyph = PngPicture(24, 20);
  t.push_back(std::move(a));
  t.push_back(Mode("Popis <\"&\">", 4, 65535));
  t.push_back(Item(pitMode, "Bez objektu"));
  return t;
}

// The items as "type:caption:create[kind/level]{children}".
std::string Shape(const TPresetNodes& Nodes) {
  std::string s;
  for (const auto& n : Nodes) {
    s += std::to_string(n->ItemType) + ":" + n->Caption + ":" + std::to_string(n->CreateType);
    if (n->GrfObject) s += "[" + std::to_string(n->GrfObject->Kind()) + "/" + std::to_string(n->GrfObject->Level()) + "]";
    if (n->Glyph) s += "#" + std::to_string(n->Glyph->Width()) + "x" + std::to_string(n->Glyph->Height());
    if (n->ItemType == pitGroup) s += "{" + Shape(n->Children) + "}";
    s += ";";
  }
  return s;
}

std::string TempPath(const std::string& Name) {
  return (fs::temp_directory_path() / ("korvi_preset_" + std::to_string(::getpid()) + "_" + Name)).string();
}

// The element names of a document down to the object's attribute groups, one per line,
// indented by depth.
void Outline(const Ref<IXmlNode>& Node, int Depth, std::string& Out) {
  Out += std::string(static_cast<std::size_t>(Depth) * 2, ' ') + Node->Name() + "\n";
  if (Depth < 3)
    for (int i = 0; i < Node->ChildCount(); ++i) Outline(Node->GetChildNodes(i), Depth + 1, Out);
}

TEST(PresetDocument, TextFormPassesTheSchema) {
  const std::string text = PresetDocumentText(PresetTreeDocument(SampleTree()));
  // Declaration, CR LF at every line end, two blanks per depth.
  ASSERT_EQ(text.rfind("<?xml version=\"1.0\"?>\r\n<preset-create version=\"1\">\r\n", 0), 0u) << text;
  EXPECT_EQ(text.find("\n\n"), std::string::npos);
  std::size_t lf = 0, crlf = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') {
      ++lf;
      crlf += i > 0 && text[i - 1] == '\r';
    }
  EXPECT_EQ(lf, crlf);
  EXPECT_NE(text.find("\r\n  <mode>\r\n    <item-type>0</item-type>\r\n    <caption>Stromy</caption>\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("<caption>Popis &lt;&quot;&amp;&quot;&gt;</caption>"), std::string::npos);
  EXPECT_NE(text.find("<caption>Prázdná</caption>\r\n        <create-type>0</create-type>\r\n        <modes/>\r\n"),
            std::string::npos)
      << "an empty group writes an empty \"modes\"";
  EXPECT_NE(text.find("<display caption=\"atributy\">"), std::string::npos);

  if (std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  const std::string file = TempPath("schema.xml");
  {
    std::ofstream out(file, std::ios::binary);
    out << text;
  }
  const std::string schema = std::string(KORVI_TEST_DATA) + "/preset-create.rng";
  const std::string cmd = "xmllint --noout --relaxng '" + schema + "' '" + file + "' 2>&1";
  std::string output;
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) output += buf;
  const int rc = ::pclose(p);
  fs::remove(file);
  EXPECT_EQ(rc, 0) << output;

  // The schema itself refuses a document whose mode elements are out of order, so passing it
  // says something.
  std::string swapped = text;
  const std::string a = "<item-type>2</item-type>\r\n    <caption></caption>";
  const std::size_t at = swapped.find(a);
  ASSERT_NE(at, std::string::npos) << text;
  swapped.replace(at, a.size(), "<caption></caption>\r\n    <item-type>2</item-type>");
  {
    std::ofstream out(file, std::ios::binary);
    out << swapped;
  }
  EXPECT_NE(std::system(("xmllint --noout --relaxng '" + schema + "' '" + file + "' >/dev/null 2>&1").c_str()), 0);
  fs::remove(file);
}

TEST(PresetDocument, ElementOrderOfEachItemType) {
  TPresetNodes t;
  auto g = Item(pitGroup, "G");
  g->Glyph = PngPicture(8, 8);
  t.push_back(std::move(g));
  auto m = Mode("M", 2, 3);
  m->Glyph = PngPicture(8, 8);
  t.push_back(std::move(m));
  t.push_back(Mode("bez ikony", 9, 4));
  t.push_back(Item(pitMode, "bez objektu"));
  t.push_back(Item(pitSeparator, "S", 1));
  std::string outline;
  Outline(PresetTreeDocument(t)->DocumentElement(), 0, outline);
  EXPECT_EQ(outline,
            "preset-create\n"
            "  mode\n    item-type\n    caption\n    create-type\n    modes\n    glyph\n"
            "  mode\n    item-type\n    caption\n    create-type\n    grf-object\n      kind\n      level\n"
            "      display\n      description\n    glyph\n"
            "  mode\n    item-type\n    caption\n    create-type\n    grf-object\n      kind\n      level\n"
            "      display\n      description\n"
            "  mode\n    item-type\n    caption\n    create-type\n"
            "  mode\n    item-type\n    caption\n    create-type\n");
}

TEST(PresetDocument, RoundTripThroughFileAndClipboard) {
  const TPresetNodes tree = SampleTree();
  const std::string text = PresetDocumentText(PresetTreeDocument(tree));
  const std::string expected = Shape(tree);
  ASSERT_EQ(expected,
            "0:Stromy:0#16x16{1:Lípa:0[1/12];0:Prázdná:0{};};2::0;1:Trávník:1[3/7]#24x20;"
            "1:Popis <\"&\">:0[4/65535];1:Bez objektu:0;");

  struct Case {
    const char* Name;
    std::function<std::string()> Carry;  // the text after its trip
  };
  const std::string file = TempPath("roundtrip.xml");
  const std::vector<Case> cases = {
      {"stored text", [&] { return text; }},
      {"file",
       [&] {
         EXPECT_TRUE(PresetTreeDocument(tree)->SaveToFile(file));
         auto doc = MakeRef<TXmlDocument>("");
         EXPECT_TRUE(doc->LoadFromFile(file));
         fs::remove(file);
         return PresetDocumentText(doc);
       }},
      {"clipboard",
       [&] {
         PresetCopyToClipboard(PresetTreeDocument(tree));
         EXPECT_TRUE(PresetClipboardHasData());
         const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
         EXPECT_TRUE(mime && !mime->formats().filter(PresetCreateClipFormat).isEmpty());
         Ref<TXmlDocument> doc = PresetFromClipboard();
         EXPECT_TRUE(doc);
         return doc ? PresetDocumentText(doc) : std::string();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string carried = c.Carry();
    TPresetNodes back = PresetTreeFromText(carried);
    EXPECT_EQ(Shape(back), expected);
    // Written again, the tree gives the same bytes: attributes and icons came through whole.
    EXPECT_EQ(PresetDocumentText(PresetTreeDocument(back)), text);
    ASSERT_EQ(back.size(), 5u);
    ASSERT_EQ(back[0]->Children.size(), 2u);
    EXPECT_DOUBLE_EQ(back[0]->Children[0]->GrfObject->GetAttributeByKind(akPointRotation).AsDouble(), 0.75);
    EXPECT_EQ(back[0]->Children[0]->Parent, back[0].get());
  }
}

TEST(PresetDocument, ReadingFillsMissingElementsWithDefaults) {
  struct Case {
    const char* Name;
    const char* Body;      // the root's children
    const char* Expected;  // Shape of the tree read
  };
  const Case cases[] = {
      {"only captions give separators", "<mode><caption>A</caption></mode><mode><caption>B</caption></mode>",
       "2:A:0;2:B:0;"},
      {"a group without modes is empty", "<mode><item-type>0</item-type><caption>G</caption></mode>", "0:G:0{};"},
      {"a mode without level gets level 0",
       "<mode><item-type>1</item-type><grf-object><kind>2</kind></grf-object></mode>", "1::0[2/0];"},
      {"a mode without grf-object has no object", "<mode><item-type>1</item-type><caption>M</caption></mode>",
       "1:M:0;"},
      {"a kind outside the drawable ones gives no object",
       "<mode><item-type>1</item-type><grf-object><kind>128</kind></grf-object></mode>", "1::0;"},
      {"unknown elements are ignored",
       "<mode><x>1</x><item-type>1</item-type><create-type>1</create-type>"
       "<grf-object><kind>3</kind><level>5</level></grf-object><y/></mode>",
       "1::1[3/5];"},
      {"a separator carries no object", "<mode><item-type>2</item-type><grf-object><kind>1</kind></grf-object></mode>",
       "2::0;"},
      {"a broken glyph leaves the item without an icon",
       "<mode><item-type>0</item-type><glyph>***</glyph></mode><mode><item-type>1</item-type><glyph>QUJD</glyph></mode>",
       "0::0{};1::0;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string text = std::string("<?xml version=\"1.0\"?>\r\n<preset-create version=\"1\">") + c.Body +
                             "</preset-create>\r\n";
    EXPECT_EQ(Shape(PresetTreeFromText(text)), c.Expected);
  }
}

TEST(PresetDocument, AnotherRootOrANewerVersionIsRefused) {
  struct Case {
    const char* Root;
    const char* Expected;  // "throws", "message" or the tree read
  };
  const Case cases[] = {
      {"<preset-create version=\"2\">", "message"},
      {"<preset-create version=\"1\">", "2:A:0;"},
      {"<preset-create>", "2:A:0;"},
      {"<preset-create version=\"0\">", "2:A:0;"},
      {"<Preset-Create version=\"1\">", "throws"},
      {"<view-manager version=\"1\">", "throws"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Root);
    std::string root = c.Root;
    const std::string name = root.substr(1, root.find_first_of(" >") - 1);
    const std::string text = "<?xml version=\"1.0\"?>\r\n" + root + "<mode><caption>A</caption></mode></" + name + ">\r\n";
    leveltest::TBoxAnswers boxes({"OK"});
    const std::string expected = c.Expected;
    if (expected == "throws") {
      try {
        PresetTreeFromText(text);
        ADD_FAILURE() << "no exception";
      } catch (const EPresetStructure& e) {
        EXPECT_STREQ(e.what(), "Invalid XML structure!");
      }
      EXPECT_TRUE(boxes.Texts.empty());
    } else if (expected == "message") {
      EXPECT_TRUE(PresetTreeFromText(text).empty());
      EXPECT_EQ(boxes.Texts, std::vector<std::string>{PresetNewerVersionText});
    } else {
      EXPECT_EQ(Shape(PresetTreeFromText(text)), expected);
      EXPECT_TRUE(boxes.Texts.empty());
    }
  }
  EXPECT_TRUE(PresetTreeFromText("").empty());
}

TEST(PresetDocument, SelectionRepeatsANodeCopiedWithItsGroup) {
  TPresetNodes t = SampleTree();
  const TPresetCreateNode* group = t[0].get();
  const TPresetCreateNode* child = t[0]->Children[0].get();
  const TPresetCreateNode* area = t[2].get();
  Ref<TXmlDocument> doc = PresetSelectionDocument({group, child, area});
  TPresetNodes back = ReadPresetNodes(doc->DocumentElement());
  EXPECT_EQ(Shape(back), "0:Stromy:0#16x16{1:Lípa:0[1/12];0:Prázdná:0{};};1:Lípa:0[1/12];1:Trávník:1[3/7]#24x20;");
  EXPECT_EQ(PresetModeCount(back), 3);
  EXPECT_EQ(PresetModeCount(t), 4);
}

TEST(PresetDocument, ReaderLimits) {
  // Groups nested far deeper than the cap: the tree stops at the cap, the rest is dropped.
  std::string body;
  const int depth = 5000;
  for (int i = 0; i < depth; ++i) body += "<mode><item-type>0</item-type><modes>";
  for (int i = 0; i < depth; ++i) body += "</modes></mode>";
  TPresetNodes t = PresetTreeFromText("<?xml version=\"1.0\"?>\r\n<preset-create version=\"1\">" + body + "</preset-create>");
  int levels = 0;
  for (const TPresetNodes* n = &t; !n->empty(); n = &(*n)[0]->Children) ++levels;
  EXPECT_EQ(levels, PresetMaxNesting + 1);

  // An icon whose header claims a huge picture is not decoded.
  QImage small(4, 4, QImage::Format_RGB32);
  small.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  small.save(&buffer, "PNG");
  ASSERT_TRUE(PresetGlyphFromText(EncodeBinToText(bytes.constData(), static_cast<int>(bytes.size()))));
  QByteArray forged = bytes;
  // The width and height of the PNG header (big-endian at bytes 16 and 20).
  for (int at : {16, 20}) {
    forged[at] = 0;
    forged[at + 1] = 0;
    forged[at + 2] = char(0x40);
    forged[at + 3] = 0;
  }
  // The header's checksum made right again, so that only the size is wrong.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (int i = 12; i < 29; ++i) {
    crc ^= static_cast<std::uint8_t>(forged[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xFFFFFFFFu;
  for (int k = 0; k < 4; ++k) forged[29 + k] = static_cast<char>(crc >> (24 - 8 * k));
  {
    QBuffer probe(&forged);
    probe.open(QIODevice::ReadOnly);
    ASSERT_EQ(QImageReader(&probe).size(), QSize(0x4000, 0x4000)) << "the forged header is read as such";
  }
  EXPECT_FALSE(PresetGlyphFromText(EncodeBinToText(forged.constData(), static_cast<int>(forged.size()))));
  EXPECT_FALSE(PresetGlyphFromText(std::string(PresetGlyphMaxText + 4, 'A')));
}

}  // namespace
}  // namespace korvi
