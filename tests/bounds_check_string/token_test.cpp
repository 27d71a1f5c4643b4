// strtok_s and wcstok_s: the sequence of tokens of one string.
#include <uvofyrofw/bounded_string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the tokenisers by collecting the tokens of a string and comparing them with a list, and
// by looking at the buffer and context directly. Split is the shared path for char and wchar_t: it
// widens the text, walks it through one context and narrows the tokens again. The direct tests pin
// down what the calls write and which arguments they refuse.
struct TokenCase {
    const char *text;
    const char *delimiters;
    std::vector<std::string> tokens;
};

// Runs of delimiters, and those at either end, produce no empty tokens: ",,a,,b," gives just "a"
// and "b".
const TokenCase kCases[] = {
    {",,a,,b,", ",", {"a", "b"}},
    {",,,", ",", {}},
    {"", ",", {}},
    {"abc", ",", {"abc"}},
    {"a b;c,,d", " ;,", {"a", "b", "c", "d"}},
    {"no delimiters given", "", {"no delimiters given"}},
    {"x", "x", {}},
};

// Splits text with the tokeniser, then makes three more calls that must all
// return null.
template <typename Char, typename Tokenise>
std::vector<std::string> Split(const char *text, const char *delimiters, Tokenise tokenise)
{
    // The tokeniser writes terminators into the text, so it needs a buffer of its own that
    // outlives the loop.
    std::basic_string<Char> buffer(text, text + std::char_traits<char>::length(text));
    std::basic_string<Char> delims(delimiters, delimiters + std::char_traits<char>::length(delimiters));
    std::vector<std::string> tokens;
    Char *context = nullptr;
    // Only the first call passes the text; later ones pass null and resume from context.
    for (Char *token = tokenise(buffer.data(), delims.c_str(), &context); token != nullptr;
         token = tokenise(nullptr, delims.c_str(), &context)) {
        std::string narrow;
        for (Char *p = token; *p != 0; ++p) {
            narrow.push_back(static_cast<char>(*p));
        }
        tokens.push_back(narrow);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tokenise(nullptr, delims.c_str(), &context), nullptr);
    }
    return tokens;
}

TEST(StrtokS, ReturnsEachTokenThenNull)
{
    for (const TokenCase &c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Split<char>(c.text, c.delimiters, strtok_s), c.tokens);
    }
}

TEST(WcstokS, ReturnsEachTokenThenNull)
{
    for (const TokenCase &c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Split<wchar_t>(c.text, c.delimiters, wcstok_s), c.tokens);
    }
}

// In "ab,cd" the comma at index 2 becomes the terminator and the context moves to 3. The second
// token ends at the string's own terminator, so the context stops at 5 and not beyond it.
TEST(StrtokS, CutsTheStringInPlaceAndKeepsTheContext)
{
    char text[] = "ab,cd";
    char *context = nullptr;
    EXPECT_EQ(strtok_s(text, ",", &context), text);
    EXPECT_EQ(text[2], '\0');
    EXPECT_EQ(context, text + 3);
    EXPECT_EQ(strtok_s(nullptr, ",", &context), text + 3);
    EXPECT_EQ(context, text + 5);
}

TEST(StrtokS, RefusesMissingArguments)
{
    char text[] = "a,b";
    char *context = nullptr;
    EXPECT_EQ(strtok_s(text, nullptr, &context), nullptr);
    EXPECT_EQ(strtok_s(text, ",", nullptr), nullptr);
    // With neither a string nor a saved position there is nothing to resume.
    EXPECT_EQ(strtok_s(nullptr, ",", &context), nullptr);
    EXPECT_STREQ(text, "a,b");
    wchar_t *wideContext = nullptr;
    EXPECT_EQ(wcstok_s(nullptr, L",", &wideContext), nullptr);
}

} // namespace
