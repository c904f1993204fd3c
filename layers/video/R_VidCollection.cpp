#include "layers/video/R_VidCollection.h"

#include <fstream>
#include <vector>

#include "layers/video/R_VidCalibration.h"
#include "layers/video/R_VidFiles.h"
#include "shell/startup/R_ShellPaths.h"

namespace korvi {

std::string VideoFolder() { return LocalDataHome() + "/video"; }

std::string VideoReferencePath(const std::string& Reference, const std::string& Folder) {
  if (Reference.empty() || Folder.empty()) return {};
  std::string path = Reference;
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.front() != '/') path = Folder + "/" + path;
  return FileLinkPathAllowed(path, {Folder}) ? path : std::string();
}

namespace {

// Copies the stream from its start into File; false when anything fails (the file is removed).
bool CopyStream(const Ref<IStream>& Stream, const std::string& File) {
  if (!Stream || Stream->Seek(0, 0, nullptr) != S_OK) return false;
  std::ofstream out(File, std::ios::binary | std::ios::trunc);
  std::vector<char> buffer(1 << 16);
  bool ok = static_cast<bool>(out);
  while (ok) {
    std::uint32_t read = 0;
    if (Stream->Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()), &read) != S_OK && read == 0) break;
    if (read == 0) break;
    ok = static_cast<bool>(out.write(buffer.data(), read));
  }
  out.close();
  if (!ok || !out) std::remove(File.c_str());
  return ok && static_cast<bool>(out);
}

}  // namespace

TVideoCollection BuildVideoCollection(const tVidFileRecs& Rows, const std::string& Folder,
                                      const std::string& TempFolder) {
  TVideoCollection out;
  for (const tVidFileRec& r : Rows) {
    TVideoRec v;
    v.Direct = r.VideoDirect;
    v.LaneNumber = r.LaneNumber;
    v.ProvideDate = r.ProvideDate;
    v.Calibration = ReadCalibrationBlob(r.Calibration);
    if (r.SavedVideo == svRefer) {
      v.URL = VideoReferencePath(r.ReferVideo, Folder);
      if (v.URL.empty()) continue;
    } else if (r.SavedVideo == svBlob || r.SavedVideo == svFileBlob) {
      const std::string name = VideoTempFileName(r.ID, r.ReferVideo);
      if (name.empty() || TempFolder.empty()) continue;
      v.URL = TempFolder + "/" + name;
      if (!CopyStream(r.VideoFile, v.URL)) continue;
      v.Temporary = true;
    } else {
      continue;
    }
    out.push_back(std::move(v));
  }
  return out;
}

}  // namespace korvi
