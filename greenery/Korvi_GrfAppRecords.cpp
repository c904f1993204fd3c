// The attribute records of greenery objects around the vector layer's object actions: what is
// carried from the map into a record (street lap, cadastral area, city district, the greenery
// area with its administrator, maintainer and class, the areas by slope class), the level's mask
// in the fitting mode, the deletion of a record, and a deleted solitary tree kept as felled.
#include <cstring>

#include "dbaccess/T_JIV.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_T_Db.h"
#include "objects/R_GrfAttr.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "ui/R_MapMsg.h"

namespace korvi {

namespace {

// A record buffer of a table whose texts are given back when it goes.
class TRecBuffer {
public:
  TRecBuffer(const Ref<IjivFile>& Db, std::uint16_t Level)
      : FDb(Db), FBuf(static_cast<std::size_t>(KorviDatabase(Level)->Rec.RecordSize), 0) {}
  ~TRecBuffer() {
    if (FDb) FDb->RecordNull(FBuf.data());
  }
  TRecBuffer(const TRecBuffer&) = delete;
  TRecBuffer& operator=(const TRecBuffer&) = delete;
  std::uint8_t* Data() { return FBuf.data(); }

private:
  Ref<IjivFile> FDb;
  std::vector<std::uint8_t> FBuf;
};

std::int32_t AppDataInt(const Ref<IGrfObject>& Obj, const char* Name) {
  int v = 0;
  return TryStrToInt(Obj->GetAppData(Name), v) ? v : 0;
}

// A text slot copied with its own count of the text.
void CopySlot(std::uint8_t* Dest, const std::uint8_t* Src) {
  JivSlotSetRef(Dest, 0);
  JivSlotAssign(Dest, Src);
}

}  // namespace

void TKorviGrfAppInterface::MapWarning(const std::string& Key, const std::string& Text) { MapMsgWarning(Key, Text); }

bool TKorviGrfAppInterface::MapConfirm(const std::string& Key, const std::string& Text) {
  return MapMsgConfirm(Key, Text, false);
}

TVymeryWorkFile TKorviGrfAppInterface::AreasWorkFile() {
  Ref<IGrfAppEnv> env = Env();
  return [env]() -> Ref<IGrfFile> {
    Ref<ILayerGrfApp> layer = env ? env->LayerGrf() : nullptr;
    Ref<IGrfFile> file;
    return layer && layer->WorkFile(false, file) ? file : nullptr;
  };
}

void TKorviGrfAppInterface::CarryStreet(const Ref<IGrfObject>& Obj, TCarryRec& Carry) {
  Carry.LapInfo.StreetNumber = AppDataInt(Obj, "StreetNumber");
  Carry.LapInfo.StreetLap.Crossing1 = AppDataInt(Obj, "Crossing1");
  Carry.LapInfo.StreetLap.Crossing2 = AppDataInt(Obj, "Crossing2");
}

void TKorviGrfAppInterface::CarryPlace(const Ref<IGrfObject>& Obj, TCarryRec& Carry, bool Cadaster, bool District) {
  if (Cadaster && LocateCadaster) Carry.Cadaster = LocateCadaster(Obj, 0.5);
  const std::uint16_t level = Obj->Level();
  if (District && LocateDistrict && (level == 10 || LevelInSet(UdrzbaLevels, level)))
    Carry.District = LocateDistrict(Obj, 0.5);
}

bool TKorviGrfAppInterface::RunMask(TMaskActionType Action, Ref<IGrfObject>& Obj, const TCarryRec& Carry,
                                    bool& Result) {
  std::unique_ptr<IKorviMaskDlg> mask = MaskDlgForLevel ? MaskDlgForLevel(Obj->Level()) : nullptr;
  if (!mask) return false;
  Result = mask->Execute(Action, Obj, Carry);
  return true;
}

bool TKorviGrfAppInterface::DbAdmin(TDBAction Action, Ref<IGrfObject>& Obj, std::string& LogText) {
  if (!Obj || !LevelIn(DbLevels(), Obj->Level())) return true;
  TCarryRec carry;
  // A level without a mask lets the action go on.
  bool result = true;
  switch (Action) {
    case dbaCreate:
    case dbaPresetCreate:
      CarryStreet(Obj, carry);
      CarryPlace(Obj, carry, true, true);
      if (!DohledaniOblasti(Obj, carry, true)) return false;
      VypocetVymer(Obj, carry);
      RunMask(matCreate, Obj, carry, result);
      if (!result) LogText = "Objekt " + ObjectName(Obj) + " nebyl založen: jeho záznam nebyl uložen.";
      return result;
    case dbaGrfEdit:
      // A moved object gets what a created one gets, its area included: a tree drawn before its
      // park and moved into it belongs to the park. Outside every area its area is cleared, and
      // no warning is given (the object was not created now).
      CarryStreet(Obj, carry);
      CarryPlace(Obj, carry, true, true);
      if (!DohledaniOblasti(Obj, carry, false)) carry.Oblast = KorviCarryNoOblast;
      VypocetVymer(Obj, carry);
      RunMask(matCarry, Obj, carry, result);
      if (!result) LogText = "Záznam objektu " + ObjectName(Obj) + " nejde zapsat, změna se neukládá.";
      return result;
    case dbaStnConnect:
      CarryStreet(Obj, carry);
      VypocetVymer(Obj, carry);
      RunMask(matCarry, Obj, carry, result);
      if (!result) LogText = "Záznam objektu " + ObjectName(Obj) + " nejde zapsat, změna se neukládá.";
      return result;
    case dbaDbEdit:
      CarryStreet(Obj, carry);
      CarryPlace(Obj, carry, Obj->Level() != 10, false);
      VypocetVymer(Obj, carry);
      RunMask(matEdit, Obj, carry, result);
      if (!result) LogText = "Záznam objektu " + ObjectName(Obj) + " zůstává beze změny.";
      return result;
    case dbaDbShow:
      // Showing never cancels, not even an object without a record.
      RunMask(matShow, Obj, carry, result);
      return true;
    case dbaDelete: return DeleteRecord(Obj, LogText);
    default: return true;
  }
}

bool TKorviGrfAppInterface::DeleteRecord(const Ref<IGrfObject>& Obj, std::string& LogText) {
  const std::uint16_t level = Obj->Level();
  if (!GetPrimaryDatabaseExists(level)) return true;
  Ref<IDbFile> db = PrimaryWorkDatabase(level, false, true);
  Ref<IKorviGrfDbFile> table(dynamic_cast<IKorviGrfDbFile*>(db.get()));
  if (!table) return true;
  const TKorviTableClose close{db};
  if (level == 30 && MapConfirm("Kopírování\\Rušeného stromu do kácených stromů",
                                "Zkopírovat rušený strom do kácených stromů ?")) {
    if (!CopyToFelled(Obj, table))
      ErrorBox("Nepodařilo se zkopírovat rušený strom " + GrfIdtText(Obj->Idt()) + "\ndo kácených stromů !");
  }
  // An object without a record has nothing to lose; a record that stays while its object goes
  // would be an orphan the cross test finds later, so a failed delete refuses the whole deletion
  // (the layer rolls back what was done of it, the copy into the felled trees included).
  const TGrfIdt idt = Obj->Idt();
  if (!table->Exists(idt) || table->Delete(idt)) return true;
  const std::string why = table->FetchLastError().Number == jivNone ? std::string() : table->FetchLastErrorStr();
  LogText = "Záznam objektu " + GrfIdtText(idt) + " nejde smazat" + (why.empty() ? std::string() : " (" + why + ")") +
            ", objekt zůstává beze změny!";
  return false;
}

bool TKorviGrfAppInterface::CopyToFelled(const Ref<IGrfObject>& Tree, const Ref<IKorviGrfDbFile>& Trees) {
  Ref<ILayerGrfApp> layer = Env() ? Env()->LayerGrf() : nullptr;
  Ref<IGrfFile> file;
  // Without a work file there is nothing to copy into, and nothing to report.
  if (!layer || !layer->WorkFile(false, file) || !file) return true;
  TRecBuffer tree(Trees, 30);
  if (!Trees->Read(Tree->Idt(), tree.Data(), true)) return false;
  Ref<IDbFile> felledDb = PrimaryWorkDatabase(126, true, true);
  Ref<IKorviGrfDbFile> felled(dynamic_cast<IKorviGrfDbFile*>(felledDb.get()));
  if (!felled) return false;
  const TKorviTableClose closeFelled{felledDb};

  Ref<IGrfObject> copy = Tree->DuplicateGrf();
  if (!copy) return false;
  copy->SetLevel(126);
  copy->SetGid(0);  // the file gives it a new one
  copy->IdtHistoryClear();
  copy->SetStyle(0, "126\\" + std::to_string(KorviRecInt32(tree.Data(), 30, "Udrzovatel")));
  // The file numbers the felled tree among the felled trees.
  if (!file->ObjectAdd(Ref<IMapObject>(copy), true)) return false;

  TRecBuffer rec(felled, 126);
  // Both records begin with the block of the object's key, history, placement and state.
  std::memcpy(rec.Data(), tree.Data(), KorviUscBaseRecSize);
  const int comment = KorviRecordOffset(KorviDatabase(30)->Rec, "Comment");
  CopySlot(rec.Data() + comment, tree.Data() + comment);
  SetDbRecIdt(rec.Data(), copy->Idt());
  CopySlot(rec.Data() + KorviRecordOffset(KorviDatabase(126)->Rec, "InvCislo"),
           tree.Data() + KorviRecordOffset(KorviDatabase(30)->Rec, "InvCislo"));
  KorviSetRecInt32(rec.Data(), 126, "Taxon", KorviRecInt32(tree.Data(), 30, "Taxon"));
  KorviSetRecDouble(rec.Data(), 126, "ObvodKmene", KorviRecDouble(tree.Data(), 30, "ObvodKmene"));
  const TDateTime now = Now();
  const auto user = static_cast<std::int32_t>(Env()->ActiveUser());
  KorviSetRecDouble(rec.Data(), 126, "CreationTime", now);
  KorviSetRecDouble(rec.Data(), 126, "UpdateTime", now);
  KorviSetRecInt32(rec.Data(), 126, "CreationUser", user);
  KorviSetRecInt32(rec.Data(), 126, "UpdateUser", user);
  if (CopyDocumentLinks)
    CopyDocumentLinks(layer->WorkDatabaseName(), layer->WorkPassword(), layer->WorkTableName() + "_Doc", Tree->Idt(),
                      copy->Idt());
  if (!felled->Write(rec.Data())) {
    file->ObjectDelete(copy->Idt());
    return false;
  }
  if (RedrawObject) RedrawObject(copy);
  return true;
}

const char* const TKorviGrfAppInterface::NoAreaText =
    "V souboru zatím není žádná oblast zeleně, objekt proto k žádné oblasti nepatří.<br>"
    "Zakreslete oblasti zeleně ve vrstvě Oblast; objektům založeným před nimi doplní příslušnost "
    "Křížový test (Oblasti zeleně).<br>Do odhlášení se toto upozornění nebude opakovat.";
const char* const TKorviGrfAppInterface::OutsideAreasText =
    "Nepodařilo se zjistit příslušnost k oblasti !<br>Objekt neleží v žádné oblasti zeleně; oblast mu lze "
    "zadat v masce nebo jej přesunout do oblasti.";

bool TKorviGrfAppInterface::DohledaniOblasti(const Ref<IGrfObject>& GrfObj, TCarryRec& Carry, bool Msg) {
  if (!GrfObj || !LevelIn(ObjectLevels(), GrfObj->Level())) return true;
  Ref<ILayerGrfApp> layer = Env() ? Env()->LayerGrf() : nullptr;
  Ref<IGrfFile> file;
  if (!layer || !layer->WorkFile(false, file) || !file) return true;
  FLocOblast = 0;
  FOblSize = 0;
  TMapRectF rect = GrfObj->Rect(0);
  file->ReadObjectsRect(pmNone, "", TGrfKinds{3}, {10}, roLevel, rect, "", TMapSpread{},
                        [&](const Ref<IGrfObject>& Area) {
                          if (!Area || Area->Kind() != 3) return;
                          // The first of equal measures stays; an area holding nothing never counts.
                          const double m = GrfObj->InArea(Area->BasicContour());
                          if (m > FOblSize) {
                            FOblSize = m;
                            FLocOblast = Area->Number();
                          }
                        });
  if (FLocOblast != 0) {
    Carry.Oblast = FLocOblast;
    if (std::unique_ptr<IKorviMaskDlg> mask = MaskDlgForLevel ? MaskDlgForLevel(10) : nullptr) {
      TCarryRec area;
      mask->Carry(TGrfIdt::Make(3, 10, 0, FLocOblast), area);
      Carry.Spravce = area.Spravce;
      Carry.Udrzovatel = area.Udrzovatel;
      Carry.Trida = area.Trida;
    }
    return true;
  }
  Carry.Oblast = 0;
  if (!Msg) return false;
  if (file->CountSpecif(0, 10) == 0) {
    // Before the first area is drawn every object lies outside: that is said once, with what to do,
    // rather than before every mask.
    if (!FNoAreaTold)
      MapWarning("Příslušnost k oblasti zeleně\\Žádná oblast", NoAreaText);
    FNoAreaTold = true;
    return true;
  }
  MapWarning("Příslušnost k oblasti zeleně", OutsideAreasText);
  return true;
}

bool TKorviGrfAppInterface::ComputeSplits(const Ref<IGrfObject>& Obj, TCarryRec& Carry) {
  const TVymeryWorkFile work = AreasWorkFile();
  TWCE_CountUnitsMeasure s{}, first{}, second{};
  if (!TVymeryRun::VymeryDleSvazitosti(Obj, s, work)) return false;
  if (!TVymeryRun::VymeryPrunikuDleSvazitosti(Obj, s, first, second, work)) return false;
  Carry.Svz = s;
  Carry.Svz2 = first;
  Carry.Svz3 = second;
  return true;
}

void TKorviGrfAppInterface::VypocetVymer(const Ref<IGrfObject>& GrfObj, TCarryRec& Carry) {
  if (!GrfObj || !LevelIn(SlopeLevels(), GrfObj->Level())) return;
  TCarryRec c = Carry;
  if (!ComputeSplits(GrfObj, c)) {
    // Zeros would overwrite the stored areas; the carry keeps carrying nothing.
    MapWarning("Výpočet výměr dle svažitosti", "Nepodařilo se otevřít pracovní soubor, výměry objektu " +
                                                    GrfIdtText(GrfObj->Idt()) + " nebyly spočteny !");
    return;
  }
  for (TWCE_CountUnitsMeasure* s : {&c.Svz, &c.Svz2, &c.Svz3}) RoundSplit(*s, false);
  Carry.Svz = c.Svz;
  Carry.Svz2 = c.Svz2;
  Carry.Svz3 = c.Svz3;
}

void TKorviGrfAppInterface::RecomputeRecordAreas(const Ref<IGrfObject>& GrfObj, void* Rec) {
  if (!GrfObj || !Rec || GrfObj->Level() == 10 || GrfObj->Kind() != 3) return;
  const std::uint16_t level = GrfObj->Level();
  if (LevelIn(SlopeLevels(), level)) {
    TCarryRec c;
    if (!ComputeSplits(GrfObj, c)) {
      MapWarning("Výpočet výměr dle svažitosti", "Nepodařilo se otevřít pracovní soubor, výměry objektu " +
                                                      GrfIdtText(GrfObj->Idt()) + " nebyly přepočteny !");
      return;
    }
    for (TWCE_CountUnitsMeasure* s : {&c.Svz, &c.Svz2, &c.Svz3}) RoundSplit(*s, true);
    // A group's three fields and, where the record has one, their sum.
    const auto put = [&](const char* Sum, const std::string& Group, const TWCE_CountUnitsMeasure& S) {
      if (Sum) KorviSetRecDouble(Rec, level, Sum, S[0] + S[1] + S[2]);
      for (int i = 0; i < 3; ++i) KorviSetRecDouble(Rec, level, Group + std::to_string(i + 1), S[i]);
    };
    put("Vymera", "Svaz", c.Svz);
    switch (level) {
      case 40:
        put("VymeraK", "SvazK", c.Svz2);
        put("VymeraT", "SvazT", c.Svz3);
        break;
      case 60: put("VymeraS", "SvazS", c.Svz2); break;
      case 80:
      case 161: put(nullptr, "SvazSK", c.Svz2); break;
      default: break;
    }
    return;
  }
  switch (level) {
    case 111: case 112: case 113: case 114: case 117: case 118: case 125: case 130:
      KorviSetRecDouble(Rec, level, "Vymera", GrfObj->AreaSize());
      break;
    case 142:
      KorviSetRecDouble(Rec, level, "VymeraGr", GrfObj->AreaSize());
      KorviSetRecDouble(Rec, level, "VymeraMer", GrfObj->AreaSize());
      break;
    default: break;
  }
}

bool TKorviGrfAppInterface::BeforeStnConnect(const Ref<IGrfObject>& Obj, TStreetLap& Lap) {
  Lap = TStreetLap{};
  std::unique_ptr<IKorviMaskDlg> mask = Obj && MaskDlgForLevel ? MaskDlgForLevel(Obj->Level()) : nullptr;
  if (!mask) return false;
  TCarryRec c;
  mask->Carry(Obj->Idt(), c);
  Lap.Crossing1 = c.LapInfo.StreetLap.Crossing1;
  Lap.Crossing2 = c.LapInfo.StreetLap.Crossing2;
  return true;
}

}  // namespace korvi
