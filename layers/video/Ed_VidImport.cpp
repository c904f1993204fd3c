#include "layers/video/Ed_VidImport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "layers/video/R_VidNet.h"
#include "layers/video/S_LayerVid.h"
#include "rtl/Format.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"
#include "ui/R_WaitCursor.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace fs = std::filesystem;

namespace {

QString IvQ(const std::string& S) { return QString::fromUtf8(S.c_str()); }
std::string IvS(const QString& S) { return S.toUtf8().toStdString(); }

// The full name cut to Width characters by leaving out the middle of its folder.
std::string ShortFileName(const std::string& File, std::size_t Width) {
  const QString f = IvQ(File);
  if (static_cast<std::size_t>(f.size()) <= Width) return File;
  const QString name = IvQ(fs::path(File).filename().string());
  const qsizetype head = static_cast<qsizetype>(Width) - name.size() - 4;
  if (head <= 0) return IvS(QString("...") + name.right(static_cast<qsizetype>(Width) - 3));
  return IvS(f.left(head) + ".../" + name);
}

}  // namespace

TfrmImportVid::TfrmImportVid(const tVidMgrRec& Rec, const std::string& Database, QWidget* Owner)
    : TxForm(Owner), FRec(Rec), FDatabase(Database) {
  setObjectName("frmImportVid");
  setWindowTitle(IvQ("Naplnění správce videopasportu:    " + Rec.VidMgrName));
  auto* paths = new QGridLayout;
  paths->addWidget(new QLabel(IvQ("Cesta k video souborům :")), 0, 0);
  dreVideo = new QLineEdit;
  dreVideo->setObjectName("dreVideo");
  btnVideo = new QPushButton("...");
  btnVideo->setObjectName("btnVideo");
  btnVideo->setFixedWidth(28);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(dreVideo);
  folderRow->addWidget(btnVideo);
  paths->addLayout(folderRow, 0, 1);
  paths->addWidget(new QLabel(IvQ("Přípona video souborů :")), 1, 0);
  edtExt = new QLineEdit;
  edtExt->setObjectName("edtExt");
  edtExt->setToolTip(IvQ("více přípon se odděluje středníkem"));
  paths->addWidget(edtExt, 1, 1);
  chbSub = new QCheckBox(IvQ("zpracovávat podadresáře"));
  chbSub->setObjectName("chbSub");
  paths->addWidget(chbSub, 2, 1);

  grbSet = new QGroupBox(IvQ(" Nastavení "));
  grbSet->setObjectName("grbSet");
  auto* set = new QVBoxLayout(grbSet);
  chbKal = new QCheckBox(IvQ("zpracovávat soubory kalibrace"));
  chbKal->setObjectName("chbKal");
  chbClear = new QCheckBox(IvQ("před importem vyprázdnit správce"));
  chbClear->setObjectName("chbClear");
  rbtBlob = new QRadioButton(IvQ("obsah video souboru uložit do BLOBu"));
  rbtBlob->setObjectName("rbtBlob");
  rbtBlob->setToolTip(IvQ("obsah video souboru se zapíše do správce,\naplikace je nezávislá na původním video souboru"));
  rbtBlobRef = new QRadioButton(IvQ("umístění a název video souboru zapsat do BLOBu s odkazem"));
  rbtBlobRef->setObjectName("rbtBlobRef");
  rbtBlobRef->setToolTip(IvQ("Do položky typu BLOB se zapíše název a umístění video souboru.\nUživatel nemusí "
                             "fyzicky vidět na video soubor, jeho obsah je posílán přes Pondex."));
  rbtRef = new QRadioButton(IvQ("zapsat umístění a název video souboru"));
  rbtRef->setObjectName("rbtRef");
  rbtRef->setToolTip(IvQ("Ve správci se pamatuje umístění a název video souboru.\nUživatel musí mít video "
                         "soubor přístupný."));
  // The two forms of a reference are a choice of their own, apart from the storage.
  auto* refBox = new QWidget;
  auto* refRow = new QVBoxLayout(refBox);
  refRow->setContentsMargins(24, 0, 0, 0);
  rbtUnc = new QRadioButton(IvQ("zapisovat síťovou (UNC) cestu"), refBox);
  rbtUnc->setObjectName("rbtUnc");
  rbtMap = new QRadioButton(IvQ("zapisovat mapovanou cestu"), refBox);
  rbtMap->setObjectName("rbtMap");
  refRow->addWidget(rbtUnc);
  refRow->addWidget(rbtMap);
  for (QWidget* w : std::initializer_list<QWidget*>{chbKal, chbClear, rbtBlob, rbtBlobRef, rbtRef, refBox})
    set->addWidget(w);
  auto* level = new QHBoxLayout;
  level->addWidget(new QLabel(IvQ("Videosoubory navázat na : ")));
  cmbLevel = new QComboBox;
  cmbLevel->setObjectName("cmbLevel");
  level->addWidget(cmbLevel, 1);
  set->addLayout(level);

  auto* counts = new QGridLayout;
  counts->addWidget(new QLabel(IvQ("Zpracováno souborů :")), 0, 0);
  lblOK = new QLabel("0");
  lblOK->setObjectName("lblOK");
  counts->addWidget(lblOK, 0, 1);
  lblCal = new QLabel(IvQ("( zpracováno souborů :             )"));
  lblCal->setObjectName("lblCal");
  counts->addWidget(lblCal, 0, 2);
  lblNumCal = new QLabel("0");
  lblNumCal->setObjectName("lblNumCal");
  counts->addWidget(lblNumCal, 0, 3);
  counts->addWidget(new QLabel(IvQ("Nezařazeno souborů :")), 1, 0);
  lblErr = new QLabel("0");
  lblErr->setObjectName("lblErr");
  counts->addWidget(lblErr, 1, 1);
  counts->setColumnStretch(4, 1);

  auto button = [this](const char* Name, const char* Text, const char* Hint) {
    auto* b = new QPushButton(IvQ(Text), this);
    b->setObjectName(Name);
    if (*Hint) b->setToolTip(IvQ(Hint));
    return b;
  };
  sbtTest = button("sbtTest", "Testovat video soubory", "Kontrola existence uličního úseku, \nk němuž je video soubor vztažen.");
  sbtDelVid = button("sbtDelVid", "Smazat video soubory",
                     "Vyhledá a po potvrzení smaže video soubory\nvázané k neexistujícím úsekům.");
  sbtLoad = button("sbtLoad", "Nahrát", "Nahrát uložené parametry");
  sbtSave = button("sbtSave", "Uložit", "Uložené nastavené parametry");
  sbtStart = button("sbtStart", "Start", "");
  sbtPrerus = button("sbtPrerus", "Přerušit", "");
  sbtKonec = button("sbtKonec", "Konec", "");
  auto* tools = new QHBoxLayout;
  tools->addWidget(sbtTest);
  tools->addWidget(sbtDelVid);
  tools->addStretch();
  tools->addWidget(sbtLoad);
  tools->addWidget(sbtSave);
  auto* run = new QHBoxLayout;
  run->addWidget(sbtStart);
  run->addWidget(sbtPrerus);
  run->addStretch();
  run->addWidget(sbtKonec);
  stbStatus = new QStatusBar(this);
  stbStatus->setObjectName("stbStatus");
  stbStatus->setSizeGripEnabled(false);

  auto* all = new QVBoxLayout(this);
  all->addLayout(paths);
  all->addWidget(grbSet);
  all->addLayout(counts);
  all->addLayout(tools);
  all->addLayout(run);
  all->addWidget(stbStatus);
  resize(520, 480);

  if (VidStreetNetThere()) cmbLevel->addItem(IvQ("uliční síť"), int(ltStn));
  if (VidRoadNetThere()) cmbLevel->addItem(IvQ("silniční síť"), int(ltRdn));
  if (cmbLevel->count() > 0) cmbLevel->setCurrentIndex(0);

  connect(btnVideo, &QPushButton::clicked, this, [this] {
    const QString dir = QFileDialog::getExistingDirectory(this, IvQ("Cesta k video souborům"), dreVideo->text());
    if (!dir.isEmpty()) dreVideo->setText(dir);
  });
  for (QRadioButton* r : {rbtBlob, rbtBlobRef, rbtRef})
    connect(r, &QRadioButton::toggled, this, [this] { UpdateRef(); });
  connect(chbKal, &QCheckBox::toggled, this, [this] { ShowCounts(); });
  connect(sbtTest, &QPushButton::clicked, this, [this] { TestClick(); });
  connect(sbtDelVid, &QPushButton::clicked, this, [this] { DelVidClick(); });
  connect(sbtLoad, &QPushButton::clicked, this, [this] { LoadClick(); });
  connect(sbtSave, &QPushButton::clicked, this, [this] { SaveClick(); });
  connect(sbtStart, &QPushButton::clicked, this, [this] { StartClick(); });
  connect(sbtPrerus, &QPushButton::clicked, this, [this] { PrerusClick(); });
  connect(sbtKonec, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

  FFill.OnFile = [this](const std::string& File) { stbStatus->showMessage(IvQ("  " + ShortFileName(File, 60))); };
  FFill.OnCounts = [this] { ShowCounts(); };
  FFill.ProcessMessages = [] { ProcessMessagesThrottled(100); };
  FFill.ConfirmInterrupt = [this] { return Ask("Přerušit zpracování video souborů ?"); };

  LoadSettings();
  SetRunning(false);
  ShowCounts();
  dreVideo->setFocus();
}

TfrmImportVid::~TfrmImportVid() = default;

std::string TfrmImportVid::SettingsSection() { return FormStorage().Section() + "\\ImportVid"; }

void TfrmImportVid::LoadSettings() {
  TVidImportParams p;
  if (const Ref<IMapCfgStorage> s = FormStorage().Storage()) {
    const std::string sec = SettingsSection();
    p.Path = s->ReadString(sec, "Path", "");
    p.Ext = s->ReadString(sec, "Ext", "MPG");
    p.Sub = s->ReadBool(sec, "Sub", true);
    p.Cal = s->ReadBool(sec, "Cal", true);
    p.Clear = s->ReadBool(sec, "Clear", true);
    p.Blob = s->ReadBool(sec, "Blob", false);
    p.BlobRef = s->ReadBool(sec, "BlobRef", false);
    p.Ref = s->ReadBool(sec, "Ref", true);
    p.Unc = s->ReadBool(sec, "Unc", true);
    p.Map = s->ReadBool(sec, "Map", false);
  }
  p.TypeNet = 0;
  SetParams(p);
}

void TfrmImportVid::SaveSettings() {
  const Ref<IMapCfgStorage> s = FormStorage().Storage();
  if (!s) return;
  const TVidImportParams p = Params();
  const std::string sec = SettingsSection();
  s->WriteString(sec, "Path", p.Path);
  s->WriteString(sec, "Ext", p.Ext);
  s->WriteBool(sec, "Sub", p.Sub);
  s->WriteBool(sec, "Cal", p.Cal);
  s->WriteBool(sec, "Clear", p.Clear);
  s->WriteBool(sec, "Blob", p.Blob);
  s->WriteBool(sec, "BlobRef", p.BlobRef);
  s->WriteBool(sec, "Ref", p.Ref);
  s->WriteBool(sec, "Unc", p.Unc);
  s->WriteBool(sec, "Map", p.Map);
}

TVidImportParams TfrmImportVid::Params() const {
  TVidImportParams p;
  p.Path = IvS(dreVideo->text());
  p.Ext = IvS(edtExt->text());
  p.Sub = chbSub->isChecked();
  p.Cal = chbKal->isChecked();
  p.Clear = chbClear->isChecked();
  p.Blob = rbtBlob->isChecked();
  p.BlobRef = rbtBlobRef->isChecked();
  p.Ref = rbtRef->isChecked();
  p.Unc = rbtUnc->isChecked();
  p.Map = rbtMap->isChecked();
  p.TypeNet = cmbLevel->currentIndex() < 0 ? 0 : cmbLevel->currentIndex();
  return p;
}

void TfrmImportVid::SetParams(const TVidImportParams& P) {
  dreVideo->setText(IvQ(P.Path));
  edtExt->setText(IvQ(P.Ext));
  chbSub->setChecked(P.Sub);
  chbKal->setChecked(P.Cal);
  chbClear->setChecked(P.Clear);
  // One storage is always chosen: the first one set, else a reference.
  (P.Blob ? rbtBlob : P.BlobRef ? rbtBlobRef : rbtRef)->setChecked(true);
  (P.Map && !P.Unc ? rbtMap : rbtUnc)->setChecked(true);
  if (P.TypeNet >= 0 && P.TypeNet < cmbLevel->count()) cmbLevel->setCurrentIndex(P.TypeNet);
  UpdateRef();
}

void TfrmImportVid::UpdateRef() {
  const bool on = rbtRef->isChecked() && !FRun;
  rbtUnc->setEnabled(on);
  rbtMap->setEnabled(on);
}

void TfrmImportVid::ShowCounts() {
  lblNumCal->setText(chbKal->isChecked() ? QString::number(FFill.NumCal) : QString("--"));
  lblOK->setText(QString::number(FFill.NumOK));
  lblErr->setText(QString::number(FFill.NumErr));
}

void TfrmImportVid::SetRunning(bool Running) {
  FRun = Running;
  for (QWidget* w : std::initializer_list<QWidget*>{dreVideo, btnVideo, edtExt, chbSub, grbSet})
    w->setEnabled(!Running);
  sbtPrerus->setEnabled(Running);
  for (QPushButton* b : {sbtLoad, sbtSave, sbtTest, sbtDelVid, sbtStart}) b->setEnabled(!Running);
  sbtStart->setEnabled(!Running && cmbLevel->count() > 0);
  sbtTest->setEnabled(!Running && cmbLevel->count() > 0);
  sbtDelVid->setEnabled(!Running && cmbLevel->count() > 0);
  UpdateRef();
  if (!Running) stbStatus->clearMessage();
}

bool TfrmImportVid::CheckEntries() {
  std::error_code ec;
  const std::string path = IvS(dreVideo->text());
  if (path.empty() || !fs::is_directory(path, ec)) {
    ShowInfo("Neplatná cesta k video souborům.");
    return false;
  }
  if (VidImportExtensions(IvS(edtExt->text())).empty()) {
    ShowInfo("Neplatná přípona video souborů.");
    return false;
  }
  return true;
}

void TfrmImportVid::Run(TVidFillMode Mode) {
  FFill.Params = Params();
  FFill.Net = cmbLevel->currentIndex() >= 0 ? static_cast<TLayerType>(cmbLevel->currentData().toInt()) : ltStn;
  FFill.NumCal = FFill.NumOK = FFill.NumErr = 0;
  ShowCounts();
  SetRunning(true);
  try {
    if (Mode == vfmImport) {
      std::string error;
      int count = 0;
      const bool ok = VidFillManager(FFill, FDatabase, FRec.VidMgrName, FRec.Description, error, count);
      SetRunning(false);
      ShowCounts();
      if (!ok) return ShowError(error);
      FRec.RecordCount = count;
      FResult = count > 0;
    } else {
      FFill.Walk(Mode, nullptr, nullptr);
      SetRunning(false);
      ShowCounts();
    }
  } catch (...) {
    SetRunning(false);
    throw;
  }
  if (Mode == vfmDelete) {
    std::vector<TVidRejected> missing;
    for (const TVidRejected& r : FFill.Rejected)
      if (r.Code == vrcNoLap) missing.push_back(r);
    if (missing.empty()) return ShowInfo("Video soubory bez vazby na úseky nebyly nalezeny.");
    ShowReport("Video soubory bez vazby na úsek", missing);
    if (!Ask("Smazat video soubory bez vazby na úsek ?")) return;
    ProgressStart(pmProgress, static_cast<int>(missing.size()), "Průběh mazání nenalezených úseků",
                  "Chcete skutečně přerušit průběh?");
    for (const TVidRejected& r : missing) {
      std::error_code ec;
      if (!fs::remove(r.Rec.ReferVideo, ec)) ProgressError("Chyba mazání videosouboru: " + r.Rec.ReferVideo);
      ProgressIncrement();
      if (ProgressInterrupted()) break;
    }
    ProgressDone();
  } else if (!FFill.Rejected.empty()) {
    ShowReport("Chyby ve video souborech", FFill.Rejected);
  }
}

void TfrmImportVid::StartClick() {
  if (FRun || !CheckEntries()) return;
  Run(vfmImport);
}

void TfrmImportVid::TestClick() {
  if (FRun || !CheckEntries()) return;
  Run(vfmTest);
}

void TfrmImportVid::DelVidClick() {
  if (FRun || !CheckEntries()) return;
  Run(vfmDelete);
}

void TfrmImportVid::PrerusClick() {
  if (FRun) FFill.Interrupt = 1;
}

bool TfrmImportVid::LoadParams(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in.is_open()) {
    ShowError("Chyba otevření INI souboru !");
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    ShowError("Chyba otevření INI souboru !");
    return false;
  }
  SetParams(ReadVidImportParams(text));
  return true;
}

bool TfrmImportVid::SaveParams(const std::string& FileName) {
  std::string text;
  {
    std::ifstream in(FileName, std::ios::binary);
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
  out << WriteVidImportParams(text, Params());
  out.close();
  if (!out) {
    ShowError("Chyba otevření INI souboru !");
    return false;
  }
  return true;
}

void TfrmImportVid::LoadClick() {
  if (FRun) return;
  const std::string file = ChooseParamFile(false);
  if (!file.empty()) LoadParams(file);
}

void TfrmImportVid::SaveClick() {
  if (FRun) return;
  const std::string file = ChooseParamFile(true);
  if (!file.empty()) SaveParams(file);
}

std::string TfrmImportVid::ChooseParamFile(bool Save) {
  const QString filter = IvQ("Soubor INI (*.ini)");
  const QString f = Save ? QFileDialog::getSaveFileName(this, IvQ("Uložení parametrů"), QString(), filter)
                         : QFileDialog::getOpenFileName(this, IvQ("Nahrání parametrů"), QString(), filter);
  std::string name = IvS(f);
  if (Save && !name.empty() && fs::path(name).extension().empty()) name += ".ini";
  return name;
}

void TfrmImportVid::ShowReport(const std::string& Title, const std::vector<TVidRejected>& Rejected) {
  TWaitCursor wait;
  auto report = MakeRef<THtmlReport>(Title);
  std::string html = "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\"><tr>";
  for (const char* h : {"Soubor", "Popis chyby", "Úsek", "Síť", "Směr", "Datum"})
    html += "<th>" + HtmlEncode(h) + "</th>";
  html += "</tr>";
  for (const std::vector<std::string>& row : VidRejectedRows(Rejected)) {
    html += "<tr>";
    for (const std::string& cell : row) html += "<td>" + HtmlEncode(cell) + "</td>";
    html += "</tr>";
  }
  html += "</table>";
  report->Add(html);
  report->Show();
}

void TfrmImportVid::ShowInfo(const std::string& Text) { MessageInfo(Text); }
void TfrmImportVid::ShowError(const std::string& Text) { MessageError(Text); }
bool TfrmImportVid::Ask(const std::string& Text) { return MessageQuestion(Text); }

void TfrmImportVid::AfterShow() { ShowCounts(); }

void TfrmImportVid::done(int Result) {
  // A run in progress ends first (with "Přerušit").
  if (FRun) return;
  SaveSettings();
  TxForm::done(Result);
}

bool TfrmImportVid::Execute(tVidMgrRec& aRec) {
  TLayerVid* layer = VidLayer();
  if (!layer) return false;
  TfrmImportVid dlg(aRec, layer->DatabaseName(), MainForm());
  dlg.ShowModalEx();
  if (dlg.Result()) aRec = dlg.Rec();
  return dlg.Result();
}

}  // namespace korvi
