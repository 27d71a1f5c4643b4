// Shared memory tests on both region sources: the host platform's
// "/dev/ashmem" stand-in (the driver's ioctl protocol) and the memory files
// used where the device does not exist.
#ifndef UVO_TESTS_UTILS_ASHMEM_FIXTURE_H
#define UVO_TESTS_UTILS_ASHMEM_FIXTURE_H

#include "self_mappings.h"
#include "utils_log_env.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <uvo_host/ashmem_control.h>
#include <uvofyrofw/ashmem.h>

enum class RegionSource { DRIVER, MEMORY_FILE };

class AshmemTest : public ::testing::TestWithParam<RegionSource> {
protected:
    void SetUp() override
    {
        UtilsLogEnv::Logs();
        uvo_emu_ashmem_set_present(GetParam() == RegionSource::DRIVER ? 1 : 0);
        UtilsLogEnv::Logs().Clear();
    }
    void TearDown() override { uvo_emu_ashmem_set_present(1); }

    // Whether fd is a region of the source under test.
    static bool FromSource(int fd)
    {
        struct stat st = {};
        if (fstat(fd, &st) != 0) {
            return false;
        }
        return GetParam() == RegionSource::DRIVER ? S_ISCHR(st.st_mode) : S_ISREG(st.st_mode);
    }

    static size_t Logged(const std::string &text)
    {
        return UtilsLogEnv::Logs().Count(text, UtilsLogEnv::ERROR);
    }
};

inline std::string SourceName(const ::testing::TestParamInfo<RegionSource> &info)
{
    return info.param == RegionSource::DRIVER ? "Driver" : "MemoryFile";
}

#define UVO_ASHMEM_SOURCES(suite)                                                                            \
    INSTANTIATE_TEST_SUITE_P(Sources, suite,                                                                 \
                             ::testing::Values(RegionSource::DRIVER, RegionSource::MEMORY_FILE), SourceName)

#endif
