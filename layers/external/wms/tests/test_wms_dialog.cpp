// What the WMS dialog edits and how: service nodes made from capabilities (refusals, failures,
// generated captions and names), stored settings laid over them, saving that keeps unreadable
// services and leaves unchecked layers out, the dialog itself over canned capabilities, and the
// identification page writing the answer to the temporary folder.

#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidget>

#include <set>
#include <string>
#include <vector>

#include "base/R_Conv.h"
#include "base/R_Files.h"
#include "base/R_GlobalFlags.h"
#include "base/I_SysAdmin.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/external/wms/S_LayerWMS.h"
#include "layers/external/wms/Dlg_WmsConfig.h"
#include "layers/external/wms/Fr_WmsIdent.h"
#include "objects/T_ObjLine.h"
#include "ui/R_Msg.h"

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
