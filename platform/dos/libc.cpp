// libc.cpp: the few library routines the compiler emits calls to in freestanding code.
#include <stddef.h>

extern "C" {

void* memcpy(void* to, const void* from, size_t n) {
    auto* t = static_cast<unsigned char*>(to);
    auto* f = static_cast<const unsigned char*>(from);
    while (n--) *t++ = *f++;
    return to;
}

void* memmove(void* to, const void* from, size_t n) {
    auto* t = static_cast<unsigned char*>(to);
    auto* f = static_cast<const unsigned char*>(from);
    if (t < f) {
        while (n--) *t++ = *f++;
    } else {
        while (n--) t[n] = f[n];
    }
    return to;
}

void* memset(void* to, int value, size_t n) {
    auto* t = static_cast<unsigned char*>(to);
    while (n--) *t++ = static_cast<unsigned char>(value);
    return to;
}

int memcmp(const void* a, const void* b, size_t n) {
    auto* pa = static_cast<const unsigned char*>(a);
    auto* pb = static_cast<const unsigned char*>(b);
    for (; n; --n, ++pa, ++pb)
        if (*pa != *pb) return *pa < *pb ? -1 : 1;
    return 0;
}

// Program-wide objects are never destroyed: the program leaves through DOS, not through exit().
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
void* __dso_handle = nullptr;
}
