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
