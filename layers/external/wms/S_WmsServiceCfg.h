#pragma once
// The settings of one Web Map Service (TWmsServiceCfg) and the tree of its own layers (TWmsLevel,
// a "level": one Layer element of the service's capabilities). A service owns its root level, a
// level its children. The request builder asks a service's levels which names to request in a map
// window; the configuration dialog makes and fills these objects; the WMS layer's settings keep a
// list of services, each stored in its own section.
//
// A level's tag is its path: the ancestors' tags and its own name joined by "\" (the root's tag is
// its name). The per-window order of a level's children is kept as a list of child tags.
//
// Passwords (the service's and the proxy's) are kept enciphered with the base library's cipher
// under a key that is an application setting, as Base64 text.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "layers/external/wms/R_WmsDocs.h"
#include "mapview/T_MapTypes.h"
#include "rtl/Interfaces.h"

namespace korvi {

using TWmsTags = std::vector<std::string>;

// The defaults used for missing keys and new objects.
struct TWmsDefaultsRec {
  bool ServiceUse = true;
  bool ServiceDrawNodeLevel = false;
  TMapScaleRange ServiceScaleRange{0, 0};
  bool ServiceDraw = true, ServiceIdent = true;  // all windows
  bool ServiceMonochromeUse = false;
  std::uint32_t ServiceMonochromeColor = 0xFF000000u;
  std::int32_t ServiceBrightness = 0, ServiceContrast = 0;
  float ServiceGamma = 1.0f;
  std::uint8_t ServiceOpacity = 255;
  bool ServiceTransparent = true;
  bool LevelDraw = true, LevelIdent = true;
  bool LayerDraw = false, LayerIdent = false;
  TMapScaleRange LayerScaleRange{0, 0};
  std::int32_t ConnectionTimeout = 1000;      // ms, to connect
  std::int32_t ConnectionTotalTimeout = 30000;  // ms, a whole request
  std::int32_t ConnectionMaxResponse = 64;    // MB, one answer
  std::uint8_t ConnectionProxyType = 1;       // pctSystem
};
extern const TWmsDefaultsRec WmsDefaults;

// The key of the passwords: the application variable "WmsPasswordKey" of the application server
// when set, else the program's own default.
std::string WmsPasswordKey();
// Enciphers a password (Base64 of the enciphered bytes; empty stays empty).
std::string WmsEncryptPassword(const std::string& Plain);
// Deciphers; a text that is not the cipher's Base64 (a password typed on the connection's settings
// page) is taken as it stands.
std::string WmsDecryptPassword(const std::string& Stored);

class IWmsLevel : public virtual IInterface {
public:
  virtual std::string Name() = 0;
  virtual void SetName(const std::string& Value) = 0;
  virtual std::string Caption() = 0;
  virtual void SetCaption(const std::string& Value) = 0;
  virtual std::string Description() = 0;
  virtual void SetDescription(const std::string& Value) = 0;
  virtual std::string Tag() = 0;
  virtual bool Group() = 0;
  virtual void SetGroup(bool Value) = 0;
  virtual bool Identifiable() = 0;
  virtual void SetIdentifiable(bool Value) = 0;
  virtual bool Opaque() = 0;
  virtual void SetOpaque(bool Value) = 0;
  virtual bool GetDraw(int WinID) = 0;
  virtual void SetDraw(int WinID, bool Value) = 0;
  virtual bool GetIdent(int WinID) = 0;
  virtual void SetIdent(int WinID, bool Value) = 0;
  // The children's tags in the window's order: the stored order cleaned, every child once.
  virtual TWmsTags GetOrder(int WinID) = 0;
  virtual void SetOrder(int WinID, const TWmsTags& Tags) = 0;
  // The stored order list as it was set or loaded.
  virtual TWmsTags StoredOrder(int WinID) = 0;
  virtual TMapScaleRange ScaleRange() = 0;
  virtual void SetScaleRange(const TMapScaleRange& Value) = 0;
  virtual Ref<IWmsLevel> GetChildLevel(int Index) = 0;
  virtual int GetChildLevelIndex(const std::string& Tag) = 0;
  virtual int ChildCount() = 0;
  virtual void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual Ref<IWmsLevel> AddLevel() = 0;
  virtual Ref<IWmsLevel> FindByTag(const std::string& Tag) = 0;
  virtual bool HasAnyIdentifiable() = 0;
  virtual bool HasAnyDraw(int WinID, bool DrawNodeLevel) = 0;
  virtual std::string DrawNames(int WinID, bool DrawNodeLevel) = 0;
  virtual bool HasAnyIdent(int WinID) = 0;
  virtual std::string IdentNames(int WinID) = 0;
};

class TWmsLevel : public virtual IWmsLevel, public virtual TInterfacedObject {
public:
  // The tag starts as the parent's tag and "\" (empty without a parent); the name comes after.
  explicit TWmsLevel(IWmsLevel* Parent);

  std::string Name() override { return FName; }
  void SetName(const std::string& Value) override;
  std::string Caption() override { return FCaption; }
  void SetCaption(const std::string& Value) override { FCaption = Value; }
  std::string Description() override { return FDescription; }
  void SetDescription(const std::string& Value) override { FDescription = Value; }
  std::string Tag() override { return FTag; }
  bool Group() override { return FGroup; }
  void SetGroup(bool Value) override { FGroup = Value; }
  bool Identifiable() override { return FIdentifiable; }
  void SetIdentifiable(bool Value) override { FIdentifiable = Value; }
  bool Opaque() override { return FOpaque; }
  void SetOpaque(bool Value) override { FOpaque = Value; }
  bool GetDraw(int WinID) override;
  void SetDraw(int WinID, bool Value) override;
  bool GetIdent(int WinID) override;
  void SetIdent(int WinID, bool Value) override;
  TWmsTags GetOrder(int WinID) override;
  void SetOrder(int WinID, const TWmsTags& Tags) override;
  TWmsTags StoredOrder(int WinID) override;
  TMapScaleRange ScaleRange() override { return FScaleRange; }
  void SetScaleRange(const TMapScaleRange& Value) override { FScaleRange = Value; }
  Ref<IWmsLevel> GetChildLevel(int Index) override;
  int GetChildLevelIndex(const std::string& Tag) override;
  int ChildCount() override { return static_cast<int>(FLevels.size()); }
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  Ref<IWmsLevel> AddLevel() override;
  Ref<IWmsLevel> FindByTag(const std::string& Tag) override;
  bool HasAnyIdentifiable() override;
  bool HasAnyDraw(int WinID, bool DrawNodeLevel) override;
  std::string DrawNames(int WinID, bool DrawNodeLevel) override;
  bool HasAnyIdent(int WinID) override;
  std::string IdentNames(int WinID) override;

private:
  std::vector<Ref<IWmsLevel>> FLevels;
  std::string FName, FCaption, FDescription, FTag;
  bool FGroup = false, FIdentifiable = false, FOpaque = false;
  TWindowCheck FDraw{}, FIdent{};
  std::array<TWmsTags, 4> FOrder{};
  TMapScaleRange FScaleRange{0, 0};
};

class IWmsServiceCfg : public virtual IInterface {
public:
  virtual bool Use() = 0;
  virtual void SetUse(bool Value) = 0;
  virtual std::string Name() = 0;
  virtual void SetName(const std::string& Value) = 0;
  virtual std::string Caption() = 0;
  virtual void SetCaption(const std::string& Value) = 0;
  virtual std::string Description() = 0;
  virtual void SetDescription(const std::string& Value) = 0;
  virtual std::string Version() = 0;
  virtual void SetVersion(const std::string& Value) = 0;
  virtual std::string Url() = 0;
  virtual void SetUrl(const std::string& Value) = 0;
  virtual std::string UserName() = 0;
  virtual void SetUserName(const std::string& Value) = 0;
  // The plain password; the setter keeps it enciphered.
  virtual std::string Password() = 0;
  virtual void SetPassword(const std::string& Value) = 0;
  // The enciphered form as stored.
  virtual std::string StoredPassword() = 0;
  virtual TCRSCode CRSCode() = 0;
  virtual void SetCRSCode(TCRSCode Value) = 0;
  virtual std::int32_t MaxWidth() = 0;
  virtual void SetMaxWidth(std::int32_t Value) = 0;
  virtual std::int32_t MaxHeight() = 0;
  virtual void SetMaxHeight(std::int32_t Value) = 0;
  virtual TImagePictureType MapFormat() = 0;
  virtual void SetMapFormat(TImagePictureType Value) = 0;
  virtual TTextType InfoFormat() = 0;
  virtual void SetInfoFormat(TTextType Value) = 0;
  virtual bool DrawNodeLevel() = 0;
  virtual void SetDrawNodeLevel(bool Value) = 0;
  virtual TMapScaleRange ScaleRange() = 0;
  virtual void SetScaleRange(const TMapScaleRange& Value) = 0;
  virtual bool GetDraw(int WinID) = 0;
  virtual void SetDraw(int WinID, bool Value) = 0;
  virtual bool GetIdent(int WinID) = 0;
  virtual void SetIdent(int WinID, bool Value) = 0;
  virtual bool MonochromeUse() = 0;
  virtual void SetMonochromeUse(bool Value) = 0;
  virtual std::uint32_t MonochromeColor() = 0;
  virtual void SetMonochromeColor(std::uint32_t Value) = 0;
  virtual std::uint8_t Opacity() = 0;
  virtual void SetOpacity(std::uint8_t Value) = 0;
  virtual std::int32_t Brightness() = 0;
  virtual void SetBrightness(std::int32_t Value) = 0;
  virtual std::int32_t Contrast() = 0;
  virtual void SetContrast(std::int32_t Value) = 0;
  virtual float Gamma() = 0;
  virtual void SetGamma(float Value) = 0;
  virtual bool Transparent() = 0;
  virtual void SetTransparent(bool Value) = 0;
  virtual Ref<IWmsLevel> Levels() = 0;
  virtual void SetLevels(const Ref<IWmsLevel>& Value) = 0;
  virtual void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string& Section,
                                     const std::string& Description) = 0;
};

// A new service has every field zero, empty or false: its maker sets what it needs.
class TWmsServiceCfg : public virtual IWmsServiceCfg, public virtual TInterfacedObject {
public:
  bool Use() override { return FUse; }
  void SetUse(bool Value) override { FUse = Value; }
  std::string Name() override { return FName; }
  void SetName(const std::string& Value) override { FName = Value; }
  std::string Caption() override { return FCaption; }
  void SetCaption(const std::string& Value) override { FCaption = Value; }
  std::string Description() override { return FDescription; }
  void SetDescription(const std::string& Value) override { FDescription = Value; }
  std::string Version() override { return FVersion; }
  void SetVersion(const std::string& Value) override { FVersion = Value; }
  std::string Url() override { return FUrl; }
  void SetUrl(const std::string& Value) override { FUrl = Value; }
  std::string UserName() override { return FUserName; }
  void SetUserName(const std::string& Value) override { FUserName = Value; }
  std::string Password() override { return WmsDecryptPassword(FPassword); }
  void SetPassword(const std::string& Value) override { FPassword = WmsEncryptPassword(Value); }
  std::string StoredPassword() override { return FPassword; }
  TCRSCode CRSCode() override { return FCRSCode; }
  void SetCRSCode(TCRSCode Value) override { FCRSCode = Value; }
  std::int32_t MaxWidth() override { return FMaxWidth; }
  void SetMaxWidth(std::int32_t Value) override { FMaxWidth = Value; }
  std::int32_t MaxHeight() override { return FMaxHeight; }
  void SetMaxHeight(std::int32_t Value) override { FMaxHeight = Value; }
  TImagePictureType MapFormat() override { return FMapFormat; }
  void SetMapFormat(TImagePictureType Value) override { FMapFormat = Value; }
  TTextType InfoFormat() override { return FInfoFormat; }
  void SetInfoFormat(TTextType Value) override { FInfoFormat = Value; }
  bool DrawNodeLevel() override { return FDrawNodeLevel; }
  void SetDrawNodeLevel(bool Value) override { FDrawNodeLevel = Value; }
  TMapScaleRange ScaleRange() override { return FScaleRange; }
  void SetScaleRange(const TMapScaleRange& Value) override { FScaleRange = Value; }
  bool GetDraw(int WinID) override;
  void SetDraw(int WinID, bool Value) override;
  bool GetIdent(int WinID) override;
  void SetIdent(int WinID, bool Value) override;
  bool MonochromeUse() override { return FMonochromeUse; }
  void SetMonochromeUse(bool Value) override { FMonochromeUse = Value; }
  std::uint32_t MonochromeColor() override { return FMonochromeColor; }
  void SetMonochromeColor(std::uint32_t Value) override { FMonochromeColor = Value; }
  std::uint8_t Opacity() override { return FOpacity; }
  void SetOpacity(std::uint8_t Value) override { FOpacity = Value; }
  std::int32_t Brightness() override { return FBrightness; }
  void SetBrightness(std::int32_t Value) override { FBrightness = Value; }
  std::int32_t Contrast() override { return FContrast; }
  void SetContrast(std::int32_t Value) override { FContrast = Value; }
  float Gamma() override { return FGamma; }
  void SetGamma(float Value) override { FGamma = Value; }
  bool Transparent() override { return FTransparent; }
  void SetTransparent(bool Value) override { FTransparent = Value; }
  Ref<IWmsLevel> Levels() override { return FLevels; }
  void SetLevels(const Ref<IWmsLevel>& Value) override { FLevels = Value; }
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string& Section,
                             const std::string& Description) override;

private:
  bool FUse = false;
  std::string FName, FCaption, FDescription, FVersion, FUrl, FUserName, FPassword;
  TCRSCode FCRSCode = ctUnknown;
  std::int32_t FMaxWidth = 0, FMaxHeight = 0;
  TImagePictureType FMapFormat = itUnknown;
  TTextType FInfoFormat = ttUnknown;
  bool FDrawNodeLevel = false;
  TMapScaleRange FScaleRange{0, 0};
  TWindowCheck FDraw{}, FIdent{};
  bool FMonochromeUse = false;
  std::uint32_t FMonochromeColor = 0;
  std::int32_t FBrightness = 0, FContrast = 0;
  float FGamma = 0;
  std::uint8_t FOpacity = 0;
  bool FTransparent = false;
  Ref<IWmsLevel> FLevels;
};

}  // namespace korvi
