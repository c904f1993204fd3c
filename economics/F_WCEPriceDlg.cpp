#include "economics/F_WCEPriceDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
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

#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_BrwKit.h"
#include "economics/F_WCEFirmBrw.h"
#include "economics/R_WCEConfirm.h"
#include "economics/R_WCEEntry.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/R_Msg.h"
#include "ui/crCodeBook.h"

namespace korvi {

namespace {


std::string PriceText(double Value) { return WCEPriceText(Value); }

}  // namespace

bool WCEPriceCheck(TWCEMaskActionType Action, const TWCEPriceRec& E, const TWCEPriceRec& Original,
                   IWCEPriceFile* Table, TWCEPriceCheckFailure& Failure) {
  const auto fail = [&](const char* Text, const char* Field) {
    Failure = {Text, Field};
    return false;
  };
  if (E.IdPrice.Firm == 0) return fail("Není vybrána firma!", "edtFirm");
  if (E.SpecifPrice.Price[0] == 0) return fail("Není zadána cena za MJ!", "edtPrice1");
  if (E.IdPrice.Level == 0) return fail("Není určena vrstva !", "cmbLevel");
  if (E.IdPrice.Operation == 0) return fail("Není určená operace !", "cbOperation");
  if (E.IdPrice.Linkage) {
    if (E.IdPrice.NameCodebook.empty()) return fail("Není zadáno jméno číselníku !", "cmbCodeBook");
    if (!WCELevelHasCodeBook(E.IdPrice.Level, E.IdPrice.NameCodebook))
      return fail("Zadané jméno číselníku není určené pro tuto vrstvu !", "cmbCodeBook");
  }
  if (E.SpecifPrice.PriceBySlope && !WCESlopeLevel(E.IdPrice.Level))
    return fail("Pro zadanou vrstvu není přípustná odlišná cena dle svažitostí !", "chbSlope");
  const bool unchanged = E.WCEType == Original.WCEType && E.IdPrice == Original.IdPrice;
  if (Table && (Action == wcematCreate || (Action == wcematEdit && !unchanged)) &&
      Table->ExistIdPrice(E.WCEType, E.IdPrice))
    return fail("Cenový záznam pro tuto operaci již existuje!", "cbOperation");
  return true;
}

TWCEPriceDlg::TWCEPriceDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("WCEPriceDlg");
  Build();
}

TWCEPriceDlg::~TWCEPriceDlg() {
  if (DB) DB->Close();
}

void TWCEPriceDlg::Build() {
  setWindowTitle(WQ("Záznam ceny pro provozní a kapitálové události"));
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  FPages = new QTabWidget(this);
  FPages->setObjectName("PageControl");
  layout->addWidget(FPages);
  auto* main = new QWidget(FPages);
  auto* ml = new QVBoxLayout(main);

  auto* firmBox = new QGroupBox(WQ(" Firma "), main);
  auto* fl = new QGridLayout(firmBox);
  fl->addWidget(new QLabel(WQ("Identifikátor : "), firmBox), 0, 0);
  FFirm = new QLineEdit(firmBox);
  FFirm->setObjectName("edtFirm");
  FFirm->setReadOnly(true);
  FFirmBtn = new QToolButton(firmBox);
  FFirmBtn->setObjectName("btnFirm");
  FFirmBtn->setText("...");
  FFirmBtn->setToolTip(WQ("Výběr firmy"));
  auto* firmRow = new QHBoxLayout();
  firmRow->addWidget(FFirm);
  firmRow->addWidget(FFirmBtn);
  fl->addLayout(firmRow, 0, 1);
  fl->addWidget(new QLabel(WQ("Název :"), firmBox), 1, 0);
  FFirmName = new QLineEdit(firmBox);
  FFirmName->setObjectName("edtFirmName");
  FFirmName->setReadOnly(true);
  FFirmName->setMinimumWidth(260);
  fl->addWidget(FFirmName, 1, 1);
  FFirmInfoBtn = new QPushButton(WQ("Zobrazit informační záznam firmy"), firmBox);
  FFirmInfoBtn->setObjectName("btnFirmInfo");
  fl->addWidget(FFirmInfoBtn, 2, 1);
  ml->addWidget(firmBox);

  auto* typeRow = new QHBoxLayout();
  FOperating = new QRadioButton(WQ("Provozní událost"), main);
  FOperating->setObjectName("rbOperating");
  FCapital = new QRadioButton(WQ("Kapitálová událost"), main);
  FCapital->setObjectName("rbCapital");
  auto* types = new QButtonGroup(this);
  types->addButton(FOperating);
  types->addButton(FCapital);
  typeRow->addWidget(FOperating);
  typeRow->addWidget(FCapital);
  typeRow->addStretch(1);
  ml->addLayout(typeRow);

  auto* form = new QFormLayout();
  FLevel = new QComboBox(main);
  FLevel->setObjectName("cmbLevel");
  form->addRow(WQ("Vrstva :"), FLevel);
  // The operations as a list of the code book's items: the program's tables do not reach the
  // application's register of code books, which the tree combo asks whether a code book exists.
  FOperation = new TcrCodeBook(main);
  FOperation->setObjectName("cbOperation");
  form->addRow(WQ("Operace : "), FOperation);
  ml->addLayout(form);
  FLinkage = new QCheckBox(WQ("Vazba na číselník"), main);
  FLinkage->setObjectName("chbLinkage");
  ml->addWidget(FLinkage);
  auto* linkBox = new QGroupBox(main);
  auto* ll = new QFormLayout(linkBox);
  FCodeBook = new QComboBox(linkBox);
  FCodeBook->setObjectName("cmbCodeBook");
  ll->addRow(WQ("Jméno číselníku : "), FCodeBook);
  FValue = new TcrCodeBook(linkBox);
  FValue->setObjectName("cbValue");
  ll->addRow(WQ("Hodnota číselníku :"), FValue);
  ml->addWidget(linkBox);

  FPriceBox = new QGroupBox(WQ(" Cena za MJ [Kč] "), main);
  auto* pl = new QGridLayout(FPriceBox);
  const char* const labels[] = {"0 - 1:5", "1:5 - 1:2", "1:2 - 1:1"};
  for (int i = 0; i < 3; ++i) {
    FPriceLabel[i] = new QLabel(WQ(labels[i]), FPriceBox);
    FPrice[i] = new QLineEdit(FPriceBox);
    FPrice[i]->setObjectName(WQ("edtPrice" + std::to_string(i + 1)));
    FPrice[i]->setAlignment(Qt::AlignRight);
    pl->addWidget(FPriceLabel[i], 0, i);
    pl->addWidget(FPrice[i], 1, i);
  }
  FSlope = new QCheckBox(WQ("Odlišná cena dle svažitostí "), FPriceBox);
  FSlope->setObjectName("chbSlope");
  pl->addWidget(FSlope, 2, 0, 1, 3);
  ml->addWidget(FPriceBox);
  FPages->addTab(main, WQ("Hlavní"));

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
    WCEGuarded("TWCEPriceDlg.OKBtnClick", [this] {
      if (OKBtnClick()) accept();
    });
  });
  connect(FCancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(FFirmBtn, &QToolButton::clicked, this, [this] { FirmBtnClick(); });
  connect(FFirmInfoBtn, &QPushButton::clicked, this, [this] {
    if (FIdentFirm != 0) TWCEFirmBrw::View(FIdentFirm);
  });
  connect(FLevel, &QComboBox::currentIndexChanged, this, [this] { LevelOrTypeChanged(); });
  connect(FOperating, &QRadioButton::toggled, this, [this] { LevelOrTypeChanged(); });
  connect(FLinkage, &QCheckBox::toggled, this, [this] { LinkageChanged(); });
  connect(FCodeBook, &QComboBox::currentIndexChanged, this, [this] { LinkageChanged(); });
  connect(FSlope, &QCheckBox::toggled, this, [this] { SlopeChanged(); });
}

Ref<IWCEPriceFile> TWCEPriceDlg::Db() {
  if (!DB) {
    TJivError error;
    DB = TWCEPriceFile::Open(BrwReadOptions(), error);
  }
  return DB;
}

void TWCEPriceDlg::Warning(const std::string& Text) { MessageWarning(Text); }
bool TWCEPriceDlg::PickFirm(std::int32_t& Firm) { return TWCEFirmBrw::Vyber(Firm); }
bool TWCEPriceDlg::FirmName(std::int32_t Firm, std::string& Name) {
  TWCEFirmRec rec;
  if (!TWCEFirmBrw::Find(Firm, rec, false)) return false;
  Name = rec.Nazev;
  return true;
}

std::uint16_t TWCEPriceDlg::ChosenLevel() const {
  return static_cast<std::uint16_t>(FLevel->currentIndex() > 0 ? FLevel->currentData().toUInt() : 0);
}

void TWCEPriceDlg::SetFirm(std::int32_t Firm) {
  FIdentFirm = Firm;
  std::string name;
  const bool found = Firm != 0 && FirmName(Firm, name);
  FFirm->setText(Firm != 0 ? QString::number(Firm) : QString());
  FFirmName->setText(found ? WQ(name) : Firm != 0 ? QString("????") : QString());
  FFirmInfoBtn->setEnabled(found);
}

void TWCEPriceDlg::FirmBtnClick() {
  std::int32_t firm = FIdentFirm;
  if (PickFirm(firm)) SetFirm(firm);
}

void TWCEPriceDlg::Setup(const TWCEPriceRec& Rec, TWCEMaskActionType aAction) {
  D = Rec;
  FAction = aAction;
  const bool create = FAction == wcematCreate, show = FAction == wcematShow;
  FLevel->blockSignals(true);
  FLevel->clear();
  FLevel->addItem(WQ("nezadáno"), 0);
  for (const TWCELevelItem& l : WCEEventLevels()) {
    FLevel->addItem(WQ(std::to_string(l.Number) + " - " + l.Name), l.Number);
    if (l.Number == D.IdPrice.Level) FLevel->setCurrentIndex(FLevel->count() - 1);
  }
  FLevel->blockSignals(false);
  FOperating->blockSignals(true);
  (D.WCEType == WCETypeCapital ? FCapital : FOperating)->setChecked(true);
  FOperating->blockSignals(false);
  FOperating->setEnabled(create);
  FCapital->setEnabled(create);
  SetFirm(D.IdPrice.Firm);
  for (int i = 0; i < 3; ++i) FPrice[i]->setText(WQ(PriceText(D.SpecifPrice.Price[static_cast<std::size_t>(i)])));
  FComment->setPlainText(WQ(D.Comment));
  // Without levels priced by slope class there is one price only.
  bool anySlope = false;
  for (const TWCELevelItem& l : WCEEventLevels()) anySlope = anySlope || WCESlopeLevel(l.Number);
  FSlope->setVisible(anySlope);
  for (int i = 0; i < 3; ++i) FPriceLabel[i]->setVisible(anySlope);
  FPrice[1]->setVisible(anySlope);
  FPrice[2]->setVisible(anySlope);
  FSlopeLocked = false;
  LevelOrTypeChanged();
  FOperation->SetCode(D.IdPrice.Operation);
  FLinkage->blockSignals(true);
  FLinkage->setChecked(D.IdPrice.Linkage);
  FLinkage->blockSignals(false);
  for (int i = 0; i < FCodeBook->count(); ++i)
    if (SameText(WS(FCodeBook->itemData(i).toString()), D.IdPrice.NameCodebook)) FCodeBook->setCurrentIndex(i);
  LinkageChanged();
  if (D.IdPrice.Linkage) FValue->SetCode(D.IdPrice.Value);
  FSlope->blockSignals(true);
  FSlope->setChecked(anySlope && D.SpecifPrice.PriceBySlope);
  FSlope->blockSignals(false);
  SlopeChanged();
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  const auto user = [&](std::uint32_t U) { return U == 0 ? std::string() : sys ? sys->GetUserName(U) : std::to_string(U); };
  const auto time = [](TDateTime T) { return T == 0 ? std::string() : DateTimeToStr(T, CzechFormatSettings()); };
  FHistory[0]->setText(WQ(user(D.History.CreationUser)));
  FHistory[1]->setText(WQ(time(D.History.CreationTime)));
  FHistory[2]->setText(WQ(user(D.History.UpdateUser)));
  FHistory[3]->setText(WQ(time(D.History.UpdateTime)));
  if (show) {
    for (QWidget* w : std::initializer_list<QWidget*>{FFirmBtn, FLevel, FOperation, FLinkage, FCodeBook, FValue, FSlope})
      w->setEnabled(false);
    for (QLineEdit* e : FPrice) e->setReadOnly(true);
    FComment->setReadOnly(true);
  }
  FOKBtn->setVisible(!show);
  FCancelBtn->setText(WQ(show ? "Zavřít" : "Návrat"));
  FPages->setCurrentIndex(0);
}

void TWCEPriceDlg::LevelOrTypeChanged() {
  const std::uint16_t level = ChosenLevel();
  const bool capital = FCapital->isChecked();
  if (level == 0) {
    FOperation->SetCode(0);
    FOperation->setEnabled(false);
    FLinkage->setChecked(false);
    FLinkage->setEnabled(false);
    FCodeBook->clear();
    return;
  }
  const std::int64_t code = FOperation->Code();
  FOperation->SetCodeBookName(WCEOperationCodeBook(capital ? WCETypeCapital : WCETypeOperating, level));
  // The operation stays when the new code book has it.
  FOperation->SetCode(code != 0 && FOperation->CodeExists(code) ? code : 0);
  FOperation->setEnabled(FAction != wcematShow);
  FLinkage->setEnabled(FAction != wcematShow);
  // Capital events are never priced by slope: once chosen the box stays off while the dialog is open.
  if (capital) FSlopeLocked = true;
  if (FSlopeLocked) FSlope->setChecked(false);
  FSlope->setEnabled(!FSlopeLocked && FAction != wcematShow);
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
  LinkageChanged();
}

void TWCEPriceDlg::LinkageChanged() {
  const bool linked = FLinkage->isChecked();
  FCodeBook->setEnabled(linked && FAction != wcematShow);
  if (!linked && FCodeBook->currentIndex() != -1) {
    FCodeBook->blockSignals(true);
    FCodeBook->setCurrentIndex(-1);
    FCodeBook->blockSignals(false);
  }
  const std::string name = FCodeBook->currentIndex() >= 0 ? WS(FCodeBook->currentData().toString()) : std::string();
  if (linked && !name.empty()) {
    if (FValue->CodeBookName() != name) {
      FValue->SetCodeBookName(name);
      FValue->SetCode(0);
    }
    FValue->setEnabled(FAction != wcematShow);
  } else {
    FValue->SetCodeBookName("");
    FValue->SetCode(0);
    FValue->setEnabled(false);
  }
}

void TWCEPriceDlg::SlopeChanged() {
  const bool slope = FSlope->isChecked();
  for (int i = 1; i < 3; ++i) {
    FPrice[i]->setEnabled(slope);
    if (!slope) FPrice[i]->setText(WQ(PriceText(0)));
  }
  for (QLabel* l : FPriceLabel) l->setEnabled(slope);
}

TWCEPriceRec TWCEPriceDlg::FromControls() const {
  TWCEPriceRec e = D;
  e.WCEType = FCapital->isChecked() ? WCETypeCapital : WCETypeOperating;
  e.IdPrice.Firm = FIdentFirm;
  e.IdPrice.Level = ChosenLevel();
  e.IdPrice.Operation = static_cast<std::int32_t>(FOperation->Code());
  e.IdPrice.Linkage = FLinkage->isChecked();
  e.IdPrice.NameCodebook = e.IdPrice.Linkage && FCodeBook->currentIndex() >= 0 ? WS(FCodeBook->currentData().toString()) : "";
  e.IdPrice.Value = e.IdPrice.Linkage ? static_cast<std::int32_t>(FValue->Code()) : 0;
  e.SpecifPrice.PriceBySlope = FSlope->isChecked();
  for (int i = 0; i < 3; ++i) {
    double v = 0;
    WCEPriceFromText(WS(FPrice[i]->text()), v);
    e.SpecifPrice.Price[static_cast<std::size_t>(i)] = v;
  }
  e.Comment = WS(FComment->toPlainText());
  return e;
}

bool TWCEPriceDlg::OKBtnClick() {
  if (FAction == wcematShow) return true;
  const TWCEConfirmSite site{this, FPages, [this](const std::string& T) { Warning(T); }, nullptr};
  if (!WCEConfirmNumbers(site, {FPrice[0], FPrice[1], FPrice[2]}, "Cena není číslo: ")) return false;
  TWCEPriceRec e = FromControls();
  const auto check = [&](bool, TWCEConfirmFailure& F) {
    TWCEPriceCheckFailure failure;
    if (WCEPriceCheck(FAction, e, D, Db().get(), failure)) return wcrOk;
    F = {failure.Text, failure.Field};
    return wcrRefused;
  };
  if (!WCEConfirmChecks(site, check)) return false;
  WCEConfirmStamp(e.History);
  D = e;
  return true;
}

bool TWCEPriceDlg::Execute(TWCEPriceRec& Rec, TWCEMaskActionType aAction) {
  TWCEPriceDlg dlg(MainForm());
  dlg.Setup(Rec, aAction);
  if (!dlg.ShowModalEx() || aAction == wcematShow) return false;
  Rec = dlg.Record();
  return true;
}

}  // namespace korvi
