#include "greenery/Korvi_MaskDlg.h"

#include <cmath>

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QHeaderView>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/R_Conv.h"
#include "dbaccess/T_JIV.h"
#include "greenery/Korvi_BioKindDlg.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_KindDlgParts.h"
#include "greenery/Korvi_MaskRuns.h"
#include "greenery/Korvi_OblastDlg.h"
#include "greenery/Korvi_StromDlg.h"
#include "greenery/Korvi_SvazitostDlg.h"
#include "greenery/Korvi_T_Db.h"
#include "greenery/Korvi_TechKindDlg.h"
#include "greenery/Korvi_WCEData.h"
#include "greenery/maintenance/R_UdrzbaRun.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/F_WCEHistoryBrw.h"
#include "economics/R_WCECodeBookKit.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/R_Msg.h"
#include "layers/grf/S_DbFile.h"
#include "objects/R_GrfAttr.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "ui/crCodeBook.h"
#include "ui/crCodeSet.h"
#include "ui/crDateEdit.h"
#include "ui/crEdit.h"
#include "ui/crMemo.h"
#include "ui/crNumericEdit.h"

namespace korvi {

std::function<std::string(std::uint32_t)> TMaskDlg::UserName;
std::function<std::string(std::int32_t)> TMaskDlg::CadasterName;
std::function<std::string(std::int32_t)> TMaskDlg::StreetName;
std::function<std::string(std::int32_t)> TMaskDlg::DistrictName;
std::function<bool(std::int32_t&)> TMaskDlg::ChooseOblast;

namespace {

// The levels whose masks carry the administration items and so the common items.
bool ObjMaskLevel(std::uint16_t L) {
  return L == 30 || L == 40 || L == 50 || L == 60 || L == 61 || L == 62 || L == 70 || L == 73 || L == 80 ||
         L == 90 || L == 100 || (L >= 111 && L <= 118) || (L >= 122 && L <= 126) || L == 130 ||
         (L >= 140 && L <= 142) || L == 150 || L == 161;
}

TcrEdit* ReadOnlyEdit(int Width = 0) {
  auto* e = new TcrEdit;
  e->SetReadOnly(true);
  if (Width > 0) e->setFixedWidth(Width);
  return e;
}

QToolButton* SmallButton(const char* Text, const char* Hint) {
  auto* b = new QToolButton;
  b->setText(QString::fromUtf8(Text));
  b->setToolTip(QString::fromUtf8(Hint));
  return b;
}

std::string DateTimeText(TDateTime T) { return T == 0 ? std::string() : DateTimeToStr(T); }

const char* const KindNames[] = {"???", "Bod", "Linie", "Plocha", "Text", "Elipsa", "Kóta", "Obrázek", "Skupina",
                                 "Oblouk"};

}  // namespace

// --- TMaskDlg ---------------------------------------------------------------------------------

TMaskDlg::TMaskDlg(TKorviGrfAppInterface* App, std::uint16_t Level)
    : TxForm(MainForm()), FApp(App), FLevel(Level) {
  const TKorviDatabaseDef* def = KorviDatabase(Level);
  FBuf.assign(def ? static_cast<std::size_t>(def->Rec.RecordSize) : 0, 0);
  FlevelName = App ? App->GetLevel(Level).Name : std::string();

  auto* all = new QVBoxLayout(this);
  FTopPanel = new QVBoxLayout;
  all->addLayout(FTopPanel);
  pgcData = new QTabWidget;
  all->addWidget(pgcData, 1);

  pgeMain = new QWidget;
  FMainGrid = new QGridLayout(pgeMain);
  FMainGrid->setColumnStretch(1, 1);
  pgcData->addTab(pgeMain, QString::fromUtf8("Hlavní"));

  pgeComment = new QWidget;
  auto* comment = new QVBoxLayout(pgeComment);
  memComment = new TcrMemo;
  comment->addWidget(memComment);
  pgcData->addTab(pgeComment, QString::fromUtf8("Poznámka"));

  pgeHistory = new QWidget;
  auto* history = new QGridLayout(pgeHistory);
  edtCreationUserName = ReadOnlyEdit();
  dtCreationDate = ReadOnlyEdit();
  edtUpdateUserName = ReadOnlyEdit();
  dtUpdateDate = ReadOnlyEdit();
  AddRow(history, "Založil", edtCreationUserName);
  AddRow(history, "Datum založení", dtCreationDate);
  AddRow(history, "Aktualizoval", edtUpdateUserName);
  AddRow(history, "Datum aktualizace", dtUpdateDate);
  history->setRowStretch(4, 1);
  pgcData->addTab(pgeHistory, QString::fromUtf8("Historie"));

  auto* buttons = new QHBoxLayout;
  ButtonRow = buttons;
  sbtClip = SmallButton("S+", "Doplnění společných položek ze schránky");
  sbtLoadClip = SmallButton("S", "Uložení společných položek do schránky");
  CopyBtn = SmallButton("K", "Uložení obsahu do schránky");
  PasteBtn = SmallButton("V", "Přenesení obsahu ze schránky");
  for (QToolButton* b : {sbtClip, sbtLoadClip, CopyBtn, PasteBtn}) buttons->addWidget(b);
  buttons->addStretch();
  OKBtn = new QPushButton("OK");
  CancelBtn = new QPushButton(QString::fromUtf8("Návrat"));
  OKBtn->setDefault(true);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  all->addLayout(buttons);

  QObject::connect(OKBtn, &QPushButton::clicked, [this] { OKBtnClick(); });
  QObject::connect(CancelBtn, &QPushButton::clicked, [this] { SetModalResult(mrCancel); });
  QObject::connect(sbtClip, &QToolButton::clicked, [this] { sbtClipClick(); });
  QObject::connect(sbtLoadClip, &QToolButton::clicked, [this] { sbtLoadClipClick(); });
  QObject::connect(CopyBtn, &QToolButton::clicked, [this] { CopyBtnClick(); });
  QObject::connect(PasteBtn, &QToolButton::clicked, [this] { PasteBtnClick(); });
}

TMaskDlg::~TMaskDlg() {
  ReleaseBuffer();
  // The table was opened for this mask alone.
  if (FDB) FDB->Close();
}

void TMaskDlg::ReleaseBuffer() {
  if (FDB && !FBuf.empty()) FDB->RecordNull(FBuf.data());
}

bool TMaskDlg::FieldRight(const std::string& Item) {
  Ref<IGrfAppEnv> env = FApp ? FApp->Env() : nullptr;
  return env && env->HasRight("AppDb\\" + std::to_string(FLevel) + "\\" + Item);
}

bool TMaskDlg::OpenTable(bool CanCreate) {
  if (FBuf.empty() || !FApp) return false;
  if (FDB) {
    // A mask run again lets go of the table of its last run.
    ReleaseBuffer();
    std::fill(FBuf.begin(), FBuf.end(), 0);
    FDB->Close();
  }
  Ref<IDbFile> db = FApp->PrimaryWorkDatabase(FLevel, CanCreate, true);
  FDB = Ref<IKorviGrfDbFile>(dynamic_cast<IKorviGrfDbFile*>(db.get()));
  return static_cast<bool>(FDB);
}

bool TMaskDlg::ReadRecord(const TGrfIdt& Idt) {
  ReleaseBuffer();
  std::fill(FBuf.begin(), FBuf.end(), 0);
  return FDB->Read(Idt, FBuf.data(), true);
}

void TMaskDlg::SetCaption(const char* ActionText) {
  Ref<ILayerGrfApp> layer = FApp && FApp->Env() ? FApp->Env()->LayerGrf() : nullptr;
  Ref<INVLevels> levels = layer ? layer->WorkLevelObj() : nullptr;
  std::string name = levels ? levels->GetLevelShortName(FLevel, "", false) : std::string();
  if (name.empty()) name = FApp ? FApp->GetLevelShortName(FLevel) : std::string();
  std::string number = std::to_string(FObj ? FObj->Number() : 0);
  if (FLevel == 125 && FObj) {
    const int kind = FObj->Kind();
    number = std::string(KindNames[kind >= 0 && kind <= 9 ? kind : 0]) + "/" + number;
  }
  setWindowTitle(QString::fromStdString(name + ActionText + " " + (layer ? layer->WorkTableName() : std::string()) +
                                        " (gr.č.: " + number + ")"));
}

bool TMaskDlg::Execute(TMaskActionType Action, Ref<IGrfObject>& Obj, const TCarryRec& Carry) {
  FAction = Action;
  FObj = Obj;
  if (!FObj || !OpenTable(Action != matShow)) return false;
  const TGrfIdt idt = FObj->Idt();
  switch (Action) {
    case matShow:
      SetCaption(" - prohlížení");
      if (!ReadRecord(idt)) {
        Warning("Databáze pro prvek " + std::to_string(FLevel) + ":" + std::to_string(idt.Number) + " nenalezena");
        return false;
      }
      break;
    case matEdit:
    case matCarry:
      SetCaption(" - editace");
      if (!ReadRecord(idt)) {
        if (!Question("Datový záznam nenalezen, založit nový?")) return false;
        FAction = matReparation;
        SetDbRecIdt(Data(), idt);
      }
      SetCarry(Carry);
      break;
    case matCreate:
      SetCaption(" - zakládání");
      SetDbRecIdt(Data(), idt);
      SetCarry(Carry);
      break;
    default: break;
  }
  const bool confirmed = Action == matCarry || ShowModalEx();
  bool result = false;
  if (confirmed) {
    result = FDB->Write(Data());
    // A carry (the geometry edited, the object reconnected) changes the record's measures and
    // membership: the object's styles and labels follow the record written, as after OK.
    if (result && Action == matCarry) ApplyRecordLook();
    if (!result)
      Error("<B>Záznam se nepodařilo zapsat!</B><BR>Idt: <I>" + GrfIdtText(idt) + "</I><BR>Databáze: <I>" +
            FDB->FetchDatabaseName() + "</I><BR>Soubor: <I>" + FDB->FetchTableName() + "</I>");
  }
  FObj->AppDataClear();
  AfterExecute();
  Obj = FObj;
  return result;
}

void TMaskDlg::Carry(const TGrfIdt& Idt, TCarryRec& Carry) {
  Carry = TCarryRec{};
  if (!OpenTable(false)) return;
  if (ReadRecord(Idt)) GetCarry(Carry);
}

std::int32_t TMaskDlg::RecInt(const char* Field) const { return KorviRecInt32(FBuf.data(), FLevel, Field); }
void TMaskDlg::SetRecInt(const char* Field, std::int32_t Value) { KorviSetRecInt32(FBuf.data(), FLevel, Field, Value); }
double TMaskDlg::RecDbl(const char* Field) const { return KorviRecDouble(FBuf.data(), FLevel, Field); }
void TMaskDlg::SetRecDbl(const char* Field, double Value) { KorviSetRecDouble(FBuf.data(), FLevel, Field, Value); }

std::string TMaskDlg::RecText(const char* Field) const {
  const TKorviDatabaseDef* def = KorviDatabase(FLevel);
  const int at = def ? KorviRecordOffset(def->Rec, Field) : -1;
  return at < 0 ? std::string() : JivSlotText(FBuf.data() + at);
}

void TMaskDlg::SetRecText(const char* Field, const std::string& Value) {
  const TKorviDatabaseDef* def = KorviDatabase(FLevel);
  const int at = def ? KorviRecordOffset(def->Rec, Field) : -1;
  if (at >= 0) JivSlotSetText(FBuf.data() + at, Value);
}

int TMaskDlg::FieldWidth(const char* Field) const {
  const TKorviDatabaseDef* def = KorviDatabase(FLevel);
  if (!def) return 0;
  for (const TjivField& f : def->Rec.FieldDef)
    if (SameText(f.Name, Field)) return f.DataType == jivAnsiString || f.DataType == jivUniString ? f.DataSize : 0;
  return 0;
}

void TMaskDlg::AddRow(QGridLayout* Grid, const char* Caption, QWidget* W, QWidget* Twin) {
  // The field's caption names it in the mask's refusals.
  W->setProperty(FieldCaptionProperty, QString::fromUtf8(Caption).trimmed().remove(QRegularExpression("\\s*:$")));
  const int row = Grid->rowCount();
  Grid->addWidget(new QLabel(QString::fromUtf8(Caption)), row, 0);
  if (Twin) {
    Grid->addWidget(W, row, 1);
    Grid->addWidget(Twin, row, 2);
  } else {
    Grid->addWidget(W, row, 1, 1, 2);
  }
}

TCodePair TMaskDlg::AddPair(QGridLayout* Grid, const char* Caption, const char* CodeBook, const char* Field,
                            const char* Item) {
  TCodePair p;
  p.Box = new TcrCodeBook;
  p.Box->SetCodeBookName(CodeBook);
  p.Box->setMinimumWidth(200);
  p.Num = new TcrNumericEdit;
  p.Num->setFixedWidth(60);
  p.Field = Field;
  p.Item = Item;
  AddRow(Grid, Caption, p.Box, p.Num);
  WirePair(p);
  return p;
}

void TMaskDlg::PairSetCode(const TCodePair& P, std::int64_t Code) {
  P.Box->SetCode(Code);
  P.Num->SetValue(TVariant(static_cast<long long>(Code)));
}

void TMaskDlg::LoadPair(const TCodePair& P) { PairSetCode(P, RecInt(P.Field.c_str())); }

void TMaskDlg::StorePair(const TCodePair& P) {
  // The code is the box's, never the twin's: a number the code book does not hold is not taken.
  SetRecInt(P.Field.c_str(), static_cast<std::int32_t>(P.Box->Code()));
}

void TMaskDlg::PairReadOnly(const TCodePair& P, bool ReadOnly) {
  P.Box->SetReadOnly(ReadOnly);
  P.Num->SetReadOnly(ReadOnly);
}

void TMaskDlg::WirePair(const TCodePair& P) {
  TcrCodeBook* box = P.Box;
  TcrNumericEdit* num = P.Num;
  box->OnChange = [box, num](QObject*) { num->SetValue(TVariant(static_cast<long long>(box->Code()))); };
  // The twin's number rounded, halves to the even neighbour; a code the book holds is selected.
  const auto typed = [box, num]() -> bool {
    const TVariant v = num->Value();
    if (!crVarIsNumber(v)) return false;
    const auto code = static_cast<std::int64_t>(crRoundHalfEven(num->AsDouble(), 0));
    if (!box->CodeExists(code)) return false;
    box->SetCode(code);
    return true;
  };
  num->OnChange = [typed](QObject*) { typed(); };
  num->OnExit = [typed, box, num](QObject*) {
    typed();
    num->SetValue(TVariant(static_cast<long long>(box->Code())));
  };
}

void TMaskDlg::LoadRecord() { memComment->SetText(RecText("Comment")); }

bool TMaskDlg::StoreRecord() {
  SetRecText("Comment", memComment->Text());
  const TDateTime now = Now();
  const auto user = static_cast<std::int32_t>(FApp && FApp->Env() ? FApp->Env()->ActiveUser() : 0);
  SetRecDbl("UpdateTime", now);
  SetRecInt("UpdateUser", user);
  if (RecDbl("CreationTime") == 0) {
    SetRecDbl("CreationTime", now);
    SetRecInt("CreationUser", user);
  }
  return true;
}

void TMaskDlg::FormShow() {
  const bool objLevel = ObjMaskLevel(FLevel);
  const bool clipRight = objLevel && FieldRight("ApplClib");
  sbtClip->setVisible(clipRight && (FAction == matEdit || FAction == matCreate));
  sbtLoadClip->setVisible(clipRight && (FAction == matShow || FAction == matEdit || FAction == matCreate));
  CopyBtn->setEnabled(FieldRight("Clipboard"));
  const auto user = [](std::int32_t Id) {
    if (Id == 0) return std::string();
    return UserName ? UserName(static_cast<std::uint32_t>(Id)) : std::to_string(static_cast<std::uint32_t>(Id));
  };
  edtCreationUserName->SetText(user(RecInt("CreationUser")));
  dtCreationDate->SetText(DateTimeText(RecDbl("CreationTime")));
  edtUpdateUserName->SetText(user(RecInt("UpdateUser")));
  dtUpdateDate->SetText(DateTimeText(RecDbl("UpdateTime")));
  LoadRecord();
  pgcData->setCurrentIndex(0);
  OKBtn->setVisible(FAction != matShow);
  CancelBtn->setText(QString::fromUtf8(FAction == matShow ? "Zavřít" : "Návrat"));
  memComment->SetReadOnly(FAction == matShow || !FieldRight("Comment"));
}

void TMaskDlg::FormActivate() {
  if (!FFirst) return;
  FFirst = false;
  if (!sbtClip->isHidden() && FAction == matCreate && TfrmAplClib::ApplClibFilled(FLevel)) sbtClipClick();
}

bool TMaskDlg::CheckMeasures() {
  for (TcrNumericEdit* e : findChildren<TcrNumericEdit*>()) {
    const QVariant minimum = e->property(MeasureMinimumProperty);
    if (!minimum.isValid() || e->ReadOnly() || !e->isEnabled()) continue;
    const std::string text = Trim(e->text().toStdString());
    if (text.empty()) continue;
    std::string caption;
    for (const QWidget* w = e; w && w != this && caption.empty(); w = w->parentWidget())
      caption = w->property(FieldCaptionProperty).toString().toStdString();
    const std::string field = caption.empty() ? std::string("Hodnota") : "Hodnota pole „" + caption + "“";
    std::string refusal;
    double value = 0;
    try {
      value = crTextToFloat(text);
    } catch (const EAbort&) {
      refusal = field + " „" + text + "“ není číslo.";
    }
    const QVariant maximum = e->property(MeasureMaximumProperty);
    if (!refusal.empty()) {
    } else if (!std::isfinite(value)) {
      refusal = field + " „" + text + "“ není číslo.";
    } else if (value < minimum.toDouble()) {
      refusal = field + " nesmí být záporná.";
    } else if (maximum.isValid() && value > maximum.toDouble()) {
      refusal = field + " smí být nejvýše " + FormatNumber(maximum.toDouble(), 0, false) + ".";
    } else if (e->NumberType() != ntFloat && value != std::floor(value)) {
      refusal = field + " musí být celé číslo.";
    }
    if (refusal.empty()) continue;
    for (int i = 0; i < pgcData->count(); ++i)
      if (pgcData->widget(i)->isAncestorOf(e)) pgcData->setCurrentIndex(i);
    Warning(refusal);
    e->setFocus(Qt::OtherFocusReason);
    e->selectAll();
    return false;
  }
  return true;
}

void TMaskDlg::OKBtnClick() {
  if (!CheckMeasures() || !StoreRecord()) return;
  ApplyRecordLook();
  SetModalResult(mrOk);
}

void TMaskDlg::ApplyRecordLook() {
  if (std::unique_ptr<TMaskRun> run = MaskRunForLevel(FLevel); run && FApp && FObj) {
    std::string style;
    for (int i = 0; i < FApp->StyleThemeCount(); ++i) {
      const std::int32_t theme = FApp->GetStyleThemeRec(i).Number;
      run->StyleFromDb(theme, Data(), style);
      FObj->SetStyle(theme, style);
    }
    std::string label;
    for (int i = 0; i < FApp->LabelThemeCount(); ++i) {
      const std::int32_t theme = FApp->GetLabelThemeRec(i).Number;
      run->LabelFromDb(theme, Data(), label);
      FObj->SetLabelText(theme, label);
    }
  }
}

std::string TMaskDlg::ControlValues() const {
  std::string values;
  for (const QWidget* w : findChildren<QWidget*>()) {
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
      values += e->text().toStdString();
    else if (const auto* p = qobject_cast<const QPlainTextEdit*>(w))
      values += p->toPlainText().toStdString();
    else if (const auto* t = qobject_cast<const QTextEdit*>(w))
      values += t->toPlainText().toStdString();
    else if (const auto* c = qobject_cast<const QComboBox*>(w))
      values += std::to_string(c->currentIndex()) + c->currentText().toStdString();
    else if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable())
      values += b->isChecked() ? "1" : "0";
    else
      continue;
    values += '\x1f';
  }
  return values;
}

void TMaskDlg::reject() {
  const bool editing = FAction == matCreate || FAction == matEdit || FAction == matReparation;
  if (editing && isVisible() && ControlValues() != FShownValues) {
    bool yes = false;
    if (!SaveQuestion("Záznam byl změněn. Uložit provedené změny?", yes)) return;
    if (yes) {
      OKBtnClick();
      return;
    }
  }
  TxForm::reject();
}

// --- TOblMaskDlg ------------------------------------------------------------------------------

TOblMaskDlg::TOblMaskDlg(TKorviGrfAppInterface* App, std::uint16_t Level) : TMaskDlg(App, Level) {
  edtKatastr = ReadOnlyEdit();
  AddRow(FMainGrid, "Katastr :", edtKatastr);
  auto* group = new QGroupBox(QString::fromUtf8(" Oblast  "));
  auto* line = new QHBoxLayout(group);
  edtOblast = ReadOnlyEdit(60);
  cbOblast = ReadOnlyEdit();
  cbOblastBtn = SmallButton("...", "Výběr oblasti");
  InfoOblastBtn = SmallButton("i", "Zobrazit informační záznam oblasti");
  DeleteOblastBtn = SmallButton("X", "Smazání odkazu na oblast");
  InfoOblastBtn->setEnabled(false);
  DeleteOblastBtn->setEnabled(false);
  line->addWidget(edtOblast);
  line->addWidget(cbOblast, 1);
  for (QToolButton* b : {cbOblastBtn, InfoOblastBtn, DeleteOblastBtn}) line->addWidget(b);
  FMainGrid->addWidget(group, FMainGrid->rowCount(), 0, 1, 3);
  QObject::connect(cbOblastBtn, &QToolButton::clicked, [this] {
    std::int32_t n = OblastNumber();
    if (ChooseOblast ? ChooseOblast(n) : TOblastBrw::VyberCislo(FApp, n)) {
      edtOblast->SetText(std::to_string(n));
      RefreshOblast();
    }
  });
  QObject::connect(DeleteOblastBtn, &QToolButton::clicked, [this] {
    edtOblast->SetText("0");
    cbOblast->SetText("");
    InfoOblastBtn->setEnabled(false);
  });
  QObject::connect(InfoOblastBtn, &QToolButton::clicked, [this] {
    const std::int32_t n = OblastNumber();
    Ref<ILayerGrfApp> layer = FApp && FApp->Env() ? FApp->Env()->LayerGrf() : nullptr;
    Ref<IGrfFile> file;
    if (n == 0 || !layer || !layer->WorkFile(false, file) || !file) return;
    std::unique_ptr<IKorviMaskDlg> mask = KorviMaskDlgForLevel(FApp, 10);
    Ref<IGrfObject> area = file->ObjectReadGrf(TGrfIdt::Make(3, 10, 0, n));
    if (mask && area) mask->Execute(matShow, area, TCarryRec{});
  });
}

std::int32_t TOblMaskDlg::OblastNumber() const {
  int n = 0;
  return TryStrToInt(edtOblast->Text(), n) ? n : 0;
}

void TOblMaskDlg::RefreshOblast() {
  Ref<IDbFile> db = FApp ? FApp->PrimaryWorkDatabase(10, false, false) : nullptr;
  auto* areas = dynamic_cast<IKorviGrfDbFile*>(db.get());
  if (!areas) return;
  const TKorviTableClose close{db};
  const std::int32_t n = OblastNumber();
  std::string name;
  if (n != 0) areas->DodejNazevOblasti(n, name);
  cbOblast->SetText(name);
  InfoOblastBtn->setEnabled(n != 0);
  DeleteOblastBtn->setEnabled(n != 0);
}

void TOblMaskDlg::LoadRecord() {
  TMaskDlg::LoadRecord();
  const std::int32_t cadaster = RecInt("Cadaster");
  edtKatastr->SetText(CadasterName && cadaster != 0 ? CadasterName(cadaster) : std::string());
  edtOblast->SetText(std::to_string(RecInt("Oblast")));
  RefreshOblast();
}

bool TOblMaskDlg::StoreRecord() {
  if (!TMaskDlg::StoreRecord()) return false;
  SetRecInt("Oblast", OblastNumber());
  return true;
}

void TOblMaskDlg::SetCarry(const TCarryRec& Carry) {
  TMaskDlg::SetCarry(Carry);
  if (Carry.Cadaster != 0) SetRecInt("Cadaster", Carry.Cadaster);
  if (Carry.Oblast > 0 && (FAction == matCreate || (FAction == matEdit && RecInt("Oblast") == 0)))
    SetRecInt("Oblast", Carry.Oblast);
  // A geometry edit carries the membership as a creation finds it: the area the object lies in
  // now, or none.
  if (FAction == matCarry && Carry.Oblast != 0) SetRecInt("Oblast", Carry.Oblast > 0 ? Carry.Oblast : 0);
}

void TOblMaskDlg::GetCarry(TCarryRec& Carry) {
  TMaskDlg::GetCarry(Carry);
  Carry.Cadaster = RecInt("Cadaster");
}

void TOblMaskDlg::FormShow() {
  TMaskDlg::FormShow();
  const bool readOnly = !Editable("Oblast");
  cbOblast->SetReadOnly(true);  // the name is only picked, never typed
  cbOblastBtn->setVisible(!readOnly && (ChooseOblast || FApp));
  DeleteOblastBtn->setVisible(!readOnly);
}

// --- TUscMaskDlg ------------------------------------------------------------------------------

TUscMaskDlg::TUscMaskDlg(TKorviGrfAppInterface* App, std::uint16_t Level) : TOblMaskDlg(App, Level) {
  auto* panel = new QHBoxLayout;
  const auto caption = [&](const char* Text) { panel->addWidget(new QLabel(QString::fromUtf8(Text))); };
  caption("Číslo úseku");
  panel->addWidget(edtLap1 = ReadOnlyEdit(50));
  panel->addWidget(edtLap2 = ReadOnlyEdit(50));
  caption("Ulice");
  panel->addWidget(edtStreetName = ReadOnlyEdit(), 1);
  panel->addWidget(edtStreetNumber = ReadOnlyEdit(50));
  caption("Id objektu");
  panel->addWidget(edtIdObjektu = ReadOnlyEdit(70));
  FTopPanel->addLayout(panel);
}

void TUscMaskDlg::LoadRecord() {
  TOblMaskDlg::LoadRecord();
  edtIdObjektu->SetText(std::to_string(DbRecIdt(Data()).Number));
  edtLap1->SetText(std::to_string(RecInt("Crossing1")));
  edtLap2->SetText(std::to_string(RecInt("Crossing2")));
  const std::int32_t street = RecInt("Street");
  edtStreetName->SetText(StreetName && street != 0 ? StreetName(street) : std::string());
  edtStreetNumber->SetText(std::to_string(street));
}

void TUscMaskDlg::SetCarry(const TCarryRec& Carry) {
  TOblMaskDlg::SetCarry(Carry);
  if (Carry.LapInfo.StreetNumber != 0) SetRecInt("Street", Carry.LapInfo.StreetNumber);
  if (Carry.LapInfo.StreetLap.Crossing1 != 0 || Carry.LapInfo.StreetLap.Crossing2 != 0) {
    SetRecInt("Crossing1", Carry.LapInfo.StreetLap.Crossing1);
    SetRecInt("Crossing2", Carry.LapInfo.StreetLap.Crossing2);
  }
}

void TUscMaskDlg::GetCarry(TCarryRec& Carry) {
  TOblMaskDlg::GetCarry(Carry);
  Carry.LapInfo.StreetNumber = RecInt("Street");
  Carry.LapInfo.StreetLap.Crossing1 = RecInt("Crossing1");
  Carry.LapInfo.StreetLap.Crossing2 = RecInt("Crossing2");
}

// --- TObjMaskDlg ------------------------------------------------------------------------------

TObjMaskDlg::TObjMaskDlg(TKorviGrfAppInterface* App, std::uint16_t Level) : TUscMaskDlg(App, Level) {
  Spravce = AddPair(FMainGrid, "Správce :", "SPRAVCE", "Spravce", "Spravce");
  Udrzovatel = AddPair(FMainGrid, "Udržovatel :", "UDRZOVATEL", "Udrzovatel", "Udrzovatel");
  Trida = AddPair(FMainGrid, "Třída :", "TRIDA", "Trida", "Trida");

  pgeProvozni = new QWidget;
  auto* grid = new QGridLayout(pgeProvozni);
  grid->setColumnStretch(1, 1);
  const bool health = HealthStateLevel(Level);
  Stav = AddPair(grid, health ? "Zdravotní stav :" : "Stav : ", health ? "ZDRAVSTAV" : "STAV", "Stav", "Stav");
  lblStav = qobject_cast<QLabel*>(grid->itemAtPosition(grid->rowCount() - 1, 0)->widget());
  dtDatumVzniku = new TcrDateEdit;
  AddRow(grid, std::string_view(DateOriginField()) == "DatumVysadby" ? "Datum výsadby : " : "Datum vzniku : ",
         dtDatumVzniku);
  lblDatumVzniku = qobject_cast<QLabel*>(grid->itemAtPosition(grid->rowCount() - 1, 0)->widget());
  dtDatumKontroly = new TcrDateEdit;
  AddRow(grid, "Datum kontroly : ", dtDatumKontroly);
  dtDatumStav = new TcrDateEdit;
  AddRow(grid, "Stav k datu : ", dtDatumStav);
  Zamereni = AddPair(grid, "Způsob zaměření :", "ZAMERENI", "Zamereni", "Zamereni");
  Porizeni = AddPair(grid, "Způsob pořízení : ", "PORIZENI", "Porizeni", "Porizeni");
  grid->setRowStretch(grid->rowCount(), 1);
  pgcData->insertTab(1, pgeProvozni, QString::fromUtf8("Provozní"));

  // The maintenance planned for the object; shown when the mask opens, where it applies.
  pgeUdrzba = new QWidget;
  auto* udrzba = new QVBoxLayout(pgeUdrzba);
  auto* terms = new QTableWidget(pgeUdrzba);
  terms->setObjectName("UdrzbaTerminy");
  terms->setEditTriggers(QAbstractItemView::NoEditTriggers);
  terms->setSelectionMode(QAbstractItemView::NoSelection);
  terms->verticalHeader()->setVisible(false);
  terms->setColumnCount(38);
  QStringList headers{QString::fromUtf8("Operace")};
  for (int m = 1; m <= 12; ++m)
    for (int d = 1; d <= 3; ++d) headers << (d == 1 ? QString("%1\n%2").arg(m).arg(d) : QString("\n%1").arg(d));
  headers << QString::fromUtf8("Rok");
  terms->setHorizontalHeaderLabels(headers);
  terms->setColumnWidth(0, 180);
  for (int c = 1; c <= 36; ++c) terms->setColumnWidth(c, 22);
  terms->verticalHeader()->setDefaultSectionSize(18);
  udrzba->addWidget(terms);
  const int at = pgcData->addTab(pgeUdrzba, QString::fromUtf8("Údržba"));
  pgcData->setTabVisible(at, false);

  ProvozniUdalostBtn = SmallButton("PU", "Prohlížení historie provozních událostí");
  ProvozniUdalostBtn->setObjectName("ProvozniUdalostBtn");
  KapitalovaUdalostBtn = SmallButton("KU", "Prohlížení historie kapitálových událostí");
  KapitalovaUdalostBtn->setObjectName("KapitalovaUdalostBtn");
  // After the clipboard's buttons, before the stretch that keeps OK at the right.
  ButtonRow->insertWidget(4, ProvozniUdalostBtn);
  ButtonRow->insertWidget(5, KapitalovaUdalostBtn);
  ProvozniUdalostBtn->setVisible(false);
  KapitalovaUdalostBtn->setVisible(false);
  QObject::connect(ProvozniUdalostBtn, &QToolButton::clicked, [this] { UdalostBtnClick(false); });
  QObject::connect(KapitalovaUdalostBtn, &QToolButton::clicked, [this] { UdalostBtnClick(true); });
}

void TObjMaskDlg::UdalostBtnClick(bool Capital) {
  if (!FApp || !FObj || FBuf.empty()) return;
  bool edit = FAction == matEdit && WCEHasRight(WCERightEdit);
  tWCE_ValuesCodebook values{};
  TWCE_CountUnitsMeasure counts{};
  tWCE_UnitMeasure unit = twceUM_All;
  // A new event starts from what the mask holds now, not from the stored record.
  if (edit) edit = StoreRecord() && FApp->GetDataForWCEFromDbRec(FBuf.data(), &values, &counts, &unit);
  const TDBAction action = Capital ? (edit ? dbaEditWCECapital : dbaShowWCECapital)
                                   : (edit ? dbaEditWCEWorking : dbaShowWCEWorking);
  std::string why;
  if (!FApp->AcceptAction(action, why)) {
    MessageWarning(why);
    return;
  }
  const Ref<ILayerGrfApp> layer = FApp->Env() ? FApp->Env()->LayerGrf() : nullptr;
  if (!layer) return;
  const std::uint8_t type = Capital ? WCETypeCapital : WCETypeOperating;
  if (edit)
    TWCEHistoryBrw::Execute(type, FObj->Idt(), layer->WorkTableName(), layer->WorkPassword(), true, &values, &counts,
                            &unit);
  else
    TWCEHistoryBrw::Execute(type, FObj->Idt(), layer->WorkTableName(), layer->WorkPassword(), false, nullptr, nullptr,
                            nullptr);
}

namespace {

// The operations planned for the object, a row each: the operation, its decades coloured red
// (planned) or green (carried out) month by month, and its year.
void ShowTerminy(QTableWidget* Grid, const TTerminyUdrzbyArr& Terms) {
  Grid->setRowCount(static_cast<int>(Terms.size()));
  const Ref<ICodeBookMgr> books = CurrentCodeBookMgr();
  for (int r = 0; r < static_cast<int>(Terms.size()); ++r) {
    const TTerminyUdrzbyRec& t = Terms[static_cast<std::size_t>(r)];
    std::string name = "???";
    if (t.IdPrice.Level != 0) {
      name = books ? books->GetText(WCEOperationCodeBook(WCETypeOperating, t.IdPrice.Level), t.IdPrice.Operation)
                   : std::string();
      if (name.empty()) name = std::to_string(t.IdPrice.Operation) + " - ????";
    }
    Grid->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(name)));
    for (int m = 1; m <= 12; ++m)
      for (int c = 0; c < 3; ++c) {
        auto* cell = new QTableWidgetItem;
        cell->setBackground(Qt::white);
        const int code = m * 10 + c + 1;
        for (const TTerminRec& term : t.Terminy) {
          const int sm = term.DekadaPocatek / 10, sd = term.DekadaPocatek % 10;
          const int em = term.DekadaKonec / 10, ed = term.DekadaKonec % 10;
          if (sm == 0 || sd == 0 || em == 0 || ed == 0 || m < sm || m > em) continue;
          if (code >= term.DekadaPocatek && code <= term.DekadaKonec)
            cell->setBackground(term.Stav != 0 ? QColor(Qt::green) : QColor(Qt::red));
        }
        Grid->setItem(r, 1 + (m - 1) * 3 + c, cell);
      }
    Grid->setItem(r, 37, new QTableWidgetItem(QString::number(t.Year)));
  }
}

}  // namespace

const char* TObjMaskDlg::DateOriginField() const {
  const TKorviDatabaseDef* def = KorviDatabase(FLevel);
  return def && KorviRecordOffset(def->Rec, "DatumVysadby") >= 0 ? "DatumVysadby" : "DatumVzniku";
}

void TObjMaskDlg::CopyObjItems(std::map<std::string, double>& Values) const {
  Values["Stav"] = static_cast<double>(Stav.Box->Code());
  Values["DatumStav"] = dtDatumStav->Date();
  Values["Zamereni"] = static_cast<double>(Zamereni.Box->Code());
  Values["Porizeni"] = static_cast<double>(Porizeni.Box->Code());
  Values["DatumVzniku"] = dtDatumVzniku->Date();
  Values["DatumKontroly"] = dtDatumKontroly->Date();
}

void TObjMaskDlg::PasteObjItems(const std::map<std::string, double>& Values) {
  PastePair(Stav, CopiedValue(Values, "Stav"));
  PasteDate(dtDatumStav, CopiedValue(Values, "DatumStav"));
  PastePair(Zamereni, CopiedValue(Values, "Zamereni"));
  PastePair(Porizeni, CopiedValue(Values, "Porizeni"));
  PasteDate(dtDatumVzniku, CopiedValue(Values, "DatumVzniku"));
  PasteDate(dtDatumKontroly, CopiedValue(Values, "DatumKontroly"));
}

void TObjMaskDlg::PastePair(const TCodePair& P, double Code) {
  if (!P.Box->ReadOnly()) PairSetCode(P, static_cast<std::int64_t>(Code));
}

void TObjMaskDlg::PasteDate(TcrDateEdit* E, double Date) {
  if (!E->ReadOnly()) E->SetDate(Date);
}

double TObjMaskDlg::CopiedValue(const std::map<std::string, double>& Values, const char* Field) {
  const auto it = Values.find(Field);
  return it == Values.end() ? 0.0 : it->second;
}

void TObjMaskDlg::LoadRecord() {
  TUscMaskDlg::LoadRecord();
  for (TCodePair* p : {&Spravce, &Udrzovatel, &Trida, &Stav}) LoadPair(*p);
  dtDatumStav->SetDate(RecDbl("DatumStav"));
  LoadPair(Zamereni);
  LoadPair(Porizeni);
  dtDatumVzniku->SetDate(RecDbl(DateOriginField()));
  dtDatumKontroly->SetDate(RecDbl("DatumKontroly"));
}

bool TObjMaskDlg::StoreRecord() {
  if (!TUscMaskDlg::StoreRecord()) return false;
  for (TCodePair* p : {&Spravce, &Udrzovatel, &Trida, &Stav, &Zamereni, &Porizeni}) StorePair(*p);
  SetRecDbl("DatumStav", dtDatumStav->Date());
  SetRecDbl(DateOriginField(), dtDatumVzniku->Date());
  SetRecDbl("DatumKontroly", dtDatumKontroly->Date());
  return true;
}

void TObjMaskDlg::SetCarry(const TCarryRec& Carry) {
  TUscMaskDlg::SetCarry(Carry);
  if (FAction != matCreate) return;
  if (Carry.Spravce != 0) SetRecInt("Spravce", Carry.Spravce);
  if (Carry.Udrzovatel != 0) SetRecInt("Udrzovatel", Carry.Udrzovatel);
  if (Carry.Trida != 0) SetRecInt("Trida", Carry.Trida);
}

void TObjMaskDlg::FormShow() {
  TUscMaskDlg::FormShow();
  for (TCodePair* p : {&Spravce, &Udrzovatel, &Trida, &Stav, &Zamereni, &Porizeni}) PairReadOnly(*p, !Editable(p->Item));
  dtDatumStav->SetReadOnly(!Editable("DatumStav"));
  dtDatumVzniku->SetReadOnly(!Editable("DatumVzniku"));
  dtDatumKontroly->SetReadOnly(!Editable("DatumKontroly"));
  if (HealthStateLevel(FLevel)) lblStav->setText(QString::fromUtf8("Zdravotní stav :"));
  // The maintenance page, for a level of the asset events with maintenance, while the maintenance
  // is used and its graphic file lies in the work database.
  bool udrzba = false;
  TTerminyUdrzbyArr terms;
  if (FApp && FObj && !FBuf.empty() && LevelInSet(WCELevels, FLevel) && LevelInSet(UdrzbaLevels, FLevel)) {
    const TKorviCfgRec cfg = FApp->Cfg();
    const Ref<ILayerGrfApp> layer = FApp->Env() ? FApp->Env()->LayerGrf() : nullptr;
    const Ref<IjivManager> jiv = TablesJIV();
    tWCE_ValuesCodebook values{};
    TWCE_CountUnitsMeasure counts{};
    tWCE_UnitMeasure unit = twceUM_All;
    if (cfg.UseUdrzba && !cfg.UdrzbaName.empty() && layer && jiv &&
        jiv->TableExists(jiv->DefaultSession(), layer->WorkDatabaseName(), cfg.UdrzbaName) &&
        FApp->GetDataForWCEFromDbRec(FBuf.data(), &values, &counts, &unit)) {
      udrzba = true;
      terms = TUdrzbaRun::DodaniTerminuUdrzby(FObj, values);
    }
  }
  pgcData->setTabVisible(pgcData->indexOf(pgeUdrzba), udrzba);
  // The events' buttons where the level's objects carry events (module 7 on); a new object has
  // none yet.
  const bool events = LevelInSet(WCELevels, FLevel);
  const bool editEvents = FAction == matEdit && WCEHasRight(WCERightEdit);
  ProvozniUdalostBtn->setVisible(events);
  KapitalovaUdalostBtn->setVisible(events);
  ProvozniUdalostBtn->setToolTip(QString::fromUtf8(editEvents ? "Editace historie provozních událostí"
                                                              : "Prohlížení historie provozních událostí"));
  KapitalovaUdalostBtn->setToolTip(QString::fromUtf8(editEvents ? "Editace historie kapitálových událostí"
                                                                : "Prohlížení historie kapitálových událostí"));
  ProvozniUdalostBtn->setEnabled(FAction != matCreate);
  KapitalovaUdalostBtn->setEnabled(FAction != matCreate);
  if (udrzba)
    if (auto* grid = pgeUdrzba->findChild<QTableWidget*>("UdrzbaTerminy")) ShowTerminy(grid, terms);
}

void TObjMaskDlg::sbtClipClick() {
  tApplClibRec r;
  if (!TfrmAplClib::Execute(r, FLevel)) return;
  // Only what the user may edit takes the common items; the record changes on OK alone.
  if (!memComment->ReadOnly()) memComment->SetText(r.Poznamka);
  const auto pair = [this](const TCodePair& P, std::int32_t Code) {
    if (!P.Box->ReadOnly()) PairSetCode(P, Code);
  };
  const auto date = [](TcrDateEdit* E, TDateTime D) {
    if (!E->ReadOnly()) E->SetDate(D);
  };
  pair(Spravce, r.Spravce);
  pair(Udrzovatel, r.Udrzovatel);
  pair(Trida, r.Trida);
  pair(Stav, r.Stav);
  date(dtDatumStav, r.DatumStav);
  pair(Zamereni, r.Zamereni);
  pair(Porizeni, r.Porizeni);
  date(dtDatumVzniku, r.DatumVzniku);
  date(dtDatumKontroly, r.DatumKontroly);
  LoadApplClib(r);
}

void TObjMaskDlg::sbtLoadClipClick() {
  tApplClibRec r;
  r.Poznamka = memComment->Text();
  r.Spravce = static_cast<std::int32_t>(Spravce.Box->Code());
  r.Udrzovatel = static_cast<std::int32_t>(Udrzovatel.Box->Code());
  r.Trida = static_cast<std::int32_t>(Trida.Box->Code());
  r.Stav = static_cast<std::int32_t>(Stav.Box->Code());
  r.Zamereni = static_cast<std::int32_t>(Zamereni.Box->Code());
  r.Porizeni = static_cast<std::int32_t>(Porizeni.Box->Code());
  r.DatumStav = dtDatumStav->Date();
  r.DatumVzniku = dtDatumVzniku->Date();
  r.DatumKontroly = dtDatumKontroly->Date();
  TfrmAplClib::FillApplClib(r, FLevel);
}

// --- TBioMaskDlg ------------------------------------------------------------------------------

TBioMaskDlg::TBioMaskDlg(TKorviGrfAppInterface* App, std::uint16_t Level) : TObjMaskDlg(App, Level) {
  Kontakt = AddPair(FMainGrid, "Kontakt s okolím: ", "KONTAKT", "Kontakt", "Kontakt");
  edtDistrict = ReadOnlyEdit();
  AddRow(FMainGrid, "Městská část :", edtDistrict);

  pgeKonflikty = new QWidget;
  auto* layout = new QVBoxLayout(pgeKonflikty);
  auto* split = new QSplitter(Qt::Horizontal);
  const auto side = [split](const char* Caption, const char* Book) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new QLabel(QString::fromUtf8(Caption)));
    auto* set = new TcrCodeSet;
    set->SetCodeBookName(Book);
    v->addWidget(set, 1);
    split->addWidget(w);
    return set;
  };
  cdsDefekty = side("Defekty :", "DEFEKTY");
  cdsRusty = side("Růsty :", "RUSTY");
  layout->addWidget(split);
  pgcData->insertTab(1, pgeKonflikty, QString::fromUtf8("Konflikty"));
}

void TBioMaskDlg::LoadRecord() {
  TObjMaskDlg::LoadRecord();
  const std::int32_t district = RecInt("District");
  edtDistrict->SetText(DistrictName && district != 0 ? DistrictName(district) : std::string());
  LoadPair(Kontakt);
  cdsDefekty->SetCodeSet(static_cast<std::uint32_t>(RecInt("Defekty")));
  cdsRusty->SetCodeSet(static_cast<std::uint32_t>(RecInt("Rusty")));
}

bool TBioMaskDlg::StoreRecord() {
  if (!TObjMaskDlg::StoreRecord()) return false;
  StorePair(Kontakt);
  // Codes 0 to 31 only: the record keeps a 32-bit set.
  SetRecInt("Defekty", static_cast<std::int32_t>(static_cast<std::uint32_t>(cdsDefekty->CodeSet() & 0xFFFFFFFF)));
  SetRecInt("Rusty", static_cast<std::int32_t>(static_cast<std::uint32_t>(cdsRusty->CodeSet() & 0xFFFFFFFF)));
  return true;
}

void TBioMaskDlg::SetCarry(const TCarryRec& Carry) {
  TObjMaskDlg::SetCarry(Carry);
  if ((FAction == matCreate || FAction == matCarry) && Carry.District != 0) SetRecInt("District", Carry.District);
}

void TBioMaskDlg::FormShow() {
  TObjMaskDlg::FormShow();
  PairReadOnly(Kontakt, !Editable("Kontakt"));
  cdsDefekty->SetReadOnly(!Editable("Defekty"));
  cdsRusty->SetReadOnly(!Editable("Rusty"));
}

// --- factory ----------------------------------------------------------------------------------

std::unique_ptr<IKorviMaskDlg> KorviMaskDlgForLevel(TKorviGrfAppInterface* App, std::uint16_t Level) {
  switch (Level) {
    case 10: return std::make_unique<TOblastDlg>(App);
    case 20: return std::make_unique<TSvazitostDlg>(App);
    case 30: return std::make_unique<TStromDlg>(App);
    default: break;
  }
  // The technical and special kinds.
  if (std::unique_ptr<IKorviMaskDlg> tech = KorviTechKindDlg(App, Level)) return tech;
  return KorviBioKindDlg(App, Level);
}

}  // namespace korvi
