#include "layers/external/zudu/Ed_ImportZudu.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "layers/external/zudu/S_LayerDsp.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

QString ZQ(const char* Text) { return QString::fromUtf8(Text); }
QString ZQ(const std::string& Text) { return QString::fromStdString(Text); }

const char* const ZuduEcLabel = "Evidenční číslo akce :";

}  // namespace

TfrmImportZUDU::TfrmImportZUDU(QWidget* Owner, TLayerDsp* Layer)
    : TfrmImportZUDU(Owner, Layer, MakeRef<TImportZUDUController>(Layer)) {}

TfrmImportZUDU::TfrmImportZUDU(QWidget* Owner, TLayerDsp* Layer, Ref<TImportZUDUController> Controller)
    : TfrmImportFromDGN(Owner, Controller, VectorLayerExchange()), FLayer(Layer), FZuduController(std::move(Controller)) {
  setObjectName("frmImportZUDU");
  setWindowTitle(ZQ("Nová akce ZUDU"));
  // The settings of this wizard lie apart from those of the other DGN imports.
  FormStorage().SetSection("Forms\\TfrmImportZUDU");
  Build();
}

TfrmImportZUDU::~TfrmImportZUDU() = default;

bool TfrmImportZUDU::Execute(TLayerDsp* Layer, std::int32_t& ActionId) {
  ActionId = 0;
  if (!Layer) return false;
  Ref<TImportZUDUController> controller = MakeRef<TImportZUDUController>(Layer);
  TfrmProcessing::ExecuteWizard([&]() -> TfrmProcessing* { return new TfrmImportZUDU(MainForm(), Layer, controller); },
                                "TfrmImportZUDU");
  ActionId = controller->ActionId();
  // A run that was rolled back took a number but left no action behind.
  return ActionId != 0 && Layer->ActionExists(ActionId);
}

int TfrmImportZUDU::LastPageIndex() {
  // The destination is the layer's own table: its page is never part of the run.
  return PageCount() - 2;
}

void TfrmImportZUDU::Build() {
  // Page 1 chooses a folder and files in it instead of one source file.
  for (QWidget* w : {static_cast<QWidget*>(sttSourceFile), static_cast<QWidget*>(cbeSourceFileName),
                     static_cast<QWidget*>(cbeSourceFileNameButton)})
    w->hide();
  auto* box = new QWidget(crPage1);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  auto* f = new QFormLayout;
  lblAkce = new QLabel(ZQ(ZuduEcLabel), box);
  edtAkce = new QLineEdit(box);
  edtAkce->setObjectName("edtAkce");
  f->addRow(lblAkce, edtAkce);
  edtNazev = new QLineEdit(box);
  edtNazev->setObjectName("edtNazev");
  f->addRow(ZQ("Název akce :"), edtNazev);
  edtRok = new QSpinBox(box);
  edtRok->setObjectName("edtRok");
  edtRok->setRange(0, 9999);
  edtRok->setMaximumWidth(90);
  f->addRow(ZQ("Rok :"), edtRok);
  v->addLayout(f);
  v->addWidget(ProcessingPageHeading("Cesta zdrojových souborů", box));
  auto* row = new QHBoxLayout;
  edSource = new QLineEdit(box);
  edSource->setObjectName("edSource");
  edSourceButton = new QToolButton(box);
  edSourceButton->setObjectName("edSourceButton");
  edSourceButton->setText("...");
  row->addWidget(edSource, 1);
  row->addWidget(edSourceButton);
  v->addLayout(row);
  trvFiles = new QTreeWidget(box);
  trvFiles->setObjectName("trvFiles");
  trvFiles->setHeaderHidden(true);
  trvFiles->setRootIsDecorated(false);
  trvFiles->setContextMenuPolicy(Qt::CustomContextMenu);
  v->addWidget(trvFiles, 1);
  if (auto* page = qobject_cast<QVBoxLayout*>(crPage1->layout())) {
    page->insertWidget(0, box, 1);
  }
  pmnFiles = new QMenu(this);
  pmnFiles->setObjectName("pmnFiles");
  QAction* all = pmnFiles->addAction(ZQ("Vybrat vše"));
  all->setObjectName("mniSelectAllFiles");
  connect(all, &QAction::triggered, this, [this] { CheckAllFiles(true); });
  QAction* none = pmnFiles->addAction(ZQ("Vyprázdnit výběr"));
  none->setObjectName("mniDeselectAllFiles");
  connect(none, &QAction::triggered, this, [this] { CheckAllFiles(false); });
  connect(trvFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    UpdateFileMenu();
    pmnFiles->popup(trvFiles->viewport()->mapToGlobal(P));
  });
  connect(edSource, &QLineEdit::textChanged, this, [this] { ListFiles(); });
  connect(edSourceButton, &QToolButton::clicked, this, [this] {
    const std::string chosen = AskFolder(edSource->text().toStdString());
    if (!chosen.empty()) edSource->setText(ZQ(chosen));
  });
  connect(trvFiles, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* I, int) {
    if (FListing || I->checkState(0) != Qt::Checked) return;
    if (edtNazev->text().isEmpty()) edtNazev->setText(I->text(0));
  });

  auto* shift = new QFormLayout;
  edtShiftLev = new QSpinBox(crPage3);
  edtShiftLev->setObjectName("edtShiftLev");
  edtShiftLev->setRange(0, 192);
  edtShiftLev->setMaximumWidth(90);
  shift->addRow(ZQ("Posunutí čísla cílové vrstvy o :"), edtShiftLev);
  if (auto* page = qobject_cast<QVBoxLayout*>(crPage3->layout())) page->addLayout(shift);
}

void TfrmImportZUDU::InitControls() {
  TfrmImportFromDGN::InitControls();
  TImportZUDUController& c = *FZuduController;
  const bool autoEc = FLayer && FLayer->Cfg() && FLayer->Cfg()->AutoEC();
  edtAkce->setEnabled(!autoEc);
  lblAkce->setText(ZQ(std::string(ZuduEcLabel) + (autoEc ? ZuduAutoEcSuffix : "")));
  edtAkce->setText(ZQ(c.Ec()));
  edtNazev->setText(ZQ(c.Nazev()));
  edtRok->setValue(c.Rok());
  edtShiftLev->setValue(c.ShiftLev());
  if (edSource->text().toStdString() != c.SourceFolder())
    edSource->setText(ZQ(c.SourceFolder()));
  else
    ListFiles();
  ShowZuduLevelNames();
}

void TfrmImportZUDU::ListFiles() {
  const TCursor was = ScreenCursor();
  SetScreenCursor(crHourGlass);
  FListing = true;
  trvFiles->clear();
  const QString folder = edSource->text();
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
    // Hidden and system files too: read-only and archived drawings are drawings all the same.
    const QStringList names =
        QDir(folder).entryList({"*.dgn"}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QString& n : names) {
      auto* i = new QTreeWidgetItem(trvFiles);
      i->setText(0, n);
      i->setFlags(i->flags() | Qt::ItemIsUserCheckable);
      i->setCheckState(0, Qt::Unchecked);
    }
  }
  FListing = false;
  SetScreenCursor(was);
}

void TfrmImportZUDU::CheckAllFiles(bool Checked) {
  for (int i = 0; i < trvFiles->topLevelItemCount(); ++i)
    trvFiles->topLevelItem(i)->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
}

std::vector<std::string> TfrmImportZUDU::CheckedFiles() const {
  std::vector<std::string> r;
  for (int i = 0; i < trvFiles->topLevelItemCount(); ++i)
    if (trvFiles->topLevelItem(i)->checkState(0) == Qt::Checked) r.push_back(trvFiles->topLevelItem(i)->text(0).toStdString());
  return r;
}

void TfrmImportZUDU::UpdateFileMenu() {
  bool checked = false, unchecked = false;
  for (int i = 0; i < trvFiles->topLevelItemCount(); ++i)
    (trvFiles->topLevelItem(i)->checkState(0) == Qt::Checked ? checked : unchecked) = true;
  for (QAction* a : pmnFiles->actions()) {
    if (a->objectName() == "mniSelectAllFiles") a->setEnabled(unchecked);
    if (a->objectName() == "mniDeselectAllFiles") a->setEnabled(checked);
  }
}

std::string TfrmImportZUDU::DefaultLevelName(std::uint16_t Number) {
  const std::string name = FLayer && FLayer->Cfg() ? FLayer->Cfg()->LevelName(Number, "", false, true, "\\") : "";
  return name.empty() ? "Vrstva" + std::to_string(Number) : name;
}

void TfrmImportZUDU::ShowZuduLevelNames() {
  for (TLevelLinkRec& l : FZuduController->LevelLinks()) l.GrfLevel.Name = DefaultLevelName(l.GrfLevel.Number);
  FillLevelLinks();
}

bool TfrmImportZUDU::SaveOptions(int PageIndex, bool GoForward) {
  QWidget* page = Page(PageIndex);
  TImportZUDUController& c = *FZuduController;
  if (page == crPage1) {
    const std::string folder = edSource->text().toStdString();
    if (folder.empty() || !QFileInfo(ZQ(folder)).isDir()) {
      ShowWarning("Neplatná cesta zdrojových souborů !");
      return false;
    }
    c.SetSourceFolder(folder);
    const std::vector<std::string> files = CheckedFiles();
    if (files.empty()) {
      ShowWarning("Nebyl vybrán soubor !");
      return false;
    }
    const bool autoEc = FLayer && FLayer->Cfg() && FLayer->Cfg()->AutoEC();
    const std::string ec = edtAkce->text().trimmed().toStdString();
    if (!autoEc) {
      if (ec.empty()) {
        ShowWarning("Neplatné evidenční číslo akce !");
        return false;
      }
      if (FLayer && FLayer->EcExists(ec)) {
        ShowWarning("Zadané evidenční číslo akce již existuje !");
        return false;
      }
    }
    c.SetEc(ec);
    c.SetNazev(edtNazev->text().toStdString());
    c.SetRok(static_cast<std::uint16_t>(edtRok->value()));
    c.SetImportFiles(files);
    if (GoForward) {
      if (c.ReadLevels()) ShowZuduLevelNames();
    }
    return true;
  }
  if (page == crPage3) {
    if (!TfrmImportFromDGN::SaveOptions(PageIndex, GoForward)) return false;
    c.SetShiftLev(static_cast<std::uint16_t>(edtShiftLev->value()));
    return true;
  }
  return TfrmImportFromDGN::SaveOptions(PageIndex, GoForward);
}

bool TfrmImportZUDU::RepeatProcessing() {
  if (!AskNextAction()) return false;
  FZuduController->SetNazev("");
  edtNazev->clear();
  return true;
}

bool TfrmImportZUDU::AskNextAction() { return MessageQuestion("Import další akce ?"); }

std::string TfrmImportZUDU::AskFolder(const std::string& Typed) {
  return QFileDialog::getExistingDirectory(this, ZQ("Cesta zdrojových souborů DGN"), ZQ(Typed)).toStdString();
}

}  // namespace korvi
