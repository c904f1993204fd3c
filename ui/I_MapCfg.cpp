#include "ui/I_MapCfg.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "base/T_CfgStorage.h"
#include "rtl/SysUtils.h"
#include "ui/R_Res.h"

namespace korvi {

std::string CfgIntToText(int Value) { return std::to_string(Value); }

bool CfgTextToInt(const std::string& Text, int& Value) {
  std::string t = Trim(Text);
  if (t.empty()) return false;
  bool neg = false;
  std::size_t i = 0;
  if (t[0] == '-' || t[0] == '+') {
    neg = t[0] == '-';
    i = 1;
  }
  int base = 10;
  if (t.compare(i, 2, "0x") == 0 || t.compare(i, 2, "0X") == 0) {
    base = 16;
    i += 2;
  } else if (i < t.size() && t[i] == '$') {
    base = 16;
    i += 1;
  }
  if (i >= t.size()) return false;
  std::int64_t v = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * base + d;
    if (v > 0xFFFFFFFFLL) return false;
  }
  if (base == 10 && v > (neg ? 2147483648LL : 2147483647LL)) return false;
  // Hexadecimal texts are 32-bit patterns ("$FFFFFFFF" is -1).
  Value = static_cast<int>(static_cast<std::uint32_t>(neg ? -v : v));
  return true;
}

// --- TMemCfgStorage ---------------------------------------------------------------------------

namespace {
std::string KeyOf(const std::string& Section, const std::string& Ident) { return Section + "|" + Ident; }
}  // namespace

bool TMemCfgStorage::KeyExists(const std::string& Section, const std::string& Ident) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  return FItems.count(KeyOf(Section, Ident)) != 0;
}

std::string TMemCfgStorage::ReadString(const std::string& Section, const std::string& Ident,
                                       const std::string& Default) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  auto it = FItems.find(KeyOf(Section, Ident));
  return it == FItems.end() ? Default : it->second;
}

int TMemCfgStorage::ReadInteger(const std::string& Section, const std::string& Ident, int Default) {
  int v;
  return CfgTextToInt(ReadString(Section, Ident, ""), v) ? v : Default;
}

bool TMemCfgStorage::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
  std::string t = ReadString(Section, Ident, "");
  if (t == "True") return true;
  if (t == "False") return false;
  return Default;
}

void TMemCfgStorage::WriteString(const std::string& Section, const std::string& Ident,
                                 const std::string& Value) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  FItems[KeyOf(Section, Ident)] = Value;
}

void TMemCfgStorage::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
  WriteString(Section, Ident, CfgIntToText(Value));
}

void TMemCfgStorage::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, CfgBoolToText(Value));
}

void TMemCfgStorage::DeleteKey(const std::string& Section, const std::string& Ident) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  FItems.erase(KeyOf(Section, Ident));
}

std::map<std::string, std::string> TMemCfgStorage::Items() {
  std::lock_guard<std::recursive_mutex> g(FLock);
  return FItems;
}

// --- TIniCfgStorage ---------------------------------------------------------------------------

struct TIniCfgStorage::TImpl {
  explicit TImpl(const std::string& file) : Settings(QString::fromStdString(file), QSettings::IniFormat) {}
  QSettings Settings;
  std::recursive_mutex Lock;

  // Sections are paths with "\"; QSettings groups use "/". Identifiers may hold "\" too.
  static QString KeyPath(const std::string& Section, const std::string& Ident) {
    QString s = QString::fromStdString(Section);
    s.replace('\\', '/');
    QString i = QString::fromStdString(Ident);
    i.replace('\\', '/');
    return s.isEmpty() ? i : s + "/" + i;
  }
};

TIniCfgStorage::TIniCfgStorage(std::string FileName)
    : FFileName(std::move(FileName)), FImpl(new TImpl(FFileName)) {}

TIniCfgStorage::~TIniCfgStorage() {
  FImpl->Settings.sync();
  delete FImpl;
}

bool TIniCfgStorage::KeyExists(const std::string& Section, const std::string& Ident) {
  std::lock_guard<std::recursive_mutex> g(FImpl->Lock);
  return FImpl->Settings.contains(TImpl::KeyPath(Section, Ident));
}

std::string TIniCfgStorage::ReadString(const std::string& Section, const std::string& Ident,
                                       const std::string& Default) {
  std::lock_guard<std::recursive_mutex> g(FImpl->Lock);
  QVariant v = FImpl->Settings.value(TImpl::KeyPath(Section, Ident));
  if (!v.isValid()) return Default;
  return v.toString().toStdString();
}

int TIniCfgStorage::ReadInteger(const std::string& Section, const std::string& Ident, int Default) {
  int v;
  return CfgTextToInt(ReadString(Section, Ident, ""), v) ? v : Default;
}

bool TIniCfgStorage::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
  std::string t = ReadString(Section, Ident, "");
  if (t == "True") return true;
  if (t == "False") return false;
  return Default;
}

void TIniCfgStorage::WriteString(const std::string& Section, const std::string& Ident,
                                 const std::string& Value) {
  std::lock_guard<std::recursive_mutex> g(FImpl->Lock);
  FImpl->Settings.setValue(TImpl::KeyPath(Section, Ident), QString::fromStdString(Value));
  FImpl->Settings.sync();
}

void TIniCfgStorage::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
  WriteString(Section, Ident, CfgIntToText(Value));
}

void TIniCfgStorage::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, CfgBoolToText(Value));
}

void TIniCfgStorage::DeleteKey(const std::string& Section, const std::string& Ident) {
  std::lock_guard<std::recursive_mutex> g(FImpl->Lock);
  FImpl->Settings.remove(TImpl::KeyPath(Section, Ident));
  FImpl->Settings.sync();
}

// --- TCfgStorageLink --------------------------------------------------------------------------

TCfgStorageLink::TCfgStorageLink(Ref<ICfgStorage> Storage) : FStorage(std::move(Storage)) {}
TCfgStorageLink::~TCfgStorageLink() = default;

bool TCfgStorageLink::KeyExists(const std::string& Section, const std::string& Ident) {
  return FStorage && FStorage->KeyExists(Section, Ident);
}

std::string TCfgStorageLink::ReadString(const std::string& Section, const std::string& Ident,
                                        const std::string& Default) {
  return FStorage ? FStorage->ReadString(Section, Ident, Default) : Default;
}

int TCfgStorageLink::ReadInteger(const std::string& Section, const std::string& Ident, int Default) {
  return FStorage ? FStorage->ReadInteger(Section, Ident, Default) : Default;
}

bool TCfgStorageLink::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
  return FStorage ? FStorage->ReadBoolean(Section, Ident, Default) : Default;
}

void TCfgStorageLink::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  if (FStorage) FStorage->WriteString(Section, Ident, Value);
}

void TCfgStorageLink::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
  if (FStorage) FStorage->WriteInteger(Section, Ident, Value);
}

void TCfgStorageLink::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  if (FStorage) FStorage->WriteBoolean(Section, Ident, Value);
}

std::string UserCfgFileName() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (base.isEmpty()) base = QDir::homePath() + "/.config";
  QString exe = QFileInfo(QString::fromStdString(MainModuleName())).completeBaseName();
  return (base + "/Qeld/" + exe + ".ini").toStdString();
}

namespace {
std::mutex RegistryLock;
Ref<IMapCfgStorage>& RegistrySlot() {
  static Ref<IMapCfgStorage> slot;
  return slot;
}
}  // namespace

Ref<IMapCfgStorage> RegistryCfgStorage() {
  std::lock_guard<std::mutex> g(RegistryLock);
  return RegistrySlot();
}

void SetRegistryCfgStorage(const Ref<IMapCfgStorage>& Storage) {
  std::lock_guard<std::mutex> g(RegistryLock);
  RegistrySlot() = Storage;
}

}  // namespace korvi
