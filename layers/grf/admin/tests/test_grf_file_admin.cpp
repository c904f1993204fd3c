// The administration of whole application files over the vector layer on the embedded engine:
// the refusals (rights, names, attachment, existence) change nothing, the operations carry the
// file's own attached tables and no others, the list of attached files follows, a failed write
// of the file itself leaves it attached and a deletion clears the file's locks.
#include <gtest/gtest.h>

#include <set>

#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/admin/S_GrfFileAdmin.h"
#include "layers/grf/layer/tests/WorkObjectsKit.h"
#include "objects/nonvisual/T_ObjLevels.h"

namespace korvi {
namespace {

class GrfFileAdmin : public workobjectstest::TWorkObjectsFixture {
protected:
  void SetUp() override {
    TWorkObjectsFixture::SetUp();
    TGrfAdminHooks& h = GrfAdminHooks();
    h.Layer = [this] { return Ref<ILayerGrfApp>(Layer); };
    h.CreateFile = [this](const std::string& T, const std::string& P, const std::vector<std::string>& S) {
      return Layer->CreateGrfFile(T, P, S);
    };
    h.ValidName = [this](const std::string& T, std::string& Why) { return Layer->ValidGrfTableName(T, Why); };
    h.AttachedDatabases = [this](const std::string& T) { return Layer->AttachedDatabases(T); };
    h.TableTime = [](const std::string&, const std::string&) { return TDateTime(46000.5); };
    Admin.Message = [this](TAniDialogType K, const std::string& T) {
      Boxes.push_back(std::string(K == dtERR ? "E: " : "W: ") + T);
    };
    Admin.ProgressLine = [this](TAniDialogType K, const std::string& T) {
      Lines.push_back(std::string(K == dtERR ? "E: " : K == dtATT ? "M: " : "I: ") + T);
    };
    Admin.ShowReport = [this](const std::string& Title, const std::vector<std::string>& L) {
      ReportTitle = Title;
      Report = L;
    };
    // The file's attached tables (matched without regard to case), a table of another name that
    // begins the same way, and a plain table that is no file.
    const TjivFields fields = MakeJivFields({TjivField::Make("A", "", jivInt32, 0, fmData, "A")});
    for (const char* t : {"Park_DB", "park_x", "Parkoviste_db", "Louka"}) {
      ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", t, "", fields, {}, EmptyJivTableInfo, false, "")) << t;
      Exec(std::string("INSERT INTO ") + t + " VALUES (7)");
    }
    // The work of the layer (its selection and work files) goes on in another file: the engine
    // renames and packs no table that is open.
    {
      TJivError e;
      Ref<IGrfFile> f = TGrfFile::Open("DATA", "Zahrada", "", true, e);
      ASSERT_TRUE(f) << JivErrorText(e);
      f->Close();
    }
    Layer->GrfCfg()->FileAdd(true, "Zahrada", "");
    Layer->GrfCfg()->SetActiveFileIndex(1);
    Layer->SelectFile()->Clear();
    Layer->WorkUpdate();
    Lines.clear();
  }
  void TearDown() override {
    GrfAdminHooks() = TGrfAdminHooks{};
    TWorkObjectsFixture::TearDown();
  }
  void Exec(const std::string& Sql) {
    Ref<IjivQuery> q = Db()->ExecQuery("", Sql, 10000);
    ASSERT_TRUE(q || Db()->LastError().Number == jivNone) << Sql << ": " << Db()->LastErrorStr();
  }
  std::set<std::string> Tables() {
    TStringList list;
    Mgr->TableList("eng", "DATA", list);
    std::set<std::string> r;
    // The selection's temporary tables ("<Sel...>") and the lock manager's table are no files.
    for (int i = 0; i < list.Count(); ++i)
      if (list[i].rfind("<", 0) != 0 && list[i] != "Locks") r.insert(list[i]);
    return r;
  }
  std::set<std::string> Attached() {
    std::set<std::string> r;
    for (int i = 0; i < Layer->GrfCfg()->FileCount(); ++i) r.insert(Layer->GrfCfg()->GetFileCfg(i)->TableName());
    return r;
  }
  bool Opens(const std::string& Table, const std::string& Password) {
    TJivError e;
    return TGrfFile::Open("DATA", Table, Password, false, e) != nullptr;
  }
  bool TableOpens(const std::string& Table, const std::string& Password) {
    return Mgr->TableOpen("eng", "DATA", Table, Password) != nullptr;
  }

  TGrfFileAdmin Admin;
  std::vector<std::string> Boxes;
  std::string ReportTitle;
  std::vector<std::string> Report;
};

TEST_F(GrfFileAdmin, RefusalsShowTheirTextAndChangeNothing) {
  struct TCase {
    const char* What;
    std::function<void()> Arrange;
    std::function<void(TGrfFileAdmin&)> Run;
    std::string Box;
  };
  auto noRights = [this] { SysAdmin->RightsMgr->AllowAll = false; };
  auto none = [] {};
  const std::vector<TCase> cases{
      {"create without the right", noRights, [](auto& A) { A.FileCreate("", "Sad", "", {}, false, false, false, false); },
       "W: Nemáte oprávnění zakládat nový aplikační soubor!"},
      {"delete without the right", noRights, [](auto& A) { A.FileDelete("Park"); },
       "W: Nemáte oprávnění mazat aplikační soubor!"},
      {"rename without the right", noRights, [](auto& A) { A.FileRename("Park", "Sad"); },
       "W: Nemáte oprávnění přejmenovat aplikační soubor!"},
      {"copy without the right", noRights, [](auto& A) { A.FileDuplicate("Park", "", "Sad", ""); },
       "W: Nemáte oprávnění kopírovat aplikační soubor!"},
      {"password without the right", noRights, [](auto& A) { A.FileChangePassword("Park", "", "x"); },
       "W: Nemáte oprávnění měnit heslo aplikačního souboru!"},
      {"adopt without the right", noRights, [](auto& A) { A.FileAdopt("Park"); },
       "W: Nemáte oprávnění adoptovat cizí aplikační soubor!"},
      {"databases without the right", noRights, [](auto& A) { A.FilePrimaryDb("Park", true, true); },
       "W: Nemáte oprávnění spravovat primární databáze!"},
      {"pack without the right", noRights, [](auto& A) { A.FilePack("Park"); },
       "W: Nemáte oprávnění ztlačit aplikační soubor!"},
      {"delete of a file not attached", none, [](auto& A) { A.FileDelete("Louka"); },
       "W: Aplikační soubor Louka není v tabulce připojených aplikačních souborů!"},
      {"information of a file not attached", none, [](auto& A) { A.FileInfo("Louka"); },
       "W: Aplikační soubor Louka není v tabulce připojených aplikačních souborů!"},
      {"rename to a name attached without a table",
       [this] { Layer->GrfCfg()->FileAdd(false, "Sad", ""); },
       [](auto& A) { A.FileRename("Park", "Sad"); },
       "W: Aplikační soubor Sad již v tabulce připojených aplikačních souborů existuje!"},
      {"rename to a table not attached", none, [](auto& A) { A.FileRename("Park", "Louka"); },
       "W: Jméno souboru Louka je již použito!"},
      {"copy onto a table", none, [](auto& A) { A.FileDuplicate("Park", "", "Louka", ""); },
       "W: Jméno souboru Louka je již použito!"},
      {"create over a table", none, [](auto& A) { A.FileCreate("", "Louka", "", {}, false, false, false, false); },
       "W: Soubor Louka již existuje!"},
      {"rename with an underscore", none, [](auto& A) { A.FileRename("Park", "Sad_1"); },
       "W: Název grafického souboru nesmí obsahovat podtržítko!"},
      {"rename with a blank", none, [](auto& A) { A.FileRename("Park", "Sad 1"); },
       "W: Název grafického souboru nesmí obsahovat mezeru!"},
      {"rename to an empty name", none, [](auto& A) { A.FileRename("Park", ""); },
       "W: Název aplikačního souboru obsahuje nepovolené znaky!"},
      {"rename into another folder", none, [](auto& A) { A.FileRename("Park", "../Sad"); },
       "W: Název aplikačního souboru obsahuje nepovolené znaky!"},
      {"create with a path", none, [](auto& A) { A.FileCreate("", "a/Sad", "", {}, false, false, false, false); },
       "W: Název aplikačního souboru obsahuje nepovolené znaky!"},
      {"copy with a quote", none, [](auto& A) { A.FileDuplicate("Park", "", "Sad'x", ""); },
       "W: Název aplikačního souboru obsahuje nepovolené znaky!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TearDown();
    SetUp();
    Boxes.clear();
    c.Arrange();
    const std::set<std::string> tables = Tables();
    const std::set<std::string> attached = Attached();
    c.Run(Admin);
    EXPECT_EQ(Boxes, std::vector<std::string>{c.Box});
    EXPECT_EQ(Tables(), tables);
    EXPECT_EQ(Attached(), attached);
    EXPECT_TRUE(Lines.empty());
  }
}

TEST_F(GrfFileAdmin, RenameCarriesTheFileAndItsOwnAttachedTables) {
  Admin.FileRename("Park", "Sad");
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_TRUE(Lines.empty());
  EXPECT_EQ(Tables(), (std::set<std::string>{"Sad", "Sad_DB", "Sad_x", "Parkoviste_db", "Louka", "Zahrada"}));
  EXPECT_EQ(Attached(), (std::set<std::string>{"Sad", "Zahrada"}));
  EXPECT_EQ(Layer->ActiveTableName(), "Zahrada") << "the active file stays";
  TJivError e;
  Ref<IGrfFile> f = TGrfFile::Open("DATA", "Sad", "", false, e);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->ObjectReadGrf(workobjectstest::Idt(2)));
}

TEST_F(GrfFileAdmin, DeleteRemovesTheFileItsTablesAndItsLocks) {
  ASSERT_TRUE(Tools->Locks->AcquirePermanent("DATA", "Park", workobjectstest::Idt(1), "oprava", 47000));
  ASSERT_NE(Lock(1), ltUnlocked);
  Admin.FileDelete("Park");
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Tables(), (std::set<std::string>{"Parkoviste_db", "Louka", "Zahrada"}));
  EXPECT_EQ(Attached(), std::set<std::string>{"Zahrada"});
  EXPECT_EQ(Lock(1), ltUnlocked);
}

TEST_F(GrfFileAdmin, ARenameTheEngineRefusesLeavesTheFileAttachedAsItWas) {
  // Another holder keeps the table open: the engine renames no open table.
  TJivError e;
  Ref<IGrfFile> held = TGrfFile::Open("DATA", "Park", "", false, e);
  ASSERT_TRUE(held);
  const int before = Layer->GrfCfg()->GetFileIndex("Park");
  Layer->GrfCfg()->SetFileUse(before, false);
  Admin.FileRename("Park", "Sad");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].rfind("E: Grafický soubor Park se nepodařilo přejmenovat!<br>", 0), 0u) << Boxes[0];
  EXPECT_EQ(Attached(), (std::set<std::string>{"Park", "Zahrada"})) << "nothing becomes unreachable";
  const int after = Layer->GrfCfg()->GetFileIndex("Park");
  ASSERT_GE(after, 0);
  EXPECT_FALSE(Layer->GrfCfg()->GetFileUse(after)) << "the display flag comes back with the file";
  EXPECT_TRUE(Tables().count("Park_DB")) << "the attached tables are not touched";
  EXPECT_FALSE(Tables().count("Sad_DB"));
  EXPECT_TRUE(Lines.empty());
}

TEST_F(GrfFileAdmin, CopyTakesTheNewPasswordAndAttachesTheCopy) {
  Admin.FileDuplicate("Park", "", "Kopie", "tajne");
  EXPECT_TRUE(Boxes.empty());
  EXPECT_TRUE(Lines.empty());
  EXPECT_EQ(Tables(), (std::set<std::string>{"Park", "Park_DB", "park_x", "Kopie", "Kopie_DB", "Kopie_x",
                                             "Parkoviste_db", "Louka", "Zahrada"}));
  EXPECT_TRUE(Opens("Kopie", "tajne"));
  EXPECT_FALSE(Opens("Kopie", ""));
  EXPECT_TRUE(TableOpens("Kopie_DB", "tajne"));
  EXPECT_EQ(Attached(), (std::set<std::string>{"Park", "Zahrada", "Kopie"}));
  EXPECT_EQ(Layer->GrfCfg()->FilePassword("Kopie"), "tajne");
  EXPECT_TRUE(Layer->GrfCfg()->GetFileUse(Layer->GrfCfg()->GetFileIndex("Kopie")));
}

TEST_F(GrfFileAdmin, PasswordChangeReachesTheAttachedTablesAndAWrongOldOneChangesNothing) {
  Admin.FileChangePassword("Park", "", "nove");
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_TRUE(Lines.empty()) << Lines.front();
  EXPECT_TRUE(Opens("Park", "nove"));
  EXPECT_FALSE(Opens("Park", ""));
  EXPECT_TRUE(TableOpens("park_x", "nove"));
  EXPECT_TRUE(TableOpens("Parkoviste_db", "")) << "a table of another file keeps its password";
  EXPECT_EQ(Layer->GrfCfg()->FilePassword("Park"), "nove");
  EXPECT_EQ(Layer->ActiveTableName(), "Zahrada") << "the active file stays";

  Admin.FileChangePassword("Park", "spatne", "jine");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].rfind("E: Grafický soubor Park se nepodařilo zaheslovat!<br>", 0), 0u) << Boxes[0];
  EXPECT_TRUE(Opens("Park", "nove"));
  EXPECT_EQ(Layer->GrfCfg()->FilePassword("Park"), "nove");
  EXPECT_EQ(Attached(), (std::set<std::string>{"Park", "Zahrada"}));
}

TEST_F(GrfFileAdmin, CreateFromATemplateOpensItWithItsOwnPassword) {
  Admin.FileChangePassword("Park", "", "sablona");
  ASSERT_TRUE(Boxes.empty());
  Admin.FileCreate("Park", "Sad", "jine", {}, true, true, true, true);
  EXPECT_TRUE(Boxes.empty());
  ASSERT_TRUE(Opens("Sad", "jine"));
  TJivError e;
  Ref<IGrfFile> f = TGrfFile::Open("DATA", "Sad", "jine", false, e);
  Ref<INVLevels> levels = QueryInterface<INVLevels>(f->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
  ASSERT_TRUE(levels);
  EXPECT_EQ(levels->GetLevelShortName(1, "???"), "Stromy") << "the template's levels came over";
  EXPECT_TRUE(f->ObjectExists(130, 0, 0, 0));
  EXPECT_EQ(Attached(), (std::set<std::string>{"Park", "Zahrada", "Sad"}));
  EXPECT_EQ(Layer->GrfCfg()->FilePassword("Sad"), "jine");

  // Without a template the file has the default levels; a template that does not open is never
  // created.
  Admin.FileCreate("Nikde", "Louky", "", {}, true, true, true, true);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_TRUE(Opens("Louky", ""));
  EXPECT_FALSE(Tables().count("Nikde"));
}

TEST_F(GrfFileAdmin, AdoptWritesTheApplicationAndItsOwnerIntoEveryTable) {
  Asc->Name = "Jiná";
  Asc->Owner = 5;
  Admin.FileAdopt("Park");
  EXPECT_TRUE(Boxes.empty());
  EXPECT_TRUE(Lines.empty());
  for (const char* t : {"Park", "Park_DB", "park_x"}) {
    Ref<IjivTable> table = Mgr->TableOpen("eng", "DATA", t, "");
    ASSERT_TRUE(table) << t;
    EXPECT_EQ(table->GetTableInfo().AppName, "Jiná") << t;
    EXPECT_EQ(table->GetTableInfo().Owner, 5u) << t;
  }
  Ref<IjivTable> other = Mgr->TableOpen("eng", "DATA", "Parkoviste_db", "");
  ASSERT_TRUE(other);
  EXPECT_NE(other->GetTableInfo().AppName, "Jiná");
}

TEST_F(GrfFileAdmin, PrimaryDatabasesAreTestedAndCreatedOnlyWhenAsked) {
  const TjivFields fields = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo")});
  const TjivIndices indices = MakeJivIndices({TjivIndex::Make("Id", "Id", "Číslo", true, true, false, false)});
  App->RegisterDatabase(1, "_Str", TVersion(0x0100), JivFieldsDataSize(fields), fields, indices, {}, "");
  Admin.FilePrimaryDb("Park", false, false);
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Lines[0].rfind("E: Park_Str: ", 0), 0u) << Lines[0];
  EXPECT_EQ(Lines[1], "M: Zkontrolováno 1 databází");
  EXPECT_FALSE(Tables().count("Park_Str"));
  Lines.clear();
  Admin.FilePrimaryDb("Park", true, false);
  EXPECT_EQ(Lines, (std::vector<std::string>{"I: Park_Str: založeno", "M: Zkontrolováno 1 databází"}));
  EXPECT_TRUE(Tables().count("Park_Str"));
}

TEST_F(GrfFileAdmin, InformationReportsKindsLevelsAndTotals) {
  {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    ASSERT_TRUE(f);
    f->CalcSystemInfo();
  }
  Admin.FileInfo("Park");
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(ReportTitle, "Informace o souboru Park");
  ASSERT_GE(Report.size(), 9u);
  EXPECT_EQ(Report[0], "<h1>Informace o souboru Park</h1>");
  EXPECT_EQ(Report[2], "<tr><th>druh</th><th>vrstva</th><th>počet obj.</th><th>rozsah</th><th>max šířka</th></tr>");
  EXPECT_EQ(Report[3].rfind("<tr><td>Bod</td><td>Stromy</td><td align=\"right\">3</td><td>", 0), 0u) << Report[3];
  EXPECT_EQ(Report[4].rfind("<tr><th colspan=\"2\">Celkem </th><th align=\"right\">3</th>", 0), 0u) << Report[4];
  EXPECT_EQ(Report.back(), "<p>Max. verze obj.: 1.4</p>");
}

TEST_F(GrfFileAdmin, PackRunsOverTheFileAndItsAttachedTables) {
  Admin.FilePack("Park");
  EXPECT_TRUE(Boxes.empty());
  EXPECT_TRUE(Lines.empty()) << Lines.front();
  EXPECT_EQ(Layer->ActiveTableName(), "Zahrada");
  EXPECT_TRUE(Opens("Park", ""));
  EXPECT_TRUE(TableOpens("Park_DB", ""));
}

}  // namespace
}  // namespace korvi
