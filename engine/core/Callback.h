#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

template <class Signature> class Callback;

// A callable kept by the engine (a tween's step or completion, a getter and a setter). Like
// std::function, but with room for a lambda that captures a few pointers and positions inside
// itself, so that handing one over allocates nothing: play makes a flight, a shake or a count
// with such a lambda many times a second. A bigger callable still works; it is kept on the heap.
// Made from anything callable with the signature, std::function and nullptr included; moved, not
// copied.
template <class R, class... Args> class Callback<R(Args...)> {
public:
    // Room for six pointers: a transform, two positions and an owner fit.
    static constexpr std::size_t kInline = 6 * sizeof(void*);
    static constexpr std::size_t kAlign = alignof(void*);

    Callback() noexcept = default;
    Callback(std::nullptr_t) noexcept {}
    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, Callback> &&
                                       !std::is_same_v<D, std::nullptr_t> &&
                                       std::is_invocable_r_v<R, D&, Args...>>>
    Callback(F&& f) {
        if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D> ||
                      std::is_same_v<D, std::function<R(Args...)>>) {
            if (!f)
                return; // an empty function or a null pointer: nothing to call
        }
        if constexpr (FitsInline<D>()) {
            ::new (static_cast<void*>(&space_)) D(std::forward<F>(f));
            ops_ = &InlineOps<D>::ops;
        } else {
            heap_ = new D(std::forward<F>(f));
            ops_ = &HeapOps<D>::ops;
        }
    }
    Callback(Callback&& other) noexcept { Take(other); }
    Callback& operator=(Callback&& other) noexcept {
        if (this != &other) {
            Reset();
            Take(other);
        }
        return *this;
    }
    Callback& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }
    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;
    ~Callback() { Reset(); }

    explicit operator bool() const noexcept { return ops_ != nullptr; }
    R operator()(Args... args) const { return ops_->call(Target(), std::forward<Args>(args)...); }

    // Whether a callable of type D is kept inside the callback rather than on the heap.
    template <class D> static constexpr bool FitsInline() {
        // Moving the callable must not throw, since moving a callback cannot. A callable that
        // owns nothing (trivially destroyed: pointers, numbers, the maths library's vectors,
        // whose copies are not declared noexcept) has nothing in it whose move could throw.
        return sizeof(D) <= kInline && alignof(D) <= kAlign &&
               (std::is_nothrow_move_constructible_v<D> || std::is_trivially_destructible_v<D>);
    }

private:
    struct Ops {
        R (*call)(void* target, Args&&... args);
        void (*move)(Callback& to, Callback& from) noexcept; // leaves `from` empty
        void (*destroy)(Callback& self) noexcept;
        bool inlineStored;
    };
    template <class D> static R Invoke(void* t, Args&&... args) {
        if constexpr (std::is_void_v<R>)
            std::invoke(*static_cast<D*>(t), std::forward<Args>(args)...);
        else
            return std::invoke(*static_cast<D*>(t), std::forward<Args>(args)...);
    }
    template <class D> struct InlineOps {
        static void Move(Callback& to, Callback& from) noexcept {
            D* f = std::launder(reinterpret_cast<D*>(&from.space_));
            ::new (static_cast<void*>(&to.space_)) D(std::move(*f));
            f->~D();
        }
        static void Destroy(Callback& self) noexcept {
            std::launder(reinterpret_cast<D*>(&self.space_))->~D();
        }
        static constexpr Ops ops{&Invoke<D>, &Move, &Destroy, true};
    };
    template <class D> struct HeapOps {
        static void Move(Callback& to, Callback& from) noexcept { to.heap_ = from.heap_; }
        static void Destroy(Callback& self) noexcept { delete static_cast<D*>(self.heap_); }
        static constexpr Ops ops{&Invoke<D>, &Move, &Destroy, false};
    };

    void* Target() const {
        return ops_->inlineStored ? const_cast<void*>(static_cast<const void*>(&space_)) : heap_;
    }
    void Take(Callback& other) noexcept {
        if (!other.ops_)
            return;
        other.ops_->move(*this, other);
        ops_ = other.ops_;
        other.ops_ = nullptr;
        other.heap_ = nullptr;
    }
    void Reset() noexcept {
        if (!ops_)
            return;
        const Ops* ops = ops_;
        ops_ = nullptr; // a callable whose destructor drops the last handle to its owner is done
        ops->destroy(*this);
        heap_ = nullptr;
    }

    union {
        alignas(kAlign) unsigned char space_[kInline];
        void* heap_;
    };
    const Ops* ops_ = nullptr;
};

} // namespace engine
