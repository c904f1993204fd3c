#pragma once
// The active-level and active-kind toolbars' world: the map view's registry of doubles
// (viewkit::TViewFixture) that also offers the object model's services, a vector layer double
// over the layer's real configuration with one attached file "PARK" (and "LES"), the levels of the
// active file from a graphic-object cache double, the application interface with its registered
// levels, and a collector of the message boxes that come up.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "layers/grf/tests/GrfCfgTestKit.h"
#include "mapview/tests/ViewTestKit.h"
#include "objects/I_ObjServices.h"
#include "ui/R_Msg.h"

namespace korvi::leveltest {

// One registry for the map view's managers and the object model's services.
class TLevelRegistry : public TMapViewMgrsSlots, public TObjServicesSlots {
public:
  Ref<IMapGUI> GUI() override { return TMapViewMgrsSlots::GUI(); }
  Ref<ICfgMgr> Cfg() override { return TMapViewMgrsSlots::Cfg(); }
  Ref<IDbToolsMgr> DbTools() override { return TMapViewMgrsSlots::DbTools(); }
  Ref<IProcessControlMgr> ProcessControl() override { return TMapViewMgrsSlots::ProcessControl(); }
};

// The vector layer: the application-interface tests' double with the layer's real configuration,
// an active file named by that configuration and an application interface the test sets.
class TLevelLayer : public apptest::TLayerDouble {
public:
  Ref<TLayerGrfCfg> RealCfg;
  Ref<IGrfAppInterfaceEx> AppI;
  std::string Database = "grfdb";
  Ref<ILayerGrfCfg> Cfg() override { return RealCfg; }
  Ref<IGrfAppInterface> App() override { return AppI; }
  bool IsActiveFile() override {
    const int i = RealCfg->ActiveFileIndex();
    return i >= 0 && i < RealCfg->FileCount() && RealCfg->GetFileUse(i);
  }
  std::string ActiveTableName() override { return IsActiveFile() ? RealCfg->ActiveFileCfg()->TableName() : ""; }
  std::string ActiveDatabaseName() override { return Database; }
};

class TLayerMgrDouble : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType) override { return Layer; }
  Ref<ILayerGRF> Grf() override { return Layer; }
  Ref<TLevelLayer> Layer;
};

// The levels of each table, asked by name.
class TLevelCacheDouble : public virtual IGRFCache, public virtual TInterfacedObject {
public:
  Ref<IInterface> CreateDefinition(TLayerType, const TJivFullName& Table, TGrfKind Kind) override {
    Asked.push_back(Table.TableName + "/" + std::to_string(Kind));
    auto it = Levels.find(Table.TableName);
    return Kind == 128 && it != Levels.end() ? Ref<IInterface>(it->second) : nullptr;
  }
  std::map<std::string, Ref<INVLevels>> Levels;
  std::vector<std::string> Asked;
};

// Answers every message box that comes up with the buttons given in order (by caption; once they
// are used up, "OK" or "Ne"), and keeps each box's text.
class TBoxAnswers : public QObject {
public:
  explicit TBoxAnswers(std::vector<QString> Buttons = {}) : FButtons(std::move(Buttons)) {
    connect(&FTimer, &QTimer::timeout, this, [this] { Answer(); });
    FTimer.start(10);
  }
  std::vector<std::string> Texts;

private:
  void Answer() {
    auto* box = dynamic_cast<TAniDialog*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box == FLast) return;
    const QString want = FNext < FButtons.size() ? FButtons[FNext] : QString();
    for (QPushButton* b : {box->OKBtn, box->NoBtn, box->CancelBtn})
      if (b->isVisible() && (b->text() == want || (want.isEmpty() && (b->text() == "OK" || b->text() == "Ne")))) {
        ++FNext;
        FLast = box;
        Texts.push_back(box->Text());
        QTest::mouseClick(b, Qt::LeftButton);
        return;
      }
  }
  std::vector<QString> FButtons;
  std::size_t FNext = 0;
  QTimer FTimer;
  QPointer<TAniDialog> FLast;
};

// The registry with the layer over files "PARK" (levels) and "LES", "PARK" active.
class TLevelFixture : public viewkit::TViewFixture {
protected:
  Ref<TMapViewMgrsSlots> NewRegistry() override {
    Both = MakeRef<TLevelRegistry>();
    Cache = MakeRef<TLevelCacheDouble>();
    Both->SetGRFCache(Ref<IGRFCache>(Cache));
    LayerMgr = MakeRef<TLayerMgrDouble>();
    Layer = MakeRef<TLevelLayer>();
    Layer->RealCfg = Ref<TLayerGrfCfg>(new TLayerGrfCfg(Host));
    Host.Cfg = Layer->RealCfg.get();
    Layer->RealCfg->FileAdd(true, "PARK", "");
    Layer->RealCfg->FileAdd(true, "LES", "");
    Layer->RealCfg->SetActiveFileIndex(0);
    LayerMgr->Layer = Layer;
    Both->SetLayers(Ref<ILayerMgr>(LayerMgr));
    return Both;
  }
  void TearDown() override {
    viewkit::TViewFixture::TearDown();
    Host.Cfg = nullptr;
  }
  Ref<TLayerGrfCfg> LayerCfg() const { return Layer->RealCfg; }
  // The levels of a table, as number and path.
  void SetLevels(const std::string& Table, const std::vector<std::pair<std::uint16_t, std::string>>& Levels) {
    Cache->Levels[Table] = testkit::MakeLevels(Levels);
  }

  testkit::TCfgHostDouble Host;
  Ref<TLevelRegistry> Both;
  Ref<TLevelCacheDouble> Cache;
  Ref<TLayerMgrDouble> LayerMgr;
  Ref<TLevelLayer> Layer;
};

// Every mode kind with whether it holds the active level and kind, as the toolbars' users know
// them: editing of single objects, transformation to labels, creation along streets, the network
// connections, area selection and the bulk record update.
inline bool HoldsActiveChoice(TOperatingModeType M) {
  switch (M) {
    case omEditPoint: case omEditLine: case omEditArea: case omEditText: case omEditArc: case omEditEllipse:
    case omEditDimension: case omEditPicture:
    case omGrfTran: case omGrfAlign: case omStnConnect: case omAdrConnect: case omRdnConnect: case omLgtConnect:
    case omGrfLabel:
    case omCreateByStn:
    case omConnect: case omJumper: case omContent: case omMonitoring: case omUdiLap:
    case omSelectArea: case omDbUpdate:
      return true;
    default:
      return false;
  }
}

}  // namespace korvi::leveltest
