#include "layers/video/Ed_VidCalibration.h"
#include "layers/video/S_VidObjFile.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/video/S_CalibrationFile.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {
QString CalQ(const std::string& S) { return QString::fromUtf8(S.c_str()); }

bool SameBytes(const TCalibrationRec& A, const TCalibrationRec& B) { return std::memcmp(&A, &B, sizeof A) == 0; }
}  // namespace

void RemoveDuplicateCalibrations(TCalibrationRecs& Recs) {
  TCalibrationRecs kept;
  kept.reserve(Recs.size());
  for (const TCalibrationRec& r : Recs) {
    bool seen = false;
    for (const TCalibrationRec& k : kept) seen = seen || SameBytes(k, r);
    if (!seen) kept.push_back(r);
  }
  Recs.swap(kept);
}

TCalibrationRecs CalibrationWithStart(const TCalibrationRecs& Recs) {
  TCalibrationRecs out = Recs;
  if (!out.empty() && out.front().Distance != 0 && out.front().Time != 0) out.insert(out.begin(), TCalibrationRec{});
  return out;
}

std::string CalibrationDistanceText(double Distance) { return FormatFloat("0.0", Distance); }

std::string CalibrationTimeText(double Seconds) {
  // Whole milliseconds, halves to even; only the time of day is shown.
  const double ms = std::nearbyint(Seconds * 1000.0);
  constexpr double day = 24.0 * 3600.0 * 1000.0;
  double rest = std::fmod(ms, day);
  if (rest < 0) rest += day;
  const auto v = static_cast<long long>(rest);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld:%03lld", v / 3600000, v / 60000 % 60, v / 1000 % 60, v % 1000);
  return buf;
}

TCalibrationTarget CalibrationProposedTarget(const tVidFileRec& Rec) {
  TCalibrationTarget t;
  if (Rec.SavedVideo == svRefer) {
    const std::filesystem::path p(Rec.ReferVideo);
    if (p.has_parent_path()) t.Folder = (p.parent_path() / "").string();
    t.Name = p.stem().string();
  } else {
    t.Name = Rec.ReferVideo;
  }
  return t;
}

TCalExportResult ExportCalibrationNX(const std::string& Folder, const std::string& Table, TCalibrationRecs& Recs,
                                     std::string& OpenError, const std::string& Session) {
  const Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> session;
  try {
    session = jiv ? jiv->SessionOpen(VidFolderSession(Session)) : nullptr;
  } catch (...) {
    session = nullptr;
  }
  TJivError error;
  const Ref<ICalibrationFile> file = session ? TCalibrationFile::Open(session, Folder, Table, false, error) : nullptr;
  if (!file) {
    OpenError = JivErrorText(error);
    return TCalExportResult::OpenFailed;
  }
  RemoveDuplicateCalibrations(Recs);
  const bool written = file->Clear() && file->RecordsAdd(Recs);
  file->Close();
  return written ? TCalExportResult::Written : TCalExportResult::WriteFailed;
}

TfrmCalibration::TfrmCalibration(QWidget* Owner) : TxForm(Owner) {
  setObjectName("frmCalibration");
  setWindowTitle(CalQ("Kalibrace video souboru"));
  setMinimumSize(379, 114);
  trvCalibration = new QTreeWidget;
  trvCalibration->setObjectName("trvCalibration");
  trvCalibration->setRootIsDecorated(false);
  trvCalibration->setSelectionBehavior(QAbstractItemView::SelectRows);
  trvCalibration->setHeaderLabels({CalQ("Vzdálenost [m]"), CalQ("Čas [s]")});
  trvCalibration->header()->resizeSection(0, 154);
  trvCalibration->header()->resizeSection(1, 191);
  sbtExportToFile = new QPushButton(CalQ("Export"));
  sbtExportToFile->setObjectName("sbtExportToFile");
  sbtExportToFile->setToolTip(CalQ("Exportovat do souboru"));
  sbtCancel = new QPushButton(CalQ("Návrat"));
  sbtCancel->setObjectName("sbtCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(sbtExportToFile);
  buttons->addStretch();
  buttons->addWidget(sbtCancel);
  auto* all = new QVBoxLayout(this);
  all->addWidget(trvCalibration);
  all->addLayout(buttons);
  resize(400, 300);
  connect(sbtExportToFile, &QPushButton::clicked, this, [this] { ExportToFileClick(); });
  connect(sbtCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TfrmCalibration::Fill(const tVidFileRec& aRec, const TCalibrationRecs& aCalibration) {
  FRec = aRec;
  FRec.VideoFile = nullptr;
  FRec.Calibration = nullptr;
  FCalibration = CalibrationWithStart(aCalibration);
  trvCalibration->clear();
  for (const TCalibrationRec& r : FCalibration) {
    auto* item = new QTreeWidgetItem(trvCalibration);
    item->setText(0, CalQ(CalibrationDistanceText(r.Distance)));
    item->setText(1, CalQ(CalibrationTimeText(r.Time)));
  }
}

bool TfrmCalibration::AskFileName(const TCalibrationTarget& Target, std::string& FileName) {
  QFileDialog dlg(this, CalQ("Uložit jako"), CalQ(Target.Folder), CalQ("Talvoka database files (*.nx3);;All files (*.*)"));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setDefaultSuffix("nx3");
  dlg.selectFile(CalQ(Target.Name));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  FileName = dlg.selectedFiles().front().toStdString();
  return true;
}

void TfrmCalibration::ShowError(const std::string& Text) { MessageError(Text); }

void TfrmCalibration::ShowOpenError(const std::string& Folder, const std::string& Table, const std::string& Error) {
  MessageJivOpenError("kalibrační tabulku", Folder, Table, Error);
}

void TfrmCalibration::ExportToFileClick() {
  std::string file;
  if (!AskFileName(CalibrationProposedTarget(FRec), file)) return;
  ExportTo(file);
}

void TfrmCalibration::ExportTo(const std::string& FileName) {
  const std::filesystem::path p(FileName);
  const std::string folder = p.parent_path().string();
  const std::string table = p.stem().string();
  QApplication::processEvents();
  // The case of the extension counts: the table engine's files end in lower case.
  if (p.extension().string() != ".nx3") {
    ShowError("Nepodporovaný formát souboru");
    return;
  }
  std::string openError;
  switch (ExportCalibrationNX(folder, table, FCalibration, openError, SessionName)) {
    case TCalExportResult::OpenFailed:
      ShowOpenError(folder, table, openError);
      break;
    case TCalExportResult::WriteFailed:
      ShowError("Chyba při exportu kalibračního souboru!");
      break;
    case TCalExportResult::Written:
      break;
  }
}

bool TfrmCalibration::Execute(const tVidFileRec& aRec, TCalibrationRecs& aCalibration) {
  TfrmCalibration dlg(QApplication::activeModalWidget() ? QApplication::activeModalWidget() : MainForm());
  dlg.Fill(aRec, aCalibration);
  if (!dlg.ShowModalEx()) return false;
  aCalibration = dlg.Calibration();
  return true;
}

}  // namespace korvi
