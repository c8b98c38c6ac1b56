// padding.cpp: 12 NOP bytes in front of INSTALL.COM's code, for the build of it that moves every
// later byte of its image, so that the tests run on it see what depends on where those bytes lie.
[[gnu::used, gnu::retain, gnu::naked, gnu::section(".text.0padding")]] void Padding() { asm(".fill 12, 1, 0x90"); }
