#pragma once
// The common end of the selection dialogs: the objects a dialog found are gathered in a new
// selection of the graphic file (the found set), combined with the current selection as the user
// chose, and after a confirmation they become the current selection. The dialogs reach the vector
// layer only through TSelectSite, which the layer's action module fills, so that they stand below
// the layer's library and run in tests over a bare database.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbaccess/T_JIV.h"
#include "layers/grf/I_SelectFile.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"

class QGroupBox;
class QRadioButton;
class QWidget;

namespace korvi {

class INVLevels;

// What the selection dialogs need of the vector layer.
struct TSelectSite {
  std::string SessionName;  // the database manager's default session
  TJivFullName Active;      // the active graphic file
  TJivFullName Work;        // the work file (the application's internal databases beside it)
  // The current selection, bound to the active file; none without a layer.
  std::function<Ref<ISelectFile>()> Current;
  std::function<void(const Ref<ISelectFile>&)> SetCurrent;
  // Every map window draws its selection again.
  std::function<void()> RedrawSelect;
  // The levels of the active and of the work file.
  std::function<Ref<INVLevels>()> ActiveLevels;
  std::function<Ref<INVLevels>()> WorkLevels;
  // The application's internal databases, in its order.
  std::function<TGrfAppDatabaseRecs()> Databases;
  // The name of a user number (empty when unknown).
  std::function<std::string(std::uint32_t)> UserName;
  // The draw-mask toolbar and the layer display window follow a stored or loaded selection.
  std::function<void(bool Stored)> SelectionsChanged;
};

// How the found set meets the current selection.
enum class TSetOperation { New, Disjunction, Conjunction };

// The three radio buttons every selection dialog carries.
struct TSetOperationRadios {
  QGroupBox* Panel = nullptr;
  QRadioButton* NewRad = nullptr;
  QRadioButton* DisjunctionRad = nullptr;
  QRadioButton* ConjunctionRad = nullptr;
  // "Obhjekty": the load dialog's hint keeps its own spelling.
  static TSetOperationRadios Make(QWidget* Parent, bool LoadDialogHint = false);
  // Adding and intersecting make sense only with something selected.
  void EnableByCurrent(int CurrentCount);
  TSetOperation Operation() const;
};

// A new, empty found set bound and opened on the file (the active one, or the work file).
Ref<ISelectFile> NewFoundSet(const TSelectSite& Site, const TJivFullName& File);

// "Nalezeno 1 234 objektů. Ustavit je jako nový výběr?"; Grouped false writes plain decimals.
std::string FoundQuestion(int Count, bool Grouped);

// Combines the found set with the current selection; nothing found warns. True when the found
// set became the current selection (the dialog may close); false keeps the dialog open.
bool ApplyFoundSet(const TSelectSite& Site, const Ref<ISelectFile>& Found, TSetOperation Operation,
                   bool Grouped = true);
// The combination alone (step of the above, for callers that ask otherwise).
void CombineFoundSet(const TSelectSite& Site, const Ref<ISelectFile>& Found, TSetOperation Operation);

}  // namespace korvi
