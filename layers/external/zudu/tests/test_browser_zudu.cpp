// The list of actions and the layer's commands: rows with the drawing switches and the status
// count, the delete behind its question and its right, and the rights the module registers.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>

#include <map>
#include <string>
#include <vector>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/external/zudu/A_LayerDsp.h"
#include "layers/external/zudu/Br_Zudu.h"
#include "layers/external/zudu/S_LayerDsp.h"
#include "objects/T_PileElement.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

class TRightsList : public virtual IRightsReg, public virtual TInterfacedObject {
public:
  void RegisterRight(const std::string& KeyPath, const std::string& CaptionPath, TSystemGroup Group) override {
    Rights[KeyPath] = {CaptionPath, Group};
  }
  std::map<std::string, std::pair<std::string, TSystemGroup>> Rights;
};

class TBrowserPostingAsc : public tablestest::TTestAsc {
public:
  void PostMessage(int MsgKind) override { Posted.push_back(MsgKind); }
  std::vector<int> Posted;
};

class BrowserZudu : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    PostingAsc = MakeRef<TBrowserPostingAsc>();
    Registry->SetASC(PostingAsc);
    Layer = TLayerDsp::CreateWithCfg();
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
    for (std::int32_t n : {1, 2, 3}) {
      Ref<IPileLine> l = QueryInterface<IPileLine>(CreatePileElement(pkLine));
      l->SetDescription({{700000.0 + n, 1000000}, {700010.0 + n, 1000020}});
      l->SetIdt(TGrfIdt::Make(pkLine, 10, 0, n));
      l->SetLevel(10);
      ASSERT_TRUE(Layer->File()->Write(l));
      TZuduDatRec r;
      r.Id = n;
      r.Ec = "E" + std::to_string(n);
      r.Nazev = "Chodník č. " + std::to_string(n);
      r.Rok = 2026;
      r.Count = 1;
      r.Rect = {{static_cast<std::uint32_t>((700000 + n) * 1000), 1000000000u},
                {static_cast<std::uint32_t>((700010 + n) * 1000), 1000020000u}};
      ASSERT_TRUE(Layer->ActionDatWrite(r));
    }
    ASSERT_TRUE(Layer->File()->Flush());
    Layer->ReloadInfo();
  }
  void TearDown() override {
    Layer->Deactivate();
    Layer = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  Ref<TBrowserPostingAsc> PostingAsc;
  Ref<TLayerDsp> Layer;
};

TEST_F(BrowserZudu, RowsCarryTheDrawingSwitchesAndTheStatusCountsThem) {
  TfrmBrZudu b(Layer.get());
  EXPECT_EQ(b.windowTitle().toStdString(), "Seznam akcí ZUDU");
  ASSERT_EQ(b.Rows(), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(b.List()->item(1, 2)->text().toStdString(), "Chodník č. 2");
  EXPECT_EQ(b.StatusText(), " Vybrané: 3  ");
  b.List()->item(1, 0)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(Layer->Cfg()->GetActionDraw(2));
  EXPECT_EQ(b.StatusText(), " Vybrané: 2  ");
  b.SwitchAll(-1);
  EXPECT_EQ(Layer->Cfg()->ActionDrawCount(), 1);
  EXPECT_TRUE(Layer->Cfg()->GetActionDraw(2));
  EXPECT_EQ(b.List()->item(1, 0)->checkState(), Qt::Checked);
  b.SwitchAll(0);
  EXPECT_EQ(b.StatusText(), "");
  b.SwitchAll(1);
  EXPECT_EQ(b.StatusText(), " Vybrané: 3  ");
}

TEST_F(BrowserZudu, DeleteAsksThenTakesTheActionAndTellsTheOtherClients) {
  TfrmBrZudu b(Layer.get());
  std::vector<std::string> asked;
  bool answer = false;
  b.SetAskDelete([&](const std::string& Q) {
    asked.push_back(Q);
    return answer;
  });
  b.FocusRow(1);
  ASSERT_TRUE(b.DeleteButton()->isEnabled());
  b.DeleteButton()->click();
  EXPECT_EQ(asked, (std::vector<std::string>{"Smazat akci E2 Chodník č. 2?"}));
  EXPECT_TRUE(Layer->ActionExists(2));
  EXPECT_TRUE(PostingAsc->Posted.empty());
  answer = true;
  b.DeleteButton()->click();
  EXPECT_FALSE(Layer->ActionExists(2));
  EXPECT_EQ(b.Rows(), (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(Layer->Actions(), (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(PostingAsc->Posted, (std::vector<int>{mtUpdateZudu}));
  int left = 0;
  Layer->File()->Read(pmNone, "", 0, TMapRectF{{699000, 999000}, {701000, 1001000}, 0}, nullptr,
                      [&](const Ref<IPileElement>& E) { left += E->Number() == 2; }, nullptr);
  EXPECT_EQ(left, 0);
  // The last actions go too: an empty list, no count.
  b.FocusRow(0);
  b.DeleteButton()->click();
  b.FocusRow(0);
  b.DeleteButton()->click();
  EXPECT_TRUE(b.Rows().empty());
  EXPECT_EQ(b.StatusText(), "");
  EXPECT_FALSE(b.DeleteButton()->isEnabled());
  EXPECT_TRUE(Layer->Actions().empty());
}

TEST_F(BrowserZudu, DeleteNeedsItsRight) {
  SysAdmin->RightsMgr->AllowAll = false;
  TfrmBrZudu b(Layer.get());
  b.FocusRow(0);
  EXPECT_FALSE(b.DeleteButton()->isEnabled());
  b.DeleteFocused();
  EXPECT_TRUE(Layer->ActionExists(1));
  SysAdmin->RightsMgr->Granted[ZuduRightDelete] = true;
  TfrmBrZudu allowed(Layer.get());
  allowed.FocusRow(0);
  EXPECT_TRUE(allowed.DeleteButton()->isEnabled());
}

TEST(DspActions, RegistersTheLayersRightsAndShowsTheListOnlyWithItsRight) {
  qttest::EnsureApp();
  TLayerDspActions module(nullptr, nullptr, nullptr);
  Ref<TRightsList> reg = MakeRef<TRightsList>();
  module.RegisterRights(reg);
  EXPECT_EQ(reg->Rights.size(), 12u);
  struct TCase {
    const char* Key;
    const char* Caption;
    TSystemGroup Group;
  };
  const TCase cases[] = {
      {"Tools\\Dsp\\Action\\ShowDat", "Nástroje\\ZUDU\\Akce\\Prohlížet záznam", sgGuests},
      {"Tools\\Dsp\\Action\\New", "Nástroje\\ZUDU\\Akce\\Nová", sgAdministrators},
      {"Tools\\Dsp\\Action\\Delete", "Nástroje\\ZUDU\\Akce\\Smazat", sgAdministrators},
      {"Tools\\Dsp\\Browser", "Nástroje\\ZUDU\\Seznam akcí", sgGuests},
      {"Localization\\DspBrw", "Vyhledat\\Akce ZUDU", sgGuests},
  };
  for (const TCase& c : cases) {
    ASSERT_TRUE(reg->Rights.count(c.Key)) << c.Key;
    EXPECT_EQ(reg->Rights[c.Key].first, c.Caption);
    EXPECT_EQ(reg->Rights[c.Key].second, c.Group) << c.Key;
  }
  EXPECT_EQ(module.A_DspBrowser->text().toStdString(), "Seznam akcí ...");
  Ref<tablestest::TTestRights> rights = MakeRef<tablestest::TTestRights>();
  rights->AllowAll = false;
  module.RefreshRights(rights);
  EXPECT_FALSE(module.A_DspBrowser->isVisible());
  rights->Granted[ZuduRightBrowser] = true;
  module.RefreshRights(rights);
  EXPECT_TRUE(module.A_DspBrowser->isVisible());
}

}  // namespace
}  // namespace korvi
