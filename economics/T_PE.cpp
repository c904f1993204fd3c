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

// The keys under the installation's name; the pairs as two keys each.
struct TPEDeploymentKey {
  const char* Key;
  std::string TPEDeployment::*Text;
  TPECodePair TPEDeployment::*Pair;
  std::uint32_t TPECodePair::*Code;
};
const TPEDeploymentKey PEDeploymentKeys[] = {
    {"PE_IC", &TPEDeployment::IC, nullptr, nullptr},
    {"PE_Nks", &TPEDeployment::Nks, nullptr, nullptr},
    {"PE_Ucs", &TPEDeployment::Ucs, nullptr, nullptr},
    {"PE_IdReqPrefix", &TPEDeployment::IdReqPrefix, nullptr, nullptr},
    {"PE_ImportTitleDeed", &TPEDeployment::ImportTitleDeed, nullptr, nullptr},
    {"PE_NewAsset_KodPohybu", nullptr, &TPEDeployment::NewAsset, &TPECodePair::KodPohybu},
    {"PE_NewAsset_TypDokladu", nullptr, &TPEDeployment::NewAsset, &TPECodePair::TypDokladu},
    {"PE_PriceUp_KodPohybu", nullptr, &TPEDeployment::PriceUp, &TPECodePair::KodPohybu},
    {"PE_PriceUp_TypDokladu", nullptr, &TPEDeployment::PriceUp, &TPECodePair::TypDokladu},
    {"PE_PriceDown_KodPohybu", nullptr, &TPEDeployment::PriceDown, &TPECodePair::KodPohybu},
    {"PE_PriceDown_TypDokladu", nullptr, &TPEDeployment::PriceDown, &TPECodePair::TypDokladu},
};

std::uint32_t PECodeFromText(const std::string& Text) {
  const std::string t = Trim(Text);
  if (t.empty() || t.size() > 10 || t.find_first_not_of("0123456789") != std::string::npos) return 0;
  const unsigned long long v = std::stoull(t);
  return v > 0xFFFFFFFFull ? 0 : static_cast<std::uint32_t>(v);
}

}  // namespace

bool LoadPEDeployment() {
  try {
    const Ref<IAscKeyValues> keys = CurrentAscKeyValues();
    if (!keys) return false;
    const std::string base = keys->InstallationName() + "\\";
    TPEDeployment d;
    for (const TPEDeploymentKey& k : PEDeploymentKeys) {
      const std::string value = keys->GetKeyValue(base + k.Key);
      if (k.Text)
        d.*k.Text = Trim(value);
      else
        (d.*k.Pair).*k.Code = PECodeFromText(value);
    }
    // Values stored some other way that do not fit their fields are not offered.
    if (!PEDeploymentProblem(d).empty()) return false;
    PEDeployment() = d;
    return true;
  } catch (...) {
    return false;
  }
}

namespace {
// The fields hold characters of the code page: a Czech letter counts once, as the edits count it.
std::size_t PECharacters(const std::string& Text) {
  std::size_t n = 0;
  for (unsigned char c : Text) n += (c & 0xC0) != 0x80;
  return n;
}
}  // namespace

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
  for (const auto& f : fields)
    if (PECharacters(f.Value) > f.Size)
      return std::string(f.Caption) + " smí mít nejvýše " + std::to_string(f.Size) + " znaků.";
  return {};
}

bool StorePEDeployment(const TPEDeployment& Values) {
  if (!PEDeploymentProblem(Values).empty()) return false;
  try {
    const Ref<IAscKeyValues> keys = CurrentAscKeyValues();
    if (!keys) return false;
    const std::string base = keys->InstallationName() + "\\";
    for (const TPEDeploymentKey& k : PEDeploymentKeys) {
      if (k.Text) {
        keys->SetKeyValue(base + k.Key, Values.*k.Text);
      } else {
        const std::uint32_t code = (Values.*k.Pair).*k.Code;
        keys->SetKeyValue(base + k.Key, code ? std::to_string(code) : std::string());
      }
    }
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
