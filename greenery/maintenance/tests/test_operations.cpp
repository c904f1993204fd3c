// The operation dialog and the operations' list: the terms kept in ascending order without
// overlaps, the frequency always their number, the year chart painting them, a stored terms value
// of an unknown form never overwritten, what OK refuses and what it stores, the price list as the
// only source of the operation and its prices; the list of one area holding only that area's
// operations and a new operation numbered after the area's last one.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <deque>

#include "rtl/DateTime.h"

#include "greenery/maintenance/F_UdrzbaOpBrw.h"
#include "greenery/maintenance/F_UdrzbaOpDlg.h"
#include "greenery/maintenance/tests/MaintenanceTestKit.h"

namespace korvi::udrzbatest {
namespace {

TEST(UdrzbaOpTerms, EachTermBeginsAfterTheOneBeforeItEnds) {
  const struct {
    const char* What;
    TTerminyArr Terms;
    bool Accepted;
  } cases[] = {
      {"none", {}, true},
      {"one", {{11, 13, 0}}, true},
      {"the second begins where the first ends", {{11, 13, 0}, {13, 21, 0}}, false},
      {"the second begins after the first", {{11, 13, 0}, {21, 23, 0}}, true},
      {"two equal terms", {{41, 42, 0}, {41, 42, 1}}, false},
      {"in descending order", {{21, 23, 0}, {11, 13, 0}}, false},
      {"the third overlaps the second", {{11, 12, 0}, {31, 42, 0}, {42, 51, 0}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(TUdrzbaOpDlg::TerminyPripustne(c.Terms), c.Accepted) << c.What;
}

class TTestOpDlg : public TUdrzbaOpDlg {
public:
  std::vector<std::string> Warnings, Infos;
  std::deque<TTerminRec> Edits;  // the terms the terms dialog gives, in turn; none left: cancelled
  std::map<std::int32_t, std::string> Firms{{3, "Zahradnictví Lípa"}, {4, "Sady Brno"}};
  std::vector<std::pair<TWCE_IdPriceRec, TWCE_SpecifPriceRec>> PriceList;
  int Year = 2026, Month = 2;

protected:
  void Warning(const std::string& Text) override { Warnings.push_back(Text); }
  void Info(const std::string& Text) override { Infos.push_back(Text); }
  bool FirmName(std::int32_t Firm, std::string& Name) override {
    const auto it = Firms.find(Firm);
    if (it == Firms.end()) return false;
    Name = it->second;
    return true;
  }
  bool PickPrice(std::int32_t Firm, TWCE_IdPriceRec& IdPrice, TWCE_SpecifPriceRec& SpecifPrice) override {
    for (const auto& [id, specif] : PriceList)
      if (id.Firm == Firm) {
        IdPrice = id;
        SpecifPrice = specif;
        return true;
      }
    return false;
  }
  bool FindPrice(const TWCE_IdPriceRec& IdPrice, TWCE_SpecifPriceRec& SpecifPrice) override {
    for (const auto& [id, specif] : PriceList)
      if (id == IdPrice) {
        SpecifPrice = specif;
        return true;
      }
    return false;
  }
  bool EditTermin(TTerminRec& Termin) override {
    if (Edits.empty()) return false;
    const std::uint8_t state = Termin.Stav;
    Termin = Edits.front();
    Termin.Stav = state;
    Edits.pop_front();
    return true;
  }
  int CurrentYear() override { return Year; }
  int CurrentMonth() override { return Month; }
};

TWCE_IdPriceRec Mowing(std::int32_t Firm) { return {Firm, 30, 7, false, "", 0}; }

class OperationDialog : public MaintenanceFixture {
protected:
  void SetUp() override {
    MaintenanceFixture::SetUp();
    TUdrzbaOpDlg::ClearClipboard();
    UdrzbaEnv().LevelTable = [this] { return Levels; };
    UdrzbaEnv().SlopePriced = [this] { return Slope; };
  }
  void TearDown() override {
    TUdrzbaOpDlg::ClearClipboard();
    MaintenanceFixture::TearDown();
  }
  static TUdrzbaOpRec Stored(const TTerminyArr& Terms, std::uint16_t Cetnost = 0) {
    TUdrzbaOpRec r;
    r.Id = 5;
    r.Order = 1;
    r.IdPrice = Mowing(3);
    r.SpecifPrice.Price = {12.5, 0, 0};
    r.Year = 2026;
    r.Cetnost = Cetnost;
    r.Terminy = UdrzbaBytesStream(ZapisTerminy(Terms));
    return r;
  }
  static std::vector<std::string> Cells(QTableWidget* G) {
    std::vector<std::string> out;
    for (int r = 0; r < G->rowCount(); ++r) {
      std::string row;
      for (int c = 0; c < G->columnCount(); ++c)
        row += (c ? "|" : "") + (G->item(r, c) ? G->item(r, c)->text().toStdString() : std::string());
      out.push_back(row);
    }
    return out;
  }
  // The chart's decades of a month: '.' none, 'P' planned (red), 'D' done (green).
  static std::string Chart(TTestOpDlg& Dlg, int Month) {
    std::string out;
    for (int c = 0; c < 3; ++c) {
      const QColor col = Dlg.DekadaGrid(Month)->item(1, c)->background().color();
      out += col == QColor(Qt::red) ? 'P' : col == QColor(Qt::green) ? 'D' : '.';
    }
    return out;
  }
  std::vector<tWCE_LevelRec> Levels{{30, "Solitérní strom"}, {80, "Trávník"}};
  bool Slope = true;
};

TEST_F(OperationDialog, TermsAreAddedInsertedMarkedAndDeletedInOrderAndTheChartFollows) {
  TTestOpDlg dlg;
  dlg.Setup(Stored({}), "Park u řeky", TUdrzbaOpDlg::wcematEdit);
  EXPECT_FALSE(dlg.InsertBtn()->isEnabled()) << "nothing to insert before";
  // (41-43) then (43-51), which begins in the decade where the first ends: refused whole.
  dlg.Edits = {{41, 43, 0}, {43, 51, 0}, {61, 62, 0}};
  dlg.AddBtnClick();
  dlg.AddBtnClick();
  EXPECT_EQ(dlg.Warnings, std::vector<std::string>{"Nepřípustně zadané termíny !"});
  dlg.AddBtnClick();
  EXPECT_EQ(dlg.Terminy(), (TTerminyArr{{41, 43, 0}, {61, 62, 0}}));
  EXPECT_EQ(Cells(dlg.TerminyGrid()), (std::vector<std::string>{"4/1|4/3|", "6/1|6/2|", "||"}));
  EXPECT_EQ(dlg.CetnostEd()->value(), 2);
  // Inserted before the focused second term.
  dlg.TerminyGrid()->setCurrentCell(1, 0);
  dlg.Edits = {{51, 53, 0}};
  dlg.InsertBtnClick();
  EXPECT_EQ(dlg.Terminy(), (TTerminyArr{{41, 43, 0}, {51, 53, 0}, {61, 62, 0}}));
  EXPECT_EQ(dlg.CetnostEd()->value(), 3);
  // The first marked done; in the chart done is green, planned red, a later term over an earlier.
  dlg.Month = 7;
  dlg.TerminyGrid()->setCurrentCell(0, 0);
  dlg.PriznakBtnClick();
  EXPECT_TRUE(dlg.Infos.empty()) << "done after its months";
  EXPECT_EQ(Cells(dlg.TerminyGrid())[0], "4/1|4/3|Provedeno");
  EXPECT_EQ(Chart(dlg, 4), "DDD");
  EXPECT_EQ(Chart(dlg, 5), "PPP");
  EXPECT_EQ(Chart(dlg, 6), "PP.");
  EXPECT_EQ(Chart(dlg, 7), "...");
  // A changed term that would overlap the next is refused and the row stays.
  dlg.Edits = {{41, 52, 0}};
  dlg.EditBtnClick();
  EXPECT_EQ(dlg.Terminy()[0], (TTerminRec{41, 43, 1}));
  // Deleting the focused term; the empty last row deletes nothing.
  dlg.TerminyGrid()->setCurrentCell(1, 0);
  dlg.DeleteBtnClick();
  dlg.TerminyGrid()->setCurrentCell(2, 0);
  dlg.DeleteBtnClick();
  EXPECT_EQ(dlg.Terminy(), (TTerminyArr{{41, 43, 1}, {61, 62, 0}}));
  EXPECT_EQ(Chart(dlg, 5), "...");
  ASSERT_TRUE(dlg.OKBtnClick());
  EXPECT_EQ(NactiTerminy(UdrzbaStreamBytes(dlg.Record().Terminy)), (TTerminyArr{{41, 43, 1}, {61, 62, 0}}));
  EXPECT_EQ(dlg.Record().Cetnost, 2);
}

TEST_F(OperationDialog, TheFrequencyIsTheNumberOfTermsWhateverWasStored) {
  TTestOpDlg dlg;
  dlg.Setup(Stored({{11, 12, 0}, {31, 32, 0}, {51, 52, 1}}, 7), "Park", TUdrzbaOpDlg::wcematEdit);
  EXPECT_EQ(dlg.CetnostEd()->value(), 3);
  ASSERT_TRUE(dlg.OKBtnClick());
  EXPECT_EQ(dlg.Record().Cetnost, 3);
}

TEST_F(OperationDialog, TermsOfAnUnknownFormOpenOnlyToBeLookedAt) {
  TUdrzbaOpRec rec = Stored({});
  rec.Terminy = UdrzbaBytesStream(std::string("\x02\x00\x01\x00\x00\x00\x0B\x00\x0D\x00\x00", 11));
  TTestOpDlg dlg;
  dlg.Setup(rec, "Park", TUdrzbaOpDlg::wcematEdit);
  ASSERT_EQ(dlg.Warnings.size(), 1u);
  EXPECT_NE(dlg.Warnings[0].find("5/1"), std::string::npos) << dlg.Warnings[0];
  EXPECT_EQ(dlg.Mode(), TUdrzbaOpDlg::wcematShow);
  EXPECT_TRUE(dlg.OKBtn()->isHidden());
  EXPECT_FALSE(dlg.AddBtn()->isEnabled());
  EXPECT_FALSE(dlg.OKBtnClick()) << "a view gives no record back to be written";
}

TEST_F(OperationDialog, MarkingATermDoneBeforeItsMonthsTellsSoAndKeepsTheMark) {
  const struct {
    const char* What;
    int Year, Month;
    bool Told;
  } cases[] = {
      {"February, a term of May this year", 2026, 2, true},
      {"June, the term is over", 2026, 6, false},
      {"February of a later year", 2027, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TTestOpDlg dlg;
    dlg.Year = c.Year;
    dlg.Month = c.Month;
    dlg.Setup(Stored({{51, 53, 0}}), "Park", TUdrzbaOpDlg::wcematEdit);
    dlg.TerminyGrid()->setCurrentCell(0, 0);
    dlg.PriznakBtnClick();
    EXPECT_EQ(dlg.Infos.size(), c.Told ? 1u : 0u);
    EXPECT_EQ(dlg.Terminy()[0].Stav, 1);
  }
}

TEST_F(OperationDialog, OkRefusesAMissingFirmLevelOrOperation) {
  const struct {
    const char* What;
    std::int32_t Firm;
    std::uint16_t Level;
    std::int32_t Operation;
    bool NoLevels;  // without the asset economics: no level to offer
    std::string Refusal;
  } cases[] = {
      {"no firm", 0, 30, 7, false, "Není vybrána firma!"},
      {"a level not offered", 3, 55, 7, false, "Není určena vrstva !"},
      {"no levels at all", 3, 30, 7, true, "Není určena vrstva !"},
      {"no operation", 3, 30, 0, false, "Není určená operace !"},
      {"all there", 3, 30, 7, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Levels = c.NoLevels ? std::vector<tWCE_LevelRec>{} : std::vector<tWCE_LevelRec>{{30, "Strom"}, {80, "Trávník"}};
    TUdrzbaOpRec rec = Stored({});
    rec.IdPrice = {c.Firm, c.Level, c.Operation, false, "", 0};
    TTestOpDlg dlg;
    dlg.Setup(rec, "Park", TUdrzbaOpDlg::wcematEdit);
    EXPECT_EQ(dlg.OKBtnClick(), c.Refusal.empty());
    EXPECT_EQ(dlg.Warnings, c.Refusal.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Refusal});
  }
}

TEST_F(OperationDialog, WithoutSlopePricesOnlyTheFirstPriceIsStored) {
  Slope = false;
  TUdrzbaOpRec rec = Stored({});
  rec.SpecifPrice = {true, {5, 7, 9}};
  TTestOpDlg dlg;
  dlg.Setup(rec, "Park", TUdrzbaOpDlg::wcematEdit);
  EXPECT_TRUE(dlg.cbPriceBySlope()->isHidden());
  EXPECT_TRUE(dlg.edPriceUM(1)->isHidden());
  ASSERT_TRUE(dlg.OKBtnClick());
  EXPECT_EQ(dlg.Record().SpecifPrice, (TWCE_SpecifPriceRec{false, {5, 0, 0}}));
}

TEST_F(OperationDialog, TheOperationAndItsPricesComeFromThePriceList) {
  TTestOpDlg dlg;
  TUdrzbaOpRec rec;
  rec.Id = 5;
  rec.IdPrice.Firm = 4;
  dlg.PriceList = {{Mowing(3), {false, {12.5, 0, 0}}}, {{4, 80, 2, true, "DRUH", 6}, {true, {20, 30, 40}}}};
  SyncAsc->Time = EncodeDate(2027, 3, 1);
  dlg.Setup(rec, "Park", TUdrzbaOpDlg::wcematCreate);
  EXPECT_EQ(dlg.Record().Year, 2027) << "the server's year, not the desktop's";
  EXPECT_EQ(dlg.cbLevel()->currentText().toStdString(), "nezadáno");
  dlg.SelectOperationBtnClick();
  EXPECT_EQ(dlg.cbLevel()->currentText().toStdString(), "Trávník");
  EXPECT_EQ(dlg.cisOperation()->text().toStdString(), "2");
  ASSERT_TRUE(dlg.OKBtnClick());
  EXPECT_EQ(dlg.Record().IdPrice, (TWCE_IdPriceRec{4, 80, 2, true, "DRUH", 6}));
  EXPECT_EQ(dlg.Record().SpecifPrice, (TWCE_SpecifPriceRec{true, {20, 30, 40}}));
  EXPECT_EQ(dlg.Record().Id, 5);
}

TEST_F(OperationDialog, APastedOperationIsPricedByTheListAsItStandsNow) {
  {
    TTestOpDlg source;
    source.Setup(Stored({}), "Park", TUdrzbaOpDlg::wcematShow);
    source.CopyBtnClick();
  }
  // The list has the copied operation at a new price.
  TTestOpDlg dlg;
  dlg.PriceList = {{Mowing(3), {false, {14, 0, 0}}}};
  TUdrzbaOpRec rec;
  rec.Id = 6;
  rec.IdPrice.Firm = 4;
  dlg.Setup(rec, "Sad", TUdrzbaOpDlg::wcematCreate);
  ASSERT_TRUE(dlg.PasteBtn()->isEnabled());
  dlg.PasteBtnClick();
  EXPECT_TRUE(dlg.Warnings.empty());
  ASSERT_TRUE(dlg.OKBtnClick());
  EXPECT_EQ(dlg.Record().IdPrice, Mowing(3));
  EXPECT_EQ(dlg.Record().SpecifPrice.Price[0], 14);
  // The list no longer has it: said so, the firm taken over all the same.
  TTestOpDlg gone;
  gone.Setup(rec, "Sad", TUdrzbaOpDlg::wcematCreate);
  gone.PasteBtnClick();
  EXPECT_EQ(gone.Warnings, std::vector<std::string>{"Neexistující operace!"});
  EXPECT_EQ(gone.cbIdentFirmy()->text().toStdString(), "3");
  EXPECT_EQ(gone.edNazevFirmy()->text().toStdString(), "Zahradnictví Lípa");
}

class TTestOpBrw : public TUdrzbaOpBrw {
public:
  Ref<IjivDataSource> Shown;
  std::string Caption;
  TUdrzbaOpRec Entered;  // what the dialog gives a new operation
  std::vector<std::string> Errors;

protected:
  void Run(const Ref<IjivDataSource>& DataSource, const TWizardFields&, const std::string&,
           const std::string& BrowserCaption) override {
    Shown = DataSource;
    Caption = BrowserCaption;
  }
  bool RecordDialog(TUdrzbaOpRec& Rec, int Mode) override {
    if (Mode != TUdrzbaOpDlg::wcematCreate) return false;
    const std::int32_t id = Rec.Id;
    Rec = Entered;
    Rec.Id = id;
    return true;
  }
  void Warning(const std::string& Text) override { Errors.push_back(Text); }
  void Error(const std::string& Text) override { Errors.push_back(Text); }
};

class OperationList : public MaintenanceFixture {
protected:
  void SetUp() override {
    MaintenanceFixture::SetUp();
    TJivError error;
    Ops = TUdrzbaOpFile::Open(TjivTableOpenOptions{ooCanCreate, ooTestVersion, ooTestRecordSize}, "Udrzba", "", error);
    ASSERT_TRUE(Ops) << JivErrorText(error);
    for (const auto& [id, order] : {std::pair{4, 1}, std::pair{5, 1}, std::pair{5, 2}, std::pair{6, 1}}) {
      TUdrzbaOpRec r;
      r.Id = id;
      r.Order = order;
      r.IdPrice = Mowing(3);
      ASSERT_TRUE(Ops->AddRec(r));
    }
  }
  void TearDown() override {
    Ops->Close();
    Ops = nullptr;
    MaintenanceFixture::TearDown();
  }
  static std::vector<std::string> Keys(const Ref<IjivDataSource>& S) {
    std::vector<std::string> out;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(S->GetRecordSize()), 0);
    S->First();
    while (S->RecordRead(buf.data(), false)) {
      out.push_back(UdrzbaOpKeyText(S->GetTrueValue(buf.data(), "IdUdrzba").AsInteger(),
                                    S->GetTrueValue(buf.data(), "Order").AsInteger()));
      S->RecordNull(buf.data());
      if (!S->Next()) break;
    }
    return out;
  }
  void Open(TTestOpBrw& Brw) {
    Brw.RunExecute(5, 3, true, "", "Udrzba", "DATA", TablesJIV()->DefaultSession(),
                   TjivTableOpenOptions{ooTestVersion, ooTestRecordSize},
                   "Zahradnictví Lípa", "Park");
  }
  Ref<IUdrzbaOpFile> Ops;
};

TEST_F(OperationList, TheListOfAnAreaHoldsOnlyItsOperationsAndTheReviewAll) {
  TTestOpBrw brw;
  Open(brw);
  ASSERT_TRUE(brw.Shown);
  EXPECT_EQ(Keys(brw.Shown), (std::vector<std::string>{"5/1", "5/2"}));
  EXPECT_EQ(brw.Caption, "Seznam operací údržby  ( Údržba: 5 .. Park /   Firma: Zahradnictví Lípa )");
  TTestOpBrw review;
  review.RunReview("Udrzba", "");
  ASSERT_TRUE(review.Shown);
  EXPECT_EQ(Keys(review.Shown), (std::vector<std::string>{"4/1", "5/1", "5/2", "6/1"}));
  EXPECT_FALSE(review.Editable());
}

TEST_F(OperationList, ANewOperationTakesTheOrderAfterItsAreasLast) {
  TTestOpBrw brw;
  brw.Entered.IdPrice = {3, 30, 9, false, "", 0};
  brw.Entered.SpecifPrice.Price = {8, 0, 0};
  brw.Entered.Terminy = UdrzbaBytesStream(ZapisTerminy({{41, 42, 0}}));
  Open(brw);
  brw.InsertBtnClick();
  EXPECT_TRUE(brw.Errors.empty()) << brw.Errors.front();
  TUdrzbaOpRec added;
  ASSERT_TRUE(Ops->ReadRec(5, 3, added, true));
  EXPECT_EQ(added.IdPrice.Operation, 9);
  EXPECT_EQ(added.SpecifPrice.Price[0], 8);
  EXPECT_EQ(NactiTerminy(UdrzbaStreamBytes(added.Terminy)), (TTerminyArr{{41, 42, 0}}));
  EXPECT_FALSE(Ops->ExistId(6, 2)) << "another area's numbering is its own";
}

}  // namespace
}  // namespace korvi::udrzbatest
