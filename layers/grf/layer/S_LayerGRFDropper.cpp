// The attribute dropper of the vector layer: the mode hands it a picked object, whose attributes
// become the creation attributes of its kind (picked up), or an object of the layer into which
// the attributes picked up last are poured and which is stored (filled) as one step of the change
// archive, with the application's checks and the object's lock respected.
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapWindow.h"
#include "objects/I_ObjServices.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

// The view modes the dropper ends before it starts; the selection mode keeps running beneath.
constexpr TOperatingModeTypes DropperViewModes =
    ModeBit(omZoom) | ModeBit(omMoveView) | ModeBit(omRotateView) | ModeBit(omScaleView) | ModeBit(omSkewView) |
    ModeBit(omMeasureDistance) | ModeBit(omIdent) | ModeBit(omEquidistantLine) | ModeBit(omFollowContour) |
    ModeBit(omGeodetic) | ModeBit(omGrfTran) | ModeBit(omGrfAlign) | ModeBit(omVideo);

const char* const DropperSection = "GrfCreationAttribs\\Map";

std::string DropperKindName(int Kind) {
  const std::string name = DroKindName(Kind);
  return name.empty() ? "???" : name;
}

}  // namespace

void TLayerGRF::Dropper() {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaDropper, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  Ref<IMapOMD> omd = ViewOMD();
  if (omd && omd->ModesDeactivate(DropperViewModes)) omd->ModeActivate(omDropper, dbaDropper);
}

void TLayerGRF::DropperDrop(const TSnapInfo& Info) {
  Ref<IGrfFile> file = OpenFile("aplikační soubor", Info.TableName, FilePassword(Info.TableName), false, true);
  if (!file) return;
  std::string text;
  Ref<IGrfObject> obj = file->ObjectReadGrf(Info.Idt, text);
  if (!obj) {
    ShowMessage(dtERR, text);
    return;
  }
  if (Info.Layer == ltGrf && FAppInterface) {
    // The application may take the attributes from the object's record; it learns why it is asked.
    obj->SetAppData("Dropper", "Drop");
    std::string why;
    if (!FAppInterface->DbAdmin(dbaDropper, obj, why)) {
      ShowMessage(dtWRN, why);
      return;
    }
    if (!obj) return;
    obj->SetAppData("Dropper", "");
  }
  RememberCreationAttributes(obj);
}

void TLayerGRF::DropperFill(const TSnapInfo& Info) {
  if (Info.Layer != ltGrf) return;
  Ref<IMapCfgStorage> dyn = MapCfgDyn();
  Ref<ICfgStorage> store = QueryInterface<ICfgStorage>(dyn);
  const int kind = dyn ? dyn->ReadInteger(DropperSection, "LastKind", 0) : 0;
  if (kind == 0 || !store) return;
  if (Info.TableName != ActiveTableName()) {
    const bool change = FGrfCfg && FGrfCfg->AutoActiveFileChange() && Confirm &&
                        Confirm("Automatická změna aktivního souboru",
                                "Nalezen objekt ze souboru " + Info.TableName + ".<br>Změnit aktivní soubor?");
    if (!change) return;
    FGrfCfg->SetActiveFileIndex(FGrfCfg->GetFileIndex(Info.TableName));
  }
  Ref<IGrfFile> file = OpenFile("aplikační soubor", Info.TableName, FilePassword(Info.TableName), false, true);
  if (!file) return;
  std::string text;
  Ref<IGrfObject> obj = file->ObjectReadGrf(Info.Idt, text);
  if (!obj) {
    ShowMessage(dtERR, text);
    return;
  }
  obj->SetLayerType(ltGrf);
  const std::string db = file->FetchDatabaseName();
  if (Ref<ILockMgr> locks = GrfLockMgr())
    if (!locks->Unlocked(db, Info.TableName, Info.Idt, FGrfCfg && FGrfCfg->IgnoreOwnLock())) {
      ShowMessage(dtWRN, ObjectName(obj) + " " + locks->LastMsg());
      return;
    }
  // Only the look travels: the style and the display attributes the object carries.
  TGrfAttrFamilies families;
  families.set(afStyle);
  families.set(afDisplay);
  obj->LoadAttributes(store, std::string(DropperSection) + "\\" + DropperKindName(kind), families);
  if (obj->Kind() != kind && !obj->GetStyle(FGrfCfg ? FGrfCfg->ActiveStyleTheme() : 0).empty()) {
    const std::string q = "Přesouvané atributy obsahují styl jiného druhu objektu (" + DropperKindName(kind) +
                          "). <br>Objekt se nemusí kreslit správně. Pokračovat?";
    if (!Question || !Question(q)) return;
  }
  std::string why;
  if (FAppInterface && !FAppInterface->AcceptChanges(dbaDropper, obj, why)) {
    ShowMessage(dtERR, why);
    return;
  }
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("přenos grafických atributů", db);
  if (FAppInterface) FAppInterface->BeginAction(dbaDropper);
  bool written = false;
  try {
    obj->SetAppData("Dropper", "Fill");
    bool accepted = true;
    if (FAppInterface) accepted = FAppInterface->DbAdmin(dbaDropper, obj, why);
    if (!accepted) {
      ShowMessage(dtERR, why);
    } else if (obj) {
      obj->SetAppData("Dropper", "");
      written = file->ObjectWrite(obj, true);
      if (!written) ShowMessage(dtERR, "Chyba při zápisu objektu " + ObjectName(Info.TableName, Info.Idt));
    }
  } catch (...) {
    if (FAppInterface) FAppInterface->EndAction(dbaDropper);
    if (archive) archive->MemoryEnd();
    throw;
  }
  if (FAppInterface) FAppInterface->EndAction(dbaDropper);
  if (archive) archive->MemoryEnd();
  if (!written) return;
  Ref<IViewGUI> gui = ViewGUIMgr();
  IMapWindows* windows = gui ? gui->MapWindows() : nullptr;
  if (IMapWindow* w = windows ? windows->Active() : nullptr) w->RedrawMap();
}

}  // namespace korvi
