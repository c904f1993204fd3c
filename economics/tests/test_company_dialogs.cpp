// The company editor's rules and checks, the delete question, and the company browser on the
// engine driven offscreen: add, edit with a new number, delete, copy and paste, each in one
// archive step, under the code book's rights.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include "ui/I_MapCfg.h"
#include "ui/I_MapInterface.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "economics/F_Company.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "economics/F_CompanyBrw.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

TCompanyRec Firm(std::uint32_t Id, const std::string& Name) {
  TCompanyRec r;
  r.CodeBookName = "DOD";
  r.CodeBookCaption = "Dodavatelé";
  r.Id = Id;
  r.Name = Name;
  r.Active = true;
  return r;
}

class CompanyDialogs : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    Registry->SetCfg(MakeRef<TCfgMgr>(MakeRef<TMemCfgStorage>()));
    TJivError error;
    File = TCompanyFile::Open("DATA", CompanyTableName, "", error);
    ASSERT_TRUE(File) << JivErrorText(error);
    Book.Name = "DOD";
    Book.Caption = "Dodavatelé";
  }
  void TearDown() override {
    if (File) File->Close();
    File = nullptr;
    TablesFixture::TearDown();
  }
  void Write(TCompanyRec R) { ASSERT_TRUE(File->RecordWrite(R)); }
  Ref<ICompanyFile> File;
  TAppCompanyRec Book;
  TSilentModeScope Silent{true};
};

TEST(CompanyRules, TypeDecidesWhatIsEnabledAndRequired) {
  TRequiredFieldsRec none, both;
  both.PersonName = both.IC = true;
  struct {
    TCompanyType Type;
    const TRequiredFieldsRec& Required;
    bool PersonEnabled, PersonRequired, ICEnabled, ICRequired, DICEnabled, BirthEnabled;
  } cases[] = {
      {TCompanyType::ctNone, none, true, false, true, false, true, true},
      {TCompanyType::ctNone, both, true, true, true, true, true, true},
      {TCompanyType::ctFO, none, true, true, false, false, false, true},
      {TCompanyType::ctOSVC, none, true, true, true, false, true, true},
      {TCompanyType::ctOSVC, both, true, true, true, true, true, true},
      {TCompanyType::ctPO, none, false, false, true, true, true, false},
  };
  for (const auto& c : cases) {
    const TCompanyTypeRule r = CompanyTypeRule(c.Type, c.Required);
    const int t = static_cast<int>(c.Type);
    EXPECT_EQ(r.PersonEnabled, c.PersonEnabled) << t;
    EXPECT_EQ(r.PersonRequired, c.PersonRequired) << t;
    EXPECT_EQ(r.ICEnabled, c.ICEnabled) << t;
    EXPECT_EQ(r.ICRequired, c.ICRequired) << t;
    EXPECT_EQ(r.DICEnabled, c.DICEnabled) << t;
    EXPECT_EQ(r.BirthEnabled, c.BirthEnabled) << t;
  }
  EXPECT_EQ(CompanyNameFromPerson({"", "Jan", "Novák", ""}), "Novák Jan");
  EXPECT_EQ(CompanyNameFromPerson({"", "Jan", "", ""}), "Jan");
  EXPECT_EQ(CompanyDefaultDIC(TCompanyType::ctOSVC, "7501011234", "12345678"), "CZ7501011234");
  EXPECT_EQ(CompanyDefaultDIC(TCompanyType::ctOSVC, "", "12345678"), "CZ12345678");
  EXPECT_EQ(CompanyDefaultDIC(TCompanyType::ctPO, "7501011234", "12345678"), "CZ12345678");
  EXPECT_EQ(CompanyDefaultDIC(TCompanyType::ctFO, "7501011234", "12345678"), "");
  struct {
    const char* Typed;
    bool Ok;
    const char* Stored;
  } codes[] = {{"60200", true, "602 00"}, {"602 00", true, "602 00"}, {"      ", true, ""}, {"", true, ""},
               {"6020", false, ""},      {"6020a", false, ""},       {"602001", false, ""}};
  for (const auto& c : codes) {
    std::string stored = "x";
    EXPECT_EQ(CompanyPostcode(c.Typed, stored), c.Ok) << c.Typed;
    if (c.Ok) {
      EXPECT_EQ(stored, c.Stored) << c.Typed;
    }
  }
}

TEST_F(CompanyDialogs, ConfirmationChecksStopAtTheFirstFailure) {
  TCompanyRec other = Firm(5, "Lípa");
  other.IC = "00001234";
  other.RC = "7501011234";
  other.PersonName = {"", "Jan", "Novák", ""};
  other.PublicID = 9;
  Write(other);
  TAppCompanyRec strict = Book;
  strict.RequiredFields.Street = strict.RequiredFields.Village = strict.RequiredFields.PSC = true;
  struct TCase {
    const char* Case;
    TMaskActionType Action;
    const TAppCompanyRec* Settings;
    std::function<void(TCompanyRec&, TCompanyCheckInput&)> Set;
    std::string Text;  // empty: passes
    const char* Field;
  };
  const TCase cases[] = {
      {"plain new company", matCreate, &Book, [](TCompanyRec&, TCompanyCheckInput&) {}, "", ""},
      {"empty name", matCreate, &Book, [](TCompanyRec& r, TCompanyCheckInput&) { r.Name = " "; },
       "Název firmy musí být vyplněn.", "edtName"},
      {"natural person without a name", matCreate, &Book,
       [](TCompanyRec& r, TCompanyCheckInput&) { r.Type = TCompanyType::ctFO; }, "Jméno musí být vyplněno.",
       "cbePersonName"},
      {"natural person without a surname", matCreate, &Book,
       [](TCompanyRec& r, TCompanyCheckInput& in) {
         r.Type = TCompanyType::ctFO;
         in.PersonText = "Ing.";
         in.PersonEdited = true;
       },
       "Příjmení musí být vyplněno.", "cbePersonName"},
      {"legal person without IČ", matCreate, &Book,
       [](TCompanyRec& r, TCompanyCheckInput&) { r.Type = TCompanyType::ctPO; },
       "Identifikační číslo musí být vyplněno.", "edtIC"},
      {"street required", matCreate, &strict, [](TCompanyRec&, TCompanyCheckInput&) {},
       "Název ulice musí být vyplněn.", "edtStreet"},
      {"house number required", matCreate, &strict, [](TCompanyRec& r, TCompanyCheckInput&) { r.Street = "Dlouhá"; },
       "Číslo popisné nebo orientační musí být vyplněno.", "edtDescriptiveNumber"},
      {"postcode required", matCreate, &strict,
       [](TCompanyRec& r, TCompanyCheckInput&) {
         r.Street = "Dlouhá";
         r.OrientationNumber = "3";
         r.Village = "Brno";
       },
       "PSČ musí být vyplněno", "edtPSC"},
      {"name of another company", matCreate, &Book, [](TCompanyRec& r, TCompanyCheckInput&) { r.Name = "LÍPA"; },
       "Firma se zadaným názvem již existuje.<BR>Zadejte prosím jiný název firmy.<BR><BR>IČ nalezené firmy: "
       "<I>00001234</I>",
       "edtName"},
      {"editing without renaming skips the name test", matEdit, &Book,
       [](TCompanyRec& r, TCompanyCheckInput& in) {
         r.Name = "Lípa";
         in.Original.Name = "Lípa";
       },
       "", ""},
      {"a person of another company", matCreate, &Book,
       [](TCompanyRec& r, TCompanyCheckInput&) { r.PersonName = {"", "Jan", "Novák", ""}; },
       "Fyzická osoba se zadaným jménem již existuje.<BR>Zadejte prosím jiné jméno.<BR><BR>Název nalezené firmy: "
       "<I>Lípa</I>",
       "cbePersonName"},
      {"public id of another company", matCreate, &Book, [](TCompanyRec& r, TCompanyCheckInput&) { r.PublicID = 9; },
       "Firma se zadaným veřejným ID již existuje.<BR>Zadejte prosím jiné veřejné ID firmy.<BR><BR>Název nalezené "
       "firmy: <I>Lípa</I>",
       "edtPublicID"},
      {"IČ typed short and with blanks", matCreate, &Book, [](TCompanyRec& r, TCompanyCheckInput&) { r.IC = "12 34"; },
       "Firma se zadaným identifikačním číslem již existuje.<BR>Zadejte prosím jiné IČ firmy.<BR><BR>Název nalezené "
       "firmy: <I>Lípa</I>",
       "edtIC"},
      {"birth number of another company", matCreate, &Book,
       [](TCompanyRec& r, TCompanyCheckInput&) { r.RC = "7501011234"; },
       "Fyzická osoba se zadaným rodným číslem již existuje.<BR>Zadejte prosím jiné rodné číslo.<BR><BR>Název "
       "nalezené firmy: <I>Lípa</I>",
       "edtRC"},
      {"four-digit postcode", matCreate, &Book, [](TCompanyRec&, TCompanyCheckInput& in) { in.PSCText = "6020"; },
       "Nekorektní PSČ. <BR>Zadejte prosím PSČ znovu.", "edtPSC"},
      {"account without bank code", matCreate, &Book,
       [](TCompanyRec& r, TCompanyCheckInput&) { r.Bank.AccountNumber = "123456"; },
       "Nekorektní číslo účtu.<BR>Zadejte prosím číslo účtu znovu.", "edtBankCode"},
      {"one-digit account", matCreate, &Book,
       [](TCompanyRec& r, TCompanyCheckInput&) {
         r.Bank.AccountNumber = "1";
         r.Bank.Code = "0800";
       },
       "Číslo účtu musí obsahovat nejméně 2 číslice.<BR>Zadejte prosím číslo účtu znovu.", "edtBankAccountNumber"},
      {"three-digit bank code", matCreate, &Book,
       [](TCompanyRec& r, TCompanyCheckInput&) {
         r.Bank.AccountNumber = "12";
         r.Bank.Code = "080";
       },
       "Kód banky musí obsahovat 4 číslice.<BR>Zadejte prosím kód znovu.", "edtBankCode"},
  };
  for (const TCase& c : cases) {
    TCompanyRec r = Firm(0, "Javor");
    TCompanyCheckInput in;
    in.Action = c.Action;
    in.Book = *c.Settings;
    in.PSCText = "";
    c.Set(r, in);
    if (in.Action == matEdit) in.Original.CodeBookName = "DOD";
    TCompanyCheckFailure failure;
    const bool ok = CheckCompany(in, r, File.get(), [] { return true; }, failure);
    EXPECT_EQ(ok, c.Text.empty()) << c.Case;
    EXPECT_EQ(failure.Text, c.Text) << c.Case;
    EXPECT_EQ(failure.Field, c.Field) << c.Case;
    if (std::string(c.Case) == "account without bank code") {
      EXPECT_EQ(failure.Page, cpBank);
    }
  }
  // An IČ padded to eight digits is what is stored; a free one passes.
  TCompanyRec r = Firm(0, "Javor");
  r.IC = "56 78";
  TCompanyCheckInput in;
  TCompanyCheckFailure failure;
  ASSERT_TRUE(CheckCompany(in, r, File.get(), [] { return true; }, failure)) << failure.Text;
  EXPECT_EQ(r.IC, "00005678");
  // An empty id with the id field shown: the answer decides.
  TCompanyCheckInput idShown;
  idShown.IdVisible = true;
  TCompanyRec noId = Firm(0, "Javor");
  EXPECT_TRUE(CheckCompany(idShown, noId, File.get(), [] { return true; }, failure));
  EXPECT_FALSE(CheckCompany(idShown, noId, File.get(), [] { return false; }, failure));
  // Without a table the duplicate tests are skipped.
  TCompanyRec same = Firm(0, "Lípa");
  EXPECT_TRUE(CheckCompany(TCompanyCheckInput{}, same, nullptr, [] { return true; }, failure));
}

TEST_F(CompanyDialogs, EditorStoresOnlyWhatTheTypeAllows) {
  TfrmCompany dlg(nullptr, matCreate, Book, File.get());
  TCompanyRec r = Firm(0, "");
  r.RC = "7501011234";
  r.Birthday = 27395;
  r.PersonName = {"", "Jan", "Novák", ""};
  r.IC = "12345678";
  dlg.SetRecord(r);
  EXPECT_TRUE(dlg.findChild<QCheckBox*>("chbActive")->isChecked());
  EXPECT_EQ(dlg.Field("cbeCountry")->text().toStdString(), "Česká republika");
  EXPECT_EQ(dlg.Field("edtRC")->text().toStdString(), "750101\\1234");
  dlg.Field("edtName")->setText(QString::fromUtf8("Lípa s.r.o."));
  dlg.Field("edtPSC")->setText("60200");
  auto* type = dlg.findChild<QComboBox*>("cmbType");
  type->setCurrentIndex(static_cast<int>(TCompanyType::ctPO));
  EXPECT_FALSE(dlg.Field("cbePersonName")->isEnabled());
  EXPECT_FALSE(dlg.Field("edtRC")->isEnabled());
  TCompanyRec out;
  ASSERT_TRUE(dlg.Accept(out));
  EXPECT_EQ(out.Name, "Lípa s.r.o.");
  EXPECT_EQ(out.PersonName.FullName(), "");
  EXPECT_EQ(out.RC, "");
  EXPECT_EQ(out.Birthday, 0);
  EXPECT_EQ(out.IC, "12345678");
  EXPECT_EQ(out.PSC, "602 00");
  EXPECT_EQ(out.History.CreationTime, Asc->Time);
  EXPECT_EQ(out.History.UpdateUser, SysAdmin->User);

  // A natural person: the company name comes from the person's name, IČ and DIČ are not kept.
  TfrmCompany person(nullptr, matCreate, Book, File.get());
  person.SetRecord(Firm(0, ""));
  person.findChild<QComboBox*>("cmbType")->setCurrentIndex(static_cast<int>(TCompanyType::ctFO));
  QLineEdit* name = person.Field("cbePersonName");
  name->setFocus();
  QTest::keyClicks(name, "Jan Novak");
  person.PersonLeft();
  EXPECT_EQ(person.Field("edtName")->text().toStdString(), "Novak Jan");
  person.Field("edtDIC")->setText("CZ1");
  ASSERT_TRUE(person.Accept(out));
  EXPECT_EQ(out.PersonName.Last, "Novak");
  EXPECT_EQ(out.DIC, "");
  EXPECT_EQ(out.PSC, "");  // an empty postcode stays empty
}

TEST_F(CompanyDialogs, TelephoneFieldsTakeOnlyNumbersAndTheirSigns) {
  TfrmCompany dlg(nullptr, matCreate, Book, File.get());
  struct {
    const char* Typed;
    bool Taken;
  } cases[] = {{"+420 123 456", true}, {"(05) 12-34", false}, {"0512-34 (1)", true},
               {"12a", false},         {"+", true},            {"1+2", false}};
  for (const char* n : {"edtPhone_1", "edtPhone_2", "edtFax"})
    for (const auto& c : cases) {
      QString text = QString::fromUtf8(c.Typed);
      int pos = 0;
      EXPECT_EQ(dlg.Field(n)->validator()->validate(text, pos) == QValidator::Acceptable, c.Taken) << n << c.Typed;
    }
}

TEST(CompanyRepair, AnswersRepairAndTheCompanyTakingOver) {
  qttest::EnsureApp();
  TCompanyRec gone;
  gone.CodeBookName = "DOD";
  gone.Id = 5;
  gone.Name = "Lípa";
  TCompanyRec heir = gone;
  heir.Id = 8;
  heir.Name = "Javor";
  {
    TfrmRepairCompany dlg(nullptr, gone, nullptr);
    bool repair = false;
    std::uint32_t id = 0;
    ASSERT_TRUE(dlg.Answer(repair, id));
    EXPECT_TRUE(repair);
    EXPECT_EQ(id, 5u);  // none chosen: the company itself
  }
  TfrmRepairCompany dlg(nullptr, gone, [&](TCompanyRec& Chosen) {
    Chosen = heir;
    return true;
  });
  dlg.PickClick();
  EXPECT_EQ(dlg.CompanyField()->text().toStdString(), "Javor");
  dlg.RepairBox()->setChecked(false);
  EXPECT_FALSE(dlg.CompanyField()->isEnabled());
  bool repair = true;
  std::uint32_t id = 0;
  ASSERT_TRUE(dlg.Answer(repair, id));
  EXPECT_FALSE(repair);
  EXPECT_EQ(id, 8u);
}

// A browser whose dialogs answer what the test says.
class TTestCompanyBrw : public TBrwCompanyFile {
public:
  using TBrwCompanyFile::TBrwCompanyFile;
  std::function<bool(TMaskActionType, TCompanyRec&)> Edit;
  bool Delete = true;
  bool Answer = true;
  std::vector<std::string> Questions;

  bool Repair = false;
  std::uint32_t ReplaceBy = 0;  // 0: the deleted company itself
  std::vector<std::string> FileNames{"zmeny"};  // the answers to the file-name question, in turn
  int Overwrite = 1;                             // 1 overwrite, 0 append, -1 cancel
  int NameAsked = 0;

  bool EditCompany(TMaskActionType Action, TCompanyRec& Rec, bool* R) override {
    if (R) *R = Repair;
    return Edit && Edit(Action, Rec);
  }
  bool ConfirmDelete(const TCompanyRec& Rec, bool& R, std::uint32_t& ReplaceId) override {
    R = Repair;
    ReplaceId = ReplaceBy ? ReplaceBy : Rec.Id;
    return Delete;
  }
  std::string CodeChangeDatabase() override { return "DATA"; }
  bool AskText(const std::string& Title, const std::string& Prompt, std::string& Value) override {
    EXPECT_EQ(Title, "Nahrát změny kódů do souboru?");
    EXPECT_EQ(Prompt, "Soubor změn");
    if (NameAsked >= static_cast<int>(FileNames.size())) return false;
    Value = FileNames[static_cast<std::size_t>(NameAsked++)];
    return true;
  }
  bool AskOverwrite(const std::string&, int, bool& O) override {
    if (Overwrite < 0) return false;
    O = Overwrite == 1;
    return true;
  }

protected:
  bool Ask(const std::string& Question) override {
    Questions.push_back(Question);
    return Answer;
  }
};

class CompanyBrowser : public CompanyDialogs {
protected:
  // Runs Body in the browser once it is up, then closes it.
  void Run(TTestCompanyBrw& B, std::function<void(TTestCompanyBrw&)> Body) {
    QTimer::singleShot(0, [&B, Body] {
      Body(B);
      B.SetModalResult(mrCancel);
    });
    B.RunExecute();
  }
  static void GoToRow(TBrwCompanyFile& D, int Row) {
    QTest::keyClick(D.Grid(), Qt::Key_Home);
    for (int i = 0; i < Row; ++i) QTest::keyClick(D.Grid(), Qt::Key_Down);
  }
  TBrwCompanyFile::TSite Site{"DATA", CompanyTableName, ""};
};

TEST_F(CompanyBrowser, AddsEditsWithANewNumberAndDeletesInArchiveSteps) {
  Write(Firm(5, "Buk"));
  TCompanyRec other = Firm(5, "Jiná kniha");
  other.CodeBookName = "ODB";
  Write(other);
  TTestCompanyBrw b(nullptr);
  ASSERT_TRUE(b.Open(Site, Book, true));
  Archive->Steps.clear();
  Archive->Entries.clear();
  Archive->Outside.clear();
  Run(b, [&](TTestCompanyBrw& d) {
    EXPECT_EQ(d.Grid()->model()->rowCount(), 1);  // this code book only
    EXPECT_TRUE(d.AddAction()->isVisible());
    d.Edit = [](TMaskActionType A, TCompanyRec& R) {
      EXPECT_EQ(A, matCreate);
      EXPECT_EQ(R.CodeBookName, "DOD");
      R.Name = "Akát";
      return true;
    };
    d.RecordAddClick();
    EXPECT_EQ(File->RecordCount("DOD"), 2);
    GoToRow(d, 1);  // "Buk", after "Akát" by name
    d.Edit = [](TMaskActionType A, TCompanyRec& R) {
      EXPECT_EQ(A, matEdit);
      EXPECT_EQ(R.Name, "Buk");
      R.Id = 77;
      R.Name = "Buk nový";
      return true;
    };
    d.RecordEditClick();
    EXPECT_FALSE(File->IdExists("DOD", 5));
    EXPECT_EQ(File->GetName("DOD", 77, ""), "Buk nový");
    EXPECT_EQ(File->GetName("ODB", 5, ""), "Jiná kniha");  // the other book's 5 stays
    GoToRow(d, 0);
    d.RecordDeleteClick();
    EXPECT_EQ(File->RecordCount("DOD"), 1);
  });
  EXPECT_EQ(Archive->Steps, (std::vector<std::string>{"přidání firmy", "úprava firmy", "vymazání firmy"}));
  EXPECT_EQ(Archive->Depth, 0);
  EXPECT_TRUE(Archive->Outside.empty());
  EXPECT_EQ(Archive->Entries.size(), 4u);  // the addition, the renumbering's two, the deletion
  EXPECT_EQ(File->FetchDataSource()->GetFilterCount(), 0);
}

TEST_F(CompanyBrowser, ReplacementsAreRecordedOnceAskedAndOnlyWhenTheNumberMoves) {
  for (std::uint32_t id : {5u, 6u, 7u}) Write(Firm(id, "F" + std::to_string(id)));
  TTestCompanyBrw b(nullptr);
  ASSERT_TRUE(b.Open(Site, Book, true));
  b.Repair = true;
  Run(b, [&](TTestCompanyBrw& d) {
    GoToRow(d, 0);  // F5
    d.Edit = [](TMaskActionType, TCompanyRec& R) {
      R.Name = "F5 jinak";
      return true;
    };
    d.RecordEditClick();  // the same number: nothing to record, nothing asked
    EXPECT_EQ(d.NameAsked, 0);
    GoToRow(d, 0);
    d.Edit = [](TMaskActionType, TCompanyRec& R) {
      R.Id = 50;
      return true;
    };
    d.RecordEditClick();
    EXPECT_EQ(d.NameAsked, 1);
    GoToRow(d, 2);  // F7, replaced by F6
    d.ReplaceBy = 6;
    d.RecordDeleteClick();
    GoToRow(d, 1);  // F6 deleted without choosing another: nothing recorded
    d.ReplaceBy = 0;
    d.RecordDeleteClick();
    EXPECT_EQ(d.NameAsked, 1);  // the file is asked for once
  });
  TJivError error;
  Ref<ICodeChanges> changes = TCodeChanges::Open("DATA", "_CHG_zmeny", false, error);
  ASSERT_TRUE(changes) << JivErrorText(error);
  const std::vector<TCodeChangesRec> read = changes->Read("DOD");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].OldCode, 5);
  EXPECT_EQ(read[0].NewCode, 50);
  EXPECT_EQ(read[1].OldCode, 7);
  EXPECT_EQ(read[1].NewCode, 6);
  changes->Close();

  // A second browser finds the file with changes: appending keeps them; an invalid name is
  // refused and asked again.
  Write(Firm(8, "F8"));
  TTestCompanyBrw again(nullptr);
  ASSERT_TRUE(again.Open(Site, Book, true));
  again.Repair = true;
  again.FileNames = {"bad name;", "zmeny"};
  again.Overwrite = 0;
  again.ReplaceBy = 50;
  Run(again, [&](TTestCompanyBrw& d) {
    GoToRow(d, 1);  // F8 after "F5 jinak"
    d.RecordDeleteClick();
    EXPECT_EQ(d.NameAsked, 2);
  });
  changes = TCodeChanges::Open("DATA", "_CHG_zmeny", false, error);
  ASSERT_TRUE(changes);
  EXPECT_EQ(changes->Read("DOD").size(), 3u);
  changes->Close();
}

class TLockTools : public virtual IDbToolsMgr, public virtual IDbToolsLocks, public virtual TInterfacedObject {
public:
  Ref<ICodeBookMgr> CodeBookMgr() override { return nullptr; }
  Ref<ILockMgr> LockMgr() override { return Locks; }
  Ref<TLockMgr> Locks = MakeRef<TLockMgr>();
};

TEST_F(CompanyBrowser, ACompanyAnotherUserHoldsIsNeitherEditedNorDeleted) {
  auto tools = MakeRef<TLockTools>();
  tools->Locks->Activate();
  Registry->SetDbTools(tools);
  Write(Firm(5, "Lípa"));
  const TGrfIdt key = TGrfIdt::Make(0, 0, 0, 5);
  SysAdmin->User = 2;
  ASSERT_TRUE(tools->Locks->Acquire("DATA", CompanyTableName, key, "editace", false)) << tools->Locks->LastMsg();
  SysAdmin->User = 1;
  TTestCompanyBrw b(nullptr);
  ASSERT_TRUE(b.Open(Site, Book, true));
  int edited = 0;
  b.Edit = [&](TMaskActionType, TCompanyRec& R) {
    ++edited;
    // While the editor is open the company is held by this user.
    SysAdmin->User = 2;
    EXPECT_FALSE(tools->Locks->Unlocked("DATA", CompanyTableName, key, false));
    SysAdmin->User = 1;
    R.Name = "Lípa nová";
    return true;
  };
  Run(b, [&](TTestCompanyBrw& d) {
    GoToRow(d, 0);
    d.RecordEditClick();
    EXPECT_EQ(edited, 0);
    d.RecordDeleteClick();
    EXPECT_TRUE(File->IdExists("DOD", 5));
    SysAdmin->User = 2;
    ASSERT_TRUE(tools->Locks->Release("DATA", CompanyTableName, key));
    SysAdmin->User = 1;
    d.RecordEditClick();
    EXPECT_EQ(edited, 1);
  });
  EXPECT_EQ(File->GetName("DOD", 5, ""), "Lípa nová");
  // Released after the editor closed.
  SysAdmin->User = 2;
  EXPECT_TRUE(tools->Locks->Unlocked("DATA", CompanyTableName, key, false));
  SysAdmin->User = 1;
  tools->Locks->Deactivate();
  Registry->SetDbTools(nullptr);
}

TEST_F(CompanyBrowser, MultiSelectMarksAndReturnsOnlyActiveCompaniesOfItsCodeBook) {
  Write(Firm(5, "Buk"));
  Write(Firm(6, "Dub"));
  TCompanyRec inactive = Firm(7, "Jilm");
  inactive.Active = false;
  Write(inactive);
  TCompanyRec other = Firm(5, "Cizí");
  other.CodeBookName = "ODB";
  Write(other);
  Archive->Entries.clear();
  Archive->Outside.clear();
  TTestCompanyBrw b(nullptr);
  ASSERT_TRUE(b.Open(Site, Book, true));
  std::vector<TCompanyRec> recs{other, Firm(6, "")};
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(b.Grid()->model()->rowCount(), 2);  // the inactive company is not offered
    ASSERT_TRUE(b.Selection());
    EXPECT_EQ(b.Selection()->RecordCountAll(), 1);  // only Dub of this code book is marked
    b.OkBtnClick();
  });
  ASSERT_TRUE(b.RunMultiSelect(recs));
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].Id, 6u);
  EXPECT_EQ(recs[0].CodeBookName, "DOD");
  EXPECT_EQ(recs[0].Name, "Dub");
  // The marks kept no history.
  EXPECT_TRUE(Archive->Entries.empty());
  EXPECT_EQ(File->FetchDataSource()->GetFilterCount(), 0);
}

TEST_F(CompanyBrowser, CopiedCompanyPastesBackEqualIntoTheOwnCodeBook) {
  TCompanyRec r = Firm(5, "Lípa");
  r.IC = "12345678";
  r.Comment = std::string(5000, 'k');
  r.PersonName = {"Ing.", "Jan", "Novák", ""};
  r.Bank = {"Banka", "0800", "19", "123456789"};
  Write(r);
  TTestCompanyBrw b(nullptr);
  ASSERT_TRUE(b.Open(Site, Book, true));
  Run(b, [&](TTestCompanyBrw& d) {
    GoToRow(d, 0);
    d.CopyClick();
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(clip && clip->hasFormat(CompanyClipFormat));
    EXPECT_TRUE(d.PasteAction()->isEnabled());
    // Into another code book (its own browser): the record lands there whole.
    ASSERT_TRUE(File->Clear("DOD"));
    d.Answer = true;
    d.PasteClick();
  });
  TCompanyRec back;
  back.CodeBookName = "DOD";
  back.Id = 5;
  ASSERT_TRUE(File->RecordRead(back, true));
  EXPECT_EQ(back.AsStamp(), r.AsStamp());
  EXPECT_EQ(back.Comment, r.Comment);
  EXPECT_EQ(b.Questions, (std::vector<std::string>{"Chcete vložit záznam firmy ze schránky (1)?"}));

  // Pasted again over the same number: asked first, and "no" leaves the row.
  TTestCompanyBrw again(nullptr);
  ASSERT_TRUE(again.Open(Site, Book, true));
  again.Answer = true;
  Run(again, [&](TTestCompanyBrw& d) {
    d.Questions.clear();
    d.Answer = false;
    d.PasteClick();
    EXPECT_EQ(d.Questions.size(), 1u);
  });
}

TEST_F(CompanyBrowser, PastingNeedsTheRightToEditAndAReadableRecord) {
  Write(Firm(5, "Lípa"));
  const Ref<IjivDataSource> source = File->FetchDataSource();
  std::vector<std::uint8_t> bytes = CompanyClipBytes(source, Firm(5, "Lípa"));
  TCompanyRec r;
  std::uint32_t count = 0;
  ASSERT_EQ(CompanyFromClipBytes(source, bytes, r, count), 0);
  EXPECT_EQ(r.Name, "Lípa");
  EXPECT_EQ(count, 1u);
  std::vector<std::uint8_t> older = bytes;
  older[0] = 6;  // 1.6
  EXPECT_EQ(CompanyFromClipBytes(source, older, r, count), 1);
  std::vector<std::uint8_t> newer = bytes;
  newer[1] = 2;  // 2.7
  EXPECT_EQ(CompanyFromClipBytes(source, newer, r, count), 2);
  for (std::size_t cut : {std::size_t{0}, std::size_t{5}, std::size_t{6}, bytes.size() / 2}) {
    const std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(CompanyFromClipBytes(source, part, r, count), -1) << cut;
  }

  SysAdmin->RightsMgr->AllowAll = false;
  SysAdmin->RightsMgr->Granted[CompanyRight("Show", "DOD")] = true;
  auto* data = new QMimeData();
  data->setData(CompanyClipFormat, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size())));
  QApplication::clipboard()->setMimeData(data);
  ASSERT_TRUE(File->Clear("DOD"));
  TTestCompanyBrw b(nullptr);
  ASSERT_TRUE(b.Open(Site, Book, true));
  Run(b, [&](TTestCompanyBrw& d) {
    EXPECT_FALSE(d.PasteAction()->isVisible());
    EXPECT_FALSE(d.AddAction()->isVisible());
    d.PasteClick();
  });
  EXPECT_EQ(File->RecordCount("DOD"), 0);
  EXPECT_TRUE(b.Questions.empty());
  // Without the right to see the code book the browser does not open.
  SysAdmin->RightsMgr->Granted.clear();
  TTestCompanyBrw closed(nullptr);
  EXPECT_FALSE(closed.Open(Site, Book, true));
}

}  // namespace
}  // namespace korvi
