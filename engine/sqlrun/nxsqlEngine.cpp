// The SQL engine and its statements.

#include "engine/sqlrun/nxsqlEngine.h"

#include <cstring>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxllStreams.h"
#include "engine/base/nxsdFieldConvert.h"
#include "engine/server/nxsrBaseServerEngine.h"
#include "engine/sqlparse/nxsqlParser.h"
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

// ---- Engine -------------------------------------------------------------------------------------------

TnxSqlEngine::TnxSqlEngine(TnxComponent* aOwner) : TnxBaseSqlEngine(aOwner) {}

TnxSqlEngine::~TnxSqlEngine() {
  TnxPadlockGuard g(sqeStatementsPadlock);
  while (sqeStatementsHead) TnxAbstractServerObject::Free(sqeStatementsHead);
}

TnxErrorCode TnxSqlEngine::ServerStatementAlloc(TnxAbstractDatabase* aDatabase, TnxAbstractStatement*& aStatement,
                                                std::uint32_t aTimeout) {
  aStatement = nullptr;
  if (!dynamic_cast<TnxSqlAbstractDatabase*>(aDatabase))
    return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "SQL statements need an SQL database");
  try {
    aStatement = nxCreateServerObject<TnxSqlStatement>(this, aDatabase, aTimeout);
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

void TnxSqlEngine::PrepareShutdown() {}

void TnxSqlEngine::scStop() {
  TnxBaseSqlEngine::scStop();
  TnxPadlockGuard g(sqeStatementsPadlock);
  while (sqeStatementsHead) TnxAbstractServerObject::Free(sqeStatementsHead);
}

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

TnxSqlStatement::TnxSqlStatement(TnxSqlEngine* aEngine, TnxAbstractDatabase* aDatabase, std::uint32_t aTimeout)
    : TnxAbstractStatement(aDatabase, aTimeout), sqsSqlEngine(aEngine) {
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
  TnxAbstractStatement::PrepareDestroy();
  if (sqsRootNode) sqsRootNode->PrepareDestroy();
}

TnxSqlDatabaseProxy* TnxSqlStatement::DatabaseProxy() {
  if (!sqsDatabaseProxy)
    sqsDatabaseProxy = nxSqlDatabaseProxyFor(asDatabase, sqsSqlEngine->LCID(), sqsSqlEngine->DictionaryMode());
  return sqsDatabaseProxy;
}

void TnxSqlStatement::WriteErrorText(TStream* aStream, const std::string& aText) {
  if (!aStream) return;
  PutAnsi(*aStream, aText);
}

void TnxSqlStatement::PrepareTree(TnxSqlBlock* aRoot, const std::u16string& aSource) {
  sqsRootNode.reset(aRoot);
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

TnxErrorCode TnxSqlStatement::Prepare(TnxStatementType aStatementType, const std::u16string& aQueryText,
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
    // Tokenizer and parser failures raise with their places and the tokens expected.
    TnxSqlRecognition recognised(aQueryText, TnxSqlStartRule::Script, TnxSqlErrorForm::Full);
    // The statement classes of the front end build the tree from the recognised text; until they
    // exist, a recognised statement cannot become a tree.
    throw EnxInternalSQLException(DBIERR_NOTSUPPORTED,
                                  "The SQL front end cannot compile statements yet: no statement classes");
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

TnxErrorCode TnxSqlStatement::Exec(TnxAbstractCursor*& aCursor, TnxOpenMode aOpenMode, TStream* aStream) {
  nxSqlResetNoProcessing();
  aCursor = nullptr;
  TnxErrorCode r = NotifyExtenders(eaStatementExec, true);
  if (r != 0) return r;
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
    if (!sqsRootNode) return DBIERR_NX_NOTPREPARED;
    TnxSqlContext context(DatabaseProxy(), Now(), Session() ? Session()->ClientDefaultLocale() : nullptr);
    context.ExecDirect = asExecDirect;
    bool live = aOpenMode == omReadWrite;
    std::int32_t rowsAffected = 0, recordsRead = 0;
    try {
      r = sqsRootNode->Execute(&context, live, aCursor, rowsAffected, recordsRead);
    } catch (const std::exception& e) {
      if (TnxBaseServerEngine* engine = Session() ? Session()->ServerEngine() : nullptr)
        engine->lcLogs({"Query that failed:\r\n" + Utf16ToUtf8(sqsSource)}, asoConvertException(e), lpError,
                       "default", 0, 0);
      throw;
    }
    if (aOpenMode == omNone && aCursor) {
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
    if (!aStream) throw;
    aStream->SetPosition(0);
    aStream->SetSize(0);
    WriteErrorText(aStream, text);
    return r;
  }
  if (r == 0) NotifyExtenders(eaStatementExec, false);
  return r;
}

TnxErrorCode TnxSqlStatement::SetParams(const TnxSqlParamList* aParams, TStream*) {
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

TnxErrorCode TnxSqlStatement::GetParams(const TnxSqlParamList* aParams, TStream* aStream) {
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
