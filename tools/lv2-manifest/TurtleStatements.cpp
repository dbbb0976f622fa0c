/*
 * Parses Turtle into the positions of its statements, predicates and objects with one forward
 * Reader over the text. It also offers expand and compact to turn written terms into IRIs and
 * back, using the prefixes the Reader collected. Reader::run alternates between @prefix
 * directives, which fill Document::prefixes, and statements, each read as a subject term plus
 * predicate–object pairs closed by '.'. Every read method advances the shared position pos and
 * reports trouble through fail, so a false return travels up to run, which stops and copies the
 * recorded message into the document. The Reader holds a reference to the text, so the string must
 * outlive it, as it does inside read.
 */
#include "TurtleStatements.h"

#include <cctype>
#include <cstring>

namespace turtle
{
namespace
{

const char* const rdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";

// Only these four ASCII characters separate tokens; any other whitespace character is read as part
// of a plain term.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

class Reader
{
public:
    explicit Reader(const std::string& textToRead) : text(textToRead) {}

    Document run()
    {
        Document document;
        while (document.error.empty())
        {
            skipSpace();
            if (atEnd())
                break;
            if (peek() == '@')
            {
                readDirective(document);
                continue;
            }

            Statement statement;
            Object subject;
            // A subject with no pairs, such as "ex:a .", is accepted, since readPairs returns as
            // soon as it sees the '.'.
            if (!readTerm(subject) || !readPairs(statement.pairs, '.'))
                break;
            statement.subject = subject.span;
            // readPairs leaves pos on the closing '.', so end records where it is and the
            // increment steps past it.
            statement.end = pos++;
            document.statements.push_back(std::move(statement));
        }
        // The message carries the offset where reading stopped.
        if (!error.empty())
            document.error = error;
        return document;
    }

private:
    bool atEnd() const { return pos >= text.size(); }
    char peek() const { return atEnd() ? '\0' : text[pos]; }

    // Only the first failure is recorded, so the message names the point where reading first went
    // wrong rather than a later consequence; returning false lets callers write "return
    // fail(...)".
    bool fail(const std::string& what)
    {
        if (error.empty())
            error = what + " at offset " + std::to_string(pos);
        return false;
    }

    // A comment runs to the end of its line, and the newline itself is then skipped as space.
    void skipSpace()
    {
        while (!atEnd())
        {
            if (isSpace(peek()))
                ++pos;
            else if (peek() == '#')
                while (!atEnd() && peek() != '\n')
                    ++pos;
            else
                break;
        }
    }

    // A '.' ends a statement only where no name or number goes on after it.
    bool endsHere(size_t at) const
    {
        // For example, in "lv2:Plugin." followed by a newline the '.' ends the statement, while in
        // "1.5" or "ex:a.b" a name character follows and the '.' stays inside the term.
        return at + 1 >= text.size() || isSpace(text[at + 1]) ||
               std::strchr(",;])#", text[at + 1]) != nullptr;
    }

    // '@' is not a delimiter, so directives such as "@prefix" and language tags such as "@en" are
    // read whole by this method.
    bool readPlain()
    {
        const auto begin = pos;
        while (!atEnd())
        {
            const char c = peek();
            if (isSpace(c) || std::strchr(",;[]()\"<#", c) != nullptr)
                break;
            if (c == '.' && endsHere(pos))
                break;
            ++pos;
        }
        // An empty read means nothing at pos can start a term, for example a stray ',' or a '.'
        // that ends the statement.
        return pos > begin || fail("expected a term");
    }

    bool readString()
    {
        const char quote = peek();
        const std::string triple(3, quote);
        // Three equal quotes open a long literal that only the same three close, so single quotes
        // inside it do not end it.
        const bool isLong = text.compare(pos, 3, triple) == 0;
        pos += isLong ? 3 : 1;
        while (!atEnd())
        {
            // A backslash always takes the next character with it, so an escaped quote does not
            // close the literal.
            if (peek() == '\\')
            {
                pos += 2;
                continue;
            }
            if (isLong ? text.compare(pos, 3, triple) == 0 : peek() == quote)
            {
                pos += isLong ? 3 : 1;
                // A language tag or datatype after the closing quote is consumed here so the
                // caller's span covers the whole literal, as in "0.5"^^xsd:float; the datatype
                // term itself is not kept.
                if (peek() == '@')
                    return readPlain();
                if (text.compare(pos, 2, "^^") == 0)
                {
                    pos += 2;
                    Object datatype;
                    return readTerm(datatype);
                }
                return true;
            }
            ++pos;
        }
        return fail("unterminated literal");
    }

    bool readTerm(Object& object)
    {
        skipSpace();
        // The span starts after the skipped space, so it holds exactly the term's written form.
        object.span.begin = pos;
        bool ok = true;
        switch (peek())
        {
        case '<':
        {
            const auto close = text.find('>', pos);
            if (close == std::string::npos)
                return fail("unterminated IRI");
            pos = close + 1;
            break;
        }
        case '"':
        case '\'':
            ok = readString();
            break;
        // The blank node's pairs stay in the object; readPairs stops on ']' and the increment
        // consumes it, so "[]" gives a blank object with no pairs.
        case '[':
            ++pos;
            object.blank = true;
            ok = readPairs(object.pairs, ']');
            if (ok)
                ++pos;
            break;
        // Members are parsed only to find the matching ')'; they are discarded, and the whole "(
        // ... )" becomes one term's span.
        case '(':
            ++pos;
            for (skipSpace(); ok && peek() != ')'; skipSpace())
            {
                if (atEnd())
                    return fail("unterminated collection");
                Object member;
                ok = readTerm(member);
            }
            if (ok)
                ++pos;
            break;
        default:
            ok = readPlain();
        }
        object.span.end = pos;
        return ok;
    }

    // The closer is seen but left unconsumed for the caller. Repeated or trailing ';' are skipped,
    // as in "a ex:b ; .", and ',' adds another object to the same predicate.
    bool readPairs(std::vector<Pair>& pairs, char closer)
    {
        for (;;)
        {
            skipSpace();
            if (atEnd())
                return fail(std::string("expected '") + closer + "'");
            if (peek() == closer)
                return true;
            if (peek() == ';')
            {
                ++pos;
                continue;
            }

            Pair pair;
            Object predicate;
            if (!readTerm(predicate))
                return false;
            pair.predicate = predicate.span;
            for (;;)
            {
                Object object;
                if (!readTerm(object))
                    return false;
                pair.objects.push_back(std::move(object));
                skipSpace();
                if (peek() != ',')
                    break;
                ++pos;
            }
            // end stops at the last object while terminatorEnd also covers a following ';', so
            // cutting the text up to terminatorEnd removes a pair together with its separator.
            pair.end = pair.objects.back().span.end;
            const bool more = peek() == ';';
            if (more)
                ++pos;
            pair.terminatorEnd = more ? pos : pair.end;
            pairs.push_back(std::move(pair));

            // Without a ';' the list must end here, so anything but the closer is an error.
            if (!more)
            {
                skipSpace();
                return peek() == closer || fail(std::string("expected ';' or '") + closer + "'");
            }
        }
    }

    void readDirective(Document& document)
    {
        Object keyword;
        Object name;
        Object iri;
        if (!readTerm(keyword))
            return;
        if (text.compare(keyword.span.begin, keyword.span.end - keyword.span.begin, "@prefix") != 0)
        {
            fail("only @prefix directives are read");
            return;
        }
        if (!readTerm(name) || !readTerm(iri))
            return;
        skipSpace();
        const auto nameText = text.substr(name.span.begin, name.span.end - name.span.begin);
        const auto iriText = text.substr(iri.span.begin, iri.span.end - iri.span.begin);
        if (nameText.empty() || nameText.back() != ':' || iriText.size() < 2 ||
            iriText.front() != '<' || peek() != '.')
        {
            fail("malformed @prefix directive");
            return;
        }
        ++pos;
        document.prefixes[nameText.substr(0, nameText.size() - 1)] =
            iriText.substr(1, iriText.size() - 2);
    }

    const std::string& text;
    size_t pos = 0;
    std::string error;
};

// The name must be non-empty and made only of ASCII letters, digits, '_' and '-'; these are the
// only local names compact will write after a prefix.
bool isLocalName(const std::string& name)
{
    if (name.empty())
        return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
            return false;
    return true;
}

} // namespace

Document read(const std::string& text)
{
    return Reader(text).run();
}

std::string expand(const Document& document, const std::string& term)
{
    if (term == "a")
        return rdfType;
    if (term.size() >= 2 && term.front() == '<' && term.back() == '>')
        return term.substr(1, term.size() - 2);
    const auto colon = term.find(':');
    if (term.empty() || colon == std::string::npos ||
        std::strchr("\"'[(_", term.front()) != nullptr)
        return {};
    const auto prefix = document.prefixes.find(term.substr(0, colon));
    return prefix == document.prefixes.end() ? std::string()
                                             : prefix->second + term.substr(colon + 1);
}

// Among the prefixes whose namespace begins the IRI, the longest one wins, which leaves the
// shortest local part. That part must pass isLocalName, so an IRI whose remainder is empty or
// contains '/' or '.' is written as <iri>.
std::string compact(const Document& document, const std::string& iri)
{
    std::string best;
    size_t bestLength = 0;
    for (const auto& [name, space] : document.prefixes)
        if (space.size() > bestLength && iri.compare(0, space.size(), space) == 0 &&
            isLocalName(iri.substr(space.size())))
        {
            best = name + ":" + iri.substr(space.size());
            bestLength = space.size();
        }
    return best.empty() ? "<" + iri + ">" : best;
}

} // namespace turtle
