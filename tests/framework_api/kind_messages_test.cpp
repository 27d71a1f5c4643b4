// Requests reach the processor kind that the start configuration selected:
// each kind's failures come back through FyroProcess with its own words.
#include "fyro_host_env.h"
#include "kind_requests.h"
#include <uvo_host/vorn_faults.h>

namespace {

// Takes one instance of each kind through four failures in the order a request meets them: check,
// pre-processing, driver request and post-processing. The expected texts are found by position, so
// the table must have the same order and length as the kind list. A fault is armed just before the
// call it should hit, and the instance stays open throughout, which also shows that no failure
// spoils the next request.
struct KindTexts {
    const char *checkFailed;
    const char *preProcessFailed;
    const char *drvRequestFailed;
    const char *postProcessFailed;
};

// In the order of fyro_client::FyroKinds: mt, fe, fet, fm, gr.
const KindTexts KIND_TEXTS[] = {
    {"fyro mt failed check fyroRequestPara", "fyro mt failed algo preProcess", "fyro mt failed drv request",
     "fyro mt failed algo postProcess"},
    {"fyro fe failed check fyroRequestPara", "fyro fe failed algo preProcess", "fyro fe failed drv request",
     "fyro fe failed algo postProcess"},
    {"fyro fet failed check fyroRequestPara.\n", "fyro fet failed algo preProcess.",
     "fyro fet failed drv request.", "fyro fet failed ago postProcess."},
    {"fyro fm failed check fyroRequestPara.", "fyro fm failed algo preProcess.",
     "fyro fm failed drv request.", "fyro fm failed algo postProcess."},
    {"fyro gr failed check fyroRequestPara.", "fyro gr failed algo preProcess.",
     "fyro gr failed drv request.", "fyro gr failed algo postProcess."},
};

class KindMessagesTest : public FyroTest {
protected:
    void TearDown() override
    {
        // A test that ends early at a failed assertion can leave an entry fault armed, so the
        // entries are reset here as well.
        vorn_reset_entries();
        FyroTest::TearDown();
    }

    // Exactly one error record of ProcessRequest whose whole text follows the prefix.
    size_t LoggedExactly(const std::string &text)
    {
        // Matching only narrows the records down. The loop then compares whole texts, because some
        // kinds end a message with a full stop or a newline and others do not.
        size_t n = 0;
        for (const CapturedLog &record : Log().Matching(text, FrameworkLog::ERROR)) {
            // The colons inside "uvo_fyro:ProcessRequest:" do not count unless a space follows, so
            // this finds the end of the prefix.
            size_t colon = record.message.find(": ");
            // rfind with position 0 is a starts-with test. The npos check must come before substr,
            // since npos + 2 wraps round to 1 and would compare the wrong part. The whole
            // condition adds 0 or 1.
            n += record.message.rfind("uvo_fyro:ProcessRequest:", 0) == 0 && colon != std::string::npos &&
                 record.message.substr(colon + 2) == text;
        }
        return n;
    }
};

TEST_F(KindMessagesTest, EachKindFailsInItsOwnWords)
{
    for (size_t k = 0; k < fyro_client::FyroKinds().size(); ++k) {
        const fyro_client::FyroKind &kind = fyro_client::FyroKinds()[k];
        const KindTexts &texts = KIND_TEXTS[k];
        SCOPED_TRACE(kind.word);
        KindRequest request(kind, 64, 48, 3);
        int id = Start(request.Cfg());
        // Each round stops its instance at the end, so every kind gets id 1 again.
        ASSERT_EQ(id, 1);
        Log().Clear();

        FyroRequest req = request.Request();
        req.inputCnt = 17;
        EXPECT_EQ(FyroProcess(id, &req), -1);
        EXPECT_EQ(LoggedExactly(texts.checkFailed), 1u);

        // A fresh request drops the count of 17, which would otherwise fail the check again. This
        // one then serves all remaining calls of the round.
        req = request.Request();
        vorn_fail_entry(VORN_ENTRY_PROCESS_CALL, 1, 1);
        EXPECT_EQ(FyroProcess(id, &req), -1);
        EXPECT_EQ(LoggedExactly(texts.preProcessFailed), 1u);

        uvo_emu_fail_call(UVO_EMU_SEND_REQ, 1, 1, 0);
        EXPECT_EQ(FyroProcess(id, &req), -1);
        EXPECT_EQ(LoggedExactly(texts.drvRequestFailed), 1u);

        // The driver fault is used up by now, so the request gets through the driver and fails
        // only afterwards.
        vorn_fail_entry(VORN_ENTRY_PROCESS_PACKAGE, 1, 1);
        EXPECT_EQ(FyroProcess(id, &req), -1);
        EXPECT_EQ(LoggedExactly(texts.postProcessFailed), 1u);

        EXPECT_EQ(FyroProcess(id, &req), 0) << "the instance still serves requests";
        EXPECT_EQ(Stop(id), 0);
    }
}

} // namespace
