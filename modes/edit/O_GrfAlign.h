#pragma once
// The alignment mode (kind omGrfAlign): the selected objects' left edges, horizontal centres or
// right edges, and independently their top edges, vertical centres or bottom edges, are brought to
// those of the reference object (the last of the list), or spread evenly between the first and the
// last object. The mode shows the result and, when accepted, hands the order to its owner, which
// moves each object by AlignTransform and stores it. Edges are those of the working frame (the
// view's angle): on the national grid Y grows to the left and X downwards, so the left edge is
// the larger Y and the top edge the smaller X.

#include <functional>

#include "modes/T_OperatingMode.h"
#include "objects/T_GrfTypes.h"
#include "objects/T_MapObject.h"

namespace korvi {

class IGrfObject;
class IMapProjection;

enum TGrfHorzAlign : std::uint8_t {
  haNone, haAlignLeft, haAlignCenter, haAlignRight, haArrangeLeft, haArrangeCenter, haArrangeRight
};
enum TGrfVertAlign : std::uint8_t {
  vaNone, vaAlignTop, vaAlignCenter, vaAlignBottom, vaArrangeTop, vaArrangeCenter, vaArrangeBottom
};

// The alignment order with the rectangles it is measured by: all objects, the first and the last
// (the reference); Rect's angle is the working frame's.
struct TGrfAlign {
  TGrfHorzAlign HorzAlign = haNone;
  TGrfVertAlign VertAlign = vaNone;
  TMapRectF Rect;
  TMapRectF RectFirst;
  TMapRectF RectLast;
};

using TGrfAlignCallBack = std::function<void(TDBAction Action, bool Ok, const TGrfAlign& Align)>;

class IOMGrfAlign : public virtual IOperatingMode {
public:
  virtual TGrfAlignCallBack FetchCallBack() = 0;
  virtual void PutCallBack(TGrfAlignCallBack Value) = 0;
  virtual TGrfHorzAlign GetHorzAlign() = 0;
  // Writing the order already set switches it off (a button pressed twice).
  virtual void SetHorzAlign(TGrfHorzAlign Value) = 0;
  virtual TGrfVertAlign GetVertAlign() = 0;
  virtual void SetVertAlign(TGrfVertAlign Value) = 0;
  virtual bool GetAllowAcceptObject() = 0;
  virtual void SetAllowAcceptObject(bool Value) = 0;
  virtual void Assign(const Ref<IMapObjects>& Obj, const TGrfDrawCfg& Cfg, const TMapRectF& Rect,
                      const TMapRectF& RectFirst, const TMapRectF& RectLast) = 0;
};

// The move of the object at Index of Count objects by the order. Arranging a single object moves
// nothing: there is no span between a first and a last to spread it over.
TTransformation AlignTransform(const Ref<IGrfObject>& Obj, const TGrfAlign& Align, int Index, const TGrfDrawCfg& Cfg,
                               const Ref<IMapProjection>& Projection, int Count);

class TOmGrfAlign : public TOperatingMode, public virtual IOMGrfAlign {
public:
  TOmGrfAlign(TOperatingModeType ModeType, TDBAction Action);
  ~TOmGrfAlign() override;

  TGrfAlignCallBack FetchCallBack() override { return FCallBack; }
  void PutCallBack(TGrfAlignCallBack Value) override { FCallBack = std::move(Value); }
  TGrfHorzAlign GetHorzAlign() override { return FAlign.HorzAlign; }
  void SetHorzAlign(TGrfHorzAlign Value) override;
  TGrfVertAlign GetVertAlign() override { return FAlign.VertAlign; }
  void SetVertAlign(TGrfVertAlign Value) override;
  bool GetAllowAcceptObject() override { return FAllowAcceptObject; }
  void SetAllowAcceptObject(bool Value) override { FAllowAcceptObject = Value; }
  void Assign(const Ref<IMapObjects>& Obj, const TGrfDrawCfg& Cfg, const TMapRectF& Rect, const TMapRectF& RectFirst,
              const TMapRectF& RectLast) override;

  void SignalActivate(bool Started) override;
  void SignalDeactivate(bool Finished) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;
  bool IsActiveRect() override { return true; }
  TMapRectF ActiveRect(float) override { return FAlign.Rect; }
  TMapCoordF ActiveCoord() override { return {}; }
  bool CanAccept() override;
  void Accept() override;
  bool CanFinish() override;
  bool CanClear() override { return FAlign.HorzAlign != haNone || FAlign.VertAlign != vaNone; }
  void Clear() override;

  const TGrfAlign& Align() const { return FAlign; }
  bool Ok() const { return FOk; }

private:
  bool FActive = false;
  TGrfAlignCallBack FCallBack;
  bool FOk = false;
  TGrfAlign FAlign;
  Ref<IMapObjects> FObj;
  TGrfDrawCfg FCfg;
  bool FAllowAcceptObject = false;
};

}  // namespace korvi
