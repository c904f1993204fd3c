#pragma once
// The mode of the record dialogs of asset economics: the events' code books and the asset register.

#include <cstdint>

namespace korvi {

enum TWCEMaskActionType : std::uint8_t { wcematCreate = 0, wcematEdit = 1, wcematShow = 2 };

}  // namespace korvi
