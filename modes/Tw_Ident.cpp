#include "modes/Tw_Ident.h"

#include <cmath>

#include <QGridLayout>
#include <QMainWindow>
#include <QMenu>
#include <QFontMetricsF>
#include <QSplitter>
#include <QVBoxLayout>

#include "mapview/T_MapWindow.h"
#include "rtl/Format.h"
#include "ui/I_MapInterface.h"

namespace korvi {

namespace {

struct TIdentLayerTexts {
  const char* Display;
  const char* ObjectKind;
};

// In the order of the layer kinds.
constexpr std::array<TIdentLayerTexts, IdentLayerKinds> IdentLayerTexts{{
    {"Neznámá vrstva", "Neznámý prvek"},
    {"Mapový podklad", "Mapový podklad"},
    {"Parcely", "Parcelní"},
    {"Adresní body", "Adresa"},
    {"Uliční síť", "Uliční"},
    {"Silniční síť", "Silniční"},
    {"Aplikační soubory", "Aplikační objekt"},
    {"Sdílené soubory", "Sdílený objekt"},
    {"Referenční soubory", "Referenční objekt"},
    {"Rastrové snímky", "Rastrový snímek"},
    {"Městské části", "Městská část"},
    {"Katastry", "Katastr"},
    {"Mapové listy", "Mapový list"},
    {"Vodní plochy a toky", "Vodní plocha"},
    {"Plochy zeleně", "Plocha zeleně"},
    {"Zpracovávané území", "Zpracovávané území"},
    {"Světelná zařízení", "Světelné zařízení"},
    {"Oblasti vlivu", "Oblast vlivu"},
    {"Videopasport", "Úsek s videopasportem"},
    {"Kraje", "Kraj"},
    {"Okresy", "Okres"},
    {"Obce", "Obec"},
    {"WMS", "WMS"},
    {"ZUDU", "Akce ZUDU"},
    {"Sdílené aplikace", "Sdílený objekt"},
}};

const char* const NothingIdentified = "Nic neidentifikováno";
const char* const RunTimeSection = "ToolWins\\TTWIdent";
const char* const FocusedNodeKey = "FocusedNode";
const char* const ExpandedNodesKey = "ExpandedNodes\\";

QString QId(const std::string& S) { return QString::fromStdString(S); }

// The first component of a "\"-separated path and the rest after its separator.
std::string TakeComponent(std::string& Path, bool& More) {
  const auto sep = Path.find('\\');
  std::string head;
  if (sep == std::string::npos) {
    head = Path;
    Path.clear();
    More = false;
  } else {
    head = Path.substr(0, sep);
    Path.erase(0, sep + 1);
    More = true;
  }
  return head;
}

}  // namespace

const char* IdentLayerDisplayName(TLayerType Layer) {
  return Layer < IdentLayerKinds ? IdentLayerTexts[Layer].Display : "";
}

const char* IdentObjectKindName(TLayerType Layer) {
  return Layer < IdentLayerKinds ? IdentLayerTexts[Layer].ObjectKind : "";
}

std::string IdentLayerNodeName(TLayerType Layer) { return LayerTypeCode(Layer); }

std::string IdentObjectNodeName(TLayerType Layer, const TGrfIdt& Idt) {
  return LayerTypeCode(Layer) + "\\" + std::to_string(Idt.Level) + "\\" + std::to_string(Idt.Specif) + "\\" +
         std::to_string(Idt.Number);
}

int CommonPathDepth(const std::string& A, const std::string& B) {
  std::string a = A, b = B;
  int depth = 0;
  bool moreA = true, moreB = true;
  while (true) {
    const std::string ca = TakeComponent(a, moreA), cb = TakeComponent(b, moreB);
    if (QString::compare(QId(ca), QId(cb), Qt::CaseInsensitive) != 0) break;
    ++depth;
    // A path that has ended shares nothing more, even with the other's empty components.
    if (!moreA || !moreB) break;
  }
  return depth;
}

std::string IdentMarkupEscape(const std::string& Text) { return QId(Text).toHtmlEscaped().toStdString(); }

std::string IdentObjectNodeHint(TLayerType Layer, const std::string& TableName, const std::string& ObjectName) {
  std::string hint = "<b>" + IdentMarkupEscape(IdentObjectKindName(Layer)) + "</b>";
  if (!TableName.empty()) hint += "<br>" + IdentMarkupEscape(TableName);
  if (!ObjectName.empty()) hint += "<br>" + IdentMarkupEscape(ObjectName);
  return hint;
}

TTWIdent::TTWIdent(QMainWindow* Owner) : TMapToolWindow(Owner) {
  setMinimumSize(150, 100);
  resize(480, 200);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  FSplitter = new QSplitter(Qt::Horizontal, this);
  FSplitter->setHandleWidth(4);
  FSplitter->setChildrenCollapsible(false);
  outer->addWidget(FSplitter, 1);

  trvLayerElements = new TcrTreeView(FSplitter);
  trvLayerElements->SetName("trvLayerElements");
  trvLayerElements->setMinimumWidth(50);
  QFont tf("Verdana");
  tf.setPointSize(8);
  trvLayerElements->setFont(tf);
  trvLayerElements->SetDefaultNodeHeight(19);
  TcrTreeViewOptions o = trvLayerElements->TreeOptions();
  o.PaintOptions |= toShowButtons | toShowRoot | toShowTreeLines | toUseBlendedSelection;
  // A double click localises the object; it does not fold the layer.
  o.MiscOptions &= ~toToggleOnDblClick;
  trvLayerElements->SetTreeOptions(o);
  trvLayerElements->setToolTip(QString::fromUtf8(
      "Identifikované objekty.\r\nKliknutím se zobrazí detailní informace.\r\nDvojklik provede vyhledání v mapě."));
  trvLayerElements->OnGetText = [this](TcrCustomTreeView*, PVirtualNode Node, int, TVSTTextType, std::string& Text) {
    Text = NodeText(Node);
  };
  trvLayerElements->OnGetHint = [this](TcrCustomTreeView*, PVirtualNode Node, int, std::string& Hint) {
    Hint = NodeHint(Node);
  };
  trvLayerElements->OnPaintText = [this](TcrCustomTreeView*, PVirtualNode Node, int, TVSTTextType,
                                         TVTPaintTextInfo& Info) {
    Info.Font.setBold(trvLayerElements->GetNodeLevel(Node) == 0);
  };
  trvLayerElements->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode Node, int) {
    FocusChanging(FFocused, Node);
    FFocused = Node;
    FocusChanged(Node);
  };
  trvLayerElements->OnExpanded = [this](TcrCustomTreeView*, PVirtualNode Node) { ExpandedChanged(Node); };
  trvLayerElements->OnCollapsed = [this](TcrCustomTreeView*, PVirtualNode Node) { ExpandedChanged(Node); };
  trvLayerElements->OnDblClick = [this](TcrCustomTreeView*, PVirtualNode) { trvLayerElementsDblClick(); };
  trvLayerElements->OnGetNodeName = [this](TcrCustomTreeView*, PVirtualNode Node, std::string& Name) {
    Name = trvLayerElementsGetNodeName(Node);
  };

  pnlDocklLayerFrame = new QFrame(FSplitter);
  pnlDocklLayerFrame->setObjectName("pnlDocklLayerFrame");
  static_cast<QFrame*>(pnlDocklLayerFrame)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* page = new QGridLayout(pnlDocklLayerFrame);
  page->setContentsMargins(1, 1, 1, 1);
  lblIdentInfo = new QLabel(QString::fromUtf8(NothingIdentified), pnlDocklLayerFrame);
  lblIdentInfo->setObjectName("lblIdentInfo");
  lblIdentInfo->setAlignment(Qt::AlignCenter);
  lblIdentInfo->setWordWrap(true);
  // The label names layers and nothing from data, but never reads its text as mark-up either.
  lblIdentInfo->setTextFormat(Qt::PlainText);
  page->addWidget(lblIdentInfo, 0, 0);
  FSplitter->addWidget(trvLayerElements);
  FSplitter->addWidget(pnlDocklLayerFrame);
  FSplitter->setSizes({150, 326});
  FSplitter->setStretchFactor(1, 1);
  // The user's own width (a drag of the divider) is kept.
  QObject::connect(FSplitter, &QSplitter::splitterMoved, this, [this] { FListShort = false; });

  StatusBar = new TcrStatusBar(this);
  StatusBar->AddPanel()->SetAutoWidth(true);
  StatusBar->AddPanel()->SetAutoSize(true);
  QFont sf("Tahoma");
  sf.setPointSize(8);
  StatusBar->setFont(sf);
  outer->addWidget(StatusBar);

  A_Ident = new QAction(QString::fromUtf8("Identifikace"), this);
  A_Ident->setObjectName("A_Ident");
  A_Ident->setToolTip(QString::fromUtf8("Režim identifikace"));
  A_Ident->setProperty("Category", QString::fromUtf8("Režimy\\Identifikace"));
  A_Ident->setProperty("ImageIndex", 24);
  A_Ident->setCheckable(true);
  A_Ident->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  A_Ident->setShortcutContext(Qt::ApplicationShortcut);
  // The tick follows the running modes; a trigger only asks for the switch.
  QObject::connect(A_Ident, &QAction::triggered, this, [this] {
    A_IdentExecute();
    UpdateControls();
  });
  TWActions.push_back(A_Ident);

  QMenu* popup = PopupMenu();
  QAction* first = popup->actions().isEmpty() ? nullptr : popup->actions().first();
  mniShowOnInfo = new QAction(QString::fromUtf8("Zobrazit okno při identifikaci"), popup);
  mniShowOnInfo->setToolTip(QString::fromUtf8("Zobrazí okno informací při identifikaci objektů"));
  mniShowOnInfo->setCheckable(true);
  mniShowOnInfo->setChecked(true);
  mniDeactivateOnHide = new QAction(QString::fromUtf8("Ukončit režim při skrytí okna"), popup);
  mniDeactivateOnHide->setCheckable(true);
  mniDeactivateOnHide->setChecked(true);
  popup->insertAction(first, mniShowOnInfo);
  popup->insertAction(first, mniDeactivateOnHide);
  popup->insertSeparator(first);
}

TTWIdent::~TTWIdent() {
  // The frames go with the page area; nothing may reach them from the tree's events meanwhile.
  trvLayerElements->OnFocusChanged = nullptr;
  trvLayerElements->OnExpanded = nullptr;
  trvLayerElements->OnCollapsed = nullptr;
}

void TTWIdent::DoOnCreate() {}

void TTWIdent::SetLayerFrame(TLayerType Layer, CIdentFrame Value) {
  if (Layer >= IdentLayerKinds) return;
  FLayerFrameClass[Layer] = Value;
  // The GUI manager activates tool windows before the layers register their frames: a frame
  // registered later is made at once.
  Activate();
}

CIdentFrame TTWIdent::GetLayerFrame(TLayerType Layer) const {
  return Layer < IdentLayerKinds ? FLayerFrameClass[Layer] : nullptr;
}

TIdentFrame* TTWIdent::LayerFrame(TLayerType Layer) const {
  return Layer < IdentLayerKinds ? FLayerFrame[Layer].data() : nullptr;
}

void TTWIdent::Activate() {
  TMapToolWindow::Activate();
  auto* page = static_cast<QGridLayout*>(pnlDocklLayerFrame->layout());
  for (int i = 0; i < IdentLayerKinds; ++i) {
    if (!FLayerFrameClass[i] || FLayerFrame[i]) continue;
    TIdentFrame* f = FLayerFrameClass[i](pnlDocklLayerFrame);
    if (!f) continue;
    page->addWidget(f, 0, 0);
    f->hide();
    FLayerFrame[i] = f;
    f->Activate();
  }
}

void TTWIdent::SetProperties() {
  TMapToolWindow::SetProperties();
  if (ToolWin()) ToolWin()->setWindowTitle(QString::fromUtf8("Informace k identifikaci"));
  SetResizable(true);
  SetImageIndex(24);
  DefaultVisible = false;
  SetDependentModes(ModeBit(omIdent));
  SetAutoShow(false);
  SetCfgFrame("Modes\\Ident");
  if (auto gui = ViewGUIMgr())
    if (QMenu* modes = gui->MainMenu("OperatingModesMnu")) {
      bool present = false;
      for (QAction* a : modes->actions()) present = present || a == A_Ident;
      if (!present) modes->addAction(A_Ident);
    }
}

void TTWIdent::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapToolWindow::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  const int width = Cfg->ReadInteger(Section, "trvLayerElements\\Width", trvLayerElements->width());
  const int total = std::max(FSplitter->width(), width + 50);
  FSplitter->setSizes({width, std::max(50, total - width)});
  mniShowOnInfo->setChecked(Cfg->ReadBool(Section, "ShowOnInfo", mniShowOnInfo->isChecked()));
  mniDeactivateOnHide->setChecked(Cfg->ReadBool(Section, "DeactivateOnHide", mniDeactivateOnHide->isChecked()));
}

void TTWIdent::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapToolWindow::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  Cfg->WriteInteger(Section, "trvLayerElements\\Width", FSplitter->sizes().value(0, trvLayerElements->width()));
  Cfg->WriteBool(Section, "ShowOnInfo", mniShowOnInfo->isChecked());
  Cfg->WriteBool(Section, "DeactivateOnHide", mniDeactivateOnHide->isChecked());
}

Ref<IOMObjectList> TTWIdent::RunningIdent() const {
  auto omd = ViewOMD();
  if (!omd) return nullptr;
  if (auto ident = QueryInterface<IOMObjectList>(omd->GetRunningMode(omIdent))) return ident;
  return QueryInterface<IOMObjectList>(omd->RunningActiveMode());
}

void TTWIdent::UpdateIdent() {
  const Ref<IOMObjectList> OMI = RunningIdent();
  if (OMI) OMI->PutActiveObjIndex(-1);
  FillTree();
  auto omd = ViewOMD();
  if (omd && omd->ActiveMode() == omIdent && mniShowOnInfo->isChecked() && ToolWin()) ToolWin()->show();
  FitListWidth();
  if (ToolWin() && ToolWin()->isVisible() && isEnabled()) trvLayerElements->setFocus();
  if (OMI) {
    const int count = OMI->ObjCount();
    StatusBar->Panel(0)->SetText(" Objektů: " + std::to_string(count) + " ");
    StatusBar->Panel(1)->SetText(" " + OMI->FetchLastActionName() + " ");
    lblIdentInfo->setText(count != 0 ? QString() : QString::fromUtf8(NothingIdentified));
  } else {
    StatusBar->Panel(0)->SetText(" Objektů: 0 ");
    StatusBar->Panel(1)->SetText("");
    lblIdentInfo->setText(QString::fromUtf8(NothingIdentified));
  }
}

void TTWIdent::FillTree() {
  struct TUpdateBracket {
    TTWIdent* W;
    explicit TUpdateBracket(TTWIdent* w) : W(w) {
      W->FUpdating = true;
      W->trvLayerElements->BeginUpdate();
    }
    ~TUpdateBracket() {
      W->trvLayerElements->EndUpdate();
      W->FUpdating = false;
    }
  } bracket(this);

  TcrTreeView* tree = trvLayerElements;
  const Ref<IOMObjectList> OMI = RunningIdent();
  // The page of the node that goes with the old tree.
  if (FFocused) FocusChanging(FFocused, nullptr);
  FFocused = nullptr;
  tree->Clear();
  if (OMI) {
    const int count = OMI->ObjCount();
    for (int i = 0; i < count; ++i) {
      Ref<IGrfObject> obj = OMI->GetObj(i);
      if (!obj) continue;
      const TLayerType layer = obj->LayerType();
      if (!LayerFrame(layer)) continue;
      PVirtualNode parent = nullptr;
      for (PVirtualNode n = tree->GetFirst(); n; n = tree->GetNextSibling(n))
        if (tree->GetNodeData<TIdentNodeData>(n)->Layer == layer) parent = n;
      if (!parent) parent = tree->AddChild(nullptr, TIdentNodeData{layer, -1});
      tree->AddChild(parent, TIdentNodeData{layer, i});
    }
  }
  for (auto& f : FLayerFrame)
    if (f) f->hide();

  tree->SetFocusedNode(nullptr);
  Ref<IMapCfgStorage> dyn = MapCfgDyn();
  const std::string stored = dyn ? dyn->ReadString(RunTimeSection, FocusedNodeKey, "") : std::string();
  PVirtualNode best = nullptr;
  int bestDepth = -1;
  for (PVirtualNode n = tree->GetFirst(); n; n = tree->GetNext(n)) {
    const std::string name = trvLayerElementsGetNodeName(n);
    if (tree->HasChildren(n)) tree->SetExpanded(n, dyn ? dyn->ReadBool(RunTimeSection, ExpandedNodesKey + name, true) : true);
    const int depth = CommonPathDepth(name, stored);
    if (depth > bestDepth) {
      bestDepth = depth;
      best = n;
    }
  }
  while (best && tree->HasChildren(best)) best = tree->GetFirstChild(best);
  if (best) {
    tree->SetFocusedNode(best);
    tree->SetSelected(best, true);
  }
}

void TTWIdent::FitListWidth() {
  const QList<int> sizes = FSplitter->sizes();
  if (sizes.size() < 2) return;
  const int total = sizes[0] + sizes[1];
  TcrTreeView* tree = trvLayerElements;
  // The widest entry as the style lays it out: its indentation, its text in the node's font (the
  // layers are bold), the text's margins. (The tree's size hint knows the rows' height only.)
  const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
  int need = 0, rows = 0;
  for (PVirtualNode n = tree->GetFirstVisible(); n; n = tree->GetNextVisible(n)) {
    ++rows;
    const QModelIndex index = tree->IndexOf(n);
    const QVariant font = tree->model()->data(index, Qt::FontRole);
    // The style elides a text whose width with its fractions exceeds the room: measured so.
    const QFontMetricsF fm(font.isValid() ? font.value<QFont>() : tree->font());
    const int indent = tree->indentation() * (tree->GetNodeLevel(n) + (tree->rootIsDecorated() ? 1 : 0));
    const int image = tree->model()->data(index, Qt::DecorationRole).isValid() ? tree->iconSize().width() + 2 * margin : 0;
    const int text = static_cast<int>(std::ceil(fm.horizontalAdvance(tree->model()->data(index).toString())));
    need = std::max(need, indent + image + text + 2 * margin);
  }
  if (need <= 0) return;
  need += 2 * tree->frameWidth();
  if (rows * tree->DefaultNodeHeight() > tree->viewport()->height())
    need += tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
  const int room = std::max(IdentPageMinWidth, pnlDocklLayerFrame->minimumSizeHint().width());
  const int width = std::min(need, total - room);
  FListShort = need > std::max(width, sizes[0]);
  // Never narrower than the user left it.
  if (width <= sizes[0]) return;
  FSplitter->setSizes({width, total - width});
}

void TTWIdent::resizeEvent(QResizeEvent* Event) {
  TMapToolWindow::resizeEvent(Event);
  if (FListShort) FitListWidth();
}

std::string TTWIdent::trvLayerElementsGetNodeName(PVirtualNode Node) const {
  const auto* d = trvLayerElements->GetNodeData<TIdentNodeData>(Node);
  if (!d) return {};
  if (d->Index < 0) return IdentLayerNodeName(d->Layer);
  const Ref<IOMObjectList> OMI = RunningIdent();
  Ref<IGrfObject> obj = OMI ? OMI->GetObj(d->Index) : nullptr;
  return IdentObjectNodeName(d->Layer, obj ? obj->Idt() : TGrfIdt{});
}

void TTWIdent::FocusChanging(PVirtualNode OldNode, PVirtualNode NewNode) {
  const auto* oldData = trvLayerElements->GetNodeData<TIdentNodeData>(OldNode);
  const auto* newData = trvLayerElements->GetNodeData<TIdentNodeData>(NewNode);
  const Ref<IOMObjectList> OMI = RunningIdent();
  auto hideOld = [&] {
    if (oldData && oldData->Index >= 0)
      if (TIdentFrame* f = LayerFrame(oldData->Layer)) f->hide();
  };
  if (!newData) {
    lblIdentInfo->setText(QString::fromUtf8(NothingIdentified));
    if (OMI) OMI->PutActiveObjIndex(-1);
    hideOld();
    return;
  }
  if (OMI) OMI->PutActiveObjIndex(newData->Index);
  if (newData->Index < 0) {
    lblIdentInfo->setText(QId(Format("Vyberte prvek vrstvy '%s' pro podrobné informace",
                                   std::string(IdentLayerDisplayName(newData->Layer)))));
  } else {
    lblIdentInfo->setText(QString());
    if (TIdentFrame* f = LayerFrame(newData->Layer)) {
      f->Update(OMI ? Ref<IMapObject>(OMI->GetObj(newData->Index)) : nullptr);
      f->show();
      f->raise();
    }
  }
  if (oldData && oldData->Index >= 0 && (oldData->Layer != newData->Layer || newData->Index < 0)) hideOld();
}

void TTWIdent::FocusChanged(PVirtualNode Node) {
  if (FUpdating || !Node) return;
  if (Ref<IMapCfgStorage> dyn = MapCfgDyn()) dyn->WriteString(RunTimeSection, FocusedNodeKey, trvLayerElementsGetNodeName(Node));
}

void TTWIdent::ExpandedChanged(PVirtualNode Node) {
  if (FUpdating || !trvLayerElements->HasChildren(Node)) return;
  if (Ref<IMapCfgStorage> dyn = MapCfgDyn())
    dyn->WriteBool(RunTimeSection, ExpandedNodesKey + trvLayerElementsGetNodeName(Node), trvLayerElements->Expanded(Node));
}

std::string TTWIdent::NodeText(PVirtualNode Node) const {
  const auto* d = trvLayerElements->GetNodeData<TIdentNodeData>(Node);
  if (!d) return {};
  if (d->Index < 0) return IdentLayerDisplayName(d->Layer);
  const Ref<IOMObjectList> OMI = RunningIdent();
  Ref<IGrfObject> obj = OMI ? OMI->GetObj(d->Index) : nullptr;
  if (!obj) return IdentObjectKindName(d->Layer);
  auto mgrs = ViewMgrs();
  auto layers = mgrs ? mgrs->ViewLayers() : nullptr;
  if (auto layer = layers ? layers->GetLayer(d->Layer) : nullptr)
    return layer->ObjectName(TSnapInfo{d->Layer, obj->Table().TableName, obj->Idt(), {}});
  return obj->ObjectName();
}

std::string TTWIdent::NodeHint(PVirtualNode Node) const {
  const auto* d = trvLayerElements->GetNodeData<TIdentNodeData>(Node);
  if (!d || d->Index < 0) return {};
  const Ref<IOMObjectList> OMI = RunningIdent();
  Ref<IGrfObject> obj = OMI ? OMI->GetObj(d->Index) : nullptr;
  return IdentObjectNodeHint(d->Layer, obj ? obj->Table().TableName : std::string(), NodeText(Node));
}

void TTWIdent::trvLayerElementsDblClick() {
  PVirtualNode node = trvLayerElements->FocusedNode();
  const auto* d = trvLayerElements->GetNodeData<TIdentNodeData>(node);
  if (!d || d->Index < 0) return;
  Ref<IOMObjectList> mode = RunningIdent();
  if (!mode) return;
  if (IdentHooks().Localize)
    if (Ref<IGrfObject> obj = mode->GetObj(d->Index)) IdentHooks().Localize(obj);
}

void TTWIdent::A_IdentExecute() {
  auto omd = ViewOMD();
  if (!omd) return;
  if (!omd->ModesDeactivate(IdentEndsModes)) return;
  if (omd->ActiveMode() == omIdent)
    omd->ModeDeactivate(omIdent);
  else
    omd->ModeActivate(omIdent, ModeNoAction);
}

void TTWIdent::UpdateControls() {
  TMapToolWindow::UpdateControls();
  auto omd = ViewOMD();
  IMapWindows* windows = ViewMapWindows();
  const bool running = omd && omd->GetIsRunning(omIdent);
  const bool blocked = omd && (omd->RunningModes() & IdentBlockingModes) != 0;
  A_Ident->setVisible(true);
  A_Ident->setEnabled(windows && windows->Active() && !ViewProcessRunning() && (!blocked || running));
  A_Ident->setChecked(running);
  A_Ident->setProperty("ImageIndex", running ? 295 : 24);
  for (auto& f : FLayerFrame)
    if (f && f->isVisible()) f->UpdateControls();
}

void TTWIdent::DoOnShow() {
  TMapToolWindow::DoOnShow();
  FitListWidth();
  for (auto& f : FLayerFrame)
    if (f) f->DoOnIdentShow();
}

void TTWIdent::DoOnHide() {
  TMapToolWindow::DoOnHide();
  auto omd = ViewOMD();
  if (omd && omd->ActiveMode() == omIdent && mniDeactivateOnHide->isChecked()) omd->ModeDeactivate(omIdent);
  for (auto& f : FLayerFrame)
    if (f) f->DoOnIdentHide();
}

}  // namespace korvi
