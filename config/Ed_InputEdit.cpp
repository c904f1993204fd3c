#include "config/Ed_InputEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <climits>
#include <cmath>

#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/crEdit.h"

namespace korvi {

namespace {

QString InputQ(const std::string& s) { return QString::fromStdString(s); }
std::string InputName(const char* Prefix, int n) { return Prefix + std::to_string(n); }

// Numbers for people in the Czech form (decimal comma, blanks between thousands).
void InputCzech(QWidget* W) { W->setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic)); }

// The required marker on the controls that are not of the system's edit family.
void InputMarkRequired(QWidget* W, bool On) {
  if (!On) return;
  W->setProperty("required", true);
  W->setStyleSheet(W->styleSheet() + " background-color: #FFFFE1;");
}

QDate InputToQDate(TDateTime D) { return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(D))); }
TDateTime InputFromQDate(const QDate& D) { return static_cast<TDateTime>(QDate(1899, 12, 30).daysTo(D)); }

}  // namespace

TInputEditDlg::TInputEditDlg(QWidget* Owner) : TxForm(Owner ? Owner : MainForm()) {
  setObjectName("InputEditDlg");
  FormStorage().SetSection("TInputEditDlg");
  setMinimumWidth(171);
  resize(196, 91);
  FPanel = new QFrame(this);
  FPanel->setObjectName("Panel1");
  FButtons = new QFrame(this);
  FButtons->setObjectName("pnlButtons");
  FOkBtn = new QPushButton("OK", FButtons);
  FOkBtn->setObjectName("OkBtn");
  FOkBtn->setDefault(true);
  FCancelBtn = new QPushButton("Návrat", FButtons);
  FCancelBtn->setObjectName("CancelBtn");
  connect(FOkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(FCancelBtn, &QPushButton::clicked, this, [this] { reject(); });
}

QWidget* TInputEditDlg::RowControl(int Index) const { return FPanel->findChild<QWidget*>(InputQ(InputName("Edi", Index))); }

int TInputEditDlg::NextTop() const {
  int top = 8;
  for (int k = 0; k < RowCount(); ++k) {
    QWidget* c = RowControl(k);
    top += c ? c->height() + 8 : 29;
  }
  return top;
}

QLabel* TInputEditDlg::AddCaption(const std::string& Title, int Top) {
  auto* lab = new QLabel(InputQ(Title), FPanel);
  lab->setObjectName(InputQ(InputName("Lab", RowCount())));
  lab->adjustSize();
  lab->move(8, Top + 3);
  return lab;
}

void TInputEditDlg::AddRow(QWidget* Control, TField Field, const std::string& Title, bool WithCaption) {
  const int top = NextTop();
  if (WithCaption) AddCaption(Title, top);
  Control->setParent(FPanel);
  Control->setObjectName(InputQ(InputName("Edi", RowCount())));
  Control->move(100, top);
  if (Field.Params & ipBold) {
    QFont f = Control->font();
    f.setBold(true);
    Control->setFont(f);
  }
  FFields.push_back(std::move(Field));
}

void TInputEditDlg::AddUnits(const std::string& Units) {
  const int n = RowCount() - 1;
  auto* lb = new QLabel(InputQ(Units), FPanel);
  lb->setObjectName(InputQ(InputName("Units", n)));
  lb->adjustSize();
  lb->move(100, RowControl(n)->y() + 3);
}

void TInputEditDlg::AddString(const std::string& Title, int Width, std::string& Value, int MaxLength,
                              char PasswordChar, const std::string& Hint, TInputParams Params) {
  auto* e = new TcrEdit;
  e->resize(Width, 21);
  e->setText(InputQ(Value));
  if (MaxLength > 0) e->setMaxLength(MaxLength);
  if (PasswordChar) e->setEchoMode(QLineEdit::Password);
  if (!Hint.empty()) e->setToolTip(InputQ(Hint));
  e->setReadOnly(Params & ipReadOnly);
  e->SetIndicateAsRequired(Params & ipRequired);
  if (Params & ipNumeric) e->SetKeyboardFilter(kfNumInteger);
  if (Params & ipUpperCase)
    connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
      if (t != t.toUpper()) {
        const int pos = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(pos);
      }
    });
  TField f;
  f.Params = Params;
  f.Required = Params & ipRequired;
  f.IsEmpty = [e] { return e->text().isEmpty(); };
  f.ReturnValue = [e, &Value] { Value = e->text().toStdString(); };
  AddRow(e, std::move(f), Title);
}

template <class Int>
void TInputEditDlg::AddIntRow(const std::string& Title, int Width, Int& Value, long long MinValue, long long MaxValue,
                              long long Lowest, long long Highest, std::int32_t Increment, const std::string& Units,
                              TInputParams Params) {
  // A spin box holds the numbers of every integer kind exactly within its double's 53 bits; the
  // 64-bit kind is typed into an edit checked digit by digit instead.
  const bool ranged = MinValue < MaxValue;
  const long long lo = ranged ? MinValue : Lowest, hi = ranged ? MaxValue : Highest;
  auto* e = new QDoubleSpinBox;
  InputCzech(e);
  e->setDecimals(0);
  e->setRange(static_cast<double>(lo), static_cast<double>(hi));
  e->setGroupSeparatorShown(true);
  e->setSingleStep(Increment);
  if (Increment == 0) e->setButtonSymbols(QAbstractSpinBox::NoButtons);
  e->resize(Width, 21);
  e->setValue(static_cast<double>(Value));
  e->setReadOnly(Params & ipReadOnly);
  if (MaxValue != 0) {
    const int digits = static_cast<int>(std::to_string(MaxValue).size());
    if (QLineEdit* le = e->findChild<QLineEdit*>()) le->setMaxLength(digits + (digits - 1) / 3);
    e->setProperty("maxDigits", digits);
  }
  InputMarkRequired(e, Params & ipRequired);
  TField f;
  f.Params = Params;
  f.Required = Params & ipRequired;
  f.IsEmpty = [e] { return std::llround(e->value()) == 0; };
  f.ReturnValue = [e, &Value] { Value = static_cast<Int>(std::llround(e->value())); };
  AddRow(e, std::move(f), Title);
  AddUnits(Units);
}

void TInputEditDlg::AddInteger(const std::string& Title, int Width, std::int32_t& Value, std::int32_t MinValue,
                               std::int32_t MaxValue, std::int32_t Increment, const std::string& Units,
                               TInputParams Params) {
  AddIntRow(Title, Width, Value, MinValue, MaxValue, INT32_MIN, INT32_MAX, Increment, Units, Params);
}

void TInputEditDlg::AddWord(const std::string& Title, int Width, std::uint16_t& Value, std::uint16_t MinValue,
                            std::uint16_t MaxValue, std::int32_t Increment, const std::string& Units,
                            TInputParams Params) {
  AddIntRow(Title, Width, Value, MinValue, MaxValue, 0, 65535, Increment, Units, Params);
}

void TInputEditDlg::AddByte(const std::string& Title, int Width, std::uint8_t& Value, std::uint8_t MinValue,
                            std::uint8_t MaxValue, std::int32_t Increment, const std::string& Units,
                            TInputParams Params) {
  AddIntRow(Title, Width, Value, MinValue, MaxValue, 0, 255, Increment, Units, Params);
}

void TInputEditDlg::AddCardinal(const std::string& Title, int Width, std::uint32_t& Value, std::uint32_t MinValue,
                                std::uint32_t MaxValue, std::int32_t Increment, const std::string& Units,
                                TInputParams Params) {
  AddIntRow(Title, Width, Value, MinValue, MaxValue, 0, UINT32_MAX, Increment, Units, Params);
}

void TInputEditDlg::AddInt64(const std::string& Title, int Width, std::int64_t& Value, std::int64_t MinValue,
                             std::int64_t MaxValue, std::int32_t Increment, const std::string& Units,
                             TInputParams Params) {
  auto* e = new TcrEdit;
  e->resize(Width, 21);
  e->setText(InputQ(std::to_string(Value)));
  e->setValidator(new QRegularExpressionValidator(QRegularExpression("-?[0-9]{0,19}"), e));
  e->setReadOnly(Params & ipReadOnly);
  e->SetIndicateAsRequired(Params & ipRequired);
  const bool ranged = MinValue < MaxValue;
  auto read = [e, ranged, MinValue, MaxValue] {
    std::int64_t v = 0;
    if (!TryStrToInt64(e->text().toStdString(), v)) v = 0;
    if (ranged) v = std::clamp(v, MinValue, MaxValue);
    return v;
  };
  TField f;
  f.Params = Params;
  f.Required = Params & ipRequired;
  f.IsEmpty = [read] { return read() == 0; };
  f.ReturnValue = [read, &Value] { Value = read(); };
  AddRow(e, std::move(f), Title);
  AddUnits(Units);
}

void TInputEditDlg::AddFloat(const std::string& Title, int Width, double& Value, int DecimalPlaces, double MinValue,
                             double MaxValue, double Increment, const std::string& Units, TInputParams Params) {
  auto* e = new QDoubleSpinBox;
  InputCzech(e);
  e->setDecimals(DecimalPlaces);
  if (MaxValue > MinValue)
    e->setRange(MinValue, MaxValue);
  else
    e->setRange(-1e15, 1e15);
  e->setGroupSeparatorShown(true);
  e->setSingleStep(Increment);
  if (Increment == 0) e->setButtonSymbols(QAbstractSpinBox::NoButtons);
  e->resize(Width, 21);
  e->setValue(Value);
  e->setReadOnly(Params & ipReadOnly);
  InputMarkRequired(e, Params & ipRequired);
  TField f;
  f.Params = Params;
  f.Required = Params & ipRequired;
  f.IsEmpty = [e] { return e->value() == 0.0; };
  f.ReturnValue = [e, &Value] { Value = e->value(); };
  AddRow(e, std::move(f), Title);
  AddUnits(Units);
}

void TInputEditDlg::AddDate(const std::string& Title, TDateTime& Value, TInputParams Params) {
  auto* e = new QDateEdit;
  e->setDisplayFormat("dd.MM.yyyy");
  e->setCalendarPopup(true);
  e->resize(115, 21);
  e->setDate(InputToQDate(Value));
  e->setReadOnly(Params & ipReadOnly);
  InputMarkRequired(e, Params & ipRequired);
  TField f;
  f.Params = Params;
  f.IsEmpty = [e] { return InputFromQDate(e->date()) == 0; };
  f.ReturnValue = [e, &Value] { Value = InputFromQDate(e->date()); };
  AddRow(e, std::move(f), Title);
}

void TInputEditDlg::AddTime(const std::string& Title, TDateTime& Value, TInputParams Params) {
  auto* e = new QTimeEdit;
  e->setDisplayFormat("H:mm:ss");
  e->resize(100, 21);
  const double frac = Value - std::floor(Value);
  e->setTime(QTime(0, 0).addMSecs(static_cast<int>(std::lround(frac * 86400000.0)) % 86400000));
  e->setReadOnly(Params & ipReadOnly);
  InputMarkRequired(e, Params & ipRequired);
  TField f;
  f.Params = Params;
  f.IsEmpty = [e] { return e->time() == QTime(0, 0); };
  f.ReturnValue = [e, &Value] { Value = QTime(0, 0).msecsTo(e->time()) / 86400000.0; };
  AddRow(e, std::move(f), Title);
}

void TInputEditDlg::AddCombo(const std::string& Title, int Width, std::int32_t& Value,
                             const std::vector<std::string>& Items, TInputParams Params) {
  auto* c = new QComboBox;
  for (const std::string& s : Items) c->addItem(InputQ(s));
  c->resize(Width, 21);
  c->setCurrentIndex(Value);
  c->setEnabled(!(Params & ipReadOnly));
  InputMarkRequired(c, Params & ipRequired);
  TField f;
  f.Params = Params;
  f.IsEmpty = [c] { return c->currentIndex() == 0; };
  f.ReturnValue = [c, &Value] { Value = c->currentIndex(); };
  AddRow(c, std::move(f), Title);
}

void TInputEditDlg::AddCombo(const std::string& Title, int Width, std::uint8_t& Value,
                             const std::vector<std::string>& Items, TInputParams Params) {
  auto* c = new QComboBox;
  for (const std::string& s : Items) c->addItem(InputQ(s));
  c->resize(Width, 21);
  c->setCurrentIndex(Value);
  c->setEnabled(!(Params & ipReadOnly));
  TField f;
  f.Params = Params;
  f.IsEmpty = [c] { return c->currentIndex() == 0; };
  f.ReturnValue = [c, &Value] { Value = static_cast<std::uint8_t>(std::max(0, c->currentIndex())); };
  AddRow(c, std::move(f), Title);
}

void TInputEditDlg::AddStyle(const std::string& Title, int Width, std::int32_t& Value, int Count,
                             TInputParams Params) {
  std::vector<std::string> items;
  for (int i = 0; i < Count; ++i) items.push_back(std::to_string(i));
  AddCombo(Title, Width, Value, items, Params);
}

void TInputEditDlg::AddMemo(const std::string& Title, int Width, int Height, std::string& Value,
                            TInputParams Params) {
  auto* m = new QPlainTextEdit;
  m->resize(Width, Height);
  m->setPlainText(InputQ(Value));
  m->setReadOnly(Params & ipReadOnly);
  m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  InputMarkRequired(m, Params & ipRequired);
  TField f;
  f.Params = Params;
  f.Required = Params & ipRequired;
  f.IsEmpty = [m] { return m->toPlainText().trimmed().isEmpty(); };
  f.ReturnValue = [m, &Value] { Value = m->toPlainText().toStdString(); };
  AddRow(m, std::move(f), Title);
}

void TInputEditDlg::AddCheck(const std::string& Title, bool& Value, TInputParams Params) {
  auto* b = new QCheckBox(" ");
  b->resize(20, 20);
  b->setChecked(Value);
  b->setEnabled(!(Params & ipReadOnly));
  TField f;
  f.Params = Params & ~ipRequired;
  f.IsEmpty = [] { return false; };
  f.ReturnValue = [b, &Value] { Value = b->isChecked(); };
  AddRow(b, std::move(f), Title);
}

void TInputEditDlg::AddRadio(const std::string& Title, int Width, bool& Value, const std::string& Caption,
                             TInputParams Params) {
  // All radio rows share the panel and so form one group.
  auto* r = new QRadioButton(InputQ(Caption));
  r->resize(Width, 20);
  TField f;
  f.Params = Params & ~(ipRequired | ipReadOnly);
  f.IsEmpty = [r] { return !r->isChecked(); };
  f.ReturnValue = [r, &Value] { Value = r->isChecked(); };
  AddRow(r, std::move(f), Title);
  r->move(r->x(), r->y() + 3);
  r->setChecked(Value);
}

void TInputEditDlg::AddPaletteColor(const std::string& Title, std::int32_t& Value, const TPalette& Palette,
                                    TInputParams Params) {
  auto* e = new QSpinBox;
  e->resize(50, 21);
  e->setRange(0, std::max(0, static_cast<int>(Palette.size()) - 1));
  e->setValue(Value);
  e->setReadOnly(Params & ipReadOnly);
  InputMarkRequired(e, Params & ipRequired);
  TField f;
  f.Params = Params;
  f.Required = Params & ipRequired;
  f.IsEmpty = [e] { return e->value() == 0; };
  f.ReturnValue = [e, &Value] { Value = e->value(); };
  AddRow(e, std::move(f), Title);
  auto* b = new QComboBox(FPanel);
  b->setObjectName(InputQ(InputName("Prew", RowCount() - 1)));
  for (const TPaletteRec& p : Palette) {
    QPixmap swatch(12, 12);
    swatch.fill(QColor::fromRgba(p.Color));
    b->addItem(QIcon(swatch), InputQ(p.Name));
  }
  b->resize(90, 21);
  b->move(e->x() + e->width() + 5, e->y());
  b->setCurrentIndex(Value);
  b->setEnabled(!(Params & ipReadOnly));
  connect(e, &QSpinBox::valueChanged, b, [b](int v) {
    if (b->currentIndex() != v) b->setCurrentIndex(v);
  });
  connect(b, &QComboBox::currentIndexChanged, e, [e](int v) {
    if (v >= 0 && e->value() != v) e->setValue(v);
  });
}

void TInputEditDlg::AddComboEdit(const std::string& Title, int Width, std::string& Value, TOnComboEdit OnEdit,
                                 bool AllowUserInput, int MaxLength, TInputParams Params) {
  auto* e = new TcrEdit;
  e->resize(Width, 21);
  e->setText(InputQ(Value));
  e->setReadOnly(!AllowUserInput || (Params & ipReadOnly));
  if (MaxLength > 0) e->setMaxLength(MaxLength);
  e->SetIndicateAsRequired(Params & ipRequired);
  TField f;
  f.Params = Params;
  f.Required = Params & ipRequired;
  f.IsEmpty = [e] { return e->text().isEmpty(); };
  f.ReturnValue = [e, &Value] { Value = e->text().toStdString(); };
  AddRow(e, std::move(f), Title);
  auto* b = new QToolButton(FPanel);
  b->setObjectName(InputQ(InputName("Edi", RowCount() - 1) + "Btn"));
  b->setText("...");
  b->resize(22, 21);
  b->move(e->x() + e->width(), e->y());
  connect(b, &QToolButton::clicked, e, [e, OnEdit] {
    if (!OnEdit) return;
    std::string text = e->text().toStdString();
    if (OnEdit(text)) e->setText(InputQ(text));
  });
}

void TInputEditDlg::AddCheckListBox(const std::vector<std::string>& Titles, int Width, int Height,
                                    std::vector<bool>& Values, TInputParams Params) {
  if (Titles.size() != Values.size()) {
    MessageError("Nesouhlasí počet položek s počtem proměnných!");
    return;
  }
  auto* t = new QTreeWidget;
  t->setHeaderHidden(true);
  t->setSelectionMode(QAbstractItemView::ExtendedSelection);
  t->resize(Width, Height);
  for (std::size_t i = 0; i < Titles.size(); ++i) {
    auto* item = new QTreeWidgetItem(t, QStringList(InputQ(Titles[i])));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Values[i] ? Qt::Checked : Qt::Unchecked);
  }
  if (Params & ipReadOnly) t->setEnabled(false);
  InputMarkRequired(t, Params & ipRequired);
  // Checking a selected node gives every selected node the same state.
  connect(t, &QTreeWidget::itemChanged, t, [t](QTreeWidgetItem* changed) {
    if (!changed->isSelected()) return;
    const Qt::CheckState s = changed->checkState(0);
    const QSignalBlocker block(t);
    for (QTreeWidgetItem* i : t->selectedItems()) i->setCheckState(0, s);
  });
  TField f;
  f.Params = Params;
  f.IsEmpty = [] { return false; };
  f.ReturnValue = [t, &Values] {
    for (int i = 0; i < t->topLevelItemCount() && i < static_cast<int>(Values.size()); ++i)
      Values[static_cast<std::size_t>(i)] = t->topLevelItem(i)->checkState(0) == Qt::Checked;
  };
  AddRow(t, std::move(f), "", false);
  t->move(8, t->y());
}

void TInputEditDlg::LayoutRows() {
  int w = 0;
  for (int n = 0; n < RowCount(); ++n)
    if (auto* lab = FPanel->findChild<QLabel*>(InputQ(InputName("Lab", n)))) w = std::max(w, lab->width());
  int a = 0;
  bool writable = false;
  for (int n = 0; n < RowCount(); ++n) {
    QWidget* c = RowControl(n);
    if (!c) continue;
    const bool listBox = qobject_cast<QTreeWidget*>(c) != nullptr;
    if (!listBox) c->move(w + 15, c->y());
    int rowWidth = c->width();
    if (auto* units = FPanel->findChild<QLabel*>(InputQ(InputName("Units", n)))) {
      units->move(c->x() + c->width() + 7, units->y());
      rowWidth += 7 + units->width();
    }
    if (auto* prew = FPanel->findChild<QWidget*>(InputQ(InputName("Prew", n)))) {
      prew->move(c->x() + c->width() + 5, c->y());
      rowWidth += 5 + prew->width();
    }
    if (auto* btn = FPanel->findChild<QWidget*>(InputQ(InputName("Edi", n) + "Btn")))
      btn->move(c->x() + c->width(), c->y());
    a = std::max(a, rowWidth);
    if (!(FFields[static_cast<std::size_t>(n)].Params & ipReadOnly)) writable = true;
  }
  FOkBtn->setEnabled(writable && !(FOkOnlyWritable && !writable));
  // The rows are made after the buttons: without an order of their own Tab would start at OK.
  QWidget* prev = nullptr;
  for (int n = 0; n < RowCount(); ++n)
    if (QWidget* c = RowControl(n)) {
      if (prev) setTabOrder(prev, c);
      prev = c;
    }
  if (prev) setTabOrder(prev, FOkBtn);
  setTabOrder(FOkBtn, FCancelBtn);
  // The window's title is the question the dialog asks: it must be read whole, beside the
  // frame's icon and buttons.
  int titleWidth = 0;
  if (!windowTitle().isEmpty()) {
    QFont f = QApplication::font();
    f.setBold(true);
    titleWidth = QFontMetrics(f).horizontalAdvance(windowTitle()) + 100;
  }
  const int outer = std::max({171, w + a + 31, titleWidth});
  const int frame = frameGeometry().width() - width();
  const int clientW = outer - std::max(0, frame);
  const int clientH = NextTop() + 32;
  resize(clientW, clientH);
  FPanel->setGeometry(0, 0, clientW, clientH - 32);
  FButtons->setGeometry(0, clientH - 32, clientW, 32);
  FOkBtn->setGeometry(clientW - 156, 5, 75, 23);
  FCancelBtn->setGeometry(clientW - 79, 5, 75, 23);
  if (FResizeable && RowCount() > 0) setSizeGripEnabled(true);
}

void TInputEditDlg::OkBtnClick() {
  for (int n = 0; n < RowCount(); ++n) {
    const TField& f = FFields[static_cast<std::size_t>(n)];
    if (f.Required && f.IsEmpty()) {
      if (QWidget* c = RowControl(n)) c->setFocus();
      return;
    }
  }
  for (const TField& f : FFields) f.ReturnValue();
  accept();
}

bool TInputEditDlg::Execute(const std::string& DlgTitle) {
  setWindowTitle(InputQ(DlgTitle));
  FormStorage().SetSection(FormStorage().Section() + "\\" + DlgTitle);
  return exec() == QDialog::Accepted;
}

void TInputEditDlg::showEvent(QShowEvent* Event) {
  TxForm::showEvent(Event);
  LayoutRows();
  // The focus starts in the row the caller named, else in the first one that takes input, so
  // the user types at once; a focus the caller set before showing stays. Left to the dialog, Qt
  // would give it to OK, the first button of the window, and the typed keys would go nowhere.
  if (!Event->spontaneous()) {
    QWidget* first = nullptr;
    QWidget* named = nullptr;
    for (int n = 0; n < RowCount(); ++n) {
      QWidget* c = RowControl(n);
      if (!c || !c->isEnabled() || c->focusPolicy() == Qt::NoFocus) continue;
      const TInputParams p = FFields[static_cast<std::size_t>(n)].Params;
      if ((p & ipFocused) && !named) named = c;
      if (!(p & ipReadOnly) && !first) first = c;
    }
    QWidget* target = named ? named : focusWidget() ? nullptr : first;
    // As reached by Tab: an edit's text is selected, and what is typed replaces it.
    if (target) target->setFocus(Qt::TabFocusReason);
  }
}

bool TInputEditDlg::Execute(const std::string& DlgTitle, const std::string& Title, int FieldWidth,
                            std::string& Value, int MaxLength, TInputParams Params, char PasswordChar) {
  TInputEditDlg dlg;
  dlg.AddString(Title, FieldWidth, Value, MaxLength, PasswordChar, "", Params);
  return dlg.Execute(DlgTitle);
}

bool TInputEditDlg::Execute(const std::string& DlgTitle, const std::string& Title, int FieldWidth,
                            std::int32_t& Value, std::int32_t MinValue, std::int32_t MaxValue, std::int32_t Increment,
                            const std::string& Units, TInputParams Params) {
  TInputEditDlg dlg;
  dlg.AddInteger(Title, FieldWidth, Value, MinValue, MaxValue, Increment, Units, Params);
  return dlg.Execute(DlgTitle);
}

bool TInputEditDlg::Execute(const std::string& DlgTitle, const std::string& Title, int FieldWidth,
                            std::int64_t& Value, std::int64_t MinValue, std::int64_t MaxValue, std::int32_t Increment,
                            const std::string& Units, TInputParams Params) {
  TInputEditDlg dlg;
  dlg.AddInt64(Title, FieldWidth, Value, MinValue, MaxValue, Increment, Units, Params);
  return dlg.Execute(DlgTitle);
}

bool TInputEditDlg::Execute(const std::string& DlgTitle, const std::string& Title, int FieldWidth, double& Value,
                            int DecimalPlaces, double MinValue, double MaxValue, double Increment,
                            const std::string& Units, TInputParams Params) {
  TInputEditDlg dlg;
  dlg.AddFloat(Title, FieldWidth, Value, DecimalPlaces, MinValue, MaxValue, Increment, Units, Params);
  return dlg.Execute(DlgTitle);
}

bool TInputEditDlg::ExecuteDate(const std::string& DlgTitle, const std::string& Title, TDateTime& Value,
                                TInputParams Params) {
  TInputEditDlg dlg;
  dlg.AddDate(Title, Value, Params);
  return dlg.Execute(DlgTitle);
}

bool TInputEditDlg::ExecuteTime(const std::string& DlgTitle, const std::string& Title, TDateTime& Value,
                                TInputParams Params) {
  TInputEditDlg dlg;
  dlg.AddTime(Title, Value, Params);
  return dlg.Execute(DlgTitle);
}

bool TInputEditDlg::ExecuteMemo(const std::string& DlgTitle, const std::string& Title, int FieldWidth,
                                int FieldHeight, std::string& Value, TInputParams Params) {
  TInputEditDlg dlg;
  dlg.AddMemo(Title, FieldWidth, FieldHeight, Value, Params);
  dlg.FResizeable = true;
  dlg.FCancelBtn->setFocus();
  return dlg.Execute(DlgTitle);
}

bool TInputEditDlg::ExecutePaletteColor(const std::string& DlgTitle, const std::string& Title, std::int32_t& Value,
                                        const TPalette& Palette, TInputParams Params) {
  TInputEditDlg dlg;
  dlg.AddPaletteColor(Title, Value, Palette, Params);
  return dlg.Execute(DlgTitle);
}

}  // namespace korvi
