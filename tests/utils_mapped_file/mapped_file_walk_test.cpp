// Walking a file window by window with TurnNext.
#include "mapped_file_fixture.h"

using ZETO::Utils::MAPPING_NOT_APPLICABLE;
using ZETO::Utils::MAPPING_OK;

namespace {

TEST_F(MappedFileTest, WalksWholePagesRemappingEachTime)
{
    std::string path = NumberedFile("f", 10000);
    MappedFile file(path, MapMode::MODE_DEFAULT, 0, 4096);
    ASSERT_EQ(file.Map(), MAPPING_OK);
    struct Step {
        off_t offset;
        off_t size;
    };
    // A page-sized window fills its mapping, so each step has to map again. The last step is cut
    // to the file's end, 10000 - 8192 = 1808, not to the end of the page.
    for (const Step &step : {Step{4096, 4096}, Step{8192, 1808}}) {
        ASSERT_EQ(file.TurnNext(), MAPPING_OK);
        EXPECT_EQ(file.StartOffset(), step.offset);
        EXPECT_EQ(file.Size(), step.size);
        EXPECT_EQ(file.Begin(), file.RegionStart());
        EXPECT_EQ(file.Begin()[0], Expected(step.offset));
        EXPECT_EQ(file.Begin()[step.size - 1], Expected(step.offset + step.size - 1));
    }
    EXPECT_EQ(file.TurnNext(), MAPPING_NOT_APPLICABLE);
    EXPECT_EQ(MappingsNaming(path), 1);
    // One warning for each of the two remaps: the offset has already moved when the old window is
    // unmapped. The refused third step unmaps nothing, and the last window stays mapped.
    EXPECT_EQ(Logged("Unmap. Try unmapping with params changed.", UtilsLogEnv::WARN), 2u);
}

TEST_F(MappedFileTest, WalksInsideTheMappingBeforeRemapping)
{
    std::string path = NumberedFile("f", 10000);
    MappedFile file(path, MapMode::MODE_DEFAULT, 0, 3000);
    ASSERT_EQ(file.Map(), MAPPING_OK);
    char *start = file.RegionStart();

    ASSERT_EQ(file.TurnNext(), MAPPING_OK);
    EXPECT_EQ(file.RegionStart(), start) << "no remap";
    EXPECT_EQ(file.Begin(), start + 3000);
    // The 3000-byte window lies in a mapping of 4096 bytes, so the next one gets the 1096 bytes
    // left in it.
    EXPECT_EQ(file.Size(), 1096);
    EXPECT_EQ(file.StartOffset(), 3000);
    EXPECT_EQ(file.Begin()[0], Expected(3000));
    EXPECT_EQ(Logged("Try unmapping", 0), 0u);

    ASSERT_EQ(file.TurnNext(), MAPPING_OK);
    // 3000 + 1096 = 4096 is the end of the mapping, so this step has to map the next page.
    EXPECT_EQ(file.StartOffset(), 4096);
    EXPECT_EQ(file.Begin(), file.RegionStart());
    EXPECT_EQ(file.Begin()[0], Expected(4096));
    EXPECT_EQ(MappingsNaming(path), 1);
}

// After a move inside the mapping the window starts inside a page; unmapped
// and mapped again, it is the same window of the file, and the walk goes on.
TEST_F(MappedFileTest, AWindowInsideAPageMapsAgain)
{
    std::string path = NumberedFile("f", 10000);
    MappedFile file(path, MapMode::MODE_DEFAULT, 0, 3000);
    ASSERT_EQ(file.Map(), MAPPING_OK);
    ASSERT_EQ(file.TurnNext(), MAPPING_OK);
    ASSERT_EQ(file.Unmap(), MAPPING_OK);
    // mmap takes only page-aligned offsets, so the region starts at the page that holds offset
    // 3000 and Begin points 3000 bytes into it.
    ASSERT_EQ(file.Map(), MAPPING_OK);
    EXPECT_EQ(file.StartOffset(), 3000);
    EXPECT_EQ(file.Size(), 1096);
    EXPECT_EQ(file.Begin(), file.RegionStart() + 3000);
    EXPECT_EQ(file.RegionEnd(), file.RegionStart() + 4095);
    EXPECT_EQ(file.Begin()[0], Expected(3000));
    ASSERT_EQ(file.TurnNext(), MAPPING_OK);
    EXPECT_EQ(file.StartOffset(), 4096);
    EXPECT_EQ(file.Begin()[0], Expected(4096));
    EXPECT_EQ(MappingsNaming(path), 1);
}

TEST_F(MappedFileTest, UnmappedWalksMoveByAPage)
{
    std::string path = NumberedFile("f", 10000);
    MappedFile file(path, MapMode::MODE_DEFAULT, 0, 100);
    EXPECT_EQ(file.TurnNext(), MAPPING_NOT_APPLICABLE) << "not normalised";
    ASSERT_EQ(file.Normalize(), MAPPING_OK);
    EXPECT_EQ(file.Normalize(), MAPPING_NOT_APPLICABLE);
    // With no mapping to move inside, the step goes to the next page, 4096, and not to 100 where
    // the window ended. The window then counts as not normalised until Map measures it.
    ASSERT_EQ(file.TurnNext(), MAPPING_OK);
    EXPECT_EQ(file.StartOffset(), 4096);
    EXPECT_FALSE(file.IsNormed());
    ASSERT_EQ(file.Map(), MAPPING_OK);
    EXPECT_EQ(file.Begin()[0], Expected(4096));
}

} // namespace
