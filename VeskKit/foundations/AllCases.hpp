#pragma once

// The list of every case of a plain enumeration, in declaration order. An
// enumeration that has such a list specialises the template under the name
// its type gives the list, beside its own declaration:
//
//   template <> std::vector<Fruit> allCases<Fruit>();

#include <vector>

namespace vesk {

template <class E>
std::vector<E> allCases();

template <class E>
std::vector<E> everyCase();

}  // namespace vesk
