#include "greenery/maintenance/F_UdrzbaHmgDlg.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "greenery/maintenance/S_UdrzbaFile.h"
#include "ui/I_MapCfg.h"
#include "ui/I_MapInterface.h"
#include "ui/T_Progress.h"

namespace korvi {

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

}  // namespace

TUdrzbaHmgDlg::TUdrzbaHmgDlg(QWidget* Owner, bool Import) : TUdrzbaFileDlg(Owner, Import) {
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
  v->addWidget(BuildRecordsBox());

  FileBox = new QGroupBox(FImport ? Q(" Zdrojový soubor oblastí") : QString(), this);
  FileBox->setObjectName(FImport ? "SourceFileBox" : "DestFileBox");
  auto* f = new QGridLayout(FileBox);
  if (!FImport) f->addWidget(new QLabel(Q("Cílový soubor oblastí :"), FileBox), 0, 0, 1, 2);
  BuildFileRow(FileBox);
  f->addWidget(FileName, 1, 0);
  f->addWidget(FileNameBtn, 1, 1);
  v->addWidget(FileBox);
  v->addLayout(BuildButtons());

  connect(SeznamUdrzbaBtn, &QPushButton::clicked, this, [this] { SeznamUdrzbaBtnClick(); });
  connect(FileName, &QLineEdit::textChanged, this, [this] { FileNameChange(); });
  connect(StartBtn, &QPushButton::clicked, this, [this] { StartBtnClick(); });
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
  return {FileSession(), HmgChosenFolder(file), FImport ? HmgBaseName(file) : HmgChosenTableName(file)};
}

void TUdrzbaHmgDlg::FileNameChange() { UpdateStartButton(); }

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
  ShowRunIn(*progress, io);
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
