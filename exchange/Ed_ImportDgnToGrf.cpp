#include "exchange/Ed_ImportDgnToGrf.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "base/R_Conv.h"
#include "base/R_Geom.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr int ImpDgnLevelRole = Qt::UserRole;
constexpr int ImpDgnNameRole = Qt::UserRole + 1;
constexpr int ImpDestNumberRole = Qt::UserRole + 2;
constexpr int ImpDestNameRole = Qt::UserRole + 3;
constexpr int ImpCountRole = Qt::UserRole + 4;
constexpr int ImpKindRole = Qt::UserRole;
// The widths the level tree's source and destination columns start with.
constexpr int ImpLevelColumnWidth[2] = {150, 170};

QString ImpQ(const char* Text) { return QString::fromUtf8(Text); }
QString ImpQ(const std::string& Text) { return QString::fromStdString(Text); }

template <class F>
QAction* ImpMenuAction(QMenu* Menu, const QString& Text, QObject* Context, F Slot) {
  QAction* a = Menu->addAction(Text);
  QObject::connect(a, &QAction::triggered, Context, Slot);
  return a;
}

QDoubleSpinBox* ImpSpin(const char* Name, double Min, double Max, int Decimals, const char* Hint, QWidget* Parent) {
  auto* e = new QDoubleSpinBox(Parent);
  e->setObjectName(Name);
  e->setRange(Min, Max);
  e->setDecimals(Decimals);
  if (Hint) e->setToolTip(ImpQ(Hint));
  return e;
}

QRadioButton* ImpRadio(const char* Name, const char* Text, QWidget* Parent) {
  auto* r = new QRadioButton(ImpQ(Text), Parent);
  r->setObjectName(Name);
  return r;
}

Ref<TImportDgnToGrfController> NewImportDgnController(const std::string& Db, const std::string& Table, const std::string& Pw) {
  auto c = MakeRef<TImportDgnToGrfController>(Db, Table, Pw);
  c->SetLayer(VectorLayerExchange());
  return c;
}

}  // namespace

TfrmImportDgnToGrf::TfrmImportDgnToGrf(QWidget* Owner, const std::string& aDatabaseName, const std::string& aTableName,
                                       const std::string& aPassword)
    : TfrmImportDgnToGrf(Owner, NewImportDgnController(aDatabaseName, aTableName, aPassword), VectorLayerExchange()) {}

TfrmImportDgnToGrf::TfrmImportDgnToGrf(QWidget* Owner, Ref<TImportDgnToGrfController> Controller,
                                       TExchangeLayer Layer)
    : TfrmActiveFileImport(Owner, Controller, std::move(Layer)), FController(std::move(Controller)) {
  setObjectName("frmImportDgnToGrf");
  setWindowTitle(ImpQ("Import z DGN do aktivního souboru"));
  Build();
  // Wide enough for the level tree's columns with the names of the greenery's levels.
  resize(720, 460);
}

TfrmImportDgnToGrf::~TfrmImportDgnToGrf() = default;

void TfrmImportDgnToGrf::Build() {
  {
    QVBoxLayout* v = InsertHeadedPage(crPage2, "crPage2", "Druhy, vrstvy");
    auto* h = new QHBoxLayout;
    trvElementKinds = new QTreeWidget(crPage2);
    trvElementKinds->setObjectName("trvElementKinds");
    trvElementKinds->setHeaderLabels({ImpQ("Druh elementu")});
    trvElementKinds->setRootIsDecorated(false);
    trvElementKinds->setContextMenuPolicy(Qt::CustomContextMenu);
    h->addWidget(trvElementKinds, 1);
    trvLevelLinks = new QTreeWidget(crPage2);
    trvLevelLinks->setObjectName("trvLevelLinks");
    trvLevelLinks->setColumnCount(3);
    trvLevelLinks->setHeaderLabels({ImpQ("Vrstva DGN"), ImpQ("Cílová vrstva"), ImpQ("Počet")});
    for (int c = 0; c < 2; ++c) {
      FLevelColumnWidth[c] = ImpLevelColumnWidth[c];
      trvLevelLinks->setColumnWidth(c, ImpLevelColumnWidth[c]);
    }
    trvLevelLinks->setRootIsDecorated(false);
    trvLevelLinks->setSelectionMode(QAbstractItemView::ExtendedSelection);
    trvLevelLinks->setSelectionBehavior(QAbstractItemView::SelectRows);
    trvLevelLinks->setEditTriggers(QAbstractItemView::DoubleClicked);
    // F2 edits the focused row's destination, whichever column the focus stands in.
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), trvLevelLinks);
    f2->setContext(Qt::WidgetShortcut);
    connect(f2, &QShortcut::activated, this, [this] {
      if (QTreeWidgetItem* i = trvLevelLinks->currentItem()) trvLevelLinks->editItem(i, 1);
    });
    trvLevelLinks->setToolTip(ImpQ("Změna názvu nebo čísla cílové vrstvy\nje možno klávesou F2"));
    trvLevelLinks->setItemDelegate(NewImportDestLevelDelegate(this, 1, [this] { return FDestLevels; }));
    trvLevelLinks->setContextMenuPolicy(Qt::CustomContextMenu);
    h->addWidget(trvLevelLinks, 3);
    v->addLayout(h, 1);
    chbImportDefs = new QCheckBox(crPage2);
    chbImportDefs->setObjectName("chbImportDefs");
    v->addWidget(chbImportDefs);
    connect(trvLevelLinks, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* I, int Column) {
      if (FFilling || Column != 1) return;
      SetRowDest(I, I->text(1).toStdString());
    });

    pmnLevelLinks = new QMenu(this);
    pmnLevelLinks->setObjectName("pmnLevelLinks");
    QAction* all = ImpMenuAction(pmnLevelLinks, ImpQ("Vybrat vše"), this, [this] { CheckAllLevels(true); });
    all->setObjectName("mniLevelsAll");
    QAction* none = ImpMenuAction(pmnLevelLinks, ImpQ("Vyprázdnit výběr"), this, [this] { CheckAllLevels(false); });
    none->setObjectName("mniLevelsNone");
    pmnLevelLinks->addSeparator();
    ImpMenuAction(pmnLevelLinks, ImpQ("Výchozí nastavení vrstev"), this, [this] { DefaultLevels(); });
    ImpMenuAction(pmnLevelLinks, ImpQ("Přidat novou vrstvu"), this, [this] { AddNewLevel(); });
    pmnLevelLinks->addSeparator();
    ImpMenuAction(pmnLevelLinks, ImpQ("Uložit nastavení vrstev do souboru"), this, [this] { SaveLevelsToFile(); });
    ImpMenuAction(pmnLevelLinks, ImpQ("Načíst nastavení vrstev ze souboru"), this, [this] { LoadLevelsFromFile(); });
    pmnLevelLinks->addSeparator();
    QAction* change = ImpMenuAction(pmnLevelLinks, ImpQ("Změnit cílové vrstvy"), this, [this] { ChangeDestLevels(); });
    change->setToolTip(ImpQ("Změnt cílovou vrstvu u všech vybraných"));
    connect(trvLevelLinks, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
      UpdateMenus();
      pmnLevelLinks->popup(trvLevelLinks->viewport()->mapToGlobal(P));
    });
    pmnElementKinds = new QMenu(this);
    pmnElementKinds->setObjectName("pmnElementKinds");
    auto checkKinds = [this](bool On) {
      for (int i = 0; i < trvElementKinds->topLevelItemCount(); ++i)
        trvElementKinds->topLevelItem(i)->setCheckState(0, On ? Qt::Checked : Qt::Unchecked);
    };
    ImpMenuAction(pmnElementKinds, ImpQ("Vybrat vše"), this, [checkKinds] { checkKinds(true); });
    ImpMenuAction(pmnElementKinds, ImpQ("Vyprázdnit výběr"), this, [checkKinds] { checkKinds(false); });
    connect(trvElementKinds, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
      UpdateMenus();
      pmnElementKinds->popup(trvElementKinds->viewport()->mapToGlobal(P));
    });
  }

  {
    QVBoxLayout* v = InsertHeadedPage(crPage3, "crPage3", "Parametry importu");
    auto* f = new QFormLayout;
    v->addLayout(f);
    edtZoom = ImpSpin("edtZoom", 0.000001, 1000000, 6, "Zvětšení / zmenšení výšky fontu (doporučeno 0,75)", crPage3);
    f->addRow(ImpQ("Zvětšení rozměrů"), edtZoom);
    edtMoveY = ImpSpin("edtMoveY", -100000000, 100000000, 3, "Zvětšení / zmenšení výšky fontu (doporučeno 0,75)", crPage3);
    edtMoveX = ImpSpin("edtMoveX", -100000000, 100000000, 3, "Zvětšení / zmenšení výšky fontu (doporučeno 0,75)", crPage3);
    {
      auto* w = new QWidget(crPage3);
      auto* l = new QHBoxLayout(w);
      l->setContentsMargins(0, 0, 0, 0);
      l->addWidget(new QLabel(ImpQ("Y"), w));
      edtMoveY->setParent(w);
      l->addWidget(edtMoveY);
      l->addWidget(new QLabel(ImpQ("X"), w));
      edtMoveX->setParent(w);
      l->addWidget(edtMoveX);
      l->addStretch(1);
      f->addRow(ImpQ("Posun"), w);
    }
    rbtPositiveCoordKind = ImpRadio("rbtPositiveCoordKind", "První (kladné souřadnice)", crPage3);
    rbtNegativeCoordKind = ImpRadio("rbtNegativeCoordKind", "Třetí (záporné souřadnice)", crPage3);
    {
      auto* w = new QWidget(crPage3);
      auto* l = new QHBoxLayout(w);
      l->setContentsMargins(0, 0, 0, 0);
      rbtPositiveCoordKind->setParent(w);
      rbtNegativeCoordKind->setParent(w);
      l->addWidget(rbtPositiveCoordKind);
      l->addWidget(rbtNegativeCoordKind);
      l->addStretch(1);
      f->addRow(ImpQ("Kvadrant souřadného systému "), w);
    }
    lblRange = new QLabel(crPage3);
    lblRange->setObjectName("lblRange");
    f->addRow(ImpQ("Meze "), lblRange);
    chbTestWorkingRect = new QCheckBox(ImpQ("Přeskočit"), crPage3);
    chbTestWorkingRect->setObjectName("chbTestWorkingRect");
    f->addRow(ImpQ("Objekty mimo zpracovávaném území"), chbTestWorkingRect);
    auto pair = [&](QWidget* A, QWidget* B) {
      auto* w = new QWidget(crPage3);
      auto* l = new QHBoxLayout(w);
      l->setContentsMargins(0, 0, 0, 0);
      A->setParent(w);
      B->setParent(w);
      l->addWidget(A);
      l->addWidget(new QLabel(ImpQ("%"), w));
      l->addWidget(B);
      l->addWidget(new QLabel(ImpQ("%"), w));
      l->addStretch(1);
      return w;
    };
    edtHeightKoefTxt = ImpSpin("edtHeightKoefTxt", 1, 10000, 1, "Zmenšení výšky fontu (doporučeno 75%)", crPage3);
    edtWidthKoefTxt = ImpSpin("edtWidthKoefTxt", 1, 10000, 1, "Zmenšení šířky fontu (doporučeno 50%)", crPage3);
    edtMoveYKoefTxt = ImpSpin("edtMoveYKoefTxt", -10000, 10000, 1, "Posun textu doleva  (doporučeno 10% velikosti fontu)", crPage3);
    edtMoveXKoefTxt = ImpSpin("edtMoveXKoefTxt", -10000, 10000, 1, "Posun textu dolů (doporučeno 10% velikosti fontu)", crPage3);
    f->addRow(ImpQ("Výškový a šířkový koef. textů"), pair(edtHeightKoefTxt, edtWidthKoefTxt));
    f->addRow(ImpQ("Posun textů"), pair(edtMoveYKoefTxt, edtMoveXKoefTxt));
    cmbTextEncoding = new QComboBox(crPage3);
    cmbTextEncoding->setObjectName("cmbTextEncoding");
    cmbTextEncoding->addItems({ImpQ("Windows-1250"), ImpQ("Latin 2 (ISO 8859-2)")});
    f->addRow(ImpQ("Kódování textů "), cmbTextEncoding);
    v->addStretch(1);
    for (QDoubleSpinBox* e : {edtZoom, edtMoveY, edtMoveX})
      connect(e, &QDoubleSpinBox::valueChanged, this, [this] { UpdateRange(); });
    for (QRadioButton* r : {rbtPositiveCoordKind, rbtNegativeCoordKind})
      connect(r, &QRadioButton::clicked, this, [this] { UpdateRange(); });
  }

  {
    QVBoxLayout* v = InsertHeadedPage(crPage4, "crPage4", "Řešení kolizí");
    v->addWidget(NewIdtMethodBox(crPage4, {"rbtIdtUnique", "rbtIdtRandom", "rbtIdtFree"},
                                 "Importované objekty budou přidány jako nové"));
    rbtIdtUnique = NewIdtMethodButtons()[nimUnique];
    rbtIdtRandom = NewIdtMethodButtons()[nimRandom];
    rbtIdtFree = NewIdtMethodButtons()[nimFree];
    auto* defs = new QGroupBox(ImpQ("Kolize s definicemi"), crPage4);
    defs->setToolTip(ImpQ("Kolize s již existujícími definicemi čar, šraf a bodovách objektů:"));
    auto* dl = new QVBoxLayout(defs);
    rbtCollisionRequest = ImpRadio("rbtCollisionRequest", "Dotázat se při výskytu", defs);
    rbtCollisionOverwriteAll = ImpRadio("rbtCollisionOverwriteAll", "Přepsat vše", defs);
    rbtCollisionSkipAll = ImpRadio("rbtCollisionSkipAll", "Přeskočit vše", defs);
    rbtCollisionInsertAll = ImpRadio("rbtCollisionInsertAll", "Přidat vše", defs);
    for (QRadioButton* r : {rbtCollisionRequest, rbtCollisionOverwriteAll, rbtCollisionSkipAll, rbtCollisionInsertAll})
      dl->addWidget(r);
    v->addWidget(defs);
    v->addStretch(1);
  }
}

// ---- settings and pages ------------------------------------------------------------------------

bool TfrmImportDgnToGrf::LoadOptions(int PageIndex, bool& SkipPage) {
  (void)SkipPage;
  TImportDgnToGrfController& c = *FController;
  QWidget* page = Page(PageIndex);
  if (page == crPage1) {
    LoadSourcePage();
  } else if (page == crPage2) {
    FSelectedKinds = c.SelectedKinds();
    FillKinds();
    LoadLevelColumns();
    FillLevelLinks(c.Levels(), c.LevelLinks(), c.SelectedLevels());
    chbImportDefs->setText(ImpQ("Importovat definice bodových objektů (" + std::to_string(c.DefCount()) + ")"));
    chbImportDefs->setChecked(c.ImportDefs());
  } else if (page == crPage3) {
    FFilling = true;
    edtMoveY->setValue(c.Move().Y);
    edtMoveX->setValue(c.Move().X);
    edtZoom->setValue(c.Zoom());
    (c.CoordKind() == ckNegative ? rbtNegativeCoordKind : rbtPositiveCoordKind)->setChecked(true);
    chbTestWorkingRect->setChecked(c.TestWorkingRect());
    edtHeightKoefTxt->setValue(c.HeightKoefTxt() * 100);
    edtWidthKoefTxt->setValue(c.WidthKoefTxt() * 100);
    edtMoveYKoefTxt->setValue(c.MoveYKoefTxt() * 100);
    edtMoveXKoefTxt->setValue(c.MoveXKoefTxt() * 100);
    cmbTextEncoding->setCurrentIndex(c.TextEncoding() == 4 ? 1 : 0);
    FFilling = false;
    UpdateRange();
  } else if (page == crPage4) {
    LoadNewIdtMethod();
    switch (c.GlobalCollisionDef()) {
      case gcsOverwriteAll: rbtCollisionOverwriteAll->setChecked(true); break;
      case gcsSkipAll: rbtCollisionSkipAll->setChecked(true); break;
      case gcsInsertAll: rbtCollisionInsertAll->setChecked(true); break;
      default: rbtCollisionRequest->setChecked(true);
    }
  }
  return true;
}

bool TfrmImportDgnToGrf::SaveOptions(int PageIndex, bool GoForward) {
  TImportDgnToGrfController& c = *FController;
  QWidget* page = Page(PageIndex);
  if (page == crPage1) {
    if (!SaveSourcePage(GoForward)) return false;
    return !GoForward || c.Preread();
  }
  if (page == crPage2) {
    SaveLevelColumns();
    c.SetImportDefs(chbImportDefs->isChecked());
    TDgnLevelLinks links;
    TByteSet selected = c.SelectedLevels();
    bool anyLevel = false;
    for (const TLevelRow& r : LevelRows()) {
      links.push_back({r.DgnLevel, r.DestNumber, r.DestName});
      selected.set(r.DgnLevel, r.Checked);
      anyLevel |= r.Checked;
    }
    c.SetLevelLinks(links);
    c.SetSelectedLevels(selected);
    tSetOfDgnKind kinds = c.SelectedKinds();
    bool anyKind = false;
    for (int i = 0; i < trvElementKinds->topLevelItemCount(); ++i) {
      QTreeWidgetItem* k = trvElementKinds->topLevelItem(i);
      const bool on = k->checkState(0) == Qt::Checked;
      kinds.set(static_cast<std::size_t>(k->data(0, ImpKindRole).toInt()), on);
      anyKind |= on;
    }
    c.SetSelectedKinds(kinds);
    if (!GoForward) return true;
    // The rows the user sees decide: levels of other files kept in the set import nothing here.
    if (!anyLevel) {
      ShowWarning(DgnImportNoLevelText);
      return false;
    }
    if (!anyKind) {
      ShowWarning(DgnImportNoKindText);
      return false;
    }
    return true;
  }
  if (page == crPage3) {
    c.SetMove({edtMoveY->value(), edtMoveX->value()});
    c.SetZoom(edtZoom->value());
    c.SetCoordKind(rbtPositiveCoordKind->isChecked() ? ckPositive : ckNegative);
    c.SetTestWorkingRect(chbTestWorkingRect->isChecked());
    c.SetHeightKoefTxt(edtHeightKoefTxt->value() / 100);
    c.SetWidthKoefTxt(edtWidthKoefTxt->value() / 100);
    c.SetMoveYKoefTxt(edtMoveYKoefTxt->value() / 100);
    c.SetMoveXKoefTxt(edtMoveXKoefTxt->value() / 100);
    c.SetTextEncoding(cmbTextEncoding->currentIndex() == 1 ? 4 : 2);
    return true;
  }
  if (page == crPage4) {
    SaveNewIdtMethod();
    c.SetGlobalCollisionDef(rbtCollisionOverwriteAll->isChecked() ? gcsOverwriteAll
                            : rbtCollisionSkipAll->isChecked()    ? gcsSkipAll
                            : rbtCollisionInsertAll->isChecked()  ? gcsInsertAll
                                                                  : gcsRequest);
    return true;
  }
  return true;
}

// ---- kinds and levels --------------------------------------------------------------------------

void TfrmImportDgnToGrf::FillKinds() {
  trvElementKinds->clear();
  const tSetOfDgnKind present = FController->Kinds();
  for (int k = 0; k < 256; ++k) {
    if (!present.test(static_cast<std::size_t>(k))) continue;
    auto* i = new QTreeWidgetItem(trvElementKinds);
    i->setText(0, ImpQ(DgnImportKindName(static_cast<std::uint8_t>(k))));
    i->setData(0, ImpKindRole, k);
    i->setFlags(i->flags() | Qt::ItemIsUserCheckable);
    i->setCheckState(0, FSelectedKinds.test(static_cast<std::size_t>(k)) ? Qt::Checked : Qt::Unchecked);
  }
}

bool TfrmImportDgnToGrf::IsDestLevel(std::uint16_t Number) const {
  return std::any_of(FDestLevels.begin(), FDestLevels.end(), [Number](const tGrfLevelRec& l) { return l.Number == Number; });
}

std::string TfrmImportDgnToGrf::DestLevelName(std::uint16_t Number) const {
  for (const tGrfLevelRec& l : FDestLevels)
    if (l.Number == Number) return l.Name;
  return "???";
}

void TfrmImportDgnToGrf::AddDestLevel(std::uint16_t Number, const std::string& Name) {
  if (IsDestLevel(Number)) return;
  FDestLevels.push_back({Number, Name.empty() || Name == "???" ? "vrstva " + std::to_string(Number) : Name});
}

void TfrmImportDgnToGrf::FillLevelLinks(const TDgnLevels& Levels, const TDgnLevelLinks& Links, const TByteSet& Selected) {
  FDestLevels.clear();
  FSrcLevels = Levels;
  FSelectedLevels = Selected;
  Ref<IGrfFile> dest;
  try {
    dest = FController->DestFile();
  } catch (const std::exception& e) {
    // The active file that does not open offers no levels of its own; the run reports it again.
    ShowError(e.what());
  }
  for (const tGrfLevelRec& l : PermittedDestLevels(dbaDgnImport, GrfFileLevels(dest))) {
    const std::string name = ImportLevelName(FLayer, l);
    AddDestLevel(l.Number, name.empty() ? "???" : name);
  }
  // The DGN levels may go to graphic levels of their own numbers, which the run adds to the file.
  tGrfLevelRecs own;
  for (const TDgnLevelRec& s : Levels) own.push_back({s.Number, s.Name});
  for (const tGrfLevelRec& l : PermittedDestLevels(dbaDgnImport, own)) AddDestLevel(l.Number, l.Name);
  std::sort(FDestLevels.begin(), FDestLevels.end(),
            [](const tGrfLevelRec& A, const tGrfLevelRec& B) { return A.Number < B.Number; });
  FFilling = true;
  trvLevelLinks->clear();
  for (const TDgnLevelRec& s : Levels) {
    auto* row = new QTreeWidgetItem(trvLevelLinks);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    row->setCheckState(0, Selected.test(s.Number) ? Qt::Checked : Qt::Unchecked);
    std::uint16_t dest = s.Number;
    const auto link = std::find_if(Links.begin(), Links.end(), [&](const TDgnLevelLinkRec& l) { return l.DGNLevel == s.Number; });
    if (link != Links.end()) dest = link->GrfLevel;
    if (!IsDestLevel(dest)) dest = FDestLevels.empty() ? dest : FDestLevels.front().Number;
    row->setData(0, ImpDgnLevelRole, s.Number);
    row->setData(0, ImpDgnNameRole, ImpQ(s.Name));
    row->setData(0, ImpDestNumberRole, dest);
    row->setData(0, ImpDestNameRole, ImpQ(DestLevelName(dest)));
    row->setData(0, ImpCountRole, s.Count);
    ShowRow(row);
  }
  FFilling = false;
  FitLevelColumns();
}

void TfrmImportDgnToGrf::FitLevelColumns() {
  // The level names show whole: the source and destination columns are as wide as their widest
  // row, never narrower than they start (as the user left them last time, else by default).
  for (int c = 0; c < 2; ++c) {
    trvLevelLinks->resizeColumnToContents(c);
    if (trvLevelLinks->columnWidth(c) < FLevelColumnWidth[c]) trvLevelLinks->setColumnWidth(c, FLevelColumnWidth[c]);
  }
}

// The level tree's column widths are kept in the session's store under the form's section.
std::string TfrmImportDgnToGrf::LevelColumnKey(int Column) {
  return "trvLevelLinks\\Columns\\" + std::to_string(Column) + "\\Width";
}

void TfrmImportDgnToGrf::LoadLevelColumns() {
  const Ref<IMapCfgStorage> store = MapCfgDyn();
  for (int c = 0; c < 3; ++c) {
    const int fallback = c < 2 ? ImpLevelColumnWidth[c] : trvLevelLinks->columnWidth(c);
    const int w = store ? store->ReadInteger(SettingsSection(), LevelColumnKey(c), fallback) : fallback;
    // A width of nothing or beyond any screen is no setting.
    const int width = w > 0 && w <= 4000 ? w : fallback;
    if (c < 2) FLevelColumnWidth[c] = width;
    trvLevelLinks->setColumnWidth(c, width);
  }
}

void TfrmImportDgnToGrf::SaveLevelColumns() {
  if (const Ref<IMapCfgStorage> store = MapCfgDyn())
    for (int c = 0; c < 3; ++c) store->WriteInteger(SettingsSection(), LevelColumnKey(c), trvLevelLinks->columnWidth(c));
}

void TfrmImportDgnToGrf::ShowRow(QTreeWidgetItem* Row) {
  const bool filling = FFilling;
  FFilling = true;
  Row->setText(0, QString::number(Row->data(0, ImpDgnLevelRole).toInt()) + " " + Row->data(0, ImpDgnNameRole).toString());
  Row->setText(1, QString::number(Row->data(0, ImpDestNumberRole).toInt()) + " " + Row->data(0, ImpDestNameRole).toString());
  Row->setText(2, ImpQ(FormatNumber(Row->data(0, ImpCountRole).toInt(), 0, false)));
  Row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  FFilling = filling;
  // A destination edited or chosen for some rows may be longer than the column.
  if (!filling) FitLevelColumns();
}

void TfrmImportDgnToGrf::SetRowDest(QTreeWidgetItem* Row, const std::string& Text) {
  std::uint16_t n = 0;
  std::string name;
  ParseImportDestLevel(Text, n, name);
  Row->setData(0, ImpDestNumberRole, n);
  Row->setData(0, ImpDestNameRole, ImpQ(name));
  ShowRow(Row);
}

std::vector<TfrmImportDgnToGrf::TLevelRow> TfrmImportDgnToGrf::LevelRows() const {
  std::vector<TLevelRow> r;
  for (int i = 0; i < trvLevelLinks->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = trvLevelLinks->topLevelItem(i);
    TLevelRow x;
    x.DgnLevel = static_cast<std::uint8_t>(row->data(0, ImpDgnLevelRole).toInt());
    x.DgnName = row->data(0, ImpDgnNameRole).toString().toStdString();
    x.DestNumber = static_cast<std::uint16_t>(row->data(0, ImpDestNumberRole).toInt());
    x.DestName = row->data(0, ImpDestNameRole).toString().toStdString();
    x.Count = row->data(0, ImpCountRole).toInt();
    x.Checked = row->checkState(0) == Qt::Checked;
    r.push_back(x);
  }
  return r;
}

void TfrmImportDgnToGrf::UpdateMenus() {
  bool anyChecked = false, anyUnchecked = false;
  for (const TLevelRow& r : LevelRows()) (r.Checked ? anyChecked : anyUnchecked) = true;
  for (QAction* a : pmnLevelLinks->actions()) {
    if (a->objectName() == "mniLevelsAll") a->setEnabled(anyUnchecked);
    if (a->objectName() == "mniLevelsNone") a->setEnabled(anyChecked);
  }
}

void TfrmImportDgnToGrf::CheckAllLevels(bool Checked) {
  for (int i = 0; i < trvLevelLinks->topLevelItemCount(); ++i)
    trvLevelLinks->topLevelItem(i)->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
}

void TfrmImportDgnToGrf::DefaultLevels() {
  TByteSet all;
  for (const TDgnLevelRec& s : FSrcLevels) all.set(s.Number);
  FillLevelLinks(FSrcLevels, {}, all);
}

void TfrmImportDgnToGrf::AddNewLevel() {
  std::int32_t number = FLastNewLevel;
  std::string name;
  if (!AskNewLevel(number, name)) return;
  if (number < 1 || number > 0xFFFF) return;
  FLastNewLevel = number;
  const auto n = static_cast<std::uint16_t>(number);
  if (IsDestLevel(n)) {
    ShowWarning("Vrstva " + std::to_string(n) + " je již existuje");
    return;
  }
  for (const tGrfLevelRec& l : FDestLevels)
    if (!name.empty() && QString::fromStdString(l.Name).compare(ImpQ(name), Qt::CaseInsensitive) == 0) {
      ShowWarning("Název je již použit u vrstvy č. " + std::to_string(l.Number));
      return;
    }
  if (!HasRight("Tools\\Grf\\ActiveFile\\EditObjLevels")) {
    ShowWarning("Nemáte oprávnění k editaci vrstev aplikačního souboru");
    return;
  }
  if (PermittedDestLevels(dbaDgnImport, {{n, std::string()}}).empty()) {
    ShowWarning("Grafický import není povolen pro vrstvu " + std::to_string(n));
    return;
  }
  FDestLevels.push_back({n, name.empty() ? "vrstva " + std::to_string(n) : name});
  std::sort(FDestLevels.begin(), FDestLevels.end(),
            [](const tGrfLevelRec& A, const tGrfLevelRec& B) { return A.Number < B.Number; });
  for (QTreeWidgetItem* row : trvLevelLinks->selectedItems()) {
    row->setData(0, ImpDestNumberRole, n);
    row->setData(0, ImpDestNameRole, ImpQ(DestLevelName(n)));
    ShowRow(row);
  }
}

void TfrmImportDgnToGrf::ChangeDestLevels() {
  QTreeWidgetItem* focused = trvLevelLinks->currentItem();
  if (!focused || FDestLevels.empty()) return;
  int index = 0;
  const int own = focused->data(0, ImpDgnLevelRole).toInt();
  for (std::size_t i = 0; i < FDestLevels.size(); ++i)
    if (FDestLevels[i].Number == own) index = static_cast<int>(i);
  if (!AskDestLevel(index) || index < 0 || index >= static_cast<int>(FDestLevels.size())) return;
  const tGrfLevelRec& dest = FDestLevels[static_cast<std::size_t>(index)];
  for (QTreeWidgetItem* row : trvLevelLinks->selectedItems()) {
    row->setData(0, ImpDestNumberRole, dest.Number);
    row->setData(0, ImpDestNameRole, ImpQ(dest.Name));
    ShowRow(row);
  }
}

void TfrmImportDgnToGrf::SaveLevelsToFile() {
  const std::string file = AskLevelsFile(true);
  if (file.empty()) return;
  TImportLevelSettings s;
  s.Levels = FSrcLevels;
  for (const TLevelRow& r : LevelRows()) {
    s.Links.push_back({r.DgnLevel, r.DestNumber, r.DestName});
    if (r.Checked) s.Selected.set(r.DgnLevel);
  }
  if (!SaveImportLevelSettings(file, SettingsSection(), s)) ShowError(LevelSettingsSaveError(file));
}

void TfrmImportDgnToGrf::LoadLevelsFromFile() {
  const std::string file = AskLevelsFile(false);
  if (file.empty()) return;
  TImportLevelSettings s;
  switch (LoadImportLevelSettings(file, SettingsSection(), s)) {
    case lsrUnreadable: ShowError(LevelSettingsLoadError(file)); return;
    case lsrWrongVersion: ShowWarning(LevelSettingsVersionWarning(file)); return;
    case lsrOk: break;
  }
  FillLevelLinks(s.Levels, s.Links, s.Selected);
}

void TfrmImportDgnToGrf::UpdateRange() {
  if (FFilling) return;
  const TMapRectF r = FController->Rect();
  const double zoom = edtZoom->value() * (rbtNegativeCoordKind->isChecked() ? -1 : 1);
  const TMapCoordF move{edtMoveY->value(), edtMoveX->value()};
  TMapRectF t;
  t.P1 = {r.P1.Y * zoom + move.Y, r.P1.X * zoom + move.X};
  t.P2 = {r.P2.Y * zoom + move.Y, r.P2.X * zoom + move.X};
  t = MapRectBounds(t);
  auto corner = [](const TMapCoordF& P) {
    return "[" + FormatNumber(P.Y, 2, false) + ", " + FormatNumber(P.X, 2, false) + "]";
  };
  lblRange->setText(ImpQ(corner(t.P1) + "\n" + corner(t.P2)));
  const Ref<IAsc> asc = TablesASC();
  const TMapRectF work = asc ? asc->WorkingRect() : TMapRectF{};
  const bool inside = MapRectIsNull(work) || RectInRect(t, MapRectBounds(work));
  lblRange->setStyleSheet(inside ? QString() : QString("color: red;"));
}

// ---- what the wizard asks ----------------------------------------------------------------------

std::string TfrmImportDgnToGrf::SourceFileFilter() const {
  return "Soubory DGN (*.dgn);;Všechny soubory (*)";
}

std::string TfrmImportDgnToGrf::AskLevelsFile(bool Save) {
  const QString filter = ImpQ("Soubor nastaveni vrstev (*.ini)");
  return (Save ? QFileDialog::getSaveFileName(this, ImpQ("Uložit"), QString(), filter)
               : QFileDialog::getOpenFileName(this, ImpQ("Načíst"), QString(), filter))
      .toStdString();
}

bool TfrmImportDgnToGrf::AskNewLevel(std::int32_t& Number, std::string& Name) {
  return AskNewImportLevel(this, "Číslo", Number, Name);
}

bool TfrmImportDgnToGrf::AskDestLevel(int& Index) { return AskImportDestLevel(this, FDestLevels, Index); }

}  // namespace korvi
