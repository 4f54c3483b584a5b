#pragma once

// A k-d tree over merged partial sums, each with how many row tuples it stands for and the best
// defence among them. Queries take a monotone test (if a sum passes, every larger sum passes): a
// node whose smallest corner passes is taken whole, one whose largest corner fails is skipped.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "finder/search_space.h"

namespace varn::finder::detail {

struct TreeEntry {
    Points points {};
    std::uint64_t count = 0;
    std::int64_t bestDefence = NoDefence;
};

class VectorTree {
public:
    VectorTree() = default;
    VectorTree(std::vector<TreeEntry> entries, int dimensions);

    bool empty() const { return nodes_.empty(); }

    struct Tally {
        std::uint64_t count = 0;
        std::int64_t bestDefence = NoDefence;
    };

    // How many row tuples pass, and the best defence among them.
    template <typename Test> Tally tally(Test&& passes) const
    {
        Tally tally;
        if (!nodes_.empty())
            tallyNode(0, passes, tally);
        return tally;
    }

    // The best defence among the passing entries if it beats `best`, else `best`.
    template <typename Test> std::int64_t bestDefence(Test&& passes, std::int64_t best = NoDefence) const
    {
        if (!nodes_.empty())
            bestNode(0, passes, best);
        return best;
    }

    // Whether any entry passes.
    template <typename Test> bool any(Test&& passes) const { return !nodes_.empty() && anyNode(0, passes); }

private:
    struct Node {
        Points lowest {};
        Points highest {};
        std::uint64_t count = 0;
        std::int64_t bestDefence = NoDefence;
        int begin = 0;
        int end = 0;
        int left = -1; // children, -1 for a leaf
        int right = -1;
    };

    int build(int begin, int end);

    template <typename Test> void tallyNode(int index, Test& passes, Tally& tally) const
    {
        const Node& node = nodes_[static_cast<size_t>(index)];
        if (!passes(node.highest))
            return;
        if (passes(node.lowest)) {
            tally.count += node.count;
            tally.bestDefence = std::max(tally.bestDefence, node.bestDefence);
            return;
        }
        if (node.left < 0) {
            for (int i = node.begin; i < node.end; ++i) {
                const TreeEntry& entry = entries_[static_cast<size_t>(i)];
                if (passes(entry.points)) {
                    tally.count += entry.count;
                    tally.bestDefence = std::max(tally.bestDefence, entry.bestDefence);
                }
            }
            return;
        }
        tallyNode(node.left, passes, tally);
        tallyNode(node.right, passes, tally);
    }

    template <typename Test> void bestNode(int index, Test& passes, std::int64_t& best) const
    {
        const Node& node = nodes_[static_cast<size_t>(index)];
        if (node.bestDefence <= best || !passes(node.highest))
            return;
        if (passes(node.lowest)) {
            best = node.bestDefence;
            return;
        }
        if (node.left < 0) {
            for (int i = node.begin; i < node.end; ++i) {
                const TreeEntry& entry = entries_[static_cast<size_t>(i)];
                if (entry.bestDefence > best && passes(entry.points))
                    best = entry.bestDefence;
            }
            return;
        }
        // The child with the better defence first, so that the other is often skipped.
        const bool leftFirst = nodes_[static_cast<size_t>(node.left)].bestDefence
            >= nodes_[static_cast<size_t>(node.right)].bestDefence;
        bestNode(leftFirst ? node.left : node.right, passes, best);
        bestNode(leftFirst ? node.right : node.left, passes, best);
    }

    template <typename Test> bool anyNode(int index, Test& passes) const
    {
        const Node& node = nodes_[static_cast<size_t>(index)];
        if (!passes(node.highest))
            return false;
        if (passes(node.lowest))
            return true;
        if (node.left < 0) {
            for (int i = node.begin; i < node.end; ++i)
                if (passes(entries_[static_cast<size_t>(i)].points))
                    return true;
            return false;
        }
        return anyNode(node.left, passes) || anyNode(node.right, passes);
    }

    std::vector<TreeEntry> entries_;
    std::vector<Node> nodes_;
    int dimensions_ = 0;
};

} // namespace varn::finder::detail
