#pragma once
// The parcel layer (PAR): the cadastral parcels drawn from a tiled drawing ("Plot_Pile": numbers
// on level 1, boundary lines on level 2, parcel areas coloured by their land type on level 3,
// buildings on level 4), the parcel-number labels of "Plot_Lst", and the parcel area objects of
// "Plot_Obj" (kind area, level 3, number = the register id), identified by a click.
//
// Its configuration keeps a switch per window and level, a scale range per level, a style per land
// type, the pens and texts of boundaries and numbers, and where information on a parcel comes from.

#include <array>
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include "base/T_ISKN.h"
#include "config/Fr_CfgAttrList.h"
#include "layers/cadastre/parcels/R_ParFindText.h"
#include "layers/cadastre/parcels/R_ParSpecial.h"
#include "layers/cadastre/parcels/S_ParFile.h"
#include "layers/cadastre/parcels/S_SelectPlot.h"
#include "layers/grf/ObjLineCfg.h"
#include "layers/grf/ObjTextCfg.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/S_LayerComm.h"
#include "layers/grf/S_PileFile.h"
#include "objects/R_GrfAttr.h"
#include "shell/managers/M_Ident.h"

namespace korvi {

// One attribute group of pile elements (buildings, selected parcels) in its section, a key per
// attribute of the groups in Types (line, filling, text); a text zoom below 0.01 reads 1.
void ReadPileAttrib(IMapCfgStore& Cfg, const std::string& Section, TPileTypes Types, TPileAttr& Attr,
                    const TPileAttr& Default);
void WritePileAttrib(IMapCfgStore& Cfg, const std::string& Section, TPileTypes Types, const TPileAttr& Attr);
// Its universal settings page ("Atributy zobrazení ploch"), the colours from Palette; with
// MaxSelePlots at least 1 also the row of the selection's size.
void RegisterPileAttribPage(const Ref<ICfgReg>& Cfg, const std::string& Section, const std::string& Description,
                            TPileTypes Types, const TPileAttr& Default, const TPalette& Palette,
                            std::uint32_t MaxSelePlots = 0);

// The land-type codes of the parcel areas (the register's DRUPOZ and its generalised kinds).
constexpr int ParLandTypeCount = 18;
const char* ParLandTypeCaption(int Code);
// The style a land type gets when none is stored.
TPileAttr ParLandTypeDefault(int Code);

enum tSourceInfoPar : std::uint8_t { siNONE, siINTERNET, siDATA };
// How much of a parcel an object must cover for the parcel to count as hit.
enum tPercentPlot : std::uint8_t { ppAll, pp1A, pp10A, pp50A, pp90A, pp99A, ppArea };
constexpr int PercentPlotCount = 7;

// Whether a hit share (0..1) passes the threshold (an unknown threshold counts every hit).
bool LotSharePasses(double Share, tPercentPlot Threshold);
// The share of a parcel area object that an object hits: a point or text by its origin (0 or 1),
// a line by the part of its length inside the parcel, an area, ellipse, dimension, picture or arc
// by the part of the parcel's area it covers; false for the kinds that are not tested (groups).
bool LotShare(const Ref<IGrfObject>& Obj, const Ref<IGrfObject>& Parcel, double& Share);

class TLayerPar;

class TLayerParCfg : public TLayerConfig {
public:
  explicit TLayerParCfg(TLayerPar* Layer = nullptr);
  void Detach() { FLayer = nullptr; }

  bool GetDraw(int WinID) override { return Win(FDraw, WinID); }
  void SetDraw(int WinID, bool Value) override { SetWin(FDraw, WinID, Value); }
  bool GetIdent(int WinID) override { return Win(FIdent, WinID); }
  void SetIdent(int WinID, bool Value) override { SetWin(FIdent, WinID, Value); }
  TLayerRenderQuality RenderQuality() override { return FRenderQuality; }
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                             const std::string& Description) override;
  void WDADefine(const Ref<IldItem>& RootItem) override;
  bool WDALoadValue(TWdaActionType Action, IldItem* Item, int WinID);
  void WDASaveValue(TWdaActionType Action, IldItem* Item, int WinID, bool Value);

  TMapScaleRange ScaleRange() const { return FScaleRange; }
  void SetScaleRange(const TMapScaleRange& V) { FScaleRange = V; }
  TMapScaleRange NumScaleRange() const { return FNumScale; }
  void SetNumScaleRange(const TMapScaleRange& V) { FNumScale = V; }
  TMapScaleRange LineScaleRange() const { return FLineScale; }
  void SetLineScaleRange(const TMapScaleRange& V) { FLineScale = V; }
  TMapScaleRange BuildingScaleRange() const { return FBuildingScale; }
  void SetBuildingScaleRange(const TMapScaleRange& V) { FBuildingScale = V; }
  TMapScaleRange AreaScaleRange() const { return FAreaScale; }
  void SetAreaScaleRange(const TMapScaleRange& V) { FAreaScale = V; }

  bool GetPlotNumDraw(int W) { return Win(FNumDraw, W); }
  void SetPlotNumDraw(int W, bool V) { SetWin(FNumDraw, W, V); }
  bool GetPlotNumIdent(int W) { return Win(FNumIdent, W); }
  void SetPlotNumIdent(int W, bool V) { SetWin(FNumIdent, W, V); }
  bool GetPlotLineDraw(int W) { return Win(FLineDraw, W); }
  void SetPlotLineDraw(int W, bool V) { SetWin(FLineDraw, W, V); }
  bool GetPlotLineIdent(int W) { return Win(FLineIdent, W); }
  void SetPlotLineIdent(int W, bool V) { SetWin(FLineIdent, W, V); }
  bool GetBuildingDraw(int W) { return Win(FBuildingDraw, W); }
  void SetBuildingDraw(int W, bool V) { SetWin(FBuildingDraw, W, V); }
  bool GetBuildingIdent(int W) { return Win(FBuildingIdent, W); }
  void SetBuildingIdent(int W, bool V) { SetWin(FBuildingIdent, W, V); }
  bool GetPlotAreaDraw(int W) { return Win(FAreaDraw, W); }
  void SetPlotAreaDraw(int W, bool V) { SetWin(FAreaDraw, W, V); }
  bool GetPlotSeleAreaDraw(int W) { return Win(FSeleDraw, W); }
  void SetPlotSeleAreaDraw(int W, bool V) { SetWin(FSeleDraw, W, V); }
  bool GetPlotAreaIdent(int W) { return Win(FAreaIdent, W); }
  void SetPlotAreaIdent(int W, bool V) { SetWin(FAreaIdent, W, V); }
  // The attribute groups of buildings and of selected parcels.
  static constexpr TPileTypes BuildingTypes = (1u << ptFill) | (1u << ptDraw);
  static constexpr TPileTypes SeleTypes = (1u << ptFill) | (1u << ptDraw);
  bool GetPlotAreaTypeDraw(TPileType T, int W) { return T <= ptText && Win(FTypeDraw[T], W); }
  void SetPlotAreaTypeDraw(TPileType T, int W, bool V) {
    if (T <= ptText) SetWin(FTypeDraw[T], W, V);
  }
  bool GetShowAreaDraw(int Code, int W) { return Code >= 0 && Code < ParLandTypeCount && Win(FShowDraw[Code], W); }
  void SetShowAreaDraw(int Code, int W, bool V) {
    if (Code >= 0 && Code < ParLandTypeCount) SetWin(FShowDraw[Code], W, V);
  }
  bool GetShowAreaIdent(int Code, int W) { return Code >= 0 && Code < ParLandTypeCount && Win(FShowIdent[Code], W); }
  void SetShowAreaIdent(int Code, int W, bool V) {
    if (Code >= 0 && Code < ParLandTypeCount) SetWin(FShowIdent[Code], W, V);
  }
  TPileAttr PlotUtilizationStyle(int Code) const {
    return Code >= 0 && Code < ParLandTypeCount ? FStyles[Code] : ParLandTypeDefault(0);
  }
  void SetPlotUtilizationStyle(int Code, const TPileAttr& V) {
    if (Code >= 0 && Code < ParLandTypeCount) FStyles[Code] = V;
  }
  TPileAttr BuildingAttr() const { return FBuilding; }
  void SetBuildingAttr(const TPileAttr& V) { FBuilding = V; }
  TPileAttr SeleAttr() const { return FSele; }
  void SetSeleAttr(const TPileAttr& V) { FSele = V; }
  Ref<IObjLineCfg> LineAttr() { return FLineAttr; }
  Ref<IObjTextCfg> NumAttr() { return FNumAttr; }
  tSourceInfoPar SourceInfoPar() const { return FSource; }
  void SetSourceInfoPar(tSourceInfoPar V) { FSource = V; }
  std::string InfoParURL() const { return FInfoURL; }
  std::uint16_t OwnerLen() const { return FOwnerLen; }
  bool ShowLstBrw() const { return FShowLstBrw; }
  std::uint32_t MaxSelePlots() const { return FMaxSelePlots; }
  tPercentPlot PercentPlot() const {
    return FPercentPlot >= 0 && FPercentPlot < PercentPlotCount ? static_cast<tPercentPlot>(FPercentPlot) : ppAll;
  }
  void SetPercentPlot(tPercentPlot V) { FPercentPlot = V; }
  void SetMaxSelePlots(std::uint32_t V) { FMaxSelePlots = V; }

  // The levels drawn (Mode 0) or identified (Mode 1) in the window at the scale, of those the
  // drawing holds.
  std::vector<std::uint16_t> ActiveLevels(int Mode, int WinID, double Scale, const std::vector<std::uint16_t>& Available);

private:
  // The pages of the land types' styles, their display switches and the attribute groups.
  void RegisterAttribPages(const Ref<ICfgReg>& Cfg, const std::string& Section, const std::string& Description);
  static bool Win(const TWindowCheck& C, int W) { return W >= 0 && W < 4 && C[W]; }
  static void SetWin(TWindowCheck& C, int W, bool V) {
    if (W >= 0 && W < 4) C[W] = V;
  }

  TLayerPar* FLayer;
  TMapScaleRange FScaleRange{0, 8000};
  TLayerRenderQuality FRenderQuality = lrqCommon;
  tSourceInfoPar FSource = siINTERNET;
  std::string FInfoURL;
  std::uint16_t FOwnerLen = 500;
  bool FShowLstBrw = false;
  TWindowCheck FDraw{true, true, true, true};
  TWindowCheck FIdent{false, false, false, false};
  TWindowCheck FNumDraw{true, true, true, true}, FNumIdent{true, true, true, true};
  TWindowCheck FLineDraw{true, true, true, true}, FLineIdent{true, true, true, true};
  TWindowCheck FBuildingDraw{true, true, true, true}, FBuildingIdent{true, true, true, true};
  TWindowCheck FAreaDraw{true, true, true, true}, FSeleDraw{true, true, true, true}, FAreaIdent{true, true, true, true};
  std::int32_t FPercentPlot = 0;
  std::array<TWindowCheck, 3> FTypeDraw{};
  std::array<TWindowCheck, ParLandTypeCount> FShowDraw{}, FShowIdent{};
  TMapScaleRange FNumScale{0, 1000}, FLineScale{0, 8000}, FBuildingScale{0, 8000}, FAreaScale{0, 8000};
  std::array<TPileAttr, ParLandTypeCount> FStyles{};
  TPileAttr FBuilding, FSele;
  std::uint32_t FMaxSelePlots = 10000;
  Ref<IObjLineCfg> FLineAttr;
  Ref<IObjTextCfg> FNumAttr;
};

// The parcel browse table: the parcel list with the name of every parcel's cadastral area.
inline const char* const ParBrwTable = "_Plot_Brw";
extern const TjivFields PlotBrwFields;
extern const TjivIndices PlotBrwIndices;
TjivTableInfo PlotBrwTableInfo();

// A row of the browse table.
struct TParBrwRec {
  std::string CadName;
  tPlotRec PlotRec;
};


// The identification manager asks the layers that implement ILayerIdent; the selection by
// parcels of the vector layer asks ILayerPar.
class TLayerPar : public TLayerComm, public virtual ILayerIdent, public virtual ILayerPar {
public:
  TLayerPar();
  ~TLayerPar() override;
  static Ref<TLayerPar> CreateWithCfg();

  Ref<TLayerParCfg> Cfg() { return FParCfg; }
  // The parcel database: the application-server client's unless set (the tests set it).
  void SetDatabaseName(const std::string& Value) { FDatabaseName = Value; }
  std::string DatabaseName();

  void Activate() override;
  void Deactivate() override;
  // Also registers the layer's commands (the register's lists, finding and selecting parcels) with
  // the GUI manager of the log-in being made.
  void LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  bool FetchExistsDataFile() { return FetchExistsLstFile() || FetchExistsPileFile(); }
  bool FetchExistsLstFile() { return FParLstFile && FParLstFile->GetTableExists(); }
  bool FetchExistsPileFile() { return FParPileFile && FParPileFile->GetTableExists(); }
  bool ExistsIsknPar() const { return FIsknParExist; }
  Ref<IPARFile> GetParLstFile() { return FParLstFile; }
  Ref<IGrfFile> GetParObjFile() { return FParObjFile; }
  Ref<IPileFile> GetParPileFile() { return FParPileFile; }
  // The levels the drawing holds, and level 1 when the label list exists.
  std::vector<std::uint16_t> FetchParLevels();

  TReadResult Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) override;
  TReadResult Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                    const Ref<IMapObjects>& Objects) override;
  std::string ObjectName(const Ref<IGrfObject>& Obj) override;
  std::string ObjectName(const std::string& TableName, const TGrfIdt& Idt) override;
  using TLayerComm::ObjectName;
  Ref<IViewObject> GetObject(const TGrfIdt& Idt) override;
  TPalette DrawPalette(const std::string&) override;
  std::string DataFileInfo() override;

  // The label record of a parcel number (empty when there is none).
  tPlotRec GetData(const tPlotID& ID);
  // The text object of a label record (level 1) with the parcel number as application data.
  Ref<IGrfObject> GetObject(const tPlotRec& Rec);
  // The parcel of a register id: its area object, or its number's label without one (nil for none).
  Ref<IGrfObject> GetObject(const std::string& IsknId);
  // The parcel area object of a register entity number (nil when there is none).
  Ref<IGrfObject> GetPlotObject(std::int32_t EntNumber);
  // The parcel number an object carries in its application data.
  tPlotID GetPlotId(const Ref<IGrfObject>& Obj);
  // The cadastral-area name of its code: the register's code book when it has one, else the code.
  std::string CadastralAreaName(std::int32_t Code);
  // "<area> <number>" preceded by what the object is of the parcel ("bod ", "hranice ", "plocha ").
  std::string PlotCaption(const tPlotID& ID, const Ref<IGrfObject>& Obj);

  // The browse table "_Plot_Brw", built from the parcel list and the register's cadastral areas
  // when it does not open with its definition; nil without the list or the areas, or when it
  // cannot be built (then it is deleted, so that the next call builds it anew).
  Ref<IjivTable> BrowserTable();
  // The cadastral areas of the parcel list: code and name, in name order.
  std::vector<std::pair<std::int32_t, std::string>> CadastralAreas();
  // The find toolbar: the parcels of an area whose name begins with the text's name, whose
  // number begins with the given parts; 2 when there is no browse table.
  TReadResult FindText(const std::string& Text, const Ref<IMapObjects>& Objects) override;
  // The parcel of exactly this area, number and kind of numbering: its register id, its area
  // object's number (0 without one) and its label record; false when there is none.
  bool FindPlotNumber(const tPlotID& Plot, tDruhCislovaniPar Kind, std::string& IsknId, std::int32_t& EntNumber,
                      tPlotRec& Label);
  // The parcel area objects an object hits by the threshold of the settings, each parcel number
  // once, in the order read; false when the read of the parcel objects failed or was interrupted
  // (the parcels found until then are given).
  bool GetObjectLots(const Ref<IGrfObject>& Ob, std::vector<Ref<IGrfObject>>& Lots, const std::string& Caption,
                     TProgressMode Mode);
  // The same as the numbers of the selection: the object's number, its parcel number, no
  // register id.
  bool GetObjectLots(const Ref<IGrfObject>& Ob, std::vector<tSelPlotID>& Lots, const std::string& Caption,
                     TProgressMode Mode);
  // Brings the parcel's area object into view; false when it has none.
  bool LocalizePlot(std::int32_t EntNumber);

  // The user's parcel selection.
  Ref<tSelectPlotFile> FetchSelectPlotFile() { return FSelePlotFile; }
  Ref<ISelectPlotFile> GetSelectPlotFile() override { return FSelePlotFile; }
  void GetPlotSeleGroup(const Ref<tObjGroup>& Group, TProgressMode Mode, const std::string& Caption) override;
  // Without a register parcel browser the parcels are chosen by number.
  void BrowserIsknPlot(const std::string& TableName, const std::string& Caption) override;
  // Every selected parcel into view ("Grafický popis parcel nebyl nalezen !" when none has an area).
  void LocalizeSelePlots();
  // The map windows draw again (the selection changed).
  void DrawSelePlots();
  // An area object of a selected parcel takes the selected parcels' style of the settings as its
  // own display (outline, and a filling only when the style fills); other kinds stay as they are.
  void SetDisplaySeleObj(const Ref<IGrfObject>& Obj);
  // The drawing's palette as a palette object of the layer, for a file that takes its objects.
  Ref<IMapObject> GetDrawPalette();

  // The filter wizard's choice of codes for a register column (the code book its name opens, the
  // cadastral areas, the parcel types): true when confirmed, Value then the chosen codes and the
  // description their names joined by ","; false for a cancel, a table that does not open or a
  // name without a selection (Value and the description then empty).
  bool SelectSpecial(const std::string& FieldName, TParSpecialValue& Value);
  // The description of the last confirmed choice, whatever the arguments.
  std::string SpecialDescription(const std::string& FieldName, const TParSpecialValue& Value);

private:
  bool CollectObjectLots(const Ref<IGrfObject>& Ob, std::vector<Ref<IGrfObject>>* Objects,
                         std::vector<tSelPlotID>* Ids, const std::string& Caption, TProgressMode Mode);
  // A parcel object table whose extent was never computed reads nothing by a rectangle.
  void EnsureObjFileExtent();
  bool Visible(int WinID, bool Ident, const Ref<IMapCanvas>& Canvas);
  TPileFileGlobalInfo PileInfo();

  Ref<TLayerParCfg> FParCfg;
  std::string FDatabaseName;
  Ref<IPARFile> FParLstFile;
  Ref<IPileFile> FParPileFile;
  Ref<IGrfFile> FParObjFile;
  bool FIsknParExist = false;
  bool FParDigEmpty = true;
  Ref<tSelectPlotFile> FSelePlotFile;
  std::string FCbkDesc;
};

// What the layer hands to the program: a found object brought into view (the localisation of the
// vector layer's lists), and the dialog that finds a parcel by its number.
std::function<void(const Ref<IGrfObject>&)>& ParLocalizeHook();
std::function<void()>& ParFindNumberHook();
// The vector layer's selection by the selected parcels: the layer offers it as the command's
// opener while it is active, so that the command shows only where there are parcels to select by.
std::function<void()>& ParSelectByPlotOpener();

// Registers the layer's class with the layer manager.
void RegisterParLayer();

}  // namespace korvi
