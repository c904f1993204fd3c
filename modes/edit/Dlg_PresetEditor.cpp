#include "modes/edit/Dlg_PresetEditor.h"

#include "objects/dialogs/Dlg_DefAttr.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "base/R_Common.h"
#include "base/R_Conv.h"
#include "layers/grf/S_LayerGRFCfg.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "modes/edit/Tb_ActiveLevel.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "rtl/StringList.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

QString Q(const char* Text) { return QString::fromUtf8(Text); }

Ref<IGrfAppInterfaceEx> PresetApp() {
  Ref<ILayerGrfApp> layer = ActiveGrfLayer();
  return layer ? QueryInterface<IGrfAppInterfaceEx>(layer->App()) : nullptr;
}

std::string PictureExtension(const std::string& Data) {
  auto starts = [&](std::string_view Magic) { return Data.compare(0, Magic.size(), Magic) == 0; };
  if (starts("BM")) return ".bmp";
  if (starts("\x89PNG")) return ".png";
  if (starts("GIF8")) return ".gif";
  if (starts("\xFF\xD8")) return ".jpg";
  if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4))) return ".tif";
  if (starts("\xD7\xCD\xC6\x9A")) return ".wmf";
  if (Data.size() > 44 && Data.compare(40, 4, " EMF") == 0) return ".emf";
  if (starts(std::string_view("\0\0\1\0", 4))) return ".ico";
  return ".*";
}

// A picture made at most 32 pixels on its longer side.
void FitIcon(const Ref<IGdiPicture>& Picture) {
  const int side = std::max(Picture->Width(), Picture->Height());
  if (side <= 32) return;
  const double zoom = 32.0 / side;
  const int w = std::max(1, static_cast<int>(std::lround(Picture->Width() * zoom)));
  const int h = std::max(1, static_cast<int>(std::lround(Picture->Height() * zoom)));
  Picture->LoadFromBitmap(Picture->Image().scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void CollectIcons(QTreeWidgetItem* Item, std::vector<TPresetTreeItem*>& Out) {
  for (int i = 0; i < Item->childCount(); ++i) {
    auto* it = static_cast<TPresetTreeItem*>(Item->child(i));
    if (it->Data.Glyph) Out.push_back(it);
    CollectIcons(it, Out);
  }
}

int CountModes(QTreeWidgetItem* Item) {
  int n = 0;
  for (int i = 0; i < Item->childCount(); ++i) {
    auto* it = static_cast<TPresetTreeItem*>(Item->child(i));
    n += (it->Data.ItemType == pitMode ? 1 : 0) + CountModes(it);
  }
  return n;
}

std::unique_ptr<TPresetCreateNode> NodeOf(TPresetTreeItem* Item) {
  auto n = std::make_unique<TPresetCreateNode>();
  n->ItemType = Item->Data.ItemType;
  n->Caption = Item->Data.Caption;
  n->CreateType = Item->Data.CreateType;
  n->GrfObject = Item->Data.GrfObject;
  n->Glyph = Item->Data.Glyph;
  for (int i = 0; i < Item->childCount(); ++i) n->AddChild(NodeOf(static_cast<TPresetTreeItem*>(Item->child(i))));
  return n;
}

}  // namespace

std::string PresetIconFileName(const std::string& Caption, int Number, const std::string& PictureData) {
  std::string name = Caption.empty() ? std::to_string(Number) : Caption;
  // A caption is the user's text, not a path: separators go, and so does every "..".
  std::string clean;
  for (char c : name)
    if (c != '/' && c != '\\' && c != ':' && c != '\0') clean += c;
  for (std::size_t p; (p = clean.find("..")) != std::string::npos;) clean.erase(p, 2);
  if (clean.empty()) clean = std::to_string(Number);
  return clean + PictureExtension(PictureData);
}

TPresetTree::TPresetTree(QWidget* Parent) : QTreeWidget(Parent) {
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::InternalMove);
}

bool TPresetTree::MoveSelection(QTreeWidgetItem* Target, TPresetDropMode Mode) {
  if (Target && Target->isSelected()) return false;
  // The outermost selected rows, in tree order; a row inside a selected group goes with it.
  std::vector<QTreeWidgetItem*> moving;
  for (QTreeWidgetItemIterator it(this); *it; ++it) {
    if (!(*it)->isSelected()) continue;
    bool inside = false;
    for (QTreeWidgetItem* p = (*it)->parent(); p && !inside; p = p->parent()) inside = p->isSelected();
    if (!inside) moving.push_back(*it);
  }
  // A target inside a moving group would move into itself.
  for (QTreeWidgetItem* p = Target; p; p = p->parent())
    if (p->isSelected()) return false;
  if (moving.empty()) return false;
  auto* group = static_cast<TPresetTreeItem*>(Target);
  const bool intoGroup = Target && Mode == pdmOnto && group->Data.ItemType == pitGroup;
  if (Target && Mode == pdmOnto && !intoGroup) Mode = pdmBelow;
  QTreeWidgetItem* current = currentItem();
  for (QTreeWidgetItem* m : moving) {
    QTreeWidgetItem* from = m->parent() ? m->parent() : invisibleRootItem();
    from->takeChild(from->indexOfChild(m));
  }
  QTreeWidgetItem* parent = !Target || intoGroup ? (intoGroup ? Target : invisibleRootItem())
                                                 : (Target->parent() ? Target->parent() : invisibleRootItem());
  int at = !Target ? parent->childCount()
           : intoGroup ? Target->childCount()
                       : parent->indexOfChild(Target) + (Mode == pdmBelow ? 1 : 0);
  for (QTreeWidgetItem* m : moving) {
    parent->insertChild(at++, m);
    m->setSelected(true);
  }
  if (intoGroup || (Target && group->Data.ItemType == pitGroup)) Target->setExpanded(true);
  if (current) setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
  if (OnMoved) OnMoved();
  return true;
}

void TPresetTree::dropEvent(QDropEvent* Event) {
  if (Event->source() != this) {
    Event->ignore();
    return;
  }
  QTreeWidgetItem* target = itemAt(Event->position().toPoint());
  TPresetDropMode mode = pdmNowhere;
  if (target) {
    const QRect r = visualItemRect(target);
    const int y = Event->position().toPoint().y();
    mode = y < r.top() + r.height() / 4 ? pdmAbove : y > r.bottom() - r.height() / 4 ? pdmBelow : pdmOnto;
  }
  if (MoveSelection(target, mode))
    Event->acceptProposedAction();
  else
    Event->ignore();
  // The rows were moved here; the view's own move must not run as well.
  Event->setDropAction(Qt::IgnoreAction);
}

TfrmPresetCreate::TfrmPresetCreate(QWidget* Owner) : TTemplateDlg(Owner) {
  setObjectName("frmPresetCreate");
  resize(640, 480);
  auto* client = new QWidget(this);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(4, 4, 4, 4);
  FTools = new QToolBar(client);
  FTools->setObjectName("tlbTools");
  layout->addWidget(FTools);
  auto* split = new QSplitter(client);
  split->setObjectName("FlatSplitter1");
  layout->addWidget(split, 1);
  FTree = new TPresetTree(split);
  FTree->OnMoved = [this] {
    RefreshControls();
    UpdateStatus();
  };
  FTree->setObjectName("trvPresetCreate");
  FTree->setHeaderHidden(true);
  FTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  auto* panel = new QWidget(split);
  panel->setObjectName("pnlGrfAttr");
  auto* form = new QFormLayout(panel);
  FCaptionEdit = new QLineEdit(panel);
  FCaptionEdit->setObjectName("edtCaption");
  form->addRow(Q("Název"), FCaptionEdit);
  FKindCombo = new QComboBox(panel);
  FKindCombo->setObjectName("cmbGrfKind");
  form->addRow(Q("Druh"), FKindCombo);
  FLevelCombo = new QComboBox(panel);
  FLevelCombo->setObjectName("cmbGrfLevel");
  form->addRow(Q("Vrstva"), FLevelCombo);
  FGrfCreate = new QRadioButton(Q("Grafická tvorba"), panel);
  FGrfCreate->setObjectName("rbtGrfCreate");
  FGrfCreate->setChecked(true);
  FByStn = new QRadioButton(Q("Tvorba podle uliční sítě"), panel);
  FByStn->setObjectName("rbtCreateByStn");
  form->addRow(FGrfCreate);
  form->addRow(FByStn);
  // The attributes of the focused mode's template object, in the program's attributes frame.
  FAttr = NewDefAttrFrame(panel);
  if (FAttr) {
    FAttr->Widget()->setObjectName("GrfAttributesFrame");
    form->addRow(FAttr->Widget());
    if (Ref<ILayerGrfApp> layer = ActiveGrfLayer())
      FAttr->SetFile(layer->WorkDatabaseName(), layer->WorkTableName(), layer->WorkPassword());
  }
  FStatus = new QStatusBar(client);
  FStatus->setObjectName("stbPresetCreate");
  FStatus->setSizeGripEnabled(false);
  FStatusText = new QLabel(FStatus);
  FStatus->addWidget(FStatusText, 1);
  layout->addWidget(FStatus);
  ClientLayout()->addWidget(client, 1);

  auto action = [this](const char* Name, const char* Caption, const char* Hint, QKeySequence Key) {
    auto* a = new QAction(Q(Caption), this);
    a->setObjectName(Name);
    if (Hint) a->setToolTip(Q(Hint));
    if (!Key.isEmpty()) {
      a->setShortcut(Key);
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    addAction(a);
    return a;
  };
  FAdd = action("mniAdd", "Vložit ...", "Vložit", QKeySequence(Qt::Key_Insert));
  FAdd->setProperty("Tag", 1);
  FAddMode = action("mniAddMode", "Režim", "Režim", QKeySequence(Qt::CTRL | Qt::Key_Insert));
  FAddMode->setProperty("Tag", 1);
  FAddSeparator = action("mniAddSeparator", "Oddělovač", "Oddělovač", QKeySequence(Qt::SHIFT | Qt::Key_Insert));
  FAddSeparator->setProperty("Tag", 2);
  FAddFolder = action("mniAddFolder", "Skupina", "Skupina", {});
  FAddFolder->setProperty("Tag", 0);
  auto* addMenu = new QMenu(this);
  for (QAction* a : {FAddMode, FAddSeparator, FAddFolder}) {
    addMenu->addAction(a);
    // The submenu's choice becomes the add command's, so the command and its key repeat it.
    connect(a, &QAction::triggered, this, [this, a] {
      FAdd->setProperty("Tag", a->property("Tag"));
      FAdd->setProperty("ImageIndex", a->property("ImageIndex"));
      FAdd->trigger();
    });
  }
  FAdd->setMenu(addMenu);
  connect(FAdd, &QAction::triggered, this, [this] { AddClick(FAdd->property("Tag").toInt()); });
  FDelete = action("mniDelete", "Odstranit", "Odstranit režim/oddělovač", QKeySequence(Qt::CTRL | Qt::Key_Delete));
  connect(FDelete, &QAction::triggered, this, [this] { DeleteClick(); });
  FLoadIcon = action("mniLoadIcon", "Načíst ikonu", "Načíst vlastní ikonu", {});
  connect(FLoadIcon, &QAction::triggered, this, [this] { LoadIconClick(); });
  FDeleteIcon = action("mniDeleteIcon", "Odstranit ikonu", "Odstranit vlastní ikonu", {});
  connect(FDeleteIcon, &QAction::triggered, this, [this] { DeleteIconClick(); });
  FSaveIcons = action("mniSaveIcons", "Uložit ikony ...", nullptr, {});
  connect(FSaveIcons, &QAction::triggered, this, [this] { SaveIconsClick(); });
  FCopy = action("mniCopy", "Kopírovat", nullptr, QKeySequence(Qt::CTRL | Qt::Key_C));
  connect(FCopy, &QAction::triggered, this, [this] { CopyClick(); });
  FPaste = action("mniPaste", "Vložit", nullptr, QKeySequence(Qt::CTRL | Qt::Key_V));
  connect(FPaste, &QAction::triggered, this, [this] { PasteClick(); });
  for (QAction* a : {FAdd, FDelete, FLoadIcon, FDeleteIcon, FSaveIcons, FCopy, FPaste}) FTools->addAction(a);

  FTree->installEventFilter(this);
  connect(FTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Current, QTreeWidgetItem* Previous) {
    // The attributes edited for the row left go into its object before the next row shows.
    CommitAttributes(static_cast<TPresetTreeItem*>(Previous));
    FocusChanged(Current);
  });
  connect(FTree, &QTreeWidget::itemSelectionChanged, this, [this] { RefreshControls(); });
  connect(FCaptionEdit, &QLineEdit::textEdited, this, [this](const QString& T) { CaptionChanged(T); });
  connect(FKindCombo, &QComboBox::activated, this, [this] { KindChanged(); });
  connect(FLevelCombo, &QComboBox::activated, this, [this] { LevelChanged(); });
  for (QRadioButton* r : {FGrfCreate, FByStn})
    connect(r, &QRadioButton::clicked, this, [this, r] {
      if (TPresetTreeItem* f = Focused()) f->Data.CreateType = r == FByStn ? pctByStn : pctGraphic;
    });

  // The active kind and level are what a new mode gets; the levels offered are those the
  // application lets presets create in.
  if (Ref<ILayerGrfCfgEx> cfg = ActiveGrfLayerCfg()) {
    FActiveKind = cfg->ActiveKind();
    FActiveLevel = cfg->ActiveLevel();
  }
  Ref<ILayerGrfApp> layer = ActiveGrfLayer();
  Ref<INVLevels> levels = layer ? layer->WorkLevelObj() : nullptr;
  Ref<IGrfAppInterfaceEx> app = PresetApp();
  if (levels && app)
    for (int i = 0; i < levels->LevelCount(); ++i) {
      const tGrfLevelRec rec = levels->GetLevelRec(i);
      if (!app->GetLevel(rec.Number).PermitActions.test(dbaPresetCreate)) continue;
      FLevelCombo->addItem(QString::fromStdString(std::to_string(rec.Number) + " " + rec.Name), rec.Number);
    }
  UpdateCaption();
  RefreshControls();
  UpdateStatus();
}

TfrmPresetCreate::~TfrmPresetCreate() = default;

bool TfrmPresetCreate::eventFilter(QObject* Watched, QEvent* Event) {
  // A character typed on the tree is appended to the caption: typing on a row renames it.
  if (Watched == FTree && Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    const QString text = key->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        FCaptionEdit->isEnabled()) {
      FCaptionEdit->setFocus();
      FCaptionEdit->setText(FCaptionEdit->text() + text);
      FCaptionEdit->setCursorPosition(static_cast<int>(FCaptionEdit->text().size()));
      CaptionChanged(FCaptionEdit->text());
      return true;
    }
  }
  return TTemplateDlg::eventFilter(Watched, Event);
}

bool TfrmPresetCreate::Execute(TTemplateCfg& Template) {
  return TTemplateDlg::Execute<TfrmPresetCreate>(tmPresetCreate, "", Template);
}

TPresetTreeItem* TfrmPresetCreate::Focused() const { return static_cast<TPresetTreeItem*>(FTree->currentItem()); }

std::vector<TPresetTreeItem*> TfrmPresetCreate::SelectedItems() const {
  std::vector<TPresetTreeItem*> r;
  // In tree order.
  for (QTreeWidgetItemIterator it(FTree); *it; ++it)
    if ((*it)->isSelected()) r.push_back(static_cast<TPresetTreeItem*>(*it));
  return r;
}

TPresetNodes TfrmPresetCreate::Nodes() const {
  TPresetNodes nodes;
  for (int i = 0; i < FTree->topLevelItemCount(); ++i)
    nodes.push_back(NodeOf(static_cast<TPresetTreeItem*>(FTree->topLevelItem(i))));
  return nodes;
}

void TfrmPresetCreate::Repaint(TPresetTreeItem* Item) {
  const TPresetCreateNode& d = Item->Data;
  Item->setText(0, d.ItemType == pitSeparator ? QString(36, ' ') : QString::fromStdString(d.Caption));
  int image = -1;
  if (d.ItemType == pitGroup)
    image = PresetGroupImage;
  else if (d.ItemType == pitMode)
    image = d.Glyph ? 0 : PresetModeImage(d.GrfObject ? static_cast<int>(d.GrfObject->Kind()) : 0, false);
  Item->setData(0, Qt::UserRole, image);
  Item->setIcon(0, d.Glyph ? QIcon(QPixmap::fromImage(d.Glyph->Image())) : QIcon());
}

TPresetTreeItem* TfrmPresetCreate::NewItem(std::unique_ptr<TPresetCreateNode> Node) {
  auto* item = new TPresetTreeItem();
  item->Data.ItemType = Node->ItemType;
  item->Data.Caption = Node->Caption;
  item->Data.CreateType = Node->CreateType;
  item->Data.GrfObject = Node->GrfObject;
  item->Data.Glyph = Node->Glyph;
  for (auto& child : Node->Children) item->addChild(NewItem(std::move(child)));
  Repaint(item);
  return item;
}

void TfrmPresetCreate::SetTemplateData(const std::string& Data) {
  FTree->setUpdatesEnabled(false);
  FTree->clear();
  try {
    if (!Data.empty()) {
      Ref<TXmlDocument> doc = PresetDocumentFromText(Data);
      if (PresetAcceptDocument(doc))
        for (auto& node : ReadPresetNodes(doc->DocumentElement())) FTree->addTopLevelItem(NewItem(std::move(node)));
    }
  } catch (const EPresetStructure& e) {
    MessageError(e.what());
  }
  FTree->setUpdatesEnabled(true);
  if (QTreeWidgetItem* first = FTree->topLevelItem(0)) {
    FTree->setCurrentItem(first);
    first->setSelected(true);
  } else {
    FocusChanged(nullptr);
  }
  RefreshControls();
  UpdateStatus();
}

std::string TfrmPresetCreate::GetTemplateData() {
  CommitAttributes(Focused());
  return PresetDocumentText(PresetTreeDocument(Nodes()));
}

namespace {
void OpenPaths(QTreeWidgetItem* Parent, const std::string& Prefix, std::string& Out) {
  for (int i = 0; i < Parent->childCount(); ++i) {
    QTreeWidgetItem* c = Parent->child(i);
    if (!c->isExpanded() || c->childCount() == 0) continue;
    const std::string path = Prefix + std::to_string(i);
    Out += (Out.empty() ? "" : ";") + path;
    OpenPaths(c, path + "/", Out);
  }
}
}  // namespace

std::string TfrmPresetCreate::TreeState() const {
  std::string out;
  OpenPaths(FTree->invisibleRootItem(), "", out);
  return out;
}

void TfrmPresetCreate::SetTreeState(const std::string& State) {
  std::size_t from = 0;
  while (from <= State.size()) {
    const std::size_t end = std::min(State.find(';', from), State.size());
    QTreeWidgetItem* item = FTree->invisibleRootItem();
    std::size_t at = from;
    // A path that no longer fits the tree (a text that is no path) opens nothing further.
    while (item && at < end) {
      const std::size_t slash = std::min(State.find('/', at), end);
      int index = -1;
      try {
        index = std::stoi(State.substr(at, slash - at));
      } catch (...) {
        index = -1;
      }
      item = index >= 0 && index < item->childCount() ? item->child(index) : nullptr;
      at = slash + 1;
    }
    if (item && item != FTree->invisibleRootItem()) item->setExpanded(true);
    from = end + 1;
  }
}

void TfrmPresetCreate::FormShow() {
  TTemplateDlg::FormShow();
  if (Ref<IMapCfgStorage> store = FormStorage().Storage()) {
    SetTreeState(store->ReadString(FormStorage().Section(), "TreeState", ""));
    if (FAttr) FAttr->LoadConfiguration(store, FormStorage().Section() + "\\GrfAttributesFrame");
  }
}

void TfrmPresetCreate::hideEvent(QHideEvent* Event) {
  if (Ref<IMapCfgStorage> store = FormStorage().Storage()) {
    store->WriteString(FormStorage().Section(), "TreeState", TreeState());
    if (FAttr) FAttr->SaveConfiguration(store, FormStorage().Section() + "\\GrfAttributesFrame");
  }
  TTemplateDlg::hideEvent(Event);
}

void TfrmPresetCreate::CommitAttributes(TPresetTreeItem* Item) {
  if (!FAttr || !Item || Item->Data.ItemType != pitMode || !Item->Data.GrfObject) return;
  FAttr->BeginUpdate();
  FAttr->SaveAttrToObject(Item->Data.GrfObject);
  FAttr->EndUpdate();
}

void TfrmPresetCreate::LoadAttributes(TPresetTreeItem* Item) {
  if (!FAttr) return;
  FAttr->BeginUpdate();
  if (Item && Item->Data.ItemType == pitMode && Item->Data.GrfObject) {
    FAttr->SetEditKinds(KindBit(Item->Data.GrfObject->Kind()));
    FAttr->LoadAttrFromObject(Item->Data.GrfObject);
  } else {
    FAttr->SetEditKinds(0);
  }
  FAttr->EndUpdate();
}

void TfrmPresetCreate::UpdateCaption() {
  const std::string name = TemplateName();
  setWindowTitle(QString::fromStdString(
      name.empty() ? std::string("Editace přednastavené tvorby")
                   : std::string("Editace přednastavené tvorby - ") +
                         (TemplateAccess() == tacCommon ? "společné" : "soukromé") + " šablony " + name));
}

void TfrmPresetCreate::LoadTemplates() {
  TTemplateDlg::LoadTemplates();
  RefreshControls();
}

void TfrmPresetCreate::UpdateStatus() {
  FStatusText->setText(QString::fromStdString("Počet režimů tvorby: " + std::to_string(CountModes(FTree->invisibleRootItem()))));
}

void TfrmPresetCreate::RefreshControls() {
  if (!FTree) return;
  TPresetTreeItem* f = Focused();
  const std::vector<TPresetTreeItem*> selected = SelectedItems();
  const bool one = selected.size() == 1;
  const bool mode = f && f->Data.ItemType == pitMode;
  FCaptionEdit->setEnabled(f && one);
  FKindCombo->setEnabled(f && one && mode);
  FLevelCombo->setEnabled(f && one && mode);
  // The creation type is a choice only where the level permits both kinds of creation.
  bool both = false;
  if (f && one && mode && f->Data.GrfObject)
    if (Ref<IGrfAppInterfaceEx> app = PresetApp()) {
      const TGrfAppLevelRec rec = app->GetLevel(f->Data.GrfObject->Level());
      both = rec.PermitActions.test(dbaCreate) && rec.PermitActions.test(dbaCreateByStn);
    }
  FGrfCreate->setEnabled(both);
  FByStn->setEnabled(both);
  // A level with a fixed style takes no attributes of its own.
  if (FAttr) {
    bool attrs = f && one && mode && f->Data.GrfObject;
    if (attrs)
      if (Ref<IGrfAppInterfaceEx> app = PresetApp()) attrs = app->GetLevel(f->Data.GrfObject->Level()).Style.empty();
    FAttr->Widget()->setEnabled(attrs);
  }
  FDelete->setEnabled(f != nullptr);
  FLoadIcon->setEnabled(f && one && f->Data.ItemType != pitSeparator);
  FDeleteIcon->setEnabled(FLoadIcon->isEnabled() && f->Data.Glyph);
  FCopy->setEnabled(f && !selected.empty());
  FSaveIcons->setEnabled(FTree->topLevelItemCount() > 0);
  FPaste->setEnabled(PresetClipboardHasData() || ClipboardReadStream(TMapObjects::ClipFormat()));
}

void TfrmPresetCreate::FillKinds(std::uint16_t Level) {
  FKindCombo->clear();
  TDroKinds kinds = 0;
  if (Ref<ILayerGrfCfgEx> cfg = ActiveGrfLayerCfg()) {
    // The kinds the configuration enables while the mode's level is the active one.
    const std::uint16_t active = cfg->ActiveLevel();
    cfg->SetActiveLevel(Level);
    kinds = cfg->EnableKinds();
    cfg->SetActiveLevel(active);
  }
  TStringList list;
  GrfKindSetToStrings(kinds, &list);
  for (int i = 0; i < list.Count(); ++i) {
    const std::string item = list[i];
    const std::size_t eq = item.find('=');
    FKindCombo->addItem(QString::fromStdString(item.substr(eq + 1)), std::stoi(item.substr(0, eq)));
  }
}

void TfrmPresetCreate::FocusChanged(QTreeWidgetItem* Current) {
  FFilling = true;
  auto* f = static_cast<TPresetTreeItem*>(Current);
  FCaptionEdit->setText(f ? QString::fromStdString(f->Data.Caption) : QString());
  if (!f || f->Data.ItemType != pitMode || !f->Data.GrfObject) {
    FKindCombo->setCurrentIndex(-1);
    FLevelCombo->setCurrentIndex(-1);
  } else {
    FillKinds(f->Data.GrfObject->Level());
    FKindCombo->setCurrentIndex(FKindCombo->findData(static_cast<int>(f->Data.GrfObject->Kind())));
    FLevelCombo->setCurrentIndex(FLevelCombo->findData(static_cast<int>(f->Data.GrfObject->Level())));
    (f->Data.CreateType == pctByStn ? FByStn : FGrfCreate)->setChecked(true);
  }
  LoadAttributes(f);
  FFilling = false;
  RefreshControls();
}

void TfrmPresetCreate::CaptionChanged(const QString& Text) {
  if (TPresetTreeItem* f = Focused()) {
    f->Data.Caption = Text.toStdString();
    Repaint(f);
  }
}

void TfrmPresetCreate::KindChanged() {
  TPresetTreeItem* f = Focused();
  if (FFilling || !f || f->Data.ItemType != pitMode || FKindCombo->currentIndex() < 0) return;
  const int kind = FKindCombo->currentData().toInt();
  // The attributes start from the new kind's defaults.
  Ref<IGrfObject> obj = QueryInterface<IGrfObject>(CreateMapObjectByKind(static_cast<TGrfKind>(kind)));
  if (!obj) return;
  obj->SetLayerType(ltGrf);
  if (FLevelCombo->currentIndex() >= 0) obj->SetLevel(static_cast<std::uint16_t>(FLevelCombo->currentData().toInt()));
  else if (f->Data.GrfObject) obj->SetLevel(f->Data.GrfObject->Level());
  f->Data.GrfObject = obj;
  FActiveKind = static_cast<std::uint8_t>(kind);
  LoadAttributes(f);
  Repaint(f);
}

void TfrmPresetCreate::LevelChanged() {
  TPresetTreeItem* f = Focused();
  if (FFilling || !f || f->Data.ItemType != pitMode || !f->Data.GrfObject || FLevelCombo->currentIndex() < 0) return;
  const auto level = static_cast<std::uint16_t>(FLevelCombo->currentData().toInt());
  f->Data.GrfObject->SetLevel(level);
  FActiveLevel = level;
  const int kind = static_cast<int>(f->Data.GrfObject->Kind());
  FFilling = true;
  FillKinds(level);
  const int at = FKindCombo->findData(kind);
  FKindCombo->setCurrentIndex(at >= 0 ? at : (FKindCombo->count() > 0 ? 0 : -1));
  FFilling = false;
  if (at < 0 && FKindCombo->count() > 0) KindChanged();
  f->Data.CreateType = CreateTypeOfLevel(level);
  (f->Data.CreateType == pctByStn ? FByStn : FGrfCreate)->setChecked(true);
  RefreshControls();
}

std::uint8_t TfrmPresetCreate::CreateTypeOfLevel(std::uint16_t Level) const {
  Ref<IGrfAppInterfaceEx> app = PresetApp();
  if (!app) return pctGraphic;
  const TGrfAppLevelRec rec = app->GetLevel(Level);
  if (rec.PermitActions.test(dbaCreate)) return pctGraphic;
  return rec.PermitActions.test(dbaCreateByStn) ? pctByStn : pctGraphic;
}

void TfrmPresetCreate::PlaceItem(TPresetTreeItem* Item, TPresetTreeItem*& After) {
  if (After) {
    QTreeWidgetItem* parent = After->parent() ? After->parent() : FTree->invisibleRootItem();
    parent->insertChild(parent->indexOfChild(After) + 1, Item);
  } else if (TPresetTreeItem* f = Focused(); f && f->Data.ItemType == pitGroup) {
    f->addChild(Item);
    f->setExpanded(true);
  } else if (f) {
    QTreeWidgetItem* parent = f->parent() ? f->parent() : FTree->invisibleRootItem();
    parent->insertChild(parent->indexOfChild(f) + 1, Item);
  } else {
    FTree->addTopLevelItem(Item);
  }
  After = Item;
}

void TfrmPresetCreate::AddClick(int Tag) {
  auto node = std::make_unique<TPresetCreateNode>();
  if (Tag == 0) {
    node->ItemType = pitGroup;
    node->Caption = "Skupina";
  } else if (Tag == 2) {
    node->ItemType = pitSeparator;
    node->Caption = "Oddělovač";
  } else {
    node->ItemType = pitMode;
    node->CreateType = CreateTypeOfLevel(FActiveLevel);
    node->GrfObject = QueryInterface<IGrfObject>(CreateMapObjectByKind(static_cast<TGrfKind>(FActiveKind)));
    if (node->GrfObject) {
      node->GrfObject->SetLayerType(ltGrf);
      node->GrfObject->SetLevel(FActiveLevel);
    }
  }
  TPresetTreeItem* item = NewItem(std::move(node));
  TPresetTreeItem* after = nullptr;
  PlaceItem(item, after);
  FTree->clearSelection();
  FTree->setCurrentItem(item);
  item->setSelected(true);
  RefreshControls();
  UpdateStatus();
}

void TfrmPresetCreate::DeleteClick() {
  TPresetTreeItem* f = Focused();
  if (!f) return;
  // The row focused afterwards: the first following unselected sibling, else the nearest
  // preceding one.
  QTreeWidgetItem* parent = f->parent() ? f->parent() : FTree->invisibleRootItem();
  QTreeWidgetItem* next = nullptr;
  const int at = parent->indexOfChild(f);
  for (int i = at + 1; i < parent->childCount() && !next; ++i)
    if (!parent->child(i)->isSelected()) next = parent->child(i);
  for (int i = at - 1; i >= 0 && !next; --i)
    if (!parent->child(i)->isSelected()) next = parent->child(i);
  // A selected row inside a selected group goes with its group.
  std::vector<TPresetTreeItem*> doomed;
  for (TPresetTreeItem* s : SelectedItems()) {
    bool inside = false;
    for (QTreeWidgetItem* p = s->parent(); p && !inside; p = p->parent()) inside = p->isSelected();
    if (!inside) doomed.push_back(s);
  }
  for (TPresetTreeItem* d : doomed) delete d;
  FTree->clearSelection();
  FTree->setCurrentItem(next);
  if (next) next->setSelected(true);
  FocusChanged(next);
  UpdateStatus();
}

bool TfrmPresetCreate::AskIconFile(std::string& FileName) {
  const QString f = QFileDialog::getOpenFileName(this, Q("Načíst ikonu"), {},
                                                 Q("Obrázky (*.png *.bmp *.gif *.jpg *.jpeg *.ico)"));
  FileName = f.toStdString();
  return !f.isEmpty();
}

bool TfrmPresetCreate::AskIconFolder(std::string& Folder) {
  const QString f = QFileDialog::getExistingDirectory(this, Q("Uložit ikony"));
  Folder = f.toStdString();
  return !f.isEmpty();
}

void TfrmPresetCreate::LoadIconClick() {
  TPresetTreeItem* f = Focused();
  std::string file;
  if (!f || !AskIconFile(file)) return;
  QFile in(QString::fromStdString(file));
  if (!in.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = in.readAll();
  Ref<IGdiPicture> picture = PresetGlyphFromData(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!picture) {
    MessageError("Soubor " + file + " není obrázek");
    return;
  }
  FitIcon(picture);
  f->Data.Glyph = picture;
  Repaint(f);
  RefreshControls();
}

void TfrmPresetCreate::DeleteIconClick() {
  if (TPresetTreeItem* f = Focused()) {
    f->Data.Glyph = nullptr;
    Repaint(f);
  }
  RefreshControls();
}

void TfrmPresetCreate::SaveIconsClick() {
  std::string folder;
  if (!AskIconFolder(folder)) return;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::vector<TPresetTreeItem*> icons;
  CollectIcons(FTree->invisibleRootItem(), icons);
  int number = 0;
  for (TPresetTreeItem* it : icons) {
    const std::string data = it->Data.Glyph->SaveToData();
    const std::string name = PresetIconFileName(it->Data.Caption, number, data);
    if (it->Data.Caption.empty()) ++number;
    std::ofstream out(folder + name, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
  }
}

void TfrmPresetCreate::CopyClick() {
  CommitAttributes(Focused());
  std::vector<TPresetTreeItem*> selected = SelectedItems();
  TPresetNodes nodes;
  std::vector<const TPresetCreateNode*> list;
  for (TPresetTreeItem* s : selected) nodes.push_back(NodeOf(s));
  for (const auto& n : nodes) list.push_back(n.get());
  PresetCopyToClipboard(PresetSelectionDocument(list));
  RefreshControls();
  UpdateStatus();
}

void TfrmPresetCreate::InsertNodes(TPresetNodes Nodes, bool Counted) {
  ProgressStart(pmProgress, Counted ? static_cast<int>(Nodes.size()) : 0, "Vkládání objektů",
                "Chcete skutečně přerušit průběh?");
  struct TDone {
    ~TDone() { ProgressDone(); }
  } done;
  TPresetTreeItem* after = nullptr;
  // An interrupted paste keeps what it has inserted.
  for (auto& node : Nodes) {
    if (ProgressInterrupted()) break;
    PlaceItem(NewItem(std::move(node)), after);
    ProgressIncrement();
  }
}

void TfrmPresetCreate::PasteClick() {
  // Both formats are pasted when both are there; a newer preset document ends the whole paste.
  Ref<TXmlDocument> doc = PresetFromClipboard();
  if (doc) {
    try {
      if (!PresetAcceptDocument(doc)) {
        RefreshControls();
        return;
      }
      InsertNodes(ReadPresetNodes(doc->DocumentElement()), false);
    } catch (const EPresetStructure& e) {
      MessageError(e.what());
    }
  }
  if (ClipboardReadStream(TMapObjects::ClipFormat())) {
    auto objects = MakeRef<TMapObjects>();
    std::string log;
    if (!objects->PasteFromClipBoard(log)) {
      MessageError(log);
    } else {
      // Every drawable object becomes a mode whose template is the object without its
      // description; objects of other kinds are skipped.
      TPresetNodes nodes;
      for (int i = 0; i < objects->Count(); ++i) {
        Ref<IGrfObject> obj = QueryInterface<IGrfObject>(objects->GetObject(i));
        if (!obj || obj->Kind() < 1 || obj->Kind() > 9) continue;
        Ref<IGrfObject> copy = QueryInterface<IGrfObject>(obj->Duplicate());
        if (!copy) continue;
        copy->ClearDescription();
        auto node = std::make_unique<TPresetCreateNode>();
        node->ItemType = pitMode;
        node->CreateType = CreateTypeOfLevel(copy->Level());
        node->GrfObject = copy;
        nodes.push_back(std::move(node));
      }
      InsertNodes(std::move(nodes), true);
    }
  }
  RefreshControls();
  UpdateStatus();
}

}  // namespace korvi
