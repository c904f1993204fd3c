#pragma once
// TLayerStn: the street network layer (kind ltStn). It draws the network's drawing store by level
// (laps, then crossings, then own labels), each part by its window switch and scale range, lap
// labels upright and left out where longer than their lap, lap arrows in the colour of their
// line; it identifies and finds laps and crossings, answers the nearest lap or crossing to a
// point, and builds the map objects of a lap and a crossing from their drawing. Everything the
// register makes of the layer (tables, selections, browsers, commands, column texts) it keeps.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layers/grf/I_NetworkLayers.h"
#include "layers/grf/S_PileFile.h"
#include "layers/network/S_LayerStnCfg.h"
#include "layers/network/S_LayerStnRegister.h"
#include "shell/managers/M_Ident.h"

namespace korvi {

// A scale range admits s when its minimum is not above s and its maximum is 0 or not below s.
bool StnScaleIn(const TMapScaleRange& Range, double Scale);
// The pile levels one drawing reads: 1 (laps) when their lines or labels show, 3 (crossings)
// when their symbols or labels show, 4 (own labels) when the store has them and they show.
std::vector<std::uint16_t> StnDrawLevels(ILayerStnCfg& Cfg, int WinID, double Scale, bool OwnLabels);
// Whether a label of that rotation reads upside down on a map turned by MapRotation (radians):
// its reading direction points more than half a turn from upright.
bool StnLabelTurns(double Rotation, double MapRotation);
// The estimated width of a label in the units of Height: 0.7 of the height per character of its
// longest line (lines split at carriage returns).
double StnLabelWidth(double Height, const std::string& Text);

// The shortest distance between two polylines (0 where they cross); a single point is a point.
double StnPolylinesDistance(const TDynCoordFArray& A, const TDynCoordFArray& B);

// One lap or crossing whose location area an object enters: the lap (a crossing: Crossing1 0),
// its street (a crossing's main street), the area's global identifier, the length (a line) or
// area (an area object) of the object inside it, 0 for other objects, and the station along the
// object at which it lies there.
struct TLapTopo {
  TStreetLap Lap;
  std::int32_t StreetNumber = 0;
  std::int64_t LapGID = 0;
  double Size = 0;
  double Stationing = 0;
};
using TLapsTopo = std::vector<TLapTopo>;

// The station of a line (its elements in order) in an area: the pieces of the line inside the
// area; per piece the mean of the stations of its second and of its last point; the first such
// mean above 0 (or not a number), else the last one; 0 without a piece.
double StnLineStationing(const TLines& Elements, const TLines& Area);

class TLayerStn : public TLayerStnRegister, public virtual ILayerStn, public virtual ILayerIdent {
public:
  TLayerStn();

  Ref<ILayerStnCfg> GetCfg() { return QueryInterface<ILayerStnCfg>(FCfg); }
  // The drawing store (none before activation); a test may hand one in.
  Ref<IPileFile> PileFile() { return FPileFile; }
  void SetPileFile(const Ref<IPileFile>& Value) {
    FPileFile = Value;
    FPileChecked = false;
  }
  // Whether the drawing store is in the database (asked once per attachment).
  bool StoreExists();
  bool ExistsOwnLabels();

  void Activate() override;
  void Deactivate() override;
  // Runs the layer's registrations once the register's commands are in (the log-in's dispatcher
  // and GUI manager exist by then).
  void LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  TReadResult Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) override;
  TReadResult Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                    const Ref<IMapObjects>& Objects) override;
  // The laps and crossings whose label texts hold Text; lrError (with a log line) when the
  // drawing store cannot be read, nothing found without one.
  TReadResult FindText(const std::string& Text, const Ref<IMapObjects>& Objects) override;
  // Metres; the inventory length counts only the laps marked as inventory.
  double StreetLength(std::int32_t StreetNumber, TStreetLengthType LengthType) override;
  // A lap, a street (level 2) or a crossing by its name.
  using TLayerStnRegister::ObjectName;
  std::string ObjectName(const std::string& TableName, const TGrfIdt& Idt) override;
  TPalette DrawPalette(const std::string&) override { return FPileFile ? FPileFile->GetPalette() : TPalette{}; }

  // --- ILayerStn ---
  // The drawing store is the network: without it nothing is connected to it.
  bool HasNetwork() override { return StoreExists(); }
  bool AutoConnect() override;
  // The lap (or, with AllowCrossings, the crossing) whose location area holds the greatest share
  // of the object; of equal shares the area read first. False without the location areas.
  bool FindLocation(const Ref<IGrfObject>& Obj, bool AllowCrossings, TStnLocation& Location) override;
  // Every lap (and crossing) whose location area the object enters, ordered along the object
  // (equal stations in reading order); empty without the location areas.
  TLapsTopo FindTopo(const Ref<IGrfObject>& Obj, bool Crossings);
  // The location area of that identity; none (with a warning when the table is missing).
  Ref<IGrfObject> LocationObject(const TGrfIdt& Idt);
  bool ExistsLocationFile();
  bool NearCrossing(const TMapCoordF& At, double Distance, TStnLocation& Location) override;
  bool NearStreetLap(const TMapCoordF& At, double Distance, TStnLocation& Location) override;
  bool NearStreetLapObj(const Ref<IGrfObject>& Obj, double Distance, TStnLocation& Location) override;
  Ref<IGrfObject> StreetLapObj(const TStreetLap& Lap) override;
  Ref<IGrfObject> CrossingObj(std::int32_t Number) override;
  float CrossingDisplaySize(std::int32_t Kind) override;
  TStreetLapsInfo StreetLaps(std::int32_t StreetNumber) override;
  std::int32_t StreetNumber(const TStreetLap& Lap) override;
  using TLayerStnRegister::StreetLapName;
  using TLayerStnRegister::StreetName;
  std::string StreetLapName(const TStreetLap& Lap) override { return StreetLapName(Lap, true); }
  std::string StreetName(std::int32_t Number) override { return StreetName(Number, ""); }
  bool StreetLapRec(const TStreetLap& Lap, TStreetLapRec& Rec) override;

  // --- edits ---
  // The write-through of an edited record: the record with its history stamped, then the
  // drawing of its object (a street's name into the labels of its laps, a crossing's name into
  // its label, a lap's communication data into its line and label, the label's stored length
  // kept), in one transaction of the drawing's session. Only with module 28 and the edit right;
  // false when refused or when a step fails (an error box), and then nothing has changed.
  bool WriteStreetEdit(const TStreetRec& Rec);
  bool WriteStreetLapEdit(const TStreetLapRec& Rec);
  bool WriteCrossingEdit(const TCrossingRec& Rec);
  // The crossing editor; a confirmed change is written through WriteCrossingEdit.
  void EditCrossing(std::int32_t CrossingNumber, bool Edit) override;
  // The record dialogs of laps and streets; a confirmed change is written through
  // WriteStreetLapEdit and WriteStreetEdit, only with the edit right and module 28.
  bool HasStreetEditors() override { return true; }
  Ref<IGrfObject> DocumentObject(const TGrfIdt& Idt) override { return QueryInterface<IGrfObject>(FoundObject(Idt)); }
  void EditStreetLap(const TStreetLap& Lap, bool Edit) override;
  void EditStreet(std::int32_t StreetNumber, bool Edit) override;

private:
  // Runs Record (the record's write in the given session) and then the drawing step over the
  // rectangles of the identities, in one transaction; WriteError is the box of a failed record.
  bool EditThrough(const char* Right, const std::function<bool(const std::string& Session)>& Record,
                   const char* WriteError, const std::vector<TGrfIdt>& Idts, const TPileModifyProc& Step);
  // The key of the lap a level-1 element draws, from the laps of its street; false when none.
  bool LapOfElement(const Ref<IPileElement>& Element, TStreetLap& Lap);
  // The first element of the level and kind with that identity over the whole store.
  Ref<IPileElement> FindElement(std::uint16_t Level, std::uint8_t Kind, const TGrfIdt& Idt);
  // The pieces of a lap's line (the store cuts long elements at its tiles), in reading order.
  TLines LapPieces(const TGrfIdt& Idt);
  // The object of an identified or found lap or crossing with the application data of its
  // record.
  Ref<IMapObject> FoundObject(const TGrfIdt& Idt);
  // The line object of a lap made of its pieces; none without any.
  Ref<IGrfObject> LapObject(const TGrfIdt& Idt);
  // The union of the rectangles of every element of the identity; false when it has none.
  bool IdentityRect(const TGrfIdt& Idt, TMapRectF& Rect);
  // The areas of the levels meeting the object's rectangle, in reading order, with its share in
  // each.
  void ReadLocations(const Ref<IGrfObject>& Obj, bool Crossings,
                     const std::function<void(const Ref<IGrfObject>& Area, double Share)>& Visit);

  Ref<IPileFile> FPileFile;
  bool FPileChecked = false, FPileExists = false;
  Ref<IGrfFile> FLocationFile;
};

void RegisterStnLayer();

// What the parts of the program that come with the street network (its connection mode and
// toolbar) register when the layer reads its settings at log-in. Called in the order added; one
// that fails is logged and the others still register. A later registration of the same name
// replaces the earlier one.
using TStnLayerRegistration = std::function<void(TLayerStn& Layer)>;
void AddStnLayerRegistration(const std::string& Name, TStnLayerRegistration Registration);
std::vector<std::string> StnLayerRegistrations();

}  // namespace korvi
