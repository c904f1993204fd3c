#pragma once
// TLayerVid: the video passport layer (kind ltVid). It draws the laps for which the active video
// manager holds a film, from the manager's graphic file ("<manager>_OBJ"), as lines in the
// layer's look, optionally restricted by the lap browser's filter; it identifies them, names them
// and reads a lap's films. Without the street and the road network layers nothing of it needs them.

#include <functional>
#include <string>

#include "layers/grf/S_LayerComm.h"
#include "layers/video/R_VidMgrList.h"
#include "layers/video/S_LayerVidCfg.h"
#include "layers/video/S_VidFile.h"
#include "layers/video/S_VidObjFile.h"

namespace korvi {

// The lap kind of a lap object: a street lap when both stores are 0 or greater, else a road lap.
TLayerType VidLapKind(std::int32_t Store1, std::int32_t Store2);
// The lap key as the video table packs it (a road lap's junctions as positive numbers).
TStreetLap VidLapKey(std::int32_t Store1, std::int32_t Store2);
// The direction set of the text "VIDEODIRECT": a decimal number masked with 3, 0 for other text.
tVideoDirects VidDirectsOfText(const std::string& Text);
// "silniční úsek: a.b" when both stores are negative, else "uliční úsek: a.b".
std::string VidLapObjectName(std::int32_t Store1, std::int32_t Store2);

// Which ends of a lap show a direction with video. Exist, when given, answers whether the filtered
// video table holds a film of the lap in a direction.
struct TVidMarks {
  bool Forward = false;
  bool Back = false;
  friend bool operator==(const TVidMarks&, const TVidMarks&) = default;
};
// The caps of the line style: only the recorded directions (that pass the filter).
TVidMarks VidLineCaps(tVideoDirects Dirs, const std::function<bool(tVideoDirect)>& Exist);
// The marks of the point style: a lap without a recorded direction shows one backward mark.
TVidMarks VidPointMarks(tVideoDirects Dirs, const std::function<bool(tVideoDirect)>& Exist);
// The point at half the length of a polyline and the direction angle (radians, from the X axis)
// of the segment that holds it; false for a line of no length.
bool VidHalfway(const TDynCoordFArray& Line, TMapCoordF& At, double& Angle);

class TLayerVid : public TLayerComm, public virtual ILayerIdent {
public:
  TLayerVid();
  Ref<TLayerVidCfg> Cfg() { return FVidCfg; }
  // The database of the layer: the application-server client's unless set (the tests set it).
  void SetDatabaseName(const std::string& Value);
  std::string DatabaseName() { return FVidCfg->DatabaseName(); }

  void Activate() override;
  void Deactivate() override;
  // The action module registers with the GUI manager of the log-in here: the layers read their
  // settings before the GUI manager activates its modules.
  void LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  // The graphic file of the active manager, opened on first use after a change of manager; none
  // without an active manager or when it cannot be opened.
  Ref<IVidObjFile> VidObjFile();
  Ref<IGrfFile> VidDefFile() { return FVidDef; }
  const std::string& FilterVideoLap() const { return FFilterLap; }
  void SetFilterVideoLap(const std::string& Value) { FFilterLap = Value; }
  bool ActiveVideoMgr() { return !FVidCfg->ActVidMgrName().empty(); }
  void DeactiveVideoMgr();
  // The managers' list for management, and for a choice (true with the chosen manager).
  void ShowVideoMgr();
  bool SelectVideoMgr(tVidMgrRec& Rec);
  // The lap list of a manager (the active one for an empty name) for browsing; a lap chosen
  // with "Vyhledání v mapě" is shown on the map when AllowView.
  void ShowVideoLap(const std::string& MgrName, bool AllowView);
  // The lap list of the active manager for a choice: true with the chosen laps' lines as one
  // object (one element per further lap found).
  bool Browser(Ref<IGrfObject>& GrfObj);
  // After the active manager may have changed: the display tree's branch and the map windows.
  void VideoMgrChanged();
  // The lap object of an identity, of kind ltVid; none without a manager or such an object.
  Ref<IGrfObject> GetVidObj(const TGrfIdt& Idt);
  // The films of a lap (kind ltStn or ltRdn) in the directions; empty when the table cannot be opened.
  tVidFileRecs VidLapRead(const TStreetLap& Lap, TLayerType Kind, tVideoDirects Dirs, const std::string& Filter,
                          bool WithBlobs);
  // Whether the street and the road network layers are there (their laps are what the films show).
  bool StreetLayerThere();
  bool RoadLayerThere();

  TReadResult Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) override;
  TReadResult Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                    const Ref<IMapObjects>& Objects) override;
  using TLayerComm::ObjectName;
  std::string ObjectName(const Ref<IGrfObject>& Obj) override;
  std::string ObjectName(const std::string& TableName, const TGrfIdt& Idt) override;
  TPalette DrawPalette(const std::string&) override;

private:
  TReadResult Pass(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF* Rect,
                   const Ref<IMapObjects>& Objects);
  Ref<IVidFile> OpenVidFile(TJivError& Error);

  Ref<TLayerVidCfg> FVidCfg;
  Ref<IVidObjFile> FVidObj;
  Ref<IGrfFile> FVidDef;
  std::string FFilterLap;
};

// The layer of the running program, when there is one.
TLayerVid* VidLayer();
void RegisterVidLayer();

}  // namespace korvi
