// KV_SANITIZED is defined in a build with a sanitizer that brings its own allocator
// (AddressSanitizer, ThreadSanitizer, MemorySanitizer): tests that replace or count the
// allocator skip themselves there.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KV_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_SANITIZED 1
#endif
