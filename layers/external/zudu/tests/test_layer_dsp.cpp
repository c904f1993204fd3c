// The action layer on the embedded engine: names of elements, the level tree's switches and
// order, the actions' switches across a reload, finding an action's drawing, deleting an action
// with its drawing and documents as one change, and the reload on another client's message.

#include <gtest/gtest.h>

#include <QImage>

#include <map>
#include <string>
#include <vector>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "config/T_MapCfgStorage.h"
#include "config/T_ldItem.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/external/zudu/A_LayerDsp.h"
#include "layers/external/zudu/S_LayerDsp.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/codes/F_ObjPalette.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/T_MapObject.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_PileElement.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

constexpr double Y0 = 700000, X0 = 1000000;

// Document links kept in memory; a delete may be made to fail.
class TDocLinks : public virtual IDocumentLinkFile, public virtual TInterfacedObject {
public:
  bool AnyDoc(const TGrfIdt& Idt) override { return CountDocs(Idt) > 0; }
  int CountDocs(const TGrfIdt& Idt) override {
    const auto it = Docs.find(Idt.Number);
    return it == Docs.end() || Idt.Kind != 0 || Idt.Level != 0 || Idt.Specif != 0 ? 0 : it->second;
  }
  std::vector<std::string> DocCaptions(const TGrfIdt&) override { return {}; }
  bool DeleteDocLinks(const TGrfIdt& Idt) override {
    if (FailDelete) return false;
    Docs.erase(Idt.Number);
    return true;
  }
  bool MoveDocLinks(const TGrfIdt&, const TGrfIdt&) override { return false; }
  std::map<std::int32_t, int> Docs;
  bool FailDelete = false;
};

Ref<IPileElement> Line(std::int32_t Action, std::uint16_t Level, double Dy, double Dx) {
  Ref<IPileLine> l = QueryInterface<IPileLine>(CreatePileElement(pkLine));
  l->SetDescription({{Y0 + Dy, X0 + Dx}, {Y0 + Dy + 10, X0 + Dx + 20}});
  l->SetIdt(TGrfIdt::Make(pkLine, Level, 0, Action));
  l->SetLevel(Level);
  return l;
}

class LayerDsp : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    Docs = MakeRef<TDocLinks>();
    SetDocumentLinkAttach([this](const std::string&, const std::string&, const std::string&, const std::string& T) {
      return T == ZuduDocTable ? Ref<IDocumentLinkFile>(Docs) : nullptr;
    });
  }
  void TearDown() override {
    if (Layer) Layer->Deactivate();
    Layer = nullptr;
    SetDocumentLinkAttach(nullptr);
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  void MakeLayer() {
    Layer = TLayerDsp::CreateWithCfg();
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
  }
  // Action n gets its record and Elements line elements on level Level, Dy apart.
  void AddAction(std::int32_t N, int Elements, std::uint16_t Level = 10, std::int32_t Count = -1) {
    TZuduDatRec r;
    r.Id = N;
    r.Ec = "EC" + std::to_string(N);
    r.Nazev = "Oprava chodníku " + std::to_string(N);
    double y1 = 1e18, x1 = 1e18, y2 = -1e18, x2 = -1e18;
    for (int i = 0; i < Elements; ++i) {
      Ref<IPileElement> e = Line(N, Level, 100.0 * N + i, 50.0 * i);
      ASSERT_TRUE(Layer->File()->Write(e));
      const TMapRectF b = e->Rect();
      y1 = std::min({y1, b.P1.Y, b.P2.Y});
      x1 = std::min({x1, b.P1.X, b.P2.X});
      y2 = std::max({y2, b.P1.Y, b.P2.Y});
      x2 = std::max({x2, b.P1.X, b.P2.X});
    }
    if (Elements > 0)
      r.Rect = {{static_cast<std::uint32_t>(std::llround(y1 * 1000)), static_cast<std::uint32_t>(std::llround(x1 * 1000))},
                {static_cast<std::uint32_t>(std::llround(y2 * 1000)), static_cast<std::uint32_t>(std::llround(x2 * 1000))}};
    r.Count = Count < 0 ? Elements : Count;
    ASSERT_TRUE(Layer->ActionDatWrite(r));
    ASSERT_TRUE(Layer->File()->Flush());
  }
  // The elements of the pile table per action number.
  std::map<std::int32_t, int> ElementsPerAction() {
    std::map<std::int32_t, int> out;
    Layer->File()->Read(pmNone, "", 0, TMapRectF{{Y0 - 1e4, X0 - 1e4}, {Y0 + 1e5, X0 + 1e5}, 0}, nullptr,
                        [&](const Ref<IPileElement>& E) { ++out[E->Number()]; }, nullptr);
    return out;
  }

  Ref<TDocLinks> Docs;
  Ref<TLayerDsp> Layer;
};

TEST_F(LayerDsp, DeletingAnActionTakesItsRecordDrawingAndDocuments) {
  MakeLayer();
  AddAction(1, 3);
  AddAction(2, 2);
  Docs->Docs = {{1, 2}, {2, 1}};
  ASSERT_TRUE(Layer->DeleteAction(1));
  EXPECT_FALSE(Layer->ActionExists(1));
  EXPECT_EQ(ElementsPerAction(), (std::map<std::int32_t, int>{{2, 2}}));
  EXPECT_EQ(Docs->Docs, (std::map<std::int32_t, int>{{2, 1}}));
  EXPECT_EQ(Layer->DatFile()->Actions(), (TZuduActionList{2}));
  // An unknown number deletes nothing.
  EXPECT_FALSE(Layer->DeleteAction(7));
  EXPECT_EQ(ElementsPerAction(), (std::map<std::int32_t, int>{{2, 2}}));
}

TEST_F(LayerDsp, AFailedPartOfTheDeleteKeepsTheWholeAction) {
  MakeLayer();
  AddAction(1, 3);
  AddAction(2, 2);
  Docs->Docs = {{1, 2}};
  Docs->FailDelete = true;
  EXPECT_FALSE(Layer->DeleteAction(1));
  // The record and the drawing deleted before the documents failed are back.
  EXPECT_TRUE(Layer->ActionExists(1));
  EXPECT_EQ(ElementsPerAction(), (std::map<std::int32_t, int>{{1, 3}, {2, 2}}));
  EXPECT_EQ(Layer->DatFile()->Actions(), (TZuduActionList{1, 2}));
  Docs->FailDelete = false;
  EXPECT_TRUE(Layer->DeleteAction(1));
  EXPECT_EQ(ElementsPerAction(), (std::map<std::int32_t, int>{{2, 2}}));
}

TEST_F(LayerDsp, ElementsOfActionsWithoutRecordAreNamedSoAndCleanedUp) {
  MakeLayer();
  AddAction(1, 2);
  AddAction(2, 3);
  // Action 2's record goes alone (an import that failed after its elements leaves the same).
  ASSERT_TRUE(Layer->ActionDatDelete(2));
  EXPECT_EQ(Layer->ObjectName("", TGrfIdt::Make(2, 0, 0, 2)), "Akce 2-???");
  EXPECT_EQ(Layer->DeleteElementsNonexistentAction(), 3);
  EXPECT_EQ(ElementsPerAction(), (std::map<std::int32_t, int>{{1, 2}}));
  EXPECT_EQ(Layer->DeleteElementsNonexistentAction(), 0);
}

TEST_F(LayerDsp, FindActionCountsOnceAndOutlinesLargeActions) {
  MakeLayer();
  AddAction(1, 4, 10, 0);  // the count not known yet
  AddAction(2, 1);
  Ref<IGrfObject> g = Layer->FindAction(1, 0);
  ASSERT_TRUE(g);
  Ref<tObjGroup> group = Ref<tObjGroup>(dynamic_cast<tObjGroup*>(g.get()));
  ASSERT_TRUE(group);
  EXPECT_EQ(group->Members().size(), 4u);
  TZuduDatRec rec;
  ASSERT_TRUE(Layer->ActionDatRead(1, rec));
  EXPECT_EQ(rec.Count, 4);
  // Above the limit the group holds the extent's outline alone.
  Ref<IGrfObject> o = Layer->FindAction(1, 3);
  Ref<tObjGroup> outline = Ref<tObjGroup>(dynamic_cast<tObjGroup*>(o.get()));
  ASSERT_TRUE(outline);
  EXPECT_EQ(outline->Members().size(), 1u);
  EXPECT_FALSE(Layer->FindAction(9, 0));
}

TEST_F(LayerDsp, ElementNamesJoinTheLevelAndTheAction) {
  MakeLayer();
  AddAction(3, 1);
  Layer->DspCfg()->SetLevelLists({{ZuduLevelsCode, "", 12, "Sítě\\Kanalizace\\Šachty"}, {ZuduLevelsCode, "", 5, "Osa"}},
                                 {{ZuduGroupsCode, "", 1, "Sítě"}, {ZuduGroupsCode, "", 2, "Sítě\\Kanalizace"}});
  struct TCase {
    TGrfIdt Idt;
    std::string Name;
  };
  const TCase cases[] = {
      {TGrfIdt::Make(2, 0, 0, 3), "Akce EC3-Oprava chodníku 3"},
      {TGrfIdt::Make(2, 12, 0, 3), "12 Sítě\\Kanalizace\\Šachty, Akce EC3-Oprava chodníku 3"},
      {TGrfIdt::Make(2, 5, 0, 8), "5 Osa, Akce 8-???"},
      {TGrfIdt::Make(2, 77, 0, 3), "???, Akce EC3-Oprava chodníku 3"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Layer->ObjectName("", c.Idt), c.Name);
  EXPECT_EQ(Layer->Cfg()->LevelName(12, "???", true, true, " / "), "12 Sítě / Kanalizace / Šachty");
  EXPECT_EQ(Layer->Cfg()->LevelName(12, "???", false, false, "\\"), "Šachty");
}

TEST_F(LayerDsp, GroupsGateTheirLevelsAndOrderTheDrawing) {
  MakeLayer();
  for (std::uint16_t l : {7, 12, 3, 20}) {
    ASSERT_TRUE(Layer->File()->Write(Line(1, l, l, 0)));
  }
  ASSERT_TRUE(Layer->File()->Flush());
  AddAction(1, 0);
  Layer->ReloadInfo();
  Ref<TLayerDspCfg> cfg = Layer->DspCfg();
  ASSERT_EQ(Layer->Levels().size(), 4u);
  // Group 2 is listed before group 1: its levels draw first, then those of group 1, then the
  // levels outside every group by number.
  cfg->SetLevelLists({{ZuduLevelsCode, "", 3, "Bez skupiny"},
                      {ZuduLevelsCode, "", 7, "B\\Sedm"},
                      {ZuduLevelsCode, "", 12, "A\\Dvanáct"},
                      {ZuduLevelsCode, "", 20, "A\\C\\Dvacet"}},
                     {{ZuduGroupsCode, "", 1, "B"}, {ZuduGroupsCode, "", 2, "A"}, {ZuduGroupsCode, "", 3, "A\\C"}});
  EXPECT_EQ(cfg->GroupNumber("a"), 5);
  EXPECT_EQ(cfg->GroupNumber("X"), -1);
  EXPECT_EQ(cfg->GetLevelDrawSequence(0), (std::vector<std::uint16_t>{7, 20, 12, 3}));
  EXPECT_EQ(cfg->GetLevelIdentSequence(0), (std::vector<std::uint16_t>{3, 12, 20, 7}));
  // Switching group A off hides its levels and those of its subgroup; its own switch stays.
  cfg->SetLevelSwitch(ZuduGroupBase + 2, 0, true, false);
  EXPECT_FALSE(cfg->GetLevelDraw(20, 0));
  EXPECT_FALSE(cfg->GetLevelDraw(12, 0));
  EXPECT_TRUE(cfg->GetLevelDraw(12, 1));
  EXPECT_EQ(cfg->GetLevelDrawSequence(0), (std::vector<std::uint16_t>{7, 3}));
  EXPECT_FALSE(cfg->GetLevelDraw(99, 0));
  EXPECT_EQ(cfg->GetLevelStyle(99).LineWidth.Size, 0);
  EXPECT_EQ(cfg->GetLevelStyle(12).LineColor, DefaultZuduLevelStyle().LineColor);
}

TEST_F(LayerDsp, AnotherClientsMessageReloadsTheActionsKeepingTheirSwitches) {
  MakeLayer();
  AddAction(1, 1);
  Layer->ReloadInfo();
  Ref<TLayerDspCfg> cfg = Layer->DspCfg();
  cfg->SetActionDraw(1, false);
  EXPECT_EQ(cfg->ActionDrawCount(), 0);
  // Another client adds action 2 and posts kind 8.
  TJivError e;
  Ref<IZuduDatFile> other = TZuduDatFile::Open("DATA", ZuduDatTable, false, e);
  ASSERT_TRUE(other) << e.ToString();
  TZuduDatRec r;
  r.Id = 2;
  r.Ec = "Z2";
  ASSERT_TRUE(other->RecordWrite(r));
  other = nullptr;
  Asc->Receive(mtUpdateZudu);
  EXPECT_EQ(Layer->Actions(), (std::vector<std::int32_t>{1, 2}));
  EXPECT_FALSE(cfg->GetActionDraw(1));
  EXPECT_TRUE(cfg->GetActionDraw(2));  // a new action is drawn
  EXPECT_EQ(cfg->ActionDrawCount(), 1);
  EXPECT_FALSE(cfg->GetActionDraw(3));
}

TEST_F(LayerDsp, SettingsRoundTripWithTheLevelsOfTheCodeTableAndTheActionsOfTheLayer) {
  MakeLayer();
  {
    TJivError e;
    Ref<ICodeFile> code = TCodeFile::Open(ftDspCodeFile, "DATA", ZuduCodeTable, true, e);
    ASSERT_TRUE(code) << e.ToString();
    ASSERT_TRUE(code->Add(ZuduLevelsCode, "Vrstvy", 4, "Sítě\\Plyn"));
    ASSERT_TRUE(code->Add(ZuduLevelsCode, "Vrstvy", 9, "Osa"));
    ASSERT_TRUE(code->Add(ZuduGroupsCode, "Skupiny", 1, "Sítě"));
  }
  for (std::int32_t n : {1, 2, 3}) AddAction(n, 1);
  Layer->ReloadInfo();
  Ref<TLayerDspCfg> cfg = Layer->DspCfg();
  ASSERT_EQ(cfg->LevelCount(), 2);
  cfg->SetActionDraw(1, false);
  cfg->SetActionDraw(3, false);
  cfg->SetLevelSwitch(ZuduGroupBase + 1, 2, true, false);
  cfg->SetLevelSwitch(9, 1, false, false);
  cfg->SetTypeSwitch(zetText, 3, true, false);
  cfg->SetAutoEC(true);
  cfg->SetScaleRange({10, 0});
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  cfg->SaveConfiguration(*store, "Layers\\DSP");
  EXPECT_EQ(store->ReadInteger("Layers\\DSP", "ActionsCount", 0), 3);

  // Meanwhile action 3 went and action 4 came.
  ASSERT_TRUE(Layer->DeleteAction(3));
  AddAction(4, 1);
  Layer->ReloadInfo();
  Ref<TLayerDsp> other = TLayerDsp::CreateWithCfg();
  other->SetDatabaseName("DATA");
  other->Activate();
  Ref<TLayerDspCfg> back = other->DspCfg();
  back->LoadConfiguration(*store, "Layers\\DSP");
  EXPECT_EQ(other->Actions(), (std::vector<std::int32_t>{1, 2, 4}));
  EXPECT_FALSE(back->GetActionDraw(1));
  EXPECT_TRUE(back->GetActionDraw(2));
  EXPECT_TRUE(back->GetActionDraw(4)) << "a new action is drawn";
  EXPECT_FALSE(back->GetActionDraw(3));
  EXPECT_EQ(back->ActionDrawCount(), 2);
  EXPECT_FALSE(back->GetLevelDraw(4, 2));
  EXPECT_TRUE(back->GetLevelDraw(4, 1));
  EXPECT_FALSE(back->GetLevelIdent(9, 1));
  EXPECT_TRUE(back->GetLevelIdent(9, 0));
  EXPECT_FALSE(back->GetTypeDraw(zetText, 3));
  EXPECT_TRUE(back->GetTypeDraw(zetText, 0));
  EXPECT_TRUE(back->AutoEC());
  EXPECT_EQ(back->ScaleRange().Min, 10);
  EXPECT_EQ(back->LevelName(4, "???", true, true, "\\"), "4 Sítě\\Plyn");
  other->Deactivate();

  // Stored switches shorter than their count are read as far as they go.
  const std::uint8_t one = 0;
  const std::int32_t id = 2;
  store->WriteInteger("Layers\\DSP", "ActionsCount", 1000000);
  store->WriteData("Layers\\DSP", "ActionsId", &id, 4);
  store->WriteData("Layers\\DSP", "ActionsDraw", &one, 1);
  back = Layer->DspCfg();
  back->LoadConfiguration(*store, "Layers\\DSP");
  EXPECT_FALSE(back->GetActionDraw(2));
  EXPECT_TRUE(back->GetActionDraw(1));
  EXPECT_TRUE(back->GetActionDraw(4));
}

// The application server's client that keeps what is posted.
class TPostingAsc : public tablestest::TTestAsc {
public:
  void PostMessage(int MsgKind) override { Posted.push_back(MsgKind); }
  std::vector<int> Posted;
};

TEST_F(LayerDsp, AChangeOfActionsReloadsAndTellsTheOtherClients) {
  Ref<TPostingAsc> asc = MakeRef<TPostingAsc>();
  Registry->SetASC(asc);
  MakeLayer();
  AddAction(4, 2);
  ASSERT_TRUE(Layer->DeleteAction(4));
  // The delete itself tells nobody; its caller does.
  EXPECT_TRUE(asc->Posted.empty());
  AddAction(5, 1);
  Layer->ActionsChanged();
  EXPECT_EQ(asc->Posted, (std::vector<int>{mtUpdateZudu}));
  EXPECT_EQ(Layer->Actions(), (std::vector<std::int32_t>{5}));
  EXPECT_TRUE(Layer->DspCfg()->GetActionDraw(5));
  // Its own message (the server sends it to every client) reloads it once more, harmlessly.
  asc->Receive(mtUpdateZudu);
  EXPECT_EQ(Layer->Actions(), (std::vector<std::int32_t>{5}));
}

// The two actions' lines in a 200 by 200 pixel view: the identities the map window gets per action
// and the pixels drawn, with the switches of actions, levels and types and the scale range.
// The map window's snapping cache: the canvas offers outlines (and marks vertices) only to one.
class TSnapCache : public virtual ISnapMgr, public virtual TInterfacedObject {
public:
  void ObjectAdd(int, const TSnapInfo&) override {}
  void ObjectDelete(int, const TSnapInfo&) override {}
  void OutlineAdd(int, const TDynCoordIArray&, bool) override { ++Outlines; }
  void OutlineClear(int) override {}
  bool GetDismountDef(std::uint8_t) override { return true; }
  int Outlines = 0;
};

class LayerDspDraw : public LayerDsp {
protected:
  struct TDrawn {
    std::map<std::int32_t, int> Objects;  // per action number
    int Pixels = 0;                        // not white
    int Red = 0;                           // clearly red
    int Reddish = 0;                       // red over green and blue (thin lines blend with white)
    int Blue = 0;                          // clearly blue
  };
  TDrawn Draw(double Scale = 4000, int WinID = 0, const Ref<ISnapMgr>& Snap = nullptr) {
    QImage map(200, 200, QImage::Format_ARGB32), ident(200, 200, QImage::Format_ARGB32);
    map.fill(0xFFFFFFFF);
    ident.fill(0xFF000000);
    std::vector<TSnapInfo> table;
    Ref<TMapCanvasWindow> canvas = MakeRef<TMapCanvasWindow>(
        TTargetID{twPaint, static_cast<std::uint8_t>(WinID)}, map, ident,
        [&](const TSnapInfo& I) {
          table.push_back(I);
          return static_cast<int>(table.size());
        },
        Snap);
    canvas->Projection()->SetProjection(96, TMapCoordF{Y0 + 150, X0 + 35}, Scale, 0);
    EXPECT_EQ(Layer->Draw(twPaint, WinID, canvas), lrOK);
    canvas->Flush();
    TDrawn d;
    for (const TSnapInfo& i : table) {
      EXPECT_EQ(i.Layer, ltDsp);
      ++d.Objects[i.Idt.Number];
    }
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) {
        const QRgb p = map.pixel(x, y);
        d.Pixels += (p & 0xFFFFFFu) != 0xFFFFFFu;
        d.Red += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
        d.Reddish += qRed(p) > qGreen(p) + 40 && qRed(p) > qBlue(p) + 40;
        d.Blue += qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60;
      }
    return d;
  }
  void SetUp() override {
    LayerDsp::SetUp();
    MakeLayer();
    AddAction(1, 2);
    AddAction(2, 1);
    Layer->ReloadInfo();
    Layer->DspCfg()->SetLevelLists({{ZuduLevelsCode, "", 10, "Sítě\\Vodovod"}}, {{ZuduGroupsCode, "", 1, "Sítě"}});
  }
};

TEST_F(LayerDspDraw, TheSingleStyleInUseDrawsEveryElementInItsColour) {
  const TDrawn levels = Draw();
  ASSERT_GT(levels.Pixels, 0);
  EXPECT_EQ(levels.Red, 0);  // the level style's grey
  Ref<IHighLightedCfg> mono = Layer->DspCfg()->MonoStyle();
  ASSERT_TRUE(mono);
  EXPECT_FALSE(mono->Use());
  mono->SetOutlineColor(0xFFFF0000u);
  mono->SetOutlineWidth(TMapSize{2.0, muPixel});
  EXPECT_EQ(Draw().Red, 0);  // set but not in use
  mono->SetUse(true);
  const TDrawn single = Draw();
  EXPECT_GT(single.Red, levels.Pixels / 2);
  EXPECT_EQ(single.Objects, levels.Objects);
  // Kept across a save and a load.
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  Layer->DspCfg()->SaveConfiguration(*store, "L");
  mono->SetUse(false);
  Layer->DspCfg()->LoadConfiguration(*store, "L");
  EXPECT_TRUE(Layer->DspCfg()->MonoStyle()->Use());
  EXPECT_EQ(Layer->DspCfg()->MonoStyle()->OutlineColor(), 0xFFFF0000u);
}

TEST_F(LayerDspDraw, DrawsTheSwitchedOnActionsOfVisibleLevelsAndTypes) {
  const TDrawn all = Draw();
  EXPECT_EQ(all.Objects, (std::map<std::int32_t, int>{{1, 2}, {2, 1}}));
  EXPECT_GT(all.Pixels, 20);
  Ref<TLayerDspCfg> cfg = Layer->DspCfg();
  cfg->SetActionDraw(1, false);
  const TDrawn two = Draw();
  EXPECT_EQ(two.Objects, (std::map<std::int32_t, int>{{2, 1}}));
  EXPECT_LT(two.Pixels, all.Pixels);
  EXPECT_GT(two.Pixels, 0);
  cfg->SetActionDraw(1, true);
  struct TCase {
    const char* What;
    std::function<void(bool)> Switch;
  };
  const TCase cases[] = {
      {"the level's group off", [&](bool V) { cfg->SetLevelSwitch(ZuduGroupBase + 1, 0, true, V); }},
      {"the outline type off", [&](bool V) { cfg->SetTypeSwitch(zetDraw, 0, true, V); }},
      {"the layer off", [&](bool V) { cfg->SetDraw(0, V); }},
  };
  for (const TCase& c : cases) {
    c.Switch(false);
    const TDrawn none = Draw();
    EXPECT_TRUE(none.Objects.empty()) << c.What;
    EXPECT_EQ(none.Pixels, 0) << c.What;
    c.Switch(true);
  }
  // Above the range's maximum nothing; a maximum of 0 has no upper limit.
  EXPECT_EQ(Draw(9000).Pixels, 0);
  cfg->SetScaleRange({0, 0});
  EXPECT_EQ(Draw(9000).Objects, all.Objects);
}

// Another client imports an action on a level that was in no action yet. This client's table
// existed when the layer started, so it is known to exist; the message of kind 8 must still open it
// again, because only its opening reads the extent and levels, else the new level stays unknown
// and the action is not drawn.
TEST_F(LayerDspDraw, AnotherClientsActionOnANewLevelIsDrawnAfterItsMessage) {
  Ref<TLayerDsp> writer = Layer;
  Layer = TLayerDsp::CreateWithCfg();
  Layer->SetDatabaseName("DATA");
  Layer->Activate();
  Layer->ReloadInfo();
  const auto setLevels = [this] {
    Layer->DspCfg()->SetLevelLists({{ZuduLevelsCode, "", 10, "Sítě\\Vodovod"}, {ZuduLevelsCode, "", 12, "Zeleň"}},
                                   {{ZuduGroupsCode, "", 1, "Sítě"}});
  };
  setLevels();
  EXPECT_EQ(Draw().Objects, (std::map<std::int32_t, int>{{1, 2}, {2, 1}}));
  ASSERT_TRUE(writer->File()->Write(Line(3, 12, 150, 35)));
  ASSERT_TRUE(writer->File()->Flush());
  TZuduDatRec r;
  r.Id = 3;
  r.Ec = "Z3";
  r.Count = 1;
  ASSERT_TRUE(writer->ActionDatWrite(r));
  writer->File()->Close();
  Asc->Receive(mtUpdateZudu);
  const std::vector<std::uint16_t>& levels = Layer->Levels();
  EXPECT_NE(std::find(levels.begin(), levels.end(), 12), levels.end());
  setLevels();
  EXPECT_EQ(Draw().Objects, (std::map<std::int32_t, int>{{1, 2}, {2, 1}, {3, 1}}));
  writer->Deactivate();
}

TEST_F(LayerDspDraw, IdentifiesElementsWithTheirActionNumber) {
  Ref<TLayerDspCfg> cfg = Layer->DspCfg();
  auto identify = [&] {
    QImage map(200, 200, QImage::Format_ARGB32), ident(200, 200, QImage::Format_ARGB32);
    Ref<TMapCanvasWindow> canvas =
        MakeRef<TMapCanvasWindow>(TTargetID{twIdent, 0}, map, ident, [](const TSnapInfo&) { return 1; });
    canvas->Projection()->SetProjection(96, TMapCoordF{Y0 + 150, X0 + 35}, 4000, 0);
    Ref<TMapObjects> found = MakeRef<TMapObjects>();
    // Around the line of action 2 (from Y0 + 200, X0 to Y0 + 210, X0 + 20).
    EXPECT_EQ(Layer->Ident(0, canvas, TMapRectF{{Y0 + 195, X0 - 5}, {Y0 + 215, X0 + 25}, 0}, found), lrOK);
    std::vector<std::string> ids;
    for (int i = 0; i < found->Count(); ++i) {
      Ref<IGrfObject> o = QueryInterface<IGrfObject>(found->GetObject(i));
      EXPECT_TRUE(o);
      if (!o) continue;
      EXPECT_EQ(found->GetObject(i)->LayerType(), ltDsp);
      ids.push_back(o->GetAppData(ZuduActionIdKey));
    }
    return ids;
  };
  EXPECT_TRUE(identify().empty()) << "identification is off by default";
  cfg->SetIdent(0, true);
  EXPECT_EQ(identify(), (std::vector<std::string>{"2"}));
  TSnapInfo info;
  info.Idt = TGrfIdt::Make(pkLine, 10, 0, 2);
  EXPECT_TRUE(Layer->IsIdent(0, info));
  cfg->SetActionDraw(2, false);
  EXPECT_TRUE(identify().empty());
  EXPECT_FALSE(Layer->IsIdent(0, info));
}

// The row "Vrcholy" of the display tree switches the vertex marks of one map window; the marks are
// drawn in the vertex colour of the table's palette, inside the vertex scale range only.
TEST_F(LayerDspDraw, TheVertexRowSwitchesTheVertexMarksOfItsWindow) {
  Ref<TLayerDspCfg> cfg = Layer->DspCfg();
  Ref<IldItem> root = TldItem::CreateRoot();
  cfg->WDADefine(root);
  Ref<IldItem> layer = root->Find("Layer", TVariant(std::string("DSP")));
  ASSERT_TRUE(layer);
  std::vector<std::string> rows;
  for (int i = 0; i < layer->ItemCount(); ++i) rows.push_back(layer->Items(i)->Text());
  EXPECT_EQ(rows, (std::vector<std::string>{"Vrcholy", "Vrstvy", "Druh prvku"}));
  Ref<IldItem> vertex = layer->Items(0);
  EXPECT_EQ(vertex->Name(), "Vertex");
  EXPECT_TRUE(vertex->DrawVisible());
  EXPECT_FALSE(vertex->IdentVisible());

  // The vertex colour (palette index 15) made pure blue: the lines themselves are grey.
  TPalette palette = Layer->File()->GetPalette();
  ASSERT_GT(palette.size(), 15u);
  palette[15].Color = 0xFF0000FFu;
  ASSERT_TRUE(Layer->File()->SetPalette(palette));
  Ref<TSnapCache> snap = MakeRef<TSnapCache>();
  const TDrawn plain = Draw(4000, 0, snap);
  ASSERT_GT(plain.Pixels, 0);
  EXPECT_EQ(plain.Blue, 0) << "vertices are not marked by default";
  EXPECT_GT(snap->Outlines, 0);

  cfg->WDASaveValue(atDraw, vertex.get(), 0, true);
  EXPECT_TRUE(cfg->WDALoadValue(atDraw, vertex.get(), 0));
  EXPECT_FALSE(cfg->WDALoadValue(atDraw, vertex.get(), 1));
  EXPECT_FALSE(cfg->WDALoadValue(atIdent, vertex.get(), 0));
  cfg->WDASaveValue(atIdent, vertex.get(), 1, true);  // the row has no identification
  EXPECT_FALSE(cfg->Vertices().Draw[1]);
  TPileVerticesCfg v = cfg->Vertices();
  v.ScaleRange = {0, 5000};
  cfg->SetVertices(v);
  struct TCase {
    const char* What;
    double Scale;
    int WinID;
    bool Marked;
  };
  const TCase cases[] = {
      {"switched on, inside the range", 4000, 0, true},
      {"another window, still off", 4000, 1, false},
      {"above the vertex range", 6000, 0, false},
  };
  for (const TCase& c : cases) {
    const TDrawn d = Draw(c.Scale, c.WinID, snap);
    EXPECT_EQ(d.Blue > 0, c.Marked) << c.What << ": " << d.Blue;
    // The marks change nothing of what is drawn and offered.
    EXPECT_EQ(d.Objects, plain.Objects) << c.What;
  }
  // Two lines of action 1, one of action 2: a mark at each of their six ends.
  const TDrawn marked = Draw(4000, 0, snap);
  EXPECT_GE(marked.Blue, 6 * 4);
  // The switch is a setting of the layer: kept across a save and a load.
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  cfg->SaveConfiguration(*store, "L");
  cfg->WDASaveValue(atDraw, vertex.get(), 0, false);
  EXPECT_EQ(Draw(4000, 0, snap).Blue, 0);
  cfg->LoadConfiguration(*store, "L");
  EXPECT_TRUE(cfg->Vertices().Draw[0]);
  EXPECT_FALSE(cfg->Vertices().Draw[1]);
}

// The lock manager of the program's tools (the palette editor locks the palette it edits).
class TPaletteLockTools : public virtual IDbToolsMgr, public virtual IDbToolsLocks, public virtual TInterfacedObject {
public:
  Ref<ICodeBookMgr> CodeBookMgr() override { return nullptr; }
  Ref<ILockMgr> LockMgr() override { return Locks; }
  Ref<TLockMgr> Locks = MakeRef<TLockMgr>();
};

// "Paleta ..." edits the palette of the actions' table; what the editor confirms is what the map
// draws next, what it leaves is not written.
TEST_F(LayerDspDraw, ThePaletteCommandRecoloursTheDrawingAtOnce) {
  // The editor opens the table in the session of the application's tables.
  ASSERT_TRUE(Mgr->SessionAddAlias("applic", "eng"));
  Ref<TPaletteLockTools> tools = MakeRef<TPaletteLockTools>();
  tools->Locks->Activate();
  Registry->SetDbTools(tools);
  TLayerDspActions module(nullptr, nullptr, Layer.get());
  EXPECT_EQ(module.A_DspPalette->text().toStdString(), "Paleta ...");
  const TDrawn grey = Draw();
  ASSERT_GT(grey.Pixels, 0);
  EXPECT_EQ(grey.Reddish, 0);
  const TARGB before = Layer->File()->GetPalette()[8].Color;
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    int opened = 0;
    TfrmObjPalette::RunHook() = [&](TfrmObjPalette& D) {
      ++opened;
      // The level style's line colour.
      D.Work()->SetColor(8, 0xFFFF0000u);
      D.done(ok ? mrOk : mrCancel);
    };
    module.A_DspPalette->trigger();
    EXPECT_EQ(opened, 1);
    TJivError e;
    Ref<IPileFile> stored = TPileFile::Open(Mgr->SessionOpen("applic"), "DATA", ZuduPileTable, "", false, e);
    ASSERT_TRUE(stored) << e.ToString();
    EXPECT_EQ(stored->GetPalette()[8].Color, ok ? 0xFFFF0000u : before);
    stored->Close();
    const TDrawn after = Draw();
    if (ok)
      EXPECT_GT(after.Reddish, grey.Pixels / 2);
    else
      EXPECT_EQ(after.Reddish, 0);
    EXPECT_EQ(after.Objects, grey.Objects);
  }
  TfrmObjPalette::RunHook() = nullptr;
  tools->Locks->Deactivate();
  Registry->SetDbTools(nullptr);
}

}  // namespace
}  // namespace korvi
