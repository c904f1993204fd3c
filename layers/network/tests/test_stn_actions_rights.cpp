// The street network's rights as its commands register them: the documents' rights that the
// identification page asks for exist exactly when the Documents module is on.
#include <gtest/gtest.h>

#include <algorithm>

#include "layers/network/A_LayerStn.h"
#include "layers/network/tests/StnTestKit.h"

namespace korvi::stntest {
namespace {

class TRightsList : public virtual IRightsReg, public virtual TInterfacedObject {
public:
  void RegisterRight(const std::string& Key, const std::string& Caption, TSystemGroup Group) override {
    Keys.push_back(Key);
    Groups.push_back(Group);
    Captions.push_back(Caption);
  }
  bool Has(const std::string& Key) const { return std::find(Keys.begin(), Keys.end(), Key) != Keys.end(); }
  std::vector<std::string> Keys, Captions;
  std::vector<TSystemGroup> Groups;
};

class StnActionsRights : public StnFixture {};

TEST_F(StnActionsRights, TheDocumentsRightsComeWithTheDocumentsModule) {
  for (bool documents : {true, false}) {
    Asc->DisabledModules.clear();
    if (!documents) Asc->DisabledModules[3] = true;
    TLayerStnActions actions(nullptr, nullptr);
    const Ref<TRightsList> rights = MakeRef<TRightsList>();
    actions.RegisterRights(rights);
    EXPECT_EQ(rights->Has("Tools\\Stn\\DocumentsBrw"), documents);
    EXPECT_EQ(rights->Has("Tools\\Stn\\DocumentsShow"), documents);
    EXPECT_EQ(rights->Has("Tools\\Stn\\DocumentsEdit"), documents);
    // The record rights the page and the certificates ask for are there either way.
    EXPECT_TRUE(rights->Has("Tools\\Stn\\ShowStreetLap") && rights->Has("Tools\\Stn\\EditStreetLap"));
    EXPECT_TRUE(rights->Has("Tools\\Stn\\ShowCrossing") && rights->Has("Tools\\Stn\\EditCrossing"));
    if (documents) {
      const auto at = std::size_t(std::find(rights->Keys.begin(), rights->Keys.end(), "Tools\\Stn\\DocumentsShow") -
                                  rights->Keys.begin());
      EXPECT_EQ(rights->Captions[at], "Nástroje\\Uliční síť\\Prohlížení dokumentace");
      EXPECT_EQ(rights->Groups[at], sgAdministrators);
      const auto store = std::size_t(std::find(rights->Keys.begin(), rights->Keys.end(), "Tools\\Stn\\DocumentsBrw") -
                                     rights->Keys.begin());
      EXPECT_EQ(rights->Captions[store], "Nástroje\\Uliční síť\\Seznam dokumentace");
      EXPECT_EQ(rights->Groups[store], sgGuests);
    }
  }
}

// The network's document store is offered with its right and the Documents module, whatever
// else the user may.
TEST_F(StnActionsRights, TheDocumentStoreCommandNeedsItsRightAndTheDocumentsModule) {
  const struct {
    bool Module, Right, Shown;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const auto& c : cases) {
    Asc->DisabledModules.clear();
    if (!c.Module) Asc->DisabledModules[3] = true;
    SysAdmin->RightsMgr->AllowAll = false;
    SysAdmin->RightsMgr->Granted = {{"Tools\\Stn\\BrwStreet", true}};
    if (c.Right) SysAdmin->RightsMgr->Granted["Tools\\Stn\\DocumentsBrw"] = true;
    TLayerStnActions actions(nullptr, nullptr);
    actions.RefreshRights(SysAdmin->RightsMgr);
    actions.UpdateActions();
    EXPECT_EQ(actions.A_StnBrwDocuments->isVisible(), c.Shown) << c.Module << c.Right;
    EXPECT_EQ(actions.A_StnBrwDocuments->isEnabled(), c.Shown) << c.Module << c.Right;
    EXPECT_EQ(actions.A_StnBrwDocuments->text().toStdString(), "Dokumentace ...");
    EXPECT_TRUE(actions.A_StnBrwStreet->isVisible());
  }
  SysAdmin->RightsMgr->AllowAll = true;
  Asc->DisabledModules.clear();
}

// The code books of decisions and final approvals follow the lists under "Seznamy\Uliční síť"
// and are offered to whom may view the laps' records, module 28 or not (without it they open
// read-only).
TEST_F(StnActionsRights, TheCertificateCodeBooksNeedTheLapViewRight) {
  const struct {
    bool Right, Module;
  } cases[] = {{true, true}, {true, false}, {false, true}};
  for (const auto& c : cases) {
    Asc->DisabledModules.clear();
    if (!c.Module) Asc->DisabledModules[28] = true;
    SysAdmin->RightsMgr->AllowAll = false;
    SysAdmin->RightsMgr->Granted = {{"Tools\\Stn\\BrwStreet", true}};
    if (c.Right) SysAdmin->RightsMgr->Granted["Tools\\Stn\\ShowStreetLap"] = true;
    TLayerStnActions actions(nullptr, nullptr);
    actions.RefreshRights(SysAdmin->RightsMgr);
    actions.UpdateActions();
    for (QAction* a : {actions.A_StnBrwDecrees, actions.A_StnBrwApprovals}) {
      EXPECT_EQ(a->isVisible(), c.Right) << a->objectName().toStdString() << c.Right << c.Module;
      EXPECT_EQ(a->isEnabled(), c.Right) << a->objectName().toStdString() << c.Right << c.Module;
    }
  }
  TLayerStnActions actions(nullptr, nullptr);
  EXPECT_EQ(actions.A_StnBrwDecrees->text().toStdString(), "Rozhodnutí ...");
  EXPECT_EQ(actions.A_StnBrwDecrees->toolTip().toStdString(), "Číselník rozhodnutí");
  EXPECT_EQ(actions.A_StnBrwApprovals->text().toStdString(), "Kolaudace ...");
  EXPECT_EQ(actions.A_StnBrwApprovals->toolTip().toStdString(), "Číselník kolaudací");
  SysAdmin->RightsMgr->AllowAll = true;
  Asc->DisabledModules.clear();
}

}  // namespace
}  // namespace korvi::stntest
