// The road network's lists and menu commands over a network written by the fixture builder: the
// commands on the focused record by rights, modules and choosing, the documents count, the
// record dialog opened from the list, a choice handed back, and the action module's rights and
// states.

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <memory>
#include <sstream>

#include "base/R_GlobalFlags.h"
#include "dbaccess/R_JIV.h"
#include "documents/S_DocumentLink.h"
#include "documents/browsers/Br_DocumentLink.h"
#include "layers/network/Br_Crossing.h"
#include "layers/network/Br_StnBase.h"
#include "layers/network/road/A_LayerRdn.h"
#include "layers/network/road/Br_Rdn.h"
#include "layers/network/road/Ed_RdnRecords.h"
#include "layers/network/road/Fr_RdnIdent.h"
#include "layers/network/road/R_RdnFixture.h"
#include "layers/network/road/S_LayerRdn.h"
#include "layers/network/road/tests/RdnTestKit.h"
#include "objects/T_ObjLine.h"
#include "ui/R_Msg.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi::stntest {
namespace {

constexpr double Y0 = 700000, X0 = 1000000;

std::string Pt(double dy, double dx) {
  std::ostringstream s;
  s.precision(12);
  s << Y0 + dy << ' ' << X0 + dx;
  return s.str();
}

// The junction list with its state reachable: whether it runs for a choice.
class TJunctionList : public TJunctionBrw {
public:
  using TJunctionBrw::TJunctionBrw;
  using TJunctionBrw::UpdateActions;
  void SetChoosing(bool Value) { FSelectMode = Value; }
};

class TRightsList : public virtual IRightsReg, public virtual TInterfacedObject {
public:
  void RegisterRight(const std::string& Key, const std::string& Caption, TSystemGroup Group) override {
    Keys.push_back(Key);
    Captions.push_back(Caption);
  }
  bool Has(const std::string& Key) const { return std::find(Keys.begin(), Keys.end(), Key) != Keys.end(); }
  std::vector<std::string> Keys, Captions;
};

class RoadBrowsers : public StnFixture {
protected:
  void SetUp() override {
    StnFixture::SetUp();
    SetSilentMode(true);
    TRdnFixture n;
    n.Junctions = {{1, "POINT(" + Pt(0, 1000) + ")", jcUnicity, "35", ""},
                   {2, "POINT(" + Pt(1000, 1000) + ")", jcLevelCrossing, "35", "602"},
                   {3, "POINT(" + Pt(1000, 2000) + ")", jcUnicity, "602", ""}};
    n.Laps = {{"35", {1, 2}, "LINESTRING(" + Pt(0, 1000) + ", " + Pt(1000, 1000) + ")", rcMotorWay1, 1},
              {"602", {2, 3}, "LINESTRING(" + Pt(1000, 1000) + ", " + Pt(1000, 2000) + ")", rcMotorWay3, 1}};
    std::string error;
    ASSERT_TRUE(n.Write("eng", "DATA", error)) << error;
    Layer = MakeRef<TLayerRdn>();
    Layer->SetDatabaseName("DATA");
    Layer->SetPileSession("eng");
    Layer->Activate();
    Reg->LayerMgr->Layers[ltRdn] = Layer;
  }
  void TearDown() override {
    List.reset();
    if (Junctions) Junctions->Close();
    Junctions = nullptr;
    Reg->LayerMgr->Layers.erase(ltRdn);
    Layer->Deactivate();
    Layer = nullptr;
    SetSilentMode(false);
    StnFixture::TearDown();
  }
  void OpenJunctions() {
    List = std::make_unique<TJunctionList>(Layer.get());
    ASSERT_TRUE(List->Prepare());
    Junctions = TJunctionFile::Open("DATA", JunctionTableName, Error);
    ASSERT_TRUE(Junctions);
    List->Show(Junctions->FetchDataSource(), JunctionColumns, "Junction", "", "Uzly silniční sítě");
  }
  // Focuses the row of the junction.
  void Focus(std::int32_t Junction) {
    const Ref<IjivDataSource> ds = List->Grid()->DataSource();
    TRdnRecord rec(ds);
    for (PVirtualNode n = List->Grid()->GetFirst(); n; n = List->Grid()->GetNext(n))
      if (List->Grid()->GetRecord(n, rec.Data()) && StnFieldInt(ds, rec.Data(), "JunctionNumber") == Junction) {
        List->Grid()->SetFocusedNode(n);
        List->Grid()->SetSelected(n, true);
        List->UpdateActions();
        return;
      }
    ADD_FAILURE() << "no row of junction " << Junction;
  }
  std::string Visible() {
    std::string s;
    for (QAction* a : {List->ShowBtn(), List->EditBtn(), List->DocumentsShowBtn(), List->DocumentsEditBtn()})
      s += a->isVisible() ? (a->isEnabled() ? 'E' : 'v') : '-';
    return s;
  }
  Ref<TLayerRdn> Layer;
  std::unique_ptr<TJunctionList> List;
  Ref<IJunctionFile> Junctions;
  TJivError Error;
};

TEST_F(RoadBrowsers, CommandsFollowRightsModulesChoosingAndTheDocumentsCount) {
  {
    TJivError error;
    const Ref<TDocumentLinkFile> docs =
        TDocumentLinkFile::Open(Mgr->DefaultSession(), "DATA", RoadNetDocTableName, "", true, error);
    ASSERT_TRUE(docs) << JivErrorText(error);
    TDocumentLink link;
    link.Id = 7;
    ASSERT_TRUE(docs->AddLink(TRdnFixture::JunctionIdt(1), link));
  }
  OpenJunctions();
  Focus(1);
  // Show, edit, view documents, edit documents: visible and enabled (E), visible only (v), hidden (-).
  const struct {
    bool Choosing, Documents, RdnEdit;
    std::vector<std::string> Rights;  // empty: all
    const char* Expected;
  } cases[] = {
      {false, true, true, {}, "EEEE"},
      {true, true, true, {}, "E-E-"},   // choosing: no editing of any kind
      {false, false, true, {}, "EE--"}, // without module 3 no document command
      {false, true, false, {}, "E-EE"}, // without module 29 no record editing
      {false, true, true, {"Tools\\Rdn\\ShowJunction"}, "E---"},
      {false, true, true, {"Tools\\Rdn\\EditJunction", "Tools\\Rdn\\DocumentsEdit"}, "-E-E"},
  };
  for (const auto& c : cases) {
    Asc->DisabledModules.clear();
    if (!c.Documents) Asc->DisabledModules[StnModuleDocuments] = true;
    if (!c.RdnEdit) Asc->DisabledModules[RdnModuleRdnEdit] = true;
    SysAdmin->RightsMgr->AllowAll = c.Rights.empty();
    SysAdmin->RightsMgr->Granted.clear();
    for (const std::string& r : c.Rights) SysAdmin->RightsMgr->Granted[r] = true;
    List->SetChoosing(c.Choosing);
    List->UpdateActions();
    EXPECT_EQ(Visible(), c.Expected) << "choosing " << c.Choosing << ", documents " << c.Documents << ", rdn edit "
                                     << c.RdnEdit << ", rights " << c.Rights.size();
  }
  List->SetChoosing(false);
  Asc->DisabledModules.clear();
  SysAdmin->RightsMgr->AllowAll = true;

  // Junction 2 has no document: viewing them is disabled on its row.
  Focus(2);
  EXPECT_EQ(Visible(), "EEvE");
  EXPECT_GE(List->DocumentsColumn(), 0);
}

TEST_F(RoadBrowsers, ADoubleClickEditsTheRowsRecordAndTheListShowsTheChange) {
  OpenJunctions();
  Focus(3);
  PVirtualNode row = nullptr;
  {
    const Ref<IjivDataSource> ds = List->Grid()->DataSource();
    TRdnRecord rec(ds);
    for (PVirtualNode n = List->Grid()->GetFirst(); n; n = List->Grid()->GetNext(n))
      if (List->Grid()->GetRecord(n, rec.Data()) && StnFieldInt(ds, rec.Data(), "JunctionNumber") == 3) row = n;
  }
  ASSERT_TRUE(row);
  test::WhenModal(
      [](QWidget* w) {
        auto* d = dynamic_cast<TJunctionDlg*>(w);
        d->CharacterCmb->setCurrentIndex(jcFerry);
        d->OKBtn->click();
      },
      10000, [](QWidget* w) { return dynamic_cast<TJunctionDlg*>(w) != nullptr; });
  QTest::mouseDClick(List->Grid()->viewport(), Qt::LeftButton, {}, List->Grid()->GetDisplayRect(row, 0).center());
  EXPECT_EQ(Layer->JunctionRec(3).JunctionCharacter, jcFerry);
  // The list was read again and stays on the edited record.
  TRdnRecord rec(List->Grid()->DataSource());
  ASSERT_TRUE(List->Grid()->GetSelected(rec.Data()));
  EXPECT_EQ(StnFieldInt(List->Grid()->DataSource(), rec.Data(), "JunctionNumber"), 3);
  // (The list shows the character's caption.)
  EXPECT_EQ(List->Grid()->DataSource()->GetValue(rec.Data(), "JunctionCharacter").AsString(),
            JunctionCharacterCaption(jcFerry));
}

TEST_F(RoadBrowsers, AChoiceHandsBackTheKeyOfTheConfirmedRow) {
  // The road lap list for a choice: the second lap's row confirmed.
  test::WhenModal(
      [](QWidget* w) {
        auto* b = dynamic_cast<TRoadLapBrw*>(w);
        const Ref<IjivDataSource> ds = b->Grid()->DataSource();
        TRdnRecord rec(ds);
        PVirtualNode row = nullptr;
        for (PVirtualNode n = b->Grid()->GetFirst(); n; n = b->Grid()->GetNext(n))
          if (b->Grid()->GetRecord(n, rec.Data()) && StnFieldInt(ds, rec.Data(), "Junction1") == 2) {
            b->Grid()->SetFocusedNode(n);
            b->Grid()->SetSelected(n, true);
            row = n;
          }
        EXPECT_FALSE(b->EditBtn()->isVisible()) << "no editing while choosing";
        EXPECT_EQ(b->windowTitle().toStdString(), "Vyhledat vybrané úseky silniční sítě");
        // A double click on the row confirms it.
        ASSERT_TRUE(row);
        QTest::mouseDClick(b->Grid()->viewport(), Qt::LeftButton, {}, b->Grid()->GetDisplayRect(row, 0).center());
      },
      10000, [](QWidget* w) { return dynamic_cast<TRoadLapBrw*>(w) != nullptr; });
  TRoadLap lap{};
  ASSERT_TRUE(Layer->SelectRoadLap(lap));
  EXPECT_EQ(lap.Junction1, 2);
  EXPECT_EQ(lap.Junction2, 3);

  // A list whose table is missing opens nothing and chooses nothing.
  const Ref<TLayerRdn> bare = MakeRef<TLayerRdn>();
  bare->SetDatabaseName("NOWHERE");
  std::string road = "35";
  EXPECT_FALSE(TRoadBrw::Select(bare.get(), road));
  EXPECT_EQ(road, "35");
}

TEST_F(RoadBrowsers, TheMenuCommandsRightsAndStates) {
  for (bool documents : {true, false}) {
    Asc->DisabledModules.clear();
    if (!documents) Asc->DisabledModules[StnModuleDocuments] = true;
    TLayerRdnActions actions(nullptr, nullptr);
    const Ref<TRightsList> rights = MakeRef<TRightsList>();
    actions.RegisterRights(rights);
    for (const char* key : {"Tools\\Rdn\\DocumentsBrw", "Tools\\Rdn\\DocumentsShow", "Tools\\Rdn\\DocumentsEdit"})
      EXPECT_EQ(rights->Has(key), documents) << key;
    EXPECT_EQ(rights->Keys.size(), documents ? 15u : 12u);
    EXPECT_EQ(rights->Keys.front(), "Tools\\Rdn\\BrwRoad");
    EXPECT_EQ(rights->Captions.front(), "Nástroje\\Silniční síť\\Seznam silnic");
  }
  Asc->DisabledModules.clear();
  TLayerRdnActions actions(nullptr, nullptr);
  SysAdmin->RightsMgr->AllowAll = false;
  SysAdmin->RightsMgr->Granted = {{"Tools\\Rdn\\BrwRoadLap", true}, {"Localization\\Rdn\\Junction", true}};
  actions.RefreshRights(SysAdmin->RightsMgr);
  const std::vector<QAction*> all = {actions.A_RdnBrwRoad,     actions.A_RdnBrwRoadLap,  actions.A_RdnBrwJunction,
                                     actions.A_RdnBrwDocuments, actions.A_RdnFindRoad,    actions.A_RdnFindRoadLap,
                                     actions.A_RdnFindJunction};
  std::string shown;
  for (QAction* a : all) shown += a->isVisible() ? '1' : '0';
  EXPECT_EQ(shown, "0100001");
  // The document store with its right, and only while the Documents module is on.
  SysAdmin->RightsMgr->Granted["Tools\\Rdn\\DocumentsBrw"] = true;
  actions.RefreshRights(SysAdmin->RightsMgr);
  EXPECT_TRUE(actions.A_RdnBrwDocuments->isVisible());
  Asc->DisabledModules[StnModuleDocuments] = true;
  actions.RefreshRights(SysAdmin->RightsMgr);
  EXPECT_FALSE(actions.A_RdnBrwDocuments->isVisible());
  Asc->DisabledModules.clear();
  SysAdmin->RightsMgr->AllowAll = true;
  actions.RefreshRights(SysAdmin->RightsMgr);
  actions.UpdateActions();
  for (QAction* a : all) EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
  // While a process runs every command waits.
  SetGlobalFlag(gfProcessRunning);
  actions.UpdateActions();
  for (QAction* a : all) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  ClearGlobalFlag(gfProcessRunning);
  // Without the road layer nothing is offered.
  Reg->LayerMgr->Layers.erase(ltRdn);
  actions.UpdateActions();
  for (QAction* a : all) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  Reg->LayerMgr->Layers[ltRdn] = Layer;
}

// The network's document store opens editable only with module 29, and not at all without the
// Documents module.
TEST_F(RoadBrowsers, TheDocumentStoreOpensByTheModules) {
  const std::string session = DocLinkBrowserEnv().Session;
  DocLinkBrowserEnv().Session = "eng";
  const struct {
    bool Documents, Edit;
    const char* Caption;  // none: nothing opens
  } cases[] = {{true, true, "Editace úložiště dokumentace - DATA -> RoadNet_Doc"},
               {true, false, "Prohlížení úložiště dokumentace - DATA -> RoadNet_Doc"},
               {false, true, nullptr}};
  for (const auto& c : cases) {
    Asc->DisabledModules.clear();
    if (!c.Documents) Asc->DisabledModules[StnModuleDocuments] = true;
    if (!c.Edit) Asc->DisabledModules[RdnModuleRdnEdit] = true;
    std::string caption;
    QTimer* timer = test::WhenModal(
        [&](QWidget* w) {
          caption = w->windowTitle().toStdString();
          w->close();
        },
        c.Caption ? 10000 : 300);
    Layer->DocumentsBrw();
    if (!c.Caption) {
      QTest::qWait(400);
      EXPECT_TRUE(caption.empty()) << caption;
    } else {
      EXPECT_EQ(caption, c.Caption);
    }
    (void)timer;
  }
  Asc->DisabledModules.clear();
  DocLinkBrowserEnv().Session = session;
}

TEST_F(RoadBrowsers, TheIdentificationPageShowsTheObjectByItsLevelAndOffersItsCommandsByRights) {
  TRdnIdentFrame page;
  // A road lap: its name with its ends, its junctions and its class from the object's data.
  page.Update(Layer->ObjectOf(TRdnFixture::LapIdt(0)));
  EXPECT_EQ(page.HeadPnl->text().toStdString(), "Úsek silniční sítě");
  EXPECT_EQ(page.PageControl->currentWidget(), page.RoadLapSht);
  EXPECT_EQ(page.LapNameEdi->text().toStdString(), Layer->RoadlapName(TRoadLap{1, 2}, true));
  EXPECT_EQ(page.LapNumberEdi->text().toStdString(), "1 • 2");
  EXPECT_EQ(page.LapClassEdi->text().toStdString(), RoadClassCaption(rcMotorWay1));
  EXPECT_EQ(page.LapLengthEdi->text().toStdString(), "1000");
  EXPECT_TRUE(page.ShowBtn->isVisible());
  // Editing only while the identification mode runs first: here no mode runs.
  EXPECT_FALSE(page.EditBtn->isVisible());
  EXPECT_FALSE(page.DocumentsShowBtn->isEnabled()) << "the lap has no document";

  // A lap whose first junction is no number is taken as the lap from junction 0.
  Ref<TObjLine> odd = MakeRef<TObjLine>();
  odd->SetIdt(TRdnFixture::LapIdt(1));
  odd->SetAppData("Junction1", "x");
  odd->SetAppData("Junction2", "3");
  page.Update(odd);
  EXPECT_EQ(page.Lap().Junction1, 0);
  EXPECT_EQ(page.Lap().Junction2, 3);
  EXPECT_EQ(page.LapNameEdi->text().toStdString(), Layer->RoadlapName(TRoadLap{0, 3}, true));

  // A junction and a road on their sheets; without the view right no record command.
  SysAdmin->RightsMgr->AllowAll = false;
  page.Update(Layer->ObjectOf(TRdnFixture::JunctionIdt(2)));
  EXPECT_EQ(page.HeadPnl->text().toStdString(), "Uzel silniční sítě");
  EXPECT_EQ(page.Junction(), 2);
  EXPECT_EQ(page.JunctionNameEdi->text().toStdString(), Layer->JunctionName(2, true));
  EXPECT_EQ(page.CharacterEdi->text().toStdString(), JunctionCharacterCaption(jcLevelCrossing));
  EXPECT_FALSE(page.ShowBtn->isVisible());
  EXPECT_FALSE(page.DocumentsShowBtn->isVisible());
  SysAdmin->RightsMgr->AllowAll = true;
  page.Update(Layer->ObjectOf(RoadNumberToIdt("602")));
  EXPECT_EQ(page.HeadPnl->text().toStdString(), "Silnice");
  EXPECT_EQ(page.Road(), "602");
  EXPECT_EQ(page.TotalLengthEdi->text().toStdString(), "1000");

  // Without module 3 no document command at all.
  Asc->DisabledModules[StnModuleDocuments] = true;
  page.Update(Layer->ObjectOf(TRdnFixture::LapIdt(0)));
  EXPECT_FALSE(page.DocumentsShowBtn->isVisible() || page.DocumentsEditBtn->isVisible());
  Asc->DisabledModules.clear();

  // An object of another level leaves the page as it was.
  page.Update(Layer->ObjectOf(TRdnFixture::JunctionIdt(1)));
  Ref<TObjLine> other = MakeRef<TObjLine>();
  other->SetIdt(TGrfIdt::Make(2, 7, 0, 1));
  page.Update(other);
  EXPECT_EQ(page.HeadPnl->text().toStdString(), "Uzel silniční sítě");
  EXPECT_EQ(page.Junction(), 1);
}

}  // namespace
}  // namespace korvi::stntest
