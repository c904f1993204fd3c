#include "objects/dialogs/Tb_LineDef.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>

#include <charconv>

#include "objects/dialogs/I_DefEditor.h"
#include "objects/dialogs/Tw_DefList.h"
#include "objects/nonvisual/T_ObjHatchDef.h"
#include "objects/nonvisual/T_ObjLineDef.h"

namespace korvi {

namespace {

QString Q(const char* Text) { return QString::fromUtf8(Text); }

Ref<INVLineDef> EditedLine() {
  IDefEditor* e = OpenDefEditor();
  return e ? QueryInterface<INVLineDef>(e->EditedObj()) : nullptr;
}

Ref<INVHatchDef> EditedHatch() {
  IDefEditor* e = OpenDefEditor();
  return e ? QueryInterface<INVHatchDef>(e->EditedObj()) : nullptr;
}

int OneSelected() {
  IDefEditor* e = OpenDefEditor();
  return e ? e->OneSelectIndex() : -1;
}

bool Usable() {
  IDefEditor* e = OpenDefEditor();
  return e && e->SelectModeActive();
}

// A whole number written out in full (blanks around allowed); false for anything else.
bool ParseWhole(const std::string& Text, long long& Out) {
  std::size_t a = 0, b = Text.size();
  while (a < b && Text[a] == ' ') ++a;
  while (b > a && Text[b - 1] == ' ') --b;
  if (a == b) return false;
  const char* first = Text.data() + a;
  if (*first == '+') ++first;
  auto r = std::from_chars(first, Text.data() + b, Out);
  return r.ec == std::errc() && r.ptr == Text.data() + b;
}

QAction* FindIn(const QObject* Owner, const std::string& Name) {
  return Owner->findChild<QAction*>(QString::fromStdString(Name));
}

}  // namespace

// --- line toolbar ---------------------------------------------------------------------------------------

TtbLineDef::TtbLineDef(QWidget* Owner) : TMapGUIToolBar(Owner) {}

QAction* TtbLineDef::NewAction(const char* Name, const char* Hint, std::function<void()> Run) {
  auto* a = new QAction(Q(Hint), this);
  a->setObjectName(Name);
  a->setToolTip(Q(Hint));
  a->setStatusTip(Q(Hint));
  a->setCheckable(true);
  QObject::connect(a, &QAction::triggered, this, [Run = std::move(Run)] { Run(); });
  TBActions.push_back(a);
  return a;
}

QAction* TtbLineDef::Action(const std::string& Name) const { return FindIn(this, Name); }

void TtbLineDef::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  QToolBar* tb = ToolBar();
  tb->addAction(NewAction("A_LDEnd", "Definování zakončení", [this] { ZoneChosen(lopEnd); }));
  tb->addAction(NewAction("A_LDNormal", "Definování běžného úseku", [this] { ZoneChosen(lopNormal); }));
  tb->addAction(NewAction("A_LDStart", "Definování zahájení", [this] { ZoneChosen(lopStart); }));
  tb->addSeparator();
  QAction* instant = NewAction("A_LDInstant", "Kreslit celý objekt nezalomený", [this] { InstantClicked(); });
  instant->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
  tb->addAction(instant);
  auto edit = [&](const char* Caption, const char* Hint, const char* Text, QLineEdit*& Out) {
    auto* box = new QWidget(tb);
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(2, 0, 2, 0);
    l->addWidget(new QLabel(Q(Caption), box));
    Out = new QLineEdit(Q(Text), box);
    Out->setFixedWidth(50);
    Out->setToolTip(Q(Hint));
    l->addWidget(Out);
    return tb->addWidget(box);
  };
  FPeriodeItem = edit("Perioda", "Perioda s jakou je objekt v čáře opakován", "1", FEdPeriode);
  FShiftItem = edit("Posun", "Posunutí periody objektu v čáře", "0", FEdShift);
  QObject::connect(FEdPeriode, &QLineEdit::editingFinished, this,
                   [this] { PeriodeEntered(FEdPeriode->text().toStdString()); });
  QObject::connect(FEdShift, &QLineEdit::editingFinished, this, [this] { ShiftEntered(FEdShift->text().toStdString()); });
}

void TtbLineDef::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(Q("Parametry objektu čáry"));
  SetCurrentDock(1);
  SetDockPlace(1, 2);
  SetDefaultVisible(true);
  FLinePlacement = lopNormal;
}

void TtbLineDef::SetLinePlacement(TLineObjPlacement Value) {
  FLinePlacement = Value;
  UpdateControls();
}

void TtbLineDef::ZoneChosen(TLineObjPlacement Value) {
  FLinePlacement = Value;
  UpdateControls();
  if (IDefEditor* e = OpenDefEditor()) {
    e->RedrawMap();
    e->UpdateToolWindows();
  }
}

void TtbLineDef::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  Ref<INVLineDef> line = EditedLine();
  if (line) {
    if (FLinePlacement == lopEnd && line->GetEndLength() <= 0) FLinePlacement = lopNormal;
    if (FLinePlacement == lopStart && line->GetStartLength() <= 0) FLinePlacement = lopNormal;
  }
  const bool usable = line && Usable();
  QAction* end = Action("A_LDEnd");
  QAction* normal = Action("A_LDNormal");
  QAction* start = Action("A_LDStart");
  end->setEnabled(usable && line->GetEndLength() > 0);
  normal->setEnabled(usable);
  start->setEnabled(usable && line->GetStartLength() > 0);
  end->setChecked(FLinePlacement == lopEnd);
  normal->setChecked(FLinePlacement == lopNormal);
  start->setChecked(FLinePlacement == lopStart);
  // Ctrl+Space goes on to the next zone: end, regular segment, start, end.
  const QKeySequence next(Qt::CTRL | Qt::Key_Space);
  end->setShortcut(FLinePlacement == lopStart ? next : QKeySequence());
  normal->setShortcut(FLinePlacement == lopEnd ? next : QKeySequence());
  start->setShortcut(FLinePlacement == lopNormal ? next : QKeySequence());
  const bool one = usable && OneSelected() >= 0;
  Action("A_LDInstant")->setEnabled(one);
  FEdPeriode->setEnabled(one && FLinePlacement == lopNormal);
  FEdShift->setEnabled(one && FLinePlacement == lopNormal);
}

void TtbLineDef::Update() {
  Ref<INVLineDef> line = EditedLine();
  const int i = OneSelected();
  if (!line || i < 0 || i >= line->FetchObjectCount()) return;
  Action("A_LDInstant")->setChecked(line->GetObjectInstant(i));
  FEdPeriode->setText(QString::number(line->GetObjectPeriode(i)));
  FEdShift->setText(QString::number(line->GetObjectShift(i)));
}

void TtbLineDef::InstantClicked() {
  Ref<INVLineDef> line = EditedLine();
  IDefEditor* e = OpenDefEditor();
  const int i = OneSelected();
  QAction* a = Action("A_LDInstant");
  if (!line || !e || i < 0) {
    a->setChecked(false);
    return;
  }
  const bool on = a->isChecked();
  line->SetObjectInstant(i, on);
  e->Memory(on ? "kreslit objekt nezalomený" : "povolit zalomení v objektu");
  TTwDefPreview::Update();
}

bool TtbLineDef::PeriodeEntered(const std::string& Text) {
  Ref<INVLineDef> line = EditedLine();
  IDefEditor* e = OpenDefEditor();
  const int i = OneSelected();
  if (!line || !e || i < 0) return false;
  long long v = 0;
  if (!ParseWhole(Text, v) || v < 1 || v > INT16_MAX) {
    FEdPeriode->setText(QString::number(line->GetObjectPeriode(i)));
    return false;
  }
  if (v == line->GetObjectPeriode(i)) return true;
  line->SetObjectPeriode(i, static_cast<std::int16_t>(v));
  e->Memory("nastavit periodu");
  TTwDefPreview::Update();
  return true;
}

bool TtbLineDef::ShiftEntered(const std::string& Text) {
  Ref<INVLineDef> line = EditedLine();
  IDefEditor* e = OpenDefEditor();
  const int i = OneSelected();
  if (!line || !e || i < 0) return false;
  long long v = 0;
  if (!ParseWhole(Text, v) || v < INT16_MIN || v > INT16_MAX) {
    FEdShift->setText(QString::number(line->GetObjectShift(i)));
    return false;
  }
  if (v == line->GetObjectShift(i)) return true;
  line->SetObjectShift(i, static_cast<std::int16_t>(v));
  e->Memory("nastavit posun periody");
  TTwDefPreview::Update();
  return true;
}

void TtbLineDef::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  const int v = Cfg->ReadInteger(Section, "LinePlacement", 1);
  FLinePlacement = v >= lopEnd && v <= lopStart ? static_cast<TLineObjPlacement>(v) : lopNormal;
  UpdateControls();
}

void TtbLineDef::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::SaveConfiguration(Cfg, Section);
  if (Cfg) Cfg->WriteInteger(Section, "LinePlacement", FLinePlacement);
}

// --- hatch toolbar ----------------------------------------------------------------------------------------

TtbHatchDef::TtbHatchDef(QWidget* Owner) : TMapGUIToolBar(Owner) {}

QAction* TtbHatchDef::Action(const std::string& Name) const { return FindIn(this, Name); }

void TtbHatchDef::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  auto add = [this](const char* Name, const char* Hint, bool AlongY) {
    auto* a = new QAction(Q(Hint), this);
    a->setObjectName(Name);
    a->setToolTip(Q(Hint));
    a->setStatusTip(Q(Hint));
    a->setCheckable(true);
    QObject::connect(a, &QAction::triggered, this, [this, AlongY] { Infinity(AlongY); });
    TBActions.push_back(a);
    ToolBar()->addAction(a);
  };
  add("A_HDYInfinity", "Objekt je protažen do nekonečna podle osy Y", true);
  add("A_HDXInfinity", "Objekt je protažen do nekonečna podle osy X", false);
}

void TtbHatchDef::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(Q("Parametry objektu čáry"));
  SetCurrentDock(1);
  SetDockPlace(1, 2);
  SetDefaultVisible(true);
}

void TtbHatchDef::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  Ref<INVHatchDef> hatch = EditedHatch();
  const int i = OneSelected();
  bool on = hatch && Usable() && i >= 0 && i < hatch->FetchObjectCount();
  if (on) {
    Ref<IGrfObject> o = hatch->GetObjects(i);
    on = o && (o->Kind() == 2 || o->Kind() == 3);
  }
  Action("A_HDYInfinity")->setEnabled(on);
  Action("A_HDXInfinity")->setEnabled(on);
}

void TtbHatchDef::Update() {
  Ref<INVHatchDef> hatch = EditedHatch();
  const int i = OneSelected();
  if (!hatch || i < 0 || i >= hatch->FetchObjectCount()) return;
  Action("A_HDYInfinity")->setChecked(hatch->GetObjectYInfinity(i));
  Action("A_HDXInfinity")->setChecked(hatch->GetObjectXInfinity(i));
}

void TtbHatchDef::Infinity(bool AlongY) {
  Ref<INVHatchDef> hatch = EditedHatch();
  IDefEditor* e = OpenDefEditor();
  const int i = OneSelected();
  if (!hatch || !e || i < 0 || i >= hatch->FetchObjectCount()) return;
  Ref<IGrfObject> o = hatch->GetObjects(i);
  const bool now = AlongY ? !hatch->GetObjectYInfinity(i) : !hatch->GetObjectXInfinity(i);
  if (AlongY) hatch->SetObjectYInfinity(i, now);
  else hatch->SetObjectXInfinity(i, now);
  // A line is stretched along one axis at most.
  if (o && o->Kind() == 2 && now) {
    if (AlongY) hatch->SetObjectXInfinity(i, false);
    else hatch->SetObjectYInfinity(i, false);
  }
  const std::string step = AlongY ? "protáhnutí objekt v Y do nekonečna" : "protáhnutí objekt v X do nekonečna";
  e->Memory(now ? step : "zrušit " + step);
  e->RedrawMap();
  TTwDefPreview::Update();
  Update();
}

}  // namespace korvi
