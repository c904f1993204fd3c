#include "layers/video/Br_VidMgr.h"

#include <QApplication>
#include <QToolBar>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/video/Ed_VidMgr.h"
#include "layers/video/S_LayerVid.h"
#include "layers/video/S_VidFile.h"
#include "layers/video/S_VidObjFile.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "ui/R_Graphics.h"
#include "ui/R_Msg.h"
#include "ui/R_WaitCursor.h"
#include "ui/T_AplikRes.h"

namespace korvi {

namespace {

QString VmQ(const std::string& S) { return QString::fromUtf8(S.c_str()); }

// The marker picture of the active manager's row.
constexpr int ActiveImage = 70;

// A record buffer of the list table that gives its texts back when it goes.
struct TVmRecord {
  explicit TVmRecord(const Ref<IjivDataSource>& Source) : FSource(Source) {
    if (!FSource) return;
    FData.assign(std::size_t(FSource->GetRecordSize()), 0);
    FSource->RecordNull(FData.data());
  }
  ~TVmRecord() {
    if (FSource) FSource->RecordNullDynFields(FData.data());
  }
  TVmRecord(const TVmRecord&) = delete;
  TVmRecord& operator=(const TVmRecord&) = delete;
  void* Data() { return FData.data(); }
  Ref<IjivDataSource> FSource;
  std::vector<std::uint8_t> FData;
};

Ref<IjivDatabase> VidDatabase(const std::string& Name) {
  const Ref<IjivManager> jiv = TablesJIV();
  const Ref<IjivSession> session = jiv ? jiv->SessionOpen(jiv->DefaultSession()) : nullptr;
  return session ? session->DatabaseOpen(Name) : nullptr;
}

// The number of rows of a manager's video table, opened plainly; -1 when it cannot be opened.
int VidTableCount(const std::string& Database, const std::string& Name) {
  try {
    const Ref<IjivDatabase> db = VidDatabase(Database);
    const Ref<IjivTable> t =
        db ? db->TableOpen(Name, "", {}, {}, EmptyJivTableInfo, TjivTableOpenOptions{}, nullptr, nullptr) : nullptr;
    return t ? t->GetRecordCount() : -1;
  } catch (...) {
    return -1;
  }
}

}  // namespace

TVidMgrHooks& VidMgrHooks() {
  static TVidMgrHooks hooks;
  return hooks;
}

TjivFields VidMgrListFields() {
  return MakeJivFields({TjivField::Make("ActMgr", "", jivBoolean, 0, fmCalculated, "Aktivní"),
                        TjivField::Make("VidMgrName", "", jivAnsiString, 40, fmData, "Název správce"),
                        TjivField::Make("CreationDate", "", jivDateTime, 0, fmData, "Datum založení"),
                        TjivField::Make("Description", "", jivAnsiString, 80, fmData, "Popis"),
                        TjivField::Make("RecordCount", "", jivInt32, 0, fmData, "Počet záznamů"),
                        TjivField::Make("Status", "", jivByte, 0, fmData, "Stav správce")});
}

TWizardFields VidMgrListColumns() {
  auto column = [](const char* Name, TWizardVisible Visible, const char* Link, std::int32_t Width,
                   TWizardAlignment Align) {
    TWizardField f;
    f.Make(Name, wtUnchanged, "", Visible, Link, Link[0] != 0, "", Width, Align, agList, 0, false, wfNone, false, "");
    return f;
  };
  return MakeWizardFields({column("ActMgr", wvShow, "", 20, waDefault),
                           column("VidMgrName", wvShow, "VidMgrName", 0, waDefault),
                           column("CreationDate", wvShow, "", 100, waDefault),
                           column("Description", wvShow, "", 0, waDefault),
                           column("RecordCount", wvShow, "", 0, waRightJustify),
                           column("Status", wvNever, "", 0, waDefault)});
}

TfrmBrVidMgr::TfrmBrVidMgr(TLayerVid* Layer, QWidget* Owner) : TBrowserDlg(Owner), FLayer(Layer) {
  setObjectName("frmBrVidMgr");
  // Captioned buttons: the shared image list has no pictures of these commands.
  const auto tool = [this](const char* Name, const char* Caption, const char* Hint) {
    QAction* a = Toolbar()->addAction(VmQ(Caption));
    a->setObjectName(Name);
    a->setToolTip(VmQ(Hint));
    a->setStatusTip(VmQ(Hint));
    return a;
  };
  sbtAdd = tool("sbtAdd", "Založit", "Založení správce videopasportu");
  sbtEdit = tool("sbtEdit", "Opravit", "Oprava popisu správce videopasportu");
  sbtDel = tool("sbtDel", "Zrušit", "Zrušení správce videopasportu");
  sbtShow = tool("sbtShow", "Obsah", "Zobrazení obsahu správce videopasportu");
  sbtFill = tool("sbtFill", "Naplnit", "Dávkové naplnění obsahu správce videopasportu");
  sbtImport = tool("sbtImport", "Import", "Import do aktivního správce");
  sbtAct = tool("sbtAct", "Aktivní", "Nastavení aktivního správce videopasportu");
  sbtRefresh = tool("sbtRefresh", "Aktualizovat", "Aktualizovat seznam správců videopasportu");
  connect(sbtAdd, &QAction::triggered, this, [this] { AddClick(); });
  connect(sbtEdit, &QAction::triggered, this, [this] { EditClick(); });
  connect(sbtDel, &QAction::triggered, this, [this] { DelClick(); });
  connect(sbtShow, &QAction::triggered, this, [this] { ShowClick(); });
  connect(sbtFill, &QAction::triggered, this, [this] { FillClick(); });
  connect(sbtImport, &QAction::triggered, this, [this] { ImportClick(); });
  connect(sbtAct, &QAction::triggered, this, [this] { ActClick(); });
  connect(sbtRefresh, &QAction::triggered, this, [this] { RefreshClick(); });
  if (TAplikRes* res = AplikRes()) Grid()->SetImages(&res->Images);
  Grid()->OnGetImageIndex = [this](TcrCustomTreeView*, PVirtualNode Node, TVTImageKind Kind, int Column, bool&,
                                   int& ImageIndex) {
    if ((Kind != ikNormal && Kind != ikSelected) || Column != 0) return;
    const void* data = nullptr;
    if (Grid()->GetRecordPointer(Node, data) && data && IsActive(ReadRow(data).VidMgrName)) ImageIndex = ActiveImage;
  };
  // A manager whose graphic file links a wrong definition file is listed in grey.
  Grid()->OnPaintText = [this](TcrCustomTreeView*, PVirtualNode Node, int, TVSTTextType, TVTPaintTextInfo& Info) {
    const void* data = nullptr;
    if (!Grid()->GetRecordPointer(Node, data) || !data) return;
    const bool selected = Grid()->Selected(Node);
    if (ReadRow(data).Status == vsErrLink)
      Info.Color = selected ? clInfoBk : clGray;
    else
      Info.Color = selected ? clWindow : clWindowText;
  };
  Grid()->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode, int) {
    UpdateActions();
    UpdateImport();
  };
}

TfrmBrVidMgr::~TfrmBrVidMgr() {
  // The grid lets go of the list table before the table is released, so that it reads no
  // released table.
  Grid()->Deactivate();
  if (FVidMgrTbl) FVidMgrTbl->Close();
  FVidMgrTbl = nullptr;
}

bool TfrmBrVidMgr::IsActive(const std::string& Name) const {
  return FLayer && !Name.empty() && SameText(Name, FLayer->Cfg()->ActVidMgrName());
}

bool TfrmBrVidMgr::HasMgrRight(const char* Key) { return HasRight(Key); }

bool TfrmBrVidMgr::NetworkThere() { return FLayer && (FLayer->StreetLayerThere() || FLayer->RoadLayerThere()); }

bool TfrmBrVidMgr::FillList() {
  if (!FLayer) return false;
  TWaitCursor wait;
  const std::string database = FLayer->DatabaseName();
  try {
    if (FVidMgrTbl) {
      FVidMgrTbl->Clear();
    } else {
      const Ref<IjivDatabase> db = VidDatabase(database);
      if (!db) return false;
      FMgrFile = db->GetUniqueTableName("<_VIDMGR", ">");
      FVidMgrTbl = db->TableOpen(
          FMgrFile, "", VidMgrListFields(),
          MakeJivIndices({TjivIndex::Make("VidMgrName", "VidMgrName", "Název správce", true, true, false, false)}),
          EmptyJivTableInfo, TjivTableOpenOptions{ooInMemory, ooCanCreate, ooTemporary}, nullptr, nullptr);
      if (!FVidMgrTbl) return false;
      FVidMgrTbl->SetActiveIndex("VidMgrName");
    }
  } catch (...) {
    FVidMgrTbl = nullptr;
    return false;
  }
  for (const tVidMgrRec& r : ReadVidMgrList(database)) {
    // Choosing, the active manager is not offered.
    if (FSelectMode && IsActive(r.VidMgrName)) continue;
    WriteRow(r, true);
  }
  return true;
}

void TfrmBrVidMgr::StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) {
  if (SameText(FieldName, "ActMgr")) {
    Value = TjivValue(IsActive(ReadRow(Rec).VidMgrName));
    return;
  }
  TBrowserDlg::StoredProcedure(Rec, FieldIndex, FieldName, Value);
}

tVidMgrRec TfrmBrVidMgr::ReadRow(const void* Rec) {
  tVidMgrRec r;
  if (!FVidMgrTbl || !Rec) return r;
  try {
    r.VidMgrName = FVidMgrTbl->GetValue(Rec, "VidMgrName").AsString();
    r.CreationDate = FVidMgrTbl->GetValue(Rec, "CreationDate").AsDateTime();
    r.Description = FVidMgrTbl->GetValue(Rec, "Description").AsString();
    r.RecordCount = FVidMgrTbl->GetValue(Rec, "RecordCount").AsInteger();
    r.Status = FVidMgrTbl->GetValue(Rec, "Status").AsInteger() == vsErrLink ? vsErrLink : vsOK;
  } catch (...) {
  }
  return r;
}

bool TfrmBrVidMgr::Locate(const std::string& Name) {
  if (!FVidMgrTbl) return false;
  try {
    // A key search on the name's index: the table's search by values goes on from the cursor.
    if (!SameText(FVidMgrTbl->GetActiveIndex(), "VidMgrName")) FVidMgrTbl->SetActiveIndex("VidMgrName");
    return FVidMgrTbl->SeekF({TjivValue(Name)}, true);
  } catch (...) {
    return false;
  }
}

bool TfrmBrVidMgr::WriteRow(const tVidMgrRec& Rec, bool Add) {
  if (!FVidMgrTbl) return false;
  TVmRecord buf(FVidMgrTbl);
  try {
    FVidMgrTbl->SetValue(buf.Data(), "VidMgrName", TjivValue(Rec.VidMgrName));
    FVidMgrTbl->SetValue(buf.Data(), "CreationDate", TjivValue::FromDate(Rec.CreationDate));
    FVidMgrTbl->SetValue(buf.Data(), "Description", TjivValue(Rec.Description));
    FVidMgrTbl->SetValue(buf.Data(), "RecordCount", TjivValue(Rec.RecordCount));
    FVidMgrTbl->SetValue(buf.Data(), "Status", TjivValue(static_cast<int>(Rec.Status)));
    return Add ? FVidMgrTbl->RecordAdd(buf.Data()) : FVidMgrTbl->RecordModify(buf.Data(), false);
  } catch (...) {
    return false;
  }
}

std::vector<tVidMgrRec> TfrmBrVidMgr::Rows() {
  std::vector<tVidMgrRec> rows;
  if (!FVidMgrTbl) return rows;
  TVmRecord buf(FVidMgrTbl);
  FVidMgrTbl->First();
  while (FVidMgrTbl->RecordRead(buf.Data(), false)) {
    rows.push_back(ReadRow(buf.Data()));
    if (!FVidMgrTbl->Next()) break;
  }
  return rows;
}

bool TfrmBrVidMgr::FocusedRec(tVidMgrRec& Rec) {
  const void* data = nullptr;
  if (!FDataSource || !Grid()->IsSelected() || !Grid()->GetSelectedPointer(data) || !data) return false;
  Rec = ReadRow(data);
  return !Rec.VidMgrName.empty();
}

void TfrmBrVidMgr::Reread(const std::string& Name) {
  if (!FDataSource) return;
  if (!Name.empty() && Locate(Name)) {
    TVmRecord buf(FVidMgrTbl);
    if (FVidMgrTbl->RecordRead(buf.Data(), false)) {
      Grid()->RereadFromRecord(buf.Data());
    } else {
      Grid()->RereadRecords();
    }
  } else {
    Grid()->RereadRecords();
  }
  UpdateActions();
  UpdateImport();
  RestartRecordCounter();
}

void TfrmBrVidMgr::UpdateActions() {
  TBrowserDlg::UpdateActions();
  tVidMgrRec rec;
  const bool focused = FocusedRec(rec);
  const bool change = !FSelectMode;
  const TVidMgrHooks& hooks = VidMgrHooks();
  sbtShow->setVisible(static_cast<bool>(hooks.ShowLaps));
  sbtFill->setVisible(static_cast<bool>(hooks.Fill));
  sbtImport->setVisible(static_cast<bool>(hooks.Import));
  sbtAdd->setEnabled(change && HasMgrRight(VidRightMgrCreate));
  sbtDel->setEnabled(change && focused && HasMgrRight(VidRightMgrDel));
  sbtFill->setEnabled(change && focused && HasMgrRight(VidRightMgrFill) && NetworkThere());
  sbtEdit->setEnabled(change && focused && HasMgrRight(VidRightMgrEdit));
  sbtShow->setEnabled(focused && NetworkThere());
  sbtAct->setEnabled(change && focused);
  sbtRefresh->setEnabled(true);
}

void TfrmBrVidMgr::UpdateImport() {
  tVidMgrRec rec;
  const bool focused = FocusedRec(rec);
  sbtImport->setEnabled(!FSelectMode && focused && IsActive(rec.VidMgrName) && isVisible() &&
                        HasMgrRight(VidRightMgrImport));
}

void TfrmBrVidMgr::AddClick() {
  if (FSelectMode || !FLayer || !sbtAdd->isEnabled()) return;
  std::string name, desc;
  if (ExecuteMgrDlg(name, desc, true)) {
    TJivError error;
    if (!CreateVidMgr(FLayer->DatabaseName(), name, desc, error)) {
      ShowError(JivErrorText(error));
    } else {
      tVidMgrRec rec;
      rec.VidMgrName = name;
      rec.CreationDate = Date();
      rec.Description = desc;
      if (WriteRow(rec, true))
        Reread(name);
      else
        ShowError("Chyba vložení záznamu správy videopasportu !");
    }
  }
  Grid()->setFocus();
}

void TfrmBrVidMgr::EditClick() {
  tVidMgrRec rec;
  if (FSelectMode || !FLayer || !sbtEdit->isEnabled() || !FocusedRec(rec)) return;
  std::string name = rec.VidMgrName, desc = rec.Description;
  if (ExecuteMgrDlg(name, desc, false) && Locate(rec.VidMgrName)) {
    TJivError error;
    const Ref<IjivManager> jiv = TablesJIV();
    const Ref<IVidFile> vid =
        jiv ? TVidFile::Open(jiv->SessionOpen(jiv->DefaultSession()), FLayer->DatabaseName(), rec.VidMgrName, desc,
                             error, true)
            : nullptr;
    if (!vid) {
      ShowError(JivErrorText(error));
    } else {
      vid->Close();
      bool written = false;
      try {
        const Ref<IjivDatabase> db = VidDatabase(FLayer->DatabaseName());
        const Ref<IjivTable> t = db ? db->TableOpen(rec.VidMgrName, "", {}, {}, EmptyJivTableInfo,
                                                    TjivTableOpenOptions{}, nullptr, nullptr)
                                    : nullptr;
        if (t) {
          t->SetComment(desc);
          t->Close();
          written = true;
        }
      } catch (...) {
        written = false;
      }
      rec.Description = desc;
      if (!written || !Locate(rec.VidMgrName) || !WriteRow(rec, false))
        ShowError("Chyba při opravě záznamu !");
      else
        Reread(rec.VidMgrName);
    }
  }
  Grid()->setFocus();
}

void TfrmBrVidMgr::DelClick() {
  tVidMgrRec rec;
  if (FSelectMode || !FLayer || !sbtDel->isEnabled() || !FocusedRec(rec)) return;
  if (!Ask("Zrušit správce: " + rec.VidMgrName + " ?")) {
    Grid()->setFocus();
    return;
  }
  const bool active = IsActive(rec.VidMgrName);
  // The layer's graphic file of the manager goes first: it would hold the table open.
  if (active) FLayer->DeactiveVideoMgr();
  bool deleted = DeleteVidMgr(FLayer->DatabaseName(), rec.VidMgrName);
  if (deleted) {
    deleted = Locate(rec.VidMgrName);
    try {
      deleted = deleted && FVidMgrTbl->RecordDelete();
    } catch (...) {
      deleted = false;
    }
  }
  if (deleted) {
    if (active) FLayer->Cfg()->SetActVidMgrName("");
    Reread("");
  } else {
    ShowError("Chyba při mazání správce: " + rec.VidMgrName + " ?");
  }
  Grid()->setFocus();
}

bool TfrmBrVidMgr::RefreshCount(const std::string& Name) {
  if (!FLayer || !Locate(Name)) return false;
  const int count = VidTableCount(FLayer->DatabaseName(), Name);
  TVmRecord buf(FVidMgrTbl);
  if (count < 0 || !FVidMgrTbl->RecordRead(buf.Data(), false)) return false;
  tVidMgrRec rec = ReadRow(buf.Data());
  if (rec.RecordCount == count) return false;
  rec.RecordCount = count;
  return WriteRow(rec, false);
}

void TfrmBrVidMgr::ShowClick() {
  tVidMgrRec rec;
  if (!FLayer || !sbtShow->isVisible() || !sbtShow->isEnabled() || !FocusedRec(rec)) return;
  if (rec.RecordCount == 0) {
    ShowInfo("Správce videopasportu je prázdný.");
  } else {
    VidMgrHooks().ShowLaps(rec.VidMgrName);
    if (RefreshCount(rec.VidMgrName)) Reread(rec.VidMgrName);
  }
  Grid()->setFocus();
}

void TfrmBrVidMgr::FillClick() {
  tVidMgrRec rec;
  if (FSelectMode || !sbtFill->isVisible() || !sbtFill->isEnabled() || !FocusedRec(rec)) return;
  if (VidMgrHooks().Fill(rec)) {
    if (Locate(rec.VidMgrName) && WriteRow(rec, false))
      Reread(rec.VidMgrName);
    else
      ShowError("Chyba při aktualizaci záznamu !");
  }
  Grid()->setFocus();
}

void TfrmBrVidMgr::ImportClick() {
  tVidMgrRec rec;
  if (FSelectMode || !sbtImport->isVisible() || !sbtImport->isEnabled() || !FocusedRec(rec)) return;
  if (VidMgrHooks().Import(rec.VidMgrName) && RefreshCount(rec.VidMgrName)) Reread(rec.VidMgrName);
  Grid()->setFocus();
}

void TfrmBrVidMgr::ActClick() {
  tVidMgrRec rec;
  if (FSelectMode || !FLayer || !sbtAct->isEnabled() || !FocusedRec(rec)) return;
  FLayer->DeactiveVideoMgr();
  if (!IsActive(rec.VidMgrName)) {
    if (rec.Status == vsErrLink)
      ShowWarning(
          "Vybraný správce videopasportu nemá korektní tabulku def.souborů.<br>Zobrazování bodem nemusí být "
          "správné !<br>(doporučujeme vyrobit správce videopasportu znovu)");
    FLayer->Cfg()->SetActVidMgrName(rec.VidMgrName);
  }
  UpdateImport();
  Grid()->RefreshRecords();
  Grid()->viewport()->update();
  Grid()->setFocus();
}

void TfrmBrVidMgr::RefreshClick() {
  tVidMgrRec rec;
  const bool focused = FocusedRec(rec);
  if (FillList()) Reread(focused ? rec.VidMgrName : std::string());
  Grid()->setFocus();
}

void TfrmBrVidMgr::RunExecute() {
  if (!FillList()) {
    ShowError("Chyba založení tabulky pro správu videopasportu !");
    return;
  }
  InternalExecute(FVidMgrTbl, VidMgrListColumns(), "VidMgr", "", "Správa videopasportu");
}

bool TfrmBrVidMgr::RunSelect(tVidMgrRec& aRec) {
  FSelectMode = true;
  if (!FillList()) {
    ShowError("Chyba založení tabulky pro správu videopasportu !");
    return false;
  }
  TVmRecord buf(FVidMgrTbl);
  if (!InternalSelect(FVidMgrTbl, VidMgrListColumns(), "VidMgrSel", "", "Správa videopasportu", buf.Data()))
    return false;
  aRec = ReadRow(buf.Data());
  return !aRec.VidMgrName.empty();
}

void TfrmBrVidMgr::Execute(TLayerVid* Layer) {
  TfrmBrVidMgr dlg(Layer, MainForm());
  dlg.RunExecute();
}

bool TfrmBrVidMgr::Select(TLayerVid* Layer, tVidMgrRec& aRec) {
  TfrmBrVidMgr dlg(Layer, MainForm());
  return dlg.RunSelect(aRec);
}

bool TfrmBrVidMgr::ExecuteMgrDlg(std::string& aName, std::string& aDesc, bool FillName) {
  return TfrmVidMgr::Execute(aName, aDesc, FillName);
}

bool TfrmBrVidMgr::Ask(const std::string& Text) { return MessageQuestion(Text); }
void TfrmBrVidMgr::ShowError(const std::string& Text) { MessageError(Text); }
void TfrmBrVidMgr::ShowInfo(const std::string& Text) { MessageInfo(Text); }
void TfrmBrVidMgr::ShowWarning(const std::string& Text) { MessageWarning(Text); }

}  // namespace korvi
