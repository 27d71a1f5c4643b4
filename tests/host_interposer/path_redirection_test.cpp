// Path redirection of the host interposer, linked into this executable.
#include "host_root.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Fortified builds call these glibc entry points in place of open and openat when no mode is
// given. Declaring them here lets the test call them by name.
extern "C" int __open_2(const char *, int);
extern "C" int __open64_2(const char *, int);
extern "C" int __openat_2(int, const char *, int);
extern "C" int __openat64_2(int, const char *, int);

namespace {

// A platform path that is always a file under the root (the device nodes are
// the emulator's).
const char kDevice[] = "/vendor/lib64/libvornfyro.so";
const char kSocket[] = "/dev/unix/socket/kologInput";

// The temporary stream is closed at the end of the statement, so the text can be read as soon as
// this returns.
void WriteFile(const std::string &path, const std::string &text)
{
    std::ofstream(path) << text;
}

// Reads what the descriptor holds and closes it; "" when fd is -1.
std::string ReadAndClose(int fd)
{
    if (fd < 0)
        return "";
    // One read of at most 63 bytes is enough for the short texts used here. An empty file and a
    // failed open both give "", so the tests write text that is not empty.
    char buf[64] = {};
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

struct OpenVariant {
    const char *name;
    std::function<int(const char *)> call;
};

// The tests run the whole table because each name is a separate symbol to intercept; one that is
// missed would go straight to the real path.
const OpenVariant kOpenVariants[] = {
    {"open", [](const char *p) { return open(p, O_RDONLY); }},
    {"open64", [](const char *p) { return open64(p, O_RDONLY); }},
    {"openat", [](const char *p) { return openat(AT_FDCWD, p, O_RDONLY); }},
    {"openat64", [](const char *p) { return openat64(AT_FDCWD, p, O_RDONLY); }},
    {"__open_2", [](const char *p) { return __open_2(p, O_RDONLY); }},
    {"__open64_2", [](const char *p) { return __open64_2(p, O_RDONLY); }},
    {"__openat_2", [](const char *p) { return __openat_2(AT_FDCWD, p, O_RDONLY); }},
    {"__openat64_2", [](const char *p) { return __openat64_2(AT_FDCWD, p, O_RDONLY); }},
};

// The path must be shorter than sun_path, 108 bytes on Linux; the zeroed structure supplies the
// terminator.
sockaddr_un UnixAddress(const std::string &path)
{
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, path.data(), path.size());
    return addr;
}

// A datagram socket bound at path; -1 on failure.
int BoundSocket(const sockaddr_un &addr, socklen_t len)
{
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr *>(&addr), len) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Connects a fresh datagram socket to path and sends text. Returns 0, or errno.
int SendTo(const char *path, const char *text)
{
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = UnixAddress(path);
    // The errno is saved before close can change it, and send is tried only after a successful
    // connect, so the first failure is the one returned.
    int err = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 ? 0 : errno;
    if (err == 0 && send(fd, text, strlen(text), 0) < 0)
        err = errno;
    close(fd);
    return err;
}

std::string Receive(int fd)
{
    char buf[64] = {};
    // A local datagram is queued by the time send returns, so there is no need to wait; if nothing
    // came, the result is "" and the test does not hang.
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

TEST(PathRedirection, EveryOpenVariantFindsThePlatformPathUnderTheRoot)
{
    HostRoot root;
    WriteFile(root.Place(kDevice), "emulated");
    for (const OpenVariant &v : kOpenVariants)
        EXPECT_EQ(ReadAndClose(v.call(kDevice)), "emulated") << v.name;
}

TEST(PathRedirection, OtherPathsAreLeftAlone)
{
    HostRoot root;
    // The same names under the root must not be what is opened.
    const std::string outside = root.Path() + "-outside";
    // This file lies beside the root, and the next line puts a decoy at the same path below it.
    // The text that is read tells which one was opened.
    WriteFile(outside, "real");
    WriteFile(root.Place(outside), "under root");
    // The name begins like the device's path, so a match by prefix alone would wrongly find this
    // file.
    WriteFile(root.Place("/dev/uvo_core2"), "under root");
    WriteFile(root.Place("/dev/./uvo_core"), "under root");
    for (const OpenVariant &v : kOpenVariants) {
        EXPECT_EQ(ReadAndClose(v.call(outside.c_str())), "real") << v.name;
        EXPECT_EQ(v.call("/dev/uvo_core2"), -1) << v.name;
    }
    // A relative path is never a platform path, whatever the directory.
    int dir = open("/", O_RDONLY | O_DIRECTORY);
    EXPECT_EQ(openat(dir, "dev/uvo_core", O_RDONLY), -1);
    close(dir);
    // The file is outside the root directory, so HostRoot's destructor would leave it behind.
    unlink(outside.c_str());
}

TEST(PathRedirection, NothingIsRedirectedWithoutARoot)
{
    // A real file at this path would open without any redirection and make the checks below
    // meaningless.
    if (access(kDevice, F_OK) == 0)
        GTEST_SKIP() << kDevice << " exists on this machine";
    HostRoot root;
    WriteFile(root.Place(kDevice), "emulated");
    int server = BoundSocket(UnixAddress(root.Place(kSocket)), sizeof(sockaddr_un));
    ASSERT_GE(server, 0);
    // Dropped only after the file and socket exist: a hook that remembered the earlier root would
    // still find both.
    unsetenv("UVO_HOST_ROOT");
    for (const OpenVariant &v : kOpenVariants) {
        errno = 0;
        EXPECT_EQ(v.call(kDevice), -1) << v.name;
        EXPECT_EQ(errno, ENOENT) << v.name;
    }
    // The exact error depends on the machine, so the test asks only for a failure and for a server
    // that received nothing.
    EXPECT_NE(SendTo(kSocket, "x"), 0);
    EXPECT_EQ(Receive(server), "");
    close(server);
}

TEST(PathRedirection, ConnectReachesTheSocketUnderTheRoot)
{
    HostRoot root;
    // The server binds at the full path under the root, so only the client's connect depends on
    // redirection.
    int server = BoundSocket(UnixAddress(root.Place(kSocket)), sizeof(sockaddr_un));
    ASSERT_GE(server, 0);
    EXPECT_EQ(SendTo(kSocket, "record"), 0);
    EXPECT_EQ(Receive(server), "record");
    close(server);
}

TEST(PathRedirection, ConnectLeavesOtherUnixAddressesAlone)
{
    HostRoot root;
    // A path socket outside the platform's paths.
    const std::string own = root.Path() + "/own.sock";
    int server = BoundSocket(UnixAddress(own), sizeof(sockaddr_un));
    ASSERT_GE(server, 0);
    EXPECT_EQ(SendTo(own.c_str(), "own"), 0);
    EXPECT_EQ(Receive(server), "own");
    close(server);

    // An abstract address, with its exact length.
    sockaddr_un abstract = {};
    abstract.sun_family = AF_UNIX;
    std::string name = "uvo-interposer-test-" + std::to_string(getpid());
    // The first byte of sun_path stays zero, which marks the address as abstract; the process id
    // keeps parallel runs apart.
    memcpy(abstract.sun_path + 1, name.data(), name.size());
    // Abstract names are told apart by length, not by a terminator. Passing sizeof would name a
    // different address, which is why SendTo is not used here.
    socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    server = BoundSocket(abstract, len);
    ASSERT_GE(server, 0);
    int client = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr *>(&abstract), len), 0);
    ASSERT_EQ(send(client, "abstract", 8, 0), 8);
    EXPECT_EQ(Receive(server), "abstract");
    close(client);
    close(server);
}

TEST(PathRedirection, ARootTooLongForASocketAddressFailsCleanly)
{
    HostRoot root;
    // The root's own 20 characters plus 100 make 120, over the 108 bytes of sun_path before the
    // socket's path is added. The connect must report this and not use a shortened path.
    setenv("UVO_HOST_ROOT", (root.Path() + std::string(100, 'r')).c_str(), 1);
    EXPECT_EQ(SendTo(kSocket, "x"), ENAMETOOLONG);
}

TEST(PathRedirection, DlopenLoadsTheVendorLibraryUnderTheRoot)
{
    HostRoot root;
    // The link puts the test plugin where the vendor library is expected; the 42 below shows that
    // this very library was loaded.
    ASSERT_EQ(symlink(UVO_TEST_PLUGIN_PATH, root.Place("/vendor/lib64/libvornfyro.so").c_str()), 0);
    void *lib = dlopen("/vendor/lib64/libvornfyro.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto answer = reinterpret_cast<int (*)()>(dlsym(lib, "uvo_test_plugin_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    dlclose(lib);
}

} // namespace
