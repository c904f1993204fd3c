// The lists of the events' firms, prices and legislative documents driven offscreen on the engine:
// a firm added, one held by another user neither edited nor deleted, a firm in use kept, the
// choice offering active firms only, the price choice's limits by type, firm and level, a price
// moved to another key in one archive step, and a legislative document added and deleted.
#include <gtest/gtest.h>

#include <QLabel>

#include <set>

#include <QTest>
#include <QTimer>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "economics/F_WCEFirmBrw.h"
#include "economics/F_WCELegislativeBrw.h"
#include "economics/F_WCEPriceBrw.h"
#include "layers/grf/I_GrfLayerState.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/I_MapCfg.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

const TjivTableOpenOptions BrwCreate{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize};

class TWCELockTools : public virtual IDbToolsMgr, public virtual IDbToolsLocks, public virtual TInterfacedObject {
public:
  Ref<ICodeBookMgr> CodeBookMgr() override { return nullptr; }
  Ref<ILockMgr> LockMgr() override { return Locks; }
  Ref<TLockMgr> Locks = MakeRef<TLockMgr>();
};

// The boxes and the editor of a list, answered by the test.
template <class TBrw, class TRec>
class TProbe : public TBrw {
public:
  TProbe() : TBrw(nullptr) {}
  using TBrw::UpdateActions;
  std::vector<std::string> Warnings, Errors, Questions;
  bool Answer = true;
  std::function<bool(TRec&, TWCEMaskActionType)> Edit;
  int Opened = 0;

protected:
  void Warning(const std::string& Text) override { Warnings.push_back(Text); }
  void Error(const std::string& Text) override { Errors.push_back(Text); }
  bool Question(const std::string& Text) override {
    Questions.push_back(Text);
    return Answer;
  }
  bool RecordDialog(TRec& Rec, TWCEMaskActionType Action) override {
    ++Opened;
    return Edit && Edit(Rec, Action);
  }
};
using TFirmProbe = TProbe<TWCEFirmBrw, TWCEFirmRec>;
using TPriceProbe = TProbe<TWCEPriceBrw, TWCEPriceRec>;
using TLegislativeProbe = TProbe<TWCELegislativeBrw, TWCELegislativeRec>;

class WCEBrowsers : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    Registry->SetCfg(MakeRef<TCfgMgr>(MakeRef<TMemCfgStorage>()));
    Tools->Locks->Activate();
    Registry->SetDbTools(Tools);
    TJivError error;
    Firms = TWCEFirmFile::Open(BrwCreate, error);
    ASSERT_TRUE(Firms) << JivErrorText(error);
  }
  void TearDown() override {
    if (Firms) Firms->Close();
    Firms = nullptr;
    Tools->Locks->Deactivate();
    Registry->SetDbTools(nullptr);
    TablesFixture::TearDown();
  }
  // Runs Body once the list is up, then closes it.
  template <class TBrw>
  static void Run(TBrw& B, std::function<void()> Start, std::function<void()> Body) {
    QTimer::singleShot(0, [&B, Body] {
      Body();
      B.SetModalResult(mrCancel);
    });
    Start();
  }
  static void GoToRow(TBrowserDlg& D, int Row) {
    QTest::keyClick(D.Grid(), Qt::Key_Home);
    for (int i = 0; i < Row; ++i) QTest::keyClick(D.Grid(), Qt::Key_Down);
  }
  TWCEFirmRec Firm(std::int32_t Id, const std::string& Name, bool Active = true) {
    TWCEFirmRec r;
    r.Active = Active;
    r.Id = Id;
    r.Nazev = Name;
    return r;
  }
  Ref<TWCELockTools> Tools = MakeRef<TWCELockTools>();
  Ref<IWCEFirmFile> Firms;
  TSilentModeScope Silent{true};
};

TEST_F(WCEBrowsers, FirmsAreAddedAndAFirmHeldOrInUseStays) {
  ASSERT_TRUE(Firms->AddRec(Firm(5, "Lípa")));
  TFirmProbe b;
  b.Edit = [](TWCEFirmRec& R, TWCEMaskActionType Action) {
    if (Action != wcematCreate) return false;
    EXPECT_EQ(R.Id, 6);  // the next number is proposed
    R.Nazev = "Buk";
    return true;
  };
  Run(b, [&] { b.RunExecute(true); },
      [&] {
        EXPECT_TRUE(b.InsertBtn()->isEnabled());
        b.InsertBtnClick();
        EXPECT_EQ(b.Grid()->RootNodeCount(), 2u);
        // Held by another user: no editor, and the warning names the firm.
        const TGrfIdt key = TGrfIdt::Make(0, 0, 0, 5);
        SysAdmin->User = 2;
        ASSERT_TRUE(Tools->Locks->Acquire("DATA", WCEFirmTableName, key, "editace", false));
        SysAdmin->User = 1;
        GoToRow(b, 0);
        b.Opened = 0;
        b.EditBtnClick();
        EXPECT_EQ(b.Opened, 0);
        ASSERT_EQ(b.Warnings.size(), 1u);
        EXPECT_EQ(b.Warnings[0].rfind("Záznam firmy PKU 5 ", 0), 0u) << b.Warnings[0];
        b.DeleteBtnClick();
        EXPECT_TRUE(Firms->ExistId(5));
        SysAdmin->User = 2;
        ASSERT_TRUE(Tools->Locks->Release("DATA", WCEFirmTableName, key));
        SysAdmin->User = 1;
        // Priced: the deletion is refused with the counts.
        TJivError error;
        const Ref<IWCEPriceFile> prices = TWCEPriceFile::Open(BrwCreate, error);
        ASSERT_TRUE(prices);
        TWCEPriceRec p;
        p.IdPrice = {5, 30, 1, false, "", 0};
        p.SpecifPrice.Price[0] = 10;
        ASSERT_TRUE(prices->AddRec(p));
        b.Warnings.clear();
        b.DeleteBtnClick();
        EXPECT_TRUE(Firms->ExistId(5));
        ASSERT_EQ(b.Warnings.size(), 1u);
        EXPECT_EQ(b.Warnings[0], "Firmu PKU 5 nelze vymazat, je použita: ceny 1, legislativní dokumenty 0, události 0.");
        EXPECT_EQ(b.Questions.back(), "Vymazat záznam firmy PKU 5?");
        // Unused: deleted after the question.
        GoToRow(b, 1);
        b.DeleteBtnClick();
        EXPECT_FALSE(Firms->ExistId(6));
        EXPECT_EQ(b.Grid()->RootNodeCount(), 1u);
        prices->Close();
      });
  EXPECT_TRUE(b.Errors.empty());
}

// "Prohlížení dokumentace" looks at a firm's documents read-only and outside any archive step;
// "Editace dokumentace" edits them inside one.
TEST_F(WCEBrowsers, AFirmsDocumentsAreViewedReadOnlyAndEditedInAnArchiveStep) {
  ASSERT_TRUE(Firms->AddRec(Firm(5, "Lípa")));
  struct TCall {
    TGrfIdt Key;
    std::string Table;
    bool Editable, AllStores;
    std::size_t Steps;
  };
  std::vector<TCall> calls;
  TWCECodeBookHooks& h = WCECodeBookHooks();
  h.Documents = [&](const TGrfIdt& Key, const std::string&, const std::string& Table, bool Editable, bool AllStores) {
    calls.push_back({Key, Table, Editable, AllStores, Archive->Steps.size() - static_cast<std::size_t>(Archive->Ended)});
  };
  h.AnyDocument = [](const TGrfIdt&, const std::string&, const std::string&) { return true; };
  TFirmProbe b;
  Archive->Steps.clear();
  Archive->Ended = 0;
  Run(b, [&] { b.RunExecute(true); },
      [&] {
        GoToRow(b, 0);
        b.UpdateActions();
        EXPECT_TRUE(b.ViewDocBtn()->isEnabled());
        EXPECT_TRUE(b.EditDocBtn()->isEnabled());
        b.ViewDocBtnClick();
        b.EditDocBtnClick();
      });
  WCECodeBookHooks() = {};
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Key, TGrfIdt::Make(0, 0, 0, 5));
  EXPECT_EQ(calls[0].Table, "FIRMY_PKU_DC");
  EXPECT_FALSE(calls[0].Editable);
  EXPECT_EQ(calls[0].Steps, 0u);  // no step open while looking
  EXPECT_TRUE(calls[1].Editable);
  EXPECT_EQ(calls[1].Steps, 1u);
  EXPECT_EQ(Archive->Steps, (std::vector<std::string>{"editace dokumentace firem PKU"}));
  EXPECT_EQ(Archive->Depth, 0);
}

TEST_F(WCEBrowsers, TheChoiceOffersActiveFirmsOnlyAndAListWithoutTheEditRightIsReadOnly) {
  ASSERT_TRUE(Firms->AddRec(Firm(1, "Lípa")));
  ASSERT_TRUE(Firms->AddRec(Firm(2, "Buk", false)));
  TFirmProbe choice;
  std::int32_t id = 0;
  Run(choice, [&] { choice.RunVyber(id); }, [&] { EXPECT_EQ(choice.Grid()->RootNodeCount(), 1u); });
  TFirmProbe list;
  Run(list, [&] { list.RunExecute(false); },
      [&] {
        EXPECT_EQ(list.Grid()->RootNodeCount(), 2u);
        EXPECT_FALSE(list.InsertBtn()->isEnabled());
        EXPECT_FALSE(list.EditBtn()->isEnabled());
        list.InsertBtnClick();
        EXPECT_EQ(list.Opened, 0);
      });
}

// The price choice offers the prices of the event type, of the firm when one is given and of its
// level when that is given too; the choice of several prices keys each price by its whole key
// text, so two prices that differ only in the linked code book's name are two lines.
TEST_F(WCEBrowsers, ThePriceChoiceOffersTheTypesFirmsAndLevelsPrices) {
  TJivError error;
  const Ref<IWCEPriceFile> prices = TWCEPriceFile::Open(BrwCreate, error);
  ASSERT_TRUE(prices);
  struct TStored {
    std::uint8_t Type;
    TWCE_IdPriceRec Id;
  };
  const TStored stored[] = {
      {WCETypeOperating, {5, 30, 1, false, "", 0}},
      {WCETypeOperating, {5, 30, 2, true, "TYPSTROMU", 3}},
      {WCETypeOperating, {5, 30, 2, true, "FYZIO", 3}},
      {WCETypeOperating, {5, 80, 1, false, "", 0}},
      {WCETypeOperating, {6, 30, 1, false, "", 0}},
      {WCETypeCapital, {5, 30, 7, false, "", 0}},
  };
  for (const TStored& p : stored) {
    TWCEPriceRec r;
    r.WCEType = p.Type;
    r.IdPrice = p.Id;
    r.SpecifPrice.Price[0] = 10;
    ASSERT_TRUE(prices->AddRec(r));
  }
  struct TCase {
    std::uint8_t Type;
    std::int32_t Firm;
    std::uint16_t Level;
    unsigned Offered;
  } cases[] = {
      {WCETypeOperating, 0, 0, 5}, {WCETypeOperating, 5, 0, 4}, {WCETypeOperating, 5, 30, 3},
      {WCETypeOperating, 5, 80, 1}, {WCETypeOperating, 6, 80, 0}, {WCETypeOperating, 7, 0, 0},
      {WCETypeCapital, 5, 30, 1},   {WCETypeCapital, 6, 0, 0},
      // Without a firm the level alone limits nothing: every price of the type.
      {WCETypeOperating, 0, 80, 5},
  };
  for (const TCase& c : cases) {
    TPriceProbe choice;
    unsigned offered = 99;
    TWCE_IdPriceRec id;
    TWCE_SpecifPriceRec specif;
    Run(choice, [&] { choice.RunVyber(c.Type, c.Firm, c.Level, id, specif); },
        [&] { offered = choice.Grid()->RootNodeCount(); });
    EXPECT_EQ(offered, c.Offered) << int{c.Type} << " " << c.Firm << " " << c.Level;
  }
  const std::vector<TWCEPriceBrw::TMultiVyberItem> items = TWCEPriceBrw::MultiVyberItems(*prices, WCETypeOperating);
  std::set<std::string> keys;
  for (const auto& i : items) keys.insert(i.Key);
  EXPECT_EQ(items.size(), 5u);
  EXPECT_EQ(keys.size(), 5u);
  EXPECT_TRUE(keys.count(WCEPriceKeyText(WCETypeOperating, {5, 30, 2, true, "TYPSTROMU", 3})));
  EXPECT_TRUE(keys.count(WCEPriceKeyText(WCETypeOperating, {5, 30, 2, true, "FYZIO", 3})));
  EXPECT_EQ(TWCEPriceBrw::MultiVyberItems(*prices, WCETypeCapital).size(), 1u);
  prices->Close();
}

// The several prices' choice: the filter narrows the rows the "all" command ticks, the other
// command unticks every row, hidden or not, and prices chosen before stay ticked.
TEST(WCEPriceChecklist, TheCommandsOverTheFilterAndTheCount) {
  const std::vector<TWCEPriceBrw::TMultiVyberItem> items = {
      {"k1", "Zahradnictví Novák  |  30 strom  |  operace 2"},
      {"k2", "Zahradnictví Novák  |  40 keř  |  operace 2"},
      {"k3", "Lesy města  |  30 strom  |  operace 7"},
      {"k4", "Lesy města  |  80 trávník  |  operace 1"},
  };
  struct TCase {
    const char* Before;  // keys ticked when the choice opens, comma-separated
    const char* Filter;
    bool All, Clear;
    const char* After;
    int Count;
  } cases[] = {
      {"", "", false, false, "", 0},
      {"k2", "", false, false, "k2", 1},
      {"", "strom", true, false, "k1,k3", 2},
      {"", "NOVÁK", true, false, "k1,k2", 2},
      {"k4", "operace 2", true, false, "k1,k2,k4", 3},
      {"", "nic takového", true, false, "", 0},  // an empty result leaves the choice as it was
      {"k1,k3", "keř", false, true, "", 0},      // unticking takes the hidden rows too
      {"", "", true, false, "k1,k2,k3,k4", 4},
  };
  const auto keys = [](const char* List) {
    std::set<std::string> out;
    std::string s = List;
    for (std::size_t from = 0; !s.empty() && from <= s.size();) {
      const std::size_t at = std::min(s.find(',', from), s.size());
      out.insert(s.substr(from, at - from));
      from = at + 1;
    }
    return out;
  };
  qttest::EnsureApp();
  for (const TCase& c : cases) {
    TWCEPriceChecklist d(nullptr, WCETypeOperating, items, keys(c.Before));
    d.SetFilter(QString::fromStdString(c.Filter));
    if (c.All) d.SetAllForFilter();
    if (c.Clear) d.ClearAll();
    EXPECT_EQ(d.Chosen(), keys(c.After)) << c.Before << " / " << c.Filter;
    EXPECT_EQ(d.Count(), c.Count) << c.Before << " / " << c.Filter;
    EXPECT_EQ(d.findChild<QLabel*>("Pocet")->text().toInt(), c.Count);
  }
}

TEST_F(WCEBrowsers, APriceMovedToAnotherKeyIsOneArchiveStep) {
  TJivError error;
  const Ref<IWCEPriceFile> prices = TWCEPriceFile::Open(BrwCreate, error);
  ASSERT_TRUE(prices);
  TWCEPriceRec p;
  p.IdPrice = {5, 30, 1, false, "", 0};
  p.SpecifPrice.Price[0] = 10;
  ASSERT_TRUE(prices->AddRec(p));
  TPriceProbe b;
  b.Edit = [](TWCEPriceRec& R, TWCEMaskActionType Action) {
    if (Action != wcematEdit) return false;
    R.IdPrice.Operation = 2;
    return true;
  };
  Archive->Steps.clear();
  Run(b, [&] { b.RunExecute(true); },
      [&] {
        EXPECT_EQ(b.Grid()->RootNodeCount(), 1u);
        GoToRow(b, 0);
        b.EditBtnClick();
      });
  EXPECT_TRUE(b.Errors.empty());
  EXPECT_FALSE(prices->ExistIdPrice(0, p.IdPrice));
  p.IdPrice.Operation = 2;
  EXPECT_TRUE(prices->ExistIdPrice(0, p.IdPrice));
  EXPECT_EQ(Archive->Steps, (std::vector<std::string>{"editace v databázi cen PKU"}));
  prices->Close();
}

TEST_F(WCEBrowsers, LegislativeDocumentsAreAddedAndDeleted) {
  TLegislativeProbe b;
  b.Edit = [](TWCELegislativeRec& R, TWCEMaskActionType Action) {
    if (Action != wcematCreate) return false;
    R.Specif = "SOD 1";
    R.Firm = 0;
    return true;
  };
  Run(b, [&] { b.RunExecute(true); },
      [&] {
        b.InsertBtnClick();
        EXPECT_EQ(b.Grid()->RootNodeCount(), 1u);
        GoToRow(b, 0);
        b.DeleteBtnClick();
        EXPECT_EQ(b.Questions.back(), "Vymazat záznam legislativního dokumentu PKU 1?");
        EXPECT_EQ(b.Grid()->RootNodeCount(), 0u);
      });
  EXPECT_TRUE(b.Errors.empty());
  EXPECT_TRUE(b.Warnings.empty());
}

}  // namespace
}  // namespace korvi
