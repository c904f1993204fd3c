// The WMS layer's settings: the services' order per window, look-ups, the stored form with the
// connection's proxy, the environment's proxy, and the layer display tree with its handlers.

#include <gtest/gtest.h>

#include <cstdlib>

#include "config/T_CfgReg.h"
#include "config/T_ldItem.h"
#include "layers/external/wms/S_LayerWmsCfg.h"

namespace korvi {
namespace {

Ref<TLayerWmsCfg> FourServices() {
  Ref<TLayerWmsCfg> cfg = MakeRef<TLayerWmsCfg>();
  for (const char* n : {"Alfa", "beta", "Gama", "delta"}) {
    Ref<IWmsServiceCfg> s = cfg->ServiceAdd();
    s->SetName(n);
    s->SetCaption(std::string("Služba ") + n);
    s->SetUse(true);
  }
  return cfg;
}

TEST(LayerWmsCfg, ServiceOrderLookUpAndDeletion) {
  Ref<TLayerWmsCfg> cfg = FourServices();
  struct Case {
    std::vector<int> Stored, Expected;
  };
  const Case cases[] = {{{3, 0, 3, 7}, {3, 0, 1, 2}}, {{}, {0, 1, 2, 3}}, {{-1, 2}, {2, 0, 1, 3}}, {{1, 2, 3, 0}, {1, 2, 3, 0}}};
  for (const Case& c : cases) {
    cfg->SetServiceOrder(1, c.Stored);
    EXPECT_EQ(cfg->GetServiceOrder(1), c.Expected);
  }
  EXPECT_TRUE(cfg->GetServiceOrder(4).empty());
  EXPECT_EQ(cfg->GetServiceIndex("BETA"), 1);
  EXPECT_EQ(cfg->GetServiceIndex("gama"), 2);
  EXPECT_EQ(cfg->GetServiceIndex("epsilon"), -1);
  EXPECT_FALSE(cfg->ServiceDelete(-1));
  EXPECT_FALSE(cfg->ServiceDelete(4));
  EXPECT_TRUE(cfg->ServiceDelete(3));
  EXPECT_EQ(cfg->ServiceCount(), 3);
  EXPECT_TRUE(cfg->ServiceDelete(0));
  EXPECT_EQ(cfg->GetServices(0)->Name(), "beta");
  // No service has levels yet: nothing to identify.
  EXPECT_FALSE(cfg->HasAnyIdentifiableLevels());
  Ref<IWmsLevel> root = MakeRef<TWmsLevel>(nullptr);
  root->SetName("x");
  root->SetIdentifiable(true);
  cfg->GetServices(1)->SetLevels(root);
  EXPECT_TRUE(cfg->HasAnyIdentifiableLevels());
  cfg->GetServices(1)->SetUse(false);
  EXPECT_FALSE(cfg->HasAnyIdentifiableLevels());
}

TEST(LayerWmsCfg, StoredFormWithTheConnection) {
  Ref<TLayerWmsCfg> cfg = FourServices();
  cfg->SetDraw(0, true);
  cfg->SetIdent(2, true);
  cfg->SetScaleRange({100, 0});
  cfg->SetServiceOrder(0, {2, 1});
  cfg->SetConnectionTimeout(2500);
  cfg->SetTotalTimeout(9000);
  cfg->SetProxyConnectionType(pctManual);
  cfg->SetManualProxy({"proxy.mesto.cz", 3128, "uzivatel", "Tajne-1"});
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  cfg->SaveConfiguration(*store, "Layers\\WMS");
  EXPECT_EQ(store->Text().find("Tajne-1"), std::string::npos);
  EXPECT_EQ(store->ReadstringArray("Layers\\WMS", "ServiceNames", {}),
            (TStringDynArray{"Alfa", "beta", "Gama", "delta"}));
  EXPECT_EQ(store->ReadString("Layers\\WMS\\Service-Gama", "Name", ""), "Gama");
  EXPECT_EQ(store->ReadInteger("Layers\\WMS\\Connection", "Timeout", 0), 2500);

  Ref<TLayerWmsCfg> r = MakeRef<TLayerWmsCfg>();
  r->LoadConfiguration(*store, "Layers\\WMS");
  EXPECT_TRUE(r->GetDraw(0));
  EXPECT_FALSE(r->GetDraw(1));
  EXPECT_TRUE(r->GetIdent(2));
  EXPECT_EQ(r->ScaleRange().Min, 100);
  EXPECT_EQ(r->GetServiceOrder(0), (std::vector<int>{2, 1, 0, 3}));
  EXPECT_EQ(r->ConnectionTimeout(), 2500);
  EXPECT_EQ(r->TotalTimeout(), 9000);
  EXPECT_EQ(r->ProxyConnectionType(), pctManual);
  EXPECT_EQ(r->ProxyConnectionInfo(), (TWmsProxyInfo{"proxy.mesto.cz", 3128, "uzivatel", "Tajne-1"}));
  ASSERT_EQ(r->ServiceCount(), 4);
  EXPECT_EQ(r->GetServices(3)->Caption(), "Služba delta");

  // A name whose section is missing gives a service with the defaults under that name.
  store->WritestringArray("Layers\\WMS", "ServiceNames", {"Alfa", "Ztracena"});
  r->LoadConfiguration(*store, "Layers\\WMS");
  ASSERT_EQ(r->ServiceCount(), 2);
  EXPECT_EQ(r->GetServices(1)->Name(), "Ztracena");
  EXPECT_TRUE(r->GetServices(1)->Use());

  // Without a stored connection: 1000 ms to connect, 30 s in all, the system's proxy.
  Ref<TLayerWmsCfg> d = MakeRef<TLayerWmsCfg>();
  d->LoadConfiguration(*NewMapCfgStorage(), "Layers\\WMS");
  EXPECT_EQ(d->ConnectionTimeout(), 1000);
  EXPECT_EQ(d->TotalTimeout(), 30000);
  EXPECT_EQ(d->ProxyConnectionType(), pctSystem);
  d->SetProxyConnectionType(pctNone);
  d->SetManualProxy({"h", 1, "", ""});
  EXPECT_EQ(d->ProxyConnectionInfo(), TWmsProxyInfo{});
}

TEST(LayerWmsCfg, SettingsPagesOfTheLayerTheConnectionAndEachServiceInUse) {
  Ref<TLayerWmsCfg> cfg = FourServices();
  cfg->GetServices(1)->SetUse(false);
  Ref<ICfgReg> reg = MakeRef<TCfgReg>(NewMapCfgStorage());
  cfg->RegisterConfiguration(reg, "Layers\\WMS", "Vrstvy\\WMS");
  const TRegisterFrames frames = reg->RegFrames();
  std::vector<std::string> got;
  for (const TRegisterFrame& f : frames) got.push_back(f.Section + " | " + f.Description + " | " + f.Caption);
  EXPECT_EQ(got, (std::vector<std::string>{
                     "Layers\\WMS | Vrstvy\\WMS | WMS",
                     "Layers\\WMS\\Connection | Vrstvy\\WMS\\Připojení | Nastavení připojení",
                     "Layers\\WMS\\Service-Alfa | Vrstvy\\WMS\\Služba Alfa | Služba Alfa",
                     "Layers\\WMS\\Service-Gama | Vrstvy\\WMS\\Služba Gama | Služba Gama",
                     "Layers\\WMS\\Service-delta | Vrstvy\\WMS\\Služba delta | Služba delta"}));
  // A proxy password typed on the connection page stands in clear in the store; the next load
  // takes it as typed, and the next save keeps it enciphered.
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  store->WriteString("L\\Connection", "ProxyPassword", "napsane heslo");
  store->WriteByte("L\\Connection", "ProxyType", pctManual);
  store->WriteString("L\\Connection", "ProxyServer", "proxy");
  store->WriteInteger("L\\Connection", "ProxyPort", 8080);
  Ref<TLayerWmsCfg> r = MakeRef<TLayerWmsCfg>();
  r->LoadConfiguration(*store, "L");
  EXPECT_EQ(r->ProxyConnectionInfo().Password, "napsane heslo");
  r->SaveConfiguration(*store, "L");
  EXPECT_NE(store->ReadString("L\\Connection", "ProxyPassword", ""), "napsane heslo");
  r->LoadConfiguration(*store, "L");
  EXPECT_EQ(r->ProxyConnectionInfo().Password, "napsane heslo");
}

TEST(LayerWmsCfg, TheSystemProxyIsTheEnvironments) {
  struct Case {
    const char* Value;
    TWmsProxyInfo Expected;
  };
  const Case cases[] = {
      {"http://proxy.mesto.cz:8080/", {"proxy.mesto.cz", 8080, "", ""}},
      {"proxy.mesto.cz:8080", {"proxy.mesto.cz", 8080, "", ""}},
      {"http://jan:tajne@10.0.0.1:3128", {"10.0.0.1", 3128, "jan", "tajne"}},
      {"proxy:xyz", {"proxy", 0, "", ""}},
      {"proxy", {"proxy", 0, "", ""}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(WmsProxyFromUrl(c.Value), c.Expected) << c.Value;
  const char* old = std::getenv("http_proxy");
  const std::string saved = old ? old : "";
  ::setenv("http_proxy", "http://proxy.mesto.cz:8080", 1);
  Ref<TLayerWmsCfg> cfg = MakeRef<TLayerWmsCfg>();
  cfg->LoadConfiguration(*NewMapCfgStorage(), "L");
  EXPECT_EQ(cfg->ProxyConnectionInfo(), (TWmsProxyInfo{"proxy.mesto.cz", 8080, "", ""}));
  ::unsetenv("http_proxy");
  ::unsetenv("HTTP_PROXY");
  cfg->LoadConfiguration(*NewMapCfgStorage(), "L");
  EXPECT_EQ(cfg->ProxyConnectionInfo(), TWmsProxyInfo{});
  if (old) ::setenv("http_proxy", saved.c_str(), 1);
}

TEST(LayerWmsCfg, DisplayTreeAndItsHandlers) {
  Ref<TLayerWmsCfg> cfg = FourServices();
  cfg->GetServices(2)->SetUse(false);
  Ref<IWmsLevel> root = MakeRef<TWmsLevel>(nullptr);
  root->SetName("zelen");
  root->SetCaption("Zeleň");
  root->SetGroup(true);
  Ref<IWmsLevel> a = root->AddLevel();
  a->SetName("stromy");
  a->SetCaption("Stromy");
  a->SetIdentifiable(true);
  Ref<IWmsLevel> b = root->AddLevel();
  b->SetName("travniky");
  b->SetCaption("Trávníky");
  cfg->GetServices(1)->SetLevels(root);

  Ref<IldItem> top = TldItem::CreateRoot();
  cfg->WDADefine(top);
  ASSERT_EQ(top->ItemCount(), 1);
  Ref<IldItem> layer = top->Items(0);
  EXPECT_EQ(layer->Name(), "Layer");
  EXPECT_EQ(layer->Text(), "WMS");
  EXPECT_TRUE(layer->IdentVisible());
  ASSERT_EQ(layer->ItemCount(), 3);  // the service not in use is left out
  Ref<IldItem> service = layer->Items(1);
  EXPECT_EQ(service->Name(), "Service");
  EXPECT_EQ(VarToStr(service->Tag()), "beta");
  EXPECT_EQ(service->Text(), "Služba beta");
  EXPECT_TRUE(service->IdentVisible());
  EXPECT_FALSE(layer->Items(0)->IdentVisible());
  Ref<IldItem> levels = service->Items(0);
  EXPECT_EQ(levels->Text(), "Vrstvy");
  Ref<IldItem> group = levels->Items(0);
  EXPECT_EQ(group->Text(), "Zeleň");  // a group shows its caption
  EXPECT_FALSE(group->IdentVisible());
  Ref<IldItem> trees = group->Items(0);
  EXPECT_EQ(trees->Text(), "stromy Stromy");
  EXPECT_TRUE(trees->IdentVisible());
  EXPECT_FALSE(group->Items(1)->IdentVisible());

  // Values go to the switch of the item's own object.
  EXPECT_FALSE(cfg->WDALoadValue(atDraw, layer.get(), 0));
  cfg->WDASaveValue(atDraw, layer.get(), 0, true);
  EXPECT_TRUE(cfg->GetDraw(0));
  cfg->WDASaveValue(atIdent, service.get(), 2, true);
  EXPECT_TRUE(cfg->GetServices(1)->GetIdent(2));
  cfg->WDASaveValue(atDraw, trees.get(), 3, false);
  EXPECT_FALSE(a->GetDraw(3));
  EXPECT_FALSE(cfg->WDALoadValue(atDraw, trees.get(), 3));
  EXPECT_TRUE(cfg->WDALoadValue(atDraw, trees.get(), 2));
  EXPECT_FALSE(cfg->WDALoadValue(atActive, trees.get(), 2));
  EXPECT_EQ(cfg->WdaServiceIndex(trees.get()), 1);
  EXPECT_EQ(cfg->WdaServiceIndex(layer.get()), -1);

  // Orders: the services by name for the layer, the child tags for a level.
  TWdaOrder o = cfg->WDALoadOrder(layer.get(), 0);
  ASSERT_EQ(o.size(), 4u);
  EXPECT_EQ(VarToStr(o[0]), "Alfa");
  cfg->WDASaveOrder(layer.get(), 0, {TVariant(std::string("delta")), TVariant(std::string("Alfa"))});
  EXPECT_EQ(cfg->GetServiceOrder(0), (std::vector<int>{3, 0, 1, 2}));
  cfg->WDASaveOrder(group.get(), 1, {TVariant(std::string("zelen\\travniky")), TVariant(std::string("zelen\\stromy"))});
  EXPECT_EQ(root->GetOrder(1), (TWmsTags{"zelen\\travniky", "zelen\\stromy"}));
  o = cfg->WDALoadOrder(group.get(), 1);
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(VarToStr(o[0]), "zelen\\travniky");
}

}  // namespace
}  // namespace korvi
