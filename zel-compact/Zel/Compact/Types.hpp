#pragma once
// The values a compact region holds, and how they are read in place.
//
// A C++ type T is storable when Codec<T> is defined: scalars (arithmetic and enumeration
// types), std::string, std::vector, std::optional, std::pair, std::tuple,
// zelbase::Lazy (forced when stored), aggregates that list their fields in Fields<T>, and
// vorel's containers through Zel/Compact/Vorel.hpp. Codec<T>::Rep is the form the value
// takes inside a region, read there without copying: a scalar is itself, a string is a
// String, a vector a Vector, an optional an Optional, pairs, tuples and aggregates are
// Pair, Tuple and Struct. Raw pointers, smart pointers, functions and locks are rejected
// at compile time.

#include <array>
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Internal/HashTable.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "zel-compact/Zel/Compact/Runtime.hpp"

namespace zel::Compact {

using Runtime::Word;

// A rep type's description for the fix-up; specialised for every rep type:
//   fingerprint   a hash of the type's structure
//   mask          the words of the rep that are pointers
//   slots(a, w)   fills a[w + k] for every pointer word k of the rep
//   checked       whether some bit patterns of the rep are invalid (bool)
//   check(p)      whether the rep at p holds valid scalars
template <class R>
struct RepTraits;

namespace detail {

// The name of T as the compiler spells it ("[with T = NAME; ...]" from g++, "[T = NAME]"
// from clang). Only for wording the refusal of standard types whose headers cost too much
// to include here (functions, locks): a type without a codec is refused whatever its name.
template <class T>
[[nodiscard]] consteval std::string_view spelledName() noexcept {
  const std::string_view f = __PRETTY_FUNCTION__;
  const std::size_t b = f.find(" = ", f.find('[')) + 3;
  const std::size_t e = f.find(';', b);
  return f.substr(b, (e == std::string_view::npos ? f.size() - 1 : e) - b);
}

// The name within namespace std (past a library's inline namespace such as __1:: or _V2::)
// of a standard type, empty for any other.
[[nodiscard]] consteval std::string_view standardName(std::string_view n) noexcept {
  if (n.starts_with("const ")) n.remove_prefix(6);
  if (!n.starts_with("std::")) return {};
  n.remove_prefix(5);
  while (n.starts_with("_")) {
    const std::size_t c = n.find("::");
    if (c == std::string_view::npos || c > n.find('<')) return {};
    n.remove_prefix(c + 2);
  }
  return n;
}

template <class T>
inline constexpr bool standardFunction = standardName(spelledName<T>()).starts_with("function<");

template <class T>
inline constexpr bool standardLock = [] {
  const std::string_view n = standardName(spelledName<T>());
  for (std::string_view k : {"mutex", "recursive_mutex", "timed_mutex", "recursive_timed_mutex", "shared_mutex",
                             "shared_timed_mutex", "condition_variable", "condition_variable_any", "once_flag"})
    if (n == k) return true;
  for (std::string_view k : {"unique_lock<", "lock_guard<", "shared_lock<", "scoped_lock<"})
    if (n.starts_with(k)) return true;
  return false;
}();

}  // namespace detail

// The standard locks and synchronisation types (std::mutex and the other mutexes,
// std::condition_variable, std::once_flag) and the standard holders of a lock
// (std::unique_lock, std::lock_guard, ...).
template <class T>
concept LockType = std::is_class_v<T> && detail::standardLock<T>;

// A type without a codec of its own; a standard function or lock is named as such.
template <class T, class Enable = void>
struct Codec {
  static_assert(!std::is_class_v<T> || !detail::standardFunction<T>,
                "zel::Compact: a function cannot be stored in a compact region");
  static_assert(!LockType<T>, "zel::Compact: a lock cannot be stored in a compact region");
  static_assert((std::is_class_v<T> && detail::standardFunction<T>) || LockType<T> || sizeof(T) == 0,
                "zel::Compact: this type cannot be stored in a compact region; store scalars, strings, "
                "vectors, optionals, pairs, tuples, vorel containers (Zel/Compact/Vorel.hpp) or an "
                "aggregate whose fields are listed in zel::Compact::Fields");
};

template <class T>
using Rep = typename Codec<std::remove_cv_t<T>>::Rep;

// Whether values of T can be stored in a region.
template <class T>
concept Storable = requires { typename Codec<std::remove_cv_t<T>>::Rep; };

// The type a region form R is read back as when no type is named: the storable type whose
// form R is (a scalar is its own form, a String is a std::string's, a Vector<E> a
// std::vector's, ...). Where several types share a form the plain one is meant: a Vector
// reads back as a std::vector (not a vorel sequence) and no form reads back as a deferred
// value. Specialised next to the forms; ValueOf<R> is ill-formed for a form without one.
template <class R>
struct ValueOfRep {};

template <class R>
concept HasValueOf = requires { typename ValueOfRep<R>::type; };

template <class R>
using ValueOf = typename ValueOfRep<R>::type;

namespace detail {

template <class>
inline constexpr bool rejected = false;

[[nodiscard]] constexpr std::uint32_t hashText(std::string_view s) noexcept {
  std::uint32_t h = 2166136261u;
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}
[[nodiscard]] constexpr std::uint32_t mix(std::uint32_t h, std::uint32_t v) noexcept {
  h ^= v + 0x9e3779b9u + (h << 6) + (h >> 2);
  return h * 16777619u;
}
[[nodiscard]] constexpr std::size_t alignUp(std::size_t n, std::size_t a) noexcept { return (n + a - 1) / a * a; }

template <class R>
struct TypeInfoOf {
  static_assert(std::is_trivially_copyable_v<R>, "zel::Compact: a region value's form must be trivially copyable");
  static constexpr bool words = RepTraits<R>::mask != 0;
  static_assert(sizeof(R) <= Runtime::maxElementBytes, "zel::Compact: a value's inline part is too large for a region");
  static_assert(alignof(R) <= 8, "zel::Compact: a value aligned to more than 8 bytes cannot be stored in a region");
  static_assert(RepTraits<R>::fingerprint != Runtime::inertFingerprint);
  static_assert(!words || (sizeof(R) % 8 == 0 && alignof(R) == 8 && sizeof(R) / 8 <= Runtime::maxElementWords),
                "zel::Compact: a value holding strings, vectors or containers may have at most 64 words "
                "inline; put part of it in a std::optional or a std::vector");
  static constexpr std::array<Runtime::Slot, Runtime::maxElementWords> slots = [] {
    std::array<Runtime::Slot, Runtime::maxElementWords> a{};
    RepTraits<R>::slots(a, 0);
    return a;
  }();
  static bool check(const unsigned char* p) noexcept { return RepTraits<R>::check(p); }
  static constexpr Runtime::TypeInfo info{RepTraits<R>::fingerprint,
                                          words ? Runtime::Kind::Words : Runtime::Kind::Bytes,
                                          static_cast<std::uint32_t>(sizeof(R)),
                                          RepTraits<R>::mask,
                                          slots.data(),
                                          RepTraits<R>::checked ? &check : nullptr};
};

}  // namespace detail

template <class R>
[[nodiscard]] const Runtime::TypeInfo* typeInfo() noexcept {
  return &detail::TypeInfoOf<R>::info;
}

// A pointer slot's entry for a rep holding one pointer at word w.
template <class Target>
constexpr void pointerSlot(std::array<Runtime::Slot, Runtime::maxElementWords>& a, unsigned w, bool single,
                           bool nullable) {
  a[w] = Runtime::Slot{&typeInfo<Target>, single, nullable};
}

// --- Writing into a region ----------------------------------------------------------------

// One add: the region's allocation session and, when sharing is kept, the copies made so
// far of the shared nodes met.
class Writer {
public:
  Writer(Runtime::Region& r, bool share) : session_(r), share_(share) {}

  // Copies n reps into a new object of the region; returns the copy's address.
  template <class R>
  [[nodiscard]] const R* place(const R* src, std::size_t n) {
    void* p = session_.allocate(*typeInfo<R>(), n);
    if (n != 0) std::memcpy(p, src, n * sizeof(R));
    return static_cast<const R*>(p);
  }

  [[nodiscard]] bool sharing() const noexcept { return share_; }

  // The copy of node n (null for null): fill(copy) sets its fields, laying out the parts
  // they point to first. With sharing kept, a node met again gives its first copy.
  template <class N, class Source, class Fill>
  [[nodiscard]] const N* node(const Source* n, Fill&& fill) {
    if (!n) return nullptr;
    if (share_)
      if (auto* it = seen_.find(n)) return static_cast<const N*>(it->second);
    N copy{};
    fill(copy);
    const N* placed = place(&copy, 1);
    if (share_) seen_[n] = placed;  // still absent: the nodes below n never lead back to it
    return placed;
  }

private:
  Runtime::Region::Session session_;
  bool share_;
  zelbase::detail::HashTable<const void*, const void*, zelbase::detail::PointerHash> seen_;
};

// --- Checking imported values ------------------------------------------------------------

// The fix-up of an import checks the format of the bytes; the invariants of the values they
// hold (a tree's sizes, order and balance, a trie's prefixes) are checked next, once per
// root, by Codec<T>::check(rep, checker) for every type that has such invariants. A check
// that fails calls Checker::refuse, and the import gives no handle. Reading in place and
// copying out rely on what the checks establish.
class Checker {
public:
  explicit Checker(const Runtime::Region& r) : marks_(r) {}

  // Whether the node at p, of node type N, is met for the first time. Nodes are marked
  // per node type, so a subtree shared by two containers is checked in full once.
  template <class N>
  [[nodiscard]] bool firstVisit(const N* p) {
    return marks_.mark(setOf(&kindTag<N>), p);
  }

  // Why the value is refused.
  struct Refusal {
    std::string why;
  };
  [[noreturn]] static void refuse(std::string why) { throw Refusal{std::move(why)}; }

private:
  template <class N>
  static constexpr char kindTag = 0;
  std::size_t setOf(const void* tag) {
    for (std::size_t i = 0; i < tags_.size(); ++i)
      if (tags_[i] == tag) return i;
    tags_.push_back(tag);
    return tags_.size() - 1;
  }

  Runtime::Marks marks_;
  std::vector<const void*> tags_;
};

// Whether values of T have invariants that an import checks.
template <class T>
concept Checked = requires(const Rep<T>& r, Checker& c) { Codec<std::remove_cv_t<T>>::check(r, c); };

// Checks the region form of a T (nothing for a type without invariants).
template <class T>
void checkRep(const Rep<T>& r, Checker& c) {
  if constexpr (Checked<T>) Codec<std::remove_cv_t<T>>::check(r, c);
}

// The value of type T copied out of its region form.
template <class T>
[[nodiscard]] T fromCompact(const Rep<T>& r) {
  return Codec<std::remove_cv_t<T>>::read(r);
}

// --- Scalars ------------------------------------------------------------------------------

template <class T>
concept Scalar = (std::is_arithmetic_v<T> || std::is_enum_v<T>)&&!std::is_const_v<T>;

template <Scalar T>
struct RepTraits<T> {
  static constexpr std::uint32_t fingerprint = [] {
    std::uint32_t h = std::is_same_v<T, bool>       ? detail::hashText("bool")
                      : std::is_same_v<T, char>     ? detail::hashText("char")
                      : std::is_enum_v<T>           ? detail::hashText("enum")
                      : std::is_floating_point_v<T> ? detail::hashText("float")
                      : std::is_signed_v<T>         ? detail::hashText("int")
                                                    : detail::hashText("uint");
    return detail::mix(h, sizeof(T));
  }();
  static constexpr Word mask = 0;
  static constexpr void slots(std::array<Runtime::Slot, Runtime::maxElementWords>&, unsigned) {}
  static constexpr bool checked = std::is_same_v<T, bool>;
  static bool check(const unsigned char* p) noexcept { return !checked || *p <= 1; }
};

template <Scalar T>
struct Codec<T> {
  using Rep = T;
  static void write(Writer&, const T& x, Rep& out) noexcept { out = x; }
  [[nodiscard]] static T read(const Rep& r) noexcept { return r; }
};

// --- Strings ------------------------------------------------------------------------------

// A string in a region: its bytes, read in place.
class String {
public:
  using value_type = char;
  using size_type = std::size_t;
  using const_iterator = const char*;
  using iterator = const char*;

  [[nodiscard]] const char* data() const noexcept { return p_; }
  [[nodiscard]] std::size_t size() const noexcept { return static_cast<std::size_t>(Runtime::objectCount(p_)); }
  [[nodiscard]] bool empty() const noexcept { return size() == 0; }
  [[nodiscard]] std::string_view view() const noexcept { return {p_, size()}; }
  operator std::string_view() const noexcept { return view(); }
  [[nodiscard]] const char* begin() const noexcept { return p_; }
  [[nodiscard]] const char* end() const noexcept { return p_ + size(); }
  [[nodiscard]] const void* regionAddress() const noexcept { return p_; }

  friend bool operator==(const String& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const String& a, const String& b) noexcept { return a.view() == b.view(); }
  friend std::strong_ordering operator<=>(const String& a, std::string_view b) noexcept { return a.view() <=> b; }
  friend std::strong_ordering operator<=>(const String& a, const String& b) noexcept { return a.view() <=> b.view(); }
  template <class Traits>
  friend std::basic_ostream<char, Traits>& operator<<(std::basic_ostream<char, Traits>& o, const String& s) {
    return o << s.view();
  }

private:
  template <class, class>
  friend struct Codec;
  const char* p_;
};

template <>
struct RepTraits<String> {
  static constexpr std::uint32_t fingerprint = detail::hashText("string");
  static constexpr Word mask = 1;
  static constexpr void slots(std::array<Runtime::Slot, Runtime::maxElementWords>& a, unsigned w) {
    pointerSlot<char>(a, w, false, false);
  }
  static constexpr bool checked = false;
  static bool check(const unsigned char*) noexcept { return true; }
};

template <>
struct Codec<std::string> {
  using Rep = String;
  static void write(Writer& w, const std::string& x, Rep& out) { out.p_ = w.place(x.data(), x.size()); }
  [[nodiscard]] static std::string read(const Rep& r) { return std::string(r.view()); }
};

// --- Vectors ------------------------------------------------------------------------------

// A vector in a region: its elements, read in place. Indexing is checked.
template <class E>
class Vector {
public:
  using value_type = E;
  using size_type = std::size_t;
  using const_iterator = const E*;
  using iterator = const E*;
  using const_reverse_iterator = std::reverse_iterator<const E*>;

  [[nodiscard]] const E* data() const noexcept { return p_; }
  [[nodiscard]] std::size_t size() const noexcept { return static_cast<std::size_t>(Runtime::objectCount(p_)); }
  [[nodiscard]] bool empty() const noexcept { return size() == 0; }
  [[nodiscard]] const E* begin() const noexcept { return p_; }
  [[nodiscard]] const E* end() const noexcept { return p_ + size(); }
  [[nodiscard]] const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  [[nodiscard]] const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
  [[nodiscard]] const E& operator[](std::size_t i) const {
    if (i >= size())
      zelbase::raise("zel::Compact::Vector: index " + std::to_string(i) + " out of range",
                     zelbase::ErrorInfo{std::string(), static_cast<std::int64_t>(i), static_cast<std::int64_t>(size())});
    return p_[i];
  }
  [[nodiscard]] const void* regionAddress() const noexcept { return p_; }

private:
  template <class, class>
  friend struct Codec;
  const E* p_;
};

template <class E>
struct RepTraits<Vector<E>> {
  static constexpr std::uint32_t fingerprint = detail::mix(detail::hashText("vector"), RepTraits<E>::fingerprint);
  static constexpr Word mask = 1;
  static constexpr void slots(std::array<Runtime::Slot, Runtime::maxElementWords>& a, unsigned w) {
    pointerSlot<E>(a, w, false, false);
  }
  static constexpr bool checked = false;
  static bool check(const unsigned char*) noexcept { return true; }
};

template <class U, class A>
struct Codec<std::vector<U, A>> {
  using Rep = Vector<zel::Compact::Rep<U>>;
  using E = zel::Compact::Rep<U>;
  static void write(Writer& w, const std::vector<U, A>& x, Rep& out) {
    if constexpr (std::is_same_v<E, U> && !std::is_same_v<U, bool>) {
      out.p_ = w.place(x.data(), x.size());
    } else {
      // Children first: every element's parts go into the region before the array itself.
      auto tmp = std::make_unique<E[]>(x.size());
      std::size_t i = 0;
      for (const auto& u : x) Codec<U>::write(w, u, tmp[i++]);
      out.p_ = w.place(tmp.get(), x.size());
    }
  }
  static void check(const Rep& r, Checker& c) requires Checked<U> {
    for (const E& e : r) checkRep<U>(e, c);
  }
  [[nodiscard]] static std::vector<U, A> read(const Rep& r) {
    std::vector<U, A> v;
    v.reserve(r.size());
    for (const E& e : r) v.push_back(Codec<U>::read(e));
    return v;
  }
};

// --- Optionals ----------------------------------------------------------------------------

// An optional value in a region: null, or one element read in place.
template <class E>
class Optional {
public:
  using value_type = E;
  [[nodiscard]] bool has_value() const noexcept { return p_ != nullptr; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  [[nodiscard]] const E& operator*() const noexcept { return *p_; }
  [[nodiscard]] const E* operator->() const noexcept { return p_; }
  [[nodiscard]] const E& value() const {
    if (!p_) zelbase::raise("zel::Compact::Optional: no value");
    return *p_;
  }
  [[nodiscard]] const void* regionAddress() const noexcept { return p_ ? static_cast<const void*>(p_) : this; }

private:
  template <class, class>
  friend struct Codec;
  const E* p_;
};

template <class E>
struct RepTraits<Optional<E>> {
  static constexpr std::uint32_t fingerprint = detail::mix(detail::hashText("optional"), RepTraits<E>::fingerprint);
  static constexpr Word mask = 1;
  static constexpr void slots(std::array<Runtime::Slot, Runtime::maxElementWords>& a, unsigned w) {
    pointerSlot<E>(a, w, true, true);
  }
  static constexpr bool checked = false;
  static bool check(const unsigned char*) noexcept { return true; }
};

template <class U>
struct Codec<std::optional<U>> {
  using Rep = Optional<zel::Compact::Rep<U>>;
  static void write(Writer& w, const std::optional<U>& x, Rep& out) {
    if (!x) return;
    zel::Compact::Rep<U> e{};
    Codec<U>::write(w, *x, e);
    out.p_ = w.place(&e, 1);
  }
  static void check(const Rep& r, Checker& c) requires Checked<U> {
    if (r) checkRep<U>(*r, c);
  }
  [[nodiscard]] static std::optional<U> read(const Rep& r) {
    if (!r) return std::nullopt;
    return Codec<U>::read(*r);
  }
};

// --- Deferred values: stored forced -------------------------------------------------------

template <class U>
struct Codec<zelbase::Lazy<U>> {
  using Rep = zel::Compact::Rep<U>;
  static void write(Writer& w, const zelbase::Lazy<U>& x, Rep& out) { Codec<U>::write(w, x.force(), out); }
  static void check(const Rep& r, Checker& c) requires Checked<U> {
    checkRep<U>(r, c);
  }
  [[nodiscard]] static zelbase::Lazy<U> read(const Rep& r) { return zelbase::Lazy<U>(Codec<U>::read(r)); }
};

// --- Tuples, pairs and aggregates ---------------------------------------------------------

namespace detail {
template <class... R>
struct TupleLayout {
  static constexpr std::size_t align = [] {
    std::size_t a = 1;
    ((a = alignof(R) > a ? alignof(R) : a), ...);
    return a;
  }();
  static constexpr std::array<std::size_t, sizeof...(R)> offsets = [] {
    std::array<std::size_t, sizeof...(R)> a{};
    std::size_t off = 0, i = 0;
    ((off = alignUp(off, alignof(R)), a[i++] = off, off += sizeof(R)), ...);
    return a;
  }();
  static constexpr std::size_t size = [] {
    std::size_t off = 0;
    ((off = alignUp(off, alignof(R)) + sizeof(R)), ...);
    const std::size_t n = alignUp(off, align);
    return n > 1 ? n : 1;
  }();
};
}  // namespace detail

// A tuple in a region: its fields laid out in order, each read in place with get<I>().
template <class... R>
class Tuple {
  using Layout = detail::TupleLayout<R...>;

public:
  template <std::size_t I>
  using Field = std::tuple_element_t<I, std::tuple<R...>>;

  template <std::size_t I>
  [[nodiscard]] const Field<I>& get() const noexcept {
    return *std::launder(reinterpret_cast<const Field<I>*>(bytes_ + Layout::offsets[I]));
  }
  // For writers: the field to fill.
  template <std::size_t I>
  [[nodiscard]] Field<I>& fill() noexcept {
    return *std::launder(reinterpret_cast<Field<I>*>(bytes_ + Layout::offsets[I]));
  }

private:
  alignas(Layout::align) unsigned char bytes_[Layout::size]{};
};

namespace detail {
template <class... R>
struct TupleTraits {
  using Layout = TupleLayout<R...>;
  static constexpr Word mask = [] {
    Word m = 0;
    std::size_t i = 0;
    ((m |= RepTraits<R>::mask << (Layout::offsets[i++] / 8)), ...);
    return m;
  }();
  static constexpr void slots(std::array<Runtime::Slot, Runtime::maxElementWords>& a, unsigned w) {
    (void)a;
    (void)w;
    std::size_t i = 0;
    ((RepTraits<R>::slots(a, w + static_cast<unsigned>(Layout::offsets[i++] / 8))), ...);
  }
  static constexpr bool checked = (RepTraits<R>::checked || ...);
  static bool check(const unsigned char* p) noexcept {
    (void)p;
    std::size_t i = 0;
    return ((RepTraits<R>::check(p + Layout::offsets[i++])) && ...);
  }
  static constexpr std::uint32_t fields(std::uint32_t seed) {
    std::uint32_t h = seed;
    ((h = mix(h, RepTraits<R>::fingerprint)), ...);
    return h;
  }
};
}  // namespace detail

template <class... R>
struct RepTraits<Tuple<R...>> : detail::TupleTraits<R...> {
  static constexpr std::uint32_t fingerprint = detail::TupleTraits<R...>::fields(detail::hashText("tuple"));
};

template <class... U>
struct Codec<std::tuple<U...>> {
  using Rep = Tuple<zel::Compact::Rep<U>...>;
  static void write(Writer& w, const std::tuple<U...>& x, Rep& out) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (Codec<U>::write(w, std::get<I>(x), out.template fill<I>()), ...);
    }
    (std::index_sequence_for<U...>{});
  }
  static void check(const Rep& r, Checker& c) requires(Checked<U> || ...) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (checkRep<U>(r.template get<I>(), c), ...);
    }
    (std::index_sequence_for<U...>{});
  }
  [[nodiscard]] static std::tuple<U...> read(const Rep& r) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return std::tuple<U...>(Codec<U>::read(r.template get<I>())...);
    }
    (std::index_sequence_for<U...>{});
  }
};

// A pair in a region: first() and second(), read in place.
template <class A, class B>
class Pair : public Tuple<A, B> {
public:
  [[nodiscard]] const A& first() const noexcept { return this->template get<0>(); }
  [[nodiscard]] const B& second() const noexcept { return this->template get<1>(); }
};

template <class A, class B>
struct RepTraits<Pair<A, B>> : detail::TupleTraits<A, B> {
  static constexpr std::uint32_t fingerprint = detail::TupleTraits<A, B>::fields(detail::hashText("pair"));
};

template <class U1, class U2>
struct Codec<std::pair<U1, U2>> {
  using Rep = Pair<zel::Compact::Rep<U1>, zel::Compact::Rep<U2>>;
  static void write(Writer& w, const std::pair<U1, U2>& x, Rep& out) {
    Codec<U1>::write(w, x.first, out.template fill<0>());
    Codec<U2>::write(w, x.second, out.template fill<1>());
  }
  static void check(const Rep& r, Checker& c) requires(Checked<U1> || Checked<U2>) {
    checkRep<U1>(r.first(), c);
    checkRep<U2>(r.second(), c);
  }
  [[nodiscard]] static std::pair<U1, U2> read(const Rep& r) {
    return {Codec<U1>::read(r.first()), Codec<U2>::read(r.second())};
  }
};

// An aggregate opts in by listing its fields, all of them and in declaration order:
//   template <> struct zel::Compact::Fields<Point> {
//     static constexpr auto members = std::make_tuple(&Point::x, &Point::label);
//   };
template <class T>
struct Fields;

template <class T>
concept ListsFields = requires { Fields<T>::members; };

namespace detail {
template <class T, class M>
struct MemberType;
template <class T, class F>
struct MemberType<T, F T::*> {
  using type = F;
};
template <class T, class Members>
struct StructBase;
template <class T, class... M>
struct StructBase<T, std::tuple<M...>> {
  using type = Tuple<Rep<typename MemberType<T, M>::type>...>;
};
template <class T>
using StructBaseOf = typename StructBase<T, std::remove_cv_t<decltype(Fields<T>::members)>>::type;
}  // namespace detail

// An aggregate in a region: its listed fields, read in place with field<&T::member>() or
// get<I>().
template <class T>
class Struct : public detail::StructBaseOf<T> {
  static constexpr auto members = Fields<T>::members;
  using Members = std::remove_cv_t<decltype(members)>;
  template <auto M, std::size_t I = 0>
  static constexpr std::size_t indexOf() {
    if constexpr (std::is_same_v<decltype(M), std::tuple_element_t<I, Members>>) {
      if (std::get<I>(members) == M) return I;
    }
    if constexpr (I + 1 < std::tuple_size_v<Members>) return indexOf<M, I + 1>();
    else
      return std::tuple_size_v<Members>;
  }

public:
  template <auto M>
  [[nodiscard]] const auto& field() const noexcept {
    static_assert(indexOf<M>() < std::tuple_size_v<Members>, "zel::Compact::Struct: not a listed field");
    return this->template get<indexOf<M>()>();
  }
};

template <class T>
struct RepTraits<Struct<T>> : RepTraits<detail::StructBaseOf<T>> {
  static constexpr std::uint32_t fingerprint = detail::mix(detail::hashText("struct"), RepTraits<detail::StructBaseOf<T>>::fingerprint);
};

template <ListsFields T>
struct Codec<T> {
private:
  template <std::size_t I>
  using FieldType = typename detail::MemberType<T, std::tuple_element_t<I, std::remove_cv_t<decltype(Fields<T>::members)>>>::type;
  template <std::size_t... I>
  static constexpr bool anyChecked(std::index_sequence<I...>) {
    return (Checked<FieldType<I>> || ...);
  }

public:
  using Rep = Struct<T>;
  static void write(Writer& w, const T& x, Rep& out) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (writeField<I>(w, x, out), ...);
    }
    (std::make_index_sequence<std::tuple_size_v<decltype(Fields<T>::members)>>{});
  }
  static void check(const Rep& r, Checker& c) requires(anyChecked(std::make_index_sequence<std::tuple_size_v<decltype(Fields<T>::members)>>{})) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (checkRep<FieldType<I>>(r.template get<I>(), c), ...);
    }
    (std::make_index_sequence<std::tuple_size_v<decltype(Fields<T>::members)>>{});
  }
  [[nodiscard]] static T read(const Rep& r) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return T{readField<I>(r)...};
    }
    (std::make_index_sequence<std::tuple_size_v<decltype(Fields<T>::members)>>{});
  }

private:
  template <std::size_t I>
  static void writeField(Writer& w, const T& x, Rep& out) {
    Codec<FieldType<I>>::write(w, x.*std::get<I>(Fields<T>::members), out.template fill<I>());
  }
  template <std::size_t I>
  static FieldType<I> readField(const Rep& r) {
    return Codec<FieldType<I>>::read(r.template get<I>());
  }
};

// --- Rejected types -----------------------------------------------------------------------

template <class T>
struct Codec<T*> {
  static_assert(detail::rejected<T>,
                "zel::Compact: a raw pointer cannot be stored in a compact region: it points outside the region");
};
template <class T, class C>
struct Codec<T C::*> {
  static_assert(detail::rejected<T>,
                "zel::Compact: a raw pointer cannot be stored in a compact region: it points outside the region");
};
template <class T, class D>
struct Codec<std::unique_ptr<T, D>> {
  static_assert(detail::rejected<T>,
                "zel::Compact: a pointer cannot be stored in a compact region: it points outside the region");
};
template <class T>
struct Codec<std::shared_ptr<T>> {
  static_assert(detail::rejected<T>,
                "zel::Compact: a pointer cannot be stored in a compact region: it points outside the region");
};
template <class T>
  requires std::is_function_v<T>
struct Codec<T> {
  static_assert(detail::rejected<T>, "zel::Compact: a function cannot be stored in a compact region");
};
template <class T>
struct Codec<std::atomic<T>> {
  static_assert(detail::rejected<T>, "zel::Compact: an atomic variable cannot be stored in a compact region");
};

// --- Membership ---------------------------------------------------------------------------

namespace detail {
// The address that decides whether a value lies in a region: what a region form refers to,
// the value itself, or for a deferred value that of its value (computed first).
template <class V>
[[nodiscard]] const void* regionAddressOf(const V& v) {
  if constexpr (zelbase::isLazy<V>) return regionAddressOf(v.force());
  else if constexpr (requires { v.regionAddress(); })
    return v.regionAddress();
  else
    return std::addressof(v);
}
}  // namespace detail

// --- Read-back types of the forms above ----------------------------------------------------

template <Scalar T>
struct ValueOfRep<T> {
  using type = T;
};
template <>
struct ValueOfRep<String> {
  using type = std::string;
};
template <HasValueOf E>
struct ValueOfRep<Vector<E>> {
  using type = std::vector<ValueOf<E>>;
};
template <HasValueOf E>
struct ValueOfRep<Optional<E>> {
  using type = std::optional<ValueOf<E>>;
};
template <HasValueOf... R>
struct ValueOfRep<Tuple<R...>> {
  using type = std::tuple<ValueOf<R>...>;
};
template <HasValueOf A, HasValueOf B>
struct ValueOfRep<Pair<A, B>> {
  using type = std::pair<ValueOf<A>, ValueOf<B>>;
};
template <class T>
struct ValueOfRep<Struct<T>> {
  using type = T;
};

}  // namespace zel::Compact

template <class... R>
struct std::tuple_size<zel::Compact::Tuple<R...>> : std::integral_constant<std::size_t, sizeof...(R)> {};
template <std::size_t I, class... R>
struct std::tuple_element<I, zel::Compact::Tuple<R...>> {
  using type = std::tuple_element_t<I, std::tuple<R...>>;
};
template <class A, class B>
struct std::tuple_size<zel::Compact::Pair<A, B>> : std::integral_constant<std::size_t, 2> {};
template <std::size_t I, class A, class B>
struct std::tuple_element<I, zel::Compact::Pair<A, B>> {
  using type = std::tuple_element_t<I, std::tuple<A, B>>;
};
