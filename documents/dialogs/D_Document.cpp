#include "documents/dialogs/D_Document.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "base/R_Conv.h"
#include "documents/R_DocContent.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/dialogs/R_DocDialogs.h"
#include "ui/R_Msg.h"

namespace korvi {

using namespace docdlg;

namespace {

const char* const RootTopic = "Základní téma";

QLabel* Marker(QWidget* Parent) {
  auto* l = new QLabel(Parent);
  l->setFixedWidth(16);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

}  // namespace

TfrmDocument::TfrmDocument(QWidget* Owner, bool Edit, Ref<TDocumentSiteFile> DocSite,
                           std::vector<TDocumentSiteRec> Recs)
    : TxForm(Owner), FEdit(Edit), FDocSite(std::move(DocSite)), FRecs(std::move(Recs)) {
  setObjectName("frmDocument");
  setWindowTitle(Q("Editace dokumentu"));
  FormStorage().SetUseCfg(true);
  auto* top = new QVBoxLayout(this);
  pgc = new QTabWidget(this);
  top->addWidget(pgc);
  auto* general = new QWidget(pgc);
  pgc->addTab(general, Q("Obecné"));
  auto* form = new QFormLayout(general);
  auto row = [&](const char* Label, QWidget* W, QLabel* Mark) {
    auto* h = new QHBoxLayout;
    h->addWidget(W, 1);
    if (Mark) h->addWidget(Mark);
    form->addRow(Q(Label), h);
  };
  ediSite = new QLineEdit(general);
  ediSite->setReadOnly(true);
  row("Úložiště", ediSite, nullptr);
  ediName = new QLineEdit(general);
  ediName->setReadOnly(true);
  row("Název", ediName, nullptr);
  ediTopic = new QComboBox(general);
  ediTopic->setEditable(false);  // topics are chosen, not typed
  row("Téma", ediTopic, mrkTopic = Marker(general));
  ediDocType = new QComboBox(general);
  for (int t = 0; t < DocumentTypeCount; ++t)
    ediDocType->addItem(Q(DocumentTypeInfo(static_cast<TDocumentType>(t)).Name));
  ediDocType->setEnabled(false);
  row("Typ", ediDocType, nullptr);
  ediSize = new QLabel(general);
  row("Velikost [B]", ediSize, nullptr);
  ediCaption = new QLineEdit(general);
  ediCaption->setMaxLength(100);
  ediCaption->setPlaceholderText(Q("povinný údaj"));
  row("Popis", ediCaption, mrkCaption = Marker(general));
  auto* dt = new QWidget(general);
  auto* dth = new QHBoxLayout(dt);
  dth->setContentsMargins(0, 0, 0, 0);
  ediAcquisitionDate = new QDateEdit(dt);
  ediAcquisitionDate->setDisplayFormat("d.M.yyyy");
  ediAcquisitionDate->setCalendarPopup(true);
  // A head without a date holds 0, the first day of the date-time scale: the edit's lowest date
  // stands for it and shows nothing, and so does the time beside it.
  ediAcquisitionDate->setMinimumDate(DateOf(0));
  ediAcquisitionDate->setSpecialValueText(QStringLiteral(" "));
  ediAcquisitionTime = new QTimeEdit(dt);
  ediAcquisitionTime->setDisplayFormat("H:mm:ss");
  dth->addWidget(ediAcquisitionDate, 1);
  dth->addWidget(ediAcquisitionTime, 1);
  row("Datum zpracování", dt, mrkAcquisition = Marker(general));
  ediComment = new QPlainTextEdit(general);
  row("Poznámka", ediComment, mrkComment = Marker(general));

  // The history page is filled for one document but kept hidden, as the form was designed.
  tshHistory = new QWidget(this);
  auto* hf = new QFormLayout(tshHistory);
  edtCreationUserName = new QLineEdit(tshHistory);
  edtCreationTime = new QLineEdit(tshHistory);
  edtUpdateUserName = new QLineEdit(tshHistory);
  edtUpdateTime = new QLineEdit(tshHistory);
  for (QLineEdit* e : {edtCreationUserName, edtCreationTime, edtUpdateUserName, edtUpdateTime}) e->setReadOnly(true);
  hf->addRow(Q("Založil"), edtCreationUserName);
  hf->addRow(Q("Datum založení"), edtCreationTime);
  hf->addRow(Q("Aktualizoval"), edtUpdateUserName);
  hf->addRow(Q("Datum aktualizace"), edtUpdateTime);
  tshHistory->hide();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  sbtOK = new QPushButton(Q("OK"), this);
  sbtOK->setDefault(true);
  sbtCancel = new QPushButton(Q("Návrat"), this);
  buttons->addWidget(sbtOK);
  buttons->addWidget(sbtCancel);
  top->addLayout(buttons);
  connect(sbtOK, &QPushButton::clicked, this, [this] {
    if (ediCaption->text().trimmed().isEmpty() && FRecs.size() == 1) {
      MessageWarning("Popis dokumentu je povinný údaj.");
      ediCaption->setFocus();
      return;
    }
    SetModalResult(mrOk);
  });
  connect(sbtCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

  auto changed = [this](TValueState& S) {
    return [this, &S] {
      if (FFilling) return;
      S.Changed = true;
      UpdateMarkers();
    };
  };
  connect(ediTopic, &QComboBox::currentIndexChanged, this, changed(chgTopic));
  connect(ediCaption, &QLineEdit::textChanged, this, changed(chgCaption));
  connect(ediAcquisitionDate, &QDateEdit::dateChanged, this, changed(chgAcquisition));
  connect(ediAcquisitionDate, &QDateEdit::dateChanged, this, [this] { ShowEmptyTime(); });
  connect(ediAcquisitionTime, &QTimeEdit::timeChanged, this, changed(chgAcquisition));
  connect(ediComment, &QPlainTextEdit::textChanged, this, changed(chgComment));
  resize(460, 360);
}

bool TfrmDocument::AcquisitionEmpty() const {
  return ediAcquisitionDate->date() == ediAcquisitionDate->minimumDate();
}

void TfrmDocument::ShowEmptyTime() {
  // The time's lowest value is midnight, a real time of a real date: blank only beside no date.
  ediAcquisitionTime->setSpecialValueText(AcquisitionEmpty() ? QStringLiteral(" ") : QString());
}

void TfrmDocument::UpdateMarkers() {
  // "=" all heads agree, "≠" they differ, "✎" the user's value goes into every head.
  auto show = [](QLabel* L, const TValueState& S) {
    L->setText(S.Changed ? QString::fromUtf8("✎") : S.Equivalent ? QStringLiteral("=") : QString::fromUtf8("≠"));
    L->setToolTip(S.Changed ? Q("Změněno pro všechny dokumenty")
                            : S.Equivalent ? Q("Stejné ve všech dokumentech") : Q("Dokumenty se liší"));
  };
  show(mrkTopic, chgTopic);
  show(mrkCaption, chgCaption);
  show(mrkAcquisition, chgAcquisition);
  show(mrkComment, chgComment);
}

void TfrmDocument::DoBeforeExecute() {
  FFilling = true;
  const TDocumentSiteRec& first = FRecs.front();
  ediSite->setText(Q(FDocSite ? JivFullNameText(TJivFullName::Make(FDocSite->DatabaseName(), FDocSite->TableName(), ""))
                              : std::string()));
  ediTopic->clear();
  FTopicCodes.clear();
  ediTopic->addItem(Q(RootTopic));
  FTopicCodes.push_back(0);
  int chosen = 0;
  if (FDocSite)
    for (const auto& t : FDocSite->ReadTopics()) {
      if (t.Code == first.Topic) chosen = ediTopic->count();
      ediTopic->addItem(Q(t.Name));
      FTopicCodes.push_back(t.Code);
    }
  ediTopic->setCurrentIndex(chosen);
  ediCaption->setText(Q(first.Caption));
  ediAcquisitionDate->setDate(DateOf(first.AcquisitionDate));
  ediAcquisitionTime->setTime(TimeOf(first.AcquisitionDate));
  ShowEmptyTime();
  ediComment->setPlainText(Q(first.Comment));
  ediTopic->setEnabled(FEdit);
  for (QWidget* w : std::initializer_list<QWidget*>{ediCaption, ediAcquisitionDate, ediAcquisitionTime})
    w->setEnabled(true);
  ediCaption->setReadOnly(!FEdit);
  ediAcquisitionDate->setReadOnly(!FEdit);
  ediAcquisitionTime->setReadOnly(!FEdit);
  ediComment->setReadOnly(!FEdit);
  const bool several = FRecs.size() >= 2;
  for (QLabel* m : {mrkTopic, mrkCaption, mrkAcquisition, mrkComment}) m->setVisible(several);
  if (!several) {
    ediSize->setText(Q(FormatNumber(static_cast<double>(first.Size), 0, false) + " B"));
    ediDocType->setCurrentIndex(first.DocType < ediDocType->count() ? first.DocType : 0);
    ediName->setText(Q(first.SourceName));
    Ref<ISysAdminMgr> admin = TablesSysAdmin();
    auto user = [&](std::uint32_t U) { return admin ? admin->GetUserName(U) : std::to_string(U); };
    auto when = [](TDateTime D) {
      if (D == 0) return std::string();
      return (DateOf(D).toString("d.M.yyyy") + " " + TimeOf(D).toString("H:mm:ss")).toStdString();
    };
    edtCreationUserName->setText(Q(user(first.History.CreationUser)));
    edtCreationTime->setText(Q(when(first.History.CreationTime)));
    edtUpdateUserName->setText(Q(user(first.History.UpdateUser)));
    edtUpdateTime->setText(Q(when(first.History.UpdateTime)));
  } else {
    ediSize->clear();
    ediName->clear();
    ediDocType->setCurrentIndex(-1);
    chgTopic = chgCaption = chgAcquisition = chgComment = TValueState{};
    for (std::size_t i = 1; i < FRecs.size(); ++i) {
      const TDocumentSiteRec &a = FRecs[i - 1], &b = FRecs[i];
      if (a.Topic != b.Topic) chgTopic.Equivalent = false;
      if (a.Caption != b.Caption) chgCaption.Equivalent = false;
      if (a.AcquisitionDate != b.AcquisitionDate) chgAcquisition.Equivalent = false;
      if (a.Comment != b.Comment) chgComment.Equivalent = false;
    }
  }
  chgTopic.Changed = chgCaption.Changed = chgAcquisition.Changed = chgComment.Changed = false;
  UpdateMarkers();
  sbtOK->setVisible(FEdit);
  FFilling = false;
}

std::vector<TDocumentSiteRec> TfrmDocument::ApplyEdits() {
  std::vector<TDocumentSiteRec> out = FRecs;
  const bool one = out.size() == 1;
  std::int32_t topic = 0;
  if (one || chgTopic.Changed) {
    const int i = ediTopic->currentIndex();
    const std::string path = i <= 0 ? std::string() : S(ediTopic->itemText(i));
    // A topic is looked up by its path and created when it went meanwhile.
    if (!path.empty() && FDocSite) {
      topic = FDocSite->FindTopic(path);
      if (topic < 0) topic = FDocSite->WriteTopic(path);
      if (topic < 0) topic = 0;
    }
  }
  const TDateTime acquisition =
      AcquisitionEmpty() ? 0 : DateTimeOf(ediAcquisitionDate->date(), ediAcquisitionTime->time());
  TDateTime now = 0;
  if (Ref<IAsc> asc = TablesASC()) now = asc->ServerTime();
  else now = DateTimeOf(QDate::currentDate(), QTime::currentTime());
  std::uint32_t user = 0;
  if (Ref<ISysAdminMgr> admin = TablesSysAdmin()) user = admin->ActiveUser();
  for (TDocumentSiteRec& r : out) {
    if (one || chgTopic.Changed) r.Topic = topic;
    if (one || chgCaption.Changed) r.Caption = S(ediCaption->text());
    if (one || chgAcquisition.Changed) r.AcquisitionDate = acquisition;
    if (one || chgComment.Changed) r.Comment = S(ediComment->toPlainText());
    r.History.UpdateUser = user;
    r.History.UpdateTime = now;
  }
  return out;
}

bool TfrmDocument::Execute(bool Edit, const Ref<TDocumentSiteFile>& DocSite, std::vector<TDocumentSiteRec>& Recs,
                           const std::string& aCaption) {
  if (Recs.empty()) {
    MessageWarning("TfrmDocument.Execute: žádné záznamy");
    return false;
  }
  std::vector<TDocumentSiteRec> result;
  const bool ok = ExecuteInstance(
      [&]() -> TxForm* {
        auto* f = new TfrmDocument(MainForm(), Edit, DocSite, Recs);
        if (!aCaption.empty()) f->setWindowTitle(Q(aCaption));
        f->DoBeforeExecute();
        QObject::connect(f, &QDialog::finished, f, [f, &result](int R) {
          if (R == mrOk) result = f->ApplyEdits();
        });
        return f;
      },
      "TfrmDocument");
  if (!ok || !Edit || result.empty()) return false;
  Recs = std::move(result);
  return true;
}

}  // namespace korvi
