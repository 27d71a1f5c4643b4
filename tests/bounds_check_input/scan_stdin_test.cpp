// scanf_s and wscanf_s read standard input: each case runs in a child
// process whose standard input is a pipe, and reports back what it read.
#include <uvofyrofw/bounded_scan.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// Runs body in a child whose standard input yields input, and returns the
// text the child wrote to its result pipe.
std::string RunWithStdin(const std::string &input, std::string (*body)())
{
    int in[2];
    int out[2];
    // The error texts returned here and at the end match none of the expected results, so a failed
    // pipe or child makes the comparison in the test fail.
    if (pipe(in) != 0 || pipe(out) != 0) {
        return "pipe failed";
    }
    // The child gets a copy of the stdio buffers. Flushing first leaves no pending output in them
    // that could be written twice.
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // A pipe reports end of input only when no write end is open. If the child kept this one,
        // its own scan could wait forever.
        close(in[1]);
        close(out[0]);
        dup2(in[0], STDIN_FILENO);
        close(in[0]);
        // The child also inherits the flags of stdin, so an end-of-file mark from the parent is
        // removed before the body reads.
        clearerr(stdin);
        const std::string result = body();
        const ssize_t written = write(out[1], result.data(), result.size());
        // _exit ends the child without running exit handlers or returning into the test runner.
        // The status is 0 only when the whole result was written.
        _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    // The parent drops the ends it does not use. With out[1] still open here, the read loop below
    // would never see the end of the result.
    close(in[0]);
    close(out[1]);
    // The input is sent in one write before any result is read, so it has to be short enough to
    // fit into the pipe.
    const ssize_t sent = write(in[1], input.data(), input.size());
    // This gives the child its end of input. A case like "-7" needs it, because the number has no
    // stop character after it.
    close(in[1]);
    std::string result;
    char chunk[256];
    for (ssize_t got; (got = read(out[0], chunk, sizeof chunk)) > 0;) {
        result.append(chunk, static_cast<size_t>(got));
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (sent != static_cast<ssize_t>(input.size()) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "child failed";
    }
    return result;
}

std::string ScanNumberAndWord()
{
    int value = 0;
    char word[8] = {};
    const int result = scanf_s("%d %s", &value, word, 8u);
    // Reads what the scan left behind. At the end of input getchar gives EOF, which becomes the
    // byte 0xFF in the returned text.
    const int next = getchar();
    return std::to_string(result) + "|" + std::to_string(value) + "|" + word + "|" + static_cast<char>(next);
}

std::string ScanThroughFscanf()
{
    int value = 0;
    const int result = fscanf_s(stdin, "%d", &value);
    return std::to_string(result) + "|" + std::to_string(value);
}

std::string ScanOverflowingWord()
{
    char word[4] = {'Z', 'Z', 'Z', 'Z'};
    const int result = scanf_s("%s", word, 4u);
    // to_string gives the character's code, so an emptied word shows as "0" and an untouched one
    // as the code of 'Z'.
    return std::to_string(result) + "|" + std::to_string(word[0]);
}

std::string ScanWide()
{
    int value = 0;
    wchar_t word[8] = {};
    const int result = wscanf_s(L"%d %ls", &value, word, 8u);
    const wint_t next = getwchar();
    // Copies each wide character into one char, which keeps the text intact only for ASCII words.
    std::string text(word, word + wcslen(word));
    return std::to_string(result) + "|" + std::to_string(value) + "|" + text + "|" + static_cast<char>(next);
}

std::string ScanWideThroughFwscanf()
{
    int value = 0;
    const int result = fwscanf_s(stdin, L"%d", &value);
    return std::to_string(result) + "|" + std::to_string(value);
}

std::string ScanEmpty()
{
    int value = 0;
    return std::to_string(scanf_s("%d", &value));
}

TEST(StdinScan, ScanfReadsStandardInputAndPushesBackTheStopCharacter)
{
    EXPECT_EQ(RunWithStdin("  42 word!", ScanNumberAndWord), "2|42|word!|\xFF");
    // The tab ends the word and is pushed back, so getchar returns it and not the 'd' after it.
    EXPECT_EQ(RunWithStdin("42 abc\tdef", ScanNumberAndWord), "2|42|abc|\t");
    EXPECT_EQ(RunWithStdin("-7", ScanThroughFscanf), "1|-7");
    // "abcd" needs 5 elements with its terminator and has 4, so the field is not counted and its
    // first element is zeroed.
    EXPECT_EQ(RunWithStdin("abcd", ScanOverflowingWord), "0|0");
    EXPECT_EQ(RunWithStdin("", ScanEmpty), "-1");
}

TEST(StdinScan, WscanfReadsWideCharacters)
{
    EXPECT_EQ(RunWithStdin("17 wide rest", ScanWide), "2|17|wide| ");
    EXPECT_EQ(RunWithStdin(" 5", ScanWideThroughFwscanf), "1|5");
}

} // namespace
