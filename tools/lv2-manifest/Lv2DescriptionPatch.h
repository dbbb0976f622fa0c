#pragma once

#include <string>

// Corrects the Turtle that the framework's LV2 manifest step writes, by what the
// statements mean rather than by their exact text:
//  - a choice parameter's scale points carry real values (its range min + index)
//    where the framework writes them normalised to 0..1;
//  - the plug-in's subject gets a class besides lv2:Plugin, so hosts can file it.
// Output that already says these things is left as it is. Output the patch does not
// understand (a parameter with scale points but no readable range, scale points that
// are neither real nor normalised, no plug-in class statement) is an error, so a
// changed framework fails the build instead of shipping a wrong description.
namespace lv2description
{

struct PatchResult
{
    std::string text;        // the corrected document (unchanged on error)
    std::string error;       // empty when the document was understood
    int scalePointSets = 0;  // parameters whose scale points were checked
    int classStatements = 0; // type statements of the plug-in's subject that were checked
};

// Patches one Turtle document. pluginUri is the plug-in's URI without angle
// brackets; pluginClass the class to add, e.g. "lv2:DynamicsPlugin".
PatchResult patchDocument(const std::string& turtle, const std::string& pluginUri,
                          const std::string& pluginClass);

} // namespace lv2description
