// The settings pages of the display attribute sets, on the real universal page: each page writes
// the keys in the forms its set reads, and the text set leaves out the controls it was told to.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>

#include <memory>

#include "config/Fr_CfgUni.h"
#include "config/T_CfgReg.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "layers/grf/ObjAreaCfg.h"
#include "layers/grf/ObjLineCfg.h"
#include "layers/grf/ObjPointCfg.h"
#include "layers/grf/ObjTextCfg.h"

namespace korvi {
namespace {

// The page the settings dialog shows for the one registration made, loaded from Store.
std::unique_ptr<TCfgUniFrm> ShowPage(const Ref<TCfgReg>& Reg, const Ref<IMapCfgStore>& Store) {
  const TRegisterFrames frames = Reg->RegFrames();
  EXPECT_EQ(frames.size(), 1u);
  auto page = std::make_unique<TCfgUniFrm>();
  page->SetSection(frames.at(0).Section);
  page->SetCaption(frames.at(0).Caption);
  page->SetOnActivate(frames.at(0).OnActivate);
  page->Activate();
  page->Load(Store);
  return page;
}

// Saved by the set, shown and saved again by its page into an empty store, read by a set made
// with other defaults: every value must come through.
TEST(DisplayAttribPages, PagesWriteWhatTheSetsRead) {
  qttest::EnsureApp();
  {
    // Opacities the page's percent steps keep exactly.
    const TPointCfg a{srNonZeroAngle, TMapSize{3.5, muPoint}, 17, 204};
    Ref<TObjPointCfg> set(new TObjPointCfg(TPointCfg{}, ltGrn, "T"));
    set->SetDisplay(a);
    const Ref<IMapCfgStore> in = NewMapCfgStorage(), out = NewMapCfgStorage();
    set->SaveConfiguration(*in, "P");
    auto reg = MakeRef<TCfgReg>(in);
    set->RegisterConfiguration(reg, "P", "Body");
    EXPECT_EQ(reg->RegFrames().at(0).Caption, "Atributy zobrazení bodů");
    auto page = ShowPage(reg, in);
    page->Select();
    page->Save(out);
    Ref<TObjPointCfg> back(new TObjPointCfg(TPointCfg{}, ltGrn, "T"));
    back->LoadConfiguration(*out, "P");
    EXPECT_EQ(back->Rotation(), a.Rotation);
    EXPECT_TRUE(SameMapSize(back->Height(), a.Height));
    EXPECT_EQ(back->Opacity(), a.Opacity);
  }
  {
    TTextCfg a;
    // A font the page's font list holds under its plain name (the list of a machine without it
    // shows another, and the name cannot come back).
    const bool fontKnown = QFontDatabase::families().contains("DejaVu Sans");
    a.FontName = "DejaVu Sans";
    a.Height = TMapSize{4, muPoint};
    a.FontStyles = FontStyleBit(fsBold) | FontStyleBit(fsStrikeOut);
    a.Justification = TJustification{jhRight, jvBottom};
    a.Rotation = srNone;
    a.MoveY = 2.5;
    a.MoveX = -1.5;
    a.Opacity = 51;
    Ref<TObjTextCfg> set(new TObjTextCfg(TTextCfg{}, ltGrn, 0, "T"));
    set->SetDisplay(a);
    const Ref<IMapCfgStore> in = NewMapCfgStorage(), out = NewMapCfgStorage();
    set->SaveConfiguration(*in, "X");
    auto reg = MakeRef<TCfgReg>(in);
    set->RegisterConfiguration(reg, "X", "Popisky", "Popisky objektů");
    EXPECT_EQ(reg->RegFrames().at(0).Caption, "Popisky objektů");
    auto page = ShowPage(reg, in);
    page->Select();
    page->Save(out);
    Ref<TObjTextCfg> back(new TObjTextCfg(TTextCfg{}, ltGrn, 0, "T"));
    back->LoadConfiguration(*out, "X");
    if (fontKnown) {
      EXPECT_EQ(back->FontName(), "DejaVu Sans");
    }
    EXPECT_TRUE(SameMapSize(back->Height(), a.Height));
    EXPECT_EQ(back->FontStyle(), a.FontStyles);
    EXPECT_EQ(back->Justification(), a.Justification);
    EXPECT_EQ(back->Rotation(), srNone);
    EXPECT_EQ(back->MoveY(), 2.5);
    EXPECT_EQ(back->MoveX(), -1.5);
    EXPECT_EQ(back->Opacity(), 51);
  }
  {
    const TLineCfg a{dsDashDot, TMapSize{0.75, muMeter}, 3, 153};
    Ref<TObjLineCfg> set(new TObjLineCfg(TLineCfg{}, ltGrn, "T"));
    set->SetDisplay(a);
    const Ref<IMapCfgStore> in = NewMapCfgStorage(), out = NewMapCfgStorage();
    set->SaveConfiguration(*in, "L");
    auto reg = MakeRef<TCfgReg>(in);
    set->RegisterConfiguration(reg, "L", "Čáry");
    EXPECT_EQ(reg->RegFrames().at(0).Caption, "Atributy zobrazení čar");
    auto page = ShowPage(reg, in);
    page->Select();
    page->Save(out);
    Ref<TObjLineCfg> back(new TObjLineCfg(TLineCfg{}, ltGrn, "T"));
    back->LoadConfiguration(*out, "L");
    EXPECT_EQ(back->DashStyle(), dsDashDot);
    EXPECT_TRUE(SameMapSize(back->Width(), a.Width));
    EXPECT_EQ(back->Opacity(), 153);
  }
  {
    // The hatch angle in radians (the page shows degrees).
    const TAreaCfg a{hsNet, TMapSize{2, muPoint}, static_cast<float>(3.14159265358979 / 6), 1, 102, 2, 255};
    Ref<TObjAreaCfg> set(new TObjAreaCfg(TAreaCfg{}, ltGrn, "T"));
    set->SetDisplay(a);
    const Ref<IMapCfgStore> in = NewMapCfgStorage(), out = NewMapCfgStorage();
    set->SaveConfiguration(*in, "A");
    auto reg = MakeRef<TCfgReg>(in);
    set->RegisterConfiguration(reg, "A", "Plochy");
    EXPECT_EQ(reg->RegFrames().at(0).Caption, "Atributy zobrazení ploch");
    auto page = ShowPage(reg, in);
    page->Select();
    page->Save(out);
    Ref<TObjAreaCfg> back(new TObjAreaCfg(TAreaCfg{}, ltGrn, "T"));
    back->LoadConfiguration(*out, "A");
    EXPECT_EQ(back->HatchStyle(), hsNet);
    EXPECT_TRUE(SameMapSize(back->HatchSize(), a.HatchSize));
    EXPECT_NEAR(back->HatchAngle(), a.HatchAngle, 1e-3) << "the page keeps three decimals";
    EXPECT_EQ(back->FgOpacity(), 102);
    EXPECT_EQ(back->BgOpacity(), 255);
  }
}

TEST(DisplayAttribPages, TextPageLeavesOutTheHiddenControls) {
  qttest::EnsureApp();
  struct Case {
    TObjTextHidden Hidden;
    bool Rotation, Move;
  };
  for (const Case& c : {Case{0, true, true}, Case{ObjTextHideBit(thHideMove), true, false},
                        Case{ObjTextHideBit(thHideRotation), false, true},
                        Case{static_cast<TObjTextHidden>(ObjTextHideBit(thHideMove) | ObjTextHideBit(thHideRotation)),
                             false, false}}) {
    Ref<TObjTextCfg> set(new TObjTextCfg(TTextCfg{}, ltGrn, c.Hidden, "T"));
    const Ref<IMapCfgStore> store = NewMapCfgStorage();
    auto reg = MakeRef<TCfgReg>(store);
    set->RegisterConfiguration(reg, "X", "Popisky", "Popisky");
    auto page = ShowPage(reg, store);
    EXPECT_EQ(page->ItemControl(4, 0) != nullptr, c.Rotation) << int(c.Hidden);
    EXPECT_EQ(page->ItemControl(5, 0) != nullptr, c.Move) << int(c.Hidden);
    EXPECT_EQ(page->ItemControl(5, 1) != nullptr, c.Move) << int(c.Hidden);
    EXPECT_NE(page->ItemControl(6, 0), nullptr);
    // The stored keys are the same whatever the page shows.
    const Ref<IMapCfgStore> out = NewMapCfgStorage();
    set->SaveConfiguration(*out, "X");
    EXPECT_TRUE(out->KeyExists("X", "MoveY"));
    EXPECT_TRUE(out->KeyExists("X", "Rotation"));
  }
}

}  // namespace
}  // namespace korvi
