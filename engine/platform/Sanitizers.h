#pragma once

// Whether this build runs under the address checker (and, with it, the leak checker): code that
// replaces or bypasses the general allocator, or skips freeing memory at exit, steps aside there
// so the checker sees every block. GCC says so with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define BEANTOBAR_ADDRESS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BEANTOBAR_ADDRESS_CHECKED 1
#endif
#endif

#if defined(BEANTOBAR_ADDRESS_CHECKED)
#define BEANTOBAR_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(leak_sanitizer)
#define BEANTOBAR_LEAK_CHECKED 1
#endif
#endif
