// The class factory of elements read from a file.

#include "exchange/dgn/DgnElements.h"
#include "exchange/dgn/DgnElements2d.h"
#include "exchange/dgn/DgnSetters.h"

namespace korvi {

namespace {

template <class T>
std::unique_ptr<tDgnElement> Make() {
  return std::make_unique<T>();
}

}  // namespace

tDgnElementClass DgnElementClassOf(std::uint8_t Kind, std::uint8_t Level, bool ThreeDimensional) {
  if (ThreeDimensional) return nullptr;
  switch (Kind) {
    case 2: case 34: return &Make<tDgnCellHdr2d>;
    case 3: return &Make<tDgnLine2d>;
    case 4: return &Make<tDgnLineString2d>;
    case 5: return Level == 1 ? &Make<tDgnColorPalette> : nullptr;
    case 6: return &Make<tDgnShape2d>;
    case 9: return &Make<tTcb>;
    case 11: return &Make<tDgnCurve2d>;
    case 12: return &Make<tDgnComplexChains2d>;
    case 14: return &Make<tDgnComplexShapes2d>;
    case 15: return &Make<tDgnEllipse2d>;
    case 16: return &Make<tDgnArc2d>;
    case 17: return &Make<tDgnText2d>;
    case 21: return &Make<tDgnBSpLine2d>;
    case 35: return &Make<tDgnCell2d>;
    case 36: return &Make<tDgnMultiLine2d>;
    case 66: return Level == 6 ? &Make<tDgnLevelName> : nullptr;
    default: return nullptr;
  }
}

}  // namespace korvi
