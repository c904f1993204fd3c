#pragma once
// The reference layer's tests on the embedded engine: the tables' registry with the graphic-object
// cache and a paint manager that keeps the drawing report, and reference files made in the test
// database with their levels and objects.

#include <string>
#include <utility>
#include <vector>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/external/reference/S_LayerRef.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "layers/grf/tests/ViewPaintKit.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "ui/R_Msg.h"

namespace korvi::reftest {

// The paint manager as drawing reaches it: the map view's colours, the object model's highlights
// and the drawing report.
class TRefPaint : public layertest::TViewReportPaint, public virtual IPaintMgr {
public:
  THighLightedCfg DisplaySelected() override { return {}; }
  THighLightedCfg DisplayIdent() override { return {}; }
  THighLightedCfg DisplayLocalization() override { return {}; }
};

class RefFixture : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    RegisterNVObjectClasses();
    SetSilentMode(true);
    Reg = MakeRef<layertest::TLayerTestRegistry>();
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(SysAdmin);
    Reg->SetArchive(Archive);
    Cache = MakeRef<TGrfCache>();
    Reg->Cache = Cache;
    Paint = MakeRef<TRefPaint>();
    Reg->ViewPaintMgr = Paint;
    Reg->ObjPaint = Paint;
    Cache->Activate();
    SetMapInterface(Reg);
  }
  void TearDown() override {
    Cache->Deactivate();
    SetMapInterface(Registry);
    Reg = nullptr;
    Cache = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }

  using TNames = std::vector<std::pair<std::uint16_t, std::string>>;
  // A reference table in the test database with its levels and level groups as (number, name)
  // pairs; a name with backslashes stands in the groups of its path.
  Ref<IGrfFile> NewRefFile(const std::string& Name, const TNames& Levels = {{1, "Vrstva 1"}, {2, "Vrstva 2"}},
                           const TNames& Groups = {}, const std::string& Password = "") {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", Name, Password, true, e);
    EXPECT_TRUE(f) << Name;
    if (!f) return nullptr;
    Ref<TObjLevels> levels = MakeRef<TObjLevels>();
    levels->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
    for (const auto& [number, name] : Groups) levels->AddGroup(number, name);
    for (const auto& [number, name] : Levels) levels->AddLevel(number, name);
    EXPECT_TRUE(f->ObjectWrite(levels, true));
    Ref<TObjPalette> palette = MakeRef<TObjPalette>();
    palette->LoadDefault();
    palette->SetIdt(TGrfIdt::Make(130, 0, 0, 0));
    EXPECT_TRUE(f->ObjectWrite(palette, true));
    Cache->Clear();
    return f;
  }

  // A line (kind 2) or an area (kind 3) whose first vertex is P.
  static Ref<IGrfObject> Shape(TGrfKind Kind, const TMapCoordF& P, double Size, std::uint16_t Level,
                               std::int32_t Number) {
    Ref<IGrfObject> r;
    if (Kind == 2) {
      auto l = MakeRef<TObjLine>();
      l->SetElementCount(1);
      l->SetElementCoords(0, {P, TMapCoordF{P.Y + Size, P.X + Size / 2}, TMapCoordF{P.Y + Size / 3, P.X + Size}});
      r = l;
    } else {
      auto a = MakeRef<tObjArea>();
      a->SetElementCount(1);
      a->SetElementCoords(0, {P, TMapCoordF{P.Y + Size, P.X}, TMapCoordF{P.Y + Size, P.X + Size},
                              TMapCoordF{P.Y, P.X + Size}});
      r = a;
    }
    r->SetIdt(TGrfIdt::Make(Kind, Level, 0, Number));
    return r;
  }

  void Exec(const std::string& Sql) {
    ASSERT_TRUE(Mgr->ExecQuery("eng", "DATA", "", Sql, 60000)) << Sql << ": " << Mgr->LastErrorStr();
  }

  Ref<layertest::TLayerTestRegistry> Reg;
  Ref<TGrfCache> Cache;
  Ref<TRefPaint> Paint;
};

}  // namespace korvi::reftest
