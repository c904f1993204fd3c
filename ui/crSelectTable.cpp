#include "ui/crSelectTable.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/R_Files.h"
#include "ui/R_Msg.h"
#include "ui/crStatusBar.h"
#include "ui/crTreeView.h"

namespace korvi {

TfrmSelectTable::TfrmSelectTable(QWidget* Owner) : TxForm(Owner) {
  setWindowTitle(QString::fromUtf8("Volba tabulky databáze"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* pathPnl = new QWidget(this);
  pathPnl->setObjectName("PathPnl");
  auto* pathLayout = new QVBoxLayout(pathPnl);
  pathLayout->setContentsMargins(0, 0, 0, 0);
  FStbHlavni = new TcrStatusBar(pathPnl);
  FStbHlavni->setObjectName("stbHlavni");
  FStbHlavni->SetSizeGrip(false);
  FStbHlavni->AddPanel()->SetWidth(65);
  FStbHlavni->AddPanel()->SetWidth(300);
  pathLayout->addWidget(FStbHlavni);
  layout->addWidget(pathPnl);

  FTree = new TcrTreeView(this);
  FTree->SetName("Tree");
  QFont f("Verdana");
  f.setPointSize(9);
  FTree->setFont(f);
  FTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  TcrTreeViewOptions o = FTree->TreeOptions();
  o.PaintOptions &= ~(toShowRoot | toShowButtons | toShowTreeLines);
  o.PaintOptions |= toHotTrack;
  FTree->SetTreeOptions(o);
  FTree->OnGetText = [this](TcrCustomTreeView*, PVirtualNode n, int, TVSTTextType, std::string& s) {
    if (const std::string* name = FTree->GetNodeData<std::string>(n)) s = *name;
  };
  FTree->OnDblClick = [this](TcrCustomTreeView*, PVirtualNode) { Confirm(); };
  layout->addWidget(FTree, 1);

  auto* tools = new QWidget(this);
  auto* toolLayout = new QHBoxLayout(tools);
  toolLayout->setContentsMargins(4, 4, 4, 4);
  toolLayout->addStretch(1);
  FOk = new QPushButton("OK", tools);
  FCancel = new QPushButton(QString::fromUtf8("Návrat"), tools);
  for (QPushButton* b : {FOk, FCancel}) {
    b->setFixedSize(79, 24);
    toolLayout->addWidget(b);
  }
  FOk->setDefault(true);
  connect(FOk, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(FCancel, &QPushButton::clicked, this, [this] { reject(); });
  layout->addWidget(tools);

  FStbStatus = new TcrStatusBar(this);
  FStbStatus->setObjectName("stbStatus");
  FStbStatus->AddPanel()->SetWidth(100);
  FStbStatus->AddPanel()->SetWidth(300);
  layout->addWidget(FStbStatus);

  resize(366, 359);
  setMinimumSize(262, 120);
}

TfrmSelectTable::~TfrmSelectTable() = default;

void TfrmSelectTable::SetSource(const Ref<IjivSessionTables>& aSess, const std::string& aDb,
                                const TFiltrJmenaTabulky& filter) {
  FSess = aSess;
  FDb = aDb;
  FFiltrJmenaTabulky = filter;
}

void TfrmSelectTable::AfterShow() { FillTables(); }

void TfrmSelectTable::FillTables() {
  FStbHlavni->Panel(0)->SetText("Databáze");
  FStbHlavni->Panel(1)->SetText(FDb);
  TStringList info;
  if (FSess) FSess->DatabaseInfo(FDb, info);
  std::string path = info.Values("PATH");
  if (path.empty() || path.back() != PathDelim) path += PathDelim;
  FStbStatus->Panel(1)->SetText(MinimizePath(path, FStbStatus->Panel(1)->Width() / 7));
  TStringList tables;
  if (FSess) FSess->TableList(FDb, tables);
  FTree->Clear();
  FTree->setFocus();
  int count = 0;
  for (int i = 0; i < tables.Count(); ++i) {
    std::string name = tables[i];
    if (FFiltrJmenaTabulky && !FFiltrJmenaTabulky(name)) continue;
    FTree->AddChild(nullptr, name);
    ++count;
  }
  if (count > 0) {
    FTree->SetFocusedNode(FTree->GetFirst());
    FTree->SetSelected(FTree->GetFirst(), true);
    FTree->setFocus();
  }
  FStbStatus->Panel(0)->SetText(" Tabulek: " + std::to_string(count));
}

std::string TfrmSelectTable::ChosenTable() const {
  const std::string* name = FTree->GetNodeData<std::string>(FTree->FocusedNode());
  return name ? *name : std::string();
}

void TfrmSelectTable::Confirm() {
  if (!FTree->FocusedNode()) {
    MessageInfo("Položka není vybrána !");
    return;
  }
  SetModalResult(mrOk);
}

void TfrmSelectTable::resizeEvent(QResizeEvent* e) {
  TxForm::resizeEvent(e);
  FTree->viewport()->update();
}

bool TfrmSelectTable::VolbaTabulky(const Ref<IjivSessionTables>& aSess, const std::string& aDb,
                                   const TFiltrJmenaTabulky& FiltrJmenaTabulky, std::string& Tbl) {
  Tbl.clear();
  auto* dlg = new TfrmSelectTable(MainForm());
  dlg->SetSource(aSess, aDb, FiltrJmenaTabulky);
  const bool ok = dlg->ShowModalEx();
  if (ok) Tbl = dlg->ChosenTable();
  delete dlg;
  return ok;
}

}  // namespace korvi
