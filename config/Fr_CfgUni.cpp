#include "config/Fr_CfgUni.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QToolButton>

#include <cctype>
#include <cmath>

#include "base/R_Cipher.h"
#include "base/R_Log.h"
#include "mapview/MapCanvasVcl.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"
#include "ui/T_AplikRes.h"
#include "ui/crValueState.h"

namespace korvi {

namespace {

constexpr int UniPageWidth = 451;
constexpr double UniPi = 3.14159265358979323846;

std::string& CfgPasswordKeySlot() {
  static std::string key;
  return key;
}

QString UniQ(const std::string& s) { return QString::fromStdString(s); }

// Numbers for people in the Czech form (decimal comma, blanks between thousands).
void UniCzech(QWidget* W) { W->setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic)); }

std::string UniItemName(const char* Prefix, int n, const std::string& Suffix = "") {
  return Prefix + std::to_string(n) + Suffix;
}

int UniOpacityToPercent(int Alpha) { return static_cast<int>(std::lround(Alpha * 100.0 / 255.0)); }
int UniPercentToOpacity(int Percent) { return static_cast<int>(std::lround(Percent * 255.0 / 100.0)); }

}  // namespace

std::string CfgPasswordKey() { return CfgPasswordKeySlot(); }
void SetCfgPasswordKey(const std::string& Key) { CfgPasswordKeySlot() = Key; }

// --- TCfgFrame ---------------------------------------------------------------------------------

TCfgFrame::TCfgFrame(QWidget* Parent) : QFrame(Parent) {
  resize(500, 305);
  FHeadPnl = new QLabel(this);
  FHeadPnl->setObjectName("HeadPnl");
  FHeadPnl->setGeometry(0, 0, 500, 16);
  QFont f("Tahoma");
  f.setPixelSize(11);
  f.setBold(true);
  FHeadPnl->setFont(f);
  FHeadPnl->setAutoFillBackground(true);
  QPalette p = FHeadPnl->palette();
  p.setColor(QPalette::Window, palette().color(QPalette::Dark));
  p.setColor(QPalette::WindowText, palette().color(QPalette::Base));
  FHeadPnl->setPalette(p);
}

TCfgFrame::~TCfgFrame() { Deactivate(); }

void TCfgFrame::resizeEvent(QResizeEvent* Event) {
  QFrame::resizeEvent(Event);
  FHeadPnl->resize(width(), FHeadPnl->height());
}

void TCfgFrame::Activate() {
  if (FOnActivate) FOnActivate(this);
  FHeadPnl->setText(UniQ(FCaption));
}

// --- TCfgUniFrm --------------------------------------------------------------------------------

TCfgUniFrm::TCfgUniFrm(QWidget* Parent) : TCfgFrame(Parent) { resize(UniPageWidth, 317); }

TCfgUniFrm::TItem& TCfgUniFrm::Cell(int Row, int Column) {
  if (Row < 0 || Row >= RowCount || Column < 0 || Column > 1)
    throw Exception("TCfgUniFrm: položka mimo řádky 0 až 19 a sloupce 0 a 1");
  return FParams[static_cast<std::size_t>(Row)][static_cast<std::size_t>(Column)];
}

TValueState* TCfgUniFrm::Indicator(int Row, int Column) const {
  return findChild<TValueState*>(UniQ(UniItemName("VS", Row * 2 + Column)));
}

QWidget* TCfgUniFrm::ItemControl(int Row, int Column, const std::string& Suffix) const {
  return findChild<QWidget*>(UniQ(UniItemName("ED", Row * 2 + Column, Suffix)));
}

QLabel* TCfgUniFrm::AddItemBase(int Row, int Column, TCfgUniType Type, const std::string& Name,
                                const std::string& Caption, const TVariant& Default) {
  TItem& item = Cell(Row, Column);
  item = TItem{};
  item.UniType = Type;
  item.Name = Name;
  item.Default = Default;
  const int n = ItemNo(Row, Column);
  const int left = Column * (width() / 2);
  auto* vs = new TValueState(this);
  vs->setObjectName(UniQ(UniItemName("VS", n)));
  vs->SetEnabled(true);
  vs->move(left + 8, Row * 26 + 26);
  auto* cpt = new QLabel(UniQ(Caption), this);
  cpt->setObjectName(UniQ(UniItemName("CPT", n)));
  cpt->adjustSize();
  cpt->move(left + 28, Row * 26 + 26);
  FTab[static_cast<std::size_t>(Column)] = std::max(FTab[static_cast<std::size_t>(Column)], cpt->width());
  FMaxHeight = std::max(FMaxHeight, Row * 26 + 46);
  return cpt;
}

void TCfgUniFrm::Wire(QWidget* Control, int Row, int Column, const std::string& Hint) {
  Control->setProperty("tag", ItemNo(Row, Column));
  if (!Hint.empty()) {
    QString h = UniQ(Hint);
    h.replace('\r', '\n');
    Control->setToolTip(h);
  }
}

void TCfgUniFrm::MarkChanged(int Row, int Column) {
  if (FUpdate) return;
  if (TValueState* vs = Indicator(Row, Column)) vs->SetChanged(true);
}

void TCfgUniFrm::Check(int Row, int Column, const std::string& Name, const std::string& Caption,
                       const std::string& Hint, bool Default) {
  AddItemBase(Row, Column, cutCheck, Name, Caption, Default);
  auto* box = new QCheckBox(this);
  box->setObjectName(UniQ(UniItemName("ED", ItemNo(Row, Column))));
  box->resize(15, 17);
  Wire(box, Row, Column, Hint);
  connect(box, &QCheckBox::toggled, this, [this, Row, Column] { MarkChanged(Row, Column); });
}

void TCfgUniFrm::WindowCheck(int Row, int Column, const std::string& Name, const std::string& Caption,
                             const std::string& Hint, bool Default) {
  AddItemBase(Row, Column, cutWindowCheck, Name, Caption, Default);
  auto* box = new QCheckBox(this);
  box->setObjectName(UniQ(UniItemName("ED", ItemNo(Row, Column))));
  box->setTristate(true);
  box->resize(16, 17);
  Wire(box, Row, Column, Hint);
  connect(box, &QCheckBox::stateChanged, this, [this, Row, Column] { WindowCheckChanged(Row, Column); });
}

void TCfgUniFrm::WindowCheckChanged(int Row, int Column) {
  if (FUpdate) return;
  auto* box = qobject_cast<QCheckBox*>(ItemControl(Row, Column));
  // Only a shown state is mixed; a click always means all four windows at once. Qt's tristate
  // cycle steps from off to mixed, so that step is the user switching the box on.
  if (box->checkState() == Qt::PartiallyChecked) {
    box->setCheckState(Qt::Checked);
    return;
  }
  const bool on = box->checkState() == Qt::Checked;
  Cell(Row, Column).WinCheck = {on, on, on, on};
  MarkChanged(Row, Column);
  // The two window checks of a row are linked: column 1 needs column 0.
  const int other = 1 - Column;
  if (FParams[static_cast<std::size_t>(Row)][static_cast<std::size_t>(other)].UniType != cutWindowCheck) return;
  auto* partner = qobject_cast<QCheckBox*>(ItemControl(Row, other));
  if (Column == 0 && !on && partner->checkState() != Qt::Unchecked) partner->setCheckState(Qt::Unchecked);
  if (Column == 1 && on && partner->checkState() != Qt::Checked) partner->setCheckState(Qt::Checked);
}

void TCfgUniFrm::ScaleRange(int Row, int Column, const std::string& Name, const std::string& Caption,
                            const std::string& Hint, const TMapScaleRange& Default) {
  AddItemBase(Row, Column, cutScaleRange, Name, Caption, TVariant());
  Cell(Row, Column).DefaultRange = Default;
  const int n = ItemNo(Row, Column);
  for (const char* suffix : {"", "b"}) {
    auto* e = new QDoubleSpinBox(this);
    UniCzech(e);
    e->setObjectName(UniQ(UniItemName("ED", n, suffix)));
    e->setRange(0, 10000000);
    e->setDecimals(0);
    e->setGroupSeparatorShown(true);
    e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    e->setAlignment(Qt::AlignRight);
    e->resize(65, 21);
    Wire(e, Row, Column, Hint);
    connect(e, &QDoubleSpinBox::valueChanged, this, [this, Row, Column] { MarkChanged(Row, Column); });
  }
  auto* dash = new QLabel(QString::fromUtf8("—"), this);
  dash->setObjectName(UniQ(UniItemName("LB", n, "b")));
}

void TCfgUniFrm::Radio(int Row, int Column, const std::string& Name, const std::string& Caption,
                       const std::string& Hint, const Strings& Items, int Default) {
  AddItemBase(Row, Column, cutRadio, Name, Caption, Default);
  const int n = ItemNo(Row, Column);
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  for (std::size_t k = 0; k < Items.size(); ++k) {
    auto* b = new QRadioButton(UniQ(Items[k]), this);
    b->setObjectName(UniQ(UniItemName("ED", n, "_" + std::to_string(k))));
    b->adjustSize();
    group->addButton(b, static_cast<int>(k));
    Wire(b, Row, Column, Hint);
    connect(b, &QRadioButton::toggled, this, [this, Row, Column] { MarkChanged(Row, Column); });
  }
  Cell(Row, Column).Signs.assign(Items.size(), "");
}

void TCfgUniFrm::Combo(int Row, int Column, const std::string& Name, const std::string& Caption,
                       const std::string& Hint, const Strings& Items, int Width, int Default) {
  AddItemBase(Row, Column, cutCombo, Name, Caption, Default);
  auto* c = new QComboBox(this);
  c->setObjectName(UniQ(UniItemName("ED", ItemNo(Row, Column))));
  for (const std::string& s : Items) c->addItem(UniQ(s));
  c->resize(Width, 21);
  Wire(c, Row, Column, Hint);
  connect(c, &QComboBox::currentIndexChanged, this, [this, Row, Column] { MarkChanged(Row, Column); });
}

void TCfgUniFrm::ComboEdit(int Row, int Column, const std::string& Name, const std::string& Caption,
                           const std::string& Hint, TCfgOnComboEdit OnEdit, int Width, const std::string& Default,
                           bool AllowUserInput) {
  AddItemBase(Row, Column, cutComboEdit, Name, Caption, Default);
  Cell(Row, Column).OnComboEdit = std::move(OnEdit);
  const int n = ItemNo(Row, Column);
  auto* e = new QLineEdit(this);
  e->setObjectName(UniQ(UniItemName("ED", n)));
  e->setReadOnly(!AllowUserInput);
  e->resize(Width - 22, 21);
  Wire(e, Row, Column, Hint);
  connect(e, &QLineEdit::textChanged, this, [this, Row, Column] { MarkChanged(Row, Column); });
  auto* b = new QToolButton(this);
  b->setObjectName(UniQ(UniItemName("ED", n, "b")));
  b->setText("...");
  b->resize(22, 21);
  connect(b, &QToolButton::clicked, this, [this, Row, Column, e] {
    TItem& item = Cell(Row, Column);
    if (!item.OnComboEdit) return;
    std::string text = e->text().toStdString();
    if (item.OnComboEdit(text)) {
      e->setText(UniQ(text));
      MarkChanged(Row, Column);
    }
  });
}

void TCfgUniFrm::CheckGroup(int Row, int Column, const std::string& Name, const std::string& Caption,
                            const std::string& Hint, const Strings& Items, const Strings& Signs,
                            const std::string& Default) {
  AddItemBase(Row, Column, cutCheckGroup, Name, Caption, Default);
  Cell(Row, Column).Signs = Signs;
  const int n = ItemNo(Row, Column);
  for (std::size_t k = 0; k < Items.size() && k < 256; ++k) {
    auto* b = new QCheckBox(UniQ(Items[k]), this);
    b->setObjectName(UniQ(UniItemName("ED", n, "_" + std::to_string(k))));
    b->adjustSize();
    Wire(b, Row, Column, Hint);
    connect(b, &QCheckBox::toggled, this, [this, Row, Column] { MarkChanged(Row, Column); });
  }
}

void TCfgUniFrm::AddItemButtons(int Row, int Column, const std::vector<int>& Images, const Strings& Hints,
                                bool Exclusive) {
  const int n = ItemNo(Row, Column);
  QButtonGroup* group = nullptr;
  if (Exclusive) {
    group = new QButtonGroup(this);
    group->setExclusive(true);
  }
  for (std::size_t k = 0; k < Images.size() && k < 256; ++k) {
    auto* b = new QToolButton(this);
    b->setObjectName(UniQ(UniItemName("ED", n, "_" + std::to_string(k))));
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->resize(26, 24);
    if (TAplikRes* res = AplikRes()) b->setIcon(res->Images.Icon(Images[k]));
    Wire(b, Row, Column, k < Hints.size() ? Hints[k] : std::string());
    if (group) group->addButton(b, static_cast<int>(k));
    connect(b, &QToolButton::toggled, this, [this, Row, Column] { MarkChanged(Row, Column); });
  }
}

void TCfgUniFrm::ComboButtons(int Row, int Column, const std::string& Name, const std::string& Caption,
                              const std::vector<int>& Images, const Strings& Hints, int Default) {
  AddItemBase(Row, Column, cutComboButtons, Name, Caption, Default);
  AddItemButtons(Row, Column, Images, Hints, true);
}

void TCfgUniFrm::GroupButtons(int Row, int Column, const std::string& Name, const std::string& Caption,
                              const std::vector<int>& Images, const Strings& Signs, const Strings& Hints,
                              const std::string& Default) {
  AddItemBase(Row, Column, cutGroupButtons, Name, Caption, Default);
  Cell(Row, Column).Signs = Signs;
  AddItemButtons(Row, Column, Images, Hints, false);
}

void TCfgUniFrm::Float(int Row, int Column, const std::string& Name, const std::string& Caption,
                       const std::string& Hint, double Min, double Max, double Increment, int DecimalPlaces,
                       int Width, const std::string& Units, double Default) {
  AddItemBase(Row, Column, cutFloat, Name, Caption, Default);
  const int n = ItemNo(Row, Column);
  auto* e = new QDoubleSpinBox(this);
  UniCzech(e);
  e->setObjectName(UniQ(UniItemName("ED", n)));
  e->setDecimals(DecimalPlaces);
  e->setRange(Min, Max > Min ? Max : 1e12);
  if (Max <= Min) e->setMinimum(-1e12);
  e->setSingleStep(Increment);
  if (Increment == 0) e->setButtonSymbols(QAbstractSpinBox::NoButtons);
  e->resize(Width, 21);
  Wire(e, Row, Column, Hint);
  connect(e, &QDoubleSpinBox::valueChanged, this, [this, Row, Column] { MarkChanged(Row, Column); });
  auto* lb = new QLabel(UniQ(Units), this);
  lb->setObjectName(UniQ(UniItemName("LB", n)));
  lb->adjustSize();
}

void TCfgUniFrm::Numeric(int Row, int Column, const std::string& Name, const std::string& Caption,
                         const std::string& Hint, int Min, int Max, int Increment, int Width,
                         const std::string& Units, int Default) {
  AddItemBase(Row, Column, cutNumeric, Name, Caption, Default);
  const int n = ItemNo(Row, Column);
  auto* e = new QSpinBox(this);
  UniCzech(e);
  e->setObjectName(UniQ(UniItemName("ED", n)));
  e->setRange(Min, Max > Min ? Max : INT32_MAX);
  if (Max <= Min) e->setMinimum(INT32_MIN);
  e->setSingleStep(Increment);
  if (Increment == 0) e->setButtonSymbols(QAbstractSpinBox::NoButtons);
  e->resize(Width, 21);
  Wire(e, Row, Column, Hint);
  connect(e, &QSpinBox::valueChanged, this, [this, Row, Column] { MarkChanged(Row, Column); });
  auto* lb = new QLabel(UniQ(Units), this);
  lb->setObjectName(UniQ(UniItemName("LB", n)));
  lb->adjustSize();
}

void TCfgUniFrm::Text(int Row, int Column, const std::string& Name, const std::string& Caption,
                      const std::string& Hint, int TextLength, int Width, bool Password, const std::string& Default) {
  AddItemBase(Row, Column, cutText, Name, Caption, Default);
  Cell(Row, Column).Password = Password;
  auto* e = new QLineEdit(this);
  e->setObjectName(UniQ(UniItemName("ED", ItemNo(Row, Column))));
  if (TextLength > 0) e->setMaxLength(TextLength);
  if (Password) e->setEchoMode(QLineEdit::Password);
  e->resize(Width, 21);
  Wire(e, Row, Column, Hint);
  connect(e, &QLineEdit::textChanged, this, [this, Row, Column] { MarkChanged(Row, Column); });
}

void TCfgUniFrm::MapSize(int Row, int Column, const std::string& Name, const std::string& Caption,
                         const std::string& Hint, TCfgMapSizeRange Range, const TMapSize& Default) {
  AddItemBase(Row, Column, cutMapSize, Name, Caption, TVariant());
  Cell(Row, Column).MapSizeRange = Range;
  Cell(Row, Column).DefaultSize = Default;
  const int n = ItemNo(Row, Column);
  auto* e = new QDoubleSpinBox(this);
  UniCzech(e);
  e->setObjectName(UniQ(UniItemName("ED", n)));
  e->setRange(-1000000, 1000000);
  e->setDecimals(2);
  e->setAlignment(Qt::AlignRight);
  e->resize(70, 21);
  Wire(e, Row, Column, Hint);
  connect(e, &QDoubleSpinBox::valueChanged, this, [this, Row, Column] { MarkChanged(Row, Column); });
  auto* u = new QComboBox(this);
  u->setObjectName(UniQ(UniItemName("ED", n, "b")));
  for (std::string_view s : MapUnitNames) u->addItem(UniQ(std::string(s)));
  u->resize(80, 21);
  Wire(u, Row, Column, Hint);
  connect(u, &QComboBox::currentIndexChanged, this, [this, Row, Column, e](int unit) {
    // The unit sets how the number is edited; the number itself is not converted.
    static const int decimals[] = {2, 1, 0, 1};
    static const double positive[] = {0.01, 0.1, 1, 0.1};
    const TCfgMapSizeRange range = Cell(Row, Column).MapSizeRange;
    if (unit < 0 || unit > 3) return;
    e->setDecimals(decimals[unit]);
    e->setMinimum(range == msrUnlimited ? -1000000 : range == msrZeroPositive ? 0 : positive[unit]);
    e->setSingleStep(1);
    MarkChanged(Row, Column);
  });
}

void TCfgUniFrm::McColor(int Row, int Column, const std::string& Name, const std::string& Caption,
                         const std::string& Hint, std::uint32_t Default, bool EnableOpacity) {
  AddItemBase(Row, Column, cutGpColor, Name, Caption, Default);
  Cell(Row, Column).HasOpacity = EnableOpacity;
  const int n = ItemNo(Row, Column);
  auto* b = new QPushButton(this);
  b->setObjectName(UniQ(UniItemName("ED", n)));
  b->resize(45, 21);
  Wire(b, Row, Column, Hint);
  connect(b, &QPushButton::clicked, this, [this, Row, Column] {
    TItem& item = Cell(Row, Column);
    const QColor c = QColorDialog::getColor(QColor::fromRgb(item.Color & 0xFFFFFF), this);
    if (!c.isValid()) return;
    item.Color = (item.Color & 0xFF000000u) | (c.rgb() & 0xFFFFFFu);
    ShowColor(Row, Column);
    MarkChanged(Row, Column);
  });
  if (EnableOpacity) {
    auto* e = new QSpinBox(this);
    e->setObjectName(UniQ(UniItemName("ED", n, "b")));
    e->setRange(0, 100);
    e->setSingleStep(10);
    e->resize(70, 21);
    Wire(e, Row, Column, Hint);
    connect(e, &QSpinBox::valueChanged, this, [this, Row, Column] { MarkChanged(Row, Column); });
    auto* lb = new QLabel("%", this);
    lb->setObjectName(UniQ(UniItemName("LB", n)));
  }
}

void TCfgUniFrm::ShowColor(int Row, int Column) {
  auto* b = qobject_cast<QPushButton*>(ItemControl(Row, Column));
  const QColor c = QColor::fromRgb(Cell(Row, Column).Color & 0xFFFFFF);
  b->setStyleSheet(QString("background-color: %1").arg(c.name()));
}

void TCfgUniFrm::Opacity(int Row, int Column, const std::string& Name, const std::string& Caption,
                         const std::string& Hint, std::uint8_t Default) {
  AddItemBase(Row, Column, cutOpacity, Name, Caption, static_cast<int>(Default));
  const int n = ItemNo(Row, Column);
  auto* e = new QSpinBox(this);
  UniCzech(e);
  e->setObjectName(UniQ(UniItemName("ED", n)));
  e->setRange(0, 100);
  e->setSingleStep(10);
  e->resize(60, 21);
  Wire(e, Row, Column, Hint);
  connect(e, &QSpinBox::valueChanged, this, [this, Row, Column] { MarkChanged(Row, Column); });
  auto* lb = new QLabel("%", this);
  lb->setObjectName(UniQ(UniItemName("LB", n)));
}

void TCfgUniFrm::MapAngle(int Row, int Column, const std::string& Name, const std::string& Caption,
                          const std::string& Hint, float Default) {
  AddItemBase(Row, Column, cutMapAngle, Name, Caption, static_cast<double>(Default));
  const int n = ItemNo(Row, Column);
  auto* e = new QDoubleSpinBox(this);
  UniCzech(e);
  e->setObjectName(UniQ(UniItemName("ED", n)));
  e->setRange(0, 360);
  e->setDecimals(1);
  e->setSingleStep(5);
  e->resize(60, 21);
  Wire(e, Row, Column, Hint);
  connect(e, &QDoubleSpinBox::valueChanged, this, [this, Row, Column] { MarkChanged(Row, Column); });
  auto* lb = new QLabel(QString::fromUtf8("°"), this);
  lb->setObjectName(UniQ(UniItemName("LB", n)));
}

namespace {

// One entry of a hatch or dash style list drawn as a sample of its style: a white pen on the
// focused entry, a black one elsewhere.
void CfgUniDrawStyleSample(QPainter& Painter, const QRect& Rect, TCfgUniType Type, int Value, bool Focused,
                           const QPalette& Palette) {
  Painter.save();
  const QBrush back = Focused ? Palette.highlight() : Palette.base();
  Painter.fillRect(Rect, back);
  Painter.setBrush(back);
  Painter.setPen(Focused ? Qt::white : Qt::black);
  if (Type == cutHatchStyle)
    DrawHatchSample(Painter, Rect, static_cast<TMCHatchStyle>(Value));
  else
    DrawDashStyleSample(Painter, Rect, static_cast<TMCDashStyle>(Value));
  Painter.restore();
}

class TCfgUniStyleDelegate : public QStyledItemDelegate {
public:
  TCfgUniStyleDelegate(TCfgUniType Type, QObject* Parent) : QStyledItemDelegate(Parent), FType(Type) {}
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    CfgUniDrawStyleSample(*Painter, Option.rect, FType, Index.row(), Option.state & QStyle::State_Selected,
                          Option.palette);
  }
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    return QSize(110, 18);
  }

private:
  TCfgUniType FType;
};

// The closed combo shows the chosen style's sample in place of its number.
class TCfgUniStyleCombo : public QComboBox {
public:
  TCfgUniStyleCombo(TCfgUniType Type, QWidget* Parent) : QComboBox(Parent), FType(Type) {
    setItemDelegate(new TCfgUniStyleDelegate(Type, this));
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (currentIndex() >= 0) CfgUniDrawStyleSample(painter, field, FType, currentIndex(), hasFocus(), palette());
  }

private:
  TCfgUniType FType;
};

}  // namespace

void TCfgUniFrm::AddStyleCombo(int Row, int Column, TCfgUniType Type, const std::string& Name,
                               const std::string& Caption, const std::string& Hint, int Count, int Default) {
  AddItemBase(Row, Column, Type, Name, Caption, Default);
  auto* c = new TCfgUniStyleCombo(Type, this);
  c->setObjectName(UniQ(UniItemName("ED", ItemNo(Row, Column))));
  for (int i = 1; i <= Count; ++i) c->addItem(QString::number(i));
  c->resize(110, 21);
  Wire(c, Row, Column, Hint);
  connect(c, &QComboBox::currentIndexChanged, this, [this, Row, Column] { MarkChanged(Row, Column); });
}

void TCfgUniFrm::HatchStyle(int Row, int Column, const std::string& Name, const std::string& Caption,
                            const std::string& Hint, TMCHatchStyle Default) {
  AddStyleCombo(Row, Column, cutHatchStyle, Name, Caption, Hint, 24, Default);
}

void TCfgUniFrm::DashStyle(int Row, int Column, const std::string& Name, const std::string& Caption,
                           const std::string& Hint, TMCDashStyle Default) {
  AddStyleCombo(Row, Column, cutDashStyle, Name, Caption, Hint, 17, Default);
}

void TCfgUniFrm::PaletteColor(int Row, int Column, const std::string& Name, const std::string& Caption,
                              const std::string& Hint, const TPalette& Palette, std::uint16_t Default) {
  PaletteColor(Row, Column, Name, Caption, Hint, TGetPalette([Palette] { return Palette; }), Default);
}

void TCfgUniFrm::PaletteColor(int Row, int Column, const std::string& Name, const std::string& Caption,
                              const std::string& Hint, TGetPalette GetPalette, std::uint16_t Default) {
  AddItemBase(Row, Column, cutPaletteColor, Name, Caption, static_cast<int>(Default));
  Cell(Row, Column).GetPalette = std::move(GetPalette);
  const int n = ItemNo(Row, Column);
  auto* e = new QSpinBox(this);
  UniCzech(e);
  e->setObjectName(UniQ(UniItemName("ED", n)));
  e->setRange(0, 255);
  e->resize(50, 21);
  Wire(e, Row, Column, Hint);
  auto* b = new QComboBox(this);
  b->setObjectName(UniQ(UniItemName("ED", n, "b")));
  b->resize(90, 21);
  Wire(b, Row, Column, Hint);
  connect(e, &QSpinBox::valueChanged, this, [this, Row, Column, b](int v) {
    if (b->currentIndex() != v && v < b->count()) b->setCurrentIndex(v);
    MarkChanged(Row, Column);
  });
  connect(b, &QComboBox::currentIndexChanged, this, [this, Row, Column, e](int v) {
    if (v >= 0 && e->value() != v) e->setValue(v);
    MarkChanged(Row, Column);
  });
}

void TCfgUniFrm::ComboList(int Row, int Column, const std::string& Name, const std::string& Caption,
                           const std::string& Hint, const Strings& Items, int Width, const std::string& Default) {
  AddItemBase(Row, Column, cutComboList, Name, Caption, Default);
  auto* c = new QComboBox(this);
  c->setObjectName(UniQ(UniItemName("ED", ItemNo(Row, Column))));
  std::vector<std::string> names;
  for (const std::string& line : Items) {
    const std::size_t eq = line.find('=');
    names.push_back(line.substr(0, eq));
    c->addItem(UniQ(eq == std::string::npos ? line : line.substr(eq + 1)));
  }
  Cell(Row, Column).Signs = names;
  c->resize(Width, 21);
  Wire(c, Row, Column, Hint);
  connect(c, &QComboBox::currentIndexChanged, this, [this, Row, Column] { MarkChanged(Row, Column); });
}

void TCfgUniFrm::CodeEdit(int Row, int Column, const std::string& Name, const std::string& Caption,
                          const std::string& Hint, TCfgOnCodeShow OnShow, TCfgOnCodeEdit OnEdit, int Width,
                          std::int64_t Default) {
  AddItemBase(Row, Column, cutCodeEdit, Name, Caption, static_cast<long long>(Default));
  TItem& item = Cell(Row, Column);
  item.OnCodeShow = std::move(OnShow);
  item.OnCodeEdit = std::move(OnEdit);
  const int n = ItemNo(Row, Column);
  auto* e = new QLineEdit(this);
  e->setObjectName(UniQ(UniItemName("ED", n)));
  e->setReadOnly(true);
  e->resize(Width - 22, 21);
  Wire(e, Row, Column, Hint);
  auto* b = new QToolButton(this);
  b->setObjectName(UniQ(UniItemName("ED", n, "b")));
  b->setText("...");
  b->resize(22, 21);
  connect(b, &QToolButton::clicked, this, [this, Row, Column, e] {
    TItem& it = Cell(Row, Column);
    if (!it.OnCodeEdit) return;
    std::int64_t code = it.CodeValue;
    std::string text = e->text().toStdString();
    if (it.OnCodeEdit(code, text)) {
      it.CodeValue = code;
      e->setText(UniQ(text));
      MarkChanged(Row, Column);
    }
  });
}

void TCfgUniFrm::Date(int Row, int Column, const std::string& Name, const std::string& Caption,
                      const std::string& Hint, int Width, double Default) {
  AddItemBase(Row, Column, cutDate, Name, Caption, Default);
  auto* e = new QDateEdit(this);
  e->setObjectName(UniQ(UniItemName("ED", ItemNo(Row, Column))));
  e->setDisplayFormat("dd.MM.yyyy");
  e->setCalendarPopup(true);
  e->resize(Width, 21);
  Wire(e, Row, Column, Hint);
  connect(e, &QDateEdit::dateChanged, this, [this, Row, Column] { MarkChanged(Row, Column); });
}

void TCfgUniFrm::Memo(int Row, int Column, const std::string& Name, const std::string& Caption,
                      const std::string& Hint, int TextLength, int Width, int Height, const std::string& Default) {
  AddItemBase(Row, Column, cutMemo, Name, Caption, Default);
  auto* m = new QPlainTextEdit(this);
  m->setObjectName(UniQ(UniItemName("ED", ItemNo(Row, Column))));
  m->resize(Width, Height);
  m->setProperty("maxLength", TextLength);
  Wire(m, Row, Column, Hint);
  connect(m, &QPlainTextEdit::textChanged, this, [this, Row, Column, m, TextLength] {
    if (TextLength > 0 && m->toPlainText().size() > TextLength) {
      QString t = m->toPlainText().left(TextLength);
      m->setPlainText(t);
      m->moveCursor(QTextCursor::End);
    }
    MarkChanged(Row, Column);
  });
  // A memo takes the height it needs below its row.
  FMaxHeight = std::max(FMaxHeight, Row * 26 + 23 + Height + 4);
}

void TCfgUniFrm::FontName(int Row, int Column, const std::string& Name, const std::string& Caption,
                          const std::string& Hint, const std::string& Default) {
  AddItemBase(Row, Column, cutFontName, Name, Caption, Default);
  auto* c = new QComboBox(this);
  c->setObjectName(UniQ(UniItemName("ED", ItemNo(Row, Column))));
  QStringList families = QFontDatabase::families();
  families.sort(Qt::CaseInsensitive);
  c->addItems(families);
  c->resize(200, 21);
  Wire(c, Row, Column, Hint);
  connect(c, &QComboBox::currentIndexChanged, this, [this, Row, Column] { MarkChanged(Row, Column); });
}

void TCfgUniFrm::Directory(int Row, int Column, const std::string& Name, const std::string& Caption,
                           const std::string& Hint, int Width, const std::string& Default) {
  AddItemBase(Row, Column, cutDirectory, Name, Caption, Default);
  const int n = ItemNo(Row, Column);
  auto* e = new QLineEdit(this);
  e->setObjectName(UniQ(UniItemName("ED", n)));
  e->setReadOnly(true);
  QFont f = e->font();
  f.setPointSize(9);
  e->setFont(f);
  e->resize(Width - 22, 21);
  Wire(e, Row, Column, Hint);
  connect(e, &QLineEdit::textChanged, this, [this, Row, Column] { MarkChanged(Row, Column); });
  auto* b = new QToolButton(this);
  b->setObjectName(UniQ(UniItemName("ED", n, "b")));
  b->setText("...");
  b->resize(22, 21);
  connect(b, &QToolButton::clicked, this, [this, e] {
    const QString dir = QFileDialog::getExistingDirectory(this, QString(), e->text());
    if (!dir.isEmpty()) e->setText(dir);
  });
}

void TCfgUniFrm::Activate() {
  FUpdate = true;
  HeadPnl()->setText(UniQ(Caption()));
  FTab = {0, 0};
  FMaxHeight = 0;
  TCfgFrame::Activate();
  resize(width(), FMaxHeight);
  // The columns are laid out by what they hold: the second one starts after the widest item of
  // the first, so that no caption runs into a control or into the other column's caption.
  int colLeft = 0, extent = 0;
  for (int col = 0; col < 2; ++col) {
    if (col == 1) colLeft = std::max(UniPageWidth / 2, extent + 12);
    for (int row = 0; row < RowCount; ++row) {
      const TItem& item = FParams[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
      if (item.UniType == cutNone) continue;
      const int n = ItemNo(row, col);
      if (auto* vs = findChild<QWidget*>(UniQ(UniItemName("VS", n)))) vs->move(colLeft + 8, row * 26 + 26);
      int tab = std::min(FTab[static_cast<std::size_t>(col)], 180);
      if (auto* cpt = findChild<QLabel*>(UniQ(UniItemName("CPT", n)))) {
        cpt->move(colLeft + 28, row * 26 + 26);
        tab = std::max(tab, cpt->width());
      }
      const int left = colLeft + tab + 35, top = row * 26 + 23;
      QWidget* ed = ItemControl(row, col);
      if (ed) ed->move(left, top);
      auto* units = findChild<QLabel*>(UniQ(UniItemName("LB", n)));
      switch (item.UniType) {
        case cutCheck:
        case cutWindowCheck: ed->move(left, row * 26 + 26); break;
        case cutScaleRange:
          if (auto* dash = findChild<QLabel*>(UniQ(UniItemName("LB", n, "b")))) dash->move(left + 70, top + 3);
          ItemControl(row, col, "b")->move(left + 85, top);
          break;
        case cutRadio:
        case cutCheckGroup: {
          int x = colLeft + FTab[static_cast<std::size_t>(col)] + 40;
          for (int k = 0;; ++k) {
            QWidget* b = ItemControl(row, col, "_" + std::to_string(k));
            if (!b) break;
            b->resize(b->sizeHint().width() + (item.UniType == cutRadio ? 22 : 25) - 20, b->height());
            b->move(x, row * 26 + 26);
            x += b->width() + 5;
          }
          break;
        }
        case cutComboButtons:
        case cutGroupButtons:
          for (int k = 0;; ++k) {
            QWidget* b = ItemControl(row, col, "_" + std::to_string(k));
            if (!b) break;
            b->move(left + k * 28, top);
          }
          break;
        case cutFloat:
        case cutNumeric:
          if (units) units->move(ed->x() + ed->width() + 5, top + 3);
          break;
        case cutMapSize: ItemControl(row, col, "b")->move(left + 80, top); break;
        case cutGpColor:
          // The opacity's box, then its unit after it.
          if (QWidget* o = ItemControl(row, col, "b")) {
            o->move(left + 50, top);
            if (units) units->move(o->x() + o->width() + 5, top + 3);
          }
          break;
        case cutOpacity:
        case cutMapAngle:
          if (units) units->move(left + 65, top + 3);
          break;
        case cutComboEdit:
        case cutCodeEdit:
        case cutDirectory: ItemControl(row, col, "b")->move(ed->x() + ed->width(), top); break;
        case cutPaletteColor: ItemControl(row, col, "b")->move(left + 55, top); break;
        default: break;
      }
      // Everything of this item, wherever its kind put it, counts for the column's extent.
      auto ofItem = [n](const std::string& Name, const char* Prefix) {
        const std::string base = UniItemName(Prefix, n);
        return Name.rfind(base, 0) == 0 &&
               (Name.size() == base.size() || !std::isdigit(static_cast<unsigned char>(Name[base.size()])));
      };
      for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const std::string name = w->objectName().toStdString();
        if ((ofItem(name, "ED") || ofItem(name, "CPT") || ofItem(name, "LB")) && !w->isHidden())
          extent = std::max(extent, w->x() + w->width());
      }
    }
  }
  // A page wider than designed grows, with its heading.
  if (extent + 8 > width()) resize(extent + 8, height());
  HeadPnl()->resize(width(), HeadPnl()->height());
  FUpdate = false;
}

void TCfgUniFrm::ReadItem(int Row, int Column, const Ref<IMapCfgStore>& Cfg, bool FromDefault) {
  TItem& item = Cell(Row, Column);
  const std::string& s = Section();
  const std::string& k = item.Name;
  QWidget* ed = ItemControl(Row, Column);
  switch (item.UniType) {
    case cutNone: break;
    case cutCheck:
      qobject_cast<QCheckBox*>(ed)->setChecked(Cfg->ReadBoolean(s, k, item.Default.AsBoolean()));
      break;
    case cutWindowCheck: {
      item.WinCheck = Cfg->ReadMapWindowCheck(s, k, item.Default.AsBoolean());
      int on = 0;
      for (bool b : item.WinCheck) on += b;
      auto* box = qobject_cast<QCheckBox*>(ed);
      const bool missing = !FromDefault && !Cfg->KeyExists(s, k);
      const bool wasUpdate = FUpdate;
      FUpdate = true;  // showing a state is no user's change
      box->setCheckState(missing || (on > 0 && on < 4) ? Qt::PartiallyChecked : on == 4 ? Qt::Checked : Qt::Unchecked);
      if (FromDefault) box->setCheckState(on == 4 ? Qt::Checked : on == 0 ? Qt::Unchecked : Qt::PartiallyChecked);
      FUpdate = wasUpdate;
      break;
    }
    case cutScaleRange: {
      const TMapScaleRange r = Cfg->ReadMapScaleRange(s, k, item.DefaultRange);
      qobject_cast<QDoubleSpinBox*>(ed)->setValue(r.Min);
      qobject_cast<QDoubleSpinBox*>(ItemControl(Row, Column, "b"))->setValue(r.Max);
      break;
    }
    case cutRadio: {
      const int v = Cfg->ReadInteger(s, k, item.Default.AsInteger());
      if (auto* b = qobject_cast<QRadioButton*>(ItemControl(Row, Column, "_" + std::to_string(v))))
        b->setChecked(true);
      break;
    }
    case cutCombo: qobject_cast<QComboBox*>(ed)->setCurrentIndex(Cfg->ReadInteger(s, k, item.Default.AsInteger())); break;
    case cutComboEdit: qobject_cast<QLineEdit*>(ed)->setText(UniQ(Cfg->ReadString(s, k, item.Default.AsString()))); break;
    case cutComboButtons: {
      const int v = Cfg->ReadInteger(s, k, item.Default.AsInteger());
      if (auto* b = qobject_cast<QToolButton*>(ItemControl(Row, Column, "_" + std::to_string(v)))) b->setChecked(true);
      break;
    }
    case cutGroupButtons:
    case cutCheckGroup: {
      const std::string text = Cfg->ReadString(s, k, item.Default.AsString());
      std::vector<std::string> pieces;
      std::size_t start = 0;
      for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == ',') {
          pieces.push_back(LowerCase(Trim(text.substr(start, i - start))));
          start = i + 1;
        }
      for (std::size_t b = 0; b < item.Signs.size() && b < 256; ++b) {
        auto* box = qobject_cast<QAbstractButton*>(ItemControl(Row, Column, "_" + std::to_string(b)));
        if (!box) break;
        box->setChecked(std::find(pieces.begin(), pieces.end(), LowerCase(item.Signs[b])) != pieces.end());
      }
      break;
    }
    case cutFloat: qobject_cast<QDoubleSpinBox*>(ed)->setValue(Cfg->ReadFloat(s, k, item.Default.AsDouble())); break;
    case cutNumeric: qobject_cast<QSpinBox*>(ed)->setValue(Cfg->ReadInteger(s, k, item.Default.AsInteger())); break;
    case cutText: {
      std::string text = item.Default.AsString();
      if (item.Password) {
        const std::string key = CfgPasswordKey();
        const std::string stored = Cfg->ReadString(s, k, "");
        if (!stored.empty() && !key.empty()) {
          try {
            text = DecryptText(key, stored);
          } catch (const Exception&) {
            // Never the text itself in the log.
            WriteLogFmt(mtErr, "TCfgUniFrm.Load: heslo %s\\%s nelze rozšifrovat", s, k);
            text.clear();
          }
        }
      } else {
        text = Cfg->ReadString(s, k, text);
      }
      qobject_cast<QLineEdit*>(ed)->setText(UniQ(text));
      break;
    }
    case cutMapSize: {
      const TMapSize m = Cfg->ReadMapSize(s, k, item.DefaultSize);
      qobject_cast<QComboBox*>(ItemControl(Row, Column, "b"))->setCurrentIndex(m.Units);
      qobject_cast<QDoubleSpinBox*>(ed)->setValue(m.Size);
      break;
    }
    case cutGpColor: {
      item.Color = Cfg->ReadCardinal(s, k, item.Default.AsUInt64() & 0xFFFFFFFFu);
      ShowColor(Row, Column);
      if (auto* o = qobject_cast<QSpinBox*>(ItemControl(Row, Column, "b")))
        o->setValue(UniOpacityToPercent(static_cast<int>(item.Color >> 24)));
      break;
    }
    case cutOpacity:
      qobject_cast<QSpinBox*>(ed)->setValue(UniOpacityToPercent(Cfg->ReadInteger(s, k, item.Default.AsInteger())));
      break;
    case cutHatchStyle:
    case cutDashStyle:
      qobject_cast<QComboBox*>(ed)->setCurrentIndex(Cfg->ReadByte(s, k, static_cast<std::uint8_t>(item.Default.AsInteger())));
      break;
    case cutComboList: {
      const std::string v = LowerCase(Cfg->ReadString(s, k, item.Default.AsString()));
      int index = -1;
      for (std::size_t i = 0; i < item.Signs.size(); ++i)
        if (LowerCase(item.Signs[i]) == v) index = static_cast<int>(i);
      qobject_cast<QComboBox*>(ed)->setCurrentIndex(index);
      break;
    }
    case cutCodeEdit: {
      item.CodeValue = Cfg->ReadInt64(s, k, item.Default.AsInt64());
      qobject_cast<QLineEdit*>(ed)->setText(UniQ(item.OnCodeShow ? item.OnCodeShow(item.CodeValue) : std::to_string(item.CodeValue)));
      break;
    }
    case cutDate: {
      const TDateTime d = Cfg->ReadDate(s, k, item.Default.AsDouble());
      qobject_cast<QDateEdit*>(ed)->setDate(QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(d))));
      break;
    }
    case cutMemo: qobject_cast<QPlainTextEdit*>(ed)->setPlainText(UniQ(Cfg->ReadString(s, k, item.Default.AsString()))); break;
    case cutFontName: {
      auto* c = qobject_cast<QComboBox*>(ed);
      const int i = c->findText(UniQ(Cfg->ReadString(s, k, item.Default.AsString())), Qt::MatchFixedString);
      c->setCurrentIndex(i >= 0 ? i : 0);
      break;
    }
    case cutDirectory: qobject_cast<QLineEdit*>(ed)->setText(UniQ(Cfg->ReadString(s, k, item.Default.AsString()))); break;
    case cutPaletteColor: {
      // The palette may have changed since the page was made.
      const TPalette palette = item.GetPalette ? item.GetPalette() : TPalette{};
      auto* b = qobject_cast<QComboBox*>(ItemControl(Row, Column, "b"));
      const bool wasUpdate = FUpdate;
      FUpdate = true;
      b->clear();
      for (const TPaletteRec& p : palette) {
        QPixmap swatch(12, 12);
        swatch.fill(QColor::fromRgba(p.Color));
        b->addItem(QIcon(swatch), UniQ(p.Name));
      }
      auto* e = qobject_cast<QSpinBox*>(ed);
      e->setMaximum(std::max(0, static_cast<int>(palette.size()) - 1));
      FUpdate = wasUpdate;
      e->setValue(Cfg->ReadInteger(s, k, item.Default.AsInteger()));
      b->setCurrentIndex(e->value());
      break;
    }
    case cutMapAngle:
      qobject_cast<QDoubleSpinBox*>(ed)->setValue(Cfg->ReadFloat(s, k, item.Default.AsDouble()) * 180 / UniPi);
      break;
    default: break;
  }
}

void TCfgUniFrm::WriteItem(int Row, int Column, const Ref<IMapCfgStore>& Cfg) {
  TItem& item = Cell(Row, Column);
  const std::string& s = Section();
  const std::string& k = item.Name;
  QWidget* ed = ItemControl(Row, Column);
  switch (item.UniType) {
    case cutNone: break;
    case cutCheck: Cfg->WriteBoolean(s, k, qobject_cast<QCheckBox*>(ed)->isChecked()); break;
    case cutWindowCheck: Cfg->WriteMapWindowCheck(s, k, item.WinCheck); break;
    case cutScaleRange:
      Cfg->WriteMapScaleRange(s, k, {qobject_cast<QDoubleSpinBox*>(ed)->value(),
                                     qobject_cast<QDoubleSpinBox*>(ItemControl(Row, Column, "b"))->value()});
      break;
    case cutRadio: {
      int index = 0;
      for (;; ++index) {
        auto* b = qobject_cast<QRadioButton*>(ItemControl(Row, Column, "_" + std::to_string(index)));
        if (!b || b->isChecked()) break;
      }
      Cfg->WriteInteger(s, k, index);
      break;
    }
    case cutCombo: Cfg->WriteInteger(s, k, qobject_cast<QComboBox*>(ed)->currentIndex()); break;
    case cutComboEdit: Cfg->WriteString(s, k, qobject_cast<QLineEdit*>(ed)->text().toStdString()); break;
    case cutComboButtons: {
      int index = 0;
      for (;; ++index) {
        auto* b = qobject_cast<QToolButton*>(ItemControl(Row, Column, "_" + std::to_string(index)));
        if (!b || b->isChecked()) break;
      }
      Cfg->WriteInteger(s, k, index);
      break;
    }
    case cutGroupButtons:
    case cutCheckGroup: {
      std::string text;
      for (std::size_t b = 0; b < item.Signs.size(); ++b) {
        auto* box = qobject_cast<QAbstractButton*>(ItemControl(Row, Column, "_" + std::to_string(b)));
        if (!box || !box->isChecked()) continue;
        if (!text.empty()) text += ", ";
        text += item.Signs[b];
      }
      Cfg->WriteString(s, k, text);
      break;
    }
    case cutFloat: Cfg->WriteFloat(s, k, qobject_cast<QDoubleSpinBox*>(ed)->value()); break;
    case cutNumeric: Cfg->WriteInteger(s, k, qobject_cast<QSpinBox*>(ed)->value()); break;
    case cutText: {
      const std::string text = qobject_cast<QLineEdit*>(ed)->text().toStdString();
      if (!item.Password) {
        Cfg->WriteString(s, k, text);
      } else if (!CfgPasswordKey().empty()) {
        Cfg->WriteString(s, k, EncryptText(CfgPasswordKey(), text));
      } else {
        WriteLogFmt(mtErr, "TCfgUniFrm.Save: heslo %s\\%s se neukládá, není klíč pro šifrování", s, k);
      }
      break;
    }
    case cutMapSize: {
      TMapSize m;
      m.Size = qobject_cast<QDoubleSpinBox*>(ed)->value();
      const int u = qobject_cast<QComboBox*>(ItemControl(Row, Column, "b"))->currentIndex();
      m.Units = static_cast<TMapUnit>(u >= 0 && u <= 3 ? u : 0);
      Cfg->WriteMapSize(s, k, m);
      break;
    }
    case cutGpColor: {
      std::uint32_t alpha = 255;
      if (auto* o = qobject_cast<QSpinBox*>(ItemControl(Row, Column, "b")))
        alpha = static_cast<std::uint32_t>(UniPercentToOpacity(o->value()));
      Cfg->WriteCardinal(s, k, (alpha << 24) | (item.Color & 0xFFFFFFu));
      break;
    }
    case cutOpacity: Cfg->WriteInteger(s, k, UniPercentToOpacity(qobject_cast<QSpinBox*>(ed)->value())); break;
    case cutHatchStyle:
    case cutDashStyle:
      Cfg->WriteByte(s, k, static_cast<std::uint8_t>(std::max(0, qobject_cast<QComboBox*>(ed)->currentIndex())));
      break;
    case cutPaletteColor: Cfg->WriteInteger(s, k, qobject_cast<QSpinBox*>(ed)->value()); break;
    case cutComboList: {
      // Marked changed with no line chosen: nothing to store, the stored value stays.
      const int i = qobject_cast<QComboBox*>(ed)->currentIndex();
      if (i >= 0 && i < static_cast<int>(item.Signs.size())) Cfg->WriteString(s, k, item.Signs[static_cast<std::size_t>(i)]);
      break;
    }
    case cutCodeEdit: Cfg->WriteInt64(s, k, item.CodeValue); break;
    case cutDate:
      Cfg->WriteDate(s, k, static_cast<TDateTime>(QDate(1899, 12, 30).daysTo(qobject_cast<QDateEdit*>(ed)->date())));
      break;
    case cutMemo: Cfg->WriteString(s, k, qobject_cast<QPlainTextEdit*>(ed)->toPlainText().toStdString()); break;
    case cutFontName: Cfg->WriteString(s, k, qobject_cast<QComboBox*>(ed)->currentText().toStdString()); break;
    case cutDirectory: Cfg->WriteString(s, k, qobject_cast<QLineEdit*>(ed)->text().toStdString()); break;
    case cutMapAngle: Cfg->WriteFloat(s, k, qobject_cast<QDoubleSpinBox*>(ed)->value() * UniPi / 180); break;
    default: break;
  }
}

void TCfgUniFrm::Load(const Ref<IMapCfgStore>& Cfg) {
  if (!Cfg) return;
  FUpdate = true;
  for (int row = 0; row < RowCount; ++row)
    for (int col = 0; col < 2; ++col) {
      const TItem& item = FParams[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
      if (item.UniType == cutNone) continue;
      if (TValueState* vs = Indicator(row, col)) vs->SetEquivalent(Cfg->KeyExists(Section(), item.Name) ||
                                                                  Cfg->KeyExists(Section(), item.Name + ".Color"));
      ReadItem(row, col, Cfg, false);
    }
  FUpdate = false;
}

void TCfgUniFrm::Default(const Ref<IMapCfgStore>& Cfg) {
  if (!Cfg) return;
  for (int row = 0; row < RowCount; ++row)
    for (int col = 0; col < 2; ++col) {
      if (FParams[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].UniType == cutNone) continue;
      TValueState* vs = Indicator(row, col);
      if (vs && vs->Enabled()) ReadItem(row, col, Cfg, true);
    }
}

void TCfgUniFrm::Select() {
  for (int row = 0; row < RowCount; ++row)
    for (int col = 0; col < 2; ++col) {
      if (FParams[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].UniType == cutNone) continue;
      TValueState* vs = Indicator(row, col);
      if (vs && vs->Enabled()) vs->SetChanged(true);
    }
}

void TCfgUniFrm::Save(const Ref<IMapCfgStore>& Cfg) {
  for (int row = 0; row < RowCount; ++row)
    for (int col = 0; col < 2; ++col) {
      if (FParams[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].UniType == cutNone) continue;
      TValueState* vs = Indicator(row, col);
      if (vs && vs->Changed()) WriteItem(row, col, Cfg);
    }
}

bool TCfgUniFrm::Validate(QWidget*& Focus, std::string& Msg) {
  bool ok = true;
  for (int row = 0; row < RowCount; ++row)
    for (int col = 0; col < 2; ++col) {
      if (FParams[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].UniType != cutScaleRange) continue;
      auto* lo = qobject_cast<QDoubleSpinBox*>(ItemControl(row, col));
      auto* hi = qobject_cast<QDoubleSpinBox*>(ItemControl(row, col, "b"));
      if (lo->value() != 0 && hi->value() != 0 && !(lo->value() < hi->value())) {
        Focus = lo;
        Msg = "Minimální hodnota rozsahu měřítka musí být menší než maximální hodnota";
        ok = false;
      }
    }
  return ok;
}

}  // namespace korvi
