#pragma once
// Aliases: names for database folders. The alias handler keeps the list for the server engine,
// stores it in the engine's configuration ("Aliases": "name=path;" entries) and in settings
// streams (version 1, a list of name and path pairs, written last to first). The simple handler
// keeps the list in memory, sorted, names compared without regard to case.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/nxllComponent.h"
#include "engine/server/nxsrAbstractServer.h"

namespace korvi {

class TnxBaseAliasHandler : public TnxComponent {
  KORVI_NX_CLASS(TnxBaseAliasHandler, TnxComponent)
public:
  using TnxComponent::TnxComponent;

  virtual void Clear() = 0;
  // 10009 for a name already there; with aEnforce the folder is made when missing (9219 when it
  // cannot be).
  virtual TnxErrorCode Add(const std::string& aAlias, const std::string& aPath, bool aEnforce) = 0;
  virtual TnxErrorCode Delete(const std::string& aAlias) = 0;
  virtual TnxErrorCode Modify(const std::string& aAlias, const std::string& aNewName, const std::string& aNewPath,
                              bool aEnforce) = 0;
  virtual TnxErrorCode GetList(std::vector<TnxAliasDescriptor>& aList) = 0;
  virtual TnxErrorCode GetPath(const std::string& aAlias, std::string& aPath) = 0;
  bool IsAlias(const std::string& aAlias);

  void GetConfigSettings(TnxBaseSettings& aSettings) override;
  void LoadConfig(TnxBaseComponentConfiguration& aConfig) override;
  void SaveConfig(TnxBaseComponentConfiguration& aConfig) override;
  void LoadSettingsFromStream(TnxReader& aReader) override;
  void SaveSettingsToStream(TnxWriter& aWriter) override;

  // Look-ups and changes of the list under the component's list padlock.
  void BeginRead() { DependentList().BeginRead(); }
  void EndRead() { DependentList().EndRead(); }
  void BeginWrite() { DependentList().BeginWrite(); }
  void EndWrite() { DependentList().EndWrite(); }
};

class TnxSimpleAliasHandler : public TnxBaseAliasHandler {
  KORVI_NX_CLASS(TnxSimpleAliasHandler, TnxBaseAliasHandler)
public:
  explicit TnxSimpleAliasHandler(TnxComponent* aOwner = nullptr);
  ~TnxSimpleAliasHandler() override;

  void Clear() override;
  TnxErrorCode Add(const std::string& aAlias, const std::string& aPath, bool aEnforce) override;
  TnxErrorCode Delete(const std::string& aAlias) override;
  TnxErrorCode Modify(const std::string& aAlias, const std::string& aNewName, const std::string& aNewPath,
                      bool aEnforce) override;
  TnxErrorCode GetList(std::vector<TnxAliasDescriptor>& aList) override;
  TnxErrorCode GetPath(const std::string& aAlias, std::string& aPath) override;

private:
  struct TnxAliasItem {
    std::string Path;
  };
  // Alias name to its item (owned), sorted, duplicates refused, without regard to case.
  TStringList sahList;
};

}  // namespace korvi
