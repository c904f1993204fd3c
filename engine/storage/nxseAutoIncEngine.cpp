#include "engine/storage/nxseAutoIncEngine.h"

#include "engine/base/nxsdStorageDescriptors.h"

namespace korvi {

namespace {
std::unique_ptr<TnxBaseAutoIncEngine> CreateSimple(TnxBaseAutoIncDescriptor* aDescriptor, TnxBlockAccess* aDataFile,
                                                   std::uint32_t aTableVersion, TnxBaseTransaction* aTrans) {
  return std::make_unique<TnxSimpleAutoIncEngine>(aDescriptor, aDataFile, aTableVersion, aTrans);
}
}  // namespace

const TnxAutoIncEngineFactory& TnxSimpleAutoIncEngine::Factory() {
  static const TnxAutoIncEngineFactory f{&CreateSimple, nullptr};
  return f;
}

TnxSimpleAutoIncEngine::TnxSimpleAutoIncEngine(TnxBaseAutoIncDescriptor* aDescriptor, TnxBlockAccess* aDataFile,
                                               std::uint32_t aTableVersion, TnxBaseTransaction* aTrans)
    : TnxBaseAutoIncEngine(aDescriptor, aDataFile, aTableVersion) {
  if (auto* adv = dynamic_cast<TnxAdvAutoIncDescriptor*>(aDescriptor)) {
    aieInitialValue = adv->InitialValue();
    aieStep = adv->Step() == 0 ? 1 : adv->Step();
  }
  std::string name = aDescriptor && !aDescriptor->HeaderSection().empty() ? aDescriptor->HeaderSection() : "AutoInc";
  std::unique_ptr<TnxBaseFileHeaderAccess> ha = baieDataFile->HeaderAccess(aTrans, aTrans != nullptr);
  if (aTrans) {
    aieHeaderSection = ha->RegisterHeaderSection(name, 4, true, true);
    nxPutCardinal(ha->Header() + aieHeaderSection, aieInitialValue - aieStep);
  } else {
    aieHeaderSection = ha->RegisterHeaderSection(name, 4, false, false);
  }
}

std::uint32_t TnxSimpleAutoIncEngine::NextAutoIncValue(TnxBaseTransaction* aTrans) {
  std::unique_ptr<TnxBaseFileHeaderAccess> ha = baieDataFile->HeaderAccess(aTrans, true);
  PnxBlock p = ha->Header() + aieHeaderSection;
  std::uint32_t v = nxGetCardinal(p);
  std::uint32_t result;
  if (std::uint64_t(v) + aieStep > 0xFFFFFFFFull) {
    // Nothing handed out yet: the first value is the initial one.
    if (v != aieInitialValue - aieStep)
      throw EnxseAutoIncEngineException(DBIERR_MAXVALERR, std::string("Maximum AutoInc value has been reached"));
    result = aieInitialValue;
  } else {
    result = v + aieStep;
  }
  nxPutCardinal(p, result);
  return result;
}

std::uint32_t TnxSimpleAutoIncEngine::ReadAutoIncValue(TnxBaseTransaction* aTrans) {
  std::unique_ptr<TnxBaseFileHeaderAccess> ha = baieDataFile->HeaderAccess(aTrans, false);
  return nxGetCardinal(ha->Header() + aieHeaderSection);
}

void TnxSimpleAutoIncEngine::SetAutoIncValue(TnxBaseTransaction* aTrans, std::uint32_t aValue) {
  std::unique_ptr<TnxBaseFileHeaderAccess> ha = baieDataFile->HeaderAccess(aTrans, true);
  nxPutCardinal(ha->Header() + aieHeaderSection, aValue);
}

}  // namespace korvi
