#include "selection/Ed_SelectDb.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/R_Files.h"
#include "dbaccess/I_JIV.h"
#include "rtl/StringList.h"
#include "ui/R_Msg.h"

namespace korvi {

TfrmSelectDb::TfrmSelectDb(QWidget* Owner, Ref<IjivSession> Session, bool Multi)
    : TxForm(Owner), FSess(std::move(Session)) {
  setObjectName("frmSelectDb");
  setWindowTitle(QString::fromUtf8("Volba databáze"));
  auto* lay = new QVBoxLayout(this);
  FTree = new QTreeWidget(this);
  FTree->setObjectName("Tree");
  FTree->setColumnCount(2);
  FTree->setHeaderLabels({QString::fromUtf8("Databáze"), QString::fromUtf8("Cesta")});
  FTree->setRootIsDecorated(false);
  FTree->setSelectionMode(Multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  lay->addWidget(FTree, 1);
  auto* status = new QStatusBar(this);
  status->setObjectName("stbStatus");
  status->setSizeGripEnabled(false);
  FPathPanel = new QLabel(status);
  FPathPanel->setMinimumWidth(250);
  FCountPanel = new QLabel(status);
  FCountPanel->setMinimumWidth(50);
  status->addWidget(FPathPanel, 1);
  status->addWidget(FCountPanel);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton(QString::fromUtf8("OK"), this);
  ok->setObjectName("sbtOK");
  auto* back = new QPushButton(QString::fromUtf8("Návrat"), this);
  back->setObjectName("sbtNavrat");
  buttons->addWidget(ok);
  buttons->addWidget(back);
  lay->addLayout(buttons);
  lay->addWidget(status);
  connect(ok, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(back, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this] { OkClick(); });
  connect(FTree, &QTreeWidget::currentItemChanged, this, [this] { UpdateStatus(); });
  resize(420, 320);
  FormShow();
}

void TfrmSelectDb::FormShow() {
  FTree->clear();
  if (!FSess) return;
  TStringList names;
  FSess->DatabaseList(names);
  for (int i = 0; i < names.Count(); ++i) {
    TStringList info;
    FSess->DatabaseInfo(names[i], info);
    auto* item = new QTreeWidgetItem(FTree);
    item->setText(0, QString::fromStdString(names[i]));
    item->setText(1, QString::fromStdString(info.Values("PATH")));
  }
  FTree->resizeColumnToContents(0);
  if (FTree->topLevelItemCount() > 0) FTree->setCurrentItem(FTree->topLevelItem(0));
  UpdateStatus();
}

void TfrmSelectDb::UpdateStatus() {
  QTreeWidgetItem* item = FTree->currentItem();
  if (!item || !FSess) {
    FPathPanel->clear();
    FCountPanel->clear();
    return;
  }
  std::string path = item->text(1).toStdString();
  if (!path.empty() && path.back() != '/') path += '/';
  FPathPanel->setText(QString::fromStdString(MinimizePath(path, 250 / 7)));
  int tables = 0;
  if (Ref<IjivDatabase> db = FSess->GetDatabase(item->text(0).toStdString())) {
    TStringList list;
    db->TableList(list);
    tables = list.Count();
  }
  FCountPanel->setText(QString::fromUtf8(" Tabulek: ") + QString::number(tables));
}

std::vector<std::string> TfrmSelectDb::SelectedNames() const {
  std::vector<std::string> out;
  for (int i = 0; i < FTree->topLevelItemCount(); ++i)
    if (FTree->topLevelItem(i)->isSelected()) out.push_back(FTree->topLevelItem(i)->text(0).toStdString());
  return out;
}

void TfrmSelectDb::OkClick() {
  if (!FTree->currentItem()) {
    MessageInfo("Položka není vybrána !");
    return;
  }
  SetModalResult(mrOk);
}

bool TfrmSelectDb::Execute(const Ref<IjivSession>& Session, std::vector<std::string>& DatabaseNames) {
  TfrmSelectDb dlg(MainForm(), Session, true);
  if (!dlg.ShowModalEx()) return false;
  DatabaseNames = dlg.SelectedNames();
  // Confirming with the focus on a row but nothing marked takes that row.
  if (DatabaseNames.empty() && dlg.Tree()->currentItem())
    DatabaseNames.push_back(dlg.Tree()->currentItem()->text(0).toStdString());
  return true;
}

bool TfrmSelectDb::Selekce(const Ref<IjivSession>& Session, std::string& Db, const std::string& Caption) {
  TfrmSelectDb dlg(MainForm(), Session, false);
  if (!Caption.empty()) dlg.setWindowTitle(QString::fromStdString(Caption));
  if (!dlg.ShowModalEx()) return false;
  Db = dlg.Tree()->currentItem() ? dlg.Tree()->currentItem()->text(0).toStdString() : std::string();
  return true;
}

}  // namespace korvi
