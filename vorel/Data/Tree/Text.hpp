#pragma once
// Part of the module vorel::Data::Tree (included by vorel/Data/Tree.hpp): the record text
// form ("Node {rootLabel = 1, subForest = []}"), reading it back, and the drawing of a
// tree of strings. Writing and drawing are loops with explicit stacks.

#include <optional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zelbase/Internal/Ranges.hpp"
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
// optional (around a tree and around a child list); without them a tree is accepted at
// precedence maxPrec or less. The nesting is followed with an explicit stack of partly
// read nodes, so a text of any depth is read without recursion; every parse is kept (a
// label reader with several parses splits the work).
namespace detail {

// The rest after the token `text` (an identifier when ident, punctuation or a symbol
// otherwise), or nothing.
inline std::optional<std::string_view> expectToken(std::string_view in, std::string_view text, bool ident) {
  auto t = zelbase::lex::next(in);
  if (!t) return std::nullopt;
  const auto k = t->first.kind;
  const bool ok = ident ? k == zelbase::Lexeme::Kind::Ident
                        : (k == zelbase::Lexeme::Kind::Punc || k == zelbase::Lexeme::Kind::Symbol);
  if (!ok || t->first.text != text) return std::nullopt;
  return t->second;
}
// Skips opening parentheses, counting them.
inline std::string_view openParens(std::string_view in, std::size_t& count) {
  count = 0;
  while (auto r = zelbase::lex::punc(in, '(')) {
    in = *r;
    ++count;
  }
  return in;
}
inline std::optional<std::string_view> closeParens(std::string_view in, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    auto r = zelbase::lex::punc(in, ')');
    if (!r) return std::nullopt;
    in = *r;
  }
  return in;
}

template <class T>
zelbase::ReadResults<Tree<T>> readTreeText(const zelbase::ReadPrec<T>& rd, int maxPrec, int d, std::string_view in) {
  struct Frame {
    T label;
    Forest<T> kids;
    std::size_t parens;  // around the node
    std::size_t listParens;  // around its child list
  };
  enum class Mode { Start,
                    AfterLabel,
                    AfterList,
                    AfterChild };
  struct State {
    Mode mode;
    std::string_view pos;
    std::vector<Frame> stack;
    std::size_t parens = 0;  // Start: the parentheses opened before the label
  };
  zelbase::ReadResults<Tree<T>> out;
  std::vector<State> work;
  work.push_back({Mode::Start, in, {}, 0});
  while (!work.empty()) {
    State st = std::move(work.back());
    work.pop_back();
    switch (st.mode) {
      case Mode::Start: {
        std::size_t k = 0;
        std::string_view p = openParens(st.pos, k);
        if (k == 0 && st.stack.empty() && d > maxPrec) break;
        std::optional<std::string_view> r = expectToken(p, "Node", true);
        if (r) r = expectToken(*r, "{", false);
        if (r) r = expectToken(*r, "rootLabel", true);
        if (r) r = expectToken(*r, "=", false);
        if (!r) break;
        auto labels = rd.run(0, *r);
        for (std::size_t i = 0; i < labels.size(); ++i) {
          State next{Mode::AfterLabel, labels[i].second, {}, 0};
          if (i + 1 == labels.size()) next.stack = std::move(st.stack);
          else
            next.stack = st.stack;
          next.stack.push_back({std::move(labels[i].first), {}, k, 0});
          work.push_back(std::move(next));
        }
        break;
      }
      case Mode::AfterLabel: {
        std::optional<std::string_view> r = expectToken(st.pos, ",", false);
        if (r) r = expectToken(*r, "subForest", true);
        if (r) r = expectToken(*r, "=", false);
        if (!r) break;
        std::size_t m = 0;
        std::string_view p = openParens(*r, m);
        auto open = zelbase::lex::punc(p, '[');
        if (!open) break;
        st.stack.back().listParens = m;
        if (auto close = zelbase::lex::punc(*open, ']')) {
          work.push_back({Mode::AfterList, *close, std::move(st.stack), 0});
        } else {
          work.push_back({Mode::Start, *open, std::move(st.stack), 0});
        }
        break;
      }
      case Mode::AfterList: {
        Frame& f = st.stack.back();
        std::optional<std::string_view> r = closeParens(st.pos, f.listParens);
        if (r) r = expectToken(*r, "}", false);
        if (r) r = closeParens(*r, f.parens);
        if (!r) break;
        Tree<T> t = Node<T>(std::move(f.label), std::move(f.kids));
        st.stack.pop_back();
        if (st.stack.empty()) {
          out.emplace_back(std::move(t), *r);
        } else {
          st.stack.back().kids.push_back(std::move(t));
          work.push_back({Mode::AfterChild, *r, std::move(st.stack), 0});
        }
        break;
      }
      case Mode::AfterChild: {
        if (auto comma = zelbase::lex::punc(st.pos, ',')) {
          work.push_back({Mode::Start, *comma, std::move(st.stack), 0});
        } else if (auto close = zelbase::lex::punc(st.pos, ']')) {
          work.push_back({Mode::AfterList, *close, std::move(st.stack), 0});
        }
        break;
      }
    }
  }
  return out;
}

template <class T>
zelbase::ReadPrec<Tree<T>> treeReader(zelbase::ReadPrec<T> rd, int maxPrec) {
  return zelbase::ReadPrec<Tree<T>>(
      [rd = std::move(rd), maxPrec](int d, std::string_view in) { return readTreeText(rd, maxPrec, d, in); });
}

}  // namespace detail

// The reader of the `Read` form: the bare form is accepted at precedence 11 or less.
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
    const char* first;  // in front of the first line of this child's block
    const char* further;  // in front of every later line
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

// The drawing of trees of std::string, what nearly every drawing program draws, is compiled
// once, in libvorel (Text.cpp).
extern template void drawInto<std::string>(const Tree<std::string>& t, std::string& out);

}  // namespace detail

// `drawTree`: the drawing of a tree of strings, every line followed by a newline.
template <class T>
[[nodiscard]] std::string drawTree(const Tree<T>& t) {
  std::string out;
  detail::drawInto(t, out);
  return out;
}
// `drawForest`: the drawing of each tree, each followed by one more newline.
template <zelbase::InputRange R>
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
