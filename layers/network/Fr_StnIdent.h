#pragma once
// TStnIdentFrame: the street network's page of the identification window. An identified lap
// (level 1), street (level 2) or crossing (level 3) fills its sheet with the register's record as
// the street-network layer gives it, and the page's toolbar selects it, shows and edits its
// record and documents by the user's rights and the application's modules (3 documents, 28
// street editing).

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolBar>

#include "layers/network/I_LayerStnRegister.h"
#include "modes/Fr_Ident.h"

namespace korvi {

class TTWIdent;

class TStnIdentFrame : public TIdentFrame {
public:
  explicit TStnIdentFrame(QWidget* Parent = nullptr);
  void Update(const Ref<IMapObject>& MapObject) override;

  void SelectBtnClick();
  void ShowBtnClick();
  void EditBtnClick();
  void DocumentsShowBtnClick();
  void DocumentsEditBtnClick();
  void DocStreetBtnClick();

  const TGrfIdt& Idt() const { return FIdt; }
  const TStreetLap& Lap() const { return FLap; }

  QStackedWidget* PageControl = nullptr;
  QWidget* StreetLapSht = nullptr;
  QWidget* CrossingSht = nullptr;
  QWidget* StreetSht = nullptr;
  QLineEdit *StreetLapNameEdi = nullptr, *Crossing1Edi = nullptr, *Crossing2Edi = nullptr,
            *CommunicationClassEdi = nullptr, *CommunicationNumberEdi = nullptr, *GidEdi = nullptr,
            *CategoryEdi = nullptr, *edtRoadMgr = nullptr, *FunctionalClassEdi = nullptr, *edtInfo = nullptr,
            *LengthEdi = nullptr;
  QLabel* lblInfo = nullptr;
  QWidget* sepInfo = nullptr;
  QLineEdit *CrossingNameEdi = nullptr, *CrossingNumberEdi = nullptr, *TypEdi = nullptr;
  QLineEdit *StreetNameEdi = nullptr, *StreetNumberEdi = nullptr, *StreetInventoryLengthEdi = nullptr,
            *StreetTotalLengthEdi = nullptr, *StreetMapLengthEdi = nullptr;
  QToolBar* tlbLab = nullptr;
  QAction *SelectBtn = nullptr, *CopyBtn = nullptr, *ShowBtn = nullptr, *EditBtn = nullptr,
          *DocumentsShowBtn = nullptr, *DocumentsEditBtn = nullptr, *DocStreetBtn = nullptr,
          *AutoCreateBtn = nullptr;

private:
  void SetSelected(bool Value);
  // Whether the object has documents in the network's link table (false when it cannot open).
  bool AnyDoc(const TGrfIdt& Idt);
  bool IdentFirst();
  TGrfIdt FIdt;
  TStreetLap FLap{};
};

// The category of a lap's communication class as the page shows it.
std::string StnShowCategory(int CommunicationClass);

// Registers the page for ltStn with the window (none: removes it); the street-network layer calls
// it when it activates and deactivates.
void RegisterStnIdentFrame(TTWIdent& Window, bool Register);
// The same with the running program's identification window, when there is one.
void RegisterStnIdentFrame(bool Register);
// Registers the page with the running program's identification window when that has none: the
// window may be made only after the layer activated.
void EnsureStnIdentFrame();

}  // namespace korvi
