#include "engine/storage/nxsrServerDataDict.h"

#include "engine/base/nxllMemoryStream.h"
#include "engine/mappers/nxsrEncryptionEngine.h"

namespace korvi {

void TnxServerDataDict::CheckValid(bool aForBuild) {
  TnxDataDictionary::CheckValid(aForBuild);
  TnxBaseFileHeaderAccessFactory::CheckValid(this, aForBuild);
  TnxBaseSubEngine::CheckValidAll(this);
}

std::uint32_t TnxServerDataDict::UsableBlockSize(TnxBlockSize aBlockSize) {
  std::uint32_t size = TnxDataDictionary::UsableBlockSize(aBlockSize);
  if (!EncryptionEngine().empty())
    size -= TnxBaseEncryptionEngine::ReservedSpacePerBlock(EncryptionEngine(), false, aBlockSize);
  size -= TnxBaseFileHeaderAccessFactory::GetAdditionalReservedSpace(HeaderSignature());
  return size;
}

void TnxServerDataDict::ReadFromFile(TnxBaseStreamEngine* aStreamEngine, TnxBaseTransaction* aTrans) {
  TnxMemoryStream ms;
  TnxErrorCode code = aStreamEngine->ReadNamedStream(aTrans, "DICT", ms);
  if (code != 0)
    throw EnxServerDataDictException(DBIERR_NOTABLEFILE, std::string("The data dictionary is missing (%s)"),
                                     TVarRecs{aStreamEngine->DataFile()->fiName()});
  ms.SetPosition(0);
  ForceOffReadOnly();
  ReadFromStream(ms, aStreamEngine->DataFile()->BaseName());
  SetHeaderSignature(aStreamEngine->DataFile()->File()->HeaderSignature());
  ForceOnReadOnly();
}

void TnxServerDataDict::WriteToFile(TnxBaseStreamEngine* aStreamEngine, TnxBaseTransaction* aTrans,
                                    std::int32_t aVersion) {
  CheckValid(false);
  _BaseName(aStreamEngine->DataFile()->BaseName());
  TnxMemoryStream ms;
  WriteToStream(ms, static_cast<std::uint32_t>(aVersion));
  TnxErrorCode code = aStreamEngine->WriteNamedStream(aTrans, "DICT", ms);
  if (code != 0) throw EnxServerDataDictException(code);
  ForceOnReadOnly();
}

void TnxServerDataDict::ForceOffReadOnly() {
  SetReadOnlyFlag(false);
  DeactivateCache();
}

void TnxServerDataDict::ForceOnReadOnly() { MakeReadOnly(); }

bool TnxServerDataDict::SameClassAs(const TnxDictionaryItem& aItem) const {
  if (TnxDataDictionary::SameClassAs(aItem)) return true;
  return &ClassType() == &TnxServerDataDict::StaticClass() && &aItem.ClassType() == &TnxDataDictionary::StaticClass();
}

}  // namespace korvi
