#include "layers/network/R_StnFilterChoice.h"

#include <charconv>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/Ed_FilterWizard.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr TWizardDataType StreetTypes[] = {wtStreet, wtStreetNumber};
constexpr TWizardDataType CrossingTypes[] = {wtCrossing1, wtCrossing2};

// The parts of a value list between its commas, trimmed; empty parts left out.
std::vector<std::string> ValueParts(const std::string& Value) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= Value.size()) {
    std::size_t end = Value.find(',', start);
    if (end == std::string::npos) end = Value.size();
    const std::string part = Trim(Value.substr(start, end - start));
    if (!part.empty()) out.push_back(part);
    start = end + 1;
  }
  return out;
}

std::string Joined(const std::vector<std::string>& Parts, const char* Separator) {
  std::string out;
  for (const std::string& p : Parts) out += (out.empty() ? "" : Separator) + p;
  return out;
}

}  // namespace

int StnFilterChoice(const TStnFilterChoosers& Choosers, const TWizardField& Wizard, TFilterCondition& Condition) {
  switch (Wizard.DataType) {
    case wtStreet: case wtStreetNumber: {
      if (!Choosers.Streets) return -1;
      // What the condition holds already starts ticked; a part that is no number is dropped.
      std::vector<std::int32_t> streets;
      for (const std::string& part : ValueParts(Condition.Value)) {
        std::int32_t n = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
        if (ec == std::errc() && end == part.data() + part.size()) streets.push_back(n);
      }
      // Nothing ticked would make the condition "in ()", which no statement reads.
      if (!Choosers.Streets(streets) || streets.empty()) return 0;
      std::vector<std::string> numbers, names;
      for (std::int32_t street : streets) {
        numbers.push_back(std::to_string(street));
        const std::string name = Choosers.StreetName ? Choosers.StreetName(street) : std::string();
        names.push_back(name.empty() ? numbers.back() : name);
      }
      Condition.Value = Joined(numbers, ",");
      Condition.Text = "= " + Joined(names, ", ");
      return 1;
    }
    case wtCrossing1: case wtCrossing2: {
      if (!Choosers.Crossing) return -1;
      std::int32_t crossing = 0;
      if (!Choosers.Crossing(crossing)) return 0;
      const std::string number = std::to_string(crossing);
      const std::string name = Choosers.CrossingName ? Choosers.CrossingName(crossing) : std::string();
      Condition.Value = number;
      Condition.Text = name.empty() ? number : number + " " + name;
      return 1;
    }
    default:
      return -1;
  }
}

void InstallStnFilterChoice(TStnFilterChoosers Choosers) {
  if (!Choosers.Streets && !Choosers.Crossing) {
    RemoveStnFilterChoice();
    return;
  }
  auto hook = [Choosers](QWidget*, const TWizardField& Wizard, TjivFieldType, TFilterCondition& Condition) {
    return StnFilterChoice(Choosers, Wizard, Condition);
  };
  for (TWizardDataType t : StreetTypes) SetFilterSelectTypeHook(t, hook);
  for (TWizardDataType t : CrossingTypes) SetFilterSelectTypeHook(t, hook);
}

void RemoveStnFilterChoice() {
  for (TWizardDataType t : StreetTypes) SetFilterSelectTypeHook(t, nullptr);
  for (TWizardDataType t : CrossingTypes) SetFilterSelectTypeHook(t, nullptr);
}

int RdnFilterChoice(const TRdnFilterChooser& Roads, const TWizardField& Wizard, TFilterCondition& Condition) {
  if (Wizard.DataType != wtRoad || !Roads) return -1;
  std::string plain;
  for (char c : Condition.Value)
    if (c != '\'') plain += c;
  std::vector<std::string> roads = ValueParts(plain);
  if (!Roads(roads) || roads.empty()) return 0;
  // The codes are texts: in the condition each a literal of its own, whatever it holds.
  Condition.Value = SqlQuotedList(roads);
  Condition.Text = "= " + Joined(roads, ", ");
  return 1;
}

void InstallRdnFilterChoice(TRdnFilterChooser Roads) {
  if (!Roads) {
    RemoveRdnFilterChoice();
    return;
  }
  SetFilterSelectTypeHook(wtRoad, [Roads](QWidget*, const TWizardField& Wizard, TjivFieldType,
                                          TFilterCondition& Condition) {
    return RdnFilterChoice(Roads, Wizard, Condition);
  });
}

void RemoveRdnFilterChoice() { SetFilterSelectTypeHook(wtRoad, nullptr); }

}  // namespace korvi
