// The SQL engine and its statements.

#include "engine/sqlrun/nxsqlEngine.h"
#include "engine/sqlrun/nxsqlStatementMemory.h"

#include <cstring>
#include <filesystem>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxllStreams.h"
#include "engine/base/nxsdFieldConvert.h"
#include "engine/sqlparse/nxsqlTokenizer.h"
#include "engine/sqlrun/nxsqlPSMDictionary.h"
#include "engine/server/nxsrBaseServerEngine.h"
#include "engine/sqlparse/nxsqlParser.h"
#include "engine/sqlrun/nxsqlCompilerHook.h"
#include "engine/storage/nxsrTypes.h"
#include "rtl/CodePage.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"

namespace korvi {

void nxSqlResetNoProcessing();

namespace {

void PutInt32(TStream& aStream, std::int32_t aValue) {
  std::uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(aValue) >> (8 * i));
  aStream.Write(b, 4);
}

void PutAnsi(TStream& aStream, const std::string& aUtf8) {
  std::string ansi = Utf8ToCp1250(aUtf8);
  PutInt32(aStream, static_cast<std::int32_t>(ansi.size()));
  if (!ansi.empty()) aStream.Write(ansi.data(), static_cast<std::int64_t>(ansi.size()));
}

}  // namespace

std::string nxSqlMaskPasswords(const std::u16string& aText, bool aSystemOnly) {
  std::unique_ptr<TTokenList> tokens;
  try {
    tokens = nxSqlTokenize(aText);
  } catch (const std::exception&) {
    tokens.reset();
  }
  if (!tokens) {
    // A text the scanner refuses: when it may name a password, no literal of it is shown.
    std::string up = nxSqlUpper(Utf16ToUtf8(aText));
    if (up.find(aSystemOnly ? "SYSTEMPASSWORD" : "PASSWORD") == std::string::npos) return Utf16ToUtf8(aText);
    std::string out, t = Utf16ToUtf8(aText);
    bool inside = false;
    for (char c : t) {
      if (c == '\'') {
        if (!inside) out += "'***'";
        inside = !inside;
      } else if (!inside) {
        out += c;
      }
    }
    return out;
  }
  std::u16string out;
  std::size_t copied = 0;
  bool masking = false;
  const char16_t* base = tokens->Buffer();
  for (int i = 0; i < tokens->TokenCount(); ++i) {
    int type = tokens->TokenType(i);
    if ((type == tkPASSWORDS && !aSystemOnly) || type == tkSYSTEMPASSWORD) masking = true;
    else if (type == tkSemicolon || type == tkENCRYPTION) masking = false;
    if (masking && type == tkCharacterStringLiteral) {
      std::size_t b = static_cast<std::size_t>(tokens->TokenBufferStart(i) - base);
      std::size_t e = static_cast<std::size_t>(tokens->TokenBufferEnd(i) - base);
      out += aText.substr(copied, b - copied);
      out += u"'***'";
      copied = e;
    }
  }
  out += aText.substr(copied);
  return Utf16ToUtf8(out);
}

// ---- Engine -------------------------------------------------------------------------------------------

TnxSqlEngine::TnxSqlEngine(TnxComponent* aOwner) : TnxBaseSqlEngine(aOwner) {
  // Tables with CHECK constraints or SQL filters can be written and read while an SQL engine runs.
  nxSqlEngineStarted();
}

TnxSqlEngine::~TnxSqlEngine() {
  nxSqlEngineStopped();
  TnxPadlockGuard g(sqeStatementsPadlock);
  FreeStatementLog();
  while (sqeStatementsHead) TnxAbstractServerObject::Free(sqeStatementsHead);
}

TnxErrorCode TnxSqlEngine::ServerStatementAlloc(TnxAbstractDatabase* aDatabase, TnxAbstractStatement*& aStatement,
                                                std::uint32_t aTimeout) {
  aStatement = nullptr;
  auto* database = dynamic_cast<TnxSqlAbstractDatabase*>(aDatabase);
  if (!database)
    return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "SQL statements need an SQL database");
  try {
    aStatement = nxCreateServerObject<TnxSqlStatement>(this, database, aTimeout);
    return 0;
  } catch (const std::exception& e) {
    return nxConvertException(e);
  }
}

TnxErrorCode TnxSqlEngine::StatementAlloc(TnxStorageDatabase*, std::unique_ptr<TnxStorageStatement>& aStatement,
                                          std::uint32_t) {
  aStatement.reset();
  return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "SQL statements are made through the server database");
}

void TnxSqlEngine::PrepareShutdown() {
  TnxPadlockGuard g(sqeStatementsPadlock);
  FreeStatementLog();
}

void TnxSqlEngine::FreeStatementLog() {
  sqeStmtLogTable.reset();
  nxSqlReleaseDatabaseProxy(sqeStmtLogProxy);
  if (sqeStmtLogDatabase) TnxAbstractServerObject::Free(sqeStmtLogDatabase);
  sqeStmtLogDatabase = nullptr;
  if (sqeStmtLogSession) TnxAbstractServerObject::Free(sqeStmtLogSession);
  sqeStmtLogSession = nullptr;
}

bool TnxSqlEngine::OpenStatementLog(TnxSqlStatement& aStatement) {
  if (sqeStmtLogTable) return true;
  TnxAbstractSession* own = aStatement.Session();
  TnxBaseServerEngine* server = own ? own->ServerEngine() : nullptr;
  if (!server) return false;
  try {
    if (!sqeStmtLogSession) {
      TnxAbstractSession* s = nullptr;
      if (server->SessionOpen(s, own->UserName(), own->Password(), "", 10000) != 0 || !s) return false;
      sqeStmtLogSession = s;
    }
    if (!sqeStmtLogDatabase) {
      TnxAbstractDatabase* d = nullptr;
      if (sqeStmtLogSession->DatabaseOpen(d, "Path", sqeStmtLogPathName, nullptr, omReadWrite, smShared, 10000) != 0 ||
          !d)
        return false;
      sqeStmtLogDatabase = d;
      sqeStmtLogProxy = nxSqlDatabaseProxyFor(d, FLCID, dmDisabled);
    }
    if (!sqeStmtLogProxy->TableExists(sqeStmtLogTableName, "")) {
      TnxSqlFieldDefList f;
      auto add = [&](const char* n, TnxFieldType t, std::int32_t u, bool req) {
        f.AddField(n, "", t, u, 0, 1, 1, req, dtNull, TVariant(), false, nullptr, nullptr);
      };
      add("LogID", nxtAutoInc, 10, true);
      add("Finished", nxtBoolean, 0, true);
      add("StartTime", nxtDateTime, 0, true);
      add("EndTime", nxtDateTime, 0, false);
      add("AliasName", nxtWideString, 100, true);
      add("UserName", nxtWideString, 100, false);
      add("Timeout", nxtWord32, 10, false);
      add("ErrorCode", nxtInt32, 0, false);
      add("ErrorString", nxtBlobMemo, 0, false);
      add("Query", nxtBlobMemo, 0, false);
      sqeStmtLogProxy->CreateTable(nullptr, sqeStmtLogTableName, f, {-1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {},
                                   {}, tsPersistent, false, false, false, false, false);
    }
    sqeStmtLogTable.reset(
        sqeStmtLogProxy->TableByName(nullptr, "", sqeStmtLogTableName, "", somWriteShared, true, ""));
    return sqeStmtLogTable != nullptr;
  } catch (const std::exception&) {
    sqeStmtLogTable.reset();
    return false;
  }
}

std::int64_t TnxSqlEngine::LogStatement(TnxSqlStatement& aStatement) {
  TnxPadlockGuard g(sqeStatementsPadlock);
  if (!OpenStatementLog(aStatement)) return 0;
  TnxSqlTableProxy& t = *sqeStmtLogTable;
  bool started = false;
  try {
    started = sqeStmtLogProxy->StartTransaction(false, false, false) == 0;
    t.Insert();
    auto* db = dynamic_cast<TnxSqlAbstractDatabase*>(aStatement.Database());
    t.FieldByName("AliasName")->SetValue(TVariant(db ? db->Alias() : std::string()), true, false);
    t.FieldByName("UserName")->SetValue(TVariant(aStatement.Session() ? aStatement.Session()->UserName() : std::string()),
                                        true, false);
    t.FieldByName("Finished")->SetValue(TVariant(false), false, false);
    t.FieldByName("StartTime")->SetValue(TVariant::FromDate(Now()), false, false);
    t.FieldByName("Timeout")->SetValue(TVariant(nxThreadTimeoutRemaining()), false, false);
    t.FieldByName("Query")->SetValue(TVariant(nxSqlMaskPasswords(aStatement.Source())), false, false);
    t.Post(false);
    std::int64_t row = t.GetCurrentRecordID();
    if (started) sqeStmtLogProxy->Commit();
    return row;
  } catch (const std::exception&) {
    if (started) sqeStmtLogProxy->AbortTransaction();
    return 0;
  }
}

void TnxSqlEngine::LogStatementDone(std::int64_t aRow, TnxErrorCode aErrorCode, const std::string& aErrorText) {
  TnxPadlockGuard g(sqeStatementsPadlock);
  if (!sqeStmtLogTable || aRow == 0) return;
  TnxSqlTableProxy& t = *sqeStmtLogTable;
  bool started = false;
  try {
    started = sqeStmtLogProxy->StartTransaction(false, false, false) == 0;
    t.GetRecordByID(aRow, nxltNoLock);
    t.FieldByName("Finished")->SetValue(TVariant(true), false, false);
    t.FieldByName("EndTime")->SetValue(TVariant::FromDate(Now()), false, false);
    t.FieldByName("ErrorCode")->SetValue(TVariant(static_cast<std::int32_t>(aErrorCode)), false, false);
    t.FieldByName("ErrorString")->SetValue(TVariant(aErrorText), false, false);
    t.Update();
    if (started) sqeStmtLogProxy->Commit();
  } catch (const std::exception&) {
    if (started) sqeStmtLogProxy->AbortTransaction();
  }
}

void TnxSqlEngine::scStop() {
  {
    TnxPadlockGuard g(sqeStatementsPadlock);
    FreeStatementLog();
  }
  TnxBaseSqlEngine::scStop();
  TnxPadlockGuard g(sqeStatementsPadlock);
  while (sqeStatementsHead) TnxAbstractServerObject::Free(sqeStatementsHead);
}

std::string TnxSqlEngine::SystemPassword() const { return nxSqlSystemPassword(); }
void TnxSqlEngine::SetSystemPassword(const std::string& aValue) { nxSqlSetSystemPassword(aValue); }

void TnxSqlEngine::SetDictionaryMode(TnxSqlPSMDictionaryMode v) {
  scCheckInactive();
  sqeDictionaryMode = v;
}

std::int32_t TnxSqlEngine::StatementCount() {
  TnxPadlockGuard g(sqeStatementsPadlock);
  std::int32_t n = 0;
  for (TnxSqlStatement* s = sqeStatementsHead; s; s = s->sqsSqlEngineNext) ++n;
  return n;
}

void TnxSqlEngine::GetConfigSettings(TnxBaseSettings& aSettings) {
  TnxBaseSqlEngine::GetConfigSettings(aSettings);
  auto add = [&](const char* aName, TnxSettingType aType, const char* aLabel) {
    auto s = std::make_unique<TnxSetting>();
    s->SetName(aName);
    s->SetPropertyName(aName);
    s->SetSettingType(aType);
    s->SetDefaultValue(TVariant());
    if (aLabel) s->SetLabel(aLabel);
    aSettings.AddSetting(std::move(s));
  };
  add("StmtLogTableName", nxstString, "Statement Log Table Name");
  add("StmtLogPathName", nxstString, "Statement Log Path Name");
  add("StmtLogging", nxstBoolean, "Statement Logging");
  add("UseFieldCache", nxstBoolean, nullptr);
  add("SQLScriptFolder", nxstString, "SQL Script Folder");
}

void TnxSqlEngine::LoadConfig(TnxBaseComponentConfiguration& aConfig) {
  TnxBaseSqlEngine::LoadConfig(aConfig);
  TVariant v = aConfig.GetValue("StmtLogTableName", TVariant(sqeStmtLogTableName));
  if (!v.IsEmpty() && !v.IsNull()) sqeStmtLogTableName = v.AsString();
  v = aConfig.GetValue("StmtLogPathName", TVariant(sqeStmtLogPathName));
  if (!v.IsEmpty() && !v.IsNull()) {
    sqeStmtLogPathName = v.AsString();
    if (!sqeStmtLogPathName.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(sqeStmtLogPathName, ec);  // a failure is ignored
    }
  }
  v = aConfig.GetValue("StmtLogging", TVariant(sqeStmtLogging));
  if (!v.IsEmpty() && !v.IsNull()) sqeStmtLogging = v.AsBoolean();
  v = aConfig.GetValue("SQLScriptFolder", TVariant(sqeSQLScriptFolder.empty() ? std::string("SQLScripts") : sqeSQLScriptFolder));
  if (!v.IsEmpty() && !v.IsNull()) sqeSQLScriptFolder = v.AsString();
}

void TnxSqlEngine::SaveConfig(TnxBaseComponentConfiguration& aConfig) {
  TnxBaseSqlEngine::SaveConfig(aConfig);
  aConfig.SetValue("StmtLogTableName", TVariant(sqeStmtLogTableName));
  aConfig.SetValue("StmtLogPathName", TVariant(sqeStmtLogPathName));
  aConfig.SetValue("StmtLogging", TVariant(sqeStmtLogging));
  aConfig.SetValue("UseFieldCache", TVariant(false));
  aConfig.SetValue("SQLScriptFolder", TVariant(sqeSQLScriptFolder));
}

void TnxSqlEngine::SaveSettingsToStream(TnxWriter& aWriter) {
  TnxBaseSqlEngine::SaveSettingsToStream(aWriter);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteWideString(sqeStmtLogTableName);
  aWriter.WriteWideString(sqeStmtLogPathName);
  aWriter.WriteBoolean(sqeStmtLogging);
  aWriter.WriteBoolean(false);
  aWriter.WriteWideString(sqeSQLScriptFolder);
}

void TnxSqlEngine::LoadSettingsFromStream(TnxReader& aReader) {
  TnxBaseSqlEngine::LoadSettingsFromStream(aReader);
  if (aReader.ReadInteger() != 1) throw EnxComponentException(15498, nxErrorCodeToText(15498));
  sqeStmtLogTableName = aReader.ReadWideString();
  sqeStmtLogPathName = aReader.ReadWideString();
  sqeStmtLogging = aReader.ReadBoolean();
  aReader.ReadBoolean();
  sqeSQLScriptFolder = aReader.ReadWideString();
}

// ---- Statement ----------------------------------------------------------------------------------------

TnxSqlStatement::TnxSqlStatement(TnxSqlEngine* aEngine, TnxSqlAbstractDatabase* aDatabase, std::uint32_t aTimeout)
    : TnxServerStatement(aDatabase, aTimeout), sqsSqlEngine(aEngine) {
  TnxPadlockGuard g(sqsSqlEngine->sqeStatementsPadlock);
  nxListAppend<TnxSqlStatement, &TnxSqlStatement::sqsSqlEnginePrev, &TnxSqlStatement::sqsSqlEngineNext>(
      sqsSqlEngine->sqeStatementsHead, sqsSqlEngine->sqeStatementsTail, this);
}

TnxSqlStatement::~TnxSqlStatement() {
  {
    TnxPadlockGuard g(sqsSqlEngine->sqeStatementsPadlock);
    nxListRemove<TnxSqlStatement, &TnxSqlStatement::sqsSqlEnginePrev, &TnxSqlStatement::sqsSqlEngineNext>(
        sqsSqlEngine->sqeStatementsHead, sqsSqlEngine->sqeStatementsTail, this);
  }
  sqsRootNode.reset();
  if (sqsDatabaseProxy) sqsDatabaseProxy->CleanUp();
  nxSqlReleaseDatabaseProxy(sqsDatabaseProxy);
}

void TnxSqlStatement::PrepareDestroy() {
  TnxServerStatement::PrepareDestroy();
  if (sqsRootNode) sqsRootNode->PrepareDestroy();
}

TnxSqlDatabaseProxy* TnxSqlStatement::DatabaseProxy() {
  if (!sqsDatabaseProxy) {
    sqsDatabaseProxy = nxSqlDatabaseProxyFor(asDatabase, sqsSqlEngine->LCID(), sqsSqlEngine->DictionaryMode());
    sqsDatabaseProxy->SetAllowFolderPaths(sqsSqlEngine->AllowFolderPaths());
  }
  return sqsDatabaseProxy;
}

void TnxSqlStatement::WriteErrorText(TStream* aStream, const std::string& aText) {
  if (!aStream) return;
  PutAnsi(*aStream, aText);
}

void TnxSqlStatement::PrepareTree(TnxSqlBlock* aRoot, const std::u16string& aSource) {
  sqsRootNode.reset(aRoot);
  sqsLocals.clear();
  sqsLocalsFound = false;
  sqsSource = aSource;
  aRoot->OwnerStatement = this;
  // The leading SET PASSWORDS statements act at once: the tables they open may need them.
  for (TnxSqlRootNode* s : aRoot->StatementList()) {
    auto* pw = dynamic_cast<TnxSqlSetPasswords*>(s);
    if (!pw) break;
    pw->ExecuteDirect(asDatabase);
  }
  aRoot->BindDatabase(DatabaseProxy(), Session() ? Session()->ClientDefaultLocale() : nullptr);
}

TnxErrorCode TnxSqlStatement::ssPrepare(TnxStatementType aStatementType, const std::u16string& aQueryText,
                                      TStream* aStream) {
  TnxErrorCode r = NotifyExtenders(eaStatementPrepare, true);
  if (r != 0) return r;
  try {
    nxTimeoutNestingEnter();
    struct TLeave {
      ~TLeave() { nxTimeoutNestingLeave(); }
    } leave;
    DatabaseProxy();
    if (aStatementType == stStoredProcedure)
      // Stored procedures live in the stored-routine dictionary of the database.
      throw EnxInternalSQLException("Stored procedures are not available: the stored-routine dictionary is missing");
    sqsRootNode.reset();
    sqsLocals.clear();
    sqsLocalsFound = false;
    // Tokenizer, parser and builder failures raise with their places (and the tokens expected).
    std::unique_ptr<TnxSqlBlock> root = nxSqlCompileScript(aQueryText);
    PrepareTree(root.release(), aQueryText);
    return 0;
  } catch (const std::exception& e) {
    r = asoConvertException(e);
    TnxErrorCode code = 0;
    std::string text;
    EnxBaseException::GetLastConvertedException(code, text);
    WriteErrorText(aStream, text.empty() ? std::string(e.what()) : text);
    return r;
  }
}

void TnxSqlStatement::WriteReply(TStream& aStream, TnxAbstractCursor* aCursor, bool aLive, std::int32_t aRowsAffected,
                                 std::int32_t aRecordsRead) {
  std::uint32_t version = Session() ? Session()->ClientVersion() : nxServerVersion;
  PutInt32(aStream, aCursor ? static_cast<std::int32_t>(aCursor->HandleID()) : 0);
  std::int64_t after = aStream.Position();
  if (aCursor) {
    aCursor->IsResultSet = true;
    aCursor->SetToBegin();
    auto* sql = dynamic_cast<TnxSqlAbstractCursor*>(aCursor);
    if (sql && !aLive) sql->sbcMarkReadonly();
    aCursor->Dictionary()->WriteToStream(aStream, version);
    after = aStream.Position();
    std::uint8_t live = aLive ? 1 : 0;
    aStream.Write(&live, 1);
    if (version >= 20000) {
      std::int32_t id = -1;
      if (sql && sql->sbcGetIndexID(id) != 0) id = -1;
      PutInt32(aStream, id);
    }
  } else {
    PutInt32(aStream, aRowsAffected);
  }
  PutInt32(aStream, aRecordsRead);
  TnxSqlLogList* log = sqsRootNode ? sqsRootNode->LogList() : nullptr;
  PutInt32(aStream, log ? static_cast<std::int32_t>(log->Lines().size()) : 0);
  if (log) {
    for (const std::string& l : log->Lines()) PutAnsi(aStream, l);
    log->Clear();
  }
  aStream.SetPosition(after);
}

TnxErrorCode TnxSqlStatement::ssExec(TnxAbstractCursor*& aCursor, TnxOpenMode aOpenMode, TStream* aStream) {
  nxSqlResetNoProcessing();
  aCursor = nullptr;
  std::int64_t logRow = sqsSqlEngine->StmtLogging() ? sqsSqlEngine->LogStatement(*this) : 0;
  // Every way out finishes the log row, with the code the caller gets: a statement refused by an
  // extender, one not prepared, and one whose failure is thrown on (no reply stream) no longer
  // stay "running" in the log for ever.
  struct TLogDone {
    TnxSqlEngine* Engine;
    std::int64_t& Row;
    TnxErrorCode Code = 0;
    std::string Text;
    ~TLogDone() {
      if (Row) Engine->LogStatementDone(std::exchange(Row, 0), Code, Text);
    }
    TnxErrorCode Done(TnxErrorCode aCode, std::string aText = {}) {
      Code = aCode;
      Text = std::move(aText);
      if (Row && Text.empty() && aCode != 0) {
        TnxErrorCode last = 0;
        EnxBaseException::GetLastConvertedException(last, Text);
        if (last != aCode) Text = nxErrorCodeToText(aCode);
      }
      return aCode;
    }
  } logDone{sqsSqlEngine, logRow, 0, {}};
  TnxErrorCode r = NotifyExtenders(eaStatementExec, true);
  if (r != 0) return logDone.Done(r);  // refused
  std::string errorText;
  try {
    nxTimeoutNestingEnter();
    struct TLeave {
      ~TLeave() { nxTimeoutNestingLeave(); }
    } leave;
    std::string option;
    std::uint32_t reduction = 0;
    if (esoOptionGetEffective("PRIORITY_REDUCTION_TIMEOUT", option) == 0) {
      try {
        reduction = static_cast<std::uint32_t>(std::stoul(option));
      } catch (...) {
        reduction = 0;
      }
    }
    nxEnterExecutionScope(reduction);
    struct TScope {
      ~TScope() { nxLeaveExecutionScope(); }
    } scope;
    TnxSqlStatementMemoryScope memory;
    if (!sqsRootNode) return logDone.Done(DBIERR_NX_NOTPREPARED, nxErrorCodeToText(DBIERR_NX_NOTPREPARED));
    TnxSqlContext context(DatabaseProxy(), Now(), Session() ? Session()->ClientDefaultLocale() : nullptr);
    context.ExecDirect = asExecDirect;
    if (!sqsLocalsFound) {
      sqsLocals = nxSqlScriptLocals(sqsRootNode.get());
      sqsLocalsFound = true;
    }
    if (!sqsLocals.empty()) context.DefineLocals(sqsLocals);
    bool live = aOpenMode == omReadWrite;
    std::int32_t rowsAffected = 0, recordsRead = 0;
    try {
      r = sqsRootNode->Execute(&context, live, aCursor, rowsAffected, recordsRead);
    } catch (const std::exception& e) {
      if (TnxBaseServerEngine* engine = Session() ? Session()->ServerEngine() : nullptr)
        engine->lcLogs({"Query that failed:\r\n" + nxSqlMaskPasswords(sqsSource)}, asoConvertException(e), lpError,
                       "default", 0, 0);
      throw;
    }
    if (aOpenMode == omNotOpen && aCursor) {
      TnxAbstractServerObject::Free(aCursor);
      aCursor = nullptr;
    }
    if (r == 0 && aStream) WriteReply(*aStream, aCursor, live, rowsAffected, recordsRead);
  } catch (const std::exception& e) {
    r = asoConvertException(e);
    TnxErrorCode code = 0;
    std::string text;
    EnxBaseException::GetLastConvertedException(code, text);
    if (text.empty()) text = e.what();
    logDone.Done(r, text);
    if (!aStream) throw;
    aStream->SetPosition(0);
    aStream->SetSize(0);
    WriteErrorText(aStream, text);
    return r;
  }
  if (r == 0) NotifyExtenders(eaStatementExec, false);
  logDone.Done(r, errorText);
  return r;
}

TnxErrorCode TnxSqlStatement::ssSetParams(const TnxSqlParamList* aParams, TStream*) {
  TnxErrorCode r = NotifyExtenders(eaStatementSetParams, true);
  if (r != 0) return r;
  try {
    if (!aParams) return 0;
    if (!sqsRootNode) return DBIERR_NX_NOTPREPARED;
    for (std::size_t i = 0; i < aParams->size(); ++i) {
      const TnxSqlParamDesc& p = (*aParams)[i];
      TVariant v = TVariant::Null();
      bool input = p.piParamType < nxptOutput || p.piParamType == nxptInputOutput;
      if (input && !p.piData.empty())
        nxFieldBufferToVariant(p.piDataType, 65001, 0, 0, p.piData.data(), static_cast<std::int32_t>(p.piData.size()), v);
      sqsRootNode->SetParameter(static_cast<std::int32_t>(i), v, nullptr, p.piDataType);
    }
    sqsRootNode->Traverse(
        [](TnxSqlNode* n, void*) {
          if (auto* root = dynamic_cast<TnxSqlRootNode*>(n))
            if (root->Parameters() > 0) root->ParametersChanged();
        },
        nullptr, true);
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
  return NotifyExtenders(eaStatementSetParams, false);
}

TnxErrorCode TnxSqlStatement::ssGetParams(const TnxSqlParamList* aParams, TStream* aStream) {
  TnxErrorCode r = NotifyExtenders(eaStatementGetParams, true);
  if (r != 0) return r;
  try {
    if (!aParams) return 0;
    auto* params = const_cast<TnxSqlParamList*>(aParams);
    for (std::size_t i = 0; i < params->size(); ++i) {
      TnxSqlParamDesc& p = (*params)[i];
      if (p.piParamType == nxptOutput || p.piParamType == nxptInputOutput || p.piParamType == nxptResult) {
        TVariant v = sqsRootNode ? sqsRootNode->GetParameter(static_cast<std::int32_t>(i)) : TVariant::Null();
        p.piData.clear();
        if (!v.IsNull() && !v.IsEmpty()) nxVariantToFieldBytes(p.piDataType, 65001, 0, 0, v, p.piData);
      }
    }
    if (aStream) {
      TnxWriter w(*aStream);
      w.WriteInteger(static_cast<std::int32_t>(params->size()));
      for (const TnxSqlParamDesc& p : *params) {
        w.WriteInteger(static_cast<std::int32_t>(p.piDataType));
        bool out = p.piParamType == nxptOutput || p.piParamType == nxptInputOutput || p.piParamType == nxptResult;
        if (!out) {
          w.WriteInteger(std::int32_t{0});
          continue;
        }
        w.WriteInteger(static_cast<std::int32_t>(p.piData.size()));
        if (!p.piData.empty()) {
          w.WriteListBegin();
          w.Write(p.piData.data(), static_cast<std::int64_t>(p.piData.size()));
          w.WriteListEnd();
        }
      }
      w.FlushBuffer();
    }
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
  return NotifyExtenders(eaStatementGetParams, false);
}

}  // namespace korvi
