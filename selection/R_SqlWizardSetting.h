#pragma once
// The SQL wizard's setting as the "sql-query" template keeps it: the query, the tables of the
// tree with their order, joins and fields, and the result columns, the tables' passwords
// enciphered. Reading it needs nothing of the dialog.

#include <string>
#include <vector>

#include "base/T_JIV.h"

namespace korvi {

// A checked or mixed table of a setting.
struct TSqlWizardSettingTable {
  std::string DatabaseName, TableName;
  int CheckState = 0;  // 2 checked, 4 mixed
  std::string Password;
  int Order = 0;
  std::string Join;
  std::vector<std::string> Fields;
  friend bool operator==(const TSqlWizardSettingTable&, const TSqlWizardSettingTable&) = default;
};

struct TSqlWizardSetting {
  std::string Query;
  bool Changed = false;
  std::vector<TSqlWizardSettingTable> Tables;  // in the tree's order
  std::string DatabaseName;                    // of the checked table with the smallest order
  std::vector<std::string> Passwords;          // of the checked tables, each once
  bool HasFields = false;                      // written only when the text was not edited
  TjivFields Fields;
  friend bool operator==(const TSqlWizardSetting&, const TSqlWizardSetting&) = default;
};

// The setting as its XML text, and back. Reading raises "Invalid XML structure!" for another root.
std::string SqlWizardSettingToXml(const TSqlWizardSetting& Setting);
TSqlWizardSetting SqlWizardSettingFromXml(const std::string& Xml);

// The parts of a list kept as one text, and back ("a;b" <-> {"a", "b"}; an empty text is none).
std::vector<std::string> SqlWizardSplit(const std::string& Text, char Delimiter);
std::string SqlWizardJoin(const std::vector<std::string>& Items, const std::string& Delimiter);

}  // namespace korvi
