#pragma once
// The system's own XML document model: a small tree with its own reader and writer. It is the
// form of every XML value the system stores or exchanges (XML values in the configuration
// storage, map objects, print templates, database masks, record XML, the change archive and the
// saved settings of wizards, browsers, toolbars and layers).
//
// Stored form: the declaration "<?xml version="1.0"?>" (Windows-1250, in practice ASCII) and a
// UTF-8 body; two blanks of indentation per level and CR LF after every tag; a node has either
// text or children. The reader accepts what the writer produces: elements, attributes in double
// quotes, text, the five named entities and numeric character references; no comments, CDATA,
// doctype, namespaces or processing instructions other than the declaration.
//
// Readers never raise for malformed XML: they log the reason at level ERR and return false.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/DateTime.h"
#include "rtl/Interfaces.h"
#include "rtl/Variant.h"

namespace korvi {

class IStream;

// How a string child value is stored: as it stands, or as the Base64 text of its bytes marked
// with the attribute "code" = "3to4".
enum TXmlCode { xcNone, xc3to4 };

struct TXmlAttribute {
  std::string Name;
  TVariant Value;
};
using TXmlAttributes = std::vector<TXmlAttribute>;

// Entity encoding of a text for XML: codes 0..31 become "&#n;", the double quote, "&", "<" and
// ">" their named entities, and a blank "&nbsp;" when BlankAsNbsp is set (list browsers only).
std::string XmlEncodeText(std::string_view Text, bool BlankAsNbsp = false);
// The reverse: the five named entities (case-sensitive) and numeric references ("&#65;",
// "&#x41;"; the code taken modulo 65536, a non-number gives 0); other entities and an "&"
// without a later ";" stay as they are.
std::string XmlDecodeText(std::string_view Text);

// Whether a text is a name the reader accepts: A-Z, a-z or "_" first, then also 0-9, "-", ".".
bool IsXmlName(std::string_view Name);

class IXmlNode : public virtual IInterface {
public:
  // Attribute names compare case-insensitively over ASCII.
  virtual TVariant GetAttributes(const std::string& AttribName) = 0;  // Null when absent
  virtual TVariant GetAttributesDef(const std::string& AttribName, const TVariant& Default) = 0;
  virtual std::string Caption() = 0;
  virtual std::string Description() = 0;
  virtual std::string Name() = 0;
  virtual TVariant Value() = 0;
  virtual int ChildCount() = 0;
  // The child at position Index of the children; none when out of range.
  virtual Ref<IXmlNode> GetChildNodes(int Index) = 0;
  virtual TVariant GetChildValues(const std::string& Name, int Index) = 0;
  virtual void SetAttributes(const std::string& AttribName, const TVariant& Value) = 0;
  virtual void SetCaption(const std::string& Value) = 0;
  virtual void SetDescription(const std::string& Value) = 0;
  virtual void SetName(const std::string& Value) = 0;
  virtual void SetValue(const TVariant& Value) = 0;
  virtual void SetChildValues(const std::string& Name, int Index, const TVariant& Value) = 0;
  virtual void WriteData(const Ref<IStream>& Data, int Level) = 0;
  virtual bool ReadData(const Ref<IStream>& Data) = 0;
  virtual std::int64_t DataLength() = 0;
  virtual Ref<IXmlNode> Duplicate() = 0;
  virtual void Add(const Ref<IXmlNode>& Node) = 0;

  // Writers append a child and return it; a name holding "\" is refused (logged, no node).
  virtual Ref<IXmlNode> Write(const std::string& Name, const TVariant& Value,
                              const std::string& Caption = "", const std::string& Description = "") = 0;
  virtual Ref<IXmlNode> WriteStr(const std::string& Name, const std::string& Value,
                                 const std::string& Caption = "", const std::string& Description = "",
                                 TXmlCode Code = xcNone) = 0;
  virtual Ref<IXmlNode> WriteUniStr(const std::string& Name, const std::string& Value,
                                    const std::string& Caption = "", const std::string& Description = "",
                                    TXmlCode Code = xcNone) = 0;
  virtual Ref<IXmlNode> WriteInteger(const std::string& Name, std::int64_t Value,
                                     const std::string& Caption = "", const std::string& Description = "") = 0;
  virtual Ref<IXmlNode> WriteFloat(const std::string& Name, double Value,
                                   const std::string& Caption = "", const std::string& Description = "") = 0;
  virtual Ref<IXmlNode> WriteDateTime(const std::string& Name, TDateTime Value,
                                      const std::string& Caption = "", const std::string& Description = "") = 0;
  virtual Ref<IXmlNode> WriteDate(const std::string& Name, TDateTime Value,
                                  const std::string& Caption = "", const std::string& Description = "") = 0;
  virtual Ref<IXmlNode> WriteBoolean(const std::string& Name, bool Value,
                                     const std::string& Caption = "", const std::string& Description = "") = 0;

  // Child look-ups by name compare case-insensitively by the Czech collation; Index is the
  // 0-based occurrence among the children of that name.
  virtual Ref<IXmlNode> Find(const std::string& Name, int Index = 0) = 0;
  // Delete and NameCount fold only the ASCII letters.
  virtual bool Delete(const std::string& Name, int Index = 0) = 0;
  // Find, creating missing occurrences up to Index.
  virtual Ref<IXmlNode> GetNode(const std::string& Name, int Index = 0) = 0;
  virtual int NameCount(const std::string& Name) = 0;

  // Typed readers: Default when the child is missing (or Null, or not of the type); the
  // Default passes through the writers' text form first.
  virtual TVariant Read(const std::string& Name, int Index, const TVariant& Default) = 0;
  virtual std::string ReadStr(const std::string& Name, int Index, const std::string& Default) = 0;
  virtual std::string ReadUniStr(const std::string& Name, int Index, const std::string& Default) = 0;
  virtual std::int64_t ReadInteger(const std::string& Name, int Index, std::int64_t Default) = 0;
  virtual double ReadFloat(const std::string& Name, int Index, double Default) = 0;
  virtual TDateTime ReadDateTime(const std::string& Name, int Index, TDateTime Default) = 0;
  virtual TDateTime ReadDate(const std::string& Name, int Index, TDateTime Default) = 0;
  virtual bool ReadBoolean(const std::string& Name, int Index, bool Default) = 0;
  virtual void WriteAttribute(const std::string& Name, const TVariant& Value) = 0;
  virtual TVariant ReadAttribute(const std::string& Name, const TVariant& Default) = 0;
  virtual void ChildClear() = 0;

  // Enumeration of the attributes in their order (beyond the stored form's operations).
  virtual int AttributeCount() = 0;
  virtual TXmlAttribute GetAttributeItem(int Index) = 0;

  // Property forms.
  TVariant Attributes(const std::string& AttribName) { return GetAttributes(AttribName); }
  TVariant AttributesDef(const std::string& AttribName, const TVariant& Default) {
    return GetAttributesDef(AttribName, Default);
  }
  Ref<IXmlNode> ChildNodes(int Index) { return GetChildNodes(Index); }
  TVariant ChildValues(const std::string& Name, int Index) { return GetChildValues(Name, Index); }
};

class TXmlNode : public virtual IXmlNode, public virtual TInterfacedObject {
public:
  explicit TXmlNode(const std::string& NodeName = "");
  ~TXmlNode() override;

  TVariant GetAttributes(const std::string& AttribName) override;
  TVariant GetAttributesDef(const std::string& AttribName, const TVariant& Default) override;
  std::string Caption() override { return FCaption; }
  std::string Description() override { return FDescription; }
  std::string Name() override { return FName; }
  TVariant Value() override { return FValue; }
  int ChildCount() override { return static_cast<int>(FNodes.size()); }
  Ref<IXmlNode> GetChildNodes(int Index) override;
  TVariant GetChildValues(const std::string& Name, int Index) override;
  void SetAttributes(const std::string& AttribName, const TVariant& Value) override;
  void SetCaption(const std::string& Value) override { FCaption = Value; }
  void SetDescription(const std::string& Value) override { FDescription = Value; }
  void SetName(const std::string& Value) override { FName = Value; }
  void SetValue(const TVariant& Value) override { FValue = Value; }
  void SetChildValues(const std::string& Name, int Index, const TVariant& Value) override;
  // Writes the node at the stream's position; a node whose name the reader could not read back
  // (empty or not an XML name) writes nothing and logs "TXmlNode.WriteData: uncorrect tag name".
  void WriteData(const Ref<IStream>& Data, int Level) override;
  // Reads one element from the stream's position and leaves the stream after it.
  bool ReadData(const Ref<IStream>& Data) override;
  std::int64_t DataLength() override;
  Ref<IXmlNode> Duplicate() override;
  void Add(const Ref<IXmlNode>& Node) override;

  Ref<IXmlNode> Write(const std::string& Name, const TVariant& Value, const std::string& Caption = "",
                      const std::string& Description = "") override;
  Ref<IXmlNode> WriteStr(const std::string& Name, const std::string& Value,
                         const std::string& Caption = "", const std::string& Description = "",
                         TXmlCode Code = xcNone) override;
  Ref<IXmlNode> WriteUniStr(const std::string& Name, const std::string& Value,
                            const std::string& Caption = "", const std::string& Description = "",
                            TXmlCode Code = xcNone) override;
  Ref<IXmlNode> WriteInteger(const std::string& Name, std::int64_t Value,
                             const std::string& Caption = "", const std::string& Description = "") override;
  Ref<IXmlNode> WriteFloat(const std::string& Name, double Value, const std::string& Caption = "",
                           const std::string& Description = "") override;
  Ref<IXmlNode> WriteDateTime(const std::string& Name, TDateTime Value,
                              const std::string& Caption = "", const std::string& Description = "") override;
  Ref<IXmlNode> WriteDate(const std::string& Name, TDateTime Value, const std::string& Caption = "",
                          const std::string& Description = "") override;
  Ref<IXmlNode> WriteBoolean(const std::string& Name, bool Value, const std::string& Caption = "",
                             const std::string& Description = "") override;
  Ref<IXmlNode> Find(const std::string& Name, int Index = 0) override;
  bool Delete(const std::string& Name, int Index = 0) override;
  Ref<IXmlNode> GetNode(const std::string& Name, int Index = 0) override;
  int NameCount(const std::string& Name) override;
  TVariant Read(const std::string& Name, int Index, const TVariant& Default) override;
  std::string ReadStr(const std::string& Name, int Index, const std::string& Default) override;
  std::string ReadUniStr(const std::string& Name, int Index, const std::string& Default) override;
  std::int64_t ReadInteger(const std::string& Name, int Index, std::int64_t Default) override;
  double ReadFloat(const std::string& Name, int Index, double Default) override;
  TDateTime ReadDateTime(const std::string& Name, int Index, TDateTime Default) override;
  TDateTime ReadDate(const std::string& Name, int Index, TDateTime Default) override;
  bool ReadBoolean(const std::string& Name, int Index, bool Default) override;
  void WriteAttribute(const std::string& Name, const TVariant& Value) override;
  TVariant ReadAttribute(const std::string& Name, const TVariant& Default) override;
  void ChildClear() override;
  int AttributeCount() override { return static_cast<int>(FAttributes.size()); }
  TXmlAttribute GetAttributeItem(int Index) override;

  // The node's XML text at Level (what WriteData writes), UTF-8.
  std::string XmlText(int Level = 0);

private:
  friend class TXmlReader;
  friend class TXmlDocument;
  void WriteTo(std::string& out, int Level);
  // The text of a child found by Find, or Default when it is missing or Null.
  std::string ChildText(const std::string& Name, int Index, const std::string& Default);

  std::string FName;
  TVariant FValue;
  std::string FCaption;
  std::string FDescription;
  std::vector<Ref<IXmlNode>> FNodes;
  TXmlAttributes FAttributes;
};

class IXmlDocument : public virtual IInterface {
public:
  virtual TVariant GetAttributes(const std::string& AttribName) = 0;
  virtual void SetAttributes(const std::string& AttribName, const TVariant& Value) = 0;
  virtual Ref<IXmlNode> DocumentElement() = 0;
  virtual void SetDocumentElement(const Ref<IXmlNode>& Value) = 0;
  // The document's bytes, each byte taken as a Windows-1250 character (so non-ASCII text
  // travels as its UTF-8 bytes seen through the ANSI code page); the setter is LoadFromXml.
  virtual std::string Text() = 0;
  virtual void SetText(const std::string& Value) = 0;
  // The Base64 text of the same bytes.
  virtual std::string BinText() = 0;
  virtual void SetBinText(const std::string& Value) = 0;
  virtual bool LoadFromStream(const Ref<IStream>& Stream) = 0;
  virtual void SaveToStream(const Ref<IStream>& Stream) = 0;
  virtual bool LoadFromXml(const std::string& Text) = 0;
  virtual void SaveToXml(std::string& Text) = 0;
  virtual bool LoadFromFile(const std::string& FileName) = 0;
  virtual bool SaveToFile(const std::string& FileName) = 0;

  TVariant Attributes(const std::string& AttribName) { return GetAttributes(AttribName); }
};

class TXmlDocument : public virtual IXmlDocument, public virtual TInterfacedObject {
public:
  // A root node of that name and the declaration attribute "version" = "1.0".
  explicit TXmlDocument(const std::string& DocumentElementName = "");
  // Create with an empty root name, then LoadFromXml.
  static Ref<IXmlDocument> CreateFromXml(const std::string& XMLText);

  TVariant GetAttributes(const std::string& AttribName) override;
  void SetAttributes(const std::string& AttribName, const TVariant& Value) override;
  Ref<IXmlNode> DocumentElement() override { return FDocumentElement; }
  void SetDocumentElement(const Ref<IXmlNode>& Value) override { FDocumentElement = Value; }
  std::string Text() override;
  void SetText(const std::string& Value) override { LoadFromXml(Value); }
  std::string BinText() override;
  void SetBinText(const std::string& Value) override;
  // Reads from the start of the stream. Loading does not clear the document first: the root's
  // name is replaced, its caption and description when the text has them, and attributes and
  // children are appended. False (logged) when the declaration or the root element is malformed.
  bool LoadFromStream(const Ref<IStream>& Stream) override;
  // Writes at the stream's position.
  void SaveToStream(const Ref<IStream>& Stream) override;
  bool LoadFromXml(const std::string& Text) override;
  void SaveToXml(std::string& Text) override;
  // False when the file cannot be opened or its content is malformed.
  bool LoadFromFile(const std::string& FileName) override;
  // Writes a new file and renames it over the old one; false (logged) when that fails or when
  // the document has no root that can be written, in which case the old file stays.
  bool SaveToFile(const std::string& FileName) override;

  // The document's bytes: declaration in Windows-1250, body in UTF-8.
  std::string Bytes();
  bool LoadFromBytes(std::string_view Bytes);

private:
  Ref<IXmlNode> FDocumentElement;
  TXmlAttributes FAttributes;
};

}  // namespace korvi
