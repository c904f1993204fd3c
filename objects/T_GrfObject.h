#pragma once
// TGrfObject: the base of every drawable map object (point, line, area, text, ellipse, dimension,
// picture, group, arc; kind codes 1 to 9). Beyond the map object it carries one label per label
// theme and the look of labels, one style name per style theme, a cross-out mark, application
// data as name=value lines, links to external databases, a 64-bit global identifier, the former
// identifications, an expiry time, two integer slots for the application, the switches for
// drawing body and label, what the object belongs to (an ordinary object or a definition), and it
// reads and writes every graphic attribute by attribute kind.
//
// Stored forms: the row with its tagged dynamic part and the stream form (objects/T_GrfObject.cpp),
// the XML element "grf-object" and the attribute sets (T_GrfObjectXml.cpp); drawing, information
// lines and geometry: T_GrfObjectDraw.cpp. A kind implements the abstract operations and stores
// its display and description as the parts 240 and 241.
//
// IGrfObject extends the canvases' contract IGrfObjectCore (mapview/I_GrfObjects.h).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_CfgStorage.h"
#include "mapview/I_GrfObjects.h"
#include "mapview/T_MapCanvas.h"
#include "mapview/T_MapProjection.h"
#include "objects/I_ObjServices.h"
#include "objects/I_PileElement.h"
#include "objects/T_MapObject.h"

namespace korvi {

class IGrfObject;
using TGrfReadProc = std::function<void(const Ref<IGrfObject>& Obj)>;
using TGrfObjectList = std::vector<Ref<IGrfObject>>;

// Tags of the dynamic part.
enum TGrfTag : std::uint8_t {
  gtStyles = 239, gtDisplay = 240, gtDescription = 241, gtExtDb = 242, gtOldText = 243,
  gtLabels = 244, gtAppData = 245, gtNvData = 246, gtGid = 247, gtLabelDisplay = 248,
  gtIdtHistory = 249, gtCrossOut = 250, gtEnd = 254
};
// The section names of the tags 239 to 254 (the message of data that ends too early).
std::string GrfSectionName(std::uint8_t Tag);

class IGrfObject : public virtual IMapObject, public virtual IGrfObjectCore {
public:
  // Declared by both the map object and the contract; one operation here.
  TGrfKind Kind() override = 0;
  void SetLevel(std::uint16_t Value) override = 0;

  // Styles, one per style theme, sorted by theme.
  virtual std::string GetStyle(std::int32_t Theme) = 0;
  virtual void SetStyle(std::int32_t Theme, const std::string& Value) = 0;
  virtual TGrfStyles Styles() = 0;
  virtual void SetStyles(const TGrfStyles& Value) = 0;
  virtual int StylesCount() = 0;
  virtual bool StyleExists(std::int32_t Theme) = 0;
  // Copies the attributes of the object's style (of the table's style theme) into the object.
  virtual void StyleApply(std::int32_t Theme) = 0;
  virtual void StylesClear() = 0;

  // Attributes by kind.
  virtual TGrfAttrKinds AttrKinds() = 0;
  virtual TGrfAttrs GetAttributes() = 0;
  virtual void SetAttributes(const TGrfAttrs& Attrs) = 0;
  virtual TVariant GetAttributeByKind(TGrfAttrKind Kind) = 0;
  virtual void SetAttributeByKind(TGrfAttrKind Kind, const TVariant& Value) = 0;
  virtual int AttributeCount() = 0;
  virtual bool AttributeApplyStyle() = 0;
  virtual void SetAttributeApplyStyle(bool Value) = 0;

  // Links to external databases.
  virtual int TableExtDbCount() = 0;
  virtual void SetTableExtDbCount(int Value) = 0;
  virtual std::string GetTableExtDbLink(int TableInd) = 0;
  virtual void SetTableExtDbLink(int TableInd, const std::string& Value) = 0;
  virtual void TableExtDbAdd(const std::string& Link) = 0;

  virtual bool BodyDraw() = 0;
  virtual void SetBodyDraw(bool Value) = 0;
  virtual bool LabelDraw() = 0;
  virtual void SetLabelDraw(bool Value) = 0;
  virtual TCrossOut CrossOut() = 0;
  virtual void SetCrossOut(const TCrossOut& Value) = 0;

  // Labels, one per label theme, sorted by theme; a theme without a label reads the default.
  virtual TGrfLabels Labels() = 0;
  virtual void SetLabels(const TGrfLabels& Value) = 0;
  virtual TMapCoordF GetLabelPosition(std::int32_t Theme) = 0;
  virtual TMapCoordF GetLabelMove(std::int32_t Theme) = 0;
  virtual float GetLabelRotation(std::int32_t Theme) = 0;
  virtual std::string GetLabelText(std::int32_t Theme) = 0;
  virtual bool GetLabelShow(std::int32_t Theme) = 0;
  virtual void SetLabelPosition(std::int32_t Theme, const TMapCoordF& Value) = 0;
  virtual void SetLabelMove(std::int32_t Theme, const TMapCoordF& Value) = 0;
  virtual void SetLabelRotation(std::int32_t Theme, float Value) = 0;
  virtual void SetLabelText(std::int32_t Theme, const std::string& Value) = 0;
  virtual void SetLabelShow(std::int32_t Theme, bool Value) = 0;
  virtual void LabelsClear() = 0;
  virtual void LabelsClearTheme(std::int32_t Theme) = 0;
  virtual TTextCfg LabelDisplay() = 0;
  virtual void SetLabelDisplay(const TTextCfg& Value) = 0;

  // Application data: name=value lines (SetAppData is the contract's).
  virtual int AppDataCount() = 0;
  virtual std::string GetAppDataFromIndex(int Index) = 0;
  virtual std::string GetAppData(const std::string& Name) = 0;
  virtual void AppDataClear() = 0;
  virtual void AppDataAdd(const std::string& Line) = 0;

  virtual std::int32_t Store1() = 0;
  virtual void SetStore1(std::int32_t Value) = 0;
  virtual std::int32_t Store2() = 0;
  virtual void SetStore2(std::int32_t Value) = 0;
  virtual std::int64_t Gid() = 0;
  virtual void SetGid(std::int64_t Value) = 0;
  virtual TDateTime ExpireTime() = 0;
  virtual void SetExpireTime(TDateTime Value) = 0;
  virtual TGrfIdts IdtHistory() = 0;
  virtual TGrfIdt LastIdt() = 0;
  virtual void AddIdtHistory(const TGrfIdt& Idt) = 0;
  virtual void AddIdtHistory(const TGrfIdts& Idts) = 0;
  virtual void IdtHistoryClear() = 0;

  // A copy as a graphic object, with this object's switches.
  virtual Ref<IGrfObject> DuplicateGrf() = 0;
  virtual void ClearDescription() = 0;
  virtual void ClearDisplay() = 0;
  virtual void SetOwnAttribs(const TOwnAttribs& Value) = 0;

  // The configuration the object is drawn with by default.
  virtual void GetDrawCfg(TGrfDrawCfg& Cfg) = 0;
  // The parts 240, 241 and 248 alone (the version byte of 248 included).
  virtual void LoadDisplay(TGrfReader& Data) = 0;
  virtual void SaveDisplay(TGrfWriter& Data) = 0;
  virtual void LoadDisplayXML(const Ref<IXmlNode>& ObjNode) = 0;
  virtual void SaveDisplayXML(const Ref<IXmlNode>& ObjNode) = 0;
  virtual void LoadLabelDisplay(TGrfReader& Data) = 0;
  virtual void SaveLabelDisplay(TGrfWriter& Data) = 0;
  virtual void LoadDescription(TGrfReader& Data) = 0;
  virtual void SaveDescription(TGrfWriter& Data) = 0;
  virtual void LoadDescriptionXML(const Ref<IXmlNode>& ObjNode) = 0;
  virtual void SaveDescriptionXML(const Ref<IXmlNode>& ObjNode) = 0;
  // Attribute sets in a configuration storage and in XML.
  virtual void LoadAttributes(const Ref<ICfgStorage>& Cfg, const std::string& Section,
                              const TGrfAttrFamilies& Families) = 0;
  virtual void SaveAttributes(const Ref<ICfgStorage>& Cfg, const std::string& Section) = 0;
  virtual void LoadAttributesXML(const Ref<IXmlNode>& ObjNode) = 0;
  virtual void SaveAttributesXML(const Ref<IXmlNode>& ObjNode) = 0;

  // Overlays of records by the object's style under the configuration; StyleName gets the name.
  virtual void StyleApplyCrossOut(const TGrfDrawCfg& Cfg, std::string& StyleName, TCrossOut& Rec) = 0;
  virtual void StyleApplyLabelDisp(const TGrfDrawCfg& Cfg, std::string& StyleName, TTextCfg& Rec) = 0;
  // The configuration with which a kind draws the objects of a definition inside itself.
  virtual void DefDrawCfg(const TGrfDrawCfg& Cfg, const TOwnAttribs& OwnAttribs, TGrfDrawCfg& DefCfg,
                          const TJivFullName& DefTable, bool UseStylesPalette) = 0;

  virtual void Draw(IMapCanvas* MC, TDrawMode Mode) = 0;
  virtual void Draw(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) = 0;
  virtual void DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) = 0;
  virtual void DrawLabel(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) = 0;
  virtual void DrawCrossOut(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) = 0;
  virtual void DrawSample(IMapCanvas* MC) = 0;
  virtual bool EntityExist(std::uint8_t Tag) = 0;
  // Remaps the colour attributes from one palette to the nearest colours of another.
  virtual void ChangePalette(const TPalette& OldPalette, const TPalette& NewPalette) = 0;

  // Geometry.
  virtual TLines BasicContour() = 0;
  virtual TLines Contour(const Ref<IMapProjection>& Projection) = 0;
  virtual TLines Contour(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg) = 0;
  virtual TMapRectF ContourRect(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg,
                                double Angle) = 0;
  virtual double ContourArea(const Ref<IMapProjection>& Projection) = 0;
  virtual TGrfObjectList ContourObjects(const Ref<IMapProjection>& Projection, bool BodyDraw,
                                        bool LabelDraw) = 0;
  virtual TMapRectF CrossOutRect(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg) = 0;
  virtual double InArea(const TLines& Area) = 0;
  virtual double Overlap(const Ref<IGrfObject>& Obj) = 0;
  virtual double LineLength() = 0;
  virtual double AreaSize() = 0;
  virtual TPileElements AsPileElements() = 0;
  virtual void ForObjects(const TGrfReadProc& Proc) = 0;
};

class TGrfObject : public TMapObject, public virtual IGrfObject {
public:
  ~TGrfObject() override;

  // Both the map object and the contract read the kind and write the level.
  TGrfKind Kind() override { return FIdt.Kind; }
  void SetLevel(std::uint16_t Value) override { PutLevel(Value); }

  void Assign(const Ref<IMapObject>& Source) override;
  void Clear() override;

  // Stored forms.
  void LoadFromDataDyn(TGrfReader& Data) override;
  void SaveToDataDyn(TGrfWriter& Data) override;
  void LoadFromXMLDyn(const Ref<IXmlNode>& Node) override;
  void SaveToXMLDyn(const Ref<IXmlNode>& Node) override;
  bool LoadFromData(const TGrfFileRec& Rec, std::string& LogText) override;
  bool SaveToData(TGrfFileRec& Rec) override;
  bool LoadFromXML(const Ref<IXmlNode>& Node) override;
  Ref<IXmlNode> SaveToXML() override;
  bool LoadFromStream(const Ref<IStream>& Data, std::string& LogText) override;
  bool SaveToStream(const Ref<IStream>& Data) override;
  bool LoadFromStreamData(TGrfReader& Data, std::string& LogText) override;
  bool SaveToStreamData(TGrfWriter& Data) override;
  void Info(TStringList& Lines, bool HeadInfo) override;

  // The contract of the canvases.
  Ref<IGrfObjectCore> DuplicateCore() override { return Ref<IGrfObjectCore>(DuplicateGrf()); }
  TMapCoordF Origin() override { return FetchOrigin(); }
  TGrfDefinition Definition() override { return FDefinition; }
  void SetDefinition(TGrfDefinition Value) override { FDefinition = Value; }
  void SetTableName(const std::string& Table) override { FTable.TableName = Table; }
  void SetAppData(const std::string& Name, const std::string& Value) override;
  void Transformation(const TTransformation& Tran) override;
  void ZoomDisplayAttribs(double) override {}

  // Styles.
  std::string GetStyle(std::int32_t Theme) override;
  void SetStyle(std::int32_t Theme, const std::string& Value) override;
  TGrfStyles Styles() override { return FStyles; }
  void SetStyles(const TGrfStyles& Value) override { FStyles = Value; }
  int StylesCount() override { return static_cast<int>(FStyles.size()); }
  bool StyleExists(std::int32_t Theme) override;
  void StyleApply(std::int32_t Theme) override;
  void StylesClear() override { FStyles.clear(); }

  // Attributes.
  TGrfAttrs GetAttributes() override;
  void SetAttributes(const TGrfAttrs& Attrs) override;
  TVariant GetAttributeByKind(TGrfAttrKind Kind) override;
  void SetAttributeByKind(TGrfAttrKind Kind, const TVariant& Value) override;
  int AttributeCount() override { return static_cast<int>(AttrKinds().count()); }
  bool AttributeApplyStyle() override { return FAttributeApplyStyle; }
  void SetAttributeApplyStyle(bool Value) override { FAttributeApplyStyle = Value; }

  int TableExtDbCount() override { return static_cast<int>(FTableExtDb.size()); }
  void SetTableExtDbCount(int Value) override { FTableExtDb.resize(Value < 0 ? 0 : static_cast<std::size_t>(Value)); }
  std::string GetTableExtDbLink(int TableInd) override;
  void SetTableExtDbLink(int TableInd, const std::string& Value) override;
  void TableExtDbAdd(const std::string& Link) override { FTableExtDb.push_back(Link); }

  bool BodyDraw() override { return FBodyDraw; }
  void SetBodyDraw(bool Value) override { FBodyDraw = Value; }
  bool LabelDraw() override { return FLabelDraw; }
  void SetLabelDraw(bool Value) override { FLabelDraw = Value; }
  TCrossOut CrossOut() override { return FCrossOut; }
  void SetCrossOut(const TCrossOut& Value) override { FCrossOut = Value; }

  TGrfLabels Labels() override { return FLabels; }
  void SetLabels(const TGrfLabels& Value) override { FLabels = Value; }
  TMapCoordF GetLabelPosition(std::int32_t Theme) override;
  TMapCoordF GetLabelMove(std::int32_t Theme) override { return LabelOf(Theme).Move; }
  float GetLabelRotation(std::int32_t Theme) override { return LabelOf(Theme).Rotation; }
  std::string GetLabelText(std::int32_t Theme) override { return LabelOf(Theme).Text; }
  bool GetLabelShow(std::int32_t Theme) override { return LabelOf(Theme).Show; }
  void SetLabelPosition(std::int32_t Theme, const TMapCoordF& Value) override;
  void SetLabelMove(std::int32_t Theme, const TMapCoordF& Value) override;
  void SetLabelRotation(std::int32_t Theme, float Value) override;
  void SetLabelText(std::int32_t Theme, const std::string& Value) override;
  void SetLabelShow(std::int32_t Theme, bool Value) override;
  void LabelsClear() override { FLabels.clear(); }
  void LabelsClearTheme(std::int32_t Theme) override;
  TTextCfg LabelDisplay() override { return FLabelDisplay; }
  void SetLabelDisplay(const TTextCfg& Value) override { FLabelDisplay = Value; }

  int AppDataCount() override { return static_cast<int>(FAppData.size()); }
  std::string GetAppDataFromIndex(int Index) override;
  std::string GetAppData(const std::string& Name) override;
  void AppDataClear() override { FAppData.clear(); }
  void AppDataAdd(const std::string& Line) override { FAppData.push_back(Line); }

  std::int32_t Store1() override { return FStore1; }
  void SetStore1(std::int32_t Value) override { FStore1 = Value; }
  std::int32_t Store2() override { return FStore2; }
  void SetStore2(std::int32_t Value) override { FStore2 = Value; }
  std::int64_t Gid() override { return FGid; }
  void SetGid(std::int64_t Value) override { FGid = Value; }
  TDateTime ExpireTime() override { return FExpireTime; }
  void SetExpireTime(TDateTime Value) override { FExpireTime = Value; }
  TGrfIdts IdtHistory() override { return FIdtHistory; }
  TGrfIdt LastIdt() override { return FIdtHistory.empty() ? TGrfIdt{} : FIdtHistory.back(); }
  void AddIdtHistory(const TGrfIdt& Idt) override;
  void AddIdtHistory(const TGrfIdts& Idts) override;
  void IdtHistoryClear() override { FIdtHistory.clear(); }

  Ref<IGrfObject> DuplicateGrf() override;
  void ClearDescription() override {}
  void ClearDisplay() override {}
  void SetOwnAttribs(const TOwnAttribs&) override {}

  void GetDrawCfg(TGrfDrawCfg& Cfg) override;
  void LoadDisplay(TGrfReader&) override {}
  void SaveDisplay(TGrfWriter&) override {}
  void LoadDisplayXML(const Ref<IXmlNode>& ObjNode) override;
  void SaveDisplayXML(const Ref<IXmlNode>& ObjNode) override;
  void LoadLabelDisplay(TGrfReader& Data) override;
  void SaveLabelDisplay(TGrfWriter& Data) override;
  void LoadDescription(TGrfReader&) override {}
  void SaveDescription(TGrfWriter&) override {}
  void LoadDescriptionXML(const Ref<IXmlNode>&) override {}
  void SaveDescriptionXML(const Ref<IXmlNode>&) override {}
  void LoadAttributes(const Ref<ICfgStorage>& Cfg, const std::string& Section,
                      const TGrfAttrFamilies& Families) override;
  void SaveAttributes(const Ref<ICfgStorage>& Cfg, const std::string& Section) override;
  void LoadAttributesXML(const Ref<IXmlNode>& ObjNode) override;
  void SaveAttributesXML(const Ref<IXmlNode>& ObjNode) override;

  void StyleApplyCrossOut(const TGrfDrawCfg& Cfg, std::string& StyleName, TCrossOut& Rec) override;
  void StyleApplyLabelDisp(const TGrfDrawCfg& Cfg, std::string& StyleName, TTextCfg& Rec) override;
  // How the label is drawn: the layer's label look (LabelDisplayMode ldmCfg) or the object's own
  // (ldmObject), and over either the label look of the object's style where it has one: a style
  // carries the size of its labels in map units, as the register's styles do. StyleName is the
  // style that applied (empty when none), whose palette then names the colour.
  TTextCfg LabelLook(const TGrfDrawCfg& Cfg, std::string& StyleName);
  // The representative inner point of the object's contours (a grid of 21 by 21 points), where an
  // area's label stands; the origin when the contours give none.
  TMapCoordF AreaLabelAt();
  // The middle of the longest nearly straight run of the object's longest polyline, where a
  // line's label stands when the file draws it "normálně": a point on the line, as the labels
  // drawn along lines are placed, where the centre of its extent may lie off an L-shaped line.
  // The origin when the contours have no length.
  TMapCoordF LineLabelAt();
  void DefDrawCfg(const TGrfDrawCfg& Cfg, const TOwnAttribs& OwnAttribs, TGrfDrawCfg& DefCfg,
                  const TJivFullName& DefTable, bool UseStylesPalette) override;

  void Draw(IMapCanvas* MC, TDrawMode Mode) override;
  void Draw(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) override;
  void DrawLabel(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) override;
  void DrawCrossOut(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) override;
  bool EntityExist(std::uint8_t Tag) override;
  void ChangePalette(const TPalette& OldPalette, const TPalette& NewPalette) override;

  TLines Contour(const Ref<IMapProjection>& Projection) override;
  TLines Contour(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg) override;
  TMapRectF ContourRect(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg,
                        double Angle) override;
  double ContourArea(const Ref<IMapProjection>& Projection) override;
  TGrfObjectList ContourObjects(const Ref<IMapProjection>& Projection, bool BodyDraw,
                                bool LabelDraw) override;
  TMapRectF CrossOutRect(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg) override;
  double LineLength() override { return 0; }
  double AreaSize() override { return 0; }
  void ForObjects(const TGrfReadProc& Proc) override;

  // Valid application-data names: letters, "_" and "\" anywhere, digits and "." but first.
  static bool ValidVariableName(std::string_view Name);

protected:
  TGrfObject();

  // Whether the parts 240 and 241 are to be stored.
  virtual bool ExistDisplay() = 0;
  virtual bool ExistDescription() = 0;
  virtual TMapCoordF FetchOrigin();
  // Information lines of the kind's display and description.
  virtual void InfoDisplay(TStringList&) {}
  virtual void InfoDescription(TStringList&) {}

  void PutIdt(const TGrfIdt& Value) override;
  void PutLevel(std::uint16_t Value) override;
  void PutSpecif(std::int32_t Value) override;
  void PutNumber(std::int32_t Value) override;

  // The version byte of a part that opens with a conditional one: read only when the object's
  // version is not 0.0; otherwise the part is of version 0.
  std::uint8_t ReadPartVersion(TGrfReader& Data);
  // Points of the kinds' descriptions: two uint32 (Y, X) in thousandths of a metre; an object of
  // an old point definition reads them as fractions of 4 000 000 000. Writing refuses a point
  // that thousandths of 32 bits cannot hold.
  TMapCoordF ReadCoord(TGrfReader& Data);
  void WriteCoord(TGrfWriter& Data, const TMapCoordF& Point);
  // The elements of a line or area: the element count, then per element its vertex count and
  // points (ReadCoord's form), each count read checked against the data left (ItemSize the
  // least bytes of an element, with the reserved byte of version 0 when OldElementByte). Writing
  // refuses counts over 65 535 (16 bits) with an error naming the object; nothing is cut.
  void WriteElements(TGrfWriter& Data, const TLines& Elements);
  TLines ReadElements(TGrfReader& Data, bool OldElementByte, const char* ElementsWhat, const char* VerticesWhat);

  // The drawing helpers of the kinds. Colour kinds: 0 outline, 1 filling, 2 palette, 3 outline,
  // 4 text; size kinds: 1 line width, 2 hatch size, 3 text outline width.
  TARGB ResolveColour(IMapCanvas* MC, const TGrfDrawCfg& Cfg, int ColourKind, bool UseStylesPalette,
                      TOpacity Opacity, TPaletteColor Color);
  void ResolveSize(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TMapSize& Result, int SizeKind,
                   const TMapSize& Size);
  void ModePen(IMCPen* Pen, TDrawMode Mode);
  void ModeBrush(IMCBrush* Brush, TDrawMode Mode);
  void DrawCrossOutMark(IMapCanvas* MC, TCrossKind Kind, const TMapSize& LineWidth, const TMapRectF& R);
  TMapRectF DrawLimitRect(IMapCanvas* MC);
  // Whether every part has MinPoints points or more, all within Limit (its edges included): what
  // the clipping to Limit would hand back as it is (lines of two points, areas of three), so the
  // parts are drawn without a clipped copy.
  static bool PartsWithinLimit(const TLines& Parts, const TMapRectF& Limit, std::size_t MinPoints);
  std::string PointText(const TMapCoordF& P);
  // The paint manager's highlight setting of a mode (dmIdent, dmLocated, dmSelect).
  static THighLightedCfg HighLight(TDrawMode Mode);
  // The configuration the attribute readers take their themes from.
  TGrfDrawCfg AttributeDrawCfg();
  // The object's style of Cfg's style theme and the attributes that style gives for this kind,
  // asked of Cfg's style list and then of its default style list; null when none gives them.
  // The attributes are the list's own, shared: not to be changed.
  std::shared_ptr<const TGrfAttrs> StyleAttrs(const TGrfDrawCfg& Cfg, std::string& StyleName);
  // Own with the style's Attrs laid over it by Apply. The objects drawn one after another in a
  // style mostly bring the same record of their own, and laying the attributes over it reads every
  // value anew (its sizes from their texts): the last result is kept, per thread and per caller
  // (each passes its own Same and Apply), with the attributes it came from. A style changed since
  // hands out other attributes, so it is no hit.
  template <class TRec, class TSame, class TApply>
  static TRec StyledRecord(const std::shared_ptr<const TGrfAttrs>& Attrs, const TRec& Own, TSame Same, TApply Apply) {
    if (!Attrs) return Own;
    struct TKept {
      std::shared_ptr<const TGrfAttrs> Attrs;
      TRec Own, Styled;
    };
    thread_local TKept kept;
    if (kept.Attrs == Attrs && Same(kept.Own, Own)) return kept.Styled;
    TRec styled = Own;
    for (const TGrfAttr& a : *Attrs) Apply(styled, a.Kind, a.Value);
    kept = TKept{Attrs, Own, styled};
    return styled;
  }

  // The dynamic part, with the default labels dropped from the object (SaveToDataDyn) or only
  // left out of the bytes (Info, comparisons).
  void WriteDyn(TGrfWriter& Data, bool DropDefaultLabels);

  TDateTime FExpireTime = GrfExpireNever;
  std::int32_t FStore1 = 0;
  std::int32_t FStore2 = 0;
  std::vector<std::string> FTableExtDb;
  TGrfStyles FStyles;
  TGrfLabels FLabels;
  TTextCfg FLabelDisplay;
  std::vector<std::string> FAppData;
  std::int64_t FGid = 0;
  TGrfIdts FIdtHistory;
  TCrossOut FCrossOut = DefaultCrossOut();
  bool FBodyDraw = true;
  bool FLabelDraw = true;
  TGrfDefinition FDefinition = gdObject;
  bool FAttributeApplyStyle = false;

private:
  // The configuration of one GetAttributes pass: asked for once, not by every kind it reads.
  struct TAttributePass {
    bool Known = false;
    TGrfDrawCfg Cfg;
  };
  // A copy of the object is outside its original's pass.
  struct TAttributePassSlot {
    TAttributePass* Pass = nullptr;
    TAttributePassSlot() = default;
    TAttributePassSlot(const TAttributePassSlot&) {}
    TAttributePassSlot& operator=(const TAttributePassSlot&) { return *this; }
  } FAttributePass;
  TGrfLabel LabelOf(std::int32_t Theme);
  void StoreLabel(const TGrfLabel& Label);
  void NewGid();
  int AppDataIndex(const std::string& Name);
  void ReadLabels(TGrfReader& Data);
  void ReadPart(std::uint8_t Tag, TGrfReader& Data);
  bool CheckVersion(std::string& LogText);
  void HeadInfo(TStringList& Lines);
};

// Whether the label equals the default label (the theme is not compared).
bool IsDefaultLabel(const TGrfLabel& Label);
// The default label: theme 0, no move, rotation 0, empty text, shown.
inline TGrfLabel DefaultLabel() { return TGrfLabel{}; }

// Attribute values: the conversions the attribute readers and writers share. Texts of numbers
// take "." or ",".
double AttrToFloat(const TVariant& V, double Default = 0);
std::int64_t AttrToInt(const TVariant& V, std::int64_t Default = 0);
bool AttrToBool(const TVariant& V, bool Default = false);
std::string AttrToText(const TVariant& V);
// The stored text of an attribute value: numbers with "." as the separator.
std::string AttrValueText(const TVariant& V);
// Writes a cross-out or label-display attribute into the record (false: not such a kind).
bool ApplyCrossOutAttr(TCrossOut& Rec, TGrfAttrKind Kind, const TVariant& Value);
bool ApplyLabelDispAttr(TTextCfg& Rec, TGrfAttrKind Kind, const TVariant& Value);

// The object list typed to graphic objects.
class IGrfObjects : public virtual IInterface {
public:
  virtual Ref<IGrfObject> GetGrfObject(int Index) = 0;
  virtual void SetGrfObject(int Index, const Ref<IGrfObject>& Value) = 0;
  virtual int AddGrf(const Ref<IGrfObject>& Obj) = 0;
  virtual void InsertGrf(int Index, const Ref<IGrfObject>& Obj) = 0;
  virtual Ref<IGrfObject> DeleteGrf(int Index) = 0;
  virtual int RemoveGrf(const Ref<IGrfObject>& Obj) = 0;
  virtual int IndexOfGrf(const Ref<IGrfObject>& Obj) = 0;
};

class TObjectsGrf : public TMapObjects, public virtual IGrfObjects {
public:
  using TMapObjects::TMapObjects;
  Ref<IGrfObject> GetGrfObject(int Index) override {
    return QueryInterface<IGrfObject>(GetObject(Index));
  }
  void SetGrfObject(int Index, const Ref<IGrfObject>& Value) override {
    SetObject(Index, Ref<IMapObject>(Value));
  }
  int AddGrf(const Ref<IGrfObject>& Obj) override { return Add(Ref<IMapObject>(Obj)); }
  void InsertGrf(int Index, const Ref<IGrfObject>& Obj) override { Insert(Index, Ref<IMapObject>(Obj)); }
  Ref<IGrfObject> DeleteGrf(int Index) override { return QueryInterface<IGrfObject>(Delete(Index)); }
  int RemoveGrf(const Ref<IGrfObject>& Obj) override { return Remove(Ref<IMapObject>(Obj)); }
  int IndexOfGrf(const Ref<IGrfObject>& Obj) override { return IndexOf(Ref<IMapObject>(Obj)); }
};

}  // namespace korvi
