#pragma once
// The attribute toolbar's tests: a registry that offers both the map window's managers and the
// object model's services, a vector layer double (its configuration with the active style theme,
// the drawing configuration with a palette, a link table of definition files and styles, and the
// application's style list), a recording editing mode and label mode (the edited object, the
// creator's switches and every undo step recorded with its caption and the object at that step),
// and a fixture with the toolbar over the test dispatcher.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <map>
#include <string>
#include <vector>

#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "modes/T_OperatingMode.h"
#include "modes/edit/I_OMEdit.h"
#include "modes/edit/Tb_GrfAttrItems.h"
#include "modes/edit/Tb_GrfAttributes.h"
#include "modes/tests/ViewModeKit.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/tests/ObjTestKit.h"

namespace korvi::attrkit {

// One registry for the window's managers and the object model's services.
class TAttrRegistry : public TMapViewMgrsSlots, public TObjServicesSlots {
public:
  Ref<IMapGUI> GUI() override { return TMapViewMgrsSlots::GUI(); }
  Ref<ICfgMgr> Cfg() override { return TMapViewMgrsSlots::Cfg(); }
  Ref<IDbToolsMgr> DbTools() override { return TMapViewMgrsSlots::DbTools(); }
  Ref<IProcessControlMgr> ProcessControl() override { return TMapViewMgrsSlots::ProcessControl(); }
};

// The vector layer's configuration: the style theme and the drawing configuration of any table.
class TLayerCfgDouble : public virtual ILayerGrfCfg, public virtual TInterfacedObject {
public:
  std::int32_t ActiveStyleTheme() override { return StyleTheme; }
  std::int32_t ActiveLabelTheme() override { return 0; }
  // The drawing configuration of the table asked for (its palette, links and styles are the test's).
  void GetDrawCfg(const std::string&, const TJivFullName& Table, int, TGrfDrawCfg& Cfg) override {
    Cfg = Draw;
    if (!Table.TableName.empty()) Cfg.Table = Table;
  }
  std::int32_t StyleTheme = 3;
  TGrfDrawCfg Draw;
};

class TLayerDouble : public virtual ILayerGRF, public virtual TInterfacedObject {
public:
  std::string ObjectName(const Ref<IGrfObject>&) override { return "objekt"; }
  void GetDrawCfg(const std::string& Sharing, const TJivFullName& Table, TGrfDrawCfg& Cfg) override {
    LayerCfg->GetDrawCfg(Sharing, Table, 0, Cfg);
  }
  Ref<ILayerGrfCfg> Cfg() override { return LayerCfg; }
  Ref<IGrfAppInterface> App() override { return AppIntf; }
  Ref<TLayerCfgDouble> LayerCfg = MakeRef<TLayerCfgDouble>();
  Ref<IGrfAppInterface> AppIntf;
};

class TLayerMgrDouble : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType Layer) override { return Layer == ltGrf ? Ref<ILayerComm>(Grf()) : nullptr; }
  Ref<ILayerGRF> Grf() override { return Layer; }
  Ref<TLayerDouble> Layer = MakeRef<TLayerDouble>();
};

// One recorded undo step: its caption and the object as it stood.
struct TStep {
  std::string Caption;
  Ref<IGrfObject> Obj;
};

// An editing mode that edits the object it is handed (no duplicate, so the test sees every write)
// and records its undo steps; Undo goes back one step.
class TRecEditMode : public TOperatingMode, public virtual IOMEdit {
public:
  using TOperatingMode::TOperatingMode;
  Ref<IGrfObject> FetchGrfObject() override { return FObj; }
  void SetGrfObject(const Ref<IGrfObject>& Value) override {
    FObj = Value;
    StartMemory();
  }
  TModeCallBack FetchCallBack() override { return FCallBack; }
  void PutCallBack(TModeCallBack CallBack) override { FCallBack = std::move(CallBack); }
  bool GetAllowEditAttributes() override { return AllowAttributes; }
  bool GetAllowMoreElements() override { return false; }
  void SetAllowEditAttributes(bool Value) override { AllowAttributes = Value; }
  void SetAllowMoreElements(bool) override {}
  bool GetAllowEditParams() override { return AllowParams; }
  void SetAllowEditParams(bool Value) override { AllowParams = Value; }
  bool GetAllowEmpty() override { return false; }
  void SetAllowEmpty(bool) override {}
  bool GetAllowAcceptObject() override { return false; }
  void SetAllowAcceptObject(bool) override {}
  bool GetAllowSplit() override { return false; }
  void SetAllowSplit(bool) override {}
  TShowSize GetShowSize() override { return {}; }
  void SetShowSize(TShowSize) override {}
  TGrfDrawCfg FetchDrawCfg() override {
    TGrfDrawCfg cfg;
    if (Ref<ILayerGRF> l = ObjLayerGrf()) l->GetDrawCfg("", FObj ? FObj->Table() : TJivFullName{}, cfg);
    return cfg;
  }
  void StartMemory() override {
    Steps.clear();
    Steps.push_back({"", FObj ? FObj->DuplicateGrf() : nullptr});
  }
  void Memory(const std::string& Caption) override { Steps.push_back({Caption, FObj->DuplicateGrf()}); }
  bool CanUndo() override { return Steps.size() > 1; }
  void Undo() override {
    Steps.pop_back();
    FObj->Assign(Steps.back().Obj->DuplicateGrf());
  }
  // The captions of the steps recorded after the start.
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (std::size_t i = 1; i < Steps.size(); ++i) out.push_back(Steps[i].Caption);
    return out;
  }

  Ref<IGrfObject> FObj;
  TModeCallBack FCallBack;
  bool AllowAttributes = true;
  bool AllowParams = false;
  std::vector<TStep> Steps;
};

class TRecLabelMode : public TOperatingMode, public virtual IOMGrfLabel {
public:
  using TOperatingMode::TOperatingMode;
  Ref<IGrfObject> FetchGrfObject() override { return FObj; }
  void Memory(const std::string& Caption) override { Captions.push_back(Caption); }
  Ref<IGrfObject> FObj;
  std::vector<std::string> Captions;
};

// A definition file of the test: definitions by kind.
struct TDefFile {
  std::map<TGrfKind, TGrfDefinitionList> Defs;
};

class TAttrFixture : public modekit::TModeFixture {
protected:
  Ref<TMapViewMgrsSlots> NewRegistry() override {
    Both = MakeRef<TAttrRegistry>();
    Cache = MakeRef<objtestkit::TCacheDouble>();
    TPalette palette;
    DefaultPalette(palette);
    Cache->Palette = MakeRef<TObjPaletteTable>(palette);
    Both->SetGRFCache(Ref<IGRFCache>(Cache));
    Both->SetPaint(Ref<IPaintMgr>(MakeRef<objtestkit::TPaintDouble>()));
    LayerMgr = MakeRef<TLayerMgrDouble>();
    Both->SetLayers(Ref<ILayerMgr>(LayerMgr));
    return Both;
  }
  void SetUp() override {
    modekit::TModeFixture::SetUp();
    Layer()->LayerCfg->Draw = objtestkit::PaletteDrawCfg();
    Layer()->LayerCfg->Draw.Table = TJivFullName::Make("applic", "trees", "");
    // The definition files the link table names.
    Links = MakeRef<tObjLinkTable>();
    Links->LinkAdd("symboly", TJivFullName::Make("applic", "symbols", ""));
    Links->LinkAdd("čáry", TJivFullName::Make("applic", "lines", ""));
    Layer()->LayerCfg->Draw.LinkTable = Links;
    Layer()->LayerCfg->Draw.StylesLinkTable = Links;
    SetGrfDefinitionReader([this](const TJivFullName& Table, TGrfKind Kind, TGrfDefinitionList& Defs, std::string& Error) {
      DefReads.push_back(Table.TableName + "/" + std::to_string(Kind));
      auto f = Files.find(Table.TableName);
      if (f == Files.end()) {
        Error = "tabulka neexistuje";
        return false;
      }
      Defs = f->second.Defs[Kind];
      return true;
    });
    Modes->RegisterMode(omEditPoint, ModeClass<TRecEditMode>("TOMEditPoint"));
    Modes->RegisterMode(omEditLine, ModeClass<TRecEditMode>("TOMEditLine"));
    Modes->RegisterMode(omEditArea, ModeClass<TRecEditMode>("TOMEditArea"));
    Modes->RegisterMode(omEditText, ModeClass<TRecEditMode>("TOMEditText"));
    Modes->RegisterMode(omEditArc, ModeClass<TRecEditMode>("TOMEditArc"));
    Modes->RegisterMode(omEditEllipse, ModeClass<TRecEditMode>("TOMEditEllipse"));
    Modes->RegisterMode(omEditDimension, ModeClass<TRecEditMode>("TOMEditDimension"));
    Modes->RegisterMode(omEditPicture, ModeClass<TRecEditMode>("TOMEditPicture"));
    Modes->RegisterMode(omEditGroup, ModeClass<TRecEditMode>("TOMEditGroup"));
    Modes->RegisterMode(omGrfLabel, ModeClass<TRecLabelMode>("TOMGrfLabel"));
    Tb = new TTbGrfAttributes(Main.get());
    Tb->Init();
    Gui->ToolBars.push_back(Tb);
    Tb->SetProperties();
    Tb->LoadConfiguration(nullptr, "ToolBars\\TTbGrfAttributes");
    Tb->Activate();
    Tb->ToolBar()->show();
    Main->show();
  }
  void TearDown() override {
    SetGrfDefinitionReader(nullptr);
    Gui->ToolBars.clear();
    Modes->Chain.clear();
    delete Tb;
    Tb = nullptr;
    modekit::TModeFixture::TearDown();
  }
  TLayerDouble* Layer() { return LayerMgr->Layer.get(); }

  // A new object of the kind in the test's table, with the layer's default look.
  static Ref<IGrfObject> NewObject(TGrfKind Kind) {
    Ref<IGrfObject> obj = QueryInterface<IGrfObject>(CreateMapObjectByKind(Kind));
    obj->SetTable(TJivFullName::Make("applic", "trees", ""));
    return obj;
  }
  // Starts the editing mode of the kind on the object and lets the toolbar show it.
  TRecEditMode* Edit(TOperatingModeType Mode, const Ref<IGrfObject>& Obj) {
    EXPECT_TRUE(Modes->ModeActivate(Mode));
    auto* m = dynamic_cast<TRecEditMode*>(Modes->GetRunningMode(Mode).get());
    m->SetGrfObject(Obj);
    Tb->ActivateDependentMode();
    Tb->UpdateControls();
    QApplication::processEvents();
    return m;
  }
  const TTbGrfAttributes::TItem* Item(TGrfAttrKind Kind, TAttrItemRole Role = irEditor, std::uint8_t Variant = ivOnly) {
    const TTbGrfAttributes::TItem* it = Tb->FindItem(Kind, Role, Variant);
    EXPECT_TRUE(it) << GrfAttrDefs[Kind].Name;
    return it;
  }
  bool Shown(TGrfAttrKind Kind, TAttrItemRole Role = irEditor, std::uint8_t Variant = ivOnly) {
    const TTbGrfAttributes::TItem* it = Tb->FindItem(Kind, Role, Variant);
    return it && it->Action->isVisible();
  }
  // The user types a number into a spin and presses Enter.
  static void TypeInto(QDoubleSpinBox* Spin, const std::string& Text) {
    Spin->setFocus();
    QTest::keyClick(Spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Spin, QString::fromStdString(Text));
    QTest::keyClick(Spin, Qt::Key_Return);
  }
  // The user picks an entry of a drop-down list: opens its popup, moves to the row and presses
  // Enter (a click right after the popup opens is taken for the opening click and ignored).
  static void Choose(QComboBox* Combo, int Row) {
    Combo->showPopup();
    QAbstractItemView* view = Combo->view();
    view->setCurrentIndex(view->model()->index(Row, 0));
    QTest::keyClick(view, Qt::Key_Return);
  }

  Ref<TAttrRegistry> Both;
  Ref<objtestkit::TCacheDouble> Cache;
  Ref<TLayerMgrDouble> LayerMgr;
  Ref<tObjLinkTable> Links;
  std::map<std::string, TDefFile> Files;
  std::vector<std::string> DefReads;
  TTbGrfAttributes* Tb = nullptr;
};

}  // namespace korvi::attrkit
