#pragma once
// The group editing mode (kind omEditGroup): one group object, an ordered list of member objects
// of any kind drawn bottom first, edited member by member. The user selects members in the map
// window (a click takes the topmost member under the pointer and repeated clicks at one place the
// ones beneath it; a rubber band toggles all it touches; Shift adds to the selection) and works on
// the selection: a new member or the selected one edited in the editing mode of its kind, members
// moved, turned and scaled or duplicated in the transformation mode, pasted, cut, copied and
// deleted, reordered, clipped by an area drawn in the area mode, converted into elementary
// objects, merged into a nested group or a nested group dissolved. Every change is one undo step
// of the editing base, which keeps the whole group; undo and redo empty the selection.

#include <cstdint>
#include <string>
#include <vector>

#include "modes/edit/O_GrfTran.h"
#include "modes/edit/T_OMEdit.h"

namespace korvi {

class IGrfGroup;

enum class TEGMovingMode : std::uint8_t { mmNone, mmIdent };

class IOMEditGroup : public virtual IOMEdit {
public:
  // A new member of the layer's active kind in its editing mode.
  virtual void Creatiton() = 0;
  // The first selected member in the editing mode of its kind.
  virtual void Editation() = 0;
  virtual void Transformation() = 0;
  virtual void Duplicate() = 0;
  virtual void Convert() = 0;
  virtual void Clip() = 0;
  // The graphic attributes of the selected members, edited at once in one dialog.
  virtual void Attributes() = 0;
  virtual void DoGroup() = 0;
  virtual void Ungroup() = 0;
  virtual bool CanUngroup() = 0;
  virtual void BringToFront() = 0;
  virtual void BringToUp() = 0;
  virtual void BringToDown() = 0;
  virtual void BringToBottom() = 0;
  virtual bool CanBringToTop() = 0;
  virtual bool CanBringToUp() = 0;
  virtual bool CanBringToDown() = 0;
  virtual bool CanBringToBottom() = 0;
  virtual int WorkCount() = 0;
  virtual int ObjectCount() = 0;
};

class TOmEditGroup : public TOMEdit, public virtual IOMEditGroup {
public:
  TOmEditGroup(TOperatingModeType ModeType, TDBAction Action);
  ~TOmEditGroup() override;

  // --- IOMEditGroup ---
  void Creatiton() override;
  void Editation() override;
  void Transformation() override;
  void Duplicate() override;
  void Convert() override;
  void Clip() override;
  void Attributes() override;
  void DoGroup() override;
  void Ungroup() override;
  bool CanUngroup() override;
  void BringToFront() override;
  void BringToUp() override;
  void BringToDown() override;
  void BringToBottom() override;
  bool CanBringToTop() override;
  bool CanBringToUp() override;
  bool CanBringToDown() override;
  bool CanBringToBottom() override;
  int WorkCount() override { return static_cast<int>(FSelect.size()); }
  int ObjectCount() override;

  // --- the operating mode ---
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;
  void SignalActivate(bool Started) override;
  void SignalDeactivate(bool Finished) override;
  TMapRectF ActiveRect(float Angle) override;
  bool IsActiveRect() override;
  TMapCoordF ActiveCoord() override;
  bool CanAccept() override;
  bool CanSelectAll() override { return ObjectCount() > 0; }
  bool CanUnselectAll() override { return !FSelect.empty(); }
  bool CanInvertSelect() override { return ObjectCount() > 0; }
  bool CanCutSelect() override { return !FSelect.empty(); }
  bool CanDeleteSelect() override { return !FSelect.empty(); }
  bool CanCopySelect() override { return !FSelect.empty(); }
  bool CanPasteSelect() override { return true; }
  TSnapTypes CanSnap() override { return 0; }
  void DeleteSelect() override;
  void CutSelect(const Ref<IMapObjects>& ClipBoard) override;
  void CopySelect(const Ref<IMapObjects>& ClipBoard) override;
  void PasteSelect(const Ref<IMapObjects>& ClipBoard) override;
  void Clear() override;
  void SelectAll() override;
  void UnselectAll() override;
  void InvertSelect() override;
  void Undo() override;
  void Redo() override;

  // The selected members' indices, in the order of selection.
  const std::vector<int>& Selection() const { return FSelect; }
  TEGMovingMode MovingMode() const { return FMovingMode; }
  // The questions and the clip's progress; the map's message functions unless a test replaces them.
  std::function<bool(const std::string& Text)> Ask;
  // The dialog "Nastavení grafických atributů" over the members and the layer's work table: true
  // when it wrote the attributes into them. TObjAttributesDlg unless a test replaces it.
  std::function<bool(const TJivFullName& Table, const std::vector<Ref<IGrfObject>>& Objs)> AttributesDialog;

protected:
  void DoOnCreate() override;

private:
  Ref<IGrfGroup> Group();
  TGrfDrawCfg GroupDrawCfg();
  // The frame of the objects at the view angle of the projection.
  TMapRectF FrameOf(const std::vector<Ref<IGrfObject>>& Objects, const Ref<IMapProjection>& Pr,
                    const TGrfDrawCfg& Cfg);
  std::vector<Ref<IGrfObject>> SelectedMembers();
  void SortSelection();
  void UpdateHint();
  void MemberDelete(int Index);
  void MemberInsert(int Index, const Ref<IGrfObject>& Obj);
  // The editing mode of a member kind; omNone for a kind that has none.
  static TOperatingModeType EditModeOfKind(int Kind);
  bool StartKindMode(int Kind, TDBAction Action);
  void SaveCreationAttributes(const Ref<IGrfObject>& Obj);
  Ref<IOMGrfTran> StartTransformation(TDBAction Action);
  void CreationDone(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj);
  void EditationDone(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj);
  void TransformationDone(TDBAction Action, bool Ok, const TTransformation& Tran);
  void DuplicateDone(TDBAction Action, bool Ok, const TTransformation& Tran);
  void PasteDone(TDBAction Action, bool Ok, const TTransformation& Tran);
  void ClipDone(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj);
  void ConvertSelected(bool Memorize);

  struct TIdent {
    TMapCoordF LastPos;
    std::vector<int> Select;
    int Index = 0;
  };

  std::vector<int> FSelect;
  TEGMovingMode FMovingMode = TEGMovingMode::mmNone;
  TMapRectF FRect{};
  TMapCoordF M1, M2;
  bool FSkipConvertMemory = false;
  bool FClipping = false;
  bool FEditation = false;
  TIdent FIdent;
  Ref<IMapObjects> FClipBoard;
};

void RegisterGroupMode(IMapOMD& Omd);

}  // namespace korvi
