#pragma once
// TfrmGrfAttrDef "Nastavení grafických atributů": graphic attributes set on the drawing objects
// of definitions with the graphic attributes frame, either on objects of one definition that the
// caller holds (the caller saves it), or on all objects of several definitions of one file,
// which the dialog writes into the file one by one under a progress. A failure is never reported
// as success: after the error box, or when a definition could not be written, Execute answers
// false.
//
// The frame comes from the library that owns it, through a factory the program installs; the
// dialog works on what the factory gives.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "objects/nonvisual/T_ObjDef.h"
#include "ui/T_xForm.h"

class QPushButton;

namespace korvi {

class IGrfFile;

// What the dialog needs of the graphic attributes frame.
class IDefAttrFrame {
public:
  virtual ~IDefAttrFrame() = default;
  virtual QWidget* Widget() = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  // The file whose palette the frame offers.
  virtual void SetFile(const std::string& DatabaseName, const std::string& TableName, const std::string& Password) = 0;
  virtual void SetEditKinds(TDroKinds Kinds) = 0;
  virtual void SetMultiEditing(bool Value) = 0;
  virtual void LoadAttrFromObject(const Ref<IGrfObject>& Obj) = 0;
  virtual void SaveAttrToObject(const Ref<IGrfObject>& Obj) = 0;
  // The frame's own settings (arrangement, advanced display, columns) in a section of a store.
  virtual void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {}
  virtual void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {}
};
using TDefAttrFrameFactory = std::function<std::unique_ptr<IDefAttrFrame>(QWidget* Parent)>;
// Installed by the program that carries the frame; without one the dialog cannot be shown.
void SetDefAttrFrameFactory(TDefAttrFrameFactory Factory);
bool DefAttrFrameAvailable();
// A frame of the installed factory, for other editors of attributes; none without one.
std::unique_ptr<IDefAttrFrame> NewDefAttrFrame(QWidget* Parent);
// The factory of the graphic attributes frame over the services the program gives (asked for
// each dialog; none makes no frame).
class IGrfAttrServices;
void InstallGrfAttributesFrame(std::function<Ref<IGrfAttrServices>()> Services);

class TfrmGrfAttrDef : public TxForm {
  Q_OBJECT
public:
  explicit TfrmGrfAttrDef(QWidget* Owner = nullptr);
  ~TfrmGrfAttrDef() override;

  // Several definitions of one kind of one file, by number; true when "Provést" wrote them all.
  static bool Execute(const std::string& aDatabaseName, const std::string& aTableName, const std::string& aPassword,
                      std::uint8_t DefKind, const std::vector<std::int32_t>& Numbers);
  // The chosen objects of one definition (all of them when the list is empty), changed in the
  // given object; true when "Provést" closed the dialog.
  static bool Execute(const std::string& aDatabaseName, const std::string& aTableName, const std::string& aPassword,
                      const Ref<IObjDef>& aObjDef, const std::vector<int>& aSelectedObjs);

  void SetFile(const std::string& DatabaseName, const std::string& TableName, const std::string& Password);
  void SetOne(const Ref<IObjDef>& ObjDef, const std::vector<int>& SelectedObjs);
  void SetSeveral(std::uint8_t DefKind, const std::vector<std::int32_t>& Numbers);
  // Loads the attributes into the frame (done when the dialog is shown).
  void LoadFrame();
  // "Provést": writes the attributes; false when something could not be written.
  bool Apply();

  IDefAttrFrame* Frame() const { return FFrame.get(); }
  QPushButton* OkBtn() const { return FOkBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }
  bool Succeeded() const { return FSucceeded; }

protected:
  void showEvent(QShowEvent* Event) override;

private:
  // The chosen objects of the one definition (all when none is chosen).
  std::vector<Ref<IGrfObject>> ChosenObjects();
  Ref<IObjDef> DefinitionOf(std::int32_t Number, const Ref<IGrfFile>& File);

  bool FOneDefinition = true;
  std::string FDatabaseName, FTableName, FPassword;
  std::uint8_t FDefKind = 134;
  Ref<IObjDef> FObjDef;
  std::vector<std::int32_t> FSelectedObjs;
  std::unique_ptr<IDefAttrFrame> FFrame;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  bool FLoaded = false;
  bool FSucceeded = false;
};

}  // namespace korvi
