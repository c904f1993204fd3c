#include "shell/gui/Ed_ShortCuts.h"

#include <algorithm>

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"
#include "ui/R_InputQuery.h"

namespace korvi {

namespace {

enum TShortCutRole { scrKind = erKind, scrName = erName, scrKey = erKey, scrCategory = erCategory, scrCaption = erCaption };

QString ShortCutQ(const std::string& Text) { return QString::fromStdString(Text); }

std::string WithoutEllipsis(std::string Caption) {
  for (std::size_t at; (at = Caption.find(" ...")) != std::string::npos;) Caption.erase(at, 4);
  return Caption;
}

bool ShortCutOffered(const TEditorAction& A) { return !A.Category.empty() && A.Category[0] != 'x'; }

QIcon ShortCutIcon(int Image) {
  TAplikRes* res = Image >= 0 ? AplikRes() : nullptr;
  return res ? res->Images.Icon(Image) : QIcon();
}


// The keys' list reads its entries whole ("group - subgroup - command" can be long): its columns
// take their contents' width, and its pane (and the dialog, within the screen) grows to show them.
void FitKeyTree(QWidget* Dialog, QTreeWidget* Tree, QTreeWidget* Actions) {
  auto* split = qobject_cast<QSplitter*>(Tree->parentWidget());
  if (!split) return;
  Tree->resizeColumnToContents(0);
  Tree->resizeColumnToContents(1);
  const int chrome = 2 * Tree->frameWidth() + Tree->verticalScrollBar()->sizeHint().width() + 8;
  const int left = Tree->columnWidth(0) + Tree->columnWidth(1) + chrome;
  const int right = std::max(300, Actions->columnWidth(0) + Actions->columnWidth(1) + chrome);
  const int others = std::max(0, Dialog->width() - split->width());
  int width = std::max(Dialog->width(), left + right + split->handleWidth() + others);
  if (QScreen* screen = Dialog->screen()) width = std::min(width, screen->availableGeometry().width());
  if (width != Dialog->width()) Dialog->resize(width, Dialog->height());
  split->setSizes({left, std::max(right, width - others - left - split->handleWidth())});
}

}  // namespace

TShortCutsEdi::TShortCutsEdi(QWidget* Owner, TEditorActions Actions, const TDefaultShortCuts& Defaults)
    : TTemplateDlg(Owner), FActionList(std::move(Actions)), FDefaults(Defaults) {
  setObjectName(QStringLiteral("TShortCutsEdi"));
  setWindowTitle(QStringLiteral("Horké klávesy"));
  FA_Add = new QAction(ShortCutIcon(132), QStringLiteral("Přidat"), this);
  FA_Add->setToolTip(QStringLiteral("Přidat horkou klávesu"));
  FA_Edit = new QAction(ShortCutIcon(133), QStringLiteral("Změnit"), this);
  FA_Edit->setToolTip(QStringLiteral("Změnit horkou klávesu"));
  FA_Delete = new QAction(ShortCutIcon(134), QStringLiteral("Odebrat"), this);
  FA_Delete->setToolTip(QStringLiteral("Odebrat horkou klávesu"));
  FA_Delete->setShortcut(QKeySequence(Qt::Key_Delete));
  FA_Delete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(FA_Delete);
  connect(FA_Add, &QAction::triggered, this, [this] { A_AddExecute(); });
  connect(FA_Edit, &QAction::triggered, this, [this] { A_EditExecute(); });
  connect(FA_Delete, &QAction::triggered, this, [this] { A_DeleteExecute(); });

  QMenu* keys = MainMnu()->addMenu(QStringLiteral("Horká klávesa"));
  keys->addActions({FA_Add, FA_Edit, FA_Delete});
  auto* bar = new QToolBar(this);
  bar->addActions({FA_Add, FA_Edit, FA_Delete});
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ClientLayout()->addWidget(bar);

  auto* split = new QSplitter(this);
  FTree = new QTreeWidget(split);
  FTree->setObjectName(QStringLiteral("Tree"));
  FTree->setHeaderLabels({QStringLiteral("Klávesy"), QStringLiteral("Akce")});
  FTree->setRootIsDecorated(false);
  FTree->setToolTip(QStringLiteral("tažením myší přeuspořádejte pořadí"));
  FTree->setSortingEnabled(true);
  FTree->sortByColumn(0, Qt::AscendingOrder);
  FTree->setMinimumWidth(120);
  FActions = new QTreeWidget(split);
  FActions->setObjectName(QStringLiteral("Actions"));
  FActions->setHeaderLabels({QStringLiteral("Akce"), QStringLiteral("Klávesa")});
  FActions->setToolTip(QStringLiteral("tažením myší přidejte akci"));
  split->addWidget(FTree);
  split->addWidget(FActions);
  ClientLayout()->addWidget(split, 1);
  connect(FTree, &QTreeWidget::currentItemChanged, this, [this] { UpdateControls(); });
  connect(FActions, &QTreeWidget::currentItemChanged, this, [this] { UpdateControls(); });
  auto* drag = new TEditorDragTracker(this, FTree, FActions);
  // From the right only commands without a key; every entry of the left.
  drag->CanDrag = [this](QTreeWidget* From, QTreeWidgetItem* Node) {
    return From == FTree || (Node->data(0, scrKind).toInt() == 1 && Node->data(0, scrKey).toUInt() == 0);
  };
  drag->OnDrop = [this](QTreeWidget* From, QTreeWidgetItem* Node, QTreeWidget* To, QTreeWidgetItem* Target,
                        TEditorDropPos) {
    if (From == FActions && To == FTree) {
      FActions->setCurrentItem(Node);
      A_AddExecute();
    } else if (From == FTree && To == FTree) {
      if (Target && Target != Node) SwapEntries(Node, Target);
    } else if (From == FTree && To == FActions) {
      FTree->setCurrentItem(Node);
      A_DeleteExecute();
    }
  };
  resize(760, 520);
  LoadActions();
  UpdateControls();
}

void TShortCutsEdi::FormShow() {
  LoadActions();
  TTemplateDlg::FormShow();
}

void LoadEditorActions(QTreeWidget* FActions, const TEditorActions& Actions) {
  FActions->clear();
  for (const TEditorAction& a : Actions) {
    if (!ShortCutOffered(a)) continue;
    QTreeWidgetItem* parent = nullptr;
    QString path = ShortCutQ(a.Category);
    for (const QString& part : path.split(QLatin1Char('\\'))) {
      QTreeWidgetItem* found = nullptr;
      int n = parent ? parent->childCount() : FActions->topLevelItemCount();
      for (int i = 0; i < n && !found; ++i) {
        QTreeWidgetItem* c = parent ? parent->child(i) : FActions->topLevelItem(i);
        if (c->data(0, scrKind).toInt() == 0 && c->text(0).compare(part, Qt::CaseInsensitive) == 0) found = c;
      }
      if (!found) {
        found = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FActions);
        found->setText(0, part);
        found->setData(0, scrKind, 0);
        found->setIcon(0, ShortCutIcon(461));
      }
      parent = found;
    }
    auto* node = new QTreeWidgetItem(parent);
    std::string caption = WithoutEllipsis(a.Caption);
    node->setText(0, ShortCutQ(caption));
    node->setIcon(0, ShortCutIcon(a.ImageIndex));
    node->setData(0, scrKind, 1);
    node->setData(0, scrName, ShortCutQ(a.Name));
    node->setData(0, scrKey, 0);
    node->setData(0, scrCategory, path.replace(QLatin1String("\\"), QLatin1String(" - ")));
    node->setData(0, scrCaption, ShortCutQ(caption));
    node->setData(0, erHint, ShortCutQ(a.Hint));
    node->setData(0, erImage, a.ImageIndex);
    node->setData(0, erOwner, ShortCutQ(a.OwnerClass));
  }
  // Folders first, then by caption, letter case aside.
  std::function<void(QTreeWidgetItem*)> sortLevel = [&sortLevel](QTreeWidgetItem* Item) {
    QList<QTreeWidgetItem*> kids = Item->takeChildren();
    std::stable_sort(kids.begin(), kids.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
      int ka = a->data(0, scrKind).toInt(), kb = b->data(0, scrKind).toInt();
      if (ka != kb) return ka < kb;
      return QString::localeAwareCompare(a->text(0).toLower(), b->text(0).toLower()) < 0;
    });
    Item->addChildren(kids);
    for (QTreeWidgetItem* k : kids) sortLevel(k);
  };
  sortLevel(FActions->invisibleRootItem());
  FActions->expandAll();
  // The commands' names are read whole; the key column takes the rest.
  FActions->resizeColumnToContents(0);
}

void TShortCutsEdi::LoadActions() { LoadEditorActions(FActions, FActionList); }

QTreeWidgetItem* TShortCutsEdi::ActionNode(const std::string& Name) const {
  for (QTreeWidgetItemIterator it(FActions); *it; ++it)
    if ((*it)->data(0, scrKind).toInt() == 1 &&
        (*it)->data(0, scrName).toString().compare(ShortCutQ(Name), Qt::CaseInsensitive) == 0)
      return *it;
  return nullptr;
}

QTreeWidgetItem* TShortCutsEdi::AddTreeEntry(TShortCut Key, QTreeWidgetItem* Action) {
  auto* e = new QTreeWidgetItem();
  e->setText(0, ShortCutQ(ShortCutToText(Key)));
  e->setText(1, Action->data(0, scrCategory).toString() + " - " + Action->data(0, scrCaption).toString());
  e->setIcon(1, Action->icon(0));
  e->setData(0, scrKey, Key);
  e->setData(0, scrName, Action->data(0, scrName));
  FTree->addTopLevelItem(e);
  Action->setData(0, scrKey, Key);
  Action->setText(1, ShortCutQ(ShortCutToText(Key)));
  return e;
}

void TShortCutsEdi::SortTree() { FTree->sortItems(FTree->sortColumn(), FTree->header()->sortIndicatorOrder()); }

void TShortCutsEdi::SetTemplateData(const std::string& Data) {
  FTree->clear();
  std::vector<std::string> names;
  std::vector<QTreeWidgetItem*> nodes;
  for (QTreeWidgetItemIterator it(FActions); *it; ++it)
    if ((*it)->data(0, scrKind).toInt() == 1) {
      names.push_back((*it)->data(0, scrName).toString().toStdString());
      nodes.push_back(*it);
    }
  TShortCutArray keys = ApplyShortCutsTemplate(Data, names, FDefaults);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    nodes[i]->setData(0, scrKey, keys[i].ShortCut);
    nodes[i]->setText(1, ShortCutQ(ShortCutToText(keys[i].ShortCut)));
    if (keys[i].ShortCut) AddTreeEntry(keys[i].ShortCut, nodes[i]);
  }
  SortTree();
  FitKeyTree(this, FTree, FActions);
  UpdateControls();
}

std::string TShortCutsEdi::GetTemplateData() {
  TShortCutArray current;
  for (const TEditorAction& a : FActionList) {
    if (!ShortCutOffered(a)) continue;  // not listed: the user cannot change it, it keeps its default
    TShortCut key = 0;
    for (int i = 0; i < FTree->topLevelItemCount(); ++i)
      if (FTree->topLevelItem(i)->data(0, scrName).toString().compare(ShortCutQ(a.Name), Qt::CaseInsensitive) == 0)
        key = static_cast<TShortCut>(FTree->topLevelItem(i)->data(0, scrKey).toUInt());
    current.push_back({a.Name, key});
  }
  return SaveShortCutsTemplate(current, FDefaults);
}

void TShortCutsEdi::UpdateCaption() {
  if (TemplateName().empty())
    setWindowTitle(QStringLiteral("Editace horkých kláves"));
  else
    setWindowTitle(ShortCutQ("Editace " + std::string(TemplateAccess() == tacCommon ? "společné" : "soukromé") +
                             " šablony " + TemplateName() + " horkých kláves"));
}

void TShortCutsEdi::UpdateControls() {
  QTreeWidgetItem* a = FActions->currentItem();
  FA_Add->setEnabled(a && a->data(0, scrKind).toInt() == 1 && a->data(0, scrKey).toUInt() == 0);
  bool entry = FTree->currentItem() != nullptr;
  FA_Edit->setEnabled(entry);
  FA_Delete->setEnabled(entry);
}

namespace {

bool AskKeyDefault(QWidget* Owner, const std::string& Title, std::string& Text) {
  bool ok = false;
  QString t = InputText(Owner, ShortCutQ(Title), QStringLiteral("klávesa"), QLineEdit::Normal,
                                    ShortCutQ(Text), &ok);
  if (!ok || t.trimmed().isEmpty()) return false;  // the field is required
  Text = t.toStdString();
  return true;
}

}  // namespace

void TShortCutsEdi::A_AddExecute() {
  QTreeWidgetItem* node = FActions->currentItem();
  if (!node) return;
  if (node->data(0, scrKind).toInt() != 1) {
    MessageWarning("Vyberte akci v pravé polovině okna!");
    return;
  }
  std::string name = node->data(0, scrName).toString().toStdString();
  for (int i = 0; i < FTree->topLevelItemCount(); ++i)
    if (FTree->topLevelItem(i)->data(0, scrName).toString() == node->data(0, scrName).toString()) {
      MessageWarning("K akci " + name + " je již přiřazena horká klávesa!");
      return;
    }
  std::string text;
  if (!(AskKey ? AskKey("Přidat horkou klávesu", text) : AskKeyDefault(this, "Přidat horkou klávesu", text))) return;
  TShortCut key = TextToShortCut(text);
  if (!key) {
    MessageWarning("Klávesa \"" + text + "\" nenalezena!");
    return;
  }
  for (int i = 0; i < FTree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* e = FTree->topLevelItem(i);
    if (e->data(0, scrKey).toUInt() == key &&
        !MessageQuestion("Klávesa \"" + text + "\" je již použita u akce " + e->text(1).toStdString() +
                         ".<br> Přesto přidat?"))
      return;
  }
  QTreeWidgetItem* e = AddTreeEntry(key, node);
  SortTree();
  FTree->setCurrentItem(e);
  UpdateControls();
}

void TShortCutsEdi::A_EditExecute() {
  QTreeWidgetItem* e = FTree->currentItem();
  if (!e) return;
  std::string text = e->text(0).toStdString();
  if (!(AskKey ? AskKey("Změna horké klávesy", text) : AskKeyDefault(this, "Změna horké klávesy", text))) return;
  TShortCut key = TextToShortCut(text);
  if (!key) {
    MessageWarning("Klávesa \"" + text + "\" nenalezena!");
    return;
  }
  for (int i = 0; i < FTree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* o = FTree->topLevelItem(i);
    if (o != e && o->data(0, scrKey).toUInt() == key &&
        !MessageQuestion("Klávesa \"" + text + "\" je již použita v akci " + o->text(1).toStdString() +
                         ".<br> Přesto změnit?"))
      return;
  }
  e->setData(0, scrKey, key);
  e->setText(0, ShortCutQ(ShortCutToText(key)));
  if (QTreeWidgetItem* a = ActionNode(e->data(0, scrName).toString().toStdString())) {
    a->setData(0, scrKey, key);
    a->setText(1, e->text(0));
  }
  SortTree();
  UpdateControls();
}

void TShortCutsEdi::A_DeleteExecute() {
  QTreeWidgetItem* e = FTree->currentItem();
  if (!e) return;
  if (!MessageQuestion("Odebrat horkou klávesu " + e->text(0).toStdString() + " z akce " + e->text(1).toStdString() +
                       "?"))
    return;
  if (QTreeWidgetItem* a = ActionNode(e->data(0, scrName).toString().toStdString())) {
    a->setData(0, scrKey, 0);
    a->setText(1, QString());
  }
  int index = FTree->indexOfTopLevelItem(e);
  delete e;
  if (FTree->topLevelItemCount() > 0) FTree->setCurrentItem(FTree->topLevelItem(std::min(index, FTree->topLevelItemCount() - 1)));
  UpdateControls();
}

bool TShortCutsEdi::SwapEntries(QTreeWidgetItem* A, QTreeWidgetItem* B) {
  if (!A || !B || A == B) return false;
  if (!MessageQuestion("Prohodit horké klávesy u akcí " + A->text(1).toStdString() + " a " + B->text(1).toStdString() +
                       "?"))
    return false;
  // Each key stays at its place; the commands change places, so they exchange their keys.
  const QString text = A->text(1), name = A->data(0, scrName).toString();
  const QIcon image = A->icon(1);
  A->setText(1, B->text(1));
  A->setData(0, scrName, B->data(0, scrName));
  A->setIcon(1, B->icon(1));
  B->setText(1, text);
  B->setData(0, scrName, name);
  B->setIcon(1, image);
  for (QTreeWidgetItem* e : {A, B})
    if (QTreeWidgetItem* a = ActionNode(e->data(0, scrName).toString().toStdString())) {
      a->setData(0, scrKey, e->data(0, scrKey));
      a->setText(1, e->text(0));
    }
  SortTree();
  UpdateControls();
  return true;
}

bool RunShortCutsEditor(const TEditorActions& Actions, const TDefaultShortCuts& Defaults, TGuiTemplateCfg& Template) {
  TShortCutsEdi dlg(MainForm(), Actions, Defaults);
  TTemplateAccess access = Template.Access <= tacFactory ? static_cast<TTemplateAccess>(Template.Access) : tacPrivate;
  if (!dlg.ExecuteTemplateStrings(tmShortCuts, "", access, Template.Name, Template.Data)) return false;
  Template.Access = access;
  return true;
}

}  // namespace korvi
