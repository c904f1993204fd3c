#include "layers/network/road/T_LayerRdn.h"

#include <cmath>

#include "mapview/I_MapServices.h"
#include "objects/I_ObjServices.h"

namespace korvi {

const std::array<const char*, RoadClassCount> RoadClassSigns = {"Uwn", "D", "R", "I", "II", "III"};
// The third class's caption begins with a blank: the settings tree's page path shows it so.
const std::array<const char*, RoadClassCount> RoadClassCaptions = {
    "Nezařazeno", "Dálnice", "Rychlostní silnice", "Silnice I. třídy", "Silnice II. třídy", " Silnice III. třídy"};
const std::array<const char*, JunctionCharacterCount> JunctionCharacterSigns = {
    "0", "U", "R", "M", "N", "1", "2", "3", "4", "5", "6", "7", "8", "9", "H"};
const std::array<const char*, JunctionCharacterCount> JunctionCharacterCaptions = {
    "Nezadáno",
    "Křižovatka úrovňová",
    "Křižovatka úrovňová bez křížení",
    "Křižovatka mimoúrovňová",
    "Křižovatka mimoúrov. bez křížení",
    "Zač/konec komunikace",
    "Zač/konec přívozu",
    "Zač/konec nevybudov. u.",
    "Zač/konec vojenského prostoru",
    "Státní hranice",
    "Zač/konec směrového rozdělení",
    "Bod jednoznačnosti",
    "Bod/změna počtu doprav. směrů",
    "Jiný bod",
    "Hranice okresu"};

Ref<ILayerRdnTexts> RdnLayerTexts() {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? QueryInterface<ILayerRdnTexts>(layers->GetLayer(ltRdn)) : nullptr;
}

Ref<ILayerStnRoadLapLength> StnRoadLapLength() {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? QueryInterface<ILayerStnRoadLapLength>(layers->GetLayer(ltStn)) : nullptr;
}

std::string RoadClassCaption(unsigned RoadClass) { return CodeName(RoadClassCaptions, RoadClass); }

std::string JunctionCharacterCaption(unsigned JunctionCharacter) {
  return CodeName(JunctionCharacterCaptions, JunctionCharacter);
}

double RoundMetres(double Value) { return std::nearbyint(Value); }

}  // namespace korvi
