/* Shows how the bounded runtime reports misuse: each call is printed with
   its result code and what the destination holds afterwards. */
#include <stdio.h>
#include <string.h>
#include <uvofyrofw/bounded_runtime.h>

/* Exercises bounded copy, move, fill, append and tokenise calls on small local buffers. The
   demonstrations share no state, so main's order affects the printout alone. A call under test is
   written as an argument of the printing helper, so it has finished with the buffer before the
   next statement prints it. A code outside the switch shows as "unknown" beside its number. */
static const char *ResultName(errno_t result)
{
    switch (result) {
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

static void ShowCall(const char *call, errno_t result)
{
    printf("%s\n  -> %s (%d)\n", call, ResultName(result), (int)result);
}

static void ShowString(const char *dest)
{
    printf("  dest: \"%s\"\n\n", dest);
}

static void ShowBytes(const unsigned char *dest, size_t size)
{
    size_t i;
    printf("  dest:");
    for (i = 0; i < size; ++i) {
        printf(" %02x", dest[i]);
    }
    printf("\n\n");
}

static void CopyRecord(void)
{
    char dest[16] = "";
    /* The count of 12 takes in the terminator, 11 letters plus NUL, so dest can be printed as a
       string. */
    ShowCall("memcpy_s(dest, 16, \"calibration\", 12)", memcpy_s(dest, sizeof dest, "calibration", 12));
    ShowString(dest);
}

static void RefuseTruncation(void)
{
    char name[8] = "old";
    /* The source needs 18 bytes, 17 characters and the terminator, against a capacity of 8. */
    ShowCall("strcpy_s(name, 8, \"sensor_front_left\")   /* would be cut */",
             strcpy_s(name, sizeof name, "sensor_front_left"));
    ShowString(name);
}

static void RefuseOverlap(void)
{
    unsigned char block[16];
    size_t i;
    for (i = 0; i < sizeof block; ++i) {
        block[i] = (unsigned char)i;
    }
    /* Source bytes 4 to 11 and destination bytes 0 to 7 share bytes 4 to 7. */
    ShowCall("memcpy_s(block, 16, block + 4, 8)   /* ranges overlap */",
             memcpy_s(block, sizeof block, block + 4, 8));
    ShowBytes(block, sizeof block);

    /* Refilled because the first call may have changed the block. Moving from 00..0f gives 04..0b,
       then the untouched 08..0f. */
    for (i = 0; i < sizeof block; ++i) {
        block[i] = (unsigned char)i;
    }
    ShowCall("memmove_s(block, 16, block + 4, 8)   /* overlap allowed */",
             memmove_s(block, sizeof block, block + 4, 8));
    ShowBytes(block, sizeof block);
}

static void RefuseNullPointers(void)
{
    char name[8] = "old";
    ShowCall("strcpy_s(name, 8, NULL)", strcpy_s(name, sizeof name, NULL));
    ShowString(name);
    ShowCall("memcpy_s(NULL, 8, \"abc\", 4)   /* nothing to reset */", memcpy_s(NULL, 8, "abc", 4));
    printf("\n");
}

static void FillBeyondCapacity(void)
{
    unsigned char block[8] = {0};
    ShowCall("memset_s(block, 8, 0xAA, 9)   /* count above capacity */",
             memset_s(block, sizeof block, 0xAA, 9));
    ShowBytes(block, sizeof block);
}

static void Concatenate(void)
{
    char path[12] = "cam";
    /* The first append needs 9 of the 12 bytes, terminator included; the second would need 14. */
    ShowCall("strcat_s(path, 12, \"_rear\")", strcat_s(path, sizeof path, "_rear"));
    ShowString(path);
    ShowCall("strcat_s(path, 12, \"_wide\")   /* no room left */", strcat_s(path, sizeof path, "_wide"));
    ShowString(path);
}

static void SplitTokens(void)
{
    /* A writable array, because strtok_s puts terminators into the text it splits. */
    char settings[] = "width=1920,height=1080;fps=30";
    char *context = NULL;
    char *token;
    printf("strtok_s(\"width=1920,height=1080;fps=30\", \",;=\", &context), then strtok_s(NULL, ...)\n");
    /* The first call passes the text and later ones NULL, with the position kept in context: six
       tokens, "width" to "30". */
    for (token = strtok_s(settings, ",;=", &context); token != NULL;
         token = strtok_s(NULL, ",;=", &context)) {
        printf("  token: \"%s\"\n", token);
    }
    printf("  next call -> %s\n\n", strtok_s(NULL, ",;=", &context) == NULL ? "NULL" : "another token");
}

int main(void)
{
    unsigned short version = 0;
    const char *text = GetVornBolcVersion(&version);
    printf("bounded runtime %s (0x%04x)\n\n", text, (unsigned)version);
    CopyRecord();
    RefuseTruncation();
    RefuseOverlap();
    RefuseNullPointers();
    FillBeyondCapacity();
    Concatenate();
    SplitTokens();
    return 0;
}
