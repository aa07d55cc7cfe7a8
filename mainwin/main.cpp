// Delvix's entry point.
#include "mainwin/mainwin.h"

int main(int argc, char** argv) { return DelvixMain(argc, argv); }
