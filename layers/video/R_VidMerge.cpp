#include "layers/video/R_VidMerge.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/network/R_RoadLap.h"
#include "layers/video/S_LayerVid.h"
#include "objects/R_GrfAttr.h"
#include "rtl/Format.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

using TIdtKey = std::tuple<int, int, int, int>;
TIdtKey KeyOf(const TGrfIdt& I) { return {I.Kind, I.Level, I.Specif, I.Number}; }

std::string LapText(const tVidFileRec& R) {
  return R.LayerType == ltRdn ? RoadLapToStr(R.RoadLap)
                              : std::to_string(R.StreetLap.Crossing1) + " - " + std::to_string(R.StreetLap.Crossing2);
}
const char* NetWord(const tVidFileRec& R) { return R.LayerType == ltRdn ? "silničního" : "uličního"; }

TStreetLap PackedLap(const tVidFileRec& R) {
  return R.LayerType == ltRdn ? TStreetLap{R.RoadLap.Junction1, R.RoadLap.Junction2} : R.StreetLap;
}
// The stores a lap object of the row's lap carries.
std::pair<std::int32_t, std::int32_t> StoresOf(const tVidFileRec& R) {
  return R.LayerType == ltRdn ? std::make_pair(-R.RoadLap.Junction1, -R.RoadLap.Junction2)
                              : std::make_pair(R.StreetLap.Crossing1, R.StreetLap.Crossing2);
}

bool KeyExists(IVidFile& T, const tVidFileRec& R) {
  return R.LayerType == ltRdn ? T.RecordExist(R.RoadLap, R.VideoDirect, R.LaneNumber, R.ProvideDate)
                              : T.RecordExist(R.StreetLap, R.VideoDirect, R.LaneNumber, R.ProvideDate);
}
bool WriteByKey(IVidFile& T, const tVidFileRec& R) {
  return R.LayerType == ltRdn ? T.RecordWrite(R.RoadLap, R.VideoDirect, R.LaneNumber, R.ProvideDate, R, true)
                              : T.RecordWrite(R.StreetLap, R.VideoDirect, R.LaneNumber, R.ProvideDate, R, true);
}

Ref<IjivDatabase> DatabaseOf(IVidFile& F) {
  try {
    const Ref<IjivManager> jiv = TablesJIV();
    const Ref<IjivSession> s = jiv ? jiv->SessionOpen(F.FetchSessionName()) : nullptr;
    return s ? s->DatabaseOpen(F.FetchDatabaseName()) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

TVidMergeResult VidMergeManagers(IVidFile& Source, IVidObjFile& SourceObj, IVidFile& Target, IVidObjFile& TargetObj,
                                 bool Overwrite) {
  TVidMergeResult result;
  // The source in the order of its lap objects; each row read with its film when its turn comes.
  std::vector<tVidFileRec> heads;
  Source.ReadRecords(pmNone, "", "", false, rdForward, [&](const void* R) { heads.push_back(VidFileRecOf(R)); });
  std::stable_sort(heads.begin(), heads.end(),
                   [](const tVidFileRec& A, const tVidFileRec& B) { return KeyOf(A.Idt) < KeyOf(B.Idt); });

  const Ref<IjivDatabase> db = DatabaseOf(Target);
  const bool own = db && !db->TransactionInProgress() && db->TransactionStart(false);
  std::set<TIdtKey> taken;
  std::map<TIdtKey, TGrfIdt> renumbered;
  ProgressStart(pmProgress, static_cast<int>(heads.size()), "Čtení importovaného souboru",
                "Chcete skutečně přerušit průběh?");
  try {
    for (const tVidFileRec& head : heads) {
      tVidFileRec rec;
      if (Source.RecordFind(head.ID, rec, true)) {
        const Ref<IGrfObject> obj = SourceObj.ObjectReadGrf(rec.Idt);
        if (!obj) {
          result.Log.push_back(
              Format("nenalezen gr.objekt %s %s úseku %s", GrfIdtText(rec.Idt), NetWord(rec), LapText(rec)));
        } else if (Overwrite || !KeyExists(Target, rec)) {
          rec.ID = 0;
          const TGrfIdt source = rec.Idt;
          // The target's own object of the lap takes the row, so that a lap keeps one line.
          TGrfIdt idt = Target.GetLapIdt(PackedLap(rec), rec.LayerType);
          if (idt.IsNull() || !TargetObj.ObjectExists(idt)) {
            idt = source;
            if (!TargetObj.ObjectExists(idt)) {
              taken.insert(KeyOf(idt));
            } else if (const auto it = renumbered.find(KeyOf(idt)); it != renumbered.end()) {
              idt = it->second;
            } else if (!taken.count(KeyOf(idt))) {
              // The target holds this identity for another lap.
              idt.Number = TargetObj.FreeIdtNumber(idt);
              renumbered[KeyOf(source)] = idt;
              ++result.Renumbered;
            }
          }
          rec.Idt = idt;
          const Ref<IGrfObject> before = QueryInterface<IGrfObject>(TargetObj.ObjectRead(idt));
          if (!WriteByKey(Target, rec)) {
            result.Log.push_back(Format("chyba zápisu záznamu %s úseku %s", NetWord(rec), LapText(rec)));
          } else {
            const auto stores = StoresOf(rec);
            obj->SetIdt(idt);
            obj->SetStore1(stores.first);
            obj->SetStore2(stores.second);
            // The directions the target's object of the lap had stay with those of the source.
            tVideoDirects dirs = VidDirectsOfText(obj->GetAppData(VideoDirectData));
            if (before && before->Store1() == stores.first && before->Store2() == stores.second)
              dirs.Bits |= VidDirectsOfText(before->GetAppData(VideoDirectData)).Bits;
            dirs.Include(rec.VideoDirect);
            obj->SetAppData(VideoDirectData, std::to_string(dirs.Bits & 3u));
            if (TargetObj.ObjectWrite(obj, true)) {
              result.Imported = true;
              ++result.Rows;
            } else {
              // No row may point to a missing object; rows whose object stays keep it.
              if (!before) Target.RecordDelete(idt);
              result.Log.push_back(Format("chyba zápisu gr.objektu %s úseku %s", NetWord(rec), LapText(rec)));
            }
          }
        }
      }
      ProgressIncrement();
      if (ProgressInterrupted()) break;
    }
  } catch (...) {
    ProgressDone();
    if (own) db->TransactionRollback();
    throw;
  }
  ProgressDone();
  if (own && !db->TransactionCommit()) {
    db->TransactionRollback();
    result = TVidMergeResult{};
    result.Log.push_back("chyba zápisu záznamu");
  }
  return result;
}

}  // namespace korvi
