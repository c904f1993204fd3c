#include "economics/F_WCELegislativeDlg.h"

#include <random>

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_BrwKit.h"
#include "economics/R_WCEConfirm.h"
#include "economics/R_WCEEntry.h"
#include "economics/F_WCEFirmBrw.h"
#include "rtl/DateTime.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/crCodeBook.h"
#include "ui/crDateEdit.h"

namespace korvi {

TWCELegislativeCheck WCELegislativeCheck(TWCEMaskActionType Action, const TWCELegislativeRec& E,
                                         const TWCELegislativeRec& Original, IWCELegislativeFile* Table,
                                         bool FirmConfirmed, TWCELegislativeCheckFailure& Failure) {
  const auto fail = [&](const char* Text, const char* Field) {
    Failure = {Text, Field};
    return wlcFailed;
  };
  if (E.Id == 0) return fail("Není zadán identifikátor !", "edtId");
  if (Trim(E.Specif).empty()) return fail("Specifikace musí být zadána", "edtSpecif");
  if (E.Firm == 0 && !FirmConfirmed) {
    Failure = {"Není vybrána firma !\rPožadujete přesto záznam uložit ?", "edtFirm"};
    return wlcAsk;
  }
  if (!Table) return wlcOk;
  if (Action == wcematCreate) {
    if (Table->ExistId(E.Id)) return fail("Záznam se zadaným identifikátorem již existuje !", "edtId");
    if (Table->ExistSpecif(E.Specif)) return fail("Záznam se zadanou specifikací již existuje !", "edtSpecif");
  } else if (Action == wcematEdit) {
    // The look-up ignores letter case and would find the document itself.
    if (!AnsiSameText(E.Specif, Original.Specif) && Table->ExistSpecif(E.Specif))
      return fail("Záznam se zadanou specifikací již existuje !", "edtSpecif");
  }
  return wlcOk;
}

TWCELegislativeDlg::TWCELegislativeDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("WCELegislativeDlg");
  Build();
}

TWCELegislativeDlg::~TWCELegislativeDlg() {
  if (DB) DB->Close();
}

void TWCELegislativeDlg::Build() {
  setWindowTitle(WQ("Legislativní dokument pro provozní a kapitálové události"));
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  FPages = new QTabWidget(this);
  FPages->setObjectName("PageControl");
  // Wide enough for the whole caption.
  FPages->setMinimumWidth(520);
  layout->addWidget(FPages);
  auto* main = new QWidget(FPages);
  auto* ml = new QVBoxLayout(main);
  auto* form = new QFormLayout();
  auto* idRow = new QHBoxLayout();
  FId = new QLineEdit(main);
  FId->setObjectName("edtId");
  FId->setMaxLength(10);
  FId->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,10}"), FId));
  idRow->addWidget(FId);
  auto tool = [main](const char* Name, const char* Text, const char* Hint) {
    auto* b = new QToolButton(main);
    b->setObjectName(Name);
    b->setText(WQ(Text));
    b->setToolTip(WQ(Hint));
    return b;
  };
  FFirstFreeBtn = tool("btnFirstFree", "1.",
                       "Vyhledání prvního volného čísla identifikátoru\n( Provádí postupné vyhledávání \nod zadaného "
                       "čísla včetně )");
  FLastNumBtn = tool("btnLastFree", "N", "Vyhledání posledního volného čísla identifikátoru");
  FUniqNumBtn = tool("btnUnique", "?", "Generování unikátního čísla identifikátoru");
  for (QToolButton* b : {FFirstFreeBtn, FLastNumBtn, FUniqNumBtn}) idRow->addWidget(b);
  idRow->addStretch(1);
  form->addRow(WQ("Identifikátor : "), idRow);
  FSpecif = new QLineEdit(main);
  FSpecif->setObjectName("edtSpecif");
  FSpecif->setMaxLength(30);
  FSpecif->setMinimumWidth(260);
  form->addRow(WQ("Specifikace : "), FSpecif);
  FTyp = new TcrCodeBook(main);
  FTyp->setObjectName("cbTyp");
  FTyp->SetCodeBookName(WCELegislativeTypeBook);
  form->addRow(WQ("Typ : "), FTyp);
  FDatum = new TcrDateEdit(main);
  FDatum->setObjectName("dtDatum");
  form->addRow(WQ("Datum zpracování : "), FDatum);
  ml->addLayout(form);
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
  fl->addWidget(FFirmName, 1, 1);
  FFirmInfoBtn = new QPushButton(WQ("Zobrazit informační záznam firmy"), firmBox);
  FFirmInfoBtn->setObjectName("btnFirmInfo");
  fl->addWidget(FFirmInfoBtn, 2, 1);
  ml->addWidget(firmBox);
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

  connect(FOKBtn, &QPushButton::clicked, this, [this] {
    WCEGuarded("TWCELegislativeDlg.OKBtnClick", [this] {
      if (OKBtnClick()) accept();
    });
  });
  connect(FCancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(FFirmBtn, &QToolButton::clicked, this, [this] { FirmBtnClick(); });
  connect(FFirmInfoBtn, &QPushButton::clicked, this, [this] {
    if (FIdentFirm != 0) TWCEFirmBrw::View(FIdentFirm);
  });
  connect(FFirstFreeBtn, &QToolButton::clicked, this, [this] { FirstFreeNumBtnClick(); });
  connect(FLastNumBtn, &QToolButton::clicked, this, [this] { LastNumBtnClick(); });
  connect(FUniqNumBtn, &QToolButton::clicked, this, [this] { UniqNumBtnClick(); });
  connect(FId, &QLineEdit::textChanged, this, [this] { RefreshDocButtons(); });
  const auto documents = [this](bool Editable) {
    std::int32_t id = 0;
    if (!WCEIdFromText(WS(FId->text()), id) || id == 0 || !WCECodeBookHooks().Documents) return;
    const std::string database = WCEGrfDatabase();
    const Ref<IArchiveMgr> archive = Editable ? TablesArchive() : nullptr;
    if (archive) archive->MemoryBegin("editace dokumentace legislativních dokumentů PKU", database);
    struct TEnd {
      Ref<IArchiveMgr> A;
      ~TEnd() {
        if (A) A->MemoryEnd();
      }
    } end{archive};
    WCECodeBookHooks().Documents(TGrfIdt::Make(0, 0, 0, id), database, FLegName + "_DC", Editable, false);
    RefreshDocButtons();
  };
  connect(FEditDocBtn, &QPushButton::clicked, this, [documents] { documents(true); });
  connect(FViewDocBtn, &QPushButton::clicked, this, [documents] { documents(false); });
}

Ref<IWCELegislativeFile> TWCELegislativeDlg::Db() {
  if (!DB) {
    TJivError error;
    DB = TWCELegislativeFile::Open(BrwReadOptions(), WCEGrfDatabase(), FLegName, "", error);
  }
  return DB;
}

void TWCELegislativeDlg::Warning(const std::string& Text) { MessageWarning(Text); }
bool TWCELegislativeDlg::Question(const std::string& Text) { return MessageQuestion(Text); }
bool TWCELegislativeDlg::PickFirm(std::int32_t& Firm) { return TWCEFirmBrw::Vyber(Firm); }
bool TWCELegislativeDlg::FirmName(std::int32_t Firm, std::string& Name) {
  TWCEFirmRec rec;
  if (!TWCEFirmBrw::Find(Firm, rec, false)) return false;
  Name = rec.Nazev;
  return true;
}

void TWCELegislativeDlg::SetFirm(std::int32_t Firm) {
  FIdentFirm = Firm;
  std::string name;
  const bool found = Firm != 0 && FirmName(Firm, name);
  FFirm->setText(Firm != 0 ? QString::number(Firm) : QString());
  FFirmName->setText(found ? WQ(name) : Firm != 0 ? QString("????") : QString());
  FFirmInfoBtn->setEnabled(found);
}

void TWCELegislativeDlg::FirmBtnClick() {
  std::int32_t firm = FIdentFirm;
  if (PickFirm(firm)) SetFirm(firm);
}

void TWCELegislativeDlg::Setup(const TWCELegislativeRec& Rec, TWCEMaskActionType aAction, const std::string& aLegName) {
  D = Rec;
  FAction = aAction;
  FLegName = aLegName.empty() ? std::string(WCELegislativeTableName) : aLegName;
  const bool create = FAction == wcematCreate, show = FAction == wcematShow;
  FId->setText(D.Id != 0 ? QString::number(D.Id) : QString());
  FSpecif->setText(WQ(D.Specif));
  FTyp->SetCode(D.Typ);
  FDatum->SetDate(D.Datum != 0 ? D.Datum : Date());
  SetFirm(D.Firm);
  FComment->setPlainText(WQ(D.Comment));
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  const auto user = [&](std::uint32_t U) { return U == 0 ? std::string() : sys ? sys->GetUserName(U) : std::to_string(U); };
  const auto time = [](TDateTime T) { return T == 0 ? std::string() : DateTimeToStr(T, CzechFormatSettings()); };
  FHistory[0]->setText(WQ(user(D.History.CreationUser)));
  FHistory[1]->setText(WQ(time(D.History.CreationTime)));
  FHistory[2]->setText(WQ(user(D.History.UpdateUser)));
  FHistory[3]->setText(WQ(time(D.History.UpdateTime)));
  FId->setReadOnly(!create);
  FLastNumBtn->setVisible(create);
  FUniqNumBtn->setVisible(create);
  FFirstFreeBtn->setVisible(create && !WCESyncShared(WCEGrfDatabase(), FLegName));
  FSpecif->setReadOnly(show);
  FTyp->setEnabled(!show);
  FDatum->setEnabled(!show);
  FFirmBtn->setEnabled(!show);
  FComment->setReadOnly(show);
  FOKBtn->setVisible(!show);
  FCancelBtn->setText(WQ(show ? "Zavřít" : "Návrat"));
  FPages->setCurrentIndex(0);
  RefreshDocButtons();
  if (create) FSpecif->setFocus();
}

void TWCELegislativeDlg::RefreshDocButtons() {
  std::int32_t id = 0;
  WCEIdFromText(WS(FId->text()), id);
  const bool hooked = bool(WCECodeBookHooks().Documents);
  FEditDocBtn->setVisible(hooked && FAction == wcematEdit);
  FEditDocBtn->setEnabled(id != 0);
  FViewDocBtn->setVisible(hooked && id != 0);
  const auto& any = WCECodeBookHooks().AnyDocument;
  FViewDocBtn->setEnabled(id != 0 && any && any(TGrfIdt::Make(0, 0, 0, id), WCEGrfDatabase(), FLegName + "_DC"));
}

void TWCELegislativeDlg::LastNumBtnClick() {
  const Ref<IWCELegislativeFile> db = Db();
  if (!db) return;
  std::int32_t id = 0;
  std::string log;
  if (db->UniqueId(id, log))
    FId->setText(QString::number(id));
  else
    Warning(log);
}

void TWCELegislativeDlg::FirstFreeNumBtnClick() {
  const Ref<IWCELegislativeFile> db = Db();
  if (!db) return;
  std::int32_t start = 0;
  WCEIdFromText(WS(FId->text()), start);
  FId->setText(QString::number(db->FirstFreeNum(start)));
}

void TWCELegislativeDlg::UniqNumBtnClick() {
  static std::mt19937 random{std::random_device{}()};
  FId->setText(QString::number(std::uniform_int_distribution<std::int32_t>(1, 2147483647)(random)));
}

TWCELegislativeRec TWCELegislativeDlg::FromControls() const {
  TWCELegislativeRec e = D;
  std::int32_t id = 0;
  WCEIdFromText(WS(FId->text()), id);
  e.Id = id;
  e.Specif = Trim(WS(FSpecif->text()));
  e.Firm = FIdentFirm;
  e.Typ = static_cast<std::int32_t>(FTyp->Code());
  e.Datum = FDatum->Date();
  e.Comment = WS(FComment->toPlainText());
  return e;
}

bool TWCELegislativeDlg::OKBtnClick() {
  if (FAction == wcematShow) return true;
  TWCELegislativeRec e = FromControls();
  const auto check = [&](bool Confirmed, TWCEConfirmFailure& F) {
    TWCELegislativeCheckFailure failure;
    const TWCELegislativeCheck r = WCELegislativeCheck(FAction, e, D, Db().get(), Confirmed, failure);
    F = {failure.Text, failure.Field};
    return r == wlcOk ? wcrOk : r == wlcAsk ? wcrAsk : wcrRefused;
  };
  if (!WCEConfirmChecks(TWCEConfirmSite{this, FPages, [this](const std::string& T) { Warning(T); },
                                         [this](const std::string& T) { return Question(T); }},
                        check))
    return false;
  WCEConfirmStamp(e.History);
  D = e;
  return true;
}

bool TWCELegislativeDlg::Execute(TWCELegislativeRec& Rec, TWCEMaskActionType aAction, const std::string& aLegName) {
  TWCELegislativeDlg dlg(MainForm());
  dlg.Setup(Rec, aAction, aLegName);
  if (!dlg.ShowModalEx() || aAction == wcematShow) return false;
  Rec = dlg.Record();
  return true;
}

}  // namespace korvi
