#include "greenery/Korvi_TechKindDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

#include "objects/T_GrfObject.h"
#include "rtl/SysUtils.h"
#include "ui/crCodeBook.h"
#include "ui/crDateEdit.h"
#include "ui/crEdit.h"
#include "ui/crNumericEdit.h"

namespace korvi {

namespace {

using TTI = TTechItemType;

bool TechDerived(TTechItemType T) { return T == TTI::GrfArea || T == TTI::GrfLength || T == TTI::SlopeAreas; }

}  // namespace

TTechKindClip& TTechKindDlg::Clipboard(std::uint16_t Level) {
  static std::map<std::uint16_t, TTechKindClip> clips;
  return clips[Level];
}

TTechKindDlg::TTechKindDlg(TKorviGrfAppInterface* App, std::uint16_t Level)
    : TObjMaskDlg(App, Level), FSpec(KorviTechKindSpec(Level)) {
  setWindowTitle(QString::fromUtf8(FSpec->Caption));
  if (FSpec->HealthState) {
    // The felled tree and the leaves keep the health state of the tree they were.
    Stav.Box->SetCodeBookName("ZDRAVSTAV");
    lblStav->setText(QString::fromUtf8("Zdravotní stav :"));
  }
  QGridLayout* g = FMainGrid;
  FOwn.reserve(FSpec->Items.size());
  TKindGroups groups(g);
  for (const TTechItem& item : FSpec->Items) AddItem(groups.For(item.Group), item);
  g->setRowStretch(g->rowCount(), 1);
  if (Level == 161) {
    // The leaves keep the operating page's values (they are loaded, stored, copied and pasted)
    // but do not show it.
    auto* off = new QLabel(QString::fromUtf8("Je pro tuto vrstvu vypnuto!"));
    off->setObjectName("lblVypnuto");
    static_cast<QGridLayout*>(pgeProvozni->layout())->addWidget(off, 0, 3);
    pgcData->setTabVisible(pgcData->indexOf(pgeProvozni), false);
  }
  resize(560, 520);
}

void TTechKindDlg::AddItem(QGridLayout* Grid, const TTechItem& Item) {
  TOwn own{&Item, {}, nullptr, nullptr, nullptr};
  const std::string name = Item.Control;
  switch (Item.Type) {
    case TTI::Code:
      own.Pair = AddPair(Grid, Item.Label, Item.Book, Item.Field, Item.Right);
      own.Pair.Box->setObjectName(QString::fromStdString("cis" + name));
      own.Pair.Num->setObjectName(QString::fromStdString("num" + name));
      break;
    case TTI::Count:
      own.Number = KindMeasure(0, name);
      own.Number->SetNumberType(ntInteger);
      own.Number->SetDisplayFormat(TFloatFormat::ffGeneral);
      // The column is a word: more is refused at the field rather than cut down unseen.
      own.Number->setProperty(MeasureMaximumProperty, 65535.0);
      AddRow(Grid, Item.Label, KindWithUnit(own.Number, nullptr));
      break;
    case TTI::Number:
    case TTI::GrfArea:
    case TTI::GrfLength:
      own.Number = KindMeasure(Item.Decimals, name);
      if (TechDerived(Item.Type)) own.Number->SetReadOnly(true);
      AddRow(Grid, Item.Label, KindWithUnit(own.Number, Item.Book));
      break;
    case TTI::Text: {
      own.Text = new TcrEdit;
      own.Text->setObjectName(QString::fromStdString(name));
      // The table keeps as many characters as its field is wide; more would be cut when stored.
      const int width = FieldWidth(Item.Field);
      own.Text->setMaxLength(width > 0 && width < 50 ? width : 50);
      own.Text->setFixedWidth(160);
      AddRow(Grid, Item.Label, KindWithUnit(own.Text, nullptr));
      break;
    }
    case TTI::Date:
      own.Date = new TcrDateEdit;
      own.Date->setObjectName(QString::fromStdString(name));
      AddRow(Grid, Item.Label, KindWithUnit(own.Date, nullptr));
      break;
    case TTI::Taxon: AddTaxonLink(Grid); break;
    case TTI::SlopeAreas: AddSlopeAreas(Grid); break;
  }
  FOwn.push_back(own);
}

void TTechKindDlg::AddSlopeAreas(QGridLayout* Grid) {
  auto* box = new QGroupBox(QString::fromUtf8(" Výměry "));
  auto* a = new QGridLayout(box);
  const char* heads[] = {"celková", "0 - 1:5", "1:5 - 1:2", "1:2 - 1:1"};
  for (int c = 0; c < 4; ++c) a->addWidget(new QLabel(QString::fromUtf8(heads[c])), 0, c + 1);
  const char* rows[] = {"čistá ", "pod stromy, keři"};
  const char* suffix[] = {"", "SK"};
  for (int r = 0; r < 2; ++r) {
    a->addWidget(new QLabel(QString::fromUtf8(rows[r])), r + 1, 0);
    FSlope[r][0] = KindMeasure(2, std::string("edtVymera") + suffix[r]);
    for (int c = 1; c < 4; ++c) FSlope[r][c] = KindMeasure(2, std::string("edtSvaz") + suffix[r] + std::to_string(c));
    for (int c = 0; c < 4; ++c) {
      FSlope[r][c]->SetReadOnly(true);
      a->addWidget(FSlope[r][c], r + 1, c + 1);
    }
    a->addWidget(new QLabel("m2"), r + 1, 5);
  }
  edtVymeraSK = FSlope[1][0];
  Grid->addWidget(box, Grid->rowCount(), 0, 1, 3);
}

QWidget* TTechKindDlg::Control(const std::string& Name) const {
  return findChild<QWidget*>(QString::fromStdString(Name));
}

TCodePair* TTechKindDlg::Pair(const std::string& Control) {
  for (TOwn& o : FOwn)
    if (o.Item->Type == TTI::Code && Control == o.Item->Control) return &o.Pair;
  return nullptr;
}

void TTechKindDlg::LoadRecord() {
  TObjMaskDlg::LoadRecord();
  for (const TOwn& o : FOwn) {
    switch (o.Item->Type) {
      case TTI::Code: LoadPair(o.Pair); break;
      case TTI::Count: KindSetNumber(o.Number, KorviRecWord(Data(), FLevel, o.Item->Field)); break;
      case TTI::Number:
      case TTI::GrfArea:
      case TTI::GrfLength: KindSetNumber(o.Number, RecDbl(o.Item->Field)); break;
      case TTI::Text: o.Text->SetText(RecText(o.Item->Field)); break;
      case TTI::Date: o.Date->SetDate(RecDbl(o.Item->Field)); break;
      case TTI::Taxon:
        SetTaxon(RecInt(o.Item->Field));
        break;
      case TTI::SlopeAreas: {
        KindSetNumber(FSlope[0][0], RecDbl("Vymera"));
        double sum = 0;
        for (int c = 1; c < 4; ++c) {
          KindSetNumber(FSlope[0][c], RecDbl(("Svaz" + std::to_string(c)).c_str()));
          const double v = RecDbl(("SvazSK" + std::to_string(c)).c_str());
          KindSetNumber(FSlope[1][c], v);
          sum += v;
        }
        KindSetNumber(FSlope[1][0], sum);
        break;
      }
    }
  }
}

bool TTechKindDlg::StoreRecord() {
  if (!TObjMaskDlg::StoreRecord()) return false;
  for (const TOwn& o : FOwn) {
    switch (o.Item->Type) {
      case TTI::Code: StorePair(o.Pair); break;
      case TTI::Count:
        KorviSetRecWord(Data(), FLevel, o.Item->Field, static_cast<std::uint16_t>(o.Number->AsInteger()));
        break;
      // The area or length of the drawing is stored as the edit shows it, to its decimals.
      case TTI::Number:
      case TTI::GrfArea:
      case TTI::GrfLength: SetRecDbl(o.Item->Field, KindNumber(o.Number)); break;
      case TTI::Text: SetRecText(o.Item->Field, o.Text->Text()); break;
      case TTI::Date: SetRecDbl(o.Item->Field, o.Date->Date()); break;
      case TTI::Taxon: SetRecInt(o.Item->Field, TaxonNumber()); break;
      // The leaves' areas stay as they were carried.
      case TTI::SlopeAreas: break;
    }
  }
  return true;
}

void TTechKindDlg::SetCarry(const TCarryRec& Carry) {
  TObjMaskDlg::SetCarry(Carry);
  if (FAction != matEdit && FAction != matCreate && FAction != matCarry) return;
  for (const TTechItem& i : FSpec->Items) {
    switch (i.Type) {
      // An area object gives its contour's area; the tree pit drawn as a whole circle (an arc)
      // the area of its circle, an open arc none.
      case TTI::GrfArea:
        if (FObj) SetRecDbl(i.Field, FObj->AreaSize());
        break;
      case TTI::GrfLength:
        if (FObj) SetRecDbl(i.Field, FObj->LineLength());
        break;
      case TTI::SlopeAreas: {
        double net = 0;
        for (int c = 0; c < 3; ++c) {
          const auto at = static_cast<std::size_t>(c);
          SetRecDbl(("Svaz" + std::to_string(c + 1)).c_str(), Carry.Svz[at]);
          SetRecDbl(("SvazSK" + std::to_string(c + 1)).c_str(), Carry.Svz2[at]);
          net += Carry.Svz[at];
        }
        SetRecDbl("Vymera", net);
        break;
      }
      default: break;
    }
  }
}

void TTechKindDlg::FormShow() {
  TObjMaskDlg::FormShow();
  for (const TOwn& o : FOwn) {
    const bool editable = o.Item->Right && Editable(o.Item->Right);
    switch (o.Item->Type) {
      case TTI::Code: PairReadOnly(o.Pair, !editable); break;
      case TTI::Count:
      case TTI::Number: o.Number->SetReadOnly(!editable); break;
      case TTI::GrfArea:
      case TTI::GrfLength: o.Number->SetReadOnly(true); break;
      case TTI::Text: o.Text->SetReadOnly(!editable); break;
      case TTI::Date: o.Date->SetReadOnly(!editable); break;
      case TTI::Taxon:
        TaxonEditable(editable);
        break;
      case TTI::SlopeAreas: break;
    }
  }
  PasteBtn->setEnabled(Clipboard(FLevel).Copied && FAction != matShow && FieldRight("Clipboard"));
  // The common items are offered in every mode of these kinds.
  sbtClip->setVisible(true);
}

void TTechKindDlg::CopyBtnClick() {
  TTechKindClip& c = Clipboard(FLevel);
  c.Copied = true;
  PasteBtn->setEnabled(FAction != matShow);
  CopyObjItems(c.Values);
  for (const TOwn& o : FOwn) {
    if (!o.Item->Copy) continue;
    switch (o.Item->Type) {
      case TTI::Code: c.Values[o.Item->Field] = static_cast<double>(static_cast<std::int32_t>(o.Pair.Box->Code())); break;
      case TTI::Count: c.Values[o.Item->Field] = o.Number->AsInteger(); break;
      case TTI::Number: c.Values[o.Item->Field] = KindNumber(o.Number); break;
      case TTI::Text: c.Texts[o.Item->Field] = o.Text->Text(); break;
      case TTI::Date: c.Values[o.Item->Field] = o.Date->Date(); break;
      case TTI::Taxon: c.Values[o.Item->Field] = TaxonNumber(); break;
      default: break;  // derived values are never copied
    }
  }
}

void TTechKindDlg::PasteBtnClick() {
  const TTechKindClip& c = Clipboard(FLevel);
  if (!c.Copied) return;
  // Only the controls the user may edit take the copied values.
  PasteObjItems(c.Values);
  for (const TOwn& o : FOwn) {
    if (!o.Item->Copy) continue;
    const double v = CopiedValue(c.Values, o.Item->Field);
    switch (o.Item->Type) {
      case TTI::Code: PastePair(o.Pair, v); break;
      case TTI::Count:
      case TTI::Number:
        if (!o.Number->ReadOnly()) KindSetNumber(o.Number, v);
        break;
      case TTI::Text:
        if (!o.Text->ReadOnly()) {
          const auto it = c.Texts.find(o.Item->Field);
          o.Text->SetText(it == c.Texts.end() ? std::string() : it->second);
        }
        break;
      case TTI::Date: PasteDate(o.Date, v); break;
      case TTI::Taxon:
        if (!cbTaxonBtn->isHidden()) SetTaxon(static_cast<std::int32_t>(v));
        break;
      default: break;
    }
  }
}

std::unique_ptr<IKorviMaskDlg> KorviTechKindDlg(TKorviGrfAppInterface* App, std::uint16_t Level) {
  switch (Level) {
    case 100: return std::make_unique<TMobilniZelenDlg>(App);
    case 111: return std::make_unique<TCestaDlg>(App);
    case 112: return std::make_unique<TSchodisteDlg>(App);
    case 113: return std::make_unique<THristeDlg>(App);
    case 114: return std::make_unique<TVodniPlochyDlg>(App);
    case 115: return std::make_unique<TOperneZidkyDlg>(App);
    case 116: return std::make_unique<TOploceniDlg>(App);
    case 117: return std::make_unique<TDrobneStavbyDlg>(App);
    case 118: return std::make_unique<TZavlahaDlg>(App);
    case 122: return std::make_unique<TLavickaDlg>(App);
    case 123: return std::make_unique<TJineDoplnkyDlg>(App);
    case 124: return std::make_unique<TZahradniHydrantDlg>(App);
    case 125: return std::make_unique<TRabatkoDlg>(App);
    case 126: return std::make_unique<TKacenyStromDlg>(App);
    case 130: return std::make_unique<TPiskovisteDlg>(App);
    case 150: return std::make_unique<TPosypDlg>(App);
    case 161: return std::make_unique<TListiDlg>(App);
    default: return nullptr;
  }
}

}  // namespace korvi
