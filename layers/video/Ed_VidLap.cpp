#include "layers/video/Ed_VidLap.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>

#include "base/I_SysAdmin.h"
#include "base/R_Files.h"
#include "base/R_StreamBytes.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/video/Ed_VidCalibration.h"
#include "layers/video/R_VidCalibration.h"
#include "layers/video/R_VidNet.h"
#include "layers/video/S_LayerVid.h"
#include "layers/video/S_VidFile.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

const char* const VidFilmMasks = "*.mpeg;*.mpg;*.m1v;*.mp2;*.mp4;*.mpa;*.mpe;*.ifo;*.vob;*.avi;*.wmv;*.flv";

bool VidPlayableFile(const std::string& Path) {
  const std::string ext = LowerCase(std::filesystem::path(Path).extension().string());
  if (ext.size() < 2) return false;
  const std::string masks = VidFilmMasks;
  return (masks + ";").find("*" + ext + ";") != std::string::npos;
}

namespace {

QString LapQ(const std::string& S) { return QString::fromUtf8(S.c_str()); }
std::string LapFileNamePart(const std::string& Path) { return std::filesystem::path(Path).filename().string(); }

const QDate DateZero(1899, 12, 30);

struct TLapWaitCursor {
  TLapWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TLapWaitCursor() { QApplication::restoreOverrideCursor(); }
};

QLineEdit* ReadOnlyEdit(const char* Name) {
  auto* e = new QLineEdit;
  e->setObjectName(Name);
  e->setReadOnly(true);
  return e;
}

// The film's bytes from its start into a file; false when any write fails.
bool SaveStream(const Ref<IStream>& Stream, const std::string& Path) {
  if (!Stream) return false;
  const std::string bytes = StreamToBytes(Stream);
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

TfrmVidLap::TfrmVidLap(tVidFileRec* aRec, bool aEdit, TModifyMode aMode, QWidget* Owner)
    : TxForm(Owner), Layer(VidLayer()), FRec(aRec), FEdit(aEdit), FMode(aMode) {
  setObjectName("frmVidLap");
  setWindowTitle(LapQ("Záznam uličního úseku s videem"));
  setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
  setMinimumSize(366, 440);
  pgc = new QTabWidget;

  // "Parametry"
  auto* params = new QWidget;
  auto* paramsBox = new QVBoxLayout(params);
  auto* form = new QFormLayout;
  paramsBox->addLayout(form);
  cmbSit = new QComboBox;
  cmbSit->setObjectName("cmbSit");
  cmbSit->addItems({LapQ("uliční síť"), LapQ("silniční síť")});
  form->addRow(LapQ("Typ sítě :"), cmbSit);
  Lap1Edi = ReadOnlyEdit("Lap1Edi");
  Lap2Edi = ReadOnlyEdit("Lap2Edi");
  Lap1Edi->setMaximumWidth(70);
  Lap2Edi->setMaximumWidth(70);
  sbtUsek = new QPushButton(LapQ("Úsek"));
  sbtUsek->setObjectName("sbtUsek");
  sbtUsek->setToolTip(LapQ("Zvolit uliční úsek"));
  auto* lapRow = new QHBoxLayout;
  lapRow->addWidget(Lap1Edi);
  lapRow->addWidget(new QLabel(LapQ("•")));
  lapRow->addWidget(Lap2Edi);
  lapRow->addWidget(sbtUsek);
  lapRow->addStretch();
  form->addRow(LapQ("Číslo úseku :"), lapRow);
  edtNazUs = ReadOnlyEdit("edtNazUs");
  form->addRow(LapQ("Název úseku :"), edtNazUs);
  nbkSit = new QStackedWidget;
  auto* lst = new QWidget;
  auto* lstForm = new QFormLayout(lst);
  lstForm->setContentsMargins(0, 0, 0, 0);
  lstForm->addRow(LapQ("Číslo ulice :"), edtCisUl = ReadOnlyEdit("edtCisUl"));
  lstForm->addRow(LapQ("Název ulice :"), edtNazUl = ReadOnlyEdit("edtNazUl"));
  auto* rdn = new QWidget;
  auto* rdnForm = new QFormLayout(rdn);
  rdnForm->setContentsMargins(0, 0, 0, 0);
  rdnForm->addRow(LapQ("Číslo silnice :"), edtCisSil = ReadOnlyEdit("edtCisSil"));
  nbkSit->addWidget(lst);
  nbkSit->addWidget(rdn);
  form->addRow(nbkSit);
  edtSoubor = ReadOnlyEdit("edtSoubor");
  form->addRow(LapQ("Video soubor :"), edtSoubor);
  edtLapLen = new QDoubleSpinBox;
  edtLapLen->setObjectName("edtLapLen");
  edtLapLen->setDecimals(2);
  edtLapLen->setRange(0, 1e9);
  edtLapLen->setReadOnly(true);
  edtLapLen->setButtonSymbols(QAbstractSpinBox::NoButtons);
  btnLapLen = new QPushButton("...");
  btnLapLen->setObjectName("btnLapLen");
  btnLapLen->setToolTip(LapQ("Nastavení délky úseku dle grafického objektu"));
  auto* lenRow = new QHBoxLayout;
  lenRow->addWidget(edtLapLen);
  lenRow->addWidget(new QLabel(LapQ("[ m ]")));
  lenRow->addWidget(btnLapLen);
  lenRow->addStretch();
  form->addRow(LapQ("Délka úseku :"), lenRow);
  auto* dir = new QGroupBox(LapQ("Směr"));
  auto* dirBox = new QVBoxLayout(dir);
  dirBox->addWidget(rbtSmer = new QRadioButton(LapQ("ve směru úseku")));
  dirBox->addWidget(rbtProti = new QRadioButton(LapQ("proti směru úseku")));
  rbtSmer->setObjectName("rbtSmer");
  rbtProti->setObjectName("rbtProti");
  rbtSmer->setChecked(true);
  form->addRow(dir);
  edtLane = new QSpinBox;
  edtLane->setObjectName("edtLane");
  edtLane->setRange(0, 99);
  form->addRow(LapQ("Číslo pruhu :"), edtLane);
  dedPorizeni = new QDateEdit;
  dedPorizeni->setObjectName("dedPorizeni");
  dedPorizeni->setDisplayFormat("dd.MM.yyyy");
  dedPorizeni->setCalendarPopup(true);
  // The zero date shows as an empty field.
  dedPorizeni->setMinimumDate(DateZero);
  dedPorizeni->setSpecialValueText(" ");
  form->addRow(LapQ("Datum pořízení :"), dedPorizeni);
  sbtCal = new QPushButton(LapQ("Kalibrační tabulka"));
  sbtCal->setObjectName("sbtCal");
  sbtVideo = new QPushButton(LapQ("Přehrát video"));
  sbtVideo->setObjectName("sbtVideo");
  auto* playRow = new QHBoxLayout;
  playRow->addWidget(sbtCal);
  playRow->addWidget(sbtVideo);
  form->addRow(playRow);
  // The space left goes below the fields, not between them.
  paramsBox->addStretch();
  pgc->addTab(params, LapQ("Parametry"));

  // "Uložení"
  auto* store = new QWidget;
  auto* storeBox = new QVBoxLayout(store);
  auto* saved = new QGroupBox(LapQ("Uložení video souboru"));
  auto* savedBox = new QVBoxLayout(saved);
  savedBox->addWidget(rbtBlob = new QRadioButton(LapQ("v položce typu BLOB správce")));
  savedBox->addWidget(rbtBlobRef = new QRadioButton(LapQ("v položce typu BLOB odkazujícího na video soubor")));
  savedBox->addWidget(rbtRef = new QRadioButton(LapQ("odkaz na video soubor (cesta + název)")));
  rbtBlob->setObjectName("rbtBlob");
  rbtBlobRef->setObjectName("rbtBlobRef");
  rbtRef->setObjectName("rbtRef");
  rbtRef->setChecked(true);
  fneRef = ReadOnlyEdit("fneRef");
  btnRef = new QPushButton("...");
  btnRef->setObjectName("btnRef");
  auto* refRow = new QHBoxLayout;
  refRow->addWidget(fneRef);
  refRow->addWidget(btnRef);
  savedBox->addLayout(refRow);
  storeBox->addWidget(saved);
  storeBox->addStretch();
  pgc->addTab(store, LapQ("Uložení"));

  // "Historie"
  auto* hist = new QWidget;
  auto* histForm = new QFormLayout(hist);
  histForm->addRow(LapQ("Založil"), CreationUserEdi = ReadOnlyEdit("CreationUserEdi"));
  auto* cRow = new QHBoxLayout;
  cRow->addWidget(CreationDateEdi = ReadOnlyEdit("CreationDateEdi"));
  cRow->addWidget(CreationTimeEdi = ReadOnlyEdit("CreationTimeEdi"));
  histForm->addRow(LapQ("Datum založení"), cRow);
  histForm->addRow(LapQ("Aktualizoval"), UpdateUserEdi = ReadOnlyEdit("UpdateUserEdi"));
  auto* uRow = new QHBoxLayout;
  uRow->addWidget(UpdateDateEdi = ReadOnlyEdit("UpdateDateEdi"));
  uRow->addWidget(UpdateTimeEdi = ReadOnlyEdit("UpdateTimeEdi"));
  histForm->addRow(LapQ("Datum aktualizace"), uRow);
  pgc->addTab(hist, LapQ("Historie"));

  OKBtn = new QPushButton("OK");
  OKBtn->setObjectName("OKBtn");
  CancelBtn = new QPushButton(LapQ("Návrat"));
  CancelBtn->setObjectName("CancelBtn");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* all = new QVBoxLayout(this);
  all->addWidget(pgc);
  all->addLayout(buttons);
  resize(440, 560);

  connect(cmbSit, &QComboBox::currentIndexChanged, this, [this] { NetworkChange(); });
  connect(sbtUsek, &QPushButton::clicked, this, [this] { UsekClick(); });
  connect(btnLapLen, &QPushButton::clicked, this, [this] { LapLenClick(); });
  connect(btnRef, &QPushButton::clicked, this, [this] {
    std::string path;
    if (FEdit && AskFile(path)) SetFile(path);
  });
  connect(sbtCal, &QPushButton::clicked, this, [this] { CalClick(); });
  connect(sbtVideo, &QPushButton::clicked, this, [this] { VideoClick(); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  fneRef->installEventFilter(this);
  FormShow();
}

bool TfrmVidLap::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == fneRef && Event->type() == QEvent::KeyPress && FEdit) {
    auto* key = static_cast<QKeyEvent*>(Event);
    if (key->key() == Qt::Key_Delete &&
        !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
      SetFile({});
      return true;
    }
  }
  return TxForm::eventFilter(Watched, Event);
}

void TfrmVidLap::ShowLap() {
  if (FRec->LayerType == ltStn) {
    nbkSit->setCurrentIndex(0);
    Lap1Edi->setText(QString::number(FRec->StreetLap.Crossing1));
    Lap2Edi->setText(QString::number(FRec->StreetLap.Crossing2));
    edtNazUs->setText(LapQ(FRec->StreetLapName));
    edtCisUl->setText(QString::number(FRec->StreetNumber));
    edtNazUl->setText(LapQ(FRec->StreetName));
  } else if (FRec->LayerType == ltRdn) {
    nbkSit->setCurrentIndex(1);
    Lap1Edi->setText(QString::number(FRec->RoadLap.Junction1));
    Lap2Edi->setText(QString::number(FRec->RoadLap.Junction2));
    edtNazUs->setText(LapQ(FRec->RoadLapName));
    edtCisSil->setText(LapQ(FRec->RoadNumber));
  }
}

void TfrmVidLap::FormShow() {
  pgc->setCurrentIndex(0);
  OKBtn->setVisible(FEdit);
  ShowLap();
  {
    const QSignalBlocker block(cmbSit);
    cmbSit->setCurrentIndex(FRec->LayerType == ltStn ? 0 : 1);
  }
  edtSoubor->setText(LapQ(LapFileNamePart(FRec->ReferVideo)));
  edtLapLen->setValue(FRec->LapLength);
  (FRec->VideoDirect == vdBack ? rbtProti : rbtSmer)->setChecked(true);
  FFile.clear();
  switch (FRec->SavedVideo) {
    case svBlob:
      rbtBlob->setChecked(true);
      fneRef->clear();
      break;
    case svFileBlob:
    case svRefer:
      (FRec->SavedVideo == svFileBlob ? rbtBlobRef : rbtRef)->setChecked(true);
      fneRef->setText(LapQ(FRec->ReferVideo));
      break;
  }
  edtLane->setValue(FRec->LaneNumber);
  dedPorizeni->setDate(DateZero.addDays(static_cast<qint64>(FRec->ProvideDate)));
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  const THistoryRec& h = FRec->History;
  CreationUserEdi->setText(sys && h.CreationUser ? LapQ(sys->GetUserName(h.CreationUser)) : QString());
  UpdateUserEdi->setText(sys && h.UpdateUser ? LapQ(sys->GetUserName(h.UpdateUser)) : QString());
  CreationDateEdi->setText(h.CreationTime != 0 ? LapQ(DateToStr(h.CreationTime)) : QString());
  CreationTimeEdi->setText(h.CreationTime != 0 ? LapQ(TimeToStr(h.CreationTime)) : QString());
  UpdateDateEdi->setText(h.UpdateTime != 0 ? LapQ(DateToStr(h.UpdateTime)) : QString());
  UpdateTimeEdi->setText(h.UpdateTime != 0 ? LapQ(TimeToStr(h.UpdateTime)) : QString());
  const bool ro = !FEdit;
  cmbSit->setEnabled(!ro);
  for (QRadioButton* b : {rbtSmer, rbtProti, rbtBlob, rbtBlobRef, rbtRef}) b->setEnabled(!ro);
  btnRef->setEnabled(!ro);
  edtLane->setReadOnly(ro);
  dedPorizeni->setReadOnly(ro);
  fneRef->setToolTip(ro ? QString() : LapQ("Klávesou <DEL> zrušit volbu souboru "));
  sbtUsek->setVisible(FEdit && FMode == dmNEW);
  btnLapLen->setVisible(FEdit);
  sbtCal->setEnabled(static_cast<bool>(FRec->Calibration));
  NetworkChange();
  (FEdit ? static_cast<QWidget*>(rbtSmer) : CancelBtn)->setFocus();
}

void TfrmVidLap::NetworkChange() {
  const int index = cmbSit->currentIndex();
  if (index >= 0) nbkSit->setCurrentIndex(index);
  const bool there = index == 0 ? VidStreetNetThere() : index == 1 ? VidRoadNetThere() : false;
  const bool enabled = FEdit && FMode == dmNEW && there;
  sbtUsek->setEnabled(enabled);
  if (enabled) FRec->LayerType = index == 0 ? ltStn : ltRdn;
}

void TfrmVidLap::UsekClick() {
  if (!sbtUsek->isEnabled()) return;
  if (VidSelectLap(*FRec, cmbSit->currentIndex() == 1)) ShowLap();
}

void TfrmVidLap::LapLenClick() {
  TLayerVid* layer = Layer;
  const Ref<IVidObjFile> file = layer ? layer->VidObjFile() : nullptr;
  const Ref<IGrfObject> obj = file ? file->ObjectReadGrf(FRec->Idt) : nullptr;
  if (obj && obj->Idt().Kind == 2) edtLapLen->setValue(obj->LineLength());
}

void TfrmVidLap::SetFile(const std::string& Path) {
  FFile = Path;
  fneRef->setText(LapQ(Path));
  edtSoubor->setText(LapQ(LapFileNamePart(Path)));
}

tSavedVideo TfrmVidLap::ChosenStorage() const {
  return rbtBlob->isChecked() ? svBlob : rbtBlobRef->isChecked() ? svFileBlob : svRefer;
}

TDateTime TfrmVidLap::ChosenDate() const { return static_cast<TDateTime>(DateZero.daysTo(dedPorizeni->date())); }

bool TfrmVidLap::FileLapCheck(bool WithLap) {
  const bool file = !fneRef->text().isEmpty();
  if (FEdit && FMode == dmNEW) {
    if (!file) {
      ShowInfo("Video soubor nebyl zadán !");
      return false;
    }
  } else if (ChosenStorage() != FRec->SavedVideo && (FFile.empty() || !file)) {
    ShowInfo("Změnil se způsob uložení a video soubor nebyl zadán !");
    return false;
  }
  if (!WithLap) return true;
  if (FRec->LayerType == ltStn) {
    if (FRec->StreetLap.Crossing1 == 0 && FRec->StreetLap.Crossing2 == 0) return ShowInfo("Úsek nebyl zadán !"), false;
    if (!VidLapExists(*FRec)) return ShowInfo("Úsek nebyl nalezen !"), false;
    if (!VidStreetExists(FRec->StreetNumber)) return ShowInfo("Neplatné číslo ulice !"), false;
    return true;
  }
  if (FRec->LayerType == ltRdn) {
    if (FRec->RoadLap.Junction1 == 0 && FRec->RoadLap.Junction2 == 0) return ShowInfo("Úsek nebyl zadán !"), false;
    if (!VidLapExists(*FRec)) return ShowInfo("Úsek nebyl nalezen !"), false;
    if (!VidRoadExists(FRec->RoadNumber)) return ShowInfo("Neplatné číslo silnice !"), false;
    return true;
  }
  return false;
}

Ref<IVidFile> TfrmVidLap::OpenVidTable(std::string& Error) {
  TLayerVid* layer = Layer;
  const Ref<IjivManager> jiv = TablesJIV();
  TJivError error;
  Ref<IVidFile> vid;
  if (layer && jiv)
    vid = TVidFile::Open(jiv->SessionOpen(jiv->DefaultSession()), layer->DatabaseName(),
                         layer->Cfg()->ActVidMgrName(), "", error, false);
  if (!vid) Error = JivErrorText(error);
  return vid;
}

bool TfrmVidLap::UniqueCheck() {
  const bool road = cmbSit->currentIndex() == 1;
  if (FRec->LayerType == ltStn) {
    if (FRec->StreetLap.Crossing1 == 0 || FRec->StreetLap.Crossing2 == 0 || FRec->StreetNumber == 0)
      return ShowWarning("Uliční úsek nebyl vybrán !"), false;
  } else if (FRec->LayerType == ltRdn) {
    if (FRec->RoadLap.Junction1 == 0 || FRec->RoadLap.Junction2 == 0 || FRec->RoadNumber.empty())
      return ShowWarning("Silniční úsek nebyl vybrán !"), false;
  } else {
    return false;
  }
  const TDateTime date = ChosenDate();
  if (date == 0) return ShowWarning("Datum pořízení není zadán !"), false;
  const tVideoDirect direct = rbtProti->isChecked() ? vdBack : vdForward;
  const auto lane = static_cast<std::uint8_t>(edtLane->value());
  // An existing row keeps its key while direction and lane stay: a changed date alone is no
  // new key to test.
  if (FMode != dmNEW && direct == FRec->VideoDirect && lane == FRec->LaneNumber) return true;
  std::string error;
  const Ref<IVidFile> vid = OpenVidTable(error);
  if (!vid) {
    TLayerVid* layer = Layer;
    MessageJivOpenError("Soubor správce", layer ? layer->DatabaseName() : std::string(),
                        layer ? layer->Cfg()->ActVidMgrName() : std::string(), error);
    return false;
  }
  const std::int32_t a = Lap1Edi->text().toInt(), b = Lap2Edi->text().toInt();
  const bool exists = road ? vid->RecordExist(TRoadLap{a, b}, direct, lane, date)
                           : vid->RecordExist(TStreetLap{a, b}, direct, lane, date);
  vid->Close();
  if (exists) return ShowWarning("Záznam se zadanými parametry již existuje !"), false;
  return true;
}

void TfrmVidLap::OKBtnClick() {
  if (!FEdit || !FileLapCheck(true) || !UniqueCheck()) return;
  StoreInto();
  SetModalResult(mrOk);
}

void TfrmVidLap::StoreInto() {
  const std::int32_t a = Lap1Edi->text().toInt(), b = Lap2Edi->text().toInt();
  if (cmbSit->currentIndex() == 1) {
    FRec->LayerType = ltRdn;
    FRec->RoadLap = TRoadLap{a, b};
    FRec->RoadLapName = edtNazUs->text().toStdString();
    FRec->RoadNumber = edtCisSil->text().toStdString();
  } else {
    FRec->LayerType = ltStn;
    FRec->StreetLap = TStreetLap{a, b};
    FRec->StreetNumber = edtCisUl->text().toInt();
    FRec->StreetLapName = edtNazUs->text().toStdString();
    FRec->StreetName = edtNazUl->text().toStdString();
  }
  FRec->LapLength = edtLapLen->value();
  FRec->ReferVideo = !FFile.empty() ? FFile : edtSoubor->text().toStdString();
  switch (ChosenStorage()) {
    case svBlob:
      // A file-link film turning into a stored one: its bytes go through a copy in the temporary
      // folder, which the list reads and then removes.
      if (FRec->SavedVideo == svFileBlob && FRec->VideoFile) {
        const std::string copy =
            (std::filesystem::path(GetAppTempDir()) / LapFileNamePart(FFile.empty() ? FRec->ReferVideo : FFile)).string();
        if (SaveStream(FRec->VideoFile, copy)) FRec->ReferVideo = copy;
      }
      FRec->SavedVideo = svBlob;
      break;
    case svFileBlob:
      FRec->SavedVideo = svFileBlob;
      break;
    case svRefer:
      FRec->SavedVideo = svRefer;
      break;
  }
  FRec->VideoFile = nullptr;
  FRec->VideoDirect = rbtProti->isChecked() ? vdBack : vdForward;
  FRec->LaneNumber = static_cast<std::uint8_t>(edtLane->value());
  FRec->ProvideDate = ChosenDate();
  FRec->History.UpdateTime = Now();
  if (const Ref<ISysAdminMgr> sys = TablesSysAdmin()) FRec->History.UpdateUser = sys->ActiveUser();
}

void TfrmVidLap::VideoClick() {
  if (!FileLapCheck(false)) return;
  if (rbtRef->isChecked()) {
    const std::string path = FFile.empty() ? fneRef->text().toStdString() : FFile;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return ShowError("Videosoubor " + path + " nebyl nalezen !");
    if (!OpenInShell(path)) ShowError("Chyba při zobrazování dokumentu !");
    return;
  }
  if (!FRec->VideoFile) {
    TLapWaitCursor wait;
    std::string error;
    const Ref<IVidFile> vid = OpenVidTable(error);
    bool found = false;
    if (vid) {
      if (FRec->LayerType == ltStn)
        found = vid->RecordFind(FRec->StreetLap, FRec->VideoDirect, FRec->LaneNumber, FRec->ProvideDate, *FRec, true);
      else if (FRec->LayerType == ltRdn)
        found = vid->RecordFind(FRec->RoadLap, FRec->VideoDirect, FRec->LaneNumber, FRec->ProvideDate, *FRec, true);
      vid->Close();
    }
    if (!found || !FRec->VideoFile) return ShowError("Chyba načtení videodat !");
  }
  // The stored name never chooses a folder: only its file name part under the temporary folder.
  const std::string copy = (std::filesystem::path(GetAppTempDir()) / LapFileNamePart(FRec->ReferVideo)).string();
  std::error_code ec;
  if (!std::filesystem::exists(copy, ec)) {
    bool saved = false;
    try {
      saved = SaveStream(FRec->VideoFile, copy);
    } catch (...) {
      saved = false;
    }
    if (!saved) return ShowError("Chyba vytvoření dočasného videosouboru !");
  }
  // The copy stays: the player the shell starts may open it only later; the temporary folder is
  // cleaned with the application's.
  if (!OpenInShell(copy)) ShowError("Chyba při zobrazování dokumentu !");
}

void TfrmVidLap::CalClick() {
  TCalibrationRecs recs = ReadCalibrationBlob(FRec->Calibration);
  ShowCalibration(recs);
}

void TfrmVidLap::ShowInfo(const std::string& Text) { MessageInfo(Text); }
void TfrmVidLap::ShowWarning(const std::string& Text) { MessageWarning(Text); }
void TfrmVidLap::ShowError(const std::string& Text) { MessageError(Text); }

bool TfrmVidLap::AskFile(std::string& Path) {
  const QString file = QFileDialog::getOpenFileName(
      this, LapQ("Video soubor"), fneRef->text(),
      LapQ(std::string("Video soubory (") + VidFilmMasks + ")").replace(';', ' ') + LapQ(";;Všechny soubory (*.*)"));
  if (file.isEmpty()) return false;
  Path = file.toStdString();
  return true;
}

bool TfrmVidLap::OpenInShell(const std::string& Path) {
  // Only films of the listed kinds go to the program the desktop associates with them.
  if (!VidPlayableFile(Path)) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(LapQ(Path)));
}

void TfrmVidLap::ShowCalibration(const TCalibrationRecs& Recs) {
  TCalibrationRecs recs = Recs;
  TfrmCalibration::Execute(*FRec, recs);
}

bool TfrmVidLap::Execute(tVidFileRec* aRec, TModifyMode Mode, TLayerVid* aLayer) {
  TfrmVidLap dlg(aRec, true, Mode, MainForm());
  if (aLayer) dlg.Layer = aLayer;
  return dlg.ShowModalEx();
}

void TfrmVidLap::Execute(tVidFileRec* aRec, TLayerVid* aLayer) {
  TfrmVidLap dlg(aRec, false, dmEDIT, MainForm());
  if (aLayer) dlg.Layer = aLayer;
  dlg.ShowModalEx();
}

}  // namespace korvi
