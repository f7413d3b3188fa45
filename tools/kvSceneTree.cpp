/*
 * Prints a node hierarchy as indented text, one line per node and a second one for its controller.
 * For a scene the cameras, clocks and counts come first, then the walk from the root. Each
 * static_cast is preceded by an IsKindOf test on the object's class, and the text goes straight to
 * the output as the walk proceeds, so only the current line is held here.
 */
#include "kvSceneTree.h"

#include "kvFormat.h"
#include "kvcCamera.h"
#include "kvcClock.h"
#include "kvcKeysFold.h"
#include "kvcKeysLinear.h"
#include "kvcNode.h"
#include "kvcPosRotScl.h"
#include "kvcScene.h"

#include <cstdio>

namespace {

// "identity", "move (x, y, z)", or the four rows of the affine part.
std::string CompactMatrix(const kvMatrix& m)
{
    // Elements 3, 7 and 11 are left out of both the test and the printout. With the other linear
    // elements equal to the identity's and 5, 0, 0 in elements 12 to 14, the result is "move (5,
    // 0, 0)"; one differing linear element brings out all four rows.
    bool linearIdentity = true;
    for (int i = 0; i < 12; ++i)
        if (i % 4 != 3 && m.m[i] != kvIdentityMatrix.m[i])
            linearIdentity = false;
    bool moved = m.m[12] != 0 || m.m[13] != 0 || m.m[14] != 0;
    if (linearIdentity)
        return moved ? kvFormat("move (%g, %g, %g)", m.m[12], m.m[13], m.m[14]) : "identity";
    return kvFormat("[%g %g %g | %g %g %g | %g %g %g | %g %g %g]", m.m[0], m.m[1], m.m[2], m.m[4], m.m[5], m.m[6],
                  m.m[8], m.m[9], m.m[10], m.m[12], m.m[13], m.m[14]);
}

std::string TrackKind(kvcKeys* track)
{
    if (!track)
        return "none";
    std::string kind = track->GetClass()->name;
    if (IsKindOf(track->GetClass(), kvClassKeysPoint3fLinear))
        return kind + kvFormat(" (%d keys)", static_cast<kvcKeysPoint3fLinear*>(track)->keys.count);
    if (IsKindOf(track->GetClass(), kvClassKeysQuatLinear))
        return kind + kvFormat(" (%d keys)", static_cast<kvcKeysQuatLinear*>(track)->keys.count);
    // A fold is described by its own name and then, by recursion, by the track it wraps. A missing
    // inner track ends the text with "none".
    if (IsKindOf(track->GetClass(), kvClassKeysFold))
        return kind + " of " + TrackKind(static_cast<kvcKeysFold*>(track)->GetInner());
    return kind;
}

std::string ControllerText(kvcControl* control)
{
    std::string text = control->GetClass()->name;
    if (!control->GetClock())
        text += " without clock";
    if (IsKindOf(control->GetClass(), kvClassPosRotScl)) {
        auto* prs = static_cast<kvcPosRotScl*>(control);
        text += ": position " + TrackKind(prs->GetPosition()) + ", rotation " + TrackKind(prs->GetRotation()) +
                ", scale " + TrackKind(prs->GetScale());
    }
    return text;
}

void NodeLine(kvcNode* node, size_t depth, kvTextOut& out)
{
    // One level deeper than the node's depth, so that the root stands two spaces in, under the
    // "scene:" heading.
    const std::string indent = kvIndent(depth + 1);
    out += indent + node->GetClass()->name;
    if (node->GetName())
        out += kvFormat(" \"%s\"", node->GetName());
    out += kvFormat(" flags 0x%X, local %s", node->flags, CompactMatrix(node->local).c_str());
    if (node->GetPivot())
        out += ", pivot " + CompactMatrix(*node->GetPivot());
    out += "\n";
    if (kvcControl* control = node->GetController())
        out += indent + "  controller " + ControllerText(control) + "\n";
}

void NodeText(kvcNode* root, kvTextOut& out)
{
    // Counts the nodes entered and not yet left: the first callback prints and then increments,
    // the second decrements. Both must stay in balance, or the siblings that follow would be
    // indented wrongly.
    size_t depth = 0;
    root->Walk(
        [&](kvcNode* node) {
            NodeLine(node, depth++, out);
            return kvWalkStep::Children;
        },
        [&](kvcNode*) { --depth; });
}

void SceneLists(kvcScene* scene, kvTextOut& out)
{
    // A camera without a name prints as "", since a null pointer must not reach %s.
    for (kvcCamera* camera : scene->cameras)
        out += kvFormat("  camera \"%s\"\n", camera->GetName() ? camera->GetName() : "");
    for (kvcClock* clock : scene->clocks)
        out += kvFormat("  clock frames %g to %g at %g per second, out of range %d / %d\n", clock->start, clock->end,
                      clock->framesPerSecond, clock->beforeMode, clock->afterMode);
    out += kvFormat("  %d frames, %d post-processes, %d sub-scenes, background 0x%08X\n", scene->frames.Count(),
                  scene->postProcesses.Count(), scene->subScenes.Count(), scene->background);
}

} // namespace

void kvWriteSceneTree(kvcReference* root, kvTextOut& out)
{
    // The null test has to come first, as the class is read through root.
    if (!root || !IsKindOf(root->GetClass(), kvClassNode))
        return;
    out += "scene:\n";
    if (IsKindOf(root->GetClass(), kvClassScene))
        SceneLists(static_cast<kvcScene*>(root), out);
    NodeText(static_cast<kvcNode*>(root), out);
}
