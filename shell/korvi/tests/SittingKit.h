#pragma once
// What the sittings of the editing modes share: the running program offscreen, logged in on a
// fresh data folder, with a graphic file whose levels and fixture objects are written through the
// file's own handle; real mouse and key events into the active map window; and a watcher that
// answers the boxes the program asks by their buttons.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <algorithm>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "cmake/ProgramPaths.h"
#include "greenery/Korvi_MapLogin.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapWindow.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "modes/edit/Tb_ActiveKind.h"
#include "modes/edit/Tb_ActiveLevel.h"
#include "objects/T_ObjArea.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMain.h"
#include "shell/korvi/tests/ProgramTestKit.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/startup/MapInit.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_Msg.h"
#include "ui/T_MultiProgressDlg.h"
#include "ui/T_Progress.h"

namespace korvi::sittingtest {

namespace fs = std::filesystem;

// The titles and texts of the windows that wait for an answer.
inline std::string OpenDialogs() {
  std::string out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && qobject_cast<QDialog*>(w)) {
      out += w->windowTitle().toStdString() + ":";
      for (QLabel* l : w->findChildren<QLabel*>()) out += " " + l->text().toStdString();
      out += "\n";
    }
  return out;
}

// Answers the boxes that show while it lives: each box whose text holds a key of the table gets
// the button of that key's next answer (in turn, the last one repeated); every box seen is kept
// with its texts.
class TBoxAnswers {
public:
  struct TRule {
    std::string TextPart;
    std::vector<std::string> Buttons;
  };
  explicit TBoxAnswers(std::vector<TRule> Rules) : FRules(std::move(Rules)) {
    FUsed.resize(FRules.size());
    FTimer.setInterval(20);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Look(); });
    FTimer.start();
  }
  const std::vector<std::string>& Seen() const { return FSeen; }
  // Windows whose title holds the part are the test's own to look at and close: left alone (their
  // timer and this one fire in either order).
  void Leave(std::string TitlePart) { FLeave.push_back(std::move(TitlePart)); }
  // How many boxes no rule named.
  int Unexpected() const { return FUnexpected; }
  std::string SeenText() const {
    std::string s;
    for (const std::string& t : FSeen) s += t + "\n";
    return s;
  }
  int Count(const std::string& Part) const {
    int n = 0;
    for (const std::string& t : FSeen) n += t.find(Part) != std::string::npos;
    return n;
  }

private:
  void Look() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || !qobject_cast<QDialog*>(w)) continue;
      // A progress window is no box to answer: its first button interrupts the work it shows.
      if (dynamic_cast<TfrmProgress*>(w) || dynamic_cast<TMultiProgressDlg*>(w)) continue;
      const std::string title = w->windowTitle().toStdString();
      if (std::any_of(FLeave.begin(), FLeave.end(),
                      [&](const std::string& Part) { return title.find(Part) != std::string::npos; }))
        continue;
      std::string text = title + ":";
      for (QLabel* l : w->findChildren<QLabel*>()) text += " " + l->text().toStdString();
      if (auto* box = qobject_cast<TAniDialog*>(w)) text += " " + box->Text();
      bool ruled = false;
      for (std::size_t r = 0; r < FRules.size(); ++r) {
        if (text.find(FRules[r].TextPart) == std::string::npos) continue;
        ruled = true;
        const std::vector<std::string>& b = FRules[r].Buttons;
        const std::string want = b[std::min(FUsed[r], b.size() - 1)];
        for (QAbstractButton* button : w->findChildren<QAbstractButton*>())
          if (button->isVisible() && button->text().remove(QLatin1Char('&')).toStdString() == want) {
            ++FUsed[r];
            FSeen.push_back(text + " -> " + want);
            button->click();
            return;
          }
      }
      // A box nobody expected is closed by its first button ("OK", "Ano") and kept to be reported.
      if (!ruled)
        for (QAbstractButton* button : w->findChildren<QAbstractButton*>())
          if (button->isVisible()) {
            FSeen.push_back("unexpected: " + text + " -> " + button->text().toStdString());
            ++FUnexpected;
            button->click();
            return;
          }
    }
  }
  int FUnexpected = 0;
  std::vector<std::string> FLeave;
  std::vector<TRule> FRules;
  std::vector<std::size_t> FUsed;
  std::vector<std::string> FSeen;
  QTimer FTimer;
};

inline void Mouse(QWidget* W, QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held,
                  Qt::KeyboardModifiers Keys = Qt::NoModifier) {
  QMouseEvent e(Type, QPointF(At), W->mapToGlobal(QPointF(At)), Button, Held, Keys);
  QApplication::sendEvent(W, &e);
}

inline void Click(QWidget* W, QPoint At, Qt::MouseButton Button = Qt::LeftButton,
                  Qt::KeyboardModifiers Keys = Qt::NoModifier) {
  Mouse(W, QEvent::MouseMove, At, Qt::NoButton, Qt::NoButton, Keys);
  Mouse(W, QEvent::MouseButtonPress, At, Button, Button, Keys);
  Mouse(W, QEvent::MouseButtonRelease, At, Button, Qt::NoButton, Keys);
}

inline void DoubleClick(QWidget* W, QPoint At) {
  Click(W, At);
  Mouse(W, QEvent::MouseButtonDblClick, At, Qt::LeftButton, Qt::LeftButton);
  Mouse(W, QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton);
}

inline void Drag(QWidget* W, QPoint From, QPoint To, Qt::MouseButton Button = Qt::LeftButton,
                 Qt::KeyboardModifiers Keys = Qt::NoModifier, int Steps = 6) {
  Mouse(W, QEvent::MouseMove, From, Qt::NoButton, Qt::NoButton, Keys);
  Mouse(W, QEvent::MouseButtonPress, From, Button, Button, Keys);
  for (int i = 1; i <= Steps; ++i) Mouse(W, QEvent::MouseMove, From + (To - From) * i / Steps, Qt::NoButton, Button, Keys);
  Mouse(W, QEvent::MouseButtonRelease, To, Button, Qt::NoButton, Keys);
}

// A real click on the button a toolbar shows for an action.
inline void ClickToolButton(QToolBar* Bar, QAction* A) {
  ASSERT_NE(Bar, nullptr);
  ASSERT_NE(A, nullptr);
  QWidget* button = Bar->widgetForAction(A);
  ASSERT_NE(button, nullptr) << A->objectName().toStdString() << " has no button";
  ASSERT_TRUE(button->isVisible()) << A->objectName().toStdString() << " is hidden";
  QTest::mouseClick(button, Qt::LeftButton);
}

constexpr double CY = 740000, CX = 1045000;  // the view's centre, national grid metres

// A square ring about a centre, its sides Half away from it.
inline TDynCoordFArray SquareAround(double Y, double X, double Half) {
  return {{Y - Half, X - Half}, {Y + Half, X - Half}, {Y + Half, X + Half}, {Y - Half, X + Half}};
}

// A rectangle H high and W wide from the view's centre moved by (Y, X).
inline TDynCoordFArray Box(double Y, double X, double H, double W) {
  return {{CY + Y, CX + X}, {CY + Y + H, CX + X}, {CY + Y + H, CX + X + W}, {CY + Y, CX + X + W}};
}

// An area of one ring on a level of kind 3.
inline Ref<IGrfObject> AreaObj(std::uint16_t Level, std::int32_t Number, const TDynCoordFArray& Ring) {
  auto a = MakeRef<tObjArea>();
  a->SetElementCount(1);
  a->SetElementCoords(0, Ring);
  a->SetIdt(TGrfIdt::Make(3, Level, 0, Number));
  return a;
}

// The program logged in, its main window shown at 1800 x 1000 with the map window on the centre
// at 1:500; the active file holds the levels given.
class TSitting : public programtest::TFreshProgram {
protected:
  void SetUp() override {
    TFreshProgram::SetUp();
    fs::create_directories(fs::path(KORVI_ARTIFACTS));
    InstallKorviModule();
    programtest::TAnswerYes answer;
    TMapInit::MapInitialization();
    Main = MapMainForm();
    ASSERT_NE(Main, nullptr);
    ASSERT_TRUE(programtest::RunUntil([&] { return Main->LoggedIn(); }, 120000)) << OpenDialogs();
    answer.Stop();
    Reg = MapRegistry();
    Gui = Reg->As<TMapGUI>(msGUI);
    ASSERT_TRUE(Gui);
    Layer = dynamic_cast<TLayerGRF*>(Reg->As<TLayerMgr>(msLayers)->GetLayer(ltGrf).get());
    ASSERT_NE(Layer, nullptr);
  }
  // The program's managers go with its finalization, in its order: a GUI manager kept by the test
  // until after it would close map windows of a main window already gone.
  void TearDown() override {
    Omd = nullptr;
    Pr = nullptr;
    W = nullptr;
    Map = nullptr;
    Layer = nullptr;
    Gui = nullptr;
    Reg = nullptr;
    TFreshProgram::TearDown();
  }
  // Writes the levels and objects through the file's own handle, released before anything draws.
  void WriteFixtures(const std::vector<std::pair<std::uint16_t, std::string>>& Levels,
                     const std::vector<Ref<IGrfObject>>& Objects) {
    {
      Ref<IGrfFile> f = Layer->ActiveFile(false);
      ASSERT_TRUE(f);
      Ref<INVLevels> levels = QueryInterface<INVLevels>(f->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
      ASSERT_TRUE(levels);
      for (const auto& [n, name] : Levels)
        if (!levels->GetLevelExists(n)) levels->AddLevel(n, name);
      ASSERT_TRUE(f->ObjectWrite(levels, true));
      for (const Ref<IGrfObject>& o : Objects) ASSERT_TRUE(f->ObjectInsert(o, true));
    }
    Reg->As<IGrfObjectCache>(msGRFCache)->Clear();
    Ref<IGrfFileCfg> fc = Layer->GrfCfg()->GetFileCfg(0);
    fc->Update();
  }
  // The object as the active file holds it now; none when it is not there.
  Ref<IGrfObject> Stored(const TGrfIdt& Idt) {
    Ref<IGrfFile> f = Layer->ActiveFile(false);
    return f ? f->ObjectReadGrf(Idt) : nullptr;
  }
  // The first element of the stored object's outline; empty when the object is not there.
  TDynCoordFArray Contour(const TGrfIdt& Idt) {
    Ref<IGrfObject> o = Stored(Idt);
    if (!o) return {};
    TLines c = o->BasicContour();
    return c.empty() ? TDynCoordFArray{} : c[0];
  }
  void ShowMap() {
    Main->resize(1800, 1000);
    Main->show();
    QApplication::setActiveWindow(Main);
    W = Gui->MapWindows()->Active();
    ASSERT_NE(W, nullptr);
    Map = W->Widget();
    Map->setFocus();
    Pr = W->GetProjection();
    View(500);
    Omd = ViewOMD();
    ASSERT_TRUE(Omd);
  }
  void View(double Scale) {
    Pr->SetProjection(96, TMapCoordF{CY, CX}, Scale, 0);
    W->RedrawMap();
    QApplication::processEvents();
  }
  QPoint At(const TMapCoordF& P) { return Pr->TransformR2W(P); }
  // A key into the map window after the update of the commands that the program runs when idle
  // (every 200 ms; the steps of a test come quicker).
  // The offscreen platform leaves a closed drop-down of a toolbar as the active window, where a
  // window manager gives the activation back to the main window: the keys go to the main window.
  void Key(Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) {
    if (QApplication::activeWindow() != Main) QApplication::setActiveWindow(Main);
    Gui->UpdateControls();
    QTest::keyClick(Map, K, M);
  }
  // A toolbar of the GUI manager, shown as the user shows it from the menu "Zobrazit" and dragged
  // to a row of its own at the bottom, where all its buttons fit.
  QToolBar* Bar(const char* ClassName) {
    TMapGUIToolBar* t = Gui->FindToolBar(ClassName);
    if (!t) return nullptr;
    if (Main->toolBarArea(t->ToolBar()) != Qt::BottomToolBarArea) {
      Main->addToolBarBreak(Qt::BottomToolBarArea);
      Main->addToolBar(Qt::BottomToolBarArea, t->ToolBar());
    }
    t->ToolBar()->show();
    QApplication::processEvents();
    return t->ToolBar();
  }
  // The map window's picture with the modes' layer, as the screen shows it.
  QImage MapPicture() {
    QApplication::processEvents();
    return Map->grab().toImage();
  }
  void SavePicture(const char* Name) {
    Main->grab().save(QString::fromStdString((fs::path(KORVI_ARTIFACTS) / Name).string()));
  }

  std::string Status() {
    auto s = QueryInterface<IViewModeStatus>(Omd);
    return s ? s->RunningModesStr() : std::string();
  }
  // The selection mode as the user chooses it in "Režimy" (at the first start the identification
  // stays until then).
  void SelectMode() {
    QAction* a = Gui->FindAction("A_GrfSelectMode");
    ASSERT_NE(a, nullptr);
    Gui->UpdateControls();
    ASSERT_TRUE(a->isEnabled());
    a->trigger();
    ASSERT_EQ(Omd->ActiveMode(), omGrfSelect);
  }
  // The level and the kind chosen by clicks on their toolbars' buttons.
  void ChooseLevelAndKind(std::uint16_t Level, std::uint8_t Kind) {
    auto* levels = dynamic_cast<TTbActiveLevel*>(Gui->FindToolBar(TTbActiveLevel::StaticClassName));
    ASSERT_NE(levels, nullptr);
    levels->Update();
    ClickToolButton(Bar(TTbActiveLevel::StaticClassName), levels->LevelButton(Level));
    auto* kinds = dynamic_cast<TTbActiveKind*>(Gui->FindToolBar(TTbActiveKind::StaticClassName));
    ASSERT_NE(kinds, nullptr);
    ClickToolButton(Bar(TTbActiveKind::StaticClassName), kinds->KindAction(Kind));
    Ref<IGrfFileCfg> fc = Layer->GrfCfg()->GetFileCfg(0);
    ASSERT_EQ(fc->ActiveLevel(), Level);
    ASSERT_EQ(fc->ActiveKind(), Kind);
  }

  Ref<TMapInterface> Reg;
  Ref<TMapGUI> Gui;
  TLayerGRF* Layer = nullptr;
  TMapMainForm* Main = nullptr;
  IMapWindow* W = nullptr;
  QWidget* Map = nullptr;
  Ref<IMapProjection> Pr;
  Ref<IMapOMD> Omd;
};

}  // namespace korvi::sittingtest
