#pragma once

// The static list of an enumeration's cases, in declaration order, for the
// account subsystem's plain enumerations: one function template per name a
// list goes by (allCases, everyCase), specialised in the header of each
// enumeration that offers it.
//
//   template <> inline std::span<const Fruit> allCases<Fruit>() { return fruits; }

#include <span>

namespace vesk {

template <class E>
std::span<const E> allCases();

template <class E>
std::span<const E> everyCase();

}  // namespace vesk
