#include "exchange/Ed_Export.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

}  // namespace

TfrmExport::TfrmExport(QWidget* Owner, Ref<IExportController> Controller, TExchangeLayer Layer)
    : TfrmProcessing(Owner), FController(std::move(Controller)), FPages(FController, std::move(Layer)) {
  setObjectName("frmExport");
  setWindowTitle(QString::fromUtf8("Export"));
  {
    auto* v = new QVBoxLayout(crPage1);
    sttSourceTable = ProcessingPageHeading("Volba zdrojových dat", crPage1);
    sttSourceTable->setObjectName("sttSourceTable");
    v->addWidget(sttSourceTable);
    rbtSelectedObjects = new QRadioButton(QString::fromUtf8("Vybrané objekty "), crPage1);
    rbtSelectedObjects->setObjectName("rbtSelectedObjects");
    rbtSelectedObjects->setChecked(true);
    rbtAllObjects = new QRadioButton(QString::fromUtf8("Všechny objekty "), crPage1);
    rbtAllObjects->setObjectName("rbtAllObjects");
    v->addWidget(rbtSelectedObjects);
    v->addWidget(rbtAllObjects);
    v->addStretch(1);
  }
  crPage2 = InsertPage();
  crPage2->setObjectName("crPage2");
  {
    auto* v = new QVBoxLayout(crPage2);
    sttDestFile = ProcessingPageHeading("Volba cílového souboru", crPage2);
    sttDestFile->setObjectName("sttDestFile");
    v->addWidget(sttDestFile);
    auto* row = new QHBoxLayout;
    cbeDestFileName = new QLineEdit(crPage2);
    cbeDestFileName->setObjectName("cbeDestFileName");
    cbeDestFileNameButton = new QToolButton(crPage2);
    cbeDestFileNameButton->setObjectName("cbeDestFileNameButton");
    cbeDestFileNameButton->setText("...");
    row->addWidget(cbeDestFileName, 1);
    row->addWidget(cbeDestFileNameButton);
    v->addLayout(row);
    chbClearDestFile = new QCheckBox(QString::fromUtf8("Vyprázdnit soubor před exportem"), crPage2);
    chbClearDestFile->setObjectName("chbClearDestFile");
    chbClearDestFile->setToolTip(QString::fromUtf8("Odstraní všechny objekty z cílového souboru"));
    v->addWidget(chbClearDestFile);
    v->addStretch(1);
  }
  connect(cbeDestFileNameButton, &QToolButton::clicked, this, [this] { cbeDestFileNameButtonClick(); });
  connect(cbeDestFileName, &QLineEdit::textChanged, this, [this] { cbeDestFileNameChange(); });
}

TfrmExport::~TfrmExport() = default;

int TfrmExport::IndexOfPage(QWidget* Page) const { return pgcProcessingOptions->indexOf(Page); }

void TfrmExport::InitControls() {
  TfrmProcessing::InitControls();
  FPages.InitControls();
  rbtSelectedObjects->setText(QString::fromStdString(FPages.Source.SelectedCaption));
  rbtAllObjects->setText(QString::fromStdString(FPages.Source.AllCaption));
}

void TfrmExport::UpdateButtons() {
  TfrmProcessing::UpdateButtons();
  SetNextEnabled(FPages.NextEnabled());
}

void TfrmExport::ShowSource() {
  rbtSelectedObjects->setEnabled(FPages.Source.SelectedEnabled);
  (FPages.Source.SelectedChecked ? rbtSelectedObjects : rbtAllObjects)->setChecked(true);
}

void TfrmExport::ShowDest() {
  FShowing = true;
  cbeDestFileName->setText(QString::fromStdString(FPages.Dest.DestFileName));
  FShowing = false;
  chbClearDestFile->setEnabled(FPages.Dest.ClearEnabled);
  chbClearDestFile->setChecked(FPages.Dest.ClearChecked);
}

bool TfrmExport::LoadOptions(int PageIndex, bool& SkipPage) {
  (void)SkipPage;
  QWidget* page = Page(PageIndex);
  if (page && page == crPage1) {
    FPages.LoadSource();
    ShowSource();
    return true;
  }
  if (page && page == crPage2) {
    FPages.LoadDest();
    ShowDest();
    return true;
  }
  return false;
}

bool TfrmExport::SaveOptions(int PageIndex, bool GoForward) {
  (void)GoForward;
  QWidget* page = Page(PageIndex);
  if (page && page == crPage1) {
    FPages.Source.SelectedChecked = rbtSelectedObjects->isChecked();
    FPages.SaveSource();
    return true;
  }
  if (page && page == crPage2) {
    FPages.Dest.DestFileName = cbeDestFileName->text().toStdString();
    FPages.Dest.ClearEnabled = chbClearDestFile->isEnabled();
    FPages.Dest.ClearChecked = chbClearDestFile->isChecked();
    std::string warning;
    if (FPages.SaveDest(warning)) return true;
    MessageWarning(warning);
    cbeDestFileName->setFocus();
    return false;
  }
  return false;
}

void TfrmExport::PerformProcessing() {
  try {
    FController->PerformProcessing();
  } catch (const EAbort&) {
  } catch (const EMsg& e) {
    e.Show();
  } catch (const std::exception& e) {
    MessageError("%s", {std::string(e.what())});
  }
}

void TfrmExport::RestorePlacement(const std::string& Section) { FController->LoadConfiguration(MapCfgDyn(), Section); }

void TfrmExport::SavePlacement(const std::string& Section) { FController->SaveConfiguration(MapCfgDyn(), Section); }

std::string TfrmExport::AskDestFileName(const std::string& Typed) {
  return QFileDialog::getSaveFileName(this, QString::fromUtf8("Cílový soubor"), QString::fromStdString(Typed),
                                      QString::fromStdString(FDestFilter))
      .toStdString();
}

void TfrmExport::cbeDestFileNameButtonClick() {
  const std::string chosen = AskDestFileName(cbeDestFileName->text().toStdString());
  if (!chosen.empty()) cbeDestFileName->setText(QString::fromStdString(chosen));
}

void TfrmExport::cbeDestFileNameChange() {
  if (FShowing) return;
  FPages.Dest.DestFileName = cbeDestFileName->text().toStdString();
  FPages.DestNameChanged();
  chbClearDestFile->setEnabled(FPages.Dest.ClearEnabled);
}

}  // namespace korvi
