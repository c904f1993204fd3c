// Texts of the message that a definition changed, of any content: reading never fails hard, and
// what names a table is written again into a text that reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "layers/grf/R_GrfCacheMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  korvi::TGrfCacheMessage m;
  if (!korvi::ReadGrfCacheMessage(text, m)) return 0;
  korvi::TGrfCacheMessage again;
  if (!korvi::ReadGrfCacheMessage(
          korvi::GrfCacheMessageText(m.DatabaseName, m.TableName, m.Kind, m.Specif, m.Number), again))
    std::abort();
  if (again.DatabaseName != m.DatabaseName || again.TableName != m.TableName || again.Kind != m.Kind ||
      again.Specif != m.Specif || again.Number != m.Number)
    std::abort();
  return 0;
}
