// The base behaviour of the hooks an application may override: labels, unimplemented hooks,
// special filters, connections, database records, the active file and the DGN callbacks.
#include <gtest/gtest.h>

#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_StreetLap.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"

namespace korvi::apptest {
namespace {

TEST(Hooks, UnimplementedHooksSayWhichAndGiveNeutralAnswers) {
  TAppFixture F;
  std::int32_t Specif = 4;
  std::string Value = "v", Params = "p", Text = "t";
  EXPECT_EQ(F.App->GrfSpecifAsText(3), "");
  EXPECT_FALSE(F.App->SelectGrfSpecif(Specif));
  EXPECT_EQ(F.App->SpecialDescription("F", "", "", ""), "");
  EXPECT_FALSE(F.App->SelectSpecial("F", "", Value, ""));
  EXPECT_FALSE(F.App->FilterStoredProc("F", "x", Text));
  EXPECT_FALSE(F.App->ShareAppMethod("Lokalizuj", Params));
  EXPECT_EQ(F.App->Boxes, (std::vector<std::string>{
                              "Aplikace neimplementovala funkci GrfSpecifAsText!",
                              "Aplikace neimplementovala funkci SelectGrfSpecif!",
                              "Aplikace neimplementovala funkci SpecialDescription!",
                              "Aplikace neimplementovala funkci SelectSpecial!",
                              "Aplikace neimplementovala funkci FilterStoredProc!",
                              "Chyba sdílení: metoda Lokalizuj není implementována v aplikaci Zelen"}));
  EXPECT_EQ(Specif, 4);
  EXPECT_EQ(Value, "v");
  EXPECT_EQ(Params, "p");
  EXPECT_EQ(Text, "");
  for (const char* Field : {"Druh", "", "Poznámka"}) {
    const TSpecialFilters Filters = F.App->RegisterSpecialFiltres(Field);
    ASSERT_EQ(Filters.size(), 1u);
    EXPECT_EQ(Filters[0].Symbol, "Equal");
    EXPECT_EQ(Filters[0].Text, "= %VDS%");
    EXPECT_EQ(Filters[0].Filter, "%FDS%=%VDS%");
  }
}

TEST(Hooks, LabelTextByLabelMode) {
  TAppFixture F;
  auto Line = MakeRef<TObjLine>();
  Line->SetIdt(TGrfIdt::Make(2, 15, 0, 7));
  TGrfDrawCfg Cfg;
  struct TCase {
    TLabelMode Mode;
    std::string Expected;
  };
  for (const auto& C : std::vector<TCase>{{lmGrfIdtObject, "2/15/0/7 .. "}, {lmGrfIdt, GrfIdtText(Line->Idt())},
                                          {lmObject, ""}, {static_cast<TLabelMode>(9), ""}}) {
    Cfg.Obj.LabelMode = C.Mode;
    std::string Text = "stale";
    F.App->BeforeLabelPaint(Line, Cfg, Text);
    EXPECT_EQ(Text, C.Expected) << static_cast<int>(C.Mode);
  }
}

TEST(Hooks, ConnectionsRecordsAndTheActiveFile) {
  TAppFixture F;
  Ref<IGrfObject> P = MakeRef<TObjPoint>();
  TStreetLap Lap = MakeStreetLap(3, 4);
  std::int32_t Address = 9;
  TRoadLap Road{1, 2};
  std::string Inventory = "X";
  EXPECT_TRUE(F.App->BeforeStnConnect(P, Lap));
  EXPECT_TRUE(F.App->BeforeAdrConnect(P, Address));
  EXPECT_TRUE(F.App->BeforeRdnConnect(P, Road));
  EXPECT_TRUE(F.App->BeforeLgtConnect(P, Inventory));
  EXPECT_FALSE(StreetLapAssigned(Lap));
  EXPECT_EQ(Address, 0);
  EXPECT_EQ(Road.Junction1 + Road.Junction2, 0);
  EXPECT_EQ(Inventory, "");

  F.App->BeforeDatabaseCreation(dbaCreate, P);
  F.App->BeforeDatabaseUpdate(dbaGrfEdit, P);
  EXPECT_EQ(F.Env->Layer->Actions, (std::vector<std::string>{"DatabaseCreation", "DatabaseUpdate"}));

  std::string Log = "x";
  EXPECT_TRUE(F.App->AcceptActiveFileChange(nullptr, Log));
  EXPECT_EQ(Log, "");
  F.App->AfterActiveFileChange();
  EXPECT_EQ(F.Env->Layer->CfgD->Calls,
            (std::vector<std::string>{"UpdateActiveLevel", "UpdateActiveStyleTheme", "UpdateActiveLabelTheme"}));
  const TGrfIdt Idt = TGrfIdt::Make(3, 4, 5, 6);
  EXPECT_EQ(F.App->ExportGrfModifyIdt(Idt), Idt);
}

// An application that links its DGN export to databases.
class TDgnApp : public TTestApp {
public:
  using TTestApp::TTestApp;
  bool MakeDbLink() override { return true; }
};

Ref<IGrfObject> Obj(int Kind, std::uint16_t Level, std::int32_t Number) {
  Ref<IGrfObject> O;
  if (Kind == 8)
    O = MakeRef<tObjGroup>();
  else if (Kind == 2)
    O = MakeRef<TObjLine>();
  else
    O = MakeRef<TObjPoint>();
  O->SetLevel(Level);
  O->SetNumber(Number);
  return O;
}

TEST(DgnExport, TableNamesEntityNumbersAndCellNames) {
  TAppFixture F;
  const TMSCatlog Catalog = {{12, "Stromy", "", 0}, {12, "Stromy", "STROMY", 0}, {7, "Keře", "", 0x10005}};
  EXPECT_EQ(F.App->DgnTableName(2, 12, Catalog), "");  // without a database link
  EXPECT_EQ(F.App->DgnEntityNumber(Obj(2, 7, 1), Catalog), 0);

  auto Dgn = MakeRef<TDgnApp>(F.Env);
  struct TNameCase {
    TGrfKind Kind;
    std::uint16_t Level;
    std::string Expected;
  };
  for (const auto& C : std::vector<TNameCase>{
           {2, 12, "STROMY.DBF"}, {5, 13, "00013X.DBF"}, {1, 65535, "65535B.DBF"}, {8, 3, "00003U.DBF"}, {9, 3, "00003E.DBF"}})
    EXPECT_EQ(Dgn->DgnTableName(C.Kind, C.Level, Catalog), C.Expected);

  EXPECT_EQ(Dgn->DgnEntityNumber(Obj(2, 7, 1), Catalog), 5);  // the catalogue's link, low 16 bits
  EXPECT_EQ(Dgn->DgnEntityNumber(Obj(2, 12, 1), Catalog), 121);  // a line of link 0 is computed
  EXPECT_EQ(Dgn->DgnEntityNumber(Obj(1, 8, 1), Catalog), 80);
  EXPECT_EQ(Dgn->DgnEntityNumber(Obj(8, 6554, 1), Catalog), 13);  // 65549 wraps

  EXPECT_EQ(F.App->DgnCellName(Obj(8, 1, 125)), "S125");
  EXPECT_EQ(F.App->DgnCellName(Obj(2, 1, 3)), "L3");
  EXPECT_EQ(F.App->DgnCellName(nullptr), "");

  // The export calls back through the references, which reach the application's overrides.
  EXPECT_EQ(Dgn->TblDgnName()(2, 12, Catalog), "STROMY.DBF");
  EXPECT_EQ(F.App->TblDgnName()(2, 12, Catalog), "");
  EXPECT_EQ(Dgn->EntityNum()(Obj(2, 12, 1), Catalog), 121);
  EXPECT_EQ(Dgn->NameCell()(Obj(2, 1, 3)), "L3");
  TjivFields Fields;
  Dgn->AddStructTbl()(Fields, 2, 12, "STROMY");
  EXPECT_TRUE(Fields.empty());  // no database of the level
}

}  // namespace
}  // namespace korvi::apptest
