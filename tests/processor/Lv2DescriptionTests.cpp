// Reads the built LV2 bundle the way hosts do (lilv) and checks what they show
// from it: the plug-in's class, version and author, each enumeration's scale
// points, each parameter's type and unit against the processor's own
// parameters, and the preset's label and the state it applies.

#include "ProcessorTestSupport.h"

#include <lilv/lilv.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Namespace prefixes; the tests append local names to build full predicate and class URIs.
const char* const lv2 = "http://lv2plug.in/ns/lv2core#";
const char* const rdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const char* const rdfs = "http://www.w3.org/2000/01/rdf-schema#";
const char* const atom = "http://lv2plug.in/ns/ext/atom#";
const char* const units = "http://lv2plug.in/ns/extensions/units#";

// Frees nodes that lilv hands to the caller. Nodes borrowed from a collection through
// lilv_nodes_get stay raw pointers and are never wrapped.
struct NodeDeleter
{
    void operator()(LilvNode* node) const { lilv_node_free(node); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;

// Frees node collections that lilv hands to the caller, such as the results of find and
// lilv_plugin_get_value.
struct NodesDeleter
{
    void operator()(LilvNodes* nodes) const { lilv_nodes_free(nodes); }
};
using Nodes = std::unique_ptr<LilvNodes, NodesDeleter>;

// Each test gets a fresh world holding the core vocabulary bundle and the plug-in's bundle.
class Lv2Description : public testing::Test
{
protected:
    void SetUp() override
    {
        world = lilv_world_new();
        // Each bundle path gets a trailing slash so that the file URI names a directory.
        for (const auto* bundle : {VELMORA_LV2_CORE_BUNDLE "/", VELMORA_LV2_BUNDLE "/"})
        {
            const Node uri(lilv_new_file_uri(world, nullptr, bundle));
            lilv_world_load_bundle(world, uri.get());
        }
        // The core vocabulary's own data (the plug-in classes and their parents).
        const Node core(lilv_new_uri(world, "http://lv2plug.in/ns/lv2core"));
        // The vocabulary must be loaded before the plug-in classes are built; otherwise the class
        // hierarchy would lack the parents FilesThePluginUnderDynamics checks.
        lilv_world_load_resource(world, core.get());
        lilv_world_load_plugin_classes(world);

        const Node pluginUri(uri("urn:fennicvale:velmora"));
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), pluginUri.get());
        // A fatal failure in SetUp means gtest skips the test body, so every test may assume
        // plugin is non-null.
        ASSERT_NE(plugin, nullptr);
    }

    void TearDown() override
    {
        // Frees the parameter collection while its world still exists.
        parameterList.reset();
        lilv_world_free(world);
    }

    // The caller owns the returned node; every caller wraps it in Node.
    LilvNode* uri(const std::string& text) const { return lilv_new_uri(world, text.c_str()); }

    // Returns the first object for this subject and predicate, or null; the predicate node is
    // freed on return.
    Node get(const LilvNode* subject, const std::string& predicate) const
    {
        const Node p(uri(predicate));
        return Node(lilv_world_get(world, subject, p.get(), nullptr));
    }

    // Returns every object for this subject and predicate, or null.
    Nodes find(const LilvNode* subject, const std::string& predicate) const
    {
        const Node p(uri(predicate));
        return Nodes(lilv_world_find_nodes(world, subject, p.get(), nullptr));
    }

    // The parameters the description lists, each with its label; they live as long
    // as the fixture.
    std::vector<std::pair<const LilvNode*, std::string>> writableParameters();

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    // Owns the nodes whose raw pointers writableParameters returns.
    Nodes parameterList;
};

std::string text(const LilvNode* node)
{
    // A missing or non-string node gives an empty label, so a missing label fails a later
    // comparison instead of crashing.
    return node != nullptr && lilv_node_is_string(node) ? lilv_node_as_string(node) : "";
}

std::vector<std::pair<const LilvNode*, std::string>> Lv2Description::writableParameters()
{
    const Node writable(uri("http://lv2plug.in/ns/ext/patch#writable"));
    // Replacing the collection frees the previous one, so pointers from an earlier call become
    // invalid.
    parameterList.reset(lilv_plugin_get_value(plugin, writable.get()));
    std::vector<std::pair<const LilvNode*, std::string>> parameters;
    // With no writable parameters the collection is null and the result is empty, which the tests
    // reject with ASSERT_FALSE.
    if (parameterList != nullptr)
        LILV_FOREACH(nodes, i, parameterList.get())
        {
            const auto* parameter = lilv_nodes_get(parameterList.get(), i);
            parameters.emplace_back(parameter,
                                    text(get(parameter, std::string(rdfs) + "label").get()));
        }
    return parameters;
}

// The description labels parameters by display name, so the match is on name; the first match
// wins. The result is null if no parameter matches or the match is not a ranged parameter.
juce::RangedAudioParameter* parameterNamed(juce::AudioProcessor& processor, const std::string& name)
{
    for (auto* candidate : processor.getParameters())
        if (candidate->getName(1024) == juce::String(name))
            return dynamic_cast<juce::RangedAudioParameter*>(candidate);
    return nullptr;
}
} // namespace

TEST_F(Lv2Description, FilesThePluginUnderDynamics)
{
    const auto* pluginClass = lilv_plugin_get_class(plugin);
    EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_class_get_uri(pluginClass)),
                 (std::string(lv2) + "DynamicsPlugin").c_str());
    EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_class_get_parent_uri(pluginClass)),
                 (std::string(lv2) + "Plugin").c_str());
}

// A host that offers an enumeration sets the scale point's value as the
// parameter's value; it must land in the range and select the labelled choice.
TEST_F(Lv2Description, ScalePointsSelectTheChoiceTheirLabelNames)
{
    GuipluginAudioProcessor processor;
    int scalePoints = 0;
    bool sawOversampling = false;

    const auto parameters = writableParameters();
    ASSERT_FALSE(parameters.empty());
    for (const auto& [parameter, name] : parameters)
    {
        // Only enumerations carry scale points; other parameters are skipped.
        const Nodes points = find(parameter, std::string(lv2) + "scalePoint");
        if (points == nullptr || lilv_nodes_size(points.get()) == 0)
            continue;

        SCOPED_TRACE(name);
        auto* own = parameterNamed(processor, name);
        ASSERT_NE(own, nullptr) << "no parameter of the processor is named " << name;

        const auto minimum = lilv_node_as_float(get(parameter, std::string(lv2) + "minimum").get());
        const auto maximum = lilv_node_as_float(get(parameter, std::string(lv2) + "maximum").get());
        // The description's bounds must equal the parameter's plain range exactly.
        EXPECT_EQ(minimum, own->getNormalisableRange().start);
        EXPECT_EQ(maximum, own->getNormalisableRange().end);
        sawOversampling = sawOversampling || own->getParameterID() == ParameterIds::oversampling;

        LILV_FOREACH(nodes, j, points.get())
        {
            const auto* point = lilv_nodes_get(points.get(), j);
            const auto label = text(get(point, std::string(rdfs) + "label").get());
            const Node valueNode = get(point, std::string(rdf) + "value");
            ASSERT_NE(valueNode, nullptr) << label;
            const auto value = lilv_node_as_float(valueNode.get());

            EXPECT_GE(value, minimum) << label;
            EXPECT_LE(value, maximum) << label;
            // Normalises the scale point's plain value and asks the processor's parameter for its
            // text; for a choice this must be the label of the choice at that value.
            EXPECT_EQ(own->getText(own->convertTo0to1(value), 1024), juce::String(label))
                << "value " << value;
            ++scalePoints;
        }
    }
    // The oversampling choice must be among the enumerations that were checked.
    EXPECT_TRUE(sawOversampling);
    EXPECT_GT(scalePoints, 0);
}

TEST_F(Lv2Description, ItsPresetHasALabel)
{
    const Node presetClass(uri("http://lv2plug.in/ns/ext/presets#Preset"));
    const Nodes presets(lilv_plugin_get_related(plugin, presetClass.get()));
    ASSERT_NE(presets, nullptr);
    ASSERT_EQ(lilv_nodes_size(presets.get()), 1u);
    LILV_FOREACH(nodes, i, presets.get())
    {
        const auto* preset = lilv_nodes_get(presets.get(), i);
        // Loads the preset's own data before its label is read.
        lilv_world_load_resource(world, preset);
        EXPECT_EQ(text(get(preset, std::string(rdfs) + "label").get()), "Default");
    }
}

// Hosts show a parameter of type atom:Bool as a switch and one of atom:Int in
// whole steps, and print the unit next to the value.
TEST_F(Lv2Description, ParametersCarryTheirTypeAndUnit)
{
    // Parameters missing from this map must carry no unit at all.
    const std::map<juce::String, std::string> unitOf = {
        {ParameterIds::sidechainGain, "coef"}, {ParameterIds::sidechainFrequency, "hz"},
        {ParameterIds::lowCutFrequency, "hz"}, {ParameterIds::threshold, "db"},
        {ParameterIds::dryShare, "pc"},        {ParameterIds::inputGain, "db"},
        {ParameterIds::outputGain, "db"},
    };
    GuipluginAudioProcessor processor;
    int described = 0;

    const auto parameters = writableParameters();
    ASSERT_FALSE(parameters.empty());
    for (const auto& [parameter, name] : parameters)
    {
        SCOPED_TRACE(name);
        auto* own = parameterNamed(processor, name);
        ASSERT_NE(own, nullptr) << "no parameter of the processor is named " << name;
        ++described;

        // The bool check comes first; choices map to Int and every other parameter to Float.
        const auto type = dynamic_cast<juce::AudioParameterBool*>(own) != nullptr     ? "Bool"
                          : dynamic_cast<juce::AudioParameterChoice*>(own) != nullptr ? "Int"
                                                                                      : "Float";
        const Node range = get(parameter, std::string(rdfs) + "range");
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(std::string(lilv_node_as_uri(range.get())), std::string(atom) + type);

        const Nodes given = find(parameter, std::string(units) + "unit");
        const auto expected = unitOf.find(own->getParameterID());
        if (expected == unitOf.end())
        {
            EXPECT_TRUE(given == nullptr || lilv_nodes_size(given.get()) == 0);
            continue;
        }
        ASSERT_NE(given, nullptr);
        ASSERT_EQ(lilv_nodes_size(given.get()), 1u);
        EXPECT_EQ(std::string(lilv_node_as_uri(lilv_nodes_get_first(given.get()))),
                  units + expected->second);
    }
    // Together with the per-name lookup, this count shows that every processor parameter is
    // described.
    EXPECT_EQ(described, processor.getParameters().size());
}

// Applying the preset must do what its name says: give the settings of a new
// instance, whatever the instance held before.
TEST_F(Lv2Description, TheDefaultPresetHoldsTheStateOfANewInstance)
{
    const Node presetClass(uri("http://lv2plug.in/ns/ext/presets#Preset"));
    const Nodes presets(lilv_plugin_get_related(plugin, presetClass.get()));
    ASSERT_NE(presets, nullptr);
    ASSERT_EQ(lilv_nodes_size(presets.get()), 1u);
    const auto* preset = lilv_nodes_get_first(presets.get());
    lilv_world_load_resource(world, preset);

    const Node state = get(preset, "http://lv2plug.in/ns/ext/state#state");
    ASSERT_NE(state, nullptr);
    // The plug-in's state is stored as one base64 string inside the preset's state node.
    const Node held = get(state.get(), "urn:fennicvale:velmora:StateString");
    ASSERT_NE(held, nullptr) << "the preset holds no state the plug-in restores";
    ASSERT_TRUE(lilv_node_is_string(held.get()));
    juce::MemoryBlock blob;
    ASSERT_TRUE(blob.fromBase64Encoding(lilv_node_as_string(held.get())));

    GuipluginAudioProcessor fresh;
    // Compares the decoded value trees rather than raw bytes.
    EXPECT_TRUE(juce::ValueTree::readFromData(blob.getData(), blob.getSize())
                    .isEquivalentTo(juce::ValueTree::readFromData(test::stateOf(fresh).getData(),
                                                                  test::stateOf(fresh).getSize())));

    // Moves several parameters away from their defaults first, so that applying the preset is seen
    // to restore them.
    GuipluginAudioProcessor edited;
    for (const auto& [id, value] : test::Settings{{ParameterIds::threshold, 20.0f},
                                                  {ParameterIds::inputGain, -12.0f},
                                                  {ParameterIds::autoGain, 1.0f},
                                                  {ParameterIds::oversampling, 2.0f}})
        test::set(edited, id, value);
    edited.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    for (auto* parameter : edited.getParameters())
        EXPECT_EQ(parameter->getValue(), parameter->getDefaultValue()) << parameter->getName(1024);
}

// LV2's rule: an odd minor or micro version, or minor version 0, marks a
// development build.
TEST_F(Lv2Description, ItsVersionIsARelease)
{
    const auto version = [this](const char* part)
    {
        const Node predicate(uri(std::string(lv2) + part));
        const Nodes values(lilv_plugin_get_value(plugin, predicate.get()));
        EXPECT_TRUE(values != nullptr && lilv_nodes_size(values.get()) == 1) << part;
        // Returns -1 when the value is absent; the EXPECT inside the lambda records the failure
        // and the test goes on.
        return values == nullptr ? -1 : lilv_node_as_int(lilv_nodes_get_first(values.get()));
    };
    const auto minor = version("minorVersion");
    const auto micro = version("microVersion");
    EXPECT_GT(minor, 0);
    // For example, minor 6 and micro 0 pass, while minor 5 fails.
    EXPECT_EQ(minor % 2, 0);
    EXPECT_EQ(micro % 2, 0);
    // Earlier builds carried 5.0; hosts that find both load the higher.
    EXPECT_GT(std::make_pair(minor, micro), std::make_pair(5, 0));
}

// An empty link in the description is the description file itself, which is
// what hosts then showed as the author's website and email.
TEST_F(Lv2Description, ItsAuthorHasANameAndNoLinkToTheDescriptionFile)
{
    const Node name(lilv_plugin_get_author_name(plugin));
    EXPECT_EQ(text(name.get()), "Fennic Vale");
    const Node email(lilv_plugin_get_author_email(plugin));
    const Node homepage(lilv_plugin_get_author_homepage(plugin));
    // The streamed text is only evaluated when the expectation fails, so it shows the unwanted
    // link.
    EXPECT_EQ(email, nullptr) << lilv_node_as_string(email.get());
    EXPECT_EQ(homepage, nullptr) << lilv_node_as_string(homepage.get());
}
