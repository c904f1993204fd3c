#include "greenery/maintenance/F_TerminyUdrzbyDlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/R_Msg.h"

namespace korvi {

namespace {

const char* const MonthNames[] = {"Leden",    "Únor",  "Březen", "Duben",    "Květen",   "Červen",
                                  "Červenec", "Srpen", "Září",   "Říjen",    "Listopad", "Prosinec"};

}  // namespace

TTerminyUdrzbyDlg::TTerminyUdrzbyDlg(QWidget* Owner) : TxForm(Owner) {
  setWindowTitle(QString::fromUtf8("Definování termínu"));
  auto* layout = new QVBoxLayout(this);
  BuildBox(FBoxes[bkPocatek], "Počátek");
  BuildBox(FBoxes[bkKonec], "Konec");
  layout->addWidget(FBoxes[bkPocatek].Group);
  layout->addWidget(FBoxes[bkKonec].Group);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  FOkBtn = new QPushButton(QString::fromUtf8("OK"), this);
  FCancelBtn = new QPushButton(QString::fromUtf8("Návrat"), this);
  FOkBtn->setDefault(true);
  buttons->addWidget(FOkBtn);
  buttons->addWidget(FCancelBtn);
  layout->addLayout(buttons);
  connect(FOkBtn, &QPushButton::clicked, this, [this] {
    if (OkBtnClick()) SetModalResult(mrOk);
  });
  connect(FCancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TTerminyUdrzbyDlg::BuildBox(TBox& Box, const char* Caption) {
  Box.Group = new QGroupBox(QString::fromUtf8(Caption), this);
  auto* grid = new QGridLayout(Box.Group);
  grid->setHorizontalSpacing(2);
  Box.Months = new QButtonGroup(Box.Group);
  Box.Months->setExclusive(true);
  for (int m = 1; m <= 12; ++m) {
    auto* month = new QPushButton(QString::fromUtf8(MonthNames[m - 1]), Box.Group);
    month->setCheckable(true);
    month->setProperty("tag", m);
    Box.Months->addButton(month, m);
    Box.MonthBtns[m] = month;
    grid->addWidget(month, 0, (m - 1) * 3, 1, 3);
    auto* decades = new QButtonGroup(Box.Group);
    decades->setExclusive(true);
    for (int d = 1; d <= 3; ++d) {
      auto* decade = new QPushButton(QString::number(d), Box.Group);
      decade->setCheckable(true);
      decade->setProperty("tag", m * 10 + d);
      decade->setMaximumWidth(28);
      decades->addButton(decade, m * 10 + d);
      Box.DecadeBtns[m][d] = decade;
      grid->addWidget(decade, 1, (m - 1) * 3 + d - 1);
    }
    Box.DecadeBtns[m][1]->setChecked(true);
    connect(month, &QPushButton::clicked, this, [this, &Box, m] { MonthClick(Box, m); });
  }
}

void TTerminyUdrzbyDlg::MonthClick(TBox& Box, int Month) {
  Box.MonthClicked = true;
  Box.MonthBtns[Month]->setChecked(true);
  for (int m = 1; m <= 12; ++m)
    for (int d = 1; d <= 3; ++d) Box.DecadeBtns[m][d]->setEnabled(m == Month);
}

void TTerminyUdrzbyDlg::Press(TBox& Box, int Decade) {
  Box.MonthClicked = false;
  for (int m = 1; m <= 12; ++m)
    for (int d = 1; d <= 3; ++d) Box.DecadeBtns[m][d]->setEnabled(false);
  if (!IsDekada(Decade)) return;
  Box.MonthBtns[Decade / 10]->setChecked(true);
  Box.DecadeBtns[Decade / 10][Decade % 10]->setChecked(true);
}

void TTerminyUdrzbyDlg::Setup(const TTerminRec& Termin) {
  FTermin = Termin;
  Press(FBoxes[bkPocatek], Termin.DekadaPocatek);
  Press(FBoxes[bkKonec], Termin.DekadaKonec);
}

int TTerminyUdrzbyDlg::ChosenDecade(const TBox& Box) {
  for (int m = 1; m <= 12; ++m)
    for (int d = 1; d <= 3; ++d)
      if (Box.DecadeBtns[m][d]->isEnabled() && Box.DecadeBtns[m][d]->isChecked()) return m * 10 + d;
  return 0;
}

bool TTerminyUdrzbyDlg::OkBtnClick() {
  TTerminRec t = FTermin;
  if (FBoxes[bkPocatek].MonthClicked)
    if (const int d = ChosenDecade(FBoxes[bkPocatek])) t.DekadaPocatek = static_cast<std::uint16_t>(d);
  if (FBoxes[bkKonec].MonthClicked)
    if (const int d = ChosenDecade(FBoxes[bkKonec])) t.DekadaKonec = static_cast<std::uint16_t>(d);
  if (t.DekadaPocatek > t.DekadaKonec) {
    Warning(" Konec musí být později nebo roven počátku ! ");
    return false;
  }
  FTermin = t;
  return true;
}

void TTerminyUdrzbyDlg::Warning(const std::string& Text) { MessageWarning(Text); }

QAbstractButton* TTerminyUdrzbyDlg::MonthButton(TBoxKind Box, int Month) const {
  return Month >= 1 && Month <= 12 ? FBoxes[Box].MonthBtns[Month] : nullptr;
}

QAbstractButton* TTerminyUdrzbyDlg::DecadeButton(TBoxKind Box, int Decade) const {
  return IsDekada(Decade) ? FBoxes[Box].DecadeBtns[Decade / 10][Decade % 10] : nullptr;
}

bool TTerminyUdrzbyDlg::Nastaveni(TTerminRec& Termin) {
  TTerminyUdrzbyDlg dlg(MainForm());
  dlg.Setup(Termin);
  if (!dlg.ShowModalEx()) return false;
  Termin.DekadaPocatek = dlg.Termin().DekadaPocatek;
  Termin.DekadaKonec = dlg.Termin().DekadaKonec;
  return true;
}

}  // namespace korvi
