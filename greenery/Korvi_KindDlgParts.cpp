#include "greenery/Korvi_KindDlgParts.h"

#include <string_view>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QToolTip>

#include "greenery/Korvi_TaxonCatalogue.h"
#include "rtl/SysUtils.h"
#include "ui/crEdit.h"
#include "ui/crNumericEdit.h"

namespace korvi {

namespace {

// A key the number field refuses is not swallowed unseen: the field says at once what it takes.
class TMeasureKeys : public QObject {
public:
  explicit TMeasureKeys(TcrNumericEdit* E) : QObject(E), FEdit(E) {}

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == FEdit && Event->type() == QEvent::KeyPress && !FEdit->ReadOnly()) {
      const QString text = static_cast<QKeyEvent*>(Event)->text();
      if (!text.isEmpty() && text[0].unicode() >= 32 && !FEdit->KeyAllowed(text[0].unicode())) {
        QApplication::beep();
        QToolTip::showText(FEdit->mapToGlobal(FEdit->rect().bottomLeft()), QString::fromUtf8(MeasureOnlyNumberText),
                           FEdit);
      }
    }
    return false;
  }

private:
  TcrNumericEdit* FEdit;
};

}  // namespace

const char* const MeasureOnlyNumberText = "Do pole lze zadat jen číslo.";

TcrNumericEdit* KindMeasure(int Decimals, const std::string& Name) {
  auto* e = new TcrNumericEdit;
  e->SetDecimal(Decimals);
  e->SetDisplayFormat(TFloatFormat::ffFixed);
  e->setFixedWidth(90);
  if (!Name.empty()) e->setObjectName(QString::fromStdString(Name));
  // A measure cannot be negative; the mask refuses such a value at the field when it is stored.
  e->setProperty(MeasureMinimumProperty, 0.0);
  e->installEventFilter(new TMeasureKeys(e));
  return e;
}

QWidget* KindWithUnit(QWidget* Edit, const char* Unit, QWidget* After) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(Edit);
  if (Unit) h->addWidget(new QLabel(QString::fromUtf8(Unit)));
  if (After) h->addWidget(After);
  h->addStretch();
  return w;
}

double KindNumber(TcrNumericEdit* E) {
  const TVariant v = E->Value();
  return crVarIsNumber(v) ? v.AsDouble() : 0;
}

void KindSetNumber(TcrNumericEdit* E, double V) { E->SetValue(TVariant(V)); }

QToolButton* KindButton(const char* Name, const char* Text, const char* Hint) {
  auto* b = new QToolButton;
  b->setObjectName(Name);
  b->setText(QString::fromUtf8(Text));
  b->setToolTip(QString::fromUtf8(Hint));
  return b;
}

QGridLayout* TKindGroups::For(const char* Group) {
  if (!Group) {
    FGroup = nullptr;
    FName = nullptr;
    return FMain;
  }
  if (!FName || std::string_view(FName) != Group) {
    auto* box = new QGroupBox(QString::fromUtf8(Group));
    FGroup = new QGridLayout(box);
    FName = Group;
    FMain->addWidget(box, FMain->rowCount(), 0, 1, 3);
  }
  return FGroup;
}

void TKindTaxonLink::AddTaxonLink(QGridLayout* Grid) {
  auto* group = new QGroupBox(QString::fromUtf8(" Taxon "));
  auto* line = new QHBoxLayout(group);
  cbTaxon = new TcrEdit;
  cbTaxon->setObjectName("cbTaxon");
  cbTaxon->SetReadOnly(true);
  cbTaxonBtn = KindButton("cbTaxonBtn", "...", "Výběr taxonu z katalogu");
  edtTaxon = new TcrEdit;
  edtTaxon->setObjectName("edtTaxon");
  edtTaxon->SetReadOnly(true);
  edtTaxon->setFixedWidth(70);
  InfoTaxonBtn = KindButton("InfoTaxonBtn", "i", "Zobrazit informační záznam taxonu");
  DeleteTaxonBtn = KindButton("DeleteTaxonBtn", "X", "Smazání odkazu na taxon");
  InfoTaxonBtn->setEnabled(false);
  DeleteTaxonBtn->setEnabled(false);
  line->addWidget(cbTaxon, 1);
  line->addWidget(cbTaxonBtn);
  line->addWidget(edtTaxon);
  line->addWidget(InfoTaxonBtn);
  line->addWidget(DeleteTaxonBtn);
  Grid->addWidget(group, Grid->rowCount(), 0, 1, 3);
  QObject::connect(cbTaxonBtn, &QToolButton::clicked, [this] {
    std::int32_t n = TaxonNumber();
    if (KorviTaxa().Vyber(n)) SetTaxon(n);
  });
  QObject::connect(InfoTaxonBtn, &QToolButton::clicked, [this] { KorviTaxa().View(TaxonNumber()); });
  QObject::connect(DeleteTaxonBtn, &QToolButton::clicked, [this] { SetTaxon(0); });
}

std::int32_t TKindTaxonLink::TaxonNumber() const {
  int n = 0;
  return edtTaxon && TryStrToInt(edtTaxon->Text(), n) ? n : 0;
}

void TKindTaxonLink::SetTaxon(std::int32_t Number) {
  edtTaxon->SetText(std::to_string(Number));
  ShowTaxon();
}

void TKindTaxonLink::ShowTaxon() {
  const std::string name = KorviTaxa().VratNazevCS_Lat(TaxonNumber());
  cbTaxon->SetText(name);
  InfoTaxonBtn->setEnabled(!name.empty());
  DeleteTaxonBtn->setEnabled(!name.empty());
}

void TKindTaxonLink::TaxonEditable(bool Editable) {
  cbTaxonBtn->setVisible(Editable);
  DeleteTaxonBtn->setVisible(Editable);
}

}  // namespace korvi
