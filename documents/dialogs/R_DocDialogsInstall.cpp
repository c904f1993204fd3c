#include "documents/dialogs/R_DocDialogsInstall.h"

#include <QFileDialog>

#include "documents/S_DocumentSite.h"
#include "ui/T_xForm.h"

namespace korvi {

void InstallDocumentDialogs() {
  TDocumentConvertOptions options;
  options.AskStorageFolder = [](std::string& Folder) {
    const QString dir = QFileDialog::getExistingDirectory(MainForm(), QString::fromUtf8("Cesta pro dokumenty z úložiště"));
    if (dir.isEmpty()) return false;
    Folder = dir.toStdString();
    return true;
  };
  SetDocumentConvertOptions(options);
}

}  // namespace korvi
