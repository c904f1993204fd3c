// The parameter dialog of a point symbol, driven by real keys and clicks: the attribute tree of
// the symbol's objects, bindings of one type per parameter, names that may not repeat, and the
// parameters written only on "Ok".

#include <QPushButton>

#include "objects/dialogs/Dlg_DefParams.h"
#include "objects/dialogs/tests/DefsTestKit.h"

namespace korvi {
namespace {

using namespace defstest;

class DefParams : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterNVObjectClasses();
    Def = QueryInterface<INVPointDef>(Ref<IInterface>(MakeDef(134, 1, "Lípa", 3)));
    // MakeDef binds "barva" to the first line's colour; a second parameter binds widths.
    Def->SetParameter("šířka", {{1, akLineWidth}, {2, akLineWidth}});
    Dlg = std::make_unique<TDefParamsDlg>();
    Dlg->SetDef(Def);
    Dlg->show();
    QApplication::setActiveWindow(Dlg.get());
  }
  // Ticks or unticks an attribute box as the user does: the row focused, then Space.
  void Toggle(int ObjIndex, TGrfAttrKind Kind) {
    PVirtualNode n = Dlg->AttrNode(ObjIndex, Kind);
    ASSERT_TRUE(n);
    Dlg->AttrTree()->setFocus();
    Dlg->AttrTree()->SetFocusedNode(n);
    QTest::keyClick(Dlg->AttrTree(), Qt::Key_Space);
  }
  void FocusParam(const std::string& Name) {
    PVirtualNode n = Dlg->ParamNode(Name);
    ASSERT_TRUE(n) << Name;
    Dlg->ParamTree()->SetFocusedNode(n);
  }
  bool Ticked(int ObjIndex, TGrfAttrKind Kind) {
    return IsChecked(Dlg->AttrTree()->CheckState(Dlg->AttrNode(ObjIndex, Kind)));
  }
  bool Disabled(int ObjIndex, TGrfAttrKind Kind) { return Dlg->AttrTree()->IsDisabled(Dlg->AttrNode(ObjIndex, Kind)); }
  std::string TypeText(const std::string& Name) { return Dlg->ParamTree()->Text(Dlg->ParamNode(Name), 1); }

  Ref<INVPointDef> Def;
  std::unique_ptr<TDefParamsDlg> Dlg;
};

TEST_F(DefParams, TheTreesShowTheParametersAndTheObjectsAttributes) {
  EXPECT_EQ(Dlg->Rows().size(), 2u);
  EXPECT_EQ(TypeText("barva"), "barva");
  EXPECT_EQ(TypeText("šířka"), std::string(GrfAttrTypeCaptions[GrfAttrDefs[akLineWidth].AttrType]));
  // One row per object, "1. Linie"; the attribute rows under groups or directly under it.
  std::vector<std::string> objects;
  int styleRows = 0, customRows = 0;
  for (PVirtualNode n = Dlg->AttrTree()->GetFirst(); n; n = Dlg->AttrTree()->GetNext(n)) {
    if (Dlg->AttrTree()->GetNodeLevel(n) == 0) objects.push_back(Dlg->AttrTree()->Text(n, 0));
    for (int k = 0; k < GrfAttrKindCount; ++k) {
      if (!Dlg->AttrNode(0, static_cast<TGrfAttrKind>(k))) continue;
      if (k == akStyle) ++styleRows;
      const TGrfAttrGroup g = GrfAttrDefs[k].AttrGroup;
      if (g == agLineCustom || g == agFillingCustom) ++customRows;
    }
  }
  EXPECT_EQ(objects, (std::vector<std::string>{"1. Linie", "2. Linie", "3. Linie"}));
  EXPECT_EQ(styleRows, 0) << "the style reference cannot be a parameter";
  EXPECT_EQ(customRows, 0) << "user line and hatch attributes cannot be parameters";
  ASSERT_TRUE(Dlg->AttrNode(0, akLineColor));
  EXPECT_EQ(Dlg->AttrTree()->Text(Dlg->AttrNode(0, akLineColor), 0), std::string(GrfAttrDefs[akLineColor].Caption));
  // The first parameter is focused and its binding ticked; the other types are off.
  EXPECT_TRUE(Ticked(0, akLineColor));
  EXPECT_FALSE(Ticked(1, akLineColor));
  EXPECT_TRUE(Disabled(0, akLineWidth));
  FocusParam("šířka");
  EXPECT_FALSE(Ticked(0, akLineColor));
  EXPECT_TRUE(Ticked(1, akLineWidth) && Ticked(2, akLineWidth));
  EXPECT_TRUE(Dlg->AttrTree()->Expanded(Dlg->AttrNode(1, akLineWidth)->Parent)) << "a ticked row's group stays shut";
}

TEST_F(DefParams, OneParameterBindsOneTypeUntilItsLastBindingGoes) {
  Dlg->AskName = [](std::string& Name) {
    Name = "nový";
    return true;
  };
  QTest::mouseClick(Dlg->AddBtn(), Qt::LeftButton);
  ASSERT_EQ(Dlg->Rows().size(), 3u);
  EXPECT_EQ(Dlg->ParamTree()->FocusedNode(), Dlg->ParamNode("nový"));
  EXPECT_EQ(TypeText("nový"), "nedefinovaný");
  EXPECT_FALSE(Disabled(0, akLineWidth));
  EXPECT_FALSE(Disabled(2, akLineColor));
  Toggle(2, akLineColor);
  EXPECT_EQ(TypeText("nový"), "barva");
  EXPECT_TRUE(Ticked(2, akLineColor));
  for (int o = 0; o < 3; ++o) {
    EXPECT_TRUE(Disabled(o, akLineWidth)) << o;
    EXPECT_FALSE(Disabled(o, akLineColor)) << o;
  }
  Toggle(0, akLineColor);
  EXPECT_EQ(Dlg->Rows()[2].Targets, (TPointParamDef{{2, akLineColor}, {0, akLineColor}}));
  Toggle(2, akLineColor);
  Toggle(0, akLineColor);
  EXPECT_EQ(TypeText("nový"), "nedefinovaný");
  EXPECT_TRUE(Dlg->Rows()[2].Targets.empty());
  EXPECT_FALSE(Disabled(1, akLineWidth)) << "the last binding gone, every type is offered again";
}

TEST_F(DefParams, NamesMayNotRepeatButARowMayKeepItsOwn) {
  struct Case {
    const char* What;
    QPushButton* (TDefParamsDlg::*Button)() const;
    std::string Focus, Typed;
    bool Refused;
    std::vector<std::string> Want;
  } cases[] = {
      {"add a taken name in other letters", &TDefParamsDlg::AddBtn, "barva", "BARVA", true, {"barva", "šířka"}},
      {"add a new name", &TDefParamsDlg::AddBtn, "barva", "výška", false, {"barva", "šířka", "výška"}},
      {"rename to another row's name", &TDefParamsDlg::RenameBtn, "šířka", "Barva", true, {"barva", "šířka", "výška"}},
      {"rename to its own name", &TDefParamsDlg::RenameBtn, "šířka", "ŠÍŘKA", false, {"barva", "ŠÍŘKA", "výška"}},
  };
  for (const Case& c : cases) {
    FocusParam(c.Focus == "šířka" && !Dlg->ParamNode("šířka") ? "ŠÍŘKA" : c.Focus);
    Dlg->AskName = [&](std::string& Name) {
      Name = c.Typed;
      return true;
    };
    TBoxAnswers boxes;
    QTest::mouseClick((Dlg.get()->*c.Button)(), Qt::LeftButton);
    QTest::qWait(0);
    if (c.Refused) {
      ASSERT_EQ(boxes.Texts.size(), 1u) << c.What;
      EXPECT_EQ(boxes.Texts[0], "Jméno parametru se nesmí opakovat!") << c.What;
    } else {
      EXPECT_TRUE(boxes.Texts.empty()) << c.What;
    }
    std::vector<std::string> names;
    for (const auto& r : Dlg->Rows()) names.push_back(r.Name);
    EXPECT_EQ(names, c.Want) << c.What;
  }
}

TEST_F(DefParams, RemovingFocusesTheNextRowOrAtTheEndTheLast) {
  Dlg->AskName = [](std::string& Name) {
    Name = "třetí";
    return true;
  };
  QTest::mouseClick(Dlg->AddBtn(), Qt::LeftButton);
  FocusParam("šířka");
  {
    TBoxAnswers yes({"Ano"});
    QTest::mouseClick(Dlg->RemoveBtn(), Qt::LeftButton);
    ASSERT_EQ(yes.Texts.size(), 1u);
    EXPECT_EQ(yes.Texts[0], "Odebrat parametr šířka?");
  }
  EXPECT_EQ(Dlg->ParamTree()->FocusedNode(), Dlg->ParamNode("třetí"));
  {
    TBoxAnswers yes({"Ano"});
    QTest::mouseClick(Dlg->RemoveBtn(), Qt::LeftButton);
  }
  EXPECT_EQ(Dlg->ParamTree()->FocusedNode(), Dlg->ParamNode("barva"));
  {
    TBoxAnswers no({"Ne"});
    QTest::mouseClick(Dlg->RemoveBtn(), Qt::LeftButton);
  }
  EXPECT_EQ(Dlg->Rows().size(), 1u) << "\"no\" removed the parameter";
  {
    TBoxAnswers yes({"Ano"});
    QTest::mouseClick(Dlg->RemoveBtn(), Qt::LeftButton);
  }
  EXPECT_TRUE(Dlg->Rows().empty());
  EXPECT_FALSE(Dlg->RemoveBtn()->isEnabled());
  EXPECT_FALSE(Dlg->RenameBtn()->isEnabled());
  EXPECT_TRUE(Dlg->AddBtn()->isEnabled());
  EXPECT_TRUE(Dlg->AttrTree()->IsDisabled(Dlg->AttrNode(0, akLineColor))) << "no parameter, yet rows enabled";
}

TEST_F(DefParams, OkWritesTheParametersAndReturnLeavesThem) {
  // "Návrat": a new binding is forgotten.
  Toggle(1, akLineColor);
  QTest::mouseClick(Dlg->CancelBtn(), Qt::LeftButton);
  EXPECT_EQ(Def->GetParameter("barva"), (TPointParamDef{{0, akLineColor}}));
  // "Ok": the bindings, and a new parameter bound to nothing kept with no targets.
  Dlg = std::make_unique<TDefParamsDlg>();
  Dlg->SetDef(Def);
  Dlg->show();
  QApplication::setActiveWindow(Dlg.get());
  Toggle(1, akLineColor);
  Dlg->AskName = [](std::string& Name) {
    Name = "prázdný";
    return true;
  };
  QTest::mouseClick(Dlg->AddBtn(), Qt::LeftButton);
  QTest::mouseClick(Dlg->OkBtn(), Qt::LeftButton);
  ASSERT_EQ(Def->GetParametersCount(), 3);
  EXPECT_EQ(Def->GetParameterName(2), "prázdný");
  EXPECT_EQ(Def->GetParameter("barva"), (TPointParamDef{{0, akLineColor}, {1, akLineColor}}));
  EXPECT_EQ(Def->GetParameter("šířka"), (TPointParamDef{{1, akLineWidth}, {2, akLineWidth}}));
  EXPECT_TRUE(Def->GetParameter("prázdný").empty());
  EXPECT_EQ(Def->GetParameterType("prázdný"), atNone);
}

}  // namespace
}  // namespace korvi
