#pragma once
// The evaluation of an analysis definition over the records of a data source: one row per
// distinct combination of the aggregate fields' values (with subtotal rows on request and one
// grand-total row), the sum fields summarised per row, the rows sorted and written as an HTML
// table into a report.

#include <map>
#include <memory>
#include <string>
#include <string_view>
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

// One row of an analysis made whole (for its readers that want the row at once; the result
// keeps its rows compact, see TAnalyseRows).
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

struct TAnalyseData;

// The rows of an evaluated analysis in their order. An analysis may have as many rows as records,
// so a row is a fixed-size record of small numbers: its count, for each aggregate field the
// distinct value it stands for (whose text and number each field keeps once), and for each sum
// field its summary inline; only lists of texts (agList, agCase) live aside.
class TAnalyseRows {
public:
  TAnalyseRows();
  // The rows the evaluation made (the data is its own).
  explicit TAnalyseRows(std::shared_ptr<const TAnalyseData> Data);
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  int Fields() const;
  // The text of a row's value of an aggregate field, "*Summ*" for a level summed over.
  std::string_view Agregate(std::size_t Row, int Field) const;
  bool IsSumm(std::size_t Row, int Field) const;
  double AgregateValue(std::size_t Row, int Field) const;
  int Count(std::size_t Row) const;
  // The summary of a sum field, and just its number (sum, or minimum) and count of values.
  TAnalyseSum Sum(std::size_t Row, std::size_t S) const;
  double SumValue(std::size_t Row, std::size_t S) const;
  int SumValueCount(std::size_t Row, std::size_t S) const;

  // The row made whole.
  TAnalyseRow operator[](std::size_t Row) const;
  TAnalyseRow front() const { return (*this)[0]; }
  TAnalyseRow back() const { return (*this)[size() - 1]; }
  class const_iterator {
  public:
    const_iterator(const TAnalyseRows* Rows, std::size_t At) : FRows(Rows), FAt(At) {}
    TAnalyseRow operator*() const { return (*FRows)[FAt]; }
    const_iterator& operator++() {
      ++FAt;
      return *this;
    }
    bool operator!=(const const_iterator& O) const { return FAt != O.FAt; }
    bool operator==(const const_iterator& O) const { return FAt == O.FAt; }

  private:
    const TAnalyseRows* FRows;
    std::size_t FAt;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

private:
  std::shared_ptr<const TAnalyseData> FData;
};

// The attributes of one item of a definition (sort, subtotal, interval, kind of summary); values
// that do not read fall back to none, and the kind to Default.
void AnalyseReadAttributes(const Ref<IXmlNode>& Node, TAgregationType Default, TAnalyseItem& Item);

// Reads the definition and counts the records into sorted rows. False with the report's
// paragraph in Error when the definition is damaged. Interrupted is set when the user stopped it.
bool EvaluateAnalyse(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                     const Ref<IXmlDocument>& Recipe, std::vector<TAnalyseItem>& Agregates,
                     std::vector<TAnalyseItem>& Sums, TAnalyseRows& Rows, std::string& Error,
                     bool& Interrupted);

// Evaluates and appends the result table to Report.
void AddAnalyse(IHtmlReport& Report, const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                const Ref<IXmlDocument>& Recipe, bool Numbered);

}  // namespace korvi
