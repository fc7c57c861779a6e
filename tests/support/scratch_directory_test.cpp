// The scratch directory's ownership: what each object makes, keeps and removes.
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;
using test_support::ScratchDirectory;

// Any content will do; the tests only need the directory to hold something when it is removed.
void put_file(const fs::path& path) { std::ofstream(path) << "left here by the test"; }

TEST(ScratchDirectory, IsAFreshEmptyDirectoryUnderTheTemporaryDirectoryNamedForItsPurpose) {
    const ScratchDirectory scratch("scratch-test");
    ASSERT_FALSE(scratch.empty());
    EXPECT_TRUE(fs::is_directory(scratch.path()));
    EXPECT_TRUE(fs::is_empty(scratch.path()));
    // The constructor joins its pattern directly onto temp_directory_path, so that is the exact
    // parent.
    EXPECT_EQ(scratch.path().parent_path(), fs::temp_directory_path());
    EXPECT_TRUE(scratch.path().filename().string().starts_with("ondrel-scratch-test-"))
        << scratch.path();
    EXPECT_EQ(scratch / "a", scratch.path() / "a");
}

TEST(ScratchDirectory, TwoWithOnePurposeAreTwoDirectories) {
    const ScratchDirectory first("scratch-test");
    const ScratchDirectory second("scratch-test");
    // mkdtemp creates a new directory on each call, so a shared purpose still gives distinct
    // paths.
    EXPECT_NE(first.path(), second.path());
}

TEST(ScratchDirectory, GoesWithFilesAndSubdirectoriesInIt) {
    fs::path made;
    {
        const ScratchDirectory scratch("scratch-test");
        made = scratch.path();
        // remove_all has to reach nested directories and the files in them, not only the top
        // level.
        fs::create_directories(scratch / "deep" / "deeper");
        put_file(scratch / "top");
        put_file(scratch.path() / "deep" / "deeper" / "bottom");
    }
    EXPECT_FALSE(fs::exists(made));
}

TEST(ScratchDirectory, MovedFromIsEmptyAndTheDirectoryStaysWithTheNewOwner) {
    fs::path made;
    {
        ScratchDirectory owner("scratch-test");
        made = owner.path();
        put_file(owner / "kept");
        {
            ScratchDirectory moved_from("scratch-test");
            const fs::path other = moved_from.path();
            // The temporary is move-constructed from moved_from and then move-assigned into owner,
            // so both moves are exercised; the assignment removes owner's old directory.
            owner = ScratchDirectory(std::move(moved_from));
            EXPECT_TRUE(moved_from.empty());
            EXPECT_EQ(moved_from.path(), fs::path());
            EXPECT_EQ(owner.path(), other);
            // The directory it held before the assignment is removed by it, not leaked.
            EXPECT_FALSE(fs::exists(made));
            made = other;
        }
        // moved_from's destructor has run here with an empty path, so it removed nothing.
        EXPECT_TRUE(fs::is_directory(made)) << "the moved-from object removed what it gave away";
    }
    EXPECT_FALSE(fs::exists(made));
}

TEST(ScratchDirectory, MovedOntoItselfKeepsItsDirectory) {
    ScratchDirectory scratch("scratch-test");
    const fs::path made = scratch.path();
    ScratchDirectory& same = scratch;
    // A self-move through the reference reaches the this != &other guard, which keeps remove()
    // from deleting the directory before the exchange.
    scratch = std::move(same);
    EXPECT_EQ(scratch.path(), made);
    EXPECT_TRUE(fs::is_directory(made));
}

TEST(ScratchDirectory, ThrowsWhenNoDirectoryCanBeMade) {
    // The purpose names a parent that does not exist, so mkdtemp itself fails.
    EXPECT_THROW(ScratchDirectory("no-such-parent/scratch-test"), std::runtime_error);
}

}  // namespace
