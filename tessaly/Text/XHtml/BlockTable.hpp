#pragma once
// A layout algebra for tables whose cells span several grid columns and rows.
//
// single(v) is a one-cell table; beside(a, b) puts b to the right of a and above(a, b)
// puts a on top of b. When the parts do not line up, cells are stretched: in a
// side-by-side table the right part absorbs extra columns and both parts extra rows (the
// shorter one also the difference of the heights); in a stacked table the lower part
// absorbs extra rows and both parts extra columns (the narrower one also the difference
// of the widths). getMatrix lists the rows top to bottom, each row's cells left to right,
// every cell with its (column span, row span); a cell spanning several rows appears only
// in the first row it covers.
//
// A table is one reference to an immutable node; the layout walks the composition with
// an explicit stack, so tables glued from any number of parts (a chain of 10^5 `above`s)
// lay out without recursion. combine(a, b, merge) is the general side-by-side
// combination with a client merge of the two parts' row producers.

#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Internal/Algorithm.hpp"
#include "zelbase/Function.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Ref.hpp"
#include "zelbase/Show.hpp"

namespace tessaly::Text::XHtml::BlockTable {

template <class T>
class BlockTable {
public:
  using Spans = std::pair<std::int64_t, std::int64_t>;  // (column span, row span)
  using Cell = std::pair<T, Spans>;
  using Row = std::vector<Cell>;
  using Matrix = std::vector<Row>;
  // A part's rows put in front of the rows that follow.
  using Producer = zelbase::Function<Matrix(Matrix)>;
  // Merges the two parts' producers (already given their extra columns and rows).
  using Merge = zelbase::Function<Producer(Producer, Producer)>;

  // The number of grid columns and rows.
  [[nodiscard]] std::int64_t width() const { return check().width; }
  [[nodiscard]] std::int64_t height() const { return check().height; }

  // The layout function: the table's rows, drawn x columns wider and y rows taller than
  // its own size, followed by `rest`.
  [[nodiscard]] Matrix layout(std::int64_t x, std::int64_t y, Matrix rest = {}) const {
    Matrix rows;
    layoutInto(node_.get(), x, y, rows);
    rows.insert(rows.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    return rows;
  }

  [[nodiscard]] static BlockTable single(T v) {
    auto n = ::zelbase::makeRef<Node>(Kind::Single);
    n->value.emplace(std::move(v));
    n->width = n->height = 1;
    return BlockTable(std::move(n));
  }

  [[nodiscard]] static BlockTable beside(const BlockTable& a, const BlockTable& b) {
    return composite(Kind::Beside, a, b, Merge());
  }
  [[nodiscard]] static BlockTable above(const BlockTable& a, const BlockTable& b) {
    return composite(Kind::Above, a, b, Merge());
  }
  [[nodiscard]] static BlockTable combine(const BlockTable& a, const BlockTable& b, Merge merge) {
    return composite(Kind::Custom, a, b, std::move(merge));
  }

  // A table standing for a failed construction: every use raises the given error. Tables
  // built from it raise the same error (the left part's first) when used.
  [[nodiscard]] static BlockTable raising(std::string message, zelbase::SourceLocation where) {
    auto n = ::zelbase::makeRef<Node>(Kind::Fail);
    n->message = std::move(message);
    n->where = where;
    return BlockTable(std::move(n));
  }

private:
  enum class Kind { Single,
                    Beside,
                    Above,
                    Custom,
                    Fail };

  struct Node : ::zelbase::RefCounted {
    explicit Node(Kind k) : kind(k) {}
    Kind kind;
    std::optional<T> value;
    ::zelbase::Ref<const Node> a, b;
    Merge merge;
    std::int64_t width = 0, height = 0;
    std::string message;
    zelbase::SourceLocation where;
    const Node* failure = nullptr;  // the raising part this table stands on, if any
  };

  explicit BlockTable(::zelbase::Ref<Node> n) : node_(std::move(n)) {}

  [[nodiscard]] static std::int64_t add(std::int64_t p, std::int64_t q) {
    std::int64_t r = 0;
    if (__builtin_add_overflow(p, q, &r)) ::zelbase::raise("BlockTable: size out of range");
    return r;
  }

  [[noreturn]] static void fail(const Node* n) { throw ::zelbase::Error(n->message, n->where); }

  const Node& check() const {
    const Node* n = node_.get();
    if (n->kind == Kind::Fail) fail(n);
    if (n->failure) fail(n->failure);
    return *n;
  }

  static const Node* failureOf(const Node* n) { return n->kind == Kind::Fail ? n : n->failure; }

  [[nodiscard]] static BlockTable composite(Kind k, const BlockTable& a, const BlockTable& b, Merge merge) {
    auto n = ::zelbase::makeRef<Node>(k);
    n->a = a.node_;
    n->b = b.node_;
    n->merge = std::move(merge);
    n->failure = failureOf(a.node_.get());
    if (!n->failure) n->failure = failureOf(b.node_.get());
    if (!n->failure) {
      const Node& x = *a.node_;
      const Node& y = *b.node_;
      if (k == Kind::Above) {
        n->width = zelbase::detail::max(x.width, y.width);
        n->height = add(x.height, y.height);
      } else {
        n->width = add(x.width, y.width);
        n->height = zelbase::detail::max(x.height, y.height);
      }
    }
    return BlockTable(std::move(n));
  }

  [[nodiscard]] static Producer producer(::zelbase::Ref<const Node> n, std::int64_t x, std::int64_t y) {
    return [n = std::move(n), x, y](Matrix rest) {
      Matrix rows;
      layoutInto(n.get(), x, y, rows);
      rows.insert(rows.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
      return rows;
    };
  }

  // Appends the rows of `root` drawn with x extra columns and y extra rows to `rows`.
  // Each part's rows start at a known row index: both parts of a side-by-side table at
  // the same index, the lower part of a stacked table after the rows of the upper part.
  // Visiting left parts before right ones puts every row's cells in left-to-right order.
  static void layoutInto(const Node* root, std::int64_t x, std::int64_t y, Matrix& rows) {
    struct Frame {
      const Node* n;
      std::int64_t x, y;
      std::size_t r0;
      int phase;
      std::size_t rows1;
    };
    std::vector<Frame> stack;
    stack.push_back({root, x, y, rows.size(), 0, 0});
    std::size_t produced = 0;  // the row count of the part finished last
    while (!stack.empty()) {
      Frame& f = stack.back();
      const Node* n = f.n;
      if (n->kind == Kind::Fail) fail(n);
      if (n->failure) fail(n->failure);
      switch (n->kind) {
        case Kind::Single: {
          if (rows.size() <= f.r0) rows.resize(f.r0 + 1);
          rows[f.r0].emplace_back(*n->value, Spans(add(f.x, 1), add(f.y, 1)));
          produced = 1;
          stack.pop_back();
          break;
        }
        case Kind::Beside: {
          const std::int64_t h1 = n->a->height, h2 = n->b->height;
          const Frame g = f;
          if (g.phase == 0) {
            f.phase = 1;
            stack.push_back({n->a.get(), 0, add(g.y, zelbase::detail::max<std::int64_t>(0, h2 - h1)), g.r0, 0, 0});
          } else if (g.phase == 1) {
            f.phase = 2;
            f.rows1 = produced;
            stack.push_back({n->b.get(), g.x, add(g.y, zelbase::detail::max<std::int64_t>(0, h1 - h2)), g.r0, 0, 0});
          } else {
            produced = zelbase::detail::max(g.rows1, produced);
            stack.pop_back();
          }
          break;
        }
        case Kind::Above: {
          const std::int64_t w1 = n->a->width, w2 = n->b->width;
          const Frame g = f;
          if (g.phase == 0) {
            f.phase = 1;
            stack.push_back({n->a.get(), add(g.x, zelbase::detail::max<std::int64_t>(0, w2 - w1)), 0, g.r0, 0, 0});
          } else if (g.phase == 1) {
            f.phase = 2;
            f.rows1 = produced;
            stack.push_back({n->b.get(), add(g.x, zelbase::detail::max<std::int64_t>(0, w1 - w2)), g.y, g.r0 + produced, 0, 0});
          } else {
            produced = g.rows1 + produced;
            stack.pop_back();
          }
          break;
        }
        case Kind::Custom: {
          const std::int64_t h1 = n->a->height, h2 = n->b->height;
          const Frame g = f;
          Producer p1 = producer(n->a, 0, add(g.y, zelbase::detail::max<std::int64_t>(0, h2 - h1)));
          Producer p2 = producer(n->b, g.x, add(g.y, zelbase::detail::max<std::int64_t>(0, h1 - h2)));
          Matrix got = n->merge(std::move(p1), std::move(p2))(Matrix());
          if (rows.size() < g.r0 + got.size()) rows.resize(g.r0 + got.size());
          for (std::size_t i = 0; i < got.size(); ++i)
            rows[g.r0 + i].insert(rows[g.r0 + i].end(), std::make_move_iterator(got[i].begin()),
                                  std::make_move_iterator(got[i].end()));
          produced = got.size();
          stack.pop_back();
          break;
        }
        case Kind::Fail: break;  // handled above
      }
    }
  }

  ::zelbase::Ref<const Node> node_;
};

template <class T>
[[nodiscard]] BlockTable<T> single(T v) {
  return BlockTable<T>::single(std::move(v));
}
template <class T>
[[nodiscard]] BlockTable<T> beside(const BlockTable<T>& a, const BlockTable<T>& b) {
  return BlockTable<T>::beside(a, b);
}
template <class T>
[[nodiscard]] BlockTable<T> above(const BlockTable<T>& a, const BlockTable<T>& b) {
  return BlockTable<T>::above(a, b);
}
template <class T, class M>
[[nodiscard]] BlockTable<T> combine(const BlockTable<T>& a, const BlockTable<T>& b, M merge) {
  return BlockTable<T>::combine(a, b, typename BlockTable<T>::Merge(std::move(merge)));
}
// The rows with no extra columns or rows.
template <class T>
[[nodiscard]] typename BlockTable<T>::Matrix getMatrix(const BlockTable<T>& t) {
  return t.layout(0, 0);
}

// Appends the text form of getMatrix t: "[[(v,(c,r)),...],...]" without blanks.
template <class T>
void showsTable(const BlockTable<T>& t, std::string& out) {
  const auto m = getMatrix(t);
  out += '[';
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (i) out += ',';
    out += '[';
    for (std::size_t j = 0; j < m[i].size(); ++j) {
      if (j) out += ',';
      out += '(';
      ::zelbase::showsPrec(0, m[i][j].first, out);
      out += ",(";
      out += std::to_string(m[i][j].second.first);
      out += ',';
      out += std::to_string(m[i][j].second.second);
      out += "))";
    }
    out += ']';
  }
  out += ']';
}

template <class T>
[[nodiscard]] std::string showTable(const BlockTable<T>& t) {
  std::string out;
  showsTable(t, out);
  return out;
}

}  // namespace tessaly::Text::XHtml::BlockTable

template <class T>
struct zelbase::Show<tessaly::Text::XHtml::BlockTable::BlockTable<T>>
    : zelbase::ShowBase<zelbase::Show<tessaly::Text::XHtml::BlockTable::BlockTable<T>>,
                        tessaly::Text::XHtml::BlockTable::BlockTable<T>> {
  static void showsPrec(int, const tessaly::Text::XHtml::BlockTable::BlockTable<T>& t, std::string& out) {
    tessaly::Text::XHtml::BlockTable::showsTable(t, out);
  }
};
