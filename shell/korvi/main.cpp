// The program korvi: everything happens in the start-up library, so that the tests drive the
// same code in their own process.
#include "shell/startup/MapInit.h"

int main(int argc, char** argv) { return korvi::KorviMain(argc, argv); }
