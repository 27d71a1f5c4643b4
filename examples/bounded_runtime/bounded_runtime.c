/* How the bounded runtime reports misuse, call by call: each call is shown
   with its result, how to read that result and what the destination holds
   afterwards. The program checks every result it shows and exits with 1
   when one differs from what it explains.

   Reading the errno_t codes of the memory and string functions:
   - ENOERR (0): done.
   - EINVAL (22), ERANGE (34): refused before anything was written, because
     the destination is null or its capacity is 0 or above the limit.
   - 128 added (EINVAL_CLEARED 150, ERANGE_CLEARED 162, EOVERLAP_CLEARED 182):
     refused, and the destination was reset so that no partial result
     survives; the code minus 128 tells why: 22 a null source, 34 data that
     does not fit, 54 overlapping ranges.
   The formatted output functions return the characters written, or -1 with
   an empty destination (snprintf_s keeps its first count characters, and
   snprintf_truncated_s returns the length of the cut text). The formatted
   input functions return the number of fields assigned, or -1 when the
   input ends before the first conversion. */
#include <stdio.h>
#include <string.h>
#include <uvofyrofw/bounded_runtime.h>

static int failures;

static const char *CodeName(errno_t code)
{
    switch (code) {
    case ENOERR:
        return "ENOERR";
    case EINVAL:
        return "EINVAL";
    case ERANGE:
        return "ERANGE";
    case EINVAL_CLEARED:
        return "EINVAL_CLEARED";
    case ERANGE_CLEARED:
        return "ERANGE_CLEARED";
    case EOVERLAP_CLEARED:
        return "EOVERLAP_CLEARED";
    default:
        return "unknown";
    }
}

/* Why a call was refused, from the code without its reset bit. */
static const char *Reason(errno_t plain)
{
    switch (plain) {
    case EINVAL:
        return "an argument is null";
    case ERANGE:
        return "a size is out of range, or the data does not fit";
    case EOVERLAP_CLEARED & ~128:
        return "source and destination overlap";
    default:
        return "not a code of the runtime";
    }
}

static void Expect(int matches, const char *what)
{
    if (!matches) {
        printf("  !! unexpected: %s\n", what);
        ++failures;
    }
}

static void ShowCode(const char *call, errno_t result, errno_t expected)
{
    printf("%s\n  -> %s (%d)", call, CodeName(result), (int)result);
    if (result == ENOERR) {
        printf(": done\n");
    } else {
        printf(": %s; destination %s\n", Reason(result & ~128), (result & 128) != 0 ? "reset" : "untouched");
    }
    Expect(result == expected, "result code");
}

static void ShowString(const char *dest, const char *expected)
{
    printf("  dest: \"%s\"\n\n", dest);
    Expect(strcmp(dest, expected) == 0, "destination");
}

static void ShowBytes(const unsigned char *dest, size_t size, const unsigned char *expected)
{
    size_t i;
    printf("  dest:");
    for (i = 0; i < size; ++i) {
        printf(" %02x", dest[i]);
    }
    printf("\n\n");
    Expect(memcmp(dest, expected, size) == 0, "destination bytes");
}

static void FillSequence(unsigned char *block, size_t size)
{
    size_t i;
    for (i = 0; i < size; ++i) {
        block[i] = (unsigned char)i;
    }
}

static void MemoryFunctions(void)
{
    static const unsigned char zeros[16] = {0};
    static const unsigned char moved[16] = {4, 5, 6, 7, 8, 9, 10, 11, 8, 9, 10, 11, 12, 13, 14, 15};
    static const unsigned char filled[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    char record[16] = "";
    unsigned char block[16];
    unsigned char small[8] = {0};

    ShowCode("memcpy_s(record, 16, \"calibration\", 12)", memcpy_s(record, sizeof record, "calibration", 12),
             ENOERR);
    ShowString(record, "calibration");

    ShowCode("memcpy_s(NULL, 8, \"abc\", 4)", memcpy_s(NULL, 8, "abc", 4), EINVAL);
    printf("\n");
    ShowCode("memcpy_s(record, 0, \"abc\", 4)   /* capacity 0 */", memcpy_s(record, 0, "abc", 4), ERANGE);
    ShowString(record, "calibration");

    ShowCode("memcpy_s(record, 16, NULL, 4)", memcpy_s(record, sizeof record, NULL, 4), EINVAL_CLEARED);
    ShowBytes((const unsigned char *)record, sizeof record, zeros);

    FillSequence(block, sizeof block);
    ShowCode("memcpy_s(block, 16, block + 4, 8)   /* ranges overlap */",
             memcpy_s(block, sizeof block, block + 4, 8), EOVERLAP_CLEARED);
    ShowBytes(block, sizeof block, zeros);

    FillSequence(block, sizeof block);
    ShowCode("memmove_s(block, 16, block + 4, 8)   /* overlap allowed */",
             memmove_s(block, sizeof block, block + 4, 8), ENOERR);
    ShowBytes(block, sizeof block, moved);

    ShowCode("memset_s(small, 8, 0xAA, 9)   /* count above capacity */",
             memset_s(small, sizeof small, 0xAA, 9), ERANGE_CLEARED);
    ShowBytes(small, sizeof small, filled);
}

static void StringFunctions(void)
{
    char name[8] = "old";
    char path[12] = "cam";
    char settings[] = "width=1920,height=1080;fps=30";
    static const char *const tokens[] = {"width", "1920", "height", "1080", "fps", "30"};
    char *context = NULL;
    char *token;
    size_t count = 0;

    ShowCode("strcpy_s(name, 8, \"sensor_front_left\")   /* would be cut */",
             strcpy_s(name, sizeof name, "sensor_front_left"), ERANGE_CLEARED);
    ShowString(name, "");
    ShowCode("strncpy_s(name, 8, \"sensor_front_left\", 7)   /* asks for 7 characters */",
             strncpy_s(name, sizeof name, "sensor_front_left", 7), ENOERR);
    ShowString(name, "sensor_");
    ShowCode("strcpy_s(name, 8, NULL)", strcpy_s(name, sizeof name, NULL), EINVAL_CLEARED);
    ShowString(name, "");

    ShowCode("strcat_s(path, 12, \"_rear\")", strcat_s(path, sizeof path, "_rear"), ENOERR);
    ShowString(path, "cam_rear");
    ShowCode("strcat_s(path, 12, \"_wide\")   /* no room left */", strcat_s(path, sizeof path, "_wide"),
             ERANGE_CLEARED);
    ShowString(path, "");

    printf("strtok_s(\"%s\", \",;=\", &context), then strtok_s(NULL, ...)\n", settings);
    for (token = strtok_s(settings, ",;=", &context); token != NULL;
         token = strtok_s(NULL, ",;=", &context)) {
        printf("  token: \"%s\"\n", token);
        Expect(count < sizeof tokens / sizeof tokens[0] && strcmp(token, tokens[count]) == 0, "token");
        ++count;
    }
    printf("  next call -> NULL\n\n");
    Expect(count == sizeof tokens / sizeof tokens[0], "token count");
}

static void ShowCount(const char *call, int result, int expected)
{
    printf("%s\n  -> %d\n", call, result);
    Expect(result == expected, "result");
}

static void FormattedOutput(void)
{
    char line[8];

    ShowCount("sprintf_s(line, 8, \"fps=%d\", 30)", sprintf_s(line, sizeof line, "fps=%d", 30), 6);
    ShowString(line, "fps=30");
    ShowCount("sprintf_s(line, 8, \"width=%d\", 1920)   /* does not fit */",
              sprintf_s(line, sizeof line, "width=%d", 1920), -1);
    ShowString(line, "");
    ShowCount("snprintf_truncated_s(line, 8, \"width=%d\", 1920)   /* cut to fit */",
              snprintf_truncated_s(line, sizeof line, "width=%d", 1920), 7);
    ShowString(line, "width=1");
    ShowCount("snprintf_s(line, 8, 5, \"width=%d\", 1920)   /* at most 5 characters */",
              snprintf_s(line, sizeof line, 5, "width=%d", 1920), -1);
    ShowString(line, "width");
}

static void FormattedInput(void)
{
    int width = 0;
    int height = -1;
    char name[8] = "old";

    ShowCount("sscanf_s(\"width=1920 height=tall\", \"width=%d height=%d\", &width, &height)",
              sscanf_s("width=1920 height=tall", "width=%d height=%d", &width, &height), 1);
    printf("  width %d, height %d (not assigned)\n\n", width, height);
    Expect(width == 1920 && height == -1, "fields");
    ShowCount("sscanf_s(\"\", \"%d\", &width)   /* input ended first */", sscanf_s("", "%d", &width), -1);
    printf("\n");
    ShowCount("sscanf_s(\"sensor_front_left\", \"%s\", name, 8)   /* does not fit */",
              sscanf_s("sensor_front_left", "%s", name, (unsigned)sizeof name), 0);
    ShowString(name, "");
}

int main(void)
{
    unsigned short version = 0;
    const char *text = GetVornBolcVersion(&version);
    printf("bounded runtime %s (0x%04x)\n\n", text, (unsigned)version);
    MemoryFunctions();
    StringFunctions();
    FormattedOutput();
    FormattedInput();
    printf("%s\n", failures == 0 ? "every result as explained" : "some results differ from the explanation");
    return failures == 0 ? 0 : 1;
}
