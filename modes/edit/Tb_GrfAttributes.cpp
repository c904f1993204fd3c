#include "modes/edit/Tb_GrfAttributes.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "base/R_Log.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/S_LayerGRFCfg.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/I_ObjDefs.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapWindow.h"
#include "modes/T_OperatingMode.h"
#include "ui/T_xForm.h"
#include "modes/edit/Dlg_DefSelect.h"
#include "modes/edit/I_OMEdit.h"
#include "modes/edit/Tb_GrfAttrItems.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjDimension.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "rtl/Format.h"
#include "shell/gui/MapGUI.h"
#include "ui/I_MapInterface.h"
#include "ui/I_MapToolBar.h"

namespace korvi {

namespace {

// --- the kinds an object kind shows -------------------------------------------------------------

struct TKindRange {
  int First, Last;
};
TGrfAttrKinds KindsOf(std::initializer_list<TKindRange> Ranges) {
  TGrfAttrKinds k;
  for (const TKindRange& r : Ranges)
    for (int i = r.First; i <= r.Last; ++i) k.set(static_cast<std::size_t>(i));
  return k;
}

TGrfAttrKinds AllKindsOf(std::uint8_t ObjKind) {
  switch (ObjKind) {
    case 1: return KindsOf({{1, 17}, {115, 128}, {130, 133}});
    case 2: return KindsOf({{1, 1}, {61, 85}, {115, 128}, {130, 133}});
    case 3: return KindsOf({{1, 1}, {61, 65}, {72, 108}, {115, 128}, {130, 133}});
    case 4: return KindsOf({{1, 1}, {18, 19}, {52, 58}, {63, 65}, {90, 91}, {115, 118}});
    case 5: return KindsOf({{1, 1}, {20, 24}, {61, 65}, {72, 108}, {115, 128}, {130, 133}});
    case 6: return KindsOf({{1, 1}, {25, 40}, {52, 53}, {56, 56}, {59, 60}, {115, 118}});
    case 7: return KindsOf({{1, 1}, {42, 51}, {63, 65}, {115, 128}, {130, 133}});
    case 8: return KindsOf({{1, 1}, {109, 128}, {130, 133}});
    case 9: return KindsOf({{1, 1}, {20, 24}, {61, 65}, {72, 85}, {115, 128}, {130, 133}});
    default: return {};
  }
}

TGrfAttrKinds PreferredKindsOf(std::uint8_t ObjKind) {
  switch (ObjKind) {
    case 1: return KindsOf({{1, 3}, {9, 9}});
    case 2: return KindsOf({{1, 1}, {61, 64}, {73, 74}});
    case 3: return KindsOf({{61, 64}, {73, 74}, {86, 87}, {90, 90}, {94, 95}});
    case 4: return KindsOf({{1, 1}, {18, 19}, {52, 53}, {56, 58}, {90, 90}});
    case 5: return KindsOf({{1, 1}, {61, 64}, {73, 74}, {86, 87}, {90, 90}, {94, 95}});
    case 6: return KindsOf({{25, 30}, {33, 33}, {36, 36}, {39, 39}, {52, 53}, {56, 56}, {59, 59}});
    case 7: return KindsOf({{42, 43}, {63, 64}});
    case 8: return KindsOf({{1, 1}});
    case 9: return KindsOf({{1, 1}, {61, 64}, {73, 74}});
    default: return {};
  }
}

const TGrfAttrKinds LabelKinds = KindsOf({{119, 128}, {130, 133}});
const TGrfAttrKinds LineCustomKinds = KindsOf({{73, 85}});
const TGrfAttrKinds LineStandardKinds = KindsOf({{62, 72}});
const TGrfAttrKinds FillingCustomKinds = KindsOf({{94, 108}});
const TGrfAttrKinds FillingStandardKinds = KindsOf({{87, 93}});

constexpr TOperatingModeTypes EditKinds =
    ModeBit(omEditPoint) | ModeBit(omEditLine) | ModeBit(omEditArea) | ModeBit(omEditText) | ModeBit(omEditArc) |
    ModeBit(omEditEllipse) | ModeBit(omEditDimension) | ModeBit(omEditPicture) | ModeBit(omEditGroup);

bool IsEditKind(TOperatingModeType M) { return (EditKinds & ModeBit(M)) != 0; }

// The style and definition fields show their text in red, grey while disabled.
const QString ChoiceColours = "QComboBox { color: red; } QComboBox:disabled { color: grey; }";
const char* const MapUnitEntries[4] = {"metry", "body", "pixely", "dynamic"};
const char* const OwnUnitEntries[5] = {"neměnit", "metry", "body", "pixely", "dynamic"};
const char* const FontStyleHints[4] = {"Styl písma - tučné", "Styl písma - kurzíva", "Styl písma - podtržené",
                                       "Styl písma - přeškrtnuté"};
const int FontStyleImages[4] = {99, 100, 101, 102};
const char* const HorzHints[3] = {"zarovnat doleva", "zarovnat doprostřed", "zarovnat doprava"};
const char* const VertHints[4] = {"zarovnat nahoru", "zarovnat doprostřed", "zarovnat na řádek", "zarovnat dolů"};
const int DisplayModeImages[3] = {19, 15, 220};
const char* const LineLayoutEntries[3] = {"oříznutá", "přizpůsobená", "natažená"};
const char* const ArrowStyleEntries[2] = {"standardní", "staré (vnitřní)"};

// The definition kind of a definition file or number attribute.
TGrfKind DefKindOfAttr(TGrfAttrKind Kind) {
  switch (Kind) {
    case akLineCustomDefLink:
    case akLineCustomDefNumber: return 135;
    case akFillingCustomDefLink:
    case akFillingCustomDefNumber: return 136;
    default: return 134;
  }
}
TGrfAttrKind NumberKindOfLink(TGrfAttrKind Link) {
  return Link == akLineCustomDefLink ? akLineCustomDefNumber
                                     : Link == akFillingCustomDefLink ? akFillingCustomDefNumber : akPointDefNumber;
}
TGrfAttrKind LinkKindOfNumber(TGrfAttrKind Number) {
  return Number == akLineCustomDefNumber ? akLineCustomDefLink
                                         : Number == akFillingCustomDefNumber ? akFillingCustomDefLink : akPointDefLink;
}

QString Q(const std::string& Text) { return QString::fromStdString(Text); }
QString Q(std::string_view Text) { return QString::fromUtf8(Text.data(), static_cast<int>(Text.size())); }
std::string S(const QString& Text) { return Text.toStdString(); }

// Every map window paints its modes again (the edited object changed).
void RedrawAllModes() {
  if (IMapWindows* windows = ViewMapWindows()) windows->RedrawModes();
}

TGrfDefinitionReader& DefinitionReader() {
  static TGrfDefinitionReader reader;
  return reader;
}

}  // namespace

// --- definitions of a file ----------------------------------------------------------------------

void SetGrfDefinitionReader(TGrfDefinitionReader Reader) { DefinitionReader() = std::move(Reader); }

bool ReadGrfDefinitions(const TJivFullName& Table, TGrfKind DefKind, TGrfDefinitionList& Defs, std::string& Error) {
  Defs.clear();
  if (DefinitionReader()) return DefinitionReader()(Table, DefKind, Defs, Error);
  TJivError err{};
  Ref<IGrfFile> file = TGrfFile::PublicOpen(ltGrf, Table.DatabaseName, Table.TableName, Table.Password, err);
  if (!file) {
    Error = Format("Soubor %s->%s nelze otevřít.", Table.DatabaseName, Table.TableName);
    return false;
  }
  const TGrfIdt first = TGrfIdt::Make(DefKind, 0, 0, -2147483647);
  const TGrfIdt last = TGrfIdt::Make(DefKind, 0, 0, 2147483647);
  file->ReadObjects(pmNone, "", first, last, "", TMapReadProc([&](const Ref<IMapObject>& Obj) {
                      if (auto def = QueryInterface<IObjDef>(Obj))
                        Defs.push_back(TGrfDefinitionEntry{Obj->Idt().Number, def->FetchName()});
                    }));
  return true;
}

TGrfAttrKindSets GrfAttrToolBarKinds(TOperatingModeType Mode, std::uint8_t ObjKind, int EditedDefinitionKind) {
  TGrfAttrKindSets s;
  if (Mode == omGrfLabel) {
    s.All = s.Preferred = s.Visible = LabelKinds;
  } else {
    s.All = AllKindsOf(ObjKind);
    s.Preferred = PreferredKindsOf(ObjKind);
    s.Visible = s.All;
    if (ObjKind == 2 || ObjKind == 9) s.Visible &= ~LineCustomKinds;
    if (ObjKind == 3 || ObjKind == 5) s.Visible &= ~(LineCustomKinds | FillingCustomKinds);
    s.All &= ~LabelKinds;
    s.Preferred &= ~LabelKinds;
    s.Visible &= ~LabelKinds;
  }
  if (EditedDefinitionKind != 0) {
    s.Visible.reset(akStyle);
    if (ObjKind == 2 && (EditedDefinitionKind == 2 || EditedDefinitionKind == 3)) s.Visible.reset(akLineMode);
  }
  return s;
}

// --- the toolbar --------------------------------------------------------------------------------

TTbGrfAttributes::TTbGrfAttributes(QWidget* Owner) : TMapGUIToolBar(Owner) {}

// The items belong to the toolbar's widget (and the button groups to this object): Qt frees them
// with their owners. The widget may be gone already when the GUI manager frees its tools, so the
// destructor does not touch it.
TTbGrfAttributes::~TTbGrfAttributes() = default;

void TTbGrfAttributes::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  FUpdating = 0;
  FNoSaveMemory = 0;
  FParamsList.Clear();
  QMenu* popup = PopupMenu();
  FDisplaySettings = new QMenu(QString::fromUtf8("Zobrazovat"), popup);
  FDisplaySettings->setObjectName("mniDisplaySettings");
  FVisibleGroupCaptions = FDisplaySettings->addAction(QString::fromUtf8("Popis skupin"));
  FVisibleGroupCaptions->setObjectName("mniVisibleGroupCaptions");
  FVisibleGroupCaptions->setCheckable(true);
  FVisibleGroupCaptions->setChecked(true);
  FVisibleCaptions = FDisplaySettings->addAction(QString::fromUtf8("Popis atributů"));
  FVisibleCaptions->setObjectName("mniVisibleCaptions");
  FVisibleCaptions->setCheckable(true);
  FAdvancedProperties = new QAction(QString::fromUtf8("Rozšířené vlastnosti"), popup);
  FAdvancedProperties->setObjectName("mniAdvancedProperties");
  FAdvancedProperties->setCheckable(true);
  FAdvancedProperties->setChecked(true);
  QAction* first = popup->actions().isEmpty() ? nullptr : popup->actions().first();
  popup->insertMenu(first, FDisplaySettings);
  popup->insertAction(first, FAdvancedProperties);
  popup->insertSeparator(first);
  for (QAction* a : {FVisibleGroupCaptions, FVisibleCaptions, FAdvancedProperties})
    QObject::connect(a, &QAction::triggered, this, [this] {
      BeginUpdate();
      EndUpdate();
    });
  if (AngleFormatMnu()) AngleFormatMnu()->menuAction()->setVisible(true);
}

void TTbGrfAttributes::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Grafické atributy"));
  SetChevronMoves(false);
  SetDockPlace(0, 1);
  SetImageIndex(191);
  SetDefaultVisible(false);
  SetDependentModes(EditKinds | ModeBit(omGrfLabel) | ModeBit(omSelectArea));
  SetShrinkable(true);
  // Only the top and the bottom edge take a row this long.
  SetDockableTo(0x3);
}

void TTbGrfAttributes::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::LoadConfiguration(Cfg, Section);
  SetDockableTo(DockableTo() & 0x3u);
  if (!Cfg) return;
  FVisibleGroupCaptions->setChecked(Cfg->ReadBool(Section, "VisibleGroupCaptions", FVisibleGroupCaptions->isChecked()));
  FVisibleCaptions->setChecked(Cfg->ReadBool(Section, "VisibleCaptions", FVisibleCaptions->isChecked()));
  FAdvancedProperties->setChecked(Cfg->ReadBool(Section, "AdvancedProperties", FAdvancedProperties->isChecked()));
}

void TTbGrfAttributes::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  Cfg->WriteBool(Section, "VisibleGroupCaptions", FVisibleGroupCaptions->isChecked());
  Cfg->WriteBool(Section, "VisibleCaptions", FVisibleCaptions->isChecked());
  Cfg->WriteBool(Section, "AdvancedProperties", FAdvancedProperties->isChecked());
}

void TTbGrfAttributes::Activate() {
  TMapGUIToolBar::Activate();
  std::uint8_t kind = 1;
  if (Ref<ILayerGRF> layer = ObjLayerGrf())
    if (auto cfg = QueryInterface<ILayerGrfCfgEx>(layer->Cfg()))
      if (cfg->ActiveKind() >= 1 && cfg->ActiveKind() <= 9) kind = cfg->ActiveKind();
  BeginUpdate();
  BuildItems(omNone, kind);
  SetItemsEnabled(false);
  EndUpdate();
}

// --- update brackets, the mode and its object ---------------------------------------------------

void TTbGrfAttributes::BeginUpdate() {
  if (FUpdating++ == 0) FToolBar->setUpdatesEnabled(false);
}

void TTbGrfAttributes::EndUpdate() {
  if (--FUpdating > 0) return;
  FUpdating = 0;
  UpdateVisibility();
  FToolBar->setUpdatesEnabled(true);
}

Ref<IOperatingMode> TTbGrfAttributes::GetEditMode() {
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd) return nullptr;
  const TOperatingModeTypes running = omd->RunningModes();
  if (running & ModeBit(omGrfLabel)) return omd->GetRunningMode(omGrfLabel);
  for (int m = omEditPoint; m <= omEditGroup; ++m)
    if (running & ModeBit(static_cast<TOperatingModeType>(m)))
      return omd->GetRunningMode(static_cast<TOperatingModeType>(m));
  return nullptr;
}

Ref<IGrfObject> TTbGrfAttributes::GetEditedObject() {
  Ref<IOperatingMode> mode = GetEditMode();
  Ref<IGrfObject> obj;
  if (auto label = QueryInterface<IOMGrfLabel>(mode))
    obj = label->FetchGrfObject();
  else if (auto edit = QueryInterface<IOMEdit>(mode))
    obj = edit->FetchGrfObject();
  // Reads and writes go through the object's style.
  if (obj) obj->SetAttributeApplyStyle(true);
  return obj;
}

void TTbGrfAttributes::SaveMemory(const std::string& Caption) {
  if (FNoSaveMemory > 0) return;
  Ref<IOperatingMode> mode = GetEditMode();
  if (auto label = QueryInterface<IOMGrfLabel>(mode))
    label->Memory(Caption);
  else if (auto edit = QueryInterface<IOMEdit>(mode))
    edit->Memory(Caption);
}

bool TTbGrfAttributes::AllowEditAttributes() {
  auto edit = QueryInterface<IOMEdit>(GetEditMode());
  return edit && edit->GetAllowEditAttributes();
}

std::int32_t TTbGrfAttributes::ActiveStyleTheme() {
  Ref<ILayerGRF> layer = ObjLayerGrf();
  Ref<ILayerGrfCfg> cfg = layer ? layer->Cfg() : nullptr;
  return cfg ? cfg->ActiveStyleTheme() : 0;
}

bool TTbGrfAttributes::ObjectStyled(const Ref<IGrfObject>& Obj) {
  return Obj && !Obj->GetStyle(ActiveStyleTheme()).empty();
}

TGrfDrawCfg TTbGrfAttributes::DrawCfg(const Ref<IGrfObject>& Obj) {
  if (auto edit = QueryInterface<IOMEdit>(GetEditMode())) return edit->FetchDrawCfg();
  TGrfDrawCfg cfg = EmptyGrfDrawCfg();
  if (Obj)
    if (Ref<ILayerGRF> layer = ObjLayerGrf()) layer->GetDrawCfg("", Obj->Table(), cfg);
  return cfg;
}

int TTbGrfAttributes::EditedDefinitionKind() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? gui->EditedDefinition() : 0;
}

// --- building -----------------------------------------------------------------------------------

void TTbGrfAttributes::ClearItems() {
  for (TItem& it : FItems) {
    if (!it.Action) continue;
    FToolBar->removeAction(it.Action);
    it.Action->deleteLater();
  }
  FItems.clear();
  for (QButtonGroup* g : FGroups) g->deleteLater();
  FGroups.clear();
  if (FToolBar) FToolBar->clear();
}

void TTbGrfAttributes::AddItem(QAction* Action, std::uint32_t Tag, TItem Item) {
  Item.Action = Action;
  Item.Tag = Tag;
  Action->setData(Tag);
  Action->setVisible(false);
  FItems.push_back(Item);
}

void TTbGrfAttributes::AddSeparator(bool Line) {
  QAction* a;
  if (Line) {
    a = FToolBar->addSeparator();
  } else {
    auto* blank = new QWidget;
    blank->setFixedWidth(4);
    a = FToolBar->addWidget(blank);
  }
  a->setData(0u);
  TItem it;
  it.Action = a;
  FItems.push_back(it);
}

void TTbGrfAttributes::BuildItems(TOperatingModeType Mode, std::uint8_t ObjKind) {
  FLastOMT = Mode;
  FLastObjKind = ObjKind;
  FCurrentAttrGroup = agNone;
  FBuilt = true;
  ++FBuilds;
  FSets = GrfAttrToolBarKinds(Mode, ObjKind, EditedDefinitionKind());
  ClearItems();
  for (int k = 0; k < GrfAttrKindCount; ++k)
    if (FSets.All.test(static_cast<std::size_t>(k))) CreateTBItem(ObjKind, static_cast<TGrfAttrKind>(k));
  CurrentControlSize = 100;
  RefreshCfg();
}

void TTbGrfAttributes::SetSpinRange(QDoubleSpinBox* Spin, const TAttrSpinRange& R) {
  Spin->setDecimals(R.Decimals);
  Spin->setRange(R.Min, R.Max);
  Spin->setSingleStep(R.Increment);
  // The field is at least as wide as its longest value with all its decimals: a range or its
  // decimals change with the unit, and a narrower field showed "0,0000" of "0,0000000000".
  const int need = Spin->sizeHint().width();
  if (Spin->maximumWidth() < need) Spin->setFixedWidth(need);
}

void TTbGrfAttributes::CreateTBItem(std::uint8_t ObjKind, TGrfAttrKind Kind) {
  const TGrfAttrDef& def = GrfAttrDefs[Kind];
  if (def.AttrType == atNone) return;
  if (def.AttrFamily != afStyle && def.AttrFamily != afDisplay && def.AttrFamily != afCrossOut &&
      def.AttrFamily != afLabelDisplay)
    return;
  switch (def.AttrType) {
    case atTextDescription:
    case atPictureSrcFileName:
    case atSymbolRotation:
      WriteLogFmt(mtErr, "Metod: %s.CreateTBItem, Msg: Not implemented - GrfAttrKind: %s", std::string(ClassName()),
                  std::string(def.Name));
      return;
    default: break;
  }
  const TGrfAttrGroup group = def.AttrGroup;
  const QString caption = Q(def.Caption);
  auto tag = [&](TAttrItemRole Role, std::uint8_t Variant = ivOnly) { return MakeAttrItemTag(Role, group, Kind, Variant); };
  // 1. group label and separators
  if (group != FCurrentAttrGroup) {
    FCurrentAttrGroup = group;
    if (group != agNone) {
      AddSeparator(true);
      auto* l = new QLabel(Q(GrfAttrGroupCaptions[group]));
      QFont f = l->font();
      f.setBold(true);
      l->setFont(f);
      TItem it;
      it.Label = l;
      AddItem(FToolBar->addWidget(l), tag(irGroupLabel), it);
    }
  }
  AddSeparator(false);
  // 2. caption
  {
    auto* l = new QLabel(caption);
    l->setToolTip(caption);
    TItem it;
    it.Label = l;
    AddItem(FToolBar->addWidget(l), tag(irCaption), it);
  }
  // 3. editors
  auto writer = [this](std::uint32_t Tag) {
    return [this, Tag] {
      for (const TItem& it : FItems)
        if (it.Tag == Tag) {
          const TItem copy = it;
          WriteItem(copy);
          return;
        }
    };
  };
  auto spin = [&](std::uint8_t Variant, int Width, const TAttrSpinRange& R) {
    auto* s = new QDoubleSpinBox;
    s->setKeyboardTracking(false);
    // Numbers for people: the decimal comma.
    s->setLocale(QLocale(QLocale::Czech, QLocale::Czechia));
    s->setFixedWidth(Width);
    SetSpinRange(s, R);
    s->setToolTip(caption);
    TItem it;
    it.Spin = s;
    const std::uint32_t t = tag(irEditor, Variant);
    AddItem(FToolBar->addWidget(s), t, it);
    QObject::connect(s, &QDoubleSpinBox::valueChanged, this, writer(t));
    return s;
  };
  auto combo = [&](std::uint8_t Variant, int Width, std::initializer_list<const char*> Entries, bool Editable = false) {
    auto* c = new QComboBox;
    c->setEditable(Editable);
    c->setMaxVisibleItems(30);
    for (const char* e : Entries) c->addItem(QString::fromUtf8(e));
    if (c->count() > 0) c->setCurrentIndex(0);
    // The width asked for, or what the widest entry needs in the font shown: no entry is cut.
    c->setFixedWidth(std::max(Width, c->sizeHint().width()));
    c->setToolTip(caption);
    TItem it;
    it.Combo = c;
    const std::uint32_t t = tag(irEditor, Variant);
    AddItem(FToolBar->addWidget(c), t, it);
    QObject::connect(c, &QComboBox::activated, this, writer(t));
    if (Editable && c->lineEdit()) QObject::connect(c->lineEdit(), &QLineEdit::editingFinished, this, writer(t));
    return c;
  };
  auto numbered = [&](int Count) {
    std::vector<std::string> v;
    for (int i = 1; i <= Count; ++i) v.push_back(std::to_string(i));
    return v;
  };
  auto numberedCombo = [&](std::uint8_t Variant, int Width, int Count) {
    QComboBox* c = combo(Variant, Width, {});
    for (const std::string& e : numbered(Count)) c->addItem(Q(e));
    c->setCurrentIndex(0);
    return c;
  };
  auto button = [&](std::uint8_t Variant, const char* Hint, int Image, bool Checkable, QButtonGroup* Group) {
    auto* b = new QToolButton;
    b->setCheckable(Checkable);
    b->setAutoRaise(true);
    b->setToolTip(QString::fromUtf8(Hint));
    b->setProperty("ImageIndex", Image);
    b->setText(QString::fromUtf8(Hint));
    if (Group) Group->addButton(b);
    TItem it;
    it.Button = b;
    const std::uint32_t t = tag(irEditor, Variant);
    AddItem(FToolBar->addWidget(b), t, it);
    QObject::connect(b, &QToolButton::clicked, this, writer(t));
    return b;
  };
  auto unitCombo = [&](std::initializer_list<const char*> Entries, int Width) {
    auto* c = new QComboBox;
    for (const char* e : Entries) c->addItem(QString::fromUtf8(e));
    c->setCurrentIndex(0);
    c->setFixedWidth(std::max(Width, c->sizeHint().width()));
    c->setToolTip(QString::fromUtf8("Jednotky"));
    TItem it;
    it.Combo = c;
    const std::uint32_t t = tag(irUnit);
    AddItem(FToolBar->addWidget(c), t, it);
    QObject::connect(c, &QComboBox::activated, this, writer(t));
  };
  auto unitLabel = [&](const std::string& Text, std::uint8_t Variant = ivOnly) {
    auto* l = new QLabel(Q(Text));
    l->setToolTip(QString::fromUtf8("Jednotky"));
    TItem it;
    it.Label = l;
    AddItem(FToolBar->addWidget(l), tag(irUnit, Variant), it);
  };
  const bool dynamicUnit = EditedDefinitionKind() == 0;
  // The start caps are drawn at the start of their sample line, every other cap at its end.
  const bool atStart = Kind == akLineStartCapStyle || Kind == akLineStartCapZoom || Kind == akLineStartCapShift;
  const int size = CurrentControlSize > 0 ? CurrentControlSize : 100;

  switch (def.AttrType) {
    case atFloat: spin(ivOnly, 64, DefinitionRange(Kind)); break;
    case atPercent: spin(ivOnly, 63, DefinitionRange(Kind)); break;
    case atBoolean: {
      QToolButton* b = button(ivOnly, def.Caption.data(), 0, true, nullptr);
      b->setText(caption);
      b->setToolTip(caption);
      if (Kind == akLineCustomZoomLock || Kind == akFillingCustomZoomLock) b->setChecked(true);
      break;
    }
    case atMapSize: spin(ivOnly, 64, MapSizeRange(muMeter, EditedDefinitionKind())); break;
    case atMapUnit:
      if (dynamicUnit)
        combo(ivOnly, 67, {MapUnitEntries[0], MapUnitEntries[1], MapUnitEntries[2], MapUnitEntries[3]});
      else
        combo(ivOnly, 67, {MapUnitEntries[0], MapUnitEntries[1], MapUnitEntries[2]});
      FItems.back().Combo->setToolTip(QString::fromUtf8("Jednotky"));
      break;
    case atColor:
    case atOwnColor: {
      const bool own = def.AttrType == atOwnColor;
      QDoubleSpinBox* s = spin(ivColorSpin, 40, {0, own ? -1.0 : 0.0, 0, 1, 3});
      s->setDecimals(0);
      auto* p = own ? new TGrfAttrComboOwnColorPalette(FToolBar, size) : new TGrfAttrComboColorPalette(FToolBar, size);
      p->Button()->setMinimumHeight(22);
      p->Button()->setArrowType(Qt::DownArrow);
      p->OnGetColorInfo = [this](TGrfAttrComboColorPalette*, int Index, unsigned& Color, std::string& Name) {
        if (!FObjPalette || Index < 0 || Index >= FObjPalette->ColorCount()) return;
        // ARGB to the screen's colour: the alpha is dropped.
        Color = FObjPalette->GetColor(Index) & 0xFFFFFFu;
        if (auto named = QueryInterface<INVPalette>(FObjPalette))
          Name = named->GetColorName(Index);
        else {
          const TPalette colors = FObjPalette->Colors();
          if (Index < static_cast<int>(colors.size())) Name = colors[static_cast<std::size_t>(Index)].Name;
        }
      };
      const std::uint32_t t = tag(irEditor, ivColorPalette);
      p->OnChange = [w = writer(t)](QObject*) { w(); };
      TItem it;
      it.Palette = p;
      FToolBar->addAction(p);
      AddItem(p, t, it);
      break;
    }
    case atOpacity: {
      QDoubleSpinBox* s = spin(ivOnly, 42, {0, 0, 100, 10, 3});
      s->setDecimals(0);
      break;
    }
    case atMapAngle: spin(ivOnly, 63, AngleRange(AngleFormat())); break;
    case atPercentAsSize:
      spin(ivAsSize, 63, DefinitionRange(Kind));
      unitLabel(" " + std::string(def.UnitCaption), ivAsSize);
      spin(ivAsPercent, 63, DefinitionRange(Kind));
      break;
    case atOwnPenSize: spin(ivOnly, 64, DefinitionRange(Kind)); break;
    case atOwnOpacity: {
      QDoubleSpinBox* s = spin(ivOnly, 42, {0, -1, 100, 10, 3});
      s->setDecimals(0);
      break;
    }
    case atTextAdaptation: combo(ivOnly, 90, {"pouze výplň (barvou obrysu)", "obrys a výplň"}); break;
    case atStyle: {
      QComboBox* c = combo(ivOnly, 130, {}, true);
      c->setStyleSheet(ChoiceColours);
      FillStyleList(c, ObjKind);
      break;
    }
    case atDefLink: combo(ivOnly, 120, {}, true)->setStyleSheet(ChoiceColours); break;
    case atDefNumber: {
      combo(ivDefNumber, 120, {}, true)->setStyleSheet(ChoiceColours);
      const TGrfAttrKind kind = Kind;
      QToolButton* b = button(ivDefSearch, "Vyhledání definice", 634, false, nullptr);
      QFont f = b->font();
      f.setBold(true);
      b->setFont(f);
      b->setText("...");
      QObject::disconnect(b, &QToolButton::clicked, this, nullptr);
      QObject::connect(b, &QToolButton::clicked, this, [this, kind] { DefSearchClick(kind); });
      break;
    }
    case atParams: {
      QToolButton* b = button(ivOnly, def.Caption.data(), 219, false, nullptr);
      b->setText(caption);
      QObject::disconnect(b, &QToolButton::clicked, this, nullptr);
      QObject::connect(b, &QToolButton::clicked, this, [this] { ParamsClick(); });
      break;
    }
    case atDimensionUnits: combo(ivOnly, 40, {"mm", "cm", "dm", "m", "hm", "km"}); break;
    case atDecimalPlaces: {
      QDoubleSpinBox* s = spin(ivOnly, 40, {0, 0, 6, 1, 1});
      s->setDecimals(0);
      break;
    }
    case atDimensionArrowStyle: combo(ivOnly, 88, {ArrowStyleEntries[0], ArrowStyleEntries[1]}); break;
    case atFontName: {
      QComboBox* c = combo(ivOnly, 120, {}, true);
      for (const QString& f : QFontDatabase::families()) c->addItem(f);
      if (c->count() > 0) c->setCurrentIndex(0);
      break;
    }
    case atFontStyles:
      for (int i = 0; i < 4; ++i) button(static_cast<std::uint8_t>(ivBold + i), FontStyleHints[i], FontStyleImages[i], true, nullptr);
      break;
    case atFontHorzJustification: {
      auto* g = new QButtonGroup(this);
      g->setExclusive(true);
      FGroups.push_back(g);
      for (int i = 0; i < 3; ++i) button(static_cast<std::uint8_t>(ivLeft + i), HorzHints[i], 142 + i, true, g);
      break;
    }
    case atFontVertJustification: {
      auto* g = new QButtonGroup(this);
      g->setExclusive(true);
      FGroups.push_back(g);
      for (int i = 0; i < 4; ++i) button(static_cast<std::uint8_t>(ivTop + i), VertHints[i], 619 + i, true, g);
      break;
    }
    case atDisplayMode: {
      auto* d = new TGrfAttrDropDownItem(FToolBar);
      d->SetCount(3);
      for (int i = 0; i < 3; ++i) d->SetEntryHint(i, std::string(DisplayModeCaptions[static_cast<std::size_t>(i)]));
      if (ObjKind == 2 || ObjKind == 9) d->SetEntryVisible(0, false);
      const int defKind = EditedDefinitionKind();
      if (defKind == 2 || defKind == 3) d->SetEntryVisible(2, false);
      d->OnGetImageIndex = [](QObject*, int Index, int& Image) {
        if (Index >= 0 && Index < 3) Image = DisplayModeImages[Index];
      };
      d->SetItemIndex(0);
      const std::uint32_t t = tag(irEditor);
      d->OnChange = [w = writer(t)](QObject*) { w(); };
      TItem it;
      it.DropDown = d;
      FToolBar->addAction(d);
      AddItem(d, t, it);
      break;
    }
    case atDashStyle: DrawSamples(numberedCombo(ivOnly, 110, 17), def.AttrType, ivOnly, false); break;
    case atLineCapStyle: DrawSamples(numberedCombo(ivOnly, 70, 19), def.AttrType, ivOnly, atStart); break;
    case atLineCapZoom:
      DrawSamples(numberedCombo(ivCapWidth, 70, 3), def.AttrType, ivCapWidth, atStart);
      DrawSamples(numberedCombo(ivCapLength, 70, 3), def.AttrType, ivCapLength, atStart);
      break;
    case atLineCapShift: DrawSamples(numberedCombo(ivOnly, 70, 3), def.AttrType, ivOnly, atStart); break;
    case atDashCapStyle: DrawSamples(numberedCombo(ivOnly, 80, 3), def.AttrType, ivOnly, false); break;
    case atLineLayout: combo(ivOnly, 92, {LineLayoutEntries[0], LineLayoutEntries[1], LineLayoutEntries[2]}); break;
    case atHatchStyle: DrawSamples(numberedCombo(ivOnly, 120, 24), def.AttrType, ivOnly, false); break;
    case atCross: {
      QComboBox* c = combo(ivOnly, 125, {});
      for (std::string_view e : CrossKindCaptions) c->addItem(Q(e));
      c->setCurrentIndex(0);
      c->setFixedWidth(std::max(125, c->sizeHint().width()));
      break;
    }
    default: break;
  }
  // 4. lists and hints of the editors just made
  const std::size_t made = FItems.size();
  for (std::size_t i = 0; i < made; ++i)
    if (FItems[i].Kind() == Kind && FItems[i].Role() == irEditor && FItems[i].Tag != 0) {
      const TItem copy = FItems[i];
      FillItemList(copy);
      UpdateItemHint(copy);
    }
  // 5. the unit item
  switch (def.AttrType) {
    case atMapSize:
      if (dynamicUnit)
        unitCombo({MapUnitEntries[0], MapUnitEntries[1], MapUnitEntries[2], MapUnitEntries[3]}, 67);
      else
        unitCombo({MapUnitEntries[0], MapUnitEntries[1], MapUnitEntries[2]}, 67);
      break;
    case atMapAngle: unitLabel(" " + std::string(MapAngleFormatSigns[AngleFormat()])); break;
    case atOwnPenSize:
      unitCombo({OwnUnitEntries[0], OwnUnitEntries[1], OwnUnitEntries[2], OwnUnitEntries[3], OwnUnitEntries[4]}, 67);
      break;
    case atPercentAsSize: break;  // its unit label stands between its two spins
    default:
      if (!def.UnitCaption.empty()) unitLabel(" " + std::string(def.UnitCaption));
      break;
  }
}

// The entries of a style list show a sample of their style, drawn in the font colour.
void DrawSamples(QComboBox* Combo, TGrfAttrType Type, std::uint8_t Variant, bool AtStart) {
  // The sample carries the entry's number itself: the entry's own text stays out of the way.
  const int height = Type == atHatchStyle ? 40 : 16;
  const QSize size(std::max(16, Combo->width() - 24), height);
  for (int i = 0; i < Combo->count(); ++i) {
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setBrush(Qt::white);
    p.setPen(Combo->palette().color(QPalette::WindowText));
    const QRect r(0, 0, size.width(), size.height());
    switch (Type) {
      case atDashStyle: DrawDashStyleSample(p, r, static_cast<TMCDashStyle>(i)); break;
      case atLineCapStyle: DrawLineCapSample(p, r, static_cast<TMCLineCapStyle>(i), AtStart); break;
      case atLineCapZoom:
        if (Variant == ivCapLength)
          DrawLineCapHeightSample(p, r, static_cast<TMCLineCapHeight>(i), AtStart);
        else
          DrawLineCapWidthSample(p, r, static_cast<TMCLineCapWidth>(i), AtStart);
        break;
      case atLineCapShift: DrawLineCapShiftSample(p, r, static_cast<TMcLineCapShift>(i), AtStart); break;
      case atDashCapStyle: DrawDashCapSample(p, r, static_cast<TMCDashCapStyle>(i)); break;
      case atHatchStyle: DrawHatchSample(p, r, static_cast<TMCHatchStyle>(i)); break;
      default: break;
    }
    p.end();
    Combo->setItemIcon(i, QIcon(QPixmap::fromImage(img)));
    Combo->setItemData(i, Combo->itemText(i), Qt::ToolTipRole);
    Combo->setItemText(i, QString());
  }
  Combo->setIconSize(size);
}

// --- walking the items --------------------------------------------------------------------------

void TTbGrfAttributes::ForEachItem(const std::function<bool(TItem&)>& Callback) {
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    if (FItems[i].Tag == 0) continue;
    if (!Callback(FItems[i])) return;
  }
}

TTbGrfAttributes::TItem* TTbGrfAttributes::Find(TGrfAttrKind Kind, TAttrItemRole Role, std::uint8_t Variant) {
  for (TItem& it : FItems)
    if (it.Tag != 0 && it.Kind() == Kind && it.Role() == Role && it.Variant() == Variant) return &it;
  return nullptr;
}

const TTbGrfAttributes::TItem* TTbGrfAttributes::FindItem(TGrfAttrKind Kind, TAttrItemRole Role,
                                                          std::uint8_t Variant) const {
  return const_cast<TTbGrfAttributes*>(this)->Find(Kind, Role, Variant);
}

Ref<IInterface> TTbGrfAttributes::ObjDef(TGrfKind DefKind) const {
  return DefKind == 135 ? FObjLineDef : DefKind == 136 ? FObjFillingDef : FObjPointDef;
}

void TTbGrfAttributes::UpdateVisibility() {
  const bool advanced = FAdvancedProperties->isChecked();
  const bool groups = FVisibleGroupCaptions->isChecked();
  const bool captions = FVisibleCaptions->isChecked();
  auto shown = [&](TGrfAttrKind K) { return FSets.Visible.test(K) && (advanced || FSets.Preferred.test(K)); };
  for (TItem& it : FItems) {
    if (it.Tag == 0) continue;  // separators keep their state
    bool visible = false;
    switch (it.Role()) {
      case irGroupLabel: {
        bool any = false;
        for (int k = 0; k < GrfAttrKindCount && !any; ++k)
          any = GrfAttrDefs[static_cast<std::size_t>(k)].AttrGroup == it.Group() && FSets.All.test(static_cast<std::size_t>(k)) &&
                shown(static_cast<TGrfAttrKind>(k));
        visible = groups && any;
        break;
      }
      case irCaption: visible = captions && shown(it.Kind()); break;
      default: visible = shown(it.Kind()); break;
    }
    it.Action->setVisible(visible);
  }
}

void TTbGrfAttributes::SetItemsEnabled(bool Enabled) {
  for (TItem& it : FItems)
    if (it.Tag != 0 && (it.Role() == irEditor || it.Role() == irUnit)) it.Action->setEnabled(Enabled);
}

// --- controls -----------------------------------------------------------------------------------

void TTbGrfAttributes::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  Ref<IMapOMD> omd = ViewOMD();
  const TOperatingModeType active = omd ? omd->ActiveMode() : omNone;
  Ref<IOperatingMode> mode;
  Ref<IGrfObject> obj;
  bool allow = false;
  if (omd && (IsEditKind(active) || active == omSelectArea)) {
    if (auto edit = QueryInterface<IOMEdit>(omd->GetRunningMode(active))) {
      mode = edit;
      obj = edit->FetchGrfObject();
      allow = edit->GetAllowEditAttributes();
    }
  } else if (omd && active == omGrfLabel) {
    if (auto label = QueryInterface<IOMGrfLabel>(omd->GetRunningMode(active))) {
      mode = label;
      obj = label->FetchGrfObject();
      allow = obj && !ObjectStyled(obj) && DrawCfg(obj).Obj.LabelDisplayMode == ldmObject;
    }
  }
  if (!mode || !obj) {
    SetItemsEnabled(false);
    return;
  }
  // A mode started since the last look: the zoom locks are derived from its object once.
  if (mode.get() != FLastMode) FStarting = true;
  FLastMode = mode.get();
  BeginUpdate();
  if (FBuilt && active == FLastOMT && obj->Kind() == FLastObjKind) {
    for (const TItem& it : std::vector<TItem>(FItems))
      if (it.Tag != 0 && it.Role() == irEditor) FillItemList(it);
  } else {
    BuildItems(active, obj->Kind());
  }
  const bool fontAlways = EditedDefinitionKind() != 0;
  for (TItem& it : FItems) {
    if (it.Tag == 0) continue;
    const TGrfAttrType type = GrfAttrDefs[it.Kind()].AttrType;
    if (it.Role() == irEditor || (it.Role() == irUnit && (type == atMapSize || type == atOwnPenSize)))
      it.Action->setEnabled(allow || (fontAlways && it.Group() == agFont));
  }
  for (const TItem& it : std::vector<TItem>(FItems))
    if (it.Tag != 0 && (it.Role() == irEditor || it.Role() == irUnit)) ReadItem(it);
  FStarting = false;
  EndUpdate();
}

void TTbGrfAttributes::UpdateAttributes() {
  BeginUpdate();
  for (const TItem& it : std::vector<TItem>(FItems))
    if (it.Tag != 0 && (it.Role() == irEditor || it.Role() == irUnit)) ReadItem(it);
  EndUpdate();
}

void TTbGrfAttributes::SaveAttributes() {
  for (const TItem& it : std::vector<TItem>(FItems))
    if (it.Tag != 0 && (it.Role() == irEditor || it.Role() == irUnit)) WriteItem(it);
}

void TTbGrfAttributes::ApplyAngleFormat(TMapAngleFormat, TMapAngleFormat) {
  BeginUpdate();
  for (const TItem& it : std::vector<TItem>(FItems))
    if (it.Tag != 0 && (it.Role() == irEditor || it.Role() == irUnit)) UpdateItemHint(it);
  Ref<IMapOMD> omd = ViewOMD();
  if (omd && (omd->RunningModes() & (EditKinds | ModeBit(omSelectArea))))
    for (const TItem& it : std::vector<TItem>(FItems))
      if (it.Tag != 0 && it.Role() == irEditor) ReadItem(it);
  EndUpdate();
}

// --- lists --------------------------------------------------------------------------------------

void TTbGrfAttributes::FillStyleList(QComboBox* Combo, std::uint8_t ObjKind) {
  Combo->clear();
  std::vector<std::pair<std::string, std::string>> rows;  // caption, name
  if (Ref<ILayerGRF> layer = ObjLayerGrf())
    if (auto app = QueryInterface<IGrfAppInterfaceEx>(layer->App())) {
      TStringList list;
      app->StyleList(ActiveStyleTheme(), list, ObjKind);
      for (int i = 0; i < list.Count(); ++i) rows.push_back({list.ValueFromIndex(i), list.Names(i)});
    }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return AnsiCompareText(a.first, b.first) < 0; });
  Combo->addItem(QString::fromUtf8("Bez stylu"), QString());
  for (const auto& r : rows) Combo->addItem(Q(r.first), Q(r.second));
  Combo->setCurrentIndex(0);
}

void TTbGrfAttributes::FillDefLinkList(const TItem& Item) {
  QComboBox* c = Item.Combo;
  Ref<IGrfObject> obj = GetEditedObject();
  c->clear();
  if (!obj) return;
  const TGrfDrawCfg cfg = DrawCfg(obj);
  const bool styled = ObjectStyled(obj);
  FObjLinkTable = styled ? cfg.StylesLinkTable : cfg.LinkTable;
  std::vector<std::string> names;
  if (auto links = QueryInterface<INVLinkTable>(FObjLinkTable))
    for (int i = 0; i < links->LinkCount(); ++i) names.push_back(links->GetLinkName(i));
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
  c->addItem(QString::fromUtf8(styled ? "Soubor stylů" : "Aktivní soubor"));
  for (const std::string& n : names) c->addItem(Q(n));
  c->setCurrentIndex(0);
}

void TTbGrfAttributes::FillItemList(const TItem& Item) {
  const TGrfAttrType type = GrfAttrDefs[Item.Kind()].AttrType;
  Ref<IGrfObject> obj = GetEditedObject();
  switch (type) {
    case atStyle:
      if (Item.Combo) FillStyleList(Item.Combo, obj ? obj->Kind() : FLastObjKind);
      break;
    case atDefLink:
      if (Item.Combo) FillDefLinkList(Item);
      break;
    case atColor:
    case atOwnColor: {
      FObjPalette = nullptr;
      if (obj) {
        if (Ref<IMapObjServices> s = ObjServices())
          if (Ref<IGRFCache> cache = s->GRFCache())
            FObjPalette = QueryInterface<IObjPalette>(cache->CreateDefinition(ltGrf, obj->Table(), 130));
        if (!FObjPalette) FObjPalette = DrawCfg(obj).Palette;
      }
      const int count = FObjPalette ? FObjPalette->ColorCount() : 0;
      int cols = 8;
      if (auto p = QueryInterface<INVPalette>(FObjPalette)) cols = p->ColumnCount();
      if (Item.Palette) {
        Item.Palette->SetColorCount(count);
        Item.Palette->SetColCountValue(cols);
      }
      if (TItem* s = Find(Item.Kind(), irEditor, ivColorSpin)) s->Spin->setMaximum(std::max(0, count - 1));
      break;
    }
    default: break;
  }
}

// --- reading and writing ------------------------------------------------------------------------

double TTbGrfAttributes::DefDimension(TGrfAttrKind Kind) {
  switch (Kind) {
    case akLineCustomZoomWidth:
    case akLineCustomZoomLength:
      if (auto d = QueryInterface<IObjLineDef>(FObjLineDef)) return Kind == akLineCustomZoomWidth ? d->Width() : d->Length();
      return 0;
    case akFillingCustomZoomWidth:
    case akFillingCustomZoomHeight:
      if (auto d = QueryInterface<IObjHatchDef>(FObjFillingDef))
        return Kind == akFillingCustomZoomWidth ? d->Width() : d->Height();
      return 0;
    default: return 0;
  }
}

void TTbGrfAttributes::ReadItem(const TItem& Item) {
  Ref<IGrfObject> obj = GetEditedObject();
  if (!obj || Item.Tag == 0) return;
  BeginUpdate();
  const TGrfAttrKind kind = Item.Kind();
  const TGrfAttrType type = GrfAttrDefs[kind].AttrType;
  if (Item.Role() == irEditor && (type == atStyle || type == atDefLink || type == atDefNumber || type == atParams)) {
    ReadSpecial(Item, obj);
  } else if (Item.Role() == irEditor || Item.Role() == irUnit) {
    TAttrContext ctx;
    ctx.Variant = Item.Variant();
    ctx.Role = Item.Role();
    ctx.AngleFormat = AngleFormat();
    ctx.DefDimension = DefDimension(kind);
    ctx.Stored = obj->GetAttributeByKind(kind);
    TAttrEdit e;
    if (ReadAttrValue(type, ctx.Stored, ctx, e)) {
      if (Item.Role() == irUnit) {
        if (Item.Combo) Item.Combo->setCurrentIndex(e.Unit);
      } else if (type == atMapSize && Item.Spin) {
        const TAttrSpinRange r = MapSizeRange(static_cast<TMapUnit>(e.Unit), EditedDefinitionKind());
        SetSpinRange(Item.Spin, r);
        Item.Spin->setValue(e.Number);
      } else if (type == atOwnPenSize && Item.Spin) {
        SetSpinRange(Item.Spin, OwnPenSizeRange(e.Unit));
        Item.Spin->setValue(e.Number);
      } else if ((type == atColor || type == atOwnColor)) {
        if (Item.Spin) Item.Spin->setValue(e.Index);
        if (Item.Palette) Item.Palette->PutColorIndex(e.Index);
      } else if (type == atBoolean && Item.Button) {
        if (kind == akLineCustomZoomLock || kind == akFillingCustomZoomLock) {
          if (FStarting) {
            const bool line = kind == akLineCustomZoomLock;
            const double a = AttrToFloat(obj->GetAttributeByKind(line ? akLineCustomZoomWidth : akFillingCustomZoomWidth));
            const double b =
                AttrToFloat(obj->GetAttributeByKind(line ? akLineCustomZoomLength : akFillingCustomZoomHeight));
            Item.Button->setChecked(AttrZoomsEqual(a, b));
          }
        } else {
          Item.Button->setChecked(e.Checked);
        }
      } else if (type == atFontName && Item.Combo) {
        const int i = Item.Combo->findText(Q(e.Text));
        Item.Combo->setCurrentIndex(i);
        if (i < 0 && Item.Combo->isEditable()) Item.Combo->setEditText(Q(e.Text));
      } else if ((type == atFontStyles || type == atFontHorzJustification || type == atFontVertJustification) &&
                 Item.Button) {
        Item.Button->setChecked(e.Checked);
      } else if (type == atLineCapZoom && Item.Combo) {
        Item.Combo->setCurrentIndex(e.Index);
      } else if (type == atDisplayMode && Item.DropDown) {
        Item.DropDown->SetItemIndex(e.Index);
      } else if (Item.Combo) {
        Item.Combo->setCurrentIndex(e.Index);
      } else if (Item.Spin) {
        if (type == atPercentAsSize && Item.Variant() == ivAsSize && ctx.DefDimension == 0) Item.Spin->setMinimum(0);
        Item.Spin->setValue(e.Number);
      }
    }
  }
  ItemChanged(Item);
  UpdateItemHint(Item);
  EndUpdate();
}

void TTbGrfAttributes::KeepTextInPlace(const Ref<IGrfObject>& Obj, TGrfAttrKind Kind, const TVariant& Value) {
  auto text = QueryInterface<IGrfText>(Obj);
  IMapWindows* windows = ViewMapWindows();
  IMapWindow* window = windows ? windows->Active() : nullptr;
  if (!text || !window || !window->GetProjection()) return;
  // The anchor moves so that the string stays where it was drawn under the old alignment.
  const auto horz = static_cast<std::uint8_t>(AttrToInt(Obj->GetAttributeByKind(akFontHorzJustification)));
  const auto vert = static_cast<std::uint8_t>(AttrToInt(Obj->GetAttributeByKind(akFontVertJustification)));
  const auto now = static_cast<std::uint8_t>(AttrToInt(Value));
  const TJustification j =
      Kind == akFontHorzJustification ? MakeJustification(now, vert) : MakeJustification(horz, now);
  text->SetOrigin(text->OriginForJustification(j, window->GetProjection(), DrawCfg(Obj)));
  window->RedrawModes();
}

bool TTbGrfAttributes::SameAsShown(const TItem& Item, TGrfAttrType Type, const TAttrContext& Ctx, const TAttrEdit& Edit) {
  if (Type == atStyle || Type == atDefLink || Type == atDefNumber || Type == atParams) return false;
  TAttrEdit shown;
  if (!ReadAttrValue(Type, Ctx.Stored, Ctx, shown)) return false;
  if (Item.Role() == irUnit) return Item.Combo && shown.Unit == Edit.Unit;
  if (Item.Spin) {
    const double scale = std::pow(10.0, Item.Spin->decimals());
    const double number = Type == atColor || Type == atOwnColor ? shown.Index : shown.Number;
    return std::round(number * scale) == std::round(Edit.Number * scale);
  }
  if (Item.Button) return shown.Checked == Edit.Checked;
  if (Type == atFontName) return shown.Text == Edit.Text;
  return shown.Index == Edit.Index;
}

void TTbGrfAttributes::WriteItem(const TItem& Item) {
  // The search button only opens the picker; the number's list writes the choice.
  if (FUpdating > 0 || Item.Tag == 0 || Item.Variant() == ivDefSearch) return;
  // A unit label shows a unit; only a unit list is edited.
  if (Item.Role() == irUnit && !Item.Combo) return;
  Ref<IGrfObject> obj = GetEditedObject();
  if (!obj) return;
  const TGrfAttrKind kind = Item.Kind();
  const TGrfAttrType type = GrfAttrDefs[kind].AttrType;
  const std::int32_t theme = ActiveStyleTheme();
  TAttrContext ctx;
  ctx.Variant = Item.Variant();
  ctx.Role = Item.Role();
  ctx.AngleFormat = AngleFormat();
  ctx.DefDimension = DefDimension(kind);
  ctx.Stored = type == atStyle ? TVariant(obj->GetStyle(theme)) : obj->GetAttributeByKind(kind);
  TAttrEdit e;
  if (Item.Spin) {
    e.Number = Item.Spin->value();
    e.Index = static_cast<int>(std::lround(Item.Spin->value()));
  }
  if (Item.Palette) e.Index = Item.Palette->ColorIndex();
  if (Item.DropDown) e.Index = Item.DropDown->ItemIndex();
  if (Item.Button) e.Checked = Item.Button->isChecked();
  if (Item.Combo) {
    e.Index = Item.Combo->currentIndex();
    e.Unit = Item.Combo->currentIndex();
    e.Text = S(Item.Combo->currentText());
  }
  switch (type) {
    case atStyle: e.Text = StyleText(Item.Combo); break;
    case atDefLink:
      if (Item.Combo->currentIndex() == 0 && Item.Combo->currentText() == Item.Combo->itemText(0)) e.Text.clear();
      break;
    case atDefNumber: {
      const int row = Item.Combo->currentIndex();
      e.Index = row >= 0 && Item.Combo->currentText() == Item.Combo->itemText(row) ? Item.Combo->itemData(row).toInt() : 0;
      break;
    }
    case atParams: e.Text = FParamsList.CommaText(); break;
    case atFontHorzJustification:
    case atFontVertJustification:
      if (!e.Checked) return;  // the button that lost the check writes nothing
      break;
    default: break;
  }
  TVariant value;
  if (!WriteAttrValue(type, e, ctx, value)) {
    // Nothing to write (a size over a definition of no size): the editor shows the object again.
    ReadItem(Item);
    return;
  }
  // An edit that leaves what the editor shows of the stored value as it is (a list's row chosen
  // again, a typed text confirmed unchanged, a percentage of an opacity between two whole
  // percents) is no change of the object and no undo step. A check box still drives its
  // dependent items (the ratio lock copies the width).
  if (AttrValueText(value) == AttrValueText(ctx.Stored) || SameAsShown(Item, type, ctx, e)) {
    if (type == atBoolean) ItemChanged(Item);
    UpdateItemHint(Item);
    return;
  }
  if (kind == akFontHorzJustification || kind == akFontVertJustification) KeepTextInPlace(obj, kind, value);
  if (type == atStyle)
    obj->SetStyle(theme, AttrToText(value));
  else
    obj->SetAttributeByKind(kind, value);
  ItemChanged(Item);
  UpdateItemHint(Item);
  if (type != atDefLink && type != atDimensionUnits) {
    SaveMemory("změna atributu " + std::string(GrfAttrDefs[kind].Caption));
    RedrawAllModes();
  }
  if (Ref<IViewGUI> gui = ViewGUIMgr()) {
    gui->RefreshControls();
    gui->UpdateControls();
  }
}

// --- dependent items ----------------------------------------------------------------------------

void TTbGrfAttributes::ApplySizeUnit(TGrfAttrKind Kind, std::uint8_t Variant, TMapUnit Unit) {
  TItem* it = Find(Kind, irEditor, Variant);
  if (!it || !it->Spin) return;
  TAttrSpinRange r = MapSizeRange(Unit, EditedDefinitionKind());
  if (Kind == akFillingCustomMoveY || Kind == akFillingCustomMoveX) {
    r.Min = -r.Max;
    if (Unit == muMeter) r.Increment = 0.1;
  }
  // A definition of no size shows its zoom as the size 0.
  if (Variant == ivAsSize && DefDimension(Kind) == 0) r.Min = 0;
  // A value the new range limits is no edit of its own.
  BeginUpdate();
  SetSpinRange(it->Spin, r);
  EndUpdate();
  if (TItem* u = Find(Kind, irUnit, Variant))
    if (u->Label) u->Label->setText(Q(" " + std::string(MapUnitSigns[Unit <= muDynamic ? Unit : muMeter])));
}

void TTbGrfAttributes::ItemChanged(const TItem& Item) {
  Ref<IGrfObject> obj = GetEditedObject();
  if (!obj) return;
  const TGrfAttrKind kind = Item.Kind();
  const TGrfAttrType type = GrfAttrDefs[kind].AttrType;
  const bool updating = FUpdating > 0;
  const bool allow = AllowEditAttributes();
  const bool styled = ObjectStyled(obj);
  if (Item.Role() == irUnit) {
    if (type == atMapSize && Item.Combo) {
      TItem* spin = Find(kind, irEditor, ivOnly);
      const auto unit = static_cast<TMapUnit>(std::clamp(Item.Combo->currentIndex(), 0, 3));
      if (spin && spin->Spin) {
        TAttrSpinRange r = MapSizeRange(unit, EditedDefinitionKind());
        const bool zeroMin = kind == akDimensionTextSpace || kind == akDimensionLeaderRip ||
                             kind == akDimensionLeaderLap ||
                             (kind == akLineWidth && (obj->Kind() == 4 || obj->Kind() == 7));
        if (zeroMin) r.Min = 0;
        BeginUpdate();
        SetSpinRange(spin->Spin, r);
        EndUpdate();
      }
      if (kind == akLabelFontHeight)
        for (TGrfAttrKind k : {akLabelMoveY, akLabelMoveX})
          if (TItem* u = Find(k, irUnit, ivOnly))
            if (u->Label) u->Label->setText(Q(" " + std::string(MapUnitSigns[unit])));
    } else if (type == atOwnPenSize && Item.Combo) {
      TItem* spin = Find(kind, irEditor, ivOnly);
      const int unit = Item.Combo->currentIndex();
      if (spin && spin->Spin) {
        BeginUpdate();
        SetSpinRange(spin->Spin, OwnPenSizeRange(unit));
        EndUpdate();
        spin->Action->setEnabled(unit != 0 && allow);
      }
    }
    return;
  }
  if (Item.Role() != irEditor) return;
  switch (type) {
    case atBoolean:
      if ((kind == akLineCustomZoomLock || kind == akFillingCustomZoomLock) && Item.Button && Item.Button->isChecked() &&
          !updating) {
        const bool line = kind == akLineCustomZoomLock;
        TItem* from = Find(line ? akLineCustomZoomWidth : akFillingCustomZoomWidth, irEditor, ivAsSize);
        TItem* to = Find(line ? akLineCustomZoomLength : akFillingCustomZoomHeight, irEditor, ivAsSize);
        if (from && to) to->Spin->setValue(from->Spin->value());
      }
      break;
    case atPercentAsSize:
      if (!updating) {
        const bool line = kind == akLineCustomZoomWidth || kind == akLineCustomZoomLength;
        TItem* lock = Find(line ? akLineCustomZoomLock : akFillingCustomZoomLock, irEditor, ivOnly);
        if (lock && lock->Button && lock->Button->isChecked()) {
          TGrfAttrKind partner = kind == akLineCustomZoomWidth     ? akLineCustomZoomLength
                                 : kind == akLineCustomZoomLength  ? akLineCustomZoomWidth
                                 : kind == akFillingCustomZoomWidth ? akFillingCustomZoomHeight
                                                                    : akFillingCustomZoomWidth;
          TItem* other = Find(partner, irEditor, Item.Variant());
          if (other && other->Spin && Item.Spin && other->Spin->value() != Item.Spin->value())
            other->Spin->setValue(Item.Spin->value());
        }
      }
      break;
    case atMapUnit: {
      const auto unit = static_cast<TMapUnit>(std::clamp(Item.Combo ? Item.Combo->currentIndex() : 0, 0, 3));
      if (kind == akLineCustomUnit) {
        ApplySizeUnit(akLineCustomZoomWidth, ivAsSize, unit);
        ApplySizeUnit(akLineCustomZoomLength, ivAsSize, unit);
      } else if (kind == akFillingCustomUnit) {
        ApplySizeUnit(akFillingCustomZoomWidth, ivAsSize, unit);
        ApplySizeUnit(akFillingCustomZoomHeight, ivAsSize, unit);
        ApplySizeUnit(akFillingCustomMoveY, ivOnly, unit);
        ApplySizeUnit(akFillingCustomMoveX, ivOnly, unit);
      }
      break;
    }
    case atColor:
    case atOwnColor: {
      BeginUpdate();
      TItem* spin = Find(kind, irEditor, ivColorSpin);
      TItem* palette = Find(kind, irEditor, ivColorPalette);
      if (spin && palette) {
        if (Item.Variant() == ivColorSpin)
          palette->Palette->PutColorIndex(static_cast<int>(std::lround(spin->Spin->value())));
        else
          spin->Spin->setValue(palette->Palette->ColorIndex());
        UpdateItemHint(*spin);
      }
      EndUpdate();
      break;
    }
    case atStyle: {
      // A styled object takes its look from the style: the other editors only without one.
      // Inside a definition the font group stays enabled (the definition's texts keep their font).
      const bool plain = StyleText(Item.Combo).empty();
      const bool fontAlways = EditedDefinitionKind() != 0;
      for (TItem& it : FItems)
        if (it.Tag != 0 && it.Kind() != akStyle && (it.Role() == irEditor || it.Role() == irUnit))
          it.Action->setEnabled((plain && allow) || (fontAlways && it.Group() == agFont));
      break;
    }
    case atDefLink: DefLinkChanged(Item); break;
    case atDefNumber: DefNumberChanged(Item); break;
    case atParams:
      Item.Action->setEnabled(FParamsList.Count() > 0 && [&] {
        auto edit = QueryInterface<IOMEdit>(GetEditMode());
        return edit && (edit->GetAllowEditAttributes() || edit->GetAllowEditParams());
      }());
      break;
    case atDimensionUnits: {
      const int most = DimensionUnitMaxDecimals(Item.Combo ? Item.Combo->currentIndex() : 0);
      if (TItem* places = Find(akDimensionDecimalPlaces, irEditor, ivOnly)) {
        // The spin limits its value to the new maximum itself; that is no edit of its own.
        BeginUpdate();
        places->Spin->setMaximum(most);
        EndUpdate();
        if (AttrToInt(obj->GetAttributeByKind(akDimensionDecimalPlaces)) > most) {
          // Lowered with the unit's change, in the same undo step.
          DisableSaveMemory();
          obj->SetAttributeByKind(akDimensionDecimalPlaces, TVariant(most));
          BeginUpdate();
          places->Spin->setValue(most);
          EndUpdate();
          EnableSaveMemory();
        }
        places->Action->setEnabled(most != 0 && allow);
      }
      if (!updating) {
        SaveMemory("změna atributu " + std::string(GrfAttrDefs[kind].Caption));
        RedrawAllModes();
      }
      break;
    }
    case atDisplayMode: {
      if (kind != akLineMode && kind != akFillingMode) break;
      const int entry = Item.DropDown ? Item.DropDown->ItemIndex() : 0;
      const bool line = kind == akLineMode;
      const TGrfAttrKinds standard = line ? LineStandardKinds : FillingStandardKinds;
      const TGrfAttrKinds custom = line ? LineCustomKinds : FillingCustomKinds;
      if (entry == 1) {
        FSets.Visible |= standard & FSets.All;
        FSets.Visible &= ~custom;
      } else if (entry == 2) {
        FSets.Visible |= custom & FSets.All;
        FSets.Visible &= ~standard;
        if (EditedDefinitionKind() != 0) FSets.Visible.reset(line ? akLineCustomDefLink : akFillingCustomDefLink);
      }
      const bool on = entry != 0 && allow && !styled;
      const TGrfAttrGroup g1 = line ? agLine : agFilling;
      const TGrfAttrGroup g2 = line ? agLineCustom : agFillingCustom;
      for (TItem& it : FItems)
        if (it.Tag != 0 && (it.Group() == g1 || it.Group() == g2) && it.Role() == irEditor) it.Action->setEnabled(on);
      if (entry == 1) {
        if (TItem* d = Find(line ? akLineDashStyle : akFillingHatchStyle, irEditor, ivOnly)) {
          const TItem copy = *d;
          ItemChanged(copy);
        }
      }
      if (!updating) {
        BeginUpdate();
        EndUpdate();  // the visible set changed: the items follow it
      }
      break;
    }
    case atHatchStyle: {
      const bool on = Item.Combo && Item.Combo->currentIndex() != 0 && allow && !styled;
      for (TGrfAttrKind k : {akFillingHatchAngle, akFillingBgColor, akFillingBgOpacity})
        for (TItem& it : FItems)
          if (it.Tag != 0 && it.Kind() == k && it.Role() == irEditor) it.Action->setEnabled(on);
      break;
    }
    default: break;
  }
}

// --- hints --------------------------------------------------------------------------------------

void TTbGrfAttributes::UpdateItemHint(const TItem& Item) {
  if (Item.Tag == 0) return;
  const TGrfAttrKind kind = Item.Kind();
  const TGrfAttrDef& def = GrfAttrDefs[kind];
  const std::string caption(def.Caption);
  auto setHint = [&](QWidget* W, const std::string& Hint) {
    if (W) W->setToolTip(Q(Hint));
  };
  QWidget* w = Item.Spin ? static_cast<QWidget*>(Item.Spin)
               : Item.Combo ? static_cast<QWidget*>(Item.Combo)
               : Item.Button ? static_cast<QWidget*>(Item.Button)
               : Item.Label;
  if (Item.Role() == irUnit) {
    if (def.AttrType == atMapAngle && Item.Label)
      Item.Label->setText(Q(" " + std::string(MapAngleFormatSigns[AngleFormat()])));
    return;
  }
  switch (def.AttrType) {
    case atBoolean:
      if (!Item.Button) break;
      if (kind == akPictureMonochromeUse) {
        const bool on = Item.Button->isChecked();
        setHint(Item.Button, on ? "Jednou barvou" : "Barevné");
        Item.Button->setProperty("ImageIndex", on ? 273 : 274);
      } else if (kind == akLineCustomZoomLock || kind == akFillingCustomZoomLock) {
        Item.Button->setProperty("ImageIndex", Item.Button->isChecked() ? 279 : 280);
      }
      break;
    case atColor:
    case atOwnColor: {
      TItem* spin = Find(kind, irEditor, ivColorSpin);
      TItem* palette = Find(kind, irEditor, ivColorPalette);
      if (!spin || !palette) break;
      const int index = static_cast<int>(std::lround(spin->Spin->value()));
      const std::string hint = def.AttrType == atOwnColor && index == -1 ? std::string("Barva nezměněna")
                                                                        : palette->Palette->CellHint(index);
      setHint(spin->Spin, hint);
      palette->Palette->setToolTip(Q(hint));
      palette->Palette->Button()->setToolTip(Q(hint));
      break;
    }
    case atMapAngle:
      if (Item.Spin) {
        const TAttrSpinRange r = AngleRange(AngleFormat());
        SetSpinRange(Item.Spin, r);
      }
      if (TItem* u = Find(kind, irUnit, ivOnly))
        if (u->Label) u->Label->setText(Q(" " + std::string(MapAngleFormatSigns[AngleFormat()])));
      break;
    case atOwnPenSize:
      setHint(w, Item.Spin && Item.Spin->value() == -1 ? caption + " nezměněna" : caption);
      break;
    case atOwnOpacity:
      setHint(w, Item.Spin && Item.Spin->value() == -1 ? caption + " nezměněno" : caption);
      break;
    case atDisplayMode:
      if (Item.DropDown) {
        const int i = Item.DropDown->ItemIndex();
        const std::string entry = i >= 0 && i < 3 ? std::string(DisplayModeCaptions[static_cast<std::size_t>(i)]) : "";
        Item.DropDown->Button()->setToolTip(Q(Format("%s (%s)", caption, entry)));
      }
      break;
    case atDashStyle:
      if (Item.Combo) {
        const int i = Item.Combo->currentIndex();
        const std::string name =
            i >= 0 && i < static_cast<int>(DashStyleNames.size()) ? std::string(DashStyleNames[static_cast<std::size_t>(i)])
                                                                    : S(Item.Combo->itemData(i, Qt::ToolTipRole).toString());
        setHint(w, Format("%s (%s)", caption, name));
      }
      break;
    case atLineCapStyle:
    case atLineCapShift:
    case atDashCapStyle:
      if (Item.Combo)
        setHint(w, Format("%s (%s)", caption,
                          S(Item.Combo->itemData(Item.Combo->currentIndex(), Qt::ToolTipRole).toString())));
      break;
    case atLineCapZoom:
      if (Item.Combo) {
        const int i = std::clamp(Item.Combo->currentIndex(), 0, 2);
        if (Item.Variant() == ivCapWidth)
          setHint(w, "Rozšíření začátku (" + std::string(LineCapWidthTexts[static_cast<std::size_t>(i)]) + ")");
        else
          setHint(w, "Protažení začátku (" + std::string(LineCapLengthTexts[static_cast<std::size_t>(i)]) + ")");
      }
      break;
    case atStyle:
      if (Item.Combo) {
        const int row = Item.Combo->currentIndex();
        const bool selected = row >= 0 && Item.Combo->currentText() == Item.Combo->itemText(row);
        setHint(w, Format("%s (%s)", caption, S(selected ? Item.Combo->itemText(row) : Item.Combo->currentText())));
      }
      break;
    case atDefLink:
      if (Item.Combo) {
        const TJivFullName t = DefLinkTable(DefKindOfAttr(kind));
        setHint(w, Format("%s (%s)", caption, Format("%s->%s", t.DatabaseName, t.TableName)));
      }
      break;
    case atDefNumber:
      if (Item.Combo && Item.Variant() == ivDefNumber) setHint(w, Format("%s (%s)", caption, S(Item.Combo->currentText())));
      break;
    default: break;
  }
}

// --- style, definitions and parameters ----------------------------------------------------------

std::string TTbGrfAttributes::StyleText(QComboBox* Combo) {
  if (!Combo) return {};
  const int row = Combo->currentIndex();
  // A typed text that is no row's caption is the name itself.
  if (row >= 0 && Combo->currentText() == Combo->itemText(row)) return S(Combo->itemData(row).toString());
  for (int i = 0; i < Combo->count(); ++i)
    if (Combo->itemText(i) == Combo->currentText()) return S(Combo->itemData(i).toString());
  return S(Combo->currentText());
}

void TTbGrfAttributes::ReadSpecial(const TItem& Item, const Ref<IGrfObject>& Obj) {
  const TGrfAttrKind kind = Item.Kind();
  switch (GrfAttrDefs[kind].AttrType) {
    case atStyle: {
      const std::string name = Obj->GetStyle(ActiveStyleTheme());
      const int row = Item.Combo->findData(Q(name));
      if (row >= 0)
        Item.Combo->setCurrentIndex(row);
      else
        Item.Combo->setEditText(Q(name));
      break;
    }
    case atDefLink: {
      const std::string link = AttrToText(Obj->GetAttributeByKind(kind));
      if (link.empty()) {
        Item.Combo->setCurrentIndex(0);
      } else {
        const int row = Item.Combo->findText(Q(link));
        if (row > 0)
          Item.Combo->setCurrentIndex(row);
        else
          Item.Combo->setEditText(Q(link));
      }
      break;
    }
    case atDefNumber: {
      if (Item.Variant() != ivDefNumber) break;
      const int number = static_cast<int>(AttrToInt(Obj->GetAttributeByKind(kind)));
      const int row = Item.Combo->findData(number);
      if (row >= 0)
        Item.Combo->setCurrentIndex(row);
      else
        Item.Combo->setEditText(Q(std::to_string(number)));
      break;
    }
    case atParams: {
      auto point = QueryInterface<IGrfPoint>(Obj);
      for (int i = 0; i < FParamsList.Count(); ++i) {
        const std::string name = FParamsList.Names(i);
        const std::string value = point ? point->GetParameter(name) : std::string();
        FParamsList.SetValueFromIndex(i, value.empty() ? " " : value);
      }
      break;
    }
    default: break;
  }
}

void TTbGrfAttributes::DefLinkChanged(const TItem& Item) {
  Ref<IGrfObject> obj = GetEditedObject();
  if (!obj || !Item.Combo) return;
  const TGrfKind defKind = DefKindOfAttr(Item.Kind());
  const TGrfAttrKind numberKind = NumberKindOfLink(Item.Kind());
  TItem* numbers = Find(numberKind, irEditor, ivDefNumber);
  if (numbers) {
    BeginUpdate();
    numbers->Combo->clear();
    EndUpdate();
  }
  const TGrfDrawCfg cfg = DrawCfg(obj);
  const bool styled = ObjectStyled(obj);
  const int row = Item.Combo->currentIndex();
  const bool own = row == 0 && Item.Combo->currentText() == Item.Combo->itemText(0);
  TJivFullName& table = FDefLinkTable[defKind - 134];
  if (!own) {
    const std::string text = S(Item.Combo->currentText());
    table = FObjLinkTable ? FObjLinkTable->LinkTable(text) : TJivFullName{};
  } else {
    table = styled ? GrfDrawCfgLinkTable(cfg, true, "") : obj->Table();
  }
  if (numbers && !table.DatabaseName.empty() && !table.TableName.empty()) {
    TGrfDefinitionList defs;
    std::string error;
    if (ReadGrfDefinitions(table, defKind, defs, error)) {
      std::stable_sort(defs.begin(), defs.end(), [](const TGrfDefinitionEntry& a, const TGrfDefinitionEntry& b) {
        return AnsiCompareText(a.Name, b.Name) < 0;
      });
      BeginUpdate();
      for (const TGrfDefinitionEntry& d : defs) numbers->Combo->addItem(Q(d.Name), d.Number);
      EndUpdate();
    }
  }
  if (FUpdating > 0) return;
  // The user chose another file: its first definition (by name), or none.
  std::int32_t number = 0;
  if (numbers && numbers->Combo->count() > 0) {
    BeginUpdate();
    numbers->Combo->setCurrentIndex(0);
    const TItem copy = *numbers;
    DefNumberChanged(copy);
    EndUpdate();
    number = numbers->Combo->itemData(0).toInt();
  }
  obj->SetAttributeByKind(numberKind, TVariant(number));
  SaveMemory("změna atributu " + std::string(GrfAttrDefs[Item.Kind()].Caption));
  RedrawAllModes();
}

void TTbGrfAttributes::DefNumberChanged(const TItem& Item) {
  Ref<IGrfObject> obj = GetEditedObject();
  if (!obj || Item.Variant() != ivDefNumber) return;
  const TGrfAttrKind kind = Item.Kind();
  const TGrfKind defKind = DefKindOfAttr(kind);
  const TGrfDrawCfg cfg = DrawCfg(obj);
  // The object's attributes through its style (the style editor's choice is already written).
  const std::string link = AttrToText(obj->GetAttributeByKind(LinkKindOfNumber(kind)));
  const std::int32_t number = static_cast<std::int32_t>(AttrToInt(obj->GetAttributeByKind(kind)));
  const TJivFullName table = GrfDrawCfgLinkTable(cfg, ObjectStyled(obj), link);
  Ref<IInterface> def;
  if (!table.TableName.empty())
    if (Ref<IMapObjServices> s = ObjServices())
      if (Ref<IGRFCache> cache = s->GRFCache()) def = cache->CreateNumberedDefinition(ltGrf, table, number, defKind);
  (defKind == 135 ? FObjLineDef : defKind == 136 ? FObjFillingDef : FObjPointDef) = def;
  if (kind != akPointDefNumber) return;
  FParamsList.Clear();
  if (!table.TableName.empty())
    if (auto pointDef = QueryInterface<INVPointDef>(def))
      for (int i = 0; i < pointDef->GetParametersCount(); ++i) FParamsList.Add(pointDef->GetParameterName(i) + "=");
  if (FParamsList.Count() == 0)
    if (auto point = QueryInterface<IGrfPoint>(obj)) point->ParametersClear();
  if (TItem* params = Find(akPointParams, irEditor, ivOnly)) {
    auto edit = QueryInterface<IOMEdit>(GetEditMode());
    params->Action->setEnabled(FParamsList.Count() > 0 && edit &&
                               (edit->GetAllowEditAttributes() || edit->GetAllowEditParams()));
  }
}

void TTbGrfAttributes::DefSearchClick(TGrfAttrKind Kind) {
  TItem* numbers = Find(Kind, irEditor, ivDefNumber);
  if (!numbers) return;
  const int row = numbers->Combo->currentIndex();
  std::int32_t number = row >= 0 ? numbers->Combo->itemData(row).toInt() : 0;
  const TGrfKind defKind = DefKindOfAttr(Kind);
  std::string name;
  if (!TDefSelectDlg::Select(DefLinkTable(defKind), defKind, name, number)) return;
  const int found = numbers->Combo->findData(number);
  if (found < 0) return;
  numbers->Combo->setCurrentIndex(found);
  const TItem copy = *numbers;
  WriteItem(copy);
}

void TTbGrfAttributes::ParamsClick() {
  if (FParamsList.Count() == 0) return;
  std::unique_ptr<IInputEditDlg> dlg = CreateInputEditDlg(MainForm());
  if (!dlg) return;
  std::vector<std::string> values(static_cast<std::size_t>(FParamsList.Count()));
  for (int i = 0; i < FParamsList.Count(); ++i) {
    values[static_cast<std::size_t>(i)] = FParamsList.ValueFromIndex(i);
    dlg->AddMemo(FParamsList.Names(i), 200, 0, values[static_cast<std::size_t>(i)], 32);
  }
  if (!dlg->Execute("Nastavení parametrů")) return;
  for (int i = 0; i < FParamsList.Count(); ++i) FParamsList.SetValueFromIndex(i, values[static_cast<std::size_t>(i)]);
  if (const TItem* params = Find(akPointParams, irEditor, ivOnly)) {
    const TItem copy = *params;
    WriteItem(copy);
  }
}

void RegisterAttrToolBars(TMapGUI& Gui) {
  Gui.RegisterToolBar(TTbGrfAttributes::StaticClassName, [](QWidget* o) { return new TTbGrfAttributes(o); });
}

}  // namespace korvi
