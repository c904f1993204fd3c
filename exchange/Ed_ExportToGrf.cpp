#include "exchange/Ed_ExportToGrf.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/Format.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace fs = std::filesystem;

namespace {

QString GrfQ(const char* Text) { return QString::fromUtf8(Text); }

Ref<TExportGrfController> NewGrfController(const std::string& aDatabaseName, const std::string& aTableName,
                                           const std::string& aPassword, TUsersInfoExport UsersInfo,
                                           const TJivFullName& StyleTable) {
  auto c = MakeRef<TExportGrfController>(aDatabaseName, aTableName, aPassword);
  c->SetUsersInfo(std::move(UsersInfo));
  if (!StyleTable.TableName.empty()) c->SetStyleTable(StyleTable);
  return c;
}

}  // namespace

bool ValidDestName(const std::string& FileName) {
  if (FileName.empty() || FileName.find('_') != std::string::npos) return false;
  const Ref<IjivManager> jiv = TablesJIV();
  const std::string local = GrfLocalSessionName();
  const Ref<IjivSession> s = jiv && !local.empty() ? jiv->SessionOpen(local) : nullptr;
  return s && s->ValidTableName(FileName);
}

TfrmExportToGrf::TfrmExportToGrf(QWidget* Owner, const std::string& aDatabaseName, const std::string& aTableName,
                                 const std::string& aPassword, TUsersInfoExport UsersInfo, TJivFullName StyleTable,
                                 TExchangeLayer Layer)
    : TfrmExportToGrf(Owner, NewGrfController(aDatabaseName, aTableName, aPassword, std::move(UsersInfo), StyleTable),
                      std::move(Layer)) {}

TfrmExportToGrf::TfrmExportToGrf(QWidget* Owner, Ref<TExportGrfController> Controller, TExchangeLayer Layer)
    : TfrmExport(Owner, Ref<IExportController>(Controller.get()), Layer), FGrf(std::move(Controller)) {
  FGrf->SetLayer(Layer);
  setObjectName("frmExportToGrf");
  setWindowTitle(GrfQ("Export do souboru interního formátu"));
  SetDestFilter("Talvoka database files (*.nx3);;All files (*)");
  Build();
}

TfrmExportToGrf::~TfrmExportToGrf() = default;

void TfrmExportToGrf::Build() {
  crPage3 = InsertPage(1);
  crPage3->setObjectName("crPage3");
  {
    auto* v = new QVBoxLayout(crPage3);
    sttParameters = ProcessingPageHeading("Paramentry exportu", crPage3);
    sttParameters->setObjectName("sttParameters");
    v->addWidget(sttParameters);
    v->addWidget(new QLabel(GrfQ("Exportovat - "), crPage3));
    chbExportDocuments = new QCheckBox(GrfQ("Dokumentaci objektu"), crPage3);
    chbExportDocuments->setObjectName("chbExportDocuments");
    chbExportInternalDB = new QCheckBox(GrfQ("Interní databáze"), crPage3);
    chbExportInternalDB->setObjectName("chbExportInternalDB");
    chbExportUserInfoFile = new QCheckBox(GrfQ("Informační soubor uživatelů (existující přepsat)"), crPage3);
    chbExportUserInfoFile->setObjectName("chbExportUserInfoFile");
    for (QCheckBox* c : {chbExportDocuments, chbExportInternalDB, chbExportUserInfoFile}) v->addWidget(c);
    v->addStretch(1);
  }
  auto* v = qobject_cast<QVBoxLayout*>(crPage2->layout());
  int at = v->count() - 1;  // before the page's closing stretch
  lblCollision = new QLabel(GrfQ("Existující objekty :"), crPage2);
  lblCollision->setObjectName("lblCollision");
  v->insertWidget(at++, lblCollision);
  auto* grid = new QGridLayout;
  rbtOverwriteAll = new QRadioButton(GrfQ("Přepsat vše"), crPage2);
  rbtOverwriteAll->setObjectName("rbtOverwriteAll");
  rbtSkipAll = new QRadioButton(GrfQ("Přeskočit vše"), crPage2);
  rbtSkipAll->setObjectName("rbtSkipAll");
  rbtRenumberAll = new QRadioButton(GrfQ("Přečíslovat vše"), crPage2);
  rbtRenumberAll->setObjectName("rbtRenumberAll");
  rbtRequest = new QRadioButton(GrfQ("Dotázat se při výskytu"), crPage2);
  rbtRequest->setObjectName("rbtRequest");
  rbtRequest->setChecked(true);
  grid->addWidget(rbtOverwriteAll, 0, 0);
  grid->addWidget(rbtSkipAll, 0, 1);
  grid->addWidget(rbtRenumberAll, 1, 0);
  grid->addWidget(rbtRequest, 1, 1);
  v->insertLayout(at++, grid);
  auto* row = new QHBoxLayout;
  auto* lblPassword = new QLabel(GrfQ("Heslo přístupu k souboru"), crPage2);
  edtPassword = new QLineEdit(crPage2);
  edtPassword->setObjectName("edtPassword");
  edtPassword->setEchoMode(QLineEdit::Password);
  lblPassword->setBuddy(edtPassword);
  row->addWidget(lblPassword);
  row->addWidget(edtPassword, 1);
  v->insertLayout(at++, row);
  // After the base's own handlers: the name decides whether emptying is offered, which decides
  // whether existing objects can be met at all.
  connect(chbClearDestFile, &QCheckBox::toggled, this, [this] { chbClearDestFileClick(); });
  connect(cbeDestFileName, &QLineEdit::textChanged, this, [this] { chbClearDestFileClick(); });
}

void TfrmExportToGrf::chbClearDestFileClick() {
  // An emptied destination has no existing objects to answer for.
  const bool on = chbClearDestFile->isEnabled() && !chbClearDestFile->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{lblCollision, rbtOverwriteAll, rbtSkipAll, rbtRenumberAll, rbtRequest})
    w->setEnabled(on);
}

void TfrmExportToGrf::ShowWarning(const std::string& Text) { MessageWarning(Text); }

void TfrmExportToGrf::ShowError(const std::string& Text) { MessageError(Text); }

bool TfrmExportToGrf::LoadOptions(int PageIndex, bool& SkipPage) {
  QWidget* page = Page(PageIndex);
  if (page && page == crPage3) {
    chbExportInternalDB->setChecked(FGrf->ExportInternalDB());
    chbExportDocuments->setChecked(FGrf->ExportDocuments());
    // The users' file is written only for a user who may open the system administration.
    const bool allowed = FGrf->UsersInfoAllowed();
    chbExportUserInfoFile->setEnabled(allowed);
    chbExportUserInfoFile->setChecked(allowed && FGrf->ExportUserInfoFile());
    return true;
  }
  if (!TfrmExport::LoadOptions(PageIndex, SkipPage)) return false;
  if (page && page == crPage2) {
    chbClearDestFileClick();
    switch (FGrf->GlobalCollision()) {
      case gcsRequest: rbtRequest->setChecked(true); break;
      case gcsOverwriteAll: rbtOverwriteAll->setChecked(true); break;
      case gcsSkipAll: rbtSkipAll->setChecked(true); break;
      case gcsInsertAll: rbtRenumberAll->setChecked(true); break;
    }
    edtPassword->setText(QString::fromStdString(FGrf->DestPassword()));
  }
  return true;
}

bool TfrmExportToGrf::SaveOptions(int PageIndex, bool GoForward) {
  QWidget* page = Page(PageIndex);
  if (page && page == crPage3) {
    FGrf->SetExportInternalDB(chbExportInternalDB->isChecked());
    FGrf->SetExportDocuments(chbExportDocuments->isChecked());
    if (chbExportUserInfoFile->isEnabled()) FGrf->SetExportUserInfoFile(chbExportUserInfoFile->isChecked());
    return true;
  }
  if (!page || page != crPage2) return TfrmExport::SaveOptions(PageIndex, GoForward);
  // The destination is taken, checked and opened whichever way the page is left.
  std::string typed = cbeDestFileName->text().toStdString();
  // The engine's files are ".nx3": a name typed without an extension gets it, as the save
  // dialog gives it.
  if (!typed.empty() && fs::path(typed).has_stem() && !fs::path(typed).has_extension()) {
    typed += ".nx3";
    cbeDestFileName->setText(QString::fromStdString(typed));
  }
  const fs::path path(typed);
  std::error_code ec;
  if (typed.empty() || !path.has_parent_path() || !fs::is_directory(path.parent_path(), ec) || path.stem().empty()) {
    ShowWarning(ExportDestWarning);
    cbeDestFileName->setFocus();
    return false;
  }
  if (!ValidDestName(path.stem().string())) {
    ShowWarning(ExportGrfNameWarning);
    cbeDestFileName->setFocus();
    return false;
  }
  FGrf->SetDestFileName(typed);
  FGrf->SetDestPassword(edtPassword->text().toStdString());
  TJivError e;
  if (!FGrf->GetDestFile(e)) {
    ShowError(Format(ExchangeOpenErrorFormat, "cílový grafický soubor", path.parent_path().string(),
                     path.filename().string(), JivErrorText(e)));
    return false;
  }
  if (chbClearDestFile->isEnabled()) FGrf->SetClearDestFile(chbClearDestFile->isChecked());
  if (rbtRequest->isChecked())
    FGrf->SetGlobalCollision(gcsRequest);
  else if (rbtOverwriteAll->isChecked())
    FGrf->SetGlobalCollision(gcsOverwriteAll);
  else if (rbtSkipAll->isChecked())
    FGrf->SetGlobalCollision(gcsSkipAll);
  else if (rbtRenumberAll->isChecked())
    FGrf->SetGlobalCollision(gcsInsertAll);
  return true;
}

}  // namespace korvi
