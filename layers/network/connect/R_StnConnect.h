#pragma once
// The street connection mode and its toolbar join the program with the street network layer:
// RegisterStnConnect adds them to the layer's registrations, which the layer runs once the
// log-in's dispatcher and GUI manager exist.

namespace korvi {

void RegisterStnConnect();

}  // namespace korvi
