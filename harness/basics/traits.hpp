// The few type properties that the check path asks about, from the
// compiler's built-ins and small partial specialisations: `<type_traits>`
// alone takes longer to compile than a file of one check.
#pragma once

#include "harness/basics/size.hpp"

namespace unittest::detail {

/// A value of type `T` in an unevaluated operand (`std::declval`).
template <class T>
T&& declared() noexcept;

template <class A, class B>
inline constexpr bool isSame = __is_same(A, B);
template <class T>
inline constexpr bool isClass = __is_class(T);
template <class T>
inline constexpr bool isEnum = __is_enum(T);
template <class T>
using UnderlyingType = __underlying_type(T);

template <class T>
struct RemoveReferenceOf {
  using Type = T;
};
template <class T>
struct RemoveReferenceOf<T&> {
  using Type = T;
};
template <class T>
struct RemoveReferenceOf<T&&> {
  using Type = T;
};
template <class T>
using RemoveReference = typename RemoveReferenceOf<T>::Type;

template <class T>
struct RemoveCvOf {
  using Type = T;
};
template <class T>
struct RemoveCvOf<const T> {
  using Type = T;
};
template <class T>
struct RemoveCvOf<volatile T> {
  using Type = T;
};
template <class T>
struct RemoveCvOf<const volatile T> {
  using Type = T;
};
template <class T>
using RemoveCv = typename RemoveCvOf<T>::Type;

template <class T>
using RemoveCvref = RemoveCv<RemoveReference<T>>;

template <class T>
struct RemoveExtentOf {
  using Type = T;
};
template <class T>
struct RemoveExtentOf<T[]> {
  using Type = T;
};
template <class T, Size N>
struct RemoveExtentOf<T[N]> {
  using Type = T;
};
template <class T>
using RemoveExtent = typename RemoveExtentOf<T>::Type;

template <bool condition, class Then, class Else>
struct ConditionalOf {
  using Type = Then;
};
template <class Then, class Else>
struct ConditionalOf<false, Then, Else> {
  using Type = Else;
};
template <bool condition, class Then, class Else>
using Conditional = typename ConditionalOf<condition, Then, Else>::Type;

template <class T>
struct RemovePointerOf {
  using Type = T;
};
template <class T>
struct RemovePointerOf<T*> {
  using Type = T;
};
template <class T>
struct RemovePointerOf<T* const> {
  using Type = T;
};
template <class T>
struct RemovePointerOf<T* volatile> {
  using Type = T;
};
template <class T>
struct RemovePointerOf<T* const volatile> {
  using Type = T;
};
template <class T>
using RemovePointer = typename RemovePointerOf<T>::Type;

#if defined(__clang__)
// Clang answers these itself, as the standard library does, for less
// parsing than the specialisations below.
template <class T>
inline constexpr bool isLvalueReference = __is_lvalue_reference(T);
template <class T>
inline constexpr bool isFunction = __is_function(T);
template <class T>
inline constexpr bool isArray = __is_array(T);
template <class T>
inline constexpr bool isPointer = __is_pointer(T);
template <class T>
inline constexpr bool isMemberPointer = __is_member_pointer(T);
#else
template <class T>
inline constexpr bool isLvalueReference = false;
template <class T>
inline constexpr bool isLvalueReference<T&> = true;

template <class T>
inline constexpr bool isReference = isLvalueReference<T>;
template <class T>
inline constexpr bool isReference<T&&> = true;

template <class T>
inline constexpr bool isConst = false;
template <class T>
inline constexpr bool isConst<const T> = true;

/// Only a function type (or a reference) stays what it was with `const`.
template <class T>
inline constexpr bool isFunction = !isConst<const T> && !isReference<T>;

template <class T>
inline constexpr bool isArray = false;
template <class T>
inline constexpr bool isArray<T[]> = true;
template <class T, Size N>
inline constexpr bool isArray<T[N]> = true;

template <class T>
inline constexpr bool isPointerType = false;
template <class T>
inline constexpr bool isPointerType<T*> = true;
template <class T>
inline constexpr bool isPointer = isPointerType<RemoveCv<T>>;

template <class T>
inline constexpr bool isMemberPointerType = false;
template <class T, class Class>
inline constexpr bool isMemberPointerType<T Class::*> = true;
template <class T>
inline constexpr bool isMemberPointer = isMemberPointerType<RemoveCv<T>>;
#endif

template <class T>
inline constexpr bool isNullPointer = isSame<RemoveCv<T>, decltype(nullptr)>;

template <class T, class... Candidates>
inline constexpr bool isOneOf = (isSame<T, Candidates> || ...);

template <class T>
inline constexpr bool isStandardIntegral =
    isOneOf<T, bool, char, signed char, unsigned char, wchar_t, char8_t, char16_t, char32_t, short,
            unsigned short, int, unsigned, long, unsigned long, long long, unsigned long long>;
#if defined(__GLIBCXX_TYPE_INT_N_0)
// The 128-bit integers, where the standard library counts them (GNU modes).
__extension__ template <class T>
inline constexpr bool isIntegralType =
    isStandardIntegral<T> || isOneOf<T, __GLIBCXX_TYPE_INT_N_0, unsigned __GLIBCXX_TYPE_INT_N_0>;
#else
template <class T>
inline constexpr bool isIntegralType = isStandardIntegral<T>;
#endif
template <class T>
inline constexpr bool isIntegral = isIntegralType<RemoveCv<T>>;

template <class T>
inline constexpr bool isFloatingPoint = isOneOf<RemoveCv<T>, float, double, long double>;

template <class T>
inline constexpr bool isArithmetic = isIntegral<T> || isFloatingPoint<T>;

template <class T>
inline constexpr bool isScalar =
    isArithmetic<T> || isEnum<T> || isPointer<T> || isMemberPointer<T> || isNullPointer<T>;

/// An arithmetic type whose -1 is below its 0.
template <class T>
inline constexpr bool isSigned = false;
template <class T>
requires isArithmetic<T>
inline constexpr bool isSigned<T> = T(-1) < T(0);

/// Accepts a `To` only; declared, for the question below.
template <class To>
void convertedTo(To) noexcept;

/// Whether a `From` converts implicitly to `To` (`To` neither `void`, an
/// array nor a function).
template <class From, class To>
inline constexpr bool isConvertible = requires {
  convertedTo<To>(declared<From>());
};

}  // namespace unittest::detail
