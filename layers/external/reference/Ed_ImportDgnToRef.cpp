#include "layers/external/reference/Ed_ImportDgnToRef.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "base/R_Geom.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "exchange/Ed_ImportDgnToGrf.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr int DgnRefLevelRole = Qt::UserRole;
constexpr int DgnRefNameRole = Qt::UserRole + 1;
constexpr int DgnRefCountRole = Qt::UserRole + 2;
constexpr int DgnRefKindRole = Qt::UserRole;
const char* const DgnRefLevelsFilter = "Soubor nastaveni vrstev (*.ini)";

QString DgnRefQ(const char* Text) { return QString::fromUtf8(Text); }
QString DgnRefQ(const std::string& Text) { return QString::fromStdString(Text); }

QDoubleSpinBox* DgnRefSpin(const char* Name, double Min, double Max, int Decimals, const char* Hint, QWidget* Parent) {
  auto* e = new QDoubleSpinBox(Parent);
  e->setObjectName(Name);
  e->setRange(Min, Max);
  e->setDecimals(Decimals);
  if (Hint) e->setToolTip(DgnRefQ(Hint));
  return e;
}

QWidget* DgnRefRow(QWidget* Parent, std::initializer_list<QWidget*> Items) {
  auto* w = new QWidget(Parent);
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  for (QWidget* i : Items) {
    i->setParent(w);
    l->addWidget(i);
  }
  l->addStretch(1);
  return w;
}

std::string DgnRefCoordText(double V) { return FormatNumber(V, 3, false); }

}  // namespace

void DgnRefRowDest(TDgnRefLevelRow& Row, const TDgnLevelLinks& Links) {
  for (const TDgnLevelLinkRec& l : Links)
    if (l.DGNLevel == Row.DgnLevel && l.GrfLevel != 0) {
      Row.DestNumber = l.GrfLevel;
      Row.DestName = l.GrfName;
      return;
    }
  Row.DestNumber = Row.DgnLevel;
  Row.DestName = Row.DgnName.empty() || Row.DgnName == "???" ? "vrstva" + std::to_string(Row.DgnLevel) : Row.DgnName;
}

std::string DgnRefCheckLevelRows(const std::vector<TDgnRefLevelRow>& Rows) {
  std::vector<const TDgnRefLevelRow*> checked;
  for (const TDgnRefLevelRow& r : Rows)
    if (r.Checked) checked.push_back(&r);
  if (checked.empty()) return DgnImportNoLevelText;
  for (std::size_t i = 0; i < checked.size(); ++i)
    for (std::size_t j = 0; j < i; ++j) {
      if (checked[i]->DestName == checked[j]->DestName && checked[i]->DestNumber != checked[j]->DestNumber)
        return "Duplicitní název s jiným číslem v cílových vrstvách!";
      if (checked[i]->DestNumber == checked[j]->DestNumber && checked[i]->DestName != checked[j]->DestName)
        return "Duplicitní číslo s jiným názvem v cílových vrstvách!";
    }
  return {};
}

TfrmImportDgnToRef::TfrmImportDgnToRef(QWidget* Owner, TShpRefLayerSite Site)
    : TfrmImportDgnToRef(Owner, MakeRef<TImportDgnToRefController>(), std::move(Site)) {}

TfrmImportDgnToRef::TfrmImportDgnToRef(QWidget* Owner, Ref<TImportDgnToRefController> Controller, TShpRefLayerSite Site)
    : TfrmImport(Owner, Controller), FController(std::move(Controller)) {
  FController->SetLayerSite(std::move(Site));
  setObjectName("frmImportDgnToRef");
  setWindowTitle(DgnRefQ("Import ze souboru formátu DGN"));
  Build();
  resize(720, 480);
}

TfrmImportDgnToRef::~TfrmImportDgnToRef() = default;

void TfrmImportDgnToRef::Build() {
  crPage2Params = InsertPage(1);
  crPage2Params->setObjectName("crPage2Params");
  {
    auto* v = new QVBoxLayout(crPage2Params);
    v->addWidget(ProcessingPageHeading("Parametry importu", crPage2Params));
    auto* h = new QHBoxLayout;
    trvLevelLinks = new QTreeWidget(crPage2Params);
    trvLevelLinks->setObjectName("trvLevelLinks");
    trvLevelLinks->setHeaderLabels({DgnRefQ("Zdrojová vrstva"), DgnRefQ("Číslo cílové vrstvy"),
                                    DgnRefQ("Název cílové vrstvy"), DgnRefQ("Počet")});
    trvLevelLinks->setRootIsDecorated(false);
    trvLevelLinks->setColumnWidth(0, 150);
    trvLevelLinks->setColumnWidth(1, 110);
    trvLevelLinks->setColumnWidth(2, 150);
    trvLevelLinks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    trvLevelLinks->setToolTip(DgnRefQ("Změna názvu nebo čísla cílové vrstvy\r\nje možno klávesou F2"));
    trvLevelLinks->setContextMenuPolicy(Qt::CustomContextMenu);
    // Only the destination's number and name are edited: F2 or a double click on them.
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), trvLevelLinks);
    f2->setContext(Qt::WidgetShortcut);
    connect(f2, &QShortcut::activated, this, [this] {
      QTreeWidgetItem* i = trvLevelLinks->currentItem();
      const int c = trvLevelLinks->currentColumn();
      if (i) trvLevelLinks->editItem(i, c == 2 ? 2 : 1);
    });
    connect(trvLevelLinks, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* I, int Column) {
      if (Column == 1 || Column == 2) trvLevelLinks->editItem(I, Column);
    });
    connect(trvLevelLinks, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* I, int Column) {
      if (FFilling || Column != 1) return;
      // A number outside 1 to 65535 is taken back to the DGN level.
      bool ok = false;
      const int n = I->text(1).trimmed().toInt(&ok);
      if (!ok || n < 1 || n > 65535) {
        FFilling = true;
        I->setText(1, QString::number(I->data(0, DgnRefLevelRole).toInt()));
        FFilling = false;
      }
    });
    h->addWidget(trvLevelLinks, 3);
    trvElementKinds = new QTreeWidget(crPage2Params);
    trvElementKinds->setObjectName("trvElementKinds");
    trvElementKinds->setHeaderLabels({DgnRefQ("Druh elementu")});
    trvElementKinds->setRootIsDecorated(false);
    trvElementKinds->setContextMenuPolicy(Qt::CustomContextMenu);
    h->addWidget(trvElementKinds, 1);
    v->addLayout(h, 1);
    chbImportPalette = new QCheckBox(DgnRefQ("Importovat paletu"), crPage2Params);
    chbImportPalette->setObjectName("chbImportPalette");
    chbImportExternalDb = new QCheckBox(DgnRefQ("Importovat externí databáze"), crPage2Params);
    chbImportExternalDb->setObjectName("chbImportExternalDb");
    chbImportDefs = new QCheckBox(crPage2Params);
    chbImportDefs->setObjectName("chbImportDefs");
    for (QCheckBox* c : {chbImportPalette, chbImportExternalDb, chbImportDefs}) v->addWidget(c);

    pmnLevelLinks = new QMenu(this);
    pmnLevelLinks->setObjectName("pmnLevelLinks");
    QAction* all = pmnLevelLinks->addAction(DgnRefQ("Vybrat vše"), this, [this] { CheckAllLevels(true); });
    QAction* none = pmnLevelLinks->addAction(DgnRefQ("Vyprázdnit výběr"), this, [this] { CheckAllLevels(false); });
    pmnLevelLinks->addAction(DgnRefQ("Výchozí nastavení vrstev"), this, [this] { DefaultLevels(); });
    pmnLevelLinks->addAction(DgnRefQ("Uložit nastavení vrstev do souboru"), this, [this] { SaveLevelsToFile(); });
    pmnLevelLinks->addAction(DgnRefQ("Načíst nastavení vrstev ze souboru"), this, [this] { LoadLevelsFromFile(); });
    pmnLevelLinks->addAction(DgnRefQ("Načíst vrstvy z DGN souboru"), this, [this] { ReloadLevelsFromDgn(); });
    connect(trvLevelLinks, &QWidget::customContextMenuRequested, this, [this, all, none](const QPoint& P) {
      bool anyOn = false, anyOff = false;
      for (const TDgnRefLevelRow& r : LevelRows()) (r.Checked ? anyOn : anyOff) = true;
      all->setEnabled(anyOff);
      none->setEnabled(anyOn);
      pmnLevelLinks->popup(trvLevelLinks->viewport()->mapToGlobal(P));
    });
    pmnElementKinds = new QMenu(this);
    pmnElementKinds->setObjectName("pmnElementKinds");
    auto checkKinds = [this](bool On) {
      for (int i = 0; i < trvElementKinds->topLevelItemCount(); ++i)
        trvElementKinds->topLevelItem(i)->setCheckState(0, On ? Qt::Checked : Qt::Unchecked);
    };
    pmnElementKinds->addAction(DgnRefQ("Vybrat vše"), this, [checkKinds] { checkKinds(true); });
    pmnElementKinds->addAction(DgnRefQ("Vyprázdnit výběr"), this, [checkKinds] { checkKinds(false); });
    connect(trvElementKinds, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& P) { pmnElementKinds->popup(trvElementKinds->viewport()->mapToGlobal(P)); });
  }

  crPage3Params = InsertPage(2);
  crPage3Params->setObjectName("crPage3Params");
  {
    auto* v = new QVBoxLayout(crPage3Params);
    v->addWidget(ProcessingPageHeading("Parametry importu", crPage3Params));
    auto* f = new QFormLayout;
    v->addLayout(f);
    const char* moveHint = "Zvětšení / zmenšení výšky fontu (doporučeno 0,75)";
    edtZoom = DgnRefSpin("edtZoom", 0.001, 1000, 3, moveHint, crPage3Params);
    f->addRow(DgnRefQ("Zvětšení rozměrů"), edtZoom);
    edtMoveY = DgnRefSpin("edtMoveY", -100000000, 100000000, 3, moveHint, crPage3Params);
    edtMoveX = DgnRefSpin("edtMoveX", -100000000, 100000000, 3, moveHint, crPage3Params);
    f->addRow(DgnRefQ("Posun"), DgnRefRow(crPage3Params, {new QLabel("Y"), edtMoveY, new QLabel("X"), edtMoveX}));
    rbtPositiveCoordKind = new QRadioButton(DgnRefQ("První (kladné souřadnice)"));
    rbtPositiveCoordKind->setObjectName("rbtPositiveCoordKind");
    rbtNegativeCoordKind = new QRadioButton(DgnRefQ("Třetí (záporné souřadnice)"));
    rbtNegativeCoordKind->setObjectName("rbtNegativeCoordKind");
    f->addRow(DgnRefQ("Kvadrant souřadného systému "), DgnRefRow(crPage3Params, {rbtPositiveCoordKind, rbtNegativeCoordKind}));
    lblRange = new QLabel(crPage3Params);
    lblRange->setObjectName("lblRange");
    f->addRow(DgnRefQ("Meze "), lblRange);
    edtHeightKoefTxt = DgnRefSpin("edtHeightKoefTxt", 1, 10000, 1, "Zmenšení výšky fontu (doporučeno 75%)", crPage3Params);
    edtWidthKoefTxt = DgnRefSpin("edtWidthKoefTxt", 1, 10000, 1, "Zmenšení šířky fontu (doporučeno 50%)", crPage3Params);
    edtMoveYKoefTxt =
        DgnRefSpin("edtMoveYKoefTxt", -10000, 10000, 1, "Posun textu doleva  (doporučeno 10% velikosti fontu)", crPage3Params);
    edtMoveXKoefTxt =
        DgnRefSpin("edtMoveXKoefTxt", -10000, 10000, 1, "Posun textu dolů (doporučeno 10% velikosti fontu)", crPage3Params);
    f->addRow(DgnRefQ("Výškový a šířkový koef. textů"),
              DgnRefRow(crPage3Params, {edtHeightKoefTxt, new QLabel("%"), edtWidthKoefTxt, new QLabel("%")}));
    f->addRow(DgnRefQ("Posun textů"),
              DgnRefRow(crPage3Params, {edtMoveYKoefTxt, new QLabel("%"), edtMoveXKoefTxt, new QLabel("%")}));
    cmbTextEncoding = new QComboBox(crPage3Params);
    cmbTextEncoding->setObjectName("cmbTextEncoding");
    cmbTextEncoding->addItems({DgnRefQ("Windows-1250"), DgnRefQ("Latin 2 (ISO 8859-2)")});
    f->addRow(DgnRefQ("Kódování textů "), cmbTextEncoding);
    chbTestWorkingRect = new QCheckBox(DgnRefQ("Přeskočit"), crPage3Params);
    chbTestWorkingRect->setObjectName("chbTestWorkingRect");
    f->addRow(DgnRefQ("Objekty mimo zpracovávaném území"), chbTestWorkingRect);
    v->addStretch(1);
    for (QDoubleSpinBox* e : {edtZoom, edtMoveY, edtMoveX})
      connect(e, &QDoubleSpinBox::valueChanged, this, [this] { UpdateRange(); });
    for (QRadioButton* r : {rbtPositiveCoordKind, rbtNegativeCoordKind})
      connect(r, &QRadioButton::toggled, this, [this] { UpdateRange(); });
  }

  // The destination page's notes.
  if (auto* d = qobject_cast<QVBoxLayout*>(crPage2->layout())) {
    const int at = d->count() > 0 ? d->count() - 1 : 0;
    d->insertWidget(at, new QLabel(DgnRefQ("Importované objekty budou přidány jako nové"), crPage2));
    d->insertWidget(at + 1, new QLabel(DgnRefQ("Stávající definice budou  přepsány"), crPage2));
  }
}

// ---- the level and kind lists ------------------------------------------------------------------

std::vector<TDgnRefLevelRow> TfrmImportDgnToRef::LevelRows() const {
  std::vector<TDgnRefLevelRow> rows;
  for (int i = 0; i < trvLevelLinks->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* it = trvLevelLinks->topLevelItem(i);
    TDgnRefLevelRow r;
    r.DgnLevel = static_cast<std::uint8_t>(it->data(0, DgnRefLevelRole).toInt());
    r.DgnName = it->data(0, DgnRefNameRole).toString().toStdString();
    r.Count = it->data(0, DgnRefCountRole).toInt();
    r.DestNumber = static_cast<std::uint16_t>(std::clamp(it->text(1).trimmed().toInt(), 0, 65535));
    r.DestName = it->text(2).toStdString();
    r.Checked = it->checkState(0) == Qt::Checked;
    rows.push_back(r);
  }
  return rows;
}

void TfrmImportDgnToRef::FillLevelRows(const std::vector<TDgnRefLevelRow>& Rows) {
  FFilling = true;
  trvLevelLinks->clear();
  for (const TDgnRefLevelRow& r : Rows) {
    auto* it = new QTreeWidgetItem(trvLevelLinks);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    it->setText(0, DgnRefQ(std::to_string(r.DgnLevel) + " " + r.DgnName));
    it->setData(0, DgnRefLevelRole, r.DgnLevel);
    it->setData(0, DgnRefNameRole, DgnRefQ(r.DgnName));
    it->setData(0, DgnRefCountRole, r.Count);
    it->setText(1, QString::number(r.DestNumber));
    it->setText(2, DgnRefQ(r.DestName));
    it->setText(3, DgnRefQ(FormatNumber(r.Count, 0, false)));
    it->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    it->setCheckState(0, r.Checked ? Qt::Checked : Qt::Unchecked);
  }
  FFilling = false;
}

std::vector<TDgnRefLevelRow> TfrmImportDgnToRef::RowsOfController() const {
  std::vector<TDgnRefLevelRow> rows;
  for (const TDgnLevelRec& l : FController->Levels()) {
    TDgnRefLevelRow r;
    r.DgnLevel = l.Number;
    r.DgnName = l.Name;
    r.Count = l.Count;
    r.Checked = FController->SelectedLevels().test(l.Number);
    DgnRefRowDest(r, FController->LevelLinks());
    rows.push_back(r);
  }
  return rows;
}

void TfrmImportDgnToRef::FillKinds() {
  trvElementKinds->clear();
  for (std::size_t k = 0; k < 256; ++k) {
    if (!FController->Kinds().test(k)) continue;
    auto* it = new QTreeWidgetItem(trvElementKinds);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setText(0, DgnRefQ(DgnImportKindName(static_cast<std::uint8_t>(k))));
    it->setData(0, DgnRefKindRole, static_cast<int>(k));
    it->setCheckState(0, FController->SelectedKinds().test(k) ? Qt::Checked : Qt::Unchecked);
  }
}

void TfrmImportDgnToRef::CheckAllLevels(bool Checked) {
  for (int i = 0; i < trvLevelLinks->topLevelItemCount(); ++i)
    trvLevelLinks->topLevelItem(i)->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
}

void TfrmImportDgnToRef::DefaultLevels() {
  std::vector<TDgnRefLevelRow> rows;
  for (int n = 1; n <= 63; ++n) {
    TDgnRefLevelRow r;
    r.DgnLevel = static_cast<std::uint8_t>(n);
    r.Checked = true;
    DgnRefRowDest(r, {});
    rows.push_back(r);
  }
  FillLevelRows(rows);
}

std::string TfrmImportDgnToRef::AskLevelsFile(bool Save) {
  const QString filter = DgnRefQ(DgnRefLevelsFilter);
  const QString f = Save ? QFileDialog::getSaveFileName(this, DgnRefQ("Uložit"), QString(), filter)
                         : QFileDialog::getOpenFileName(this, DgnRefQ("Načíst"), QString(), filter);
  return f.toStdString();
}

void TfrmImportDgnToRef::SaveLevelsToFile() {
  const std::string file = AskLevelsFile(true);
  if (file.empty()) return;
  TImportLevelSettings s;
  for (const TDgnRefLevelRow& r : LevelRows()) {
    s.Levels.push_back({r.DgnLevel, r.DgnName, r.Count});
    s.Links.push_back({r.DgnLevel, r.DestNumber, r.DestName});
    if (r.Checked) s.Selected.set(r.DgnLevel);
  }
  if (!SaveImportLevelSettings(file, SettingsSection(), s))
    MessageError("Nepodařilo se uložit nastavení vrstev do souboru:\r" + file);
}

void TfrmImportDgnToRef::LoadLevelsFromFile() {
  const std::string file = AskLevelsFile(false);
  if (file.empty()) return;
  TImportLevelSettings s;
  switch (LoadImportLevelSettings(file, SettingsSection(), s)) {
    case lsrUnreadable: MessageError("Nepodařilo se načíst nastavení vrstev ze souboru:\r" + file); return;
    case lsrWrongVersion:
      MessageWarning("Soubor (" + file + ") \rneobsahuje vyhovující nastavení vrstev pro tuto operaci!");
      return;
    case lsrOk: break;
  }
  // Only the levels a design file can name are listed; a level without its keys keeps defaults.
  std::vector<TDgnRefLevelRow> rows;
  for (const TDgnLevelRec& l : s.Levels) {
    if (l.Number < 1 || l.Number > 63) continue;
    TDgnRefLevelRow r;
    r.DgnLevel = l.Number;
    r.DgnName = l.Name.empty() ? "???" : l.Name;
    r.Checked = s.Selected.test(l.Number);
    r.DestNumber = l.Number;
    r.DestName = "vrstva" + std::to_string(l.Number);
    for (const TDgnLevelLinkRec& k : s.Links)
      if (k.DGNLevel == l.Number) {
        if (k.GrfLevel != 0) r.DestNumber = k.GrfLevel;
        if (!k.GrfName.empty()) r.DestName = k.GrfName;
      }
    rows.push_back(r);
  }
  FillLevelRows(rows);
}

void TfrmImportDgnToRef::ReloadLevelsFromDgn() {
  std::vector<TDgnRefLevelRow> current = LevelRows();
  if (!FController->Preread()) return;
  TByteSet selected;
  for (const TDgnRefLevelRow& r : current)
    if (r.Checked) selected.set(r.DgnLevel);
  std::vector<TDgnRefLevelRow> rows;
  for (const TDgnLevelRec& l : FController->Levels()) {
    TDgnRefLevelRow r;
    r.DgnLevel = l.Number;
    r.DgnName = l.Name;
    r.Count = l.Count;
    r.Checked = selected.test(l.Number);
    DgnRefRowDest(r, {});
    rows.push_back(r);
  }
  FillLevelRows(rows);
  FillKinds();
}

void TfrmImportDgnToRef::UpdateRange() {
  if (FFilling) return;
  const TMapRectF& r = FController->Rect();
  const double k = edtZoom->value() * (rbtNegativeCoordKind->isChecked() ? -1.0 : 1.0);
  const double my = edtMoveY->value(), mx = edtMoveX->value();
  TMapRectF t;
  // As the import converts: every coordinate times the zoom and the quadrant's sign, then shifted.
  t.P1 = {r.P1.Y * k + my, r.P1.X * k + mx};
  t.P2 = {r.P2.Y * k + my, r.P2.X * k + mx};
  lblRange->setText(DgnRefQ("[" + DgnRefCoordText(t.P1.Y) + ", " + DgnRefCoordText(t.P1.X) + "]\n[" +
                            DgnRefCoordText(t.P2.Y) + ", " + DgnRefCoordText(t.P2.X) + "]"));
  const Ref<IAsc> asc = TablesASC();
  const TMapRectF work = asc ? asc->WorkingRect() : TMapRectF{};
  const bool inside = !MapRectNotNull(work) || RectInRect(MapRectBounds(t), MapRectBounds(work));
  lblRange->setStyleSheet(inside ? "color: black" : "color: red");
}

// ---- pages -------------------------------------------------------------------------------------

std::string TfrmImportDgnToRef::AskSourceFileName(const std::string& Typed) {
  const std::string chosen =
      QFileDialog::getOpenFileName(this, DgnRefQ("Zdrojový soubor"), DgnRefQ(Typed),
                                   DgnRefQ("Microstation CAD drawing file (*.dgn *.DGN);;All files (*)"))
          .toStdString();
  if (!chosen.empty()) {
    // The destination is proposed after the source, with no password.
    FController->SetDestTableName(std::filesystem::path(chosen).stem().string());
    FController->SetDestPassword("");
  }
  return chosen;
}

bool TfrmImportDgnToRef::LoadOptions(int PageIndex, bool& SkipPage) {
  TImportDgnToRefController& c = *FController;
  QWidget* page = Page(PageIndex);
  if (page == crPage2Params) {
    FillLevelRows(RowsOfController());
    FillKinds();
    chbImportPalette->setChecked(c.ImportPalette());
    chbImportExternalDb->setChecked(c.ImportExternalDb());
    chbImportDefs->setText(DgnRefQ("Importovat definice bodových objektů (" + std::to_string(c.DefCount()) + ")"));
    chbImportDefs->setChecked(c.ImportDefs());
    return true;
  }
  if (page == crPage3Params) {
    FFilling = true;
    edtZoom->setValue(c.Zoom());
    edtMoveY->setValue(c.Move().Y);
    edtMoveX->setValue(c.Move().X);
    (c.CoordKind() == ckNegative ? rbtNegativeCoordKind : rbtPositiveCoordKind)->setChecked(true);
    edtHeightKoefTxt->setValue(c.HeightKoefTxt() * 100);
    edtWidthKoefTxt->setValue(c.WidthKoefTxt() * 100);
    edtMoveYKoefTxt->setValue(c.MoveYKoefTxt() * 100);
    edtMoveXKoefTxt->setValue(c.MoveXKoefTxt() * 100);
    cmbTextEncoding->setCurrentIndex(c.TextEncoding() == 4 ? 1 : 0);
    chbTestWorkingRect->setChecked(c.TestWorkingRect());
    FFilling = false;
    UpdateRange();
    return true;
  }
  return TfrmImport::LoadOptions(PageIndex, SkipPage);
}

bool TfrmImportDgnToRef::SaveOptions(int PageIndex, bool GoForward) {
  TImportDgnToRefController& c = *FController;
  QWidget* page = Page(PageIndex);
  if (page == crPage1) {
    if (!TfrmImport::SaveOptions(PageIndex, GoForward)) return false;
    if (!GoForward) return true;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(c.SourceFileName(), ec)) {
      MessageWarning("Zadejte prosím umístění a název zdrojového souboru.");
      return false;
    }
    return c.Preread();
  }
  if (page == crPage2Params) {
    c.SetImportPalette(chbImportPalette->isChecked());
    c.SetImportExternalDb(chbImportExternalDb->isChecked());
    c.SetImportDefs(chbImportDefs->isChecked());
    const std::vector<TDgnRefLevelRow> rows = LevelRows();
    TDgnLevelLinks links;
    TByteSet selected;
    for (const TDgnRefLevelRow& r : rows) {
      links.push_back({r.DgnLevel, r.DestNumber, r.DestName});
      if (r.Checked) selected.set(r.DgnLevel);
    }
    c.SetLevelLinks(links);
    c.SetSelectedLevels(selected);
    tSetOfDgnKind kinds;
    for (int i = 0; i < trvElementKinds->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* k = trvElementKinds->topLevelItem(i);
      if (k->checkState(0) == Qt::Checked) kinds.set(static_cast<std::size_t>(k->data(0, DgnRefKindRole).toInt()));
    }
    c.SetSelectedKinds(kinds);
    if (!GoForward) return true;
    if (const std::string w = DgnRefCheckLevelRows(rows); !w.empty()) {
      MessageWarning(w);
      return false;
    }
    if (kinds.none()) {
      MessageWarning(DgnImportNoKindText);
      return false;
    }
    return true;
  }
  if (page == crPage3Params) {
    c.SetZoom(edtZoom->value());
    c.SetMove({edtMoveY->value(), edtMoveX->value()});
    c.SetCoordKind(rbtNegativeCoordKind->isChecked() ? ckNegative : ckPositive);
    c.SetHeightKoefTxt(edtHeightKoefTxt->value() / 100);
    c.SetWidthKoefTxt(edtWidthKoefTxt->value() / 100);
    c.SetMoveYKoefTxt(edtMoveYKoefTxt->value() / 100);
    c.SetMoveXKoefTxt(edtMoveXKoefTxt->value() / 100);
    c.SetTextEncoding(cmbTextEncoding->currentIndex() == 1 ? 4 : 2);
    c.SetTestWorkingRect(chbTestWorkingRect->isChecked());
    return true;
  }
  return TfrmImport::SaveOptions(PageIndex, GoForward);
}

}  // namespace korvi
