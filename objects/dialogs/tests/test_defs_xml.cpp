// The XML definitions file: what an export writes passes the schema written from the stored forms
// (found from KORVI_TEST_DATA) and reads back equal; the reader takes only the asked kind, as whole
// numbers; a file of another structure or without the kind is told apart; a write that fails
// keeps the old file.

#include <csignal>

#include <sys/resource.h>

#include "objects/dialogs/R_DefsXml.h"
#include "objects/dialogs/tests/DefsTestKit.h"

namespace korvi {
namespace {

using namespace defstest;

class DefsXml : public ::testing::Test {
protected:
  void SetUp() override { RegisterNVObjectClasses(); }
};

TEST_F(DefsXml, ExportPassesTheSchemaAndImportsBackEqual) {
  TTempDir dir;
  for (std::uint8_t kind : {134, 135, 136}) {
    SCOPED_TRACE(int(kind));
    std::vector<Ref<IObjDef>> defs = {MakeDef(kind, 7, "Lípa", 3), MakeDef(kind, -2, "Dub <&> \"x\"", 1),
                                      MakeDef(kind, 0, "", 0)};
    Ref<IXmlDocument> doc = NewDefsDocument();
    for (const Ref<IObjDef>& d : defs) ASSERT_TRUE(AddDefToXml(doc, d));
    const std::string file = dir.File("defs" + std::to_string(kind) + ".def");
    ASSERT_TRUE(SaveDefsFile(doc, file));
    const std::string valid = ValidateDefsFile(file);
    if (valid != "skip") {
      EXPECT_EQ(valid, "ok") << ReadAll(file);
    }

    std::vector<Ref<IObjDef>> back;
    ASSERT_EQ(ReadDefsFile(file, kind, back), dxOk);
    ASSERT_EQ(back.size(), defs.size());
    for (std::size_t i = 0; i < defs.size(); ++i) {
      EXPECT_EQ(back[i]->Kind(), kind);
      EXPECT_EQ(back[i]->Number(), defs[i]->Number());
      EXPECT_EQ(back[i]->LayerType(), ltGrf);
      EXPECT_EQ(PayloadText(back[i]), PayloadText(defs[i])) << "definition " << i << " read back differs";
      TGrfFileRec a, b;
      ASSERT_TRUE(defs[i]->SaveToData(a));
      ASSERT_TRUE(back[i]->SaveToData(b));
      EXPECT_EQ(a.Data->GetSize(), b.Data->GetSize()) << "stored forms differ in length";
    }
  }
}

TEST_F(DefsXml, SchemaRefusesAForeignRootAndARootAttribute) {
  TTempDir dir;
  Ref<IXmlDocument> doc = NewDefsDocument();
  ASSERT_TRUE(AddDefToXml(doc, MakeDef(134, 1, "A")));
  std::string text;
  doc->SaveToXml(text);
  if (ValidateDefsFile(dir.File("none")) == "skip") GTEST_SKIP() << "xmllint missing";
  struct Case {
    const char* What;
    std::string From, To;
  } cases[] = {
      {"root of another name", "MapDefinitions>", "MapDefinition>"},
      {"attribute on the root", "<MapDefinitions>", "<MapDefinitions kind=\"134\">"},
      {"unknown kind", ">134<", ">131<"},
  };
  for (const Case& c : cases) {
    std::string bad = text;
    std::size_t p = 0;
    bool changed = false;
    while ((p = bad.find(c.From, p)) != std::string::npos) {
      bad.replace(p, c.From.size(), c.To);
      p += c.To.size();
      changed = true;
    }
    ASSERT_TRUE(changed) << c.What;
    const std::string file = dir.File("bad.def");
    WriteAll(file, bad);
    EXPECT_NE(ValidateDefsFile(file), "ok") << c.What;
  }
}

TEST_F(DefsXml, ReaderTakesTheAskedKindOnly) {
  // Elements of every kind, one without a kind, one of kind 390 (which as a byte would be 134),
  // and one that is no "nv-object".
  Ref<IXmlDocument> doc = NewDefsDocument();
  AddDefToXml(doc, MakeDef(134, 1, "bod 1"));
  AddDefToXml(doc, MakeDef(135, 2, "čára 2"));
  AddDefToXml(doc, MakeDef(136, 3, "šrafa 3"));
  AddDefToXml(doc, MakeDef(134, 4, "bod 4"));
  Ref<IXmlNode> noKind = MakeDef(134, 5, "bez druhu")->SaveToXML();
  ASSERT_TRUE(noKind->Delete("kind"));
  doc->DocumentElement()->Add(noKind);
  Ref<IXmlNode> wide = MakeDef(134, 6, "druh 390")->SaveToXML();
  wide->Find("kind")->SetValue(TVariant(390));
  doc->DocumentElement()->Add(wide);
  Ref<IXmlNode> other = MakeDef(134, 7, "jiný prvek")->SaveToXML();
  other->SetName("definition");
  doc->DocumentElement()->Add(other);

  struct Case {
    std::uint8_t Kind;
    std::vector<std::string> Names;
  } cases[] = {{134, {"bod 1", "bod 4"}}, {135, {"čára 2"}}, {136, {"šrafa 3"}}};
  for (const Case& c : cases) {
    std::vector<Ref<IObjDef>> defs;
    ASSERT_EQ(ReadDefsXml(doc, c.Kind, defs), dxOk) << int(c.Kind);
    std::vector<std::string> names;
    for (const Ref<IObjDef>& d : defs) names.push_back(d->FetchName());
    EXPECT_EQ(names, c.Names) << int(c.Kind);
  }
}

TEST_F(DefsXml, FilesOfAnotherStructureOrWithoutTheKindAreToldApart) {
  TTempDir dir;
  struct Case {
    const char* What;
    std::string Text;
    TDefsXmlResult Want;
  } cases[] = {
      {"another root", "<?xml version=\"1.0\"?>\n<Definitions>\n</Definitions>\n", dxNoStructure},
      {"the root's name in other letters", "<?xml version=\"1.0\"?>\n<mapdefinitions>\n</mapdefinitions>\n",
       dxNoStructure},
      {"no XML at all", "Lípa, Dub", dxNoStructure},
      {"an empty file", "", dxNoStructure},
      {"no definitions", "<?xml version=\"1.0\"?>\n<MapDefinitions>\n</MapDefinitions>\n", dxNoDefinitions},
      {"only other kinds", "", dxNoDefinitions},
  };
  {
    Ref<IXmlDocument> doc = NewDefsDocument();
    AddDefToXml(doc, MakeDef(135, 1, "čára"));
    doc->SaveToXml(cases[5].Text);
  }
  for (const Case& c : cases) {
    const std::string file = dir.File("case.def");
    WriteAll(file, c.Text);
    std::vector<Ref<IObjDef>> defs;
    EXPECT_EQ(ReadDefsFile(file, 134, defs), c.Want) << c.What;
    EXPECT_TRUE(defs.empty()) << c.What;
  }
  std::vector<Ref<IObjDef>> defs;
  EXPECT_EQ(ReadDefsFile(dir.File("missing.def"), 134, defs), dxNoStructure);
}

TEST_F(DefsXml, AWriteCutShortKeepsTheOldFileWhole) {
  TTempDir dir;
  const std::string file = dir.File("old.def");
  Ref<IXmlDocument> old = NewDefsDocument();
  AddDefToXml(old, MakeDef(134, 1, "stará"));
  ASSERT_TRUE(SaveDefsFile(old, file));
  const std::string before = ReadAll(file);
  // A full disk: files may not grow beyond 4 KiB while the larger export is written.
  Ref<IXmlDocument> next = NewDefsDocument();
  for (int i = 0; i < 40; ++i) AddDefToXml(next, MakeDef(134, i, "nová", 3));
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved_ok = SaveDefsFile(next, file);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(ReadAll(file), before) << "the old file was cut";
  std::vector<Ref<IObjDef>> defs;
  EXPECT_EQ(ReadDefsFile(file, 134, defs), dxOk);
  int leftovers = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) leftovers += e.path().filename() != "old.def";
  EXPECT_EQ(leftovers, 0) << "a half-written file stayed beside";
}

TEST_F(DefsXml, AnswersOfTheSaveDialogGetTheExtension) {
  struct Case {
    std::string Chosen, Want;
  } cases[] = {{"/tmp/a", "/tmp/a.def"},         {"/tmp/a.def", "/tmp/a.def"}, {"/tmp/a.xml", "/tmp/a.xml"},
               {"/tmp/a.", "/tmp/a.def"},        {"/tmp/v.1/a", "/tmp/v.1/a.def"}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(DefsFileName(c.Chosen), c.Want) << c.Chosen;
}

}  // namespace
}  // namespace korvi
