#pragma once
// SQL filters: a filter whose condition is SQL text over the fields of one record. The engine
// hands text and record layout to the SQL engine through a statement class the SQL engine plugs
// in (it compiles the condition once and evaluates it per record). Until an SQL engine is plugged
// in, SQL filters cannot be made.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/base/nxsdFieldTypes.h"
#include "engine/base/nxsdFilterEngine.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseSqlFilterDescriptorException, EnxBaseFilterDescriptorException)
KORVI_NX_EXCEPTION(EnxSqlFilterDescriptorException, EnxBaseSqlFilterDescriptorException)
KORVI_NX_EXCEPTION(EnxBaseSqlFilterEngineException, EnxBaseFilterEngineException)
KORVI_NX_EXCEPTION(EnxSqlFilterEngineException, EnxBaseSqlFilterEngineException)

// Registers the descriptor and engine classes (done at start-up; safe to call again).
void nxRegisterSqlFilterClasses();

class TnxBaseSqlFilterDescriptor : public TnxBaseFilterDescriptor {
  KORVI_NX_CLASS(TnxBaseSqlFilterDescriptor, TnxBaseFilterDescriptor)
public:
  explicit TnxBaseSqlFilterDescriptor(WideString aExpression) : bsfdExpression(std::move(aExpression)) {}
  const WideString& Expression() const { return bsfdExpression; }

protected:
  TnxBaseSqlFilterDescriptor() = default;
  WideString bsfdExpression;
};

class TnxSqlFilterDescriptor : public TnxBaseSqlFilterDescriptor {
  KORVI_NX_CLASS(TnxSqlFilterDescriptor, TnxBaseSqlFilterDescriptor)
public:
  using TnxBaseSqlFilterDescriptor::TnxBaseSqlFilterDescriptor;
  explicit TnxSqlFilterDescriptor(TStream& aStream);
  TnxErrorCode WriteToStream(TStream& aStream, std::uint32_t aVersion) override;
};

// The SQL engine's plug-in: it compiles the condition in its constructor and evaluates it for the
// record in bsfsBuffer, which it reads through the two column callbacks.
class TnxBaseSqlFilterStatement : public TnxObject {
public:
  TnxBaseSqlFilterStatement(InxFieldsSource* aFieldsSource, const WideString& aSqlText) : bsfsFieldsSource(aFieldsSource) {
    (void)aSqlText;
  }
  virtual bool Evaluate() = 0;
  // Sets the record, evaluates, clears the record. A condition that cannot be evaluated for the
  // record raises EnxSqlFilterEngineException with the cause: it is reported, never a silent "no".
  bool MatchesBuffer(const std::uint8_t* aBuffer);
  std::int32_t ResolveExternalColumn(const std::string& aColumnName, TnxFieldType& aColType, std::int32_t& aColSize,
                                     std::int32_t& aColDec, TnxLocaleDescriptor*& aColLocaleDesc);
  TVariant GetExternalColumn(std::int32_t aIndex);

protected:
  InxFieldsSource* bsfsFieldsSource;
  const std::uint8_t* bsfsBuffer = nullptr;
};

using TnxSqlFilterStatementFactory =
    std::function<std::unique_ptr<TnxBaseSqlFilterStatement>(InxFieldsSource* aFieldsSource, const WideString& aSqlText)>;
// Set by the SQL engine when it starts, if still empty; cleared when it stops.
TnxSqlFilterStatementFactory& SqlFilterStatementClass();

class TnxSqlFilterEngine : public TnxBaseSqlFilterEngine {
  KORVI_NX_CLASS(TnxSqlFilterEngine, TnxBaseSqlFilterEngine)
public:
  TnxSqlFilterEngine(TnxBaseFilterDescriptor* aDescriptor, InxFieldsSource* aFieldsSource);
  ~TnxSqlFilterEngine() override;
  std::unique_ptr<TnxBaseFilterDescriptor> CreateDescriptor() override;
  bool MatchesBuffer(const std::uint8_t* aBuffer) override;
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;

private:
  WideString sfeExpression;
  std::unique_ptr<TnxBaseSqlFilterStatement> sfeStatement;
};

}  // namespace korvi
