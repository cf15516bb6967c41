#pragma once
// The renderer's cells (included only by Steps.cpp and Printer.cpp): the handle `H`, the
// operations a deferred step can be, the cell layout, and the inline views the printer
// reads heads through.
//
// ---------------------------------------------------------------------------------------
// The renderer
//
// Rendering reads the shared document and never writes into it. The reduction and the
// separators and fill run on cells owned by the rendering thread: a cell is either a node
// of the reduced document or a deferred step described by data (an operation and its
// arguments) that is replaced by its result when forced. Cells are counted without atomic
// operations, recycled through a per-thread free list, and released by a loop, so the
// printed part of a layout is freed while printing goes on. A combinator's result is read
// from its recipe; a deferred part of the shared document that was built in some other way
// is forced as usual and then read.
//
// The steps mirror the stepwise forms above one for one, so both give the same layouts;
// forcing is one loop over an explicit stack, and a step calls another directly only to a
// bounded depth. The layout selection builds no layout of its own: the printer resolves each
// union where it meets it, testing the first line of the first alternative on the reduced
// cells (an explicit stack for the unions met on that line), and a union cell remembers
// its choice.

//
// Representation: a handle is one tagged word (a borrowed node of the shared document, a
// counted cell, or the rest after a cell's text item); a cell is at most 72 bytes.
// Recursion: none here; `forceSlow` (Steps.cpp) forces with an explicit stack.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Internal/Common.hpp"

namespace pellow::Text::PrettyPrint::Annotated::Quillmar::core {
namespace [[gnu::visibility("hidden")]] detail {
namespace eng {

struct Cell;

// A reduced or unreduced document seen by the renderer: null is Empty; otherwise a node of
// the shared document (borrowed: the caller keeps the document alive), or a cell.
class H {
public:
  H()
  noexcept = default;
  static H doc(const Node* n) noexcept {
    H h;
    h.b_ = reinterpret_cast<std::uintptr_t>(n);
    return h;
  }
  static H adopt(Cell* c) noexcept {
    H h;
    h.b_ = reinterpret_cast<std::uintptr_t>(c) | 1u;
    return h;
  }
  // The deferred rest after the text item of node cell c (takes a count on c).
  static inline H restOf(Cell* c) noexcept;
  [[gnu::always_inline]] H(const H& o) noexcept : b_(o.b_) { inc(); }
  [[gnu::always_inline]] H(H&& o) noexcept : b_(o.b_) { o.b_ = 0; }
  H& operator=(const H& o) noexcept {
    H t(o);
    std::swap(b_, t.b_);
    return *this;
  }
  H& operator=(H&& o) noexcept {
    H t(std::move(o));
    std::swap(b_, t.b_);
    return *this;
  }
  [[gnu::always_inline]] ~H() { dec(); }

  bool empty() const noexcept { return b_ == 0; }
  bool isCell() const noexcept { return (b_ & 1u) != 0; }
  bool isRest() const noexcept { return (b_ & 2u) != 0; }
  Cell* cell() const noexcept { return reinterpret_cast<Cell*>(b_ & ~std::uintptr_t(3)); }
  const Node* node() const noexcept { return reinterpret_cast<const Node*>(b_); }

private:
  inline void inc() const noexcept;
  inline void dec() noexcept;
  std::uintptr_t b_ = 0;
};

enum class Op : std::uint8_t {
  Follow,  // the value of the dependency
  Slow,  // a deferred part of the shared document
  Recipe,  // the result of a combinator, from its recipe
  Reduce,
  Beside,  // beside(x, g, q)
  BesideRest,  // after a text item: beside(x, g, q), or nilBeside(g, q) when x is empty
  NilBeside,  // nilBeside(g, x)
  Above,  // above(x, g, q)
  AboveNest,  // aboveNest(x, g, k, q)
  AboveNestRest,  // after a text item: aboveNest(x, g, k, q), or nilAboveNest(g, k, q)
  NilAboveNest,  // nilAboveNest(g, k, x)
  MkNest,  // mkNest(k, x)
  OneLiner,
  MkUnion,  // mkUnion(x, q)
  MkUnionV,  // mkUnion(x, q) with q the step SepVertical (FillVertical when `v`) on the items
  Chain,  // the list chain from an item on
  ReducedChain,  // reduce of that chain, without the chain's own nodes
  Sep1,
  SepNB,
  SepFlat,  // the first alternative of sep's union: the items on one line, after a space when g
  SepVertical,  // nilAboveNest(false, k, reduce(vcat items))
  VcatReduced,  // reduce(vcat items)
  FillItems,
  Fill1,
  FillNB,
  FillVertical,  // nilAboveNest(false, k, fill items)
  StripNest,  // the child of a Nest, anything else as it is
  AnnotRest,  // beside(reduce x, false, the end marker)
  Stack,  // the steps of a list of frames applied to x, innermost first (Steps.cpp)
};

// The arguments of a step: `ptr` is the list of the list steps, or the part of the
// shared document a step reads.
struct Args {
  H q;
  I64 k = 0;
  const void* ptr = nullptr;
  std::size_t from = 0;
  bool g = false;
  bool v = false;
  const ItemsBox* items() const noexcept { return static_cast<const ItemsBox*>(ptr); }
};

// A node or a step. A node keeps its fields in the argument block: `a.k` the indentation
// of a Nest, `a.g` the gap, `a.q` the second child. A text item keeps its details in `s`
// (or, without details, its blanks in `blanks`); the deferred rest after it lives in the
// same cell while `restPending`: the step `op` on the dependency `p` with arguments `a`,
// replaced by its value in `p` when forced (a handle made by `H::restOf` refers to it).
struct Cell {
  std::uint32_t rc = 1;
  DocKind kind = DocKind::Empty;  // a node
  Op op = Op::Follow;  // a step
  bool thunk : 1 = false;
  bool done : 1 = false;
  // A union whose choice is known for the selection state in `selInLine`, `selW` and
  // `selSl`: the first alternative when `fitFirst`.
  bool fitKnown : 1 = false;
  bool fitFirst : 1 = false;
  bool selInLine : 1 = false;
  bool restPending : 1 = false;
  // A union whose second alternative is still to make: the step `op` with the arguments
  // in `a` (`a.q` is empty until then).
  bool qDeferred : 1 = false;
  // A union whose first alternative starts with the one-line layout of the items from
  // `a.from` of the list `a.ptr`, joined with spaces when `flatG` (see `flatExceeds`).
  bool flatSrc : 1 = false;
  bool flatG : 1 = false;
  union {
    const Details* s = nullptr;
    I64 selSl;
  };
  union {
    I64 blanks = 0;
    I64 selW;
    Cell* link;  // the queue of cells being released
  };
  H p;  // a node's first child; a step's dependency, then its value
  Args a;

  Cell(DocKind k, H&& first, H&& second) noexcept : kind(k), p(std::move(first)) { a.q = std::move(second); }
  Cell(Op o, H&& dep, Args&& args) noexcept : op(o), thunk(true), p(std::move(dep)), a(std::move(args)) {}
  // A text item with the step `o` on `dep` pending as its rest.
  Cell(const Details* s0, I64 b, Op o, H&& dep, Args&& args) noexcept
      : kind(DocKind::TextBeside), op(o), restPending(true), s(s0), blanks(b), p(std::move(dep)), a(std::move(args)) {}
};
static_assert(sizeof(Cell) <= 72);

// The release of a cell whose count went to zero (its members first, as a loop over the
// cells that frees).
void retire(Cell* c) noexcept;

[[gnu::always_inline]] inline void H::inc() const noexcept {
  if (isCell()) ++cell()->rc;
}
[[gnu::always_inline]] inline void H::dec() noexcept {
  if (isCell() && --cell()->rc == 0) retire(cell());
}
inline H H::restOf(Cell* c) noexcept {
  H h;
  h.b_ = reinterpret_cast<std::uintptr_t>(c) | 3u;
  h.inc();
  return h;
}

// ---- views of heads (a head is null, a node of the document, or a node cell)

// Whether the step of cell c (a step, or the rest after a text item) is still to compute.
inline bool jobPending(const Cell* c) noexcept { return c->thunk ? !c->done : c->restPending; }
inline bool pending(const H& h) noexcept {
  if (!h.isCell()) return false;
  const Cell* c = h.cell();
  return h.isRest() ? c->restPending : c->thunk && !c->done;
}
// The head of h when h is a head or a forced step.
inline const H& headOf(const H& h) noexcept {
  return h.isCell() && (h.isRest() || h.cell()->thunk) ? h.cell()->p : h;
}

inline DocKind kindOf(const H& h) noexcept {
  if (h.empty()) return DocKind::Empty;
  return h.isCell() ? h.cell()->kind : h.node()->kind;
}

H fromDoc(const Node* n);
H fromLazy(const LDoc& l);

[[gnu::always_inline]] inline H childP(const H& h) {
  if (!h.isCell()) return fromLazy(h.node()->p);
  Cell* c = h.cell();
  return c->restPending ? H::restOf(c) : c->p;
}
H step(Op op, H dep, Args&& a);
inline H childQ(const H& h) {
  if (!h.isCell()) return fromLazy(h.node()->q);
  Cell* c = h.cell();
  if (c->qDeferred) {
    Args a;
    a.k = c->a.k;
    a.ptr = c->a.ptr;
    a.from = c->a.from;
    a.g = c->a.g;
    c->a.q = step(c->op, H(), std::move(a));
    c->qDeferred = false;
  }
  return c->a.q;
}
inline I64 nestOf(const H& h) noexcept { return h.isCell() ? h.cell()->a.k : h.node()->k; }
inline bool gapOf(const H& h) noexcept { return h.isCell() ? h.cell()->a.g : h.node()->gap; }
inline I64 widthOf(const H& h) noexcept {
  if (!h.isCell()) return detailWidth(h.node()->s);
  const Cell* c = h.cell();
  return c->s ? detailWidth(*c->s) : c->blanks;
}
// A text item whose rest is known to be empty.
inline bool lastItem(const H& h) noexcept {
  if (h.isCell()) return !h.cell()->restPending && h.cell()->p.empty();
  return h.node()->p.isReady() && !h.node()->p.force();
}

// The reduction of h, at once or deferred.
H reduce(const H& d);
// Whether the reduced document p has a layout.
bool nonEmptySetH(const H& p);

// ---- the one-line reading of the shared document
//
// The one-line layout of the parts the combinators built of text (texts, `<>`/`<+>`,
// horizontal chains, sep, fill, hang, nest) is their texts with the spaces of `<+>` and of
// the spaced lists, empty parts dropped: it is read from the shared document, without
// reducing it. Any other part (a vertical composition, an annotation, a reduced or deferred
// part) ends the reading with no answer, and so does a deep nesting. The sink takes each
// text item with whether a space goes before it, and may stop the reading (`Over`, or
// `Unknown`).
enum class FlatR : std::uint8_t { Empty,
                                  Some,
                                  Over,
                                  Unknown };
constexpr I64 kFlatBig = I64(1) << 40;

template <class Sink>
class FlatReader {
public:
  FlatReader(Sink& sink, bool space) noexcept : sink_(sink), pending_(space) {}

  // The items from `from` joined by spaces when g; `emitted` when text came before them.
  FlatR list(const ItemsBox* xs, std::size_t from, bool g, bool emitted) {
    bool any = false;
    for (std::size_t i = from; i < xs->items.size(); ++i) {
      const Node* d = xs->items[i].get();
      if (!d) continue;
      FlatR r = joined(d, g && (emitted || any));
      if (r == FlatR::Over || r == FlatR::Unknown) return r;
      if (r == FlatR::Some) any = true;
    }
    return any ? FlatR::Some : FlatR::Empty;
  }
  FlatR doc(const Node* d) {
    if (!d) return FlatR::Empty;
    if (depth_ >= kDepth) return FlatR::Unknown;
    ++depth_;
    FlatR r = body(d);
    --depth_;
    return r;
  }

private:
  static bool stop(FlatR r) noexcept { return r == FlatR::Over || r == FlatR::Unknown; }
  // d after a space owed when it has text.
  FlatR joined(const Node* d, bool space) {
    if (!space) return doc(d);
    const bool saved = pending_;
    pending_ = true;
    FlatR r = doc(d);
    if (r == FlatR::Empty) pending_ = saved;
    return r;
  }
  FlatR atom(const Details& s) {
    const bool space = pending_;
    pending_ = false;
    return sink_.put(s, space);
  }
  FlatR body(const Node* d) {
    if (d->recipe) {
      const Recipe& rc = *d->recipe;
      switch (rc.kind) {
        case Recipe::Kind::Chain:
          if (rc.vertical) return FlatR::Unknown;
          return list(rc.items.get(), 0, rc.g, false);
        case Recipe::Kind::Sep:
        case Recipe::Kind::Fill: return list(rc.items.get(), 0, rc.g, false);
        case Recipe::Kind::Hang: {
          FlatR a = doc(rc.a.get());
          if (stop(a)) return a;
          FlatR b = list(rc.items.get(), 0, true, a == FlatR::Some);
          if (stop(b)) return b;
          return a == FlatR::Some || b == FlatR::Some ? FlatR::Some : FlatR::Empty;
        }
        case Recipe::Kind::Nest: return doc(rc.a.get());
        case Recipe::Kind::Annotate: return FlatR::Unknown;
      }
      return FlatR::Unknown;
    }
    switch (d->kind) {
      case DocKind::TextBeside:
        if (d->s.kind != Details::Kind::NoAnnot || !d->p.isReady() || d->p.force()) return FlatR::Unknown;
        return atom(d->s);
      case DocKind::Nest: {
        // a nest inside a line adds nothing to it (a child that is not reduced is left to
        // the layout, which may fault on it)
        if (!d->p.isEvaluated()) return FlatR::Unknown;
        const DocRef& c = d->p.force();
        if (c && isBesideOrAbove(c->kind)) return FlatR::Unknown;
        return doc(c.get());
      }
      case DocKind::Beside: {
        if (!d->p.isEvaluated() || !d->q.isEvaluated()) return FlatR::Unknown;
        FlatR a = doc(d->p.force().get());
        if (stop(a)) return a;
        FlatR b = joined(d->q.force().get(), d->gap && a == FlatR::Some);
        if (stop(b)) return b;
        return a == FlatR::Some || b == FlatR::Some ? FlatR::Some : FlatR::Empty;
      }
      default: return FlatR::Unknown;
    }
  }

  static constexpr int kDepth = 64;
  Sink& sink_;
  bool pending_;
  int depth_ = 0;
};

// The head of h: forces the steps it needs with an explicit stack.
H forceSlow(const H& h);
[[gnu::always_inline]] inline H force(const H& h) {
  if (!pending(h)) return headOf(h);
  return forceSlow(h);
}

}  // namespace eng
}  // namespace detail
}  // namespace pellow::Text::PrettyPrint::Annotated::Quillmar::core
