#pragma once
// The parser type behind Read<T>: ReadPrec<T>, a backtracking precedence parser over the
// shared lexer of zelbase/Lex.hpp, with its combinators (bind, map, alternation, parens,
// prec, step, reset), the lexeme readers and the list and sequence readers. The readable
// class, its entry points and its instances are in zelbase/Read.hpp, whose opening comment
// describes the whole reader.
//
// Representation: a ReadPrec holds one shared, immutable node (counted, with a virtual
// run from (precedence, input) to every parse); the parentheses memo and the partial-parse cap live in a per-thread read
// session (detail::ReadSession) opened by the entry points.
// Recursion: parens, listPrec and sequenceP loop rather than recurse over their input;
// nesting depth of a reader is that of the type read, not of the text.

#include <atomic>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Either.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Lex.hpp"
#include "zelbase/Ord.hpp"
#include "zelbase/Show.hpp"
#include "zelbase/Unit.hpp"
#include "zelbase/Internal/HashTable.hpp"
#include "zelbase/Internal/Memory.hpp"

namespace zelbase {

template <class T>
using ReadResults = std::vector<std::pair<T, std::string_view>>;

template <class T>
class ReadPrec;

template <class P>
struct IsReadPrec : std::false_type {};
template <class T>
struct IsReadPrec<ReadPrec<T>> : std::true_type {};

namespace detail {

// The node behind a ReadPrec: one per parser, shared by its copies and never changed.
// The count is the node's own (no control block): building a parser allocates one object,
// and the typed part of a parser is one small class per function (FnParser), which keeps
// the cost of compiling a reader low.
class ParserNode {
public:
  ParserNode() = default;
  ParserNode(const ParserNode&) = delete;
  ParserNode& operator=(const ParserNode&) = delete;
  virtual ~ParserNode() = default;

private:
  friend class ParserRef;
  mutable std::atomic<long> refs_{1};
};

// A counted reference to a parser node (null or shared; copying adds a count).
class ParserRef {
public:
  ParserRef() noexcept = default;
  // Takes over a new node's first count.
  explicit ParserRef(const ParserNode* fresh) noexcept : p_(fresh) {}
  ParserRef(const ParserRef& o) noexcept : p_(o.p_) {
    if (p_) p_->refs_.fetch_add(1, std::memory_order_relaxed);
  }
  ParserRef(ParserRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ParserRef& operator=(ParserRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ParserRef() {
    if (p_ && p_->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete p_;
  }
  [[nodiscard]] const ParserNode* get() const noexcept { return p_; }

private:
  const ParserNode* p_ = nullptr;
};

template <class T>
struct TypedParser : ParserNode {
  [[nodiscard]] virtual ReadResults<T> run(int d, std::string_view in) const = 0;
};

template <class T, class F>
struct FnParser final : TypedParser<T> {
  explicit FnParser(F f) : fn(std::move(f)) {}
  [[nodiscard]] ReadResults<T> run(int d, std::string_view in) const override { return fn(d, in); }
  F fn;
};

template <class T>
struct NoParse final : TypedParser<T> {
  [[nodiscard]] ReadResults<T> run(int, std::string_view) const override { return {}; }
};

// The state of one read, on the stack of the entry point (or of the outermost parser run
// outside an entry point): the readings found inside parentheses, by parser and position,
// and whether only "none, one, more than one" complete parses matter.
struct ReadSession {
  struct Key {
    const void* parser;
    const char* at;
    std::size_t size;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept {
      std::size_t h = reinterpret_cast<std::uintptr_t>(k.parser);
      h ^= reinterpret_cast<std::uintptr_t>(k.at) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
      h ^= k.size + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
      return h;
    }
  };
  struct Entry {
    ParserRef parser;  // keeps the parser's address from being reused
    detail::Shared<const void> results;
  };
  bool capped = false;
  detail::HashTable<Key, Entry, KeyHash> memo;
};

inline constinit thread_local ReadSession* currentReadSession = nullptr;

// Installs a session for its lifetime: a fresh one when `fresh` (an entry point) or when
// none is active, else the active one stays.
class ReadSessionScope {
public:
  explicit ReadSessionScope(bool fresh, bool capped = false) : prev_(currentReadSession) {
    if (fresh || prev_ == nullptr) {
      own_.emplace();
      own_->capped = capped;
      currentReadSession = &*own_;
    }
  }
  ReadSessionScope(const ReadSessionScope&) = delete;
  ReadSessionScope& operator=(const ReadSessionScope&) = delete;
  ~ReadSessionScope() { currentReadSession = prev_; }
  [[nodiscard]] ReadSession& session() noexcept { return *currentReadSession; }

private:
  ReadSession* prev_;
  std::optional<ReadSession> own_;
};

// In a read that only tells "none, one, more" apart: keeps at most two results per rest
// of the input (two parses that stop at the same place go on alike). Applied to the
// partial parses of a list, where readings would otherwise multiply with every element.
template <class R>
void capResults(std::vector<R>& rs) {
  const ReadSession* s = currentReadSession;
  if (s == nullptr || !s->capped || rs.size() <= 2) return;
  detail::HashTable<const char*, int, PointerHash> seen;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < rs.size(); ++i) {
    // Within one read every rest is a suffix of the same text: its start identifies it.
    int& n = seen[rs[i].second.data()];
    if (n == 2) continue;
    ++n;
    if (kept != i) rs[kept] = std::move(rs[i]);
    ++kept;
  }
  rs.erase(rs.begin() + static_cast<std::ptrdiff_t>(kept), rs.end());
}

}  // namespace detail

template <class T>
class ReadPrec {
public:
  using value_type = T;

  // The parser with no result.
  ReadPrec() : node_(new detail::NoParse<T>()) {}

  // From a function (int precedence, std::string_view input) -> ReadResults<T>.
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, ReadPrec> &&
             requires(const F& f, int d, std::string_view in) {
               { f(d, in) } -> std::convertible_to<ReadResults<T>>;
             })
  explicit ReadPrec(F f) : node_(new detail::FnParser<T, F>(std::move(f))) {}

  [[nodiscard]] ReadResults<T> run(int d, std::string_view in) const { return typed().run(d, in); }
  [[nodiscard]] ReadResults<T> operator()(int d, std::string_view in) const { return typed().run(d, in); }

  // The shared node: the same for every copy of this parser.
  [[nodiscard]] const detail::ParserRef& node() const noexcept { return node_; }

  template <class F>
  [[nodiscard]] auto bind(F f) const {
    using P = std::remove_cvref_t<std::invoke_result_t<F&, T&&>>;
    static_assert(IsReadPrec<P>::value, "bind: the function must return a ReadPrec");
    using U = typename P::value_type;
    return ReadPrec<U>([self = *this, f = std::move(f)](int d, std::string_view in) {
      ReadResults<U> out;
      auto rs = self.run(d, in);
      for (auto& [x, rest] : rs) {
        auto more = f(std::move(x)).run(d, rest);
        if (out.empty())
          out = std::move(more);
        else
          for (auto& r : more) out.push_back(std::move(r));
      }
      return out;
    });
  }

  template <class F>
  [[nodiscard]] auto map(F f) const {
    using U = std::remove_cvref_t<std::invoke_result_t<F&, T&&>>;
    return ReadPrec<U>([self = *this, f = std::move(f)](int d, std::string_view in) {
      ReadResults<U> out;
      auto rs = self.run(d, in);
      out.reserve(rs.size());
      for (auto& [x, rest] : rs) out.emplace_back(f(std::move(x)), rest);
      return out;
    });
  }

  template <class U>
  [[nodiscard]] ReadPrec<U> then(ReadPrec<U> q) const {
    return ReadPrec<U>([self = *this, q = std::move(q)](int d, std::string_view in) {
      ReadResults<U> out;
      for (auto& r : self.run(d, in)) {
        auto more = q.run(d, r.second);
        if (out.empty())
          out = std::move(more);
        else
          for (auto& m : more) out.push_back(std::move(m));
      }
      return out;
    });
  }

  // p, then q; p's result.
  template <class U>
  [[nodiscard]] ReadPrec followedBy(ReadPrec<U> q) const {
    return ReadPrec([self = *this, q = std::move(q)](int d, std::string_view in) {
      ReadResults<T> out;
      auto rs = self.run(d, in);
      for (std::size_t i = 0; i < rs.size(); ++i) {
        auto more = q.run(d, rs[i].second);
        for (std::size_t k = 0; k < more.size(); ++k) {
          if (k + 1 == more.size())
            out.emplace_back(std::move(rs[i].first), more[k].second);
          else
            out.emplace_back(rs[i].first, more[k].second);
        }
      }
      return out;
    });
  }

  template <class Pred>
  [[nodiscard]] ReadPrec filter(Pred pred) const {
    return ReadPrec([self = *this, pred = std::move(pred)](int d, std::string_view in) {
      ReadResults<T> out;
      for (auto& r : self.run(d, in))
        if (pred(static_cast<const T&>(r.first))) out.push_back(std::move(r));
      return out;
    });
  }

private:
  [[nodiscard]] const detail::TypedParser<T>& typed() const noexcept {
    return static_cast<const detail::TypedParser<T>&>(*node_.get());
  }
  detail::ParserRef node_;
};

// ---------------------------------------------------------------------------------------
// Basic parsers and combinators.

template <class T>
[[nodiscard]] ReadPrec<std::decay_t<T>> pureP(T&& x) {
  using V = std::decay_t<T>;
  return ReadPrec<V>([x = V(std::forward<T>(x))](int, std::string_view in) {
    ReadResults<V> out;
    out.emplace_back(x, in);
    return out;
  });
}

template <class T>
[[nodiscard]] ReadPrec<T> failP() {
  return ReadPrec<T>();
}

template <class T>
[[nodiscard]] ReadPrec<T> alt(ReadPrec<T> p, ReadPrec<T> q) {
  return ReadPrec<T>([p = std::move(p), q = std::move(q)](int d, std::string_view in) {
    auto out = p.run(d, in);
    for (auto& r : q.run(d, in)) out.push_back(std::move(r));
    return out;
  });
}

template <class T>
[[nodiscard]] ReadPrec<T> operator|(ReadPrec<T> p, ReadPrec<T> q) {
  return alt(std::move(p), std::move(q));
}

// Fails when the current precedence is above n; otherwise runs p at precedence n.
template <class T>
[[nodiscard]] ReadPrec<T> prec(int n, ReadPrec<T> p) {
  return ReadPrec<T>([n, p = std::move(p)](int d, std::string_view in) {
    if (d > n) return ReadResults<T>{};
    return p.run(n, in);
  });
}

// Runs p at the current precedence + 1.
template <class T>
[[nodiscard]] ReadPrec<T> step(ReadPrec<T> p) {
  return ReadPrec<T>([p = std::move(p)](int d, std::string_view in) { return p.run(d + 1, in); });
}

// Runs p at precedence 0.
template <class T>
[[nodiscard]] ReadPrec<T> reset(ReadPrec<T> p) {
  return ReadPrec<T>([p = std::move(p)](int, std::string_view in) { return p.run(0, in); });
}

namespace detail {

// Appends every reading of `inner` followed by ")".
template <class T>
void closeParen(const ReadResults<T>& inner, ReadResults<T>& out) {
  for (const auto& [x, rest] : inner)
    if (auto after = lex::punc(rest, ')')) out.emplace_back(x, *after);
}

// The typed steps of the walk below, which itself does not depend on the type read.
struct ParenOps {
  // The readings of p at precedence 0 at `at`, then (when `below` is not null) every
  // reading of `below` followed by ")".
  Shared<const void> (*readAt)(const ParserNode& p, std::string_view at, const void* below);
  // Appends every reading of `inner` followed by ")" to `out`.
  void (*close)(const void* inner, void* out);
};

template <class T>
inline constexpr ParenOps parenOpsOf{
    [](const ParserNode& p, std::string_view at, const void* below) -> Shared<const void> {
      auto rs = makeShared<ReadResults<T>>(static_cast<const TypedParser<T>&>(p).run(0, at));
      if (below) closeParen(*static_cast<const ReadResults<T>*>(below), *rs);
      return rs;
    },
    [](const void* inner, void* out) {
      closeParen(*static_cast<const ReadResults<T>*>(inner), *static_cast<ReadResults<T>*>(out));
    }};

// Appends every reading of parens(p) at precedence 0 at `at`, followed by ")", to `out`
// (of the parser's results type). A run of two or more opening parentheses from `at` is
// walked once, innermost first, and the readings at each of its positions are remembered
// for the rest of the read, so a reading inside n parentheses costs O(n) however the
// readers nest. A position not followed by another "(" and not known is left to the
// caller (false): nothing could ask for it from a deeper level.
[[nodiscard]] inline bool closeParensWalk(const ParserRef& p, std::string_view at, void* out, const ParenOps& ops) {
  ReadSession& s = *currentReadSession;
  auto keyAt = [&](std::string_view q) { return ReadSession::Key{p.get(), q.data(), q.size()}; };
  if (auto it = s.memo.find(keyAt(at)); it != s.memo.end()) {
    ops.close(it->second.results.get(), out);
    return true;
  }
  // The positions after each further "(", up to one already known.
  std::vector<std::string_view> positions{at};
  const void* known = nullptr;
  for (;;) {
    auto open = lex::punc(positions.back(), '(');
    if (!open) break;
    if (auto it = s.memo.find(keyAt(*open)); it != s.memo.end()) {
      known = it->second.results.get();
      break;
    }
    positions.push_back(*open);
  }
  if (positions.size() == 1 && known == nullptr) return false;
  const void* below = known;
  for (std::size_t j = positions.size(); j-- > 0;) {
    auto rs = ops.readAt(*p.get(), positions[j], below);
    below = rs.get();
    s.memo[keyAt(positions[j])] = ReadSession::Entry{p, std::move(rs)};
  }
  ops.close(below, out);
  return true;
}

template <class T>
void closeParensAt(const ReadPrec<T>& p, std::string_view at, ReadResults<T>& out) {
  if (closeParensWalk(p.node(), at, &out, parenOpsOf<T>)) return;
  for (auto& [x, rest] : p.run(0, at))
    if (auto after = lex::punc(rest, ')')) out.emplace_back(std::move(x), *after);
}

}  // namespace detail

// p at the current precedence, or p at precedence 0 inside one or more pairs of
// parentheses. Without recursion over the depth of nesting, and linear in it.
template <class T>
[[nodiscard]] ReadPrec<T> parens(ReadPrec<T> p) {
  return ReadPrec<T>([p = std::move(p)](int d, std::string_view in) {
    detail::ReadSessionScope scope(false);
    ReadResults<T> out = p.run(d, in);
    if (auto open = lex::punc(in, '(')) detail::closeParensAt(p, *open, out);
    return out;
  });
}

// The next token.
template <class = void>
[[nodiscard]] ReadPrec<Lexeme> lexeme() {
  return ReadPrec<Lexeme>([](int, std::string_view in) {
    ReadResults<Lexeme> out;
    if (auto t = lex::next(in)) out.emplace_back(std::move(t->first), t->second);
    return out;
  });
}

namespace detail {

// The text after the token satisfying pred at the start of `in`, or nothing.
template <class Pred>
[[nodiscard]] std::optional<std::string_view> expectToken(std::string_view in, Pred pred) {
  auto t = lex::next(in);
  if (t && pred(t->first)) return t->second;
  return std::nullopt;
}

template <class = void>
[[nodiscard]] ReadPrec<Unit> expectText(std::string_view s, bool ident) {
  return ReadPrec<Unit>([s = std::string(s), ident](int, std::string_view in) {
    ReadResults<Unit> out;
    auto r = expectToken(in, [&](const Lexeme& t) {
      if (t.text != s) return false;
      if (ident) return t.kind == Lexeme::Kind::Ident;
      return t.kind == Lexeme::Kind::Punc || t.kind == Lexeme::Kind::Symbol;
    });
    if (r) out.emplace_back(unit, *r);
    return out;
  });
}

}  // namespace detail

template <class = void>
[[nodiscard]] ReadPrec<Unit> expectIdent(std::string_view name) { return detail::expectText(name, true); }
template <class = void>
[[nodiscard]] ReadPrec<Unit> expectPunc(std::string_view s) { return detail::expectText(s, false); }
template <class = void>
[[nodiscard]] ReadPrec<Unit> expectSymbol(std::string_view s) { return detail::expectText(s, false); }

// p1, then p2, ..., then pn: the tuple of their results.
namespace detail {
template <std::size_t I, class... Ts>
void sequenceRun(const std::tuple<ReadPrec<Ts>...>& ps, int d, std::string_view in,
                 std::tuple<std::optional<Ts>...>& acc, ReadResults<std::tuple<Ts...>>& out) {
  if constexpr (I == sizeof...(Ts)) {
    out.emplace_back(std::apply([](auto&... o) { return std::tuple<Ts...>(*o...); }, acc), in);
  } else {
    auto rs = std::get<I>(ps).run(d, in);
    for (auto& [x, rest] : rs) {
      std::get<I>(acc).emplace(std::move(x));
      sequenceRun<I + 1>(ps, d, rest, acc, out);
    }
  }
}
}  // namespace detail

template <class... Ts>
ReadPrec<std::tuple<Ts...>> sequenceP(ReadPrec<Ts>... ps) {
  return ReadPrec<std::tuple<Ts...>>(
      [ps = std::tuple<ReadPrec<Ts>...>(std::move(ps)...)](int d, std::string_view in) {
        ReadResults<std::tuple<Ts...>> out;
        std::tuple<std::optional<Ts>...> acc;
        detail::sequenceRun<0>(ps, d, in, acc, out);
        return out;
      });
}

// "[a,b,c]" with each element read by p at precedence 0; parenthesised forms accepted.
// The elements are read in a loop, so a list of any length reads without recursion.
template <class T>
[[nodiscard]] ReadPrec<std::vector<T>> listPrec(ReadPrec<T> p) {
  return parens(ReadPrec<std::vector<T>>([p = std::move(p)](int, std::string_view in) {
    ReadResults<std::vector<T>> out;
    auto open = lex::punc(in, '[');
    if (!open) return out;
    ReadResults<std::vector<T>> cur;
    cur.emplace_back(std::vector<T>{}, *open);
    bool first = true;
    while (!cur.empty()) {
      ReadResults<std::vector<T>> nextStates;
      for (auto& [acc, pos] : cur) {
        if (auto close = lex::punc(pos, ']')) {
          // The next token is "]": no element or "," can follow here.
          out.emplace_back(std::move(acc), *close);
          continue;
        }
        std::string_view epos = pos;
        if (!first) {
          auto comma = lex::punc(pos, ',');
          if (!comma) continue;
          epos = *comma;
        }
        auto es = p.run(0, epos);
        for (std::size_t k = 0; k < es.size(); ++k) {
          if (k + 1 == es.size()) {
            acc.push_back(std::move(es[k].first));
            nextStates.emplace_back(std::move(acc), es[k].second);
          } else {
            std::vector<T> copy = acc;
            copy.push_back(std::move(es[k].first));
            nextStates.emplace_back(std::move(copy), es[k].second);
          }
        }
      }
      detail::capResults(nextStates);
      cur = std::move(nextStates);
      first = false;
    }
    detail::capResults(out);
    return out;
  }));
}

}  // namespace zelbase
