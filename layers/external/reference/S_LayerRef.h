#pragma once
// TLayerRef: the reference layer (sign "REF"). It draws and identifies the attached reference
// files, read-only graphic tables kept as background under the application's own drawing, with
// the vector layer's reading machinery but none of its application: no application filter, no
// edited-object exception and no drawing mask. Objects whose expiry time has passed on the
// application server are left out unless the file's settings accept them.

#include <array>
#include <functional>
#include <vector>
#include <string>
#include <utility>

#include "layers/external/reference/S_LayerRefCfg.h"
#include "layers/grf/I_SelectFile.h"
#include "layers/grf/S_LayerComm.h"
#include "shell/managers/M_Ident.h"

namespace korvi {

// Turns the records of one attached reference file into drawable objects.
class TRefExecutive : public TFileCommExecutive {
public:
  TRefExecutive() : TFileCommExecutive(ltGrf) {}
};

class TLayerRef : public TLayerComm, public virtual ILayerIdent {
public:
  TLayerRef();
  static Ref<TLayerRef> CreateWithCfg();

  Ref<TLayerRefCfg> Cfg() { return FRefCfg; }

  void Activate() override;
  void Deactivate() override;
  // The layer's action module joins the GUI manager of the log-in here: the layers activate
  // before that manager exists, and their settings load after it is made and before it starts.
  void LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  TReadResult Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) override;
  TReadResult Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                    const Ref<IMapObjects>& Objects) override;
  bool IsIdent(int WinID, const TSnapInfo& Info) override;

  // The files' services of the layer's dialogs; each checks the layer's rights itself and tells
  // the user why it did nothing.
  bool FileExists(const std::string& TableName);
  // The shapefile import into a reference file: its module and right checked first (a warning
  // says which is missing); true when the wizard ran to its end.
  bool ImportFromShp();
  // The DGN import wizard, for module 17 and the DGN import right; true when it ran.
  bool ImportFromDGN();
  // The import of an application file into a reference file, checked the same way.
  bool ImportFromGrf();
  // The external table of an object's link whose index its application data holds under
  // "ExtDbLinkIndex" (0 when missing): the table the file's link table of external databases
  // names for the link (the link's name itself when the file names none); false without such a
  // link. DbShow shows its row of the object in the mask viewer (module ExternalDb).
  bool ExtDbTable(const Ref<IGrfObject>& Obj, std::string& LinkName, TJivFullName& Table);
  void DbShow(const Ref<IGrfObject>& Obj);
  // The object's documents: whether it has any, and their list (module Documents).
  bool AnyDocument(const Ref<IGrfObject>& Obj);
  void DocumentsShow(const Ref<IGrfObject>& Obj);
  // Attaches a table not yet attached (table right).
  bool FileAdd(bool Use, const std::string& TableName, const std::string& Password);
  // Recomputes the settings of the attached file and reads its definitions again (table right).
  void FileUpdate(const std::string& TableName);
  // Detaches the file and deletes its table with the tables it owns, after a question that lists
  // them (delete right); true when the table was deleted.
  bool FileDelete(const std::string& TableName);
  // The report on the content of an attached file: its lines, empty (after the box that says
  // why) when the file is not attached, does not open or has no levels. FileInfo shows it.
  std::vector<std::string> FileInfoLines(const std::string& TableName);
  void FileInfo(const std::string& TableName);
  // The tables of the reference database that belong to the file: its document links ("_Doc")
  // and the external tables its link table of external databases names, of those whose names
  // begin with the file's name and "_". A table only named like the file ("A_2020" beside "A") is
  // not the file's.
  std::vector<std::string> OwnedTables(const std::string& TableName);

  // The selection of the objects of a reference file that the user ticked in its browsers: a
  // name of one of its external tables (the file's name, "_DAT" and more) stands for the file;
  // made and opened on first need when Create, none otherwise. Kept until deactivation.
  Ref<ISelectFile> GetSeleRefFile(const std::string& TableName, const std::string& Password, bool Create);

  // The file being browsed: set by the localisation's commands for the time of one browse.
  Ref<IGrfFile> BrwGrfFile() const { return FBrwGrfFile; }
  void SetBrwGrfFile(const Ref<IGrfFile>& File) { FBrwGrfFile = File; }
  // The modal list of the objects of the file being browsed: true when the user confirmed, with
  // the group of the file's selected objects, or without a selection the confirmed row's object.
  bool Browser(Ref<IGrfObject>& GrfObj);
  // The localisation menu's command of an attached file (its index): opens the file, lists its
  // objects and shows the chosen ones on the map; the box says why when the file does not open
  // or the chosen object is missing.
  void BrowseFile(int Index);
  // The captions and tags of the localisation menu's items: one per attached file in use, in the
  // order of attachment, tagged with the file's index.
  std::vector<std::pair<std::string, int>> LocalizationItems();
  // Lets go of the selections of files no longer attached, keeping the order of the others.
  void DropStaleSelections();

  // The record handler of a pass (public for the tests).
  void LoadData(TRefExecutive& Executive, TTargetID TargetId, Ref<IGrfObject>& Obj, void* Data);

private:
  TReadResult Pass(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF* Rect,
                   const Ref<IMapObjects>& Objects);

  Ref<TLayerRefCfg> FRefCfg;
  std::vector<Ref<ISelectFile>> FSeleRefFiles;
  Ref<IGrfFile> FBrwGrfFile;
};

// Shows a found object on the map; unset, the identification's localisation does.
std::function<void(const Ref<IGrfObject>& Obj)>& RefLocalizeHook();

// The table's time stamp on the server (the file information's "Datum souboru"); unset, none.
std::function<TDateTime(const std::string& Database, const std::string& Table)>& RefTableTimeHook();

// The yes/no question before a file is deleted; unset, the message box asks.
std::function<bool(const std::string& Text)>& RefDeleteQuestionHook();

// Registers the layer's class with the layer manager.
void RegisterRefLayer();

}  // namespace korvi
