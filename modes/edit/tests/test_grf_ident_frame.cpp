// The vector layer's page of the identification window over a real graphic file of the embedded
// engine: the three pages of a stored object, the description read only when its page is opened,
// the selection button over the real selection table, and the toolbar built from the action table.

#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTimeEdit>
#include <QTest>
#include <QToolButton>

#include "modes/Tw_Ident.h"
#include "modes/edit/Fr_GrfIdent.h"
#include "modes/edit/tests/SelectModeKit.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/DateTime.h"
#include "rtl/StringList.h"

namespace korvi {
namespace {

using namespace selecttest;

class GrfIdentFrame : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    ResetDbActionDefs();
    Main = std::make_unique<QMainWindow>();
    Reg = MakeRef<TRegistry>();
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(SysAdmin);
    Reg->SetCfg(MakeRef<TCfgMgr>(MakeRef<TMemCfgStorage>()));
    Reg->SetGUI(MakeRef<TMapGUISlots>());
    Reg->Gui = Gui = MakeRef<TGuiDouble>(Main.get());
    Layer = MakeRef<TGrfLayer>();
    Layer->AppD = MakeRef<TAppDouble>(MakeRef<apptest::TEnvDouble>());
    Layer->Levels->AddLevel(1, "Zeleň\\Stromy");
    auto layers = MakeRef<TLayerMgr>();
    layers->Layer = Layer;
    Reg->LayerMgr = layers;
    SetMapInterface(Reg);

    TJivError e;
    File = TGrfFile::Open("DATA", "Zelen", "", true, e);
    ASSERT_TRUE(File) << e.ToString();
    Host.Files["Zelen"] = File;
    Layer->GrfCfg = MakeRef<TLayerGrfCfg>(Host);
    Host.Cfg = Layer->GrfCfg.get();
    Layer->GrfCfg->FileAdd(true, "Zelen", "");
    Tree7 = Store(7, 1, "Lípa 7", 2, EncodeDateTime(2024, 5, 17, 8, 30, 15, 0));
    Tree8 = Store(8, 9, "Javor 8", 1, EncodeDateTime(2025, 1, 2, 23, 59, 58, 0));

    Frame = dynamic_cast<TGrfIdentFrame*>(IdentFrameClass<TGrfIdentFrame>(Main.get()));
    ASSERT_NE(Frame, nullptr);
    Frame->show();
  }
  void TearDown() override {
    delete Frame;
    Frame = nullptr;
    Layer->Sel = nullptr;
    Layer->GrfCfg = nullptr;
    Host.Cfg = nullptr;
    Host.Files.clear();
    File = nullptr;
    SetMapInterface(nullptr);
    Main.reset();
    ResetDbActionDefs();
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  // A tree point stored in the file and read back as the identification hands it over.
  Ref<IGrfObject> Store(int Number, std::uint16_t Level, const std::string& Label, std::uint32_t User, TDateTime At) {
    Ref<TObjPoint> o(new TObjPoint());
    o->SetOrigin(TMapCoordF{737500.0 + Number, 1042500});
    o->SetIdt(TGrfIdt::Make(1, Level, 3, Number));
    o->SetLabelText(0, Label);
    o->SetCreationUser(User);
    o->SetCreationTime(At);
    o->SetUpdateUser(3 - User);
    o->SetUpdateTime(At + 1.5);
    EXPECT_TRUE(File->ObjectInsert(o, true)) << Number;
    Ref<IGrfObject> back = File->ObjectReadGrf(o->Idt());
    EXPECT_TRUE(back) << Number;
    if (back) back->SetTable(TJivFullName::Make("DATA", "Zelen", ""));
    return back;
  }
  std::string Text(QLineEdit* E) { return E->text().toStdString(); }
  void ClickTab(int Index) {
    QTabBar* bar = Frame->PageControl->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(Index).center());
  }
  void ClickSelect() {
    auto* b = qobject_cast<QToolButton*>(Frame->Toolbar->widgetForAction(Frame->mniSelect));
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  bool Selected(const Ref<IGrfObject>& O) { return Layer->SelectFile()->Exists(O->Idt()); }

  std::unique_ptr<QMainWindow> Main;
  Ref<TRegistry> Reg;
  Ref<TGuiDouble> Gui;
  Ref<TGrfLayer> Layer;
  TCfgHost Host;
  Ref<IGrfFile> File;
  Ref<IGrfObject> Tree7, Tree8;
  TGrfIdentFrame* Frame = nullptr;
};

TEST_F(GrfIdentFrame, TheGeneralAndHistoryPagesShowTheStoredObject) {
  Frame->Activate();
  Frame->Update(Tree7);
  EXPECT_EQ(Frame->HeadPnl->text().toStdString(), IdentObjectKindName(ltGrf));
  EXPECT_EQ(Frame->PageControl->currentWidget(), Frame->MainSht);
  EXPECT_EQ(Text(Frame->TableNameEdi), "Zelen");
  EXPECT_EQ(Text(Frame->KindEdi), "Bod");
  EXPECT_EQ(Text(Frame->LevelNumberEdi), "1");
  EXPECT_EQ(Text(Frame->LevelNameEdi), "Stromy") << "the short name, behind the last backslash";
  EXPECT_EQ(Text(Frame->SpecifEdi), "3");
  EXPECT_EQ(Text(Frame->NumberEdi), "7");
  EXPECT_EQ(Text(Frame->LabelEdi), "Lípa 7");
  EXPECT_EQ(Text(Frame->CreationUserEdi), SysAdmin->Names[Tree7->CreationUser()]);
  EXPECT_EQ(Text(Frame->UpdateUserEdi), SysAdmin->Names[Tree7->UpdateUser()]);
  EXPECT_NE(Text(Frame->CreationUserEdi), Text(Frame->UpdateUserEdi));
  EXPECT_EQ(Frame->dedCreationTime->date(), QDate(2024, 5, 17));
  EXPECT_EQ(Frame->tedCreationTime->time(), QTime(8, 30, 15));
  EXPECT_EQ(Frame->tedCreationTime->text().toStdString(), "08:30:15");
  // Writing the object stamps its change time.
  int y, m, d, h, n, s, ms;
  DecodeDate(Tree7->UpdateTime(), y, m, d);
  DecodeTime(Tree7->UpdateTime(), h, n, s, ms);
  EXPECT_EQ(Frame->dedUpdateTime->date(), QDate(y, m, d));
  EXPECT_EQ(Frame->tedUpdateTime->time(), QTime(h, n, s));
  EXPECT_TRUE(Frame->InfoEdi->toPlainText().isEmpty()) << "the description waits for its page";
  EXPECT_FALSE(Frame->InfoLoaded());

  Frame->Update(Tree8);
  EXPECT_EQ(Text(Frame->LevelNameEdi), "neznámé jméno vrstvy");
  Layer->HasWorkFile = false;
  Frame->Update(Tree7);
  EXPECT_EQ(Text(Frame->LevelNameEdi), "neznámé jméno vrstvy") << "no work file, no levels";
}

TEST_F(GrfIdentFrame, TheDescriptionIsReadOncePerObjectAndOnlyWhenItsPageIsOpen) {
  Frame->Activate();
  Frame->Update(Tree7);
  ClickTab(2);
  ASSERT_EQ(Frame->PageControl->currentWidget(), Frame->DescriptionSht);
  TStringList lines;
  Tree7->Info(lines, true);
  ASSERT_GT(lines.Count(), 0);
  EXPECT_EQ(Frame->InfoEdi->toPlainText().split('\n').first().toStdString(), lines[0]);
  EXPECT_TRUE(Frame->InfoLoaded());
  // Marked: a second reading would overwrite the mark.
  Frame->InfoEdi->setPlainText("přečteno");
  ClickTab(0);
  ClickTab(2);
  EXPECT_EQ(Frame->InfoEdi->toPlainText().toStdString(), "přečteno");
  // Another object while the page is open: read at once.
  Frame->Update(Tree8);
  EXPECT_NE(Frame->InfoEdi->toPlainText().toStdString(), "přečteno");
  EXPECT_TRUE(Frame->InfoEdi->toPlainText().contains("8"));
  EXPECT_TRUE(Frame->InfoLoaded());
}

TEST_F(GrfIdentFrame, TheSelectionButtonTogglesTheObjectInTheLayersSelection) {
  Frame->Activate();
  Frame->Update(Tree7);
  EXPECT_TRUE(Frame->mniSelect->isEnabled());
  EXPECT_FALSE(Frame->mniSelect->isChecked());
  ClickSelect();
  EXPECT_TRUE(Selected(Tree7));
  EXPECT_FALSE(Selected(Tree8));
  EXPECT_TRUE(Frame->mniSelect->isChecked());
  EXPECT_EQ(Frame->mniSelect->property("ImageIndex").toInt(), 330);
  Frame->Update(Tree8);
  EXPECT_FALSE(Frame->mniSelect->isChecked()) << "each object shows its own membership";
  Frame->Update(Tree7);
  EXPECT_TRUE(Frame->mniSelect->isChecked());
  ClickSelect();
  EXPECT_FALSE(Selected(Tree7));
  EXPECT_FALSE(Frame->mniSelect->isChecked());
  EXPECT_EQ(Frame->mniSelect->property("ImageIndex").toInt(), 23);

  // Without an active work file: disabled and unchecked, whatever the selection holds.
  ClickSelect();
  ASSERT_TRUE(Selected(Tree7));
  Layer->WorkActive = false;
  Frame->Update(Tree7);
  EXPECT_FALSE(Frame->mniSelect->isEnabled());
  EXPECT_FALSE(Frame->mniSelect->isChecked());
  EXPECT_EQ(Frame->mniSelect->property("ImageIndex").toInt(), 23);
}

TEST_F(GrfIdentFrame, TheToolbarOffersTheRegisteredActionsMarkedForThePageInTableOrder) {
  QObject owner;
  std::vector<std::string> ran;
  for (const char* name : {"A_GrfCopy", "A_Info", "A_DbShow", "A_ShowREM", "A_GrfDelete", "A_Zalivka"}) {
    auto* a = new QAction(QString::fromUtf8(name), &owner);
    a->setObjectName(name);
    QObject::connect(a, &QAction::triggered, [&ran, name] { ran.push_back(name); });
    MapActions()->RegisterAction(a);
  }
  // An application action for the page, and one that is not for it.
  DbActionDef(dbaApp1).Name = "A_Zalivka";
  DbActionDef(dbaApp1).Caption = "Zálivka";
  DbActionDef(dbaApp1).AddTo = atIdentWindow;
  DbActionDef(dbaApp2).Name = "A_Prorez";
  DbActionDef(dbaApp2).AddTo = atMenu;
  Frame->Activate();
  Frame->Activate();  // once per frame: no second set of items
  std::vector<std::string> names;
  std::vector<int> gapsBeforeLast;
  for (QAction* a : Frame->Toolbar->actions()) {
    if (a->property("Gap").isValid()) {
      gapsBeforeLast.push_back(a->property("Gap").toInt());
      continue;
    }
    names.push_back(a->objectName().toStdString());
    if (a->objectName() != "A_Zalivka") gapsBeforeLast.clear();
  }
  // The delete action is not marked for the page; the submenu comes without a registered action.
  EXPECT_EQ(names, (std::vector<std::string>{"mniSelect", "A_GrfCopy", "A_Info", "A_DbShow", "A_ExternalDbShow",
                                             "A_ShowREM", "A_Zalivka"}));
  EXPECT_EQ(gapsBeforeLast, (std::vector<int>{6, 2})) << "the application's actions follow a gap of 6 and one of 2";
  ASSERT_EQ(Frame->Actions.size(), 6u);
  EXPECT_NE(Frame->Actions[3]->menu(), nullptr);

  Frame->Update(Tree7);
  auto* b = Frame->Toolbar->widgetForAction(Frame->Actions[1]);
  ASSERT_NE(b, nullptr);
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(ran, (std::vector<std::string>{"A_Info"}));
  EXPECT_EQ(Frame->Actions[1]->text().toStdString(), "A_Info") << "the caption of the registered action";
}

TEST_F(GrfIdentFrame, TheLayerHandsThePageToTheIdentificationWindow) {
  auto* w = new TTWIdent(Main.get());
  RegisterGrfIdentFrame(*w);
  EXPECT_EQ(w->GetLayerFrame(ltGrf), &IdentFrameClass<TGrfIdentFrame>);
  TIdentFrame* made = w->GetLayerFrame(ltGrf)(Main.get());
  EXPECT_NE(dynamic_cast<TGrfIdentFrame*>(made), nullptr);
  delete made;
  delete w;
}

}  // namespace
}  // namespace korvi
