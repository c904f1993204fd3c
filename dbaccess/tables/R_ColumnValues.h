#pragma once
// Two shared routines of the table layer: the display text of a stored column value by its
// column definition (tables of codes, sets, users and references into other layers call it from
// their StoredProcedure hook, so that every browser shows names instead of numbers), and the next
// numbered name "base (n)" of a name that must stay unique within a limited length.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/T_Wizard.h"
#include "dbaccess/T_JIV.h"

namespace korvi {

// Replaces Value by its display text, or leaves it when the manager or layer that names it is not
// registered. Never raises: a failing conversion shows "Error!" and is logged.
void StoredProcedureValue(const TWizardField& Wizard, TjivValue& Value);
// The texts of the street network's columns (wtStreet and the wtStn... kinds) come from its
// register, which lives above this library: it sets this hook while it is there (an empty one
// takes it away). The hook replaces Value and answers true, or leaves it and answers false.
using TStreetNetColumnHook = std::function<bool(const TWizardField& Wizard, TjivValue& Value)>;
void SetStreetNetColumnHook(TStreetNetColumnHook Hook);
// The names of the lighting code lists' codes (wtLgtCodeFile, the list's name as the parameter)
// come from the public-lighting layer, which sets this hook while it is active; same contract.
void SetLgtCodeColumnHook(TStreetNetColumnHook Hook);
// The names of companies (wtCompany, the company code book's name as the parameter) come from the
// company register, which sets this hook while a log-in has it; same contract.
void SetCompanyColumnHook(TStreetNetColumnHook Hook);
// The names of wards, city districts, cadastral areas, areas of influence, regions, districts and
// municipalities (wtWard, wtDistrict, wtCadaster, wtSector, wtRegion, wtTownship, wtVillage) come
// from the area layers, which set this hook while the program carries them; same contract.
void SetAreaColumnHook(TStreetNetColumnHook Hook);

// The display text StoredProcedureValue makes of Value, as VarToStr reads it (Null gives ""),
// written into Text: a caller that turns many values into texts (a list, an export) keeps one
// string and its room instead of a new value and a new text for each. Never raises, as above.
void StoredProcedureText(const TWizardField& Wizard, const TjivValue& Value, std::string& Text);

// The pairs "name=text" of a column's Params, split at commas only (texts may hold blanks; a
// quoted item may hold a comma).
std::vector<std::pair<std::string, std::string>> WizardParamsPairs(const std::string& Params);

// "base (n+1)" of a name "base (n)", "name (2)" of any other; the base is cut so that the whole
// stays within MaxLength characters, the number never.
std::string NextNumberedName(const std::string& Name, int MaxLength);

}  // namespace korvi
