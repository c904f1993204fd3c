#include "engine/base/nxsdSqlFilter.h"

#include <vector>

#include "engine/base/nxllExceptionData.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "rtl/CodePage.h"

namespace korvi {

namespace {

TnxBaseFilterEngine* MakeSqlFilterEngine(TnxBaseFilterDescriptor* d, InxFieldsSource* s) { return new TnxSqlFilterEngine(d, s); }

struct TSqlFilterRegistration {
  TSqlFilterRegistration() {
    TnxBaseRegisterableDescriptor::RegisterDescriptor<TnxSqlFilterDescriptor>();
    TnxBaseFilterEngine::Registry().Register(TnxSqlFilterEngine::StaticClass(), &MakeSqlFilterEngine);
  }
};

}  // namespace

void nxRegisterSqlFilterClasses() { static TSqlFilterRegistration r; }

namespace {
const bool gSqlFilterRegistration = (nxRegisterSqlFilterClasses(), true);

}  // namespace

TnxSqlFilterStatementFactory& SqlFilterStatementClass() {
  static TnxSqlFilterStatementFactory f;
  return f;
}

TnxSqlFilterDescriptor::TnxSqlFilterDescriptor(TStream& aStream) {
  std::uint8_t v = 0;
  std::int32_t len = 0;
  if (aStream.Read(&v, 1) != 1 || (v != 1 && v != 2)) throw EnxSqlFilterDescriptorException(DBIERR_NX_INCOMPATIBLESTREAM);
  if (aStream.Read(&len, 4) != 4 || len < 0) throw EnxSqlFilterDescriptorException(DBIERR_NX_INCOMPATIBLESTREAM);
  std::int64_t bytes = v == 1 ? len : 2 * static_cast<std::int64_t>(len);
  // The text cannot be longer than what the stream still holds.
  if (bytes > aStream.Size() - aStream.Position()) throw EnxSqlFilterDescriptorException(DBIERR_NX_INCOMPATIBLESTREAM);
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(bytes));
  if (bytes && aStream.Read(raw.data(), bytes) != bytes) throw EnxSqlFilterDescriptorException(DBIERR_NX_INCOMPATIBLESTREAM);
  if (v == 1) {
    bsfdExpression = Utf8ToUtf16(Cp1250ToUtf8(std::string(raw.begin(), raw.end())));
  } else {
    bsfdExpression.resize(static_cast<std::size_t>(len));
    for (std::size_t i = 0; i < bsfdExpression.size(); ++i)
      bsfdExpression[i] = static_cast<char16_t>(raw[2 * i] | raw[2 * i + 1] << 8);
  }
}

TnxErrorCode TnxSqlFilterDescriptor::WriteToStream(TStream& aStream, std::uint32_t aVersion) {
  (void)aVersion;
  WriteHeader(aStream);
  aStream.WriteUInt8(2);
  aStream.WriteInt32(static_cast<std::int32_t>(bsfdExpression.size()));
  for (char16_t c : bsfdExpression) aStream.WriteUInt16(c);
  return 0;
}

bool TnxBaseSqlFilterStatement::MatchesBuffer(const std::uint8_t* aBuffer) {
  struct TBufferScope {
    const std::uint8_t*& p;
    ~TBufferScope() { p = nullptr; }
  } scope{bsfsBuffer};
  bsfsBuffer = aBuffer;
  try {
    return Evaluate();
  } catch (const EnxBaseException&) {
    throw;
  } catch (const Exception& e) {
    throw EnxSqlFilterEngineException(DBIERR_INVALIDPARAM, "The SQL filter could not be evaluated: " + e.Message());
  }
}

std::int32_t TnxBaseSqlFilterStatement::ResolveExternalColumn(const std::string& aColumnName, TnxFieldType& aColType,
                                                              std::int32_t& aColSize, std::int32_t& aColDec,
                                                              TnxLocaleDescriptor*& aColLocaleDesc) {
  std::int32_t index = bsfsFieldsSource->GetFieldFromName(aColumnName);
  if (index < 0) return index;
  InxFieldDescriptor* f = bsfsFieldsSource->GetFieldDescriptor(index);
  if (!f) return -1;
  if (nxIsBlobFieldType(f->GetFieldType()) && !bsfsFieldsSource->SupportsBlobs()) return -1;
  aColType = f->GetFieldType();
  aColSize = f->GetUnits();
  aColDec = f->GetDecPl();
  aColLocaleDesc = f->GetUsedLocaleDescriptor();
  return index;
}

TVariant TnxBaseSqlFilterStatement::GetExternalColumn(std::int32_t aIndex) {
  if (!bsfsBuffer) return TVariant::Null();
  return bsfsFieldsSource->fsdGetFieldByIndexAsVariant(bsfsBuffer, aIndex);
}

TnxSqlFilterEngine::TnxSqlFilterEngine(TnxBaseFilterDescriptor* aDescriptor, InxFieldsSource* aFieldsSource)
    : TnxBaseSqlFilterEngine(aDescriptor, aFieldsSource) {
  (void)gSqlFilterRegistration;
  auto* d = dynamic_cast<TnxSqlFilterDescriptor*>(aDescriptor);
  if (!d) throw EConvertError("Invalid class typecast");
  sfeExpression = d->Expression();
  if (!SqlFilterStatementClass())
    throw EnxSqlFilterEngineException(DBIERR_NOTSUPPORTED, "SQL Filters require SqlFilterStatementClass to be assigned");
  sfeStatement = SqlFilterStatementClass()(aFieldsSource, sfeExpression);
}

TnxSqlFilterEngine::~TnxSqlFilterEngine() = default;

std::unique_ptr<TnxBaseFilterDescriptor> TnxSqlFilterEngine::CreateDescriptor() {
  return std::make_unique<TnxSqlFilterDescriptor>(sfeExpression);
}

bool TnxSqlFilterEngine::MatchesBuffer(const std::uint8_t* aBuffer) {
  if (!FetchActive() || !aBuffer) return true;
  if (!sfeStatement)
    throw EnxSqlFilterEngineException(DBIERR_NOTSUPPORTED,
                                      "TnxSqlFilterEngine.MatchesBuffer requires sfeStatement to be assigned");
  return sfeStatement->MatchesBuffer(aBuffer);
}

void TnxSqlFilterEngine::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxBaseSqlFilterEngine::WriteDebugInfo(aContainer);
  aContainer.AddString("Expression", Utf16ToUtf8(sfeExpression));
}

}  // namespace korvi
