#pragma once
// Doubles of the managers, users, rights and server messages the configuration manager talks to,
// and a log the tests can read.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/tests/BaseTestKit.h"
#include "config/I_CfgServices.h"

namespace korvi::cfgtest {

// A manager that keeps a few keys of its section and records what it was asked.
class TParticipantDouble : public virtual ICfgParticipant, public virtual TInterfacedObject {
public:
  std::map<std::string, std::string> Values;  // key -> value it writes and reads back
  std::map<std::string, std::string> Loaded;
  std::vector<std::string> Calls;
  std::string LastSection;
  void LoadConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) override {
    Calls.push_back("load " + Section);
    LastSection = Section;
    for (auto& [k, v] : Values) Loaded[k] = Cfg->ReadString(Section, k, "factory");
  }
  void SaveConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) override {
    Calls.push_back("save " + Section);
    for (auto& [k, v] : Values) Cfg->WriteString(Section, k, v);
  }
  void RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string& Section,
                             const std::string& Description) override {
    Calls.push_back("register " + Section + " " + Description);
    Reg->RegisterFrame(Section, Description, "Double", cftUni, nullptr);
  }
};

class TSysAdminDouble : public virtual ICfgSysAdmin, public virtual TInterfacedObject {
public:
  std::uint32_t User = 7;
  std::set<std::string> Rights{"Settings\\Cfg\\Edit"};
  std::uint32_t ActiveUser() override { return User; }
  bool HasRight(const std::string& Path) override { return Rights.count(Path) > 0; }
};

class TAscDouble : public virtual ICfgAsc, public virtual TInterfacedObject {
public:
  std::map<std::uint8_t, TCfgServerMessage> Receivers;
  std::map<std::uint32_t, std::vector<std::uint32_t>> Clients;  // user -> client ids
  std::vector<std::pair<std::uint32_t, std::uint8_t>> Posted;
  void SetReceiveMessage(std::uint8_t Kind, TCfgServerMessage Handler) override {
    if (Handler)
      Receivers[Kind] = std::move(Handler);
    else
      Receivers.erase(Kind);
  }
  std::vector<std::uint32_t> ConnectedClients(std::uint32_t UserID) override {
    auto it = Clients.find(UserID);
    return it == Clients.end() ? std::vector<std::uint32_t>{} : it->second;
  }
  void PostMessage(std::uint32_t ClientID, std::uint8_t Kind, const std::string&) override {
    Posted.emplace_back(ClientID, Kind);
  }
};

class TGuiDouble : public virtual ICfgGui, public virtual TInterfacedObject {
public:
  int Maximized = 0;
  int RedrawnModes = 0;
  std::string LayoutValue = "docks";
  std::string LoadedLayout;
  void LoadDesktop(const Ref<IMapCfgStore>& Dyn) override { LoadedLayout = Dyn->ReadString("ToolBars", "Layout", ""); }
  void SaveDesktop(const Ref<IMapCfgStore>& Dyn) override { Dyn->WriteString("ToolBars", "Layout", LayoutValue); }
  void MaximizeMainWindow() override { ++Maximized; }
  void RedrawModes() override { ++RedrawnModes; }
  QMenu* Settings = nullptr;
  int Refreshed = 0;
  QMenu* MainMenu(const std::string& Name) override { return Name == "SettingsMnu" ? Settings : nullptr; }
  void RefreshControls() override { ++Refreshed; }
};

class TRightsRegDouble : public virtual ICfgRightsReg, public virtual TInterfacedObject {
public:
  std::vector<std::pair<std::string, TSystemGroup>> Rights;
  void RegisterRight(const std::vector<std::string>& Path, const std::vector<std::string>&,
                     TSystemGroup Group) override {
    std::string p;
    for (const auto& s : Path) p += (p.empty() ? "" : "\\") + s;
    Rights.emplace_back(p, Group);
  }
};

}  // namespace korvi::cfgtest
