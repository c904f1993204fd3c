#pragma once
// The registration record of settings pages: the managers, layers and the application append
// their pages (section of the store, "\"-separated tree path, heading, page kind and the callback
// that fills the page when it is first shown) while a settings dialog is about to open. The
// dialogs sort the list and build their tree from it.

#include <string>
#include <vector>

#include "config/I_CfgFrame.h"
#include "rtl/Interfaces.h"

namespace korvi {

enum TCfgFrameType : std::uint8_t { cftUni, cftResolution, cftDrawIdentTree, cftAttrList };

struct TRegisterFrame {
  std::string Section;
  std::string Description;
  std::string Caption;
  TCfgFrameType FrameType = cftUni;
  TOnActivateCfgFrame OnActivate;
};
using TRegisterFrames = std::vector<TRegisterFrame>;

class ICfgReg : public virtual IInterface {
public:
  // The registrations in the order they were made.
  virtual TRegisterFrames RegFrames() = 0;
  virtual Ref<IMapCfgStore> Cfg() = 0;
  virtual void Clear() = 0;
  virtual void RegisterFrame(const std::string& Section, const std::string& Description, const std::string& Caption,
                             TCfgFrameType FrameType, TOnActivateCfgFrame OnActivate) = 0;
  // The typed forms: the callback receives the page through its own contract; they need one.
  virtual void RegisterFrame(const std::string& Section, const std::string& Description, const std::string& Caption,
                             TOnActivateCfgUniFrame OnActivate) = 0;
  virtual void RegisterFrame(const std::string& Section, const std::string& Description, const std::string& Caption,
                             TOnActivateDrawIdentTreeFrame OnActivate) = 0;
  virtual void RegisterFrame(const std::string& Section, const std::string& Description, const std::string& Caption,
                             TOnActivateAttrListFrame OnActivate) = 0;
};

class TCfgReg : public virtual ICfgReg, public virtual TInterfacedObject {
public:
  explicit TCfgReg(Ref<IMapCfgStore> aCfg) : FCfg(std::move(aCfg)) {}
  TRegisterFrames RegFrames() override;
  Ref<IMapCfgStore> Cfg() override { return FCfg; }
  void Clear() override;
  void RegisterFrame(const std::string& Section, const std::string& Description, const std::string& Caption,
                     TCfgFrameType FrameType, TOnActivateCfgFrame OnActivate) override;
  void RegisterFrame(const std::string& Section, const std::string& Description, const std::string& Caption,
                     TOnActivateCfgUniFrame OnActivate) override;
  void RegisterFrame(const std::string& Section, const std::string& Description, const std::string& Caption,
                     TOnActivateDrawIdentTreeFrame OnActivate) override;
  void RegisterFrame(const std::string& Section, const std::string& Description, const std::string& Caption,
                     TOnActivateAttrListFrame OnActivate) override;

  int Count() const { return FRegCount; }
  // The length of the storage: grows to twice, at least 16, when full.
  int Capacity() const { return static_cast<int>(FReg.size()); }

private:
  TRegisterFrames FReg;
  int FRegCount = 0;
  Ref<IMapCfgStore> FCfg;
};

}  // namespace korvi
