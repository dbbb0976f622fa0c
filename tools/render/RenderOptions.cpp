/*
 * Turns the offline host's command-line arguments into RenderOptions, starting from fixed defaults
 * and overwriting them option by option, in argument order, inside readOptions. parse and usage
 * both run that same reader over the arguments. parse keeps the result only when no help was asked
 * for and no option was bad. usage reads the arguments only to show the plug-in and output paths
 * chosen before the reader stopped.
 */
#include "RenderOptions.h"

namespace
{
RenderOptions defaults()
{
    RenderOptions options;
    options.plugin = juce::File("~/.vst3/Velmora.vst3");
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile("velmora-render.wav");
    return options;
}

juce::File fileFromArgument(const juce::String& path)
{
    // An absolute path stands as given; a relative one is taken from the current working folder.
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

// Reads the options up to the end or up to "--help"; says which it met.
juce::String readOptions(const juce::StringArray& args, RenderOptions& options, bool& help)
{
    // Cleared first so that a caller's earlier value never survives a run that finds no "--help".
    help = false;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (arg == "--help" || arg == "-h")
        {
            help = true;
            return {};
        }
        // "--list" is the only option without a value; every other option takes the next argument,
        // even one that starts with "--".
        if (arg == "--list")
        {
            options.listParameters = true;
            continue;
        }
        // For example, the arguments {"--out"} stop here with "missing value after --out".
        if (i + 1 >= args.size())
            return "missing value after " + arg;

        const auto& value = args[++i];
        if (arg == "--plugin")
            options.plugin = fileFromArgument(value);
        else if (arg == "--in")
            options.input = fileFromArgument(value);
        else if (arg == "--out")
            options.output = fileFromArgument(value);
        else if (arg == "--set")
        {
            if (!value.contains("="))
                return "--set needs <parameter ID>=<value>, got \"" + value + "\"";
            // Splits at the first "=": "drive power=on" gives ID "drive power" and value "on", and
            // "a=b=c" gives value "b=c". Repeated settings are all kept, in order.
            options.settings.emplace_back(value.upToFirstOccurrenceOf("=", false, false).trim(),
                                          value.fromFirstOccurrenceOf("=", false, false).trim());
        }
        else if (arg == "--block")
        {
            // A text that is not a number reads as 0, so it fails the range check below.
            options.blockSize = value.getIntValue();
            if (options.blockSize < 1 || options.blockSize > 65536)
                return "--block needs a size from 1 to 65536";
        }
        else if (arg == "--seconds")
        {
            options.demoSeconds = value.getDoubleValue();
            // Written as a negation, so that any value not inside the range fails.
            if (!(options.demoSeconds > 0.0 && options.demoSeconds <= 600.0))
                return "--seconds needs a length from above 0 to 600";
        }
        else
            return "unknown option " + arg;
    }
    return {};
}
} // namespace

juce::String RenderOptions::usage(const juce::StringArray& args)
{
    // The options before "--help" (or a bad one) are the wrapper's defaults.
    RenderOptions shown = defaults();
    bool help = false;
    // The message is dropped: only the options read before the stop matter here.
    static_cast<void>(readOptions(args, shown, help));

    return "usage: velmora_render [--plugin <bundle.vst3>] [--in <file.wav>] [--out <file.wav>]\n"
           "                      [--set <parameter ID>=<value>]... [--block <samples>]\n"
           "                      [--seconds <demo length>]\n"
           "       velmora_render [--plugin <bundle.vst3>] --list\n"
           "\n"
           "Renders an audio file (a generated drum loop by default) through the Velmora VST3\n"
           "as a host would, a block at a time, and reports peak and RMS in and out and the\n"
           "plug-in's latency, which it compensates. Progress shows while it renders, when\n"
           "its error output is a terminal.\n"
           "Parameters are set by ID with the plug-in's own value texts, for example\n"
           "  --set knob6=18 --set os=2x --set \"drive power=on\"\n"
           "--list prints every parameter's ID, name, range or choices, default and unit.\n"
           "Defaults: --plugin " +
           shown.plugin.getFullPathName() + "\n          --out " + shown.output.getFullPathName() +
           "\n          --block 512, and 8 seconds of the drum loop\n"
           "Exits with status 3 when the output holds samples that are not finite numbers.\n";
}

std::pair<std::optional<RenderOptions>, juce::String>
RenderOptions::parse(const juce::StringArray& args)
{
    RenderOptions options = defaults();
    bool help = false;
    const auto problem = readOptions(args, options, help);
    // Help comes back as no options with an empty message, which main tells apart from an error.
    if (help || problem.isNotEmpty())
        return {std::nullopt, problem};
    return {options, {}};
}
