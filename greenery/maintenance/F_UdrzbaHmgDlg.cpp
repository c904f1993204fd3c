#include "greenery/maintenance/F_UdrzbaHmgDlg.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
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

#include "dbaccess/tables/I_TableMgrs.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "ui/I_MapCfg.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"
#include "ui/T_Progress.h"

namespace korvi {

namespace {

namespace fs = std::filesystem;

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

const char* const FileFilter = "Talvoka database files (*.nx3);;All files (*.*)";

std::string SessionOfPair() {
  if (TUdrzbaHmgDlg::LocalSession) return TUdrzbaHmgDlg::LocalSession();
  const Ref<IjivManager> jiv = TablesJIV();
  return jiv ? jiv->DefaultSession() : std::string();
}

}  // namespace

std::function<std::string()> TUdrzbaHmgDlg::LocalSession;

TUdrzbaHmgDlg::TUdrzbaHmgDlg(QWidget* Owner, bool Import) : TxForm(Owner), FImport(Import) {
  setObjectName(Import ? "ImportHMGDlg" : "ExportHMGDlg");
  setWindowTitle(Q(Import ? "Import termínů (harmonogramu) operací oblastí údržby"
                          : "Export termínů (harmonogramu) operací oblastí údržby"));
  Build();
  // The caption is longer than the form's controls are wide: the window stands wide enough for its
  // title bar to show it whole (in the bold face of a title, beside the icon and three buttons).
  QFont bold = font();
  bold.setBold(true);
  setMinimumWidth(std::max(minimumSizeHint().width(), QFontMetrics(bold).horizontalAdvance(windowTitle()) + 140));
}

TUdrzbaHmgDlg::~TUdrzbaHmgDlg() = default;

void TUdrzbaHmgDlg::Build() {
  auto* v = new QVBoxLayout(this);
  ZaznamyBox = new QGroupBox(this);
  ZaznamyBox->setObjectName("ZaznamyBox");
  auto* g = new QGridLayout(ZaznamyBox);
  PocetVybranychLb = new QLabel(Q("Počet vybraných:"), ZaznamyBox);
  PocetVybranychLb->setObjectName("PocetVybranychLb");
  PocetVybranychNumLb = new QLabel("0", ZaznamyBox);
  PocetVybranychNumLb->setObjectName("PocetVybranychNumLb");
  SeznamUdrzbaBtn = new QPushButton(Q("Seznam oblastí"), ZaznamyBox);
  SeznamUdrzbaBtn->setObjectName("SeznamUdrzbaBtn");
  SeznamUdrzbaBtn->setToolTip(Q("Výběr záznamů z oblastí údržby"));
  chbVsechno = new QCheckBox(Q(" Všechny záznamy"), ZaznamyBox);
  chbVsechno->setObjectName("chbVsechno");
  chbVsechno->setChecked(true);
  for (QWidget* w : {static_cast<QWidget*>(PocetVybranychLb), static_cast<QWidget*>(PocetVybranychNumLb),
                     static_cast<QWidget*>(SeznamUdrzbaBtn)})
    w->setEnabled(false);
  g->addWidget(PocetVybranychLb, 0, 0);
  g->addWidget(PocetVybranychNumLb, 0, 1);
  g->addWidget(SeznamUdrzbaBtn, 0, 2);
  g->addWidget(chbVsechno, 1, 0, 1, 3);
  v->addWidget(ZaznamyBox);

  FileBox = new QGroupBox(FImport ? Q(" Zdrojový soubor oblastí") : QString(), this);
  FileBox->setObjectName(FImport ? "SourceFileBox" : "DestFileBox");
  auto* f = new QGridLayout(FileBox);
  if (!FImport) f->addWidget(new QLabel(Q("Cílový soubor oblastí :"), FileBox), 0, 0, 1, 2);
  FileName = new QLineEdit(FileBox);
  FileName->setObjectName(FImport ? "fneSourceFileName" : "fneDestFileName");
  FileNameBtn = new QToolButton(FileBox);
  FileNameBtn->setObjectName(FImport ? "fneSourceFileNameButton" : "fneDestFileNameButton");
  FileNameBtn->setText("...");
  f->addWidget(FileName, 1, 0);
  f->addWidget(FileNameBtn, 1, 1);
  v->addWidget(FileBox);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  StartBtn = new QPushButton(Q("Spustit"), this);
  StartBtn->setObjectName("StartBtn");
  StartBtn->setEnabled(false);
  CancelBtn = new QPushButton(Q("Návrat"), this);
  CancelBtn->setObjectName("CancelBtn");
  buttons->addWidget(StartBtn);
  buttons->addWidget(CancelBtn);
  v->addLayout(buttons);

  connect(chbVsechno, &QCheckBox::clicked, this, [this] { chbVsechnoClick(); });
  connect(SeznamUdrzbaBtn, &QPushButton::clicked, this, [this] { SeznamUdrzbaBtnClick(); });
  connect(FileName, &QLineEdit::textChanged, this, [this] { FileNameChange(); });
  connect(StartBtn, &QPushButton::clicked, this, [this] { StartBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(FileNameBtn, &QToolButton::clicked, this, [this] {
    QFileDialog d(this, Q(FImport ? "Otevřít" : "Uložit jako"), FileName->text(), Q(FileFilter));
    d.setDefaultSuffix("nx3");
    if (FImport) {
      d.setAcceptMode(QFileDialog::AcceptOpen);
      d.setFileMode(QFileDialog::ExistingFile);
      d.setOption(QFileDialog::ReadOnly);
    } else {
      d.setAcceptMode(QFileDialog::AcceptSave);
    }
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) FileName->setText(d.selectedFiles().first());
  });
}

std::string TUdrzbaHmgDlg::Section() { return FormStorage().Section() + (FImport ? "\\ImportHMG" : "\\ExportHMG"); }

void TUdrzbaHmgDlg::AfterShow() {
  if (FShown) return;
  FShown = true;
  if (const Ref<IMapCfgStorage> cfg = MapCfgDyn()) {
    const std::string s = Section();
    FileName->setText(
        Q(cfg->ReadString(s, FImport ? "SourceFileName" : "DestFileName", FileName->text().toStdString())));
    chbVsechno->setChecked(cfg->ReadBool(s, "VsechnyZaznamy", chbVsechno->isChecked()));
  }
  chbVsechnoClick();
}

void TUdrzbaHmgDlg::hideEvent(QHideEvent* Event) {
  if (FShown)
    if (const Ref<IMapCfgStorage> cfg = MapCfgDyn()) {
      const std::string s = Section();
      cfg->WriteString(s, FImport ? "SourceFileName" : "DestFileName", FileName->text().toStdString());
      cfg->WriteBool(s, "VsechnyZaznamy", chbVsechno->isChecked());
    }
  TxForm::hideEvent(Event);
}

THmgPlace TUdrzbaHmgDlg::Place() const {
  const std::string file = FileName->text().toStdString();
  return {SessionOfPair(), HmgChosenFolder(file), FImport ? HmgBaseName(file) : HmgChosenTableName(file)};
}

void TUdrzbaHmgDlg::chbVsechnoClick() {
  const bool some = !chbVsechno->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(SeznamUdrzbaBtn), static_cast<QWidget*>(PocetVybranychLb),
                     static_cast<QWidget*>(PocetVybranychNumLb)})
    w->setEnabled(some);
  UpdateStartButton();
}

void TUdrzbaHmgDlg::FileNameChange() { UpdateStartButton(); }

void TUdrzbaHmgDlg::UpdateStartButton() {
  const std::string file = FileName->text().toStdString();
  std::error_code ec;
  const fs::path path(file);
  const bool folder = !file.empty() && fs::is_directory(path.has_parent_path() ? path.parent_path() : ".", ec);
  const bool chosen = chbVsechno->isChecked() || !FSele.empty();
  StartBtn->setEnabled(false);
  if (!FImport) {
    bool valid = false;
    if (folder && path.has_filename()) {
      const Ref<IjivManager> jiv = TablesJIV();
      try {
        const Ref<IjivSession> s = jiv ? jiv->SessionOpen(SessionOfPair()) : nullptr;
        valid = s && s->ValidTableName(path.filename().string());
      } catch (...) {
        valid = false;
      }
    }
    StartBtn->setEnabled(chosen && valid);
    return;
  }
  const bool there = folder && fs::is_regular_file(path, ec);
  ZaznamyBox->setEnabled(there);
  chbVsechno->setEnabled(there);
  if (!there) {
    chbVsechno->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(SeznamUdrzbaBtn), static_cast<QWidget*>(PocetVybranychLb),
                       static_cast<QWidget*>(PocetVybranychNumLb)})
      w->setEnabled(false);
  }
  StartBtn->setEnabled(there && (chbVsechno->isChecked() || !FSele.empty()));
}

bool TUdrzbaHmgDlg::Question(const std::string& Text) { return MessageQuestion(Text); }

void TUdrzbaHmgDlg::Error(const std::string& Text) { MessageError(Text); }

bool UdrzbaChooseAreas(QWidget* Owner, const Ref<IUdrzbaFile>& Areas, std::set<std::int32_t>& Sele) {
  QDialog d(Owner);
  d.setObjectName("UdrzbaMultiVyber");
  d.setWindowTitle(Q("Seznam oblastí údržby"));
  auto* v = new QVBoxLayout(&d);
  auto* list = new QListWidget(&d);
  list->setObjectName("Oblasti");
  for (const TUdrzbaRec& a : Areas->Areas(false)) {
    auto* item = new QListWidgetItem(Q(std::to_string(a.Id) + "  " + a.Nazev), list);
    item->setData(Qt::UserRole, a.Id);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Sele.count(a.Id) ? Qt::Checked : Qt::Unchecked);
  }
  v->addWidget(list);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  v->addWidget(box);
  if (d.exec() != QDialog::Accepted) return false;
  Sele.clear();
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->checkState() == Qt::Checked) Sele.insert(list->item(i)->data(Qt::UserRole).toInt());
  return true;
}

bool TUdrzbaHmgDlg::ChooseAreas(const Ref<IUdrzbaFile>& Areas, std::set<std::int32_t>& Sele) {
  return UdrzbaChooseAreas(this, Areas, Sele);
}

void TUdrzbaHmgDlg::SeznamUdrzbaBtnClick() {
  TJivError error;
  Ref<IUdrzbaFile> areas;
  if (FImport) {
    const THmgPlace p = Place();
    areas = TUdrzbaFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize}, TUdrzbaFile::TableInfo(),
                              p.Session, p.Folder, p.Base + UdrzbaSuffix, "", error);
    if (!areas) return Error("Nepodařilo se otevřít zdrojový soubor oblastí!");
  } else {
    areas = TUdrzbaFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize}, error);
    if (!areas) return Error("Nepodařilo se otevřít zdrojový soubor oblastí údržby");
  }
  ChooseAreas(areas, FSele);
  areas->Close();
  PocetVybranychNumLb->setText(QString::number(FSele.size()));
  UpdateStartButton();
}

int TUdrzbaHmgDlg::Run(const THmgPlace& P) {
  const Ref<TProgress> progress = MakeRef<TProgress>();
  THmgRunIo io;
  io.Log = [&](const std::string& t) { progress->AddMsgToLog(t); };
  io.Start = [&](int Max, const std::string& Caption) { progress->Execute(Max, Caption, true); };
  io.Step = [&] { progress->Increment(1); };
  io.Interrupted = [&] { return progress->FetchInterrupted(); };
  const bool all = chbVsechno->isChecked();
  const int n = FImport ? TUdrzbaHmg::Import(P, all, FSele, io) : TUdrzbaHmg::Export(P, all, FSele, io);
  progress->ShowLog();
  return n;
}

void TUdrzbaHmgDlg::StartBtnClick() {
  const std::string ask = FImport ? "Skutečně požadujete provést tuto operaci ?"
                                  : "Operace provede vymazání dat v cílovém souboru !\rPožadujete skutečně "
                                    "provedení této operace ?";
  if (!Question(ask)) return;  // the dialog stays open
  Run(Place());
  SetModalResult(mrOk);
}

void TExportHMGDlg::Execute() {
  TxForm::ExecuteInstance([]() -> TxForm* { return new TExportHMGDlg(MainForm()); }, "TExportHMGDlg");
}

void TImportHMGDlg::Execute() {
  TxForm::ExecuteInstance([]() -> TxForm* { return new TImportHMGDlg(MainForm()); }, "TImportHMGDlg");
}

}  // namespace korvi
