// A small shared library that the module tests load by name.
extern "C" int CpTestAnswer() { return 42; }
extern "C" const void* CpTestCodeAddress() { return reinterpret_cast<const void*>(&CpTestAnswer); }
