#include "shell/gui/Ed_CustomToolBars.h"

#include <algorithm>
#include <random>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"
#include "ui/R_InputQuery.h"

namespace korvi {

namespace {

QString CustomEdQ(const std::string& Text) { return QString::fromStdString(Text); }

QIcon CustomEdIcon(int Image) {
  TAplikRes* res = Image >= 0 ? AplikRes() : nullptr;
  return res ? res->Images.Icon(Image) : QIcon();
}

const char* const CustomEdKindTexts[] = {"", "", "", "———", ""};

}  // namespace

TCustomToolBarsEdi::TCustomToolBarsEdi(QWidget* Owner, TEditorActions Actions)
    : TTemplateDlg(Owner), FActionList(std::move(Actions)) {
  setObjectName(QStringLiteral("TCustomToolBarsEdi"));
  setWindowTitle(QStringLiteral("Uživatelské panely nástrojů"));
  auto make = [this](const char* Caption, const char* Hint, int Image) {
    auto* a = new QAction(CustomEdIcon(Image), QString::fromUtf8(Caption), this);
    a->setToolTip(QString::fromUtf8(Hint));
    return a;
  };
  FA_AddToolbar = make("Nástrojový panel", "Přidat nástrojový panel", 523);
  FA_AddSubmenu = make("Skupina", "Přidat skupinu akcí", 524);
  FA_AddSeparator = make("Oddělovač", "", 525);
  FA_AddLabel = make("Popiska", "Přidat popisku", 526);
  FA_Delete = make("Odebrat", "Odebrat vybranou položku", 155);
  FA_Delete->setShortcut(QKeySequence(Qt::Key_Delete));
  FA_Delete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  FA_IconDelete = make("Odebrání ikony", "Odebere ikonu akce", 278);
  FA_Rename = make("Přejmenování", "Přejmenování vybrané položky", 163);
  addAction(FA_Delete);
  connect(FA_AddToolbar, &QAction::triggered, this, [this] { A_AddToolbarExecute(); });
  connect(FA_AddSubmenu, &QAction::triggered, this, [this] { A_AddSubmenuExecute(); });
  connect(FA_AddSeparator, &QAction::triggered, this, [this] { A_AddSeparatorExecute(); });
  connect(FA_AddLabel, &QAction::triggered, this, [this] { A_AddLabelExecute(); });
  connect(FA_Delete, &QAction::triggered, this, [this] { A_DeleteExecute(); });
  connect(FA_IconDelete, &QAction::triggered, this, [this] { A_IconDeleteExecute(); });
  connect(FA_Rename, &QAction::triggered, this, [this] { A_RenameExecute(); });

  QMenu* tools = MainMnu()->addMenu(QStringLiteral("Nástroje"));
  QMenu* create = tools->addMenu(QStringLiteral("Vytvořit"));
  create->addActions({FA_AddToolbar, FA_AddSubmenu, FA_AddSeparator, FA_AddLabel});
  tools->addActions({FA_Delete, FA_IconDelete, FA_Rename});
  auto* bar = new QToolBar(this);
  bar->addActions({FA_AddToolbar, FA_AddSubmenu, FA_AddSeparator, FA_AddLabel});
  bar->addSeparator();
  bar->addActions({FA_Delete, FA_IconDelete, FA_Rename});
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ClientLayout()->addWidget(bar);

  auto* split = new QSplitter(this);
  FTree = new QTreeWidget(split);
  FTree->setObjectName(QStringLiteral("Tree"));
  FTree->setHeaderHidden(true);
  FTree->setToolTip(QStringLiteral("tažením myší přeuspořádejte pořadí"));
  FTree->setMinimumWidth(120);
  FActions = new QTreeWidget(split);
  FActions->setObjectName(QStringLiteral("Actions"));
  FActions->setHeaderHidden(true);
  FActions->setToolTip(QStringLiteral("dvojklikem přidejte akci"));
  split->addWidget(FTree);
  split->addWidget(FActions);
  ClientLayout()->addWidget(split, 1);
  connect(FTree, &QTreeWidget::currentItemChanged, this, [this] { UpdateControls(); });
  connect(FActions, &QTreeWidget::itemActivated, this, [this] { AddActionExecute(); });
  auto* drag = new TEditorDragTracker(this, FTree, FActions);
  drag->CanDrag = [this](QTreeWidget* From, QTreeWidgetItem* Node) {
    return From == FTree || Node->data(0, erKind).toInt() == 1;  // only commands from the right
  };
  drag->OnDrop = [this](QTreeWidget* From, QTreeWidgetItem* Node, QTreeWidget* To, QTreeWidgetItem* Target,
                        TEditorDropPos Pos) {
    if (To == FTree && From == FActions) {
      DropAction(Node, Target, Pos);
    } else if (To == FTree) {
      MoveNode(Node, Target, Pos);
    } else if (From == FTree) {
      FTree->setCurrentItem(Node);
      A_DeleteExecute();
    }
  };
  FTree->setToolTip(QStringLiteral("tažením myší přeuspořádejte pořadí"));
  FActions->setToolTip(QStringLiteral("tažením myší přidejte akci"));
  resize(760, 520);
  LoadEditorActions(FActions, FActionList);
  UpdateControls();
}

void TCustomToolBarsEdi::FormShow() {
  LoadEditorActions(FActions, FActionList);
  TTemplateDlg::FormShow();
}

bool TCustomToolBarsEdi::Ask(const std::string& Title, const std::string& Field, bool Required, std::string& Text) {
  if (AskText) return AskText(Title, Field, Required, Text);
  bool ok = false;
  QString t = InputText(this, CustomEdQ(Title), CustomEdQ(Field), QLineEdit::Normal, CustomEdQ(Text), &ok);
  if (!ok || (Required && t.trimmed().isEmpty())) return false;
  Text = t.toStdString();
  return true;
}

QTreeWidgetItem* TCustomToolBarsEdi::NewNode(const TCustomToolNode& N) {
  auto* item = new QTreeWidgetItem();
  item->setText(0, N.Kind == cnkSeparator ? QString::fromUtf8(CustomEdKindTexts[cnkSeparator]) : CustomEdQ(N.Caption));
  item->setData(0, erKind, static_cast<int>(N.Kind));
  item->setData(0, erHint, CustomEdQ(N.Hint));
  item->setData(0, erName, CustomEdQ(N.Name));
  item->setData(0, erImage, N.ImageIndex);
  item->setIcon(0, CustomEdIcon(N.ImageIndex));
  for (const TCustomToolNode& c : N.Children) item->addChild(NewNode(c));
  return item;
}

TCustomToolNode TCustomToolBarsEdi::NodeOf(QTreeWidgetItem* Item) const {
  TCustomToolNode n;
  n.Kind = static_cast<TCustomNodeKind>(Item->data(0, erKind).toInt());
  n.Caption = n.Kind == cnkSeparator ? std::string() : Item->text(0).toStdString();
  n.Hint = Item->data(0, erHint).toString().toStdString();
  n.HintGiven = true;
  n.Name = Item->data(0, erName).toString().toStdString();
  n.ImageIndex = Item->data(0, erImage).toInt();
  for (int i = 0; i < Item->childCount(); ++i) n.Children.push_back(NodeOf(Item->child(i)));
  return n;
}

void TCustomToolBarsEdi::SetTemplateData(const std::string& Data) {
  FTree->clear();
  for (const TCustomToolNode& n : ReadCustomToolBarsForEditor(Data)) FTree->addTopLevelItem(NewNode(n));
  FTree->expandAll();
  UpdateControls();
}

std::string TCustomToolBarsEdi::GetTemplateData() {
  TCustomToolNodes nodes;
  for (int i = 0; i < FTree->topLevelItemCount(); ++i) nodes.push_back(NodeOf(FTree->topLevelItem(i)));
  return WriteCustomToolBars(nodes);
}

void TCustomToolBarsEdi::UpdateCaption() {
  if (TemplateName().empty())
    setWindowTitle(QStringLiteral("Úprava uživatelských nástrojových panelů"));
  else
    setWindowTitle(CustomEdQ("Editace " + std::string(TemplateAccess() == tacCommon ? "společné" : "soukromé") +
                             " šablony " + TemplateName() + " nástrojových panelů"));
}

void TCustomToolBarsEdi::UpdateControls() {
  QTreeWidgetItem* f = FTree->currentItem();
  int kind = f ? f->data(0, erKind).toInt() : -1;
  FA_AddToolbar->setEnabled(true);
  for (QAction* a : {FA_AddSubmenu, FA_AddSeparator, FA_AddLabel, FA_Delete}) a->setEnabled(f != nullptr);
  FA_IconDelete->setEnabled(kind == cnkToolbar || kind == cnkSubmenu || kind == cnkAction);
  FA_Rename->setEnabled(f && kind != cnkSeparator);
}

void TCustomToolBarsEdi::InsertAtFocus(QTreeWidgetItem* Item) {
  QTreeWidgetItem* f = FTree->currentItem();
  if (f && f->data(0, erKind).toInt() == cnkToolbar) {
    f->insertChild(0, Item);
    f->setExpanded(true);
  } else if (f && f->parent()) {
    f->parent()->insertChild(f->parent()->indexOfChild(f) + 1, Item);
  } else if (f) {
    FTree->insertTopLevelItem(FTree->indexOfTopLevelItem(f) + 1, Item);
  } else {
    FTree->addTopLevelItem(Item);
  }
  FTree->setCurrentItem(Item);
  UpdateControls();
}

void TCustomToolBarsEdi::A_AddToolbarExecute() {
  std::string caption = "Nový panel";
  if (!Ask("Přidat nástrojový panel?", "Nadpis", true, caption)) return;
  std::random_device seed;
  std::mt19937 gen(seed());
  TCustomToolNode n;
  n.Kind = cnkToolbar;
  n.Caption = caption;
  n.Name = "TB" + std::to_string(std::uniform_int_distribution<int>(0, 2147483646)(gen));
  n.ImageIndex = CustomToolbarImage;
  QTreeWidgetItem* item = NewNode(n);
  FTree->addTopLevelItem(item);
  FTree->setCurrentItem(item);
  UpdateControls();
}

void TCustomToolBarsEdi::A_AddSubmenuExecute() {
  if (!FTree->currentItem()) return;
  std::string caption = "Skupina";
  if (!Ask("Přidat skupinu akcí?", "Nadpis", true, caption)) return;
  InsertAtFocus(NewNode({cnkSubmenu, caption, "", true, "", CustomSubmenuImage, {}}));
}

void TCustomToolBarsEdi::A_AddSeparatorExecute() {
  if (!FTree->currentItem()) return;
  InsertAtFocus(NewNode({cnkSeparator, "", "", true, "", CustomSeparatorImage, {}}));
}

void TCustomToolBarsEdi::A_AddLabelExecute() {
  if (!FTree->currentItem()) return;
  std::string caption;
  if (!Ask("Přidat popisku?", "Popiska", false, caption)) return;
  InsertAtFocus(NewNode({cnkText, caption, "", true, "", CustomTextImage, {}}));
}

void TCustomToolBarsEdi::AddActionExecute() {
  QTreeWidgetItem* a = FActions->currentItem();
  if (!a || a->data(0, erKind).toInt() != 1) return;
  int image = a->data(0, erImage).toInt();
  InsertAtFocus(NewNode({cnkAction, a->data(0, erCaption).toString().toStdString(),
                         a->data(0, erHint).toString().toStdString(), true, a->data(0, erName).toString().toStdString(),
                         image >= 0 ? image : CustomMissingActionImage, {}}));
}

namespace {
// Takes the node out of its place (kept alive) and puts it at Index below Parent (none: top).
void CustomEdPlace(QTreeWidget* Tree, QTreeWidgetItem* Node, QTreeWidgetItem* Parent, int Index) {
  if (Parent)
    Parent->insertChild(Index, Node);
  else
    Tree->insertTopLevelItem(Index, Node);
}
void CustomEdTake(QTreeWidget* Tree, QTreeWidgetItem* Node) {
  if (QTreeWidgetItem* p = Node->parent())
    p->takeChild(p->indexOfChild(Node));
  else
    Tree->takeTopLevelItem(Tree->indexOfTopLevelItem(Node));
}
int CustomEdIndex(QTreeWidget* Tree, QTreeWidgetItem* Node) {
  return Node->parent() ? Node->parent()->indexOfChild(Node) : Tree->indexOfTopLevelItem(Node);
}
// Before (After false) or after the target, among the target's siblings.
void CustomEdBeside(QTreeWidget* Tree, QTreeWidgetItem* Node, QTreeWidgetItem* Target, bool After) {
  CustomEdPlace(Tree, Node, Target->parent(), CustomEdIndex(Tree, Target) + (After ? 1 : 0));
}
}  // namespace

bool TCustomToolBarsEdi::MoveNode(QTreeWidgetItem* Node, QTreeWidgetItem* Target, TEditorDropPos Pos) {
  if (!Node || !Target || Pos == edpNone || Node == Target) return false;
  // A node dropped into its own content would leave the tree with it.
  for (QTreeWidgetItem* p = Target->parent(); p; p = p->parent())
    if (p == Node) return false;
  const int kind = Node->data(0, erKind).toInt(), targetKind = Target->data(0, erKind).toInt();
  if (kind == cnkToolbar && targetKind != cnkToolbar) return false;
  // The sibling indices as the drag began decide "on" a node.
  const bool targetFirst = CustomEdIndex(FTree, Target) < CustomEdIndex(FTree, Node);
  CustomEdTake(FTree, Node);
  if (kind == cnkToolbar) {
    CustomEdBeside(FTree, Node, Target, Pos == edpBelow || (Pos == edpOn && !targetFirst));
  } else if (targetKind == cnkToolbar || (Pos == edpOn && targetKind == cnkSubmenu)) {
    Target->insertChild(0, Node);
    Target->setExpanded(true);
  } else if (Pos == edpAbove) {
    CustomEdBeside(FTree, Node, Target, false);
  } else if (Pos == edpBelow) {
    CustomEdBeside(FTree, Node, Target, true);
  } else {
    CustomEdBeside(FTree, Node, Target, !targetFirst);
  }
  FTree->setCurrentItem(Node);
  UpdateControls();
  return true;
}

bool TCustomToolBarsEdi::DropAction(QTreeWidgetItem* Action, QTreeWidgetItem* Target, TEditorDropPos Pos) {
  // No insertion without a drop position on a node.
  if (!Action || Action->data(0, erKind).toInt() != 1 || !Target || Pos == edpNone) return false;
  const int image = Action->data(0, erImage).toInt();
  QTreeWidgetItem* item =
      NewNode({cnkAction, Action->data(0, erCaption).toString().toStdString(),
               Action->data(0, erHint).toString().toStdString(), true, Action->data(0, erName).toString().toStdString(),
               image >= 0 ? image : CustomMissingActionImage, {}});
  const int targetKind = Target->data(0, erKind).toInt();
  if (targetKind == cnkToolbar || (Pos == edpOn && targetKind == cnkSubmenu)) {
    Target->insertChild(0, item);
    Target->setExpanded(true);
  } else {
    CustomEdBeside(FTree, item, Target, Pos == edpBelow);
  }
  FTree->setCurrentItem(item);
  item->setSelected(true);
  UpdateControls();
  return true;
}

void TCustomToolBarsEdi::A_DeleteExecute() {
  QTreeWidgetItem* f = FTree->currentItem();
  if (!f) return;
  if (f->data(0, erKind).toInt() == cnkToolbar &&
      !MessageQuestion("Odebrat nástrojový panel " + f->text(0).toStdString() + "?"))
    return;
  QTreeWidgetItem* next = FTree->itemBelow(f);
  while (next && next->parent() == f) next = FTree->itemBelow(next);  // not one of its own children
  if (!next) next = FTree->itemAbove(f);
  delete f;
  if (next) FTree->setCurrentItem(next);
  UpdateControls();
}

void TCustomToolBarsEdi::A_IconDeleteExecute() {
  if (QTreeWidgetItem* f = FTree->currentItem()) {
    f->setData(0, erImage, -1);
    f->setIcon(0, QIcon());
  }
}

void TCustomToolBarsEdi::A_RenameExecute() {
  QTreeWidgetItem* f = FTree->currentItem();
  if (!f || f->data(0, erKind).toInt() == cnkSeparator) return;
  std::string text = f->text(0).toStdString();
  if (!Ask("Přejmenovat položku?", "Text", true, text)) return;
  int kind = f->data(0, erKind).toInt();
  if (kind == cnkSubmenu || kind == cnkAction) {
    std::string hint = f->data(0, erHint).toString().toStdString();
    if (!Ask("Přejmenovat položku?", "Hint", false, hint)) return;
    f->setData(0, erHint, CustomEdQ(hint));
  }
  f->setText(0, CustomEdQ(text));
}

bool RunCustomToolBarsEditor(const TEditorActions& Actions, TGuiTemplateCfg& Template) {
  TCustomToolBarsEdi dlg(MainForm(), Actions);
  TTemplateAccess access = Template.Access <= tacFactory ? static_cast<TTemplateAccess>(Template.Access) : tacPrivate;
  if (!dlg.ExecuteTemplateStrings(tmCustomToolbars, "", access, Template.Name, Template.Data)) return false;
  Template.Access = access;
  return true;
}

}  // namespace korvi
