/*
 * Rewrites the text of a Turtle plug-in description rather than regenerating it, so everything it
 * leaves alone keeps its exact layout. patchDocument parses the text once and builds a
 * StatementPatch for each statement, running its checks in a fixed order; scale points and the
 * plug-in's class list are handled by free functions. Each step only appends Edits that address
 * the original text. All Edits are applied together at the end, so every check reads the unchanged
 * parse. The first error ends the run with the text still as given.
 */
#include "Lv2DescriptionPatch.h"

#include "TurtleStatements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <set>
#include <utility>
#include <vector>

namespace lv2description
{
namespace
{

// One change to the original text: replace `length` characters at `position` with `replacement`. A
// length of zero is a pure insertion, and an empty replacement a pure removal.
struct Edit
{
    size_t position;
    size_t length;
    std::string replacement;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A number as Turtle writes it, in group 1, taken only where whitespace, ';', ',' or ']' follows,
// so "3" is not read out of a token such as "3x". The lookahead consumes nothing, so the number
// ends where the capture ends.
const char* const numberPattern =
    R"(([-+]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][-+]?[0-9]+)?)(?=[\s;,\]]))";

// Yields the first number after `predicate` in the text, or nothing when the predicate is absent
// or not followed by a plain number.
std::optional<double> findNumber(const std::string& statement, const std::string& predicate)
{
    // The predicate must stand at the start or after whitespace, so it is not found at the tail of
    // a longer name.
    const std::regex re("(?:^|\\s)" + predicate + "\\s+" + numberPattern);
    std::smatch m;
    if (!std::regex_search(statement, m, re))
        return std::nullopt;
    return std::strtod(m[1].str().c_str(), nullptr);
}

std::string formatNumber(double value)
{
    char buffer[32];
    // Whole values print without a fraction, so 3.0 becomes "3". Others keep nine significant
    // digits, so 0.5 gives "0.5".
    if (value == std::floor(value) && std::abs(value) < 1e15)
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
    else
        std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
}

// Returns the first whitespace-delimited token after any leading whitespace, i.e. the subject as
// written. It is empty when the text is all whitespace.
std::string subjectOf(const std::string& statement)
{
    size_t i = 0;
    while (i < statement.size() && isSpace(statement[i]))
        ++i;
    size_t j = i;
    while (j < statement.size() && !isSpace(statement[j]))
        ++j;
    return statement.substr(i, j - i);
}

// Scale points of a parameter with the range lo..hi: one per whole step of the
// range, either already at lo + index or normalised to index / (count - 1).
std::string patchScalePoints(const std::string& statement, size_t offset, std::vector<Edit>& edits)
{
    const auto subject = subjectOf(statement);
    const auto lo = findNumber(statement, "lv2:minimum");
    const auto hi = findNumber(statement, "lv2:maximum");
    if (!lo || !hi)
        return subject + ": scale points without a numeric lv2:minimum and lv2:maximum";

    // Positions are relative to the statement; the caller's `offset` turns them into document
    // positions when the edits are made.
    const std::regex valueRe(std::string("rdf:value\\s+") + numberPattern);
    std::vector<std::pair<size_t, size_t>> positions;
    std::vector<double> values;
    for (std::sregex_iterator it(statement.begin(), statement.end(), valueRe), end; it != end; ++it)
    {
        positions.emplace_back(static_cast<size_t>(it->position(1)),
                               static_cast<size_t>(it->length(1)));
        values.push_back(std::strtod((*it)[1].str().c_str(), nullptr));
    }

    // Every textual rdf:value is counted, so a value the pattern cannot read as a number makes the
    // two counts differ and stops the statement instead of leaving it half rewritten.
    size_t valueStatements = 0;
    for (auto p = statement.find("rdf:value"); p != std::string::npos;
         p = statement.find("rdf:value", p + 1))
        ++valueStatements;
    if (values.size() < 2 || values.size() != valueStatements)
        return subject + ": scale points without a plain numeric rdf:value each";

    const auto count = static_cast<double>(values.size());
    // The range must hold exactly one whole step per point after the first: lv2:minimum 0 and
    // lv2:maximum 3 allow four points, and five are refused.
    if (std::abs((*hi - *lo) - (count - 1.0)) > 1e-9)
        return subject + ": " + std::to_string(values.size()) +
               " scale points do not step through the range " + formatNumber(*lo) + ".." +
               formatNumber(*hi);

    bool real = true;
    bool normalised = true;
    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto index = static_cast<double>(i);
        // The in-range tolerance grows with the size of the top of the range. The normalised test
        // uses a fixed 1e-5, which admits values written with five or six decimals.
        real = real && std::abs(values[i] - (*lo + index)) <= 1e-6 * std::max(1.0, std::abs(*hi));
        normalised = normalised && std::abs(values[i] - index / (count - 1.0)) <= 1e-5;
    }

    // A set that fits both readings, such as 0 and 1 over 0..1, counts as already in range and is
    // left alone.
    if (real)
        return {};
    if (!normalised)
        return subject + ": scale point values are neither in the parameter's range nor normalised";

    // Example: minimum 1, maximum 4 and values 0, 0.333333, 0.666667, 1 are normalised. They
    // become 1, 2, 3 and 4, each edit replacing only the digits of its number, in the order the
    // values appear.
    for (size_t i = 0; i < values.size(); ++i)
        edits.push_back({offset + positions[i].first, positions[i].second,
                         formatNumber(*lo + static_cast<double>(i))});
    return {};
}

// The objects of the subject's "a" predicate run to the next ';' or to the end
// of the statement.
std::string patchClass(const std::string& statement, size_t offset,
                       const std::vector<std::string>& wanted, std::vector<Edit>& edits,
                       int& classStatements)
{
    // Matches "a" directly after the subject or after a ';', so the letter inside a name or
    // literal is not taken. Group 1 holds the objects up to the next ';'.
    const std::regex typeRe(R"((?:^\s*\S+|;)\s*a\s+([^;]*))");
    std::smatch m;
    if (!std::regex_search(statement, m, typeRe))
        return {};

    // Counted as soon as a type statement is found, whether or not anything is added to it.
    ++classStatements;
    auto objects = m[1].str();
    while (!objects.empty() && isSpace(objects.back()))
        objects.pop_back();

    std::vector<std::string> classes;
    // The `<=` bound makes the text after the last comma an entry too; an empty object list yields
    // one empty name.
    for (size_t start = 0; start <= objects.size();)
    {
        auto comma = objects.find(',', start);
        if (comma == std::string::npos)
            comma = objects.size();
        auto name = objects.substr(start, comma - start);
        name.erase(0, name.find_first_not_of(" \t\r\n"));
        name.erase(name.find_last_not_of(" \t\r\n") + 1);
        classes.push_back(name);
        start = comma + 1;
    }

    std::string added;
    for (const auto& name : wanted)
        if (std::find(classes.begin(), classes.end(), name) == classes.end())
            added += ", " + name;
    if (added.empty())
        return {};
    // The test is on the text "lv2:Plugin" as written, not on an expanded IRI. It is made only
    // when something would be added.
    if (std::find(classes.begin(), classes.end(), "lv2:Plugin") == classes.end())
        return subjectOf(statement) + ": its type statement does not name lv2:Plugin";

    // New classes go right after the last object, before the whitespace trimmed above, so "a
    // lv2:Plugin ;" becomes "a lv2:Plugin, X ;" with its spacing kept.
    edits.push_back({offset + static_cast<size_t>(m.position(1)) + objects.size(), 0, added});
    return {};
}

namespace ns
{
const std::string atom = "http://lv2plug.in/ns/ext/atom#";
const std::string doap = "http://usefulinc.com/ns/doap#";
const std::string lv2 = "http://lv2plug.in/ns/lv2core#";
const std::string options = "http://lv2plug.in/ns/ext/options#";
const std::string presets = "http://lv2plug.in/ns/ext/presets#";
const std::string rdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const std::string rdfs = "http://www.w3.org/2000/01/rdf-schema#";
const std::string state = "http://lv2plug.in/ns/ext/state#";
const std::string ui = "http://lv2plug.in/ns/extensions/ui#";
const std::string units = "http://lv2plug.in/ns/extensions/units#";
const std::string xsd = "http://www.w3.org/2001/XMLSchema#";
} // namespace ns

// What the LV2 vocabulary declares only as a feature (never as extension data),
// and the other way round, among what the framework lists.
const std::set<std::string> featuresOnly = {ns::ui + "noUserResize", ns::ui + "fixedSize",
                                            ns::ui + "parent", ns::options + "options"};
const std::set<std::string> extensionDataOnly = {ns::options + "interface",
                                                 ns::state + "interface"};

// DOAP's properties of a doap:Project that a plug-in description uses.
const std::set<std::string> projectProperties = {
    ns::doap + "maintainer",  ns::doap + "developer", ns::doap + "documenter",
    ns::doap + "helper",      ns::doap + "tester",    ns::doap + "translator",
    ns::doap + "release",     ns::doap + "homepage",  ns::doap + "repository",
    ns::doap + "bug-database"};

// Checks and corrects one statement against the Corrections. It reads the statement's parse,
// appends Edits to a list shared by every statement, and counts into the shared PatchResult. Its
// fields are references, so it must not outlive the text, parse and lists it is given.
class StatementPatch
{
public:
    StatementPatch(const std::string& documentText, const turtle::Document& parsed,
                   const turtle::Statement& statementToPatch, const Corrections& given,
                   std::vector<Edit>& editList, PatchResult& patchResult)
        : text(documentText), document(parsed), statement(statementToPatch), corrections(given),
          edits(editList), result(patchResult), subject(term(statement.subject))
    {
        // Gathers the expanded objects of every predicate that expands to rdf:type; isParameter
        // and isPreset test this set.
        for (const auto& pair : statement.pairs)
            if (iri(pair.predicate) == ns::rdf + "type")
                for (const auto& object : pair.objects)
                    types.insert(iri(object.span));
    }

    bool isParameter() const { return types.count(ns::lv2 + "Parameter") != 0; }
    bool isPreset() const { return types.count(ns::presets + "Preset") != 0; }
    // Compares the expanded subject, so a prefixed form and the full form of the plug-in's IRI
    // both match.
    bool isPlugin() const { return turtle::expand(document, subject) == corrections.pluginUri; }

    bool hasProjectProperties() const
    {
        for (const auto& pair : statement.pairs)
            if (projectProperties.count(iri(pair.predicate)) != 0)
                return true;
        return false;
    }

    // This is the top-level call: the port-property rule and the refusal to empty a statement
    // apply only at this level.
    std::string dropMisplacedObjects() { return dropObjects(statement.pairs, true); }

    std::string parameter()
    {
        if (!isParameter())
            return {};

        // Port properties are still read here although dropMisplacedObjects has queued their
        // removal, since no edit is applied before the loop ends.
        const turtle::Pair* properties = find(statement.pairs, ns::lv2 + "portProperty");
        if (properties != nullptr)
        {
            // The framework marks a switch as enumeration and toggled, a list as
            // enumeration; a parameter says either by the type of its values.
            bool toggled = false;
            for (const auto& object : properties->objects)
            {
                const auto property = iri(object.span);
                toggled = toggled || property == ns::lv2 + "toggled";
                if (property != ns::lv2 + "toggled" && property != ns::lv2 + "enumeration")
                    return subject + ": the port property " + term(object.span) +
                           " has no counterpart for a parameter";
            }

            // Gives the range the switch or list must have: atom:Bool when toggled, otherwise
            // atom:Int, which needs whole bounds such as 0..3.
            const auto range = toggled ? ns::atom + "Bool" : ns::atom + "Int";
            if (!toggled && !(isWhole("lv2:minimum") && isWhole("lv2:maximum")))
                return subject + ": an enumeration whose range is not whole numbers";
            const turtle::Pair* ranges = find(statement.pairs, ns::rdfs + "range");
            if (ranges == nullptr || ranges->objects.size() != 1)
                return subject + ": port properties on a parameter without one rdfs:range";
            const auto& written = ranges->objects.front().span;
            // A range of atom:Float is rewritten in the document's own prefixed form. A range that
            // already matches is left alone, and any other is an error.
            if (iri(written) == ns::atom + "Float")
                edits.push_back(
                    {written.begin, written.end - written.begin, turtle::compact(document, range)});
            else if (iri(written) != range)
                return subject + ": a switch or list whose range is " + term(written);
        }

        // Every parameter goes on to the unit check, with or without port properties.
        return unit();
    }

    std::string plugin(std::vector<std::string>& classes)
    {
        if (!isPlugin())
            return {};
        // A plug-in carrying doap project properties such as doap:maintainer is also made a
        // doap:Project, through the class list that patchClass extends.
        if (hasProjectProperties())
            classes.push_back(turtle::compact(document, ns::doap + "Project"));

        bool versioned = false;
        // Each version field present marks the statement as versioned. A negative corrected value
        // keeps what is written. Otherwise the single object is rewritten when its text differs,
        // e.g. "2" becomes "3" when minorVersion is 3.
        for (const auto& [name, value] : {std::pair{"minorVersion", corrections.minorVersion},
                                          std::pair{"microVersion", corrections.microVersion}})
        {
            const turtle::Pair* pair = find(statement.pairs, ns::lv2 + name);
            if (pair == nullptr)
                continue;
            versioned = true;
            if (value < 0)
                continue;
            if (pair->objects.size() != 1)
                return subject + ": more than one lv2:" + name;
            const auto& written = pair->objects.front().span;
            if (term(written) != std::to_string(value))
                edits.push_back(
                    {written.begin, written.end - written.begin, std::to_string(value)});
        }
        // Counts this statement once, however many of the two fields it has.
        result.versionStatements += versioned ? 1 : 0;
        return {};
    }

    // The framework writes a preset per program that names the program only; the
    // plug-in then applies it through setCurrentProgram, which does nothing here
    // (there is one program, and its settings are those of a new instance). The
    // state of a new instance makes the preset do what its name says in any host.
    std::string preset(bool& needsStateProperty)
    {
        if (!isPreset())
            return {};
        const turtle::Pair* states = find(statement.pairs, ns::state + "state");
        // Requires exactly the shape the framework writes: one blank node under state:state,
        // holding one property with one value.
        if (states == nullptr || states->objects.size() != 1 || !states->objects.front().blank ||
            states->objects.front().pairs.size() != 1 ||
            states->objects.front().pairs.front().objects.size() != 1)
            return subject + ": a preset without one state of one property";

        const auto& held = states->objects.front();
        const auto property = iri(held.pairs.front().predicate);
        // A preset that already holds the whole state needs no change and is only counted.
        if (property == corrections.pluginUri + ":StateString")
        {
            ++result.presetsWithState;
            return {};
        }
        if (property != corrections.pluginUri + ":Program")
            return subject + ": a preset that holds " + term(held.pairs.front().predicate);

        // The program number must be quoted decimal digits typed with anything that expands to
        // xsd:int, e.g. "0"^^xsd:int.
        static const std::regex programRe(R"re("([0-9]+)"\^\^(\S+))re");
        std::smatch m;
        const auto value = term(held.pairs.front().objects.front().span);
        if (!std::regex_match(value, m, programRe) ||
            turtle::expand(document, m[2].str()) != ns::xsd + "int")
            return subject + ": a program number that is not an xsd:int: " + value;
        // Compared as text, so only the exact digits "0" pass and "00" is refused.
        if (m[1].str() != "0")
            return subject + ": a preset of program " + m[1].str() +
                   ", whose state is not known (only program 0's is)";
        if (corrections.defaultState.empty())
            return subject + ": a preset that holds only a program number, and no state was "
                             "given to hold instead";

        // Replaces the whole blank node, brackets included, with one holding the default state as
        // a string literal. needsStateProperty then asks patchDocument to define that property.
        edits.push_back({held.span.begin, held.span.end - held.span.begin,
                         "[\n\t\t<" + corrections.pluginUri + ":StateString> " +
                             quote(corrections.defaultState) + " ;\n\t]"});
        needsStateProperty = true;
        ++result.presetsWithState;
        return {};
    }

private:
    std::string term(const turtle::Span& span) const
    {
        // Span offsets address the full document text, not the statement's slice.
        return text.substr(span.begin, span.end - span.begin);
    }

    std::string iri(const turtle::Span& span) const { return turtle::expand(document, term(span)); }

    // Returns the first pair whose predicate expands to `predicate`; later repeats of it are not
    // seen.
    const turtle::Pair* find(const std::vector<turtle::Pair>& pairs,
                             const std::string& predicate) const
    {
        for (const auto& pair : pairs)
            if (iri(pair.predicate) == predicate)
                return &pair;
        return nullptr;
    }

    // Reads the bound from the statement's own text, subject to end. A bound that is absent or not
    // a plain number counts as not whole.
    bool isWhole(const std::string& predicate) const
    {
        const auto value = findNumber(
            text.substr(statement.subject.begin, statement.end - statement.subject.begin),
            predicate);
        return value && *value == std::floor(*value);
    }

    // Escapes only quote marks and backslashes, so a"b becomes "a\"b".
    static std::string quote(const std::string& value)
    {
        std::string quoted = "\"";
        for (const char c : value)
        {
            if (c == '"' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        return quoted + "\"";
    }

    std::string unit()
    {
        // The wanted unit is looked up by the expanded subject; a parameter without an entry is
        // left as it is.
        const auto wanted = corrections.units.find(turtle::expand(document, subject));
        if (wanted == corrections.units.end())
            return {};

        if (const turtle::Pair* given = find(statement.pairs, ns::units + "unit"))
        {
            // An existing units:unit must be alone and be the wanted one. It is then recorded as
            // given, with no edit.
            if (given->objects.size() != 1 || iri(given->objects.front().span) != wanted->second)
                return subject + ": it has a unit other than <" + wanted->second + ">";
            result.unitsGiven.insert(wanted->first);
            return {};
        }

        // After the range, where a reader looks for what the value means.
        const auto& pairs = statement.pairs;
        auto after = std::find_if(pairs.begin(), pairs.end(),
                                  [this](const turtle::Pair& pair)
                                  { return iri(pair.predicate) == ns::rdfs + "range"; });
        // Without an rdfs:range, the unit goes after the last pair.
        if (after == pairs.end())
            after = pairs.end() - 1;
        const auto written = turtle::compact(document, ns::units + "unit") + " " +
                             turtle::compact(document, wanted->second);
        // With a pair following, the unit goes before the next predicate and repeats the
        // whitespace found between the two pairs. So "range X ;\n\tnext" gains "units:unit Y
        // ;\n\t" at the same indent.
        if (after + 1 != pairs.end())
        {
            const auto next = (after + 1)->predicate.begin;
            const auto gap = text.substr(after->terminatorEnd, next - after->terminatorEnd);
            edits.push_back({next, 0, written + " ;" + gap});
        }
        else if (after->terminatorEnd != after->end)
        {
            // The last pair already ends with its terminator, so the unit follows on a new line
            // with a ';' of its own.
            edits.push_back({after->terminatorEnd, 0, "\n\t" + written + " ;"});
        }
        else
        {
            // The last pair has no terminator, so a ';' is added before the unit, which itself
            // gets none.
            edits.push_back({after->end, 0, " ;\n\t" + written});
        }
        result.unitsGiven.insert(wanted->first);
        return {};
    }

    bool dropped(const std::string& predicate, const turtle::Object& object, bool topLevel) const
    {
        if (term(object.span) == "<>")
            return true; // the document itself: what the framework writes for an unset link
        const auto value = iri(object.span);
        if (predicate == ns::lv2 + "extensionData")
            return featuresOnly.count(value) != 0;
        if (predicate == ns::lv2 + "optionalFeature" || predicate == ns::lv2 + "requiredFeature")
            return extensionDataOnly.count(value) != 0;
        // Port properties on a parameter are removed only at the top level of its statement;
        // parameter() expresses what they said through rdfs:range instead.
        return topLevel && isParameter() && predicate == ns::lv2 + "portProperty";
    }

    // Items are removed in runs: a run up to the next kept item goes with the space
    // after it; a run at the end goes with the space before it, so what stays keeps
    // its layout.
    template <typename Item, typename Begin, typename End>
    void removeRuns(const std::vector<Item>& items, const std::vector<bool>& kept, Begin begin,
                    End end)
    {
        // Example: objects A, B, C, D kept as yes, no, no, yes give one edit from the start of B
        // to the start of D. Kept as yes, no, no, the edit runs from the end of A to the end of C,
        // taking the comma before B. If nothing is kept, it spans the first item's start to the
        // last item's end.
        for (size_t i = 0; i < items.size();)
        {
            if (kept[i])
            {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < items.size() && !kept[j])
                ++j;
            if (j < items.size())
                edits.push_back({begin(items[i]), begin(items[j]) - begin(items[i]), ""});
            else
            {
                const auto from = i > 0 ? end(items[i - 1]) : begin(items[i]);
                edits.push_back({from, end(items[j - 1]) - from, ""});
            }
            i = j;
        }
    }

    // Drops what dropped() marks in each pair. A pair with no object left is removed whole, and
    // its objects are not removed one by one, so no two edits cover the same text.
    std::string dropObjects(const std::vector<turtle::Pair>& pairs, bool topLevel)
    {
        std::vector<bool> pairKept;
        for (const auto& pair : pairs)
        {
            const auto predicate = iri(pair.predicate);
            std::vector<bool> kept;
            for (const auto& object : pair.objects)
                kept.push_back(!dropped(predicate, object, topLevel));
            const auto keptCount = std::count(kept.begin(), kept.end(), true);
            pairKept.push_back(keptCount > 0);
            if (keptCount == 0)
                continue;

            removeRuns(
                pair.objects, kept, [](const turtle::Object& o) { return o.span.begin; },
                [](const turtle::Object& o) { return o.span.end; });
            // Blank nodes that stay are searched too, at the nested level, where the port-property
            // rule and the emptiness check do not apply.
            for (size_t i = 0; i < pair.objects.size(); ++i)
                if (kept[i] && pair.objects[i].blank)
                    if (auto error = dropObjects(pair.objects[i].pairs, false); !error.empty())
                        return error;
        }
        // A top-level statement whose every pair would go is refused, since its subject would be
        // left with nothing said.
        if (topLevel && std::count(pairKept.begin(), pairKept.end(), true) == 0)
            return subject + ": nothing would be left to say about it";
        // Pairs are removed from their predicate through their ';' terminator, so the kept pairs
        // keep their separators.
        removeRuns(
            pairs, pairKept, [](const turtle::Pair& p) { return p.predicate.begin; },
            [](const turtle::Pair& p) { return p.terminatorEnd; });
        return {};
    }

    // These refer to the whole document and to lists shared by every statement's patch; edits from
    // all statements accumulate in the same list.
    const std::string& text;
    const turtle::Document& document;
    const turtle::Statement& statement;
    const Corrections& corrections;
    std::vector<Edit>& edits;
    PatchResult& result;
    const std::string subject;
    std::set<std::string> types;
};

// The property a preset's state is held under, defined where the preset is, so the
// description uses no property it does not define.
std::string stateProperty(const turtle::Document& document, const std::string& pluginUri,
                          const std::string& before)
{
    const auto name = [&document](const std::string& iri)
    { return turtle::compact(document, iri); };
    // Picks a separator so exactly one blank line parts the new statement from what precedes it.
    // That is none if the text ends with "\n\n", one newline after a single "\n", and two
    // otherwise.
    const auto gap = before.size() >= 2 && before.compare(before.size() - 2, 2, "\n\n") == 0 ? ""
                     : !before.empty() && before.back() == '\n'                              ? "\n"
                                                                : "\n\n";
    return gap + std::string("<") + pluginUri + ":StateString>\n\ta " + name(ns::rdf + "Property") +
           " ;\n\t" + name(ns::rdfs + "label") + " \"state\" ;\n\t" + name(ns::rdfs + "comment") +
           " \"The plug-in's whole state, as its state interface stores and restores it.\" ;\n\t" +
           name(ns::rdfs + "range") + " " + name(ns::xsd + "string") + " .\n";
}

} // namespace

PatchResult patchDocument(const std::string& turtle, const Corrections& corrections)
{
    PatchResult result;
    // Starts as a copy of the input, so an error at any point returns the text unchanged.
    result.text = turtle;

    const auto document = turtle::read(turtle);
    if (!document.error.empty())
    {
        result.error = "cannot read the document: " + document.error;
        return result;
    }

    std::vector<Edit> edits;
    bool needsStateProperty = false;
    bool hasStateProperty = false;
    for (const auto& parsed : document.statements)
    {
        const auto begin = parsed.subject.begin;
        const auto statement = turtle.substr(begin, parsed.end - begin);
        StatementPatch patch(turtle, document, parsed, corrections, edits, result);
        // Tracked across all statements, so a StateString property the document already defines is
        // never added again, wherever it stands.
        hasStateProperty = hasStateProperty || turtle::expand(document, subjectOf(statement)) ==
                                                   corrections.pluginUri + ":StateString";

        // Each step runs only while no error has been found. Removals are queued first, but the
        // parameter, preset and plug-in checks still read the same unmodified parse.
        std::string error = patch.dropMisplacedObjects();
        if (error.empty())
            error = patch.parameter();
        if (error.empty())
            error = patch.preset(needsStateProperty);
        // Scale points are recognised by the prefixed text "lv2:scalePoint"; a statement that has
        // them is not also treated as the plug-in.
        if (error.empty() && statement.find("lv2:scalePoint") != std::string::npos)
        {
            ++result.scalePointSets;
            error = patchScalePoints(statement, begin, edits);
        }
        else if (error.empty() && subjectOf(statement) == "<" + corrections.pluginUri + ">")
        {
            // The plug-in statement is recognised only when its subject is the full IRI in angle
            // brackets. Its wanted classes start with the corrected class, and plugin() may add
            // doap:Project.
            std::vector<std::string> classes{corrections.pluginClass};
            error = patch.plugin(classes);
            if (error.empty())
                error = patchClass(statement, begin, classes, edits, result.classStatements);
        }
        // Returns with result.text still the input; counters raised by earlier statements are
        // kept.
        if (!error.empty())
        {
            result.error = error;
            return result;
        }
    }
    // The property is added only when some preset was given a state and no statement defines it.
    // As an insertion at the very end, it shifts no other edit.
    if (needsStateProperty && !hasStateProperty)
        edits.push_back({turtle.size(), 0, stateProperty(document, corrections.pluginUri, turtle)});

    // Later edits first, so earlier positions stay valid; at one position a removal
    // goes before an insertion, which then stays.
    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b)
              { return a.position != b.position ? a.position > b.position : a.length > b.length; });
    // Example: a removal of 5 characters at 40 and an insertion at 40 apply in that order, so the
    // inserted text ends up where the removed text was rather than being cut away.
    for (const auto& edit : edits)
        result.text.replace(edit.position, edit.length, edit.replacement);
    return result;
}

PatchResult patchDocument(const std::string& turtle, const std::string& pluginUri,
                          const std::string& pluginClass)
{
    // Only the plug-in's IRI and class are set; every other correction keeps the default
    // Corrections gives it.
    Corrections corrections;
    corrections.pluginUri = pluginUri;
    corrections.pluginClass = pluginClass;
    return patchDocument(turtle, corrections);
}

} // namespace lv2description
