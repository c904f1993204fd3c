// The attribute records of greenery objects around the vector layer's object actions, on a
// graphic file and its tables on the engine: what each action carries into the level's mask and
// in which mode, the greenery area an object belongs to, the areas by slope class as they are
// stored (and kept when they cannot be computed), the deletion of records with a solitary tree kept
// as felled, and the street lap the mask proposes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "dbaccess/T_JIV.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_S_DbFile.h"
#include "greenery/Korvi_T_Db.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "ui/R_Msg.h"

namespace korvi::recordtest {

constexpr double X0 = 1000, Y0 = 2000;

TDynCoordFArray Box(double X, double Y, double W, double H) {
  return {TMapCoordF{Y0 + Y, X0 + X}, TMapCoordF{Y0 + Y, X0 + X + W}, TMapCoordF{Y0 + Y + H, X0 + X + W},
          TMapCoordF{Y0 + Y + H, X0 + X}};
}

// One call of a mask: the mode, the object's key and the carried values.
struct TMaskCall {
  std::uint16_t Level;
  TMaskActionType Action;
  TGrfIdt Idt;
  TCarryRec Carry;
};

// The masks of the program as the test sets them: every call is recorded, Execute answers as set
// and Carry gives the values stored for a key.
struct TMasks {
  std::vector<TMaskCall> Calls;
  std::vector<TGrfIdt> Carried;
  std::map<std::uint16_t, bool> Answer;  // levels with a mask, and what Execute answers
  std::map<std::int32_t, TCarryRec> Stored;  // by object number

  class TMask : public IKorviMaskDlg {
  public:
    TMask(TMasks& M, std::uint16_t L) : FMasks(M), FLevel(L) {}
    bool Execute(TMaskActionType Action, Ref<IGrfObject>& Obj, const TCarryRec& Carry) override {
      FMasks.Calls.push_back({FLevel, Action, Obj->Idt(), Carry});
      return FMasks.Answer[FLevel];
    }
    void Carry(const TGrfIdt& Idt, TCarryRec& Carry) override {
      FMasks.Carried.push_back(Idt);
      const auto it = FMasks.Stored.find(Idt.Number);
      Carry = it == FMasks.Stored.end() ? TCarryRec{} : it->second;
    }

  private:
    TMasks& FMasks;
    std::uint16_t FLevel;
  };

  TMaskDlgForLevel Factory() {
    return [this](std::uint16_t Level) -> std::unique_ptr<IKorviMaskDlg> {
      if (!Answer.count(Level)) return nullptr;
      return std::make_unique<TMask>(*this, Level);
    };
  }
};

class TRecordsApp : public TKorviGrfAppInterface {
public:
  using TKorviGrfAppInterface::TKorviGrfAppInterface;
  std::vector<std::string> Warnings;
  std::vector<std::string> Questions;
  std::vector<std::string> Errors;
  bool ConfirmAnswer = false;

protected:
  void MapWarning(const std::string& Key, const std::string& Text) override { Warnings.push_back(Key + ": " + Text); }
  bool MapConfirm(const std::string& Key, const std::string& Text) override {
    Questions.push_back(Key + ": " + Text);
    return ConfirmAnswer;
  }
  void ErrorBox(const std::string& Text) override { Errors.push_back(Text); }
};

class Records : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    RegisterNVObjectClasses();
    UdrzbaLevels.reset();
    TJivError E;
    File = TGrfFile::Open("DATA", "PARK", "", true, E);
    ASSERT_TRUE(File) << E.ToString();
    Env->Layer->File = File;
    Env->Layer->WorkDb = "DATA";
    App = MakeRef<TRecordsApp>(Env);
    App->RegisterLevelSections(KorviSections());
    App->RegisterLevels(KorviLevels());
    App->RegisterDatabases();
    App->CDbFile = &TKorviGrfDbFile::Open;
    App->MaskDlgForLevel = Masks.Factory();
  }
  void TearDown() override {
    App = nullptr;
    Env->Layer->File = nullptr;
    File = nullptr;
    UdrzbaLevels.reset();
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  Ref<IGrfObject> Area(std::uint16_t Level, std::int32_t Number, const TDynCoordFArray& Ring, bool Store = true) {
    auto a = MakeRef<tObjArea>();
    a->SetElementCount(1);
    a->SetElementCoords(0, Ring);
    a->SetIdt(TGrfIdt::Make(3, Level, 0, Number));
    if (Store) {
      EXPECT_TRUE(File->ObjectInsert(Ref<IMapObject>(a), true));
    }
    return a;
  }
  // A slope area of the class text.
  void Slope(std::int32_t Number, const TDynCoordFArray& Ring, const char* Sklon) {
    Ref<IGrfObject> a = Area(20, Number, Ring, false);
    a->SetAppData("Sklon", Sklon);
    EXPECT_TRUE(File->ObjectInsert(Ref<IMapObject>(a), true));
  }
  Ref<IGrfObject> Tree(std::int32_t Number, double X, double Y) {
    auto p = MakeRef<TObjPoint>();
    p->SetIdt(TGrfIdt::Make(1, 30, 0, Number));
    p->SetOrigin(TMapCoordF{Y0 + Y, X0 + X});
    EXPECT_TRUE(File->ObjectInsert(Ref<IMapObject>(p), true));
    return p;
  }
  Ref<IKorviGrfDbFile> Table(std::uint16_t Level) {
    Ref<IDbFile> db = App->PrimaryWorkDatabase(Level, true, true);
    return Ref<IKorviGrfDbFile>(dynamic_cast<IKorviGrfDbFile*>(db.get()));
  }
  bool Admin(TDBAction Action, Ref<IGrfObject> Obj) {
    std::string log;
    return App->DbAdmin(Action, Obj, log);
  }

  Ref<apptest::TEnvDouble> Env = MakeRef<apptest::TEnvDouble>();
  Ref<IGrfFile> File;
  Ref<TRecordsApp> App;
  TMasks Masks;
};

TEST_F(Records, CreationCarriesStreetPlaceAreaAndSlopeSplit) {
  Area(10, 4, Box(0, 0, 6, 20));    // holds 20 m² of the lawn
  Area(10, 7, Box(6, 0, 20, 20));   // holds 80 m²: the lawn belongs here
  Slope(1, Box(0, 0, 30, 3), "1");
  Ref<IGrfObject> lawn = Area(80, 9, Box(4, 0, 10, 10));
  lawn->SetAppData("StreetNumber", "12");
  lawn->SetAppData("Crossing1", "3");
  lawn->SetAppData("Crossing2", "x");
  App->LocateCadaster = [](const Ref<IGrfObject>&, double Share) { return Share == 0.5 ? 55 : -1; };
  App->LocateDistrict = [](const Ref<IGrfObject>&, double) { return 66; };
  Masks.Answer = {{80, true}, {10, true}};
  Masks.Stored[7].Spravce = 1;
  Masks.Stored[7].Udrzovatel = 2;
  Masks.Stored[7].Trida = 3;

  EXPECT_TRUE(Admin(dbaCreate, lawn));
  ASSERT_EQ(Masks.Calls.size(), 1u);
  const TMaskCall& c = Masks.Calls[0];
  EXPECT_EQ(c.Level, 80);
  EXPECT_EQ(c.Action, matCreate);
  EXPECT_EQ(c.Carry.LapInfo.StreetNumber, 12);
  EXPECT_EQ(c.Carry.LapInfo.StreetLap.Crossing1, 3);
  EXPECT_EQ(c.Carry.LapInfo.StreetLap.Crossing2, 0);
  EXPECT_EQ(c.Carry.Cadaster, 55);
  EXPECT_EQ(c.Carry.District, 0);  // a lawn takes its district only while it is a maintained level
  EXPECT_EQ(c.Carry.Oblast, 7);
  EXPECT_EQ(Masks.Carried, (std::vector<TGrfIdt>{TGrfIdt::Make(3, 10, 0, 7)}));
  EXPECT_EQ(c.Carry.Spravce, 1);
  EXPECT_EQ(c.Carry.Udrzovatel, 2);
  EXPECT_EQ(c.Carry.Trida, 3);
  EXPECT_EQ(c.Carry.Svz, (TWCE_CountUnitsMeasure{70, 30, 0}));
  EXPECT_EQ(App->LocOblast(), 7);
  EXPECT_DOUBLE_EQ(App->OblSize(), 0.8);
  EXPECT_TRUE(App->Warnings.empty());

  // The mask's answer is the action's; with the maintained levels declared the district comes too.
  Masks.Calls.clear();
  Masks.Answer[80] = false;
  UdrzbaLevels.set(80);
  EXPECT_FALSE(Admin(dbaPresetCreate, lawn));
  ASSERT_EQ(Masks.Calls.size(), 1u);
  EXPECT_EQ(Masks.Calls[0].Carry.District, 66);
}

TEST_F(Records, AreaMembership) {
  Masks.Answer = {{30, true}};
  // No area in the file yet: said once what that means and what to do, area 0, and the masks
  // still open.
  Ref<IGrfObject> alone = Tree(1, 100, 100);
  EXPECT_TRUE(Admin(dbaCreate, alone));
  EXPECT_TRUE(Admin(dbaCreate, Tree(5, 110, 100)));
  EXPECT_EQ(App->Warnings, (std::vector<std::string>{"Příslušnost k oblasti zeleně\\Žádná oblast: " +
                                                     std::string(TKorviGrfAppInterface::NoAreaText)}));
  EXPECT_NE(std::string(TKorviGrfAppInterface::NoAreaText).find("Křížový test"), std::string::npos);
  ASSERT_EQ(Masks.Calls.size(), 2u);
  EXPECT_EQ(Masks.Calls[0].Carry.Oblast, 0);
  // Outside the areas the file has: the warning each time, with what can be done.
  Area(10, 20, Box(500, 500, 5, 5));
  App->Warnings.clear();
  EXPECT_TRUE(Admin(dbaCreate, Tree(6, 120, 100)));
  EXPECT_EQ(App->Warnings, (std::vector<std::string>{"Příslušnost k oblasti zeleně: " +
                                                     std::string(TKorviGrfAppInterface::OutsideAreasText)}));
  EXPECT_EQ(std::string(TKorviGrfAppInterface::OutsideAreasText).rfind("Nepodařilo se zjistit příslušnost k oblasti !", 0), 0u);
  EXPECT_EQ(Masks.Calls.back().Carry.Oblast, 0);
  // Without the message the look-up refuses, and the area found before is dropped.
  TCarryRec carry;
  carry.Oblast = 5;
  EXPECT_FALSE(App->DohledaniOblasti(alone, carry, false));
  EXPECT_EQ(carry.Oblast, 0);

  // A lawn shared equally by two areas belongs to the first read; without an area mask the
  // area's administrator, maintainer and class stay as they were.
  Area(10, 3, Box(0, 0, 5, 10));
  Area(10, 2, Box(5, 0, 5, 10));
  Ref<IGrfObject> lawn = Area(80, 1, Box(3, 0, 4, 4), false);
  carry = TCarryRec{};
  carry.Spravce = 9;
  EXPECT_TRUE(App->DohledaniOblasti(lawn, carry, false));
  std::vector<std::int32_t> read;
  File->ReadObjectsRect(pmNone, "", {3}, {10}, roLevel, lawn->Rect(0), "", TMapSpread{},
                        [&](const Ref<IGrfObject>& A) { read.push_back(A->Number()); });
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(carry.Oblast, read[0]);
  EXPECT_DOUBLE_EQ(App->OblSize(), 0.5);
  EXPECT_EQ(carry.Spravce, 9);
  // A tree in an area; areas and slope areas themselves belong to no area.
  Ref<IGrfObject> tree = Tree(2, 1, 1);
  EXPECT_TRUE(App->DohledaniOblasti(tree, carry, false));
  EXPECT_EQ(carry.Oblast, 3);
  Ref<IGrfObject> area = Area(10, 9, Box(0, 0, 1, 1), false);
  carry = TCarryRec{};
  EXPECT_TRUE(App->DohledaniOblasti(area, carry, false));
  EXPECT_EQ(carry.Oblast, 0);
  // Without a work file nothing is looked up.
  Env->Layer->File = nullptr;
  EXPECT_TRUE(App->DohledaniOblasti(tree, carry, false));
  EXPECT_EQ(carry.Oblast, 0);
}

// A tree drawn before its park and moved into it belongs to the park, as one created there; moved
// out of every area it belongs to none (the carry says so, and no warning comes).
TEST_F(Records, AMoveFindsTheAreaAsCreationDoes) {
  Masks.Answer = {{30, true}};
  Ref<IGrfObject> tree = Tree(7, 100, 100);
  EXPECT_TRUE(Admin(dbaCreate, tree));
  EXPECT_EQ(Masks.Calls.back().Carry.Oblast, 0);
  Area(10, 4, Box(0, 0, 20, 20));
  App->Warnings.clear();
  struct TCase {
    const char* Name;
    double Y, X;
    std::int32_t Oblast;
  };
  for (const TCase& c : {TCase{"into the park", 5, 5, 4}, TCase{"within it", 15, 15, 4},
                         TCase{"out of it", 300, 300, KorviCarryNoOblast}}) {
    SCOPED_TRACE(c.Name);
    QueryInterface<IGrfPoint>(tree)->SetOrigin(TMapCoordF{Y0 + c.Y, X0 + c.X});
    EXPECT_TRUE(Admin(dbaGrfEdit, tree));
    EXPECT_EQ(Masks.Calls.back().Action, matCarry);
    EXPECT_EQ(Masks.Calls.back().Carry.Oblast, c.Oblast);
  }
  EXPECT_TRUE(App->Warnings.empty());
}

TEST_F(Records, EachActionRunsTheMaskInItsMode) {
  Area(10, 1, Box(0, 0, 50, 50));
  Slope(1, Box(0, 0, 50, 50), "2");
  App->LocateCadaster = [](const Ref<IGrfObject>&, double) { return 55; };
  App->LocateDistrict = [](const Ref<IGrfObject>&, double) { return 66; };
  UdrzbaLevels.set(80);
  Masks.Answer = {{80, false}, {10, true}};
  struct TCase {
    TDBAction Action;
    std::uint16_t Level;
    bool Called;
    TMaskActionType Mode;
    bool Result;
    std::int32_t Cadaster, District, Oblast;
    bool Areas;
  };
  const TCase cases[] = {
      {dbaCreate, 80, true, matCreate, false, 55, 66, 1, true},
      {dbaGrfEdit, 80, true, matCarry, false, 55, 66, 1, true},  // a move finds the area as creation does
      {dbaStnConnect, 80, true, matCarry, false, 0, 0, 0, true},
      {dbaDbEdit, 80, true, matEdit, false, 55, 0, 0, true},
      {dbaDbEdit, 10, true, matEdit, true, 0, 0, 0, false},
      {dbaDbShow, 80, true, matShow, true, 0, 0, 0, false},
      {dbaInfo, 80, false, matShow, true, 0, 0, 0, false},
      {dbaCreate, 160, false, matShow, true, 0, 0, 0, false},  // no attribute table
      {dbaCreate, 90, false, matShow, true, 0, 0, 0, false},   // no mask: the action goes on
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(std::to_string(t.Action) + " on level " + std::to_string(t.Level));
    Masks.Calls.clear();
    Ref<IGrfObject> obj = Area(t.Level, 1, Box(10, 10, 2, 2), false);
    obj->SetAppData("StreetNumber", "4");
    std::string why;
    EXPECT_EQ(App->DbAdmin(t.Action, obj, why), t.Result);
    // A refusal says what became of the object: the layer shows the text as its warning.
    const std::string name = App->ObjectName(Ref<IMapObject>(obj));
    const std::map<TMaskActionType, std::string> said{
        {matCreate, "Objekt " + name + " nebyl založen: jeho záznam nebyl uložen."},
        {matCarry, "Záznam objektu " + name + " nejde zapsat, změna se neukládá."},
        {matEdit, "Záznam objektu " + name + " zůstává beze změny."}};
    EXPECT_EQ(why, t.Result ? std::string() : said.at(t.Mode));
    ASSERT_EQ(Masks.Calls.size(), t.Called ? 1u : 0u);
    if (!t.Called) continue;
    const TCarryRec& c = Masks.Calls[0].Carry;
    EXPECT_EQ(Masks.Calls[0].Action, t.Mode);
    EXPECT_EQ(c.LapInfo.StreetNumber, t.Action == dbaDbShow ? 0 : 4);
    EXPECT_EQ(c.Cadaster, t.Cadaster);
    EXPECT_EQ(c.District, t.District);
    EXPECT_EQ(c.Oblast, t.Oblast);  // looked up on creation and after a geometry edit
    EXPECT_EQ(c.Svz, t.Areas ? (TWCE_CountUnitsMeasure{0, 0, 4}) : (TWCE_CountUnitsMeasure{}));
  }
}

TEST_F(Records, StoredAreasAreRoundedAndKeptWhenTheWorkFileIsMissing) {
  // 2.345 m²: 2.35 on creation, 2.34 when a split or join recomputes the record.
  Ref<IGrfObject> lawn = Area(80, 1, Box(0, 0, 1, 2.345), false);
  TCarryRec carry;
  App->VypocetVymer(lawn, carry);
  EXPECT_EQ(carry.Svz, (TWCE_CountUnitsMeasure{2.35, 0, 0}));
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(KorviDatabase(80)->Rec.RecordSize), 0);
  App->RecomputeRecordAreas(lawn, rec.data());
  EXPECT_DOUBLE_EQ(KorviRecDouble(rec.data(), 80, "Svaz1"), 2.34);
  EXPECT_DOUBLE_EQ(KorviRecDouble(rec.data(), 80, "Vymera"), 2.34);

  // A slope part of 0.004 m² is stored as 0.
  Ref<IGrfObject> bed = Area(80, 2, Box(100, 0, 10, 10), false);
  Slope(1, Box(100, 0, 0.04, 0.1), "1");
  carry = TCarryRec{};
  App->VypocetVymer(bed, carry);
  EXPECT_EQ(carry.Svz, (TWCE_CountUnitsMeasure{100, 0, 0}));

  // Without the work file the carry carries nothing and the record keeps its areas.
  Env->Layer->File = nullptr;
  carry = TCarryRec{};
  carry.Svz = {1, 2, 3};
  App->VypocetVymer(bed, carry);
  EXPECT_EQ(carry.Svz, (TWCE_CountUnitsMeasure{1, 2, 3}));
  KorviSetRecDouble(rec.data(), 80, "Svaz1", 7.5);
  App->RecomputeRecordAreas(bed, rec.data());
  EXPECT_DOUBLE_EQ(KorviRecDouble(rec.data(), 80, "Svaz1"), 7.5);
  ASSERT_EQ(App->Warnings.size(), 2u);
  EXPECT_EQ(App->Warnings[0].rfind("Výpočet výměr dle svažitosti: Nepodařilo se otevřít pracovní soubor", 0), 0u)
      << App->Warnings[0];
}

TEST_F(Records, RecomputedFieldsByLevel) {
  // An object of 100 m², 10 m² of it in slope class 1; shrubs over its left 20 m² and a lawn
  // under its right 20 m², each with 2 m² in the slope.
  Slope(1, Box(0, 0, 100, 1), "1");
  Area(60, 1, Box(0, 0, 2, 10));
  Area(80, 1, Box(8, 0, 2, 10));
  struct TCase {
    std::uint16_t Level;
    std::map<std::string, double> Fields;
  };
  const TCase cases[] = {
      {40, {{"Vymera", 60}, {"Svaz1", 54}, {"Svaz2", 6}, {"Svaz3", 0}, {"VymeraK", 20}, {"SvazK1", 18},
            {"SvazK2", 2}, {"SvazK3", 0}, {"VymeraT", 20}, {"SvazT1", 18}, {"SvazT2", 2}, {"SvazT3", 0}}},
      {60, {{"Vymera", 100}, {"Svaz1", 90}, {"Svaz2", 10}, {"VymeraS", 0}, {"SvazS1", 0}}},
      {80, {{"Vymera", 80}, {"Svaz1", 72}, {"Svaz2", 8}, {"Svaz3", 0}, {"SvazSK1", 18}, {"SvazSK2", 2}, {"SvazSK3", 0}}},
      {61, {{"Vymera", 100}, {"Svaz1", 90}, {"Svaz2", 10}, {"Svaz3", 0}}},
      {111, {{"Vymera", 100}}},
      {142, {{"VymeraGr", 100}, {"VymeraMer", 100}}},
      {10, {}},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Level);
    Ref<IGrfObject> obj = Area(t.Level, 5, Box(0, 0, 10, 10), false);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(KorviDatabase(t.Level)->Rec.RecordSize), 0xEE);
    const std::vector<std::uint8_t> before = rec;
    App->RecomputeRecordAreas(obj, rec.data());
    if (t.Fields.empty()) {
      EXPECT_EQ(rec, before);
    }
    for (const auto& [field, value] : t.Fields)
      EXPECT_DOUBLE_EQ(KorviRecDouble(rec.data(), t.Level, field), value) << field;
  }
  // Not an area, or no record: nothing happens.
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(KorviDatabase(30)->Rec.RecordSize), 0xEE);
  const std::vector<std::uint8_t> before = rec;
  App->RecomputeRecordAreas(Tree(1, 0, 0), rec.data());
  EXPECT_EQ(rec, before);
  App->RecomputeRecordAreas(Area(80, 7, Box(0, 0, 1, 1), false), nullptr);
}

TEST_F(Records, DeletingATreeMayKeepItAsFelled) {
  Ref<IKorviGrfDbFile> trees = Table(30);
  ASSERT_TRUE(trees);
  const auto storeTree = [&](std::int32_t Number) {
    Ref<IGrfObject> t = Tree(Number, 3, 4);
    std::vector<std::uint8_t> r(static_cast<std::size_t>(KorviDatabase(30)->Rec.RecordSize), 0);
    SetDbRecIdt(r.data(), t->Idt());
    JivSlotSetText(r.data() + KorviRecordOffset(KorviDatabase(30)->Rec, "Comment"), "u plotu");
    KorviSetRecInt32(r.data(), 30, "Oblast", 7);
    KorviSetRecInt32(r.data(), 30, "Udrzovatel", 12);
    KorviSetRecInt32(r.data(), 30, "Street", 31);
    KorviSetRecDouble(r.data(), 30, "DatumVysadby", 40000);
    KorviSetRecInt32(r.data(), 30, "Taxon", 77);
    KorviSetRecDouble(r.data(), 30, "ObvodKmene", 123.5);
    KorviSetRecDouble(r.data(), 30, "Vyska", 17);
    JivSlotSetText(r.data() + KorviRecordOffset(KorviDatabase(30)->Rec, "InvCislo"), "S-0042");
    EXPECT_TRUE(trees->Write(r.data()));
    trees->RecordNull(r.data());
    return t;
  };
  std::vector<std::string> links;
  App->CopyDocumentLinks = [&](const std::string& Db, const std::string& Pw, const std::string& Table,
                               const TGrfIdt& From, const TGrfIdt& To) {
    links.push_back(Db + "|" + Pw + "|" + Table + "|" + GrfIdtText(From) + "|" + GrfIdtText(To));
  };
  int redrawn = 0;
  App->RedrawObject = [&](const Ref<IGrfObject>& O) { redrawn += O->Level() == 126; };

  // Declined: the record goes, nothing is copied.
  Ref<IGrfObject> first = storeTree(1);
  EXPECT_TRUE(Admin(dbaDelete, first));
  EXPECT_EQ(App->Questions, (std::vector<std::string>{
                                "Kopírování\\Rušeného stromu do kácených stromů: Zkopírovat rušený strom do kácených stromů ?"}));
  EXPECT_FALSE(trees->Exists(first->Idt()));
  EXPECT_EQ(File->CountSpecif(0, 126), 0);

  // Accepted: a felled tree with the same place, base data, number, taxon and girth.
  App->ConfirmAnswer = true;
  Ref<IGrfObject> second = storeTree(2);
  Env->User = 5;
  Table(126);  // the felled trees' table open before the count of texts
  const std::size_t texts = JivRefLiveCount();
  EXPECT_TRUE(Admin(dbaDelete, second));
  // The copy's record buffers gave back the texts they held.
  EXPECT_EQ(JivRefLiveCount(), texts);
  EXPECT_TRUE(App->Errors.empty()) << App->Errors.front();
  EXPECT_FALSE(trees->Exists(second->Idt()));
  std::vector<Ref<IGrfObject>> felledObjects;
  File->ReadObjectsSpecif(pmNone, "", 0, 126, "", [&](const Ref<IGrfObject>& O) { felledObjects.push_back(O); });
  ASSERT_EQ(felledObjects.size(), 1u);
  const Ref<IGrfObject>& copy = felledObjects[0];
  EXPECT_EQ(copy->Kind(), 1);
  EXPECT_EQ(copy->Origin().X, X0 + 3);
  EXPECT_EQ(copy->Origin().Y, Y0 + 4);
  EXPECT_EQ(copy->GetStyle(0), "126\\12");
  EXPECT_TRUE(copy->IdtHistory().empty());
  EXPECT_EQ(redrawn, 1);
  EXPECT_EQ(links, (std::vector<std::string>{"DATA||PARK_Doc|" + GrfIdtText(second->Idt()) + "|" + GrfIdtText(copy->Idt())}));
  Ref<IKorviGrfDbFile> felled = Table(126);
  ASSERT_TRUE(felled);
  std::vector<std::uint8_t> r(static_cast<std::size_t>(KorviDatabase(126)->Rec.RecordSize), 0);
  ASSERT_TRUE(felled->Read(copy->Idt(), r.data(), true));
  EXPECT_EQ(DbRecIdt(r.data()), copy->Idt());
  EXPECT_EQ(JivSlotText(r.data() + KorviRecordOffset(KorviDatabase(126)->Rec, "Comment")), "u plotu");
  EXPECT_EQ(JivSlotText(r.data() + KorviRecordOffset(KorviDatabase(126)->Rec, "InvCislo")), "S-0042");
  EXPECT_EQ(KorviRecInt32(r.data(), 126, "Oblast"), 7);
  EXPECT_EQ(KorviRecInt32(r.data(), 126, "Street"), 31);
  EXPECT_EQ(KorviRecDouble(r.data(), 126, "DatumVysadby"), 40000);
  EXPECT_EQ(KorviRecInt32(r.data(), 126, "Taxon"), 77);
  EXPECT_EQ(KorviRecDouble(r.data(), 126, "ObvodKmene"), 123.5);
  EXPECT_EQ(KorviRecInt32(r.data(), 126, "CreationUser"), 5);
  EXPECT_EQ(KorviRecInt32(r.data(), 126, "UpdateUser"), 5);
  EXPECT_GT(KorviRecDouble(r.data(), 126, "CreationTime"), 40000);
  felled->RecordNull(r.data());

  // A tree without a record cannot be copied: the error, and the deletion goes on.
  Ref<IGrfObject> third = Tree(3, 9, 9);
  EXPECT_TRUE(Admin(dbaDelete, third));
  ASSERT_EQ(App->Errors.size(), 1u);
  EXPECT_EQ(App->Errors[0], "Nepodařilo se zkopírovat rušený strom " + GrfIdtText(third->Idt()) + "\ndo kácených stromů !");
  // Without a work file nothing is copied and nothing is reported.
  Ref<IGrfObject> fourth = storeTree(4);
  Env->Layer->File = nullptr;
  EXPECT_TRUE(Admin(dbaDelete, fourth));
  EXPECT_EQ(App->Errors.size(), 1u);
  EXPECT_FALSE(trees->Exists(fourth->Idt()));
  Env->Layer->File = File;

  // Other levels delete their record without a question.
  App->Questions.clear();
  Ref<IKorviGrfDbFile> lawns = Table(80);
  ASSERT_TRUE(lawns);
  Ref<IGrfObject> lawn = Area(80, 3, Box(0, 0, 2, 2));
  std::vector<std::uint8_t> l(static_cast<std::size_t>(KorviDatabase(80)->Rec.RecordSize), 0);
  SetDbRecIdt(l.data(), lawn->Idt());
  ASSERT_TRUE(lawns->Write(l.data()));
  EXPECT_TRUE(Admin(dbaDelete, lawn));
  EXPECT_FALSE(lawns->Exists(lawn->Idt()));
  EXPECT_TRUE(App->Questions.empty());
}

// A level table whose record deletes fail, as a table the engine refuses a delete in.
class TRefusingDelete : public TKorviGrfDbFile {
public:
  using TKorviGrfDbFile::TKorviGrfDbFile;
  bool Delete(const TGrfIdt&) override { return false; }
  static Ref<IDbFile> Open(const std::string& SessionName, const std::string& Database,
                           const std::string& GrfTableName, const std::string& DbTableName,
                           const std::string& Password, const TjivFields& Fields, const TjivIndices& Indices,
                           const TWizardFields& Wizards, TVersion Version, int RecordSize,
                           TjivTableOpenOptions OpenOptions, TJivError& Error) {
    return OpenAs<TRefusingDelete>(Error, TablesJIV()->SessionOpen(SessionName), OpenOptions,
                                   AppDatabaseInfo(Version, RecordSize), Fields, Indices,
                                   TJivFullName::Make(Database, DbTableName, Password), GrfTableName, Wizards);
  }
};

TEST_F(Records, AFailedRecordDeleteRefusesTheDeletion) {
  Ref<IKorviGrfDbFile> lawns = Table(80);
  ASSERT_TRUE(lawns);
  Ref<IGrfObject> lawn = Area(80, 3, Box(0, 0, 2, 2));
  std::vector<std::uint8_t> l(static_cast<std::size_t>(KorviDatabase(80)->Rec.RecordSize), 0);
  SetDbRecIdt(l.data(), lawn->Idt());
  ASSERT_TRUE(lawns->Write(l.data()));
  App->CDbFile = &TRefusingDelete::Open;
  std::string why;
  EXPECT_FALSE(App->DbAdmin(dbaDelete, lawn, why));
  EXPECT_EQ(why, "Záznam objektu " + GrfIdtText(lawn->Idt()) + " nejde smazat, objekt zůstává beze změny!");
  EXPECT_TRUE(lawns->Exists(lawn->Idt()));
  // An object without a record loses nothing: its deletion goes on.
  Ref<IGrfObject> bare = Area(80, 4, Box(3, 0, 2, 2));
  why.clear();
  EXPECT_TRUE(App->DbAdmin(dbaDelete, bare, why));
  EXPECT_EQ(why, "");
}

TEST_F(Records, StreetLapProposedByTheMask) {
  Ref<IGrfObject> tree = Tree(1, 0, 0);
  TStreetLap lap = MakeStreetLap(8, 9);
  EXPECT_FALSE(App->BeforeStnConnect(tree, lap));
  EXPECT_TRUE(lap.IsNull());
  Masks.Answer = {{30, true}};
  Masks.Stored[1].LapInfo.StreetLap = MakeStreetLap(21, 22);
  EXPECT_TRUE(App->BeforeStnConnect(tree, lap));
  EXPECT_EQ(lap.Crossing1, 21);
  EXPECT_EQ(lap.Crossing2, 22);
  EXPECT_EQ(Masks.Carried, (std::vector<TGrfIdt>{tree->Idt()}));
}

}  // namespace korvi::recordtest
