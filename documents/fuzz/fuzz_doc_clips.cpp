// libFuzzer target: the clipboard stream of documents pasted into a store on the embedded engine
// (made once, in a private folder). Pasting must never crash, never take more documents than the
// stream's bytes can hold, and every number it returns must read back whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dbaccess/tables/fuzz/TablesFuzzEngine.h"
#include "documents/S_DocumentSite.h"
#include "ui/T_CollisionDlg.h"

using namespace korvi;

namespace {

struct TClipEngine : TTablesFuzzEngine {
  Ref<TDocumentSiteFile> Site;
  TClipEngine() : TTablesFuzzEngine("korvi_fuzz_clips") {
    TJivError err;
    Site = TDocumentSiteFile::Open("eng", "DATA", "Doc", "", true, err);
    if (!Site) __builtin_trap();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TClipEngine engine;
  TDocumentSiteFile& site = *engine.Site;
  TMemoryStream in;
  in.Write(data, static_cast<std::int64_t>(size));
  in.Seek(0, TSeekOrigin::soBeginning);
  std::vector<std::int32_t> ids;
  site.PasteDocs(0, "", "", 0, in, ids, AllDocumentTypes, size % 2 ? csOverwrite : csSkip);
  // A document takes at least its 8-byte length and one byte of content.
  if (ids.size() > size / 9 + 1) __builtin_trap();
  for (const std::int32_t id : ids) {
    TDocumentSiteRec head;
    if (!site.ReadHead(id, head)) __builtin_trap();
    TMemoryStream out;
    if (site.ReadDocData(id, out) != lrOK || out.Size() != head.Size) __builtin_trap();
    if (head.SourceName.find("..") != std::string::npos || head.SourceName.find('/') != std::string::npos)
      __builtin_trap();
  }
  site.DeleteDocs(ids);
  return 0;
}
