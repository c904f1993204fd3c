#include "shell/startup/tests/TemplateRowsKit.h"

#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_Template.h"

namespace korvi::templatekit {

namespace {
Ref<ITemplateFile> TemplateTable() {
  Ref<IAsc> asc = TablesASC();
  return asc ? TTemplateFile::Attach(asc->GetAppModuleProxy(AppModuleTemplate), "Template") : nullptr;
}
}  // namespace

bool PutFilterTemplate(const std::string& Group, std::uint32_t User, const std::string& Name, const std::string& Data) {
  Ref<ITemplateFile> f = TemplateTable();
  if (!f) return false;
  const bool ok = f->Write(tmFilter, Group, User, Name, Data, false);
  f->Close();
  return ok;
}

bool FilterTemplateExists(const std::string& Group, std::uint32_t User, const std::string& Name) {
  Ref<ITemplateFile> f = TemplateTable();
  if (!f) return false;
  const bool ok = f->Exists(tmFilter, Group, User, Name);
  f->Close();
  return ok;
}

std::string FilterRightKey(bool Private) { return TemplateRightKey(tmFilter, Private ? tacPrivate : tacCommon); }

}  // namespace korvi::templatekit
