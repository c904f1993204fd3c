#include "documents/dialogs/D_DocCrossTest.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/R_Conv.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/dialogs/R_DocDialogs.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

using namespace docdlg;
using namespace doccross;

namespace {

// The application's module of synchronisation: with it every change goes to the archive.
constexpr int SyncModule = 22;

}  // namespace

TDocCrossTestDlg::TDocCrossTestDlg(QWidget* Owner, Ref<TDocumentSiteFile> DocSiteFile,
                                   Ref<TDocumentLinkFile> DocLinkFile, std::vector<std::int32_t> Select,
                                   TOnExistObjectProc OnExistObject)
    : TxForm(Owner), FDocSiteFile(std::move(DocSiteFile)), FDocLinkFile(std::move(DocLinkFile)),
      FSelect(std::move(Select)) {
  setObjectName("DocCrossTestDlg");
  setWindowTitle(Q("Křížový test dokumentace"));
  FormStorage().SetUseCfg(true);
  FTester = std::make_unique<TDocCrossTester>(FDocSiteFile, FDocLinkFile, std::move(OnExistObject));
  auto* top = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  top->addWidget(PageControl);
  const char* pages[] = {"Vazby", "Dokumenty", "Obsah"};
  const char* onHints[] = {"Zapnout všechny testy vazeb", "Zapnout všechny testy dokumnetů",
                           "Zapnout všechny testy obsahu dokumentace"};
  const char* offHints[] = {"Vypnout všechny testy vazeb", "Vypnout všechny testy dokumentů",
                            "Vypnout všechny testy obsahu dokumentace"};
  std::vector<QVBoxLayout*> boxes;
  for (int p = 0; p < 3; ++p) {
    auto* scroll = new QScrollArea(PageControl);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    boxes.push_back(v);
    scroll->setWidget(inner);
    scroll->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* on = new QAction(Q("Zapnout testy"), scroll);
    on->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    on->setToolTip(Q(onHints[p]));
    auto* off = new QAction(Q("Vypnout testy"), scroll);
    off->setToolTip(Q(offHints[p]));
    scroll->addAction(on);
    scroll->addAction(off);
    connect(on, &QAction::triggered, this, [this] { SwitchPage(true); });
    connect(off, &QAction::triggered, this, [this] { SwitchPage(false); });
    PageControl->addTab(scroll, Q(pages[p]));
  }
  auto* choice = new QWidget(PageControl);
  auto* cv = new QVBoxLayout(choice);
  auto* group = new QGroupBox(Q(" Aplikovat test na "), choice);
  auto* gv = new QVBoxLayout(group);
  FSelectedDocsRad = new QRadioButton(Q("Vybrané dokuenty"), group);
  FAllDocsRad = new QRadioButton(Q("Všechny dokumenty"), group);
  gv->addWidget(FSelectedDocsRad);
  gv->addWidget(FAllDocsRad);
  cv->addWidget(group);
  cv->addStretch(1);
  PageControl->addTab(choice, Q("Výběr"));

  // One row per test on its page: the switch, and the action at the right in its colour.
  for (std::size_t i = 0; i < FTester->Tests().size(); ++i) {
    TDocCrossTest& t = FTester->Tests()[i];
    auto* panel = new QWidget(this);
    panel->setFixedHeight(28);
    panel->setToolTip(Q(t.Hint));
    auto* h = new QHBoxLayout(panel);
    h->setContentsMargins(15, 0, 60, 0);
    auto* use = new QCheckBox(Q(t.Description), panel);
    use->setObjectName(Q("Use" + t.Name));
    use->setMinimumWidth(250);
    use->setStyleSheet("QCheckBox { color: navy; font-weight: bold; }");
    use->setEnabled(t.HasRoutine);
    auto* action = new QLabel(Q(DocTestActionText(t.ActionType)), panel);
    action->setStyleSheet(t.ActionType == taRepair   ? "color: navy;"
                          : t.ActionType == taDelete ? "color: red;"
                                                     : "color: black;");
    h->addWidget(use);
    h->addStretch(1);
    h->addWidget(action);
    boxes[static_cast<std::size_t>(t.TestType)]->addWidget(panel);
    FUse.push_back(use);
    connect(use, &QCheckBox::toggled, this, [this, i](bool On) {
      FTester->Tests()[i].Use = On;
      UpdateCounter();
    });
  }
  for (QVBoxLayout* v : boxes) v->addStretch(1);

  auto* modes = new QHBoxLayout;
  FListChk = new QRadioButton(Q("Vypsat"), this);
  FListChk->setToolTip(Q("Provést pouze výpis testu"));
  FSelectChk = new QRadioButton(Q("Vybrat"), this);
  FSelectChk->setToolTip(Q("Dát chybné objekty do výběru"));
  FRepairChk = new QRadioButton(Q("Opravit / smazat"), this);
  FRepairChk->setToolTip(Q("Provést opravy či výmazy objektů"));
  FListChk->setChecked(true);
  modes->addWidget(FListChk);
  modes->addWidget(FSelectChk);
  modes->addWidget(FRepairChk);
  modes->addStretch(1);
  top->addLayout(modes);
  chbUseArchive = new QCheckBox(Q("Ukládat provedené změny do archivu"), this);
  chbUseArchive->setToolTip(Q("Ukládá provedené změny do archivu změn\nv rozsahu nastaveného režimu archivace"));
  top->addWidget(chbUseArchive);
  auto* buttons = new QHBoxLayout;
  FCountLbl = new QLabel(this);
  buttons->addWidget(FCountLbl, 1);
  FOkBtn = new QPushButton(Q("Testovat"), this);
  FCancelBtn = new QPushButton(Q("Návrat"), this);
  buttons->addWidget(FOkBtn);
  buttons->addWidget(FCancelBtn);
  top->addLayout(buttons);
  connect(FOkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(FCancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(PageControl, &QTabWidget::currentChanged, this, [this] { UpdateCounter(); });

  chbUseArchive->setChecked(true);
  Ref<IAsc> asc = TablesASC();
  chbUseArchive->setEnabled(!(asc && asc->GetEnabledModule(SyncModule)));
  if (!FSelect.empty()) {
    FSelectedDocsRad->setChecked(true);
  } else {
    FAllDocsRad->setChecked(true);
    FSelectedDocsRad->setEnabled(false);
  }
  resize(520, 400);
}

TDocCrossTestDlg::~TDocCrossTestDlg() = default;

QCheckBox* TDocCrossTestDlg::UseBox(const std::string& Name) const {
  for (QCheckBox* c : FUse)
    if (c->objectName() == Q("Use" + Name)) return c;
  return nullptr;
}

void TDocCrossTestDlg::showEvent(QShowEvent* Event) {
  if (!Event->spontaneous()) {
    if (Ref<IMapCfgStorage> cfg = FormStorage().Storage()) {
      const std::string s = FormStorage().Section();
      PageControl->setCurrentIndex(std::clamp(cfg->ReadInteger(s, "ActivePageIndex", 0), 0, 3));
      for (std::size_t i = 0; i < FUse.size(); ++i)
        FUse[i]->setChecked(cfg->ReadBool(s, FTester->Tests()[i].Name + "\\Use", false));
    }
    UpdateCounter();
  }
  TxForm::showEvent(Event);
}

void TDocCrossTestDlg::hideEvent(QHideEvent* Event) {
  if (!Event->spontaneous())
    if (Ref<IMapCfgStorage> cfg = FormStorage().Storage()) {
      const std::string s = FormStorage().Section();
      cfg->WriteInteger(s, "ActivePageIndex", PageControl->currentIndex());
      for (const auto& t : FTester->Tests()) cfg->WriteBool(s, t.Name + "\\Use", t.Use);
      cfg->WriteBool(s, "UseArchive", chbUseArchive->isChecked());
      cfg->WriteBool(s, "List", FListChk->isChecked());
      cfg->WriteBool(s, "Select", FSelectChk->isChecked());
      cfg->WriteBool(s, "Repair", FRepairChk->isChecked());
    }
  TxForm::hideEvent(Event);
}

TDocTestType TDocCrossTestDlg::PageType() const { return static_cast<TDocTestType>(PageControl->currentIndex()); }

void TDocCrossTestDlg::SwitchPage(bool On) {
  if (PageControl->currentIndex() > 2) return;
  for (std::size_t i = 0; i < FUse.size(); ++i)
    if (FTester->Tests()[i].TestType == PageType() && FUse[i]->isEnabled()) FUse[i]->setChecked(On);
  UpdateCounter();
}

void TDocCrossTestDlg::UpdateCounter() {
  FOkBtn->setEnabled(false);
  FCountLbl->clear();
  if (PageControl->currentIndex() > 2) return;
  const int used = FTester->UsedCount(PageType());
  FCountLbl->setText(Q("Vybráno: " + std::to_string(used) + " / " + std::to_string(FTester->TestCount(PageType()))));
  FOkBtn->setEnabled(used > 0);
}

void TDocCrossTestDlg::OkBtnClick() {
  if (PageControl->currentIndex() > 2) return;
  const TDocTestType type = PageType();
  const TDocTestMode mode = FRepairChk->isChecked() ? dmRepair : FSelectChk->isChecked() ? dmSelect : dmList;
  FLines.clear();
  Ref<IArchiveMgr> archive = chbUseArchive->isChecked() ? TablesArchive() : nullptr;
  if (archive) {
    std::string caption = "Křížový test dokumentace: ";
    bool first = true;
    for (const auto& t : FTester->Tests())
      if (t.TestType == type && t.Use) {
        caption += (first ? "" : ", ") + t.Description;
        first = false;
      }
    archive->MemoryBegin(caption, FDocSiteFile->DatabaseName());
  }
  FTester->OnLog = [this](TMsgType K, const std::string& T) {
    FLines.push_back(T);
    if (K == mtErr) ProgressError(T);
    else if (K == mtWrn) ProgressWarning(T);
    else ProgressInfo(T);
  };
  FTester->Interrupted = [] { return ProgressInterrupted(); };
  ProgressStart(pmLog, 0, "Křížový test dokumentace", "Chcete skutečně přerušit průběh?");
  try {
    const bool selected = FSelectedDocsRad->isChecked() && !FSelect.empty() && type != ttDocPart;
    const TReadResult r = FTester->Run(type, mode, selected ? &FSelect : nullptr);
    if (r == lrAbort) FTester->OnLog(mtWrn, "Přerušeno uživatelem");
    else if (r == lrError) FTester->OnLog(mtErr, "Neznámá chyba testovacího cyklu");
    FTester->Summary(type, mode);
  } catch (...) {
    if (archive) archive->MemoryEnd();
    ProgressDone();
    throw;
  }
  if (archive) archive->MemoryEnd();
  ProgressDone();
  const auto& found = FTester->NewSelection();
  if (!found.empty() &&
      MapMsgConfirm("Výběr objektů\\Ustavení objektů jako nový výběr",
                    "Nalezeno " + FormatNumber(static_cast<double>(found.size()), 0, false) +
                        " dokumentů. Ustavit je jako nový výběr?",
                    false)) {
    FSelect = found;
    SetModalResult(mrOk);
  }
}

bool TDocCrossTestDlg::Execute(const Ref<TDocumentSiteFile>& DocSiteFile, const Ref<TDocumentLinkFile>& DocLinkFile,
                               std::vector<std::int32_t>& Select, const TOnExistObjectProc& OnExistObject) {
  std::vector<std::int32_t> result;
  const bool ok = ExecuteInstance(
      [&]() -> TxForm* {
        auto* d = new TDocCrossTestDlg(MainForm(), DocSiteFile, DocLinkFile, Select, OnExistObject);
        QObject::connect(d, &QDialog::finished, d, [d, &result](int R) {
          if (R == mrOk) result = d->Selection();
        });
        return d;
      },
      "TDocCrossTestDlg");
  if (ok) Select = std::move(result);
  return ok;
}

}  // namespace korvi
