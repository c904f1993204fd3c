#pragma once
// The public-lighting layer (LGT): the town's lighting devices, drawn as symbols and inventory
// numbers from the pile table "Lighting_Pile", with each device's attributes in the lighting table
// "Lighting" and the names of its device, pole and acquisition types in the code-list table
// "Lighting_Code". The layer draws, identifies and finds devices, and gives the nearest device to
// a point or to lines (optionally of one device type) to the connect mode.

#include <cstdint>
#include <string>

#include "dbaccess/tables/S_CodeFile.h"
#include "layers/grf/ObjPointCfg.h"
#include "layers/grf/ObjTextCfg.h"
#include "layers/grf/S_LayerComm.h"
#include "layers/grf/S_PileFile.h"
#include "layers/thematic/points/S_LgtFile.h"
#include "layers/thematic/points/S_PointLayerCfg.h"
#include "shell/managers/M_Ident.h"
#include "shell/managers/M_Localization.h"

namespace korvi {

class TLayerLgt;
struct TFilterCondition;
struct TWizardField;

enum TLgtColorMode : std::uint8_t { lcmCommon, lcmSelf };

class TLayerLgtCfg : public TPointLayerCfg {
public:
  TLayerLgtCfg();

  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;

  bool GetInventoryNumberDraw(int WinID) { return GetLabelDraw(WinID); }
  void SetInventoryNumberDraw(int WinID, bool Value) { SetLabelDraw(WinID, Value); }
  Ref<IObjTextCfg> FetchInventoryNumberCfg() { return FetchLabelCfg(); }
  TLgtColorMode FetchSymbolColorMode() const { return FSymbolColorMode; }
  void PutSymbolColorMode(TLgtColorMode Value) { FSymbolColorMode = Value; }

  void SetLayer(TLayerLgt* Layer) { FLayer = Layer; }

  static TPointCfg DefaultSymbol();
  static TTextCfg DefaultInventoryNumber();

protected:
  bool HasLayer() const override { return FLayer != nullptr; }
  bool LayerHasPile() const override;

private:
  TLayerLgt* FLayer = nullptr;
  TLgtColorMode FSymbolColorMode = lcmCommon;
};

// The columns of the lighting browser.
TWizardFields LgtBrowserWizards();

class TLayerLgt : public TLayerComm, public virtual ILayerIdent, public virtual ILayerBrowser {
public:
  TLayerLgt();
  ~TLayerLgt() override;
  static Ref<TLayerLgt> CreateWithCfg();

  Ref<TLayerLgtCfg> GetCfg() { return FLgtCfg; }
  void SetDatabaseName(const std::string& Value) { FDatabaseName = Value; }
  std::string DatabaseName();

  void Activate() override;
  void Deactivate() override;
  bool ExistsDataFile() { return FDataFile && FDataFile->GetTableExists(); }
  bool ExistsPileFile() { return FPileFile && FPileFile->GetTableExists(); }
  Ref<IPileFile> PileFile() { return FPileFile; }
  Ref<TLgtFile> DataFile() { return FDataFile; }
  Ref<ICodeFile> CodeFile() { return FCodeFile; }

  TLightingRec GetData(std::int32_t ID);
  TLightingRec GetData(const std::string& InventoryNumber);
  // The device as a point object of the layer; nil when there is none.
  Ref<IGrfObject> GetPoint(std::int32_t ID);
  Ref<IGrfObject> GetPoint(const std::string& InventoryNumber);
  // The name of a code of one of the code lists; empty when unknown.
  std::string GetCodeText(const std::string& CodeName, std::int32_t Number);
  bool GetCodeTable(const std::string& CodeName, TCodeFileRecs& Recs);
  bool SelectCodeNumber(const std::string& CodeName, std::int32_t& Number);
  bool MutliSelectCodeNumber(const std::string& CodeName, std::vector<std::int32_t>& Numbers);

  // The inventory number of the nearest device closer than MaxDist (of DeviceType unless 0);
  // empty when there is none.
  std::string Locate(const TMapCoordF& Coord, std::int32_t DeviceType, double MaxDist);
  std::string Locate(const TLines& Lines, std::int32_t DeviceType, double MaxDist);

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

  // The device list from InventoryNumber on (only DeviceType unless 0): true with the chosen
  // device's inventory number when confirmed.
  bool Select(std::string& InventoryNumber, std::int32_t DeviceType);
  bool Browser(Ref<IGrfObject>& Obj) override;

private:
  bool Visible(bool Switch, const Ref<IMapCanvas>& Canvas);
  TReadResult Pass(int WinID, const Ref<IMapCanvas>& Canvas, const TPileElementProc& Element);
  Ref<IGrfObject> MakePoint(const TLightingRec& R, const TGrfIdt& Idt, bool Switches);
  template <class TDistance>
  std::string Nearest(const TMapRectF& Rect, std::int32_t DeviceType, double MaxDist, const TDistance& Distance);

  Ref<TLayerLgtCfg> FLgtCfg;
  std::string FDatabaseName;
  Ref<IPileFile> FPileFile;
  Ref<TLgtFile> FDataFile;
  Ref<ICodeFile> FCodeFile;
};

// The filter wizard's condition on a column of a lighting code list (the column's parameter names
// the list): the codes of the condition's value ("2, 5") start marked in the list's multiple
// choice; confirmed, Text becomes "= " and the codes' names joined by ", " and Value their numbers
// joined by ",". 1 chosen, 0 cancelled (the condition unchanged), -1 for a column that names no
// list.
int LgtCodeFilterChoice(TLayerLgt& Layer, const TWizardField& Wizard, TFilterCondition& Condition);

// Registers the lighting layer's class with the layer manager.
void RegisterLgtLayer();

}  // namespace korvi
