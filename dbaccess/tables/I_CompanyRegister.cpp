#include "dbaccess/tables/I_CompanyRegister.h"

namespace korvi {

namespace {
thread_local Ref<ICompanyRegister> gCurrentCompanyRegister;
}

Ref<ICompanyRegister> CurrentCompanyRegister() { return gCurrentCompanyRegister; }
void SetCurrentCompanyRegister(const Ref<ICompanyRegister>& Value) { gCurrentCompanyRegister = Value; }

}  // namespace korvi
