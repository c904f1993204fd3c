#include "ui/T_xForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "ui/I_MapInterface.h"
#include "ui/R_CommLib.h"
#include "ui/T_AplikRes.h"
#include "ui/R_ThemeIcons.h"

namespace korvi {

namespace {

QPointer<QWidget> TheMainForm;
bool Minimizing = false;

QFont SystemDialogFont() {
  return QFont(QString::fromUtf8(FontInstalled("Tahoma") ? "Tahoma" : "MS Sans Serif"), 8);
}

// Every window of the application goes to the task bar.
void MinimizeApplication() {
  if (Minimizing) return;
  Minimizing = true;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !w->isMinimized()) w->showMinimized();
  Minimizing = false;
}

}  // namespace

QWidget* MainForm() { return TheMainForm.data(); }
void SetMainForm(QWidget* Form) { TheMainForm = Form; }

std::string ClassNameOf(const QObject* Object) {
  return Object ? ClassNameOf(Object->metaObject()->className()) : std::string();
}

std::string ClassNameOf(const char* QualifiedName) {
  std::string name = QualifiedName ? QualifiedName : "";
  const std::string ns = "korvi::";
  if (name.compare(0, ns.size(), ns) == 0) name.erase(0, ns.size());
  return name;
}

// --- TFormStorage ------------------------------------------------------------------------------

namespace {

// The last part of a qualified name ("TFoo" of "korvi::(anonymous namespace)::TFoo").
std::string PlacementLastName(const std::string& Name) {
  const std::size_t at = Name.rfind("::");
  return at == std::string::npos ? Name : Name.substr(at + 2);
}

// The section of a form's placement: its class name. A class without a meta-object of its own
// answers its nearest base's name through Qt, so every such dialog would share the base's section;
// the dynamic type names the class itself. A class with its own meta-object keeps the name Qt gives
// it, which is what earlier runs stored.
std::string PlacementClassName(const QWidget* Form) {
  if (!Form) return std::string();
  const std::string meta = ClassNameOf(Form);
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(typeid(*Form).name(), nullptr, nullptr, &status), std::free);
  if (status != 0 || !demangled) return meta;
  std::string dynamic = demangled.get();
  if (PlacementLastName(dynamic) == PlacementLastName(meta)) return meta;
  for (const std::string prefix : {"korvi::", "(anonymous namespace)::"})
    for (std::size_t at; (at = dynamic.find(prefix)) != std::string::npos;) dynamic.erase(at, prefix.size());
  return dynamic;
}

}  // namespace

std::string TFormStorage::Section() const { return FSection.empty() ? PlacementClassName(FForm) : FSection; }

Ref<IMapCfgStorage> TFormStorage::Storage() const { return FUseCfg ? MapCfgDyn() : RegistryCfgStorage(); }

void TFormStorage::RestoreFormPlacement() {
  Ref<IMapCfgStorage> cfg = Storage();
  if (!FActive || !cfg || !FForm) return;
  const std::string s = Section();
  if (!cfg->KeyExists(s, "Left") || !cfg->KeyExists(s, "Top")) return;
  QRect g = FForm->geometry();
  int left = cfg->ReadInteger(s, "Left", g.x());
  int top = cfg->ReadInteger(s, "Top", g.y());
  const bool sizeable = FForm->minimumSize() != FForm->maximumSize();
  int width = sizeable ? cfg->ReadInteger(s, "Width", g.width()) : g.width();
  int height = sizeable ? cfg->ReadInteger(s, "Height", g.height()) : g.height();
  // Keep the window reachable when the screens have changed since.
  if (QScreen* screen = QGuiApplication::screenAt(QPoint(left + 10, top + 10)); !screen) {
    if (QScreen* p = QGuiApplication::primaryScreen()) {
      QRect a = p->availableGeometry();
      left = a.x() + std::max(0, (a.width() - width) / 2);
      top = a.y() + std::max(0, (a.height() - height) / 2);
    }
  }
  FForm->setGeometry(left, top, width, height);
  if (sizeable && cfg->ReadInteger(s, "State", 0) == 2) FForm->setWindowState(Qt::WindowMaximized);
}

void TFormStorage::SaveFormPlacement() {
  Ref<IMapCfgStorage> cfg = Storage();
  if (!FActive || !cfg || !FForm) return;
  const std::string s = Section();
  QRect g = FForm->isMaximized() ? FForm->normalGeometry() : FForm->geometry();
  cfg->WriteInteger(s, "Left", g.x());
  cfg->WriteInteger(s, "Top", g.y());
  cfg->WriteInteger(s, "Width", g.width());
  cfg->WriteInteger(s, "Height", g.height());
  cfg->WriteInteger(s, "State", FForm->isMaximized() ? 2 : 0);
}

int TFormStorage::StoredValue(const std::string& Name, int Default) const {
  Ref<IMapCfgStorage> cfg = Storage();
  return cfg ? cfg->ReadInteger(Section(), Name, Default) : Default;
}

void TFormStorage::SetStoredValue(const std::string& Name, int Value) {
  if (Ref<IMapCfgStorage> cfg = Storage()) cfg->WriteInteger(Section(), Name, Value);
}

// --- TxForm ------------------------------------------------------------------------------------

TxForm::TxForm(QWidget* Owner) : QDialog(Owner), FFormStorage(this) {
  setFont(SystemDialogFont());
  resize(307, 200);
  // Placements go to the registry stand-in unless start-up chose the configuration store.
  FFormStorage.SetUseCfg(UseCfgFormPlacement());
}

TxForm::~TxForm() = default;

bool TxForm::ExecuteInstance(const std::function<TxForm*()>& Create, const std::string& ClassName) {
  std::unique_ptr<TxForm> form;
  try {
    form.reset(Create());
    return form->ShowModalEx();
  } catch (const EAbort&) {
    return false;  // the silent abort is never shown
  } catch (const std::exception& e) {
    ShowUnexpectedException(form ? form->ClassName() : ClassName, e);
    return false;
  }
}

bool TxForm::ShowModalEx() {
  BeforeShowModal();
  const int r = exec();
  return ModalResultOk(r);
}

void TxForm::SetModalResult(int Value) {
  if (Value != mrNone) done(Value);
}

void TxForm::reject() { done(mrCancel); }

void TxForm::showEvent(QShowEvent* Event) {
  if (!FPlacementRestored && !Event->spontaneous()) {
    FPlacementRestored = true;
    FFormStorage.RestoreFormPlacement();
  }
  QDialog::showEvent(Event);
  // The dialog fills its controls once it is on screen and the events pending now are done.
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) AfterShow();
  });
}

void TxForm::hideEvent(QHideEvent* Event) {
  if (!Event->spontaneous()) FFormStorage.SaveFormPlacement();
  QDialog::hideEvent(Event);
}

void TxForm::changeEvent(QEvent* Event) {
  QDialog::changeEvent(Event);
  if (Event->type() == QEvent::WindowStateChange && isMinimized() && !Minimizing) MinimizeApplication();
}

// --- TxFrame -----------------------------------------------------------------------------------

namespace {

// The window of TxFrame::Execute: asks the frame before closing.
class TFrameForm : public QDialog {
public:
  explicit TFrameForm(QWidget* Parent) : QDialog(Parent) {}
  TxFrame* Frame = nullptr;

protected:
  void closeEvent(QCloseEvent* Event) override {
    bool canClose = true;
    if (Frame) Frame->CloseQuery(this, canClose);
    if (canClose)
      QDialog::closeEvent(Event);
    else
      Event->ignore();
  }
  void reject() override {
    bool canClose = true;
    if (Frame) Frame->CloseQuery(this, canClose);
    if (canClose) done(mrCancel);
  }
};

}  // namespace

TxFrame::TxFrame(QWidget* Parent) : QFrame(Parent) {
  resize(128, 32);
  setFont(SystemDialogFont());
  setFocusPolicy(Qt::TabFocus);
}

TxFrame::~TxFrame() = default;

void TxFrame::Free() {
  if (!FDestroyed) {
    FDestroyed = true;
    DoOnDestroy();
  }
  delete this;
}

bool TxFrame::ExecuteFrame(const std::function<TxFrame*(QWidget*)>& Create, const std::string& aCaption) {
  TFrameForm form(MainForm());
  TxFrame* frame = nullptr;
  struct TFreeFrame {
    TxFrame*& Frame;
    ~TFreeFrame() {
      if (Frame) Frame->Free();
    }
  } freeFrame{frame};
  frame = Create(&form);
  form.Frame = frame;
  auto* layout = new QVBoxLayout(&form);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame);
  form.resize(frame->width(), frame->height());
  form.setWindowTitle(QString::fromStdString(aCaption));
  form.setSizeGripEnabled(true);
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    QRect g = s->geometry();
    form.move((g.width() - form.width()) / 2, (g.height() - form.height()) / 2);
  }
  const int r = form.exec();
  form.Frame = nullptr;
  return r == mrOk;
}

void TxFrame::PlaceEmbedded(TxFrame* Frame, QWidget* Parent, int X, int Y) {
  const quint32 n = QRandomGenerator::global()->bounded(2147483647u);
  Frame->setObjectName(QString::fromStdString(Frame->ClassName()) + QString::number(n));
  Frame->move(X, Y);
  if (Parent && Parent->isVisible()) Frame->show();
}

void TxFrame::showEvent(QShowEvent* Event) {
  QFrame::showEvent(Event);
  DoOnShow();
}

void TxFrame::hideEvent(QHideEvent* Event) {
  QFrame::hideEvent(Event);
  DoOnHide();
}

// --- TMapActionModule --------------------------------------------------------------------------

TMapActionModule::TMapActionModule(QObject* Owner) : QObject(Owner) {}

TMapActionModule::~TMapActionModule() = default;

QAction* TMapActionModule::AddAction(const std::string& Name, const std::string& Caption, int ImageIndex) {
  auto* action = new QAction(QString::fromStdString(Caption), this);
  action->setObjectName(QString::fromStdString(Name));
  if (ImageIndex >= 0) {
    if (TAplikRes* res = AplikRes()) action->setIcon(res->Images.Icon(ImageIndex));
  }
  ApplyCommandIcon(action);
  FActions.push_back(action);
  return action;
}

void TMapActionModule::RegisterActions() {
  Ref<IMapActions> registry = MapActions();
  if (!registry) return;
  for (QAction* a : FActions) registry->RegisterAction(a);
}

}  // namespace korvi
