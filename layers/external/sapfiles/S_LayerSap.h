#pragma once
// TLayerSap: the shared application files layer (sign "SAP"). It draws and identifies, read
// only, graphic files that lie in the databases of other applications on the same application
// server; what only the owning application knows (its forms, its choice of an object, its
// search lists, its names of objects) comes through that application's sharing library.
//
// A file whose database no application on the server claims is not drawn (one line of the
// drawing report a pass), but still identified. An abort of the process control stops a pass
// at once; a failed read is reported and the next file is read.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "layers/external/sapfiles/R_ShareLibs.h"
#include "layers/external/sapfiles/S_LayerSapCfg.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/S_LayerComm.h"
#include "shell/managers/M_Ident.h"

class QTimer;

namespace korvi {

// Turns the records of one attached file of another application into drawable objects.
class TSapExecutive : public TFileCommExecutive {
public:
  TSapExecutive() : TFileCommExecutive(ltSap) {}
};

class TLayerSap : public TLayerComm, public virtual ILayerIdent {
public:
  TLayerSap();
  ~TLayerSap() override;
  static Ref<TLayerSap> CreateWithCfg();

  Ref<TLayerSapCfg> Cfg() { return FSapCfg; }
  TSharingCache& Sharing() { return FSharingCache; }

  void Activate() override;
  void Deactivate() override;
  void LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  TReadResult Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) override;
  TReadResult Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                    const Ref<IMapObjects>& Objects) override;
  std::string ObjectName(const Ref<IGrfObject>& Obj) override;
  std::string ObjectName(const std::string& TableName, const TGrfIdt& Idt) override;
  using TLayerComm::ObjectName;
  bool IsIdent(int WinID, const TSnapInfo& Info) override;

  // The application on the server that uses the database; empty for none.
  static std::string AppIdentOfDatabase(const std::string& Database);
  // The record handler of a pass (public for the tests).
  void LoadData(TSapExecutive& Executive, TTargetID TargetId, Ref<IGrfObject>& Obj, void* Data);

private:
  TReadResult Pass(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF* Rect,
                   const Ref<IMapObjects>& Objects);

  Ref<TLayerSapCfg> FSapCfg;
  TSharingCache FSharingCache;
  std::string FLastTableToName;
  TGrfIdt FLastIdtToName{};
  std::string FLastName;
  bool FHasLastName = false;
  std::unique_ptr<QTimer> FTimer;
};

// Which application on the server uses a database; unset, the application-server client's.
std::function<std::string(const std::string& Database)>& SapAppIdentHook();

// Registers the layer's class with the layer manager.
void RegisterSapLayer();

}  // namespace korvi
