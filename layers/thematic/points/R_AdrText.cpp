#include "layers/thematic/points/R_AdrText.h"

#include <vector>

#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// A decimal number of the whole text, 0 when it is none (or does not fit a 16-bit number: no
// address number is larger).
std::int32_t NumberOf(const std::string& Text) {
  if (Text.empty() || Text.size() > 5) return 0;
  std::int32_t n = 0;
  for (char c : Text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n <= 65535 ? n : 0;
}

}  // namespace

std::string DNKindWord(int Kind) {
  static const char* const words[5] = {"popisné", "evidenční", "zástavby", "dočasné", "areálové"};
  return Kind >= 0 && Kind < 5 ? words[Kind] : std::string();
}

std::string DNKindItems() {
  std::string s;
  for (int k = 0; k < 5; ++k) s += (k ? ", \"" : "\"") + std::to_string(k) + "=" + DNKindWord(k) + "\"";
  return s;
}

std::string AdrLetterText(char16_t Letter) {
  return Letter ? Utf16ToUtf8(std::u16string(1, Letter)) : std::string();
}

std::string AdrNumberToText(const TAdrNumberRec& N, TAdrDisplayFormat Format) {
  const std::string letter = AdrLetterText(N.ONSequence);
  switch (Format) {
    case adfDN:
      return std::to_string(N.DescriptiveNumber) + N.DNSpecs;
    case adfON:
      return std::to_string(N.OrientationNumber) + letter;
    default: {
      std::string s;
      if (N.DescriptiveNumber != 0) s += std::to_string(N.DescriptiveNumber);
      s += N.DNSpecs;
      if (N.DescriptiveNumber != 0 && N.OrientationNumber != 0) s += "/";
      if (N.OrientationNumber != 0) s += std::to_string(N.OrientationNumber);
      return s + letter;
    }
  }
}

TAdrTextQuery ParseAdrText(const std::string& Text) {
  TAdrTextQuery q;
  const std::size_t blank = Text.rfind(' ');
  std::string number = blank == std::string::npos ? Text : Text.substr(blank + 1);
  if (blank != std::string::npos) q.Street = Text.substr(0, blank);
  if (!number.empty() && number.back() >= 'a' && number.back() <= 'z') {
    q.Letter = static_cast<char16_t>(number.back());
    number.pop_back();
  }
  const std::size_t first = number.find('/'), last = number.rfind('/');
  q.N1 = NumberOf(first == std::string::npos ? number : number.substr(0, first));
  q.N2 = last == std::string::npos ? 0 : NumberOf(number.substr(last + 1));
  q.Search = q.N1 != 0 && (!q.Street.empty() || q.N2 != 0);
  if (!q.Search) return q;
  const std::string n1 = std::to_string(q.N1), n2 = std::to_string(q.N2);
  const std::string l = AdrLetterText(q.Letter);
  if (q.Letter && q.N2)
    q.Condition = "(DescriptiveNumber=" + n1 + ")and(OrientationNumber=" + n2 + ")and(ONSequence='" + l + "')";
  else if (q.Letter)
    q.Condition = "(OrientationNumber=" + n1 + ")and(ONSequence='" + l + "')";
  else if (q.N2)
    q.Condition = "(DescriptiveNumber=" + n1 + ")and(OrientationNumber=" + n2 + ")";
  else
    q.Condition = "(DescriptiveNumber=" + n1 + ")or(OrientationNumber=" + n1 + ")";
  return q;
}

std::string AdrFindCondition(const std::string& CadName, std::uint16_t DescriptiveNumber,
                             const std::string& DNSpecs, const std::string& StreetName,
                             std::uint16_t OrientationNumber, char16_t ONSequence) {
  std::vector<std::string> parts;
  // The values enter the statement only as literals; a "%" or "_" a user types stays a pattern
  // character of the prefix, as in every other name search.
  auto like = [](const char* Field, const std::string& Value) {
    return std::string("(") + Field + " like " + QuotedStr(Value + "%") + " ignore case)";
  };
  if (!CadName.empty()) parts.push_back(like("CadName", CadName));
  if (DescriptiveNumber) parts.push_back("(DescriptiveNumber=" + std::to_string(DescriptiveNumber) + ")");
  if (!DNSpecs.empty()) parts.push_back(like("DNSpecs", DNSpecs));
  if (!StreetName.empty()) parts.push_back(like("StreetName", StreetName));
  if (OrientationNumber) parts.push_back("(OrientationNumber=" + std::to_string(OrientationNumber) + ")");
  if (ONSequence) parts.push_back("(ONSequence=" + QuotedStr(AdrLetterText(ONSequence)) + ")");
  std::string c;
  for (const std::string& p : parts) c += (c.empty() ? "" : "and") + p;
  return c;
}

}  // namespace korvi
