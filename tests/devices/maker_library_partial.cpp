// A maker's library that lacks most of its entry points: only IniciaPorta is there.
extern "C" int IniciaPorta(const char *) { return 1; }
