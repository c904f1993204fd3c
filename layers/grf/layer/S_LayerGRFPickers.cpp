// The record pickers of the vector layer: one row of a level's database or of a graphic file,
// chosen in the graphic-object browser's picker. The pickers over a given file (not the active
// one) put that file on the work stack while the picker is open, so that the browser works on it,
// and take it off again however the picker ends.
#include <vector>

#include "layers/grf/S_DbFile.h"
#include "layers/grf/browser/Br_Grf.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

// The work entry of a picker: on the stack from its making to its end, also after an exception.
class TPickerWork {
public:
  TPickerWork(TGrfWork& Work, std::string Name, const std::string& Table, const std::string& Password)
      : FWork(Work), FName(std::move(Name)) {
    FWork.WorkActivate(FName, Table, Password, TGrfIdt{});
  }
  ~TPickerWork() { FWork.WorkDeactivate(FName); }
  TPickerWork(const TPickerWork&) = delete;
  TPickerWork& operator=(const TPickerWork&) = delete;

private:
  TGrfWork& FWork;
  std::string FName;
};

std::string LevelCaption(const Ref<INVLevels>& Levels, std::uint16_t Level) {
  return Levels ? Levels->GetLevelShortName(Level, std::string()) : std::string();
}

}  // namespace

bool TLayerGRF::SelectDb(std::uint16_t Level, void* Rec) {
  if (!FAppInterface || !Rec) return false;
  Ref<IDbFile> db = FAppInterface->PrimaryActiveDatabase(Level, false, true);
  if (!db) return false;
  const int index = FAppInterface->GetPrimaryDatabaseIndex(Level);
  if (index < 0) return false;
  const TGrfAppDatabaseRec reg = FAppInterface->GetDatabaseRec(index);
  Ref<IjivDataSource> source = db->FetchDataSource();
  if (!source) return false;
  return TGrfBrw::Select(source, reg.WizardDef, "Db" + reg.SuffixName, LevelCaption(ActiveLevelObj(), Level), Rec);
}

bool TLayerGRF::ShareDbSelect(const std::string& GrfTableName, const std::string& Password, std::uint16_t Level,
                              TGrfIdt& Idt) {
  if (!FAppInterface) return false;
  Ref<IDbFile> db = FAppInterface->PrimaryDatabase(GrfTableName, Password, Level, false, true);
  if (!db) return false;
  const int index = FAppInterface->GetPrimaryDatabaseIndex(Level);
  Ref<IjivDataSource> source = db->FetchDataSource();
  if (index < 0 || !source) return false;
  const TGrfAppDatabaseRec reg = FAppInterface->GetDatabaseRec(index);
  // The buffer holds the record of the identity given (empty when there is none); only a
  // confirmed choice replaces it.
  std::vector<std::uint8_t> rec(db->RecordSize(), 0);
  db->Read(Idt, rec.data(), false);
  db->BeforeCallingDbBrowser(Level);
  Ref<INVLevels> levels =
      QueryInterface<INVLevels>(Definition(TJivFullName::Make(LayerDatabaseName(), GrfTableName, Password), 128, 0, 0));
  bool chosen = false;
  {
    TPickerWork work(*FWork, "ShareDbSelect", GrfTableName, Password);
    chosen = TGrfBrw::Select(source, reg.WizardDef, "Db" + reg.SuffixName, LevelCaption(levels, Level), rec.data());
  }
  if (chosen) Idt = DbRecIdt(rec.data());
  source->RecordNull(rec.data());
  return chosen;
}

bool TLayerGRF::ShareGrfSelect(const std::string& GrfTableName, const std::string& Password, TGrfIdt& Idt) {
  TJivError error;
  Ref<IGrfFile> file = TGrfFile::Open(LayerDatabaseName(), GrfTableName, Password, false, error);
  if (!file) {
    MessageJivTableError(LayerDatabaseName(), GrfTableName, JivErrorText(error));
    return false;
  }
  Ref<IjivDataSource> source = file->FetchDataSource();
  if (!source) return false;
  // An empty record of the identity given; only a confirmed choice replaces it.
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(source->GetRecordSize()), 0);
  if (rec.size() < sizeof(TGrfFileRecBuf)) rec.resize(sizeof(TGrfFileRecBuf), 0);
  reinterpret_cast<TGrfFileRecBuf*>(rec.data())->SetIdt(Idt);
  bool chosen = false;
  {
    TPickerWork work(*FWork, "ShareGrfSelect", GrfTableName, Password);
    chosen = TGrfBrw::Select(source, GrfFileWizards, "GRF", "Grafický soubor", rec.data());
  }
  if (chosen) Idt = reinterpret_cast<const TGrfFileRecBuf*>(rec.data())->Idt();
  source->RecordNull(rec.data());
  return chosen;
}

}  // namespace korvi
