// The dispatcher's settings: what a new dispatcher has, the keys "Modes", "Modes\WindowHint" and
// "Modes\Gestures" with the application modules they depend on, and the three settings pages
// whose items write the keys the dispatcher reads.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <set>
#include <tuple>

#include "config/Fr_CfgUni.h"
#include "config/T_MapCfgStorage.h"
#include "modes/tests/OmdTestKit.h"

namespace korvi::omdtest {
namespace {

using V = std::vector<std::string>;

class TOmdCfgFixture : public viewkit::TViewFixture {
protected:
  Ref<IMapCfgStore> NewStore() { return MakeRef<TMapCfgStorage>(); }
};

TEST_F(TOmdCfgFixture, ANewDispatcherHasAnEmptyHintAndNoGesturesUntilItReadsItsKeys) {
  auto omd = MakeRef<TMapOMD>();
  EXPECT_EQ(omd->Sensitivity(), isNormal);
  EXPECT_TRUE(omd->Trim());
  EXPECT_EQ(omd->SnapRadiusPixels(), 5);
  const TWindowHintCfg h = omd->WindowHint();
  EXPECT_FALSE(h.UseInSelect || h.UseInIdent || h.ShowPicture || h.SlideShow);
  EXPECT_EQ(h.FontName, "");
  EXPECT_EQ(h.FontSize + h.MaxWidth, 0);
  for (TMapGesture g : {mgPan, mgZoom, mgRotate}) EXPECT_FALSE(omd->GetGestureUse(g));

  // An empty store gives the factory values (both modules are enabled here).
  omd->LoadConfiguration(NewStore(), "Modes");
  const TWindowHintCfg d = omd->WindowHint();
  EXPECT_TRUE(d.UseInSelect && d.UseInIdent && d.ShowPicture && d.SlideShow);
  EXPECT_EQ(d.FontName, "Tahoma");
  EXPECT_EQ(d.FontSize, 10);
  EXPECT_EQ(d.MaxWidth, 400);
  EXPECT_DOUBLE_EQ(d.SlideShowInterval, 3.0);
  for (TMapGesture g : {mgPan, mgZoom, mgRotate}) EXPECT_TRUE(omd->GetGestureUse(g));
  // A record made without the dispatcher (a window without one falls back to it) holds the same
  // factory values, field by field.
  const TWindowHintCfg plain;
  EXPECT_EQ(std::tuple(plain.UseInSelect, plain.UseInIdent, plain.FontName, plain.FontSize, plain.ShowPicture,
                       plain.MaxWidth, plain.SlideShow, plain.SlideShowInterval),
            std::tuple(d.UseInSelect, d.UseInIdent, d.FontName, d.FontSize, d.ShowPicture, d.MaxWidth, d.SlideShow,
                       d.SlideShowInterval));
}

TEST_F(TOmdCfgFixture, TheKeysRoundTripAndAModulesKeysNeedTheModule) {
  struct TCase {
    const char* Name;
    std::set<int> Modules;
  };
  const TCase cases[] = {{"no module", {}}, {"documents", {3}}, {"gestures", {25}}, {"both", {3, 25}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Asc->Modules = c.Modules;
    const bool docs = c.Modules.count(3) > 0, gestures = c.Modules.count(25) > 0;
    auto omd = MakeRef<TMapOMD>();
    TOMDCfg cfg;
    cfg.Sensitivity = isMostImprecisse;
    cfg.Trim = false;
    cfg.WindowHint = TWindowHintCfg{false, true, "Arial", 14, false, 640, false, 7.5};
    cfg.GestureUse[0] = true, cfg.GestureUse[1] = false, cfg.GestureUse[2] = true;
    omd->SetCfg(cfg);
    Ref<IMapCfgStore> store = NewStore();
    omd->SaveConfiguration(store, "ignored");
    EXPECT_EQ(store->ReadInteger("Modes", "Sensitivity", -1), 4);
    EXPECT_EQ(store->ReadString("Modes\\WindowHint", "FontName", ""), "Arial");
    EXPECT_EQ(store->KeyExists("Modes\\WindowHint", "MaxWidth"), docs);
    EXPECT_EQ(store->KeyExists("Modes\\WindowHint", "SlideShowInterval"), docs);
    EXPECT_EQ(store->KeyExists("Modes\\Gestures", "GestureUse1"), gestures);

    auto back = MakeRef<TMapOMD>();
    back->LoadConfiguration(store, "ignored");
    EXPECT_EQ(back->Sensitivity(), isMostImprecisse);
    EXPECT_FALSE(back->Trim());
    const TWindowHintCfg h = back->WindowHint();
    EXPECT_EQ(std::tuple(h.UseInSelect, h.UseInIdent, h.FontName, h.FontSize), std::tuple(false, true, std::string("Arial"), 14));
    // Without the module its keys keep the emptied values, whatever the store holds.
    EXPECT_EQ(h.MaxWidth, docs ? 640 : 0);
    EXPECT_DOUBLE_EQ(h.SlideShowInterval, docs ? 7.5 : 0);
    EXPECT_EQ(back->GetGestureUse(mgPan), gestures);
    EXPECT_FALSE(back->GetGestureUse(mgZoom));
    EXPECT_EQ(back->GetGestureUse(mgRotate), gestures);
  }
  // A stored sensitivity outside the five is the normal one.
  Ref<IMapCfgStore> odd = NewStore();
  odd->WriteInteger("Modes", "Sensitivity", 9);
  auto omd = MakeRef<TMapOMD>();
  omd->LoadConfiguration(odd, "Modes");
  EXPECT_EQ(omd->Sensitivity(), isNormal);
}

// The captions of a page's labels, check boxes and radio buttons.
std::set<std::string> Captions(QWidget* Page) {
  std::set<std::string> out;
  for (QLabel* l : Page->findChildren<QLabel*>()) out.insert(l->text().trimmed().toStdString());
  for (QAbstractButton* b : Page->findChildren<QAbstractButton*>()) out.insert(b->text().trimmed().toStdString());
  return out;
}

TEST_F(TOmdCfgFixture, ThePagesShowTheirRowsAndWriteTheKeysTheDispatcherReads) {
  struct TPage {
    const char* Section;
    const char* Description;
    const char* Caption;
    std::vector<int> Rows;
    V Texts;
  };
  struct TCase {
    const char* Name;
    std::set<int> Modules;
    std::vector<TPage> Pages;
  };
  const TPage modes{"Modes", "Režimy", "Režimy", {0, 1}, {"Citlivost", "Automaticky přichytit", "velmi přesná", "normální", "nejširší"}};
  const TPage hintShort{"Modes\\WindowHint", "Režimy\\Rychlá nápověda", "Rychlá nápověda mapového okna", {0, 1, 2, 3},
                        {"Použít v režimu výběru", "Použít v režimu identifikace", "Font", "Velikost"}};
  TPage hintLong = hintShort;
  hintLong.Rows = {0, 1, 2, 3, 5, 6, 7, 8};
  hintLong.Texts.insert(hintLong.Texts.end(), {"Zobrazit obrázky", "Max velikost", "Automaticky načítat další obrázky",
                                               "Interval načítání"});
  const TPage gestures{"Modes\\Gestures", "Režimy\\Gesta", "Gesta dotytkového zařízení", {0, 1, 2},
                       {"tažení", "zvětšování", "natáčení"}};
  const TCase cases[] = {{"no module", {}, {modes, hintShort}}, {"both modules", {3, 25}, {modes, hintLong, gestures}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Asc->Modules = c.Modules;
    auto omd = MakeRef<TMapOMD>();
    auto reg = MakeRef<TCfgReg>(NewStore());
    omd->RegisterConfiguration(reg, "Modes", "Režimy");
    const TRegisterFrames frames = reg->RegFrames();
    ASSERT_EQ(frames.size(), c.Pages.size());
    // The factory values of every page, written as the settings dialog writes them.
    Ref<IMapCfgStore> written = NewStore();
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const TPage& want = c.Pages[i];
      SCOPED_TRACE(want.Section);
      EXPECT_EQ(frames[i].Section, want.Section);
      EXPECT_EQ(frames[i].Description, want.Description);
      EXPECT_EQ(frames[i].Caption, want.Caption);
      EXPECT_EQ(frames[i].FrameType, cftUni);
      TCfgUniFrm page;
      page.SetSection(frames[i].Section);
      page.SetOnActivate(frames[i].OnActivate);
      page.Activate();
      for (int row = 0; row < 10; ++row) {
        const bool used = std::find(want.Rows.begin(), want.Rows.end(), row) != want.Rows.end();
        // A radio group's controls are its buttons.
        const bool shown = page.ItemControl(row, 0) || page.ItemControl(row, 0, "_0");
        EXPECT_EQ(shown, used) << "row " << row;
      }
      const std::set<std::string> captions = Captions(&page);
      for (const std::string& t : want.Texts) EXPECT_TRUE(captions.count(t)) << t;
      page.Default(NewStore());
      page.Save(written);
    }
    auto back = MakeRef<TMapOMD>();
    back->LoadConfiguration(written, "Modes");
    EXPECT_EQ(back->Sensitivity(), isNormal);
    EXPECT_TRUE(back->Trim());
    const TWindowHintCfg h = back->WindowHint();
    EXPECT_EQ(h.FontName, "Tahoma");
    EXPECT_EQ(h.FontSize, 10);
    const bool both = !c.Modules.empty();
    EXPECT_EQ(written->KeyExists("Modes\\WindowHint", "MaxWidth"), both);
    EXPECT_EQ(h.MaxWidth, both ? 400 : 0);
    EXPECT_DOUBLE_EQ(h.SlideShowInterval, both ? 3.0 : 0);
    EXPECT_EQ(back->GetGestureUse(mgRotate), both);
  }
}

TEST_F(TOmdCfgFixture, ASwitchTurnedOffOnThePageReachesTheDispatcher) {
  auto omd = MakeRef<TMapOMD>();
  auto reg = MakeRef<TCfgReg>(NewStore());
  omd->RegisterConfiguration(reg, "Modes", "Režimy");
  Ref<IMapCfgStore> store = NewStore();
  TCfgUniFrm page;
  page.SetSection(reg->RegFrames()[0].Section);
  page.SetOnActivate(reg->RegFrames()[0].OnActivate);
  page.Activate();
  page.Load(store);
  auto* trim = qobject_cast<QCheckBox*>(page.ItemControl(1, 0));
  ASSERT_TRUE(trim);
  EXPECT_TRUE(trim->isChecked()) << "the factory value";
  trim->click();
  page.Save(store);
  omd->LoadConfiguration(store, "Modes");
  EXPECT_FALSE(omd->Trim());
  EXPECT_EQ(omd->Sensitivity(), isNormal) << "an untouched item is not written and reads as its default";
}

}  // namespace
}  // namespace korvi::omdtest
