// What a tree holds, read with plain lstat calls: the reference the tree
// walks are checked against. The working folder moves into each folder, so
// paths never grow and trees of any depth can be read and removed; links are
// never followed. Not thread-safe (the working folder is the process's).
#ifndef UVO_TESTS_UTILS_PATHS_TREE_MODEL_H
#define UVO_TESTS_UTILS_PATHS_TREE_MODEL_H

#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

struct ModelEntry {
    std::string path;
    mode_t mode; // type and permission bits
    off_t size;
    bool operator==(const ModelEntry &other) const
    {
        return path == other.path && mode == other.mode && size == other.size;
    }
};

// For readable failures.
void PrintTo(const ModelEntry &entry, std::ostream *out);

struct TreeModel {
    // What GetDirFiles lists, in the order of the folders' listings.
    std::vector<std::string> files;
    // Every entry below the root, folders too, in the same order.
    std::vector<ModelEntry> entries;
};

// The tree below root; paths are prefix + "/" + the names below root.
TreeModel ModelOf(const std::string &root, const std::string &prefix);

// Removes root and everything below it, whatever its depth and modes.
void RemoveTree(const std::string &root);

#endif
