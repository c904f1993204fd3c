#include "layers/video/Ed_VidImportMgr.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/video/S_LayerVid.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {
QString ImQ(const std::string& S) { return QString::fromUtf8(S.c_str()); }
std::string ImS(const QString& S) { return S.toUtf8().toStdString(); }
}  // namespace

TfrmImportVidMgr::TfrmImportVidMgr(const std::string& Database, const std::string& ActMgr, const Ref<IVidFile>& Vid,
                                   const Ref<IVidObjFile>& Obj, QWidget* Owner)
    : TxForm(Owner), FDatabase(Database), FActMgr(ActMgr), FVidAct(Vid), FGrVidAct(Obj) {
  setObjectName("frmImportVidMgr");
  setWindowTitle(ImQ("Import do správce videopasportu : " + ActMgr));
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(ImQ("Importovaný soubor videopasportu")), 0, 0, 1, 3);
  rbtDir = new QRadioButton;
  rbtDir->setObjectName("rbtDir");
  fneImport = new QLineEdit;
  fneImport->setObjectName("fneImport");
  btnImport = new QPushButton("...");
  btnImport->setObjectName("btnImport");
  btnImport->setFixedWidth(28);
  grid->addWidget(rbtDir, 1, 0);
  grid->addWidget(fneImport, 1, 1);
  grid->addWidget(btnImport, 1, 2);
  rbtLst = new QRadioButton(ImQ("Seznam video správců: "));
  rbtLst->setObjectName("rbtLst");
  grid->addWidget(rbtLst, 2, 0, 1, 3);
  cmbLst = new QLineEdit;
  cmbLst->setObjectName("cmbLst");
  btnLst = new QPushButton("...");
  btnLst->setObjectName("btnLst");
  btnLst->setFixedWidth(28);
  grid->addWidget(cmbLst, 3, 1);
  grid->addWidget(btnLst, 3, 2);
  chbPrepsat = new QCheckBox(ImQ("povolit přepsat existující záznamy"));
  chbPrepsat->setObjectName("chbPrepsat");
  grid->addWidget(chbPrepsat, 4, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  sbtImport = new QPushButton(ImQ("Import"));
  sbtImport->setObjectName("sbtImport");
  sbtKonec = new QPushButton(ImQ("Konec"));
  sbtKonec->setObjectName("sbtKonec");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(sbtImport);
  buttons->addStretch();
  buttons->addWidget(sbtKonec);
  auto* all = new QVBoxLayout(this);
  all->addLayout(grid);
  all->addStretch();
  all->addLayout(buttons);
  resize(460, 200);
  rbtLst->setChecked(true);
  // Return imports from the field in focus.
  sbtImport->setDefault(true);
  cmbLst->setFocus();

  connect(rbtDir, &QRadioButton::toggled, this, [this] { UpdateSource(); });
  connect(rbtLst, &QRadioButton::toggled, this, [this] { UpdateSource(); });
  connect(btnImport, &QPushButton::clicked, this, [this] {
    const QString f = QFileDialog::getOpenFileName(this, ImQ("Importovaný soubor videopasportu"), fneImport->text(),
                                                   ImQ("Správce videopasportu (*.nx3)"));
    if (!f.isEmpty()) fneImport->setText(f);
  });
  connect(btnLst, &QPushButton::clicked, this, [this] { ChooseClick(); });
  connect(sbtImport, &QPushButton::clicked, this, [this] { ImportClick(); });
  connect(sbtKonec, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  UpdateSource();
}

TfrmImportVidMgr::~TfrmImportVidMgr() = default;

void TfrmImportVidMgr::UpdateSource() {
  fneImport->setEnabled(rbtDir->isChecked());
  btnImport->setEnabled(rbtDir->isChecked());
  cmbLst->setEnabled(rbtLst->isChecked());
  btnLst->setEnabled(rbtLst->isChecked());
}

void TfrmImportVidMgr::ChooseClick() {
  std::string name;
  if (ChooseManager(name)) cmbLst->setText(ImQ(name));
}

void TfrmImportVidMgr::ImportClick() {
  const std::string file = ImS(fneImport->text());
  const std::string listed = ImS(cmbLst->text());
  if ((rbtDir->isChecked() && file.empty()) || (rbtLst->isChecked() && listed.empty())) return Beep();
  const std::filesystem::path path(file);
  const std::string name = rbtDir->isChecked() ? path.stem().string() : listed;
  const std::string folder = path.parent_path().string();
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return;
  TJivError error;
  Ref<IVidFile> vid;
  if (rbtDir->isChecked()) {
    const std::string local = VidLocalSessionName();
    if (!local.empty()) vid = TVidFile::Open(jiv->SessionOpen(local), folder, name, "", error, false);
  }
  bool fromFolder = static_cast<bool>(vid);
  if (!vid) {
    if (SameText(name, FActMgr)) return ShowWarning("Nelze importovat soubor sám do sebe !");
    vid = TVidFile::Open(jiv->SessionOpen(jiv->DefaultSession()), FDatabase, name, "", error, false);
  }
  // The graphic file beside a local table; otherwise, or when it is not there, the database's.
  Ref<IVidObjFile> obj;
  TJivError objError;
  if (rbtDir->isChecked()) obj = TVidObjFile::Open(folder, name + VidObjSuffix, false, objError, true);
  if (!obj) obj = TVidObjFile::Open(FDatabase, name + VidObjSuffix, false, objError, false);
  const std::string where = fromFolder || rbtDir->isChecked() ? folder : FDatabase;
  if (!vid) {
    if (obj) obj->Close();
    return ShowOpenError("Uliční úseky s videopasportem", rbtDir->isChecked() ? folder : FDatabase, name,
                         JivErrorText(error));
  }
  if (!obj) {
    vid->Close();
    return ShowOpenError("Grafický soubor videopasportu", where, name + VidObjSuffix, JivErrorText(objError));
  }
  try {
    FResult = VidMergeManagers(*vid, *obj, *FVidAct, *FGrVidAct, chbPrepsat->isChecked());
  } catch (...) {
    vid->Close();
    obj->Close();
    throw;
  }
  vid->Close();
  obj->Close();
  if (FResult.Imported) FImported = true;
  ShowLog(FResult.Log);
}

void TfrmImportVidMgr::Beep() { QApplication::beep(); }
void TfrmImportVidMgr::ShowWarning(const std::string& Text) { MessageWarning(Text); }
void TfrmImportVidMgr::ShowOpenError(const std::string& What, const std::string& Database, const std::string& Table,
                                     const std::string& Error) {
  MessageJivOpenError(What, Database, Table, Error);
}
void TfrmImportVidMgr::ShowLog(const std::vector<std::string>& Lines) {
  for (const std::string& l : Lines) ProgressError(l);
}
bool TfrmImportVidMgr::ChooseManager(std::string& Name) {
  TLayerVid* layer = VidLayer();
  tVidMgrRec rec;
  if (!layer || !layer->SelectVideoMgr(rec)) return false;
  Name = rec.VidMgrName;
  return true;
}

bool TfrmImportVidMgr::Execute(const std::string& ActMgr) {
  TLayerVid* layer = VidLayer();
  const Ref<IjivManager> jiv = TablesJIV();
  if (!layer || !jiv) return false;
  const std::string database = layer->DatabaseName();
  TJivError error;
  Ref<IVidFile> vid = TVidFile::Open(jiv->SessionOpen(jiv->DefaultSession()), database, ActMgr, "", error, false);
  if (!vid) {
    MessageJivOpenError("Uliční úseky s videopasportem", database, ActMgr, JivErrorText(error));
    return false;
  }
  Ref<IVidObjFile> obj = TVidObjFile::Open(database, ActMgr + VidObjSuffix, false, error, false);
  if (!obj) {
    vid->Close();
    MessageJivOpenError("Grafický soubor videopasportu", database, ActMgr + VidObjSuffix, JivErrorText(error));
    return false;
  }
  bool imported = false;
  {
    TfrmImportVidMgr dlg(database, ActMgr, vid, obj, MainForm());
    dlg.ShowModalEx();
    imported = dlg.Imported();
  }
  vid->Close();
  obj->Close();
  return imported;
}

}  // namespace korvi
