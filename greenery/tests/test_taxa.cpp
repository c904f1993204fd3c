// The taxa catalogue on the engine: numbering (next, first free, from the synchronisation server),
// names looked up without letter case, additions, edits and deletions each one archive step with
// the history filled; the record dialog's checks; the browser's rights, its read-only and
// editing runs, the choice of a taxon and the display name the masks show.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "greenery/Korvi_Actions.h"
#include "greenery/Korvi_TaxonBrw.h"
#include "greenery/Korvi_TaxonCatalogue.h"
#include "greenery/Korvi_TaxonDlg.h"
#include "layers/grf/I_GrfLayerState.h"
#include "rtl/CodePage.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

// An application-server client that also numbers synchronised tables.
class TSyncAsc : public tablestest::TTestAsc, public virtual IAscSyncNumbers {
public:
  bool SyncTableExists(const std::string&, const std::string& Table, bool& Exists, std::string& ErrorText) override {
    Exists = Shared;
    ErrorText = Failure;
    Asked.push_back("exists " + Table);
    return Failure.empty();
  }
  bool SyncTableAccess(const std::string&, const std::string& Table, bool Control, std::string& ErrorText) override {
    Asked.push_back(std::string(Control ? "control " : "access ") + Table);
    ErrorText = Denied;
    return Denied.empty();
  }
  bool SyncUniqueNumber(const std::string&, const std::string& Key, std::int32_t Min, int Count, std::int32_t& Number,
                        std::string&) override {
    Asked.push_back("number " + Key + " from " + std::to_string(Min) + " x" + std::to_string(Count));
    Number = Min + 1000;
    return true;
  }
  TSyncKeyMode SyncKeyMode() override { return smOnline; }
  bool Shared = false;
  std::string Failure, Denied;
  std::vector<std::string> Asked;
};

TTaxonRec Taxon(std::int32_t Cislo, const std::string& Latin, const std::string& Czech) {
  TTaxonRec r;
  r.Cislo = Cislo;
  r.NzvLatinsky = Latin;
  r.NzvCesky = Czech;
  return r;
}

class Taxa : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SyncAsc = MakeRef<TSyncAsc>();
    Registry->SetASC(SyncAsc);
    Cfg = MakeRef<TMemCfgStorage>();
    Registry->SetCfg(MakeRef<TCfgMgr>(Cfg));
    TJivError error;
    Db = TTaxonFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize, ooCanCreate, ooCanRestructure}, error);
    ASSERT_TRUE(Db) << JivErrorText(error);
  }
  void TearDown() override {
    if (Db) Db->Close();
    Db = nullptr;
    TablesFixture::TearDown();
  }
  void Fill(std::initializer_list<TTaxonRec> Recs) {
    for (const TTaxonRec& r : Recs) ASSERT_TRUE(Db->AddRec(r, false)) << r.Cislo;
    Archive->Steps.clear();
    Archive->Entries.clear();
  }
  Ref<TSyncAsc> SyncAsc;
  Ref<TMemCfgStorage> Cfg;
  Ref<ITaxonFile> Db;
  TSilentModeScope Silent{true};
};

TEST_F(Taxa, TheTableHasItsIdentityAndItsNumbersCountFromOne) {
  const TjivTableInfo info = Db->FetchTableInfo();
  EXPECT_EQ(info.RecordSize, 40);
  EXPECT_EQ(info.Version, TVersion(0x0100));
  EXPECT_EQ(info.Owner, SyncAsc->Owner);
  EXPECT_EQ(Db->FetchTableName(), "TAXON");
  std::int32_t n = -1;
  std::string message;
  EXPECT_EQ(Db->LastNewNum(), 1);
  EXPECT_TRUE(Db->UniqueNum(n, message));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(Db->FirstFreeNum(0), 1);

  Fill({Taxon(1, "Tilia cordata", "lípa srdčitá"), Taxon(2, "Quercus robur", "dub letní"),
        Taxon(4, "Acer platanoides", "javor mléč")});
  const struct {
    std::int32_t Start, Free;
  } free[] = {{1, 3}, {5, 5}, {0, 3}, {3, 3}, {4, 5}, {9, 5}};
  for (const auto& c : free) EXPECT_EQ(Db->FirstFreeNum(c.Start), c.Free) << c.Start;
  EXPECT_EQ(Db->LastNewNum(), 5);
}

// A number typed or drawn at random may be the largest there is; the next one is not made by
// running past it (which would give a negative number).
TEST_F(Taxa, NoNewNumberPastTheLargest) {
  Fill({Taxon(1, "Tilia cordata", "lípa srdčitá"), Taxon(2147483647, "Quercus robur", "dub letní")});
  EXPECT_EQ(Db->LastNewNum(), 0);
  std::int32_t n = -1;
  std::string message;
  EXPECT_FALSE(Db->UniqueNum(n, message));
  EXPECT_EQ(n, -1);
  EXPECT_EQ(message,
            "Za nejvyšším číslem taxonu už žádné číslo není.<br>Vyhledejte první volné číslo nebo zadejte číslo ručně.");
  // The server is not asked for a number above it either.
  SyncAsc->Shared = true;
  SyncAsc->Asked.clear();
  EXPECT_FALSE(Db->UniqueNum(n, message));
  EXPECT_TRUE(SyncAsc->Asked.empty());
  SyncAsc->Shared = false;
  // The first free number is still found below it.
  EXPECT_EQ(Db->FirstFreeNum(0), 2);
  EXPECT_EQ(Db->FirstFreeNum(2147483646), 2147483646);
  EXPECT_EQ(Db->FirstFreeNum(2147483647), 0);
}

TEST_F(Taxa, NamesAreFoundWithoutLetterCase) {
  Fill({Taxon(1, "Tilia cordata", "lípa srdčitá"), Taxon(7, "Quercus robur", "dub letní")});
  const struct {
    std::string Name;
    bool Czech;
    std::int32_t Cislo;
  } cases[] = {{"Quercus robur", false, 7}, {"QUERCUS ROBUR", false, 7}, {"dub letní", true, 7},
               {"LÍPA SRDČITÁ", true, 1},   {"dub letní", false, 0},     {"Quercus", false, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(Db->VratCisloDleNazvu(c.Name, c.Czech), c.Cislo) << c.Name;
    EXPECT_EQ(Db->ExistNazev(c.Name, c.Czech), c.Cislo != 0) << c.Name;
  }
}

TEST_F(Taxa, EveryChangeIsOneArchiveStepWithItsHistory) {
  SyncAsc->Time = 46001.25;
  SysAdmin->User = 2;
  ASSERT_TRUE(Db->AddRec(Taxon(3, "Fagus sylvatica", "buk lesní"), true));
  TTaxonRec read;
  ASSERT_TRUE(Db->ReadRec(3, read, true));
  EXPECT_EQ(read.History.CreationUser, 2u);
  EXPECT_EQ(read.History.CreationTime, 46001.25);

  SyncAsc->Time = 46002.5;
  SysAdmin->User = 1;
  read.Comment = "u školy";
  read.NzvCesky = "buk";
  ASSERT_TRUE(Db->WriteRec("Cislo", read));
  TTaxonRec again;
  ASSERT_TRUE(Db->ReadRec(3, again, true));
  EXPECT_EQ(again.Comment, "u školy");
  EXPECT_EQ(again.NzvCesky, "buk");
  EXPECT_EQ(again.History.CreationUser, 2u);  // the creation stays
  EXPECT_EQ(again.History.UpdateUser, 1u);
  EXPECT_EQ(again.History.UpdateTime, 46002.5);

  // A write of a number the catalogue does not hold adds it.
  ASSERT_TRUE(Db->WriteRec("Cislo", Taxon(9, "Pinus nigra", "borovice černá")));
  ASSERT_TRUE(Db->DeleteRec(again));
  EXPECT_FALSE(Db->ExistNum(3));
  EXPECT_FALSE(Db->DeleteRec(again));

  EXPECT_EQ(Archive->Steps, (std::vector<std::string>{"přidání do databáze taxonů", "editace v databázi taxonů",
                                                      "přidání do databáze taxonů", "vymazání z databáze taxonů"}));
  ASSERT_EQ(Archive->Entries.size(), 4u);
  EXPECT_EQ(Archive->Ended, 4);
  EXPECT_TRUE(Archive->Entries[0].HasNew && !Archive->Entries[0].HasOld);
  EXPECT_TRUE(Archive->Entries[1].HasNew && Archive->Entries[1].HasOld);
  EXPECT_NE(Archive->Entries[1].NewXml.find("buk"), std::string::npos);
  // The archive's XML is stored as an ANSI text whose bytes are UTF-8.
  EXPECT_NE(Utf8ToCp1250(Archive->Entries[1].OldXml).find("buk lesní"), std::string::npos);
  EXPECT_TRUE(!Archive->Entries[3].HasNew && Archive->Entries[3].HasOld);
}

TEST_F(Taxa, NewNumbersOfASharedCatalogueComeFromTheServer) {
  Fill({Taxon(1, "Tilia cordata", "lípa srdčitá"), Taxon(2, "Quercus robur", "dub letní")});
  std::int32_t n = 0;
  std::string message;
  // Not shared: the next number of the table.
  EXPECT_TRUE(Db->UniqueNum(n, message));
  EXPECT_EQ(n, 3);
  SyncAsc->Shared = true;
  SyncAsc->Asked.clear();
  EXPECT_TRUE(Db->UniqueNum(n, message));
  EXPECT_EQ(n, 1003);
  EXPECT_EQ(SyncAsc->Asked,
            (std::vector<std::string>{"exists TAXON", "access TAXON", "number TAXON\\Cis from 3 x1"}));
  SyncAsc->Denied = "Tabulku právě zapisuje jiná databáze";
  EXPECT_FALSE(Db->UniqueNum(n, message));
  EXPECT_EQ(message, "Tabulku právě zapisuje jiná databáze");
  SyncAsc->Denied.clear();
  SyncAsc->Failure = "Server nedostupný";
  EXPECT_FALSE(Db->UniqueNum(n, message));
  EXPECT_EQ(message, "Server nedostupný");
  // With the synchronisation module off the server is not asked.
  SyncAsc->DisabledModules[22] = true;
  SyncAsc->Asked.clear();
  EXPECT_TRUE(Db->UniqueNum(n, message));
  EXPECT_EQ(n, 3);
  EXPECT_TRUE(SyncAsc->Asked.empty());
}

// The record dialog with its warnings collected and the test's catalogue.
class TTestTaxonDlg : public TTaxonDlg {
public:
  using TTaxonDlg::TTaxonDlg;
  Ref<ITaxonFile> Catalogue;
  std::vector<std::string> Warnings;

protected:
  Ref<ITaxonFile> Db() override { return Catalogue; }
  void Warning(const std::string& Text) override { Warnings.push_back(Text); }
};

TEST_F(Taxa, TheRecordDialogRefusesMissingAndTakenValues) {
  Fill({Taxon(1, "Tilia cordata", "lípa srdčitá"), Taxon(2, "Quercus robur", "dub letní")});
  struct TCase {
    TMaskActionType Action;
    TTaxonRec Start;
    std::string Number, Latin, Czech;
    std::string Warning;  // empty: accepted
    std::string Focus;
  };
  const TTaxonRec oak = Taxon(2, "Quercus robur", "dub letní");
  const TCase cases[] = {
      {matCreate, {}, "0", "Fagus sylvatica", "buk lesní", "Není zadáno identifikační číslo taxonu !", "edCislo"},
      {matCreate, {}, "3", "", "buk lesní", "Latinský název musí být zadán", "edNzvLatinsky"},
      {matCreate, {}, "3", "Fagus sylvatica", "", "Český název musí být zadán", "edNzvCesky"},
      {matCreate, {}, "2", "Fagus sylvatica", "buk lesní", "Taxon se zadaným identifikačním číslem již existuje !",
       "edCislo"},
      {matCreate, {}, "3", "TILIA CORDATA", "buk lesní", "Taxon se zadaným latinským názvem již existuje !",
       "edNzvLatinsky"},
      {matCreate, {}, "3", "Fagus sylvatica", "Dub letní", "Taxon se zadaným českým názvem již existuje !",
       "edNzvCesky"},
      {matCreate, {}, "3", "Fagus sylvatica", "buk lesní", "", ""},
      {matEdit, oak, "2", "Tilia Cordata", "dub letní", "Taxon se zadaným latinským názvem již existuje !",
       "edNzvLatinsky"},
      {matEdit, oak, "2", "Quercus robur", "lípa srdčitá", "Taxon se zadaným českým názvem již existuje !",
       "edNzvCesky"},
      // The taxon's own names in other letter case are its own.
      {matEdit, oak, "2", "Quercus Robur", "Dub letní", "", ""},
      {matEdit, oak, "2", "Quercus petraea", "dub zimní", "", ""},
  };
  for (const TCase& c : cases) {
    TTestTaxonDlg dlg;
    dlg.Catalogue = Db;
    dlg.Setup(c.Start, c.Action);
    dlg.Pages()->setCurrentIndex(2);
    dlg.edCislo()->setText(QString::fromStdString(c.Number));
    dlg.edNzvLatinsky()->setText(QString::fromStdString(c.Latin));
    dlg.edNzvCesky()->setText(QString::fromStdString(c.Czech));
    dlg.memComment()->setPlainText(QString::fromUtf8("poznámka"));
    dlg.OKBtnClick();
    const std::string what = c.Number + " " + c.Latin + " / " + c.Czech;
    if (c.Warning.empty()) {
      EXPECT_TRUE(dlg.Warnings.empty()) << what << ": " << (dlg.Warnings.empty() ? "" : dlg.Warnings[0]);
      EXPECT_EQ(dlg.ModalResult(), mrOk) << what;
      EXPECT_EQ(dlg.Record().NzvLatinsky, c.Latin);
      EXPECT_EQ(dlg.Record().Comment, "poznámka");
      EXPECT_EQ(dlg.Record().History.UpdateUser, SysAdmin->User);
      EXPECT_NE(dlg.Record().History.CreationTime, 0);
    } else {
      EXPECT_EQ(dlg.Warnings, std::vector<std::string>{c.Warning}) << what;
      EXPECT_NE(dlg.ModalResult(), mrOk) << what;
      // The main page comes forward for the refused value.
      EXPECT_EQ(dlg.Pages()->currentIndex(), 0) << what;
    }
  }
}

TEST_F(Taxa, TheRecordDialogShowsWhatItsActionAllows) {
  TTaxonRec rec = Taxon(4, "Acer platanoides", "javor mléč");
  rec.History = {46000.5, 1, 46001.5, 2};
  const struct {
    TMaskActionType Action;
    bool NumberEditable, NumberButtons, NamesEditable, Ok;
    std::string Cancel;
  } cases[] = {{matShow, false, false, false, false, "Zavřít"},
               {matEdit, false, false, true, true, "Návrat"},
               {matCreate, true, true, true, true, "Návrat"}};
  for (const auto& c : cases) {
    TTestTaxonDlg dlg;
    dlg.Catalogue = Db;
    dlg.Setup(rec, c.Action);
    EXPECT_EQ(!dlg.edCislo()->isReadOnly(), c.NumberEditable);
    EXPECT_EQ(!dlg.LastNumBtn()->isHidden(), c.NumberButtons);
    EXPECT_EQ(!dlg.UniqNumBtn()->isHidden(), c.NumberButtons);
    EXPECT_EQ(!dlg.FirstFreeNumBtn()->isHidden(), c.NumberButtons);
    EXPECT_EQ(!dlg.edNzvCesky()->isReadOnly(), c.NamesEditable);
    EXPECT_EQ(!dlg.OKBtn()->isHidden(), c.Ok);
    EXPECT_EQ(dlg.CancelBtn()->text().toStdString(), c.Cancel);
    EXPECT_EQ(dlg.ZalozeniEdi()->text().toStdString(), "Novák");
    EXPECT_EQ(dlg.ZmenaEdi()->text().toStdString(), "Dvořák");
  }
  // A shared catalogue has no first free number.
  SyncAsc->Shared = true;
  TTestTaxonDlg dlg;
  dlg.Catalogue = Db;
  dlg.Setup(rec, matCreate);
  EXPECT_TRUE(dlg.FirstFreeNumBtn()->isHidden());
  EXPECT_FALSE(dlg.LastNumBtn()->isHidden());
  // The number buttons: the next number (from the server here), the first free one, a random one.
  Fill({Taxon(1, "Tilia cordata", "lípa srdčitá"), Taxon(3, "Quercus robur", "dub letní")});
  dlg.LastNumBtnClick();
  EXPECT_EQ(dlg.edCislo()->text().toStdString(), "1004");
  dlg.edCislo()->setText("1");
  dlg.FirstFreeNumBtnClick();
  EXPECT_EQ(dlg.edCislo()->text().toStdString(), "2");
  dlg.UniqNumBtnClick();
  EXPECT_GE(dlg.edCislo()->text().toLongLong(), 1);
  SyncAsc->Denied = "Tabulka je zamčena serverem";
  dlg.LastNumBtnClick();
  EXPECT_EQ(dlg.Warnings, std::vector<std::string>{"Tabulka je zamčena serverem"});
}

// A browser whose record dialog and questions answer what the test says.
class TTestTaxonBrw : public TTaxonBrw {
public:
  using TTaxonBrw::TTaxonBrw;
  std::function<bool(TTaxonRec&, TMaskActionType)> Dialog = [](TTaxonRec&, TMaskActionType) { return false; };
  std::vector<std::string> Messages;
  bool Answer = true;
  std::set<std::string> Rights{"Brw\\Taxon\\View"};

protected:
  bool RecordDialog(TTaxonRec& Rec, TMaskActionType Action) override { return Dialog(Rec, Action); }
  bool Allowed(const std::string& Right) override { return Rights.count(Right) > 0; }
  void Info(const std::string& Text) override { Messages.push_back("I: " + Text); }
  void Warning(const std::string& Text) override { Messages.push_back("W: " + Text); }
  void Error(const std::string& Text) override { Messages.push_back("E: " + Text); }
  bool Question(const std::string& Text) override {
    Messages.push_back("Q: " + Text);
    return Answer;
  }
};

// Runs Body on the browser once it is up, then closes it.
void OnBrowser(std::function<void(TTestTaxonBrw&)> Body) {
  QTimer::singleShot(0, [Body] {
    auto* w = dynamic_cast<TTestTaxonBrw*>(QApplication::activeModalWidget());
    ASSERT_TRUE(w);
    Body(*w);
    if (w->isVisible()) w->SetModalResult(mrCancel);
  });
}

std::vector<int> Listed(TTaxonBrw& B) {
  std::vector<int> n;
  for (int r = 0; r < B.Grid()->model()->rowCount(); ++r)
    n.push_back(B.Grid()->model()->index(r, 0).data().toString().toInt());
  return n;
}

TEST_F(Taxa, TheBrowserNeedsTheRightToView) {
  TTestTaxonBrw brw;
  brw.Rights.clear();
  brw.RunExecute(true);
  std::int32_t n = 5;
  EXPECT_FALSE(brw.RunVyber(n));
  EXPECT_EQ(n, 5);
  EXPECT_EQ(brw.Messages, (std::vector<std::string>{"I: Nemáte právo prohlížet databázi taxonů",
                                                    "I: Nemáte právo prohlížet databázi taxonů"}));
}

TEST_F(Taxa, TheBrowserAddsEditsAndDeletesTaxa) {
  Fill({Taxon(1, "Tilia cordata", "lípa srdčitá"), Taxon(2, "Quercus robur", "dub letní")});
  TTestTaxonBrw brw;
  std::vector<std::pair<TMaskActionType, std::int32_t>> dialogs;
  brw.Dialog = [&](TTaxonRec& Rec, TMaskActionType Action) {
    dialogs.emplace_back(Action, Rec.Cislo);
    if (Action == matCreate) {
      Rec.NzvLatinsky = "Fagus sylvatica";
      Rec.NzvCesky = "buk lesní";
    } else if (Action == matEdit) {
      Rec.NzvCesky = "dub letní (Hrad)";
    }
    return Action != matShow;
  };
  OnBrowser([&](TTestTaxonBrw& b) {
    EXPECT_EQ(b.windowTitle().toStdString(), "Seznam taxonů");
    EXPECT_TRUE(b.Editable());
    EXPECT_EQ(Listed(b), (std::vector<int>{1, 2}));
    EXPECT_TRUE(b.InsertBtn()->isEnabled());
    b.InsertBtnClick();
    EXPECT_EQ(Listed(b), (std::vector<int>{1, 2, 3}));
    b.Grid()->setCurrentIndex(b.Grid()->model()->index(1, 0));
    b.EditBtnClick();
    b.JivBrowserDblClick();  // edits as well while editing is allowed
    b.Grid()->setCurrentIndex(b.Grid()->model()->index(0, 0));
    b.Answer = false;
    b.DeleteBtnClick();  // "no": nothing goes
    b.Answer = true;
    b.DeleteBtnClick();
    EXPECT_EQ(Listed(b), (std::vector<int>{2, 3}));
  });
  brw.RunExecute(true);
  EXPECT_EQ(dialogs, (std::vector<std::pair<TMaskActionType, std::int32_t>>{
                         {matCreate, 3}, {matEdit, 2}, {matEdit, 2}}));
  EXPECT_EQ(brw.Messages, (std::vector<std::string>{"Q: Vymazat záznam taxonu 1?", "Q: Vymazat záznam taxonu 1?"}));
  TTaxonRec rec;
  ASSERT_TRUE(Db->ReadRec(3, rec, false));
  EXPECT_EQ(rec.NzvCesky, "buk lesní");
  ASSERT_TRUE(Db->ReadRec(2, rec, false));
  EXPECT_EQ(rec.NzvCesky, "dub letní (Hrad)");
  EXPECT_FALSE(Db->ExistNum(1));
  EXPECT_EQ(Archive->Steps, (std::vector<std::string>{"přidání do databáze taxonů", "editace v databázi taxonů",
                                                      "editace v databázi taxonů", "vymazání z databáze taxonů"}));
}

TEST_F(Taxa, TheBrowserIsReadOnlyWithoutEditingOrTheServersConsent) {
  Fill({Taxon(1, "Tilia cordata", "lípa srdčitá")});
  struct TCase {
    bool Edit, Shared;
    std::string Denied;
    bool Editable;
    std::vector<std::string> Messages;
  };
  const TCase cases[] = {{false, false, "", false, {}},
                         {true, false, "", true, {}},
                         {true, true, "", true, {}},
                         {true, true, "Tabulku upravuje jiná databáze", false, {"W: Tabulku upravuje jiná databáze"}}};
  for (const TCase& c : cases) {
    SyncAsc->Shared = c.Shared;
    SyncAsc->Denied = c.Denied;
    TTestTaxonBrw brw;
    int shown = 0;
    brw.Dialog = [&](TTaxonRec&, TMaskActionType Action) {
      EXPECT_EQ(Action, c.Editable ? matEdit : matShow);
      ++shown;
      return false;
    };
    OnBrowser([&](TTestTaxonBrw& b) {
      EXPECT_EQ(b.Editable(), c.Editable);
      EXPECT_EQ(b.InsertBtn()->isEnabled(), c.Editable);
      b.Grid()->setCurrentIndex(b.Grid()->model()->index(0, 0));
      EXPECT_TRUE(b.ShowBtn()->isEnabled());
      EXPECT_EQ(b.EditBtn()->isEnabled(), c.Editable);
      b.JivBrowserDblClick();
    });
    brw.RunExecute(c.Edit);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(brw.Messages, c.Messages);
  }
}

TEST_F(Taxa, AChoiceStartsAtTheTaxonGivenAndReturnsTheOneChosen) {
  Fill({Taxon(1, "Tilia cordata", "lípa srdčitá"), Taxon(5, "Quercus robur", "dub letní"),
        Taxon(9, "Acer platanoides", "javor mléč")});
  TTestTaxonBrw brw;
  OnBrowser([&](TTestTaxonBrw& b) {
    EXPECT_EQ(b.windowTitle().toStdString(), "Volba taxonu");
    // No record commands in the choice.
    EXPECT_FALSE(b.InsertBtn()->isVisible());
    EXPECT_FALSE(b.ShowBtn()->isVisible());
    QApplication::processEvents();
    const QModelIndex current = b.Grid()->currentIndex();
    EXPECT_EQ(current.row(), 1);
    b.Grid()->setCurrentIndex(b.Grid()->model()->index(2, 0));
    b.JivBrowserDblClick();  // confirms in the choice
  });
  std::int32_t n = 5;
  EXPECT_TRUE(brw.RunVyber(n));
  EXPECT_EQ(n, 9);
}

// A new register has no catalogue table until it is needed: the choice a mask opens makes it,
// as the list does, rather than failing until the list has been opened once.
TEST_F(Taxa, AChoiceMakesTheMissingCatalogueTable) {
  Db->Close();
  Db = nullptr;
  ASSERT_TRUE(Mgr->TableDelete("eng", TTaxonFile::DatabaseName(), "TAXON"));
  ASSERT_FALSE(Mgr->TableExists("eng", TTaxonFile::DatabaseName(), "TAXON"));
  TTestTaxonBrw brw;
  bool shown = false;
  OnBrowser([&](TTestTaxonBrw& b) {
    shown = true;
    EXPECT_EQ(b.Grid()->model()->rowCount(), 0);
  });
  std::int32_t n = 0;
  EXPECT_FALSE(brw.RunVyber(n));  // cancelled: nothing chosen
  EXPECT_TRUE(shown);
  EXPECT_TRUE(brw.Messages.empty()) << brw.Messages.front();
  EXPECT_TRUE(Mgr->TableExists("eng", TTaxonFile::DatabaseName(), "TAXON"));
}

TEST_F(Taxa, TheMasksNameTaxaThroughTheCatalogue) {
  Fill({Taxon(7, "Tilia cordata", "lípa srdčitá")});
  const struct {
    std::int32_t Cislo;
    std::string Text;
  } cases[] = {{7, "lípa srdčitá - Tilia cordata"}, {0, "nezadáno"}, {8, ""}};
  for (const auto& c : cases) {
    std::string text = "x";
    TTaxonBrw::VratNazevCS_Lat(c.Cislo, text);
    EXPECT_EQ(text, c.Text) << c.Cislo;
    EXPECT_EQ(KorviTaxa().VratNazevCS_Lat(c.Cislo), c.Text) << c.Cislo;
  }
  TTaxonRec found;
  EXPECT_TRUE(TTaxonBrw::Find(7, found, true));
  EXPECT_EQ(found.NzvLatinsky, "Tilia cordata");
}

class TRightsList : public virtual IRightsReg, public virtual TInterfacedObject {
public:
  std::vector<std::string> Rights;
  void RegisterRight(const std::string& Key, const std::string& Caption, TSystemGroup Group) override {
    Rights.push_back(Key + "=" + Caption + (Group == sgUsers ? " (uživatelé)" : " (?)"));
  }
};

TEST_F(Taxa, TheCatalogueCommandFollowsTheUsersRights) {
  TKorviActions actions;
  auto list = MakeRef<TRightsList>();
  actions.RegisterRights(Ref<IRightsReg>(list));
  // The catalogue's two rights lead the module's twelve.
  ASSERT_EQ(list->Rights.size(), 12u);
  EXPECT_EQ(std::vector<std::string>(list->Rights.begin(), list->Rights.begin() + 2),
            (std::vector<std::string>{"Brw\\Taxon\\View=Seznamy\\Taxony\\Prohlížení (uživatelé)",
                                      "Brw\\Taxon\\Edit=Seznamy\\Taxony\\Editace (uživatelé)"}));
  EXPECT_EQ(actions.A_BrwTaxon()->text().toStdString(), "Taxony ...");
  struct TCase {
    std::set<std::string> Granted;
    bool Visible;
    std::vector<std::string> Opened;  // the browser's runs: "edit" or "view"
  };
  const TCase cases[] = {{{}, false, {}},
                         {{"Brw\\Taxon\\View"}, true, {"view"}},
                         {{"Brw\\Taxon\\View", "Brw\\Taxon\\Edit"}, true, {"edit"}},
                         {{"Brw\\Taxon\\Edit"}, false, {}}};
  for (const TCase& c : cases) {
    SysAdmin->RightsMgr->AllowAll = false;
    SysAdmin->RightsMgr->Granted.clear();
    for (const std::string& r : c.Granted) SysAdmin->RightsMgr->Granted[r] = true;
    actions.RefreshRights(SysAdmin->RightsMgr);
    actions.UpdateActions();
    EXPECT_EQ(actions.A_BrwTaxon()->isVisible(), c.Visible);
    EXPECT_EQ(actions.A_BrwTaxon()->isEnabled(), c.Visible);
    std::vector<std::string> opened;
    actions.BrwTaxon = [&](bool Edit) { opened.push_back(Edit ? "edit" : "view"); };
    actions.A_BrwTaxonExecute();
    EXPECT_EQ(opened, c.Opened);
  }
}

}  // namespace
}  // namespace korvi
