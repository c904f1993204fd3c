#pragma once
// TOMCreateByStn: the creation along the street network (omCreateByStn). A click on a street lap
// (for a line template) or on a crossing (for a point template) creates an object of the
// template's kind, level and specif there, a click where such an object exists deletes it: every
// click toggles. The objects carry the lap's crossings in Store1 and Store2, which is how the mode
// finds them again. With "Celá komunikace najednou" the click takes the whole street, with
// "Inverze úseků komunikace" every lap of it flips; a lap's line may be split at the borders of
// city districts, cadastral areas or areas of influence, through the split dialog when the
// application allows more objects per lap. The vector layer stores and deletes through the
// callbacks it sets; the mode writes the lap and its areas into the template's application data
// before each store.

#include <string>
#include <vector>

#include "layers/grf/I_NetworkLayers.h"
#include "modes/T_OperatingMode.h"
#include "modes/edit/I_OmCreateByStn.h"

namespace korvi {

class IGrfAppInterfaceEx;

// The statement that finds the template's objects of one lap, and the one that lists the
// identities of the template's objects of several laps (none for no laps). The table's name
// enters as a quoted identifier.
std::string CreateByStnStateQuery(const std::string& TableName, const TStreetLap& Lap, const TGrfIdt& Idt);
std::string CreateByStnDeleteQuery(const std::string& TableName, const std::vector<TStreetLap>& Laps,
                                   const TGrfIdt& Idt);

// The layer of a split and the application data key its area number goes to ("Locate.District",
// "Locate.Cadaster", "Locate.Sector"); ltNone and "" for stNone.
TLayerType SeparationLayer(TSeparationType Type);
const char* SeparationKey(TSeparationType Type);
// The thematic area layer of a kind, or none.
Ref<ILayerArea> AreaLayer(TLayerType Layer);
// The application interface of the vector layer, or none.
Ref<IGrfAppInterfaceEx> CreateByStnApp();
// Shows the lines through the running creation mode's template line (nothing without the mode
// or for a template that is no line) and repaints the active window's mode layer.
void CreateByStnPreview(const TLines& Lines);

class TOMCreateByStn : public TOperatingMode, public virtual IOmCreateByStn {
public:
  using TOperatingMode::TOperatingMode;

  Ref<IGrfObject> FetchGrfObject() override { return FGrfObj; }
  void PutGrfObject(const Ref<IGrfObject>& Value) override { FGrfObj = Value; }
  bool GetStreetAtOnce() override { return FStreetAtOnce; }
  void SetStreetAtOnce(bool Value) override { FStreetAtOnce = Value; }
  bool GetInversionStreetLaps() override { return FInversionStreetLaps; }
  void SetInversionStreetLaps(bool Value) override { FInversionStreetLaps = Value; }
  TSeparationType GetSeparationType() override { return FSeparationType; }
  void SetSeparationType(TSeparationType Value) override { FSeparationType = Value; }
  bool GetPermitSaveToAll() override { return FPermitSaveToAll; }
  TCreateByStnInsertObject GetOnDatabaseCreation() override { return FOnDatabaseCreation; }
  void PutOnDatabaseCreation(TCreateByStnInsertObject Value) override { FOnDatabaseCreation = std::move(Value); }
  TCreateByStnDeleteObjects FetchOnDeleteObjects() override { return FOnDeleteObjects; }
  void PutOnDeleteObjects(TCreateByStnDeleteObjects Value) override { FOnDeleteObjects = std::move(Value); }

  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceClick(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;

  TCreateByStnAction DrawObj() const { return FDrawObj; }

private:
  // 0 the query failed, 1 no object of the lap yet, 2 objects exist.
  int GetAction(const TStnLocation& Lap);
  // Returns the abort flag.
  bool InsertLap(const TStnLocation& Lap);
  void InsertLaps(const std::vector<TStnLocation>& Laps);
  void DeleteObjects(const std::vector<TStnLocation>& Laps);
  void StreetPress(const TStnLocation& Clicked);
  void SetDrawObj(TCreateByStnAction Value);
  void WriteLocation(const TStnLocation& Lap);
  void CallInsert();

  TCreateByStnAction FDrawObj = cbsaNone;
  Ref<IGrfObject> FGrfObj;
  bool FStreetAtOnce = false;
  bool FInversionStreetLaps = false;
  TSeparationType FSeparationType = TSeparationType::stNone;
  bool FPermitSaveToAll = false;
  TCreateByStnInsertObject FOnDatabaseCreation;
  TCreateByStnDeleteObjects FOnDeleteObjects;
};

void RegisterCreateByStnMode(IMapOMD& Omd);

}  // namespace korvi
