// kolog end to end: records from the platform log service stand-in and raw
// datagrams, received by a kolog child process on the host root's socket.
#include "file_size_limit.h"
#include "host_root.h"
#include "kolog_process.h"
#include "record_bytes.h"
#include "scoped_log_level.h"

#include <uvo_contracts/kolog.h>
#include <uvo_host/kolog_control.h>

#include <uvofyrofw/kolog_base.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ZETO::Kodiag::Kolog;
using ZETO::Kodiag::KologLabel;

const char kSocket[] = "/dev/unix/socket/kologInput";
// The first number is the record type. Only the low 24 bits of the domain show in the output, so
// 0xD002BA1 appears as 002BA1.
const KologLabel kFramework = {3, 0xD002BA1, "UVO_FYRO"};
const KologLabel kOther = {3, 0xD001100, "other"};

// Sends raw bytes to the reader's socket.
void SendRaw(const std::string &path, const std::vector<uint8_t> &bytes)
{
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, path.c_str(), path.size());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

TEST(KologReader, ShowsServiceRecordsWithTheirFields)
{
    ScopedLogLevel level(UVO_KOLOG_LEVEL_DEBUG);
    HostRoot root;
    KologProcess reader(root.Place(kSocket), {"--json", "--count", "3"}, root.Path());
    ASSERT_TRUE(reader.Ready()) << reader.ErrorText();
    EXPECT_GT(Kolog::Error(kFramework, "%s:%s:%d: bad id %d", "uvo_fyro", "FyroProcess", 12, 7), 0);
    EXPECT_GT(Kolog::Info(kFramework, "started %s", "flow"), 0);
    EXPECT_GT(Kolog::Debug(kFramework, "%zu bytes", size_t{4096}), 0);
    ASSERT_EQ(reader.Wait(), 0) << reader.ErrorText();

    std::vector<std::string> lines = reader.OutputLines();
    ASSERT_EQ(lines.size(), 3u);
    const std::string tid = "\"tid\":" + std::to_string(gettid()) + ",";
    const char *levels[] = {"\"level\":6,", "\"level\":4,", "\"level\":3,"};
    const char *messages[] = {"\"message\":\"uvo_fyro:FyroProcess:12: bad id 7\"",
                              "\"message\":\"started flow\"", "\"message\":\"4096 bytes\""};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_THAT(lines[i], HasSubstr(levels[i]));
        EXPECT_THAT(lines[i], HasSubstr(messages[i]));
        EXPECT_THAT(lines[i], HasSubstr(tid));
        EXPECT_THAT(lines[i], HasSubstr("\"type\":3,"));
        EXPECT_THAT(lines[i], HasSubstr("\"domain\":\"0x002BA1\",\"tag\":\"UVO_FYRO\""));
    }
    EXPECT_THAT(reader.ErrorText(), HasSubstr("3 records received, 3 shown, 0 malformed"));
}

TEST(KologReader, ShowsTheLibrarysRecordsBesideTheServices)
{
    HostRoot root;
    KologProcess reader(root.Place(kSocket), {"--count", "2"}, root.Path());
    ASSERT_TRUE(reader.Ready()) << reader.ErrorText();
    // The library's client hides values marked private, while the service call below uses plain
    // conversions and its values are shown.
    EXPECT_GT(KologBasePrint(KOLOG_TYPE_CORE, KOLOG_LEVEL_WARN, 0xD003D00, "utils_base",
                             "%{public}s: file:%{private}s, size=%{public}d", "LoadFile", "/data/x", 12),
              0);
    EXPECT_GT(Kolog::Error(kFramework, "%s:%s:%d: failed", "uvo_fyro", "FyroStop", 3), 0);
    ASSERT_EQ(reader.Wait(), 0) << reader.ErrorText();
    const std::string tid = " " + std::to_string(gettid()) + " ";
    std::vector<std::string> lines = reader.OutputLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], HasSubstr(tid + "W 003D00 utils_base: LoadFile: file:<private>, size=12"));
    EXPECT_THAT(lines[1], HasSubstr(tid + "E 002BA1 UVO_FYRO: uvo_fyro:FyroStop:3: failed"));
}

TEST(KologReader, FiltersByTagLevelAndDomain)
{
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> shown; // messages, in order
    };
    const Case cases[] = {
        {{}, {"fw-info", "fw-error", "other-warn", "other-debug"}},
        {{"--tag", "UVO_FYRO"}, {"fw-info", "fw-error"}},
        {{"--level", "W"}, {"fw-error", "other-warn"}},
        {{"--level", "6"}, {"fw-error"}},
        {{"--domain", "D001100"}, {"other-warn", "other-debug"}},
        {{"--domain", "1100"}, {"other-warn", "other-debug"}},
        {{"--tag", "UVO_FYRO", "--level", "I", "--domain", "2ba1"}, {"fw-info", "fw-error"}},
        {{"--tag", "none"}, {}},
    };
    ScopedLogLevel level(UVO_KOLOG_LEVEL_DEBUG);
    for (const Case &c : cases) {
        HostRoot root;
        std::vector<std::string> options = c.options;
        KologProcess reader(root.Place(kSocket), options, root.Path());
        ASSERT_TRUE(reader.Ready()) << reader.ErrorText();
        Kolog::Info(kFramework, "fw-info");
        Kolog::Error(kFramework, "fw-error");
        // The service delivers off the caller's thread: flushed here so that
        // its records come before the library client's.
        ASSERT_EQ(uvo_kolog_flush(), 0);
        // The service has no warning level; the library's client sends one.
        KologBasePrint(KOLOG_TYPE_CORE, KOLOG_LEVEL_WARN, 0xD001100, "other", "other-warn");
        Kolog::Debug(kOther, "other-debug");
        ASSERT_EQ(uvo_kolog_flush(), 0);
        ASSERT_EQ(reader.Stop(), 0);
        std::vector<std::string> messages;
        for (const std::string &line : reader.OutputLines())
            messages.push_back(line.substr(line.rfind(": ") + 2));
        EXPECT_EQ(messages, c.shown) << testing::PrintToString(c.options);
    }
}

TEST(KologReader, CountsAndSkipsMalformedDatagrams)
{
    HostRoot root;
    KologProcess reader(root.Place(kSocket), {"--timeout", "30"}, root.Path());
    ASSERT_TRUE(reader.Ready()) << reader.ErrorText();
    const std::string path = root.Place(kSocket);
    SendRaw(path, {1, 2, 3});
    // The length field still says 45 while 44 bytes arrive.
    std::vector<uint8_t> cut = RecordBytes(RecordFields{});
    cut.pop_back();
    SendRaw(path, cut);
    SendRaw(path, std::vector<uint8_t>(70000, 0xFF)); // larger than any record
    RecordFields good;
    good.message = "survivor";
    SendRaw(path, RecordBytes(good));
    ASSERT_EQ(reader.Stop(), 0);
    std::vector<std::string> lines = reader.OutputLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("utils_base: survivor"));
    EXPECT_THAT(reader.ErrorText(), HasSubstr("4 records received, 1 shown, 3 malformed"));
}

TEST(KologReader, ExitsAfterTheTimeoutOfSilence)
{
    HostRoot root;
    // The timeout takes fractions of a second; no signal is sent, so Wait returns only once the
    // reader ends by itself.
    KologProcess reader(root.Place(kSocket), {"--timeout", "0.2"}, root.Path());
    ASSERT_TRUE(reader.Ready()) << reader.ErrorText();
    EXPECT_EQ(reader.Wait(), 0);
    EXPECT_NE(access(root.Place(kSocket).c_str(), F_OK), 0) << "socket file left behind";
}

TEST(KologReader, RefusesOptionsThatDoNotFit)
{
    HostRoot root;
    const std::string file = root.Path() + "/out.log";
    const std::vector<std::vector<std::string>> refused = {
        {"--max-size", "1k"},                 // no file to rotate
        {"--file", file, "--max-files", "3"}, // nothing rotated
        {"--file", file, "--max-size", "0"},  // no bound
        {"--file", file, "--max-size", "5x"}, // no such unit
        {"--file", file, "--max-size", "1k", "--max-files", "0"},
        {"--file", ""},
    };
    for (const std::vector<std::string> &options : refused) {
        KologProcess reader(root.Place(kSocket), options, root.Path());
        EXPECT_EQ(reader.Wait(), 2) << testing::PrintToString(options);
        EXPECT_THAT(reader.ErrorText(), HasSubstr("usage: kolog")) << testing::PrintToString(options);
    }
}

// A reader writing its own file keeps it within the bound while records
// arrive: what went before is in the older files, in order.
TEST(KologReader, WritesARotatedFile)
{
    ScopedLogLevel level(UVO_KOLOG_LEVEL_DEBUG);
    HostRoot root;
    const std::string file = root.Path() + "/out.log";
    KologProcess reader(root.Place(kSocket), {"--file", file, "--max-size", "1k", "--max-files", "2"},
                        root.Path());
    ASSERT_TRUE(reader.Ready()) << reader.ErrorText();
    for (int i = 0; i < 40; ++i)
        Kolog::Info(kFramework, "record %02d", i);
    ASSERT_EQ(uvo_kolog_flush(), 0);
    ASSERT_EQ(reader.Stop(), 0);
    std::vector<std::string> lines;
    for (const std::string &name : {file + ".1", file}) {
        struct stat st = {};
        ASSERT_EQ(stat(name.c_str(), &st), 0) << name;
        EXPECT_LE(st.st_size, 1024) << name;
        std::ifstream in(name);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(line.rfind(": ") + 2));
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "record 39");
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_LT(lines[i - 1], lines[i]);
    EXPECT_EQ(access((file + ".2").c_str(), F_OK), -1) << "more files kept than asked";
    EXPECT_TRUE(reader.OutputLines().empty()) << "lines went to the standard output too";
}

// A reader that inherits a signal disposition or a limit: set in this
// process around the reader's start and restored right after it.
class ScopedSigintIgnored {
public:
    ScopedSigintIgnored()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGINT, &ignore, &previous_);
    }
    ~ScopedSigintIgnored() { sigaction(SIGINT, &previous_, nullptr); }

private:
    struct sigaction previous_ = {};
};

// SIGINT stops the reader, but one ignored when it started stays ignored:
// that is how a shell starts a program in the background, the launcher's
// reader among them, which must outlive the Ctrl-C that stops the command
// to take the command's last records (SIGTERM stops it).
TEST(KologReader, StopsOnSigintUnlessItStartedIgnored)
{
    for (bool ignored : {false, true}) {
        HostRoot root;
        std::unique_ptr<KologProcess> reader;
        {
            std::unique_ptr<ScopedSigintIgnored> ignore(ignored ? new ScopedSigintIgnored : nullptr);
            reader =
                std::make_unique<KologProcess>(root.Place(kSocket), std::vector<std::string>{}, root.Path());
        }
        ASSERT_TRUE(reader->Ready()) << reader->ErrorText();
        ASSERT_TRUE(reader->Signal(SIGINT));
        if (!ignored) {
            EXPECT_EQ(reader->Wait(), 0);
            EXPECT_NE(access(root.Place(kSocket).c_str(), F_OK), 0) << "socket file left behind";
            continue;
        }
        // Time for a reader that took the signal to have gone.
        usleep(200 * 1000);
        Kolog::Error(kFramework, "after the interrupt");
        EXPECT_EQ(uvo_kolog_flush(), 0) << "the reader went";
        EXPECT_EQ(reader->Stop(), 0);
        ASSERT_EQ(reader->OutputLines().size(), 1u);
        EXPECT_THAT(reader->OutputLines()[0], HasSubstr("after the interrupt"));
    }
}

// A file-size limit is a full disk to the reader: the write past it fails
// (it is not killed by SIGXFSZ), and the reader ends with status 1 and the
// reason, its socket removed and its counts printed.
TEST(KologReader, EndsWithTheReasonWhenItsFileCannotGrow)
{
    HostRoot root;
    const std::string file = root.Path() + "/out.log";
    std::unique_ptr<KologProcess> reader;
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Active());
        // The limit ignores SIGXFSZ here; the reader must start with its
        // default, which ends a process.
        signal(SIGXFSZ, SIG_DFL);
        reader = std::make_unique<KologProcess>(root.Place(kSocket), std::vector<std::string>{"--file", file},
                                                root.Path());
    }
    ASSERT_TRUE(reader->Ready()) << reader->ErrorText();
    // About 20 KiB of lines, flushed as they go: the reader ends on the way.
    for (int i = 0; i < 200; ++i) {
        Kolog::Info(kFramework, "record %03d %.*s", i, 80, std::string(80, '.').c_str());
        uvo_kolog_flush();
    }
    EXPECT_EQ(reader->Wait(), 1);
    EXPECT_THAT(reader->ErrorText(), HasSubstr("kolog: cannot write " + file + ": File too large"));
    EXPECT_THAT(reader->ErrorText(), HasSubstr("records received"));
    EXPECT_NE(access(root.Place(kSocket).c_str(), F_OK), 0) << "socket file left behind";
}

TEST(KologReader, OwnsItsSocketFile)
{
    HostRoot root;
    const std::string path = root.Place(kSocket);
    {
        KologProcess first(path, {}, root.Path());
        ASSERT_TRUE(first.Ready()) << first.ErrorText();
        const std::string secondDir = root.Path() + "/second";
        // Each reader truncates kolog.out and kolog.err in its directory, so the second needs its
        // own to leave the first one's files intact.
        mkdir(secondDir.c_str(), 0755);
        KologProcess second(path, {}, secondDir);
        // Ready() would prove nothing for the second reader, because its probe can connect to the
        // first one's socket; the exit status decides.
        EXPECT_EQ(second.Wait(), 1);
        EXPECT_THAT(second.ErrorText(), HasSubstr("another reader is already listening on " + path));
        EXPECT_EQ(first.Stop(), 0);
    }
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "SIGTERM must remove the socket file";

    // A stale socket file with nobody behind it is replaced.
    int stale = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, path.c_str(), path.size());
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    // Closing a bound Unix socket leaves its file, and connecting to it then fails with
    // ECONNREFUSED.
    close(stale);
    {
        KologProcess reader(path, {}, root.Path());
        // The probe can connect only after the reader has bound its own socket in place of the
        // stale file.
        EXPECT_TRUE(reader.Ready()) << reader.ErrorText();
    }

    // Anything else at the path is left alone.
    std::ofstream(path) << "not a socket";
    KologProcess refused(path, {}, root.Path());
    // The constructor may already have collected this early exit; Wait then returns the stored 1.
    EXPECT_EQ(refused.Wait(), 1);
    EXPECT_THAT(refused.ErrorText(), HasSubstr("exists and is not a socket"));
}

} // namespace
