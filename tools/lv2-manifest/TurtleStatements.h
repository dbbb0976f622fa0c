#pragma once

#include <map>
#include <string>
#include <vector>

// Reads the statements of a Turtle document far enough to edit them in place:
// each statement's subject, its predicates and their objects (blank nodes with
// their own predicates), as positions in the text. Terms keep their written form;
// prefixed names can be expanded with the document's prefixes. Collections and
// long literals are read as single terms.
namespace turtle
{

struct Span
{
    size_t begin = 0;
    size_t end = 0; // one past the last character
};

struct Pair;

struct Object
{
    Span span;
    std::vector<Pair> pairs; // a blank node's own predicates and objects
    bool blank = false;
};

struct Pair
{
    Span predicate;
    std::vector<Object> objects;
    size_t end = 0;           // one past the last object
    size_t terminatorEnd = 0; // one past the ';' that follows, or end when none does
};

struct Statement
{
    Span subject;
    std::vector<Pair> pairs;
    size_t end = 0; // the position of the closing '.'
};

struct Document
{
    std::vector<Statement> statements;
    std::map<std::string, std::string> prefixes; // "lv2" -> "http://lv2plug.in/ns/lv2core#"
    std::string error;                           // empty when the whole text was read
};

Document read(const std::string& text);

// The IRI a term names: <iri> without brackets, a prefixed name expanded, "a" as
// rdf:type. Empty for literals, blank nodes and unknown prefixes.
std::string expand(const Document& document, const std::string& term);

// The shortest way to write an IRI in the document: a prefixed name where one of
// its prefixes fits, else <iri>.
std::string compact(const Document& document, const std::string& iri);

} // namespace turtle
