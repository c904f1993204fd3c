// Sharing definitions and their ".sgf" files: the stored keys, the enciphered passwords, counts
// that do not trust the file, and the export and import of definitions with their masks.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/R_Cipher.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/external/sharing/R_SgfDefinition.h"

namespace korvi {
namespace {

const std::string Prefix = "sG7";

TSgfDefinition CzechDefinition() {
  TSgfDefinition d;
  d.Files = {{"DATA", "Stromy_Žižkov", "tajné"}, {"JINÁ", "Keře", ""}};
  d.Dat = {{"", "*", 12, "Pasport stromů"},
           {"DATA", "select * from %*% where Druh = 'buk'", 3, ""},
           {"ATRIBUTY", "Zeleň", 0, "Údržba"}};
  d.Supports[sgsStyle] = {"DATA", "Styly", "heslo1"};
  d.Supports[sgsCodeBook] = {"DATA", "Číselník", ""};
  return d;
}

std::string MaskXml(const std::string& Caption) {
  return "<?xml version=\"1.0\"?><DbMask Caption=\"" + Caption + "\"><Field Name=\"Poznámka\"/></DbMask>";
}

std::vector<std::string> Lines(std::string_view Bytes) {
  TCfgStorage s;
  s.LoadFromBytes(Bytes);
  return s.StoredLines();
}

TEST(SgfDefinition, ExportAndImportGiveTheSameDefinitionAndMasks) {
  const TSgfDefinition def = CzechDefinition();
  TCfgStorage cfg;
  WriteSgfDefinition(cfg, def, Prefix);
  EXPECT_EQ(ReadSgfDefinition(cfg, Prefix), def);

  std::map<std::string, std::string> store = {{"Pasport stromů", MaskXml("Pasport")},
                                              {"Údržba", MaskXml("Údržba zeleně")}};
  const TSgfExport ex = SgfExportLines(
      cfg, [&store](const std::string& n, std::string& x) { return store.count(n) ? (x = store[n], true) : false; },
      true);
  EXPECT_TRUE(ex.MasksLeftOut.empty());
  const std::string bytes = SgfFileBytes(ex.Lines);
  // Czech letters as single Windows-1250 bytes, no byte-order mark.
  EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(bytes.find("TableName0=Stromy_\x8E" "i\x9Ekov"), std::string::npos);
  EXPECT_NE(bytes.find("\r\n\r\n[DbMask]\r\n"), std::string::npos);

  const TSgfImport in = ReadSgfFile(bytes);
  TCfgStorage back;
  back.SetStoredLines(in.DefinitionLines);
  EXPECT_FALSE(back.ExistsSection("DbMask"));
  EXPECT_EQ(ReadSgfDefinition(back, Prefix), def);
  EXPECT_EQ(in.SqlEntries, std::vector<std::string>{def.Dat[1].TableName});
  ASSERT_EQ(in.Masks.size(), 2u);
  for (const TSgfImportMask& m : in.Masks) {
    SCOPED_TRACE(m.Name);
    EXPECT_TRUE(m.Valid);
    EXPECT_EQ(tablestest::XmllintComplaints(m.Xml), "");
    Ref<TXmlDocument> want(new TXmlDocument());
    ASSERT_TRUE(want->LoadFromXml(store[m.Name]));
    EXPECT_EQ(m.Xml, want->Text());
  }
  EXPECT_EQ(in.Masks[0].Index, 0);
  EXPECT_EQ(in.Masks[1].Index, 2);
}

TEST(SgfDefinition, PasswordsAreEncipheredUnderTheTableNameAndLeftOutOnRequest) {
  TSgfDefinition def = CzechDefinition();
  TCfgStorage cfg;
  WriteSgfDefinition(cfg, def, Prefix);
  const std::string stored = cfg.ReadString("Grf", "BPassword0", "");
  EXPECT_FALSE(stored.empty());
  EXPECT_NE(stored, "tajné");
  EXPECT_EQ(DecryptText(SgfPasswordKey(Prefix, "Stromy_Žižkov"), stored), "tajné");
  EXPECT_EQ(SgfPasswordKey(Prefix, "Stromy_Žižkov").size(), 32u);
  // Another prefix or a renamed table does not read it back.
  EXPECT_NE(SgfDecipherPassword("abc", "Stromy_Žižkov", stored), "tajné");
  EXPECT_NE(SgfDecipherPassword(Prefix, "Stromy", stored), "tajné");
  EXPECT_EQ(cfg.ReadString("Grf", "BPassword1", "x"), "");  // an empty password stays empty
  EXPECT_EQ(SgfDecipherPassword(Prefix, "Stromy", "%%% no cipher text %%%"), "");

  const TSgfExport bare = SgfExportLines(cfg, {}, false);
  for (const std::string& l : bare.Lines) EXPECT_EQ(l.find("Password"), std::string::npos) << l;
  TCfgStorage back;
  back.SetStoredLines(ReadSgfFile(SgfFileBytes(bare.Lines)).DefinitionLines);
  const TSgfDefinition read = ReadSgfDefinition(back, Prefix);
  EXPECT_EQ(read.Files[0].Password, "");
  EXPECT_EQ(read.Supports[sgsStyle].Password, "");
  def.Files[0].Password.clear();
  def.Supports[sgsStyle].Password.clear();
  EXPECT_EQ(read, def);

  // A plain password of an older definition still counts, before the enciphered one.
  TCfgStorage old;
  old.WriteString("Grf", "Count", "1");
  old.WriteString("Grf", "TableName0", "Stromy");
  old.WriteString("Grf", "Password0", "staré");
  old.WriteString("CodeBook", "TableName", "Ciselnik");
  old.WriteString("CodeBook", "Password", "kód");
  const TSgfDefinition o = ReadSgfDefinition(old, Prefix);
  EXPECT_EQ(o.Files.at(0).Password, "staré");
  EXPECT_EQ(o.Supports[sgsCodeBook].Password, "kód");
  // Written again, the plain form gives way to the enciphered one.
  WriteSgfDefinition(old, o, Prefix);
  EXPECT_FALSE(old.KeyExists("Grf", "Password0"));
  EXPECT_FALSE(old.KeyExists("CodeBook", "Password"));
  EXPECT_EQ(ReadSgfDefinition(old, Prefix), o);
}

TEST(SgfDefinition, CountsAndMissingSectionsAreBoundedByTheData) {
  struct Case {
    const char* Name;
    std::string Text;
    int DatDefault;
    std::size_t Files, Dat;
  };
  const std::vector<Case> cases = {
      {"no sections", "", 0, 0, 0},
      {"no Dat, one entry looked for", "[Grf]\r\nCount=1\r\nTableName0=A\r\n", 1, 1, 1},
      {"huge counts", "[Grf]\r\nCount=2000000000\r\nTableName0=A\r\n\r\n[Dat]\r\nCount=99999999\r\n", 0, 3, 3},
      {"negative counts", "[Grf]\r\nCount=-7\r\n\r\n[Dat]\r\nCount=-1\r\n", 1, 0, 0},
      {"count no number", "[Grf]\r\nCount=mnoho\r\n", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TCfgStorage cfg;
    cfg.SetText(c.Text);
    const TSgfDefinition d = ReadSgfDefinition(cfg, Prefix, c.DatDefault);
    EXPECT_EQ(d.Files.size(), c.Files);
    EXPECT_EQ(d.Dat.size(), c.Dat);
  }
}

TEST(SgfDefinition, ImportTakesOutTheMaskSectionWhateverItHolds) {
  struct Case {
    const char* Name;
    std::string File;
    std::vector<std::pair<std::string, bool>> Masks;  // name, valid
    std::string Kept;                                 // a line the definition keeps
  };
  const std::string mask0 = "Mask0=PD94bWwgdmVyc2lvbj0iMS4wIj8+PG1hc2svPg==";  // <mask/>
  const std::vector<Case> cases = {
      {"no mask section", "[Dat]\r\nTableName0=*\r\nMaskName0=M\r\n", {{"M", false}}, "MaskName0=M"},
      {"missing count looks at entry 0 only",
       "[Dat]\r\nMaskName0=A\r\nMaskName1=B\r\n\r\n[DbMask]\r\n" + mask0 + "\r\nMask1=" + mask0.substr(6) + "\r\n",
       {{"A", true}},
       "MaskName1=B"},
      {"broken document", "[Dat]\r\nCount=1\r\nMaskName0=A\r\n\r\n[DbMask]\r\nMask0=PG5lZG9rb27!\r\n", {{"A", false}}, "Count=1"},
      {"keys past the count stay out of the section before",
       "[Dat]\r\nCount=1\r\nMaskName0=A\r\n\r\n[Company]\r\nTableName=F\r\n\r\n[DbMask]\r\n" + mask0 +
           "\r\nMask5=" + mask0.substr(6) + "\r\n",
       {{"A", true}},
       "TableName=F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TSgfImport in = ReadSgfFile(c.File);
    ASSERT_EQ(in.Masks.size(), c.Masks.size());
    for (std::size_t i = 0; i < c.Masks.size(); ++i) {
      EXPECT_EQ(in.Masks[i].Name, c.Masks[i].first);
      EXPECT_EQ(in.Masks[i].Valid, c.Masks[i].second);
      EXPECT_EQ(in.Masks[i].Xml.empty(), !c.Masks[i].second);
    }
    TCfgStorage def;
    def.SetStoredLines(in.DefinitionLines);
    EXPECT_FALSE(def.ExistsSection("DbMask"));
    bool kept = false;
    for (const std::string& l : in.DefinitionLines) {
      EXPECT_EQ(l.find("Mask5"), std::string::npos);
      kept = kept || l == c.Kept;
    }
    EXPECT_TRUE(kept) << c.Kept;
  }
}

TEST(SgfDefinition, ExportWithoutMasksEndsWithABlankLineAndReportsMissingOnes) {
  TCfgStorage cfg;
  TSgfDefinition def;
  def.Dat = {{"", "*", 1, "chybí"}, {"", "*", 2, "vadná"}};
  WriteSgfDefinition(cfg, def, Prefix);
  const TSgfExport ex = SgfExportLines(
      cfg,
      [](const std::string& n, std::string& x) {
        x = "<nedokončený";
        return n == "vadná";
      },
      true);
  EXPECT_EQ(ex.MasksLeftOut, (std::vector<std::string>{"chybí", "vadná"}));
  ASSERT_FALSE(ex.Lines.empty());
  EXPECT_EQ(ex.Lines.back(), "");
  EXPECT_EQ(Lines(SgfFileBytes(ex.Lines)), cfg.StoredLines());
  // Without a template manager the file is the definition alone.
  EXPECT_EQ(SgfExportLines(cfg, {}, true).Lines, cfg.StoredLines());
}

TEST(SgfDefinition, TextOutsideWindows1250TravelsAsUtf8WithAMark) {
  TCfgStorage cfg;
  TSgfDefinition def;
  def.Files = {{"DATA", "Ωmega", ""}};
  WriteSgfDefinition(cfg, def, Prefix);
  const std::string bytes = SgfFileBytes(SgfExportLines(cfg, {}, true).Lines);
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  TCfgStorage back;
  back.SetStoredLines(ReadSgfFile(bytes).DefinitionLines);
  EXPECT_EQ(ReadSgfDefinition(back, Prefix), def);
}

TEST(SgfDefinition, WritingDropsEntriesPastTheNewCountsAndKeepsFileSettings) {
  TCfgStorage cfg;
  WriteSgfDefinition(cfg, CzechDefinition(), Prefix);
  cfg.WriteString("Grf\\File1", "Color", "$000000FF");
  TSgfDefinition smaller;
  smaller.Files = {{"DATA", "Jiný", ""}};
  WriteSgfDefinition(cfg, smaller, Prefix);
  EXPECT_FALSE(cfg.KeyExists("Grf", "TableName1"));
  EXPECT_FALSE(cfg.KeyExists("Dat", "MaskName2"));
  EXPECT_EQ(cfg.ReadString("Grf\\File1", "Color", ""), "$000000FF");
  EXPECT_EQ(ReadSgfDefinition(cfg, Prefix), smaller);
}

TEST(SgfDefinition, MaskImportAsksBeforeReplacingAndReportsFailedWrites) {
  TSgfImport in;
  in.Masks = {{0, "nová", "<a/>", true}, {1, "stará", "<b/>", true}, {2, "odmítnutá", "<c/>", true},
              {3, "vadná", "", false}, {4, "nezapsaná", "<d/>", true}};
  std::vector<std::string> asked, failed;
  std::map<std::string, std::string> written;
  TSgfMaskStore store;
  store.Exists = [](const std::string& n) { return n == "stará" || n == "odmítnutá"; };
  store.ConfirmOverwrite = [&asked](const std::string& n) {
    asked.push_back(n);
    return n == "stará";
  };
  store.Write = [&written](const std::string& n, const std::string& x) {
    if (n == "nezapsaná") return false;
    written[n] = x;
    return true;
  };
  store.ReportWriteError = [&failed](const std::string& n) { failed.push_back(n); };
  EXPECT_EQ(ImportSgfMasks(in, store), (std::vector<std::string>{"nová", "stará"}));
  EXPECT_EQ(asked, (std::vector<std::string>{"stará", "odmítnutá"}));
  EXPECT_EQ(failed, std::vector<std::string>{"nezapsaná"});
  EXPECT_EQ(written, (std::map<std::string, std::string>{{"nová", "<a/>"}, {"stará", "<b/>"}}));
}

TEST(SgfDefinition, QueriesAreToldFromTableNames) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"*", false}, {"Stromy", false}, {"SELECT * FROM %*%", true}, {"select a fRoM b", true},
      {"SelectedFrom", true}, {"SELECT only", false}};
  for (const auto& [name, sql] : cases) EXPECT_EQ(IsSgfSqlTable(name), sql) << name;
}

}  // namespace
}  // namespace korvi
