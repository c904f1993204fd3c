// Archived record texts of any content: the reader ends, accepts only a record of leaf fields
// named once, and what it accepts is accepted again when written out and read back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "archive/R_ArchiveXml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  std::string error;
  const korvi::Ref<korvi::IXmlDocument> doc = korvi::ReadArchivedRecord(text, error);
  if (!doc) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const korvi::Ref<korvi::IXmlNode> root = doc->DocumentElement();
  if (!root || root->Name() != "record") std::abort();
  std::set<std::string> names;
  for (int i = 0; i < root->ChildCount(); ++i) {
    const korvi::Ref<korvi::IXmlNode> field = root->GetChildNodes(i);
    if (field && (field->ChildCount() != 0 || !names.insert(field->Name()).second)) std::abort();
  }
  std::string again;
  if (!korvi::ReadArchivedRecord(doc->Text(), again)) std::abort();
  return 0;
}
