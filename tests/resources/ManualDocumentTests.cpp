// The manual is a PDF that readers can open: header, objects where the
// cross-reference table says they are, a content stream of its stated length,
// trailer and end marker.

#include "EmbeddedResources.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(ManualDocument, IsAWellFormedPdf)
{
    const auto& resource = expectedResource("script_manual_video_pdf");
    const std::string bytes(resource.data, (size_t)resource.size);

    ASSERT_EQ(bytes.rfind("%PDF-1.", 0), 0u);
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(bytes.substr(bytes.size() - 6), "%%EOF\n");

    const auto startxref = bytes.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    const auto xref = std::stoul(bytes.substr(startxref + 10));
    ASSERT_EQ(bytes.compare(xref, 5, "xref\n"), 0);

    // "0 N", then one 20-byte entry per object; entry 0 heads the free list.
    auto pos = xref + 5;
    const auto count = std::stoi(bytes.substr(bytes.find(' ', pos) + 1));
    pos = bytes.find('\n', pos) + 1;
    ASSERT_GT(count, 1);
    EXPECT_EQ(bytes.compare(pos, 20, "0000000000 65535 f \n"), 0);

    for (int object = 1; object < count; ++object)
    {
        SCOPED_TRACE(object);
        const auto entry = bytes.substr(pos + (size_t)object * 20, 20);
        ASSERT_EQ(entry.substr(10), " 00000 n \n");
        const auto offset = std::stoul(entry.substr(0, 10));
        const auto header = std::to_string(object) + " 0 obj";
        EXPECT_EQ(bytes.compare(offset, header.size(), header), 0);
    }

    const auto length = bytes.find("/Length ");
    ASSERT_NE(length, std::string::npos);
    const auto streamStart = bytes.find("stream\n", length) + 7;
    const auto streamEnd = bytes.find("endstream", streamStart);
    ASSERT_NE(streamEnd, std::string::npos);
    EXPECT_EQ(std::stoul(bytes.substr(length + 8)), streamEnd - streamStart);

    EXPECT_NE(bytes.find("/Type /Catalog"), std::string::npos);
    EXPECT_NE(bytes.find("/Type /Page "), std::string::npos);
}
} // namespace
