#pragma once
// The engine's error for the data-set side of a client: a database error that carries what the
// engine's own exceptions carry (code, message with the standard-text marker, custom infos and
// exception data inside the message text).

#include <cstdint>
#include <string>

#include "engine/base/nxllComponent.h"
#include "engine/base/nxllException.h"
#include "engine/base/nxllExceptionData.h"

namespace korvi {

// The data-set framework's database error (the engine stands alone: its own base).
class EDatabaseError : public Exception {
public:
  using Exception::Exception;
};

// How a message names what failed: a component, or a field of a data set.
struct TnxComponentRef {
  std::string Text;
  static TnxComponentRef Of(const TnxComponent* aComponent) { return {nxComponentText(aComponent)}; }
  // A field: the text of its data set, " (FieldName: ", its full name and ")".
  static TnxComponentRef Field(const std::string& aDataSetText, const std::string& aFieldFullName) {
    return {aDataSetText + " (FieldName: " + aFieldFullName + ")"};
  }
};

class EnxDatabaseError : public EDatabaseError, public InxException {
public:
  explicit EnxDatabaseError(TnxErrorCode aErrorCode);
  EnxDatabaseError(TnxErrorCode aErrorCode, const std::string& aAltMsg);
  EnxDatabaseError(TnxErrorCode aErrorCode, const std::string& aAltMsg, const TVarRecs& aArgs);
  explicit EnxDatabaseError(const std::string& aMsg);
  EnxDatabaseError(const std::string& aMsg, const TVarRecs& aArgs);
  EnxDatabaseError(const TnxComponentRef& aComponent, TnxErrorCode aErrorCode);
  EnxDatabaseError(const TnxComponentRef& aComponent, TnxErrorCode aErrorCode, const std::string& aAltMsg);
  EnxDatabaseError(const TnxComponentRef& aComponent, TnxErrorCode aErrorCode, const std::string& aAltMsg,
                   const TVarRecs& aArgs);
  EnxDatabaseError(const TnxComponentRef& aComponent, TnxErrorCode aErrorCode, TnxResString aAltMsgRes);
  EnxDatabaseError(const TnxComponentRef& aComponent, TnxErrorCode aErrorCode, TnxResString aAltMsgRes,
                   const TVarRecs& aArgs);
  EnxDatabaseError(const TnxComponentRef& aComponent, const std::string& aMsg);
  EnxDatabaseError(const TnxComponentRef& aComponent, const std::string& aMsg, const TVarRecs& aArgs);
  EnxDatabaseError(const TnxComponentRef& aComponent, TnxResString aMsgRes);
  EnxDatabaseError(const TnxComponentRef& aComponent, TnxResString aMsgRes, const TVarRecs& aArgs);
  EnxDatabaseError(const EnxDatabaseError&);
  EnxDatabaseError& operator=(const EnxDatabaseError&);
  ~EnxDatabaseError() override;

  TnxErrorCode ErrorCode() const override { return static_cast<TnxErrorCode>(deErrorCode); }
  std::string ErrorString() const override { return deErrorString; }
  std::string ProcessedErrorString() const override;
  bool ExtendedMsg() const override { return deExtendedMsg; }
  std::uint32_t OSError() const override { return deOSError; }
  TnxCustomInfos& CustomInfos() override { return deCustomInfos; }
  Ref<InxExceptionDataContainer> ExceptionData() override;

  virtual std::string ErrorCodeText(TnxErrorCode aErrorCode) const { return nxErrorCodeToText(aErrorCode); }

private:
  void Setup(TnxErrorCode aErrorCode, const std::string* aMsg);
  void SetupCode(TnxErrorCode aErrorCode);
  void Build(const TnxComponentRef* aComponent);

  std::int32_t deErrorCode = 0;
  std::string deErrorString;
  bool deExtendedMsg = false;
  TnxCustomInfos deCustomInfos;
  std::uint32_t deOSError = 0;
  Ref<InxExceptionDataContainer> deExceptionData;
};

}  // namespace korvi
