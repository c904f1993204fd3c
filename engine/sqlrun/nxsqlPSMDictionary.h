#pragma once
// The stored-routine dictionary of a database: stored procedures, functions, views and triggers,
// each kind in a hidden table enciphered with the engine's system password ("$SQL$PROCEDURES",
// "$SQL$VIEWS", "$SQL$FUNCTIONS", "$SQL$TRIGGERS"). A row holds the name, a description, the SQL
// source and the compiled routine as its stored-routine stream.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxllSync.h"
#include "engine/sqlrun/nxsqlProxies.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxSqlPSMException, EnxBaseException)

// The engine's system password: enciphers the four tables and is their key. An engine setting
// with a fixed default; it is never written to a log.
std::string nxSqlSystemPassword();
void nxSqlSetSystemPassword(const std::string& aPassword);

enum TnxSqlPSMKind : std::uint8_t { pkProcedure, pkView, pkFunction, pkTrigger };

// A trigger (or the trigger table) was made or dropped: the databases' remembered answers whether
// they have a trigger table are asked again. The generation counts such changes (from 1).
void nxSqlTriggersChanged();
std::uint64_t nxSqlTriggerGeneration();

class TnxSqlPSMDictionary {
public:
  // Holds the dictionary's lock for its scope.
  class TGuard {
  public:
    explicit TGuard(TnxSqlPSMDictionary* aDictionary) : FDictionary(aDictionary) { FDictionary->Lock(); }
    ~TGuard() { FDictionary->Unlock(); }
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;

  private:
    TnxSqlPSMDictionary* FDictionary;
  };

  TnxSqlPSMDictionary(TnxSqlDatabaseProxy* aDatabase, TnxSqlPSMDictionaryMode aMode);
  ~TnxSqlPSMDictionary();
  TnxSqlPSMDictionary(const TnxSqlPSMDictionary&) = delete;
  TnxSqlPSMDictionary& operator=(const TnxSqlPSMDictionary&) = delete;

  void Lock();
  void Unlock();
  std::int32_t LockDepth() const { return FLocked; }

  std::unique_ptr<TnxMemoryStream> FunctionAddBegin(const std::string& aName, bool aCanOverwrite);
  std::unique_ptr<TnxMemoryStream> ProcedureAddBegin(const std::string& aName, bool aCanOverwrite);
  std::unique_ptr<TnxMemoryStream> TriggerAddBegin(const std::string& aName, bool aCanOverwrite);
  std::unique_ptr<TnxMemoryStream> ViewAddBegin(const std::string& aName);
  void FunctionAddEnd(const std::string& aName, const std::string& Description, const std::string& Source,
                      std::unique_ptr<TnxMemoryStream> PSMStream, bool aCanOverwrite);
  void ProcedureAddEnd(const std::string& aName, const std::string& Description, const std::string& Source,
                       std::unique_ptr<TnxMemoryStream> PSMStream, bool aCanOverwrite);
  void TriggerAddEnd(const std::string& aTriggerName, const std::string& aTargetTableName,
                     const std::string& aDescription, const std::string& aSource,
                     std::unique_ptr<TnxMemoryStream> PSMStream, bool aCanOverwrite);
  void ViewAddEnd(const std::string& aName, const std::string& Description, const std::string& Source,
                  std::unique_ptr<TnxMemoryStream> PSMStream);

  // The stored bytes, positioned at 0 (freed by the caller, the LoadEnd of the design).
  std::unique_ptr<TnxMemoryStream> LoadBegin(TnxSqlPSMKind aKind, const std::string& aName);
  void Drop(TnxSqlPSMKind aKind, const std::string& aName);
  bool Exists(TnxSqlPSMKind aKind, const std::string& aName);
  std::vector<std::string> List(TnxSqlPSMKind aKind);
  std::vector<std::string> TriggerListByTarget(const std::string& aTargetTableName);
  bool QueryInfo(TnxSqlPSMKind aKind, const std::string& aName, std::string& Description, std::string& Source);
  bool TriggerQueryInfo(const std::string& TriggerName, std::string& TargetTableName, std::string& Description,
                        std::string& Source);
  void ChangeSystemPassword(const std::string& aEnc, const std::string& aPass);

  TnxSqlDatabaseProxy* Database() const { return FDatabase; }
  TnxSqlPSMDictionaryMode Mode() const { return fMode; }

private:
  void CheckEnabled();
  TnxSqlTableProxy* Table(TnxSqlPSMKind aKind) const { return FTables[aKind].get(); }
  TnxSqlTableProxy* RequireTable(TnxSqlPSMKind aKind);
  // Positions the table on the row of that name (names compare without regard to case).
  bool Locate(TnxSqlTableProxy* aTable, const std::string& aName);
  std::unique_ptr<TnxMemoryStream> AddBegin(TnxSqlPSMKind aKind, const std::string& aName, bool aCanOverwrite);
  void AddEnd(TnxSqlPSMKind aKind, const std::string& aName, const std::string* aTarget, const std::string& Description,
              const std::string& Source, TnxMemoryStream& aStream, bool aCanOverwrite);
  void CreateTable(TnxSqlPSMKind aKind);
  // Runs aWork inside a transaction of the dictionary's database (nested in one that runs).
  void Write(const std::function<void()>& aWork);

  TnxPadlock FLock;
  std::int32_t FLocked = 0;
  TnxSqlDatabaseProxy* FDatabase;
  TnxSqlPSMDictionaryMode fMode;
  std::unique_ptr<TnxSqlTableProxy> FTables[4];
};

}  // namespace korvi
