#include "layers/cadastre/register/R_CtiOsSoap.h"

#include <limits>
#include <memory>

#include <QXmlStreamReader>

#include "base/R_Cipher.h"
#include "base/R_Conv.h"
#include "base/R_Hash.h"
#include "base/T_Xml.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr const char* AccountKeyName = "AccessWS";
constexpr const char* AccountCipherMark = "enc1:";
constexpr const char* PasswordShown = "***";
constexpr const char* SoapEnvNs = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* SecextNs = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr const char* PasswordTextType =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordText";
// Deeper answers are no answer of this service; the limit keeps a hostile one from exhausting the
// stack when its tree is released.
constexpr int MaxAnswerDepth = 64;

// --- the account ---

std::string AccountCipherKey(const std::string& ServerId) { return StrToMD5("Korvi.AccessWS|" + ServerId); }

// --- the request ---

// Escaped for XML text or an attribute; a character that XML 1.0 cannot carry is refused
// rather than sent as a reference the office's parser would reject.
std::string SoapText(const std::string& Text) {
  for (unsigned char c : Text)
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
      throw EConvertError("Text obsahuje znak, který nelze odeslat službě");
  return XmlEncodeText(Text);
}

// --- the answer ---

struct TSoapNode {
  std::string Name;       // qualified, as written
  std::string LocalName;  // without the prefix
  std::vector<std::pair<std::string, std::string>> Attributes;  // local name, value
  std::string Text;
  std::vector<std::unique_ptr<TSoapNode>> Children;

  std::string Attribute(const char* LocalName_) const {
    for (const auto& [n, v] : Attributes)
      if (SameText(n, LocalName_)) return v;
    return {};
  }
  const TSoapNode* ChildNamed(const char* LocalName_) const {
    for (const auto& c : Children)
      if (SameText(c->LocalName, LocalName_)) return c.get();
    return nullptr;
  }
  const TSoapNode* ChildContaining(const char* UpperPart) const {
    for (const auto& c : Children)
      if (UpperCase(c->Name).find(UpperPart) != std::string::npos) return c.get();
    return nullptr;
  }
};

// The answer as an element tree; false with the reading error.
bool ParseSoap(const std::string& Xml, TSoapNode& Root, std::string& Error) {
  QXmlStreamReader r(QByteArray::fromRawData(Xml.data(), static_cast<qsizetype>(Xml.size())));
  std::vector<TSoapNode*> path{&Root};
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      if (static_cast<int>(path.size()) > MaxAnswerDepth) {
        Error = CtiOsBadFormat;
        return false;
      }
      auto n = std::make_unique<TSoapNode>();
      n->Name = r.qualifiedName().toString().toStdString();
      n->LocalName = r.name().toString().toStdString();
      for (const QXmlStreamAttribute& a : r.attributes())
        n->Attributes.emplace_back(a.name().toString().toStdString(), a.value().toString().toStdString());
      TSoapNode* raw = n.get();
      path.back()->Children.push_back(std::move(n));
      path.push_back(raw);
    } else if (r.isEndElement()) {
      if (path.size() > 1) path.pop_back();
    } else if (r.isCharacters() && !r.isWhitespace()) {
      path.back()->Text += r.text().toString().toStdString();
    }
  }
  if (r.hasError() || Root.Children.empty()) {
    Error = Format("Odpověď WS není platné XML (řádek %d)", static_cast<int>(r.lineNumber()));
    return false;
  }
  return true;
}

// The response element of the envelope (the first child of its body); none for no body.
const TSoapNode* ResponseOf(const TSoapNode& Root) {
  const TSoapNode* envelope = Root.Children.front().get();
  const TSoapNode* body = envelope->ChildContaining("BODY");
  if (!body || body->Children.empty()) return nullptr;
  return body->Children.front().get();
}

// A SOAP fault's text (the service's login fault arrives so); empty when the answer is none.
std::string FaultText(const TSoapNode& Response) {
  if (!SameText(Response.LocalName, "Fault")) return {};
  for (const char* name : {"faultstring", "Reason", "detail"})
    if (const TSoapNode* n = Response.ChildNamed(name)) {
      std::string t = Trim(n->Text);
      for (const auto& c : n->Children)
        if (t.empty()) t = Trim(c->Text);
      if (!t.empty()) return t;
    }
  return "SOAP Fault";
}

// Checks the first server message: false with its text when its code is not "0".
bool FirstMessageOk(const TSoapNode& Response, std::string& Error) {
  if (const std::string fault = FaultText(Response); !fault.empty()) {
    Error = fault;
    return false;
  }
  const TSoapNode* result = Response.ChildNamed("vysledek");
  const TSoapNode* message = result && !result->Children.empty() ? result->Children.front().get() : nullptr;
  if (!message) {
    Error = CtiOsNoAnswer;
    return false;
  }
  const std::string code = Trim(message->Attribute("kod"));
  if (code != "0") {
    Error = Trim(message->Text);
    if (Error.empty()) Error = Format("Služba ohlásila chybu (kód %s)", code);
    return false;
  }
  return true;
}

// A number of the answer; a text that is no number of the field's range reads as 0.
template <typename T>
T NumberOf(const std::string& Text) {
  const std::int64_t v = StrToInt64Def(Trim(Text), 0);
  if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
    return 0;
  return static_cast<T>(v);
}

bool Has(const std::string& Upper, const char* Part) { return Upper.find(Part) != std::string::npos; }

void ReadDetail(const TSoapNode& Detail, tOpSub& S) {
  for (const auto& c : Detail.Children) {
    const std::string n = UpperCase(c->LocalName);
    const std::string& v = c->Text;
    if (Has(n, "STAVDAT")) S.Stav_Dat = NumberOf<std::uint8_t>(v);
    else if (Has(n, "DATUMVZNIKU")) S.Datum_Vzniku = Trim(v).empty() ? 0 : IsoToDateTime(Trim(v));
    else if (Has(n, "PRIZNAKKONTEXT")) S.Priznak_Kontextu = NumberOf<std::uint8_t>(v);
    else if (Has(n, "RIZENIIDVZNIKU")) S.Rizeni_ID_Vzniku = v;
    else if (Has(n, "OPSUBTYPE")) S.OpSub_Type = v;
    else if (Has(n, "CHAROSTYPE")) S.CharOS_Kod = NumberOf<std::uint8_t>(v);
    else if (Has(n, "RODNECISLO")) S.Rodne_Cislo = v;
    else if (n == "ICO") S.ICO = NumberOf<std::uint32_t>(v);
    else if (n == "JMENO") S.Jmeno = v;
    else if (n == "JMENOU") S.Jmeno_U = v;
    else if (n == "PRIJMENI") S.Prijmeni = v;
    else if (n == "PRIJMENIU") S.Prijmeni_U = v;
    else if (n == "NAZEV") S.Nazev = v;
    else if (n == "NAZEVU") S.Nazev_U = v;
    else if (Has(n, "CISLODOMOVNI")) S.Cislo_domovni = NumberOf<std::uint16_t>(v);
    else if (Has(n, "CISLOORIENTACNI")) S.Cislo_orientacni = v;
    else if (Has(n, "PARTNERBSM1")) S.Id_je_1_partner_BSM = v;
    else if (Has(n, "PARTNERBSM2")) S.Id_je_2_partner_BSM = v;
    else if (Has(n, "NAZEVULICE")) S.Nazev_ulice = v;
    else if (Has(n, "CASTOBCE")) S.Cast_Obce = v;
    else if (Has(n, "OBEC")) S.Obec = v;
    else if (Has(n, "PSC")) S.PSC = NumberOf<std::uint32_t>(v);
    else if (Has(n, "CPCE")) S.CP_CE = NumberOf<std::uint8_t>(v);
  }
}

}  // namespace

// --- the stored account ---

std::string CtiOsAccountKey(const std::string& ServerId) { return ServerId + "\\" + AccountKeyName; }

std::string CtiOsEncodeAccount(const std::string& ServerId, const tCtiOsAccount& Account) {
  return AccountCipherMark +
         EncryptText(AccountCipherKey(ServerId), ServerId + "|" + Account.UserName + "|" + Account.Password);
}

bool CtiOsDecodeAccount(const std::string& ServerId, const std::string& Stored, tCtiOsAccount& Account,
                        bool& Legacy) {
  Account = {};
  Legacy = false;
  if (Stored.empty()) return false;
  std::string text;
  try {
    const std::string mark = AccountCipherMark;
    if (Stored.compare(0, mark.size(), mark) == 0) {
      text = DecryptText(AccountCipherKey(ServerId), Stored.substr(mark.size()));
    } else {
      text = DecodeTextToStr(Stored);
      Legacy = true;
    }
  } catch (...) {
    Legacy = false;
    return false;
  }
  const std::vector<std::string> parts = SplitString(text, "|");
  if (parts.size() != 3 || parts[0] != ServerId || parts[1].empty()) {
    Legacy = false;
    return false;
  }
  Account.UserName = parts[1];
  Account.Password = parts[2];
  return true;
}

// --- the messages ---

std::string CtiOsBuildRequest(const std::string& Host, const tCtiOsAccount& Account, const tLongIDs& Ids,
                              bool MaskPassword) {
  const std::string typesNs = "http://" + Host + CtiOsTypesPath;
  std::string x;
  x.reserve(1024 + Ids.size() * 64);
  x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  x += "<soapenv:Envelope xmlns:soapenv=\"" + SoapText(SoapEnvNs) + "\" xmlns:typ=\"" + SoapText(typesNs) + "\">\r\n";
  x += "  <soapenv:Header>\r\n";
  x += "    <wsse:Security xmlns:wsse=\"" + SoapText(SecextNs) + "\" soapenv:mustUnderstand=\"1\">\r\n";
  x += "      <wsse:UsernameToken>\r\n";
  x += "        <wsse:Username>" + SoapText(Account.UserName) + "</wsse:Username>\r\n";
  x += "        <wsse:Password Type=\"" + SoapText(PasswordTextType) + "\">" +
       (MaskPassword ? std::string(PasswordShown) : SoapText(Account.Password)) + "</wsse:Password>\r\n";
  x += "      </wsse:UsernameToken>\r\n";
  x += "    </wsse:Security>\r\n";
  x += "  </soapenv:Header>\r\n";
  x += "  <soapenv:Body>\r\n";
  x += "    <typ:CtiOsRequest>\r\n";
  for (const std::string& id : Ids) x += "      <typ:pOSIdent>" + SoapText(id) + "</typ:pOSIdent>\r\n";
  x += "    </typ:CtiOsRequest>\r\n";
  x += "  </soapenv:Body>\r\n";
  x += "</soapenv:Envelope>\r\n";
  return x;
}

bool CtiOsReadAnswer(const std::string& Xml, const tLongIDs& Sent, std::vector<tOpSub>& Records, std::string& Error) {
  Records.clear();
  Error.clear();
  TSoapNode root;
  if (!ParseSoap(Xml, root, Error)) return false;
  const TSoapNode* response = ResponseOf(root);
  if (!response) {
    Error = CtiOsNoAnswer;
    return false;
  }
  if (!FirstMessageOk(*response, Error)) return false;
  const TSoapNode* list = response->ChildContaining("OSLIST");
  if (!list) {
    Error = CtiOsBadFormat;
    return false;
  }
  std::size_t k = 0;
  for (const auto& os : list->Children) {
    if (!SameText(os->LocalName, "os")) continue;
    tOpSub rec;
    const TSoapNode* ident = os->ChildNamed("pOSIdent");
    if (ident && k < Sent.size() && Trim(ident->Text) == Sent[k]) {
      rec.Id_Zdroj = Sent[k];
      for (const auto& c : os->Children) {
        const std::string n = UpperCase(c->LocalName);
        if (n == "OSID") rec.Id = Trim(c->Text);
        else if (Has(n, "CHYBAPOSIDENT")) rec.Nazev = Trim(c->Text);
        else if (Has(n, "OSDETAIL")) ReadDetail(*c, rec);
      }
    }
    Records.push_back(std::move(rec));
    ++k;
  }
  return true;
}

bool CtiOsCheckAnswer(const std::string& Xml, std::string& Error) {
  Error.clear();
  TSoapNode root;
  if (!ParseSoap(Xml, root, Error)) return false;
  const TSoapNode* response = ResponseOf(root);
  if (!response) {
    Error = CtiOsNoAnswer;
    return false;
  }
  return FirstMessageOk(*response, Error);
}

}  // namespace korvi
