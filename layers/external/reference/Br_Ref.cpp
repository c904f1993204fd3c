#include "layers/external/reference/Br_Ref.h"

#include <QAction>
#include <QMenu>
#include <QShowEvent>
#include <QToolBar>

#include <cctype>

#include "base/R_Conv.h"
#include "dbaccess/I_JIV.h"
#include "dbaccess/tables/R_RecordCounter.h"
#include "layers/external/reference/S_LayerRef.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_GrfObject.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"
#include "ui/T_BtnImageList.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {

constexpr int SqlTimeOutMs = 60000;

QString Q(const std::string& S) { return QString::fromStdString(S); }

std::string IdtCondition(const TGrfIdt& Idt) {
  return "(Kind=" + std::to_string(Idt.Kind) + ")and(Level=" + std::to_string(Idt.Level) +
         ")and(Specif=" + std::to_string(Idt.Specif) + ")and(Number=" + std::to_string(Idt.Number) + ")";
}

// The characters a table name of the engine may hold; the others are left out of the temporary
// table's name.
std::string TableNameChars(const std::string& Name) {
  std::string r;
  for (unsigned char c : Name)
    if (std::isalnum(c) || c == '_' || c >= 0x80) r += static_cast<char>(c);
  return r;
}

}  // namespace

TRefBrw::TRefBrw(QWidget* Owner) : TBrowserDlg(Owner) {
  setObjectName("RefBrw");
  setWindowTitle(Q("Grafické objekty"));
  QToolBar* tb = Toolbar();
  tb->addSeparator();
  FSeleRec = tb->addAction(Q("Jen vybrané"));
  FSeleRec->setObjectName("tbxSeleRec");
  FSeleRec->setToolTip(Q("Zobrazovat jen vybrané záznamy"));
  FSeleRec->setCheckable(true);
  connect(FSeleRec, &QAction::triggered, this, [this] { SeleRecClick(); });
  tb->addSeparator();
  FInfoBtn = tb->addAction(Q("Informace"));
  FInfoBtn->setObjectName("InfoBtn");
  FInfoBtn->setToolTip(Q("Informace o grafickém objektu"));
  connect(FInfoBtn, &QAction::triggered, this, [this] { InfoBtnClick(); });

  FSelectMnu = new QMenu(this);
  FSelectMnu->setObjectName("SelectMnu");
  FSelectAllMnu = FSelectMnu->addAction(Q("Vybrat vše"));
  FSelectAllMnu->setObjectName("SelectAllMnu");
  connect(FSelectAllMnu, &QAction::triggered, this, [this] { SelectAllClick(); });
  FInvertAllMnu = FSelectMnu->addAction(Q("Invertovat výběr"));
  FInvertAllMnu->setObjectName("InvertAllMnu");
  connect(FInvertAllMnu, &QAction::triggered, this, [this] { InvertAllClick(); });
  FDeselectAllMnu = FSelectMnu->addAction(Q("Vyprázdnit výběr "));
  FDeselectAllMnu->setObjectName("DeselectAllMnu");
  connect(FDeselectAllMnu, &QAction::triggered, this, [this] { DeselectAllClick(); });
  Grid()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Grid(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& P) { FSelectMnu->popup(Grid()->viewport()->mapToGlobal(P)); });

  if (TAplikRes* res = AplikRes()) {
    Grid()->SetImages(&res->Images);
    FInfoBtn->setIcon(res->Images.Icon(20));
  }
  Grid()->OnGetImageIndex = [this](TcrCustomTreeView*, PVirtualNode Node, TVTImageKind Kind, int Column, bool&,
                                   int& ImageIndex) {
    if (Kind == ikNormal || Kind == ikSelected) ImageIndex = CellImage(Node, Column);
  };
  Grid()->OnInitNode = [this](TcrCustomTreeView*, PVirtualNode Node) { ApplyCheck(Node); };
  Grid()->OnChecked = [this](TcrCustomTreeView*, PVirtualNode Node) {
    if (!FApplying) RowChecked(Node);
  };
  Grid()->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode, int) { UpdateActions(); };
}

TRefBrw::~TRefBrw() {
  // The list's own table gets its stored procedure back from the base: it must be the bound one.
  if (FSelect) {
    Grid()->Deactivate();
    FDataSource = FOrigFile;
    FSelect = nullptr;
  }
}

void TRefBrw::Prepare(TLayerRef* Layer, const std::string& GrfTableName, const std::string& GrfPassword) {
  FLayer = Layer;
  FGrfTableName = GrfTableName;
  FGrfPassword = GrfPassword;
  Grid()->TreeOptions().MiscOptions |= toCheckSupport;
}

bool TRefBrw::Select(TLayerRef* Layer, const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards, void* Rec,
                     const std::string& GrfTableName, const std::string& GrfPassword,
                     const std::string& BrowserCaption, const std::string& BrowserName) {
  TRefBrw dlg(MainForm());
  dlg.Prepare(Layer, GrfTableName, GrfPassword);
  return dlg.InternalSelect(DataSource, Wizards, BrowserName, GrfTableName, BrowserCaption, Rec);
}

Ref<IGrfFile> TRefBrw::BrowsedFile() const { return FLayer ? FLayer->BrwGrfFile() : nullptr; }

void TRefBrw::showEvent(QShowEvent* Event) {
  TBrowserDlg::showEvent(Event);
  if (!Event->spontaneous()) RefFormShow();
}

void TRefBrw::hideEvent(QHideEvent* Event) {
  if (!Event->spontaneous()) SelectOff();
  TBrowserDlg::hideEvent(Event);
}

void TRefBrw::RefFormShow() {
  if (FLayer && !FSelectFile) FSelectFile = FLayer->GetSeleRefFile(FGrfTableName, FGrfPassword, true);
  if (!FSelect) FOrigFile = FDataSource;
  FindSpecialColumns();
  UpdateActions();
  UpdateSelectionStatus();
}

void TRefBrw::FindSpecialColumns() {
  FKindColumn = FDocumentsColumn = FSelectColumn = -1;
  for (std::size_t i = 0; i < FWizards.size(); ++i) {
    if (FWizards[i].DataType == wtGrfKind) FKindColumn = static_cast<int>(i);
    if (FWizards[i].DataType == wtDocuments) FDocumentsColumn = static_cast<int>(i);
    if (FWizards[i].DataType == wtSelect && FWizards[i].Visible != wvNever) FSelectColumn = static_cast<int>(i);
  }
  TcrTreeViewHeader& header = Grid()->Header();
  for (std::size_t i = 0; i < FWizards.size() && static_cast<int>(i) < header.ColumnCount(); ++i)
    if (FWizards[i].Visible == wvNever) {
      TcrTreeViewColumn* c = header.Column(static_cast<int>(i));
      c->SetOptions(c->Options() & ~coVisible);
    }
  if (FSelectColumn >= 0) header.SetMainColumn(FSelectColumn);
  ApplyChecks();
}

bool TRefBrw::NodeIdt(PVirtualNode Node, TGrfIdt& Idt) {
  const void* data = nullptr;
  if (!Node || !Grid()->GetRecordPointer(Node, data) || !data) return false;
  // Every source the browser lists (the file, an external table) begins with the object's key.
  Idt = static_cast<const TGrfFileRecBuf*>(data)->Idt();
  return true;
}

int TRefBrw::CellImage(PVirtualNode Node, int Column) {
  if (Column < 0) return -1;
  if (Column == FKindColumn) {
    TGrfIdt idt;
    if (!NodeIdt(Node, idt)) return -1;
    static constexpr int KindImages[10] = {-1, 165, 166, 167, 168, 169, 170, 171, 270, 172};
    return idt.Kind >= 1 && idt.Kind <= 9 ? KindImages[idt.Kind] : -1;
  }
  if (Column == FDocumentsColumn) return Trim(Grid()->Text(Node, Column)) != "0" ? 137 : 0;
  return -1;
}

// ---- the check column and the selection ---------------------------------------------------------

void TRefBrw::ApplyCheck(PVirtualNode Node) {
  if (!Node || FSelectColumn < 0 || !FSelectFile) return;
  Node->CheckType = ctCheckBox;
  TGrfIdt idt;
  if (FSelect)
    Node->CheckState = csCheckedNormal;
  else
    Node->CheckState = NodeIdt(Node, idt) && FSelectFile->Exists(idt) ? csCheckedNormal : csUncheckedNormal;
}

void TRefBrw::ApplyChecks() {
  FApplying = true;
  for (PVirtualNode n = Grid()->GetFirst(); n; n = Grid()->GetNext(n)) ApplyCheck(n);
  FApplying = false;
  Grid()->viewport()->update();
}

bool TRefBrw::DeleteSelectRow(const TGrfIdt& Idt) {
  Ref<IjivDatabase> db = FSelect ? FSelect->GetDatabase() : nullptr;
  const std::string sql = "DELETE FROM \"" + (FSelect ? FSelect->GetName() : std::string()) + "\" WHERE " +
                          IdtCondition(Idt);
  SetScreenCursorValue(crSQLWait);
  const bool ok = db && db->ExecQuery("", sql, SqlTimeOutMs);
  SetScreenCursorValue(crDefault);
  if (!ok) MessageError("Chyba SQL při mazání záznamu");
  return ok;
}

void TRefBrw::RowChecked(PVirtualNode Node) {
  TGrfIdt idt;
  if (!FSelectFile || !NodeIdt(Node, idt)) return;
  const bool checked = Node->CheckState == csCheckedNormal || Node->CheckState == csCheckedPressed;
  if (checked)
    FSelectFile->Insert(idt, 1);
  else
    FSelectFile->Delete(idt);
  if (FSelect && !checked) {
    const bool last = FSelect->GetRecordCount() <= 1;
    DeleteSelectRow(idt);
    if (last) {
      SelectOff();
    } else {
      Grid()->RereadRecords();
      ApplyChecks();
    }
  }
  UpdateActions();
  UpdateSelectionStatus();
}

std::string TRefBrw::BulkCondition() const {
  return FFilterJiv.empty() ? std::string("Kind<128") : "(Kind<128)and(" + FFilterJiv + ")";
}

void TRefBrw::SelectAllClick() {
  // A filter that failed lists no rows: its text is not handed to the selection.
  if (!FSelectFile || !FOrigFile || !FilterResult()) return;
  FSelectFile->InsertAll(FOrigFile->GetFullName(), BulkCondition());
  ApplyChecks();
  UpdateSelectionStatus();
  UpdateActions();
}

void TRefBrw::InvertAllClick() {
  if (!FSelectFile || !FOrigFile || !FilterResult()) return;
  FSelectFile->InvertAll(FOrigFile->GetFullName(), BulkCondition());
  ApplyChecks();
  UpdateSelectionStatus();
  UpdateActions();
}

void TRefBrw::DeselectAllClick() {
  if (!FSelectFile || !FOrigFile || !FilterResult()) return;
  SetScreenCursorValue(crHourGlass);
  FSelectFile->DeleteAll(FOrigFile->GetFullName(), BulkCondition());
  SelectOff();
  ApplyChecks();
  Grid()->setFocus();
  SetScreenCursorValue(crDefault);
  UpdateSelectionStatus();
  UpdateActions();
}

// ---- only the selected rows ---------------------------------------------------------------------

void TRefBrw::SeleRecClick() {
  if (FSelect)
    SelectOff();
  else if (!SelectOn())
    FSeleRec->setChecked(false);
  UpdateActions();
}

void TRefBrw::Rebind(const Ref<IjivDataSource>& Source) {
  const TTemplateCfg setup = ActiveSetup();
  std::string index = FDataSource ? FDataSource->GetActiveIndex() : std::string();
  Grid()->Deactivate();
  FDataSource = Source;
  Grid()->Activate(Source, FWizards, true);
  ApplySetup(setup);
  if (index.empty() || Source->IndexIndex(index) < 0) index = DefaultIndexName();
  Grid()->ChangeIndex(index);
  // The browser's filter follows the list onto the other table.
  if (!FFilterJiv.empty()) ApplyFilter(FFilterName, FFilterJiv, FFilterDescription);
  FindSpecialColumns();
  UpdateActions();
  if (isVisible()) RestartRecordCounter();
  UpdateCountStatus();
  UpdateSelectionStatus();
}

bool TRefBrw::SelectOn() {
  if (FSelect) return true;
  if (!FOrigFile || !FSelectFile) return false;
  Ref<IjivDatabase> db = FOrigFile->GetDatabase();
  if (!db) return false;
  const std::string name = db->GetUniqueTableName("<" + TableNameChars(FOrigFile->GetName()), ">");
  Ref<IjivTable> table =
      db->TableOpen(name, "", FOrigFile->GetFields(), FOrigFile->GetIndices(), TjivTableInfo{},
                    TjivTableOpenOptions{ooInMemory, ooCanCreate, ooTemporary}, FOrigFile->GetStoredProc(), nullptr);
  if (!table) {
    MessageJivOpenError("soubor výběru", db->GetName(), name, db->LastErrorStr());
    return false;
  }
  const std::string selTable = FSelectFile->FetchTableName();
  if (!selTable.empty()) {
    // Members whose object is not in the listed table (those of another file) give no row.
    const std::string sql = "INSERT INTO \"" + name + "\" SELECT source.* FROM \"" + selTable +
                            "\" AS sel LEFT JOIN \"" + FOrigFile->GetName() +
                            "\" AS source ON (source.Kind = sel.Kind) AND (source.Level = sel.Level) AND "
                            "(source.Specif = sel.Specif) AND (source.Number = sel.Number) WHERE (not source.Kind is null)";
    SetScreenCursorValue(crSQLWait);
    const bool ok = db->ExecQuery(FOrigFile->GetPassword(), sql, SqlTimeOutMs) != nullptr;
    SetScreenCursorValue(crDefault);
    if (!ok) {
      MessageError("Chyba při vykonávání SQL");
      return false;
    }
  }
  if (table->GetRecordCount() == 0) {
    MessageInfo("Není vybrán žádný objekt!");
    return false;
  }
  FSelect = table;
  Rebind(FSelect);
  return true;
}

void TRefBrw::SelectOff() {
  if (!FSelect) return;
  Ref<IjivTable> table = FSelect;
  FSelect = nullptr;
  Rebind(FOrigFile);
  // The temporary table goes with its last reference.
  table = nullptr;
}

// ---- status and actions -------------------------------------------------------------------------

void TRefBrw::RestartRecordCounter() {
  if (!FSelect) return TBrowserDlg::RestartRecordCounter();
  // The temporary table is counted by the selection status; the counter does not run on it.
  RecordCounterDeactivate(FRecordCounterId);
  FRecordCounterId = 0;
  SetStatusPanel(0, "");
}

void TRefBrw::UpdateSelectionStatus() {
  auto number = [](int N) { return FormatNumber(N, 0, false); };
  if (!FSelect) {
    const int count = FSelectFile ? FSelectFile->Count() : 0;
    return SetStatusPanel(1, count > 0 ? " Vybrané: " + number(count) + "  " : std::string());
  }
  // The table answers with the browser's filter applied; its total is counted without it.
  const int shown = FSelect->GetRecordCount();
  int total = shown;
  if (!FFilterJiv.empty()) {
    FSelect->FilterRemove("BrBase");
    total = FSelect->GetRecordCount();
    ApplyFilter(FFilterName, FFilterJiv, FFilterDescription);
  }
  SetStatusPanel(1, total > 0 && !FFilterJiv.empty() && FilterResult()
                        ? " Vybrané: " + number(shown) + "/" + number(total) + "  "
                        : " Vybrané: " + number(total) + "  ");
}

void TRefBrw::UpdateActions() {
  if (!FSelectFile) return;
  TBrowserDlg::UpdateActions();
  TGrfIdt idt;
  const bool focused = FocusedIdt(idt);
  FInfoBtn->setEnabled(focused && BrowsedFile() != nullptr);
  const int count = FSelectFile->Count();
  FSeleRec->setEnabled(count > 0);
  FSeleRec->setChecked(FSelect != nullptr);
  if (TAplikRes* res = AplikRes()) FSeleRec->setIcon(res->Images.Icon(FSelect ? 330 : 23));
  FSelectAllMnu->setEnabled(!FSelect);
  FInvertAllMnu->setEnabled(!FSelect);
  FDeselectAllMnu->setEnabled(FSeleRec->isEnabled());
}

void TRefBrw::RangeApply(const Ref<IjivDataSource>& DataSource) {
  // Listed by identity, the list holds the drawable objects only.
  if (!DataSource || !SameText(DataSource->GetActiveIndex(), "Idt")) return;
  DataSource->RangeApplyF(TjivValues{TjivValue(std::int32_t{1}), TjivValue(std::int32_t{0})},
                          TjivValues{TjivValue(std::int32_t{9}), TjivValue(std::int32_t{65535})});
}

std::vector<std::string> TRefBrw::InfoLines(std::string& Title) {
  std::vector<std::string> lines;
  Ref<IGrfFile> file = BrowsedFile();
  TGrfIdt idt;
  if (!file || !FocusedIdt(idt)) return lines;
  Ref<IGrfObject> obj = file->ObjectReadGrf(idt);
  if (!obj) return lines;
  const std::string name = GrfIdtText(idt);
  Title = "Objekt " + name;
  lines.push_back("<h1>Objekt " + name + "</h1>");
  TStringList info;
  obj->Info(info, true);
  for (int i = 0; i < info.Count(); ++i)
    lines.push_back(info[i].empty() ? std::string("<p>&nbsp;</p>") : "<p>" + info[i] + "</p>");
  return lines;
}

void TRefBrw::InfoBtnClick() {
  std::string title;
  const std::vector<std::string> lines = InfoLines(title);
  if (lines.empty()) return;
  Ref<THtmlReport> report = MakeRef<THtmlReport>(title);
  for (const std::string& l : lines) report->Add(l);
  report->Show();
}

}  // namespace korvi
