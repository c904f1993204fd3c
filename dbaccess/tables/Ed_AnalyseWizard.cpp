#include "dbaccess/tables/Ed_AnalyseWizard.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "base/R_Conv.h"
#include "base/T_Xml.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"

namespace korvi {

namespace {
QString AnalyseQ(const std::string& S) { return QString::fromStdString(S); }
QIcon AnalyseIcon(int Index) { return AplikRes() && Index > 0 ? AplikRes()->Images.Icon(Index) : QIcon(); }
constexpr int AnalyseFieldRole = Qt::UserRole + 1;
constexpr int AnalyseSortRole = Qt::UserRole + 2;
constexpr int AnalyseSumRole = Qt::UserRole + 3;
constexpr int AnalyseIntervalRole = Qt::UserRole + 4;
constexpr int AnalyseAgregationRole = Qt::UserRole + 5;
const char* const AnalyseSortNames[3] = {"netřídit", "vzestupně", "sestupně"};
const char* const AnalyseRoot = "Analyse";

bool AnalyseTakesClasses(TAgregationType A) { return A == agSum || A == agMin || A == agMax || A == agInterval; }

// A list that takes rows dragged from itself and from the wizard's other lists.
class TAnalyseTree : public QTreeWidget {
public:
  TAnalyseTree(QWidget* Parent, TAnalyseWizardDlg* Dlg) : QTreeWidget(Parent), FDlg(Dlg) {}

protected:
  void dragEnterEvent(QDragEnterEvent* Event) override {
    if (Accepts(Event->source())) Event->acceptProposedAction();
    else Event->ignore();
  }
  void dragMoveEvent(QDragMoveEvent* Event) override {
    if (Accepts(Event->source())) Event->acceptProposedAction();
    else Event->ignore();
  }
  void dropEvent(QDropEvent* Event) override {
    auto* source = dynamic_cast<QTreeWidget*>(Event->source());
    if (!Accepts(source)) {
      Event->ignore();
      return;
    }
    QTreeWidgetItem* target = itemAt(Event->position().toPoint());
    if (source == this)
      FDlg->MoveSelection(this, target);
    else
      FDlg->MoveFields(source, this, target);
    // The rows are moved here: the view must not remove the dragged rows afterwards.
    Event->setDropAction(Qt::CopyAction);
    Event->accept();
  }

private:
  bool Accepts(QObject* Source) const {
    return Source == FDlg->DbTree() || Source == FDlg->AgrTree() || Source == FDlg->SumTree();
  }
  TAnalyseWizardDlg* FDlg;
};

// The interval cell's editor: a number with two decimals between 0 and 1 000 000.
class TIntervalDelegate : public QStyledItemDelegate {
public:
  TIntervalDelegate(QObject* Parent, TAnalyseWizardDlg* Dlg) : QStyledItemDelegate(Parent), FDlg(Dlg) {}
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex& Index) const override {
    if (Index.column() != 3) return nullptr;
    auto* e = new QDoubleSpinBox(Parent);
    e->setObjectName("IntervalEditor");
    e->setDecimals(2);
    e->setRange(0, 1000000);
    return e;
  }
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
    if (auto* e = qobject_cast<QDoubleSpinBox*>(Editor))
      e->setValue(Index.siblingAtColumn(0).data(AnalyseIntervalRole).toDouble());
  }
  void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override {
    auto* e = qobject_cast<QDoubleSpinBox*>(Editor);
    auto* tree = qobject_cast<QTreeWidget*>(parent());
    if (!e || !tree) return;
    if (QTreeWidgetItem* item = tree->topLevelItem(Index.row())) FDlg->SetInterval(item, e->value());
  }

private:
  TAnalyseWizardDlg* FDlg;
};
}  // namespace

TAnalyseWizardDlg::TAnalyseWizardDlg(QWidget* Owner) : TTemplateDlg(Owner) {
  setWindowTitle(AnalyseQ("Analýza databázových položek - nové nastavení"));
  setMinimumSize(560, 360);
  auto* grid = new QGridLayout();
  FDbTree = MakeTree("DbTree", {AnalyseQ("Položky databáze")},
                     "Všechny položky databáze, které přicházejí v úvahu pro analýzu");
  FAgrTree = MakeTree("AgrTree",
                      {AnalyseQ("Třídit"), AnalyseQ("Mezisoučet"), AnalyseQ("Agregační položky"), AnalyseQ("Interval")},
                      "Položky podle kterých bude provedena agregace. \r\nV levé části sestavy podle uvedeného "
                      "pořadí budou vypsány všechny existující kombinace těchto položek.");
  FAgrTree->setItemDelegate(new TIntervalDelegate(FAgrTree, this));
  FSumTree = MakeTree("SumTree", {AnalyseQ("Třídit"), AnalyseQ("Sumační položky"), AnalyseQ("Způsob sumace")},
                      "Položky, které se budou sčítat.\r\nV pravé části sestavy se pro každou unikátní kombinaci "
                      "agregačních položek provede součet všech záznamů.\r\nU položek typu datum a čas bude "
                      "vyhodnocen interval, a u číselníkových položek četnost výskytu.");
  grid->addWidget(FDbTree, 0, 0, 2, 1);
  auto column = [&](int Row, int Col, std::vector<std::pair<const char*, const char*>> Buttons,
                    std::vector<std::function<void()>> Clicks) {
    auto* box = new QVBoxLayout();
    box->addStretch();
    for (std::size_t i = 0; i < Buttons.size(); ++i) {
      auto* b = new QPushButton(AnalyseQ(Buttons[i].second), this);
      b->setObjectName(Buttons[i].first);
      connect(b, &QPushButton::clicked, this, [f = Clicks[i]] { f(); });
      FButtons.push_back(b);
      box->addWidget(b);
    }
    box->addStretch();
    grid->addLayout(box, Row, Col);
  };
  column(0, 1, {{"AgrAddBtn", ">"}, {"AgrDeleteBtn", "<"}},
         {[this] { MoveFields(FDbTree, FAgrTree, nullptr); }, [this] { MoveFields(FAgrTree, FDbTree, nullptr); }});
  grid->addWidget(FAgrTree, 0, 2);
  column(0, 3, {{"AgrTopBtn", "⤒"}, {"AgrUpBtn", "↑"}, {"AgrDownBtn", "↓"}, {"AgrBottomBtn", "⤓"}},
         {[this] { Reorder(FAgrTree, 0); }, [this] { Reorder(FAgrTree, 1); }, [this] { Reorder(FAgrTree, 2); },
          [this] { Reorder(FAgrTree, 3); }});
  column(1, 1, {{"SumAddBtn", ">"}, {"SumDeleteBtn", "<"}},
         {[this] { MoveFields(FDbTree, FSumTree, nullptr); }, [this] { MoveFields(FSumTree, FDbTree, nullptr); }});
  grid->addWidget(FSumTree, 1, 2);
  column(1, 3, {{"SumTopBtn", "⤒"}, {"SumUpBtn", "↑"}, {"SumDownBtn", "↓"}, {"SumBottomBtn", "⤓"}},
         {[this] { Reorder(FSumTree, 0); }, [this] { Reorder(FSumTree, 1); }, [this] { Reorder(FSumTree, 2); },
          [this] { Reorder(FSumTree, 3); }});
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(2, 2);
  ClientLayout()->addLayout(grid, 1);
  for (QTreeWidget* t : {FDbTree, FAgrTree, FSumTree}) {
    connect(t, &QTreeWidget::itemSelectionChanged, this, [this] { LoadTemplates(); });
    connect(t, &QTreeWidget::itemDoubleClicked, this,
            [this, t](QTreeWidgetItem* item, int col) { ColumnDblClick(t, item, col); });
  }
}

TAnalyseWizardDlg::~TAnalyseWizardDlg() = default;

QTreeWidget* TAnalyseWizardDlg::MakeTree(const char* Name, const QStringList& Headers, const std::string& Hint) {
  auto* t = new TAnalyseTree(this, this);
  t->setObjectName(Name);
  t->setColumnCount(static_cast<int>(Headers.size()));
  t->setHeaderLabels(Headers);
  t->setToolTip(AnalyseQ(Hint));
  t->setRootIsDecorated(false);
  t->setSelectionMode(QAbstractItemView::ExtendedSelection);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);  // the interval cell opens on a double click
  t->setDragEnabled(true);
  t->setAcceptDrops(true);
  t->viewport()->setAcceptDrops(true);
  t->setDragDropMode(QAbstractItemView::DragDrop);
  t->setDefaultDropAction(Qt::MoveAction);
  return t;
}

bool TAnalyseWizardDlg::Execute(const std::string& GroupeName, const TjivFields& Fields, const TWizardFields& Wizards,
                                TTemplateCfg& Analyse) {
  TAnalyseWizardDlg dlg(MainForm());
  dlg.SetFields(Fields, Wizards);
  return dlg.ExecuteTemplate(tmAnalyse, GroupeName, Analyse);
}

void TAnalyseWizardDlg::SetFields(const TjivFields& Fields, const TWizardFields& Wizards) {
  FFields = Fields;
  FWizards = Wizards;
  FWizards.resize(FFields.size());
}

QPushButton* TAnalyseWizardDlg::Button(const char* Name) const {
  for (QPushButton* b : FButtons)
    if (b->objectName() == Name) return b;
  return nullptr;
}

bool TAnalyseWizardDlg::Eligible(int Field) const {
  if (Field < 0 || Field >= static_cast<int>(FFields.size())) return false;
  if (FWizards[Field].Visible == wvNever) return false;
  const TjivFieldType t = FFields[Field].DataType;
  return (t >= jivBoolean && t <= jivDateTime) || t == jivUniString || t == jivUniText || t == jivAnsiString ||
         t == jivAnsiText;
}

std::string TAnalyseWizardDlg::Caption(int Field) const {
  return FFields[Field].Caption.empty() ? FFields[Field].Name : FFields[Field].Caption;
}

TAnalyseItem TAnalyseWizardDlg::ItemData(QTreeWidgetItem* Item) const {
  TAnalyseItem a;
  a.FieldIndex = Item->data(0, AnalyseFieldRole).toInt();
  a.Sort = Item->data(0, AnalyseSortRole).toInt();
  a.Sum = Item->data(0, AnalyseSumRole).toBool();
  a.Interval = Item->data(0, AnalyseIntervalRole).toDouble();
  a.Agregation = static_cast<TAgregationType>(Item->data(0, AnalyseAgregationRole).toInt());
  return a;
}

void TAnalyseWizardDlg::SetItemData(QTreeWidgetItem* Item, const TAnalyseItem& A) {
  Item->setData(0, AnalyseFieldRole, A.FieldIndex);
  Item->setData(0, AnalyseSortRole, A.Sort);
  Item->setData(0, AnalyseSumRole, A.Sum);
  Item->setData(0, AnalyseIntervalRole, A.Interval);
  Item->setData(0, AnalyseAgregationRole, static_cast<int>(A.Agregation));
}

QTreeWidgetItem* TAnalyseWizardDlg::AddNode(QTreeWidget* Tree, const TAnalyseItem& Data, QTreeWidgetItem* Before) {
  auto* item = new QTreeWidgetItem();
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled |
                 (Tree == FAgrTree ? Qt::ItemIsEditable : Qt::NoItemFlags));
  const int at = Before ? Tree->indexOfTopLevelItem(Before) : -1;
  if (at >= 0)
    Tree->insertTopLevelItem(at, item);
  else
    Tree->addTopLevelItem(item);
  SetItemData(item, Data);
  ShowNode(Tree, item);
  return item;
}

void TAnalyseWizardDlg::ShowNode(QTreeWidget* Tree, QTreeWidgetItem* Item) {
  const TAnalyseItem a = ItemData(Item);
  const std::string caption = Caption(a.FieldIndex);
  const int sort = std::clamp(a.Sort, 0, 2);
  const int sortIcon = sort == 1 ? 319 : (sort == 2 ? 320 : 0);
  if (Tree == FDbTree) {
    Item->setText(0, AnalyseQ(caption));
  } else if (Tree == FAgrTree) {
    Item->setText(0, AnalyseQ(AnalyseSortNames[sort]));
    Item->setIcon(0, AnalyseIcon(sortIcon));
    Item->setText(1, AnalyseQ(a.Sum ? "Ano" : "Ne"));
    Item->setIcon(1, AnalyseIcon(a.Sum ? 355 : 0));
    Item->setText(2, AnalyseQ(caption));
    Item->setText(3, AnalyseTakesClasses(FWizards[a.FieldIndex].Agregation) ? AnalyseQ(FormatNumber(a.Interval, 3, false))
                                                                            : QString());
  } else {
    Item->setText(0, AnalyseQ(AnalyseSortNames[sort]));
    Item->setIcon(0, AnalyseIcon(sortIcon));
    Item->setText(1, AnalyseQ(caption));
    Item->setText(2, AnalyseQ(AgregationTypeNames[static_cast<std::size_t>(std::clamp<int>(a.Agregation, 0, 6))]));
  }
}

void TAnalyseWizardDlg::SetTemplateData(const std::string& Data) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Ref<IXmlDocument> xml = MakeRef<TXmlDocument>();
  Ref<IXmlNode> root;
  if (!Data.empty() && xml->LoadFromXml(Data) && xml->DocumentElement() &&
      SameText(xml->DocumentElement()->Name(), AnalyseRoot))
    root = xml->DocumentElement();
  const Ref<IXmlNode> agr = root ? root->Find("Agregate") : nullptr;
  const Ref<IXmlNode> sum = root ? root->Find("Sum") : nullptr;
  auto fieldOf = [this](const std::string& Name) {
    for (int i = 0; i < static_cast<int>(FFields.size()); ++i)
      if (SameText(FFields[i].Name, Name)) return i;
    return -1;
  };
  std::vector<bool> used(FFields.size(), false);
  for (QTreeWidget* t : {FDbTree, FAgrTree, FSumTree}) t->clear();
  for (const auto& [parent, tree] : {std::pair{agr, FAgrTree}, std::pair{sum, FSumTree}}) {
    if (!parent) continue;
    for (int i = 0; i < parent->ChildCount(); ++i) {
      const Ref<IXmlNode> n = parent->GetChildNodes(i);
      const int field = fieldOf(n->Name());
      if (!Eligible(field) || used[static_cast<std::size_t>(field)]) continue;  // dropped: no such column
      used[static_cast<std::size_t>(field)] = true;
      TAnalyseItem a;
      a.FieldIndex = field;
      AnalyseReadAttributes(n, FWizards[field].Agregation, a);
      // The lists show only the three sort orders and classes of positive width.
      a.Sort = std::clamp(a.Sort, 0, 2);
      if (a.Interval < 0) a.Interval = 0;
      AddNode(tree, a);
    }
  }
  for (int i = 0; i < static_cast<int>(FFields.size()); ++i) {
    if (!Eligible(i) || used[static_cast<std::size_t>(i)]) continue;
    TAnalyseItem a;
    a.FieldIndex = i;
    a.Agregation = FWizards[i].Agregation;
    AddNode(FDbTree, a);
  }
  QApplication::restoreOverrideCursor();
  LoadTemplates();
}

std::vector<TAnalyseItem> TAnalyseWizardDlg::Items(QTreeWidget* Tree) const {
  std::vector<TAnalyseItem> r;
  for (int i = 0; i < Tree->topLevelItemCount(); ++i) r.push_back(ItemData(Tree->topLevelItem(i)));
  return r;
}

QTreeWidgetItem* TAnalyseWizardDlg::ItemOf(QTreeWidget* Tree, const std::string& FieldName) const {
  for (int i = 0; i < Tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = Tree->topLevelItem(i);
    if (SameText(FFields[item->data(0, AnalyseFieldRole).toInt()].Name, FieldName)) return item;
  }
  return nullptr;
}

std::string TAnalyseWizardDlg::GetTemplateData() {
  Ref<IXmlDocument> xml = MakeRef<TXmlDocument>(AnalyseRoot);
  const Ref<IXmlNode> root = xml->DocumentElement();
  for (const auto& [name, tree] : {std::pair{"Agregate", FAgrTree}, std::pair{"Sum", FSumTree}}) {
    const Ref<IXmlNode> parent = root->Write(name, TVariant());
    for (const TAnalyseItem& a : Items(tree)) {
      const Ref<IXmlNode> n = parent ? parent->Write(FFields[a.FieldIndex].Name, TVariant()) : nullptr;
      if (!n) continue;
      n->WriteAttribute("Sort", TVariant(a.Sort));
      n->WriteAttribute("Sum", TVariant(a.Sum));
      n->WriteAttribute("Interval", TVariant(a.Interval));
      n->WriteAttribute("Agregation", TVariant(static_cast<int>(a.Agregation)));
    }
  }
  std::string text;
  xml->SaveToXml(text);
  return text;
}

void TAnalyseWizardDlg::UpdateCaption() {
  if (!FTemplateName.empty())
    setWindowTitle(AnalyseQ(std::string("Analýza databázových položek - ") +
                            (FTemplateAccess == tacCommon ? "společné " : "soukromé ") + "nastavení " + FTemplateName));
  else
    setWindowTitle(AnalyseQ("Analýza databázových položek - nové nastavení"));
}

void TAnalyseWizardDlg::LoadTemplates() {
  TTemplateDlg::LoadTemplates();
  const bool db = !FDbTree->selectedItems().isEmpty();
  const bool agr = !FAgrTree->selectedItems().isEmpty();
  const bool sum = !FSumTree->selectedItems().isEmpty();
  Button("AgrAddBtn")->setEnabled(db);
  Button("SumAddBtn")->setEnabled(db);
  for (const char* n : {"AgrDeleteBtn", "AgrTopBtn", "AgrUpBtn", "AgrDownBtn", "AgrBottomBtn"}) Button(n)->setEnabled(agr);
  for (const char* n : {"SumDeleteBtn", "SumTopBtn", "SumUpBtn", "SumDownBtn", "SumBottomBtn"}) Button(n)->setEnabled(sum);
  OKBtn()->setEnabled(FAgrTree->topLevelItemCount() + FSumTree->topLevelItemCount() > 0);
}

void TAnalyseWizardDlg::MoveFields(QTreeWidget* Source, QTreeWidget* Target, QTreeWidgetItem* Before) {
  if (Source == Target) return;
  std::vector<QTreeWidgetItem*> selected;
  for (int i = 0; i < Source->topLevelItemCount(); ++i)
    if (Source->topLevelItem(i)->isSelected()) selected.push_back(Source->topLevelItem(i));
  if (selected.empty()) return;
  Target->clearSelection();
  for (QTreeWidgetItem* s : selected) AddNode(Target, ItemData(s), Before)->setSelected(true);
  Target->setFocus();
  // In the source, the first unselected node after the first selected one takes the focus.
  QTreeWidgetItem* next = nullptr;
  for (int i = Source->indexOfTopLevelItem(selected.front()) + 1; i < Source->topLevelItemCount(); ++i)
    if (!Source->topLevelItem(i)->isSelected()) {
      next = Source->topLevelItem(i);
      break;
    }
  for (QTreeWidgetItem* s : selected) delete Source->takeTopLevelItem(Source->indexOfTopLevelItem(s));
  if (!next && Source->topLevelItemCount() > 0) next = Source->topLevelItem(Source->topLevelItemCount() - 1);
  if (next) {
    Source->setCurrentItem(next, 0, QItemSelectionModel::NoUpdate);
    next->setSelected(true);
  }
  LoadTemplates();
}

void TAnalyseWizardDlg::MoveSelection(QTreeWidget* Tree, QTreeWidgetItem* Target) {
  if (!Target || Target->isSelected()) return;
  std::vector<QTreeWidgetItem*> selected;
  for (int i = 0; i < Tree->topLevelItemCount(); ++i)
    if (Tree->topLevelItem(i)->isSelected()) selected.push_back(Tree->topLevelItem(i));
  if (selected.empty()) return;
  const bool before = Tree->indexOfTopLevelItem(Target) < Tree->indexOfTopLevelItem(selected.front());
  std::vector<QTreeWidgetItem*> taken;
  for (QTreeWidgetItem* s : selected) taken.push_back(Tree->takeTopLevelItem(Tree->indexOfTopLevelItem(s)));
  int at = Tree->indexOfTopLevelItem(Target) + (before ? 0 : 1);
  for (QTreeWidgetItem* t : taken) Tree->insertTopLevelItem(at++, t);
  for (QTreeWidgetItem* t : taken) t->setSelected(true);
  LoadTemplates();
}

void TAnalyseWizardDlg::Reorder(QTreeWidget* Tree, int How) {
  const int count = Tree->topLevelItemCount();
  int first = -1;
  for (int i = 0; i < count && first < 0; ++i)
    if (Tree->topLevelItem(i)->isSelected()) first = i;
  if (first < 0) return;
  int target = How == 0 ? 0 : How == 3 ? count - 1 : How == 1 ? first - 1 : first + 1;
  if (target < 0 || target >= count) return;
  MoveSelection(Tree, Tree->topLevelItem(target));
}

bool TAnalyseWizardDlg::IntervalEditable(QTreeWidgetItem* Item) const {
  return Item && AnalyseTakesClasses(FWizards[ItemData(Item).FieldIndex].Agregation);
}

void TAnalyseWizardDlg::SetInterval(QTreeWidgetItem* Item, double Value) {
  TAnalyseItem a = ItemData(Item);
  a.Interval = std::clamp(Value, 0.0, 1000000.0);
  SetItemData(Item, a);
  ShowNode(FAgrTree, Item);
}

void TAnalyseWizardDlg::ColumnDblClick(QTreeWidget* Tree, QTreeWidgetItem* Item, int Column) {
  if (!Item || Tree == FDbTree) return;
  TAnalyseItem a = ItemData(Item);
  if (Column == 0) {
    a.Sort = (a.Sort + 1) % 3;
  } else if (Tree == FAgrTree && Column == 1) {
    a.Sum = !a.Sum;
  } else if (Tree == FAgrTree && Column == 3) {
    if (IntervalEditable(Item)) Tree->editItem(Item, 3);
    return;
  } else if (Tree == FSumTree && Column == 2) {
    a.Agregation = a.Agregation == agInterval ? agList : static_cast<TAgregationType>(a.Agregation + 1);
  } else {
    return;
  }
  SetItemData(Item, a);
  ShowNode(Tree, Item);
}

void TAnalyseWizardDlg::OkBtnClick() {
  const int count = FAgrTree->topLevelItemCount();
  auto stopAt = [this](QTreeWidgetItem* Item) {
    FAgrTree->setFocus();
    FAgrTree->clearSelection();
    FAgrTree->setCurrentItem(Item);
    Item->setSelected(true);
  };
  if (count > 0) {
    QTreeWidgetItem* last = FAgrTree->topLevelItem(count - 1);
    TAnalyseItem a = ItemData(last);
    if (a.Sum) {
      if (!MessageQuestion("Poslední agregační položka je sumovaná automaticky!<br>Odebrat příznak?")) {
        stopAt(last);
        return;
      }
      a.Sum = false;
      SetItemData(last, a);
      ShowNode(FAgrTree, last);
    }
  }
  bool sorted = true;
  for (int i = 0; i < count; ++i) {
    QTreeWidgetItem* item = FAgrTree->topLevelItem(i);
    const TAnalyseItem a = ItemData(item);
    if (a.Sort == 0) sorted = false;
    if (a.Sum && !sorted) {
      MessageWarning("Všechny položky s mezisoučtem musejí být setříděné!");
      stopAt(item);
      return;
    }
  }
  TTemplateDlg::OkBtnClick();
}

}  // namespace korvi
