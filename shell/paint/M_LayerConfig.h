#pragma once
// Two small settings classes the drawing shares: the base of every layer's configuration (the
// contract through which the layer manager, the paint manager, the identification and the
// display tree talk to any layer's settings), and the display setting of one class of
// highlighted objects (selected, identified, found): the outline and fill that replace an
// object's own look.

#include <string>

#include "config/T_CfgReg.h"
#include "config/T_ldItem.h"
#include "config/T_MapCfgStorage.h"
#include "mapview/I_MapServices.h"
#include "objects/I_ObjServices.h"
#include "objects/T_GrfTypes.h"

namespace korvi {

// A layer's own render quality: lrqCommon follows the paint manager's setting.
enum TLayerRenderQuality : std::uint8_t { lrqCommon, lrqStandard, lrqBest };

class ILayerConfig : public virtual IInterface {
public:
  virtual bool GetDraw(int WinID) = 0;
  virtual void SetDraw(int WinID, bool Value) = 0;
  virtual bool GetIdent(int WinID) = 0;
  virtual void SetIdent(int WinID, bool Value) = 0;
  virtual TLayerRenderQuality RenderQuality() = 0;
  virtual TGrfDrawCfg GetDrawCfg(const std::string& SharingName, const TJivFullName& Table) = 0;
  virtual void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual Ref<IXmlDocument> SaveConfigToXMLDoc() = 0;
  virtual void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                     const std::string& Description) = 0;
  virtual void WDADefine(const Ref<IldItem>& RootItem) = 0;
};

// The base of the layers' configurations. A subclass does its own set-up and clean-up in its
// constructor and destructor (the base's constructor could not reach a subclass's hook).
class TLayerConfig : public virtual ILayerConfig, public virtual TInterfacedObject {
public:
  explicit TLayerConfig(TLayerType LayerType) : FLayerType(LayerType) {}
  TLayerType LayerType() const { return FLayerType; }
  // "Layers\" and the kind's sign: the section of the layer's settings and of its tree item.
  std::string LayerSection() const;

  // The empty drawing configuration of the table: no themes, palettes, styles or link tables.
  TGrfDrawCfg GetDrawCfg(const std::string& SharingName, const TJivFullName& Table) override;
  // Only configurations with an XML form give a document.
  Ref<IXmlDocument> SaveConfigToXMLDoc() override { return nullptr; }

protected:
  TLayerType FLayerType;
};

// The record of one highlight class; the object model reads the same record.
using THighLightedCfgRec = THighLightedCfg;

class IHighLightedCfg : public virtual IInterface {
public:
  virtual bool Use() = 0;
  virtual void SetUse(bool Value) = 0;
  virtual THighLightedCfgRec Display() = 0;
  virtual void SetDisplay(const THighLightedCfgRec& Value) = 0;
  virtual TARGB FillingColor() = 0;
  virtual TMCDashStyle OutlineDashStyle() = 0;
  virtual TARGB OutlineColor() = 0;
  virtual TMapSize OutlineWidth() = 0;
  virtual void SetFillingColor(TARGB Value) = 0;
  virtual void SetOutlineDashStyle(TMCDashStyle Value) = 0;
  virtual void SetOutlineColor(TARGB Value) = 0;
  virtual void SetOutlineWidth(const TMapSize& Value) = 0;
  virtual void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                     const std::string& Description, const std::string& Caption) = 0;
};

// The object model already names the record THighLightedCfg, so the setting's class carries
// "Setting".
class THighLightedSetting : public virtual IHighLightedCfg, public virtual TInterfacedObject {
public:
  explicit THighLightedSetting(const THighLightedCfgRec& Default) : FCfg(Default), FDef(Default) {}

  bool Use() override { return FCfg.Use; }
  void SetUse(bool Value) override { FCfg.Use = Value; }
  THighLightedCfgRec Display() override { return FCfg; }
  void SetDisplay(const THighLightedCfgRec& Value) override { FCfg = Value; }
  TARGB FillingColor() override { return FCfg.FillingColor; }
  TMCDashStyle OutlineDashStyle() override { return FCfg.OutlineDashStyle; }
  TARGB OutlineColor() override { return FCfg.OutlineColor; }
  TMapSize OutlineWidth() override { return FCfg.OutlineWidth; }
  void SetFillingColor(TARGB Value) override { FCfg.FillingColor = Value; }
  void SetOutlineDashStyle(TMCDashStyle Value) override { FCfg.OutlineDashStyle = Value; }
  void SetOutlineColor(TARGB Value) override { FCfg.OutlineColor = Value; }
  void SetOutlineWidth(const TMapSize& Value) override { FCfg.OutlineWidth = Value; }
  const THighLightedCfgRec& Default() const { return FDef; }

  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section, const std::string& Description,
                             const std::string& Caption) override;

private:
  THighLightedCfgRec FCfg;
  const THighLightedCfgRec FDef;
};

// A colour key (32-bit unsigned, as the settings pages store it); malformed text gives the
// default instead of stopping the whole load.
TARGB ReadColorKey(IMapCfgStore& Cfg, const std::string& Section, const std::string& Ident, TARGB Default);

// The defaults of the paint manager's three highlight classes.
THighLightedCfgRec DefaultDisplaySelected();
THighLightedCfgRec DefaultDisplayIdent();
THighLightedCfgRec DefaultDisplayLocalization();

}  // namespace korvi
