// Pango initialises fontconfig's process-wide default configuration once,
// on a thread of its own, and never frees it; everything this program
// creates in fontconfig it destroys. The leak checker reads this list.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
