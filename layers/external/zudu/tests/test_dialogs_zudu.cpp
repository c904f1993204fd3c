// The dialogs of the actions: the wizard that makes a new action from design files (its first
// page's checks, the file list, the level names and a whole run), the record dialog (viewing,
// editing, the kind of survey), the identification page of an element and the list's view, edit,
// new and find commands.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "exchange/dgn/tests/DgnTestKit.h"
#include "layers/external/zudu/Br_Zudu.h"
#include "layers/external/zudu/Dlg_Zudu.h"
#include "layers/external/zudu/Ed_ImportZudu.h"
#include "layers/external/zudu/Fr_DspIdent.h"
#include "layers/external/zudu/S_LayerDsp.h"
#include "objects/T_GrfObject.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_PileElement.h"
#include "rtl/DateTime.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

using dgntest::HaveTool;
using dgntest::RunCommand;

class TDialogsPostingAsc : public tablestest::TTestAsc {
public:
  void PostMessage(int MsgKind) override { Posted.push_back(MsgKind); }
  std::vector<int> Posted;
};

class DialogsZudu : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    PostingAsc = MakeRef<TDialogsPostingAsc>();
    Registry->SetASC(PostingAsc);
    Scratch = Folder + "/dgn";
    std::filesystem::create_directories(Scratch);
    Layer = TLayerDsp::CreateWithCfg();
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
  }
  void TearDown() override {
    Layer->Deactivate();
    Layer = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  // An action with one line of its own on level 10.
  void AddAction(std::int32_t N, const std::string& Ec, bool WithDrawing = true) {
    if (WithDrawing) {
      Ref<IPileLine> l = QueryInterface<IPileLine>(CreatePileElement(pkLine));
      l->SetDescription({{700000.0 + N, 1000000}, {700010.0 + N, 1000020}});
      l->SetIdt(TGrfIdt::Make(pkLine, 10, 0, N));
      l->SetLevel(10);
      ASSERT_TRUE(Layer->File()->Write(l));
      ASSERT_TRUE(Layer->File()->Flush());
    }
    TZuduDatRec r;
    r.Id = N;
    r.Ec = Ec;
    r.Nazev = "Chodník " + Ec;
    r.Rok = 2026;
    r.PorCis = 40 + N;
    r.ArchCis = 900 + N;
    r.Investor = "Město Kořvice";
    r.DatumPrevzeti = EncodeDate(2026, 5, 14);
    r.DruhZamereni = 2;
    r.Historie.CreationUser = 2;
    r.Count = WithDrawing ? 1 : 0;
    r.Rect = {{static_cast<std::uint32_t>((700000 + N) * 1000), 1000000000u},
              {static_cast<std::uint32_t>((700010 + N) * 1000), 1000020000u}};
    ASSERT_TRUE(Layer->ActionDatWrite(r));
    Layer->ReloadInfo();
  }
  bool MakeDgn(const std::string& Name, const std::string& Rows) {
    const std::string csv = Scratch + "/" + Name + ".csv";
    {
      std::ofstream f(csv, std::ios::binary);
      f << "id,Level,WKT,OGR_STYLE\n" << Rows;
    }
    int status = 0;
    const std::string out = RunCommand("ogr2ogr -f DGN -dsco UOR_PER_SUB_UNIT=10 -dsco SUB_UNITS_PER_MASTER_UNIT=100 "
                                       "-dsco ORIGIN=0,0,0 " + Scratch + "/" + Name + ".dgn " + csv, status);
    EXPECT_EQ(status, 0) << out;
    std::filesystem::remove(csv);
    return status == 0;
  }

  Ref<TDialogsPostingAsc> PostingAsc;
  std::string Scratch;
  Ref<TLayerDsp> Layer;
};

class TTestImportWizard : public TfrmImportZUDU {
public:
  using TfrmImportZUDU::TfrmImportZUDU;
  using TfrmImportZUDU::SaveOptions;
  std::vector<std::string> Warnings;
  int NextAsked = 0;

protected:
  void ShowWarning(const std::string& Text) override { Warnings.push_back(Text); }
  void ShowError(const std::string& Text) override { Warnings.push_back(Text); }
  bool AskNextAction() override {
    ++NextAsked;
    return false;
  }
};

TEST_F(DialogsZudu, TheFirstPageRefusesWhatCannotMakeAnAction) {
  AddAction(1, "E-1");
  std::ofstream(Scratch + "/b.dgn") << "x";
  std::ofstream(Scratch + "/a.DGN") << "x";
  std::ofstream(Scratch + "/notes.txt") << "x";
  const std::string empty = Folder + "/empty";
  std::filesystem::create_directories(empty);
  struct TCase {
    std::string Folder;
    bool Tick;
    const char* Ec;
    const char* Warning;  // nullptr: the page is left
  };
  const TCase cases[] = {
      {Folder + "/none", false, "E-2", "Neplatná cesta zdrojových souborů !"},
      {empty, false, "E-2", "Nebyl vybrán soubor !"},
      {Scratch, false, "E-2", "Nebyl vybrán soubor !"},
      {Scratch, true, "", "Neplatné evidenční číslo akce !"},
      {Scratch, true, "E-1", "Zadané evidenční číslo akce již existuje !"},
      {Scratch, true, "E-2", nullptr},
  };
  for (const TCase& c : cases) {
    TTestImportWizard w(nullptr, Layer.get());
    w.Start();
    w.edSource->setText(QString::fromStdString(c.Folder));
    if (c.Tick) w.CheckAllFiles(true);
    w.edtAkce->setText(QString::fromStdString(c.Ec));
    const bool left = w.SaveOptions(w.ActivePageIndex(), false);
    EXPECT_EQ(left, c.Warning == nullptr) << c.Folder << " " << c.Ec;
    EXPECT_EQ(w.Warnings, c.Warning ? std::vector<std::string>{c.Warning} : std::vector<std::string>{})
        << c.Folder << " " << c.Ec;
  }
}

TEST_F(DialogsZudu, TheFileListShowsTheFoldersDesignFilesAndNamesTheActionAfterTheFirstTicked) {
  std::ofstream(Scratch + "/b.dgn") << "x";
  std::ofstream(Scratch + "/a.DGN") << "x";
  std::ofstream(Scratch + "/notes.txt") << "x";
  TTestImportWizard w(nullptr, Layer.get());
  w.Start();
  w.edSource->setText(QString::fromStdString(Scratch));
  ASSERT_EQ(w.trvFiles->topLevelItemCount(), 2);
  EXPECT_EQ(w.trvFiles->topLevelItem(0)->text(0).toStdString(), "a.DGN");
  EXPECT_EQ(w.trvFiles->topLevelItem(1)->checkState(0), Qt::Unchecked);
  w.edtNazev->clear();
  w.trvFiles->topLevelItem(1)->setCheckState(0, Qt::Checked);
  w.trvFiles->topLevelItem(0)->setCheckState(0, Qt::Checked);
  EXPECT_EQ(w.edtNazev->text().toStdString(), "b.dgn");
  EXPECT_EQ(w.CheckedFiles(), (std::vector<std::string>{"a.DGN", "b.dgn"}));
  // Another folder lists again, nothing ticked.
  w.edSource->setText(QString::fromStdString(Folder));
  EXPECT_EQ(w.trvFiles->topLevelItemCount(), 0);
}

TEST_F(DialogsZudu, NumberingByTheActionDisablesTheEvidenceNumber) {
  Layer->DspCfg()->SetAutoEC(true);
  std::ofstream(Scratch + "/a.dgn") << "x";
  TTestImportWizard w(nullptr, Layer.get());
  w.Start();
  EXPECT_FALSE(w.edtAkce->isEnabled());
  EXPECT_EQ(w.lblAkce->text().toStdString(), std::string("Evidenční číslo akce :") + ZuduAutoEcSuffix);
  w.edSource->setText(QString::fromStdString(Scratch));
  w.CheckAllFiles(true);
  EXPECT_TRUE(w.SaveOptions(w.ActivePageIndex(), false));
  EXPECT_TRUE(w.Warnings.empty());
}

TEST_F(DialogsZudu, AWholeRunMakesTheActionOnTheShiftedLevelsAndOffersAnother) {
  if (!HaveTool("ogr2ogr")) GTEST_SKIP() << "ogr2ogr is missing";
  ASSERT_TRUE(MakeDgn("park", "1,7,\"LINESTRING (744000 1043000,744010 1043020)\",\n"
                              "2,10,\"LINESTRING (744020 1043000,744030 1043020)\",\n"));
  TTestImportWizard w(nullptr, Layer.get());
  w.Start();
  w.edtAkce->setText("P-7");
  w.edSource->setText(QString::fromStdString(Scratch));
  w.CheckAllFiles(true);
  EXPECT_EQ(w.edtNazev->text().toStdString(), "park.dgn");
  w.Next();
  ASSERT_EQ(w.ActivePageIndex(), 1) << (w.Warnings.empty() ? "" : w.Warnings.front());
  // The parameters page is the last one, and the levels read from the file are named as this
  // layer has no such levels.
  EXPECT_EQ(w.NextCaption(), "Dokončit");
  bool named = false;
  for (int i = 0; i < w.trvLevelLinks->topLevelItemCount(); ++i)
    if (w.trvLevelLinks->topLevelItem(i)->text(0) == "7") {
      EXPECT_EQ(w.trvLevelLinks->topLevelItem(i)->text(3).toStdString(), "Vrstva7");
      named = true;
    }
  EXPECT_TRUE(named);
  w.edtShiftLev->setValue(192);
  w.Next();
  EXPECT_EQ(w.NextAsked, 1);
  EXPECT_EQ(w.RunResult(), TProcessingPages::prYes);
  const std::int32_t id = w.ZuduController().ActionId();
  ASSERT_EQ(id, 1);
  TZuduDatRec rec;
  ASSERT_TRUE(Layer->ActionDatRead(id, rec));
  EXPECT_EQ(rec.Ec, "P-7");
  EXPECT_EQ(rec.Nazev, "park.dgn");
  EXPECT_EQ(rec.Count, 2);
  std::vector<int> levels;
  Layer->File()->Close();
  Layer->File()->Read(pmNone, "", 0, ZuduExtremeRect(), nullptr,
                      [&](const Ref<IPileElement>& E) { levels.push_back(E->Level()); }, nullptr);
  std::sort(levels.begin(), levels.end());
  EXPECT_EQ(levels, (std::vector<int>{199, 202}));
}

class TTestRecordDialog : public TfrmZudu {
public:
  using TfrmZudu::TfrmZudu;
  std::vector<std::string> Infos;

protected:
  void ShowInfo(const std::string& Text) override { Infos.push_back(Text); }
};

TEST_F(DialogsZudu, TheRecordDialogViewsReadOnlyAndEditsACopy) {
  ASSERT_TRUE(Layer->CodeFile()->Add(ZuduKindLocationCode, "Druh zaměření", 1, "GPS"));
  ASSERT_TRUE(Layer->CodeFile()->Add(ZuduKindLocationCode, "Druh zaměření", 3, "Totální stanice"));
  AddAction(1, "E-1");
  TZuduDatRec rec;
  ASSERT_TRUE(Layer->ActionDatRead(1, rec));
  {
    TTestRecordDialog view(nullptr, Layer.get(), rec, false);
    EXPECT_EQ(view.windowTitle().toStdString(), "Akce ZUDU");
    EXPECT_TRUE(view.OKBtn->isHidden());
    for (QLineEdit* e : {view.edtEc, view.edtNazev, view.edtInv}) EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
    EXPECT_TRUE(view.edtRok->isReadOnly());
    EXPECT_TRUE(view.CommentEdi->isReadOnly());
    EXPECT_FALSE(view.cmbKindLocation->isEnabled());
    EXPECT_EQ(view.edtDatumPrevzeti->date(), QDate(2026, 5, 14));
    // The stored kind 2 is not in the code list: nothing is selected.
    EXPECT_EQ(view.cmbKindLocation->count(), 2);
    EXPECT_EQ(view.cmbKindLocation->currentIndex(), -1);
    EXPECT_EQ(view.CreationUserEdi->text().toStdString(), "Dvořák");
    // Never changed: no user, no date.
    EXPECT_EQ(view.UpdateUserEdi->text().toStdString(), "");
    EXPECT_EQ(view.UpdateDateEdi->text().toStdString(), "");
    view.OKBtnClick();
    EXPECT_EQ(view.ModalResult(), mrNone);
  }
  TTestRecordDialog edit(nullptr, Layer.get(), rec, true);
  EXPECT_FALSE(edit.OKBtn->isHidden());
  edit.edtNazev->clear();
  edit.OKBtnClick();
  EXPECT_EQ(edit.Infos, (std::vector<std::string>{"Název akce není zadán !"}));
  EXPECT_EQ(edit.ModalResult(), mrNone);
  edit.edtNazev->setText("Lipová alej");
  edit.edtArchCislo->setValue(77);
  edit.edtDatumRealizace->setDate(QDate(2026, 9, 1));
  edit.edtDatumPrevzeti->setDate(edit.edtDatumPrevzeti->minimumDate());
  edit.OKBtnClick();
  EXPECT_EQ(edit.ModalResult(), mrOk);
  const TZuduDatRec& out = edit.Record();
  EXPECT_EQ(out.Nazev, "Lipová alej");
  EXPECT_EQ(out.ArchCis, 77);
  EXPECT_EQ(out.DatumRealizace, EncodeDate(2026, 9, 1));
  EXPECT_EQ(out.DatumPrevzeti, 0);
  EXPECT_EQ(out.DruhZamereni, 2);  // kept: no kind was chosen
  EXPECT_EQ(out.Historie.UpdateUser, SysAdmin->User);
  EXPECT_GT(out.Historie.UpdateTime, 0);
  // The caller's record is not touched by the dialog.
  EXPECT_EQ(rec.Nazev, "Chodník E-1");
  TTestRecordDialog kind(nullptr, Layer.get(), rec, true);
  kind.cmbKindLocation->setCurrentIndex(1);
  kind.OKBtnClick();
  EXPECT_EQ(kind.Record().DruhZamereni, 3);
}

class TTestIdentFrame : public TDspIdentFrame {
public:
  std::vector<std::string> Errors;
  std::vector<bool> Opened;
  std::string NewName;

protected:
  bool ExecuteRecord(TZuduDatRec& Rec, bool Edit) override {
    Opened.push_back(Edit);
    if (!Edit || NewName.empty()) return false;
    Rec.Nazev = NewName;
    return true;
  }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }
};

Ref<IMapObject> ZuduElement(const char* ActionId) {
  Ref<TObjLine> line = MakeRef<TObjLine>();
  line->SetLevel(10);
  if (ActionId) line->SetAppData(ZuduActionIdKey, ActionId);
  line->SetAppData("KindName", "Linie");
  return line;
}

TEST_F(DialogsZudu, TheIdentificationPageShowsTheActionOfTheElement) {
  qttest::EnsureApp();
  AddAction(4, "E-4");
  struct TCase {
    const char* ActionId;
    std::int32_t Number;
    const char* Name;
    bool CanView;
  };
  const TCase cases[] = {{"4", 4, "Chodník E-4", true}, {"9", 9, "???", false}, {nullptr, 0, "???", false},
                         {"4x", 0, "???", false}};
  for (const TCase& c : cases) {
    TTestIdentFrame f;
    f.SetLayer(Layer.get());
    f.Update(ZuduElement(c.ActionId));
    EXPECT_EQ(f.HeadPnl->text().toStdString(), "Akce ZUDU");
    EXPECT_EQ(f.Action(), c.Number);
    EXPECT_EQ(f.EdiAction->text().toInt(), c.Number);
    EXPECT_EQ(f.EdiNazev->text().toStdString(), c.Name);
    EXPECT_EQ(f.EdiKind->text().toStdString(), "Linie");
    EXPECT_EQ(f.mniShowDat->isEnabled(), c.CanView);
    EXPECT_EQ(f.EdiDatPrevzeti->text().isEmpty(), !c.CanView);
    f.ShowDat();
    EXPECT_EQ(f.Errors, c.CanView ? std::vector<std::string>{} : std::vector<std::string>{"Záznam akce ZUDU nenalezen!"});
  }
  TTestIdentFrame f;
  f.SetLayer(Layer.get());
  f.Update(ZuduElement("4"));
  EXPECT_EQ(f.EdiEc->text().toStdString(), "E-4");
  EXPECT_EQ(f.EdiPorCis->text().toStdString(), "44");
  EXPECT_EQ(f.EdiInvestor->text().toStdString(), "Město Kořvice");
  f.NewName = "Alej u školy";
  f.EditDat();
  EXPECT_EQ(f.Opened, (std::vector<bool>{true}));
  EXPECT_EQ(f.EdiNazev->text().toStdString(), "Alej u školy");
  TZuduDatRec rec;
  ASSERT_TRUE(Layer->ActionDatRead(4, rec));
  EXPECT_EQ(rec.Nazev, "Alej u školy");
  // Without the right to edit the button is gone.
  SysAdmin->RightsMgr->AllowAll = false;
  SysAdmin->RightsMgr->Granted[ZuduRightShowDat] = true;
  f.Update(ZuduElement("4"));
  EXPECT_FALSE(f.mniEditDat->isVisible());
  EXPECT_TRUE(f.mniShowDat->isVisible());
}

class TTestBrowser : public TfrmBrZudu {
public:
  using TfrmBrZudu::TfrmBrZudu;
  std::vector<std::string> Errors;
  std::vector<std::string> Localized;
  std::string NewName;
  std::function<bool(std::int32_t&)> Import;

protected:
  bool ExecuteRecord(TZuduDatRec& Rec, bool Edit) override {
    if (!Edit || NewName.empty()) return false;
    Rec.Nazev = NewName;
    return true;
  }
  bool ExecuteImport(std::int32_t& Id) override { return Import && Import(Id); }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }
  void LocalizeAction(const std::string&, const Ref<IGrfObject>& Group) override {
    Ref<IGrfGroup> g = QueryInterface<IGrfGroup>(Group);
    Localized.push_back(std::to_string(g ? g->ObjectCount() : -1));
  }
};

TEST_F(DialogsZudu, TheListEditsNewAndFindsActions) {
  AddAction(1, "E-1");
  AddAction(2, "E-2", false);
  TTestBrowser b(Layer.get());
  b.FocusRow(0);
  for (QPushButton* p : {b.ViewButton(), b.NewButton(), b.EditButton(), b.FindButton()}) EXPECT_TRUE(p->isEnabled());
  b.NewName = "Alej";
  b.EditButton()->click();
  EXPECT_EQ(b.List()->item(0, 2)->text().toStdString(), "Alej");
  // A new action the wizard made is focused, and the other clients are told.
  b.Import = [&](std::int32_t& Id) {
    AddAction(3, "E-3");
    Id = 3;
    return true;
  };
  b.NewButton()->click();
  EXPECT_EQ(b.Rows(), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(b.List()->currentRow(), 2);
  EXPECT_EQ(PostingAsc->Posted, (std::vector<int>{mtUpdateZudu}));
  EXPECT_EQ(Layer->Actions(), (std::vector<std::int32_t>{1, 2, 3}));
  // A cancelled wizard changes nothing.
  b.Import = [](std::int32_t&) { return false; };
  b.NewButton()->click();
  EXPECT_EQ(PostingAsc->Posted.size(), 1u);
  b.FocusRow(1);
  b.FindButton()->click();
  EXPECT_EQ(b.Errors, (std::vector<std::string>{"K akci E-2 nenalezeny žádné objekty"}));
  EXPECT_TRUE(b.Localized.empty());
  b.FocusRow(0);
  b.FindButton()->click();
  EXPECT_EQ(b.Localized, (std::vector<std::string>{"1"}));
  // Without the rights only finding remains.
  SysAdmin->RightsMgr->AllowAll = false;
  TTestBrowser guest(Layer.get());
  guest.FocusRow(0);
  for (QPushButton* p : {guest.ViewButton(), guest.NewButton(), guest.EditButton()}) EXPECT_FALSE(p->isEnabled());
  EXPECT_TRUE(guest.FindButton()->isEnabled());
}

TEST_F(DialogsZudu, TheListDeletesTheElementsOfNoActionOnlyWhenConfirmed) {
  AddAction(1, "E-1");
  // An element left by an import whose record never came.
  Ref<IPileLine> l = QueryInterface<IPileLine>(CreatePileElement(pkLine));
  l->SetDescription({{700100, 1000000}, {700110, 1000020}});
  l->SetIdt(TGrfIdt::Make(pkLine, 10, 0, 9));
  l->SetLevel(10);
  ASSERT_TRUE(Layer->File()->Write(l));
  ASSERT_TRUE(Layer->File()->Flush());
  auto numbers = [&] {
    std::vector<std::int32_t> n;
    Layer->File()->Close();
    Layer->File()->Read(pmNone, "", 0, ZuduExtremeRect(), nullptr,
                        [&](const Ref<IPileElement>& E) { n.push_back(E->Number()); }, nullptr);
    std::sort(n.begin(), n.end());
    return n;
  };
  ASSERT_EQ(numbers(), (std::vector<std::int32_t>{1, 9}));
  TfrmBrZudu b(Layer.get());
  std::vector<std::string> asked;
  bool answer = false;
  b.SetAskOrphans([&](const std::string& Q) {
    asked.push_back(Q);
    return answer;
  });
  b.FocusRow(0);
  b.OrphansButton()->click();
  EXPECT_EQ(asked, (std::vector<std::string>{"Smazání elementů je nevratné.<BR>Chcete skutečně pokračovat?"}));
  EXPECT_EQ(numbers(), (std::vector<std::int32_t>{1, 9}));
  answer = true;
  b.OrphansButton()->click();
  EXPECT_EQ(numbers(), (std::vector<std::int32_t>{1}));
  EXPECT_TRUE(b.RecalcButton()->isEnabled());
  b.RecalcButton()->click();
  EXPECT_EQ(b.Rows(), (std::vector<std::int32_t>{1}));
  // Without the rights neither is offered.
  SysAdmin->RightsMgr->AllowAll = false;
  TfrmBrZudu guest(Layer.get());
  guest.FocusRow(0);
  EXPECT_FALSE(guest.OrphansButton()->isEnabled());
  EXPECT_FALSE(guest.RecalcButton()->isEnabled());
}

}  // namespace
}  // namespace korvi
