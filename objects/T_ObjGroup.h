#pragma once
// tObjGroup (kind 8): an ordered collection of graphic objects of any kind, groups included,
// stored, drawn, identified, transformed and recoloured as one object. It has no geometry of its
// own; its one display record is the own attributes it imposes on duplicates of its members when
// they are drawn. Empty member places (left by SetObjectCount) are never drawn, stored or
// measured; reading refuses groups nested deeper than 64 levels.

#include <vector>

#include "objects/I_ObjKinds.h"
#include "objects/R_DisplayParts.h"
#include "objects/T_ObjLine.h"

namespace korvi {

inline constexpr int GroupMaxDepth = 64;

class IGrfGroup : public virtual IGrfObject, public virtual IObjGroup, public virtual IObjDefsUser {
public:
  virtual std::vector<Ref<IGrfObject>> Members() = 0;
  virtual void SetMembers(const std::vector<Ref<IGrfObject>>& Value) = 0;
  virtual void SetObjectCount(int Value) = 0;
  // The member place itself (empty after SetObjectCount until filled); none for a bad index.
  virtual Ref<IGrfObject> Member(int Index) = 0;
  virtual void SetMember(int Index, const Ref<IGrfObject>& Obj) = 0;
  virtual TOwnAttribs OwnAttribs() = 0;
  virtual void ObjectInsert(const Ref<IGrfObject>& Obj, int Ind) = 0;
  virtual void ObjectDelete(int Ind) = 0;
  virtual void ObjectSwap(int Ind1, int Ind2) = 0;
  virtual void ObjectBringTo(int Ind1, int Ind2) = 0;
  virtual int ObjectFind(const TGrfIdt& Idt) = 0;
  virtual void Reduce(bool ElementsConstruct, double LineMaxResize, double AreaMaxResize) = 0;
  // The capacity of the member array (it grows to 16, then doubles).
  virtual int Capacity() = 0;
};

class tObjGroup : public TGrfObject, public virtual IGrfGroup {
public:
  tObjGroup();
  std::string ClassName() override { return "tObjGroup"; }
  void Clear() override;
  void Assign(const Ref<IMapObject>& Source) override;
  void ClearDisplay() override { FOwn = DefaultOwnAttribs(); }
  void ClearDescription() override;

  // The canvases' contract.
  void ObjectAdd(const Ref<IGrfObjectCore>& Obj) override;
  int ObjectCount() override { return static_cast<int>(FCount); }
  Ref<IGrfObjectCore> Objects(int Index) override;

  std::vector<Ref<IGrfObject>> Members() override;
  void SetMembers(const std::vector<Ref<IGrfObject>>& Value) override;
  void SetObjectCount(int Value) override;
  Ref<IGrfObject> Member(int Index) override;
  void SetMember(int Index, const Ref<IGrfObject>& Obj) override;
  TOwnAttribs OwnAttribs() override { return FOwn; }
  void SetOwnAttribs(const TOwnAttribs& Value) override;
  void ObjectInsert(const Ref<IGrfObject>& Obj, int Ind) override;
  void ObjectDelete(int Ind) override;
  void ObjectSwap(int Ind1, int Ind2) override;
  void ObjectBringTo(int Ind1, int Ind2) override;
  int ObjectFind(const TGrfIdt& Idt) override;
  void Reduce(bool ElementsConstruct, double LineMaxResize, double AreaMaxResize) override;
  int Capacity() override { return static_cast<int>(FObjects.size()); }
  void ChangeDefs(void* Cookie, bool& Abort, const TGrfObjChanDefs& CallBack) override;

  TGrfAttrKinds AttrKinds() override;
  TVariant GetAttributeByKind(TGrfAttrKind Kind) override;
  void SetAttributeByKind(TGrfAttrKind Kind, const TVariant& Value) override;
  std::string GetStyle(std::int32_t) override { return {}; }
  void SetStyle(std::int32_t Theme, const std::string& Value) override;
  TGrfStyles Styles() override { return {}; }
  void SetStyles(const TGrfStyles& Value) override;
  void LoadAttributes(const Ref<ICfgStorage>& Cfg, const std::string& Section,
                      const TGrfAttrFamilies& Families) override;
  void SaveAttributes(const Ref<ICfgStorage>& Cfg, const std::string& Section) override;
  void LoadDisplay(TGrfReader& Data) override;
  void SaveDisplay(TGrfWriter& Data) override;
  void LoadDescription(TGrfReader& Data) override;
  void SaveDescription(TGrfWriter& Data) override;
  void LoadDescriptionXML(const Ref<IXmlNode>& ObjNode) override;
  void SaveDescriptionXML(const Ref<IXmlNode>& ObjNode) override;

  TMapRectF Rect(float Angle) override;
  TMapRectF ContourRect(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg, double Angle) override;
  TLines BasicContour() override;
  double InArea(const TLines& Area) override;
  double Overlap(const Ref<IGrfObject>&) override { return 0; }
  double LineLength() override;
  double AreaSize() override;
  void Transformation(const TTransformation& Tran) override;
  void ChangePalette(const TPalette& OldPalette, const TPalette& NewPalette) override;
  TPileElements AsPileElements() override;
  void ForObjects(const TGrfReadProc& Proc) override;

  void DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) override;
  void DrawSample(IMapCanvas* MC) override;

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new tObjGroup()); }
  void PutLayerType(TLayerType Value) override;
  void PutTable(const TJivFullName& Value) override;
  bool ExistDisplay() override { return !SameOwnAttribs(FOwn, DefaultOwnAttribs()); }
  bool ExistDescription() override;
  void InfoDisplay(TStringList& Lines) override;
  void InfoDescription(TStringList& Lines) override;

private:
  void Prepare(const Ref<IGrfObject>& Obj);
  void Grow();
  // The members that are there, in order.
  template <class F>
  void Each(F Proc) {
    for (std::size_t i = 0; i < FCount; ++i)
      if (FObjects[i]) Proc(FObjects[i]);
  }

  TOwnAttribs FOwn;
  std::vector<Ref<IGrfObject>> FObjects;
  std::size_t FCount = 0;
};

}  // namespace korvi
