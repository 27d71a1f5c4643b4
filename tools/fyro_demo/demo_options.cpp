/*
 * Turns the demo's command line into a DemoOptions and builds its help text. ParseDemoOptions
 * walks the arguments once, left to right, and hands counts and flow lists to helpers that check
 * them. The first bad argument ends the walk with false and a message in error, by which time
 * options may already hold values from earlier arguments. The caller supplies the known flow
 * names, which serve as the list to check against, the default selection and the text shown in
 * messages and help.
 */
#include "demo_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

constexpr unsigned MAX_FRAMES = 100000;

std::string Join(const std::vector<std::string> &names)
{
    std::string all;
    for (const std::string &n : names) {
        all += (all.empty() ? "" : ",") + n;
    }
    return all;
}

// A whole number from lowest to MAX_FRAMES for option name.
bool ParseCount(const std::string &name, const std::string &text, unsigned lowest, unsigned &count,
                std::string &error)
{
    // strtoul reports overflow only through errno and never resets it, so a stale value would
    // reject a good number.
    errno = 0;
    char *end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, 10);
    // Each test catches what strtoul lets through: empty text would read as 0, which --images
    // allows; a minus sign is accepted and the value negated as unsigned; "12x" yields 12 with end
    // left at the x.
    if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0 || value < lowest ||
        value > MAX_FRAMES) {
        error = name + " takes a whole number from " + std::to_string(lowest) + " to " +
                std::to_string(MAX_FRAMES) + ", not '" + text + "'";
        return false;
    }
    count = static_cast<unsigned>(value);
    return true;
}

bool ParseFlows(const std::string &text, const std::vector<std::string> &known,
                std::vector<std::string> &flows, std::string &error)
{
    std::stringstream list(text);
    std::string name;
    // Clearing first means a repeated --flows replaces the earlier list instead of adding to it.
    flows.clear();
    // Names keep their order and duplicates, so "fm,gr,fm" gives three entries. An empty name
    // between commas is looked up like the others, while a trailing comma adds no entry.
    while (std::getline(list, name, ',')) {
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            error = "unknown flow '" + name + "' (known flows: " + Join(known) + ")";
            return false;
        }
        flows.push_back(name);
    }
    if (flows.empty()) {
        error = "--flows takes a comma-separated list of: " + Join(known);
        return false;
    }
    return true;
}

} // namespace

bool ParseDemoOptions(int argc, char **argv, const std::vector<std::string> &known, DemoOptions &options,
                      std::string &error)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            // Help returns at once: later arguments go unchecked and the default flows are not
            // filled in.
            options.help = true;
            return true;
        }
        if (arg == "--check") {
            options.check = true;
            continue;
        }
        std::string value;
        size_t eq = arg.find('=');
        // Without '=', eq is npos and substr returns the whole argument. The split is at the first
        // '=', so "--out=a=b" gives the value "a=b".
        std::string name = arg.substr(0, eq);
        if (name != "--out" && name != "--frames" && name != "--flows" && name != "--input" &&
            name != "--images") {
            error = "unknown option '" + arg + "' (see --help)";
            return false;
        }
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else if (i + 1 < argc) {
            // Advancing i consumes the value, so the loop does not parse it again as an option.
            value = argv[++i];
        } else {
            error = name + " needs a value (see --help)";
            return false;
        }
        if (name == "--out") {
            options.outDir = value;
        } else if (name == "--frames") {
            if (!ParseCount(name, value, 1, options.frames, error)) {
                return false;
            }
        } else if (name == "--images") {
            if (!ParseCount(name, value, 0, options.imageFrames, error)) {
                return false;
            }
        } else if (name == "--flows") {
            if (!ParseFlows(value, known, options.flows, error)) {
                return false;
            }
        } else {
            options.input = value;
        }
        // Catches an empty --out or --input; the helpers have already refused empty text for the
        // other options.
        if (value.empty()) {
            error = name + " needs a value (see --help)";
            return false;
        }
    }
    // ParseFlows never succeeds with an empty list, so empty here means that no flows were chosen.
    if (options.flows.empty()) {
        options.flows = known;
    }
    return true;
}

// Only the flow list is computed, from known; the other defaults are literal text and must be
// edited by hand when they change.
std::string DemoUsage(const std::vector<std::string> &known)
{
    return "usage: fyro_demo [--out DIR] [--frames N] [--images N] [--flows LIST] [--input FILE] [--check]\n"
           "\n"
           "Runs frames through the Fyro accelerator and writes what each flow produced.\n"
           "\n"
           "  --out DIR     folder for the output images (default fyro_demo_out)\n"
           "  --frames N    frames per flow (default 30)\n"
           "  --images N    write the outputs of the first N frames of each flow only\n"
           "                (default 30, 0 writes none): every frame writes one image,\n"
           "                about 10 kB, per flow\n"
           "  --flows LIST  comma-separated flows to run, a name may repeat (default: " +
           Join(known) +
           ")\n"
           "  --input FILE  a PGM (P5) or PNG image, panned a little every frame;\n"
           "                default: a synthetic scene of moving shapes, 640x480\n"
           "  --check       check the command line and the input image, run nothing\n"
           "  --help        this text\n"
           "\n"
           "At most 3 accelerator instances are open at once, so flows run in waves.\n"
           "The fm flow takes two instances (it finds keypoints with its own fet instance).\n"
           "\n"
           "The framework logs through the platform log service, which keeps the records\n"
           "at or above its level; the demo's first lines name it. On the host platform\n"
           "the level is info unless UVO_HOST_LOG_LEVEL (debug, info, warn or error) says\n"
           "otherwise: run --log-level LEVEL sets it. At debug every request also logs the\n"
           "buffer layer's allocation and release records.\n";
}
