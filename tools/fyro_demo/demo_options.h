// Command line of fyro_demo.
#ifndef UVO_FYRO_DEMO_DEMO_OPTIONS_H
#define UVO_FYRO_DEMO_DEMO_OPTIONS_H

#include <string>
#include <vector>

struct DemoOptions {
    std::string outDir = "fyro_demo_out";
    unsigned frames = 30;
    unsigned imageFrames = 30;      // frames of each flow whose outputs are written
    std::vector<std::string> flows; // flow names, in the order given
    std::string input;              // empty: the synthetic scene
    bool help = false;
    bool check = false; // check the command line and the input, run nothing
};

// Parses argv; false with *error on a bad command line. Flow names are checked
// against known; without --flows every known flow runs once.
bool ParseDemoOptions(int argc, char **argv, const std::vector<std::string> &known, DemoOptions &options,
                      std::string &error);
std::string DemoUsage(const std::vector<std::string> &known);

#endif
