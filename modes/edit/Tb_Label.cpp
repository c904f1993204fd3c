#include "modes/edit/Tb_Label.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QStyle>
#include <QToolButton>

#include <cmath>

#include "base/R_CoordText.h"
#include "base/R_GlobalFlags.h"
#include "base/R_Geom.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "modes/edit/O_GrfLabel.h"
#include "modes/edit/Tb_ActiveLevel.h"
#include "rtl/SysUtils.h"
#include "shell/gui/MapGUI.h"
#include "ui/I_MapInterface.h"
#include "ui/I_MapToolBar.h"

namespace korvi {

namespace {

// The view modes that the start button ends before it starts or ends the label mode.
constexpr TOperatingModeTypes LabelViewModes = ModeBit(omZoom) | ModeBit(omMoveView) | ModeBit(omRotateView) |
                                               ModeBit(omScaleView) | ModeBit(omSkewView) |
                                               ModeBit(omMeasureDistance) | ModeBit(omIdent);

// Busy flag of a view operation in progress.
constexpr std::uint8_t ViewBusyFlag = 2;

// An offset as the boxes show it: to the nearest centimetre, ties to the even one.
std::string LabelOffsetText(double Value) { return FloatToStr(std::nearbyint(Value * 100) / 100); }

struct TUpdatedGuard {
  bool& Flag;
  explicit TUpdatedGuard(bool& F) : Flag(F) { Flag = true; }
  ~TUpdatedGuard() { Flag = false; }
};

}  // namespace

TTBGrfLabel::TTBGrfLabel(QWidget* Owner) : TMapGUIToolBar(Owner) {}

QAction* TTBGrfLabel::NewButton(const char* Name, const char* Caption, std::function<void()> OnClick) {
  auto* a = new QAction(QString::fromUtf8(Caption), this);
  a->setObjectName(Name);
  a->setToolTip(a->text());
  a->setStatusTip(a->text());
  QObject::connect(a, &QAction::triggered, this, [OnClick = std::move(OnClick)] { OnClick(); });
  FOwn[Name] = a;
  TBActions.push_back(a);
  return a;
}

void TTBGrfLabel::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  QToolBar* tb = ToolBar();
  tb->addAction(NewButton("PlaceLabelBtn", "Umístění textové popisky", [this] { A_GrfLabelExecute(); }));
  FTextLbl = tb->addWidget(new QLabel(QStringLiteral("Text"), tb));
  FTextCmb = new QLineEdit(tb);
  FTextCmb->setObjectName("TextCmb");
  FTextCmb->setFrame(false);
  FTextButton = FTextCmb->addAction(tb->style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                    QLineEdit::TrailingPosition);
  FTextButton->setObjectName("TextCmbButton");
  FTextButton->setToolTip(QStringLiteral("…"));
  QObject::connect(FTextButton, &QAction::triggered, this, [this] { TextCmbButtonClick(); });
  QObject::connect(FTextCmb, &QLineEdit::textChanged, this, [this] { TextCmbButtonChange(); });
  tb->addWidget(FTextCmb);

  tb->addWidget(new QLabel(QStringLiteral(" dY "), tb));
  FDYEdi = new QLineEdit(tb);
  FDYEdi->setObjectName("DYEdi");
  FDYEdi->setFixedWidth(40);
  QObject::connect(FDYEdi, &QLineEdit::editingFinished, this, [this] { DYEdiAcceptText(FDYEdi->text().toStdString()); });
  tb->addWidget(FDYEdi);
  tb->addWidget(new QLabel(QStringLiteral(" dX "), tb));
  FDXEdi = new QLineEdit(tb);
  FDXEdi->setObjectName("DXEdi");
  FDXEdi->setFixedWidth(40);
  QObject::connect(FDXEdi, &QLineEdit::editingFinished, this, [this] { DXEdiAcceptText(FDXEdi->text().toStdString()); });
  tb->addWidget(FDXEdi);
  tb->addWidget(new QLabel(QString::fromUtf8("Natočení"), tb));
  FRotEdi = new QDoubleSpinBox(tb);
  FRotEdi->setObjectName("RotEdi");
  // No limits: the value is brought into a full turn when it is written into the mode.
  FRotEdi->setRange(-1e9, 1e9);
  FRotEdi->setDecimals(1);
  FRotEdi->setSingleStep(5);
  QObject::connect(FRotEdi, &QDoubleSpinBox::valueChanged, this, [this](double v) { RotEdiValueChange(v); });
  tb->addWidget(FRotEdi);

  QAction* show = NewButton("A_GrfLabelShow", "Zobrazovat", [this] { A_GrfLabelShowExecute(); });
  show->setToolTip(QString::fromUtf8("Zobrazovat/skrýt popisku"));
  show->setStatusTip(show->toolTip());
  show->setProperty("Category", QString::fromUtf8("Režimy\\Umístění popisky"));
  show->setProperty("ImageIndex", 15);
  tb->addAction(show);
  tb->addAction(NewButton("ClearBtn", "Přesune popisku zpět do středu objektu", [this] { A_GrfLabelClearExecute(); }));
  tb->addSeparator();
  QAction* accept = NewButton("AcceptBtn", "Potvrzení zadání popisky", [] {
    if (Ref<IMapOMD> omd = ViewOMD(); omd && omd->ActiveMode() == omGrfLabel && omd->CanAccept()) omd->Accept();
  });
  // Enter belongs to the edit boxes while the button is unbound; the shell's accept action
  // brings its own key when the button is bound to it.
  tb->addAction(accept);
  tb->addAction(NewButton("CancelBtn", "Zrušit", [] {
    if (Ref<IMapOMD> omd = ViewOMD(); omd && omd->ActiveMode() == omGrfLabel) omd->ModeDeactivate(omGrfLabel);
  }));
}

void TTBGrfLabel::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Editace textové popisky"));
  // A long row of edits: only the top and the bottom edge, at the bottom by default.
  SetDockableTo(0x3u);
  SetCurrentDock(1);
  SetDockPlace(2, 0);
  SetImageIndex(151);
  SetDefaultVisible(false);
  SetDependentModes(ModeBit(omGrfLabel));
}

void TTBGrfLabel::Bind(const std::string& ItemName, const std::string& ActionName) {
  Ref<IMapActions> registry = MapActions();
  QAction* action = registry && !ActionName.empty() ? registry->Find(ActionName) : nullptr;
  if (!action) return;
  QAction* current = Item(ItemName);
  if (current == action) return;
  ToolBar()->insertAction(current, action);
  ToolBar()->removeAction(current);
  FBound[ItemName] = action;
}

void TTBGrfLabel::Activate() {
  Bind("PlaceLabelBtn", DbActionDef(dbaPlaceLabel).Name);
  Bind("AcceptBtn", "A_AcceptMode");
  Bind("CancelBtn", "A_CancelMode");
  Bind("ClearBtn", "A_ClearMode");
  // The hints of the toolbar stand over those of the shared actions.
  if (QAction* a = FBound.count("AcceptBtn") ? FBound["AcceptBtn"] : nullptr)
    if (auto* b = qobject_cast<QToolButton*>(ToolBar()->widgetForAction(a)))
      b->setToolTip(QString::fromUtf8("Potvrzení zadání popisky"));
  if (QAction* a = FBound.count("ClearBtn") ? FBound["ClearBtn"] : nullptr)
    if (auto* b = qobject_cast<QToolButton*>(ToolBar()->widgetForAction(a)))
      b->setToolTip(QString::fromUtf8("Přesune popisku zpět do středu objektu"));
}

QAction* TTBGrfLabel::Item(const std::string& Name) const {
  if (auto it = FBound.find(Name); it != FBound.end()) return it->second;
  auto it = FOwn.find(Name);
  return it == FOwn.end() ? nullptr : it->second;
}

void TTBGrfLabel::RefreshCfg() {
  TMapGUIToolBar::RefreshCfg();
  const int size = ControlSize() > 0 ? ControlSize() : 100;
  FTextCmb->setFixedSize(160 * size / 100, 19 * size / 100);
  QFont f = FTextCmb->font();
  f.setPointSize(std::max(1, 8 * size / 100));
  FTextCmb->setFont(f);
}

Ref<IOMGrfLabelEdit> TTBGrfLabel::LabelMode() const {
  Ref<IMapOMD> omd = ViewOMD();
  return omd ? QueryInterface<IOMGrfLabelEdit>(omd->GetRunningMode(omGrfLabel)) : nullptr;
}

void TTBGrfLabel::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  Ref<IMapOMD> omd = ViewOMD();
  const bool labelActive = omd && omd->ActiveMode() == omGrfLabel;
  const bool active = labelActive && !TestGlobalFlag(ViewBusyFlag);
  Ref<IOMGrfLabelEdit> mode = LabelMode();

  for (const char* name : {"AcceptBtn", "CancelBtn", "ClearBtn"}) {
    QAction* a = Item(name);
    const bool enabled = a->isEnabled() && labelActive;
    if (FBound.count(name)) {
      // The shared action stays as its owner keeps it; only this toolbar's button follows the mode.
      if (QWidget* w = ToolBar()->widgetForAction(a)) w->setEnabled(enabled);
    } else {
      a->setEnabled(labelActive);
    }
  }
  QAction* show = Item("A_GrfLabelShow");
  show->setEnabled(active);
  show->setProperty("ImageIndex", !mode || mode->GetShow() ? 15 : 19);
  FTextCmb->setEnabled(active && mode && mode->GetAllowEditText());
  FDYEdi->setEnabled(active);
  FDXEdi->setEnabled(active);
  FRotEdi->setEnabled(active);

  TUpdatedGuard guard(FUpdated);
  if (!mode) {
    FTextCmb->clear();
    FDYEdi->clear();
    FDXEdi->clear();
    FDYText.clear();
    FDXText.clear();
    FRotEdi->setValue(0);
    return;
  }
  const QString text = QString::fromStdString(mode->GetText());
  if (text != FTextCmb->text()) {
    FTextCmb->setText(text);
    // A new label's text is ready to be typed over.
    if (ToolBar()->isVisible() && FTextCmb->isEnabled()) {
      FTextCmb->setFocus();
      FTextCmb->selectAll();
    }
  }
  FDYText = LabelOffsetText(mode->GetMoveY());
  FDXText = LabelOffsetText(mode->GetMoveX());
  FDYEdi->setText(QString::fromStdString(FDYText));
  FDXEdi->setText(QString::fromStdString(FDXText));
  FRotEdi->setValue(AngleFromRad(afDeg, mode->GetRotation()));
}

void TTBGrfLabel::A_GrfLabelExecute() {
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd || !omd->ModesDeactivate(LabelViewModes)) return;
  if (omd->GetIsRunning(omGrfLabel))
    omd->ModeDeactivate(omGrfLabel);
  else if (Ref<ILayerGrfApp> layer = ActiveGrfLayer())
    layer->PlaceLabel();
}

void TTBGrfLabel::A_GrfLabelShowExecute() {
  if (Ref<IOMGrfLabelEdit> mode = LabelMode()) mode->SetShow(!mode->GetShow());
  UpdateControls();
}

void TTBGrfLabel::A_GrfLabelClearExecute() {
  if (Ref<IOMGrfLabelEdit> mode = LabelMode()) mode->Clear();
  UpdateControls();
}

void TTBGrfLabel::TextCmbButtonChange() {
  if (FUpdated) return;
  if (Ref<IOMGrfLabelEdit> mode = LabelMode()) mode->SetText(FTextCmb->text().toStdString());
  UpdateControls();
}

void TTBGrfLabel::TextCmbButtonClick() {
  Ref<IOMGrfLabelEdit> mode = LabelMode();
  std::string text = mode ? mode->GetText() : std::string();
  std::unique_ptr<IInputEditDlg> dlg = CreateInputEditDlg(ToolBar());
  dlg->AddMemo("Text", 200, 0, text, 100);
  if (dlg->Execute("Parametry") && mode) mode->SetText(text);
  UpdateControls();
}

bool TTBGrfLabel::AcceptOffset(QLineEdit* Box, const std::string& Text, bool Y) {
  double value = 0;
  if (!TryStrToFloat(Text, value)) {
    Box->setText(QString::fromStdString(Y ? FDYText : FDXText));
    return false;
  }
  (Y ? FDYText : FDXText) = Text;
  if (Ref<IOMGrfLabelEdit> mode = LabelMode()) Y ? mode->SetMoveY(value) : mode->SetMoveX(value);
  return true;
}

bool TTBGrfLabel::DYEdiAcceptText(const std::string& Text) { return AcceptOffset(FDYEdi, Text, true); }

bool TTBGrfLabel::DXEdiAcceptText(const std::string& Text) { return AcceptOffset(FDXEdi, Text, false); }

void TTBGrfLabel::RotEdiValueChange(double Degrees) {
  if (FUpdated) return;
  Ref<IOMGrfLabelEdit> mode = LabelMode();
  if (!mode) return;
  mode->SetRotation(static_cast<float>(NormalizeAngle(AngleToRad(afDeg, Degrees))));
}

void RegisterLabelToolBar(TMapGUI& Gui) {
  Gui.RegisterToolBar(TTBGrfLabel::StaticClassName, [](QWidget* o) { return new TTBGrfLabel(o); });
}

}  // namespace korvi
