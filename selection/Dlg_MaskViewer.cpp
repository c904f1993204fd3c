#include "selection/Dlg_MaskViewer.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "dbaccess/tables/I_CompanyRegister.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "dbaccess/tables/S_Template.h"
#include "printing/C_MaskWizard.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "selection/Ed_SqlWizard.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr int MaskQueryTimeOutMs = 60000;
constexpr const char* OpenFailed =
    "<B>Nepodařilo se otevřít %s ...</B><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I><BR>Popis chyby: <I>%s</I>";

std::string Upper(const std::string& S) { return UpperCase(S); }

std::string ReplaceIdentity(std::string Text, const TGrfIdt& Idt) {
  for (const auto& [name, value] : {std::pair<const char*, std::int64_t>{"%KIND%", Idt.Kind},
                                    {"%LEVEL%", Idt.Level},
                                    {"%SPECIF%", Idt.Specif},
                                    {"%NUMBER%", Idt.Number}})
    Text = StringReplaceAll(Text, name, std::to_string(value), true);
  return Text;
}

int FieldOf(const TjivFields& Fields, const char* Name) {
  for (std::size_t i = 0; i < Fields.size(); ++i)
    if (AnsiSameText(Fields[i].Name, Name)) return static_cast<int>(i);
  return -1;
}

}  // namespace

bool IsMaskViewerQuery(const std::string& TableNameOrSqlQuery) {
  const std::string u = Upper(TableNameOrSqlQuery);
  return u.find("SELECT") != std::string::npos && u.find("FROM") != std::string::npos;
}

std::string ExpandMaskViewerQuery(const std::string& Sql, const TGrfIdt& Idt) {
  const std::string text = ReplaceIdentity(Trim(Sql), Idt);
  std::string error;
  if (!IsOneSqlSelect(text, error)) {
    std::size_t end = 0;
    while (end < text.size() && static_cast<unsigned char>(text[end]) > ' ') ++end;
    throw EMsg(Format("<B>Nepovolený příkaz v SQL dotazu!</B><BR>Příkaz: <I>%s</I>", text.substr(0, end)));
  }
  return text;
}

TDbMask MaskForObject(TDbMask Mask, const TGrfIdt& Idt) {
  for (TMaskControl& c : Mask.Controls)
    if (!c.Sql.empty()) c.Sql = ReplaceIdentity(c.Sql, Idt);
  return Mask;
}

TDbMask DefaultDbMask(const TjivFields& Fields) {
  TDbMask m;
  m.Title = "Záznam";
  int top = 8;
  for (const TjivField& f : Fields) {
    if (f.Mode != fmData) continue;
    TMaskControlKind kind = mckEdit;
    switch (f.DataType) {
      case jivBoolean: kind = mckCheck; break;
      case jivDate: kind = mckDate; break;
      case jivAnsiText: case jivUniText: kind = mckMemo; break;
      case jivByte: case jivWord16: case jivWord32: case jivInt8: case jivInt16: case jivInt32: case jivInt64:
      case jivAutoInc: case jivSingle: case jivDouble: case jivExtended:
        kind = mckNumber;
        break;
      case jivBlob: case jivPicture: case jivByteArray: case jivUnknown: case jivUnused1: case jivUnused2:
      case jivUnused3:
        continue;
      default: break;
    }
    TMaskControl label;
    label.Kind = mckLabel;
    label.Caption = f.Caption.empty() ? f.Name : f.Caption;
    label.Left = 8;
    label.Top = top + 3;
    label.Width = 150;
    m.Controls.push_back(label);
    TMaskControl c;
    c.Kind = kind;
    c.Field = f.Name;
    c.Caption = kind == mckCheck ? label.Caption : std::string();
    c.Left = 164;
    c.Top = top;
    c.Width = 230;
    c.Height = kind == mckMemo ? 60 : 22;
    if (kind == mckNumber) {
      c.Decimals = f.DataType == jivSingle || f.DataType == jivDouble || f.DataType == jivExtended ? 3 : 0;
      c.Min = -1e15;
      c.Max = 1e15;
    }
    m.Controls.push_back(c);
    top += c.Height + 6;
  }
  m.Width = 410;
  m.Height = std::min(std::max(top + 8, 60), DbMaskMaxSize);
  return m;
}

TfrmMaskViewer::TfrmMaskViewer(QWidget* Owner, const std::string& SessionName, const std::string& DatabaseName,
                               const std::string& TableNameOrSqlQuery, const std::string& Password, const TGrfIdt& Idt)
    : TxForm(Owner), FSessionName(SessionName), FDatabaseName(DatabaseName), FPassword(Password), FIdt(Idt) {
  setObjectName("frmMaskViewer");
  setWindowTitle(QString::fromUtf8("Prohlížení databáze objektu "));
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || !jiv->SessionExists(SessionName)) throw EMsg(Format("Session <I>%s</I> neexistuje.", SessionName));
  Ref<IjivSession> sess = jiv->Session(SessionName);
  if (!sess || !sess->DatabaseExists(DatabaseName))
    throw EMsg(Format("Databáze <I>%s</I> neexistuje.", DatabaseName));
  if (IsMaskViewerQuery(TableNameOrSqlQuery)) {
    const std::string q = ExpandMaskViewerQuery(TableNameOrSqlQuery, Idt);
    FDataSource = jiv->ExecQuery(SessionName, DatabaseName, Password, q, MaskQueryTimeOutMs);
    if (!FDataSource)
      throw EMsg(Format("<B>Chyba při vykonávání SQL dotazu</B><BR>Databáze: <I>%s</I><BR>Dotaz: <I>%s</I><BR>Popis "
                        "chyby: <I>%s</I>",
                        DatabaseName, q, jiv->LastErrorStr()));
  } else {
    FTableName = TableNameOrSqlQuery;
    FDataSource = jiv->TableOpen(SessionName, DatabaseName, FTableName, Password);
    if (!FDataSource) throw EMsg(Format(OpenFailed, "databázový soubor", DatabaseName, FTableName, jiv->LastErrorStr()));
  }
  Ref<ITableMgrs> mgrs = TableMgrs();
  if (!mgrs || !mgrs->Template()) {
    Ref<IAsc> asc = TablesASC();
    throw EMsg(Format(OpenFailed, "soubor šablon", asc ? asc->CfgDbName() : std::string(), "Template", ""));
  }
  auto* lay = new QVBoxLayout(this);
  FMaskWizard = new TcrMaskWizard(this);
  FMaskWizard->setObjectName("MaskWizard");
  // Companies come from the database tools' current company register: a sharing's own while its
  // records are shown.
  FMaskWizard->SetOnGetCompanyFileValue(
      [](QWidget*, const std::string& FieldName, const std::string& CodeBook, std::uint32_t Number) {
        // Unassigned unless the register holds the company (it leaves the value as it is).
        TjivValue value;
        if (const Ref<ICompanyRegister> reg = CurrentCompanyRegister())
          reg->CompanyFieldValue(CodeBook, Number, FieldName, value);
        return value;
      });
  lay->addWidget(FMaskWizard, 1);
  auto* buttons = new QHBoxLayout;
  buttons->setObjectName("pnlButtons");
  buttons->addStretch(1);
  FOk = new QPushButton(QString::fromUtf8("OK"), this);
  FOk->setObjectName("sbtOK");
  FCancel = new QPushButton(QString::fromUtf8("Návrat"), this);
  FCancel->setObjectName("sbtCancel");
  FClose = new QPushButton(QString::fromUtf8("Zavřít"), this);
  FClose->setObjectName("sbtClose");
  for (QPushButton* b : {FOk, FCancel, FClose}) buttons->addWidget(b);
  lay->addLayout(buttons);
  connect(FOk, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(FCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(FClose, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  FRec.assign(static_cast<std::size_t>(FDataSource->GetRecordSize()), 0);
}

TfrmMaskViewer::~TfrmMaskViewer() {
  if (FDataSource) {
    FDataSource->RecordNull(FRec.data());
    CloseAndNil(FDataSource);
  }
}

void TfrmMaskViewer::Prepare(const std::string& MaskName, TViewerMode Mode) {
  FMaskName = MaskName;
  FMode = Mode;
  const std::string title = FIdt.ToString() + " .. " +
                            (Mode == vmEdit ? "Editace databáze objektu " : "Prohlížení databáze objektu ");
  setWindowTitle(QString::fromStdString(title));
  FOk->setVisible(Mode == vmEdit);
  FCancel->setVisible(Mode == vmEdit);
  FClose->setVisible(Mode == vmView);
  // A company is chosen only where the record is edited.
  if (Mode == vmEdit)
    FMaskWizard->SetOnSelectCompanyFileId([](QWidget*, const std::string& CodeBook, std::uint32_t& Number) {
      const Ref<ICompanyRegister> reg = CurrentCompanyRegister();
      return reg && reg->SelectCompany(CodeBook, Number);
    });
  else
    FMaskWizard->SetOnSelectCompanyFileId(nullptr);
  LoadMask(MaskName);
  resize(FMaskWizard->Mask().Width + 20 + 20, FMaskWizard->Mask().Height + 60);
  LoadRecord();
  FMaskWizard->setEnabled(true);
}

void TfrmMaskViewer::LoadMask(const std::string& MaskName) {
  TDbMask mask;
  bool designed = false;
  Ref<ITableMgrs> mgrs = TableMgrs();
  Ref<ITemplateMgr> store = mgrs ? mgrs->Template() : nullptr;
  std::string data, error;
  if (store && !MaskName.empty() && store->Read(tmDbMask, "SGF", tacCommon, MaskName, data))
    designed = DbMaskFromXml(data, mask, error);
  if (!designed) mask = DefaultDbMask(FDataSource->GetFields());
  mask = MaskForObject(std::move(mask), FIdt);
  if (!FMaskWizard->LoadMask(mask, FDataSource, error) && designed) {
    // A designed mask that does not fit the source: the source's own fields instead.
    FMaskWizard->LoadMask(MaskForObject(DefaultDbMask(FDataSource->GetFields()), FIdt), FDataSource, error);
  }
}

void TfrmMaskViewer::LoadRecord() {
  FFound = false;
  const TjivFields fields = FDataSource->GetFields();
  const int k = FieldOf(fields, "Kind"), l = FieldOf(fields, "Level"), s = FieldOf(fields, "Specif"),
            n = FieldOf(fields, "Number");
  const bool keyed = k >= 0 && l >= 0 && s >= 0 && n >= 0;
  FDataSource->RecordNull(FRec.data());
  // The table's cursor stays on the record found, for the write of the edit mode.
  FDataSource->First();
  std::vector<std::uint8_t> rec(FRec.size(), 0);
  do {
    if (!FDataSource->RecordRead(rec.data(), true)) break;
    const bool match = !keyed || (FDataSource->GetValue(rec.data(), k).AsInt64() == FIdt.Kind &&
                                  FDataSource->GetValue(rec.data(), l).AsInt64() == FIdt.Level &&
                                  FDataSource->GetValue(rec.data(), s).AsInt64() == FIdt.Specif &&
                                  FDataSource->GetValue(rec.data(), n).AsInt64() == FIdt.Number);
    if (match) {
      FDataSource->RecordCopy(rec.data(), FRec.data(), true);
      FFound = true;
      FDataSource->RecordNull(rec.data());
      break;
    }
    FDataSource->RecordNull(rec.data());
  } while (FDataSource->Next());
  FMaskWizard->ShowRecord(FRec.data());
}

bool TfrmMaskViewer::SaveRecord() {
  Ref<IjivTable> table = QueryInterface<IjivTable>(FDataSource);
  if (!table || FTableName.empty()) {
    MessageError("Výsledek SQL dotazu nelze zapsat.");
    return false;
  }
  std::vector<std::uint8_t> buf(FRec.size(), 0);
  table->RecordCopy(FRec.data(), buf.data(), true);
  FMaskWizard->StoreRecord(buf.data());
  const bool written = FFound && table->RecordModify(buf.data(), true);
  if (!written)
    MessageError(Format("<B>Záznam se nepodařilo zapsat!</B><BR>%s: <I>%s</I><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>",
                        "Idt", FIdt.ToString(), FDatabaseName, FTableName));
  else
    table->RecordCopy(buf.data(), FRec.data(), true);
  table->RecordNull(buf.data());
  return written;
}

void TfrmMaskViewer::OkClick() {
  if (FMode == vmEdit && !SaveRecord()) return;  // the form stays open
  SetModalResult(mrOk);
}

bool TfrmMaskViewer::Execute(const std::string& MaskName, const std::string& SessionName,
                             const std::string& DatabaseName, const std::string& TableNameOrSqlQuery,
                             const std::string& Password, const TGrfIdt& Idt, const Ref<IGrfObject>& GrfObject,
                             TViewerMode Mode, const TDocumentationShowEvent& DocumentationShow) {
  (void)GrfObject;
  (void)DocumentationShow;
  try {
    TfrmMaskViewer dlg(MainForm(), SessionName, DatabaseName, TableNameOrSqlQuery, Password, Idt);
    dlg.FormStorage().SetSection(dlg.FormStorage().Section() + "\\" + MaskName);
    dlg.Prepare(MaskName, Mode);
    return dlg.ShowModalEx();
  } catch (const EMsg& e) {
    e.Show();
    return false;
  } catch (const std::exception& e) {
    ShowUnexpectedException("TfrmMaskViewer", e);
    return false;
  }
}

}  // namespace korvi
