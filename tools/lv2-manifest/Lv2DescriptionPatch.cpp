#include "Lv2DescriptionPatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <vector>

namespace lv2description
{
namespace
{

struct Span
{
    size_t begin;
    size_t end; // the position of the statement's closing '.'
};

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

// Splits a document into its statements. Dots inside literals, IRIs and numbers,
// and everything in comments, do not end a statement.
std::vector<Span> splitStatements(const std::string& text)
{
    std::vector<Span> spans;
    size_t start = 0;
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '"')
        {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
        }
        else if (c == '<')
        {
            while (i < text.size() && text[i] != '>')
                ++i;
        }
        else if (c == '#')
        {
            while (i < text.size() && text[i] != '\n')
                ++i;
        }
        else if (c == '[' || c == '(')
        {
            ++depth;
        }
        else if (c == ']' || c == ')')
        {
            --depth;
        }
        else if (c == '.' && depth == 0 && (i + 1 == text.size() || isSpace(text[i + 1])))
        {
            spans.push_back({start, i});
            start = i + 1;
        }
    }
    return spans;
}

const char* const numberPattern =
    R"(([-+]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][-+]?[0-9]+)?)(?=[\s;,\]]))";

std::optional<double> findNumber(const std::string& statement, const std::string& predicate)
{
    const std::regex re("(?:^|\\s)" + predicate + "\\s+" + numberPattern);
    std::smatch m;
    if (!std::regex_search(statement, m, re))
        return std::nullopt;
    return std::strtod(m[1].str().c_str(), nullptr);
}

std::string formatNumber(double value)
{
    char buffer[32];
    if (value == std::floor(value) && std::abs(value) < 1e15)
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
    else
        std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
}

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

    const std::regex valueRe(std::string("rdf:value\\s+") + numberPattern);
    std::vector<std::pair<size_t, size_t>> positions;
    std::vector<double> values;
    for (std::sregex_iterator it(statement.begin(), statement.end(), valueRe), end; it != end; ++it)
    {
        positions.emplace_back(static_cast<size_t>(it->position(1)),
                               static_cast<size_t>(it->length(1)));
        values.push_back(std::strtod((*it)[1].str().c_str(), nullptr));
    }

    size_t valueStatements = 0;
    for (auto p = statement.find("rdf:value"); p != std::string::npos;
         p = statement.find("rdf:value", p + 1))
        ++valueStatements;
    if (values.size() < 2 || values.size() != valueStatements)
        return subject + ": scale points without a plain numeric rdf:value each";

    const auto count = static_cast<double>(values.size());
    if (std::abs((*hi - *lo) - (count - 1.0)) > 1e-9)
        return subject + ": " + std::to_string(values.size()) +
               " scale points do not step through the range " + formatNumber(*lo) + ".." +
               formatNumber(*hi);

    bool real = true;
    bool normalised = true;
    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto index = static_cast<double>(i);
        real = real && std::abs(values[i] - (*lo + index)) <= 1e-6 * std::max(1.0, std::abs(*hi));
        normalised = normalised && std::abs(values[i] - index / (count - 1.0)) <= 1e-5;
    }

    if (real)
        return {};
    if (!normalised)
        return subject + ": scale point values are neither in the parameter's range nor normalised";

    for (size_t i = 0; i < values.size(); ++i)
        edits.push_back({offset + positions[i].first, positions[i].second,
                         formatNumber(*lo + static_cast<double>(i))});
    return {};
}

// The objects of the subject's "a" predicate run to the next ';' or to the end
// of the statement.
std::string patchClass(const std::string& statement, size_t offset, const std::string& pluginClass,
                       std::vector<Edit>& edits, int& classStatements)
{
    const std::regex typeRe(R"((?:^\s*\S+|;)\s*a\s+([^;]*))");
    std::smatch m;
    if (!std::regex_search(statement, m, typeRe))
        return {};

    ++classStatements;
    auto objects = m[1].str();
    while (!objects.empty() && isSpace(objects.back()))
        objects.pop_back();

    std::vector<std::string> classes;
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
    if (std::find(classes.begin(), classes.end(), pluginClass) != classes.end())
        return {};
    if (std::find(classes.begin(), classes.end(), "lv2:Plugin") == classes.end())
        return subjectOf(statement) + ": its type statement does not name lv2:Plugin";

    edits.push_back(
        {offset + static_cast<size_t>(m.position(1)) + objects.size(), 0, ", " + pluginClass});
    return {};
}

} // namespace

PatchResult patchDocument(const std::string& turtle, const std::string& pluginUri,
                          const std::string& pluginClass)
{
    PatchResult result;
    result.text = turtle;

    std::vector<Edit> edits;
    const auto pluginSubject = "<" + pluginUri + ">";
    for (const auto& span : splitStatements(turtle))
    {
        const auto statement = turtle.substr(span.begin, span.end - span.begin);
        std::string error;
        if (statement.find("lv2:scalePoint") != std::string::npos)
        {
            ++result.scalePointSets;
            error = patchScalePoints(statement, span.begin, edits);
        }
        else if (subjectOf(statement) == pluginSubject)
        {
            error = patchClass(statement, span.begin, pluginClass, edits, result.classStatements);
        }
        if (!error.empty())
        {
            result.error = error;
            return result;
        }
    }

    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b) { return a.position > b.position; });
    for (const auto& edit : edits)
        result.text.replace(edit.position, edit.length, edit.replacement);
    return result;
}

} // namespace lv2description
