// The asset register's dialogs and commands: the order rules of the history as tables of cases,
// the event dialog's modes, checks and code texts, the batch's grid and run, and the commands'
// visibility and enabled state by rights, modes and selection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "base/I_AscKeyValues.h"
#include "economics/A_PEActions.h"
#include "economics/F_PEDeploymentDlg.h"
#include "economics/F_PEHistoryBrw.h"
#include "economics/F_PEHistoryDlg.h"
#include "economics/F_SettingPEHistoryDlg.h"
#include "economics/S_PECodeFile.h"
#include "base/R_GlobalFlags.h"
#include "ui/I_MapCfg.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

TEST(PEOrderRules, NewEvents) {
  const struct {
    int Type;
    bool Receipt, Disposal, Allowed;
    const char* Refusal;
  } cases[] = {
      {0, false, false, true, ""},
      {0, true, false, false, "Událost \"Příjem\" již existuje!"},
      {0, false, true, false, "Nelze založit událost \"Příjem\",<br>protože již existuje událost \"Výdej\"!"},
      {1, true, false, true, ""},
      {1, true, true, false, "Událost \"Výdej\" již existuje!"},
      {1, false, false, false, "Nelze založit událost \"Výdej\",<br>protože doposud neexistuje událost \"Příjem\"!"},
      {2, true, false, true, ""},
      {3, true, true, false,
       "Nelze založit událost \"Technické zhodnocení\",<br>protože již existuje událost \"Výdej\"!"},
      {4, false, false, false,
       "Nelze založit událost \"Ostatní změny\",<br>protože doposud neexistuje událost \"Příjem\"!"},
      {5, true, false, false, ""},
  };
  for (const auto& c : cases) {
    std::string refusal = "x";
    EXPECT_EQ(PECanInsert(c.Type, c.Receipt, c.Disposal, refusal), c.Allowed) << c.Type;
    EXPECT_EQ(refusal, c.Refusal) << c.Type;
  }
}

TEST(PEOrderRules, EditingOnlyTheLastEventBeforeADisposal) {
  const struct {
    std::int32_t Order, LastOrder;
    std::uint8_t LastType;
    bool Allowed;
    const char* Refusal;
  } cases[] = {
      {1, 0, 0, true, ""},
      {3, 3, tpe_ZmenaCeny, true, ""},
      {2, 3, tpe_ZmenaCeny, false, "Nelze editovat tuto událost \"Příjem\",<br>protože není poslední událostí!"},
      {3, 3, tpe_Vydej, false, "Nelze editovat tuto událost \"Příjem\"!"},
      {1, 3, tpe_Vydej, false, "Nelze editovat tuto událost \"Příjem\",<br>protože již existuje událost \"Výdej\"!"},
  };
  for (const auto& c : cases) {
    std::string refusal;
    EXPECT_EQ(PECanEdit(c.Order, "Příjem", c.LastOrder, c.LastType, refusal), c.Allowed) << c.Order;
    EXPECT_EQ(refusal, c.Refusal) << c.Order;
  }
}

class TTestEventDlg : public TPEHistoryDlg {
public:
  using TPEHistoryDlg::TPEHistoryDlg;
  bool Generate = true;
  std::vector<std::string> Warnings;
  std::vector<std::string> Taken;  // request identifiers already in the table

protected:
  bool AskGenerateIdReq() override { return Generate; }
  void Warn(const std::string& Text) override { Warnings.push_back(Text); }
  bool IdReqExists(const std::string& IdReq) override {
    return std::find(Taken.begin(), Taken.end(), IdReq) != Taken.end();
  }
};

class PEDialogs : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    PEWorkFileHook() = [](TPEWorkFile& F) {
      F = {"DATA", "Zelen", ""};
      return true;
    };
    TJivError error;
    Codes = TPECodeFile::Open(ftUndetermined, "DATA", PECodeTableName, error);
    ASSERT_TRUE(Codes) << JivErrorText(error);
    ASSERT_TRUE(Codes->Add("KodPohybu", "Kód pohybu", 1, "101", " 101 ;12;x;Příjem nákupem"));
    ASSERT_TRUE(Codes->Add("KodPohybu", "Kód pohybu", 2, "102", "102;77;x;Příjem darem"));
    ASSERT_TRUE(Codes->Add("TypDokl", "Typ dokladu", 1, "12", "12;Příjemka"));
    Codes->Close();
    Ref<ICodeFile> book = TCodeFile::Open(ftUndetermined, "DATA", PECodeBookTableName, true, error);
    ASSERT_TRUE(book) << JivErrorText(error);
    ASSERT_TRUE(book->Add("KindTitleDeed", "Druh nabývacího titulu", 3, "Kupní smlouva"));
    book->Close();
  }
  void TearDown() override {
    PEWorkFileHook() = nullptr;
    PEActionHooks() = TPEActionHooks{};
    PEBatchHooks() = TPEBatchHooks{};
    TablesFixture::TearDown();
  }
  static TPEHistoryRec Row(std::uint8_t Type) {
    TPEHistoryRec r;
    r.Idt = TGrfIdt{1, 30, 0, 15};
    r.Order = 2;
    r.PEType = Type;
    r.IdReq = "REQ-7";
    r.FinishDate = 46000.5;
    r.Kod_pohybu = 101;
    r.Typ_dokladu = 999;
    r.KindTitleDeed1 = 3;
    return r;
  }
  Ref<IPECodeFile> Codes;
  TSilentModeScope Silent{true};
};

TEST_F(PEDialogs, ShowModeEditsNothingAndOffersOnlyClosing) {
  TTestEventDlg dlg(nullptr, wcematShow, Row(tpe_ZmenaCeny));
  EXPECT_TRUE(dlg.Control("btnOK")->isHidden());
  EXPECT_EQ(static_cast<QPushButton*>(dlg.Control("btnCancel"))->text().toStdString(), "Zavřít");
  for (const char* name : {"edPopis", "cbIc", "edUcs", "edNazev", "edCenaPoriz", "edIdReq", "dtFinishDate"})
    EXPECT_TRUE(dlg.Edit(name)->isReadOnly()) << name;
  EXPECT_FALSE(dlg.Control("cbKindTitleDeed1")->isEnabled());
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Záznam události majetkové evidence - prohlížení");
  // The stored codes: the movement code's columns, a document type missing from its list as the number.
  EXPECT_EQ(dlg.Edit("cbKodPohybu")->text().toStdString(), "101 - Příjem nákupem");
  EXPECT_EQ(dlg.Edit("cbTypDokladu")->text().toStdString(), "999");
  EXPECT_EQ(dlg.Edit("edIdtObj")->text().isEmpty(), false);
}

TEST_F(PEDialogs, EmptyRequestIdentifierIsGeneratedOnlyWhenTheUserWantsIt) {
  TPEHistoryRec r = Row(tpe_Prijem);
  r.IdReq.clear();
  {
    TTestEventDlg dlg(nullptr, wcematCreate, r);
    dlg.Generate = false;
    EXPECT_FALSE(dlg.Accept());
    EXPECT_TRUE(dlg.Edit("edIdReq")->text().isEmpty());
  }
  {
    PEDeployment().IdReqPrefix = "GZ-";
    TTestEventDlg dlg(nullptr, wcematCreate, r);
    EXPECT_TRUE(dlg.Accept());
    EXPECT_EQ(dlg.Row().IdReq.rfind("GZ-", 0), 0u);
    EXPECT_LE(dlg.Row().IdReq.size(), 30u);
    EXPECT_EQ(dlg.Row().KindTitleDeed1, 3);
    PEDeployment() = TPEDeployment{};
  }
}

TEST_F(PEDialogs, RequestIdentifierAndDateAreChecked) {
  {
    TTestEventDlg dlg(nullptr, wcematCreate, Row(tpe_Prijem));
    dlg.Taken = {"REQ-7"};
    EXPECT_FALSE(dlg.Accept());
    ASSERT_EQ(dlg.Warnings.size(), 1u);
    EXPECT_EQ(dlg.Warnings[0], "Záznam se zadaným ID požadavku již existuje !<br>Změňte Id požadavku !");
  }
  {
    // Editing tests the identifier only when it changed.
    TTestEventDlg dlg(nullptr, wcematEdit, Row(tpe_Prijem));
    dlg.Taken = {"REQ-7"};
    EXPECT_TRUE(dlg.Accept());
  }
  {
    TPEHistoryRec r = Row(tpe_Prijem);
    r.FinishDate = 0;
    TTestEventDlg dlg(nullptr, wcematEdit, r);
    EXPECT_FALSE(dlg.Accept());
    EXPECT_EQ(dlg.Warnings, std::vector<std::string>{"Není zadán datum provedení!"});
  }
}

TEST_F(PEDialogs, PickedMovementCodeBringsItsDocumentType) {
  TTestEventDlg dlg(nullptr, wcematCreate, Row(tpe_Prijem));
  dlg.ApplyPickedCode("KodPohybu", "cbKodPohybu", " 101 ;12;x;Příjem nákupem");
  EXPECT_EQ(dlg.Edit("cbTypDokladu")->text().toStdString(), "12 - Příjemka");
  EXPECT_EQ(dlg.Edit("edTypDokladu")->text().toStdString(), "12");
  EXPECT_EQ(dlg.Edit("edKodPohybu")->text().toStdString(), "101");
  // A document type the list lacks: the column's text and its number.
  dlg.ApplyPickedCode("KodPohybu", "cbKodPohybu", "102;77;x;Příjem darem");
  EXPECT_EQ(dlg.Edit("cbTypDokladu")->text().toStdString(), "77");
  EXPECT_EQ(dlg.Edit("edTypDokladu")->text().toStdString(), "77");
  dlg.ApplyPickedCode("TypOdpisu", "cbZpOdpisu", "4;2015;rovnoměrný");
  EXPECT_EQ(dlg.Edit("edZpOdpisRok")->text().toStdString(), "2015");
  ASSERT_TRUE(dlg.Accept());
  EXPECT_EQ(dlg.Row().Kod_pohybu, 102u);
  EXPECT_EQ(dlg.Row().Typ_dokladu, 77u);
  EXPECT_EQ(dlg.Row().Zpusob_odpisu, 4u);
  EXPECT_EQ(dlg.Row().Zp_odpisu_rok, 2015);
}

TEST_F(PEDialogs, EditingKeepsTheFirstCreationStamps) {
  TPEHistoryRec r = Row(tpe_Prijem);
  r.History = {45000.25, 2, 0, 0};
  TTestEventDlg dlg(nullptr, wcematEdit, r);
  ASSERT_TRUE(dlg.Accept());
  EXPECT_EQ(dlg.Row().History.CreationTime, 45000.25);
  EXPECT_EQ(dlg.Row().History.CreationUser, 2u);
  EXPECT_EQ(dlg.Row().History.UpdateUser, 1u);
  EXPECT_GT(dlg.Row().History.UpdateTime, 45000.25);
}

TEST_F(PEDialogs, BatchGridKeepsItsRowsAndSums) {
  PEActionHooks().SelectCount = [] { return 2; };
  PEBatchHooks().PermittedObjects = [] { return std::vector<TGrfIdt>{{1, 30, 0, 15}, {3, 80, 0, 4}}; };
  PEBatchHooks().InvCislo = [](const TGrfIdt& I) { return "INV-" + std::to_string(I.Number); };
  TSettingPEHistoryDlg dlg(nullptr, tpe_Prijem);
  QTableWidget* g = dlg.Grid();
  ASSERT_EQ(g->rowCount(), 5);
  EXPECT_EQ(g->item(1, 3)->text().toStdString(), "Cena +/-");
  EXPECT_EQ(g->item(4, 0)->text().toStdString(), "Suma");
  EXPECT_EQ(dlg.Rows()[1].Inv_cislo, "INV-4");
  EXPECT_TRUE(dlg.RunButton()->isEnabled());
  g->item(2, 3)->setText("-250");
  EXPECT_EQ(dlg.Rows()[0].Cena_zustat, -250);
  EXPECT_EQ(g->item(2, 8)->text().toStdString(), "-250");
  EXPECT_EQ(g->item(4, 8)->text().toStdString(), "-250");
  EXPECT_EQ(g->item(4, 3)->text().toStdString(), "-250");
  g->item(3, 4)->setText("3");
  EXPECT_EQ(dlg.Rows()[1].ZmenaDobyUziti, 3);
  EXPECT_EQ(dlg.Rows()[1].Cena_zustat, 0);
  EXPECT_EQ(g->item(4, 8)->text().toStdString(), "-250");
  g->setColumnWidth(0, 199);
  dlg.Widen();
  EXPECT_EQ(g->columnWidth(0), 204);
  dlg.Widen();
  EXPECT_EQ(g->columnWidth(0), 204);
  g->setColumnWidth(0, 16);
  dlg.Narrow();
  EXPECT_EQ(g->columnWidth(0), 11);
  dlg.Narrow();
  EXPECT_EQ(g->columnWidth(0), 11);
}

TEST_F(PEDialogs, BatchGridWidthsAreKeptFromOneOpeningToTheNext) {
  const Ref<TMemCfgStorage> dyn = MakeRef<TMemCfgStorage>();
  Registry->SetCfg(MakeRef<TCfgMgr>(dyn));
  PEBatchHooks().PermittedObjects = [] { return std::vector<TGrfIdt>{{3, 80, 0, 4}}; };
  const int standard[] = {170, 130, 63, 63, 63, 200, 50, 50, 70};
  {
    TSettingPEHistoryDlg dlg(nullptr, tpe_Prijem);
    for (int c = 0; c < 9; ++c) EXPECT_EQ(dlg.Grid()->columnWidth(c), standard[c]) << c;
    dlg.Grid()->setColumnWidth(0, 120);
    dlg.Grid()->setColumnWidth(5, 260);
    dlg.reject();
  }
  EXPECT_EQ(dyn->ReadInteger("TSettingPEHistoryDlg\\SettingPEHistory", "ColWidths5", 0), 260);
  // A width of nothing stored some other way: the column keeps its standard width.
  dyn->WriteInteger("TSettingPEHistoryDlg\\SettingPEHistory", "ColWidths8", 0);
  {
    TSettingPEHistoryDlg dlg(nullptr, tpe_Vydej);
    EXPECT_EQ(dlg.Grid()->columnWidth(0), 120);
    EXPECT_EQ(dlg.Grid()->columnWidth(5), 260);
    EXPECT_EQ(dlg.Grid()->columnWidth(1), 130);
    EXPECT_EQ(dlg.Grid()->columnWidth(8), 70);
    // The standard widths button gives them back, and so they are kept.
    dlg.StandardWidths();
    dlg.reject();
  }
  TSettingPEHistoryDlg dlg(nullptr, tpe_Prijem);
  for (int c = 0; c < 9; ++c) EXPECT_EQ(dlg.Grid()->columnWidth(c), standard[c]) << c;
}

TEST_F(PEDialogs, BatchWithoutPermittedObjectsCannotRun) {
  PEActionHooks().SelectCount = [] { return 3; };
  PEBatchHooks().PermittedObjects = [] { return std::vector<TGrfIdt>{}; };
  TSettingPEHistoryDlg dlg(nullptr, tpe_Prijem);
  EXPECT_EQ(dlg.Grid()->rowCount(), 3);
  EXPECT_FALSE(dlg.RunButton()->isEnabled());
  EXPECT_TRUE(dlg.findChild<QLabel*>("pnlCount")->text().isEmpty());
}

TEST_F(PEDialogs, BatchRunWritesOneRowPerObjectAndSkipsASecondReceipt) {
  TJivError error;
  Ref<IPEHistoryFile> db = TPEHistoryFile::Open(TPEHistoryFile::BrowseOptions(), error);
  ASSERT_TRUE(db) << JivErrorText(error);
  TPEHistoryRec old;
  old.Idt = TGrfIdt{1, 30, 0, 15};
  old.Order = 1;
  ASSERT_TRUE(db->AddRec(old, true, false));
  TPESettings rows(3);
  rows[0].Idt = TGrfIdt{1, 30, 0, 15};
  rows[1].Idt = TGrfIdt{3, 80, 0, 4};
  rows[1].Cena_zustat = 1200;
  rows[1].TransferEU = 100;
  rows[1].TransferOther = 50;
  rows[2].Idt = TGrfIdt{3, 80, 0, 5};
  TPEBatchHeader h;
  h.FinishDate = 46010;
  h.IC = "00123456";
  Archive->MemoryBegin("dávkové doplnění majetkové evidence", {}, 0, 0);
  int count = 0, written = 0;
  EXPECT_EQ(PEBatchWrite(*db, h, rows, nullptr, count, written), pbeCompleted);
  Archive->MemoryEnd();
  EXPECT_EQ(count, 3);
  EXPECT_EQ(written, 2);
  EXPECT_EQ(Archive->Steps.back(), "dávkové doplnění majetkové evidence");
  EXPECT_TRUE(Archive->Outside.empty());
  const TPEHistoryRecs four = db->ReadRecs(TGrfIdt{3, 80, 0, 4});
  ASSERT_EQ(four.size(), 1u);
  EXPECT_EQ(four[0].Order, 1);
  EXPECT_EQ(four[0].IC, "00123456");
  EXPECT_EQ(four[0].Cena_zustat, 1200);
  EXPECT_EQ(four[0].CenaTransferu, 150);
  EXPECT_FALSE(four[0].IdReq.empty());
  // Interrupted before the first object: nothing is written.
  int n = 0;
  EXPECT_EQ(PEBatchWrite(*db, h, rows, [] { return true; }, count, n), pbeInterrupted);
  EXPECT_EQ(count, 0);
  db->Close();
}

// An application server whose writes are lost (the request failed; the client said so).
class TLosingKeyValues : public TMemoryAscKeyValues {
public:
  using TMemoryAscKeyValues::TMemoryAscKeyValues;
  void SetKeyValue(const std::string&, const std::string&) override {}
};

TEST(PEDeploymentSetting, IsKeptForTheInstallationAndReadBackChecked) {
  qttest::EnsureApp();
  TSilentModeScope silent(true);
  TPEDeployment values;
  values.IC = "00123456";
  values.Nks = "Zeleň města=1";  // an "=" in a value stays in it
  values.Ucs = "ÚČTÁRNA-ŽĎÁR 01";  // fifteen characters, more bytes
  values.IdReqPrefix = "GZ-";
  values.NewAsset = {101, 12};
  values.PriceUp = {0, 14};
  values.ImportTitleDeed = "SML-2024/17";
  // Without the application server nothing is kept and what the dialogs use stays.
  SetCurrentAscKeyValues(nullptr);
  PEDeployment() = TPEDeployment{};
  EXPECT_FALSE(StorePEDeployment(values));
  EXPECT_FALSE(LoadPEDeployment());
  EXPECT_TRUE(PEDeployment().IC.empty());
  // A write the server lost is no success.
  SetCurrentAscKeyValues(MakeRef<TLosingKeyValues>("Zelen", "srv"));
  EXPECT_FALSE(StorePEDeployment(values));
  EXPECT_TRUE(PEDeployment().IC.empty());

  const Ref<TMemoryAscKeyValues> keys = MakeRef<TMemoryAscKeyValues>("Zelen", "srv");
  SetCurrentAscKeyValues(keys);
  ASSERT_TRUE(StorePEDeployment(values));
  ASSERT_EQ(keys->Values().size(), 1u);  // one key: read and written whole
  const std::string stored = keys->Values().at("Zelen\\PEDeployment");
  EXPECT_NE(stored.find("NewAsset.KodPohybu=101\n"), std::string::npos);
  EXPECT_NE(stored.find("PriceUp.KodPohybu=\n"), std::string::npos);  // 0: not set
  PEDeployment() = TPEDeployment{};
  ASSERT_TRUE(LoadPEDeployment());
  EXPECT_EQ(PEDeployment().Nks, "Zeleň města=1");
  EXPECT_EQ(PEDeployment().Ucs, values.Ucs);
  EXPECT_EQ(PEDeployment().NewAsset.TypDokladu, 12u);
  EXPECT_EQ(PEDeployment().PriceUp.KodPohybu, 0u);
  EXPECT_EQ(PEDeployment().PriceUp.TypDokladu, 14u);
  EXPECT_EQ(PEDeployment().ImportTitleDeed, "SML-2024/17");

  // A value that does not fit its field is refused whole: the values and the key stay.
  const struct {
    std::string TPEDeployment::*Field;
    std::string Value;
    const char* Problem;
  } refused[] = {
      {&TPEDeployment::IC, "12345678901", "IČ smí mít nejvýše 10 znaků."},
      {&TPEDeployment::Nks, std::string(16, 'N'), "Nákladové středisko smí mít nejvýše 15 znaků."},
      {&TPEDeployment::IdReqPrefix, std::string(21, 'P'), "Prefix ID požadavku smí mít nejvýše 20 znaků."},
      {&TPEDeployment::ImportTitleDeed, std::string(21, 'T'), "Nabývací titul importu smí mít nejvýše 20 znaků."},
      {&TPEDeployment::Ucs, "A\nIC=1", "Účetní středisko nesmí obsahovat konec řádku."},
  };
  for (const auto& c : refused) {
    TPEDeployment v = values;
    v.*c.Field = c.Value;
    EXPECT_EQ(PEDeploymentProblem(v), c.Problem) << c.Value;
    EXPECT_FALSE(StorePEDeployment(v)) << c.Value;
    EXPECT_EQ(PEDeployment().*c.Field, values.*c.Field) << c.Value;
  }
  EXPECT_EQ(keys->Values().at("Zelen\\PEDeployment"), stored);

  // Written some other way: a code that is no whole number of its range reads as not set, lines
  // of no value and unknown names are passed over; a text too long for its field leaves the
  // values as they were.
  for (const char* code : {"abc", "-5", "4294967296", " 77 "}) {
    keys->SetKeyValue("Zelen\\PEDeployment", stored + "nonsense\nOther=1\nPriceDown.KodPohybu=" + code + "\n");
    ASSERT_TRUE(LoadPEDeployment()) << code;
    EXPECT_EQ(PEDeployment().PriceDown.KodPohybu, std::string(code) == " 77 " ? 77u : 0u) << code;
    EXPECT_EQ(PEDeployment().IC, "00123456") << code;
  }
  keys->SetKeyValue("Zelen\\PEDeployment", stored + "IC=123456789012\n");
  EXPECT_FALSE(LoadPEDeployment());
  EXPECT_EQ(PEDeployment().IC, "00123456");
  // Nothing kept yet: every value empty.
  keys->SetKeyValue("Zelen\\PEDeployment", "");
  ASSERT_TRUE(LoadPEDeployment());
  EXPECT_TRUE(PEDeployment().IC.empty());
  EXPECT_FALSE(PEDeployment().NewAsset.IsSet());
  SetCurrentAscKeyValues(nullptr);
  PEDeployment() = TPEDeployment{};
}

TEST_F(PEDialogs, DeploymentSetInItsDialogReachesTheBatchAndTheEventDialog) {
  const Ref<TMemoryAscKeyValues> keys = MakeRef<TMemoryAscKeyValues>("Zelen", "srv");
  SetCurrentAscKeyValues(keys);
  // Another client's values are what the dialog starts from.
  TPEDeployment others;
  others.Ucs = "ÚS-1";
  keys->SetKeyValue("Zelen\\PEDeployment", PEDeploymentText(others));
  {
    TfrmPEDeployment set(nullptr);
    EXPECT_EQ(set.Edit("edUcs")->text().toStdString(), "ÚS-1");
    set.Edit("edIc")->setText("00123456");
    set.Edit("edNks")->setText(" NS-7 ");
    set.Edit("edIdReqPrefix")->setText("GZ-");
    set.Edit("edNewAssetKodPohybu")->setText("102");
    set.Edit("edNewAssetTypDokladu")->setText("77");
    set.Edit("edImportTitleDeed")->setText("SML-2024/17");
    // The codes take digits only.
    set.Edit("edPriceUpKodPohybu")->setText("");
    QTest::keyClicks(set.Edit("edPriceUpKodPohybu"), "1a2");
    EXPECT_EQ(set.Edit("edPriceUpKodPohybu")->text().toStdString(), "12");
    ASSERT_TRUE(set.Store());
  }
  PEDeployment() = TPEDeployment{};
  ASSERT_TRUE(LoadPEDeployment());
  EXPECT_EQ(PEDeployment().Nks, "NS-7");  // trimmed

  PEActionHooks().SelectCount = [] { return 1; };
  PEBatchHooks().PermittedObjects = [] { return std::vector<TGrfIdt>{{3, 80, 0, 4}}; };
  {
    TSettingPEHistoryDlg batch(nullptr, tpe_Prijem);
    EXPECT_EQ(batch.findChild<QLineEdit*>("cbIc")->text().toStdString(), "00123456");
    EXPECT_EQ(batch.findChild<QLineEdit*>("cbNks")->text().toStdString(), "NS-7");
    EXPECT_EQ(batch.findChild<QLineEdit*>("edUcs")->text().toStdString(), "ÚS-1");
    QToolButton* import = batch.findChild<QToolButton*>("btnBelvik");
    ASSERT_TRUE(import);
    EXPECT_FALSE(import->isHidden());
    import->click();
    EXPECT_EQ(batch.findChild<QLineEdit*>("edTitleDeed")->text().toStdString(), "SML-2024/17");
  }
  TPEHistoryRec r = Row(tpe_Prijem);
  r.IdReq.clear();
  r.Kod_pohybu = 0;
  r.Typ_dokladu = 0;
  TTestEventDlg event(nullptr, wcematCreate, r);
  // Creating presses the standard economic parameters.
  EXPECT_EQ(event.Edit("cbIc")->text().toStdString(), "00123456");
  // Each preset button sets its own pair; "Navýšení ceny" was given only its movement code.
  const struct {
    const char* Button;
    const char* Move;
    const char* Type;
  } presets[] = {{"btnSnizeni", "", ""}, {"btnNavyseni", "12", ""}, {"btnNovy", "102", "77"}};
  for (const auto& p : presets) {
    event.findChild<QPushButton*>(p.Button)->click();
    EXPECT_EQ(event.Edit("edKodPohybu")->text().toStdString(), p.Move) << p.Button;
    EXPECT_EQ(event.Edit("edTypDokladu")->text().toStdString(), p.Type) << p.Button;
  }
  ASSERT_TRUE(event.Accept());
  EXPECT_EQ(event.Row().IdReq.rfind("GZ-", 0), 0u);
  EXPECT_EQ(event.Row().Kod_pohybu, 102u);
  EXPECT_EQ(event.Row().Nks, "NS-7");

  // An emptied import reference hides the import again.
  TPEDeployment emptied = PEDeployment();
  emptied.ImportTitleDeed.clear();
  keys->SetKeyValue("Zelen\\PEDeployment", PEDeploymentText(emptied));
  ASSERT_TRUE(LoadPEDeployment());
  TSettingPEHistoryDlg batch(nullptr, tpe_Prijem);
  EXPECT_TRUE(batch.findChild<QToolButton*>("btnBelvik")->isHidden());
  SetCurrentAscKeyValues(nullptr);
  PEDeployment() = TPEDeployment{};
}

class TTestPEActions : public TPEActions {
public:
  using TPEActions::TPEActions;
  std::vector<std::string> Warnings;

protected:
  void Warn(const std::string& Text) override { Warnings.push_back(Text); }
};

TEST_F(PEDialogs, BatchCommandOffersTheValuesTheInstallationKeepsNow) {
  const Ref<TMemoryAscKeyValues> keys = MakeRef<TMemoryAscKeyValues>("Zelen", "srv");
  SetCurrentAscKeyValues(keys);
  PEDeployment() = TPEDeployment{};  // what this client read at log-in
  TPEDeployment other;               // what another client stored since
  other.IC = "00987654";
  keys->SetKeyValue("Zelen\\PEDeployment", PEDeploymentText(other));
  PEActionHooks().SelectCount = [] { return 1; };
  PEBatchHooks().PermittedObjects = [] { return std::vector<TGrfIdt>{{3, 80, 0, 4}}; };
  TTestPEActions m(nullptr, nullptr);
  std::string seen = "not opened";
  QTimer::singleShot(0, [&] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      seen = d->findChild<QLineEdit*>("cbIc")->text().toStdString();
      d->reject();
    }
  });
  m.BatchClick(tpe_Prijem);
  EXPECT_EQ(seen, "00987654");
  // The setting itself is the batch right's.
  SysAdmin->RightsMgr->AllowAll = false;
  m.DeploymentClick();
  EXPECT_EQ(m.Warnings, std::vector<std::string>{"Nemáte právo pro nastavení majetkové evidence"});
  SetCurrentAscKeyValues(nullptr);
  PEDeployment() = TPEDeployment{};
}

TEST_F(PEDialogs, CommandsFollowRightsModesAndSelection) {
  PEActionHooks().IsActiveFile = [] { return true; };
  TOperatingModeTypes modes = ModeBit(omZoom);
  PEActionHooks().RunningModes = [&] { return modes; };
  PEActionHooks().SelectCount = [] { return 4; };
  PEBatchHooks().PermittedObjects = [] { return std::vector<TGrfIdt>{}; };
  TTestPEActions m(nullptr, nullptr);
  SysAdmin->RightsMgr->AllowAll = false;
  SysAdmin->RightsMgr->Granted = {{PERightView, true}};
  m.RefreshRights(SysAdmin->RightsMgr);
  m.UpdateActions();
  for (QAction* a : m.A_PECodeFile) EXPECT_TRUE(a->isVisible() && a->isEnabled());
  EXPECT_TRUE(m.A_PEHistory->isVisible());
  EXPECT_FALSE(m.A_SettingPE_Prijem->isVisible());
  EXPECT_FALSE(m.A_PEDeployment->isVisible());
  SysAdmin->RightsMgr->Granted[PERightSettingHistory] = true;
  m.RefreshRights(SysAdmin->RightsMgr);
  m.UpdateActions();
  EXPECT_TRUE(m.A_SettingPE_Prijem->isEnabled());
  EXPECT_TRUE(m.A_SettingPE_Vydej->isEnabled());
  for (TOperatingModeType blocking : {omEditLine, omIdent}) {
    modes = ModeBit(blocking) | ModeBit(omZoom);
    m.UpdateActions();
    EXPECT_FALSE(m.A_SettingPE_Prijem->isEnabled()) << blocking;
    EXPECT_FALSE(m.A_SettingPE_TechZh->isEnabled()) << blocking;
  }
  modes = ModeBit(omZoom);
  SetGlobalFlag(gfProcessRunning);
  m.UpdateActions();
  EXPECT_FALSE(m.A_PEHistory->isEnabled());
  EXPECT_FALSE(m.A_SettingPE_Prijem->isEnabled());
  ClearGlobalFlag(gfProcessRunning);
  // Without the batch's objects the batch commands would do nothing: hidden.
  PEBatchHooks() = TPEBatchHooks{};
  m.RefreshRights(SysAdmin->RightsMgr);
  EXPECT_FALSE(m.A_SettingPE_Prijem->isVisible());
  // The installation's values are set whatever the map holds.
  EXPECT_TRUE(m.A_PEDeployment->isVisible());
  SysAdmin->RightsMgr->Granted.clear();
  m.CodeListClick(1);
  EXPECT_EQ(m.Warnings, std::vector<std::string>{"Nemáte právo prohlížet číselníky majetkové evidence"});
  // The object actions do nothing, without a message, while the module is off.
  PEActionHooks().ModuleEnabled = [] { return false; };
  int asked = 0;
  PEActionHooks().AcceptAction = [&](int, std::string&) {
    ++asked;
    return true;
  };
  TPEActions::ActionExecute(TPEActions::dbaShowPE);
  EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

// The history browser with the event dialog and the boxes as doubles; the checks run while the
// modal list is open, then close it.
class TTestHistoryBrw : public TPEHistoryBrw {
public:
  using TPEHistoryBrw::TPEHistoryBrw;
  std::vector<std::string> Warnings, Errors;
  std::function<void(TTestHistoryBrw&)> WhileOpen;

protected:
  bool RunDialog(TPEHistoryRec& Rec, TWCEMaskActionType Action) override {
    if (Action == wcematShow) return false;
    Rec.IdReq = "REQ-" + std::to_string(Rec.PEType) + "-" + std::to_string(Rec.Order);
    Rec.FinishDate = 46000;
    return true;
  }
  void Warn(const std::string& Text) override { Warnings.push_back(Text); }
  void Error(const std::string& Text) override { Errors.push_back(Text); }
  bool Ask(const std::string&) override { return true; }
  void showEvent(QShowEvent* Event) override {
    TPEHistoryBrw::showEvent(Event);
    QTimer::singleShot(0, this, [this] {
      if (WhileOpen) WhileOpen(*this);
      reject();
    });
  }
};

TEST_F(PEDialogs, HistoryOfAnObjectAddsEventsByTheOrderRules) {
  const TGrfIdt tree{1, 30, 0, 15};
  TTestHistoryBrw brw;
  bool ran = false;
  brw.WhileOpen = [&](TTestHistoryBrw& B) {
    ran = true;
    EXPECT_TRUE(B.Button("InsertBtn")->isVisible());
    EXPECT_FALSE(B.Button("ViewBtn")->isVisible());
    // A disposal first is refused; a receipt comes in, a second one is refused.
    B.InsertClick(tpe_Vydej);
    B.InsertClick(tpe_Prijem);
    B.InsertClick(tpe_Prijem);
    B.InsertClick(tpe_ZmenaCeny);
  };
  brw.RunExecute(tree, "Zelen", "", true, true);
  ASSERT_TRUE(ran);
  ASSERT_EQ(brw.Warnings.size(), 2u);
  EXPECT_EQ(brw.Warnings[0], "Nelze založit událost \"Výdej\",<br>protože doposud neexistuje událost \"Příjem\"!");
  EXPECT_EQ(brw.Warnings[1], "Událost \"Příjem\" již existuje!");
  EXPECT_TRUE(brw.Errors.empty());
  TJivError error;
  Ref<IPEHistoryFile> db = TPEHistoryFile::Open(TPEHistoryFile::BrowseOptions(), error);
  ASSERT_TRUE(db);
  const TPEHistoryRecs rows = db->ReadRecs(tree);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].PEType, tpe_Prijem);
  EXPECT_EQ(rows[1].Order, 2);
  EXPECT_EQ(rows[1].PEType, tpe_ZmenaCeny);
  // Each event its own archive step.
  EXPECT_EQ(std::count(Archive->Steps.begin(), Archive->Steps.end(), "přidání do databáze historie PE"), 2);
  db->Close();
}

TEST_F(PEDialogs, OverviewOnlyShowsAndFindsOnTheMap) {
  PEHistoryMapHooks().Localize = [](const TGrfIdt&) { return true; };
  TTestHistoryBrw brw;
  bool ran = false;
  brw.WhileOpen = [&](TTestHistoryBrw& B) {
    ran = true;
    EXPECT_FALSE(B.EditAllowed());
    for (const char* name : {"InsertBtn", "EditBtn", "DeleteBtn"}) EXPECT_FALSE(B.Button(name)->isVisible()) << name;
    EXPECT_TRUE(B.Button("ShowBtn")->isVisible());
    EXPECT_TRUE(B.Button("ViewBtn")->isVisible());
  };
  brw.RunReview();
  EXPECT_TRUE(ran);
  PEHistoryMapHooks() = TPEHistoryMapHooks{};
  // Without the view right the overview does not open.
  SysAdmin->RightsMgr->AllowAll = false;
  TTestHistoryBrw refused;
  ran = false;
  refused.WhileOpen = [&](TTestHistoryBrw&) { ran = true; };
  refused.RunReview();
  EXPECT_FALSE(ran);
  SysAdmin->RightsMgr->AllowAll = true;
}

}  // namespace
}  // namespace korvi
