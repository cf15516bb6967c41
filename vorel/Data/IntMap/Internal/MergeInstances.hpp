#pragma once
// The merge tactics as contexts: WhenMatched and WhenMissing with the context and input
// types fixed are mapping, applicative and monadic contexts over their result type, so
// zelbase::fmap, zelbase::liftA2, zelbase::ap, zelbase::bind ... apply to them; idWhenMatched,
// idWhenMissing and dot are the composition interface. An operand answering no value ends
// the combined answer with no value; a combined WhenMissing handles a subtree key by key.

#include <functional>
#include <type_traits>
#include <utility>

#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/IntMap/Internal/Merge.hpp"

namespace vorel::Data::IntMap::Internal {

template <class C, class X, class Y>
struct WhenMatchedOf {
  template <class Z>
  using apply = WhenMatched<C, X, Y, Z>;
};
template <class C, class X>
struct WhenMissingOf {
  template <class Y>
  using apply = WhenMissing<C, X, Y>;
};

}  // namespace vorel::Data::IntMap::Internal

namespace zelbase {

using IntMapKey = vorel::Data::IntMap::Internal::Key;

template <class C, class X, class Y, class Z>
struct ContextOf<vorel::Data::IntMap::Internal::WhenMatched<C, X, Y, Z>> {
  using type = vorel::Data::IntMap::Internal::WhenMatchedOf<C, X, Y>;
  using value = Z;
};
template <class C, class X, class Y>
struct ContextOf<vorel::Data::IntMap::Internal::WhenMissing<C, X, Y>> {
  using type = vorel::Data::IntMap::Internal::WhenMissingOf<C, X>;
  using value = Y;
};

template <class C, class X, class Y>
struct Functor<vorel::Data::IntMap::Internal::WhenMatchedOf<C, X, Y>> {
  template <class G, class T>
  static auto fmap(G&& g, T&& t) {
    return vorel::Data::IntMap::Internal::mapWhenMatched(std::forward<G>(g), t);
  }
  // v <$ t: any value becomes v.
  template <class B, class T>
  static auto replace(B&& b, T&& t) {
    using namespace vorel::Data::IntMap::Internal;
    using Z = typename std::remove_cvref_t<T>::output_type;
    using B0 = std::remove_cvref_t<B>;
    zelbase::Lazy<B0> v(std::forward<B>(b));
    return WhenMatched<C, X, Y, B0>{
        [v, t](IntMapKey k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) {
          return Functor<C>::fmap([v](const OptCell<Z>& o) { return o ? OptCell<B0>(v) : OptCell<B0>(); },
                                  t.matchedKey(k, x, y));
        }};
  }
};

template <class C, class X, class Y>
struct Applicative<vorel::Data::IntMap::Internal::WhenMatchedOf<C, X, Y>> {
  template <class Z>
  using WM = vorel::Data::IntMap::Internal::WhenMatched<C, X, Y, Z>;
  template <class Z>
  using OC = vorel::Data::IntMap::Internal::OptCell<Z>;

  template <class A>
  static WM<std::remove_cvref_t<A>> pure(A&& a) {
    using Z = std::remove_cvref_t<A>;
    zelbase::Lazy<Z> v(std::forward<A>(a));
    return {[v](IntMapKey, const zelbase::Lazy<X>&, const zelbase::Lazy<Y>&) { return Applicative<C>::pure(OC<Z>(v)); }};
  }
  // tf's action first; no value ends with no value (tx not run); a function g maps tx's
  // result by g.
  template <class TF, class TX>
  static auto ap(TF&& tf, TX&& tx) {
    using Fn = typename std::remove_cvref_t<TF>::output_type;
    using A = typename std::remove_cvref_t<TX>::output_type;
    using Z = vorel::Data::IntMap::Internal::detail::UnlazyT<std::invoke_result_t<const Fn&, const A&>>;
    WM<Fn> f = tf;
    WM<A> x = tx;
    return WM<Z>{[f, x](IntMapKey k, const zelbase::Lazy<X>& a, const zelbase::Lazy<Y>& b) {
      auto none = vorel::Data::IntMap::Internal::detail::sharedPure<C>(vorel::Data::IntMap::Internal::OptCell<Z>());
      return Monad<C>::bind(f.matchedKey(k, a, b), [=](const OC<Fn>& og) {
        if (!og) return none.force();
        zelbase::Lazy<Fn> g = *og;
        return Monad<C>::bind(x.matchedKey(k, a, b), [g](const OC<A>& ov) {
          OC<Z> r;
          if (ov) r = zelbase::Lazy<Z>::apply([](const Fn& gg, const A& v) { return gg(v); }, g, *ov);
          return Applicative<C>::pure(std::move(r));
        });
      });
    }};
  }
  template <class H, class TA, class TB>
  static auto liftA2(H h, TA&& ta, TB&& tb) {
    using A = typename std::remove_cvref_t<TA>::output_type;
    using B = typename std::remove_cvref_t<TB>::output_type;
    using Z = vorel::Data::IntMap::Internal::detail::UnlazyT<std::invoke_result_t<H&, const A&, const B&>>;
    using Fn = std::function<Z(const B&)>;
    WM<A> a0 = ta;
    // ta's results mapped to the partial application of h, then as ap with tb.
    WM<Fn> partial{[a0, h](IntMapKey k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) {
      return Functor<C>::fmap(
          [h](const OC<A>& o) {
            if (!o) return OC<Fn>();
            return OC<Fn>(zelbase::Lazy<Fn>::apply([h](const A& a) { return Fn([h, a](const B& b) { return h(a, b); }); }, *o));
          },
          a0.matchedKey(k, x, y));
    }};
    return ap(std::move(partial), std::forward<TB>(tb));
  }
  // ta's action first; no value ends with no value and tb is not run; otherwise tb's.
  template <class TA, class TB>
  static auto then(TA&& ta, TB&& tb) {
    using A = typename std::remove_cvref_t<TA>::output_type;
    using B = typename std::remove_cvref_t<TB>::output_type;
    WM<A> a0 = ta;
    WM<B> b0 = tb;
    return WM<B>{[a0, b0](IntMapKey k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) {
      auto none = vorel::Data::IntMap::Internal::detail::sharedPure<C>(vorel::Data::IntMap::Internal::OptCell<B>());
      return Monad<C>::bind(a0.matchedKey(k, x, y), [=](const OC<A>& o) {
        if (!o) return none.force();
        return b0.matchedKey(k, x, y);
      });
    }};
  }
  template <class TA, class TB>
  static auto before(TA&& ta, TB&& tb) {
    using A = typename std::remove_cvref_t<TA>::output_type;
    using B = typename std::remove_cvref_t<TB>::output_type;
    return liftA2([](const A& a, const B&) { return a; }, std::forward<TA>(ta), std::forward<TB>(tb));
  }
};

template <class C, class X, class Y>
struct Monad<vorel::Data::IntMap::Internal::WhenMatchedOf<C, X, Y>> {
  template <class Z>
  using WM = vorel::Data::IntMap::Internal::WhenMatched<C, X, Y, Z>;
  template <class Z>
  using OC = vorel::Data::IntMap::Internal::OptCell<Z>;

  // t's action; no value gives no value; a value v continues with g(v) at the same key.
  template <class T, class G>
  static auto bind(T&& t, G g) {
    using A = typename std::remove_cvref_t<T>::output_type;
    using R = std::remove_cvref_t<std::invoke_result_t<G&, const A&>>;
    using Z = typename R::output_type;
    WM<A> a0 = t;
    return WM<Z>{[a0, g](IntMapKey k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) {
      auto none = vorel::Data::IntMap::Internal::detail::sharedPure<C>(vorel::Data::IntMap::Internal::OptCell<Z>());
      return Monad<C>::bind(a0.matchedKey(k, x, y), [=](const OC<A>& o) {
        if (!o) return none.force();
        return g(o->force()).matchedKey(k, x, y);
      });
    }};
  }
  // `>>`: ta's action; no value gives no value; any value continues with tb.
  template <class TA, class TB>
  static auto then(TA&& ta, TB&& tb) {
    return Applicative<vorel::Data::IntMap::Internal::WhenMatchedOf<C, X, Y>>::then(std::forward<TA>(ta),
                                                                                     std::forward<TB>(tb));
  }
  template <class TA, class TB>
  static auto seq(TA&& ta, TB&& tb) {
    return then(std::forward<TA>(ta), std::forward<TB>(tb));
  }
};

template <class C, class X>
struct Functor<vorel::Data::IntMap::Internal::WhenMissingOf<C, X>> {
  template <class G, class T>
  static auto fmap(G&& g, T&& t) {
    return vorel::Data::IntMap::Internal::mapWhenMissing(std::forward<G>(g), t);
  }
  template <class B, class T>
  static auto replace(B&& b, T&& t) {
    using namespace vorel::Data::IntMap::Internal;
    using Y = typename std::remove_cvref_t<T>::output_type;
    using B0 = std::remove_cvref_t<B>;
    zelbase::Lazy<B0> v(std::forward<B>(b));
    auto someV = zelbase::Lazy<zelbase::Apply<C, OptCell<B0>>>::defer([v] { return Applicative<C>::pure(OptCell<B0>(v)); });
    auto none = vorel::Data::IntMap::Internal::detail::sharedPure<C>(vorel::Data::IntMap::Internal::OptCell<B0>());
    WhenMissing<C, X, Y> t0 = t;
    return WhenMissing<C, X, B0>{
        [t0, v](const IntMap<X>& m) {
          return Monad<C>::bind(t0.missingSubtree(m), [v](const IntMap<Y>& r) {
            return Applicative<C>::pure(replaceValues(v, r));
          });
        },
        [t0, someV, none](IntMapKey k, const zelbase::Lazy<X>& x) {
          return Monad<C>::bind(t0.missingKey(k, x), [=](const OptCell<Y>& o) { return o ? someV.force() : none.force(); });
        }};
  }
};

namespace detail_intmap_tactics {

// A WhenMissing whose subtree function processes the map key by key with `key`.
template <class C, class X, class Z, class KeyFn>
vorel::Data::IntMap::Internal::WhenMissing<C, X, Z> byKey(KeyFn key) {
  using namespace vorel::Data::IntMap::Internal;
  typename WhenMissing<C, X, Z>::KeyFn kf = std::move(key);
  return {[kf](const IntMap<X>& m) {
            auto g = [kf](IntMapKey k, const zelbase::Lazy<X>& x) { return kf(k, x); };
            return vorel::Data::IntMap::Internal::detail::traverseImpl<false, true>(g, m);
          },
          kf};
}

}  // namespace detail_intmap_tactics

template <class C, class X>
struct Applicative<vorel::Data::IntMap::Internal::WhenMissingOf<C, X>> {
  template <class Z>
  using WM = vorel::Data::IntMap::Internal::WhenMissing<C, X, Z>;
  template <class Z>
  using OC = vorel::Data::IntMap::Internal::OptCell<Z>;
  template <class Z>
  using MapZ = vorel::Data::IntMap::Internal::IntMap<Z>;

  template <class A>
  static WM<std::remove_cvref_t<A>> pure(A&& a) {
    using Z = std::remove_cvref_t<A>;
    zelbase::Lazy<Z> v(std::forward<A>(a));
    auto shared = zelbase::Lazy<zelbase::Apply<C, OC<Z>>>::defer([v] { return Applicative<C>::pure(OC<Z>(v)); });
    return {[v](const vorel::Data::IntMap::Internal::IntMap<X>& m) {
              return Applicative<C>::pure(vorel::Data::IntMap::Internal::replaceValues(v, m));
            },
            [shared](IntMapKey, const zelbase::Lazy<X>&) { return shared.force(); }};
  }
  template <class TF, class TX>
  static auto ap(TF&& tf, TX&& tx) {
    using Fn = typename std::remove_cvref_t<TF>::output_type;
    using A = typename std::remove_cvref_t<TX>::output_type;
    using Z = vorel::Data::IntMap::Internal::detail::UnlazyT<std::invoke_result_t<const Fn&, const A&>>;
    WM<Fn> f = tf;
    WM<A> x = tx;
    auto none = vorel::Data::IntMap::Internal::detail::sharedPure<C>(vorel::Data::IntMap::Internal::OptCell<Z>());
    return detail_intmap_tactics::byKey<C, X, Z>([f, x, none](IntMapKey k, const zelbase::Lazy<X>& a) {
      return Monad<C>::bind(f.missingKey(k, a), [=](const OC<Fn>& og) {
        if (!og) return none.force();
        zelbase::Lazy<Fn> g = *og;
        return Monad<C>::bind(x.missingKey(k, a), [g](const OC<A>& ov) {
          OC<Z> r;
          if (ov) r = zelbase::Lazy<Z>::apply([](const Fn& gg, const A& v) { return gg(v); }, g, *ov);
          return Applicative<C>::pure(std::move(r));
        });
      });
    });
  }
  template <class H, class TA, class TB>
  static auto liftA2(H h, TA&& ta, TB&& tb) {
    using A = typename std::remove_cvref_t<TA>::output_type;
    using B = typename std::remove_cvref_t<TB>::output_type;
    using Z = vorel::Data::IntMap::Internal::detail::UnlazyT<std::invoke_result_t<H&, const A&, const B&>>;
    using Fn = std::function<Z(const B&)>;
    WM<A> a0 = ta;
    auto partial = detail_intmap_tactics::byKey<C, X, Fn>([a0, h](IntMapKey k, const zelbase::Lazy<X>& x) {
      return Monad<C>::bind(a0.missingKey(k, x), [h](const OC<A>& o) {
        OC<Fn> r;
        if (o) r = zelbase::Lazy<Fn>::apply([h](const A& a) { return Fn([h, a](const B& b) { return h(a, b); }); }, *o);
        return Applicative<C>::pure(std::move(r));
      });
    });
    return ap(std::move(partial), std::forward<TB>(tb));
  }
  template <class TA, class TB>
  static auto then(TA&& ta, TB&& tb) {
    using A = typename std::remove_cvref_t<TA>::output_type;
    using B = typename std::remove_cvref_t<TB>::output_type;
    using Fn = std::function<B(const B&)>;
    WM<A> a0 = ta;
    // (id <$ ta) <*> tb
    WM<Fn> ids = Functor<vorel::Data::IntMap::Internal::WhenMissingOf<C, X>>::replace(Fn([](const B& b) { return b; }), a0);
    return ap(std::move(ids), std::forward<TB>(tb));
  }
  template <class TA, class TB>
  static auto before(TA&& ta, TB&& tb) {
    using A = typename std::remove_cvref_t<TA>::output_type;
    using B = typename std::remove_cvref_t<TB>::output_type;
    return liftA2([](const A& a, const B&) { return a; }, std::forward<TA>(ta), std::forward<TB>(tb));
  }
};

template <class C, class X>
struct Monad<vorel::Data::IntMap::Internal::WhenMissingOf<C, X>> {
  template <class Z>
  using WM = vorel::Data::IntMap::Internal::WhenMissing<C, X, Z>;
  template <class Z>
  using OC = vorel::Data::IntMap::Internal::OptCell<Z>;

  template <class T, class G>
  static auto bind(T&& t, G g) {
    using A = typename std::remove_cvref_t<T>::output_type;
    using R = std::remove_cvref_t<std::invoke_result_t<G&, const A&>>;
    using Z = typename R::output_type;
    WM<A> a0 = t;
    auto none = vorel::Data::IntMap::Internal::detail::sharedPure<C>(vorel::Data::IntMap::Internal::OptCell<Z>());
    return detail_intmap_tactics::byKey<C, X, Z>([a0, g, none](IntMapKey k, const zelbase::Lazy<X>& x) {
      return Monad<C>::bind(a0.missingKey(k, x), [=](const OC<A>& o) {
        if (!o) return none.force();
        return g(o->force()).missingKey(k, x);
      });
    });
  }
  template <class TA, class TB>
  static auto then(TA&& ta, TB&& tb) {
    using A = typename std::remove_cvref_t<TA>::output_type;
    using B = typename std::remove_cvref_t<TB>::output_type;
    WM<A> a0 = ta;
    WM<B> b0 = tb;
    auto none = vorel::Data::IntMap::Internal::detail::sharedPure<C>(vorel::Data::IntMap::Internal::OptCell<B>());
    return detail_intmap_tactics::byKey<C, X, B>([a0, b0, none](IntMapKey k, const zelbase::Lazy<X>& x) {
      return Monad<C>::bind(a0.missingKey(k, x), [=](const OC<A>& o) {
        if (!o) return none.force();
        return b0.missingKey(k, x);
      });
    });
  }
  template <class TA, class TB>
  static auto seq(TA&& ta, TB&& tb) {
    return then(std::forward<TA>(ta), std::forward<TB>(tb));
  }
};

}  // namespace zelbase

namespace vorel::Data::IntMap::Internal {

// --- the composition interface -----------------------------------------------------------

// `id` of the composition interface: the second map's value.
template <class C, class X, class Y>
WhenMatched<C, X, Y, Y> idWhenMatched() {
  return {[](Key, const zelbase::Lazy<X>&, const zelbase::Lazy<Y>& y) { return zelbase::Applicative<C>::pure(OptCell<Y>(y)); }};
}

// `id` of the composition interface: preserveMissing.
template <class C, class X>
WhenMissing<C, X, X> idWhenMissing() {
  return PreserveMissingRecipe{}.make<C, X>();
}

// Composition (.): the action of tg, then (given a value v) tf at the same key with v in place of the
// second value; no value gives no value.
template <class C, class X, class Y, class Y2, class Z>
WhenMatched<C, X, Y, Z> dot(const WhenMatched<C, X, Y2, Z>& tf, const WhenMatched<C, X, Y, Y2>& tg) {
  return {[tf, tg](Key k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) {
    auto none = detail::sharedPure<C>(OptCell<Z>());
    return zelbase::Monad<C>::bind(tg.matchedKey(k, x, y), [=](const OptCell<Y2>& o) {
      if (!o) return none.force();
      return tf.matchedKey(k, x, *o);
    });
  }};
}

// `.`: tg's action, then (given a value v) tf's at the same key with v.
template <class C, class X, class Y, class Z>
WhenMissing<C, X, Z> dot(const WhenMissing<C, Y, Z>& tf, const WhenMissing<C, X, Y>& tg) {
  auto none = detail::sharedPure<C>(OptCell<Z>());
  return zelbase::detail_intmap_tactics::byKey<C, X, Z>([tf, tg, none](Key k, const zelbase::Lazy<X>& x) {
    return zelbase::Monad<C>::bind(tg.missingKey(k, x), [=](const OptCell<Y>& o) {
      if (!o) return none.force();
      return tf.missingKey(k, *o);
    });
  });
}

}  // namespace vorel::Data::IntMap::Internal

