/*
 * Builds the tree over one array: the constructor takes over the entries and build() reorders them
 * in place, so a node is a range of that array with its corners, count and best defence. The
 * queries in the header start at node 0 and only read what was built here.
 */
#include "finder/vector_tree.h"

namespace varn::finder::detail {
namespace {

constexpr int LeafSize = 8;

} // namespace

VectorTree::VectorTree(std::vector<TreeEntry> entries, int dimensions)
    : entries_(std::move(entries))
    , dimensions_(dimensions)
{
    if (entries_.empty())
        return;
    nodes_.reserve(2 * entries_.size() / LeafSize + 2);
    build(0, static_cast<int>(entries_.size()));
}

int VectorTree::build(int begin, int end)
{
    const int index = static_cast<int>(nodes_.size());
    // The place is claimed before the children are built, which puts the root at 0. The node is
    // filled in a local, as the recursion can reallocate nodes_ and would leave a reference
    // dangling.
    nodes_.emplace_back();
    Node node;
    node.begin = begin;
    node.end = end;
    node.lowest = node.highest = entries_[static_cast<size_t>(begin)].points;
    for (int i = begin; i < end; ++i) {
        const TreeEntry& entry = entries_[static_cast<size_t>(i)];
        node.count += entry.count;
        node.bestDefence = std::max(node.bestDefence, entry.bestDefence);
        for (size_t t = 0; t < MaxTargets; ++t) {
            node.lowest[t] = std::min(node.lowest[t], entry.points[t]);
            node.highest[t] = std::max(node.highest[t], entry.points[t]);
        }
    }
    int widest = 0;
    std::int64_t spread = 0;
    for (int t = 0; t < dimensions_; ++t) {
        const std::int64_t width
            = std::int64_t { node.highest[static_cast<size_t>(t)] } - node.lowest[static_cast<size_t>(t)];
        if (width > spread) {
            spread = width;
            widest = t;
        }
    }
    // Entries equal in every used dimension stay one leaf, however many. Otherwise 9 entries split
    // into 4 and 5.
    if (end - begin > LeafSize && spread > 0) {
        const int middle = begin + (end - begin) / 2;
        std::nth_element(entries_.begin() + begin, entries_.begin() + middle, entries_.begin() + end,
            [widest](const TreeEntry& a, const TreeEntry& b) {
                return a.points[static_cast<size_t>(widest)] < b.points[static_cast<size_t>(widest)];
            });
        node.left = build(begin, middle);
        node.right = build(middle, end);
    }
    nodes_[static_cast<size_t>(index)] = node;
    return index;
}

} // namespace varn::finder::detail
