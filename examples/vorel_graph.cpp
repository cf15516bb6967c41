// Rose trees and graphs: build a dependency graph, sort it, find its cycles, draw a tree.
#include <iostream>
#include <string>
#include <vector>

#include "vorel/Data/Graph.hpp"
#include "vorel/Data/Tree.hpp"

int main() {
  namespace Graph = vorel::Data::Graph;
  namespace Tree = vorel::Data::Tree;

  // Modules and the modules they import.
  using R = Graph::Record<std::string, std::string>;
  std::vector<R> modules = {{"app", "app", {"db", "ui"}}, {"db", "db", {"log"}}, {"ui", "ui", {"log", "theme"}}, {"theme", "theme", {"ui"}}, {"log", "log", {}}};
  for (const auto& c : Graph::stronglyConnComp(modules)) std::cout << c << '\n';

  Graph::Graph g = Graph::buildG({0, 3}, {{0, 1}, {0, 2}, {1, 3}, {2, 3}});
  std::cout << g << '\n';
  for (Graph::Vertex v : Graph::topSort(g)) std::cout << v << ' ';
  std::cout << '\n';

  auto t = Tree::Node<std::string>("root", {Tree::Node<std::string>("left", {Tree::Node<std::string>("leaf")}),
                                            Tree::Node<std::string>("right")});
  std::cout << Tree::drawTree(t);
}
