// libFuzzer target: company records pasted from the clipboard into a company table on the
// embedded engine (made once, in a private folder). Any bytes must be refused or read, never
// read past their end, and a record that reads must come back the same through its own
// clipboard form.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbaccess/tables/fuzz/TablesFuzzEngine.h"
#include "economics/R_CompanyClip.h"

using namespace korvi;

namespace {

// The application's identity as the tables ask it of the application server.
class TFuzzAsc : public virtual IAsc, public virtual TInterfacedObject {
public:
  std::uint32_t AppOwner() override { return 77; }
  std::string AppName() override { return "Zeleň"; }
  std::string CfgDbName() override { return "DATA"; }
  TDateTime ServerTime() override { return 46000.5; }
  std::string GetDbProxy(TAscLayerType) override { return "DATA"; }
  std::string DefaultAppTableName() override { return {}; }
  std::string GetAppModuleProxy(int) override { return "DATA"; }
  TMapRectF WorkingRect() override { return {}; }
  bool GetEnabledModule(int) override { return true; }
  void SetReceiveMessage(int, std::function<void()>) override {}
  bool SyncTableAccess(int, const std::string&, bool) override { return true; }
};

struct TClipEngine : TTablesFuzzEngine {
  Ref<ICompanyFile> File;
  Ref<IjivDataSource> Source;
  TClipEngine() : TTablesFuzzEngine("korvi_fuzz_company") {
    Registry->SetASC(MakeRef<TFuzzAsc>());
    TJivError err;
    File = TCompanyFile::Open("DATA", CompanyTableName, "", err);
    if (!File) __builtin_trap();
    Source = File->FetchDataSource();
    if (!Source) __builtin_trap();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TClipEngine engine;
  const std::vector<std::uint8_t> bytes(data, data + size);
  TCompanyRec rec;
  std::uint32_t count = 0;
  const int form = CompanyFromClipBytes(engine.Source, bytes, rec, count);
  if (form < -1 || form > 2) __builtin_trap();
  if (form != 0) return 0;
  if (count == 0) __builtin_trap();
  // What was read is written in the form and read again: the second reading equals the first.
  const std::vector<std::uint8_t> again = CompanyClipBytes(engine.Source, rec);
  TCompanyRec back;
  std::uint32_t one = 0;
  if (CompanyFromClipBytes(engine.Source, again, back, one) != 0 || one != 1) __builtin_trap();
  if (CompanyClipBytes(engine.Source, back) != again) __builtin_trap();
  return 0;
}
