// The accelerator's five processor kinds as a client selects them: each
// kind's word (as it appears in the framework's messages), the driver module
// that carries out its requests, and the (flowType, appType) pairs of a start
// configuration that select it.
#ifndef UVO_FYRO_CLIENT_FYRO_KINDS_H
#define UVO_FYRO_CLIENT_FYRO_KINDS_H

#include <cstdint>
#include <string>
#include <vector>

namespace fyro_client {

struct FyroKind {
    const char *word; // mt, fe, fet, fm, gr
    uint32_t module;
    int32_t flowType;
    int32_t appType;
};

// One row per kind, in module order, with the pair a client starts it with.
const std::vector<FyroKind> &FyroKinds();
// One row per selecting pair: every (flowType, appType) that FyroStart
// accepts, ordered by the pair.
const std::vector<FyroKind> &FyroKindFlows();
// The rows of FyroKindFlows of the kind named by word.
std::vector<FyroKind> FyroKindFlowsOf(const std::string &word);
// The row of FyroKinds named by word, or null.
const FyroKind *FindFyroKind(const std::string &word);
// The row of FyroKindFlows selected by the pair, or null.
const FyroKind *FindFyroKindFlow(int32_t flowType, int32_t appType);

} // namespace fyro_client

#endif
