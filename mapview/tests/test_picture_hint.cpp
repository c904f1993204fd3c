// The hint window's prefixed forms: history steps, saved views, graphic samples, tips, window
// hints and unavailable actions; texts without a prefix at the very start are ordinary hints.

#include <gtest/gtest.h>

#include "ViewTestKit.h"
#include "mapview/Ed_PictureHint.h"
#include "mapview/Tb_ViewManager.h"

namespace korvi {
namespace {

using namespace viewkit;

class TTipsDouble : public virtual IToolHintsMgr, public virtual TInterfacedObject {
public:
  void RandomHint(std::string& Text) override { Text = Tip; }
  std::string Tip;
};

int Reddish(const QImage& Img) {
  int n = 0;
  for (int y = 0; y < Img.height(); ++y)
    for (int x = 0; x < Img.width(); ++x) {
      const QRgb c = Img.pixel(x, y);
      n += qRed(c) > 180 && qGreen(c) < 100 && qBlue(c) < 100;
    }
  return n;
}

class PictureHint : public TViewFixture {
protected:
  TPictureHint Hint;
  const QRect At{100, 100, 50, 20};
};

TEST_F(PictureHint, HistoryStepsNameTheView) {
  Hint.ActivateHintData(At, "%VIEWTO:-1");
  EXPECT_FALSE(Hint.Shown()) << "no active window";
  TMapWindow* w = OpenWindow();
  w->Memory("Posun", 0, wzIgnore);
  w->Memory("Zoom", 0, wzIgnore);
  Hint.ActivateHintData(At, "%VIEWTO:-2");
  EXPECT_EQ(Hint.Text(), "2. Zpět Posun");
  EXPECT_FALSE(Hint.Picture()) << "no thumbnail: the text alone";
  w->ViewTo(-2);
  Hint.ActivateHintData(At, "%VIEWTO:1");
  EXPECT_EQ(Hint.Text(), "1. Znovu Posun");
  Vc->Pictures = true;
  w->Memory("S obrázkem", 0, wzIgnore);
  w->ViewTo(-1);
  Hint.ActivateHintData(At, "%VIEWTO:1");
  EXPECT_EQ(Hint.Text(), "1. Znovu S obrázkem");
  ASSERT_TRUE(Hint.Picture());
  EXPECT_EQ(Hint.HidePause(), 20000);
  EXPECT_GE(Hint.width(), Hint.Picture()->Width());
}

TEST_F(PictureHint, SavedViews) {
  Hint.ActivateHintData(At, "%VIEW:0");
  EXPECT_FALSE(Hint.Shown()) << "no saved-views toolbar";
  auto* tb = new TTBViewManager(Main.get());
  tb->Init();
  Gui->ToolBars.push_back(tb);
  TViewNodeData park, tools;
  park.Caption = "Park";
  park.Use = ViewUseBit(vuClip) | ViewUseBit(vuVisibility);
  tools.Caption = "Jen panely";
  tools.Use = ViewUseBit(vuTools);
  tb->SetCfg(TTemplateCfg{tacPrivate, "", WriteSavedViews({park, tools})});
  Hint.ActivateHintData(At, "%VIEW:0");
  EXPECT_EQ(Hint.Text(), "Nastavit výřez a viditelnost \"Park\"");
  Hint.ActivateHintData(At, "%VIEW:1");
  EXPECT_EQ(Hint.Text(), "Nastavit nástroje \"Jen panely\"");
  Hint.ActivateHintData(At, "%VIEW:9");
  EXPECT_EQ(Hint.Text(), "Nastavit  \"???\"");
  Gui->ToolBars.clear();
}

TEST_F(PictureHint, GraphicSample) {
  Hint.ActivateHintData(At, "%GRFSAMPLE:P 1/0/5");
  EXPECT_EQ(Hint.Text(), "Chyba při otevření grafického souboru!");
  Layers->Sample = MakeRef<TViewObjectDouble>(Square(ltGrf, 5, TMapCoordF{737500, 1042500}, 2, 0xFF00A000));
  Hint.ActivateHintData(At, "%GRFSAMPLE:P 1/0/5");
  EXPECT_EQ(Hint.Text(), "Ukázka: P 1/0/5");
  ASSERT_TRUE(Hint.Picture());
  EXPECT_EQ(Hint.Picture()->Width(), 400);
  EXPECT_EQ(Hint.Picture()->Height(), 300);
  // A 4 m object is never shown above 1 : 200: about 75 pixels wide, green in the middle.
  const QImage& img = Hint.Picture()->Image();
  EXPECT_EQ(img.pixel(200 + 20, 150 + 20), 0xFF00A000u);
  EXPECT_EQ(img.pixel(200 + 60, 150), 0xFFFFFFFFu);
  EXPECT_EQ(Layers->LastSampleText, "P 1/0/5");
}

TEST_F(PictureHint, TipsWindowHintsAndUnavailableActions) {
  auto tips = MakeRef<TTipsDouble>();
  SetToolHintsMgr(tips);
  tips->Tip = "Mapa\\Posun\\Táhněte mapu s <b>Ctrl</b>.";
  Hint.ActivateHintData(At, "%TOOLHINT:");
  EXPECT_EQ(Hint.Text(), "Rady a tipy: Mapa - Posun");
  ASSERT_TRUE(Hint.Picture());
  tips->Tip = "Jediný tip";
  Hint.ActivateHintData(At, "%TOOLHINT:");
  EXPECT_EQ(Hint.Text(), "Rady a tipy: ");
  SetToolHintsMgr(nullptr);

  Hint.ActivateHintData(At, "%LOGTEXT:Nemáte oprávnění\\Akce\\Smazat");
  EXPECT_EQ(Hint.Text(), "");
  ASSERT_TRUE(Hint.Picture());
  EXPECT_GT(Reddish(Hint.Picture()->Image()), 10) << "the reason in red";
  Hint.ActivateHintData(At, "%LOGTEXT:<script>\\x");
  EXPECT_TRUE(Hint.Shown()) << "outside text is escaped, not interpreted";

  Hint.ActivateHintData(At, "%WINDOWHINT:3");
  EXPECT_FALSE(Hint.Shown()) << "no window 4";

  Hint.ActivateHintData(At, " %VIEW:0");
  EXPECT_EQ(Hint.Text(), " %VIEW:0") << "a prefix later than at the start is an ordinary hint";
  Hint.ActivateHintData(At, "Obyčejná nápověda");
  EXPECT_EQ(Hint.Text(), "Obyčejná nápověda");
}

TEST(PictureHintLines, ShortenedToFitThePicture) {
  auto width = [](const std::string& t) { return static_cast<int>(QString::fromStdString(t).size()) * 10; };
  struct Case {
    std::string Line;
    int Width;
    std::string Expected;
  } cases[] = {
      {"Lípa srdčitá", 200, "Lípa srdčitá"},    // fits: 120 + 10
      {"Lípa srdčitá", 100, "Lípa s .."},       // the longest start that fits with " .."
      {"Lípa srdčitá", 80, "Lípa .."},          // the start "Lípa " trimmed before " .."
      {"Lípa srdčitá", 10, "Líp .."},           // never cut below 3 letters
      {"Lip", 5, "Lip"},                        // 3 letters are never shortened
  };
  for (const auto& c : cases) EXPECT_EQ(FitHintLine(c.Line, c.Width, width), c.Expected) << c.Width;
}

}  // namespace
}  // namespace korvi
