// The taxa shares of the group masks: the items' text form, the sum kept at most 100 % on adding
// and changing, the place of a new item and the selection after a removal, the buttons by the
// count and the editing switch, and the share dialog's checks and its taxon chosen from the
// catalogue.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QToolButton>

#include <deque>
#include <map>

#include "dbaccess/tests/QtTestEnv.h"
#include "greenery/Korvi_TaxonCatalogue.h"
#include "greenery/Korvi_TaxonyFrame.h"
#include "ui/crEdit.h"
#include "ui/crSpinEdit.h"

namespace korvi {
namespace {

class TTestTaxa : public IKorviTaxonCatalogue {
public:
  std::map<std::int32_t, std::string> Names{{7, "lípa srdčitá - Tilia cordata"}, {8, "dub letní - Quercus robur"},
                                            {9, "buk lesní - Fagus sylvatica"}};
  std::int32_t Chosen = 0;
  std::vector<std::int32_t> Viewed;
  std::string VratNazevCS_Lat(std::int32_t Taxon) override {
    if (Taxon == 0) return "nezadáno";
    const auto it = Names.find(Taxon);
    return it == Names.end() ? "" : it->second;
  }
  bool Vyber(std::int32_t& Taxon) override {
    if (Chosen == 0) return false;
    Taxon = Chosen;
    return true;
  }
  void View(std::int32_t Taxon) override { Viewed.push_back(Taxon); }
};

// A frame whose share dialog answers from a script and whose warnings are collected.
class TTestFrame : public TTaxonyFrame {
public:
  using TTaxonyFrame::TTaxonyFrame;
  std::deque<tZastoupeniTaxonuRec> Answers;  // an empty script cancels
  std::vector<std::string> Captions, Warnings;

protected:
  bool ShareDialog(tZastoupeniTaxonuRec& Rec, const std::string& Msg) override {
    Captions.push_back(Msg);
    if (Answers.empty()) return false;
    Rec = Answers.front();
    Answers.pop_front();
    return true;
  }
  void Warning(const std::string& Text) override { Warnings.push_back(Text); }
};

class TaxonShares : public ::testing::Test {
protected:
  void SetUp() override {
    qttest::EnsureApp();
    SetKorviTaxa(Taxa);
  }
  void TearDown() override { SetKorviTaxa(nullptr); }
  static std::vector<std::string> Names(TTaxonyFrame& F) {
    std::vector<std::string> r;
    for (int i = 0; i < F.Taxony()->count(); ++i) {
      const std::string item = F.Taxony()->item(i)->data(Qt::UserRole).toString().toStdString();
      r.push_back(TaxonShareText(item) + " " + item.substr(13));
    }
    return r;
  }
  std::shared_ptr<TTestTaxa> Taxa = std::make_shared<TTestTaxa>();
};

TEST_F(TaxonShares, ItemsHoldNumberShareAndNameAndDrawTheShareWithoutLeadingZeros) {
  EXPECT_EQ(TaxonShareItem(7, 50, "lípa"), "000000000705" "0lípa");
  const struct {
    std::string Item;
    std::int32_t Cislo;
    int Share;
    std::string Drawn;
  } cases[] = {{TaxonShareItem(7, 5, "x"), 7, 5, "  5 %"},      {TaxonShareItem(12, 100, ""), 12, 100, "100 %"},
               {TaxonShareItem(0, 0, "nezadáno"), 0, 0, "  0 %"}, {TaxonShareItem(2147483647, 50, ""), 2147483647, 50, " 50 %"},
               {"abc", 0, 0, "    %"},                             {"0000000003x7", 3, 0, "x7  %"}};
  for (const auto& c : cases) {
    const tZastoupeniTaxonuRec r = TaxonShareOfItem(c.Item);
    EXPECT_EQ(r.Cislo, c.Cislo) << c.Item;
    EXPECT_EQ(r.Zastoupeni, c.Share) << c.Item;
    EXPECT_EQ(TaxonShareText(c.Item), c.Drawn) << c.Item;
  }
}

TEST_F(TaxonShares, TheSumStaysAtMostOneHundredPercent) {
  TTestFrame f;
  f.SetZastoupeniTaxonu({{7, 60}, {8, 30}});
  f.SetEdit(true);
  // Adding 20 to 90 is refused and the list stays as it was.
  f.Answers = {{9, 20}};
  f.InsertBtnClick();
  EXPECT_EQ(f.Warnings, std::vector<std::string>{"Součet zastoupení v taxonech je větší než 100% !"});
  EXPECT_EQ(f.ZastoupeniTaxonu(), (TZastoupeniTaxonu{{7, 60}, {8, 30}}));
  // Changing the 30 into 40 passes (100), into 41 does not.
  f.Taxony()->setCurrentRow(1);
  f.Answers = {{8, 40}};
  f.TaxonyDblClick();
  EXPECT_EQ(f.ZastoupeniTaxonu(), (TZastoupeniTaxonu{{7, 60}, {8, 40}}));
  EXPECT_EQ(f.Taxony()->currentRow(), 1);
  f.Answers = {{9, 41}};
  f.TaxonyDblClick();
  EXPECT_EQ(f.ZastoupeniTaxonu(), (TZastoupeniTaxonu{{7, 60}, {8, 40}}));
  EXPECT_EQ(f.Warnings.size(), 2u);
  // A change that keeps the sum takes the new taxon with its name read afresh.
  f.Answers = {{9, 40}};
  f.TaxonyDblClick();
  EXPECT_EQ(Names(f), (std::vector<std::string>{" 60 % lípa srdčitá - Tilia cordata", " 40 % buk lesní - Fagus sylvatica"}));
  EXPECT_EQ(f.Captions, (std::vector<std::string>{"Přidání taxonu", "Změna taxonu", "Změna taxonu", "Změna taxonu"}));
}

TEST_F(TaxonShares, NewItemsGoAfterTheSelectedOneAndRemovalsSelectTheNext) {
  TTestFrame f;
  f.SetEdit(true);
  f.Answers = {{7, 10}};
  f.InsertBtnClick();  // nothing selected: at the top
  f.Taxony()->clearSelection();
  f.Taxony()->setCurrentRow(-1);
  f.Answers = {{8, 20}};
  f.InsertBtnClick();  // still at the top
  EXPECT_EQ(f.ZastoupeniTaxonu(), (TZastoupeniTaxonu{{8, 20}, {7, 10}}));
  EXPECT_EQ(f.Taxony()->currentRow(), 0);
  f.Taxony()->setCurrentRow(1);
  f.Answers = {{9, 30}};
  f.InsertBtnClick();
  f.Taxony()->setCurrentRow(1);
  f.Answers = {{0, 5}};
  f.InsertBtnClick();  // after the second of three: the third
  EXPECT_EQ(f.ZastoupeniTaxonu(), (TZastoupeniTaxonu{{8, 20}, {7, 10}, {0, 5}, {9, 30}}));
  EXPECT_EQ(f.Taxony()->currentRow(), 2);
  // Removing the last selects the new last; removing the only one leaves nothing selected.
  f.Taxony()->setCurrentRow(3);
  f.DeleteBtnClick();
  EXPECT_EQ(f.Taxony()->currentRow(), 2);
  f.Taxony()->setCurrentRow(0);
  f.DeleteBtnClick();
  EXPECT_EQ(f.ZastoupeniTaxonu(), (TZastoupeniTaxonu{{7, 10}, {0, 5}}));
  EXPECT_EQ(f.Taxony()->currentRow(), 0);
  f.DeleteBtnClick();
  f.DeleteBtnClick();
  EXPECT_EQ(f.Taxony()->count(), 0);
  EXPECT_EQ(f.Taxony()->currentRow(), -1);
  EXPECT_FALSE(f.DeleteBtn()->isEnabled());
  EXPECT_TRUE(f.InsertBtn()->isEnabled());
  // A cancelled dialog adds nothing.
  f.InsertBtnClick();
  EXPECT_EQ(f.Taxony()->count(), 0);
}

TEST_F(TaxonShares, TheButtonsFollowTheCountAndTheEditingSwitch) {
  TTestFrame f;
  EXPECT_FALSE(f.InsertBtn()->isEnabled());
  EXPECT_FALSE(f.DeleteBtn()->isEnabled());
  TZastoupeniTaxonu fifteen(15, {7, 1});
  f.SetZastoupeniTaxonu(fifteen);
  EXPECT_FALSE(f.InsertBtn()->isEnabled());
  EXPECT_FALSE(f.DeleteBtn()->isEnabled());
  // Without editing a double click changes nothing.
  f.Taxony()->setCurrentRow(0);
  f.Answers = {{8, 2}};
  f.TaxonyDblClick();
  EXPECT_TRUE(f.Captions.empty());
  f.SetEdit(true);
  EXPECT_FALSE(f.InsertBtn()->isEnabled());  // fifteen is the most
  EXPECT_TRUE(f.DeleteBtn()->isEnabled());
  f.InsertBtnClick();
  EXPECT_EQ(f.Taxony()->count(), 15);
  // A sixteenth comes only through the property (the masks store the first fifteen).
  f.SetZastoupeniTaxonu({{9, 1}});
  EXPECT_EQ(f.ZastoupeniTaxonu().size(), 16u);
  f.DeleteBtnClick();
  f.DeleteBtnClick();
  EXPECT_TRUE(f.InsertBtn()->isEnabled());
}

class TTestShareDlg : public TZastoupeniTaxonuDlg {
public:
  using TZastoupeniTaxonuDlg::TZastoupeniTaxonuDlg;
  std::vector<std::string> Warnings;

protected:
  void Warning(const std::string& Text) override { Warnings.push_back(Text); }
};

TEST_F(TaxonShares, TheShareDialogWantsATaxonAndAShare) {
  const struct {
    tZastoupeniTaxonuRec Start;
    std::int32_t Chosen;
    int Share;
    std::vector<std::string> Warnings;
  } cases[] = {{{0, 50}, 0, 0, {"Taxon není zadán !", "Zastoupení není zadáno !"}},
               {{0, 50}, 0, 50, {"Taxon není zadán !"}},
               {{7, 50}, 0, 0, {"Zastoupení není zadáno !"}},
               {{0, 50}, 8, 25, {}},
               {{7, 10}, 0, 100, {}}};
  for (const auto& c : cases) {
    TTestShareDlg dlg;
    dlg.Setup(c.Start, "Přidání taxonu");
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Přidání taxonu");
    Taxa->Chosen = c.Chosen;
    dlg.cbTaxonButtonClick();
    dlg.edtZastoupeni()->SetValue(TVariant(c.Share));
    dlg.OKBtnClick();
    EXPECT_EQ(dlg.Warnings, c.Warnings);
    EXPECT_EQ(dlg.ModalResult() == mrOk, c.Warnings.empty());
    const std::int32_t taxon = c.Chosen ? c.Chosen : c.Start.Cislo;
    EXPECT_EQ(dlg.Share(), (tZastoupeniTaxonuRec{taxon, static_cast<std::uint8_t>(c.Share)}));
    EXPECT_EQ(dlg.cbTaxon()->Text(), Taxa->VratNazevCS_Lat(taxon));
  }
  // A number the catalogue does not know shows no name and no information button.
  TTestShareDlg dlg;
  dlg.Setup({42, 10}, "Změna taxonu");
  EXPECT_EQ(dlg.cbTaxon()->Text(), "");
  EXPECT_FALSE(dlg.InfoTaxonBtn()->isEnabled());
  dlg.Setup({0, 10}, "Změna taxonu");
  EXPECT_EQ(dlg.cbTaxon()->Text(), "nezadáno");
  EXPECT_TRUE(dlg.InfoTaxonBtn()->isEnabled());
  dlg.Setup({9, 10}, "Změna taxonu");
  dlg.InfoTaxonBtnClick();
  EXPECT_EQ(Taxa->Viewed, std::vector<std::int32_t>{9});
}

}  // namespace
}  // namespace korvi
