// Words for posix_spawn: the argv (or envp) that points into them.
#ifndef UVO_TESTS_SUPPORT_SPAWN_WORDS_H
#define UVO_TESTS_SUPPORT_SPAWN_WORDS_H

#include <string>
#include <vector>

// Pointers to each word, then a null; valid while words lives unchanged.
inline std::vector<char *> SpawnWords(std::vector<std::string> &words)
{
    std::vector<char *> pointers;
    for (std::string &word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

#endif
