#include "objects/attributes/T_GrfAttrEditLink.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

#include "base/R_CoordText.h"
#include "base/R_Conv.h"
#include "base/R_Log.h"
#include "rtl/Format.h"
#include "ui/I_MapToolBar.h"
#include "ui/crColorPalette.h"

namespace korvi {

namespace {

// Up and Down leave the editor: the tree gets the focus and the key, and moves to the next row.
class TGrfAttrKeyFilter : public QObject {
public:
  TGrfAttrKeyFilter(TcrCustomTreeView* Tree) : QObject(Tree), FTree(Tree) {}
  bool eventFilter(QObject* Watched, QEvent* E) override {
    if (E->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(E);
    if ((k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) && k->modifiers() == Qt::NoModifier) {
      QPointer<TcrCustomTreeView> tree = FTree;
      const int key = k->key();
      tree->setFocus();
      tree->SetFocusedColumn(1);
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(tree, &press);
      return true;
    }
    // Return and Enter end the edit with the value typed and stay in the tree: left to the
    // control, they reached the dialog's default button and closed the dialog. A list or palette
    // that is open takes them for its own choice.
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !InPopup(Watched)) {
      if (auto* spin = SpinOf(Watched)) spin->interpretText();
      QPointer<TcrCustomTreeView> tree = FTree;
      if (tree->IsEditing()) tree->EndEditNode();
      if (tree) tree->setFocus(Qt::OtherFocusReason);
      return true;
    }
    if (k->key() == Qt::Key_Backtab || (k->key() == Qt::Key_Tab && (k->modifiers() & Qt::ShiftModifier))) {
      if (FTree->hasFocus()) FTree->SetFocusedColumn(0);
    }
    return false;
  }

private:
  static bool InPopup(QObject* Watched) {
    auto* w = qobject_cast<QWidget*>(Watched);
    return w && w->window() && w->window()->windowType() == Qt::Popup;
  }
  // The number edit of the watched control (the edit itself or its line edit).
  static QAbstractSpinBox* SpinOf(QObject* Watched) {
    for (QObject* o = Watched; o; o = o->parent())
      if (auto* s = qobject_cast<QAbstractSpinBox*>(o)) return s;
    return nullptr;
  }
  QPointer<TcrCustomTreeView> FTree;
};

const std::vector<std::string>& ListItems(TGrfAttrType Type, TGrfKind ObjKind) {
  static const std::vector<std::string> none;
  static const std::vector<std::string> units(MapUnitNames.begin(), MapUnitNames.end());
  static const std::vector<std::string> adaptation(TextAdaptationCaptions.begin(), TextAdaptationCaptions.end());
  static const std::vector<std::string> dimUnits(GrfAttrDimensionUnitNames.begin(), GrfAttrDimensionUnitNames.end());
  static const std::vector<std::string> arrows(GrfAttrArrowStyleNames.begin(), GrfAttrArrowStyleNames.end());
  static const std::vector<std::string> dashes(GrfAttrDashStyleNames.begin(), GrfAttrDashStyleNames.end());
  static const std::vector<std::string> caps(LineCapNames.begin(), LineCapNames.end());
  static const std::vector<std::string> shifts(CapShiftNames.begin(), CapShiftNames.end());
  static const std::vector<std::string> dashCaps(DashCapNames.begin(), DashCapNames.end());
  static const std::vector<std::string> layouts(LineLayoutNames.begin(), LineLayoutNames.end());
  static const std::vector<std::string> crosses(CrossKindCaptions.begin(), CrossKindCaptions.end());
  static const std::vector<std::string> hatches = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 24; ++i) v.push_back(std::to_string(i));
    return v;
  }();
  switch (Type) {
    case atMapUnit: return units;
    case atTextAdaptation: return adaptation;
    case atDimensionUnits: return dimUnits;
    case atDimensionArrowStyle: return arrows;
    case atDashStyle: return dashes;
    case atLineCapStyle: return caps;
    case atLineCapShift: return shifts;
    case atDashCapStyle: return dashCaps;
    case atLineLayout: return layouts;
    case atHatchStyle: return hatches;
    case atCross: return crosses;
    default: return none;
  }
}

QString Q(const std::string& S) { return QString::fromStdString(S); }
QString Q(std::string_view S) { return QString::fromUtf8(S.data(), static_cast<int>(S.size())); }

// The items of a drawn list show the sample of their choice (black; the list's selection colours
// the row behind it); the choice's name stays as the item's hint.
void DrawListSamples(QComboBox* C, TGrfAttrKind Kind, int Part) {
  const int height = GrfAttrDefs[Kind].AttrType == atHatchStyle ? 40 : 16;
  const QSize size(std::max(48, C->width() - 24), height);
  for (int i = 0; i < C->count(); ++i) {
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    DrawGrfAttrSample(p, QRect(QPoint(0, 0), size), Kind, C->itemData(i).toInt(), Part);
    p.end();
    C->setItemIcon(i, QIcon(QPixmap::fromImage(img)));
    C->setItemData(i, C->itemText(i), Qt::ToolTipRole);
  }
  C->setIconSize(size);
}

// Selects the item that carries Value (none when no item does).
void SelectData(QComboBox* C, int Value) { C->setCurrentIndex(C->findData(Value)); }

// Sets a number edit's range; what is already so is left alone, so that a value being typed keeps
// its text when its own commit reconfigures the edit.
void SetSpin(QDoubleSpinBox* S, const TAttrSpinRange& R) {
  if (S->decimals() != R.Decimals) S->setDecimals(R.Decimals);
  if (S->singleStep() != R.Increment) S->setSingleStep(R.Increment);
  if (S->minimum() == R.Min && S->maximum() == R.Max) return;
  if (S->maximum() <= R.Min) {
    S->setMaximum(R.Max);
    S->setMinimum(R.Min);
  } else {
    S->setMinimum(R.Min);
    S->setMaximum(R.Max);
  }
}

}  // namespace

namespace {
std::vector<TGrfAttrEditLink*>& LiveLinksOf() {
  static std::vector<TGrfAttrEditLink*> links;
  return links;
}
}  // namespace

std::vector<TGrfAttrEditLink*>& TGrfAttrEditLink::LiveLinks() { return LiveLinksOf(); }

TGrfAttrEditLink::TGrfAttrEditLink(TGrfAttributesFrame* Frame) : FFrame(Frame) { LiveLinks().push_back(this); }

TGrfAttrEditLink::~TGrfAttrEditLink() {
  auto& links = LiveLinks();
  links.erase(std::remove(links.begin(), links.end(), this), links.end());
  // A control may be inside its own key event when the edit ends: it goes once that is over.
  for (QPointer<QWidget>& w : FEditControls)
    if (w) {
      w->hide();
      w->deleteLater();
    }
  if (FKeyFilter) FKeyFilter->deleteLater();
}

TGrfAttrEditLink* TGrfAttrEditLink::Current(TcrCustomTreeView* Tree) {
  if (!Tree || !Tree->IsEditing()) return nullptr;
  // The tree keeps its link privately; the frame's editors are the only links it is given.
  for (TGrfAttrEditLink* link : LiveLinks())
    if (link->FTree == Tree && link->FNode == Tree->EditedNode()) return link;
  return nullptr;
}

TGrfAttrType TGrfAttrEditLink::AttrType() const {
  TGrfAttrNodeData* d = FFrame->NodeData(FNode);
  return d ? GrfAttrDefs[d->AttrKind].AttrType : atNone;
}

template <class W>
W* TGrfAttrEditLink::Add(W* Control) {
  Control->setParent(FTree->viewport());
  Control->hide();
  Control->installEventFilter(FKeyFilter);
  for (QWidget* child : Control->template findChildren<QWidget*>()) child->installEventFilter(FKeyFilter);
  FEditControls.emplace_back(Control);
  return Control;
}

bool TGrfAttrEditLink::PrepareEdit(TcrCustomTreeView* Tree, PVirtualNode Node, int Column) {
  FTree = Tree;
  FNode = Node;
  FColumn = Column;
  TGrfAttrNodeData* d = FFrame->NodeData(Node);
  if (!d || d->NodeType != antAttribute || !GrfAttrTypeHasNode(GrfAttrDefs[d->AttrKind].AttrType)) {
    if (d && d->NodeType == antAttribute)
      WriteLog(mtErr, Format("Metod: %s.Create, Msg: Not implemented - NodeType: %d, ObjKind: %s, AttrKind: %s",
                             std::string("TGrfAttrEditLink"), static_cast<int>(d->NodeType),
                             std::string(GrfAttrObjKindNames[d->ObjKind < 10 ? d->ObjKind : 0]),
                             std::string(GrfAttrDefs[d->AttrKind].Name)));
    else if (d)
      WriteLog(mtErr, Format("Metod: %s.Create, Msg: Not implemented - NodeType: %d, ObjKind: %s",
                             std::string("TGrfAttrEditLink"), static_cast<int>(d->NodeType),
                             std::string(GrfAttrObjKindNames[d->ObjKind < 10 ? d->ObjKind : 0])));
    return false;
  }
  // Parameters by type.
  const TGrfAttrType type = GrfAttrDefs[d->AttrKind].AttrType;
  if (type == atColor || type == atOwnColor) FParams.Palette = FFrame->GetColorPalette();
  if (type == atStyle) FParams.ObjKind = FFrame->NodeObjKind(Node);
  if (type == atDefNumber && FFrame->SiblingOfType(Node, atDefLink)) {
    FParams.DefFile = FFrame->DefinitionFileOfNode(Node);
    FParams.HasDefFile = true;
  }
  if (type == atDecimalPlaces) FParams.MaxDecimals = FFrame->DecimalPlacesLimit(Node);
  FKeyFilter = new TGrfAttrKeyFilter(FTree);
  BuildControls();
  LoadControls();
  FUpdating = true;
  // The click that opened a check box or a button row acts at once.
  if (auto* tree = dynamic_cast<TGrfAttrTree*>(FTree)) {
    const QPoint click = tree->TakeEditClickPos();
    const QRect cell = FTree->GetDisplayRect(Node, 1);
    if (click.x() >= 0 && cell.contains(click)) {
      if (type == atBoolean && FCheck) FCheck->setChecked(!FCheck->isChecked());
      if (FToolBar) {
        const int b = tree->ButtonAt(Node, click);
        const auto actions = FToolBar->actions();
        if (b >= 0 && b < actions.size()) {
          if (type == atFontStyles) {
            actions[b]->setChecked(true);
          } else {
            actions[b]->setChecked(true);
            FRadioValue = b;
            CommitValue();
          }
        }
      }
    }
  }
  return true;
}

void TGrfAttrEditLink::BuildControls() {
  TGrfAttrNodeData* d = FFrame->NodeData(FNode);
  const TGrfAttrType type = GrfAttrDefs[d->AttrKind].AttrType;
  auto floatEdit = [&] {
    FFloat = Add(new QDoubleSpinBox());
    FFloat->setObjectName("FloatEdit");
    FFloat->setKeyboardTracking(true);
    FFloat->setButtonSymbols(QAbstractSpinBox::NoButtons);
    QObject::connect(FFloat, &QDoubleSpinBox::valueChanged, FFloat, [this](double) { CommitValue(); });
  };
  auto intEdit = [&](int Min, int Max, int Step) {
    FInteger = Add(new QSpinBox());
    FInteger->setObjectName("IntegerEdit");
    FInteger->setButtonSymbols(QAbstractSpinBox::NoButtons);
    FInteger->setRange(Min, Max);
    FInteger->setSingleStep(Step);
    QObject::connect(FInteger, &QSpinBox::valueChanged, FInteger, [this](int) { CommitValue(); });
  };
  auto combo = [&](QComboBox*& C, const char* Name) {
    C = Add(new QComboBox());
    C->setObjectName(Name);
    QObject::connect(C, &QComboBox::currentIndexChanged, C, [this](int) { CommitValue(); });
  };
  switch (type) {
    case atFloat:
    case atPercent:
    case atPercentAsSize: {
      floatEdit();
      SetSpin(FFloat, DefinitionRange(d->AttrKind));
      break;
    }
    case atMapAngle:
      floatEdit();
      SetSpin(FFloat, GrfAttrAngleRange(FFrame->EffectiveAngleFormat()));
      break;
    case atMapSize:
    case atOwnPenSize: {
      floatEdit();
      combo(FCombo, "UnitList");
      const QSignalBlocker b(FCombo);
      if (type == atOwnPenSize)
        for (int i = 0; i < 5; ++i) FCombo->addItem(Q(MapUnitChoiceCaptions[static_cast<std::size_t>(i)]), i);
      else
        for (int i = 0; i < 4; ++i) FCombo->addItem(Q(MapUnitNames[static_cast<std::size_t>(i)]), i);
      break;
    }
    case atBoolean:
      FCheck = Add(new QCheckBox());
      FCheck->setObjectName("CheckBox");
      QObject::connect(FCheck, &QCheckBox::toggled, FCheck, [this](bool) { CommitValue(); });
      break;
    case atColor:
    case atOwnColor: {
      const int count = FParams.Palette ? FParams.Palette->ColorCount() : 0;
      intEdit(type == atOwnColor ? -1 : 0, FParams.Palette ? std::max(0, count - 1) : 9999, 1);
      FColorButton = Add(new TColorPaletteButton());
      FColorButton->setObjectName("ColorButton");
      if (FParams.Palette) FParams.Palette->CopyToComponent(FColorButton);
      if (type == atOwnColor) {
        FColorButton->SetDefaultText("neměnit");
        FColorButton->OnDefaultSelect = [this](QObject*) {
          FColorButton->SetColorIndex(-1);
          CommitValue();
        };
      }
      FColorButton->OnChange = [this](QObject*) { CommitValue(); };
      break;
    }
    case atOpacity: intEdit(0, 100, 10); break;
    case atOwnOpacity: intEdit(-1, 100, 10); break;
    case atDecimalPlaces: intEdit(0, FParams.MaxDecimals, 1); break;
    case atMapUnit:
    case atTextAdaptation:
    case atDimensionUnits:
    case atDimensionArrowStyle:
    case atDashStyle:
    case atLineCapStyle:
    case atLineCapShift:
    case atDashCapStyle:
    case atLineLayout:
    case atHatchStyle:
    case atCross: {
      combo(FCombo, "List");
      const QSignalBlocker b(FCombo);
      const auto& items = ListItems(type, d->ObjKind);
      for (std::size_t i = 0; i < items.size(); ++i) FCombo->addItem(Q(items[i]), static_cast<int>(i));
      if (GrfAttrSampleCount(d->AttrKind)) DrawListSamples(FCombo, d->AttrKind, 0);
      break;
    }
    case atDisplayMode: {
      combo(FCombo, "List");
      const QSignalBlocker b(FCombo);
      for (int i = 0; i < 3; ++i) {
        if (i == 0 && FFrame->NodeObjKind(FNode) == 2) continue;  // a line is always drawn
        FCombo->addItem(Q(DisplayModeCaptions[static_cast<std::size_t>(i)]), i);
      }
      break;
    }
    case atLineCapZoom: {
      combo(FCombo, "WidthList");
      combo(FCombo2, "LengthList");
      const QSignalBlocker b1(FCombo), b2(FCombo2);
      for (int i = 0; i < 3; ++i) {
        FCombo->addItem(Q(CapWidthNames[static_cast<std::size_t>(i)]), i);
        FCombo2->addItem(Q(CapHeightNames[static_cast<std::size_t>(i)]), i);
      }
      DrawListSamples(FCombo, d->AttrKind, 0);
      DrawListSamples(FCombo2, d->AttrKind, 1);
      break;
    }
    case atStyle: {
      combo(FCombo, "StyleList");
      const QSignalBlocker b(FCombo);
      FCombo->addItem("Bez stylu", QString());
      TStringList list;
      if (FFrame->Services()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FFrame->Services()->StyleList(FParams.ObjKind, list);
        QApplication::restoreOverrideCursor();
      }
      for (int i = 0; i < list.Count(); ++i) {
        const std::string line = list[i];
        const std::size_t eq = line.find('=');
        const std::string name = line.substr(0, eq);
        const std::string description = eq == std::string::npos ? name : line.substr(eq + 1);
        FCombo->addItem(Q(description), Q(name));
      }
      break;
    }
    case atDefLink: {
      combo(FCombo, "LinkList");
      const QSignalBlocker b(FCombo);
      FCombo->addItem(Q(TGrfAttributesFrame::OwnFileCaption()), QString());
      Ref<INVLinkTable> links = FFrame->Services() ? FFrame->Services()->LinkTable(FFrame->OwnFile()) : nullptr;
      if (links)
        for (int i = 0; i < links->LinkCount(); ++i) FCombo->addItem(Q(links->GetLinkName(i)), Q(links->GetLinkName(i)));
      break;
    }
    case atDefNumber: {
      combo(FCombo, "DefinitionList");
      const QSignalBlocker b(FCombo);
      if (FParams.HasDefFile && FParams.DefFile.Resolved() && FFrame->Services()) {
        TGrfKind defKind = d->AttrKind == akPointDefNumber ? 134 : d->AttrKind == akLineCustomDefNumber ? 135 : 136;
        for (const TGrfAttrDefItem& item : FFrame->Services()->Definitions(FParams.DefFile, defKind))
          FCombo->addItem(Q(item.second + " (" + std::to_string(item.first) + ")"), item.first);
      }
      FToolBar = Add(new QToolBar());
      FToolBar->setObjectName("DefinitionSearch");
      QAction* search = FToolBar->addAction("…");
      search->setToolTip("Vyhledání definice");
      search->setVisible(static_cast<bool>(FFrame->OnSelectDefinition));
      QObject::connect(search, &QAction::triggered, FToolBar, [this] { EditorButtonClick(); });
      break;
    }
    case atTextDescription: {
      FText = Add(new QLineEdit());
      FText->setObjectName("TextEdit");
      QObject::connect(FText, &QLineEdit::textChanged, FText, [this](const QString&) { CommitValue(); });
      // The button opens the text in a larger field (several lines).
      FToolBar = Add(new QToolBar());
      FToolBar->setObjectName("TextButton");
      QAction* more = FToolBar->addAction("…");
      more->setToolTip("Vložení textu");
      QObject::connect(more, &QAction::triggered, FToolBar, [this] { EditorButtonClick(); });
      break;
    }
    case atFontName: {
      combo(FCombo, "FontList");
      const QSignalBlocker b(FCombo);
      for (const QString& f : QFontDatabase::families()) FCombo->addItem(f, f);
      break;
    }
    case atFontStyles:
    case atFontHorzJustification:
    case atFontVertJustification: {
      FToolBar = Add(new QToolBar());
      FToolBar->setObjectName("ButtonRow");
      FToolBar->setIconSize(QSize(16, 16));
      static const char* const styleHints[] = {"Styl písma - tučné", "Styl písma - kurzíva", "Styl písma - podtržené",
                                               "Styl písma - přeškrtnuté"};
      static const char* const styleText[] = {"B", "I", "U", "S"};
      static const char* const horzHints[] = {"zarovnat doleva", "zarovnat doprostřed", "zarovnat doprava"};
      static const char* const vertHints[] = {"zarovnat nahoru", "zarovnat doprostřed", "zarovnat na řádek",
                                              "zarovnat dolů"};
      const int count = type == atFontHorzJustification ? 3 : 4;
      QActionGroup* group = nullptr;
      if (type != atFontStyles) {
        group = new QActionGroup(FToolBar);
        group->setExclusive(true);
      }
      for (int i = 0; i < count; ++i) {
        const char* hint = type == atFontStyles ? styleHints[i] : type == atFontHorzJustification ? horzHints[i] : vertHints[i];
        QAction* a = FToolBar->addAction(type == atFontStyles ? QString::fromUtf8(styleText[i]) : QString::number(i));
        a->setToolTip(QString::fromUtf8(hint));
        a->setCheckable(true);
        a->setData(i);
        if (group) group->addAction(a);
        if (group) {
          QObject::connect(a, &QAction::triggered, FToolBar, [this, i](bool) {
            FRadioValue = i;
            CommitValue();
          });
        } else {
          QObject::connect(a, &QAction::toggled, FToolBar, [this](bool) { CommitValue(); });
        }
        if (QWidget* w = FToolBar->widgetForAction(a)) {
          w->setFixedSize(23, 22);
          w->installEventFilter(FKeyFilter);
        }
      }
      break;
    }
    default: break;
  }
}

void TGrfAttrEditLink::ApplyMapSizeRange(bool Own) {
  TGrfAttrNodeData* d = FFrame->NodeData(FNode);
  if (!d || !FFloat) return;
  TAttrSpinRange r;
  if (Own) {
    r = OwnPenSizeRange(OwnPenUnitChoice(TextToMapSize(AttrToText(d->Value)).Units));
  } else {
    const TAttrMapSize s = ParseAttrMapSize(AttrToText(d->Value));
    r = MapSizeRange(s.Unit, FFrame->Services() ? FFrame->Services()->GUIKind() : 0);
    const bool zeroAllowed =
        d->ObjKind != 0 && (d->AttrKind == akDimensionTextSpace || d->AttrKind == akDimensionLeaderRip ||
                            d->AttrKind == akDimensionLeaderLap || (d->AttrKind == akLineWidth && (d->ObjKind == 4 || d->ObjKind == 7)));
    if (zeroAllowed) r.Min = 0;
  }
  const QSignalBlocker b(FFloat);
  SetSpin(FFloat, r);
}

void TGrfAttrEditLink::LoadControls() {
  TGrfAttrNodeData* d = FFrame->NodeData(FNode);
  const TGrfAttrType type = GrfAttrDefs[d->AttrKind].AttrType;
  const TVariant& v = d->Value;
  std::vector<std::unique_ptr<QSignalBlocker>> blocks;
  for (QPointer<QWidget>& w : FEditControls)
    if (w) blocks.push_back(std::make_unique<QSignalBlocker>(w.data()));
  // Button rows are not blocked: their group keeps one button down through the signals, and
  // nothing commits before the edit is prepared.
  switch (type) {
    case atFloat: FFloat->setValue(AttrToFloat(v)); break;
    case atPercent:
    case atPercentAsSize: FFloat->setValue(100 * AttrToFloat(v)); break;
    case atMapAngle: FFloat->setValue(AngleFromRad(FFrame->EffectiveAngleFormat(), AttrToFloat(v))); break;
    case atMapSize: {
      ApplyMapSizeRange(false);
      const TAttrMapSize s = ParseAttrMapSize(AttrToText(v));
      FFloat->setValue(s.Size);
      SelectData(FCombo, s.Unit);
      break;
    }
    case atOwnPenSize: {
      ApplyMapSizeRange(true);
      const TMapSizeOpt s = TextToMapSize(AttrToText(v));
      const int unit = OwnPenUnitChoice(s.Units);
      FFloat->setValue(unit == 0 ? -1 : s.Size);
      SelectData(FCombo, unit);
      break;
    }
    case atBoolean: FCheck->setChecked(AttrToBool(v)); break;
    case atColor:
    case atOwnColor: {
      const int i = static_cast<int>(AttrToInt(v, type == atOwnColor ? -1 : 0));
      FInteger->setValue(i);
      FColorButton->SetColorIndex(i);
      break;
    }
    case atOpacity: FInteger->setValue(OpacityToPercent(static_cast<int>(AttrToInt(v, 0)), false)); break;
    case atOwnOpacity: FInteger->setValue(OpacityToPercent(static_cast<int>(AttrToInt(v, -1)), true)); break;
    case atDecimalPlaces: FInteger->setValue(static_cast<int>(AttrToInt(v, 0))); break;
    case atLineCapZoom: {
      const int bits = static_cast<int>(AttrToInt(v, 0));
      SelectData(FCombo, bits & 0xFF);
      SelectData(FCombo2, (bits >> 8) & 0xFF);
      break;
    }
    case atStyle:
    case atDefLink: {
      const QString name = Q(AttrToText(v));
      if (name.isEmpty()) {
        FCombo->setCurrentIndex(0);
        break;
      }
      int i = FCombo->findData(name);
      if (i < 0) {
        // A name the layer or the link table does not know stays choosable, in red.
        FCombo->addItem(name, type == atStyle ? QString() : name);
        i = FCombo->count() - 1;
        FCombo->setItemData(i, QColor(Qt::red), Qt::ForegroundRole);
        if (type == atStyle) FCombo->setItemData(i, name, Qt::UserRole + 1);
      }
      FCombo->setCurrentIndex(i);
      break;
    }
    case atDefNumber: {
      const int number = static_cast<int>(AttrToInt(v, 0));
      FCombo->setCurrentIndex(number ? FCombo->findData(number) : -1);
      break;
    }
    case atTextDescription: FText->setText(Q(AttrToText(v))); break;
    case atFontName: {
      const QString name = Q(AttrToText(v));
      int i = FCombo->findData(name);
      if (i < 0 && !name.isEmpty()) {
        FCombo->addItem(name, name);
        i = FCombo->count() - 1;
      }
      FCombo->setCurrentIndex(i);
      break;
    }
    case atFontStyles: {
      const std::string letters = AttrToText(v);
      const auto actions = FToolBar->actions();
      static const char styleLetters[] = {'B', 'I', 'U', 'S'};
      for (int i = 0; i < 4 && i < actions.size(); ++i)
        actions[i]->setChecked(letters.find(styleLetters[i]) != std::string::npos);
      break;
    }
    case atFontHorzJustification:
    case atFontVertJustification: {
      const int value = static_cast<int>(AttrToInt(v, 0));
      const auto actions = FToolBar->actions();
      FRadioValue = -1;
      if (value >= 0 && value < actions.size()) {
        actions[value]->setChecked(true);
        FRadioValue = value;
      }
      break;
    }
    default:
      if (FCombo) {
        const int value = static_cast<int>(AttrToInt(v, 0));
        SelectData(FCombo, value);
      }
      break;
  }
}

TVariant TGrfAttrEditLink::ControlsValue() {
  TGrfAttrNodeData* d = FFrame->NodeData(FNode);
  const TGrfAttrType type = GrfAttrDefs[d->AttrKind].AttrType;
  const TVariant& old = d->Value;
  switch (type) {
    case atFloat: return TVariant(FFloat->value());
    case atPercent:
    case atPercentAsSize: return TVariant(FFloat->value() / 100);
    case atMapAngle: return TVariant(GrfAttrAngleToStored(FFrame->EffectiveAngleFormat(), FFloat->value()));
    case atMapSize: {
      const int unit = std::clamp(FCombo->currentData().toInt(), 0, 3);
      return TVariant(AttrMapSizeText(FFloat->value(), static_cast<TMapUnit>(unit)));
    }
    case atOwnPenSize: {
      const int unit = std::clamp(FCombo->currentData().toInt(), 0, 4);
      return TVariant(FloatToStrDot(unit == 0 ? -1 : FFloat->value(), 3) + " " + std::string(MapUnitChoiceShort[static_cast<std::size_t>(unit)]));
    }
    case atBoolean: return TVariant(FCheck->isChecked());
    case atColor:
    case atOwnColor: {
      // The number typed wins; otherwise the button chose.
      const int typed = FInteger->value();
      if (typed != AttrToInt(old, type == atOwnColor ? -1 : 0)) {
        const QSignalBlocker b(FInteger);
        FColorButton->SetColorIndex(typed);
        return TVariant(typed);
      }
      const int chosen = FColorButton->ColorIndex();
      const QSignalBlocker b(FInteger);
      FInteger->setValue(chosen);
      return TVariant(chosen);
    }
    case atOpacity: return TVariant(PercentToOpacity(FInteger->value(), false));
    case atOwnOpacity: return TVariant(PercentToOpacity(FInteger->value(), true));
    case atDecimalPlaces: return TVariant(FInteger->value());
    case atLineCapZoom:
      return TVariant(256 * std::max(0, FCombo2->currentData().toInt()) + std::max(0, FCombo->currentData().toInt()));
    case atStyle:
      if (FCombo->currentIndex() <= 0) return TVariant(std::string());
      if (FCombo->currentData(Qt::UserRole + 1).isValid())
        return TVariant(FCombo->currentData(Qt::UserRole + 1).toString().toStdString());
      return TVariant(FCombo->currentData().toString().toStdString());
    case atDefLink:
      if (FCombo->currentIndex() <= 0) return TVariant(std::string());
      return TVariant(FCombo->currentText().toStdString());
    case atDefNumber: return TVariant(FCombo->currentIndex() < 0 ? 0 : FCombo->currentData().toInt());
    case atTextDescription: return TVariant(FText->text().toStdString());
    case atFontName: return TVariant(FCombo->currentText().toStdString());
    case atFontStyles: {
      std::string s;
      static const char* const letters[] = {"B", "I", "U", "S"};
      const auto actions = FToolBar->actions();
      for (int i = 0; i < 4 && i < actions.size(); ++i)
        if (actions[i]->isChecked()) s += s.empty() ? letters[i] : std::string(" ") + letters[i];
      return TVariant(s);
    }
    case atFontHorzJustification:
    case atFontVertJustification: return FRadioValue >= 0 ? TVariant(FRadioValue) : old;
    default:
      if (FCombo) return FCombo->currentIndex() < 0 ? old : TVariant(FCombo->currentData().toInt());
      return old;
  }
}

void TGrfAttrEditLink::CommitValue() {
  if (!FUpdating || !FNode) return;
  TGrfAttrNodeData* d = FFrame->NodeData(FNode);
  if (!d) return;
  const TVariant old = d->Value;
  d->Value = ControlsValue();
  if (!SameAttrValue(old, d->Value)) {
    d->State = GrfAttrChangedState(d->State);
    d->Modified = true;
    FTree->InvalidateNode(FNode);
  }
  FFrame->trvAttributesEdited(FNode, 1);
}

void TGrfAttrEditLink::Reconfigure() {
  const TGrfAttrType type = AttrType();
  if (type == atMapSize) ApplyMapSizeRange(false);
  if (type == atOwnPenSize) ApplyMapSizeRange(true);
}

void TGrfAttrEditLink::EditorButtonClick() {
  TGrfAttrNodeData* d = FFrame->NodeData(FNode);
  if (!d) return;
  if (AttrType() == atTextDescription) {
    std::string text = FText->text().toStdString();
    std::unique_ptr<IInputEditDlg> dlg = CreateInputEditDlg(FTree);
    if (!dlg) return;
    dlg->AddMemo("", 200, 0, text, 100);
    if (dlg->Execute("Vložení textu")) FText->setText(QString::fromStdString(text));  // its change commits
    return;
  }
  if (AttrType() == atDefNumber && FParams.HasDefFile && FParams.DefFile.Resolved() && FFrame->OnSelectDefinition) {
    std::int32_t number = static_cast<std::int32_t>(AttrToInt(d->Value, 0));
    const TGrfKind defKind = d->AttrKind == akPointDefNumber ? 134 : d->AttrKind == akLineCustomDefNumber ? 135 : 136;
    if (FFrame->OnSelectDefinition(FParams.DefFile, defKind, number)) {
      const QSignalBlocker b(FCombo);
      FCombo->setCurrentIndex(FCombo->findData(number));
    }
  }
  CommitValue();
}

bool TGrfAttrEditLink::BeginEdit() {
  if (FStopping) return false;
  for (QPointer<QWidget>& w : FEditControls)
    if (w) w->show();
  if (!FEditControls.empty() && FEditControls.front() && FTree->FocusedColumn() == 1 && FTree->isVisible())
    FEditControls.front()->setFocus();
  return true;
}

bool TGrfAttrEditLink::EndEdit() {
  if (FStopping) return false;
  FStopping = true;
  FUpdating = false;
  for (QPointer<QWidget>& w : FEditControls)
    if (w) w->hide();
  if (FTree->isVisible() && QApplication::focusWidget() == nullptr) FTree->setFocus();
  return true;
}

bool TGrfAttrEditLink::CancelEdit() {
  if (!FStopping) {
    FStopping = true;
    FUpdating = false;
    for (QPointer<QWidget>& w : FEditControls)
      if (w) w->hide();
  }
  return true;
}

QRect TGrfAttrEditLink::GetBounds() {
  if (FEditControls.empty() || !FEditControls.front()) return {};
  QRect r = FEditControls.front()->geometry();
  for (std::size_t i = 1; i < FEditControls.size(); ++i)
    if (FEditControls[i]) r.setWidth(r.width() + FEditControls[i]->width());
  return r;
}

void TGrfAttrEditLink::ProcessMessage(QEvent* Message) {
  for (QPointer<QWidget>& w : FEditControls)
    if (w) QApplication::sendEvent(w, Message);
}

void TGrfAttrEditLink::SetBounds(const QRect&) {
  if (FStopping || !FNode) return;
  const QRect cell = FTree->GetDisplayRect(FNode, 1);
  switch (AttrType()) {
    case atMapSize:
    case atOwnPenSize:
      FFloat->setGeometry(cell.left(), cell.top(), std::max(10, cell.width() - 73), cell.height());
      FCombo->setGeometry(cell.right() - 72, cell.top(), 73, cell.height());
      break;
    case atColor:
    case atOwnColor:
      FInteger->setGeometry(cell.left(), cell.top(), 55, cell.height());
      FColorButton->setGeometry(cell.left() + 55, cell.top(), std::max(10, cell.width() - 55), cell.height());
      break;
    case atDefNumber:
      FCombo->setGeometry(cell.left(), cell.top(), std::max(10, cell.width() - 25), cell.height());
      FToolBar->setGeometry(cell.right() - 22, cell.top(), 23, cell.height());
      break;
    case atTextDescription:
      FText->setGeometry(cell.left(), cell.top(), std::max(10, cell.width() - 25), cell.height());
      FToolBar->setGeometry(cell.right() - 22, cell.top(), 23, cell.height());
      break;
    case atLineCapZoom:
      FCombo->setGeometry(cell.left(), cell.top(), cell.width() / 2, cell.height());
      FCombo2->setGeometry(cell.left() + cell.width() / 2, cell.top(), cell.width() - cell.width() / 2, cell.height());
      break;
    default:
      for (QPointer<QWidget>& w : FEditControls)
        if (w) w->setGeometry(cell);
      break;
  }
}

QWidget* TGrfAttrEditLink::GetEditControl(int Index) {
  return Index >= 0 && Index < static_cast<int>(FEditControls.size()) ? FEditControls[static_cast<std::size_t>(Index)].data()
                                                                       : nullptr;
}

void TGrfAttrEditLink::Update() {
  for (QPointer<QWidget>& w : FEditControls)
    if (w) w->update();
}

}  // namespace korvi
