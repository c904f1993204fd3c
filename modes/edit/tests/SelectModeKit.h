#pragma once
// The selection mode's and the object tools toolbar's world in the tests: the embedded engine with
// graphic files of fixture points, the vector layer as a double over them (its real configuration
// with the attached files, a real selection table, identification of the points it holds), the
// real dispatcher and identification manager, a map window that reports what lies under the
// pointer and records its rubber bands, a GUI manager with its menus, tool windows and toolbars,
// and an application interface whose answers the test sets.

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenu>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/R_Geom.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "layers/grf/tests/GrfCfgTestKit.h"
#include "mapview/tests/ViewTestKit.h"
#include "modes/M_OMD.h"
#include "modes/edit/O_GrfSelect.h"
#include "modes/edit/Tb_ObjectTools.h"
#include "modes/tests/SnapTestKit.h"
#include "objects/T_ObjPoint.h"
#include "selection/S_SelectFile.h"
#include "shell/managers/M_Ident.h"
#include "ui/R_Msg.h"

namespace korvi::selecttest {

// The window's centre; objects lie around it (away from the origin, as map tests should).
constexpr TMapCoordF Centre{737500, 1042500};
inline TMapCoordF At(double DY, double DX) { return {Centre.Y + DY, Centre.X + DX}; }

// Whether a point lies in a rectangle turned by its angle about its centre (the border included).
inline bool InTurnedRect(const TMapRectF& R, const TMapCoordF& P) {
  const TMapCoordF c = MapRectCentre(R);
  const TMapRectF own = MapRectRotateAtCentre(R, 0);
  TTransformation back;
  back.Rotation(c, -R.Angle);
  const TMapCoordF q = back.T(P);
  const double e = 1e-6;
  return q.Y >= std::min(own.P1.Y, own.P2.Y) - e && q.Y <= std::max(own.P1.Y, own.P2.Y) + e &&
         q.X >= std::min(own.P1.X, own.P2.X) - e && q.X <= std::max(own.P1.X, own.P2.X) + e;
}

// A fixture point of a file.
struct TPoint {
  std::string Table;
  TGrfIdt Idt;
  TMapCoordF P;
};

// The application interface: which actions exist, are permitted, are accepted now (with the
// reason of a refusal), which objects identification refuses, and what was started.
class TAppDouble : public apptest::TTestApp {
public:
  using apptest::TTestApp::TTestApp;
  bool ActionExists(TDBAction A) override { return !Missing.count(A) && !DbActionDef(A).Name.empty(); }
  bool GetActionPermited(TDBAction A) override { return !Forbidden.count(A); }
  bool AcceptAction(TDBAction A, std::string& Reason) override {
    Asked.push_back(A);
    auto it = Refused.find(A);
    if (it == Refused.end()) return true;
    Reason = it->second;
    return false;
  }
  void ActionExecute(TDBAction A) override { Executed.push_back(A); }
  bool GetDrawIdentObject(const Ref<IGrfObject>& Obj, int, int) override {
    return !Obj || !IdentRefused.count(Obj->Idt().Number);
  }
  std::set<int> Missing, Forbidden, IdentRefused;
  std::map<int, std::string> Refused;
  std::vector<TDBAction> Asked, Executed;
};

// The configuration's host: the attached files' read caches are the test's open files.
class TCfgHost : public testkit::TCfgHostDouble {
public:
  Ref<IGrfFile> AttachReadCache(const std::string&, const std::string& Table, const std::string&) override {
    auto it = Files.find(Table);
    return it == Files.end() ? nullptr : it->second;
  }
  std::map<std::string, Ref<IGrfFile>> Files;
};

// The vector layer: its configuration and files are real, its selection is a real selection
// table bound to the active file; identification finds the fixture points.
class TGrfLayer : public apptest::TLayerDouble,
                  public virtual ILayerGrfState,
                  public virtual IViewLayer,
                  public virtual ILayerIdent {
public:
  Ref<TLayerGrfCfg> GrfCfg;
  Ref<TAppDouble> AppD;
  Ref<ISelectFile> Sel;
  std::vector<TPoint> Points;  // drawing order: later files and later points on top
  std::set<int> NotIdent;      // numbers a window does not identify
  bool NoFile = false;
  std::vector<TMapRectF> Asked;

  // --- ILayerGRF / ILayerGrfApp ---
  std::string ObjectName(const Ref<IGrfObject>& Obj) override { return Name(Obj ? Obj->Idt().Number : 0); }
  Ref<ILayerGrfCfg> Cfg() override { return GrfCfg; }
  Ref<IGrfAppInterface> App() override { return AppD; }
  bool IsActiveFile() override { return !NoFile && GrfCfg && GrfCfg->ActiveFileCfg(); }
  std::string ActiveDatabaseName() override { return "DATA"; }
  std::string ActiveTableName() override { return IsActiveFile() ? GrfCfg->ActiveFileCfg()->TableName() : ""; }
  bool ActiveFile(bool, Ref<IGrfFile>& F) override {
    F = IsActiveFile() ? GrfCfg->GetFileReadCache(GrfCfg->ActiveFileIndex()) : nullptr;
    return F != nullptr;
  }
  bool IsWorkFile() override { return IsActiveFile(); }
  std::string WorkTableName() override { return ActiveTableName(); }
  int WorkCount() override { return SelectFile() ? SelectFile()->Count() : 0; }
  TGrfIdt WorkFirstIdt() override { return SelectFile() ? SelectFile()->ReadFirstIdt() : TGrfIdt{}; }

  // --- ILayerGrfState ---
  Ref<ISelectFile> SelectFile() override {
    if (!IsActiveFile()) return Sel;
    if (!Sel) Sel = TSelectFile::Create();
    if (Sel->FetchGrfTableName() != ActiveTableName()) Sel->Assign("eng", "DATA", ActiveTableName(), "", false);
    return Sel;
  }
  std::string ObjectName(const std::string&, const TGrfIdt& Idt) override { return Name(Idt.Number); }
  TGrfSpecifMode GrfSpecifMode() override { return gsmHide; }
  std::string GrfSpecifAsText(std::int32_t) override { return {}; }

  // --- IViewLayer ---
  bool IsIdent(int, const TSnapInfo& Info) override { return !NotIdent.count(Info.Idt.Number); }
  std::string ObjectName(const TSnapInfo& Info) override { return Name(Info.Idt.Number); }
  std::string ObjectName(const Ref<IViewObject>& Obj) override { return Name(Obj ? Obj->Idt().Number : 0); }
  Ref<IViewObject> GetObject(const TGrfIdt&) override { return nullptr; }
  int RenderQuality() override { return 0; }

  // --- ILayerIdent: the topmost first, as the layer reads its files ---
  TReadResult Ident(int, const Ref<IMapCanvas>&, const TMapRectF& Rect, const Ref<IMapObjects>& Objects) override {
    Asked.push_back(Rect);
    for (auto it = Points.rbegin(); it != Points.rend(); ++it)
      if (InTurnedRect(Rect, it->P)) {
        Ref<TObjPoint> p(new TObjPoint());
        p->SetIdt(it->Idt);
        p->SetOrigin(it->P);
        p->SetLayerType(ltGrf);
        p->SetTable(TJivFullName::Make("DATA", it->Table, ""));
        Objects->Add(p);
      }
    return lrOK;
  }

  static std::string Name(int Number) { return "Strom " + std::to_string(Number); }
};

class TLayerMgr : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType L) override { return L == ltGrf ? Ref<ILayerComm>(Layer) : nullptr; }
  Ref<ILayerGRF> Grf() override { return Layer; }
  Ref<TGrfLayer> Layer;
};

class TViewLayers : public virtual IViewLayerMgr, public virtual TInterfacedObject {
public:
  Ref<IViewLayer> GetLayer(TLayerType L) override { return L == ltGrf ? Ref<IViewLayer>(Layer) : nullptr; }
  std::vector<TLayerType> GetDrawOrder(int) override { return {ltGrf}; }
  std::uint32_t ValidActiveLayers() override { return 1u << ltGrf; }
  Ref<IViewDisplaySettings> DisplaySettings() override { return nullptr; }
  bool GrfIsActiveFile() override { return Layer->IsActiveFile(); }
  int GrfSelectionCount() override { return Layer->WorkCount(); }
  void GrfDrawSelect(int, const Ref<IMapCanvas>&) override {}
  Ref<IViewObject> GrfReadObject(const std::string&, std::string&) override { return nullptr; }
  Ref<TGrfLayer> Layer;
};

// A map window: what lies under the pointer is the topmost fixture point within two pixels, and its rubber bands are kept as the screen shows them (a
// rectangle drawn twice is gone).
class TSelWindow : public snaptest::TWindow {
public:
  class TBands : public virtual IXORCanvas, public virtual TInterfacedObject {
  public:
    explicit TBands(std::vector<std::pair<TMapCoordF, TMapCoordF>>* S) : Shown(S) {}
    void SetPenColor(std::uint32_t) override {}
    void SetPenWidth(int) override {}
    void DrawLine(const TMapCoordF&, const TMapCoordF&) override {}
    void DrawLine(const TMapCoordF*, int, bool) override {}
    void DrawLine(const TDynCoordFArray&, bool) override {}
    void DrawPoint(const TMapCoordF&, TPointType, TPointSize) override {}
    void DrawRectangle(const TMapCoordF& P1, const TMapCoordF& P2) override {
      ++*Drawn;
      for (auto it = Shown->begin(); it != Shown->end(); ++it)
        if (it->first == P1 && it->second == P2) {
          Shown->erase(it);
          return;
        }
      Shown->push_back({P1, P2});
    }
    void DrawCircle(const TMapCoordF&, double) override {}
    std::vector<std::pair<TMapCoordF, TMapCoordF>>* Shown;
    int* Drawn = nullptr;
  };

  TSelWindow(TGrfLayer* Layer) : snaptest::TWindow(0, Centre), FLayer(Layer) {}
  Ref<IXORCanvas> GetXorCanvas() override {
    auto c = MakeRef<TBands>(&Bands);
    c->Drawn = &BandDraws;
    return c;
  }
  TSnapInfo QuickInfo(const TMapCoordF& Coord, const std::vector<TLayerType>& Layers) override {
    QuickLayers = Layers;
    const double reach = 2 * Projection->OnePixelSize();
    const TPoint* best = nullptr;
    for (auto it = FLayer->Points.rbegin(); it != FLayer->Points.rend() && !best; ++it)
      if (CoordDistance(it->P, Coord) <= reach) best = &*it;
    return best ? TSnapInfo{ltGrf, best->Table, best->Idt, best->P} : TSnapInfo{};
  }
  void RedrawSelect() override { ++SelectRedraws; }
  void SetCursor(const QCursor& C, bool) override { Cursor = C.shape(); }

  TGrfLayer* FLayer;
  std::vector<std::pair<TMapCoordF, TMapCoordF>> Bands;
  int BandDraws = 0;
  int SelectRedraws = 0;
  Qt::CursorShape Cursor = Qt::ArrowCursor;
};

class TGuiDouble : public virtual IViewGUI, public virtual TInterfacedObject {
public:
  explicit TGuiDouble(QMainWindow* Main) : FMain(Main) {}
  IMapWindows* MapWindows() override { return &List; }
  QMainWindow* MainWindow() override { return FMain; }
  TMapGUIToolBar* FindToolBar(const char* ClassName) override {
    for (auto* t : ToolBars)
      if (std::string(t->ClassName()) == ClassName) return t;
    return nullptr;
  }
  TMapToolWindow* FindToolWindow(const char* ClassName) override {
    for (auto* t : ToolWindows)
      if (std::string(t->ClassName()) == ClassName) return t;
    return nullptr;
  }
  void RefreshControls() override { ++Refreshes; }
  void UpdateControls() override {}
  void CreateMenuVisibilityItems(QMenu*) override {}
  Ref<IXmlDocument> GetToolVisibility() override { return nullptr; }
  void SetToolVisibility(const Ref<IXmlDocument>&) override {}
  int EditedDefinition() override { return DefinitionKind; }
  void StatusMessage(const std::string& Text) override { Status = Text; }
  bool ToolHintActive() override { return false; }
  QMenu* MainMenu(const std::string& Name) override {
    auto& m = Menus[Name];
    if (!m) m = std::make_unique<QMenu>();
    return m.get();
  }
  snaptest::TWindows List;
  QMainWindow* FMain;
  std::vector<TMapGUIToolBar*> ToolBars;
  std::vector<TMapToolWindow*> ToolWindows;
  std::map<std::string, std::unique_ptr<QMenu>> Menus;
  int Refreshes = 0, DefinitionKind = 0;
  std::string Status;
};

// The change archive with steps the test sets.
class TUndoArchive : public tablestest::TTestArchive {
public:
  bool CanUndo() override { return !UndoSteps.empty(); }
  bool CanRedo() override { return !RedoSteps.empty(); }
  std::string UndoCaption() override { return UndoSteps.empty() ? "" : UndoSteps.back(); }
  std::string RedoCaption() override { return RedoSteps.empty() ? "" : RedoSteps.back(); }
  bool Undo() override {
    if (UndoSteps.empty()) return false;
    RedoSteps.push_back(UndoSteps.back());
    UndoSteps.pop_back();
    return true;
  }
  bool Redo() override {
    if (RedoSteps.empty()) return false;
    UndoSteps.push_back(RedoSteps.back());
    RedoSteps.pop_back();
    return true;
  }
  std::vector<std::string> UndoSteps, RedoSteps;
};

// One registry for everything: the tables' managers, the map view's and the object model's.
class TRegistry : public TTableMgrsSlots, public virtual IMapViewMgrs, public virtual IMapObjServices {
public:
  Ref<IViewAsc> ViewAsc() override { return nullptr; }
  Ref<IViewPaintMgr> ViewPaint() override { return nullptr; }
  Ref<IViewLayerMgr> ViewLayers() override { return ViewLayersD; }
  Ref<IViewGUI> ViewGUI() override { return Gui; }
  Ref<IViewCfgMgr> ViewCfg() override { return nullptr; }
  Ref<IViewControlMgr> ViewControl() override { return nullptr; }
  Ref<ILocalizationMgr> Localization() override { return nullptr; }
  Ref<ILocationMgr> Location() override { return nullptr; }
  Ref<IProcessControlMgr> ProcessControl() override { return Process; }
  Ref<ISoundMgr> Sound() override { return nullptr; }
  Ref<IMapOMD> OMD() override { return Omd; }
  Ref<IIdentMgr> Ident() override { return IdentMgr; }
  Ref<ISnapMgr> Snap() override { return nullptr; }
  Ref<IViewTemplates> Templates() override { return nullptr; }
  Ref<IViewDocuments> Documents() override { return nullptr; }
  Ref<ILayerMgr> Layers() override { return LayerMgr; }
  Ref<IPaintMgr> Paint() override { return nullptr; }
  Ref<IGRFCache> GRFCache() override { return nullptr; }
  Ref<ISysAdminMgr> SysAdmin() override { return TTableMgrsSlots::SysAdmin(); }

  Ref<IViewLayerMgr> ViewLayersD;
  Ref<IViewGUI> Gui;
  Ref<IProcessControlMgr> Process;
  Ref<IMapOMD> Omd;
  Ref<IIdentMgr> IdentMgr;
  Ref<ILayerMgr> LayerMgr;
};

}  // namespace korvi::selecttest
