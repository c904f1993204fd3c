#include "appserver/accounts/R_UsersInfo.h"

#include <fstream>
#include <sstream>

#include "base/T_Xml.h"

namespace korvi {

std::string UserInfoKindName(std::int64_t aKind) {
  static const char* const names[5] = {"Uživatel", "Skupina", "Server", "Firma", "Operátor"};
  return aKind >= 0 && aKind < 5 ? names[aKind] : std::string();
}

std::vector<TUsersInfoRec> UsersInfoOf(IAccountStore& aStore, std::int64_t aServer, std::uint32_t aAppOwner,
                                       const std::string& aAppName, TDateTime aNow) {
  std::vector<TUsersInfoRec> r;
  auto add = [&](std::int64_t kind, std::uint32_t id, const std::string& name, const std::string& desc) {
    TUsersInfoRec rec;
    rec.Kind = kind;
    rec.ID = id;
    rec.Name = name;
    rec.Description = desc;
    rec.Server = aServer;
    rec.Owner = aAppOwner;
    rec.AppName = aAppName;
    rec.CreateTime = aNow;
    rec.UpdateTime = aNow;
    r.push_back(rec);
  };
  for (const TUserAccount& u : aStore.Users()) add(uikUser, u.UserID, u.FullName.empty() ? u.LoginName : u.FullName, "");
  for (const TGroupAccount& g : aStore.Groups()) add(uikGroup, g.GroupID, g.Name, g.Description);
  return r;
}

std::string UsersInfoToXml(const std::vector<TUsersInfoRec>& aRecords) {
  Ref<IXmlDocument> doc = MakeRef<TXmlDocument>("user-info-file");
  Ref<IXmlNode> root = doc->DocumentElement();
  root->WriteAttribute("version", TVariant(std::string("2.0")));
  for (const TUsersInfoRec& r : aRecords) {
    Ref<IXmlNode> info = root->Write("info", TVariant::Null());
    if (!info) continue;
    info->WriteInteger("kind", r.Kind, "Druh", UserInfoKindName(r.Kind));
    info->WriteInteger("id", r.ID);
    info->WriteStr("name", r.Name);
    info->WriteStr("description", r.Description);
    info->WriteInteger("server", r.Server);
    info->WriteInteger("owner", r.Owner);
    info->WriteStr("app-name", r.AppName);
    info->WriteDateTime("create-time", r.CreateTime);
    info->WriteDateTime("update-time", r.UpdateTime);
    info->WriteDateTime("delete-time", r.DeleteTime);
  }
  std::string text;
  doc->SaveToXml(text);
  return text;
}

bool UsersInfoFromXml(const std::string& aText, std::vector<TUsersInfoRec>& aRecords, std::string& aError) {
  aRecords.clear();
  Ref<TXmlDocument> doc = MakeRef<TXmlDocument>("");
  Ref<IXmlNode> root;
  if (doc->LoadFromXml(aText)) root = doc->DocumentElement();
  if (!root || root->Name() != "user-info-file") {
    aError = "Neznámý typ souboru!";
    return false;
  }
  for (int i = 0; i < root->ChildCount(); ++i) {
    Ref<IXmlNode> info = root->ChildNodes(i);
    if (!info || info->Name() != "info") continue;
    TUsersInfoRec r;
    r.Kind = info->ReadInteger("kind", 0, 0);
    r.ID = info->ReadInteger("id", 0, 0);
    r.Name = info->ReadStr("name", 0, "???");
    r.Description = info->ReadStr("description", 0, "");
    r.Server = info->ReadInteger("server", 0, 0);
    r.Owner = info->ReadInteger("owner", 0, 0);
    r.AppName = info->ReadStr("app-name", 0, "");
    r.CreateTime = info->ReadDateTime("create-time", 0, 0);
    r.UpdateTime = info->ReadDateTime("update-time", 0, 0);
    r.DeleteTime = info->ReadDateTime("delete-time", 0, 0);
    aRecords.push_back(r);
  }
  return true;
}

std::vector<TUsersInfoRec> TMemoryUsersInfoFile::Records() {
  std::vector<TUsersInfoRec> r;
  for (const auto& [key, rec] : FRecords) r.push_back(rec);
  return r;
}

void UploadInfo(IUsersInfoFile& aFile, IAccountStore& aStore, std::int64_t aServer, std::uint32_t aAppOwner,
                const std::string& aAppName, TDateTime aNow) {
  std::map<std::pair<std::int64_t, std::int64_t>, TDateTime> created;
  for (const TUsersInfoRec& r : aFile.Records()) created[{r.Kind, r.ID}] = r.CreateTime;
  for (TUsersInfoRec rec : UsersInfoOf(aStore, aServer, aAppOwner, aAppName, aNow)) {
    const auto it = created.find({rec.Kind, rec.ID});
    if (it != created.end()) rec.CreateTime = it->second;
    aFile.RecordWrite(rec);
  }
}

bool ExportInfoFile(IUsersInfoFile& aFile, const std::string& aFileName) {
  std::ofstream f(aFileName, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f << UsersInfoToXml(aFile.Records());
  f.close();
  return static_cast<bool>(f);
}

bool ImportInfoFile(IUsersInfoFile& aFile, const std::string& aFileName) {
  std::ifstream f(aFileName, std::ios::binary);
  if (!f) return false;
  std::ostringstream text;
  text << f.rdbuf();
  std::vector<TUsersInfoRec> records;
  std::string error;
  if (!UsersInfoFromXml(text.str(), records, error)) return false;
  for (const TUsersInfoRec& r : records) aFile.RecordWrite(r);
  return true;
}

}  // namespace korvi
