#include "archive/R_ArchiveXml.h"

#include <set>

#include "rtl/Exceptions.h"

namespace korvi {

Ref<IXmlDocument> ReadArchivedRecord(const std::string& Text, std::string& Error) {
  Error.clear();
  Ref<IXmlDocument> doc;
  try {
    doc = TXmlDocument::CreateFromXml(Text);
  } catch (const std::exception& e) {
    Error = std::string("chybný zápis záznamu: ") + e.what();
    return nullptr;
  }
  Ref<IXmlNode> root = doc ? doc->DocumentElement() : nullptr;
  if (!root || root->Name() != "record") {
    Error = "archivovaný text není záznam";
    return nullptr;
  }
  std::set<std::string> names;
  for (int i = 0; i < root->ChildCount(); ++i) {
    Ref<IXmlNode> field = root->GetChildNodes(i);
    if (!field) continue;
    if (field->ChildCount() > 0) {
      Error = "pole záznamu \"" + field->Name() + "\" není hodnota";
      return nullptr;
    }
    if (!names.insert(field->Name()).second) {
      Error = "pole záznamu \"" + field->Name() + "\" je uvedeno vícekrát";
      return nullptr;
    }
    const TVariant code = field->GetAttributes("code");
    if (!code.IsNull() && VarToStr(code) != "3to4") {
      Error = "pole záznamu \"" + field->Name() + "\" má neznámé kódování";
      return nullptr;
    }
  }
  return doc;
}

}  // namespace korvi
