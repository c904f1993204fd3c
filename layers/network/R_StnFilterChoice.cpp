#include "layers/network/R_StnFilterChoice.h"

#include "dbaccess/tables/Ed_FilterWizard.h"

namespace korvi {

namespace {

constexpr TWizardDataType StreetTypes[] = {wtStreet, wtStreetNumber};
constexpr TWizardDataType CrossingTypes[] = {wtCrossing1, wtCrossing2};

}  // namespace

int StnFilterChoice(const TStnFilterChoosers& Choosers, const TWizardField& Wizard, TFilterCondition& Condition) {
  switch (Wizard.DataType) {
    case wtStreet: case wtStreetNumber: {
      if (!Choosers.Street) return -1;
      std::int32_t street = 0;
      if (!Choosers.Street(street)) return 0;
      const std::string number = std::to_string(street);
      const std::string name = Choosers.StreetName ? Choosers.StreetName(street) : std::string();
      // The condition is "in (...)": one chosen street replaces what was there.
      Condition.Value = number;
      Condition.Text = "= " + (name.empty() ? number : name);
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
  if (!Choosers.Street && !Choosers.Crossing) {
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

}  // namespace korvi
