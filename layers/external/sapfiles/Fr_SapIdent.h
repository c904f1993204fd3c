#pragma once
// TSapIdentFrame: the identification window's page of an object of the shared application files
// layer: its file, identity, level, label and owning application, its history and description,
// with the owning application's attribute form, the object's documents and copying.

#include <functional>
#include <string>

#include "modes/Fr_Ident.h"
#include "objects/T_MapObject.h"

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTimeEdit;
class QToolBar;

namespace korvi {

class TTWIdent;
class TSharingCache;

// What the page calls out of itself; unset members take the program's own: the layer's sharing
// cache, whether the documents module is on, the documents' browser.
struct TSapIdentHooks {
  std::function<TSharingCache*()> Sharing;
  std::function<bool()> DocumentsModule;
  std::function<bool(const Ref<IGrfObject>& Obj)> AnyDoc;
  std::function<void(const Ref<IGrfObject>& Obj)> DocumentsShow;
};
TSapIdentHooks& SapIdentHooks();

class TSapIdentFrame : public TIdentFrame {
public:
  explicit TSapIdentFrame(QWidget* Parent = nullptr);
  void Activate() override;
  void Update(const Ref<IMapObject>& MapObject) override;
  void mniDbShowClick();
  void mniDocumentsShowClick();

  QTabWidget* PageControl = nullptr;
  QLineEdit* TableNameEdi = nullptr;
  QLineEdit* NumberEdi = nullptr;
  QLineEdit* SpecifEdi = nullptr;
  QLineEdit* KindEdi = nullptr;
  QLineEdit* LevelNumberEdi = nullptr;
  QLineEdit* LevelNameEdi = nullptr;
  QLineEdit* LabelEdi = nullptr;
  QLineEdit* AppTitileEdi = nullptr;
  QLineEdit* CreationUserEdi = nullptr;
  QDateEdit* dedCreationTime = nullptr;
  QTimeEdit* tedCreationTime = nullptr;
  QLineEdit* UpdateUserEdi = nullptr;
  QDateEdit* dedUpdateTime = nullptr;
  QTimeEdit* tedUpdateTime = nullptr;
  QPlainTextEdit* InfoEdi = nullptr;
  QAction* mniDbShow = nullptr;
  QAction* mniDocumentsShow = nullptr;
  QAction* mniCopy = nullptr;

private:
  Ref<IGrfObject> FObj;
  QToolBar* FBar = nullptr;
};

void RegisterSapIdentFrame(TTWIdent& Window, bool Register);

}  // namespace korvi
