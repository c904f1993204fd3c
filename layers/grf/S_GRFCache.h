#pragma once
// TGrfCache: the one place that reads the definition objects of graphic files (levels, palettes,
// styles, point, line and hatch definitions, themes). It keeps a short list of recently read
// definitions, most used first, misses included, and a small pool of files opened to read them;
// its housekeeping timer drops definitions older than their age and closes files idle for their
// time. A client that changes a definition tells the others through the application server
// (message kind 5), and their caches drop their copy.
//
// A pooled file, and a definition read through it, are handed out only for the database, table and
// password they were read with: a caller with another password opens the table itself, and its
// answer is that open's.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/T_CfgStorage.h"
#include "config/T_CfgReg.h"
#include "layers/grf/R_GrfCacheMessage.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/I_ObjServices.h"

namespace korvi {

class TTimerEx;

// What the cache uses of the application-server client: posting to every other client and
// receiving a kind of message (an empty handler removes it).
class IGrfCacheMessenger : public virtual IInterface {
public:
  virtual void PostToAll(std::uint8_t MsgType, const std::string& MsgData) = 0;
  virtual void SetReceiver(std::uint8_t MsgType, std::function<void(const std::string& MsgData)> Handler) = 0;
};

class TAsc;

// The messenger over the application-server client: posts to every client (recipient 0) and
// receives the kind through the client's poll. The client must outlive the messenger.
Ref<IGrfCacheMessenger> AscCacheMessenger(TAsc& Asc);

class IGrfObjectCache : public virtual IGRFCache {
public:
  virtual int MaxObjects() = 0;
  virtual void SetMaxObjects(int Value) = 0;
  virtual int ActualTime() = 0;
  virtual void SetActualTime(int Value) = 0;
  virtual int MaxOpenFiles() = 0;
  virtual void SetMaxOpenFiles(int Value) = 0;
  virtual int UsedFiles() = 0;
  virtual int CacheHits() = 0;
  virtual int CacheMiss() = 0;
  virtual int Count() = 0;
  virtual void SetReleaseFileTime(int Value) = 0;
  virtual int ReleaseFileTime() = 0;
  virtual int FileHits() = 0;
  virtual int FileMiss() = 0;
  virtual Ref<IMapObject> PreviewDef() = 0;
  virtual void SetPreviewDef(const Ref<IMapObject>& Value) = 0;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  using IGRFCache::CreateDefinition;
  virtual Ref<IMapObject> CreateDefinition(TLayerType LayerType, const TJivFullName& Table, std::uint8_t Kind,
                                           std::int32_t Specif, std::int32_t Number, bool CanCreate) = 0;
  virtual void DeleteDefinition(const std::string& DatabaseName, const std::string& TableName, std::uint8_t Kind,
                                std::int32_t Specif, std::int32_t Number) = 0;
  virtual void UpdateDefinition(const std::string& DatabaseName, const std::string& TableName, std::uint8_t Kind,
                                std::int32_t Specif, std::int32_t Number) = 0;
  virtual void EmptyFiles() = 0;
  virtual void EmptyCache() = 0;
  virtual void Clear() = 0;
  // The four limits under a section: "MaxObjects", "MaxOpenFiles", "ActualTime", "ReleaseFileTime".
  virtual void LoadConfiguration(const Ref<ICfgStorage>& Cfg, const std::string& Section) = 0;
  virtual void SaveConfiguration(const Ref<ICfgStorage>& Cfg, const std::string& Section) = 0;
  // The settings page "Vyrovnávací paměť" over the same four keys.
  virtual void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                     const std::string& Description) = 0;
};

class TGrfCache : public virtual IGrfObjectCache, public virtual TInterfacedObject {
public:
  explicit TGrfCache(Ref<IGrfCacheMessenger> Messenger = nullptr);
  ~TGrfCache() override;

  // --- IGRFCache (the object model's view: the definitions of number 0) ---
  Ref<IInterface> CreateDefinition(TLayerType Layer, const TJivFullName& Table, TGrfKind Kind) override;
  // A point, line or hatch definition (kind 134, 135, 136; level 0, specif 0) of that number,
  // never made when the table has none; none for any other kind.
  Ref<IInterface> CreateNumberedDefinition(TLayerType Layer, const TJivFullName& Table, std::int32_t Number,
                                           TGrfKind Kind) override;

  // --- IGrfObjectCache ---
  int MaxObjects() override { return FMaxObjects; }
  void SetMaxObjects(int Value) override;
  int ActualTime() override { return FActualTime; }
  void SetActualTime(int Value) override { FActualTime = Value; }
  int MaxOpenFiles() override { return FMaxOpenFiles; }
  void SetMaxOpenFiles(int Value) override;
  int UsedFiles() override { return static_cast<int>(FFiles.size()); }
  int CacheHits() override { return FCacheHits; }
  int CacheMiss() override { return FCacheMiss; }
  int Count() override { return FCount; }
  void SetReleaseFileTime(int Value) override { FReleaseFileTime = Value; }
  int ReleaseFileTime() override { return FReleaseFileTime; }
  int FileHits() override { return FFileHits; }
  int FileMiss() override { return FFileMiss; }
  Ref<IMapObject> PreviewDef() override { return FPreviewDef; }
  void SetPreviewDef(const Ref<IMapObject>& Value) override { FPreviewDef = Value; }
  void Activate() override;
  void Deactivate() override;
  Ref<IMapObject> CreateDefinition(TLayerType LayerType, const TJivFullName& Table, std::uint8_t Kind,
                                   std::int32_t Specif, std::int32_t Number, bool CanCreate) override;
  void DeleteDefinition(const std::string& DatabaseName, const std::string& TableName, std::uint8_t Kind,
                        std::int32_t Specif, std::int32_t Number) override;
  void UpdateDefinition(const std::string& DatabaseName, const std::string& TableName, std::uint8_t Kind,
                        std::int32_t Specif, std::int32_t Number) override;
  void EmptyFiles() override;
  void EmptyCache() override;
  void Clear() override;
  void LoadConfiguration(const Ref<ICfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<ICfgStorage>& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                             const std::string& Description) override;

  // The housekeeping step the timer runs every 10 s (public so that tests fire it).
  void OnTimer();
  bool TimerEnabled() const;
  // The clock of the ages (tests move it instead of waiting).
  std::function<TDateTime()> Clock;
  // A received message of a changed definition.
  void ReceiveUpdate(const std::string& MsgData);
  // The cached entry's place in the list (-1 when not cached), for the order's tests.
  int IndexOf(const std::string& DatabaseName, const std::string& TableName, std::uint8_t Kind, std::int32_t Specif,
              std::int32_t Number) const;

private:
  struct TObjectRec {
    std::string DatabaseName;
    std::string TableName;
    std::string Password;
    std::uint8_t Kind = 0;
    std::int32_t Specif = 0;
    std::int32_t Number = 0;
    Ref<IMapObject> Nvo;
    TDateTime ReadTime = 0;
  };
  struct TFileRec {
    Ref<IGrfFile> F;
    TDateTime LastUse = 0;
    TJivError Error;
    std::string DatabaseName;
    std::string TableName;
    std::string Password;
  };
  TDateTime NowTime() const { return Clock ? Clock() : korvi::Now(); }
  Ref<IGrfFile> TakeFile(TLayerType LayerType, const TJivFullName& Table, TJivError& Error);
  void CloseFileAt(std::size_t I);
  void ExpireObjects();
  void ReleaseFiles();

  int FMaxObjects = 0;
  int FActualTime = 0;
  int FMaxOpenFiles = 0;
  int FReleaseFileTime = 0;
  std::vector<TObjectRec> FObjects;
  int FCount = 0;
  std::vector<TFileRec> FFiles;
  int FCacheHits = 0, FCacheMiss = 0, FFileHits = 0, FFileMiss = 0;
  std::unique_ptr<TTimerEx> FTimer;
  bool FActive = false;
  Ref<IMapObject> FPreviewDef;
  Ref<IGrfCacheMessenger> FMessenger;
};

}  // namespace korvi
