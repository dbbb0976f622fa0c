#include "RenderOptions.h"

juce::String RenderOptions::usage()
{
    return "usage: velmora_render [--plugin <bundle.vst3>] [--in <file.wav>] [--out <file.wav>]\n"
           "                      [--set <parameter ID>=<value>]... [--block <samples>]\n"
           "                      [--seconds <demo length>]\n"
           "\n"
           "Renders a WAV file (a generated drum loop by default) through the Velmora VST3\n"
           "as a host would, and reports peak and RMS in and out and the plug-in's latency.\n"
           "Parameters are set by ID with the plug-in's own value texts, for example\n"
           "  --set knob6=18 --set os=2x --set \"drive power=on\"\n"
           "Defaults: --plugin ~/.vst3/Velmora.vst3 --out velmora-render.wav --block 512\n"
           "Exits with status 3 when the output holds samples that are not finite numbers.\n";
}

std::pair<std::optional<RenderOptions>, juce::String>
RenderOptions::parse(const juce::StringArray& args)
{
    RenderOptions options;
    options.plugin = juce::File("~/.vst3/Velmora.vst3");
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile("velmora-render.wav");

    auto fail = [](const juce::String& message) {
        return std::pair<std::optional<RenderOptions>, juce::String>{std::nullopt, message};
    };
    auto file = [](const juce::String& path)
    { return juce::File::getCurrentWorkingDirectory().getChildFile(path); };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--help" || arg == "-h")
            return fail({});
        if (!hasValue)
            return fail("missing value after " + arg);

        const auto& value = args[++i];
        if (arg == "--plugin")
            options.plugin = file(value);
        else if (arg == "--in")
            options.input = file(value);
        else if (arg == "--out")
            options.output = file(value);
        else if (arg == "--set")
        {
            if (!value.contains("="))
                return fail("--set needs <parameter ID>=<value>, got \"" + value + "\"");
            options.settings.emplace_back(value.upToFirstOccurrenceOf("=", false, false).trim(),
                                          value.fromFirstOccurrenceOf("=", false, false).trim());
        }
        else if (arg == "--block")
        {
            options.blockSize = value.getIntValue();
            if (options.blockSize < 1 || options.blockSize > 65536)
                return fail("--block needs a size from 1 to 65536");
        }
        else if (arg == "--seconds")
        {
            options.demoSeconds = value.getDoubleValue();
            if (!(options.demoSeconds > 0.0 && options.demoSeconds <= 600.0))
                return fail("--seconds needs a length from above 0 to 600");
        }
        else
            return fail("unknown option " + arg);
    }
    return {options, {}};
}
