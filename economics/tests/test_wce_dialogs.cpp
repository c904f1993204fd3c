// The events' code-book dialogs: the checks of a confirmed firm, price and legislative document
// as tables of cases (a firm renamed only in letter case keeps its name), the price editor's slope
// and linkage rules, a firm still in use kept, the fixed code books completed without touching
// the users' items, and the commands' rights.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "base/R_Hash.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "economics/A_WCE.h"
#include "economics/F_WCEFirmBrw.h"
#include "economics/F_WCEFirmDlg.h"
#include "economics/F_WCELegislativeDlg.h"
#include "economics/F_WCEPriceDlg.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/R_Msg.h"
#include "ui/crCodeBook.h"

namespace korvi {
namespace {

const TjivTableOpenOptions CreateTables{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize};

class WCEDialogs : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    TJivError error;
    Firms = TWCEFirmFile::Open(CreateTables, error);
    ASSERT_TRUE(Firms) << JivErrorText(error);
    Prices = TWCEPriceFile::Open(CreateTables, error);
    ASSERT_TRUE(Prices) << JivErrorText(error);
    Docs = TWCELegislativeFile::Open(CreateTables, error);
    ASSERT_TRUE(Docs) << JivErrorText(error);
    Books = TCodeBookMgr::Open("DATA", "CodeBook", "", true, error);
    ASSERT_TRUE(Books) << JivErrorText(error);
    SetCurrentCodeBookMgr(Books);
    // Trees (30) priced by slope class with two linked code books, lawns (80) without either.
    TWCECodeBookHooks& h = WCECodeBookHooks();
    h.Levels = [] { return std::vector<TWCELevelItem>{{30, "Stromy"}, {80, "Trávníky"}}; };
    h.SlopeLevel = [](std::uint16_t L) { return L == 30; };
    h.LinkedCodeBooks = [](std::uint16_t L) {
      return L == 30 ? std::vector<std::string>{"TYPSTROMU", "FYZIO"} : std::vector<std::string>{};
    };
    for (auto [book, code] : {std::pair{"PRO_30", 5}, {"KAP_30", 7}, {"PRO_80", 5}}) {
      TCodeBookRec r;
      r.CodeBookName = book;
      r.Code = code;
      r.Text = "Řez";
      ASSERT_TRUE(Books->Write(r));
    }
  }
  void TearDown() override {
    WCECodeBookHooks() = {};
    SetCurrentCodeBookMgr(nullptr);
    for (const Ref<IjivFile>& f : std::vector<Ref<IjivFile>>{Firms, Prices, Docs, Books})
      if (f) f->Close();
    Firms = nullptr;
    Prices = nullptr;
    Docs = nullptr;
    Books = nullptr;
    TablesFixture::TearDown();
  }
  TWCEFirmRec Firm(std::int32_t Id, const std::string& Name, const std::string& IC = "", const std::string& DIC = "") {
    TWCEFirmRec r;
    r.Active = true;
    r.Id = Id;
    r.Type = TCompanyType::ctPO;
    r.Nazev = Name;
    r.IC = IC;
    r.DIC = DIC;
    return r;
  }
  Ref<IWCEFirmFile> Firms;
  Ref<IWCEPriceFile> Prices;
  Ref<IWCELegislativeFile> Docs;
  Ref<ICodeBookTableMgr> Books;
  TSilentModeScope Silent{true};
};

TEST_F(WCEDialogs, FirmChecksFollowTheKindAndTheTable) {
  ASSERT_TRUE(Firms->AddRec(Firm(1, "Lípa s.r.o.", "12345678", "CZ12345678")));
  ASSERT_TRUE(Firms->AddRec(Firm(2, "Buk a.s.", "87654321", "CZ87654321")));
  TWCEFirmRec stored;
  ASSERT_TRUE(Firms->ReadRec(1, stored, true));
  const auto person = [](TCompanyType Type, const std::string& First, const std::string& Last) {
    TWCEFirmRec r;
    r.Id = 9;
    r.Nazev = "Novák";
    r.Type = Type;
    r.PersonName.First = First;
    r.PersonName.Last = Last;
    return r;
  };
  TWCEFirmRec renamedCase = stored;
  renamedCase.Nazev = "LÍPA S.R.O.";
  TWCEFirmRec renamedOther = stored;
  renamedOther.Nazev = "buk a.s.";
  TWCEFirmRec otherIC = stored;
  otherIC.IC = "87654321";
  TWCEFirmRec icCase = stored;
  icCase.DIC = "cz12345678";
  TWCEFirmRec osvc = person(TCompanyType::ctOSVC, "Jan", "Novák");
  struct {
    const char* What;
    TWCEMaskActionType Action;
    TWCEFirmRec Entered;
    std::string PersonText;
    const char* Failure;  // empty: accepted
    const char* Field;
  } cases[] = {
      {"no number", wcematCreate, Firm(0, "Dub"), "", "Identifikátor firmy musí být zadán!", "edtId"},
      {"no name", wcematCreate, Firm(9, " "), "", "Název firmy musí být zadán !", "edtNazev"},
      {"a natural person without a name", wcematCreate, person(TCompanyType::ctFO, "", ""), "",
       "Jméno musí být vyplněno.", "edtPersonName"},
      {"a natural person without a surname", wcematCreate, person(TCompanyType::ctFO, "Jan", ""), "Jan",
       "Příjmení musí být vyplněno.", "edtPersonName"},
      {"a natural person", wcematCreate, person(TCompanyType::ctFO, "Jan", "Novák"), "Jan Novák", "", ""},
      {"a self-employed person without IČ", wcematCreate, osvc, "Jan Novák", "IČ musí být vyplněno.", "edtIC"},
      {"a legal person without a person's name", wcematCreate, Firm(9, "Dub", "11111111"), "", "", ""},
      {"a legal person without IČ", wcematCreate, Firm(9, "Dub"), "", "IČ musí být vyplněno.", "edtIC"},
      {"a taken number", wcematCreate, Firm(2, "Dub", "11111111"), "",
       "Firma se zadaným identifikátorem již existuje !\rZměňte identifikátor !", "edtId"},
      {"a taken name in other case", wcematCreate, Firm(9, "LÍPA S.R.O.", "11111111"), "",
       "Firma se zadaným názvem již existuje !", "edtNazev"},
      {"a taken IČ", wcematCreate, Firm(9, "Dub", "12345678"), "", "Firma se zadaným IČ již existuje !", "edtIC"},
      {"a taken DIČ", wcematCreate, Firm(9, "Dub", "11111111", "CZ87654321"), "", "Firma se zadaným DIČ již existuje !",
       "edtDIC"},
      {"renamed only in letter case", wcematEdit, renamedCase, "", "", ""},
      {"DIČ only in letter case", wcematEdit, icCase, "", "", ""},
      {"renamed to another firm's name", wcematEdit, renamedOther, "", "Firma se zadaným názvem již existuje !",
       "edtNazev"},
      {"another firm's IČ", wcematEdit, otherIC, "", "Firma se zadaným IČ již existuje !", "edtIC"},
      {"unchanged", wcematEdit, stored, "", "", ""},
  };
  for (auto& c : cases) {
    TWCEFirmCheckFailure failure;
    const bool ok = WCEFirmCheck(c.Action, c.Entered, c.PersonText, stored, Firms.get(), failure);
    EXPECT_EQ(ok, std::string(c.Failure).empty()) << c.What;
    if (!ok) {
      EXPECT_EQ(failure.Text, c.Failure) << c.What;
      EXPECT_EQ(failure.Field, c.Field) << c.What;
    }
  }
}

TEST_F(WCEDialogs, TheFirmEditorKeepsTheKindsInputsAndStoresTheBirthAndPostalNumbers) {
  struct {
    TCompanyType Type;
    bool Person, IC, RC;
  } kinds[] = {{TCompanyType::ctNone, true, true, true},
               {TCompanyType::ctFO, true, false, true},
               {TCompanyType::ctOSVC, true, true, true},
               {TCompanyType::ctPO, false, true, false}};
  TWCEFirmDlg dlg;
  dlg.Setup(TWCEFirmRec{}, wcematCreate, WCEFirmTableName);
  EXPECT_TRUE(dlg.ActiveBox()->isChecked());
  EXPECT_EQ(dlg.Field("edtCountry")->text().toStdString(), "Česká republika");
  for (const auto& k : kinds) {
    dlg.TypeBox()->setCurrentIndex(static_cast<int>(k.Type));
    EXPECT_EQ(dlg.Field("edtPersonName")->isEnabled(), k.Person) << static_cast<int>(k.Type);
    EXPECT_EQ(dlg.Field("edtIC")->isEnabled(), k.IC) << static_cast<int>(k.Type);
    EXPECT_EQ(dlg.Field("edtDIC")->isEnabled(), k.IC) << static_cast<int>(k.Type);
    EXPECT_EQ(dlg.Field("edtRC")->isEnabled(), k.RC) << static_cast<int>(k.Type);
  }
  // A natural person: the name typed is split, and fills the firm's name when that is empty.
  dlg.TypeBox()->setCurrentIndex(1);
  dlg.Field("edtId")->setText("4");
  dlg.Field("edtPersonName")->setText("Jan Novák");
  dlg.Field("edtPersonName")->textEdited("Jan Novák");
  dlg.PersonLeft();
  EXPECT_EQ(dlg.Field("edtNazev")->text().toStdString(), "Novák Jan");
  dlg.Field("edtRC")->setText("7501011234");
  dlg.Field("edtPSC")->setText("60200");
  ASSERT_TRUE(dlg.OKBtnClick());
  const TWCEFirmRec& r = dlg.Record();
  EXPECT_EQ(r.Id, 4);
  EXPECT_EQ(r.PersonName.Last, "Novák");
  EXPECT_EQ(r.PersonName.First, "Jan");
  EXPECT_EQ(r.RC, "7501011234");
  EXPECT_EQ(r.PSC, "602 00");
  EXPECT_NE(r.History.CreationTime, 0);
}

TEST_F(WCEDialogs, PriceChecksAndTheirOrder) {
  TWCEPriceRec taken;
  taken.IdPrice = {3, 30, 5, false, "", 0};
  taken.SpecifPrice = {false, {10, 0, 0}};
  ASSERT_TRUE(Prices->AddRec(taken));
  const auto price = [](std::int32_t Firm, double Unit, std::uint16_t Level, std::int32_t Op) {
    TWCEPriceRec r;
    r.IdPrice = {Firm, Level, Op, false, "", 0};
    r.SpecifPrice = {false, {Unit, 0, 0}};
    return r;
  };
  TWCEPriceRec linkedNone = price(3, 1, 80, 5);
  linkedNone.IdPrice.Linkage = true;
  TWCEPriceRec linkedForeign = price(3, 1, 30, 6);
  linkedForeign.IdPrice.Linkage = true;
  linkedForeign.IdPrice.NameCodebook = "TYPKERE";
  TWCEPriceRec linked = linkedForeign;
  linked.IdPrice.NameCodebook = "typstromu";
  TWCEPriceRec slopeLawn = price(3, 1, 80, 5);
  slopeLawn.SpecifPrice.PriceBySlope = true;
  TWCEPriceRec slopeTree = price(3, 1, 30, 6);
  slopeTree.SpecifPrice.PriceBySlope = true;
  TWCEPriceRec repriced = taken;
  repriced.SpecifPrice.Price[0] = 12;
  struct {
    const char* What;
    TWCEMaskActionType Action;
    TWCEPriceRec Entered;
    const char* Failure;
  } cases[] = {
      {"no firm", wcematCreate, price(0, 0, 0, 0), "Není vybrána firma!"},
      {"no price", wcematCreate, price(3, 0, 0, 0), "Není zadána cena za MJ!"},
      {"no level", wcematCreate, price(3, 1, 0, 0), "Není určena vrstva !"},
      {"no operation", wcematCreate, price(3, 1, 30, 0), "Není určená operace !"},
      {"linkage without a code book", wcematCreate, linkedNone, "Není zadáno jméno číselníku !"},
      {"a code book of another level", wcematCreate, linkedForeign,
       "Zadané jméno číselníku není určené pro tuto vrstvu !"},
      {"a code book of the level", wcematCreate, linked, ""},
      {"slope prices of a level without them", wcematCreate, slopeLawn,
       "Pro zadanou vrstvu není přípustná odlišná cena dle svažitostí !"},
      {"slope prices of trees", wcematCreate, slopeTree, ""},
      {"a taken key", wcematCreate, price(3, 1, 30, 5), "Cenový záznam pro tuto operaci již existuje!"},
      {"the same key repriced", wcematEdit, repriced, ""},
  };
  for (const auto& c : cases) {
    TWCEPriceCheckFailure failure;
    const bool ok = WCEPriceCheck(c.Action, c.Entered, taken, Prices.get(), failure);
    EXPECT_EQ(ok, std::string(c.Failure).empty()) << c.What;
    if (!ok) {
      EXPECT_EQ(failure.Text, c.Failure) << c.What;
    }
  }
  // Moving another price onto the taken key is refused too.
  TWCEPriceRec other = price(3, 1, 30, 6);
  TWCEPriceRec onto = other;
  onto.IdPrice.Operation = 5;
  TWCEPriceCheckFailure failure;
  EXPECT_FALSE(WCEPriceCheck(wcematEdit, onto, other, Prices.get(), failure));
  EXPECT_EQ(failure.Text, "Cenový záznam pro tuto operaci již existuje!");

  struct {
    const char* Text;
    bool Ok;
    double Value;
  } numbers[] = {{"12,50", true, 12.5}, {"1 200,5", true, 1200.5}, {"3.25", true, 3.25}, {"", true, 0},
                 {"-4,5", true, -4.5},  {"12,5x", false, 0},     {"abc", false, 0},     {"1e5", false, 0},
                 {"inf", false, 0},     {"1,2,3", false, 0},     {",", false, 0},       {"1000000000000", false, 0}};
  for (const auto& n : numbers) {
    double v = -1;
    EXPECT_EQ(WCEPriceFromText(n.Text, v), n.Ok) << n.Text;
    if (n.Ok) {
      EXPECT_DOUBLE_EQ(v, n.Value) << n.Text;
    }
  }
  EXPECT_EQ(WCEPriceText(1200.5), "1200,50");
  struct {
    const char* Text;
    bool Ok;
    std::int32_t Id;
  } ids[] = {{"7", true, 7}, {" 42 ", true, 42}, {"2147483647", true, 2147483647}, {"2147483648", false, 0},
             {"9999999999", false, 0}, {"", false, 0}, {"-1", false, 0}, {"1a", false, 0}, {"00012", true, 12}};
  for (const auto& i : ids) {
    std::int32_t id = -1;
    EXPECT_EQ(WCEIdFromText(i.Text, id), i.Ok) << i.Text;
    EXPECT_EQ(id, i.Id) << i.Text;
  }
}

class TPriceDlgProbe : public TWCEPriceDlg {
public:
  using TWCEPriceDlg::TWCEPriceDlg;
  std::vector<std::string> Warnings;

protected:
  void Warning(const std::string& Text) override { Warnings.push_back(Text); }
  bool FirmName(std::int32_t Firm, std::string& Name) override {
    Name = "Lípa";
    return Firm == 3;
  }
};

TEST_F(WCEDialogs, ThePriceEditorLocksSlopesOfCapitalEventsAndFollowsTheLevelsCodeBooks) {
  TPriceDlgProbe dlg;
  TWCEPriceRec rec;
  rec.IdPrice.Firm = 3;
  dlg.Setup(rec, wcematCreate);
  EXPECT_FALSE(dlg.OperationBox()->isEnabled());  // no level yet
  dlg.LevelBox()->setCurrentIndex(1);             // trees
  EXPECT_EQ(dlg.OperationBox()->CodeBookName(), "PRO_30");
  EXPECT_EQ(dlg.CodeBookBox()->count(), 2);
  EXPECT_TRUE(dlg.SlopeBox()->isEnabled());
  dlg.SlopeBox()->setChecked(true);
  EXPECT_TRUE(dlg.PriceEdit(1)->isEnabled());
  // A capital event is never priced by slope; switching back keeps the box off for the dialog.
  dlg.CapitalButton()->setChecked(true);
  EXPECT_EQ(dlg.OperationBox()->CodeBookName(), "KAP_30");
  EXPECT_FALSE(dlg.SlopeBox()->isChecked());
  EXPECT_FALSE(dlg.SlopeBox()->isEnabled());
  dlg.OperatingButton()->setChecked(true);
  EXPECT_FALSE(dlg.SlopeBox()->isEnabled());
  // The operation code stays where the new code book has it: 5 is in PRO_30 and PRO_80.
  dlg.OperationBox()->SetCode(5);
  dlg.LevelBox()->setCurrentIndex(2);  // lawns
  EXPECT_EQ(dlg.OperationBox()->Code(), 5);
  // Lawns have no linked code book: a linkage cannot be confirmed.
  EXPECT_EQ(dlg.CodeBookBox()->count(), 0);
  dlg.LinkageBox()->setChecked(true);
  dlg.PriceEdit(0)->setText("12,50");
  EXPECT_FALSE(dlg.OKBtnClick());
  ASSERT_FALSE(dlg.Warnings.empty());
  EXPECT_EQ(dlg.Warnings.back(), "Není zadáno jméno číselníku !");
  dlg.LinkageBox()->setChecked(false);
  ASSERT_TRUE(dlg.OKBtnClick());
  const TWCEPriceRec& r = dlg.Record();
  EXPECT_EQ(r.WCEType, WCETypeOperating);
  EXPECT_EQ(r.IdPrice, (TWCE_IdPriceRec{3, 80, 5, false, "", 0}));
  EXPECT_DOUBLE_EQ(r.SpecifPrice.Price[0], 12.5);
  EXPECT_FALSE(r.SpecifPrice.PriceBySlope);
}

TEST_F(WCEDialogs, LegislativeChecksAskForAMissingFirm) {
  TWCELegislativeRec stored;
  stored.Id = 1;
  stored.Specif = "SOD-1";
  stored.Firm = 3;
  ASSERT_TRUE(Docs->AddRec(stored));
  const auto doc = [](std::int32_t Id, const std::string& Specif, std::int32_t Firm) {
    TWCELegislativeRec r;
    r.Id = Id;
    r.Specif = Specif;
    r.Firm = Firm;
    return r;
  };
  TWCELegislativeRec recased = stored;
  recased.Specif = "sod-1";
  struct {
    const char* What;
    TWCEMaskActionType Action;
    TWCELegislativeRec Entered;
    bool Confirmed;
    TWCELegislativeCheck Result;
    const char* Text;
  } cases[] = {
      {"no number", wcematCreate, doc(0, "A", 3), false, wlcFailed, "Není zadán identifikátor !"},
      {"no designation", wcematCreate, doc(2, "", 3), false, wlcFailed, "Specifikace musí být zadána"},
      {"no firm", wcematCreate, doc(2, "A", 0), false, wlcAsk, "Není vybrána firma !\rPožadujete přesto záznam uložit ?"},
      {"no firm, confirmed", wcematCreate, doc(2, "A", 0), true, wlcOk, ""},
      {"a taken number", wcematCreate, doc(1, "A", 3), false, wlcFailed,
       "Záznam se zadaným identifikátorem již existuje !"},
      {"a taken designation", wcematCreate, doc(2, "Sod-1", 3), false, wlcFailed,
       "Záznam se zadanou specifikací již existuje !"},
      {"its own designation in other case", wcematEdit, recased, false, wlcOk, ""},
  };
  for (const auto& c : cases) {
    TWCELegislativeCheckFailure failure;
    EXPECT_EQ(WCELegislativeCheck(c.Action, c.Entered, stored, Docs.get(), c.Confirmed, failure), c.Result) << c.What;
    if (c.Result != wlcOk) {
      EXPECT_EQ(failure.Text, c.Text) << c.What;
    }
  }
}

class TLegislativeDlgProbe : public TWCELegislativeDlg {
public:
  using TWCELegislativeDlg::TWCELegislativeDlg;
  std::vector<std::string> Warnings, Questions;
  bool Answer = false;

protected:
  void Warning(const std::string& Text) override { Warnings.push_back(Text); }
  bool Question(const std::string& Text) override {
    Questions.push_back(Text);
    return Answer;
  }
  bool FirmName(std::int32_t, std::string& Name) override {
    Name = "Lípa";
    return true;
  }
};

// The confirmation run of the document editor: a refusal is warned and its field focused, the
// question of a missing firm answered no keeps the dialog, yes takes the document with its stamps;
// an edited document keeps its creation.
TEST_F(WCEDialogs, TheDocumentEditorsConfirmationWarnsAsksAndStamps) {
  TLegislativeDlgProbe dlg;
  dlg.Setup(TWCELegislativeRec{}, wcematCreate, WCELegislativeTableName);
  dlg.IdEdit()->setText("");
  dlg.SpecifEdit()->setText("SOD 7/2027");
  EXPECT_FALSE(dlg.OKBtnClick());
  EXPECT_EQ(dlg.Warnings, std::vector<std::string>{"Není zadán identifikátor !"});
  EXPECT_EQ(dlg.focusWidget(), dlg.IdEdit());
  dlg.IdEdit()->setText("5");
  dlg.Answer = false;
  EXPECT_FALSE(dlg.OKBtnClick());
  EXPECT_EQ(dlg.Questions.size(), 1u);
  EXPECT_EQ(dlg.Warnings.size(), 1u);
  ASSERT_NE(dlg.focusWidget(), nullptr);
  EXPECT_EQ(dlg.focusWidget()->objectName().toStdString(), "edtFirm");
  EXPECT_EQ(dlg.Record().Id, 0);
  dlg.Answer = true;
  ASSERT_TRUE(dlg.OKBtnClick());
  EXPECT_EQ(dlg.Questions.size(), 2u);
  TWCELegislativeRec r = dlg.Record();
  EXPECT_EQ(r.Id, 5);
  EXPECT_EQ(r.Specif, "SOD 7/2027");
  EXPECT_NE(r.History.UpdateTime, 0);
  EXPECT_EQ(r.History.CreationTime, r.History.UpdateTime);
  EXPECT_EQ(r.History.UpdateUser, SysAdmin->ActiveUser());
  r.Firm = 3;
  r.History.CreationTime = 45000;
  r.History.CreationUser = 9;
  ASSERT_TRUE(Docs->AddRec(r));
  TLegislativeDlgProbe edit;
  edit.Setup(r, wcematEdit, WCELegislativeTableName);
  ASSERT_TRUE(edit.OKBtnClick());
  EXPECT_TRUE(edit.Questions.empty());
  EXPECT_EQ(edit.Record().History.CreationTime, 45000);
  EXPECT_EQ(edit.Record().History.CreationUser, 9u);
  EXPECT_NE(edit.Record().History.UpdateTime, 0);
}

TEST_F(WCEDialogs, AFirmInUseIsCountedAndNamed) {
  ASSERT_TRUE(Firms->AddRec(Firm(3, "Lípa", "12345678")));
  EXPECT_FALSE(WCEFirmUse(3).Any());
  TWCEPriceRec p;
  p.IdPrice = {3, 30, 5, false, "", 0};
  p.SpecifPrice.Price[0] = 1;
  ASSERT_TRUE(Prices->AddRec(p));
  p.IdPrice.Operation = 6;
  ASSERT_TRUE(Prices->AddRec(p));
  TWCELegislativeRec d;
  d.Id = 1;
  d.Specif = "SOD";
  d.Firm = 3;
  ASSERT_TRUE(Docs->AddRec(d));
  WCECodeBookHooks().FirmEventCount = [](std::int32_t Firm) { return Firm == 3 ? 4 : 0; };
  const TWCEFirmUse use = WCEFirmUse(3);
  EXPECT_EQ(use.Prices, 2);
  EXPECT_EQ(use.Legislative, 1);
  EXPECT_EQ(use.Events, 4);
  EXPECT_TRUE(use.Any());
  EXPECT_FALSE(WCEFirmUse(4).Any());
  EXPECT_EQ(WCEFirmInUseText(3, use),
            "Firmu PKU 3 nelze vymazat, je použita: ceny 2, legislativní dokumenty 1, události 4.");
}

// The fixed books after a start, on the engine's code-book table: each case is what the users
// left in "PKUZDROJFINANCOVANI" (code, parent, text, order) and what the list then holds in the
// order shown (code, text, order).
TEST_F(WCEDialogs, TheFixedCodeBooksAreCompletedByCodeAndTheUsersItemsStay) {
  struct TItem {
    std::int64_t Code, Parent;
    std::string Text;
    std::int32_t Order;
  };
  struct TCase {
    const char* What;
    std::vector<TItem> Stored;
    std::vector<TItem> Shown;  // top level, by Order
    bool Writes;
  };
  const std::string n0 = "Neurčeno", n1 = "Běžné prostředky", n2 = "Kapitálové prostředky";
  const TCase cases[] = {
      {"empty book", {}, {{0, 0, n0, 0}, {1, 0, n1, 1}, {2, 0, n2, 2}}, true},
      {"a changed text and an own item stay, numbered again",
       {{1, 0, "Dotace města", 0}, {3, 0, "Evropské fondy", 0}},
       {{0, 0, n0, 0}, {1, 0, "Dotace města", 1}, {2, 0, n2, 2}, {3, 0, "Evropské fondy", 3}},
       true},
      {"the users' arrangement kept, the missing item after its lower code",
       {{2, 0, n2, 0}, {0, 0, n0, 5}, {3, 0, "Granty", 9}},
       {{2, 0, n2, 0}, {0, 0, n0, 1}, {1, 0, n1, 2}, {3, 0, "Granty", 3}},
       true},
      // The code is the book's key at every level: the fixed item is present, nothing replaces it.
      {"a fixed code under another item is the users'",
       {{0, 0, n0, 0}, {2, 0, n2, 1}, {1, 2, "Z rozpočtu kraje", 0}},
       {{0, 0, n0, 0}, {2, 0, n2, 1}},
       false},
      {"a complete book with gaps is not touched",
       {{0, 0, n0, 0}, {1, 0, n1, 4}, {2, 0, n2, 9}},
       {{0, 0, n0, 0}, {1, 0, n1, 4}, {2, 0, n2, 9}},
       false},
  };
  const TDateTime edited = 46000.5;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TCodeBookRecs old;
    ASSERT_TRUE(Books->Read("PKUZDROJFINANCOVANI", old));
    for (const TCodeBookRec& r : old) ASSERT_TRUE(Books->Delete(r.CodeBookName, r.Code));
    for (const TItem& i : c.Stored) {
      TCodeBookRec r;
      r.CodeBookName = "PKUZDROJFINANCOVANI";
      r.Code = i.Code;
      r.ParentCode = i.Parent;
      r.Text = i.Text;
      r.Order = i.Order;
      // The users' own items carry the stamps of their edit; the others none.
      if (i.Code == 3) r.History.UpdateTime = r.History.CreationTime = edited;
      ASSERT_TRUE(Books->Write(r));
    }
    Archive->Steps.clear();
    ASSERT_TRUE(WCERequiredCodebooks(*Books, 2));
    EXPECT_EQ(Archive->Steps.size(), c.Writes ? 1u : 0u);
    TCodeBookRecs items;
    ASSERT_TRUE(Books->Read("PKUZDROJFINANCOVANI", items));
    std::vector<TCodeBookRec> top;
    for (const TCodeBookRec& r : items)
      if (r.ParentCode == 0) top.push_back(r);
    std::sort(top.begin(), top.end(), [](const TCodeBookRec& A, const TCodeBookRec& B) { return A.Order < B.Order; });
    ASSERT_EQ(top.size(), c.Shown.size());
    for (std::size_t i = 0; i < top.size(); ++i) {
      EXPECT_EQ(top[i].Code, c.Shown[i].Code) << i;
      EXPECT_EQ(top[i].Text, c.Shown[i].Text) << i;
      EXPECT_EQ(top[i].Order, c.Shown[i].Order) << i;
      if (top[i].Code == 3) {
        EXPECT_EQ(top[i].History.UpdateTime, edited);
      } else if (c.Writes) {
        EXPECT_NE(top[i].History.UpdateTime, 0);
        EXPECT_EQ(top[i].History.CreationUser, 2u);
      }
    }
    // The items under another item stay as they were.
    for (const TItem& s : c.Stored) {
      if (s.Parent == 0) continue;
      TCodeBookRec r;
      ASSERT_TRUE(Books->Read("PKUZDROJFINANCOVANI", s.Code, r));
      EXPECT_EQ(r.ParentCode, s.Parent);
      EXPECT_EQ(r.Text, s.Text);
    }
    // Complete now: the next start writes nothing.
    Archive->Steps.clear();
    ASSERT_TRUE(WCERequiredCodebooks(*Books, 2));
    EXPECT_TRUE(Archive->Steps.empty());
  }
  TCodeBookRecs items;
  ASSERT_TRUE(Books->Read("PKUTYPLEGISLATIV", items));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Text, "Neurčeno");
  EXPECT_EQ(items[0].History.CreationUser, 2u);
}

class TActionsProbe : public TWCEActions {
public:
  std::vector<std::string> Warnings;

protected:
  void WarnBox(const std::string& Text) override { Warnings.push_back(Text); }
};

TEST_F(WCEDialogs, TheCommandsFollowTheRights) {
  TActionsProbe m;
  std::vector<bool> opened;
  m.BrwFirm = [&](bool Edit) { opened.push_back(Edit); };
  m.ProcessRunning = [] { return false; };
  m.HasActiveFile = [] { return true; };
  Ref<tablestest::TTestRights> rights = SysAdmin->RightsMgr;
  rights->AllowAll = false;
  m.RefreshRights(rights);
  EXPECT_FALSE(m.A_WCEFirm()->isVisible());
  m.A_WCEFirmExecute();
  EXPECT_EQ(m.Warnings, (std::vector<std::string>{"Nemáte právo prohlížet provozní a kapitálové události"}));
  rights->Granted["Brw\\WCE\\View"] = true;
  m.RefreshRights(rights);
  m.UpdateActions();
  EXPECT_TRUE(m.A_WCEFirm()->isVisible());
  EXPECT_TRUE(m.A_WCEFirm()->isEnabled());
  m.A_WCEFirmExecute();
  rights->Granted["Brw\\WCE\\Edit"] = true;
  m.A_WCEFirmExecute();
  EXPECT_EQ(opened, (std::vector<bool>{false, true}));
  // Busy with a controlled process: shown, not enabled.
  m.ProcessRunning = [] { return true; };
  m.UpdateActions();
  EXPECT_FALSE(m.A_WCEFirm()->isEnabled());
}

// The batch setting is offered with its right and enabled only on an active file with objects
// selected, event levels at all, no controlled process and none of the blocking modes running.
TEST_F(WCEDialogs, TheBatchSettingWaitsForASelectionAndNoBlockingMode) {
  TActionsProbe m;
  m.BatchSetting = [] {};
  Ref<tablestest::TTestRights> rights = SysAdmin->RightsMgr;
  rights->AllowAll = false;
  m.RefreshRights(rights);
  EXPECT_FALSE(m.A_SettingWCEHistory()->isVisible());
  rights->Granted["Tools\\WCE\\SettingHistory"] = true;
  m.RefreshRights(rights);
  ASSERT_TRUE(m.A_SettingWCEHistory()->isVisible());
  struct TCase {
    const char* What;
    bool Process, ActiveFile, EventLevel, Blocking;
    int Selected;
    bool Enabled;
  } cases[] = {
      {"ready", false, true, true, false, 2, true},
      {"nothing selected", false, true, true, false, 0, false},
      {"an editing or identification mode runs", false, true, true, true, 2, false},
      {"no level carries events", false, true, false, false, 2, false},
      {"no active file", false, false, true, false, 2, false},
      {"a controlled process runs", true, true, true, false, 2, false},
  };
  for (const TCase& c : cases) {
    m.ProcessRunning = [&] { return c.Process; };
    m.HasActiveFile = [&] { return c.ActiveFile; };
    m.AnyEventLevel = [&] { return c.EventLevel; };
    m.BlockingModeRunning = [&] { return c.Blocking; };
    m.SelectCount = [&] { return c.Selected; };
    m.UpdateActions();
    EXPECT_EQ(m.A_SettingWCEHistory()->isEnabled(), c.Enabled) << c.What;
  }
}

TEST(WCEPriceKey, TheLockNumberHashesEveryPartOfTheKey) {
  const TWCE_IdPriceRec id{3, 30, 5, false, "TYPSTROMU", 2};
  EXPECT_EQ(WCEPriceKeyHash(0, id), StrElfHash("0\\3\\30\\5\\0\\TYPSTROMU\\2"));
  TWCE_IdPriceRec linked = id;
  linked.Linkage = true;
  EXPECT_NE(WCEPriceKeyHash(0, linked), WCEPriceKeyHash(0, id));
  EXPECT_NE(WCEPriceKeyHash(1, id), WCEPriceKeyHash(0, id));
}

}  // namespace
}  // namespace korvi
