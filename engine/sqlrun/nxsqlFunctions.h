#pragma once
// The built-in SQL functions: the function declaration (argument count, return type and its
// kind, size and decimals) and the value of each of the 50 names, computed from the typed list of
// argument values in an execution context. A field reference that names an unqualified function
// finds it by name (nxSqlFindBuiltinFunction) and calls GetValue.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sqlrun/nxsqlContext.h"
#include "engine/sqlrun/nxsqlProxies.h"

namespace korvi {

enum TnxSqlReturnTypeType : std::uint8_t { rttExplicit, rttAsArg1x, rttAsArg2x };

// A function a statement can call: its declaration and its value.
class TnxSqlAbstractFunc : public TnxObject {
  KORVI_NX_CLASS(TnxSqlAbstractFunc, TnxObject)
public:
  virtual bool CanOptimizeOn() { return false; }
  virtual bool IsDeterministic() { return true; }
  // Called before the size of the result is asked; the arguments' sizes are in aArgs.
  virtual void CalcReturnSize(InxTypedVariantList* aArgs, TnxSqlContext* Context) {}
  virtual TVariant GetValue(InxTypedVariantList* Args, TnxSqlContext* Context) = 0;
  // A function that gives rows (RETURNS TABLE) is read as a table of a FROM clause: its rows for
  // the argument values, in a new table of the caller. Other functions give values only.
  virtual bool ReturnsTable() { return false; }
  virtual TnxSqlTableProxy* GetResultTable(TnxSqlContext* Context, const std::vector<TVariant>& aArgs);

  const std::string& Name() const { return FName; }
  std::int32_t ArgCount() const { return FArgCount; }
  TnxFieldType ReturnType() const { return FReturnType; }
  TnxSqlReturnTypeType ReturnTypeType() const { return FReturnTypeType; }
  std::int32_t ReturnDecimals() const { return FReturnDecimals; }
  std::int32_t ReturnSize() const { return FReturnSize; }
  void SetName(const std::string& v) { FName = v; }

protected:
  std::string FName;
  std::int32_t FArgCount = 0;
  TnxFieldType FReturnType = nxtBoolean;
  TnxSqlReturnTypeType FReturnTypeType = rttExplicit;
  std::int32_t FReturnDecimals = 0;
  std::int32_t FReturnSize = 0;
};

// The base of the built-in functions: one shared instance per name, owned by the registry.
class TnxSqlBuiltinFunc : public TnxSqlAbstractFunc {
  KORVI_NX_CLASS(TnxSqlBuiltinFunc, TnxSqlAbstractFunc)
public:
  // The argument checks (each names the function; ATAN checks as "ARCTAN", ATAN2 as "ARCTAN2").
  void CheckNumeric(InxTypedVariantList* Args, std::int32_t i);
  std::int32_t CheckIntegerRange(const TVariant& V);
  std::int32_t CheckWordRange(const TVariant& V);
  std::int32_t CheckPositive(const TVariant& V);
  double CheckNotNegative(const TVariant& V);
  // Whether any argument is Null (the Null-in-Null-out functions answer Null then).
  bool AnyNull(InxTypedVariantList* Args);

protected:
  std::string CheckName() const;
};

// Stored functions of a database: the statements library installs the loader. It answers the
// function of that name in aDatabase's routine dictionary (a fresh copy, owned by the caller) or
// nil when there is none; aCaller is the node that calls it.
using TnxSqlStoredFunctionLoader = std::function<std::unique_ptr<TnxSqlAbstractFunc>(
    TnxSqlDatabaseProxy* aDatabase, const std::string& aName, TnxSqlNode* aCaller)>;
void nxSqlSetStoredFunctionLoader(TnxSqlStoredFunctionLoader aLoader);
std::unique_ptr<TnxSqlAbstractFunc> nxSqlLoadStoredFunction(TnxSqlDatabaseProxy* aDatabase, const std::string& aName,
                                                            TnxSqlNode* aCaller);

// The function of a built-in name (ignoring case), or nil.
TnxSqlBuiltinFunc* nxSqlFindBuiltinFunction(const std::string& aName);
// Every registered name, in registration order.
std::vector<std::string> nxSqlBuiltinFunctionNames();

// A new GUID as 38 characters: braces around five groups of upper-case hexadecimal digits.
std::string nxSqlNewGuidText();
// The text of TOSTRING for a value and its argument's field type.
std::string nxSqlValueText(const TVariant& aValue, TnxFieldType aType);
// The re-parse script of SYS_REPARSEALL.
const std::string& nxSqlReparseAllScript();

}  // namespace korvi
