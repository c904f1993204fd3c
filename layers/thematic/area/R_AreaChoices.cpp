#include "layers/thematic/area/R_AreaChoices.h"

#include "dbaccess/tables/R_ColumnValues.h"
#include "dbaccess/tables/R_FilterConditions.h"
#include "layers/thematic/area/S_LayerArea.h"
#include "mapview/I_MapViewMgrs.h"
#include "rtl/SysUtils.h"
#include "shell/startup/R_ShellFilterSelect.h"

namespace korvi {

TLayerType AreaColumnLayer(TWizardDataType Type) {
  switch (Type) {
    case wtWard: case wtDistrict: return ltDst;
    case wtCadaster: return ltCad;
    case wtSector: return ltSec;
    case wtRegion: return ltReg;
    case wtTownship: return ltTws;
    case wtVillage: return ltVlg;
    default: return ltNone;
  }
}

bool AreaColumnText(const TAreaLayerOf& Layers, const TWizardField& Wizard, TjivValue& Value) {
  const TLayerType kind = AreaColumnLayer(Wizard.DataType);
  if (kind == ltNone || !Layers) return false;
  const Ref<TLayerArea> layer = Layers(kind);
  if (!layer) return false;
  if (Value.IsNull()) return true;
  const std::int64_t n = Value.AsInt64();
  const std::string text = std::to_string(n);
  // A number outside 32 bits names no area.
  if (n < INT32_MIN || n > INT32_MAX) {
    Value = TjivValue(text);
    return true;
  }
  const auto number = static_cast<std::int32_t>(n);
  if (Wizard.DataType == wtWard) {
    const std::string name = layer->GetWardName(number, "");
    Value = TjivValue(name.empty() ? text : name);
  } else {
    Value = TjivValue(layer->GetName(number, text));
  }
  return true;
}

std::vector<std::int32_t> AreaFilterNumbers(const std::string& Value) {
  std::vector<std::int32_t> r;
  std::size_t from = 0;
  while (from <= Value.size()) {
    const std::size_t comma = Value.find(',', from);
    const std::string part = Trim(Value.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    std::int64_t n = 0;
    if (TryStrToInt64(part, n) && n >= INT32_MIN && n <= INT32_MAX) r.push_back(static_cast<std::int32_t>(n));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return r;
}

bool AreaFilterChosen(const std::vector<std::int32_t>& Numbers, const std::function<std::string(std::int32_t)>& Name,
                      TFilterCondition& Condition) {
  if (Numbers.empty()) return false;
  std::string names, values;
  for (std::int32_t n : Numbers) {
    if (!values.empty()) {
      names += ", ";
      values += ",";
    }
    names += Name ? Name(n) : std::to_string(n);
    values += std::to_string(n);
  }
  Condition.Text = "= " + names;
  Condition.Value = values;
  return true;
}

int AreaFilterChoice(const TAreaLayerOf& Layers, QWidget*, const TWizardField& Wizard, TFilterCondition& Condition) {
  const TLayerType kind = AreaColumnLayer(Wizard.DataType);
  if (kind == ltNone || !Layers) return -1;
  const Ref<TLayerArea> layer = Layers(kind);
  if (!layer) return -1;
  std::vector<std::int32_t> numbers = AreaFilterNumbers(Condition.Value);
  const bool ward = Wizard.DataType == wtWard;
  if (!(ward ? layer->MultiSelectWard(numbers) : layer->MultiSelect(numbers))) return 0;
  return AreaFilterChosen(numbers,
                          [&](std::int32_t n) {
                            const std::string text = std::to_string(n);
                            if (!ward) return layer->GetName(n, text);
                            const std::string name = layer->GetWardName(n, "");
                            return name.empty() ? text : name;
                          },
                          Condition)
             ? 1
             : 0;
}

void InstallAreaChoices(TAreaLayerOf Layers) {
  if (!Layers) {
    SetAreaColumnHook(nullptr);
    ShellFilterAreaHook() = nullptr;
    return;
  }
  SetAreaColumnHook([Layers](const TWizardField& Wizard, TjivValue& Value) {
    return AreaColumnText(Layers, Wizard, Value);
  });
  ShellFilterAreaHook() = [Layers](QWidget* Owner, const TWizardField& Wizard, TFilterCondition& Condition) {
    return AreaFilterChoice(Layers, Owner, Wizard, Condition);
  };
}

TLayerType TerritoryLayer(int Territory) {
  switch (Territory) {
    case 0: return ltDst;
    case 1: return ltCad;
    case 2: return ltSec;
    default: return ltNone;
  }
}

TAreaTerritories AreaTerritories(TAreaLayerOf Layers) {
  // The layer of a territory while the log-in has it with the table its list and names come from.
  auto layer = [Layers](int Territory) -> Ref<TLayerArea> {
    const TLayerType kind = TerritoryLayer(Territory);
    if (kind == ltNone || !Layers) return nullptr;
    Ref<TLayerArea> l = Layers(kind);
    return l && l->ExistsDataFile() ? l : nullptr;
  };
  TAreaTerritories t;
  t.Has = [layer](int Territory) { return static_cast<bool>(layer(Territory)); };
  t.Choose = [layer](int Territory, std::int32_t& Code) {
    const Ref<TLayerArea> l = layer(Territory);
    std::int32_t number = Code;
    // Area 0 is "no area" everywhere (objects in it pass every area's right): never a territory.
    if (!l || !l->Select(number) || number == 0) return false;
    Code = number;
    return true;
  };
  t.Name = [layer](int Territory, std::int32_t Code) {
    const Ref<TLayerArea> l = layer(Territory);
    return l && Code != 0 ? l->GetName(Code, "") : std::string();
  };
  t.Object = [layer](int Territory, std::int32_t Code) -> Ref<IGrfObject> {
    const Ref<TLayerArea> l = layer(Territory);
    return l && Code != 0 ? l->GetAreaObject(Code) : nullptr;
  };
  return t;
}

Ref<TLayerArea> LoginAreaLayer(TLayerType Kind) {
  const Ref<IMapViewMgrs> mgrs = ViewMgrs();
  const Ref<IViewLayerMgr> layers = mgrs ? mgrs->ViewLayers() : nullptr;
  return layers ? QueryInterface<TLayerArea>(layers->GetLayer(Kind)) : nullptr;
}

}  // namespace korvi
