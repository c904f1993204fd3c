#include "dbaccess/tables/F_BrwCodeFile.h"

#include <QAction>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {
const char* const CodeListFilterName = "BrwCodeFile";

QString CodeQ(const std::string& S) { return QString::fromStdString(S); }

// A record buffer of the code-list data source that gives its texts back when it goes.
struct TCodeListBuf {
  explicit TCodeListBuf(const Ref<IjivDataSource>& S) : Source(S), Data(static_cast<std::size_t>(S->GetRecordSize()), 0) {}
  TCodeListBuf(const Ref<IjivDataSource>& S, const TCodeFileRec& R) : TCodeListBuf(S) {
    Source->SetValue(Data.data(), "CodeName", TjivValue(R.CodeName));
    Source->SetValue(Data.data(), "CodeCaption", TjivValue(R.CodeCaption));
    Source->SetValue(Data.data(), "Number", TjivValue(R.Number));
    Source->SetValue(Data.data(), "Name", TjivValue(R.Name));
  }
  ~TCodeListBuf() { Source->RecordNull(Data.data()); }
  TCodeFileRec Rec() {
    return {Source->GetTrueValue(Data.data(), "CodeName").AsString(),
            Source->GetTrueValue(Data.data(), "CodeCaption").AsString(),
            Source->GetTrueValue(Data.data(), "Number").AsInteger(), Source->GetTrueValue(Data.data(), "Name").AsString()};
  }
  Ref<IjivDataSource> Source;
  std::vector<std::uint8_t> Data;
};
}  // namespace

TBrwCodeFile::TBrwCodeFile(QWidget* Owner) : TbrwMulti(Owner) {
  setObjectName("BrwCodeFile");
  QToolBar* bar = Toolbar();
  auto add = [&](const char* Name, const char* Text, void (TBrwCodeFile::*Click)()) {
    bar->addSeparator();
    QAction* a = bar->addAction(CodeQ(Text));
    a->setObjectName(Name);
    a->setToolTip(CodeQ(Text));
    connect(a, &QAction::triggered, this, [this, Click] { (this->*Click)(); });
    return a;
  };
  FShowAction = add("mniRecordShow", "Zobrazit", &TBrwCodeFile::RecordShowClick);
  FEditAction = add("mniRecordEdit", "Upravit", &TBrwCodeFile::RecordEditClick);
  FAddAction = add("mniRecordAdd", "Přidat", &TBrwCodeFile::RecordAddClick);
  FDeleteAction = add("mniRecordDelete", "Odstranit", &TBrwCodeFile::RecordDeleteClick);
}

TBrwCodeFile::~TBrwCodeFile() {
  if (FSelectCodeFile) FSelectCodeFile->Close();
}

TWizardFields TBrwCodeFile::CodeWizards() const {
  TWizardFields w(5);
  w[0].Name = "CodeName";
  w[0].Visible = wvNever;
  w[0].SearchConst = FCodeName;
  w[1].Name = "CodeCaption";
  w[1].Visible = wvNever;
  w[2].Name = "Number";
  w[2].LinkIndex = "Number";
  w[2].DefaultIndex = true;
  w[2].Width = 60;
  w[3].Name = "Name";
  w[3].LinkIndex = "Name";
  w[3].Width = 250;
  w[4].Name = "Select";
  w[4].DataType = wtSelect;
  w[4].Width = 20;
  return w;
}

bool TBrwCodeFile::OpenCodeFile(TjivFileType aFileType, const std::string& aDatabaseName,
                                const std::string& aTableName, const std::string& aCodeName, bool CanCreate) {
  FCodeName = aCodeName;
  FDatabaseName = aDatabaseName;
  FTableName = aTableName;
  TJivError error;
  FCodeFile = TCodeFile::Open(aFileType, aDatabaseName, aTableName, CanCreate, error);
  if (!FCodeFile) {
    const int type = static_cast<int>(aFileType);
    MessageJivOpenError(type >= 0 && type < JivFileTypeCount ? JivFileTypeCaptions[type] : "číselník", aDatabaseName,
                        aTableName, JivErrorText(error));
    return false;
  }
  return true;
}

bool TBrwCodeFile::OpenSelection(TjivFileType aFileType) {
  TJivError error;
  FSelectCodeFile = TCodeFile::OpenTemp(aFileType, FDatabaseName, FTableName, error);
  if (!FSelectCodeFile) {
    MessageWarning("Selektivní soubor číselníku nevytvořen!");
    return false;
  }
  return true;
}

template <class F>
auto TBrwCodeFile::Limited(const Ref<IjivDataSource>& List, const Ref<IjivDataSource>& Selection, F Body) {
  // The list's name is data: a quoted literal, never part of the condition's text.
  const std::string condition = QuotedIdent("CodeName") + " = " + QuotedText(FCodeName);
  struct TEnd {
    Ref<IjivDataSource> L, S;
    ~TEnd() {
      for (const Ref<IjivDataSource>& d : {L, S}) try {
          if (d) d->FilterRemove(CodeListFilterName);
        } catch (...) {
        }
    }
  } end{List, Selection};
  List->FilterApply(CodeListFilterName, condition);
  if (Selection) Selection->FilterApply(CodeListFilterName, condition);
  return Body();
}

void TBrwCodeFile::RunExecute(TjivFileType aFileType, const std::string& aDatabaseName, const std::string& aTableName,
                              const std::string& aCodeName, const std::string& aCodeCaption, bool aEditable,
                              bool aMulti) {
  if (!OpenCodeFile(aFileType, aDatabaseName, aTableName, aCodeName, aEditable)) return;
  FEditable = aEditable;
  FCodeCaption = !aCodeCaption.empty() ? aCodeCaption : FCodeFile->CodeCaption(FCodeName);
  const Ref<IjivDataSource> list = FCodeFile->FetchDataSource()->Duplicate();
  if (!aMulti) {
    Limited(list, nullptr, [&] { InternalExecute(list, CodeWizards(), BrowserName(), "", FCodeCaption); });
    return;
  }
  if (!OpenSelection(aFileType)) return;
  const Ref<IjivDataSource> sel = FSelectCodeFile->FetchDataSource();
  Limited(list, sel,
          [&] { InternalMultiExecute(list, sel, CodeWizards(), BrowserName(), "", FCodeCaption); });
}

bool TBrwCodeFile::RunSelect(TjivFileType aFileType, const std::string& aDatabaseName, const std::string& aTableName,
                             const std::string& aCodeName, std::int32_t* aNumber, std::string* aName) {
  if (!OpenCodeFile(aFileType, aDatabaseName, aTableName, aCodeName, false)) return false;
  FCodeCaption = FCodeFile->CodeCaption(FCodeName);
  const Ref<IjivDataSource> list = FCodeFile->FetchDataSource()->Duplicate();
  TCodeFileRec current{FCodeName, std::string(), 0, std::string()};
  if (aNumber) {
    current.Number = *aNumber;
    current.Name = FCodeFile->Name(FCodeName, *aNumber, "");
  } else {
    current.Name = *aName;
    current.Number = FCodeFile->Number(FCodeName, *aName);
  }
  TCodeListBuf rec(list, current);
  const bool ok = Limited(
      list, nullptr, [&] { return InternalSelect(list, CodeWizards(), BrowserName(), "", FCodeCaption, rec.Data.data()); });
  if (!ok) return false;
  const TCodeFileRec chosen = rec.Rec();
  if (aNumber) *aNumber = chosen.Number;
  if (aName) *aName = chosen.Name;
  return true;
}

bool TBrwCodeFile::RunMultiSelect(TjivFileType aFileType, const std::string& aDatabaseName,
                                  const std::string& aTableName, const std::string& aCodeName, TCodeFileRecs& Recs) {
  if (!OpenCodeFile(aFileType, aDatabaseName, aTableName, aCodeName, false)) return false;
  FCodeCaption = FCodeFile->CodeCaption(FCodeName);
  if (!OpenSelection(aFileType)) return false;
  // The given codes start marked: those the list has, as the list stores them.
  for (const TCodeFileRec& r : Recs) {
    TCodeFileRec stored;
    if (FCodeFile->Read(FCodeName, r.Number, stored)) FSelectCodeFile->Write(stored);
  }
  const Ref<IjivDataSource> list = FCodeFile->FetchDataSource()->Duplicate();
  const Ref<IjivDataSource> sel = FSelectCodeFile->FetchDataSource();
  const bool ok = Limited(
      list, sel, [&] { return InternalMultiSelect(list, sel, CodeWizards(), BrowserName(), "", FCodeCaption); });
  if (!ok) return false;
  TCodeFileRecs chosen;
  if (!FSelectCodeFile->ReadAll(FCodeName, chosen) || chosen.empty()) return false;
  Recs = chosen;
  return true;
}

// --- record actions ---

void TBrwCodeFile::UpdateActions() {
  TbrwMulti::UpdateActions();
  const bool focused = Grid()->IsSelected();
  for (QAction* a : {FEditAction, FAddAction, FDeleteAction}) a->setVisible(!FSelectMode);
  FShowAction->setEnabled(focused);
  FAddAction->setEnabled(FEditable);
  FEditAction->setEnabled(FEditable && focused);
  FDeleteAction->setEnabled(FEditable && focused);
}

bool TBrwCodeFile::ReadSelected(TCodeFileRec& Rec) {
  if (!FDataSource) return false;
  TCodeListBuf buf(FDataSource);
  if (!Grid()->GetSelected(buf.Data.data())) {
    RecordError("Záznam se nepodařilo přečíst!", 0);
    return false;
  }
  Rec = buf.Rec();
  return true;
}

void TBrwCodeFile::RecordError(const std::string& What, std::int32_t Number) {
  MessageError("<B>%s</B><BR>%s: <I>%s</I><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>",
               {What, std::string("Číslo"), Format("%d", Number), FDatabaseName, FTableName});
}

void TBrwCodeFile::ArchiveStep(const std::string& Caption, const TCodeFileRec* NewRec, const TCodeFileRec* OldRec) {
  const Ref<IArchiveMgr> archive = TablesArchive();
  if (!archive) return;
  const Ref<IjivDataSource> source = FCodeFile->FetchDataSource();
  archive->MemoryBegin(Caption + FCodeCaption, FDatabaseName);
  std::unique_ptr<TCodeListBuf> n, o;
  if (NewRec) n = std::make_unique<TCodeListBuf>(source, *NewRec);
  if (OldRec) o = std::make_unique<TCodeListBuf>(source, *OldRec);
  archive->MemoryDb(source, TGrfIdt{}, o ? o->Data.data() : nullptr, n ? n->Data.data() : nullptr);
  archive->MemoryEnd();
}

bool TBrwCodeFile::EditRecord(TCodeRecordMode Mode, TCodeFileRec& Rec) {
  TCodeFileRec entered = Rec;
  for (;;) {
    if (!RecordDialog(Mode, entered)) return false;
    if (Mode == crmShow) return false;
    if (Trim(entered.Name).empty()) continue;
    if (Mode == crmEdit) {
      // The index compares names without letter case: a change of case alone is refused too.
      if (entered.Name != Rec.Name && FCodeFile->Exists(FCodeName, entered.Name)) {
        MessageWarning("Název položky číselníku již existuje !<br>Zadejte prosím jiný název.");
        continue;
      }
    } else if (FCodeFile->Exists(FCodeName, entered.Number)) {
      MessageWarning("Číslo položky číselníku již existuje !<br>Zadejte prosím jiné číslo.");
      continue;
    } else if (FCodeFile->Exists(FCodeName, entered.Name)) {
      MessageWarning("Název položky číselníku již existuje !<br>Zadejte prosím jiný název.");
      continue;
    }
    Rec = entered;
    return true;
  }
}

bool TBrwCodeFile::RecordDialog(TCodeRecordMode Mode, TCodeFileRec& Rec) {
  QDialog dlg(this);
  dlg.setObjectName("CodeRecordDlg");
  dlg.setWindowTitle(CodeQ(Mode == crmShow   ? "Zobrazení záznamu číselníku"
                           : Mode == crmEdit ? "Editace záznamu číselníku"
                                             : "Založení záznamu číselníku"));
  auto* layout = new QVBoxLayout(&dlg);
  auto* form = new QFormLayout();
  auto* number = new QLineEdit(CodeQ(Format("%d", Rec.Number)), &dlg);
  number->setObjectName("Number");
  number->setFixedWidth(100);
  number->setValidator(new QIntValidator(number));
  number->setReadOnly(Mode != crmAdd);
  auto* name = new QLineEdit(CodeQ(Rec.Name), &dlg);
  name->setObjectName("Name");
  name->setFixedWidth(250);
  name->setMaxLength(64);
  name->setReadOnly(Mode == crmShow);
  form->addRow(CodeQ("Číslo"), number);
  form->addRow(CodeQ("Název"), name);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* ok = new QPushButton(CodeQ("OK"), &dlg);
  ok->setObjectName("OkBtn");
  ok->setDefault(true);
  auto* cancel = new QPushButton(CodeQ("Návrat"), &dlg);
  cancel->setObjectName("CancelBtn");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  auto update = [&] {
    ok->setEnabled(Mode != crmShow && !name->text().trimmed().isEmpty() &&
                   (Mode != crmAdd || number->hasAcceptableInput()));
  };
  update();
  connect(name, &QLineEdit::textChanged, &dlg, update);
  connect(number, &QLineEdit::textChanged, &dlg, update);
  connect(ok, &QPushButton::clicked, &dlg, [&] {
    if (ok->isEnabled()) dlg.accept();
  });
  connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
  (Mode == crmAdd ? number : name)->setFocus();
  if (dlg.exec() != QDialog::Accepted) return false;
  Rec.Name = name->text().toStdString();
  if (Mode == crmAdd) Rec.Number = number->text().toInt();
  return true;
}

void TBrwCodeFile::RecordShowClick() {
  TCodeFileRec rec;
  if (!ReadSelected(rec)) return;
  EditRecord(crmShow, rec);
}

void TBrwCodeFile::RecordEditClick() {
  if (!FEditable) return;
  TCodeFileRec rec;
  if (!ReadSelected(rec)) return;
  const TCodeFileRec old = rec;
  if (!EditRecord(crmEdit, rec)) return;
  if (!FCodeFile->Write(rec) || (FSelectCodeFile && FSelectCodeFile->Exists(FCodeName, rec.Number) &&
                                 !FSelectCodeFile->Modify(rec))) {
    RecordError("Záznam se nepodařilo zapsat!", rec.Number);
    return;
  }
  ArchiveStep("úprava záznamu číselníku ", &rec, &old);
  TCodeListBuf buf(FDataSource, rec);
  Grid()->RereadFromRecord(buf.Data.data());
  UpdateActions();
}

void TBrwCodeFile::RecordAddClick() {
  if (!FEditable) return;
  TCodeFileRec rec{FCodeName, FCodeCaption, FCodeFile->GetLastNumber(FCodeName), std::string()};
  if (!EditRecord(crmAdd, rec)) return;
  if (!FCodeFile->Add(FCodeName, FCodeCaption, rec.Number, rec.Name)) {
    RecordError("Záznam se nepodařilo zapsat!", rec.Number);
    return;
  }
  ArchiveStep("přidání záznamu číselníku ", &rec, nullptr);
  TCodeListBuf buf(FDataSource, rec);
  Grid()->RereadFromRecord(buf.Data.data());
  UpdateActions();
  RestartRecordCounter();
}

bool TBrwCodeFile::ConfirmDelete(const TCodeFileRec& Rec) {
  return MessageQuestion("Chcete odstranit vybraný záznam?<BR>Číslo: <I>%d<I><BR>Název: <I>%s<I><BR>",
                         {Rec.Number, Rec.Name});
}

void TBrwCodeFile::RecordDeleteClick() {
  if (!FEditable) return;
  TCodeFileRec rec;
  if (!ReadSelected(rec)) return;
  if (!ConfirmDelete(rec)) return;
  const bool inSelection = FSelectCodeFile && FSelectCodeFile->Exists(FCodeName, rec.Number);
  if (!FCodeFile->Delete(FCodeName, rec.Number) ||
      (inSelection && !FSelectCodeFile->Delete(FCodeName, rec.Number))) {
    RecordError("Záznam se nepodařilo smazat!", rec.Number);
    return;
  }
  ArchiveStep("vymazání záznamu číselníku ", nullptr, &rec);
  if (MultiMode() && ShowingSelected() && Grid()->RootNodeCount() <= 1) {
    SetShowingSelected(false);
    ChangeDataSource(FListSource);
    return;
  }
  TCodeListBuf buf(FDataSource, rec);
  Grid()->RereadFromRecord(buf.Data.data());
  UpdateActions();
  RestartRecordCounter();
}

}  // namespace korvi
