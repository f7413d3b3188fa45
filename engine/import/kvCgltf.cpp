// The one translation unit that compiles cgltf's implementation (Debian's copy, from the
// meshoptimizer source package). Its file reads go through the callbacks the document
// gives, so it never opens a file itself.
#define CGLTF_IMPLEMENTATION
#include "cgltf.h"
