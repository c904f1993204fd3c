// The map base's file table: a rebuild over the pile tables present (known rows keep their
// identifier and switch, new ones get an identifier no row has), the columns' texts, the selection
// by kinds, the use switches, and what OK and cancel leave in "DigInfo"; the action module's
// commands with their rights and openers.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include <set>

#include "layers/thematic/mapbase/A_LayerDig.h"
#include "layers/thematic/mapbase/Dlg_DigInfo.h"
#include "layers/thematic/mapbase/tests/DigFixtureKit.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

using digtest::TDigFixtureFile;

TPileFileGlobalInfo PileInfo(std::vector<std::uint16_t> Levels, TPileKindArray Kinds, float Angle = 0) {
  TPileFileGlobalInfo g;
  g.Rect = TMapRectF{TMapCoordF{700000.0004, 1000000.0006}, TMapCoordF{700100.25, 1000200.5}, Angle};
  g.Levels = std::move(Levels);
  g.Kinds = std::move(Kinds);
  g.Count = 1234;
  return g;
}

TEST(DigInfoRows, RebuildKeepsKnownRowsAndNumbersNewOnes) {
  TDigTreeRecs current(2);
  current[0].DI.TableName = "Mapa_A";
  current[0].DI.Id = 100;
  current[0].DI.Use = true;
  current[1].DI.TableName = "Mapa_Gone";
  current[1].DI.Id = 7;
  // The source first gives the identifiers in use: the new tables must draw again.
  std::vector<std::uint32_t> draws = {100, 7, 100, 55, 7, 56};
  std::size_t k = 0;
  const auto rand = [&]() { return draws[k++ % draws.size()]; };
  const TDigTreeRecs rows = RebuildDigRows(current,
                                           {{"MAPA_a", PileInfo({3, 1, 2, 7}, {pkLine, pkText})},
                                            {"Mapa_B", PileInfo({5}, {pkArea})},
                                            {"Mapa_C", PileInfo({5}, {pkArea}, 0.5f)}},
                                           rand);
  ASSERT_EQ(rows.size(), 3u);  // the row of a table that is gone disappears
  EXPECT_EQ(rows[0].DI.TableName, "MAPA_a");  // letter case ignored: the known row
  EXPECT_EQ(rows[0].DI.Id, 100);
  EXPECT_TRUE(rows[0].DI.Use);
  EXPECT_FALSE(rows[0].New);
  EXPECT_EQ(rows[1].DI.Id, 55);
  EXPECT_EQ(rows[2].DI.Id, 56);
  for (int i : {1, 2}) {
    EXPECT_FALSE(rows[static_cast<std::size_t>(i)].DI.Use);
    EXPECT_TRUE(rows[static_cast<std::size_t>(i)].New);
  }
  EXPECT_EQ(rows[0].DI.RectY1, 700000000u);
  EXPECT_EQ(rows[0].DI.RectX1, 1000000001u);
  EXPECT_EQ(rows[0].DI.RectX2, 1000200500u);
  EXPECT_EQ(rows[2].DI.RectY1, 0u);  // a turned extent is stored empty
  EXPECT_EQ(rows[0].DI.Kinds, "LT");
  EXPECT_EQ(rows[0].DI.Levels, "3;1;2;7");
  EXPECT_EQ(rows[0].DI.Count, 1234);
  EXPECT_EQ(DigInfoStatusText(rows), " 3 souborů (z toho 2 nových)");
  EXPECT_EQ(DigInfoStatusText({rows[0]}), " 1 souborů");
  EXPECT_EQ(DigLevelsColumnText(rows[0].DI.Levels), "1..3,7");
}

class DigInfoDialog : public digtest::DigFixture {
protected:
  void SetUp() override {
    DigFixture::SetUp();
    SetSilentMode(true);
    Layer = TLayerDIG::CreateWithCfg();
    Layer->SetDatabaseName("DATA");
    Layer->SetCfgDatabaseName("DATA");
  }
  void TearDown() override {
    Layer = nullptr;
    TLayerDIG::SetMessagePoster(nullptr);
    SetSilentMode(false);
    DigFixture::TearDown();
  }
  TDigInfoRecs Stored() {
    TJivError e;
    Ref<TDigInfoFile> t = TDigInfoFile::Open("DATA", false, e);
    TDigInfoRecs rows;
    if (t) t->ReadAll(rows);
    return rows;
  }
  Ref<TLayerDIG> Layer;
};

TEST_F(DigInfoDialog, RebuildFindsThePileTablesOnly) {
  WriteMapBase({{"MB_1", {1, 2}}, {"MB_2", {4}, false}});
  WriteFile({"MB_3", {9}, true, 0, pkArea});
  // A table that is no pile table is left out.
  ASSERT_TRUE(Open("Trees", MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Id")})));
  TDigInfoDlg dlg(nullptr, Layer.get());
  TDigTreeRecs rows;
  for (const TDigInfoRec& r : Stored()) rows.push_back({r, false});
  dlg.SetRows(rows);
  EXPECT_EQ(dlg.Status()->text().toStdString(), " 2 souborů");
  dlg.RebuildTable();
  std::set<std::string> names;
  std::set<std::uint16_t> ids;
  for (const TDigTreeRec& r : dlg.Rows()) {
    names.insert(r.DI.TableName);
    ids.insert(r.DI.Id);
  }
  EXPECT_TRUE(names.count("MB_1") && names.count("MB_2") && names.count("MB_3"));
  EXPECT_FALSE(names.count("Trees"));
  EXPECT_FALSE(names.count("DigInfo"));
  EXPECT_EQ(ids.size(), dlg.Rows().size());
  EXPECT_NE(dlg.Status()->text().toStdString().find("(z toho 1 nových)"), std::string::npos);
  // The new file is off and painted blue, the kept ones as they were.
  for (int i = 0; i < dlg.Tree()->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = dlg.Tree()->topLevelItem(i);
    const TDigTreeRec& r = dlg.Rows()[static_cast<std::size_t>(i)];
    EXPECT_EQ(it->checkState(0) == Qt::Checked, r.DI.Use);
    EXPECT_EQ(it->foreground(0).color() == QColor(0, 0, 255), r.New) << r.DI.TableName;
    if (r.DI.TableName == "MB_1") {
      EXPECT_EQ(r.DI.Id, 1);
      EXPECT_TRUE(r.DI.Use);
      EXPECT_EQ(it->text(2).toStdString(), "1..2");
    }
  }
  // Areas: only the file of areas is selected; the toggle switches it on.
  dlg.SelectKinds(2);
  ASSERT_EQ(dlg.Tree()->selectedItems().size(), 1);
  EXPECT_EQ(dlg.Tree()->selectedItems()[0]->text(0).toStdString(), "MB_3");
  EXPECT_TRUE(dlg.Command("ToogleVisibilityMnu")->isEnabled());
  dlg.SetVisibility(0);
  for (const TDigTreeRec& r : dlg.Rows()) {
    if (r.DI.TableName == "MB_3") {
      EXPECT_TRUE(r.DI.Use);
    }
  }
  dlg.SelectKinds(1);
  EXPECT_EQ(dlg.Tree()->selectedItems().size(), 2);
  dlg.SelectKinds(3);
  EXPECT_TRUE(dlg.Tree()->selectedItems().empty());
  EXPECT_FALSE(dlg.Command("SetVisibilityMnu")->isEnabled());
}

TEST_F(DigInfoDialog, OkWritesTheRowsShownAndCancelNothing) {
  WriteMapBase({{"MB_1", {1}}, {"MB_2", {4}}});
  WriteFile({"MB_3", {9}});
  std::vector<int> posted;
  TLayerDIG::SetMessagePoster([&posted](std::uint8_t Kind) { posted.push_back(Kind); });
  const TDigInfoRecs before = Stored();
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    // The dialog is run by Execute as the command runs it; the timer plays the user.
    QTimer::singleShot(0, [ok] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<TDigInfoDlg*>(w)) {
          d->RebuildTable();
          d->SelectKinds(1);
          d->SetVisibility(1);
          d->SetModalResult(ok ? mrOk : mrCancel);
        }
    });
    EXPECT_EQ(TDigInfoDlg::Execute(Layer.get()), ok);
    const TDigInfoRecs after = Stored();
    if (!ok) {
      EXPECT_EQ(after, before);
      EXPECT_TRUE(posted.empty());
      continue;
    }
    ASSERT_EQ(after.size(), 3u);
    for (const TDigInfoRec& r : after) EXPECT_TRUE(r.Use) << r.TableName;
    EXPECT_EQ(posted, (std::vector<int>{6}));
    EXPECT_EQ(Layer->InfoCount(), 3);  // the layer reloaded its list
  }
}

TEST_F(DigInfoDialog, CommandsNeedTheirOpenerAndRight) {
  TLayerDigActions actions(nullptr, nullptr, Layer.get());
  struct TRights : public virtual IRightsMgr, public virtual TInterfacedObject {
    std::set<std::string> Held;
    bool HasRight(const std::string& R) override { return Held.count(R) > 0; }
  };
  Ref<TRights> rights = MakeRef<TRights>();
  rights->Held = {DigInfoRight, DigPaletteRight, DigLevelsRight};
  DigActionHooks() = {};
  actions.RefreshRights(rights);
  EXPECT_FALSE(actions.A_DigInfo->isVisible());
  EXPECT_FALSE(actions.A_DigLevels->isVisible());
  int opened = 0;
  std::string paletteTable;
  DigActionHooks().FileTable = [&opened](TLayerDIG*) { return ++opened > 0; };
  DigActionHooks().Palette = [&paletteTable](TLayerType Kind, const std::string&, const std::string&,
                                             const std::string& Table) {
    paletteTable = Table + (Kind == ltDig ? ":DIG" : "");
    return true;
  };
  actions.RefreshRights(rights);
  EXPECT_TRUE(actions.A_DigInfo->isVisible());
  EXPECT_TRUE(actions.A_DigPalette->isVisible());
  EXPECT_FALSE(actions.A_DigLevels->isVisible());
  rights->Held.erase(DigInfoRight);
  actions.RefreshRights(rights);
  EXPECT_FALSE(actions.A_DigInfo->isVisible());
  actions.A_DigInfoExecute();
  EXPECT_EQ(opened, 1);
  actions.A_DigPaletteExecute();
  EXPECT_EQ(paletteTable, "DigPalette:DIG");
  DigActionHooks() = {};
}

// The palette is shared by every client: one written from "Paleta ..." is read again here and
// announced to the others (kind 6), a cancelled editor announces nothing, and the message of another
// client's palette makes the layer read the table again.
TEST_F(DigInfoDialog, PaletteWrittenIsReadAgainHereAndByTheOtherClients) {
  TLayerDigActions actions(nullptr, nullptr, Layer.get());
  std::vector<int> posted;
  TLayerDIG::SetMessagePoster([&posted](std::uint8_t Kind) { posted.push_back(Kind); });
  const auto writePalette = [this](std::uint32_t Colour) {
    TJivError e;
    Ref<IPileFile> f = TPileFile::Open(Session, "DATA", "DigPalette", "", true, e);
    EXPECT_TRUE(f) << e.ToString();
    if (!f) return TPalette{};
    TPalette p = f->GetPalette();
    if (p.empty()) p.resize(16);
    p[8].Color = Colour;
    EXPECT_TRUE(f->SetPalette(p));
    f->Close();
    return p;
  };
  struct TCase {
    const char* What;
    bool Written;
    std::uint32_t Colour;
    std::vector<int> Posted;
  };
  for (const TCase& c : {TCase{"written", true, 0xFF9010E0u, {6}}, TCase{"cancelled", false, 0xFF00FF00u, {}}}) {
    SCOPED_TRACE(c.What);
    posted.clear();
    TPalette stored;
    DigActionHooks().Palette = [&](TLayerType, const std::string&, const std::string&, const std::string&) {
      // The editor writes the table only when the user keeps the changes.
      if (c.Written) stored = writePalette(c.Colour);
      return c.Written;
    };
    const TPalette before = Layer->Palette();
    actions.A_DigPaletteExecute();
    EXPECT_EQ(posted, c.Posted);
    const TPalette now = Layer->Palette();
    if (c.Written) {
      ASSERT_GT(now.size(), 8u);
      EXPECT_EQ(now[8].Color, c.Colour);
    } else {
      EXPECT_EQ(now.size(), before.size());
      if (now.size() > 8 && before.size() > 8) {
        EXPECT_EQ(now[8].Color, before[8].Color);
      }
    }
  }
  DigActionHooks() = {};
  // Another client's palette: only its message tells this layer.
  writePalette(0xFF123456u);
  EXPECT_NE(Layer->Palette()[8].Color, 0xFF123456u);
  Layer->OnUpdateInfo();
  ASSERT_GT(Layer->Palette().size(), 8u);
  EXPECT_EQ(Layer->Palette()[8].Color, 0xFF123456u);
}

// The deletion of map-base files: the chooser is offered the map-base database, the question
// counts the chosen tables under its key, "no" keeps everything, "yes" deletes the chosen tables
// and their rows and tells the other clients.
TEST_F(DigInfoDialog, DeleteAsksAboutTheChosenFilesAndDeletesThemOnYes) {
  WriteMapBase({{"F1", {1}}, {"F2", {2}, true, 10}, {"F3", {3}, true, 20}});
  TLayerDigActions actions(nullptr, nullptr, Layer.get());
  std::vector<int> posted;
  TLayerDIG::SetMessagePoster([&posted](std::uint8_t Kind) { posted.push_back(Kind); });
  std::string offered, asked;
  bool chosen = true, answer = false;
  DigActionHooks() = {};
  DigActionHooks().ChooseFiles = [&](const std::string& Db, std::vector<TJivFullName>& Tables) {
    offered = Db;
    if (chosen) Tables = {TJivFullName::Make(Db, "F1", ""), TJivFullName::Make(Db, "F3", "")};
    return chosen;
  };
  DigActionHooks().Confirm = [&](const std::string& Key, const std::string& Text) {
    asked = Key + "|" + Text;
    return answer;
  };
  const auto storedNames = [this] {
    std::vector<std::string> names;
    for (const TDigInfoRec& r : Stored()) names.push_back(r.TableName);
    return names;
  };
  const std::vector<std::string> all = {"F1", "F2", "F3"};

  // Nothing chosen: no question, nothing deleted.
  chosen = false;
  actions.A_DigDeleteExecute();
  EXPECT_EQ(offered, "DATA");
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(storedNames(), all);

  // Chosen, answered "no": the question is asked, nothing deleted or posted.
  chosen = true;
  actions.A_DigDeleteExecute();
  EXPECT_EQ(asked, "Soubory mapového podkladu\\Smazat|Opravdu smazat soubory mapového podkladu (2)?");
  EXPECT_EQ(storedNames(), all);
  EXPECT_TRUE(Db()->TableExists("F1"));
  EXPECT_TRUE(posted.empty());

  // "Yes": the two tables and their rows go, the third stays.
  answer = true;
  actions.A_DigDeleteExecute();
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"F2"}));
  EXPECT_FALSE(Db()->TableExists("F1"));
  EXPECT_FALSE(Db()->TableExists("F3"));
  EXPECT_TRUE(Db()->TableExists("F2"));
  EXPECT_EQ(posted, (std::vector<int>{6}));

  // Without the delete right the layer refuses, after the same question.
  WriteMapBase({{"F1", {1}}, {"F2", {2}, true, 10}, {"F3", {3}, true, 20}});
  posted.clear();
  SysAdmin->RightsMgr->AllowAll = false;
  actions.A_DigDeleteExecute();
  EXPECT_EQ(storedNames(), all);
  EXPECT_TRUE(Db()->TableExists("F1"));
  EXPECT_TRUE(posted.empty());
  DigActionHooks() = {};
}

}  // namespace
}  // namespace korvi
