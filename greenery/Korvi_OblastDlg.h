#pragma once
// The mask of a greenery area (level 10): a named piece of managed greenery with its
// administration and passport data, the cadastral area and city district it is assigned to and
// its monument and nature protections. Area names are required and unique within the file. Copy
// and Paste carry the passport values (not the name, number or assignments) from one area mask
// to another while the program runs. The area browser lets a user pick an area by name.

#include <cstdint>
#include <functional>
#include <string>

#include "greenery/Korvi_MaskDlg.h"

class QListWidget;

namespace korvi {

// The area masks' clipboard, shared by every area mask of the process.
struct TOblastClip {
  bool Copied = false;
  std::int32_t Spravce = 0, Udrzovatel = 0, Trida = 0, Pristup = 0, Ochrana = 0, DruhZelene = 0, Vyznam = 0;
  std::int32_t Stav = 0, Podklady = 0, Zpracovatel = 0;
  std::int32_t RokRealizace = 0;
  double CenaRealizace = 0;
  TDateTime DatumStav = 0;
  std::uint16_t OchPamatek = 0, OchPrirody = 0;
};

class TOblastDlg : public TMaskDlg {
public:
  explicit TOblastDlg(TKorviGrfAppInterface* App);

  static TOblastClip& Clipboard();
  // The cadastral-area and city-district layers' choice of a number; unset, the layer is absent
  // and the assignment cannot be changed. Their names come from CadasterName and DistrictName.
  static std::function<bool(std::int32_t& Cadaster)> ChooseCadaster;
  static std::function<bool(std::int32_t& District)> ChooseDistrict;

  // At most this many items of a protection code book are offered: one bit each.
  static constexpr int MaxProtections = 16;

  TcrEdit* edtNazev;
  TcrEdit* edtEvidCislo;
  TCodePair Spravce, Udrzovatel, Trida, Pristup, Ochrana, DruhZelene, Vyznam, Stav, Podklady, Zpracovatel;
  TcrNumericEdit* edtRokRealizace;
  TcrNumericEdit* edtCenaRealizace;
  TcrDateEdit* dtDatumStav;
  TcrEdit* edtKatastr;
  TcrEdit* edtMestCast;
  QToolButton* edtKatastrBtn;
  QToolButton* edtMestCastBtn;
  QToolButton* DeleteKatastrBtn;
  QToolButton* DeleteMestCastBtn;
  QWidget* pgeOchrana;
  QListWidget* OchranaPamatekBox;
  QListWidget* OchranaPrirodyBox;

  void edtKatastrButtonClick();
  void edtMestCastButtonClick();
  void DeleteKatastrBtnClick();
  void DeleteMestCastBtnClick();

protected:
  void LoadRecord() override;
  bool StoreRecord() override;
  void SetCarry(const TCarryRec& Carry) override;
  void GetCarry(TCarryRec& Carry) override;
  void FormShow() override;
  void CopyBtnClick() override;
  void PasteBtnClick() override;

private:
  bool CheckName();
  void FillProtections(std::uint16_t Pamatek, std::uint16_t Prirody);
  std::uint16_t Ticks(QListWidget* Box, int Count) const;
  std::vector<TCodePair*> Pairs();

  std::int32_t FCadaster = 0;
  std::int32_t FDistrict = 0;
  int pocOchPamatek = 0;
  int pocOchPrirody = 0;
};

// The area browser: the areas of the work file, one of them picked.
class TOblastBrw {
public:
  // Lets the user choose an area; true and its number when one was chosen (Number is 0 otherwise).
  static bool VyberCislo(TKorviGrfAppInterface* App, std::int32_t& Number);
  // The area's name; empty when there is no such area or no area table.
  static void NazevOblasti(TKorviGrfAppInterface* App, std::int32_t Number, std::string& Nazev);
};

}  // namespace korvi
