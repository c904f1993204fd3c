#include "greenery/maintenance/Tb_Udrzba.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>

#include "base/R_GlobalFlags.h"
#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "greenery/Korvi_WorkTransaction.h"
#include "greenery/maintenance/F_UdrzbaBrw.h"
#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "objects/R_GrfAttr.h"
#include "rtl/SysUtils.h"
#include "ui/R_Cursor.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr const char* NoAreaText = "Oblast údržby není zadána";
constexpr std::uint16_t SurfaceLevel = 210;
TTbUdrzba* TheUdrzbaToolBar = nullptr;

// The modes during which the active area rests: editing, constructions, connections, printing and
// the record updates; viewing, selecting and measuring leave it.
TOperatingModeTypes UdrzbaBlockingModes() {
  TOperatingModeTypes s = 0;
  for (TOperatingModeType m :
       {omIdent, omEditPoint, omEditLine, omEditArea, omEditText, omEditArc, omEditEllipse, omEditDimension,
        omEditPicture, omEditGroup, omEquidistantLine, omIntersection, omInterpolation, omDropper, omPrint, omCutOut,
        omGrfTran, omGrfAlign, omStnConnect, omAdrConnect, omRdnConnect, omLgtConnect, omGrfLabel, omCreateByStn,
        omConnect, omJumper, omContent, omMonitoring, omUdiLap, omCollision, omTrailingCurve, omTrailingSpline,
        omViewTriangle, omViewExit, omViewCurve, omSelectArea, omDbUpdate})
    s |= ModeBit(m);
  return s;
}

}  // namespace

TUdrzbaToolBarHooks& UdrzbaToolBarHooks() {
  static TUdrzbaToolBarHooks hooks;
  return hooks;
}

TTbUdrzba::TTbUdrzba(QWidget* Owner) : TMapGUIToolBar(Owner) { TheUdrzbaToolBar = this; }

TTbUdrzba::~TTbUdrzba() {
  if (TheUdrzbaToolBar == this) TheUdrzbaToolBar = nullptr;
}

TTbUdrzba* TTbUdrzba::Instance() { return TheUdrzbaToolBar; }

void TTbUdrzba::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  FToolBar->addSeparator();
  FFind = AddCommand("A_FindUdrzba", "Vyhledat objekty údržby", "Vyhledá objekty zvolené oblasti údržby", 370,
                     &TTbUdrzba::A_FindUdrzbaExecute);
  FToolBar->addSeparator();
  FLabel = new QLabel(QString::fromUtf8(NoAreaText), FToolBar);
  FLabel->setObjectName("UdrzbaName");
  FToolBar->addWidget(FLabel);
  FToolBar->addSeparator();
  FSelect = AddCommand("A_SelectUdrzba", "Výběr aktivní oblasti údržby", "Vybere aktivní oblast údržby ze seznamu", 382,
                       &TTbUdrzba::A_SelectUdrzbaExecute);
  FApply = AddCommand("A_ApplyUdrzba", "Nastavení  oblasti údržby",
                      "Do vybraných objektů nastaví příslušnost k zvolené oblasti údržby", 379,
                      &TTbUdrzba::A_ApplyUdrzbaExecute);
  FFilter = AddCommand("A_FilterUdrzba", "Filtr objektů oblasti údržby",
                       "Nastaví či zruší filtr objektů oblastí údržby\npro zobrazení a další operace", 381,
                       &TTbUdrzba::A_FilterUdrzbaExecute);
  FFilter->setCheckable(true);
}

QAction* TTbUdrzba::AddCommand(const char* Name, const char* Caption, const char* Hint, int Image,
                               void (TTbUdrzba::*Execute)()) {
  auto* a = new QAction(QString::fromUtf8(Caption), FToolBar);
  a->setObjectName(Name);
  a->setToolTip(QString::fromUtf8(Hint));
  a->setProperty("ImageIndex", Image);
  QObject::connect(a, &QAction::triggered, this, [this, Execute] { (this->*Execute)(); });
  FToolBar->addAction(a);
  TBActions.push_back(a);
  return a;
}

void TTbUdrzba::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Aktivní oblast údržby"));
  // At the top or the bottom only.
  SetDockableTo(0x3);
  SetDockPlace(2, 1);
  SetDefaultVisible(true);
  FUdrzba = 0;
}

std::string TTbUdrzba::AreaName(std::int32_t Id) {
  return TUdrzbaBrw::DodejNazev(Id, "???", UdrzbaWorkTable(), UdrzbaWorkPassword());
}

bool TTbUdrzba::ChooseArea(std::int32_t& Id) { return TUdrzbaBrw::Vyber(Id, false); }
bool TTbUdrzba::ChooseFilter(std::string& Filter) { return TUdrzbaBrw::NastaveniFiltruObjektu(Filter); }
void TTbUdrzba::Warning(const std::string& Text) { MessageWarning(Text); }
void TTbUdrzba::Error(const std::string& Text) { MessageError(Text); }
bool TTbUdrzba::Question(const std::string& Text) { return MessageQuestion(Text); }
void TTbUdrzba::MapWarning(const std::string& Key, const std::string& Text) { MapMsgWarning(Key, Text); }
bool TTbUdrzba::MapConfirm(const std::string& Key, const std::string& Text) { return MapMsgConfirm(Key, Text, false); }

bool TTbUdrzba::Busy() { return TestGlobalFlag(gfProcessRunning); }

bool TTbUdrzba::Blocked() {
  const Ref<IMapOMD> omd = ViewOMD();
  return omd && (omd->RunningModes() & UdrzbaBlockingModes()) != 0;
}

void TTbUdrzba::ShowArea(std::int32_t Id, const std::string& Name) {
  if (FLabel) FLabel->setText(QString::fromStdString(" " + std::to_string(Id) + " - " + Name));
}

void TTbUdrzba::ShowNone() {
  if (FLabel) FLabel->setText(QString::fromUtf8(NoAreaText));
}

void TTbUdrzba::SetAktivniUdrzba(std::int32_t Value) {
  if (Value == 0) return;
  const std::string name = AreaName(Value);
  if (name == "???") return;
  FUdrzba = Value;
  ShowArea(Value, name);
}

void TTbUdrzba::A_SelectUdrzbaExecute() {
  std::int32_t id = FUdrzba;
  if (!ChooseArea(id)) return;
  FUdrzba = id;
  ShowArea(id, AreaName(id));
}

void TTbUdrzba::A_ApplyUdrzbaExecute() {
  const TUdrzbaToolBarHooks& h = UdrzbaToolBarHooks();
  const Ref<IGrfFile> file = h.ActiveFile ? h.ActiveFile() : nullptr;
  if (!file) return;
  if (FUdrzba == 0) A_SelectUdrzbaExecute();
  if (FUdrzba == 0) return;
  const std::string table = file->FetchTableName();
  if (h.FileAccess && !h.FileAccess(table)) {
    Warning("Nemáte právo aktivního přístupu k databázím údržby " + table);
    return;
  }
  if (!Question("Zařadit objekt/y do aktivní oblasti údržby ?")) return;
  // One undo step for the whole assignment, closed however the work ends.
  struct TStep {
    Ref<IArchiveMgr> A;
    TStep(Ref<IArchiveMgr> Archive, const std::string& Database) : A(std::move(Archive)) {
      if (A) A->MemoryBegin("Záměna příslušnosti k oblasti údržby", Database);
    }
    ~TStep() {
      if (A) A->MemoryEnd();
    }
  } step(TablesArchive(), file->FetchDatabaseName());
  const std::vector<TGrfIdt> selected = h.Selected ? h.Selected() : std::vector<TGrfIdt>{};
  std::string failed;
  for (const TGrfIdt& idt : selected) {
    if (idt.Specif == FUdrzba) continue;
    if (idt.Level != SurfaceLevel && idt.Kind != 3) continue;
    std::string why;
    Ref<IGrfObject> obj = file->ObjectReadGrf(idt, why);
    if (!obj) {
      WriteLog(mtErr, "TTbUdrzba.A_ApplyUdrzbaExecute: " + GrfIdtText(idt) + " " + why);
      failed += "\r" + GrfIdtText(idt);
      continue;
    }
    TGrfIdt moved = idt;
    moved.Level = SurfaceLevel;
    moved.Specif = FUdrzba;
    obj->SetIdt(moved);
    if (idt.Level != SurfaceLevel) {
      // A surface of the area object's outline; the object itself stays as it is.
      if (!file->ObjectAdd(Ref<IMapObject>(obj), true)) failed += "\r" + GrfIdtText(idt);
      continue;
    }
    // The surface is stored under the area before its old record goes, both in one transaction
    // of the file's database: a refused write leaves the surface where it was, never lost.
    TKorviWorkTransaction tran(file);
    const bool ok = tran.Started() && Written("add", file->ObjectAdd(Ref<IMapObject>(obj), true)) &&
                    Written("delete", file->ObjectDelete(idt)) && Written("commit", true) && tran.Commit();
    if (!ok) {
      WriteLog(mtErr, "TTbUdrzba.A_ApplyUdrzbaExecute: " + GrfIdtText(idt) + " " + file->FetchLastErrorStr());
      tran.Rollback();
      failed += "\r" + GrfIdtText(idt);
    }
  }
  if (h.ClearSelection) h.ClearSelection();
  if (!failed.empty()) Error("Tyto objekty se nepodařilo zařadit do aktivní oblasti údržby:" + failed);
}

void TTbUdrzba::A_FindUdrzbaExecute() {
  const TUdrzbaToolBarHooks& h = UdrzbaToolBarHooks();
  const Ref<IGrfFile> file = h.ActiveFile ? h.ActiveFile() : nullptr;
  if (!file) return;
  std::int32_t id = FUdrzba;
  if (!ChooseArea(id)) return;
  std::vector<TGrfIdt> found;
  {
    const TCursor cursor = ScreenCursor();
    SetScreenCursor(crHourGlass);
    for (std::uint8_t kind = 1; kind <= 9; ++kind)
      file->ReadObjects(pmNone, "", TGrfIdt::Make(kind, SurfaceLevel, id, 0),
                        TGrfIdt::Make(kind, SurfaceLevel, id, 2147483647), "",
                        TGrfReadProc([&](const Ref<IGrfObject>& O) { found.push_back(O->Idt()); }));
    SetScreenCursor(cursor);
  }
  if (found.empty()) {
    MapWarning("Výběr objektů údržby\\Nenalezení objektů", "Nenalezen žádný objekt!");
    return;
  }
  bool join = false;
  if (h.SelectCount && h.SelectCount() > 0)
    join = MapConfirm("Výběr objektů údržby\\Přidat k existujícímu výběru",
                      "Nalezeno " + std::to_string(found.size()) + " objektů.\rPřidat k existujícímu výběru ?");
  if (h.SetSelection) h.SetSelection(found, join);
  if (h.ViewSelection) h.ViewSelection();
}

void TTbUdrzba::A_FilterUdrzbaExecute() {
  const TUdrzbaToolBarHooks& h = UdrzbaToolBarHooks();
  const std::string old = h.ActiveFilter ? h.ActiveFilter() : std::string();
  std::string filter = old;
  // A cancelled list clears the filter.
  if (!ChooseFilter(filter)) filter.clear();
  if (filter == old) return;
  if (h.SetActiveFilter) h.SetActiveFilter(filter);
  if (h.RedrawFiltered) h.RedrawFiltered();
}

void TTbUdrzba::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  FActiveTableName = Cfg->ReadString(Section, "UdrzbaGrfTblName", "");
  FUdrzba = Cfg->ReadInteger(Section, "Udrzba", 0);
  if (FUdrzba == 0) return;
  const std::string name = AreaName(FUdrzba);
  if (name == "???") {
    FUdrzba = 0;
    ShowNone();
  } else {
    ShowArea(FUdrzba, name);
  }
}

void TTbUdrzba::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  Cfg->WriteInteger(Section, "Udrzba", FUdrzba);
  Cfg->WriteString(Section, "UdrzbaGrfTblName", FActiveTableName);
}

void TTbUdrzba::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  const TUdrzbaToolBarHooks& h = UdrzbaToolBarHooks();
  const bool busy = Busy();
  const std::string active = h.ActiveTableName ? h.ActiveTableName() : std::string();
  // Another active graphic file drops the active area.
  if (active != FActiveTableName) {
    FActiveTableName = active;
    FUdrzba = 0;
    ShowNone();
  }
  const std::string udrzba = UdrzbaGrfName();
  const bool enabled = UdrzbaUsed() && !udrzba.empty() && UpperCase(UdrzbaWorkTable()) == UpperCase(udrzba) &&
                       !Blocked();
  const std::initializer_list<QAction*> commands{FFind, FSelect, FApply, FFilter};
  if (enabled && !active.empty() && h.ActiveLevel && h.ActiveLevel() == SurfaceLevel) {
    for (QAction* a : commands) a->setVisible(true);
    FLabel->setVisible(true);
    FLabel->setEnabled(true);
    FSelect->setEnabled(!busy);
    FFilter->setEnabled(!busy);
    FFilter->setChecked(!busy && h.ActiveFilter && !h.ActiveFilter().empty());
    // The active file is there: the active table's name is known only for one.
    FApply->setEnabled(!busy && h.SelectCount && h.SelectCount() > 0);
    FFind->setEnabled(!busy);
  } else {
    for (QAction* a : commands) a->setEnabled(false);
    FLabel->setEnabled(false);
  }
}

}  // namespace korvi
