#include "exchange/Ed_Import.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

#include "dbaccess/tables/F_OpenTableDlg.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

const char* const ImportUnexpectedFormat = "<B>Neočekávaná chyba v modulu %s!</B><BR>Zpráva : %s";

const char* const ImportNewIdtHints[3] = {
    "Přidělí první volné číslo v řadě a při sync. otestuje ununikátnost na serveru (pomalé pro velké množství)",
    "Vygeneruje náhodné (záporné) číslo a ověří, že v souboru neexistuje (vždy rychlé)",
    "Přidělí první volné číslo v řadě a unikátnost netestuje (za unikátnost ručí uživatel)"};
const char* const ImportNewIdtTexts[3] = {"Přidělit unikátní identifikátor", "Přidělit náhodné číslo",
                                          "Přidělit další číslo volné v pořadí"};

}  // namespace

TImportSourceRow BuildImportSourcePage(QWidget* Page) {
  TImportSourceRow r;
  auto* v = new QVBoxLayout(Page);
  r.Heading = ProcessingPageHeading("Volba zdrojového souboru", Page);
  v->addWidget(r.Heading);
  auto* row = new QHBoxLayout;
  r.FileName = new QLineEdit(Page);
  r.FileName->setObjectName("cbeSourceFileName");
  r.Button = new QToolButton(Page);
  r.Button->setObjectName("cbeSourceFileNameButton");
  r.Button->setText("...");
  row->addWidget(r.FileName, 1);
  row->addWidget(r.Button);
  v->addLayout(row);
  v->addStretch(1);
  return r;
}

namespace {

class TImportDestLevelDelegate : public QStyledItemDelegate {
public:
  TImportDestLevelDelegate(QObject* Parent, int Column, std::function<tGrfLevelRecs()> Levels)
      : QStyledItemDelegate(Parent), FColumn(Column), FLevels(std::move(Levels)) {}
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex& Index) const override {
    // Only the destination is edited.
    if (Index.column() != FColumn) return nullptr;
    auto* c = new QComboBox(Parent);
    c->setEditable(true);
    for (const tGrfLevelRec& l : FLevels()) c->addItem(QString::fromStdString(std::to_string(l.Number) + " " + l.Name));
    return c;
  }
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
    if (auto* c = qobject_cast<QComboBox*>(Editor)) {
      c->setCurrentText(Index.data().toString());
      return;
    }
    QStyledItemDelegate::setEditorData(Editor, Index);
  }
  void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override {
    if (auto* c = qobject_cast<QComboBox*>(Editor)) {
      Model->setData(Index, c->currentText());
      return;
    }
    QStyledItemDelegate::setModelData(Editor, Model, Index);
  }

private:
  int FColumn;
  std::function<tGrfLevelRecs()> FLevels;
};

}  // namespace

void ParseImportDestLevel(const std::string& Text, std::uint16_t& Number, std::string& Name) {
  const std::size_t blank = Text.find(' ');
  const std::string number = Text.substr(0, blank);
  int n = 0;
  try {
    std::size_t used = 0;
    n = std::stoi(number, &used);
    if (used != number.size() || n < 0 || n > 0xFFFF) n = 0;
  } catch (const std::exception&) {
    n = 0;
  }
  Number = static_cast<std::uint16_t>(n);
  Name = blank == std::string::npos ? std::string() : Text.substr(blank + 1);
}

QStyledItemDelegate* NewImportDestLevelDelegate(QObject* Parent, int Column, std::function<tGrfLevelRecs()> Levels) {
  return new TImportDestLevelDelegate(Parent, Column, std::move(Levels));
}

bool AskNewImportLevel(QWidget* Parent, const char* NumberLabel, std::int32_t& Number, std::string& Name) {
  QDialog d(Parent);
  d.setWindowTitle(QString::fromUtf8("Přidat novou vrstvu?"));
  auto* f = new QFormLayout(&d);
  auto* number = new QSpinBox(&d);
  number->setRange(1, 65535);
  number->setValue(Number);
  number->setMinimumWidth(60);
  auto* name = new QLineEdit(QString::fromStdString(Name), &d);
  name->setMinimumWidth(200);
  f->addRow(QString::fromUtf8(NumberLabel), number);
  f->addRow(QString::fromUtf8("Název"), name);
  auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  QObject::connect(b, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(b, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  f->addRow(b);
  if (d.exec() != QDialog::Accepted) return false;
  Number = number->value();
  Name = name->text().toStdString();
  return true;
}

bool AskImportDestLevel(QWidget* Parent, const tGrfLevelRecs& Levels, int& Index) {
  QStringList items;
  for (const tGrfLevelRec& l : Levels) items << QString::fromStdString(std::to_string(l.Number) + " " + l.Name);
  bool ok = false;
  const QString chosen = QInputDialog::getItem(Parent, QString::fromUtf8("Pro vybrabé vrstvy"),
                                               QString::fromUtf8("Cílová vrstva"), items, Index, false, &ok);
  if (!ok) return false;
  Index = static_cast<int>(items.indexOf(chosen));
  return true;
}

TfrmImport::TfrmImport(QWidget* Owner, Ref<IImportController> Controller, TExchangeLayer Layer)
    : TfrmProcessing(Owner), FController(std::move(Controller)), FPages(FController, std::move(Layer)) {
  setObjectName("frmImport");
  setWindowTitle(QString::fromUtf8("Import"));
  {
    const TImportSourceRow source = BuildImportSourcePage(crPage1);
    sttSourceFile = source.Heading;
    sttSourceFile->setObjectName("sttSourceFile");
    cbeSourceFileName = source.FileName;
    cbeSourceFileNameButton = source.Button;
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

// ---- the imports into the active file ----------------------------------------------------------

TfrmActiveFileImport::TfrmActiveFileImport(QWidget* Owner, Ref<TActiveFileImportController> Controller,
                                           TExchangeLayer Layer)
    : TfrmProcessing(Owner), FLayer(std::move(Layer)), FActiveController(std::move(Controller)) {
  const TImportSourceRow source = BuildImportSourcePage(crPage1);
  cbeSourceFileName = source.FileName;
  cbeSourceFileNameButton = source.Button;
  connect(cbeSourceFileNameButton, &QToolButton::clicked, this, [this] {
    const std::string chosen = AskSourceFileName(cbeSourceFileName->text().toStdString());
    if (!chosen.empty()) cbeSourceFileName->setText(QString::fromStdString(chosen));
  });
}

TfrmActiveFileImport::~TfrmActiveFileImport() = default;

QVBoxLayout* TfrmActiveFileImport::InsertHeadedPage(QWidget*& Page, const char* Name, const char* Heading) {
  Page = InsertPage();
  Page->setObjectName(Name);
  auto* v = new QVBoxLayout(Page);
  v->addWidget(ProcessingPageHeading(Heading, Page));
  return v;
}

void TfrmActiveFileImport::RestorePlacement(const std::string& Section) {
  FActiveController->LoadConfiguration(MapCfgDyn(), Section);
}

void TfrmActiveFileImport::SavePlacement(const std::string& Section) {
  FActiveController->SaveConfiguration(MapCfgDyn(), Section);
}

void TfrmActiveFileImport::InitControls() {
  TfrmProcessing::InitControls();
  cbeSourceFileName->setText(QString::fromStdString(FActiveController->SourceFileName()));
}

void TfrmActiveFileImport::LoadSourcePage() {
  cbeSourceFileName->setText(QString::fromStdString(FActiveController->SourceFileName()));
}

bool TfrmActiveFileImport::SaveSourcePage(bool GoForward) {
  const std::string name = cbeSourceFileName->text().toStdString();
  FActiveController->SetSourceFileName(name);
  if (!GoForward) return true;
  std::error_code ec;
  if (name.empty() || !std::filesystem::is_regular_file(name, ec)) {
    ShowWarning(ImportSourceWarning);
    return false;
  }
  return true;
}

QGroupBox* TfrmActiveFileImport::NewIdtMethodBox(QWidget* Parent, const std::array<const char*, 3>& Names,
                                                 const char* Lead) {
  auto* box = new QGroupBox(QString::fromUtf8("Nový identifikátor"), Parent);
  box->setToolTip(QString::fromUtf8("Způsob přidělení nového identifikátoru při přidávání objektů"));
  auto* l = new QVBoxLayout(box);
  if (Lead) l->addWidget(new QLabel(QString::fromUtf8(Lead), box));
  for (std::size_t i = 0; i < Names.size(); ++i) {
    auto* r = new QRadioButton(QString::fromUtf8(ImportNewIdtTexts[i]), box);
    r->setObjectName(Names[i]);
    r->setToolTip(QString::fromUtf8(ImportNewIdtHints[i]));
    l->addWidget(r);
    FNewIdtButtons[i] = r;
  }
  FNewIdtButtons[nimUnique]->setChecked(true);
  return box;
}

void TfrmActiveFileImport::LoadNewIdtMethod() {
  const bool free = HasRight(ImportFreeIdtRight);
  FNewIdtButtons[nimFree]->setEnabled(free);
  FNewIdtButtons[ShownNewIdtMethod(FActiveController->NewIdtMethod(), free)]->setChecked(true);
}

void TfrmActiveFileImport::SaveNewIdtMethod() {
  FActiveController->SetNewIdtMethod(FNewIdtButtons[nimRandom]->isChecked() ? nimRandom
                                     : FNewIdtButtons[nimFree]->isChecked() ? nimFree
                                                                            : nimUnique);
}

tGrfLevelRecs TfrmActiveFileImport::PermittedDestLevels(TDBAction Action, const tGrfLevelRecs& FileLevels) const {
  return PermittedImportLevels(FLayer, Action, FActiveController->DestTableName(), FileLevels);
}

void TfrmActiveFileImport::PerformProcessing() {
  try {
    FActiveController->PerformProcessing(pmProgress);
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
}

void TfrmActiveFileImport::ShowWarning(const std::string& Text) { MessageWarning(Text); }

void TfrmActiveFileImport::ShowError(const std::string& Text) { MessageError(Text); }

bool TfrmActiveFileImport::HasRight(const std::string& Path) {
  const Ref<ISysAdminMgr> admin = TablesSysAdmin();
  const Ref<IRightsMgr> rights = admin ? admin->Rights() : nullptr;
  return rights && rights->HasRight(Path);
}

std::string TfrmActiveFileImport::AskSourceFileName(const std::string& Typed) {
  return QFileDialog::getOpenFileName(this, QString::fromUtf8("Zdrojový soubor"), QString::fromStdString(Typed),
                                      QString::fromStdString(SourceFileFilter()))
      .toStdString();
}

}  // namespace korvi
