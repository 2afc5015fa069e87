#pragma once

// SANDBOX_HAS_SANITIZER is 1 in builds instrumented by AddressSanitizer or ThreadSanitizer (GCC says so
// with __SANITIZE_*__, Clang through __has_feature). Their runtimes need a little more than the
// product: the leak check at exit reads /proc/self and stops the world with ptrace.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANDBOX_HAS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SANDBOX_HAS_SANITIZER 1
#endif
#endif
#ifndef SANDBOX_HAS_SANITIZER
#define SANDBOX_HAS_SANITIZER 0
#endif
