#pragma once
// Multi-way (rose) trees and forests.
//
//     namespace Tree = vorel::Data::Tree;
//     Tree::Tree<int> t = Tree::Node(1, {Tree::Node(2, {Tree::Node(4)}), Tree::Node(3)});
//     Tree::flatten(t);                      // [1,2,4,3]
//     Tree::levels(t);                       // [[1],[2,3],[4]]
//
// A node's label and child list are deferred (zelbase::Lazy): Node stores both as given, so a
// tree may be endlessly deep and is built as it is explored. Every walk (folds, equality,
// text forms, drawing, freeing) is a loop with an explicit stack.

#include "vorel/Data/Tree/Core.hpp"
#include "vorel/Data/Tree/Folds.hpp"
#include "vorel/Data/Tree/Text.hpp"
#include "vorel/Data/Tree/BreadthFirst.hpp"
