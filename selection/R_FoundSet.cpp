#include "selection/R_FoundSet.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

#include "base/R_Conv.h"
#include "selection/S_SelectFile.h"
#include "ui/R_MapMsg.h"

namespace korvi {

TSetOperationRadios TSetOperationRadios::Make(QWidget* Parent, bool LoadDialogHint) {
  TSetOperationRadios r;
  r.Panel = new QGroupBox(Parent);
  auto* lay = new QHBoxLayout(r.Panel);
  r.NewRad = new QRadioButton(QString::fromUtf8("Vytvořit nový výběr"), r.Panel);
  r.NewRad->setObjectName("NewRad");
  r.NewRad->setToolTip(QString::fromUtf8("Vytvoří se nový výběr podle zadaných kriterií a původní výběr zanikne"));
  r.NewRad->setChecked(true);
  r.DisjunctionRad = new QRadioButton(QString::fromUtf8("Přidat k výběru"), r.Panel);
  r.DisjunctionRad->setObjectName("DisjunctionRad");
  r.DisjunctionRad->setToolTip(QString::fromUtf8(
      LoadDialogHint ? "Nově vybrané obhjekty se přidají k původnímu výběru (sjednocení)"
                     : "Nově vybrané objekty se přidají k původnímu výběru (sjednocení)"));
  r.ConjunctionRad = new QRadioButton(QString::fromUtf8("Průnik s výběrem"), r.Panel);
  r.ConjunctionRad->setObjectName("ConjunctionRad");
  r.ConjunctionRad->setToolTip(QString::fromUtf8(
      "Do nového výběru se dostanou pouze ty objekty, které byly již v původním výběru (průnik)"));
  lay->addWidget(r.NewRad);
  lay->addWidget(r.DisjunctionRad);
  lay->addWidget(r.ConjunctionRad);
  lay->addStretch(1);
  return r;
}

void TSetOperationRadios::EnableByCurrent(int CurrentCount) {
  const bool any = CurrentCount > 0;
  ConjunctionRad->setEnabled(any);
  DisjunctionRad->setEnabled(any);
  if (!any) NewRad->setChecked(true);
}

TSetOperation TSetOperationRadios::Operation() const {
  if (DisjunctionRad->isChecked()) return TSetOperation::Disjunction;
  if (ConjunctionRad->isChecked()) return TSetOperation::Conjunction;
  return TSetOperation::New;
}

Ref<ISelectFile> NewFoundSet(const TSelectSite& Site, const TJivFullName& File) {
  Ref<ISelectFile> found = TSelectFile::Create();
  found->Assign(Site.SessionName, File.DatabaseName, File.TableName, File.Password, true);
  return found;
}

std::string FoundQuestion(int Count, bool Grouped) {
  return "Nalezeno " + (Grouped ? FormatNumber(Count, 3, false) : std::to_string(Count)) +
         " objektů. Ustavit je jako nový výběr?";
}

void CombineFoundSet(const TSelectSite& Site, const Ref<ISelectFile>& Found, TSetOperation Operation) {
  if (!Found || Operation == TSetOperation::New) return;
  Ref<ISelectFile> current = Site.Current ? Site.Current() : nullptr;
  if (Operation == TSetOperation::Disjunction) {
    if (current) Found->Disjunction(current);
    return;
  }
  // An intersection with nothing is nothing, also where the current selection holds no table.
  if (!current || current->Count() == 0) {
    Found->Clear();
    return;
  }
  Found->Conjunction(current);
}

bool ApplyFoundSet(const TSelectSite& Site, const Ref<ISelectFile>& Found, TSetOperation Operation, bool Grouped) {
  if (!Found) return false;
  CombineFoundSet(Site, Found, Operation);
  const int count = Found->Count();
  if (count == 0) {
    MapMsgWarning("Výběr objektů\\Nenalezení objektů", "Nenalezen žádný objekt!");
    return false;
  }
  if (!MapMsgConfirm("Výběr objektů\\Ustavení objektů jako nový výběr", FoundQuestion(count, Grouped), false))
    return false;
  if (Site.SetCurrent) Site.SetCurrent(Found);
  if (Site.RedrawSelect) Site.RedrawSelect();
  return true;
}

}  // namespace korvi
