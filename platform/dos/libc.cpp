// libc.cpp: the few library routines the compiler emits calls to in freestanding code.
#include <stddef.h>

extern "C" {

// String moves with DF clear (start-up clears it; DOS and the BIOS leave it so) and ES = DS.
void* memcpy(void* to, const void* from, size_t n) {
    void* t = to;
    asm volatile("rep movsb" : "+D"(t), "+S"(from), "+c"(n) : : "memory");
    return to;
}

// Backwards, from the last byte, when the areas overlap with `to` above `from`.
void* memmove(void* to, const void* from, size_t n) {
    if (to <= from || n == 0) return memcpy(to, from, n);
    void* t = static_cast<unsigned char*>(to) + n - 1;
    const void* f = static_cast<const unsigned char*>(from) + n - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(t), "+S"(f), "+c"(n) : : "memory");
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

}
