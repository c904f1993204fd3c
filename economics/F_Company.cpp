#include "economics/F_Company.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QCursor>
#include <QHeaderView>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "base/I_AscKeyValues.h"
#include "base/R_Log.h"
#include "base/R_MapImagery.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/T_xForm.h"

namespace korvi {

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }
std::string S(const QString& T) { return T.toStdString(); }

bool CompanyUserHasRight(const std::string& KeyPath) {
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  const Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
  return rights && rights->HasRight(KeyPath);
}

TDateTime CompanyNowStamp() {
  if (const Ref<IAsc> asc = TablesASC()) return asc->ServerTime();
  return Now();
}

std::string WithoutBlanks(std::string Text) {
  std::erase(Text, ' ');
  return Text;
}

bool CompanyDigits(const std::string& T) {
  return !T.empty() && std::all_of(T.begin(), T.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// Only http, https and mailto addresses are handed to the desktop.
bool OpenableAddress(const std::string& Url) {
  const QUrl url = QUrl::fromUserInput(Q(Url));
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == "http" || scheme == "https" || scheme == "mailto");
}

}  // namespace

std::string CompanyRight(const char* Kind, const std::string& CodeBook) {
  return std::string("Tools\\Grf\\Companies\\") + Kind + "\\" + CodeBook;
}

TCompanyTypeRule CompanyTypeRule(TCompanyType Type, const TRequiredFieldsRec& Required) {
  TCompanyTypeRule r;
  switch (Type) {
    case TCompanyType::ctNone:
      r.PersonRequired = Required.PersonName;
      r.ICRequired = Required.IC;
      break;
    case TCompanyType::ctFO:
      r.PersonRequired = true;
      r.ICEnabled = false;
      r.DICEnabled = false;
      break;
    case TCompanyType::ctOSVC:
      r.PersonRequired = true;
      r.ICRequired = Required.IC;
      break;
    case TCompanyType::ctPO:
      r.NameHint = false;
      r.PersonEnabled = false;
      r.ICRequired = true;
      r.BirthEnabled = false;
      break;
  }
  return r;
}

std::string CompanyNameFromPerson(const TUserName& Person) {
  if (!Person.Last.empty() && !Person.First.empty()) return Person.Last + " " + Person.First;
  return !Person.Last.empty() ? Person.Last : Person.First;
}

std::string CompanyDefaultDIC(TCompanyType Type, const std::string& RC, const std::string& IC) {
  if (Type == TCompanyType::ctOSVC) {
    if (!RC.empty()) return "CZ" + RC;
    if (!IC.empty()) return "CZ" + IC;
  }
  if (Type == TCompanyType::ctPO && !IC.empty()) return "CZ" + IC;
  return {};
}

bool CompanyPostcode(const std::string& Typed, std::string& Stored) {
  const std::string digits = WithoutBlanks(Typed);
  if (digits.empty()) {
    Stored.clear();
    return true;
  }
  if (digits.size() != 5 || !CompanyDigits(digits)) return false;
  Stored = digits.substr(0, 3) + " " + digits.substr(3);
  return true;
}

bool CheckCompany(const TCompanyCheckInput& In, TCompanyRec& E, ICompanyFile* Table,
                  const std::function<bool()>& AskGenerateId, TCompanyCheckFailure& Failure) {
  auto fail = [&](const std::string& Text, const char* Field, TCompanyPage Page = cpGeneral) {
    Failure = {Text, Page, Field};
    return false;
  };
  const TRequiredFieldsRec& req = In.Book.RequiredFields;
  const TCompanyTypeRule rule = CompanyTypeRule(E.Type, req);
  if (In.IdVisible && E.Id == 0) {
    if (!AskGenerateId || !AskGenerateId()) return fail("", "edtId");
  }
  if (Trim(E.Name).empty()) return fail("Název firmy musí být vyplněn.", "edtName");
  if (rule.PersonRequired && rule.PersonEnabled) {
    if (Trim(In.PersonText).empty()) return fail("Jméno musí být vyplněno.", "cbePersonName");
    TUserName person = E.PersonName;
    if (In.PersonEdited) person.Decompose(In.PersonText);
    if (person.Last.empty()) return fail("Příjmení musí být vyplněno.", "cbePersonName");
  }
  if (rule.ICRequired && rule.ICEnabled && Trim(E.IC).empty())
    return fail("Identifikační číslo musí být vyplněno.", "edtIC");
  if (req.RC && rule.BirthEnabled && E.RC.empty()) return fail("Rodné číslo musí být vyplněno.", "edtRC");
  if (req.DIC && rule.DICEnabled && Trim(E.DIC).empty())
    return fail("Daňové identifikační číslo musí být vyplněno.", "edtDIC");
  if (req.Street && Trim(E.Street).empty()) return fail("Název ulice musí být vyplněn.", "edtStreet");
  if (req.Street && Trim(E.DescriptiveNumber).empty() && Trim(E.OrientationNumber).empty())
    return fail("Číslo popisné nebo orientační musí být vyplněno.", "edtDescriptiveNumber");
  if (req.Village && Trim(E.Village).empty()) return fail("Název obce musí být vyplněn.", "edtVillage");
  if (req.PSC && WithoutBlanks(In.PSCText).empty()) return fail("PSČ musí být vyplněno", "edtPSC");

  const bool createOrEdit = In.Action == matCreate || In.Action == matEdit;
  const bool create = In.Action == matCreate;
  const std::string& book = E.CodeBookName;
  if (Table) {
    if (create && E.Id != 0 && Table->IdExists(book, E.Id))
      return fail(Format("Firma se zadaným ID již existuje.<BR>Zadejte prosím jiné ID firmy.<BR><BR>Název nalezené "
                         "firmy: <I>%s</I>",
                         Table->GetName(book, E.Id, "??? (%d)")),
                  "edtId");
    if (!In.Book.CanBeDuplicateFields.Name && createOrEdit &&
        (create || !SameText(E.Name, In.Original.Name)) && Table->NameExists(book, E.Name)) {
      if (In.IdVisible)
        return fail(Format("Firma se zadaným názvem již existuje.<BR>Zadejte prosím jiný název firmy.<BR><BR>ID "
                           "nalezené firmy: <I>%d</I>",
                           static_cast<long long>(Table->GetIdFromName(book, E.Name))),
                    "edtName");
      return fail(Format("Firma se zadaným názvem již existuje.<BR>Zadejte prosím jiný název firmy.<BR><BR>IČ "
                         "nalezené firmy: <I>%s</I>",
                         Table->GetICFromName(book, E.Name, "Nevyplněno")),
                  "edtName");
    }
    if (!In.Book.CanBeDuplicateFields.PersonName && !E.PersonName.FullName().empty() && createOrEdit &&
        (create || !SameText(E.PersonName.FullName(), In.Original.PersonName.FullName())) &&
        Table->PersonNameExists(book, E.PersonName))
      return fail(Format("Fyzická osoba se zadaným jménem již existuje.<BR>Zadejte prosím jiné jméno.<BR><BR>Název "
                         "nalezené firmy: <I>%s</I>",
                         Table->GetNameFromPersonName(book, E.PersonName, "??? (%s)")),
                  "cbePersonName");
    if (E.PublicID != 0 && createOrEdit && (create || E.PublicID != In.Original.PublicID) &&
        Table->PublicIDExists(book, E.PublicID))
      return fail(Format("Firma se zadaným veřejným ID již existuje.<BR>Zadejte prosím jiné veřejné ID "
                         "firmy.<BR><BR>Název nalezené firmy: <I>%s</I>",
                         Table->GetNameFromPublicID(book, E.PublicID, "??? (%d)")),
                  "edtPublicID");
  }
  E.IC = WithoutBlanks(E.IC);
  if (!E.IC.empty() && createOrEdit && (create || E.IC != In.Original.IC)) {
    if (E.IC.size() < 8) E.IC = std::string(8 - E.IC.size(), '0') + E.IC;
    std::uint32_t found = 0;
    if (Table && Table->ICExists(book, E.IC, true, found))
      return fail(Format("Firma se zadaným identifikačním číslem již existuje.<BR>Zadejte prosím jiné IČ "
                         "firmy.<BR><BR>Název nalezené firmy: <I>%s</I>",
                         Table->GetName(book, found, "??? (%d)")),
                  "edtIC");
  }
  if (Table && !In.Book.CanBeDuplicateFields.RC && !E.RC.empty() && createOrEdit &&
      (create || E.RC != In.Original.RC) && Table->RCExists(book, E.RC))
    return fail(Format("Fyzická osoba se zadaným rodným číslem již existuje.<BR>Zadejte prosím jiné rodné "
                       "číslo.<BR><BR>Název nalezené firmy: <I>%s</I>",
                       Table->GetNameFromRC(book, E.RC, "??? (r.č. %s)")),
                "edtRC");
  if (!CompanyPostcode(In.PSCText, E.PSC)) return fail("Nekorektní PSČ. <BR>Zadejte prosím PSČ znovu.", "edtPSC");
  const bool number = !E.Bank.AccountNumber.empty(), code = !E.Bank.Code.empty();
  if (number != code)
    return fail("Nekorektní číslo účtu.<BR>Zadejte prosím číslo účtu znovu.",
                number ? "edtBankCode" : "edtBankAccountNumber", cpBank);
  if (number && E.Bank.AccountNumber.size() < 2)
    return fail("Číslo účtu musí obsahovat nejméně 2 číslice.<BR>Zadejte prosím číslo účtu znovu.",
                "edtBankAccountNumber", cpBank);
  if (code && E.Bank.Code.size() != 4)
    return fail("Kód banky musí obsahovat 4 číslice.<BR>Zadejte prosím kód znovu.", "edtBankCode", cpBank);
  return true;
}

// --- the business-register search ---

namespace {
constexpr const char* AresAddressKey = "AresUrl";
}  // namespace

std::string AresServiceAddress() {
  try {
    const Ref<IAscKeyValues> keys = CurrentAscKeyValues();
    if (!keys) return {};
    const std::string stored = Trim(keys->GetKeyValue(keys->InstallationName() + "\\" + AresAddressKey));
    // A value stored some other way that is no web address is not asked.
    return IsWebAddress(stored) ? stored : std::string();
  } catch (...) {
    return {};
  }
}

bool SetAresServiceAddress(const std::string& Address) {
  const std::string value = Trim(Address);
  if (!value.empty() && !IsWebAddress(value)) return false;
  try {
    const Ref<IAscKeyValues> keys = CurrentAscKeyValues();
    if (!keys) return false;
    keys->SetKeyValue(keys->InstallationName() + "\\" + AresAddressKey, value);
    return true;
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("SetAresServiceAddress: ") + e.what());
    return false;
  }
}

TfrmAresAddress::TfrmAresAddress(QWidget* Owner) : QDialog(Owner) {
  setObjectName("frmAresAddress");
  setWindowTitle(Q("Adresa služby ARES"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  FEdit = new QLineEdit(this);
  FEdit->setObjectName("edtAresAddress");
  FEdit->setMinimumWidth(360);
  FEdit->setPlaceholderText(Q("http://... nebo https://..."));
  FEdit->setText(Q(AresServiceAddress()));
  form->addRow(Q("Adresa služby"), FEdit);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* ok = new QPushButton(Q("OK"), this);
  ok->setObjectName("OkBtn");
  ok->setDefault(true);
  auto* back = new QPushButton(Q("Návrat"), this);
  back->setObjectName("CancelBtn");
  buttons->addWidget(ok);
  buttons->addWidget(back);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] {
    if (Store()) accept();
  });
  connect(back, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmAresAddress::Store() {
  const std::string value = Trim(S(FEdit->text()));
  if (!value.empty() && !IsWebAddress(value)) {
    MessageWarning("Adresa služby musí začínat http:// nebo https://.");
    FEdit->setFocus();
    return false;
  }
  if (!SetAresServiceAddress(value)) {
    MessageError("Adresu služby ARES se nepodařilo uložit.");
    return false;
  }
  return true;
}

bool TfrmAresAddress::Execute() {
  TfrmAresAddress dlg(MainForm());
  return dlg.exec() == QDialog::Accepted;
}

void CompanyFromAres(const tSubData& A, TCompanyRec& R) {
  R.Name = A.ObchodniNazev;
  R.IC = A.ICO;
  R.Street = A.Ulice;
  R.DescriptiveNumber = A.CisloDomovni;
  R.OrientationNumber = A.CisloOrient;
  R.Village = A.Obec;
  R.District = A.CastObce;
  R.PSC = A.PSC.substr(0, 3) + " " + (A.PSC.size() > 3 ? A.PSC.substr(3, 2) : std::string());
  if (Trim(R.PSC).empty()) R.PSC.clear();
}

namespace {

// A row of the subjects' list: the business name and the IČ compare without regard to case as
// the locale orders them; the other columns do not order.
class TAresItem : public QTreeWidgetItem {
public:
  TAresItem(QTreeWidget* List, int Index) : QTreeWidgetItem(List), FIndex(Index) {}
  int Index() const { return FIndex; }
  bool operator<(const QTreeWidgetItem& Other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    if (column > 1) return false;
    return QString::localeAwareCompare(text(column).toLower(), Other.text(column).toLower()) < 0;
  }

private:
  int FIndex;
};

}  // namespace

TfrmAres::TfrmAres(QWidget* Owner, const TAresSubjects& Subjects) : QDialog(Owner), FSubjects(Subjects) {
  setObjectName("frmAres");
  setWindowTitle(Q("Firmy vyhledané systémem ARES"));
  auto* layout = new QVBoxLayout(this);
  FList = new QTreeWidget(this);
  FList->setObjectName("trvAres");
  FList->setRootIsDecorated(false);
  FList->setSelectionBehavior(QAbstractItemView::SelectRows);
  FList->setHeaderLabels({Q("Obchodní název"), Q("IČ"), Q("Adresa"), Q("Okres"), Q("Právní forma"),
                          Q("Firma v Insolvenci")});
  const int widths[] = {200, 80, 300, 100, 100, 100};
  for (int i = 0; i < 6; ++i) FList->setColumnWidth(i, widths[i]);
  FList->header()->setSectionsMovable(true);
  FList->header()->setSortIndicatorShown(true);
  for (int i = 0; i < static_cast<int>(Subjects.size()); ++i) {
    const tSubData& s = Subjects[static_cast<std::size_t>(i)];
    auto* item = new TAresItem(FList, i);
    item->setText(0, Q(s.ObchodniNazev));
    item->setText(1, Q(s.ICO));
    item->setText(2, Q(s.Adresa()));
    item->setText(3, Q(s.Okres));
    item->setText(4, Q(s.PopisPravniFormy()));
    item->setText(5, Q(s.Insolvence ? "Ano" : "Ne"));
  }
  FList->sortItems(0, Qt::AscendingOrder);
  FList->header()->setSectionsClickable(true);
  connect(FList->header(), &QHeaderView::sectionClicked, this, [this](int Column) { HeaderClicked(Column); });
  layout->addWidget(FList);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  FOk = new QPushButton(Q("OK"), this);
  FOk->setObjectName("OkBtn");
  FOk->setEnabled(false);
  auto* back = new QPushButton(Q("Návrat"), this);
  back->setObjectName("CancelBtn");
  buttons->addWidget(FOk);
  buttons->addWidget(back);
  layout->addLayout(buttons);
  connect(FList, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* Current) { FOk->setEnabled(Current != nullptr); });
  connect(FList, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
  connect(FOk, &QPushButton::clicked, this, [this] {
    if (FList->currentItem()) accept();
  });
  connect(back, &QPushButton::clicked, this, &QDialog::reject);
  resize(1000, 400);
}

void TfrmAres::HeaderClicked(int Column) {
  // Only the name and the IČ order the list; the current column's click changes nothing.
  if (Column > 1 || Column == FList->sortColumn()) {
    FList->header()->setSortIndicator(FList->sortColumn(), Qt::AscendingOrder);
    return;
  }
  FList->sortItems(Column, Qt::AscendingOrder);
}

bool TfrmAres::Chosen(tSubData& Subject) const {
  const auto* item = dynamic_cast<const TAresItem*>(FList->currentItem());
  if (!item) return false;
  Subject = FSubjects[static_cast<std::size_t>(item->Index())];
  return true;
}

bool TfrmAres::Execute(const TAresSubjects& Subjects, tSubData& Chosen) {
  Chosen.Null();
  try {
    TfrmAres dlg(MainForm(), Subjects);
    if (dlg.exec() != QDialog::Accepted) return false;
    return dlg.Chosen(Chosen);
  } catch (const std::exception& e) {
    ShowUnexpectedException("TfrmAres", e);
    return false;
  }
}

// --- the editor ---

TfrmCompany::TfrmCompany(QWidget* Owner, TMaskActionType Action, const TAppCompanyRec& Book, ICompanyFile* Table)
    : QDialog(Owner), FAction(Action), FBook(Book), FTable(Table) {
  setObjectName("frmCompany");
  Build();
}

QLineEdit* TfrmCompany::AddEdit(QFormLayout* Form, const char* Caption, const char* Name, int MaxLength,
                                const char* ButtonName) {
  auto* e = new QLineEdit(this);
  e->setObjectName(Name);
  if (MaxLength > 0) e->setMaxLength(MaxLength);
  if (!ButtonName) {
    Form->addRow(Q(Caption), e);
    return e;
  }
  auto* row = new QHBoxLayout();
  row->setSpacing(2);
  row->addWidget(e, 1);
  auto* b = new QPushButton(Q("..."), this);
  b->setObjectName(ButtonName);
  b->setFixedWidth(28);
  // The button leaves the focus on the field, where the choice puts its text.
  b->setFocusPolicy(Qt::NoFocus);
  row->addWidget(b);
  Form->addRow(Q(Caption), row);
  return e;
}

QPushButton* TfrmCompany::Button(const char* Name) const { return findChild<QPushButton*>(Name); }

TCompanyPickers& CompanyPickers() {
  static TCompanyPickers pickers;
  return pickers;
}

void TfrmCompany::PickInto(const char* Name, const TCompanyPicker& Picker) {
  if (FAction == matShow || !Picker.Usable()) return;
  QLineEdit* e = Field(Name);
  std::string text = S(e->text());
  if (!Picker.Pick(text)) return;
  e->setText(Q(text));
  e->setFocus();
  e->setCursorPosition(e->text().size());
}

void TfrmCompany::PickBank() {
  const TCompanyBankPicker& picker = CompanyPickers().Bank;
  if (FAction == matShow || !picker.Usable()) return;
  TBankRec bank;
  bank.Code = S(Field("edtBankCode")->text().trimmed());
  if (!picker.Pick(bank)) return;
  Field("edtBankName")->setText(Q(bank.Name));
  Field("edtBankCode")->setText(Q(bank.Code));
  Field("edtBankAccountNumber")->setFocus();
}

QLineEdit* TfrmCompany::Field(const char* Name) const { return findChild<QLineEdit*>(Name); }

void TfrmCompany::Build() {
  setWindowTitle(Q(FAction == matShow   ? "Zobrazení údajů firmy"
                   : FAction == matEdit ? "Oprava údajů firmy"
                   : FAction == matCreate ? "Založení nové firmy"
                                          : "Údaje firmy"));
  auto* layout = new QVBoxLayout(this);
  FPages = new QTabWidget(this);
  layout->addWidget(FPages);

  auto* general = new QWidget(FPages);
  auto* gl = new QHBoxLayout(general);
  auto* basic = new QFormLayout();
  auto* address = new QFormLayout();
  auto* contact = new QFormLayout();
  gl->addLayout(basic);
  auto* right = new QVBoxLayout();
  right->addLayout(address);
  right->addLayout(contact);
  gl->addLayout(right);
  FType = new QComboBox(general);
  FType->setObjectName("cmbType");
  for (const char* t : CompanyTypeTexts) FType->addItem(Q(t));
  basic->addRow(Q("Typ *"), FType);
  QLineEdit* name = AddEdit(basic, "Název *", "edtName", 200);
  name->setToolTip(Q("Název lze automaticky vygenerovat zadáním jména"));
  AddEdit(basic, "Zkratka", "edtShortName", 20);
  AddEdit(basic, "Jméno", "cbePersonName", 0);
  AddEdit(basic, "IČ", "edtIC", 10);
  AddEdit(basic, "DIČ", "edtDIC", 12);
  AddEdit(basic, "Rodné číslo", "edtRC", 11);
  FBirthday = new QDateEdit(general);
  FBirthday->setObjectName("dedBirthday");
  FBirthday->setSpecialValueText(" ");
  FBirthday->setMinimumDate(QDate(1800, 1, 1));
  FBirthday->setDisplayFormat("d.M.yyyy");
  basic->addRow(Q("Datum narození"), FBirthday);
  AddEdit(basic, "ID datové schránky", "edtIdDataBox", 10);
  QLineEdit* publicId = AddEdit(basic, "Veřejné ID", "edtPublicID", 10);
  QLineEdit* id = AddEdit(basic, "ID", "edtId", 10);
  FActive = new QCheckBox(Q("Aktivní"), general);
  FActive->setObjectName("chbActive");
  basic->addRow(FActive);
  FRepair = new QCheckBox(Q("Přečíslovat záznamy"), general);
  FRepair->setObjectName("chbRepair");
  basic->addRow(FRepair);
  AddEdit(address, "Ulice", "edtStreet", 50, "btnStreet");
  AddEdit(address, "Č.p.", "edtDescriptiveNumber", 10);
  AddEdit(address, "Č.o.", "edtOrientationNumber", 10);
  AddEdit(address, "Obec", "edtVillage", 50, "btnVillage");
  AddEdit(address, "Část obce", "cbeDistrict", 50, "btnDistrict");
  AddEdit(address, "PSČ", "edtPSC", 6);
  AddEdit(address, "Stát", "cbeCountry", 50, "btnCountry");
  AddEdit(contact, "Telefon", "edtPhone_1", 17);
  AddEdit(contact, "Telefon 2", "edtPhone_2", 17);
  AddEdit(contact, "Fax", "edtFax", 17);
  AddEdit(contact, "E-mail", "edtEmail_1", 50);
  AddEdit(contact, "E-mail 2", "edtEmail_2", 50);
  // Telephone numbers: "+" or a digit first, then digits, blanks, brackets and dashes.
  for (const char* n : {"edtPhone_1", "edtPhone_2", "edtFax"})
    Field(n)->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+0-9][0-9 ()\\-]*")), Field(n)));
  QLineEdit* url = AddEdit(contact, "WWW", "edtURL", 100);
  FWeb = new QPushButton(Q("..."), general);
  FWeb->setObjectName("sbtGoToURL");
  contact->addRow(FWeb);
  FPages->addTab(general, Q("Obecné"));

  auto* bank = new QWidget(FPages);
  auto* bl = new QFormLayout(bank);
  AddEdit(bl, "Název", "edtBankName", 50);
  AddEdit(bl, "Předčíslí účtu", "edtBankAccountPrefix", 6);
  AddEdit(bl, "Číslo účtu", "edtBankAccountNumber", 10);
  AddEdit(bl, "Kód banky", "edtBankCode", 4);
  auto* selectBank = new QPushButton(Q("Číselník bank ..."), bank);
  selectBank->setObjectName("sbtSelectBank");
  selectBank->setToolTip(Q("Číselník bank"));
  selectBank->setFocusPolicy(Qt::NoFocus);
  bl->addRow(QString(), selectBank);
  FPages->addTab(bank, Q("Bankovní spojení"));
  FComment = new QPlainTextEdit(FPages);
  FComment->setObjectName("memComment");
  FPages->addTab(FComment, Q("Poznámka"));
  auto* history = new QWidget(FPages);
  auto* hl = new QFormLayout(history);
  for (auto [caption, n] : {std::pair{"Založil", "edtCreationUserName"}, {"Datum založení", "edtCreationTime"},
                            {"Změnil", "edtUpdateUserName"}, {"Datum změny", "edtUpdateTime"}})
    AddEdit(hl, caption, n, 0)->setReadOnly(true);
  FPages->addTab(history, Q("Historie"));

  auto* buttons = new QHBoxLayout();
  FStamp = new QPushButton(Q("Schránka"), this);
  FStamp->setObjectName("mniStamp");
  FStamp->setToolTip(Q("Zkopírovat údaje do schránky"));
  buttons->addWidget(FStamp);
  FAres = new QPushButton(Q("ARES"), this);
  FAres->setObjectName("mniFindInAres");
  // The button leaves the focus where it is: the focused field decides what is looked up.
  FAres->setFocusPolicy(Qt::NoFocus);
  FAres->setToolTip(Q(FAction == matEdit ? "Doplnit údaje on-line" : "Vyhledat firmu on-line"));
  buttons->addWidget(FAres);
  buttons->addStretch(1);
  FOk = new QPushButton(Q("OK"), this);
  FOk->setObjectName("OkBtn");
  FOk->setDefault(true);
  FCancel = new QPushButton(Q("Návrat"), this);
  FCancel->setObjectName("CancelBtn");
  FClose = new QPushButton(Q("Zavřít"), this);
  FClose->setObjectName("CloseBtn");
  buttons->addWidget(FOk);
  buttons->addWidget(FCancel);
  buttons->addWidget(FClose);
  layout->addLayout(buttons);

  // The action's layout.
  const bool show = FAction == matShow;
  FOk->setVisible(!show);
  FCancel->setVisible(!show);
  FClose->setVisible(show);
  FStamp->setVisible(show);
  FAres->setVisible(!show);
  FActive->setVisible(FAction == matEdit);
  id->setVisible(FBook.IDEditable);
  basic->labelForField(id)->setVisible(FBook.IDEditable);
  FRepair->setVisible(FBook.IDEditable && FAction == matEdit);
  // The public id is for administrators; the system administration here does not tell who is one,
  // so the field stays hidden.
  const bool showPublic = false;
  publicId->setVisible(showPublic);
  basic->labelForField(publicId)->setVisible(showPublic);
  if (show) {
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->setReadOnly(true);
    FComment->setReadOnly(true);
    FType->setEnabled(false);
    FBirthday->setReadOnly(true);
  }
  connect(FType, &QComboBox::currentIndexChanged, this, [this] { ApplyTypeRule(); });
  QLineEdit* person = Field("cbePersonName");
  connect(person, &QLineEdit::textEdited, this, [this] { FPersonEdited = true; });
  connect(person, &QLineEdit::editingFinished, this, [this] { PersonLeft(); });
  Field("edtDIC")->installEventFilter(this);
  connect(Field("edtDIC"), &QLineEdit::textEdited, this, [this](const QString& T) {
    // Two letters of the country, then digits.
    QString clean;
    for (int i = 0; i < T.size(); ++i) {
      const QChar c = T[i].toUpper();
      if (clean.size() < 2 ? (c >= 'A' && c <= 'Z') : c.isDigit()) clean += c;
    }
    if (clean != T) Field("edtDIC")->setText(clean);
  });
  connect(url, &QLineEdit::textChanged, this, [this](const QString& T) { FWeb->setEnabled(!T.trimmed().isEmpty()); });
  connect(FWeb, &QPushButton::clicked, this, [this] {
    const std::string address = S(Field("edtURL")->text().trimmed()).substr(0, 2047);
    if (!OpenableAddress(address) || !QDesktopServices::openUrl(QUrl::fromUserInput(Q(address))))
      QApplication::beep();
  });
  auto aresState = [this] {
    FAres->setEnabled(!Field("edtName")->text().trimmed().isEmpty() || !Field("edtIC")->text().trimmed().isEmpty());
  };
  connect(Field("edtName"), &QLineEdit::textChanged, this, aresState);
  connect(Field("edtIC"), &QLineEdit::textChanged, this, aresState);
  aresState();
  connect(FAres, &QPushButton::clicked, this, [this] { FindInAres(); });
  // The pickers' state as the program has them when the dialog opens.
  const TCompanyPickers& pickers = CompanyPickers();
  const std::pair<const char*, const TCompanyPicker*> picked[] = {{"btnStreet", &pickers.Street},
                                                                  {"btnVillage", &pickers.Village},
                                                                  {"btnDistrict", &pickers.District},
                                                                  {"btnCountry", &pickers.Country}};
  const std::pair<const char*, const char*> fieldOf[] = {
      {"btnStreet", "edtStreet"}, {"btnVillage", "edtVillage"}, {"btnDistrict", "cbeDistrict"},
      {"btnCountry", "cbeCountry"}};
  for (std::size_t i = 0; i < std::size(picked); ++i) {
    QPushButton* b = Button(picked[i].first);
    b->setEnabled(!show && picked[i].second->Usable());
    const char* field = fieldOf[i].second;
    const TCompanyPicker* picker = picked[i].second;
    connect(b, &QPushButton::clicked, this, [this, field, picker] { PickInto(field, *picker); });
  }
  QPushButton* bankButton = Button("sbtSelectBank");
  bankButton->setVisible(pickers.Bank.Usable());
  bankButton->setEnabled(!show);
  connect(bankButton, &QPushButton::clicked, this, [this] { PickBank(); });
  connect(FStamp, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(Q(FRec.AsStamp())); });
  connect(FOk, &QPushButton::clicked, this, [this] {
    TCompanyRec rec;
    if (Accept(rec)) {
      FRec = rec;
      accept();
    }
  });
  connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(FClose, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmCompany::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Field("edtDIC") && Event->type() == QEvent::FocusIn && Field("edtDIC")->text().isEmpty() &&
      FAction != matShow) {
    DicEntered();
  }
  return QDialog::eventFilter(Watched, Event);
}

void TfrmCompany::DicEntered() {
  std::string plainRc = S(Field("edtRC")->text());
  std::erase(plainRc, '\\');
  std::erase(plainRc, '/');
  const std::string dic = CompanyDefaultDIC(static_cast<TCompanyType>(FType->currentIndex()), plainRc,
                                            WithoutBlanks(S(Field("edtIC")->text())));
  if (dic.empty()) return;
  Field("edtDIC")->setText(Q(dic));
  Field("edtDIC")->selectAll();
}

void TfrmCompany::ApplyTypeRule() {
  const TCompanyTypeRule r =
      CompanyTypeRule(static_cast<TCompanyType>(std::max(0, FType->currentIndex())), FBook.RequiredFields);
  const bool edit = FAction != matShow;
  Field("edtName")->setToolTip(r.NameHint ? Q("Název lze automaticky vygenerovat zadáním jména") : QString());
  Field("cbePersonName")->setEnabled(r.PersonEnabled);
  Field("edtIC")->setEnabled(r.ICEnabled);
  Field("edtDIC")->setEnabled(r.DICEnabled);
  Field("edtRC")->setEnabled(r.BirthEnabled);
  FBirthday->setEnabled(r.BirthEnabled && edit);
  Field("cbePersonName")->setPlaceholderText(r.PersonRequired ? Q("povinné") : QString());
  Field("edtIC")->setPlaceholderText(r.ICRequired ? Q("povinné") : QString());
}

void TfrmCompany::PersonLeft() {
  if (FPersonEdited) FPerson.Decompose(S(Field("cbePersonName")->text()));
  if (Trim(S(Field("edtName")->text())).empty()) Field("edtName")->setText(Q(CompanyNameFromPerson(FPerson)));
}

bool TfrmCompany::RepairChecked() const { return FRepair->isVisible() && FRepair->isChecked(); }

void TfrmCompany::SetRecord(const TCompanyRec& Rec) {
  FRec = Rec;
  if (FAction == matCreate) {
    FRec.Active = true;
    FRec.Country = "Česká republika";
    if (const Ref<ISysAdminMgr> sys = TablesSysAdmin()) FRec.History.CreationUser = sys->ActiveUser();
    FRec.History.CreationTime = CompanyNowStamp();
  }
  const TCompanyRec& r = FRec;
  FPerson = r.PersonName;
  FPersonEdited = false;
  FActive->setChecked(r.Active);
  FType->setCurrentIndex(static_cast<int>(r.Type));
  auto set = [this](const char* Name, const std::string& Value) { Field(Name)->setText(Q(Value)); };
  set("edtName", r.Name);
  set("edtShortName", r.ShortName);
  set("cbePersonName", r.PersonName.FullName());
  set("edtId", std::to_string(r.Id));
  FRepair->setChecked(FAction == matEdit);
  set("edtPublicID", std::to_string(r.PublicID));
  set("edtIC", r.IC);
  set("edtRC", r.RC.size() > 6 ? r.RC.substr(0, 6) + "\\" + r.RC.substr(6) : r.RC);
  if (r.Birthday > 0)
    FBirthday->setDate(QDate(1899, 12, 30).addDays(static_cast<qint64>(r.Birthday)));
  else
    FBirthday->setDate(FBirthday->minimumDate());
  set("edtDIC", r.DIC);
  set("edtIdDataBox", r.IdDataBox);
  set("edtStreet", r.Street);
  set("edtDescriptiveNumber", r.DescriptiveNumber);
  set("edtOrientationNumber", r.OrientationNumber);
  set("edtVillage", r.Village);
  set("cbeDistrict", r.District);
  set("edtPSC", r.PSC);
  set("cbeCountry", r.Country);
  set("edtPhone_1", r.Phone_1);
  set("edtPhone_2", r.Phone_2);
  set("edtFax", r.Fax);
  set("edtEmail_1", r.Email_1);
  set("edtEmail_2", r.Email_2);
  set("edtURL", r.URL);
  FWeb->setEnabled(!r.URL.empty());
  set("edtBankName", r.Bank.Name);
  set("edtBankCode", r.Bank.Code);
  set("edtBankAccountPrefix", r.Bank.AccountPrefix);
  set("edtBankAccountNumber", r.Bank.AccountNumber);
  FComment->setPlainText(Q(r.Comment));
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  set("edtCreationUserName", sys && r.History.CreationUser ? sys->GetUserName(r.History.CreationUser) : "");
  set("edtUpdateUserName", sys && r.History.UpdateUser ? sys->GetUserName(r.History.UpdateUser) : "");
  set("edtCreationTime", r.History.CreationTime > 0 ? DateTimeToStr(r.History.CreationTime) : "");
  set("edtUpdateTime", r.History.UpdateTime > 0 ? DateTimeToStr(r.History.UpdateTime) : "");
  const bool updated = FAction != matCreate && r.History.UpdateTime > 0 &&
                       r.History.UpdateTime != r.History.CreationTime;
  for (const char* n : {"edtUpdateUserName", "edtUpdateTime"}) {
    Field(n)->setVisible(updated);
    if (auto* form = qobject_cast<QFormLayout*>(Field(n)->parentWidget()->layout()))
      if (QWidget* label = form->labelForField(Field(n))) label->setVisible(updated);
  }
  ApplyTypeRule();
  FPages->setCurrentIndex(cpGeneral);
}

bool TfrmCompany::ChooseSubject(const TAresSubjects& Subjects, tSubData& Chosen) {
  return TfrmAres::Execute(Subjects, Chosen);
}

void TfrmCompany::FindInAres() {
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  struct TRestore {
    ~TRestore() { QApplication::restoreOverrideCursor(); }
  } restore;
  const std::string name = Trim(S(Field("edtName")->text()));
  const std::string ic = Trim(S(Field("edtIC")->text()));
  QWidget* focus = QApplication::focusWidget();
  std::string value;
  tAresFind kind = afNAME;
  if (focus == Field("edtName") && !name.empty()) {
    value = name;
  } else if (focus == Field("edtIC") && !ic.empty()) {
    value = ic;
    kind = afICO;
  } else if (!name.empty()) {
    value = name;
  } else if (!ic.empty()) {
    value = ic;
    kind = afICO;
  }
  if (value.empty()) {
    MessageWarning("Pro on-line vyhledávání zadejte prosím IČ firmy nebo část názvu firmy.");
    return;
  }
  tAresData ares(AresServiceAddress());
  if (!ares.Execute(value, kind)) {
    MessageError(ares.ErrStr());
    return;
  }
  tSubData chosen;
  if (!ChooseSubject(ares.Subjects(), chosen)) return;
  TCompanyRec r;
  CompanyFromAres(chosen, r);
  Field("edtName")->setText(Q(r.Name));
  Field("edtIC")->setText(Q(r.IC));
  Field("edtStreet")->setText(Q(r.Street));
  Field("edtDescriptiveNumber")->setText(Q(r.DescriptiveNumber));
  Field("edtOrientationNumber")->setText(Q(r.OrientationNumber));
  Field("edtVillage")->setText(Q(r.Village));
  Field("cbeDistrict")->setText(Q(r.District));
  Field("edtPSC")->setText(Q(r.PSC));
}

bool TfrmCompany::AskGenerateId() {
  return MessageQuestion("ID firmy není vyplněno.<BR>Chcete ID vygenerovat automaticky?");
}

bool TfrmCompany::Accept(TCompanyRec& Out) {
  TCompanyRec e = FRec;
  auto text = [this](const char* Name) { return S(Field(Name)->text()); };
  e.Active = FActive->isChecked();
  e.Type = static_cast<TCompanyType>(std::max(0, FType->currentIndex()));
  e.Name = text("edtName");
  e.ShortName = text("edtShortName");
  TUserName person = FPerson;
  if (FPersonEdited) person.Decompose(text("cbePersonName"));
  e.PersonName = person;
  e.Id = static_cast<std::uint32_t>(StrToInt64Def(text("edtId"), 0));
  e.PublicID = static_cast<std::uint32_t>(StrToInt64Def(text("edtPublicID"), 0));
  e.IC = text("edtIC");
  std::string rc = text("edtRC");
  std::erase(rc, '\\');
  std::erase(rc, '/');
  std::erase(rc, ' ');
  e.RC = rc;
  e.Birthday = FBirthday->date() == FBirthday->minimumDate()
                   ? 0
                   : static_cast<double>(QDate(1899, 12, 30).daysTo(FBirthday->date()));
  e.DIC = text("edtDIC");
  e.IdDataBox = text("edtIdDataBox");
  e.Street = text("edtStreet");
  e.DescriptiveNumber = text("edtDescriptiveNumber");
  e.OrientationNumber = text("edtOrientationNumber");
  e.Village = text("edtVillage");
  e.District = text("cbeDistrict");
  e.Country = text("cbeCountry");
  e.Phone_1 = text("edtPhone_1");
  e.Phone_2 = text("edtPhone_2");
  e.Fax = text("edtFax");
  e.Email_1 = text("edtEmail_1");
  e.Email_2 = text("edtEmail_2");
  e.URL = text("edtURL");
  e.Bank = {text("edtBankName"), text("edtBankCode"), text("edtBankAccountPrefix"), text("edtBankAccountNumber")};
  e.Comment = S(FComment->toPlainText());
  TCompanyCheckInput in;
  in.Action = FAction;
  in.Book = FBook;
  in.IdVisible = FBook.IDEditable;
  in.PersonEdited = FPersonEdited;
  in.PersonText = text("cbePersonName");
  in.PSCText = text("edtPSC");
  in.Original = FRec;
  TCompanyCheckFailure failure;
  if (!CheckCompany(in, e, FTable, [this] { return AskGenerateId(); }, failure)) {
    if (!failure.Text.empty()) MessageWarning(failure.Text);
    FPages->setCurrentIndex(failure.Page);
    if (QLineEdit* f = Field(failure.Field.c_str())) f->setFocus();
    return false;
  }
  // What the type does not allow is not kept.
  if (e.Type == TCompanyType::ctPO) {
    e.PersonName.Clear();
    e.RC.clear();
    e.Birthday = 0;
  }
  if (e.Type == TCompanyType::ctFO) {
    e.IC.clear();
    e.DIC.clear();
  }
  if (const Ref<ISysAdminMgr> sys = TablesSysAdmin()) e.History.UpdateUser = sys->ActiveUser();
  e.History.UpdateTime = CompanyNowStamp();
  if (FAction == matCreate) e.History.CreationTime = e.History.UpdateTime;
  Out = e;
  return true;
}

bool TfrmCompany::Execute(TMaskActionType Action, const TAppCompanyRec& Book, ICompanyFile* Table, TCompanyRec& Rec,
                          bool* Repair) {
  if (Repair) *Repair = false;
  try {
    const bool show = Action == matShow;
    if (!CompanyUserHasRight(CompanyRight(show ? "Show" : "Edit", Rec.CodeBookName))) {
      if (Action == matCreate)
        MessageWarning("Nemáte právo tvořit nový záznam firmy!<BR>Název číselníku: %s", {Book.Caption});
      else
        MessageWarning(show ? "Nemáte právo prohlížet záznam firmy!<BR>Název číselníku: %s<BR>Název firmy: %s"
                            : "Nemáte právo upravovat záznam firmy!<BR>Název číselníku: %s<BR>Název firmy: %s",
                       {Book.Caption, Rec.Name});
      return false;
    }
    TfrmCompany dlg(MainForm(), Action, Book, Table);
    dlg.SetRecord(Rec);
    if (dlg.exec() != QDialog::Accepted || show) return false;
    Rec = dlg.FRec;
    if (Repair) *Repair = dlg.RepairChecked();
    return true;
  } catch (const std::exception& e) {
    ShowDialogException("TfrmCompany", e);
    return false;
  }
}

// --- the delete question ---

TfrmRepairCompany::TfrmRepairCompany(QWidget* Owner, const TCompanyRec& Company,
                                     std::function<bool(TCompanyRec& Chosen)> Pick)
    : QDialog(Owner), FCompany(Company), FPick(std::move(Pick)) {
  setObjectName("frmRepairCompany");
  setWindowTitle(Q("Potvrzení"));
  auto* layout = new QVBoxLayout(this);
  auto* message = new QLabel(Q(Format("Chcete odstranit firmu \"%s\"?", Company.Name)), this);
  message->setObjectName("lblMessage");
  layout->addWidget(message);
  FRepairBox = new QCheckBox(Q("Existující odkazy zaměnit za firmu"), this);
  FRepairBox->setObjectName("chbRepair");
  FRepairBox->setChecked(true);
  layout->addWidget(FRepairBox);
  auto* row = new QHBoxLayout();
  FCompanyField = new QLineEdit(Q(Company.Name), this);
  FCompanyField->setObjectName("cbeCompany");
  FCompanyField->setReadOnly(true);
  FPickButton = new QPushButton(Q("..."), this);
  FPickButton->setObjectName("cbeCompanyButton");
  row->addWidget(FCompanyField);
  row->addWidget(FPickButton);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* yes = new QPushButton(Q("Ano"), this);
  yes->setObjectName("YesBtn");
  auto* no = new QPushButton(Q("Ne"), this);
  no->setObjectName("NoBtn");
  no->setDefault(true);
  buttons->addWidget(yes);
  buttons->addWidget(no);
  layout->addLayout(buttons);
  connect(FRepairBox, &QCheckBox::toggled, this, [this](bool On) {
    FCompanyField->setEnabled(On);
    FPickButton->setEnabled(On);
  });
  connect(FPickButton, &QPushButton::clicked, this, [this] { PickClick(); });
  connect(yes, &QPushButton::clicked, this, &QDialog::accept);
  connect(no, &QPushButton::clicked, this, &QDialog::reject);
  setFixedSize(sizeHint());
}

void TfrmRepairCompany::PickClick() {
  TCompanyRec chosen = FCompany;
  if (!FPick || !FPick(chosen)) return;
  FCompany = chosen;
  FCompanyField->setText(Q(chosen.Name));
}

bool TfrmRepairCompany::Answer(bool& Repair, std::uint32_t& ReplaceId) const {
  Repair = FRepairBox->isChecked();
  ReplaceId = FCompany.Id;
  return true;
}

bool TfrmRepairCompany::Execute(const TCompanyRec& Company, bool& Repair, std::uint32_t& ReplaceId,
                                std::function<bool(TCompanyRec& Chosen)> Pick) {
  Repair = false;
  ReplaceId = 0;
  try {
    TfrmRepairCompany dlg(MainForm(), Company, std::move(Pick));
    if (dlg.exec() != QDialog::Accepted) return false;
    return dlg.Answer(Repair, ReplaceId);
  } catch (const std::exception& e) {
    ShowDialogException("TfrmRepairCompany", e);
    return false;
  }
}

}  // namespace korvi
