// config.cpp: the installer's embedded configuration block and the configuration it starts with.
#include "installer/installer.h"

// The delivered block (see config_block.h): the marker record, the configuration record with the
// ten delivered fields, padding and ten digits, and the end word.
#define DELIVERED_BLOCK                                                 \
    "\x5D\x08 \"" CONFIG_MARKER_HEAD CONFIG_MARKER_TAIL "\""           \
    "\0"                                                                \
    "\x5E\x08 \""                                                       \
    "Type GO (and press ENTER) to start...\xB3"                         \
    "1\xB3"                                                             \
    "\xB3"                                                              \
    "Y\xB3"                                                             \
    "QXPACKS.EXE\xB3"                                                   \
    "500000\xB3"                                                        \
    "\xB3"                                                              \
    "31\xB3"                                                            \
    "14\xB3"                                                            \
    "C:\\QX\xB3"                                                         \
    "                                             "                     \
    "1234567890"                                                        \
    "\""                                                                \
    "\0"                                                                \
    "\xFF\xFF"
static_assert(sizeof DELIVERED_BLOCK == ConfigFileTail, "the delivered block has the block's size");

// Placed last in the program file, so that it lies within the window the patch search reads.
__attribute__((section(".config"), used)) uint8_t ConfigBlock[ConfigFileTail] = DELIVERED_BLOCK;

// The linker script checks the block's size and place against this value.
asm(".globl ConfigFileTail\n.equ ConfigFileTail, " CONFIG_DIGITS(CONFIG_FILE_TAIL));

ConfigFields Config;
int16_t ScreenAttribute;
int16_t BoxAttribute;

STARTUP void UseConfig(LoadedConfig loaded) {
    Config = static_cast<ConfigFields&&>(loaded.fields);
    ScreenAttribute = loaded.screenAttribute;
    BoxAttribute = loaded.boxAttribute;
}

STARTUP void LoadEmbeddedConfig() { UseConfig(LoadConfig(ConfigBlock, ConfigBlockSize)); }
