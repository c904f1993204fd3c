#pragma once
// The area layers' numbers as other tables keep them (a tree's city district and cadastral area, a
// street lap's, a record's region, district or municipality): every browser column of such a
// number shows the area's name, and the filter wizard's condition on it is chosen from the layer's
// list, several areas at once.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Wizard.h"
#include "dbaccess/T_JIV.h"
#include "layers/grf/I_NetworkLayers.h"
#include "objects/T_GrfObject.h"

class QWidget;

namespace korvi {

class TLayerArea;
struct TFilterCondition;

// The area layer of a kind in the log-in, nil when the application has none.
using TAreaLayerOf = std::function<Ref<TLayerArea>(TLayerType Kind)>;

// The layer that names a column's numbers (the city districts for wards and districts), ltNone
// for the other columns.
TLayerType AreaColumnLayer(TWizardDataType Type);

// The name of the area (or ward) of the column's number: Value becomes the name, or the number's
// text when no area has that number; a Null value stays. False when the column is no area column
// or its layer is missing (Value then stays).
bool AreaColumnText(const TAreaLayerOf& Layers, const TWizardField& Wizard, TjivValue& Value);

// The numbers of a condition's value such as "3, 7" (what is no number is left out).
std::vector<std::int32_t> AreaFilterNumbers(const std::string& Value);

// The condition of the chosen areas: Text "= " and their names joined by ", ", Value the numbers
// joined by ","; false (the condition unchanged) when nothing is chosen.
bool AreaFilterChosen(const std::vector<std::int32_t>& Numbers, const std::function<std::string(std::int32_t)>& Name,
                      TFilterCondition& Condition);

// The filter wizard's choice for an area column, preset with the condition's numbers: 1 chosen,
// 0 cancelled, -1 when the column is no area column or its layer is missing (the wizard says the
// layer is not enabled).
int AreaFilterChoice(const TAreaLayerOf& Layers, QWidget* Owner, const TWizardField& Wizard,
                     TFilterCondition& Condition);

// Sets the column texts' and the filter wizard's hooks over the layers; an empty Layers takes
// them away.
void InstallAreaChoices(TAreaLayerOf Layers);

// The territories a report may be made for, in the order its page offers them: 0 the city
// districts, 1 the cadastral areas, 2 the areas of influence; ltNone for any other place.
TLayerType TerritoryLayer(int Territory);

// A territory's layer as a report reaches it: whether the log-in has it with its list, the
// user's choice of one area (starting at Code; false when cancelled), the area's name (empty for
// a number no area has) and its whole area object (nil for such a number).
struct TAreaTerritories {
  std::function<bool(int Territory)> Has;
  std::function<bool(int Territory, std::int32_t& Code)> Choose;
  std::function<std::string(int Territory, std::int32_t Code)> Name;
  std::function<Ref<IGrfObject>(int Territory, std::int32_t Code)> Object;
};
TAreaTerritories AreaTerritories(TAreaLayerOf Layers);

// The log-in's layers through the view managers.
Ref<TLayerArea> LoginAreaLayer(TLayerType Kind);

}  // namespace korvi
