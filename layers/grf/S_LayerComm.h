#pragma once
// The common base of the map's layers and the per-record worker of their reading passes.
//
// A layer is used by the rest of the program only through its contracts: the map view's
// (IViewLayer, IViewLayerDraw), the object model's (ILayerComm) and the full one below
// (ILayerCommEx). The base answers neutrally (nothing drawn, nothing found), so a layer overrides
// only what it supports.
//
// TCommExecutive is handed to a table reader for one drawing, identification or search pass:
// for each record it loads the record into a graphic object and draws it, hit-tests it against
// the identification rectangle or collects it, counts one step of the process control and turns
// the user's abort into the shared progress's interruption, which stops the reader.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_SharedRecords.h"
#include "layers/grf/I_VectorLayerCfgHost.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/S_PileFile.h"
#include "mapview/I_MapViewMgrs.h"
#include "objects/I_ObjServices.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_GrfObject.h"
#include "rtl/StringList.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/managers/M_Ident.h"
#include "shell/managers/M_Localization.h"
#include "shell/paint/M_LayerConfig.h"

namespace korvi {

class TCommExecutive;

// The full contract of a layer. The object model's ILayerComm and the map view's IViewLayer carry
// the parts they call; this one adds the rest.
class ILayerCommEx : public virtual ILayerComm,
                     public virtual IViewLayer,
                     public virtual IViewLayerDraw,
                     public virtual IViewLayerLife,
                     public virtual ILayerFindText,
                     public virtual ILayerBrowser {
public:
  using ILayerComm::ObjectName;
  using IViewLayer::ObjectName;
  // The configuration the layer manager assigned (none before).
  virtual Ref<ILayerConfig> LayerCfg() = 0;
  virtual void SetLayerCfg(const Ref<ILayerConfig>& Value) = 0;
  virtual TLayerType LayerType() = 0;
  // The kind's Czech plural name and its three-letter sign.
  virtual std::string LayerCaption() = 0;
  virtual std::string LayerSign() = 0;
  // Once after all layers exist at log-in, once before they go at log-out.
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  // The objects in Rect (map units) that may be identified in the window go into Objects.
  virtual TReadResult Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                            const Ref<IMapObjects>& Objects) = 0;
  // FindText (ILayerFindText): the objects whose texts hold Text go into Objects; the
  // localisation manager's text search asks every layer so.
  // Lines describing the object for the information window.
  virtual void ObjectInfo(const Ref<IGrfObject>& Obj, TStringList& Info) = 0;
  // The name of an object of a table of the layer.
  virtual std::string ObjectName(const std::string& TableName, const TGrfIdt& Idt) = 0;
  // The colours of a table of the layer (empty when it has none).
  virtual TPalette DrawPalette(const std::string& TableName) = 0;
  virtual std::string DataFileInfo() = 0;
  // Browser (ILayerBrowser): lets the user pick an object of the layer; false (Obj empty) when
  // none was picked. The find menu's command of the layer's kind runs it.
};

// Every layer answers the identification manager, which asks for ILayerIdent: a layer that
// overrides Ident is asked without more ado, one that does not finds nothing.
class TLayerComm : public virtual ILayerCommEx,
                   public virtual ILayerIdent,
                   public virtual ILayerDrawPalette,
                   public virtual TInterfacedObject {
public:
  explicit TLayerComm(TLayerType LayerType) : FLayerType(LayerType) {}

  Ref<ILayerConfig> LayerCfg() override { return FCfg; }
  void SetLayerCfg(const Ref<ILayerConfig>& Value) override { FCfg = Value; }
  TLayerType LayerType() override { return FLayerType; }
  std::string LayerCaption() override;
  std::string LayerSign() override;
  void Activate() override {}
  void Deactivate() override {}
  // The configuration's settings under the section.
  void LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  Ref<IInterface> Settings() override { return FCfg; }
  TReadResult Draw(TTarget, int, const Ref<IMapCanvas>&) override { return lrOK; }
  TReadResult Preview(const Ref<IMapCanvas>&) override { return lrOK; }
  TReadResult Ident(int, const Ref<IMapCanvas>&, const TMapRectF&, const Ref<IMapObjects>&) override { return lrOK; }
  TReadResult FindText(const std::string&, const Ref<IMapObjects>&) override { return lrOK; }
  void ObjectInfo(const Ref<IGrfObject>&, TStringList&) override {}
  // The display text of the object's identity.
  std::string ObjectName(const Ref<IGrfObject>& Obj) override;
  std::string ObjectName(const std::string& TableName, const TGrfIdt& Idt) override;
  std::string ObjectName(const TSnapInfo& Info) override { return ObjectName(Info.TableName, Info.Idt); }
  std::string ObjectName(const Ref<IViewObject>& Obj) override;
  Ref<IViewObject> GetObject(const TGrfIdt&) override { return nullptr; }
  // The configuration's identification switch of the window.
  bool IsIdent(int WinID, const TSnapInfo& Info) override;
  TPalette DrawPalette(const std::string&) override { return {}; }
  std::string DataFileInfo() override { return {}; }
  bool Browser(Ref<IGrfObject>& Obj) override {
    Obj = nullptr;
    return false;
  }
  int RenderQuality() override { return FCfg ? static_cast<int>(FCfg->RenderQuality()) : 0; }
  // The configuration's drawing configuration of the table (the empty one without it).
  void GetDrawCfg(const std::string& SharingName, const TJivFullName& Table, TGrfDrawCfg& DrawCfg) override;

  // --- areas of the thematic area layers (the layer object itself is not used) ---
  // The number of the area of File at Level that holds the largest share of Obj, or 0; 0 too when
  // the shares of all areas sum to no more than Sum. Of equal largest shares the first read wins.
  static std::uint32_t LocateArea1(const Ref<IGrfFile>& File, std::uint16_t Level, double Sum,
                                   const Ref<IGrfObject>& Obj);
  // The number of the last area element of the tiled store at Level that contains Coord, or 0.
  static std::uint32_t LocateArea2(const Ref<IPileFile>& File, std::uint16_t Level, const TMapCoordF& Coord);
  // The pieces of Line inside each area of File at Level, in reading order; areas the line only
  // touches are left out.
  static void LineIntersectionInternall(const Ref<IGrfFile>& File, std::uint16_t Level, TIntersections& List,
                                        const TLines& Line);

protected:
  Ref<ILayerConfig> FCfg;
  TLayerType FLayerType;
};

// Loads one record into the executor's object: may replace or clear Obj (cleared: the record is
// skipped).
using TOnLoadEvent =
    std::function<void(TCommExecutive& Executive, TTargetID TargetId, Ref<IGrfObject>& Obj, void* Data)>;

class TCommExecutive {
public:
  // ObjClass, when given, makes the one object that every record is loaded into.
  TCommExecutive(TLayerType Layer, const std::function<Ref<IGrfObject>()>& ObjClass = nullptr);
  virtual ~TCommExecutive() = default;
  TCommExecutive(const TCommExecutive&) = delete;
  TCommExecutive& operator=(const TCommExecutive&) = delete;

  // The record callback of a reader: Data is the raw record, beginning with the object's identity.
  virtual void RecExecute(void* Data);
  // Appends a found object.
  virtual void AddObject(const Ref<IMapObject>& Obj);
  // RecExecute as the readers take it.
  TRecReadProc Proc() {
    return [this](void* Data) { RecExecute(Data); };
  }

  Ref<IMapCanvas> MapCanvas() const { return FMapCanvas; }
  void SetMapCanvas(const Ref<IMapCanvas>& Value) { FMapCanvas = Value; }
  TTargetID TargetId() const { return FTargetId; }
  void SetTargetId(TTargetID Value) { FTargetId = Value; }
  void SetOnLoadData(TOnLoadEvent Value) { FOnLoadData = std::move(Value); }
  TMapRectF Rect() const { return FRect; }
  void SetRect(const TMapRectF& Value) { FRect = Value; }
  Ref<IMapObjects> Objects() const { return FObjects; }
  void SetObjects(const Ref<IMapObjects>& Value) { FObjects = Value; }
  const std::string& Text() const { return FText; }
  void SetText(const std::string& Value) { FText = Value; }
  const TGrfDrawCfg& DrawCfg() const { return FDrawCfg; }
  void SetDrawCfg(const TGrfDrawCfg& Value) { FDrawCfg = Value; }
  Ref<IGrfObject> GrfObject() const { return FGrfObj; }
  TTextCfg DrawObjLabel() const { return FDrawCfg.Obj.LabelCfg; }
  void SetDrawObjLabel(const TTextCfg& Value) { FDrawCfg.Obj.LabelCfg = Value; }
  // While set, objects draw in the single highlight style instead of their own.
  bool MonostyleUse() const { return FDrawCfg.Obj.Monostyle.Use; }
  void SetMonostyleUse(bool Value) { FDrawCfg.Obj.Monostyle.Use = Value; }
  // How many objects a find pass collects (the localisation manager's setting, 20 without it).
  int FindTextMax() const { return FFindTextMax; }
  void SetFindTextMax(int Value) { FFindTextMax = Value; }
  int FindCount() const { return FFindCount; }

protected:
  TLayerType FLayer;
  Ref<IGrfObject> FGrfObj;

private:
  TTargetID FTargetId{};
  Ref<IMapCanvas> FMapCanvas;
  TOnLoadEvent FOnLoadData;
  TMapRectF FRect{};
  Ref<IMapObjects> FObjects;
  std::string FText;
  int FFindCount = 0;
  int FFindTextMax = 20;
  TGrfDrawCfg FDrawCfg;
};

// The executive of a layer that draws the records of attached files (the reference and the shared
// application files): one reused object per kind, and what a file decides for all its objects
// taken once a file, not for each object.
class TFileCommExecutive : public TCommExecutive {
public:
  // Out of line: the file's configuration is only declared here.
  explicit TFileCommExecutive(TLayerType Layer);
  ~TFileCommExecutive() override;
  // The object of a kind (1 to 9), made on the first call; none for any other kind.
  Ref<IGrfObject> GetObj(std::uint8_t Kind);
  Ref<IGrfFileCfg> Cfg() const;
  // The file whose records follow: its table and whether its labels are drawn at Scale in the
  // window.
  void SetCfg(const Ref<IGrfFileCfg>& Value, int WinID, double Scale);
  const TJivFullName& Table() const { return FTable; }
  // Whether an object of Level shows its label: the file's switch and the level's.
  bool LabelDraw(std::int32_t Level, int WinID);

private:
  std::array<Ref<IGrfObject>, 10> FObj;
  Ref<IGrfFileCfg> FCfg;
  TJivFullName FTable;
  bool FFileLabels = false;
  // The records come level by level: the last level's answer serves the next object.
  std::int32_t FLabelLevel = -1;
  bool FLevelLabels = false;
};

// A line of the paint manager's drawing report (nothing without one).
void LayerDrawingReportAdd(const std::string& Text);
// How many objects a text search collects: the localisation manager's setting, 20 without it.
int LayerFindTextMax();

}  // namespace korvi
