#include "exchange/ExportPages.h"

#include <filesystem>
#include <system_error>

namespace korvi {

std::string GroupedCount(int Count) {
  std::string digits = std::to_string(Count < 0 ? -static_cast<long long>(Count) : static_cast<long long>(Count));
  std::string r;
  const int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) r += ' ';
    r += digits[static_cast<std::size_t>(i)];
  }
  return Count < 0 ? "-" + r : r;
}

bool ExchangeFileExists(const std::string& FileName) {
  if (FileName.empty()) return false;
  std::error_code ec;
  const auto st = std::filesystem::status(FileName, ec);
  return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

TExportPages::TExportPages(Ref<IExportController> Controller, TExchangeLayer Layer)
    : FController(std::move(Controller)), FLayer(std::move(Layer)) {}

bool TExportPages::SourceIsActiveFile() {
  return FController && FLayer.IsActiveFile &&
         FLayer.IsActiveFile(FController->SourceDatabaseName(), FController->SourceTableName());
}

void TExportPages::InitControls() {
  Source = TExportSourcePage{};
  FSelectedCount = 0;
  if (SourceIsActiveFile()) {
    Ref<ISelectFile> s = FLayer.SelectFile ? FLayer.SelectFile() : nullptr;
    FSelectedCount = s ? s->Count() : 0;
    Source.SelectedCaption += "(" + GroupedCount(FSelectedCount) + ")";
  }
  Ref<IGrfFile> f = FController ? FController->SourceFile() : nullptr;
  FObjectCount = f ? f->DroCount() : 0;
  Source.AllCaption += "(" + GroupedCount(FObjectCount) + ")";
}

void TExportPages::LoadSource() {
  // The selection belongs to the active file: the selected objects of another file are not this
  // source's.
  Source.SelectedEnabled = SourceIsActiveFile() && FSelectedCount > 0;
  Source.SelectedChecked = Source.SelectedEnabled;
}

void TExportPages::SaveSource() { FController->SetSelectFileUse(Source.SelectedEnabled && Source.SelectedChecked); }

void TExportPages::LoadDest() {
  Dest.DestFileName = FController->DestFileName();
  Dest.ClearEnabled = ExchangeFileExists(Dest.DestFileName);
  Dest.ClearChecked = FController->ClearDestFile();
}

void TExportPages::DestNameChanged() { Dest.ClearEnabled = ExchangeFileExists(Dest.DestFileName); }

bool TExportPages::SaveDest(std::string& Warning) {
  const std::filesystem::path p(Dest.DestFileName);
  std::error_code ec;
  const bool folder = !Dest.DestFileName.empty() && p.has_parent_path() &&
                      std::filesystem::is_directory(p.parent_path(), ec);
  // A name that ends in a folder ("/data/") names no file to write.
  const bool named = p.has_filename() && !std::filesystem::is_directory(p, ec);
  if (!folder || !named) {
    Warning = ExportDestWarning;
    return false;
  }
  FController->SetDestFileName(Dest.DestFileName);
  // A file that does not exist yet has nothing to empty: the stored choice stays for the next.
  if (Dest.ClearEnabled) FController->SetClearDestFile(Dest.ClearChecked);
  return true;
}

}  // namespace korvi
