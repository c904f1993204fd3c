#include "documents/R_DocCondition.h"

#include <algorithm>

#include "dbaccess/R_JIV.h"
#include "documents/S_DocumentSite.h"
#include "rtl/Exceptions.h"

namespace korvi {

namespace {

bool HeadField(const std::string& Field) {
  return std::any_of(DocumentSiteFields.begin(), DocumentSiteFields.end(),
                     [&](const TjivField& F) { return F.Mode == fmData && F.Name == Field; });
}

bool CompareOp(const std::string& Op) {
  return Op == "=" || Op == "<" || Op == "<=" || Op == ">" || Op == ">=" || Op == "<>";
}

}  // namespace

void TDocHeadCondition::Add(const std::string& Field, std::string Rest) {
  // The parts come from code, never from outside: a wrong name is the caller's fault.
  if (!HeadField(Field)) throw Exception("TDocHeadCondition: " + Field + " is no field of the documents' heads");
  FParts.push_back(TPart{Field, std::move(Rest)});
}

TDocHeadCondition& TDocHeadCondition::In(const std::string& Field, const std::vector<std::int32_t>& Numbers) {
  std::string list;
  for (std::int32_t n : Numbers) list += (list.empty() ? "" : ",") + std::to_string(n);
  // Nothing is in an empty list, which "in ()" cannot say.
  Add(Field, list.empty() ? std::string(" is null and (1=0)") : " in (" + list + ")");
  return *this;
}

TDocHeadCondition& TDocHeadCondition::Compare(const std::string& Field, const std::string& Op, std::int64_t Value) {
  if (!CompareOp(Op)) throw Exception("TDocHeadCondition: no comparison " + Op);
  Add(Field, Op + std::to_string(Value));
  return *this;
}

TDocHeadCondition& TDocHeadCondition::CompareTime(const std::string& Field, const std::string& Op, TDateTime Value) {
  if (!CompareOp(Op)) throw Exception("TDocHeadCondition: no comparison " + Op);
  Add(Field, " " + Op + " " + SqlTimestampLiteral(Value));
  return *this;
}

TDocHeadCondition& TDocHeadCondition::Like(const std::string& Field, const std::string& Before,
                                           const std::string& Text, const std::string& After) {
  for (const std::string* p : {&Before, &After})
    if (!p->empty() && *p != "%") throw Exception("TDocHeadCondition: no pattern " + *p);
  Add(Field, " like " + DocLikePattern(Before, Text, After) + " ignore case");
  return *this;
}

std::string TDocHeadCondition::Sql(const std::string& Alias) const {
  const std::string a = Alias.empty() ? std::string() : Alias + ".";
  std::string s = "(True)";
  for (const TPart& p : FParts) s += "and(" + a + p.Field + p.Rest + ")";
  return s;
}

std::string DocLikePattern(const std::string& Before, const std::string& Text, const std::string& After) {
  std::string body;
  bool escaped = false;
  for (char c : Text) {
    if (c == '%' || c == '_' || c == '\\') {
      body += '\\';
      escaped = true;
    }
    body += c;
  }
  std::string s = SqlQuotedText(Before + body + After);
  if (escaped) s += " escape '\\'";
  return s;
}

}  // namespace korvi
