#pragma once
// TLayerStnRegister: the street-network layer (kind ltStn) as far as the register makes it: no
// drawing yet, but the register's tables, selections, browsers and commands, and the display
// texts of its columns read from the tables. Activated, it installs the column texts; with its
// settings read it registers its commands with the log-in's GUI manager; deactivated, it closes
// the tables and withdraws the texts. The layer with the network's drawing takes its place once
// it is there.

#include "layers/grf/S_LayerComm.h"
#include "layers/network/S_StnRegister.h"
#include "layers/network/T_StreetNet.h"

namespace korvi {

class TLayerStnRegister : public TLayerComm, public TStnRegister, public virtual ILayerStnTexts {
public:
  TLayerStnRegister() : TLayerComm(ltStn) {}

  void Activate() override;
  void Deactivate() override;
  // The commands register with the GUI manager of the log-in here: it exists by the time the
  // layers read their settings, not yet when they are activated.
  void LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  std::string StreetName(std::int32_t StreetNumber, const std::string& Default) override;
  std::string TailName(std::int32_t StreetNumber, std::int32_t CrossingNumber) override;
  std::string StreetLapName(const TStreetLap& Lap, bool WithStreet) override;
  std::string CrossingName(std::int32_t CrossNumber, TCrossingNameCompound Compound) override;
  std::string Provider(std::int32_t, const std::string& Default) override { return Default; }
  std::string CommunicationType(std::int32_t, const std::string& Default) override { return Default; }
  std::string BuildingType(std::int32_t, const std::string& Default) override { return Default; }
  std::vector<std::string> StreetNetTypeList() override { return {}; }
  std::vector<std::string> CommunicationTypeList() override { return {}; }
  std::vector<std::string> AuthorityList() override { return {}; }
  std::vector<std::string> DivisionList() override { return {}; }
  std::string GetNameAuthority(std::int32_t) override { return {}; }
  std::string GetNameDivision(std::int32_t) override { return {}; }
  TPalette DrawPalette(const std::string&) override { return {}; }
  double StreetLength(std::int32_t StreetNumber, TStreetLengthType LengthType) override;
};

// Makes the layer at log-in when the application record enables "STN".
void RegisterStnRegisterLayer();

}  // namespace korvi
