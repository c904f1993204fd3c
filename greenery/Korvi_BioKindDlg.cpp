#include "greenery/Korvi_BioKindDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "greenery/Korvi_TaxonyFrame.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"
#include "ui/crCodeBook.h"
#include "ui/crDateEdit.h"
#include "ui/crEdit.h"
#include "ui/crNumericEdit.h"

namespace korvi {

namespace {

using TK = TKindItemType;

bool KindComputed(TKindItemType Type) { return Type == TK::Graphic; }

}  // namespace

TBioKindClip& TBioKindDlg::Clipboard(std::uint16_t Level) {
  static std::map<std::uint16_t, TBioKindClip> clips;
  return clips[Level];
}

TBioKindDlg::TBioKindDlg(TKorviGrfAppInterface* App, std::uint16_t Level)
    : TBioMaskDlg(App, Level), FSpec(KorviKindSpec(Level)) {
  setWindowTitle(QString::fromUtf8(FSpec->Caption));
  QGridLayout* g = FMainGrid;
  FOwn.reserve(FSpec->Items.size());
  TKindGroups groups(g);
  for (std::size_t i = 0; i <= FSpec->Items.size(); ++i) {
    if (static_cast<int>(i) == FSpec->AreasAt && !FSpec->Areas.empty()) AddAreas(g);
    if (i == FSpec->Items.size()) break;
    const TKindItem& item = FSpec->Items[i];
    AddItem(groups.For(item.Group), item);
  }
  if (FSpec->Taxa != TKindTaxa::None) {
    TaxonyFrame = new TTaxonyFrame;
    if (FSpec->Taxa == TKindTaxa::Main) {
      g->addWidget(TaxonyFrame, g->rowCount(), 0, 1, 3);
    } else {
      pgeTaxony = new QWidget;
      auto* v = new QVBoxLayout(pgeTaxony);
      v->addWidget(TaxonyFrame);
      pgcData->insertTab(1, pgeTaxony, QString::fromUtf8("Taxony"));
    }
  }
  g->setRowStretch(g->rowCount(), 1);
  resize(600, 660);
}

void TBioKindDlg::AddItem(QGridLayout* Grid, const TKindItem& Item) {
  TOwn own{&Item, {}, nullptr, nullptr};
  const std::string name = Item.Control;
  switch (Item.Type) {
    case TK::Code:
      own.Pair = AddPair(Grid, Item.Label, Item.Book, Item.Field, Item.Right);
      own.Pair.Box->setObjectName(QString::fromStdString("cis" + name));
      own.Pair.Num->setObjectName(QString::fromStdString("num" + name));
      break;
    case TK::Count:
      own.Number = KindMeasure(0, name);
      own.Number->SetNumberType(ntInteger);
      own.Number->SetDisplayFormat(TFloatFormat::ffGeneral);
      // The column is a word: more is refused at the field rather than cut down unseen.
      own.Number->setProperty(MeasureMaximumProperty, 65535.0);
      AddRow(Grid, Item.Label, KindWithUnit(own.Number, nullptr));
      break;
    case TK::Number:
    case TK::Graphic:
      own.Number = KindMeasure(Item.Decimals, name);
      if (KindComputed(Item.Type)) own.Number->SetReadOnly(true);
      AddRow(Grid, Item.Label, KindWithUnit(own.Number, Item.Book));
      break;
    case TK::CutArea:
      own.Number = KindMeasure(Item.Decimals, name);
      VypocetOrezuBtn = KindButton("VypocetOrezuBtn", "=",
                               "Výpočet plochy ořezu z výšky, délky a šířky.\r\nBez dolní podstavy.");
      QObject::connect(VypocetOrezuBtn, &QToolButton::clicked, [this] { VypocetOrezuBtnClick(); });
      AddRow(Grid, Item.Label, KindWithUnit(own.Number, Item.Book, VypocetOrezuBtn));
      break;
    case TK::Text: {
      own.Text = new TcrEdit;
      own.Text->setObjectName(QString::fromStdString(name));
      // The table keeps as many characters as its field is wide; more would be cut when stored.
      const int width = FieldWidth(Item.Field);
      own.Text->setMaxLength(width > 0 ? width : 50);
      own.Text->setFixedWidth(120);
      AddRow(Grid, Item.Label, KindWithUnit(own.Text, nullptr));
      break;
    }
    case TK::Taxon: AddTaxonLink(Grid); break;
  }
  FOwn.push_back(own);
}

void TBioKindDlg::AddAreas(QGridLayout* Grid) {
  auto* box = new QGroupBox(QString::fromUtf8(" Výměry "));
  auto* a = new QGridLayout(box);
  const char* heads[] = {"celková", "0 - 1:5", "1:5 - 1:2", "1:2 - 1:1"};
  for (int c = 0; c < 4; ++c) a->addWidget(new QLabel(QString::fromUtf8(heads[c])), 0, c + 1);
  int row = 1;
  for (const TKindAreaRow& r : FSpec->Areas) {
    TAreaEdits e{&r, nullptr, {}};
    a->addWidget(new QLabel(QString::fromUtf8(r.Label)), row, 0);
    e.Total = KindMeasure(2, std::string("edtVymera") + r.Suffix);
    e.Total->SetReadOnly(true);
    a->addWidget(e.Total, row, 1);
    for (int c = 0; c < 3; ++c) {
      e.Classes[c] = KindMeasure(2, std::string("edtSvaz") + r.Suffix + std::to_string(c + 1));
      e.Classes[c]->SetReadOnly(true);
      a->addWidget(e.Classes[c], row, c + 2);
    }
    a->addWidget(new QLabel("m2"), row, 5);
    FAreas.push_back(e);
    ++row;
  }
  Grid->addWidget(box, Grid->rowCount(), 0, 1, 3);
}

QWidget* TBioKindDlg::Control(const std::string& Name) const {
  return findChild<QWidget*>(QString::fromStdString(Name));
}

TCodePair* TBioKindDlg::Pair(const std::string& Control) {
  for (TOwn& o : FOwn)
    if (o.Item->Type == TK::Code && Control == o.Item->Control) return &o.Pair;
  return nullptr;
}

TcrNumericEdit* TBioKindDlg::NumberOf(const char* Field) const {
  for (const TOwn& o : FOwn)
    if (o.Number && std::string_view(o.Item->Field) == Field) return o.Number;
  return nullptr;
}

void TBioKindDlg::LoadTaxony() {
  if (!TaxonyFrame) return;
  TaxonyFrame->Taxony()->clear();
  TaxonyFrame->SetZastoupeniTaxonu(KorviRecShares(Data(), FLevel));
}

void TBioKindDlg::StoreTaxony() {
  if (TaxonyFrame) KorviSetRecShares(Data(), FLevel, TaxonyFrame->ZastoupeniTaxonu());
}

void TBioKindDlg::LoadRecord() {
  TBioMaskDlg::LoadRecord();
  for (std::size_t i = 0; i <= FOwn.size(); ++i) {
    if (static_cast<int>(i) == FSpec->AreasAt)
      for (const TAreaEdits& e : FAreas) {
        double sum = 0;
        for (int c = 0; c < 3; ++c) {
          const double v = RecDbl((std::string(e.Row->Classes) + std::to_string(c + 1)).c_str());
          KindSetNumber(e.Classes[c], v);
          sum += v;
        }
        KindSetNumber(e.Total, e.Row->Total ? RecDbl(e.Row->Total) : sum);
      }
    if (i == FOwn.size()) break;
    const TOwn& o = FOwn[i];
    switch (o.Item->Type) {
      case TK::Code: LoadPair(o.Pair); break;
      case TK::Count: KindSetNumber(o.Number, KorviRecWord(Data(), FLevel, o.Item->Field)); break;
      case TK::Number:
      case TK::Graphic:
      case TK::CutArea: KindSetNumber(o.Number, RecDbl(o.Item->Field)); break;
      case TK::Text: o.Text->SetText(RecText(o.Item->Field)); break;
      case TK::Taxon:
        SetTaxon(RecInt(o.Item->Field));
        break;
    }
  }
  LoadTaxony();
}

bool TBioKindDlg::StoreRecord() {
  if (!TBioMaskDlg::StoreRecord()) return false;
  for (const TOwn& o : FOwn) {
    switch (o.Item->Type) {
      case TK::Code: StorePair(o.Pair); break;
      case TK::Count:
        KorviSetRecWord(Data(), FLevel, o.Item->Field, static_cast<std::uint16_t>(o.Number->AsInteger()));
        break;
      case TK::Number:
      case TK::CutArea: SetRecDbl(o.Item->Field, KindNumber(o.Number)); break;
      // The graphic values and the areas stay as loaded or carried: their edits show them rounded.
      case TK::Graphic: break;
      case TK::Text: SetRecText(o.Item->Field, o.Text->Text()); break;
      case TK::Taxon: SetRecInt(o.Item->Field, TaxonNumber()); break;
    }
  }
  StoreTaxony();
  // The shrub's point is drawn with the radius of its crown; application data is written with ".".
  if (TcrNumericEdit* crown = NumberOf("PrumerKoruny"))
    if (auto* point = dynamic_cast<IGrfPoint*>(FObj.get()))
      point->SetParameter("Polomer", FloatToStr(KindNumber(crown) / 2, InvariantFormatSettings()));
  return true;
}

void TBioKindDlg::SetCarry(const TCarryRec& Carry) {
  TBioMaskDlg::SetCarry(Carry);
  if (FAction != matEdit && FAction != matCreate && FAction != matCarry) return;
  const TWCE_CountUnitsMeasure* carried[] = {&Carry.Svz, &Carry.Svz2, &Carry.Svz3};
  for (std::size_t r = 0; r < FSpec->Areas.size() && r < 3; ++r) {
    const TKindAreaRow& row = FSpec->Areas[r];
    const TWCE_CountUnitsMeasure& m = *carried[r];
    const double classes[] = {m[0], m[1], m[2]};
    for (int c = 0; c < 3; ++c) SetRecDbl((std::string(row.Classes) + std::to_string(c + 1)).c_str(), classes[c]);
    if (row.Total) SetRecDbl(row.Total, classes[0] + classes[1] + classes[2]);
  }
  for (const TKindItem& i : FSpec->Items) {
    if (i.Type != TK::Graphic || !FObj) continue;
    // A length in metres comes from the line, an area in square metres from the area object.
    if (std::string_view(i.Book) == "m") {
      if (dynamic_cast<IGrfLine*>(FObj.get())) SetRecDbl(i.Field, FObj->LineLength());
    } else if (dynamic_cast<IGrfArea*>(FObj.get())) {
      SetRecDbl(i.Field, FObj->AreaSize());
    }
  }
}

void TBioKindDlg::FormShow() {
  TBioMaskDlg::FormShow();
  for (const TOwn& o : FOwn) {
    const bool editable = o.Item->Right && Editable(o.Item->Right);
    switch (o.Item->Type) {
      case TK::Code: PairReadOnly(o.Pair, !editable); break;
      case TK::Count:
      case TK::Number:
      case TK::CutArea: o.Number->SetReadOnly(!editable); break;
      case TK::Graphic: o.Number->SetReadOnly(true); break;
      case TK::Text: o.Text->SetReadOnly(!editable); break;
      case TK::Taxon:
        TaxonEditable(editable);
        break;
    }
  }
  if (TaxonyFrame) TaxonyFrame->SetEdit(Editable("Taxony"));
  if (VypocetOrezuBtn) {
    VypocetOrezuBtn->setVisible(FAction != matShow);
    VypocetOrezuBtn->setEnabled(!NumberOf("PlochaOrezu")->ReadOnly());
  }
  PasteBtn->setEnabled(Clipboard(FLevel).Copied && Editable("Clipboard"));
}

void TBioKindDlg::VypocetOrezuBtnClick() {
  TcrNumericEdit* length = NumberOf("Delka");
  TcrNumericEdit* width = NumberOf("Sirka");
  TcrNumericEdit* height = NumberOf("Vyska");
  TcrNumericEdit* cut = NumberOf("PlochaOrezu");
  if (!length || !width || !height || !cut) return;
  KindSetNumber(cut, HedgeCutArea(KindNumber(length), KindNumber(width), KindNumber(height)));
}

void TBioKindDlg::CopyBtnClick() {
  TBioKindClip& c = Clipboard(FLevel);
  c.Copied = true;
  PasteBtn->setEnabled(FAction != matShow);
  CopyObjItems(c.Values);
  for (const TOwn& o : FOwn) {
    if (!o.Item->Copy) continue;
    double v = 0;
    switch (o.Item->Type) {
      case TK::Code: v = static_cast<double>(static_cast<std::int32_t>(o.Pair.Box->Code())); break;
      case TK::Count: v = o.Number->AsInteger(); break;
      case TK::Taxon: v = TaxonNumber(); break;
      default: v = o.Number ? KindNumber(o.Number) : 0; break;
    }
    c.Values[o.Item->Field] = v;
  }
}

void TBioKindDlg::PasteBtnClick() {
  const TBioKindClip& c = Clipboard(FLevel);
  if (!c.Copied) return;
  // Only the controls the user may edit take the copied values.
  PasteObjItems(c.Values);
  for (const TOwn& o : FOwn) {
    if (!o.Item->Copy) continue;
    const double v = CopiedValue(c.Values, o.Item->Field);
    switch (o.Item->Type) {
      case TK::Code: PastePair(o.Pair, v); break;
      case TK::Taxon:
        if (!cbTaxonBtn->isHidden()) SetTaxon(static_cast<std::int32_t>(v));
        break;
      case TK::Text: break;
      default:
        if (o.Number && !o.Number->ReadOnly()) KindSetNumber(o.Number, v);
        break;
    }
  }
}

std::unique_ptr<IKorviMaskDlg> KorviBioKindDlg(TKorviGrfAppInterface* App, std::uint16_t Level) {
  switch (Level) {
    case 40: return std::make_unique<TSkpStromDlg>(App);
    case 50: return std::make_unique<TKerDlg>(App);
    case 60: return std::make_unique<TSkpKerDlg>(App);
    case 61: return std::make_unique<TZivePlotyDlg>(App);
    case 62: return std::make_unique<TMlazinaDlg>(App);
    case 70: return std::make_unique<TIntPlochyDlg>(App);
    case 73: return std::make_unique<TProdukcniPlochaDlg>(App);
    case 80: return std::make_unique<TTravnikDlg>(App);
    case 90: return std::make_unique<TOstatniPlochyDlg>(App);
    case 140: return std::make_unique<TAlejDlg>(App);
    case 141: return std::make_unique<TPodrostDlg>(App);
    case 142: return std::make_unique<TStromoradiDlg>(App);
    default: return nullptr;
  }
}

}  // namespace korvi
