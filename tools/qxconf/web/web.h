// web.h: the release as a web page: the page itself, around the player and the release's bundle.
#pragma once
#include <string>

// index.html: the product's name as its title, the player's screen, the disk button and key
// (F12) that put in the next of `disks` images, and 'Start again'. The page keeps the emulator's
// C: in the browser and, when it holds one, starts with `kept_conf` in place of the bundle's.
std::string WebPage(const std::string& name, size_t disks, const std::string& kept_conf);
