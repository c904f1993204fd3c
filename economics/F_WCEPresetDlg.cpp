#include "economics/F_WCEPresetDlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "economics/F_WCEFirmBrw.h"
#include "economics/F_WCELegislativeBrw.h"
#include "economics/F_WCEPriceBrw.h"
#include "economics/R_WCECodeBookKit.h"
#include "economics/R_WCEEntry.h"
#include "rtl/DateTime.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/crCodeBook.h"

namespace korvi {

namespace {

// Blanks and control characters cut from both ends, as a comment is kept.
std::string TrimComment(const std::string& Text) {
  std::size_t b = 0, e = Text.size();
  while (b < e && static_cast<unsigned char>(Text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(Text[e - 1]) <= ' ') --e;
  return Text.substr(b, e - b);
}

// At most N characters (not bytes) of a UTF-8 text.
std::string CutChars(const std::string& Text, int N) { return WS(WQ(Text).left(N)); }

}  // namespace

bool WCEPresetCheck(const TPresetWCEHistoryRec& R, std::uint16_t Level, TWCEPresetCheckFailure& Failure) {
  const auto fail = [&](const char* Text, const char* Field, int Page) {
    Failure = {Text, Field, Page};
    return false;
  };
  if (R.IdPrice.Firm == 0) return fail("Není vybrána firma!", "edtFirm", 0);
  if (Level == 0) return fail("Není určena vrstva !", "edtLevel", 0);
  if (R.IdPrice.Operation == 0) return fail("Není určená operace !", "cbOperation", 0);
  if (R.FinishDate == 0) return fail("Není zadán datum provedení!", "dtDate", 0);
  return true;
}

TPresetWCEHistoryDlg::TPresetWCEHistoryDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("PresetWCEHistoryDlg");
  Build();
}

void TPresetWCEHistoryDlg::Build() {
  setWindowTitle(WQ("Nastavení záznamu provozní či kapitálové události"));
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  FPages = new QTabWidget(this);
  FPages->setObjectName("PageControl");
  layout->addWidget(FPages);
  const auto edit = [](QWidget* Parent, const char* Name, int MaxLength, bool ReadOnly) {
    auto* e = new QLineEdit(Parent);
    e->setObjectName(Name);
    if (MaxLength > 0) e->setMaxLength(MaxLength);
    e->setReadOnly(ReadOnly);
    return e;
  };

  // --- "Hlavní" ---
  auto* main = new QWidget(FPages);
  auto* ml = new QVBoxLayout(main);
  auto* typeRow = new QHBoxLayout();
  FOperating = new QRadioButton(WQ("Provozní událost"), main);
  FOperating->setObjectName("rbOperating");
  FCapital = new QRadioButton(WQ("Kapitálová událost"), main);
  FCapital->setObjectName("rbCapital");
  FOperating->setChecked(true);
  typeRow->addWidget(FOperating);
  typeRow->addWidget(FCapital);
  typeRow->addStretch(1);
  ml->addLayout(typeRow);
  connect(FCapital, &QRadioButton::toggled, this, [this] { TypeChanged(); });

  auto* firmBox = new QGroupBox(WQ(" Firma "), main);
  auto* fl = new QGridLayout(firmBox);
  fl->addWidget(new QLabel(WQ("Identifikátor : "), firmBox), 0, 0);
  FFirm = edit(firmBox, "edtFirm", 10, true);
  FFirmBtn = new QToolButton(firmBox);
  FFirmBtn->setObjectName("btnFirm");
  FFirmBtn->setText("...");
  connect(FFirmBtn, &QToolButton::clicked, this, [this] { FirmBtnClick(); });
  auto* firmRow = new QHBoxLayout();
  firmRow->addWidget(FFirm);
  firmRow->addWidget(FFirmBtn);
  fl->addLayout(firmRow, 0, 1);
  fl->addWidget(new QLabel(WQ("Název :"), firmBox), 1, 0);
  FFirmName = edit(firmBox, "edtFirmName", 0, true);
  FFirmName->setMinimumWidth(300);
  fl->addWidget(FFirmName, 1, 1);
  ml->addWidget(firmBox);

  auto* opBox = new QGroupBox(WQ(" Operace "), main);
  auto* ol = new QFormLayout(opBox);
  FLevelText = edit(opBox, "edtLevel", 0, true);
  ol->addRow(WQ("Vrstva :"), FLevelText);
  FOperation = new TcrCodeBook(opBox);
  FOperation->setObjectName("cbOperation");
  FOperation->setEnabled(false);
  ol->addRow(WQ("Operace : "), FOperation);
  FLinkage = new QCheckBox(WQ("Vazba na číselník"), opBox);
  FLinkage->setObjectName("chbLinkage");
  FLinkage->setEnabled(false);
  ol->addRow(FLinkage);
  FCodeBook = edit(opBox, "edtCodeBook", 0, true);
  ol->addRow(WQ("Jméno číselníku : "), FCodeBook);
  FValue = edit(opBox, "edtValue", 0, true);
  ol->addRow(WQ("Hodnota číselníku :"), FValue);
  FOperationBtn = new QPushButton(WQ("Volba operace"), opBox);
  FOperationBtn->setObjectName("btnOperation");
  FOperationBtn->setToolTip(WQ("Volba operace PKU ze seznamu"));
  connect(FOperationBtn, &QPushButton::clicked, this, [this] { OperationBtnClick(); });
  ol->addRow(FOperationBtn);
  ml->addWidget(opBox);

  auto* wl = new QFormLayout();
  FDate = edit(main, "dtDate", 10, false);
  wl->addRow(WQ("Datum provedení : "), FDate);
  FPerformer = edit(main, "edtPerformer", 50, false);
  wl->addRow(WQ("Provedl :"), FPerformer);
  FPohyb = edit(main, "edtPohyb", 20, false);
  FPohyb->setToolTip(WQ("Evidence pohybu objektu do nebo z"));
  wl->addRow(WQ("Pohyb do/z : "), FPohyb);
  ml->addLayout(wl);
  FPages->addTab(main, WQ("Hlavní"));

  // --- "Ceny MJ, dokumenty" ---
  auto* second = new QWidget(FPages);
  auto* sl = new QVBoxLayout(second);
  auto* fin = new QFormLayout();
  FSourceFinance = new TcrCodeBook(second);
  FSourceFinance->setObjectName("cbSourceFinance");
  FSourceFinance->SetCodeBookName("PKUZDROJFINANCOVANI");
  fin->addRow(WQ("Zdroj financování :"), FSourceFinance);
  sl->addLayout(fin);
  auto* docBox = new QGroupBox(WQ(" Legislativní dokument "), second);
  auto* dl = new QGridLayout(docBox);
  dl->addWidget(new QLabel(WQ("Identifikátor : "), docBox), 0, 0);
  FDoc = edit(docBox, "edtDoc", 10, true);
  FDocBtn = new QToolButton(docBox);
  FDocBtn->setObjectName("btnDoc");
  FDocBtn->setText("...");
  connect(FDocBtn, &QToolButton::clicked, this, [this] { DocBtnClick(); });
  auto* docRow = new QHBoxLayout();
  docRow->addWidget(FDoc);
  docRow->addWidget(FDocBtn);
  dl->addLayout(docRow, 0, 1);
  dl->addWidget(new QLabel(WQ("Specifikace : "), docBox), 1, 0);
  FDocSpecif = edit(docBox, "edtDocSpecif", 0, true);
  dl->addWidget(FDocSpecif, 1, 1);
  sl->addWidget(docBox);
  auto* priceBox = new QGroupBox(WQ(" Cena za MJ [Kč] "), second);
  auto* pl = new QGridLayout(priceBox);
  const char* const slopes[] = {"0 - 1:5", "1:5 - 1:2", "1:2 - 1:1"};
  for (int i = 0; i < 3; ++i) {
    pl->addWidget(new QLabel(WQ(slopes[i]), priceBox), i, 0);
    FPrice[i] = edit(priceBox, ("edtPrice" + std::to_string(i + 1)).c_str(), 0, true);
    FPrice[i]->setAlignment(Qt::AlignRight);
    pl->addWidget(FPrice[i], i, 1);
  }
  FSlope = new QCheckBox(WQ("Odlišná cena dle svažitostí "), priceBox);
  FSlope->setObjectName("chbSlope");
  FSlope->setEnabled(false);
  pl->addWidget(FSlope, 3, 0, 1, 2);
  sl->addWidget(priceBox);
  sl->addWidget(new QLabel(WQ("Poznámka :"), second));
  FComment = new QPlainTextEdit(second);
  FComment->setObjectName("mmComment");
  FComment->setFixedHeight(70);
  sl->addWidget(FComment);
  FPages->addTab(second, WQ("Ceny MJ, dokumenty"));

  auto* buttons = new QHBoxLayout();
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
    if (OKBtnClick()) accept();
  });
  connect(FCancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TPresetWCEHistoryDlg::Warning(const std::string& Text) { MessageWarning(Text); }
bool TPresetWCEHistoryDlg::PickFirm(std::int32_t& Firm) { return TWCEFirmBrw::Vyber(Firm); }
bool TPresetWCEHistoryDlg::FirmName(std::int32_t Firm, std::string& Name) {
  TWCEFirmRec rec;
  if (!TWCEFirmBrw::Find(Firm, rec, false)) return false;
  Name = rec.Nazev;
  return true;
}
bool TPresetWCEHistoryDlg::PickPrice(std::uint8_t WCEType, std::int32_t Firm, std::uint16_t Level,
                                     TWCE_IdPriceRec& IdPrice) {
  TWCE_SpecifPriceRec specif;
  return TWCEPriceBrw::Vyber(WCEType, Firm, Level, IdPrice, specif);
}
bool TPresetWCEHistoryDlg::FindPrice(std::uint8_t WCEType, const TWCE_IdPriceRec& IdPrice, TWCEPriceRec& Rec) {
  return TWCEPriceBrw::Find(WCEType, IdPrice, Rec, false);
}
bool TPresetWCEHistoryDlg::PickLegislative(std::int32_t& Id) { return TWCELegislativeBrw::Vyber(Id, false); }

std::uint8_t TPresetWCEHistoryDlg::ChosenType() const {
  return FCapital->isChecked() ? WCETypeCapital : WCETypeOperating;
}

void TPresetWCEHistoryDlg::TypeChanged() {
  // The other type has its own operation code book: a code it also has is kept.
  const std::int64_t code = FRec.IdPrice.Operation;
  FOperation->SetCodeBookName(FLevel ? WCEOperationCodeBook(ChosenType(), FLevel) : std::string());
  const bool kept = FLevel && code != 0 && FOperation->CodeExists(code);
  FRec.IdPrice.Operation = kept ? static_cast<std::int32_t>(code) : 0;
  FOperation->SetCode(FRec.IdPrice.Operation);
}

void TPresetWCEHistoryDlg::Setup(const TPresetWCEHistoryRec& Rec) {
  FRec = Rec;
  FLevel = Rec.IdPrice.Level;
  if (Rec.IdPrice.Firm == 0) FRec.FinishDate = Date();
  const std::string name = WCELevelName(FLevel);
  FLevelText->setText(FLevel ? WQ(std::to_string(FLevel) + (name.empty() ? "" : " - " + name)) : QString());
  FOperationBtn->setEnabled(FLevel != 0);
  (FRec.WCEType == WCETypeCapital ? FCapital : FOperating)->setChecked(true);
  FOperation->SetCodeBookName(FLevel ? WCEOperationCodeBook(ChosenType(), FLevel) : std::string());
  SetFirm(FRec.IdPrice.Firm);
  SetLegislative(FRec.LegislativeDoc);
  ChoosePrice(FRec.IdPrice, FRec.SpecifPrice);
  FSourceFinance->SetCode(FRec.SourceFinance);
  FDate->setText(FRec.FinishDate == 0 ? QString() : WQ(DateToStr(FRec.FinishDate, CzechFormatSettings())));
  FPerformer->setText(WQ(FRec.Performer));
  FPohyb->setText(WQ(FRec.Pohyb));
  FComment->setPlainText(WQ(FRec.Comment));
}

void TPresetWCEHistoryDlg::SetFirm(std::int32_t Firm) {
  FIdentFirm = Firm;
  std::string name;
  const bool found = Firm != 0 && FirmName(Firm, name);
  FFirm->setText(Firm != 0 ? QString::number(Firm) : QString());
  FFirmName->setText(Firm == 0 ? QString() : found ? WQ(name) : QString("????"));
  FOperationBtn->setEnabled(FLevel != 0 && found);
}

void TPresetWCEHistoryDlg::SetLegislative(std::int32_t Id) {
  FLegislative = Id;
  TWCELegislativeRec rec;
  const bool found = Id != 0 && TWCELegislativeBrw::Find(Id, rec, false);
  FDoc->setText(Id != 0 ? QString::number(Id) : QString());
  FDocSpecif->setText(Id == 0 ? QString() : found ? WQ(rec.Specif) : QString("????"));
}

bool TPresetWCEHistoryDlg::ChoosePrice(const TWCE_IdPriceRec& I, const TWCE_SpecifPriceRec& S) {
  if (I.Operation != 0 && I.Level != FLevel) {
    Warning("Zvolená operace je nepřípustná pro tuto vrstvu !");
    return false;
  }
  FOperation->SetCode(I.Operation);
  FLinkage->setChecked(I.Linkage);
  FCodeBook->setText(WQ(I.Linkage ? I.NameCodebook : std::string()));
  FValue->setText(I.Linkage ? QString::number(I.Value) : QString());
  FSpecif = S;
  for (int i = 0; i < 3; ++i) FPrice[i]->setText(WQ(WCEPriceText(S.Price[static_cast<std::size_t>(i)])));
  FSlope->setChecked(S.PriceBySlope);
  // The slope classes mean something only where some level prices by them.
  const bool slopes = WCESlopeLevel(FLevel);
  FPrice[1]->setVisible(slopes);
  FPrice[2]->setVisible(slopes);
  FSlope->setVisible(slopes);
  FRec.IdPrice = I;
  FRec.IdPrice.Level = FLevel;
  FRec.SpecifPrice = S;
  return true;
}

void TPresetWCEHistoryDlg::FirmBtnClick() {
  std::int32_t firm = FIdentFirm;
  if (!PickFirm(firm)) return;
  if (firm != FIdentFirm) {
    // Another firm's prices: the operation chosen for the old one no longer holds.
    TWCE_IdPriceRec none;
    none.Level = FLevel;
    ChoosePrice(none, TWCE_SpecifPriceRec{});
  }
  SetFirm(firm);
}

void TPresetWCEHistoryDlg::OperationBtnClick() {
  if (FIdentFirm == 0 || FLevel == 0) return;
  TWCE_IdPriceRec id;
  if (!PickPrice(ChosenType(), FIdentFirm, FLevel, id)) return;
  TWCEPriceRec price;
  if (!FindPrice(ChosenType(), id, price)) return;
  ChoosePrice(price.IdPrice, price.SpecifPrice);
}

void TPresetWCEHistoryDlg::DocBtnClick() {
  std::int32_t id = FLegislative;
  if (PickLegislative(id)) SetLegislative(id);
}

bool TPresetWCEHistoryDlg::OKBtnClick() {
  TPresetWCEHistoryRec r = FRec;
  r.WCEType = ChosenType();
  r.IdPrice.Firm = FIdentFirm;
  r.IdPrice.Level = FLevel;
  r.SpecifPrice = FSpecif;
  r.SourceFinance = static_cast<std::int32_t>(FSourceFinance->Code());
  double d = 0;
  r.FinishDate = WCEDateFromText(WS(FDate->text()), d) ? d : 0;
  r.Performer = CutChars(WS(FPerformer->text()), 50);
  r.Pohyb = CutChars(WS(FPohyb->text()), 20);
  r.LegislativeDoc = FLegislative;
  r.Comment = TrimComment(WS(FComment->toPlainText()));
  TWCEPresetCheckFailure f;
  if (!WCEPresetCheck(r, FLevel, f)) {
    Warning(f.Text);
    FPages->setCurrentIndex(f.Page);
    if (QWidget* w = findChild<QWidget*>(WQ(f.Field))) w->setFocus();
    return false;
  }
  FRec = r;
  return true;
}

bool TPresetWCEHistoryDlg::Execute(TPresetWCEHistoryRec& Rec) {
  TPresetWCEHistoryDlg dlg(MainForm());
  dlg.Setup(Rec);
  if (!dlg.ShowModalEx()) return false;
  Rec = dlg.Record();
  return true;
}

}  // namespace korvi
