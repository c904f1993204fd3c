// The editor's map window, its GUI manager and the swap of the registry's managers.

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

#include "base/R_Geom.h"
#include "base/T_XorCanvas.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "mapview/T_MapCanvasGdi.h"
#include "modes/M_OMD.h"
#include "modes/M_Snap.h"
#include "objects/defeditor/ObjDefDlg.h"
#include "shell/gui/MapMain.h"
#include "ui/R_Msg.h"

namespace korvi {

// --- the registry's slots ---------------------------------------------------------------------------

Ref<IInterface> RegistryManager(const Ref<IMapInterface>& Registry, TMapSlot Slot) {
  if (!Registry) return nullptr;
  if (auto* own = dynamic_cast<IMapManagerSlots*>(Registry.get())) return own->ManagerSlot(Slot);
  if (auto* shell = dynamic_cast<TMapInterface*>(Registry.get())) return shell->Get(Slot);
  if (auto* reg = dynamic_cast<TMapViewMgrsSlots*>(Registry.get())) {
    switch (Slot) {
      case msGUI: return reg->FGUIView;
      case msOMD: return reg->FOMD;
      case msSnap: return reg->FSnap;
      default: return nullptr;
    }
  }
  return nullptr;
}

void SetRegistryManager(const Ref<IMapInterface>& Registry, TMapSlot Slot, const Ref<IInterface>& Value) {
  if (!Registry) return;
  if (auto* own = dynamic_cast<IMapManagerSlots*>(Registry.get())) {
    own->SetManagerSlot(Slot, Value);
    return;
  }
  if (auto* shell = dynamic_cast<TMapInterface*>(Registry.get())) {
    shell->Set(Slot, Value);
    return;
  }
  if (auto* reg = dynamic_cast<TMapViewMgrsSlots*>(Registry.get())) {
    switch (Slot) {
      case msGUI:
        reg->FGUIView = QueryInterface<IViewGUI>(Value);
        reg->SetGUI(QueryInterface<IMapGUI>(Value));
        break;
      case msOMD: reg->FOMD = QueryInterface<IMapOMD>(Value); break;
      case msSnap: reg->FSnap = QueryInterface<ISnapMgr>(Value); break;
      default: break;
    }
  }
}

namespace {
constexpr TMapSlot SwappedSlots[3] = {msGUI, msOMD, msSnap};
}

TMapManagersSwap::TMapManagersSwap() : FRegistry(MapInterface()) {
  for (int i = 0; i < 3; ++i) FOld[i] = RegistryManager(FRegistry, SwappedSlots[i]);
}

TMapManagersSwap::~TMapManagersSwap() {
  if (!FInstalled) return;
  for (int i = 0; i < 3; ++i) SetRegistryManager(FRegistry, SwappedSlots[i], FOld[i]);
}

void TMapManagersSwap::Install(const Ref<IInterface>& GUI, const Ref<IInterface>& OMD, const Ref<IInterface>& Snap) {
  FInstalled = true;
  SetRegistryManager(FRegistry, msGUI, GUI);
  SetRegistryManager(FRegistry, msOMD, OMD);
  SetRegistryManager(FRegistry, msSnap, Snap);
}

std::string GUIKindSection(int Kind) {
  switch (Kind) {
    case 1: return "PointDef";
    case 2: return "LineDef";
    case 3: return "HatchDef";
    default: return "Map";
  }
}

// --- the map window ---------------------------------------------------------------------------------

namespace {

void NotImplemented(const char* What) { MessageError(std::string("Not implemented ") + What + "!"); }

TShiftState ShiftOf(Qt::KeyboardModifiers Mods, Qt::MouseButtons Buttons) {
  TShiftState s = 0;
  if (Mods & Qt::ShiftModifier) s |= ssShift;
  if (Mods & Qt::AltModifier) s |= ssAlt;
  if (Mods & Qt::ControlModifier) s |= ssCtrl;
  if (Buttons & Qt::LeftButton) s |= ssLeft;
  if (Buttons & Qt::RightButton) s |= ssRight;
  if (Buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

TMouseButton ButtonOf(Qt::MouseButton B) {
  return B == Qt::RightButton ? mbRight : B == Qt::MiddleButton ? mbMiddle : mbLeft;
}

}  // namespace

TMyMapWindow::TMyMapWindow(TObjDefDlg* Editor, QWidget* Parent)
    : QWidget(Parent), FEditor(Editor), FPr(MakeRef<TMapProjection>(1, 1)) {
  setObjectName("PaintPnl");
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  FPr->SetClientWidth(std::max(1, width()));
  FPr->SetClientHeight(std::max(1, height()));
}

TMyMapWindow::~TMyMapWindow() = default;

Ref<IXORCanvas> TMyMapWindow::GetXorCanvas() {
  if (!FPr->Assigned()) return nullptr;
  if (FOverlay.size() != size()) {
    FOverlay = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    FOverlay.fill(0);
  }
  return MakeRef<TXorCanvas>(FOverlay, Ref<IMapPixelProjection>(FPr.get()));
}

bool TMyMapWindow::GetEnabled() {
  NotImplemented("TMyMapWindow.GetEnabled");
  return false;
}
void TMyMapWindow::SetEnabled(bool) { NotImplemented("TMyMapWindow.SetEnabled"); }
void TMyMapWindow::LoadConfiguration(const Ref<IMapCfgStorage>&, bool, const TMapRectF*) {
  NotImplemented("TMyMapWindow.LoadConfiguration");
}
void TMyMapWindow::SaveConfiguration(const Ref<IMapCfgStorage>&) { NotImplemented("TMyMapWindow.SaveConfiguration"); }
void TMyMapWindow::SetFocus() { NotImplemented("TMyMapWindow.SetFocus"); }
void TMyMapWindow::Close() { NotImplemented("TMyMapWindow.Close"); }
void TMyMapWindow::StartFlashing(const Ref<IViewObject>&, int, int) { NotImplemented("TMyMapWindow.StartFlashing"); }
void TMyMapWindow::StopFlashing() { NotImplemented("TMyMapWindow.StopFlashing"); }
void TMyMapWindow::CopyCacheToBmp(QImage&) { NotImplemented("TMyMapWindow.CopyCacheToBmp"); }
QImage TMyMapWindow::CreateCachedBitmap() {
  NotImplemented("TMyMapWindow.CreateCachedBitmap");
  return {};
}

void TMyMapWindow::Draw(const Ref<IMapProjection>& Projection) {
  FBmp = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_ARGB32_Premultiplied);
  auto mc = MakeRef<TMapCanvasGdi>(FBmp);
  mc->Projection()->SetProjection(Projection);
  Ref<IViewPaintMgr> paint = ViewPaintMgr();
  mc->SetQuality(paint ? paint->RenderQuality() : rqStandard);
  mc->SetBkColor(paint ? paint->BackgroundColor() : 0xFFFFFFFFu);
  mc->Clear();
  FEditor->DrawDefinition(mc);
  FOverlay = QImage();
}

void TMyMapWindow::RedrawMap() {
  if (!FPr->Assigned() || FEditor->Closing()) return;
  Draw(FPr);
  Refresh();
  if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->RefreshControls();
}

void TMyMapWindow::StretchRefresh(double Zoom, double Rotation, const TMapCoordF& Move) {
  if (!FPr->Assigned() || Zoom <= 0) return;
  auto pr = MakeRef<TMapProjection>(1, 1);
  pr->SetClientWidth(FPr->ClientWidth());
  pr->SetClientHeight(FPr->ClientHeight());
  pr->SetProjection(FPr->ClientDpi(), TMapCoordF{FPr->Center().Y + Move.Y, FPr->Center().X + Move.X},
                    FPr->Scale() / Zoom, static_cast<float>(FPr->Rotation() + Rotation));
  Draw(pr);
  Refresh();
}

void TMyMapWindow::StretchTo(const TMapCoordF& Center, double Scale) {
  if (!FPr->Assigned() || Scale <= 0) return;
  auto pr = MakeRef<TMapProjection>(1, 1);
  pr->SetClientWidth(FPr->ClientWidth());
  pr->SetClientHeight(FPr->ClientHeight());
  pr->SetProjection(FPr->ClientDpi(), Center, Scale, FPr->Rotation());
  Draw(pr);
  Refresh();
}

void TMyMapWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (FBmp.isNull()) {
    p.fillRect(rect(), Qt::white);
    return;
  }
  p.drawImage(0, 0, FBmp);
  if (!FOverlay.isNull()) {
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.drawImage(0, 0, FOverlay);
  }
}

void TMyMapWindow::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FEditor->PanelResized();
}

void TMyMapWindow::mousePressEvent(QMouseEvent* Event) {
  FEditor->PaintMouseDown(ButtonOf(Event->button()), ShiftOf(Event->modifiers(), Event->buttons()),
                          Event->position().toPoint(), false);
}

void TMyMapWindow::mouseDoubleClickEvent(QMouseEvent* Event) {
  FEditor->PaintMouseDown(ButtonOf(Event->button()), ShiftOf(Event->modifiers(), Event->buttons()) | ssDouble,
                          Event->position().toPoint(), true);
}

void TMyMapWindow::mouseMoveEvent(QMouseEvent* Event) {
  FEditor->PaintMouseMove(ShiftOf(Event->modifiers(), Event->buttons()), Event->position().toPoint(),
                          Event->buttons());
}

void TMyMapWindow::mouseReleaseEvent(QMouseEvent* Event) {
  FEditor->PaintMouseUp(ButtonOf(Event->button()), ShiftOf(Event->modifiers(), Event->buttons()),
                        Event->position().toPoint());
}

void TMyMapWindow::wheelEvent(QWheelEvent* Event) {
  Event->accept();
  const int delta = Event->angleDelta().y();
  if (delta == 0) return;
  // One notch is 120; a high-resolution wheel gives its notches in parts, each counted once whole.
  const int notches = std::max(1, std::abs(delta) / 120);
  for (int i = 0; i < notches; ++i) FEditor->MouseWheel(delta > 0, Event->position().toPoint());
}

bool TMyMapWindow::event(QEvent* Event) {
  if (Event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(Event);
    if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
      const bool back = k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
      if (QAction* a = FEditor->Action(back ? "A_SelectPrev" : "A_SelectNext"))
        if (a->isEnabled()) a->trigger();
      return true;
    }
  }
  return QWidget::event(Event);
}

void TMyMapWindow::Memory(const std::string& Caption, int IconIndex, TWindowZoom Zoom) {
  if (Zoom == wzClear)
    for (auto& m : FMemory) m.Zoom = false;
  if (!FMemory.empty()) ++FIndex;
  else FIndex = 0;
  FMemory.resize(static_cast<std::size_t>(FIndex + 1));
  TDefViewMemoryItem& e = FMemory[static_cast<std::size_t>(FIndex)];
  e.Caption = Caption;
  e.Center = FPr->Center();
  e.Scale = FPr->Scale();
  e.Rotation = FPr->Rotation();
  e.IconIndex = IconIndex;
  e.Zoom = Zoom == wzMark;
}

std::string TMyMapWindow::ViewCaption(int Index) {
  // A step back names the view it leaves (the current one); a step forward the one it reaches.
  const int i = FIndex + Index + (Index < 0 ? 1 : 0);
  if (i < 0 || i >= static_cast<int>(FMemory.size())) return {};
  return FMemory[static_cast<std::size_t>(i)].Caption;
}

int TMyMapWindow::ViewIconIndex(int Index) {
  const int i = FIndex + Index + (Index < 0 ? 1 : 0);
  if (i < 0 || i >= static_cast<int>(FMemory.size())) return 0;
  return FMemory[static_cast<std::size_t>(i)].IconIndex;
}

int TMyMapWindow::LastZoomIndex() {
  for (int i = FIndex; i >= 1; --i)
    if (FMemory[static_cast<std::size_t>(i)].Zoom) return i - 1 - FIndex;
  return 0;
}

void TMyMapWindow::ViewTo(int Index) {
  const int i = FIndex + Index;
  if (i < 0 || i >= static_cast<int>(FMemory.size())) return;
  FIndex = i;
  const TDefViewMemoryItem& e = FMemory[static_cast<std::size_t>(i)];
  FPr->SetProjection(FPr->ClientDpi(), e.Center, e.Scale, e.Rotation);
  RedrawMap();
}

TSnapInfo TMyMapWindow::QuickInfo(const TMapCoordF& Coord, const std::vector<TLayerType>&) {
  TSnapInfo info;
  info.Layer = ltNone;
  const std::vector<int> hits = FEditor->FindObjectsAt(FPr, Coord, Coord);
  if (hits.empty()) return info;
  info.Layer = ltGrf;
  info.Idt.Number = hits.front();
  return info;
}

// --- the GUI manager ---------------------------------------------------------------------------------

TMyMapGUI::TMyMapGUI(TMapMainForm* Main, TObjDefDlg* Editor) : TMapGUI(Main), FEditor(Editor) {}

TMyMapGUI::~TMyMapGUI() = default;

int TMyMapGUI::EditedDefinition() { return FEditor->DefKind() - 133; }

void TMyMapGUI::StatusMessage(const std::string& Text) { FEditor->ShowMessage(Text); }

void TMyMapGUI::RefreshControls() { FRefreshControls = true; }

void TMyMapGUI::UpdateControls() {
  if (!FRefreshControls) return;
  FRefreshControls = false;
  TMapGUI::RefreshControls();
  FEditor->UpdateActionStates();
}

IMapWindow* TMyMapGUI::Window(int WinID) { return WinID == 0 ? FEditor->MapWindow() : nullptr; }

IMapWindow* TMyMapGUI::Active() { return FEditor->MapWindow(); }

IMapWindow* TMyMapGUI::NewWindow(bool) {
  NotImplemented("TMyMapWindows.CreateNew");
  return nullptr;
}

void TMyMapGUI::RedrawModes() {
  if (TMyMapWindow* w = FEditor->MapWindow()) w->RedrawModes();
}

std::string TMyMapGUI::SectionName() { return GUIKindSection(EditedDefinition()); }

void TMyMapGUI::LoadEditorConfiguration(const Ref<IMapCfgStorage>& Cfg) {
  if (!Cfg) return;
  const std::string s = SectionName();
  for (const std::string& n : RegisteredToolBars())
    if (TMapGUIToolBar* t = FindToolBar(n.c_str())) t->LoadConfiguration(Cfg, "ToolBars\\" + s + "\\" + ToolBarName(t));
}

void TMyMapGUI::SaveEditorConfiguration(const Ref<IMapCfgStorage>& Cfg) {
  if (!Cfg) return;
  const std::string s = SectionName();
  for (const std::string& n : RegisteredToolBars())
    if (TMapGUIToolBar* t = FindToolBar(n.c_str())) t->SaveConfiguration(Cfg, "ToolBars\\" + s + "\\" + ToolBarName(t));
}

void TMyMapGUI::AddEditorMenu() {
  TTbMainMenu* menu = MainMenuBar();
  if (!menu) return;
  auto top = [&](const char* Tag, const char* Caption, double Pos) {
    Ref<TMapMenuItem> item = menu->GetItem(Tag);
    return item ? item : menu->Add(Tag, Caption, Pos);
  };
  auto add = [&](const Ref<TMapMenuItem>& Parent, const char* Tag, double Pos, const char* ActionName) {
    if (QAction* a = FEditor->Action(ActionName)) Parent->Add(mikItem, Tag, Pos)->SetAction(a);
  };
  auto sub = [&](const Ref<TMapMenuItem>& Parent, const char* Tag, const char* Caption, double Pos) {
    Ref<TMapMenuItem> item = Parent->GetItem(Tag);
    if (!item) {
      item = Parent->Add(mikItem, Tag, Pos);
      item->SetCaption(Caption);
    }
    return item;
  };
  Ref<TMapMenuItem> settings = top("SettingsMnu", "Nastavení", 50);
  Ref<TMapMenuItem> objects = top("ObjectActionsMnu", "Objekt", 30);
  Ref<TMapMenuItem> tools = top("ToolsMnu", "Nástroje", 40);
  Ref<TMapMenuItem> select = top("SelectMnu", "Výběr", 20);

  Ref<TMapMenuItem> visibility = sub(settings, "Visibility", "Zobrazit", 1);
  add(visibility, "GridShow", 1, "A_GridShow");
  add(visibility, "ScaleShow", 2, "A_ScaleShow");
  add(visibility, "LabelShow", 3, "A_LabelShow");
  Ref<TMapMenuItem> bring = sub(objects, "Bring", "Zařadit", 100);
  add(bring, "BringFront", 1, "A_BringFront");
  add(bring, "BringUp", 2, "A_BringUp");
  add(bring, "BringDown", 3, "A_BringDown");
  add(bring, "BringBottom", 4, "A_BringBottom");
  objects->Add(mikSeparator, "", 101);
  add(objects, "Dimensions", 102, "A_Dimensions");
  add(tools, "GrfEditAttr", 100, "actEditGrfAttr");
  add(tools, "Resize", 101, "A_Resize");
  Ref<TMapMenuItem> rotate = sub(tools, "Rotate", "Natočit", 102);
  if (FEditor->DefKind() != 135) add(rotate, "Rotate90", 1, "A_Rotate90");
  add(rotate, "Rotate180", 2, "A_Rotate180");
  if (FEditor->DefKind() != 135) add(rotate, "Rotate270", 3, "A_Rotate270");
  Ref<TMapMenuItem> flip = sub(tools, "Flip", "Zrcadlit", 103);
  add(flip, "FlipHorizontal", 1, "A_FlipHorizontal");
  add(flip, "FlipVertical", 2, "A_FlipVertical");
  if (FEditor->DefKind() == 134) add(objects, "Parameters", 103, "A_Parameters");
  Ref<TMapMenuItem> grid = sub(settings, "Grid", "Mřížka", 2);
  add(grid, "GridUse", 1, "A_GridUse");
  add(grid, "GridSize", 2, "A_GridSize");
  select->Add(mikSeparator, "", 100);
  add(select, "SelectNext", 101, "A_SelectNext");
  add(select, "SelectPrev", 102, "A_SelectPrev");
  menu->Build();
}

}  // namespace korvi
