#pragma once
// The base of every mode that creates or edits one graphic object of the vector layer. It keeps
// the edited object as a private duplicate (the stored one stays untouched until the edit is
// saved), the creator's callback, an undo memory of whole object states with the mode's
// parameters beside each, the drawing configuration of the object's table and the creator's
// switches; it asks the save question when an unsaved edit is left, asks the application before
// it confirms, and paints the object and the grips of its descendants.
//
// A descendant makes its empty object in DoOnCreate before it calls the base's, records an undo
// step with Memory after each completed change (never for previews), keeps its own parameters of
// a step in SaveToMemory / LoadFromMemory, and draws its grips with DrawGrip in GripColor.

#include <string>
#include <vector>

#include "modes/T_OperatingMode.h"
#include "modes/edit/I_OMEdit.h"

namespace korvi {

class IGrfAppInterfaceEx;
class ILayerGrfCfgEx;

class TOMEdit : public TOperatingMode, public virtual IOMEdit {
public:
  TOMEdit(TOperatingModeType ModeType, TDBAction Action);
  ~TOMEdit() override;

  // --- IOMEdit ---
  Ref<IGrfObject> FetchGrfObject() override { return FObj; }
  void SetGrfObject(const Ref<IGrfObject>& Value) override;
  TModeCallBack FetchCallBack() override { return FCallBack; }
  void PutCallBack(TModeCallBack CallBack) override { FCallBack = std::move(CallBack); }
  bool GetAllowEditAttributes() override { return FAllowEditAttributes; }
  bool GetAllowMoreElements() override { return FAllowMoreElements; }
  void SetAllowEditAttributes(bool Value) override { FAllowEditAttributes = Value; }
  void SetAllowMoreElements(bool Value) override { FAllowMoreElements = Value; }
  bool GetAllowEditParams() override { return FAllowEditParams; }
  void SetAllowEditParams(bool Value) override { FAllowEditParams = Value; }
  bool GetAllowEmpty() override { return FAllowEmpty; }
  void SetAllowEmpty(bool Value) override { FAllowEmpty = Value; }
  bool GetAllowAcceptObject() override { return FAllowAcceptObject; }
  void SetAllowAcceptObject(bool Value) override { FAllowAcceptObject = Value; }
  bool GetAllowSplit() override { return FAllowSplit; }
  void SetAllowSplit(bool Value) override { FAllowSplit = Value; }
  TShowSize GetShowSize() override { return FShowSize; }
  void SetShowSize(TShowSize Value) override;
  TGrfDrawCfg FetchDrawCfg() override { return FCfg; }
  void StartMemory() override;
  void Memory(const std::string& Caption) override;

  // --- the operating mode ---
  // "ShowSize" lives in the parent section, so every editing mode shares it.
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  bool CanFinish() override;
  void SignalActivate(bool Started) override;
  void SignalDeactivate(bool Finished) override;
  // Every way of getting a point but the grid: edited objects never snap to it.
  TSnapTypes CanSnap() override;
  bool CanUndo() override;
  bool CanRedo() override;
  void Undo() override;
  void Redo() override;
  std::string UndoCaption() override;
  std::string RedoCaption() override;
  bool CanAccept() override;
  void Accept() override;
  bool CanClear() override { return IsActiveRect(); }
  void Clear() override {}
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;
  TLines SnapOutline() override;

  // The number of undo states and the index of the present one (the starting state is 0).
  int MemoryCount() const { return static_cast<int>(FMemory.size()); }
  int MemoryIndex() const { return FMemoryIndex; }
  bool Active() const { return FActive; }
  bool Ok() const { return FOk; }

  // The grey of grips and construction lines of a mode that is not on top.
  static constexpr TARGB InactiveGripColor = 0x78808080u;

protected:
  // The base's part of creation: the object (made by the descendant first) goes onto the active
  // table of the vector layer as an object of the layer, with that table's drawing configuration.
  void DoOnCreate() override;
  // The mode's parameters of an undo state, under Section of the state's own store.
  virtual void SaveToMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {}
  virtual void LoadFromMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {}

  // A grip at Pos: black when Marked, grey otherwise, over a shadow in the background colour.
  void DrawGrip(const Ref<IMapCanvas>& MC, const TMapCoordF& Pos, bool Marked);
  // Color while the mode is on top, the translucent grey otherwise.
  TARGB GripColor(TARGB Color) const { return FActive ? Color : InactiveGripColor; }
  // The graphic-attribute toolbar, when the GUI has it, reloads from the edited object.
  static void UpdateAttributeToolBar();
  // The pick distance of a window in map units: the dispatcher's sensitivity in pixels times the
  // window's pixel size (0 without a window).
  static double PickTolerance(IMapWindow* MapWin);

  // What the vector layer offers, or none.
  static Ref<IGrfAppInterfaceEx> AppInterface();
  static Ref<ILayerGrfCfgEx> LayerCfg();

  bool FActive = false;
  Ref<IGrfObject> FObj;
  TModeCallBack FCallBack;
  bool FOk = false;
  TGrfDrawCfg FCfg;
  TShowSize FShowSize = ssNone;
  std::vector<TOMEditMemoryItem> FMemory;
  int FMemoryIndex = 0;
  bool FOldLabelDraw = true;
  bool FAllowMoreElements = false;
  bool FAllowEditAttributes = false;
  bool FAllowEditParams = false;
  bool FAllowEmpty = false;
  bool FAllowAcceptObject = false;
  bool FAllowSplit = false;
  // The application refused the last accept: the end that follows it keeps the mode running.
  bool FAcceptRefused = false;

private:
  // The drawing configuration the vector layer gives for the table of the edited object.
  void LoadDrawCfg();
  TOMEditMemoryItem NewMemoryItem(const std::string& Caption);
  void RestoreMemory(int Index);
  // How the save question names the edited object.
  std::string EditedObjectName();
};

// The name under which a graphic kind is shown ("Bod", "Linie", ... ; "???" for any other).
std::string EditKindName(TGrfKind Kind);
// The parent section of a configuration section: without its last "\" part ("" when it has none).
std::string ParentSection(const std::string& Section);

}  // namespace korvi
