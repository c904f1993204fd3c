#pragma once
// The common items: the administrative items (administrator, maintainer, class, state with its
// date, survey and acquisition method, dates of origin and check, a note) that the user fills
// into the masks of many objects one after another. One store per process, kept by its dialog
// "Doplnění společných datových položek"; the masks store their items into it and fill their
// controls from it.

#include <cstdint>
#include <string>

#include "rtl/DateTime.h"
#include "ui/T_xForm.h"

class QPushButton;

namespace korvi {

class TcrCodeBook;
class TcrDateEdit;
class TcrMemo;

// A code of 0 (or below) and a date of 0 are items not given.
struct tApplClibRec {
  std::int32_t Spravce = 0;
  std::int32_t Udrzovatel = 0;
  std::int32_t Trida = 0;
  std::int32_t Stav = 0;
  TDateTime DatumStav = 0;
  std::int32_t Zamereni = 0;
  std::int32_t Porizeni = 0;
  TDateTime DatumVzniku = 0;
  TDateTime DatumKontroly = 0;
  std::string Poznamka;
  friend bool operator==(const tApplClibRec&, const tApplClibRec&) = default;
};

// The planted kinds, whose state is the health state ("ZDRAVSTAV").
bool HealthStateLevel(std::uint16_t Level);

class TfrmAplClib : public TxForm {
public:
  // Shows the stored items for the level; on OK true and the stored items in Rec.
  static bool Execute(tApplClibRec& Rec, std::uint16_t Level);
  // Whether the store holds any item (false before its first use).
  static bool ApplClibFilled(std::uint16_t Level);
  // Replaces the stored items without showing anything.
  static void FillApplClib(const tApplClibRec& Rec, std::uint16_t Level);
  // The store itself (made on first use); what a test looks at and drives.
  static TfrmAplClib* Instance();
  static bool Exists();

  const tApplClibRec& Items() const { return FApplClib; }

  TcrMemo* memPoznamka;
  TcrCodeBook* cisStav;
  TcrCodeBook* cisSpravce;
  TcrCodeBook* cisUdrzovatel;
  TcrCodeBook* cisTrida;
  TcrCodeBook* cisZamereni;
  TcrCodeBook* cisPorizeni;
  TcrDateEdit* dtDatumVzniku;
  TcrDateEdit* dtDatumKontroly;
  TcrDateEdit* dtDatumStav;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

protected:
  explicit TfrmAplClib(QWidget* Owner);
  void BeforeShowModal() override { FormShow(); }
  // The information that nothing was given; a test routes it elsewhere.
  virtual void NothingGiven();

private:
  void FormShow();
  void OKBtnClick();

  tApplClibRec FApplClib;
  std::uint16_t FLevel = 0;
};

}  // namespace korvi
