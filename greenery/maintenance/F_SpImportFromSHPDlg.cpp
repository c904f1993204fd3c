#include "greenery/maintenance/F_SpImportFromSHPDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "exchange/R_DbfSession.h"
#include "ui/I_MapCfg.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace fs = std::filesystem;

namespace {

QString SpDlgQ(const std::string& S) { return QString::fromStdString(S); }
std::string SpDlgUpper(const std::string& S) { return SpDlgQ(S).toUpper().toStdString(); }

}  // namespace

std::string DirWithDelimiter(const std::string& Text) {
  const std::string t = SpDlgQ(Text).trimmed().toStdString();
  if (t.empty()) return t;
  return t.back() == '/' ? t : t + "/";
}

bool SpImportNameAccepted(const std::string& FileName, const std::string& Mask) {
  if (Mask.empty()) return true;
  const std::string own = SpDlgUpper(fs::path(FileName).filename().string());
  for (const QString& part : SpDlgQ(Mask).split(';', Qt::SkipEmptyParts)) {
    std::string name = fs::path(part.toStdString()).filename().string();
    if (SpDlgUpper(fs::path(name).extension().string()) != ".SHP") name += ".SHP";
    if (own == SpDlgUpper(name)) return true;
  }
  return false;
}

TSpImportFromSHPDlg::TSpImportFromSHPDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("SpImportFromSHPDlg");
  setWindowTitle(SpDlgQ("Speciální import objektů z SHP (Lomnov)"));
  Build();
  setMinimumSize(490, 400);
  First = true;
  FCoordType = ctJTSK;
}

TSpImportFromSHPDlg::~TSpImportFromSHPDlg() = default;

void TSpImportFromSHPDlg::Build() {
  auto* v = new QVBoxLayout(this);
  grbVstup = new QGroupBox(this);
  grbVstup->setObjectName("grbVstup");
  auto* g = new QVBoxLayout(grbVstup);
  pnlDir = new QWidget(grbVstup);
  pnlDir->setObjectName("pnlDir");
  auto* d = new QGridLayout(pnlDir);
  d->setContentsMargins(0, 0, 0, 0);
  Label2 = new QLabel(SpDlgQ("Zdrojový adresář:"), pnlDir);
  dreVstup = new QLineEdit(pnlDir);
  dreVstup->setObjectName("dreVstup");
  dreVstup->setReadOnly(true);  // chosen through the folder dialog only
  dreVstupBtn = new QToolButton(pnlDir);
  dreVstupBtn->setObjectName("dreVstupBtn");
  dreVstupBtn->setText(SpDlgQ("..."));
  dreVstupBtn->setToolTip(SpDlgQ("Zdrojový adresář"));
  chbSubAdr = new QCheckBox(SpDlgQ(".. zpracovávat podadresáře"), pnlDir);
  chbSubAdr->setObjectName("chbSubAdr");
  chbSubAdr->setChecked(true);
  chbFiltr = new QCheckBox(SpDlgQ(".. filtrovat soubory"), pnlDir);
  chbFiltr->setObjectName("chbFiltr");
  FileMaskaEd = new QLineEdit(SpDlgQ("pob;pob_l;pob_p;"), pnlDir);
  FileMaskaEd->setObjectName("FileMaskaEd");
  FileMaskaEd->setToolTip(SpDlgQ("Jména souborů oddělených středníkem"));
  FileMaskaEd->setEnabled(false);
  d->addWidget(Label2, 0, 0, 1, 3);
  d->addWidget(dreVstup, 1, 0, 1, 2);
  d->addWidget(dreVstupBtn, 1, 2);
  d->addWidget(chbSubAdr, 2, 0);
  d->addWidget(chbFiltr, 3, 0);
  d->addWidget(FileMaskaEd, 3, 1, 1, 2);
  g->addWidget(pnlDir);
  auto* bar = new QHBoxLayout;
  Label7 = new QLabel(SpDlgQ("Soubory SHP ve zvoleném adresáři či podadreasářích"), grbVstup);
  AllSpdBtn = new QToolButton(grbVstup);
  AllSpdBtn->setObjectName("AllSpdBtn");
  AllSpdBtn->setText(SpDlgQ("+"));
  AllSpdBtn->setToolTip(SpDlgQ("Označit všechny soubory"));
  AllSpdBtn->setEnabled(false);
  NoneSpdBtn = new QToolButton(grbVstup);
  NoneSpdBtn->setObjectName("NoneSpdBtn");
  NoneSpdBtn->setText(SpDlgQ("−"));
  NoneSpdBtn->setToolTip(SpDlgQ("Zrušit označení souborů"));
  NoneSpdBtn->setEnabled(false);
  sbtPrerusNacitani = new QToolButton(grbVstup);
  sbtPrerusNacitani->setObjectName("sbtPrerusNacitani");
  sbtPrerusNacitani->setText(SpDlgQ("Přerušit načítání"));
  sbtPrerusNacitani->setVisible(false);
  bar->addWidget(Label7, 1);
  bar->addWidget(sbtPrerusNacitani);
  bar->addWidget(AllSpdBtn);
  bar->addWidget(NoneSpdBtn);
  g->addLayout(bar);
  FileChlb = new QListWidget(grbVstup);
  FileChlb->setObjectName("FileChlb");
  g->addWidget(FileChlb, 1);
  auto* opts = new QGridLayout;
  lblTextEncoding = new QLabel(SpDlgQ("Kódování textů :"), grbVstup);
  cmbTextEncoding = new QComboBox(grbVstup);
  cmbTextEncoding->setObjectName("cmbTextEncoding");
  for (const char* t : {"Windows-1250", "Latin 2 (ISO 8859-2)", "UTF8", "ANSI", "Ignorovat"})
    cmbTextEncoding->addItem(SpDlgQ(t));
  cmbTextEncoding->setCurrentIndex(-1);
  Label1 = new QLabel(SpDlgQ("Formát vstupních souřadnic : "), grbVstup);
  cmbCoord = new QComboBox(grbVstup);
  cmbCoord->setObjectName("cmbCoord");
  cmbCoord->addItem(SpDlgQ("JTSK"));
  cmbCoord->addItem(SpDlgQ("WGS84"));
  cmbCoord->setCurrentIndex(0);
  opts->addWidget(lblTextEncoding, 0, 0);
  opts->addWidget(cmbTextEncoding, 0, 1);
  opts->addWidget(Label1, 1, 0);
  opts->addWidget(cmbCoord, 1, 1);
  opts->setColumnStretch(2, 1);
  g->addLayout(opts);
  v->addWidget(grbVstup, 1);
  BtnPanel = new QWidget(this);
  BtnPanel->setObjectName("BtnPanel");
  auto* b = new QHBoxLayout(BtnPanel);
  b->addStretch(1);
  OKBtn = new QPushButton(SpDlgQ("OK"), BtnPanel);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setEnabled(false);
  CancelBtn = new QPushButton(SpDlgQ("Návrat"), BtnPanel);
  CancelBtn->setObjectName("CancelBtn");
  b->addWidget(OKBtn);
  b->addWidget(CancelBtn);
  v->addWidget(BtnPanel);
  connect(dreVstupBtn, &QToolButton::clicked, this, [this] { ChooseFolder(); });
  connect(chbFiltr, &QCheckBox::clicked, this, [this] { chbFiltrClick(); });
  connect(chbSubAdr, &QCheckBox::clicked, this, [this] { chbFiltrClick(); });
  connect(AllSpdBtn, &QToolButton::clicked, this, [this] { AllSpdBtnClick(); });
  connect(NoneSpdBtn, &QToolButton::clicked, this, [this] { NoneSpdBtnClick(); });
  connect(sbtPrerusNacitani, &QToolButton::clicked, this, [this] { sbtPrerusNacitaniClick(); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

std::string TSpImportFromSHPDlg::Section() { return FormStorage().Section() + "\\SpImportFromSHP"; }

void TSpImportFromSHPDlg::AfterShow() {
  if (!First) return;
  First = false;
  if (const Ref<IMapCfgStorage> cfg = MapCfgDyn()) {
    const std::string s = Section();
    dreVstup->setText(SpDlgQ(cfg->ReadString(s, "SrcDir", dreVstup->text().toStdString())));
    chbSubAdr->setChecked(cfg->ReadBool(s, "SetSubAdr", chbSubAdr->isChecked()));
    chbFiltr->setChecked(cfg->ReadBool(s, "SetFiltr", chbFiltr->isChecked()));
    const int enc = cfg->ReadInteger(s, "TextEncoding", cmbTextEncoding->currentIndex());
    cmbTextEncoding->setCurrentIndex(enc >= -1 && enc < cmbTextEncoding->count() ? enc : -1);
    const int coord = cfg->ReadInteger(s, "CoordType", 0) & 0xFF;
    cmbCoord->setCurrentIndex(coord < cmbCoord->count() ? coord : 0);
  }
  FCoordType = cmbCoord->currentIndex() == 1 ? ctWGS : ctJTSK;
  FileMaskaEd->setEnabled(chbFiltr->isChecked());
  QCoreApplication::processEvents();
  // The remembered folder is searched at once; one that is gone leaves the list empty.
  const std::string dir = dreVstup->text().toStdString();
  std::error_code ec;
  if (!dir.empty() && !fs::is_directory(dir, ec)) {
    FileChlb->clear();
    EnableList(false);
    return;
  }
  dreVstupAfterDialog(dir, true);
}

void TSpImportFromSHPDlg::hideEvent(QHideEvent* Event) {
  if (!First)
    if (const Ref<IMapCfgStorage> cfg = MapCfgDyn()) {
      const std::string s = Section();
      FCoordType = cmbCoord->currentIndex() == 1 ? ctWGS : ctJTSK;
      cfg->WriteString(s, "SrcDir", dreVstup->text().toStdString());
      cfg->WriteBool(s, "SetSubAdr", chbSubAdr->isChecked());
      cfg->WriteBool(s, "SetFiltr", chbFiltr->isChecked());
      cfg->WriteInteger(s, "TextEncoding", cmbTextEncoding->currentIndex());
      cfg->WriteInteger(s, "CoordType", cmbCoord->currentIndex());
    }
  TxForm::hideEvent(Event);
}

void TSpImportFromSHPDlg::ChooseFolder() {
  const QString dir = QFileDialog::getExistingDirectory(this, SpDlgQ("Zdrojový adresář"), dreVstup->text());
  if (dir.isEmpty()) return;  // not confirmed
  dreVstup->setText(dir);
  dreVstupAfterDialog(dir.toStdString(), true);
}

void TSpImportFromSHPDlg::EnableList(bool Exists) {
  const bool any = Exists && FileChlb->count() > 0;
  FileChlb->setEnabled(Exists);
  OKBtn->setEnabled(any);
  NoneSpdBtn->setEnabled(any);
  AllSpdBtn->setEnabled(any);
}

void TSpImportFromSHPDlg::dreVstupAfterDialog(const std::string& Name, bool Confirmed) {
  if (!Confirmed) return;
  if (!Name.empty()) {
    GainFileNames(Name);
    EnableList(true);
  } else {
    FileChlb->clear();
    EnableList(false);
  }
}

void TSpImportFromSHPDlg::chbFiltrClick() {
  FileMaskaEd->setEnabled(chbFiltr->isChecked());
  const std::string dir = dreVstup->text().toStdString();
  std::error_code ec;
  const bool exists = !dir.empty() && fs::is_directory(dir, ec);
  if (exists) GainFileNames(dir);
  else FileChlb->clear();
  EnableList(exists);
}

void TSpImportFromSHPDlg::ScanDir(const std::string& Dir, bool& Abort, qint64& Last) {
  std::error_code ec;
  std::vector<fs::directory_entry> files, dirs;
  for (fs::directory_iterator it(Dir, ec), end; !ec && it != end; it.increment(ec)) {
    // Links to folders are not followed: a link back up would search for ever.
    if (it->is_symlink(ec) && it->is_directory(ec)) continue;
    if (it->is_directory(ec)) dirs.push_back(*it);
    else if (it->is_regular_file(ec)) files.push_back(*it);
  }
  const auto byName = [](const fs::directory_entry& A, const fs::directory_entry& B) { return A.path() < B.path(); };
  std::sort(files.begin(), files.end(), byName);
  std::sort(dirs.begin(), dirs.end(), byName);
  QElapsedTimer clock;
  clock.start();
  const std::string mask = chbFiltr->isChecked() ? FileMaskaEd->text().toStdString() : std::string();
  for (const fs::directory_entry& f : files) {
    const std::string name = f.path().filename().string();
    if (SpDlgUpper(f.path().extension().string()) == ".SHP" && SpImportNameAccepted(name, mask)) {
      auto* item = new QListWidgetItem(SpDlgQ(DirWithDelimiter(Dir) + name), FileChlb);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
    }
    if (clock.elapsed() - Last >= 100) {
      QCoreApplication::processEvents();
      Last = clock.elapsed();
    }
    Abort = FPrerus;
    if (Abort) return;
  }
  if (!chbSubAdr->isChecked()) return;
  for (const fs::directory_entry& d : dirs) {
    ScanDir(d.path().string(), Abort, Last);
    if (Abort) return;
  }
}

void TSpImportFromSHPDlg::GainFileNames(const std::string& Dir) {
  FileChlb->clear();
  if (Dir.empty()) return;
  const std::string d = DirWithDelimiter(Dir);
  sbtPrerusNacitani->setVisible(true);
  for (QWidget* w : std::initializer_list<QWidget*>{dreVstup, dreVstupBtn, FileChlb, chbSubAdr, chbFiltr, FileMaskaEd,
                                                    NoneSpdBtn, AllSpdBtn, CancelBtn, OKBtn})
    w->setEnabled(false);
  FPrerus = false;
  bool abort = false;
  qint64 last = 0;
  ScanDir(d.size() > 1 ? d.substr(0, d.size() - 1) : d, abort, last);
  sbtPrerusNacitani->setVisible(false);
  for (QWidget* w : std::initializer_list<QWidget*>{FileChlb, chbSubAdr, chbFiltr, dreVstup, dreVstupBtn, CancelBtn, OKBtn})
    w->setEnabled(true);
  FileMaskaEd->setEnabled(chbFiltr->isChecked());
  FPrerus = false;
}

void TSpImportFromSHPDlg::AllSpdBtnClick() {
  for (int i = 0; i < FileChlb->count(); ++i) FileChlb->item(i)->setCheckState(Qt::Checked);
}

void TSpImportFromSHPDlg::NoneSpdBtnClick() {
  for (int i = 0; i < FileChlb->count(); ++i) FileChlb->item(i)->setCheckState(Qt::Unchecked);
}

std::vector<std::string> TSpImportFromSHPDlg::Files() const {
  std::vector<std::string> r;
  for (int i = 0; i < FileChlb->count(); ++i) r.push_back(FileChlb->item(i)->text().toStdString());
  return r;
}

std::vector<std::string> TSpImportFromSHPDlg::MarkedFiles() const {
  std::vector<std::string> r;
  for (int i = 0; i < FileChlb->count(); ++i)
    if (FileChlb->item(i)->checkState() == Qt::Checked) r.push_back(FileChlb->item(i)->text().toStdString());
  return r;
}

bool TSpImportFromSHPDlg::Question(const std::string& Text) { return MessageQuestion(Text); }
void TSpImportFromSHPDlg::Warning(const std::string& Text) { MessageWarning(Text); }

bool TSpImportFromSHPDlg::EnsureSession() {
  if (!DbfSessionName().empty()) return true;
  MessageError("DBF session create error!<BR>Message: " + std::string("relaci databáze dBase nelze vytvořit"));
  return false;
}

void TSpImportFromSHPDlg::OKBtnClick() {
  if (!Question("Skutečně požadujete provést import?")) return;
  if (FileChlb->count() == 0) {
    Warning("Nejsou vybrány vstupní soubory \"shapefile\" !");
    return;
  }
  const std::vector<std::string> marked = MarkedFiles();
  if (marked.empty()) {
    Warning("Není zadán ani jeden vstupní soubor ke zpracování!");
    return;
  }
  if (!EnsureSession()) return;
  for (QWidget* w : std::initializer_list<QWidget*>{grbVstup, OKBtn, CancelBtn}) w->setEnabled(false);
  struct TEnable {
    TSpImportFromSHPDlg* D;
    ~TEnable() {
      for (QWidget* w : std::initializer_list<QWidget*>{D->grbVstup, D->OKBtn, D->CancelBtn}) w->setEnabled(true);
    }
  } enable{this};
  FCoordType = cmbCoord->currentIndex() == 1 ? ctWGS : ctJTSK;
  const std::function<TSpImportSite()>& site = SpImportProgramSite();
  TSpImportRun run(site ? site() : TSpImportSite{});
  run.ImportFiles(marked, FileChlb->count(), static_cast<TSpTextEncoding>(cmbTextEncoding->currentIndex()),
                  FCoordType);
  FPocetObjektu = run.FPocetObjektu;
  FPocetSvaz = run.FPocetSvaz;
}

void TSpImportFromSHPDlg::Execute() {
  TxForm::ExecuteInstance([]() -> TxForm* { return new TSpImportFromSHPDlg(MainForm()); }, "TSpImportFromSHPDlg");
}

}  // namespace korvi
