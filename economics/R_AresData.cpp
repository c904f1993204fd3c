#include "economics/R_AresData.h"

#include <curl/curl.h>

#include <map>
#include <memory>
#include <mutex>

#include <QXmlStreamReader>

#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// A node of the answer: its qualified name, its own text and its child elements.
struct TAresNode {
  std::string Name;
  std::string Text;
  std::vector<std::unique_ptr<TAresNode>> Children;
  const TAresNode* Child(const char* N) const {
    for (const auto& c : Children)
      if (c->Name == N) return c.get();
    return nullptr;
  }
};

bool ParseAres(const std::string& Xml, TAresNode& Root, std::string& Error) {
  QXmlStreamReader r(QByteArray::fromRawData(Xml.data(), static_cast<qsizetype>(Xml.size())));
  std::vector<TAresNode*> path{&Root};
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      auto n = std::make_unique<TAresNode>();
      n->Name = r.qualifiedName().toString().toStdString();
      TAresNode* raw = n.get();
      path.back()->Children.push_back(std::move(n));
      path.push_back(raw);
    } else if (r.isEndElement()) {
      if (path.size() > 1) path.pop_back();
    } else if (r.isCharacters() && !r.isWhitespace()) {
      path.back()->Text += r.text().toString().toStdString();
    }
  }
  if (r.hasError()) {
    Error = "Chybný formát XML";
    return false;
  }
  return true;
}

int IntOf(const std::string& T) { return static_cast<int>(StrToInt64Def(Trim(T), 0)); }

void ReadRecord(const TAresNode& Rec, tSubData& S) {
  if (const TAresNode* n = Rec.Child("are:ICO")) S.ICO = n->Text;
  if (const TAresNode* n = Rec.Child("are:Obchodni_firma")) S.ObchodniNazev = n->Text;
  if (const TAresNode* n = Rec.Child("are:Datum_vzniku")) {
    const std::vector<std::string> parts = SplitString(n->Text, "-");
    if (parts.size() == 3) {
      TDateTime d = 0;
      if (TryEncodeDate(IntOf(parts[0]), IntOf(parts[1]), IntOf(parts[2]), d))
        S.DatumVzniku = d;
    }
  }
  if (const TAresNode* n = Rec.Child("are:Pravni_forma"); n && !n->Children.empty())
    S.PravniForma = static_cast<std::uint16_t>(IntOf(n->Children.front()->Text));
  if (const TAresNode* n = Rec.Child("are:Identifikace"); n && !n->Children.empty()) {
    const std::pair<const char*, std::string tSubData::*> fields[] = {
        {"dtt:Nazev_okresu", &tSubData::Okres},          {"dtt:Nazev_obce", &tSubData::Obec},
        {"dtt:Nazev_casti_obce", &tSubData::CastObce},   {"dtt:Nazev_mestske_casti", &tSubData::MestCast},
        {"dtt:Nazev_ulice", &tSubData::Ulice},           {"dtt:Cislo_domovni", &tSubData::CisloDomovni},
        {"dtt:Cislo_orientacni", &tSubData::CisloOrient}, {"dtt:PSC", &tSubData::PSC}};
    for (const auto& a : n->Children.front()->Children)
      for (const auto& [name, member] : fields)
        if (SameText(a->Name, name)) S.*member = a->Text;
  }
  if (const TAresNode* n = Rec.Child("are:Priznaky_subjektu"))
    S.Insolvence = n->Text.size() >= 22 && (n->Text[21] == 'E' || n->Text[21] == 'e');
}

// Ends a transfer that grows past the cap.
struct TAresSink {
  std::string Body;
  std::string Reason;  // the status line's text of the last answer
  std::int64_t Max = 0;
  bool TooLarge = false;
};

std::size_t AresWrite(char* Data, std::size_t Size, std::size_t Count, void* User) {
  auto* sink = static_cast<TAresSink*>(User);
  const std::size_t n = Size * Count;
  if (sink->Max > 0 && static_cast<std::int64_t>(sink->Body.size() + n) > sink->Max) {
    sink->TooLarge = true;
    return 0;
  }
  sink->Body.append(Data, n);
  return n;
}

std::size_t AresHeader(char* Data, std::size_t Size, std::size_t Count, void* User) {
  auto* sink = static_cast<TAresSink*>(User);
  const std::size_t n = Size * Count;
  std::string line(Data, n);
  if (line.rfind("HTTP/", 0) == 0) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // "HTTP/1.1 404 Not Found": the text after the code.
    const std::size_t code = line.find(' ');
    const std::size_t text = code == std::string::npos ? std::string::npos : line.find(' ', code + 1);
    sink->Reason = text == std::string::npos ? std::string() : line.substr(text + 1);
  }
  return n;
}

std::string Escaped(CURL* Curl, const std::string& Value) {
  char* e = curl_easy_escape(Curl, Value.c_str(), static_cast<int>(Value.size()));
  std::string s = e ? e : "";
  curl_free(e);
  return s;
}

std::string Fill(const std::string& Template, const std::string& Value) {
  const std::size_t at = Template.find("%s");
  return at == std::string::npos ? Template : Template.substr(0, at) + Value + Template.substr(at + 2);
}

}  // namespace

std::string AresLegalFormText(int Code) {
  static const std::map<int, const char*> texts = {
      {100, "Podnikající osoba tuzemská"},
      {101, "Fyzická osoba podnikající dle živnostenského zákona nezapsaná v obchodním rejstříku"},
      {111, "Veřejná obchodní společnost"},
      {112, "Společnost s ručením omezeným"},
      {113, "Společnost komanditní"},
      {117, "Nadace"},
      {118, "Nadační fond"},
      {121, "Akciová společnost"},
      {141, "Obecně prospěšná společnost"},
      {205, "Družstvo"},
      {301, "Státní podnik"},
      {325, "Organizační složka státu"},
      {331, "Příspěvková organizace"},
      {361, "Veřejnoprávní instituce (ČT,ČRo,ČTK)"},
      {706, "Spolek"},
      {771, "Svazek obcí"},
      {801, "Obec nebo městská část hlavního města Prahy"},
      {804, "Kraj"},
      {950, "Subjekt právním řádem výslovně neupravený"},
  };
  const auto it = texts.find(Code);
  return it == texts.end() ? std::string() : it->second;
}

std::string tSubData::PopisPravniFormy() const { return AresLegalFormText(PravniForma); }

std::string tSubData::Adresa() const {
  std::string s = Ulice;
  std::string numbers = !CisloDomovni.empty() && !CisloOrient.empty() ? CisloDomovni + "/" + CisloOrient
                        : !CisloDomovni.empty()                       ? CisloDomovni
                                                                      : CisloOrient;
  if (!numbers.empty()) s += (s.empty() ? "" : " ") + numbers;
  if (!Obec.empty()) s += (s.empty() ? "" : ", ") + Obec;
  if (!CastObce.empty()) s += (Obec.empty() ? "" : " - ") + CastObce;
  if (!PSC.empty()) s += " " + PSC;
  return s;
}

bool AresReadAnswer(const std::string& Xml, TAresSubjects& Subjects, std::string& Error) {
  Subjects.clear();
  TAresNode root;
  if (!ParseAres(Xml, root, Error)) return false;
  if (root.Children.empty() || root.Children.front()->Children.empty()) {
    Error = "Chybný formát XML";
    return false;
  }
  const TAresNode& answer = *root.Children.front()->Children.front();
  const TAresNode* count = answer.Child("are:Pocet_zaznamu");
  if (!count) {
    Error = "Chybný formát dat !";
    return false;
  }
  const int n = IntOf(count->Text);
  if (n == -1) {
    Error = "Chyba při hledání, doporučujeme upřesnit zadání !";
    return false;
  }
  if (n <= 0) return true;
  // The register answers at most a few hundred; a count beyond the records given reads no further.
  Subjects.assign(static_cast<std::size_t>(std::min(n, 10000)), tSubData{});
  std::size_t first = answer.Children.size();
  for (std::size_t i = 0; i < answer.Children.size(); ++i)
    if (answer.Children[i]->Name == "are:Zaznam") {
      first = i;
      break;
    }
  if (first == answer.Children.size()) {
    Error = "Chybný formát dat !";
    return false;
  }
  for (std::size_t i = 0; i < Subjects.size() && first + i < answer.Children.size(); ++i)
    ReadRecord(*answer.Children[first + i], Subjects[i]);
  return true;
}

tAresData::tAresData(std::string ServiceAddress, std::string ProxyServer, int ProxyPort) {
  while (!ServiceAddress.empty() && ServiceAddress.back() == '/') ServiceAddress.pop_back();
  const std::string base = ServiceAddress.empty() ? std::string() : ServiceAddress + "/cgi-bin/ares/darv_std.cgi?";
  UrlICO = base.empty() ? std::string() : base + "ico=%s&aktivni=true";
  UrlName = base.empty() ? std::string() : base + "obchodni_firma=%s&max_pocet=50&aktivni=true&czk=utf";
  if (!ProxyServer.empty()) FProxy = ProxyServer + (ProxyPort > 0 ? ":" + std::to_string(ProxyPort) : "");
}

const tSubData& tAresData::At(std::uint8_t Index) const {
  static const tSubData empty;
  return Index < FSubjects.size() ? FSubjects[Index] : empty;
}

bool tAresData::Execute(const std::string& Value, tAresFind Kind) {
  FErrStr.clear();
  FXmlData.clear();
  FSubjects.clear();
  FLastUrl.clear();
  // Counted in letters, not bytes: "Žal" is three.
  if (Kind == afNAME && QString::fromStdString(Value).size() < 3) {
    FErrStr = Format("Je nutné zadat nejméně %d znaků názvu !", 3);
    return false;
  }
  if (Kind != afNAME && Kind != afICO) return false;
  const std::string& tmpl = Kind == afNAME ? UrlName : UrlICO;
  if (tmpl.empty()) {
    FErrStr = "Adresa služby ARES není nastavena";
    return false;
  }
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) {
    FErrStr = "HTTP klienta nelze vytvořit";
    return false;
  }
  struct TCleanup {
    CURL* C;
    ~TCleanup() { curl_easy_cleanup(C); }
  } cleanup{curl};
  FLastUrl = Fill(tmpl, Escaped(curl, Value));
  TAresSink sink;
  sink.Max = MaxBytes;
  char error[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, FLastUrl.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(TimeoutMs));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(TimeoutMs));
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AresWrite);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &AresHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Korvi");
  if (!FProxy.empty()) curl_easy_setopt(curl, CURLOPT_PROXY, FProxy.c_str());
  const CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK || sink.TooLarge) {
    FErrStr = sink.TooLarge || code == CURLE_FILESIZE_EXCEEDED ? std::string("Odpověď serveru je příliš velká")
              : error[0]                                       ? std::string(error)
                                                               : std::string(curl_easy_strerror(code));
    return false;
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) {
    FErrStr = sink.Reason.empty() ? "HTTP " + std::to_string(status) : sink.Reason;
    return false;
  }
  // Without a Content-Length the body's own size counts.
  if (sink.Body.empty()) {
    FErrStr = "Prázdná odpověď";
    return false;
  }
  char* type = nullptr;
  std::string media;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) media = type;
  media = Trim(media.substr(0, media.find(';')));
  if (!SameText(media, "text/xml")) {
    FErrStr = "Chybný formát odpovědi";
    return false;
  }
  FXmlData = sink.Body;
  TAresSubjects subjects;
  const bool ok = AresReadAnswer(FXmlData, subjects, FErrStr);
  FSubjects = std::move(subjects);
  return ok;
}

}  // namespace korvi
