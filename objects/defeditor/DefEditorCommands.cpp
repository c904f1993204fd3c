// The editor's commands and its undo memory.

#include <QAction>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "base/R_Geom.h"
#include "base/T_CfgStorage.h"
#include "config/Ed_InputEdit.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "modes/M_OMD.h"
#include "modes/edit/I_OMEdit.h"
#include "modes/edit/O_GrfAlign.h"
#include "modes/edit/O_GrfTran.h"
#include "modes/edit/Tb_GrfTran.h"
#include "objects/T_MapObject.h"
#include "objects/defeditor/ObjDefDlg.h"
#include "objects/dialogs/Dlg_DefAttr.h"
#include "objects/dialogs/Dlg_DefParams.h"
#include "objects/dialogs/Tw_DefList.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<int>(Text.size())); }

TOperatingModeTypes Range(TOperatingModeType From, TOperatingModeType To) {
  TOperatingModeTypes s = 0;
  for (int m = From; m <= To; ++m) s |= ModeBit(static_cast<TOperatingModeType>(m));
  return s;
}

TOperatingModeTypes ActionBlockingModes() {
  return ModeBit(omMeasureDistance) | ModeBit(omIdent) | Range(omEditPoint, omEditGroup) | ModeBit(omEquidistantLine) |
         ModeBit(omIntersection) | ModeBit(omInterpolation) | ModeBit(omDropper) | ModeBit(omPrint) |
         ModeBit(omCutOut) | ModeBit(omGrfTran) | ModeBit(omGrfAlign) | Range(omStnConnect, omGrfLabel) |
         ModeBit(omCreateByStn) | Range(omConnect, omDbUpdate);
}

TOperatingModeTypes ReorderBlockingModes() {
  return Range(omEditPoint, omEditGroup) | ModeBit(omIntersection) | ModeBit(omInterpolation) | ModeBit(omDropper) |
         ModeBit(omGrfTran) | ModeBit(omGrfAlign) | Range(omStnConnect, omGrfLabel) | ModeBit(omCreateByStn) |
         Range(omConnect, omDbUpdate);
}

TOperatingModeTypes SteppingBlockingModes() {
  return Range(omEditPoint, omEditGroup) | ModeBit(omGrfTran) | ModeBit(omSelectArea);
}

TOperatingModeType EditModeOfKind(int Kind) {
  switch (Kind) {
    case 2: return omEditLine;
    case 3: return omEditArea;
    case 4: return omEditText;
    case 5: return omEditEllipse;
    case 7: return omEditPicture;
    case 9: return omEditArc;
    default: return omNone;
  }
}

bool IsEditingMode(TOperatingModeType Mode) { return (Mode >= omEditPoint && Mode <= omEditGroup) || Mode == omSelectArea; }

}  // namespace

TOperatingModeClass EditorTransformModeClass(TOperatingModeType Mode) {
  return Mode == omGrfAlign ? ModeClass<TOmGrfAlign>("TOmGrfAlign") : ModeClass<TOmGrfTran>("TOmGrfTran");
}

void AddEditorTransformToolBars(std::map<std::string, TToolBarFactory>& ToolBars) {
  ToolBars[TTBGrfTran::StaticClassName] = [](QWidget* Owner) -> TMapGUIToolBar* { return new TTBGrfTran(Owner); };
  ToolBars[TTBGrfAlign::StaticClassName] = [](QWidget* Owner) -> TMapGUIToolBar* { return new TTBGrfAlign(Owner); };
}

void DropTransformCallBack(const Ref<IOperatingMode>& Mode) {
  if (Ref<IOMGrfTran> tran = QueryInterface<IOMGrfTran>(Mode)) tran->PutCallBack(nullptr);
  if (Ref<IOMGrfAlign> align = QueryInterface<IOMGrfAlign>(Mode)) align->PutCallBack(nullptr);
}

QAction* TObjDefDlg::NewAction(const char* Name, const char* Caption, const char* Hint, const QKeySequence& Key,
                               std::function<void()> Run, bool Checkable) {
  auto* a = new QAction(Q(Caption), this);
  a->setObjectName(Name);
  a->setStatusTip(Q(Hint));
  a->setToolTip(Q(Hint));
  if (!Key.isEmpty()) a->setShortcut(Key);
  a->setCheckable(Checkable);
  connect(a, &QAction::triggered, this, [this, Run = std::move(Run)] {
    try {
      Run();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
      ShowDialogException("TObjDefDlg", e);
    }
  });
  addAction(a);
  FActions.push_back(a);
  return a;
}

QAction* TObjDefDlg::Action(const std::string& Name) const {
  for (QAction* a : FActions)
    if (a->objectName().toStdString() == Name) return a;
  return nullptr;
}

void TObjDefDlg::ChangeWhole(const std::string& Caption, const std::function<void()>& Change) {
  if (!FObj) return;
  Change();
  Memory(Caption);
  RedrawMap();
  TTwDefPreview::Update();
}

void TObjDefDlg::CreateActions() {
  auto reorder = [this](const std::string& Caption, const std::function<int(int)>& Move) {
    const int i = OneSelectIndex();
    if (i < 0 || !FObj) return;
    FSelect = {Move(i)};
    Memory(Caption);
    ToolsChanged();
  };
  NewAction("A_BringFront", "Nahoru", "Přesunout objekt úplně nahoru (nejvyšší číslo)", QKeySequence(Qt::SHIFT | Qt::Key_PageUp),
            [this, reorder] {
              reorder("zařadit navrch", [this](int i) {
                FObj->ObjectBringToLast(i);
                return FObj->FetchObjectCount() - 1;
              });
            });
  NewAction("A_BringUp", "O jeden nahoru", "Přesunout objekt o jednu pozici nahoru", QKeySequence(Qt::SHIFT | Qt::Key_Up),
            [this, reorder] {
              reorder("zařadit nahoru", [this](int i) {
                if (i + 1 >= FObj->FetchObjectCount()) return i;
                FObj->ObjectSwap(i, i + 1);
                return i + 1;
              });
            });
  NewAction("A_BringDown", "O jeden dospod", "Přesunout objekt o jednu pozici dolu", QKeySequence(Qt::SHIFT | Qt::Key_Down),
            [this, reorder] {
              reorder("zařadit dolů", [this](int i) {
                if (i <= 0) return i;
                FObj->ObjectSwap(i, i - 1);
                return i - 1;
              });
            });
  NewAction("A_BringBottom", "Dospod", "Přesunout objekt úplně dospod (nejmenší číslo)", QKeySequence(Qt::SHIFT | Qt::Key_PageDown),
            [this, reorder] {
              reorder("zařadit dospod", [this](int i) {
                FObj->ObjectBringToFirst(i);
                return 0;
              });
            });
  NewAction("A_Dimensions", "Rozměry ...", "Nastavit rozměry definice", {}, [this] { DoDimensions(); });
  NewAction("actEditGrfAttr", "Editace grafických atributů ...", "", QKeySequence(Qt::CTRL | Qt::Key_H),
            [this] { DoGrfEditAttr(); });
  NewAction("A_Resize", "Změna velikosti", "Změna velikosti celé definice", {}, [this] { DoResize(); });
  NewAction("A_Rotate90", "o 90 °", "Natočit celou definici o 90°", {},
            [this] { ChangeWhole("natočit o 90°", [this] { FObj->Rotate90(); }); });
  NewAction("A_Rotate180", "o 180°", "Natočit celou definici o 180°", {},
            [this] { ChangeWhole("natočit o 180°", [this] { FObj->Rotate180(); }); });
  NewAction("A_Rotate270", "o 270°", "Nato4it celou definici o 270°", {},
            [this] { ChangeWhole("natočit o 270°", [this] { FObj->Rotate270(); }); });
  NewAction("A_FlipHorizontal", "horizontálně", "Převrátit celou definici horizontálně", {},
            [this] { ChangeWhole("zrcadlit horizontálně", [this] { FObj->FlipHorizontal(); }); });
  NewAction("A_FlipVertical", "vertikálně", "Převrátit celou definici vertikálně", {},
            [this] { ChangeWhole("zrcadlit vertikálně", [this] { FObj->FlipVertical(); }); });
  NewAction("A_Parameters", "Parametry ...", "Paramtry definice (pouze pro interní použití)", {}, [this] { DoParameters(); });
  NewAction("A_GridSize", "Velikost mřížky ...", "Nastavení velikosti mřížky", {}, [this] { DoGridSize(); });
  // Shown and used until the stored settings say otherwise.
  NewAction("A_GridUse", "Použít", "Přichytit na mřížku", {}, [this] { RedrawMap(); }, true)->setChecked(true);
  NewAction("A_GridShow", "Mřížka", "Zobrazit mřížku", {}, [this] { RedrawMap(); }, true)->setChecked(true);
  NewAction("A_ScaleShow", "Měřítko", "Zobrazit měřítko", {}, [this] { RedrawMap(); }, true)->setChecked(true);
  NewAction("A_LabelShow", "Popisky", "Zobrazit pořadí objektů ", {}, [this] { RedrawMap(); }, true)->setChecked(true);
  // Tab and Shift+Tab belong to the map window, where they step through the objects instead of
  // moving the focus.
  QAction* next = NewAction("A_SelectNext", "Vyber další objekt", "Vebere další objekt v pořadí", QKeySequence(Qt::Key_Tab),
                            [this] { SelectNext(); });
  QAction* prev = NewAction("A_SelectPrev", "Vyber předchozí objekt", "Vebere předchozí objekt v pořadí",
                            QKeySequence(Qt::SHIFT | Qt::Key_Backtab), [this] { SelectPrev(); });
  for (QAction* a : {next, prev}) {
    removeAction(a);
    a->setShortcutContext(Qt::WidgetShortcut);
  }
  for (QAction* a : FActions) a->setShortcutContext(a == next || a == prev ? Qt::WidgetShortcut : Qt::WindowShortcut);
}

void TObjDefDlg::UpdateActionStates() {
  const int one = OneSelectIndex();
  const int n = FObj ? FObj->FetchObjectCount() : 0;
  const TOperatingModeType active = FOMD ? FOMD->ActiveMode() : omNone;
  const TOperatingModeTypes running = FOMD ? FOMD->RunningModes() : 0;
  const bool quiet = !(ModeBit(active) & ReorderBlockingModes());
  Action("A_BringFront")->setEnabled(quiet && one >= 0 && one < n - 1);
  Action("A_BringUp")->setEnabled(quiet && one >= 0 && one < n - 1);
  Action("A_BringBottom")->setEnabled(quiet && one > 0);
  Action("A_BringDown")->setEnabled(quiet && one > 0);
  const bool stepping = n > 0 && !(running & SteppingBlockingModes());
  Action("A_SelectNext")->setEnabled(stepping);
  Action("A_SelectPrev")->setEnabled(stepping);
  FOkBtn->setEnabled(!(running & SteppingBlockingModes()));
  Action("A_Rotate90")->setVisible(FDefKind != 135);
  Action("A_Rotate270")->setVisible(FDefKind != 135);
  Action("A_Parameters")->setVisible(FDefKind == 134);
}

// --- undo memory -------------------------------------------------------------------------------------------

void TObjDefDlg::StartMemory() {
  FMemory.clear();
  if (FObj) FMemory.push_back({QueryInterface<IObjDef>(FObj->Duplicate()), ""});
  FMemoryIndex = FMemory.empty() ? -1 : 0;
}

void TObjDefDlg::Memory(const std::string& Caption) {
  if (!FObj) return;
  ++FMemoryIndex;
  FMemory.resize(static_cast<std::size_t>(FMemoryIndex));
  FMemory.push_back({QueryInterface<IObjDef>(FObj->Duplicate()), Caption});
}

void TObjDefDlg::Undo() {
  if (!CanUndo()) return;
  --FMemoryIndex;
  FObj = QueryInterface<IObjDef>(FMemory[static_cast<std::size_t>(FMemoryIndex)].Obj->Duplicate());
  FSelect.clear();
  ToolsChanged();
}

void TObjDefDlg::Redo() {
  if (!CanRedo()) return;
  ++FMemoryIndex;
  FObj = QueryInterface<IObjDef>(FMemory[static_cast<std::size_t>(FMemoryIndex)].Obj->Duplicate());
  FSelect.clear();
  ToolsChanged();
}

std::string TObjDefDlg::UndoCaption() const {
  return CanUndo() ? FMemory[static_cast<std::size_t>(FMemoryIndex)].Caption : std::string();
}

std::string TObjDefDlg::RedoCaption() const {
  return CanRedo() ? FMemory[static_cast<std::size_t>(FMemoryIndex + 1)].Caption : std::string();
}

// --- dialogs of the commands -------------------------------------------------------------------------------

void TObjDefDlg::DoDimensions() {
  if (!FObj) return;
  bool ok = false;
  if (AskDimensions) {
    ok = AskDimensions(*this);
  } else {
    TInputEditDlg dlg(this);
    double a = 0, b = 0, c = 0, d = 0;
    auto field = [&](const char* Title, double& V, TInputParams P) {
      dlg.AddFloat(Title, 100, V, 3, -1e6, 1e6, 1, "m", P);
    };
    if (Ref<INVPointDef> p = PointObj()) {
      a = p->GetLeft(), b = p->GetRight(), c = p->GetTop(), d = p->GetBottom();
      field("Šířka vlevo", a, 0);
      field("Šířka vpravo", b, 0);
      field("Výška nahoru", c, 0);
      field("Výška dolu", d, 0);
      ok = dlg.Execute("Rozměry definice");
      if (ok) {
        p->SetLeft(static_cast<float>(a));
        p->SetRight(static_cast<float>(b));
        p->SetTop(static_cast<float>(c));
        p->SetBottom(static_cast<float>(d));
      }
    } else if (Ref<INVLineDef> l = LineObj()) {
      a = l->GetWidth(), b = l->GetLength(), c = l->GetStartLength(), d = l->GetEndLength();
      field("Šířka", a, ipRequired);
      field("Délka", b, ipRequired);
      field("Délka zahájení", c, 0);
      field("Délka zakončení", d, 0);
      ok = dlg.Execute("Rozměry definice");
      if (ok) {
        l->SetWidth(static_cast<float>(a));
        l->SetLength(static_cast<float>(b));
        l->SetStartLength(static_cast<float>(c));
        l->SetEndLength(static_cast<float>(d));
      }
    } else if (Ref<INVHatchDef> h = HatchObj()) {
      a = h->GetWidth(), b = h->GetHeight();
      std::int32_t deg = static_cast<std::int32_t>(std::lround(h->GetAngle() * 180 / M_PI));
      field("Šířka", a, ipRequired);
      field("Výška", b, ipRequired);
      dlg.AddInteger("Natočení", 100, deg, 0, 360, 5, "°", 0);
      ok = dlg.Execute("Rozměry definice");
      if (ok) {
        h->SetWidth(static_cast<float>(a));
        h->SetHeight(static_cast<float>(b));
        h->SetAngle(static_cast<float>(deg / 180.0 * M_PI));
      }
    }
  }
  if (!ok) return;
  Memory("nastavení rozměrů");
  RedrawMap();
  TTwDefPreview::Update();
}

void TObjDefDlg::DoResize() {
  if (!FObj) return;
  double first = 1, second = 1;
  bool ok = false;
  if (AskResize) {
    ok = AskResize(first, second);
  } else {
    TInputEditDlg dlg(this);
    dlg.AddFloat(FDefKind == 135 ? "délka" : "šířka", 60, first, 2, 0.01, 1000, 0.1, "x", 0);
    dlg.AddFloat(FDefKind == 135 ? "šířka" : "výška", 60, second, 2, 0.01, 1000, 0.1, "x", 0);
    ok = dlg.Execute("Změnit rozměry definice");
  }
  // A factor outside its bounds would turn the definition inside out or blow it up: refused.
  if (!ok || first < 0.01 || second < 0.01 || first > 1000 || second > 1000) return;
  ChangeWhole("změna velikosti", [&] { FObj->Resize(first, second); });
}

void TObjDefDlg::DoGridSize() {
  double size = FGridSize;
  bool ok = false;
  if (AskGridSize) {
    ok = AskGridSize(size);
  } else {
    TInputEditDlg dlg(this);
    dlg.AddFloat("Velikost mřížky", 100, size, 2, 0.01, 1000, 0.1, "m", ipRequired);
    ok = dlg.Execute(windowTitle().toStdString());
  }
  if (!ok || size < 0.01 || size > 1000) return;
  FGridSize = size;
  RedrawMap();
}

void TObjDefDlg::DoParameters() {
  Ref<INVPointDef> p = PointObj();
  if (!p) return;
  TDefParamsDlg::Execute(p);
  // The step is recorded whether or not the dialog was confirmed.
  Memory("nastavení parametrů");
}

void TObjDefDlg::DoGrfEditAttr() {
  if (!FObj) return;
  if (!TfrmGrfAttrDef::Execute(FDatabaseName, FTableName, FPassword, FObj, FSelect)) return;
  Memory("editace atributů");
  ToolsChanged();
}

// --- object actions ----------------------------------------------------------------------------------------

bool TObjDefDlg::AcceptAction(TDBAction Action, std::string& LogText) {
  LogText.clear();
  if (FOMD && (FOMD->RunningModes() & ActionBlockingModes())) {
    LogText = "Akci  <b>" + DbActionDef(Action).Caption + "</b> nelze zahájit v tomto operačním módu!";
    return false;
  }
  const std::size_t n = FSelect.size();
  if (Action == dbaGrfEdit && n != 1) LogText = "Musí být vybrán právě jeden objekt!";
  else if ((Action == dbaDuplicate || Action == dbaTran) && n < 1) LogText = "Musí být vybrán alespoň jeden objekt!";
  else if (Action == dbaAlign && n < 2) LogText = "Musí být vybrán alespoň dva objekty!";
  return LogText.empty();
}

void TObjDefDlg::ExecuteAction(TDBAction Action) {
  switch (Action) {
    case dbaCreate: GrfCreate(); break;
    case dbaDropper: FOMD->ModeActivate(omDropper, dbaDropper); break;
    case dbaGrfEdit: GrfEdit(); break;
    case dbaDuplicate: GrfTransformation(true); break;
    case dbaTran: GrfTransformation(false); break;
    case dbaAlign: GrfAlignment(); break;
    default: break;
  }
}

std::string TObjDefDlg::CreationSection() const {
  return "GrfCreationAttribs\\" + GUIKindSection(FDefKind - 133);
}

void TObjDefDlg::GrfCreate() {
  const int kind = ActiveKindSetting();
  const TOperatingModeType mode = EditModeOfKind(kind);
  if (mode == omNone) {
    MessageError("Tvorba druhu " + DroKindName(kind) + " není implementována!");
    return;
  }
  FOMD->ModeActivate(mode, dbaCreate);
  if (!IsEditingMode(FOMD->ActiveMode())) return;
  Ref<IOMEdit> edit = QueryInterface<IOMEdit>(FOMD->RunningActiveMode());
  if (!edit) return;
  if (Ref<IGrfObject> o = edit->FetchGrfObject()) {
    o->SetNumber(FObj->FetchObjectCount() + 1);
    o->SetLayerType(ltGrf);
    o->SetTable(FullName());
    Ref<ICfgStorage> store = QueryInterface<ICfgStorage>(MapCfgDyn());
    TGrfAttrFamilies all;
    all.set();
    if (store) o->LoadAttributes(store, CreationSection() + "\\" + DroKindName(kind), all);
    edit->SetGrfObject(o);
  }
  edit->SetAllowEditAttributes(true);
  edit->SetAllowMoreElements(true);
  edit->PutCallBack([this](TDBAction, bool Ok, const Ref<IGrfObject>& Obj) {
    if (!Ok || !Obj || !FObj) return;
    Ref<IMapCfgStorage> dyn = MapCfgDyn();
    if (Ref<ICfgStorage> store = QueryInterface<ICfgStorage>(dyn)) {
      Obj->SaveAttributes(store, CreationSection() + "\\" + DroKindName(Obj->Kind()));
      dyn->WriteInteger(CreationSection(), "LastKind", Obj->Kind());
    }
    Ref<IGrfObject> added = QueryInterface<IGrfObject>(Obj->Duplicate());
    FObj->ObjectAdd(added);
    added->SetDefinition(gdObject);
    if (Ref<INVLineDef> l = LineObj()) l->SetObjectPlacement(FObj->FetchObjectCount() - 1, LinePlacement());
    Memory("tvorba");
    ToolsChanged();
  });
  edit->StartMemory();
}

void TObjDefDlg::GrfEdit() {
  if (FSelect.empty() || !FObj) return;
  const int i = FSelect.front();
  Ref<IGrfObject> obj = FObj->GetObjects(i);
  if (!obj) return;
  obj->SetNumber(i + 1);
  const TOperatingModeType mode = EditModeOfKind(obj->Kind());
  if (mode == omNone) {
    MessageError("Editace druhu " + DroKindName(obj->Kind()) + " není implementována!");
    return;
  }
  FOMD->ModeActivate(mode, dbaGrfEdit);
  if (!IsEditingMode(FOMD->ActiveMode())) return;
  Ref<IOMEdit> edit = QueryInterface<IOMEdit>(FOMD->RunningActiveMode());
  if (!edit) return;
  edit->SetGrfObject(obj);
  edit->PutCallBack([this, i](TDBAction, bool Ok, const Ref<IGrfObject>& Obj) {
    FJustEdited.clear();
    if (Ok && Obj && FObj && i < FObj->FetchObjectCount()) {
      Ref<IMapCfgStorage> dyn = MapCfgDyn();
      if (Ref<ICfgStorage> store = QueryInterface<ICfgStorage>(dyn)) {
        Obj->SaveAttributes(store, CreationSection() + "\\" + DroKindName(Obj->Kind()));
        dyn->WriteInteger(CreationSection(), "LastKind", Obj->Kind());
      }
      Ref<IGrfObject> edited = QueryInterface<IGrfObject>(Obj->Duplicate());
      edited->SetDefinition(gdObject);
      FObj->SetObjects(i, edited);
      Memory("editovat");
    }
    ToolsChanged();
  });
  edit->SetAllowEditAttributes(true);
  edit->SetAllowMoreElements(true);
  edit->StartMemory();
  FJustEdited.push_back(i);
  RedrawMap();
}

void TObjDefDlg::GrfTransformation(bool Duplicate) {
  if (FSelect.empty() || !FObj) return;
  auto list = MakeRef<TMapObjects>();
  Ref<IMapProjection> pr = FWindow->GetProjection();
  TMapRectF rect{{0, 0}, {0, 0}, -pr->Rotation()};
  for (int i : FSelect)
    if (Ref<IGrfObject> o = FObj->GetObjects(i)) {
      list->Add(o);
      rect = MapRectUnion(rect, o->Rect(-pr->Rotation()));
      if (!Duplicate) FJustEdited.push_back(i);
    }
  FOMD->ModeActivate(omGrfTran, Duplicate ? dbaDuplicate : dbaTran);
  Ref<IOMGrfTran> tran = QueryInterface<IOMGrfTran>(FOMD->GetRunningMode(omGrfTran));
  if (!tran) {
    FJustEdited.clear();
    return;
  }
  if (Duplicate) tran->SetTranMode(tmDuplicate);
  const std::vector<int> selected = FSelect;
  tran->PutCallBack([this, Duplicate, selected](TDBAction, bool Ok, const TTransformation& T) {
    FJustEdited.clear();
    if (Ok && FObj) {
      if (Duplicate) {
        std::vector<int> added;
        for (int i : selected)
          if (Ref<IGrfObject> o = FObj->GetObjects(i)) {
            Ref<IGrfObject> copy = QueryInterface<IGrfObject>(o->Duplicate());
            copy->Transformation(T);
            FObj->ObjectAdd(copy);
            added.push_back(FObj->FetchObjectCount() - 1);
          }
        FSelect = added;
        Memory("duplikace");
      } else {
        for (int i : selected)
          if (Ref<IGrfObject> o = FObj->GetObjects(i)) o->Transformation(T);
        Memory("transformace");
      }
    }
    ToolsChanged();
  });
  tran->Assign(list, FDrawCfg, rect);
  tran->SetAllowAcceptObject(false);
  FWindow->RedrawModes();
}

void TObjDefDlg::GrfAlignment() {
  if (FSelect.size() < 2 || !FObj) return;
  auto list = MakeRef<TMapObjects>();
  Ref<IMapProjection> pr = FWindow->GetProjection();
  // The edges are the window's: left and top as the user sees them on a turned view.
  const float angle = -pr->Rotation();
  TMapRectF rect{{0, 0}, {0, 0}, angle};
  TMapRectF first{}, last{};
  bool any = false;
  for (int i : FSelect)
    if (Ref<IGrfObject> o = FObj->GetObjects(i)) {
      list->Add(o);
      last = o->Rect(angle);
      if (!any) first = last;
      any = true;
      rect = MapRectUnion(rect, last);
      FJustEdited.push_back(i);
    }
  FOMD->ModeActivate(omGrfAlign, dbaAlign);
  Ref<IOMGrfAlign> align = QueryInterface<IOMGrfAlign>(FOMD->GetRunningMode(omGrfAlign));
  if (!align || !any) {
    FJustEdited.clear();
    RedrawMap();
    return;
  }
  // The objects are those of the definition now; undo replaces the definition, so the callback
  // finds them again by their indices.
  const std::vector<int> selected = FSelect;
  align->PutCallBack([this, selected](TDBAction, bool Ok, const TGrfAlign& Align) {
    FJustEdited.clear();
    if (Ok && FObj) {
      Ref<IMapProjection> projection = FWindow->GetProjection();
      const int count = static_cast<int>(selected.size());
      int index = 0;
      for (int i : selected) {
        if (Ref<IGrfObject> o = FObj->GetObjects(i))
          o->Transformation(AlignTransform(o, Align, index, FDrawCfg, projection, count));
        ++index;
      }
      Memory("zarovnat/rozmístit");
    }
    ToolsChanged();
  });
  align->Assign(list, FDrawCfg, rect, first, last);
  align->SetAllowAcceptObject(false);
  FWindow->RedrawModes();
}

void TObjDefDlg::TakeAttributes(int Index) {
  if (!FObj || Index < 0 || Index >= FObj->FetchObjectCount()) return;
  Ref<IGrfObject> o = FObj->GetObjects(Index);
  Ref<IMapCfgStorage> dyn = MapCfgDyn();
  Ref<ICfgStorage> store = QueryInterface<ICfgStorage>(dyn);
  if (!o || !store) return;
  o->SaveAttributes(store, CreationSection() + "\\" + DroKindName(o->Kind()));
  dyn->WriteInteger(CreationSection(), "LastKind", o->Kind());
}

void TObjDefDlg::ApplyAttributes(int Index) {
  if (!FObj || Index < 0 || Index >= FObj->FetchObjectCount()) return;
  Ref<IGrfObject> o = FObj->GetObjects(Index);
  Ref<IMapCfgStorage> dyn = MapCfgDyn();
  Ref<ICfgStorage> store = QueryInterface<ICfgStorage>(dyn);
  if (!o || !store) return;
  const int kind = dyn->ReadInteger(CreationSection(), "LastKind", 0);
  if (kind == 0) return;
  TGrfAttrFamilies families;
  families.set(afStyle);
  families.set(afDisplay);
  o->LoadAttributes(store, CreationSection() + "\\" + DroKindName(kind), families);
  Memory("přenos atributů");
  ToolsChanged();
}

}  // namespace korvi
