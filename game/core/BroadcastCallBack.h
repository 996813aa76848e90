#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

namespace engine {
struct PointerEventData;
} // namespace engine

namespace game {

// One element of a message: a whole number (gold, levels, counts, kind codes), a fraction
// (loading progress) or the pointer event of a joystick touch.
using MsgValue = std::variant<int, float, const engine::PointerEventData*>;

// The values of one message, in the order its type fixes. A view: the sender owns the values
// for the length of the dispatch, and every listener of that dispatch sees the same array.
class MsgPayload {
public:
    MsgPayload() = default;
    MsgPayload(const MsgValue* data, std::size_t size) : data_(data), size_(size) {}
    MsgPayload(const std::vector<MsgValue>& values) : data_(values.data()), size_(values.size()) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const MsgValue* data() const { return data_; }
    const MsgValue* begin() const { return data_; }
    const MsgValue* end() const { return data_ + size_; }

    // Reading past the end throws std::out_of_range, reading another type than was sent
    // throws std::bad_variant_access: a listener that misreads its message fails loudly in
    // itself instead of reading garbage.
    const MsgValue& at(std::size_t i) const {
        if (i >= size_)
            ThrowOutOfRange(i);
        return data_[i];
    }
    int GetInt(std::size_t i) const { return std::get<int>(at(i)); }
    // A whole number is read as a fraction too.
    float GetFloat(std::size_t i) const {
        const MsgValue& v = at(i);
        if (const int* whole = std::get_if<int>(&v))
            return static_cast<float>(*whole);
        return std::get<float>(v);
    }
    const engine::PointerEventData* GetPointer(std::size_t i) const {
        return std::get<const engine::PointerEventData*>(at(i));
    }

private:
    [[noreturn]] void ThrowOutOfRange(std::size_t i) const;

    const MsgValue* data_ = nullptr;
    std::size_t size_ = 0;
};

// A listener on the bus: an operation of a receiver object that takes the message's values.
// Two callbacks built separately for the same receiver and operation are equal, so a listener
// can unregister with a fresh callback instead of keeping the one it registered.
class BroadcastCallBack {
public:
    // BroadcastCallBack::Of(this, &HudWindow::OnGoldChange)
    template <class R, class Op>
    requires std::is_member_function_pointer_v<Op> && std::is_invocable_v<Op, R*, MsgPayload>
    static BroadcastCallBack Of(R* receiver, Op operation) {
        static_assert(sizeof(Op) <= kOpSize && std::is_trivially_copyable_v<Op>,
                      "member function pointer does not fit the callback");
        BroadcastCallBack cb;
        cb.target_ = receiver;
        // The whole object, whichever of its bases the callback was built through.
        if constexpr (std::is_polymorphic_v<R>)
            cb.receiver_ = dynamic_cast<const void*>(receiver);
        else
            cb.receiver_ = receiver;
        cb.opType_ = &typeid(Op);
        std::memcpy(cb.op_, &operation, sizeof(Op));
        cb.call_ = &CallAs<R, Op>;
        cb.sameOp_ = &SameOpAs<Op>;
        return cb;
    }

    void operator()(MsgPayload payload) const { call_(*this, payload); }

    friend bool operator==(const BroadcastCallBack& a, const BroadcastCallBack& b) {
        return a.receiver_ == b.receiver_ && *a.opType_ == *b.opType_ && a.sameOp_(a.op_, b.op_);
    }

    const void* receiver() const { return receiver_; }

private:
    // Every member function pointer of this ABI is two words.
    static constexpr std::size_t kOpSize = 2 * sizeof(void*);

    BroadcastCallBack() = default;

    template <class Op> static Op LoadOp(const unsigned char* bytes) {
        Op op;
        std::memcpy(&op, bytes, sizeof(Op));
        return op;
    }
    template <class R, class Op> static void CallAs(const BroadcastCallBack& self, MsgPayload p) {
        R* receiver = static_cast<R*>(const_cast<void*>(self.target_));
        (receiver->*LoadOp<Op>(self.op_))(p);
    }
    template <class Op> static bool SameOpAs(const unsigned char* a, const unsigned char* b) {
        return LoadOp<Op>(a) == LoadOp<Op>(b);
    }

    const void* target_ = nullptr;   // the receiver as the operation takes it
    const void* receiver_ = nullptr; // the receiver object, for identity
    const std::type_info* opType_ = nullptr;
    alignas(void*) unsigned char op_[kOpSize] = {};
    void (*call_)(const BroadcastCallBack&, MsgPayload) = nullptr;
    bool (*sameOp_)(const unsigned char*, const unsigned char*) = nullptr;
};

} // namespace game
