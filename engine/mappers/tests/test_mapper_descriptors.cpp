// Mapper descriptors, their stream form and the choice of a converter per pair of field types.

#include <gtest/gtest.h>

#include "MapperTestKit.h"
#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/mappers/nxsdTableMapperDescriptor.h"

using namespace korvi;
using namespace korvi::test;

namespace {

std::string Describe(TnxBaseTableMapperDescriptor& d) {
  std::string s = std::string(d.ClassName()) + "(" + d.Name() + "->" + d.MapTo() + ")";
  if (auto* rm = dynamic_cast<TnxRecordMapperDescriptor*>(d.RecordMapper())) {
    s += "[" + std::string(rm->ApplyDefaultForUnmapped() ? "D" : "-");
    for (int i = 0; i < rm->FieldMapperCount(); ++i) {
      TnxFieldMapperDescriptor* f = rm->rmdGetMapper(i);
      s += " " + f->TargetName() + "=" + f->SourceName() + ":" + nxDataLossActionName(f->DataLossAction()) +
           (f->ApplyDefault() ? "+" : "");
    }
    s += "]";
  } else if (d.RecordMapper()) {
    s += "[base]";
  }
  for (int i = 0; i < d.TableCount(); ++i) s += " {" + Describe(*d.Table(i)) + "}";
  return s;
}

TnxMemoryStream& Written(TnxBaseTableMapperDescriptor& d, TnxMemoryStream& aStream) {
  {
    TnxWriter w(aStream);
    d.WriteToWriter(w, nxEngineVersion);
  }
  aStream.SetPosition(0);
  return aStream;
}

std::unique_ptr<TnxTableMapperDescriptor> MakeSample() {
  auto owner = std::make_unique<TnxTableMapperDescriptor>();
  TnxTableMapperDescriptor& d = *owner;
  auto* rm = static_cast<TnxRecordMapperDescriptor*>(d.AddRecordMapper(&TnxRecordMapperDescriptor::StaticClass()));
  rm->AddMapping("Old", "Nazev", dlaFail);
  rm->AddMapping("Cislo", "cislo", dlaBestFit)->SetApplyDefault(true);
  rm->AddMapping("", "Novy", dlaNull);
  rm->SetApplyDefaultForUnmapped(false);
  auto* nested = d.AddTable("Deti", &TnxTableMapperDescriptor::StaticClass());
  nested->SetMapTo("Potomci");
  nested->AddRecordMapper();
  nested->AddTable("Vnuci")->AddTable("Pravnuci");
  return owner;
}

}  // namespace

TEST(MapperDescriptors, StreamRoundTripKeepsEverything) {
  auto sample = MakeSample();
  TnxTableMapperDescriptor& d = *sample;
  TnxMemoryStream stream;
  TnxReader r(Written(d, stream));
  auto back = TnxBaseTableMapperDescriptor::CreateFromReader(r);
  EXPECT_EQ(Describe(*back), Describe(d));
  EXPECT_EQ(back->Table(0)->Parent(), back.get());
  auto dup = d.Duplicate();
  EXPECT_EQ(Describe(*dup), Describe(d));
  EXPECT_EQ(dup->Parent(), nullptr);
  EXPECT_EQ(Describe(*d.Table(0)->Duplicate()), Describe(*d.Table(0)));
}

TEST(MapperDescriptors, StreamFormOfAFieldMapper) {
  TnxMemoryStream stream;
  {
    TnxWriter w(stream);
    TnxFieldMapperDescriptor f("A", "B", dlaBestFit);
    f.SetApplyDefault(true);
    f.WriteToWriter(w, nxEngineVersion);
  }
  stream.SetPosition(0);
  TnxReader r(stream);
  EXPECT_EQ(r.ReadIdent(), "TnxFieldMapperDescriptor");
  EXPECT_EQ(r.ReadString(), "A");
  EXPECT_EQ(r.ReadString(), "B");
  EXPECT_EQ(r.ReadString(), "dlaBestFit");
  EXPECT_EQ(r.ReadInteger(), 1);
  EXPECT_TRUE(r.ReadBoolean());
}

TEST(MapperDescriptors, DamagedStreamsAreRefusedWithTheEnginesError) {
  auto sample = MakeSample();
  TnxTableMapperDescriptor& d = *sample;
  TnxMemoryStream stream;
  Written(d, stream);
  TBytes bytes(static_cast<std::size_t>(stream.Size()));
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));

  // Every cut of the stream and every changed byte either reads or is refused with an engine
  // exception; nothing else escapes.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    TnxStaticMemoryStream s(bytes.data(), static_cast<std::int32_t>(cut));
    TnxReader r(s);
    EXPECT_THROW(TnxBaseTableMapperDescriptor::CreateFromReader(r), EnxBaseRegisterableDescriptorException) << cut;
  }
  for (std::size_t pos = 0; pos < bytes.size(); ++pos)
    for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
      TBytes bad = bytes;
      bad[pos] ^= flip;
      TnxStaticMemoryStream s(bad.data(), static_cast<std::int32_t>(bad.size()));
      TnxReader r(s);
      try {
        TnxBaseTableMapperDescriptor::CreateFromReader(r);
      } catch (const EnxBaseRegisterableDescriptorException&) {
      } catch (const std::exception& e) {
        ADD_FAILURE() << "byte " << pos << ": " << e.what();
      }
    }
}

TEST(MapperDescriptors, UnknownClassesAndVersions) {
  auto read = [](const std::function<void(TnxWriter&)>& aWrite) {
    TnxMemoryStream stream;
    {
      TnxWriter w(stream);
      aWrite(w);
    }
    stream.SetPosition(0);
    TnxReader r(stream);
    return TnxBaseTableMapperDescriptor::CreateFromReader(r);
  };
  try {
    read([](TnxWriter& w) { w.WriteIdent("TnxNoSuchMapperDescriptor"); });
    FAIL();
  } catch (const EnxBaseTableMapperDescriptorException& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_NX_UNSUPPORTEDDESCRIPTOR);
    EXPECT_NE(std::string(e.what()).find("TableMapperDescriptor class is not supported: TnxNoSuchMapperDescriptor"),
              std::string::npos);
  }
  try {
    read([](TnxWriter& w) {
      w.WriteIdent("TnxBaseTableMapperDescriptor");
      w.WriteInteger(std::int32_t{2});
    });
    FAIL();
  } catch (const EnxBaseTableMapperDescriptorException& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_NX_INCOMPATIBLESTREAM);
  }
  // A nested count beyond the bytes that follow is damage, not an allocation.
  EXPECT_THROW(read([](TnxWriter& w) {
                 w.WriteIdent("TnxBaseTableMapperDescriptor");
                 w.WriteInteger(std::int32_t{1});
                 w.WriteString(".");
                 w.WriteString(".");
                 w.WriteBoolean(false);
                 w.WriteInteger(std::int32_t{2000000000});
               }),
               EnxBaseTableMapperDescriptorException);
  // Nesting beyond its limit is refused instead of exhausting the stack.
  EXPECT_THROW(read([](TnxWriter& w) {
                 for (int i = 0; i < nxMaxMapperNesting + 2; ++i) {
                   w.WriteIdent("TnxBaseTableMapperDescriptor");
                   w.WriteInteger(std::int32_t{1});
                   w.WriteString("t");
                   w.WriteString(".");
                   w.WriteBoolean(false);
                   w.WriteInteger(std::int32_t{1});
                 }
               }),
               EnxBaseTableMapperDescriptorException);
  // A duplicated target in a record mapper stream is refused.
  EXPECT_THROW(read([](TnxWriter& w) {
                 w.WriteIdent("TnxBaseTableMapperDescriptor");
                 w.WriteInteger(std::int32_t{1});
                 w.WriteString(".");
                 w.WriteString(".");
                 w.WriteBoolean(true);
                 w.WriteIdent("TnxRecordMapperDescriptor");
                 w.WriteInteger(std::int32_t{1});
                 w.WriteListBegin();
                 for (int i = 0; i < 2; ++i) {
                   TnxFieldMapperDescriptor f("a", "T", dlaFail);
                   f.WriteToWriter(w, nxEngineVersion);
                 }
                 w.WriteListEnd();
                 w.WriteBoolean(true);
                 w.WriteInteger(std::int32_t{0});
               }),
               EnxRecordMapperDescriptorException);
}

TEST(MapperDescriptors, MappingsAreKeptByTargetNameWithoutCase) {
  TnxRecordMapperDescriptor rm;
  rm.AddMapping("a", "Beta", dlaFail);
  rm.AddMapping("b", "alfa", dlaFail);
  rm.AddMapping("c", "Gama", dlaFail);
  EXPECT_EQ(rm.rmdGetMapper(0)->TargetName(), "alfa");
  EXPECT_THROW(rm.AddMapping("x", "BETA", dlaFail), EnxRecordMapperDescriptorException);
  EXPECT_EQ(rm.FieldMapperCount(), 3);
  TnxFieldMapperDescriptor* beta = rm.rmdGetMapper(1);
  // Only the letter case changes: the same object in the same place.
  EXPECT_EQ(rm.UpdateTargetName("beta", "BETA"), beta);
  EXPECT_EQ(rm.rmdGetMapper(1), beta);
  EXPECT_EQ(beta->TargetName(), "BETA");
  EXPECT_EQ(rm.UpdateTargetName("BETA", "zeta"), beta);
  EXPECT_EQ(rm.rmdGetMapper(2), beta);
  EXPECT_EQ(rm.UpdateSourceName("ZETA", "q")->SourceName(), "q");
  EXPECT_THROW(rm.UpdateSourceName("nic", "q"), EnxRecordMapperDescriptorException);
  rm.DeleteMapping("Alfa");
  EXPECT_EQ(rm.FieldMapperCount(), 2);
  EXPECT_THROW(rm.DeleteMapping("Alfa"), EnxRecordMapperDescriptorException);
}

TEST(MapperDescriptors, TablesByName) {
  TnxBaseTableMapperDescriptor d;
  d.AddTable("A");
  d.AddTable("b");
  try {
    d.AddTable("a");
    FAIL();
  } catch (const EnxBaseTableMapperDescriptorException& e) {
    EXPECT_EQ(e.ErrorCode(), 10009u);
  }
  EXPECT_EQ(d.GetTableIndexFromName("B"), 1);
  EXPECT_THROW(d.GetTableDescriptorFromName("c"), EnxBaseTableMapperDescriptorException);
  d.RemoveTable(5);
  d.RemoveTable("c");
  EXPECT_EQ(d.TableCount(), 2);
  d.RemoveTable("a");
  EXPECT_EQ(d.TableCount(), 1);
  EXPECT_EQ(d.Table(0)->Name(), "b");
}

TEST(MapperDescriptors, MapAllByNameAndByPosition) {
  TTable oldT, newT;
  for (const char* n : {"Id", "Nazev", "Jen_stary", "POPIS"}) oldT.Fields().AddField(n, "", nxtInt32, 0, 0, false);
  for (const char* n : {"popis", "ID", "Jen_novy"}) newT.Fields().AddField(n, "", nxtInt32, 0, 0, false);
  TnxRecordMapperDescriptor byName;
  byName.MapAllFieldsByName(&oldT.Fields(), &newT.Fields(), dlaNull);
  ASSERT_EQ(byName.FieldMapperCount(), 2);
  EXPECT_EQ(byName.rmdGetMapper(0)->TargetName(), "ID");
  EXPECT_EQ(byName.rmdGetMapper(0)->SourceName(), "Id");
  EXPECT_EQ(byName.rmdGetMapper(1)->TargetName(), "popis");
  EXPECT_EQ(byName.rmdGetMapper(1)->DataLossAction(), dlaNull);

  TTable five, three;
  for (int i = 0; i < 5; ++i) five.Fields().AddField("S" + std::to_string(i), "", nxtInt8, 0, 0, false);
  for (int i = 0; i < 3; ++i) three.Fields().AddField("T" + std::to_string(i), "", nxtInt8, 0, 0, false);
  TnxRecordMapperDescriptor byPos;
  byPos.MapAllFieldsByPosition(&five.Fields(), &three.Fields(), dlaFail);
  ASSERT_EQ(byPos.FieldMapperCount(), 3);
  EXPECT_EQ(byPos.rmdGetMapper(2)->SourceName(), "S2");

  // Nested tables are matched by name to any depth.
  oldT.Dict().TablesDescriptor()->AddTable("Sub")->TablesDescriptor()->AddTable("Deep");
  newT.Dict().TablesDescriptor()->AddTable("SUB")->TablesDescriptor()->AddTable("deep");
  newT.Dict().TablesDescriptor()->AddTable("Other");
  TnxTableMapperDescriptor all;
  all.MapAllTablesAndFieldsByName(&oldT.Dict(), &newT.Dict(), dlaFail);
  ASSERT_EQ(all.TableCount(), 1);
  EXPECT_EQ(all.Table(0)->Name(), "Sub");
  ASSERT_EQ(all.Table(0)->TableCount(), 1);
  EXPECT_EQ(all.Table(0)->Table(0)->Name(), "Deep");
  EXPECT_NE(dynamic_cast<TnxRecordMapperDescriptor*>(all.Table(0)->Table(0)->RecordMapper()), nullptr);
}

namespace {
int gAsked = 0;
std::unique_ptr<TnxBaseFieldMapper> Decline(TnxFieldDescriptor*, InxMapperCursor*, TnxFieldDescriptor*,
                                            InxMapperCursor*, TnxFieldMapperDescriptor*, TnxMappingMethod& m) {
  ++gAsked;
  m.Clear();
  return nullptr;
}
}  // namespace

TEST(FieldMapperRegistry, LastRegisteredIsAskedFirst) {
  TTable t;
  TnxFieldDescriptor* s = t.Add(nxtInt32);
  TnxFieldDescriptor* d = t.Add(nxtInt16);
  static const TnxClass declinerInfo{"TDecliner", &TnxBaseFieldMapper::StaticClass()};
  static const TnxFieldMapperClass decliner{&declinerInfo, &Decline};
  nxRegisterFieldMapper(decliner, nxtInt32, nxtInt16);
  gAsked = 0;
  TnxMappingMethod m;
  TnxFieldMapperDescriptor desc("a", "b", dlaFail);
  TnxBaseFieldMapper::CreateMapper(s, nullptr, d, nullptr, &desc, m);
  EXPECT_EQ(gAsked, 1);  // asked first, declined
  EXPECT_TRUE(m.Assigned());
  EXPECT_EQ(m.Class, &TnxInt32Mapper::StaticClass());
  nxUnregisterFieldMapper(decliner);
  EXPECT_EQ(nxFieldMappers(nxtInt32, nxtInt16).size(), 1u);
  // Pairs without a converter answer nothing.
  EXPECT_TRUE(nxFieldMappers(nxtInterval, nxtInterval).empty());
  EXPECT_TRUE(nxFieldMappers(nxtDate, nxtInt32).empty());
}

TEST(FieldMapperRegistry, TheMatrixOfTheEngine) {
  // Every numeric source reaches its 21 targets, Double also DateTime.
  for (TnxFieldType s : {nxtBoolean, nxtInt8, nxtInt16, nxtInt32, nxtInt64, nxtByte, nxtWord16, nxtWord32, nxtAutoInc,
                         nxtRecRev, nxtSingle, nxtDouble, nxtExtended, nxtCurrency, nxtBCD})
    for (TnxFieldType t : {nxtBoolean, nxtInt8, nxtInt16, nxtInt32, nxtInt64, nxtByte, nxtWord16, nxtWord32,
                           nxtAutoInc, nxtRecRev, nxtSingle, nxtDouble, nxtExtended, nxtCurrency, nxtBCD, nxtByteArray,
                           nxtChar, nxtWideChar, nxtNullString, nxtShortString, nxtWideString})
      EXPECT_EQ(nxFieldMappers(s, t).size(), 1u) << nxFieldTypeName(s) << " to " << nxFieldTypeName(t);
  EXPECT_EQ(nxFieldMappers(nxtDouble, nxtDateTime).size(), 1u);
  EXPECT_TRUE(nxFieldMappers(nxtSingle, nxtDateTime).empty());
  int pairs = 0;
  for (int s = 0; s < nxFieldTypeCount; ++s)
    for (int t = 0; t < nxFieldTypeCount; ++t) {
      auto n = nxFieldMappers(static_cast<TnxFieldType>(s), static_cast<TnxFieldType>(t)).size();
      EXPECT_LE(n, 1u);
      pairs += static_cast<int>(n);
    }
  for (int i = 0; i < nxFieldTypeCount; ++i) {
    EXPECT_TRUE(nxFieldMappers(nxtInterval, static_cast<TnxFieldType>(i)).empty());
    EXPECT_TRUE(nxFieldMappers(static_cast<TnxFieldType>(i), nxtInterval).empty());
  }
  EXPECT_EQ(pairs, 15 * 21 + 1 + 14 + 15 + 2 * 7 + 8 + 5 + 2 * 21 + 3 * 22 + 9 + 5 + 40);
}
