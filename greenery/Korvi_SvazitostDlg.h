#pragma once
// The mask of a slope (level 20): the slope class of the ground an area object marks, and the
// cadastral area it lies in. Every run leaves the class on the graphic object as its application
// data "Sklon", where the area computation reads it. Copy and Paste carry the class from one slope
// mask to another while the program runs.

#include "greenery/Korvi_MaskDlg.h"

namespace korvi {

// The slope masks' clipboard, shared by every slope mask of the process.
struct TSvazitostClip {
  bool Copied = false;
  std::int32_t Sklon = 0;
};

class TSvazitostDlg : public TMaskDlg {
public:
  explicit TSvazitostDlg(TKorviGrfAppInterface* App);

  static TSvazitostClip& Clipboard();

  TCodePair Sklon;
  TcrEdit* edtKatastr;

protected:
  void LoadRecord() override;
  // Refuses a slope without a class.
  bool StoreRecord() override;
  void SetCarry(const TCarryRec& Carry) override;
  void GetCarry(TCarryRec& Carry) override;
  void AfterExecute() override;
  void FormShow() override;
  void CopyBtnClick() override;
  void PasteBtnClick() override;
};

}  // namespace korvi
