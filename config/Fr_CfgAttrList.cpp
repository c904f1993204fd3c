#include "config/Fr_CfgAttrList.h"

#include <QCollator>
#include <QHeaderView>
#include <QLocale>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "objects/R_PileStreams.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr int AttrListNodeRole = Qt::UserRole + 21;

// The attribute fields in TPileAttr's order: key, kind and how they move between record and store.
struct TAttrListField {
  const char* Key;
  void (*Write)(const Ref<IMapCfgStore>&, const TPileAttr&);
  void (*Read)(const Ref<IMapCfgStore>&, TPileAttr&, const TPileAttr&);
  bool (*Same)(const TPileAttr&, const TPileAttr&);
};

#define ATTR_BYTE(F)                                                                                      \
  {#F, [](const Ref<IMapCfgStore>& C, const TPileAttr& A) { C->WriteByte("", #F, static_cast<std::uint8_t>(A.F)); }, \
   [](const Ref<IMapCfgStore>& C, TPileAttr& A, const TPileAttr& D) {                                    \
     A.F = static_cast<decltype(A.F)>(C->ReadByte("", #F, static_cast<std::uint8_t>(D.F)));              \
   },                                                                                                     \
   [](const TPileAttr& A, const TPileAttr& B) { return A.F == B.F; }}
#define ATTR_INT(F)                                                                                       \
  {#F, [](const Ref<IMapCfgStore>& C, const TPileAttr& A) { C->WriteInteger("", #F, A.F); },             \
   [](const Ref<IMapCfgStore>& C, TPileAttr& A, const TPileAttr& D) {                                    \
     A.F = static_cast<decltype(A.F)>(C->ReadInteger("", #F, D.F));                                       \
   },                                                                                                     \
   [](const TPileAttr& A, const TPileAttr& B) { return A.F == B.F; }}
#define ATTR_SIZE(F)                                                                                      \
  {#F, [](const Ref<IMapCfgStore>& C, const TPileAttr& A) { C->WriteMapSize("", #F, A.F); },             \
   [](const Ref<IMapCfgStore>& C, TPileAttr& A, const TPileAttr& D) { A.F = C->ReadMapSize("", #F, D.F); }, \
   [](const TPileAttr& A, const TPileAttr& B) { return A.F.Size == B.F.Size && A.F.Units == B.F.Units; }}
#define ATTR_FLOAT(F)                                                                                     \
  {#F, [](const Ref<IMapCfgStore>& C, const TPileAttr& A) { C->WriteFloat("", #F, A.F); },               \
   [](const Ref<IMapCfgStore>& C, TPileAttr& A, const TPileAttr& D) {                                    \
     A.F = static_cast<float>(C->ReadFloat("", #F, D.F));                                                 \
   },                                                                                                     \
   [](const TPileAttr& A, const TPileAttr& B) { return A.F == B.F; }}

const std::array<TAttrListField, PileAttrFieldCount>& AttrListFields() {
  static const std::array<TAttrListField, PileAttrFieldCount> fields = {{
      ATTR_BYTE(LineStyle), ATTR_SIZE(LineWidth), ATTR_INT(LineColor), ATTR_BYTE(LineOpacity),
      {"FillingUse", [](const Ref<IMapCfgStore>& C, const TPileAttr& A) { C->WriteBoolean("", "FillingUse", A.FillingUse); },
       [](const Ref<IMapCfgStore>& C, TPileAttr& A, const TPileAttr& D) {
         A.FillingUse = C->ReadBoolean("", "FillingUse", D.FillingUse);
       },
       [](const TPileAttr& A, const TPileAttr& B) { return A.FillingUse == B.FillingUse; }},
      ATTR_BYTE(FillingStyle), ATTR_SIZE(FillingSize), ATTR_FLOAT(FillingAngle), ATTR_INT(FillingFgColor),
      ATTR_BYTE(FillingFgOpacity), ATTR_INT(FillingBgColor), ATTR_BYTE(FillingBgOpacity), ATTR_FLOAT(TextZoom),
      ATTR_INT(TextColor), ATTR_BYTE(TextOpacity),
  }};
  return fields;
}
#undef ATTR_BYTE
#undef ATTR_INT
#undef ATTR_SIZE
#undef ATTR_FLOAT

}  // namespace

// --- TPileAttrDlg ------------------------------------------------------------------------------

TPileAttrDlg::TPileAttrDlg(QWidget* Owner, const std::string& Description, const TPileAttr& Attributes,
                           const TXPileAttr& Given, const TPalette& Palette, TPileTypes Types,
                           const TPileAttr& Default)
    : TxForm(Owner), FCfg(NewMapCfgStorage()), FDefault(Default) {
  setObjectName("PileAttrDlg");
  setWindowTitle(QString::fromStdString(Description));
  const auto& fields = AttrListFields();
  for (int i = 0; i < PileAttrFieldCount; ++i)
    if (Given[static_cast<std::size_t>(i)]) fields[static_cast<std::size_t>(i)].Write(FCfg, Attributes);
  FFrame = new TCfgUniFrm(this);
  FFrame->setObjectName("Frame");
  FFrame->SetCaption(Description);
  const TPileAttr& d = Default;
  const TPalette palette = Palette;
  const bool draw = Types & (1u << ptDraw), fill = Types & (1u << ptFill), text = Types & (1u << ptText);
  const int f = draw ? 4 : 0, t = fill ? f + 7 : f;
  FFrame->SetOnActivate([=](ICfgFrame* Frame) {
    auto* p = dynamic_cast<ICfgUniFrame*>(Frame);
    if (draw) {
      p->DashStyle(0, 0, "LineStyle", "Styl obrysu", "", d.LineStyle);
      p->MapSize(1, 0, "LineWidth", "Šířka obrysu", "", msrZeroPositive, d.LineWidth);
      p->PaletteColor(2, 0, "LineColor", "Barva obrysu", "", palette, d.LineColor);
      p->Opacity(2, 1, "LineOpacity", "Krytí obrysu", "", d.LineOpacity);
    }
    if (fill) {
      p->Check(f, 0, "FillingUse", "Vyplňovat", "", d.FillingUse);
      p->HatchStyle(f + 1, 0, "FillingStyle", "Styl vzorku", "", d.FillingStyle);
      p->MapSize(f + 2, 0, "FillingSize", "Šířka vzorku", "", msrPositive, d.FillingSize);
      p->MapAngle(f + 3, 0, "FillingAngle", "Natočení vzorku", "", d.FillingAngle);
      p->PaletteColor(f + 4, 0, "FillingFgColor", "Barva vzorku", "", palette, d.FillingFgColor);
      p->Opacity(f + 4, 1, "FillingFgOpacity", "Krytí vzorku", "", d.FillingFgOpacity);
      p->PaletteColor(f + 5, 0, "FillingBgColor", "Barva pozadí", "", palette, d.FillingBgColor);
      p->Opacity(f + 5, 1, "FillingBgOpacity", "Krytí pozadí", "", d.FillingBgOpacity);
    }
    if (text) {
      p->Float(t, 0, "TextZoom", "Zvětšení textů", "", 0.01, 100, 0.1, 2, 100, "x", d.TextZoom);
      p->PaletteColor(t + 1, 0, "TextColor", "Barva textů", "", palette, d.TextColor);
      p->Opacity(t + 1, 1, "TextOpacity", "Krytí textů", "", d.TextOpacity);
    }
  });
  FFrame->Activate();
  FFrame->Load(FCfg);
  int rows = 0;
  if (draw) rows += 4;
  if (fill) rows += 7;
  if (text) rows += 3;
  FHeight = 24 * rows + 65;
  FOKBtn = new QPushButton("OK", this);
  FOKBtn->setObjectName("OKBtn");
  auto* cancel = new QPushButton("Návrat", this);
  cancel->setObjectName("CancelBtn");
  connect(FOKBtn, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FFrame, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(FOKBtn);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  resize(427, FHeight);
}

void TPileAttrDlg::Result(TPileAttr& Attributes, TXPileAttr& Given) {
  FCfg->Clear();
  FFrame->Save(FCfg);
  const auto& fields = AttrListFields();
  for (int i = 0; i < PileAttrFieldCount; ++i) {
    const TAttrListField& fl = fields[static_cast<std::size_t>(i)];
    Given[static_cast<std::size_t>(i)] = FCfg->KeyExists("", fl.Key);
    fl.Read(FCfg, Attributes, FDefault);
  }
}

bool TPileAttrDlg::Execute(const std::string& Description, TPileAttr& Attributes, TXPileAttr& Given,
                           const TPalette& Palette, TPileTypes Types, const TPileAttr& Default) {
  TPileAttrDlg dlg(MainForm(), Description, Attributes, Given, Palette, Types, Default);
  if (dlg.exec() != QDialog::Accepted) return false;
  dlg.Result(Attributes, Given);
  return true;
}

// --- TCfgAttrListFrm -----------------------------------------------------------------------------

TCfgAttrListFrm::TCfgAttrListFrm(QWidget* Parent) : TCfgFrame(Parent) {
  HeadPnl()->setText("Atributy vrstev");
  FTree = new QTreeWidget(this);
  FTree->setObjectName("Tree");
  FTree->setGeometry(0, 16, 500, 289);
  FTree->setColumnCount(2);
  FTree->setHeaderLabels({QString::fromUtf8("Název"), QString::fromUtf8("Styl")});
  FTree->header()->moveSection(1, 0);
  FTree->setColumnWidth(0, 426);
  FTree->setColumnWidth(1, 70);
  FTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  FTree->viewport()->installEventFilter(this);
  FTree->installEventFilter(this);
  connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this] { EditMnuClick(); });
  EditDialog = &TPileAttrDlg::Execute;
}

TCfgAttrListFrm::TNode& TCfgAttrListFrm::Data(QTreeWidgetItem* Node) const {
  return *FNodes[static_cast<std::size_t>(Node->data(0, AttrListNodeRole).toInt())];
}

QTreeWidgetItem* TCfgAttrListFrm::NodeOf(int Number) const {
  for (QTreeWidgetItemIterator it(FTree); *it; ++it)
    if (Data(*it).Kind == 1 && Data(*it).Number == Number) return *it;
  return nullptr;
}

TPileAttr TCfgAttrListFrm::StyleOf(QTreeWidgetItem* Node) const { return Data(Node).Style; }

void TCfgAttrListFrm::Activate() {
  TCfgFrame::Activate();
  FEnabled = true;
  FTree->clear();
  FNodes.clear();
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  for (const std::string& line : FItems) {
    const std::size_t eq = line.find('=');
    const std::string path = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    QTreeWidgetItem* node = nullptr;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
      if (i != path.size() && path[i] != '\\') continue;
      const QString part = QString::fromStdString(path.substr(start, i - start));
      start = i + 1;
      QTreeWidgetItem* found = nullptr;
      const int count = node ? node->childCount() : FTree->topLevelItemCount();
      for (int c = 0; c < count && !found; ++c) {
        QTreeWidgetItem* child = node ? node->child(c) : FTree->topLevelItem(c);
        if (collator.compare(QString::fromStdString(Data(child).Name), part) == 0) found = child;
      }
      if (!found) {
        found = node ? new QTreeWidgetItem(node) : new QTreeWidgetItem(FTree);
        found->setData(0, AttrListNodeRole, static_cast<int>(FNodes.size()));
        auto d = std::make_unique<TNode>();
        d->Name = part.toStdString();
        FNodes.push_back(std::move(d));
      }
      node = found;
    }
    if (!node) continue;
    TNode& d = Data(node);
    d.Number = StrToIntDef(Trim(line.substr(0, eq)), 0);
    d.Kind = d.Number <= 99999 ? 1 : 0;
    d.Stored = d.Changed = false;
    d.Style = TPileAttr{};
    if (d.Kind == 0) node->setDisabled(true);
  }
  // Groups before levels, then by number, at every level.
  std::function<void(QTreeWidgetItem*)> sortLevel = [&](QTreeWidgetItem* parent) {
    QList<QTreeWidgetItem*> items;
    if (parent) {
      items = parent->takeChildren();
    } else {
      while (FTree->topLevelItemCount()) items.push_back(FTree->takeTopLevelItem(0));
    }
    std::stable_sort(items.begin(), items.end(), [this](QTreeWidgetItem* a, QTreeWidgetItem* b) {
      const TNode &da = Data(a), &db = Data(b);
      if (da.Kind != db.Kind) return da.Kind < db.Kind;
      return da.Number < db.Number;
    });
    if (parent)
      parent->addChildren(items);
    else
      FTree->addTopLevelItems(items);
    for (QTreeWidgetItem* i : items) sortLevel(i);
  };
  sortLevel(nullptr);
  Repaint();
}

void TCfgAttrListFrm::LoadFrom(const Ref<IMapCfgStore>& Cfg, bool SetStored) {
  for (QTreeWidgetItemIterator it(FTree); *it; ++it) {
    TNode& d = Data(*it);
    if (d.Kind != 1) continue;
    TPileAttr def{};
    if (FOnDefault) FOnDefault(d.Number, def);
    const std::string key = "Style" + std::to_string(d.Number);
    ReadPileAttrFromCfg(Ref<ICfgStorage>(Cfg.get()), Section(), key, d.Style, def);
    if (SetStored) d.Stored = Cfg->KeyExists(Section(), key);
  }
  Repaint();
}

void TCfgAttrListFrm::Load(const Ref<IMapCfgStore>& Cfg) {
  if (Cfg) LoadFrom(Cfg, true);
}

void TCfgAttrListFrm::Default(const Ref<IMapCfgStore>& Cfg) {
  if (Cfg && FEnabled) LoadFrom(Cfg, false);
}

void TCfgAttrListFrm::Select() {
  if (!FEnabled) return;
  for (auto& n : FNodes) n->Changed = true;
  Repaint();
}

void TCfgAttrListFrm::Save(const Ref<IMapCfgStore>& Cfg) {
  for (const auto& n : FNodes)
    if (n->Kind == 1 && n->Changed)
      WritePileAttrToCfg(Ref<ICfgStorage>(Cfg.get()), Section(), "Style" + std::to_string(n->Number), n->Style);
}

int TCfgAttrListFrm::ImageIndex(QTreeWidgetItem* Node) const {
  const TNode& d = Data(Node);
  if (d.Kind != 1) return -1;
  if (!FEnabled) return 84;
  return d.Changed ? 81 : d.Stored ? 82 : 83;
}

void TCfgAttrListFrm::ToggleChanged(QTreeWidgetItem* Node) {
  TNode& d = Data(Node);
  if (d.Kind != 1 || !FEnabled) return;
  d.Changed = !d.Changed;
  Repaint();
}

void TCfgAttrListFrm::EditMnuClick() {
  if (!FEnabled || !EditDialog) return;
  std::vector<QTreeWidgetItem*> selected;
  for (QTreeWidgetItemIterator it(FTree); *it; ++it)
    if ((*it)->isSelected() && Data(*it).Kind == 1) selected.push_back(*it);
  if (selected.empty()) return;
  TPileAttr attr = Data(selected.front()).Style;
  TXPileAttr given;
  given.fill(true);
  const auto& fields = AttrListFields();
  for (std::size_t k = 1; k < selected.size(); ++k)
    for (int i = 0; i < PileAttrFieldCount; ++i)
      if (!fields[static_cast<std::size_t>(i)].Same(attr, Data(selected[k]).Style)) given[static_cast<std::size_t>(i)] = false;
  if (!EditDialog(Description(), attr, given, FPalette, FTypes, TPileAttr{})) return;
  // Only the attributes the user gave reach the levels; each keeps its own others.
  Ref<IMapCfgStore> set = NewMapCfgStorage();
  for (int i = 0; i < PileAttrFieldCount; ++i)
    if (given[static_cast<std::size_t>(i)]) fields[static_cast<std::size_t>(i)].Write(set, attr);
  for (QTreeWidgetItem* n : selected) {
    TNode& d = Data(n);
    d.Changed = true;
    for (int i = 0; i < PileAttrFieldCount; ++i)
      if (given[static_cast<std::size_t>(i)]) fields[static_cast<std::size_t>(i)].Read(set, d.Style, d.Style);
  }
  Repaint();
}

void TCfgAttrListFrm::Repaint() {
  static const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
  for (QTreeWidgetItemIterator it(FTree); *it; ++it) {
    QTreeWidgetItem* n = *it;
    const TNode& d = Data(n);
    if (d.Kind == 1) {
      QString number = QString::number(d.Number);
      for (int pos = number.size() - 3; pos > 0; pos -= 3) number.insert(pos, ' ');
      n->setText(0, number + " " + QString::fromStdString(d.Name));
    } else {
      n->setText(0, QString::fromStdString(d.Name));
    }
    QFont f = n->font(0);
    f.setBold(d.Kind == 0);
    n->setFont(0, f);
    n->setData(1, Qt::UserRole, ImageIndex(n));
  }
}

bool TCfgAttrListFrm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FTree->viewport() && Event->type() == QEvent::MouseButtonPress && FEnabled) {
    const QPoint p = static_cast<QMouseEvent*>(Event)->position().toPoint();
    QTreeWidgetItem* n = FTree->itemAt(p);
    if (n && FTree->columnAt(p.x()) == 1 && p.x() - FTree->header()->sectionViewportPosition(1) < 22)
      ToggleChanged(n);
  }
  if (Watched == FTree && Event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Space) {
    EditMnuClick();
    return true;
  }
  return TCfgFrame::eventFilter(Watched, Event);
}

}  // namespace korvi
