#include "engine/server/nxsrAliasHandler.h"

#include <filesystem>
#include <system_error>

#include "engine/base/nxllUtils.h"

namespace korvi {

namespace {
// Takes the list's write (or read) side for a scope.
class TAliasWrite {
public:
  explicit TAliasWrite(TnxBaseAliasHandler& aHandler) : FHandler(aHandler) { FHandler.BeginWrite(); }
  ~TAliasWrite() { FHandler.EndWrite(); }

private:
  TnxBaseAliasHandler& FHandler;
};
class TAliasRead {
public:
  explicit TAliasRead(TnxBaseAliasHandler& aHandler) : FHandler(aHandler) { FHandler.BeginRead(); }
  ~TAliasRead() { FHandler.EndRead(); }

private:
  TnxBaseAliasHandler& FHandler;
};

bool EnsureFolder(const std::string& aPath) {
  std::error_code ec;
  if (std::filesystem::is_directory(aPath, ec)) return true;
  std::filesystem::create_directories(aPath, ec);
  return std::filesystem::is_directory(aPath, ec);
}
}  // namespace

// ---- The base -----------------------------------------------------------------------------------

bool TnxBaseAliasHandler::IsAlias(const std::string& aAlias) {
  std::string path;
  return GetPath(aAlias, path) == 0;
}

void TnxBaseAliasHandler::GetConfigSettings(TnxBaseSettings& aSettings) {
  TnxComponent::GetConfigSettings(aSettings);
  auto s = std::make_unique<TnxSetting>();
  s->SetName("Aliases");
  s->SetPropertyName("Aliases");
  s->SetDefaultValue(TVariant(std::string()));
  s->SetSettingType(nxstAliases);
  aSettings.AddSetting(std::move(s));
}

void TnxBaseAliasHandler::LoadConfig(TnxBaseComponentConfiguration& aConfig) {
  TnxComponent::LoadConfig(aConfig);
  TVariant v = aConfig.GetValue("Aliases", TVariant(std::string()));
  std::string text = v.IsNull() || v.IsEmpty() ? std::string() : v.AsString();
  Clear();
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find(';', pos);
    std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? text.size() + 1 : end + 1;
    std::size_t eq = line.find('=');
    if (line.empty() || eq == std::string::npos) continue;
    std::string name = line.substr(0, eq), path = line.substr(eq + 1);
    std::vector<std::string>* errors = aConfig.Config() ? &aConfig.Config()->Errors() : nullptr;
    if (nxCheckIdentifier(name, DBIERR_INVALIDALIASNAME, false, true) != 0) {
      if (errors)
        errors->push_back("ERROR: AliasName \"" + name +
                          "\" is not valid. Alias has not been activated in the server engine.\r\n");
      continue;
    }
    std::error_code ec;
    if (!path.empty() && path[0] != '#' && !std::filesystem::is_directory(path, ec) && errors)
      errors->push_back("WARNING: Database folder for \"" + name + "\" does not exist: \"" + path + "\"\r\n");
    Add(name, path, false);
  }
}

void TnxBaseAliasHandler::SaveConfig(TnxBaseComponentConfiguration& aConfig) {
  TnxComponent::SaveConfig(aConfig);
  std::vector<TnxAliasDescriptor> list;
  GetList(list);
  std::string text;
  for (const TnxAliasDescriptor& a : list) text += a.adAlias + "=" + a.adPath + ";";
  aConfig.SetValue("Aliases", TVariant(text));
}

void TnxBaseAliasHandler::LoadSettingsFromStream(TnxReader& aReader) {
  TnxComponent::LoadSettingsFromStream(aReader);
  Clear();
  if (aReader.ReadInteger() != 1) nxcRaise(DBIERR_NX_INCOMPATIBLESTREAM);
  aReader.ReadListBegin();
  while (!aReader.EndOfList()) {
    std::string name = aReader.ReadString();
    std::string path = aReader.ReadString();
    Add(name, path, false);
  }
  aReader.ReadListEnd();
}

void TnxBaseAliasHandler::SaveSettingsToStream(TnxWriter& aWriter) {
  TnxComponent::SaveSettingsToStream(aWriter);
  std::vector<TnxAliasDescriptor> list;
  GetList(list);
  aWriter.WriteInteger(1);
  aWriter.WriteListBegin();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    aWriter.WriteString(it->adAlias);
    aWriter.WriteString(it->adPath);
  }
  aWriter.WriteListEnd();
}

// ---- The simple handler -----------------------------------------------------------------------------

TnxSimpleAliasHandler::TnxSimpleAliasHandler(TnxComponent* aOwner) : TnxBaseAliasHandler(aOwner) {
  sahList.SetCaseSensitive(false);
  sahList.SetDuplicates(dupError);
  sahList.SetSorted(true);
}

TnxSimpleAliasHandler::~TnxSimpleAliasHandler() { Clear(); }

void TnxSimpleAliasHandler::Clear() {
  TAliasWrite g(*this);
  for (int i = 0; i < sahList.Count(); ++i) delete static_cast<TnxAliasItem*>(sahList.Objects(i));
  sahList.Clear();
}

TnxErrorCode TnxSimpleAliasHandler::Add(const std::string& aAlias, const std::string& aPath, bool aEnforce) {
  TAliasWrite g(*this);
  int i;
  if (sahList.Find(aAlias, i)) return DBIERR_NAMENOTUNIQUE;
  if (aEnforce && !EnsureFolder(aPath)) return DBIERR_DIRBUSY;
  auto* item = new TnxAliasItem{aPath};
  sahList.AddObject(aAlias, item);
  return 0;
}

TnxErrorCode TnxSimpleAliasHandler::Delete(const std::string& aAlias) {
  TAliasWrite g(*this);
  int i;
  if (!sahList.Find(aAlias, i)) return DBIERR_UNKNOWNDB;
  delete static_cast<TnxAliasItem*>(sahList.Objects(i));
  sahList.Delete(i);
  return 0;
}

TnxErrorCode TnxSimpleAliasHandler::GetPath(const std::string& aAlias, std::string& aPath) {
  TAliasRead g(*this);
  int i;
  if (!sahList.Find(aAlias, i)) return DBIERR_UNKNOWNDB;
  aPath = static_cast<TnxAliasItem*>(sahList.Objects(i))->Path;
  return 0;
}

TnxErrorCode TnxSimpleAliasHandler::GetList(std::vector<TnxAliasDescriptor>& aList) {
  TAliasRead g(*this);
  for (int i = 0; i < sahList.Count(); ++i)
    aList.push_back(TnxAliasDescriptor{sahList.Strings(i), static_cast<TnxAliasItem*>(sahList.Objects(i))->Path});
  return 0;
}

TnxErrorCode TnxSimpleAliasHandler::Modify(const std::string& aAlias, const std::string& aNewName,
                                           const std::string& aNewPath, bool aEnforce) {
  TAliasWrite g(*this);
  int i;
  bool known = sahList.Find(aAlias, i);
  std::string path = aNewPath;
  if (path.empty()) {
    if (!known) return DBIERR_UNKNOWNDB;
    path = static_cast<TnxAliasItem*>(sahList.Objects(i))->Path;
  }
  if (!aNewName.empty() && aNewName != aAlias) {
    int j;
    // The list ignores case: a new name that differs from the old one only in case is found.
    if (sahList.Find(aNewName, j)) return DBIERR_NAMENOTUNIQUE;
    TnxErrorCode r = Delete(aAlias);
    if (r != 0) return r;
    return Add(aNewName, path, aEnforce);
  }
  if (!known) return DBIERR_UNKNOWNDB;
  if (aEnforce && !EnsureFolder(path)) return DBIERR_DIRBUSY;
  static_cast<TnxAliasItem*>(sahList.Objects(i))->Path = path;
  return 0;
}

}  // namespace korvi
