#pragma once
// TLayerMSH: the map-sheets layer (sign "MSH"). It draws the grid of the base sheets of the table
// "MapSheets" and of the finer kinds that are switched on and wide enough on screen, each grid
// line once per base sheet in the style of the coarsest kind it belongs to; it identifies the
// sheets of every identifiable kind at a point, finds base sheets by name and builds sheet objects
// from their identities. TLayerMshCfg keeps its switches per map window and kind, the kinds' line
// styles, the scale range and the render quality.

#include <array>
#include <string>

#include "layers/grf/ObjTextCfg.h"
#include "layers/grf/S_LayerComm.h"
#include "layers/thematic/mapsheets/S_MSHFile.h"
#include "layers/thematic/mapsheets/T_ObjMapSheet.h"
#include "objects/R_GrfAttr.h"
#include "shell/managers/M_Ident.h"

namespace korvi {

// The line style of a kind as the layer starts.
TPileAttr DefaultMapSheetStyle(TMapSheetScale Scale);
// The base sheets' name label as the layer starts: 10 points, centred on the sheet's centre, in
// the colour of the base sheets' borders.
TTextCfg DefaultMapSheetLabelCfg();

class ILayerMshCfg : public virtual ILayerConfig {
public:
  virtual TMapScaleRange ScaleRange() = 0;
  virtual void SetScaleRange(const TMapScaleRange& Value) = 0;
  virtual bool GetScaleDraw(int WinID, TMapSheetScale Scale) = 0;
  virtual void SetScaleDraw(int WinID, TMapSheetScale Scale, bool Value) = 0;
  virtual bool GetScaleIdent(int WinID, TMapSheetScale Scale) = 0;
  virtual void SetScaleIdent(int WinID, TMapSheetScale Scale, bool Value) = 0;
  virtual TPileAttr GetDisplay(TMapSheetScale Scale) = 0;
  virtual void SetDisplay(TMapSheetScale Scale, const TPileAttr& Value) = 0;
  virtual bool GetCentLabelDraw(int WinID) = 0;
  virtual void SetCentLabelDraw(int WinID, bool Value) = 0;
  // The text settings of the base sheets' name label.
  virtual Ref<IObjTextCfg> DisplayCentLabel() = 0;
};

class TLayerMSH;

class TLayerMshCfg : public TLayerConfig, public virtual ILayerMshCfg {
public:
  explicit TLayerMshCfg(TLayerMSH* Layer = nullptr);
  void Detach() { FLayer = nullptr; }

  bool GetDraw(int WinID) override;
  void SetDraw(int WinID, bool Value) override;
  bool GetIdent(int WinID) override;
  void SetIdent(int WinID, bool Value) override;
  TLayerRenderQuality RenderQuality() override { return FRenderQuality; }
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                             const std::string& Description) override;
  void WDADefine(const Ref<IldItem>& RootItem) override;

  TMapScaleRange ScaleRange() override { return FScaleRange; }
  void SetScaleRange(const TMapScaleRange& Value) override { FScaleRange = Value; }
  bool GetScaleDraw(int WinID, TMapSheetScale Scale) override;
  void SetScaleDraw(int WinID, TMapSheetScale Scale, bool Value) override;
  bool GetScaleIdent(int WinID, TMapSheetScale Scale) override;
  void SetScaleIdent(int WinID, TMapSheetScale Scale, bool Value) override;
  TPileAttr GetDisplay(TMapSheetScale Scale) override;
  void SetDisplay(TMapSheetScale Scale, const TPileAttr& Value) override;
  bool GetCentLabelDraw(int WinID) override;
  void SetCentLabelDraw(int WinID, bool Value) override;
  Ref<IObjTextCfg> DisplayCentLabel() override { return FCentLabel; }

  // The display tree's values (public for the tests, which answer the tree's handlers).
  bool WDALoadValue(TWdaActionType Action, IldItem* Item, int WinID);
  void WDASaveValue(TWdaActionType Action, IldItem* Item, int WinID, bool Value);

private:
  TLayerMSH* FLayer;
  TMapScaleRange FScaleRange{0, 0};
  TLayerRenderQuality FRenderQuality = lrqCommon;
  TWindowCheck FDraw{true, true, true, true};
  TWindowCheck FIdent{true, true, true, true};
  std::array<TWindowCheck, MapSheetScaleCount> FScaleDraw{};
  std::array<TWindowCheck, MapSheetScaleCount> FScaleIdent{};
  TWindowCheck FCentLabelDraw{false, false, false, false};
  std::array<TPileAttr, MapSheetScaleCount> FDisplay{};
  Ref<IObjTextCfg> FCentLabel;
};

// The identification manager asks the layers that implement ILayerIdent.
class TLayerMSH : public TLayerComm, public virtual ILayerIdent {
public:
  TLayerMSH();
  ~TLayerMSH() override;
  // The layer with its configuration, as the layer manager makes it.
  static Ref<TLayerMSH> CreateWithCfg();

  Ref<ILayerMshCfg> Cfg() { return FMshCfg; }
  // The database of the table: the application's data database unless set (the tests set it).
  void SetDatabaseName(const std::string& Value) { FDatabaseName = Value; }
  Ref<IMSHFile> File() { return FFile; }
  bool ExistsCentFile();
  std::string CentName(const TMapCoordF& Origin, const std::string& Default);
  Ref<IObjMapSheet> MapSheetObject(const TMapCoordF& Origin, TMapSheetScale Scale, std::int32_t Number,
                                   const std::string& BaseName);

  void Activate() override;
  void Deactivate() override;
  TReadResult Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) override;
  TReadResult Preview(const Ref<IMapCanvas>& Canvas) override;
  TReadResult Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                    const Ref<IMapObjects>& Objects) override;
  TReadResult FindText(const std::string& Text, const Ref<IMapObjects>& Objects) override;
  std::string ObjectName(const Ref<IGrfObject>& Obj) override;
  std::string ObjectName(const std::string& TableName, const TGrfIdt& Idt) override;
  using TLayerComm::ObjectName;
  Ref<IViewObject> GetObject(const TGrfIdt& Idt) override;
  bool IsIdent(int WinID, const TSnapInfo& Info) override;
  TPalette DrawPalette(const std::string&) override { return FPalette; }
  std::string DataFileInfo() override;
  // The sheet browser: the picked sheet as a sheet object under its base sheet.
  bool Browser(Ref<IGrfObject>& Obj) override;
  // The same pick as a record alone.
  bool Select(TMapSheetRec& Rec);

  // The kind drawn at line position I (0 to 160) of a base sheet when the finest sheet wider than
  // MinSizeX metres may show: the coarsest kind switched on in the window whose step divides I;
  // -1 when none.
  int LineScale(int WinID, int I, double MinSizeX);

private:
  TReadResult ReadFailed(TTarget Target, TReadResult R);
  void DrawBaseSheet(int WinID, const Ref<IMapCanvas>& Canvas, const TMshFileRec& Rec, const TMapRectF& Clip);

  Ref<TLayerMshCfg> FMshCfg;
  Ref<IMSHFile> FFile;
  std::string FDatabaseName;
  TPalette FPalette;
};

// Registers the layer's class with the layer manager.
void RegisterMshLayer();

}  // namespace korvi
