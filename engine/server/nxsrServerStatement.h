#pragma once
// The embedded engine's statement: the engine's call frame (deadline, session lock) around the
// four statement operations, and the engine's counts of statements executing and executed. The
// SQL engine's statement class implements the primitives.

#include "engine/server/nxsrServerEngine.h"

namespace korvi {

class TnxServerStatement : public TnxAbstractStatement {
  KORVI_NX_CLASS(TnxServerStatement, TnxAbstractStatement)
public:
  TnxServerStatement(TnxSqlAbstractDatabase* aDatabase, std::uint32_t aTimeout)
      : TnxAbstractStatement(aDatabase, aTimeout) {}

  TnxErrorCode Prepare(TnxStatementType aStatementType, const std::u16string& aQueryText, TStream* aStream) override;
  TnxErrorCode Exec(TnxAbstractCursor*& aCursor, TnxOpenMode aOpenMode, TStream* aStream) override;
  TnxErrorCode SetParams(const TnxSqlParamList* aParams, TStream* aStream) override;
  TnxErrorCode GetParams(const TnxSqlParamList* aParams, TStream* aStream) override;

protected:
  virtual TnxErrorCode ssPrepare(TnxStatementType aStatementType, const std::u16string& aQueryText,
                                 TStream* aStream) = 0;
  virtual TnxErrorCode ssExec(TnxAbstractCursor*& aCursor, TnxOpenMode aOpenMode, TStream* aStream) = 0;
  virtual TnxErrorCode ssSetParams(const TnxSqlParamList* aParams, TStream* aStream) = 0;
  virtual TnxErrorCode ssGetParams(const TnxSqlParamList* aParams, TStream* aStream) = 0;

private:
  // The database's direct execution runs the primitives itself inside its own frame and counts.
  friend class TnxServerDatabase;
  // The deadline and the session lock around aWork; exceptions pass to the caller.
  TnxErrorCode ssFrame(const std::function<TnxErrorCode()>& aWork);
};

}  // namespace korvi
