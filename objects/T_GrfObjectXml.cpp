// The XML element "grf-object" of graphic objects and their attribute sets in XML and in a
// configuration storage.
#include <cmath>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Log.h"
#include "base/R_XmlCoord.h"
#include "objects/R_DisplayParts.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_GrfObject.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// Application-data lines whose name cannot be an element name (Cesta\Jmeno, or a raw line without
// "=") are written as this element, the name in its attribute "name" (absent for a line without
// "="). No valid variable name contains "-", so the element cannot stand for a name of its own.
constexpr const char* AppDataItem = "app-data-item";

Ref<IXmlNode> Child(const Ref<IXmlNode>& Node, const std::string& Name) {
  return Node ? Node->Find(Name, 0) : nullptr;
}

std::string LocalDateTime(TDateTime T) { return T == 0 ? std::string() : DateTimeToStr(T); }

std::string UserName(std::uint32_t User) {
  Ref<IMapObjServices> s = ObjServices();
  Ref<ISysAdminMgr> admin = s ? s->SysAdmin() : nullptr;
  return admin ? admin->GetUserName(User) : std::string();
}

// The node an attribute of the group is written to or read from; created with its caption when
// Create is set.
Ref<IXmlNode> GroupNode(const Ref<IXmlNode>& Node, TGrfAttrGroup Group, bool Create) {
  if (Group == agNone) return Node;
  const std::string name(GrfAttrGroupNames[Group]);
  Ref<IXmlNode> g = Node->Find(name, 0);
  if (!g && Create) g = Node->Write(name, TVariant::Null(), std::string(GrfAttrGroupCaptions[Group]));
  return g;
}

void WriteAttr(const Ref<IXmlNode>& Node, const TGrfAttr& A) {
  const TGrfAttrDef& def = GrfAttrDefs[A.Kind];
  Ref<IXmlNode> target = GroupNode(Node, def.AttrGroup, true);
  if (target) target->Write(std::string(def.Name), TVariant(AttrValueText(A.Value)), std::string(def.Caption));
}

// The value of an attribute under the node, or Default when it (or its group) is missing.
TVariant ReadAttr(const Ref<IXmlNode>& Node, TGrfAttrKind Kind, const TVariant& Default, bool& Found) {
  const TGrfAttrDef& def = GrfAttrDefs[Kind];
  Found = false;
  Ref<IXmlNode> target = Node ? GroupNode(Node, def.AttrGroup, false) : nullptr;
  if (!target) return Default;
  Ref<IXmlNode> n = target->Find(std::string(def.Name), 0);
  if (!n) return Default;
  Found = true;
  const TVariant v = n->Value();
  return v.IsNull() ? TVariant(std::string()) : v;
}

std::string KindText(TGrfKind Kind) { return GrfKindName(Kind); }

}  // namespace

void TGrfObject::SaveDisplayXML(const Ref<IXmlNode>& ObjNode) {
  Ref<IXmlNode> display = ObjNode->Write("display", TVariant::Null(), "atributy");
  for (const auto& a : GetAttributes())
    if (GrfAttrDefs[a.Kind].AttrFamily == afDisplay) WriteAttr(display, a);
}

void TGrfObject::LoadDisplayXML(const Ref<IXmlNode>& ObjNode) {
  ClearDisplay();
  Ref<IXmlNode> display = Child(ObjNode, "display");
  if (!display) return;
  const TGrfAttrKinds kinds = AttrKinds();
  for (int k = 0; k < GrfAttrKindCount; ++k) {
    const auto kind = static_cast<TGrfAttrKind>(k);
    if (!kinds.test(static_cast<std::size_t>(k)) || GrfAttrDefs[kind].AttrFamily != afDisplay) continue;
    bool found = false;
    const TVariant v = ReadAttr(display, kind, TVariant(), found);
    if (found) SetAttributeByKind(kind, v);
  }
}

void TGrfObject::SaveToXMLDyn(const Ref<IXmlNode>& Node) {
  if (EntityExist(gtStyles)) {
    Ref<IXmlNode> styles = Node->Write("styles", TVariant::Null(), "styly");
    for (const auto& s : FStyles) {
      Ref<IXmlNode> st = styles->Write("style", TVariant::Null(), "styl " + std::to_string(s.Theme));
      st->WriteInteger("theme", s.Theme, "téma");
      st->WriteStr("style", s.Style);
    }
  }
  if (EntityExist(gtDisplay)) SaveDisplayXML(Node);
  if (EntityExist(gtDescription)) SaveDescriptionXML(Node);
  if (EntityExist(gtLabels)) {
    for (const auto& l : FLabels) {
      Ref<IXmlNode> ln = Node->Write("label", TVariant::Null(), "popiska " + std::to_string(l.Theme));
      ln->WriteInteger("theme", l.Theme, "téma");
      ln->Write("move-y", TVariant(FloatToStrDot(l.Move.Y, 3)), "posun y");
      ln->Write("move-x", TVariant(FloatToStrDot(l.Move.X, 3)), "posun x");
      ln->Write("rotation", TVariant(FloatToStrDot(l.Rotation, 3)), "natočení",
                AngleToStr(afDeg, 1, true, l.Rotation));
      ln->WriteStr("text", l.Text);
      ln->WriteBoolean("show", l.Show);
    }
  }
  if (EntityExist(gtAppData)) {
    Ref<IXmlNode> app = Node->Write("application-data", TVariant::Null(), "aplikační data");
    for (const auto& line : FAppData) {
      const std::size_t eq = line.find('=');
      const std::string name = eq == std::string::npos ? std::string() : line.substr(0, eq);
      if (eq != std::string::npos && ValidVariableName(name) && IsXmlName(name)) {
        app->Write(name, TVariant(line.substr(eq + 1)));
      } else if (eq != std::string::npos) {
        Ref<IXmlNode> item = app->Write(AppDataItem, TVariant(line.substr(eq + 1)));
        item->SetAttributes("name", TVariant(name));
      } else {
        app->Write(AppDataItem, TVariant(line));
      }
    }
  }
  if (EntityExist(gtGid)) Node->WriteInteger("gid", FGid, "grafický identifikátor");
  if (EntityExist(gtIdtHistory)) {
    Ref<IXmlNode> hist = Node->Write("idt-history", TVariant::Null(), "historie identifikátoru");
    int n = 0;
    for (const auto& i : FIdtHistory) {
      Ref<IXmlNode> idt = hist->Write("idt", TVariant::Null(), "identifikátor č. " + std::to_string(++n));
      idt->WriteInteger("kind", i.Kind, "druh", KindText(i.Kind));
      idt->WriteInteger("level", i.Level, "vrstva");
      idt->WriteInteger("specif", i.Specif, "specifikace");
      idt->WriteInteger("number", i.Number, "číslo");
    }
  }
  if (EntityExist(gtCrossOut)) {
    Ref<IXmlNode> co = Node->Write("cross-out", TVariant::Null(), "přeškrtnutí");
    const std::string kindName = FCrossOut.Kind < CrossKindCaptions.size()
                                     ? std::string(CrossKindCaptions[FCrossOut.Kind]) : std::string();
    co->WriteInteger("kind", FCrossOut.Kind, "přeškrtnutí", kindName);
    co->Write("line-width", TVariant(SizeToText(FCrossOut.LineWidth)), "tloušťka pera");
    co->WriteInteger("line-color", FCrossOut.LineColor, "barva pera");
    co->WriteInteger("line-opacity", FCrossOut.LineOpacity, "krytí pera");
  }
}

Ref<IXmlNode> TGrfObject::SaveToXML() {
  Ref<IXmlNode> node(new TXmlNode("grf-object"));
  try {
    node->SetCaption("Grafický objekt");
    node->SetAttributes("implementing-class", TVariant(ClassName()));
    node->SetAttributes("layer-type",
                        TVariant(std::string(LayerTypeSigns[FLayerType < LayerTypeCount ? FLayerType : 0])));
    node->SetAttributes("sharing-name", TVariant(FSharingName));
    node->SetAttributes("database-name", TVariant(FTable.DatabaseName));
    node->SetAttributes("table-name", TVariant(FTable.TableName));
    const std::string version = GrfCurrentVersion().ToString();
    node->SetAttributes("xml-version", TVariant(version));
    node->Write("version", TVariant(version), "verze");
    Ref<IXmlNode> idt = node->Write("idt", TVariant::Null(), "identifikátor", ObjectName());
    idt->WriteInteger("kind", FIdt.Kind, "druh");
    std::string levelName;
    if (Ref<IMapObjServices> s = ObjServices())
      if (Ref<IGRFCache> cache = s->GRFCache())
        if (Ref<IObjLevels> levels = QueryInterface<IObjLevels>(cache->CreateDefinition(FLayerType, FTable, 128)))
          levelName = levels->GetLevelShortName(FIdt.Level, "???");
    idt->WriteInteger("level", FIdt.Level, "vrstva", levelName);
    idt->WriteInteger("specif", FIdt.Specif, "specifikace");
    idt->WriteInteger("number", FIdt.Number, "číslo");
    if (Ref<IXmlNode> rect = XmlWriteRect(node, "rect", Rect(0))) rect->SetCaption("meze");
    Ref<IXmlNode> hist = node->Write("history", TVariant::Null(), "historie");
    hist->Write("created", TVariant(DateTimeToIso(FHistory.CreationTime)), "založeno",
                LocalDateTime(FHistory.CreationTime));
    hist->WriteInteger("create-user", FHistory.CreationUser, "založil", UserName(FHistory.CreationUser));
    hist->Write("updated", TVariant(DateTimeToIso(FHistory.UpdateTime)), "aktualizováno",
                LocalDateTime(FHistory.UpdateTime));
    hist->WriteInteger("update-user", FHistory.UpdateUser, "aktualizoval", UserName(FHistory.UpdateUser));
    node->Write("expire-time", TVariant(DateTimeToIso(FExpireTime)), "doba vypršení platnosti",
                LocalDateTime(FExpireTime));
    node->WriteInteger("store-1", FStore1, "rezerva 1");
    node->WriteInteger("store-2", FStore2, "rezerva 2");
    SaveToXMLDyn(node);
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: Error in SaveToXml (druh: %s; text: %s)", ClassName(), KindText(Kind()), e.what());
    return nullptr;
  }
  return node;
}

void TGrfObject::LoadFromXMLDyn(const Ref<IXmlNode>& Node) {
  LoadDisplayXML(Node);
  LoadDescriptionXML(Node);
  if (Ref<IXmlNode> co = Child(Node, "cross-out")) {
    const TCrossOut def = DefaultCrossOut();
    FCrossOut.Kind = static_cast<TCrossKind>(co->ReadInteger("kind", 0, def.Kind) & 0xFF);
    const std::string width = co->ReadStr("line-width", 0, SizeToText(def.LineWidth));
    FCrossOut.LineWidth = width.find(' ') == std::string::npos ? def.LineWidth : TextToSize(width);
    FCrossOut.LineColor = static_cast<TPaletteColor>(co->ReadInteger("line-color", 0, 0));
    FCrossOut.LineOpacity = static_cast<TOpacity>(co->ReadInteger("line-opacity", 0, 255));
  }
  const std::vector<Ref<IXmlNode>> labels = XmlChildrenNamed(Node, "label");
  XmlCount(static_cast<std::int64_t>(labels.size()), "label");
  if (!labels.empty()) {
    FLabels.clear();
    for (const Ref<IXmlNode>& ln : labels) {
      TGrfLabel l;
      l.Theme = static_cast<std::int32_t>(ln->ReadInteger("theme", 0, 0));
      l.Move.Y = StrToFloatDot(ln->ReadStr("move-y", 0, "0"), 0);
      l.Move.X = StrToFloatDot(ln->ReadStr("move-x", 0, "0"), 0);
      l.Rotation = static_cast<float>(StrToFloatDot(ln->ReadStr("rotation", 0, "0"), 0));
      l.Text = ln->ReadStr("text", 0, "");
      l.Show = ln->ReadBoolean("show", 0, true);
      FLabels.push_back(std::move(l));
    }
  }
  if (Ref<IXmlNode> app = Child(Node, "application-data")) {
    XmlCount(app->ChildCount(), "application-data");
    for (int i = 0; i < app->ChildCount(); ++i) {
      Ref<IXmlNode> item = app->GetChildNodes(i);
      const std::string value = VarToStr(item->Value());
      if (SameText(item->Name(), AppDataItem)) {
        const TVariant name = item->GetAttributes("name");
        FAppData.push_back(name.IsNull() ? value : VarToStr(name) + "=" + value);
      } else {
        FAppData.push_back(item->Name() + "=" + value);
      }
    }
  }
  FGid = Node->ReadInteger("gid", 0, 0);
  if (Ref<IXmlNode> hist = Child(Node, "idt-history")) {
    FIdtHistory.clear();
    const std::vector<Ref<IXmlNode>> idts = XmlChildrenNamed(hist, "idt");
    XmlCount(static_cast<std::int64_t>(idts.size()), "idt-history");
    for (const Ref<IXmlNode>& idt : idts) {
      TGrfIdt v;
      v.Kind = static_cast<TGrfKind>(idt->ReadInteger("kind", 0, 0));
      v.Level = static_cast<std::uint16_t>(idt->ReadInteger("level", 0, 0));
      v.Specif = static_cast<std::int32_t>(idt->ReadInteger("specif", 0, 0));
      v.Number = static_cast<std::int32_t>(idt->ReadInteger("number", 0, 0));
      FIdtHistory.push_back(v);
    }
  }
  if (Ref<IXmlNode> styles = Child(Node, "styles")) {
    FStyles.clear();
    const std::vector<Ref<IXmlNode>> list = XmlChildrenNamed(styles, "style");
    XmlCount(static_cast<std::int64_t>(list.size()), "styles");
    for (const Ref<IXmlNode>& st : list) {
      FStyles.push_back(TGrfStyle{static_cast<std::int32_t>(st->ReadInteger("theme", 0, 0)),
                                  st->ReadStr("style", 0, "")});
    }
  }
}

bool TGrfObject::LoadFromXML(const Ref<IXmlNode>& Node) {
  Clear();
  try {
    if (!Node || Node->Name() != "grf-object") throw Exception("uncorrect node name");
    TVersion xmlVersion;
    TextToVersion(VarToStr(Node->GetAttributes("xml-version")), xmlVersion);
    FLayerType = LayerTypeOfSign(VarToStr(Node->GetAttributes("layer-type")));
    FSharingName = VarToStr(Node->GetAttributes("sharing-name"));
    FTable.DatabaseName = VarToStr(Node->GetAttributes("database-name"));
    FTable.TableName = VarToStr(Node->GetAttributes("table-name"));
    FTable.Password.clear();
    // A description of another form is refused: loaded as far as its attributes, the object
    // would stand empty as if it had been read.
    if (xmlVersion.Major != 1)
      throw Exception(Format("neznámá verze XML popisu \"%s\"", VarToStr(Node->GetAttributes("xml-version"))));
    TVersion v;
    TextToVersion(Node->ReadStr("version", 0, "0.0"), v);
    FVersion = v;
    if (Ref<IXmlNode> idt = Child(Node, "idt")) {
      const std::int64_t kind = idt->ReadInteger("kind", 0, Kind());
      if (kind != Kind()) {
        const TLayerType layer = FLayerType;
        const std::string sharing = FSharingName;
        const TJivFullName table = FTable;
        Clear();
        FLayerType = layer;
        FSharingName = sharing;
        FTable = table;
        throw Exception(Format("druh %d neodpovídá načítanému objektu (%d)", kind, static_cast<int>(Kind())));
      }
      FIdt.Level = static_cast<std::uint16_t>(idt->ReadInteger("level", 0, 0));
      FIdt.Specif = static_cast<std::int32_t>(idt->ReadInteger("specif", 0, 0));
      FIdt.Number = static_cast<std::int32_t>(idt->ReadInteger("number", 0, 0));
    }
    if (Ref<IXmlNode> hist = Child(Node, "history")) {
      FHistory.CreationTime = IsoToDateTime(hist->ReadStr("created", 0, ""));
      FHistory.CreationUser = static_cast<std::uint32_t>(hist->ReadInteger("create-user", 0, 0));
      FHistory.UpdateTime = IsoToDateTime(hist->ReadStr("updated", 0, ""));
      FHistory.UpdateUser = static_cast<std::uint32_t>(hist->ReadInteger("update-user", 0, 0));
    }
    FExpireTime = Child(Node, "expire-time") ? IsoToDateTime(Node->ReadStr("expire-time", 0, "")) : GrfExpireNever;
    FStore1 = static_cast<std::int32_t>(Node->ReadInteger("store-1", 0, 0));
    FStore2 = static_cast<std::int32_t>(Node->ReadInteger("store-2", 0, 0));
    LoadFromXMLDyn(Node);
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: Error in LoadFromXML (druh: %s; text: %s)", ClassName(), KindText(Kind()), e.what());
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Attribute sets

namespace {
// The node an attribute of the family goes to: afStyle and afDisplay under "display",
// afDescription under "description", the other families where the attribute before went.
Ref<IXmlNode> FamilyNode(TGrfAttrFamily Family, const Ref<IXmlNode>& Display,
                         const Ref<IXmlNode>& Description, Ref<IXmlNode>& Last) {
  if (Family == afStyle || Family == afDisplay)
    Last = Display;
  else if (Family == afDescription)
    Last = Description;
  else if (!Last)
    Last = Display;
  return Last;
}
}  // namespace

void TGrfObject::SaveAttributesXML(const Ref<IXmlNode>& ObjNode) {
  Ref<IXmlNode> display = ObjNode->Write("display", TVariant::Null(), "atributy");
  Ref<IXmlNode> description = ObjNode->Write("description", TVariant::Null(), "grafický popis");
  Ref<IXmlNode> last;
  for (const auto& a : GetAttributes())
    WriteAttr(FamilyNode(GrfAttrDefs[a.Kind].AttrFamily, display, description, last), a);
}

void TGrfObject::LoadAttributesXML(const Ref<IXmlNode>& ObjNode) {
  Ref<IGrfObject> defaults = QueryInterface<IGrfObject>(NewInstance());
  Ref<IXmlNode> display = Child(ObjNode, "display");
  Ref<IXmlNode> description = Child(ObjNode, "description");
  Ref<IXmlNode> last;
  const TGrfAttrKinds kinds = AttrKinds();
  for (int k = 0; k < GrfAttrKindCount; ++k) {
    const auto kind = static_cast<TGrfAttrKind>(k);
    if (!kinds.test(static_cast<std::size_t>(k))) continue;
    Ref<IXmlNode> node = FamilyNode(GrfAttrDefs[kind].AttrFamily, display, description, last);
    if (!node) continue;
    bool found = false;
    const TVariant v = ReadAttr(node, kind, defaults ? defaults->GetAttributeByKind(kind) : TVariant(), found);
    if (found) SetAttributeByKind(kind, v);
  }
}

void TGrfObject::SaveAttributes(const Ref<ICfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  for (const auto& a : GetAttributes())
    Cfg->WriteString(Section, std::string(GrfAttrDefs[a.Kind].Name), AttrValueText(a.Value));
}

void TGrfObject::LoadAttributes(const Ref<ICfgStorage>& Cfg, const std::string& Section,
                                const TGrfAttrFamilies& Families) {
  if (!Cfg) return;
  Ref<IGrfObject> defaults = QueryInterface<IGrfObject>(NewInstance());
  for (const auto& a : GetAttributes()) {
    const TGrfAttrDef& def = GrfAttrDefs[a.Kind];
    if (!Families.test(def.AttrFamily)) continue;
    const std::string name(def.Name);
    if (Cfg->KeyExists(Section, name))
      SetAttributeByKind(a.Kind, TVariant(Cfg->ReadString(Section, name, "")));
    else if (defaults)
      SetAttributeByKind(a.Kind, defaults->GetAttributeByKind(a.Kind));
  }
}

}  // namespace korvi
