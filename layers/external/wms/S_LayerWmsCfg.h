#pragma once
// TLayerWmsCfg: the settings of the WMS layer (sign "WMS"): the services in the order they were
// added, their drawing order per map window, the layer's own switches and scale range, and the
// HTTP connection (time-outs, the size cap of an answer, the proxy). It feeds the layer display
// tree, where the user switches services and their layers on and off per window.
//
// The "system" proxy is the environment's (http_proxy, https_proxy, no_proxy), read each time the
// settings load; the two other choices ignore the environment.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/T_ldItem.h"
#include "layers/external/wms/S_WmsServiceCfg.h"
#include "shell/paint/M_LayerConfig.h"

namespace korvi {

enum TProxyConnectionType : std::uint8_t { pctNone, pctSystem, pctManual };

struct TWmsProxyInfo {
  std::string Host;
  std::int32_t Port = 0;
  std::string UserName;
  std::string Password;  // plain
  friend bool operator==(const TWmsProxyInfo&, const TWmsProxyInfo&) = default;
};

// The proxy an environment value names ("http://user:password@host:port/" or "host:port"); the
// port 0 when it is missing or no number; empty for an empty value.
TWmsProxyInfo WmsProxyFromUrl(const std::string& Value);

class ILayerWmsCfg : public virtual ILayerConfig {
public:
  virtual TMapScaleRange ScaleRange() = 0;
  virtual std::int32_t ConnectionTimeout() = 0;
  virtual std::int32_t TotalTimeout() = 0;
  virtual std::int64_t MaxResponseBytes() = 0;
  virtual TProxyConnectionType ProxyConnectionType() = 0;
  virtual TWmsProxyInfo ProxyConnectionInfo() = 0;
  virtual int GetServiceIndex(const std::string& Name) = 0;
  virtual Ref<IWmsServiceCfg> GetServices(int Index) = 0;
  virtual void SetServices(int Index, const Ref<IWmsServiceCfg>& Service) = 0;
  virtual std::vector<int> GetServiceOrder(int WinID) = 0;
  virtual void SetServiceOrder(int WinID, const std::vector<int>& Indexes) = 0;
  virtual int ServiceCount() = 0;
  virtual Ref<IWmsServiceCfg> ServiceAdd() = 0;
  virtual bool ServiceDelete(int Index) = 0;
  virtual void ServiceClear() = 0;
  virtual bool HasAnyIdentifiableLevels() = 0;
};

class TLayerWmsCfg : public TLayerConfig, public virtual ILayerWmsCfg {
public:
  TLayerWmsCfg();

  bool GetDraw(int WinID) override;
  void SetDraw(int WinID, bool Value) override;
  bool GetIdent(int WinID) override;
  void SetIdent(int WinID, bool Value) override;
  TLayerRenderQuality RenderQuality() override { return lrqStandard; }
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                             const std::string& Description) override;
  void WDADefine(const Ref<IldItem>& RootItem) override;

  TMapScaleRange ScaleRange() override { return FScaleRange; }
  void SetScaleRange(const TMapScaleRange& Value) { FScaleRange = Value; }
  std::int32_t ConnectionTimeout() override { return FTimeout; }
  void SetConnectionTimeout(std::int32_t Value) { FTimeout = Value; }
  std::int32_t TotalTimeout() override { return FTotalTimeout; }
  void SetTotalTimeout(std::int32_t Value) { FTotalTimeout = Value; }
  std::int64_t MaxResponseBytes() override { return std::int64_t{FMaxResponseMB} * 1024 * 1024; }
  TProxyConnectionType ProxyConnectionType() override { return FProxyConnectionType; }
  void SetProxyConnectionType(TProxyConnectionType Value) { FProxyConnectionType = Value; }
  TWmsProxyInfo ProxyConnectionInfo() override;
  TWmsProxyInfo ManualProxy() const { return FManualConnectionInfo; }
  void SetManualProxy(const TWmsProxyInfo& Value) { FManualConnectionInfo = Value; }
  TWmsProxyInfo SystemProxy() const { return FSystemConnectionInfo; }
  int GetServiceIndex(const std::string& Name) override;
  Ref<IWmsServiceCfg> GetServices(int Index) override;
  void SetServices(int Index, const Ref<IWmsServiceCfg>& Service) override;
  std::vector<int> GetServiceOrder(int WinID) override;
  void SetServiceOrder(int WinID, const std::vector<int>& Indexes) override;
  int ServiceCount() override { return static_cast<int>(FServices.size()); }
  Ref<IWmsServiceCfg> ServiceAdd() override;
  bool ServiceDelete(int Index) override;
  void ServiceClear() override { FServices.clear(); }
  bool HasAnyIdentifiableLevels() override;

  // The display tree's handlers (public for the tests, which answer the tree's calls).
  bool WDALoadValue(TWdaActionType Action, IldItem* Item, int WinID);
  void WDASaveValue(TWdaActionType Action, IldItem* Item, int WinID, bool Value);
  TWdaOrder WDALoadOrder(IldItem* Item, int WinID);
  void WDASaveOrder(IldItem* Item, int WinID, const TWdaOrder& Order);
  // The service an item belongs to: the first "Service" item on the way up; -1 at "Root".
  int WdaServiceIndex(IldItem* Item);

private:
  void DefineLevel(const Ref<IldItem>& Parent, const Ref<IWmsLevel>& Level);

  TWindowCheck FDraw{}, FIdent{};
  TMapScaleRange FScaleRange{0, 0};
  std::vector<Ref<IWmsServiceCfg>> FServices;
  std::array<std::vector<int>, 4> FServiceOrder{};
  std::int32_t FTimeout = WmsDefaults.ConnectionTimeout;
  std::int32_t FTotalTimeout = WmsDefaults.ConnectionTotalTimeout;
  std::int32_t FMaxResponseMB = WmsDefaults.ConnectionMaxResponse;
  TProxyConnectionType FProxyConnectionType = static_cast<TProxyConnectionType>(WmsDefaults.ConnectionProxyType);
  TWmsProxyInfo FNoneConnectionInfo, FSystemConnectionInfo, FManualConnectionInfo;
};

}  // namespace korvi
