#pragma once
// The parcels of the greenery summary: its area cards and parcel summaries ask the parcel layer
// for the parcels an area touches and the cadastre register for their land types, title deeds
// and owners.

#include <functional>
#include <string>

#include "greenery/Korvi_AreaCards.h"
#include "layers/cadastre/parcels/S_LayerPar.h"

namespace korvi {

struct TParSummaryNames {
  // The name of a cadastral area and of a city district by code (empty when none); unset: the
  // register's code book of cadastral areas, no district names.
  std::function<std::string(std::int32_t Code)> Cadaster;
  std::function<std::string(std::int32_t Code)> District;
};

// The parcels of the layer for the summary; nil without a layer.
Ref<IKorviParcels> NewParSummaryParcels(const Ref<TLayerPar>& Layer, TParSummaryNames Names = {});

// The parcels of the log-in's parcel layer, named by its cadastral-area and city-district layers;
// nil without the layer or its parcel objects.
Ref<IKorviParcels> ProgramParSummaryParcels();

}  // namespace korvi
