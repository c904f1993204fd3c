#pragma once
// Column definitions of record lists: the record browsers, the CSV export and the filter,
// analysis and browser-setup wizards read their columns from constant arrays of TWizardField,
// one array per table kind.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace korvi {

enum TWizardVisible : std::uint8_t { wvShow, wvHide, wvNever };
enum TWizardAlignment : std::uint8_t { waDefault, waLeftJustify, waRightJustify, waCenter };
enum TAgregationType : std::uint8_t { agList, agSum, agCase, agMin, agMax, agAve, agInterval };
enum TWizardFind : std::uint8_t { wfNone, wfEqualNumber, wfEqualText, wfStartText, wfContainText };

// How a column's values are read, shown and chosen.
enum TWizardDataType : std::uint8_t {
  wtUnchanged, wtLayerType, wtTemplateMode, wtItems, wtSet, wtCodeBook, wtCodeSet, wtCodeText,
  wtWard, wtStreet, wtStreetNumber, wtStreetName, wtRoad, wtCadaster, wtDistrict, wtSector,
  wtCrossing1, wtCrossing2, wtJunction1, wtJunction2, wtCreationTime, wtCreationUser,
  wtUpdateTime, wtUpdateUser, wtGrfKind, wtGrfLevel, wtGrfSpecif, wtGrfNumber, wtLgtCodeFile,
  wtTrafficDirection, wtStnCommunicationClass, wtStnStreetState, wtStnFunctionalClass,
  wtStnProvider, wtStnCommunicationType, wtStnStreetNetType, wtStnAuthority, wtStnDivision,
  wtRdnRoadClass, wtRdnJunctionCharacter, wtSpecial, wtRectY1, wtRectX1, wtRectY2, wtRectX2,
  wtIskn, wtDocuments, wtLock, wtSelect, wtCompany, wtObjectName, wtRegion, wtTownship,
  wtVillage, wtZUDUKindLocation, wtUser, wtClip, wtStnBuildingType, wtDocTopics, wtCurrency,
  wtDocumentsName
};
constexpr int WizardDataTypeCount = 61;

// Captions the wizards show, indexed by the enumerations.
extern const std::array<const char*, WizardDataTypeCount> WizardDataTypeNames;  // "nezměněno" ...
extern const std::array<const char*, 7> AgregationTypeNames;                    // "výčet" ...
// The browser-setup wizard's names of the alignments; waDefault has none.
extern const std::array<const char*, 4> WizardAlignmentNames;  // "", "vlevo", "vpravo", "doprostřed"

struct TWizardField {
  std::string Name;                        // the field name in the data source
  TWizardDataType DataType = wtUnchanged;
  std::string Params;                      // which code book or code set, for those types
  TWizardVisible Visible = wvShow;
  std::string LinkIndex;                   // the index that sorting by this column selects
  bool DefaultIndex = false;               // LinkIndex is the list's default index
  std::string SearchConst;                 // fixed search value for this key in incremental search
  std::int32_t Width = 0;
  TWizardAlignment Alignment = waDefault;
  TAgregationType Agregation = agList;     // what the analysis wizard applies
  std::int32_t Position = 0;
  bool ReadOnly = false;
  TWizardFind Find = wfNone;               // how records are searched by this column
  bool Clip = false;                       // default of the column's "Clip" setting
  std::string TablePrefix;                 // the filter wizard names the field TablePrefix.Name

  void Make(const std::string& aName, TWizardDataType aDataType, const std::string& aParams,
            TWizardVisible aVisible, const std::string& aLinkIndex, bool aDefaultIndex,
            const std::string& aSearchConst, std::int32_t aWidth, TWizardAlignment aAlignment,
            TAgregationType aAdregation, std::int32_t aPosition, bool aReadOnly, TWizardFind aFind,
            bool aClip, const std::string& aTablePrefix);
};

using TWizardFields = std::vector<TWizardField>;

// A new array with a copy of each element in order.
TWizardFields MakeWizardFields(std::initializer_list<TWizardField> Fields);
TWizardFields MakeWizardFields(const TWizardField* Fields, std::size_t Count);

}  // namespace korvi
