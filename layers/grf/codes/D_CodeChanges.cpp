#include "layers/grf/codes/D_CodeChanges.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "rtl/DateTime.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

std::vector<TCodeChangesFileInfo> ListCodeChangesFiles(const std::string& Database) {
  std::vector<TCodeChangesFileInfo> out;
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return out;
  TStringList tables;
  jiv->TableList(jiv->DefaultSession(), Database, tables);
  for (int i = 0; i < tables.Count(); ++i) {
    const std::string t = tables[i];
    if (t.size() < 5 || !SameText(t.substr(0, 5), "_CHG_")) continue;
    TJivError e;
    Ref<ICodeChanges> c = TCodeChanges::Open(Database, t, false, e);
    if (!c) continue;
    out.push_back({t.substr(5), static_cast<int>(c->RecordCount()), c->FetchTableInfo().Created});
  }
  return out;
}

TCodeChangesDlg::TCodeChangesDlg(const std::string& Database, QWidget* Owner) : QDialog(Owner), FDatabase(Database) {
  setWindowTitle(QString::fromUtf8("Aplikování uložených změn číselníkových položek"));
  // Wide enough for the whole title in a window manager's (bold) title bar beside its buttons.
  setMinimumSize(std::max(350, fontMetrics().horizontalAdvance(windowTitle()) * 6 / 5 + 120), 300);
  FTree = new QTreeWidget(this);
  FTree->setRootIsDecorated(false);
  FTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  FTree->setHeaderLabels({QString::fromUtf8("Jméno"), QString::fromUtf8("Počet objektů"), QString::fromUtf8("Datum")});
  FOkBtn = new QPushButton(QString::fromUtf8("Ok"), this);
  FCancelBtn = new QPushButton(QString::fromUtf8("Návrat"), this);
  FDeleteBtn = new QPushButton(QString::fromUtf8("Vymazat"), this);
  FDeleteBtn->setToolTip(QString::fromUtf8("Vymazat uložený soubor"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(FDeleteBtn);
  buttons->addStretch();
  buttons->addWidget(FOkBtn);
  buttons->addWidget(FCancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FTree);
  layout->addLayout(buttons);
  connect(FOkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(FCancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(FDeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(FTree, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
  connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (FTree->currentItem()) accept();
  });
  Fill();
}

void TCodeChangesDlg::Fill() {
  FTree->clear();
  for (const TCodeChangesFileInfo& f : ListCodeChangesFiles(FDatabase)) {
    auto* item = new QTreeWidgetItem(FTree);
    item->setText(0, QString::fromStdString(f.Name));
    item->setText(1, QString::number(f.Count));
    item->setText(2, QString::fromStdString(DateTimeToStr(f.Created)));
  }
  if (FTree->topLevelItemCount() > 0) FTree->setCurrentItem(FTree->topLevelItem(0));
  FTree->setFocus();
  UpdateButtons();
}

std::string TCodeChangesDlg::FocusedName() const {
  const QTreeWidgetItem* i = FTree->currentItem();
  return i ? i->text(0).toStdString() : std::string();
}

void TCodeChangesDlg::UpdateButtons() {
  const bool any = FTree->currentItem() != nullptr;
  FOkBtn->setEnabled(any);
  FDeleteBtn->setEnabled(any);
}

void TCodeChangesDlg::DeleteBtnClick() {
  QTreeWidgetItem* item = FTree->currentItem();
  if (!item) return;
  const std::string name = item->text(0).toStdString();
  if (!MessageQuestion("Odstranit soubor " + name + "?")) return;
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || !jiv->TableDelete(jiv->DefaultSession(), FDatabase, "_CHG_" + name)) {
    MessageError("Soubor  " + name + " nejde smazat!");
    return;
  }
  delete item;
  if (FTree->topLevelItemCount() > 0) FTree->setCurrentItem(FTree->topLevelItem(0));
  FTree->setFocus();
  UpdateButtons();
}

bool TCodeChangesDlg::Execute(const std::string& Database, std::string& Name) {
  TCodeChangesDlg dlg(Database);
  if (dlg.exec() != QDialog::Accepted) return false;
  Name = dlg.FocusedName();
  return true;
}

}  // namespace korvi
