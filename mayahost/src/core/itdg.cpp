// MItDependencyGraph: walks connections up or down from a node or plug.
#include "core/scene.h"

#include <maya/MItDependencyGraph.h>

#include <deque>

using mh::NodePtr;
using mh::PlugRef;
using mh::Scene;

MItDependencyGraph::MItDependencyGraph(MObject& rootNode, MFn::Type filter, Direction direction, Traversal traversal,
                                       Level level, MStatus* rs) {
    // All setup goes through resetTo, so an invalid root is reported only through rs, and the
    // iterator is still constructed.
    MStatus s = resetTo(rootNode, filter, direction, traversal, level);
    if (rs)
        *rs = s;
}

MItDependencyGraph::MItDependencyGraph(MPlug& rootPlug, MFn::Type filter, Direction direction, Traversal traversal,
                                       Level level, MStatus* rs) {
    MStatus s = resetTo(rootPlug, filter, direction, traversal, level);
    if (rs)
        *rs = s;
}

MStatus MItDependencyGraph::resetTo(MObject& rootNode, MFn::Type filter, Direction direction, Traversal traversal,
                                    Level level) {
    // This returns before any member is touched, so a failed reset keeps the previous walk, its
    // items and its position.
    if (!mh::nodeOf(rootNode))
        return MStatus::kInvalidParameter;
    rootNode_ = rootNode;
    // With no root plug, build expands the root from the whole node. Items on the first step then
    // get an empty previousPlug.
    rootPlug_ = MPlug();
    fromPlug_ = false;
    filter_ = filter;
    direction_ = direction;
    traversal_ = traversal;
    level_ = level;
    // build computes the whole visit list at once. After that, iteration only indexes into items_.
    build();
    return MStatus::kSuccess;
}

MStatus MItDependencyGraph::resetTo(MPlug& rootPlug, MFn::Type filter, Direction direction, Traversal traversal,
                                    Level level) {
    if (rootPlug.isNull())
        return MStatus::kInvalidParameter;
    // The node comes from the plug. fromPlug_ makes build record the root plug on the first item,
    // and at plug level the root is expanded only through connections related to that plug.
    rootNode_ = rootPlug.node();
    rootPlug_ = rootPlug;
    fromPlug_ = true;
    filter_ = filter;
    direction_ = direction;
    traversal_ = traversal;
    level_ = level;
    build();
    return MStatus::kSuccess;
}

MStatus MItDependencyGraph::reset() {
    // This rebuilds with the stored settings and starts again at the first item. Because the list
    // is a snapshot, it also picks up scene changes made since the last build.
    build();
    return MStatus::kSuccess;
}

void MItDependencyGraph::disablePruningOnFilter() {
    // Toggling pruning rebuilds at once, so calling it mid-iteration restarts at the first item.
    prune_ = false;
    build();
}

void MItDependencyGraph::enablePruningOnFilter() {
    prune_ = true;
    build();
}

namespace {

// A compound and any of its children count as related, whichever side is the ancestor.
bool sameTree(const mh::Attribute* a, const mh::Attribute* b) { return a->isAncestorOf(b) || b->isAncestorOf(a); }

// Plugs of `node` that lead on from `through` in the walk direction: the attributes related by
// attributeAffects, or every connected plug of the node when the type declares none for it.
std::vector<PlugRef> nextPlugs(const PlugRef& through, bool upstream, bool plugLevel) {
    const Scene& scene = Scene::get();
    std::vector<PlugRef> out;
    const auto& node = through.node;
    const auto& affects = node->type()->affects;
    std::vector<const mh::Attribute*> related;
    // affects maps whenChanges to isAffected. Going upstream from an affected plug collects its
    // drivers (first); going downstream from a driver collects what it affects (second).
    if (plugLevel && !through.isNull())
        for (auto& e : affects) {
            if (upstream && sameTree(e.second, through.attr.get()))
                related.push_back(e.first);
            if (!upstream && sameTree(e.first, through.attr.get()))
                related.push_back(e.second);
        }
    // Every scene connection is scanned on each call. near is the end lying on this node: the
    // destination when walking upstream.
    for (auto& c : scene.connections()) {
        const PlugRef& near = upstream ? c.dst : c.src;
        const PlugRef& far = upstream ? c.src : c.dst;
        if (near.node != node)
            continue;
        bool take = true;
        if (plugLevel && !through.isNull()) {
            // If the type declares no relation for the entry plug, related stays empty and every
            // connection of the node is followed. Example: reached through N.out with affects (in,
            // out) going upstream, related is {in}, so X.o->N.in is taken and Y.o->N.other is not.
            if (!related.empty()) {
                take = false;
                for (auto* a : related)
                    if (sameTree(a, near.attr.get()))
                        take = true;
            }
            // Going on from the entry plug itself (the root plug) is always allowed.
            if (near.isWithin(through) || through.isWithin(near))
                take = true;
        }
        if (take)
            out.push_back(far);
    }
    return out;
}

} // namespace

void MItDependencyGraph::build() {
    // Work entries carry the plug the node was reached through and the plug on the node before it.
    // These become thisPlug and previousPlug of the listed item.
    items_.clear();
    pos_ = 0;
    NodePtr root = mh::nodeOf(rootNode_);
    if (!root)
        return;
    // Any direction other than kUpstream is walked downstream.
    bool upstream = direction_ == kUpstream;
    bool plugLevel = level_ == kPlugLevel;
    struct Work {
        PlugRef plug; // plug on the node through which it was reached (null for the root node)
        PlugRef previous;
    };
    std::deque<Work> work;
    std::vector<PlugRef> seenPlugs;
    std::vector<const mh::Node*> seenNodes;
    auto matches = [&](const NodePtr& n) {
        // A filter of MFn::kInvalid matches every node.
        return filter_ == MFn::kInvalid || mh::apiTypeHasFn(n->apiType(), filter_);
    };

    // The root is the first item.
    Entry first;
    first.node = rootNode_;
    if (fromPlug_)
        first.plug = rootPlug_;
    // The root is listed only if it matches, but it is marked seen either way. seenNodes is
    // consulted only at node level.
    if (matches(root))
        items_.push_back(first);
    seenNodes.push_back(root.get());

    PlugRef rootRef = fromPlug_ ? rootPlug_.ref() : PlugRef{root, nullptr, {}};
    // Plug-level matching is applied to the root only when the walk started from a plug. From a
    // node, every connection in the walk direction is followed.
    for (auto& p : nextPlugs(fromPlug_ ? rootRef : PlugRef{root, nullptr, {}}, upstream, plugLevel && fromPlug_))
        work.push_back(Work{p, rootRef});
    while (!work.empty()) {
        Work w;
        // One deque serves as a queue for breadth-first and as a stack for depth-first.
        if (traversal_ == kBreadthFirst) {
            w = work.front();
            work.pop_front();
        } else {
            w = work.back();
            work.pop_back();
        }
        const NodePtr& n = w.plug.node;
        if (!n || !n->alive())
            continue;
        // At plug level, deduplication is by plug, so one node can be listed once per distinct
        // plug it is reached through. At node level each node is listed once.
        if (plugLevel) {
            bool seen = false;
            for (auto& s : seenPlugs)
                seen = seen || s == w.plug;
            if (seen)
                continue;
            seenPlugs.push_back(w.plug);
        } else {
            bool seen = false;
            for (auto* s : seenNodes)
                seen = seen || s == n.get();
            if (seen)
                continue;
            seenNodes.push_back(n.get());
        }
        bool match = matches(n);
        if (match) {
            Entry e;
            e.node = mh::toMObject(n);
            e.plug = MPlug(w.plug);
            e.previous = w.previous.isNull() ? MPlug() : MPlug(w.previous);
            items_.push_back(e);
        }
        // With pruning and a real filter, a non-matching node ends its branch. Without pruning it
        // is walked through but not listed.
        if (!match && prune_ && filter_ != MFn::kInvalid)
            continue;
        // At node level the node is re-expanded as a whole (null attribute), so all of its
        // connections are followed.
        auto next = nextPlugs(plugLevel ? w.plug : PlugRef{n, nullptr, {}}, upstream, plugLevel);
        // Depth-first pops from the back: push in reverse to keep connection order.
        if (traversal_ == kDepthFirst)
            for (auto it = next.rbegin(); it != next.rend(); ++it)
                work.push_back(Work{*it, w.plug});
        else
            for (auto& p : next)
                work.push_back(Work{p, w.plug});
    }
}

bool MItDependencyGraph::isDone(MStatus* rs) const {
    if (rs)
        *rs = MStatus::kSuccess;
    // An empty list is done immediately.
    return pos_ >= items_.size();
}

MStatus MItDependencyGraph::next() {
    // At or past the end, next fails and does not move.
    if (pos_ >= items_.size())
        return MStatus::kFailure;
    ++pos_;
    return MStatus::kSuccess;
}

MObject MItDependencyGraph::currentItem(MStatus* rs) const {
    // Past the end this yields a null MObject and kFailure. thisPlug and previousPlug behave the
    // same way.
    if (pos_ >= items_.size()) {
        if (rs)
            *rs = MStatus::kFailure;
        return MObject();
    }
    if (rs)
        *rs = MStatus::kSuccess;
    return items_[pos_].node;
}

MPlug MItDependencyGraph::thisPlug(MStatus* rs) const {
    if (pos_ >= items_.size()) {
        if (rs)
            *rs = MStatus::kFailure;
        return MPlug();
    }
    if (rs)
        *rs = MStatus::kSuccess;
    return items_[pos_].plug;
}

MPlug MItDependencyGraph::previousPlug(MStatus* rs) const {
    if (pos_ >= items_.size()) {
        if (rs)
            *rs = MStatus::kFailure;
        return MPlug();
    }
    if (rs)
        *rs = MStatus::kSuccess;
    return items_[pos_].previous;
}

MObject MItDependencyGraph::rootNode(MStatus* rs) const {
    if (rs)
        *rs = rootNode_.isNull() ? MStatus::kFailure : MStatus::kSuccess;
    return rootNode_;
}

MPlug MItDependencyGraph::rootPlug(MStatus* rs) const {
    if (rs)
        *rs = fromPlug_ ? MStatus::kSuccess : MStatus::kFailure;
    return rootPlug_;
}
