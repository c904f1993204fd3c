#include "mapview/Tb_ViewManager.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_XmlCoord.h"
#include "mapview/MapGUIToolWindow.h"
#include "mapview/T_MapWindow.h"
#include "rtl/SysUtils.h"

namespace korvi {

const std::array<std::string_view, 3> ViewTypeXmlNames = {"clip", "visibility", "tools"};
const std::array<std::string_view, 3> ViewTypeWords = {"výřez", "viditelnost", "nástroje"};

int ViewUseImage(TViewUse Use) {
  for (int i = 0; i < 3; ++i)
    if (Use & ViewUseBit(static_cast<TViewType>(i))) return 256 + i;
  return -1;
}

namespace {

std::string UseElementName(int I) { return "use-" + std::string(ViewTypeXmlNames[I]); }

TViewUse ReadUse(const Ref<IXmlNode>& View) {
  TViewUse use = 0;
  for (int i = 0; i < 3; ++i) {
    const bool def = DefaultViewUse & ViewUseBit(static_cast<TViewType>(i));
    if (View->ReadBoolean(UseElementName(i), 0, def)) use |= ViewUseBit(static_cast<TViewType>(i));
  }
  return use;
}

Ref<IXmlDocument> SubDocument(const Ref<IXmlNode>& View, const std::string& Name) {
  Ref<IXmlNode> e = View->Find(Name, 0);
  if (!e) return nullptr;
  auto doc = MakeRef<TXmlDocument>(Name);
  doc->SetDocumentElement(e);
  return doc;
}

// The toolbar's section keeps the chosen template's access level under numbers of its own, which
// it wrote before the level had one declaration: 0 factory, 1 common, 2 private. They stay, so
// that a section reads as it was written; anything else reads as private.
int ViewSectionAccessCode(TTemplateAccess Access) {
  return Access == tacFactory ? 0 : Access == tacCommon ? 1 : 2;
}
TTemplateAccess ViewSectionAccess(int Code) {
  return Code == 0 ? tacFactory : Code == 1 ? tacCommon : tacPrivate;
}

Ref<IGdiPicture> PictureOf(const std::string& Base64) {
  auto pic = MakeRef<TGdiPicture>();
  if (!Base64.empty()) PictureFromBase64(pic, Base64);
  return pic;
}

}  // namespace

std::vector<TViewNodeData> ReadSavedViews(const std::string& Data) {
  std::vector<TViewNodeData> views;
  auto doc = MakeRef<TXmlDocument>("ViewManager");
  if (!Data.empty() && !doc->LoadFromXml(Data)) return views;
  auto root = doc->DocumentElement();
  for (int i = 0; root && i < root->ChildCount(); ++i) {
    auto v = root->ChildNodes(i);
    if (!SameText(v->Name(), "view")) continue;
    TViewNodeData d;
    d.Caption = v->ReadStr("caption", 0, "");
    d.Use = ReadUse(v);
    d.Center = XmlReadCoord(v, "center", 0, TMapCoordF{});
    d.Scale = StrToFloatDot(v->ReadStr("scale", 0, ""), 0);
    // A rotation beyond a float's range reads as none, as an unreadable one does: it would
    // become an infinity that its own written text does not read back as.
    const double rotation = StrToFloatDot(v->ReadStr("rotation", 0, ""), 0);
    d.Rotation = std::isfinite(rotation) && std::fabs(rotation) <= std::numeric_limits<float>::max()
                     ? static_cast<float>(rotation)
                     : 0.0f;
    d.Picture = PictureOf(v->ReadStr("picture", 0, ""));
    d.Visibility = SubDocument(v, "visibility");
    d.Tools = SubDocument(v, "tools");
    views.push_back(std::move(d));
  }
  return views;
}

std::string WriteSavedViews(const std::vector<TViewNodeData>& Views) {
  auto doc = MakeRef<TXmlDocument>("ViewManager");
  auto root = doc->DocumentElement();
  for (std::size_t n = 0; n < Views.size(); ++n) {
    const auto& d = Views[n];
    auto v = root->Write("view", TVariant::Null(), "pohled č. " + std::to_string(n + 1));
    v->WriteStr("caption", d.Caption, "nadpis");
    for (int i = 0; i < 3; ++i) {
      const bool on = d.Use & ViewUseBit(static_cast<TViewType>(i));
      v->WriteBoolean(UseElementName(i), on, "použít " + std::string(ViewTypeWords[i]), BoolToText(on));
    }
    if (auto c = XmlWriteCoord(v, "center", d.Center)) c->SetCaption("střed");
    v->WriteStr("scale", FloatToStrDot(d.Scale, 3), "měřítko");
    v->WriteStr("rotation", FloatToStrDot(d.Rotation, 3), "natočení");
    v->WriteStr("picture", PictureToBase64(d.Picture), "náhled");
    if (d.Visibility && d.Visibility->DocumentElement()) {
      auto e = d.Visibility->DocumentElement()->Duplicate();
      e->SetName("Visibility");
      v->Add(e);
    }
    if (d.Tools && d.Tools->DocumentElement()) v->Add(d.Tools->DocumentElement()->Duplicate());
  }
  std::string text;
  doc->SaveToXml(text);
  return text;
}

std::string NewViewCaption(const std::vector<TViewNodeData>& Views) {
  for (int n = 1;; ++n) {
    const std::string c = "Pohled č." + std::to_string(n);
    const bool used = std::any_of(Views.begin(), Views.end(),
                                  [&](const TViewNodeData& v) { return AnsiSameText(v.Caption, c); });
    if (!used) return c;
  }
}

// --- display trees ------------------------------------------------------------------------------

namespace {

void BuildChildren(TLdNode* Parent, const Ref<IXmlNode>& E, bool& DrawOff, bool& IdentOff) {
  for (int i = 0; i < E->ChildCount(); ++i) {
    auto c = E->ChildNodes(i);
    if (!SameText(c->Name(), "ld-item")) continue;
    auto node = std::make_unique<TLdNode>();
    node->Parent = Parent;
    bool h = false, n = false;
    BuildChildren(node.get(), c, h, n);
    node->Name = c->ReadStr("name", 0, "");
    node->Tag = c->ReadStr("tag", 0, "");
    node->Caption = c->ReadStr("caption", 0, "");
    node->Caption2 = c->ReadStr("caption2", 0, "");
    node->Node = c;
    node->HasDraw = c->Find("draw", 0) != nullptr;
    node->Draw = c->ReadBoolean("draw", 0, false);
    node->HasIdent = c->Find("ident", 0) != nullptr;
    node->Ident = c->ReadBoolean("ident", 0, false);
    node->DrawBelowOff = h;
    node->IdentBelowOff = n;
    if (node->DrawBelowOff || (node->HasDraw && !node->Draw)) DrawOff = true;
    if (node->IdentBelowOff || (node->HasIdent && !node->Ident)) IdentOff = true;
    Parent->Children.push_back(std::move(node));
  }
}

void WriteSwitch(const Ref<IXmlNode>& E, const char* Name, bool Value) {
  if (auto s = E->Find(Name, 0)) s->SetValue(TVariant(Value ? "true" : "false"));
}

}  // namespace

std::unique_ptr<TLdNode> BuildLdTree(const Ref<IXmlNode>& Root) {
  auto root = std::make_unique<TLdNode>();
  if (!Root) return root;
  root->Node = Root;
  bool h = false, n = false;
  BuildChildren(root.get(), Root, h, n);
  return root;
}

void LdSwitch(TLdNode* N, int Image) {
  if (!N || !N->Node) return;
  if (Image == 0) {
    if (!N->HasDraw) return;
    N->Draw = !N->Draw;
    if (!N->Draw) N->Ident = false;
  } else {
    if (!N->HasIdent) return;
    N->Ident = !N->Ident;
    if (N->Ident) N->Draw = true;
  }
  if (N->HasDraw) WriteSwitch(N->Node, "draw", N->Draw);
  if (N->HasIdent) WriteSwitch(N->Node, "ident", N->Ident);
  for (TLdNode* a = N->Parent; a && a->Parent; a = a->Parent) {
    a->DrawBelowOff = a->IdentBelowOff = false;
    for (const auto& c : a->Children) {
      a->DrawBelowOff |= c->DrawBelowOff || (c->HasDraw && !c->Draw);
      a->IdentBelowOff |= c->IdentBelowOff || (c->HasIdent && !c->Ident);
    }
  }
}

int LdDrawImage(const TLdNode& N) {
  if (!N.HasDraw) return -1;
  if (!N.Draw) return 21;
  return N.DrawBelowOff ? 195 : 17;
}

int LdIdentImage(const TLdNode& N) {
  if (!N.HasIdent) return -1;
  if (!N.Ident) return 13;
  return N.IdentBelowOff ? 196 : 9;
}

// --- the toolbar --------------------------------------------------------------------------------

TTBViewManager::TTBViewManager(QWidget* Owner) : TMapGUIToolBar(Owner), FCfg(std::make_unique<TTemplateCfg>()) {
  FXml = MakeRef<TXmlDocument>("ViewManager");
  FViewManagerAction = new QAction(QString::fromUtf8("Nastavení uložených pohledů ..."), this);
  FViewManagerAction->setObjectName("A_ViewManager");
  FViewManagerAction->setToolTip(QString::fromUtf8("Nastavení zapamatovaných pohledů"));
  QObject::connect(FViewManagerAction, &QAction::triggered, this, [this] { A_ViewManagerExecute(); });
  TBActions.push_back(FViewManagerAction);
  QMenu* show = PopupMenu()->addMenu(QString::fromUtf8("Zobrazovat"));
  auto add = [&](const char* caption, const char* name) {
    QAction* a = show->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    a->setCheckable(true);
    a->setChecked(true);
    QObject::connect(a, &QAction::triggered, this, [this] { UpdateButtons(); });
    return a;
  };
  FShowCaption = add("Název pohledu", "ShowCaptionMnu");
  FShowSetup = add("Tlačítko \"Nastavení\"", "ShowSetupMnu");
  FShowPreview = add("Náhledy pohledů", "ShowPreviewMnu");
  FShowPreview->setToolTip(QString::fromUtf8("Zobrazovat náhledy pohledů  v hintu"));
  ExecuteDialog = [](TTemplateCfg& Cfg) { return TViewManagerDlg::Execute(Cfg); };
}

const TTemplateCfg& TTBViewManager::Cfg() const { return *FCfg; }

void TTBViewManager::SetCfg(const TTemplateCfg& Cfg) {
  *FCfg = Cfg;
  FXml = MakeRef<TXmlDocument>("ViewManager");
  if (!FCfg->Data.empty()) FXml->LoadFromXml(FCfg->Data);
  UpdateButtons();
}

void TTBViewManager::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Uložené pohledy"));
  SetCurrentDock(0);
  SetDockPlace(2, 1);
  SetImageIndex(259);
  SetDefaultVisible(false);
  SetDependentModes(0);
}

void TTBViewManager::Activate() {
  if (auto gui = ViewGUIMgr())
    if (QMenu* settings = gui->MainMenu("SettingsMnu")) settings->addAction(FViewManagerAction);
}

void TTBViewManager::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  FViewManagerAction->setEnabled(!ViewProcessRunning() && FViewManagerAction->isVisible());
}

void TTBViewManager::RefreshRights() {
  TMapGUIToolBar::RefreshRights();
  auto cfg = ViewCfgMgr();
  FViewManagerAction->setVisible(cfg && cfg->HasRight("Settings\\ViewManager"));
}

void TTBViewManager::RegisterRights(const TRightAdder& Add) {
  if (Add) Add("Settings\\ViewManager", "Nastavení\\Uložené pohledy", sgUsers);
}

void TTBViewManager::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  FShowCaption->setChecked(Cfg->ReadBool(Section, "ShowCaption", true));
  FShowSetup->setChecked(Cfg->ReadBool(Section, "ShowSetup", true));
  FShowPreview->setChecked(Cfg->ReadBool(Section, "ShowPreview", true));
  TTemplateCfg t;
  t.Access = ViewSectionAccess(Cfg->ReadInteger(Section, "Access", ViewSectionAccessCode(tacPrivate)));
  t.Name = Cfg->ReadString(Section, "Name", "");
  t.Data = Cfg->ReadString(Section, "Data", "");
  SetCfg(t);
}

void TTBViewManager::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  Cfg->WriteBool(Section, "ShowCaption", FShowCaption->isChecked());
  Cfg->WriteBool(Section, "ShowSetup", FShowSetup->isChecked());
  Cfg->WriteBool(Section, "ShowPreview", FShowPreview->isChecked());
  Cfg->WriteInteger(Section, "Access", ViewSectionAccessCode(FCfg->Access));
  Cfg->WriteString(Section, "Name", FCfg->Name);
  Cfg->WriteString(Section, "Data", FCfg->Data);
}

Ref<IXmlNode> TTBViewManager::ViewElement(int Index) {
  auto root = FXml ? FXml->DocumentElement() : nullptr;
  return root && Index >= 0 ? root->Find("view", Index) : nullptr;
}

std::string TTBViewManager::GetViewCaption(int ViewIndex) {
  auto v = ViewElement(ViewIndex);
  auto c = v ? v->Find("caption", 0) : nullptr;
  return c ? VarToStr(c->Value()) : "???";
}

TViewUse TTBViewManager::GetViewUse(int ViewIndex) {
  auto v = ViewElement(ViewIndex);
  return v ? ReadUse(v) : 0;
}

Ref<IGdiPicture> TTBViewManager::GetViewPicture(int ViewIndex) {
  auto v = ViewElement(ViewIndex);
  return v ? PictureOf(v->ReadStr("picture", 0, "")) : nullptr;
}

void TTBViewManager::UpdateButtons() {
  QToolBar* tb = ToolBar();
  tb->clear();
  auto root = FXml ? FXml->DocumentElement() : nullptr;
  const int count = root ? root->NameCount("view") : 0;
  for (int i = 0; i < count; ++i) {
    const TViewUse use = GetViewUse(i);
    if (!use) continue;
    QAction* b = tb->addAction(QString::fromStdString(GetViewCaption(i)));
    b->setData(i);
    b->setObjectName(QString("View%1").arg(i));
    b->setToolTip(FShowPreview->isChecked() ? QString::fromStdString("%VIEW:" + std::to_string(i)) : QString());
    b->setProperty("imageIndex", ViewUseImage(use));
    if (auto* button = qobject_cast<QToolButton*>(tb->widgetForAction(b)))
      button->setToolButtonStyle(FShowCaption->isChecked() ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    QObject::connect(b, &QAction::triggered, this, [this, i] { ViewClick(i); });
  }
  if (FShowSetup->isChecked()) {
    tb->addSeparator();
    QAction* setup = tb->addAction(QString::fromUtf8("Nastavení"));
    setup->setObjectName("SetupButton");
    QObject::connect(setup, &QAction::triggered, FViewManagerAction, &QAction::trigger);
  }
}

void TTBViewManager::ViewClick(int Index) {
  IMapWindows* list = ViewMapWindows();
  IMapWindow* w = list ? list->Active() : nullptr;
  if (!w) return;
  const TViewUse use = GetViewUse(Index);
  auto v = ViewElement(Index);
  if (!v) return;
  auto mgrs = ViewMgrs();
  if (use & ViewUseBit(vuTools))
    if (auto tools = v->Find("tools", 0))
      if (auto gui = ViewGUIMgr()) {
        auto doc = MakeRef<TXmlDocument>("tools");
        doc->SetDocumentElement(tools);
        gui->SetToolVisibility(doc);
      }
  if (use & ViewUseBit(vuVisibility))
    if (auto vis = v->Find("visibility", 0))
      if (auto layers = mgrs ? mgrs->ViewLayers() : nullptr)
        if (auto ds = layers->DisplaySettings()) ds->LoadFromXmlByName(vis, w->FetchWinID());
  if (use & ViewUseBit(vuClip)) {
    TMapCoordF def{};
    if (mgrs && mgrs->ViewAsc()) {
      const TMapRectF r = mgrs->ViewAsc()->WorkingRect();
      def = TMapCoordF{(r.P1.Y + r.P2.Y) / 2, (r.P1.X + r.P2.X) / 2};
    }
    const TMapCoordF c = XmlReadCoord(v, "center", 0, def);
    const double scale = StrToFloatDot(v->ReadStr("scale", 0, ""), 0);
    const double rot = StrToFloatDot(v->ReadStr("rotation", 0, ""), 0);
    if (scale > 0) {
      w->GetProjection()->SetProjection(ViewMonitorResolution(), c, scale, static_cast<float>(rot));
      w->RedrawMap();
      w->Memory(GetViewCaption(Index), 256, wzClear);
    } else {
      // A view without a valid scale keeps the current scale and adds no history entry.
      auto pr = w->GetProjection();
      pr->SetProjection(ViewMonitorResolution(), c, pr->Scale(), static_cast<float>(rot));
      w->RedrawMap();
    }
  } else {
    w->RedrawMap();
  }
}

void TTBViewManager::A_ViewManagerExecute() {
  TTemplateCfg cfg = *FCfg;
  if (ExecuteDialog && ExecuteDialog(cfg)) SetCfg(cfg);
}

// --- the dialog ---------------------------------------------------------------------------------

TViewManagerDlg::TViewManagerDlg(QWidget* Owner) : QDialog(Owner) {
  setWindowTitle(QString::fromUtf8("Nastavení uložených pohledů"));
  resize(487, 340);
  setMinimumSize(293, 244);
  auto* split = new QSplitter(this);
  FTree = new QTreeWidget(split);
  FTree->setHeaderLabels({QString::fromUtf8("Pohled")});
  FTree->setDragDropMode(QAbstractItemView::InternalMove);
  QObject::connect(FTree, &QTreeWidget::currentItemChanged, this, [this] {
    if (FUpdated) return;
    FFocused = FTree->currentItem() ? FTree->indexOfTopLevelItem(FTree->currentItem()) : -1;
    TreeChange();
  });
  auto* panel = new QWidget(split);
  auto* form = new QFormLayout(panel);
  FCaptionEdi = new QLineEdit(panel);
  QObject::connect(FCaptionEdi, &QLineEdit::textEdited, this,
                   [this](const QString& t) { CaptionEdiChange(t.toStdString()); });
  form->addRow(QString::fromUtf8("Název"), FCaptionEdi);
  FCaptionError = new QLabel(panel);
  FCaptionError->setStyleSheet(QStringLiteral("color: #c00000"));
  FCaptionError->setWordWrap(true);
  FCaptionError->hide();
  form->addRow(QString(), FCaptionError);
  auto* uses = new QWidget(panel);
  auto* usesLayout = new QHBoxLayout(uses);
  const char* names[3] = {"Výřez", "Viditelnost", "Nástroje"};
  for (int i = 0; i < 3; ++i) {
    FUseEdi[i] = new QCheckBox(QString::fromUtf8(names[i]), uses);
    usesLayout->addWidget(FUseEdi[i]);
    QObject::connect(FUseEdi[i], &QCheckBox::clicked, this,
                     [this, i](bool c) { ClipClick(static_cast<TViewType>(i), c); });
  }
  form->addRow(QString::fromUtf8("Použít"), uses);
  auto* pages = new QTabWidget(panel);
  FImage = new QLabel(pages);
  pages->addTab(FImage, QString::fromUtf8("Náhled"));
  auto* clip = new QWidget(pages);
  auto* clipForm = new QFormLayout(clip);
  FCenterEdi = new QLineEdit(clip);
  FScaleEdi = new QLineEdit(clip);
  FRotationEdi = new QLineEdit(clip);
  for (QLineEdit* e : {FCenterEdi, FScaleEdi, FRotationEdi}) e->setReadOnly(true);
  clipForm->addRow(QString::fromUtf8("Souřadnice středu"), FCenterEdi);
  clipForm->addRow(QString::fromUtf8("Měřítko"), FScaleEdi);
  clipForm->addRow(QString::fromUtf8("Natočení"), FRotationEdi);
  pages->addTab(clip, QString::fromUtf8("Výřez"));
  FXmlTree = new QTreeWidget(pages);
  FXmlTree->setHeaderHidden(true);
  pages->addTab(FXmlTree, QString::fromUtf8("Viditelnost"));
  FToolTreeView = new QTreeWidget(pages);
  FToolTreeView->setHeaderHidden(true);
  pages->addTab(FToolTreeView, QString::fromUtf8("Nástroje"));
  form->addRow(pages);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("Storno"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* commands = new QHBoxLayout;
  auto* insert = new QToolButton(this);
  insert->setToolTip(QString::fromUtf8("Přidat nový pohled"));
  insert->setText("+");
  auto* createMenu = new QMenu(insert);
  auto* edit = new QToolButton(this);
  edit->setToolTip(QString::fromUtf8("Přepsat uložený pohled"));
  edit->setText("=");
  auto* editMenu = new QMenu(edit);
  for (int w = 0; w < 4; ++w) {
    const QString caption = QString::fromUtf8("Mapové okno č. %1").arg(w + 1);
    QObject::connect(createMenu->addAction(caption), &QAction::triggered, this, [this, w] { CreateBtnClick(w); });
    QObject::connect(editMenu->addAction(caption), &QAction::triggered, this, [this, w] { EditBtnClick(w); });
  }
  insert->setMenu(createMenu);
  insert->setPopupMode(QToolButton::InstantPopup);
  edit->setMenu(editMenu);
  edit->setPopupMode(QToolButton::InstantPopup);
  auto* del = new QToolButton(this);
  del->setToolTip(QString::fromUtf8("Odstranit uložený pohled"));
  del->setText("-");
  QObject::connect(del, &QToolButton::clicked, this, [this] { DeleteBtnClick(); });
  commands->addWidget(insert);
  commands->addWidget(del);
  commands->addWidget(edit);
  commands->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(commands);
  layout->addWidget(split);
  layout->addWidget(buttons);
}

TViewManagerDlg::~TViewManagerDlg() = default;

bool TViewManagerDlg::Execute(TTemplateCfg& ViewCfg) {
  TViewManagerDlg dlg;
  auto mgrs = ViewMgrs();
  auto templates = mgrs ? mgrs->Templates() : nullptr;
  if (templates && !ViewCfg.Name.empty()) templates->Load("ViewManager", ViewCfg);
  dlg.setWindowTitle(QString::fromStdString(dlg.UpdateCaption(ViewCfg)));
  dlg.SetData(ViewCfg.Data);
  if (dlg.exec() != QDialog::Accepted) return false;
  ViewCfg.Data = dlg.GetData();
  if (templates && !ViewCfg.Name.empty() && ViewCfg.Access != tacFactory) templates->Save("ViewManager", ViewCfg);
  return true;
}

std::string TViewManagerDlg::UpdateCaption(const TTemplateCfg& Cfg) {
  if (Cfg.Name.empty()) return "Nastavení uložených pohledů";
  return std::string("Editace uložených pohledů - ") + (Cfg.Access == tacCommon ? "společné" : "soukromé") +
         " nastavení " + Cfg.Name;
}

void TViewManagerDlg::SetData(const std::string& Data) {
  FUpdated = true;
  FViews = ReadSavedViews(Data);
  FFocused = FViews.empty() ? -1 : 0;
  RefreshList();
  TreeChange();
  LoadTemplates();
  FUpdated = false;
  FModified = false;
}

std::string TViewManagerDlg::GetData() { return WriteSavedViews(FViews); }

void TViewManagerDlg::RefreshList() {
  const bool updated = FUpdated;
  FUpdated = true;
  FTree->clear();
  for (const auto& v : FViews) new QTreeWidgetItem(FTree, {QString::fromStdString(v.Caption)});
  if (FFocused >= 0 && FFocused < FTree->topLevelItemCount()) FTree->setCurrentItem(FTree->topLevelItem(FFocused));
  FUpdated = updated;
}

void TViewManagerDlg::SetFocused(int Index) {
  FFocused = Index >= 0 && Index < static_cast<int>(FViews.size()) ? Index : -1;
  RefreshList();
  TreeChange();
}

std::string TViewManagerDlg::CenterText() const { return FCenterEdi->text().toStdString(); }
std::string TViewManagerDlg::ScaleText() const { return FScaleEdi->text().toStdString(); }
std::string TViewManagerDlg::RotationText() const { return FRotationEdi->text().toStdString(); }

void TViewManagerDlg::TreeChange() {
  const bool updated = FUpdated;
  FUpdated = true;
  const bool any = FFocused >= 0;
  FCaptionEdi->setEnabled(any);
  for (auto* c : FUseEdi) c->setEnabled(any);
  FVisTree.reset();
  FToolTree.reset();
  FXmlTree->clear();
  FToolTreeView->clear();
  if (!any) {
    FCaptionEdi->clear();
    FCenterEdi->clear();
    FScaleEdi->clear();
    FRotationEdi->clear();
    for (auto* c : FUseEdi) c->setChecked(false);
    FImage->hide();
  } else {
    const TViewNodeData& v = FViews[FFocused];
    FCaptionEdi->setText(QString::fromStdString(v.Caption));
    for (int i = 0; i < 3; ++i) FUseEdi[i]->setChecked(v.Use & ViewUseBit(static_cast<TViewType>(i)));
    FImage->show();
    if (v.Picture && !v.Picture->Image().isNull()) FImage->setPixmap(QPixmap::fromImage(v.Picture->Image()));
    FCenterEdi->setText(QString::fromStdString(CoordToText(v.Center, TCoordFormat{}, "[%s, %s]")));
    FScaleEdi->setText(QString::fromStdString(FloatToStr(v.Scale)));
    FRotationEdi->setText(QString::fromStdString(AngleToStr(CommonAngleFormat(), 1, true, v.Rotation)));
    if (v.Visibility) FVisTree = BuildLdTree(v.Visibility->DocumentElement());
    if (v.Tools) FToolTree = BuildLdTree(v.Tools->DocumentElement());
    std::function<void(QTreeWidget*, QTreeWidgetItem*, TLdNode*)> fill = [&](QTreeWidget* t, QTreeWidgetItem* parent, TLdNode* n) {
      for (auto& c : n->Children) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(t);
        item->setText(0, QString::fromStdString(c->Caption));
        fill(t, item, c.get());
      }
    };
    if (FVisTree) fill(FXmlTree, nullptr, FVisTree.get());
    if (FToolTree) fill(FToolTreeView, nullptr, FToolTree.get());
  }
  LoadTemplates();
  FUpdated = updated;
}

void TViewManagerDlg::LoadTemplates() {
  IMapWindows* list = ViewMapWindows();
  for (int w = 0; w < 4; ++w) FWindowItems[w] = list && list->Window(w);
}

bool TViewManagerDlg::WindowItemEnabled(int WinID) const { return WinID >= 0 && WinID < 4 && FWindowItems[WinID]; }
bool TViewManagerDlg::EditEnabled() const { return FFocused >= 0; }

void TViewManagerDlg::FillFromWindow(TViewNodeData& V, int WinID) {
  IMapWindows* list = ViewMapWindows();
  IMapWindow* w = list ? list->Window(WinID) : nullptr;
  if (!w) return;
  auto pr = w->GetProjection();
  V.Center = pr->Center();
  V.Scale = pr->Scale();
  V.Rotation = pr->Rotation();
  QImage bmp;
  w->CopyCacheToBmp(bmp);
  auto pic = MakeRef<TGdiPicture>();
  pic->LoadFromBitmap(bmp);
  const int imageWidth = 233;
  PictureResizeJpeg(pic, 85, double(imageWidth) / std::max(bmp.width(), bmp.height()));
  V.Picture = pic;
  // The visibility of the active window, whichever window the view comes from.
  V.Visibility = MakeRef<TXmlDocument>("Visibility");
  auto mgrs = ViewMgrs();
  IMapWindow* active = list->Active();
  if (active && mgrs && mgrs->ViewLayers())
    if (auto ds = mgrs->ViewLayers()->DisplaySettings()) ds->SaveToXml(active->FetchWinID(), V.Visibility->DocumentElement());
  auto gui = ViewGUIMgr();
  V.Tools = gui ? gui->GetToolVisibility() : nullptr;
  if (!V.Tools) V.Tools = MakeRef<TXmlDocument>("tools");
}

void TViewManagerDlg::CreateBtnClick(int WinID) {
  if (!WindowItemEnabled(WinID)) return;
  TViewNodeData v;
  v.Caption = NewViewCaption(FViews);
  FillFromWindow(v, WinID);
  FViews.push_back(std::move(v));
  FFocused = static_cast<int>(FViews.size()) - 1;
  RefreshList();
  TreeChange();
  FModified = true;
}

void TViewManagerDlg::EditBtnClick(int WinID) {
  if (FFocused < 0 || !WindowItemEnabled(WinID)) return;
  FillFromWindow(FViews[FFocused], WinID);
  TreeChange();
  FModified = true;
}

void TViewManagerDlg::DeleteBtnClick() {
  if (FFocused < 0) return;
  FViews.erase(FViews.begin() + FFocused);
  if (FFocused >= static_cast<int>(FViews.size())) FFocused = static_cast<int>(FViews.size()) - 1;
  RefreshList();
  TreeChange();
  FModified = true;
}

std::string TViewManagerDlg::CaptionErrorText() const {
  return FCaptionError && !FCaptionError->isHidden() ? FCaptionError->text().toStdString() : std::string();
}

void TViewManagerDlg::accept() {
  for (std::size_t i = 0; i < FViews.size(); ++i) {
    if (!Trim(FViews[i].Caption).empty()) continue;
    SetFocused(static_cast<int>(i));
    FCaptionError->setText(QString::fromUtf8("Název pohledu musí být zadán."));
    FCaptionError->show();
    FCaptionEdi->setFocus();
    return;
  }
  QDialog::accept();
}

void TViewManagerDlg::CaptionEdiChange(const std::string& Text) {
  if (FUpdated || FFocused < 0) return;
  if (!Trim(Text).empty()) FCaptionError->hide();
  FViews[FFocused].Caption = Text;
  if (auto* item = FTree->topLevelItem(FFocused)) item->setText(0, QString::fromStdString(Text));
  FModified = true;
}

void TViewManagerDlg::ClipClick(TViewType Type, bool Checked) {
  if (FUpdated || FFocused < 0) return;
  TViewUse& use = FViews[FFocused].Use;
  use = Checked ? (use | ViewUseBit(Type)) : (use & ~ViewUseBit(Type));
  FModified = true;
}

void TViewManagerDlg::DropView(int Target, TDropMode Mode) {
  const int n = static_cast<int>(FViews.size());
  if (FFocused < 0 || Target < 0 || Target >= n || Target == FFocused || Mode == dmNowhere) return;
  const bool before = Mode == dmAbove || (Mode == dmOn && Target < FFocused);
  TViewNodeData moving = std::move(FViews[FFocused]);
  FViews.erase(FViews.begin() + FFocused);
  int t = Target > FFocused ? Target - 1 : Target;
  if (!before) ++t;
  FViews.insert(FViews.begin() + t, std::move(moving));
  FFocused = t;
  RefreshList();
  FModified = true;
}

void TViewManagerDlg::XmlTreeClick(bool, TLdNode* Node, int Image) {
  if (!Node) return;
  LdSwitch(Node, Image);
  FModified = true;
}

}  // namespace korvi
