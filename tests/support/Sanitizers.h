#pragma once

// Which sanitizer a test program is built with, for the few tests that replace what a
// sanitizer must own itself. gcc announces them with its own macros, clang through
// __has_feature.
#if defined(__SANITIZE_ADDRESS__)
 #define BRACKWATER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define BRACKWATER_ADDRESS_SANITIZER 1
 #endif
#endif

#if defined(__SANITIZE_THREAD__)
 #define BRACKWATER_THREAD_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define BRACKWATER_THREAD_SANITIZER 1
 #endif
#endif
