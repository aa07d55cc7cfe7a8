// A loadable module for the DosLoadModule tests. Each build tells by its value
// which copy was loaded.
extern "C" __attribute__((visibility("default"))) int TestModValue() { return TESTMOD_VALUE; }
