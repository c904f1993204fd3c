#pragma once
// The "Qeld" encryption engines: the Blowfish/RC4 engine with the system's own fixed pass phrases.
// The database access layer names "Qeld" for every table it creates.

#include "engine/mappers/nxsrEncryptionEngine.h"

namespace korvi {

class TnxQeldUserEncryptionEngine : public TnxBlowfishRC4EncryptionEngine {
  KORVI_NX_CLASS(TnxQeldUserEncryptionEngine, TnxBlowfishRC4EncryptionEngine)
public:
  static const TnxEncryptionEngineClass& Class();
  const TnxEncryptionEngineClass& EngineClass() const override { return Class(); }
  AnsiString beeDefaultPassPhrase() const override;
};

class TnxQeldServerEncryptionEngine : public TnxBlowfishRC4EncryptionEngine {
  KORVI_NX_CLASS(TnxQeldServerEncryptionEngine, TnxBlowfishRC4EncryptionEngine)
public:
  static const TnxEncryptionEngineClass& Class();
  const TnxEncryptionEngineClass& EngineClass() const override { return Class(); }
  AnsiString beeDefaultPassPhrase() const override;
};

// The built-in pass phrases of the two engines (64 characters each).
extern const char* const nxQeldUserPassPhrase;
extern const char* const nxQeldServerPassPhrase;

}  // namespace korvi
