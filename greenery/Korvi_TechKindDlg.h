#pragma once
// The masks of the technical and special kinds: the path or paved area and the sixteen others
// (mobile greenery, stairs, playgrounds, water areas, retaining walls, fences, small structures,
// area irrigation, benches, other fittings, garden hydrants, tree pits, felled trees, sandpits,
// gritting routes, leaves). One dialog on the object level of the masks serves them all, built
// from the kind's description: its coded items as code-book boxes with numeric twins, its counts,
// measures, texts and dates, the area or length of the drawing (taken on every edit, creation and
// carry, shown read-only and stored as the edit shows it), the felled tree's taxon link and the
// leaves' areas by slope class carried in. Each kind has its own clipboard behind Copy and Paste,
// shared by every mask of that kind while the program runs.

#include <map>
#include <string>
#include <vector>

#include "greenery/Korvi_KindDlgParts.h"
#include "greenery/Korvi_MaskDlg.h"
#include "greenery/Korvi_TechKinds.h"

namespace korvi {

// The values Copy took from a mask of one kind, by field; shared by the masks of the kind.
struct TTechKindClip {
  bool Copied = false;
  std::map<std::string, double> Values;
  std::map<std::string, std::string> Texts;
};

class TTechKindDlg : public TObjMaskDlg, public TKindTaxonLink {
public:
  TTechKindDlg(TKorviGrfAppInterface* App, std::uint16_t Level);

  // The process-wide clipboard of a kind's masks.
  static TTechKindClip& Clipboard(std::uint16_t Level);

  const TTechKindSpec& Spec() const { return *FSpec; }
  // A control of the kind by its name ("cisPovrch", "numPovrch", "edtVymera", "dtDatumKaceniOd").
  QWidget* Control(const std::string& Name) const;
  // The pair of a coded item by its control name ("Povrch", "ZpusobSberu").
  TCodePair* Pair(const std::string& Control);

  // The leaves' sum of the areas under trees and shrubs (no field of the record).
  TcrNumericEdit* edtVymeraSK = nullptr;

protected:
  void LoadRecord() override;
  bool StoreRecord() override;
  void SetCarry(const TCarryRec& Carry) override;
  void GetCarry(TCarryRec& Carry) override { TObjMaskDlg::GetCarry(Carry); }
  void LoadApplClib(const tApplClibRec&) override {}
  void AfterExecute() override {}
  void FormShow() override;
  void CopyBtnClick() override;
  void PasteBtnClick() override;

private:
  struct TOwn {
    const TTechItem* Item;
    TCodePair Pair;                    // a code
    TcrNumericEdit* Number = nullptr;  // a count, number, area or length
    TcrEdit* Text = nullptr;
    TcrDateEdit* Date = nullptr;
  };

  void AddItem(QGridLayout* Grid, const TTechItem& Item);
  void AddSlopeAreas(QGridLayout* Grid);

  const TTechKindSpec* FSpec;
  std::vector<TOwn> FOwn;
  TcrNumericEdit* FSlope[2][4] = {};  // rows net and under trees and shrubs; total, then the classes
};

class TMobilniZelenDlg : public TTechKindDlg {
public:
  explicit TMobilniZelenDlg(TKorviGrfAppInterface* App) : TTechKindDlg(App, 100) {}
};
class TCestaDlg : public TTechKindDlg {
public:
  explicit TCestaDlg(TKorviGrfAppInterface* App) : TTechKindDlg(App, 111) {}
};
class TSchodisteDlg : public TTechKindDlg {
public:
  explicit TSchodisteDlg(TKorviGrfAppInterface* App) : TTechKindDlg(App, 112) {}
};
class THristeDlg : public TTechKindDlg {
public:
  explicit THristeDlg(TKorviGrfAppInterface* App) : TTechKindDlg(App, 113) {}
};
class TVodniPlochyDlg : public TTechKindDlg {
public:
  explicit TVodniPlochyDlg(TKorviGrfAppInterface* App) : TTechKindDlg(App, 114) {}
};
class TOperneZidkyDlg : public TTechKindDlg {
public:
  explicit TOperneZidkyDlg(TKorviGrfAppInterface* App) : TTechKindDlg(App, 115) {}
};
class TOploceniDlg : public TTechKindDlg {
public:
  explicit TOploceniDlg(TKorviGrfAppInterface* App) : TTechKindDlg(App, 116) {}
};
class TDrobneStavbyDlg : public TTechKindDlg {
public:
  explicit TDrobneStavbyDlg(TKorviGrfAppInterface* App) : TTechKindDlg(App, 117) {}
};
class TZavlahaDlg : public TTechKindDlg {
public:
  explicit TZavlahaDlg(TKorviGrfAppInterface* App) : TTechKindDlg(App, 118) {}
};
class TLavickaDlg : public TTechKindDlg {
public:
  explicit TLavickaDlg(TKorviGrfAppInterface* App) : TTechKindDlg(App, 122) {}
};
class TJineDoplnkyDlg : public TTechKindDlg {
public:
  explicit TJineDoplnkyDlg(TKorviGrfAppInterface* App) : TTechKindDlg(App, 123) {}
};
class TZahradniHydrantDlg : public TTechKindDlg {
public:
  explicit TZahradniHydrantDlg(TKorviGrfAppInterface* App) : TTechKindDlg(App, 124) {}
};
class TRabatkoDlg : public TTechKindDlg {
public:
  explicit TRabatkoDlg(TKorviGrfAppInterface* App) : TTechKindDlg(App, 125) {}
};
class TKacenyStromDlg : public TTechKindDlg {
public:
  explicit TKacenyStromDlg(TKorviGrfAppInterface* App) : TTechKindDlg(App, 126) {}
};
class TPiskovisteDlg : public TTechKindDlg {
public:
  explicit TPiskovisteDlg(TKorviGrfAppInterface* App) : TTechKindDlg(App, 130) {}
};
class TPosypDlg : public TTechKindDlg {
public:
  explicit TPosypDlg(TKorviGrfAppInterface* App) : TTechKindDlg(App, 150) {}
};
class TListiDlg : public TTechKindDlg {
public:
  explicit TListiDlg(TKorviGrfAppInterface* App) : TTechKindDlg(App, 161) {}
};

// The mask of a technical or special kind; none for another level.
std::unique_ptr<IKorviMaskDlg> KorviTechKindDlg(TKorviGrfAppInterface* App, std::uint16_t Level);

}  // namespace korvi
