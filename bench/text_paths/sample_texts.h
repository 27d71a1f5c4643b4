// The conversion benchmark's six texts of about 1 MiB of UTF-8 each: ASCII
// log lines, Chinese, Cyrillic and accented Latin prose, chat text with an
// emoji every few words, and random text of every encoded length. The
// prose and the chat are a few KiB of real sentences (texts/*.txt), their
// lines shuffled and repeated; the log lines and the random text are
// generated. Every text is the same on every run.
#ifndef UVO_BENCH_TEXT_PATHS_SAMPLE_TEXTS_H
#define UVO_BENCH_TEXT_PATHS_SAMPLE_TEXTS_H

#include <string>

namespace text_bench {

constexpr int kSampleTexts = 6;

// The text's name ("ascii log", "chinese", ...).
const char *SampleName(int which);

// The text as UTF-8; built on first use.
const std::string &SampleUtf8(int which);

} // namespace text_bench

#endif
