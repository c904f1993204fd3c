#include "economics/T_PE.h"

#include <random>

#include "base/I_AscKeyValues.h"
#include "base/R_Log.h"
#include "rtl/SysUtils.h"

namespace korvi {

TPEDeployment& PEDeployment() {
  static TPEDeployment D;
  return D;
}

namespace {

// All values are one key of the installation, a line "name=value" each: one request reads or
// writes them whole, so that no client reads half of another's change and a lost connection
// costs one message, not one per value.
constexpr const char* PEDeploymentKey = "PEDeployment";

struct TPEDeploymentItem {
  const char* Name;
  std::string TPEDeployment::*Text;
  TPECodePair TPEDeployment::*Pair;
  std::uint32_t TPECodePair::*Code;
};
const TPEDeploymentItem PEDeploymentItems[] = {
    {"IC", &TPEDeployment::IC, nullptr, nullptr},
    {"Nks", &TPEDeployment::Nks, nullptr, nullptr},
    {"Ucs", &TPEDeployment::Ucs, nullptr, nullptr},
    {"IdReqPrefix", &TPEDeployment::IdReqPrefix, nullptr, nullptr},
    {"ImportTitleDeed", &TPEDeployment::ImportTitleDeed, nullptr, nullptr},
    {"NewAsset.KodPohybu", nullptr, &TPEDeployment::NewAsset, &TPECodePair::KodPohybu},
    {"NewAsset.TypDokladu", nullptr, &TPEDeployment::NewAsset, &TPECodePair::TypDokladu},
    {"PriceUp.KodPohybu", nullptr, &TPEDeployment::PriceUp, &TPECodePair::KodPohybu},
    {"PriceUp.TypDokladu", nullptr, &TPEDeployment::PriceUp, &TPECodePair::TypDokladu},
    {"PriceDown.KodPohybu", nullptr, &TPEDeployment::PriceDown, &TPECodePair::KodPohybu},
    {"PriceDown.TypDokladu", nullptr, &TPEDeployment::PriceDown, &TPECodePair::TypDokladu},
};

std::uint32_t PECodeFromText(const std::string& Text) {
  const std::string t = Trim(Text);
  if (t.empty() || t.size() > 10 || t.find_first_not_of("0123456789") != std::string::npos) return 0;
  const unsigned long long v = std::stoull(t);
  return v > 0xFFFFFFFFull ? 0 : static_cast<std::uint32_t>(v);
}

// The fields hold characters of the code page: a Czech letter counts once, as the edits count it.
std::size_t PECharacters(const std::string& Text) {
  std::size_t n = 0;
  for (unsigned char c : Text) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

std::string PEDeploymentText(const TPEDeployment& V) {
  std::string text;
  for (const TPEDeploymentItem& i : PEDeploymentItems) {
    std::string value;
    if (i.Text) {
      value = V.*i.Text;
    } else if (const std::uint32_t code = (V.*i.Pair).*i.Code; code != 0) {
      value = std::to_string(code);
    }
    text += std::string(i.Name) + "=" + value + "\n";
  }
  return text;
}

TPEDeployment PEDeploymentFromText(const std::string& Text) {
  TPEDeployment d;
  std::size_t at = 0;
  while (at < Text.size()) {
    std::size_t end = Text.find('\n', at);
    if (end == std::string::npos) end = Text.size();
    const std::string line = Text.substr(at, end - at);
    at = end + 1;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = Trim(line.substr(0, eq)), value = line.substr(eq + 1);
    for (const TPEDeploymentItem& i : PEDeploymentItems) {
      if (name != i.Name) continue;
      if (i.Text)
        d.*i.Text = Trim(value);
      else
        (d.*i.Pair).*i.Code = PECodeFromText(value);
    }
  }
  return d;
}

bool LoadPEDeployment() {
  try {
    const Ref<IAscKeyValues> keys = CurrentAscKeyValues();
    if (!keys) return false;
    const TPEDeployment d = PEDeploymentFromText(keys->GetKeyValue(keys->InstallationName() + "\\" + PEDeploymentKey));
    // Values stored some other way that do not fit their fields are not offered.
    if (!PEDeploymentProblem(d).empty()) return false;
    PEDeployment() = d;
    return true;
  } catch (...) {
    return false;
  }
}

std::string PEDeploymentProblem(const TPEDeployment& V) {
  const struct {
    const std::string& Value;
    std::size_t Size;
    const char* Caption;
  } fields[] = {{V.IC, 10, "IČ"},
                {V.Nks, 15, "Nákladové středisko"},
                {V.Ucs, 15, "Účetní středisko"},
                {V.IdReqPrefix, 20, "Prefix ID požadavku"},
                {V.ImportTitleDeed, 20, "Nabývací titul importu"}};
  for (const auto& f : fields) {
    if (PECharacters(f.Value) > f.Size)
      return std::string(f.Caption) + " smí mít nejvýše " + std::to_string(f.Size) + " znaků.";
    if (f.Value.find_first_of("\r\n") != std::string::npos)
      return std::string(f.Caption) + " nesmí obsahovat konec řádku.";
  }
  return {};
}

bool StorePEDeployment(const TPEDeployment& Values) {
  if (!PEDeploymentProblem(Values).empty()) return false;
  try {
    const Ref<IAscKeyValues> keys = CurrentAscKeyValues();
    if (!keys) return false;
    const std::string key = keys->InstallationName() + "\\" + PEDeploymentKey;
    const std::string text = PEDeploymentText(Values);
    keys->SetKeyValue(key, text);
    // A failed request says so to the user but returns nothing: what the server now holds tells.
    if (keys->GetKeyValue(key) != text) return false;
    PEDeployment() = Values;
    return true;
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("StorePEDeployment: ") + e.what());
    return false;
  }
}

std::function<bool(std::uint32_t& User)>& PESelectUserHook() {
  static std::function<bool(std::uint32_t& User)> Hook;
  return Hook;
}

std::string PEGenerateIdReq() {
  static thread_local std::mt19937 random{std::random_device{}()};
  const std::string number = std::to_string(std::uniform_int_distribution<std::int32_t>(1, 2147483647)(random));
  // The field holds 30 characters: a long prefix gives way, never the number.
  std::string prefix = PEDeployment().IdReqPrefix;
  if (prefix.size() + number.size() > 30) prefix.resize(30 - number.size());
  return prefix + number;
}

}  // namespace korvi
