#pragma once
// The masks of the planted kinds besides the solitary tree: tree and shrub groups, the solitary
// shrub, hedges, young stands, intensive and production areas, lawns, other areas, avenues,
// undergrowth and tree rows. One dialog serves them all, built from the kind's description: its
// coded items as code-book boxes with numeric twins, its measures and counts, its areas by slope
// class (refreshed from the carry on every edit, creation and carry, never typed), its taxa
// shares, the shrub's taxon link, the avenue's length and the tree row's area from the graphic
// object, and the hedge's cut area computed on demand. Each kind has its own clipboard behind
// Copy and Paste, shared by every mask of that kind while the program runs.

#include <map>
#include <string>
#include <vector>

#include "greenery/Korvi_BioKinds.h"
#include "greenery/Korvi_KindDlgParts.h"
#include "greenery/Korvi_MaskDlg.h"

namespace korvi {

class TTaxonyFrame;

// The values Copy took from a mask of one kind, by field; shared by the masks of the kind.
struct TBioKindClip {
  bool Copied = false;
  std::map<std::string, double> Values;
};

class TBioKindDlg : public TBioMaskDlg, public TKindTaxonLink {
public:
  TBioKindDlg(TKorviGrfAppInterface* App, std::uint16_t Level);

  // The process-wide clipboard of a kind's masks.
  static TBioKindClip& Clipboard(std::uint16_t Level);

  const TKindSpec& Spec() const { return *FSpec; }
  // A control of the kind by its name ("cisTyp", "numTyp", "edtVyska", "edtSvazK2", ...).
  QWidget* Control(const std::string& Name) const;
  // The pair of a coded item by its control name ("Typ", "Zahony").
  TCodePair* Pair(const std::string& Control);

  TTaxonyFrame* TaxonyFrame = nullptr;  // the kinds with taxa shares
  QWidget* pgeTaxony = nullptr;         // their own page, where the shares stand on one
  QToolButton* VypocetOrezuBtn = nullptr;  // the hedge

  // The hedge's cut area from the length, width and height shown; the record changes on OK.
  void VypocetOrezuBtnClick();

protected:
  void LoadRecord() override;
  bool StoreRecord() override;
  void SetCarry(const TCarryRec& Carry) override;
  void FormShow() override;
  void CopyBtnClick() override;
  void PasteBtnClick() override;

private:
  struct TOwn {
    const TKindItem* Item;
    TCodePair Pair;                   // a code
    TcrNumericEdit* Number = nullptr;  // a count, number, graphic value or cut area
    TcrEdit* Text = nullptr;
  };
  struct TAreaEdits {
    const TKindAreaRow* Row;
    TcrNumericEdit* Total;
    TcrNumericEdit* Classes[3];
  };

  void AddItem(QGridLayout* Grid, const TKindItem& Item);
  void AddAreas(QGridLayout* Grid);
  void LoadTaxony();
  void StoreTaxony();
  TcrNumericEdit* NumberOf(const char* Field) const;

  const TKindSpec* FSpec;
  std::vector<TOwn> FOwn;
  std::vector<TAreaEdits> FAreas;
};

class TSkpStromDlg : public TBioKindDlg {
public:
  explicit TSkpStromDlg(TKorviGrfAppInterface* App) : TBioKindDlg(App, 40) {}
};
class TKerDlg : public TBioKindDlg {
public:
  explicit TKerDlg(TKorviGrfAppInterface* App) : TBioKindDlg(App, 50) {}
};
class TSkpKerDlg : public TBioKindDlg {
public:
  explicit TSkpKerDlg(TKorviGrfAppInterface* App) : TBioKindDlg(App, 60) {}
};
class TZivePlotyDlg : public TBioKindDlg {
public:
  explicit TZivePlotyDlg(TKorviGrfAppInterface* App) : TBioKindDlg(App, 61) {}
};
class TMlazinaDlg : public TBioKindDlg {
public:
  explicit TMlazinaDlg(TKorviGrfAppInterface* App) : TBioKindDlg(App, 62) {}
};
class TIntPlochyDlg : public TBioKindDlg {
public:
  explicit TIntPlochyDlg(TKorviGrfAppInterface* App) : TBioKindDlg(App, 70) {}
};
class TProdukcniPlochaDlg : public TBioKindDlg {
public:
  explicit TProdukcniPlochaDlg(TKorviGrfAppInterface* App) : TBioKindDlg(App, 73) {}
};
class TTravnikDlg : public TBioKindDlg {
public:
  explicit TTravnikDlg(TKorviGrfAppInterface* App) : TBioKindDlg(App, 80) {}
};
class TOstatniPlochyDlg : public TBioKindDlg {
public:
  explicit TOstatniPlochyDlg(TKorviGrfAppInterface* App) : TBioKindDlg(App, 90) {}
};
class TAlejDlg : public TBioKindDlg {
public:
  explicit TAlejDlg(TKorviGrfAppInterface* App) : TBioKindDlg(App, 140) {}
};
class TPodrostDlg : public TBioKindDlg {
public:
  explicit TPodrostDlg(TKorviGrfAppInterface* App) : TBioKindDlg(App, 141) {}
};
class TStromoradiDlg : public TBioKindDlg {
public:
  explicit TStromoradiDlg(TKorviGrfAppInterface* App) : TBioKindDlg(App, 142) {}
};

// The mask of a kind described in KorviKindSpecs; none for another level.
std::unique_ptr<IKorviMaskDlg> KorviBioKindDlg(TKorviGrfAppInterface* App, std::uint16_t Level);

}  // namespace korvi
