// Every pair of the registration matrix, under every action and for several field sizes, with
// arbitrary source bytes: a routine answers 0, 1 or 10002 (or raises the engine's or the
// platform's conversion error) and never writes past its target field.

#include <random>

#include "MapperTestKit.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "rtl/Exceptions.h"

using namespace korvi;
using namespace korvi::test;

namespace {

struct TSize {
  std::int32_t Units, DecPl;
};

std::vector<TSize> Sizes(TnxFieldType t) {
  switch (t) {
    case nxtShortString: case nxtNullString: case nxtWideString: return {{1, 0}, {3, 0}, {12, 1}, {40, 0}};
    case nxtByteArray: return {{1, 0}, {4, 0}, {8, 0}, {20, 0}};
    case nxtBCD: case nxtCurrency: return {{4, 2}, {20, 4}, {9, 0}};
    case nxtFmtBCD: return {{4, 0}, {20, 5}, {64, 10}};
    default: return {{0, 0}};
  }
}

// Source bytes that are mostly valid values of the type, sometimes arbitrary.
TBytes SourceValue(std::mt19937& rng, TnxFieldDescriptor* f, bool& aArbitrary) {
  TBytes b(static_cast<std::size_t>(f->Length()));
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  aArbitrary = rng() % 4 == 0;
  if (aArbitrary) return b;
  switch (f->FieldType()) {
    case nxtShortString: b[0] = static_cast<std::uint8_t>(rng() % static_cast<unsigned>(f->Length())); break;
    case nxtNullString: b[rng() % b.size()] = 0; break;
    case nxtWideString: {
      std::size_t u = rng() % (b.size() / 2);
      b[2 * u] = b[2 * u + 1] = 0;
      break;
    }
    case nxtDate: {
      std::int32_t d = 1 + static_cast<std::int32_t>(rng() % 3000000);
      std::memcpy(b.data(), &d, 4);
      break;
    }
    case nxtTime: {
      std::int32_t t = static_cast<std::int32_t>(rng() % 86400000);
      std::memcpy(b.data(), &t, 4);
      break;
    }
    case nxtDateTime: {
      double v = (1.0 + rng() % 3000000) * 86400000.0 + rng() % 86400000;
      std::memcpy(b.data(), &v, 8);
      break;
    }
    case nxtFmtBCD: {
      b[0] = static_cast<std::uint8_t>(f->Units());
      b[1] = static_cast<std::uint8_t>((rng() % 2 ? 0x80 : 0) | f->DecPl());
      for (std::size_t i = 2; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>((rng() % 10) << 4 | rng() % 10);
      break;
    }
    case nxtDouble: {
      double v = (static_cast<double>(rng()) - 2147483648.0) / (1 + rng() % 1000);
      std::memcpy(b.data(), &v, 8);
      break;
    }
    default: break;
  }
  return b;
}

bool IsBlob(int t) { return nxIsBlobFieldType(static_cast<TnxFieldType>(t)); }

}  // namespace

TEST(MapperMatrix, EveryPairStaysInsideItsTarget) {
  std::mt19937 rng(4711);
  int runs = 0;
  for (int s = 0; s < nxFieldTypeCount; ++s)
    for (int d = 0; d < nxFieldTypeCount; ++d) {
      if (nxFieldMappers(static_cast<TnxFieldType>(s), static_cast<TnxFieldType>(d)).empty() || IsBlob(s) || IsBlob(d))
        continue;
      for (TSize ss : Sizes(static_cast<TnxFieldType>(s)))
        for (TSize ds : Sizes(static_cast<TnxFieldType>(d)))
          for (int a = 0; a < 4; ++a) {
            TTable t;
            TnxFieldDescriptor* src = t.Add(static_cast<TnxFieldType>(s), ss.Units, ss.DecPl, (s + d) % 3 ? 1250 : 1252);
            TnxFieldDescriptor* dst = t.Add(static_cast<TnxFieldType>(d), ds.Units, ds.DecPl, 1250);
            for (int v = 0; v < 12; ++v) {
              SCOPED_TRACE(std::string(nxFieldTypeName(s)) + " to " + nxFieldTypeName(d));
              try {
                bool arbitrary;
                TBytes value = SourceValue(rng, src, arbitrary);
                TMapRun r = Map(src, dst, a < 3 ? static_cast<TnxDataLossAction>(a) : dlaFail, value, a < 3);
                if (!r.Found) break;
                ++runs;
                EXPECT_TRUE(r.Code == 0 || r.Code == DBIERR_INVALIDXLATION || r.Code == nxMapUseDefault) << r.Code;
                // Only bytes that are no value at all (a damaged formatted BCD) fail under best fit.
                if (a == dlaBestFit && !(arbitrary && s == nxtFmtBCD)) {
                  EXPECT_EQ(r.Code, 0u) << "best fit failed in " << r.Routine;
                }
              } catch (const EnxBaseException&) {
              } catch (const EConvertError&) {
              }
            }
          }
    }
  EXPECT_GT(runs, 20000);
}
