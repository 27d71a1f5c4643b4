/*
 * Answers lookups by word or by pair with linear searches over two constant tables. The tables are
 * function-local statics, built on first use, so the references and pointers handed out stay valid
 * while the program runs normally. The start pair of each kind in the first table also appears in
 * the second.
 */
#include <fyro_client/fyro_kinds.h>

#include <uvo_contracts/fyro_driver.h>

namespace fyro_client {

const std::vector<FyroKind> &FyroKinds()
{
    static const std::vector<FyroKind> kinds = {
        {"mt", FYRO_MODULE_MT, 4, 1}, {"fe", FYRO_MODULE_FE, 4, 0}, {"fet", FYRO_MODULE_FET, 0, 5},
        {"fm", FYRO_MODULE_FM, 0, 4}, {"gr", FYRO_MODULE_GR, 2, 8},
    };
    return kinds;
}

const std::vector<FyroKind> &FyroKindFlows()
{
    static const std::vector<FyroKind> flows = {
        {"fm", FYRO_MODULE_FM, 0, 4}, {"fet", FYRO_MODULE_FET, 0, 5}, {"gr", FYRO_MODULE_GR, 0, 12},
        {"fm", FYRO_MODULE_FM, 1, 4}, {"fet", FYRO_MODULE_FET, 1, 5}, {"gr", FYRO_MODULE_GR, 2, 8},
        {"gr", FYRO_MODULE_GR, 3, 6}, {"fe", FYRO_MODULE_FE, 3, 9},   {"fet", FYRO_MODULE_FET, 3, 10},
        {"fe", FYRO_MODULE_FE, 4, 0}, {"mt", FYRO_MODULE_MT, 4, 1},   {"fe", FYRO_MODULE_FE, 4, 5},
    };
    return flows;
}

// Returns copies in table order: "fet" gives (0, 5), (1, 5) and (3, 10), and an unknown word an
// empty vector.
std::vector<FyroKind> FyroKindFlowsOf(const std::string &word)
{
    std::vector<FyroKind> rows;
    for (const FyroKind &row : FyroKindFlows()) {
        if (word == row.word) {
            rows.push_back(row);
        }
    }
    return rows;
}

const FyroKind *FindFyroKind(const std::string &word)
{
    for (const FyroKind &kind : FyroKinds()) {
        if (word == kind.word) {
            return &kind;
        }
    }
    return nullptr;
}

// No pair occurs twice in the table, so the first match is the sole one: (3, 6) gives the "gr"
// row.
const FyroKind *FindFyroKindFlow(int32_t flowType, int32_t appType)
{
    for (const FyroKind &row : FyroKindFlows()) {
        if (row.flowType == flowType && row.appType == appType) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace fyro_client
