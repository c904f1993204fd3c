// Record compression engines: the null engine, and the smart engine that drops null fields and
// the unused tails of text fields.

#include <gtest/gtest.h>

#include <random>

#include "MapperTestKit.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/mappers/nxsrRecordCompressionEngine.h"

using namespace korvi;
using namespace korvi::test;

namespace {

struct TRecord {
  TTable Table;
  TBytes Buffer;
  void Init() {
    Buffer.assign(static_cast<std::size_t>(Table.Fields().RecordLength()), 0);
    Table.Fields().InitRecord(Buffer.data());
  }
  void Set(std::int32_t aField, const TBytes& aValue) {
    TnxFieldDescriptor* f = Table.Fields().FieldDescriptor(aField);
    std::memcpy(Buffer.data() + f->Offset(), aValue.data(), aValue.size());
    Table.Fields().SetRecordFieldNull(aField, Buffer.data(), false);
  }
};

std::uint16_t Compress(TnxSmartRecordCompressionEngine& e, const TBytes& aRecord, TBytes& aOut) {
  aOut.assign(aRecord.size() + 64, 0xEE);
  std::uint16_t n = e.CompressRecord(aRecord.data(), aOut.data());
  EXPECT_LE(n, aRecord.size());
  for (std::size_t i = n; i < aOut.size(); ++i)
    if (aOut[i] != 0xEE) {
      ADD_FAILURE() << "compression wrote past its result";
      break;
    }
  aOut.resize(n);
  return n;
}

TBytes Decompress(TnxSmartRecordCompressionEngine& e, TnxFieldsDescriptor& aFields, const TBytes& aData) {
  TBytes out(static_cast<std::size_t>(aFields.RecordLength()) + 16, 0xEE);
  e.DecompressRecord(aData.data(), static_cast<std::uint16_t>(aData.size()), out.data());
  for (std::size_t i = static_cast<std::size_t>(aFields.RecordLength()); i < out.size(); ++i)
    if (out[i] != 0xEE) {
      ADD_FAILURE() << "decompression wrote past the record";
      break;
    }
  out.resize(static_cast<std::size_t>(aFields.RecordLength()));
  return out;
}

}  // namespace

TEST(RecordCompression, ExamplesOfTheCompressedForm) {
  TRecord r;
  r.Table.Add(nxtNullString, 40);
  r.Table.Add(nxtShortString, 40);
  r.Table.Add(nxtWideString, 40);
  r.Table.Add(nxtInt32);
  for (int i = 0; i < 5; ++i) r.Table.Add(nxtBoolean);  // nine fields: two bytes of null flags
  TnxSmartRecordCompressionEngine e(r.Table.Fields());
  r.Init();

  TBytes c;
  EXPECT_EQ(Compress(e, r.Buffer, c), 2u);  // all null: the flags alone
  EXPECT_EQ(Decompress(e, r.Table.Fields(), c), r.Buffer);

  r.Set(0, Null("abc"));
  EXPECT_EQ(Compress(e, r.Buffer, c), 2u + 4u);
  r.Set(1, Short("abc"));
  EXPECT_EQ(Compress(e, r.Buffer, c), 2u + 4u + 4u);
  r.Set(2, Wide("abc"));
  EXPECT_EQ(Compress(e, r.Buffer, c), 2u + 4u + 4u + 8u);
  r.Set(3, Val<std::int32_t>(0));
  EXPECT_EQ(Compress(e, r.Buffer, c), 2u + 4u + 4u + 8u + 4u);
  EXPECT_EQ(TBytes(c.begin() + 2, c.begin() + 6), (TBytes{'a', 'b', 'c', 0}));
  EXPECT_EQ(TBytes(c.begin() + 6, c.begin() + 10), (TBytes{3, 'a', 'b', 'c'}));
  EXPECT_EQ(Decompress(e, r.Table.Fields(), c), r.Buffer);
}

TEST(RecordCompression, RandomRecordsRoundTrip) {
  std::mt19937 rng(1234);
  const TnxFieldType types[] = {nxtBoolean, nxtInt8,  nxtInt32,      nxtInt64,      nxtDouble,     nxtExtended,
                                nxtCurrency, nxtDate, nxtDateTime,   nxtGuid,       nxtByteArray,  nxtShortString,
                                nxtNullString, nxtWideString, nxtFmtBCD, nxtChar,    nxtWideChar,   nxtBlob};
  for (int table = 0; table < 20; ++table) {
    TRecord r;
    int n = 1 + static_cast<int>(rng() % 30);
    for (int i = 0; i < n; ++i) {
      TnxFieldType t = types[rng() % std::size(types)];
      r.Table.Add(t, 1 + static_cast<std::int32_t>(rng() % 60), 0);
    }
    TnxSmartRecordCompressionEngine e(r.Table.Fields());
    for (int rec = 0; rec < 50; ++rec) {
      r.Init();
      for (int i = 0; i < n; ++i) {
        if (rng() % 3 == 0) continue;  // stays null
        TnxFieldDescriptor* f = r.Table.Fields().FieldDescriptor(i);
        TBytes v(static_cast<std::size_t>(f->Length()));
        for (auto& b : v) b = static_cast<std::uint8_t>(rng());
        if (f->FieldType() == nxtShortString) {
          v[0] = static_cast<std::uint8_t>(rng() % static_cast<unsigned>(f->Length()));
        } else if (f->FieldType() == nxtNullString) {
          std::size_t len = rng() % static_cast<unsigned>(f->Length());
          for (std::size_t k = 0; k < len; ++k) v[k] = static_cast<std::uint8_t>(1 + rng() % 255);
          v[len] = 0;
        } else if (f->FieldType() == nxtWideString) {
          std::size_t len = rng() % static_cast<unsigned>(f->Length() / 2);
          for (std::size_t k = 0; k < len; ++k) {
            v[2 * k] = static_cast<std::uint8_t>(1 + rng() % 255);
            v[2 * k + 1] = static_cast<std::uint8_t>(rng());
          }
          v[2 * len] = v[2 * len + 1] = 0;
        }
        r.Set(i, v);
      }
      // Text fields keep only their text: the bytes after it are not part of the value.
      TBytes c;
      Compress(e, r.Buffer, c);
      TBytes back = Decompress(e, r.Table.Fields(), c);
      TBytes again;
      Compress(e, back, again);
      EXPECT_EQ(again, c);
      for (int i = 0; i < n; ++i) {
        TnxFieldDescriptor* f = r.Table.Fields().FieldDescriptor(i);
        bool isNull = r.Table.Fields().IsRecordFieldNull(i, r.Buffer.data());
        ASSERT_EQ(r.Table.Fields().IsRecordFieldNull(i, back.data()), isNull);
        if (isNull) continue;
        const std::uint8_t* a = r.Buffer.data() + f->Offset();
        const std::uint8_t* b = back.data() + f->Offset();
        std::size_t len = static_cast<std::size_t>(f->Length());
        if (f->FieldType() == nxtShortString)
          len = a[0] + 1u;
        else if (f->FieldType() == nxtNullString)
          len = std::strlen(reinterpret_cast<const char*>(a)) + 1;
        else if (f->FieldType() == nxtWideString) {
          len = 0;
          while (a[len] | a[len + 1]) len += 2;
          len += 2;
        }
        EXPECT_EQ(0, std::memcmp(a, b, len)) << "field " << i;
      }
    }
  }
}

TEST(RecordCompression, DamagedCompressedRecordsAreRefused) {
  TRecord r;
  r.Table.Add(nxtShortString, 10);
  r.Table.Add(nxtNullString, 10);
  r.Table.Add(nxtWideString, 4);
  r.Table.Add(nxtInt32);
  TnxSmartRecordCompressionEngine e(r.Table.Fields());
  r.Init();
  r.Set(0, Short("ab"));
  r.Set(1, Null("cd"));
  r.Set(2, Wide("ef"));
  r.Set(3, Val<std::int32_t>(7));
  TBytes c;
  Compress(e, r.Buffer, c);
  ASSERT_EQ(Decompress(e, r.Table.Fields(), c), r.Buffer);

  auto refused = [&](TBytes aBad, const char* aWhat) {
    TBytes out(static_cast<std::size_t>(r.Table.Fields().RecordLength()), 0);
    try {
      e.DecompressRecord(aBad.data(), static_cast<std::uint16_t>(aBad.size()), out.data());
      ADD_FAILURE() << aWhat << " was accepted";
    } catch (const EnxSmartRecordCompressionEngineException& ex) {
      EXPECT_EQ(ex.ErrorCode(), 8962u) << aWhat;
    }
  };
  for (std::size_t cut = 0; cut < c.size(); ++cut) refused(TBytes(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(cut)), "a cut record");
  TBytes longer = c;
  longer.push_back(0);
  refused(longer, "a record with bytes after its fields");
  TBytes badLength = c;
  badLength[1] = 200;  // the short string's length byte
  refused(badLength, "a text longer than its field");
  TBytes noTerminator = c;
  std::fill(noTerminator.begin() + 4, noTerminator.begin() + 7, 'x');  // the null string's zero byte
  noTerminator.insert(noTerminator.begin() + 7, 10, 'x');
  refused(noTerminator, "a null string without its zero byte");
}

TEST(RecordCompression, TextsWithoutTheirEndAreCutToTheField) {
  TRecord r;
  r.Table.Add(nxtShortString, 3);
  r.Table.Add(nxtNullString, 3);
  TnxSmartRecordCompressionEngine e(r.Table.Fields());
  r.Init();
  r.Set(0, TBytes{250, 'a', 'b', 'c'});
  r.Set(1, TBytes{'x', 'y', 'z', 'w'});  // no zero byte inside the field
  TBytes c;
  Compress(e, r.Buffer, c);
  TBytes back = Decompress(e, r.Table.Fields(), c);
  EXPECT_EQ(ShortText(TBytes(back.begin(), back.begin() + 4)), "abc");
  EXPECT_EQ(NullText(TBytes(back.begin() + 4, back.begin() + 8)), "xyz");
}

TEST(RecordCompression, EnginesByDescriptor) {
  // A table without a compression descriptor gets the null engine.
  auto none = TnxBaseRecordCompressionEngine::CreateEngine(nullptr, 1);
  TBytes rec(8, 0), out(8, 0);
  EXPECT_EQ(none->CompressRecord(rec.data(), out.data()), 0u);
  try {
    none->DecompressRecord(rec.data(), 8, out.data());
    FAIL();
  } catch (const EnxNullRecordCompressionEngineException& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_NOTSUPPORTED);
    EXPECT_NE(std::string(e.what()).find("DecompressRecord is not supported by TnxNullRecordCompressionEngine"),
              std::string::npos);
  }

  TTable t;
  t.Add(nxtInt32);
  t.Add(nxtNullString, 20);
  auto* rd = dynamic_cast<TnxHeapRecordDescriptor*>(t.Dict().AddRecordDescriptor(&TnxHeapRecordDescriptor::ItemClass()));
  ASSERT_NE(rd, nullptr);
  TnxBaseRecordCompressionDescriptor* cd = rd->AddRecordCompressionDescriptor();
  cd->SetRecordCompressionEngine("smart");
  auto smart = TnxBaseRecordCompressionEngine::CreateEngine(cd, 1);
  auto* se = dynamic_cast<TnxSmartRecordCompressionEngine*>(smart.get());
  ASSERT_NE(se, nullptr);
  EXPECT_EQ(se->FieldsDescriptor(), t.Dict().FieldsDescriptor());
  cd->SetRecordCompressionEngine("Null");
  EXPECT_NE(dynamic_cast<TnxNullRecordCompressionEngine*>(TnxBaseRecordCompressionEngine::CreateEngine(cd, 1).get()),
            nullptr);
}

TEST(RecordCompression, UnknownEngineIsRefused) {
  TnxBaseRecordCompressionDescriptor d(nullptr);
  // The dictionary keeps any name: the engine registry is what refuses it.
  ASSERT_NO_THROW(d.SetRecordCompressionEngine("Zip"));
  EXPECT_EQ(d.RecordCompressionEngine(), "Zip");
  try {
    TnxBaseRecordCompressionEngine::CreateEngine(&d, 1);
    FAIL();
  } catch (const EnxBaseRecordCompressionEngineException& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_NX_SUBENGINENOTSUPPORTED);
    EXPECT_NE(std::string(e.what()).find("Unknown RecordCompression engine: \"Zip\""), std::string::npos);
  }
  EXPECT_THROW(TnxBaseRecordCompressionEngine::CheckValidBaseFromDescriptor(&d), EnxBaseRecordCompressionEngineException);
}
