// The generated resource table: names and file names in order, the size constants,
// and the two lookups by name.

#include "BinaryData.h"
#include "EmbeddedResources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
// The lookup's hash: 31 * hash + byte over the name, bytes taken as signed chars,
// in 32 bits with wrap-around.
std::uint32_t resourceNameHash(const char* name)
{
    std::uint32_t hash = 0;
    for (; *name != 0; ++name)
        hash = 31u * hash + (std::uint32_t)(std::int32_t)(signed char)*name;
    return hash;
}

TEST(ResourceTable, ListsEveryResourceInOrderWithItsFileName)
{
    const auto& expected = expectedResources();
    ASSERT_EQ(BinaryData::namedResourceListSize, (int)expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(BinaryData::namedResourceList[i], expected[i].name);
        EXPECT_STREQ(BinaryData::originalFilenames[i], expected[i].fileName);
    }
}

TEST(ResourceTable, EachArrayHoldsItsCommittedFileByteForByte)
{
    for (const auto& resource : expectedResources())
    {
        SCOPED_TRACE(resource.fileName);
        juce::MemoryBlock file;
        ASSERT_TRUE(committedResourceFile(resource.fileName).loadFileAsData(file));
        ASSERT_EQ((size_t)resource.size, file.getSize());
        EXPECT_EQ(0, std::memcmp(file.getData(), resource.data, file.getSize()));
    }
}

TEST(ResourceTable, GetNamedResourceFindsEveryResource)
{
    for (const auto& resource : expectedResources())
    {
        SCOPED_TRACE(resource.name);
        int size = -1;
        EXPECT_EQ(BinaryData::getNamedResource(resource.name, size), resource.data);
        EXPECT_EQ(size, resource.size);
    }
}

TEST(ResourceTable, BackgroundIsFoundByItsHash)
{
    EXPECT_EQ(resourceNameHash("BG3_png"), 528411384u);
    EXPECT_EQ(resourceNameHash("BG3_png"), 0x1F7EEAF8u);

    int size = -1;
    EXPECT_EQ(BinaryData::getNamedResource("BG3_png", size), BinaryData::BG3_png);
    EXPECT_EQ(size, BinaryData::BG3_pngSize);
}

TEST(ResourceTable, TheHashAloneDecides)
{
    // "C(3_png" differs from "BG3_png" but hashes alike; so does a name whose last
    // byte only matches when bytes above 127 count as negative.
    for (const auto* alias : {"C(3_png", "BG3_pr\xEB"})
    {
        SCOPED_TRACE(alias);
        ASSERT_EQ(resourceNameHash(alias), resourceNameHash("BG3_png"));
        int size = -1;
        EXPECT_EQ(BinaryData::getNamedResource(alias, size), BinaryData::BG3_png);
        EXPECT_EQ(size, BinaryData::BG3_pngSize);
    }
}

TEST(ResourceTable, UnknownNamesGiveNothing)
{
    for (const auto* name :
         {"bg3_png", "BG3.png", "", "BG3_png ", static_cast<const char*>(nullptr)})
    {
        SCOPED_TRACE(name == nullptr ? "null" : name);
        int size = -1;
        EXPECT_EQ(BinaryData::getNamedResource(name, size), nullptr);
        EXPECT_EQ(size, 0);
    }
}

TEST(ResourceTable, OriginalFileNamesAreFoundByExactName)
{
    EXPECT_STREQ(BinaryData::getNamedResourceOriginalFilename("vu_needle_png"), "vu_needle.png");
    EXPECT_STREQ(BinaryData::getNamedResourceOriginalFilename("script_manual_video_pdf"),
                 "script manual video.pdf");

    // Unlike the data lookup, this one compares the text itself.
    for (const auto* other : {"vu_needle.png", "VU_NEEDLE_PNG", "C(3_png", "BG3_png_", ""})
    {
        SCOPED_TRACE(other);
        EXPECT_EQ(BinaryData::getNamedResourceOriginalFilename(other), nullptr);
    }
}
} // namespace
