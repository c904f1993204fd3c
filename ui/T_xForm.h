#pragma once
// The three bases of the system's windows: TxForm for every dialog, TxFrame for every frame that
// is embedded in a window or shown on its own, and TMapActionModule for every module that holds a
// component's commands. They fix how a dialog is run and how its errors reach the user, the hooks
// a frame or a module overrides, and the order in which the application shell drives modules.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QFrame>
#include <QObject>
#include <QPointer>

#include "rtl/Exceptions.h"
#include "rtl/Interfaces.h"
#include "ui/I_MapCfg.h"
#include "ui/R_Msg.h"

class QAction;

namespace korvi {

class IRightsReg;  // the rights registry of the rights subsystem
class IRightsMgr;  // the rights manager of the rights subsystem

// The application's main window: owner of dialogs and modules; none before the shell sets it.
QWidget* MainForm();
void SetMainForm(QWidget* Form);

// A class name as people read it: without the namespace ("TCollisionDlg").
std::string ClassNameOf(const QObject* Object);
std::string ClassNameOf(const char* QualifiedName);

// The placement of a window kept between runs: position, size and state, plus named stored
// values, in the section of the form's class name. The store is the session's configuration store
// while UseCfgFormPlacement is on, otherwise the per-user store; without a store nothing is kept.
class TFormStorage {
public:
  explicit TFormStorage(QWidget* Form) : FForm(Form) {}
  std::string Section() const;
  void SetSection(const std::string& Value) { FSection = Value; }
  bool Active() const { return FActive; }
  void SetActive(bool Value) { FActive = Value; }
  // Chooses the store: the configuration store or the per-user store.
  void SetUseCfg(bool Value) { FUseCfg = Value; }
  bool UseCfg() const { return FUseCfg; }
  Ref<IMapCfgStorage> Storage() const;

  void RestoreFormPlacement();
  void SaveFormPlacement();
  int StoredValue(const std::string& Name, int Default) const;
  void SetStoredValue(const std::string& Name, int Value);

private:
  QWidget* FForm;
  std::string FSection;
  bool FActive = true;
  bool FUseCfg = false;
};

// The base of every dialog. Dialogs are built in code with Qt layouts; the base gives them the
// system's look (Tahoma 8 pt), keeps their placement, calls AfterShow once they are on screen and
// runs them through Execute, which turns an escaping exception into the error box.
class TxForm : public QDialog {
  Q_OBJECT
public:
  explicit TxForm(QWidget* Owner = nullptr);
  ~TxForm() override;

  // Creates a dialog of class TForm (owned by the main form), shows it modally through
  // ShowModalEx and frees it. An escaping Exception or std::exception, EMsg included, is shown as
  // "Neočekávaná chyba v modulu <class>!" and gives false; the silent EAbort gives false unseen.
  template <class TForm = TxForm>
  static bool Execute() {
    return ExecuteInstance([]() -> TxForm* { return new TForm(MainForm()); },
                           ClassNameOf(TForm::staticMetaObject.className()));
  }
  static bool ExecuteInstance(const std::function<TxForm*()>& Create, const std::string& ClassName);

  // BeforeShowModal, the modal loop, then ModalResultOk of the result.
  virtual bool ShowModalEx();
  virtual void BeforeShowModal() {}
  virtual bool ModalResultOk(int ModalResult) { return ModalResult == mrOk; }
  // Called once the form is on screen and pending events are processed: dialogs fill their
  // controls here.
  virtual void AfterShow() {}

  std::string ClassName() const { return ClassNameOf(this); }
  TFormStorage& FormStorage() { return FFormStorage; }
  // The modal result so far (mrNone while the dialog runs undecided).
  int ModalResult() const { return result(); }
  // Ends the modal loop with Value (mrNone does nothing).
  void SetModalResult(int Value);

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void reject() override;  // Esc and the close button: mrCancel

private:
  TFormStorage FFormStorage;
  bool FPlacementRestored = false;
};

// The base of every frame. DoOnCreate runs once the frame is built by Create, Embed or Execute,
// DoOnDestroy when it is released by Free (or by the window of Execute), DoOnShow and DoOnHide
// when its visibility changes.
class TxFrame : public QFrame {
  Q_OBJECT
public:
  explicit TxFrame(QWidget* Parent = nullptr);
  ~TxFrame() override;

  virtual void DoOnCreate() {}
  virtual void DoOnDestroy() {}
  virtual void DoOnShow() {}
  virtual void DoOnHide() {}
  virtual void CloseQuery(QObject* Sender, bool& CanClose) { CanClose = true; }

  // Builds a frame of class TFrame and calls DoOnCreate.
  template <class TFrame>
  static TFrame* Create(QWidget* Parent) {
    auto* f = new TFrame(Parent);
    f->DoOnCreate();
    return f;
  }
  // Calls DoOnDestroy once and deletes the frame.
  void Free();

  // Shows a frame of class TFrame alone in a sizeable window titled aCaption, centred on the
  // screen; true when the window ends with mrOk. Exceptions pass on.
  template <class TFrame>
  static bool Execute(const std::string& aCaption) {
    return ExecuteFrame([](QWidget* parent) -> TxFrame* { return Create<TFrame>(parent); }, aCaption);
  }
  static bool ExecuteFrame(const std::function<TxFrame*(QWidget*)>& Create, const std::string& aCaption);

  // Builds a frame of class TFrame in Parent at (X, Y), named after its class and a random number
  // so that several frames of one class can live in one owner. Owner only names the owner.
  template <class TFrame>
  static TFrame* Embed(QObject* Owner, QWidget* Parent, int X, int Y) {
    auto* f = Create<TFrame>(Parent);
    PlaceEmbedded(f, Parent, X, Y);
    return f;
  }
  template <class TFrame>
  static TFrame* Embed(QWidget* Client, int X, int Y) {
    return Embed<TFrame>(Client, Client, X, Y);
  }

  std::string ClassName() const { return ClassNameOf(this); }

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

private:
  static void PlaceEmbedded(TxFrame* Frame, QWidget* Parent, int X, int Y);
  bool FDestroyed = false;
};

// The base of every action module: a holder of a component's commands. Its actions get their
// pictures from the shared button images and are registered with the shell's action registry,
// in list order, when the module is made by Create.
class TMapActionModule : public QObject {
  Q_OBJECT
public:
  explicit TMapActionModule(QObject* Owner = nullptr);
  ~TMapActionModule() override;

  // Builds a module of class TModule and registers its actions.
  template <class TModule>
  static TModule* Create(QObject* Owner) {
    auto* m = new TModule(Owner);
    m->RegisterActions();
    return m;
  }

  // A new action of the module: object name Name, text Caption, picture ImageIndex of the shared
  // button images (none for -1).
  QAction* AddAction(const std::string& Name, const std::string& Caption, int ImageIndex = -1);
  const std::vector<QAction*>& Actions() const { return FActions; }

  virtual void UpdateActions() {}
  virtual void RefreshCfg() {}
  virtual void RegisterRights(const Ref<IRightsReg>& Rights) {}
  virtual void RefreshRights(const Ref<IRightsMgr>& Rights) {}
  virtual void SetProperties() {}
  virtual void Activate() {}
  virtual void Deactivate() {}
  virtual void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {}
  virtual void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {}

  // Registers every action with the action registry of the central registry (when there is one).
  void RegisterActions();

private:
  std::vector<QAction*> FActions;
};

}  // namespace korvi
