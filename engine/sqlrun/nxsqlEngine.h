#pragma once
// The SQL engine of a server engine and its statements: a statement turns SQL text into a
// statement tree with the front end, binds it to a database proxy, executes its root block in an
// execution context and answers with a result cursor, counters and its log lines in a reply
// stream; parameters travel in field format.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllSync.h"
#include "engine/server/nxsrServerStatement.h"
#include "engine/sqlrun/nxsqlContext.h"
#include "engine/storage/nxsrSqlEngineBase.h"

namespace korvi {

class TnxSqlStatement;

// One statement parameter: its name, direction, field type and value in field format.
enum TnxParamType : std::uint8_t { nxptUnknown, nxptInput, nxptOutput, nxptInputOutput, nxptResult };
struct TnxSqlParamDesc {
  std::string piParamName;
  TnxParamType piParamType = nxptUnknown;
  TnxFieldType piDataType = nxtBoolean;
  TnxBytes piData;
};
// The parameter list of a statement (the server's interface names it; its content is this).
class TnxSqlParamList : public std::vector<TnxSqlParamDesc> {
public:
  using std::vector<TnxSqlParamDesc>::vector;
};

// The text of a statement as logs and messages show it: every password literal (SET PASSWORDS,
// ALTER SYSTEMPASSWORD) is written as '***'. With aSystemOnly only the system password is: the
// source text a routine keeps must not carry it, while its SET PASSWORDS runs as written.
std::string nxSqlMaskPasswords(const std::u16string& aText, bool aSystemOnly = false);

// Statement code 10756: the statement was not prepared.
constexpr TnxErrorCode DBIERR_NX_NOTPREPARED = 10756;

class TnxSqlEngine : public TnxBaseSqlEngine {
  KORVI_NX_CLASS(TnxSqlEngine, TnxBaseSqlEngine)
public:
  explicit TnxSqlEngine(TnxComponent* aOwner = nullptr);
  ~TnxSqlEngine() override;

  // A statement over an SQL-capable server database (the server database's statements).
  TnxErrorCode ServerStatementAlloc(TnxAbstractDatabase* aDatabase, TnxAbstractStatement*& aStatement,
                                    std::uint32_t aTimeout) override;
  // The storage's own statements are not SQL statements: refused with 12289.
  TnxErrorCode StatementAlloc(TnxStorageDatabase* aDatabase, std::unique_ptr<TnxStorageStatement>& aStatement,
                              std::uint32_t aTimeout) override;
  void PrepareShutdown() override;

  void SaveSettingsToStream(TnxWriter& aWriter) override;
  void LoadSettingsFromStream(TnxReader& aReader) override;
  void GetConfigSettings(TnxBaseSettings& aSettings) override;
  void LoadConfig(TnxBaseComponentConfiguration& aConfig) override;
  void SaveConfig(TnxBaseComponentConfiguration& aConfig) override;

  bool StmtLogging() const { return sqeStmtLogging; }
  void SetStmtLogging(bool v) { sqeStmtLogging = v; }
  const std::string& StmtLogTableName() const { return sqeStmtLogTableName; }
  void SetStmtLogTableName(const std::string& v) { sqeStmtLogTableName = v; }
  const std::string& StmtLogPathName() const { return sqeStmtLogPathName; }
  void SetStmtLogPathName(const std::string& v) { sqeStmtLogPathName = v; }
  bool UseFieldCache() const { return false; }
  void SetUseFieldCache(bool) {}
  const std::string& SQLScriptFolder() const { return sqeSQLScriptFolder; }
  void SetSQLScriptFolder(const std::string& v) { sqeSQLScriptFolder = v; }
  TnxSqlPSMDictionaryMode DictionaryMode() const { return sqeDictionaryMode; }
  void SetDictionaryMode(TnxSqlPSMDictionaryMode v);
  // The system password of the stored-routine tables: a setting with a fixed default. It is not
  // part of the settings stream and never written to a log.
  std::string SystemPassword() const;
  void SetSystemPassword(const std::string& aValue);
  // Whether statements may name folder paths (a database by path, an alias to a folder). Only
  // an engine embedded in the user's own process turns it on; a server never does, so that a
  // client cannot steer which files of the server's machine are opened. Not part of the settings.
  bool AllowFolderPaths() const { return FAllowFolderPaths; }
  void SetAllowFolderPaths(bool v) { FAllowFolderPaths = v; }
  std::int32_t LCID() const { return FLCID; }
  void SetLCID(std::int32_t v) { FLCID = v; }
  std::int32_t StatementCount();

  // The statement log: a row is started before an execution (its record number, 0 when the
  // statement is not logged) and completed after it.
  std::int64_t LogStatement(TnxSqlStatement& aStatement);
  void LogStatementDone(std::int64_t aRow, TnxErrorCode aErrorCode, const std::string& aErrorText);

protected:
  void scStop() override;

private:
  friend class TnxSqlStatement;
  void FreeStatementLog();
  bool OpenStatementLog(TnxSqlStatement& aStatement);
  TnxAbstractSession* sqeStmtLogSession = nullptr;
  TnxAbstractDatabase* sqeStmtLogDatabase = nullptr;
  TnxSqlDatabaseProxy* sqeStmtLogProxy = nullptr;
  std::unique_ptr<TnxSqlTableProxy> sqeStmtLogTable;
  bool sqeStmtLogging = false;
  std::string sqeStmtLogTableName = "QueryLog";
  std::string sqeStmtLogPathName;
  TnxPadlock sqeStatementsPadlock;
  TnxSqlStatement* sqeStatementsHead = nullptr;
  TnxSqlStatement* sqeStatementsTail = nullptr;
  std::string sqeSQLScriptFolder = "SQLScripts";
  TnxSqlPSMDictionaryMode sqeDictionaryMode = dmPersistant;
  std::int32_t FLCID = 2048;
  bool FAllowFolderPaths = false;
};

// The SQL engine's statement: the server statement's primitives. The server statement's call frame
// runs them under the statement's own time-out and the session lock, and counts the executions.
class TnxSqlStatement : public TnxServerStatement {
  KORVI_NX_CLASS(TnxSqlStatement, TnxServerStatement)
public:
  TnxSqlStatement(TnxSqlEngine* aEngine, TnxSqlAbstractDatabase* aDatabase, std::uint32_t aTimeout);
  ~TnxSqlStatement() override;
  void PrepareDestroy() override;

  // Prepares the statement from a compiled tree (taken over): the leading SET PASSWORDS
  // statements run at once, then the tree is bound to the statement's database proxy.
  void PrepareTree(TnxSqlBlock* aRoot, const std::u16string& aSource);

  TnxSqlDatabaseProxy* DatabaseProxy();
  TnxSqlBlock* RootNode() const { return sqsRootNode.get(); }
  const std::u16string& Source() const { return sqsSource; }

  TnxSqlStatement* sqsSqlEnginePrev = nullptr;
  TnxSqlStatement* sqsSqlEngineNext = nullptr;

protected:
  TnxErrorCode ssPrepare(TnxStatementType aStatementType, const std::u16string& aQueryText, TStream* aStream) override;
  TnxErrorCode ssExec(TnxAbstractCursor*& aCursor, TnxOpenMode aOpenMode, TStream* aStream) override;
  TnxErrorCode ssSetParams(const TnxSqlParamList* aParams, TStream* aStream) override;
  TnxErrorCode ssGetParams(const TnxSqlParamList* aParams, TStream* aStream) override;

private:
  void WriteErrorText(TStream* aStream, const std::string& aText);
  void WriteReply(TStream& aStream, TnxAbstractCursor* aCursor, bool aLive, std::int32_t aRowsAffected,
                  std::int32_t aRecordsRead);

  TnxSqlEngine* sqsSqlEngine;
  std::unique_ptr<TnxSqlBlock> sqsRootNode;
  // The locals the prepared script declares, found at its first run: finding them walks every node
  // of the script, which for a long script of INSERTs costs as much as a run of the rows.
  TnxSqlScriptLocals sqsLocals;
  bool sqsLocalsFound = false;
  std::u16string sqsSource;
  TnxSqlDatabaseProxy* sqsDatabaseProxy = nullptr;
};

}  // namespace korvi
