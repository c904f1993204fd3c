// The sharing dialogs offscreen: the definition of one sharing (its name checks, its rewrite of the
// definition, passwords and open results of its files, the attribute rows' texts) and the list of
// sharings (one editor at a time, adding, deleting with the masks, ".sgf" export and import with
// what they write shown first, and the confirmation that writes the table and tells the clients);
// the identification page's choice of the attribute table; the action module's right; the mask
// designer of an attribute row over the source its objects are shown from, with the sharing's code
// book current meanwhile.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <map>

#include "dbaccess/tables/M_CodeBook.h"
#include "economics/R_CompanyRegister.h"
#include "layers/external/sharing/Dlg_Sharing.h"
#include "layers/external/sharing/R_SgfMaskDesign.h"
#include "layers/external/sharing/Fr_SgfIdent.h"
#include "layers/external/sharing/S_LayerSgfCfg.h"
#include "layers/external/sharing/tests/SgfTestKit.h"
#include "dbaccess/tables/S_Template.h"

#include <QLineEdit>

namespace korvi {
namespace {

// The common masks of the group the dialogs use, in memory.
class TMaskStore : public virtual ITemplateMgr, public virtual TInterfacedObject {
public:
  void Activate() override {}
  void Deactivate() override {}
  void RegisterRights(const Ref<IRightsReg>&) override {}
  bool HasRight(TTemplateMode, TTemplateAccess) override { return true; }
  bool HasRight(TTemplateMode) override { return true; }
  bool Exists(TTemplateMode M, const std::string& G, TTemplateAccess, const std::string& N) override {
    return M == tmDbMask && G == SgfMaskGroup && Masks.count(N) > 0;
  }
  bool Read(TTemplateMode M, const std::string& G, TTemplateAccess A, const std::string& N, std::string& D) override {
    if (!Exists(M, G, A, N)) return false;
    D = Masks[N];
    return true;
  }
  bool Read(TTemplateMode, const std::string&, TTemplateCfg&) override { return false; }
  bool Write(TTemplateMode, const std::string&, TTemplateAccess, const std::string& N, const std::string& D,
             bool) override {
    Masks[N] = D;
    return true;
  }
  bool Delete(TTemplateMode, const std::string&, TTemplateAccess, const std::string& N) override {
    return Masks.erase(N) > 0;
  }
  void ListNames(TTemplateMode, const std::string&, TTemplateAccess, TStringList&) override {}
  int Count(TTemplateMode, const std::string&, TTemplateAccess) override { return static_cast<int>(Masks.size()); }
  std::string Default(TTemplateMode, const std::string&) override { return {}; }
  std::string DefaultFactory(TTemplateMode, const std::string&) override { return {}; }
  void RegisterTemplate(TTemplateMode, const std::string&, const std::string&, const std::string&, bool) override {}
  std::map<std::string, std::string> Masks;
};

class TTestSharingDlg : public TSharingDlg {
public:
  using TSharingDlg::TSharingDlg;
  bool Answer = true;
  std::string Password;
  std::vector<TJivFullName> Choice;
  int Asked = 0;
  // What the mask designer was opened for, and the code book and company register current while
  // it was open.
  struct TDesign {
    std::string Group, Name, Password, Table, Database, Session;
    Ref<ICodeBookMgr> Books;
    Ref<ICompanyRegister> Companies;
  };
  std::vector<TDesign> Designs;
  std::function<bool(std::string&)> Designer;

protected:
  bool DesignMask(const std::string& Group, std::string& MaskName, const std::string& Password,
                  const std::string& TableNameOrSql, const std::string& DatabaseName,
                  const std::string& SessionName) override {
    Designs.push_back({Group, MaskName, Password, TableNameOrSql, DatabaseName, SessionName, CurrentCodeBookMgr(),
                       CurrentCompanyRegister()});
    return Designer && Designer(MaskName);
  }
  bool Ask(const std::string&) override { return ++Asked, Answer; }
  bool AskPassword(const std::string&, const std::string&, int, std::string& P) override {
    P = Password;
    return true;
  }
  bool ChooseTables(const std::string&, TjivFileTypes, bool, std::vector<TJivFullName>& T) override {
    T = Choice;
    return !T.empty();
  }
};

class TTestTableDlg : public TSharingTableDlg {
public:
  using TSharingTableDlg::TSharingTableDlg;
  bool ConfirmMasks = true;
  bool GoOn = true;
  std::string Name;
  std::vector<std::vector<std::string>> Plans;
  std::function<bool(std::string&, const Ref<TMapCfgStorage>&)> Edit;

protected:
  bool Ask(const std::string&) override { return true; }
  bool Confirm(const std::string&, const std::string&) override { return ConfirmMasks; }
  bool ShowPlan(const std::string&, const std::vector<std::string>& Lines) override {
    Plans.push_back(Lines);
    return GoOn;
  }
  bool EditRow(std::string& Title, const Ref<TMapCfgStorage>& Cfg, const std::vector<std::string>&) override {
    return Edit && Edit(Title, Cfg);
  }
  std::string AskName(const std::string& Proposed) override { return Name.empty() ? Proposed : Name; }
};

class SharingDlgTest : public sgftest::SgfFixture {
protected:
  void SetUp() override {
    SgfFixture::SetUp();
    Masks = MakeRef<TMaskStore>();
    Reg->SetTemplate(Masks);
    SgfMessagePoster() = [this](std::uint8_t Kind) { Posted.push_back(Kind); };
    Prefix = TLayerSgfCfg::PasswordPrefix();
  }
  void TearDown() override {
    SgfMessagePoster() = nullptr;
    Reg->SetTemplate(nullptr);
    SgfFixture::TearDown();
  }
  TSgfInfoArray Stored() {
    TJivError e;
    Ref<TSfgInfoFile> t = TSfgInfoFile::Open("DATA", false, e);
    TSgfInfoArray rows;
    if (t) {
      EXPECT_TRUE(t->ReadAll(rows));
    }
    return rows;
  }
  // The log-in's code book ("CodeBook") and company register ("Company") made current, and the
  // sharing's own beside them: the code book "SdilenyCiselnik" and the company register
  // "SdileneFirmy" holding company 3 of "Správci", "Správa zeleně Brno".
  void LogInsAndSharingsBooks(Ref<ICodeBookTableMgr>& Own, Ref<ICompanyRegister>& OwnFirms) {
    TJivError error;
    Own = TCodeBookMgr::Open("DATA", "CodeBook", "", true, error);
    ASSERT_TRUE(Own) << error.ToString();
    Ref<ICodeBookTableMgr> shared = TCodeBookMgr::Open("DATA", "SdilenyCiselnik", "", true, error);
    ASSERT_TRUE(shared) << error.ToString();
    shared->Close();
    Ref<ICompanyFile> firms = TCompanyFile::Open("DATA", "SdileneFirmy", "", error);
    ASSERT_TRUE(firms) << error.ToString();
    TCompanyRec firm;
    firm.Init("Správci", 3);
    firm.Name = "Správa zeleně Brno";
    firm.Active = true;
    ASSERT_TRUE(firms->RecordWrite(firm));
    firms->Close();
    OwnFirms = MakeRef<TCompanyTableRegister>("DATA", CompanyTableName, "");
    SetCurrentCodeBookMgr(Ref<ICodeBookMgr>(Own));
    SetCurrentCompanyRegister(OwnFirms);
  }
  Ref<TMaskStore> Masks;
  std::vector<std::uint8_t> Posted;
  std::string Prefix;
};

TEST_F(SharingDlgTest, TheNameMustBeGivenAndFreeRegardlessOfCaseUnlessUnchanged) {
  Ref<TMapCfgStorage> cfg = MakeRef<TMapCfgStorage>();
  const std::vector<std::string> titles{"Aleje", "Břehy"};
  struct Case {
    std::string Title, Typed;
    bool Accepted;
  };
  const std::vector<Case> cases = {
      {"Aleje", "", false},        // empty
      {"", "BŘEHY", false},        // another sharing's name in other letters
      {"Aleje", "ALEJE", false},   // its own name only in letter case: still among the titles
      {"Aleje", "Aleje", true},    // unchanged: not checked
      {"", "Cesty", true},         // free
  };
  for (const Case& c : cases) {
    TTestSharingDlg dlg(nullptr, c.Title, cfg, titles);
    dlg.edtName->setText(QString::fromStdString(c.Typed));
    EXPECT_EQ(dlg.OkBtnClick(), c.Accepted) << c.Title << " -> " << c.Typed;
    if (c.Accepted) {
      EXPECT_EQ(dlg.Title(), c.Typed);
    }
  }
  TTestSharingDlg dlg(nullptr, "", cfg, titles);
  EXPECT_EQ(dlg.edtName->maxLength(), SgfNameMaxLength) << "the table stores no more";
}

TEST_F(SharingDlgTest, ConfirmationRewritesTheWholeDefinitionAndCancelLeavesIt) {
  FileWithLines("Stromy", {{sgftest::GY0, sgftest::GX0}});
  Ref<TMapCfgStorage> cfg = MakeRef<TMapCfgStorage>();
  cfg->WriteString("Old", "Key", "x");
  const std::vector<std::string> before = cfg->StoredLines();
  {
    TTestSharingDlg dlg(nullptr, "", cfg, {});
    dlg.Choice = {TJivFullName::Make("DATA", "Stromy", ""), TJivFullName::Make("DATA", "Chybi", "")};
    dlg.GrfAddClick();
    dlg.Choice = {TJivFullName::Make("DATA", "Atributy", "")};
    dlg.DatAddClick();
    // Closing without "OK" changes nothing.
  }
  EXPECT_EQ(cfg->StoredLines(), before);

  TTestSharingDlg dlg(nullptr, "", cfg, {});
  dlg.Choice = {TJivFullName::Make("DATA", "Stromy", ""), TJivFullName::Make("DATA", "Chybi", "")};
  dlg.GrfAddClick();
  ASSERT_EQ(dlg.GrfRows().size(), 2u);
  // Sorted by database, then table: "Chybi" first; it did not open and is shown in red.
  EXPECT_EQ(dlg.GrfRows()[0].Table.TableName, "Chybi");
  EXPECT_FALSE(dlg.GrfRows()[0].Opened);
  EXPECT_EQ(dlg.GrfTree->topLevelItem(0)->foreground(2).color(), QColor(Qt::red));
  EXPECT_TRUE(dlg.GrfRows()[1].Opened);
  EXPECT_TRUE(dlg.GrfRows()[1].Levels) << "the levels of the file that opened";
  dlg.Password = "tajne";
  dlg.SetGrfPassword({1}, "tajne");
  EXPECT_TRUE(dlg.GrfRows()[1].Opened) << "the file has no password; opening with one still works";
  EXPECT_EQ(dlg.GrfRows()[1].Cfg->Password(), "tajne");
  dlg.AddDatTables({TJivFullName::Make("DATA", "Atributy", "")});
  dlg.DatRows()[0].Level = 2;
  dlg.DatRows()[0].MaskName = "Strom";
  dlg.SetSupport(sgsDocuments, {"DATA", "*_Doc", "heslo"});
  dlg.edtName->setText("Aleje");
  ASSERT_TRUE(dlg.OkBtnClick());
  EXPECT_FALSE(cfg->KeyExists("Old", "Key")) << "sections the dialog does not know do not survive";
  const TSgfDefinition def = ReadSgfDefinition(*cfg, Prefix, 0);
  ASSERT_EQ(def.Files.size(), 2u);
  EXPECT_EQ(def.Files[1], (TSgfTable{"DATA", "Stromy", "tajne"}));
  EXPECT_TRUE(cfg->ReadString("Grf", "BPassword1", "") != "tajne" && !cfg->ReadString("Grf", "BPassword1", "").empty())
      << "the password is stored enciphered";
  EXPECT_EQ(def.Dat, (std::vector<TSgfDatEntry>{{"DATA", "Atributy", 2, "Strom"}}));
  EXPECT_EQ(def.Supports[sgsDocuments], (TSgfTable{"DATA", "*_Doc", "heslo"}));
  EXPECT_TRUE(cfg->ExistsSection("Grf\\File1")) << "the file's display settings are saved with it";

  // Shown again, the dialog has what it wrote.
  TTestSharingDlg again(nullptr, "Aleje", cfg, {"Aleje"});
  ASSERT_EQ(again.GrfRows().size(), 2u);
  EXPECT_EQ(again.GrfRows()[1].Table.Password, "tajne");
  again.GrfTree->setCurrentItem(again.GrfTree->topLevelItem(1));
  EXPECT_EQ(again.DatLevelText(again.DatRows()[0]), "2. Vrstva 2");
  EXPECT_EQ(again.DatDatabaseText({"", "*", 0, ""}), "Databáze vybraného grafického souboru (DATA)");
  EXPECT_EQ(again.DatLevelText({"", "*", 0, ""}), "0. nevybrána");
}

TEST(SgfMaskSource, TheFocusedFileFillsInWhatTheEntryLeavesToIt) {
  const TSgfTable file{"PODKLADY", "Podklad", "heslo7"};
  struct Case {
    TSgfDatEntry Row;
    const TSgfTable* Grf;
    TSgfMaskSource Expected;
  };
  const std::vector<Case> cases = {
      {{"", "*", 0, ""}, &file, {"PODKLADY", "Podklad", "heslo7"}},
      // Only the first star of a plain text is the file's table; the password is the file's.
      {{"ATRIBUTY", "*_Atr*", 0, ""}, &file, {"ATRIBUTY", "Podklad_Atr*", "heslo7"}},
      // A query's "%*%" everywhere, quoted; its own stars stay.
      {{"", "SELECT * FROM %*% WHERE Number = %NUMBER% OR Number IN (SELECT Number FROM %*%)", 0, ""},
       &file,
       {"PODKLADY", "SELECT * FROM \"Podklad\" WHERE Number = %NUMBER% OR Number IN (SELECT Number FROM \"Podklad\")",
        "heslo7"}},
      {{"ATRIBUTY", "Atributy", 0, ""}, nullptr, {"ATRIBUTY", "Atributy", ""}},
      {{"", "*", 0, ""}, nullptr, {"", "*", ""}},
  };
  for (const Case& c : cases) {
    const TSgfMaskSource got = SgfMaskSourceOf(c.Row, c.Grf);
    EXPECT_EQ(got.DatabaseName, c.Expected.DatabaseName) << c.Row.TableName;
    EXPECT_EQ(got.TableName, c.Expected.TableName) << c.Row.TableName;
    EXPECT_EQ(got.Password, c.Expected.Password) << c.Row.TableName;
  }
}

TEST_F(SharingDlgTest, TheMaskIsDesignedOverTheFilesSourceWithTheSharingsCodeBookAndItsNameKeptOnlyWhenItExists) {
  FileWithLines("Stromy", {{sgftest::GY0, sgftest::GX0}});
  // The code book and company register of the log-in current, and the sharing's own.
  Ref<ICodeBookTableMgr> own;
  Ref<ICompanyRegister> ownFirms;
  ASSERT_NO_FATAL_FAILURE(LogInsAndSharingsBooks(own, ownFirms));

  Ref<TMapCfgStorage> cfg = MakeRef<TMapCfgStorage>();
  TTestSharingDlg dlg(nullptr, "Aleje", cfg, {"Aleje"});
  dlg.AddGrfTables({TJivFullName::Make("DATA", "Stromy", "")});
  dlg.SetGrfPassword({0}, "heslo7");
  dlg.AddDatTables({TJivFullName::Make("", "*", "")});
  dlg.DatRows()[0].DatabaseName.clear();
  dlg.DatRows()[0].MaskName = "pasport";
  dlg.SetSupport(sgsCodeBook, {"DATA", "SdilenyCiselnik", ""});
  dlg.SetSupport(sgsCompany, {"DATA", "SdileneFirmy", ""});
  dlg.RefreshDat();
  dlg.GrfTree->setCurrentItem(dlg.GrfTree->topLevelItem(0));
  dlg.trvDat->setCurrentItem(dlg.trvDat->topLevelItem(0));
  ASSERT_TRUE(dlg.btnDatMask->isEnabled());

  struct Step {
    const char* What;
    std::function<bool(std::string&)> Designer;
    bool Template;  // a template of the row's name exists
    std::string Kept;
  };
  const std::vector<Step> steps = {
      {"saved under another name", [](std::string& N) { return N = "stromy", true; }, false, "stromy"},
      {"nothing saved, its template exists", nullptr, true, "stromy"},
      {"nothing saved, no template of the name", nullptr, false, ""},
  };
  for (const Step& step : steps) {
    Masks->Masks.clear();
    if (step.Template) Masks->Masks[dlg.DatRows()[0].MaskName] = "<db-mask-file/>";
    dlg.Designer = step.Designer;
    const std::string before = dlg.DatRows()[0].MaskName;
    dlg.Designs.clear();
    dlg.DatMaskClick();
    ASSERT_EQ(dlg.Designs.size(), 1u) << step.What;
    const TTestSharingDlg::TDesign& d = dlg.Designs[0];
    EXPECT_EQ(d.Group, "SGF");
    EXPECT_EQ(d.Name, before) << step.What;
    EXPECT_EQ(d.Database, "DATA");
    EXPECT_EQ(d.Table, "Stromy");
    EXPECT_EQ(d.Password, "heslo7");
    EXPECT_EQ(d.Session, "eng");
    ASSERT_TRUE(d.Books) << step.What;
    EXPECT_NE(d.Books.get(), static_cast<ICodeBookMgr*>(own.get())) << "the sharing's code book is the current one";
    EXPECT_EQ(CurrentCodeBookMgr().get(), static_cast<ICodeBookMgr*>(own.get())) << "and the log-in's is back";
    ASSERT_TRUE(d.Companies) << step.What;
    EXPECT_EQ(d.Companies->CompanyName("Správci", 3, "?"), "Správa zeleně Brno") << "the sharing's company register";
    EXPECT_EQ(CurrentCompanyRegister(), ownFirms) << "and the log-in's is back";
    EXPECT_EQ(dlg.DatRows()[0].MaskName, step.Kept) << step.What;
  }

  // A code book that does not open leaves the log-in's current; without the templates' module the
  // designer is not opened.
  dlg.SetSupport(sgsCodeBook, {"DATA", "Chybi", ""});
  dlg.SetSupport(sgsCompany, {"DATA", "ChybiFirmy", ""});
  dlg.Designs.clear();
  dlg.DatMaskClick();
  ASSERT_EQ(dlg.Designs.size(), 1u);
  EXPECT_EQ(dlg.Designs[0].Books.get(), static_cast<ICodeBookMgr*>(own.get()));
  EXPECT_EQ(dlg.Designs[0].Companies, ownFirms);
  Asc->DisabledModules[AppModuleTemplate] = true;
  dlg.Designs.clear();
  dlg.DatMaskClick();
  EXPECT_TRUE(dlg.Designs.empty());
  Asc->DisabledModules.erase(AppModuleTemplate);
  SetCurrentCodeBookMgr(nullptr);
  SetCurrentCompanyRegister(nullptr);
  own->Close();
}

TEST_F(SharingDlgTest, AnObjectsRecordIsShownOverTheSharingsOwnCodeBookAndCompanyRegisterOrNone) {
  Ref<ICodeBookTableMgr> own;
  Ref<ICompanyRegister> ownFirms;
  ASSERT_NO_FATAL_FAILURE(LogInsAndSharingsBooks(own, ownFirms));

  // What is current while the viewer shows the record.
  struct TShown {
    Ref<ICodeBookMgr> Books;
    Ref<ICompanyRegister> Companies;
  };
  std::vector<TShown> shown;
  SgfShowHooks().MaskViewer = [&shown](const std::string&, const std::string&, const std::string&, const std::string&,
                                       const Ref<IGrfObject>&) {
    shown.push_back({CurrentCodeBookMgr(), CurrentCompanyRegister()});
  };
  Ref<TMapCfgStorage> cfg = MakeRef<TMapCfgStorage>();
  SgfSharingCfgHook() = [&cfg](const std::string& Name) { return Name == "Aleje" ? cfg : nullptr; };
  auto line = MakeRef<TObjLine>();
  line->SetIdt(TGrfIdt::Make(2, 3, 0, 17));
  line->SetSharingName("Aleje");
  line->SetTableName("Stromy");
  TSgfIdentFrame frame;

  const struct {
    const char* What;
    const char* CodeBook;
    const char* Company;
    bool Books, Companies;
  } cases[] = {
      {"both of the sharing", "SdilenyCiselnik", "SdileneFirmy", true, true},
      {"the sharing names none: none, not the log-in's", nullptr, nullptr, false, false},
      {"tables that do not open: none", "Chybi", "ChybiFirmy", false, false},
      {"only the company register", nullptr, "SdileneFirmy", false, true},
  };
  for (const auto& c : cases) {
    cfg = MakeRef<TMapCfgStorage>();
    if (c.CodeBook) {
      cfg->WriteString("CodeBook", "DatabaseName", "DATA");
      cfg->WriteString("CodeBook", "TableName", c.CodeBook);
    }
    if (c.Company) {
      cfg->WriteString("Company", "DatabaseName", "DATA");
      cfg->WriteString("Company", "TableName", c.Company);
    }
    frame.Update(line);
    shown.clear();
    frame.mniDbShowClick();
    ASSERT_EQ(shown.size(), 1u) << c.What;
    EXPECT_EQ(static_cast<bool>(shown[0].Books), c.Books) << c.What;
    if (shown[0].Books) {
      EXPECT_NE(shown[0].Books.get(), static_cast<ICodeBookMgr*>(own.get())) << c.What;
    }
    EXPECT_EQ(static_cast<bool>(shown[0].Companies), c.Companies) << c.What;
    if (shown[0].Companies) {
      EXPECT_EQ(shown[0].Companies->CompanyName("Správci", 3, "?"), "Správa zeleně Brno") << c.What;
    }
    EXPECT_EQ(CurrentCodeBookMgr().get(), static_cast<ICodeBookMgr*>(own.get())) << c.What << ": the log-in's back";
    EXPECT_EQ(CurrentCompanyRegister(), ownFirms) << c.What << ": the log-in's back";
  }
  SgfShowHooks() = {};
  SgfSharingCfgHook() = nullptr;
  SetCurrentCodeBookMgr(nullptr);
  SetCurrentCompanyRegister(nullptr);
  own->Close();
}

TEST_F(SharingDlgTest, TheTableDialogAddsDeletesWithMasksAndWritesOnConfirmation) {
  WriteSharings({{"Aleje", true, Definition({"Stromy"})}});
  TSgfTableEdit edit, other;
  std::string error;
  ASSERT_EQ(edit.Open("DATA", error), TSgfTableEdit::orOk) << error;
  EXPECT_EQ(other.Open("DATA", error), TSgfTableEdit::orLocked) << "one editor at a time";
  TTestTableDlg dlg(nullptr, edit);
  EXPECT_FALSE(dlg.btnEdit->isEnabled());
  dlg.Edit = [](std::string& Title, const Ref<TMapCfgStorage>& Cfg) {
    Title = "Břehy";
    Cfg->WriteInteger("Dat", "Count", 1);
    Cfg->WriteString("Dat", "MaskName0", "Spolecna");
    return true;
  };
  dlg.AddClick();
  EXPECT_EQ(dlg.Names(), (std::vector<std::string>{"Aleje", "Břehy"}));
  ASSERT_EQ(dlg.FocusedRow(), 1);
  EXPECT_TRUE(dlg.btnEdit->isEnabled() && dlg.btnExport->isEnabled() && dlg.btnDelete->isEnabled());
  // A cancelled edit leaves the row as it was.
  dlg.Edit = [](std::string& Title, const Ref<TMapCfgStorage>& Cfg) {
    Title = "Jine";
    Cfg->Clear();
    return false;
  };
  dlg.EditClick();
  EXPECT_EQ(edit.Rows()[1].Name, "Břehy");
  EXPECT_EQ(edit.Rows()[1].Cfg->ReadString("Dat", "MaskName0", ""), "Spolecna");

  Masks->Masks["Spolecna"] = "<mask/>";
  Masks->Masks["Jina"] = "<mask/>";
  dlg.DeleteClick();
  EXPECT_EQ(dlg.Names(), (std::vector<std::string>{"Aleje"}));
  EXPECT_EQ(Masks->Masks.count("Spolecna"), 0u) << "the sharing's mask went with it";
  EXPECT_EQ(Masks->Masks.count("Jina"), 1u);
  dlg.Tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  EXPECT_TRUE(Stored()[0].Use) << "nothing is written before the confirmation";
  ASSERT_TRUE(dlg.OkClick());
  ASSERT_EQ(Stored().size(), 1u);
  EXPECT_FALSE(Stored()[0].Use);
  EXPECT_EQ(Posted, (std::vector<std::uint8_t>{7})) << "every client is told";

  // With no rows the table is emptied.
  dlg.ConfirmMasks = false;
  dlg.FocusRow(0);
  dlg.DeleteClick();
  ASSERT_TRUE(dlg.OkClick());
  EXPECT_TRUE(Stored().empty());
}

TEST_F(SharingDlgTest, ExportAndImportShowWhatTheyWriteAndComeBackEqual) {
  Ref<TMapCfgStorage> cfg = MakeRef<TMapCfgStorage>();
  TSgfDefinition d;
  d.Files.push_back({"DATA", "Stromy", "tajne"});
  d.Dat.push_back({"", "SELECT * FROM \"%*%_Dat\"", 0, "Strom"});
  WriteSgfDefinition(*cfg, d, Prefix);
  WriteSharings({{"Aleje", true, SgfInfoCfgOf(*cfg)}});
  Masks->Masks["Strom"] = "<?xml version=\"1.0\"?><mask name=\"Strom\"/>";
  TSgfTableEdit edit;
  std::string error;
  ASSERT_EQ(edit.Open("DATA", error), TSgfTableEdit::orOk) << error;
  TTestTableDlg dlg(nullptr, edit);
  dlg.FocusRow(0);
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("sgf-" + std::to_string(::getpid()) + ".sgf");
  dlg.GoOn = false;
  EXPECT_FALSE(dlg.ExportTo(file.string(), false));
  EXPECT_FALSE(std::filesystem::exists(file)) << "declined after seeing the lines: nothing written";
  dlg.GoOn = true;
  ASSERT_TRUE(dlg.ExportTo(file.string(), false));
  ASSERT_EQ(dlg.Plans.size(), 2u);
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("BPassword"), std::string::npos) << "no passwords unless asked for";
  EXPECT_NE(bytes.find("[DbMask]"), std::string::npos);

  // The import names the query and the mask it would replace before writing anything.
  Masks->Masks["Strom"] = "stara";
  dlg.Name = "Kopie";
  dlg.GoOn = false;
  EXPECT_FALSE(dlg.ImportBytes(bytes, file.string()));
  EXPECT_EQ(Masks->Masks["Strom"], "stara");
  EXPECT_EQ(dlg.Names(), (std::vector<std::string>{"Aleje"}));
  const std::vector<std::string>& plan = dlg.Plans.back();
  const auto has = [&plan](const std::string& S) {
    return std::any_of(plan.begin(), plan.end(), [&S](const std::string& L) { return L.find(S) != std::string::npos; });
  };
  EXPECT_TRUE(has("Sdílení: Kopie (nové)"));
  EXPECT_TRUE(has("SELECT * FROM \"%*%_Dat\""));
  EXPECT_TRUE(has("Maska Strom: nahradí stávající"));
  dlg.GoOn = true;
  ASSERT_TRUE(dlg.ImportBytes(bytes, file.string()));
  EXPECT_NE(Masks->Masks["Strom"].find("<mask name=\"Strom\"/>"), std::string::npos) << "the file's mask replaced the old";
  EXPECT_EQ(dlg.Names(), (std::vector<std::string>{"Aleje", "Kopie"}));
  TSgfDefinition back = ReadSgfDefinition(*edit.Rows()[1].Cfg, Prefix, 0);
  d.Files[0].Password.clear();
  EXPECT_EQ(back, d);

  // Without the sharing right nothing is imported.
  SysAdmin->RightsMgr->AllowAll = false;
  dlg.Name = "Treti";
  EXPECT_FALSE(dlg.ImportBytes(bytes, file.string()));
  dlg.UpdateButtons();
  EXPECT_FALSE(dlg.btnImport->isEnabled());
  SysAdmin->RightsMgr->AllowAll = true;
  std::filesystem::remove(file);
}

TEST_F(SharingDlgTest, ASharingMadeByTheDialogIsDrawnAndIdentifiedByTheLayer) {
  const TMapCoordF at{sgftest::GY0 + 100, sgftest::GX0 + 100};
  FileWithLines("Stromy", {at});
  Ref<TMapCfgStorage> cfg = MakeRef<TMapCfgStorage>();
  {
    TTestSharingDlg dlg(nullptr, "", cfg, {});
    dlg.AddGrfTables({TJivFullName::Make("DATA", "Stromy", "")});
    dlg.edtName->setText("Aleje");
    ASSERT_TRUE(dlg.OkBtnClick());
  }
  WriteSharings({{"Aleje", true, SgfInfoCfgOf(*cfg)}});
  Ref<TLayerSgf> layer = TLayerSgf::CreateWithCfg();
  layer->Activate();
  Ref<TMapCfgStorage> settings = MakeRef<TMapCfgStorage>();
  layer->Cfg()->LoadConfiguration(*settings, "Layers\\SGF");
  ASSERT_EQ(layer->InfoCount(), 1);
  layer->Cfg()->SetDraw(0, true);
  layer->Cfg()->SetIdent(0, true);
  layer->Cfg()->SetSharingDraw(0, 0, true);
  layer->Cfg()->SetSharingIdent(0, 0, true);
  auto canvas = MakeRef<sgftest::TRecordingCanvas>(TMapCoordF{sgftest::GY0 + 250, sgftest::GX0 + 250}, 5000);
  EXPECT_EQ(layer->Draw(twPaint, 0, canvas), lrOK);
  EXPECT_EQ(canvas->Drawn.size(), 1u);
  Ref<IMapObjects> found = MakeRef<TMapObjects>();
  EXPECT_EQ(layer->Ident(0, canvas, TMapRectF{{at.Y - 1, at.X - 1}, {at.Y + 1, at.X + 1}, 0}, found), lrOK);
  EXPECT_EQ(found->Count(), 1) << "the object under the point";
  layer->Deactivate();
}

TEST_F(SharingDlgTest, TheObjectsAttributeTableIsTheFirstEntryOfItsLevelOrOfLevelZero) {
  Ref<TMapCfgStorage> cfg = MakeRef<TMapCfgStorage>();
  const auto entries = [&cfg](const std::vector<TSgfDatEntry>& Dat) {
    cfg->Clear();
    TSgfDefinition d;
    d.Dat = Dat;
    WriteSgfDefinition(*cfg, d, DefaultSgfPasswordPrefix);
  };
  struct Case {
    std::vector<TSgfDatEntry> Dat;
    std::uint16_t Level;
    TSgfDbEntry Want;
  };
  const std::vector<Case> cases = {
      {{{"", "Obecna", 0, "A"}, {"DB2", "Pro5", 5, "B"}}, 5, {"A", "DATA", "Obecna"}},  // level 0 first wins
      {{{"DB2", "Pro5", 5, "B"}, {"", "*_Dat", 0, "A"}}, 5, {"B", "DB2", "Pro5"}},
      {{{"DB2", "Pro5", 5, "B"}, {"", "*_Dat", 0, "A"}}, 7, {"A", "DATA", "Stromy_Dat"}},
      {{{"DB2", "Pro5", 5, "B"}}, 7, {"", "", ""}},  // none serves the level
      // In a query only "%*%" is the table; the column list's "*" stays.
      {{{"", "select * from \"%*%_Dat\" where 1=1", 0, "Q"}}, 1, {"Q", "DATA", "select * from \"Stromy_Dat\" where 1=1"}},
      // Standing alone, the table goes in as a quoted name, as the designer puts it in.
      {{{"", "select * from %*% where 1=1", 0, "Q"}}, 1, {"Q", "DATA", "select * from \"Stromy\" where 1=1"}},
  };
  for (const Case& c : cases) {
    entries(c.Dat);
    const TSgfDbEntry e = SgfFindDbEntry(cfg.get(), c.Level, "DATA", "Stromy");
    EXPECT_EQ(e.MaskName, c.Want.MaskName);
    EXPECT_EQ(e.DatabaseName, c.Want.DatabaseName);
    EXPECT_EQ(e.TableName, c.Want.TableName);
  }
  // The supporting tables' passwords as the dialog writes them (enciphered) are read back.
  cfg->Clear();
  TSgfDefinition d;
  d.Supports[sgsDocuments] = {"DATA", "*_Doc", "heslo"};
  WriteSgfDefinition(*cfg, d, TLayerSgfCfg::PasswordPrefix());
  const TSgfSupportTable docs = SgfSupportTableOf(cfg.get(), "Documents", "Stromy");
  EXPECT_TRUE(docs.Exists);
  EXPECT_EQ(docs.TableName, "Stromy_Doc");
  EXPECT_EQ(docs.Password, "heslo");
}

TEST_F(SharingDlgTest, TheApplicationInterfaceNamesObjectsAndShowsRecordsOnlyWithBothNames) {
  TSgfAppInterface app;
  EXPECT_FALSE(app.CanDbShow("A", "M", "", "T", "", {}));
  EXPECT_FALSE(app.CanDbShow("A", "M", "D", "", "", {}));
  EXPECT_TRUE(app.CanDbShow("A", "", "D", "T", "", {}));
  auto line = MakeRef<TObjLine>();
  line->SetIdt(TGrfIdt::Make(2, 3, 0, 17));
  line->SetSharingName("Aleje");
  EXPECT_EQ(app.ObjectName(line), "Aleje: " + GrfIdtText(line->Idt()));
  line->SetSharingName("");
  EXPECT_EQ(app.ObjectName(line), GrfIdtText(line->Idt()));
  // Without the documents module nothing opens, not even the warning.
  int shown = 0;
  SgfShowHooks().Documents = [&shown](const TGrfIdt&, const std::string&, const std::string&, const std::string&,
                                      std::uint16_t) { ++shown; };
  Asc->DisabledModules[AppModuleDocuments] = true;
  app.DocumentsShow("DATA", "Doc", "", line->Idt(), 4095);
  EXPECT_EQ(shown, 0);
  Asc->DisabledModules.erase(AppModuleDocuments);
  app.DocumentsShow("DATA", "Doc", "", line->Idt(), 4095);
  EXPECT_EQ(shown, 1);
  app.DocumentsShow("", "Doc", "", line->Idt(), 4095);
  EXPECT_EQ(shown, 1) << "a missing name is refused";
  SgfShowHooks() = {};
}

}  // namespace
}  // namespace korvi
