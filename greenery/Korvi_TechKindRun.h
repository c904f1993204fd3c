#pragma once
// The runners of the technical and special kinds: the rights of each kind's items, its style key
// for the default theme and its label texts.

#include "greenery/Korvi_MaskRuns.h"
#include "greenery/Korvi_TechKinds.h"

namespace korvi {

class TTechKindRun : public TObjMaskRun {
public:
  explicit TTechKindRun(std::uint16_t Level) : TObjMaskRun(Level), FSpec(KorviTechKindSpec(Level)) {}
  void RegisterRights() override;
  void StyleFromDb(std::int32_t Theme, const void* Rec, std::string& Text) override;
  void LabelFromDb(std::int32_t Theme, const void* Rec, std::string& Text) override;

private:
  const TTechKindSpec* FSpec;
};

#define KORVI_TECH_RUN(Name, Level)                 \
  class Name : public TTechKindRun {                \
  public:                                           \
    Name() : TTechKindRun(Level) {}                 \
  };
KORVI_TECH_RUN(TMobilniZelenRun, 100)
KORVI_TECH_RUN(TCestaRun, 111)
KORVI_TECH_RUN(TSchodisteRun, 112)
KORVI_TECH_RUN(THristeRun, 113)
KORVI_TECH_RUN(TVodniPlochyRun, 114)
KORVI_TECH_RUN(TOperneZidkyRun, 115)
KORVI_TECH_RUN(TOploceniRun, 116)
KORVI_TECH_RUN(TDrobneStavbyRun, 117)
KORVI_TECH_RUN(TZavlahaRun, 118)
KORVI_TECH_RUN(TLavickaRun, 122)
KORVI_TECH_RUN(TJineDoplnkyRun, 123)
KORVI_TECH_RUN(TZahradniHydrantRun, 124)
KORVI_TECH_RUN(TRabatkoRun, 125)
KORVI_TECH_RUN(TKacenyStromRun, 126)
KORVI_TECH_RUN(TPiskovisteRun, 130)
KORVI_TECH_RUN(TPosypRun, 150)
KORVI_TECH_RUN(TListiRun, 161)
#undef KORVI_TECH_RUN

// The runner of a technical or special kind; none for another level.
std::unique_ptr<TMaskRun> KorviTechKindRun(std::uint16_t Level);

}  // namespace korvi
