#pragma once
// TLayerRdn: the road network layer (kind ltRdn). It draws the network's drawing store by level
// (stationing, then road laps with their arrows and labels, then junctions), each group by its
// window switch and scale range; it identifies road laps, their roads and junctions, finds them
// by number, answers the nearest road lap or junction from the object table, and hands out the
// map objects of a road (assembled from its laps), a road lap and a junction. A town without the
// network's drawing store gets nothing drawn and no report.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layers/grf/S_GRFFile.h"
#include "layers/grf/S_LayerComm.h"
#include "layers/grf/S_PileFile.h"
#include "layers/network/road/S_LayerRdnCfg.h"
#include "layers/network/road/S_RoadNetFiles.h"
#include "shell/managers/M_Ident.h"

namespace korvi {

// The editing module of the road network's records.
inline constexpr int RdnModuleRdnEdit = 29;
// Module 29 on and the right held.
bool RdnCanEdit(const char* Right);

class TLayerRdn : public TLayerComm, public virtual ILayerRdnTexts, public virtual ILayerIdent {
public:
  TLayerRdn();

  Ref<ILayerRdnCfg> GetCfg() { return QueryInterface<ILayerRdnCfg>(FCfg); }
  // The database of the layer kind (a test may name one).
  std::string DatabaseName();
  void SetDatabaseName(const std::string& Value) { FDatabase = Value; }
  // The database manager's session of the drawing store ("applic"; a test may name another).
  void SetPileSession(const std::string& Value) { FPileSession = Value; }

  void Activate() override;
  void Deactivate() override;
  // Registers the network's action module with the GUI manager of the log-in being made, then
  // runs the layer's registrations (AddRdnLayerRegistration).
  void LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  bool ExistsObjFile() override;
  bool ExistsRoadFile() { return FRoadExists; }
  bool ExistsRoadLapFile() { return FRoadLapExists; }
  bool ExistsJunctionFile() { return FJunctionExists; }
  bool ExistsPileFile();

  TReadResult Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) override;
  TReadResult Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                    const Ref<IMapObjects>& Objects) override;
  // Junctions and road laps by number, roads by their number; lrError when a table cannot be read.
  TReadResult FindText(const std::string& Text, const Ref<IMapObjects>& Objects) override;
  using TLayerComm::ObjectName;
  std::string ObjectName(const Ref<IGrfObject>& Obj) override;
  std::string ObjectName(const std::string& TableName, const TGrfIdt& Idt) override;
  Ref<IViewObject> GetObject(const TGrfIdt& Idt) override;
  // The object of an identity: a road (kind 2, level 2) assembled from its laps without reading
  // the object table, else the stored object with the main window's settings.
  Ref<IGrfObject> ObjectOf(const TGrfIdt& Idt);
  bool IsIdent(int WinID, const TSnapInfo& Info) override;
  TPalette DrawPalette(const std::string&) override { return FPileFile ? FPileFile->GetPalette() : TPalette{}; }
  // The road table's information item "Info".
  std::string DataFileInfo() override { return FRoadFile && FRoadExists ? FRoadFile->GetAppData("Info") : std::string(); }
  // The palette object's colours in the object table; empty without it.
  TPalette GetDrawPalette() { return ExistsObjFile() ? FObjFile->GetPalette() : TPalette{}; }

  // --- records ---
  TRoadRec RoadRec(const std::string& RoadNumber);
  // The roads whose number starts with (or contains) Pattern as the document "road-list", one
  // "road" with its "name" each; the bare root without the road table.
  Ref<IXmlDocument> FindRoadNames(const std::string& Pattern, TMatchMode FindMode);
  bool RoadLapExists(const TRoadLap& RoadLap);
  TRoadLapRec RoadlapRec(const TRoadLap& RoadLap);
  bool JunctionExists(std::int32_t JunctionNumber);
  TJunctionRec JunctionRec(std::int32_t JunctionNumber);
  TRoadLapsInfo RoadLaps(const std::string& RoadNumber);
  TRoadLapsInfo JunctionShoulder(std::int32_t JunctionNumber);
  std::string TailName(const std::string& RoadNumber, std::int32_t JunctionNumber) override;
  std::string RoadlapName(const TRoadLap& RoadLap, bool WithRoads);
  std::string JunctionName(std::int32_t JunctionNumber, bool WithRoads);
  double RoadLength(const std::string& RoadNumber, TRoadLengthType LengthType) override;

  // --- objects ---
  Ref<IGrfObject> RoadObj(const std::string& RoadNumber);
  Ref<IGrfObject> RoadlapObj(const TRoadLap& RoadLap);
  Ref<IGrfObject> JunctionObj(std::int32_t JunctionNumber);
  bool NearRoadLap(const TMapCoordF& Coord, double Dist, TRoadLapInfo& Info);
  bool NearRoadLap(const TDynCoordFArray& Line, double Dist, TRoadLapInfo& Info);
  bool NearJunction(const TMapCoordF& Coord, double Dist, TRoadLapInfo& Info);

  // --- edits ---
  // The edited record with its history stamped and its object's application data, in one
  // transaction of the object table's database. Only with module 29 and the edit right; false
  // when refused or when a step fails (an error box), and then nothing has changed.
  bool WriteJunctionEdit(const TJunctionRec& Rec);
  bool WriteRoadLapEdit(const TRoadLapRec& Rec);
  bool WriteRoadEdit(const TRoadRec& Rec);
  // The record dialog over the stored record; editing only with module 29 and the edit right,
  // and a confirmed edit written as above.
  void EditJunction(std::int32_t JunctionNumber, bool Edit);
  void EditRoadLap(const TRoadLap& RoadLap, bool Edit);
  void EditRoad(const std::string& RoadNumber, bool Edit);
  // The documents linked to an object of the network (a road by the identity of its number);
  // editing asks module 3, module 29 and the right again.
  void DocumentsEdit(const TGrfIdt& Idt, bool Edit);
  // The network's document store (module 3 only), editable with module 29; a linked identity
  // leads to its object on the map.
  void DocumentsBrw();

  // --- lists ---
  void BrwRoad();
  void BrwRoadLap();
  void BrwJunction();
  // The lists for a choice: true with the confirmed record's key.
  bool SelectRoad(std::string& RoadNumber);
  bool SelectRoadLap(TRoadLap& RoadLap);
  bool SelectJunction(std::int32_t& JunctionNumber);
  // The multiple choice of roads: the road list with check boxes, RoadNumbers ticked at the
  // start; confirmed, RoadNumbers := the ticked roads in the order their working table reads them.
  // The ticks live in an in-memory working table for the one call. False when cancelled or when a
  // table cannot be had (a message box).
  bool MultiSelectRoad(std::vector<std::string>& RoadNumbers);
  // A choice in the list, then its drawing shown on the map (a warning when there is none).
  void FindRoad();
  void FindRoadLap();
  void FindJunction();

  const Ref<IGrfFile>& ObjFile() const { return FObjFile; }
  const Ref<IPileFile>& PileFile() const { return FPileFile; }

private:
  TReadResult Paint(int WinID, const Ref<IMapCanvas>& Canvas, const std::vector<std::uint16_t>& Levels,
                    const TPileElementProc& Proc);
  // The object as read with the settings of the window applied.
  Ref<IGrfObject> ReadObject(const TGrfIdt& Idt);
  bool EditThrough(const char* Right, const char* WriteError, const std::function<bool(const std::string&)>& Record,
                   const std::function<bool()>& Object);

  std::string FDatabase;
  std::string FPileSession = "applic";
  Ref<IPileFile> FPileFile;
  Ref<IGrfFile> FObjFile;
  Ref<IRoadLapFile> FRoadLapFile;
  Ref<IJunctionFile> FJunctionFile;
  Ref<IRoadFile> FRoadFile;
  bool FObjExists = false, FRoadExists = false, FRoadLapExists = false, FJunctionExists = false;
  bool FPileChecked = false, FPileExists = false;
};

void RegisterRdnLayer();

// What the parts of the program that come with the road network (its connection mode and
// toolbar, which stand on this layer and so cannot be called by it) register when the layer
// reads its settings at log-in. Called in the order added; one that fails is logged and the
// others still register. A later registration of the same name replaces the earlier one.
using TRdnLayerRegistration = std::function<void(TLayerRdn& Layer)>;
void AddRdnLayerRegistration(const std::string& Name, TRdnLayerRegistration Registration);
std::vector<std::string> RdnLayerRegistrations();

}  // namespace korvi
