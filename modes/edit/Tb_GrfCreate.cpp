#include "modes/edit/Tb_GrfCreate.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

#include <cmath>
#include <numbers>

#include "base/R_Conv.h"
#include "modes/edit/O_EditArc.h"
#include "modes/edit/O_EditArea.h"
#include "modes/edit/O_EditLine.h"
#include "modes/edit/O_EditDimension.h"
#include "modes/edit/O_EditPicture.h"
#include "modes/edit/O_EditPoint.h"
#include "objects/T_ObjPoint.h"
#include "modes/edit/O_EditText.h"
#include "shell/gui/MapGUI.h"

namespace korvi {

namespace {

constexpr double RadToDeg = 180 / std::numbers::pi;

struct TEditUpdatedGuard {
  bool& Flag;
  explicit TEditUpdatedGuard(bool& F) : Flag(F) { Flag = true; }
  ~TEditUpdatedGuard() { Flag = false; }
};

bool IsGrfEditKind(TOperatingModeType M) { return (M >= omEditPoint && M <= omEditGroup) || M == omSelectArea; }

}  // namespace

namespace {
// Pixels between a group's name and what stands before it.
constexpr int GroupGap = 8;
}  // namespace

TtbGrfEdit::TtbGrfEdit(QWidget* Owner) : TMapGUIToolBar(Owner) {}

void TtbGrfEdit::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  QToolBar* tb = ToolBar();
  FTextLbl = new QLabel(QStringLiteral("Text"), tb);
  FTextLblItem = tb->addWidget(FTextLbl);
  FTextEdi = new QLineEdit(tb);
  FTextEdi->setObjectName("TextEdi");
  FTextEdiItem = tb->addWidget(FTextEdi);
  ClaimEnter(FTextEdi);
  QObject::connect(FTextEdi, &QLineEdit::editingFinished, this, [this] { TextEdiAcceptText(); });
  FTextCmb = new QLineEdit(tb);
  FTextCmb->setObjectName("TextCmb");
  FTextCmbItem = tb->addWidget(FTextCmb);
  ClaimEnter(FTextCmb);
  QObject::connect(FTextCmb, &QLineEdit::textChanged, this, [this](const QString& t) { TextCmbChange(t); });
  for (int i = 1; i <= 6; ++i) {
    TGroup& g = FGroups[i - 1];
    if (i == 5 || i == 6) tb->addSeparator();
    g.Label = new QLabel(tb);
    // A gap before each group's name, so that the unit of the group before does not run into it.
    g.Label->setContentsMargins(GroupGap, 0, 2, 0);
    g.LabelItem = tb->addWidget(g.Label);
    g.Edit = new QDoubleSpinBox(tb);
    g.Edit->setObjectName(QStringLiteral("K%1Edi").arg(i));
    // A value reaches the mode when it is complete (Enter, leaving the box, the arrows).
    g.Edit->setKeyboardTracking(false);
    g.EditItem = tb->addWidget(g.Edit);
    ClaimEnter(g.Edit);
    QObject::connect(g.Edit, &QDoubleSpinBox::valueChanged, this, [this, i](double v) { KEdiValueChange(i, v); });
    g.Unit = new QLabel(tb);
    g.Unit->setContentsMargins(2, 0, 0, 0);
    g.UnitItem = tb->addWidget(g.Unit);
  }
  tb->addSeparator();
  NewCreateBox("LineAngleEdi", "Úhel ", " °  ", true);
  NewCreateBox("LineRadiusEdi", "Vzdálenost", " m", false);
  tb->addSeparator();
  NewCreateBox("AreaAngleEdi", "Úhel", " ° ", true);
  NewCreateBox("AreaRadiusEdi", "Vzdálenost", " m", false);
  tb->addSeparator();
  BuildCommands();
  FPrecision = new QAction(QString::fromUtf8("Přesné zadání"), this);
  FPrecision->setObjectName("PrecisionMnu");
  FPrecision->setToolTip(QString::fromUtf8("Umožní zadávat rozměry přímo z klávesnice"));
  FPrecision->setCheckable(true);
  FPrecision->setChecked(true);
  QObject::connect(FPrecision, &QAction::triggered, this, [this] { PrecisionMnuClick(); });
  TBActions.push_back(FPrecision);
  {
    TEditUpdatedGuard guard(FUpdated);
    for (int i = 1; i <= 6; ++i) ShowGroup(i, false);
    FTextLblItem->setVisible(false);
    FTextEdiItem->setVisible(false);
    FTextCmbItem->setVisible(false);
    for (auto& [name, b] : FCreateBoxes)
      for (QAction* a : b.Items) a->setVisible(false);
  }
}

void TtbGrfEdit::NewCreateBox(const char* Name, const char* Caption, const char* Unit, bool Angle) {
  QToolBar* tb = ToolBar();
  TCreateBox& b = FCreateBoxes[Name];
  auto* caption = new QLabel(QString::fromUtf8(Caption), tb);
  caption->setContentsMargins(GroupGap, 0, 2, 0);
  b.Items[0] = tb->addWidget(caption);
  b.Box = new QComboBox(tb);
  b.Box->setObjectName(Name);
  b.Box->setEditable(true);
  b.Box->setInsertPolicy(QComboBox::NoInsert);
  if (Angle) {
    b.Box->addItems({"0", "90", "60", "45", "30", "15"});
    b.Box->setToolTip(QString::fromUtf8("Úhel tvořeného bodu a poslední čáry je celý násobek zadaného úhlu (0 - neomezeně)"));
  } else {
    b.Box->addItems({"0"});
    b.Box->setToolTip(QString::fromUtf8("Vzdálenost tvořeného bodu od posledního bodu (0 - neomezeně)"));
  }
  b.Box->setEnabled(false);
  b.Items[1] = tb->addWidget(b.Box);
  ClaimEnter(b.Box->lineEdit());
  b.Items[2] = tb->addWidget(new QLabel(QString::fromUtf8(Unit), tb));
  const std::string name = Name;
  QObject::connect(b.Box->lineEdit(), &QLineEdit::returnPressed, this,
                   [this, name] { CreateBoxAccept(name, FindCreateBox(name)->Box->currentText()); });
  QObject::connect(b.Box, &QComboBox::activated, this,
                   [this, name](int I) { CreateBoxAccept(name, FindCreateBox(name)->Box->itemText(I)); });
}

void TtbGrfEdit::ClaimEnter(QWidget* Field) {
  Field->installEventFilter(this);
  FTypedFields.push_back(Field);
}

bool TtbGrfEdit::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::ShortcutOverride) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        std::find(FTypedFields.begin(), FTypedFields.end(), Watched) != FTypedFields.end()) {
      Event->accept();
      return true;
    }
  }
  return TMapGUIToolBar::eventFilter(Watched, Event);
}

TtbGrfEdit::TCreateBox* TtbGrfEdit::FindCreateBox(const std::string& Name) {
  auto it = FCreateBoxes.find(Name);
  return it == FCreateBoxes.end() ? nullptr : &it->second;
}

QComboBox* TtbGrfEdit::CreateBox(const std::string& Name) const {
  auto it = FCreateBoxes.find(Name);
  return it == FCreateBoxes.end() ? nullptr : it->second.Box;
}

bool TtbGrfEdit::CreateBoxShown(const std::string& Name) const {
  auto it = FCreateBoxes.find(Name);
  return it != FCreateBoxes.end() && it->second.Items[1]->isVisible();
}

void TtbGrfEdit::CreateBoxAccept(const std::string& Name, const QString& Text) {
  TCreateBox* b = FindCreateBox(Name);
  if (FUpdated || !b || !FRunningMode) return;
  std::string t = Text.trimmed().toStdString();
  std::replace(t.begin(), t.end(), ',', '.');
  const double v = StrToFloatDot(t, 0);
  if (v < 0) {
    // Refused: the box keeps its old text.
    TEditUpdatedGuard guard(FUpdated);
    b->Box->setEditText(b->Shown);
    return;
  }
  const bool angle = Name.find("Angle") != std::string::npos;
  if (Name.rfind("Line", 0) == 0) {
    Ref<IOMEditLine> l = QueryInterface<IOMEditLine>(FRunningMode);
    if (!l) return;
    if (angle) l->SetCreateAngle(static_cast<float>(v / RadToDeg));
    else l->SetCreateRadius(v);
  } else {
    Ref<IOMEditArea> a = QueryInterface<IOMEditArea>(FRunningMode);
    if (!a) return;
    if (angle) a->PutCreateAngle(static_cast<float>(v / RadToDeg));
    else a->PutCreateRadius(v);
  }
  if (v > 0) {
    TEditUpdatedGuard guard(FUpdated);
    for (int i = b->Box->count() - 1; i >= 1; --i)
      if (b->Box->itemText(i).compare(Text.trimmed(), Qt::CaseInsensitive) == 0) b->Box->removeItem(i);
    b->Box->insertItem(1, Text.trimmed());
    if (Name == "LineRadiusEdi") b->Box->model()->sort(0);
    b->Box->setEditText(Text.trimmed());
  }
}

void TtbGrfEdit::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Grafická tvorba/editace"));
  SetDockableTo(0x3u);
  SetCurrentDock(1);
  SetDockPlace(0, 0);
  SetImageIndex(44);
  SetDefaultVisible(false);
  TOperatingModeTypes modes = ModeBit(omSelectArea);
  for (int m = omEditPoint; m <= omEditGroup; ++m) modes |= ModeBit(static_cast<TOperatingModeType>(m));
  SetDependentModes(modes);
  SetShrinkMode(tbsmWrap);
}

void TtbGrfEdit::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  FPrecision->setChecked(Cfg->ReadBool(Section, "Precision", true));
  FElementsConstruct = Cfg->ReadBool(Section, "ElementsConstruct", true);
  FAreaMaxResize = StrToFloatDot(Cfg->ReadString(Section, "AreaMaxResize", "0.1"), 0.1);
  FLineMaxResize = StrToFloatDot(Cfg->ReadString(Section, "LineMaxResize", "0.01"), 0.01);
  // The layout follows the precision switch at the next refresh.
  FKind = 0;
}

void TtbGrfEdit::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  Cfg->WriteBool(Section, "Precision", FPrecision->isChecked());
  Cfg->WriteBool(Section, "ElementsConstruct", FElementsConstruct);
  // Numbers are stored with "." whatever the locale, exactly.
  Cfg->WriteString(Section, "AreaMaxResize", ArcPointCoordText(FAreaMaxResize));
  Cfg->WriteString(Section, "LineMaxResize", ArcPointCoordText(FLineMaxResize));
}

void TtbGrfEdit::ShowGroup(int I, bool Visible) {
  TGroup& g = FGroups[I - 1];
  g.LabelItem->setVisible(Visible);
  g.EditItem->setVisible(Visible);
  g.UnitItem->setVisible(Visible);
}

void TtbGrfEdit::SetGroup(int I, const char* Label, bool Integer, double Min, double Max, int Decimals, double Step,
                          const char* Hint, const char* Unit) {
  TGroup& g = FGroups[I - 1];
  g.Label->setText(QString::fromUtf8(Label));
  g.Edit->setDecimals(Integer ? 0 : Decimals);
  g.Edit->setRange(Min, Max);
  g.Edit->setSingleStep(Step);
  g.Edit->setToolTip(QString::fromUtf8(Hint));
  g.Unit->setText(QString::fromUtf8(Unit));
}

void TtbGrfEdit::SetKind(int Kind) {
  if (Kind == FKind) return;
  FKind = Kind;
  TEditUpdatedGuard guard(FUpdated);
  const bool precise = FPrecision->isChecked();
  FTextLblItem->setVisible(Kind == 4 || Kind == 6 || Kind == 7);
  FTextEdiItem->setVisible(Kind == 6);
  FTextCmbItem->setVisible(Kind == 4 || Kind == 7);
  FTextCmb->setReadOnly(Kind != 4);
  FTextLbl->setText(QString::fromUtf8(Kind == 7 ? "soubor" : "Text"));
  ShowCommands(Kind);
  auto in = [Kind](std::initializer_list<int> Kinds) { return std::find(Kinds.begin(), Kinds.end(), Kind) != Kinds.end(); };
  ShowGroup(1, precise && in({1, 4, 5, 6, 7, 9}));
  ShowGroup(2, precise && in({1, 5, 7, 9}));
  ShowGroup(3, precise && in({1, 5, 9}));
  ShowGroup(4, precise && in({1, 5, 9}));
  ShowGroup(5, precise && in({1, 5, 7, 9}));
  ShowGroup(6, precise && in({1, 5, 7, 9}));
  for (auto& [name, b] : FCreateBoxes) {
    const bool shown = precise && (name.rfind("Line", 0) == 0 ? Kind == 2 : Kind == 3);
    for (QAction* a : b.Items) a->setVisible(shown);
    b.Box->setEnabled(false);
  }
  switch (Kind) {
    case 1:
      SetGroup(1, "Šířka", false, -100000, 100000, 2, 1, "Šířka", "m");
      SetGroup(2, "", false, -100000, 100000, 1, 10, "Zvětšení šířky", "%");
      SetGroup(3, "Výška", false, -100000, 100000, 2, 1, "Výška", "m");
      SetGroup(4, "", false, -100000, 100000, 1, 10, "Zvětšení výšky", "%");
      SetGroup(5, "Natočení", false, -720, 720, 1, 5, "Natočení", "°");
      SetGroup(6, "Zkosení", false, -100000, 100000, 1, 10, "Zešikmení", "%");
      break;
    case 7:
      SetGroup(1, "Šířka", false, -1000, 1000, 2, 1, "Šířka", "m");
      SetGroup(2, "Výška", false, -1000, 1000, 2, 1, "Výška", "m");
      SetGroup(5, "Natočení", false, -720, 720, 1, 5, "Natočení", "°");
      SetGroup(6, "Zkosení", false, -100000, 100000, 1, 10, "Zkosení", "%");
      break;
    case 4: SetGroup(1, "Natočení", false, -720, 720, 1, 5, "Natočení", "°"); break;
    case 5:
    case 9:
      SetGroup(1, "Poloměr I", false, 0.001, 10000, 3, 1, "První poloměr", "m");
      SetGroup(2, "Poloměr II", false, 0.001, 10000, 3, 1, "Druhý poloměr", "m");
      SetGroup(3, "Natočení", false, -720, 720, 1, 5, "Natočení", "°");
      SetGroup(4, "Poč. úhel", false, -720, 720, 1, 5, "Počáteční úhel", "°");
      SetGroup(5, "Koncový úhel", false, -720, 720, 1, 5, "Koncový úhel", "°");
      SetGroup(6, "Hustota", true, 0, 3600, 0, 10, "Hustota vrcholů (na celý kruh)", "");
      break;
    case 6:
      FTextEdi->setToolTip(QString::fromUtf8("Text kóty, # - hodnota, $ - jednotka"));
      SetGroup(1, "Odstup", false, -10000, 10000, 2, 1, "Vzdálenost vynášecí čáry", "m");
      break;
    default: break;
  }
}

void TtbGrfEdit::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  Ref<IMapOMD> omd = ViewOMD();
  // The editing mode: the active one or the first editing mode beneath the modes pushed over it.
  FRunningMode = nullptr;
  FRunningKind = omNone;
  TOperatingModeType m = omd ? omd->ActiveMode() : omNone;
  while (m != omNone && !IsGrfEditKind(m)) m = omd->GetPreviousMode(m);
  if (m != omNone) {
    FRunningMode = QueryInterface<IOMEdit>(omd->GetRunningMode(m));
    if (FRunningMode) FRunningKind = m;
  }
  const bool onTop = FRunningMode && omd->ActiveMode() == FRunningKind;
  const bool canEdit = FRunningMode != nullptr;
  Ref<IGrfObject> obj = FRunningMode ? FRunningMode->FetchGrfObject() : nullptr;
  const int kind = obj ? static_cast<int>(obj->Kind()) : (FKind ? FKind : 1);
  if (FKind == 0 || onTop) SetKind(kind);
  TEditUpdatedGuard guard(FUpdated);
  const bool enabled = canEdit && onTop;
  UpdateCommands(canEdit, onTop);
  for (int i = 1; i <= 6; ++i) Edit(i)->setEnabled(enabled);
  FTextCmb->setEnabled(enabled);
  FTextEdi->setEnabled(enabled);
  for (auto& [name, b] : FCreateBoxes) b.Box->setEnabled(false);
  FPointDef = nullptr;
  if (!FRunningMode) {
    for (auto& [name, b] : FCreateBoxes) b.Box->setEditText(b.Shown = QStringLiteral("-"));
    for (int i = 1; i <= 6; ++i) Edit(i)->setValue(0);
    // An unedited point is at its full width.
    if (FKind == 1) Edit(2)->setValue(100);
    FTextCmb->clear();
    FTextEdi->clear();
    return;
  }
  auto showCreate = [&](const char* AngleName, const char* RadiusName, float Angle, double Radius, bool Basic,
                        bool Equidistant) {
    TCreateBox* a = FindCreateBox(AngleName);
    TCreateBox* r = FindCreateBox(RadiusName);
    a->Box->setEditText(a->Shown = QString::fromStdString(FormatNumber(std::round(Angle * RadToDeg * 100) / 100, 2, false)));
    r->Box->setEditText(r->Shown = QString::fromStdString(FormatNumber(std::round(Radius * 1000) / 1000, 3, false)));
    a->Box->setEnabled(enabled && Basic);
    r->Box->setEnabled(enabled && (Basic || Equidistant));
  };
  switch (FKind) {
    case 1:
      if (Ref<IOMEditPoint> p = QueryInterface<IOMEditPoint>(FRunningMode)) {
        Ref<IGrfPoint> point = QueryInterface<IGrfPoint>(obj);
        FPointDef = point ? point->Def(FRunningMode->FetchDrawCfg()) : nullptr;
        // The size groups follow the unit of the point's size.
        const TMapUnit unit = point ? point->Units() : muMeter;
        const int decimals = unit == muMeter ? 2 : unit == muPixel ? 0 : 1;
        const char* unitText = unit == muMeter ? "m" : unit == muPoint ? "pt" : unit == muPixel ? "px" : "dn";
        for (int i : {1, 3}) {
          FGroups[static_cast<std::size_t>(i - 1)].Edit->setDecimals(decimals);
          FGroups[static_cast<std::size_t>(i - 1)].Unit->setText(QString::fromUtf8(unitText));
        }
        // The mode's measures are single precision; they are shown as they pass through it.
        const float yZoom = p->GetYZoom(), xZoom = p->GetXZoom();
        if (FPointDef) {
          Edit(1)->setValue(static_cast<double>((FPointDef->Left() + FPointDef->Right()) * yZoom));
          Edit(3)->setValue(static_cast<double>((FPointDef->Top() + FPointDef->Bottom()) * xZoom));
        }
        Edit(2)->setValue(static_cast<double>(yZoom) * 100);
        Edit(4)->setValue(static_cast<double>(xZoom) * 100);
        Edit(5)->setValue(static_cast<double>(p->GetRotation()) * RadToDeg);
        Edit(6)->setValue(static_cast<double>(p->GetSkew()) * 100);
        const bool sizing = p->GetAllowSizing();
        for (int i : {1, 2, 3, 4, 6}) Edit(i)->setEnabled(enabled && sizing);
      }
      break;
    case 7:
      if (Ref<IOMEditPicture> p = QueryInterface<IOMEditPicture>(FRunningMode)) {
        const QString file = QString::fromStdString(p->GetSrcFileName());
        if (FTextCmb->text() != file) FTextCmb->setText(file);
        Edit(1)->setValue(static_cast<double>(p->GetWidth()));
        Edit(2)->setValue(static_cast<double>(p->GetHeight()));
        Edit(5)->setValue(static_cast<double>(p->GetRotation()) * RadToDeg);
        Edit(6)->setValue(static_cast<double>(p->GetSkew()) * 100);
      }
      break;
    case 2:
      if (Ref<IOMEditLine> l = QueryInterface<IOMEditLine>(FRunningMode))
        showCreate("LineAngleEdi", "LineRadiusEdi", l->GetCreateAngle(), l->GetCreateRadius(), l->GetMode() == elmBasic,
                   l->GetMode() == elmEquidistant);
      break;
    case 3:
      if (Ref<IOMEditArea> a = QueryInterface<IOMEditArea>(FRunningMode))
        showCreate("AreaAngleEdi", "AreaRadiusEdi", a->FetchCreateAngle(), a->FetchCreateRadius(),
                   a->FetchMode() == eamBasic, a->FetchMode() == eamEquidistant);
      break;
    case 4:
      if (Ref<IOMEditText> t = QueryInterface<IOMEditText>(FRunningMode)) {
        std::string s = t->FetchText();
        s.erase(std::remove(s.begin(), s.end(), '\n'), s.end());
        s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
        if (FTextCmb->text().toStdString() != s) FTextCmb->setText(QString::fromStdString(s));
        Edit(1)->setValue(t->GetRotation() * RadToDeg);
      }
      break;
    case 5:
    case 9:
      if (Ref<IOMEditArc> a = QueryInterface<IOMEditArc>(FRunningMode)) {
        Edit(1)->setValue(a->GetAxisB());
        Edit(2)->setValue(a->GetAxisA());
        Edit(3)->setValue(a->GetRotation() * RadToDeg);
        Edit(4)->setValue(a->GetStartAngle() * RadToDeg);
        Edit(5)->setValue(a->GetEndAngle() * RadToDeg);
        Edit(6)->setValue(a->GetDensity());
        const bool locked = a->GetLockAxes();
        Edit(2)->setEnabled(enabled && !locked);
        // A circle has no rotation of its own as an ellipse; an arc of a circle keeps it.
        if (FKind == 5) Edit(3)->setEnabled(enabled && !locked);
      }
      break;
    case 6:
      if (Ref<IOMEditDimension> d = QueryInterface<IOMEditDimension>(FRunningMode)) {
        if (FTextEdi->text().toStdString() != d->GetText()) FTextEdi->setText(QString::fromStdString(d->GetText()));
        Edit(1)->setValue(d->GetLeaderDistance());
      }
      break;
    default: break;
  }
}

void TtbGrfEdit::Changed() {
  if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->UpdateControls();
}

void TtbGrfEdit::KEdiValueChange(int I, double Value) {
  if (FUpdated || !FRunningMode) return;
  switch (FKind) {
    case 1:
      if (Ref<IOMEditPoint> p = QueryInterface<IOMEditPoint>(FRunningMode)) {
        switch (I) {
          case 1:
            // A size is a zoom of the definition's size; without a definition there is nothing to
            // scale.
            if (FPointDef && FPointDef->Left() + FPointDef->Right() > 0.0001f)
              p->SetYZoom(static_cast<float>(Value / (FPointDef->Left() + FPointDef->Right())));
            break;
          case 2: p->SetYZoom(static_cast<float>(Value / 100)); break;
          case 3:
            if (FPointDef && FPointDef->Top() + FPointDef->Bottom() > 0.0001f)
              p->SetXZoom(static_cast<float>(Value / (FPointDef->Top() + FPointDef->Bottom())));
            break;
          case 4: p->SetXZoom(static_cast<float>(Value / 100)); break;
          case 5: p->SetRotation(static_cast<float>(Value / RadToDeg)); break;
          case 6: p->SetSkew(static_cast<float>(Value / 100)); break;
          default: break;
        }
      }
      break;
    case 7:
      if (Ref<IOMEditPicture> p = QueryInterface<IOMEditPicture>(FRunningMode)) {
        switch (I) {
          case 1: p->SetWidth(static_cast<float>(Value)); break;
          case 2: p->SetHeight(static_cast<float>(Value)); break;
          case 5: p->SetRotation(static_cast<float>(Value / RadToDeg)); break;
          case 6: p->SetSkew(static_cast<float>(Value / 100)); break;
          default: break;
        }
      }
      break;
    case 4:
      if (Ref<IOMEditText> t = QueryInterface<IOMEditText>(FRunningMode); t && I == 1)
        t->SetRotation(static_cast<float>(Value / RadToDeg));
      break;
    case 5:
    case 9:
      if (Ref<IOMEditArc> a = QueryInterface<IOMEditArc>(FRunningMode)) {
        switch (I) {
          case 1: a->SetAxisB(Value); break;
          case 2: a->SetAxisA(Value); break;
          case 3: a->SetRotation(Value / RadToDeg); break;
          case 4: a->SetStartAngle(Value / RadToDeg); break;
          case 5: a->SetEndAngle(Value / RadToDeg); break;
          case 6: a->SetDensity(static_cast<std::int32_t>(std::nearbyint(Value))); break;
          default: break;
        }
      }
      break;
    case 6:
      if (Ref<IOMEditDimension> d = QueryInterface<IOMEditDimension>(FRunningMode); d && I == 1)
        d->SetLeaderDistance(static_cast<float>(Value));
      break;
    default: return;
  }
  Changed();
}

void TtbGrfEdit::TextCmbChange(const QString& Text) {
  if (FUpdated || FKind != 4) return;
  if (Ref<IOMEditText> t = QueryInterface<IOMEditText>(FRunningMode)) t->PutText(Text.toStdString());
  UpdateControls();
}

void TtbGrfEdit::TextEdiAcceptText() {
  if (FUpdated || FKind != 6) return;
  if (Ref<IOMEditDimension> d = QueryInterface<IOMEditDimension>(FRunningMode)) d->SetText(FTextEdi->text().toStdString());
  UpdateControls();
}

void TtbGrfEdit::PrecisionMnuClick() {
  FKind = 0;
  UpdateControls();
}

void RegisterGrfEditToolBar(TMapGUI& Gui) {
  Gui.RegisterToolBar(TtbGrfEdit::StaticClassName, [](QWidget* o) { return new TtbGrfEdit(o); });
}

}  // namespace korvi
