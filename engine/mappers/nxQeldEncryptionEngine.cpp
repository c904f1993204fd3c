#include "engine/mappers/nxQeldEncryptionEngine.h"

namespace korvi {

const char* const nxQeldUserPassPhrase = ">qd^}2Cwg1>GgyAOl@thpARK(7dX1xoqeM>JTlE7N1[Su5*R|jVzpc-Ms*j^CE@.";
const char* const nxQeldServerPassPhrase = "2,8ZwBi)>5XYjC+rR@Q&Fu@~E1BtV[R)GLr/]Mz5Zb<P64m<Etqq7+vPX5d/vvT#";

const TnxEncryptionEngineClass& TnxQeldUserEncryptionEngine::Class() {
  static const TnxEncryptionEngineClass c =
      nxBlowfishRC4EngineClass("TnxQeldUserEncryptionEngine", &nxCreateBlowfishRC4Engine<TnxQeldUserEncryptionEngine>);
  return c;
}

AnsiString TnxQeldUserEncryptionEngine::beeDefaultPassPhrase() const {
  return nxEncryptionPassPhrase("TnxQeldUserEncryptionEngine");
}

const TnxEncryptionEngineClass& TnxQeldServerEncryptionEngine::Class() {
  static const TnxEncryptionEngineClass c = nxBlowfishRC4EngineClass(
      "TnxQeldServerEncryptionEngine", &nxCreateBlowfishRC4Engine<TnxQeldServerEncryptionEngine>);
  return c;
}

AnsiString TnxQeldServerEncryptionEngine::beeDefaultPassPhrase() const {
  return nxEncryptionPassPhrase("TnxQeldServerEncryptionEngine");
}

}  // namespace korvi
