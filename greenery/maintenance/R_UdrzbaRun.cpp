#include "greenery/maintenance/R_UdrzbaRun.h"

#include <cmath>
#include <set>
#include <vector>

#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "greenery/maintenance/S_UdrzbaOpFile.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/T_GrfObject.h"

namespace korvi {

namespace {

const TjivTableOpenOptions RunReadOptions{ooTestVersion, ooTestRecordSize};

}  // namespace

bool IsUdrzbaObjectLevel(std::uint16_t Level) {
  switch (Level) {
    case 30: case 40: case 50: case 60: case 61: case 62: case 70: case 73: case 80: case 90:
    case 140: case 141: case 142:
      return true;
    default:
      return false;
  }
}

bool TUdrzbaRun::Evaluate(const Ref<IGrfObject>& GrfObj, IGrfFile& Surfaces, IUdrzbaFile& Areas, IUdrzbaOpFile& Ops,
                          const tWCE_ValuesCodebook& Values, TTerminyUdrzbyArr& Result) {
  Result.clear();
  if (!GrfObj || !IsUdrzbaObjectLevel(GrfObj->Level())) return false;
  const std::uint16_t level = GrfObj->Level();
  std::set<std::int32_t> done;
  // The covering areas in the order their first surface comes; their operations are read after
  // the surfaces, all in one pass over the operations' table.
  std::vector<std::int32_t> areas;
  const TMapRectF rect = GrfObj->Rect(0);
  Surfaces.ReadObjectsRect(
      pmNone, "", TGrfKinds{3}, {UdrzbaSurfaceLevel}, roLevel, rect, "", TMapSpread{},
      [&](const Ref<IGrfObject>& Surface) {
        if (!Surface || Surface->Kind() != 3) return;
        const std::int32_t area = Surface->Specif();
        if (done.count(area)) return;
        // A share that is no number is taken as covering: the surface is not known not to.
        const double share = GrfObj->InArea(Surface->BasicContour());
        if (!(share > 0) && !std::isnan(share)) return;
        // Only whether the area is there counts: its record is not taken apart.
        if (!Areas.ExistId(area)) return;
        done.insert(area);
        areas.push_back(area);
      });
  for (const TUdrzbaOpRec& op : Ops.LevelOperations(areas, level)) {
    if (op.IdPrice.Level != level) continue;
    if (op.IdPrice.Linkage && !op.IdPrice.NameCodebook.empty()) {
      const auto& matches = UdrzbaEnv().CodeValueMatches;
      if (!matches || !matches(level, op.IdPrice.NameCodebook, op.IdPrice.Value, Values)) continue;
    }
    TTerminyUdrzbyRec t;
    t.Id = op.Id;
    t.Order = op.Order;
    t.IdPrice = op.IdPrice;
    t.SpecifPrice = op.SpecifPrice;
    t.Year = op.Year;
    t.Terminy = NactiTerminy(UdrzbaStreamBytes(op.Terminy));
    Result.push_back(std::move(t));
  }
  return !Result.empty();
}

TTerminyUdrzbyArr TUdrzbaRun::DodaniTerminuUdrzby(const Ref<IGrfObject>& GrfObj, const tWCE_ValuesCodebook& Values) {
  TTerminyUdrzbyArr result;
  if (!GrfObj || !UdrzbaUsed()) return result;
  const std::string name = UdrzbaGrfName();
  const std::string database = UdrzbaWorkDatabase();
  if (name.empty() || !IsUdrzbaObjectLevel(GrfObj->Level())) return result;
  try {
    if (!TGrfFile::Exists(database, name)) return result;
    const std::string password = UdrzbaFilePassword(name);
    TJivError error;
    const Ref<IGrfFile> surfaces = TGrfFile::Open(database, name, password, false, error);
    if (!surfaces) return result;
    const Ref<IUdrzbaFile> areas = TUdrzbaFile::Open(RunReadOptions, name, password, error);
    if (!areas) return result;
    const Ref<IUdrzbaOpFile> ops = TUdrzbaOpFile::Open(RunReadOptions, name, password, error);
    if (!ops) return result;
    Evaluate(GrfObj, *surfaces, *areas, *ops, Values, result);
    ops->Close();
    areas->Close();
    surfaces->Close();
  } catch (const std::exception&) {
    result.clear();
  }
  return result;
}

}  // namespace korvi
