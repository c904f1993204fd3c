#pragma once
// The kit of the tests that carry objects between application files on the engine (the export
// into an application file and the complete import): an application with a level of trees whose
// records lie in "_STR" (the height in "Vyska") and a level of hedges without a database, the park
// "DATA"/"PARK" to take them from, and the helpers that make trees, hedges, point definitions and
// records and read them back.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "exchange/tests/ExchangeTestKit.h"
#include "layers/grf/S_DbFile.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "ui/T_CollisionDlg.h"

namespace korvi::exchangetest {

constexpr std::uint16_t Trees = 5;   // points with records
constexpr std::uint16_t Hedges = 6;  // lines, no database

// The application of the tests, which keeps the renumbering it was told of (by an export or by
// an import) as pairs of old and new numbers.
class TAppFileApp : public apptest::TTestApp {
public:
  using TTestApp::TTestApp;
  std::vector<std::pair<std::int32_t, std::int32_t>> Changed;
  void ExportGrfChangedIdt(const TGrfIdt& OldIdt, const TGrfIdt& NewIdt) override {
    Changed.emplace_back(OldIdt.Number, NewIdt.Number);
  }
  void ImportChangedIdt(const TGrfIdt& OldIdt, const TGrfIdt& NewIdt) override {
    Changed.emplace_back(OldIdt.Number, NewIdt.Number);
  }
};

// The collision dialog's answers in turn ("Přeskočit" once they run out), and what was asked.
struct TCollisionScript {
  std::vector<TCollisionSolution> Answers;
  std::vector<std::string> Asked;
  TCollisionSolution Answer(const std::string& TableName, const std::string& Text) {
    Asked.push_back(TableName + ": " + Text);
    if (Answers.empty()) return csSkip;
    const TCollisionSolution a = Answers.front();
    Answers.erase(Answers.begin());
    return a;
  }
};

class AppFileFixture : public ExchangeFixture {
protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    SetSilentMode(true);
    F.Env->Layer->WorkDb = "DATA";
    App = MakeRef<TAppFileApp>(F.Env);
    App->RegisterLevelSections({{"ZEL", "Zeleň", "PARK"}});
    App->RegisterLevel(apptest::Level(Trees, "Zeleň\\Stromy"));
    App->RegisterLevel(apptest::Level(Hedges, "Zeleň\\Živé ploty"));
    TjivIndex idt;
    idt.Name = "Idt";
    idt.Definition = "Kind;Level;Specif;Number";
    idt.Primary = true;
    idt.Unique = true;
    App->RegisterDatabase(Trees, "_STR", TVersion(0x0102), 15,
                          {TjivField::Make("Kind", "", jivByte, 1, fmData, ""),
                           TjivField::Make("Level", "", jivWord16, 2, fmData, ""),
                           TjivField::Make("Specif", "", jivInt32, 4, fmData, ""),
                           TjivField::Make("Number", "", jivInt32, 4, fmData, ""),
                           TjivField::Make("Vyska", "", jivInt32, 4, fmData, "")},
                          {idt}, TWizardFields(5), "");
    TJivError e;
    Park = TGrfFile::Open("DATA", "PARK", "", true, e);
    ASSERT_TRUE(Park) << e.ToString();
  }
  void TearDown() override {
    Park = nullptr;
    App = nullptr;
    ExchangeFixture::TearDown();
  }

  // A tree of the trees' level at Y, drawn with point definition Def (of the file itself, or of
  // the file that the link Link names).
  void Tree(const Ref<IGrfFile>& File, std::int32_t Number, double Y, std::int32_t Def = 0,
            const std::string& Link = "") {
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin({Y, 1000000.0 + Number});
    p->SetIdt(TGrfIdt::Make(1, Trees, 0, Number));
    p->SetDefNumber(Def);
    p->SetDefLink(Link);
    ASSERT_TRUE(File->ObjectInsert(Ref<IMapObject>(p), false)) << Number;
  }
  void Hedge(const Ref<IGrfFile>& File, std::int32_t Number, std::int32_t Specif = 0) {
    auto l = MakeRef<TObjLine>();
    l->SetElements({{TMapCoordF{700000, 1000000}, TMapCoordF{700010, 1000010}}});
    l->SetIdt(TGrfIdt::Make(2, Hedges, Specif, Number));
    ASSERT_TRUE(File->ObjectInsert(Ref<IMapObject>(l), false)) << Number;
  }
  // A point definition; a left edge of 0 or more tells it from another of the same number.
  void PointDef(const Ref<IGrfFile>& File, std::int32_t Number, float Left = -1) {
    auto d = MakeRef<tObjPointDef>();
    d->SetIdt(TGrfIdt::Make(134, 0, 0, Number));
    if (Left >= 0) d->SetLeft(Left);
    ASSERT_TRUE(File->ObjectWrite(Ref<IMapObject>(d), true)) << Number;
  }
  // The left edge of a file's point definition; -1 when the file has none of that number.
  static float PointDefLeft(const Ref<IGrfFile>& File, std::int32_t Number) {
    const Ref<IObjPointDef> d = QueryInterface<IObjPointDef>(File->ObjectRead(TGrfIdt::Make(134, 0, 0, Number)));
    return d ? d->Left() : -1.0f;
  }
  // The record of a tree in a file's "_STR" part: its height.
  void Record(const std::string& Db, const std::string& Table, std::int32_t Number, std::int32_t Vyska) {
    TJivError e;
    const TGrfAppDatabaseRec d = App->GetDatabaseRec(App->GetPrimaryDatabaseIndex(Trees));
    Ref<IDbFile> db = TDbFile::Open(Db, Table, Table + "_STR", "", d.FieldDef, d.IndexDef, d.WizardDef, d.Version,
                                    d.RecordSize, true, e);
    ASSERT_TRUE(db) << e.ToString();
    std::vector<std::uint8_t> r(15, 0);
    SetDbRecIdt(r.data(), TGrfIdt::Make(1, Trees, 0, Number));
    std::memcpy(r.data() + 11, &Vyska, 4);
    ASSERT_TRUE(db->Write(r.data()));
  }
  // The heights of a file's records by number.
  std::map<std::int32_t, std::int32_t> Records(const std::string& Db, const std::string& Table) {
    std::map<std::int32_t, std::int32_t> out;
    TJivError e;
    const TGrfAppDatabaseRec d = App->GetDatabaseRec(App->GetPrimaryDatabaseIndex(Trees));
    Ref<IDbFile> db = TDbFile::Open(Db, Table, Table + "_STR", "", d.FieldDef, d.IndexDef, d.WizardDef, d.Version,
                                    d.RecordSize, false, e);
    if (!db) return out;
    db->ReadRecords(pmNone, "", "", false, rdForward, [&](void* Rec) {
      std::int32_t v = 0;
      std::memcpy(&v, static_cast<const std::uint8_t*>(Rec) + 11, 4);
      out[DbRecIdt(Rec).Number] = v;
    });
    return out;
  }
  // The drawing objects of a file: the Y of a tree (-1 for another kind), by level and number.
  static std::map<std::pair<std::uint16_t, std::int32_t>, double> Objects(const Ref<IGrfFile>& File) {
    std::map<std::pair<std::uint16_t, std::int32_t>, double> out;
    const TGrfReadProc proc = [&](const Ref<IGrfObject>& O) {
      out[{O->Level(), O->Idt().Number}] = O->Kind() == 1 ? O->Origin().Y : -1;
    };
    File->ReadObjects(pmNone, "", proc);
    return out;
  }

  apptest::TAppFixture F;
  Ref<TAppFileApp> App;
  TLayerScript Script;
  Ref<IGrfFile> Park;
};

}  // namespace korvi::exchangetest
