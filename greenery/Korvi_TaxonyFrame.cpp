#include "greenery/Korvi_TaxonyFrame.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "greenery/Korvi_TaxonCatalogue.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/crEdit.h"
#include "ui/crSpinEdit.h"

namespace korvi {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

std::string Padded(std::int64_t Value, std::size_t Width) {
  std::string s = std::to_string(Value);
  return s.size() < Width ? std::string(Width - s.size(), '0') + s : s;
}

int NumberOf(const std::string& Text) {
  int n = 0;
  return TryStrToInt(Text, n) ? n : 0;
}

// The share right-aligned so that it ends 35 pixels in, the name from 60 pixels on.
class TShareDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QStyleOptionViewItem o = Option;
    initStyleOption(&o, Index);
    const std::string item = Index.data(Qt::UserRole).toString().toStdString();
    o.text.clear();
    o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, Painter, o.widget);
    Painter->save();
    Painter->setPen(o.state & QStyle::State_Selected ? o.palette.highlightedText().color() : o.palette.text().color());
    const QFontMetrics m(o.font);
    const QString share = Q(TaxonShareText(item));
    const QString digits = share.left(3);
    const QRect r = o.rect;
    const int baseline = r.top() + (r.height() + m.ascent() - m.descent()) / 2;
    Painter->drawText(r.left() + 35 - m.horizontalAdvance(digits), baseline, share);
    Painter->drawText(r.left() + 60, baseline, Q(item.size() > 13 ? item.substr(13) : std::string()));
    Painter->restore();
  }
};

}  // namespace

std::string TaxonShareItem(std::int32_t Cislo, int Zastoupeni, const std::string& Name) {
  return Padded(Cislo, 10) + Padded(Zastoupeni, 3) + Name;
}

tZastoupeniTaxonuRec TaxonShareOfItem(const std::string& Item) {
  tZastoupeniTaxonuRec r;
  r.Cislo = NumberOf(Item.substr(0, std::min<std::size_t>(10, Item.size())));
  r.Zastoupeni = static_cast<std::uint8_t>(NumberOf(Item.size() > 10 ? Item.substr(10, 3) : std::string()));
  return r;
}

std::string TaxonShareText(const std::string& Item) {
  std::string s = Item.size() > 10 ? Item.substr(10, 3) : std::string();
  s.resize(3, ' ');
  if (s[0] == '0') {
    s[0] = ' ';
    if (s[1] == '0') s[1] = ' ';
  }
  return s + " %";
}

// --- the share dialog ---

TZastoupeniTaxonuDlg::TZastoupeniTaxonuDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("ZastoupeniTaxonuDlg");
  auto* layout = new QVBoxLayout(this);
  auto* box = new QGroupBox(Q(" Taxon "), this);
  box->setObjectName("TaxonBox");
  auto* line = new QHBoxLayout(box);
  FInfo = new QToolButton(box);
  FInfo->setObjectName("InfoTaxonBtn");
  FInfo->setText("i");
  FInfo->setToolTip(Q("Zobrazit informační záznam taxonu"));
  FInfo->setEnabled(false);
  FTaxonName = new TcrEdit(box);
  FTaxonName->setObjectName("cbTaxon");
  FTaxonName->SetReadOnly(true);
  FTaxonName->setMinimumWidth(300);
  FChoose = new QToolButton(box);
  FChoose->setObjectName("cbTaxonBtn");
  FChoose->setText("...");
  FChoose->setToolTip(Q("Výběr taxonu z katalogu"));
  FTaxon = new TcrEdit(box);
  FTaxon->setObjectName("edtTaxon");
  FTaxon->SetReadOnly(true);
  FTaxon->setFixedWidth(80);
  FTaxon->SetText("0");
  line->addWidget(FInfo);
  line->addWidget(FTaxonName, 1);
  line->addWidget(FChoose);
  line->addWidget(FTaxon);
  layout->addWidget(box);

  auto* shareLine = new QHBoxLayout;
  shareLine->addWidget(new QLabel(Q("Zastoupení"), this));
  FShare = new TcrSpinEdit(this);
  FShare->setObjectName("edtZastoupeni");
  FShare->SetMinValue(TVariant(0));
  FShare->SetMaxValue(TVariant(100));
  FShare->SetIncrement(1);
  FShare->setMaxLength(3);
  FShare->SetAllowUserInput(true);
  FShare->setFixedWidth(70);
  shareLine->addWidget(FShare);
  shareLine->addWidget(new QLabel(Q("%"), this));
  shareLine->addStretch(1);
  layout->addLayout(shareLine);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton(Q("OK"), this);
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  auto* cancel = new QPushButton(Q("Návrat"), this);
  cancel->setObjectName("CancelBtn");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(FChoose, &QToolButton::clicked, this, [this] { cbTaxonButtonClick(); });
  connect(FInfo, &QToolButton::clicked, this, [this] { InfoTaxonBtnClick(); });
}

bool TZastoupeniTaxonuDlg::Execute(tZastoupeniTaxonuRec& Rec, const std::string& Msg) {
  TZastoupeniTaxonuDlg dlg(MainForm());
  dlg.Setup(Rec, Msg);
  if (!dlg.ShowModalEx()) return false;
  Rec = dlg.Share();
  return true;
}

void TZastoupeniTaxonuDlg::Setup(const tZastoupeniTaxonuRec& Rec, const std::string& Msg) {
  setWindowTitle(Q(Msg));
  FTaxon->SetText(std::to_string(Rec.Cislo));
  FShare->SetValue(TVariant(static_cast<int>(Rec.Zastoupeni)));
  ShowTaxon();
}

tZastoupeniTaxonuRec TZastoupeniTaxonuDlg::Share() const {
  tZastoupeniTaxonuRec r;
  r.Cislo = NumberOf(FTaxon->Text());
  r.Zastoupeni = static_cast<std::uint8_t>(std::clamp(FShare->Value().AsInteger(), 0, 100));
  return r;
}

void TZastoupeniTaxonuDlg::Warning(const std::string& Text) { MessageWarning(Text); }

void TZastoupeniTaxonuDlg::ShowTaxon() {
  const std::string name = KorviTaxa().VratNazevCS_Lat(NumberOf(FTaxon->Text()));
  FTaxonName->SetText(name);
  FInfo->setEnabled(!name.empty());
}

void TZastoupeniTaxonuDlg::cbTaxonButtonClick() {
  std::int32_t n = NumberOf(FTaxon->Text());
  if (!KorviTaxa().Vyber(n)) return;
  FTaxon->SetText(std::to_string(n));
  ShowTaxon();
}

void TZastoupeniTaxonuDlg::InfoTaxonBtnClick() { KorviTaxa().View(NumberOf(FTaxon->Text())); }

void TZastoupeniTaxonuDlg::OKBtnClick() {
  bool ok = true;
  if (NumberOf(FTaxon->Text()) == 0) {
    Warning("Taxon není zadán !");
    ok = false;
  }
  if (FShare->Value().AsInteger() == 0) {
    Warning("Zastoupení není zadáno !");
    ok = false;
  }
  if (ok) SetModalResult(mrOk);
}

// --- the frame ---

TTaxonyFrame::TTaxonyFrame(QWidget* Parent) : TxFrame(Parent) {
  setObjectName("TaxonyFrame");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* box = new QGroupBox(Q(" Zastoupení taxonů "), this);
  box->setObjectName("FlatGroupBox1");
  outer->addWidget(box);
  auto* layout = new QHBoxLayout(box);
  FList = new QListWidget(box);
  FList->setObjectName("Taxony");
  FList->setToolTip(Q("Kliknutím vyberte taxon k editaci\n(Maximální počet taxonů je 15)"));
  FList->setItemDelegate(new TShareDelegate(FList));
  FList->setUniformItemSizes(true);
  layout->addWidget(FList, 1);
  auto* buttons = new QVBoxLayout;
  FInsert = new QToolButton(box);
  FInsert->setObjectName("InsertBtn");
  FInsert->setText("+");
  FInsert->setToolTip(Q("Přidání záznamu taxonu"));
  FDelete = new QToolButton(box);
  FDelete->setObjectName("DeleteBtn");
  FDelete->setText("−");
  FDelete->setToolTip(Q("Vypuštění záznamu taxonu"));
  buttons->addWidget(FInsert);
  buttons->addWidget(FDelete);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  connect(FInsert, &QToolButton::clicked, this, [this] { InsertBtnClick(); });
  connect(FDelete, &QToolButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(FList, &QListWidget::itemDoubleClicked, this, [this] { TaxonyDblClick(); });
  UpdateButtons();
}

namespace {
QListWidgetItem* NewShareItem(std::int32_t Cislo, int Zastoupeni) {
  const std::string item = TaxonShareItem(Cislo, Zastoupeni, KorviTaxa().VratNazevCS_Lat(Cislo));
  auto* i = new QListWidgetItem;
  i->setData(Qt::UserRole, Q(item));
  // What a reader of the list (and its accessibility) sees: the share and the name.
  i->setText(Q(TaxonShareText(item) + "  " + (item.size() > 13 ? item.substr(13) : std::string())));
  return i;
}
std::string ItemText(const QListWidgetItem* I) { return I->data(Qt::UserRole).toString().toStdString(); }
}  // namespace

TZastoupeniTaxonu TTaxonyFrame::ZastoupeniTaxonu() const {
  TZastoupeniTaxonu r;
  for (int i = 0; i < FList->count(); ++i) r.push_back(TaxonShareOfItem(ItemText(FList->item(i))));
  return r;
}

void TTaxonyFrame::SetZastoupeniTaxonu(const TZastoupeniTaxonu& Value) {
  for (const tZastoupeniTaxonuRec& r : Value) FList->addItem(NewShareItem(r.Cislo, r.Zastoupeni));
  UpdateButtons();
}

void TTaxonyFrame::SetEdit(bool Value) {
  FEdit = Value;
  UpdateButtons();
}

void TTaxonyFrame::UpdateButtons() {
  FInsert->setEnabled(FList->count() < MaxTaxonShares && FEdit);
  FDelete->setEnabled(FList->count() > 0 && FEdit);
}

void TTaxonyFrame::Warning(const std::string& Text) { MessageWarning(Text); }

bool TTaxonyFrame::ShareDialog(tZastoupeniTaxonuRec& Rec, const std::string& Msg) {
  return TZastoupeniTaxonuDlg::Execute(Rec, Msg);
}

bool TTaxonyFrame::CheckZastoupeni(int Change) {
  int sum = 0;
  for (const tZastoupeniTaxonuRec& r : ZastoupeniTaxonu()) sum += r.Zastoupeni;
  if (sum + Change <= 100) return true;
  Warning("Součet zastoupení v taxonech je větší než 100% !");
  return false;
}

void TTaxonyFrame::InsertBtnClick() {
  if (!FEdit || FList->count() >= MaxTaxonShares) return;
  tZastoupeniTaxonuRec r{0, 50};
  if (!ShareDialog(r, "Přidání taxonu") || !CheckZastoupeni(r.Zastoupeni)) return;
  const int at = FList->currentItem() && FList->currentItem()->isSelected() ? FList->currentRow() + 1 : 0;
  FList->insertItem(at, NewShareItem(r.Cislo, r.Zastoupeni));
  FList->setCurrentRow(at);
  UpdateButtons();
}

void TTaxonyFrame::TaxonyDblClick() {
  QListWidgetItem* item = FList->currentItem();
  if (FEdit && item && item->isSelected()) {
    const int row = FList->currentRow();
    const tZastoupeniTaxonuRec old = TaxonShareOfItem(ItemText(item));
    tZastoupeniTaxonuRec r = old;
    if (ShareDialog(r, "Změna taxonu") && CheckZastoupeni(r.Zastoupeni - old.Zastoupeni)) {
      delete FList->takeItem(row);
      FList->insertItem(row, NewShareItem(r.Cislo, r.Zastoupeni));
      FList->setCurrentRow(row);
    }
  }
  UpdateButtons();
}

void TTaxonyFrame::DeleteBtnClick() {
  QListWidgetItem* item = FList->currentItem();
  if (FEdit && item && item->isSelected()) {
    const int row = FList->currentRow();
    delete FList->takeItem(row);
    if (FList->count() > 0)
      FList->setCurrentRow(std::min(row, FList->count() - 1));
    else
      FList->setCurrentRow(-1);
  }
  UpdateButtons();
}

}  // namespace korvi
