#pragma once
// The information about the vector layer's work objects and the history of one object's
// database record, as the application actions dbaInfo and dbaDbHistory run them:
// - GrfInfo shows an HTML report of one object (its name, file and information lines) or, with
//   none or several work objects, the analysis of the selection by level and kind;
// - GrfDbHistory shows the history of the record of the first work object in its level's primary
//   database, as the change archive of the work database keeps it ("Historie databáze").
// Every text that comes from the data (names, lines, records) enters the HTML encoded, so that a
// label or a record value cannot change the report.

#include <functional>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "dbaccess/tables/S_ArchiveFile.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

// The analysis of several objects: aggregated by level and kind (both sorted), summing the
// rectangle, the creation and update stamps, the line length and the area size.
extern const char* const GrfInfoAnalyseRecipe;

struct TGrfInfoHooks {
  // The boxes of the commands (error, warning); the message boxes without it.
  std::function<void(TAniDialogType Kind, const std::string& Text)> Message;
  // The history dialog of an object's record where the program carries one; without it the
  // history is shown as a report.
  std::function<void(const TGrfIdt& Idt)> DbHistoryDialog;
};
TGrfInfoHooks& GrfInfoHooks();

// The report lines of one object: its heading, the file and each information line as a
// paragraph whose blanks are kept (each becomes "&nbsp;"), an empty line as an empty paragraph.
std::vector<std::string> GrfObjectReportLines(const std::string& ObjectName, const std::string& TableName,
                                              const std::vector<std::string>& InfoLines);
// The object's information lines (the object's Info with its head). With the application its
// styles name their themes and the registered styles' descriptions, and the parameters of a
// point's mark that it knows read as it shows them (PointParameterInfo).
std::vector<std::string> GrfObjectInfo(const Ref<IGrfObject>& Obj, const Ref<IGrfAppInterfaceEx>& App = nullptr);

// The 27 columns of the selection table as the analysis takes them.
TWizardFields GrfSelectionWizards();

// The history records of the object in the primary-database table of its level, oldest first,
// from the change archive of the database; empty when the archive holds none.
std::vector<TArchiveDbHistoryRec> GrfRecordHistory(const std::string& DatabaseName, const std::string& TableName,
                                                    const TGrfIdt& Idt);
// The report lines of a record's history: a table of the changes with their time, user, step,
// state and the record before and after.
std::vector<std::string> GrfHistoryReportLines(const std::string& ObjectName,
                                               const std::vector<TArchiveDbHistoryRec>& History);

void GrfInfo(ILayerGrfApp& Layer);
void GrfDbHistory(ILayerGrfApp& Layer);

}  // namespace korvi
