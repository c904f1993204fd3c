#pragma once
// Errors of the database access layer and the small routines used around database work:
// the layer's exception, error texts, closing a data object held in an interface variable,
// SQL literals and lists, and the name conversions for XML elements and dBase exports.

#include <exception>
#include <string>
#include <vector>

#include "base/R_Log.h"
#include "dbaccess/T_JIV.h"
#include "rtl/Exceptions.h"

namespace korvi {

class EjivException : public Exception {
public:
  explicit EjivException(const TJivError& aError);
  EjivException(TjivErrorNumber Number, std::int32_t DbResult, const std::string& Info);
  const TJivError& Error() const { return FError; }

private:
  TJivError FError;
};

// The text of the number followed by the result code and the detail when they are set.
std::string JivErrorText(const TJivError& Error);
// Raises EjivException unless Number is jivNone; returns Number.
TjivErrorNumber RaiseJivError(TjivErrorNumber Number, std::int32_t DbResult = 0,
                              const std::string& Info = "");
// Raises EjivException from the record unless its number is jivNone.
void CheckJivError(const TJivError& Error);
// The error of an EjivException; the plain jivError for any other exception.
TJivError ExceptionToJivError(const std::exception& E);
TJivError ExceptionToJivError(std::exception_ptr E);

// Closes a table, query or application table held in an interface variable (any object derived
// from TjivDataObject) and clears the variable; another object is logged and only released.
bool CloseDataObject(IInterface* Source);
template <class T>
void CloseAndNil(Ref<T>& Source) {
  if (!Source) return;
  CloseDataObject(dynamic_cast<IInterface*>(Source.get()));
  Source = nullptr;
}

// SQL literals.
std::string SqlDateLiteral(TDateTime Value);       // DATE 'YYYY-MM-DD'
std::string SqlTimeLiteral(TDateTime Value);       // TIME 'HH:NN:SS'
std::string SqlTimestampLiteral(TDateTime Value);  // TIMESTAMP 'YYYY-MM-DD HH:NN:SS'
// A text as an SQL string literal: in single quotes, quotes inside doubled.
std::string SqlQuotedText(const std::string& Text);
// An SQL identifier in double quotes, double quotes inside doubled.
std::string SqlQuotedName(const std::string& Name);
// Alias.name of the data fields joined by ", "; a name or alias that is not a plain identifier
// (letters, digits, "_", not starting with a digit) is written as a quoted identifier.
std::string SqlFieldList(const TjivFields& Fields, const std::string& Alias);
// Each text as a quoted literal, joined by ",".
std::string SqlQuotedList(const std::vector<std::string>& Texts);

// The default element name of a field in the record XML: lower case, "_" becomes "-", every
// other character that is not a digit or a letter a..z becomes "_".
std::string JivXmlName(const std::string& Name);
// A text reduced to plain ASCII for dBase file and field names.
std::string StrToAsciiName(const std::string& Text);

}  // namespace korvi
