#include "layers/grf/S_GRFCache.h"

#include <algorithm>

#include "appserver/client/M_Asc.h"
#include "base/R_Log.h"
#include "base/R_Timers.h"
#include "objects/R_ObjFactory.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr unsigned GrfCacheInterval = 10000;
constexpr double SecondsPerDay = 86400.0;

bool SameName(const std::string& A, const std::string& B) { return AnsiCompareText(A, B) == 0; }

class TAscCacheMessenger : public virtual IGrfCacheMessenger, public virtual TInterfacedObject {
public:
  explicit TAscCacheMessenger(TAsc& Asc) : FAsc(Asc) {}
  void PostToAll(std::uint8_t MsgType, const std::string& MsgData) override { FAsc.PostMessage(0, MsgType, MsgData); }
  void SetReceiver(std::uint8_t MsgType, std::function<void(const std::string&)> Handler) override {
    if (Handler)
      FAsc.SetReceiveMessage(MsgType, [Handler](std::uint32_t, const std::string& Text) { Handler(Text); });
    else
      FAsc.SetReceiveMessage(MsgType, nullptr);
  }

private:
  TAsc& FAsc;
};

}  // namespace

Ref<IGrfCacheMessenger> AscCacheMessenger(TAsc& Asc) { return MakeRef<TAscCacheMessenger>(Asc); }

TGrfCache::TGrfCache(Ref<IGrfCacheMessenger> Messenger) : FMessenger(std::move(Messenger)) {}

TGrfCache::~TGrfCache() {
  FTimer.reset();
  for (auto& f : FFiles)
    if (f.F) f.F->Close();
}

bool TGrfCache::TimerEnabled() const { return FTimer && FTimer->Enabled(); }

void TGrfCache::Activate() {
  FMaxObjects = 500;
  FActualTime = 300;
  FMaxOpenFiles = 20;
  FReleaseFileTime = 5;
  FObjects.assign(static_cast<std::size_t>(FMaxObjects), TObjectRec{});
  FCount = 0;
  if (!FTimer) FTimer = std::make_unique<TTimerEx>(GrfCacheInterval, [this](void*) { OnTimer(); }, false);
  FTimer->SetInterval(GrfCacheInterval);
  FTimer->SetEnabled(true);
  FActive = true;
  if (FMessenger)
    FMessenger->SetReceiver(GrfMsgUpdateCache, [this](const std::string& Text) { ReceiveUpdate(Text); });
}

void TGrfCache::Deactivate() {
  if (FTimer) FTimer->SetEnabled(false);
  FActive = false;
  EmptyFiles();
  if (FMessenger) FMessenger->SetReceiver(GrfMsgUpdateCache, nullptr);
}

void TGrfCache::SetMaxObjects(int Value) {
  if (Value < 0) Value = 0;
  FMaxObjects = Value;
  FCount = std::min(FCount, Value);
  FObjects.resize(static_cast<std::size_t>(Value));
}

void TGrfCache::SetMaxOpenFiles(int Value) {
  if (Value < 1) Value = 1;
  FMaxOpenFiles = Value;
  while (static_cast<int>(FFiles.size()) > FMaxOpenFiles) {
    std::size_t oldest = 0;
    for (std::size_t i = 1; i < FFiles.size(); ++i)
      if (FFiles[i].LastUse < FFiles[oldest].LastUse) oldest = i;
    CloseFileAt(oldest);
  }
}

void TGrfCache::CloseFileAt(std::size_t I) {
  if (FFiles[I].F) FFiles[I].F->Close();
  if (I + 1 != FFiles.size()) FFiles[I] = std::move(FFiles.back());
  FFiles.pop_back();
}

Ref<IGrfFile> TGrfCache::TakeFile(TLayerType LayerType, const TJivFullName& Table, TJivError& Error) {
  // Housekeeping must not close a file while it is being handed out.
  const bool wasOn = TimerEnabled();
  if (FTimer) FTimer->SetEnabled(false);
  struct TRestart {
    TGrfCache& C;
    bool On;
    ~TRestart() {
      if (On && C.FTimer) C.FTimer->SetEnabled(true);
    }
  } restart{*this, wasOn};
  for (TFileRec& f : FFiles) {
    // The password is part of the match: a file opened with the right one must not serve a
    // caller who gave another.
    if (SameName(f.DatabaseName, Table.DatabaseName) && SameName(f.TableName, Table.TableName) &&
        f.Password == Table.Password) {
      f.LastUse = NowTime();
      ++FFileHits;
      Error = f.Error;
      return f.F;
    }
  }
  // A definition asked for in a table not made yet (the style table of a fresh installation,
  // asked for by the style lists before anything writes it) does not exist: no open is tried,
  // which would log a missing table, and nothing is kept, so that the table is found once made.
  if (!TGrfFile::Exists(Table.DatabaseName, Table.TableName)) {
    Error = TJivError::Make(jivTblUnknown, 0, Table.TableName);
    return nullptr;
  }
  TJivError e;
  Ref<IGrfFile> file = TGrfFile::PublicOpen(LayerType, Table.DatabaseName, Table.TableName, Table.Password, e);
  while (!FFiles.empty() && static_cast<int>(FFiles.size()) >= std::max(FMaxOpenFiles, 1)) {
    std::size_t oldest = 0;
    for (std::size_t i = 1; i < FFiles.size(); ++i)
      if (FFiles[i].LastUse < FFiles[oldest].LastUse) oldest = i;
    CloseFileAt(oldest);
  }
  FFiles.push_back(TFileRec{file, NowTime(), e, Table.DatabaseName, Table.TableName, Table.Password});
  ++FFileMiss;
  Error = e;
  return file;
}

Ref<IInterface> TGrfCache::CreateNumberedDefinition(TLayerType Layer, const TJivFullName& Table, std::int32_t Number,
                                                    TGrfKind Kind) {
  if (Kind < 134 || Kind > 136) return nullptr;
  return CreateDefinition(Layer, Table, Kind, 0, Number, false);
}

Ref<IInterface> TGrfCache::CreateDefinition(TLayerType Layer, const TJivFullName& Table, TGrfKind Kind) {
  return CreateDefinition(Layer, Table, Kind, 0, 0, false);
}

Ref<IMapObject> TGrfCache::CreateDefinition(TLayerType LayerType, const TJivFullName& Table, std::uint8_t Kind,
                                            std::int32_t Specif, std::int32_t Number, bool CanCreate) {
  if (FPreviewDef && FPreviewDef->Kind() == Kind && FPreviewDef->Number() == Number) return FPreviewDef;
  Ref<IMapObject> def;
  try {
    if (!Table.DatabaseName.empty() && !Table.TableName.empty()) {
      bool found = false;
      for (int i = 0; i < FCount; ++i) {
        TObjectRec& r = FObjects[static_cast<std::size_t>(i)];
        // A definition read with a table's password is no answer to a caller with another one.
        if (r.Kind == Kind && r.Specif == Specif && r.Number == Number && r.Password == Table.Password &&
            SameName(r.DatabaseName, Table.DatabaseName) && SameName(r.TableName, Table.TableName)) {
          ++FCacheHits;
          def = r.Nvo;
          if (i > 0) std::swap(FObjects[static_cast<std::size_t>(i)], FObjects[static_cast<std::size_t>(i - 1)]);
          found = true;
          break;
        }
      }
      if (!found) {
        ++FCacheMiss;
        TJivError e;
        if (Ref<IGrfFile> f = TakeFile(LayerType, Table, e)) {
          std::string log;
          Ref<IMapObject> obj = f->ObjectRead(TGrfIdt::Make(Kind, 0, Specif, Number), log);
          // Only definitions are kept: the non-visual kinds.
          if (obj && obj->Kind() >= 128) def = obj;
        }
        if (FMaxObjects > 0) {
          if (FCount < FMaxObjects) ++FCount;
          for (int i = FCount - 1; i > 0; --i)
            FObjects[static_cast<std::size_t>(i)] = std::move(FObjects[static_cast<std::size_t>(i - 1)]);
          // The clock only for a definition read now: a hit (nearly every call of a drawing, which
          // asks for each object's palettes and styles) needs no time.
          FObjects[0] =
              TObjectRec{Table.DatabaseName, Table.TableName, Table.Password, Kind, Specif, Number, def, NowTime()};
        }
      }
    }
    if (!def && CanCreate) {
      if ((def = CreateMapObjectByKind(Kind))) {
        def->SetLayerType(LayerType);
        def->SetNumber(Number);
        def->SetTable(Table);
      }
    }
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("Cache - unknown error (") + e.what() + ")");
    def = nullptr;
  }
  return def;
}

int TGrfCache::IndexOf(const std::string& DatabaseName, const std::string& TableName, std::uint8_t Kind,
                       std::int32_t Specif, std::int32_t Number) const {
  for (int i = 0; i < FCount; ++i) {
    const TObjectRec& r = FObjects[static_cast<std::size_t>(i)];
    if (r.Kind == Kind && r.Specif == Specif && r.Number == Number && SameName(r.DatabaseName, DatabaseName) &&
        SameName(r.TableName, TableName))
      return i;
  }
  return -1;
}

void TGrfCache::ExpireObjects() {
  const TDateTime now = NowTime();
  int kept = 0;
  for (int i = 0; i < FCount; ++i) {
    TObjectRec& r = FObjects[static_cast<std::size_t>(i)];
    if ((now - r.ReadTime) * SecondsPerDay < FActualTime) {
      if (kept != i) FObjects[static_cast<std::size_t>(kept)] = std::move(r);
      ++kept;
    }
  }
  for (int i = kept; i < FCount; ++i) FObjects[static_cast<std::size_t>(i)] = TObjectRec{};
  FCount = kept;
}

void TGrfCache::ReleaseFiles() {
  const TDateTime now = NowTime();
  for (std::size_t i = FFiles.size(); i-- > 0;)
    if (FFiles[i].LastUse + FReleaseFileTime / SecondsPerDay < now) CloseFileAt(i);
}

void TGrfCache::OnTimer() {
  ExpireObjects();
  ReleaseFiles();
}

void TGrfCache::DeleteDefinition(const std::string& DatabaseName, const std::string& TableName, std::uint8_t Kind,
                                 std::int32_t Specif, std::int32_t Number) {
  // Every copy goes, whatever password it was read with.
  bool any = false;
  for (int i = 0; i < FCount; ++i) {
    TObjectRec& r = FObjects[static_cast<std::size_t>(i)];
    if (r.Kind == Kind && r.Specif == Specif && r.Number == Number && SameName(r.DatabaseName, DatabaseName) &&
        SameName(r.TableName, TableName)) {
      r.ReadTime = 0;
      any = true;
    }
  }
  if (any) ExpireObjects();
}

void TGrfCache::UpdateDefinition(const std::string& DatabaseName, const std::string& TableName, std::uint8_t Kind,
                                 std::int32_t Specif, std::int32_t Number) {
  DeleteDefinition(DatabaseName, TableName, Kind, Specif, Number);
  if (FMessenger)
    FMessenger->PostToAll(GrfMsgUpdateCache, GrfCacheMessageText(DatabaseName, TableName, Kind, Specif, Number));
}

void TGrfCache::ReceiveUpdate(const std::string& MsgData) {
  TGrfCacheMessage m;
  if (!ReadGrfCacheMessage(MsgData, m)) return;
  DeleteDefinition(m.DatabaseName, m.TableName, m.Kind, m.Specif, m.Number);
}

void TGrfCache::EmptyCache() {
  for (auto& r : FObjects) r = TObjectRec{};
  FCount = 0;
  FCacheHits = 0;
  FCacheMiss = 0;
}

void TGrfCache::EmptyFiles() {
  while (!FFiles.empty()) CloseFileAt(FFiles.size() - 1);
  FFileHits = 0;
  FFileMiss = 0;
}

void TGrfCache::LoadConfiguration(const Ref<ICfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  SetMaxObjects(Cfg->ReadInteger(Section, "MaxObjects", 500));
  // Clamped as its writer does: a pool of no file would open and close a file per lookup.
  FMaxOpenFiles = std::max(1, Cfg->ReadInteger(Section, "MaxOpenFiles", 20));
  FActualTime = Cfg->ReadInteger(Section, "ActualTime", 300);
  FReleaseFileTime = Cfg->ReadInteger(Section, "ReleaseFileTime", 5);
}

void TGrfCache::SaveConfiguration(const Ref<ICfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  Cfg->WriteInteger(Section, "MaxObjects", FMaxObjects);
  Cfg->WriteInteger(Section, "MaxOpenFiles", FMaxOpenFiles);
  Cfg->WriteInteger(Section, "ActualTime", FActualTime);
  Cfg->WriteInteger(Section, "ReleaseFileTime", FReleaseFileTime);
}

void TGrfCache::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                      const std::string& Description) {
  if (!Cfg) return;
  Cfg->RegisterFrame(Section, Description, "Vyrovnávací paměť", TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
                       F->Numeric(0, 0, "MaxObjects", "Max. počet objektů v paměti",
                                  "Maximální počet objektů ve vyrovnávací paměti", 0, 10000, 100, 80, "", 500);
                       F->Numeric(1, 0, "MaxOpenFiles", "Max. počet otevřených souborů",
                                  "Maximální počet otevřených souborů", 1, 100, 1, 80, "", 20);
                       F->Numeric(2, 0, "ActualTime", "Doba zestárnutí objektu",
                                  "Doba, po které se objekt z vyrovnávací paměti vymaže", 0, 10000, 1, 80, "s", 300);
                       F->Numeric(3, 0, "ReleaseFileTime", "Doba uvolnění souboru",
                                  "Doba, po které se otevřený soubor uzavře", 0, 1000, 1, 80, "s", 5);
                     }));
}

void TGrfCache::Clear() {
  EmptyCache();
  EmptyFiles();
}

}  // namespace korvi
