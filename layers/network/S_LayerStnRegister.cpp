#include "layers/network/S_LayerStnRegister.h"

#include "layers/network/A_LayerStn.h"
#include "layers/network/Fr_StnIdent.h"
#include "layers/network/R_StnFilterChoice.h"
#include "layers/network/S_LayerStnCfg.h"
#include "shell/layers/MapLayerMgr.h"

namespace korvi {

void TLayerStnRegister::Activate() {
  InstallStnColumnTexts();
  RegisterStnIdentFrame(true);
  // The wizard asks the register of the moment, never this layer, which may be gone by then.
  auto layer = [] { return StnRegister(); };
  InstallStnFilterChoice(TStnFilterChoosers{
      .Streets = [layer](std::vector<std::int32_t>& Numbers) {
        const auto l = layer();
        return l && l->MultiSelectStreet(Numbers);
      },
      .Crossing = [layer](std::int32_t& Number) { const auto l = layer(); return l && l->SelectCrossing(Number); },
      .StreetName =
          [](std::int32_t Number) {
            const Ref<ILayerStnTexts> texts = StnLayerTexts();
            return texts ? texts->StreetName(Number, "") : std::string();
          },
      .CrossingName =
          [](std::int32_t Number) {
            const Ref<ILayerStnTexts> texts = StnLayerTexts();
            return texts ? texts->CrossingName(Number, cncBoth) : std::string();
          },
  });
}

void TLayerStnRegister::LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TLayerComm::LoadLayerConfiguration(Cfg, Section);
  RegisterStnActions();
}

void TLayerStnRegister::Deactivate() {
  RegisterStnIdentFrame(false);
  RemoveStnFilterChoice();
  RemoveStnColumnTexts();
  Close();
}

std::string TLayerStnRegister::StreetName(std::int32_t StreetNumber, const std::string& Default) {
  const Ref<IStreetFile> streets = StreetFile(false);
  TStreetRec rec;
  // Only the name is wanted: the comment, read apart from the record, would cost a read more.
  return streets && StreetNumber != 0 && streets->ReadStreetHead(StreetNumber, rec) && !rec.Name.empty() ? rec.Name
                                                                                                    : Default;
}

std::string TLayerStnRegister::TailName(std::int32_t StreetNumber, std::int32_t CrossingNumber) {
  const Ref<ICrossingFile> crossings = CrossingFile(false);
  TCrossingRec rec;
  if (!crossings || !crossings->ReadCrossingHead(CrossingNumber, rec)) return {};
  if (!rec.Name.empty()) return rec.Name;
  // Without a name the crossing is called after the other street that meets there.
  const std::int32_t other = rec.MainStreetNumber == StreetNumber ? rec.SecondStreetNumber : rec.MainStreetNumber;
  return other != 0 ? StreetName(other, "") : std::string();
}

std::string TLayerStnRegister::StreetLapName(const TStreetLap& Lap, bool WithStreet) {
  const Ref<IStreetLapFile> laps = StreetLapFile(false);
  TStreetLapRec rec;
  if (!laps || !laps->ReadStreetlap(Lap, rec) || rec.StreetNumber == 0) return {};
  const std::string tails = TailName(rec.StreetNumber, Lap.Crossing1) + " - " + TailName(rec.StreetNumber, Lap.Crossing2);
  return WithStreet ? StreetName(rec.StreetNumber, "") + " (" + tails + ")" : tails;
}

std::string TLayerStnRegister::CrossingName(std::int32_t CrossNumber, TCrossingNameCompound Compound) {
  const Ref<ICrossingFile> crossings = CrossingFile(false);
  TCrossingRec rec;
  if (!crossings || !crossings->ReadCrossingHead(CrossNumber, rec)) return {};
  std::string streets = StreetName(rec.MainStreetNumber, "");
  if (const std::string second = StreetName(rec.SecondStreetNumber, ""); !second.empty())
    streets += (streets.empty() ? "" : " - ") + second;
  switch (Compound) {
    case cncName: return rec.Name;
    case cncStreets: return streets;
    case cncBoth: return rec.Name.empty() ? streets : streets.empty() ? rec.Name : rec.Name + ", " + streets;
  }
  return rec.Name;
}

double TLayerStnRegister::StreetLength(std::int32_t StreetNumber, TStreetLengthType LengthType) {
  const Ref<IStreetLapFile> laps = StreetLapFile(false);
  if (!laps) return 0;
  double total = 0;
  for (const TStreetLapInfo& l : laps->Streetlaps(StreetNumber)) {
    TStreetLapRec rec;
    if (!laps->ReadStreetlap(l.StreetLap, rec)) continue;
    // The inventory length counts only the laps marked for it.
    if (LengthType == slInventory && !rec.StreetInventory) continue;
    total += LengthType == slMap ? rec.MapLength : rec.Length;
  }
  return total;
}

void RegisterStnRegisterLayer() {
  RegisterLayerClass(ltStn, [] {
    // The network's settings come with the register: their pages and the layer's row of the
    // display tree are the user's even before the network is drawn.
    Ref<TLayerStnRegister> layer = MakeRef<TLayerStnRegister>();
    layer->SetLayerCfg(MakeRef<TLayerStnCfg>());
    return Ref<IViewLayer>(layer);
  });
}

}  // namespace korvi
