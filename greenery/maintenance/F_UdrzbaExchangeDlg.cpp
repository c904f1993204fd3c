#include "greenery/maintenance/F_UdrzbaExchangeDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

#include "dbaccess/tables/I_TableMgrs.h"
#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "ui/I_MapCfg.h"
#include "ui/I_MapInterface.h"
#include "ui/T_Progress.h"

namespace korvi {

namespace {

namespace fs = std::filesystem;

QString Qs(const std::string& Text) { return QString::fromStdString(Text); }

}  // namespace

std::function<bool()> TUdrzbaExchangeDlg::UsersInfoAllowed;
std::function<bool(const std::string&)> TUdrzbaExchangeDlg::UsersInfoExport;
std::function<bool(const std::string&)> TUdrzbaExchangeDlg::UsersInfoImport;

TUdrzbaExchangeDlg::TUdrzbaExchangeDlg(QWidget* Owner, bool Import) : TUdrzbaFileDlg(Owner, Import) {
  setObjectName(Import ? "ImportUdrzbaDlg" : "ExportUdrzbaDlg");
  setWindowTitle(Qs(Import ? "Import oblastí údržby" : "Export oblastí údržby"));
  Build();
}

TUdrzbaExchangeDlg::~TUdrzbaExchangeDlg() = default;

void TUdrzbaExchangeDlg::Build() {
  auto* v = new QVBoxLayout(this);
  v->addWidget(BuildRecordsBox());

  BuildFileRow(this);
  SourceFileBox = nullptr;
  if (FImport) {
    SourceFileBox = new QGroupBox(Qs(" Zdrojový grafický soubor "), this);
    SourceFileBox->setObjectName("SourceFileBox");
    auto* s = new QHBoxLayout(SourceFileBox);
    s->addWidget(FileName, 1);
    s->addWidget(FileNameBtn);
    v->addWidget(SourceFileBox);
  }
  DestFileBox = new QGroupBox(this);
  DestFileBox->setObjectName("DestFileBox");
  auto* d = new QGridLayout(DestFileBox);
  int row = 0;
  if (!FImport) {
    d->addWidget(new QLabel(Qs("Cílový grafický soubor :"), DestFileBox), row++, 0, 1, 2);
    d->addWidget(FileName, row, 0);
    d->addWidget(FileNameBtn, row++, 1);
  }
  chbClearDestFile = new QCheckBox(Qs(FImport ? "Vyprázdnit soubory před importem" : "Vyprázdnit soubory před exportem"),
                                   DestFileBox);
  chbClearDestFile->setObjectName("chbClearDestFile");
  chbClearDestFile->setToolTip(Qs("Odstraní všechny objekty a záznamy z cílových souborů"));
  d->addWidget(chbClearDestFile, row++, 0, 1, 2);
  lblCollision = new QLabel(Qs("Existující oblasti :"), DestFileBox);
  lblCollision->setObjectName("lblCollision");
  d->addWidget(lblCollision, row++, 0, 1, 2);
  rbtRequest = new QRadioButton(Qs("Dotázat se při výskytu"), DestFileBox);
  rbtRequest->setObjectName("rbtRequest");
  rbtRequest->setChecked(true);
  rbtOverwriteAll = new QRadioButton(Qs("Přepsat vše"), DestFileBox);
  rbtOverwriteAll->setObjectName("rbtOverwriteAll");
  rbtSkipAll = new QRadioButton(Qs("Přeskočit vše"), DestFileBox);
  rbtSkipAll->setObjectName("rbtSkipAll");
  rbtRenumberAll = new QRadioButton(Qs("Přečíslovat vše"), DestFileBox);
  rbtRenumberAll->setObjectName("rbtRenumberAll");
  for (QRadioButton* r : {rbtRequest, rbtOverwriteAll, rbtSkipAll, rbtRenumberAll}) d->addWidget(r, row++, 0, 1, 2);
  chbUserInfoFile = new QCheckBox(Qs(FImport ? "Importovat informační soubor uživatelů"
                                             : "Exportovat informační soubor uživatelů (existující přepsat)"),
                                   DestFileBox);
  chbUserInfoFile->setObjectName(FImport ? "chbImportUserInfoFile" : "chbExportUserInfoFile");
  d->addWidget(chbUserInfoFile, row++, 0, 1, 2);
  chbCiselniku = new QCheckBox(Qs(FImport ? "Importovat současně i neexistující záznamy do číselníků firem a cen"
                                          : "Exportovat současně i záznamy z číselníků firem a cen"),
                               DestFileBox);
  chbCiselniku->setObjectName(FImport ? "chbImportCiselniku" : "chbExportCiselniku");
  d->addWidget(chbCiselniku, row++, 0, 1, 2);
  v->addWidget(DestFileBox);

  v->addLayout(BuildButtons());

  connect(chbClearDestFile, &QCheckBox::clicked, this, [this] { chbClearDestFileClick(); });
  connect(SeznamUdrzbaBtn, &QPushButton::clicked, this, [this] { SeznamUdrzbaBtnClick(); });
  connect(FileName, &QLineEdit::textChanged, this, [this] { FileNameChange(); });
  connect(StartBtn, &QPushButton::clicked, this, [this] { StartBtnClick(); });
  FileNameChange();
}

std::string TUdrzbaExchangeDlg::Section() {
  return FormStorage().Section() + (FImport ? "\\ImportUdrzba" : "\\ExportUdrzba");
}

void TUdrzbaExchangeDlg::AfterShow() {
  if (FShown) return;
  FShown = true;
  if (const Ref<IMapCfgStorage> cfg = MapCfgDyn()) {
    const std::string s = Section();
    FileName->setText(
        Qs(cfg->ReadString(s, FImport ? "SourceFileName" : "DestFileName", FileName->text().toStdString())));
    chbClearDestFile->setChecked(cfg->ReadBool(s, "ClearDestFile", chbClearDestFile->isChecked()));
    chbVsechno->setChecked(cfg->ReadBool(s, "VsechnyZaznamy", chbVsechno->isChecked()));
    chbUserInfoFile->setChecked(
        cfg->ReadBool(s, FImport ? "ImportUserInfoFile" : "ExportUserInfoFile", chbUserInfoFile->isChecked()));
    chbCiselniku->setChecked(
        cfg->ReadBool(s, FImport ? "ImportCiselniku" : "ExportCiselniku", chbCiselniku->isChecked()));
  }
  chbVsechnoClick();
  FileNameChange();
}

void TUdrzbaExchangeDlg::hideEvent(QHideEvent* Event) {
  if (FShown)
    if (const Ref<IMapCfgStorage> cfg = MapCfgDyn()) {
      const std::string s = Section();
      cfg->WriteString(s, FImport ? "SourceFileName" : "DestFileName", FileName->text().toStdString());
      cfg->WriteBool(s, "ClearDestFile", chbClearDestFile->isChecked());
      cfg->WriteBool(s, "VsechnyZaznamy", chbVsechno->isChecked());
      cfg->WriteBool(s, FImport ? "ImportUserInfoFile" : "ExportUserInfoFile", chbUserInfoFile->isChecked());
      cfg->WriteBool(s, FImport ? "ImportCiselniku" : "ExportCiselniku", chbCiselniku->isChecked());
    }
  TxForm::hideEvent(Event);
}

TUdrzbaSide TUdrzbaExchangeDlg::WorkSide() const {
  const Ref<IjivManager> jiv = TablesJIV();
  return {jiv ? jiv->DefaultSession() : std::string(), UdrzbaWorkDatabase(), UdrzbaWorkTable(),
          UdrzbaWorkPassword(), true, "applic"};
}

TUdrzbaSide TUdrzbaExchangeDlg::FileSide() const {
  const std::string file = FileName->text().toStdString();
  return {FileSession(), HmgChosenFolder(file), HmgChosenTableName(file), "", false, ""};
}

TUdrzbaExchangeOptions TUdrzbaExchangeDlg::Options() const {
  TUdrzbaExchangeOptions o;
  o.All = chbVsechno->isChecked();
  o.Sele = FSele;
  o.ClearDest = chbClearDestFile->isChecked() && chbClearDestFile->isEnabled();
  o.Codebooks = chbCiselniku->isChecked();
  o.Import = FImport;
  o.UsersInfo = chbUserInfoFile->isChecked();
  o.UsersInfoFile = fs::path(FileName->text().toStdString()).replace_extension(".uif").string();
  o.Collision = rbtOverwriteAll->isChecked() ? csOverwriteAll
                : rbtSkipAll->isChecked()    ? csSkipAll
                : rbtRenumberAll->isChecked() ? csInsertAll
                                              : csNone;
  return o;
}

void TUdrzbaExchangeDlg::chbClearDestFileClick() {
  // Emptied first, the destination can hold no colliding area: the question is the only answer.
  const bool choose = !chbClearDestFile->isChecked() && chbClearDestFile->isEnabled();
  if (!choose) rbtRequest->setChecked(true);
  for (QWidget* w : {static_cast<QWidget*>(lblCollision), static_cast<QWidget*>(rbtRequest),
                     static_cast<QWidget*>(rbtOverwriteAll), static_cast<QWidget*>(rbtSkipAll),
                     static_cast<QWidget*>(rbtRenumberAll)})
    w->setEnabled(choose);
}

void TUdrzbaExchangeDlg::FileNameChange() {
  if (!FImport) {
    std::error_code ec;
    const std::string file = FileName->text().toStdString();
    chbClearDestFile->setEnabled(!file.empty() && fs::is_regular_file(file, ec));
  }
  chbClearDestFileClick();
  UpdateStartButton();
}

void TUdrzbaExchangeDlg::SeznamUdrzbaBtnClick() {
  const TUdrzbaSide s = FImport ? FileSide() : WorkSide();
  TJivError error;
  const Ref<IUdrzbaFile> areas =
      TUdrzbaFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize}, TUdrzbaFile::TableInfo(), s.Session,
                        s.Database, s.GrfTable + UdrzbaSuffix, s.Password, error);
  if (!areas)
    return Error(FImport ? "Nepodařilo se otevřít zdrojový grafický soubor"
                         : "Nepodařilo se otevřít zdrojový soubor oblastí údržby");
  ChooseAreas(areas, FSele);
  areas->Close();
  PocetVybranychNumLb->setText(QString::number(FSele.size()));
  UpdateStartButton();
}

int TUdrzbaExchangeDlg::Run(const TUdrzbaSide& Source, const TUdrzbaSide& Dest, const TUdrzbaExchangeOptions& O) {
  const Ref<TProgress> progress = MakeRef<TProgress>();
  TUdrzbaExchangeIo io;
  ShowRunIn(*progress, io);
  io.Collision = [](const std::string& Caption, const std::string& File, const std::string& Text) {
    return TCollisionDlg::Execute(Caption, File,
                                  {"Přepsat", "Přeskočit", "Přečíslovat"},
                                  static_cast<TCollisionSolutions>(AllCollisionSolutions), Text);
  };
  io.UsersInfoAllowed = UsersInfoAllowed;
  io.UsersInfoExport = UsersInfoExport;
  io.UsersInfoImport = UsersInfoImport;
  io.Question = [this](const std::string& Text) { return Question(Text); };
  const int n = TUdrzbaExchange::Run(Source, Dest, O, io);
  progress->ShowLog();
  return n;
}

void TUdrzbaExchangeDlg::StartBtnClick() {
  if (FImport && chbClearDestFile->isChecked() &&
      !Question("Máte zapnutou volbu vyprázdnit cílové soubory !\rPožadujete skutečně pokračovat ?"))
    return;  // the dialog stays open
  if (FImport)
    Run(FileSide(), WorkSide(), Options());
  else
    Run(WorkSide(), FileSide(), Options());
  SetModalResult(mrOk);
}

void TExportUdrzbaDlg::Execute() {
  TxForm::ExecuteInstance([]() -> TxForm* { return new TExportUdrzbaDlg(MainForm()); }, "TExportUdrzbaDlg");
}

void TImportUdrzbaDlg::Execute() {
  TxForm::ExecuteInstance([]() -> TxForm* { return new TImportUdrzbaDlg(MainForm()); }, "TImportUdrzbaDlg");
}

}  // namespace korvi
