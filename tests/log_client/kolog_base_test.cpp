// The log client's records as the daemon receives them, byte for byte.
#include "capture_stderr.h"
#include "daemon_socket.h"

#include <log_base_internal/utils_log.h>

#include <uvofyrofw/kolog_base.h>
#include <uvofyrofw/kolog_record.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

constexpr unsigned kUtilsDomain = 0xD003D00;

struct Received {
    KologRecordHeader header;
    std::string tagField;     // with its zero byte
    std::string messageField; // with its zero byte
};

// Splits a datagram by the header's tag field length; fails the test when it
// is shorter than its header says.
Received Split(const std::vector<uint8_t> &d)
{
    // A datagram that is too short returns a zero header and empty fields, so callers can go on
    // comparing.
    Received r = {};
    if (d.size() < sizeof r.header) {
        ADD_FAILURE() << "datagram of " << d.size() << " bytes";
        return r;
    }
    memcpy(&r.header, d.data(), sizeof r.header);
    size_t tagLength = KologRecordTagFieldLength(r.header.bits);
    EXPECT_LE(sizeof r.header + tagLength, d.size());
    const char *bytes = reinterpret_cast<const char *>(d.data());
    r.tagField.assign(bytes + sizeof r.header, tagLength);
    r.messageField.assign(bytes + sizeof r.header + tagLength, d.size() - sizeof r.header - tagLength);
    return r;
}

std::string Field(const std::string &text)
{
    // Adding the literal "\0" would add nothing, as it reads as an empty C string.
    return text + std::string(1, '\0');
}

TEST(KologBase, SendsTheRecordByteForByte)
{
    DaemonSocket daemon;
    timespec before;
    // The clock is read on both sides of the call, which bounds the time in the record without a
    // fixed value.
    clock_gettime(CLOCK_REALTIME, &before);
    int sent = KologBasePrint(KOLOG_TYPE_CORE, KOLOG_LEVEL_ERROR, kUtilsDomain, "utils_base",
                              "%{public}s: Failed to set size, size= %{public}zu", "SetSize", size_t{4096});
    timespec after;
    clock_gettime(CLOCK_REALTIME, &after);
    timespec monotonic;
    clock_gettime(CLOCK_MONOTONIC, &monotonic);

    // The record is already queued when the call returns, so Take need not wait.
    std::vector<uint8_t> d = daemon.Take();
    const std::string message = "SetSize: Failed to set size, size= 4096";
    // 28 header bytes, 11 for the tag with its zero, 39 characters of message and a zero give 79;
    // the call returns the same number.
    ASSERT_EQ(d.size(), 28 + 11 + message.size() + 1);
    EXPECT_EQ(sent, static_cast<int>(d.size()));
    Received r = Split(d);
    EXPECT_EQ(r.header.length, d.size());
    // The tag field length 11 fills the bits from 10 up, 11 << 10 = 0x2C00; type 3, level 6 and
    // version 0 make up the remaining 0x318.
    EXPECT_EQ(r.header.bits, 0x2F18);
    EXPECT_GE(r.header.realtimeSec, static_cast<uint32_t>(before.tv_sec));
    EXPECT_LE(r.header.realtimeSec, static_cast<uint32_t>(after.tv_sec));
    EXPECT_LT(r.header.realtimeNsec, 1000000000u);
    EXPECT_LE(r.header.monotonicSec, static_cast<uint32_t>(monotonic.tv_sec));
    // The second may change between the record and the later reading, so the record may be one
    // behind.
    EXPECT_GE(r.header.monotonicSec + 1, static_cast<uint32_t>(monotonic.tv_sec));
    EXPECT_EQ(r.header.pid, 0u);
    EXPECT_EQ(r.header.tid, static_cast<uint32_t>(gettid()));
    EXPECT_EQ(r.header.domain, 0x003D00u);
    EXPECT_EQ(r.tagField, Field("utils_base"));
    EXPECT_EQ(r.messageField, Field(message));
    EXPECT_TRUE(daemon.Take().empty()) << "one record, one datagram";
}

TEST(KologBase, EmptyTagAndMessageGiveTheSmallestRecord)
{
    DaemonSocket daemon;
    // 28 header bytes plus one zero each for tag and message.
    EXPECT_EQ(KologBasePrint(KOLOG_TYPE_CORE, KOLOG_LEVEL_INFO, 0, "", ""), 30);
    Received r = Split(daemon.Take());
    EXPECT_EQ(r.header.length, 30);
    EXPECT_EQ(KologRecordTagFieldLength(r.header.bits), 1u);
    EXPECT_EQ(r.tagField, Field(""));
    EXPECT_EQ(r.messageField, Field(""));
}

TEST(KologBase, CutsTagsToThirtyOneCharacters)
{
    // Lengths on both sides of the limit: 31 is sent whole, while 32 and 40 are cut to 31.
    const struct {
        size_t length;
        size_t sent;
    } cases[] = {{0, 0}, {1, 1}, {30, 30}, {31, 31}, {32, 31}, {40, 31}};
    DaemonSocket daemon;
    for (const auto &c : cases) {
        std::string tag;
        // Changing letters would show a cut that keeps the wrong part.
        for (size_t i = 0; i < c.length; ++i)
            tag += static_cast<char>('a' + i % 26);
        ASSERT_GT(KologBasePrint(KOLOG_TYPE_CORE, KOLOG_LEVEL_INFO, 1, tag.c_str(), "m"), 0) << c.length;
        Received r = Split(daemon.Take());
        EXPECT_EQ(KologRecordTagFieldLength(r.header.bits), c.sent + 1) << c.length;
        EXPECT_EQ(r.tagField, Field(tag.substr(0, c.sent))) << c.length;
        EXPECT_EQ(r.messageField, Field("m")) << c.length;
        // The final 2 is "m" and its zero: a 40-character tag gives 28 + 31 + 1 + 2 = 62.
        EXPECT_EQ(r.header.length, 28 + c.sent + 1 + 2) << c.length;
    }
}

TEST(KologBase, CutsMessagesTo4095Characters)
{
    DaemonSocket daemon;
    for (size_t length : {4094u, 4095u, 4096u, 5000u}) {
        std::string text(length, 'x');
        // The distinct first letter shows that the beginning is kept.
        text[0] = 'A';
        int sent =
            KologBasePrint(KOLOG_TYPE_CORE, KOLOG_LEVEL_INFO, 1, "utils_base", "%{public}s", text.c_str());
        // 4095 characters and the zero fill the message field's 4096 bytes; 5000 characters
        // therefore send 28 + 11 + 4095 + 1 = 4135.
        size_t kept = length < 4095 ? length : 4095;
        EXPECT_EQ(sent, static_cast<int>(28 + 11 + kept + 1)) << length;
        Received r = Split(daemon.Take());
        EXPECT_EQ(r.messageField, Field(text.substr(0, kept))) << length;
    }
}

// The message field of the record that one call sends.
template <typename... Args> std::string SentMessage(DaemonSocket &daemon, const char *format, Args... args)
{
    // The call's own result is not looked at; a record that was not sent makes Split fail the
    // test, as Take is then empty.
    KologBasePrint(KOLOG_TYPE_CORE, KOLOG_LEVEL_INFO, 1, "t", format, args...);
    return Split(daemon.Take()).messageField;
}

TEST(KologBase, ReplacesValuesThatAreNotPublic)
{
    DaemonSocket daemon;
    // A conversion without a marker counts as private, so just the middle value shows.
    EXPECT_EQ(SentMessage(daemon, "%d|%{public}d|%{private}d", 1, 2, 3), Field("<private>|2|<private>"));
    EXPECT_EQ(SentMessage(daemon, "%{public}s and %s", "a", "b"), Field("a and <private>"));
    EXPECT_EQ(SentMessage(daemon, "file:%{private}s, size=%{public}zu", "/data/secret", size_t{7}),
              Field("file:<private>, size=7"));
}

TEST(KologBase, AFormatErrorOrNullFormatSendsAnEmptyMessage)
{
    DaemonSocket daemon;
    // %{pub} is not accepted as a marker. The record is still sent, with 28 header bytes, 2 for
    // the tag and the message's single zero: 31.
    EXPECT_EQ(KologBasePrint(KOLOG_TYPE_CORE, KOLOG_LEVEL_INFO, 1, "t", "%{pub}d", 5), 28 + 2 + 1);
    EXPECT_EQ(Split(daemon.Take()).messageField, Field(""));
    EXPECT_EQ(KologBasePrint(KOLOG_TYPE_CORE, KOLOG_LEVEL_INFO, 1, "t", nullptr), 28 + 2 + 1);
    EXPECT_EQ(Split(daemon.Take()).messageField, Field(""));
}

TEST(KologBase, RejectsLevelsOutsideOneToSevenAndNullTags)
{
    DaemonSocket daemon;
    const struct {
        int level;
        const char *tag;
        bool loggable;
    } cases[] = {{0, "t", false}, {8, "t", false}, {-1, "t", false}, {4, nullptr, false},
                 {1, "t", true},  {7, "t", true},  {7, "", true}};
    for (const auto &c : cases) {
        auto level = static_cast<KologBaseLevel>(c.level);
        // Two very different domains, here and in the next check, must give the same answer: level
        // and tag decide.
        EXPECT_EQ(KologBaseIsLoggable(0xFFFFFFFFu, c.tag, level), c.loggable) << c.level;
        EXPECT_EQ(KologBaseIsLoggable(0, c.tag, level), c.loggable) << c.level;
        // A refused record must neither report a positive size nor reach the socket.
        int sent = KologBasePrint(KOLOG_TYPE_CORE, level, 1, c.tag, "x");
        EXPECT_EQ(sent > 0, c.loggable) << c.level;
        EXPECT_EQ(daemon.Take().empty(), !c.loggable) << c.level;
    }
}

// KologBasePrintArgs takes a va_list, so this variadic wrapper builds one and ends it before
// returning.
int PrintArgs(KologBaseType type, KologBaseLevel level, unsigned domain, const char *tag, const char *fmt,
              ...)
{
    va_list ap;
    va_start(ap, fmt);
    int result = KologBasePrintArgs(type, level, domain, tag, fmt, ap);
    va_end(ap);
    return result;
}

TEST(KologBase, PrintArgsKeepsOnlyTheLowBitsOfTypeLevelAndDomain)
{
    DaemonSocket daemon;
    // The type 0x13 becomes 3, the level 9, binary 1001, keeps three bits and becomes 1, and the
    // domain loses its top byte. KologBasePrint differs: the test above expects it to refuse level
    // 8.
    EXPECT_GT(PrintArgs(static_cast<KologBaseType>(0x13), static_cast<KologBaseLevel>(9), 0xFFABCDEFu, "t",
                        "%{public}d", 42),
              0);
    Received r = Split(daemon.Take());
    EXPECT_EQ(KologRecordType(r.header.bits), 3u);
    EXPECT_EQ(KologRecordLevel(r.header.bits), 1u);
    EXPECT_EQ(KologRecordVersion(r.header.bits), 0u);
    EXPECT_EQ(r.header.domain, 0xABCDEFu);
    EXPECT_EQ(r.messageField, Field("42"));
    // A null tag is refused here too instead of being read.
    EXPECT_EQ(PrintArgs(KOLOG_TYPE_CORE, KOLOG_LEVEL_INFO, 1, nullptr, "x"), -1);
    EXPECT_TRUE(daemon.Take().empty());
}

TEST(KologBase, WithoutADaemonReportsTheConnectFailureOnStandardError)
{
    // With no file at the path connect gives ENOENT; with a file nobody listens behind it gives
    // ECONNREFUSED.
    const struct {
        bool staleFile;
        int err;
    } cases[] = {{false, ENOENT}, {true, ECONNREFUSED}};
    for (const auto &c : cases) {
        // Binding first and shutting afterwards is what leaves a real stale socket file for the
        // second case.
        DaemonSocket daemon;
        daemon.Shut(c.staleFile);
        int sent = 0;
        std::string text = CaptureStderr([&] {
            sent = KologBasePrint(KOLOG_TYPE_CORE, KOLOG_LEVEL_ERROR, kUtilsDomain, "utils_base", "x");
        });
        EXPECT_EQ(sent, -1);
        EXPECT_EQ(text, "KologBase: Can't connect to server. Errno: " + std::to_string(c.err) + "\n");
    }
}

TEST(KologBase, UtilityLibraryMessagesCarryItsLabelAndAFatalOneReturns)
{
    DaemonSocket daemon;
    const struct {
        int level;
        void (*log)();
    } cases[] = {
        {4, [] { UTILS_LOGI("%{public}s", "m"); }},
        {5, [] { UTILS_LOGW("%{public}s", "m"); }},
        {6, [] { UTILS_LOGE("%{public}s", "m"); }},
        {7, [] { UTILS_LOGF("%{public}s", "m"); }},
    };
    for (const auto &c : cases) {
        // A fatal message that ended the process would stop the test here, before Split sees its
        // record.
        c.log();
        Received r = Split(daemon.Take());
        EXPECT_EQ(KologRecordType(r.header.bits), 3u) << c.level;
        EXPECT_EQ(KologRecordLevel(r.header.bits), static_cast<uint32_t>(c.level));
        EXPECT_EQ(r.header.domain, 0x003D00u) << c.level;
        EXPECT_EQ(r.tagField, Field("utils_base")) << c.level;
        EXPECT_EQ(r.messageField, Field("m")) << c.level;
    }
}

TEST(KologBase, ExportsTheSocketConstants)
{
    EXPECT_EQ(SOCKET_TYPE, 0x80802);
    EXPECT_EQ(INVALID_SOCKET, -1);
    static_assert(sizeof SOCKET_ADDR == 110, "110-byte address");
    EXPECT_EQ(SOCKET_ADDR.sun_family, 1);
    // sizeof path counts the ending zero, so memcmp checks it too and the loop starts right after
    // it.
    const char path[] = "/dev/unix/socket/kologInput";
    EXPECT_EQ(memcmp(SOCKET_ADDR.sun_path, path, sizeof path), 0);
    for (size_t i = sizeof path; i < sizeof SOCKET_ADDR.sun_path; ++i)
        EXPECT_EQ(SOCKET_ADDR.sun_path[i], '\0') << i;
}

} // namespace
