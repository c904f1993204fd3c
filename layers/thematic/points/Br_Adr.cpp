#include "layers/thematic/points/Br_Adr.h"

#include <QToolBar>

#include <cstring>
#include <vector>

#include "dbaccess/T_JivBrowser.h"
#include "layers/thematic/points/F_FindAdr.h"

namespace korvi {

namespace {

// The fields of the address table: 10 to 12 are the descriptive number, its suffix and kind,
// 13 and 14 the orientation number and its letter.
constexpr int FirstDNField = 10, FirstONField = 13, LastONField = 14;
// In the platform's layout (red in the lowest byte).
constexpr TColor AdrBlack = 0x000000u, AdrRed = 0x0000FFu, AdrBlue = 0xFF0000u;

}  // namespace

TColor TfrmBrAdr::FieldColor(int Field) {
  if (Field >= FirstDNField && Field < FirstONField) return AdrRed;
  if (Field >= FirstONField && Field <= LastONField) return AdrBlue;
  return AdrBlack;
}

TfrmBrAdr::TfrmBrAdr(QWidget* Owner) : TBrowserDlg(Owner) {
  QToolBar* tb = Toolbar();
  tb->addSeparator();
  FFindBtn = tb->addAction(QString::fromUtf8("Hledání adresy"));
  FFindBtn->setObjectName("FindBtn");
  FFindBtn->setToolTip(QString::fromUtf8("Hledání adresy"));
  FFindBtn->setProperty("ImageIndex", 150);
  connect(FFindBtn, &QAction::triggered, this, [this] { FindBtnClick(); });
  // The grid's columns are the table's fields in their order, whatever their display position.
  Grid()->OnPaintText = [](TcrCustomTreeView*, PVirtualNode, int Column, TVSTTextType, TVTPaintTextInfo& Info) {
    Info.Color = FieldColor(Column);
  };
}

void TfrmBrAdr::FindBtnClick() {
  TAddressRec found;
  if (!TfrmFindAdr::Execute(found) || !FDataSource) return;
  // The found record in full, read by its number, for the list's position on its active index.
  const Ref<IjivDataSource> byId = FDataSource->Duplicate();
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(byId->GetRecordSize()), 0);
  std::memcpy(rec.data(), &found.ID, sizeof found.ID);
  byId->SetActiveIndex("ID");
  const bool read = byId->RecordFind(rec.data(), false, 1);
  if (read) Grid()->RereadFromRecord(rec.data());
  byId->RecordNull(rec.data());
  Grid()->setFocus();
}

}  // namespace korvi
