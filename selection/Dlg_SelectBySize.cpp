#include "selection/Dlg_SelectBySize.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "layers/grf/S_GRFFile.h"
#include "objects/T_GrfObject.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"
#include "ui/I_MapCfg.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/crNumericEdit.h"

namespace korvi {

namespace {

constexpr const char* SizeCaption = "Výběr objektů podle velikosti";

// Stored numbers use "." whatever the user's settings.
double ReadValue(const Ref<IMapCfgStorage>& St, const std::string& Section, const std::string& Ident) {
  return StrToFloatDef(St->ReadString(Section, Ident, "0"), 0, InvariantFormatSettings());
}
void WriteValue(const Ref<IMapCfgStorage>& St, const std::string& Section, const std::string& Ident, double V) {
  St->WriteString(Section, Ident, FloatToStr(V, InvariantFormatSettings()));
}

}  // namespace

std::string SizeSelectFilter(bool Area) {
  return Area ? "source.Kind in (3,4,5,7,8)" : "source.Kind in (2,6,8,9)";
}

bool SizeAccepted(const Ref<IGrfObject>& Obj, const TSizeBounds& Bounds) {
  if (!Obj) return false;
  const double q = Bounds.Area ? Obj->AreaSize() : Obj->LineLength();
  // A group measures its members; one that has nothing of the measure is no candidate at all.
  if (Obj->Kind() == 8 && q < 1e-4) return false;
  if (Bounds.Min > 0 && q < Bounds.Min) return false;
  if (Bounds.Max > 0 && q > Bounds.Max) return false;
  return true;
}

TReadResult CollectBySize(const TSelectSite& Site, const TSizeBounds& Bounds, bool FromCurrent,
                          const Ref<ISelectFile>& Found) {
  const std::string filter = SizeSelectFilter(Bounds.Area);
  const TGrfReadProc test = [&](const Ref<IGrfObject>& Obj) {
    if (SizeAccepted(Obj, Bounds)) Found->Insert(Obj->Idt(), 1.0);
  };
  if (FromCurrent) {
    Ref<ISelectFile> current = Site.Current ? Site.Current() : nullptr;
    if (!current || current->Count() == 0) return lrOK;
    return current->ReadObjects(pmProgress, SizeCaption, filter, test);
  }
  TJivError e;
  Ref<IGrfFile> file = TGrfFile::Open(Site.Active.DatabaseName, Site.Active.TableName, Site.Active.Password, false, e);
  if (!file) return lrError;
  const TReadResult r = file->ReadObjectsSQL(pmProgress, SizeCaption, "WHERE " + filter, 0, 60000, TGrfReadProc(test));
  file->Close();
  return r;
}

TSelectBySizeDlg::TSelectBySizeDlg(QWidget* Owner, TSelectSite Site) : TxForm(Owner), FSite(std::move(Site)) {
  setObjectName("SelectBySizeDlg");
  setWindowTitle(QString::fromUtf8("Výběr podle velikosti objektů"));
  auto* lay = new QVBoxLayout(this);
  FRadios = TSetOperationRadios::Make(this);
  lay->addWidget(FRadios.Panel);

  auto* box = new QGroupBox(this);
  auto* grid = new QGridLayout(box);
  FSizeChk = new QRadioButton(QString::fromUtf8("Výměra"), box);
  FSizeChk->setObjectName("SizeChk");
  FSizeChk->setChecked(true);
  FLengthChk = new QRadioButton(QString::fromUtf8("Délka"), box);
  FLengthChk->setObjectName("LengthChk");
  FAreaSizeMinEdi = NewEdit("AreaSizeMinEdi", "Minimální velikost výměry plochy, textu, elipsy, obrázku a skupiny");
  FAreaSizeMaxEdi = NewEdit("AreaSizeMaxEdi", "Maximální velikost výměry plochy, textu, elipsy, obrázku a skupiny");
  FLineLengthMinEdi = NewEdit("LineLengthMinEdi", "Minimální velikost délky čáry, oblouku, kóty a skupiny");
  FLineLengthMaxEdi = NewEdit("LineLengthMaxEdi", "Maximální velikost délky čáry, oblouku, kóty a skupiny");
  grid->addWidget(FSizeChk, 0, 0);
  grid->addWidget(FAreaSizeMinEdi, 0, 1);
  grid->addWidget(new QLabel("-", box), 0, 2);
  grid->addWidget(FAreaSizeMaxEdi, 0, 3);
  grid->addWidget(new QLabel(QString::fromUtf8("m²"), box), 0, 4);
  grid->addWidget(FLengthChk, 1, 0);
  grid->addWidget(FLineLengthMinEdi, 1, 1);
  grid->addWidget(new QLabel("-", box), 1, 2);
  grid->addWidget(FLineLengthMaxEdi, 1, 3);
  grid->addWidget(new QLabel("m", box), 1, 4);
  lay->addWidget(box);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  FOkBtn = new QPushButton(QString::fromUtf8("Ok"), this);
  FOkBtn->setObjectName("OkBtn");
  FOkBtn->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8("Návrat"), this);
  cancel->setObjectName("CancelBtn");
  buttons->addWidget(FOkBtn);
  buttons->addWidget(cancel);
  lay->addLayout(buttons);
  connect(FOkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(cancel, &QPushButton::clicked, this, [this] {
    SaveValues();
    SetModalResult(mrCancel);
  });
  // Typing a bound chooses its measure.
  for (TcrNumericEdit* e : {FAreaSizeMinEdi, FAreaSizeMaxEdi})
    connect(e, &QLineEdit::textEdited, this, [this] {
      FSizeChk->setChecked(true);
      UpdateOk();
    });
  for (TcrNumericEdit* e : {FLineLengthMinEdi, FLineLengthMaxEdi})
    connect(e, &QLineEdit::textEdited, this, [this] {
      FLengthChk->setChecked(true);
      UpdateOk();
    });

  FRadios.EnableByCurrent(FSite.Current && FSite.Current() ? FSite.Current()->Count() : 0);
  LoadValues();
  UpdateOk();
}

TcrNumericEdit* TSelectBySizeDlg::NewEdit(const char* Name, const char* Hint) {
  auto* e = new TcrNumericEdit(this);
  e->setObjectName(Name);
  e->SetNumberType(ntFloat);
  e->SetDecimal(3);
  e->SetValue(TVariant(0.0));
  e->setToolTip(QString::fromUtf8(Hint) + "\n" + QString::fromUtf8("(0 .. bez omezení)"));
  return e;
}

void TSelectBySizeDlg::LoadValues() {
  Ref<IMapCfgStorage> st = FormStorage().Storage();
  if (!st) return;
  const std::string s = FormStorage().Section();
  FLoading = true;
  FAreaSizeMaxEdi->SetValue(TVariant(ReadValue(st, s, "AreaSizeMaxEdi.Value")));
  FAreaSizeMinEdi->SetValue(TVariant(ReadValue(st, s, "AreaSizeMinEdi.Value")));
  FLineLengthMaxEdi->SetValue(TVariant(ReadValue(st, s, "LineLengthMaxEdi.Value")));
  FLineLengthMinEdi->SetValue(TVariant(ReadValue(st, s, "LineLengthMinEdi.Value")));
  if (st->ReadBool(s, "LengthChk.Checked", false))
    FLengthChk->setChecked(true);
  else
    FSizeChk->setChecked(true);
  FLoading = false;
}

void TSelectBySizeDlg::SaveValues() {
  Ref<IMapCfgStorage> st = FormStorage().Storage();
  if (!st) return;
  const std::string s = FormStorage().Section();
  WriteValue(st, s, "AreaSizeMaxEdi.Value", FAreaSizeMaxEdi->AsDouble());
  WriteValue(st, s, "AreaSizeMinEdi.Value", FAreaSizeMinEdi->AsDouble());
  WriteValue(st, s, "LineLengthMaxEdi.Value", FLineLengthMaxEdi->AsDouble());
  WriteValue(st, s, "LineLengthMinEdi.Value", FLineLengthMinEdi->AsDouble());
  st->WriteBool(s, "LengthChk.Checked", FLengthChk->isChecked());
  st->WriteBool(s, "SizeChk.Checked", FSizeChk->isChecked());
}

TSizeBounds TSelectBySizeDlg::Bounds() {
  TSizeBounds b;
  b.Area = FSizeChk->isChecked();
  b.Min = b.Area ? FAreaSizeMinEdi->AsDouble() : FLineLengthMinEdi->AsDouble();
  b.Max = b.Area ? FAreaSizeMaxEdi->AsDouble() : FLineLengthMaxEdi->AsDouble();
  return b;
}

void TSelectBySizeDlg::UpdateOk() {
  if (FLoading) return;
  bool any = false;
  for (TcrNumericEdit* e : {FAreaSizeMinEdi, FAreaSizeMaxEdi, FLineLengthMinEdi, FLineLengthMaxEdi})
    any = any || e->AsDouble() > 0;
  FOkBtn->setEnabled(any);
}

void TSelectBySizeDlg::OkBtnClick() {
  SaveValues();
  const TSizeBounds b = Bounds();
  const TSetOperation op = FRadios.Operation();
  Ref<ISelectFile> current = FSite.Current ? FSite.Current() : nullptr;
  if (op == TSetOperation::Conjunction && current && current->FetchClipped())
    MapMsgWarning("Výběr objektů\\Ořez",
                  "Při průniku výběrů nebudou akceptovány původní informace o ořezu!<br>Všechny objekty budou "
                  "zastoupeny v plné velikosti.");
  Ref<ISelectFile> found = NewFoundSet(FSite, FSite.Active);
  const TReadResult r = CollectBySize(FSite, b, op == TSetOperation::Conjunction, found);
  if (r == lrAbort) {
    MessageInfo("Výběr přerušen uživatelem.");
    return;
  }
  if (r == lrError) {
    MessageError("Chyba při vykonávání výběru objektů!");
    return;
  }
  // The intersection is already in the candidates; only a union meets the current selection.
  if (!ApplyFoundSet(FSite, found, op == TSetOperation::Disjunction ? op : TSetOperation::New)) return;
  SetModalResult(mrOk);
}

void TSelectBySizeDlg::Execute(const TSelectSite& Site) {
  if (Site.Active.TableName.empty()) return;
  TxForm::ExecuteInstance([&]() -> TxForm* { return new TSelectBySizeDlg(MainForm(), Site); }, "TSelectBySizeDlg");
}

}  // namespace korvi
