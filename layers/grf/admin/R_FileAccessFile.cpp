#include "layers/grf/admin/R_FileAccessFile.h"

#include <fstream>
#include <sstream>

#include "base/T_Xml.h"
#include "rtl/Exceptions.h"

namespace korvi {

std::string FileAccessToText(const Ref<IObjFileAccess>& Obj) {
  std::string text;
  if (Ref<IXmlDocument> doc = Obj ? Obj->SaveToXMLDoc() : nullptr) doc->SaveToXml(text);
  return text;
}

bool FileAccessFromText(const Ref<IObjFileAccess>& Obj, const std::string& Text, std::string& Error) {
  Error.clear();
  if (!Obj) {
    Error = "Chybí objekt přístupu k souboru";
    return false;
  }
  Ref<IXmlDocument> doc;
  try {
    doc = TXmlDocument::CreateFromXml(Text);
  } catch (const Exception&) {
    doc = nullptr;
  }
  Ref<IXmlNode> root = doc ? doc->DocumentElement() : nullptr;
  if (!root || root->Name().empty()) {
    Error = "Soubor není platný dokument XML";
    return false;
  }
  // Read into an object of its own first: the settings file may come from another application file,
  // whose identity and table must not replace those of the edited object, and a refused description
  // must leave the edited rules as they were.
  auto read = MakeRef<TObjFileAccess>();
  if (!read->LoadFromXML(root)) {
    Error = "Soubor neobsahuje nastavení přístupu k souboru";
    return false;
  }
  if (!root->Find("file-access", 0)) return true;
  const TGrfIdt idt = Obj->Idt();
  const TJivFullName table = Obj->Table();
  const TLayerType layer = Obj->LayerType();
  const THistoryRec history = Obj->History();
  Obj->Assign(Ref<IMapObject>(read));
  Obj->SetIdt(idt);
  Obj->SetTable(table);
  Obj->SetLayerType(layer);
  Obj->SetHistory(history);
  return true;
}

bool SaveFileAccessFile(const Ref<IObjFileAccess>& Obj, const std::string& FileName, std::string& Error) {
  Error.clear();
  Ref<IXmlDocument> doc = Obj ? Obj->SaveToXMLDoc() : nullptr;
  if (!doc || !doc->SaveToFile(FileName)) {
    Error = "Nastavení přístupu se nepodařilo uložit do souboru " + FileName;
    return false;
  }
  return true;
}

bool LoadFileAccessFile(const Ref<IObjFileAccess>& Obj, const std::string& FileName, std::string& Error) {
  std::ifstream in(FileName, std::ios::binary);
  std::ostringstream text;
  if (!in || !(text << in.rdbuf())) {
    Error = "Soubor " + FileName + " se nepodařilo načíst";
    return false;
  }
  return FileAccessFromText(Obj, text.str(), Error);
}

}  // namespace korvi
