#pragma once
// What an application decides about objects of shared files, and the identification window's
// page of such an object.
//
// TSgfAppInterface gives the answers an application gets unless it puts its own in their place:
// the object's name (its sharing and identity), whether its attribute record can be shown, the
// record shown through the sharing's database mask, the object's documents, and an information
// page. TSgfIdentFrame shows the object's identity, history and description, and offers its
// attribute record and its documents as the object's sharing defines them.

#include <QLineEdit>

#include <functional>
#include <string>

#include "config/T_MapCfgStorage.h"
#include "modes/Fr_Ident.h"
#include "objects/T_MapObject.h"

class QDateEdit;
class QPlainTextEdit;
class QTabWidget;
class QTimeEdit;

namespace korvi {

class TTWIdent;

// The sharing's attribute table of an object: the first "Dat" entry of level 0 or the object's
// level, with the database defaulted to the object's file's and "%*%" (in a query) or "*" (in a
// table name) replaced by the object's table. Empty texts when no entry serves the level.
struct TSgfDbEntry {
  std::string MaskName;
  std::string DatabaseName;
  std::string TableName;
};
TSgfDbEntry SgfFindDbEntry(TMapCfgStorage* Cfg, std::uint16_t Level, const std::string& ObjectDatabase,
                           const std::string& ObjectTable);
// A supporting table of a definition (its "BPassword" deciphered, an older plain "Password"
// taken first); "*" in the table name becomes the object's table.
struct TSgfSupportTable {
  std::string DatabaseName;
  std::string TableName;
  std::string Password;
  bool Exists = false;  // the section names a table ("TableName" is present)
};
TSgfSupportTable SgfSupportTableOf(TMapCfgStorage* Cfg, const std::string& Section, const std::string& ObjectTable);

class ISgfAppInterface : public virtual IInterface {
public:
  virtual void Activate() = 0;
  virtual bool CanDbShow(const std::string& SharingName, const std::string& aMaskName, const std::string& DatabaseName,
                         const std::string& TableName, const std::string& aPassword, const TGrfIdt& Idt) = 0;
  virtual void DoDbShow(const std::string& SharingName, const std::string& aMaskName, const std::string& DatabaseName,
                        const std::string& TableName, const std::string& aPassword,
                        const Ref<IGrfObject>& aGrfObject) = 0;
  virtual void DocumentsShow(const std::string& aDatabaseName, const std::string& aTableName,
                             const std::string& aPassword, const TGrfIdt& aIdt, std::uint16_t aDocumentTypes) = 0;
  virtual std::string ObjectName(const Ref<IMapObject>& MapObject) = 0;
  virtual void InfoObject(const std::string& SharingName, const std::string& aMaskName,
                          const std::string& DatabaseName, const std::string& TableName,
                          const std::string& aPassword, const Ref<IGrfObject>& aGrfObject) = 0;
};

class TSgfAppInterface : public virtual ISgfAppInterface, public virtual TInterfacedObject {
public:
  void Activate() override {}
  bool CanDbShow(const std::string& SharingName, const std::string& aMaskName, const std::string& DatabaseName,
                 const std::string& TableName, const std::string& aPassword, const TGrfIdt& Idt) override;
  void DoDbShow(const std::string& SharingName, const std::string& aMaskName, const std::string& DatabaseName,
                const std::string& TableName, const std::string& aPassword,
                const Ref<IGrfObject>& aGrfObject) override;
  void DocumentsShow(const std::string& aDatabaseName, const std::string& aTableName, const std::string& aPassword,
                     const TGrfIdt& aIdt, std::uint16_t aDocumentTypes) override;
  std::string ObjectName(const Ref<IMapObject>& MapObject) override;
  void InfoObject(const std::string& SharingName, const std::string& aMaskName, const std::string& DatabaseName,
                  const std::string& TableName, const std::string& aPassword,
                  const Ref<IGrfObject>& aGrfObject) override;
  virtual void AfterIdent(const Ref<IMapObjects>&) {}
  // The mask viewer's documents command: the documents of the kept sharing's object.
  void MaskDocumentsShow(const TGrfIdt& Idt);

private:
  Ref<IGrfObject> FGrfObject;
  std::string FSharingName;
};

// The application interface the layer's page and commands use (the default one unless the
// application set its own).
Ref<ISgfAppInterface>& SgfApp();
// The definition of a sharing in use by the layer (none when it is not in its list).
std::function<Ref<TMapCfgStorage>(const std::string& SharingName)>& SgfSharingCfgHook();
// How the documents list and the mask viewer open; unset, the program's own.
struct TSgfShowHooks {
  std::function<void(const TGrfIdt&, const std::string& Db, const std::string& Table, const std::string& Password,
                     std::uint16_t Types)>
      Documents;
  std::function<void(const std::string& Mask, const std::string& Db, const std::string& Table,
                     const std::string& Password, const Ref<IGrfObject>& Object)>
      MaskViewer;
};
TSgfShowHooks& SgfShowHooks();

class TSgfIdentFrame : public TIdentFrame {
public:
  explicit TSgfIdentFrame(QWidget* Parent = nullptr);
  void Activate() override;
  void Update(const Ref<IMapObject>& MapObject) override;
  void mniDbShowClick();
  void mniDocumentsShowClick();
  TSgfDbEntry FindDbEntry() const;

  QTabWidget* PageControl = nullptr;
  QLineEdit* TableNameEdi = nullptr;
  QLineEdit* NumberEdi = nullptr;
  QLineEdit* SpecifEdi = nullptr;
  QLineEdit* KindEdi = nullptr;
  QLineEdit* LevelNumberEdi = nullptr;
  QLineEdit* LevelNameEdi = nullptr;
  QLineEdit* LabelEdi = nullptr;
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
  Ref<IGrfObject> G;
  Ref<TMapCfgStorage> C;
  std::string FName;
};

void RegisterSgfIdentFrame(TTWIdent& Window, bool Register);

}  // namespace korvi
