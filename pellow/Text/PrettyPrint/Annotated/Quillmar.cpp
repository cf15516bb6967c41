// The compiled core of the pretty-printer: reduction of documents, separators and fill,
// layout selection and printing, for every annotation type at once.
//
// Every step that needs the top node of a deferred part goes through `onDoc`: while the
// part is computed and the direct-call depth is small the step runs at once, otherwise it
// becomes a cell that declares the part as its dependency. Cells are forced by
// zelbase::Lazy's iterative walker, so no chain of documents, however long or deep, turns
// into a deep C++ recursion.

#include "pellow/Text/PrettyPrint/Annotated/Quillmar.hpp"

#include "zelbase/BigNum.hpp"
#include "zelbase/Show.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace pellow::Text::PrettyPrint::Annotated::Quillmar {

// ---------------------------------------------------------------------------------------
// Text items

TextDetails TextDetails::Chr(char32_t c) {
  TextDetails t;
  t.kind_ = Kind::Chr;
  t.chr_ = c;
  return t;
}
TextDetails TextDetails::Str(std::string s) {
  TextDetails t;
  t.kind_ = Kind::Str;
  t.str_ = zelbase::Ref<const StrBox>(new StrBox(std::move(s)));
  return t;
}
TextDetails TextDetails::PStr(std::string s) {
  TextDetails t;
  t.kind_ = Kind::PStr;
  t.str_ = zelbase::Ref<const StrBox>(new StrBox(std::move(s)));
  return t;
}
TextDetails TextDetails::StrRun(std::int64_t n, char c) {
  TextDetails t;
  t.kind_ = Kind::Str;
  t.chr_ = static_cast<unsigned char>(c);
  t.run_ = n > 0 ? n : 0;
  return t;
}

void appendUtf8(char32_t c, std::string& out) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  zelbase::text::encodeUtf8(c, out);
}

std::int64_t codePoints(const std::string& s) noexcept {
  std::int64_t n = 0;
  for (unsigned char b : s)
    if ((b & 0xC0) != 0x80) ++n;
  return n;
}

void TextDetails::appendTo(std::string& out) const {
  if (kind_ == Kind::Chr) {
    appendUtf8(chr_, out);
  } else if (str_) {
    out += str_->s;
  } else {
    out.append(static_cast<std::size_t>(run_), static_cast<char>(chr_));
  }
}

std::string TextDetails::string() const {
  std::string s;
  appendTo(s);
  return s;
}

bool operator==(const TextDetails& a, const TextDetails& b) {
  if (a.kind_ != b.kind_) return false;
  if (a.kind_ == TextDetails::Kind::Chr) return a.chr_ == b.chr_;
  if (a.str_ && b.str_) return a.str_->s == b.str_->s;
  if (!a.str_ && !b.str_ && a.chr_ == b.chr_) return a.run_ == b.run_;
  return a.string() == b.string();
}

namespace core {

namespace {

using I64 = std::int64_t;
constexpr I64 kMax = std::numeric_limits<I64>::max();
constexpr I64 kMin = std::numeric_limits<I64>::min();

// Saturating column arithmetic.
I64 sadd(I64 a, I64 b) noexcept {
  I64 r;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kMax : kMin;
  return r;
}
I64 ssub(I64 a, I64 b) noexcept {
  I64 r;
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? kMax : kMin;
  return r;
}

// ---- the trampoline

thread_local int tDepth = 0;
constexpr int kDirectDepth = 48;

struct DepthGuard {
  DepthGuard() noexcept { ++tDepth; }
  ~DepthGuard() { --tDepth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

// k(top node of x), at once when x is computed and the direct depth allows, else deferred
// with x as the declared dependency.
template <class K>
LDoc onDoc(const LDoc& x, K k) {
  if (x.isEvaluated() && tDepth < kDirectDepth) {
    DepthGuard g;
    return LDoc(k(x.force()));
  }
  return LDoc::apply([k = std::move(k)](const DocRef& d) -> LDoc { return LDoc(k(d)); }, x);
}

// k(top node of x), always deferred.
template <class K>
LDoc later(const LDoc& x, K k) {
  return LDoc::apply([k = std::move(k)](const DocRef& d) -> LDoc { return LDoc(k(d)); }, x);
}

// k(top node of x) for the rest after a text item: deferred, except that an empty rest
// that is already known is handed to k at once. Only steps whose work on the empty
// document is a few nodes (no client code, no error) use this.
template <class K>
LDoc laterRest(const LDoc& x, K k) {
  if (x.isReady() && !x.force() && tDepth < kDirectDepth) {
    DepthGuard g;
    return k(DocRef());
  }
  return later(x, std::move(k));
}

// A text item whose rest is known to be empty: the steps that keep such an item as it is
// (layout selection, one-line restriction) return the node itself.
inline bool lastTextItem(const Node& x) noexcept { return x.p.isReady() && !x.p.force(); }

// ---- node builders

DocRef node(DocKind kind) {
  auto* n = new Node;
  n->kind = kind;
  return DocRef(n);
}

const DocRef& noDocNode() {
  // Shared constants are never destroyed: they outlive every thread's release queue.
  static const DocRef& d = *new DocRef(node(DocKind::NoDoc));
  return d;
}

Details noAnnot(TextDetails t, I64 w) {
  Details d;
  d.kind = Details::Kind::NoAnnot;
  d.text = std::move(t);
  d.width = w;
  return d;
}

[[noreturn]] void bad(const char* msg) { zelbase::raise(msg); }

}  // namespace

DocRef Empty() { return DocRef(); }
DocRef NoDoc() { return noDocNode(); }
Node::Node(DocKind kd, bool g, std::int64_t n, LDoc&& p0, LDoc&& q0)
    : kind(kd), gap(g), k(n), p(std::move(p0)), q(std::move(q0)) {}
Node::Node(const Details& s0, LDoc&& p0) : kind(DocKind::TextBeside), s(s0), p(std::move(p0)) {}
Node::Node(Details&& s0, LDoc&& p0) : kind(DocKind::TextBeside), s(std::move(s0)), p(std::move(p0)) {}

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

LDoc reduceL(const LDoc& d);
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

bool isBesideOrAbove(DocKind k) { return k == DocKind::Beside || k == DocKind::Above; }

LDoc deferReduce(const LDoc& q) {
  if (q.isEvaluated() && !isBesideOrAbove(kindOf(q.force()))) return q;
  return later(q, [](const DocRef& x) { return reduceNode(x); });
}

LDoc reduceL(const LDoc& d) {
  return onDoc(d, [](const DocRef& x) { return reduceNode(x); });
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
struct ItemsBox : zelbase::RefCounted {
  explicit ItemsBox(std::vector<DocRef> ds) : items(std::move(ds)) {}
  std::vector<DocRef> items;
};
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

LDoc sep1Node(bool g, const DocRef& x, I64 k, const Items& ys);
LDoc sepNBNode(bool g, const DocRef& x, I64 k, const Items& ys);
LDoc fill1Node(bool g, const DocRef& x, I64 k, const Items& ys);
LDoc fillNBNode(bool g, const DocRef& x, I64 k, const Items& ys);

LDoc sepItems(bool g, const Items& ys) {
  if (ys.empty()) return LDoc();
  Items rest = ys.tail();
  return onDoc(reduceL(LDoc(ys.head())), [g, rest](const DocRef& x) { return sep1Node(g, x, 0, rest); });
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
    case DocKind::TextBeside: {
      I64 k1 = ssub(k, detailWidth(x->s));
      return LDoc(TextBeside(x->s, later(x->p, [g, k1, ys](const DocRef& d) { return sepNBNode(g, d, k1, ys); })));
    }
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
  return onDoc(reduceL(LDoc(ys.head())), [g, rest](const DocRef& x) { return fill1Node(g, x, 0, rest); });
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
    case DocKind::TextBeside: {
      I64 k1 = ssub(k, detailWidth(x->s));
      return LDoc(TextBeside(x->s, later(x->p, [g, k1, ys](const DocRef& d) { return fillNBNode(g, d, k1, ys); })));
    }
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

// ---- layout selection

LDoc getNode(I64 r, I64 w, const DocRef& x);
LDoc get1Node(I64 r, I64 w, I64 sl, const DocRef& x);

// Whether the first line of d fits in n columns. The answer is needed as soon as the
// choice is, so the pending parts of the first line are forced here while the direct-call
// depth allows; beyond it the test continues in a cell that declares the pending part.
// The walk reads the layout through d, which the caller keeps alive.
zelbase::Lazy<bool> fitsL(I64 n, const LDoc& d0) {
  const LDoc* d = &d0;
  for (;;) {
    if (n < 0) return false;
    if (!d->isEvaluated()) {
      if (tDepth >= kDirectDepth)
        return zelbase::Lazy<bool>::apply(
            [n](const DocRef& x) -> zelbase::Lazy<bool> { return fitsL(n, LDoc(x)); }, *d);
      DepthGuard g;
      (void)d->force();
    }
    const Node* x = d->force().get();
    switch (x ? x->kind : DocKind::Empty) {
      case DocKind::Empty:
      case DocKind::NilAbove: return true;
      case DocKind::NoDoc: return false;
      case DocKind::TextBeside:
        n = ssub(n, detailWidth(x->s));
        d = &x->p;
        break;
      case DocKind::Union: bad("fits Union");
      case DocKind::Nest: bad("fits Nest");
      case DocKind::Beside: bad("fits Beside");
      case DocKind::Above: bad("fits Above");
    }
  }
}

// p' if it fits, else k(top node of q); p' is the very layout the test examined.
template <class K>
LDoc choose(zelbase::Lazy<bool> fits, LDoc p1, const LDoc& q, K k) {
  if (fits.isEvaluated()) return fits.force() ? std::move(p1) : onDoc(q, std::move(k));
  return LDoc::apply([p1 = std::move(p1), q, k = std::move(k)](bool ok) -> LDoc { return ok ? p1 : onDoc(q, k); },
                     std::move(fits));
}

LDoc getNode(I64 r, I64 w, const DocRef& x) {
  switch (kindOf(x)) {
    case DocKind::Empty:
    case DocKind::NoDoc: return LDoc(x);
    case DocKind::NilAbove:
      return LDoc(NilAbove(later(x->p, [r, w](const DocRef& d) { return getNode(r, w, d); })));
    case DocKind::TextBeside: {
      if (lastTextItem(*x)) return LDoc(x);
      I64 sl = detailWidth(x->s);
      return LDoc(TextBeside(x->s, laterRest(x->p, [r, w, sl](const DocRef& d) { return get1Node(r, w, sl, d); })));
    }
    case DocKind::Nest: {
      I64 w1 = ssub(w, x->k);
      return LDoc(Nest(x->k, later(x->p, [r, w1](const DocRef& d) { return getNode(r, w1, d); })));
    }
    case DocKind::Union: {
      LDoc p1 = later(x->p, [r, w](const DocRef& d) { return getNode(r, w, d); });
      zelbase::Lazy<bool> fits = fitsL(std::min(w, r), p1);
      return choose(std::move(fits), std::move(p1), x->q, [r, w](const DocRef& d) { return getNode(r, w, d); });
    }
    case DocKind::Beside: bad("best get Beside");
    case DocKind::Above: bad("best get Above");
  }
  return LDoc(x);
}

LDoc get1Node(I64 r, I64 w, I64 sl, const DocRef& x) {
  switch (kindOf(x)) {
    case DocKind::Empty:
    case DocKind::NoDoc: return LDoc(x);
    case DocKind::NilAbove: {
      I64 w1 = ssub(w, sl);
      return LDoc(NilAbove(later(x->p, [r, w1](const DocRef& d) { return getNode(r, w1, d); })));
    }
    case DocKind::TextBeside: {
      if (lastTextItem(*x)) return LDoc(x);
      I64 sl1 = sadd(sl, detailWidth(x->s));
      return LDoc(TextBeside(x->s, laterRest(x->p, [r, w, sl1](const DocRef& d) { return get1Node(r, w, sl1, d); })));
    }
    case DocKind::Nest:
      return onDoc(x->p, [r, w, sl](const DocRef& d) { return get1Node(r, w, sl, d); });
    case DocKind::Union: {
      LDoc p1 = later(x->p, [r, w, sl](const DocRef& d) { return get1Node(r, w, sl, d); });
      zelbase::Lazy<bool> fits = fitsL(ssub(std::min(w, r), sl), p1);
      return choose(std::move(fits), std::move(p1), x->q,
                    [r, w, sl](const DocRef& d) { return get1Node(r, w, sl, d); });
    }
    case DocKind::Beside: bad("best get1 Beside");
    case DocKind::Above: bad("best get1 Above");
  }
  return LDoc(x);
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

DocRef hcat(std::vector<DocRef> ds) { return chainFrom(false, false, makeItems(std::move(ds))); }
DocRef hsep(std::vector<DocRef> ds) { return chainFrom(false, true, makeItems(std::move(ds))); }
DocRef vcat(std::vector<DocRef> ds) { return chainFrom(true, false, makeItems(std::move(ds))); }
DocRef sep(std::vector<DocRef> ds) { return sepItems(true, makeItems(std::move(ds))).force(); }
DocRef cat(std::vector<DocRef> ds) { return sepItems(false, makeItems(std::move(ds))).force(); }
DocRef fsep(std::vector<DocRef> ds) { return fillItems(true, makeItems(std::move(ds))).force(); }
DocRef fcat(std::vector<DocRef> ds) { return fillItems(false, makeItems(std::move(ds))).force(); }

DocRef nest(std::int64_t k, const DocRef& p) { return mkNestL(k, reduceL(LDoc(p))).force(); }

DocRef hang(const DocRef& d1, std::int64_t n, const DocRef& d2) {
  Items ys = makeItems({nest(n, d2)});
  return onDoc(reduceL(LDoc(d1)), [ys](const DocRef& x) { return sep1Node(true, x, 0, ys); }).force();
}

DocRef bracket(const DocRef& open, const DocRef& p, const DocRef& close) {
  if (!p) return Beside(LDoc(open), false, LDoc(close));
  return Beside(LDoc(Beside(LDoc(open), false, LDoc(p))), false, LDoc(close));
}

DocRef annotate(LAnnot a, const DocRef& d) {
  Details end;
  end.kind = Details::Kind::AnnotEnd;
  end.annot = std::move(a);
  LDoc tail(TextBeside(std::move(end), LDoc()));
  return TextBeside(Details{}, later(LDoc(d), [tail](const DocRef& x) {
                      return besideL(reduceNode(x), false, tail);
                    }));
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

bool nonEmptySet(const DocRef& p0) {
  DocRef p = p0;
  for (;;) {
    switch (kindOf(p)) {
      case DocKind::NoDoc: return false;
      case DocKind::Union:
      case DocKind::Empty:
      case DocKind::NilAbove: return true;
      case DocKind::TextBeside:
      case DocKind::Nest: {
        DocRef next = p->p.force();
        p = std::move(next);
        break;
      }
      case DocKind::Above: bad("nonEmptySet Above");
      case DocKind::Beside: bad("nonEmptySet Beside");
    }
  }
}

DocRef first(const DocRef& p, const DocRef& q) { return nonEmptySet(p) ? p : q; }

DocRef fmap(const DocRef& d, zelbase::Ref<const AnnotMapper> f) { return fmapNode(d, f).force(); }

void rnf(const DocRef& d, const std::function<void(const Annot&)>& annot) {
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

// ---------------------------------------------------------------------------------------
// Rendering

std::int64_t ribbonWidth(std::int64_t lineLength, float ribbonsPerLine) noexcept {
  if (!(ribbonsPerLine > 0.0f) || !std::isfinite(ribbonsPerLine)) return lineLength;
  float q = static_cast<float>(lineLength) / ribbonsPerLine;
  if (!std::isfinite(q)) return lineLength;
  // round to the nearest integer, ties to even
  double x = static_cast<double>(q);
  double fl = std::floor(x);
  double diff = x - fl;
  double r = diff > 0.5 ? fl + 1 : diff < 0.5 ? fl : (std::fmod(fl, 2.0) == 0.0 ? fl : fl + 1);
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return lineLength;
  return static_cast<std::int64_t>(r);
}

namespace {

// Prints a union-free layout in page or zig-zag mode.
void display(Mode mode, I64 lineLength, I64 ribbon, LDoc cur, DetailSink& sink) {
  const I64 gap = ssub(lineLength, ribbon);
  const I64 shift = gap / 2;
  const bool zigzag = mode == Mode::ZigZagMode && shift > 0;
  Details slashes, backslashes;
  if (zigzag) {
    slashes = noAnnot(TextDetails::StrRun(shift, '/'), shift);
    backslashes = noAnnot(TextDetails::StrRun(shift, '\\'), shift);
  }
  const Details& nl = newlineText();
  I64 k = 0;
  bool lineStart = true;
  // The node being printed; the start is let go so that printed parts are freed as the
  // printing goes on.
  DocRef node = cur.force();
  cur = LDoc();
  for (;;) {
    const Node* x = node.get();
    if (lineStart) {
      switch (x ? x->kind : DocKind::Empty) {
        case DocKind::Nest: k = sadd(k, x->k); break;
        case DocKind::Empty: return;
        case DocKind::NilAbove:
          if (!sink.put(nl)) return;
          break;
        case DocKind::TextBeside:
          if (zigzag && (k >= gap || k < 0)) {
            if (!sink.put(nl) || !sink.put(k >= gap ? slashes : backslashes) || !sink.put(nl)) return;
            k = k >= gap ? ssub(k, shift) : sadd(k, shift);
          }
          if (!sink.put(noAnnot(TextDetails::StrRun(k, ' '), k))) return;
          if (!sink.put(x->s)) return;
          k = sadd(k, detailWidth(x->s));
          lineStart = false;
          break;
        case DocKind::Union: bad("display lay Union");
        case DocKind::NoDoc: bad("display lay NoDoc");
        case DocKind::Beside: bad("display lay Beside");
        case DocKind::Above: bad("display lay Above");
      }
    } else {
      switch (x ? x->kind : DocKind::Empty) {
        case DocKind::NilAbove:
          if (!sink.put(nl)) return;
          lineStart = true;
          break;
        case DocKind::TextBeside:
          if (!sink.put(x->s)) return;
          k = sadd(k, detailWidth(x->s));
          break;
        case DocKind::Nest: break;
        case DocKind::Empty: return;
        case DocKind::Union: bad("display lay2 Union");
        case DocKind::NoDoc: bad("display lay2 NoDoc");
        case DocKind::Beside: bad("display lay2 Beside");
        case DocKind::Above: bad("display lay2 Above");
      }
    }
    DocRef next = x->p.force();
    node = std::move(next);
  }
}

// Prints a reduced document without indentation, resolving unions by a fixed rule.
void easyDisplay(const Details& br, bool takeFirst, LDoc cur, DetailSink& sink) {
  DocRef node = cur.force();
  cur = LDoc();
  for (;;) {
    const Node* x = node.get();
    const LDoc* next = nullptr;
    switch (x ? x->kind : DocKind::Empty) {
      case DocKind::Union:
        if (takeFirst) next = nonEmptySet(x->p.force()) ? &x->p : &x->q;
        else next = &x->q;
        break;
      case DocKind::Nest: next = &x->p; break;
      case DocKind::Empty: return;
      case DocKind::NilAbove:
        if (!sink.put(br)) return;
        next = &x->p;
        break;
      case DocKind::TextBeside:
        if (!sink.put(x->s)) return;
        next = &x->p;
        break;
      case DocKind::NoDoc: bad("easyDisplay: NoDoc");
      case DocKind::Beside: bad("easyDisplay Beside");
      case DocKind::Above: bad("easyDisplay Above");
    }
    DocRef n = next->force();
    node = std::move(n);
  }
}

}  // namespace

void renderDetails(Mode mode, std::int64_t lineLength, float ribbonsPerLine, const DocRef& d,
                   DetailSink& sink) {
  switch (mode) {
    case Mode::OneLineMode: easyDisplay(spaceText(), false, reduceL(LDoc(d)), sink); return;
    case Mode::LeftMode: easyDisplay(newlineText(), true, reduceL(LDoc(d)), sink); return;
    case Mode::PageMode:
    case Mode::ZigZagMode: {
      I64 r = ribbonWidth(lineLength, ribbonsPerLine);
      I64 w = mode == Mode::PageMode ? lineLength : kMax;
      LDoc chosen = onDoc(reduceL(LDoc(d)), [r, w](const DocRef& x) { return getNode(r, w, x); });
      display(mode, lineLength, r, std::move(chosen), sink);
      return;
    }
  }
}

std::vector<Details> collectDetails(Mode mode, std::int64_t lineLength, float ribbonsPerLine,
                                    const DocRef& d) {
  struct Sink final : DetailSink {
    bool put(const Details& x) override {
      out.push_back(x);
      return true;
    }
    std::vector<Details> out;
  } sink;
  renderDetails(mode, lineLength, ribbonsPerLine, d, sink);
  return std::move(sink.out);
}

namespace {
struct StringSink final : DetailSink {
  explicit StringSink(std::string& o) : out(o) {}
  bool put(const Details& x) override {
    if (x.kind == Details::Kind::NoAnnot) x.text.appendTo(out);
    return true;
  }
  std::string& out;
};
}  // namespace

std::string renderStyle(Mode mode, std::int64_t lineLength, float ribbonsPerLine, const DocRef& d) {
  std::string out;
  StringSink sink(out);
  renderDetails(mode, lineLength, ribbonsPerLine, d, sink);
  return out;
}

void renderAppend(const DocRef& d, std::string& out) {
  StringSink sink(out);
  renderDetails(Mode::PageMode, 100, 1.5f, d, sink);
}

std::pair<std::string, std::vector<RawSpan>> renderSpans(const DocRef& d) {
  struct Sink final : DetailSink {
    bool put(const Details& x) override {
      switch (x.kind) {
        case Details::Kind::NoAnnot:
          x.text.appendTo(out);
          offset = sadd(offset, x.width);
          break;
        case Details::Kind::AnnotStart:
          open.push_back(spans.size());
          spans.push_back(RawSpan{offset, 0, LAnnot()});
          break;
        case Details::Kind::AnnotEnd:
          // an end without a start before it is dropped
          if (!open.empty()) {
            RawSpan& s = spans[open.back()];
            open.pop_back();
            s.length = ssub(offset, s.start);
            s.annot = *x.annot;
          }
          break;
      }
      return true;
    }
    std::string out;
    I64 offset = 0;
    std::vector<std::size_t> open;
    std::vector<RawSpan> spans;
  } sink;
  renderDetails(Mode::PageMode, 100, 1.5f, d, sink);
  if (!sink.open.empty()) zelbase::raise("renderSpans: stack underflow");
  return {std::move(sink.out), std::move(sink.spans)};
}

void renderDecorated(const DocRef& d, DecorateSink& sink) {
  std::vector<Details> ds = collectDetails(Mode::PageMode, 100, 1.5f, d);
  // Match every start with the nearest unmatched end after it, walking from the end.
  std::vector<std::size_t> match(ds.size(), 0);
  std::vector<std::size_t> ends;
  for (std::size_t i = ds.size(); i-- > 0;) {
    if (ds[i].kind == Details::Kind::AnnotEnd) {
      ends.push_back(i);
    } else if (ds[i].kind == Details::Kind::AnnotStart) {
      if (ends.empty()) zelbase::raise("renderDecorated: stack underflow");
      match[i] = ends.back();
      ends.pop_back();
    }
  }
  for (std::size_t i = 0; i < ds.size(); ++i) {
    switch (ds[i].kind) {
      case Details::Kind::AnnotStart: sink.start(*ds[match[i]].annot); break;
      case Details::Kind::AnnotEnd: sink.end(*ds[i].annot); break;
      case Details::Kind::NoAnnot: sink.text(ds[i].text); break;
    }
  }
}

}  // namespace core

// ---------------------------------------------------------------------------------------
// Numbers

std::string showInteger(const mpz_class& n) { return zelbase::show(n); }
std::string showFloat(float x) { return zelbase::show(x); }
std::string showDouble(double x) { return zelbase::show(x); }
std::string showRational(const mpq_class& x) { return zelbase::show(x); }

Doc<> int_(std::int64_t n) { return text(zelbase::show(n)); }
Doc<> integer(const mpz_class& n) { return text(showInteger(n)); }
Doc<> float_(float x) { return text(showFloat(x)); }
Doc<> double_(double x) { return text(showDouble(x)); }
Doc<> rational(const mpq_class& x) { return text(showRational(x)); }

}  // namespace pellow::Text::PrettyPrint::Annotated::Quillmar

// ---------------------------------------------------------------------------------------
// Text forms

namespace pellow::Text::PrettyPrint::Annotated::Quillmar {

void showCharLiteral(char32_t c, std::string& out) { zelbase::text::showCharLiteral(c, out); }
void showStringLiteral(const std::string& s, std::string& out) { zelbase::text::showLitString(s, out); }

std::string showMode(Mode m) {
  switch (m) {
    case Mode::PageMode: return "PageMode";
    case Mode::ZigZagMode: return "ZigZagMode";
    case Mode::LeftMode: return "LeftMode";
    case Mode::OneLineMode: return "OneLineMode";
  }
  return "PageMode";
}

void showsPrecStyle(int d, const Style& s, std::string& out) {
  if (d >= 11) out += '(';
  out.append("Style {mode = ");
  out.append(showMode(s.mode));
  out.append(", lineLength = ");
  out.append(std::to_string(s.lineLength));
  out.append(", ribbonsPerLine = ");
  out.append(showFloat(s.ribbonsPerLine));
  out.push_back('}');
  if (d >= 11) out += ')';
}

void showsPrecTextDetails(int d, const TextDetails& t, std::string& out) {
  if (d >= 11) out += '(';
  switch (t.kind()) {
    case TextDetails::Kind::Chr:
      out += "Chr ";
      showCharLiteral(t.chr(), out);
      break;
    case TextDetails::Kind::Str:
      out += "Str ";
      showStringLiteral(t.string(), out);
      break;
    case TextDetails::Kind::PStr:
      out += "PStr ";
      showStringLiteral(t.string(), out);
      break;
  }
  if (d >= 11) out += ')';
}

}  // namespace pellow::Text::PrettyPrint::Annotated::Quillmar
