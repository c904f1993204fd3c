#pragma once
// The identification page of the road network: an identified road lap (level 1), road (level 2)
// or junction (level 3) on its sheet, and a toolbar that copies it and shows and edits its record
// and its documents by the user's rights and the application's modules (3 documents, 29 road
// editing; editing only while the identification mode runs first).

#include <QAction>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolBar>

#include <cstdint>
#include <string>

#include "layers/network/R_RoadLap.h"
#include "modes/Fr_Ident.h"

namespace korvi {

class TTWIdent;

class TRdnIdentFrame : public TIdentFrame {
public:
  explicit TRdnIdentFrame(QWidget* Parent = nullptr);
  void Update(const Ref<IMapObject>& MapObject) override;

  void ShowBtnClick();
  void EditBtnClick();
  void DocumentsShowBtnClick();
  void DocumentsEditBtnClick();

  const TGrfIdt& Idt() const { return FIdt; }
  const TRoadLap& Lap() const { return FLap; }
  const std::string& Road() const { return FRoad; }
  std::int32_t Junction() const { return FJunction; }

  QStackedWidget* PageControl = nullptr;
  QWidget *RoadLapSht = nullptr, *JunctionSht = nullptr, *RoadSht = nullptr;
  QLineEdit *LapNameEdi = nullptr, *LapNumberEdi = nullptr, *LapClassEdi = nullptr, *LapLengthEdi = nullptr;
  QLineEdit *JunctionNameEdi = nullptr, *CharacterEdi = nullptr;
  QLineEdit *RoadNameEdi = nullptr, *RoadClassEdi = nullptr, *StatLengthEdi = nullptr, *TotalLengthEdi = nullptr,
            *MapLengthEdi = nullptr;
  QToolBar* tlbRdn = nullptr;
  QAction *CopyBtn = nullptr, *ShowBtn = nullptr, *EditBtn = nullptr, *DocumentsShowBtn = nullptr,
          *DocumentsEditBtn = nullptr;

private:
  bool AnyDoc();
  TGrfIdt FIdt;
  TRoadLap FLap{};
  std::string FRoad;
  std::int32_t FJunction = 0;
};

// The identification window of the running program, when there is one.
TTWIdent* RdnIdentWindow();
void RegisterRdnIdentFrame(TTWIdent& Window, bool Register);

}  // namespace korvi
