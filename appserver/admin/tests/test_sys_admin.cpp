// The system administration dialog over registered frames: pages in registration order, a frame
// that refuses or fails drops its page (a failure is told), the status bar follows the page, and
// changes on a left page make the other frames read again when shown. Pages are switched by
// clicking their tabs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <stdexcept>

#include "appserver/accounts/R_Password.h"
#include "appserver/admin/F_GroupsAdmin.h"
#include "appserver/admin/F_RightsAdmin.h"
#include "appserver/admin/F_SysAdmin.h"
#include "appserver/admin/F_UsersAdmin.h"
#include "appserver/admin/F_UsersInfoAdmin.h"
#include "appserver/admin/tests/AdminTestKit.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

// A frame double: what it answers is set by the test, what the dialog did to it is counted.
class TSysAdminFakeFrame : public IAdminFrame {
public:
  TSysAdminFakeFrame(QWidget* aPage, std::string aCaption, int aActivate) : FCaption(std::move(aCaption)), FActivate(aActivate) {
    FWidget = new QLabel(QString::fromUtf8(FCaption.c_str()), aPage);
  }
  QWidget* Widget() override { return FWidget; }
  bool Activate() override {
    if (FActivate < 0) throw std::runtime_error("tabulka chybí");
    return FActivate > 0;
  }
  std::string Caption() const override { return FCaption; }
  std::string StatusText() const override { return " Stav: " + FCaption; }
  bool Changed() const override { return FChanged; }
  void SetChanged(bool aValue) override { FChanged = aValue; }
  void SetUpdating(bool aValue) override { FUpdating = aValue; }
  bool Updating() const override { return FUpdating; }
  void Update() override { ++Updates; }
  int Updates = 0;

private:
  QWidget* FWidget;
  std::string FCaption;
  int FActivate;
  bool FChanged = false, FUpdating = false;
};

void SysAdminClickTab(QTabWidget* aTabs, int aIndex) {
  QTabBar* bar = aTabs->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(aIndex).center());
}

}  // namespace

TEST(SysAdmin, PagesFollowRegistrationDropFailingFramesAndPassChangesOn) {
  ClearAdminFrames();
  for (auto [caption, activate] : {std::pair{"Správa uživatelů", 1}, std::pair{"Odmítnutý", 0},
                                   std::pair{"Chybný", -1}, std::pair{"Nastavení práv", 1}})
    RegisterAdminFrame([caption = std::string(caption), activate = activate](QWidget* aPage) {
      return std::make_unique<TSysAdminFakeFrame>(aPage, caption, activate);
    });
  ASSERT_EQ(GetAdminFrameCount(), 4);

  TfrmSysAdmin dlg;
  std::string error;
  QTimer answer;
  answer.setInterval(20);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = dynamic_cast<TAniDialog*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    error = box->Text();
    admintest::Click(box->OKBtn);
  });
  answer.start();
  dlg.BuildPages();
  answer.stop();
  EXPECT_EQ(error, "Chyba inicializace administračního rámce! <br>Zpráva: tabulka chybí");
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Administrace systému");
  ASSERT_EQ(dlg.tbcAdminFrames->count(), 2);
  EXPECT_EQ(dlg.tbcAdminFrames->tabText(0).toStdString(), "Správa uživatelů");
  EXPECT_EQ(dlg.tbcAdminFrames->tabText(1).toStdString(), "Nastavení práv");
  dlg.resize(500, 300);
  dlg.show();
  EXPECT_EQ(dlg.stbPanel->text().toStdString(), " Stav: Správa uživatelů");

  auto* users = static_cast<TSysAdminFakeFrame*>(dlg.Frame(0));
  auto* rights = static_cast<TSysAdminFakeFrame*>(dlg.Frame(1));
  SysAdminClickTab(dlg.tbcAdminFrames, 1);
  EXPECT_EQ(dlg.stbPanel->text().toStdString(), " Stav: Nastavení práv");
  EXPECT_EQ(users->Updates, 0);  // nothing changed: nobody reads again
  EXPECT_FALSE(dlg.AnyChanged());

  rights->SetChanged(true);
  SysAdminClickTab(dlg.tbcAdminFrames, 0);
  EXPECT_EQ(users->Updates, 1);  // the changes on the left page make this one read again
  EXPECT_FALSE(rights->Changed());
  EXPECT_TRUE(rights->Updating() == false);  // the page left is not marked
  EXPECT_TRUE(dlg.FChanged);
  EXPECT_TRUE(dlg.AnyChanged());
  EXPECT_TRUE(users->Widget()->isVisible());
  EXPECT_FALSE(rights->Widget()->isVisible());

  // The page last shown comes back; an index past the pages changes nothing.
  Ref<TMemCfgStorage> cfg = MakeRef<TMemCfgStorage>();
  SysAdminClickTab(dlg.tbcAdminFrames, 1);
  dlg.SavePlacement(cfg.get());
  EXPECT_EQ(cfg->ReadInteger("TfrmSysAdmin", "ActivePageIndex", -1), 1);
  SysAdminClickTab(dlg.tbcAdminFrames, 0);
  dlg.RestorePlacement(cfg.get());
  EXPECT_EQ(dlg.tbcAdminFrames->currentIndex(), 1);
  EXPECT_EQ(dlg.stbPanel->text().toStdString(), " Stav: Nastavení práv");
  cfg->WriteInteger("TfrmSysAdmin", "ActivePageIndex", 7);
  dlg.RestorePlacement(cfg.get());
  EXPECT_EQ(dlg.tbcAdminFrames->currentIndex(), 1);
  ClearAdminFrames();
}

TEST(SysAdmin, RealPagesReadAgainAfterRightsChangedElsewhere) {
  TMemoryAccountStore store;
  CreateFirstAccounts(store, 1, "KORVI", "spravce", 46000);
  TAdminContext context;
  context.Store = &store;
  TRightsMgr rights(1, "KORVI");
  rights.OnRegister = [](IRightsRegistry& r) { r.RegisterRight("Map\\Print", "Mapa\\Tisk", sgAdministrators); };
  rights.DoRegisterRights();
  TMemoryUsersInfoFile info;
  TAdminFrameOf<TUsersInfoAdminFrame>* infoPage = nullptr;
  ClearAdminFrames();
  RegisterAdminFrame([&](QWidget* aPage) {
    return std::make_unique<TAdminFrameOf<TRightsAdminFrame>>(new TRightsAdminFrame(aPage, context, &rights));
  });
  RegisterAdminFrame([&](QWidget* aPage) {
    auto page = std::make_unique<TAdminFrameOf<TUsersInfoAdminFrame>>(new TUsersInfoAdminFrame(aPage, context, &info, 1));
    infoPage = page.get();
    return page;
  });
  TfrmSysAdmin dlg;
  dlg.BuildPages();
  dlg.resize(800, 500);
  dlg.show();
  ASSERT_EQ(dlg.tbcAdminFrames->count(), 2);
  EXPECT_EQ(dlg.tbcAdminFrames->tabText(0).toStdString(), "Nastavení práv");
  EXPECT_EQ(dlg.tbcAdminFrames->tabText(1).toStdString(), "Informační soubor");
  EXPECT_EQ(dlg.stbPanel->text().toStdString(), " Počet definovaných práv: 1");

  // A record written behind the page's back shows only after the other page reported changes.
  TUsersInfoRec r;
  r.Kind = uikServer;
  r.ID = 9;
  r.Name = "Server";
  info.RecordWrite(r);
  ASSERT_NE(infoPage, nullptr);
  static_cast<TRightsAdminFrame*>(dlg.Frame(0)->Widget())->Changed = true;
  SysAdminClickTab(dlg.tbcAdminFrames, 1);
  EXPECT_EQ(infoPage->Frame()->brwUsersInfo->topLevelItemCount(), 1);
  EXPECT_EQ(dlg.stbPanel->text().toStdString(), " Počet záznamů: 1");
  ClearAdminFrames();
}

// Opened without a size of its own, the dialog gives every page at least the room its frame asks.
TEST(SysAdmin, TheDialogOpensLargeEnoughForEachOfItsPages) {
  TMemoryAccountStore store;
  CreateFirstAccounts(store, 1, "KORVI", "spravce", 46000);
  TAdminContext context;
  context.Store = &store;
  TRightsMgr rights(1, "KORVI");
  rights.DoRegisterRights();
  TMemoryUsersInfoFile info;
  ClearAdminFrames();
  RegisterAdminFrame([&](QWidget* aPage) {
    return std::make_unique<TAdminFrameOf<TUsersAdminFrame>>(new TUsersAdminFrame(aPage, context));
  });
  RegisterAdminFrame([&](QWidget* aPage) {
    return std::make_unique<TAdminFrameOf<TGroupsAdminFrame>>(new TGroupsAdminFrame(aPage, context));
  });
  RegisterAdminFrame([&](QWidget* aPage) {
    return std::make_unique<TAdminFrameOf<TRightsAdminFrame>>(new TRightsAdminFrame(aPage, context, &rights));
  });
  RegisterAdminFrame([&](QWidget* aPage) {
    return std::make_unique<TAdminFrameOf<TUsersInfoAdminFrame>>(new TUsersInfoAdminFrame(aPage, context, &info, 1));
  });
  TfrmSysAdmin dlg;
  dlg.BuildPages();
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  ASSERT_EQ(dlg.FrameCount(), 4);
  for (int i = 0; i < dlg.FrameCount(); ++i) {
    SysAdminClickTab(dlg.tbcAdminFrames, i);
    QApplication::processEvents();
    QWidget* page = dlg.Frame(i)->Widget();
    EXPECT_GE(page->width(), page->sizeHint().width()) << dlg.Frame(i)->Caption();
    EXPECT_GE(page->height(), page->sizeHint().height()) << dlg.Frame(i)->Caption();
  }
  ClearAdminFrames();
}
