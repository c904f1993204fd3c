#pragma once
// The settings the point layers share: a symbol and a label per point, both drawn from one pile
// table, with switches per map window for the layer, its identification, the symbols and the
// labels, a scale range and a drawing quality. Each layer gives its names and captions as a
// TPointLayerTexts and adds its own keys and settings rows around the common ones. Beside it, the
// pass over the pile table that both layers draw and identify by.

#include <string>

#include "layers/grf/ObjPointCfg.h"
#include "layers/grf/ObjTextCfg.h"
#include "layers/grf/S_LayerComm.h"
#include "layers/grf/S_PileFile.h"

namespace korvi {

class ICfgUniFrame;

struct TPointLayerTexts {
  const char* Code;               // the layer's sign in the display tree
  const char* Caption;            // the layer's row and settings page
  const char* SymbolItem;         // the tree item of the symbols
  const char* SymbolItemText;
  const char* LabelItem;          // the tree item of the labels
  const char* LabelItemText;
  const char* LabelDrawKey;       // the stored key of the labels' switch
  const char* LabelSection;       // the subsection of the labels' attributes
  const char* SymbolDrawCaption;  // the settings rows of the two switches
  const char* LabelDrawCaption;
  const char* SymbolAttrCaption;  // the pages of the symbols' and the labels' attributes
  const char* LabelAttrCaption;
};

class TPointLayerCfg : public TLayerConfig {
public:
  bool GetDraw(int WinID) override { return Win(FDraw, WinID); }
  void SetDraw(int WinID, bool Value) override { SetWin(FDraw, WinID, Value); }
  bool GetIdent(int WinID) override { return Win(FIdent, WinID); }
  void SetIdent(int WinID, bool Value) override { SetWin(FIdent, WinID, Value); }
  TLayerRenderQuality RenderQuality() override { return FRenderQuality; }
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                             const std::string& Description) override;
  void WDADefine(const Ref<IldItem>& RootItem) override;
  TGrfDrawCfg GetDrawCfg(const std::string& SharingName, const TJivFullName& Table) override;

  TMapScaleRange FetchScaleRange() const { return FScaleRange; }
  void PutScaleRange(const TMapScaleRange& Value) { FScaleRange = Value; }
  bool GetSymbolDraw(int WinID) { return Win(FSymbolDraw, WinID); }
  void SetSymbolDraw(int WinID, bool Value) { SetWin(FSymbolDraw, WinID, Value); }
  Ref<IObjPointCfg> FetchSymbolCfg() { return FSymbolCfg; }
  // The labels' switch and attributes; each layer names them after its labels.
  bool GetLabelDraw(int WinID) { return Win(FLabelDraw, WinID); }
  void SetLabelDraw(int WinID, bool Value) { SetWin(FLabelDraw, WinID, Value); }
  Ref<IObjTextCfg> FetchLabelCfg() { return FLabelCfg; }

  bool WDALoadValue(TWdaActionType Action, IldItem* Item, int WinID);
  void WDASaveValue(TWdaActionType Action, IldItem* Item, int WinID, bool Value);

protected:
  // The rows of the layer's own settings after the four common ones (switches and scale range).
  using TOwnRows = void (*)(ICfgUniFrame* F);

  TPointLayerCfg(TLayerType LayerType, const TPointLayerTexts& Texts, const TPointCfg& Symbol,
                 const TTextCfg& Label, TObjTextHidden LabelHidden, TOwnRows OwnRows);

  // Whether the configuration belongs to a layer, and whether that layer has its pile table: a
  // layer without one gets neither a tree branch nor settings pages.
  virtual bool HasLayer() const = 0;
  virtual bool LayerHasPile() const = 0;

  // The parts of the stored settings; each layer keeps its own order of keys around them.
  void LoadSwitches(IMapCfgStore& Cfg, const std::string& Section);
  void SaveSwitches(IMapCfgStore& Cfg, const std::string& Section);
  void LoadRenderQuality(IMapCfgStore& Cfg, const std::string& Section);
  void SaveRenderQuality(IMapCfgStore& Cfg, const std::string& Section);
  void LoadAttributes(IMapCfgStore& Cfg, const std::string& Section);
  void SaveAttributes(IMapCfgStore& Cfg, const std::string& Section);

private:
  static bool Win(const TWindowCheck& C, int WinID) { return WinID >= 0 && WinID < 4 && C[WinID]; }
  static void SetWin(TWindowCheck& C, int WinID, bool Value) {
    if (WinID >= 0 && WinID < 4) C[WinID] = Value;
  }

  TPointLayerTexts FTexts;
  TOwnRows FOwnRows;
  TMapScaleRange FScaleRange{0, 5000};
  TWindowCheck FDraw{true, true, true, true};
  TWindowCheck FIdent{true, true, true, true};
  TWindowCheck FSymbolDraw{true, true, true, true};
  TWindowCheck FLabelDraw{true, true, true, true};
  Ref<IObjPointCfg> FSymbolCfg;
  Ref<IObjTextCfg> FLabelCfg;
  TLayerRenderQuality FRenderQuality = lrqCommon;
};

// Whether the layer shows in the canvas: switched on and the canvas's scale in the layer's range.
bool PointLayerVisible(TPointLayerCfg* Cfg, bool Switch, const Ref<IMapCanvas>& Canvas);

// One pass over the level Level of the pile table in the canvas's view, widened so that points just
// outside still draw their symbols and labels: only the kinds switched on in the window, with the
// canvas's pen, brush and font set once from the symbols' and labels' attributes (the brush at a
// quarter of the symbols' opacity where QuarterFill), and the process control told after each
// group. With neither kind on it reads nothing.
TReadResult PointLayerPass(TPointLayerCfg& Cfg, IPileFile* Pile, std::uint16_t Level, bool QuarterFill, int WinID,
                           const Ref<IMapCanvas>& Canvas, const TPileElementProc& Element);

// The pile table's palette, the default one without the table.
TPalette PointLayerPalette(IPileFile* Pile, bool Exists);

}  // namespace korvi
