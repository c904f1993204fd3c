#include "exchange/Ed_ExportToDGN.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <climits>
#include <filesystem>
#include <map>

#include "config/Ed_InputEdit.h"
#include "exchange/LevelSettings.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/I_ObjServices.h"
#include "rtl/Format.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr int LevelRole = Qt::UserRole;      // the graphic level of a leaf
constexpr int DgnLevelRole = Qt::UserRole + 1;
constexpr int LeafRole = Qt::UserRole + 2;

QString Q(const char* Text) { return QString::fromUtf8(Text); }

template <class F>
QAction* ExpMenuAction(QMenu* Menu, const QString& Text, QObject* Context, F Slot) {
  QAction* a = Menu->addAction(Text);
  QObject::connect(a, &QAction::triggered, Context, Slot);
  return a;
}

Ref<TExportDGNController> NewDgnController(const std::string& Db, const std::string& Table, const std::string& Pw) {
  auto c = MakeRef<TExportDGNController>(Db, Table, Pw);
  c->SetLayer(VectorLayerExchange());
  return c;
}

// Digit groups separated by spaces, as the counts are shown.
std::string GroupedDigits(std::int64_t N) {
  std::string s = std::to_string(N < 0 ? -N : N);
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<std::size_t>(i), " ");
  return N < 0 ? "-" + s : s;
}

bool AppAllowsDbLink() {
  const Ref<ILayerGRF> l = ObjLayerGrf();
  const Ref<IGrfAppInterfaceEx> a = l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
  return a && a->MakeDbLink();
}

QRadioButton* Radio(const char* Name, const char* Text, const char* Hint, QWidget* Parent) {
  auto* r = new QRadioButton(Q(Text), Parent);
  r->setObjectName(Name);
  if (Hint) r->setToolTip(Q(Hint));
  return r;
}

QDoubleSpinBox* Koef(const char* Name, double Min, double Max, const char* Hint, QWidget* Parent) {
  auto* e = new QDoubleSpinBox(Parent);
  e->setObjectName(Name);
  e->setRange(Min, Max);
  e->setDecimals(1);
  e->setSuffix(" %");
  e->setToolTip(Q(Hint));
  return e;
}

// A leaf's DGN level is edited in a spin box of the design file's levels.
class TDgnLevelDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    // Only a leaf's DGN number is edited.
    if (Index.column() != 2 || !Index.siblingAtColumn(0).data(LeafRole).toBool()) return nullptr;
    auto* e = new QSpinBox(Parent);
    e->setRange(1, 63);
    return e;
  }
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
    if (auto* e = qobject_cast<QSpinBox*>(Editor)) {
      e->setValue(Index.data().toInt());
      return;
    }
    QStyledItemDelegate::setEditorData(Editor, Index);
  }
  void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override {
    if (auto* e = qobject_cast<QSpinBox*>(Editor)) {
      e->interpretText();
      Model->setData(Index, QString::number(e->value()));
      return;
    }
    QStyledItemDelegate::setModelData(Editor, Model, Index);
  }
};

}  // namespace

TfrmExportToDGN::TfrmExportToDGN(QWidget* Owner, const std::string& aDatabaseName, const std::string& aTableName,
                                 const std::string& aPassword)
    : TfrmExportToDGN(Owner, NewDgnController(aDatabaseName, aTableName, aPassword), VectorLayerExchange()) {}

TfrmExportToDGN::TfrmExportToDGN(QWidget* Owner, Ref<TExportDGNController> Controller, TExchangeLayer Layer)
    : TfrmExport(Owner, Ref<IExportController>(Controller.get()), std::move(Layer)), FDgn(std::move(Controller)) {
  setObjectName("frmExportToDGN");
  setWindowTitle(Q("Export do souboru formátu DGN"));
  SetDestFilter("Soubory DGN (*.dgn);;Všechny soubory (*)");
  Build();
}

TfrmExportToDGN::~TfrmExportToDGN() = default;

void TfrmExportToDGN::Build() {
  chbDrawByWindow = new QCheckBox(Q("podle aktivního mapového okna"), crPage1);
  chbDrawByWindow->setObjectName("chbDrawByWindow");
  // The drawing order of a map window is not part of this export yet.
  chbDrawByWindow->setEnabled(false);
  chbDrawByWindow->setToolTip(Q("Respektovat pořadí kresby, viditelnost vrstev, druhů a popisek\n"
                                "podle nastravení aktivního mapového okna.\n(Zatím není k dispozici.)"));
  if (auto* v = qobject_cast<QVBoxLayout*>(crPage1->layout())) v->insertWidget(v->count() - 1, chbDrawByWindow);

  crPage5 = InsertPage(1);
  crPage5->setObjectName("crPage5");
  {
    auto* v = new QVBoxLayout(crPage5);
    auto* h = ProcessingPageHeading("Nastavení vrstev", crPage5);
    h->setObjectName("sttSetLayers");
    v->addWidget(h);
    trvLevelLinks = new QTreeWidget(crPage5);
    trvLevelLinks->setObjectName("trvLevelLinks");
    trvLevelLinks->setColumnCount(3);
    trvLevelLinks->setHeaderLabels({Q("Název vrstvy"), Q("Počet obj."), Q("Číslo vrstvy DGN")});
    trvLevelLinks->setColumnWidth(0, 285);
    trvLevelLinks->setColumnWidth(1, 80);
    trvLevelLinks->setColumnWidth(2, 80);
    trvLevelLinks->setSelectionMode(QAbstractItemView::ExtendedSelection);
    trvLevelLinks->setSelectionBehavior(QAbstractItemView::SelectRows);
    trvLevelLinks->setEditTriggers(QAbstractItemView::DoubleClicked);
    // F2 edits the DGN number of the focused leaf, whichever column the focus stands in.
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), trvLevelLinks);
    f2->setContext(Qt::WidgetShortcut);
    connect(f2, &QShortcut::activated, this, [this] {
      if (QTreeWidgetItem* i = trvLevelLinks->currentItem()) trvLevelLinks->editItem(i, 2);
    });
    trvLevelLinks->setToolTip(Q("Pro změnu čísla vrstvy v DGN stisknout F2"));
    trvLevelLinks->setItemDelegate(new TDgnLevelDelegate(trvLevelLinks));
    trvLevelLinks->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(trvLevelLinks, 1);
    pmnLevelLinks = new QMenu(this);
    pmnLevelLinks->setObjectName("pmnLevelLinks");
    ExpMenuAction(pmnLevelLinks, Q("Vybrat vše"), this, [this] { SelectAllLevels(); });
    ExpMenuAction(pmnLevelLinks, Q("Vyprázdnit výběr"), this, [this] { ClearLevelSelection(); });
    pmnLevelLinks->addSeparator();
    ExpMenuAction(pmnLevelLinks, Q("Výchozí nastavení všech vrstev"), this, [this] { SetDefaultLevels(); });
    ExpMenuAction(pmnLevelLinks, Q("Uložit nastavení vrstev do souboru"), this, [this] { SaveLevelsToFile(); });
    ExpMenuAction(pmnLevelLinks, Q("Načíst nastavení vrstev ze souboru"), this, [this] { LoadLevelsFromFile(); });
    pmnLevelLinks->addSeparator();
    ExpMenuAction(pmnLevelLinks, Q("Vzestupné nastavení vybraných vrstev"), this, [this] { NumberSelectedAscending(); });
    ExpMenuAction(pmnLevelLinks, Q("Posunout čísla vybraných vrstev"), this, [this] { ShiftSelected(); });
    QAction* change = ExpMenuAction(pmnLevelLinks, Q("Změnit vybrané vrstvy"), this, [this] { ChangeSelected(); });
    change->setToolTip(Q("Změnt cílovou vrstvu u všech vybraných"));
    pmnLevelLinks->setToolTipsVisible(true);
    connect(trvLevelLinks, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
      pmnLevelLinks->popup(trvLevelLinks->viewport()->mapToGlobal(P));
    });
    connect(trvLevelLinks, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* I, int Column) {
      if (FFilling || Column != 2 || !I->data(0, LeafRole).toBool()) return;
      bool ok = false;
      const int n = I->text(2).trimmed().toInt(&ok);
      // An unreadable text keeps the old number.
      if (ok && n >= 0 && n <= 0xFFFF) I->setData(0, DgnLevelRole, n);
      ShowLeafNumber(I);
    });
  }

  crPage3 = InsertPage(2);
  crPage3->setObjectName("crPage3");
  {
    auto* v = new QVBoxLayout(crPage3);
    auto* h = ProcessingPageHeading("Parametry exportu", crPage3);
    h->setObjectName("sttParameters");
    v->addWidget(h);
    auto* f = new QFormLayout;
    v->addLayout(f);
    auto pair = [&](QRadioButton* A, QRadioButton* B) {
      auto* w = new QWidget(crPage3);
      auto* l = new QHBoxLayout(w);
      l->setContentsMargins(0, 0, 0, 0);
      l->addWidget(A);
      l->addWidget(B);
      l->addStretch(1);
      A->setParent(w);
      B->setParent(w);
      return w;
    };
    rbtPositiveCoordKind = Radio("rbtPositiveCoordKind", "První kvadrant (kladné souřadnice)", nullptr, crPage3);
    rbtNegativeCoordKind = Radio("rbtNegativeCoordKind", "Třetí kvadrant (záporné souřadnice)", nullptr, crPage3);
    {
      auto* w = new QWidget(crPage3);
      auto* l = new QVBoxLayout(w);
      l->setContentsMargins(0, 0, 0, 0);
      rbtPositiveCoordKind->setParent(w);
      rbtNegativeCoordKind->setParent(w);
      l->addWidget(rbtPositiveCoordKind);
      l->addWidget(rbtNegativeCoordKind);
      f->addRow(Q("Kvadrant souřadného systému "), w);
    }
    {
      auto* w = new QWidget(crPage3);
      auto* l = new QHBoxLayout(w);
      l->setContentsMargins(0, 0, 0, 0);
      l->addWidget(new QLabel(Q("1:"), w));
      edtScale = new QSpinBox(w);
      edtScale->setObjectName("edtScale");
      edtScale->setRange(1, 100000000);
      edtScale->setValue(200);
      edtScale->setToolTip(Q("Měřítko ve kterém budou převedeny jednotky Pointy a Symblolic"));
      cmbScale = new QComboBox(w);
      cmbScale->setObjectName("cmbScale");
      for (const char* s : {"50000", "20000", "10000", "5000", "2000", "1000", "500", "200", "100", "50"})
        cmbScale->addItem(Q(s));
      cmbScale->setCurrentIndex(-1);
      connect(cmbScale, &QComboBox::activated, this, [this](int I) { edtScale->setValue(cmbScale->itemText(I).toInt()); });
      l->addWidget(edtScale);
      l->addWidget(cmbScale);
      l->addStretch(1);
      f->addRow(Q("Měřítko pro export"), w);
    }
    cpbBackgroundColor = new QToolButton(crPage3);
    cpbBackgroundColor->setObjectName("cpbBackgroundColor");
    cpbBackgroundColor->setFixedSize(48, 20);
    connect(cpbBackgroundColor, &QToolButton::clicked, this, [this] {
      const QColor c = QColorDialog::getColor(QColor::fromRgba(FBackground), this);
      if (c.isValid()) SetBackground(c.rgba() | 0xFF000000u);
    });
    f->addRow(Q("Barva pozadí"), cpbBackgroundColor);
    edtHeightKoefTxt = Koef("edtHeightKoefTxt", 1, 10000, "Zvětšení výšky fontu (doporučeno 75%)", crPage3);
    edtWidthKoefTxt = Koef("edtWidthKoefTxt", 1, 10000, "Zvětššení šířky fontu (doporučeno 50%)", crPage3);
    edtMoveYKoefTxt = Koef("edtMoveYKoefTxt", -10000, 10000, "Posun textu doprava  (doporučeno 10% velikosti znaku)", crPage3);
    edtMoveXKoefTxt = Koef("edtMoveXKoefTxt", -10000, 10000, "Posun textu nahoru (doporučeno 10% velikosti znaku)", crPage3);
    auto two = [&](QWidget* A, QWidget* B) {
      auto* w = new QWidget(crPage3);
      auto* l = new QHBoxLayout(w);
      l->setContentsMargins(0, 0, 0, 0);
      A->setParent(w);
      B->setParent(w);
      l->addWidget(A);
      l->addWidget(B);
      l->addStretch(1);
      return w;
    };
    f->addRow(Q("Výškový a šířkový koef. textů"), two(edtHeightKoefTxt, edtWidthKoefTxt));
    f->addRow(Q("Posun textů"), two(edtMoveYKoefTxt, edtMoveXKoefTxt));
    cmbFont = new QComboBox(crPage3);
    cmbFont->setObjectName("cmbFont");
    for (const char* s : {"STANDARD", "WORKING", "FANCY", "ENGINEERING"}) cmbFont->addItem(Q(s));
    f->addRow(Q("Font textových objektů"), cmbFont);
    chbExportLabel = new QCheckBox(Q("exportovat"), crPage3);
    chbExportLabel->setObjectName("chbExportLabel");
    chbExportLabel->setToolTip(Q("Pokud objekt obsahuje textovou popisku, \nbude tato při exportu uložena do textového "
                                 "prvku, \nketrý vytvoří Cell s objektem"));
    f->addRow(Q("Textové popisky"), chbExportLabel);
    chbObjToCell0 = Radio("chbObjToCell0", "triviálně",
                          "Pro každý objekt v mapě se vytvoří jeden jednoduchý objekt v DGN\nNapř: bod = instance, "
                          "plocha = shape ...\nVhodné pro další použití v GIS, datově nenáročné",
                          crPage3);
    chbObjToCell1 = Radio("chbObjToCell1", "graficky věrně",
                          "Každý netriviální objekt v mapě bude reprezentován buňkou s větším množstvím triviálních "
                          "objektů\nNapř: bod = cell, plocha s výplní= cell ...\nZůstane zachována vizáž objektů, "
                          "datově náročnější",
                          crPage3);
    f->addRow(Q("Objekty s definicemi"), pair(chbObjToCell0, chbObjToCell1));
    chbPointToCell0 = Radio("chbPointToCell0", "jako instance",
                            "Bodové objekty budou převedený jako instance pokud neobsahují parametry nebo vlastní atributy ",
                            crPage3);
    chbPointToCell1 = Radio("chbPointToCell1", "jako skupina", "Bodové objekty budou převáděny vždy jako skupina ", crPage3);
    f->addRow(Q("Bodové objekty"), pair(chbPointToCell0, chbPointToCell1));
    chbDashToCell0 = Radio("chbDashToCell0", "nepřevádět",
                           "Všechny systémové vzorky čáry budou zapsány využitím stylů DGN a tloušťka přervedena na "
                           "pixely\nDatově nenáročné",
                           crPage3);
    chbDashToCell1 = Radio("chbDashToCell1", "graficky věrně",
                           "Čáry s metricou nebo dynamickou šířkou bodou interpretovány jako skupina ploch\nZůstane "
                           "zachována vizáž čar, datově náročnější",
                           crPage3);
    f->addRow(Q("Systémový vzorek čáry"), pair(chbDashToCell0, chbDashToCell1));
    chbHatchToCell0 = Radio("chbHatchToCell0", "nepřevádět",
                            "Všechny systémové vzorky výplně budou zapsány jako solid\nDatově nenáročné", crPage3);
    chbHatchToCell1 = Radio("chbHatchToCell1", "graficky věrně",
                            "Systémové vzorky výplně bodou interpretovány jako skupina čar nebo ploch\nZůstane "
                            "zachována vizáž šraf, datově náročnější",
                            crPage3);
    f->addRow(Q("Systémový vzorek výplně"), pair(chbHatchToCell0, chbHatchToCell1));
    chbWireframe = new QCheckBox(crPage3);
    chbWireframe->setObjectName("chbWireframe");
    chbWireframe->setToolTip(Q("Všechny objekty budou bez výplně a plné čáry šířky 1 pixel."));
    f->addRow(Q("Drátový model"), chbWireframe);
    connect(chbObjToCell0, &QRadioButton::toggled, this, [this] { chbObjToCellClick(); });
    v->addStretch(1);
  }

  crPage4 = InsertPage(3);
  crPage4->setObjectName("crPage4");
  {
    auto* v = new QVBoxLayout(crPage4);
    auto* h = ProcessingPageHeading("Nastavení připojených databází", crPage4);
    h->setObjectName("sttDBSettings");
    v->addWidget(h);
    chbMakeDbLink = new QCheckBox(Q("Exportovat databáze"), crPage4);
    chbMakeDbLink->setObjectName("chbMakeDbLink");
    chbMakeDbLink->setToolTip(Q("Povolit / zakázat export připoojených databází"));
    connect(chbMakeDbLink, &QCheckBox::toggled, this, [this] { chbMakeDbLinkClick(); });
    v->addWidget(chbMakeDbLink);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(Q("Podadresář pro databáze"), crPage4));
    crSubDirDb = new QLineEdit(Q("Database"), crPage4);
    crSubDirDb->setObjectName("crSubDirDb");
    crSubDirDb->setToolTip(Q("Hodnota se zapíše do hlavičky souboru"));
    row->addWidget(crSubDirDb, 1);
    v->addLayout(row);
    chbMakeIdxFile = new QCheckBox(Q("Vytvářet indexové soubory"), crPage4);
    chbMakeIdxFile->setObjectName("chbMakeIdxFile");
    v->addWidget(chbMakeIdxFile);
    trvMSCatlog = new QTreeWidget(crPage4);
    trvMSCatlog->setObjectName("trvMSCatlog");
    trvMSCatlog->setColumnCount(3);
    trvMSCatlog->setHeaderLabels({Q("Název vrstvy"), Q("Název cílové tabulky"), Q("Identifikátor")});
    trvMSCatlog->setColumnWidth(0, 150);
    trvMSCatlog->setColumnWidth(1, 225);
    trvMSCatlog->setColumnWidth(2, 75);
    trvMSCatlog->setRootIsDecorated(false);
    trvMSCatlog->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    v->addWidget(trvMSCatlog, 1);
    v->addWidget(new QLabel(Q("F2- změna tabulky / identifikátoru"), crPage4));
  }
}

void TfrmExportToDGN::SetBackground(std::uint32_t Color) {
  FBackground = Color;
  cpbBackgroundColor->setStyleSheet(QString("background-color: %1;").arg(QColor::fromRgba(Color).name()));
}

void TfrmExportToDGN::chbObjToCellClick() {
  const bool faithful = chbObjToCell1->isChecked();
  if (!faithful) {
    chbPointToCell0->setChecked(true);
    chbDashToCell0->setChecked(true);
    chbHatchToCell0->setChecked(true);
  }
  for (QRadioButton* r : {chbPointToCell0, chbPointToCell1, chbDashToCell0, chbDashToCell1, chbHatchToCell0, chbHatchToCell1})
    r->setEnabled(faithful);
}

void TfrmExportToDGN::chbMakeDbLinkClick() {
  const bool on = chbMakeDbLink->isChecked();
  crSubDirDb->setEnabled(on);
  chbMakeIdxFile->setEnabled(on);
  trvMSCatlog->setEnabled(on);
}

void TfrmExportToDGN::FillCatalogTree() {
  trvMSCatlog->clear();
  const Ref<ILayerGRF> l = ObjLayerGrf();
  const Ref<IGrfAppInterfaceEx> a = l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
  for (const TMSCatlogRec& r : FDgn->MSCatlog()) {
    std::string name = a ? a->GetLevel(r.LevelNumber).Name : std::string();
    if (name.empty()) name = r.LevelName;
    auto* i = new QTreeWidgetItem(trvMSCatlog);
    i->setData(0, LevelRole, r.LevelNumber);
    i->setText(0, QString::number(r.LevelNumber) + " " + QString::fromStdString(name));
    i->setText(1, QString::fromStdString(r.DbFileName));
    i->setText(2, QString::number(r.DbLink));
    i->setFlags(i->flags() | Qt::ItemIsEditable);
  }
}

void TfrmExportToDGN::InitControls() {
  TfrmExport::InitControls();
  TExportDGNController& c = *FDgn;
  SetBackground(c.BackgroundColor());
  chbDrawByWindow->setChecked(false);
  (c.ObjToCell() ? chbObjToCell1 : chbObjToCell0)->setChecked(true);
  (c.PointToCell() ? chbPointToCell1 : chbPointToCell0)->setChecked(true);
  (c.DashToCell() ? chbDashToCell1 : chbDashToCell0)->setChecked(true);
  (c.HatchToCell() ? chbHatchToCell1 : chbHatchToCell0)->setChecked(true);
  chbWireframe->setChecked(c.Wireframe());
  chbExportLabel->setChecked(c.ExportLabel());
  edtScale->setValue(static_cast<int>(c.Scale()));
  chbObjToCellClick();
  edtHeightKoefTxt->setValue(c.HeightKoefTxt() * 100);
  edtWidthKoefTxt->setValue(c.WidthKoefTxt() * 100);
  edtMoveYKoefTxt->setValue(c.MoveYKoefTxt() * 100);
  edtMoveXKoefTxt->setValue(c.MoveXKoefTxt() * 100);
  cmbFont->setCurrentIndex(c.FontTxt());
  (c.CoordKind() == ckPositive ? rbtPositiveCoordKind : rbtNegativeCoordKind)->setChecked(true);
  crSubDirDb->setText(QString::fromStdString(c.SubDirDb()));
  chbMakeIdxFile->setChecked(c.MakeIdxFile());
  chbMakeDbLink->setChecked(c.MakeDbLink());
  chbMakeDbLinkClick();
}

void TfrmExportToDGN::ShowLeafNumber(QTreeWidgetItem* Item) {
  const bool filling = FFilling;
  FFilling = true;
  const int n = Item->data(0, DgnLevelRole).toInt();
  Item->setText(2, QString::number(n));
  Item->setForeground(2, n == 0 || n >= 64 ? QBrush(Qt::red) : QBrush());
  FFilling = filling;
}

void TfrmExportToDGN::FillLevelTree() {
  FFilling = true;
  trvLevelLinks->clear();
  const Ref<IMapCfgStorage> store = MapCfgDyn();
  const std::string section = SettingsSection();
  for (const TLevelLinkRec& link : FDgn->LevelLinks()) {
    const std::uint16_t n = link.GrfLevel.Number;
    int dgn = n;
    if (store) dgn = store->ReadInteger(section, "DGNLevelNumber" + std::to_string(n), n);
    const QStringList parts = QString::fromStdString(link.GrfLevel.Name).split('\\');
    QTreeWidgetItem* parent = nullptr;
    for (int i = 0; i + 1 < parts.size(); ++i) {
      const int count = parent ? parent->childCount() : trvLevelLinks->topLevelItemCount();
      QTreeWidgetItem* last = count ? (parent ? parent->child(count - 1) : trvLevelLinks->topLevelItem(count - 1)) : nullptr;
      // Consecutive levels of one group share its node; a group met again later is made again.
      if (last && !last->data(0, LeafRole).toBool() && last->text(0).compare(parts[i], Qt::CaseInsensitive) == 0) {
        parent = last;
        continue;
      }
      auto* g = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(trvLevelLinks);
      g->setText(0, parts[i]);
      g->setData(0, LeafRole, false);
      g->setExpanded(true);
      parent = g;
    }
    auto* leaf = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(trvLevelLinks);
    leaf->setData(0, LeafRole, true);
    leaf->setData(0, LevelRole, n);
    leaf->setData(0, DgnLevelRole, dgn);
    leaf->setText(0, QString::number(n) + " " + (parts.isEmpty() ? QString() : parts.back()));
    leaf->setText(1, QString::fromStdString(GroupedDigits(link.Count)));
    leaf->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    leaf->setFlags(leaf->flags() | Qt::ItemIsEditable);
    ShowLeafNumber(leaf);
  }
  trvLevelLinks->expandAll();
  FFilling = false;
}

std::vector<QTreeWidgetItem*> TfrmExportToDGN::Leaves() const {
  std::vector<QTreeWidgetItem*> r;
  for (QTreeWidgetItemIterator it(trvLevelLinks); *it; ++it)
    if ((*it)->data(0, LeafRole).toBool()) r.push_back(*it);
  return r;
}

std::vector<QTreeWidgetItem*> TfrmExportToDGN::SelectedLeaves() const {
  std::vector<QTreeWidgetItem*> r;
  for (QTreeWidgetItem* l : Leaves())
    if (l->isSelected()) r.push_back(l);
  return r;
}

int TfrmExportToDGN::LeafLevel(const QTreeWidgetItem* Leaf) { return Leaf->data(0, LevelRole).toInt(); }

int TfrmExportToDGN::LeafDgnLevel(const QTreeWidgetItem* Leaf) { return Leaf->data(0, DgnLevelRole).toInt(); }

void TfrmExportToDGN::SetLeafNumber(QTreeWidgetItem* Item, int Number) {
  // A number the level links cannot hold is kept at their bounds (and shown red as out of range).
  Item->setData(0, DgnLevelRole, std::clamp(Number, 0, 0xFFFF));
  ShowLeafNumber(Item);
}

void TfrmExportToDGN::SelectAllLevels() { trvLevelLinks->selectAll(); }

void TfrmExportToDGN::ClearLevelSelection() { trvLevelLinks->clearSelection(); }

void TfrmExportToDGN::SetDefaultLevels() {
  for (QTreeWidgetItem* l : Leaves()) SetLeafNumber(l, LeafLevel(l));
}

namespace {

// The proposal of the numbering commands: the smallest number among the leaves, at most 63.
int SmallestUpTo63(const std::vector<QTreeWidgetItem*>& Leaves) {
  int r = 63;
  for (QTreeWidgetItem* l : Leaves) r = std::min(r, TfrmExportToDGN::LeafDgnLevel(l));
  return std::max(r, 1);
}

}  // namespace

void TfrmExportToDGN::NumberSelectedAscending() {
  const std::vector<QTreeWidgetItem*> selected = SelectedLeaves();
  if (selected.empty()) return;
  int from = SmallestUpTo63(selected);
  if (!AskLevelNumber("Vzestupně očíslovat vybrané vrstvy", "od", from, true)) return;
  for (QTreeWidgetItem* l : selected) SetLeafNumber(l, from++);
}

void TfrmExportToDGN::ShiftSelected() {
  const std::vector<QTreeWidgetItem*> selected = SelectedLeaves();
  if (selected.empty()) return;
  int by = 0;
  if (!AskLevelNumber("Posunout číslo vrstev", "o", by, false)) return;
  for (QTreeWidgetItem* l : selected) SetLeafNumber(l, LeafDgnLevel(l) + by);
}

void TfrmExportToDGN::ChangeSelected() {
  const std::vector<QTreeWidgetItem*> selected = SelectedLeaves();
  if (selected.empty()) return;
  int to = SmallestUpTo63(selected);
  if (!AskLevelNumber("Exportovat vybrané vrstvy", "do vrstvy ", to, true)) return;
  for (QTreeWidgetItem* l : selected) SetLeafNumber(l, to);
}

void TfrmExportToDGN::SaveLevelsToFile() {
  const std::string file = AskLevelsFile(true);
  if (file.empty()) return;
  std::map<std::uint16_t, std::uint16_t> numbers;
  for (QTreeWidgetItem* l : Leaves())
    numbers[static_cast<std::uint16_t>(LeafLevel(l))] = static_cast<std::uint16_t>(LeafDgnLevel(l));
  if (!SaveExportLevelSettings(file, SettingsSection(), numbers)) ShowError(LevelSettingsSaveError(file));
}

void TfrmExportToDGN::LoadLevelsFromFile() {
  const std::string file = AskLevelsFile(false);
  if (file.empty()) return;
  std::map<std::uint16_t, std::uint16_t> numbers;
  for (QTreeWidgetItem* l : Leaves())
    numbers[static_cast<std::uint16_t>(LeafLevel(l))] = static_cast<std::uint16_t>(LeafDgnLevel(l));
  switch (LoadExportLevelSettings(file, SettingsSection(), numbers)) {
    case lsrUnreadable: ShowError(LevelSettingsLoadError(file)); return;
    case lsrWrongVersion: ShowWarning(LevelSettingsVersionWarning(file)); return;
    case lsrOk: break;
  }
  for (QTreeWidgetItem* l : Leaves()) SetLeafNumber(l, numbers[static_cast<std::uint16_t>(LeafLevel(l))]);
}

bool TfrmExportToDGN::LoadOptions(int PageIndex, bool& SkipPage) {
  QWidget* page = Page(PageIndex);
  if (page == crPage5) {
    FillLevelTree();
    return true;
  }
  if (page == crPage3) return true;
  if (page == crPage4) {
    SkipPage = !AppAllowsDbLink();
    if (SkipPage) return true;
    const bool ok = FDgn->LoadMsCatlog();
    FillCatalogTree();
    chbMakeDbLink->setChecked(FDgn->MakeDbLink());
    crSubDirDb->setText(QString::fromStdString(FDgn->SubDirDb()));
    chbMakeIdxFile->setChecked(FDgn->MakeIdxFile());
    chbMakeDbLinkClick();
    return ok;
  }
  if (page == crPage2) FOverwritePrompt = false;
  return TfrmExport::LoadOptions(PageIndex, SkipPage);
}

bool TfrmExportToDGN::SaveOptions(int PageIndex, bool GoForward) {
  QWidget* page = Page(PageIndex);
  if (page == crPage1) {
    if (!TfrmExport::SaveOptions(PageIndex, GoForward)) return false;
    FDgn->SetDrawByWindow(chbDrawByWindow->isChecked());
    return !GoForward || FDgn->LoadGrfLevels();
  }
  if (page == crPage5) {
    TLevelLinks links;
    const Ref<IMapCfgStorage> store = MapCfgDyn();
    const std::string section = SettingsSection();
    bool outside = false;
    for (QTreeWidgetItem* l : Leaves()) {
      const auto n = static_cast<std::uint16_t>(l->data(0, LevelRole).toInt());
      const int dgn = l->data(0, DgnLevelRole).toInt();
      for (const TLevelLinkRec& r : FDgn->LevelLinks())
        if (r.GrfLevel.Number == n) {
          links.push_back(r);
          links.back().DGNLevelNumber = static_cast<std::uint16_t>(dgn);
        }
      if (store) store->WriteInteger(section, "DGNLevelNumber" + std::to_string(n), dgn);
      outside |= dgn == 0 || dgn >= 64;
    }
    FDgn->SetLevelLinks(links);
    if (GoForward && outside) {
      ShowWarning(DgnLevelsOutOfRangeText);
      return false;
    }
    return true;
  }
  if (page == crPage3) {
    FDgn->SetBackgroundColor(FBackground | 0xFF000000u);
    FDgn->SetObjToCell(chbObjToCell1->isChecked());
    FDgn->SetPointToCell(chbPointToCell1->isChecked());
    FDgn->SetDashToCell(chbDashToCell1->isChecked());
    FDgn->SetHatchToCell(chbHatchToCell1->isChecked());
    FDgn->SetWireframe(chbWireframe->isChecked());
    FDgn->SetExportLabel(chbExportLabel->isChecked());
    FDgn->SetScale(edtScale->value());
    FDgn->SetHeightKoefTxt(edtHeightKoefTxt->value() / 100);
    FDgn->SetWidthKoefTxt(edtWidthKoefTxt->value() / 100);
    FDgn->SetMoveYKoefTxt(edtMoveYKoefTxt->value() / 100);
    FDgn->SetMoveXKoefTxt(edtMoveXKoefTxt->value() / 100);
    FDgn->SetFontTxt(static_cast<tDgnFont>(std::clamp(cmbFont->currentIndex(), 0, 3)));
    FDgn->SetCoordKind(rbtPositiveCoordKind->isChecked() ? ckPositive : ckNegative);
    return true;
  }
  if (page == crPage4) {
    if (!AppAllowsDbLink()) return true;
    FDgn->SetMakeDbLink(chbMakeDbLink->isChecked());
    FDgn->SetSubDirDb(crSubDirDb->text().toStdString());
    FDgn->SetMakeIdxFile(chbMakeIdxFile->isChecked());
    TMSCatlog catalog;
    for (int i = 0; i < trvMSCatlog->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = trvMSCatlog->topLevelItem(i);
      const auto level = static_cast<std::uint16_t>(item->data(0, LevelRole).toInt());
      for (const TMSCatlogRec& r : FDgn->MSCatlog())
        if (r.LevelNumber == level) {
          TMSCatlogRec e = r;
          e.DbFileName = item->text(1).trimmed().toStdString();
          bool ok = false;
          const int link = item->text(2).trimmed().toInt(&ok);
          if (ok) e.DbLink = link;
          catalog.push_back(e);
        }
    }
    FDgn->SetMSCatlog(catalog);
    return true;
  }
  if (page == crPage2) {
    const bool ok = TfrmExport::SaveOptions(PageIndex, GoForward);
    std::error_code ec;
    if (ok && GoForward && !FOverwritePrompt && std::filesystem::exists(FDgn->DestFileName(), ec))
      return AskOverwrite(FDgn->DestFileName());
    return ok;
  }
  return TfrmExport::SaveOptions(PageIndex, GoForward);
}

std::string TfrmExportToDGN::AskDestFileName(const std::string& Typed) {
  // The save dialog asks about an existing file itself.
  const std::string r = TfrmExport::AskDestFileName(Typed);
  if (!r.empty()) FOverwritePrompt = true;
  return r;
}

bool TfrmExportToDGN::AskOverwrite(const std::string& FileName) {
  return MessageQuestion(Format("Soubor %s již existuje.<BR>Chcete jej přepsat?", FileName));
}

void TfrmExportToDGN::ShowWarning(const std::string& Text) { MessageWarning(Text); }

void TfrmExportToDGN::ShowError(const std::string& Text) { MessageError(Text); }

bool TfrmExportToDGN::AskLevelNumber(const std::string& Title, const std::string& Label, int& Value, bool Ranged) {
  std::int32_t v = Value;
  const bool ok = Ranged ? TInputEditDlg::Execute(Title, Label, 80, v, 1, 63, 1, "", 0)
                         : TInputEditDlg::Execute(Title, Label, 80, v, -0xFFFF, 0xFFFF, 1, "", 0);
  if (ok) Value = v;
  return ok;
}

std::string TfrmExportToDGN::AskLevelsFile(bool Save) {
  const QString filter = Q("Soubor nastaveni vrstev (*.ini)");
  QString f = Save ? QFileDialog::getSaveFileName(this, Q("Uložit"), QString(), filter)
                   : QFileDialog::getOpenFileName(this, Q("Načíst"), QString(), filter);
  // The save dialog's filter names the extension the file gets.
  if (Save && !f.isEmpty() && QFileInfo(f).suffix().isEmpty()) f += ".ini";
  return f.toStdString();
}

}  // namespace korvi
