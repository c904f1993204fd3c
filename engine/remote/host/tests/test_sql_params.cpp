// Statement parameters on the wire: a list reads back as written, and a damaged one is refused
// before anything of it is made.

#include <gtest/gtest.h>

#include "engine/base/nxllException.h"
#include "engine/base/nxllMemoryStream.h"
#include "engine/remote/nxrmSqlParams.h"

using namespace korvi;

namespace {

std::vector<std::uint8_t> ParamsWire(const TnxSqlParamList* aParams) {
  TnxMemoryStream ms;
  {
    TnxWriter w(ms);
    nxWriteSqlParams(w, aParams);
    w.FlushBuffer();
  }
  return std::vector<std::uint8_t>(ms.Memory(), ms.Memory() + ms.Size());
}

TnxSqlParamList ParamsRead(std::vector<std::uint8_t> aWire) {
  TnxStaticMemoryStream s(aWire.data(), static_cast<std::int32_t>(aWire.size()));
  TnxReader r(s);
  TnxSqlParamList p;
  nxReadSqlParams(r, p);
  return p;
}

TEST(SqlParamsWire, ListsReadBackAsWrittenAndDamageIsRefused) {
  TnxSqlParamList p(3);
  p[0] = {"id", nxptInput, nxtInt32, {1, 0, 0, 0}};
  p[1] = {"", nxptInputOutput, nxtWideString, {}};
  p[2] = {"vysledek", nxptOutput, nxtInt64, std::vector<std::uint8_t>(8, 0xAB)};
  const std::vector<std::uint8_t> wire = ParamsWire(&p);
  const TnxSqlParamList back = ParamsRead(wire);
  ASSERT_EQ(back.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].piParamName, p[i].piParamName);
    EXPECT_EQ(back[i].piParamType, p[i].piParamType);
    EXPECT_EQ(back[i].piDataType, p[i].piDataType);
    EXPECT_EQ(back[i].piData, p[i].piData);
  }
  EXPECT_TRUE(ParamsRead(ParamsWire(nullptr)).empty());

  // Every cut of the list is refused, never read past its end.
  for (std::size_t cut = 0; cut < wire.size(); ++cut)
    EXPECT_THROW(ParamsRead(std::vector<std::uint8_t>(wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(cut))),
                 std::exception)
        << cut;
  // A count far above what follows is refused before any room is made for it.
  TnxMemoryStream ms;
  {
    TnxWriter w(ms);
    w.WriteInteger(1 << 30);
    w.FlushBuffer();
  }
  std::vector<std::uint8_t> forged(ms.Memory(), ms.Memory() + ms.Size());
  EXPECT_THROW(ParamsRead(forged), EnxBaseException);
}

}  // namespace
