#pragma once
// The mask of the solitary tree (level 30): the planted-kind mask with the tree's type, age,
// shaping, placement, measures, inventory number, belonging, taxon and, on the page "Další", the
// assessment of its prospect, urgency, interventions, vitality and safety. Copy and Paste carry
// the tree's values (not its inventory number) from one tree mask to another while the program
// runs.

#include "greenery/Korvi_MaskDlg.h"

namespace korvi {

// The tree masks' clipboard: the values Copy takes, shared by every tree mask of the process.
struct TStromClip {
  bool Copied = false;
  std::int32_t Stav = 0;
  TDateTime DatumStav = 0;
  std::int32_t Zamereni = 0;
  std::int32_t Porizeni = 0;
  TDateTime DatumVysadby = 0;
  TDateTime DatumKontroly = 0;
  std::int32_t Typ = 0;
  std::int32_t Fyzio = 0;
  double PrumerKoruny = 0;
  std::int32_t Taxon = 0;
  double Vyska = 0;
  double Koruna = 0;
  double SadHodnota = 0;
  std::int32_t Tvarovani = 0;
  double ObvodKmene = 0;
  std::int32_t Prislusnost = 0;
  std::int32_t Umisteni = 0;
  std::int32_t VstupKeKorenum = 0;
  std::int32_t Perspektiva = 0;
  std::int32_t Nalehavost = 0;
  std::int32_t TypZasahu = 0;
  std::int32_t Vitalita = 0;
  std::int32_t Bezpecnost = 0;
  std::int32_t Doporuceno = 0;
};

class TStromDlg : public TBioMaskDlg {
public:
  explicit TStromDlg(TKorviGrfAppInterface* App);

  // The process-wide clipboard of the tree masks.
  static TStromClip& Clipboard();

  TCodePair Typ, Fyzio, Tvarovani, Umisteni, VstupKeKorenum, Prislusnost;
  TCodePair Perspektiva, Nalehavost, TypZasahu, Vitalita, Bezpecnost, Doporuceno;
  TcrNumericEdit* edtPrumerKoruny;
  TcrNumericEdit* edtVyska;
  TcrNumericEdit* edtKoruna;
  TcrNumericEdit* edtObvodKmene;
  TcrNumericEdit* edtSadHodnota;
  TcrEdit* edtInvCislo;
  TcrEdit* cbTaxon;
  QToolButton* cbTaxonBtn;
  TcrEdit* edtTaxon;
  QToolButton* InfoTaxonBtn;
  QToolButton* DeleteTaxonBtn;
  QWidget* pgeDalsi;

protected:
  void LoadRecord() override;
  bool StoreRecord() override;
  void FormShow() override;
  void CopyBtnClick() override;
  void PasteBtnClick() override;

private:
  void ShowTaxon();
  std::int32_t TaxonNumber() const;
  // The tree's own pairs, in the order of the record.
  std::vector<TCodePair*> OwnPairs();
};

}  // namespace korvi
