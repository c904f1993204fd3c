#include "ui/T_DlgCommands.h"

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QDialog>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/T_xForm.h"

namespace korvi {

namespace {
QString DlgQS(const std::string& S) { return QString::fromStdString(S); }
}  // namespace

QAction* TDlgCommands::Add(const std::string& Name, const std::string& Caption, const std::string& Hint,
                           std::function<void()> Handler) {
  auto* a = new QAction(DlgQS(Caption), FOwner);
  a->setObjectName(DlgQS(Name));
  if (!Hint.empty()) {
    a->setToolTip(DlgQS(Hint));
    a->setStatusTip(DlgQS(Hint));
  }
  if (Handler) QObject::connect(a, &QAction::triggered, FOwner, [H = std::move(Handler)] { H(); });
  FCommands[Name] = a;
  return a;
}

void TDlgCommands::AddFileTableCommands(QDialog* Dialog, TFileTableHandlers Handlers) {
  Add("A_Refresh", "Přenačíst", "Vybudovat tabulku podle přítomných grafických souborů", std::move(Handlers.Refresh));
  Add("A_Insert", "Připojit", "", std::move(Handlers.Insert));
  Add("A_Remove", "Odpojit", "Odpojit aplikační soubor z tabulky", std::move(Handlers.Remove));
  Add("A_Report", "Report", "Sestava s tabulkou", std::move(Handlers.Report));
  Add("A_Cfg", "Nastavit", "Konfiguravat soubor", std::move(Handlers.Cfg));
  QObject::connect(Add("A_Close", "Zavřít", ""), &QAction::triggered, Dialog, &QDialog::accept);
}

QAction* TDlgCommands::Find(const std::string& Name) const {
  auto it = FCommands.find(Name);
  return it == FCommands.end() ? nullptr : it->second;
}

QAction* TDlgCommands::At(const std::string& Name) const { return FCommands.at(Name); }

void TDlgCommands::AddSelectionCommands(QTreeWidget* Tree, std::function<void()> After) {
  Add("SelectAllMnu", "Vybrat všechny", "", [Tree, After] {
    Tree->selectAll();
    if (After) After();
  });
  Add("InvertAllMnu", "Invertovat výběr", "", [Tree, After] {
    for (int i = 0; i < Tree->topLevelItemCount(); ++i) {
      QTreeWidgetItem* it = Tree->topLevelItem(i);
      it->setSelected(!it->isSelected());
    }
    if (After) After();
  });
  Add("ClearAllMnu", "Vyprázdnit výběr", "", [Tree, After] {
    Tree->clearSelection();
    if (After) After();
  });
}

void TDlgCommands::AddVisibilityCommands(std::function<void(int Mode)> Set) {
  Add("ToogleVisibilityMnu", "Přepnout zobrazení ", "Přepnout příznak zobrazování  u vybraných souborů",
      [Set] { Set(0); });
  Add("SetVisibilityMnu", "Nastavit zobrazení", "Nastavit příznak zobrazení u vybraných položek", [Set] { Set(1); });
  Add("ClearVisibilityMnu", "Zrušit zobrazení", "Zrušit příznak zobrazení u vybraných položek", [Set] { Set(2); });
}

QVBoxLayout* TDlgCommands::ButtonColumn(const std::vector<std::string>& Names, bool FollowVisible) const {
  auto* side = new QVBoxLayout();
  for (const std::string& n : Names) {
    auto* b = new QPushButton(FOwner);
    b->setObjectName(DlgQS(n + "Btn"));
    QAction* a = At(n);
    b->setText(a->text());
    b->setToolTip(a->toolTip());
    QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
    QObject::connect(a, &QAction::changed, b, [a, b, FollowVisible] {
      b->setEnabled(a->isEnabled());
      if (FollowVisible) b->setVisible(a->isVisible());
    });
    side->addWidget(b);
  }
  side->addStretch(1);
  return side;
}

void SetRowListBehaviour(QTreeWidget* Tree) {
  Tree->setRootIsDecorated(false);
  Tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  Tree->setContextMenuPolicy(Qt::CustomContextMenu);
}

void ShowOpenResult(QTreeWidgetItem* Item, int Column, const std::string& Text, bool Ok) {
  Item->setText(Column, DlgQS(Text));
  Item->setForeground(Column, QBrush(Ok ? Qt::darkGreen : Qt::red));
  Item->setIcon(Column, QApplication::style()->standardIcon(Ok ? QStyle::SP_DialogApplyButton
                                                              : QStyle::SP_MessageBoxCritical));
}

QTreeWidgetItem* FindTreeRow(const QTreeWidget* Tree, int Column, const std::string& Text) {
  for (int i = 0; i < Tree->topLevelItemCount(); ++i)
    if (Tree->topLevelItem(i)->text(Column).toStdString() == Text) return Tree->topLevelItem(i);
  return nullptr;
}

std::vector<std::string> TreeRowTexts(const QTreeWidget* Tree, int Column) {
  std::vector<std::string> r;
  for (int i = 0; i < Tree->topLevelItemCount(); ++i) r.push_back(Tree->topLevelItem(i)->text(Column).toStdString());
  return r;
}

std::vector<std::string> SelectedTreeRowTexts(const QTreeWidget* Tree, int Column) {
  std::vector<std::string> r;
  for (int i = 0; i < Tree->topLevelItemCount(); ++i)
    if (Tree->topLevelItem(i)->isSelected()) r.push_back(Tree->topLevelItem(i)->text(Column).toStdString());
  return r;
}

void SortTreeRows(QTreeWidget* Tree, int Column) {
  QCollator collator(QLocale(QLocale::Czech, QLocale::CzechRepublic));
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  const std::string current = Tree->currentItem() ? Tree->currentItem()->text(Column).toStdString() : "";
  const std::vector<std::string> selected = SelectedTreeRowTexts(Tree, Column);
  QList<QTreeWidgetItem*> items;
  while (Tree->topLevelItemCount() > 0) items.push_back(Tree->takeTopLevelItem(0));
  std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* A, QTreeWidgetItem* B) {
    return collator.compare(A->text(Column), B->text(Column)) < 0;
  });
  Tree->addTopLevelItems(items);
  for (QTreeWidgetItem* it : items) {
    const std::string n = it->text(Column).toStdString();
    it->setSelected(std::find(selected.begin(), selected.end(), n) != selected.end());
    if (n == current) Tree->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
  }
}

void RestoreColumnWidths(const TFormStorage& Storage, QTreeWidget* Tree) {
  for (int i = 0; i < Tree->columnCount(); ++i) {
    const int width = Storage.StoredValue("ColumnWidth" + std::to_string(i), -1);
    if (width > 0) Tree->setColumnWidth(i, width);
  }
}

void StoreColumnWidths(TFormStorage& Storage, const QTreeWidget* Tree) {
  for (int i = 0; i < Tree->columnCount(); ++i)
    Storage.SetStoredValue("ColumnWidth" + std::to_string(i), Tree->columnWidth(i));
}

}  // namespace korvi
