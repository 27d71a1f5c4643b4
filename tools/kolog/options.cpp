/*
 * Turns the command line into an Options value. ParseOptions walks the arguments with getopt_long
 * and hands numbers, levels and sizes to small parsers that store a result only when the whole
 * text is valid. Rules that tie options together are checked after the walk, so the order of the
 * options does not matter. The result is 0 to go on, 1 after help was printed and 2 for a usage
 * error, which main maps to its exit status.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

namespace kolog {

namespace {

const char kUsage[] =
    "usage: kolog [options]\n"
    "Receives log records on the log daemon's socket and prints one line per record:\n"
    "  time, thread id, level letter, domain (hex), tag and message.\n"
    "  -s, --socket PATH   socket to bind (default /dev/unix/socket/kologInput)\n"
    "  -t, --tag TAG       show only records with this tag\n"
    "  -l, --level LEVEL   show only records of this level or above (D I W E F or 1-7)\n"
    "  -d, --domain HEX    show only records of this domain (low 24 bits compared)\n"
    "  -j, --json          print one JSON object per record\n"
    "  -n, --count N       exit after N shown records\n"
    "  -w, --timeout S     exit after S seconds without a record\n"
    "  -f, --file PATH     append the lines to PATH instead of the standard output\n"
    "      --max-size SIZE with --file: before PATH grows past SIZE bytes (suffix k, M or G\n"
    "                      for KiB, MiB, GiB) it becomes PATH.1, PATH.1 becomes PATH.2, ...\n"
    "      --max-files N   with --max-size: keep N files, PATH included (default 4, 1 to 1000)\n"
    "  -h, --help          show this help\n"
    "On exit (also on SIGINT or SIGTERM) it removes its socket and prints a summary to stderr.\n";

// Takes exactly one character: a digit from 1 to 7 as it stands, or a letter in either case, whose
// place in the list counts up from 3. So "w" is found at place 2 and gives 5.
bool ParseLevel(const char *text, uint32_t *level)
{
    static const char letters[] = "DIWEF";
    if (text[0] != '\0' && text[1] == '\0') {
        if (text[0] >= '1' && text[0] <= '7') {
            *level = static_cast<uint32_t>(text[0] - '0');
            return true;
        }
        const char *at = strchr(letters, text[0] & ~0x20);
        // Clearing the case bit turns a space into the null character, for which strchr returns
        // the list's terminator; that is no level.
        if (at != nullptr && *at != '\0') {
            *level = static_cast<uint32_t>(3 + (at - letters));
            return true;
        }
    }
    return false;
}

// Accepts a number only if it fills the text to its end and is at most max. strtoull would take a
// minus sign and wrap the value to a huge one, so a text starting with one is refused.
bool ParseUnsigned(const char *text, int base, uint64_t max, uint64_t *value)
{
    char *end = nullptr;
    errno = 0;
    unsigned long long v = strtoull(text, &end, base);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || v > max)
        return false;
    *value = v;
    return true;
}

// Zero is refused because Run takes a timeout of 0 as waiting without limit. The finite test keeps
// out "inf" and "nan", which strtod accepts.
bool ParseSeconds(const char *text, double *seconds)
{
    char *end = nullptr;
    errno = 0;
    double v = strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(v) || v <= 0 || v > 1e6)
        return false;
    *seconds = v;
    return true;
}

// A size in bytes with an optional binary suffix: 512, 64k, 16M, 1G.
bool ParseSize(const char *text, uint64_t *size)
{
    constexpr uint64_t kLargest = uint64_t{1} << 50;
    char *end = nullptr;
    errno = 0;
    unsigned long long v = strtoull(text, &end, 10);
    if (errno != 0 || end == text || text[0] == '-' || v == 0)
        return false;
    unsigned shift = 0;
    if (*end != '\0') {
        const char *suffixes = "kmg";
        const char *at = strchr(suffixes, *end | 0x20);
        if (at == nullptr || end[1] != '\0')
            return false;
        // The suffix's place gives the power of 1024: k shifts by 10, M by 20, G by 30. Thus 16M
        // is 16 << 20, or 16777216 bytes.
        shift = 10 * static_cast<unsigned>(at - suffixes + 1);
    }
    // Compared before shifting, so the shift below cannot overflow; the largest size is 2 to the
    // power of 50 bytes.
    if (v > (kLargest >> shift))
        return false;
    *size = static_cast<uint64_t>(v) << shift;
    return true;
}

// Returns the usage-error status so that callers can pass it straight on. The checks that tie
// options together give a reason in place of a value.
int UsageError(const char *what, const char *value)
{
    fprintf(stderr, "kolog: %s: %s\n%s", what, value, kUsage);
    return 2;
}

} // namespace

int ParseOptions(int argc, char **argv, Options *options)
{
    // Options without a short form get codes from 256 up, which no character in the short list can
    // equal.
    enum { kMaxSize = 256, kMaxFiles };
    bool maxFilesGiven = false;
    static const option kLong[] = {
        {"socket", required_argument, nullptr, 's'},
        {"tag", required_argument, nullptr, 't'},
        {"level", required_argument, nullptr, 'l'},
        {"domain", required_argument, nullptr, 'd'},
        {"json", no_argument, nullptr, 'j'},
        {"count", required_argument, nullptr, 'n'},
        {"timeout", required_argument, nullptr, 'w'},
        {"file", required_argument, nullptr, 'f'},
        {"max-size", required_argument, nullptr, kMaxSize},
        {"max-files", required_argument, nullptr, kMaxFiles},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    // getopt_long keeps its position in this global, so it is set back to the first argument for
    // each parse.
    optind = 1;
    int c;
    while ((c = getopt_long(argc, argv, "s:t:l:d:jn:w:f:h", kLong, nullptr)) != -1) {
        uint64_t value = 0;
        switch (c) {
        case 's':
            options->socketPath = optarg;
            break;
        case 't':
            options->filter.tag = optarg;
            break;
        case 'l':
            if (!ParseLevel(optarg, &options->filter.minLevel))
                return UsageError("bad level", optarg);
            break;
        case 'd':
            if (!ParseUnsigned(optarg, 16, UINT32_MAX, &value))
                return UsageError("bad domain", optarg);
            options->filter.domain = static_cast<uint32_t>(value);
            break;
        case 'j':
            options->json = true;
            break;
        case 'n':
            // A count of 0 means no limit to Run, so it cannot be asked for explicitly.
            if (!ParseUnsigned(optarg, 10, UINT64_MAX, &value) || value == 0)
                return UsageError("bad count", optarg);
            options->count = value;
            break;
        case 'w':
            if (!ParseSeconds(optarg, &options->timeout))
                return UsageError("bad timeout", optarg);
            break;
        case 'f':
            // An empty file name stands for the standard output in main, so it is refused here.
            if (optarg[0] == '\0')
                return UsageError("bad file", optarg);
            options->file = optarg;
            break;
        case kMaxSize:
            if (!ParseSize(optarg, &options->maxSize))
                return UsageError("bad size", optarg);
            break;
        case kMaxFiles:
            if (!ParseUnsigned(optarg, 10, 1000, &value) || value == 0)
                return UsageError("bad number of files", optarg);
            options->maxFiles = static_cast<unsigned>(value);
            maxFilesGiven = true;
            break;
        case 'h':
            fputs(kUsage, stdout);
            return 1;
        // getopt_long has already named the unknown option or missing value on stderr; the usage
        // follows it.
        default:
            fputs(kUsage, stderr);
            return 2;
        }
    }
    if (optind < argc)
        return UsageError("unexpected argument", argv[optind]);
    // ParseSize never yields 0, so a size of 0 here means that the option was not given.
    if (options->maxSize != 0 && options->file.empty())
        return UsageError("--max-size needs --file", "standard output cannot be rotated");
    // The number of files has a default, so its value cannot tell whether the option was given;
    // the flag can.
    if (maxFilesGiven && options->maxSize == 0)
        return UsageError("--max-files needs --max-size", "nothing is rotated without it");
    return 0;
}

} // namespace kolog
