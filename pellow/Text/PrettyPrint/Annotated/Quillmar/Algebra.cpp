// The document type and its combinators: the node constructors, the atoms, the reduction
// of `<>` and `$$` chains, the separators (sep, cat, hang) and fill, the one-line
// restriction, mapping over annotations, and the combinators that head their result with
// the recipe the renderer reads.
//
// Representation: each step reads the top node of a deferred part and builds the nodes of
// its result, with the parts after them deferred (zelbase::Lazy cells that declare their
// dependency), so a document is computed only as far as it is read and each part once.
// Recursion: every step that needs the top node of a deferred part goes through `onDoc`:
// while the part is computed and the direct-call depth is small the step runs at once,
// otherwise it becomes a cell that declares the part as its dependency. Cells are forced by
// zelbase::Lazy's iterative walker, so no chain of documents, however long or deep, turns
// into a deep C++ recursion. `rnf` walks with an explicit stack.

#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Core.hpp"
#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Internal/Common.hpp"

#include <unordered_set>

namespace pellow::Text::PrettyPrint::Annotated::Quillmar::core {

using namespace detail;

DocRef Empty() { return DocRef(); }
DocRef NoDoc() { return noDocNode(); }
Node::Node(DocKind kd, bool g, std::int64_t n, LDoc&& p0, LDoc&& q0) : kind(kd), gap(g), p(std::move(p0)) {
  if (hasQ(kd)) ::new (static_cast<void*>(&q)) LDoc(std::move(q0));
  else
    k = kd == DocKind::Nest ? n : 0;
}
Node::Node(const Details& s0, LDoc&& p0) : kind(DocKind::TextBeside), p(std::move(p0)), s(s0) {}
Node::Node(Details&& s0, LDoc&& p0) : kind(DocKind::TextBeside), p(std::move(p0)), s(std::move(s0)) {}
Node::Node(const Node& o) : zelbase::RefCounted(), kind(o.kind), gap(o.gap), p(o.p) {
  if (kind == DocKind::TextBeside) ::new (static_cast<void*>(&s)) Details(o.s);
  else if (hasQ(kind))
    ::new (static_cast<void*>(&q)) LDoc(o.q);
  else
    k = o.k;
}
Node::~Node() {
  if (kind == DocKind::TextBeside) s.~Details();
  else if (hasQ(kind))
    q.~LDoc();
}

DocRef NilAbove(LDoc d) { return DocRef(new Node(DocKind::NilAbove, false, 0, std::move(d), LDoc())); }
DocRef TextBeside(const Details& s, LDoc d) { return DocRef(new Node(s, std::move(d))); }
DocRef TextBeside(Details&& s, LDoc d) { return DocRef(new Node(std::move(s), std::move(d))); }
DocRef Nest(std::int64_t k, LDoc d) { return DocRef(new Node(DocKind::Nest, false, k, std::move(d), LDoc())); }
DocRef Union(LDoc p, LDoc q) { return DocRef(new Node(DocKind::Union, false, 0, std::move(p), std::move(q))); }
DocRef Beside(LDoc p, bool g, LDoc q) {
  return DocRef(new Node(DocKind::Beside, g, 0, std::move(p), std::move(q)));
}
DocRef Above(LDoc p, bool g, LDoc q) {
  return DocRef(new Node(DocKind::Above, g, 0, std::move(p), std::move(q)));
}

const Details& spaceText() {
  static const Details& d = *new Details(noAnnot(TextDetails::Chr(U' '), 1));
  return d;
}
const Details& newlineText() {
  static const Details& d = *new Details(noAnnot(TextDetails::Chr(U'\n'), 1));
  return d;
}

const DocRef& charDoc(char c) {
  static const std::vector<DocRef>& table = *[] {
    auto* t0 = new std::vector<DocRef>(128);
    auto& t = *t0;
    for (int i = 0; i < 128; ++i) t[i] = TextBeside(noAnnot(TextDetails::Chr(char32_t(i)), 1), LDoc());
    return t0;
  }();
  return table[static_cast<unsigned char>(c) & 0x7F];
}

// ---------------------------------------------------------------------------------------
// Atoms

DocRef chr(char32_t c) {
  if (c < 128) return charDoc(static_cast<char>(c));
  return TextBeside(noAnnot(TextDetails::Chr(c), 1), LDoc());
}
DocRef text(std::string s) {
  I64 w = codePoints(s);
  return TextBeside(noAnnot(TextDetails::Str(std::move(s)), w), LDoc());
}
DocRef ptext(std::string s) {
  I64 w = codePoints(s);
  return TextBeside(noAnnot(TextDetails::PStr(std::move(s)), w), LDoc());
}
DocRef sizedText(std::int64_t n, std::string s) {
  return TextBeside(noAnnot(TextDetails::Str(std::move(s)), n), LDoc());
}
DocRef zeroWidthText(std::string s) { return sizedText(0, std::move(s)); }

// ---------------------------------------------------------------------------------------
// Composition algebra

namespace {

LDoc reduceNode(const DocRef& x);
LDoc besideL(const LDoc& p, bool g, LDoc q);
LDoc besideNode(const DocRef& x, bool g, const LDoc& q);
LDoc nilBesideL(bool g, const LDoc& p);
LDoc aboveL(const LDoc& p, bool g, LDoc q);
LDoc aboveNode(const DocRef& x, bool g, const LDoc& q);
LDoc aboveNestNode(const DocRef& x, bool g, I64 k, const LDoc& q);
LDoc nilAboveNestL(bool g, I64 k, const LDoc& q);
LDoc mkNestL(I64 k, const LDoc& p);
LDoc oneLinerL(const LDoc& p);
LDoc oneLinerNode(const DocRef& x);

LDoc deferReduce(const LDoc& q) {
  if (q.isEvaluated() && !isBesideOrAbove(kindOf(q.force()))) return q;
  return later(q, [](const DocRef& x) { return reduceNode(x); });
}

LDoc reduceNode(const DocRef& x) {
  switch (kindOf(x)) {
    case DocKind::Beside: return besideL(x->p, x->gap, deferReduce(x->q));
    case DocKind::Above: return aboveL(x->p, x->gap, deferReduce(x->q));
    default: return LDoc(x);
  }
}

LDoc besideL(const LDoc& p, bool g, LDoc q) {
  return onDoc(p, [g, q = std::move(q)](const DocRef& x) { return besideNode(x, g, q); });
}

LDoc besideNode(const DocRef& x, bool g, const LDoc& q) {
  switch (kindOf(x)) {
    case DocKind::NoDoc: return LDoc(x);
    case DocKind::Union: {
      auto k = [g, q](const DocRef& d) { return besideNode(d, g, q); };
      LDoc l = later(x->p, k);
      return LDoc(Union(std::move(l), later(x->q, std::move(k))));
    }
    case DocKind::Empty: return q;
    case DocKind::Nest: return LDoc(Nest(x->k, besideL(x->p, g, q)));
    case DocKind::Beside:
      if (x->gap == g) {
        // re-associate a chain of the same operator to the right
        return besideL(x->p, g, besideL(x->q, g, q));
      }
      return onDoc(reduceNode(x), [g, q](const DocRef& r) { return besideNode(r, g, q); });
    case DocKind::Above:
      return onDoc(reduceNode(x), [g, q](const DocRef& r) { return besideNode(r, g, q); });
    case DocKind::NilAbove: return LDoc(NilAbove(besideL(x->p, g, q)));
    case DocKind::TextBeside:
      return LDoc(TextBeside(x->s, laterRest(x->p, [g, q](const DocRef& p1) {
                               return p1 ? besideNode(p1, g, q) : nilBesideL(g, q);
                             })));
  }
  return LDoc(x);
}

LDoc nilBesideL(bool g, const LDoc& p) {
  return onDoc(p, [g](const DocRef& x) -> LDoc {
    switch (kindOf(x)) {
      case DocKind::Empty: return LDoc(x);
      case DocKind::Nest: return nilBesideL(g, x->p);
      default: return g ? LDoc(TextBeside(spaceText(), LDoc(x))) : LDoc(x);
    }
  });
}

LDoc aboveL(const LDoc& p, bool g, LDoc q) {
  return onDoc(p, [g, q = std::move(q)](const DocRef& x) { return aboveNode(x, g, q); });
}

LDoc aboveNode(const DocRef& x, bool g, const LDoc& q) {
  switch (kindOf(x)) {
    case DocKind::Above: {
      LDoc rest = later(x->q, [g, q](const DocRef& q1) { return aboveNode(q1, g, q); });
      return aboveL(x->p, x->gap, std::move(rest));
    }
    case DocKind::Beside:
      return onDoc(reduceNode(x), [g, q](const DocRef& r) { return aboveNestNode(r, g, 0, q); });
    default: return aboveNestNode(x, g, 0, q);
  }
}

LDoc aboveNestNode(const DocRef& x, bool g, I64 k, const LDoc& q) {
  switch (kindOf(x)) {
    case DocKind::NoDoc: return LDoc(x);
    case DocKind::Union: {
      auto f = [g, k, q](const DocRef& d) { return aboveNestNode(d, g, k, q); };
      LDoc l = later(x->p, f);
      return LDoc(Union(std::move(l), later(x->q, std::move(f))));
    }
    case DocKind::Empty: return mkNestL(k, q);
    case DocKind::Nest: {
      I64 k1 = ssub(k, x->k);
      return LDoc(Nest(x->k, later(x->p, [g, k1, q](const DocRef& d) { return aboveNestNode(d, g, k1, q); })));
    }
    case DocKind::NilAbove:
      return LDoc(NilAbove(later(x->p, [g, k, q](const DocRef& d) { return aboveNestNode(d, g, k, q); })));
    case DocKind::TextBeside: {
      I64 k1 = ssub(k, detailWidth(x->s));
      return LDoc(TextBeside(x->s, laterRest(x->p, [g, k1, q](const DocRef& p1) {
                               return p1 ? aboveNestNode(p1, g, k1, q) : nilAboveNestL(g, k1, q);
                             })));
    }
    case DocKind::Above: bad("aboveNest Above");
    case DocKind::Beside: bad("aboveNest Beside");
  }
  return LDoc(x);
}

DocRef mkNestNow(I64 k, const DocRef& x) {
  switch (kindOf(x)) {
    case DocKind::NoDoc:
    case DocKind::Empty: return x;
    default: return k == 0 ? x : Nest(k, LDoc(x));
  }
}

LDoc nilAboveNestL(bool g, I64 k, const LDoc& q) {
  return onDoc(q, [g, k](const DocRef& x) -> LDoc {
    switch (kindOf(x)) {
      case DocKind::Empty: return LDoc(x);
      case DocKind::Nest: return nilAboveNestL(g, sadd(k, x->k), x->p);
      default:
        if (!g && k > 0) return LDoc(TextBeside(noAnnot(TextDetails::StrRun(k, ' '), k), LDoc(x)));
        return LDoc(NilAbove(LDoc(mkNestNow(k, x))));
    }
  });
}

LDoc mkNestL(I64 k, const LDoc& p) {
  return onDoc(p, [k](const DocRef& x) -> LDoc {
    if (kindOf(x) == DocKind::Nest) return mkNestL(sadd(k, x->k), x->p);
    return LDoc(mkNestNow(k, x));
  });
}

LDoc oneLinerL(const LDoc& p) {
  return onDoc(p, [](const DocRef& x) { return oneLinerNode(x); });
}

LDoc oneLinerNode(const DocRef& x) {
  auto f = [](const DocRef& d) { return oneLinerNode(d); };
  switch (kindOf(x)) {
    case DocKind::NoDoc:
    case DocKind::Empty: return LDoc(x);
    case DocKind::NilAbove: return LDoc(noDocNode());
    case DocKind::TextBeside:
      if (lastTextItem(*x)) return LDoc(x);
      return LDoc(TextBeside(x->s, laterRest(x->p, f)));
    case DocKind::Nest: return LDoc(Nest(x->k, later(x->p, f)));
    case DocKind::Union: return oneLinerL(x->p);
    case DocKind::Above: bad("oneLiner Above");
    case DocKind::Beside: bad("oneLiner Beside");
  }
  return LDoc(x);
}

LDoc mkUnionL(const LDoc& p, const LDoc& q) {
  return onDoc(p, [q](const DocRef& x) -> LDoc {
    if (kindOf(x) == DocKind::Empty) return LDoc(x);
    return LDoc(Union(LDoc(x), q));
  });
}

// ---- lists

// The items from position `from` of a shared list.
struct Items {
  zelbase::Ref<const ItemsBox> box;
  std::size_t from = 0;
  bool empty() const noexcept { return from >= box->items.size(); }
  const DocRef& head() const { return box->items[from]; }
  Items tail() const { return Items{box, from + 1}; }
};

Items makeItems(std::vector<DocRef> ds) {
  return Items{zelbase::Ref<const ItemsBox>(new ItemsBox(std::move(ds))), 0};
}

// The right-nested chain of hcat/hsep (Beside) or vcat (Above) from `from`, empty items
// dropped; the chain after each item is deferred.
DocRef chainFrom(bool vertical, bool g, const Items& xs) {
  const auto& v = xs.box->items;
  std::size_t i = xs.from;
  while (i < v.size() && !v[i]) ++i;
  if (i >= v.size()) return DocRef();
  std::size_t j = i + 1;
  while (j < v.size() && !v[j]) ++j;
  if (j >= v.size()) return v[i];
  Items rest{xs.box, j};
  LDoc r = LDoc::defer([vertical, g, rest] { return chainFrom(vertical, g, rest); });
  return vertical ? Above(LDoc(v[i]), false, std::move(r)) : Beside(LDoc(v[i]), g, std::move(r));
}

// onDoc(reduceL(LDoc(d)), k): a document with no join at its top is its own reduction, so
// k takes it at once, without the ready cells around it (their counts are atomic).
template <class K>
LDoc onReduced(const DocRef& d, K&& k) {
  if (!isBesideOrAbove(kindOf(d)) && tDepth < kDirectDepth) {
    DepthGuard guard;
    return k(d);
  }
  return onDoc(reduceL(LDoc(d)), std::forward<K>(k));
}

LDoc sep1Node(bool g, const DocRef& x, I64 k, const Items& ys);
LDoc sepNBNode(bool g, const DocRef& x, I64 k, const Items& ys);
LDoc fill1Node(bool g, const DocRef& x, I64 k, const Items& ys);
LDoc fillNBNode(bool g, const DocRef& x, I64 k, const Items& ys);

// An item that is a last text item joined by `<>` to a computed part that is no join, no
// nest and not empty (as `punctuate` makes them): its reduction is that text item with the
// part as its rest, read here without making the reduced node. False for any other item.
bool textThenPart(const DocRef& d, const Details*& s, const DocRef*& rest) {
  if (!d || d->kind != DocKind::Beside || d->recipe || d->gap || !d->p.isEvaluated() || !d->q.isEvaluated())
    return false;
  const DocRef& a = d->p.force();
  const DocRef& b = d->q.force();
  if (!a || a->kind != DocKind::TextBeside || !lastTextItem(*a)) return false;
  if (!b || isBesideOrAbove(b->kind) || b->kind == DocKind::Nest) return false;
  s = &a->s;
  rest = &b;
  return true;
}

// sep1 and fill1 of a text item s with the rest p.
LDoc sep1Text(bool g, const Details& s, const LDoc& p, I64 k, const Items& ys) {
  I64 k1 = ssub(k, detailWidth(s));
  return LDoc(TextBeside(s, later(p, [g, k1, ys](const DocRef& d) { return sepNBNode(g, d, k1, ys); })));
}
LDoc fill1Text(bool g, const Details& s, const LDoc& p, I64 k, const Items& ys) {
  I64 k1 = ssub(k, detailWidth(s));
  return LDoc(TextBeside(s, later(p, [g, k1, ys](const DocRef& d) { return fillNBNode(g, d, k1, ys); })));
}

LDoc sepItems(bool g, const Items& ys) {
  if (ys.empty()) return LDoc();
  Items rest = ys.tail();
  const Details* s;
  const DocRef* part;
  if (tDepth < kDirectDepth && textThenPart(ys.head(), s, part)) {
    DepthGuard guard;
    return sep1Text(g, *s, LDoc(*part), 0, rest);
  }
  return onReduced(ys.head(), [g, rest = std::move(rest)](const DocRef& x) { return sep1Node(g, x, 0, rest); });
}

// reduceDoc (vcat ys), deferred.
LDoc vcatReduced(const Items& ys) {
  return LDoc::defer([ys] { return reduceL(LDoc(chainFrom(true, false, ys))); });
}

LDoc sep1Node(bool g, const DocRef& x, I64 k, const Items& ys) {
  switch (kindOf(x)) {
    case DocKind::NoDoc: return LDoc(x);
    case DocKind::Union: {
      LDoc v = vcatReduced(ys);
      return LDoc(Union(later(x->p, [g, k, ys](const DocRef& d) { return sep1Node(g, d, k, ys); }),
                        later(x->q, [k, v](const DocRef& d) { return aboveNestNode(d, false, k, v); })));
    }
    case DocKind::Empty: return mkNestL(k, sepItems(g, ys));
    case DocKind::Nest: {
      I64 k1 = ssub(k, x->k);
      return LDoc(Nest(x->k, later(x->p, [g, k1, ys](const DocRef& d) { return sep1Node(g, d, k1, ys); })));
    }
    case DocKind::NilAbove: {
      LDoc v = vcatReduced(ys);
      return LDoc(NilAbove(later(x->p, [k, v](const DocRef& d) { return aboveNestNode(d, false, k, v); })));
    }
    case DocKind::TextBeside: return sep1Text(g, x->s, x->p, k, ys);
    case DocKind::Above: bad("sep1 Above");
    case DocKind::Beside: bad("sep1 Beside");
  }
  return LDoc(x);
}

LDoc sepNBNode(bool g, const DocRef& x, I64 k, const Items& ys) {
  switch (kindOf(x)) {
    case DocKind::Nest:
      return onDoc(x->p, [g, k, ys](const DocRef& d) { return sepNBNode(g, d, k, ys); });
    case DocKind::Empty: {
      LDoc rest(chainFrom(false, g, ys));
      LDoc h = oneLinerL(nilBesideL(g, reduceL(rest)));
      LDoc v = LDoc::defer([k, ys] { return nilAboveNestL(false, k, reduceL(LDoc(chainFrom(true, false, ys)))); });
      return mkUnionL(h, v);
    }
    default: return sep1Node(g, x, k, ys);
  }
}

LDoc fillItems(bool g, const Items& ys) {
  if (ys.empty()) return LDoc();
  Items rest = ys.tail();
  const Details* s;
  const DocRef* part;
  if (tDepth < kDirectDepth && textThenPart(ys.head(), s, part)) {
    DepthGuard guard;
    return fill1Text(g, *s, LDoc(*part), 0, rest);
  }
  return onReduced(ys.head(), [g, rest = std::move(rest)](const DocRef& x) { return fill1Node(g, x, 0, rest); });
}

LDoc fillDeferred(bool g, const Items& ys) {
  return LDoc::defer([g, ys] { return fillItems(g, ys); });
}

LDoc fill1Node(bool g, const DocRef& x, I64 k, const Items& ys) {
  switch (kindOf(x)) {
    case DocKind::NoDoc: return LDoc(x);
    case DocKind::Union: {
      LDoc f = fillDeferred(g, ys);
      return LDoc(Union(later(x->p, [g, k, ys](const DocRef& d) { return fill1Node(g, d, k, ys); }),
                        later(x->q, [k, f](const DocRef& d) { return aboveNestNode(d, false, k, f); })));
    }
    case DocKind::Empty: return mkNestL(k, fillItems(g, ys));
    case DocKind::Nest: {
      I64 k1 = ssub(k, x->k);
      return LDoc(Nest(x->k, later(x->p, [g, k1, ys](const DocRef& d) { return fill1Node(g, d, k1, ys); })));
    }
    case DocKind::NilAbove: {
      LDoc f = fillDeferred(g, ys);
      return LDoc(NilAbove(later(x->p, [k, f](const DocRef& d) { return aboveNestNode(d, false, k, f); })));
    }
    case DocKind::TextBeside: return fill1Text(g, x->s, x->p, k, ys);
    case DocKind::Above: bad("fill1 Above");
    case DocKind::Beside: bad("fill1 Beside");
  }
  return LDoc(x);
}

LDoc fillNBNode(bool g, const DocRef& x, I64 k, const Items& ys0) {
  switch (kindOf(x)) {
    case DocKind::Nest:
      return onDoc(x->p, [g, k, ys0](const DocRef& d) { return fillNBNode(g, d, k, ys0); });
    case DocKind::Empty: {
      Items ys = ys0;
      while (!ys.empty() && !ys.head()) ys = ys.tail();  // empty items are skipped
      if (ys.empty()) return LDoc();
      I64 k1 = g ? ssub(k, 1) : k;
      Items rest = ys.tail();
      LDoc y1 = oneLinerL(reduceL(LDoc(ys.head())));
      LDoc y1s = onDoc(y1, [](const DocRef& d) { return kindOf(d) == DocKind::Nest ? d->p : LDoc(d); });
      LDoc h = nilBesideL(g, onDoc(y1s, [g, k1, rest](const DocRef& d) { return fill1Node(g, d, k1, rest); }));
      LDoc v = LDoc::defer([g, k, ys] { return nilAboveNestL(false, k, fillItems(g, ys)); });
      return mkUnionL(h, v);
    }
    default: return fill1Node(g, x, k, ys0);
  }
}

// ---- annotations

LDoc fmapNode(const DocRef& x, const zelbase::Ref<const AnnotMapper>& f) {
  auto m = [f](const DocRef& d) { return fmapNode(d, f); };
  switch (kindOf(x)) {
    case DocKind::Empty:
    case DocKind::NoDoc: return LDoc(x);
    case DocKind::NilAbove: return LDoc(NilAbove(later(x->p, m)));
    case DocKind::TextBeside: {
      Details s = x->s;
      if (s.kind == Details::Kind::AnnotEnd)
        s.annot = LAnnot::apply([f](const Annot& a) { return f->apply(a); }, *s.annot);
      return LDoc(TextBeside(std::move(s), laterRest(x->p, m)));
    }
    case DocKind::Nest: return LDoc(Nest(x->k, later(x->p, m)));
    case DocKind::Union: return LDoc(Union(later(x->p, m), later(x->q, m)));
    case DocKind::Beside: return LDoc(Beside(later(x->p, m), x->gap, later(x->q, m)));
    case DocKind::Above: return LDoc(Above(later(x->p, m), x->gap, later(x->q, m)));
  }
  return LDoc(x);
}

}  // namespace

LDoc detail::reduceL(const LDoc& d) {
  return onDoc(d, [](const DocRef& x) { return reduceNode(x); });
}

// ---------------------------------------------------------------------------------------
// Public operations of the core

DocRef besideOp(const DocRef& p, bool g, const DocRef& q) {
  if (!q) return p;
  if (!p) return q;
  return Beside(LDoc(p), g, LDoc(q));
}
DocRef aboveOp(const DocRef& p, bool g, const DocRef& q) {
  if (!q) return p;
  if (!p) return q;
  return Above(LDoc(p), g, LDoc(q));
}

namespace {

// The head node with the recipe of the combinator that made it; the empty document stays
// the null reference. A head that was just made and is referred to by nothing else takes
// the recipe itself; one that is shared (an item, a constant) is copied.
DocRef withRecipe(DocRef head, Recipe* r) {
  zelbase::Ref<const Recipe> recipe(r);
  if (!head) return head;
  if (!head->recipe && head->soleReference()) {
    const_cast<Node&>(*head).recipe = std::move(recipe);
    return head;
  }
  auto* n = new Node(*head);
  n->recipe = std::move(recipe);
  return DocRef(n);
}

// The top node of a deferred part, the part itself let go (a computed value is moved out,
// so it is not counted again).
DocRef takeHead(LDoc&& l) {
  DocRef head = std::move(l).force();
  l = LDoc();
  return head;
}

Recipe* recipe(Recipe::Kind kind) {
  auto* r = new Recipe;
  r->kind = kind;
  return r;
}

DocRef chainDoc(bool vertical, bool g, std::vector<DocRef> ds) {
  Items xs = makeItems(std::move(ds));
  Recipe* r = recipe(Recipe::Kind::Chain);
  r->vertical = vertical;
  r->g = g;
  r->items = xs.box;
  return withRecipe(chainFrom(vertical, g, xs), r);
}

DocRef listDoc(Recipe::Kind kind, bool g, std::vector<DocRef> ds) {
  Items xs = makeItems(std::move(ds));
  Recipe* r = recipe(kind);
  r->g = g;
  r->items = xs.box;
  return withRecipe(takeHead(kind == Recipe::Kind::Sep ? sepItems(g, xs) : fillItems(g, xs)), r);
}

}  // namespace

DocRef hcat(std::vector<DocRef> ds) { return chainDoc(false, false, std::move(ds)); }
DocRef hsep(std::vector<DocRef> ds) { return chainDoc(false, true, std::move(ds)); }
DocRef vcat(std::vector<DocRef> ds) { return chainDoc(true, false, std::move(ds)); }
DocRef sep(std::vector<DocRef> ds) { return listDoc(Recipe::Kind::Sep, true, std::move(ds)); }
DocRef cat(std::vector<DocRef> ds) { return listDoc(Recipe::Kind::Sep, false, std::move(ds)); }
DocRef fsep(std::vector<DocRef> ds) { return listDoc(Recipe::Kind::Fill, true, std::move(ds)); }
DocRef fcat(std::vector<DocRef> ds) { return listDoc(Recipe::Kind::Fill, false, std::move(ds)); }

DocRef nest(std::int64_t k, const DocRef& p) {
  // A reduced top other than a nest: the result is that nest node itself, and the renderer
  // reads it as it reads any node (no recipe, no step).
  if (k != 0 && p && !isBesideOrAbove(p->kind) && p->kind != DocKind::Nest && p->kind != DocKind::NoDoc)
    return Nest(k, LDoc(p));
  Recipe* r = recipe(Recipe::Kind::Nest);
  r->k = k;
  r->a = p;
  return withRecipe(takeHead(mkNestL(k, reduceL(LDoc(p)))), r);
}

DocRef hang(const DocRef& d1, std::int64_t n, const DocRef& d2) {
  // the one item is moved in (a list made from braces would copy it and count it twice)
  std::vector<DocRef> one;
  one.reserve(1);
  one.push_back(nest(n, d2));
  Items ys = makeItems(std::move(one));
  Recipe* r = recipe(Recipe::Kind::Hang);
  r->a = d1;
  r->items = ys.box;
  return withRecipe(
      takeHead(onReduced(d1, [ys = std::move(ys)](const DocRef& x) { return sep1Node(true, x, 0, ys); })),
      r);
}

DocRef bracket(const DocRef& open, const DocRef& p, const DocRef& close) {
  if (!p) return Beside(LDoc(open), false, LDoc(close));
  return Beside(LDoc(Beside(LDoc(open), false, LDoc(p))), false, LDoc(close));
}

DocRef annotate(LAnnot a, const DocRef& d) {
  Details end;
  end.kind = Details::Kind::AnnotEnd;
  end.annot = std::move(a);
  Recipe* r = recipe(Recipe::Kind::Annotate);
  r->a = d;
  DocRef endNode = TextBeside(std::move(end), LDoc());
  r->end = endNode;
  LDoc tail(std::move(endNode));
  return withRecipe(TextBeside(Details{}, later(LDoc(d), [tail](const DocRef& x) {
                                 return besideL(reduceNode(x), false, tail);
                               })),
                    r);
}

std::vector<DocRef> punctuate(const DocRef& p, const std::vector<DocRef>& ds) {
  std::vector<DocRef> out;
  out.reserve(ds.size());
  for (std::size_t i = 0; i < ds.size(); ++i)
    out.push_back(i + 1 < ds.size() ? besideOp(ds[i], false, p) : ds[i]);
  return out;
}

DocRef reduceDoc(const DocRef& d) { return reduceL(LDoc(d)).force(); }
DocRef mkNest(std::int64_t k, const DocRef& p) { return mkNestL(k, LDoc(p)).force(); }
DocRef mkUnion(const DocRef& p, const DocRef& q) { return p ? Union(LDoc(p), LDoc(q)) : p; }
DocRef oneLiner(const DocRef& p) { return oneLinerL(LDoc(p)).force(); }

bool nonEmptySet(const DocRef& p) {
  return nonEmptyWalk(
      p, [](const DocRef& d) { return kindOf(d); }, [](const DocRef& d) { return d->p.force(); });
}

DocRef first(const DocRef& p, const DocRef& q) { return nonEmptySet(p) ? p : q; }

DocRef fmap(const DocRef& d, zelbase::Ref<const AnnotMapper> f) { return fmapNode(d, f).force(); }

void rnf(const DocRef& d, const zelbase::Function<void(const Annot&)>& annot) {
  std::vector<DocRef> stack{d};
  std::unordered_set<const Node*> seen;
  while (!stack.empty()) {
    DocRef x = std::move(stack.back());
    stack.pop_back();
    if (!x || !seen.insert(x.get()).second) continue;
    if (x->kind == DocKind::TextBeside) {
      const Details& s = x->s;
      if (s.kind == Details::Kind::NoAnnot) (void)s.text.string();
      if (s.kind == Details::Kind::AnnotEnd) annot(s.annot->force());
    }
    // push q first so that p is walked first
    switch (x->kind) {
      case DocKind::Union:
      case DocKind::Beside:
      case DocKind::Above: stack.push_back(x->q.force()); [[fallthrough]];
      case DocKind::NilAbove:
      case DocKind::TextBeside:
      case DocKind::Nest: stack.push_back(x->p.force()); break;
      default: break;
    }
  }
}

}  // namespace pellow::Text::PrettyPrint::Annotated::Quillmar::core
