#include "config/Fr_CfgDrawIdentTree.h"

#include <QApplication>
#include <QCollator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>

#include <algorithm>

#include "base/R_Log.h"
#include "config/R_WindowCheck.h"
#include "rtl/SysUtils.h"
#include "ui/crValueState.h"

namespace korvi {

namespace {

constexpr int DrawIdentNodeRole = Qt::UserRole + 7;
constexpr int DrawIdentGroupBase = 100000;

std::function<int()>& ActiveMapWindowSource() {
  static std::function<int()> source;
  return source;
}

int DrawIdentStateOf(const std::array<bool, 4>& Flags) {
  int on = 0;
  for (bool b : Flags) on += b;
  return on == 4 ? 1 : on == 0 ? 0 : 2;
}

QString DrawIdentQ(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

void SetCfgActiveMapWindow(std::function<int()> Source) { ActiveMapWindowSource() = std::move(Source); }
int CfgActiveMapWindow() { return ActiveMapWindowSource() ? ActiveMapWindowSource()() : -1; }

TCfgDrawIdentTreeFrm::TCfgDrawIdentTreeFrm(QWidget* Parent) : TCfgFrame(Parent) {
  HeadPnl()->setText("Nastavení viditelnosti a identifikace sbírky");
  auto indicator = [this](const char* Name, const char* Caption, int X) {
    auto* vs = new TValueState(this);
    vs->setObjectName(Name);
    vs->move(X, 20);
    auto* l = new QLabel(QString::fromUtf8(Caption), this);
    l->setObjectName(QString(Name) + "Lbl");
    l->move(X + 18, 20);
    return vs;
  };
  FDrawChk = indicator("DrawChk", "Kreslení", 8);
  FIdentChk = indicator("IdentChk", "Identifikace", 100);
  FOrderChg = indicator("OrderChg", "Pořadí kreslení", 210);
  FActiveChg = indicator("ActiveChg", "Aktivní", 340);
  FTree = new QTreeWidget(this);
  FTree->setObjectName("Tree");
  FTree->setGeometry(0, 40, 500, 265);
  FTree->setColumnCount(3);
  FTree->setHeaderLabels({QString::fromUtf8("Název"), QString::fromUtf8("Kreslení"), QString::fromUtf8("Identifikace")});
  FTree->headerItem()->setToolTip(0, QString::fromUtf8("Záměna pořadí"));
  FTree->headerItem()->setToolTip(1, QString::fromUtf8("Nastavení kreslení"));
  FTree->headerItem()->setToolTip(2, QString::fromUtf8("Nastavení identifikace"));
  FTree->header()->moveSection(0, 2);  // shown: draw, identify, name
  FTree->setColumnWidth(0, 377);
  // The switch columns are as wide as their titles, so that neither title is cut.
  for (int c = 1; c <= 2; ++c)
    FTree->setColumnWidth(c, std::max(35, FTree->header()->fontMetrics().horizontalAdvance(FTree->headerItem()->text(c)) + 16));
  FTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  QFont f("Verdana");
  f.setPixelSize(11);
  FTree->setFont(f);
  FTree->viewport()->installEventFilter(this);
  FTree->installEventFilter(this);

  FPopup = new QMenu(this);
  FSelectAll = FPopup->addAction(QString::fromUtf8("Vybrat všechny položky"), this, [this] { FTree->selectAll(); });
  FSelectAll->setShortcut(QKeySequence("Ctrl+A"));
  QAction* invert = FPopup->addAction(QString::fromUtf8("Invertovat výběr"), this, [this] {
    std::function<void(QTreeWidgetItem*)> flip = [&](QTreeWidgetItem* n) {
      n->setSelected(!n->isSelected());
      for (int i = 0; i < n->childCount(); ++i) flip(n->child(i));
    };
    for (int i = 0; i < FTree->topLevelItemCount(); ++i) flip(FTree->topLevelItem(i));
  });
  invert->setShortcut(QKeySequence("Ctrl+B"));
  FPopup->addSeparator();
  FToggleDraw = FPopup->addAction(QString::fromUtf8("Změnit viditelnost"), this, [this] {
    ForSelected([this](QTreeWidgetItem* n) {
      if (DrawState(n) == 1) {
        SetDraw(n, 0);
        SetIdent(n, 0);
      } else {
        SetDraw(n, 1);
      }
    });
  });
  FSetDraw = FPopup->addAction(QString::fromUtf8("Nastavit viditelnost"), this,
                               [this] { ForSelected([this](QTreeWidgetItem* n) { SetDraw(n, 1); }); });
  FClearDraw = FPopup->addAction(QString::fromUtf8("Odstranit viditelnost "), this, [this] {
    ForSelected([this](QTreeWidgetItem* n) {
      SetDraw(n, 0);
      SetIdent(n, 0);
    });
  });
  FPopup->addSeparator();
  FToggleIdent = FPopup->addAction(QString::fromUtf8("Změnit identifikaci"), this, [this] {
    ForSelected([this](QTreeWidgetItem* n) {
      if (IdentState(n) == 1) {
        SetIdent(n, 0);
      } else {
        SetIdent(n, 1);
        SetDraw(n, 1);
      }
    });
  });
  FSetIdent = FPopup->addAction(QString::fromUtf8("Nastavit identifikaci"), this, [this] {
    ForSelected([this](QTreeWidgetItem* n) {
      SetIdent(n, 1);
      SetDraw(n, 1);
    });
  });
  FClearIdent = FPopup->addAction(QString::fromUtf8("Odstranit identifikaci"), this,
                                  [this] { ForSelected([this](QTreeWidgetItem* n) { SetIdent(n, 0); }); });
  FPopup->addSeparator();
  FSortByNumber = FPopup->addAction(QString::fromUtf8("Setřídit podle pořadí"), this, [this] { SortByNumber(); });
  FSortByName = FPopup->addAction(QString::fromUtf8("Setřídit podle názvů"), this, [this] { SortByName(); });
  FTree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FTree, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { FPopup->popup(FTree->viewport()->mapToGlobal(p)); });
  connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* n) {
    if (FEnabled) MakeActive(n);
  });
}

TCfgDrawIdentTreeFrm::TNode& TCfgDrawIdentTreeFrm::Data(QTreeWidgetItem* Node) const {
  return *FNodes[static_cast<std::size_t>(Node->data(0, DrawIdentNodeRole).toInt())];
}

QTreeWidgetItem* TCfgDrawIdentTreeFrm::NodeOf(int Number) const {
  QTreeWidgetItem* found = nullptr;
  std::function<void(QTreeWidgetItem*)> visit = [&](QTreeWidgetItem* n) {
    if (!found && Data(n).Number == Number) found = n;
    for (int i = 0; i < n->childCount(); ++i) visit(n->child(i));
  };
  for (int i = 0; i < FTree->topLevelItemCount(); ++i) visit(FTree->topLevelItem(i));
  return found;
}

int TCfgDrawIdentTreeFrm::DrawState(QTreeWidgetItem* Node) const { return Data(Node).Draw; }
int TCfgDrawIdentTreeFrm::IdentState(QTreeWidgetItem* Node) const { return Data(Node).Ident; }

int TCfgDrawIdentTreeFrm::ImageIndex(QTreeWidgetItem* Node, int Column) const {
  const TNode& d = Data(Node);
  if (Column == 1) return FEnabled ? (d.Draw == 0 ? 21 : d.Draw == 1 ? 17 : 197) : (d.Draw == 0 ? 22 : 18);
  if (Column == 2) return FEnabled ? (d.Ident == 0 ? 13 : d.Ident == 1 ? 9 : 198) : (d.Ident == 0 ? 14 : 10);
  if (!FActiveEnabled || Node->childCount() > 0) return -1;
  if (d.Number == FActive) return FEnabled ? 70 : 71;
  return 0;
}

void TCfgDrawIdentTreeFrm::Activate() {
  FDrawEnabled = true;
  FIdentEnabled = true;
  TCfgFrame::Activate();
  FEnabled = true;
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::vector<std::pair<std::string, std::string>> lines;  // number, path
  for (const std::string& line : FItems) {
    const std::size_t eq = line.find('=');
    lines.emplace_back(line.substr(0, eq), eq == std::string::npos ? std::string() : line.substr(eq + 1));
  }
  std::stable_sort(lines.begin(), lines.end(), [&](const auto& a, const auto& b) {
    return collator.compare(DrawIdentQ(a.second), DrawIdentQ(b.second)) < 0;
  });
  FTree->clear();
  FNodes.clear();
  for (const auto& [numberText, path] : lines) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i)
      if (i == path.size() || path[i] == '\\') {
        parts.push_back(path.substr(start, i - start));
        start = i + 1;
      }
    QTreeWidgetItem* parent = nullptr;
    for (std::size_t g = 0; g + 1 < parts.size(); ++g) {
      const int count = parent ? parent->childCount() : FTree->topLevelItemCount();
      QTreeWidgetItem* last = count ? (parent ? parent->child(count - 1) : FTree->topLevelItem(count - 1)) : nullptr;
      if (last && QString::compare(DrawIdentQ(Data(last).Name), DrawIdentQ(parts[g]), Qt::CaseInsensitive) == 0) {
        parent = last;
      } else {
        // The member stays under the deepest group found.
        WriteLog(mtErr, "TCfgDrawIdentTreeFrm.Activate missing groupe " + parts[g]);
        break;
      }
    }
    auto node = std::make_unique<TNode>();
    node->Number = StrToInt(Trim(numberText));  // a number that is not one fails the activation
    node->Name = parts.back();
    node->Path = path;
    for (const std::string& f : FFilter)
      if (f.substr(0, f.find('=')) == numberText) node->Filter = f.substr(f.find('=') + 1);
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FTree);
    item->setData(0, DrawIdentNodeRole, static_cast<int>(FNodes.size()));
    FNodes.push_back(std::move(node));
  }
  // One selection item per filter, after "Vybrat všechny položky".
  QAction* after = FPopup->actions().value(1);
  for (const std::string& f : FFilterDef) {
    const std::string letter = f.substr(0, std::min<std::size_t>(1, f.find('=')));
    auto* a = new QAction(DrawIdentQ(f.substr(f.find('=') + 1)), FPopup);
    connect(a, &QAction::triggered, this, [this, letter] {
      FTree->clearSelection();
      std::function<void(QTreeWidgetItem*)> visit = [&](QTreeWidgetItem* n) {
        if (Data(n).Filter.find(letter) != std::string::npos) n->setSelected(true);
        for (int i = 0; i < n->childCount(); ++i) visit(n->child(i));
      };
      for (int i = 0; i < FTree->topLevelItemCount(); ++i) visit(FTree->topLevelItem(i));
    });
    FPopup->insertAction(after, a);
  }
  for (QWidget* w : {static_cast<QWidget*>(FDrawChk), findChild<QWidget*>("DrawChkLbl")}) w->setVisible(FDrawEnabled);
  for (QAction* a : {FToggleDraw, FSetDraw, FClearDraw}) a->setVisible(FDrawEnabled);
  FTree->setColumnHidden(1, !FDrawEnabled);
  for (QWidget* w : {static_cast<QWidget*>(FIdentChk), findChild<QWidget*>("IdentChkLbl")}) w->setVisible(FIdentEnabled);
  for (QAction* a : {FToggleIdent, FSetIdent, FClearIdent}) a->setVisible(FIdentEnabled);
  FTree->setColumnHidden(2, !FIdentEnabled);
  for (QWidget* w : {static_cast<QWidget*>(FOrderChg), findChild<QWidget*>("OrderChgLbl")}) w->setVisible(FOrderEnabled);
  for (QAction* a : {FSortByNumber, FSortByName}) a->setVisible(FOrderEnabled);
  for (QWidget* w : {static_cast<QWidget*>(FActiveChg), findChild<QWidget*>("ActiveChgLbl")}) w->setVisible(FActiveEnabled);
  Repaint();
}

void TCfgDrawIdentTreeFrm::LoadFrom(const Ref<IMapCfgStore>& Cfg, bool Defaults) {
  const std::string& s = Section();
  TWindowCheckArray draw, ident;
  StrToWindowChecks(Cfg->ReadString(s, "Draw", ""), true, draw);
  StrToWindowChecks(Cfg->ReadString(s, "Ident", ""), true, ident);
  FDrawChk->SetEquivalent(Defaults || Cfg->KeyExists(s, "Draw"));
  FDrawChk->SetChanged(Defaults);
  FIdentChk->SetEquivalent(Defaults || Cfg->KeyExists(s, "Ident"));
  FIdentChk->SetChanged(Defaults);
  for (auto& n : FNodes) {
    n->DrawFlags = WindowCheckValue(draw, n->Number, FDefaultDraw);
    n->Draw = DrawIdentStateOf(n->DrawFlags);
    n->IdentFlags = WindowCheckValue(ident, n->Number, FDefaultIdent);
    n->Ident = DrawIdentStateOf(n->IdentFlags);
  }
  if (FOrderEnabled) {
    FOrder.clear();
    for (const std::string& line : FItems) FOrder.push_back(StrToIntDef(Trim(line.substr(0, line.find('='))), 0));
    const int win = CfgActiveMapWindow();
    const std::string key = "Order" + std::to_string(win);
    if (win >= 0 && Cfg->KeyExists(s, key)) {
      const TIntegerDynArray stored = Cfg->ReadLongintArray(s, key, {});
      FOrder.assign(stored.begin(), stored.end());
    }
    if (Defaults)
      FOrderChg->SetChanged(true);
    else
      FOrderChg->SetEquivalent(win >= 0 && Cfg->KeyExists(s, key));
    SortTree(0);
  } else {
    SortTree(FDefaultSortBy == sbNumber ? 1 : 2);
  }
  if (FActiveEnabled) {
    FActive = Cfg->ReadInteger(s, "Active", 0);
    if (Defaults)
      FActiveChg->SetChanged(true);
    else
      FActiveChg->SetEquivalent(Cfg->KeyExists(s, "Active"));
    if (!NodeOf(FActive)) {
      QTreeWidgetItemIterator it(FTree);
      for (; *it; ++it)
        if (Data(*it).Number != 0) {
          FActive = Data(*it).Number;
          break;
        }
    }
  }
  Repaint();
}

void TCfgDrawIdentTreeFrm::Load(const Ref<IMapCfgStore>& Cfg) {
  if (Cfg) LoadFrom(Cfg, false);
}

void TCfgDrawIdentTreeFrm::Default(const Ref<IMapCfgStore>& Cfg) {
  if (Cfg && FEnabled) LoadFrom(Cfg, true);
}

void TCfgDrawIdentTreeFrm::Select() {
  if (!FEnabled) return;
  FDrawChk->SetChanged(true);
  FIdentChk->SetChanged(true);
  if (FOrderEnabled) FOrderChg->SetChanged(true);
  if (FActiveEnabled) FActiveChg->SetChanged(true);
}

std::vector<int> TCfgDrawIdentTreeFrm::OrderOfTree() const {
  std::vector<int> order;
  for (QTreeWidgetItemIterator it(FTree); *it; ++it) order.push_back(Data(*it).Number);
  return order;
}

void TCfgDrawIdentTreeFrm::Save(const Ref<IMapCfgStore>& Cfg) {
  const std::string& s = Section();
  TWindowCheckArray draw, ident;
  for (QTreeWidgetItemIterator it(FTree); *it; ++it) {
    TNode& d = Data(*it);
    if (d.Draw != 2) d.DrawFlags.fill(d.Draw == 1);
    if (d.Ident != 2) d.IdentFlags.fill(d.Ident == 1);
    draw.push_back({d.Number, d.DrawFlags});
    ident.push_back({d.Number, d.IdentFlags});
  }
  if (FDrawChk->Changed()) Cfg->WriteString(s, "Draw", WindowCheckToStr(draw));
  if (FIdentChk->Changed()) Cfg->WriteString(s, "Ident", WindowCheckToStr(ident));
  if (FOrderEnabled && FOrderChg->Changed()) {
    const std::vector<int> order = OrderOfTree();
    const TIntegerDynArray arr(order.begin(), order.end());
    for (int w = 0; w < 4; ++w) Cfg->WriteLongintArray(s, "Order" + std::to_string(w), arr);
  }
  if (FActiveEnabled && FActiveChg->Changed()) Cfg->WriteInteger(s, "Active", FActive);
}

void TCfgDrawIdentTreeFrm::SetDraw(QTreeWidgetItem* Node, int State) {
  TNode& d = Data(Node);
  if (d.Draw != State) {
    d.Draw = State;
    FDrawChk->SetChanged(true);
  }
}

void TCfgDrawIdentTreeFrm::SetIdent(QTreeWidgetItem* Node, int State) {
  TNode& d = Data(Node);
  if (d.Ident != State) {
    d.Ident = State;
    FIdentChk->SetChanged(true);
  }
}

void TCfgDrawIdentTreeFrm::ToggleDraw(QTreeWidgetItem* Node) {
  if (DrawState(Node) == 1) {
    SetDraw(Node, 0);
    SetIdent(Node, 0);  // nothing is identified that is not drawn
  } else {
    SetDraw(Node, 1);
  }
  FDrawChk->SetChanged(true);
  Repaint();
}

void TCfgDrawIdentTreeFrm::ToggleIdent(QTreeWidgetItem* Node) {
  if (IdentState(Node) == 1) {
    SetIdent(Node, 0);
  } else {
    SetIdent(Node, 1);
    SetDraw(Node, 1);
  }
  FIdentChk->SetChanged(true);
  Repaint();
}

void TCfgDrawIdentTreeFrm::MakeActive(QTreeWidgetItem* Node) {
  if (!FActiveEnabled || !Node || Node->childCount() > 0) return;
  FActive = Data(Node).Number;
  FActiveChg->SetChanged(true);
  Repaint();
}

void TCfgDrawIdentTreeFrm::ForSelected(const std::function<void(QTreeWidgetItem*)>& Action) {
  for (QTreeWidgetItem* n : FTree->selectedItems()) Action(n);
  Repaint();
}

void TCfgDrawIdentTreeFrm::SortTree(int Column) {
  auto position = [&](int number) {
    auto it = std::find(FOrder.begin(), FOrder.end(), number);
    return it == FOrder.end() ? -1 : static_cast<int>(it - FOrder.begin());
  };
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  auto less = [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    const TNode &da = Data(a), &db = Data(b);
    if (Column == 0) return position(da.Number) < position(db.Number);
    const bool ga = da.Number >= DrawIdentGroupBase, gb = db.Number >= DrawIdentGroupBase;
    if (ga != gb) return ga;  // level groups before the levels
    if (Column == 1) return da.Number < db.Number;
    return collator.compare(DrawIdentQ(da.Name), DrawIdentQ(db.Name)) < 0;
  };
  std::function<void(QTreeWidgetItem*)> sortChildren = [&](QTreeWidgetItem* parent) {
    QList<QTreeWidgetItem*> items = parent ? parent->takeChildren() : [&] {
      QList<QTreeWidgetItem*> l;
      while (FTree->topLevelItemCount()) l.push_back(FTree->takeTopLevelItem(0));
      return l;
    }();
    std::stable_sort(items.begin(), items.end(), less);
    if (parent)
      parent->addChildren(items);
    else
      FTree->addTopLevelItems(items);
    for (QTreeWidgetItem* i : items) sortChildren(i);
  };
  // takeChildren of a top-level item needs the item itself: sort the top level, then each level.
  sortChildren(nullptr);
}

void TCfgDrawIdentTreeFrm::SortByNumber() {
  SortTree(1);
  FOrderChg->SetChanged(true);
}

void TCfgDrawIdentTreeFrm::SortByName() {
  SortTree(2);
  FOrderChg->SetChanged(true);
}

void TCfgDrawIdentTreeFrm::Repaint() {
  static const QString marks[] = {QString::fromUtf8("✗"), QString::fromUtf8("✓"), QString::fromUtf8("◐")};
  for (QTreeWidgetItemIterator it(FTree); *it; ++it) {
    QTreeWidgetItem* n = *it;
    const TNode& d = Data(n);
    const bool leaf = n->childCount() == 0;
    n->setText(0, DrawIdentQ(FLongName && leaf ? std::to_string(d.Number) + " " + d.Name : d.Name));
    n->setText(1, marks[d.Draw]);
    n->setText(2, marks[d.Ident]);
    QFont f = n->font(0);
    f.setBold(!leaf);
    n->setFont(0, f);
    n->setData(1, Qt::UserRole, ImageIndex(n, 1));
    n->setData(2, Qt::UserRole, ImageIndex(n, 2));
    n->setData(0, Qt::UserRole, ImageIndex(n, 0));
  }
}

bool TCfgDrawIdentTreeFrm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FTree->viewport() && Event->type() == QEvent::MouseButtonPress && FEnabled) {
    auto* e = static_cast<QMouseEvent*>(Event);
    const QPoint p = e->position().toPoint();
    QTreeWidgetItem* n = FTree->itemAt(p);
    if (n) {
      const int column = FTree->columnAt(p.x());
      if (column == 1) ToggleDraw(n);
      if (column == 2) ToggleIdent(n);
      if (column == 0 && FActiveEnabled && n->childCount() == 0) {
        const int left = FTree->header()->sectionViewportPosition(0) + FTree->indentation() * (n->parent() ? 2 : 1);
        if (p.x() < left + 16) MakeActive(n);
      }
    }
  }
  if (Watched == FTree && Event->type() == QEvent::KeyPress && FEnabled) {
    auto* e = static_cast<QKeyEvent*>(Event);
    if (e->key() == Qt::Key_Space) {
      const bool shift = e->modifiers() & Qt::ShiftModifier;
      for (QTreeWidgetItem* n : FTree->selectedItems()) shift ? ToggleIdent(n) : ToggleDraw(n);
      return true;
    }
  }
  return TCfgFrame::eventFilter(Watched, Event);
}

}  // namespace korvi
