#pragma once
// The runners of the planted kinds besides the solitary tree: the rights of each kind's items,
// its style key (the level and the codes its default theme draws by) and its label texts.

#include "greenery/Korvi_BioKinds.h"
#include "greenery/Korvi_MaskRuns.h"

namespace korvi {

class TBioKindRun : public TBioMaskRun {
public:
  explicit TBioKindRun(std::uint16_t Level) : TBioMaskRun(Level), FSpec(KorviKindSpec(Level)) {}
  void RegisterRights() override;
  void StyleFromDb(std::int32_t Theme, const void* Rec, std::string& Text) override;
  void LabelFromDb(std::int32_t Theme, const void* Rec, std::string& Text) override;

private:
  const TKindSpec* FSpec;
};

class TSkpStromRun : public TBioKindRun {
public:
  TSkpStromRun() : TBioKindRun(40) {}
};
class TKerRun : public TBioKindRun {
public:
  TKerRun() : TBioKindRun(50) {}
};
class TSkpKerRun : public TBioKindRun {
public:
  TSkpKerRun() : TBioKindRun(60) {}
};
class TZivePlotyRun : public TBioKindRun {
public:
  TZivePlotyRun() : TBioKindRun(61) {}
};
class TMlazinaRun : public TBioKindRun {
public:
  TMlazinaRun() : TBioKindRun(62) {}
};
class TIntPlochyRun : public TBioKindRun {
public:
  TIntPlochyRun() : TBioKindRun(70) {}
};
class TProdukcniPlochaRun : public TBioKindRun {
public:
  TProdukcniPlochaRun() : TBioKindRun(73) {}
};
class TTravnikRun : public TBioKindRun {
public:
  TTravnikRun() : TBioKindRun(80) {}
};
class TOstatniPlochyRun : public TBioKindRun {
public:
  TOstatniPlochyRun() : TBioKindRun(90) {}
};
class TAlejRun : public TBioKindRun {
public:
  TAlejRun() : TBioKindRun(140) {}
};
class TPodrostRun : public TBioKindRun {
public:
  TPodrostRun() : TBioKindRun(141) {}
};
class TStromoradiRun : public TBioKindRun {
public:
  TStromoradiRun() : TBioKindRun(142) {}
};

// The runner of a kind described in KorviKindSpecs; none for another level.
std::unique_ptr<TMaskRun> KorviBioKindRun(std::uint16_t Level);

}  // namespace korvi
