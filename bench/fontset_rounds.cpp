// This program's own definitions of fontconfig's sorting functions: exported from the executable
// (see CMakeLists.txt), they come before the library's in symbol lookup, so Pango's calls land
// here, are counted and go on to the library's.
#include "fontset_rounds.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <atomic>

namespace {

std::atomic<long> rounds{0};

template <class Function>
Function library(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" FcFontSet* FcFontSetSort(FcConfig* config, FcFontSet** sets, int nsets, FcPattern* pattern,
                                    FcBool trim, FcCharSet** charsets, FcResult* result) {
    static const auto sort = library<decltype(&FcFontSetSort)>("FcFontSetSort");
    rounds.fetch_add(1, std::memory_order_relaxed);
    return sort(config, sets, nsets, pattern, trim, charsets, result);
}

extern "C" FcFontSet* FcFontSort(FcConfig* config, FcPattern* pattern, FcBool trim, FcCharSet** charsets,
                                 FcResult* result) {
    static const auto sort = library<decltype(&FcFontSort)>("FcFontSort");
    rounds.fetch_add(1, std::memory_order_relaxed);
    return sort(config, pattern, trim, charsets, result);
}

namespace bench {

long fontsetRounds() {
    return rounds.load(std::memory_order_relaxed);
}

}  // namespace bench
