// The find menu's commands: a browser command only for the kinds the application enables and
// whose layer the program has, with the table's key; the rights they register and honour; and the
// browser's answers carried to the localisation or to the warning.

#include <gtest/gtest.h>

#include <QKeySequence>

#include <set>
#include <string>
#include <vector>

#include "base/I_SysAdmin.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "objects/T_ObjLine.h"
#include "shell/startup/A_Localization.h"

namespace korvi {
namespace {

class TNoWindowHost : public virtual ILocalizationHost, public virtual TInterfacedObject {
public:
  IMapWindow* ActiveOrNewMapWindow() override { return nullptr; }
  double MonitorResolution() override { return 96; }
  bool LayerEnabled(int) override { return true; }
  TMapRectF WorkingRect() override { return {}; }
  IMapCfgStore* Dyn() override { return nullptr; }
  bool AskJtsk(double&, double&) override { return false; }
  bool AskWgs84(std::string&, std::string&) override { return false; }
  void Warning(const std::string&) override {}
  void ShowFound(IMapWindow*, const Ref<IGrfObject>&, bool) override {}
};

class TRights : public virtual IRightsReg, public virtual IRightsMgr, public virtual TInterfacedObject {
public:
  void RegisterRight(const std::string& Key, const std::string& Caption, TSystemGroup Group) override {
    Registered.push_back(Key + "|" + Caption + "|" + std::to_string(Group));
  }
  bool HasRight(const std::string& Key) override { return Granted.count(Key) > 0; }
  std::vector<std::string> Registered;
  std::set<std::string> Granted;
};

struct Module {
  // The application enables the map sheets, the addresses and the parcels; the program has
  // the layers of the map sheets and the parcels only.
  Module() {
    TLocalizationHooks h;
    h.LayerEnabled = [](int K) { return K == ltMsh || K == ltAdr || K == ltPar; };
    h.LayerPresent = [](int K) { return K == ltMsh || K == ltPar; };
    h.Browse = [this](int Kind, Ref<IGrfObject>& Obj) {
      Browsed.push_back(Kind);
      Obj = Pick;
      return Picked;
    };
    h.Manager = [this] { return Loc; };
    h.Warning = [this](const std::string& T) { Warnings.push_back(T); };
    M = new TLocalizationActions(nullptr, nullptr, std::move(h));
  }
  ~Module() { delete M; }
  TLocalizationActions* M;
  Ref<TLocalizationMgr> Loc = MakeRef<TLocalizationMgr>(MakeRef<TNoWindowHost>());
  bool Picked = false;
  Ref<IGrfObject> Pick;
  std::vector<int> Browsed;
  std::vector<std::string> Warnings;
};

TEST(LocalizationActions, CommandsOfTheEnabledKindsWithTheirKeysAndRights) {
  Module m;
  QAction* msh = m.M->KindAction(ltMsh);
  ASSERT_TRUE(msh);
  EXPECT_EQ(msh->objectName().toStdString(), "A_Locate_MSH");
  EXPECT_EQ(msh->text().toStdString(), "Mapové listy ...");
  EXPECT_EQ(msh->toolTip().toStdString(), "Vyhledat objekt z vrstvy Mapové listy");
  EXPECT_EQ(msh->shortcut(), QKeySequence(Qt::Key_F7));
  EXPECT_EQ(msh->property("Category").toString().toStdString(), "Vyhledat");
  ASSERT_TRUE(m.M->KindAction(ltAdr));
  EXPECT_EQ(m.M->KindAction(ltAdr)->shortcut(), QKeySequence(Qt::Key_F5));
  // Parcels have no browser command; kinds the application does not enable get none.
  EXPECT_FALSE(m.M->KindAction(ltPar));
  EXPECT_FALSE(m.M->KindAction(ltCad));
  EXPECT_FALSE(m.M->KindAction(ltGrf));

  Ref<TRights> rights = MakeRef<TRights>();
  m.M->RegisterRights(rights);
  EXPECT_EQ(rights->Registered, (std::vector<std::string>{"Localization\\MSH|Vyhledat\\Mapové listy|0"}))
      << "only the layers the program has";
  m.M->RefreshRights(rights);
  EXPECT_FALSE(msh->isVisible()) << "without the right";
  rights->Granted.insert("Localization\\MSH");
  rights->Granted.insert("Localization\\ADR");
  m.M->RefreshRights(rights);
  EXPECT_TRUE(msh->isVisible());
  EXPECT_FALSE(m.M->KindAction(ltAdr)->isVisible()) << "no address layer in this program";

  m.M->UpdateActions();
  EXPECT_TRUE(msh->isEnabled());
  EXPECT_FALSE(m.M->A_LocClear->isEnabled()) << "nothing found yet";
  EXPECT_FALSE(m.M->A_LocShow->isEnabled());
  EXPECT_TRUE(m.M->A_LocCoordJtsk->isEnabled());
}

TEST(LocalizationActions, TheBrowsersAnswerLocalisesWarnsOrEnds) {
  Module m;
  m.M->RefreshRights(nullptr);
  // Cancelled: nothing happens.
  m.Picked = false;
  m.M->KindAction(ltMsh)->trigger();
  EXPECT_EQ(m.Browsed, (std::vector<int>{ltMsh}));
  EXPECT_TRUE(m.Warnings.empty());
  EXPECT_FALSE(m.Loc->LastObj());
  // Picked, but no object came of it.
  m.Picked = true;
  m.M->KindAction(ltMsh)->trigger();
  EXPECT_EQ(m.Warnings, (std::vector<std::string>{"Grafický objekt nenalezen!"}));
  // Picked an object: it is the last localised one.
  m.Pick = MakeRef<TObjLine>();
  m.M->KindAction(ltMsh)->trigger();
  EXPECT_EQ(m.Loc->LastObj().get(), m.Pick.get());
  // A command of a layer the program does not have never asks a browser.
  m.M->LocateExecute(ltAdr);
  EXPECT_EQ(m.Browsed.size(), 3u);
}

}  // namespace
}  // namespace korvi
