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
// steps themselves are internal to this file, so the compiler may inline them into the
// forcing loop. That is why this file holds all of them and is longer than the others:
// given external linkage across two files, the same steps ran 1.6 % more instructions.

#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Core.hpp"
#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Internal/Cells.hpp"

#include <new>
#include <vector>

namespace pellow::Text::PrettyPrint::Annotated::Quillmar::core {
namespace [[gnu::visibility("hidden")]] detail {
namespace eng {

namespace {

// Free cells of this thread (linked through their first word) and the cells whose count
// just went to zero. Constant-initialised and trivially destructible, so reaching it costs
// no guard; the cells it keeps are returned by a separate owner when the thread ends.
struct FreeCell {
  FreeCell* next;
};
struct Pool {
  FreeCell* free;
  std::size_t freeCount;
  Cell* dead;
  bool draining;
  bool owned;
};
static_assert(std::is_trivially_destructible_v<Pool>);
[[gnu::tls_model("initial-exec")]] constinit thread_local Pool tPool{};
constexpr std::size_t kPoolKeep = 1 << 13;

void freeAll(Pool& pool) noexcept {
  while (pool.free) {
    FreeCell* f = pool.free;
    pool.free = f->next;
    ::operator delete(f);
  }
  pool.freeCount = 0;
}
struct PoolOwner {
  ~PoolOwner() { freeAll(tPool); }
};

void* cellMemory() {
  Pool& pool = tPool;
  void* m;
  if (pool.free) {
    m = pool.free;
    pool.free = pool.free->next;
    --pool.freeCount;
  } else {
    if (!pool.owned) {
      thread_local PoolOwner owner;
      (void)owner;
      pool.owned = true;
    }
    m = ::operator new(sizeof(Cell));
  }
  return m;
}

void release(Pool& pool, Cell* c) noexcept {
  auto* f = reinterpret_cast<FreeCell*>(c);
  if (pool.freeCount < kPoolKeep) {
    f->next = pool.free;
    pool.free = f;
    ++pool.freeCount;
  } else {
    ::operator delete(f);
  }
}

}  // namespace

void retire(Cell* c) noexcept {
  Pool& pool = tPool;
  if (pool.draining) {
    c->link = pool.dead;
    pool.dead = c;
    return;
  }
  pool.draining = true;
  for (;;) {
    c->~Cell();  // releases its members; cells whose count goes to zero are queued
    release(pool, c);
    if (!pool.dead) break;
    c = pool.dead;
    pool.dead = c->link;
  }
  pool.draining = false;
}

namespace {

// ---- building cells

H node(DocKind kind, H p = H(), H q = H()) {
  return H::adopt(new (cellMemory()) Cell(kind, std::move(p), std::move(q)));
}
H nestNode(I64 k, H p) {
  H h = node(DocKind::Nest, std::move(p));
  h.cell()->a.k = k;
  return h;
}
H textItem(const Details* s, H rest) {
  H h = node(DocKind::TextBeside, std::move(rest));
  h.cell()->s = s;
  return h;
}
H blanks(I64 k, H rest) {
  H h = node(DocKind::TextBeside, std::move(rest));
  h.cell()->blanks = k;
  return h;
}
// A text item with the item of x.
H textLike(const H& x, H rest) {
  if (!x.isCell()) return textItem(&x.node()->s, std::move(rest));
  H h = node(DocKind::TextBeside, std::move(rest));
  h.cell()->s = x.cell()->s;
  h.cell()->blanks = x.cell()->blanks;
  return h;
}
H noDoc() { return H::doc(noDocNode().get()); }

}  // namespace

H step(Op op, H dep, Args&& a) {
  return H::adopt(new (cellMemory()) Cell(op, std::move(dep), std::move(a)));
}

namespace {
// A union made from union x by a step that keeps the first line of x's first alternative
// at the start of its own: it has the same known start.
H withFlatSource(H u, const H& x) noexcept {
  if (x.isCell() && x.cell()->flatSrc) {
    Cell* c = u.cell();
    c->flatSrc = true;
    c->flatG = x.cell()->flatG;
    c->a.ptr = x.cell()->a.ptr;
    c->a.from = x.cell()->a.from;
  }
  return u;
}

}  // namespace

H step(Op op, H dep, const Args& a) {
  Args b = a;
  return step(op, std::move(dep), std::move(b));
}

namespace {

const Details& annotStartText() {
  static const Details& d = *new Details();
  return d;
}

}  // namespace

H fromDoc(const Node* n) {
  if (n && n->recipe) {
    Args a;
    a.ptr = n;
    return step(Op::Recipe, H(), std::move(a));
  }
  return H::doc(n);
}

H fromLazy(const LDoc& l) {
  if (l.isEvaluated()) return fromDoc(l.force().get());
  Args a;
  a.ptr = &l;
  return step(Op::Slow, H(), std::move(a));
}

namespace {

H run(Op op, const H& x, const Args& a);

// op on the head of x: at once when x is a head and the direct depth allows, else a step.
H on(Op op, const H& x, Args&& a) {
  if (!pending(x) && tDepth < kDirectDepth) {
    DepthGuard g;
    return run(op, headOf(x), a);
  }
  return step(op, x, std::move(a));
}
// op on the head of x, always deferred.
H later(Op op, const H& x, Args&& a) { return step(op, x, std::move(a)); }

// The text item of x, then op on dep deferred in the same cell. With `emptyAtOnce`, a
// rest known to be empty is computed at once (only steps whose work on the empty document
// is a few cells, with no client code and no error, ask for this).
// ---- stacks of pending steps
//
// A text item passes unchanged through the steps that wait for the rest after it (`<>`,
// `$$`, sep, fill, one-line): each makes a text item with the same details and its own step
// pending on the rest. Through n nested steps, every text item of the inner document would
// make n cells and n steps. Where the inner item is held by nothing else, the new step is
// instead added as a frame to a list that one cell carries: the text items then pass the
// whole list in one step, and so do line breaks, nests and unions where every frame keeps
// them; a frame runs by itself only where it acts (the end of its part, mostly).
//
// A stack step's arguments: `q` the innermost frame (each frame a cell whose `p` is the
// next frame outwards, `op` and `a` its step as it waits after a text item), `k` the width W
// of the text and nests passed since the frames' columns were taken (a frame's budget is its
// own `k` less W), and `v` when the frames wait after a line break or a nest instead. Stacks are made
// only while the columns are far from the ends of the 64-bit range, so the subtraction is
// the saturating one of the steps themselves.

constexpr I64 kStackBig = I64(1) << 40;
inline bool stackSmall(I64 v) noexcept { return v < kStackBig && v > -kStackBig; }

// The steps that wait for the rest after a text item and keep the item as it is.
inline bool isFrameOp(Op op) noexcept {
  return op == Op::BesideRest || op == Op::AboveNestRest || op == Op::OneLiner || op == Op::SepNB ||
         op == Op::FillNB;
}
// Those of them whose budget `k` falls by the width of each text item passed.
inline bool frameUsesK(Op op) noexcept { return op == Op::AboveNestRest || op == Op::SepNB || op == Op::FillNB; }

// The step of a frame where its part goes on after a line break or a nest instead of a text
// item (`v` of a stack step): only frames of `<>`, `$$` and one-line layouts get there.
inline Op notAfterText(Op op) noexcept {
  switch (op) {
    case Op::BesideRest: return Op::Beside;
    case Op::AboveNestRest: return Op::AboveNest;
    default: return op;
  }
}

// Whether every frame of a list keeps a node of this kind and waits for its parts: `<>` and
// `$$` keep a line break, a nest and a union (each alternative gets the frames); a one-line
// layout keeps a nest. Sep and fill act on all three, a one-line layout on the others.
bool framesPass(const H& list, DocKind kind) noexcept {
  for (const Cell* f = list.cell();; f = f->p.cell()) {
    switch (f->op) {
      case Op::BesideRest:
      case Op::AboveNestRest: break;
      case Op::OneLiner:
        if (kind != DocKind::Nest) return false;
        break;
      default: return false;
    }
    if (f->p.empty()) return true;
  }
}

// The text cell whose rest the step being forced now reads, when nothing else holds it or
// the cell that holds it (set by forceSlow around a step).
[[gnu::tls_model("initial-exec")]] constinit thread_local Cell* tSole = nullptr;

H frame(Op op, Args&& a) { return step(op, H(), std::move(a)); }

// The rest of text cell c (held by nothing else) with the step `op` and arguments `a`
// added outside c's own pending step: a stack. Null when the columns are too far out.
H fuseRest(Cell* c, Op op, Args&& a) {
  H list;
  I64 w = 0;
  if (c->op == Op::Stack) {
    w = c->a.k;
    list = std::move(c->a.q);
  } else {
    if (frameUsesK(c->op) && !stackSmall(c->a.k)) return H();
    list = frame(c->op, std::move(c->a));
    c->a = Args();
  }
  if (frameUsesK(op)) {
    if (!stackSmall(a.k)) {
      // give the frames back: c is left as it was
      if (c->op == Op::Stack) {
        c->a.q = std::move(list);
      } else {
        c->a = std::move(list.cell()->a);
      }
      return H();
    }
    a.k += w;
  }
  H outer = frame(op, std::move(a));
  // append outermost: in place along frames held once, else copy the list
  bool sole = true;
  for (Cell* f = list.cell();; f = f->p.cell()) {
    if (f->rc != 1) {
      sole = false;
      break;
    }
    if (f->p.empty()) break;
  }
  if (!sole) {
    std::vector<Cell*> fs;
    for (Cell* f = list.cell(); f; f = f->p.empty() ? nullptr : f->p.cell()) fs.push_back(f);
    H copy = std::move(outer);
    for (auto it = fs.rbegin(); it != fs.rend(); ++it) {
      Args b = (*it)->a;
      H f = frame((*it)->op, std::move(b));
      f.cell()->p = std::move(copy);
      copy = std::move(f);
    }
    list = std::move(copy);
  } else {
    Cell* f = list.cell();
    while (!f->p.empty()) f = f->p.cell();
    f->p = std::move(outer);
  }
  Args sa;
  sa.q = std::move(list);
  sa.k = w;
  return H::adopt(new (cellMemory()) Cell(c->s, c->blanks, Op::Stack, H(c->p), std::move(sa)));
}

// Whether no other list or step refers to any frame of a list.
bool framesHeldOnce(const H& list) noexcept {
  for (const Cell* f = list.cell();; f = f->p.cell()) {
    if (f->rc != 1) return false;
    if (f->p.empty()) return true;
  }
}

// Whether every budget of a list's frames, taken at width w, stays far from the ends.
bool budgetsFit(const H& list, I64 w) noexcept {
  for (const Cell* f = list.cell();; f = f->p.cell()) {
    if (frameUsesK(f->op) && !stackSmall(f->a.k - w)) return false;
    if (f->p.empty()) return true;
  }
}

// The frames of `list` with their budgets taken at width w (so that they count from 0),
// appended after `last` (or as `head`): moved and changed in place when `steal` (the list
// held once), else copied.
void takeFrames(H& list, bool steal, I64 w, H& head, Cell*& last) {
  if (steal) {
    Cell* f = list.cell();
    if (last) last->p = std::move(list);
    else
      head = std::move(list);
    for (;; f = f->p.cell()) {
      if (frameUsesK(f->op)) f->a.k -= w;
      last = f;
      if (f->p.empty()) return;
    }
  }
  for (const Cell* f = list.cell(); f; f = f->p.empty() ? nullptr : f->p.cell()) {
    Args b = f->a;
    if (frameUsesK(f->op)) b.k -= w;
    H g = frame(f->op, std::move(b));
    Cell* gc = g.cell();
    if (last) last->p = std::move(g);
    else
      head = std::move(g);
    last = gc;
  }
}

// The rest of text cell c (held by nothing else) under the frames `outer` at width w:
// c's own frames (or its pending step) inside them, in one stack. Lists that nothing else
// refers to are taken over rather than copied. Null, with nothing changed, when a budget is
// too far out.
H mergeFrames(Cell* c, H& outer, I64 w) {
  const bool stack = c->op == Op::Stack;
  if (stack ? !budgetsFit(c->a.q, c->a.k) : frameUsesK(c->op) && !stackSmall(c->a.k)) return H();
  if (!budgetsFit(outer, w)) return H();
  H head;
  Cell* last = nullptr;
  if (stack) {
    const I64 wc = c->a.k;
    if (framesHeldOnce(c->a.q)) {
      H inner = std::move(c->a.q);
      takeFrames(inner, true, wc, head, last);
    } else {
      takeFrames(c->a.q, false, wc, head, last);
    }
  } else {
    Args b = c->a;
    head = frame(c->op, std::move(b));
    last = head.cell();
  }
  takeFrames(outer, framesHeldOnce(outer), w, head, last);
  Args sa;
  sa.q = std::move(head);
  return H::adopt(new (cellMemory()) Cell(c->s, c->blanks, Op::Stack, H(c->p), std::move(sa)));
}

H textThen(const H& x, Op op, const H& dep, Args&& a, bool emptyAtOnce) {
  if (x.isCell() && x.cell()->restPending && x.cell() == tSole && isFrameOp(op) &&
      (isFrameOp(x.cell()->op) || x.cell()->op == Op::Stack)) {
    tSole = nullptr;
    H fused = fuseRest(x.cell(), op, std::move(a));
    if (!fused.empty()) return fused;
  }
  if (emptyAtOnce && dep.empty() && tDepth < kDirectDepth) {
    DepthGuard g;
    return textLike(x, run(op, dep, a));
  }
  const Details* s;
  I64 b = 0;
  if (x.isCell()) {
    s = x.cell()->s;
    b = x.cell()->blanks;
  } else {
    s = &x.node()->s;
  }
  return H::adopt(new (cellMemory()) Cell(s, b, op, H(dep), std::move(a)));
}

inline Args argsG(bool g, H q = H()) {
  Args a;
  a.g = g;
  a.q = std::move(q);
  return a;
}
inline Args argsGK(bool g, I64 k, H q = H()) {
  Args a = argsG(g, std::move(q));
  a.k = k;
  return a;
}
inline Args argsItems(bool g, I64 k, const ItemsBox* items, std::size_t from) {
  Args a = argsGK(g, k);
  a.ptr = items;
  a.from = from;
  return a;
}

// ---- the composition algebra

}  // namespace

// A combinator's result other than a horizontal or vertical chain is reduced already: its
// recipe step is its own reduction.
H reduce(const H& d) {
  if (d.isCell() && d.cell()->thunk && !d.cell()->done && d.cell()->op == Op::Recipe &&
      static_cast<const Node*>(d.cell()->a.ptr)->recipe->kind != Recipe::Kind::Chain)
    return d;
  return on(Op::Reduce, d, Args());
}

namespace {

H reduceNode(const H& x) {
  switch (kindOf(x)) {
    case DocKind::Beside:
    case DocKind::Above: {
      H q = childQ(x);
      H rq;
      if (!pending(q) && !isBesideOrAbove(kindOf(headOf(q)))) rq = headOf(q);
      else if (pending(q) && q.cell()->op == Op::Chain)
        rq = step(Op::ReducedChain, H(), q.cell()->a);
      else
        rq = later(Op::Reduce, q, Args());
      return on(kindOf(x) == DocKind::Beside ? Op::Beside : Op::Above, childP(x), argsG(gapOf(x), std::move(rq)));
    }
    default: return x;
  }
}

H besideNode(const H& x, bool g, const H& q) {
  switch (kindOf(x)) {
    case DocKind::NoDoc: return x;
    case DocKind::Union:
      return withFlatSource(
          node(DocKind::Union, later(Op::Beside, childP(x), argsG(g, q)), later(Op::Beside, childQ(x), argsG(g, q))), x);
    case DocKind::Empty: return q;
    case DocKind::Nest: return nestNode(nestOf(x), on(Op::Beside, childP(x), argsG(g, q)));
    case DocKind::Beside:
      if (gapOf(x) == g) return on(Op::Beside, childP(x), argsG(g, on(Op::Beside, childQ(x), argsG(g, q))));
      return on(Op::Beside, reduceNode(x), argsG(g, q));
    case DocKind::Above: return on(Op::Beside, reduceNode(x), argsG(g, q));
    case DocKind::NilAbove: return node(DocKind::NilAbove, on(Op::Beside, childP(x), argsG(g, q)));
    case DocKind::TextBeside: return textThen(x, Op::BesideRest, childP(x), argsG(g, q), true);
  }
  return x;
}

H nilBesideNode(bool g, const H& x) {
  switch (kindOf(x)) {
    case DocKind::Empty: return x;
    case DocKind::Nest: return on(Op::NilBeside, childP(x), argsG(g));
    default: return g ? textItem(&spaceText(), x) : x;
  }
}

H aboveNestNode(const H& x, bool g, I64 k, const H& q);

H aboveNode(const H& x, bool g, const H& q) {
  switch (kindOf(x)) {
    case DocKind::Above: {
      H rest = later(Op::Above, childQ(x), argsG(g, q));
      return on(Op::Above, childP(x), argsG(gapOf(x), std::move(rest)));
    }
    case DocKind::Beside: return on(Op::AboveNest, reduceNode(x), argsGK(g, 0, q));
    default: return aboveNestNode(x, g, 0, q);
  }
}

H aboveNestNode(const H& x, bool g, I64 k, const H& q) {
  switch (kindOf(x)) {
    case DocKind::NoDoc: return x;
    case DocKind::Union:
      return withFlatSource(node(DocKind::Union, later(Op::AboveNest, childP(x), argsGK(g, k, q)),
                                 later(Op::AboveNest, childQ(x), argsGK(g, k, q))),
                            x);
    case DocKind::Empty: return on(Op::MkNest, q, argsGK(false, k));
    case DocKind::Nest: {
      I64 k1 = ssub(k, nestOf(x));
      return nestNode(nestOf(x), later(Op::AboveNest, childP(x), argsGK(g, k1, q)));
    }
    case DocKind::NilAbove: return node(DocKind::NilAbove, later(Op::AboveNest, childP(x), argsGK(g, k, q)));
    case DocKind::TextBeside: {
      I64 k1 = ssub(k, widthOf(x));
      return textThen(x, Op::AboveNestRest, childP(x), argsGK(g, k1, q), true);
    }
    case DocKind::Above: bad("aboveNest Above");
    case DocKind::Beside: bad("aboveNest Beside");
  }
  return x;
}

H mkNestNow(I64 k, const H& x) {
  switch (kindOf(x)) {
    case DocKind::NoDoc:
    case DocKind::Empty: return x;
    default: return k == 0 ? x : nestNode(k, x);
  }
}

H nilAboveNestNode(bool g, I64 k, const H& x) {
  switch (kindOf(x)) {
    case DocKind::Empty: return x;
    case DocKind::Nest: return on(Op::NilAboveNest, childP(x), argsGK(g, sadd(k, nestOf(x))));
    default:
      if (!g && k > 0) return blanks(k, x);
      return node(DocKind::NilAbove, mkNestNow(k, x));
  }
}

H mkNestNode(I64 k, const H& x) {
  if (kindOf(x) == DocKind::Nest) return on(Op::MkNest, childP(x), argsGK(false, sadd(k, nestOf(x))));
  return mkNestNow(k, x);
}

H oneLinerNode(const H& x) {
  switch (kindOf(x)) {
    case DocKind::NoDoc:
    case DocKind::Empty: return x;
    case DocKind::NilAbove: return noDoc();
    case DocKind::TextBeside:
      if (lastItem(x)) return x;
      return textThen(x, Op::OneLiner, childP(x), Args(), true);
    case DocKind::Nest: return nestNode(nestOf(x), later(Op::OneLiner, childP(x), Args()));
    case DocKind::Union: return on(Op::OneLiner, childP(x), Args());
    case DocKind::Above: bad("oneLiner Above");
    case DocKind::Beside: bad("oneLiner Beside");
  }
  return x;
}

// ---- lists

const DocRef& item(const ItemsBox* xs, std::size_t i) { return xs->items[i]; }

// The first two non-empty items of a list from `from` (the list's size where there is none)
// and the arguments of the chain's step from the second.
struct ChainStart {
  std::size_t first;
  std::size_t second;
  Args rest;
};
ChainStart chainStart(bool vertical, bool g, const ItemsBox* xs, std::size_t from) {
  const auto& v = xs->items;
  std::size_t i = from;
  while (i < v.size() && !v[i]) ++i;
  std::size_t j = i < v.size() ? i + 1 : i;
  while (j < v.size() && !v[j]) ++j;
  ChainStart c{i, j, Args()};
  c.rest.g = g;
  c.rest.v = vertical;
  c.rest.ptr = xs;
  c.rest.from = j;
  return c;
}

H chainFrom(bool vertical, bool g, const ItemsBox* xs, std::size_t from) {
  ChainStart c = chainStart(vertical, g, xs, from);
  if (c.first >= xs->items.size()) return H();
  if (c.second >= xs->items.size()) return fromDoc(item(xs, c.first).get());
  H rest = step(Op::Chain, H(), std::move(c.rest));
  H h = node(vertical ? DocKind::Above : DocKind::Beside, fromDoc(item(xs, c.first).get()), std::move(rest));
  h.cell()->a.g = vertical ? false : g;
  return h;
}

// reduce(chainFrom(...)), made without the chain's nodes: the reduction of the first item
// beside or above the deferred reduction of the rest, as reducing the chain's node does.
H reducedChain(bool vertical, bool g, const ItemsBox* xs, std::size_t from) {
  ChainStart c = chainStart(vertical, g, xs, from);
  if (c.first >= xs->items.size()) return H();
  if (c.second >= xs->items.size()) return reduce(fromDoc(item(xs, c.first).get()));
  H rest = step(Op::ReducedChain, H(), std::move(c.rest));
  return on(vertical ? Op::Above : Op::Beside, fromDoc(item(xs, c.first).get()),
            argsG(vertical ? false : g, std::move(rest)));
}

H sepItems(bool g, const ItemsBox* xs, std::size_t from) {
  if (from >= xs->items.size()) return H();
  return on(Op::Sep1, reduce(fromDoc(item(xs, from).get())), argsItems(g, 0, xs, from + 1));
}

H vcatReduced(const ItemsBox* xs, std::size_t from) {
  return step(Op::VcatReduced, H(), argsItems(false, 0, xs, from));
}

H fillItems(bool g, const ItemsBox* xs, std::size_t from);
H fillDeferred(bool g, const ItemsBox* xs, std::size_t from);

// sep1 (fill false) and fill1 (fill true): they differ in the steps they continue with and
// in the vertical layout of the remaining items.
H sepOrFill1Node(bool fill, bool g, const H& x, I64 k, const ItemsBox* xs, std::size_t from) {
  const Op again = fill ? Op::Fill1 : Op::Sep1;
  auto vertical = [&] { return fill ? fillDeferred(g, xs, from) : vcatReduced(xs, from); };
  switch (kindOf(x)) {
    case DocKind::NoDoc: return x;
    case DocKind::Union: {
      H v = vertical();
      return withFlatSource(node(DocKind::Union, later(again, childP(x), argsItems(g, k, xs, from)),
                                 later(Op::AboveNest, childQ(x), argsGK(false, k, std::move(v)))),
                            x);
    }
    case DocKind::Empty:
      return on(Op::MkNest, fill ? fillItems(g, xs, from) : sepItems(g, xs, from), argsGK(false, k));
    case DocKind::Nest: {
      I64 k1 = ssub(k, nestOf(x));
      return nestNode(nestOf(x), later(again, childP(x), argsItems(g, k1, xs, from)));
    }
    case DocKind::NilAbove: {
      H v = vertical();
      return node(DocKind::NilAbove, later(Op::AboveNest, childP(x), argsGK(false, k, std::move(v))));
    }
    case DocKind::TextBeside: {
      I64 k1 = ssub(k, widthOf(x));
      return textThen(x, fill ? Op::FillNB : Op::SepNB, childP(x), argsItems(g, k1, xs, from), false);
    }
    case DocKind::Above: bad(fill ? "fill1 Above" : "sep1 Above");
    case DocKind::Beside: bad(fill ? "fill1 Beside" : "sep1 Beside");
  }
  return x;
}
H sep1Node(bool g, const H& x, I64 k, const ItemsBox* xs, std::size_t from) {
  return sepOrFill1Node(false, g, x, k, xs, from);
}
H fill1Node(bool g, const H& x, I64 k, const ItemsBox* xs, std::size_t from) {
  return sepOrFill1Node(true, g, x, k, xs, from);
}

bool flatStarts(bool g, const ItemsBox* xs, std::size_t from);
H listUnion(H first, const Args& a);

H sepNBNode(bool g, const H& x, I64 k, const ItemsBox* xs, std::size_t from) {
  switch (kindOf(x)) {
    case DocKind::Nest: return on(Op::SepNB, childP(x), argsItems(g, k, xs, from));
    case DocKind::Empty: {
      // remaining items whose one-line layout starts with text: the union at once, its
      // first alternative deferred (the printer often decides without it)
      if (flatStarts(g, xs, from)) return listUnion(step(Op::SepFlat, H(), argsItems(g, k, xs, from)), argsItems(g, k, xs, from));
      H h = on(Op::OneLiner, on(Op::NilBeside, reducedChain(false, g, xs, from), argsG(g)), Args());
      return on(Op::MkUnionV, h, argsItems(g, k, xs, from));
    }
    default: return sep1Node(g, x, k, xs, from);
  }
}

H fillItems(bool g, const ItemsBox* xs, std::size_t from) {
  if (from >= xs->items.size()) return H();
  return on(Op::Fill1, reduce(fromDoc(item(xs, from).get())), argsItems(g, 0, xs, from + 1));
}

H fillDeferred(bool g, const ItemsBox* xs, std::size_t from) {
  return step(Op::FillItems, H(), argsItems(g, 0, xs, from));
}

// The text items of a short one-line reading, with the spaces before them.
class TextSink {
public:
  static constexpr std::size_t kCap = 32;
  FlatR put(const Details& s, bool space) noexcept {
    if (s.width > kFlatBig || s.width < -kFlatBig || n_ + 2 > kCap) return FlatR::Unknown;
    if (space) items_[n_++] = &spaceText();
    items_[n_++] = &s;
    return FlatR::Some;
  }
  // The items as text cells before `rest`, and the budget k less their widths.
  H chain(H rest) const {
    for (std::size_t j = n_; j-- > 0;) rest = textItem(items_[j], std::move(rest));
    return rest;
  }
  I64 after(I64 k) const noexcept {
    for (std::size_t j = 0; j < n_; ++j) k = ssub(k, items_[j]->width);
    return k;
  }

private:
  const Details* items_[kCap];
  std::size_t n_ = 0;
};

// The first alternative of fill's union at item i, when the item's one-line layout can be
// read from the shared document: its text items laid out at once, then the fill of the
// items after it. It is what the steps make of the item (reduced, on one line, its top
// nest dropped, filled in after a space when g), without reducing it. Empty when the
// reading gives no text or no answer.
H fillFlatFirst(bool g, I64 k, const ItemsBox* xs, std::size_t i) {
  TextSink sink;
  FlatReader<TextSink> read(sink, false);
  if (read.doc(item(xs, i).get()) != FlatR::Some) return H();
  H h = sink.chain(step(Op::FillNB, H(), argsItems(g, sink.after(k), xs, i + 1)));
  return g ? textItem(&spaceText(), std::move(h)) : h;
}

// The first alternative of sep's union after the first item, when the remaining items'
// one-line layout can be read from the shared document: their text items laid out at once,
// after a space when g. It is what the steps make of them (joined, reduced, on one line),
// without reducing them. Empty when the reading gives no text or no answer.
// Whether the one-line reading of the items from `from` (after a space when g) finds text
// before anything it cannot read.
class FirstTextSink {
public:
  FlatR put(const Details&, bool) noexcept { return FlatR::Over; }
};
bool flatStarts(bool g, const ItemsBox* xs, std::size_t from) {
  FirstTextSink sink;
  FlatReader<FirstTextSink> read(sink, g);
  return read.list(xs, from, g, true) == FlatR::Over;
}

H sepFlatFirst(bool g, const ItemsBox* xs, std::size_t from) {
  TextSink sink;
  FlatReader<TextSink> read(sink, g);
  if (read.list(xs, from, g, true) != FlatR::Some) return H();
  return sink.chain(H());
}

H fillNBNode(bool g, const H& x, I64 k, const ItemsBox* xs, std::size_t from) {
  switch (kindOf(x)) {
    case DocKind::Nest: return on(Op::FillNB, childP(x), argsItems(g, k, xs, from));
    case DocKind::Empty: {
      std::size_t i = from;
      while (i < xs->items.size() && !item(xs, i)) ++i;  // empty items are skipped
      if (i >= xs->items.size()) return H();
      I64 k1 = g ? ssub(k, 1) : k;
      if (H flat = fillFlatFirst(g, k1, xs, i); !flat.empty()) {
        Args v = argsItems(g, k, xs, i);
        v.v = true;
        return on(Op::MkUnionV, flat, std::move(v));
      }
      H y1 = on(Op::OneLiner, reduce(fromDoc(item(xs, i).get())), Args());
      H y1s = on(Op::StripNest, y1, Args());
      H h = on(Op::NilBeside, on(Op::Fill1, y1s, argsItems(g, k1, xs, i + 1)), argsG(g));
      Args v = argsItems(g, k, xs, i);
      v.v = true;
      return on(Op::MkUnionV, h, std::move(v));
    }
    default: return fill1Node(g, x, k, xs, from);
  }
}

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
