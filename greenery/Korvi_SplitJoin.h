#pragma once
// Split and join of greenery objects: "A_Split" divides a line or area object into two objects
// along the elements the cutting mode lists, "A_Join" merges the selected objects of one level
// into the first. The geometry is edited in the framework's line or area editing mode; when the
// mode finishes, the objects and their attribute records are written in one transaction of the
// work database (new parts and records first, then the replacement of the cut or first object,
// then the deletions), so that a failure leaves the file as it was. Every object taken into a
// split or a join is locked for the user until the work ends, whichever way it ends.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "greenery/Korvi_S_DbFile.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "objects/T_GrfObject.h"

namespace korvi {

class TKorviGrfAppInterface;

// The editing mode's answer: true when the user finished, false when he cancelled; the edited
// object.
using TKorviEditFinished = std::function<void(bool Answer, const Ref<IGrfObject>& Obj)>;

// What split and join reach in the map framework: the work selection, the lock manager, the
// operating modes and the line and area editing modes, the document links, the map windows and
// the message boxes. The program gives the framework's; tests give a double that scripts the
// editing mode.
class IKorviEditHost {
public:
  virtual ~IKorviEditHost() = default;
  // The work selection in its order (the first is the vector layer's first work object).
  virtual std::vector<TGrfIdt> WorkSelection() = 0;
  virtual void SelectionClear() = 0;
  virtual void SelectionInsert(const TGrfIdt& Idt) = 0;
  virtual void SelectionDelete(const TGrfIdt& Idt) = 0;
  virtual std::string ObjectName(const Ref<IGrfObject>& Obj) = 0;
  // The lock manager over the work file's database and table, with the vector layer's
  // own-lock switch.
  virtual bool LockAcquire(const TGrfIdt& Idt, const std::string& Description) = 0;
  virtual bool LockRelease(const TGrfIdt& Idt) = 0;
  virtual std::string LockLastMsg() = 0;
  // Deactivates the running operating modes; false when they refuse.
  virtual bool ModesDeactivate() = 0;
  // Edits the object in the line editing mode (a line) or the area editing mode (an area), in
  // the cutting mode for the split (AllowSplit) and the plain one for the join; Finished is
  // called when the user ends.
  virtual void EditStart(TDBAction Action, const Ref<IGrfObject>& Obj, bool AllowMoreElements, bool AllowSplit,
                         TKorviEditFinished Finished) = 0;
  // The editing mode's automatic joining and reduction of the edited object's elements.
  virtual void EditReduce() = 0;
  // The document links of an object in the work file's link table, application "applic".
  virtual bool DeleteDocumentLinks(const TGrfIdt& Idt) = 0;
  virtual void JustEditedAdd(const TGrfIdt& Idt) = 0;
  virtual void JustEditedClear() = 0;
  virtual void Redraw(const Ref<IGrfObject>& Obj) = 0;
  virtual void RefreshMaps() = 0;
  virtual void ErrorBox(const std::string& Text) = 0;
  virtual void WarningBox(const std::string& Text) = 0;
  // The remembered-answer question of the map messages.
  virtual bool Confirm(const std::string& Key, const std::string& Text) = 0;
  // What a step over the selection reports (the selection iterator's output).
  virtual void Report(const std::string& Text) = 0;
};

// The element indices of the application data value "Split" (";" between them, blanks
// allowed); nothing for a text that is not such a list.
std::optional<std::vector<int>> KorviParseSplitList(const std::string& Text);

// What a split of an object of Count elements does with the "Split" value: Listed[i] tells that
// element i goes to the second part (indices count from 0; indices outside the object are passed
// over).
enum class TSplitPlan : std::uint8_t {
  Ok,
  OneElement,  // nothing to split: the knife made no second element
  BadList,     // the value is no list of element indices
  EmptyPart,   // one of the parts would be left without an element
};
TSplitPlan KorviSplitPlan(const std::string& Text, int Count, std::vector<bool>& Listed);
// Moves the listed elements out of Obj; Part (a duplicate of Obj) keeps only them.
void KorviSplitElements(const Ref<IGrfObject>& Obj, const Ref<IGrfObject>& Part, const std::vector<bool>& Listed);

class TKorviSplitJoin {
public:
  TKorviSplitJoin(TKorviGrfAppInterface* App, IKorviEditHost* Host) : FApp(App), FHost(Host) {}

  // Starts the split of the first work object.
  void Split();
  void SplitFinished(bool Answer, const Ref<IGrfObject>& Obj);
  // Starts the join of the work selection.
  void Join();
  void JoinFinished(bool Answer, const Ref<IGrfObject>& Obj);

  // Join state: the work file, the object being built, the level's table; cleared when the join
  // ends either way.
  Ref<IGrfFile> FJoinFile;
  Ref<IGrfObject> FJoinObj;
  Ref<IKorviGrfDbFile> FJoinDB;

  // The largest selection a join takes.
  static constexpr int JoinLimit = 100;

  // Tests only: called before each write of the finishing transaction with its name ("add",
  // "new record", "replace", "record", "delete", "links", "delete record", and "commit" before the
  // commit); false makes that write count as failed.
  std::function<bool(const std::string& Step)> OnWrite;

private:
  Ref<IGrfFile> WorkFile();
  Ref<IKorviGrfDbFile> LevelTable(std::uint16_t Level, bool CanCreate);
  bool Step(const std::string& Name, bool Done) { return Done && (!OnWrite || OnWrite(Name)); }
  void UnlockJoin();
  void ClearJoin();

  TKorviGrfAppInterface* FApp;
  IKorviEditHost* FHost;
  std::vector<TGrfIdt> FJoinLocked;  // the objects the join has locked
  std::vector<TGrfIdt> FJoinSelection;
};

}  // namespace korvi
