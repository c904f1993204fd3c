#pragma once
// The level links of the DGN import into a reference file as the wizard's settings store them:
// one text per link, "<dgn level>=<destination number>\<destination name>".

#include <string>

#include "exchange/LevelSettings.h"

namespace korvi {

// The stored text of one link.
std::string DgnRefLevelLinkText(const TDgnLevelLinkRec& Link);
// Read back: the DGN level is the number before the first "=", the destination number the one
// between it and the first "\" after it, the name all the text after that "\" (a level name may
// hold "\" of its group path and "="); a part that is no number in range reads as 0.
TDgnLevelLinkRec ParseDgnRefLevelLink(const std::string& Text);

}  // namespace korvi
