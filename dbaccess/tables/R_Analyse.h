#pragma once
// The evaluation of an analysis definition over the records of a data source: one row per
// distinct combination of the aggregate fields' values (with subtotal rows on request and one
// grand-total row), the sum fields summarised per row, the rows sorted and written as an HTML
// table into a report.

#include <map>
#include <string>
#include <vector>

#include "base/T_Wizard.h"
#include "base/T_Xml.h"
#include "dbaccess/I_JIV.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

// The summary of one sum field in one row.
struct TAnalyseSum {
  std::vector<std::string> List;  // distinct value texts (agList)
  double Sum = 0;
  int ValueCount = 0;  // records with a value (the divisor of the average)
  bool HasMinMax = false;
  double Min = 0, Max = 0;
  // agCase: value text (case ignored) -> the latest letter case and the count, in the order of
  // the texts compared without regard to case.
  std::vector<std::pair<std::string, int>> Cases;
  bool Error = false;
};

struct TAnalyseRow {
  std::vector<std::string> Agregate;  // "*Summ*" for a level summed over
  std::vector<double> AgregateValue;
  std::vector<TAnalyseSum> Sum;
  int Count = 0;
};

struct TAnalyseItem {
  int FieldIndex = -1;
  int Sort = 0;
  bool Sum = false;
  double Interval = 0;
  TAgregationType Agregation = agList;
};

// The attributes of one item of a definition (sort, subtotal, interval, kind of summary); values
// that do not read fall back to none, and the kind to Default.
void AnalyseReadAttributes(const Ref<IXmlNode>& Node, TAgregationType Default, TAnalyseItem& Item);

// Reads the definition and counts the records into sorted rows. False with the report's
// paragraph in Error when the definition is damaged. Interrupted is set when the user stopped it.
bool EvaluateAnalyse(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                     const Ref<IXmlDocument>& Recipe, std::vector<TAnalyseItem>& Agregates,
                     std::vector<TAnalyseItem>& Sums, std::vector<TAnalyseRow>& Rows, std::string& Error,
                     bool& Interrupted);

// Evaluates and appends the result table to Report.
void AddAnalyse(IHtmlReport& Report, const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                const Ref<IXmlDocument>& Recipe, bool Numbered);

}  // namespace korvi
