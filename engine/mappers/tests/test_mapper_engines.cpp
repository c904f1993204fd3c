// Record and field mapper engines: a conversion run over the records of an old table into the
// layout of a new one, with defaults, nulls, the data-loss actions, auto-increment fields and
// the text of a failing record.

#include <functional>

#include "MapperTestKit.h"
#include "engine/base/nxsdDefaultValueDescriptors.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "engine/mappers/nxsrMapperEngine.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class TCursor : public InxMapperCursor {
public:
  TCursor(TTable& aTable, std::string aName) : FTable(aTable), FName(std::move(aName)) {}
  TnxBaseTableDescriptor* TableDescriptor() override { return &FTable.Dict(); }
  std::string FullName() override { return FName; }
  std::uint32_t sbcAutoIncGet() override { return AutoInc; }
  void sbcAutoIncSetDirect(std::uint32_t aValue) override {
    AutoInc = aValue;
    ++AutoIncSets;
  }
  std::string UserName() const override { return "novak"; }
  bool IsServerCursor() const override { return true; }
  std::uint32_t AutoInc = 0;
  int AutoIncSets = 0;

private:
  TTable& FTable;
  std::string FName;
};

// An old and a new table and a run between them.
struct TRun {
  TTable Old, New;
  TCursor Source{Old, "Stara"}, Target{New, "Nova"};
  TnxRecordMapperDescriptor Desc;
  std::unique_ptr<TnxBaseRecordMapperEngine> Engine;

  TnxFieldDescriptor* OldField(const std::string& aName, TnxFieldType aType, std::int32_t aUnits = 0) {
    return Old.Fields().AddField(aName, "", aType, aUnits, 0, false);
  }
  TnxFieldDescriptor* NewField(const std::string& aName, TnxFieldType aType, std::int32_t aUnits = 0) {
    return New.Fields().AddField(aName, "", aType, aUnits, 0, false);
  }
  void Start() {
    Engine = TnxBaseRecordMapperEngine::CreateFor(&Desc, &Source, &Target);
    Engine->BeforeFirstRecord();
  }
  TBytes OldRecord(const std::function<void(TBytes&)>& aFill) {
    TBytes r(static_cast<std::size_t>(Old.Fields().RecordLength()));
    Old.Fields().InitRecord(r.data());
    aFill(r);
    return r;
  }
  void SetOld(TBytes& r, const std::string& aName, const TBytes& aValue) {
    std::int32_t i = Old.Fields().GetFieldFromName(aName);
    std::memcpy(r.data() + Old.Fields().FieldDescriptor(i)->Offset(), aValue.data(), aValue.size());
    Old.Fields().SetRecordFieldNull(i, r.data(), false);
  }
  // Maps one record; answers the code and the new record.
  TnxErrorCode Map(const TBytes& aOld, TBytes& aNew) {
    aNew.assign(static_cast<std::size_t>(New.Fields().RecordLength()), 0);
    New.Fields().InitRecord(aNew.data());
    return Engine->MapRecord(aOld.data(), aNew.data());
  }
  bool IsNull(const TBytes& aNew, const std::string& aName) {
    return New.Fields().IsRecordFieldNull(New.Fields().GetFieldFromName(aName), aNew.data());
  }
  TBytes Get(const TBytes& aNew, const std::string& aName) {
    TnxFieldDescriptor* f = New.Fields().FieldDescriptor(New.Fields().GetFieldFromName(aName));
    return TBytes(aNew.begin() + f->Offset(), aNew.begin() + f->Offset() + f->Length());
  }
};

std::string LastMessageMapperEngines() {
  TnxErrorCode code = 0;
  std::string msg;
  EnxBaseException::GetLastConvertedException(code, msg);
  return msg;
}

void SetConstDefault(TnxFieldDescriptor* f, const TVariant& aValue) {
  auto* d = static_cast<TnxConstDefaultValueDescriptor*>(f->AddDefaultValue(&TnxConstDefaultValueDescriptor::ItemClass()));
  d->SetAsVariant(aValue);
}

}  // namespace

TEST(MapperEngines, NullsDefaultsAndUnmappedFields) {
  TRun run;
  run.OldField("A", nxtInt32);
  run.NewField("A", nxtInt32);
  SetConstDefault(run.NewField("B", nxtInt32), TVariant(42));
  run.NewField("Plain", nxtInt32);
  SetConstDefault(run.NewField("Mapped", nxtInt32), TVariant(7));
  run.Desc.AddMapping("A", "A", dlaFail);
  run.Desc.AddMapping("A", "Mapped", dlaFail)->SetApplyDefault(true);
  run.Start();

  TBytes rec;
  // A null source value never reaches a converter: the default when it applies, else null.
  EXPECT_EQ(run.Map(run.OldRecord([](TBytes&) {}), rec), 0u);
  EXPECT_TRUE(run.IsNull(rec, "A"));
  EXPECT_EQ(As<std::int32_t>(run.Get(rec, "Mapped")), 7);
  EXPECT_EQ(As<std::int32_t>(run.Get(rec, "B")), 42);  // unmapped with a default
  EXPECT_TRUE(run.IsNull(rec, "Plain"));              // unmapped without one

  EXPECT_EQ(run.Map(run.OldRecord([&](TBytes& r) { run.SetOld(r, "A", Val<std::int32_t>(5)); }), rec), 0u);
  EXPECT_EQ(As<std::int32_t>(run.Get(rec, "A")), 5);
  EXPECT_EQ(As<std::int32_t>(run.Get(rec, "Mapped")), 5);

  // Without defaults for unmapped fields the field stays null.
  TRun quiet;
  quiet.OldField("A", nxtInt32);
  SetConstDefault(quiet.NewField("B", nxtInt32), TVariant(42));
  quiet.Desc.SetApplyDefaultForUnmapped(false);
  quiet.Start();
  EXPECT_EQ(quiet.Map(quiet.OldRecord([](TBytes&) {}), rec), 0u);
  EXPECT_TRUE(quiet.IsNull(rec, "B"));
}

TEST(MapperEngines, DataLossActions) {
  for (TnxDataLossAction a : {dlaFail, dlaNull, dlaBestFit}) {
    TRun run;
    run.OldField("V", nxtNullString, 10);
    SetConstDefault(run.NewField("N", nxtInt8), TVariant(-1));
    run.NewField("M", nxtInt8);
    run.Desc.AddMapping("V", "N", a)->SetApplyDefault(true);
    run.Desc.AddMapping("V", "M", a);
    run.Start();
    TBytes rec;
    TnxErrorCode r = run.Map(run.OldRecord([&](TBytes& x) { run.SetOld(x, "V", Null("300")); }), rec);
    SCOPED_TRACE(ActionName(a));
    if (a == dlaNull) {
      EXPECT_EQ(r, 0u);
      EXPECT_EQ(As<std::int8_t>(run.Get(rec, "N")), -1);  // the default
      EXPECT_TRUE(run.IsNull(rec, "M"));                  // null, bytes cleared
      EXPECT_EQ(run.Get(rec, "M"), TBytes{0});
    } else if (a == dlaBestFit) {
      EXPECT_EQ(r, 0u);
      EXPECT_EQ(As<std::int8_t>(run.Get(rec, "M")), 127);
    } else {
      EXPECT_EQ(r, DBIERR_INVALIDXLATION);
      std::string msg = LastMessageMapperEngines();
      EXPECT_NE(msg.find("Source Field: "), std::string::npos) << msg;
      EXPECT_NE(msg.find("Target Field: "), std::string::npos) << msg;
      EXPECT_NE(msg.find("Source Value: '300'"), std::string::npos) << msg;
      EXPECT_NE(msg.find("Source Table: Stara"), std::string::npos) << msg;
    }
  }
}

TEST(MapperEngines, FailingRecordReportsItsKey) {
  TRun run;
  run.Old.Fields().AddField("Id", "", nxtInt32, 0, 0, true);
  run.OldField("V", nxtInt32);
  run.NewField("V", nxtInt8);
  TnxIndexDescriptor* idx = run.Old.Dict().EnsureIndicesDescriptor()->AddIndex("PK", 0, idNone, "");
  static_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor())->Add(std::string("Id"));
  run.Desc.AddMapping("V", "V", dlaFail);
  run.Start();
  TBytes rec;
  EXPECT_EQ(run.Map(run.OldRecord([&](TBytes& r) {
                      run.SetOld(r, "Id", Val<std::int32_t>(77));
                      run.SetOld(r, "V", Val<std::int32_t>(1000));
                    }),
                    rec),
            DBIERR_INVALIDXLATION);
  std::string msg = LastMessageMapperEngines();
  EXPECT_NE(msg.find("Source Value: 1000"), std::string::npos) << msg;
  EXPECT_NE(msg.find("Source Key (Index: PK): "), std::string::npos) << msg;
  EXPECT_NE(msg.find("77"), std::string::npos) << msg;
  // The next record starts without the old message.
  EXPECT_EQ(run.Map(run.OldRecord([&](TBytes& r) { run.SetOld(r, "V", Val<std::int32_t>(1)); }), rec), 0u);
  EXPECT_EQ(LastMessageMapperEngines(), "");
}

TEST(MapperEngines, AutoIncrementFields) {
  // Unmapped, with defaults: numbered in record order.
  {
    TRun run;
    run.OldField("X", nxtInt32);
    run.NewField("Id", nxtAutoInc);
    run.Start();
    TBytes rec;
    for (std::uint32_t i = 1; i <= 3; ++i) {
      ASSERT_EQ(run.Map(run.OldRecord([](TBytes&) {}), rec), 0u);
      EXPECT_EQ(As<std::uint32_t>(run.Get(rec, "Id")), i);
    }
    run.Engine->BeforeCommit();
    EXPECT_EQ(run.Target.AutoInc, 3u);
  }
  // Unmapped without defaults: an engine that numbers nothing.
  {
    TRun run;
    run.OldField("X", nxtInt32);
    run.NewField("Id", nxtAutoInc);
    run.Desc.SetApplyDefaultForUnmapped(false);
    run.Start();
    TBytes rec;
    run.Map(run.OldRecord([](TBytes&) {}), rec);
    EXPECT_TRUE(run.IsNull(rec, "Id"));
    run.Engine->BeforeCommit();
    EXPECT_EQ(run.Target.AutoInc, 0u);
  }
  // Mapped: values raise the counter (unsigned), nulls numbered from the source's value when
  // the mapping applies defaults.
  for (bool applyDefault : {true, false}) {
    TRun run;
    run.OldField("Id", nxtAutoInc);
    run.NewField("Id", nxtAutoInc);
    run.Desc.AddMapping("Id", "Id", dlaFail)->SetApplyDefault(applyDefault);
    run.Source.AutoInc = 10;
    run.Start();
    EXPECT_EQ(run.Target.AutoInc, 10u);
    TBytes rec;
    run.Map(run.OldRecord([&](TBytes& r) { run.SetOld(r, "Id", Val<std::uint32_t>(3000000000u)); }), rec);
    EXPECT_EQ(run.Target.AutoInc, 3000000000u);
    run.Map(run.OldRecord([](TBytes&) {}), rec);
    if (applyDefault) {
      EXPECT_EQ(As<std::uint32_t>(run.Get(rec, "Id")), 3000000001u);
    } else {
      EXPECT_TRUE(run.IsNull(rec, "Id"));
    }
    run.Engine->BeforeCommit();
    EXPECT_EQ(run.Target.AutoInc, applyDefault ? 3000000001u : 3000000000u);
  }
  // The counter never starts again at zero.
  {
    TRun run;
    run.OldField("Id", nxtAutoInc);
    run.NewField("Id", nxtAutoInc);
    run.Desc.AddMapping("Id", "Id", dlaFail)->SetApplyDefault(true);
    run.Source.AutoInc = 0xFFFFFFFFu;
    run.Start();
    TBytes rec;
    EXPECT_EQ(run.Map(run.OldRecord([](TBytes&) {}), rec), DBIERR_OUTOFRANGE);
  }
}

TEST(MapperEngines, FieldEnginesRunInTargetNameOrder) {
  TRun run;
  run.OldField("S", nxtInt32);
  for (const char* n : {"c", "A", "b"}) run.NewField(n, nxtInt32);
  run.NewField("Auto", nxtAutoInc);
  run.Desc.AddMapping("S", "c", dlaFail);
  run.Desc.AddMapping("S", "A", dlaFail);
  run.Start();
  auto* e = dynamic_cast<TnxRecordMapperEngine*>(run.Engine.get());
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->FieldMapperCount(), 3);
  EXPECT_EQ(dynamic_cast<TnxFieldMapperEngine*>(e->FieldMapper(0))->TargetField()->Name(), "A");
  EXPECT_EQ(dynamic_cast<TnxFieldMapperEngine*>(e->FieldMapper(1))->TargetField()->Name(), "c");
  EXPECT_EQ(dynamic_cast<TnxFieldMapperEngine*>(e->FieldMapper(2))->TargetField()->Name(), "Auto");
}

TEST(MapperEngines, MappingsThatCannotBeMade) {
  auto creationError = [](const std::function<void(TRun&)>& aSetup, TnxErrorCode aCode, const std::string& aText) {
    TRun run;
    run.OldField("S", nxtInt32);
    run.NewField("T", nxtInt32);
    run.NewField("D", nxtDate);
    aSetup(run);
    try {
      run.Start();
      ADD_FAILURE() << "made: " << aText;
    } catch (const EnxBaseException& e) {
      EXPECT_EQ(e.ErrorCode(), aCode) << e.what();
      EXPECT_NE(std::string(e.what()).find(aText), std::string::npos) << e.what();
    }
  };
  creationError([](TRun& r) { r.Desc.AddMapping("S", "Nic", dlaFail); }, 10038, "Field \"Nic\" not in target dictionary");
  creationError([](TRun& r) { r.Desc.AddMapping("Nic", "T", dlaFail); }, 10038, "Field \"Nic\" not in source dictionary");
  creationError([](TRun& r) { r.Desc.AddMapping("S", "D", dlaFail); }, DBIERR_INVALIDXLATION,
                "No valid Field Mapper available.");

  TnxBaseRecordMapperDescriptor bare;
  TTable a, b;
  TCursor ca(a, "a"), cb(b, "b");
  EXPECT_THROW(TnxBaseRecordMapperEngine::CreateFor(&bare, &ca, &cb), EnxBaseRecordMapperEngineException);
}

TEST(MapperEngines, SpecialMapperRegistry) {
  EXPECT_TRUE(TnxBaseFieldMapperEngine::HasSpecialMapper(nxtAutoInc));
  EXPECT_FALSE(TnxBaseFieldMapperEngine::HasSpecialMapper(nxtInt32));
  static const TnxClass otherInfo{"TOtherSpecial", &TnxBaseFieldMapperEngine::StaticClass()};
  static const TnxSpecialFieldMapperClass other{&otherInfo, nullptr};
  EXPECT_THROW(nxRegisterSpecialFieldMapper(other, nxtAutoInc), EnxBaseFieldMapperEngineException);
  EXPECT_NO_THROW(nxRegisterSpecialFieldMapper(TnxFieldMapperEngineAutoInc::Class(), nxtAutoInc));
  nxUnregisterSpecialFieldMapper(other, nxtAutoInc);  // not the registered class: nothing happens
  EXPECT_TRUE(TnxBaseFieldMapperEngine::HasSpecialMapper(nxtAutoInc));
  nxRegisterSpecialFieldMapper(other, nxtInt32);
  EXPECT_TRUE(TnxBaseFieldMapperEngine::HasSpecialMapper(nxtInt32));
  nxUnregisterSpecialFieldMapper(other, nxtInt32);
  EXPECT_FALSE(TnxBaseFieldMapperEngine::HasSpecialMapper(nxtInt32));
}

TEST(MapperEngines, DefaultKindsOfTheTargetField) {
  TRun run;
  run.OldField("S", nxtInt32);
  run.NewField("Who", nxtNullString, 10)->AddDefaultValue(&TnxCurrentUserDefaultValueDescriptor::ItemClass());
  run.NewField("When", nxtDate)->AddDefaultValue(&TnxCurrentDateTimeDefaultValueDescriptor::ItemClass());
  run.NewField("G", nxtGuid)->AddDefaultValue(&TnxAutoGuidDefaultValueDescriptor::ItemClass());
  run.NewField("E", nxtInt32)->AddDefaultValue(&TnxEmptyDefaultValueDescriptor::ItemClass());
  run.Start();
  TBytes rec;
  ASSERT_EQ(run.Map(run.OldRecord([](TBytes&) {}), rec), 0u);
  EXPECT_EQ(NullText(run.Get(rec, "Who")), "novak");
  EXPECT_GT(As<std::int32_t>(run.Get(rec, "When")), 738000);  // a day of this century
  EXPECT_NE(run.Get(rec, "G"), TBytes(16, 0));
  EXPECT_FALSE(run.IsNull(rec, "E"));
  EXPECT_EQ(As<std::int32_t>(run.Get(rec, "E")), 0);
}

TEST(MapperEngines, ConverterByNamesThroughTheCursors) {
  TRun run;
  run.OldField("S", nxtInt16);
  run.NewField("T", nxtInt32);
  TnxMappingMethod m;
  TnxFieldMapperDescriptor good("s", "t", dlaFail);
  TnxBaseFieldMapper::CreateMapper(&run.Source, &run.Target, &good, m);
  EXPECT_TRUE(m.Assigned());
  TnxFieldMapperDescriptor bad("S", "Nic", dlaFail);
  try {
    TnxBaseFieldMapper::CreateMapper(&run.Source, &run.Target, &bad, m);
    FAIL();
  } catch (const EnxBaseFieldMapperException& e) {
    EXPECT_EQ(e.ErrorCode(), 10038u);
  }
}

// A table mapped into the same structure, and into structures that differ in one field at a
// time: the record mapped by the copy plan is byte for byte the record the field engines give,
// for values, nulls, texts ending early, texts that fill their field, bytes left after a text's
// end and short-string lengths beyond the field.
TEST(MapperEngines, TheCopyPlanWritesWhatTheFieldEnginesWrite) {
  struct TField {
    TnxFieldType Type;
    std::int32_t Units;
  };
  const std::vector<TField> same = {{nxtInt8, 0},        {nxtInt16, 0},       {nxtInt32, 0},  {nxtInt64, 0},
                                    {nxtByte, 0},        {nxtWord16, 0},      {nxtWord32, 0}, {nxtBoolean, 0},
                                    {nxtNullString, 12}, {nxtShortString, 9}, {nxtDouble, 0}, {nxtAutoInc, 0},
                                    {nxtNullString, 1}};
  // Each case changes the new table's field at that place (or nothing) and says whether the
  // whole record may still be copied by the plan.
  struct TCase {
    const char* What;
    int Place;
    TField NewField;
    std::uint16_t CodePage;
    std::int32_t DecPl;
    bool Default;
  };
  const std::vector<TCase> cases = {
      {"the same structure", -1, {}, 0, 0, false},
      {"a longer null text", 8, {nxtNullString, 20}, 0, 0, false},
      {"a shorter null text", 8, {nxtNullString, 5}, 0, 0, false},
      {"a longer short text", 9, {nxtShortString, 30}, 0, 0, false},
      {"a shorter short text", 9, {nxtShortString, 4}, 0, 0, false},
      {"a text of another code page", 8, {nxtNullString, 12}, 1252, 0, false},
      {"a text trimmed", 8, {nxtNullString, 12}, 0, 1, false},
      {"a wider integer", 2, {nxtInt64, 0}, 0, 0, false},
      {"a narrower integer", 3, {nxtInt16, 0}, 0, 0, false},
      {"an integer with a default", 2, {nxtInt32, 0}, 0, 0, true},
      {"an integer as text", 1, {nxtNullString, 10}, 0, 0, false},
  };
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TRun run;
    for (std::size_t i = 0; i < same.size(); ++i) {
      const std::string name = "P" + std::to_string(i);
      run.OldField(name, same[i].Type, same[i].Units);
      const TField& nf = int(i) == c.Place ? c.NewField : same[i];
      TnxFieldDescriptor* f = run.New.Fields().AddField(name, "", nf.Type, nf.Units, int(i) == c.Place ? c.DecPl : 0, false);
      if (int(i) == c.Place && c.CodePage) f->AddLocaleDescriptor()->SetOverrideStorageCodepage(c.CodePage);
      if (int(i) == c.Place && c.Default) SetConstDefault(f, TVariant(99));
    }
    run.Desc.MapAllFieldsByName(&run.Old.Fields(), &run.New.Fields(), dlaNull);
    run.Start();
    auto* e = dynamic_cast<TnxRecordMapperEngine*>(run.Engine.get());
    ASSERT_NE(e, nullptr);
    // Only engines of the standard classes are planned; every case here has them.
    EXPECT_TRUE(e->CopiesByPlan());
    for (int r = 0; r < 400; ++r) {
      TBytes old = run.OldRecord([&](TBytes& rec) {
        // Every byte at random, then each field's null flag at random: a null field's bytes and
        // a text's bytes after its end are whatever they happen to be.
        for (std::size_t b = 0; b < static_cast<std::size_t>(run.Old.Fields().LogicalRecordLength()); ++b)
          rec[b] = static_cast<std::uint8_t>(next());
        for (std::int32_t f = 0; f < run.Old.Fields().FieldCount(); ++f) {
          TnxFieldDescriptor* d = run.Old.Fields().FieldDescriptor(f);
          std::uint8_t* v = rec.data() + d->Offset();
          if (d->FieldType() == nxtNullString && d->Length() > 1 && next() % 3 != 0)
            v[next() % static_cast<std::uint32_t>(d->Length())] = 0;  // else no end within the field
          if (d->FieldType() == nxtShortString && next() % 2 == 0)
            v[0] = static_cast<std::uint8_t>(next() % static_cast<std::uint32_t>(d->Length()));
          if (d->FieldType() == nxtDouble) {
            double x = static_cast<double>(next() % 100000) / 7.0;
            std::memcpy(v, &x, sizeof x);
          }
          run.Old.Fields().SetRecordFieldNull(f, rec.data(), next() % 4 == 0);
        }
      });
      TBytes byPlan, byEngines;
      e->SetCopyPlan(true);
      const TnxErrorCode planCode = run.Map(old, byPlan);
      const std::string planMessage = LastMessageMapperEngines();
      e->SetCopyPlan(false);
      ASSERT_FALSE(e->CopiesByPlan());
      const TnxErrorCode engineCode = run.Map(old, byEngines);
      ASSERT_EQ(planCode, engineCode) << "record " << r;
      if (engineCode != 0) {
        EXPECT_EQ(planMessage, LastMessageMapperEngines()) << "record " << r;
      }
      ASSERT_EQ(byPlan, byEngines) << "record " << r;
    }
  }
}
