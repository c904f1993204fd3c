#include "layers/thematic/area/S_LayerSec.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "archive/M_Archive.h"
#include "base/R_AreaQuery.h"
#include "base/R_Geom.h"
#include "base/R_GlobalFlags.h"
#include "base/R_Polyline.h"
#include "config/Ed_InputEdit.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "layers/thematic/area/S_LayerArea.h"
#include "mapview/I_MapViewMgrs.h"
#include "modes/edit/I_OMEdit.h"
#include "objects/T_ObjArea.h"
#include "objects/T_PileElement.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMenu.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_Msg.h"
#include "ui/T_xForm.h"

namespace korvi {

const char* const SecBrowseRight = "Tools\\Are\\Brw";
const char* const SecEditRight = "Tools\\Are\\Edit";

namespace {

constexpr std::uint16_t SecLevel = 30;
const char* const SecCode = "Sector";
const char* const SecCaption = "Oblasti vlivu";
// The submenu stands at the end of "Nástroje", after the shared files' command.
constexpr double SecToolsMenuPosition = 2e6 + 20;

// The viewing modes that give way to the drawing of an area.
constexpr TOperatingModeTypes SecViewModes =
    ModeBit(omGrfSelect) | ModeBit(omZoom) | ModeBit(omMoveView) | ModeBit(omRotateView) | ModeBit(omScaleView) |
    ModeBit(omSkewView) | ModeBit(omMeasureDistance) | ModeBit(omIdent) | ModeBit(omEquidistantLine) |
    ModeBit(omFollowContour) | ModeBit(omGeodetic) | ModeBit(omGrfTran) | ModeBit(omGrfAlign) | ModeBit(omVideo) |
    ModeBit(omStreetView) | ModeBit(omPanorama) | ModeBit(OmSetLocation);

TGrfIdt SecIdt(std::int32_t Sector) { return TGrfIdt::Make(3, SecLevel, 0, Sector); }

bool HasRight(const char* Path) {
  Ref<ISysAdminMgr> admin = TablesSysAdmin();
  Ref<IRightsMgr> rights = admin ? admin->Rights() : nullptr;
  return rights && rights->HasRight(Path);
}

Ref<ICodeFile> Codes(TLayerArea& L) {
  Ref<TAreaDataFile> data = L.DataFile();
  return data ? data->Codes() : nullptr;
}

std::string ObjTable(TLayerArea& L) {
  Ref<IGrfFile> obj = L.ObjFile();
  return obj ? obj->FetchFullName().TableName : std::string("Sector_Obj");
}

TLines Contours(const Ref<IGrfObject>& Obj) {
  TLines rings;
  if (Ref<IGrfArea> a = QueryInterface<IGrfArea>(Obj))
    for (int e = 0; e < a->ElementCount(); ++e) rings.push_back(a->GetElementCoords(e));
  return rings;
}

// The rectangle of the contours, a metre wider on every side (an empty one for none).
TMapRectF ContoursRect(const TLines& Rings) {
  bool any = false;
  TMapRectF r{};
  for (const TDynCoordFArray& ring : Rings)
    for (const TMapCoordF& p : ring) {
      if (!any) {
        r.P1 = r.P2 = p;
        any = true;
        continue;
      }
      r.P1.X = std::min(r.P1.X, p.X);
      r.P1.Y = std::min(r.P1.Y, p.Y);
      r.P2.X = std::max(r.P2.X, p.X);
      r.P2.Y = std::max(r.P2.Y, p.Y);
    }
  if (any) {
    r.P1.X -= 1;
    r.P1.Y -= 1;
    r.P2.X += 1;
    r.P2.Y += 1;
  }
  return r;
}

void SetLabelPoint(const Ref<IGrfObject>& Obj) {
  TMapCoordF p{0, 0};
  AreaLabelPoint(Contours(Obj), 20, p);
  Obj->SetLabelPosition(0, p);
}

// False when the drawing could not be deleted (said).
bool DeleteDrawing(TLayerArea& L, std::int32_t Sector, const TMapRectF& Rect) {
  Ref<IPileFile> pile = L.PileFile();
  if (!pile) return false;
  const TReadResult r = pile->Delete(pmNone, "Mazání objektů kresby sektoru", Rect,
                                     [Sector](const Ref<IPileElement>& E, bool& Delete) {
                                       Delete = E->Number() == Sector;
                                     });
  if (r != lrError) return true;
  MessageWarning("Chyba při mazání objektů kresby");
  return false;
}

// The drawing of the area: one area element with every contour, a closed line per contour and
// the name at the label point. A failed element is said and the next one still written; false
// when any failed.
bool WriteDrawing(TLayerArea& L, const Ref<IGrfObject>& Obj) {
  Ref<IPileFile> pile = L.PileFile();
  if (!pile || !Obj) return false;
  const std::int32_t number = Obj->Number();
  const TLines rings = Contours(Obj);
  bool all = true;
  auto write = [&](const Ref<IPileElement>& E) {
    E->SetIdt(SecIdt(number));
    E->SetLevel(SecLevel);
    if (pile->Write(E)) return;
    all = false;
    MessageWarning("Chyba při zápisu do Sector_Pile");
  };
  Ref<IPileArea> area = QueryInterface<IPileArea>(CreatePileElement(pkArea));
  area->SetDescription(rings);
  write(area);
  for (const TDynCoordFArray& ring : rings) {
    Ref<IPileLine> line = QueryInterface<IPileLine>(CreatePileElement(pkLine));
    line->SetDescription(CloseContour(ring));
    write(line);
  }
  Ref<IPileText> text = QueryInterface<IPileText>(CreatePileElement(pkText));
  text->SetText(Obj->GetLabelText(0));
  text->SetOrigin(Obj->GetLabelPosition(0));
  text->SetRotation(Obj->GetLabelRotation(0));
  text->SetJustification(TJustification{jhCenter, jvCenter});
  text->SetHeight(TMapSize{20, muMeter});
  write(text);
  pile->Flush();
  return all;
}

// The map windows drawn again: the areas are drawn from their drawing, which the map's pictures
// do not know has changed.
void RedrawMaps() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  IMapWindows* windows = gui ? gui->MapWindows() : nullptr;
  if (!windows) return;
  for (int w = 0; w < 4; ++w)
    if (IMapWindow* window = windows->Window(w)) window->RedrawMap();
}

void RegisterRightsAnew() {
  if (SecHooks().RegisterRightsAnew) SecHooks().RegisterRightsAnew();
}

// A step of the change archive around the writes of the area object, so that they are recorded
// as the object's changes and not refused as made outside a step.
class TSecArchiveStep {
public:
  TSecArchiveStep(const std::string& Caption, const std::string& Database) : FArchive(TablesArchive()) {
    if (!FArchive) return;
    FArchive->MemoryBegin(Caption, Database);
    FArchive->MemoryMark();
  }
  ~TSecArchiveStep() {
    if (FArchive) FArchive->MemoryEnd();
  }
  TSecArchiveStep(const TSecArchiveStep&) = delete;
  TSecArchiveStep& operator=(const TSecArchiveStep&) = delete;
  // The changes recorded so far did not happen (their transaction was rolled back).
  void Withdraw() {
    if (FArchive) FArchive->MemoryBackToMark();
  }

private:
  Ref<IArchiveMgr> FArchive;
};

// Runs Writes over the area's tables in one transaction of their database, inside an archive
// step when it has a caption: committed when Writes says so (it has said why it did not), else
// rolled back whole and the tables' caches read afresh.
bool WriteInOneTransaction(TLayerArea& L, const std::string& Caption, const std::function<bool()>& Writes) {
  Ref<IjivManager> jiv = TablesJIV();
  Ref<IPileFile> pile = L.PileFile();
  const std::string sessionName = pile ? pile->FetchSessionName() : jiv ? jiv->DefaultSession() : std::string();
  Ref<IjivSession> session = jiv ? jiv->SessionOpen(sessionName) : nullptr;
  Ref<IjivDatabase> db = session ? session->DatabaseOpen(L.DatabaseName()) : nullptr;
  if (!db || db->TransactionInProgress() || !db->TransactionStart(false)) {
    MessageError("Chyba při zápisu grafického objektu");
    return false;
  }
  std::optional<TSecArchiveStep> step;
  if (!Caption.empty()) step.emplace(Caption, L.DatabaseName());
  bool ok = false;
  try {
    ok = Writes();
  } catch (const std::exception& e) {
    MessageError(e.what());
    ok = false;
  }
  if (ok && !db->TransactionCommit()) {
    MessageError("Chyba při zápisu grafického objektu");
    ok = false;
  }
  if (ok) return true;
  if (db->TransactionInProgress()) db->TransactionRollback();
  if (step) step->Withdraw();
  if (pile) pile->Close();
  if (Ref<IGrfFile> obj = L.ObjFile()) obj->Close();
  if (Ref<ICodeFile> codes = Codes(L)) codes->ClearCache();
  return false;
}

// The tables the changing commands need, each missing one said in this order.
bool TablesThere(TLayerArea& L) {
  if (!L.ExistsPileFile()) {
    MessageError("Soubor Sector_Pile nenalezen!");
    return false;
  }
  if (!L.ExistsObjFile()) {
    MessageError("Soubor Sector_Obj nenalezen!");
    return false;
  }
  if (!L.ExistsDataFile() || !Codes(L)) {
    MessageError("Soubor Sector nenalezen!");
    return false;
  }
  return true;
}

bool Lock(TLayerArea& L, std::int32_t Sector, const std::string& Description) {
  Ref<ILockMgr> locks = GrfLockMgr();
  if (!locks) return true;
  if (locks->Acquire(L.DatabaseName(), ObjTable(L), SecIdt(Sector), Description, false)) return true;
  MessageWarning(locks->LastMsg());
  return false;
}

void Release(TLayerArea& L, std::int32_t Sector) {
  if (Ref<ILockMgr> locks = GrfLockMgr()) locks->Release(L.DatabaseName(), ObjTable(L), SecIdt(Sector));
}

// The area-editing mode over the object, several contours allowed, its own undo memory.
bool StartEditMode(const Ref<IGrfObject>& Obj, std::function<void(bool, const Ref<IGrfObject>&)> Done) {
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd || !omd->ModesDeactivate(SecViewModes) || !omd->ModeActivate(omEditArea, dbaNone)) return false;
  Ref<IOMEdit> edit = QueryInterface<IOMEdit>(omd->GetRunningMode(omd->ActiveMode()));
  if (!edit) return false;
  edit->SetGrfObject(Obj);
  edit->SetAllowMoreElements(true);
  edit->PutCallBack([Done](TDBAction, bool Ok, const Ref<IGrfObject>& O) { Done(Ok, O); });
  edit->StartMemory();
  return true;
}

// --- the area browser ----------------------------------------------------------------------------

class TSecBrw : public TxForm {
public:
  // In the select mode the list chooses one area (from Start) and changes none.
  TSecBrw(TLayerArea& Layer, bool Edit, bool SelectMode = false, std::int32_t Start = 0)
      : TxForm(MainForm()), FLayer(Layer), FEdit(Edit && !SelectMode) {
    setObjectName("TSecBrw");
    setWindowTitle(QString::fromUtf8(SecCaption));
    auto* v = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    auto button = [&](const char* Name, const char* Text, const char* Hint) {
      auto* b = new QToolButton(bar);
      b->setObjectName(Name);
      b->setText(QString::fromUtf8(Text));
      b->setToolTip(QString::fromUtf8(Hint));
      b->setToolButtonStyle(Qt::ToolButtonTextOnly);
      bar->addWidget(b);
      return b;
    };
    bar->addSeparator();
    EditBtn = button("EditBtn", "Editace", "Editace grafiky");
    bar->addSeparator();
    RenameBtn = button("RenameBtn", "Přejmenovat", "Přesun/přejmenování sektoru");
    bar->addSeparator();
    DeleteBtn = button("DeleteBtn", "Smazat", "Smazání sektoru");
    v->addWidget(bar);
    List = new QTableWidget(0, 3, this);
    List->setObjectName("List");
    List->setHorizontalHeaderLabels({QString::fromUtf8("Číslo"), QString::fromUtf8("Název"),
                                     QString::fromUtf8("Výměra [m2]")});
    List->setColumnWidth(0, 80);
    List->setColumnWidth(1, 150);
    List->setColumnWidth(2, 100);
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List->verticalHeader()->setVisible(false);
    v->addWidget(List, 1);
    auto* close = new QPushButton(QString::fromUtf8(SelectMode ? "Návrat" : "Zavřít"), this);
    // Návrat confirms the dialogs the list opens; it never closes the list behind them.
    close->setAutoDefault(false);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    if (SelectMode) {
      bar->setVisible(false);
      ChooseBtn = new QPushButton(QString::fromUtf8("Vybrat"), this);
      ChooseBtn->setObjectName("ChooseBtn");
      ChooseBtn->setDefault(true);
      h->addWidget(ChooseBtn);
      connect(ChooseBtn, &QPushButton::clicked, this, [this] { Choose(); });
      connect(List, &QTableWidget::cellDoubleClicked, this, [this] { Choose(); });
    }
    h->addWidget(close);
    v->addLayout(h);
    resize(420, 360);
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    connect(EditBtn, &QToolButton::clicked, this, [this] { EditBtnClick(); });
    connect(RenameBtn, &QToolButton::clicked, this, [this] { RenameBtnClick(); });
    connect(DeleteBtn, &QToolButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(List, &QTableWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    Reread(Start);
  }

  // The chosen area: the list's selected row when the choice was confirmed.
  std::int32_t Chosen = 0;

  void Reread(std::int32_t Focus) {
    List->setRowCount(0);
    TCodeFileRecs recs;
    if (Ref<ICodeFile> codes = Codes(FLayer)) codes->ReadAll(SecCode, recs);
    std::sort(recs.begin(), recs.end(), [](const TCodeFileRec& A, const TCodeFileRec& B) { return A.Number < B.Number; });
    for (const TCodeFileRec& r : recs) {
      const int row = List->rowCount();
      List->insertRow(row);
      auto* n = new QTableWidgetItem(QString::number(r.Number));
      n->setData(Qt::UserRole, r.Number);
      n->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      List->setItem(row, 0, n);
      List->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(r.Name)));
      Ref<IGrfObject> o = FLayer.GetAreaObject(r.Number);
      auto* a = new QTableWidgetItem(o ? QString::fromStdString(FormatNumber(std::round(o->AreaSize()), 3, false))
                                       : QString());
      a->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      List->setItem(row, 2, a);
      if (r.Number == Focus || (Focus == 0 && row == 0)) List->selectRow(row);
    }
    UpdateActions();
  }

  void UpdateActions() {
    const bool on = FEdit && Selected(nullptr);
    for (QToolButton* b : {EditBtn, RenameBtn, DeleteBtn}) b->setEnabled(on);
    if (ChooseBtn) ChooseBtn->setEnabled(Selected(nullptr));
  }

  void Choose() {
    TCodeFileRec r;
    if (!Selected(&r)) return;
    Chosen = r.Number;
    accept();
  }

  bool Selected(TCodeFileRec* Rec) {
    const int row = List->currentRow();
    if (row < 0 || !List->item(row, 0) || List->selectedItems().isEmpty()) return false;
    if (Rec) {
      Rec->Number = List->item(row, 0)->data(Qt::UserRole).toInt();
      Rec->Name = List->item(row, 1) ? List->item(row, 1)->text().toStdString() : std::string();
    }
    return true;
  }

  void EditBtnClick() {
    TCodeFileRec r;
    if (!Selected(&r)) return;
    if (!SecPrompts().Question("Editovat oblast č. " + std::to_string(r.Number) + " - " + r.Name + "?")) return;
    const std::int32_t n = r.Number;
    reject();
    SecEditation(FLayer, n);
  }
  void RenameBtnClick() {
    TCodeFileRec r;
    if (Selected(&r)) SecRename(FLayer, r.Number);
    Reread(r.Number);
    List->setFocus();
  }
  void DeleteBtnClick() {
    TCodeFileRec r;
    if (!Selected(&r)) return;
    if (!SecPrompts().Question("Vymazat oblast č. " + std::to_string(r.Number) + " - " + r.Name + "?")) return;
    SecDelete(FLayer, r.Number);
    Reread(0);
  }

  QToolButton* EditBtn = nullptr;
  QToolButton* RenameBtn = nullptr;
  QToolButton* DeleteBtn = nullptr;
  QTableWidget* List = nullptr;
  QPushButton* ChooseBtn = nullptr;

private:
  TLayerArea& FLayer;
  bool FEdit;
};

// --- the action module ---------------------------------------------------------------------------

class TLayerSecActions : public TMapActionModule {
public:
  static constexpr const char* StaticClassName = "TLayerSecActions";
  TLayerSecActions(QObject* Owner, TMapGUI* GUI, Ref<TLayerArea> Layer)
      : TMapActionModule(Owner), FGUI(GUI), FLayer(std::move(Layer)) {
    setObjectName(QString::fromLatin1(StaticClassName));
    A_RegBrw = AddAction("A_RegBrw", "Seznam oblastí...", -1);
    A_RegBrw->setToolTip(QString::fromUtf8("Seznam oblastí vlivu"));
    A_RegAdd = AddAction("A_RegAdd", "Nová oblast", -1);
    A_RegAdd->setToolTip(QString::fromUtf8("Přidat novou oblast vlivu"));
    for (QAction* a : {A_RegBrw, A_RegAdd}) a->setProperty("Category", QString::fromUtf8("Nástroje"));
    connect(A_RegBrw, &QAction::triggered, this, [this] { SecBrowse(*FLayer); });
    connect(A_RegAdd, &QAction::triggered, this, [this] { SecCreation(*FLayer); });
  }
  void Activate() override {
    TTbMainMenu* menu = FGUI ? FGUI->MainMenuBar() : nullptr;
    Ref<TMapMenuItem> tools = menu ? menu->GetItem("ToolsMnu") : nullptr;
    if (!tools) return;
    Ref<TMapMenuItem> sub = tools->Add(mikItem, "Ref", SecToolsMenuPosition);
    sub->SetCaption(SecCaption);
    sub->Add(mikItem, "RegBrw", -1)->SetAction(A_RegBrw);
    sub->Add(mikItem, "RegAdd", -1)->SetAction(A_RegAdd);
  }
  void UpdateActions() override {
    for (QAction* a : {A_RegBrw, A_RegAdd}) a->setEnabled(a->isVisible() && !TestGlobalFlag(gfProcessRunning));
  }
  void RegisterRights(const Ref<IRightsReg>& Rights) override {
    if (!Rights) return;
    Rights->RegisterRight(SecBrowseRight, "Nástroje\\Oblasti vlivu\\Seznam", sgAdministrators);
    Rights->RegisterRight(SecEditRight, "Nástroje\\Oblasti vlivu\\Editace", sgAdministrators);
    SecRegisterRights(*FLayer, *Rights);
  }
  void RefreshRights(const Ref<IRightsMgr>& Rights) override {
    A_RegBrw->setVisible(Rights && Rights->HasRight(SecBrowseRight));
    A_RegAdd->setVisible(Rights && Rights->HasRight(SecEditRight));
  }

  QAction* A_RegBrw;
  QAction* A_RegAdd;

private:
  TMapGUI* FGUI;
  Ref<TLayerArea> FLayer;
};

}  // namespace

// The dialogs stand over the window that asks (the area browser when it runs).
QWidget* DialogOwner() {
  QWidget* modal = QApplication::activeModalWidget();
  return modal ? modal : MainForm();
}

TSecPrompts& SecPrompts() {
  static TSecPrompts p{
      [](std::int32_t& Number, std::string& Name) {
        TInputEditDlg dlg(DialogOwner());
        // Area 0 stands for "no area" in the rights: the areas start at 1.
        dlg.AddInteger("Číslo", 50, Number, 1, 2147483647, 0, "", ipRequired);
        dlg.AddString("Název", 100, Name, 0, 0, "", ipRequired);
        return dlg.Execute("Vytvořit novou oblast?");
      },
      [](std::int32_t Number, std::string& Name) {
        TInputEditDlg dlg(DialogOwner());
        dlg.AddString("Název", 100, Name, 0, 0, "", ipRequired);
        return dlg.Execute("Přejmenovat oblast č. " + std::to_string(Number));
      },
      [](const std::string& Text) { return MessageQuestion(Text); },
      StartEditMode,
  };
  return p;
}

TSecHooks& SecHooks() {
  static TSecHooks h;
  return h;
}

bool SecHasEditRight() { return HasRight(SecEditRight); }
bool SecHasBrowseRight() { return HasRight(SecBrowseRight); }

std::int32_t SecFreeNumber(TLayerArea& Layer) {
  Ref<IGrfFile> obj = Layer.ObjFile();
  const std::int32_t n = obj ? obj->FreeIdtNumber(SecIdt(0)) : 1;
  return n < 1 ? 1 : n;
}

bool SecCreation(TLayerArea& Layer) {
  if (!TablesThere(Layer)) return false;
  if (!SecHasEditRight()) {
    MessageWarning("Nemáte právo tvořit oblasti!");
    return false;
  }
  Ref<ICodeFile> codes = Codes(Layer);
  std::int32_t number = SecFreeNumber(Layer);
  std::string name;
  // A number or a name already in the list asks again with what was entered. The code is
  // written with the object and the drawing, once the drawing is accepted; the lock on the
  // object keeps the number from other users until then.
  for (;;) {
    if (!SecPrompts().NewArea(number, name)) return false;
    if (number >= 1 && !codes->Exists(SecCode, number) && !codes->Exists(SecCode, name)) break;
  }
  if (!Lock(Layer, number, "tvorba oblasti")) return false;
  auto area = MakeRef<tObjArea>();
  area->SetLayerType(ltSec);
  area->SetTableName(ObjTable(Layer));
  area->SetIdt(SecIdt(number));
  area->SetLabelText(0, name);
  Ref<TLayerArea> self(&Layer);
  if (!SecPrompts().Edit(area, [self](bool Ok, const Ref<IGrfObject>& O) { SecCreationDone(*self, Ok, O); })) {
    Release(Layer, number);
    return false;
  }
  return true;
}

void SecCreationDone(TLayerArea& Layer, bool Ok, const Ref<IGrfObject>& Obj) {
  if (!Obj) return;
  const std::int32_t number = Obj->Number();
  Release(Layer, number);
  // An abandoned drawing has nothing written to take back.
  if (!Ok) return;
  Ref<ICodeFile> codes = Codes(Layer);
  Ref<IGrfFile> obj = Layer.ObjFile();
  if (!codes || !obj) return;
  SetLabelPoint(Obj);
  const std::string name = Obj->GetLabelText(0);
  const bool written = WriteInOneTransaction(Layer, "tvorba oblasti", [&] {
    // Another user may have taken the name while this one drew.
    if (!codes->Add(SecCode, SecCaption, number, name)) {
      MessageError("Oblast č. " + std::to_string(number) + " - " + name + " nelze zapsat do číselníku!");
      return false;
    }
    if (!obj->ObjectInsert(Obj, true)) {
      MessageError("Chyba při zápisu grafického objektu");
      return false;
    }
    return WriteDrawing(Layer, Obj);
  });
  if (!written) return;
  RegisterRightsAnew();
  RedrawMaps();
}

bool SecEditation(TLayerArea& Layer, std::int32_t Sector) {
  if (!Layer.ExistsObjFile()) {
    MessageWarning("Soubor oblastí vlivu nenalezen!");
    return false;
  }
  if (!SecHasEditRight()) {
    MessageWarning("Nemáte právo editovat oblasti!");
    return false;
  }
  Ref<IGrfObject> stored = Layer.ObjFile()->ObjectReadGrf(SecIdt(Sector));
  // An area without its object has no shape to edit.
  if (!stored) {
    MessageWarning("Grafický objekt sektoru nenalezen");
    return false;
  }
  if (!Lock(Layer, Sector, "editace oblasti")) return false;
  stored->SetLayerType(ltSec);
  const TMapRectF old = ContoursRect(Contours(stored));
  Ref<TLayerArea> self(&Layer);
  if (!SecPrompts().Edit(stored, [self, old](bool Ok, const Ref<IGrfObject>& O) {
        SecEditationDone(*self, Ok, O, old);
      })) {
    Release(Layer, Sector);
    return false;
  }
  return true;
}

void SecEditationDone(TLayerArea& Layer, bool Ok, const Ref<IGrfObject>& Obj, const TMapRectF& OldRect) {
  if (!Layer.ExistsObjFile() || !Obj) return;
  const std::int32_t number = Obj->Number();
  Release(Layer, number);
  if (!Ok) return;
  SetLabelPoint(Obj);
  // The object and its drawing change together or not at all: a shape that cannot be stored
  // leaves no drawing of it.
  const bool written = WriteInOneTransaction(Layer, "editace oblasti", [&] {
    if (!Layer.ObjFile()->ObjectReplace(Obj, true)) {
      MessageError("Chyba při zápisu grafického objektu");
      return false;
    }
    return DeleteDrawing(Layer, number, MapRectUnion(OldRect, ContoursRect(Contours(Obj)))) && WriteDrawing(Layer, Obj);
  });
  if (written) RedrawMaps();
}

bool SecRename(TLayerArea& Layer, std::int32_t Sector) {
  if (!Layer.ExistsObjFile()) {
    MessageWarning("Soubor oblastí vlivu nenalezen!");
    return false;
  }
  Ref<ICodeFile> codes = Codes(Layer);
  if (!Layer.ExistsDataFile() || !codes) {
    MessageWarning("Datový soubor oblastí vlivu nenalezen!");
    return false;
  }
  if (!SecHasEditRight()) {
    MessageWarning("Nemáte právo přejmenovávat oblasti!");
    return false;
  }
  std::string name = codes->Name(SecCode, Sector, "");
  // The code, the object and the drawing's text take the name in one transaction. A name the list
  // refuses (another area's) asks again with what was entered.
  for (;;) {
    if (!SecPrompts().NewName(Sector, name)) return false;
    bool refused = false;
    const bool written = WriteInOneTransaction(Layer, "přejmenování oblasti", [&] {
      if (!codes->Replace(SecCode, SecCaption, Sector, name)) {
        refused = true;
        return false;
      }
      std::string why;
      Ref<IGrfObject> obj = Layer.ObjFile()->ObjectReadGrf(SecIdt(Sector), why);
      if (!obj) {
        MessageError(why.empty() ? std::string("Grafický objekt sektoru nenalezen") : why);
        return false;
      }
      obj->SetAppData("Name", name);
      obj->SetLabelText(0, name);
      if (!Layer.ObjFile()->ObjectReplace(obj, true)) {
        MessageWarning("Chyba při zápisu grafického objektu");
        return false;
      }
      Ref<IPileFile> pile = Layer.PileFile();
      const TReadResult r = pile->Modify(pmNone, "Úprava objektů kresby sektoru", ContoursRect(Contours(obj)),
                                         [&](const Ref<IPileElement>& E, bool& Changed) {
                                           if (E->Kind() != pkText || E->Number() != Sector) return;
                                           if (Ref<IPileText> t = QueryInterface<IPileText>(E)) {
                                             t->SetText(name);
                                             Changed = true;
                                           }
                                         });
      if (r != lrError) return true;
      MessageWarning("Chyba při úpravě objektů kresby");
      return false;
    });
    if (written) break;
    if (!refused) return false;
  }
  // The caption of the area's right is its name.
  RegisterRightsAnew();
  RedrawMaps();
  return true;
}

bool SecDelete(TLayerArea& Layer, std::int32_t Sector) {
  if (!TablesThere(Layer)) return false;
  if (!SecHasEditRight()) {
    MessageWarning("Nemáte právo mazat oblasti!");
    return false;
  }
  Ref<ICodeFile> codes = Codes(Layer);
  if (!codes->Exists(SecCode, Sector)) {
    MessageWarning("Oblast č. " + std::to_string(Sector) + " neexistuje!");
    return false;
  }
  // The code, the object and the drawing go in one transaction. A code without its object goes
  // alone, said: nothing else is left of that area.
  bool objectFound = true;
  const bool written = WriteInOneTransaction(Layer, "vymazání oblasti", [&] {
    if (!codes->Delete(SecCode, Sector)) {
      MessageError("Oblast č. " + std::to_string(Sector) + " se nepodařilo vymazat z číselníku!");
      return false;
    }
    Ref<IGrfObject> obj = Layer.ObjFile()->ObjectReadGrf(SecIdt(Sector));
    if (!obj) {
      MessageError("Grafický objekt sektoru nenalezen");
      objectFound = false;
      return true;
    }
    if (!Layer.ObjFile()->ObjectDelete(SecIdt(Sector))) {
      MessageWarning("Chyba při mazání grafického objektu");
      return false;
    }
    return DeleteDrawing(Layer, Sector, ContoursRect(Contours(obj)));
  });
  if (!written) return false;
  RegisterRightsAnew();
  if (!objectFound) return false;
  RedrawMaps();
  return true;
}

bool SecBringInLine(TLayerArea& Layer, const std::vector<std::int32_t>& Sectors) {
  Ref<ICodeFile> codes = Codes(Layer);
  Ref<IGrfFile> objects = Layer.ObjFile();
  Ref<IPileFile> pile = Layer.PileFile();
  if (Sectors.empty() || !codes || !objects || !Layer.ExistsObjFile() || !pile || !Layer.ExistsPileFile())
    return false;
  // The code list remembers names it has looked up, which the undo has not told it of.
  codes->ClearCache();
  const bool written = WriteInOneTransaction(Layer, "", [&] {
    bool all = true;
    for (const std::int32_t number : Sectors) {
      Ref<IGrfObject> obj = objects->ObjectReadGrf(SecIdt(number));
      // The drawing of the shape before the undo may stand anywhere the area ever stood: the
      // whole extent of the drawing is looked through (an areas' layer holds few of them).
      const TMapRectF extent = pile->GlobalInfo().Rect;
      const TMapRectF everywhere = obj ? MapRectUnion(extent, ContoursRect(Contours(obj))) : extent;
      if (!DeleteDrawing(Layer, number, everywhere)) return false;
      if (!obj) {
        if (codes->Exists(SecCode, number) && !codes->Delete(SecCode, number)) {
          MessageError("Oblast č. " + std::to_string(number) + " se nepodařilo vymazat z číselníku!");
          all = false;
        }
        continue;
      }
      obj->SetLayerType(ltSec);
      std::string name = obj->GetLabelText(0);
      TCodeFileRec code;
      const bool listed = codes->Read(SecCode, number, code);
      if (name.empty()) name = listed ? code.Name : std::string();
      if (!listed || code.Name != name) {
        const bool ok = listed ? codes->Replace(SecCode, SecCaption, number, name)
                               : codes->Add(SecCode, SecCaption, number, name);
        if (!ok) {
          MessageError("Oblast č. " + std::to_string(number) + " - " + name + " nelze zapsat do číselníku!");
          all = false;
        }
      }
      if (obj->GetLabelText(0).empty()) obj->SetLabelText(0, name);
      all = WriteDrawing(Layer, obj) && all;
    }
    return all;
  });
  codes->ClearCache();
  RegisterRightsAnew();
  RedrawMaps();
  return written;
}

int SecListenToReplays(TLayerArea& Layer) {
  TLayerArea* layer = &Layer;
  return AddArchiveReplayListener([layer](const std::vector<TArchiveReplayedRow>& Rows) {
    Ref<IGrfFile> objects = layer->ObjFile();
    if (!objects) return;
    const TJivFullName name = objects->FetchFullName();
    // The archive names the database the table's own way, which an alias of the layer's name
    // need not match.
    std::string database = name.DatabaseName;
    if (Ref<IjivDataSource> ds = objects->FetchDataSource())
      if (Ref<IjivDatabase> db = ds->GetDatabase()) database = db->GetName();
    std::vector<std::int32_t> sectors;
    for (const TArchiveReplayedRow& r : Rows) {
      if (!AnsiSameText(r.TableName, name.TableName) ||
          !(AnsiSameText(r.Database, database) || AnsiSameText(r.Database, name.DatabaseName)))
        continue;
      if (r.Idt.Kind != 3 || r.Idt.Level != SecLevel || r.Idt.Number < 1) continue;
      if (std::find(sectors.begin(), sectors.end(), r.Idt.Number) == sectors.end()) sectors.push_back(r.Idt.Number);
    }
    if (!sectors.empty()) SecBringInLine(*layer, sectors);
  });
}

void SecRegisterRights(TLayerArea& Layer, IRightsReg& Rights) {
  Ref<IAsc> asc = TablesASC();
  if (!asc || !asc->GetEnabledModule(amSectorRights)) return;
  Rights.RegisterRight("Sec\\0", "Aktivní oblasti vlivu\\mimo oblasti ", sgUsers);
  TCodeFileRecs recs;
  if (Ref<ICodeFile> codes = Codes(Layer)) codes->ReadAll(SecCode, recs);
  for (const TCodeFileRec& r : recs)
    Rights.RegisterRight(TLayerArea::SectorRightPath(r.Number), "Aktivní oblasti vlivu\\" + r.Name, sgUsers);
}

void SecBrowse(TLayerArea& Layer) {
  if (!Codes(Layer) || !Layer.ExistsDataFile()) {
    MessageError("Soubor Sector nenalezen!");
    return;
  }
  TSecBrw dlg(Layer, SecHasEditRight());
  dlg.exec();
}

bool SecSelect(TLayerArea& Layer, std::int32_t& Sector) {
  if (!Codes(Layer) || !Layer.ExistsDataFile()) {
    MessageError("Soubor Sector nenalezen!");
    return false;
  }
  TSecBrw dlg(Layer, false, true, Sector);
  if (dlg.exec() != QDialog::Accepted || dlg.Chosen == 0) return false;
  Sector = dlg.Chosen;
  return true;
}

void RegisterSecActions(TLayerArea& Layer) {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  if (!gui || gui->Active()) return;
  const auto& names = gui->RegisteredActionModules();
  if (std::find(names.begin(), names.end(), TLayerSecActions::StaticClassName) != names.end()) return;
  TMapGUI* g = gui.get();
  Ref<TLayerArea> layer(&Layer);
  gui->RegisterActionModule(TLayerSecActions::StaticClassName,
                            [g, layer](QObject* Owner) { return new TLayerSecActions(Owner, g, layer); });
}

}  // namespace korvi
