// Automatic creation along a chainage by the vector layer: the guide line is drawn or adjusted in
// the line editing mode, the dialog of rules turns it into a rule document, and the generation
// makes the objects of every rule at its marked stations in the work file, all as one step of
// the change archive inside the application's action dbaAutoCreate, which is closed on every way
// out.
#include <cmath>
#include <exception>

#include "base/R_Polyline.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/grf/layer/S_LayerGRFNetwork.h"
#include "layers/grf/layer/S_LayerGRFPlace.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapWindow.h"
#include "modes/edit/Dlg_AutoCreate.h"
#include "modes/edit/I_OMEdit.h"
#include "modes/edit/T_AutoCreate.h"
#include "objects/I_ObjServices.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "rtl/SysUtils.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

// The carriers of the application's checks; they never reach the stored object.
const char* const AutoCreateKeys[] = {"Stat1", "Stat2", "Width", "Dist"};

IMapWindows* AutoCreateWindows() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? gui->MapWindows() : nullptr;
}

// Closes what it was given when it goes out of scope, exceptions included.
class TAutoCreateBracket {
public:
  explicit TAutoCreateBracket(std::function<void()> Close) : FClose(std::move(Close)) {}
  ~TAutoCreateBracket() {
    if (FClose) FClose();
  }
  TAutoCreateBracket(const TAutoCreateBracket&) = delete;
  TAutoCreateBracket& operator=(const TAutoCreateBracket&) = delete;

private:
  std::function<void()> FClose;
};

// Whether every point of the object lies at the null coordinate (nothing was made).
bool AutoCreateEmpty(const Ref<IGrfObject>& Obj) {
  for (const auto& line : Obj->BasicContour())
    for (const auto& p : line)
      if (std::abs(p.Y) >= 0.0001 || std::abs(p.X) >= 0.0001) return false;
  return true;
}

}  // namespace

void TLayerGRF::AutoCreation() {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaAutoCreate, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  FWork->WorkRefresh();
  Ref<IGrfFile> file;
  if (!WorkFile(true, file) || !file) return;
  auto line = MakeRef<TObjLine>();
  line->SetLayerType(ltGrf);
  line->SetTable(WorkTable());
  if (WorkCount() == 1) {
    std::string error;
    Ref<IGrfObject> source = file->ObjectReadGrf(WorkFirstIdt(), error);
    if (!source) {
      ShowMessage(dtERR, error);
      return;
    }
    TLines elements = MergeLines(source->BasicContour());
    if ((source->Kind() == 5 || source->Kind() == 9) && elements.size() > 1) elements.resize(1);
    line->SetElements(elements);
  }
  file = nullptr;
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd || !omd->ModesDeactivate(grfplace::ViewModes)) return;
  if (!omd->ModeActivate(omEditLine, dbaAutoCreate)) return;
  Ref<IOMEdit> edit = QueryInterface<IOMEdit>(omd->GetRunningMode(omEditLine));
  if (!edit) return;
  edit->SetGrfObject(line);
  edit->SetAllowAcceptObject(true);
  Ref<TLayerGRF> self(this);
  edit->PutCallBack([self](TDBAction A, bool Ok, const Ref<IGrfObject>& O) { self->AutoCreationDone(A, Ok, O); });
  edit->StartMemory();
  if (IMapWindows* windows = AutoCreateWindows()) windows->RedrawModes();
}

void TLayerGRF::AutoCreationByStn(const TStreetLap& StreetLap) {
  Ref<IMapObjServices> services = ObjServices();
  Ref<ILayerMgr> layers = services ? services->Layers() : nullptr;
  Ref<ILayerStn> stn = QueryInterface<ILayerStn>(layers ? layers->GetLayer(ltStn) : nullptr);
  if (!stn) {
    ShowMessage(dtERR, "Mapová vrstva uliční sítě není aktivní!");
    return;
  }
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaAutoCreate, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  IMapWindows* windows = AutoCreateWindows();
  IMapWindow* window = windows ? windows->Active() : nullptr;
  if (!window) {
    ShowMessage(dtERR, "Není aktivní mapové okno!");
    return;
  }
  if (!ActiveFile(true)) return;
  Ref<IGrfObject> lap = stn->StreetLapObj(StreetLap);
  if (!lap) {
    ShowMessage(dtERR, "Nenalezen grafický objekt uličního úseku " + std::to_string(StreetLap.Crossing1) + " - " +
                           std::to_string(StreetLap.Crossing2) + "!");
    return;
  }
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd || !omd->ModeActivate(omEditLine, dbaCreateByStn)) return;
  Ref<IOMEdit> edit = QueryInterface<IOMEdit>(omd->GetRunningMode(omEditLine));
  if (!edit) return;
  edit->SetGrfObject(lap);
  edit->SetAllowAcceptObject(true);
  Ref<TLayerGRF> self(this);
  edit->PutCallBack([self](TDBAction A, bool Ok, const Ref<IGrfObject>& O) { self->AutoCreationDone(A, Ok, O); });
  edit->StartMemory();
  window->RedrawModes();
  // The lap is the work object while it is edited: the base work ("select") takes its identity
  // until the next refresh reads the selection again, so nothing has to be taken back.
  FWork->WorkActivate(WorkSelectName, ActiveTableName(), ActivePassword(), lap->Idt());
}

void TLayerGRF::AutoCreationDone(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj) {
  (void)Action;
  if (!Ok || !Obj) return;
  Ref<IGrfLine> line = QueryInterface<IGrfLine>(Obj);
  const TDynCoordFArray axis = line && line->ElementCount() > 0 ? line->GetElementCoords(0) : TDynCoordFArray{};
  Ref<IXmlDocument> rules;
  if (AutoCreateDialog) {
    rules = AutoCreateDialog(axis);
  } else if (!TAutoCreateDlg::Execute(axis, rules)) {
    rules = nullptr;
  }
  if (!rules || !rules->DocumentElement()) return;
  Ref<IXmlNode> params = rules->DocumentElement()->WriteStr("AppParam", "");
  for (const char* key : {"StreetNumber", "Crossing1", "Crossing2"}) {
    const std::string value = Obj->GetAppData(key);
    if (!value.empty()) params->WriteStr(key, value);
  }
  AutoGenerate(axis, rules);
}

void TLayerGRF::AutoGenerate(const TDynCoordFArray& Line, const Ref<IXmlDocument>& Rules) {
  Ref<IXmlNode> root = Rules ? Rules->DocumentElement() : nullptr;
  if (!root || root->Name() != AutoCreateRootName) return;
  FWork->WorkRefresh();
  Ref<IGrfFile> file;
  if (!WorkFile(true, file) || !file) return;
  // The document is read whole before anything is written: data the rules refuse write nothing.
  TAutoCreateData data;
  try {
    ReadAutoCreateDocument(root, Line, data);
  } catch (const EAutoCreateData& e) {
    ShowMessage(dtWRN, e.what());
    return;
  }
  std::vector<std::pair<std::string, std::string>> appParams;
  if (Ref<IXmlNode> params = root->Find("AppParam"))
    for (int i = 0; i < params->ChildCount(); ++i)
      if (Ref<IXmlNode> c = params->GetChildNodes(i)) appParams.emplace_back(c->Name(), c->Value().AsString());

  const std::string db = file->FetchDatabaseName();
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("automatická tvorba objektů", db);
  if (FAppInterface) FAppInterface->BeginAction(dbaAutoCreate);
  bool progress = false;
  TAutoCreateBracket close([&] {
    if (progress) ProgressDone();
    if (FAppInterface) FAppInterface->EndAction(dbaAutoCreate);
    if (archive) archive->MemoryEnd();
  });
  if (!(data.StatStop > data.StatStart)) return;
  const int rules = static_cast<int>(data.Rule.size());
  const int stations = static_cast<int>(data.Stat.size());
  ProgressStart(pmProgress, rules * stations, "Generování objektů", "Chcete skutečně přerušit průběh?");
  progress = true;
  for (int r = 0; r < rules; ++r) {
    for (int s = 0; s < stations; ++s) {
      if (ProgressInterrupted()) return;
      for (const TAutoCreateItem& item : AutoCreateItemsAt(data, Line, r, s)) {
        Ref<IGrfObject> obj =
            FAppInterface ? FAppInterface->ObjectForCreation(dbaAutoCreate, static_cast<TGrfKind>(item.Kind), item.Level)
                          : nullptr;
        if (!obj) continue;
        obj->SetLayerType(ltGrf);
        obj->SetTable(WorkTable());
        std::string why;
        if (!FAppInterface->MakeNewIdt(dbaAutoCreate, obj, why)) {
          AddProgressLine(false, why);
          continue;
        }
        if (Ref<IGrfPoint> point = QueryInterface<IGrfPoint>(obj)) {
          point->SetOrigin(item.Origin);
          point->SetRotation(item.Rotation);
        } else if (Ref<IGrfLine> line = QueryInterface<IGrfLine>(obj)) {
          if (!item.Coords.empty()) line->ElementsAdd({item.Coords});
        } else if (Ref<IGrfArea> area = QueryInterface<IGrfArea>(obj)) {
          if (!item.Coords.empty()) area->ElementsAdd({item.Coords});
        }
        if (AutoCreateEmpty(obj)) continue;
        obj->SetAppData("Stat1", FloatToStr(item.Stat1));
        obj->SetAppData("Stat2", FloatToStr(item.Stat2));
        obj->SetAppData("Width", FloatToStr(item.Width));
        obj->SetAppData("Dist", FloatToStr(item.Distance));
        for (const auto& [name, value] : appParams) obj->SetAppData(name, value);
        bool accepted = FAppInterface->AcceptChanges(dbaAutoCreate, obj, why);
        if (accepted) accepted = FAppInterface->DbAdmin(dbaAutoCreate, obj, why);
        if (!accepted || !obj) {
          AddProgressLine(false, why);
          continue;
        }
        for (const char* key : AutoCreateKeys) obj->SetAppData(key, "");
        for (const auto& param : appParams) obj->SetAppData(param.first, "");
        if (!file->ObjectInsert(obj, true)) {
          AddProgressLine(true, ObjectName(obj) + " nelze zapsat. (" + file->FetchLastErrorStr() + ")");
          continue;
        }
        Ref<IViewObject> view = QueryInterface<IViewObject>(obj);
        if (IMapWindows* windows = view ? AutoCreateWindows() : nullptr)
          for (int w = 0; w < 4; ++w)
            if (IMapWindow* window = windows->Window(w)) window->DrawObject(view, vdmNormal, true);
      }
      ProgressIncrement();
    }
  }
  if (IMapWindows* windows = AutoCreateWindows())
    if (IMapWindow* window = windows->Active()) window->Refresh();
}

}  // namespace korvi
