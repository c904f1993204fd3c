#pragma once
// The offset-line mode as the vector layer's command "Ekvidistanta" sets it up; the contract
// belongs to the editing modes, which the layer stands above.
#include "modes/edit/I_OmEquidistantLine.h"
