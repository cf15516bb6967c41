#pragma once
// Part of the module vorel::Data::Tree (included by vorel/Data/Tree.hpp): the record text
// form ("Node {rootLabel = 1, subForest = []}"), reading it back, and the drawing of a
// tree of strings. Writing and drawing are loops with explicit stacks.

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zelbase/Read.hpp"
#include "zelbase/Show.hpp"
#include "vorel/Data/Tree/Core.hpp"

namespace vorel::Data::Tree {

// `liftShowsPrec`: the record form with labels written by sp(precedence, label, out) at
// precedence 0; in parentheses when d > 10.
template <class SP, class T>
void liftShowsPrec(SP sp, int d, const Tree<T>& t, std::string& out) {
  zelbase::showParen(d > 10, out, [&] {
    std::vector<std::pair<const Forest<T>*, std::size_t>> stack;
    const Tree<T>* n = &t;
    for (;;) {
      out += "Node {rootLabel = ";
      sp(0, n->rootLabel(), out);
      out += ", subForest = [";
      stack.push_back({&n->subForest(), 0});
      n = nullptr;
      while (!stack.empty()) {
        auto& [f, i] = stack.back();
        if (i < f->size()) {
          if (i != 0) out += ',';
          n = &(*f)[i++];
          break;
        }
        out += "]}";
        stack.pop_back();
      }
      if (!n) return;
    }
  });
}
// `liftShowList`: "[" trees "," "]", each at precedence 0.
template <class SP, class T>
void liftShowList(SP sp, const Forest<T>& ts, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < ts.size(); ++i) {
    if (i) out += ',';
    liftShowsPrec(sp, 0, ts[i], out);
  }
  out += ']';
}

// The record-form reader with labels read by rd at precedence 0. Enclosing parentheses are
// optional; without them the form is accepted at precedence 11 or less. The nesting of the
// text is followed by the reader's own calls (as deep as the text nests).
template <class T>
zelbase::ReadPrec<Tree<T>> readTreePrec(zelbase::ReadPrec<T> rd);

namespace detail {
template <class T>
zelbase::ReadPrec<Tree<T>> treeReader(zelbase::ReadPrec<T> rd, int maxPrec) {
  using namespace zelbase;
  auto self = std::make_shared<ReadPrec<Tree<T>>>();
  std::weak_ptr<ReadPrec<Tree<T>>> weak = self;
  // Children are read by the same reader at precedence 0.
  ReadPrec<Tree<T>> child([weak](int, std::string_view in) {
    auto s = weak.lock();
    return s ? s->run(0, in) : ReadResults<Tree<T>>{};
  });
  *self = parens(prec(maxPrec, expectIdent("Node")
                                   .then(expectPunc("{"))
                                   .then(sequenceP(readField("rootLabel", rd),
                                                   expectPunc(",").then(readField("subForest", listPrec(child)))))
                                   .followedBy(expectPunc("}"))
                                   .map([](std::tuple<T, Forest<T>>&& r) {
                                     return Node<T>(std::move(std::get<0>(r)), std::move(std::get<1>(r)));
                                   })));
  // The returned reader owns the recursion's anchor.
  return ReadPrec<Tree<T>>([self](int d, std::string_view in) { return self->run(d, in); });
}
}  // namespace detail

template <class T>
zelbase::ReadPrec<Tree<T>> readTreePrec(zelbase::ReadPrec<T> rd) {
  return detail::treeReader(std::move(rd), 11);
}
// `liftReadPrec` (the lifted reader): as readTreePrec, but above precedence 10 the form must
// be in parentheses.
template <class T>
zelbase::ReadPrec<Tree<T>> liftReadPrec(zelbase::ReadPrec<T> rd) {
  return detail::treeReader(std::move(rd), 10);
}

// --- drawing ---------------------------------------------------------------------------

namespace detail {

inline void appendLabelLines(std::string_view s, std::vector<std::string_view>& lines) {
  lines.clear();
  while (!s.empty()) {
    const std::size_t nl = s.find('\n');
    if (nl == std::string_view::npos) {
      lines.push_back(s);
      break;
    }
    lines.push_back(s.substr(0, nl));
    s.remove_prefix(nl + 1);
  }
}

// Appends the drawing of t, each line followed by a newline.
template <class T>
void drawInto(const Tree<T>& t, std::string& out) {
  static_assert(std::is_convertible_v<const T&, std::string_view>, "drawTree: the labels must be strings");
  struct Level {
    const char* first;   // in front of the first line of this child's block
    const char* further; // in front of every later line
  };
  std::vector<Level> levels;
  std::size_t unused = 0;  // levels[unused..] have not had their first line yet
  auto line = [&](std::string_view text) {
    for (std::size_t i = 0; i < levels.size(); ++i) out += i < unused ? levels[i].further : levels[i].first;
    unused = levels.size();
    out += text;
    out += '\n';
  };
  std::vector<std::string_view> parts;
  struct Frame {
    const Tree<T>* node;
    std::size_t next;
  };
  std::vector<Frame> stack;
  auto enter = [&](const Tree<T>* n) {
    appendLabelLines(std::string_view(n->rootLabel()), parts);
    for (std::string_view p : parts) line(p);
    stack.push_back({n, 0});
  };
  enter(&t);
  while (!stack.empty()) {
    Frame& f = stack.back();
    const Forest<T>& cs = f.node->subForest();
    if (f.next < cs.size()) {
      const Tree<T>* c = &cs[f.next++];
      const bool lastChild = f.next == cs.size();
      line("|");
      levels.push_back(lastChild ? Level{"`- ", "   "} : Level{"+- ", "|  "});
      enter(c);
      continue;
    }
    stack.pop_back();
    if (!stack.empty()) {
      levels.pop_back();
      if (unused > levels.size()) unused = levels.size();
    }
  }
}

}  // namespace detail

// `drawTree`: the drawing of a tree of strings, every line followed by a newline.
template <class T>
[[nodiscard]] std::string drawTree(const Tree<T>& t) {
  std::string out;
  detail::drawInto(t, out);
  return out;
}
// `drawForest`: the drawing of each tree, each followed by one more newline.
template <std::ranges::input_range R>
[[nodiscard]] std::string drawForest(R&& ts) {
  std::string out;
  for (const auto& t : ts) {
    detail::drawInto(t, out);
    out += '\n';
  }
  return out;
}
template <class T>
[[nodiscard]] std::string drawForest(std::initializer_list<Tree<T>> ts) {
  return drawForest(std::vector<Tree<T>>(ts));
}

template <class T>
std::ostream& operator<<(std::ostream& os, const Tree<T>& t);

}  // namespace vorel::Data::Tree

namespace zelbase {

template <class T>
struct Show<vorel::Data::Tree::Tree<T>> : ShowBase<Show<vorel::Data::Tree::Tree<T>>, vorel::Data::Tree::Tree<T>> {
  // The label at precedence 0; the children in list form at precedence 0.
  static void showsPrec(int d, const vorel::Data::Tree::Tree<T>& t, std::string& out) {
    vorel::Data::Tree::liftShowsPrec([](int p, const T& x, std::string& o) { zelbase::showsPrec(p, x, o); }, d, t,
                                     out);
  }
};

template <class T>
struct Read<vorel::Data::Tree::Tree<T>> {
  static ReadPrec<vorel::Data::Tree::Tree<T>> readPrec() { return vorel::Data::Tree::readTreePrec(readPrecOf<T>()); }
};

}  // namespace zelbase

namespace vorel::Data::Tree {
template <class T>
std::ostream& operator<<(std::ostream& os, const Tree<T>& t) {
  return os << zelbase::show(t);
}
}  // namespace vorel::Data::Tree
