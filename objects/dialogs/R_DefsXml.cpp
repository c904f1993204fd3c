#include "objects/dialogs/R_DefsXml.h"

#include <filesystem>

#include "base/R_Log.h"
#include "base/T_Common.h"
#include "objects/R_ObjFactory.h"

namespace korvi {

std::string DefKindName(std::uint8_t Kind) { return GrfKindName(Kind); }

TDefsXmlResult ReadDefsXml(const Ref<IXmlDocument>& Doc, std::uint8_t Kind, std::vector<Ref<IObjDef>>& Defs,
                           int* Skipped) {
  Defs.clear();
  if (Skipped) *Skipped = 0;
  Ref<IXmlNode> root = Doc ? Doc->DocumentElement() : nullptr;
  // The root's name compares exactly: "mapdefinitions" is no definitions file.
  if (!root || root->Name() != DefsXmlRoot) return dxNoStructure;
  for (int i = 0; i < root->ChildCount(); ++i) {
    Ref<IXmlNode> node = root->GetChildNodes(i);
    if (!node || node->Name() != "nv-object") continue;
    const std::int64_t kind = node->ReadInteger("kind", 0, 0);
    if (kind != Kind) continue;
    Ref<IObjDef> def = QueryInterface<IObjDef>(CreateMapObjectByKind(Kind));
    if (!def) break;  // the kind has no registered class: nothing of it can be read
    if (!def->LoadFromXML(node) || def->Kind() != Kind) {
      if (Skipped) ++*Skipped;
      continue;
    }
    def->SetLayerType(ltGrf);
    Defs.push_back(def);
  }
  return Defs.empty() ? dxNoDefinitions : dxOk;
}

TDefsXmlResult ReadDefsFile(const std::string& FileName, std::uint8_t Kind, std::vector<Ref<IObjDef>>& Defs,
                            int* Skipped) {
  Defs.clear();
  if (Skipped) *Skipped = 0;
  Ref<IXmlDocument> doc(new TXmlDocument());
  if (!doc->LoadFromFile(FileName)) return dxNoStructure;
  return ReadDefsXml(doc, Kind, Defs, Skipped);
}

Ref<IXmlDocument> NewDefsDocument() { return Ref<IXmlDocument>(new TXmlDocument(DefsXmlRoot)); }

bool AddDefToXml(const Ref<IXmlDocument>& Doc, const Ref<IMapObject>& Def) {
  Ref<IXmlNode> root = Doc ? Doc->DocumentElement() : nullptr;
  if (!root || !Def) return false;
  Ref<IXmlNode> node = Def->SaveToXML();
  if (!node) return false;
  root->Add(node);
  return true;
}

bool SaveDefsFile(const Ref<IXmlDocument>& Doc, const std::string& FileName) {
  // The document's writer makes the new file beside the old one and renames it over it.
  return Doc && !FileName.empty() && Doc->SaveToFile(FileName);
}

std::string DefsFileName(const std::string& Chosen) {
  if (Chosen.empty()) return Chosen;
  const std::filesystem::path p(Chosen);
  if (p.has_extension() && p.extension() != ".") return Chosen;
  std::string name = Chosen;
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name + ".def";
}

}  // namespace korvi
