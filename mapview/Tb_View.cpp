#include "mapview/Tb_View.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QThread>
#include <QToolButton>
#include <QWidgetAction>

#include <chrono>
#include <cmath>

#include "base/R_Cipher.h"
#include "base/R_MapImagery.h"
#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_GlobalFlags.h"
#include "base/R_Geom.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/MapGUIToolWindow.h"
#include "mapview/T_MapWindow.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

struct TMoveDir {
  int Tag;
  int Y, X;
  const char* Word;
  int Image;
};
constexpr TMoveDir MoveTable[] = {{1, 1, 1, "doleva dolu", 0},   {2, 0, 1, "dolu", 34},
                                  {3, -1, 1, "doprava dolu", 0}, {4, 1, 0, "doleva", 35},
                                  {6, -1, 0, "doprava", 36},     {7, 1, -1, "doleva nahoru", 0},
                                  {8, 0, -1, "nahoru", 33},      {9, -1, -1, "doprava nahoru", 0}};

constexpr TOperatingModeTypes ViewModes =
    ModeBit(omZoom) | ModeBit(omMoveView) | ModeBit(omRotateView) | ModeBit(omScaleView) | ModeBit(omSkewView);

// Guarded: a view change runs with the process-wide flag 3 set.
struct TViewGuard {
  TViewGuard() { SetGlobalFlag(gfViewChanging); }
  ~TViewGuard() { ClearGlobalFlag(gfViewChanging); }
};

int AngleDecimals(TMapAngleFormat F) { return F == afRad ? 3 : 1; }

TMapScaleRange ZoomRange() {
  auto m = ViewMgrs();
  return m && m->ViewControl() ? m->ViewControl()->ZoomScaleRange() : TMapScaleRange{};
}

}  // namespace

TTBView::TTBView(QWidget* Owner) : TMapGUIToolBar(Owner) {}

QAction* TTBView::NewAction(const char* Name, const char* Caption, const char* Hint, int Tag) {
  auto* a = new QAction(QString::fromUtf8(Caption), this);
  a->setObjectName(Name);
  a->setToolTip(QString::fromUtf8(Hint));
  a->setStatusTip(QString::fromUtf8(Hint));
  a->setData(Tag);
  // The group of the view's commands in the key and toolbar editors.
  a->setProperty("Category", QString::fromUtf8("Režimy\\Ovládání pohledu"));
  FActions[Name] = a;
  TBActions.push_back(a);
  return a;
}

QAction* TTBView::Action(const std::string& Name) const {
  auto it = FActions.find(Name);
  return it == FActions.end() ? nullptr : it->second;
}

void TTBView::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  auto on = [this](QAction* a, auto f) { QObject::connect(a, &QAction::triggered, this, f); };
  QAction* a;
  a = NewAction("A_Zoom", "Zvětšit/zmenšit výřez", "Ruční režim lupy");
  a->setShortcut(QKeySequence("Ctrl+L"));
  on(a, [this] { ModeExecute(omZoom, ViewModes & ~ModeBit(omZoom)); });
  a = NewAction("A_ZoomIn", "Zvětšit", "Zobrazit mapu v polovičním měřítku");
  a->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)));
  on(a, [this] { ZoomBy(true); });
  a = NewAction("A_ZoomOut", "Zmenšit", "Zobrazit mapu v dvojnásobném měřítku");
  a->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus)));
  on(a, [this] { ZoomBy(false); });
  a = NewAction("A_ZoomManualDestination", "Ruční určení okna",
                "Je-li aktivováno musí se po použití lupy určit okno ve kterém se vybraný výřez nastaví");
  a->setCheckable(true);
  on(a, [this] {
    if (auto m = ViewMgrs())
      if (auto vc = m->ViewControl()) vc->SetZoomDestination(!vc->ZoomDestination());
    UpdateControls();
  });
  a = NewAction("A_ScaleMode", "Změnit měřítko", "Ruční režim změny měřítka");
  a->setCheckable(true);
  on(a, [this] { ModeExecute(omScaleView, ViewModes & ~ModeBit(omScaleView)); });
  a = NewAction("A_Scale", "", "Zobrazit mapu v měřítku", 50);
  on(a, [this] { ScaleExecute(); });
  a = NewAction("A_RotationMode", "Natočit výřez", "Ruční režim natočení výřezu");
  a->setCheckable(true);
  on(a, [this] { ModeExecute(omRotateView, ViewModes & ~ModeBit(omRotateView)); });
  a = NewAction("A_Rotation", "", "Natočit mapu pod úhlem 0°");
  on(a, [this] { RotationExecute(); });
  a = NewAction("A_ViewActive", "Výřez na vybrané objekty", "Přesunout výřez na vybrané objekty");
  a->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Asterisk)));
  on(a, [this] {
    if (!FreeOfSkew()) return;
    TViewGuard guard;
    if (auto m = ViewMgrs())
      if (m->ViewControl()) m->ViewControl()->ViewActive();
  });
  a = NewAction("A_ViewLocation", "A_ViewLocation", "Přesunout výřez na moji pozici");
  on(a, [this] { ViewLocationExecute(); });
  a = NewAction("A_ViewRepaint", "Překreslit", "Překreslit výřez mapy");
  a->setShortcut(QKeySequence("Ctrl+R"));
  on(a, [this] {
    IMapWindow* w = ActiveWindow();
    if (!w || ViewProcessRunning() || !FreeOfSkew()) return;
    TViewGuard guard;
    auto pr = w->GetProjection();
    SetView(w, pr->Center(), pr->Scale(), pr->Rotation());
  });
  a = NewAction("A_Move", "Posun výřezu", "Ruční režim posunu výřezu mapy (Ctrl+myš)");
  a->setCheckable(true);
  on(a, [this] { ModeExecute(omMoveView, ViewModes & ~ModeBit(omMoveView)); });
  struct {
    const char* Name;
    const char* Caption;
    const char* Hint;
    const char* Key;
    int Tag;
  } const moves[] = {
      {"A_MoveL", "Posun doleva", "Posunout výřez mapy doleva", "Ctrl+Left", 4},
      {"A_MoveR", "Posun doprava", "Posunout výřez mapy doprava", "Ctrl+Right", 6},
      {"A_MoveU", "Posun nahoru", "Posunout výřez mapy nahoru", "Ctrl+Up", 8},
      {"A_MoveD", "Posun dolů", "Posunout výřez mapy dolů", "Ctrl+Down", 2},
      {"A_MoveLD", "Posunout doleva dolů", "Posunout výřez mapy doleva dolů", "Ctrl+End", 1},
      {"A_MoveRD", "Posunout doprava dolů", "Posunout výřez mapy doprava dolů", "Ctrl+PgDown", 3},
      {"A_MoveLU", "Posunout doleva nahoru", "Posunout výřez mapy doleva nahoru", "Ctrl+Home", 7},
      {"A_MoveRU", "Posunout doprava nahoru", "Posunout výřez mapy doprava nahoru", "Ctrl+PgUp", 9},
  };
  for (const auto& m : moves) {
    a = NewAction(m.Name, m.Caption, m.Hint, m.Tag);
    a->setShortcut(QKeySequence(m.Key));
    const int tag = m.Tag;
    on(a, [this, tag] { MoveExecute(tag); });
  }
  NewAction("A_ViewMgr", "Správce pohledů", "Zobrazí/skryje okno správce pohledů");
  a = NewAction("A_ViewPrev", "Předchozí výřez", "Vrátit na předchozí výřez mapy", -1);
  a->setShortcut(QKeySequence(QKeyCombination(Qt::ShiftModifier, Qt::Key_Backspace)));
  on(a, [this] {
    IMapWindow* w = ActiveWindow();
    if (!w || ViewProcessRunning() || !FreeOfSkew()) return;
    TViewGuard guard;
    w->ViewTo(-1);
  });
  a = NewAction("A_ViewNext", "Další výřez", "Zopakovat nastavení výřezu mapy podle předchozí operace", 1);
  a->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backspace)));
  on(a, [this] {
    IMapWindow* w = ActiveWindow();
    if (!w || ViewProcessRunning() || !FreeOfSkew()) return;
    TViewGuard guard;
    w->ViewTo(1);
  });
  a = NewAction("A_SkewMode", "Prostorové natočení", "Prostorové natočení pohledu (2.5 D)");
  a->setCheckable(true);
  on(a, [this] { ModeExecute(omSkewView, ViewModes & ~ModeBit(omSkewView)); });
  const TOperatingModeTypes streetOthers = ModeBit(omGrfSelect) | ViewModes | ModeBit(omIdent) |
                                           ModeBit(omFollowContour) | ModeBit(omIntersection) |
                                           ModeBit(omInterpolation) | ModeBit(omGeodetic);
  a = NewAction("actStreetView", "Street View", "Street View");
  a->setCheckable(true);
  on(a, [this, streetOthers] { ModeExecute(omStreetView, streetOthers | ModeBit(omPanorama)); });
  a = NewAction("actPanorama", "Panorama", "Panorama");
  a->setCheckable(true);
  on(a, [this, streetOthers] { ModeExecute(omPanorama, streetOthers | ModeBit(omStreetView)); });
  a = NewAction("A_LocationDraw", "Zobrazení polohy", "Trvalé zobrazení polohy v mapovém okně");
  on(a, [this] {
    IMapWindow* w = ActiveWindow();
    auto m = ViewMgrs();
    if (!w || !m || !m->Location()) return;
    m->Location()->SetWindowDraw(w->FetchWinID(), !m->Location()->GetWindowDraw(w->FetchWinID()));
    UpdateControls();
    w->RedrawModes();
  });
  a = NewAction("A_LocationAutoFollow", "Automaticky následovat",
                "Automaticky vycentromat akticní mapové okno na polohu, jestliže se poloha ocitne mimo výřaz");
  a->setCheckable(true);
  on(a, [this] {
    auto m = ViewMgrs();
    // The check mark has already turned; the setting takes the mark's new state.
    if (m && m->Location()) m->Location()->SetAutoFollow(Action("A_LocationAutoFollow")->isChecked());
  });

  // The items of the toolbar, in order.
  QToolBar* tb = ToolBar();
  for (const char* n : {"A_Zoom", "A_ZoomIn", "A_ZoomOut", "A_ZoomManualDestination", "A_ScaleMode"})
    tb->addAction(Action(n));
  FScaleMnu = new QMenu(tb);
  for (double s : {50000.0, 20000.0, 10000.0, 5000.0, 2000.0, 1000.0, 500.0, 200.0, 100.0, 50.0}) {
    const std::string text = "1:" + std::to_string(static_cast<int>(s));
    QAction* item = FScaleMnu->addAction(QString::fromStdString(text));
    item->setToolTip(QString::fromUtf8("Zobrazit mapu v měřítku ") + QString::fromStdString(text));
    item->setData(s);
    QObject::connect(item, &QAction::triggered, this, [this, s] { ScaleClick(s); });
  }
  FOwnScale = new QLineEdit(FScaleMnu);
  // The last line takes a scale of the user's own; it says so rather than ending the list in an
  // empty box.
  FOwnScale->setPlaceholderText(QString::fromUtf8("jiné"));
  FOwnScale->setFixedWidth(70);
  FOwnScale->setToolTip(QString::fromUtf8("Zobrazit mapu v zadaném měřítku"));
  QObject::connect(FOwnScale, &QLineEdit::returnPressed, this, [this] { ScaleAccept(FOwnScale->text().toStdString()); });
  auto* scaleEdit = new QWidgetAction(FScaleMnu);
  scaleEdit->setDefaultWidget(FOwnScale);
  FScaleMnu->addAction(scaleEdit);
  Action("A_Scale")->setMenu(FScaleMnu);
  tb->addAction(Action("A_Scale"));
  tb->addAction(Action("A_RotationMode"));
  FRotationMnu = new QMenu(tb);
  for (int i = 0; i < 8; ++i) {
    QAction* item = FRotationMnu->addAction(QString::number(i * 45) + QString::fromUtf8("°"));
    item->setObjectName(QString("R%1").arg(i));
    item->setData(i);
    QObject::connect(item, &QAction::triggered, this, [this, i] { RotationClick(i); });
  }
  FOwnRotation = new QLineEdit("0", FRotationMnu);
  FOwnRotation->setPlaceholderText(QString::fromUtf8("jiný"));
  FOwnRotation->setFixedWidth(70);
  FOwnRotation->setToolTip(QString::fromUtf8("Natočit mapu podle zadaného úhlu"));
  QObject::connect(FOwnRotation, &QLineEdit::returnPressed, this,
                   [this] { RotationAccept(FOwnRotation->text().toUpper().toStdString()); });
  auto* rotEdit = new QWidgetAction(FRotationMnu);
  rotEdit->setDefaultWidget(FOwnRotation);
  FRotationMnu->addAction(rotEdit);
  Action("A_Rotation")->setMenu(FRotationMnu);
  tb->addAction(Action("A_Rotation"));
  tb->addSeparator();
  FViewPrevMnu = new QMenu(tb);
  QObject::connect(FViewPrevMnu, &QMenu::aboutToShow, this, [this] { ViewPrevMnuPopup(); });
  Action("A_ViewPrev")->setMenu(FViewPrevMnu);
  tb->addAction(Action("A_ViewPrev"));
  FViewNextMnu = new QMenu(tb);
  QObject::connect(FViewNextMnu, &QMenu::aboutToShow, this, [this] { ViewNextMnuPopup(); });
  Action("A_ViewNext")->setMenu(FViewNextMnu);
  tb->addAction(Action("A_ViewNext"));
  FLocationMnu = new QMenu(QString::fromUtf8("Moje poloha"), tb);
  FLocationMnu->addAction(Action("A_LocationDraw"));
  FLocationMnu->addAction(Action("A_LocationAutoFollow"));
  QObject::connect(FLocationMnu, &QMenu::aboutToShow, this, [this] { UpdateControls(); });
  Action("A_ViewLocation")->setMenu(FLocationMnu);
  tb->addAction(Action("A_ViewLocation"));
  tb->addAction(Action("A_ViewActive"));
  tb->addAction(Action("A_ViewRepaint"));
  tb->addSeparator();
  for (const char* n : {"A_Move", "A_MoveL", "A_MoveU", "A_MoveD", "A_MoveR"}) tb->addAction(Action(n));
  // The diagonal moves have no button: a hidden button comes back whenever the toolbar lays itself
  // out again. They belong to the toolbar's window, so that their shortcuts work all the same.
  for (const char* n : {"A_MoveLD", "A_MoveRD", "A_MoveLU", "A_MoveRU"})
    if (QWidget* owner = tb->parentWidget()) owner->addAction(Action(n));
  tb->addAction(Action("A_SkewMode"));
  tb->addSeparator();
  tb->addAction(Action("actStreetView"));
  tb->addAction(Action("actPanorama"));

  SetAutoShow(false);
  SetAutoHide(false);
  auto gui = ViewGUIMgr();
  SetScale(gui && gui->EditedDefinition() != 0 ? 50 : 2000);
  SetRotation(0);
}

void TTBView::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Ovládání pohledu"));
  SetCurrentDock(0);
  SetDockPlace(0, 1);
  ToolBar()->show();
  SetImageIndex(4);
  SetDependentModes(ModeBit(omZoom) | ModeBit(omMoveView));
  SetDefaultVisible(true);
  PutCfgFrame("Modes\\ViewControl");
  if (auto gui = ViewGUIMgr())
    if (QMenu* modes = gui->MainMenu("OperatingModesMnu")) {
      modes->addAction(Action("A_Zoom"));
      modes->addAction(Action("A_Move"));
    }
  auto m = ViewMgrs();
  Action("A_ViewLocation")->setVisible(m && m->Location() && m->Location()->SensorExists());
}

void TTBView::SetScale(double X) {
  FScale = X;
  const std::string text = ScaleToText(X);
  Action("A_Scale")->setText(QString::fromStdString(text));
  Action("A_Scale")->setToolTip(QString::fromUtf8("Zobrazit mapu v měřítku ") + QString::fromStdString(text));
}

void TTBView::SetRotation(float X) {
  FRotation = X;
  const std::string text = AngleToStr(AngleFormat(), 1, true, X);
  Action("A_Rotation")->setText(QString::fromStdString(text));
  Action("A_Rotation")->setToolTip(QString::fromUtf8("Natočit mapu o ") + QString::fromStdString(text));
}

void TTBView::ApplyAngleFormat(TMapAngleFormat, TMapAngleFormat NewFormat) {
  if (FActions.empty()) return;
  SetRotation(FRotation);
  const auto items = FRotationMnu->actions();
  for (int i = 0; i < 8 && i < items.size(); ++i) {
    const std::string t = AngleToStr(NewFormat, 1, true, i * M_PI / 4);
    items[i]->setText(QString::fromStdString(t));
    items[i]->setToolTip(QString::fromUtf8("Natočit mapu o ") + QString::fromStdString(t));
  }
  FOwnRotation->setText(QString::fromStdString(AngleToStr(NewFormat, AngleDecimals(NewFormat), false, FRotation)));
}

IMapWindow* TTBView::ActiveWindow() const {
  IMapWindows* list = ViewMapWindows();
  return list ? list->Active() : nullptr;
}

bool TTBView::Ok() const { return ActiveWindow() && !TestGlobalFlag(gfProcessRunning); }

bool TTBView::FreeOfSkew() const {
  auto omd = ViewOMD();
  return !omd || omd->ModesDeactivate(ModeBit(omSkewView));
}

void TTBView::SetView(IMapWindow* W, const TMapCoordF& Center, double Scale, float Rotation) {
  W->GetProjection()->SetProjection(ViewMonitorResolution(), Center, Scale, Rotation);
  W->RedrawMap();
}

void TTBView::ModeExecute(TOperatingModeType Mode, TOperatingModeTypes Others) {
  auto omd = ViewOMD();
  if (!omd || !omd->ModesDeactivate(Others)) return;
  if (omd->ActiveMode() == Mode)
    omd->ModeDeactivate(Mode);
  else
    omd->ModeActivate(Mode);
}

void TTBView::ZoomBy(bool In) {
  IMapWindow* w = ActiveWindow();
  if (!w || ViewProcessRunning() || !FreeOfSkew()) return;
  TViewGuard guard;
  auto m = ViewMgrs();
  const double k = m && m->ViewControl() ? m->ViewControl()->ZoomKoef() : 2;
  auto pr = w->GetProjection();
  const double scale = ScaleRangeLimit(ZoomRange(), In ? pr->Scale() / k : pr->Scale() * k);
  SetView(w, pr->Center(), scale, pr->Rotation());
  w->Memory((In ? "zvětšit " : "zmenšit ") + FloatToStr(k) + " x", In ? 5 : 6, wzClear);
}

void TTBView::MoveExecute(int Tag) {
  IMapWindow* w = ActiveWindow();
  if (!w || ViewProcessRunning() || !FreeOfSkew()) return;
  const TMoveDir* dir = nullptr;
  for (const auto& d : MoveTable)
    if (d.Tag == Tag) dir = &d;
  if (!dir) return;
  TViewGuard guard;
  auto pr = w->GetProjection();
  // Half the view along the window's own axes, whatever its rotation: "left" and "down" of the
  // window as map vectors.
  const TMapCoordF o = pr->TransformWF2R(QPointF(0, 0));
  TMapCoordF left = pr->TransformWF2R(QPointF(-1, 0)) - o, down = pr->TransformWF2R(QPointF(0, 1)) - o;
  const double ll = std::hypot(left.Y, left.X), dl = std::hypot(down.Y, down.X);
  const double hw = pr->ViewWidth() / 2, hh = pr->ViewHeight() / 2;
  const TMapCoordF c = pr->Center();
  const TMapCoordF n{c.Y + dir->Y * hw * left.Y / ll + dir->X * hh * down.Y / dl,
                     c.X + dir->Y * hw * left.X / ll + dir->X * hh * down.X / dl};
  SetView(w, n, pr->Scale(), pr->Rotation());
  w->Memory(std::string("posunout ") + dir->Word, dir->Image, wzIgnore);
}

void TTBView::ScaleExecute() {
  IMapWindow* w = ActiveWindow();
  if (!w || ViewProcessRunning() || !FreeOfSkew()) return;
  TViewGuard guard;
  auto pr = w->GetProjection();
  SetView(w, pr->Center(), FScale, pr->Rotation());
  w->Memory("měřítko  " + ScaleToText(FScale), 0, wzClear);
}

void TTBView::RotationExecute() {
  IMapWindow* w = ActiveWindow();
  if (!w || ViewProcessRunning() || !FreeOfSkew()) return;
  TViewGuard guard;
  auto pr = w->GetProjection();
  SetView(w, pr->Center(), pr->Scale(), FRotation);
  w->Memory("natočit na " + AngleToStr(afDeg, 1, true, FRotation), 27, wzIgnore);
}

void TTBView::ScaleClick(double Scale) {
  SetScale(Scale);
  ScaleExecute();
}

void TTBView::RotationClick(int Index) {
  SetRotation(static_cast<float>(Index * M_PI / 4));
  RotationExecute();
}

void TTBView::ScaleAccept(const std::string& Text) {
  double v = 0;
  if (!TextToScale(Text, v)) {
    if (auto m = ViewMgrs())
      if (m->Sound()) m->Sound()->Beep(btError);
    return;
  }
  v = ScaleRangeLimit(ZoomRange(), v);
  FOwnScale->setText(QString::fromStdString(FloatToStr(v)));
  SetScale(v);
  ScaleExecute();
}

void TTBView::RotationAccept(const std::string& Text) {
  double v = 0;
  if (!TryStrToFloat(Trim(Text), v)) {
    if (auto m = ViewMgrs())
      if (m->Sound()) m->Sound()->Tone(500, 75);
    return;
  }
  FOwnRotation->setText(QString::fromStdString(FloatToStr(v)));
  switch (AngleFormat()) {
    case afDeg: v = v * M_PI / 180; break;
    case afGrad: v = v * M_PI / 200; break;
    default: break;
  }
  SetRotation(static_cast<float>(NormalizeAngle(v)));
  RotationExecute();
}

void TTBView::HistoryPopup(QMenu* Menu, bool Back) {
  Menu->clear();
  IMapWindow* w = ActiveWindow();
  if (!w) return;
  const int count = Back ? w->PrevCount() : w->NextCount();
  for (int k = 1; k <= count; ++k) {
    const int n = Back ? -k : k;
    QAction* item = Menu->addAction(QString::fromStdString(std::to_string(k) + (Back ? ". Zpět " : ". Znovu ") +
                                                           w->ViewCaption(n)));
    item->setToolTip(QString::fromStdString("%VIEWTO:" + std::to_string(n)));
    item->setData(n);
    QObject::connect(item, &QAction::triggered, this, [this, n] {
      IMapWindow* win = ActiveWindow();
      if (!win || ViewProcessRunning() || !FreeOfSkew()) return;
      TViewGuard guard;
      win->ViewTo(n);
    });
  }
}

void TTBView::ViewPrevMnuPopup() { HistoryPopup(FViewPrevMnu, true); }
void TTBView::ViewNextMnuPopup() { HistoryPopup(FViewNextMnu, false); }

void TTBView::ViewLocationExecute() {
  IMapWindow* w = ActiveWindow();
  auto m = ViewMgrs();
  auto loc = m ? m->Location() : nullptr;
  if (!w || !loc || !loc->SensorExists()) return;
  const int id = w->FetchWinID();
  const bool drew = loc->GetWindowDraw(id);
  loc->SetWindowDraw(id, true);
  if (!loc->SensorActive()) {
    MessageError("Senzor není aktivní");
  } else {
    TMapCoordF p = loc->Position();
    const auto start = std::chrono::steady_clock::now();
    while (p.IsNull() && std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
      QThread::msleep(200);
      p = loc->Position();
    }
    if (p.IsNull()) {
      MessageWarning("Poloha neurčena");
    } else {
      TViewGuard guard;
      auto pr = w->GetProjection();
      SetView(w, p, ScaleRangeLimit(TMapScaleRange{100, 2000}, pr->Scale()), pr->Rotation());
      w->Memory("moje poloha " + CoordToText(p, TCoordFormat{}, "[%s, %s]"), 547, wzClear);
    }
  }
  loc->SetWindowDraw(id, drew);
}

void TTBView::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  IMapWindow* w = ActiveWindow();
  const bool ok = Ok();
  auto m = ViewMgrs();
  auto omd = ViewOMD();
  const TOperatingModeType active = omd ? omd->ActiveMode() : omNone;
  const TOperatingModeTypes running = omd ? omd->RunningModes() : 0;
  const TMapScaleRange range = ZoomRange();
  const double scale = w ? w->GetProjection()->Scale() : 0;
  for (const char* n : {"A_Scale", "A_Rotation", "A_MoveL", "A_MoveR", "A_MoveU", "A_MoveD", "A_MoveLD",
                        "A_MoveRD", "A_MoveLU", "A_MoveRU", "A_ViewRepaint", "A_Zoom", "A_ScaleMode",
                        "A_RotationMode", "A_Move", "A_ViewLocation", "A_LocationDraw",
                        "A_LocationAutoFollow", "A_SkewMode", "actPanorama"})
    Action(n)->setEnabled(ok);
  Action("A_Zoom")->setCheckable(true);
  Action("A_Zoom")->setChecked(running & ModeBit(omZoom));
  Action("A_ZoomIn")->setEnabled(ok && scale > range.Min);
  Action("A_ZoomOut")->setEnabled(ok && (scale < range.Max || range.Max == 0));
  Action("A_ZoomManualDestination")->setEnabled(ok);
  Action("A_ZoomManualDestination")->setChecked(m && m->ViewControl() && m->ViewControl()->ZoomDestination());
  Action("A_ScaleMode")->setChecked(active == omScaleView);
  std::string hint = "Ruční režim změny měřítka";
  if (w) hint += "\naktivní mapový výřez: " + ScaleToText(scale);
  Action("A_ScaleMode")->setToolTip(QString::fromStdString(hint));
  Action("A_RotationMode")->setChecked(active == omRotateView);
  hint = "Ruční režim natočení výřezu";
  if (w) hint += "\naktivní mapový výřez: " + AngleToStr(CommonAngleFormat(), 1, true, w->GetProjection()->Rotation());
  Action("A_RotationMode")->setToolTip(QString::fromStdString(hint));
  Action("A_Move")->setChecked(active == omMoveView);
  Action("A_ViewPrev")->setEnabled(ok && w->PrevCount() > 0);
  Action("A_ViewNext")->setEnabled(ok && w->NextCount() > 0);
  Action("A_ViewActive")->setEnabled(ok && omd && omd->CanViewActive());
  auto gui = ViewGUIMgr();
  const bool defEdit = gui && gui->EditedDefinition() != 0;
  Action("A_SkewMode")->setVisible(!defEdit);
  Action("A_SkewMode")->setChecked(active == omSkewView);
  auto asc = m ? m->ViewAsc() : nullptr;
  Action("actStreetView")->setVisible(asc && asc->ModuleEnabled(27) && !defEdit);
  Action("actStreetView")->setChecked(running & ModeBit(omStreetView));
  // Without a map-service key or the service's address the hint tells why the service cannot
  // start.
  // (Each of them asks the application server: only what the visible command needs is asked.)
  const bool streetView = Action("actStreetView")->isVisible();
  const bool key = streetView && !GetMapApiKey().empty();
  const bool address = key && !GetStreetViewUrlTemplate().empty();
  Action("actStreetView")->setEnabled(ok && key && address);
  const auto refusal = [this](const char* Name, const char* Caption, const std::string& Why) {
    QAction* a = Action(Name);
    if (Why.empty()) {
      a->setToolTip(QString::fromUtf8(Caption));
      return;
    }
    const std::string old = a->toolTip().toStdString();
    const auto slash = old.rfind('\\');
    a->setToolTip(QString::fromStdString("%LOGTEXT: " + Why + "\\" +
                                         (slash == std::string::npos ? old : old.substr(slash + 1))));
  };
  refusal("actStreetView", "Street View",
          !key       ? "Není definován klíč Google API, službu nelze spustit!"
          : !address ? "Není nastavena adresa služby Street View, službu nelze spustit!"
                     : "");
  Action("actPanorama")->setVisible(asc && asc->ModuleEnabled(36) && !defEdit);
  const bool script = Action("actPanorama")->isVisible() && !GetPanoramaScriptUrl().empty();
  Action("actPanorama")->setEnabled(ok && script);
  refusal("actPanorama", "Panorama", script ? "" : "Není nastavena adresa skriptu služby panoramat, službu nelze spustit!");
  Action("actPanorama")->setChecked(running & ModeBit(omPanorama));
  if (auto loc = m ? m->Location() : nullptr) {
    const bool drawn = w && loc->GetWindowDraw(w->FetchWinID());
    Action("A_LocationDraw")->setText(QString::fromUtf8(drawn ? "Skrýt polohu" : "Zobrazit polohu"));
    Action("A_LocationAutoFollow")->setChecked(loc->AutoFollow());
  }
}

void TTBView::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  auto gui = ViewGUIMgr();
  const double def = gui && gui->EditedDefinition() != 0 ? 50 : 2000;
  SetScale(StrToFloatDot(Cfg->ReadString(Section, "LastScaleAction", ""), def));
  SetRotation(static_cast<float>(StrToFloatDot(Cfg->ReadString(Section, "LastRotationAction", ""), 0)));
}

void TTBView::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  Cfg->WriteString(Section, "LastScaleAction", FloatToStrDot(FScale, 6));
  Cfg->WriteString(Section, "LastRotationAction", FloatToStrDot(FRotation, 6));
}

}  // namespace korvi
