#pragma once
// The report host as the record browsers see it: the preview of a report template over a data
// source and the template designer. The printing library implements it and the program installs
// it (SetReportHost); while none is installed the browsers' report commands stay hidden.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_TemplateCfg.h"
#include "dbaccess/I_JIV.h"
#include "rtl/Interfaces.h"
#include "base/R_Common.h"

namespace korvi {

class ITemplateMgr;

// The formats a report is exported to; the last three are refused with a message.
enum TReportExportType : std::uint8_t { retPDF, retCSV, retHTML, retRTF, retDOCX, retXLSX, retTXT };

struct TReportDataSource {
  std::string Name;  // the name expressions use ("[Name.Field]")
  Ref<IjivDataSource> DataSource;
};
using TReportDataSources = std::vector<TReportDataSource>;

struct TReportVariable {
  std::string Category, Name, Value;
};
using TReportVariables = std::vector<TReportVariable>;

struct TReportFunction {
  std::string Category, Name, Description;
};
using TReportFunctions = std::vector<TReportFunction>;

// A function of the application: its name and argument values give its value.
using TReportUserFunction = std::function<std::string(const std::string& Name, const std::vector<std::string>& Args)>;
// Called after an export with the template's name and the exported bytes.
using TReportExportAfter = std::function<void(const std::string& TemplateName, const Ref<IStream>& Data)>;

// A column the list shows, for templates that lay out the list's columns themselves.
struct TReportColumn {
  std::string Field;
  std::string Caption;
  int Width = 0;      // the list's width of the column, a proportion (0: an even share)
  int Alignment = 0;  // 0 left, 1 right, 2 centre (the list's codes)
};

struct TReportArgs {
  std::string GroupName;
  Ref<IjivDataSource> DataSource;  // the main data source, "Data" in expressions
  bool CurrentRecordOnly = false;
  TReportDataSources DataSources;
  TReportVariables Variables;
  TReportFunctions Functions;
  TReportUserFunction OnUserFunction;
  TReportExportAfter OnExportAfter;
  TReportExportType ExportType = retPDF;
  std::vector<TReportColumn> Columns;
};

class IReportHost : public virtual IInterface {
public:
  // Shows the report of Template (its data; Access and Name say where it came from) in the
  // preview window; false when the template cannot be read or laid out (the reason is shown).
  virtual bool Preview(const TReportArgs& Args, TTemplateCfg& Template) = 0;
  // The designer on Template; what the user saves is written back into Template (and into the
  // template store under its access and name). True when the user asks for the report.
  virtual bool Design(const TReportArgs& Args, TTemplateCfg& Template) = 0;
  // Adds the program's factory report templates of a list group to the store (once per group).
  virtual void RegisterFactoryTemplates(ITemplateMgr& Store, const std::string& GroupName) = 0;
};

inline Ref<IReportHost>& ReportHostSlot() {
  static Ref<IReportHost> host;
  return host;
}
inline Ref<IReportHost> ReportHost() { return ReportHostSlot(); }
inline void SetReportHost(Ref<IReportHost> Host) { ReportHostSlot() = std::move(Host); }

}  // namespace korvi
