#include "Lv2DescriptionPatch.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const char* const uri = "urn:fennicvale:velmora";
const char* const dynamics = "lv2:DynamicsPlugin";

std::string choice(const std::string& maximum, const std::string& values)
{
    std::string text = "plug:os\n\ta lv2:Parameter ;\n\trdfs:label \"OverSampling 1.5\" ;\n"
                       "\tlv2:minimum 0 ;\n\tlv2:maximum " +
                       maximum + "\t ;\n\tlv2:scalePoint ";
    int index = 0;
    size_t start = 0;
    while (start < values.size())
    {
        auto end = values.find(' ', start);
        if (end == std::string::npos)
            end = values.size();
        text += (index > 0 ? ", [" : "[") + std::string("\n\t\trdfs:label \"c") +
                std::to_string(index) + "\" ;\n\t\trdf:value " + values.substr(start, end - start) +
                " ;\n\t]";
        ++index;
        start = end + 1;
    }
    return text + " .\n\n";
}

const std::string plugin =
    "<urn:fennicvale:velmora>\n\ta lv2:Plugin ;\n\tlv2:binary <libVelmora.so> ;\n"
    "\trdfs:seeAlso <dsp.ttl> .\n";
} // namespace

TEST(Lv2DescriptionPatch, CorrectsWhatTheFrameworkWritesAndKeepsWhatIsRight)
{
    const struct
    {
        const char* what;
        std::string input;
        std::string expected;
    } rows[] = {
        {"normalised choice", choice("3", "0 0.333333 0.666667 1"), choice("3", "0 1 2 3")},
        {"real choice", choice("3", "0 1 2 3"), choice("3", "0 1 2 3")},
        {"toggle", choice("1", "0 1"), choice("1", "0 1")},
        {"eight choices", choice("7", "0 0.142857 0.285714 0.428571 0.571429 0.714286 0.857143 1"),
         choice("7", "0 1 2 3 4 5 6 7")},
        {"bare class", plugin,
         "<urn:fennicvale:velmora>\n\ta lv2:Plugin, lv2:DynamicsPlugin ;\n\tlv2:binary "
         "<libVelmora.so> ;\n\trdfs:seeAlso <dsp.ttl> .\n"},
        {"class given", "<urn:fennicvale:velmora> a lv2:Plugin , lv2:DynamicsPlugin .\n",
         "<urn:fennicvale:velmora> a lv2:Plugin , lv2:DynamicsPlugin .\n"},
        {"type after other predicates",
         "<urn:fennicvale:velmora>\n\tui:ui <urn:fennicvale:velmora:UI> ;\n\ta lv2:Plugin "
         ";\n\tdoap:name \"Velmora\" .\n",
         "<urn:fennicvale:velmora>\n\tui:ui <urn:fennicvale:velmora:UI> ;\n\ta lv2:Plugin, "
         "lv2:DynamicsPlugin ;\n\tdoap:name \"Velmora\" .\n"},
        {"another subject", "<urn:fennicvale:velmora:UI>\n\ta ui:X11UI .\n",
         "<urn:fennicvale:velmora:UI>\n\ta ui:X11UI .\n"},
    };
    for (const auto& row : rows)
    {
        const auto once = lv2description::patchDocument(row.input, uri, dynamics);
        EXPECT_EQ(once.error, "") << row.what;
        EXPECT_EQ(once.text, row.expected) << row.what;

        const auto twice = lv2description::patchDocument(once.text, uri, dynamics);
        EXPECT_EQ(twice.text, row.expected) << row.what << ": patching again changed it";
    }
}

TEST(Lv2DescriptionPatch, CountsWhatItChecked)
{
    const auto result = lv2description::patchDocument(
        "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n" + choice("3", "0 0.333333 0.666667 1") +
            choice("1", "0 1") + plugin,
        uri, dynamics);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.scalePointSets, 2);
    EXPECT_EQ(result.classStatements, 1);
}

// What the patch cannot read must stop the build, never pass through half-right.
TEST(Lv2DescriptionPatch, RefusesWhatItDoesNotUnderstand)
{
    const struct
    {
        const char* what;
        std::string input;
    } rows[] = {
        {"no range",
         "plug:os a lv2:Parameter ; lv2:scalePoint [ rdfs:label \"a\" ; rdf:value 0 ; ], "
         "[ rdfs:label \"b\" ; rdf:value 1 ; ] .\n"},
        {"fewer points than steps", choice("3", "0 0.5 1")},
        {"values neither real nor normalised", choice("3", "0 0.2 0.4 1")},
        {"typed values", choice("1", "\"0\"^^xsd:float \"1\"^^xsd:float")},
        {"class without lv2:Plugin", "<urn:fennicvale:velmora> a lv2:Something .\n"},
    };
    for (const auto& row : rows)
    {
        const auto result = lv2description::patchDocument(row.input, uri, dynamics);
        EXPECT_NE(result.error, "") << row.what;
        EXPECT_EQ(result.text, row.input) << row.what;
    }
}
