#include "economics/F_WCEFirmDlg.h"

#include <random>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "appserver/admin/Ed_UserName.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_BrwKit.h"
#include "economics/R_WCEConfirm.h"
#include "economics/R_WCEEntry.h"
#include "rtl/DateTime.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {


const char* const FirmTypeTexts[] = {"Neurčeno", "Fyzická osoba", "Fyzická osoba-OSVČ", "Právnická osoba"};

std::string DigitsOf(const std::string& Text) {
  std::string d;
  for (char c : Text)
    if (c >= '0' && c <= '9') d += c;
  return d;
}

// The postal code as the table keeps it: five digits with a blank after the third.
std::string StoredPSC(const std::string& Typed) {
  const std::string d = DigitsOf(Typed);
  return d.size() == 5 ? d.substr(0, 3) + " " + d.substr(3) : d;
}

// "Novák Jan", or whichever of the two parts there is.
std::string NameFromPerson(const TUserName& P) {
  if (!P.Last.empty() && !P.First.empty()) return P.Last + " " + P.First;
  return !P.Last.empty() ? P.Last : P.First;
}

TUserName UserNameOf(const TWCEPersonName& P) { return {P.Prefix, P.First, P.Last, P.Suffix}; }
TWCEPersonName PersonOf(const TUserName& U) { return {U.Prefix, U.First, U.Last, U.Suffix}; }

}  // namespace

TWCEFirmTypeRule WCEFirmTypeRule(TCompanyType Type) {
  switch (Type) {
    case TCompanyType::ctFO: return {true, true, true, false, false, true};
    case TCompanyType::ctOSVC: return {true, true, true, true, true, true};
    case TCompanyType::ctPO: return {false, false, false, true, true, false};
    case TCompanyType::ctNone: break;
  }
  return {true, true, false, true, false, true};
}

bool WCEFirmCheck(TWCEMaskActionType Action, const TWCEFirmRec& E, const std::string& PersonText,
                  const TWCEFirmRec& Original, IWCEFirmFile* Table, TWCEFirmCheckFailure& Failure) {
  const auto fail = [&](const char* Text, const char* Field) {
    Failure = {Text, Field};
    return false;
  };
  if (E.Id == 0) return fail("Identifikátor firmy musí být zadán!", "edtId");
  if (Trim(E.Nazev).empty()) return fail("Název firmy musí být zadán !", "edtNazev");
  const TWCEFirmTypeRule rule = WCEFirmTypeRule(E.Type);
  if (rule.PersonRequired) {
    if (Trim(PersonText).empty()) return fail("Jméno musí být vyplněno.", "edtPersonName");
    if (Trim(E.PersonName.Last).empty()) return fail("Příjmení musí být vyplněno.", "edtPersonName");
  }
  if (rule.ICRequired && Trim(E.IC).empty()) return fail("IČ musí být vyplněno.", "edtIC");
  if (!Table) return true;
  if (Action == wcematCreate) {
    if (Table->ExistId(E.Id)) return fail("Firma se zadaným identifikátorem již existuje !\rZměňte identifikátor !", "edtId");
    if (Table->ExistNazev(E.Nazev)) return fail("Firma se zadaným názvem již existuje !", "edtNazev");
    if (!E.IC.empty() && Table->ExistIC(E.IC)) return fail("Firma se zadaným IČ již existuje !", "edtIC");
    if (!E.DIC.empty() && Table->ExistDIC(E.DIC)) return fail("Firma se zadaným DIČ již existuje !", "edtDIC");
  } else if (Action == wcematEdit) {
    // The look-ups ignore letter case and would find the firm itself: a value that differs from
    // the stored one only in case is the firm's own.
    if (!AnsiSameText(E.Nazev, Original.Nazev) && Table->ExistNazev(E.Nazev))
      return fail("Firma se zadaným názvem již existuje !", "edtNazev");
    if (!E.IC.empty() && !AnsiSameText(E.IC, Original.IC) && Table->ExistIC(E.IC))
      return fail("Firma se zadaným IČ již existuje !", "edtIC");
    if (!E.DIC.empty() && !AnsiSameText(E.DIC, Original.DIC) && Table->ExistDIC(E.DIC))
      return fail("Firma se zadaným DIČ již existuje !", "edtDIC");
  }
  return true;
}

TWCEFirmDlg::TWCEFirmDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("WCEFirmDlg");
  Build();
}

TWCEFirmDlg::~TWCEFirmDlg() {
  if (DB) DB->Close();
}

QLineEdit* TWCEFirmDlg::Field(const char* Name) const { return findChild<QLineEdit*>(Name); }

void TWCEFirmDlg::Build() {
  setWindowTitle(WQ("Záznam firmy pro provozní a kapitálové události"));
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  FPages = new QTabWidget(this);
  FPages->setObjectName("PageControl");
  layout->addWidget(FPages);
  auto edit = [this](QFormLayout* Form, QWidget* Parent, const char* Caption, const char* Name, int MaxLength) {
    auto* e = new QLineEdit(Parent);
    e->setObjectName(Name);
    if (MaxLength > 0) e->setMaxLength(MaxLength);
    if (Form) Form->addRow(WQ(Caption), e);
    return e;
  };
  auto tool = [](QWidget* Parent, const char* Name, const char* Text, const char* Hint) {
    auto* b = new QToolButton(Parent);
    b->setObjectName(Name);
    b->setText(WQ(Text));
    b->setToolTip(WQ(Hint));
    return b;
  };

  auto* main = new QWidget(FPages);
  auto* ml = new QVBoxLayout(main);
  auto* idRow = new QHBoxLayout();
  idRow->addWidget(new QLabel(WQ("Identifikátor : "), main));
  QLineEdit* id = edit(nullptr, main, "", "edtId", 10);
  id->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,10}"), id));
  id->setPlaceholderText(WQ("povinné"));
  idRow->addWidget(id);
  FFirstFreeBtn = tool(main, "btnFirstFree", "1.", "Vyhledání prvního volného čísla\n( Provádí postupné vyhledávání \nod zadaného čísla včetně )");
  FLastNumBtn = tool(main, "btnLastFree", "N", "Vyhledání posledního volného čísla");
  FUniqNumBtn = tool(main, "btnUnique", "?", "Generování unikátního čísla");
  for (QToolButton* b : {FFirstFreeBtn, FLastNumBtn, FUniqNumBtn}) idRow->addWidget(b);
  idRow->addStretch(1);
  ml->addLayout(idRow);
  auto* columns = new QHBoxLayout();
  auto* basicBox = new QGroupBox(WQ("Základní údaje"), main);
  auto* basic = new QFormLayout(basicBox);
  QLineEdit* name = edit(basic, basicBox, "Název", "edtNazev", 50);
  name->setPlaceholderText(WQ("povinné"));
  name->setToolTip(WQ("Název firmy; u fyzické osoby se vyplní ze jména, je-li prázdný"));
  FType = new QComboBox(basicBox);
  FType->setObjectName("cmbType");
  for (const char* t : FirmTypeTexts) FType->addItem(WQ(t));
  basic->addRow(WQ("Typ"), FType);
  auto* personRow = new QHBoxLayout();
  QLineEdit* personEdit = edit(nullptr, basicBox, "", "edtPersonName", 0);
  personRow->addWidget(personEdit);
  QToolButton* personBtn = tool(basicBox, "btnPersonName", "...", "Úprava jména");
  personRow->addWidget(personBtn);
  basic->addRow(WQ("Jméno"), personRow);
  QLineEdit* ic = edit(basic, basicBox, "IČ", "edtIC", 8);
  ic->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,8}"), ic));
  QLineEdit* dic = edit(basic, basicBox, "DIČ", "edtDIC", 12);
  // Two letters of the state, then digits.
  dic->setValidator(new QRegularExpressionValidator(QRegularExpression("[A-Za-z]{0,2}|[A-Za-z]{2}[0-9]{0,10}"), dic));
  QLineEdit* rc = edit(basic, basicBox, "Rodné číslo", "edtRC", 0);
  rc->setInputMask("999999\\\\9999;_");
  edit(basic, basicBox, "ID datové schránky", "edtIdDataBox", 10);
  edit(basic, basicBox, "Zkratka", "edtShortName", 20);
  columns->addWidget(basicBox);
  auto* right = new QVBoxLayout();
  auto* addressBox = new QGroupBox(WQ("Adresa"), main);
  auto* address = new QFormLayout(addressBox);
  edit(address, addressBox, "Ulice ", "edtUlice", 50);
  edit(address, addressBox, "Č.p.", "edtDescriptiveNumber", 10);
  edit(address, addressBox, "Č.o.", "edtOrientationNumber", 10);
  edit(address, addressBox, "Obec", "edtVillage", 50);
  edit(address, addressBox, "Část obce", "edtDistrict", 50);
  edit(address, addressBox, "PSČ", "edtPSC", 0)->setInputMask("999 99;_");
  edit(address, addressBox, "Stát", "edtCountry", 50);
  right->addWidget(addressBox);
  auto* contactBox = new QGroupBox(WQ("Spojení"), main);
  auto* contact = new QFormLayout(contactBox);
  for (auto [caption, n] : {std::pair{"Telefon", "edtPhone_1"}, {"Telefon 2", "edtPhone_2"}, {"Fax", "edtFax"}}) {
    QLineEdit* e = edit(contact, contactBox, caption, n, 17);
    // "+" or a digit first, then digits, blanks, brackets and dashes.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[+0-9][0-9 ()\\-]*"), e));
  }
  edit(contact, contactBox, "E-mail", "edtEmail_1", 50);
  edit(contact, contactBox, "E-mail 2", "edtEmail_2", 50);
  auto* webRow = new QHBoxLayout();
  QLineEdit* url = edit(nullptr, contactBox, "", "edtURL", 100);
  webRow->addWidget(url);
  FWebBtn = tool(contactBox, "btnURL", "...", "Otevřít stránku");
  webRow->addWidget(FWebBtn);
  contact->addRow(WQ("WWW"), webRow);
  right->addWidget(contactBox);
  // The address and contact texts are as long as the name: their fields as wide as its.
  for (QGroupBox* box : {addressBox, contactBox})
    for (QLineEdit* e : box->findChildren<QLineEdit*>()) e->setMinimumWidth(e == url ? 150 : 180);
  for (QLineEdit* e : basicBox->findChildren<QLineEdit*>()) e->setMinimumWidth(e == personEdit ? 150 : 180);
  columns->addLayout(right);
  ml->addLayout(columns);
  ml->addStretch(1);
  FPages->addTab(main, WQ("Hlavní"));

  auto* bank = new QWidget(FPages);
  auto* bl = new QFormLayout(bank);
  edit(bl, bank, "Název", "edtBankName", 50);
  auto* account = new QHBoxLayout();
  struct TPart {
    const char* Name;
    int Length;
    const char* After;
  };
  for (const TPart& p : {TPart{"edtBankAccountPrefix", 6, "-"}, {"edtBankAccountNumber", 10, "/"}, {"edtBankCode", 4, ""}}) {
    QLineEdit* e = edit(nullptr, bank, "", p.Name, p.Length);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QString("[0-9]{0,%1}").arg(p.Length)), e));
    account->addWidget(e);
    if (*p.After) account->addWidget(new QLabel(WQ(p.After), bank));
  }
  bl->addRow(WQ("Číslo účtu"), account);
  FPages->addTab(bank, WQ("Bankovní spojení"));

  FComment = new QPlainTextEdit(FPages);
  FComment->setObjectName("memComment");
  FPages->addTab(FComment, WQ("Poznámka"));
  auto* history = new QWidget(FPages);
  auto* hl = new QFormLayout(history);
  for (auto [caption, n] : {std::pair{"Založil", "edtCreationUser"}, {"Datum založení", "edtCreationTime"},
                            {"Změnil", "edtUpdateUser"}, {"Datum změny", "edtUpdateTime"}})
    edit(hl, history, caption, n, 0)->setReadOnly(true);
  FPages->addTab(history, WQ("Historie"));

  auto* buttons = new QHBoxLayout();
  FActive = new QCheckBox(WQ("Aktivní"), this);
  FActive->setObjectName("chbActive");
  buttons->addWidget(FActive);
  FViewDocBtn = new QPushButton(WQ("Prohlížení dokumentů"), this);
  FViewDocBtn->setObjectName("btnViewDoc");
  FEditDocBtn = new QPushButton(WQ("Editace dokumentů"), this);
  FEditDocBtn->setObjectName("btnEditDoc");
  buttons->addWidget(FViewDocBtn);
  buttons->addWidget(FEditDocBtn);
  buttons->addStretch(1);
  FOKBtn = new QPushButton(WQ("OK"), this);
  FOKBtn->setObjectName("OKBtn");
  FOKBtn->setDefault(true);
  FCancelBtn = new QPushButton(WQ("Návrat"), this);
  FCancelBtn->setObjectName("CancelBtn");
  buttons->addWidget(FOKBtn);
  buttons->addWidget(FCancelBtn);
  layout->addLayout(buttons);

  // At least 480 × 560 pixels, and never smaller than its fields need.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  setMinimumSize(layout->minimumSize().expandedTo(QSize(480, 560)));

  connect(FOKBtn, &QPushButton::clicked, this, [this] {
    WCEGuarded("TWCEFirmDlg.OKBtnClick", [this] {
      if (OKBtnClick()) accept();
    });
  });
  connect(FCancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(FType, &QComboBox::currentIndexChanged, this, [this] { TypeChanged(); });
  connect(FFirstFreeBtn, &QToolButton::clicked, this, [this] { FirstFreeNumBtnClick(); });
  connect(FLastNumBtn, &QToolButton::clicked, this, [this] { LastNumBtnClick(); });
  connect(FUniqNumBtn, &QToolButton::clicked, this, [this] { UniqNumBtnClick(); });
  connect(id, &QLineEdit::textChanged, this, [this] { RefreshDocButtons(); });
  QLineEdit* person = Field("edtPersonName");
  connect(person, &QLineEdit::textEdited, this, [this] { FPersonEdited = true; });
  connect(person, &QLineEdit::editingFinished, this, [this] { PersonLeft(); });
  connect(personBtn, &QToolButton::clicked, this, [this, person] {
    if (FPersonEdited) FPersonName.Decompose(WS(person->text()));
    FPersonEdited = false;
    if (!TfrmUserName::Execute(FPersonName)) return;
    person->setText(WQ(FPersonName.FullName()));
    PersonLeft();
  });
  connect(url, &QLineEdit::textChanged, this, [this, url] { FWebBtn->setEnabled(!url->text().isEmpty()); });
  connect(FWebBtn, &QToolButton::clicked, this, [url] {
    if (!QDesktopServices::openUrl(QUrl::fromUserInput(url->text()))) QApplication::beep();
  });
  const auto documents = [this](bool Editable) {
    std::int32_t id = 0;
    if (!WCEIdFromText(WS(Field("edtId")->text()), id) || id == 0 || !WCECodeBookHooks().Documents) return;
    const std::string database = WCEGrfDatabase();
    const Ref<IArchiveMgr> archive = Editable ? TablesArchive() : nullptr;
    if (archive) archive->MemoryBegin("editace dokumentace firmy PKU", database);
    struct TEnd {
      Ref<IArchiveMgr> A;
      ~TEnd() {
        if (A) A->MemoryEnd();
      }
    } end{archive};
    WCECodeBookHooks().Documents(TGrfIdt::Make(0, 0, 0, id), database, FFirmName + "_DC", Editable, false);
    RefreshDocButtons();
  };
  connect(FEditDocBtn, &QPushButton::clicked, this, [documents] { documents(true); });
  connect(FViewDocBtn, &QPushButton::clicked, this, [documents] { documents(false); });
}

Ref<IWCEFirmFile> TWCEFirmDlg::Db() {
  if (!DB) {
    TJivError error;
    DB = TWCEFirmFile::Open(BrwReadOptions(), WCEGrfDatabase(), FFirmName, "", error);
  }
  return DB;
}

void TWCEFirmDlg::Warning(const std::string& Text) { MessageWarning(Text); }

void TWCEFirmDlg::Setup(const TWCEFirmRec& Rec, TWCEMaskActionType aAction, const std::string& aFirmName) {
  D = Rec;
  FAction = aAction;
  FFirmName = aFirmName.empty() ? std::string(WCEFirmTableName) : aFirmName;
  if (FAction == wcematCreate) {
    D.Active = true;
    if (D.Country.empty()) D.Country = "Česká republika";
  }
  const auto set = [this](const char* Name, const std::string& Value) { Field(Name)->setText(WQ(Value)); };
  set("edtId", D.Id != 0 ? std::to_string(D.Id) : std::string());
  set("edtNazev", D.Nazev);
  FType->setCurrentIndex(static_cast<int>(D.Type));
  FPersonName = UserNameOf(D.PersonName);
  FPersonEdited = false;
  set("edtPersonName", FPersonName.FullName());
  set("edtIC", D.IC);
  set("edtDIC", D.DIC);
  set("edtRC", D.RC.size() > 6 ? D.RC.substr(0, 6) + "\\" + D.RC.substr(6) : D.RC);
  set("edtIdDataBox", D.IdDataBox);
  set("edtShortName", D.ShortName);
  set("edtUlice", D.Ulice);
  set("edtDescriptiveNumber", D.DescriptiveNumber);
  set("edtOrientationNumber", D.OrientationNumber);
  set("edtVillage", D.Village);
  set("edtDistrict", D.District);
  set("edtPSC", DigitsOf(D.PSC).size() == 5 ? D.PSC : DigitsOf(D.PSC));
  set("edtCountry", D.Country);
  set("edtPhone_1", D.Phone_1);
  set("edtPhone_2", D.Phone_2);
  set("edtFax", D.Fax);
  set("edtEmail_1", D.Email_1);
  set("edtEmail_2", D.Email_2);
  set("edtURL", D.URL);
  set("edtBankName", D.Bank.Name);
  set("edtBankAccountPrefix", D.Bank.AccountPrefix);
  set("edtBankAccountNumber", D.Bank.AccountNumber);
  set("edtBankCode", D.Bank.Code);
  FComment->setPlainText(WQ(D.Comment));
  FActive->setChecked(D.Active);
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  const auto user = [&](std::uint32_t U) { return U == 0 ? std::string() : sys ? sys->GetUserName(U) : std::to_string(U); };
  const auto time = [](TDateTime T) { return T == 0 ? std::string() : DateTimeToStr(T, CzechFormatSettings()); };
  set("edtCreationUser", user(D.History.CreationUser));
  set("edtCreationTime", time(D.History.CreationTime));
  set("edtUpdateUser", user(D.History.UpdateUser));
  set("edtUpdateTime", time(D.History.UpdateTime));

  const bool create = FAction == wcematCreate, show = FAction == wcematShow;
  Field("edtId")->setReadOnly(!create);
  FLastNumBtn->setVisible(create);
  FUniqNumBtn->setVisible(create);
  // The first free number would take one that the synchronisation server hands to another client.
  FFirstFreeBtn->setVisible(create && !WCESyncShared(WCEGrfDatabase(), FFirmName));
  if (show) {
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->setReadOnly(true);
    FComment->setReadOnly(true);
    FType->setEnabled(false);
    FActive->setEnabled(false);
  }
  FOKBtn->setVisible(!show);
  FCancelBtn->setText(WQ(show ? "Zavřít" : "Návrat"));
  FWebBtn->setEnabled(!D.URL.empty());
  FPages->setCurrentIndex(0);
  TypeChanged();
  RefreshDocButtons();
  // A new firm comes with its number: the name is what is typed first.
  if (create) Field("edtNazev")->setFocus();
}

void TWCEFirmDlg::TypeChanged() {
  const TWCEFirmTypeRule rule = WCEFirmTypeRule(static_cast<TCompanyType>(std::max(0, FType->currentIndex())));
  const bool show = FAction == wcematShow;
  Field("edtPersonName")->setEnabled(rule.PersonEnabled);
  if (QToolButton* b = findChild<QToolButton*>("btnPersonName")) b->setEnabled(rule.PersonEnabled && !show);
  Field("edtPersonName")->setPlaceholderText(rule.PersonRequired && !show ? WQ("povinné") : QString());
  Field("edtIC")->setEnabled(rule.ICAndDICEnabled);
  Field("edtDIC")->setEnabled(rule.ICAndDICEnabled);
  Field("edtIC")->setPlaceholderText(rule.ICRequired && !show ? WQ("povinné") : QString());
  Field("edtRC")->setEnabled(rule.RCEnabled);
}

void TWCEFirmDlg::PersonLeft() {
  QLineEdit* person = Field("edtPersonName");
  if (FPersonEdited) FPersonName.Decompose(WS(person->text()));
  QLineEdit* name = Field("edtNazev");
  if (name->text().trimmed().isEmpty() && !name->isReadOnly()) name->setText(WQ(NameFromPerson(FPersonName)));
}

void TWCEFirmDlg::RefreshDocButtons() {
  std::int32_t id = 0;
  WCEIdFromText(WS(Field("edtId")->text()), id);
  const bool hooked = bool(WCECodeBookHooks().Documents);
  FEditDocBtn->setVisible(hooked && FAction == wcematEdit);
  FEditDocBtn->setEnabled(id != 0);
  FViewDocBtn->setVisible(hooked && id != 0);
  const auto& any = WCECodeBookHooks().AnyDocument;
  FViewDocBtn->setEnabled(id != 0 && any && any(TGrfIdt::Make(0, 0, 0, id), WCEGrfDatabase(), FFirmName + "_DC"));
}

void TWCEFirmDlg::LastNumBtnClick() {
  const Ref<IWCEFirmFile> db = Db();
  if (!db) return;
  std::int32_t id = 0;
  std::string log;
  if (db->UniqueId(id, log))
    Field("edtId")->setText(QString::number(id));
  else
    Warning(log);
}

void TWCEFirmDlg::FirstFreeNumBtnClick() {
  const Ref<IWCEFirmFile> db = Db();
  if (!db) return;
  std::int32_t start = 0;
  WCEIdFromText(WS(Field("edtId")->text()), start);
  Field("edtId")->setText(QString::number(db->FirstFreeId(start)));
}

void TWCEFirmDlg::UniqNumBtnClick() {
  static std::mt19937 random{std::random_device{}()};
  Field("edtId")->setText(QString::number(std::uniform_int_distribution<std::int32_t>(1, 2147483647)(random)));
}

TWCEFirmRec TWCEFirmDlg::FromControls() const {
  TWCEFirmRec e = D;
  const auto text = [this](const char* Name) { return WS(Field(Name)->text()); };
  std::int32_t id = 0;
  WCEIdFromText(text("edtId"), id);
  e.Id = id;
  e.Active = FActive->isChecked();
  e.Type = static_cast<TCompanyType>(std::max(0, FType->currentIndex()));
  e.Nazev = Trim(text("edtNazev"));
  e.IC = text("edtIC");
  e.DIC = UpperCase(text("edtDIC"));
  e.RC = DigitsOf(text("edtRC"));
  e.IdDataBox = text("edtIdDataBox");
  e.ShortName = text("edtShortName");
  e.Ulice = text("edtUlice");
  e.DescriptiveNumber = text("edtDescriptiveNumber");
  e.OrientationNumber = text("edtOrientationNumber");
  e.Village = text("edtVillage");
  e.District = text("edtDistrict");
  e.PSC = StoredPSC(text("edtPSC"));
  e.Country = text("edtCountry");
  e.Phone_1 = text("edtPhone_1");
  e.Phone_2 = text("edtPhone_2");
  e.Fax = text("edtFax");
  e.Email_1 = text("edtEmail_1");
  e.Email_2 = text("edtEmail_2");
  e.URL = text("edtURL");
  e.Bank = {text("edtBankName"), text("edtBankCode"), text("edtBankAccountPrefix"), text("edtBankAccountNumber")};
  e.Comment = WS(FComment->toPlainText());
  TUserName person = FPersonName;
  if (FPersonEdited) person.Decompose(text("edtPersonName"));
  e.PersonName = e.Type == TCompanyType::ctPO ? TWCEPersonName{} : PersonOf(person);
  return e;
}

bool TWCEFirmDlg::OKBtnClick() {
  if (FAction == wcematShow) return true;
  TWCEFirmRec e = FromControls();
  const auto check = [&](bool, TWCEConfirmFailure& F) {
    TWCEFirmCheckFailure failure;
    if (WCEFirmCheck(FAction, e, WS(Field("edtPersonName")->text()), D, Db().get(), failure)) return wcrOk;
    F = {failure.Text, failure.Field};
    return wcrRefused;
  };
  if (!WCEConfirmChecks(TWCEConfirmSite{this, FPages, [this](const std::string& T) { Warning(T); }, nullptr}, check))
    return false;
  WCEConfirmStamp(e.History);
  D = e;
  return true;
}

bool TWCEFirmDlg::Execute(TWCEFirmRec& Rec, TWCEMaskActionType aAction, const std::string& aFirmName) {
  TWCEFirmDlg dlg(MainForm());
  dlg.Setup(Rec, aAction, aFirmName);
  if (!dlg.ShowModalEx()) return false;
  if (aAction == wcematShow) return false;
  Rec = dlg.Record();
  return true;
}

}  // namespace korvi
