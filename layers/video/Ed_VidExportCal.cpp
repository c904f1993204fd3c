#include "layers/video/Ed_VidExportCal.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/video/Ed_VidCalibration.h"
#include "layers/video/R_VidCalibration.h"
#include "layers/video/S_LayerVid.h"
#include "layers/video/S_VidObjFile.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {
QString ExQ(const std::string& S) { return QString::fromUtf8(S.c_str()); }
}  // namespace

int ExportVidCalibrations(IVidFile& Vid, const TCalExportOptions& Options, std::vector<std::string>& Log) {
  const Ref<IjivDataSource> source = Vid.FetchDataSource();
  if (!source) return 0;
  // The identities first: reading a row by its identity moves the table's cursor.
  std::vector<std::uint32_t> ids;
  try {
    source->First();
    tVidFileRec rec;
    while (VidDataSourceRead(source, rec)) {
      ids.push_back(rec.ID);
      if (!source->Next()) break;
    }
  } catch (...) {
  }
  const Ref<IjivManager> jiv = TablesJIV();
  int count = 0;
  ProgressStart(pmProgress, static_cast<int>(ids.size()), "Průběh exportu", "Chcete skutečně přerušit průběh?");
  try {
    for (std::uint32_t id : ids) {
      tVidFileRec rec;
      if (!Vid.RecordFind(id, rec, std::vector<std::string>{"Calibration"})) break;
      if (rec.Calibration) {
        const std::filesystem::path film(rec.ReferVideo);
        const std::string table = film.stem().string();
        std::string folder;
        if (Options.ToFolder)
          folder = Options.Folder;
        else if (rec.SavedVideo == svRefer)
          folder = film.parent_path().string();
        if (folder.empty()) {
          Log.push_back(Format("Kalibraci videa %s nelze exportovat: neznámé umístění", table));
        } else {
          bool exists = false;
          try {
            exists = jiv && jiv->TableExists(VidFolderSession(Options.Session), folder, table);
          } catch (...) {
            exists = false;
          }
          if (!(exists && !Options.Overwrite)) {
            TCalibrationRecs points = CalibrationWithStart(ReadCalibrationBlob(rec.Calibration));
            std::string openError;
            switch (ExportCalibrationNX(folder, table, points, openError, Options.Session)) {
              case TCalExportResult::Written:
                ++count;
                break;
              case TCalExportResult::OpenFailed:
                Log.push_back("Chyba otevření kalibračního souboru: " + table);
                break;
              case TCalExportResult::WriteFailed:
                Log.push_back("Chyba při exportu kalibračního souboru: " + table);
                break;
            }
          }
        }
      }
      ProgressIncrement();
      if (ProgressInterrupted()) break;
    }
  } catch (...) {
  }
  ProgressDone();
  return count;
}

TfrmExportCal::TfrmExportCal(QWidget* Owner) : TxForm(Owner) {
  setObjectName("frmExportCal");
  setWindowTitle(ExQ("Export kalibračních dat do souboru"));
  setMinimumSize(380, 331);
  auto* format = new QGroupBox(ExQ("Formát"));
  auto* formatBox = new QVBoxLayout(format);
  formatBox->addWidget(chbNX = new QCheckBox(ExQ("formát NX")));
  chbNX->setObjectName("chbNX");
  chbNX->setChecked(true);
  auto* place = new QGroupBox(ExQ("Umístění"));
  auto* placeBox = new QVBoxLayout(place);
  placeBox->addWidget(rbtVideo = new QRadioButton(ExQ("stejně jako videosoubor")));
  placeBox->addWidget(rbtCesta = new QRadioButton(ExQ("na určenou cestu")));
  rbtVideo->setObjectName("rbtVideo");
  rbtCesta->setObjectName("rbtCesta");
  rbtVideo->setChecked(true);
  dreKal = new QLineEdit;
  dreKal->setObjectName("dreKal");
  dreKal->setReadOnly(true);
  btnKal = new QPushButton("...");
  btnKal->setObjectName("btnKal");
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(dreKal);
  folderRow->addWidget(btnKal);
  placeBox->addLayout(folderRow);
  auto* existing = new QGroupBox(ExQ("Existující soubory"));
  auto* existingBox = new QVBoxLayout(existing);
  existingBox->addWidget(rbtSkip = new QRadioButton(ExQ("přeskočit")));
  existingBox->addWidget(rbtOver = new QRadioButton(ExQ("přepsat")));
  rbtSkip->setObjectName("rbtSkip");
  rbtOver->setObjectName("rbtOver");
  rbtSkip->setChecked(true);
  sbtExport = new QPushButton(ExQ("Export dat kalibrace"));
  sbtExport->setObjectName("sbtExport");
  sbtClose = new QPushButton(ExQ("Zavřít"));
  sbtClose->setObjectName("sbtClose");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(sbtExport);
  buttons->addStretch();
  buttons->addWidget(sbtClose);
  auto* all = new QVBoxLayout(this);
  all->addWidget(format);
  all->addWidget(place);
  all->addWidget(existing);
  all->addStretch();
  all->addLayout(buttons);
  resize(400, 340);

  // The options of the last run.
  TFormStorage& store = FormStorage();
  chbNX->setChecked(store.StoredValue("chbNX", 1) != 0);
  (store.StoredValue("rbtCesta", 0) != 0 ? rbtCesta : rbtVideo)->setChecked(true);
  (store.StoredValue("rbtOver", 0) != 0 ? rbtOver : rbtSkip)->setChecked(true);
  connect(rbtVideo, &QRadioButton::toggled, this, [this] { PlaceClick(); });
  connect(rbtCesta, &QRadioButton::toggled, this, [this] { PlaceClick(); });
  connect(btnKal, &QPushButton::clicked, this, [this] {
    const QString dir = QFileDialog::getExistingDirectory(this, ExQ("Cesta souborů kalibrace"),
                                                          dreKal->text().isEmpty() ? QDir::currentPath() : dreKal->text());
    if (!dir.isEmpty()) dreKal->setText(dir);
  });
  connect(sbtExport, &QPushButton::clicked, this, [this] { ExportClick(); });
  connect(sbtClose, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  PlaceClick();
  sbtClose->setFocus();
}

void TfrmExportCal::done(int Result) {
  TFormStorage& store = FormStorage();
  store.SetStoredValue("chbNX", chbNX->isChecked() ? 1 : 0);
  store.SetStoredValue("rbtCesta", rbtCesta->isChecked() ? 1 : 0);
  store.SetStoredValue("rbtOver", rbtOver->isChecked() ? 1 : 0);
  TxForm::done(Result);
}

void TfrmExportCal::PlaceClick() {
  dreKal->setEnabled(rbtCesta->isChecked());
  btnKal->setEnabled(rbtCesta->isChecked());
}

Ref<IVidFile> TfrmExportCal::OpenVidTable(std::string& Table, std::string& Error) {
  TLayerVid* layer = VidLayer();
  const Ref<IjivManager> jiv = TablesJIV();
  TJivError error;
  Ref<IVidFile> vid;
  if (layer) Table = layer->Cfg()->ActVidMgrName();
  if (layer && jiv)
    vid = TVidFile::Open(jiv->SessionOpen(jiv->DefaultSession()), layer->DatabaseName(), Table, "", error, false);
  if (!vid) Error = JivErrorText(error);
  return vid;
}

void TfrmExportCal::ExportClick() {
  if (rbtCesta->isChecked() && dreKal->text().isEmpty())
    return ShowWarning("Cesta pro umístění souborů kalibrace nebyla zadána !");
  if (!chbNX->isChecked()) return ShowInfo("Nebyl vybrán formát pro export !");
  std::string table, error;
  const Ref<IVidFile> vid = OpenVidTable(table, error);
  if (!vid) return ShowOpenError(table, error);
  if (!Flt.Name.empty()) {
    const Ref<IjivDataSource> source = vid->FetchDataSource();
    if (source) source->FilterApply(Flt.Name, Flt.Definition);
  }
  TCalExportOptions options;
  options.ToFolder = rbtCesta->isChecked();
  options.Folder = dreKal->text().toStdString();
  options.Overwrite = rbtOver->isChecked();
  options.Session = SessionName;
  std::vector<std::string> log;
  const int count = ExportVidCalibrations(*vid, options, log);
  vid->Close();
  for (const std::string& line : log) ProgressError(line);
  ShowInfo(Format("Počet exportovaných kalibrací : %d", count));
}

void TfrmExportCal::ShowWarning(const std::string& Text) { MessageWarning(Text); }
void TfrmExportCal::ShowInfo(const std::string& Text) { MessageInfo(Text); }
void TfrmExportCal::ShowOpenError(const std::string& Table, const std::string& Error) {
  TLayerVid* layer = VidLayer();
  MessageJivOpenError("Soubor správce videa", layer ? layer->DatabaseName() : std::string(), Table, Error);
}

void TfrmExportCal::Execute(const TjivFilter& aFlt) {
  TfrmExportCal dlg(MainForm());
  dlg.Flt = aFlt;
  dlg.ShowModalEx();
}

}  // namespace korvi
