// exclude.h: what a walk of the product folder leaves out: the release's own patterns and git's
// files, each matched by fnmatch(3) against the path below the product folder.
#pragma once
#include <string>
#include <vector>

// git's own files and folders (.git, .gitignore, .gitkeep, ...), never DOS names: always left out.
extern const char DefaultExclude[];

// Whether the walk leaves out `path` ('/'-separated, below the product folder): fnmatch(3) with
// FNM_PATHNAME and FNM_CASEFOLD ('*' and '?' stop at '/', letters in either case) takes it by one of
// `patterns` or the default; a pattern without '/' is matched against the last name alone, in
// every folder. A folder left out takes everything below it along.
bool Excluded(const std::string& path, const std::vector<std::string>& patterns);

// What the default leaves out of `folder` (of its subfolders too when `subfolders`), in path
// order, short of what `patterns` leave out first.
std::vector<std::string> LeftOutByDefault(const std::string& folder, bool subfolders, const std::vector<std::string>& patterns);
