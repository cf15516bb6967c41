#pragma once
// MonadRWS<Tag>: the environment, output and state capabilities of one context gathered
// under one requirement; no operation of its own.
//
//     using EnvType, OutputType, StateType;
//     using ReaderImpl = MonadReader<Tag>, WriterImpl = MonadWriter<Tag>, StateImpl = MonadState<Tag>;
// Provided: RWST (all three variants), and ExceptT, IdentityT and MaybeT over a context
// that has one. No other layer has one, even where the three capabilities exist apart.

#include <type_traits>

#include "modrun/Control/Monad/Reader/Class.hpp"
#include "modrun/Control/Monad/State/Class.hpp"
#include "modrun/Control/Monad/Writer/Class.hpp"

namespace modrun::Control::Monad::RWS::Class {

namespace T = modrun::Control::Monad::Trans;

template <class Tag>
struct MonadRWS {
  static constexpr bool missing = true;
};

template <class Tag>
concept HasMonadRWS = !requires { MonadRWS<Tag>::missing; };

template <class Tag>
struct GatheredRWS {
  using ReaderImpl = modrun::Control::Monad::Reader::Class::MonadReader<Tag>;
  using WriterImpl = modrun::Control::Monad::Writer::Class::MonadWriter<Tag>;
  using StateImpl = modrun::Control::Monad::State::Class::MonadState<Tag>;
  using EnvType = typename ReaderImpl::EnvType;
  using OutputType = typename WriterImpl::OutputType;
  using StateType = typename StateImpl::StateType;
  static_assert(zelbase::HasMonoid<OutputType>, "MonadRWS: the output type needs a Monoid");
};

template <class R, class W, class S, T::Internal::Output O, class M>
struct MonadRWS<T::Internal::Layer<T::Internal::RWSK<R, W, S, O>, M>>
    : GatheredRWS<T::Internal::Layer<T::Internal::RWSK<R, W, S, O>, M>> {};

template <class K>
inline constexpr bool passesRWS = std::is_same_v<K, T::Internal::IdentityK> || std::is_same_v<K, T::Internal::MaybeK> ||
                                  std::is_same_v<K, T::Internal::ExceptK<typename K::Err>>;

template <class K, class M>
  requires(passesRWS<K>&& HasMonadRWS<M>)
struct MonadRWS<T::Internal::Layer<K, M>> : GatheredRWS<T::Internal::Layer<K, M>> {};

}  // namespace modrun::Control::Monad::RWS::Class
