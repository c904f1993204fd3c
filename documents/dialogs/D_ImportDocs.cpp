#include "documents/dialogs/D_ImportDocs.h"

#include <filesystem>

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "documents/R_DocContent.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/dialogs/R_DocDialogs.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

using namespace docdlg;

TfrmImportDocs::TfrmImportDocs(QWidget* Owner, std::int32_t Topic, const std::string& TopicName,
                               Ref<TDocumentSiteFile> DocSite)
    : TxForm(Owner), FTopic(Topic), FDocSiteFile(std::move(DocSite)) {
  setObjectName("frmImportDocs");
  setWindowTitle(Q("Dávkové připojení dokumentů k \"" + TopicName + "\""));
  FormStorage().SetUseCfg(true);
  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel(Q("Cesta k dokumentům :"), this));
  auto* folder = new QHBoxLayout;
  dreInput = new QLineEdit(this);
  dreButton = new QToolButton(this);
  dreButton->setText("...");
  folder->addWidget(dreInput, 1);
  folder->addWidget(dreButton);
  top->addLayout(folder);
  chbDir = new QCheckBox(Q("zpracovávat podadresáře"), this);
  chbSubDir = new QCheckBox(Q("ukládat včetně podadresářů"), this);
  chbFreeSubDir = new QCheckBox(Q("i prázdné adresáře"), this);
  top->addWidget(chbDir);
  top->addWidget(chbSubDir);
  top->addWidget(chbFreeSubDir);
  top->addWidget(new QLabel(Q("Typ dokumetů :"), this));
  lstTypDoc = new QListWidget(this);
  lstTypDoc->setFlow(QListView::TopToBottom);
  lstTypDoc->setWrapping(true);
  lstTypDoc->setResizeMode(QListView::Adjust);
  lstTypDoc->setMinimumHeight(130);
  for (int t = 0; t < DocumentTypeCount; ++t) {
    auto* item = new QListWidgetItem(Q(DocumentTypeInfo(static_cast<TDocumentType>(t)).Name), lstTypDoc);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setData(Qt::UserRole, t);
  }
  top->addWidget(lstTypDoc);
  top->addWidget(new QLabel(Q("Poznámka připojená ke každému dokumentu :"), this));
  memPozn = new QPlainTextEdit(this);
  memPozn->setMaximumHeight(70);
  top->addWidget(memPozn);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnAdd = new QPushButton(Q("Připojit dokumenty"), this);
  CancelBtn = new QPushButton(Q("Zavřít"), this);
  buttons->addWidget(btnAdd);
  buttons->addWidget(CancelBtn);
  top->addLayout(buttons);

  connect(dreButton, &QToolButton::clicked, this, [this] {
    const QString dir = QFileDialog::getExistingDirectory(this, Q("Cesta k dokumentům"), dreInput->text());
    if (!dir.isEmpty()) dreInput->setText(dir);
  });
  connect(chbDir, &QCheckBox::clicked, this, [this] { chbDirClick(); });
  connect(chbSubDir, &QCheckBox::clicked, this, [this] { chbSubDirClick(); });
  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  ReadSettings();
  chbDirClick();
  resize(520, 440);
}

TfrmImportDocs::~TfrmImportDocs() { WriteSettings(); }

void TfrmImportDocs::ReadSettings() {
  Ref<IMapCfgStorage> cfg = FormStorage().Storage();
  if (!cfg) return;
  const std::string s = FormStorage().Section();
  if (cfg->KeyExists(s, "dreInput")) dreInput->setText(Q(cfg->ReadString(s, "dreInput", "")));
  if (cfg->KeyExists(s, "chbDir")) chbDir->setChecked(cfg->ReadBool(s, "chbDir", false));
  if (cfg->KeyExists(s, "chbSubDir")) chbSubDir->setChecked(cfg->ReadBool(s, "chbSubDir", false));
  if (cfg->KeyExists(s, "chbFreeSubDir")) chbFreeSubDir->setChecked(cfg->ReadBool(s, "chbFreeSubDir", false));
  if (cfg->KeyExists(s, "lstTypDoc")) {
    const int bits = cfg->ReadInteger(s, "lstTypDoc", 0) & 0xFFFF;
    for (int i = 0; i < lstTypDoc->count(); ++i)
      lstTypDoc->item(i)->setCheckState(bits & (1 << i) ? Qt::Checked : Qt::Unchecked);
  }
}

void TfrmImportDocs::WriteSettings() {
  Ref<IMapCfgStorage> cfg = FormStorage().Storage();
  if (!cfg) return;
  const std::string s = FormStorage().Section();
  cfg->WriteString(s, "dreInput", S(dreInput->text()));
  cfg->WriteBool(s, "chbDir", chbDir->isChecked());
  cfg->WriteBool(s, "chbSubDir", chbSubDir->isChecked());
  cfg->WriteBool(s, "chbFreeSubDir", chbFreeSubDir->isChecked());
  int bits = 0;
  for (int i = 0; i < lstTypDoc->count() && i < 16; ++i)
    if (lstTypDoc->item(i)->checkState() == Qt::Checked) bits |= 1 << i;
  cfg->WriteInteger(s, "lstTypDoc", bits);
}

void TfrmImportDocs::chbDirClick() {
  chbSubDir->setEnabled(chbDir->isChecked());
  chbFreeSubDir->setEnabled(chbSubDir->isEnabled() && chbSubDir->isChecked());
}

void TfrmImportDocs::chbSubDirClick() { chbFreeSubDir->setEnabled(chbSubDir->isChecked()); }

void TfrmImportDocs::btnAddClick() {
  std::error_code ec;
  const std::string folder = S(dreInput->text());
  if (folder.empty() || !std::filesystem::is_directory(std::filesystem::path(folder), ec)) {
    dreInput->setFocus();
    MessageWarning("Cesta k dokumentům není platná !");
    return;
  }
  FDocTypes = 0;
  for (int i = 0; i < lstTypDoc->count(); ++i) {
    const int t = lstTypDoc->item(i)->data(Qt::UserRole).toInt();
    if (lstTypDoc->item(i)->checkState() == Qt::Checked && t < 16) FDocTypes |= static_cast<TDocumentTypes>(1u << t);
  }
  if (!FDocTypes) {
    lstTypDoc->setFocus();
    MessageWarning("Nejsou vybrány žádné typy dokumentů!");
    return;
  }
  TDocImportOptions o;
  o.Folder = folder;
  o.Dir = chbDir->isChecked();
  o.SubDir = chbSubDir->isEnabled() && chbSubDir->isChecked();
  o.FreeSubDir = chbFreeSubDir->isEnabled() && chbFreeSubDir->isChecked();
  o.Types = FDocTypes;
  o.Comment = S(memPozn->toPlainText());
  TDocImporter imp(FDocSiteFile, FTopic);
  imp.OnLog = [](TMsgType K, const std::string& T) {
    if (K == mtErr) ProgressError(T);
    else if (K == mtWrn) ProgressWarning(T);
    else if (T.empty()) ProgressMessage(T);
    else ProgressInfo(T);
  };
  imp.OnStep = [] {
    ProgressIncrement();
    return ProgressInterrupted();
  };
  imp.OnConfirmOverwrite = [](const std::string& Q) { return MapMsgConfirm("Dokumentace\\Přepsat dokument", Q, false); };
  imp.OnDuplicateRemoved = [] {
    if (Ref<IArchiveMgr> a = TablesArchive()) a->MemoryBackToMark();
  };
  ProgressStart(pmProgress, 0, "Import dokumentace", "Chcete skutečně přerušit průběh?");
  try {
    imp.Run(o);
  } catch (...) {
    ProgressDone();
    throw;
  }
  ProgressDone();
  FSavedCount = imp.SavedCount();
  FErrorCount = imp.ErrorCount();
  SetModalResult(mrOk);
}

bool TfrmImportDocs::Execute(std::int32_t Topic, const std::string& TopicName, const Ref<TDocumentSiteFile>& DocSite) {
  return ExecuteInstance([&]() -> TxForm* { return new TfrmImportDocs(MainForm(), Topic, TopicName, DocSite); },
                         "TfrmImportDocs");
}

}  // namespace korvi
