// What the window repaints as the meter values move or stand still, and what it
// then shows. The window sits on a peer that records repaint requests and paints
// them as the Linux peer does; the widgets' timers are ticked by hand, so nothing
// here depends on a clock.
#include "EditorFixture.h"
#include "RecordingPeer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace editortest;

namespace
{
using RecordedWindow = OnRecordingPeer<Editor>;

// The widgets that poll the meter values: the needle, the meters and their bars.
void collectPollingWidgets(juce::Component& c, std::vector<juce::Timer*>& found)
{
    if (auto* strip = dynamic_cast<FilmStripComponent*>(&c))
        found.push_back(strip);
    else if (auto* meter = dynamic_cast<MeterComponent*>(&c))
        found.push_back(meter);
    for (auto* child : c.getChildren())
        collectPollingWidgets(*child, found);
}

// Every meter value the window shows: the needle, then each channel's peak and RMS.
struct ShownValues
{
    float needle;
    std::array<float, 8> levels; // input left, input right, output left, output right
};

void publish(GuipluginAudioProcessor& p, const ShownValues& v)
{
    p.gainReductionLevel = v.needle;
    MeterLevels* pairs[] = {&p.inputLevelsLeft, &p.inputLevelsRight, &p.outputLevelsLeft,
                            &p.outputLevelsRight};
    for (size_t i = 0; i < 4; ++i)
    {
        pairs[i]->peak = v.levels[2 * i];
        pairs[i]->rms = v.levels[2 * i + 1];
    }
}

class WindowRepaints : public EditorTest
{
protected:
    ~WindowRepaints() override { window.reset(); }

    RecordedWindow& show(int width, int height)
    {
        window = std::make_unique<RecordedWindow>(processor);
        window->setSize(width, height);
        window->addToDesktop(0);
        window->setVisible(true);
        collectPollingWidgets(*window, pollingWidgets);
        window->peer().paintPending();
        return *window;
    }

    void tick()
    {
        for (auto* t : pollingWidgets)
            t->timerCallback();
    }

    // Ticks and paints until the window asks for nothing more.
    void settle()
    {
        for (int i = 0; i < 4; ++i)
        {
            tick();
            window->peer().paintPending();
        }
    }

    std::unique_ptr<RecordedWindow> window;
    std::vector<juce::Timer*> pollingWidgets;
};

struct ChangeCase
{
    const char* name;
    int width, height;
};

class StillAndMovingValues : public WindowRepaints, public testing::WithParamInterface<ChangeCase>
{
};

const ShownValues restingValues{0.3f, {0.5f, 0.4f, 0.45f, 0.35f, 0.6f, 0.5f, 0.55f, 0.45f}};
} // namespace

TEST_P(StillAndMovingValues, StillValuesAskForNoRepaintAndAChangeForOneAtTheNextTick)
{
    const auto& c = GetParam();
    auto& w = show(c.width, c.height);
    auto& peer = w.peer();
    const float scale = static_cast<float>(c.width) / 300.0f;

    publish(processor, restingValues);
    settle();
    for (int i = 0; i < 60; ++i)
    {
        tick();
        ASSERT_TRUE(peer.pendingRepaints().isEmpty())
            << "tick " << i << ": " << peer.pendingRepaints().getBounds().toString();
    }

    struct Move
    {
        const char* what;
        size_t level; // index into the levels, or 8 for the needle
        float value;
        juce::Rectangle<int> place; // where it shows, in base pixels
    };
    auto values = restingValues;
    for (const auto& m : {Move{"needle", 8, 0.62f, {50, 89, 201, 79}},
                          Move{"input left RMS bar", 1, 0.7f, {10, 301, 4, 140}},
                          Move{"output right peak bar", 6, 0.2f, {286, 301, 4, 140}},
                          Move{"input right clip light", 2, 1.2f, {18, 294, 4, 147}},
                          Move{"input right clip light going out", 2, 0.9f, {18, 294, 4, 147}},
                          Move{"needle back to rest", 8, 0.3f, {50, 89, 201, 79}}})
    {
        SCOPED_TRACE(m.what);
        if (m.level == 8)
            values.needle = m.value;
        else
            values.levels[m.level] = m.value;
        publish(processor, values);

        tick();
        const auto asked = peer.pendingRepaints().getBounds();
        EXPECT_FALSE(asked.isEmpty());
        EXPECT_TRUE((m.place.toFloat() * scale).getSmallestIntegerContainer().contains(asked))
            << asked.toString();

        peer.paintPending();
        EXPECT_EQ(firstDifference(peer.screen(), peer.paintWhole()), juce::String());

        // Once shown, the new value costs nothing either.
        for (int i = 0; i < 5; ++i)
        {
            tick();
            EXPECT_TRUE(peer.pendingRepaints().isEmpty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, StillAndMovingValues,
                         testing::Values(ChangeCase{"scale1", 300, 630},
                                         ChangeCase{"scale1_5", 450, 945}),
                         [](const testing::TestParamInfo<ChangeCase>& p)
                         { return std::string(p.param.name); });

namespace
{
class RepaintedParts : public WindowRepaints, public testing::WithParamInterface<ChangeCase>
{
};
} // namespace

TEST_P(RepaintedParts, ShowWhatAWholePaintShowsAfterEveryStep)
{
    const auto& c = GetParam();
    auto& w = show(c.width, c.height);
    auto& peer = w.peer();
    juce::Random random(20261214);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    auto randomValues = [&]
    {
        ShownValues v{random.nextFloat(), {}};
        for (auto& level : v.levels)
        {
            const int kind = random.nextInt(12);
            level = kind == 0   ? nan
                    : kind == 1 ? -0.2f
                    : kind == 2 ? 1.0f + random.nextFloat()
                                : random.nextFloat();
        }
        return v;
    };

    auto values = randomValues();
    for (int step = 0; step < 60; ++step)
    {
        SCOPED_TRACE("step " + std::to_string(step));
        // Most steps move everything; some move only the needle or nothing.
        const int kind = random.nextInt(6);
        if (kind == 0)
            values.needle = random.nextFloat();
        else if (kind != 1)
            values = randomValues();
        publish(processor, values);
        tick();

        // The audio thread may move the values between a tick and the paint; the
        // paint shows the newer ones, and the next tick puts right what it left out.
        if (kind == 2)
        {
            values = randomValues();
            publish(processor, values);
            peer.paintPending();
            tick();
        }

        peer.paintPending();
        ASSERT_EQ(firstDifference(peer.screen(), peer.paintWhole()), juce::String());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scales, RepaintedParts,
    testing::Values(ChangeCase{"scale0_5", 150, 315}, ChangeCase{"scale1", 300, 630},
                    ChangeCase{"scale301of300", 301, 632}, ChangeCase{"scale1_5", 450, 945}),
    [](const testing::TestParamInfo<ChangeCase>& p) { return std::string(p.param.name); });
