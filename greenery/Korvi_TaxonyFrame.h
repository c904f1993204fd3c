#pragma once
// The taxa of a group, hedge, planting area, avenue or tree row with each one's share of the
// planting in percent: a list in the masks of those kinds where shares are added, changed and
// removed while their sum stays at most 100 %, and the small dialog in which one share is entered
// with its taxon chosen from the catalogue. The list's items are its only store: each item holds
// the taxon's number in its first ten characters, the share in the next three and the taxon's
// name after them.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/T_xForm.h"

class QListWidget;
class QToolButton;

namespace korvi {

class TcrEdit;
class TcrSpinEdit;

// One share: the taxon's number in the catalogue (0 none) and its share in percent.
struct tZastoupeniTaxonuRec {
  std::int32_t Cislo = 0;
  std::uint8_t Zastoupeni = 0;
  friend bool operator==(const tZastoupeniTaxonuRec&, const tZastoupeniTaxonuRec&) = default;
};
using TZastoupeniTaxonu = std::vector<tZastoupeniTaxonuRec>;

inline constexpr int MaxTaxonShares = 15;

// The item of a share: number in ten characters and share in three, zero-padded, then the name.
std::string TaxonShareItem(std::int32_t Cislo, int Zastoupeni, const std::string& Name);
// The number and share an item holds (0 for characters that are no number).
tZastoupeniTaxonuRec TaxonShareOfItem(const std::string& Item);
// The share as drawn: its three characters with leading zeros blanked, then " %".
std::string TaxonShareText(const std::string& Item);

class TZastoupeniTaxonuDlg : public TxForm {
public:
  explicit TZastoupeniTaxonuDlg(QWidget* Owner = nullptr);

  // The share in Rec entered under the caption Msg; true and the share when confirmed.
  static bool Execute(tZastoupeniTaxonuRec& Rec, const std::string& Msg);

  // Fills the controls from the share (what the dialog does when it opens).
  void Setup(const tZastoupeniTaxonuRec& Rec, const std::string& Msg);
  tZastoupeniTaxonuRec Share() const;
  void cbTaxonButtonClick();
  void InfoTaxonBtnClick();
  // Closes with OK unless the taxon or the share is missing.
  void OKBtnClick();

  TcrEdit* cbTaxon() const { return FTaxonName; }
  TcrEdit* edtTaxon() const { return FTaxon; }
  TcrSpinEdit* edtZastoupeni() const { return FShare; }
  QToolButton* InfoTaxonBtn() const { return FInfo; }

protected:
  virtual void Warning(const std::string& Text);

private:
  void ShowTaxon();

  TcrEdit* FTaxonName = nullptr;
  TcrEdit* FTaxon = nullptr;
  TcrSpinEdit* FShare = nullptr;
  QToolButton* FChoose = nullptr;
  QToolButton* FInfo = nullptr;
};

class TTaxonyFrame : public TxFrame {
public:
  explicit TTaxonyFrame(QWidget* Parent = nullptr);

  // The shares of the items in order.
  TZastoupeniTaxonu ZastoupeniTaxonu() const;
  // Appends an item per share (the items already there stay).
  void SetZastoupeniTaxonu(const TZastoupeniTaxonu& Value);
  bool Edit() const { return FEdit; }
  void SetEdit(bool Value);

  void InsertBtnClick();
  void DeleteBtnClick();
  void TaxonyDblClick();

  QListWidget* Taxony() const { return FList; }
  QToolButton* InsertBtn() const { return FInsert; }
  QToolButton* DeleteBtn() const { return FDelete; }

protected:
  // The share dialog; true with the entered share when confirmed.
  virtual bool ShareDialog(tZastoupeniTaxonuRec& Rec, const std::string& Msg);
  virtual void Warning(const std::string& Text);

private:
  void UpdateButtons();
  // Whether the sum of the shares changed by Change stays at most 100 %; warns when not.
  bool CheckZastoupeni(int Change);

  QListWidget* FList = nullptr;
  QToolButton* FInsert = nullptr;
  QToolButton* FDelete = nullptr;
  bool FEdit = false;
};

}  // namespace korvi
