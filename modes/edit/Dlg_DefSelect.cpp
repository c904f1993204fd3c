#include "modes/edit/Dlg_DefSelect.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "base/R_Conv.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/MapCanvasVcl.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_GrfObject.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

std::string KindText(TGrfKind DefKind) {
  switch (DefKind) {
    case 135: return "uživatelských stylů čáry";
    case 136: return "uživatelských stylů šrafy";
    default: return "definic bodového objektu";
  }
}

// The tiles draw themselves: the sample of the definition and its name.
class TDefTileDelegate : public QStyledItemDelegate {
public:
  explicit TDefTileDelegate(TDefSelectDlg* Dlg) : QStyledItemDelegate(Dlg), FDlg(Dlg) {}
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QStyledItemDelegate::paint(Painter, Option, QModelIndex());
    if (Option.state & QStyle::State_Selected) Painter->fillRect(Option.rect, Option.palette.highlight());
    if (!Index.data(Qt::UserRole).isValid()) return;
    FDlg->PaintTile(*Painter, Option.rect, Index.data(Qt::UserRole).toInt(), Index.data(Qt::DisplayRole).toString().toStdString());
  }

private:
  TDefSelectDlg* FDlg;
};

}  // namespace

TDefSelectDlg::TDefSelectDlg(QWidget* Owner) : TxForm(Owner) {
  setWindowTitle(QString::fromUtf8("Výběr definic"));
  resize(1018, 620);
  setMinimumSize(500, 300);
  // The placement and the last choice live in the run-time configuration store.
  FormStorage().SetUseCfg(true);
  auto* main = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel(QString::fromUtf8("Výběr")));
  FSelectEdi = new QLineEdit;
  FSelectEdi->setObjectName("SelectEdi");
  head->addWidget(FSelectEdi, 1);
  main->addLayout(head);
  FTree = new QTableWidget;
  FTree->setObjectName("Tree");
  FTree->setShowGrid(true);
  FTree->horizontalHeader()->hide();
  FTree->verticalHeader()->hide();
  FTree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FTree->setSelectionMode(QAbstractItemView::SingleSelection);
  FTree->setFont(QFont("Verdana"));
  FTree->setItemDelegate(new TDefTileDelegate(this));
  main->addWidget(FTree, 1);
  auto* buttons = new QHBoxLayout;
  FCountLbl = new QLabel(QString::fromUtf8("Počet definic: 9999/9999"));
  FPopisLbl = new QLabel(QString::fromUtf8("Vyberte definici"));
  FOKBtn = new QPushButton("OK");
  FCancelBtn = new QPushButton(QString::fromUtf8("Návrat"));
  buttons->addWidget(FCountLbl);
  buttons->addWidget(FPopisLbl, 1);
  buttons->addWidget(FOKBtn);
  buttons->addWidget(FCancelBtn);
  main->addLayout(buttons);
  QObject::connect(FOKBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  QObject::connect(FCancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  QObject::connect(FSelectEdi, &QLineEdit::textChanged, this, [this] { SelectEdiChange(); });
  QObject::connect(FTree, &QTableWidget::cellDoubleClicked, this, [this] { TreeDblClick(); });
  QObject::connect(FTree, &QTableWidget::currentCellChanged, this,
                   [this](int Row, int Col, int, int) { TreeFocusChanged(Row, Col); });
}

void TDefSelectDlg::PaintTile(QPainter& Painter, const QRect& Cell, std::int32_t Number, const std::string& Name) {
  const QRect sample(Cell.left(), Cell.top(), Cell.width(), std::max(1, Cell.height() - FLabelHeight));
  QColor background(Qt::white);
  if (Ref<IViewPaintMgr> paint = ViewPaintMgr()) background = QColor::fromRgba(paint->BackgroundColor());
  const TGrfKind kind = KindOfDefKind(FDefKind);
  if (auto obj = QueryInterface<IGrfObject>(CreateMapObjectByKind(kind))) {
    obj->SetLayerType(ltGrf);
    obj->SetTable(FTable);
    switch (kind) {
      case 1:
        obj->SetAttributeByKind(akPointDefLink, TVariant(""));
        obj->SetAttributeByKind(akPointDefNumber, TVariant(Number));
        obj->SetAttributeByKind(akPointZoomWidth, TVariant(1.0));
        obj->SetAttributeByKind(akPointZoomHeight, TVariant(1.0));
        break;
      case 2:
        obj->SetAttributeByKind(akLineMode, TVariant(int(dmCustom)));
        obj->SetAttributeByKind(akLineCustomDefLink, TVariant(""));
        obj->SetAttributeByKind(akLineCustomDefNumber, TVariant(Number));
        obj->SetAttributeByKind(akLineCustomZoomWidth, TVariant(1.0));
        obj->SetAttributeByKind(akLineCustomZoomLength, TVariant(1.0));
        obj->SetAttributeByKind(akLineCustomLayout, TVariant(2));  // "natažená"
        break;
      default:
        obj->SetAttributeByKind(akLineMode, TVariant(int(dmNone)));
        obj->SetAttributeByKind(akFillingMode, TVariant(int(dmCustom)));
        obj->SetAttributeByKind(akFillingCustomDefLink, TVariant(""));
        obj->SetAttributeByKind(akFillingCustomDefNumber, TVariant(Number));
        obj->SetAttributeByKind(akFillingCustomZoomWidth, TVariant(1.0));
        obj->SetAttributeByKind(akFillingCustomZoomHeight, TVariant(1.0));
        break;
    }
    Painter.save();
    Painter.setBrush(background);
    {
      // The canvas paints off screen and puts its picture onto the tile when it ends.
      auto canvas = MakeRef<TMapCanvasVcl>(&Painter, sample, 1000, 255);
      obj->DrawSample(canvas.get());
    }
    Painter.restore();
  }
  Painter.save();
  QFont f = Painter.font();
  f.setPointSize(10);
  Painter.setFont(f);
  Painter.setPen(Qt::black);
  const QString text = QString::fromStdString(Name);
  const int width = Painter.fontMetrics().horizontalAdvance(text);
  const int left = width > Cell.width() ? Cell.left() : Cell.left() + (Cell.width() - width) / 2;
  Painter.drawText(QPoint(left, Cell.bottom() - Painter.fontMetrics().descent()), text);
  Painter.restore();
}

std::string TDefSelectDlg::CaptionFor(TGrfKind DefKind, const std::string& TableName) {
  return "Výběr z " + KindText(DefKind) + " souboru " + TableName;
}

std::string TDefSelectDlg::KindLetter() const {
  return FDefKind == 135 ? "L" : FDefKind == 136 ? "H" : "P";
}

void TDefSelectDlg::Setup(TGrfKind DefKind, std::int32_t DefNumber, const TJivFullName& Table,
                          TGrfDefinitionList Defs) {
  const std::string& TableName = Table.TableName;
  FTable = Table;
  FDefKind = DefKind;
  FDefNumber = DefNumber;
  FPreselected = DefNumber != 0;
  setWindowTitle(QString::fromStdString(CaptionFor(DefKind, TableName)));
  FDefs = std::move(Defs);
  std::stable_sort(FDefs.begin(), FDefs.end(), [](const TGrfDefinitionEntry& a, const TGrfDefinitionEntry& b) {
    return AnsiCompareText(a.Name, b.Name) < 0;
  });
}

void TDefSelectDlg::AfterShow() { FormShow(); }

void TDefSelectDlg::FormShow() {
  if (FShown) return;
  FShown = true;
  FormStorageRestorePlacement();
  Filter();
  Layout();
  UpdateLabels();
  FSelectEdi->setFocus();
}

void TDefSelectDlg::resizeEvent(QResizeEvent* Event) {
  TxForm::resizeEvent(Event);
  FormResize();
}

void TDefSelectDlg::hideEvent(QHideEvent* Event) {
  if (FShown) FormStorageSavePlacement();
  TxForm::hideEvent(Event);
}

void TDefSelectDlg::FormResize() {
  if (!FShown) return;
  Layout();
}

void TDefSelectDlg::SelectEdiChange() {
  if (FUpdate) return;
  Filter();
  Layout();
  UpdateLabels();
}

void TDefSelectDlg::Filter() {
  FSelectIndex = -1;
  FRecs.clear();
  const std::string filter = FSelectEdi->text().toStdString();
  const std::string upper = AnsiUpperCase(filter);
  int number = 0;
  const bool isNumber = TryStrToInt(filter, number);
  for (std::size_t i = 0; i < FDefs.size(); ++i) {
    const TGrfDefinitionEntry& d = FDefs[i];
    const bool passes = filter.empty() || (isNumber && number != 0 && number == d.Number) ||
                        AnsiUpperCase(d.Name).find(upper) != std::string::npos;
    if (!passes) continue;
    if (d.Number == FDefNumber && FDefNumber != 0) FSelectIndex = static_cast<int>(FRecs.size());
    FRecs.push_back(static_cast<int>(i));
  }
}

std::vector<TGrfDefinitionEntry> TDefSelectDlg::Passing() const {
  std::vector<TGrfDefinitionEntry> out;
  for (int i : FRecs) out.push_back(FDefs[static_cast<std::size_t>(i)]);
  return out;
}

void TDefSelectDlg::CellOf(int Index, int& Row, int& Col) const {
  Row = Index / FColCount;
  Col = Index % FColCount;
}

void TDefSelectDlg::Layout() {
  FUpdate = true;
  FTree->setUpdatesEnabled(false);
  const int width = FTree->viewport()->width();
  FColCount = std::max(1, width / FTileWidth);
  const int count = static_cast<int>(FRecs.size());
  const int rows = count == 0 ? 0 : (count - 1) / FColCount + 1;
  FTree->clear();
  FTree->setColumnCount(FColCount);
  FTree->setRowCount(rows);
  QColor background(Qt::white);
  if (Ref<IViewPaintMgr> paint = ViewPaintMgr()) background = QColor::fromRgba(paint->BackgroundColor());
  for (int c = 0; c < FColCount; ++c) FTree->setColumnWidth(c, FTileWidth);
  for (int r = 0; r < rows; ++r) {
    FTree->setRowHeight(r, FTileHeight + FLabelHeight);
    for (int c = 0; c < FColCount; ++c) {
      const int index = c + r * FColCount;
      auto* item = new QTableWidgetItem;
      item->setBackground(background);
      if (index < count) {
        const TGrfDefinitionEntry& d = FDefs[static_cast<std::size_t>(FRecs[static_cast<std::size_t>(index)])];
        item->setText(QString::fromStdString(d.Name));
        item->setData(Qt::UserRole, d.Number);
      } else {
        item->setFlags(Qt::NoItemFlags);
      }
      FTree->setItem(r, c, item);
    }
  }
  if (FSelectIndex >= 0) {
    int r = 0, c = 0;
    CellOf(FSelectIndex, r, c);
    FTree->setCurrentCell(r, c);
    FTree->scrollToItem(FTree->item(r, c), QAbstractItemView::PositionAtTop);
  } else {
    FTree->setCurrentCell(-1, -1);
  }
  FTree->setUpdatesEnabled(true);
  FUpdate = false;
}

void TDefSelectDlg::UpdateLabels() {
  if (FSelectIndex < 0) {
    FDefNumber = 0;
    FPopisLbl->setText(QString::fromUtf8("vyberte definici"));
  } else {
    const TGrfDefinitionEntry& d = FDefs[static_cast<std::size_t>(FRecs[static_cast<std::size_t>(FSelectIndex)])];
    FDefNumber = d.Number;
    FPopisLbl->setText(QString::fromStdString("vybráno: " + std::to_string(d.Number) + ": " + d.Name));
  }
  FOKBtn->setEnabled(FSelectIndex >= 0);
  FCountLbl->setText(QString::fromStdString("Počet definic: " + FormatNumber(static_cast<double>(FRecs.size()), 0, false) +
                                            " / " + FormatNumber(static_cast<double>(FDefs.size()), 0, false)));
}

void TDefSelectDlg::TreeFocusChanged(int Row, int Col) {
  if (FUpdate) return;
  FPopisLbl->clear();
  const int index = Row < 0 || Col < 0 ? -1 : Col + Row * FColCount;
  FSelectIndex = index >= 0 && index < static_cast<int>(FRecs.size()) ? index : -1;
  UpdateLabels();
}

void TDefSelectDlg::TreeDblClick() {
  if (FOKBtn->isEnabled()) SetModalResult(mrOk);
}

void TDefSelectDlg::FormStorageRestorePlacement() {
  if (FPreselected) return;
  Ref<IMapCfgStorage> cfg = FormStorage().Storage();
  if (!cfg) return;
  FUpdate = true;
  const std::string section = FormStorage().Section();
  FSelectEdi->setText(QString::fromStdString(cfg->ReadString(section, "Select\\" + KindLetter(), "")));
  FDefNumber = cfg->ReadInteger(section, "Number\\" + KindLetter(), 0);
  FUpdate = false;
}

void TDefSelectDlg::FormStorageSavePlacement() {
  Ref<IMapCfgStorage> cfg = FormStorage().Storage();
  if (!cfg) return;
  const std::string section = FormStorage().Section();
  cfg->WriteString(section, "Select\\" + KindLetter(), FSelectEdi->text().toStdString());
  cfg->WriteInteger(section, "Number\\" + KindLetter(), FDefNumber);
}

bool TDefSelectDlg::Select(const TJivFullName& Table, TGrfKind DefKind, std::string& DefName, std::int32_t& DefNumber) {
  DefName.clear();
  TGrfDefinitionList defs;
  std::string error;
  if (!ReadGrfDefinitions(Table, DefKind, defs, error)) {
    MessageJivTableError(Table.DatabaseName, Table.TableName, error);
    return false;
  }
  auto* dlg = new TDefSelectDlg(MainForm());
  dlg->Setup(DefKind, DefNumber, Table, std::move(defs));
  bool ok = false;
  try {
    ok = dlg->ShowModalEx();
  } catch (...) {
    delete dlg;
    throw;
  }
  if (ok && dlg->SelectIndex() >= 0) {
    const std::vector<TGrfDefinitionEntry> passing = dlg->Passing();
    const TGrfDefinitionEntry& d = passing[static_cast<std::size_t>(dlg->SelectIndex())];
    DefNumber = d.Number;
    DefName = d.Name;
  } else {
    ok = false;
  }
  delete dlg;
  return ok;
}

}  // namespace korvi
