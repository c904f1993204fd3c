#pragma once
// The address-point layer (ADR): the register of the town's address points, drawn as symbols
// and number labels from the pile table "Address_Pile", with every point's attributes in the
// address table "Address". Nothing here moves or creates a point; the layer finds addresses (by
// cadastral area, by street, by several parts, by free text, the nearest within a distance) for
// the searches and for the objects tied to an address.

#include <cstdint>
#include <string>

#include "layers/grf/ObjPointCfg.h"
#include "layers/grf/ObjTextCfg.h"
#include "layers/grf/S_LayerComm.h"
#include "layers/grf/S_PileFile.h"
#include "layers/grf/layer/S_LayerGRFNetwork.h"
#include "layers/thematic/points/S_AdrFile.h"
#include "layers/thematic/points/S_PointLayerCfg.h"
#include "shell/managers/M_Ident.h"
#include "shell/managers/M_Localization.h"

namespace korvi {

class TLayerAdr;

class TLayerAdrCfg : public TPointLayerCfg {
public:
  TLayerAdrCfg();

  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;

  bool GetNumberDraw(int WinID) { return GetLabelDraw(WinID); }
  void SetNumberDraw(int WinID, bool Value) { SetLabelDraw(WinID, Value); }
  TAdrDisplayFormat FetchDisplayFormat() const { return FDisplayFormat; }
  void PutDisplayFormat(TAdrDisplayFormat Value) { FDisplayFormat = Value; }
  Ref<IObjTextCfg> FetchNumberCfg() { return FetchLabelCfg(); }
  bool FetchAutoConnect() const { return FAutoConnect; }
  void PutAutoConnect(bool Value) { FAutoConnect = Value; }

  void SetLayer(TLayerAdr* Layer) { FLayer = Layer; }

  static TPointCfg DefaultSymbol();
  static TTextCfg DefaultNumber();

protected:
  bool HasLayer() const override { return FLayer != nullptr; }
  bool LayerHasPile() const override;

private:
  TLayerAdr* FLayer = nullptr;
  TAdrDisplayFormat FDisplayFormat = adfBoth;
  bool FAutoConnect = false;
};

// The part of a pile label that a display format shows.
std::string AdrLabelPart(const std::string& Label, TAdrDisplayFormat Format);

// The columns of the address browser.
TWizardFields AdrBrowserWizards();

class TLayerAdr : public TLayerComm, public virtual ILayerAdr, public virtual ILayerIdent,
                  public virtual ILayerBrowser {
public:
  TLayerAdr();
  ~TLayerAdr() override;
  static Ref<TLayerAdr> CreateWithCfg();

  Ref<TLayerAdrCfg> GetCfg() { return FAdrCfg; }
  // The database of the tables: the application-server client's unless set (the tests set it).
  void SetDatabaseName(const std::string& Value) { FDatabaseName = Value; }
  std::string DatabaseName();

  void Activate() override;
  void Deactivate() override;
  bool ExistsDataFile() { return FDataFile && FDataFile->GetTableExists(); }
  bool ExistsPileFile() { return FPileFile && FPileFile->GetTableExists(); }
  std::int32_t LastLocateAdr() const { return FLastLocateAdr; }
  Ref<IPileFile> PileFile() { return FPileFile; }
  Ref<TAdrFile> DataFile() { return FDataFile; }

  TAddressRec GetData(std::int32_t ID);
  bool FindByCad(std::int32_t CadNumber, std::uint16_t DescriptiveNumber, const std::string& DNSpecs,
                 TAddressRecArray& Recs);
  bool FindByStreet(std::int32_t StreetNumber, std::uint16_t OrientationNumber, char16_t ONSequence,
                    TAddressRecArray& Recs);
  bool Find(const std::string& CadName, std::uint16_t DescriptiveNumber, const std::string& DNSpecs,
            const std::string& StreetName, std::uint16_t OrientationNumber, char16_t ONSequence,
            TAddressRecArray& Recs);
  Ref<IGrfObject> GetPoint(std::int32_t ID);

  TReadResult Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) override;
  TReadResult Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                    const Ref<IMapObjects>& Objects) override;
  TReadResult FindText(const std::string& Text, const Ref<IMapObjects>& Objects) override;
  void ObjectInfo(const Ref<IGrfObject>& Obj, TStringList& Info) override;
  std::string ObjectName(const Ref<IGrfObject>& Obj) override;
  std::string ObjectName(const std::string& TableName, const TGrfIdt& Idt) override;
  using TLayerComm::ObjectName;
  Ref<IViewObject> GetObject(const TGrfIdt& Idt) override;
  TPalette DrawPalette(const std::string&) override;
  std::string DataFileInfo() override;

  // The list of address points from AddressID on: true with the chosen point's number in
  // AddressID when confirmed.
  bool Select(std::int32_t& AddressID);
  // The find menu's browser: the chosen point as an object (kept as the next start).
  bool Browser(Ref<IGrfObject>& Obj) override;

  // --- ILayerAdr ---
  bool AutoConnect() override { return FAdrCfg && FAdrCfg->FetchAutoConnect(); }
  // The nearest point closer than MaxDist (one exactly at MaxDist is not taken; of two at the same
  // distance the first read is kept).
  bool Locate(const TMapCoordF& Coord, std::int32_t& AddressId, double MaxDist) override;

private:
  bool Visible(bool Switch, int WinID, const Ref<IMapCanvas>& Canvas);
  TReadResult Pass(int WinID, const Ref<IMapCanvas>& Canvas, const TPileElementProc& Element);

  Ref<TLayerAdrCfg> FAdrCfg;
  std::string FDatabaseName;
  Ref<IPileFile> FPileFile;
  Ref<TAdrFile> FDataFile;
  std::int32_t FLastLocateAdr = 0;
};

// Registers the classes of the address and the lighting layer with the layer manager.
void RegisterPointLayers();

}  // namespace korvi
