// KV_PRINTF_FORMAT(formatIndex, firstIndex): printf-style checking of our own formatting
// functions (1-based indices of the format argument and of the first value).
// mingw-w64's GCC reads the 'printf' archetype as the old msvcrt set, which lacks %zu
// and %lld; the C99 set it prints with (__USE_MINGW_ANSI_STDIO) is named 'gnu_printf'
// there, a name clang does not know.
#pragma once

#if defined(__MINGW32__)
#define KV_PRINTF_FORMAT(formatIndex, firstIndex) __attribute__((format(gnu_printf, formatIndex, firstIndex)))
#else
#define KV_PRINTF_FORMAT(formatIndex, firstIndex) __attribute__((format(printf, formatIndex, firstIndex)))
#endif
