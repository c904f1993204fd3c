#include "objects/dialogs/Dlg_ObjStyles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include "base/R_Strings.h"
#include "config/Ed_InputEdit.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/I_ObjServices.h"
#include "objects/R_ObjFactory.h"
#include "objects/attributes/T_GrfAttrAppServices.h"
#include "objects/attributes/T_GrfAttributesFrame.h"
#include "objects/dialogs/Fr_GrfPreview.h"
#include "objects/dialogs/Tb_ActiveTheme.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Graphics.h"
#include "ui/R_Msg.h"
#include "ui/crVTEditors.h"

namespace korvi {

namespace {

constexpr TGrfKind StyleKinds[] = {1, 2, 3, 4, 5, 6, 7, 9};
const char* const WriteFailed = "<B>Objekt se nepodařilo zapsat!</B><BR>Objekt: <I>%s</I><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>";
const char* const OpenFailed =
    "<B>Nepodařilo se otevřít %s ...</B><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I><BR>Popis chyby: <I>%s</I>";

std::vector<std::string> SplitPath(const std::string& S) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t p = S.find('\\', start);
    parts.push_back(S.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) return parts;
    start = p + 1;
  }
}

std::string LastPart(const std::string& S) { return SplitPath(S).back(); }

std::string JoinKinds(const std::vector<TGrfKind>& Kinds) {
  std::string s;
  for (TGrfKind k : Kinds) s += (s.empty() ? "" : ", ") + GrfKindName(k);
  return s;
}

Ref<INVStyles> NewStyles(std::int32_t Theme, std::int32_t Number) {
  auto s = MakeRef<tObjStyles>();
  s->SetIdt(TGrfIdt::Make(132, 0, Theme, Number));
  s->SetLayerType(ltGrf);
  return s;
}

Ref<INVStyles> CopyStyles(const Ref<INVStyles>& S) {
  auto c = MakeRef<tObjStyles>();
  c->Assign(S);
  return c;
}

// The stored payload of a styles object: two objects with the same payload hold the same styles.
std::vector<std::uint8_t> Payload(const Ref<INVStyles>& S) {
  std::vector<std::uint8_t> out;
  TGrfWriter w(out);
  if (auto* o = dynamic_cast<tObjStyles*>(S.get())) o->SaveNVData(w);
  return out;
}

Ref<IGrfObject> NewSample(TGrfKind Kind) {
  Ref<IGrfObject> o = QueryInterface<IGrfObject>(CreateMapObjectByKind(Kind));
  if (o) {
    o->SetDefinition(gdStyle);
    o->SetLayerType(ltGrf);
  }
  return o;
}

std::uint32_t ActiveUser() {
  Ref<IMapObjServices> s = ObjServices();
  Ref<ISysAdminMgr> a = s ? s->SysAdmin() : nullptr;
  return a ? a->ActiveUser() : 0;
}

bool UserHasRight(const std::string& Right) {
  Ref<IMapObjServices> s = ObjServices();
  Ref<ISysAdminMgr> a = s ? s->SysAdmin() : nullptr;
  Ref<IRightsMgr> r = a ? a->Rights() : nullptr;
  return r && r->HasRight(Right);
}

Ref<IGrfObjectCache> GrfCache() {
  Ref<IMapObjServices> s = ObjServices();
  return s ? QueryInterface<IGrfObjectCache>(s->GRFCache()) : nullptr;
}

Ref<IGrfAppInterfaceEx> GrfApp() {
  Ref<ILayerGRF> l = ObjLayerGrf();
  return l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
}

}  // namespace

Ref<IGrfObject> TStyleRow::Sample(TGrfKind Kind) const {
  for (const auto& o : Objects)
    if (o && o->Kind() == Kind) return o;
  return nullptr;
}

TfrmObjStyles::TfrmObjStyles(QWidget* Owner) : TxForm(Owner) {
  setObjectName("frmObjStyles");
  setWindowTitle(QString::fromUtf8("Editor stylů"));
  resize(760, 520);
  auto* main = new QVBoxLayout(this);
  auto* split = new QSplitter(Qt::Horizontal, this);
  trvStyles = new TcrTreeView(split);
  trvStyles->setObjectName("trvStyles");
  trvStyles->setMinimumWidth(200);
  trvStyles->Header().AddColumn("Název stylu", 210);
  trvStyles->Header().AddColumn("Druh", 136);
  TcrTreeViewColumn* idColumn = trvStyles->Header().AddColumn("Identifikátor", 150);
  idColumn->SetOptions(idColumn->Options() & ~coVisible);
  trvStyles->Header().SetOptions(trvStyles->Header().Options() | hoVisible);
  TcrTreeViewOptions options = trvStyles->TreeOptions();
  options.SelectionOptions |= toMultiSelect | toFullRowSelect | toRightClickSelect;
  options.MiscOptions |= toCheckSupport | toEditable;
  options.MiscOptions &= ~toToggleOnDblClick;
  options.AutoOptions &= ~toAutoTristateTracking;
  // Groups open and close by their buttons at every level, the top one included.
  options.PaintOptions |= toShowRoot | toShowButtons;
  trvStyles->SetTreeOptions(options);
  trvStyles->installEventFilter(this);
  trvStyles->viewport()->installEventFilter(this);
  Ref<IGrfAttrServices> services =
      MakeRef<TGrfAttrAppServices>(GrfApp(), GrfCache(),
                                   TGrfAttrAppHooks{[this] { return FTheme; }, [] { return ObjAngleFormat(); }, {}});
  frmAttributes = new TGrfAttributesFrame(split, services);
  AttachPreviewFrame(frmAttributes);
  split->addWidget(trvStyles);
  split->addWidget(frmAttributes);
  main->addWidget(split, 1);

  auto* bottom = new QHBoxLayout();
  auto* tb = new QToolBar(this);
  tb->setObjectName("tbStyles");
  auto act = [this, tb](const char* Name, const char* Caption, QKeySequence Key) {
    auto* a = new QAction(QString::fromUtf8(Caption), this);
    a->setObjectName(Name);
    a->setToolTip(a->text());
    if (!Key.isEmpty()) {
      a->setShortcut(Key);
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      trvStyles->addAction(a);
    }
    tb->addAction(a);
    return a;
  };
  actAddStyle = act("actAddStyle", "Přidat styl ...", QKeySequence(Qt::Key_Insert));
  actRemoveStyle = act("actRemoveStyle", "Odstranit styl", QKeySequence(Qt::Key_Delete));
  actRenameStyle = act("actRenameStyle", "Přejmenovat styl ...", QKeySequence());
  actLoadDefault = act("actLoadDefault", "Načíst standard", QKeySequence());
  trvStyles->setContextMenuPolicy(Qt::ActionsContextMenu);
  trvStyles->addAction(actRenameStyle);
  trvStyles->addAction(actLoadDefault);
  bottom->addWidget(tb);
  chbSaveAsDefault = new QCheckBox(QString::fromUtf8(" Uložit jako standard"), this);
  chbSaveAsDefault->setObjectName("chbSaveAsDefault");
  bottom->addWidget(chbSaveAsDefault);
  bottom->addStretch(1);
  sbtOK = new QPushButton("OK", this);
  sbtOK->setObjectName("sbtOK");
  sbtCancel = new QPushButton(QString::fromUtf8("Návrat"), this);
  sbtCancel->setObjectName("sbtCancel");
  bottom->addWidget(sbtOK);
  bottom->addWidget(sbtCancel);
  main->addLayout(bottom);
  auto* status = new QHBoxLayout();
  StatusCount = new QLabel(this);
  StatusText = new QLabel(this);
  status->addWidget(StatusCount);
  status->addWidget(StatusText, 1);
  main->addLayout(status);

  connect(actAddStyle, &QAction::triggered, this, [this] { AddStyleClick(); });
  connect(actRemoveStyle, &QAction::triggered, this, [this] { RemoveStyleClick(); });
  connect(actRenameStyle, &QAction::triggered, this, [this] { RenameStyleClick(); });
  connect(actLoadDefault, &QAction::triggered, this, [this] { LoadDefaultClick(); });
  connect(sbtOK, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(sbtCancel, &QPushButton::clicked, this, [this] { reject(); });
  trvStyles->OnChange = [this](TcrCustomTreeView*, PVirtualNode) { SelectionChanged(); };
  trvStyles->OnGetText = [this](TcrCustomTreeView*, PVirtualNode Node, int Column, TVSTTextType, std::string& Text) {
    const TStyleRow* r = Row(Node);
    if (!r) return;
    switch (Column) {
      case 0: Text = r->OwnCaption; break;
      case 1: Text = KindsText(Node); break;
      default: Text = r->Group ? r->OwnName : r->Name; break;
    }
  };
  trvStyles->OnPaintText = [this](TcrCustomTreeView*, PVirtualNode Node, int, TVSTTextType, TVTPaintTextInfo& Info) {
    const TStyleRow* r = Row(Node);
    if (!r) return;
    Info.Font.setBold(r->Group);
    if (!Defined(Node)) Info.Color = clGray;
  };
  trvStyles->OnCompareNodes = [this](TcrCustomTreeView*, PVirtualNode A, PVirtualNode B, int, int& Result) {
    const TStyleRow* a = Row(A);
    const TStyleRow* b = Row(B);
    Result = a && b ? AnsiCompareText(a->OwnCaption, b->OwnCaption) : 0;
  };
  // Only the own styles are renamed in place; groups and registered styles keep their names.
  trvStyles->OnEditing = [this](TcrCustomTreeView*, PVirtualNode Node, int Column, bool& Allowed) {
    const TStyleRow* r = Row(Node);
    Allowed = Column == 0 && r && !r->Group && !r->Registered;
  };
  trvStyles->OnCreateEditor = [](TcrCustomTreeView* Tree, PVirtualNode, int, Ref<IVTEditLink>& Link) {
    Link = MakeRef<TcrVTEditorLink>(Tree, etEdit);
  };
  trvStyles->OnNewText = [this](TcrCustomTreeView*, PVirtualNode Node, int Column, const std::string& Text) {
    if (Column == 0) StyleRenamed(Node, Text);
  };
  // A click on the check box flips the save mark.
  trvStyles->OnChecked = [this](TcrCustomTreeView*, PVirtualNode Node) {
    if (FLoadingFrame) return;
    TStyleRow* r = Row(Node);
    if (!r) return;
    std::vector<PVirtualNode> leaves;
    Leaves(Node, leaves);
    const bool marked =
        std::any_of(leaves.begin(), leaves.end(), [this](PVirtualNode L) { return Row(L)->SaveMark != 0; });
    if (IsChecked(trvStyles->CheckState(Node)) != marked) ToggleSaveMark(Node);
  };
  // The status bar follows every edit and every focused attribute of the frame.
  frmAttributes->OnEdited = [this](PVirtualNode, int) { UpdateStatus(); };
  frmAttributes->OnFocusChange = [this](PVirtualNode) { UpdateStatus(); };
  // The header's menu shows or hides the columns; the style's name always stays.
  auto* headerMenu = new TcrTVHeaderPopupMenu(this);
  headerMenu->SetOptions(poOriginalOrder);
  headerMenu->SetPopupComponent(trvStyles);
  headerMenu->OnAddHeaderPopupItem = [](TcrCustomTreeView*, int Column, TAddPopupItemType& Cmd) {
    if (Column == 0) Cmd = apDisabled;
  };
  trvStyles->SetHeaderPopupMenu(headerMenu);
}

TfrmObjStyles::~TfrmObjStyles() { CloseEditor(); }

bool TfrmObjStyles::Execute(std::int32_t aTheme, const std::string& aDatabaseName, const std::string& aTableName,
                            const std::string& aPassword) {
  QApplication::processEvents();
  try {
    TfrmObjStyles dlg(MainForm());
    dlg.Open(aTheme, aDatabaseName, aTableName, aPassword);
    return dlg.exec() == QDialog::Accepted;
  } catch (const EAbort&) {
    return false;
  } catch (const EMsg& e) {
    MessageError(e.Msg());
    return false;
  } catch (const std::exception& e) {
    MessageError(Format("<B>Neočekávaná chyba v modulu %s!</B><BR>Zpráva : %s", "TfrmObjStyles", e.what()));
    return false;
  }
}

void TfrmObjStyles::Open(std::int32_t aTheme, const std::string& aDatabaseName, const std::string& aTableName,
                         const std::string& aPassword) {
  FTheme = aTheme;
  FDatabaseName = aDatabaseName;
  FTableName = aTableName;
  FPassword = aPassword;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct TRestore {
    ~TRestore() { QApplication::restoreOverrideCursor(); }
  } restore;

  std::string themeName = "bez tématu";
  if (FTheme >= 1) {
    const TThemeToolBarHooks& h = ThemeToolBarHooks();
    Ref<IObjStyleThemes> themes = h.Themes ? h.Themes(false) : nullptr;
    themeName = themes ? themes->ThemeName(FTheme, std::to_string(FTheme)) : std::to_string(FTheme);
  }
  setWindowTitle(QString::fromStdString("Editor stylů - " + themeName));

  TJivError error;
  FGrfFile = TGrfFile::Open(FDatabaseName, FTableName, FPassword, true, error);
  if (!FGrfFile)
    throw EMsg(OpenFailed, {"soubor standardních stylů", FDatabaseName, FTableName, JivErrorText(error)});
  Ref<IAsc> asc = TablesASC();
  const std::string cfgDb = asc ? asc->CfgDbName() : std::string();
  FPrivateGrfFile = TGrfFile::Open(cfgDb, "PrivateStyles", "", true, error);
  if (!FPrivateGrfFile)
    throw EMsg(OpenFailed, {"soubor soukromých stylů", cfgDb, "PrivateStyles", JivErrorText(error)});

  FDefObjStyles = NewStyles(FTheme, 0);
  if (!FGrfFile->ObjectRead(FDefObjStyles->Idt(), FDefObjStyles)) FDefObjStyles = NewStyles(FTheme, 0);
  FOldDefObjStyles = CopyStyles(FDefObjStyles);
  const std::uint32_t user = ActiveUser();
  FObjStyles = NewStyles(FTheme, static_cast<std::int32_t>(user));
  if (!FPrivateGrfFile->ObjectRead(FObjStyles->Idt(), FObjStyles)) FObjStyles = NewStyles(FTheme, static_cast<std::int32_t>(user));
  FObjStyles->SetTable(TJivFullName::Make(FDatabaseName, FTableName, FPassword));
  FOldObjStyles = CopyStyles(FObjStyles);

  FRightSAD = UserHasRight(StylesSaveToDefaultRight);
  if (FRightSAD)
    if (Ref<IAscSyncNumbers> sync = GrfSyncNumbers()) {
      std::string text;
      FRightSAD = sync->SyncTableAccess(FDatabaseName, FTableName, false, text);
    }
  if (FRightSAD) {
    Ref<ILockMgr> locks = GrfLockMgr();
    if (locks && !locks->Acquire(FDatabaseName, FTableName, FDefObjStyles->Idt(), "editace", false)) {
      MessageWarning(locks->LastMsg());
      throw EAbort("");
    }
    FLocked = locks != nullptr;
    // The default palette goes into the standard file only under the lock and the right.
    if (!FGrfFile->ObjectExists(130, 0, 0, 0)) {
      auto palette = MakeRef<TObjPalette>();
      palette->LoadDefault();
      if (!FGrfFile->ObjectInsert(palette, true)) throw EMsg(WriteFailed, {"Paleta barev", FDatabaseName, FTableName});
      if (Ref<IGrfObjectCache> cache = GrfCache()) cache->Clear();
    }
  }
  frmAttributes->SetDatabaseName(FDatabaseName);
  frmAttributes->SetTableName(FTableName);
  frmAttributes->SetStyleDefinition(true);
  chbSaveAsDefault->setVisible(FRightSAD);
  LoadRows();
  UpdateStatus();
  UpdateActions();
}

void TfrmObjStyles::CloseEditor() {
  if (!FLocked) return;
  FLocked = false;
  if (Ref<ILockMgr> locks = GrfLockMgr()) locks->Release(FDatabaseName, FTableName, FDefObjStyles->Idt());
}

void TfrmObjStyles::done(int Result) {
  CloseEditor();
  TxForm::done(Result);
}

// --- rows ------------------------------------------------------------------------------------

TStyleRow* TfrmObjStyles::Row(PVirtualNode Item) const {
  TStyleRow* const* r = trvStyles->GetNodeData<TStyleRow*>(Item);
  return r ? *r : nullptr;
}

PVirtualNode TfrmObjStyles::ParentItem(PVirtualNode Item) const {
  return Item && Item->Parent != trvStyles->RootNode() ? Item->Parent : nullptr;
}

PVirtualNode TfrmObjStyles::Child(PVirtualNode Parent, const std::string& OwnName) const {
  for (const auto& c : (Parent ? Parent : trvStyles->RootNode())->Children)
    if (AnsiCompareText(Row(c.get())->OwnName, OwnName) == 0) return c.get();
  return nullptr;
}

std::string TfrmObjStyles::OwnPath(PVirtualNode Item) const {
  std::string path;
  for (PVirtualNode p = Item; p; p = ParentItem(p)) path = Row(p)->OwnName + (path.empty() ? "" : "\\" + path);
  return path;
}

PVirtualNode TfrmObjStyles::InsertStyle(PVirtualNode Parent, const std::string& aName, const std::string& aDescription,
                                        const Ref<IGrfObject>& Obj, bool Registered, std::uint8_t Source) {
  std::string name = aName, description = aDescription;
  if (Parent) {
    std::string captions;
    for (PVirtualNode p = Parent; p; p = ParentItem(p))
      captions = Row(p)->OwnCaption + (captions.empty() ? "" : "\\" + captions);
    name = OwnPath(Parent) + "\\" + name;
    description = captions + "\\" + description;
  }
  const std::vector<std::string> names = SplitPath(aName);
  std::vector<std::string> captions = SplitPath(aDescription);
  captions.resize(names.size(), names.back());
  PVirtualNode parent = Parent;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    PVirtualNode c = Child(parent, names[i]);
    if (!c) {
      auto row = std::make_unique<TStyleRow>();
      row->Group = true;
      row->OwnName = names[i];
      row->OwnCaption = captions[i];
      c = trvStyles->AddChild(parent, std::any(row.get()));
      trvStyles->SetCheckType(c, ctCheckBox);
      FRows.push_back(std::move(row));
    }
    parent = c;
  }
  PVirtualNode leaf = Child(parent, names.back());
  if (leaf && !Row(leaf)->Group) {
    TStyleRow* r = Row(leaf);
    r->Source = Source;
    bool replaced = false;
    for (auto& o : r->Objects)
      if (o->Kind() == Obj->Kind()) o = Obj, replaced = true;
    if (!replaced) r->Objects.push_back(Obj);
  } else {
    auto row = std::make_unique<TStyleRow>();
    row->Registered = Registered;
    row->Source = Source;
    row->Name = name;
    row->Description = description;
    row->Objects.push_back(Obj);
    row->OwnName = names.back();
    row->OwnCaption = captions.back();
    leaf = trvStyles->AddChild(parent, std::any(row.get()));
    trvStyles->SetCheckType(leaf, ctCheckBox);
    FRows.push_back(std::move(row));
    ++FStyleCount;
  }
  for (PVirtualNode p = leaf; p; p = ParentItem(p)) RefreshItem(p);
  return leaf;
}

void TfrmObjStyles::SortRows() {
  trvStyles->SortTree(0, sdAscending);
}

void TfrmObjStyles::LoadRows() {
  FLoadingFrame = true;
  trvStyles->BeginUpdate();
  trvStyles->Clear();
  FShown.clear();
  FRows.clear();
  FStyleCount = 0;
  if (Ref<IGrfAppInterfaceEx> app = GrfApp())
    for (int i = 0; i < app->GetRegStyleCount(FTheme); ++i) {
      const TGrfAppStyleRec s = app->GetRegStyleRec(FTheme, i);
      if (Ref<IGrfObject> o = NewSample(s.Kind)) InsertStyle(nullptr, s.Name, s.Description, o, true, 0);
    }
  for (auto [styles, source] : {std::pair{FDefObjStyles, std::uint8_t{1}}, std::pair{FObjStyles, std::uint8_t{2}}})
    for (int i = 0; i < styles->StyleCount(); ++i) {
      const TStyleRec s = styles->GetStyleRec(i);
      Ref<IGrfObject> o = s.StyleObj ? NewSample(s.StyleObj->Kind()) : nullptr;
      if (!o) continue;
      styles->StyleApply(s.Name, o);
      o->SetDefinition(gdStyle);
      InsertStyle(nullptr, s.Name, s.Description, o, false, source);
    }
  SortRows();
  trvStyles->EndUpdate();
  FLoadingFrame = false;
}

void TfrmObjStyles::Leaves(PVirtualNode Item, std::vector<PVirtualNode>& Out) const {
  TStyleRow* r = Row(Item);
  if (!r) return;
  if (!r->Group) {
    if (std::find(Out.begin(), Out.end(), Item) == Out.end()) Out.push_back(Item);
    return;
  }
  for (const auto& c : Item->Children) Leaves(c.get(), Out);
}

std::vector<PVirtualNode> TfrmObjStyles::SelectedLeaves() const {
  std::vector<PVirtualNode> out;
  for (PVirtualNode i : trvStyles->Selection()) Leaves(i, out);
  return out;
}

std::string TfrmObjStyles::KindsText(PVirtualNode Item) const {
  std::vector<PVirtualNode> leaves;
  Leaves(Item, leaves);
  std::vector<TGrfKind> kinds;
  for (PVirtualNode l : leaves)
    for (const auto& o : Row(l)->Objects)
      if (std::find(kinds.begin(), kinds.end(), o->Kind()) == kinds.end()) kinds.push_back(o->Kind());
  if (Row(Item)->Group) std::sort(kinds.begin(), kinds.end());
  return JoinKinds(kinds);
}

bool TfrmObjStyles::Defined(PVirtualNode Item) const {
  std::vector<PVirtualNode> leaves;
  Leaves(Item, leaves);
  return std::any_of(leaves.begin(), leaves.end(), [this](PVirtualNode L) { return Row(L)->Source != 0; });
}

void TfrmObjStyles::RefreshItem(PVirtualNode Item) {
  if (!Row(Item)) return;
  std::vector<PVirtualNode> leaves;
  Leaves(Item, leaves);
  const bool marked =
      std::any_of(leaves.begin(), leaves.end(), [this](PVirtualNode L) { return Row(L)->SaveMark != 0; });
  const bool loading = FLoadingFrame;
  FLoadingFrame = true;
  if (IsChecked(trvStyles->CheckState(Item)) != marked)
    trvStyles->SetCheckState(Item, marked ? csCheckedNormal : csUncheckedNormal);
  FLoadingFrame = loading;
  trvStyles->InvalidateNode(Item);
}

void TfrmObjStyles::RefreshAll() {
  for (PVirtualNode n = trvStyles->GetFirst(); n; n = trvStyles->GetNext(n)) RefreshItem(n);
}

PVirtualNode TfrmObjStyles::FindStyleItem(const std::string& Name) const {
  PVirtualNode item = nullptr;
  for (const std::string& part : SplitPath(Name)) {
    item = Child(item, part);
    if (!item) return nullptr;
  }
  return item;
}

void TfrmObjStyles::SelectItems(const std::vector<PVirtualNode>& Items) {
  const bool loading = FLoadingFrame;
  FLoadingFrame = true;
  trvStyles->ClearSelection();
  if (!Items.empty()) trvStyles->SetFocusedNode(Items.front());
  for (PVirtualNode i : Items) trvStyles->SetSelected(i, true);
  FLoadingFrame = loading;
  SelectionChanged();
}

void TfrmObjStyles::StyleRenamed(PVirtualNode Item, const std::string& Text) {
  TStyleRow* r = Row(Item);
  if (FLoadingFrame || !r || r->Group || r->Registered || Text == r->OwnCaption) return;
  if (Text.find('\\') != std::string::npos) {
    MessageInfo(Format("Název nesmí obsahovat rezervovaný znak \"%s\"!<br>Zadejte prosím název znovu.", "\\"));
    RefreshItem(Item);
    return;
  }
  const std::vector<std::string> parts = SplitPath(r->Description);
  std::string desc;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) desc += parts[i] + "\\";
  r->Description = desc + Text;
  r->OwnCaption = Text;
  for (const auto& o : r->Objects) {
    const TGrfKind k = o->Kind();
    if ((r->Source == 1 || r->Source == 2) && FDefObjStyles->StyleExists(r->Name, k)) {
      TStyleRec s = FDefObjStyles->StyleFind(r->Name, k);
      FDefObjStyles->StyleWrite(r->Name, r->Description, s.StyleObj);
    }
    if (r->Source == 2 && FObjStyles->StyleExists(r->Name, k)) {
      TStyleRec s = FObjStyles->StyleFind(r->Name, k);
      FObjStyles->StyleWrite(r->Name, r->Description, s.StyleObj);
    }
  }
  RefreshItem(Item);
}

// --- the frame -------------------------------------------------------------------------------

void TfrmObjStyles::KeepEdits() {
  if (FLoadingFrame) return;
  for (PVirtualNode item : FShown) {
    TStyleRow* r = Row(item);
    if (!r) continue;
    for (const auto& o : r->Objects) {
      bool changed = false;
      frmAttributes->SaveAttrToObject(o, changed);
      if (changed) {
        // An edited style becomes private.
        r->Source = 2;
        r->SaveMark = 1;
      }
    }
    for (PVirtualNode p = item; p; p = ParentItem(p)) RefreshItem(p);
  }
}

void TfrmObjStyles::SelectionChanged() {
  if (FLoadingFrame) return;
  KeepEdits();
  FLoadingFrame = true;
  const std::vector<PVirtualNode> leaves = SelectedLeaves();
  TDroKinds kinds = 0;
  for (PVirtualNode l : leaves)
    for (const auto& o : Row(l)->Objects) kinds |= static_cast<TDroKinds>(1u << o->Kind());
  frmAttributes->BeginUpdate();
  frmAttributes->SetEditKinds(kinds);
  PVirtualNode focused = trvStyles->FocusedNode();
  frmAttributes->SetMultiEditing(trvStyles->SelectedCount() > 1 || (focused && Row(focused)->Group));
  for (PVirtualNode l : leaves) {
    TStyleRow* r = Row(l);
    for (const auto& o : r->Objects) {
      if (!r->SaveMark) {
        if (FObjStyles->StyleExists(r->Name, o->Kind())) {
          r->Source = 2;
          FObjStyles->StyleApply(r->Name, o);
        } else if (FDefObjStyles->StyleExists(r->Name, o->Kind())) {
          r->Source = 1;
          FDefObjStyles->StyleApply(r->Name, o);
        } else {
          r->Source = 0;
          o->ClearDisplay();
        }
      }
      o->SetDefinition(gdStyle);
    }
  }
  for (PVirtualNode l : leaves)
    for (const auto& o : Row(l)->Objects) frmAttributes->LoadAttrFromObject(o);
  frmAttributes->EndUpdate();
  FShown = leaves;
  FLoadingFrame = false;
  for (PVirtualNode l : leaves) RefreshItem(l);
  UpdateActions();
  UpdateStatus();
}

void TfrmObjStyles::ToggleSaveMark(PVirtualNode Item) {
  KeepEdits();
  std::vector<PVirtualNode> leaves;
  Leaves(Item, leaves);
  const bool any = std::any_of(leaves.begin(), leaves.end(), [this](PVirtualNode L) { return Row(L)->SaveMark != 0; });
  for (PVirtualNode l : leaves) Row(l)->SaveMark = any ? 0 : 1;
  FShown.clear();  // the marks decide what the frame loads now: the edits were kept above
  RefreshAll();
  SelectionChanged();
}

bool TfrmObjStyles::eventFilter(QObject* Watched, QEvent* Event) {
  // The frame's edits go into the shown styles before a click or a moving key leaves them.
  if (Event->type() == QEvent::MouseButtonPress && Watched == trvStyles->viewport() &&
      static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton)
    KeepEdits();
  if (Event->type() == QEvent::KeyPress && Watched == trvStyles) {
    auto* k = static_cast<QKeyEvent*>(Event);
    switch (k->key()) {
      case Qt::Key_Backspace: case Qt::Key_Tab: case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_End:
      case Qt::Key_Home: case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
        KeepEdits();
        break;
      default:
        break;
    }
    if (k->key() == Qt::Key_Space) {
      KeepEdits();
      std::vector<PVirtualNode> leaves = SelectedLeaves();
      for (PVirtualNode l : leaves) Row(l)->SaveMark = Row(l)->SaveMark ? 0 : 1;
      FShown.clear();
      RefreshAll();
      SelectionChanged();
      return true;
    }
  }
  return TxForm::eventFilter(Watched, Event);
}

// --- commands --------------------------------------------------------------------------------

bool TfrmObjStyles::Removable(const TStyleRow& R) const {
  if (R.Registered) return false;
  if (R.Source == 2) {
    if (FRightSAD) return true;
    for (const auto& o : R.Objects)
      if (FDefObjStyles->StyleExists(R.Name, o->Kind())) return false;
    return true;
  }
  return FRightSAD && R.Source == 1;
}

void TfrmObjStyles::UpdateActions() {
  const std::vector<PVirtualNode> leaves = SelectedLeaves();
  const std::uint32_t selected = trvStyles->SelectedCount();
  PVirtualNode focused = trvStyles->FocusedNode();
  bool removable = false, loadDefault = false;
  for (PVirtualNode l : leaves) {
    const TStyleRow& r = *Row(l);
    removable = removable || Removable(r);
    if (r.Source == 2) {
      bool std = r.Registered;
      for (const auto& o : r.Objects) std = std || FDefObjStyles->StyleExists(r.Name, o->Kind());
      loadDefault = loadDefault || std;
    }
  }
  const bool many = selected > 1 || (focused && Row(focused) && Row(focused)->Group);
  actRemoveStyle->setText(QString::fromUtf8(many ? "Odstranit styly" : "Odstranit styl"));
  actRemoveStyle->setToolTip(actRemoveStyle->text());
  actRemoveStyle->setEnabled(selected > 0 && removable);
  actRenameStyle->setEnabled(selected == 1 && focused && Row(focused) && !Row(focused)->Group && removable);
  actLoadDefault->setEnabled(selected > 0 && loadDefault);
}

std::string TfrmObjStyles::StatusCountText() const {
  return Format(" Počet definovaných stylů: %s", FormatFloat("#,##0", FStyleCount));
}

void TfrmObjStyles::UpdateStatus() {
  StatusCount->setText(QString::fromStdString(StatusCountText()));
  StatusText->setText(QString::fromStdString(" " + frmAttributes->StatusText()));
}

void TfrmObjStyles::AddStyleClick() {
  KeepEdits();
  std::vector<std::string> kindNames;
  for (TGrfKind k : StyleKinds) kindNames.push_back(GrfKindName(k));
  std::string name;
  std::int32_t kindIndex = 0;
  PVirtualNode focused = trvStyles->FocusedNode();
  PVirtualNode parent = ParentItem(focused);
  if (focused && Row(focused)->Group) parent = ParentItem(focused);
  for (;;) {
    TInputEditDlg dlg(this);
    dlg.AddString("Název stylu", 150, name, 0, 0, "", ipRequired | ipFocused);
    dlg.AddCombo("Druh objektu", 100, kindIndex, kindNames, 0);
    if (!dlg.Execute("Přidat styl")) return;
    if (name.empty()) continue;
    const TGrfKind kind = StyleKinds[std::clamp(kindIndex, 0, 7)];
    // The name walks down the groups from the focused row's parent group.
    PVirtualNode existing = parent;
    bool found = true;
    for (const std::string& part : SplitPath(name)) {
      existing = Child(existing, part);
      if (!existing) {
        found = false;
        break;
      }
    }
    if (found && existing && Row(existing)->Sample(kind)) {
      MessageWarning(Format("Styl již existuje. Zadejte prosím údaje znovu.<br>Název stylu: %s<br>Druh objektu: %s", name, GrfKindName(kind)));
      continue;
    }
    FLoadingFrame = true;
    PVirtualNode leaf = InsertStyle(parent, name, name, NewSample(kind), false, 2);
    Row(leaf)->SaveMark = 1;
    RefreshItem(leaf);
    FShown.clear();
    FLoadingFrame = false;
    SortRows();
    trvStyles->ScrollIntoView(leaf);
    SelectItems({leaf});
    SelectionChanged();
    UpdateStatus();
    return;
  }
}

void TfrmObjStyles::RemoveStyleClick() {
  KeepEdits();
  FLoadingFrame = true;
  std::vector<PVirtualNode> doomed;
  for (PVirtualNode l : SelectedLeaves()) {
    TStyleRow* r = Row(l);
    if (r->Registered) continue;
    for (const auto& o : r->Objects) {
      if (FRightSAD && FDefObjStyles->StyleExists(r->Name, o->Kind())) FDefObjStyles->StyleDelete(r->Name, o->Kind());
      if (FObjStyles->StyleExists(r->Name, o->Kind())) FObjStyles->StyleDelete(r->Name, o->Kind());
    }
    doomed.push_back(l);
  }
  FShown.clear();
  trvStyles->BeginUpdate();
  for (PVirtualNode l : doomed) {
    PVirtualNode p = ParentItem(l);
    trvStyles->DeleteNode(l);
    // A group left empty goes with its last style.
    while (p && p->Children.empty()) {
      PVirtualNode up = ParentItem(p);
      trvStyles->DeleteNode(p);
      p = up;
    }
  }
  trvStyles->EndUpdate();
  FLoadingFrame = false;
  RefreshAll();
  SelectionChanged();
}

void TfrmObjStyles::RenameStyleClick() {
  PVirtualNode item = trvStyles->FocusedNode();
  TStyleRow* r = Row(item);
  if (!r || r->Group) return;
  KeepEdits();
  std::string name = r->OwnCaption;
  std::vector<TGrfKind> kinds;
  for (const auto& o : r->Objects) kinds.push_back(o->Kind());
  std::string kindText = JoinKinds(kinds);
  for (;;) {
    TInputEditDlg dlg(this);
    dlg.AddString("Název stylu", 150, name, 0, 0, "", ipFocused);
    dlg.AddString(kinds.size() > 1 ? "Druhy objektů" : "Druh objektu", 150, kindText, 0, 0, "", ipReadOnly);
    if (!dlg.Execute("Přejmenovat styl")) return;
    if (name.find('\\') != std::string::npos) {
      MessageInfo(Format("Název nesmí obsahovat rezervovaný znak \"%s\"!<br>Zadejte prosím název znovu.", "\\"));
      continue;
    }
    break;
  }
  StyleRenamed(item, name);
  SortRows();
  UpdateActions();
}

void TfrmObjStyles::LoadDefaultClick() {
  KeepEdits();
  FLoadingFrame = true;
  for (PVirtualNode l : SelectedLeaves()) {
    TStyleRow* r = Row(l);
    if (r->Source != 2) continue;
    for (int i = static_cast<int>(r->Objects.size()) - 1; i >= 0; --i) {
      Ref<IGrfObject> o = r->Objects[static_cast<std::size_t>(i)];
      if (FDefObjStyles->StyleExists(r->Name, o->Kind())) {
        r->Source = 1;
        r->OwnCaption = LastPart(FDefObjStyles->StyleFind(r->Name, o->Kind()).Description);
        r->SaveMark = 1;
        FDefObjStyles->StyleApply(r->Name, o);
      } else if (r->Registered) {
        r->Source = 0;
        r->SaveMark = 1;
        o->ClearDisplay();
      } else {
        r->Objects.erase(r->Objects.begin() + i);
      }
    }
  }
  FShown.clear();
  FLoadingFrame = false;
  RefreshAll();
  SelectionChanged();
}

void TfrmObjStyles::OKClick() {
  try {
    KeepEdits();
    const bool asDefault = FRightSAD && chbSaveAsDefault->isChecked();
    for (const auto& row : FRows) {
      TStyleRow& r = *row;
      if (r.Group || !r.SaveMark) continue;
      bool privateCleared = false;
      for (const auto& o : r.Objects) {
        o->SetStyle(FTheme, r.Name);
        o->SetDefinition(gdStyle);
        if (asDefault) {
          if (r.Source == 0) {
            FDefObjStyles->StyleDelete(r.Name, o->Kind());
          } else if (r.Source == 2) {
            FDefObjStyles->StyleWrite(r.Name, r.Description, o);
            FObjStyles->StyleDelete(r.Name, o->Kind());
          }
        } else if (r.Source == 2) {
          FObjStyles->StyleWrite(r.Name, r.Description, o);
        } else if (!privateCleared) {
          for (TGrfKind k : StyleKinds)
            if (FObjStyles->StyleExists(r.Name, k)) FObjStyles->StyleDelete(r.Name, k);
          privateCleared = true;
        }
      }
    }
    if (FRightSAD && Payload(FDefObjStyles) != Payload(FOldDefObjStyles)) {
      Ref<IArchiveMgr> archive = TablesArchive();
      if (archive) archive->MemoryBegin("editace standardních stylů", FDatabaseName);
      const bool ok = FGrfFile->ObjectWrite(FDefObjStyles, true);
      if (archive) archive->MemoryEnd();
      if (!ok) throw EMsg(WriteFailed, {"Standardní styly", FDatabaseName, FTableName});
    }
    if (!FPrivateGrfFile->ObjectWrite(FObjStyles, true)) {
      Ref<IAsc> asc = TablesASC();
      throw EMsg(WriteFailed, {"Soukromé styly", asc ? asc->CfgDbName() : std::string(), "PrivateStyles"});
    }
    if (Ref<IGrfObjectCache> cache = GrfCache()) {
      cache->UpdateDefinition(FDatabaseName, FTableName, 132, FTheme, 0);
      Ref<IAsc> asc = TablesASC();
      cache->UpdateDefinition(asc ? asc->CfgDbName() : std::string(), "PrivateStyles", 132, FTheme,
                              static_cast<std::int32_t>(ActiveUser()));
    }
    accept();
  } catch (const EMsg& e) {
    MessageError(e.Msg());
  }
}

}  // namespace korvi
