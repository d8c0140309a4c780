#pragma once
// Callbacks: one member function of one object bound together with up to two
// argument values, so that code that knows nothing of the object's type can
// run the call later, or on another thread.
//
// A callback is a small engine object (made with the object allocator) held
// by UUOwned<AFCallback>, which deletes it through the virtual destructor;
// whoever holds the owner decides when it dies. Invoke may run any number of
// times. A callback holds no lock; the member it runs takes whatever lock its
// object needs. The object is not owned: it must outlive every Invoke.
//
// Arguments are stored as the member's parameter types: a value parameter
// keeps a copy of the value, a reference parameter keeps the reference, so the
// referred object must live until Invoke has run (the makers refuse to bind a
// reference parameter to a temporary).
//
// Making callbacks (each maker returns an empty owner when memory runs out):
//     UUOwned<AFCallback> a = MakeClassCallback(control, &Control::Undo);
//     UUOwned<AFCallback> b = MakeClassCallback(control, &Control::SetBold, true);
//     UUOwned<AFCallback> c = MakeClassCallback(control, &Control::GetSelection, &from, &to);
//
// Running a callback on the thread of a window (the stage thread asks the UI
// thread to act on UI-thread objects this way): AFCallInWindowThread sends
// kAFRunCallbackMessage to the window and waits until the window's thread has
// run it; that window's procedure answers the message with
// AFHandleCallbackMessage. Because the sender waits, the arguments may point
// at the sender's locals, and what the callback writes through them is there
// when the call returns. While it waits the sender still answers messages
// sent to its own thread, so a callback that sends back to the sender's
// windows cannot deadlock; the receiving thread must not otherwise wait for
// the sender.

#include "foundation/ALAllocator.h"
#include "foundation/UUOwned.h"
#include "platform/Message.h"

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

class AFCallback {
public:
    AFCallback() = default;
    virtual ~AFCallback() = default;
    AFCallback(const AFCallback&) = delete;
    AFCallback& operator=(const AFCallback&) = delete;

    // Runs the bound call.
    virtual void Invoke() = 0;
};

// --- member-function types ---------------------------------------------------

// The parameter types of a pointer to member function (read-only and
// noexcept members included).
template <class M>
struct AFMemberTraits;
template <class C, class R, class... P>
struct AFMemberTraits<R (C::*)(P...)> {
    using Parameters = std::tuple<P...>;
};
template <class C, class R, class... P>
struct AFMemberTraits<R (C::*)(P...) const> {
    using Parameters = std::tuple<P...>;
};
template <class C, class R, class... P>
struct AFMemberTraits<R (C::*)(P...) noexcept> {
    using Parameters = std::tuple<P...>;
};
template <class C, class R, class... P>
struct AFMemberTraits<R (C::*)(P...) const noexcept> {
    using Parameters = std::tuple<P...>;
};

// Parameter I of member type M, as declared.
template <class M, size_t I>
using AFMemberParameter = std::tuple_element_t<I, typename AFMemberTraits<M>::Parameters>;

template <class M>
inline constexpr size_t kAFMemberArity = std::tuple_size_v<typename AFMemberTraits<M>::Parameters>;

// --- the callback kinds --------------------------------------------------------

// Calls a member function without arguments on an object.
template <class T, class M = void (T::*)()>
class AFClassCallback : public AFCallback {
public:
    AFClassCallback(T* object, M member) : fObject(object), fMember(member) {}

    void Invoke() override {
        if (fObject && fMember) (fObject->*fMember)();
    }

private:
    T* fObject;
    M fMember;
};

// Calls a member function of one argument with the stored argument.
template <class T, class M, class A = AFMemberParameter<M, 0>>
class AFClassCallback1Parameter : public AFCallback {
public:
    AFClassCallback1Parameter(T* object, M member, A argument)
        : fObject(object), fMember(member), fArgument(argument) {}

    void Invoke() override {
        if (fObject && fMember) (fObject->*fMember)(fArgument);
    }

private:
    T* fObject;
    M fMember;
    A fArgument;
};

// Calls a member function of two arguments (it may be a read-only member)
// with the stored arguments.
template <class T, class M, class A = AFMemberParameter<M, 0>, class B = AFMemberParameter<M, 1>>
class AFClassCallback2Parameters : public AFCallback {
public:
    AFClassCallback2Parameters(T* object, M member, A first, B second)
        : fObject(object), fMember(member), fFirst(first), fSecond(second) {}

    void Invoke() override {
        if (fObject && fMember) (fObject->*fMember)(fFirst, fSecond);
    }

private:
    T* fObject;
    M fMember;
    A fFirst;
    B fSecond;
};

// --- makers --------------------------------------------------------------------

// True when a value of type V may be bound to parameter P: a reference
// parameter keeps a reference, which must not be to a temporary.
template <class P, class V>
inline constexpr bool kAFBindsSafely = !std::is_reference_v<P> || std::is_lvalue_reference_v<V&&>;

template <class T, class M>
UUOwned<AFCallback> MakeClassCallback(T* object, M member) {
    static_assert(kAFMemberArity<M> == 0, "the member takes arguments");
    return UUOwned<AFCallback>(new (ALObjectAllocator, 1) AFClassCallback<T, M>(object, member));
}

template <class T, class M, class V>
UUOwned<AFCallback> MakeClassCallback(T* object, M member, V&& argument) {
    static_assert(kAFMemberArity<M> == 1, "the member does not take one argument");
    using A = AFMemberParameter<M, 0>;
    static_assert(kAFBindsSafely<A, V>, "a reference parameter must be bound to an object, not a temporary");
    return UUOwned<AFCallback>(new (ALObjectAllocator, 1)
                                   AFClassCallback1Parameter<T, M, A>(object, member, std::forward<V>(argument)));
}

template <class T, class M, class V, class W>
UUOwned<AFCallback> MakeClassCallback(T* object, M member, V&& first, W&& second) {
    static_assert(kAFMemberArity<M> == 2, "the member does not take two arguments");
    using A = AFMemberParameter<M, 0>;
    using B = AFMemberParameter<M, 1>;
    static_assert(kAFBindsSafely<A, V> && kAFBindsSafely<B, W>,
                  "a reference parameter must be bound to an object, not a temporary");
    return UUOwned<AFCallback>(new (ALObjectAllocator, 1) AFClassCallback2Parameters<T, M, A, B>(
        object, member, std::forward<V>(first), std::forward<W>(second)));
}

// --- running a callback on a window's thread -------------------------------------

// The window message that carries a callback: wParam 0, lParam the
// AFCallback* (still owned by the sender).
inline constexpr uint32_t kAFRunCallbackMessage = 0x8007;

// Any thread. Sends kAFRunCallbackMessage with the callback to the window and
// returns when the window's thread has handled it (at once when the window
// belongs to the calling thread); then deletes the callback here, on the
// calling thread, whether or not it ran. True when the window's procedure
// reported the message handled (AFHandleCallbackMessage does); false, with
// nothing sent, for an empty owner; false when the window does not exist, its
// thread ended before answering, or its procedure does not handle the message.
bool AFCallInWindowThread(plat::WindowHandle window, UUOwned<AFCallback> callback);

// For the procedure of a window that receives kAFRunCallbackMessage, on that
// window's thread: runs the callback in lParam (null: nothing) and returns 1,
// "handled". The callback stays the sender's; wParam is not used.
plat::LResult AFHandleCallbackMessage(plat::WParam wParam, plat::LParam lParam);
