// The layering rules of the tree, checked on the include directives of its
// sources. Library code (a subsystem's folder) includes its own files, the
// library-wide public headers, the public headers and published internal set
// of the subsystems it depends on, and the contracts when it depends on them;
// never host/, tests/, tools/, bench/ or fuzz/, nor another subsystem's
// private sources. The host stand-ins and the tools see the library only
// through its public headers and the contracts.
#ifndef UVO_TESTS_INCLUDE_RULES_INCLUDE_RULES_H
#define UVO_TESTS_INCLUDE_RULES_INCLUDE_RULES_H

#include <map>
#include <set>
#include <string>
#include <vector>

struct TreeLayout {
    // Every file of the tree, by its path from the root ("buffer/src/a.h").
    std::set<std::string> files;
    // Each library subsystem with what it may include: other subsystems and
    // "contracts".
    std::map<std::string, std::set<std::string>> depends;
};

struct IncludeViolation {
    std::string file;
    int line;
    std::string include; // as written, with its <> or ""
    std::string reason;
};

// The layout of "name:dep,dep|name:..." (the subsystems' DEPENDS as the
// build records them) over the given files.
TreeLayout MakeTreeLayout(std::set<std::string> files, const std::string &depends);
// The sources (C and C++ files and headers) below root, skipping the build
// folders at its top and hidden folders.
std::set<std::string> ListSources(const std::string &root);

// The file of the tree that "#include <name>" (or "name" when quoted) in
// file names, found the way the build's include paths find it; empty for a
// header outside the tree.
std::string ResolveInclude(const TreeLayout &layout, const std::string &file, const std::string &name,
                           bool quoted);
// Why file may not include target (a file of the tree), or empty when it may.
std::string IncludeRuleBroken(const TreeLayout &layout, const std::string &file, const std::string &target);
// Every broken rule in the include directives of text, the contents of file.
std::vector<IncludeViolation> CheckIncludes(const TreeLayout &layout, const std::string &file,
                                            const std::string &text);

#endif
