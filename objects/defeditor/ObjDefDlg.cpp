#include "objects/defeditor/ObjDefDlg.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "base/R_Geom.h"
#include "dbaccess/T_JIV.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasGdi.h"
#include "modes/M_OMD.h"
#include "modes/M_Snap.h"
#include "modes/O_Intersection.h"
#include "modes/O_Measure.h"
#include "mapview/Tb_View.h"
#include "modes/O_View.h"
#include "modes/Tb_Measure.h"
#include "modes/Tb_Snap.h"
#include "modes/edit/Tb_ActiveKind.h"
#include "modes/edit/Tb_ObjectTools.h"
#include "modes/edit/Tb_GrfAttributes.h"
#include "modes/edit/Tb_GrfCreate.h"
#include "modes/Tw_PrecisionInput.h"
#include "objects/defeditor/R_DefEditorTools.h"
#include "layers/grf/actions/A_GrfSelect.h"
#include "base/R_GlobalFlags.h"
#include "shell/gui/MapMenu.h"
#include "shell/gui/A_MapKernel.h"
#include "shell/gui/MapOMD.h"
#include "modes/edit/I_OMEdit.h"
#include "modes/edit/O_EditArc.h"
#include "modes/edit/O_EditArea.h"
#include "modes/edit/O_EditLine.h"
#include "modes/edit/O_EditPicture.h"
#include "modes/edit/O_EditText.h"
#include "objects/R_ObjFactory.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/dialogs/Dlg_DefAttr.h"
#include "objects/dialogs/Dlg_DefParams.h"
#include "objects/dialogs/Dlg_Defs.h"
#include "objects/dialogs/R_DefsCommon.h"
#include "objects/dialogs/Tb_LineDef.h"
#include "objects/dialogs/Tw_DefList.h"
#include "shell/gui/MapMain.h"
#include "ui/R_Msg.h"
#include "ui/R_MapMsg.h"

namespace korvi {

namespace {

TObjDefDlg* GOpenEditor = nullptr;

QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<int>(Text.size())); }

TMapRectF Rounded(const Ref<IGrfObject>& Obj) { return RoundMapRect(Obj->Rect(0)); }

TGrfDefinition DefMarkOf(std::uint8_t Kind) {
  return Kind == 134 ? gdPointDef : Kind == 135 ? gdLineDef : gdHatchDef;
}

// The held lock of a definition, released on every way out.
class TDefLock {
public:
  TDefLock(Ref<ILockMgr> Locks, std::string Db, std::string Table, const TGrfIdt& Idt)
      : FLocks(std::move(Locks)), FDb(std::move(Db)), FTable(std::move(Table)), FIdt(Idt) {}
  ~TDefLock() {
    if (FLocks) FLocks->Release(FDb, FTable, FIdt);
  }
  TDefLock(const TDefLock&) = delete;
  TDefLock& operator=(const TDefLock&) = delete;

private:
  Ref<ILockMgr> FLocks;
  std::string FDb, FTable;
  TGrfIdt FIdt;
};

}  // namespace

TObjDefDlg* ObjDefDlg() { return GOpenEditor; }

std::function<void(TObjDefDlg& Dlg)>& TObjDefDlg::RunHook() {
  static std::function<void(TObjDefDlg&)> hook;
  return hook;
}

// --- Execute -------------------------------------------------------------------------------------------

bool TObjDefDlg::Execute(const std::string& DatabaseName, const std::string& TableName, const std::string& Password,
                         std::uint8_t Kind, std::int32_t Number, const std::string& Name) {
  if (!KindSupported(Kind)) {
    MessageError("Editor definic nelze použít pro tento druh objektu");
    return false;
  }
  TJivError error;
  Ref<IGrfFile> file = TGrfFile::Open(DatabaseName, TableName, Password, false, error);
  if (!file) {
    MessageError("Soubor " + JivTableText(DatabaseName, TableName) + " nelze otevřít - " + error.ToString());
    return false;
  }
  const TGrfIdt idt = TGrfIdt::Make(Kind, 0, 0, Number);
  Ref<IObjDef> def = QueryInterface<IObjDef>(file->ObjectRead(idt));
  if (!def) {
    def = QueryInterface<IObjDef>(CreateMapObjectByKind(Kind));
    if (!def) return false;
    def->SetLayerType(ltGrf);
    def->SetTable(TJivFullName::Make(DatabaseName, TableName, Password));
    def->SetIdt(idt);
  }
  Ref<ILockMgr> locks = GrfLockMgr();
  if (locks && !locks->Acquire(DatabaseName, TableName, idt, "editace", false)) {
    MessageWarning(locks->LastMsg());
    return false;
  }
  TDefLock lock(locks, DatabaseName, TableName, idt);
  if (!Name.empty()) def->PutName(Name);
  bool ok = false;
  {
    std::unique_ptr<TObjDefDlg> dlg(new TObjDefDlg(Kind, MainForm()));
    dlg->SetFile(DatabaseName, TableName, Password);
    dlg->SetObj(def);
    // A copy runs: the hook may be replaced while it runs.
    if (std::function<void(TObjDefDlg&)> hook = RunHook()) {
      hook(*dlg);
      ok = dlg->result() == mrOk;
    } else {
      ok = dlg->ShowModalEx();
    }
    def = dlg->Obj();
  }
  if (!ok) return false;
  bool written = false;
  try {
    written = file->ObjectWrite(def, true);
  } catch (const std::exception& e) {
    written = false;
  }
  if (!written) {
    MessageError("Chyba při zápisu záznamu definice");
    return false;
  }
  // This client drops its copy and the other clients are told to drop theirs.
  if (Ref<IGrfObjectCache> cache = DefsCache()) cache->UpdateDefinition(DatabaseName, TableName, Kind, 0, Number);
  return true;
}

// --- the dialog and the swap of the managers -----------------------------------------------------------

TObjDefDlg::TObjDefDlg(std::uint8_t Kind, QWidget* Owner) : TxForm(Owner), FDefKind(Kind) {
  setObjectName("ObjDefDlg");
  FormStorage().SetSection(FormSection());
  resize(900, 650);
  Now = [] { return korvi::Now(); };
  // Drawable from the start with the default palette; the file's own is taken when it shows.
  FDrawCfg = EmptyGrfDrawCfg();
  {
    Ref<TObjPalette> palette = MakeRef<TObjPalette>();
    palette->LoadDefault();
    FDrawCfg.Palette = palette;
  }
  GOpenEditor = this;
  SetOpenDefEditor(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The four docks come from a main window inside the dialog; the map window is its centre.
  FInner = new TMapMainForm(this);
  FInner->setWindowFlags(Qt::Widget);
  if (QWidget* mdi = FInner->takeCentralWidget()) {
    mdi->setParent(FInner);
    mdi->hide();
  }
  FWindow = new TMyMapWindow(this, FInner);
  FInner->setCentralWidget(FWindow);
  layout->addWidget(FInner, 1);

  auto* statusRow = new QHBoxLayout();
  for (int i = 0; i < 3; ++i) {
    FStatus[i] = new QLabel(this);
    FStatus[i]->setMinimumWidth(50);
    FStatus[i]->setFrameShape(QFrame::StyledPanel);
    statusRow->addWidget(FStatus[i], i == 0 ? 0 : 1);
  }
  layout->addLayout(statusRow);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  FOkBtn = new QPushButton("OK", this);
  FOkBtn->setObjectName("OkBtn");
  FCancelBtn = new QPushButton(QString::fromUtf8("Zavřít"), this);
  FCancelBtn->setObjectName("CancelBtn");
  buttons->addWidget(FOkBtn);
  buttons->addWidget(FCancelBtn);
  layout->addLayout(buttons);
  connect(FOkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(FCancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });

  FMsgTimer = new QTimer(this);
  FMsgTimer->setInterval(1000);
  connect(FMsgTimer, &QTimer::timeout, this, [this] { MsgTimerTimer(); });
  FWheelTimer = new QTimer(this);
  FWheelTimer->setInterval(30);
  connect(FWheelTimer, &QTimer::timeout, this, [this] { OnWheelTimer(); });

  CreateActions();

  // The swap: toolbars and modes look the managers up while they are made, so the editor's own
  // are in the registry before any of them is created.
  FSwap = std::make_unique<TMapManagersSwap>();
  FOMD = MakeRef<TMapOMD>();
  FGUI = MakeRef<TMyMapGUI>(FInner, this);
  FSnap = MakeRef<TSnapMgr>();
  FSwap->Install(Ref<IInterface>(FGUI), Ref<IInterface>(FOMD), Ref<IInterface>(FSnap));
  FOMD->OnShowDependedTools = [this](TOperatingModeType Mode) { FGUI->ShowDependedTools(Mode); };
  FOMD->OnHideDependedTools = [this](TOperatingModeType Mode) { FGUI->HideDependedTools(Mode); };
  // The modes of the editor, in their order; there is no point, dimension, group,
  // identification or skew mode here. The offset line and the geodetic constructions join where
  // the program has them.
  auto extraMode = [this](TOperatingModeType Mode) {
    auto it = DefEditorTools().Modes.find(Mode);
    if (it != DefEditorTools().Modes.end()) FOMD->RegisterMode(Mode, it->second);
  };
  FOMD->RegisterMode(omZoom, ModeClass<TOMZoom>("TOMZoom"));
  FOMD->RegisterMode(omMoveView, ModeClass<TOMMoveView>("TOMMoveView"));
  FOMD->RegisterMode(omScaleView, ModeClass<TOMScaleView>("TOMScaleView"));
  FOMD->RegisterMode(omRotateView, ModeClass<TOMRotateView>("TOMRotateView"));
  FOMD->RegisterMode(omMeasureDistance, ModeClass<TOmMeasureDistance>("TOmMeasureDistance"));
  FOMD->RegisterMode(omGrfSelect, ModeClass<TOMMyGrfSelect>("TOMMyGrfSelect"));
  FOMD->RegisterMode(omGrfTran, EditorTransformModeClass(omGrfTran));
  FOMD->RegisterMode(omGrfAlign, EditorTransformModeClass(omGrfAlign));
  extraMode(omEquidistantLine);
  FOMD->RegisterMode(omDropper, ModeClass<TOmMyDropper>("TOmMyDropper"));
  FOMD->RegisterMode(omIntersection, ModeClass<TOMIntersection>("TOMIntersection"));
  FOMD->RegisterMode(omInterpolation, ModeClass<TOMInterpolation>("TOMInterpolation"));
  extraMode(omGeodetic);
  FOMD->RegisterMode(omEditLine, ModeClass<TOMEditLine>("TOMEditLine"));
  FOMD->RegisterMode(omEditArea, ModeClass<TOMEditArea>("TOMEditArea"));
  FOMD->RegisterMode(omEditArc, ModeClass<TOMEditArc>("TOMEditArc"));
  FOMD->RegisterMode(omEditEllipse, ModeClass<TOMEditEllipse>("TOMEditEllipse"));
  FOMD->RegisterMode(omEditText, ModeClass<TOMEditText>("TOMEditText"));
  FOMD->RegisterMode(omEditPicture, ModeClass<TOmEditPicture>("TOmEditPicture"));

  // The kernel's commands over the editor's own dispatcher: Enter stores the element drawn, Esc
  // leaves the mode, and undo and redo reach the running mode, as in the main window. Its System,
  // Settings and Windows entries are the main window's and stay there.
  {
    Ref<IMapOMD> modes = FOMD;
    TMyMapGUI* gui = FGUI.get();
    FGUI->RegisterActionModule(TMapKernelActions::StaticClassName, [gui, modes](QObject* o) {
      auto* k = new TMapKernelActions(o, gui);
      auto* adapter = new TKernelModesOMD(modes);
      QObject::connect(k, &QObject::destroyed, [adapter] { delete adapter; });
      k->Modes = adapter;
      k->DefinitionEditor = true;
      return k;
    });
    // "Výběr grafických objektů" in the modes menu, and the selection started again when no
    // mode runs, over the editor's dispatcher; the editor holds no file of the vector layer.
    FGUI->RegisterActionModule(TGrfSelectActions::StaticClassName, [this, gui, modes](QObject* o) {
      auto* m = new TGrfSelectActions(o);
      TGrfSelectHooks& h = m->Hooks;
      h.OMD = [modes] { return modes; };
      h.ActiveFile = [] { return false; };
      h.DefinitionKind = [gui] { return gui->EditedDefinition(); };
      h.ProcessRunning = [] { return false; };
      h.ControlledProcess = [] { return TestGlobalFlag(gfProcessRunning); };
      h.MainMenu = [gui]() -> Ref<TMapMenuItem> {
        TTbMainMenu* menu = gui->MainMenuBar();
        return menu ? menu->Root() : nullptr;
      };
      h.SelectModeAvailable = [] { return true; };
      // Started when the editor is idle again, never inside the dispatcher's own operations.
      h.Defer = [m](std::function<void()> Start) { QTimer::singleShot(0, m, std::move(Start)); };
      // The editor is itself modal: only a window above it waits for the user.
      h.ModalShown = [this] {
        QWidget* modal = QApplication::activeModalWidget();
        return modal && modal != this;
      };
      return m;
    });
  }
  // The framework's toolbars of the editor in the editor's order: its own library's, then those
  // another unit of the program brings (the main tools, the geodetic constructions, the offset
  // line), none where the program has no such toolbar.
  {
    std::map<std::string, TToolBarFactory> own = {
        {TTbMainMenu::StaticClassName, [](QWidget* o) -> TMapGUIToolBar* { return new TTbMainMenu(o); }},
        {TTBView::StaticClassName, [](QWidget* o) -> TMapGUIToolBar* { return new TTBView(o); }},
        {TTbSnap::StaticClassName, [](QWidget* o) -> TMapGUIToolBar* { return new TTbSnap(o); }},
        {TtbMeasureDistance::StaticClassName, [](QWidget* o) -> TMapGUIToolBar* { return new TtbMeasureDistance(o); }},
        {TtbGrfEdit::StaticClassName, [](QWidget* o) -> TMapGUIToolBar* { return new TtbGrfEdit(o); }},
        {TTbGrfAttributes::StaticClassName, [](QWidget* o) -> TMapGUIToolBar* { return new TTbGrfAttributes(o); }},
        {TTbActiveKind::StaticClassName, [](QWidget* o) -> TMapGUIToolBar* { return new TTbActiveKind(o); }},
        {TTbObjectTool::StaticClassName, [](QWidget* o) -> TMapGUIToolBar* { return new TTbObjectTool(o); }},
    };
    AddEditorTransformToolBars(own);
    for (const std::string& name : DefEditorToolBarOrder()) {
      auto it = own.find(name);
      if (it != own.end()) {
        FGUI->RegisterToolBar(name.c_str(), it->second);
        continue;
      }
      auto extra = DefEditorTools().ToolBars.find(name);
      if (extra != DefEditorTools().ToolBars.end() && extra->second) FGUI->RegisterToolBar(name.c_str(), extra->second);
    }
  }
  // The active-kind toolbar reads and writes the editor's kind of new objects.
  TTbActiveKind::DefinitionKind.GetActiveKind = [this] { return static_cast<std::uint8_t>(ActiveKindSetting()); };
  TTbActiveKind::DefinitionKind.SetActiveKind = [this](std::uint8_t Kind) {
    if (Ref<IMapCfgStorage> s = FormStorage().Storage()) s->WriteInteger(FormSection(), "ActiveKind", Kind);
  };
  if (FDefKind == 135)
    FGUI->RegisterToolBar(TtbLineDef::StaticClassName, [](QWidget* Owner) -> TMapGUIToolBar* {
      return new TtbLineDef(Owner);
    });
  if (FDefKind == 136)
    FGUI->RegisterToolBar(TtbHatchDef::StaticClassName, [](QWidget* Owner) -> TMapGUIToolBar* {
      return new TtbHatchDef(Owner);
    });
  FGUI->RegisterToolWindow(TTwDefPreview::StaticClassName, [](QMainWindow* Owner) -> TMapToolWindow* {
    return new TTwDefPreview(Owner);
  });
  FGUI->RegisterToolWindow(TTwDefList::StaticClassName, [](QMainWindow* Owner) -> TMapToolWindow* {
    return new TTwDefList(Owner);
  });
  // Points typed instead of clicked; in the editor they are metres from the definition's origin.
  FGUI->RegisterToolWindow(TTwPrecissionInput::StaticClassName, [](QMainWindow* Owner) -> TMapToolWindow* {
    return new TTwPrecissionInput(Owner);
  });
}

TObjDefDlg::~TObjDefDlg() {
  FClosing = true;
  FWheelTimer->stop();
  FMsgTimer->stop();
  {
    // Whatever runs ends without its questions: the dialog is gone.
    TSilentModeScope silent;
    if (FOMD) {
      while (!FOMD->Chain().empty()) {
        Ref<IOperatingMode> top = FOMD->RunningActiveMode();
        if (Ref<IOMEdit> edit = QueryInterface<IOMEdit>(top)) {
          edit->PutCallBack(nullptr);
          edit->SetAllowAcceptObject(false);
        }
        // The transformation and the alignment would report to a dialog that is going.
        DropTransformCallBack(top);
        if (!FOMD->ModeDeactivate(FOMD->ActiveMode())) break;
      }
    }
    if (FGUI) FGUI->FreeTools();
  }
  TTbActiveKind::DefinitionKind = {};
  if (GOpenEditor == this) GOpenEditor = nullptr;
  if (OpenDefEditor() == this) SetOpenDefEditor(nullptr);
  // The registry gets its managers back before the editor's own go.
  FSwap.reset();
}

std::string TObjDefDlg::FormSection() const {
  switch (FDefKind) {
    case 135: return "Forms\\TObjDefLineDlg";
    case 136: return "Forms\\TObjDefHatchDlg";
    default: return "Forms\\TObjDefPointDlg";
  }
}

TJivFullName TObjDefDlg::FullName() const { return TJivFullName::Make(FDatabaseName, FTableName, FPassword); }

void TObjDefDlg::SetFile(const std::string& DatabaseName, const std::string& TableName, const std::string& Password) {
  FDatabaseName = DatabaseName;
  FTableName = TableName;
  FPassword = Password;
}

void TObjDefDlg::SetObj(const Ref<IObjDef>& Obj) {
  FObj = Obj;
  FOldObj = Obj ? QueryInterface<IObjDef>(Obj->Duplicate()) : nullptr;
  // The objects draw and edit as ordinary objects while the editor holds them.
  if (FObj)
    for (int i = 0; i < FObj->FetchObjectCount(); ++i)
      if (Ref<IGrfObject> o = FObj->GetObjects(i)) {
        o->SetLayerType(ltGrf);
        o->SetTable(FullName());
        o->SetDefinition(gdObject);
      }
  const char* prefix = FDefKind == 134   ? "Editace bodového objektu "
                       : FDefKind == 135 ? "Editace uživatelské čáry "
                                         : "Editace uživatelské šrafy ";
  setWindowTitle(Q(prefix + (Obj ? Obj->FetchName() : std::string())));
}

// --- show and hide -----------------------------------------------------------------------------------

void TObjDefDlg::showEvent(QShowEvent* Event) {
  TxForm::showEvent(Event);
  if (!FShown) {
    FShown = true;
    FormShow();
  }
}

void TObjDefDlg::hideEvent(QHideEvent* Event) {
  if (FShown) {
    FShown = false;
    FormHide();
  }
  TxForm::hideEvent(Event);
}

void TObjDefDlg::FormShow() {
  FDrawCfg = EmptyGrfDrawCfg();
  FDrawCfg.Table = FullName();
  if (Ref<IGrfObjectCache> cache = DefsCache())
    FDrawCfg.Palette = QueryInterface<IObjPalette>(cache->CreateDefinition(ltGrf, FullName(), 130, 0, 0, false));
  if (!FDrawCfg.Palette) {
    // A file without its palette draws with the default one, as a new file gets it.
    Ref<TObjPalette> palette = MakeRef<TObjPalette>();
    palette->LoadDefault();
    FDrawCfg.Palette = palette;
  }
  if (FObj)
    for (int i = 0; i < FObj->FetchObjectCount(); ++i)
      if (Ref<IGrfObject> o = FObj->GetObjects(i)) {
        o->SetLayerType(ltGrf);
        o->SetTable(FullName());
        o->SetDefinition(gdObject);
      }
  StartMemory();
  FGUI->Activate();
  FGUI->LoadEditorConfiguration(MapCfgDyn());
  FGUI->AddEditorMenu();
  LoadFormSettings();
  FWindow->setFocus();
  ViewDefault();
  FOMD->ModeActivate(omGrfSelect);
  FWheelTimer->start();
  FGUI->RefreshControls();
  FGUI->UpdateControls();
  UpdateToolWindows();
}

void TObjDefDlg::FormHide() {
  FWheelTimer->stop();
  FGUI->SaveEditorConfiguration(MapCfgDyn());
  FGUI->Deactivate();
  SaveFormSettings();
}

void TObjDefDlg::LoadFormSettings() {
  Ref<IMapCfgStorage> s = FormStorage().Storage();
  if (!s) return;
  const std::string sec = FormSection();
  const std::string grid = s->ReadString(sec, "GridSize", "0.1");
  try {
    const double g = std::stod(grid);
    if (g > 0) FGridSize = g;
  } catch (...) {
    FGridSize = 0.1;
  }
  Action("A_GridUse")->setChecked(s->ReadBool(sec, "GridUse", true));
  Action("A_GridShow")->setChecked(s->ReadBool(sec, "GridShow", true));
  Action("A_ScaleShow")->setChecked(s->ReadBool(sec, "ScaleShow", true));
  Action("A_LabelShow")->setChecked(s->ReadBool(sec, "LabelShow", true));
}

void TObjDefDlg::SaveFormSettings() {
  Ref<IMapCfgStorage> s = FormStorage().Storage();
  if (!s) return;
  const std::string sec = FormSection();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", FGridSize);
  s->WriteString(sec, "GridSize", buf);
  s->WriteBool(sec, "GridUse", Action("A_GridUse")->isChecked());
  s->WriteBool(sec, "GridShow", Action("A_GridShow")->isChecked());
  s->WriteBool(sec, "ScaleShow", Action("A_ScaleShow")->isChecked());
  s->WriteBool(sec, "LabelShow", Action("A_LabelShow")->isChecked());
}

int TObjDefDlg::ActiveKindSetting() {
  Ref<IMapCfgStorage> s = FormStorage().Storage();
  const int k = s ? s->ReadInteger(FormSection(), "ActiveKind", 1) : 1;
  // No point objects in a definition: the line stands for them.
  return k == 1 ? 2 : k;
}

// --- closing --------------------------------------------------------------------------------------------

bool TObjDefDlg::event(QEvent* Event) {
  // The hints of the editor's commands go to its own status line.
  if (Event->type() == QEvent::StatusTip) {
    AppHint(static_cast<QStatusTipEvent*>(Event)->tip().toStdString());
    return true;
  }
  return TxForm::event(Event);
}

void TObjDefDlg::done(int Result) {
  if (Result == mrOk) {
    if (!CheckOnOk()) return;
    TxForm::done(mrOk);
    return;
  }
  if (FObj && FOldObj && !FObj->SameObject(FOldObj)) {
    bool yes = false;
    if (!MessageQuestion("Chcete uložit změny v definici " + FObj->ObjectName() + "?", yes)) return;
    if (yes) {
      if (!CheckOnOk()) return;
      TxForm::done(mrOk);
      return;
    }
  }
  TxForm::done(Result);
}

void TObjDefDlg::OkBtnClick() { done(mrOk); }
void TObjDefDlg::CancelBtnClick() { done(mrCancel); }

bool TObjDefDlg::CheckOnOk() {
  if (!FObj) return true;
  const TMapCoordF O = DefinitionOrigin;
  Ref<INVLineDef> line = LineObj();
  const int n = FObj->FetchObjectCount();
  auto checkRect = [&](int i) {
    Ref<IGrfObject> o = FObj->GetObjects(i);
    if (line && line->GetObjectInstant(i)) return TMapRectF{o->Origin(), o->Origin(), 0};
    return Rounded(o);
  };
  auto declined = [&](const std::vector<int>& Offenders) {
    if (line && !Offenders.empty()) SetLinePlacement(line->GetObjectPlacement(Offenders.front()));
    RedrawMap();
    UpdateToolWindows();
    return false;
  };
  FSelect.clear();
  // Negative coordinates: a line runs along +Y from the origin, a hatch tile lies in +Y and +X.
  if (FDefKind != 134) {
    double dy = 0, dx = 0;
    std::vector<int> offenders;
    for (int i = 0; i < n; ++i) {
      Ref<IGrfObject> o = FObj->GetObjects(i);
      if (!o) continue;
      const TMapRectF r = checkRect(i);
      const double y1 = std::min(r.P1.Y, r.P2.Y), x1 = std::min(r.P1.X, r.P2.X);
      const bool bad = y1 < O.Y || (FDefKind == 136 && x1 < O.X);
      if (bad) offenders.push_back(i);
      dy = std::max(dy, O.Y - y1);
      if (FDefKind == 136) dx = std::max(dx, O.X - x1);
    }
    if (!offenders.empty()) {
      FSelect = offenders;
      const std::string text =
          "Objekty (" + std::to_string(offenders.size()) + ") obsahují zápornou souřadnici!<br>Posunout objekty automaticky??";
      if (!MapMsgConfirm("Objekty se zápornou souřadnicí", text, false)) return declined(offenders);
      TTransformation t;
      t.Move(dy, dx);
      for (int i = 0; i < n; ++i)
        if (Ref<IGrfObject> o = FObj->GetObjects(i)) o->Transformation(t);
    }
  }
  FSelect.clear();
  // Objects beyond the frame (of their own zone in a line definition).
  std::vector<int> offenders;
  for (int i = 0; i < n; ++i) {
    Ref<IGrfObject> o = FObj->GetObjects(i);
    if (!o) continue;
    const TMapRectF frame =
        RoundMapRect(DefFrame(line ? line->GetObjectPlacement(i) : lopNormal));
    if (!RectInRect(checkRect(i), frame)) offenders.push_back(i);
  }
  if (!offenders.empty()) {
    FSelect = offenders;
    const std::string text = "Objekty (" + std::to_string(offenders.size()) +
                             ") přesahují rozměry definice.<br>Upravit rozměr automaticky?";
    if (!MapMsgConfirm("Automaticky změnit rozměr definice", text, false)) return declined(offenders);
    for (int i = 0; i < n; ++i) {
      Ref<IGrfObject> o = FObj->GetObjects(i);
      if (!o) continue;
      const TMapRectF r = Rounded(o);
      const double y1 = std::min(r.P1.Y, r.P2.Y), y2 = std::max(r.P1.Y, r.P2.Y);
      const double x1 = std::min(r.P1.X, r.P2.X), x2 = std::max(r.P1.X, r.P2.X);
      if (Ref<INVPointDef> p = PointObj()) {
        p->SetLeft(static_cast<float>(std::max<double>(p->GetLeft(), y2 - O.Y)));
        p->SetRight(static_cast<float>(std::max<double>(p->GetRight(), O.Y - y1)));
        p->SetTop(static_cast<float>(std::max<double>(p->GetTop(), O.X - x1)));
        p->SetBottom(static_cast<float>(std::max<double>(p->GetBottom(), x2 - O.X)));
      } else if (line) {
        line->SetWidth(static_cast<float>(
            std::max<double>(line->GetWidth(), 2 * std::max(std::fabs(x1 - O.X), std::fabs(x2 - O.X)))));
        const double len = y2 - O.Y;
        switch (line->GetObjectPlacement(i)) {
          case lopStart: line->SetStartLength(static_cast<float>(std::max<double>(line->GetStartLength(), len))); break;
          case lopEnd: line->SetEndLength(static_cast<float>(std::max<double>(line->GetEndLength(), len))); break;
          default: line->SetLength(static_cast<float>(std::max<double>(line->GetLength(), len))); break;
        }
      } else if (Ref<INVHatchDef> h = HatchObj()) {
        h->SetWidth(static_cast<float>(std::max<double>(h->GetWidth(), y2 - O.Y)));
        h->SetHeight(static_cast<float>(std::max<double>(h->GetHeight(), x2 - O.X)));
      }
    }
  }
  FSelect.clear();
  // A point frame larger than its objects may shrink to them; declining keeps it and goes on.
  if (Ref<INVPointDef> p = PointObj()) {
    Ref<INVPointDef> calc = QueryInterface<INVPointDef>(p->Duplicate());
    if (calc && n > 0) {
      calc->CalcBounds();
      const bool larger = p->GetLeft() - calc->GetLeft() > 0.01 || p->GetRight() - calc->GetRight() > 0.01 ||
                          p->GetTop() - calc->GetTop() > 0.01 || p->GetBottom() - calc->GetBottom() > 0.01;
      if (larger && MapMsgConfirm("Automaticky změnit rozměr definice",
                                  "Objekty nevyplňují rozměry definice. Upravit rozměr automaticky?", false))
        p->CalcBounds();
    }
  }
  for (int i = 0; i < n; ++i)
    if (Ref<IGrfObject> o = FObj->GetObjects(i)) o->SetDefinition(DefMarkOf(FDefKind));
  return true;
}

// --- selection --------------------------------------------------------------------------------------------

int TObjDefDlg::OneSelectIndex() { return FSelect.size() == 1 ? FSelect.front() : -1; }

bool TObjDefDlg::GetSelected(int Index) { return std::find(FSelect.begin(), FSelect.end(), Index) != FSelect.end(); }

void TObjDefDlg::SetSelected(int Index, bool Value) {
  auto it = std::find(FSelect.begin(), FSelect.end(), Index);
  if (Value && it == FSelect.end()) FSelect.push_back(Index);
  if (!Value && it != FSelect.end()) FSelect.erase(it);
}

void TObjDefDlg::SetSelection(std::vector<int> Value) { FSelect = std::move(Value); }

void TObjDefDlg::SelectNext() {
  const int n = FObj ? FObj->FetchObjectCount() : 0;
  if (n == 0) return;
  int next = 0;
  if (!FSelect.empty()) {
    next = *std::max_element(FSelect.begin(), FSelect.end()) + 1;
    if (next >= n) next = 0;
  }
  FSelect = {next};
  RedrawMap();
  UpdateToolWindows();
}

void TObjDefDlg::SelectPrev() {
  const int n = FObj ? FObj->FetchObjectCount() : 0;
  if (n == 0) return;
  int prev = n - 1;
  if (!FSelect.empty()) {
    prev = *std::min_element(FSelect.begin(), FSelect.end()) - 1;
    if (prev < 0) prev = n - 1;
  }
  FSelect = {prev};
  RedrawMap();
  UpdateToolWindows();
}

bool TObjDefDlg::SelectModeActive() { return FOMD && FOMD->ActiveMode() == omGrfSelect; }

// --- line zones and frames -------------------------------------------------------------------------------

TLineObjPlacement TObjDefDlg::LinePlacement() {
  if (FGUI)
    if (auto* tb = dynamic_cast<TtbLineDef*>(FGUI->FindToolBar(TtbLineDef::StaticClassName))) return tb->LinePlacement();
  return FPlacementFallback;
}

void TObjDefDlg::SetLinePlacement(TLineObjPlacement Value) {
  FPlacementFallback = Value;
  if (FGUI)
    if (auto* tb = dynamic_cast<TtbLineDef*>(FGUI->FindToolBar(TtbLineDef::StaticClassName))) tb->SetLinePlacement(Value);
}

double TObjDefDlg::ZoneLength(TLineObjPlacement Placement) {
  Ref<INVLineDef> l = LineObj();
  if (!l) return 0;
  switch (Placement) {
    case lopEnd: return l->GetEndLength();
    case lopStart: return l->GetStartLength();
    default: return l->GetLength();
  }
}

bool TObjDefDlg::ObjectShown(int Index) {
  Ref<INVLineDef> l = LineObj();
  return !l || l->GetObjectPlacement(Index) == LinePlacement();
}

TMapRectF TObjDefDlg::DefFrame(TLineObjPlacement Placement) {
  const TMapCoordF O = DefinitionOrigin;
  if (Ref<INVPointDef> p = PointObj())
    return {{O.Y - p->GetRight(), O.X - p->GetTop()}, {O.Y + p->GetLeft(), O.X + p->GetBottom()}, 0};
  if (Ref<INVLineDef> l = LineObj())
    return {{O.Y, O.X - l->GetWidth() / 2.0}, {O.Y + ZoneLength(Placement), O.X + l->GetWidth() / 2.0}, 0};
  if (Ref<INVHatchDef> h = HatchObj()) return {{O.Y, O.X}, {O.Y + h->GetWidth(), O.X + h->GetHeight()}, 0};
  return {O, O, 0};
}

// --- tool windows and redraw -----------------------------------------------------------------------------

void TObjDefDlg::RedrawMap() {
  if (FWindow) FWindow->RedrawMap();
}

void TObjDefDlg::UpdateToolWindows() {
  TTwDefPreview::Update();
  TTwDefList::Update();
  if (FGUI) {
    if (auto* tb = dynamic_cast<TtbLineDef*>(FGUI->FindToolBar(TtbLineDef::StaticClassName))) tb->Update();
    if (auto* tb = dynamic_cast<TtbHatchDef*>(FGUI->FindToolBar(TtbHatchDef::StaticClassName))) tb->Update();
  }
}

void TObjDefDlg::ToolsChanged() {
  RedrawMap();
  UpdateToolWindows();
}

// --- status line ------------------------------------------------------------------------------------------

void TObjDefDlg::SetStatus(int Panel, const std::string& Text) {
  if (Panel < 0 || Panel > 2 || !FStatus[Panel]) return;
  FStatus[Panel]->setText(Q(Text));
  const int w = FStatus[Panel]->fontMetrics().horizontalAdvance(Q(Text)) + 10;
  FStatus[Panel]->setMinimumWidth(Panel == 0 ? std::max(300, w) : std::max(50, w));
}

std::string TObjDefDlg::StatusText(int Panel) const {
  if (Panel < 0 || Panel > 2 || !FStatus[Panel]) return {};
  return FStatus[Panel]->text().toStdString();
}

void TObjDefDlg::AppHint(const std::string& Hint) {
  FHint = Hint;
  std::string text = FMsgText.empty() ? Hint : FMsgText;
  if (text.rfind("%VIEWTO:", 0) == 0 && FWindow) {
    int n = 0;
    try {
      n = std::stoi(text.substr(8));
    } catch (...) {
      n = 0;
    }
    text = std::to_string(std::abs(n)) + ". " + (n < 0 ? "Zpět " : "Znovu ") + FWindow->ViewCaption(n);
  } else if (text.rfind("%LOGTEXT:", 0) == 0) {
    const std::size_t slash = text.rfind('\\');
    text = slash == std::string::npos || slash < 9 ? text.substr(9) : text.substr(slash + 1);
  }
  SetStatus(0, " " + text);
}

void TObjDefDlg::ShowMessage(const std::string& Text) {
  FMsgText = Text;
  FMsgTimer->start();
  AppHint(FHint);
}

void TObjDefDlg::MsgTimerTimer() {
  FMsgText.clear();
  FMsgTimer->stop();
  AppHint(FHint);
}

}  // namespace korvi
