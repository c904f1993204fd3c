#include "base/T_Wizard.h"

namespace korvi {

const std::array<const char*, WizardDataTypeCount> WizardDataTypeNames = {
    "nezměněno",             // wtUnchanged
    "mapová vrstva",         // wtLayerType
    "typ šablony",           // wtTemplateMode
    "výčet",                 // wtItems
    "množina",               // wtSet
    "uživatelský číselník",  // wtCodeBook
    "uživatelská množina",   // wtCodeSet
    "číselníková množina",   // wtCodeText
    "mapová vrstva",         // wtWard
    "mapová vrstva",         // wtStreet
    "mapová vrstva",         // wtStreetNumber
    "název ulice",           // wtStreetName
    "mapová vrstva",         // wtRoad
    "mapová vrstva",         // wtCadaster
    "mapová vrstva",         // wtDistrict
    "mapová vrstva",         // wtSector
    "mapová vrstva",         // wtCrossing1
    "mapová vrstva",         // wtCrossing2
    "mapová vrstva",         // wtJunction1
    "mapová vrstva",         // wtJunction2
    "čas založení",          // wtCreationTime
    "zakladatel",            // wtCreationUser
    "čas aktualizace",       // wtUpdateTime
    "aktualizoval",          // wtUpdateUser
    "druh objektu",          // wtGrfKind
    "vrstva objektu",        // wtGrfLevel
    "specifikace objektu",   // wtGrfSpecif
    "číslo objektu",         // wtGrfNumber
    "číselník",              // wtLgtCodeFile
    "číselník",              // wtTrafficDirection
    "číselník",              // wtStnCommunicationClass
    "číselník",              // wtStnStreetState
    "číselník",              // wtStnFunctionalClass
    "číselník",              // wtStnProvider
    "číselník",              // wtStnCommunicationType
    "číselník",              // wtStnStreetNetType
    "číselník",              // wtStnAuthority
    "číselník",              // wtStnDivision
    "číselník",              // wtRdnRoadClass
    "číselník",              // wtRdnJunctionCharacter
    "speciální funkce",      // wtSpecial
    "meze",                  // wtRectY1
    "meze",                  // wtRectX1
    "meze",                  // wtRectY2
    "meze",                  // wtRectX2
    "číselník ISKN",         // wtIskn
    "dokumentace",           // wtDocuments
    "zámky",                 // wtLock
    "výběr",                 // wtSelect
    "číselník firem",        // wtCompany
    "jméno objektu",         // wtObjectName
    "číselník krajů",        // wtRegion
    "číselník okresů",       // wtTownship
    "číselník obcí",         // wtVillage
    "číselník",              // wtZUDUKindLocation
    "uživatel",              // wtUser
    "ořez",                  // wtClip
    "číselník",              // wtStnBuildingType
    "téma dokumentace",      // wtDocTopics
    "měna",                  // wtCurrency
    "názvy dokumentů",       // wtDocumentsName
};

const std::array<const char*, 7> AgregationTypeNames = {"výčet", "součet", "četnost", "min",
                                                        "max",   "průměr", "interval"};

const std::array<const char*, 4> WizardAlignmentNames = {"", "vlevo", "vpravo", "doprostřed"};

void TWizardField::Make(const std::string& aName, TWizardDataType aDataType,
                        const std::string& aParams, TWizardVisible aVisible,
                        const std::string& aLinkIndex, bool aDefaultIndex,
                        const std::string& aSearchConst, std::int32_t aWidth,
                        TWizardAlignment aAlignment, TAgregationType aAdregation,
                        std::int32_t aPosition, bool aReadOnly, TWizardFind aFind, bool aClip,
                        const std::string& aTablePrefix) {
  Name = aName;
  DataType = aDataType;
  Params = aParams;
  Visible = aVisible;
  LinkIndex = aLinkIndex;
  DefaultIndex = aDefaultIndex;
  SearchConst = aSearchConst;
  Width = aWidth;
  Alignment = aAlignment;
  Agregation = aAdregation;
  Position = aPosition;
  ReadOnly = aReadOnly;
  Find = aFind;
  Clip = aClip;
  TablePrefix = aTablePrefix;
}

TWizardFields MakeWizardFields(std::initializer_list<TWizardField> Fields) {
  return TWizardFields(Fields.begin(), Fields.end());
}

TWizardFields MakeWizardFields(const TWizardField* Fields, std::size_t Count) {
  if (Fields == nullptr || Count == 0) return {};
  return TWizardFields(Fields, Fields + Count);
}

}  // namespace korvi
