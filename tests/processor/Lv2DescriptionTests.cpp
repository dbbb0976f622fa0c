// Reads the built LV2 bundle the way hosts do (lilv) and checks what they show
// from it: the plug-in's class, each enumeration's scale points against the
// processor's own parameters, and the preset's label.

#include "ProcessorTestSupport.h"

#include <lilv/lilv.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
const char* const lv2 = "http://lv2plug.in/ns/lv2core#";
const char* const rdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const char* const rdfs = "http://www.w3.org/2000/01/rdf-schema#";

struct NodeDeleter
{
    void operator()(LilvNode* node) const { lilv_node_free(node); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;

struct NodesDeleter
{
    void operator()(LilvNodes* nodes) const { lilv_nodes_free(nodes); }
};
using Nodes = std::unique_ptr<LilvNodes, NodesDeleter>;

class Lv2Description : public testing::Test
{
protected:
    void SetUp() override
    {
        world = lilv_world_new();
        for (const auto* bundle : {VELMORA_LV2_CORE_BUNDLE "/", VELMORA_LV2_BUNDLE "/"})
        {
            const Node uri(lilv_new_file_uri(world, nullptr, bundle));
            lilv_world_load_bundle(world, uri.get());
        }
        // The core vocabulary's own data (the plug-in classes and their parents).
        const Node core(lilv_new_uri(world, "http://lv2plug.in/ns/lv2core"));
        lilv_world_load_resource(world, core.get());
        lilv_world_load_plugin_classes(world);

        const Node pluginUri(uri("urn:fennicvale:velmora"));
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), pluginUri.get());
        ASSERT_NE(plugin, nullptr);
    }

    void TearDown() override { lilv_world_free(world); }

    LilvNode* uri(const std::string& text) const { return lilv_new_uri(world, text.c_str()); }

    Node get(const LilvNode* subject, const std::string& predicate) const
    {
        const Node p(uri(predicate));
        return Node(lilv_world_get(world, subject, p.get(), nullptr));
    }

    Nodes find(const LilvNode* subject, const std::string& predicate) const
    {
        const Node p(uri(predicate));
        return Nodes(lilv_world_find_nodes(world, subject, p.get(), nullptr));
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
};

std::string text(const LilvNode* node)
{
    return node != nullptr && lilv_node_is_string(node) ? lilv_node_as_string(node) : "";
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

    const Node writable(uri("http://lv2plug.in/ns/ext/patch#writable"));
    const Nodes parameters(lilv_plugin_get_value(plugin, writable.get()));
    ASSERT_NE(parameters, nullptr);
    LILV_FOREACH(nodes, i, parameters.get())
    {
        const auto* parameter = lilv_nodes_get(parameters.get(), i);
        const auto name = text(get(parameter, std::string(rdfs) + "label").get());
        const Nodes points = find(parameter, std::string(lv2) + "scalePoint");
        if (points == nullptr || lilv_nodes_size(points.get()) == 0)
            continue;

        SCOPED_TRACE(name);
        juce::RangedAudioParameter* own = nullptr;
        for (auto* candidate : processor.getParameters())
            if (candidate->getName(1024) == juce::String(name))
                own = dynamic_cast<juce::RangedAudioParameter*>(candidate);
        ASSERT_NE(own, nullptr) << "no parameter of the processor is named " << name;

        const auto minimum = lilv_node_as_float(get(parameter, std::string(lv2) + "minimum").get());
        const auto maximum = lilv_node_as_float(get(parameter, std::string(lv2) + "maximum").get());
        EXPECT_EQ(minimum, own->getNormalisableRange().start);
        EXPECT_EQ(maximum, own->getNormalisableRange().end);
        sawOversampling = sawOversampling || own->getParameterID() == "os";

        LILV_FOREACH(nodes, j, points.get())
        {
            const auto* point = lilv_nodes_get(points.get(), j);
            const auto label = text(get(point, std::string(rdfs) + "label").get());
            const Node valueNode = get(point, std::string(rdf) + "value");
            ASSERT_NE(valueNode, nullptr) << label;
            const auto value = lilv_node_as_float(valueNode.get());

            EXPECT_GE(value, minimum) << label;
            EXPECT_LE(value, maximum) << label;
            EXPECT_EQ(own->getText(own->convertTo0to1(value), 1024), juce::String(label))
                << "value " << value;
            ++scalePoints;
        }
    }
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
        lilv_world_load_resource(world, preset);
        EXPECT_EQ(text(get(preset, std::string(rdfs) + "label").get()), "Default");
    }
}
