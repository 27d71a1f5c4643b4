/*
 * Resolves a path to its absolute form without symbolic links, then confirms that the result
 * exists before reporting success.
 */
#include <uvofyrofw/paths.h>

#include <log_base_internal/utils_log.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace ZETO {

bool PathToRealPath(const std::string &path, std::string &realPath)
{
    // realpath writes up to PATH_MAX bytes, terminator included.
    constexpr size_t kLimit = 4096;
    static_assert(PATH_MAX <= kLimit, "the buffer holds any resolved path");
    // The length must stay below kLimit to leave space for a terminator: 4095 characters pass,
    // 4096 do not.
    if (path.empty() || path.size() >= kLimit) {
        return false;
    }
    char resolved[kLimit] = {};
    if (realpath(path.c_str(), resolved) == nullptr) {
        UTILS_LOGE("path to realpath error: %{public}s", strerror(errno));
        return false;
    }
    // The output is assigned before the access check, so it can change even when false is
    // returned.
    realPath = resolved;
    if (access(realPath.c_str(), F_OK) != 0) {
        UTILS_LOGE("check realpath (%{private}s) error: %{public}s", realPath.c_str(), strerror(errno));
        return false;
    }
    return true;
}

} // namespace ZETO
