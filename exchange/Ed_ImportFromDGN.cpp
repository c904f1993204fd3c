#include "exchange/Ed_ImportFromDGN.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>

#include "exchange/Ed_ImportDgnToGrf.h"
#include "exchange/ExportController.h"
#include "exchange/LevelSettings.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr int DgnLinkRole = Qt::UserRole;       // DGN level number
constexpr int DgnSrcNameRole = Qt::UserRole + 1;
constexpr int DgnGrfNumberRole = Qt::UserRole + 2;
constexpr int DgnGrfNameRole = Qt::UserRole + 3;
constexpr int DgnKindRole = Qt::UserRole;

QString LayQ(const char* Text) { return QString::fromUtf8(Text); }
QString LayQ(const std::string& Text) { return QString::fromStdString(Text); }

QCheckBox* LayCheck(const char* Name, const char* Text, QWidget* Parent) {
  auto* c = new QCheckBox(LayQ(Text), Parent);
  c->setObjectName(Name);
  return c;
}

// "Číslo vrstvy" is chosen among the permitted levels of a fixed destination, else typed as a
// number 1..65535; "Název vrstvy" is typed only without a fixed destination.
class TLevelLinkDelegate : public QStyledItemDelegate {
public:
  explicit TLevelLinkDelegate(TfrmImportFromDGN* Form) : QStyledItemDelegate(Form), FForm(Form) {}
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    const bool known = FForm->Pages().KnownDestFileName();
    if (Index.column() == 2) {
      if (known) {
        auto* c = new QComboBox(Parent);
        for (const tGrfLevelRec& l : FForm->Pages().PermitLevels()) c->addItem(QString::number(l.Number));
        return c;
      }
      auto* s = new QSpinBox(Parent);
      s->setRange(1, 65535);
      return s;
    }
    if (Index.column() == 3 && !known) return QStyledItemDelegate::createEditor(Parent, Option, Index);
    return nullptr;
  }
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
    if (auto* c = qobject_cast<QComboBox*>(Editor)) {
      c->setCurrentText(Index.data().toString());
    } else if (auto* s = qobject_cast<QSpinBox*>(Editor)) {
      s->setValue(Index.data().toString().toInt());
    } else {
      QStyledItemDelegate::setEditorData(Editor, Index);
    }
  }
  void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override {
    if (auto* c = qobject_cast<QComboBox*>(Editor)) {
      Model->setData(Index, c->currentText());
    } else if (auto* s = qobject_cast<QSpinBox*>(Editor)) {
      Model->setData(Index, QString::number(s->value()));
    } else {
      QStyledItemDelegate::setModelData(Editor, Model, Index);
    }
  }

private:
  TfrmImportFromDGN* FForm;
};

}  // namespace

TfrmImportFromDGN::TfrmImportFromDGN(QWidget* Owner, TLayerType LayerType)
    : TfrmImportFromDGN(Owner, MakeRef<TImportDGNController>(LayerType), VectorLayerExchange()) {}

TfrmImportFromDGN::TfrmImportFromDGN(QWidget* Owner, Ref<TImportDGNController> Controller, TExchangeLayer Layer)
    : TfrmImport(Owner, Controller, std::move(Layer)), FController(std::move(Controller)) {
  setObjectName("frmImportFromDGN");
  setWindowTitle(LayQ("Import ze souboru formátu DGN"));
  Build();
  resize(640, 480);
}

TfrmImportFromDGN::~TfrmImportFromDGN() = default;

void TfrmImportFromDGN::Build() {
  // The parameters go between the source page and the destination page.
  crPage3 = InsertPage(1);
  crPage3->setObjectName("crPage3");
  auto* v = new QVBoxLayout(crPage3);
  v->addWidget(ProcessingPageHeading("Parametry importu", crPage3));
  auto* h = new QHBoxLayout;
  trvLevelLinks = new QTreeWidget(crPage3);
  trvLevelLinks->setObjectName("trvLevelLinks");
  trvLevelLinks->setColumnCount(4);
  trvLevelLinks->setHeaderLabels({LayQ("Číslo vrstvy DGN"), LayQ("Název vrstvy DGN"), LayQ("Číslo vrstvy"), LayQ("Název vrstvy")});
  trvLevelLinks->setRootIsDecorated(false);
  trvLevelLinks->setSelectionMode(QAbstractItemView::ExtendedSelection);
  trvLevelLinks->setSelectionBehavior(QAbstractItemView::SelectRows);
  trvLevelLinks->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  trvLevelLinks->setToolTip(LayQ("Změna názvu nebo čísla cílové vrstvy\nje možno klávesou F2"));
  trvLevelLinks->setItemDelegate(new TLevelLinkDelegate(this));
  trvLevelLinks->setContextMenuPolicy(Qt::CustomContextMenu);
  // F2 edits the focused row's level number, whichever column the focus stands in.
  auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), trvLevelLinks);
  f2->setContext(Qt::WidgetShortcut);
  connect(f2, &QShortcut::activated, this, [this] {
    if (QTreeWidgetItem* i = trvLevelLinks->currentItem()) trvLevelLinks->editItem(i, 2);
  });
  connect(trvLevelLinks, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* I, int Column) {
    if (!FFilling && (Column == 2 || Column == 3)) SetRowText(I, Column, I->text(Column).toStdString());
  });
  h->addWidget(trvLevelLinks, 3);
  trvElementKinds = new QTreeWidget(crPage3);
  trvElementKinds->setObjectName("trvElementKinds");
  trvElementKinds->setHeaderLabels({LayQ("Druh elementu")});
  trvElementKinds->setRootIsDecorated(false);
  trvElementKinds->setContextMenuPolicy(Qt::CustomContextMenu);
  h->addWidget(trvElementKinds, 1);
  v->addLayout(h, 1);
  auto* f = new QFormLayout;
  cmbTextEncoding = new QComboBox(crPage3);
  cmbTextEncoding->setObjectName("cmbTextEncoding");
  cmbTextEncoding->addItems({LayQ("Windows-1250"), LayQ("Latin 2 (ISO 8859-2)")});
  f->addRow(LayQ("Kódování textů "), cmbTextEncoding);
  v->addLayout(f);
  chbImportExternalDb = LayCheck("chbImportExternalDb", "Importovat externí databáze", crPage3);
  chbMimoUzemi = LayCheck("chbMimoUzemi", "Neimportovat objekty mimo zpracovávané území", crPage3);
  chbExternalDefFile =
      LayCheck("chbExternalDefFile", "Definice bodových objektů importovat do externího definičního souboru", crPage3);
  chbStdPalette = LayCheck("chbStdPalette", "Použít standardní paletu", crPage3);
  for (QCheckBox* c : {chbImportExternalDb, chbMimoUzemi, chbExternalDefFile, chbStdPalette}) v->addWidget(c);

  pmnLevelLinks = new QMenu(this);
  pmnLevelLinks->setObjectName("pmnLevelLinks");
  auto add = [this](QMenu* M, const char* Name, const char* Text, auto Slot) {
    QAction* a = M->addAction(LayQ(Text));
    a->setObjectName(Name);
    connect(a, &QAction::triggered, this, Slot);
    return a;
  };
  add(pmnLevelLinks, "mniSelectAllLevelLinks", "Vybrat vše", [this] { CheckAllLevels(true); });
  add(pmnLevelLinks, "mniDeselectAllLevelLinks", "Vyprázdnit výběr", [this] { CheckAllLevels(false); });
  add(pmnLevelLinks, "mniStandardLevels", "Výchozí nastavení vrstev", [this] { StandardLevels(); });
  pmnLevelLinks->addSeparator();
  add(pmnLevelLinks, "mniSaveToFile", "Uložit nastavení vrstev do souboru", [this] { SaveLevelsToFile(); });
  add(pmnLevelLinks, "mniLoadFromFile", "Načíst nastavení vrstev ze souboru", [this] { LoadLevelsFromFile(); });
  pmnLevelLinks->addSeparator();
  add(pmnLevelLinks, "mniReadLevelsFromDGN", "Načíst vrstvy z DGN souboru", [this] { ReadLevelsFromDGN(); })
      ->setToolTip(LayQ("Načíst použité vrstvy z DGN souboru"));
  pmnElementKinds = new QMenu(this);
  pmnElementKinds->setObjectName("pmnElementKinds");
  add(pmnElementKinds, "mniSelectAllElementKinds", "Vybrat vše", [this] { CheckAllKinds(true); });
  add(pmnElementKinds, "mniDeselectAllElementKinds", "Vyprázdnit výběr", [this] { CheckAllKinds(false); });
  connect(trvLevelLinks, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    UpdateMenus();
    pmnLevelLinks->popup(trvLevelLinks->viewport()->mapToGlobal(P));
  });
  connect(trvElementKinds, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    UpdateMenus();
    pmnElementKinds->popup(trvElementKinds->viewport()->mapToGlobal(P));
  });
}

// ---- the pages ----------------------------------------------------------------------------------

void TfrmImportFromDGN::InitControls() {
  TfrmImport::InitControls();
  TImportDGNController& c = *FController;
  chbImportExternalDb->setChecked(c.ImportExternalDb());
  chbMimoUzemi->setChecked(c.MimoUzemi());
  cmbTextEncoding->setCurrentIndex(c.TextEncoding() == 4 ? 1 : 0);
  const bool known = Pages().KnownDestFileName();
  chbExternalDefFile->setEnabled(known);
  if (known) {
    chbExternalDefFile->setChecked(c.ExternalDefFile());
  } else {
    chbExternalDefFile->setChecked(false);
    c.SetExternalDefFile(false);
  }
  chbStdPalette->setChecked(c.StandardPalette());
  if (known) FixLinksToPermittedLevels(c.LevelLinks());
  FillLevelLinks();
  FillElementKinds();
}

void TfrmImportFromDGN::FixLinksToPermittedLevels(TLevelLinks& Links) {
  const tGrfLevelRecs& permitted = Pages().PermitLevels();
  for (TLevelLinkRec& l : Links) {
    const bool ok = std::any_of(permitted.begin(), permitted.end(),
                                [&](const tGrfLevelRec& p) { return p.Number == l.GrfLevel.Number; });
    if (!ok) l.GrfLevel = permitted.empty() ? tGrfLevelRec{0, "???"} : permitted.front();
  }
}

std::string TfrmImportFromDGN::PermittedLevelName(std::uint16_t Number) {
  for (const tGrfLevelRec& l : Pages().PermitLevels())
    if (l.Number == Number) return l.Name;
  return "???";
}

std::string TfrmImportFromDGN::DefaultLevelName(std::uint16_t Number) { return DgnDefaultLevelName(Number); }

void TfrmImportFromDGN::AddLevelLinkNode(const TLevelLinkRec& Link, bool Checked) {
  auto* row = new QTreeWidgetItem(trvLevelLinks);
  row->setFlags(row->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
  row->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
  row->setData(0, DgnLinkRole, Link.DGNLevelNumber);
  row->setData(0, DgnSrcNameRole, LayQ(Link.DGNSrcLevelName));
  row->setData(0, DgnGrfNumberRole, Link.GrfLevel.Number);
  row->setData(0, DgnGrfNameRole, LayQ(Link.GrfLevel.Name));
  ShowRow(row);
}

void TfrmImportFromDGN::ShowRow(QTreeWidgetItem* Row) {
  const bool filling = FFilling;
  FFilling = true;
  Row->setText(0, QString::number(Row->data(0, DgnLinkRole).toInt()));
  Row->setText(1, Row->data(0, DgnSrcNameRole).toString());
  Row->setText(2, QString::number(Row->data(0, DgnGrfNumberRole).toInt()));
  Row->setText(3, Row->data(0, DgnGrfNameRole).toString());
  FFilling = filling;
}

void TfrmImportFromDGN::FillLevelLinks() {
  FFilling = true;
  trvLevelLinks->clear();
  const TByteSet selected = FController->SelectedLevels();
  for (const TLevelLinkRec& l : FController->LevelLinks())
    AddLevelLinkNode(l, l.DGNLevelNumber <= 255 && selected.test(l.DGNLevelNumber));
  FFilling = false;
}

void TfrmImportFromDGN::FillElementKinds() {
  trvElementKinds->clear();
  const tSetOfDgnKind kinds = FController->ElementKinds();
  const tSetOfDgnKind offered = DgnImportableKinds();
  for (int k = 0; k < 256; ++k) {
    if (!offered.test(static_cast<std::size_t>(k))) continue;
    auto* i = new QTreeWidgetItem(trvElementKinds);
    i->setText(0, LayQ(DgnImportKindName(static_cast<std::uint8_t>(k))));
    i->setData(0, DgnKindRole, k);
    i->setFlags(i->flags() | Qt::ItemIsUserCheckable);
    i->setCheckState(0, kinds.test(static_cast<std::size_t>(k)) ? Qt::Checked : Qt::Unchecked);
  }
}

void TfrmImportFromDGN::SetRowText(QTreeWidgetItem* Row, int Column, const std::string& Text) {
  if (Column == 2) {
    const std::string t = Text.substr(0, Text.find(' '));
    unsigned n = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
    if (r.ec == std::errc() && r.ptr == t.data() + t.size() && n <= 0xFFFF) {
      Row->setData(0, DgnGrfNumberRole, n);
      if (Pages().KnownDestFileName())
        Row->setData(0, DgnGrfNameRole, LayQ(PermittedLevelName(static_cast<std::uint16_t>(n))));
    }
  } else if (Column == 3) {
    Row->setData(0, DgnGrfNameRole, LayQ(Text));
  }
  ShowRow(Row);
}

TLevelLinks TfrmImportFromDGN::RowLinks() const {
  TLevelLinks r;
  for (int i = 0; i < trvLevelLinks->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = trvLevelLinks->topLevelItem(i);
    TLevelLinkRec l;
    l.DGNLevelNumber = static_cast<std::uint16_t>(row->data(0, DgnLinkRole).toInt());
    l.DGNSrcLevelName = row->data(0, DgnSrcNameRole).toString().toStdString();
    l.GrfLevel = {static_cast<std::uint16_t>(row->data(0, DgnGrfNumberRole).toInt()),
                  row->data(0, DgnGrfNameRole).toString().toStdString()};
    r.push_back(l);
  }
  return r;
}

std::vector<bool> TfrmImportFromDGN::RowChecks() const {
  std::vector<bool> r;
  for (int i = 0; i < trvLevelLinks->topLevelItemCount(); ++i)
    r.push_back(trvLevelLinks->topLevelItem(i)->checkState(0) == Qt::Checked);
  return r;
}

bool TfrmImportFromDGN::SaveOptions(int PageIndex, bool GoForward) {
  QWidget* page = Page(PageIndex);
  TImportDGNController& c = *FController;
  if (page == crPage1) {
    if (!TfrmImport::SaveOptions(PageIndex, GoForward)) return false;
    if (!GoForward) return true;
    if (!c.ReadLevels()) return false;
    if (Pages().KnownDestFileName()) FixLinksToPermittedLevels(c.LevelLinks());
    FillLevelLinks();
    return true;
  }
  if (page == crPage3) {
    c.SetImportExternalDb(chbImportExternalDb->isChecked());
    c.SetMimoUzemi(chbMimoUzemi->isChecked());
    c.SetTextEncoding(cmbTextEncoding->currentIndex() == 1 ? 4 : 2);
    c.SetExternalDefFile(chbExternalDefFile->isChecked());
    c.SetStandardPalette(chbStdPalette->isChecked());
    if (!GoForward) return true;
    if (Pages().KnownDestFileName() && Pages().PermitLevels().empty()) {
      ShowWarning(DgnLayerNoPermittedText);
      return false;
    }
    const TLevelLinks links = RowLinks();
    const std::vector<bool> checks = RowChecks();
    TByteSet selected;
    for (std::size_t i = 0; i < links.size(); ++i)
      if (checks[i] && links[i].DGNLevelNumber <= 255) selected.set(links[i].DGNLevelNumber);
    if (selected.none()) {
      ShowWarning(DgnImportNoLevelText);
      return false;
    }
    c.SetLevelLinks(links);
    c.SetSelectedLevels(selected);
    tSetOfDgnKind kinds;
    for (int i = 0; i < trvElementKinds->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* k = trvElementKinds->topLevelItem(i);
      if (k->checkState(0) == Qt::Checked) kinds.set(static_cast<std::size_t>(k->data(0, DgnKindRole).toInt()));
    }
    if (kinds.none()) {
      ShowWarning(DgnImportNoKindText);
      return false;
    }
    c.SetElementKinds(kinds);
    return true;
  }
  return TfrmImport::SaveOptions(PageIndex, GoForward);
}

// ---- the menus ----------------------------------------------------------------------------------

void TfrmImportFromDGN::UpdateMenus() {
  bool checked = false, unchecked = false;
  for (bool b : RowChecks()) (b ? checked : unchecked) = true;
  bool kindChecked = false, kindUnchecked = false;
  for (int i = 0; i < trvElementKinds->topLevelItemCount(); ++i)
    (trvElementKinds->topLevelItem(i)->checkState(0) == Qt::Checked ? kindChecked : kindUnchecked) = true;
  for (QAction* a : pmnLevelLinks->actions()) {
    if (a->objectName() == "mniSelectAllLevelLinks") a->setEnabled(unchecked);
    if (a->objectName() == "mniDeselectAllLevelLinks") a->setEnabled(checked);
  }
  for (QAction* a : pmnElementKinds->actions()) {
    if (a->objectName() == "mniSelectAllElementKinds") a->setEnabled(kindUnchecked);
    if (a->objectName() == "mniDeselectAllElementKinds") a->setEnabled(kindChecked);
  }
}

void TfrmImportFromDGN::CheckAllLevels(bool Checked) {
  for (int i = 0; i < trvLevelLinks->topLevelItemCount(); ++i)
    trvLevelLinks->topLevelItem(i)->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
}

void TfrmImportFromDGN::CheckAllKinds(bool Checked) {
  for (int i = 0; i < trvElementKinds->topLevelItemCount(); ++i)
    trvElementKinds->topLevelItem(i)->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
}

void TfrmImportFromDGN::StandardLevels() {
  TLevelLinks links;
  for (std::uint16_t i = 1; i <= 63; ++i) {
    TLevelLinkRec l;
    l.GrfLevel = {i, DefaultLevelName(i)};
    l.DGNLevelNumber = i;
    links.push_back(l);
  }
  if (Pages().KnownDestFileName()) FixLinksToPermittedLevels(links);
  FController->SetLevelLinks(links);
  FController->SetSelectedLevels(DgnDefaultSelectedLevels());
  FillLevelLinks();
}

void TfrmImportFromDGN::ReadLevelsFromDGN() {
  if (!FController->ReadLevels()) return;
  if (Pages().KnownDestFileName()) FixLinksToPermittedLevels(FController->LevelLinks());
  FillLevelLinks();
}

void TfrmImportFromDGN::SaveLevelsToFile() {
  if (trvLevelLinks->topLevelItemCount() == 0) return;
  const std::string file = AskLevelsFile(true);
  if (file.empty()) return;
  std::vector<TLayerLevelSetting> links;
  TByteSet selected;
  const TLevelLinks rows = RowLinks();
  const std::vector<bool> checks = RowChecks();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    links.push_back({rows[i].DGNLevelNumber, rows[i].GrfLevel.Number, rows[i].GrfLevel.Name});
    if (checks[i] && rows[i].DGNLevelNumber <= 255) selected.set(rows[i].DGNLevelNumber);
  }
  if (!SaveLayerLevelSettings(file, ControllerSection(SettingsSection()), links, selected))
    ShowError(LevelSettingsSaveError(file));
}

void TfrmImportFromDGN::LoadLevelsFromFile() {
  const std::string file = AskLevelsFile(false);
  if (file.empty()) return;
  TLevelLinks links = DgnDefaultLevelLinks();
  if (Pages().KnownDestFileName()) FixLinksToPermittedLevels(links);
  std::vector<TLayerLevelSetting> settings;
  for (const TLevelLinkRec& l : links) settings.push_back({l.DGNLevelNumber, l.GrfLevel.Number, l.GrfLevel.Name});
  TByteSet selected = DgnDefaultSelectedLevels();
  switch (LoadLayerLevelSettings(file, ControllerSection(SettingsSection()), settings, selected)) {
    case lsrUnreadable: ShowError(LevelSettingsLoadError(file)); return;
    case lsrWrongVersion: ShowWarning(LevelSettingsVersionWarning(file)); return;
    case lsrOk: break;
  }
  for (std::size_t i = 0; i < links.size(); ++i) links[i].GrfLevel = {settings[i].Number, settings[i].Name};
  FController->SetLevelLinks(links);
  FController->SetSelectedLevels(selected);
  FillLevelLinks();
}

// ---- what the wizard asks -----------------------------------------------------------------------

void TfrmImportFromDGN::ShowWarning(const std::string& Text) { MessageWarning(Text); }

void TfrmImportFromDGN::ShowError(const std::string& Text) { MessageError(Text); }

std::string TfrmImportFromDGN::AskSourceFileName(const std::string& Typed) {
  return QFileDialog::getOpenFileName(this, LayQ("Zdrojový soubor"), LayQ(Typed),
                                      LayQ("Soubory DGN (*.dgn);;Všechny soubory (*)"))
      .toStdString();
}

std::string TfrmImportFromDGN::AskLevelsFile(bool Save) {
  const QString filter = LayQ("Soubor nastaveni vrstev (*.ini)");
  QFileDialog d(this, LayQ(Save ? "Uložit" : "Načíst"), QString(), filter);
  d.setDefaultSuffix("ini");
  d.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (!Save) d.setFileMode(QFileDialog::ExistingFile);
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
  return d.selectedFiles().front().toStdString();
}

}  // namespace korvi
