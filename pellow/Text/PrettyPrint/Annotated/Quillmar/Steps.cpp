// The renderer's steps: the cells' memory, the composition algebra, separators and fill on
// cells (one for one with the reference algebra of Algebra.cpp, so both give the same
// layouts), the recipes of combinator results, and forcing.
//
// Representation: a step is an operation code with its arguments in a cell, replaced by its
// value when forced; nodes are cells too, or borrowed nodes of the shared document. Cells
// come from a per-thread free list and are counted without atomic operations.
// Recursion: a step calls another directly only below the trampoline's direct-call depth,
// else it makes a cell; `forceSlow` forces with an explicit stack (`CellStack`), and
// cells are released by a loop.
//
// Only what Internal/Cells.hpp declares for the printer has (hidden) external linkage; the
// steps themselves are internal to this translation unit, so the compiler may inline them
// into the forcing loop: given external linkage across two files, the same steps ran 1.6 %
// more instructions. The steps are therefore split by concern into pieces of this file, in
// Internal/Step*.inc, which it includes in order: the cells, the stacks of pending steps,
// the composition algebra and the lists. This file holds the recipes, the body of every step
// (`run`) and forcing.

#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Core.hpp"
#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Internal/Cells.hpp"

#include <new>
#include <vector>

// The pieces of this file, each building on the ones before it.
#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Internal/StepCells.inc"
#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Internal/StepStacks.inc"
#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Internal/StepAlgebra.inc"
#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Internal/StepLists.inc"

namespace pellow::Text::PrettyPrint::Annotated::Quillmar::core {
namespace [[gnu::visibility("hidden")]] detail {
namespace eng {

namespace {

// ---- recipes

H runRecipe(const Node* n) {
  const Recipe& r = *n->recipe;
  switch (r.kind) {
    case Recipe::Kind::Chain: return chainFrom(r.vertical, r.g, r.items.get(), 0);
    case Recipe::Kind::Sep: return sepItems(r.g, r.items.get(), 0);
    case Recipe::Kind::Fill: return fillItems(r.g, r.items.get(), 0);
    case Recipe::Kind::Hang: return on(Op::Sep1, reduce(fromDoc(r.a.get())), argsItems(true, 0, r.items.get(), 0));
    case Recipe::Kind::Nest: return on(Op::MkNest, reduce(fromDoc(r.a.get())), argsGK(false, r.k));
    case Recipe::Kind::Annotate: {
      Args a;
      a.ptr = &r.end->s;
      return textItem(&annotStartText(), later(Op::AnnotRest, fromDoc(r.a.get()), std::move(a)));
    }
  }
  return H();
}

// The union of a list step: `first`, or the vertical layout of the items from `a.from`
// (sep's, or fill's when `a.v`), made when it is read.
H listUnion(H first, const Args& a) {
  H u = node(DocKind::Union, std::move(first));
  Cell* c = u.cell();
  c->qDeferred = true;
  c->op = a.v ? Op::FillVertical : Op::SepVertical;
  c->a.k = a.k;
  c->a.ptr = a.ptr;
  c->a.from = a.from;
  c->a.g = a.g;  // SepVertical does not read it
  if (!a.v) {
    // the first alternative of sep's union: the remaining items on one line
    c->flatSrc = true;
    c->flatG = a.g;
  }
  return u;
}

// The body of op on the head x (steps without a dependency ignore x).
H run(Op op, const H& x, const Args& a) {
  switch (op) {
    case Op::Follow: return x;
    case Op::Slow: return fromDoc(static_cast<const LDoc*>(a.ptr)->force().get());
    case Op::Recipe: return runRecipe(static_cast<const Node*>(a.ptr));
    case Op::Reduce: return reduceNode(x);
    case Op::Beside: return besideNode(x, a.g, a.q);
    case Op::BesideRest: return x.empty() ? on(Op::NilBeside, a.q, argsG(a.g)) : besideNode(x, a.g, a.q);
    case Op::NilBeside: return nilBesideNode(a.g, x);
    case Op::Above: return aboveNode(x, a.g, a.q);
    case Op::AboveNest: return aboveNestNode(x, a.g, a.k, a.q);
    case Op::AboveNestRest:
      return x.empty() ? on(Op::NilAboveNest, a.q, argsGK(a.g, a.k)) : aboveNestNode(x, a.g, a.k, a.q);
    case Op::NilAboveNest: return nilAboveNestNode(a.g, a.k, x);
    case Op::MkNest: return mkNestNode(a.k, x);
    case Op::OneLiner: return oneLinerNode(x);
    case Op::MkUnion: return kindOf(x) == DocKind::Empty ? x : node(DocKind::Union, x, a.q);
    case Op::SepFlat: {
      if (H flat = sepFlatFirst(a.g, a.items(), a.from); !flat.empty()) return flat;
      return on(Op::OneLiner, on(Op::NilBeside, reducedChain(false, a.g, a.items(), a.from), argsG(a.g)), Args());
    }
    case Op::MkUnionV: {
      if (kindOf(x) == DocKind::Empty) return x;
      return listUnion(x, a);
    }
    case Op::Chain: return chainFrom(a.v, a.g, a.items(), a.from);
    case Op::Sep1: return sep1Node(a.g, x, a.k, a.items(), a.from);
    case Op::SepNB: return sepNBNode(a.g, x, a.k, a.items(), a.from);
    case Op::SepVertical:
      return on(Op::NilAboveNest, reducedChain(true, false, a.items(), a.from), argsGK(false, a.k));
    case Op::VcatReduced: return reducedChain(true, false, a.items(), a.from);
    case Op::ReducedChain: return reducedChain(a.v, a.g, a.items(), a.from);
    case Op::FillItems: return fillItems(a.g, a.items(), a.from);
    case Op::Fill1: return fill1Node(a.g, x, a.k, a.items(), a.from);
    case Op::FillNB: return fillNBNode(a.g, x, a.k, a.items(), a.from);
    case Op::FillVertical: return on(Op::NilAboveNest, fillItems(a.g, a.items(), a.from), argsGK(false, a.k));
    case Op::StripNest: return kindOf(x) == DocKind::Nest ? childP(x) : x;
    case Op::Stack: {
      const Cell* inner = a.q.cell();
      const DocKind kind = kindOf(x);
      if (kind == DocKind::NoDoc) return x;  // every frame keeps it
      if ((kind == DocKind::NilAbove || kind == DocKind::Nest || kind == DocKind::Union) && framesPass(a.q, kind)) {
        // every frame keeps the node and waits for its parts, no longer after a text item
        Args b;
        b.q = a.q;
        b.k = a.k;
        b.v = true;
        if (kind == DocKind::NilAbove) return node(DocKind::NilAbove, step(Op::Stack, childP(x), std::move(b)));
        if (kind == DocKind::Nest) {
          const I64 j = nestOf(x);
          if (stackSmall(j) && stackSmall(a.k + j)) {
            b.k = a.k + j;
            return nestNode(j, step(Op::Stack, childP(x), std::move(b)));
          }
        } else {
          Args c = b;
          return withFlatSource(
              node(DocKind::Union, step(Op::Stack, childP(x), std::move(b)), step(Op::Stack, childQ(x), std::move(c))), x);
        }
      }
      const I64 w = kind == DocKind::TextBeside ? widthOf(x) : 0;
      if (kind == DocKind::TextBeside && stackSmall(w) && stackSmall(a.k + w)) {
        // every frame keeps the item and waits for the rest after it; an item whose own rest
        // waits on frames, held by nothing else, hands them over
        if (x.isCell() && x.cell() == tSole && x.cell()->restPending &&
            (isFrameOp(x.cell()->op) || x.cell()->op == Op::Stack)) {
          tSole = nullptr;
          H merged = mergeFrames(x.cell(), const_cast<Args&>(a).q, a.k + w);
          if (!merged.empty()) return merged;
        }
        Args b;
        b.q = a.q;
        b.k = a.k + w;
        const Details* s;
        I64 bl = 0;
        if (x.isCell()) {
          s = x.cell()->s;
          bl = x.cell()->blanks;
        } else {
          s = &x.node()->s;
        }
        return H::adopt(new (cellMemory()) Cell(s, bl, Op::Stack, childP(x), std::move(b)));
      }
      // the innermost frame runs by itself, the others wait for its result
      Args b = inner->a;
      if (frameUsesK(inner->op)) b.k = ssub(b.k, a.k);
      H r;
      {
        DepthGuard g;
        r = run(a.v ? notAfterText(inner->op) : inner->op, x, b);
      }
      if (inner->p.empty()) return r;
      Args rest;
      rest.q = inner->p;
      rest.k = a.k;
      rest.v = a.v;
      return on(Op::Stack, r, std::move(rest));
    }
    case Op::AnnotRest: {
      H tail = textItem(static_cast<const Details*>(a.ptr), H());
      return on(Op::Beside, reduceNode(x), argsG(false, std::move(tail)));
    }
  }
  return x;
}

bool hasDependency(Op op) noexcept {
  switch (op) {
    case Op::Slow:
    case Op::SepFlat:
    case Op::Recipe:
    case Op::Chain:
    case Op::ReducedChain:
    case Op::SepVertical:
    case Op::VcatReduced:
    case Op::FillItems:
    case Op::FillVertical: return false;
    default: return true;
  }
}

// A stack whose first entries live in place.
class CellStack {
public:
  bool empty() const noexcept { return size_ == 0; }
  Cell* back() const noexcept { return size_ <= kIn ? in_[size_ - 1] : spill_.back(); }
  void push(Cell* c) {
    if (size_ < kIn) in_[size_] = c;
    else
      spill_.push_back(c);
    ++size_;
  }
  void pop() noexcept {
    if (size_ > kIn) spill_.pop_back();
    --size_;
  }

private:
  static constexpr std::size_t kIn = 32;
  Cell* in_[kIn];
  std::size_t size_ = 0;
  std::vector<Cell*> spill_;
};

// Stores the result of step t: a head, or a pending step that t then follows. Returns the
// cell to force first, or null when t is done.
[[gnu::always_inline]] inline Cell* settle(Cell* t, H res) {
  if (pending(res)) {
    t->op = Op::Follow;
    t->a.q = H();
    t->p = std::move(res);
    return t->p.cell();
  }
  H value = headOf(res);
  t->a.q = H();
  t->p = std::move(value);
  if (t->thunk) t->done = true;
  else
    t->restPending = false;
  return nullptr;
}

}  // namespace

[[gnu::noinline]] H forceSlow(const H& h) {
  CellStack stack;
  stack.push(h.cell());
  while (!stack.empty()) {
    Cell* t = stack.back();
    if (!jobPending(t)) {
      stack.pop();
      continue;
    }
    Cell* next;
    if (!hasDependency(t->op)) {
      next = settle(t, run(t->op, H(), t->a));
    } else if (pending(t->p)) {
      next = t->p.cell();
    } else {
      // the text cell read, when it and the cell holding it are held by nothing else
      const H& hx = headOf(t->p);
      const bool sole = hx.isCell() && hx.cell()->restPending && t->p.cell()->rc == 1 &&
                        (hx.cell() == t->p.cell() || hx.cell()->rc == 1);
      struct Reset {
        bool on;
        ~Reset() {
          if (on) tSole = nullptr;
        }
      } reset{sole};
      if (sole) tSole = hx.cell();
      H x = hx;
      next = settle(t, run(t->op, x, t->a));
    }
    if (next) stack.push(next);
  }
  return headOf(h);
}

bool nonEmptySetH(const H& p) {
  return nonEmptyWalk(
      force(p), [](const H& d) { return kindOf(d); }, [](const H& d) { return force(childP(d)); });
}

}  // namespace eng
}  // namespace detail
}  // namespace pellow::Text::PrettyPrint::Annotated::Quillmar::core