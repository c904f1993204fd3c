#include "greenery/Korvi_WCEData.h"

namespace korvi {

TLevelSet WCELevels;
TLevelSet WCESlopePriceLevels;
std::vector<tWCE_LevelRec> WCELevelTable;
std::vector<tWCE_LinkageCodebookRec> WCELinkageTable;
TLevelSet UdrzbaLevels;
std::vector<tWCE_LevelRec> UdrzbaLevelTable;

}  // namespace korvi
