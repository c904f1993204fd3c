// What the WMS dialog edits and how: service nodes made from capabilities (refusals, failures,
// generated captions and names), stored settings laid over them, saving that keeps unreadable
// services and leaves unchecked layers out, the dialog itself over canned capabilities, and the
// identification page writing the answer to the temporary folder.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include <set>
#include <string>
#include <vector>

#include "base/R_Conv.h"
#include "base/R_Files.h"
#include "base/R_GlobalFlags.h"
#include "base/I_SysAdmin.h"
#include "config/T_MapCfgStorage.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/external/wms/S_LayerWMS.h"
#include "layers/external/wms/Dlg_WmsConfig.h"
#include "layers/external/wms/Fr_WmsIdent.h"
#include "objects/T_ObjLine.h"
#include "ui/R_Msg.h"
#include "ui/T_HtmlReport.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi {
namespace {

const char* const DialogCaps = R"(<WMS_Capabilities version="1.3.0"><Service><Title>%TITLE%</Title></Service>
<Capability><Request><GetMap><Format>image/png</Format><Format>image/jpeg</Format></GetMap>
<GetFeatureInfo><Format>text/html</Format><Format>text/plain</Format></GetFeatureInfo></Request>
<Layer><Name>top</Name><Title>Vše</Title><CRS>%CRS%</CRS>
<Layer queryable="1"><Name>stromy</Name><Title>Stromy</Title></Layer>
<Layer><Name>ploty</Name><Title>Ploty</Title></Layer></Layer></Capability></WMS_Capabilities>)";

std::string Caps(const std::string& Title, const std::string& Crs = "EPSG:5514") {
  std::string s = DialogCaps;
  s.replace(s.find("%TITLE%"), 7, Title);
  s.replace(s.find("%CRS%"), 5, Crs);
  return s;
}

TEST(WmsConfigModel, NodesFromCapabilitiesReportsAndRefusals) {
  std::vector<TWmsServiceNode> nodes;
  EXPECT_EQ(WmsMakeServiceNode(nodes, "Wms0001", "http://a", Caps("Zeleň"), "heslo", "jan"), wnAdded);
  ASSERT_EQ(nodes.size(), 1u);
  const TWmsServiceNode& n = nodes[0];
  EXPECT_TRUE(n.Enabled);
  EXPECT_TRUE(n.Checked);
  EXPECT_EQ(n.Caption, "Zeleň");
  EXPECT_EQ(n.Password, "heslo");
  EXPECT_EQ(n.CRSCode, "EPSG:5514");
  EXPECT_EQ(n.MapFormat, "image/png");
  EXPECT_EQ(n.InfoFormat, "text/html");
  EXPECT_TRUE(n.EnabledInfoFormat);
  EXPECT_TRUE(n.EnabledDrawNodeLevel);
  EXPECT_EQ(n.Top.Derived(), wcUnchecked);

  // Only systems outside the known ones: refused, nothing added.
  EXPECT_EQ(WmsMakeServiceNode(nodes, "Wms0002", "http://b", Caps("Jiná", "EPSG:4326"), "", ""), wnRefused);
  EXPECT_EQ(nodes.size(), 1u);
  // An exception report or no document at all: a disabled node with the reason.
  EXPECT_EQ(WmsMakeServiceNode(nodes, "Wms0003", "http://c", WmsMakeExceptionReport("Kód", "Popis"), "", ""), wnFailed);
  EXPECT_FALSE(nodes.back().Enabled);
  EXPECT_EQ(nodes.back().ExceptionReport, (TExceptionReportRec{"Kód", "Popis"}));
  EXPECT_EQ(nodes.back().Version, "1.1.1");
  EXPECT_EQ(nodes.back().MapFormats, std::vector<std::string>{"image/unknown"});
  EXPECT_EQ(WmsMakeServiceNode(nodes, "Wms0004", "http://d", "", "", ""), wnFailed);
  EXPECT_EQ(nodes.back().ExceptionReport.Code, "Neočekávaná chyba");
  EXPECT_EQ(nodes.back().Caption, "???");
  // No "Service" element: nothing added.
  EXPECT_EQ(WmsMakeServiceNode(nodes, "Wms0005", "http://e", "<WMS_Capabilities/>", "", ""), wnNoService);
  EXPECT_EQ(nodes.size(), 3u);

  // Untitled services are "Wms <n>", skipping captions in use.
  std::vector<TWmsServiceNode> more;
  for (int i = 0; i < 3; ++i) WmsMakeServiceNode(more, "W" + std::to_string(i), "u", Caps(i == 1 ? "Wms 3" : ""), "", "");
  EXPECT_EQ(more[0].Caption, "Wms 1");
  EXPECT_EQ(more[1].Caption, "Wms 3");
  EXPECT_EQ(more[2].Caption, "Wms 2");
  // Generated names never repeat one in use (letters without regard to case).
  more[0].Name = "wms0007";
  int draws = 0;
  const std::string name = WmsNewServiceName(more, [&] { return draws++ == 0 ? 7 : 42; });
  EXPECT_EQ(name, "Wms0042");
  EXPECT_EQ(draws, 2);
}

TEST(WmsConfigModel, StoredSettingsOverNodesAndSaving) {
  Ref<TLayerWmsCfg> cfg = MakeRef<TLayerWmsCfg>();
  std::vector<TWmsServiceNode> nodes;
  ASSERT_EQ(WmsMakeServiceNode(nodes, "Wms0001", "http://a", Caps("Zeleň"), "heslo", "jan"), wnAdded);
  nodes[0].Top.SetAll(wcChecked);
  nodes[0].Top.Children[1].Check = wcUnchecked;  // "ploty" left out
  nodes[0].MapFormat = "image/jpeg";
  nodes[0].Caption = "Moje zeleň";
  WmsSaveNodes(*cfg, nodes);
  ASSERT_EQ(cfg->ServiceCount(), 1);
  Ref<IWmsServiceCfg> s = cfg->GetServices(0);
  EXPECT_EQ(s->Caption(), "Moje zeleň");
  EXPECT_EQ(s->MapFormat(), itJpeg);
  EXPECT_EQ(s->CRSCode(), ct5514);
  EXPECT_EQ(s->Password(), "heslo");
  ASSERT_TRUE(s->Levels());
  EXPECT_TRUE(s->Levels()->FindByTag("top\\stromy"));
  EXPECT_FALSE(s->Levels()->FindByTag("top\\ploty"));  // an unchecked layer is not stored at all
  s->Levels()->FindByTag("top\\stromy")->SetDraw(2, false);

  // Opening again: the stored settings over what the service says now; only stored layers checked.
  int asked = 0;
  const TWmsFetch fetch = [&](const std::string& Url, const std::string& User, const std::string& Password) {
    ++asked;
    EXPECT_EQ(Url, "http://a");
    EXPECT_EQ(User, "jan");
    EXPECT_EQ(Password, "heslo");
    return Caps("Zeleň");
  };
  std::vector<std::string> warnings;
  std::vector<TWmsServiceNode> again = WmsBuildNodes(*cfg, fetch, &warnings);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(warnings.empty());
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].Caption, "Moje zeleň");
  EXPECT_EQ(again[0].MapFormat, "image/jpeg");
  EXPECT_EQ(again[0].Top.Children[0].Check, wcChecked);
  EXPECT_EQ(again[0].Top.Children[1].Check, wcUnchecked);
  EXPECT_FALSE(again[0].Top.Children[0].Draw[2]);
  EXPECT_EQ(again[0].Top.Derived(), wcPartly);

  // A service that cannot be read now keeps its stored settings through a save.
  const TWmsFetch down = [](const std::string&, const std::string&, const std::string&) {
    return WmsMakeExceptionReport("Chyba komunikace s http serverem", "Vypršel časový limit pro zpracování požadavku");
  };
  std::vector<TWmsServiceNode> failed = WmsBuildNodes(*cfg, down);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_FALSE(failed[0].Enabled);
  EXPECT_EQ(failed[0].Caption, "Moje zeleň");
  Ref<IWmsServiceCfg> before = cfg->GetServices(0);
  WmsSaveNodes(*cfg, failed);
  ASSERT_EQ(cfg->ServiceCount(), 1);
  EXPECT_EQ(cfg->GetServices(0).get(), before.get());
  EXPECT_EQ(WmsServiceWithoutLayers(failed), -1);

  // A checked service with no checked layer is the one OK asks about.
  again[0].Top.SetAll(wcUnchecked);
  EXPECT_EQ(WmsServiceWithoutLayers(again), 0);
  again[0].Checked = false;
  EXPECT_EQ(WmsServiceWithoutLayers(again), -1);
  const std::string report = WmsNodesReport(again);
  EXPECT_EQ(report.rfind("<h1>WMS</h1>", 0), 0u);
  EXPECT_NE(report.find("Moje zeleň"), std::string::npos);
  EXPECT_NE(report.find("S-JTSK / Krovak East North (EPSG:5514)"), std::string::npos);
}

class WmsDialog : public ::testing::Test {
protected:
  void SetUp() override {
    SetSilentMode(true);
    WmsDialogHooks().Fetcher = [this](ILayerWmsCfg&) {
      return TWmsFetch([this](const std::string& Url, const std::string&, const std::string&) {
        Fetched.push_back(Url);
        return Url == "http://down" ? WmsMakeExceptionReport("Chyba komunikace s http serverem", "spojení odmítnuto")
                                    : Caps(Url == "http://b" ? "Béčko" : "Áčko");
      });
    };
  }
  void TearDown() override {
    WmsDialogHooks() = {};
    SetSilentMode(false);
  }
  std::vector<std::string> Fetched;
};

TEST_F(WmsDialog, ConnectChooseAndTheQuestionOfOk) {
  Ref<TLayerWmsCfg> cfg = MakeRef<TLayerWmsCfg>();
  std::vector<std::string> asked = {"http://a", "http://down", "http://b"};
  WmsDialogHooks().AskService = [&](std::string& Url, std::string& User, std::string& Password) {
    if (asked.empty()) return false;
    Url = asked.front();
    asked.erase(asked.begin());
    User.clear();
    Password.clear();
    return true;
  };
  TfrmWmsConfig dlg(nullptr, cfg);
  dlg.BuildTrees();
  EXPECT_TRUE(Fetched.empty());  // nothing is fetched before a service is configured
  EXPECT_FALSE(dlg.DisconnectBtn()->isEnabled());
  dlg.ConnectExecute();
  ASSERT_EQ(dlg.Nodes().size(), 1u);
  EXPECT_EQ(dlg.Services()->topLevelItem(0)->text(scCaption).toStdString(), "Áčko");
  EXPECT_EQ(dlg.Focused(), 0);
  EXPECT_EQ(dlg.Levels()->topLevelItem(0)->checkState(0), Qt::Checked);
  // A service answering with a report asks again (the input comes back), then connects "b".
  dlg.ConnectExecute();
  ASSERT_EQ(dlg.Nodes().size(), 2u);
  EXPECT_EQ(dlg.Nodes()[1].Caption, "Béčko");
  EXPECT_NE(dlg.Nodes()[0].Name, dlg.Nodes()[1].Name);
  EXPECT_EQ(Fetched, (std::vector<std::string>{"http://a", "http://down", "http://b"}));
  // One reference system: nothing to choose; two map formats: the other one can be chosen.
  EXPECT_FALSE(dlg.ChooseValue(scCRS, "EPSG:5514"));
  EXPECT_TRUE(dlg.ChooseValue(scMapFormat, "image/jpeg"));
  EXPECT_EQ(dlg.Nodes()[1].MapFormat, "image/jpeg");
  EXPECT_EQ(dlg.Services()->topLevelItem(1)->text(scMapFormat).toStdString(), "Jpeg obrázek");
  // Every layer of "b" unchecked: OK asks whether to switch it off; the silent answer is no, and
  // the dialog stays with that service focused.
  dlg.SetFocused(0);
  dlg.Levels()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(dlg.Nodes()[0].Top.Derived(), wcUnchecked);
  dlg.SetFocused(1);
  EXPECT_FALSE(dlg.OkExecute());
  EXPECT_EQ(dlg.Focused(), 0);
  EXPECT_EQ(cfg->ServiceCount(), 0);
  // Disconnected, the rest is saved.
  dlg.DisconnectExecute();
  ASSERT_EQ(dlg.Nodes().size(), 1u);
  EXPECT_TRUE(dlg.OkExecute());
  ASSERT_EQ(cfg->ServiceCount(), 1);
  EXPECT_EQ(cfg->GetServices(0)->Caption(), "Béčko");
  EXPECT_EQ(cfg->GetServices(0)->MapFormat(), itJpeg);
}

TEST_F(WmsDialog, AnUnreachableServiceStaysListedDisabled) {
  Ref<TLayerWmsCfg> cfg = MakeRef<TLayerWmsCfg>();
  Ref<IWmsServiceCfg> s = cfg->ServiceAdd();
  s->SetUse(true);
  s->SetName("Wms0009");
  s->SetCaption("Uložená");
  s->SetUrl("http://down");
  TfrmWmsConfig dlg(nullptr, cfg);
  dlg.BuildTrees();
  ASSERT_EQ(dlg.Services()->topLevelItemCount(), 1);
  QTreeWidgetItem* item = dlg.Services()->topLevelItem(0);
  EXPECT_EQ(item->text(scErrorCode).toStdString(), "Chyba komunikace s http serverem");
  EXPECT_EQ(item->text(scErrorText).toStdString(), "spojení odmítnuto");
  EXPECT_EQ(item->text(scCaption).toStdString(), "Uložená");
  EXPECT_TRUE(dlg.OkExecute());
  ASSERT_EQ(cfg->ServiceCount(), 1);
  EXPECT_EQ(cfg->GetServices(0).get(), s.get());
}

// A service of two reference systems, two map formats and two information formats (column 4, 6
// and 7 can be picked from) and one without a queryable layer or a named layer with children.
std::string RichCaps() { return Caps("Áčko", "EPSG:5514</CRS><CRS>EPSG:2065"); }
std::string PlainCaps() {
  std::string s = Caps("Béčko");
  s.replace(s.find("<Name>top</Name>"), 16, "");
  s.replace(s.find(" queryable=\"1\""), 14, "");
  return s;
}

// The grid's cells as the user works them: a double click, and a click on a check box.
QModelIndex Cell(QTreeWidget* Tree, int Row, int Column) { return Tree->model()->index(Row, Column); }
void DoubleClickCell(QTreeWidget* Tree, int Row, int Column) {
  const QModelIndex index = Cell(Tree, Row, Column);
  Tree->scrollTo(index);
  // As the window system gives it: press, release, press with the double click, release.
  QWidget* viewport = Tree->viewport();
  const QPoint at = Tree->visualRect(index).center();
  QTest::mousePress(viewport, Qt::LeftButton, {}, at);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
  QTest::mousePress(viewport, Qt::LeftButton, {}, at);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(viewport, &dbl);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
  QApplication::processEvents();
}
void ClickCheckBox(QTreeWidget* Tree, int Row, int Column) {
  const QModelIndex index = Cell(Tree, Row, Column);
  Tree->scrollTo(index);
  QStyleOptionViewItem option;
  option.initFrom(Tree->viewport());
  option.rect = Tree->visualRect(index);
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  const QRect box = Tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, Tree);
  QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, box.center());
  QApplication::processEvents();
}
QComboBox* OpenValueList(QTreeWidget* Tree) { return Tree->viewport()->findChild<QComboBox*>("cmbWmsValue"); }
void DropDeleted() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class WmsGrid : public WmsDialog {
protected:
  void SetUp() override {
    WmsDialog::SetUp();
    WmsDialogHooks().Fetcher = [this](ILayerWmsCfg&) {
      return TWmsFetch([this](const std::string& Url, const std::string&, const std::string&) {
        Fetched.push_back(Url);
        return Url == "http://down" ? WmsMakeExceptionReport("Chyba komunikace s http serverem", "spojení odmítnuto")
               : Url == "http://b"  ? PlainCaps()
                                    : RichCaps();
      });
    };
    Cfg = MakeRef<TLayerWmsCfg>();
    Ref<IWmsServiceCfg> s = Cfg->ServiceAdd();
    s->SetUse(true);
    s->SetName("Wms0009");
    s->SetCaption("Nedostupná");
    s->SetUrl("http://down");
    WmsDialogHooks().AskService = [this](std::string& Url, std::string& User, std::string& Password) {
      if (Asked.empty()) return false;
      Url = Asked.front();
      Asked.erase(Asked.begin());
      User.clear();
      Password.clear();
      return true;
    };
  }
  // A dialog over the settings: the unreachable service first, then "a" and "b" connected.
  std::unique_ptr<TfrmWmsConfig> Open(bool Connect) {
    auto dlg = std::make_unique<TfrmWmsConfig>(nullptr, Cfg);
    dlg->BuildTrees();
    if (Connect) {
      Asked = {"http://a", "http://b"};
      dlg->ConnectExecute();
      dlg->ConnectExecute();
    }
    return dlg;
  }
  Ref<TLayerWmsCfg> Cfg;
  std::vector<std::string> Asked;
};

TEST_F(WmsGrid, ValuesArePickedOnlyFromWhatTheServiceOffers) {
  std::unique_ptr<TfrmWmsConfig> dlg = Open(true);
  ASSERT_EQ(dlg->Nodes().size(), 3u);
  ASSERT_FALSE(dlg->Nodes()[0].Enabled);
  struct Case {
    int Service, Column;
    const char* Value;
    bool Taken;
  };
  const Case cases[] = {
      {1, scCRS, "EPSG:2065", true},        {1, scCRS, "EPSG:4326", false},       // not offered
      {1, scMapFormat, "image/gif", false}, {1, scMapFormat, "image/jpeg", true},
      {1, scInfoFormat, "text/xml", false}, {1, scInfoFormat, "text/plain", true},
      {1, scVersion, "1.1.1", false},                                             // not a list
      {2, scCRS, "EPSG:5514", false},                                             // one system only
      {2, scMapFormat, "image/jpeg", true}, {2, scInfoFormat, "text/plain", false},  // nothing queryable
      {0, scMapFormat, "image/unknown", false},                                   // not read
      {5, scMapFormat, "image/png", false},                                       // no such service
  };
  for (const Case& c : cases) {
    const std::string before = dlg->ColumnValue(c.Service, c.Column);
    EXPECT_EQ(dlg->ChooseValue(c.Service, c.Column, c.Value), c.Taken) << c.Service << " " << c.Column << " " << c.Value;
    EXPECT_EQ(dlg->ColumnValue(c.Service, c.Column), c.Taken ? std::string(c.Value) : before) << c.Value;
  }
  QTreeWidgetItem* a = dlg->Services()->topLevelItem(1);
  EXPECT_EQ(a->text(scCRS).toStdString(), "S-JTSK (Ferro) / Krovak (EPSG:2065)");
  EXPECT_EQ(a->text(scMapFormat).toStdString(), "Jpeg obrázek");
  EXPECT_EQ(dlg->ColumnValues(2, scCRS), std::vector<std::string>{});
  EXPECT_EQ(dlg->ColumnValues(1, scCRS), (std::vector<std::string>{"EPSG:5514", "EPSG:2065"}));
}

TEST_F(WmsGrid, DoubleClickPicksFromTheCellsListAndTheCheckBoxIsStored) {
  std::unique_ptr<TfrmWmsConfig> dlg = Open(true);
  dlg->show();
  // The user works in the active dialog (a window activated by the first click would take the
  // focus from the editor that click opened).
  dlg->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
  QTreeWidget* tree = dlg->Services();
  // Column 6 of "a": the list of its map formats drawn by their names, the box showing the MIME
  // type being edited.
  DoubleClickCell(tree, 1, scMapFormat);
  QComboBox* combo = OpenValueList(tree);
  ASSERT_TRUE(combo);
  EXPECT_EQ(dlg->Focused(), 1);
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(1).toStdString(), "Jpeg obrázek");
  EXPECT_EQ(combo->currentData().toString().toStdString(), "image/png");
  combo->hidePopup();
  combo->setCurrentIndex(1);
  emit combo->activated(1);
  QApplication::processEvents();
  DropDeleted();
  EXPECT_FALSE(OpenValueList(tree));
  EXPECT_EQ(dlg->Nodes()[1].MapFormat, "image/jpeg");
  EXPECT_EQ(tree->topLevelItem(1)->text(scMapFormat).toStdString(), "Jpeg obrázek");
  // Column 4 the same way; its entries are the systems' names with their identifiers.
  DoubleClickCell(tree, 1, scCRS);
  combo = OpenValueList(tree);
  ASSERT_TRUE(combo);
  EXPECT_EQ(combo->itemText(1).toStdString(), "S-JTSK (Ferro) / Krovak (EPSG:2065)");
  combo->hidePopup();
  combo->setCurrentIndex(1);
  emit combo->activated(1);
  QApplication::processEvents();
  DropDeleted();
  EXPECT_EQ(dlg->Nodes()[1].CRSCode, "EPSG:2065");
  // Nothing to pick: one system, a service without a queryable layer, one not read, a plain column.
  for (const auto& [row, column] : {std::pair{2, int(scCRS)}, {2, scInfoFormat}, {0, scMapFormat}, {1, scVersion}}) {
    DoubleClickCell(tree, row, column);
    EXPECT_FALSE(OpenValueList(tree)) << row << " " << column;
  }
  // Column 8: switched where a named layer has children, left alone elsewhere.
  ClickCheckBox(tree, 1, scDrawNodeLevel);
  EXPECT_TRUE(dlg->Nodes()[1].DrawNodeLevel);
  EXPECT_EQ(tree->topLevelItem(1)->checkState(scDrawNodeLevel), Qt::Checked);
  ClickCheckBox(tree, 2, scDrawNodeLevel);
  EXPECT_FALSE(dlg->Nodes()[2].DrawNodeLevel);
  EXPECT_EQ(tree->topLevelItem(2)->checkState(scDrawNodeLevel), Qt::Unchecked);
  EXPECT_TRUE(dlg->OkExecute());
  dlg->hide();

  // Stored: opening again shows what was picked.
  ASSERT_EQ(Cfg->ServiceCount(), 3);
  Ref<IWmsServiceCfg> a = Cfg->GetServices(1);
  EXPECT_EQ(a->MapFormat(), itJpeg);
  EXPECT_EQ(a->CRSCode(), ct2065);
  EXPECT_TRUE(a->DrawNodeLevel());
  std::unique_ptr<TfrmWmsConfig> again = Open(false);
  ASSERT_EQ(again->Nodes().size(), 3u);
  EXPECT_EQ(again->Nodes()[1].MapFormat, "image/jpeg");
  EXPECT_EQ(again->Nodes()[1].CRSCode, "EPSG:2065");
  EXPECT_EQ(again->Services()->topLevelItem(1)->checkState(scDrawNodeLevel), Qt::Checked);
  EXPECT_EQ(again->Services()->topLevelItem(1)->text(scMapFormat).toStdString(), "Jpeg obrázek");
}

TEST_F(WmsGrid, TheTreesLayoutIsKeptBetweenOpenings) {
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  SetRegistryCfgStorage(store);
  const bool useCfg = UseCfgFormPlacement();
  SetUseCfgFormPlacement(false);
  int height = 0;
  {
    std::unique_ptr<TfrmWmsConfig> dlg = Open(true);
    dlg->show();
    QApplication::processEvents();
    dlg->Services()->setColumnWidth(scDescription, 321);
    dlg->Services()->header()->moveSection(scUrl, 0);
    dlg->Levels()->setColumnWidth(1, 77);
    const QList<int> sizes = dlg->Splitter()->sizes();
    height = 120;
    dlg->Splitter()->setSizes({sizes[0] + sizes[1] - height, height});
    dlg->done(mrCancel);
  }
  {
    std::unique_ptr<TfrmWmsConfig> dlg = Open(true);
    dlg->show();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(dlg->Services()->columnWidth(scDescription), 321);
    EXPECT_EQ(dlg->Services()->header()->visualIndex(scUrl), 0);
    EXPECT_EQ(dlg->Levels()->columnWidth(1), 77);
    EXPECT_EQ(dlg->Splitter()->sizes().value(1), height);
    // A value picked later widens a column only where it would be cut.
    const int width = dlg->Services()->columnWidth(scDescription);
    EXPECT_TRUE(dlg->ChooseValue(1, scInfoFormat, "text/plain"));
    EXPECT_EQ(dlg->Services()->columnWidth(scDescription), width);
    dlg->done(mrCancel);
  }
  // A height kept in a larger dialog leaves the services tree its room.
  store->WriteInteger("TfrmWmsConfig", "LevelsHeight", 5000);
  {
    std::unique_ptr<TfrmWmsConfig> dlg = Open(false);
    dlg->show();
    QApplication::processEvents();
    QApplication::processEvents();
    const QList<int> sizes = dlg->Splitter()->sizes();
    EXPECT_GE(sizes.value(0), 68);
    EXPECT_GT(sizes.value(1), height);
    dlg->done(mrCancel);
  }
  SetUseCfgFormPlacement(useCfg);
  SetRegistryCfgStorage(nullptr);
}

TEST_F(WmsGrid, SettingsSaveFirstThenOpenTheConnectionPageAndRebuild) {
  std::unique_ptr<TfrmWmsConfig> dlg = Open(true);
  std::vector<std::string> pages;
  bool confirm = false;
  int storedThen = -1;
  WmsDialogHooks().EditSettings = [&](const std::string& Page) {
    pages.push_back(Page);
    storedThen = Cfg->ServiceCount();
    return confirm;
  };
  // The question answered "Ano": the services are saved, the editor opens at the connection page.
  TSilentModeScope loud(false);
  auto answer = [] {
    test::WhenDialog<TAniDialog>([](TAniDialog* Box) { Box->OKBtn->click(); });
  };
  answer();
  const std::size_t fetched = Fetched.size();
  dlg->SettingsExecute();
  EXPECT_EQ(pages, std::vector<std::string>{"Layers\\WMS\\Connection"});
  EXPECT_EQ(storedThen, 3);
  EXPECT_EQ(Fetched.size(), fetched);  // left without confirming: nothing read again
  // Confirmed: the trees are built again from the services as the settings hold them now.
  confirm = true;
  answer();
  dlg->SettingsExecute();
  EXPECT_EQ(pages.size(), 2u);
  EXPECT_EQ(Fetched.size(), fetched + 3);
  ASSERT_EQ(dlg->Nodes().size(), 3u);
  EXPECT_EQ(dlg->Nodes()[2].Caption, "Béčko");
}

TEST_F(WmsGrid, TheHiddenDiagnosticButtons) {
  std::vector<std::pair<std::string, std::string>> shown;
  auto oldShow = THtmlReport::ShowPage;
  THtmlReport::ShowPage = [&](const std::string& Title, const std::string& FileName) {
    QFile f(QString::fromStdString(FileName));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    shown.emplace_back(Title, f.readAll().toStdString());
  };
  std::unique_ptr<TfrmWmsConfig> dlg = Open(true);
  dlg->show();
  QApplication::processEvents();
  for (QPushButton* b : {dlg->ShowCapabilitiesBtn(), dlg->AddCapabilitiesBtn(), dlg->GetCapabilitiesBtn()}) {
    EXPECT_TRUE(b->isHidden());
    EXPECT_FALSE(b->isVisible());
  }
  EXPECT_EQ(dlg->GetCapabilitiesBtn()->text().toStdString(), "Get\r\nCapabilities");
  // The focused service's document: written to the temporary folder and shown as its text.
  dlg->SetFocused(2);
  dlg->ShowCapabilitiesBtn()->click();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, "Capabilities");
  EXPECT_NE(shown[0].second.find("&lt;WMS_Capabilities"), std::string::npos);
  QFile saved(QString::fromStdString(GetAppTempDir() + "Capabilities.xml"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll().toStdString(), PlainCaps());
  saved.close();
  // Asked for an address: a report is the connection's error, a document is shown.
  Asked = {"http://down"};
  dlg->GetCapabilitiesExecute();
  EXPECT_EQ(shown.size(), 1u);
  Asked = {"http://a"};
  dlg->GetCapabilitiesExecute();
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(dlg->Nodes().size(), 3u);  // nothing connected by looking
  // A service read from a file.
  const std::string file = GetAppTempDir() + "wms-test-caps.xml";
  {
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray::fromStdString(Caps("Ze souboru")));
  }
  WmsDialogHooks().AskXmlFile = [&] { return file; };
  dlg->AddCapabilitiesExecute();
  ASSERT_EQ(dlg->Nodes().size(), 4u);
  EXPECT_EQ(dlg->Nodes()[3].Name, "Pokus");
  EXPECT_EQ(dlg->Nodes()[3].Url, "URL");
  EXPECT_EQ(dlg->Nodes()[3].Caption, "Ze souboru");
  EXPECT_EQ(dlg->Focused(), 3);
  WmsDialogHooks().AskXmlFile = [] { return std::string(); };
  dlg->AddCapabilitiesExecute();
  EXPECT_EQ(dlg->Nodes().size(), 4u);
  QFile::remove(QString::fromStdString(file));
  THtmlReport::ShowPage = oldShow;
}

class TWmsRightsDouble : public virtual IRightsMgr, public virtual IRightsReg, public virtual TInterfacedObject {
public:
  bool HasRight(const std::string& KeyPath) override { return Granted.count(KeyPath) > 0; }
  void RegisterRight(const std::string& KeyPath, const std::string& CaptionPath, TSystemGroup Group) override {
    Registered.push_back(KeyPath + " | " + CaptionPath + " | " + std::to_string(static_cast<int>(Group)));
  }
  std::set<std::string> Granted;
  std::vector<std::string> Registered;
};

TEST(WmsActions, TheCommandFollowsItsRightAndTheLongProcesses) {
  QObject owner;
  Ref<TLayerWMS> layer = TLayerWMS::CreateWithCfg();
  auto* actions = new TLayerWmsActions(&owner, nullptr, layer);
  EXPECT_EQ(actions->actWmsConfig->text().toStdString(), "WMS ...");
  EXPECT_EQ(actions->actWmsConfig->property("Category").toString().toStdString(), "Nástroje");
  Ref<TWmsRightsDouble> rights = MakeRef<TWmsRightsDouble>();
  actions->RegisterRights(rights);
  EXPECT_EQ(rights->Registered,
            std::vector<std::string>{"Tools\\WMS\\Config | Nástroje\\WMS\\Konfigurace | " +
                                     std::to_string(static_cast<int>(sgUsers))});
  // Without the right the command is not shown; with it, it is, and a long process disables it.
  actions->RefreshRights(rights);
  EXPECT_FALSE(actions->actWmsConfig->isVisible());
  rights->Granted.insert("Tools\\WMS\\Config");
  actions->RefreshRights(rights);
  EXPECT_TRUE(actions->actWmsConfig->isVisible());
  actions->UpdateActions();
  EXPECT_TRUE(actions->actWmsConfig->isEnabled());
  SetGlobalFlag(gfProcessRunning);
  actions->UpdateActions();
  EXPECT_FALSE(actions->actWmsConfig->isEnabled());
  ClearGlobalFlag(gfProcessRunning);
  actions->UpdateActions();
  EXPECT_TRUE(actions->actWmsConfig->isEnabled());
}

TEST(WmsIdentFrame, TheAnswerIsWrittenAndShownAsText) {
  struct Case {
    const char* Mime;
    const char* Extension;
  };
  const Case cases[] = {{"text/html", ".html"}, {"text/plain", ".txt"}, {"text/xml", ".xml"}, {"text/unknown", ".txt"}};
  TWmsIdentFrame frame;
  for (const Case& c : cases) {
    Ref<TObjLine> obj = MakeRef<TObjLine>();
    obj->SetLayerType(ltWms);
    const std::string body = "<p>Strom <b>1</b></p>";
    obj->SetAppData("Service_InfoFormat", c.Mime);
    obj->SetAppData("Response", EncodeStrToText(body));
    frame.Update(Ref<IMapObject>(obj));
    EXPECT_EQ(frame.FileName, GetAppTempDir() + "WmsFeatureInfo" + c.Extension);
    QFile f(QString::fromStdString(frame.FileName));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), body);
    // HTML is laid out as a document; anything else is shown as its text.
    const std::string shown = frame.WebBrowser->toPlainText().toStdString();
    EXPECT_EQ(shown, std::string(c.Mime) == "text/html" ? "Strom 1" : body) << c.Mime;
  }
  EXPECT_FALSE(frame.WebBrowser->openLinks());
}

}  // namespace
}  // namespace korvi
