#pragma once
// The import of a folder of files into a document store under one topic, optionally with its
// subfolders as subtopics. A file that the topic holds under its name already is skipped when
// its time is the stored one and replaced only when the user agrees; a file whose content is
// stored already is taken out again and reported.

#include <cstdint>
#include <functional>
#include <string>

#include "base/R_Log.h"
#include "documents/S_DocumentSite.h"

namespace korvi {

struct TDocImportOptions {
  std::string Folder;
  bool Dir = false;         // walk the subfolders too
  bool SubDir = false;      // store the files of subfolders in subtopics named after them
  bool FreeSubDir = false;  // create those subtopics also for folders without stored files
  TDocumentTypes Types = 0;
  std::string Comment;  // given to every stored document
};

class TDocImporter {
public:
  TDocImporter(Ref<TDocumentSiteFile> Site, std::int32_t Topic) : FSite(std::move(Site)), FTopic(Topic) {}

  // Progress lines: mtInf, mtWrn, mtErr.
  std::function<void(TMsgType Kind, const std::string& Text)> OnLog;
  // One step of the progress; true when the user interrupted.
  std::function<bool()> OnStep;
  // "Přepsat dokument <name>?": true replaces the stored content.
  std::function<bool(const std::string& Question)> OnConfirmOverwrite;
  // Withdraws the change-archive records of a document taken out again as a duplicate.
  std::function<void()> OnDuplicateRemoved;

  // Walks the folder; lrAbort when interrupted (the summary lines are written either way).
  TReadResult Run(const TDocImportOptions& Options);

  int SavedCount() const { return FSavedCount; }
  int ErrorCount() const { return FErrorCount; }

  // The topic path of a folder below the chosen one: the target topic's path joined by "\" with
  // the relative folder path; no separator where one side is empty.
  static std::string TopicPath(const std::string& TargetPath, const std::string& RelativeFolder);

private:
  bool Entry(const std::string& Path, const std::string& Relative, bool IsDir, const TDocImportOptions& Options);
  void Log(TMsgType Kind, const std::string& Text) {
    if (OnLog) OnLog(Kind, Text);
  }

  Ref<TDocumentSiteFile> FSite;
  std::int32_t FTopic;
  std::string FTopicPath;
  int FSavedCount = 0;
  int FErrorCount = 0;
  bool FInterrupted = false;
};

}  // namespace korvi
