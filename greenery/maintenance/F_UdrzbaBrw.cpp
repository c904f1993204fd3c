#include "greenery/maintenance/F_UdrzbaBrw.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QToolBar>

#include <limits>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_BrwKit.h"
#include "dbaccess/tables/S_LockFile.h"
#include "greenery/maintenance/F_UdrzbaDlg.h"
#include "greenery/maintenance/F_UdrzbaOpBrw.h"
#include "layers/grf/I_GrfLayerState.h"
#include "greenery/maintenance/R_UdrzbaBrwKit.h"
#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "greenery/maintenance/T_UdrzbaFiltr.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_GrfStream.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_GrfObject.h"
#include "objects/nonvisual/T_ObjStyles.h"
#include "rtl/SysUtils.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr const char* UdrzbaRightView = "Brw\\Udrzba\\View";
constexpr const char* UdrzbaNoRightText = "Nemáte právo prohlížet databázi oblastí údržby";

// The style of the surfaces (level 210, area objects) in an area's style set.
std::string SurfaceStyleName() { return std::to_string(UdrzbaSurfaceLevel) + "\\3"; }

}  // namespace

TUdrzbaBrwHooks& UdrzbaBrwHooks() {
  static TUdrzbaBrwHooks hooks;
  return hooks;
}

std::function<bool()> TUdrzbaBrw::FileAccess;

TUdrzbaBrw::TUdrzbaBrw(QWidget* Owner) : TBrowserDlg(Owner) {
  setObjectName("UdrzbaBrw");
  QToolBar* bar = Toolbar();
  auto add = [&](const char* Name, const char* Hint, void (TUdrzbaBrw::*Click)()) {
    return UdrzbaBrwButton(bar, Name, Hint, [this, Click] { (this->*Click)(); });
  };
  FShowBtn = add("ShowBtn", "Prohlížení záznamu", &TUdrzbaBrw::ShowBtnClick);
  FInsertBtn = add("InsertBtn", "Nový záznam", &TUdrzbaBrw::InsertBtnClick);
  FEditBtn = add("EditBtn", "Editace záznamu", &TUdrzbaBrw::EditBtnClick);
  FDeleteBtn = add("DeleteBtn", "Vymazání záznamu", &TUdrzbaBrw::DeleteBtnClick);
  FOperaceBtn = add("OperaceBtn", "Operace oblasti údržby", &TUdrzbaBrw::OperaceBtnClick);
  // The looks of the area's objects, one item per kind of object drawn for it (the surfaces).
  FAtributyBtn = UdrzbaBrwButton(bar, "AtributyBtn", "Atributy objektů oblasti údržby",
                                 [this] { AtributyBtnClick(FAtributyV1); });
  auto* looks = new QMenu(this);
  looks->setObjectName("AtributyMenu");
  FAtributyV1 = looks->addAction(QString::number(UdrzbaSurfaceLevel));
  FAtributyV1->setObjectName("AtributyV1");
  FAtributyV1->setData(1);
  connect(FAtributyV1, &QAction::triggered, this, [this] { AtributyBtnClick(FAtributyV1); });
  FAtributyBtn->setMenu(looks);
  FNastavVseBtn = add("NastavPlatnostVseBtn", "Označit všechny oblasti údržby", &TUdrzbaBrw::NastavPlatnostVseBtnClick);
  FZrusVseBtn = add("ZrusPlatnostVseBtn", "Zrušit označení všech oblastí údržby", &TUdrzbaBrw::ZrusPlatnostVseBtnClick);
  FCountPnl = new QLabel(bar);
  FCountPnl->setObjectName("FilterCountPnl");
  FCountPnl->setMinimumWidth(40);
  FCountPnl->setAlignment(Qt::AlignCenter);
  FCountAction = bar->addWidget(FCountPnl);
  for (QAction* a : {FNastavVseBtn, FZrusVseBtn, FCountAction}) a->setVisible(false);
  // The filter list checks its areas: the check state follows the chosen set whenever the main
  // column's text is asked, and a click on a check box toggles the area in it.
  TjivBrowser* grid = Grid();
  auto prevInit = grid->OnInitNode;
  grid->OnInitNode = [this, prevInit](TcrCustomTreeView* Sender, PVirtualNode Node) {
    if (prevInit) prevInit(Sender, Node);
    if (FFilterMode && Node) Node->CheckType = ctCheckBox;
  };
  auto prevText = grid->OnGetText;
  grid->OnGetText = [this, prevText](TcrCustomTreeView* Sender, PVirtualNode Node, int Column, TVSTTextType Type,
                                     std::string& Text) {
    if (prevText) prevText(Sender, Node, Column, Type, Text);
    if (!FFilterMode || !Node || Column != Grid()->Header().MainColumn()) return;
    const void* rec = nullptr;
    bool checked = false;
    if (Grid()->GetRecordPointer(Node, rec) && rec && FDataSource)
      checked = FSele.count(FDataSource->GetTrueValue(rec, "Id").AsInteger()) > 0;
    Node->CheckType = ctCheckBox;
    Node->CheckState = checked ? csCheckedNormal : csUncheckedNormal;
  };
  auto prevChecked = grid->OnChecked;
  grid->OnChecked = [this, prevChecked](TcrCustomTreeView* Sender, PVirtualNode Node) {
    if (prevChecked) prevChecked(Sender, Node);
    const void* rec = nullptr;
    if (!FFilterMode || !Node || !FDataSource || !Grid()->GetRecordPointer(Node, rec) || !rec) return;
    ToggleArea(FDataSource->GetTrueValue(rec, "Id").AsInteger());
  };
  connect(Grid(), &QAbstractItemView::doubleClicked, this, [this] {
    if (FSelectMode) return;
    if (FEdit)
      EditBtnClick();
    else
      ShowBtnClick();
  });
}

TUdrzbaBrw::~TUdrzbaBrw() {
  if (FDb) FDb->Close();
}

TWizardFields TUdrzbaBrw::Wizards() {
  TWizardFields w(UdrzbaFields.size());
  for (std::size_t i = 0; i < w.size(); ++i) w[i].Name = UdrzbaFields[i].Name;
  w[0].LinkIndex = "Id";
  w[0].DefaultIndex = true;
  w[1].LinkIndex = "Nzv";
  w[1].Width = 150;
  w[2].LinkIndex = "Firm";
  w[2].DataType = wtSpecial;
  w[3].Width = 150;
  w[4].Visible = wvHide;
  w[4].Width = 100;
  w[4].Alignment = waLeftJustify;
  const TWizardDataType history[] = {wtCreationTime, wtCreationUser, wtUpdateTime, wtUpdateUser};
  for (int i = 0; i < 4; ++i) {
    TWizardField& f = w[5 + i];
    f.DataType = history[i];
    f.Visible = wvHide;
    f.ReadOnly = true;
    f.Agregation = i % 2 ? agCase : agInterval;
  }
  w[9].Visible = wvNever;  // the look of the surfaces is no column
  w[10].DataType = wtSelect;
  w[10].Visible = wvNever;
  w[10].Width = 20;
  w[10].Position = 1;
  w[10].ReadOnly = true;
  return w;
}

bool TUdrzbaBrw::Allowed(const std::string& Right) { return HasRight(Right); }
void TUdrzbaBrw::Info(const std::string& Text) { MessageInfo(Text); }
void TUdrzbaBrw::Warning(const std::string& Text) { MessageWarning(Text); }
void TUdrzbaBrw::Error(const std::string& Text) { MessageError(Text); }
bool TUdrzbaBrw::Question(const std::string& Text) { return MessageQuestion(Text); }
bool TUdrzbaBrw::RecordDialog(TUdrzbaRec& Rec, int Action) {
  return TUdrzbaDlg::Execute(Rec, "", UdrzbaWorkDatabase(), UdrzbaWorkTable(), UdrzbaWorkPassword(), Action, false);
}

void TUdrzbaBrw::RunExecute() {
  if (!Allowed(UdrzbaRightView)) {
    Info(UdrzbaNoRightText);
    return;
  }
  TJivError error;
  FDb = TUdrzbaFile::Open(TjivTableOpenOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize}, error);
  if (!FDb) {
    MessageJivOpenError("databáze programů oblastí údržby", UdrzbaWorkDatabase(), UdrzbaWorkTable() + UdrzbaSuffix,
                        JivErrorText(error));
    return;
  }
  FEdit = (!FileAccess || FileAccess()) && Allowed("Brw\\Udrzba\\Edit");
  if (FEdit) {
    // A synchronised table is changed only with the server's consent.
    std::string message;
    if (!UdrzbaSyncEditable(FDb->FetchDatabaseName(), FDb->FetchTableName(), message)) {
      Warning(message);
      FEdit = false;
    }
  }
  FDb->OpenFirm();
  InternalExecute(FDb->FetchDataSource()->Duplicate(), Wizards(), "Udrzba", "", "Seznam oblastí údržby");
}

void TUdrzbaBrw::Execute() {
  TUdrzbaBrw brw(MainForm());
  brw.RunExecute();
}

void TUdrzbaBrw::UpdateActions() {
  TBrowserDlg::UpdateActions();
  for (QAction* a : {FNastavVseBtn, FZrusVseBtn, FCountAction}) a->setVisible(FFilterMode);
  const bool selected = Grid()->IsSelected();
  for (QAction* a : {FInsertBtn, FEditBtn, FDeleteBtn, FOperaceBtn, FAtributyBtn}) a->setVisible(!FSelectMode);
  FShowBtn->setEnabled(selected);
  FInsertBtn->setEnabled(FEdit);
  for (QAction* a : {FEditBtn, FDeleteBtn, FOperaceBtn, FAtributyBtn, FAtributyV1}) a->setEnabled(FEdit && selected);
}

bool TUdrzbaBrw::ReadSelected(TUdrzbaRec& Rec) {
  if (!FDataSource || !FDb) return false;
  TBrwRecBuf buf(FDataSource);
  if (!Grid()->GetSelected(buf.Data.data())) return false;
  return FDb->ReadRec(FDataSource->GetTrueValue(buf.Data.data(), "Id").AsInteger(), Rec, true);
}

void TUdrzbaBrw::Reread(const TUdrzbaRec& Rec) {
  TBrwRecBuf buf(FDataSource);
  FDataSource->SetValue(buf.Data.data(), "Id", TjivValue(Rec.Id));
  Grid()->RereadFromRecord(buf.Data.data());
  UpdateActions();
  RestartRecordCounter();
}

void TUdrzbaBrw::ShowBtnClick() {
  TUdrzbaRec rec;
  if (ReadSelected(rec)) RecordDialog(rec, TUdrzbaDlg::uaView);
}

void TUdrzbaBrw::InsertBtnClick() {
  if (!FEdit) return;
  TUdrzbaRec rec;
  std::string message;
  if (!FDb->UniqueId(rec.Id, message)) {
    Warning(message);
    rec.Id = 0;
  }
  if (!RecordDialog(rec, TUdrzbaDlg::uaNew)) return;
  if (FDb->ExistId(rec.Id)) {
    Error("Záznam s požadovaným identifikátorem již existuje!");
    return;
  }
  if (!FDb->AddRec(rec)) {
    Error("Záznam se nepodařilo zapsat!");
    return;
  }
  Reread(rec);
}

void TUdrzbaBrw::UnderLock(const TUdrzbaRec& Rec, const char* Purpose, const std::function<void()>& Change) {
  UdrzbaUnderLock(
      FDb->FetchDatabaseName(), FDb->FetchTableName(), TGrfIdt::Make(0, 0, 0, Rec.Id), Purpose,
      "Záznam údržby " + std::to_string(Rec.Id), [this](const std::string& M) { Warning(M); },
      [this](const std::string& M) { Error(M); }, Change);
}

void TUdrzbaBrw::EditBtnClick() {
  if (!FEdit) return;
  TUdrzbaRec rec;
  if (!ReadSelected(rec)) return;
  UnderLock(rec, "editace", [&] {
    if (!RecordDialog(rec, TUdrzbaDlg::uaEdit)) return;
    if (FDb->WriteRec(rec, true, true))
      Reread(rec);
    else
      Error("Záznam se nepodařilo zapsat!");
  });
}

void TUdrzbaBrw::DeleteBtnClick() {
  if (!FEdit) return;
  TUdrzbaRec rec;
  if (!ReadSelected(rec)) return;
  if (!Question("Vymazat záznam oblasti údržby " + std::to_string(rec.Id) + "?")) return;
  const Ref<ILockMgr> locks = GrfLockMgr();
  if (locks && !locks->Unlocked(FDb->FetchDatabaseName(), FDb->FetchTableName(), TGrfIdt::Make(0, 0, 0, rec.Id), true)) {
    Warning("Záznam údržby " + std::to_string(rec.Id) + " " + locks->LastMsg());
    return;
  }
  if (!FDb->DeleteRec(rec)) {
    Error("Záznam se nepodařilo vymazat!");
    return;
  }
  DeleteAreaObjects(rec.Id);
  Reread(rec);
}

void TUdrzbaBrw::DeleteAreaObjects(std::int32_t Id) {
  if (!Question("Požadujete vymazat i grafické objekty dané oblasti údržby ?")) return;
  QApplication::processEvents();
  const TCursor cursor = ScreenCursor();
  SetScreenCursor(crHourGlass);
  const TUdrzbaBrwHooks& h = UdrzbaBrwHooks();
  const Ref<IGrfFile> f = h.WorkFile ? h.WorkFile() : nullptr;
  if (!f) {
    SetScreenCursor(cursor);
    return;
  }
  const std::string database = f->FetchDatabaseName();
  const std::string table = f->FetchTableName();
  const Ref<ILockMgr> locks = GrfLockMgr();
  std::vector<TGrfIdt> locked;
  std::string left;
  // Every number an object of the area may have, the negative ones of objects carried from
  // another file too.
  for (std::uint8_t kind = 1; kind <= 9; ++kind)
    f->ReadObjects(pmNone, "", TGrfIdt::Make(kind, UdrzbaSurfaceLevel, Id, std::numeric_limits<std::int32_t>::min()),
                   TGrfIdt::Make(kind, UdrzbaSurfaceLevel, Id, std::numeric_limits<std::int32_t>::max()), "",
                   TGrfReadProc([&](const Ref<IGrfObject>& O) {
                     const TGrfIdt idt = O->Idt();
                     if (!locks || locks->Acquire(database, table, idt, "Mazání", true))
                       locked.push_back(idt);
                     else
                       left += "\r" + GrfIdtText(idt) + " " + locks->LastMsg();
                   }));
  {
    // The locks taken, the file and the cursor are given back on every way out.
    struct TDone {
      const Ref<ILockMgr>& Locks;
      const std::vector<TGrfIdt>& Idts;
      const Ref<IGrfFile>& F;
      const std::string &Database, &Table;
      TCursor Cursor;
      ~TDone() {
        if (Locks)
          for (const TGrfIdt& idt : Idts) Locks->Release(Database, Table, idt);
        F->Close();
        SetScreenCursor(Cursor);
      }
    } done{locks, locked, f, database, table, cursor};
    if (!locked.empty()) {
      struct TStep {
        Ref<IArchiveMgr> A;
        TStep(Ref<IArchiveMgr> Archive, const std::string& Database) : A(std::move(Archive)) {
          if (A) A->MemoryBegin("smazání objektů oblasti údržby", Database);
        }
        ~TStep() {
          if (A) A->MemoryEnd();
        }
      } step(TablesArchive(), database);
      for (const TGrfIdt& idt : locked) {
        const Ref<IGrfObject> obj = f->ObjectReadGrf(idt);
        if (!obj) continue;
        if (!h.DeleteOneObject || !h.DeleteOneObject(obj)) left += "\r" + GrfIdtText(idt);
      }
    }
    if (!locked.empty() && h.RedrawSelect) h.RedrawSelect();
  }
  if (!left.empty()) Warning("Tyto objekty oblasti údržby nebyly vymazány:" + left);
}

void TUdrzbaBrw::AtributyBtnClick(QAction* Sender) {
  if (!FEdit || (Sender && Sender->data().toInt() != 1)) return;
  TUdrzbaRec rec;
  if (!ReadSelected(rec)) return;
  UnderLock(rec, "editace atributů", [&] {
    const std::string name = SurfaceStyleName();
    auto styles = MakeRef<tObjStyles>();
    const std::string bytes = UdrzbaStreamBytes(rec.Atributy);
    if (!bytes.empty()) {
      // A stored look that cannot be read is not written over.
      try {
        TGrfReader reader(bytes.data(), bytes.size());
        styles->LoadFromDataDyn(reader);
      } catch (const std::exception& e) {
        Error("Atributy oblasti údržby " + std::to_string(rec.Id) + " nelze načíst: " + e.what());
        return;
      }
    }
    const Ref<IGrfObject> obj = QueryInterface<IGrfObject>(CreateMapObjectByKind(3));
    if (!obj) return;
    obj->SetStyle(0, name);
    obj->SetDefinition(gdStyle);
    if (styles->StyleExists(name, 3)) styles->StyleApply(name, obj);
    const TUdrzbaBrwHooks& h = UdrzbaBrwHooks();
    if (!h.AttributeDlg || !h.AttributeDlg(obj)) return;
    obj->SetStyle(0, name);
    obj->SetDefinition(gdStyle);
    styles->StyleWrite(name, name, obj);
    std::vector<std::uint8_t> out;
    TGrfWriter writer(out);
    styles->SaveToDataDyn(writer);
    rec.Atributy = UdrzbaBytesStream(std::string(out.begin(), out.end()));
    if (FDb->WriteRec(rec, true, true))
      Reread(rec);
    else
      Error("Záznam se nepodařilo zapsat!");
  });
}

void TUdrzbaBrw::OperationsList(const TUdrzbaRec& Rec, const std::string& FirmName) {
  const Ref<IjivManager> jiv = TablesJIV();
  TUdrzbaOpBrw::Execute(Rec.Id, Rec.Firm, FEdit, FDb->FetchPassword(), TUdrzbaFile::GrfTableNameOf(FDb->FetchTableName()),
                        FDb->FetchDatabaseName(), jiv ? jiv->DefaultSession() : std::string(),
                        TjivTableOpenOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize}, FirmName,
                        Rec.Nazev);
}

void TUdrzbaBrw::OperaceBtnClick() {
  if (!FEdit) return;
  TUdrzbaRec rec;
  if (!ReadSelected(rec)) return;
  UnderLock(rec, "editace operací", [&] { OperationsList(rec, FDb->GetNameFirm(rec.Firm)); });
}

bool TUdrzbaBrw::RunVyber(std::int32_t& Id, bool DleCfg) {
  if (!Allowed(UdrzbaRightView)) {
    Info(UdrzbaNoRightText);
    return false;
  }
  const std::string table = DleCfg ? UdrzbaGrfName() : UdrzbaWorkTable();
  const std::string password = DleCfg ? UdrzbaFilePassword(table) : UdrzbaWorkPassword();
  TJivError error;
  FDb = TUdrzbaFile::Open(BrwReadOptions(), table, password, error);
  if (!FDb) {
    MessageJivOpenError("databáze oblastí údržby", UdrzbaWorkDatabase(), table + UdrzbaSuffix, JivErrorText(error));
    return false;
  }
  FDb->OpenFirm();
  const Ref<IjivDataSource> list = FDb->FetchDataSource()->Duplicate();
  list->SetActiveIndex("Id");
  TBrwRecBuf chosen(list);
  list->SetValue(chosen.Data.data(), "Id", TjivValue(Id));
  if (!InternalSelect(list, Wizards(), "VUdrzba", "", "Volba oblasti údržby", chosen.Data.data())) return false;
  Id = list->GetTrueValue(chosen.Data.data(), "Id").AsInteger();
  return true;
}

void TUdrzbaBrw::ShowFilterCount() {
  if (FCountPnl) FCountPnl->setText(QString::number(static_cast<qulonglong>(FSele.size())));
}

void TUdrzbaBrw::ToggleArea(std::int32_t Id) {
  if (!FSele.erase(Id)) FSele.insert(Id);
  ShowFilterCount();
}

void TUdrzbaBrw::SetupFilterColumn() {
  int column = -1;
  for (int i = 0; i < static_cast<int>(FWizards.size()); ++i)
    if (FWizards[i].DataType == wtSelect) column = i;
  if (column < 0) return;
  TjivBrowser* grid = Grid();
  grid->TreeOptions().MiscOptions |= toCheckSupport;
  grid->Header().SetMainColumn(column);
  if (TcrTreeViewColumn* c = grid->Header().Column(column)) c->SetCheckBox(true);
  for (PVirtualNode n = grid->GetFirst(); n; n = grid->GetNext(n)) n->CheckType = ctCheckBox;
  grid->RefreshRecords();
  ShowFilterCount();
}

void TUdrzbaBrw::showEvent(QShowEvent* Event) {
  TBrowserDlg::showEvent(Event);
  if (!Event->spontaneous()) {
    const TUdrzbaBrwHooks& h = UdrzbaBrwHooks();
    FAtributyV1->setText(QString::fromStdString(std::to_string(UdrzbaSurfaceLevel) + " _ " +
                                                (h.SurfaceLevelName ? h.SurfaceLevelName() : std::string())));
  }
  if (!Event->spontaneous() && FFilterMode) {
    SetupFilterColumn();
    UpdateActions();
  }
}

void TUdrzbaBrw::NastavPlatnostVseBtnClick() {
  if (!FDb) return;
  const TCursor cursor = ScreenCursor();
  SetScreenCursor(crHourGlass);
  // Every area of the table, not only those the list's filter shows.
  for (const TUdrzbaRec& r : FDb->Areas(false)) FSele.insert(r.Id);
  SetScreenCursor(cursor);
  Grid()->setFocus();
  Grid()->RefreshRecords();
  ShowFilterCount();
}

void TUdrzbaBrw::ZrusPlatnostVseBtnClick() {
  FSele.clear();
  Grid()->setFocus();
  Grid()->RefreshRecords();
  ShowFilterCount();
}

bool TUdrzbaBrw::RunNastaveniFiltruObjektu(std::string& Filtr) {
  if (!Allowed(UdrzbaRightView)) {
    Info(UdrzbaNoRightText);
    return false;
  }
  TJivError error;
  FDb = TUdrzbaFile::Open(BrwReadOptions(), error);
  if (!FDb) {
    MessageJivOpenError("databáze oblastí údržby", UdrzbaWorkDatabase(), UdrzbaWorkTable() + UdrzbaSuffix,
                        JivErrorText(error));
    return false;
  }
  // A filter that is not one of areas starts from none checked.
  if (!Filtr.empty() && !UdrzbaFiltrIds(Filtr, FSele)) FSele.clear();
  FFilterMode = true;
  FDb->OpenFirm();
  const Ref<IjivDataSource> list = FDb->FetchDataSource()->Duplicate();
  list->SetActiveIndex("Id");
  TBrwRecBuf chosen(list);
  TWizardFields w = Wizards();
  w[10].Visible = wvShow;
  if (!InternalSelect(list, w, "FUdrzba", "", "Filtr objektů oblastí údržby", chosen.Data.data())) return false;
  Filtr = UdrzbaFiltrText(FSele);
  return true;
}

bool TUdrzbaBrw::NastaveniFiltruObjektu(std::string& Filtr) {
  TUdrzbaBrw dlg(MainForm());
  return dlg.RunNastaveniFiltruObjektu(Filtr);
}

bool TUdrzbaBrw::Vyber(std::int32_t& Id, bool DleCfg) {
  TUdrzbaBrw dlg(MainForm());
  return dlg.RunVyber(Id, DleCfg);
}

std::string TUdrzbaBrw::DodejNazev(std::int32_t Id, const std::string& ErrorNazev, const std::string& GrfTableName,
                                   const std::string& GrfPassword) {
  TJivError error;
  const Ref<IUdrzbaFile> areas = GrfTableName.empty()
                                     ? TUdrzbaFile::Open(BrwReadOptions(), error)
                                     : TUdrzbaFile::Open(BrwReadOptions(), GrfTableName, GrfPassword, error);
  if (!areas) return ErrorNazev;
  TUdrzbaRec rec;
  const bool found = areas->ReadRec(Id, rec, false);
  areas->Close();
  return found ? rec.Nazev : ErrorNazev;
}

}  // namespace korvi
