#include "dbaccess/R_JIV.h"

#include <map>

#include "dbaccess/JIV.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

EjivException::EjivException(const TJivError& aError)
    : Exception(JivErrorText(aError)), FError(aError) {}

EjivException::EjivException(TjivErrorNumber Number, std::int32_t DbResult, const std::string& Info)
    : EjivException(TJivError::Make(Number, DbResult, Info)) {}

std::string JivErrorText(const TJivError& Error) {
  const std::string text = Error.ToString();
  if (Error.DbResult != 0 && !Error.Info.empty())
    return Format("%s (%d: %s)", text, Error.DbResult, Error.Info);
  if (Error.DbResult != 0) return Format("%s (%d)", text, Error.DbResult);
  if (!Error.Info.empty()) return Format("%s (%s)", text, Error.Info);
  return text;
}

TjivErrorNumber RaiseJivError(TjivErrorNumber Number, std::int32_t DbResult, const std::string& Info) {
  if (Number != jivNone) throw EjivException(Number, DbResult, Info);
  return Number;
}

void CheckJivError(const TJivError& Error) {
  if (Error.Number != jivNone) throw EjivException(Error);
}

TJivError ExceptionToJivError(const std::exception& E) {
  if (const auto* je = dynamic_cast<const EjivException*>(&E)) return je->Error();
  return TJivError(jivError);
}

TJivError ExceptionToJivError(std::exception_ptr E) {
  try {
    if (E) std::rethrow_exception(E);
  } catch (const std::exception& ex) {
    return ExceptionToJivError(ex);
  } catch (...) {
  }
  return TJivError(jivError);
}

bool CloseDataObject(IInterface* Source) {
  if (!Source) return false;
  if (auto* obj = dynamic_cast<TjivDataObject*>(Source)) {
    obj->Close();
    return true;
  }
  WriteLog(mtErr, "CloseAndNil: Source není potomek TjivDataObject");
  return false;
}

std::string SqlDateLiteral(TDateTime Value) {
  return "DATE '" + FormatDateTime("yyyy-mm-dd", Value) + "'";
}

std::string SqlTimeLiteral(TDateTime Value) {
  return "TIME '" + FormatDateTime("hh:nn:ss", Value) + "'";
}

std::string SqlTimestampLiteral(TDateTime Value) {
  return "TIMESTAMP '" + FormatDateTime("yyyy-mm-dd hh:nn:ss", Value) + "'";
}

std::string SqlQuotedText(const std::string& Text) { return QuotedStr(Text, '\''); }

std::string SqlQuotedName(const std::string& Name) { return QuotedStr(Name, '"'); }

namespace {
bool IsPlainIdentifier(const std::string& s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}
std::string SqlName(const std::string& s) { return IsPlainIdentifier(s) ? s : SqlQuotedName(s); }
}  // namespace

std::string SqlFieldList(const TjivFields& Fields, const std::string& Alias) {
  std::string result;
  for (const auto& f : Fields) {
    if (f.Mode != fmData) continue;
    if (!result.empty()) result += ", ";
    result += SqlName(Alias) + "." + SqlName(f.Name);
  }
  return result;
}

std::string SqlQuotedList(const std::vector<std::string>& Texts) {
  std::string result;
  for (std::size_t i = 0; i < Texts.size(); ++i) {
    if (i > 0) result += ",";
    result += SqlQuotedText(Texts[i]);
  }
  return result;
}

std::string JivXmlName(const std::string& Name) {
  const std::string lower = AnsiLowerCase(Name);
  std::string result;
  std::size_t pos = 0;
  while (pos < lower.size()) {
    const char32_t cp = Utf8Next(lower, pos);
    if ((cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z'))
      result += static_cast<char>(cp);
    else if (cp == '_')
      result += '-';
    else
      result += '_';
  }
  return result;
}

std::string StrToAsciiName(const std::string& Text) {
  static const std::map<char32_t, char> accents = {
      {U'Á', 'A'}, {U'Ä', 'A'}, {U'É', 'E'}, {U'Í', 'I'}, {U'Ó', 'O'}, {U'Ô', 'O'}, {U'Ö', 'O'},
      {U'Ú', 'U'}, {U'Ü', 'U'}, {U'Ý', 'Y'}, {U'Č', 'C'}, {U'Ď', 'D'}, {U'Ě', 'E'}, {U'Ĺ', 'L'},
      {U'Ľ', 'L'}, {U'Ň', 'N'}, {U'Ŕ', 'R'}, {U'Ř', 'R'}, {U'Š', 'S'}, {U'Ť', 'T'}, {U'Ů', 'U'},
      {U'Ž', 'Z'}, {U'á', 'a'}, {U'ä', 'a'}, {U'é', 'e'}, {U'í', 'i'}, {U'ó', 'o'}, {U'ô', 'o'},
      {U'ö', 'o'}, {U'ú', 'u'}, {U'ü', 'u'}, {U'ý', 'y'}, {U'č', 'c'}, {U'ď', 'd'}, {U'ě', 'e'},
      {U'ĺ', 'l'}, {U'ľ', 'l'}, {U'ň', 'n'}, {U'ŕ', 'r'}, {U'ř', 'r'}, {U'š', 's'}, {U'ť', 't'},
      {U'ů', 'u'}, {U'ž', 'z'}};
  static const std::string kept = " !#$%&()+-[]^_{}~@";
  std::string result;
  std::size_t pos = 0;
  while (pos < Text.size()) {
    const char32_t cp = Utf8Next(Text, pos);
    if ((cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') ||
        (cp < 128 && kept.find(static_cast<char>(cp)) != std::string::npos)) {
      result += static_cast<char>(cp);
    } else if (auto it = accents.find(cp); it != accents.end()) {
      result += it->second;
    } else {
      result += 'x';
    }
  }
  return result;
}

}  // namespace korvi
