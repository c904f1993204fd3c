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
#include "layers/external/zudu/S_LayerDsp.h"
#include "ui/R_Msg.h"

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

}  // namespace

TfrmBrZudu::TfrmBrZudu(TLayerDsp* Layer, QWidget* Parent) : QDialog(Parent), FLayer(Layer) {
  setObjectName("frmBrZudu");
  setWindowTitle(BrQ("Seznam akcí ZUDU"));
  auto* layout = new QVBoxLayout(this);
  auto* buttons = new QHBoxLayout();
  FDelete = new QPushButton(BrQ("Smazání akce"), this);
  FDelete->setObjectName("btnDelete");
  buttons->addWidget(FDelete);
  buttons->addStretch(1);
  auto* close = new QPushButton(BrQ("Zavřít"), this);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  FList = new QTableWidget(this);
  FList->setColumnCount(5);
  FList->setHorizontalHeaderLabels({BrQ("Evidenční číslo"), BrQ("Název akce"), BrQ("Rok"), BrQ("Pořadové číslo"),
                                    BrQ("Počet objektů")});
  FList->setSelectionBehavior(QAbstractItemView::SelectRows);
  FList->setSelectionMode(QAbstractItemView::SingleSelection);
  FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FList->verticalHeader()->hide();
  FList->horizontalHeader()->setStretchLastSection(true);
  FList->setColumnWidth(0, 140);
  FList->setColumnWidth(1, 260);
  FList->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(FList, 1);
  FStatus = new QLabel(this);
  layout->addWidget(FStatus);
  resize(760, 420);
  connect(FDelete, &QPushButton::clicked, this, [this] { DeleteFocused(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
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
  TfrmBrZudu dlg(Layer);
  dlg.exec();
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
    FList->setItem(row, 1, new QTableWidgetItem(BrQ(rec.Nazev)));
    FList->setItem(row, 2, new QTableWidgetItem(rec.Rok ? QString::number(rec.Rok) : QString()));
    FList->setItem(row, 3, new QTableWidgetItem(rec.PorCis ? QString::number(rec.PorCis) : QString()));
    FList->setItem(row, 4, new QTableWidgetItem(QString::number(rec.Count)));
    FRows.push_back(a);
  }
  FFilling = false;
  const auto it = std::find(FRows.begin(), FRows.end(), keep);
  if (!FRows.empty()) FList->setCurrentCell(it != FRows.end() ? static_cast<int>(it - FRows.begin()) : 0, 0);
  UpdateActions();
  UpdateStatus();
}

void TfrmBrZudu::FocusRow(int Row) { FList->setCurrentCell(Row, 0); }

void TfrmBrZudu::UpdateActions() {
  const int row = FList->currentRow();
  FDelete->setEnabled(row >= 0 && static_cast<std::size_t>(row) < FRows.size() && BrowserHasRight(ZuduRightDelete));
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
  if (!FLayer || row < 0 || static_cast<std::size_t>(row) >= FRows.size() || !BrowserHasRight(ZuduRightDelete)) return;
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
