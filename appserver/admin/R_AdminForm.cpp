#include "appserver/admin/R_AdminForm.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/R_Msg.h"

namespace korvi {

void FitAdminColumns(QTreeWidget* aView) {
  if (!aView) return;
  for (int i = 0; i + 1 < aView->columnCount(); ++i) aView->resizeColumnToContents(i);
}

void AdminMoveItems(QListWidget* aFrom, QListWidget* aTo) {
  for (QListWidgetItem* item : aFrom->selectedItems()) {
    aFrom->takeItem(aFrom->row(item));
    item->setSelected(false);
    aTo->addItem(item);
  }
}

TAdminPairLists MakeAdminPairLists(QWidget* aPage, const char* aAvailableName, const char* aChosenName,
                                   const char* aAddName, const char* aAddHint, const char* aRemoveName,
                                   const char* aRemoveHint) {
  TAdminPairLists p{};
  auto* row = new QHBoxLayout(aPage);
  p.Available = new QListWidget(aPage);
  p.Available->setObjectName(aAvailableName);
  p.Chosen = new QListWidget(aPage);
  p.Chosen->setObjectName(aChosenName);
  for (QListWidget* l : {p.Available, p.Chosen}) {
    l->setSortingEnabled(true);
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  }
  p.Add = new QPushButton(">", aPage);
  p.Add->setObjectName(aAddName);
  p.Add->setToolTip(QString::fromUtf8(aAddHint));
  p.Remove = new QPushButton("<", aPage);
  p.Remove->setObjectName(aRemoveName);
  p.Remove->setToolTip(QString::fromUtf8(aRemoveHint));
  auto* mid = new QVBoxLayout;
  mid->addWidget(p.Add);
  mid->addWidget(p.Remove);
  row->addWidget(p.Available);
  row->addLayout(mid);
  row->addWidget(p.Chosen);
  QListWidget* available = p.Available;
  QListWidget* chosen = p.Chosen;
  QObject::connect(p.Add, &QPushButton::clicked, aPage, [available, chosen] { AdminMoveItems(available, chosen); });
  QObject::connect(p.Remove, &QPushButton::clicked, aPage, [available, chosen] { AdminMoveItems(chosen, available); });
  return p;
}

void AddAdminButtons(QWidget* aForm, QBoxLayout* aMain, QPushButton*& aOK, QPushButton*& aCancel) {
  auto* buttons = new QHBoxLayout;
  aOK = new QPushButton("OK", aForm);
  aOK->setObjectName("btnOK");
  aCancel = new QPushButton(QString::fromUtf8("Návrat"), aForm);
  aCancel->setObjectName("btnCancel");
  buttons->addStretch();
  buttons->addWidget(aOK);
  buttons->addWidget(aCancel);
  aMain->addLayout(buttons);
}

bool AdminRefuse(QTabWidget* aPages, const std::string& aText, QWidget* aFocus) {
  MessageWarning(aText);
  if (aFocus) {
    aPages->setCurrentIndex(0);
    aFocus->setFocus();
  }
  return false;
}

}  // namespace korvi
