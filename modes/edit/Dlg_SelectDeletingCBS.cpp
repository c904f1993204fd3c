#include "modes/edit/Dlg_SelectDeletingCBS.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "modes/edit/O_CreateByStn.h"
#include "objects/I_ObjServices.h"

namespace korvi {

TCheckHeader::TCheckHeader(QWidget* Parent) : QHeaderView(Qt::Horizontal, Parent) {
  setSectionsClickable(true);
  setStretchLastSection(true);
}

void TCheckHeader::SetState(Qt::CheckState Value) {
  if (FState == Value) return;
  FState = Value;
  viewport()->update();
}

QRect TCheckHeader::BoxRect() const {
  QStyleOptionButton o;
  const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &o, this);
  const int x = sectionViewportPosition(0) + 4;
  return QRect(x, (height() - indicator.height()) / 2, indicator.width(), indicator.height());
}

void TCheckHeader::paintSection(QPainter* Painter, const QRect& Rect, int LogicalIndex) const {
  Painter->save();
  QHeaderView::paintSection(Painter, Rect, LogicalIndex);
  Painter->restore();
  if (LogicalIndex != 0) return;
  QStyleOptionButton o;
  o.rect = BoxRect();
  o.state = QStyle::State_Enabled | (FState == Qt::Checked     ? QStyle::State_On
                                     : FState == Qt::Unchecked ? QStyle::State_Off
                                                               : QStyle::State_NoChange);
  style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &o, Painter, this);
}

void TCheckHeader::mousePressEvent(QMouseEvent* Event) {
  if (logicalIndexAt(Event->position().toPoint()) == 0 && BoxRect().contains(Event->position().toPoint())) {
    SetState(FState == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    emit Toggled(FState);
    return;
  }
  QHeaderView::mousePressEvent(Event);
}

TfrmSelectDeletingCBS::TfrmSelectDeletingCBS(QWidget* Owner, const std::vector<TGrfIdt>& Idts,
                                             const TDeletingLines& DeletingLines)
    : TxForm(Owner), FIdts(Idts), FDeletingLines(DeletingLines) {
  setWindowTitle(QString::fromUtf8("Výběr objektů pro smazání"));
  setMinimumSize(182, 117);
  resize(384, 211);
  trvDeleting = new QTreeWidget(this);
  trvDeleting->setObjectName("trvDeleting");
  Header = new TCheckHeader(trvDeleting);
  trvDeleting->setHeader(Header);
  // Room for the header's box before the caption.
  trvDeleting->setHeaderLabels({QStringLiteral("        ") + QString::fromUtf8("Název objektu")});
  trvDeleting->setRootIsDecorated(false);
  trvDeleting->setFont(QFont(QStringLiteral("Verdana"), 8));
  Ref<ILayerGrfState> state = QueryInterface<ILayerGrfState>(ObjLayerGrf());
  Ref<ILayerGrfApp> layer = QueryInterface<ILayerGrfApp>(ObjLayerGrf());
  const std::string table = layer ? layer->WorkTableName() : std::string();
  for (std::size_t i = 0; i < FIdts.size(); ++i) {
    const std::string name = state ? state->ObjectName(table, FIdts[i]) : std::to_string(FIdts[i].Number);
    auto* item = new QTreeWidgetItem(trvDeleting, {QString::fromStdString(name)});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
    item->setData(0, Qt::UserRole, static_cast<int>(i));
  }
  btnOK = new QPushButton(QString::fromUtf8("OK"), this);
  btnOK->setObjectName("btnOK");
  btnCancel = new QPushButton(QString::fromUtf8("Návrat"), this);
  btnCancel->setObjectName("btnCancel");
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(btnOK);
  bottom->addWidget(btnCancel);
  auto* main = new QVBoxLayout(this);
  main->addWidget(trvDeleting, 1);
  main->addLayout(bottom);
  connect(Header, &TCheckHeader::Toggled, this, [this](Qt::CheckState S) { trvDeletingHeaderClick(S); });
  connect(trvDeleting, &QTreeWidget::itemChanged, this, [this] {
    if (!FUpdating) trvDeletingChecked();
  });
  connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  Preview();
}

bool TfrmSelectDeletingCBS::Execute(std::vector<TGrfIdt>& Idts, const TDeletingLines& DeletingLines) {
  std::vector<TGrfIdt> result;
  const bool ok = TxForm::ExecuteInstance(
      [&]() -> TxForm* {
        auto* f = new TfrmSelectDeletingCBS(MainForm(), Idts, DeletingLines);
        QObject::connect(f, &QDialog::accepted, f, [f, &result] { result = f->Ticked(); });
        return f;
      },
      "TfrmSelectDeletingCBS");
  if (ok) Idts = std::move(result);
  return ok;
}

std::vector<TGrfIdt> TfrmSelectDeletingCBS::Ticked() const {
  std::vector<TGrfIdt> out;
  for (int i = 0; i < trvDeleting->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = trvDeleting->topLevelItem(i);
    if (item->checkState(0) == Qt::Checked) out.push_back(FIdts[item->data(0, Qt::UserRole).toInt()]);
  }
  return out;
}

void TfrmSelectDeletingCBS::trvDeletingHeaderClick(Qt::CheckState State) {
  FUpdating = true;
  for (int i = 0; i < trvDeleting->topLevelItemCount(); ++i) trvDeleting->topLevelItem(i)->setCheckState(0, State);
  FUpdating = false;
  Preview();
}

void TfrmSelectDeletingCBS::trvDeletingChecked() {
  int ticked = 0;
  const int n = trvDeleting->topLevelItemCount();
  for (int i = 0; i < n; ++i)
    if (trvDeleting->topLevelItem(i)->checkState(0) == Qt::Checked) ++ticked;
  // A partial tick leaves the header as it is.
  if (ticked == n) Header->SetState(Qt::Checked);
  if (ticked == 0) Header->SetState(Qt::Unchecked);
  Preview();
}

void TfrmSelectDeletingCBS::Preview() {
  TLines lines;
  for (int i = 0; i < trvDeleting->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = trvDeleting->topLevelItem(i);
    const int row = item->data(0, Qt::UserRole).toInt();
    if (item->checkState(0) == Qt::Checked && row < static_cast<int>(FDeletingLines.size()))
      lines.insert(lines.end(), FDeletingLines[row].begin(), FDeletingLines[row].end());
  }
  CreateByStnPreview(lines);
}

}  // namespace korvi
