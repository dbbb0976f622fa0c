/*
 * Tests lv2description::patchDocument, which rewrites the LV2 description text the framework
 * writes: scale point values, the plug-in's class, parameter ranges and port properties, units,
 * version, empty maintainer links, the window's features and program presets. Each table row
 * builds its input and expected text from small string helpers and compares them exactly, so every
 * tab and space matters. Rows of the two main tables are patched a second time, on their own
 * output, to show the patch then changes nothing. Refused input must come back with a non-empty
 * error and the text untouched, and the counts in the result are checked against documents whose
 * contents are known.
 */
#include "Lv2DescriptionPatch.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
// The subject and class the three-argument patchDocument is given; the "another subject" row shows
// that statements about other subjects are left alone.
const char* const uri = "urn:fennicvale:velmora";
const char* const dynamics = "lv2:DynamicsPlugin";

// Builds the plug:os parameter with a range and one scale point per space-separated entry of
// values, labelled c0, c1 and so on; choice("1", "0 1") yields c0 = 0 and c1 = 1. Values are
// copied as written, so normalised and real ones can be given alike.
std::string choice(const std::string& maximum, const std::string& values,
                   const std::string& minimum = "0")
{
    std::string text = "plug:os\n\ta lv2:Parameter ;\n\trdfs:label \"OverSampling 1.5\" ;\n"
                       "\tlv2:minimum " +
                       minimum + " ;\n\tlv2:maximum " + maximum + "\t ;\n\tlv2:scalePoint ";
    int index = 0;
    size_t start = 0;
    // Splits on single spaces; after the last entry end is values.size(), so start moves past the
    // end and the loop stops. An empty values string gives no points at all.
    while (start < values.size())
    {
        auto end = values.find(' ', start);
        if (end == std::string::npos)
            end = values.size();
        // Points after the first are joined with a comma, giving the Turtle list form [ ... ], [
        // ... ].
        text += (index > 0 ? ", [" : "[") + std::string("\n\t\trdfs:label \"c") +
                std::to_string(index) + "\" ;\n\t\trdf:value " + values.substr(start, end - start) +
                " ;\n\t]";
        ++index;
        start = end + 1;
    }
    return text + " .\n\n";
}

// A plug-in statement typed lv2:Plugin alone, which the patch must extend with the class.
const std::string plugin =
    "<urn:fennicvale:velmora>\n\ta lv2:Plugin ;\n\tlv2:binary <libVelmora.so> ;\n"
    "\trdfs:seeAlso <dsp.ttl> .\n";
} // namespace

TEST(Lv2DescriptionPatch, CorrectsWhatTheFrameworkWritesAndKeepsWhatIsRight)
{
    // The expected text is what one patch gives: normalised values 0 0.333333 0.666667 1 over 0..3
    // become the whole steps 0 1 2 3; with a minimum of 1 and a maximum of 4 they become 1 2 3 4
    // (0.333333 * 3 + 1 = 2); values already real stay as they are.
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
        {"normalised choice from 1", choice("4", "0 0.333333 0.666667 1", "1"),
         choice("4", "1 2 3 4", "1")},
        {"real choice from 2", choice("5", "2 3 4 5", "2"), choice("5", "2 3 4 5", "2")},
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
    // The second patch must leave the expected text alone, so it cannot add the class twice or
    // rescale values it has already made real.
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
    // Two scale point sets (the four-way choice and the toggle) and one class statement; the
    // @prefix line counts as neither.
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
    // Each row is ambiguous or malformed: 0 0.5 1 gives three points where a range of 0..3 needs
    // four, and 0 0.2 0.4 1 matches neither the whole steps nor the thirds.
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
        {"values from 0 in a range from 1", choice("4", "0 1 2 3", "1")},
        {"typed values", choice("1", "\"0\"^^xsd:float \"1\"^^xsd:float")},
        {"class without lv2:Plugin", "<urn:fennicvale:velmora> a lv2:Something .\n"},
    };
    for (const auto& row : rows)
    {
        const auto result = lv2description::patchDocument(row.input, uri, dynamics);
        EXPECT_NE(result.error, "") << row.what;
        // A refused document is returned exactly as given, so nothing half-corrected reaches the
        // output.
        EXPECT_EQ(result.text, row.input) << row.what;
    }
}

namespace
{
// Put before every row of the later tests so that short forms such as units:db and atom:Int
// resolve; the expected text starts with the same block.
const char* const prefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                             "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                             "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                             "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                             "@prefix plug: <urn:fennicvale:velmora:> .\n"
                             "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                             "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                             "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                             "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                             "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

// Corrections for this plug-in: the class to add, the version to write, a unit for one parameter
// URI, and the state text that replaces a program preset. Only knob6 has a unit, so knob4 must
// stay bare.
lv2description::Corrections velmoraCorrections()
{
    lv2description::Corrections corrections;
    corrections.pluginUri = uri;
    corrections.pluginClass = dynamics;
    corrections.minorVersion = 6;
    corrections.microVersion = 0;
    corrections.units["urn:fennicvale:velmora:knob6"] = "http://lv2plug.in/ns/extensions/units#db";
    corrections.defaultState = "9.VUFas8lb";
    return corrections;
}

// A parameter as the framework writes it, with a scale point per whole step of
// 0..maximum; extra goes between the range and the scale points.
std::string parameter(const std::string& symbol, const std::string& range,
                      const std::string& maximum, const std::string& extra)
{
    // With maximum "3" this writes four points, c0..c3 with values 0..3; std::stod cut down to int
    // makes "1.5" give just two points, 0 and 1.
    std::string points;
    for (int i = 0; i <= static_cast<int>(std::stod(maximum)); ++i)
        points += (i > 0 ? "], [\n" : "[\n") + std::string("\t\trdfs:label \"c") +
                  std::to_string(i) + "\" ;\n\t\trdf:value " + std::to_string(i) + " ;\n\t";
    return "plug:" + symbol + "\n\ta lv2:Parameter ;\n\trdfs:label \"" + symbol +
           "\" ;\n\trdfs:range " + range + " ;\n\tlv2:default 0 ;\n\tlv2:minimum 0 ;\n" +
           "\tlv2:maximum " + maximum + "\t ;\n" + extra + "\tlv2:scalePoint " + points + "] .\n\n";
}

// A continuous parameter without scale points, ranging 0..30; extra goes between the range and
// lv2:default, where the patch puts a unit.
std::string knob(const std::string& symbol, const std::string& extra)
{
    return "plug:" + symbol + "\n\ta lv2:Parameter ;\n\trdfs:label \"Threshold\" ;\n" +
           "\trdfs:range atom:Float ;\n" + extra +
           "\tlv2:default 0 ;\n\tlv2:minimum 0 ;\n\tlv2:maximum 30 .\n\n";
}

// The plug-in's statement with its type, optional version lines and maintainer link lines; the
// patch must extend the type, write the given minor version and drop links to the empty IRI <>.
std::string pluginStatement(const std::string& type, const std::string& version,
                            const std::string& links)
{
    return "<urn:fennicvale:velmora>\n\tui:ui <urn:fennicvale:velmora:UI> ;\n\ta " + type +
           " ;\n\tdoap:name \"Velmora\" ;\n" + version + "\tdoap:maintainer [\n" +
           "\t\ta foaf:Person ;\n\t\tfoaf:name \"Fennic Vale\" ;\n" + links + "\t] ;\n" +
           "\tlv2:extensionData\n\t\tstate:interface .\n";
}

// A preset of the plug-in whose state object is given whole: either a program number or a state
// string.
std::string preset(const std::string& state)
{
    return "<urn:fennicvale:velmora:preset1>\n\ta pset:Preset ;\n"
           "\tlv2:appliesTo <urn:fennicvale:velmora> ;\n\trdfs:label \"Default\" ;\n"
           "\tstate:state " +
           state + " .\n\n";
}

// The property definition the patch appends once it turns a program preset into a state string
// preset; a preset that already holds a state string gets none.
const std::string stateDefinition =
    "<urn:fennicvale:velmora:StateString>\n\ta rdf:Property ;\n\trdfs:label \"state\" ;\n"
    "\trdfs:comment \"The plug-in's whole state, as its state interface stores and restores "
    "it.\" ;\n\trdfs:range xsd:string .\n";
} // namespace

// What parameters, the plug-in, its window and its presets say afterwards, row by
// row; each row is a document as the framework writes it, with its prefixes.
TEST(Lv2DescriptionPatch, SaysOnlyWhatIsTrueOfParametersPluginWindowAndPresets)
{
    // Enumeration with toggled over atom:Float becomes an atom:Bool range, and enumeration alone
    // an atom:Int range, both losing the port property line; minor version 5 becomes 6; of
    // homepage <> and mbox <m> only the empty homepage goes; the window loses ui:noUserResize and
    // each opts:interface except the one in its extension data.
    const struct
    {
        const char* what;
        std::string input;
        std::string expected;
    } rows[] = {
        {"switch",
         parameter("drive_20power", "atom:Float", "1",
                   "\tlv2:portProperty lv2:enumeration , lv2:toggled ;\n"),
         parameter("drive_20power", "atom:Bool", "1", "")},
        {"list", parameter("os", "atom:Float", "3", "\tlv2:portProperty lv2:enumeration ;\n"),
         parameter("os", "atom:Int", "3", "")},
        {"unit given", knob("knob6", ""), knob("knob6", "\tunits:unit units:db ;\n")},
        {"unit already there", knob("knob6", "\tunits:unit units:db ;\n"),
         knob("knob6", "\tunits:unit units:db ;\n")},
        {"no unit for others", knob("knob4", ""), knob("knob4", "")},
        {"plug-in: project, links, version",
         pluginStatement("lv2:Plugin", "\tlv2:minorVersion 5 ;\n\tlv2:microVersion 0 ;\n",
                         "\t\tfoaf:homepage <> ;\n\t\tfoaf:mbox <> ;\n"),
         pluginStatement("lv2:Plugin, lv2:DynamicsPlugin, doap:Project",
                         "\tlv2:minorVersion 6 ;\n\tlv2:microVersion 0 ;\n", "")},
        {"one empty link among others",
         pluginStatement("lv2:Plugin", "", "\t\tfoaf:homepage <> ;\n\t\tfoaf:mbox <m> ;\n"),
         pluginStatement("lv2:Plugin, lv2:DynamicsPlugin, doap:Project", "",
                         "\t\tfoaf:mbox <m> ;\n")},
        {"window's features and extension data",
         "<urn:fennicvale:velmora:UI>\n\tlv2:extensionData\n\t\tui:idleInterface ,\n"
         "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;\n\n"
         "\tlv2:optionalFeature\n\t\tui:resize ,\n\t\topts:interface ,\n\t\topts:options ;\n\n"
         "\tlv2:requiredFeature\n\t\turid:map ,\n\t\topts:interface .\n",
         "<urn:fennicvale:velmora:UI>\n\tlv2:extensionData\n\t\tui:idleInterface ,\n"
         "\t\topts:interface ,\n\t\tui:resize ;\n\n"
         "\tlv2:optionalFeature\n\t\tui:resize ,\n\t\topts:options ;\n\n"
         "\tlv2:requiredFeature\n\t\turid:map .\n"},
        {"program preset", preset("[ <urn:fennicvale:velmora:Program> \"0\"^^xsd:int ; ]"),
         preset("[\n\t\t<urn:fennicvale:velmora:StateString> \"9.VUFas8lb\" ;\n\t]") +
             stateDefinition},
        {"preset with state",
         preset("[\n\t\t<urn:fennicvale:velmora:StateString> \"9.VUFas8lb\" ;\n\t]"),
         preset("[\n\t\t<urn:fennicvale:velmora:StateString> \"9.VUFas8lb\" ;\n\t]")},
    };
    const auto corrections = velmoraCorrections();
    for (const auto& row : rows)
    {
        // Both sides carry the prefix block, so the comparison covers the whole document.
        const auto once = lv2description::patchDocument(prefixes + row.input, corrections);
        EXPECT_EQ(once.error, "") << row.what;
        EXPECT_EQ(once.text, prefixes + row.expected) << row.what;

        const auto twice = lv2description::patchDocument(once.text, corrections);
        EXPECT_EQ(twice.text, prefixes + row.expected) << row.what << ": patching again changed it";
    }
}

TEST(Lv2DescriptionPatch, QuotesTheStateItHolds)
{
    auto corrections = velmoraCorrections();
    // A quote and a backslash, both of which must be escaped inside the Turtle string literal.
    corrections.defaultState = "a\"b\\c";
    const auto result = lv2description::patchDocument(
        prefixes + preset("[ <urn:fennicvale:velmora:Program> \"0\"^^xsd:int ; ]"), corrections);
    EXPECT_EQ(result.error, "");
    // The written text must hold a\"b\\c, each special character behind one backslash.
    EXPECT_NE(result.text.find("StateString> \"a\\\"b\\\\c\" ;"), std::string::npos) << result.text;
}

// The step checks these to know the description still has the form it corrects.
TEST(Lv2DescriptionPatch, ReportsVersionUnitsAndPresetsItSaw)
{
    // Holds one version statement and one preset, and gives a unit only for knob6, the one
    // parameter the corrections list.
    const auto result = lv2description::patchDocument(
        prefixes + knob("knob6", "") + knob("knob4", "") +
            pluginStatement("lv2:Plugin", "\tlv2:minorVersion 5 ;\n", "") +
            preset("[ <urn:fennicvale:velmora:Program> \"0\"^^xsd:int ; ]"),
        velmoraCorrections());
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.versionStatements, 1);
    EXPECT_EQ(result.presetsWithState, 1);
    EXPECT_EQ(result.unitsGiven, std::set<std::string>{"urn:fennicvale:velmora:knob6"});
}

TEST(Lv2DescriptionPatch, RefusesParametersAndPresetsItCannotCorrect)
{
    // A copy without state, so a program preset has nothing to become.
    auto noState = velmoraCorrections();
    noState.defaultState.clear();
    // Rows cover a port property other than enumeration or toggled, a list over 0..1.5, a toggle
    // over atom:Double, a clashing unit, presets of another program or subject, a missing state,
    // and an IRI that never closes.
    const struct
    {
        const char* what;
        std::string input;
        lv2description::Corrections corrections;
        const char* reason; // a part of the error that names why
    } rows[] = {
        {"a port property with no counterpart",
         parameter("os", "atom:Float", "3", "\tlv2:portProperty lv2:integer ;\n"),
         velmoraCorrections(), "has no counterpart"},
        {"a list over fractions",
         parameter("os", "atom:Float", "1.5", "\tlv2:portProperty lv2:enumeration ;\n"),
         velmoraCorrections(), "not whole numbers"},
        {"a switch of another type",
         parameter("os", "atom:Double", "1", "\tlv2:portProperty lv2:toggled ;\n"),
         velmoraCorrections(), "whose range is atom:Double"},
        {"another unit than given", knob("knob6", "\tunits:unit units:hz ;\n"),
         velmoraCorrections(), "a unit other than"},
        {"a preset of another program",
         preset("[ <urn:fennicvale:velmora:Program> \"1\"^^xsd:int ; ]"), velmoraCorrections(),
         "program 1"},
        {"a program preset and no state",
         preset("[ <urn:fennicvale:velmora:Program> \"0\"^^xsd:int ; ]"), noState,
         "no state was given"},
        {"a preset of something else", preset("[ <urn:other:Thing> \"0\"^^xsd:int ; ]"),
         velmoraCorrections(), "holds <urn:other:Thing>"},
        {"unreadable text", knob("knob6", "\trdfs:comment <urn:unterminated ;\n"),
         velmoraCorrections(), "cannot read the document"},
    };
    for (const auto& row : rows)
    {
        const auto result = lv2description::patchDocument(prefixes + row.input, row.corrections);
        // Each refusal must name its reason within the error and leave the prefixed document as it
        // came in.
        EXPECT_NE(result.error.find(row.reason), std::string::npos)
            << row.what << ": " << result.error;
        EXPECT_EQ(result.text, prefixes + row.input) << row.what;
    }
}
