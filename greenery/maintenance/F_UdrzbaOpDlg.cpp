#include "greenery/maintenance/F_UdrzbaOpDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/F_WCEFirmBrw.h"
#include "economics/F_WCEPriceBrw.h"
#include "greenery/maintenance/F_TerminyUdrzbyDlg.h"
#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

// The copied operation: only its price identification is pasted.
struct TOpClipboard {
  TWCE_IdPriceRec IdPrice;
  bool Filled = false;
};
TOpClipboard& Clipboard() {
  static TOpClipboard c;
  return c;
}

QString Q(const char* Text) { return QString::fromUtf8(Text); }

std::string DekadaText(std::uint16_t Dekada) {
  return std::to_string(Dekada / 10) + "/" + std::to_string(Dekada % 10);
}

std::string PriceText(double Value) { return FloatToStr(Value); }

}  // namespace

TUdrzbaOpDlg::TUdrzbaOpDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("UdrzbaOpDlg");
  setWindowTitle(Q("Záznam operace údržby"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  layout->addLayout(top);
  auto* grid = new QGridLayout;
  top->addLayout(grid, 3);
  int row = 0;
  auto label = [&](const char* Text) {
    auto* l = new QLabel(Q(Text), this);
    grid->addWidget(l, row, 0);
    return l;
  };
  auto edit = [&](const char* Name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(Name);
    e->setReadOnly(true);
    return e;
  };
  auto tool = [&](const char* Name, const char* Caption, const char* Hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(Name);
    b->setText(Q(Caption));
    b->setToolTip(Q(Hint));
    return b;
  };
  label("Oblast údržby :");
  FIdEdit = edit("edId");
  grid->addWidget(FIdEdit, row, 1);
  FAreaName = edit("NazevEdi");
  grid->addWidget(FAreaName, row, 2, 1, 2);
  ++row;
  FOrderLabel = label("Pořadí :");
  FOrderEdit = edit("edOrder");
  grid->addWidget(FOrderEdit, row, 1);
  ++row;
  label("Firma :");
  FFirm = edit("cbIdentFirmy");
  grid->addWidget(FFirm, row, 1);
  FFirmName = edit("edNazevFirmy");
  grid->addWidget(FFirmName, row, 2);
  auto* firmButtons = new QHBoxLayout;
  firmButtons->addWidget(FFirmBtn = tool("cbIdentFirmyBtn", "Výběr firmy", "Výběr firmy ze seznamu"));
  firmButtons->addWidget(FInfoFirmaBtn = tool("InfoFirmaBtn", "Informace", "Informace o firmě"));
  grid->addLayout(firmButtons, row, 3);
  ++row;
  label("Vrstva :");
  FLevel = new QComboBox(this);
  FLevel->setObjectName("cbLevel");
  FLevel->setEnabled(false);
  grid->addWidget(FLevel, row, 1, 1, 2);
  ++row;
  label("Operace :");
  FOperation = edit("cisOperation");
  grid->addWidget(FOperation, row, 1);
  FOperationText = new QLabel(this);
  FOperationText->setObjectName("OperationText");
  grid->addWidget(FOperationText, row, 2);
  grid->addWidget(FSelectOperationBtn = tool("SelectOperationBtn", "Volba operace", "Volba operace PKU ze seznamu"), row,
                  3);
  ++row;
  FLinkage = new QCheckBox(Q("Vazba na číselník"), this);
  FLinkage->setObjectName("cbLinkage");
  FLinkage->setEnabled(false);
  grid->addWidget(FLinkage, row, 1);
  FNameCodebook = edit("edNameCodebook");
  grid->addWidget(FNameCodebook, row, 2);
  FValue = edit("cisValue");
  grid->addWidget(FValue, row, 3);
  ++row;
  FPriceBox = new QGroupBox(Q("Cena za měrnou jednotku [Kč]"), this);
  FPriceBox->setObjectName("PriceBox");
  auto* prices = new QGridLayout(FPriceBox);
  FPriceBySlope = new QCheckBox(Q("Ceny jsou samostatné pro jednotlivé svažitosti"), FPriceBox);
  FPriceBySlope->setObjectName("cbPriceBySlope");
  FPriceBySlope->setEnabled(false);
  prices->addWidget(FPriceBySlope, 0, 0, 1, 3);
  static const char* const Slopes[] = {"0 - 1:5", "1:5 - 1:2", "1:2 - 1:1"};
  for (int i = 0; i < 3; ++i) {
    FPrice[static_cast<std::size_t>(i)] = edit(("edPriceUM" + std::to_string(i + 1)).c_str());
    FSlopeLabels[static_cast<std::size_t>(i)] = new QLabel(Q(Slopes[i]), FPriceBox);
    FSlopeLabels[static_cast<std::size_t>(i)]->setObjectName(("Svz" + std::to_string(i + 1) + "Lb").c_str());
    prices->addWidget(FPrice[static_cast<std::size_t>(i)], 1, i * 2);
    prices->addWidget(FSlopeLabels[static_cast<std::size_t>(i)], 1, i * 2 + 1);
  }
  grid->addWidget(FPriceBox, row, 0, 1, 4);
  ++row;
  label("Rok provádění :");
  FYear = new QSpinBox(this);
  FYear->setObjectName("edRok");
  FYear->setRange(1980, 2500);
  FYear->setReadOnly(true);
  grid->addWidget(FYear, row, 1);
  auto* cetnost = new QLabel(Q("Četnost :"), this);
  grid->addWidget(cetnost, row, 2, Qt::AlignRight);
  FCetnost = new QSpinBox(this);
  FCetnost->setObjectName("CetnostEd");
  FCetnost->setRange(0, 65535);
  FCetnost->setReadOnly(true);
  grid->addWidget(FCetnost, row, 3);
  ++row;
  label("Poznámky :");
  FComment = new QPlainTextEdit(this);
  FComment->setObjectName("memComment");
  FComment->setMaximumHeight(60);
  grid->addWidget(FComment, row, 1, 1, 3);
  ++row;
  FHistory = new QLabel(this);
  grid->addWidget(FHistory, row, 0, 1, 4);

  auto* terms = new QGroupBox(Q("Termíny"), this);
  auto* termsLayout = new QVBoxLayout(terms);
  FGrid = new QTableWidget(1, 3, terms);
  FGrid->setObjectName("TerminyGrid");
  FGrid->setHorizontalHeaderLabels({Q("Počátek"), Q("Konec"), Q("Stav")});
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  FGrid->verticalHeader()->hide();
  termsLayout->addWidget(FGrid);
  auto* termButtons = new QGridLayout;
  auto button = [&](const char* Name, const char* Caption) {
    auto* b = new QPushButton(Q(Caption), terms);
    b->setObjectName(Name);
    return b;
  };
  termButtons->addWidget(FAddBtn = button("AddBtn", "Přidat"), 0, 0);
  termButtons->addWidget(FInsertBtn = button("InsertBtn", "Vložit"), 0, 1);
  termButtons->addWidget(FEditBtn = button("EditBtn", "Změnit"), 0, 2);
  termButtons->addWidget(FDeleteBtn = button("DeleteBtn", "Vymazat"), 1, 0);
  termButtons->addWidget(FPriznakBtn = button("PriznakBtn", "Provedeno"), 1, 1);
  termsLayout->addLayout(termButtons);
  top->addWidget(terms, 2);

  // The year chart: a grid of the three decades of each month.
  auto* chart = new QHBoxLayout;
  chart->setSpacing(2);
  for (int m = 1; m <= 12; ++m) {
    auto* box = new QGroupBox(QString::number(m), this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(2, 2, 2, 2);
    auto* g = new QTableWidget(2, 3, box);
    g->setObjectName(QString("DekadaGrid%1").arg(m));
    g->setProperty("Tag", m);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setEnabled(false);
    g->setFocusPolicy(Qt::NoFocus);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->horizontalHeader()->setMinimumSectionSize(8);
    g->verticalHeader()->setMinimumSectionSize(8);
    g->setShowGrid(true);
    for (int c = 0; c < 3; ++c) {
      g->setColumnWidth(c, 18);
      auto* head = new QTableWidgetItem(QString::number(c + 1));
      head->setTextAlignment(Qt::AlignCenter);
      head->setBackground(palette().button());
      head->setForeground(Qt::black);
      g->setItem(0, c, head);
      g->setItem(1, c, new QTableWidgetItem);
    }
    g->setRowHeight(0, 16);
    g->setRowHeight(1, 16);
    g->setFixedSize(3 * 18 + 2 * g->frameWidth(), 2 * 16 + 2 * g->frameWidth());
    boxLayout->addWidget(g);
    chart->addWidget(box);
    FDekady[static_cast<std::size_t>(m - 1)] = g;
  }
  layout->addLayout(chart);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(FCopyBtn = tool("CopyBtn", "Kopírovat", "Kopírovat operaci"));
  buttons->addWidget(FPasteBtn = tool("PasteBtn", "Vložit operaci", "Vložit zkopírovanou operaci"));
  buttons->addStretch(1);
  FOKBtn = new QPushButton(Q("OK"), this);
  FOKBtn->setObjectName("OKBtn");
  FCancelBtn = new QPushButton(Q("Storno"), this);
  FCancelBtn->setObjectName("CancelBtn");
  buttons->addWidget(FOKBtn);
  buttons->addWidget(FCancelBtn);
  layout->addLayout(buttons);

  connect(FOKBtn, &QPushButton::clicked, this, [this] {
    if (OKBtnClick()) SetModalResult(mrOk);
  });
  connect(FCancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(FFirmBtn, &QToolButton::clicked, this, [this] { cbIdentFirmyButtonClick(); });
  connect(FInfoFirmaBtn, &QToolButton::clicked, this, [this] { ShowFirm(FIdentFirm); });
  connect(FSelectOperationBtn, &QToolButton::clicked, this, [this] { SelectOperationBtnClick(); });
  connect(FCopyBtn, &QToolButton::clicked, this, [this] { CopyBtnClick(); });
  connect(FPasteBtn, &QToolButton::clicked, this, [this] { PasteBtnClick(); });
  connect(FAddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
  connect(FInsertBtn, &QPushButton::clicked, this, [this] { InsertBtnClick(); });
  connect(FEditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
  connect(FDeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(FPriznakBtn, &QPushButton::clicked, this, [this] { PriznakBtnClick(); });
  connect(FGrid, &QTableWidget::cellDoubleClicked, this, [this] { EditBtnClick(); });
}

void TUdrzbaOpDlg::Warning(const std::string& Text) { MessageWarning(Text); }
void TUdrzbaOpDlg::Info(const std::string& Text) { MessageInfo(Text); }
bool TUdrzbaOpDlg::PickFirm(std::int32_t& Firm) { return TWCEFirmBrw::Vyber(Firm); }
bool TUdrzbaOpDlg::FirmName(std::int32_t Firm, std::string& Name) {
  TWCEFirmRec rec;
  if (!TWCEFirmBrw::Find(Firm, rec, false)) return false;
  Name = rec.Nazev;
  return true;
}
void TUdrzbaOpDlg::ShowFirm(std::int32_t Firm) { TWCEFirmBrw::View(Firm); }
bool TUdrzbaOpDlg::PickPrice(std::int32_t Firm, TWCE_IdPriceRec& IdPrice, TWCE_SpecifPriceRec& SpecifPrice) {
  return TWCEPriceBrw::Vyber(WCETypeOperating, Firm, 0, IdPrice, SpecifPrice);
}
bool TUdrzbaOpDlg::FindPrice(const TWCE_IdPriceRec& IdPrice, TWCE_SpecifPriceRec& SpecifPrice) {
  TWCEPriceRec rec;
  if (!TWCEPriceBrw::Find(WCETypeOperating, IdPrice, rec, false)) return false;
  SpecifPrice = rec.SpecifPrice;
  return true;
}
bool TUdrzbaOpDlg::EditTermin(TTerminRec& Termin) { return TTerminyUdrzbyDlg::Nastaveni(Termin); }
int TUdrzbaOpDlg::CurrentYear() { return QDate::currentDate().year(); }
int TUdrzbaOpDlg::CurrentMonth() { return QDate::currentDate().month(); }

void TUdrzbaOpDlg::ClearClipboard() { Clipboard() = TOpClipboard{}; }

bool TUdrzbaOpDlg::TerminyPripustne(const TTerminyArr& T) {
  for (std::size_t i = 0; i + 1 < T.size(); ++i) {
    const TTerminRec& a = T[i];
    const TTerminRec& b = T[i + 1];
    if (a.DekadaPocatek == b.DekadaPocatek && a.DekadaKonec == b.DekadaKonec) return false;
    if (b.DekadaPocatek <= a.DekadaKonec) return false;
  }
  return true;
}

void TUdrzbaOpDlg::Setup(const TUdrzbaOpRec& Rec, const std::string& AreaName, int Mode) {
  D = Rec;
  FAction = Mode < wcematCreate || Mode > wcematShow ? wcematShow : Mode;
  FId = Rec.Id;
  FIdentFirm = Rec.IdPrice.Firm;
  FLevels = UdrzbaOpLevels();
  FSlopePriced = UdrzbaSlopePriced();
  // Terms stored in a form this dialog does not know are not its to overwrite: the operation
  // opens only to be looked at.
  if (NactiTerminy(UdrzbaStreamBytes(D.Terminy), FTerminy) == tfUnknown) {
    FTerminy.clear();
    if (FAction != wcematShow)
      Warning("Termíny operace údržby " + UdrzbaOpKeyText(D.Id, D.Order) +
              " jsou uloženy v nepodporovaném tvaru. Záznam lze pouze prohlížet.");
    FAction = wcematShow;
  }
  const bool create = FAction == wcematCreate, view = FAction == wcematShow;
  static const char* const Modes[] = {" - zakládání", " - editace", " - prohlížení"};
  setWindowTitle(QString::fromStdString(std::string("Záznam operace údržby") + Modes[FAction]));
  FOrderLabel->setVisible(!create);
  FOrderEdit->setVisible(!create);
  FLevel->clear();
  FLevel->addItem(Q("nezadáno"));
  for (const tWCE_LevelRec& l : FLevels) FLevel->addItem(QString::fromStdString(l.Name));
  FComment->setReadOnly(view);
  FSelectOperationBtn->setVisible(!view);
  FFirmBtn->setVisible(!view);
  FCopyBtn->setEnabled(true);
  FPasteBtn->setEnabled(Clipboard().Filled && !view);
  if (!FSlopePriced) {
    FPriceBySlope->setChecked(false);
    FPriceBySlope->hide();
    for (int i = 1; i < 3; ++i) FPrice[static_cast<std::size_t>(i)]->hide();
    for (QLabel* l : FSlopeLabels) l->hide();
  }
  FIdEdit->setText(QString::number(FId));
  FAreaName->setText(QString::fromStdString(AreaName));
  FOrderEdit->setText(QString::number(D.Order));
  RefreshFirm();
  ShowPrice(D.IdPrice, D.SpecifPrice);
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  auto user = [&](std::uint32_t U) { return sys ? sys->GetUserName(U) : std::to_string(U); };
  std::string history;
  if (D.History.CreationTime != 0)
    history += "Založil: " + user(D.History.CreationUser) + " " + DateTimeToStr(D.History.CreationTime, CzechFormatSettings());
  if (D.History.UpdateTime != 0)
    history += (history.empty() ? "" : "   ") + std::string("Aktualizoval: ") + user(D.History.UpdateUser) + " " +
               DateTimeToStr(D.History.UpdateTime, CzechFormatSettings());
  FHistory->setText(QString::fromStdString(history));
  FComment->setPlainText(QString::fromStdString(D.Comment));
  if (create) {
    const Ref<IAsc> asc = TablesASC();
    int year = CurrentYear(), month = 0, day = 0;
    if (asc) DecodeDate(asc->ServerTime(), year, month, day);
    D.Year = static_cast<std::uint16_t>(year);
  }
  FYear->setValue(D.Year);
  FCetnost->setValue(D.Cetnost);
  FillGrid();
  UpdateTermButtons();
  PaintDekady();
  FOKBtn->setVisible(!view);
  FCancelBtn->setText(Q(view ? "Zavřít" : "Storno"));
}

void TUdrzbaOpDlg::RefreshFirm() {
  std::string name;
  const bool found = FIdentFirm != 0 && FirmName(FIdentFirm, name);
  FFirm->setText(FIdentFirm != 0 ? QString::number(FIdentFirm) : QString());
  FFirmName->setText(found ? QString::fromStdString(name) : FIdentFirm != 0 ? Q("????") : QString());
  FInfoFirmaBtn->setEnabled(found);
  FSelectOperationBtn->setEnabled(found);
}

std::uint16_t TUdrzbaOpDlg::ChosenLevel() const {
  const int i = FLevel->currentIndex();
  return i >= 1 && i <= static_cast<int>(FLevels.size()) ? FLevels[static_cast<std::size_t>(i - 1)].Number : 0;
}

void TUdrzbaOpDlg::ShowPrice(const TWCE_IdPriceRec& IdPrice, const TWCE_SpecifPriceRec& SpecifPrice) {
  FShownId = IdPrice;
  FShownSpecif = SpecifPrice;
  int item = 0;
  for (std::size_t i = 0; i < FLevels.size(); ++i)
    if (FLevels[i].Number == IdPrice.Level) item = static_cast<int>(i) + 1;
  FLevel->setCurrentIndex(item);
  FOperation->setText(IdPrice.Operation != 0 ? QString::number(IdPrice.Operation) : QString());
  BindOperation();
  FLinkage->setChecked(IdPrice.Linkage);
  FNameCodebook->setText(QString::fromStdString(IdPrice.NameCodebook));
  FValue->setText(IdPrice.Linkage ? QString::number(IdPrice.Value) : QString());
  UpdateLinkage();
  FPriceBySlope->setChecked(FSlopePriced && SpecifPrice.PriceBySlope);
  for (std::size_t i = 0; i < 3; ++i) FPrice[i]->setText(QString::fromStdString(PriceText(SpecifPrice.Price[i])));
  UpdateSlopePrices();
}

void TUdrzbaOpDlg::BindOperation() {
  const std::uint16_t level = ChosenLevel();
  const bool bound = level != 0;
  FOperation->setVisible(bound);
  FOperation->setEnabled(bound);
  FOperationText->setVisible(bound);
  FLinkage->setVisible(bound);
  FNameCodebook->setVisible(bound);
  FValue->setVisible(bound);
  std::string text;
  if (bound)
    if (const Ref<ICodeBookMgr> books = CurrentCodeBookMgr()) {
      int code = 0;
      if (TryStrToInt(FOperation->text().toStdString(), code) && code != 0)
        text = books->GetText(WCEOperationCodeBook(WCETypeOperating, level), code);
    }
  FOperationText->setText(QString::fromStdString(text));
}

void TUdrzbaOpDlg::UpdateLinkage() {
  const bool on = FLinkage->isChecked();
  FNameCodebook->setEnabled(on);
  if (!on) FNameCodebook->clear();
  FValue->setEnabled(on && !FNameCodebook->text().isEmpty());
  if (!on) FValue->clear();
}

void TUdrzbaOpDlg::UpdateSlopePrices() {
  const bool on = FPriceBySlope->isChecked();
  for (std::size_t i = 1; i < 3; ++i) {
    FPrice[i]->setEnabled(on);
    if (!on) {
      FPrice[i]->setText(QString::fromStdString(PriceText(0)));
      FShownSpecif.Price[i] = 0;
    }
  }
  for (QLabel* l : FSlopeLabels) l->setEnabled(on);
}

void TUdrzbaOpDlg::cbIdentFirmyButtonClick() {
  std::int32_t firm = FIdentFirm;
  if (!PickFirm(firm)) return;
  FIdentFirm = firm;
  RefreshFirm();
}

void TUdrzbaOpDlg::SelectOperationBtnClick() {
  if (FIdentFirm == 0) return;
  TWCE_IdPriceRec id;
  TWCE_SpecifPriceRec specif;
  if (!PickPrice(FIdentFirm, id, specif)) return;
  ShowPrice(id, specif);
}

void TUdrzbaOpDlg::CopyBtnClick() {
  TOpClipboard& c = Clipboard();
  c.IdPrice = FShownId;
  c.IdPrice.Firm = FIdentFirm;
  c.IdPrice.Level = ChosenLevel();
  c.Filled = true;
  FPasteBtn->setEnabled(FAction != wcematShow);
}

void TUdrzbaOpDlg::PasteBtnClick() {
  const TOpClipboard& c = Clipboard();
  if (!c.Filled || FAction == wcematShow) return;
  FIdentFirm = c.IdPrice.Firm;
  RefreshFirm();
  // The copied operation is priced by the price list as it stands now.
  TWCE_SpecifPriceRec specif;
  if (FindPrice(c.IdPrice, specif))
    ShowPrice(c.IdPrice, specif);
  else
    Warning("Neexistující operace!");
  FillGrid();
  UpdateTermButtons();
}

void TUdrzbaOpDlg::WriteRow(int Row) {
  const auto set = [&](int Col, const std::string& Text) {
    auto* item = new QTableWidgetItem(QString::fromStdString(Text));
    FGrid->setItem(Row, Col, item);
  };
  if (Row >= static_cast<int>(FTerminy.size())) {
    for (int c = 0; c < 3; ++c) set(c, "");
    return;
  }
  const TTerminRec& t = FTerminy[static_cast<std::size_t>(Row)];
  const bool valid = IsDekada(t.DekadaPocatek) && IsDekada(t.DekadaKonec);
  set(0, valid ? DekadaText(t.DekadaPocatek) : "");
  set(1, valid ? DekadaText(t.DekadaKonec) : "");
  set(2, t.Stav == 1 ? "Provedeno" : "");
}

void TUdrzbaOpDlg::FillGrid() {
  // One row a term and an empty row at the end, where a new term goes.
  FGrid->setRowCount(static_cast<int>(FTerminy.size()) + 1);
  for (int r = 0; r < FGrid->rowCount(); ++r) WriteRow(r);
  // The frequency is the number of terms, whatever was stored.
  if (FCetnost->value() != static_cast<int>(FTerminy.size())) FCetnost->setValue(static_cast<int>(FTerminy.size()));
}

void TUdrzbaOpDlg::UpdateTermButtons() {
  const bool view = FAction == wcematShow;
  const bool any = !FTerminy.empty();
  FAddBtn->setEnabled(!view);
  for (QPushButton* b : {FInsertBtn, FDeleteBtn, FEditBtn, FPriznakBtn}) b->setEnabled(!view && any);
}

void TUdrzbaOpDlg::PaintDekady() {
  for (int m = 1; m <= 12; ++m) {
    QTableWidget* g = FDekady[static_cast<std::size_t>(m - 1)];
    std::array<QColor, 3> colour{Qt::white, Qt::white, Qt::white};
    // A later term paints over an earlier one.
    for (const TTerminRec& t : FTerminy) {
      if (!IsDekada(t.DekadaPocatek) || !IsDekada(t.DekadaKonec)) continue;
      if (t.DekadaPocatek / 10 > m || t.DekadaKonec / 10 < m) continue;
      for (int c = 0; c < 3; ++c) {
        const int code = m * 10 + c + 1;
        if (code >= t.DekadaPocatek && code <= t.DekadaKonec)
          colour[static_cast<std::size_t>(c)] = t.Stav == 1 ? QColor(Qt::green) : QColor(Qt::red);
      }
    }
    for (int c = 0; c < 3; ++c) g->item(1, c)->setBackground(colour[static_cast<std::size_t>(c)]);
  }
}

int TUdrzbaOpDlg::FocusedTerm() const {
  const int r = FGrid->currentRow();
  return r >= 0 && r < static_cast<int>(FTerminy.size()) ? r : -1;
}

bool TUdrzbaOpDlg::Accept(const TTerminyArr& Changed) {
  if (!TerminyPripustne(Changed)) {
    Warning("Nepřípustně zadané termíny !");
    return false;
  }
  FTerminy = Changed;
  return true;
}

void TUdrzbaOpDlg::CheckDoneTime(const TTerminRec& T) {
  const int month = CurrentMonth();
  if (FYear->value() >= CurrentYear() && (month < T.DekadaPocatek / 10 || month < T.DekadaKonec / 10))
    Info("Nastavení příznaku o provedení termínu je požadováno v době,\rkdy ještě nemohlo být ve skutečnosti "
         "provedeno !");
}

void TUdrzbaOpDlg::AddBtnClick() {
  if (FAction == wcematShow) return;
  TTerminRec t{11, 12, 0};
  if (EditTermin(t)) {
    TTerminyArr changed = FTerminy;
    changed.push_back(t);
    if (Accept(changed)) FillGrid();
  }
  UpdateTermButtons();
  PaintDekady();
}

void TUdrzbaOpDlg::InsertBtnClick() {
  if (FAction == wcematShow) return;
  int at = FGrid->currentRow();
  if (at < 0 || at > static_cast<int>(FTerminy.size())) at = static_cast<int>(FTerminy.size());
  TTerminRec t{11, 12, 0};
  if (EditTermin(t)) {
    TTerminyArr changed = FTerminy;
    changed.insert(changed.begin() + at, t);
    if (Accept(changed)) {
      FillGrid();
      FGrid->setCurrentCell(at, 0);
    }
  }
  UpdateTermButtons();
  PaintDekady();
}

void TUdrzbaOpDlg::EditBtnClick() {
  if (FAction == wcematShow) return;
  const int i = FocusedTerm();
  if (i < 0) return;
  TTerminRec t = FTerminy[static_cast<std::size_t>(i)];
  if (EditTermin(t)) {
    TTerminyArr changed = FTerminy;
    changed[static_cast<std::size_t>(i)] = t;
    if (Accept(changed)) WriteRow(i);
  }
  UpdateTermButtons();
  PaintDekady();
}

void TUdrzbaOpDlg::DeleteBtnClick() {
  if (FAction == wcematShow) return;
  const int i = FocusedTerm();
  if (i >= 0) {
    FTerminy.erase(FTerminy.begin() + i);
    FillGrid();
  }
  UpdateTermButtons();
  PaintDekady();
}

void TUdrzbaOpDlg::PriznakBtnClick() {
  if (FAction == wcematShow) return;
  const int i = FocusedTerm();
  if (i >= 0) {
    TTerminRec& t = FTerminy[static_cast<std::size_t>(i)];
    t.Stav = t.Stav == 1 ? 0 : 1;
    if (t.Stav == 1) CheckDoneTime(t);
    WriteRow(i);
  }
  UpdateTermButtons();
  PaintDekady();
}

void TUdrzbaOpDlg::Refuse(const std::string& Text, QWidget* Focus) {
  Warning(Text);
  if (Focus) Focus->setFocus();
}

bool TUdrzbaOpDlg::OKBtnClick() {
  if (FAction == wcematShow) return false;
  if (FIdentFirm == 0) {
    Refuse("Není vybrána firma!", FFirm);
    return false;
  }
  const std::uint16_t level = ChosenLevel();
  if (level == 0) {
    Refuse("Není určena vrstva !", FLevel);
    return false;
  }
  if (FShownId.Operation == 0) {
    Refuse("Není určená operace !", FOperation);
    return false;
  }
  D.Id = FId;
  D.IdPrice = FShownId;
  D.IdPrice.Firm = FIdentFirm;
  D.IdPrice.Level = level;
  if (!D.IdPrice.Linkage) {
    D.IdPrice.NameCodebook.clear();
    D.IdPrice.Value = 0;
  }
  // Without prices by slope only the first price holds.
  D.SpecifPrice = FShownSpecif;
  D.SpecifPrice.PriceBySlope = FPriceBySlope->isChecked();
  if (!D.SpecifPrice.PriceBySlope) D.SpecifPrice.Price[1] = D.SpecifPrice.Price[2] = 0;
  D.Year = static_cast<std::uint16_t>(FYear->value());
  D.Cetnost = static_cast<std::uint16_t>(FCetnost->value());
  D.Terminy = UdrzbaBytesStream(ZapisTerminy(FTerminy));
  D.Comment = FComment->toPlainText().toStdString();
  return true;
}

bool TUdrzbaOpDlg::Execute(TUdrzbaOpRec& Rec, const std::string& AreaName, int Mode) {
  TUdrzbaOpDlg dlg(MainForm());
  dlg.Setup(Rec, AreaName, Mode);
  if (!dlg.ShowModalEx()) return false;
  Rec = dlg.Record();
  return true;
}

}  // namespace korvi
