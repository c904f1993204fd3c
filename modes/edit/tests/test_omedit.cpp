// The editing-mode base through the real dispatcher: the hand-over of the object, the undo memory
// and its captions, confirmation, the save question when an edit is left, the callback, the
// shared size setting, painting of the object and of grips, and snapping.
#include <gtest/gtest.h>

#include <QApplication>

#include "modes/O_View.h"
#include "modes/edit/I_GrfAttrToolBarUpdate.h"
#include "modes/edit/tests/EditTestKit.h"
#include "objects/T_ObjLine.h"

namespace korvi::edittest {
namespace {

const TMapCoordF Centre{737500, 1042500};

class OMEditTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    RegisterProbe(*Dispatcher, omEditLine, "TOMEditProbe");
    RegisterProbe(*Dispatcher, omEditArc, "TOMEditProbeArc");
  }
  // Starts the probe on a copy of a placed tree, as the vector layer starts an edit.
  Ref<TProbeEditMode> StartEdit(TOperatingModeType Mode = omEditLine, bool AllowAccept = true) {
    EXPECT_TRUE(Dispatcher->ModeActivate(Mode, static_cast<TDBAction>(4)));
    auto mode = Running<TProbeEditMode>(Mode);
    Stored = TreePoint(Centre);
    mode->SetGrfObject(Stored);
    mode->PutCallBack(CallBack());
    mode->SetAllowAcceptObject(AllowAccept);
    mode->StartMemory();
    return mode;
  }
  double CentreY(const Ref<IGrfObject>& Obj) { return QueryInterface<IGrfPoint>(Obj)->Origin().Y; }

  Ref<IGrfObject> Stored;
};

TEST_F(OMEditTest, ANewModeMakesItsObjectOnTheActiveTableWithTheLayersDrawingConfiguration) {
  Layer->Table = "applic\\hedges";
  Layer->PointZoom = 1.5;
  ASSERT_TRUE(Dispatcher->ModeActivate(omEditLine));
  auto mode = Running<TProbeEditMode>(omEditLine);
  ASSERT_TRUE(mode);
  Ref<IGrfObject> obj = mode->FetchGrfObject();
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->LayerType(), ltGrf);
  EXPECT_EQ(obj->Table().TableName, "applic\\hedges");
  EXPECT_EQ(Layer->DrawCfgTables, (std::vector<std::string>{"applic\\hedges"}));
  EXPECT_DOUBLE_EQ(mode->FetchDrawCfg().Obj.PointZoom, Layer->PointZoom);
  EXPECT_EQ(mode->MemoryCount(), 1);
  EXPECT_FALSE(mode->CanUndo());
  EXPECT_FALSE(mode->GetAllowAcceptObject() || mode->GetAllowEditAttributes() || mode->GetAllowEditParams() ||
               mode->GetAllowEmpty() || mode->GetAllowMoreElements() || mode->GetAllowSplit())
      << "every switch starts off";
}

TEST_F(OMEditTest, TakingOverAnObjectEditsADuplicateWithStylesAppliedAndTheLabelHidden) {
  auto mode = StartEdit();
  Ref<IGrfObject> edited = mode->FetchGrfObject();
  ASSERT_TRUE(edited);
  EXPECT_NE(edited.get(), Stored.get());
  EXPECT_TRUE(edited->AttributeApplyStyle());
  EXPECT_FALSE(edited->LabelDraw());
  EXPECT_TRUE(Stored->LabelDraw()) << "the stored object is not touched";
  mode->Step("posunout");
  EXPECT_DOUBLE_EQ(CentreY(Stored), Centre.Y);
  EXPECT_DOUBLE_EQ(CentreY(mode->FetchGrfObject()), Centre.Y + 1);
}

TEST_F(OMEditTest, LeavingWithoutAChangeAsksNothingAndCallsBackOnceUnconfirmed) {
  SetSilentMode(false);
  TMessageAnswers answers;
  StartEdit();
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditLine));
  QApplication::processEvents();
  EXPECT_TRUE(answers.Texts.empty());
  ASSERT_EQ(CallBacks.size(), 1u);
  EXPECT_FALSE(CallBacks[0].Ok);
  EXPECT_EQ(CallBacks[0].Action, 4);
  EXPECT_TRUE(CallBacks[0].LabelDraw) << "the label is shown again before the callback";
}

TEST_F(OMEditTest, AfterASuccessfulAcceptLaterChangesAreLeftWithoutAQuestion) {
  SetSilentMode(false);
  TMessageAnswers answers;
  auto mode = StartEdit();
  mode->Step("posunout");
  mode->Accept();
  EXPECT_EQ(App->Accepts, (std::vector<int>{4}));
  mode->Step("posunout");
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditLine));
  QApplication::processEvents();
  EXPECT_TRUE(answers.Texts.empty());
  ASSERT_EQ(CallBacks.size(), 1u);
  EXPECT_TRUE(CallBacks[0].Ok);
  EXPECT_DOUBLE_EQ(CentreY(CallBacks[0].Obj), Centre.Y + 2) << "the object with the later change";
}

TEST_F(OMEditTest, TheAcceptCommandAsksTheApplicationOnlyWhenTheCreatorSaysSo) {
  struct TCase {
    const char* Name;
    bool AllowAccept;
    bool Refuse;
    bool Ok;
    size_t Asked;
    bool Warned;
    bool Changed = true;
  } cases[] = {
      {"confirmed without asking", false, true, true, 0, false},
      {"the application agrees", true, false, true, 1, false},
      {"the application refuses", true, true, false, 1, true},
      // Nothing to ask about, yet the refused object stays with the user rather than going back
      // to its creator as a failure.
      {"the application refuses an unchanged object", true, true, false, 1, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetSilentMode(false);
    TMessageAnswers answers;
    answers.Push("OK");
    App->Accepts.clear();
    App->RefuseChanges = c.Refuse;
    CallBacks.clear();
    auto mode = StartEdit(omEditLine, c.AllowAccept);
    if (c.Changed) mode->Step("posunout");
    ASSERT_TRUE(Dispatcher->CanAccept());
    Dispatcher->Accept();
    QApplication::processEvents();
    EXPECT_EQ(App->Accepts.size(), c.Asked);
    EXPECT_EQ(mode->Ok(), c.Ok);
    // The dispatcher ends the mode after its accept: a confirmed one goes at once, an unconfirmed
    // one asks whether to save, and "Zrušit" keeps it.
    const std::string question = "Chcete uložit změny v objektu strom č. 7?";
    const std::vector<std::string> texts =
        !c.Warned  ? std::vector<std::string>{}
        : c.Changed ? std::vector<std::string>{App->RefuseText, question}
                    : std::vector<std::string>{App->RefuseText};
    EXPECT_EQ(answers.Texts, texts);
    SetSilentMode(true);
    if (c.Ok) {
      EXPECT_EQ(Dispatcher->ActiveMode(), omNone);
      ASSERT_EQ(CallBacks.size(), 1u);
      EXPECT_TRUE(CallBacks[0].Ok);
    } else {
      EXPECT_EQ(Dispatcher->ActiveMode(), omEditLine) << "the refused edit stays for the user to mend";
      EXPECT_TRUE(CallBacks.empty()) << "the creator heard of an end";
      mode->Accept();  // still refused: drop it the hard way
      App->RefuseChanges = false;
      mode->Accept();
      EXPECT_TRUE(Dispatcher->ModeDeactivate(omEditLine));
    }
  }
}

TEST_F(OMEditTest, TheSaveQuestionDecidesWhetherTheEditEndsAndWhetherItIsConfirmed) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Buttons;
    bool Silent;
    bool RefuseAccept;
    bool Incomplete;
    bool Ends;
    bool Ok;
    std::vector<std::string> Texts;
  };
  const std::string question = "Chcete uložit změny v objektu strom č. 7?";
  const TCase cases[] = {
      {"Ano saves", {"Ano"}, false, false, false, true, true, {question}},
      {"Ne leaves unsaved", {"Ne"}, false, false, false, true, false, {question}},
      {"Zrušit keeps editing", {"Zrušit"}, false, false, false, false, false, {question}},
      {"silent mode counts as Zrušit", {}, true, false, false, false, false, {}},
      {"Ano with a refused accept keeps editing", {"Ano", "OK"}, false, true, false, false, false,
       {question, "Objekt nemá vyplněnou položku <b>Druh</b>."}},
      {"Ano with an incomplete object keeps editing", {"Ano", "OK"}, false, false, true, false, false,
       {question, "Objekt není úplný a nelze uložit"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    CallBacks.clear();
    App->RefuseChanges = c.RefuseAccept;
    auto mode = StartEdit();
    mode->Step("posunout");
    // A centre taken away leaves nothing that could be stored.
    if (c.Incomplete) QueryInterface<IGrfPoint>(mode->FetchGrfObject())->SetOrigin(TMapCoordF{});
    SetSilentMode(c.Silent);
    TMessageAnswers answers;
    for (const auto& b : c.Buttons) answers.Push(b);
    const bool ended = Dispatcher->ModeDeactivate(omEditLine);
    QApplication::processEvents();
    EXPECT_EQ(ended, c.Ends);
    EXPECT_EQ(answers.Texts, c.Texts);
    if (c.Ends) {
      ASSERT_EQ(CallBacks.size(), 1u);
      EXPECT_EQ(CallBacks[0].Ok, c.Ok);
      EXPECT_TRUE(CallBacks[0].LabelDraw);
    } else {
      EXPECT_TRUE(CallBacks.empty());
      EXPECT_EQ(Dispatcher->ActiveMode(), omEditLine);
      EXPECT_EQ(mode->MemoryIndex(), 1) << "the edit goes on unchanged";
      SetSilentMode(true);
      App->RefuseChanges = false;
      mode->SetAllowAcceptObject(false);
      mode->Accept();
      ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditLine));
    }
  }
}

TEST_F(OMEditTest, TheDefinitionEditorNamesTheObjectByItsKindAndNumber) {
  SetSilentMode(false);
  Gui->DefinitionKind = 1;
  auto mode = StartEdit();
  mode->Step("posunout");
  TMessageAnswers answers;
  answers.Push("Ne");
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditLine));
  EXPECT_EQ(answers.Texts, (std::vector<std::string>{"Chcete uložit změny v objektu Bod č. 7?"}));
  const std::pair<int, const char*> names[] = {{1, "Bod"},     {2, "Linie"},   {3, "Plocha"},
                                               {4, "Text"},    {5, "Elipsa"},  {6, "Kóta"},
                                               {7, "Obrázek"}, {8, "Skupina"}, {9, "Oblouk"},
                                               {0, "???"},     {10, "???"},    {128, "???"}};
  for (const auto& [kind, name] : names) EXPECT_EQ(EditKindName(static_cast<TGrfKind>(kind)), name) << kind;
}

TEST_F(OMEditTest, ThreeChangesTwoUndosAndAChangeLeaveThreeStatesAndNoRedo) {
  auto mode = StartEdit();
  mode->Step("první");
  mode->Step("druhý");
  mode->Step("třetí");
  Dispatcher->Undo();
  Dispatcher->Undo();
  EXPECT_TRUE(Dispatcher->CanRedo());
  EXPECT_EQ(mode->Steps(), 1) << "the parameters of the state come back with it";
  EXPECT_DOUBLE_EQ(CentreY(mode->FetchGrfObject()), Centre.Y + 1);
  mode->Step("čtvrtý");
  EXPECT_FALSE(Dispatcher->CanRedo());
  EXPECT_EQ(mode->MemoryCount(), 3);
  EXPECT_EQ(Dispatcher->UndoCaption(), "čtvrtý");
  Dispatcher->Undo();
  EXPECT_EQ(Dispatcher->UndoCaption(), "první");
  Dispatcher->Undo();
  EXPECT_FALSE(Dispatcher->CanUndo());
  Dispatcher->Undo();  // beyond the start: nothing
  EXPECT_EQ(mode->MemoryIndex(), 0);
  EXPECT_DOUBLE_EQ(CentreY(mode->FetchGrfObject()), Centre.Y);
  Dispatcher->Redo();
  Dispatcher->Redo();
  Dispatcher->Redo();  // beyond the end: nothing
  EXPECT_EQ(mode->MemoryIndex(), 2);
  EXPECT_DOUBLE_EQ(CentreY(mode->FetchGrfObject()), Centre.Y + 2);
}

TEST_F(OMEditTest, UndoAndRedoCaptionsNameTheStepsAroundThePresentState) {
  auto mode = StartEdit();
  struct TCase {
    const char* Do;
    const char* Undo;
    const char* Redo;
  } cases[] = {
      {"start", "", ""},
      {"step umístění středu", "umístění středu", ""},
      {"step natočit", "natočit", ""},
      {"undo", "umístění středu", "natočit"},
      {"undo", "", "umístění středu"},
      {"redo", "umístění středu", "natočit"},
  };
  for (const auto& c : cases) {
    const std::string what = c.Do;
    if (what.rfind("step ", 0) == 0) mode->Step(what.substr(5));
    if (what == "undo") Dispatcher->Undo();
    if (what == "redo") Dispatcher->Redo();
    EXPECT_EQ(Dispatcher->UndoCaption(), c.Undo) << what;
    EXPECT_EQ(Dispatcher->RedoCaption(), c.Redo) << what;
  }
}

TEST_F(OMEditTest, AnUndoneStateStaysIndependentOfTheObjectBeingEdited) {
  auto mode = StartEdit();
  mode->Step("posunout");
  Dispatcher->Undo();
  // Changing the restored object in place must not reach the stored state.
  QueryInterface<IGrfPoint>(mode->FetchGrfObject())->SetOrigin(TMapCoordF{1, 1});
  Dispatcher->Redo();
  Dispatcher->Undo();
  EXPECT_DOUBLE_EQ(CentreY(mode->FetchGrfObject()), Centre.Y);
  // Nor does a change of the live object after a step reach the step's state.
  mode->Step("posunout");
  QueryInterface<IGrfPoint>(mode->FetchGrfObject())->SetOrigin(TMapCoordF{2, 2});
  Dispatcher->Undo();
  Dispatcher->Redo();
  EXPECT_DOUBLE_EQ(CentreY(mode->FetchGrfObject()), Centre.Y + 1);
}

// The attribute toolbar as the GUI manager holds it.
class TAttrToolBar : public TMapGUIToolBar, public IGrfAttrToolBarUpdate {
public:
  using TMapGUIToolBar::TMapGUIToolBar;
  const char* ClassName() const override { return GrfAttrToolBarClassName; }
  void UpdateAttributes() override { ++Updates; }
  int Updates = 0;
};

TEST_F(OMEditTest, UndoAndRedoTellTheAttributeToolBarToReload) {
  auto mode = StartEdit();
  mode->Step("barva");
  Dispatcher->Undo();  // no toolbar: nothing to tell
  TAttrToolBar bar(Main.get());
  Gui->ToolBars.push_back(&bar);
  Dispatcher->Redo();
  Dispatcher->Undo();
  Dispatcher->Undo();  // nothing to undo: nothing told
  EXPECT_EQ(bar.Updates, 2);
  Gui->ToolBars.clear();
}

TEST_F(OMEditTest, ShowSizeIsSharedByTheEditingModesUnderOneParentSection) {
  auto line = StartEdit(omEditLine);
  EXPECT_EQ(line->GetShowSize(), ssNone);
  const int refreshes = Gui->Refreshes;
  line->SetShowSize(ssMedium);
  EXPECT_GT(Gui->Refreshes, refreshes) << "a new size repaints the modes";
  const int after = Gui->Refreshes;
  line->SetShowSize(ssMedium);
  EXPECT_EQ(Gui->Refreshes, after) << "the same size repaints nothing";
  line->SetAllowAcceptObject(false);
  line->Accept();
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditLine));
  EXPECT_EQ(Cfg->ReadInteger("OperatingModes", "ShowSize", -1), ssMedium);
  ASSERT_TRUE(Dispatcher->ModeActivate(omEditArc));
  EXPECT_EQ(Running<IOMEdit>(omEditArc)->GetShowSize(), ssMedium) << "another mode's class reads it";
  EXPECT_EQ(ParentSection("OperatingModes\\TOMEditProbe"), "OperatingModes");
  EXPECT_EQ(ParentSection("A\\B\\C"), "A\\B");
  EXPECT_EQ(ParentSection("Modes"), "");
}

TEST_F(OMEditTest, TheObjectIsPaintedAsTheLayerSaysAfterTheApplicationsOverlay) {
  auto mode = StartEdit();
  App->DrawOverlay = true;
  App->OverlayFrom = TMapCoordF{737400, 1042400};
  App->OverlayTo = TMapCoordF{737410, 1042410};
  struct TCase {
    TDrawEditedObject How;
    bool Body;
    bool Outline;
  } cases[] = {{deoBasic, true, false}, {deoContour, false, true}, {deoHide, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.How));
    Layer->LayerCfg->SetDrawEditedObject(c.How);
    App->OverlayDraws.clear();
    auto mc = PaintModes();
    EXPECT_EQ(App->OverlayDraws, (std::vector<TOperatingModeType>{omEditLine}));
    ASSERT_FALSE(mc->Drawn.empty());
    EXPECT_EQ(mc->Drawn.front().What, "line") << "the overlay comes first";
    // The unknown symbol of the tree is drawn as a square with its diagonals in the error colour.
    size_t body = 0, outline = 0;
    for (const auto& d : mc->Drawn) {
      if (d.What == "polygon" && d.Color == mc->ErrorColor()) ++body;
      if (d.What == "lines") {
        ++outline;
        EXPECT_EQ(d.Color, 0x80808080u);
        EXPECT_EQ(d.Dash, dsSolid);
        // The width is packed: its members are read by value, never bound to a reference.
        const double size = d.Width.Size;
        const TMapUnit units = d.Width.Units;
        EXPECT_EQ(size, 1.0);
        EXPECT_EQ(units, muPixel);
      }
    }
    EXPECT_EQ(body > 0, c.Body);
    EXPECT_EQ(outline > 0, c.Outline);
  }
}

TEST_F(OMEditTest, GripsAreBlackOverAShadowWhileOnTopAndGreyUnderAnotherMode) {
  Dispatcher->RegisterMode(omZoom, ModeClass<TOMZoom>("TOMZoom"));
  StartEdit();
  struct TCase {
    const char* Name;
    TSensitivity Sensitivity;
    bool Covered;
    TPointSize Size;
    TARGB Colour;
  } cases[] = {
      {"most precise", isMostPrecise, false, ps5, 0xFF000000u},
      {"normal", isNormal, false, ps5, 0xFF000000u},
      {"imprecise", isImprecise, false, ps7, 0xFF000000u},
      {"most imprecise", isMostImprecisse, false, ps11, 0xFF000000u},
      {"under the zoom mode", isNormal, true, ps5, TOMEdit::InactiveGripColor},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TOMDCfg cfg = Dispatcher->Cfg();
    cfg.Sensitivity = c.Sensitivity;
    Dispatcher->SetCfg(cfg);
    if (c.Covered) {
      ASSERT_TRUE(Dispatcher->ModeActivate(omZoom));
    }
    auto mc = PaintModes();
    std::vector<TDrawn> grips;
    for (const auto& d : mc->Of("point"))
      if (d.Type == ptFullRect) grips.push_back(d);
    ASSERT_EQ(grips.size(), 2u);
    EXPECT_EQ(grips[0].Color, mc->BkColor());
    EXPECT_EQ(std::make_pair(grips[0].DX, grips[0].DY), std::make_pair(1, 1));
    EXPECT_EQ(grips[1].Color, c.Colour);
    EXPECT_EQ(std::make_pair(grips[1].DX, grips[1].DY), std::make_pair(0, 0));
    EXPECT_EQ(grips[0].Size, c.Size);
    EXPECT_EQ(grips[1].Size, c.Size);
    EXPECT_EQ(MapPointText(grips[1].At), MapPointText(Centre));
    if (c.Covered) {
      ASSERT_TRUE(Dispatcher->ModeDeactivate(omZoom));
    }
  }
}

TEST_F(OMEditTest, EditedObjectsSnapEveryWayButToTheGridAndOfferTheirOutline) {
  auto mode = StartEdit();
  const TSnapTypes snaps = mode->CanSnap();
  for (int t = stUnknown; t <= stLocation; ++t) {
    const bool expected = t != stUnknown && t != stGrid;
    EXPECT_EQ((snaps & SnapBit(static_cast<TSnapType>(t))) != 0, expected) << SnapTypeCaption(static_cast<TSnapType>(t));
  }
  Ref<IGrfObject> line = Ref<IGrfObject>(new TObjLine());
  QueryInterface<IObjLine>(line)->SetElements(TLines{TDynCoordFArray{{737500, 1042500}, {737510, 1042520}}});
  mode->SetGrfObject(line);
  const TLines outline = Dispatcher->SnapOutline();
  ASSERT_EQ(outline.size(), 1u);
  ASSERT_EQ(outline[0].size(), 2u);
  EXPECT_EQ(MapPointText(outline[0][1]), "737510;1042520");
}

TEST_F(OMEditTest, ActivationSetsTheCrossCursorAndTheModeIsActiveOnlyOnTop) {
  Dispatcher->RegisterMode(omZoom, ModeClass<TOMZoom>("TOMZoom"));
  auto mode = StartEdit();
  EXPECT_TRUE(mode->Active());
  EXPECT_EQ(Window->cursor().shape(), Qt::BitmapCursor);
  ASSERT_TRUE(Dispatcher->ModeActivate(omZoom));
  EXPECT_FALSE(mode->Active());
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omZoom));
  EXPECT_TRUE(mode->Active());
  EXPECT_TRUE(CallBacks.empty()) << "covering and uncovering is no end of the edit";
}

}  // namespace
}  // namespace korvi::edittest
