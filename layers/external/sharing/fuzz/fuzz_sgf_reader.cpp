// ".sgf" files of any content: reading one never raises, its counts never outgrow the file,
// every mask it takes is a document that parses again, and the definition it keeps holds no
// mask section and reads back to the same definition after a save.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/T_Xml.h"
#include "rtl/CodePage.h"
#include "layers/external/sharing/R_SgfDefinition.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 1 << 16) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  const korvi::TSgfImport in = korvi::ReadSgfFile(bytes);
  if (in.Masks.size() > Size + 1) std::abort();
  for (const korvi::TSgfImportMask& m : in.Masks) {
    if (m.Name.empty() || m.Valid == m.Xml.empty()) std::abort();
    if (m.Valid) {
      korvi::Ref<korvi::TXmlDocument> doc(new korvi::TXmlDocument());
      if (!doc->LoadFromXml(m.Xml)) std::abort();
    }
  }
  korvi::TCfgStorage def;
  def.SetStoredLines(in.DefinitionLines);
  if (def.ExistsSection("DbMask")) std::abort();
  const korvi::TSgfDefinition read = korvi::ReadSgfDefinition(def, "sG7", 0);
  if (read.Files.size() > Size || read.Dat.size() > Size) std::abort();
  // A password outside Windows-1250 (a plain one of an older definition) cannot be enciphered
  // whole by the cipher, which takes ANSI bytes.
  for (const korvi::TSgfTable& t : read.Files)
    if (!korvi::IsCp1250Representable(t.Password)) return 0;
  for (const korvi::TSgfTable& t : read.Supports)
    if (!korvi::IsCp1250Representable(t.Password)) return 0;
  korvi::TCfgStorage again;
  korvi::WriteSgfDefinition(again, read, "sG7");
  if (!(korvi::ReadSgfDefinition(again, "sG7", 0) == read)) std::abort();
  return 0;
}
