// Registration of the statement classes with the stored-routine stream.

#include "engine/sqlstmt/nxsqlStatements.h"

#include <mutex>

namespace korvi {

namespace {
std::vector<std::string>& StatementClassNames() {
  static std::vector<std::string> names;
  return names;
}

template <class T>
void RegisterStatementNode() {
  nxSqlRegisterNode<T>();
  StatementClassNames().push_back(T::StaticClass().Name);
}
}  // namespace

void nxSqlRegisterStatementNodes() {
  static std::once_flag once;
  std::call_once(once, [] {
    nxSqlRegisterCondExpNodes();
    nxSqlRegisterTableExpNodes();
    RegisterStatementNode<TnxSqlBeginTransaction>();
    RegisterStatementNode<TnxSqlCommitTransaction>();
    RegisterStatementNode<TnxSqlRollbackTransaction>();
    RegisterStatementNode<TnxSqlAssertion>();
    RegisterStatementNode<TnxSqlCatchBlock>();
    RegisterStatementNode<TnxSqlTRY>();
    RegisterStatementNode<TnxSqlTHROW>();
    RegisterStatementNode<TnxSqlTableElement>();
    RegisterStatementNode<TnxSqlTableConstraint>();
    RegisterStatementNode<TnxSqlCloneName>();
    RegisterStatementNode<TnxSqlALTERTABLE>();
    RegisterStatementNode<TnxSqlCREATETABLE>();
    RegisterStatementNode<TnxSqlIndexElement>();
    RegisterStatementNode<TnxSqlCREATEINDEX>();
    RegisterStatementNode<TnxSqlDROPINDEX>();
    RegisterStatementNode<TnxSqlDROPTABLE>();
    RegisterStatementNode<TnxSqlValueItem>();
    RegisterStatementNode<TnxSqlValueList>();
    RegisterStatementNode<TnxSqlValueListList>();
    RegisterStatementNode<TnxSqlINSERT>();
    RegisterStatementNode<TnxSqlUpdateItem>();
    RegisterStatementNode<TnxSqlUpdateList>();
    RegisterStatementNode<TnxSqlDELETE>();
    RegisterStatementNode<TnxSqlUPDATE>();
    RegisterStatementNode<TnxPSMSqlStatementBlock>();
    RegisterStatementNode<TnxSqlWHILE>();
    RegisterStatementNode<TnxSqlREPEAT>();
    RegisterStatementNode<TnxSqlElseIfBlock>();
    RegisterStatementNode<TnxSqlIfStatement>();
    RegisterStatementNode<TnxSqlDECLAREStatement>();
    RegisterStatementNode<TnxSqlSETStatement>();
    RegisterStatementNode<TnxSqlBreakStatement>();
    RegisterStatementNode<TnxSqlContinueStatement>();
    RegisterStatementNode<TnxSqlRETURN>();
    RegisterStatementNode<TnxSqlCREATEFUNC>();
    RegisterStatementNode<TnxSqlCREATEPROC>();
    RegisterStatementNode<TnxSqlCREATETRIGGER>();
    RegisterStatementNode<TnxSqlDROPROUTINE>();
    RegisterStatementNode<TnxSqlDROPTRIGGER>();
    RegisterStatementNode<TnxSqlExecStatement>();
    RegisterStatementNode<TnxSqlLogStatement>();
    RegisterStatementNode<TnxSqlCREATEALIAS>();
    RegisterStatementNode<TnxSqlDROPALIAS>();
    RegisterStatementNode<TnxSqlALTERALIAS>();
    RegisterStatementNode<TnxSqlUseAlias>();
    RegisterStatementNode<TnxSqlAlterSystemPassword>();
    RegisterStatementNode<TnxSqlCREATEVIEW>();
    RegisterStatementNode<TnxSqlDROPVIEW>();
    RegisterStatementNode<TnxsqlCREATEASSEMBLY>();
    RegisterStatementNode<TnxsqlDROPASSEMBLY>();
    RegisterStatementNode<TnxSqlExecuteStatement>();
    RegisterStatementNode<TnxSqlOpenStatement>();
    RegisterStatementNode<TnxSqlCloseStatement>();
    RegisterStatementNode<TnxSqlFetchStatement>();
    nxSqlInstallStoredFunctionLoader();
  });
}

const std::vector<std::string>& nxSqlStatementNodeClasses() {
  nxSqlRegisterStatementNodes();
  return StatementClassNames();
}

}  // namespace korvi
