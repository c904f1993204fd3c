#include "dbaccess/tables/F_BrowserSetupWizard.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dbaccess/tables/F_Browser.h"
#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"

namespace korvi {

namespace {
QString SetupQ(const std::string& S) { return QString::fromStdString(S); }
QIcon SetupIcon(int Index) { return AplikRes() && Index > 0 ? AplikRes()->Images.Icon(Index) : QIcon(); }
const char* const SetupAlignTexts[3] = {"vlevo", "vpravo", "doprostřed"};
const int SetupAlignImages[3] = {142, 144, 143};
constexpr int SetupFieldRole = Qt::UserRole + 1;

// The grid: drops move the selected rows before the row dropped on.
class TSetupTree : public QTreeWidget {
public:
  TSetupTree(QWidget* Parent, TBrowserSetupWizardDlg* Dlg) : QTreeWidget(Parent), FDlg(Dlg) {}

protected:
  void dragMoveEvent(QDragMoveEvent* Event) override {
    QTreeWidgetItem* target = itemAt(Event->position().toPoint());
    if (Event->source() == this && target && !target->isSelected())
      Event->acceptProposedAction();
    else
      Event->ignore();
  }
  void dropEvent(QDropEvent* Event) override {
    QTreeWidgetItem* target = itemAt(Event->position().toPoint());
    if (Event->source() != this || !FDlg->MoveSelectedTo(target)) {
      Event->ignore();
      return;
    }
    // The rows are moved here: the view must not remove the dragged rows afterwards.
    Event->setDropAction(Qt::CopyAction);
    Event->accept();
  }

private:
  TBrowserSetupWizardDlg* FDlg;
};

// Editors of the caption, the width and the alignment.
class TSetupDelegate : public QStyledItemDelegate {
public:
  TSetupDelegate(QObject* Parent, TBrowserSetupWizardDlg* Dlg) : QStyledItemDelegate(Parent), FDlg(Dlg) {}
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    switch (Index.column()) {
      case 1: {
        auto* e = new QLineEdit(Parent);
        e->setObjectName("CaptionEditor");
        return e;
      }
      case 2: {
        auto* e = new QSpinBox(Parent);
        e->setObjectName("WidthEditor");
        e->setRange(10, 10000);
        e->setSingleStep(10);
        return e;
      }
      case 3: {
        auto* e = new QComboBox(Parent);
        e->setObjectName("AlignmentEditor");
        for (const char* t : SetupAlignTexts) e->addItem(SetupQ(t));
        return e;
      }
      default:
        return nullptr;
    }
  }
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
    const QString text = Index.data(Qt::DisplayRole).toString();
    if (auto* e = qobject_cast<QLineEdit*>(Editor)) e->setText(text);
    if (auto* e = qobject_cast<QSpinBox*>(Editor)) e->setValue(text.toInt());
    if (auto* e = qobject_cast<QComboBox*>(Editor)) e->setCurrentIndex(std::max(0, e->findText(text)));
  }
  void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override {
    QString value;
    if (auto* e = qobject_cast<QLineEdit*>(Editor)) value = e->text();
    if (auto* e = qobject_cast<QSpinBox*>(Editor)) value = QString::number(e->value());
    if (auto* e = qobject_cast<QComboBox*>(Editor)) value = e->currentText();
    auto* tree = qobject_cast<QTreeWidget*>(parent());
    if (QTreeWidgetItem* item = tree ? tree->topLevelItem(Index.row()) : nullptr)
      FDlg->ChangeEditedValue(item, Index.column(), value);
  }

private:
  TBrowserSetupWizardDlg* FDlg;
};
}  // namespace

TBrowserSetupWizardDlg::TBrowserSetupWizardDlg(QWidget* Owner) : TTemplateDlg(Owner) {
  setWindowTitle(SetupQ("Nastavení polí seznamu"));
  setMinimumSize(200, 200);
  resize(475, height());
  FTree = new TSetupTree(this, this);
  FTree->setObjectName("Tree");
  FTree->setColumnCount(5);
  FTree->setHeaderLabels({SetupQ("Zobrazit"), SetupQ("Název"), SetupQ("Šířka"), SetupQ("Zarovnat"), SetupQ("Kódovat")});
  FTree->setRootIsDecorated(false);
  FTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);  // F2 and double clicks start editing
  FTree->setDragEnabled(true);
  FTree->setAcceptDrops(true);
  FTree->viewport()->setAcceptDrops(true);
  FTree->setDragDropMode(QAbstractItemView::DragDrop);
  FTree->setDefaultDropAction(Qt::MoveAction);
  FTree->setDropIndicatorShown(true);
  FTree->setItemDelegate(new TSetupDelegate(FTree, this));
  FTree->header()->resizeSection(0, 20 + 60);
  FTree->header()->resizeSection(1, 202);
  FTree->header()->resizeSection(3, 100);
  FTree->header()->resizeSection(4, 25 + 60);
  FTree->setContextMenuPolicy(Qt::CustomContextMenu);
  FTree->installEventFilter(this);
  ClientLayout()->addWidget(FTree);
  connect(FTree, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int column) { TreeColumnDblClick(item, column); });

  FPopupMnu = new QMenu(this);
  FPopupMnu->setObjectName("PopupMnu");
  connect(FTree, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { FPopupMnu->popup(FTree->viewport()->mapToGlobal(p)); });
  AddPopup("SelectAllMnu", "Vybrat vše", QKeySequence(Qt::CTRL | Qt::Key_A), 0, [this] { FTree->selectAll(); });
  FPopupMnu->addSeparator();
  AddPopup("VisibilityMnu", "Změna viditelnosti", QKeySequence(Qt::Key_Space), 0, [this] { VisibilityMnuClick(); });
  AddPopup("ShowMnu", "Zobrazit", QKeySequence(Qt::CTRL | Qt::Key_S), 15, [this] { ShowHide(true); });
  AddPopup("HideMnu", "Skrýt", QKeySequence(Qt::CTRL | Qt::Key_H), 19, [this] { ShowHide(false); });
  FPopupMnu->addSeparator();
  AddPopup("EditMnu", "Přejmenovat", QKeySequence(Qt::Key_F2), 163, [this] { EditMnuClick(); });
  FPopupMnu->addSeparator();
  AddPopup("WideMnu", "Rozšířit", QKeySequence(Qt::CTRL | Qt::Key_Right), 0, [this] { WideThin(10); });
  AddPopup("ThinMnu", "Zúžit", QKeySequence(Qt::CTRL | Qt::Key_Left), 0, [this] { WideThin(-10); });
  FPopupMnu->addSeparator();
  AddPopup("AplignLeftMnu", "Zarovnat doleva", QKeySequence(Qt::CTRL | Qt::Key_L), 142, [this] { Align(bsaLeft); });
  AddPopup("AlignCenterMnu", "Zarovant doprostřed", QKeySequence(Qt::CTRL | Qt::Key_C), 143, [this] { Align(bsaCenter); });
  AddPopup("AlignRightMnu", "Zarovant doprava", QKeySequence(Qt::CTRL | Qt::Key_R), 144, [this] { Align(bsaRight); });
  FPopupMnu->addSeparator();
  AddPopup("CodedValueMnu", "Kódovat podle číselníků", QKeySequence(Qt::CTRL | Qt::Key_K), 164, [this] { Coded(false); });
  AddPopup("TrueValueMnu", "Nekódované hodnoty", QKeySequence(Qt::CTRL | Qt::Key_D), 325, [this] { Coded(true); });
}

TBrowserSetupWizardDlg::~TBrowserSetupWizardDlg() = default;

QAction* TBrowserSetupWizardDlg::AddPopup(const char* Name, const std::string& Caption, const QKeySequence& Key,
                                          int Image, std::function<void()> Click) {
  QAction* a = FPopupMnu->addAction(SetupIcon(Image), SetupQ(Caption));
  a->setObjectName(Name);
  a->setShortcut(Key);
  connect(a, &QAction::triggered, this, [Click] { Click(); });
  return a;
}

QAction* TBrowserSetupWizardDlg::PopupAction(const char* Name) const {
  for (QAction* a : FPopupMnu->actions())
    if (a->objectName() == Name) return a;
  return nullptr;
}

bool TBrowserSetupWizardDlg::Execute(const std::string& GroupeName, const TjivFields& Fields,
                                     const TWizardFields& Wizards, TTemplateCfg& Setup) {
  TBrowserSetupWizardDlg dlg(MainForm());
  dlg.SetFields(Fields, Wizards);
  return dlg.ExecuteTemplate(tmBrowserSetup, GroupeName, Setup);
}

void TBrowserSetupWizardDlg::SetFields(const TjivFields& Fields, const TWizardFields& Wizards) {
  FFields = Fields;
  FWizards = Wizards;
  FWizards.resize(FFields.size());
  FRowOfField.assign(FFields.size(), TBrowserSetupRow{});
}

bool TBrowserSetupWizardDlg::Codable(int Field) const {
  return Field >= 0 && Field < static_cast<int>(FWizards.size()) && IsCodedWizardDataType(FWizards[Field].DataType);
}

TBrowserSetupRow& TBrowserSetupWizardDlg::RowOf(QTreeWidgetItem* Item) {
  return FRowOfField[Item->data(0, SetupFieldRole).toInt()];
}

void TBrowserSetupWizardDlg::ShowRow(QTreeWidgetItem* Item) {
  const TBrowserSetupRow& r = RowOf(Item);
  Item->setText(0, SetupQ(r.Visible ? "zobrazit" : "skrýt"));
  Item->setIcon(0, SetupIcon(r.Visible ? 15 : 19));
  Item->setText(1, SetupQ(r.Caption));
  QFont f = FTree->font();
  f.setBold(!FWizards[r.Field].LinkIndex.empty());
  f.setItalic(FFields[r.Field].Mode == fmCalculated);
  Item->setFont(1, f);
  Item->setText(2, QString::number(r.Width));
  Item->setText(3, SetupQ(SetupAlignTexts[r.Alignment]));
  Item->setIcon(3, SetupIcon(SetupAlignImages[r.Alignment]));
  if (Codable(r.Field)) {
    Item->setText(4, SetupQ(r.TrueValue ? "nekódovat" : "kódovat"));
    Item->setIcon(4, SetupIcon(r.TrueValue ? 325 : 164));
  } else {
    Item->setText(4, QString());
    Item->setIcon(4, QIcon());
  }
}

void TBrowserSetupWizardDlg::SetTemplateData(const std::string& Data) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TBrowserSetupRows rows;
  const bool ok = BrowserSetupRead(Data, FFields, FWizards, rows);
  FTree->clear();
  for (const TBrowserSetupRow& r : rows) {
    FRowOfField[r.Field] = r;
    auto* item = new QTreeWidgetItem(FTree);
    item->setData(0, SetupFieldRole, r.Field);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    ShowRow(item);
  }
  QApplication::restoreOverrideCursor();
  // An empty text is a new setting; only a text that is something else is reported.
  if (!ok && !Data.empty()) MessageWarning("Chybná struktura dat");
}

TBrowserSetupRows TBrowserSetupWizardDlg::Rows() const {
  TBrowserSetupRows rows;
  for (int i = 0; i < FTree->topLevelItemCount(); ++i)
    rows.push_back(FRowOfField[FTree->topLevelItem(i)->data(0, SetupFieldRole).toInt()]);
  return rows;
}

std::string TBrowserSetupWizardDlg::GetTemplateData() { return BrowserSetupWrite(Rows(), FFields); }

void TBrowserSetupWizardDlg::UpdateCaption() {
  if (!FTemplateName.empty())
    setWindowTitle(SetupQ(std::string("Editace ") + (FTemplateAccess == tacCommon ? "společného " : "soukromého ") +
                          "nastavení seznamu " + FTemplateName));
  else
    setWindowTitle(SetupQ("Tvorba nového nastavení seznamu"));
}

void TBrowserSetupWizardDlg::LoadTemplates() {
  TTemplateDlg::LoadTemplates();
  OKBtn()->setEnabled(true);
}

void TBrowserSetupWizardDlg::FormShow() {
  TTemplateDlg::FormShow();
  if (QTreeWidgetItem* first = FTree->topLevelItem(0)) {
    FTree->setCurrentItem(first);
    first->setSelected(true);
  }
  FTree->setFocus();
  LoadTemplates();
}

std::vector<QTreeWidgetItem*> TBrowserSetupWizardDlg::SelectedItems() const {
  std::vector<QTreeWidgetItem*> r;
  for (int i = 0; i < FTree->topLevelItemCount(); ++i)
    if (FTree->topLevelItem(i)->isSelected()) r.push_back(FTree->topLevelItem(i));
  return r;
}

void TBrowserSetupWizardDlg::VisibilityMnuClick() {
  for (QTreeWidgetItem* i : SelectedItems()) {
    RowOf(i).Visible = !RowOf(i).Visible;
    ShowRow(i);
  }
}

void TBrowserSetupWizardDlg::ShowHide(bool Visible) {
  for (QTreeWidgetItem* i : SelectedItems()) {
    RowOf(i).Visible = Visible;
    ShowRow(i);
  }
}

void TBrowserSetupWizardDlg::WideThin(int Delta) {
  for (QTreeWidgetItem* i : SelectedItems()) {
    RowOf(i).Width = std::max(10, RowOf(i).Width + Delta);
    ShowRow(i);
  }
}

void TBrowserSetupWizardDlg::Align(int Alignment) {
  for (QTreeWidgetItem* i : SelectedItems()) {
    RowOf(i).Alignment = Alignment;
    ShowRow(i);
  }
}

void TBrowserSetupWizardDlg::Coded(bool TrueValue) {
  for (QTreeWidgetItem* i : SelectedItems())
    if (Codable(RowOf(i).Field)) {
      RowOf(i).TrueValue = TrueValue;
      ShowRow(i);
    }
}

void TBrowserSetupWizardDlg::EditMnuClick() {
  if (QTreeWidgetItem* i = FTree->currentItem()) TreeColumnDblClick(i, FTree->currentColumn());
}

void TBrowserSetupWizardDlg::TreeColumnDblClick(QTreeWidgetItem* Item, int Column) {
  if (!Item) return;
  TBrowserSetupRow& r = RowOf(Item);
  if (Column == 0) {
    r.Visible = !r.Visible;
    ShowRow(Item);
  } else if (Column >= 1 && Column <= 3) {
    FTree->editItem(Item, Column);
  } else if (Column == 4 && Codable(r.Field)) {
    r.TrueValue = !r.TrueValue;
    ShowRow(Item);
  }
}

void TBrowserSetupWizardDlg::ChangeEditedValue(QTreeWidgetItem* Item, int Column, const QString& Value) {
  TBrowserSetupRow& r = RowOf(Item);
  if (Column == 1) {
    r.Caption = Value.toStdString();
  } else if (Column == 2) {
    bool ok = false;
    const int w = Value.toInt(&ok);
    if (ok) r.Width = std::max(10, w);
  } else if (Column == 3) {
    for (int a = 0; a < 3; ++a)
      if (Value == SetupQ(SetupAlignTexts[a])) r.Alignment = a;
  }
  ShowRow(Item);
}

bool TBrowserSetupWizardDlg::MoveSelectedTo(QTreeWidgetItem* Target) {
  if (!Target || Target->isSelected()) return false;
  const std::vector<QTreeWidgetItem*> moved = SelectedItems();
  if (moved.empty()) return false;
  QTreeWidgetItem* current = FTree->currentItem();
  for (QTreeWidgetItem* i : moved) FTree->takeTopLevelItem(FTree->indexOfTopLevelItem(i));
  const int at = FTree->indexOfTopLevelItem(Target);
  for (std::size_t k = 0; k < moved.size(); ++k) FTree->insertTopLevelItem(at + static_cast<int>(k), moved[k]);
  for (QTreeWidgetItem* i : moved) i->setSelected(true);
  if (current) FTree->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
  return true;
}

// The grid's commands win over the dialog's shortcuts while the grid has the focus (Ctrl+S is
// "Zobrazit" there and "Uložit" elsewhere).
bool TBrowserSetupWizardDlg::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FTree && (Event->type() == QEvent::ShortcutOverride || Event->type() == QEvent::KeyPress)) {
    auto* key = static_cast<QKeyEvent*>(Event);
    const QKeySequence seq(key->keyCombination());
    for (QAction* a : FPopupMnu->actions())
      if (!a->isSeparator() && a->shortcut() == seq) {
        if (QApplication::focusWidget() != FTree) return false;  // a cell editor keeps its keys
        Event->accept();
        if (Event->type() == QEvent::KeyPress) a->trigger();
        return true;
      }
  }
  return TTemplateDlg::eventFilter(Watched, Event);
}

}  // namespace korvi
