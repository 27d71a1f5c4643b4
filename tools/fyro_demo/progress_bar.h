// Progress of the demo's frames: a bar redrawn in place on a terminal, plain
// lines (every tenth of the work) otherwise.
#ifndef UVO_FYRO_DEMO_PROGRESS_BAR_H
#define UVO_FYRO_DEMO_PROGRESS_BAR_H

#include <cstdio>
#include <string>

class ProgressBar {
public:
    ProgressBar(FILE *out, std::string label, unsigned total);
    void Update(unsigned done);
    // Ends the bar's line.
    void Finish();

private:
    FILE *m_out;
    std::string m_label;
    unsigned m_total;
    bool m_tty;
    int m_lastShown = -1;
};

#endif
