/*
 * Judges the #include lines of a source tree against its layering. CheckIncludes reads one file's
 * text line by line: ParseDirective picks out the name, ResolveInclude turns it into a path of the
 * tree, and IncludeRuleBroken chooses a rule by the including file's top folder. An empty string
 * stands for the uneventful answer throughout: no target means a header outside the tree, no
 * reason means the include is allowed. What the checks know of the tree comes from the TreeLayout
 * handed along, so MakeTreeLayout has to run first, usually on the result of ListSources.
 */
#include "include_rules.h"

#include <filesystem>
#include <sstream>

namespace {

// The folders the library is built from, besides its subsystems.
const char *const CONTRACTS = "contracts";
const char *const LIBRARY_WIDE = "include";
// Folders whose code is never part of the library.
const std::set<std::string> OUTSIDE_LIBRARY = {"host", "tests", "tools", "bench", "fuzz"};
// Folders whose code sees the library only through its public headers and the contracts.
const std::set<std::string> LIBRARY_CLIENTS = {"host", "tools"};

std::string TopFolder(const std::string &path)
{
    // Without a slash, find gives npos and substr keeps the whole path, so a file at the root is
    // its own top folder.
    return path.substr(0, path.find('/'));
}

// The second component of a path: "src", "include" or "internal" in a subsystem.
std::string SubsystemPart(const std::string &path)
{
    size_t first = path.find('/');
    if (first == std::string::npos) {
        return "";
    }
    // In "buffer/src/a.h" the slashes are at 6 and 10, so 3 characters from 7 give "src";
    // "buffer/a.h" has no second slash and gives "a.h".
    size_t second = path.find('/', first + 1);
    return path.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

std::string Folder(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string Join(const std::string &folder, const std::string &name)
{
    // An empty folder is the root; adding a slash there would make the path absolute.
    return folder.empty() ? name : folder + "/" + name;
}

// "a/b/../c" -> "a/c"; empty when the path leaves the root.
std::string Normalize(const std::string &path)
{
    std::vector<std::string> parts;
    std::stringstream in(path);
    std::string part;
    while (std::getline(in, part, '/')) {
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            // A ".." with nothing left to drop climbs above the root, as the second one in
            // "a/../../b" does.
            if (parts.empty()) {
                return "";
            }
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const std::string &p : parts) {
        out = Join(out, p);
    }
    return out;
}

// Folders that the build puts on include paths: every .../include and
// .../internal folder of the tree.
std::vector<std::string> IncludeRoots(const TreeLayout &layout)
{
    // The set drops the repeats from files that share a folder, and its sorted order keeps the
    // search in ResolveInclude the same from run to run.
    std::set<std::string> roots;
    for (const std::string &file : layout.files) {
        std::string prefix;
        std::stringstream in(file);
        std::string part;
        while (std::getline(in, part, '/')) {
            prefix = Join(prefix, part);
            if (part == "include" || part == "internal") {
                roots.insert(prefix);
            }
        }
    }
    return {roots.begin(), roots.end()};
}

// The name and its delimiter of an "#include <name>" or "#include "name""
// line; false for any other line.
bool ParseDirective(const std::string &line, std::string &name, char &open)
{
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') {
        return false;
    }
    at = line.find_first_not_of(" \t", at + 1);
    // Only these seven characters are compared; "include_next <x>" gets past here but fails below,
    // where '_' stands in place of a delimiter.
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) {
        return false;
    }
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || (line[at] != '<' && line[at] != '"')) {
        return false;
    }
    open = line[at];
    size_t close = line.find(open == '<' ? '>' : '"', at + 1);
    if (close == std::string::npos) {
        return false;
    }
    name = line.substr(at + 1, close - at - 1);
    return true;
}

bool IsSubsystem(const TreeLayout &layout, const std::string &name)
{
    return layout.depends.count(name) != 0;
}

std::string LibraryRule(const TreeLayout &layout, const std::string &from, const std::string &target)
{
    // The order of the checks picks the message: a subsystem's own files and the library-wide
    // headers pass without being listed as dependencies, and the outside folders are refused
    // before the subsystem test.
    const std::string top = TopFolder(target);
    if (top == from || top == LIBRARY_WIDE) {
        return "";
    }
    if (OUTSIDE_LIBRARY.count(top) != 0) {
        return "library code includes " + top + "/";
    }
    // at() throws for an unknown name, so from must be a subsystem; IncludeRuleBroken checks that
    // before calling.
    const std::set<std::string> &allowed = layout.depends.at(from);
    if (top == CONTRACTS) {
        return allowed.count(CONTRACTS) != 0 ? "" : from + " does not depend on the contracts";
    }
    if (!IsSubsystem(layout, top)) {
        return "library code includes " + top + "/, which is not part of the library";
    }
    // Privacy is judged before layering, so buffer including framework/src/log/fyro_log.h is told
    // of a private header, not of a wrong layer.
    const std::string part = SubsystemPart(target);
    if (part != "include" && part != "internal") {
        return "private header of " + top;
    }
    // Dependencies are not followed further: a layer reached only through another one must be
    // listed by name too.
    return allowed.count(top) != 0 ? "" : top + " is not a layer below " + from;
}

// The contracts stand on each other, the library's public headers and the
// system; the umbrella header gathers the public headers.
std::string PublicHeaderRule(const TreeLayout &layout, const std::string &from, const std::string &target)
{
    const std::string top = TopFolder(target);
    // depends serves only to recognise a subsystem here; which layers it lists plays no part.
    bool allowed = top == CONTRACTS || top == LIBRARY_WIDE ||
                   (IsSubsystem(layout, top) && SubsystemPart(target) == "include");
    return allowed ? "" : from + "/ includes " + top + "/, which is not a public header";
}

std::string ClientRule(const TreeLayout &layout, const std::string &target)
{
    const std::string top = TopFolder(target);
    if (!IsSubsystem(layout, top)) {
        return ""; // the contracts, the library-wide headers and code outside the library
    }
    return SubsystemPart(target) == "include" ? "" : "library internals of " + top + " outside the contracts";
}

} // namespace

TreeLayout MakeTreeLayout(std::set<std::string> files, const std::string &depends)
{
    TreeLayout layout;
    layout.files = std::move(files);
    std::stringstream entries(depends);
    std::string entry;
    while (std::getline(entries, entry, '|')) {
        size_t colon = entry.find(':');
        // operator[] creates the entry even when no names follow, and that entry is what makes
        // IsSubsystem true. "log_base:|buffer:log_base,contracts" gives log_base an empty set and
        // buffer two names.
        std::set<std::string> &deps = layout.depends[entry.substr(0, colon)];
        if (colon == std::string::npos) {
            continue;
        }
        std::stringstream names(entry.substr(colon + 1));
        std::string name;
        while (std::getline(names, name, ',')) {
            if (!name.empty()) {
                deps.insert(name);
            }
        }
    }
    return layout;
}

std::set<std::string> ListSources(const std::string &root)
{
    static const std::set<std::string> extensions = {".h", ".hpp", ".c", ".cc", ".cpp", ".inc"};
    namespace fs = std::filesystem;
    std::set<std::string> files;
    fs::recursive_directory_iterator it(root), end;
    for (; it != end; ++it) {
        const std::string name = it->path().filename().string();
        // Depth 0 is directly below root, so a folder named "build..." further down is still
        // walked. The recursion has to be switched off before the iterator advances into the
        // folder.
        if (it->is_directory() && (name[0] == '.' || (it.depth() == 0 && name.compare(0, 5, "build") == 0))) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && extensions.count(it->path().extension().string()) != 0) {
            // Paths are kept relative to root and with forward slashes, the form that the path
            // helpers split and the lookups compare.
            files.insert(fs::relative(it->path(), root).generic_string());
        }
    }
    return files;
}

std::string ResolveInclude(const TreeLayout &layout, const std::string &file, const std::string &name,
                           bool quoted)
{
    // The first match wins, so the order matters: the including file's folder when quoted, its
    // subsystem's src, the root, then the include and internal folders.
    std::vector<std::string> roots;
    if (quoted) {
        roots.push_back(Folder(file));
    }
    if (IsSubsystem(layout, TopFolder(file))) {
        roots.push_back(TopFolder(file) + "/src");
    }
    roots.push_back("");
    // Folders of subsystems that the file does not depend on are searched too; otherwise a
    // forbidden include would look like a header outside the tree and go unreported.
    for (const std::string &root : IncludeRoots(layout)) {
        roots.push_back(root);
    }
    for (const std::string &root : roots) {
        std::string candidate = Normalize(Join(root, name));
        if (!candidate.empty() && layout.files.count(candidate) != 0) {
            return candidate;
        }
    }
    return "";
}

std::string IncludeRuleBroken(const TreeLayout &layout, const std::string &file, const std::string &target)
{
    const std::string top = TopFolder(file);
    if (IsSubsystem(layout, top)) {
        return LibraryRule(layout, top, target);
    }
    if (top == CONTRACTS || top == LIBRARY_WIDE) {
        return PublicHeaderRule(layout, top, target);
    }
    if (LIBRARY_CLIENTS.count(top) != 0) {
        return ClientRule(layout, target);
    }
    return ""; // tests, benchmarks and fuzz targets may reach internals
}

std::vector<IncludeViolation> CheckIncludes(const TreeLayout &layout, const std::string &file,
                                            const std::string &text)
{
    std::vector<IncludeViolation> found;
    std::stringstream lines(text);
    std::string line;
    // The count starts at 1 and also advances on skipped lines, so it matches the line in the
    // file.
    for (int number = 1; std::getline(lines, line); ++number) {
        std::string name;
        char open = 0;
        if (!ParseDirective(line, name, open)) {
            continue;
        }
        const bool quoted = open == '"';
        const std::string target = ResolveInclude(layout, file, name, quoted);
        // System and third-party headers end up here, since no rule covers them.
        if (target.empty()) {
            continue;
        }
        std::string reason = IncludeRuleBroken(layout, file, target);
        if (!reason.empty()) {
            const std::string written = quoted ? "\"" + name + "\"" : "<" + name + ">";
            found.push_back({file, number, written, reason + " (" + target + ")"});
        }
    }
    return found;
}
