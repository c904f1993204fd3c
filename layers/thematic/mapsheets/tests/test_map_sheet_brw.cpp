// The sheet browser over a table of base sheets: the local filter around the working area, the
// sheet found from a base sheet and a typed number, refusals that keep the list open, and the
// layer's browser giving the sheet object the find menu shows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/thematic/mapsheets/Br_MapSheet.h"
#include "layers/thematic/mapsheets/S_LayerMSH.h"
#include "ui/I_MapCfg.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

class TTestMapSheetBrw : public TMapSheetBrw {
public:
  TMapRectF Working{};
  bool WholeAnswer = false;
  int WholeAsked = 0;
  std::vector<std::string> Infos;

protected:
  TMapRectF WorkingRect() override { return Working; }
  bool AskWholeBaseSheet() override {
    ++WholeAsked;
    return WholeAnswer;
  }
  void Info(const std::string& Text) override { Infos.push_back(Text); }
};

class MapSheetBrw : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    // The user's store, where the browser keeps the number and the check box.
    Registry->SetCfg(MakeRef<TCfgMgr>(MakeRef<TMemCfgStorage>()));
    TJivError e;
    File = TMSHFile::Open("DATA", e, true);
    ASSERT_TRUE(File) << e.ToString();
    // A row of base sheets 100 km long along Y, and one far away along X.
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(File->WriteSheet({"R" + std::to_string(i), static_cast<std::int16_t>(700 + 25 * i), 1000}));
    ASSERT_TRUE(File->WriteSheet({"Daleko", 700, 1200}));
  }
  void TearDown() override {
    if (File) File->Close();
    File = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }

  // Runs Body on the shown browser; a browser Body leaves open is cancelled.
  static void OnBrowser(std::function<void(TTestMapSheetBrw&)> Body) {
    QTimer::singleShot(0, [Body] {
      auto* w = dynamic_cast<TTestMapSheetBrw*>(QApplication::activeModalWidget());
      ASSERT_TRUE(w);
      QApplication::processEvents();
      Body(*w);
      if (w->isVisible()) w->SetModalResult(mrCancel);
    });
  }
  static std::vector<std::string> Listed(TMapSheetBrw& B) {
    std::vector<std::string> n;
    for (int r = 0; r < B.Grid()->model()->rowCount(); ++r) n.push_back(B.Grid()->model()->index(r, 0).data().toString().toStdString());
    return n;
  }
  static void Pick(TMapSheetBrw& B, const std::string& Name) {
    for (int r = 0; r < B.Grid()->model()->rowCount(); ++r)
      if (B.Grid()->model()->index(r, 0).data().toString().toStdString() == Name) {
        B.Grid()->setCurrentIndex(B.Grid()->model()->index(r, 0));
        return;
      }
    ADD_FAILURE() << Name << " is not listed";
  }

  Ref<IMSHFile> File;
};

TEST(MapSheetBrwRules, TheSheetOfATypedNumberAndTheLocalFilter) {
  const struct {
    const char* Wanted;
    bool Found;
    TMapSheetScale Scale;
    const char* Name;  // the name of the sheet found
  } cases[] = {
      {"R1", true, ss50000, "R1"},
      {"R1 7-3", true, ss5000, "R1 7-3"},
      {"r1 7-3/2", true, ss2000, "R1 7-3/2"},
      {"R1 0-0/1111", true, ss250, "R1 0-0/1111"},
      {"R1 9-9/4444", true, ss250, "R1 9-9/4444"},
      {"R1 7-3/5", false, ss50000, ""},
      {"R1 10-3", false, ss50000, ""},
      {"R2 7-3", false, ss50000, ""},
  };
  for (const auto& c : cases) {
    TMapSheetRec rec;
    EXPECT_EQ(TMapSheetBrw::FindSheet("R1", c.Wanted, rec), c.Found) << c.Wanted;
    if (!c.Found) continue;
    EXPECT_EQ(rec.CentName, "R1") << c.Wanted;
    EXPECT_EQ(rec.Scale, c.Scale) << c.Wanted;
    EXPECT_EQ(MapSheetName(rec.CentName, rec.Scale, rec.Number), c.Name) << c.Wanted;
  }
  // Whole kilometres; a sheet whose origin lies up to a sheet's size before the area is kept.
  EXPECT_EQ(TMapSheetBrw::LocalFilter(TMapRectF{{725400, 1010600}, {760300, 1030499}}),
            "(X>=991)AND(X<=1030)AND(Y>=700)AND(Y<=760)");
}

TEST_F(MapSheetBrw, TheLocalFilterFollowsTheCheckBox) {
  TTestMapSheetBrw brw;
  brw.Working = TMapRectF{{724000, 1005000}, {752000, 1015000}};
  std::vector<std::string> local, all;
  OnBrowser([&](TTestMapSheetBrw& b) {
    EXPECT_EQ(b.windowTitle().toStdString(), "Mapové listy");
    EXPECT_TRUE(b.LocalCheck()->isChecked());
    local = Listed(b);
    b.LocalCheck()->click();
    all = Listed(b);
  });
  TMapSheetRec rec;
  EXPECT_FALSE(brw.RunSelect(File, rec));
  EXPECT_EQ(std::set<std::string>(local.begin(), local.end()), (std::set<std::string>{"R0", "R1", "R2"}));
  EXPECT_EQ(all.size(), 5u);
}

TEST_F(MapSheetBrw, ConfirmingFindsTheTypedSheetOrKeepsTheListOpen) {
  TTestMapSheetBrw brw;
  brw.Working = TMapRectF{{700000, 990000}, {800000, 1300000}};
  OnBrowser([&](TTestMapSheetBrw& b) {
    Pick(b, "R2");
    b.NumberEdit()->setText("7-3/5");
    b.OkBtnClick();
    EXPECT_TRUE(b.isVisible()) << "a sheet that does not exist is refused";
    ASSERT_EQ(b.Infos.size(), 1u);
    EXPECT_EQ(b.Infos[0], "Mapový list R2 7-3/5 není správně zadán!");
    b.NumberEdit()->setText("");
    b.WholeAnswer = false;
    b.OkBtnClick();
    EXPECT_TRUE(b.isVisible()) << "declining the whole base sheet goes back to the number";
    EXPECT_EQ(b.WholeAsked, 1);
    b.NumberEdit()->setText(" 7-3/22 ");
    b.OkBtnClick();
  });
  TMapSheetRec rec;
  ASSERT_TRUE(brw.RunSelect(File, rec));
  EXPECT_EQ(rec.CentName, "R2");
  EXPECT_EQ(rec.Scale, ss1000);
  EXPECT_EQ(MapSheetName(rec.CentName, rec.Scale, rec.Number), "R2 7-3/22");

  // The number and the check box are the user's for the next time.
  TTestMapSheetBrw again;
  again.Working = brw.Working;
  std::string number;
  OnBrowser([&](TTestMapSheetBrw& b) {
    number = b.NumberEdit()->text().toStdString();
    Pick(b, "R0");
    b.NumberEdit()->setText("");
    b.WholeAnswer = true;
    b.OkBtnClick();
  });
  ASSERT_TRUE(again.RunSelect(File, rec));
  EXPECT_EQ(number, " 7-3/22 ");
  EXPECT_EQ(rec.CentName, "R0");
  EXPECT_EQ(rec.Scale, ss50000);
}

TEST_F(MapSheetBrw, WithoutTheTableTheBrowserWarns) {
  TMapSheetRec rec;
  EXPECT_FALSE(TMapSheetBrw::Select("NOWHERE", rec));
}

}  // namespace
}  // namespace korvi
