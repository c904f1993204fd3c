#pragma once
// The auto-increment engine "nx1xDefault": the table's counter in a 4-byte section of the file
// header, holding the last value handed out (initial value - step while none was).

#include <cstdint>

#include "engine/storage/nxsrSubEngines.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxseAutoIncEngineException, EnxBaseAutoIncEngineException)

class TnxSimpleAutoIncEngine : public TnxBaseAutoIncEngine {
  KORVI_NX_CLASS(TnxSimpleAutoIncEngine, TnxBaseAutoIncEngine)
public:
  // With aTrans the section is registered anew and initialised; without, it is found.
  TnxSimpleAutoIncEngine(TnxBaseAutoIncDescriptor* aDescriptor, TnxBlockAccess* aDataFile, std::uint32_t aTableVersion,
                         TnxBaseTransaction* aTrans);
  static const TnxAutoIncEngineFactory& Factory();

  std::uint32_t NextAutoIncValue(TnxBaseTransaction* aTrans) override;
  std::uint32_t ReadAutoIncValue(TnxBaseTransaction* aTrans) override;
  void SetAutoIncValue(TnxBaseTransaction* aTrans, std::uint32_t aValue) override;

  std::uint16_t HeaderSection() const { return aieHeaderSection; }
  std::uint32_t InitialValue() const { return aieInitialValue; }
  std::uint32_t Step() const { return aieStep; }

private:
  std::uint16_t aieHeaderSection = 0;
  std::uint32_t aieInitialValue = 1;
  std::uint32_t aieStep = 1;
};

}  // namespace korvi
