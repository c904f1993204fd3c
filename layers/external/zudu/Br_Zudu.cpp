#include "layers/external/zudu/Br_Zudu.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/external/zudu/Dlg_Zudu.h"
#include "layers/external/zudu/Ed_ImportZudu.h"
#include "layers/external/zudu/S_LayerDsp.h"
#include "objects/T_ObjGroup.h"
#include "shell/managers/M_Localization.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"
#include "ui/T_BtnImageList.h"

namespace korvi {

namespace {

bool BrowserHasRight(const char* KeyPath) {
  const Ref<ISysAdminMgr> admin = TablesSysAdmin();
  const Ref<IRightsMgr> rights = admin ? admin->Rights() : nullptr;
  return !rights || rights->HasRight(KeyPath);
}

std::string BrowserGrouped(int N) {
  std::string d = std::to_string(N), out;
  for (std::size_t k = 0; k < d.size(); ++k) {
    if (k && (d.size() - k) % 3 == 0) out += ' ';
    out += d[k];
  }
  return out;
}

QString BrQ(const std::string& S) { return QString::fromStdString(S); }

// The picture of a row whose action has documents.
constexpr int DocumentsImage = 137;

}  // namespace

TfrmBrZudu::TfrmBrZudu(TLayerDsp* Layer, QWidget* Parent, bool SelectMode)
    : QDialog(Parent), FLayer(Layer), FSelectMode(SelectMode) {
  setObjectName("frmBrZudu");
  setWindowTitle(BrQ(SelectMode ? "Vyhledat akci ZUDU" : "Seznam akcí ZUDU"));
  auto* layout = new QVBoxLayout(this);
  auto* buttons = new QHBoxLayout();
  auto button = [&](QPushButton*& B, const char* Name, const char* Text, const char* Hint) {
    B = new QPushButton(BrQ(Text), this);
    B->setObjectName(Name);
    if (Hint) B->setToolTip(BrQ(Hint));
    buttons->addWidget(B);
  };
  button(FView, "btnView", "Prohlížení záznamu", "Prohlížení záznamu akce");
  button(FNew, "btnNew", "Nová akce", "Tvorba nové akce");
  button(FEdit, "btnEdit", "Editace záznamu", "Editace záznamu akce");
  button(FDelete, "btnDelete", "Smazání akce", nullptr);
  button(FFind, "btnFind", "Vyhledat akci", "Vyhledat akci v mapě");
  buttons->addStretch(1);
  if (SelectMode) {
    FOk = new QPushButton(BrQ("OK"), this);
    FOk->setObjectName("btnOk");
    buttons->addWidget(FOk);
    connect(FOk, &QPushButton::clicked, this, [this] { ConfirmFocused(); });
  }
  auto* close = new QPushButton(BrQ(SelectMode ? "Návrat" : "Zavřít"), this);
  close->setObjectName("btnClose");
  buttons->addWidget(close);
  layout->addLayout(buttons);
  // The table's upkeep, on a row of its own.
  auto* upkeep = new QHBoxLayout();
  FShowDoc = new QPushButton(BrQ("Prohlížení dokumentace"), this);
  FShowDoc->setObjectName("btnShowDoc");
  FEditDoc = new QPushButton(BrQ("Editace dokumentace"), this);
  FEditDoc->setObjectName("btnEditDoc");
  upkeep->addWidget(FShowDoc);
  upkeep->addWidget(FEditDoc);
  FOrphans = new QPushButton(BrQ("Mazání elementů bez příslušnosti k akci ZUDU"), this);
  FOrphans->setObjectName("btnOrphans");
  FRecalc = new QPushButton(BrQ("Přepočet informací"), this);
  FRecalc->setObjectName("btnRecalc");
  FRecalc->setToolTip(BrQ("Přepočet informací o druzích a vrstvách"));
  upkeep->addWidget(FOrphans);
  upkeep->addWidget(FRecalc);
  upkeep->addStretch(1);
  layout->addLayout(upkeep);
  FList = new QTableWidget(this);
  FList->setColumnCount(6);
  // The documents' column is narrow: its caption is its hint.
  FList->setHorizontalHeaderLabels({BrQ("Evidenční číslo"), QString(), BrQ("Název akce"), BrQ("Rok"),
                                    BrQ("Pořadové číslo"), BrQ("Počet objektů")});
  FList->horizontalHeaderItem(DocumentsColumn)->setToolTip(BrQ("Připojené dokumenty"));
  FList->setSelectionBehavior(QAbstractItemView::SelectRows);
  FList->setSelectionMode(QAbstractItemView::SingleSelection);
  FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FList->verticalHeader()->hide();
  FList->horizontalHeader()->setStretchLastSection(true);
  FList->setColumnWidth(0, 140);
  FList->setColumnWidth(DocumentsColumn, 40);
  FList->setColumnWidth(2, 260);
  FList->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(FList, 1);
  FStatus = new QLabel(this);
  layout->addWidget(FStatus);
  resize(900, 420);
  connect(FDelete, &QPushButton::clicked, this, [this] { DeleteFocused(); });
  connect(FView, &QPushButton::clicked, this, [this] { ViewFocused(); });
  connect(FNew, &QPushButton::clicked, this, [this] { NewAction(); });
  connect(FEdit, &QPushButton::clicked, this, [this] { EditFocused(); });
  connect(FFind, &QPushButton::clicked, this, [this] { FindFocused(); });
  connect(FShowDoc, &QPushButton::clicked, this, [this] { ShowDocFocused(); });
  connect(FEditDoc, &QPushButton::clicked, this, [this] { EditDocFocused(); });
  connect(FOrphans, &QPushButton::clicked, this, [this] { DeleteOrphans(); });
  connect(FRecalc, &QPushButton::clicked, this, [this] { RecalcInfo(); });
  connect(FList, &QTableWidget::cellDoubleClicked, this, [this] {
    if (FSelectMode)
      ConfirmFocused();
    else if (FEdit->isEnabled())
      EditFocused();
    else
      ViewFocused();
  });
  if (SelectMode)
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
  else
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // Picking changes no action: what would is not offered.
  for (QPushButton* b : {FNew, FEdit, FDelete, FFind, FEditDoc, FOrphans, FRecalc}) b->setVisible(!SelectMode);
  connect(FList, &QTableWidget::cellChanged, this, [this](int R, int C) { ItemChanged(R, C); });
  connect(FList, &QTableWidget::currentCellChanged, this, [this] { UpdateActions(); });
  connect(FList, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    QMenu menu(this);
    menu.addAction(BrQ("Vybrat všechny akce"), this, [this] { SwitchAll(1); });
    menu.addAction(BrQ("Invertovat výběr"), this, [this] { SwitchAll(-1); });
    menu.addAction(BrQ("Vyprázdnit výběr"), this, [this] { SwitchAll(0); });
    menu.exec(FList->viewport()->mapToGlobal(P));
  });
  Reload();
}

void TfrmBrZudu::Execute(TLayerDsp* Layer) {
  if (!Layer) return;
  if (!Layer->DatFile() || !Layer->ExistsDatFile()) {
    MessageJivTableError(Layer->DatabaseName(), ZuduDatTable, "");
    return;
  }
  // Owned by the main window, so that it stays above it when a message box over it closes.
  TfrmBrZudu dlg(Layer, MainForm());
  dlg.exec();
}

bool TfrmBrZudu::Select(TLayerDsp* Layer, TZuduDatRec& Rec) {
  Rec = TZuduDatRec{};
  if (!Layer) return false;
  if (!Layer->DatFile() || !Layer->ExistsDatFile()) {
    MessageJivTableError(Layer->DatabaseName(), ZuduDatTable, "");
    return false;
  }
  TfrmBrZudu dlg(Layer, MainForm(), true);
  if (dlg.exec() != QDialog::Accepted) return false;
  return dlg.Selected(Rec);
}

void TfrmBrZudu::ConfirmFocused() {
  TZuduDatRec rec;
  if (!FSelectMode || !FocusedRecord(rec)) return;
  FChosen = rec.Id;
  accept();
}

bool TfrmBrZudu::Selected(TZuduDatRec& Rec) {
  Rec = TZuduDatRec{};
  return FChosen != 0 && FLayer && FLayer->ActionDatRead(FChosen, Rec);
}

void TfrmBrZudu::Reload() {
  const int focused = FList->currentRow();
  const std::int32_t keep = focused >= 0 && static_cast<std::size_t>(focused) < FRows.size() ? FRows[focused] : 0;
  FFilling = true;
  FRows.clear();
  FList->setRowCount(0);
  const Ref<IZuduDatFile> dat = FLayer ? FLayer->DatFile() : nullptr;
  const std::vector<std::int32_t> actions = dat ? dat->Actions() : std::vector<std::int32_t>{};
  Ref<ILayerDspCfg> cfg = FLayer ? FLayer->Cfg() : nullptr;
  for (std::int32_t a : actions) {
    TZuduDatRec rec;
    if (!dat->RecordRead(a, rec)) continue;
    const int row = FList->rowCount();
    FList->insertRow(row);
    auto* ec = new QTableWidgetItem(BrQ(rec.Ec));
    ec->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    ec->setCheckState(cfg && cfg->GetActionDraw(a) ? Qt::Checked : Qt::Unchecked);
    FList->setItem(row, 0, ec);
    FList->setItem(row, DocumentsColumn, new QTableWidgetItem());
    FList->setItem(row, 2, new QTableWidgetItem(BrQ(rec.Nazev)));
    FList->setItem(row, 3, new QTableWidgetItem(rec.Rok ? QString::number(rec.Rok) : QString()));
    FList->setItem(row, 4, new QTableWidgetItem(rec.PorCis ? QString::number(rec.PorCis) : QString()));
    FList->setItem(row, 5, new QTableWidgetItem(QString::number(rec.Count)));
    FRows.push_back(a);
    ShowDocuments(row);
  }
  FFilling = false;
  const auto it = std::find(FRows.begin(), FRows.end(), keep);
  if (!FRows.empty()) FList->setCurrentCell(it != FRows.end() ? static_cast<int>(it - FRows.begin()) : 0, 0);
  UpdateActions();
  UpdateStatus();
}

void TfrmBrZudu::FocusRow(int Row) { FList->setCurrentCell(Row, 0); }

int TfrmBrZudu::DocumentCount(int Row) const {
  const QTableWidgetItem* item = Row >= 0 && Row < FList->rowCount() ? FList->item(Row, DocumentsColumn) : nullptr;
  return item ? item->data(Qt::UserRole).toInt() : 0;
}

void TfrmBrZudu::ShowDocuments(int Row) {
  QTableWidgetItem* item = Row >= 0 && static_cast<std::size_t>(Row) < FRows.size() ? FList->item(Row, DocumentsColumn)
                                                                                     : nullptr;
  if (!item) return;
  const int count = FLayer ? FLayer->DocumentCount(FRows[static_cast<std::size_t>(Row)]) : 0;
  item->setData(Qt::UserRole, count);
  TAplikRes* res = count > 0 ? AplikRes() : nullptr;
  item->setIcon(res ? res->Images.Icon(DocumentsImage) : QIcon());
  // The number beside it: the row is marked also where the shared list has no such picture.
  item->setText(count > 0 ? QString::number(count) : QString());
  item->setToolTip(count > 0 ? BrQ("Připojené dokumenty: " + std::to_string(count)) : QString());
}

void TfrmBrZudu::UpdateActions() {
  const int row = FList->currentRow();
  const bool focused = row >= 0 && static_cast<std::size_t>(row) < FRows.size();
  FView->setEnabled(focused && BrowserHasRight(ZuduRightShowDat));
  const bool change = !FSelectMode;
  FFocusedDocs = focused && FLayer && FLayer->AnyDocument(FRows[row]);
  FShowDoc->setEnabled(FFocusedDocs && BrowserHasRight(ZuduRightShowDoc));
  FEditDoc->setEnabled(change && focused && BrowserHasRight(ZuduRightEditDoc));
  FNew->setEnabled(change && BrowserHasRight(ZuduRightNew));
  FEdit->setEnabled(change && focused && BrowserHasRight(ZuduRightEditDat));
  FDelete->setEnabled(change && focused && BrowserHasRight(ZuduRightDelete));
  FFind->setEnabled(change && focused);
  FOrphans->setEnabled(change && focused && BrowserHasRight(ZuduRightDelete));
  FRecalc->setEnabled(change && BrowserHasRight(ZuduRightEditDat));
  if (FOk) FOk->setEnabled(focused);
}

void TfrmBrZudu::DeleteOrphans() {
  if (!FLayer || !FOrphans->isEnabled()) return;
  const std::string question = "Smazání elementů je nevratné.<BR>Chcete skutečně pokračovat?";
  if (!(FAskOrphans ? FAskOrphans(question) : MessageQuestion(question))) return;
  if (FLayer->DeleteElementsNonexistentAction() > 0) FLayer->ReloadInfo();
  FList->setFocus();
}

void TfrmBrZudu::RecalcInfo() {
  if (!FLayer || !FRecalc->isEnabled() || !FLayer->File()) return;
  FLayer->File()->RecalcGlobalInfo(pmProgress, "Přepočet informací");
  FLayer->ReloadInfo();
  Reload();
  FList->setFocus();
}

bool TfrmBrZudu::FocusedRecord(TZuduDatRec& Rec) {
  const int row = FList->currentRow();
  if (!FLayer || row < 0 || static_cast<std::size_t>(row) >= FRows.size()) return false;
  return FLayer->ActionDatRead(FRows[row], Rec);
}

void TfrmBrZudu::ViewFocused() {
  TZuduDatRec rec;
  if (!BrowserHasRight(ZuduRightShowDat) || !FocusedRecord(rec)) return;
  ExecuteRecord(rec, false);
  FList->setFocus();
}

void TfrmBrZudu::EditFocused() {
  TZuduDatRec rec;
  if (FSelectMode || !BrowserHasRight(ZuduRightEditDat) || !FocusedRecord(rec)) return;
  if (ExecuteRecord(rec, true)) {
    if (FLayer->ActionDatWrite(rec))
      Reload();
    else
      ShowError("Chyba uložení záznamu akce Zudu !");
  }
  FList->setFocus();
}

void TfrmBrZudu::NewAction() {
  if (FSelectMode || !FLayer || !BrowserHasRight(ZuduRightNew)) return;
  std::int32_t id = 0;
  if (ExecuteImport(id)) {
    FLayer->ActionsChanged();
    Reload();
    const auto it = std::find(FRows.begin(), FRows.end(), id);
    if (it != FRows.end()) FocusRow(static_cast<int>(it - FRows.begin()));
  }
  FList->setFocus();
}

void TfrmBrZudu::FindFocused() {
  TZuduDatRec rec;
  if (FSelectMode || !FocusedRecord(rec)) return;
  const Ref<IGrfObject> found = FLayer->FindAction(rec.Id, 2000);
  const Ref<IGrfGroup> group = QueryInterface<IGrfGroup>(found);
  if (!found || (group && group->ObjectCount() == 0)) {
    ShowError("K akci " + rec.Ec + " nenalezeny žádné objekty");
    FList->setFocus();
    return;
  }
  LocalizeAction("", found);
  accept();
}

void TfrmBrZudu::ShowDocFocused() {
  const int row = FList->currentRow();
  if (!FShowDoc->isEnabled() || row < 0 || static_cast<std::size_t>(row) >= FRows.size()) return;
  ExecuteDocuments(FRows[row], false);
  FList->setFocus();
}

void TfrmBrZudu::EditDocFocused() {
  const int row = FList->currentRow();
  if (!FEditDoc->isEnabled() || row < 0 || static_cast<std::size_t>(row) >= FRows.size()) return;
  ExecuteDocuments(FRows[row], true);
  // Documents attached or detached change the row's picture and what may be viewed.
  ShowDocuments(row);
  UpdateActions();
  FList->setFocus();
}

void TfrmBrZudu::ExecuteDocuments(std::int32_t Action, bool Editable) {
  if (FLayer) FLayer->DocumentsBrowse(Action, Editable);
}

bool TfrmBrZudu::ExecuteRecord(TZuduDatRec& Rec, bool Edit) { return TfrmZudu::Execute(FLayer, Rec, Edit); }

bool TfrmBrZudu::ExecuteImport(std::int32_t& ActionId) { return TfrmImportZUDU::Execute(FLayer, ActionId); }

void TfrmBrZudu::ShowError(const std::string& Text) { MessageError(Text); }

void TfrmBrZudu::LocalizeAction(const std::string& Caption, const Ref<IGrfObject>& Group) {
  Ref<TMapInterface> reg = MapRegistry();
  if (Ref<TLocalizationMgr> loc = reg ? reg->As<TLocalizationMgr>(msLocalization) : nullptr)
    loc->Localize(Caption, Group);
}

std::string TfrmBrZudu::StatusText() const {
  Ref<ILayerDspCfg> cfg = FLayer ? FLayer->Cfg() : nullptr;
  const int n = cfg ? cfg->ActionDrawCount() : 0;
  return n > 0 ? " Vybrané: " + BrowserGrouped(n) + "  " : std::string();
}

void TfrmBrZudu::UpdateStatus() { FStatus->setText(BrQ(StatusText())); }

void TfrmBrZudu::ItemChanged(int Row, int Column) {
  if (FFilling || Column != 0 || Row < 0 || static_cast<std::size_t>(Row) >= FRows.size() || !FLayer) return;
  if (Ref<ILayerDspCfg> cfg = FLayer->Cfg())
    cfg->SetActionDraw(FRows[Row], FList->item(Row, 0)->checkState() == Qt::Checked);
  UpdateStatus();
}

void TfrmBrZudu::SwitchAll(int How) {
  Ref<ILayerDspCfg> cfg = FLayer ? FLayer->Cfg() : nullptr;
  if (!cfg) return;
  for (std::int32_t a : FRows) cfg->SetActionDraw(a, How < 0 ? !cfg->GetActionDraw(a) : How > 0);
  Reload();
}

void TfrmBrZudu::DeleteFocused() {
  const int row = FList->currentRow();
  if (FSelectMode || !FLayer || row < 0 || static_cast<std::size_t>(row) >= FRows.size() ||
      !BrowserHasRight(ZuduRightDelete))
    return;
  TZuduDatRec rec;
  if (!FLayer->ActionDatRead(FRows[row], rec)) return;
  const std::string question = "Smazat akci " + rec.Ec + " " + rec.Nazev + "?";
  const bool yes = FAskDelete ? FAskDelete(question) : MessageQuestion(question);
  if (!yes) return;
  if (FLayer->DeleteAction(rec.Id)) FLayer->ActionsChanged();
  Reload();
  FList->setFocus();
}

}  // namespace korvi
