#include "exchange/Ed_Import.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "dbaccess/tables/F_OpenTableDlg.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

const char* const ImportUnexpectedFormat = "<B>Neočekávaná chyba v modulu %s!</B><BR>Zpráva : %s";

}  // namespace

TfrmImport::TfrmImport(QWidget* Owner, Ref<IImportController> Controller, TExchangeLayer Layer)
    : TfrmProcessing(Owner), FController(std::move(Controller)), FPages(FController, std::move(Layer)) {
  setObjectName("frmImport");
  setWindowTitle(QString::fromUtf8("Import"));
  {
    auto* v = new QVBoxLayout(crPage1);
    sttSourceFile = ProcessingPageHeading("Volba zdrojového souboru", crPage1);
    sttSourceFile->setObjectName("sttSourceFile");
    v->addWidget(sttSourceFile);
    auto* row = new QHBoxLayout;
    cbeSourceFileName = new QLineEdit(crPage1);
    cbeSourceFileName->setObjectName("cbeSourceFileName");
    cbeSourceFileNameButton = new QToolButton(crPage1);
    cbeSourceFileNameButton->setObjectName("cbeSourceFileNameButton");
    cbeSourceFileNameButton->setText("...");
    row->addWidget(cbeSourceFileName, 1);
    row->addWidget(cbeSourceFileNameButton);
    v->addLayout(row);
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
    // The destination is a table of a database: chosen in the table dialog, not typed.
    cbeDestFileName = new QLineEdit(crPage2);
    cbeDestFileName->setObjectName("cbeDestFileName");
    cbeDestFileName->setReadOnly(true);
    cbeDestFileNameButton = new QToolButton(crPage2);
    cbeDestFileNameButton->setObjectName("cbeDestFileNameButton");
    cbeDestFileNameButton->setText("...");
    row->addWidget(cbeDestFileName, 1);
    row->addWidget(cbeDestFileNameButton);
    v->addLayout(row);
    chbClearDestFile = new QCheckBox(QString::fromUtf8("Vyprázdnit soubor před importem"), crPage2);
    chbClearDestFile->setObjectName("chbClearDestFile");
    chbClearDestFile->setToolTip(QString::fromUtf8("Odstraní všechny objekty z cílového grafického souboru"));
    v->addWidget(chbClearDestFile);
    v->addStretch(1);
  }
  connect(cbeSourceFileNameButton, &QToolButton::clicked, this, [this] { cbeSourceFileNameButtonClick(); });
  connect(cbeDestFileNameButton, &QToolButton::clicked, this, [this] { cbeDestFileNameButtonClick(); });
}

TfrmImport::~TfrmImport() = default;

void TfrmImport::SetDestination(const std::string& DatabaseName, const std::string& TableName) {
  const std::string section = SettingsSection();
  if (!DatabaseName.empty() && !TableName.empty()) {
    FPages.SetKnownDest(DatabaseName, TableName);
    FormStorage().SetSection(section + "\\KnownDestFileName");
  } else {
    FormStorage().SetSection(section + "\\UnknownDestFileName");
  }
}

int TfrmImport::LastPageIndex() {
  // A fixed destination's page is not part of the run: Finish comes on the page before it.
  return FPages.KnownDestFileName() ? PageCount() - 2 : PageCount() - 1;
}

void TfrmImport::ShowDest() {
  cbeDestFileName->setText(QString::fromStdString(FPages.Dest.DestText));
  chbClearDestFile->setEnabled(FPages.Dest.ClearEnabled);
  chbClearDestFile->setChecked(FPages.Dest.ClearChecked);
}

void TfrmImport::InitControls() {
  TfrmProcessing::InitControls();
  FPages.InitControls();
  cbeSourceFileName->setText(QString::fromStdString(FPages.SourceFileName));
  if (!FPages.KnownDestFileName()) ShowDest();
}

bool TfrmImport::LoadOptions(int PageIndex, bool& SkipPage) {
  if (Page(PageIndex) != crPage2) return true;
  try {
    FPages.LoadDest(SkipPage);
    if (!SkipPage) ShowDest();
  } catch (const std::exception& e) {
    MessageError(ImportUnexpectedFormat, {ClassName(), std::string(e.what())});
  }
  return true;
}

bool TfrmImport::SaveOptions(int PageIndex, bool GoForward) {
  (void)GoForward;
  try {
    QWidget* page = Page(PageIndex);
    std::string warning, error;
    if (page == crPage1) {
      FPages.SourceFileName = cbeSourceFileName->text().toStdString();
      if (FPages.SaveSource(warning)) return true;
      MessageWarning(warning);
      return false;
    }
    if (page == crPage2) {
      FPages.Dest.ClearEnabled = chbClearDestFile->isEnabled();
      FPages.Dest.ClearChecked = chbClearDestFile->isChecked();
      if (FPages.SaveDest(warning, error)) return true;
      if (!error.empty())
        MessageError("%s", {error});
      else
        MessageWarning(warning);
      return false;
    }
    return false;
  } catch (const std::exception& e) {
    MessageError(ImportUnexpectedFormat, {ClassName(), std::string(e.what())});
    return false;
  }
}

void TfrmImport::PerformProcessing() {
  try {
    FController->PerformProcessing(pmProgress);
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    MessageError("%s", {std::string(e.what())});
  }
}

void TfrmImport::RestorePlacement(const std::string& Section) { FController->LoadConfiguration(MapCfgDyn(), Section); }

void TfrmImport::SavePlacement(const std::string& Section) { FController->SaveConfiguration(MapCfgDyn(), Section); }

std::string TfrmImport::AskSourceFileName(const std::string& Typed) {
  return QFileDialog::getOpenFileName(this, QString::fromUtf8("Zdrojový soubor"), QString::fromStdString(Typed),
                                      QString::fromUtf8("All files (*)"))
      .toStdString();
}

bool TfrmImport::AskDestTable(std::string& Database, std::string& Table, std::string& Password) {
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return false;
  return TOpenTableDlg::Execute(jiv->DefaultSession(), Database, Table, Password, true, TjivFileTypes{ftGrf}, true,
                                true);
}

void TfrmImport::cbeSourceFileNameButtonClick() {
  const std::string chosen = AskSourceFileName(cbeSourceFileName->text().toStdString());
  if (!chosen.empty()) cbeSourceFileName->setText(QString::fromStdString(chosen));
}

void TfrmImport::cbeDestFileNameButtonClick() {
  if (FPages.DatabaseName().empty()) {
    MessageError(ImportNoDatabaseError);
    return;
  }
  std::string database = FPages.DatabaseName(), table = FPages.TableName(), password = FPages.Password();
  if (!AskDestTable(database, table, password)) return;
  FPages.DestChosen(database, table, password);
  cbeDestFileName->setText(QString::fromStdString(FPages.Dest.DestText));
  chbClearDestFile->setEnabled(FPages.Dest.ClearEnabled);
}

}  // namespace korvi
