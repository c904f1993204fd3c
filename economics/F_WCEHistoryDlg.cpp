#include "economics/F_WCEHistoryDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/F_WCEFirmBrw.h"
#include "economics/F_WCELegislativeBrw.h"
#include "economics/F_WCEPriceBrw.h"
#include "economics/R_WCEConfirm.h"
#include "economics/R_WCEEntry.h"
#include "objects/R_GrfAttr.h"
#include "rtl/DateTime.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/R_Msg.h"
#include "ui/crCodeBook.h"

namespace korvi {

namespace {

// The object kinds a unit follows from.
constexpr std::uint8_t KindPoint = 1, KindLine = 2, KindArea = 3, KindArc = 9;

constexpr const char* WCENotPermittedText = "Zvolená operace je nepřípustná pro tento objekt !";

// What Copy remembers of an event: one per type, for the whole process.
struct TWCECopy {
  std::uint8_t WCEType = 0;
  TWCE_IdPriceRec IdPrice;
  std::int32_t SourceFinance = 0;
  TDateTime FinishDate = 0;
  std::string Performer, Pohyb;
  std::int32_t LegislativeDoc = 0;
};
std::optional<TWCECopy>& CopyOf(std::uint8_t Type) {
  static std::optional<TWCECopy> Copies[2];
  return Copies[Type == WCETypeCapital ? 1 : 0];
}

std::string DateText(TDateTime D) { return D == 0 ? std::string() : DateToStr(D, CzechFormatSettings()); }

}  // namespace

double WCECalculatedTotal(const TWCE_SpecifPriceRec& P, const TWCE_CountUnitsMeasure& C) {
  if (P.PriceBySlope) return P.Price[0] * C[0] + P.Price[1] * C[1] + P.Price[2] * C[2];
  return P.Price[0] * (C[0] + C[1] + C[2]);
}

tWCE_UnitMeasure WCEUnitOfKind(std::uint8_t Kind) {
  switch (Kind) {
    case KindPoint: return twceUM_Item;
    case KindLine:
    case KindArc: return twceUM_Meter;
    case KindArea: return twceUM_SquareMeter;
    default: return twceUM_All;
  }
}

const char* WCEUnitText(std::uint8_t Unit) {
  switch (Unit) {
    case twceUM_All: return "[m, m2, ks]";
    case twceUM_Meter: return "[m]";
    case twceUM_SquareMeter: return "[m2]";
    case twceUM_Item: return "[ks]";
    case twceUM_Minute: return "[min]";
    default: return "";
  }
}

bool WCEHistoryCheck(const TWCEHistoryRec& E, std::uint16_t ChosenLevel, TWCEHistoryCheckFailure& Failure) {
  const auto fail = [&](const char* Text, const char* Field, bool Ask = false) {
    Failure = {Text, Field, Ask};
    return false;
  };
  if (E.IdPrice.Firm == 0) return fail("Není vybrána firma!", "edtFirm");
  if (ChosenLevel == 0) return fail("Není určena vrstva !", "cmbLevel");
  if (E.IdPrice.Operation == 0) return fail("Není určená operace !", "cbOperation");
  if (E.FinishDate == 0) return fail("Není zadán datum provedení!", "dtDate");
  if (E.TotalPrice == 0)
    return fail("Není nastavena celková cena !\nPožadujete přesto záznam uložit ?", "edtTotalPrice", true);
  return true;
}

TWCEHistoryDlg::TWCEHistoryDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("WCEHistoryDlg");
  Build();
}

TWCEHistoryDlg::~TWCEHistoryDlg() = default;

void TWCEHistoryDlg::ForgetCopies() {
  CopyOf(WCETypeOperating).reset();
  CopyOf(WCETypeCapital).reset();
}

void TWCEHistoryDlg::Build() {
  setWindowTitle(WQ("Záznam provozní či kapitálové události"));
  setMinimumSize(460, 544);
  auto* layout = new QVBoxLayout(this);
  // The pages hold more than the least size: the dialog grows to them rather than squeezing rows.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  auto* top = new QGroupBox(this);
  auto* tl = new QHBoxLayout(top);
  tl->addWidget(new QLabel(WQ("Id objektu :"), top));
  FIdtText = new QLabel(top);
  FIdtText->setObjectName("lblIdt");
  tl->addWidget(FIdtText, 1);
  FOrderLabel = new QLabel(WQ("Pořadí :"), top);
  tl->addWidget(FOrderLabel);
  FOrder = new QLineEdit(top);
  FOrder->setObjectName("edtOrder");
  FOrder->setReadOnly(true);
  FOrder->setMaximumWidth(70);
  tl->addWidget(FOrder);
  layout->addWidget(top);

  FPages = new QTabWidget(this);
  FPages->setObjectName("PageControl");
  layout->addWidget(FPages, 1);
  const auto edit = [](QWidget* Parent, const char* Name, int MaxLength = 0) {
    auto* e = new QLineEdit(Parent);
    e->setObjectName(Name);
    if (MaxLength > 0) e->setMaxLength(MaxLength);
    return e;
  };
  const auto number = [&](QWidget* Parent, const char* Name, int MaxLength) {
    QLineEdit* e = edit(Parent, Name, MaxLength);
    e->setAlignment(Qt::AlignRight);
    return e;
  };

  // --- "Hlavní" ---
  auto* main = new QWidget(FPages);
  auto* ml = new QVBoxLayout(main);
  auto* firmBox = new QGroupBox(WQ(" Firma "), main);
  auto* fl = new QGridLayout(firmBox);
  fl->addWidget(new QLabel(WQ("Identifikátor : "), firmBox), 0, 0);
  FFirm = edit(firmBox, "edtFirm");
  FFirm->setReadOnly(true);
  FFirmBtn = new QToolButton(firmBox);
  FFirmBtn->setObjectName("btnFirm");
  FFirmBtn->setText("...");
  auto* firmRow = new QHBoxLayout();
  firmRow->addWidget(FFirm);
  firmRow->addWidget(FFirmBtn);
  fl->addLayout(firmRow, 0, 1);
  fl->addWidget(new QLabel(WQ("Název :"), firmBox), 1, 0);
  FFirmName = edit(firmBox, "edtFirmName");
  FFirmName->setReadOnly(true);
  fl->addWidget(FFirmName, 1, 1);
  FFirmInfoBtn = new QPushButton(WQ("Zobrazit informační záznam firmy"), firmBox);
  FFirmInfoBtn->setObjectName("btnFirmInfo");
  fl->addWidget(FFirmInfoBtn, 2, 1);
  ml->addWidget(firmBox);

  auto* opBox = new QGroupBox(WQ(" Operace "), main);
  auto* ol = new QFormLayout(opBox);
  FLevel = new QComboBox(opBox);
  FLevel->setObjectName("cmbLevel");
  ol->addRow(WQ("Vrstva :"), FLevel);
  FOperation = new TcrCodeBook(opBox);
  FOperation->setObjectName("cbOperation");
  ol->addRow(WQ("Operace : "), FOperation);
  FLinkage = new QCheckBox(WQ("Vazba na číselník"), opBox);
  FLinkage->setObjectName("chbLinkage");
  ol->addRow(FLinkage);
  FCodeBook = new QComboBox(opBox);
  FCodeBook->setObjectName("cmbCodeBook");
  ol->addRow(WQ("Jméno číselníku : "), FCodeBook);
  FValue = new TcrCodeBook(opBox);
  FValue->setObjectName("cbValue");
  ol->addRow(WQ("Hodnota číselníku :"), FValue);
  FOperationBtn = new QPushButton(WQ("Volba operace"), opBox);
  FOperationBtn->setObjectName("btnOperation");
  FOperationBtn->setToolTip(WQ("Volba operace PKU ze seznamu"));
  ol->addRow(FOperationBtn);
  ml->addWidget(opBox);

  auto* wl = new QFormLayout();
  auto* dateRow = new QHBoxLayout();
  FDate = edit(main, "dtDate", 10);
  FTime = edit(main, "dtTime", 8);
  dateRow->addWidget(FDate);
  dateRow->addWidget(FTime);
  wl->addRow(WQ("Datum a čas provedení : "), dateRow);
  FPerformer = edit(main, "edtPerformer", 50);
  wl->addRow(WQ("Provedl :"), FPerformer);
  FPohyb = edit(main, "edtPohyb", 20);
  FPohyb->setToolTip(WQ("Evidence pohybu objektu do nebo z"));
  wl->addRow(WQ("Pohyb do/z : "), FPohyb);
  ml->addLayout(wl);
  ml->addStretch(1);
  FPages->addTab(main, WQ("Hlavní"));

  // --- "Ceny, počet MJ, dokumenty" ---
  auto* prices = new QWidget(FPages);
  auto* pl = new QVBoxLayout(prices);
  const char* const slopes[] = {"0 - 1:5", "1:5 - 1:2", "1:2 - 1:1"};
  FPriceBox = new QGroupBox(WQ(" Cena za MJ [Kč] "), prices);
  auto* pg = new QGridLayout(FPriceBox);
  FCountBox = new QGroupBox(WQ(" Počet jednotek [ks, m2, m] "), prices);
  auto* cg = new QGridLayout(FCountBox);
  for (int i = 0; i < 3; ++i) {
    FPriceLabel[i] = new QLabel(WQ(slopes[i]), FPriceBox);
    FPrice[i] = number(FPriceBox, ("edtPrice" + std::to_string(i + 1)).c_str(), 10);
    FPrice[i]->setReadOnly(true);
    pg->addWidget(FPriceLabel[i], 0, i);
    pg->addWidget(FPrice[i], 1, i);
    FCountLabel[i] = new QLabel(WQ(slopes[i]), FCountBox);
    FCount[i] = number(FCountBox, ("edtCount" + std::to_string(i + 1)).c_str(), 10);
    cg->addWidget(FCountLabel[i], 0, i);
    cg->addWidget(FCount[i], 1, i);
  }
  FSlope = new QCheckBox(WQ("Odlišná cena dle svažitostí "), FPriceBox);
  FSlope->setObjectName("chbSlope");
  pg->addWidget(FSlope, 2, 0, 1, 3);
  FUnit = new QComboBox(FCountBox);
  FUnit->setObjectName("cmbUnit");
  FUnit->setToolTip(WQ("Měrné jednotky"));
  for (std::uint8_t u = twceUM_All; u <= twceUM_Minute; ++u) FUnit->addItem(WQ(WCEUnitText(u)));
  cg->addWidget(FUnit, 1, 3);
  pl->addWidget(FPriceBox);
  pl->addWidget(FCountBox);
  auto* tg = new QGridLayout();
  tg->addWidget(new QLabel(WQ("Celková cena : "), prices), 0, 0);
  FTotal = number(prices, "edtTotalPrice", 14);
  tg->addWidget(FTotal, 0, 1);
  tg->addWidget(new QLabel(WQ("Kč"), prices), 0, 2);
  tg->addWidget(new QLabel(WQ("Celková cena vypočítaná : "), prices), 1, 0);
  FCalculated = number(prices, "edtCalculated", 14);
  FCalculated->setReadOnly(true);
  tg->addWidget(FCalculated, 1, 1);
  tg->addWidget(new QLabel(WQ("Kč"), prices), 1, 2);
  FTransferBtn = new QPushButton(WQ("Přenést"), prices);
  FTransferBtn->setObjectName("btnTransfer");
  FTransferBtn->setToolTip(WQ("Přenést hodnotu vypočítané ceny\ndo celkové ceny"));
  tg->addWidget(FTransferBtn, 1, 3);
  tg->addWidget(new QLabel(WQ("Zdroj financování :"), prices), 2, 0);
  FSourceFinance = new TcrCodeBook(prices);
  FSourceFinance->setObjectName("cbSourceFinance");
  FSourceFinance->SetCodeBookName("PKUZDROJFINANCOVANI");
  tg->addWidget(FSourceFinance, 2, 1, 1, 3);
  pl->addLayout(tg);
  auto* docBox = new QGroupBox(WQ(" Legislativní dokument "), prices);
  auto* dl = new QGridLayout(docBox);
  dl->addWidget(new QLabel(WQ("Identifikátor : "), docBox), 0, 0);
  FDoc = edit(docBox, "edtLegislative");
  FDoc->setReadOnly(true);
  FDocBtn = new QToolButton(docBox);
  FDocBtn->setObjectName("btnLegislative");
  FDocBtn->setText("...");
  auto* docRow = new QHBoxLayout();
  docRow->addWidget(FDoc);
  docRow->addWidget(FDocBtn);
  dl->addLayout(docRow, 0, 1);
  dl->addWidget(new QLabel(WQ("Specifikace : "), docBox), 1, 0);
  FDocSpecif = edit(docBox, "edtDocSpecif");
  FDocSpecif->setReadOnly(true);
  dl->addWidget(FDocSpecif, 1, 1);
  dl->addWidget(new QLabel(WQ("Typ : "), docBox), 2, 0);
  FDocType = new TcrCodeBook(docBox);
  FDocType->setObjectName("cbDocType");
  FDocType->SetCodeBookName("PKUTYPLEGISLATIV");
  FDocType->setEnabled(false);
  dl->addWidget(FDocType, 2, 1);
  dl->addWidget(new QLabel(WQ("Datum zpracování : "), docBox), 3, 0);
  FDocDate = edit(docBox, "edtDocDate");
  FDocDate->setReadOnly(true);
  dl->addWidget(FDocDate, 3, 1);
  FDocInfoBtn = new QPushButton(WQ("Zobrazit informační záznam legislativního dokumentu"), docBox);
  FDocInfoBtn->setObjectName("btnDocInfo");
  dl->addWidget(FDocInfoBtn, 4, 0, 1, 2);
  FDocDeleteBtn = new QPushButton(WQ("Smazání odkazu na legislativní dokument"), docBox);
  FDocDeleteBtn->setObjectName("btnDocDelete");
  dl->addWidget(FDocDeleteBtn, 5, 0, 1, 2);
  pl->addWidget(docBox);
  pl->addStretch(1);
  FPages->addTab(prices, WQ("Ceny, počet MJ, dokumenty"));

  // --- "Transfér" ---
  FTransferPage = new QWidget(FPages);
  auto* trl = new QVBoxLayout(FTransferPage);
  auto* eu = new QGroupBox(WQ(" Transfér EU "), FTransferPage);
  auto* el = new QGridLayout(eu);
  el->addWidget(new QLabel(WQ("Cena transféru : "), eu), 0, 0);
  FTransferEU = number(eu, "edtTransferEU", 14);
  FTransferEU->setToolTip(WQ("Cena transféru EU"));
  el->addWidget(FTransferEU, 0, 1);
  el->addWidget(new QLabel(WQ("Kč"), eu), 0, 2);
  FMaintainableLabel = new QLabel(WQ("Konec udržitelnosti : "), eu);
  el->addWidget(FMaintainableLabel, 1, 0);
  FMaintainable = edit(eu, "dtMaintainable", 10);
  el->addWidget(FMaintainable, 1, 1);
  trl->addWidget(eu);
  auto* other = new QGroupBox(WQ(" Transfér ostatní "), FTransferPage);
  auto* otl = new QGridLayout(other);
  otl->addWidget(new QLabel(WQ("Cena transféru : "), other), 0, 0);
  FTransferOther = number(other, "edtTransferOther", 14);
  FTransferOther->setToolTip(WQ("Cena transféru ostatní"));
  otl->addWidget(FTransferOther, 0, 1);
  otl->addWidget(new QLabel(WQ("Kč"), other), 0, 2);
  trl->addWidget(other);
  trl->addStretch(1);
  FPages->addTab(FTransferPage, WQ("Transfér"));

  FComment = new QPlainTextEdit(FPages);
  FComment->setObjectName("memComment");
  FPages->addTab(FComment, WQ("Poznámka"));
  auto* history = new QWidget(FPages);
  auto* hl = new QFormLayout(history);
  const char* const hist[] = {"Založil", "Datum založení", "Změnil", "Datum změny"};
  for (int i = 0; i < 4; ++i) {
    FHistory[i] = new QLineEdit(history);
    FHistory[i]->setReadOnly(true);
    hl->addRow(WQ(hist[i]), FHistory[i]);
  }
  FPages->addTab(history, WQ("Historie"));

  auto* buttons = new QHBoxLayout();
  FCopyBtn = new QToolButton(this);
  FCopyBtn->setObjectName("CopyBtn");
  FCopyBtn->setText(WQ("Kopírovat"));
  FCopyBtn->setToolTip(WQ("Uložení obsahu do schránky"));
  FPasteBtn = new QToolButton(this);
  FPasteBtn->setObjectName("PasteBtn");
  FPasteBtn->setText(WQ("Vložit"));
  FPasteBtn->setToolTip(WQ("Přenesení obsahu ze schránky"));
  buttons->addWidget(FCopyBtn);
  buttons->addWidget(FPasteBtn);
  buttons->addStretch(1);
  FOKBtn = new QPushButton(WQ("OK"), this);
  FOKBtn->setObjectName("OKBtn");
  FOKBtn->setDefault(true);
  FCancelBtn = new QPushButton(WQ("Návrat"), this);
  FCancelBtn->setObjectName("CancelBtn");
  buttons->addWidget(FOKBtn);
  buttons->addWidget(FCancelBtn);
  layout->addLayout(buttons);

  connect(FOKBtn, &QPushButton::clicked, this, [this] {
    WCEGuarded("TWCEHistoryDlg.OKBtnClick", [this] {
      if (OKBtnClick()) accept();
    });
  });
  connect(FCancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(FFirmBtn, &QToolButton::clicked, this, [this] { FirmBtnClick(); });
  connect(FFirmInfoBtn, &QPushButton::clicked, this, [this] {
    if (FIdentFirm != 0) TWCEFirmBrw::View(FIdentFirm);
  });
  connect(FOperationBtn, &QPushButton::clicked, this,
          [this] { WCEGuarded("TWCEHistoryDlg.OperationBtnClick", [this] { OperationBtnClick(); }); });
  connect(FLevel, &QComboBox::currentIndexChanged, this, [this] {
    const std::int64_t code = FOperation->Code();
    SetupOperationCodeBook();
    FOperation->SetCode(code != 0 && FOperation->CodeExists(code) ? code : 0);
  });
  connect(FLinkage, &QCheckBox::toggled, this, [this] { RefreshCodeBookPart(); });
  connect(FCodeBook, &QComboBox::currentIndexChanged, this, [this] { RefreshCodeBookPart(); });
  connect(FSlope, &QCheckBox::toggled, this, [this] { SlopeChanged(); });
  for (QLineEdit* c : FCount) connect(c, &QLineEdit::textChanged, this, [this] { Recalculate(); });
  connect(FUnit, &QComboBox::currentIndexChanged, this, [this] { UnitChanged(); });
  connect(FTransferBtn, &QPushButton::clicked, this, [this] { TransferClick(); });
  connect(FTransferEU, &QLineEdit::textChanged, this, [this] { MaintainableRule(); });
  connect(FDocBtn, &QToolButton::clicked, this, [this] {
    std::int32_t id = FLegislative;
    if (TWCELegislativeBrw::Vyber(id, FAction != wcematShow)) SetLegislative(id);
  });
  connect(FDocDeleteBtn, &QPushButton::clicked, this, [this] { SetLegislative(0); });
  connect(FDocInfoBtn, &QPushButton::clicked, this, [this] {
    if (FLegislative != 0) TWCELegislativeBrw::View(FLegislative);
  });
  connect(FCopyBtn, &QToolButton::clicked, this, [this] { CopyClick(); });
  connect(FPasteBtn, &QToolButton::clicked, this, [this] { PasteClick(); });
}

void TWCEHistoryDlg::Warning(const std::string& Text) { MessageWarning(Text); }
bool TWCEHistoryDlg::Question(const std::string& Text) { return MessageQuestion(Text); }
bool TWCEHistoryDlg::PickFirm(std::int32_t& Firm) { return TWCEFirmBrw::Vyber(Firm); }
bool TWCEHistoryDlg::FirmName(std::int32_t Firm, std::string& Name) {
  TWCEFirmRec rec;
  if (!TWCEFirmBrw::Find(Firm, rec, false)) return false;
  Name = rec.Nazev;
  return true;
}
bool TWCEHistoryDlg::PickPrice(std::uint8_t WCEType, std::int32_t Firm, std::uint16_t Level, TWCE_IdPriceRec& IdPrice) {
  TWCE_SpecifPriceRec specif;
  return TWCEPriceBrw::Vyber(WCEType, Firm, Level, IdPrice, specif);
}
bool TWCEHistoryDlg::FindPrice(std::uint8_t WCEType, const TWCE_IdPriceRec& IdPrice, TWCEPriceRec& Rec) {
  return TWCEPriceBrw::Find(WCEType, IdPrice, Rec, false);
}

double TWCEHistoryDlg::Number(QLineEdit* E) const {
  double v = 0;
  return WCEPriceFromText(WS(E->text()), v) ? v : 0;
}

std::uint16_t TWCEHistoryDlg::ChosenLevel() const {
  return static_cast<std::uint16_t>(FLevel->currentIndex() > 0 ? FLevel->currentData().toUInt() : 0);
}

void TWCEHistoryDlg::Setup(const TWCEHistoryRec& Rec, TWCEMaskActionType aAction,
                           const TWCEValuesCodebook* aValuesCodebook, const TWCE_CountUnitsMeasure* aCountUnitsMeasure,
                           const tWCE_UnitMeasure* aUnitMeasure) {
  D = Rec;
  FAction = aAction;
  FIdt = Rec.Idt;
  FWCEType = Rec.WCEType;
  FHasValues = aValuesCodebook != nullptr;
  if (aValuesCodebook) FValuesCodebook = *aValuesCodebook;
  const bool create = FAction == wcematCreate, show = FAction == wcematShow;
  const bool capital = FWCEType == WCETypeCapital;
  FPages->setCurrentIndex(0);
  FOrderLabel->setVisible(!create);
  FOrder->setVisible(!create);
  setWindowTitle(WQ(std::string(capital ? "Kapitálová událost" : "Provozní událost") +
                    (create ? " - zakládání" : show ? " - prohlížení" : " - editace")));
  FLevel->blockSignals(true);
  FLevel->clear();
  FLevel->addItem(WQ("nezadáno"), 0);
  for (const TWCELevelItem& l : WCEEventLevels()) FLevel->addItem(WQ(l.Name), l.Number);
  FLevel->blockSignals(false);
  // What shows the chosen price is never typed; what the user records is, unless viewing.
  FFirmBtn->setEnabled(!show);
  FDocBtn->setEnabled(!show);
  FDocDeleteBtn->setVisible(!show);
  FOperationBtn->setVisible(!show);
  for (QWidget* w : std::initializer_list<QWidget*>{FLevel, FOperation, FLinkage, FCodeBook, FValue, FSlope})
    w->setEnabled(false);
  for (QLineEdit* p : FPrice) p->setReadOnly(true);
  for (QLineEdit* e : {FCount[0], FCount[1], FCount[2], FTotal, FPohyb, FDate, FTime, FPerformer, FTransferEU,
                       FTransferOther, FMaintainable})
    e->setReadOnly(show);
  FSourceFinance->setEnabled(!show);
  FComment->setReadOnly(show);
  FUnit->setEnabled(!show);
  FUnit->setVisible(!show);
  FTransferBtn->setEnabled(!show);
  FPages->setTabVisible(FPages->indexOf(FTransferPage), capital);
  FCopyBtn->setEnabled(true);
  FPasteBtn->setEnabled(!show && CopyOf(FWCEType).has_value());
  // Without levels priced by slope class there is one price and one count.
  FSlopeShown = false;
  for (const TWCELevelItem& l : WCEEventLevels()) FSlopeShown = FSlopeShown || WCESlopeLevel(l.Number);
  FSlope->setVisible(FSlopeShown);
  if (!FSlopeShown) FSlope->setChecked(false);
  for (int i = 0; i < 3; ++i) {
    FPriceLabel[i]->setVisible(FSlopeShown);
    FCountLabel[i]->setVisible(FSlopeShown);
    if (i > 0) {
      FPrice[i]->setVisible(FSlopeShown);
      FCount[i]->setVisible(FSlopeShown);
    }
  }
  FIdtText->setText(WQ(GrfIdtText(FIdt)));
  FOrder->setText(QString::number(D.Order));
  SetFirm(D.IdPrice.Firm);
  SetLegislative(D.LegislativeDoc);
  ApplyPrice(D.IdPrice, D.SpecifPrice);
  std::uint8_t unit = D.UnitMeasure;
  if (create) {
    unit = WCEUnitOfKind(FIdt.Kind);
    if (FIdt.Kind == KindArea) FUnit->setEnabled(false);
  }
  if (aUnitMeasure) unit = *aUnitMeasure;
  FUnit->blockSignals(true);
  FUnit->setCurrentIndex(unit <= twceUM_Minute ? int{unit} : int{twceUM_All});
  FUnit->blockSignals(false);
  const TWCE_CountUnitsMeasure counts = aCountUnitsMeasure ? *aCountUnitsMeasure : D.CountUnitsMeasure;
  for (int i = 0; i < 3; ++i) FCount[i]->setText(WQ(WCEPriceText(counts[static_cast<std::size_t>(i)])));
  UnitChanged();
  FTotal->setText(WQ(WCEPriceText(D.TotalPrice)));
  FSourceFinance->SetCode(D.SourceFinance);
  const TDateTime day = std::floor(D.FinishDate);
  FDate->setText(WQ(DateText(day)));
  FTime->setText(WQ(D.FinishDate == 0 ? std::string("00:00:00") : TimeToStr(D.FinishDate - day, CzechFormatSettings())));
  FPerformer->setText(WQ(D.Performer));
  FPohyb->setText(WQ(D.Pohyb));
  FTransferEU->setText(WQ(WCEPriceText(D.TransferEU)));
  FTransferOther->setText(WQ(WCEPriceText(D.TransferOther)));
  FMaintainable->setText(WQ(DateText(D.DateMaintainable)));
  MaintainableRule();
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  const auto user = [&](std::uint32_t U) { return U == 0 ? std::string() : sys ? sys->GetUserName(U) : std::to_string(U); };
  const auto time = [](TDateTime T) { return T == 0 ? std::string() : DateTimeToStr(T, CzechFormatSettings()); };
  FHistory[0]->setText(WQ(user(D.History.CreationUser)));
  FHistory[1]->setText(WQ(time(D.History.CreationTime)));
  FHistory[2]->setText(WQ(user(D.History.UpdateUser)));
  FHistory[3]->setText(WQ(time(D.History.UpdateTime)));
  FComment->setPlainText(WQ(D.Comment));
  FOKBtn->setVisible(!show);
  FCancelBtn->setText(WQ(show ? "Zavřít" : "Návrat"));
}

void TWCEHistoryDlg::SetFirm(std::int32_t Firm) {
  FIdentFirm = Firm;
  std::string name;
  const bool found = Firm != 0 && FirmName(Firm, name);
  FFirm->setText(Firm != 0 ? QString::number(Firm) : QString());
  FFirmName->setText(found ? WQ(name) : QString("????"));
  FFirmInfoBtn->setEnabled(found);
  FOperationBtn->setEnabled(found);
}

void TWCEHistoryDlg::SetLegislative(std::int32_t Id) {
  FLegislative = Id;
  TWCELegislativeRec rec;
  const bool found = Id != 0 && TWCELegislativeBrw::Find(Id, rec, false);
  FDoc->setText(Id != 0 ? QString::number(Id) : QString());
  FDocSpecif->setText(found ? WQ(rec.Specif) : QString("????"));
  FDocType->SetCode(found ? rec.Typ : 0);
  FDocDate->setText(found ? WQ(DateText(rec.Datum)) : QString());
  FDocInfoBtn->setEnabled(found);
  FDocDeleteBtn->setEnabled(found && FAction != wcematShow);
}

void TWCEHistoryDlg::FirmBtnClick() {
  std::int32_t firm = FIdentFirm;
  if (!PickFirm(firm)) return;
  SetFirm(firm);
  // Another firm's prices: the operation chosen for the old one no longer holds.
  FOperation->SetCode(0);
  SetupOperationCodeBook();
  FOperation->SetCode(0);
}

void TWCEHistoryDlg::SetupOperationCodeBook() {
  const std::uint16_t level = ChosenLevel();
  if (level == 0) {
    FOperation->SetCodeBookName("");
    FOperation->SetCode(0);
    FLinkage->setChecked(false);
    FCodeBook->clear();
  } else {
    FOperation->SetCodeBookName(WCEOperationCodeBook(FWCEType, level));
    if (FWCEType == WCETypeCapital) FSlope->setChecked(false);
    const QString chosen = FCodeBook->currentData().toString();
    FCodeBook->blockSignals(true);
    FCodeBook->clear();
    const Ref<ICodeBookMgr> books = CurrentCodeBookMgr();
    for (const std::string& name : WCELinkedCodeBookNames(level)) {
      const std::string caption = books ? books->GetCodeBookShortCaption(name) : std::string();
      FCodeBook->addItem(WQ(caption.empty() ? name : caption), WQ(name));
    }
    FCodeBook->setCurrentIndex(FCodeBook->findData(chosen));
    FCodeBook->blockSignals(false);
  }
  RefreshCodeBookPart();
}

void TWCEHistoryDlg::RefreshCodeBookPart() {
  const std::string name = FLinkage->isChecked() && FCodeBook->currentIndex() >= 0
                               ? WS(FCodeBook->currentData().toString())
                               : std::string();
  if (!FLinkage->isChecked() && FCodeBook->currentIndex() != -1) {
    FCodeBook->blockSignals(true);
    FCodeBook->setCurrentIndex(-1);
    FCodeBook->blockSignals(false);
  }
  if (!name.empty()) {
    if (FValue->CodeBookName() != name) {
      FValue->SetCodeBookName(name);
      FValue->SetCode(0);
    }
  } else {
    FValue->SetCodeBookName("");
    FValue->SetCode(0);
  }
}

void TWCEHistoryDlg::ApplyPrice(const TWCE_IdPriceRec& I, const TWCE_SpecifPriceRec& S) {
  FLevel->blockSignals(true);
  FLevel->setCurrentIndex(std::max(0, FLevel->findData(static_cast<unsigned>(I.Level))));
  FLevel->blockSignals(false);
  SetupOperationCodeBook();
  FOperation->SetCode(I.Operation);
  FLinkage->blockSignals(true);
  FLinkage->setChecked(I.Linkage);
  FLinkage->blockSignals(false);
  FCodeBook->blockSignals(true);
  FCodeBook->setCurrentIndex(-1);
  for (int i = 0; i < FCodeBook->count(); ++i)
    if (SameText(WS(FCodeBook->itemData(i).toString()), I.NameCodebook)) FCodeBook->setCurrentIndex(i);
  FCodeBook->blockSignals(false);
  RefreshCodeBookPart();
  FValue->SetCode(I.Value);
  FSlope->blockSignals(true);
  FSlope->setChecked(FSlopeShown && S.PriceBySlope);
  FSlope->blockSignals(false);
  for (int i = 0; i < 3; ++i) FPrice[i]->setText(WQ(WCEPriceText(S.Price[static_cast<std::size_t>(i)])));
  SlopeChanged();
}

void TWCEHistoryDlg::SlopeChanged() {
  const bool slope = FSlope->isChecked();
  for (int i = 1; i < 3; ++i) {
    FPrice[i]->setEnabled(slope);
    FCount[i]->setEnabled(slope);
    if (!slope) FPrice[i]->setText(WQ(WCEPriceText(0)));
  }
  for (int i = 0; i < 3; ++i) {
    FPriceLabel[i]->setEnabled(slope);
    FCountLabel[i]->setEnabled(slope);
  }
  Recalculate();
}

void TWCEHistoryDlg::UnitChanged() {
  const int unit = std::max(0, FUnit->currentIndex());
  FCountBox->setTitle(WQ(std::string("Počet jednotek ") + WCEUnitText(static_cast<std::uint8_t>(unit))));
  // Items are whole: their counts show no decimals.
  for (QLineEdit* c : FCount) {
    const double v = Number(c);
    c->blockSignals(true);
    c->setText(unit == twceUM_Item ? QString::number(std::llround(v)) : WQ(WCEPriceText(v)));
    c->blockSignals(false);
  }
  Recalculate();
}

void TWCEHistoryDlg::Recalculate() {
  TWCE_SpecifPriceRec price;
  price.PriceBySlope = FSlope->isChecked();
  TWCE_CountUnitsMeasure counts{};
  for (int i = 0; i < 3; ++i) {
    price.Price[static_cast<std::size_t>(i)] = Number(FPrice[i]);
    counts[static_cast<std::size_t>(i)] = Number(FCount[i]);
  }
  FCalculated->setText(WQ(WCEPriceText(WCECalculatedTotal(price, counts))));
}

void TWCEHistoryDlg::TransferClick() { FTotal->setText(FCalculated->text()); }

void TWCEHistoryDlg::MaintainableRule() {
  if (FWCEType != WCETypeCapital) return;
  const bool eu = Number(FTransferEU) > 0;
  FMaintainable->setEnabled(eu);
  FMaintainableLabel->setEnabled(eu);
  if (!eu && FAction != wcematShow) FMaintainable->clear();
}

bool TWCEHistoryDlg::ChoosePrice(const TWCE_IdPriceRec& IdPrice, const TWCE_SpecifPriceRec& SpecifPrice) {
  if (IdPrice.Level != FIdt.Level ||
      (IdPrice.Linkage && !IdPrice.NameCodebook.empty() && FHasValues &&
       !WCECodeValueMatches(FIdt.Level, IdPrice.NameCodebook, IdPrice.Value, FValuesCodebook))) {
    Warning(WCENotPermittedText);
    return false;
  }
  ApplyPrice(IdPrice, SpecifPrice);
  return true;
}

void TWCEHistoryDlg::OperationBtnClick() {
  if (FIdentFirm == 0) return;
  TWCE_IdPriceRec id;
  if (!PickPrice(FWCEType, FIdentFirm, FIdt.Level, id)) return;
  TWCEPriceRec price;
  if (!FindPrice(FWCEType, id, price)) return;
  ChoosePrice(price.IdPrice, price.SpecifPrice);
}

void TWCEHistoryDlg::CopyClick() {
  FPasteBtn->setEnabled(FAction != wcematShow);
  TWCECopy c;
  c.WCEType = FWCEType;
  c.IdPrice.Firm = FIdentFirm;
  c.IdPrice.Level = FIdt.Level;
  c.IdPrice.Operation = static_cast<std::int32_t>(FOperation->Code());
  c.IdPrice.Linkage = FLinkage->isChecked();
  c.IdPrice.NameCodebook = FCodeBook->currentIndex() >= 0 ? WS(FCodeBook->currentData().toString()) : "";
  c.IdPrice.Value = static_cast<std::int32_t>(FValue->Code());
  c.SourceFinance = static_cast<std::int32_t>(FSourceFinance->Code());
  TDateTime day = 0, time = 0;
  TryStrToDate(Trim(WS(FDate->text())), day, CzechFormatSettings());
  TryStrToTime(Trim(WS(FTime->text())), time, CzechFormatSettings());
  c.FinishDate = day == 0 ? 0 : std::floor(day) + (time - std::floor(time));
  c.Performer = WS(FPerformer->text());
  c.Pohyb = WS(FPohyb->text());
  c.LegislativeDoc = FLegislative;
  CopyOf(FWCEType) = c;
}

void TWCEHistoryDlg::PasteClick() {
  const std::optional<TWCECopy>& copy = CopyOf(FWCEType);
  if (!copy || FAction == wcematShow) return;
  const TWCECopy& c = *copy;
  SetFirm(c.IdPrice.Firm);
  FSourceFinance->SetCode(c.SourceFinance);
  const TDateTime day = std::floor(c.FinishDate);
  FDate->setText(WQ(DateText(day)));
  FTime->setText(WQ(c.FinishDate == 0 ? std::string("00:00:00") : TimeToStr(c.FinishDate - day, CzechFormatSettings())));
  FPerformer->setText(WQ(c.Performer));
  FPohyb->setText(WQ(c.Pohyb));
  SetLegislative(c.LegislativeDoc);
  // The price only for an object of the same level: another level has other operations.
  if (c.WCEType != FWCEType || c.IdPrice.Level != FIdt.Level) return;
  TWCEPriceRec price;
  if (!FindPrice(FWCEType, c.IdPrice, price)) {
    Warning("Neexistující operace pro tento objekt !");
    return;
  }
  if (price.IdPrice.Linkage && !price.IdPrice.NameCodebook.empty() && FHasValues &&
      !WCECodeValueMatches(FIdt.Level, price.IdPrice.NameCodebook, price.IdPrice.Value, FValuesCodebook)) {
    Warning(WCENotPermittedText);
    return;
  }
  ApplyPrice(c.IdPrice, price.SpecifPrice);
}

bool TWCEHistoryDlg::OKBtnClick() {
  if (FAction == wcematShow) return true;
  const TWCEConfirmSite site{this, FPages, [this](const std::string& T) { Warning(T); },
                                                [this](const std::string& T) { return Question(T); }};
  if (!WCEConfirmNumbers(site, {FCount[0], FCount[1], FCount[2], FTotal, FTransferEU, FTransferOther},
                         "Hodnota není číslo: "))
    return false;
  const auto refuse = [&](const std::string& Text, QWidget* Focus) { return WCEConfirmRefuse(site, Text, Focus); };
  TDateTime moment = 0, maintainable = 0;
  bool badTime = false;
  if (!WCEMomentFromTexts(WS(FDate->text()), WS(FTime->text()), moment, badTime))
    return badTime ? refuse("Chybný čas: " + Trim(WS(FTime->text())), FTime)
                   : refuse("Chybné datum: " + Trim(WS(FDate->text())), FDate);
  const std::string maintText = Trim(WS(FMaintainable->text()));
  if (FWCEType == WCETypeCapital && !maintText.empty() && !TryStrToDate(maintText, maintainable, CzechFormatSettings()))
    return refuse("Chybné datum: " + maintText, FMaintainable);
  TWCEHistoryRec e = D;
  e.WCEType = FWCEType;
  e.IdPrice.Firm = FIdentFirm;
  e.IdPrice.Level = FIdt.Level;
  e.IdPrice.Operation = static_cast<std::int32_t>(FOperation->Code());
  e.IdPrice.Linkage = FLinkage->isChecked();
  e.IdPrice.NameCodebook = FCodeBook->currentIndex() >= 0 ? WS(FCodeBook->currentData().toString()) : "";
  e.IdPrice.Value = static_cast<std::int32_t>(FValue->Code());
  e.SpecifPrice.PriceBySlope = FSlope->isChecked();
  for (int i = 0; i < 3; ++i) {
    e.SpecifPrice.Price[static_cast<std::size_t>(i)] = Number(FPrice[i]);
    e.CountUnitsMeasure[static_cast<std::size_t>(i)] = Number(FCount[i]);
  }
  e.TotalPrice = Number(FTotal);
  e.SourceFinance = static_cast<std::int32_t>(FSourceFinance->Code());
  e.UnitMeasure = static_cast<std::uint8_t>(std::max(0, FUnit->currentIndex()));
  e.FinishDate = moment;
  e.Performer = WS(FPerformer->text());
  e.Pohyb = WS(FPohyb->text());
  if (FWCEType == WCETypeCapital) {
    e.TransferEU = Number(FTransferEU);
    e.TransferOther = Number(FTransferOther);
    e.DateMaintainable = maintainable;
  }
  e.LegislativeDoc = FLegislative;
  const auto check = [&](bool Confirmed, TWCEConfirmFailure& F) {
    TWCEHistoryCheckFailure failure;
    if (WCEHistoryCheck(e, ChosenLevel(), failure)) return wcrOk;
    F = {failure.Text, failure.Field};
    // A total of 0 is the last check: once the user wants it saved, the event passes.
    if (failure.AskZeroTotal) return Confirmed ? wcrOk : wcrAsk;
    return wcrRefused;
  };
  if (!WCEConfirmChecks(site, check)) return false;
  WCEConfirmStamp(e.History);
  e.Comment = WS(FComment->toPlainText());
  D = e;
  return true;
}

bool TWCEHistoryDlg::Execute(TWCEHistoryRec& Rec, TWCEMaskActionType aAction, const TWCEValuesCodebook* aValuesCodebook,
                             const TWCE_CountUnitsMeasure* aCountUnitsMeasure, const tWCE_UnitMeasure* aUnitMeasure) {
  TWCEHistoryDlg dlg(MainForm());
  dlg.Setup(Rec, aAction, aValuesCodebook, aCountUnitsMeasure, aUnitMeasure);
  if (!dlg.ShowModalEx() || aAction == wcematShow) return false;
  Rec = dlg.Record();
  return true;
}

}  // namespace korvi
