/*
 * Turns a done count into a whole percentage and writes only when that figure, or its tenth when
 * not on a terminal, differs from the last one shown.
 */
#include "progress_bar.h"

#include <unistd.h>
#include <utility>

namespace {
constexpr int BAR_WIDTH = 30;
} // namespace

// A total of 0 becomes 1 so that Update can divide by it.
ProgressBar::ProgressBar(FILE *out, std::string label, unsigned total)
    : m_out(out), m_label(std::move(label)), m_total(total == 0 ? 1 : total), m_tty(isatty(fileno(out)) == 1)
{
}

void ProgressBar::Update(unsigned done)
{
    int percent = static_cast<int>(100ULL * done / m_total);
    if (m_tty) {
        if (percent == m_lastShown) {
            return;
        }
        int filled = percent * BAR_WIDTH / 100;
        std::fprintf(m_out, "\r%-24s [%.*s%*s] %3d%% (%u/%u)", m_label.c_str(), filled,
                     "##############################", BAR_WIDTH - filled, "", percent, done, m_total);
        std::fflush(m_out);
    } else {
        int tenth = percent / 10;
        // Before the first call m_lastShown is -1, and -1 / 10 is 0, so without the sign test a
        // first line below 10% would be dropped.
        if (tenth == m_lastShown / 10 && m_lastShown >= 0) {
            return;
        }
        std::fprintf(m_out, "%s: %u/%u frames\n", m_label.c_str(), done, m_total);
        percent = tenth * 10;
    }
    m_lastShown = percent;
}

void ProgressBar::Finish()
{
    if (m_tty) {
        std::fputc('\n', m_out);
    }
    std::fflush(m_out);
}
