#include "modes/edit/Dlg_SeparationCBR.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "base/R_Polyline.h"
#include "layers/grf/I_NetworkLayers.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "modes/edit/O_CreateByStn.h"
#include "objects/I_ObjServices.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr int AreaRole = Qt::UserRole;
constexpr int ElementRole = Qt::UserRole + 1;

struct TSepTexts {
  const char* Caption;
  const char* Column;
  const char* Selected;
  const char* Others;
  const char* NoneTicked;
  const char* Plural;
};

const TSepTexts& SepTexts(TSeparationType Type) {
  static const TSepTexts District{"Rozdělení úseku podle městských částí", "Zasažené městské části",
                                  "Elementy vybrané městské části", "Elementy ostatních městských částí",
                                  "Není vybrána žádná městská část pro uložení objektů.", "městských částí"};
  static const TSepTexts Cadaster{"Rozdělení úseku podle katastrů", "Zasažené katastry", "Elementy vybraného katastru",
                                  "Elementy ostatních katastrů", "Není vybrán žádný katastr pro uložení objektů.",
                                  "katastrů"};
  static const TSepTexts Sector{"Rozdělení úseku podle oblastí vlivu", "Zasažené oblasti vlivu",
                                "Elementy vybrané oblasti vlivu", "Elementy ostatních oblastí vlivu",
                                "Není vybrána žádná oblast vlivu pro uložení objektů.", "oblastí vlivu"};
  return Type == TSeparationType::stCadaster ? Cadaster : Type == TSeparationType::stSector ? Sector : District;
}

QString Length(double Value) { return QString::fromStdString(FormatFloat("0.##", Value)); }

// Sorts the area tree: names as text ignoring case, lengths as numbers.
class TAreaItem : public QTreeWidgetItem {
public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& Other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 1;
    if (column == 0) return text(0).compare(Other.text(0), Qt::CaseInsensitive) < 0;
    const int role = column == 1 ? Qt::UserRole + 2 : Qt::UserRole + 3;
    return data(0, role).toDouble() < Other.data(0, role).toDouble();
  }
};

QTreeWidget* NewTree(QWidget* Parent, const char* Name, const QStringList& Columns) {
  auto* t = new QTreeWidget(Parent);
  t->setObjectName(Name);
  t->setHeaderLabels(Columns);
  t->setRootIsDecorated(false);
  t->setAllColumnsShowFocus(true);
  return t;
}

QLineEdit* NewField(QWidget* Parent, const char* Name, const std::string& Text) {
  auto* e = new QLineEdit(QString::fromStdString(Text), Parent);
  e->setObjectName(Name);
  e->setReadOnly(true);
  return e;
}

}  // namespace

TfrmSeparationCBR::TfrmSeparationCBR(QWidget* Owner, TSeparationType SeparationType, const TStreetLapInfo& LapInfo,
                                     const TIntersections& Intersections, int ObjectCount)
    : TxForm(Owner), FSeparationType(SeparationType), FLapInfo(LapInfo), FObjectCount(ObjectCount) {
  const TSepTexts& texts = SepTexts(SeparationType);
  setWindowTitle(QString::fromUtf8(texts.Caption));
  setMinimumWidth(364);
  resize(660, 480);
  Ref<ILayerMgr> layers = ObjLayerMgr();
  Ref<ILayerStn> streets = layers ? QueryInterface<ILayerStn>(layers->GetLayer(ltStn)) : nullptr;
  TStreetLapRec rec;
  const bool hasRec = streets && streets->StreetLapRec(LapInfo.StreetLap, rec);

  auto* top = new QWidget(this);
  auto* grid = new QHBoxLayout(top);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(new QLabel(QString::fromUtf8("Úsek"), top));
  edtStreetLapName = NewField(top, "edtStreetLapName", streets ? streets->StreetLapName(LapInfo.StreetLap) : "");
  edtStreetLap1 = NewField(top, "edtStreetLap1", std::to_string(LapInfo.StreetLap.Crossing1));
  edtStreetLap2 = NewField(top, "edtStreetLap2", std::to_string(LapInfo.StreetLap.Crossing2));
  edtStreetLap1->setMaximumWidth(60);
  edtStreetLap2->setMaximumWidth(60);
  grid->addWidget(edtStreetLapName, 2);
  grid->addWidget(edtStreetLap1);
  grid->addWidget(edtStreetLap2);
  grid->addWidget(new QLabel(QString::fromUtf8("Délka úseku"), top));
  edtStreetLapLength = NewField(top, "edtStreetLapLength", hasRec ? FormatFloat("0.00", rec.Length) : "");
  edtStreetLapLength->setMaximumWidth(80);
  grid->addWidget(edtStreetLapLength);
  grid->addWidget(new QLabel(QString::fromUtf8("[m]"), top));
  auto* street = new QWidget(this);
  auto* streetRow = new QHBoxLayout(street);
  streetRow->setContentsMargins(0, 0, 0, 0);
  streetRow->addWidget(new QLabel(QString::fromUtf8("Ulice"), street));
  edtStreetName = NewField(street, "edtStreetName", streets ? streets->StreetName(LapInfo.StreetNumber) : "");
  edtStreet = NewField(street, "edtStreet", std::to_string(LapInfo.StreetNumber));
  edtStreet->setMaximumWidth(80);
  streetRow->addWidget(edtStreetName, 2);
  streetRow->addWidget(edtStreet);

  trvSeparationCBR = NewTree(this, "trvSeparationCBR",
                             {QString::fromUtf8(texts.Column), QString::fromUtf8("Délka [m]"),
                              QString::fromUtf8("Původní délka [m]")});
  trvSeparationCBR->setColumnWidth(0, 260);
  trvSeparationCBR->setColumnWidth(1, 110);
  trvSeparationCBR->setColumnWidth(2, 151);

  auto* elements = new QWidget(this);
  elements->setObjectName("pnlElements");
  auto* row = new QHBoxLayout(elements);
  row->setContentsMargins(0, 0, 0, 0);
  auto* left = new QVBoxLayout;
  lblSelected = new QLabel(QString::fromUtf8(texts.Selected), elements);
  trvSelectedElements = NewTree(elements, "trvSelectedElements",
                                {QString::fromUtf8("Číslo"), QString::fromUtf8("Délka [m]"),
                                 QString::fromUtf8("Původní umístění")});
  trvSelectedElements->setSelectionMode(QAbstractItemView::ExtendedSelection);
  trvSelectedElements->setColumnWidth(0, 50);
  trvSelectedElements->setColumnWidth(1, 80);
  left->addWidget(lblSelected);
  left->addWidget(trvSelectedElements);
  auto* buttons = new QVBoxLayout;
  sbtAddElement = new QToolButton(elements);
  sbtAddElement->setObjectName("sbtAddElement");
  sbtAddElement->setArrowType(Qt::LeftArrow);
  sbtAddElement->setToolTip(QString::fromUtf8("Přidat vybrané elementy"));
  sbtRemoveElement = new QToolButton(elements);
  sbtRemoveElement->setObjectName("sbtRemoveElement");
  sbtRemoveElement->setArrowType(Qt::RightArrow);
  sbtRemoveElement->setToolTip(QString::fromUtf8("Vrátit vybrané elementy na původní místo"));
  buttons->addStretch();
  buttons->addWidget(sbtAddElement);
  buttons->addWidget(sbtRemoveElement);
  buttons->addStretch();
  auto* right = new QVBoxLayout;
  lblOthers = new QLabel(QString::fromUtf8(texts.Others), elements);
  trvOtherElements = NewTree(elements, "trvOtherElements",
                             {QString::fromUtf8("Číslo"), QString::fromUtf8("Délka [m]"), QString::fromUtf8("Umístění"),
                              QString::fromUtf8("Původní umístění")});
  trvOtherElements->setSelectionMode(QAbstractItemView::ExtendedSelection);
  trvOtherElements->setColumnWidth(0, 50);
  trvOtherElements->setColumnWidth(1, 70);
  trvOtherElements->setColumnWidth(2, 80);
  right->addWidget(lblOthers);
  right->addWidget(trvOtherElements);
  // The two lists share the width equally around the button column.
  row->addLayout(left, 1);
  row->addLayout(buttons);
  row->addLayout(right, 1);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(trvSeparationCBR);
  splitter->addWidget(elements);
  splitter->setChildrenCollapsible(false);
  trvSeparationCBR->setMinimumHeight(100);
  FElements = elements;
  FSplitter = splitter;

  btnOK = new QPushButton(QString::fromUtf8("OK"), this);
  btnOK->setObjectName("btnOK");
  btnCancel = new QPushButton(QString::fromUtf8("Návrat"), this);
  btnCancel->setObjectName("btnCancel");
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(btnOK);
  bottom->addWidget(btnCancel);
  auto* main = new QVBoxLayout(this);
  main->addWidget(top);
  main->addWidget(street);
  main->addWidget(splitter, 1);
  main->addLayout(bottom);

  // One node per stretch in list order; all of its elements have it as their home.
  const bool tick = FObjectCount >= static_cast<int>(Intersections.size());
  for (const TIntersection& stretch : Intersections) {
    TArea a;
    a.Number = stretch.Number;
    a.InitialLength = stretch.Size;
    a.CurrentLength = stretch.Size;
    for (const TDynCoordFArray& l : stretch.Lines) a.Elements.push_back(TElement{l, stretch.Number});
    FAreas.push_back(std::move(a));
  }
  for (int i = 0; i < static_cast<int>(FAreas.size()); ++i) {
    auto* item = new TAreaItem(trvSeparationCBR);
    item->setData(0, AreaRole, i);
    UpdateAreaItem(i);
    SetCheckBox(i, !FAreas[i].Elements.empty(), tick);
  }
  trvSeparationCBR->setSortingEnabled(true);
  trvSeparationCBR->sortByColumn(1, Qt::DescendingOrder);
  // A click on the sort column's header reverses the direction; a click on another column makes
  // it the sort column in the same direction (the header alone would start it ascending).
  connect(trvSeparationCBR->header(), &QHeaderView::sortIndicatorChanged, this, [this](int Column, Qt::SortOrder Order) {
    if (FSortGuard) return;
    Qt::SortOrder order = Order;
    if (Column != FSortColumn) order = FSortOrder;
    FSortColumn = Column;
    FSortOrder = order;
    FSortGuard = true;
    trvSeparationCBR->header()->setSortIndicator(Column, order);
    trvSeparationCBR->sortByColumn(Column, order);
    FSortGuard = false;
    if (QTreeWidgetItem* current = trvSeparationCBR->currentItem()) trvSeparationCBR->setCurrentItem(current, Column);
  });
  if (QTreeWidgetItem* first = trvSeparationCBR->topLevelItem(0)) {
    trvSeparationCBR->setCurrentItem(first);
    first->setSelected(true);
  }
  connect(trvSeparationCBR, &QTreeWidget::currentItemChanged, this, [this] { trvSeparationCBRChange(); });
  // A press on the area already focused, from one of the element lists, shows its elements again.
  connect(trvSeparationCBR, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* Item) {
    if (Item == trvSeparationCBR->currentItem()) trvSeparationCBRChange();
  });
  connect(trvSelectedElements, &QTreeWidget::itemSelectionChanged, this, [this] {
    PreviewSelected();
    UpdateButtons();
  });
  connect(trvOtherElements, &QTreeWidget::itemSelectionChanged, this, [this] {
    PreviewOthers();
    UpdateButtons();
  });
  connect(sbtAddElement, &QToolButton::clicked, this, [this] { sbtAddElementClick(); });
  connect(sbtRemoveElement, &QToolButton::clicked, this, [this] { sbtRemoveElementClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  trvSeparationCBRChange();
}

bool TfrmSeparationCBR::Execute(TSeparationType SeparationType, const TStreetLapInfo& LapInfo,
                                TIntersections& Intersections) {
  Ref<IGrfAppInterfaceEx> app = CreateByStnApp();
  const int count = app ? app->ObjectCountForCBS() : 1;
  TIntersections result;
  const bool ok = TxForm::ExecuteInstance(
      [&]() -> TxForm* {
        auto* f = new TfrmSeparationCBR(MainForm(), SeparationType, LapInfo, Intersections, count);
        QObject::connect(f, &QDialog::accepted, f, [f, &result] { result = f->Result(); });
        return f;
      },
      "TfrmSeparationCBR");
  if (ok) Intersections = std::move(result);
  return ok;
}

std::string TfrmSeparationCBR::AreaName(std::int32_t Number) const {
  Ref<ILayerArea> area = AreaLayer(SeparationLayer(FSeparationType));
  const std::string fallback = std::to_string(Number);
  return area ? area->GetName(Number, fallback) : fallback;
}

int TfrmSeparationCBR::FocusedArea() const {
  QTreeWidgetItem* item = trvSeparationCBR->currentItem();
  return item ? item->data(0, AreaRole).toInt() : -1;
}

QTreeWidgetItem* TfrmSeparationCBR::AreaItem(int Area) const {
  for (int i = 0; i < trvSeparationCBR->topLevelItemCount(); ++i)
    if (trvSeparationCBR->topLevelItem(i)->data(0, AreaRole).toInt() == Area) return trvSeparationCBR->topLevelItem(i);
  return nullptr;
}

void TfrmSeparationCBR::UpdateAreaItem(int Area) {
  QTreeWidgetItem* item = AreaItem(Area);
  if (!item) return;
  const TArea& a = FAreas[Area];
  item->setText(0, QString::fromStdString(AreaName(a.Number)));
  item->setText(1, Length(a.CurrentLength));
  item->setText(2, Length(a.InitialLength));
  item->setData(0, Qt::UserRole + 2, a.CurrentLength);
  item->setData(0, Qt::UserRole + 3, a.InitialLength);
}

void TfrmSeparationCBR::Recompute(int Area) {
  double sum = 0;
  for (const TElement& e : FAreas[Area].Elements) sum += PolylineLength(e.Points);
  FAreas[Area].CurrentLength = sum;
  UpdateAreaItem(Area);
}

void TfrmSeparationCBR::SetCheckBox(int Area, bool Has, bool Ticked) {
  QTreeWidgetItem* item = AreaItem(Area);
  if (!item) return;
  if (Has) {
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Ticked ? Qt::Checked : Qt::Unchecked);
  } else {
    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    item->setData(0, Qt::CheckStateRole, QVariant());
  }
}

std::vector<std::pair<int, int>> TfrmSeparationCBR::SelectedRows(QTreeWidget* Tree) const {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < Tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = Tree->topLevelItem(i);
    if (item->isSelected()) out.emplace_back(item->data(0, AreaRole).toInt(), item->data(0, ElementRole).toInt());
  }
  return out;
}

void TfrmSeparationCBR::Preview(const TLines& Lines) { CreateByStnPreview(Lines); }

void TfrmSeparationCBR::PreviewSelected() {
  const int focused = FocusedArea();
  if (focused < 0) return;
  TLines lines;
  for (const auto& [area, element] : SelectedRows(trvSelectedElements)) lines.push_back(FAreas[area].Elements[element].Points);
  if (QTreeWidgetItem* current = trvSelectedElements->currentItem()) {
    const int e = current->data(0, ElementRole).toInt();
    if (!current->isSelected() && e < static_cast<int>(FAreas[focused].Elements.size()))
      lines.push_back(FAreas[focused].Elements[e].Points);
  }
  Preview(lines);
}

void TfrmSeparationCBR::PreviewOthers() {
  TLines lines;
  for (const auto& [area, element] : SelectedRows(trvOtherElements)) lines.push_back(FAreas[area].Elements[element].Points);
  Preview(lines);
}

void TfrmSeparationCBR::trvSeparationCBRChange() {
  const int focused = FocusedArea();
  trvSelectedElements->clear();
  trvOtherElements->clear();
  if (focused < 0) return UpdateButtons();
  TLines shown;
  for (const TElement& e : FAreas[focused].Elements) shown.push_back(e.Points);
  Preview(shown);
  auto row = [this](QTreeWidget* Tree, int Area, int Element, bool Place) {
    const TElement& e = FAreas[Area].Elements[Element];
    QStringList cells{QString::number(Element + 1), Length(PolylineLength(e.Points))};
    if (Place) cells << QString::fromStdString(AreaName(FAreas[Area].Number));
    cells << QString::fromStdString(AreaName(e.Home));
    auto* item = new QTreeWidgetItem(Tree, cells);
    item->setData(0, AreaRole, Area);
    item->setData(0, ElementRole, Element);
    return item;
  };
  {
    const QSignalBlocker block(trvSelectedElements);
    for (int e = 0; e < static_cast<int>(FAreas[focused].Elements.size()); ++e)
      row(trvSelectedElements, focused, e, false)->setSelected(true);
  }
  // The other areas in the tree's order.
  const QSignalBlocker block(trvOtherElements);
  for (int i = 0; i < trvSeparationCBR->topLevelItemCount(); ++i) {
    const int a = trvSeparationCBR->topLevelItem(i)->data(0, AreaRole).toInt();
    if (a == focused) continue;
    for (int e = 0; e < static_cast<int>(FAreas[a].Elements.size()); ++e) row(trvOtherElements, a, e, true);
  }
  UpdateButtons();
}

void TfrmSeparationCBR::UpdateButtons() {
  const int focused = FocusedArea();
  sbtAddElement->setEnabled(focused >= 0 && !SelectedRows(trvOtherElements).empty());
  const auto selected = SelectedRows(trvSelectedElements);
  bool removable = focused >= 0 && !selected.empty();
  for (const auto& [area, element] : selected)
    if (FAreas[area].Elements[element].Home == FAreas[focused].Number) removable = false;
  sbtRemoveElement->setEnabled(removable);
}

void TfrmSeparationCBR::MoveElement(int From, int Element, int To) {
  const bool hadBox = AreaItem(To) && AreaItem(To)->data(0, Qt::CheckStateRole).isValid();
  FAreas[To].Elements.push_back(FAreas[From].Elements[Element]);
  Recompute(To);
  FAreas[From].Elements.erase(FAreas[From].Elements.begin() + Element);
  Recompute(From);
  if (FAreas[From].Elements.empty()) SetCheckBox(From, false, false);
  if (!hadBox) SetCheckBox(To, true, false);
}

void TfrmSeparationCBR::sbtAddElementClick() {
  const int focused = FocusedArea();
  if (focused < 0) return;
  auto rows = SelectedRows(trvOtherElements);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto [area, element] = rows[i];
    MoveElement(area, element, focused);
    // The rows behind the moved element in its area move up one place.
    for (std::size_t j = i + 1; j < rows.size(); ++j)
      if (rows[j].first == area && rows[j].second > element) --rows[j].second;
  }
  trvSeparationCBRChange();
}

void TfrmSeparationCBR::sbtRemoveElementClick() {
  const int focused = FocusedArea();
  if (focused < 0) return;
  auto rows = SelectedRows(trvSelectedElements);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto [area, element] = rows[i];
    const std::int32_t home = FAreas[area].Elements[element].Home;
    int to = -1;
    for (int a = 0; a < static_cast<int>(FAreas.size()); ++a)
      if (FAreas[a].Number == home) to = a;
    if (to < 0 || to == area) continue;
    MoveElement(area, element, to);
    for (std::size_t j = i + 1; j < rows.size(); ++j)
      if (rows[j].first == area && rows[j].second > element) --rows[j].second;
  }
  trvSeparationCBRChange();
}

TIntersections TfrmSeparationCBR::Result() const {
  TIntersections out;
  for (int i = 0; i < trvSeparationCBR->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = trvSeparationCBR->topLevelItem(i);
    if (!item->data(0, Qt::CheckStateRole).isValid() || item->checkState(0) != Qt::Checked) continue;
    const TArea& a = FAreas[item->data(0, AreaRole).toInt()];
    TIntersection stretch;
    stretch.Number = a.Number;
    stretch.Size = a.CurrentLength;
    for (const TElement& e : a.Elements) stretch.Lines.push_back(e.Points);
    out.push_back(std::move(stretch));
  }
  return out;
}

bool TfrmSeparationCBR::FormCloseQuery() {
  const int ticked = static_cast<int>(Result().size());
  const TSepTexts& texts = SepTexts(FSeparationType);
  if (ticked == 0) {
    MessageWarning(texts.NoneTicked);
    return false;
  }
  if (ticked > FObjectCount) {
    MessageWarning(std::string("Byl překročen maximální povolený počet ") + texts.Plural +
                   " pro uložení objektů.<BR>Maximální počet " + texts.Plural + ": " + std::to_string(FObjectCount));
    return false;
  }
  return true;
}

void TfrmSeparationCBR::showEvent(QShowEvent* Event) {
  TxForm::showEvent(Event);
  // The columns and the element panel's height as the user left them.
  for (QTreeWidget* tree : {trvSeparationCBR, trvSelectedElements, trvOtherElements})
    for (int c = 0; c < tree->columnCount() - 1; ++c)
      if (const int w = FormStorage().StoredValue(tree->objectName().toStdString() + ".Column" + std::to_string(c), 0); w > 0)
        tree->setColumnWidth(c, w);
  const int height = FormStorage().StoredValue("pnlElements", 0);
  if (height > 0 && FSplitter && FSplitter->sizes().size() == 2) {
    const int total = FSplitter->sizes()[0] + FSplitter->sizes()[1];
    if (height < total - 100) FSplitter->setSizes({total - height, height});
  }
}

void TfrmSeparationCBR::done(int Result) {
  if (Result == mrOk && !FormCloseQuery()) return;
  if (FElements) FormStorage().SetStoredValue("pnlElements", FElements->height());
  // The columns as the user left them (the last one fills the rest).
  for (QTreeWidget* tree : {trvSeparationCBR, trvSelectedElements, trvOtherElements})
    for (int c = 0; c < tree->columnCount() - 1; ++c)
      FormStorage().SetStoredValue(tree->objectName().toStdString() + ".Column" + std::to_string(c), tree->columnWidth(c));
  TxForm::done(Result);
}

}  // namespace korvi
