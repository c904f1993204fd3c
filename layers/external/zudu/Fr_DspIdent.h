#pragma once
// The identification window's page of a construction-action element: its level and kind, and the
// register data of its action, with the commands to view or edit the action's record.

#include <QLineEdit>

#include <cstdint>

#include "modes/Fr_Ident.h"

class QToolBar;

namespace korvi {

class TLayerDsp;
class TTWIdent;

class TDspIdentFrame : public TIdentFrame {
public:
  explicit TDspIdentFrame(QWidget* Parent = nullptr);
  void Update(const Ref<IMapObject>& MapObject) override;

  // The layer shown (the layer manager's unless set; the tests set it).
  void SetLayer(TLayerDsp* Layer) { FLayer = Layer; }
  std::int32_t Action() const { return FAction; }

  // The commands of the toolbar.
  void ShowDat();
  void EditDat();
  void ShowDoc();
  void EditDoc();

  QLineEdit* EdiLevel;
  QLineEdit* EdiKind;
  QLineEdit* EdiAction;
  QLineEdit* EdiEc;
  QLineEdit* EdiNazev;
  QLineEdit* EdiRok;
  QLineEdit* EdiPorCis;
  QLineEdit* EdiArchCis;
  QLineEdit* EdiDatPrevzeti;
  QLineEdit* EdiDatRealizace;
  QLineEdit* EdiInvestor;
  QToolBar* ToolBar;
  QAction* mniShowDat;
  QAction* mniEditDat;
  QAction* mniShowDoc;
  QAction* mniEditDoc;

protected:
  // The record dialog and the error box (the tests answer them).
  virtual bool ExecuteRecord(struct TZuduDatRec& Rec, bool Edit);
  virtual void ShowError(const std::string& Text);
  virtual void ExecuteDocuments(std::int32_t Action, bool Editable);

private:
  TLayerDsp* Layer();
  void ShowRecord(const struct TZuduDatRec* Rec);

  TLayerDsp* FLayer = nullptr;
  std::int32_t FAction = 0;
};

// Registers the page for the layer kind with the window (false: removes it).
void RegisterDspIdentFrame(TTWIdent& Window, bool Register);

}  // namespace korvi
