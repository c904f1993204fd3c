#include "engine/remote/nxrmSqlParams.h"

#include "engine/base/nxllException.h"

namespace korvi {

void nxWriteSqlParams(TnxWriter& aWriter, const TnxSqlParamList* aParams) {
  const std::int32_t n = aParams ? static_cast<std::int32_t>(aParams->size()) : 0;
  aWriter.WriteInteger(n);
  for (std::int32_t i = 0; i < n; ++i) {
    const TnxSqlParamDesc& p = (*aParams)[static_cast<std::size_t>(i)];
    aWriter.WriteString(p.piParamName);
    aWriter.WriteInteger(static_cast<std::int32_t>(p.piParamType));
    aWriter.WriteInteger(static_cast<std::int32_t>(p.piDataType));
    aWriter.WriteInteger(static_cast<std::int32_t>(p.piData.size()));
    aWriter.WriteListBegin();
    if (!p.piData.empty()) aWriter.Write(p.piData.data(), static_cast<std::int64_t>(p.piData.size()));
    aWriter.WriteListEnd();
  }
}

void nxReadSqlParams(TnxReader& aReader, TnxSqlParamList& aParams) {
  aParams.clear();
  const std::int32_t n = aReader.ReadInteger();
  // Every parameter takes more than four bytes: a count above what is left is damage.
  if (n < 0 || n > aReader.Available() / 4) throw EnxBaseException(std::string("Poškozený seznam parametrů."));
  aParams.resize(static_cast<std::size_t>(n));
  for (TnxSqlParamDesc& p : aParams) {
    p.piParamName = aReader.ReadString();
    const std::int32_t type = aReader.ReadInteger();
    if (type < nxptUnknown || type > nxptResult) throw EnxBaseException(std::string("Poškozený seznam parametrů."));
    p.piParamType = static_cast<TnxParamType>(type);
    const std::int32_t dataType = aReader.ReadInteger();
    if (dataType < 0 || dataType > 255) throw EnxBaseException(std::string("Poškozený seznam parametrů."));
    p.piDataType = static_cast<TnxFieldType>(dataType);
    const std::int32_t len = aReader.ReadInteger();
    aReader.ReadListBegin();
    if (len < 0 || len >= aReader.Available()) throw EnxBaseException(std::string("Poškozený seznam parametrů."));
    p.piData.resize(static_cast<std::size_t>(len));
    if (len) aReader.Read(p.piData.data(), len);
    aReader.ReadListEnd();
  }
}

}  // namespace korvi
