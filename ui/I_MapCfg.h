#pragma once
// What the user-interface library needs of the configuration store: typed reads with defaults
// and writes of section/identifier keys. The session's store (the configuration manager's Dyn)
// and the per-user store of window placements (an INI file in the user's configuration folder,
// standing in for the registry) both offer it. Reads never raise: a missing or malformed value
// gives the default.

#include <map>
#include <mutex>
#include <string>

#include "rtl/Interfaces.h"

namespace korvi {

class IMapCfgStorage : public virtual IInterface {
public:
  virtual bool KeyExists(const std::string& Section, const std::string& Ident) = 0;
  virtual std::string ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) = 0;
  virtual int ReadInteger(const std::string& Section, const std::string& Ident, int Default) = 0;
  virtual bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) = 0;
  virtual void WriteString(const std::string& Section, const std::string& Ident,
                           const std::string& Value) = 0;
  virtual void WriteInteger(const std::string& Section, const std::string& Ident, int Value) = 0;
  virtual void WriteBool(const std::string& Section, const std::string& Ident, bool Value) = 0;
};

// The text forms of the stored values: integers in decimal ("0x", "0X" and "$" read as
// hexadecimal), Booleans exactly "True" or "False".
std::string CfgIntToText(int Value);
bool CfgTextToInt(const std::string& Text, int& Value);
inline std::string CfgBoolToText(bool Value) { return Value ? "True" : "False"; }

// A store held in memory: the store of tests and of tools that run without a session.
class TMemCfgStorage : public virtual IMapCfgStorage, public virtual TInterfacedObject {
public:
  bool KeyExists(const std::string& Section, const std::string& Ident) override;
  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) override;
  int ReadInteger(const std::string& Section, const std::string& Ident, int Default) override;
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) override;
  void WriteString(const std::string& Section, const std::string& Ident,
                   const std::string& Value) override;
  void WriteInteger(const std::string& Section, const std::string& Ident, int Value) override;
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value) override;
  void DeleteKey(const std::string& Section, const std::string& Ident);

  // Every key as "Section|Ident" with its text, for checks of what has been stored.
  std::map<std::string, std::string> Items();

private:
  std::recursive_mutex FLock;
  std::map<std::string, std::string> FItems;  // key "Section|Ident"
};

// A store kept in an INI file (UTF-8), written through at every write: the per-user store of
// window placements ("\Software\Qeld\<exe>" of the registry on the original platform).
class TIniCfgStorage : public virtual IMapCfgStorage, public virtual TInterfacedObject {
public:
  explicit TIniCfgStorage(std::string FileName);
  ~TIniCfgStorage() override;
  const std::string& FileName() const { return FFileName; }

  bool KeyExists(const std::string& Section, const std::string& Ident) override;
  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) override;
  int ReadInteger(const std::string& Section, const std::string& Ident, int Default) override;
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) override;
  void WriteString(const std::string& Section, const std::string& Ident,
                   const std::string& Value) override;
  void WriteInteger(const std::string& Section, const std::string& Ident, int Value) override;
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value) override;
  void DeleteKey(const std::string& Section, const std::string& Ident);

private:
  struct TImpl;
  std::string FFileName;
  TImpl* FImpl;
};

// The store of the base library (the session's configuration storage) seen as IMapCfgStorage.
class ICfgStorage;
class TCfgStorageLink : public virtual IMapCfgStorage, public virtual TInterfacedObject {
public:
  explicit TCfgStorageLink(Ref<ICfgStorage> Storage);
  ~TCfgStorageLink() override;
  bool KeyExists(const std::string& Section, const std::string& Ident) override;
  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) override;
  int ReadInteger(const std::string& Section, const std::string& Ident, int Default) override;
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) override;
  void WriteString(const std::string& Section, const std::string& Ident,
                   const std::string& Value) override;
  void WriteInteger(const std::string& Section, const std::string& Ident, int Value) override;
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value) override;

private:
  Ref<ICfgStorage> FStorage;
};

// The per-user INI file of the program: "<configuration folder>/Qeld/<executable name>.ini".
std::string UserCfgFileName();

// The store of window placements used while the configuration store is not selected for them
// (see UseCfgFormPlacement). Empty until start-up sets it: then placements are not kept.
Ref<IMapCfgStorage> RegistryCfgStorage();
void SetRegistryCfgStorage(const Ref<IMapCfgStorage>& Storage);

}  // namespace korvi
