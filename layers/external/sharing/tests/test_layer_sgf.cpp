// The shared graphic files layer on the embedded engine: the sharings it takes from the sharing
// table, the windows' orders and switches, the expiry filter by the server's clock,
// identification from the topmost sharing down, the snapping question, a pass's worst result and
// an abort, and settings that follow the sharings' names over a new list.

#include <gtest/gtest.h>

#include "config/T_ldItem.h"
#include "dbaccess/R_JIV.h"
#include "layers/external/sharing/S_SgfTableEdit.h"
#include "layers/external/sharing/tests/SgfTestKit.h"
#include "objects/T_MapObject.h"
#include "rtl/DateTime.h"

namespace korvi {
namespace {

using namespace sgftest;

const TMapCoordF PA{GY0 + 100, GX0 + 100}, PB{GY0 + 300, GX0 + 200}, PC{GY0 + 150, GX0 + 350},
    PD{GY0 + 50, GX0 + 50}, PFar{GY0 + 90000, GX0 + 90000};

class LayerSgf : public SgfFixture {
protected:
  void SetUp() override {
    SgfFixture::SetUp();
    FileWithLines("Stromy", {PA, PFar});
    FileWithLines("Kere", {PB});
    FileWithLines("Travniky", {PC});
    FileWithLines("Cizi", {PD});
  }
  void TearDown() override {
    if (Layer) Layer->Deactivate();
    Layer = nullptr;
    ClearInterrupt();
    SgfFixture::TearDown();
  }
  // The layer activated over the sharing table, its settings loaded from Settings, everything
  // switched on in window 0 unless the settings say otherwise.
  void Start(bool AllOn = true) {
    Layer = TLayerSgf::CreateWithCfg();
    Layer->Activate();
    Layer->Cfg()->LoadConfiguration(Settings, "Layers\\SGF");
    if (!AllOn) return;
    Layer->Cfg()->SetDraw(0, true);
    Layer->Cfg()->SetIdent(0, true);
    for (int p = 0; p < Layer->InfoCount(); ++p) {
      Layer->Cfg()->SetSharingDraw(p, 0, true);
      Layer->Cfg()->SetSharingIdent(p, 0, true);
    }
  }
  Ref<TRecordingCanvas> Canvas() { return MakeRef<TRecordingCanvas>(TMapCoordF{GY0 + 250, GX0 + 250}, 5000); }
  std::vector<TKey> DrawnIn(int WinID, TReadResult Want = lrOK) {
    Ref<TRecordingCanvas> c = Canvas();
    EXPECT_EQ(Layer->Draw(twPaint, WinID, c), Want);
    return c->Drawn;
  }
  std::vector<std::string> IdentIn(int WinID, const TMapRectF& Rect) {
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    // As the identification manager asks each layer: a layer that is no ILayerIdent is skipped.
    Ref<ILayerIdent> ident = QueryInterface<ILayerIdent>(Layer);
    EXPECT_TRUE(ident) << "the identification manager would pass the layer by";
    if (!ident) return {};
    EXPECT_EQ(ident->Ident(WinID, Canvas(), Rect, found), lrOK);
    std::vector<std::string> out;
    for (int i = 0; i < found->Count(); ++i) {
      Ref<IGrfObject> g = QueryInterface<IGrfObject>(found->GetObject(i));
      out.push_back(g ? g->SharingName() + "\\" + g->Table().TableName + "/" + std::to_string(g->Number()) + "/" +
                            std::to_string(g->LayerType())
                      : "?");
    }
    return out;
  }

  TMapCfgStorage Settings;
  Ref<TLayerSgf> Layer;
};

TEST_F(LayerSgf, SharingsInUseAreDrawnInTheWindowsOrderWithTheirFiles) {
  WriteSharings({{"Zeleň", true, Definition({"Stromy", "Kere"})},
                 {"Bez souborů", true, ""},
                 {"Nepoužité", false, Definition({"Cizi"})},
                 {"Louky", true, Definition({"Travniky"})}});
  Start();
  ASSERT_EQ(Layer->InfoCount(), 3);
  EXPECT_EQ(Layer->InfoName(0), "Bez souborů");
  EXPECT_EQ(Layer->InfoIndex("ZELEŇ"), 2);
  EXPECT_EQ(Layer->InfoIndex("Nepoužité"), -1) << "an unused row stays out of the layer";
  // Ascending names without a stored order; the view leaves the far object out.
  EXPECT_EQ(DrawnIn(0), (std::vector<TKey>{Key(PC), Key(PA), Key(PB)}));
  Layer->Cfg()->SetSharingOrder(0, {2, 7, 2});
  EXPECT_EQ(DrawnIn(0), (std::vector<TKey>{Key(PA), Key(PB), Key(PC)}));
  Layer->Cfg()->SetSharingDraw(2, 0, false);
  EXPECT_EQ(DrawnIn(0), (std::vector<TKey>{Key(PC)}));
  Layer->Cfg()->GetSharingFileCfg(2, 0)->SetDraw(0, true);
  Layer->Cfg()->SetSharingDraw(2, 0, true);
  Layer->Cfg()->GetSharingFileCfg(2, 0)->SetDraw(0, false);
  EXPECT_EQ(DrawnIn(0), (std::vector<TKey>{Key(PB), Key(PC)})) << "a file's own switch";
  EXPECT_TRUE(DrawnIn(1).empty()) << "the layer is off in a window until switched on";
  Layer->Cfg()->SetScaleRange({0, 1000});
  EXPECT_TRUE(DrawnIn(0).empty()) << "outside the layer's scale range";
  EXPECT_TRUE(Paint->Report.empty()) << ::testing::PrintToString(Paint->Report);
}

TEST_F(LayerSgf, ExpiredObjectsAreLeftOutByTheServersClockButStillIdentified) {
  WriteSharings({{"Plán", true, Definition({"Stromy", "Kere", "Travniky"})}});
  Asc->Time = Now();
  Exec("UPDATE \"Stromy\" SET ExpireTime = " + SqlTimestampLiteral(Asc->Time - 1) + " WHERE Number = 1");
  Exec("UPDATE \"Kere\" SET ExpireTime = " + SqlTimestampLiteral(Asc->Time) + " WHERE Number = 1");
  Exec("UPDATE \"Travniky\" SET ExpireTime = " + SqlTimestampLiteral(Asc->Time + 1) + " WHERE Number = 1");
  Start();
  for (int i = 0; i < 3; ++i) Layer->Cfg()->GetSharingFileCfg(0, i)->SetAcceptExpiried(false);
  EXPECT_EQ(DrawnIn(0), (std::vector<TKey>{Key(PC)}));
  Asc->Time = Now() - 2;
  EXPECT_EQ(DrawnIn(0).size(), 3u) << "two days back on the server nothing has expired";
  Asc->Time = Now();
  const TMapRectF atA{{PA.Y - 1, PA.X - 1}, {PA.Y + 1, PA.X + 1}, 0};
  EXPECT_EQ(IdentIn(0, atA), (std::vector<std::string>{"Plán\\Stromy/1/" + std::to_string(ltSgf)}));
  Layer->Cfg()->GetSharingFileCfg(0, 0)->SetAcceptExpiried(true);
  EXPECT_EQ(DrawnIn(0).size(), 2u);
}

TEST_F(LayerSgf, IdentificationAsksTheSharingDrawnLastFirst) {
  WriteSharings({{"Dole", true, Definition({"Stromy"})}, {"Nahoře", true, Definition({"Stromy", "Cizi"})}});
  Start();
  const TMapRectF atA{{PA.Y - 1, PA.X - 1}, {PA.Y + 1, PA.X + 1}, 0};
  const std::string sgf = std::to_string(ltSgf);
  EXPECT_EQ(IdentIn(0, atA), (std::vector<std::string>{"Nahoře\\Stromy/1/" + sgf, "Dole\\Stromy/1/" + sgf}));
  Layer->Cfg()->SetSharingOrder(0, {1, 0});
  EXPECT_EQ(IdentIn(0, atA).front(), "Dole\\Stromy/1/" + sgf);
  Layer->Cfg()->SetSharingIdent(0, 0, false);
  EXPECT_EQ(IdentIn(0, atA), (std::vector<std::string>{"Nahoře\\Stromy/1/" + sgf}));
  EXPECT_TRUE(IdentIn(1, atA).empty());

  // Snapping's question names the file as sharing and table.
  struct TCase {
    const char* Table;
    int WinID;
    bool Yes;
  } cases[] = {
      {"Nahoře\\Stromy", 0, true}, {"NAHOŘE\\stromy", 0, true}, {"Nahoře\\DATA\\Stromy", 0, true},
      {"Dole\\Stromy", 0, true},   {"Nahoře\\Kere", 0, false},  {"Jinde\\Stromy", 0, false},
      {"Stromy", 0, false},        {"Nahoře\\Stromy", 1, false},
  };
  for (const TCase& c : cases) {
    TSnapInfo info;
    info.Layer = ltSgf;
    info.TableName = c.Table;
    info.Idt = TGrfIdt::Make(2, 1, 0, 1);
    EXPECT_EQ(Layer->IsIdent(c.WinID, info), c.Yes) << c.Table << " " << c.WinID;
  }
  Layer->Cfg()->GetSharingFileCfg(1, 0)->SetLevelCfg(1, 0, lcIdent, false);
  TSnapInfo info;
  info.TableName = "Nahoře\\Stromy";
  info.Idt = TGrfIdt::Make(2, 1, 0, 1);
  EXPECT_FALSE(Layer->IsIdent(0, info)) << "nor when its level does not";
}

TEST_F(LayerSgf, APassReportsItsWorstResultAndAnAbortStopsIt) {
  WriteSharings({{"A", true, Definition({"Stromy", "Zmizely", "Kere"})}, {"B", true, Definition({"Travniky"})}});
  Start();
  // The missing file is reported and the pass goes on with the other files and sharings.
  EXPECT_EQ(DrawnIn(0, lrError), (std::vector<TKey>{Key(PA), Key(PB), Key(PC)}));
  ASSERT_EQ(Paint->Report.size(), 1u) << ::testing::PrintToString(Paint->Report);
  EXPECT_EQ(Paint->Report[0].rfind("A\\Zmizely: ", 0), 0u) << Paint->Report[0];
  // The user stops the drawing: the first read ends it, no other sharing is drawn.
  ClearInterrupt();
  auto process = MakeRef<TProcessDouble>();
  process->AbortAt = 1;
  Reg->Process = process;
  EXPECT_EQ(DrawnIn(0, lrAbort), (std::vector<TKey>{Key(PA)}));
  Reg->Process = nullptr;
}

TEST_F(LayerSgf, SettingsFollowTheSharingsNamesOverANewList) {
  WriteSharings({{"Aleje", true, Definition({"Stromy"})},
                 {"Břehy", true, Definition({"Kere"})},
                 {"Cesty", true, Definition({"Travniky"})}});
  Start(false);
  Ref<TLayerSgfCfg> cfg = Layer->Cfg();
  cfg->SetDraw(0, true);
  cfg->SetSharingDraw(0, 0, true);
  cfg->SetSharingDraw(1, 0, true);
  cfg->SetSharingDraw(2, 0, true);
  cfg->SetSharingIdent(2, 3, true);
  cfg->SetSharingOrder(0, {2, 0, 1});
  EXPECT_EQ(DrawnIn(0), (std::vector<TKey>{Key(PC), Key(PA), Key(PB)}));
  // Another client renames "Břehy" and adds "Dvory"; the message of the change arrives.
  WriteSharings({{"Aleje", true, Definition({"Stromy"})},
                 {"Břehy nové", true, Definition({"Kere"})},
                 {"Cesty", true, Definition({"Travniky"})},
                 {"Dvory", true, Definition({"Cizi"})}});
  const int redefined = DisplayRedefined;
  Layer->OnUpdateInfo();
  EXPECT_EQ(DisplayRedefined, redefined + 1);
  ASSERT_EQ(Layer->InfoCount(), 4);
  EXPECT_TRUE(cfg->GetSharingDraw(0, 0));
  EXPECT_FALSE(cfg->GetSharingDraw(1, 0)) << "a renamed sharing starts switched off";
  EXPECT_TRUE(cfg->GetSharingDraw(2, 0));
  EXPECT_TRUE(cfg->GetSharingIdent(2, 3));
  EXPECT_FALSE(cfg->GetSharingDraw(3, 0));
  EXPECT_EQ(cfg->GetSharingOrder(0), (TIntegerDynArray{2, 0, 1, 3})) << "new and renamed ones go to the end";
  cfg->SetSharingDraw(3, 0, true);
  EXPECT_EQ(DrawnIn(0), (std::vector<TKey>{Key(PC), Key(PA), Key(PD)}));

  // Saved and loaded again by a new log-in, the same.
  cfg->SaveConfiguration(Settings, "Layers\\SGF");
  Layer->Deactivate();
  Start(false);
  EXPECT_TRUE(Layer->Cfg()->GetDraw(0));
  EXPECT_EQ(Layer->Cfg()->GetSharingOrder(0), (TIntegerDynArray{2, 0, 1, 3}));
  EXPECT_TRUE(Layer->Cfg()->GetSharingDraw(3, 0));
  EXPECT_FALSE(Layer->Cfg()->GetSharingDraw(1, 0));
  EXPECT_EQ(DrawnIn(0), (std::vector<TKey>{Key(PC), Key(PA), Key(PD)}));
}

// A map window's canvas: vertex marking as it begins and ends around each file's read.
class TWindowCanvas : public TRecordingCanvas, public virtual IMapCanvasWindow {
public:
  using TRecordingCanvas::TRecordingCanvas;
  void ObjectBegin(TLayerType, const std::string&, const TGrfIdt&, const TMapCoordF&) override {}
  void ObjectEnd() override {}
  void ObjectErase(TLayerType, const std::string&, const TGrfIdt&) override {}
  void CustomBegin(std::uint8_t) override {}
  void CustomEnd() override {}
  void SnapPoint(const TMapCoordI&) override {}
  void Flush() override {}
  void VerticesBegin(TPointType Symbol, TPointSize Size, TARGB) override {
    Marks.push_back("begin " + std::to_string(Symbol) + "/" + std::to_string(Size) + " at " +
                    std::to_string(Drawn.size()));
  }
  void VerticesEnd() override { Marks.push_back("end at " + std::to_string(Drawn.size())); }
  std::vector<std::string> Marks;
};

TEST_F(LayerSgf, VertexMarksFollowTheFilesSettingsFromTheDefinition) {
  // The first file's vertices are shown in window 0 up to 1 : 10 000 with its own symbol size;
  // the second file's are not.
  TMapCfgStorage def;
  def.SetStoredLines(ReadSgfFile(Definition({"Stromy", "Kere"})).DefinitionLines);
  def.WriteMapWindowCheck("Grf\\File0\\Vertices", "Draw", TWindowCheck{true, false, false, false});
  def.WriteMapScaleRange("Grf\\File0\\Vertices", "ScaleRange", TMapScaleRange{0, 10000});
  def.WriteByte("Grf\\File0\\Vertices", "Size", ps7);
  WriteSharings({{"Zeleň", true, SgfInfoCfgOf(def)}});
  Start();
  const TGrfVerticesCfgRec v = Layer->Cfg()->GetSharingFileCfg(0, 0)->Vertices();
  EXPECT_EQ(v.Size, ps7);
  auto c = MakeRef<TWindowCanvas>(TMapCoordF{GY0 + 250, GX0 + 250}, 5000);
  EXPECT_EQ(Layer->Draw(twPaint, 0, c), lrOK);
  const std::string begin = "begin " + std::to_string(v.Symbol) + "/" + std::to_string(v.Size);
  EXPECT_EQ(c->Marks, (std::vector<std::string>{begin + " at 0", "end at 1", "end at 2"}));
  EXPECT_EQ(c->Drawn, (std::vector<TKey>{Key(PA), Key(PB)}));
  // Past the vertices' scale range, and in a window without them, no marks begin.
  for (const auto& [win, scale] : std::vector<std::pair<int, double>>{{0, 20000}, {1, 5000}}) {
    Layer->Cfg()->SetDraw(1, true);
    Layer->Cfg()->SetSharingDraw(0, 1, true);
    auto other = MakeRef<TWindowCanvas>(TMapCoordF{GY0 + 250, GX0 + 250}, scale);
    EXPECT_EQ(Layer->Draw(twPaint, win, other), lrOK);
    EXPECT_EQ(other->Marks, (std::vector<std::string>{"end at 1", "end at 2"})) << win << " " << scale;
  }
  // Identification marks nothing.
  Ref<IMapObjects> found = MakeRef<TMapObjects>();
  EXPECT_EQ(Layer->Ident(0, c, TMapRectF{{PA.Y - 1, PA.X - 1}, {PA.Y + 1, PA.X + 1}, 0}, found), lrOK);
  EXPECT_EQ(c->Marks.size(), 3u);
}

TEST_F(LayerSgf, ThisClientsConfirmedTableEditReloadsTheLayerAndTellsTheOthers) {
  WriteSharings({{"Aleje", true, Definition({"Stromy"})}});
  Start();
  std::vector<std::uint8_t> posted;
  SgfMessagePoster() = [&posted](std::uint8_t Kind) { posted.push_back(Kind); };
  {
    TSgfTableEdit edit;
    std::string error;
    ASSERT_EQ(edit.Open("DATA", error), TSgfTableEdit::orOk) << error;
    ASSERT_EQ(edit.TakeImport("Cesty", ReadSgfFile(Definition({"Travniky"})), nullptr), 1);
    ASSERT_TRUE(edit.Confirm());
  }
  SgfMessagePoster() = nullptr;
  EXPECT_EQ(posted, std::vector<std::uint8_t>{SgfInfoMessageKind});
  ASSERT_EQ(Layer->InfoCount(), 2);
  EXPECT_EQ(Layer->InfoName(1), "Cesty");
  EXPECT_TRUE(Layer->Cfg()->GetSharingDraw(0, 0)) << "the sharing that stayed keeps its switch";
  Layer->Cfg()->SetSharingDraw(1, 0, true);
  EXPECT_EQ(DrawnIn(0), (std::vector<TKey>{Key(PA), Key(PC)}));
}

TEST_F(LayerSgf, TheDisplayTreeHasABranchOnlyOnceASharingExists) {
  Start();
  Ref<IldItem> root = TldItem::CreateRoot();
  Layer->Cfg()->WDADefine(root);
  EXPECT_EQ(root->ItemCount(), 0);
  Layer->Deactivate();
  WriteSharings({{"Aleje", true, Definition({"Stromy"})}, {"Břehy", true, Definition({"Kere"})}});
  Start(false);
  Ref<TLayerSgfCfg> cfg = Layer->Cfg();
  root = TldItem::CreateRoot();
  cfg->WDADefine(root);
  ASSERT_EQ(root->ItemCount(), 1);
  Ref<IldItem> layer = root->Items(0);
  EXPECT_EQ(layer->Text(), "Sdílené soubory");
  ASSERT_EQ(layer->ItemCount(), 2);
  Ref<IldItem> brehy = layer->Items(1);
  EXPECT_EQ(brehy->Text(), "Břehy");
  EXPECT_FALSE(cfg->WDALoadValue(atDraw, brehy.get(), 2));
  cfg->WDASaveValue(atDraw, brehy.get(), 2, true);
  EXPECT_TRUE(cfg->GetSharingDraw(1, 2));
  cfg->WDASaveValue(atIdent, layer.get(), 2, true);
  EXPECT_TRUE(cfg->GetIdent(2));
  EXPECT_FALSE(cfg->WDALoadValue(atActive, layer.get(), 2));
  cfg->WDASaveOrder(layer.get(), 1, {TVariant(std::string("Břehy")), TVariant(std::string("Zmizelé"))});
  const TWdaOrder order = cfg->WDALoadOrder(layer.get(), 1);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(VarToStr(order[0]), "Břehy");
  EXPECT_EQ(VarToStr(order[1]), "Aleje");
}

}  // namespace
}  // namespace korvi
