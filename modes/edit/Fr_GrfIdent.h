#pragma once
// The page of the identification window for an object of the vector layer: its file, kind, level,
// specif, number and label ("Obecné"), who created and last changed it and when ("Historie"), and
// its detailed description ("Popis"), which is read only when the user opens that page, once per
// shown object. A toolbar beneath adds the object to the layer's selection or takes it out and
// offers the object actions that the action table marks for this page.
//
// It reads the layer's data (work file, levels, selection, the action table), so it lives with the
// editing modes above the layer's data and below the layer, which registers it when it activates.

#include <QAction>

#include "modes/edit/I_OMEdit.h"
#include "modes/Fr_Ident.h"

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTimeEdit;
class QToolBar;

namespace korvi {

class TTWIdent;

class TGrfIdentFrame : public TIdentFrame {
public:
  explicit TGrfIdentFrame(QWidget* Parent = nullptr);

  // Builds the toolbar of object actions and shows the first page.
  void Activate() override;
  // Shows an object of the vector layer (a graphic object; anything else fails).
  void Update(const Ref<IMapObject>& MapObject) override;

  // Loads the description when its page is about to be shown; never refuses the change.
  void PageControlChanging(int NewIndex);
  // Toggles the shown object in the layer's selection.
  void mniSelectClick();
  // Runs an action button's action; after the delete or ungroup action of the table removed the
  // object from its file, the identification mode drops it.
  void OnClick(QAction* Item, QAction* Bound);

  Ref<IGrfObject> Shown() const { return G; }
  bool InfoLoaded() const { return FInfoLoaded; }

  QTabWidget* PageControl = nullptr;
  QWidget* MainSht = nullptr;
  QWidget* HistorySht = nullptr;
  QWidget* DescriptionSht = nullptr;
  QLineEdit* TableNameEdi = nullptr;
  QLineEdit* KindEdi = nullptr;
  QLineEdit* LevelNumberEdi = nullptr;
  QLineEdit* LevelNameEdi = nullptr;
  QLineEdit* SpecifEdi = nullptr;
  QLineEdit* NumberEdi = nullptr;
  QLineEdit* LabelEdi = nullptr;
  QLineEdit* CreationUserEdi = nullptr;
  QDateEdit* dedCreationTime = nullptr;
  QTimeEdit* tedCreationTime = nullptr;
  QLineEdit* UpdateUserEdi = nullptr;
  QDateEdit* dedUpdateTime = nullptr;
  QTimeEdit* tedUpdateTime = nullptr;
  QPlainTextEdit* InfoEdi = nullptr;
  QToolBar* Toolbar = nullptr;
  QAction* mniSelect = nullptr;

private:
  void LoadInfo();
  void AddGap(int Width);

  Ref<IGrfObject> G;
  bool FInfoLoaded = false;
  bool FActivated = false;
};

// Hands the page to the identification window for the vector layer's objects.
void RegisterGrfIdentFrame(TTWIdent& Window);

}  // namespace korvi
