#pragma once

#include <map>
#include <set>
#include <string>

// Corrects the Turtle that the framework's LV2 manifest step writes, by what the
// statements mean rather than by their exact text:
//  - a choice parameter's scale points carry real values (its range min + index)
//    where the framework writes them normalised to 0..1;
//  - the plug-in's subject gets a class besides lv2:Plugin, so hosts can file it,
//    and is a doap:Project where it has a maintainer and releases;
//  - port properties, which parameters cannot have, become what parameters can
//    say: a switch's values are atom:Bool, a list's atom:Int;
//  - parameters get the units they are given;
//  - features and extension data are each listed only as what they are;
//  - empty links (an unset website or email) are left out;
//  - the description's version is the one given;
//  - a preset that holds only a program number holds the state that program has.
// Output that already says these things is left as it is. Output the patch does not
// understand (a parameter with scale points but no readable range, scale points that
// are neither real nor normalised, no plug-in class statement, a port property it
// cannot turn into a parameter's range, a preset of another form) is an error, so a
// changed framework fails the build instead of shipping a wrong description.
namespace lv2description
{

struct Corrections
{
    std::string pluginUri;   // without angle brackets
    std::string pluginClass; // the class to add, e.g. "lv2:DynamicsPlugin"
    // lv2:minorVersion and lv2:microVersion; negative leaves the framework's.
    int minorVersion = -1;
    int microVersion = -1;
    // Parameter IRI -> unit IRI, e.g. "urn:x:gain" -> "http://lv2plug.in/ns/extensions/units#db".
    std::map<std::string, std::string> units;
    // The plug-in's default state as its state interface stores it under
    // <pluginUri:StateString>; what a preset of program 0 must hold.
    std::string defaultState;
};

struct PatchResult
{
    std::string text;                 // the corrected document (unchanged on error)
    std::string error;                // empty when the document was understood
    int scalePointSets = 0;           // parameters whose scale points were checked
    int classStatements = 0;          // type statements of the plug-in's subject that were checked
    int versionStatements = 0;        // statements of the plug-in's subject with a version
    std::set<std::string> unitsGiven; // parameters that carry the unit they were given
    int presetsWithState = 0;         // presets that hold a state (already or now)
};

PatchResult patchDocument(const std::string& turtle, const Corrections& corrections);

// The same with only the plug-in's URI and class given.
PatchResult patchDocument(const std::string& turtle, const std::string& pluginUri,
                          const std::string& pluginClass);

} // namespace lv2description
