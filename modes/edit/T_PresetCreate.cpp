#include "modes/edit/T_PresetCreate.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "base/R_Common.h"
#include "base/R_Conv.h"
#include "objects/R_GrfStream.h"
#include "objects/R_ObjFactory.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

Ref<IXmlNode> ChildNamed(const Ref<IXmlNode>& Element, const std::string& Name) {
  return Element ? Element->Find(Name, 0) : nullptr;
}

}  // namespace

TPresetCreateNode* TPresetCreateNode::AddChild(std::unique_ptr<TPresetCreateNode> Node) {
  return InsertChild(Children.size(), std::move(Node));
}

TPresetCreateNode* TPresetCreateNode::InsertChild(std::size_t Index, std::unique_ptr<TPresetCreateNode> Node) {
  Node->Parent = this;
  if (Index > Children.size()) Index = Children.size();
  auto it = Children.insert(Children.begin() + static_cast<std::ptrdiff_t>(Index), std::move(Node));
  return it->get();
}

int TPresetCreateNode::IndexIn(const TPresetNodes& Siblings) const {
  const TPresetNodes& list = Parent ? Parent->Children : Siblings;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

int PresetModeCount(const TPresetNodes& Nodes) {
  int n = 0;
  for (const auto& node : Nodes) n += (node->ItemType == pitMode ? 1 : 0) + PresetModeCount(node->Children);
  return n;
}

Ref<IGdiPicture> PresetGlyphFromText(const std::string& Text) {
  if (Text.empty() || Text.size() > PresetGlyphMaxText) return nullptr;
  TBytes bytes;
  try {
    bytes = DecodeTextToBytes(Text);
  } catch (const Exception&) {
    return nullptr;
  }
  return PresetGlyphFromData(std::string(bytes.begin(), bytes.end()));
}

Ref<IGdiPicture> PresetGlyphFromData(const std::string& Data) {
  if (Data.empty()) return nullptr;
  // The header's size is asked before anything is decoded, so that a forged size costs nothing.
  QByteArray data(Data.data(), static_cast<qsizetype>(Data.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > PresetGlyphMaxSide || size.height() > PresetGlyphMaxSide) return nullptr;
  auto picture = MakeRef<TGdiPicture>();
  if (!picture->LoadFromData(Data)) return nullptr;
  return picture;
}

void WritePresetNode(const Ref<IXmlNode>& Parent, const TPresetCreateNode& Node) {
  Ref<IXmlNode> mode = Parent->Write("mode", TVariant::Null());
  if (!mode) return;
  mode->WriteInteger("item-type", Node.ItemType);
  mode->WriteStr("caption", Node.Caption);
  mode->WriteInteger("create-type", Node.CreateType);
  if (Node.ItemType == pitGroup) {
    WritePresetNodes(mode->Write("modes", TVariant::Null()), Node.Children);
  } else if (Node.ItemType == pitMode) {
    // A mode without a template object is written without "grf-object", as it is read.
    if (Node.GrfObject) {
      Ref<IXmlNode> obj = mode->Write("grf-object", TVariant::Null());
      obj->WriteInteger("kind", static_cast<int>(Node.GrfObject->Kind()));
      obj->WriteInteger("level", Node.GrfObject->Level());
      Node.GrfObject->SaveAttributesXML(obj);
    }
  } else {
    return;
  }
  if (Node.Glyph && Node.Glyph->Width() > 0) mode->WriteStr("glyph", PictureToBase64(Ref<IPicture>(Node.Glyph)));
}

void WritePresetNodes(const Ref<IXmlNode>& Parent, const TPresetNodes& Nodes) {
  if (!Parent) return;
  for (const auto& node : Nodes) WritePresetNode(Parent, *node);
}

std::unique_ptr<TPresetCreateNode> ReadPresetNode(const Ref<IXmlNode>& Element, int Depth) {
  auto node = std::make_unique<TPresetCreateNode>();
  const std::int64_t type = Element->ReadInteger("item-type", 0, pitSeparator);
  node->ItemType = static_cast<std::uint8_t>(type);
  node->Caption = Element->ReadStr("caption", 0, "");
  node->CreateType = static_cast<std::uint8_t>(Element->ReadInteger("create-type", 0, pctGraphic));
  if (type == pitGroup) {
    // Deeper groups are kept empty: their items are dropped rather than followed.
    if (Depth < PresetMaxNesting)
      if (Ref<IXmlNode> modes = ChildNamed(Element, "modes")) {
        for (auto& child : ReadPresetNodes(modes, Depth + 1)) node->AddChild(std::move(child));
      }
  } else if (type == pitMode) {
    if (Ref<IXmlNode> obj = ChildNamed(Element, "grf-object")) {
      const std::int64_t kind = obj->ReadInteger("kind", 0, 0);
      if (kind >= 1 && kind <= 9) {
        node->GrfObject = QueryInterface<IGrfObject>(CreateMapObjectByKind(static_cast<TGrfKind>(kind)));
        if (node->GrfObject) {
          node->GrfObject->SetLevel(static_cast<std::uint16_t>(obj->ReadInteger("level", 0, 0)));
          node->GrfObject->LoadAttributesXML(obj);
        }
      }
    }
  }
  if (type == pitGroup || type == pitMode) node->Glyph = PresetGlyphFromText(Element->ReadStr("glyph", 0, ""));
  return node;
}

TPresetNodes ReadPresetNodes(const Ref<IXmlNode>& Element, int Depth) {
  TPresetNodes nodes;
  if (!Element) return nodes;
  for (int i = 0; i < Element->ChildCount(); ++i)
    if (Ref<IXmlNode> child = Element->GetChildNodes(i)) nodes.push_back(ReadPresetNode(child, Depth));
  return nodes;
}

Ref<TXmlDocument> NewPresetDocument() {
  auto doc = MakeRef<TXmlDocument>(PresetCreateRootName);
  doc->DocumentElement()->SetAttributes("version", TVariant(PresetCreateVersion));
  return doc;
}

Ref<TXmlDocument> PresetTreeDocument(const TPresetNodes& Nodes) {
  Ref<TXmlDocument> doc = NewPresetDocument();
  WritePresetNodes(doc->DocumentElement(), Nodes);
  return doc;
}

Ref<TXmlDocument> PresetSelectionDocument(const std::vector<const TPresetCreateNode*>& Selected) {
  Ref<TXmlDocument> doc = NewPresetDocument();
  for (const TPresetCreateNode* node : Selected)
    if (node) WritePresetNode(doc->DocumentElement(), *node);
  return doc;
}

bool PresetCheckDocument(const Ref<IXmlDocument>& Doc) {
  Ref<IXmlNode> root = Doc ? Doc->DocumentElement() : nullptr;
  if (!root || root->Name() != PresetCreateRootName) throw EPresetStructure();
  const TVariant version = root->GetAttributes("version");
  std::int64_t v = 0;
  if (!version.IsNull()) {
    try {
      v = version.AsInt64();
    } catch (const Exception&) {
      v = 0;  // a version that is no number is not newer
    }
  }
  return v <= PresetCreateVersion;
}

bool PresetAcceptDocument(const Ref<IXmlDocument>& Doc) {
  if (PresetCheckDocument(Doc)) return true;
  MessageInfo(PresetNewerVersionText);
  return false;
}

std::string PresetDocumentText(const Ref<TXmlDocument>& Doc) { return Doc ? Doc->Bytes() : std::string(); }

Ref<TXmlDocument> PresetDocumentFromText(const std::string& Text) {
  auto doc = MakeRef<TXmlDocument>("");
  if (!Text.empty()) doc->LoadFromBytes(Text);
  return doc;
}

TPresetNodes PresetTreeFromText(const std::string& Text) {
  if (Text.empty()) return {};
  Ref<TXmlDocument> doc = PresetDocumentFromText(Text);
  if (!PresetAcceptDocument(doc)) return {};
  return ReadPresetNodes(doc->DocumentElement());
}

void PresetCopyToClipboard(const Ref<TXmlDocument>& Doc) {
  const std::string bytes = PresetDocumentText(Doc);
  Ref<IStreamAdapter> data = BytesToIStream(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  data->SetPosition(0);
  ClipboardWriteStream(PresetCreateClipFormat, Ref<IStream>(data));
}

Ref<TXmlDocument> PresetFromClipboard() {
  Ref<IStreamAdapter> data = ClipboardReadStream(PresetCreateClipFormat);
  if (!data) return nullptr;
  return PresetDocumentFromStream(Ref<IStream>(data));
}

Ref<TXmlDocument> PresetDocumentFromStream(const Ref<IStream>& Data) {
  auto doc = MakeRef<TXmlDocument>("");
  if (!Data || !doc->LoadFromStream(Data)) return nullptr;
  return doc;
}

bool PresetClipboardHasData() { return static_cast<bool>(ClipboardReadStream(PresetCreateClipFormat)); }

int PresetModeImage(int Kind, bool AnyKind) {
  if (Kind >= 1 && Kind <= 7) return 164 + Kind;
  if (Kind == 9) return 172;
  return AnyKind ? 0 : -1;
}

}  // namespace korvi
