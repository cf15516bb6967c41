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
#include <cstring>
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
TextDetails TextDetails::makeString(Kind k, std::string&& s) {
  TextDetails t;
  t.kind_ = k;
  if (s.size() <= kInPlace) {
    t.inPlace_ = true;
    t.length_ = static_cast<std::uint8_t>(s.size());
    std::memcpy(t.text_, s.data(), s.size());
  } else {
    t.str_ = zelbase::Ref<const StrBox>(new StrBox(std::move(s)));
  }
  return t;
}
TextDetails TextDetails::Str(std::string s) { return makeString(Kind::Str, std::move(s)); }
TextDetails TextDetails::PStr(std::string s) { return makeString(Kind::PStr, std::move(s)); }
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
  } else if (isString()) {
    out += view();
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
  if (a.isString() && b.isString()) return a.view() == b.view();
  if (!a.isString() && !b.isString() && a.chr_ == b.chr_) return a.run_ == b.run_;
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

[[gnu::tls_model("initial-exec")]] thread_local int tDepth = 0;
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

// Whether the reduced document d has a layout: walks down text items and nests. kind(d)
// reads the top of d, down(d) gives its child with its top computed.
template <class D, class KindOf, class Down>
bool nonEmptyWalk(D d, KindOf kind, Down down) {
  for (;;) {
    switch (kind(d)) {
      case DocKind::NoDoc: return false;
      case DocKind::Union:
      case DocKind::Empty:
      case DocKind::NilAbove: return true;
      case DocKind::TextBeside:
      case DocKind::Nest: {
        D next = down(d);
        d = std::move(next);
        break;
      }
      case DocKind::Above: bad("nonEmptySet Above");
      case DocKind::Beside: bad("nonEmptySet Beside");
    }
  }
}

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
  auto* n = new Node;
  n->kind = head->kind;
  n->gap = head->gap;
  n->k = head->k;
  n->s = head->s;
  n->p = head->p;
  n->q = head->q;
  n->recipe = std::move(recipe);
  return DocRef(n);
}

// The top node of a deferred part, the part itself let go.
DocRef takeHead(LDoc&& l) {
  DocRef head = l.force();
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
  Recipe* r = recipe(Recipe::Kind::Nest);
  r->k = k;
  r->a = p;
  return withRecipe(takeHead(mkNestL(k, reduceL(LDoc(p)))), r);
}

DocRef hang(const DocRef& d1, std::int64_t n, const DocRef& d2) {
  Items ys = makeItems({nest(n, d2)});
  Recipe* r = recipe(Recipe::Kind::Hang);
  r->a = d1;
  r->items = ys.box;
  return withRecipe(takeHead(onDoc(reduceL(LDoc(d1)), [ys](const DocRef& x) { return sep1Node(true, x, 0, ys); })), r);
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
  r->end = end;
  LDoc tail(TextBeside(std::move(end), LDoc()));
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
  return nonEmptyWalk(p, [](const DocRef& d) { return kindOf(d); }, [](const DocRef& d) { return d->p.force(); });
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

// The zig-zag markers: a line that starts with text at or beyond the gap between line
// length and ribbon moves left by the shift after a line of '/'; one that starts below 0
// moves right after a line of '\'.
struct ZigZag {
  ZigZag(Mode mode, I64 lineLength, I64 ribbon)
      : gap(ssub(lineLength, ribbon)), shift(gap / 2), on(mode == Mode::ZigZagMode && shift > 0) {
    if (on) {
      slashes = noAnnot(TextDetails::StrRun(shift, '/'), shift);
      backslashes = noAnnot(TextDetails::StrRun(shift, '\\'), shift);
    }
  }
  // Writes the markers a line starting at k needs and moves k; false when the sink stops.
  template <class Sink>
  bool mark(I64& k, Sink& sink) const {
    if (!on || (k < gap && k >= 0)) return true;
    const Details& nl = newlineText();
    if (!sink.put(nl) || !sink.put(k >= gap ? slashes : backslashes) || !sink.put(nl)) return false;
    k = k >= gap ? ssub(k, shift) : sadd(k, shift);
    return true;
  }
  I64 gap;
  I64 shift;
  bool on;
  Details slashes, backslashes;
};

// Prints a union-free layout in page or zig-zag mode.
void display(Mode mode, I64 lineLength, I64 ribbon, LDoc cur, DetailSink& sink) {
  const ZigZag zz(mode, lineLength, ribbon);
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
          if (!zz.mark(k, sink)) return;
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

namespace {
namespace eng {

struct Cell;

// A reduced or unreduced document seen by the renderer: null is Empty; otherwise a node of
// the shared document (borrowed: the caller keeps the document alive), or a cell.
class H {
public:
  H() noexcept = default;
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
  Follow,         // the value of the dependency
  Slow,           // a deferred part of the shared document
  Recipe,         // the result of a combinator, from its recipe
  Reduce,
  Beside,         // beside(x, g, q)
  BesideRest,     // after a text item: beside(x, g, q), or nilBeside(g, q) when x is empty
  NilBeside,      // nilBeside(g, x)
  Above,          // above(x, g, q)
  AboveNest,      // aboveNest(x, g, k, q)
  AboveNestRest,  // after a text item: aboveNest(x, g, k, q), or nilAboveNest(g, k, q)
  NilAboveNest,   // nilAboveNest(g, k, x)
  MkNest,         // mkNest(k, x)
  OneLiner,
  MkUnion,        // mkUnion(x, q)
  MkUnionV,       // mkUnion(x, q) with q the step SepVertical (FillVertical when `v`) on the items
  Chain,          // the list chain from an item on
  ReducedChain,   // reduce of that chain, without the chain's own nodes
  Sep1,
  SepNB,
  SepVertical,    // nilAboveNest(false, k, reduce(vcat items))
  VcatReduced,    // reduce(vcat items)
  FillItems,
  Fill1,
  FillNB,
  FillVertical,   // nilAboveNest(false, k, fill items)
  StripNest,      // the child of a Nest, anything else as it is
  AnnotRest,      // beside(reduce x, false, the end marker)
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
  Op op = Op::Follow;             // a step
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

H step(Op op, H dep, Args&& a) {
  return H::adopt(new (cellMemory()) Cell(op, std::move(dep), std::move(a)));
}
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

H step(Op op, H dep, const Args& a) {
  Args b = a;
  return step(op, std::move(dep), std::move(b));
}

const Details& annotStartText() {
  static const Details& d = *new Details();
  return d;
}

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
H textThen(const H& x, Op op, const H& dep, Args&& a, bool emptyAtOnce) {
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

H reduce(const H& d) { return on(Op::Reduce, d, Args()); }

H reduceNode(const H& x) {
  switch (kindOf(x)) {
    case DocKind::Beside:
    case DocKind::Above: {
      H q = childQ(x);
      H rq;
      if (!pending(q) && !isBesideOrAbove(kindOf(headOf(q)))) rq = headOf(q);
      else if (pending(q) && q.cell()->op == Op::Chain) rq = step(Op::ReducedChain, H(), q.cell()->a);
      else rq = later(Op::Reduce, q, Args());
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

H sepNBNode(bool g, const H& x, I64 k, const ItemsBox* xs, std::size_t from) {
  switch (kindOf(x)) {
    case DocKind::Nest: return on(Op::SepNB, childP(x), argsItems(g, k, xs, from));
    case DocKind::Empty: {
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

H fillNBNode(bool g, const H& x, I64 k, const ItemsBox* xs, std::size_t from) {
  switch (kindOf(x)) {
    case DocKind::Nest: return on(Op::FillNB, childP(x), argsItems(g, k, xs, from));
    case DocKind::Empty: {
      std::size_t i = from;
      while (i < xs->items.size() && !item(xs, i)) ++i;  // empty items are skipped
      if (i >= xs->items.size()) return H();
      I64 k1 = g ? ssub(k, 1) : k;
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
      a.ptr = &r.end;
      return textItem(&annotStartText(), later(Op::AnnotRest, fromDoc(r.a.get()), std::move(a)));
    }
  }
  return H();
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
    case Op::MkUnionV: {
      if (kindOf(x) == DocKind::Empty) return x;
      H u = node(DocKind::Union, x);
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
    else spill_.push_back(c);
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
  else t->restPending = false;
  return nullptr;
}

// The head of h: forces the steps it needs with an explicit stack.
H forceSlow(const H& h);
[[gnu::always_inline]] inline H force(const H& h) {
  if (!pending(h)) return headOf(h);
  return forceSlow(h);
}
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
      H x = headOf(t->p);
      next = settle(t, run(t->op, x, t->a));
    }
    if (next) stack.push(next);
  }
  return headOf(h);
}

bool nonEmptySetH(const H& p) {
  return nonEmptyWalk(force(p), [](const H& d) { return kindOf(d); }, [](const H& d) { return force(childP(d)); });
}

// ---- printing

template <class Sink>
bool putItem(Sink& sink, const H& x) {
  if (!x.isCell()) return sink.put(x.node()->s);
  const Cell* c = x.cell();
  if (c->s) return sink.put(*c->s);
  return sink.put(noAnnot(TextDetails::StrRun(c->blanks, ' '), c->blanks));
}

// ---- layout selection while printing
//
// The printer walks the reduced document and resolves every union where it meets it, as the
// selection would: the first alternative when the first line of its layout fits, else the
// second. `Sel` is the selection's state: at the start of a line the width w left after the
// indentation, within a line also the width sl of the text placed after the indentation.

struct Sel {
  bool inLine = false;
  I64 w = 0;
  I64 sl = 0;
};

inline I64 budget(const Sel& s, I64 r) noexcept { return s.inLine ? ssub(std::min(s.w, r), s.sl) : std::min(s.w, r); }
inline bool sameSel(const Sel& a, const Sel& b) noexcept { return a.inLine == b.inLine && a.w == b.w && a.sl == b.sl; }

// Whether the first line of a union's first alternative is known to be wider than n without
// laying it out. The line of a sep's first alternative starts with the remaining items on
// one line; that is read from the shared document for the parts the combinators built of
// text (texts, `<>`/`<+>`, horizontal chains, sep, fill, hang, nest): their one-line layout
// is their texts with the spaces of `<+>`, empty parts dropped. Any other part (a vertical
// composition, an annotation, a reduced node, a deferred part) ends the reading with no
// answer, and so does a deep nesting. The first alternative fails the fit test exactly when
// some prefix of its first line is wider than n; a prefix found here is such a prefix, and no
// union or fault lies before it, so the test's answer is known.
class FlatWalk {
public:
  enum class R : std::uint8_t { Empty, Some, Over, Unknown };
  explicit FlatWalk(I64 limit, bool space) noexcept : n_(limit), pending_(space) {}

  // The items from `from` joined by spaces when g; `emitted` when text came before them.
  R list(const ItemsBox* xs, std::size_t from, bool g, bool emitted) {
    bool any = false;
    for (std::size_t i = from; i < xs->items.size(); ++i) {
      const Node* d = xs->items[i].get();
      if (!d) continue;
      R r = joined(d, g && (emitted || any));
      if (r == R::Over || r == R::Unknown) return r;
      if (r == R::Some) any = true;
    }
    return any ? R::Some : R::Empty;
  }

private:
  // d after a space owed when it has text.
  R joined(const Node* d, bool space) {
    if (!space) return doc(d);
    const bool saved = pending_;
    pending_ = true;
    R r = doc(d);
    if (r == R::Empty) pending_ = saved;
    return r;
  }
  R atom(I64 w) noexcept {
    // widths far from the line's scale are left to the test (it saturates step by step)
    if (w > kBig || w < -kBig || sum_ > kBig || sum_ < -kBig) return R::Unknown;
    if (pending_) {
      pending_ = false;
      sum_ = sadd(sum_, 1);
      if (sum_ > n_) return R::Over;
    }
    sum_ = sadd(sum_, w);
    return sum_ > n_ ? R::Over : R::Some;
  }
  R doc(const Node* d) {
    if (!d) return R::Empty;
    if (depth_ >= kDepth) return R::Unknown;
    ++depth_;
    R r = body(d);
    --depth_;
    return r;
  }
  R body(const Node* d) {
    if (d->recipe) {
      const Recipe& rc = *d->recipe;
      switch (rc.kind) {
        case Recipe::Kind::Chain:
          if (rc.vertical) return R::Unknown;
          return list(rc.items.get(), 0, rc.g, false);
        case Recipe::Kind::Sep:
        case Recipe::Kind::Fill: return list(rc.items.get(), 0, rc.g, false);
        case Recipe::Kind::Hang: {
          R a = doc(rc.a.get());
          if (a == R::Over || a == R::Unknown) return a;
          R b = list(rc.items.get(), 0, true, a == R::Some);
          if (b == R::Over || b == R::Unknown) return b;
          return a == R::Some || b == R::Some ? R::Some : R::Empty;
        }
        case Recipe::Kind::Nest: return doc(rc.a.get());
        case Recipe::Kind::Annotate: return R::Unknown;
      }
      return R::Unknown;
    }
    switch (d->kind) {
      case DocKind::TextBeside:
        if (d->s.kind != Details::Kind::NoAnnot || !d->p.isReady() || d->p.force()) return R::Unknown;
        return atom(d->s.width);
      case DocKind::Beside: {
        if (!d->p.isEvaluated() || !d->q.isEvaluated()) return R::Unknown;
        R a = doc(d->p.force().get());
        if (a == R::Over || a == R::Unknown) return a;
        R b = joined(d->q.force().get(), d->gap && a == R::Some);
        if (b == R::Over || b == R::Unknown) return b;
        return a == R::Some || b == R::Some ? R::Some : R::Empty;
      }
      default: return R::Unknown;
    }
  }

  static constexpr int kDepth = 64;
  static constexpr I64 kBig = I64(1) << 40;
  I64 n_;
  I64 sum_ = 0;
  bool pending_;
  int depth_ = 0;
};

bool flatExceeds(const H& u, I64 n) {
  if (!u.isCell() || !u.cell()->flatSrc) return false;
  if (n < 0) return true;
  const Cell* c = u.cell();
  FlatWalk w(n, c->flatG);
  return w.list(static_cast<const ItemsBox*>(c->a.ptr), c->a.from, c->flatG, true) == FlatWalk::R::Over;
}

// A union cell remembers its choice for one selection state (in its unused fields).
bool recalled(const H& u, const Sel& s, bool& first) noexcept {
  if (!u.isCell() || !u.cell()->fitKnown) return false;
  const Cell* c = u.cell();
  if (!sameSel(Sel{c->selInLine, c->selW, c->selSl}, s)) return false;
  first = c->fitFirst;
  return true;
}
void remember(const H& u, const Sel& s, bool first) noexcept {
  if (!u.isCell()) return;
  Cell* c = u.cell();
  c->fitKnown = true;
  c->selInLine = s.inLine;
  c->selW = s.w;
  c->selSl = s.sl;
  c->fitFirst = first;
}

// The selection's state after the text item x.
inline void afterText(Sel& s, I64 width) noexcept {
  if (s.inLine) {
    s.sl = sadd(s.sl, width);
  } else {
    s.inLine = true;
    s.sl = width;
  }
}

// Whether the first line of the layout the selection makes of x (in state s) fits in n
// columns. A union met on the way is resolved first (its own test, at its own budget);
// when that budget is the one left here, the two tests are one walk. Explicit stack.
bool fits(I64 n, Sel s, H x, I64 r) {
  struct Frame {
    H u;         // the union being resolved
    Sel sel;     // the state at the union
    I64 n;       // the budget left at the union
    bool same;   // its own budget was the one left: the walks are one
  };
  std::vector<Frame> stack;
  bool result;
  for (;;) {
    // walk until the first line is decided
    for (;;) {
      if (n < 0) {
        result = false;
        break;
      }
      x = force(x);
      const DocKind kind = kindOf(x);
      if (kind == DocKind::Empty || kind == DocKind::NilAbove) {
        result = true;
        break;
      }
      if (kind == DocKind::NoDoc) {
        result = false;
        break;
      }
      if (kind == DocKind::TextBeside) {
        const I64 wd = widthOf(x);
        n = ssub(n, wd);
        afterText(s, wd);
        x = childP(x);
        continue;
      }
      if (kind == DocKind::Nest) {
        if (!s.inLine) bad("fits Nest");
        x = childP(x);
        continue;
      }
      if (kind == DocKind::Union) {
        bool first;
        if (recalled(x, s, first)) {
          x = first ? childP(x) : childQ(x);
          continue;
        }
        const I64 own = budget(s, r);
        if (flatExceeds(x, own)) {
          // its first alternative does not fit: the line goes on with the second
          remember(x, s, false);
          x = childQ(x);
          continue;
        }
        stack.push_back(Frame{x, s, n, own == n});
        n = own;
        x = childP(x);
        continue;
      }
      bad(kind == DocKind::Beside ? (s.inLine ? "best get1 Beside" : "best get Beside")
                                  : (s.inLine ? "best get1 Above" : "best get Above"));
    }
    // hand the result to the union it decides
    for (;;) {
      if (stack.empty()) return result;
      Frame f = std::move(stack.back());
      stack.pop_back();
      remember(f.u, f.sel, result);
      if (f.same && result) continue;  // the first alternative fits, and so does this line
      s = f.sel;
      n = f.n;
      x = result ? childP(f.u) : childQ(f.u);
      break;
    }
  }
}

// The alternative of union u the selection takes in state s.
H choose(const H& u, const Sel& s, I64 r) {
  bool first;
  if (!recalled(u, s, first)) {
    const I64 n = budget(s, r);
    first = !flatExceeds(u, n) && fits(n, s, childP(u), r);
    remember(u, s, first);
  }
  return first ? childP(u) : childQ(u);
}

template <class Sink>
void display(Mode mode, I64 lineLength, I64 ribbon, I64 width, H cur, Sink& sink) {
  const ZigZag zz(mode, lineLength, ribbon);
  const Details& nl = newlineText();
  I64 k = 0;
  bool lineStart = true;
  Sel sel{false, width, 0};
  H x = force(cur);
  cur = H();
  for (;;) {
    H next;
    const DocKind kind = kindOf(x);
    if (kind == DocKind::Union) {
      next = choose(x, sel, ribbon);
    } else if (lineStart) {
      switch (kind) {
        case DocKind::Nest:
          k = sadd(k, nestOf(x));
          sel.w = ssub(sel.w, nestOf(x));
          break;
        case DocKind::Empty: return;
        case DocKind::NilAbove:
          if (!sink.put(nl)) return;
          break;
        case DocKind::TextBeside:
          if (!zz.mark(k, sink)) return;
          if (!sink.indent(k)) return;
          if (!putItem(sink, x)) return;
          k = sadd(k, widthOf(x));
          afterText(sel, widthOf(x));
          lineStart = false;
          break;
        case DocKind::Union:
        case DocKind::NoDoc: bad("display lay NoDoc");
        case DocKind::Beside: bad("best get Beside");
        case DocKind::Above: bad("best get Above");
      }
      next = childP(x);
    } else {
      switch (kind) {
        case DocKind::NilAbove:
          if (!sink.put(nl)) return;
          lineStart = true;
          sel = Sel{false, ssub(sel.w, sel.sl), 0};
          break;
        case DocKind::TextBeside:
          if (!putItem(sink, x)) return;
          k = sadd(k, widthOf(x));
          afterText(sel, widthOf(x));
          break;
        case DocKind::Nest: break;
        case DocKind::Empty: return;
        case DocKind::Union:
        case DocKind::NoDoc: bad("display lay2 NoDoc");
        case DocKind::Beside: bad("best get1 Beside");
        case DocKind::Above: bad("best get1 Above");
      }
      next = childP(x);
    }
    x = H();
    x = force(next);
  }
}

template <class Sink>
void easyDisplay(const Details& br, bool takeFirst, H cur, Sink& sink) {
  H x = force(cur);
  cur = H();
  for (;;) {
    H next;
    switch (kindOf(x)) {
      case DocKind::Union:
        if (takeFirst) {
          H p = childP(x);
          next = nonEmptySetH(p) ? std::move(p) : childQ(x);
        } else {
          next = childQ(x);
        }
        break;
      case DocKind::Nest: next = childP(x); break;
      case DocKind::Empty: return;
      case DocKind::NilAbove:
        if (!sink.put(br)) return;
        next = childP(x);
        break;
      case DocKind::TextBeside:
        if (!putItem(sink, x)) return;
        next = childP(x);
        break;
      case DocKind::NoDoc: bad("easyDisplay: NoDoc");
      case DocKind::Beside: bad("easyDisplay Beside");
      case DocKind::Above: bad("easyDisplay Above");
    }
    x = H();
    x = force(next);
  }
}

template <class Sink>
void render(Mode mode, I64 lineLength, float ribbonsPerLine, const DocRef& d, Sink& sink) {
  H root = fromDoc(d.get());
  switch (mode) {
    case Mode::OneLineMode: {
      H r = reduce(root);
      root = H();
      easyDisplay(spaceText(), false, std::move(r), sink);
      return;
    }
    case Mode::LeftMode: {
      H r = reduce(root);
      root = H();
      easyDisplay(newlineText(), true, std::move(r), sink);
      return;
    }
    case Mode::PageMode:
    case Mode::ZigZagMode: {
      I64 r = ribbonWidth(lineLength, ribbonsPerLine);
      I64 w = mode == Mode::PageMode ? lineLength : kMax;
      H reduced = reduce(root);
      root = H();
      display(mode, lineLength, r, w, std::move(reduced), sink);
      return;
    }
  }
}

// Hands every detail to a DetailSink.
struct ToDetailSink {
  DetailSink& out;
  bool put(const Details& x) { return out.put(x); }
  bool indent(I64 k) { return out.put(noAnnot(TextDetails::StrRun(k, ' '), k)); }
};

// Appends the text to a string.
struct ToString {
  std::string& out;
  bool put(const Details& x) {
    if (x.kind == Details::Kind::NoAnnot) x.text.appendTo(out);
    return true;
  }
  bool indent(I64 k) {
    if (k > 0) out.append(static_cast<std::size_t>(k), ' ');
    return true;
  }
};

}  // namespace eng
}  // namespace

void renderDetails(Mode mode, std::int64_t lineLength, float ribbonsPerLine, const DocRef& d,
                   DetailSink& sink) {
  eng::ToDetailSink out{sink};
  eng::render(mode, lineLength, ribbonsPerLine, d, out);
}

void renderDetailsStepwise(Mode mode, std::int64_t lineLength, float ribbonsPerLine, const DocRef& d,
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

std::string renderStyle(Mode mode, std::int64_t lineLength, float ribbonsPerLine, const DocRef& d) {
  std::string out;
  eng::ToString sink{out};
  eng::render(mode, lineLength, ribbonsPerLine, d, sink);
  return out;
}

void renderAppend(const DocRef& d, std::string& out) {
  eng::ToString sink{out};
  eng::render(Mode::PageMode, 100, 1.5f, d, sink);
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

Doc<> int_(std::int64_t n) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  (void)ec;
  return Doc<>(core::text(std::string(buf, end)));
}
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
