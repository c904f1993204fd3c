#pragma once
// The printed reports of the selected objects: the report templates (mode tmFastReport) of the
// primary database of the first work object's level, in a submenu; a chosen template is run over
// a temporary copy of the primary-database records of the selected objects. The reports need the
// application module 13 and a report host: without them the submenu is left as it is.

#include <string>

#include "base/T_TemplateCfg.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"

class QMenu;

namespace korvi {

// The copying statement: every selected object's record of the primary database into the
// temporary table. The three places are the temporary table, the selection table and the primary
// database's table, each a quoted name.
inline constexpr const char* GrfReportCopySql =
    "INSERT INTO \"%s\" SELECT source.* FROM \"%s\" AS sel LEFT JOIN \"%s\" AS source ON (source.Kind = sel.Kind) "
    "AND (source.Level = sel.Level) AND (source.Specif = sel.Specif) AND (source.Number = sel.Number) WHERE (not "
    "source.Kind is null)";
// The statement with the three table names; a double quote inside a name is doubled, so that a
// name stays one quoted name.
std::string GrfReportCopyStatement(const std::string& TempTable, const std::string& SelectTable,
                                   const std::string& SourceTable);

// Fills Menu with the templates of the first work object's level: factory, common and private
// ones, each group followed by a separator; an item's data is its access, its click runs the
// report on the layer of GrfAdminHooks(). Nothing happens without module 13, a report host or work objects; a level without a
// primary database is an error box and leaves the submenu as it was.
void GrfReportPopup(ILayerGrfApp& Layer, QMenu* Menu);
// Runs the template of that access and name over the records of the selected objects; false
// (after its box) when no report opened.
bool GrfReport(ILayerGrfApp& Layer, TTemplateAccess Access, const std::string& Name);

}  // namespace korvi
