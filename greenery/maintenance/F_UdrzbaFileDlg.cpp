#include "greenery/maintenance/F_UdrzbaFileDlg.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

#include "dbaccess/tables/I_TableMgrs.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "ui/R_Msg.h"
#include "ui/T_Progress.h"

namespace korvi {

namespace {

namespace fs = std::filesystem;

QString FileDlgQ(const std::string& Text) { return QString::fromStdString(Text); }

const char* const AreaFileFilter = "Talvoka database files (*.nx3);;All files (*.*)";

}  // namespace

std::function<std::string()> TUdrzbaFileDlg::LocalSession;

TUdrzbaFileDlg::TUdrzbaFileDlg(QWidget* Owner, bool Import) : TxForm(Owner), FImport(Import) {}

QGroupBox* TUdrzbaFileDlg::BuildRecordsBox() {
  ZaznamyBox = new QGroupBox(this);
  ZaznamyBox->setObjectName("ZaznamyBox");
  auto* g = new QGridLayout(ZaznamyBox);
  PocetVybranychLb = new QLabel(FileDlgQ("Počet vybraných:"), ZaznamyBox);
  PocetVybranychLb->setObjectName("PocetVybranychLb");
  PocetVybranychNumLb = new QLabel("0", ZaznamyBox);
  PocetVybranychNumLb->setObjectName("PocetVybranychNumLb");
  SeznamUdrzbaBtn = new QPushButton(FileDlgQ("Seznam oblastí"), ZaznamyBox);
  SeznamUdrzbaBtn->setObjectName("SeznamUdrzbaBtn");
  SeznamUdrzbaBtn->setToolTip(FileDlgQ("Výběr záznamů z oblastí údržby"));
  chbVsechno = new QCheckBox(FileDlgQ(" Všechny záznamy"), ZaznamyBox);
  chbVsechno->setObjectName("chbVsechno");
  chbVsechno->setChecked(true);
  for (QWidget* w : {static_cast<QWidget*>(PocetVybranychLb), static_cast<QWidget*>(PocetVybranychNumLb),
                     static_cast<QWidget*>(SeznamUdrzbaBtn)})
    w->setEnabled(false);
  g->addWidget(PocetVybranychLb, 0, 0);
  g->addWidget(PocetVybranychNumLb, 0, 1);
  g->addWidget(SeznamUdrzbaBtn, 0, 2);
  g->addWidget(chbVsechno, 1, 0, 1, 3);
  connect(chbVsechno, &QCheckBox::clicked, this, [this] { chbVsechnoClick(); });
  return ZaznamyBox;
}

void TUdrzbaFileDlg::BuildFileRow(QWidget* Parent) {
  FileName = new QLineEdit(Parent);
  FileName->setObjectName(FImport ? "fneSourceFileName" : "fneDestFileName");
  FileNameBtn = new QToolButton(Parent);
  FileNameBtn->setObjectName(FImport ? "fneSourceFileNameButton" : "fneDestFileNameButton");
  FileNameBtn->setText("...");
  connect(FileNameBtn, &QToolButton::clicked, this, [this] {
    QFileDialog d(this, FileDlgQ(FImport ? "Otevřít" : "Uložit jako"), FileName->text(), FileDlgQ(AreaFileFilter));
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

QHBoxLayout* TUdrzbaFileDlg::BuildButtons() {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  StartBtn = new QPushButton(FileDlgQ("Spustit"), this);
  StartBtn->setObjectName("StartBtn");
  StartBtn->setEnabled(false);
  CancelBtn = new QPushButton(FileDlgQ("Návrat"), this);
  CancelBtn->setObjectName("CancelBtn");
  buttons->addWidget(StartBtn);
  buttons->addWidget(CancelBtn);
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  return buttons;
}

std::string TUdrzbaFileDlg::FileSession() {
  if (LocalSession) return LocalSession();
  const Ref<IjivManager> jiv = TablesJIV();
  return jiv ? jiv->DefaultSession() : std::string();
}

void TUdrzbaFileDlg::ShowRunIn(TProgress& Progress, THmgRunIo& Io) {
  Io.Log = [&Progress](const std::string& t) { Progress.AddMsgToLog(t); };
  Io.Start = [&Progress](int Max, const std::string& Caption) { Progress.Execute(Max, Caption, true); };
  Io.Step = [&Progress] { Progress.Increment(1); };
  Io.Interrupted = [&Progress] { return Progress.FetchInterrupted(); };
}

void TUdrzbaFileDlg::chbVsechnoClick() {
  const bool some = !chbVsechno->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(SeznamUdrzbaBtn), static_cast<QWidget*>(PocetVybranychLb),
                     static_cast<QWidget*>(PocetVybranychNumLb)})
    w->setEnabled(some);
  UpdateStartButton();
}

void TUdrzbaFileDlg::UpdateStartButton() {
  const std::string file = FileName->text().toStdString();
  std::error_code ec;
  const fs::path path(file);
  const bool folder = !file.empty() && fs::is_directory(path.has_parent_path() ? path.parent_path() : ".", ec);
  const bool chosen = chbVsechno->isChecked() || !FSele.empty();
  StartBtn->setEnabled(false);
  if (!FImport) {
    bool valid = false;
    if (folder && path.has_filename()) {
      try {
        const Ref<IjivManager> jiv = TablesJIV();
        const Ref<IjivSession> s = jiv ? jiv->SessionOpen(FileSession()) : nullptr;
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

bool TUdrzbaFileDlg::Question(const std::string& Text) { return MessageQuestion(Text); }

void TUdrzbaFileDlg::Error(const std::string& Text) { MessageError(Text); }

bool TUdrzbaFileDlg::ChooseAreas(const Ref<IUdrzbaFile>& Areas, std::set<std::int32_t>& Sele) {
  return UdrzbaChooseAreas(this, Areas, Sele);
}

bool UdrzbaChooseAreas(QWidget* Owner, const Ref<IUdrzbaFile>& Areas, std::set<std::int32_t>& Sele) {
  QDialog d(Owner);
  d.setObjectName("UdrzbaMultiVyber");
  d.setWindowTitle(FileDlgQ("Seznam oblastí údržby"));
  auto* v = new QVBoxLayout(&d);
  auto* list = new QListWidget(&d);
  list->setObjectName("Oblasti");
  for (const TUdrzbaRec& a : Areas->Areas(false)) {
    auto* item = new QListWidgetItem(FileDlgQ(std::to_string(a.Id) + "  " + a.Nazev), list);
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

}  // namespace korvi
