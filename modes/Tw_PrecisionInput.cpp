#include "modes/Tw_PrecisionInput.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_GlobalFlags.h"
#include "base/R_Jtsk.h"
#include "mapview/T_MapWindow.h"
#include "objects/I_ObjServices.h"
#include "rtl/Format.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"
#include "shell/managers/M_Localization.h"

namespace korvi {

namespace {

QString QPi(const std::string& S) { return QString::fromStdString(S); }

// A field of a kind: caption, unit, hint, decimals and limits (none when Min > Max).
struct TPrecisionField {
  const char* Caption;
  const char* Unit;
  const char* Hint;
  int Decimals;
  double Min, Max;
};

constexpr double NoLimit = 0;
const TPrecisionField JtskFields[2] = {
    {"Souřadnice Y", "m", "zadat souřadnici Y v JTSK", 3, 1, NoLimit},
    {"Souřadnice X", "m", "zadat souřadnici X v JTSK", 3, 1, NoLimit}};
const TPrecisionField RelativeFields[2] = {
    {"Přírůstek dY", "m", "zadat přírůstek k souřadnici Y", 3, -10000, 10000},
    {"Přírůstek dX", "m", "zadat přírůstek k souřadnici X", 3, -10000, 10000}};
const TPrecisionField DistanceField = {"Vzdálenost", "m", "zadat vzdálenost od aktivní souřadnice", 3, -10000, 10000};

// The angle field by the angle format: unit, decimals and limits.
TPrecisionField AngleField(TMapAngleFormat Format) {
  switch (Format) {
    case afRad: return {"Úhel", "rad", "zadat úhel od aktivní souřadnice", 3, -12.5663, 12.5663};
    case afGrad: return {"Úhel", "g", "zadat úhel od aktivní souřadnice", 1, -800, 800};
    default: return {"Úhel", "°", "zadat úhel od aktivní souřadnice", 1, -720, 720};
  }
}

std::string LimitText(double V) { return FormatNumber(V, std::fabs(V - std::round(V)) > 0 ? 4 : 0, false); }

bool ReadField(const TPrecisionField& Field, const std::string& Text, double& Value, std::string& Error) {
  if (Trim(Text).empty()) {
    Error = Format("Pole „%s“ je prázdné.", std::string(Field.Caption));
    return false;
  }
  if (!PrecisionInputNumber(Text, Value)) {
    Error = Format("„%s“ v poli „%s“ není číslo.", Trim(Text), std::string(Field.Caption));
    return false;
  }
  if (Field.Min <= Field.Max && (Value < Field.Min || Value > Field.Max)) {
    Error = Format("Hodnota pole „%s“ musí ležet mezi %s a %s %s.", std::string(Field.Caption), LimitText(Field.Min),
                   LimitText(Field.Max), std::string(Field.Unit));
    return false;
  }
  return true;
}

bool ReadAngle(const char* Caption, const std::string& Text, double Low, double High, double& Value,
               std::string& Error) {
  if (Trim(Text).empty()) {
    Error = Format("Pole „%s“ je prázdné.", std::string(Caption));
    return false;
  }
  if (!TryStrToDegrees(Text, Value)) {
    Error = Format("„%s“ v poli „%s“ nelze přečíst jako úhel (např. 50,0875 nebo 50° 5' 15'').", Trim(Text),
                   std::string(Caption));
    return false;
  }
  if (!(Value >= Low && Value <= High)) {
    Error = Format("Pole „%s“: %s° leží mimo rozsah %s° až %s°.", std::string(Caption), FormatNumber(Value, 6, false),
                   LimitText(Low), LimitText(High));
    return false;
  }
  return true;
}

bool SamePoint(const TMapCoordF& A, const TMapCoordF& B) {
  // The fields show millimetres: a point within half of one is the same point.
  return std::fabs(A.Y - B.Y) < 0.0005 && std::fabs(A.X - B.X) < 0.0005;
}

bool IsNull(const TMapCoordF& P) { return std::fabs(P.Y) < 0.0001 && std::fabs(P.X) < 0.0001; }

Ref<IOperatingMode> ActiveKindMode() {
  auto omd = ViewOMD();
  return omd ? omd->GetRunningMode(omd->ActiveMode()) : nullptr;
}

}  // namespace

bool PrecisionInputNumber(const std::string& Text, double& Value) {
  Value = 0;
  std::string t = StringReplaceAll(Text, "\xC2\xA0", "");
  t = StringReplaceAll(t, "\xE2\x80\xAF", "");
  t = StringReplaceAll(t, " ", "");
  t = StringReplaceAll(t, ".", ",");
  if (t.empty()) return false;
  double v = 0;
  if (!TryStrToFloat(t, v, CzechFormatSettings()) || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

bool PrecisionInputInArea(const TMapCoordF& P) {
  constexpr double Tol = 0.0001;
  return P.Y >= 140000 - Tol && P.Y <= 940000 + Tol && P.X >= 900000 - Tol && P.X <= 1400000 + Tol;
}

bool PrecisionInputPoint(TPrecisionInputKind Kind, const std::string& First, const std::string& Second,
                         const TMapCoordF& AC, TMapAngleFormat Angle, TMapCoordF& Point, std::string& Error) {
  Point = {};
  Error.clear();
  double a = 0, b = 0;
  switch (Kind) {
    case pikJtsk:
      if (!ReadField(JtskFields[0], First, a, Error) || !ReadField(JtskFields[1], Second, b, Error)) return false;
      Point = {a, b};
      return true;
    case pikWgs84: {
      if (!ReadAngle("severní šířka", First, 40, 60, a, Error) || !ReadAngle("východní délka", Second, 5, 25, b, Error))
        return false;
      if (!WGS84ToJTSK(a, b, Point)) {
        Point = {};
        Error = "Polohu nelze převést do S-JTSK.";
        return false;
      }
      return true;
    }
    case pikRelative:
      if (!ReadField(RelativeFields[0], First, a, Error) || !ReadField(RelativeFields[1], Second, b, Error))
        return false;
      Point = {AC.Y + a, AC.X + b};
      return true;
    case pikCylindrical: {
      if (!ReadField(AngleField(Angle), First, a, Error) || !ReadField(DistanceField, Second, b, Error)) return false;
      // The angle runs from +X toward +Y.
      const double alpha = AngleToRad(Angle, a);
      Point = {AC.Y + b * std::sin(alpha), AC.X + b * std::cos(alpha)};
      return true;
    }
  }
  Error = "Neznámý způsob zadání.";
  return false;
}

TTwPrecissionInput::TTwPrecissionInput(QMainWindow* Owner) : TMapToolWindow(Owner) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(2, 2, 2, 2);
  outer->setSpacing(2);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(2);
  outer->addLayout(grid);
  auto header = [this](const char* Text, const char* Name) {
    auto* l = new QLabel(QString::fromUtf8(Text), this);
    l->setObjectName(Name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
  };
  grid->addWidget(header("Původní souřadnice", "lblWinCaption"), 0, 0, 1, 3);
  CursorEdi = new QLineEdit(this);
  CursorEdi->setObjectName("CursorEdi");
  CursorEdi->setReadOnly(true);
  CursorEdi->setToolTip(QString::fromUtf8("Aktivní souřadnice kurzoru (křížek)"));
  grid->addWidget(CursorEdi, 1, 0, 1, 3);
  grid->addWidget(header("Nové souřadnice", "Label2"), 2, 0, 1, 3);
  auto* modeLabel = new QLabel(QString::fromUtf8("Zadání"), this);
  modeLabel->setObjectName("lblMode");
  grid->addWidget(modeLabel, 3, 0);
  ModeEdi = new QComboBox(this);
  ModeEdi->setObjectName("ModeEdi");
  ModeEdi->setToolTip(QString::fromUtf8("Způsob zadání nové souřadnice"));
  for (const char* item : {"JTSK", "WGS 84", "Relativní", "Cylindrické"}) ModeEdi->addItem(QString::fromUtf8(item));
  grid->addWidget(ModeEdi, 3, 1, 1, 2);
  auto row = [this, grid](int Row, QLabel*& Name, QLineEdit*& Number, QLineEdit*& Text, QLabel*& Units,
                          const char* NumberName, const char* TextName) {
    Name = new QLabel(this);
    Number = new QLineEdit(this);
    Number->setObjectName(NumberName);
    Number->setAlignment(Qt::AlignRight);
    Text = new QLineEdit(this);
    Text->setObjectName(TextName);
    Units = new QLabel(this);
    grid->addWidget(Name, Row, 0);
    grid->addWidget(Number, Row, 1);
    grid->addWidget(Text, Row, 1);
    grid->addWidget(Units, Row, 2);
  };
  row(4, AName, edtA, edtLatitude, AUnits, "edtA", "edtLatitude");
  row(5, BName, edtB, edtLongitude, BUnits, "edtB", "edtLongitude");
  AName->setObjectName("AName");
  BName->setObjectName("BName");
  AUnits->setObjectName("AUnits");
  BUnits->setObjectName("BUnits");
  lblRefusal = new QLabel(this);
  lblRefusal->setObjectName("lblRefusal");
  lblRefusal->setWordWrap(true);
  // The reason may quote what the user typed: never mark-up.
  lblRefusal->setTextFormat(Qt::PlainText);
  QPalette p = lblRefusal->palette();
  p.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
  lblRefusal->setPalette(p);
  outer->addWidget(lblRefusal);
  auto* bar = new QToolBar(this);
  bar->setObjectName("tbrPrecisionInput");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  A_PiShow = new QAction(QString::fromUtf8("Vyhledat souřadnici"), this);
  A_PiShow->setObjectName("A_PiShow");
  A_PiShow->setToolTip(QString::fromUtf8("Vyhledat souřadnici"));
  A_PiShow->setProperty("ImageIndex", 31);
  A_PIMake = new QAction(QString::fromUtf8("Potvrzení zadání"), this);
  A_PIMake->setObjectName("A_PIMake");
  A_PIMake->setToolTip(QString::fromUtf8("Potvrzení zadání a vytvoření bodu"));
  A_PIMake->setProperty("ImageIndex", 522);
  for (QAction* a : {A_PiShow, A_PIMake}) {
    a->setProperty("Category", QString::fromUtf8("Režimy\\Přesné zadání"));
    bar->addAction(a);
    TWActions.push_back(a);
  }
  outer->addWidget(bar);
  outer->addStretch(1);
  QObject::connect(A_PiShow, &QAction::triggered, this, [this] { A_PiShowExecute(); });
  QObject::connect(A_PIMake, &QAction::triggered, this, [this] { A_PIMakeExecute(); });
  QObject::connect(ModeEdi, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { ModeEdiChange(); });
  for (QLineEdit* e : {edtA, edtB, edtLatitude, edtLongitude})
    QObject::connect(e, &QLineEdit::textEdited, this, [this] {
      if (auto gui = ViewGUIMgr()) gui->UpdateControls();
      UpdateControls();
    });
  AngleFormatMnu()->menuAction()->setVisible(true);
  ModeEdiChange();
}

bool TTwPrecissionInput::InEditor() {
  auto gui = ViewGUIMgr();
  return gui && gui->EditedDefinition() != 0;
}

int TTwPrecissionInput::AngleDecimals() const { return AngleField(AngleFormat()).Decimals; }

void TTwPrecissionInput::SetKind(TPrecisionInputKind Value) {
  if (ModeEdi->currentIndex() == Value)
    ModeEdiChange();
  else
    ModeEdi->setCurrentIndex(Value);
}

void TTwPrecissionInput::FillRows(const TMapCoordF& P) {
  switch (Kind()) {
    case pikJtsk:
      edtA->setText(QPi(FormatNumber(P.Y, 3, true)));
      edtB->setText(QPi(FormatNumber(P.X, 3, true)));
      break;
    case pikWgs84: {
      double lat = 0, lon = 0;
      const bool ok = !IsNull(P) && JTSKToWGS84(P, lat, lon);
      edtLatitude->setText(ok ? QPi(DegreesToStr(2, lat)) : QString());
      edtLongitude->setText(ok ? QPi(DegreesToStr(2, lon)) : QString());
      break;
    }
    default:
      edtA->setText(QPi(FormatNumber(0, Kind() == pikCylindrical ? AngleDecimals() : 3, true)));
      edtB->setText(QPi(FormatNumber(0, 3, true)));
      break;
  }
}

void TTwPrecissionInput::ModeEdiChange() {
  const TPrecisionInputKind kind = Kind();
  const bool wgs = kind == pikWgs84;
  edtA->setVisible(!wgs);
  edtB->setVisible(!wgs);
  edtLatitude->setVisible(wgs);
  edtLongitude->setVisible(wgs);
  auto apply = [](QLabel* Name, QLabel* Units, QWidget* Edit, const TPrecisionField& F) {
    Name->setText(QString::fromUtf8(F.Caption));
    Units->setText(QString::fromUtf8(F.Unit));
    Edit->setToolTip(QString::fromUtf8(F.Hint));
  };
  switch (kind) {
    case pikJtsk:
      apply(AName, AUnits, edtA, JtskFields[0]);
      apply(BName, BUnits, edtB, JtskFields[1]);
      break;
    case pikWgs84:
      AName->setText(QString::fromUtf8("severní šířka"));
      BName->setText(QString::fromUtf8("východní délka"));
      AUnits->clear();
      BUnits->clear();
      edtLatitude->setToolTip(QString::fromUtf8("zadat severní šířku"));
      edtLongitude->setToolTip(QString::fromUtf8("zadat východní délku"));
      break;
    case pikRelative:
      apply(AName, AUnits, edtA, RelativeFields[0]);
      apply(BName, BUnits, edtB, RelativeFields[1]);
      break;
    case pikCylindrical:
      apply(AName, AUnits, edtA, AngleField(AngleFormat()));
      apply(BName, BUnits, edtB, DistanceField);
      break;
  }
  AngleFormatMnu()->setEnabled(kind == pikCylindrical);
  FillRows(FAC);
  UpdateControls();
}

void TTwPrecissionInput::SetNewCoord(const TMapCoordF& P) { FillRows(P); }

bool TTwPrecissionInput::NewPoint(TMapCoordF& Point, std::string& Error) const {
  const bool wgs = Kind() == pikWgs84;
  const std::string first = (wgs ? edtLatitude : edtA)->text().toStdString();
  const std::string second = (wgs ? edtLongitude : edtB)->text().toStdString();
  return PrecisionInputPoint(Kind(), first, second, FAC, AngleFormat(), Point, Error);
}

void TTwPrecissionInput::UpdateControls() {
  TMapToolWindow::UpdateControls();
  IMapWindows* windows = ViewMapWindows();
  const bool hasWindow = windows && windows->Active();
  const bool processRunning = TestGlobalFlag(gfProcessRunning);
  const bool usable = hasWindow && !processRunning;
  const bool editor = InEditor();
  Ref<IOperatingMode> mode = ActiveKindMode();
  FAC = mode ? mode->ActiveCoord() : TMapCoordF{};
  if (editor && !IsNull(FAC)) FAC = FAC - PrecisionLocalOrigin;
  CursorEdi->setText(QPi(CoordToText(FAC, ObjCoordFormat(), "[%s, %s]")));

  TMapCoordF p;
  std::string error;
  const bool read = NewPoint(p, error);
  const bool inArea = read && PrecisionInputInArea(p);
  std::string refusal = error;
  if (refusal.empty()) {
    auto omd = ViewOMD();
    if (!hasWindow)
      refusal = "Není aktivní žádné mapové okno.";
    else if (processRunning)
      refusal = "Probíhá zpracování mapy, počkejte na jeho konec.";
    else if (!editor && !inArea)
      refusal = "Bod leží mimo území, kde lze body zadávat (Y 140 000 až 940 000 m, X 900 000 až 1 400 000 m).";
    else if (SamePoint(p, FAC))
      refusal = "Zadaný bod je totožný s aktivním bodem režimu.";
    else if (!mode)
      refusal = "Neběží žádný režim, který by bod převzal.";
    else if (!(mode->CanSnap() & SnapBit(stPrecissionInput)))
      refusal = Format("Režim „%s“ nepřijímá přesně zadané body.",
                       std::string(OperatingModeName(omd ? omd->ActiveMode() : omNone)));
  }
  FRefusal = refusal;
  A_PIMake->setEnabled(usable && refusal.empty());
  A_PIMake->setToolTip(QString::fromUtf8(refusal.empty() ? "Potvrzení zadání a vytvoření bodu" : refusal.c_str()));
  lblRefusal->setText(QPi(refusal));
  lblRefusal->setVisible(!refusal.empty());
  A_PiShow->setVisible(!editor && Localize != nullptr);
  A_PiShow->setEnabled(usable && inArea);
}

void TTwPrecissionInput::A_PIMakeExecute() {
  UpdateControls();
  if (!A_PIMake->isEnabled()) return;
  Ref<IOperatingMode> mode = ActiveKindMode();
  IMapWindows* windows = ViewMapWindows();
  TMapCoordF p;
  std::string error;
  if (!mode || !windows || !NewPoint(p, error)) return;
  if (InEditor()) p = p + PrecisionLocalOrigin;
  mode->SnapTo(windows->Active(), p, stPrecissionInput, TSnapInfo{});
  UpdateControls();
}

void TTwPrecissionInput::A_PiShowExecute() {
  TMapCoordF p;
  std::string error;
  if (!Localize || !NewPoint(p, error)) return;
  auto number = [](QLineEdit* E) {
    double v = 0;
    PrecisionInputNumber(E->text().toStdString(), v);
    return FloatToStr(v, CzechFormatSettings());
  };
  std::string label;
  switch (Kind()) {
    // The labels keep their order although the first field holds Y.
    case pikJtsk: label = "X: " + number(edtA) + " m\rY: " + number(edtB) + " m"; break;
    case pikWgs84:
      label = edtLatitude->text().toStdString() + " s.š.\r" + edtLongitude->text().toStdString() + " v.d.";
      break;
    case pikRelative: label = "dX: " + number(edtA) + " m\rdY: " + number(edtB) + " m"; break;
    case pikCylindrical:
      label = "A: " + number(edtA) + " " + AUnits->text().toStdString() + "\rD: " + number(edtB) + " m";
      break;
  }
  Localize("přesné zadání", TLocalizationMgr::MakeCross(p, label));
}

void TTwPrecissionInput::ApplyAngleFormat(TMapAngleFormat Old, TMapAngleFormat New) {
  double angle = 0, distance = 0;
  const bool haveAngle = PrecisionInputNumber(edtA->text().toStdString(), angle);
  const bool haveDistance = PrecisionInputNumber(edtB->text().toStdString(), distance);
  ModeEdiChange();
  if (Kind() != pikCylindrical) return;
  if (haveAngle)
    edtA->setText(QPi(FormatNumber(AngleFromRad(New, AngleToRad(Old, angle)), AngleField(New).Decimals, true)));
  if (haveDistance) edtB->setText(QPi(FormatNumber(distance, 3, true)));
  UpdateControls();
}

void TTwPrecissionInput::SetProperties() {
  TMapToolWindow::SetProperties();
  if (ToolWin()) ToolWin()->setWindowTitle(QString::fromUtf8("Přesné zadání"));
  SetDockableTo((1u << 2) | (1u << 3));
  SetResizable(true);
  SetImageIndex(522);
  SetCfgFrame("Environment");
  DefaultVisible = false;
}

void TTwPrecissionInput::RefreshCfg() {
  const int size = ConfiguredControlSize();
  // The inherited refresh scales edit widths from the last size; the fixed sizes below follow it.
  TMapToolWindow::RefreshCfg();
  if (size == FAppliedSize) return;
  FAppliedSize = size;
  auto s = [size](int Base) { return Base * size / 100; };
  QFont f = font();
  f.setPointSize(std::max(1, s(8)));
  for (QWidget* w : findChildren<QWidget*>()) w->setFont(f);
  for (QLineEdit* e : {CursorEdi}) e->setFixedHeight(s(19));
  ModeEdi->setFixedSize(s(110), s(19));
  for (QLineEdit* e : {edtLatitude, edtLongitude}) e->setFixedSize(s(110), s(19));
  for (QLineEdit* e : {edtA, edtB}) e->setFixedSize(s(90), s(19));
  // The names' column as wide as the widest name any kind of input shows, so that none is cut.
  const QFontMetrics metrics(f);
  int names = s(60);
  for (const char* c : {JtskFields[0].Caption, JtskFields[1].Caption, RelativeFields[0].Caption,
                        RelativeFields[1].Caption, DistanceField.Caption, AngleField(afDeg).Caption, "severní šířka",
                        "východní délka"})
    names = std::max(names, metrics.horizontalAdvance(QString::fromUtf8(c)) + s(6));
  for (QLabel* l : {AName, BName}) l->setFixedWidth(names);
  for (QLabel* l : {AUnits, BUnits}) l->setMinimumWidth(s(24));
}

void TTwPrecissionInput::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapToolWindow::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  const int mode = Cfg->ReadInteger(Section, "Mode", 0);
  SetKind(static_cast<TPrecisionInputKind>(mode >= pikJtsk && mode <= pikCylindrical ? mode : 0));
  auto readFloat = [&](const char* Key) {
    double v = 0;
    const std::string text = Cfg->ReadString(Section, Key, "0");
    if (!TryStrToFloat(text, v, InvariantFormatSettings())) v = 0;
    return v;
  };
  const int decimalsA = Kind() == pikCylindrical ? AngleDecimals() : 3;
  edtA->setText(QPi(FormatNumber(readFloat("A"), decimalsA, true)));
  edtB->setText(QPi(FormatNumber(readFloat("B"), 3, true)));
  UpdateControls();
}

void TTwPrecissionInput::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapToolWindow::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  Cfg->WriteInteger(Section, "Mode", Kind());
  double a = 0, b = 0;
  PrecisionInputNumber(edtA->text().toStdString(), a);
  PrecisionInputNumber(edtB->text().toStdString(), b);
  Cfg->WriteString(Section, "A", FloatToStr(a, InvariantFormatSettings()));
  Cfg->WriteString(Section, "B", FloatToStr(b, InvariantFormatSettings()));
}

void TTwPrecissionInput::DoOnHide() {
  TMapToolWindow::DoOnHide();
  auto omd = ViewOMD();
  if (!omd || !DependentModes()) return;
  const TOperatingModeType active = omd->ActiveMode();
  if (active != omNone && (DependentModes() & ModeBit(active))) omd->ModeDeactivate(active);
}

}  // namespace korvi
