#pragma once

#include "game/core/BroadcastCallBack.h"
#include "game/core/SendType.h"
#include "game/core/Singleton.h"

#include <algorithm>
#include <array>
#include <concepts>
#include <memory>
#include <utility>
#include <vector>

namespace game {

// A value a message element can hold directly.
template <class T>
concept MsgValueLike = std::constructible_from<MsgValue, T>;

// The message bus: listeners per message type, called at once, in the order they registered,
// on the sender's stack. K is the message-type enumeration; V the facade that makes the bus a
// plain singleton.
template <class K, class V> class BaseSend : public Singleton<V> {
public:
    using Listeners = std::vector<BroadcastCallBack>;
    using ListPtr = std::shared_ptr<Listeners>;

    static void RegisterMsg(K type, const BroadcastCallBack& callback) {
        Singleton<V>::Instance().Register(type, callback);
    }
    static void UnregisterMsg(K type, const BroadcastCallBack& callback) {
        Singleton<V>::Instance().Unregister(type, callback);
    }
    // The values are gathered into one array on the sender's stack; none gives an empty array.
    template <MsgValueLike... Values> static void SendMsg(K type, Values&&... values) {
        const std::array<MsgValue, sizeof...(Values)> payload{
            MsgValue(std::forward<Values>(values))...};
        Singleton<V>::Instance().Dispatch(type, MsgPayload(payload.data(), payload.size()));
    }
    // An array the sender built itself goes to the listeners as it is.
    static void SendMsg(K type, MsgPayload payload) {
        Singleton<V>::Instance().Dispatch(type, payload);
    }
    static void SendMsg(K type, const std::vector<MsgValue>& payload) {
        Singleton<V>::Instance().Dispatch(type, MsgPayload(payload));
    }

    // The current listeners of a type; none when the type never had one registered.
    const Listeners* ListenersOf(K type) const {
        const ListPtr* list = Find(type);
        return list ? list->get() : nullptr;
    }

protected:
    BaseSend() = default;

    void Register(K type, const BroadcastCallBack& callback) {
        ListPtr* found = Find(type);
        ListPtr& list =
            found ? *found
                  : broadcastTable.emplace_back(type, std::make_shared<Listeners>()).second;
        if (std::find(list->begin(), list->end(), callback) != list->end())
            return;
        Writable(list).push_back(callback);
    }

    void Unregister(K type, const BroadcastCallBack& callback) {
        ListPtr* list = Find(type);
        if (!list)
            return;
        const auto at = std::find((*list)->begin(), (*list)->end(), callback);
        if (at == (*list)->end())
            return;
        const auto index = at - (*list)->begin();
        Listeners& writable = Writable(*list);
        writable.erase(writable.begin() + index);
    }

    void Dispatch(K type, MsgPayload payload) {
        const ListPtr* list = Find(type);
        if (!list)
            return;
        // The snapshot: while this dispatch holds the list, a listener that registers or
        // unregisters makes the table a new list, so the set called here stays the one there
        // was when the message was sent. Holding it needs no copy of the listeners.
        const std::shared_ptr<const Listeners> snapshot = *list;
        for (const BroadcastCallBack& callback : *snapshot)
            callback(payload);
    }

private:
    // A message enumeration is short, so a plain search beats hashing the type.
    ListPtr* Find(K type) {
        for (auto& [key, list] : broadcastTable)
            if (key == type)
                return &list;
        return nullptr;
    }
    const ListPtr* Find(K type) const {
        for (const auto& [key, list] : broadcastTable)
            if (key == type)
                return &list;
        return nullptr;
    }

    // The list to change: itself when no dispatch holds it, otherwise a fresh copy that
    // replaces it in the table and leaves the dispatch's snapshot untouched.
    static Listeners& Writable(ListPtr& list) {
        if (list.use_count() > 1)
            list = std::make_shared<Listeners>(*list);
        return *list;
    }

    // Listeners per message type; a type gets its list on its first registration.
    std::vector<std::pair<K, ListPtr>> broadcastTable;
};

// The game's one bus, keyed by SendType.
class Send : public BaseSend<SendType, Send> {
private:
    friend class Singleton<Send>;
    Send() = default;
};

} // namespace game
